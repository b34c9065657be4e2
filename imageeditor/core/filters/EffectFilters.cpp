/*
 * Defines the noise, border, underlay, slab and frame mask filters as table rows, with their run
 * functions and the two command classes that hold data of their own. A row's function works on
 * FilterTarget and reads numbered parameters; the border reads its record instead, and the
 * underlay a texture loaded when its index is set. The slab and the frame mask write across the
 * whole layer, so they deal with the selection themselves: the slab copies the outside back from a
 * backup, the mask is prepared so that the outside keeps its alpha. The frame pictures come from a
 * shared list that ReloadTransformBoundList fills.
 */
#include "imageeditor/core/filters/EffectFilters.h"

#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/CoreTypes.h"
#include "imageeditor/core/filters/FilterCommand.h"
#include "platform/imaging/BitmapRegion.h"
#include "platform/imaging/BitmapTransforms.h"
#include "platform/imaging/ColorFilters.h"
#include "platform/imaging/EffectFilters.h"
#include "platform/imaging/ImageCodecs.h"

#include <QFileInfo>
#include <QRegion>
#include <algorithm>
#include <cstring>
#include <optional>

QString TransformBoundListFile()
{
    // The name is appended directly, so PluginFolder must end with a separator.
    return CoreGlobals().PluginFolder + QStringLiteral("TransformBound/TransformBound.shp");
}

int ReloadTransformBoundList()
{
    // Emptied first, so that no entries of an earlier load remain, even when loading fails.
    CoreGlobals().TransformBoundList.clear();
    return LoadShpImageList(nullptr, CoreGlobals().TransformBoundList, TransformBoundListFile());
}

int MakeFrameMask(LBitmap &Mask, const QString &FileName, int Width, int Height, bool Reverse)
{
    if (Width <= 0 || Height <= 0)
        return LErrorInvalidArgument;
    if (const int Loaded = LoadPictureFile(Mask, FileName); Loaded != LSuccess)
        return Loaded;
    // RunFrameMask addresses the mask with four bytes a pixel, so another depth is refused here.
    if (Mask.BitsPerPixel != 32 || Mask.Width <= 0 || Mask.Height <= 0)
        return LErrorDamaged;
    // The picture is stretched to exactly the given size, without keeping its aspect, so that mask
    // and layer pixels correspond one to one.
    if (const int Sized = LSizeBitmap(Mask, Width, Height, LSizeBicubic); Sized != LSuccess)
        return Sized;
    return Reverse ? LInvertBitmap(Mask) : LSuccess;
}

