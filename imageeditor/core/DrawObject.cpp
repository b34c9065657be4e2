/*
 * Draws layers by cutting the wanted part to what can be shown, mapping it to target pixels and
 * blending it from the layer's bitmap at the layer's opacity. During a free transform LeadBitmap
 * stays untouched: a frame given by corners is shown through small cached previews, one given by
 * scale and angle through TransformedBitmap. Applying makes the full-size copy the new LeadBitmap
 * and cancelling drops the copies, and both put the factors and corners back to neutral. The
 * background needs no bitmap: it fills its target with a colour or a checkerboard.
 */
#include "imageeditor/core/DrawObject.h"

#include "imageeditor/core/AffineWarp.h"
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/ImageSize.h"
#include "platform/imaging/BitmapRegion.h"
#include "platform/imaging/BitmapTransforms.h"
#include "platform/imaging/ParallelRows.h"
#include "platform/rt/Numbers.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

namespace {

// Destination rectangle of a layer part R drawn at the view's scale, from its top-left corner.
QRect ViewDestination(const QRect &R, const TViewRec &View, double Slack)
{
    QPoint P;
    ImageToView(R.topLeft(), View, P);
    const double W = double(R.width()) * double(View.ScaleX);
    const double H = double(R.height()) * double(View.ScaleY);
    // The edges are inclusive, hence the - 1: a width of 10 at scale 1.5 from column 4 ends at 4 +
    // 15 - 1 = 18. Slack settles ties: a width of 5 gives 10.5, and 0.001 more makes it round to
    // 11 whatever the tie rule.
    return RectOf(P.x(), P.y(), RoundInt(P.x() + W - 1 + Slack), RoundInt(P.y() + H - 1 + Slack));
}

} // namespace

TDrawObject::TDrawObject() : ID(NewID()) {}

TDrawObject::~TDrawObject() = default;

int TDrawObject::NewID()
{
    // The bound is exclusive and the range starts at 0, so a layer's number can't meet the
    // negative one of the floating selection.
    return int(QRandomGenerator::global()->bounded(0x7FFFFFFF));
}

int TDrawObject::GetOpacity() const
{
    // Both conversions cut off the fraction, so a value may read back one lower: 50 percent is
    // stored as 127, and 127 * 100 / 255 gives 49. 0 and 100 survive the round trip.
    return Opacity * 100 / 255;
}

void TDrawObject::SetOpacity(int Percent)
{
    Opacity = std::clamp(int(qint64(Percent) * 255 / 100), 0, 255);
}

void TDrawObject::ResetTransformFactors()
{
    // The Built values are reset with the live ones, so that they agree again. The corners are not
    // touched here; the callers clear them.
    BuiltAngle = Angle = 0;
    BuiltScaleX = ScaleX = 1;
    BuiltScaleY = ScaleY = 1;
    SkewX = SkewY = 1;
}

TBitmapObject::TBitmapObject()
{
    LInitBitmap(LeadBitmap, 0, 0, 0);
}

// The region registry keys on the bitmap object and its buffer, both of which the next layer
// may get again; a layer that goes with its region attached must take the region along.
TBitmapObject::~TBitmapObject()
{
    LFreeBitmapRgn(LeadBitmap);
    if (TransformedBitmap)
        LFreeBitmapRgn(*TransformedBitmap);
}

void TBitmapObject::AdoptConnectorBitmap(TConnectorObject &Context)
{
    Rect = Context.LayerRect;
    if (Context.LayerBitmap && Context.LayerBitmap->Width != 0) {
        LeadBitmap = std::move(*Context.LayerBitmap);
        // The context still points at the bitmap just moved from, so it is initialised again as a
        // valid empty one.
        LInitBitmap(*Context.LayerBitmap, 0, 0, 0);
        return;
    }
    if (LInitBitmap(LeadBitmap, Context.LayerWidth, Context.LayerHeight, 32) == LSuccess)
        LAllocateBitmap(LeadBitmap);
}

