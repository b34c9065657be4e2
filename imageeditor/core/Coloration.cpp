/*
 * Runs the colour commands that work pixel by pixel, and describes them in one table of names,
 * dialogs, parameters and makers. Apply takes the connector's layer, lets the command prepare its
 * tables, then hands rows or runs of selected pixels to the command's pixel work on parallel
 * threads. While a dialog previews, the backup is the source, so the layer can be recomputed again
 * and again. Colour By Sample stands apart: it changes the whole bitmap through the imaging layer,
 * confined by a region instead of the mask. RegisterColorationClasses makes both kinds available
 * by class name.
 */
#include "imageeditor/core/Coloration.h"

#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/FilterDialogService.h"
#include "imageeditor/core/SelectionObject.h"
#include "platform/imaging/BitmapRegion.h"
#include "platform/imaging/ColorFilters.h"
#include "platform/imaging/ColorTables.h"
#include "platform/imaging/ParallelRows.h"
#include "platform/rt/Numbers.h"

#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <cstring>

namespace {

bool SelectionExists(const TConnectorObject &C) { return C.Selection && !C.Selection->IsEmpty; }

// The first place in X .. End - 1 whose mask byte is not 0 (End if none), eight bytes a step
// over unselected stretches.
int FirstSelected(const uchar *Mask, int X, int End)
{
    // The eight bytes are copied out because Mask + X need not be aligned. With End 20 and only
    // byte 13 set, X steps from 0 to 8 and stops there, and the byte loop below goes on to 13.
    for (uint64_t Eight = 0; X + 8 <= End; X += 8) {
        std::memcpy(&Eight, Mask + X, 8);
        if (Eight)
            break;
    }
    // Finds the exact byte inside the group of eight, and also covers the last stretch of fewer
    // than eight bytes.
    while (X < End && Mask[X] == 0)
        ++X;
    return X;
}

// The first place in X .. End - 1 whose mask byte is 0 (End if none).
int FirstUnselected(const uchar *Mask, int X, int End)
{
    // X may equal End when nothing more was selected; the test then skips the search and End is
    // returned.
    const void *Zero = X < End ? std::memchr(Mask + X, 0, size_t(End - X)) : nullptr;
    return Zero ? int(static_cast<const uchar *>(Zero) - Mask) : End;
}

// The weights add up to 256, so the shift by 8 keeps white at 255 and the result stays within
// 0..255. Red 200, green 100, blue 50 give 30650 >> 8 = 119.
inline int Grey(TColor32 P) { return (61 * int(RedComponent(P)) + 174 * int(GreenComponent(P)) + 21 * int(BlueComponent(P))) >> 8; }

// R, G and B must already lie in 0..255: a larger value would spill into the next channel's bits.
// The alpha byte of P is kept.
inline TColor32 WithRgb(TColor32 P, int R, int G, int B)
{
    return (P & 0xFF000000u) | TColor32(R) << 16 | TColor32(G) << 8 | TColor32(B);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The family's work

TBaseColoration::TBaseColoration(TConnectorObject &AConnector, const TFilterRow &ARow) : TRowCommand(AConnector, ARow)
{
    // Apply reads the selection mask itself, so these commands need no region on the layer to stay
    // inside the selection.
    ConfinesByRegion = false;
    OkNeedsARun = false;
}

const TActionProperties &TBaseColoration::ClassProperties() { return TNonMouseAction::ClassProperties(); }

// The plain way, one virtual call a pixel, for members without a faster row loop. Apply calls it
// from several threads at once, so an override may read the member's tables but must not change
// the object.
void TBaseColoration::ProcessRow(TColor32 *Row, int Count)
{
    for (int X = 0; X < Count; ++X)
        Row[X] = PixelProc(Row[X]);
}

// Works on one unbroken run of selected pixels. A member whose row work differs from its pixel
// work overrides this too, otherwise a selection would give another result than it intends.
void TBaseColoration::ProcessSelected(TColor32 *Row, int Count)
{
    if (HasRowOperation())
        ProcessRow(Row, Count);
    else
        for (int X = 0; X < Count; ++X)
            Row[X] = PixelProc(Row[X]);
}

void TBaseColoration::Apply()
{
    TConnectorObject &C = *Connector;
    // The rows are read as TColor32 below, so only 32-bit layers can be worked on; others are left
    // alone without a status.
    if (!C.LayerBitmap || !C.LayerBitmap->IsAllocated() || C.LayerBitmap->BitsPerPixel != 32)
        return;
    // A picture that could not be read while the parameters were set is reported here, before a
    // pixel changes or the document is marked as modified.
    if (FailStatus) {
        C.Status = FailStatus;
        C.FileName = FailFile;
        return;
    }
    // Done once before the threads start, which afterwards only read the tables.
    PrepareTables();
    LBitmap &Layer = *C.LayerBitmap;
    // A preview starts from the backup each time, so brightness 10 followed by 20 shows 20 and not
    // 30 on top of the earlier result. An action run, or a command without a backup, works on the
    // layer as it is.
    const LBitmap *Source = isActionRun || !Backup ? &Layer : Backup;
    // Rows are copied with the layer's own width and height, so a backup of another size would be
    // read out of bounds.
    if (Source != &Layer && (Source->Width != Layer.Width || Source->Height != Layer.Height))
        Source = &Layer;
    const size_t RowBytes = size_t(Layer.Width) * 4;
    if (!SelectionExists()) {
        if (!HasRowOperation()) {
            if (Source != &Layer)
                RestoreBackup();
        } else
            LParallelRows(Layer.Height, Layer.DataSize(), [&](int Y0, int Y1) {
                for (int Y = Y0; Y < Y1; ++Y) {
                    auto *Row = reinterpret_cast<TColor32 *>(Layer.Row(Y));
                    // Each thread restores a row just before working on it, so the backup is not
                    // copied in a separate pass over the layer.
                    if (Source != &Layer)
                        std::memcpy(Row, Source->Row(Y), RowBytes);
                    ProcessRow(Row, Layer.Width);
                }
            });
    } else {
        const TSelectionObject &S = *C.Selection;
        // The selected part of the layer in the layer's own coordinates. A 100 x 50 layer at (10,
        // 20) and selection bounds of 100 x 100 at (50, 30) meet in 60 x 40 pixels at (50, 30),
        // which becomes (40, 10). The third rectangle keeps R inside the bitmap even if LayerRect
        // is larger.
        const QRect R = (C.LayerRect & S.Bounds & QRect(C.LayerRect.topLeft(), QSize(Layer.Width, Layer.Height)))
                            .translated(-C.LayerRect.topLeft());
        // The whole layer is restored, not just R, because the loop below writes selected pixels
        // only and an earlier preview may have touched others.
        if (Source != &Layer)
            RestoreBackup();
        if (!R.isEmpty() && S.Mask.IsAllocated()) {
            const int Dx = C.LayerRect.left(), Dy = C.LayerRect.top();
            LParallelRows(R.height(), size_t(R.width()) * size_t(R.height()) * 4, [&](int Y0, int Y1) {
                // Y0 and Y1 count from the top of R, while Y is a layer row; adding Dy turns it
                // into a row of the mask, which is laid out in document coordinates.
                for (int Y = R.top() + Y0; Y < R.top() + Y1; ++Y) {
                    const int MaskY = Y + Dy;
                    if (MaskY < 0 || MaskY >= S.Mask.Height)
                        continue;
                    const uchar *Mask = S.Mask.Row(MaskY);
                    // Left and End are cut so that X + Dx stays inside the mask row: with the
                    // layer at Dx = -5, Left is at least 5, which is mask column 0.
                    auto *Row = reinterpret_cast<TColor32 *>(Layer.Row(Y));
                    // Runs of selected pixels go through the member's row operation at once.
                    const int Left = std::max(R.left(), -Dx), End = std::min(R.right(), S.Mask.Width - 1 - Dx) + 1;
                    // Each turn finds one selected run and ends at the pixel after it. Mask bytes
                    // 0 0 1 1 0 1 give a call for pixels 2 and 3, then one for pixel 5. When
                    // nothing more is selected, Start and X both reach End and no call is made.
                    for (int X = Left; X < End;) {
                        const int Start = FirstSelected(Mask, X + Dx, End + Dx) - Dx;
                        X = FirstUnselected(Mask, Start + Dx, End + Dx) - Dx;
                        // Selection is all or nothing here: a mask byte of 1 counts as much as
                        // 255, and nothing is blended at soft edges.
                        if (X > Start)
                            ProcessSelected(Row + Start, X - Start);
                    }
                }
            });
        }
    }
    ReportProgress(100);
    C.Modified = true;
    // Asked for even when the selection misses the layer, since restoring the backup may have
    // changed what is shown.
    C.Changes = chRepaint;
}

// ---------------------------------------------------------------------------------------------
// The members: the pixel work of each row. Their parameters are the row's, in the row's order.

namespace {

class TInvertAction : public TBaseColoration {
public:
    using TBaseColoration::TBaseColoration;
    // Flips the three colour channels and leaves alpha: 0xFF112233 becomes 0xFFEEDDCC.
    TColor32 PixelProc(TColor32 P) const override { return P ^ 0x00FFFFFFu; }
    void ProcessRow(TColor32 *Row, int Count) override
    {
        // The same work as PixelProc without a virtual call a pixel; the two have to stay in step.
        for (int X = 0; X < Count; ++X)
            Row[X] ^= 0x00FFFFFFu;
    }
};

class TDesaturateAction : public TBaseColoration {
public:
    using TBaseColoration::TBaseColoration;
    TColor32 PixelProc(TColor32 P) const override
    {
        const int G = Grey(P);
        return WithRgb(P, G, G, G);
    }
};

// Members that map each channel through a table of their own.
class TTableColoration : public TBaseColoration {
public:
    using TBaseColoration::TBaseColoration;
    // The tables start as zeros, which would turn the picture black, so a member has to fill them
    // in its constructor, its setters or PrepareTables before a row is processed.
    LColorTable Red{}, Green{}, Blue{};
    // Each level maps to itself. The gradient members look up all three tables by the grey level,
    // so for them this yields a grey picture, not an unchanged one.
    void Identity()
    {
        for (int I = 0; I < 256; ++I)
            Red[size_t(I)] = Green[size_t(I)] = Blue[size_t(I)] = uint8_t(I);
    }
    TColor32 PixelProc(TColor32 P) const override
    {
        return WithRgb(P, Red[RedComponent(P)], Green[GreenComponent(P)], Blue[BlueComponent(P)]);
    }
    // Reads the same three tables as PixelProc, so both give the same colours.
    void ProcessRow(TColor32 *Row, int Count) override { LApplyChannelTablesToRow(Row, Count, Red, Green, Blue); }
};

class TBrigtnessContrastAction : public TTableColoration {
public:
    using TTableColoration::TTableColoration;
    // Indexes for Param. They follow the order of the parameters in this class's entry of Rows, so
    // a change to one needs the same change in the other; this holds for the enums of the other
    // members too.
    enum { Brightness, Contrast };
    void PrepareTables() override
    {
        LColorTable B, K;
        BuildBrightnessTable(Param(Brightness), B);
        BuildContrastTable(Param(Contrast), K);
        // Both steps are folded into one lookup, brightness first: if B takes level 100 to 120,
        // entry 100 receives K's value for 120. The other order would give different levels.
        for (int I = 0; I < 256; ++I)
            Red[size_t(I)] = Green[size_t(I)] = Blue[size_t(I)] = K[B[size_t(I)]];
    }
};

class TGammaAction : public TTableColoration {
public:
    using TTableColoration::TTableColoration;
    enum { Gamma };
    void PrepareTables() override
    {
        BuildGammaTable(Param(Gamma), Red);
        // One curve serves the three channels, so a grey pixel stays grey.
        Green = Blue = Red;
    }
};

class TColorBalanceAction : public TTableColoration {
public:
    using TTableColoration::TTableColoration;
    enum { Cyan, Magenta, Yellow };
    void PrepareTables() override { BuildColorBalanceTables(Param(Cyan), Param(Magenta), Param(Yellow), Red, Green, Blue); }
};

class TChannelMixerAction : public TTableColoration {
public:
    using TTableColoration::TTableColoration;
    enum { RedShift, GreenShift, BlueShift };
    void PrepareTables() override
    {
        // Adds a fixed amount to a channel's own level; nothing is taken from the other channels.
        // 10 percent is 2550 / 100 = 25 in whole numbers, so level 100 becomes 125 and level 240
        // stops at 255.
        auto Build = [](int Percent, LColorTable &T) {
            for (int I = 0; I < 256; ++I)
                T[size_t(I)] = uint8_t(std::clamp(I + Percent * 255 / 100, 0, 255));
        };
        Build(Param(RedShift), Red);
        Build(Param(GreenShift), Green);
        Build(Param(BlueShift), Blue);
    }
};

class TChannelSwapAction : public TBaseColoration {
public:
    using TBaseColoration::TBaseColoration;
    enum { SwapType };
    void ReadParams() override
    {
        // Only the low byte of P1 counts, so 0x102 selects swap 2. A byte above stBBB is ignored
        // and the swap set before stays.
        if (const int V = Connector->P1 & 0xFF; V <= int(stBBB))
            Param(SwapType) = V;
    }
    TColor32 PixelProc(TColor32 P) const override
    {
        const int R = int(RedComponent(P)), G = int(GreenComponent(P)), B = int(BlueComponent(P));
        // The letters name the sources for red, green and blue in that order: stGBR puts green
        // into red, blue into green and red into blue.
        switch (TSwapType(Param(SwapType))) {
        case stGRB: return WithRgb(P, G, R, B);
        case stGBR: return WithRgb(P, G, B, R);
        case stBRG: return WithRgb(P, B, R, G);
        case stBGR: return WithRgb(P, B, G, R);
        case stRRR: return WithRgb(P, R, R, R);
        case stGGG: return WithRgb(P, G, G, G);
        case stBBB: return WithRgb(P, B, B, B);
        }
        // A value that matches no swap leaves the pixel unchanged.
        return P;
    }
};

// The gradient tables from the first row of a picture: entry j from pixel j, or for rows
// narrower than 256 pixels from the pixel at the same place across the row.
bool GradientTablesFromPicture(const QString &File, bool Reverse, LColorTable &Red, LColorTable &Green, LColorTable &Blue)
{
    // On failure the tables are not touched; the caller decides what they hold then.
    const QImage Picture = QFileInfo(File).isFile() ? QImage(File) : QImage();
    if (Picture.isNull() || Picture.width() <= 0)
        return false;
    // Only the first row is converted, to a format whose pixels can be read as QRgb whatever the
    // file's own depth.
    const QImage Row = Picture.copy(0, 0, Picture.width(), 1).convertToFormat(QImage::Format_RGB32);
    const auto *Pixels = reinterpret_cast<const QRgb *>(Row.constScanLine(0));
    const int W = Row.width();
    for (int J = 0; J < 256; ++J) {
        // In a picture 100 pixels wide, entry 255 comes from pixel 255 * 100 / 256 = 99, the last
        // one. In a picture wider than 256 pixels, those from 256 on are not used.
        const QRgb P = Pixels[W >= 256 ? J : J * W / 256];
        const size_t At = size_t(Reverse ? 255 - J : J);
        Red[At] = uint8_t(qRed(P));
        Green[At] = uint8_t(qGreen(P));
        Blue[At] = uint8_t(qBlue(P));
    }
    return true;
}

class TGradientMapAction : public TTableColoration {
public:
    enum { MapIndex, Reverse };
    // Starts with the identity tables, so a command whose map was never set turns the picture grey
    // instead of black.
    TGradientMapAction(TConnectorObject &C, const TFilterRow &Row) : TTableColoration(C, Row) { Identity(); }
    void ReadParams() override
    {
        // The direction is stored first because SetMapIndex reads it while it fills the tables.
        Param(Reverse) = Connector->P2 != 0;
        SetMapIndex(Connector->P1);
    }
    // The tables follow the map and the direction in whichever order the two are set.
    void SetMapIndex(int V)
    {
        const TASelInfo &List = CoreGlobals().GradientMapList;
        // An index outside the list, such as the default -1, gives grey; the stored index and any
        // earlier failure are left as they were.
        if (V < 0 || V >= List.size()) {
            Identity();
            return;
        }
        Param(MapIndex) = V;
        // Clears the failure of an earlier map, so that choosing a readable one makes the command
        // work again.
        FailStatus = 0;
        if (!GradientTablesFromPicture(List[V].FileName, Param(Reverse) != 0, Red, Green, Blue)) {
            Identity();
            // Apply returns this status and file name to the connector instead of running.
            FailStatus = scLoadFailed;
            FailFile = List[V].FileName;
        }
    }
    void SetReverse(bool V)
    {
        Param(Reverse) = V;
        // The picture is read again, since the direction decides where each of its pixels lands in
        // the tables.
        SetMapIndex(Param(MapIndex));
    }
    TColor32 PixelProc(TColor32 P) const override
    {
        const int G = Grey(P);
        return WithRgb(P, Red[size_t(G)], Green[size_t(G)], Blue[size_t(G)]);
    }
    // Needed although PixelProc is overridden: the inherited row loop would look up each channel
    // by its own level instead of by the grey level.
    void ProcessRow(TColor32 *Row, int Count) override
    {
        for (int X = 0; X < Count; ++X)
            Row[X] = PixelProc(Row[X]);
    }

    // The accessors of the rows' parameters: setting either reads the tables again.
    static qint64 GetMap(const TActionObject &O) { return static_cast<const TGradientMapAction &>(O).Param(MapIndex); }
    static void SetMap(TActionObject &O, qint64 V) { static_cast<TGradientMapAction &>(O).SetMapIndex(int(V)); }
    static qint64 GetReverse(const TActionObject &O) { return static_cast<const TGradientMapAction &>(O).Param(Reverse); }
    static void SetReverseOf(TActionObject &O, qint64 V) { static_cast<TGradientMapAction &>(O).SetReverse(V != 0); }
};

class TSepiaAction : public TGradientMapAction {
public:
    TSepiaAction(TConnectorObject &C, const TFilterRow &Row) : TGradientMapAction(C, Row)
    {
        // The first gradient map whose picture is named for sepia; without one the command
        // says so instead of leaving the picture grey.
        FailStatus = scLoadFailed;
        // Stands as the name in the message when the list holds no matching picture. The failure
        // is set first and taken back only after a picture has been read.
        FailFile = QStringLiteral("sepia");
        for (const TSelInfo &Entry : CoreGlobals().GradientMapList)
            if (QFileInfo(Entry.FileName).fileName().contains(QLatin1String("sepia"))) {
                // The first match decides: if it cannot be read, its name is reported and later
                // matches are not tried. The comparison is case-sensitive.
                FailFile = Entry.FileName;
                if (GradientTablesFromPicture(Entry.FileName, false, Red, Green, Blue))
                    FailStatus = 0;
                break;
            }
    }
    // The tables come from the constructor. The inherited reading would take P1 as a map index and
    // replace them.
    void ReadParams() override {}
};

class THSLAction : public TBaseColoration {
public:
    using TBaseColoration::TBaseColoration;
    enum { Hue, Saturation, Lightness };
    LHslTables Tables;
    bool HasRowOperation() const override { return false; }
    // Built once for each Apply from the three parameters; the pixel and run functions below share
    // the result.
    void PrepareTables() override { BuildHslTables(Param(Hue), Param(Saturation), Param(Lightness), Tables); }
    TColor32 PixelProc(TColor32 P) const override { return HslAdjustPixel(P, Tables); }
    // Hands a whole run to the imaging layer instead of calling PixelProc for each pixel.
    void ProcessSelected(TColor32 *Row, int Count) override { HslAdjustRow(Row, Count, Tables); }
};

class TColorReplaceAction : public THSLAction {
public:
    using THSLAction::THSLAction;
    // Continues the numbering after the three inherited parameters: the fuzziness is 3 and the
    // colour 4, as in this class's entry of Rows.
    enum { Fuzziness = Lightness + 1, Color };
    void ReadParams() override
    {
        THSLAction::ReadParams();
        Param(Fuzziness) = Connector->P4;
        Param(Color) = Connector->P5;
    }
    TColor32 PixelProc(TColor32 P) const override
    {
        // The three channels must each differ by less than the fuzziness. With 10 and a red of
        // 100, reds from 91 to 109 are near; with 1 only the exact colour is, and with 0 none.
        // Alpha is not compared.
        const int Fuzzy = Param(Fuzziness);
        const TColor32 Near0 = TColor32(Param(Color));
        const bool Near = std::abs(int(RedComponent(P)) - int(RedComponent(Near0))) < Fuzzy
                          && std::abs(int(GreenComponent(P)) - int(GreenComponent(Near0))) < Fuzzy
                          && std::abs(int(BlueComponent(P)) - int(BlueComponent(Near0))) < Fuzzy;
        return Near ? THSLAction::PixelProc(P) : P;
    }
    // The inherited version would adjust the whole run without asking whether a pixel is near the
    // colour.
    void ProcessSelected(TColor32 *Row, int Count) override
    {
        for (int X = 0; X < Count; ++X)
            Row[X] = PixelProc(Row[X]);
    }

    // The colour is a 32-bit unsigned value: scripts hold it either way, and it reads unsigned.
    static qint64 GetColor(const TActionObject &O) { return qint64(quint32(static_cast<const TColorReplaceAction &>(O).Param(Color))); }
    // The value passes through 32 unsigned bits, so -16777216 and 4278190080 are stored alike as
    // 0xFF000000.
    static void SetColor(TActionObject &O, qint64 V) { static_cast<TColorReplaceAction &>(O).Param(Color) = int(quint32(V)); }
};

// One plain function for each class, so that a row can hold its address and build its command
// without knowing the type.
template <typename TMember>
std::unique_ptr<TActionObject> MakeMember(TConnectorObject &C, const TFilterRow &Row)
{
    return std::make_unique<TMember>(C, Row);
}

using namespace FilterParams;

constexpr TFilterParamRow Percent(const char *Key) { return Spin(Key, Key, -100, 100); }

// Shared by the two classes that adjust hue, saturation and lightness; the order is that of the
// enum in THSLAction.
constexpr TFilterParamRow HueSaturationLightness[] = {Spin("Hue", "Hue", -180, 180), Percent("Saturation"),
                                                      Spin("Lightness", "Lighthness", -100, 100)};

// Class, menu action (name, category, caption, hint, picture), caption key and built-in text,
// dialog, parameters, flags, number and class. The rows with a dialog come in the order in
// which their dialogs are registered.
const TFilterRow Rows[] = {
    {"TInvertAction", "ActionInvert", "ImageAdjustments", "Invert", "", 10, "sInvert", "Invert", fdNone, "", {},
     nullptr, nullptr, 0, 1002, MakeMember<TInvertAction>},
    {"TDesaturateAction", "ActionDesaturate", "ImageAdjustments", "Desaturate", "", 9, "sDesaturate", "Desaturate",
     fdNone, "", {}, nullptr, nullptr, 0, 1003, MakeMember<TDesaturateAction>},
    {"TBrigtnessContrastAction", "ActionContrast", "ImageAdjustments", "Contrast/Brightness", "", 6, "sContrast",
     "Contrast\\Brightness", fdControls, "TFormContrast", {Percent("Brightness"), Percent("Contrast")}, nullptr,
     nullptr, 0, 1005, MakeMember<TBrigtnessContrastAction>},
    {"TColorBalanceAction", "ActionColorBalance", "ImageAdjustments", "Color Balance", "", 7, "sBalance",
     "Color Balance", fdControls, "TFormColorBalance", {Percent("Cyan"), Percent("Magenta"), Percent("Yellow")},
     nullptr, nullptr, 0, 1009, MakeMember<TColorBalanceAction>},
    {"TChannelMixerAction", "ActionChannelMix", "ImageAdjustments", "Channel Mix", "", -1, "sChannelMixer",
     "Channel Mixer", fdControls, "TFormChannelMixer", {Percent("Red"), Percent("Green"), Percent("Blue")}, nullptr,
     nullptr, 0, 1006, MakeMember<TChannelMixerAction>},
    // The dialog opens at 100, which leaves the picture as it is; a new command holds 1. The
    // menu's gamma is the filter's (TGammaLeadAction); this one is for scripts.
    {"TGammaAction", "", "", "", "", -1, "sGamma", "Gamma", fdControls, "TFormGamma",
     {Spin("Gamma", "Gamma", 1, 500).ShownAs(1, 240, 100).WithDefault(1)}, nullptr, nullptr, 0, 1010,
     MakeMember<TGammaAction>},
    // A script value outside the seven swaps is refused as a bad value.
    {"TChannelSwapAction", "ActionChannelSwaper", "ImageAdjustments", "Channels Swap", "Channel Swap", -1,
     "sChannelSwap", "Channel Swap", fdControls, "TFormChannelSwap",
     {Combo("SwapType", "Swap Mode", "GRB|GBR|BRG|BGR|RRR|GGG|BBB", 0, int(stBBB)).Named("ComboBox1").Enumerated().WithDefault(int(stGBR))},
     nullptr, nullptr, 0, 1007, MakeMember<TChannelSwapAction>},
    // The dialog's list of gradient pictures feeds the map, its check box the direction.
    {"TGradientMapAction", "ActionGradientMap", "ImageAdjustments", "Gradient Map", "", -1, "sGradientMap",
     "Gradient Map", fdControls, "TFormGradientMap",
     {Fed("MapIndex", "Gradient").WithDefault(-1).Accessors(TGradientMapAction::GetMap, TGradientMapAction::SetMap),
      Check("Reverse", "Reverse").ScriptRange(0, 1).Accessors(TGradientMapAction::GetReverse, TGradientMapAction::SetReverseOf)},
     nullptr, nullptr, 0, 0, MakeMember<TGradientMapAction>},
    {"TSepiaAction", "ActionSepia", "ImageAdjustments", "Sepia", "", -1, "", "Sepia", fdNone, "",
     {Published("MapIndex", -1).Accessors(TGradientMapAction::GetMap, TGradientMapAction::SetMap),
      Switch("Reverse", false).ScriptRange(0, 1).Accessors(TGradientMapAction::GetReverse, TGradientMapAction::SetReverseOf)},
     nullptr, nullptr, 0, 0, MakeMember<TSepiaAction>},
    // The menu's hue and saturation is the filter's (TFilterHSL); this one is for scripts.
    {"THSLAction", "", "", "", "", -1, "sHSL", "Hue\\Saturation\\Lightness", fdControls, "TFormHSL",
     {HueSaturationLightness[0], HueSaturationLightness[1], HueSaturationLightness[2]}, nullptr, nullptr, frNotPlaced,
     1004, MakeMember<THSLAction>},
    // Hue, saturation and lightness where a pixel is near the colour (P4 the fuzziness, P5 the
    // colour); it has no dialog of its own.
    {"TColorReplaceAction", "", "", "", "", -1, "sColorReplace", "Color Replace", fdNone, "TFormColorReplace",
     {HueSaturationLightness[0], HueSaturationLightness[1], HueSaturationLightness[2], Published("fuzziness"),
      Published("Color").ScriptRange(std::numeric_limits<qint32>::min(), std::numeric_limits<quint32>::max())
          .Accessors(TColorReplaceAction::GetColor, TColorReplaceAction::SetColor)},
     nullptr, nullptr, 0, 1008, MakeMember<TColorReplaceAction>},
};

} // namespace

// The rows are static, so the span and references into it stay valid while the program runs.
std::span<const TFilterRow> ColorationRows()
{
    return Rows;
}

// ---------------------------------------------------------------------------------------------
// Colour By Sample and Auto Contrast

namespace {

struct TBySampleMode {
    int Minimum, Maximum;
    // Gets a value already limited to Minimum..Maximum and returns LSuccess or an error of the
    // imaging layer.
    int (*Apply)(LBitmap &, int);
};
// The position is the mode number that arrives in P1, so the order must not change.
const TBySampleMode BySampleModes[5] = {
    {-160, 160, LChangeBitmapHue},
    {-1000, 1000, LChangeBitmapSaturation},
    {-700, 700, LChangeBitmapIntensity},
    {-1000, 1000, LChangeBitmapContrast},
    // Gamma 0 would darken every level to black; the imaging layer starts at 1.
    {0, 500, [](LBitmap &B, int V) { return LGammaCorrectBitmap(B, std::max(1, V)); }},
};

} // namespace

void BySampleRange(int Mode, int &Minimum, int &Maximum)
{
    // A mode outside 0..4 is moved to the nearest one here and in the two functions below, so the
    // array is not read out of bounds.
    const TBySampleMode &M = BySampleModes[std::clamp(Mode, 0, 4)];
    Minimum = M.Minimum;
    Maximum = M.Maximum;
}

int BySampleValue(int Mode, int Cell)
{
    const TBySampleMode &M = BySampleModes[std::clamp(Mode, 0, 4)];
    // A cell is a step of 12.5 percent, so cells 0 to 8 span the range. For hue, cell 1 is -160 +
    // 12.5 * 320 / 100 = -120, cell 4 is 0 and cell 8 is 160.
    return RoundInt(M.Minimum + (Cell * 12.5) * (M.Maximum - M.Minimum) / 100.0);
}

int ApplyBySampleMode(LBitmap &Bitmap, int Mode, int Value)
{
    const TBySampleMode &M = BySampleModes[std::clamp(Mode, 0, 4)];
    return M.Apply(Bitmap, std::clamp(Value, M.Minimum, M.Maximum));
}

namespace {

class TBySample : public TNonMouseAction {
    ACTION_CLASS_INHERITS(TBySample, TNonMouseAction)
    explicit TBySample(TConnectorObject &C) : TNonMouseAction(C) { CanAction = false; }
    QString GetCaption() const override { return CoreTexts().Term(QStringLiteral("sColorBySample")); }
    int Mode = 0;
    int Value = 0;
    // Once set, a further Execute applies the values directly instead of opening a second dialog.
    bool DialogShown = false;
    void ReadParams() override
    {
        Mode = std::clamp(Connector->P1, 0, 4);
        Value = Connector->P2;
    }
    void ApplyBySample()
    {
        TConnectorObject &C = *Connector;
        if (!C.LayerBitmap)
            return;
        const bool Limited = C.Selection && !C.Selection->IsEmpty;
        // Clipping puts a region on the layer bitmap that confines the imaging calls; false means
        // that the selection and the layer do not meet.
        if (Limited && !C.Selection->ClipLayerToSelection()) {
            C.Status = scNoIntersect;
            return;
        }
        if (ApplyBySampleMode(*C.LayerBitmap, Mode, Value) != LSuccess)
            C.Status = scFilterFailed;
        else
            C.Changes = chRepaint;
        // The region is dropped whether the change succeeded or failed, so it does not confine
        // later work on the layer.
        if (LBitmapHasRgn(*C.LayerBitmap))
            LFreeBitmapRgn(*C.LayerBitmap);
    }
    bool Execute() override
    {
        TConnectorObject &C = *Connector;
        // A layer of this kind is refused before anything else, in a script run as well as from
        // the menu.
        if (C.LayerKind == 1) {
            C.Status = scNeedRasterize;
            return false;
        }
        if (isActionRun || DialogShown) {
            ApplyBySample();
            return C.Status == scOk;
        }
        // Tries the clip before the dialog opens, so the user is not asked for values that could
        // not be applied. The region is freed again at once, and ApplyBySample sets its own.
        if (SelectionExists(C) && C.LayerBitmap) {
            const bool Meets = C.Selection->ClipLayerToSelection();
            if (LBitmapHasRgn(*C.LayerBitmap))
                LFreeBitmapRgn(*C.LayerBitmap);
            if (!Meets) {
                C.Status = scNoIntersect;
                return false;
            }
        }
        if (!IsFilterDialogRegistered(QStringLiteral("TFormBySample")))
            return false;
        DialogShown = true;
        int Result = mrCancel;
        {
            // The dialog previews on its own copies; the runs it asks for do nothing here.
            TFilterPreview Preview(C, *this);
            Result = ShowFilterDialog(QStringLiteral("TFormBySample"), Preview, GetCaption());
        }
        // The preview object is gone by now, so this run works on the layer itself with the Mode
        // and Value last read.
        if (Result == mrOk) {
            ApplyBySample();
            // If the change failed, the document keeps the modified mark it had before the dialog.
            C.Modified = C.Status == scOk || SavedModified;
            return C.Status == scOk;
        }
        // Cancelling still repaints, but puts the earlier modified mark back.
        C.Changes |= chRepaint | chResetStroke;
        C.Modified = SavedModified;
        return false;
    }
};

// Does no work; it is a step only so that scripts naming it still load, and it enters no history.
class TAutoContrastAction : public TNonMouseAction {
    ACTION_CLASS_INHERITS(TAutoContrastAction, TNonMouseAction)
    explicit TAutoContrastAction(TConnectorObject &C) : TNonMouseAction(C)
    {
        ID = 1012;
        CanUndo = false;
    }
    void PrepareUndo() override {}
    bool Execute() override { return true; }
};

} // namespace

void RegisterColorationClasses()
{
    // The pointer is captured, not the loop's reference; it points into the static table and so
    // stays valid for as long as the maker is registered.
    for (const TFilterRow &Row : Rows)
        ActionClasses().Register(QString::fromLatin1(Row.ClassName), [Row = &Row](TConnectorObject &C) { return Row->Make(C, *Row); });
    // These two have no entry in Rows and are registered by their type instead.
    RegisterActionClass<TBySample>(QStringLiteral("TBySample"));
    RegisterActionClass<TAutoContrastAction>(QStringLiteral("TAutoContrastAction"));
}
