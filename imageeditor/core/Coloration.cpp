#include "imageeditor/core/Coloration.h"

#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/FilterDialogService.h"
#include "imageeditor/core/filters/FilterCommand.h"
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

// Puts the backup's pixels into the layer (same shape only).
void RestoreFromBackup(LBitmap &Layer, const LBitmap &Backup)
{
    if (Layer.Width == Backup.Width && Layer.Height == Backup.Height && Layer.BytesPerLine == Backup.BytesPerLine
        && Layer.IsAllocated() && Backup.IsAllocated())
        std::memcpy(Layer.Bits(), Backup.Bits(), Backup.DataSize());
}

template <typename T>
TActionProperties::TProperty ClampedInt(const char *Name, int T::*Field, int Lo, int Hi)
{
    TActionProperties::TProperty P;
    P.Name = QString::fromLatin1(Name);
    P.Kind = pkInteger;
    P.Get = [Field](const TActionObject &O) { return qint64(static_cast<const T &>(O).*Field); };
    P.Set = [Field, Lo, Hi](TActionObject &O, qint64 V) { static_cast<T &>(O).*Field = int(std::clamp<qint64>(V, Lo, Hi)); };
    return P;
}

inline int Grey(TColor32 P) { return (61 * int(RedComponent(P)) + 174 * int(GreenComponent(P)) + 21 * int(BlueComponent(P))) >> 8; }

