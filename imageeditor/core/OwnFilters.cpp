/*
 * Adds three filter commands to the shared filter protocol: a maximum filter, a slab effect and a
 * picture frame that shapes the layer's alpha. Each RunFilter changes FilterTarget in place and
 * answers a platform code. The slab effect reads its pixels from the backup and restores what lies
 * outside the selection afterwards, whereas the frame command prepares its mask so that the
 * outside keeps its alpha. The frame pictures come from a global list, which has to be loaded
 * before an index into it selects anything.
 */
#include "imageeditor/core/OwnFilters.h"

#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/CoreTypes.h"
#include "imageeditor/core/SelectionObject.h"
#include "platform/imaging/BitmapRegion.h"
#include "platform/imaging/BitmapTransforms.h"
#include "platform/imaging/ColorFilters.h"
#include "platform/imaging/EffectFilters.h"
#include "platform/imaging/SpatialFilters.h"

#include <QFileInfo>
#include <QRegion>
#include <algorithm>
#include <cstring>

QString TransformBoundListFile()
{
    // The parts are joined as they are, so PluginFolder has to end with a separator.
    return CoreGlobals().PluginFolder + QStringLiteral("TransformBound/TransformBound.shp");
}

int ReloadTransformBoundList()
{
    // The old entries go before loading, so a reload replaces the list instead of adding to it.
    // Bound is an index into this list, so its meaning follows the order of the loaded file.
    CoreGlobals().TransformBoundList.clear();
    return LoadShpImageList(nullptr, CoreGlobals().TransformBoundList, TransformBoundListFile());
}

// Loads the picture, stretches it to exactly Width x Height without keeping its proportions, and
// inverts it if Reverse is set. A 100 x 100 picture for an 800 x 600 layer grows eight times
// across and six times down. Mask is usable only when the answer is LSuccess.
int MakeFrameMask(LBitmap &Mask, const QString &FileName, int Width, int Height, bool Reverse)
{
    if (Width <= 0 || Height <= 0)
        return LErrorInvalidArgument;
    if (const int Loaded = LoadPictureFile(Mask, FileName); Loaded != LSuccess)
        return Loaded;
    if (Mask.BitsPerPixel != 32 || Mask.Width <= 0 || Mask.Height <= 0)
        return LErrorDamaged;
    if (const int Sized = LSizeBitmap(Mask, Width, Height, LSizeBicubic); Sized != LSuccess)
        return Sized;
    return Reverse ? LInvertBitmap(Mask) : LSuccess;
}

