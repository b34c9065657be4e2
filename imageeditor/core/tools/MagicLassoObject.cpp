/*
 * Selects an area of the current layer by colour and stores it as the document's selection.
 * RunMagicWand sets tolerance, seed and combine mode on a temporary object and then calls Run,
 * which reads all three. Run uses the stroke buffer as the carrier of a region: the old selection
 * goes in, the wand combines its area with it, and the result is read back into Selection.
 */
#include "imageeditor/core/tools/MagicLassoObject.h"

#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/SelectionObject.h"
#include "platform/imaging/BitmapRegion.h"

namespace {

// The rectangles of a QRegion do not overlap, so their areas can simply be added. The sum and the
// products are 64-bit because large images would overflow an int.
qint64 RegionArea(const TRegion &Region)
{
    qint64 Area = 0;
    for (const QRect &R : Region.ToQRegion())
        Area += qint64(R.width()) * R.height();
    return Area;
}

} // namespace

TMagicLassoObject::TMagicLassoObject(TConnectorObject &AConnector) : TMouseAction(AConnector)
{
    CanUndo = false;
    CanAction = false;
}

QString TMagicLassoObject::ClassName() const
{
    return QStringLiteral("TMagicLassoObject");
}

void TMagicLassoObject::SetTolerance(int Value)
{
    // A value outside 0..255 is ignored and the previous tolerance stays; it is not clamped.
    if (Value >= 0 && Value <= 255)
        FTolerance = Value;
}

void TMagicLassoObject::SetCombineMode(int Mode)
{
    switch (Mode) {
    case cmNew: FRegionMode = LRgnSet; break;
    case cmAdd: FRegionMode = LRgnOr; break;
    case cmSubtract: FRegionMode = LRgnAndNotRgn; break;
    case cmIntersect: FRegionMode = LRgnAnd; break;
    // Any other value is passed on unchanged as the region mode.
    default: FRegionMode = Mode; break;
    }
}

void TMagicLassoObject::Run()
{
    TConnectorObject &C = *Connector;
    // These exits leave both the selection and Status as they were.
    if (!PointInRect(C.View.ImageRect, SeedPoint) || !C.StrokeBuffer || !C.StrokeBuffer->IsAllocated() || !C.Selection)
        return;
    LBitmap &Buffer = *C.StrokeBuffer;
    C.StrokeBufferInUse = false;
    // The wand sees the current layer alone, in document coordinates: a layer that covers the
    // document exactly is read where it lies, any other is copied into the buffer first.
    const QRect Inside = C.LayerRect & C.View.ImageRect;
    const TDrawObject *Layer = C.CurrentLayer();
    const bool Shown = C.LayerBitmap && C.LayerBitmap->IsAllocated() && Inside.isValid() && Layer && Layer->Visible;
    const bool InPlace = Shown && C.LayerRect == QRect(0, 0, Buffer.Width, Buffer.Height)
        && C.LayerBitmap->Width == Buffer.Width && C.LayerBitmap->Height == Buffer.Height
        && C.LayerBitmap->BitsPerPixel == Buffer.BitsPerPixel;
    if (Shown && !InPlace)
        CopyBitmapRect(Buffer, Inside.left(), Inside.top(), Inside.top() - C.LayerRect.top(),
                       Inside.left() - C.LayerRect.left(), *C.LayerBitmap, Inside.height(), Inside.width());
    TSelectionObject &S = *C.Selection;
    const std::optional<TRegion> Old = S.IsEmpty ? std::nullopt : S.Region;
    // The old selection is loaded with LRgnSet, replacing any region the buffer still had, so that
    // the wand's FRegionMode combines with exactly this selection.
    LSetBitmapRgnHandle(Buffer, Old ? &*Old : nullptr, LRgnSet);
    LSetBitmapRgnMagicWand(Buffer, InPlace ? *C.LayerBitmap : Buffer, SeedPoint.x(), SeedPoint.y(), FTolerance,
                           FRegionMode);
    const std::optional<TRegion> New = LGetBitmapRgnHandle(Buffer);
    // Freed before the size test, so the shared buffer keeps no region on either way out.
    LFreeBitmapRgn(Buffer);
    // A region that is too large is dropped here, and the old selection stays in place.
    if (New && RegionArea(*New) >= MaxRegionArea) {
        C.Status = scRegionTooBig;
        return;
    }
    S.SetRegion(New);
    C.Status = scOk;
}

void RunMagicWand(TConnectorObject &Context, int Tolerance, QPoint ImagePoint, int CombineMode)
{
    TMagicLassoObject Wand(Context);
    Wand.SetTolerance(Tolerance);
    Wand.SeedPoint = ImagePoint;
    Wand.SetCombineMode(CombineMode);
    Wand.Run();
}