void TBitmapObject::PrepareTransform()
{
    if (!TransformedBitmap)
        TransformedBitmap = std::make_unique<LBitmap>();
    // The old pixels go first, so a build that fails below leaves an object without pixels.
    // ApplyTransform tells that case by IsAllocated.
    LFreeBitmap(*TransformedBitmap);
    // Noted before the build, so a failed build counts as made for these corners and
    // ApplyTransform does not start it twice.
    FBuiltCorners = TransformCorners;
    // Four corners at (0, 0) mean that no frame is set; the scale and angle below then describe
    // the transform.
    if (TransformCorners != decltype(TransformCorners){}) {
        // The copy is what the frame shows: the pixels through the frame's whole affine map
        // (scale, skew and rotation about the pivot), over the whole pixels it touches.
        const QRect Box = CornerBounds(TransformCorners);
        if (!CanCreateImageOfSize(Box.width(), Box.height()) ||
            LCreateBitmap(*TransformedBitmap, Box.width(), Box.height(), 32) != LSuccess)
            return;
        TransformedBitmap->ViewPerspective = LeadBitmap.ViewPerspective;
        TransformedBitmap->Order = LeadBitmap.Order;
        WarpBilinear(LeadBitmap, CornerTransform(LeadBitmap.Width, LeadBitmap.Height, TransformCorners),
                     *TransformedBitmap, Box.topLeft());
        TransformRect = Box;
        return;
    }
    // The absolute value keeps the size positive for a negative factor: 200 pixels at -0.5 give
    // 100.
    const int W = std::abs(RoundInt(LeadBitmap.Width * double(ScaleX)));
    const int H = std::abs(RoundInt(LeadBitmap.Height * double(ScaleY)));
    if (LCreateBitmap(*TransformedBitmap, W, H, 32) != LSuccess)
        return;
    TransformedBitmap->ViewPerspective = LeadBitmap.ViewPerspective;
    TransformedBitmap->Order = LeadBitmap.Order;
    LResizeBitmap(LeadBitmap, *TransformedBitmap);
    // The angle is passed negated and in hundredths: 12.5 becomes -1250. Unlike the corner branch,
    // this one leaves TransformRect as it was set before.
    LRotateBitmap(*TransformedBitmap, -RoundInt(double(Angle) * 100), LRotateResize, clEmpty32);
}

void TBitmapObject::ApplyTransform()
{
    // A corner drag draws previews and builds no full-size copy, so the copy is usually missing or
    // out of date until this point.
    if (!TransformedBitmap || FBuiltCorners != TransformCorners)
        PrepareTransform();
    // Without a copy the transform is given up and the layer keeps its old pixels and place.
    if (!TransformedBitmap || !TransformedBitmap->IsAllocated()) {
        CancelTransform();
        return;
    }
    LFreeBitmapRgn(LeadBitmap);
    LFreeBitmap(LeadBitmap);
    LBitmap &Copy = *TransformedBitmap;
    QRect B;
    // Measured before the trim, because B is in the copy's untrimmed coordinates and its offset is
    // needed to move Rect. With the copy at (100, 50) and content from (3, 4), the layer ends up
    // at (103, 54).
    ContentBounds(Copy, B);
    Rect = QRect(TransformRect.topLeft(), QSize(Copy.Width, Copy.Height));
    // A copy without visible content keeps its full size: there is nothing to cut it down to.
    if (!B.isEmpty() && B != BitmapRect(Copy.Width, Copy.Height)) {
        TrimToContent(Copy);
        Rect = QRect(Rect.topLeft() + B.topLeft(), B.size());
    }
    LeadBitmap = std::move(Copy);
    // Copy refers to the object freed here, so it must not be used after this line.
    TransformedBitmap.reset();
    // The previews are matched by frame and view, not by layer content, so they have to go
    // whenever LeadBitmap changes.
    FreeTransformPreviews();
    ResetTransformFactors();
    TransformCorners = {};
    FBuiltCorners = {};
}

void TBitmapObject::CancelTransform()
{
    // Rect and LeadBitmap were not changed by the drag, so dropping the copies restores the layer.
    // TransformMode stays set until EndTransform.
    FreeTransformPreviews();
    ResetTransformFactors();
    TransformCorners = {};
    FBuiltCorners = {};
    TransformedBitmap.reset();
}

void TBitmapObject::BeginTransform()
{
    TDrawObject::BeginTransform();
    // Differs from the Angle of 0 that a reset leaves, so the first DrawTransformed without
    // corners builds the copy.
    BuiltAngle = 1.0f;
}