namespace {

// The region set on the bitmap as a QRegion; empty optional when none is set.
std::optional<QRegion> RegionOn(const LBitmap &Bitmap)
{
    // No value means the filter may change the whole layer; an empty region means that nothing
    // lies inside, so callers keep every pixel.
    if (!LBitmapHasRgn(Bitmap))
        return std::nullopt;
    const auto R = LGetBitmapRgnHandle(Bitmap);
    return R ? R->ToQRegion() : QRegion();
}

// The routines below write the whole layer; what lies outside the selection goes back.
void RestoreOutside(LBitmap &Layer, const LBitmap &From, const QRegion &Inside)
{
    // Offsets come from Layer but are used on both bitmaps, so From must have the same size and
    // pixel format. At 32 bits, a rectangle with left 30 and width 70 copies 280 bytes from byte
    // 120 of each row.
    const size_t Bpp = size_t(Layer.BitsPerPixel / 8);
    for (const QRect &R : QRegion(0, 0, Layer.Width, Layer.Height).subtracted(Inside))
        for (int Y = R.top(); Y <= R.bottom(); ++Y)
            std::memcpy(Layer.Row(Y) + size_t(R.left()) * Bpp, From.Row(Y) + size_t(R.left()) * Bpp, size_t(R.width()) * Bpp);
}

// Makes the backup at the run when there is none (redo, script).
LBitmap *EnsureBackup(TConnectorObject &C, LBitmap *&Backup)
{
    // Must run before the layer is changed, or the copy would hold filtered pixels. Backup then
    // points at the connector's stroke buffer and owns nothing; if the copy fails it stays null,
    // which the caller has to check.
    if (!Backup && C.StrokeBuffer && C.LayerBitmap) {
        LFreeBitmap(*C.StrokeBuffer);
        if (LCopyBitmap(*C.StrokeBuffer, *C.LayerBitmap) == LSuccess)
            Backup = C.StrokeBuffer;
    }
    return Backup;
}

class TFilterMax : public TBaseLeadFilters {
    FILTER_CLASS_BOILERPLATE(TFilterMax, TBaseLeadFilters)
    explicit TFilterMax(TConnectorObject &C) : TBaseLeadFilters(C)
    {
        DialogClassName = QStringLiteral("TFormFilterMax");
        CaptionKey = QStringLiteral("Filter Max"), CaptionDefault = QStringLiteral("Filter Max");
    }
    int Value = 0;
    QStringList ParamNames() const override { return {QStringLiteral("Value")}; }
    // The maximum over the Value x Value square, per channel, like its twin the minimum.
    int RunFilter() override { return LMaxFilterBitmap(*FilterTarget, Value); }
};
const TActionProperties &TFilterMax::ClassProperties()
{
    // Built once, on first use, on top of the parent's table, so the inherited properties stay
    // reachable.
    static const TActionProperties T = [] {
        TActionProperties P(&TBaseLeadFilters::ClassProperties());
        TActionProperties::TProperty V;
        V.Name = QStringLiteral("Value");
        V.Get = [](const TActionObject &O) { return qint64(static_cast<const TFilterMax &>(O).Value); };
        // Clamping happens in 64 bits before the narrowing to int, so a huge value cannot wrap: 1
        // becomes 3 and 50 becomes 32.
        V.Set = [](TActionObject &O, qint64 X) { static_cast<TFilterMax &>(O).Value = int(std::clamp<qint64>(X, 3, 32)); };
        P.Add(V);
        return P;
    }();
    return T;
}

class TSlabFilterAction : public TBaseLeadFilters {
    FILTER_CLASS_BOILERPLATE(TSlabFilterAction, TBaseLeadFilters)
    explicit TSlabFilterAction(TConnectorObject &C) : TBaseLeadFilters(C), Seed(int(NewFilterSeed() & 0x7FFFFFFF))
    {
        DialogClassName = QStringLiteral("TFormSlab");
        CaptionKey = QStringLiteral("sSlabFilter"), CaptionDefault = QStringLiteral("Slab Filter");
    }
    int SizeX = 0, SizeY = 0;
    int OpacityByte = 0;   // the opacity percent as a byte value
    // Drawn once at construction and published as a property, so running the command again with
    // the same settings uses the same random sequence. The constructor masks off the top bit to
    // keep it non-negative.
    int Seed;
    QStringList ParamNames() const override
    {
        return {QStringLiteral("SizeX"), QStringLiteral("SizeY"), QStringLiteral("Opacity")};
    }
    int RunFilter() override
    {
        TConnectorObject &C = *Connector;
        LBitmap *Source = EnsureBackup(C, Backup);
        if (!Source)
            return LErrorNoMemory;
        // The low 24 bits come from the background colour and the top byte from the opacity. The
        // clamp is needed because the property accepts percentages beyond 100: 150 is stored as
        // 382 and limited to 255 here.
        const uint32_t Fill = (C.BackColor & 0x00FFFFFFu) | uint32_t(std::clamp(OpacityByte, 0, 255)) << 24;
        const std::optional<QRegion> Inside = RegionOn(*FilterTarget);
        const int Code = LSlabBitmap(*FilterTarget, *Source, SizeX, SizeY, Fill, uint32_t(Seed));
        // On failure the whole layer is copied back, so no half-finished effect remains; on
        // success only the part outside the selection is. The plain copy requires both bitmaps to
        // have the same layout.
        if (Code != LSuccess)
            std::memcpy(FilterTarget->Bits(), Source->Bits(), Source->DataSize());
        else if (Inside)
            RestoreOutside(*FilterTarget, *Source, *Inside);
        return Code;
    }
};
const TActionProperties &TSlabFilterAction::ClassProperties()
{
    static const TActionProperties T = [] {
        TActionProperties P(&TBaseLeadFilters::ClassProperties());
        P.Field(QStringLiteral("SizeX"), &TSlabFilterAction::SizeX);
        P.Field(QStringLiteral("SizeY"), &TSlabFilterAction::SizeY);
        TActionProperties::TProperty V;
        V.Name = QStringLiteral("Opacity");
        V.Get = [](const TActionObject &O) { return qint64(static_cast<const TSlabFilterAction &>(O).OpacityByte * 100 / 255); };
        // Turns percent into a byte value, so 100 gives 255 and 50 gives 127. The wide limits only
        // keep the product within int; the range of a byte is enforced in RunFilter.
        V.Set = [](TActionObject &O, qint64 X) {
            static_cast<TSlabFilterAction &>(O).OpacityByte = int(std::clamp<qint64>(X, -100000, 100000) * 255 / 100);
        };
        P.Add(V);
        P.Field(QStringLiteral("Seed"), &TSlabFilterAction::Seed);
        return P;
    }();
    return T;
}

class TTransformBound : public TBaseLeadFilters {
    FILTER_CLASS_BOILERPLATE(TTransformBound, TBaseLeadFilters)
    explicit TTransformBound(TConnectorObject &C) : TBaseLeadFilters(C)
    {
        DialogClassName = QStringLiteral("TFormTransformBound");
    }
    // An index into the global frame list; -1 selects no frame, and RunFilter then leaves the
    // layer alone.
    int Bound = -1;
    bool Reverse = false;
    QStringList ParamNames() const override { return {QStringLiteral("Bound"), QStringLiteral("Reverse")}; }
    int RunFilter() override
    {
        const TASelInfo &List = CoreGlobals().TransformBoundList;
        // The range is tested before the list is indexed. No choice or a vanished file counts as
        // success with nothing done, not as an error.
        if (Bound < 0 || Bound >= List.size() || !QFileInfo::exists(List[Bound].FileName))
            return LSuccess;
        LBitmap &Layer = *FilterTarget;
        // The effect lives in the alpha channel, and the loop below steps through the layer four
        // bytes at a time.
        if (Layer.BitsPerPixel != 32)
            return LErrorUnsupported;
        LBitmap Mask;
        // A picture the loader cannot read gives no mask: the layer stays as it is.
        if (MakeFrameMask(Mask, List[Bound].FileName, Layer.Width, Layer.Height, Reverse) != LSuccess)
            return LSuccess;
        // Outside the selection the mask carries the layer's own alpha as grey, so it stays.
        if (const std::optional<QRegion> Inside = RegionOn(Layer))
            for (const QRect &R : QRegion(0, 0, Layer.Width, Layer.Height).subtracted(*Inside))
                for (int Y = R.top(); Y <= R.bottom(); ++Y)
                    for (int X = R.left(); X <= R.right(); ++X) {
                        // Byte 3 of a pixel is its alpha; an alpha of 90 becomes grey 90, 90, 90
                        // in the mask.
                        const uchar A = Layer.Row(Y)[X * 4 + 3];
                        uchar *M = Mask.Row(Y) + X * 4;
                        M[0] = M[1] = M[2] = A;
                    }
        return LAlphaFromMask(Layer, Mask);
    }
};
const TActionProperties &TTransformBound::ClassProperties()
{
    static const TActionProperties T = [] {
        TActionProperties P(&TBaseLeadFilters::ClassProperties());
        P.Field(QStringLiteral("Bound"), &TTransformBound::Bound);
        P.Field(QStringLiteral("Reverse"), &TTransformBound::Reverse);
        return P;
    }();
    return T;
}

} // namespace

// Each class is registered under the same name that its ClassName answers.
void RegisterOwnFilterActionClasses()
{
    RegisterActionClass<TFilterMax>(QStringLiteral("TFilterMax"));
    RegisterActionClass<TSlabFilterAction>(QStringLiteral("TSlabFilterAction"));
    RegisterActionClass<TTransformBound>(QStringLiteral("TTransformBound"));
}