inline TColor32 WithRgb(TColor32 P, int R, int G, int B)
{
    return (P & 0xFF000000u) | TColor32(R) << 16 | TColor32(G) << 8 | TColor32(B);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The protocol

TBaseColoration::TBaseColoration(TConnectorObject &AConnector) : TNonMouseAction(AConnector)
{
    SavedModified = AConnector.Modified;
}

QString TBaseColoration::ClassName() const { return QStringLiteral("TBaseColoration"); }
const TActionProperties &TBaseColoration::ClassProperties() { return TNonMouseAction::ClassProperties(); }
const TActionProperties &TBaseColoration::Properties() const { return ClassProperties(); }

QString TBaseColoration::GetCaption() const
{
    if (CaptionKey.isEmpty())
        return CaptionDefault;
    const QString Text = CoreTexts().Term(CaptionKey);
    return Text == CaptionKey && !CaptionDefault.isEmpty() ? CaptionDefault : Text;
}

void TBaseColoration::ReadParams() { ReadNamedParams(*this, ParamNames()); }

void TBaseColoration::ProcessRow(TColor32 *Row, int Count)
{
    for (int X = 0; X < Count; ++X)
        Row[X] = PixelProc(Row[X]);
}

void TBaseColoration::ProcessSelected(TColor32 *Row, int Count)
{
    if (HasRowOperation())
        ProcessRow(Row, Count);
    else
        for (int X = 0; X < Count; ++X)
            Row[X] = PixelProc(Row[X]);
}

void TBaseColoration::MakeBackup()
{
    TConnectorObject &C = *Connector;
    if (!C.StrokeBuffer || !C.LayerBitmap)
        return;
    LFreeBitmap(*C.StrokeBuffer);
    if (LCopyBitmap(*C.StrokeBuffer, *C.LayerBitmap) == LSuccess)
        Backup = C.StrokeBuffer;
}

void TBaseColoration::ApplyColoration()
{
    TConnectorObject &C = *Connector;
    if (!C.LayerBitmap || !C.LayerBitmap->IsAllocated() || C.LayerBitmap->BitsPerPixel != 32)
        return;
    if (FailStatus) {
        C.Status = FailStatus;
        C.FileName = FailFile;
        return;
    }
    PrepareTables();
    LBitmap &Layer = *C.LayerBitmap;
    const LBitmap *Source = isActionRun || !Backup ? &Layer : Backup;
    if (Source != &Layer && (Source->Width != Layer.Width || Source->Height != Layer.Height))
        Source = &Layer;
    const size_t RowBytes = size_t(Layer.Width) * 4;
    if (!SelectionExists(C)) {
        if (!HasRowOperation()) {
            if (Source != &Layer)
                RestoreFromBackup(Layer, *Source);
        } else
            LParallelRows(Layer.Height, Layer.DataSize(), [&](int Y0, int Y1) {
                for (int Y = Y0; Y < Y1; ++Y) {
                    auto *Row = reinterpret_cast<TColor32 *>(Layer.Row(Y));
                    if (Source != &Layer)
                        std::memcpy(Row, Source->Row(Y), RowBytes);
                    ProcessRow(Row, Layer.Width);
                }
            });
    } else {
        const TSelectionObject &S = *C.Selection;
        const QRect R = (C.LayerRect & S.Bounds & QRect(C.LayerRect.topLeft(), QSize(Layer.Width, Layer.Height)))
                            .translated(-C.LayerRect.topLeft());
        if (Source != &Layer)
            RestoreFromBackup(Layer, *Source);
        if (!R.isEmpty() && S.Mask.IsAllocated()) {
            const int Dx = C.LayerRect.left(), Dy = C.LayerRect.top();
            LParallelRows(R.height(), size_t(R.width()) * size_t(R.height()) * 4, [&](int Y0, int Y1) {
                for (int Y = R.top() + Y0; Y < R.top() + Y1; ++Y) {
                    const int MaskY = Y + Dy;
                    if (MaskY < 0 || MaskY >= S.Mask.Height)
                        continue;
                    const uchar *Mask = S.Mask.Row(MaskY);
                    auto *Row = reinterpret_cast<TColor32 *>(Layer.Row(Y));
                    // Runs of selected pixels go through the member's row operation at once.
                    const int Left = std::max(R.left(), -Dx), Right = std::min(R.right(), S.Mask.Width - 1 - Dx);
                    for (int X = Left; X <= Right;) {
                        while (X <= Right && Mask[X + Dx] == 0)
                            ++X;
                        const int Start = X;
                        while (X <= Right && Mask[X + Dx] != 0)
                            ++X;
                        if (X > Start)
                            ProcessSelected(Row + Start, X - Start);
                    }
                }
            });
        }
    }
    ReportProgress(100);
    C.Modified = true;
    C.Changes = chRepaint;
}

bool TBaseColoration::Execute()
{
    TConnectorObject &C = *Connector;
    if (C.LayerKind == 1) {
        C.Status = scNeedRasterize;
        return false;
    }
    if (!isActionRun && !DialogShown && SelectionExists(C) && C.LayerBitmap) {
        const bool Meets = C.Selection->ClipLayerToSelection();
        if (LBitmapHasRgn(*C.LayerBitmap))
            LFreeBitmapRgn(*C.LayerBitmap);
        if (!Meets) {
            C.Status = scNoIntersect;
            return false;
        }
    }
    if (isActionRun || !HasDialog || DialogShown) {
        ApplyColoration();
        return C.Status == scOk;
    }
    if (!IsFilterDialogRegistered(DialogClassName))
        return false;
    DialogShown = true;
    MakeBackup();
    int Result = mrCancel;
    {
        TFilterPreview Preview(C, *this);
        Result = ShowFilterDialog(DialogClassName, Preview, GetCaption());
    }
    if (Result == mrOk && C.Status == scOk) {
        Backup = nullptr;
        C.Changes |= chResetStroke;
        C.Modified = true;
        return true;
    }
    C.Modified = SavedModified;
    if (Backup && C.LayerBitmap)
        RestoreFromBackup(*C.LayerBitmap, *Backup);
    Backup = nullptr;
    C.Changes |= chRepaint | chResetStroke;
    return false;
}

void TBaseColoration::Undo()
{
    TNonMouseAction::Undo();
    Backup = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The members

namespace {

#define COLOR_CLASS(Class) ACTION_CLASS(Class, TBaseColoration)

class TInvertAction : public TBaseColoration {
    ACTION_CLASS_INHERITS(TInvertAction, TBaseColoration)
    explicit TInvertAction(TConnectorObject &C) : TBaseColoration(C)
    {
        ID = 1002;
        CaptionKey = QStringLiteral("sInvert"), CaptionDefault = QStringLiteral("Invert");
    }
    TColor32 PixelProc(TColor32 P) const override { return P ^ 0x00FFFFFFu; }
    void ProcessRow(TColor32 *Row, int Count) override
    {
        for (int X = 0; X < Count; ++X)
            Row[X] ^= 0x00FFFFFFu;
    }
};

class TDesaturateAction : public TBaseColoration {
    ACTION_CLASS_INHERITS(TDesaturateAction, TBaseColoration)
    explicit TDesaturateAction(TConnectorObject &C) : TBaseColoration(C)
    {
        ID = 1003;
        CaptionKey = QStringLiteral("sDesaturate"), CaptionDefault = QStringLiteral("Desaturate");
    }
    TColor32 PixelProc(TColor32 P) const override
    {
        const int G = Grey(P);
        return WithRgb(P, G, G, G);
    }
};

// Members that map each channel through a table of their own.
class TTableColoration : public TBaseColoration {
    ACTION_CLASS_INHERITS(TTableColoration, TBaseColoration)
    using TBaseColoration::TBaseColoration;
    LColorTable Red{}, Green{}, Blue{};
    void Identity()
    {
        for (int I = 0; I < 256; ++I)
            Red[size_t(I)] = Green[size_t(I)] = Blue[size_t(I)] = uint8_t(I);
    }
    TColor32 PixelProc(TColor32 P) const override
    {
        return WithRgb(P, Red[RedComponent(P)], Green[GreenComponent(P)], Blue[BlueComponent(P)]);
    }
    void ProcessRow(TColor32 *Row, int Count) override
    {
        auto *P = reinterpret_cast<uchar *>(Row);
        for (int X = 0; X < Count; ++X, P += 4) {
            P[0] = Blue[P[0]];
            P[1] = Green[P[1]];
            P[2] = Red[P[2]];
        }
    }
};

class TBrigtnessContrastAction : public TTableColoration {
    ACTION_CLASS(TBrigtnessContrastAction, TTableColoration)
    explicit TBrigtnessContrastAction(TConnectorObject &C) : TTableColoration(C)
    {
        ID = 1005;
        HasDialog = true;
        DialogClassName = QStringLiteral("TFormContrast");
        CaptionKey = QStringLiteral("sContrast"), CaptionDefault = QStringLiteral("Contrast\\Brightness");
    }
    int Brightness = 0, Contrast = 0;
    QStringList ParamNames() const override { return {QStringLiteral("Brightness"), QStringLiteral("Contrast")}; }
    void PrepareTables() override
    {
        LColorTable B, K;
        BuildBrightnessTable(Brightness, B);
        BuildContrastTable(Contrast, K);
        for (int I = 0; I < 256; ++I)
            Red[size_t(I)] = Green[size_t(I)] = Blue[size_t(I)] = K[B[size_t(I)]];
    }
};
const TActionProperties &TBrigtnessContrastAction::ClassProperties()
{
    static const TActionProperties T = [] {
        TActionProperties P(&TParent::ClassProperties());
        P.Add(ClampedInt("Brightness", &TBrigtnessContrastAction::Brightness, -100, 100));
        P.Add(ClampedInt("Contrast", &TBrigtnessContrastAction::Contrast, -100, 100));
        return P;
    }();
    return T;
}

class TGammaAction : public TTableColoration {
    ACTION_CLASS(TGammaAction, TTableColoration)
    explicit TGammaAction(TConnectorObject &C) : TTableColoration(C)
    {
        ID = 1010;
        HasDialog = true;
        DialogClassName = QStringLiteral("TFormGamma");
        CaptionKey = QStringLiteral("sGamma"), CaptionDefault = QStringLiteral("Gamma");
    }
    int Gamma = 1;
    QStringList ParamNames() const override { return {QStringLiteral("Gamma")}; }
    void PrepareTables() override
    {
        BuildGammaTable(Gamma, Red);
        Green = Blue = Red;
    }
};
const TActionProperties &TGammaAction::ClassProperties()
{
    static const TActionProperties T = [] {
        TActionProperties P(&TParent::ClassProperties());
        P.Add(ClampedInt("Gamma", &TGammaAction::Gamma, 1, 500));
        return P;
    }();
    return T;
}

class TColorBalanceAction : public TTableColoration {
    ACTION_CLASS(TColorBalanceAction, TTableColoration)
    explicit TColorBalanceAction(TConnectorObject &C) : TTableColoration(C)
    {
        ID = 1009;
        HasDialog = true;
        DialogClassName = QStringLiteral("TFormColorBalance");
        CaptionKey = QStringLiteral("sBalance"), CaptionDefault = QStringLiteral("Color Balance");
    }
    int Cyan = 0, Magenta = 0, Yellow = 0;
    QStringList ParamNames() const override
    {
        return {QStringLiteral("Cyan"), QStringLiteral("Magenta"), QStringLiteral("Yellow")};
    }
    void PrepareTables() override { BuildColorBalanceTables(Cyan, Magenta, Yellow, Red, Green, Blue); }
};
const TActionProperties &TColorBalanceAction::ClassProperties()
{
    static const TActionProperties T = [] {
        TActionProperties P(&TParent::ClassProperties());
        P.Add(ClampedInt("Cyan", &TColorBalanceAction::Cyan, -100, 100));
        P.Add(ClampedInt("Magenta", &TColorBalanceAction::Magenta, -100, 100));
        P.Add(ClampedInt("Yellow", &TColorBalanceAction::Yellow, -100, 100));
        return P;
    }();
    return T;
}

class TChannelMixerAction : public TTableColoration {
    ACTION_CLASS(TChannelMixerAction, TTableColoration)
    explicit TChannelMixerAction(TConnectorObject &C) : TTableColoration(C)
    {
        ID = 1006;
        HasDialog = true;
        DialogClassName = QStringLiteral("TFormChannelMixer");
        CaptionKey = QStringLiteral("sChannelMixer"), CaptionDefault = QStringLiteral("Channel Mixer");
    }
    int RedShift = 0, GreenShift = 0, BlueShift = 0;
    QStringList ParamNames() const override { return {QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")}; }
    void PrepareTables() override
    {
        auto Build = [](int Percent, LColorTable &T) {
            for (int I = 0; I < 256; ++I)
                T[size_t(I)] = uint8_t(std::clamp(I + Percent * 255 / 100, 0, 255));
        };
        Build(RedShift, Red);
        Build(GreenShift, Green);
        Build(BlueShift, Blue);
    }
};
const TActionProperties &TChannelMixerAction::ClassProperties()
{
    static const TActionProperties T = [] {
        TActionProperties P(&TParent::ClassProperties());
        P.Add(ClampedInt("Red", &TChannelMixerAction::RedShift, -100, 100));
        P.Add(ClampedInt("Green", &TChannelMixerAction::GreenShift, -100, 100));
        P.Add(ClampedInt("Blue", &TChannelMixerAction::BlueShift, -100, 100));
        return P;
    }();
    return T;
}

class TChannelSwapAction : public TBaseColoration {
    COLOR_CLASS(TChannelSwapAction)
    explicit TChannelSwapAction(TConnectorObject &C) : TBaseColoration(C)
    {
        ID = 1007;
        HasDialog = true;
        DialogClassName = QStringLiteral("TFormChannelSwap");
        CaptionKey = QStringLiteral("sChannelSwap"), CaptionDefault = QStringLiteral("Channel Swap");
    }
    TSwapType SwapType = stGBR;
    void ReadParams() override
    {
        if (const int V = Connector->P1 & 0xFF; V <= int(stBBB))
            SwapType = TSwapType(V);
    }
    TColor32 PixelProc(TColor32 P) const override
    {
        const int R = int(RedComponent(P)), G = int(GreenComponent(P)), B = int(BlueComponent(P));
        switch (SwapType) {
        case stGRB: return WithRgb(P, G, R, B);
        case stGBR: return WithRgb(P, G, B, R);
        case stBRG: return WithRgb(P, B, R, G);
        case stBGR: return WithRgb(P, B, G, R);
        case stRRR: return WithRgb(P, R, R, R);
        case stGGG: return WithRgb(P, G, G, G);
        case stBBB: return WithRgb(P, B, B, B);
        }
        return P;
    }
};
const TActionProperties &TChannelSwapAction::ClassProperties()
{
    static const TActionProperties T = [] {
        TActionProperties P(&TParent::ClassProperties());
        // A script value outside the seven swaps is refused as a bad value.
        P.Enumeration(QStringLiteral("SwapType"), &TChannelSwapAction::SwapType, int(stBBB));
        return P;
    }();
    return T;
}

// The gradient tables from the first row of a picture: entry j from pixel j, or for rows
// narrower than 256 pixels from the pixel at the same place across the row.
bool GradientTablesFromPicture(const QString &File, bool Reverse, LColorTable &Red, LColorTable &Green, LColorTable &Blue)
{
    const QImage Picture = QFileInfo(File).isFile() ? QImage(File) : QImage();
    if (Picture.isNull() || Picture.width() <= 0)
        return false;
    const QImage Row = Picture.copy(0, 0, Picture.width(), 1).convertToFormat(QImage::Format_RGB32);
    const auto *Pixels = reinterpret_cast<const QRgb *>(Row.constScanLine(0));
    const int W = Row.width();
    for (int J = 0; J < 256; ++J) {
        const QRgb P = Pixels[W >= 256 ? J : J * W / 256];
        const size_t At = size_t(Reverse ? 255 - J : J);
        Red[At] = uint8_t(qRed(P));
        Green[At] = uint8_t(qGreen(P));
        Blue[At] = uint8_t(qBlue(P));
    }
    return true;
}

class TGradientMapAction : public TTableColoration {
    ACTION_CLASS(TGradientMapAction, TTableColoration)
    explicit TGradientMapAction(TConnectorObject &C) : TTableColoration(C)
    {
        HasDialog = true;
        DialogClassName = QStringLiteral("TFormGradientMap");
        CaptionKey = QStringLiteral("sGradientMap"), CaptionDefault = QStringLiteral("Gradient Map");
        Identity();
    }
    int MapIndex = -1;
    bool Reverse = false;
    void ReadParams() override
    {
        Reverse = Connector->P2 != 0;
        SetMapIndex(Connector->P1);
    }
    // The tables follow the map and the direction in whichever order the two are set.
    void SetMapIndex(int V)
    {
        const TASelInfo &List = CoreGlobals().GradientMapList;
        if (V < 0 || V >= List.size()) {
            Identity();
            return;
        }
        MapIndex = V;
        FailStatus = 0;
        if (!GradientTablesFromPicture(List[V].FileName, Reverse, Red, Green, Blue)) {
            Identity();
            FailStatus = scLoadFailed;
            FailFile = List[V].FileName;
        }
    }
    void SetReverse(bool V)
    {
        Reverse = V;
        SetMapIndex(MapIndex);
    }
    TColor32 PixelProc(TColor32 P) const override
    {
        const int G = Grey(P);
        return WithRgb(P, Red[size_t(G)], Green[size_t(G)], Blue[size_t(G)]);
    }
    void ProcessRow(TColor32 *Row, int Count) override
    {
        for (int X = 0; X < Count; ++X)
            Row[X] = PixelProc(Row[X]);
    }
};
const TActionProperties &TGradientMapAction::ClassProperties()
{
    static const TActionProperties T = [] {
        TActionProperties P(&TParent::ClassProperties());
        TActionProperties::TProperty Map;
        Map.Name = QStringLiteral("MapIndex");
        Map.Get = [](const TActionObject &O) { return qint64(static_cast<const TGradientMapAction &>(O).MapIndex); };
        Map.Set = [](TActionObject &O, qint64 V) { static_cast<TGradientMapAction &>(O).SetMapIndex(int(V)); };
        P.Add(Map);
        TActionProperties::TProperty Reverse;
        Reverse.Name = QStringLiteral("Reverse");
        Reverse.Kind = pkBoolean;
        Reverse.MinValue = 0;
        Reverse.MaxValue = 1;
        Reverse.Get = [](const TActionObject &O) { return qint64(static_cast<const TGradientMapAction &>(O).Reverse); };
        Reverse.Set = [](TActionObject &O, qint64 V) { static_cast<TGradientMapAction &>(O).SetReverse(V != 0); };
        P.Add(Reverse);
        return P;
    }();
    return T;
}

class TSepiaAction : public TGradientMapAction {
    ACTION_CLASS_INHERITS(TSepiaAction, TGradientMapAction)
    explicit TSepiaAction(TConnectorObject &C) : TGradientMapAction(C)
    {
        HasDialog = false;
        DialogClassName.clear();
        CaptionKey.clear();
        CaptionDefault = QStringLiteral("Sepia");
        // The first gradient map whose picture is named for sepia; without one the command
        // says so instead of leaving the picture grey.
        FailStatus = scLoadFailed;
        FailFile = QStringLiteral("sepia");
        for (const TSelInfo &Entry : CoreGlobals().GradientMapList)
            if (QFileInfo(Entry.FileName).fileName().contains(QLatin1String("sepia"))) {
                FailFile = Entry.FileName;
                if (GradientTablesFromPicture(Entry.FileName, false, Red, Green, Blue))
                    FailStatus = 0;
                break;
            }
    }
    void ReadParams() override {}
};

class THSLAction : public TBaseColoration {
    COLOR_CLASS(THSLAction)
    explicit THSLAction(TConnectorObject &C) : TBaseColoration(C)
    {
        ID = 1004;
        HasDialog = true;
        DialogClassName = QStringLiteral("TFormHSL");
        CaptionKey = QStringLiteral("sHSL"), CaptionDefault = QStringLiteral("Hue\\Saturation\\Lightness");
    }
    int Hue = 0, Saturation = 0, Lightness = 0;
    LHslTables Tables;
    QStringList ParamNames() const override
    {
        return {QStringLiteral("Hue"), QStringLiteral("Saturation"), QStringLiteral("Lightness")};
    }
    bool HasRowOperation() const override { return false; }
    void PrepareTables() override { BuildHslTables(Hue, Saturation, Lightness, Tables); }
    TColor32 PixelProc(TColor32 P) const override { return HslAdjustPixel(P, Tables); }
    void ProcessSelected(TColor32 *Row, int Count) override { HslAdjustRow(Row, Count, Tables); }
};
const TActionProperties &THSLAction::ClassProperties()
{
    static const TActionProperties T = [] {
        TActionProperties P(&TParent::ClassProperties());
        P.Add(ClampedInt("Hue", &THSLAction::Hue, -180, 180));
        P.Add(ClampedInt("Saturation", &THSLAction::Saturation, -100, 100));
        P.Add(ClampedInt("Lightness", &THSLAction::Lightness, -100, 100));
        return P;
    }();
    return T;
}

class TColorReplaceAction : public THSLAction {
    ACTION_CLASS(TColorReplaceAction, THSLAction)
    explicit TColorReplaceAction(TConnectorObject &C) : THSLAction(C)
    {
        ID = 1008;
        HasDialog = false;
        DialogClassName = QStringLiteral("TFormColorReplace");
        CaptionKey = QStringLiteral("sColorReplace"), CaptionDefault = QStringLiteral("Color Replace");
    }
    int fuzziness = 0;
    TColor32 Color = 0;
    void ReadParams() override
    {
        THSLAction::ReadParams();
        fuzziness = Connector->P4;
        Color = TColor32(Connector->P5);
    }
    TColor32 PixelProc(TColor32 P) const override
    {
        const bool Near = std::abs(int(RedComponent(P)) - int(RedComponent(Color))) < fuzziness
                          && std::abs(int(GreenComponent(P)) - int(GreenComponent(Color))) < fuzziness
                          && std::abs(int(BlueComponent(P)) - int(BlueComponent(Color))) < fuzziness;
        return Near ? THSLAction::PixelProc(P) : P;
    }
    void ProcessSelected(TColor32 *Row, int Count) override
    {
        for (int X = 0; X < Count; ++X)
            Row[X] = PixelProc(Row[X]);
    }
};
const TActionProperties &TColorReplaceAction::ClassProperties()
{
    static const TActionProperties T = [] {
        TActionProperties P(&TParent::ClassProperties());
        P.Field(QStringLiteral("fuzziness"), &TColorReplaceAction::fuzziness);
        P.Field(QStringLiteral("Color"), &TColorReplaceAction::Color);
        return P;
    }();
    return T;
}

// ---------------------------------------------------------------------------------------------
// Colour By Sample and Auto Contrast

struct TBySampleMode {
    int Minimum, Maximum;
    int (*Apply)(LBitmap &, int);
};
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
    const TBySampleMode &M = BySampleModes[std::clamp(Mode, 0, 4)];
    Minimum = M.Minimum;
    Maximum = M.Maximum;
}

int BySampleValue(int Mode, int Cell)
{
    const TBySampleMode &M = BySampleModes[std::clamp(Mode, 0, 4)];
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
        if (Limited && !C.Selection->ClipLayerToSelection()) {
            C.Status = scNoIntersect;
            return;
        }
        if (ApplyBySampleMode(*C.LayerBitmap, Mode, Value) != LSuccess)
            C.Status = scFilterFailed;
        else
            C.Changes = chRepaint;
        if (LBitmapHasRgn(*C.LayerBitmap))
            LFreeBitmapRgn(*C.LayerBitmap);
    }
    bool Execute() override
    {
        TConnectorObject &C = *Connector;
        if (C.LayerKind == 1) {
            C.Status = scNeedRasterize;
            return false;
        }
        if (isActionRun || DialogShown) {
            ApplyBySample();
            return C.Status == scOk;
        }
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
        if (Result == mrOk) {
            ApplyBySample();
            C.Modified = C.Status == scOk || SavedModified;
            return C.Status == scOk;
        }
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
    RegisterActionClass<TInvertAction>(QStringLiteral("TInvertAction"));
    RegisterActionClass<TDesaturateAction>(QStringLiteral("TDesaturateAction"));
    RegisterActionClass<THSLAction>(QStringLiteral("THSLAction"));
    RegisterActionClass<TBrigtnessContrastAction>(QStringLiteral("TBrigtnessContrastAction"));
    RegisterActionClass<TChannelMixerAction>(QStringLiteral("TChannelMixerAction"));
    RegisterActionClass<TChannelSwapAction>(QStringLiteral("TChannelSwapAction"));
    RegisterActionClass<TColorReplaceAction>(QStringLiteral("TColorReplaceAction"));
    RegisterActionClass<TColorBalanceAction>(QStringLiteral("TColorBalanceAction"));
    RegisterActionClass<TGammaAction>(QStringLiteral("TGammaAction"));
    RegisterActionClass<TGradientMapAction>(QStringLiteral("TGradientMapAction"));
    RegisterActionClass<TSepiaAction>(QStringLiteral("TSepiaAction"));
    RegisterActionClass<TBySample>(QStringLiteral("TBySample"));
    RegisterActionClass<TAutoContrastAction>(QStringLiteral("TAutoContrastAction"));
}