namespace {

using namespace FilterParams;


// The region set on the bitmap as a QRegion; empty optional when none is set.
std::optional<QRegion> RegionOn(const LBitmap &Bitmap)
{
    // The two empty answers differ: no value means no selection, so the whole layer counts, while
    // an empty region means that nothing lies inside and all of the layer is outside.
    if (!LBitmapHasRgn(Bitmap))
        return std::nullopt;
    const auto R = LGetBitmapRgnHandle(Bitmap);
    return R ? R->ToQRegion() : QRegion();
}

// The routines below write the whole layer; what lies outside the selection goes back.
void RestoreOutside(LBitmap &Layer, const LBitmap &From, const QRegion &Inside)
{
    // Both bitmaps must have the same size and depth, as one offset serves for both. An empty
    // Inside copies the whole layer back.
    const size_t Bpp = size_t(Layer.BitsPerPixel / 8);
    for (const QRect &R : QRegion(0, 0, Layer.Width, Layer.Height).subtracted(Inside))
        for (int Y = R.top(); Y <= R.bottom(); ++Y)
            std::memcpy(Layer.Row(Y) + size_t(R.left()) * Bpp, From.Row(Y) + size_t(R.left()) * Bpp, size_t(R.width()) * Bpp);
}

// Makes the backup at the run when there is none (redo, script).
LBitmap *EnsureBackup(TConnectorObject &C, LBitmap *&Backup)
{
    // Must run before the filter writes, since it copies the layer as it is now. An existing
    // backup is kept. Backup only borrows the connector's stroke buffer, whose former content is
    // lost; if the copy fails it stays null, which the caller has to check.
    if (!Backup && C.StrokeBuffer && C.LayerBitmap) {
        LFreeBitmap(*C.StrokeBuffer);
        if (LCopyBitmap(*C.StrokeBuffer, *C.LayerBitmap) == LSuccess)
            Backup = C.StrokeBuffer;
    }
    return Backup;
}

// The border: its dialog fills the border record, which is what the command publishes.
class TBorderAction : public TBaseLeadFilters {
public:
    using TBaseLeadFilters::TBaseLeadFilters;
    const TActionProperties &Properties() const override;
    TBorderRec Border;
    void ReadParams() override
    {
        // ExtraParams is cast without a check, so it must point to a border record while this
        // command reads its parameters. A null pointer leaves the present values, and nReserved
        // keeps its own value in either case.
        if (const auto *Rec = static_cast<const TBorderRec *>(Connector->ExtraParams)) {
            const int Reserved = Border.nReserved;
            Border = *Rec;
            Border.nReserved = Reserved;
        }
    }
    int RunFilter() override
    {
        const TBorderRec &B = Border;
        // The settings are filled by position, so the order here must follow the members of
        // LBorderSettings.
        return LAddBorder(*FilterTarget, LBorderSettings{B.nLeftThickness, B.nTopThickness, B.nRightThickness,
                                                         B.nBottomThickness, B.nStyle, B.nEffectStyle, B.nGradientStyle,
                                                         B.crGradientStart, B.crGradientEnd, B.nCurveIntesity,
                                                         B.bShadow != 0, B.nShadowSize, B.nShadowDirection});
    }
    static std::unique_ptr<TActionObject> Make(TConnectorObject &C, const TFilterRow &Row)
    {
        return std::make_unique<TBorderAction>(C, Row);
    }
};

const TActionProperties &TBorderAction::Properties() const
{
    // Built once, at the first call, and shared by all border commands; the properties of the base
    // class are linked as the parent.
    static const TActionProperties T = [] {
        TActionProperties P(&TBaseLeadFilters::ClassProperties());
        // One generic helper serves fields of different types. The member pointer is captured by
        // value because the getter and setter outlive this call, while P is needed only during the
        // build.
        auto Int = [&P](const char *Name, auto Member) {
            TActionProperties::TProperty V;
            V.Name = QString::fromLatin1(Name);
            V.Get = [Member](const TActionObject &O) { return qint64(static_cast<const TBorderAction &>(O).Border.*Member); };
            V.Set = [Member](TActionObject &O, qint64 X) {
                using TValue = std::remove_reference_t<decltype(static_cast<TBorderAction &>(O).Border.*Member)>;
                // Values travel as qint64 and are converted to the field's type here without a
                // range check.
                static_cast<TBorderAction &>(O).Border.*Member = TValue(X);
            };
            P.Add(V);
        };
        Int("nLeftThickness", &TBorderRec::nLeftThickness);
        Int("nTopThickness", &TBorderRec::nTopThickness);
        Int("nRightThickness", &TBorderRec::nRightThickness);
        Int("nBottomThickness", &TBorderRec::nBottomThickness);
        Int("nLocation", &TBorderRec::nLocation);
        Int("nStyle", &TBorderRec::nStyle);
        Int("nEffectStyle", &TBorderRec::nEffectStyle);
        Int("nGradientStyle", &TBorderRec::nGradientStyle);
        Int("crGradientStart", &TBorderRec::crGradientStart);
        Int("crGradientEnd", &TBorderRec::crGradientEnd);
        Int("nCurveIntesity", &TBorderRec::nCurveIntesity);
        Int("bSoftCurve", &TBorderRec::bSoftCurve);
        Int("bShadow", &TBorderRec::bShadow);
        Int("nShadowSize", &TBorderRec::nShadowSize);
        Int("nShadowDirection", &TBorderRec::nShadowDirection);
        Int("bBumpyShadow", &TBorderRec::bBumpyShadow);
        return P;
    }();
    return T;
}

// The underlay: the chosen texture of the underlay list, loaded when it is chosen.
class TUnderlayAction : public TBaseLeadFilters {
public:
    TUnderlayAction(TConnectorObject &C, const TFilterRow &Row) : TBaseLeadFilters(C, Row) { LInitBitmap(Texture, 0, 0, 24); }
    LBitmap Texture;
    QString GetCaption() const override
    {
        // The index starts at -1 and the list may be shorter than a stored index, so both ends are
        // tested; outside the list the plain caption is returned.
        const auto &List = CoreGlobals().UnderlayList;
        if (Param(0) >= 0 && Param(0) < List.size())
            return TBaseLeadFilters::GetCaption() + QStringLiteral(" : ") + List[Param(0)].Caption;
        return TBaseLeadFilters::GetCaption();
    }
    void SetTextureIndex(qint64 Value)
    {
        const auto &List = CoreGlobals().UnderlayList;
        // Setting the present index again returns at once and does not reload the file.
        if (Value == Param(0) || Value < 0 || Value >= List.size())
            return;
        // Loading goes into a local bitmap, and texture and index change together only after
        // success. A missing or unreadable file therefore leaves the old pair in step.
        LBitmap Loaded;
        if (!QFileInfo::exists(List[int(Value)].FileName) || LLoadBitmap(List[int(Value)].FileName, Loaded, 24) != LSuccess)
            return;
        Texture = std::move(Loaded);
        Param(0) = int(Value);
    }
    static void SetTexture(TActionObject &O, qint64 X) { static_cast<TUnderlayAction &>(O).SetTextureIndex(X); }
    static int Run(TBaseLeadFilters &F)
    {
        // The cast holds because the underlay's row names Make, which builds this class.
        auto &U = static_cast<TUnderlayAction &>(F);
        return LUnderlayBitmap(*F.FilterTarget, U.Texture, F.Param(1));
    }
    static std::unique_ptr<TActionObject> Make(TConnectorObject &C, const TFilterRow &Row)
    {
        return std::make_unique<TUnderlayAction>(C, Row);
    }
};

// The slab tiles read the backup, so the routine writes the whole layer; what lies outside the
// selection goes back.
int RunSlab(TBaseLeadFilters &F)
{
    TConnectorObject &C = *F.Connector;
    // The backup is needed before the routine starts, as it is both the source of the tiles and
    // the way back.
    LBitmap *Source = EnsureBackup(C, F.Backup);
    if (!Source)
        return LErrorNoMemory;
    // The opacity byte becomes the top byte over the background colour: 50 percent is stored as
    // 127, which with white gives 0x7FFFFFFF. The clamp keeps a value beyond a byte from spilling
    // out of its place.
    const uint32_t Fill = (C.BackColor & 0x00FFFFFFu) | uint32_t(std::clamp(F.Param(2), 0, 255)) << 24;
    const std::optional<QRegion> Inside = RegionOn(*F.FilterTarget);
    const int Code = LSlabBitmap(*F.FilterTarget, *Source, F.Param(0), F.Param(1), Fill, uint32_t(F.Param(3)));
    // After a failure the whole layer is put back, selection or not; this copies one block, so
    // layer and backup must have the same layout. After success only the part outside a selection
    // is restored.
    if (Code != LSuccess)
        std::memcpy(F.FilterTarget->Bits(), Source->Bits(), Source->DataSize());
    else if (Inside)
        RestoreOutside(*F.FilterTarget, *Source, *Inside);
    return Code;
}

// The slab's opacity is kept as the byte Value x 255 div 100 and read back as byte x 100 div 255.
qint64 GetSlabOpacity(const TActionObject &O)
{
    // Both divisions cut, so 50 is stored as 127 and reads back as 49, while 0 and 100 come back
    // unchanged.
    return qint64(dynamic_cast<const TFilterParamValues &>(O).Param(2) * 100 / 255);
}
void SetSlabOpacity(TActionObject &O, qint64 X)
{
    // The wide clamp only keeps the product and the int in range, at most 255000 in size; limiting
    // to a byte is left to RunSlab.
    dynamic_cast<TFilterParamValues &>(O).Param(2) = int(std::clamp<qint64>(X, -100000, 100000) * 255 / 100);
}

// The frame mask: the layer's alpha from the chosen picture of the frame list.
int RunFrameMask(TBaseLeadFilters &F)
{
    const TASelInfo &List = CoreGlobals().TransformBoundList;
    const int Bound = F.Param(0);
    // Nothing chosen (-1), an index past the list or a missing file counts as success with the
    // layer unchanged.
    if (Bound < 0 || Bound >= List.size() || !QFileInfo::exists(List[Bound].FileName))
        return LSuccess;
    LBitmap &Layer = *F.FilterTarget;
    // The result goes into the alpha byte, which only a 32-bit layer has.
    if (Layer.BitsPerPixel != 32)
        return LErrorUnsupported;
    LBitmap Mask;
    // A picture the loader cannot read gives no mask: the layer stays as it is.
    if (MakeFrameMask(Mask, List[Bound].FileName, Layer.Width, Layer.Height, F.Param(1) != 0) != LSuccess)
        return LSuccess;
    // Outside the selection the mask carries the layer's own alpha as grey, so it stays.
    if (const std::optional<QRegion> Inside = RegionOn(Layer))
        for (const QRect &R : QRegion(0, 0, Layer.Width, Layer.Height).subtracted(*Inside))
            for (int Y = R.top(); Y <= R.bottom(); ++Y)
                for (int X = R.left(); X <= R.right(); ++X) {
                    // Alpha is the fourth byte of a pixel. An alpha of 128 becomes the grey 128,
                    // 128, 128 in the mask, which turns into 128 again.
                    const uchar A = Layer.Row(Y)[X * 4 + 3];
                    uchar *M = Mask.Row(Y) + X * 4;
                    M[0] = M[1] = M[2] = A;
                }
    return LAlphaFromMask(Layer, Mask);
}

// The border row has no run function because TBorderAction overrides RunFilter. Setting
// TextureIndex goes through SetTexture, so that choosing an index also loads its picture. The
// noise range is passed on times ten: 25 becomes 250.
const TFilterRow Rows[] = {
    {"TAddNoiseAction", "ActionAddNoise", "Filters", "Add Noise", "", -1, "sAddNoise", "Add Noise",
     fdControls, "TFormAddNoise",
     // the seed is published, so a script gives the same noise again
     {Spin("Range", "Range", 0, 100, 0), Combo("Channel", "Channel", "Master|Red|Green|Blue", 0, 3), Seed("Seed")},
     [](TBaseLeadFilters &F) { return LAddBitmapNoise(*F.FilterTarget, F.Param(0) * 10, F.Param(1), uint32_t(F.Param(2))); },
     nullptr, frRunAtShow},
    {"TBorderAction", "ActionBorder", "Filters", "Border", "", -1, "sBorder", "Border Effect",
     fdBorder, "TFormBorder", {}, nullptr, nullptr, frNotPlaced, 0, TBorderAction::Make},
    {"TUnderlayAction", "ActionUnderlay", "Filters", "Underlay", "", -1, "sUnderlayFilter", "Underlay  Filter",
     fdPictureList, "TFormUnderlay",
     {Fed("TextureIndex", "Textrure").WithDefault(-1).Accessors(nullptr, TUnderlayAction::SetTexture),
      Radio("Flag", "Fill type", "Tile|Stretch", 0, 1)},
     TUnderlayAction::Run, nullptr, 0, 0, TUnderlayAction::Make},
    {"TSlabFilterAction", "ActionSlab", "Filters", "Slab", "", -1, "sSlabFilter", "Slab Filter",
     fdControls, "TFormSlab",
     {Spin("SizeX", "Size horizontal", 1, 100, 1).Unclamped(), Spin("SizeY", "Size vertical", 1, 100, 1).Unclamped(),
      Spin("Opacity", "Opacity", 0, 100, 100).Accessors(GetSlabOpacity, SetSlabOpacity), Seed("Seed")},
     RunSlab},
    {"TTransformBound", "ActionTransformBounds", "Filters", "Transform Bounds", "", -1, "", "",
     fdPictureList, "TFormTransformBound", {Fed("Bound", "Gradient").WithDefault(-1), Check("Reverse", "Reverse")},
     RunFrameMask},
};

} // namespace

// The rows are static, so callers may keep the span.
std::span<const TFilterRow> EffectFilterRows()
{
    return Rows;
}