// Draws a transformed picture itself; otherwise gives the part of the picture in view, which
// the caller still has to draw, and true when that part is not empty.
bool TBitmapObject::PlainPartInView(TBitmap32 &Target, const TViewRec &View, QRect &R)
{
    if (!Visible)
        return false;
    if (TransformMode) {
        DrawTransformed(Target, View);
        return false;
    }
    R = Rect & View.ImageRect;
    return !R.isEmpty();
}

void TBitmapObject::DrawToView(TBitmap32 &Target, const TViewRec &View)
{
    QRect R;
    if (!PlainPartInView(Target, View, R))
        return;
    // The source is counted from the layer's own corner: with the layer at column 40 and the
    // visible part from column 60, reading starts at column 20.
    StretchBlendToBitmap32(Target, ViewDestination(R, View, 0.001), LeadBitmap, BlendLayerPixel, TColor32(Opacity),
                           R.translated(-Rect.topLeft()));
}

void TBitmapObject::DrawToViewExact(TBitmap32 &Target, const TViewRec &View)
{
    QRect R;
    if (!PlainPartInView(Target, View, R))
        return;
    // Here both corners are mapped on their own instead of rounding a scaled size as DrawToView
    // does.
    QPoint TopLeft, BottomRight;
    ViewRectCorner(R.topLeft(), View, TopLeft);
    ViewRectCorner(R.bottomRight(), View, BottomRight);
    StretchBlendToBitmap32(Target, QRect(TopLeft, BottomRight), LeadBitmap, BlendLayerPixel, TColor32(Opacity),
                           R.translated(-Rect.topLeft()));
}

void TBitmapObject::DrawTransformed(TBitmap32 &Target, const TViewRec &View)
{
    if (TransformCorners != decltype(TransformCorners){}) {
        DrawTransformPreview(Target, View);
        return;
    }
    // The corners are all zero by now, so the last test catches a copy that was built for a frame
    // since cleared.
    if (Angle != BuiltAngle || ScaleX != BuiltScaleX || ScaleY != BuiltScaleY || FBuiltCorners != TransformCorners) {
        PrepareTransform();
        BuiltAngle = Angle;
        BuiltScaleX = ScaleX;
        BuiltScaleY = ScaleY;
    }
    if (!TransformedBitmap)
        return;
    const QRect R = TransformRect & View.ImageRect;
    if (R.isEmpty())
        return;
    // TransformRect may be larger than the copy, so the source is cut to the copy's real size to
    // keep the reads inside it.
    const QRect Source =
        R.translated(-TransformRect.topLeft()) & BitmapRect(TransformedBitmap->Width, TransformedBitmap->Height);
    StretchBlendToBitmap32(Target, ViewDestination(R, View, 0), *TransformedBitmap, BlendLayerPixel,
                           TColor32(Opacity), Source);
}

// The layer warped straight into the view's pixels through the frame's map followed by the
// view's scale, over the part of the view the frame covers: a drag costs a warp of the view's
// size, whatever the layer's.
void TBitmapObject::DrawTransformPreview(TBitmap32 &Target, const TViewRec &View)
{
    const QSize Size(Target.Width(), Target.Height());
    // Compares what the preview's pixels and box depend on. Opacity is left out because it is
    // applied at the blend, so changing it needs no new warp.
    auto Matches = [&](const TTransformPreview &P) {
        return P.Built && P.Corners == TransformCorners && P.ScaleX == View.ScaleX && P.ScaleY == View.ScaleY &&
               P.ScreenRect == View.ScreenRect && P.TargetSize == Size;
    };
    TTransformPreview *Preview = nullptr;
    for (TTransformPreview &P : FPreviews)
        if (Matches(P))
            Preview = &P;
    // Qt applies the left matrix first: layer to image, then image to view. Image column 10 at
    // scale 2 with the screen rectangle starting at 30 lands on 50.
    const QTransform ToView = CornerTransform(LeadBitmap.Width, LeadBitmap.Height, TransformCorners) *
                              QTransform(View.ScaleX, 0, 0, View.ScaleY, View.ScreenRect.left(), View.ScreenRect.top());
    if (!Preview) {
        // The two slots are refilled in turn, so two views drawn alternately each keep their
        // preview while the frame stands still.
        Preview = &FPreviews[FNextPreview];
        FNextPreview = (FNextPreview + 1) % FPreviews.size();
        const double W = LeadBitmap.Width, H = LeadBitmap.Height;
        const std::array<QPointF, 4> Corners = {ToView.map(QPointF(0, 0)), ToView.map(QPointF(W, 0)),
                                                ToView.map(QPointF(W, H)), ToView.map(QPointF(0, H))};
        *Preview = TTransformPreview{TransformCorners, View.ScaleX, View.ScaleY, View.ScreenRect, Size,
                                     CornerBounds(Corners) & Target.BoundsRect() & View.ScreenRect, LBitmap(), true};
        if (Preview->Box.isEmpty())
            return;
        // The warp writes every pixel: the bitmap is not cleared first.
        if (LCreateBitmap(Preview->Pixels, Preview->Box.width(), Preview->Box.height(), 32, false) != LSuccess) {
            // The empty box stays stored as a built preview, so repaints of the same frame and
            // view return early instead of trying the allocation again.
            Preview->Box = QRect();
            return;
        }
        WarpBilinear(LeadBitmap, ToView, Preview->Pixels, Preview->Box.topLeft());
    }
    if (Preview->Box.isEmpty() || !Preview->Pixels.IsAllocated())
        return;
    StretchBlendToBitmap32(Target, Preview->Box, Preview->Pixels, BlendLayerPixel, TColor32(Opacity),
                           BitmapRect(Preview->Pixels.Width, Preview->Pixels.Height));
}

void TBitmapObject::FreeTransformPreviews()
{
    for (TTransformPreview &P : FPreviews)
        P = TTransformPreview();
}

void TBitmapObject::DrawRectToView(TBitmap32 &Target, const TViewRec &View, const QRect &R0)
{
    if (!Visible || (Rect & View.ImageRect).isEmpty())
        return;
    // R0 is in image coordinates. Cutting it to the bitmap first and mapping the result back below
    // keeps source and destination on the same pixels.
    const QRect S = R0.translated(-Rect.topLeft()) & BitmapRect(LeadBitmap.Width, LeadBitmap.Height);
    if (S.isEmpty())
        return;
    QPoint TopLeft, BottomRight;
    ImageToView(S.topLeft() + Rect.topLeft(), View, TopLeft);
    ImageToView(S.bottomRight() + Rect.topLeft(), View, BottomRight);
    StretchBlendToBitmap32(Target, QRect(TopLeft, BottomRight), LeadBitmap, BlendLayerPixel, TColor32(Opacity), S);
}

void TBitmapObject::DrawToLead(LBitmap &Target, bool PlainBlend)
{
    // Visible is not tested here, so a caller that wants hidden layers left out has to skip them
    // itself.
    StretchBlendLead(Target, Rect, LeadBitmap, PlainBlend ? BlendOverPixel : BlendLayerPixel, TColor32(Opacity),
                     BitmapRect(LeadBitmap.Width, LeadBitmap.Height));
}

TBackGround::TBackGround() = default;

void TBackGround::PaintTo(TBitmap32 &Target, const QRect &R0)
{
    const QRect R = R0 & Target.BoundsRect();
    // Above 0x00FFFFFF the alpha byte is not zero: 0x01FF0000 clears the target to 0xFFFF0000.
    if (Color > 0x00FFFFFFu) {
        Target.Clear(Color | 0xFF000000u);
        return;
    }
    if (R.isEmpty())
        return;
    // Rows don't depend on one another, so they can be filled in separate bands; First and End
    // count from R's top row.
    LParallelRows(R.height(), size_t(R.width()) * size_t(R.height()) * sizeof(TColor32), [&](int First, int End) {
        for (int Y = R.top() + First; Y < R.top() + End; ++Y) {
            TColor32 *Line = Target.ScanLine(Y);
            const int RowBit = Y & 16;
            // Cells are 16 pixels wide: fill them run by run.
            for (int X = R.left(); X <= R.right();) {
                // X | 15 is the last column of X's cell: from 20 the run goes to 31, or to R's
                // right edge if that comes first. Cells are counted from the target's origin, not
                // from R, so partly repainted areas fit together. Column 20 in row 5 is grey,
                // column 5 in that row white.
                const int RunEnd = std::min(R.right(), X | 15);
                std::fill(Line + X, Line + RunEnd + 1, ((X & 16) != RowBit) ? 0x00B0B0B0u : 0x00FFFFFFu);
                X = RunEnd + 1;
            }
        }
    });
}
