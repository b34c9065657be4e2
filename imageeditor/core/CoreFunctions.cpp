/*
 * Supplies the pixel, coordinate, layer-list and region operations that the editing steps are
 * built from. Rectangles are mostly in document coordinates with inclusive right and bottom edges,
 * and are shifted by the layer's top left corner to reach its pixels. The pixel loops expect
 * allocated 32-bit bitmaps and 8-bit masks, and generally return without a change for other
 * formats. Painting merges a stroke buffer into a layer that may have to grow, while previews cut
 * out the selected part first and then scale it. Selections travel from mask to region, and from
 * region to file and back.
 */
#include "imageeditor/core/CoreFunctions.h"

#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/DrawObject.h"
#include "platform/imaging/BitmapTransforms.h"
#include "platform/rt/Numbers.h"
#include "platform/rt/SafeFileWriter.h"

#include <QFile>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace {

// Reinterprets the row's bytes as 32-bit pixels without a check, so the bitmap's format has to be
// established first, usually with Is32.
TColor32 *Row32(LBitmap &Bitmap, int Y) { return reinterpret_cast<TColor32 *>(Bitmap.Row(Y)); }
const TColor32 *Row32(const LBitmap &Bitmap, int Y) { return reinterpret_cast<const TColor32 *>(Bitmap.Row(Y)); }

bool Is32(const LBitmap &Bitmap) { return Bitmap.BitsPerPixel == 32 && Bitmap.IsAllocated(); }
bool Is8(const LBitmap &Bitmap) { return Bitmap.BitsPerPixel == 8 && Bitmap.IsAllocated(); }

QRect WholeBitmap(const LBitmap &Bitmap) { return BitmapRect(Bitmap.Width, Bitmap.Height); }

// The mask byte at a document position, 0 outside the mask.
quint8 MaskAt(const LBitmap &Mask, int X, int Y)
{
    // The mask starts at document position (0, 0), so a layer pixel hanging over the document's
    // edge counts as not selected.
    if (X < 0 || Y < 0 || X >= Mask.Width || Y >= Mask.Height)
        return 0;
    return Mask.Row(Y)[X];
}

// Runs Fn(pixel) over every pixel of R1 ∩ LayerRect ∩ Bounds (image coordinates) whose mask
// byte is not 0; false when the intersection is empty.
template <class Fn>
bool ForSelected(LBitmap &Bitmap, const QRect &R1, const QRect &LayerRect, const LBitmap &Mask, const QRect &Bounds,
                 Fn Action)
{
    if (!Is32(Bitmap) || !Is8(Mask))
        return false;
    // The bitmap's real size is placed at the layer's corner and joins the intersection, so a
    // LayerRect larger than its bitmap cannot lead past a row's end. With the layer at column 10,
    // document column 12 is bitmap column 2.
    const QRect Bitmapped = WholeBitmap(Bitmap).translated(LayerRect.topLeft());
    const QRect I = R1 & LayerRect & Bounds & Bitmapped;
    if (I.isEmpty())
        return false;
    for (int Y = I.top(); Y <= I.bottom(); ++Y) {
        TColor32 *Line = Row32(Bitmap, Y - LayerRect.top());
        for (int X = I.left(); X <= I.right(); ++X)
            if (MaskAt(Mask, X, Y) != 0)
                Action(Line[X - LayerRect.left()]);
    }
    // True means that the areas overlap; the mask may still have been 0 at every pixel, with
    // nothing changed.
    return true;
}

} // namespace

bool PointInRect(const QRect &R, const QPoint &P)
{
    return R.left() <= P.x() && P.x() <= R.right() && R.top() <= P.y() && P.y() <= R.bottom();
}

bool IsPointRect(const QRect &R)
{
    // Equal edges mean a rectangle of exactly one pixel, since QRect's edges are inclusive; an
    // empty rectangle has right below left.
    return R.left() == R.right() && R.top() == R.bottom();
}

bool UnionRect(QRect &R, const QRect &A, const QRect &B)
{
    // Empty operands are sorted out by hand because QRect's | ignores only null ones: a rectangle
    // of width 0 and height 3 would still stretch the union. With both empty, R is empty and the
    // result false.
    if (A.isEmpty())
        R = B;
    else if (B.isEmpty())
        R = A;
    else
        R = A | B;
    return !R.isEmpty();
}

bool IsRectInBitmap(const LBitmap &Bitmap, const QRect &R)
{
    return !R.isEmpty() && R.left() >= 0 && R.right() <= Bitmap.Width && R.top() >= 0 && R.bottom() <= Bitmap.Height;
}

void UpdateViewInverse(TViewRec &View)
{
    // Must run after each change of scale, and with scales other than 0: ViewToImage and
    // ImageToView read only the inverses, while ViewRectCorner reads the scales themselves.
    View.InvScaleX = 1.0f / View.ScaleX;
    View.InvScaleY = 1.0f / View.ScaleY;
}

void ViewToImage(int X, int Y, const TViewRec &View, QPoint &P)
{
    // Dropping the fraction gives the image pixel under the point. At scale 2 with the image
    // starting at 100, window column 105 gives 5 * 0.5 = 2.5, so pixel 2.
    P.setX(TruncInt((X - View.ScreenRect.left()) * double(View.InvScaleX)));
    P.setY(TruncInt((Y - View.ScreenRect.top()) * double(View.InvScaleY)));
}

QPoint ViewPointToImage(const QPoint &P, TViewRec View)
{
    QPoint Q;
    ViewToImage(P.x(), P.y(), View, Q);
    return Q;
}

void ImageToView(const QPoint &P, const TViewRec &View, QPoint &Q)
{
    Q.setX(View.ScreenRect.left() + TruncInt(P.x() / double(View.InvScaleX)));
    Q.setY(View.ScreenRect.top() + TruncInt(P.y() / double(View.InvScaleY)));
}

void ViewRectCorner(const QPoint &P, const TViewRec &View, QPoint &Q)
{
    // Rounds where ImageToView truncates, so the two can differ by a pixel: image column 4 at
    // scale 0.7 is 2.8, which becomes 3 here and 2 there.
    Q.setX(View.ScreenRect.left() + RoundInt(P.x() * double(View.ScaleX)));
    Q.setY(View.ScreenRect.top() + RoundInt(P.y() * double(View.ScaleY)));
}

float GetFitScale(int BoxW, int BoxH, int W, int H)
{
    if (W <= 0 || H <= 0)
        return 1.0f;
    // The box is relatively wider than the picture, so the height limits. The fitted width is made
    // a whole number first and the scale derived from it: 300 x 200 in a box of 900 x 400 gives
    // 600 / 300 = 2. The other case comes down to BoxW / W.
    if (double(BoxW) / W >= double(BoxH) / H)
        return float(double(MulDiv(W, BoxH, H)) / W);
    return float(double(MulDiv(W, BoxW, W)) / W);
}

bool CreateBitmap32(LBitmap &Bitmap, int W, int H, TColor32 Value)
{
    // One pass over the new pixels: cleared when the value is zero, else filled with it.
    if (LCreateBitmap(Bitmap, W, H, 32, Value == 0) != LSuccess)
        return false;
    if (Value != 0)
        FillBitmapValue(Bitmap, Value);
    return true;
}

void FillBitmapValue(LBitmap &Bitmap, TColor32 Value)
{
    if (!Is32(Bitmap))
        return;
    for (int Y = 0; Y < Bitmap.Height; ++Y)
        std::fill_n(Row32(Bitmap, Y), Bitmap.Width, Value);
}

void FillRowSpans(LBitmap &Bitmap, const TRowSpans &Spans, TColor32 Value)
{
    if (!Is32(Bitmap))
        return;
    // Spans are indexed by bitmap row here, and rows beyond the end of either list are left alone.
    // A span of -3 to 5 is cut to 0 to 5 and fills six pixels; one with first above last fills
    // none.
    const int Rows = std::min(Bitmap.Height, int(Spans.size()));
    for (int Y = 0; Y < Rows; ++Y) {
        const int First = std::max(0, Spans[size_t(Y)].first);
        const int Last = std::min(Bitmap.Width - 1, Spans[size_t(Y)].second);
        if (First <= Last)
            std::fill_n(Row32(Bitmap, Y) + First, Last - First + 1, Value);
    }
}

void SetAlphaAll(LBitmap &Bitmap, int Alpha)
{
    if (!Is32(Bitmap))
        return;
    for (int Y = 0; Y < Bitmap.Height; ++Y) {
        TColor32 *Line = Row32(Bitmap, Y);
        for (int X = 0; X < Bitmap.Width; ++X)
            Line[X] = SetAlpha(Line[X], Alpha);
    }
}

void ContentBounds(const LBitmap &Bitmap, QRect &R)
{
    // The edges start reversed so that the first content pixel sets all four. Without content they
    // stay reversed and give an empty rectangle, which TrimToContent and CopySelectedPart test
    // for.
    int Left = Bitmap.Width, Top = Bitmap.Height, Right = -1, Bottom = -1;
    if (Is32(Bitmap))
        for (int Y = 0; Y < Bitmap.Height; ++Y) {
            const TColor32 *Line = Row32(Bitmap, Y);
            // Comparing the whole value tests the top byte, the alpha: 0x03000000 is the smallest
            // value that counts, so pixels with alpha 0 to 2 are treated as blank whatever their
            // colour.
            for (int X = 0; X < Bitmap.Width; ++X)
                if (Line[X] > 0x02FFFFFFu) {
                    Left = std::min(Left, X);
                    Right = std::max(Right, X);
                    Top = std::min(Top, Y);
                    Bottom = std::max(Bottom, Y);
                }
        }
    R = RectOf(Left, Top, Right, Bottom);
}

void TrimToContent(LBitmap &Bitmap)
{
    QRect B;
    ContentBounds(Bitmap, B);
    // A bitmap without content keeps its size, as there would be nothing left to allocate.
    if (B.isEmpty() || B == WholeBitmap(Bitmap))
        return;
    LBitmap Cut;
    if (!CreateBitmap32(Cut, B.width(), B.height()))
        return;
    CopyBitmapRect(Cut, 0, 0, B.top(), B.left(), Bitmap, B.height(), B.width());
    Bitmap = std::move(Cut);
}

// Mind the argument order: the destination is given as X, Y but the source as Y, X, and the height
// comes before the width.
void CopyBitmapRect(LBitmap &Dst, int DstX, int DstY, int SrcY, int SrcX, const LBitmap &Src, int H, int W)
{
    if (!Is32(Dst) || !Is32(Src))
        return;
    // Clip the block to both bitmaps so that no row segment reaches outside either.
    int X0 = 0, Y0 = 0;
    if (SrcX < 0) X0 = std::max(X0, -SrcX);
    if (SrcY < 0) Y0 = std::max(Y0, -SrcY);
    if (DstX < 0) X0 = std::max(X0, -DstX);
    if (DstY < 0) Y0 = std::max(Y0, -DstY);
    // W and H remain end offsets counted from the unclipped corner, not sizes, and X0 and Y0 are
    // the start offsets. With DstX -3 and W 10, X0 is 3, so seven pixels are copied, beginning at
    // destination column 0.
    W = std::min({W, Src.Width - SrcX, Dst.Width - DstX});
    H = std::min({H, Src.Height - SrcY, Dst.Height - DstY});
    for (int Y = Y0; Y < H; ++Y)
        if (W > X0)
            std::copy_n(Row32(Src, SrcY + Y) + SrcX + X0, W - X0, Row32(Dst, DstY + Y) + DstX + X0);
}

int ReplaceAlphaKey(LBitmap &Bitmap, const QRect &R, int Key, TColor32 Value)
{
    // A negative Key stands for no key and replaces nothing. OpaqueExceptKey reads it the other
    // way round: there it exempts no pixel.
    if (!Is32(Bitmap) || Key < 0)
        return 0;
    const QRect I = R & WholeBitmap(Bitmap);
    int Count = 0;
    for (int Y = I.top(); Y <= I.bottom(); ++Y) {
        TColor32 *Line = Row32(Bitmap, Y);
        for (int X = I.left(); X <= I.right(); ++X)
            if (AlphaComponent(Line[X]) == Key) {
                Line[X] = Value;
                ++Count;
            }
    }
    return Count;
}

void OpaqueExceptKey(LBitmap &Bitmap, const QRect &R, int Key)
{
    if (!Is32(Bitmap))
        return;
    const QRect I = R & WholeBitmap(Bitmap);
    for (int Y = I.top(); Y <= I.bottom(); ++Y) {
        TColor32 *Line = Row32(Bitmap, Y);
        // Pixels whose alpha equals Key keep it, so ReplaceAlphaKey can still find them
        // afterwards. A Key of 255 would not be distinguishable from the pixels made opaque here.
        for (int X = I.left(); X <= I.right(); ++X)
            if (Key < 0 || AlphaComponent(Line[X]) != Key)
                Line[X] = SetAlpha(Line[X], 255);
    }
}

int ClipToMaskCount(LBitmap &Bitmap, const LBitmap &Mask, const QRect &R, TColor32 Key)
{
    if (!Is32(Bitmap) || !Is8(Mask))
        return 0;
    const QRect I = R & WholeBitmap(Bitmap);
    int Count = 0;
    for (int Y = I.top(); Y <= I.bottom(); ++Y) {
        TColor32 *Line = Row32(Bitmap, Y);
        // Bitmap and mask share one origin here, with no layer offset as in ForSelected. Only
        // pixels inside the mask are counted, so a pixel cleared by this loop does not count even
        // when Key equals clEmpty32.
        for (int X = I.left(); X <= I.right(); ++X) {
            if (MaskAt(Mask, X, Y) == 0)
                Line[X] = clEmpty32;
            else if (Line[X] == Key)
                ++Count;
        }
    }
    return Count;
}

bool FillSelected(LBitmap &Bitmap, const QRect &R1, const QRect &LayerRect, TColor32 Value, const LBitmap &Mask,
                  const QRect &Bounds)
{
    return ForSelected(Bitmap, R1, LayerRect, Mask, Bounds, [Value](TColor32 &P) { P = Value; });
}

bool ApplyToSelected(LBitmap &Bitmap, const QRect &R1, const QRect &LayerRect, int Mode, TColor32 Value,
                     const LBitmap &Mask, const QRect &Bounds)
{
    // Mode 1 takes only the alpha of Value and keeps each pixel's colour. Any other mode blends
    // Value over the pixel and passes over empty ones, so the blend does not paint the layer's
    // blank areas.
    if (Mode == 1)
        return ForSelected(Bitmap, R1, LayerRect, Mask, Bounds,
                           [Value](TColor32 &P) { P = SetAlpha(P, AlphaComponent(Value)); });
    return ForSelected(Bitmap, R1, LayerRect, Mask, Bounds, [Value](TColor32 &P) {
        if (P != clEmpty32)
            BlendLayerPixel(Value, P, 255);
    });
}

void SetAlphaFromLuminance(LBitmap &Dst, const LBitmap &Src)
{
    if (!Is32(Dst) || !Is32(Src))
        return;
    const int W = std::min(Dst.Width, Src.Width), H = std::min(Dst.Height, Src.Height);
    for (int Y = 0; Y < H; ++Y) {
        const TColor32 *In = Row32(Src, Y);
        TColor32 *Out = Row32(Dst, Y);
        for (int X = 0; X < W; ++X) {
            // The weights 61, 174 and 21 add up to 256, so the shift by 8 maps white to exactly
            // 255 and no result exceeds a byte. Pure green gives 255 * 174 >> 8 = 173.
            const int L = (RedComponent(In[X]) * 61 + GreenComponent(In[X]) * 174 + BlueComponent(In[X]) * 21) >> 8;
            Out[X] = SetAlpha(Out[X], L);
        }
    }
}

bool ColorsWithinTolerance(TColor32 A, TColor32 B, int T)
{
    // The comparison is strict and per channel, and alpha is ignored: a tolerance of 1 accepts
    // only equal colours, and 0 rejects even those.
    return std::abs(RedComponent(A) - RedComponent(B)) < T && std::abs(GreenComponent(A) - GreenComponent(B)) < T
        && std::abs(BlueComponent(A) - BlueComponent(B)) < T;
}

TColor32 ScaleAlpha(TColor32 Color, bool Lighten, float Factor)
{
    const int Alpha = AlphaComponent(Color);
    if (Alpha == 0)
        return Color;
    // Lightening moves alpha towards 255 and the other direction towards 0. With a factor of 0.5,
    // an alpha of 55 becomes 27.5 + 127.5 = 155, while an alpha of 100 is scaled down to 50.
    int NewAlpha = Lighten ? std::min(255, RoundInt(Alpha * double(Factor) + (1 - double(Factor)) * 255))
                           : RoundInt(Alpha * double(Factor));
    NewAlpha = std::clamp(NewAlpha, 0, 255);
    // A visible pixel keeps at least alpha 1. At 0 it would count as empty, and the early return
    // above would stop later calls from changing it again.
    if (NewAlpha == 0)
        NewAlpha = 1;
    return SetAlpha(Color, NewAlpha);
}

void ClearLeadBitmap(LBitmap &Bitmap)
{
    LClearBitmap(Bitmap);
}

void MergeStrokeIntoLayer(LBitmap &LayerBitmap, const LBitmap &Stroke, QRect &LayerRect, const QRect &B,
                          int OpacityPercent)
{
    // Percent becomes a byte by integer division, so 100 gives 255 and 50 gives 127.
    const TColor32 Master = TColor32(std::clamp(OpacityPercent * 255 / 100, 0, 255));
    // Two opposite corners inside an upright rectangle mean that the whole block is inside, so the
    // layer can be blended in place. The stroke is read at document position B, while the target
    // is shifted into the layer's own coordinates.
    if (PointInRect(LayerRect, B.topLeft()) && PointInRect(LayerRect, B.bottomRight())) {
        StretchBlendLead(LayerBitmap, B.translated(-LayerRect.topLeft()), Stroke, BlendLayerPixel, Master, B);
        return;
    }
    QRect U;
    if (!UnionRect(U, LayerRect, B))
        return;
    // The larger bitmap is completed aside and moved in last, together with the new LayerRect. A
    // failed allocation therefore leaves the layer's pixels and rectangle matching each other.
    LBitmap Grown;
    if (!CreateBitmap32(Grown, U.width(), U.height()))
        return;
    // The old pixels keep their document position: a layer starting at column 10 that grows left
    // to column 4 is copied to column 6 of the new bitmap.
    CopyBitmapRect(Grown, LayerRect.left() - U.left(), LayerRect.top() - U.top(), 0, 0, LayerBitmap,
                   LayerBitmap.Height, LayerBitmap.Width);
    StretchBlendLead(Grown, B.translated(-U.topLeft()), Stroke, BlendLayerPixel, Master, B);
    LayerRect = U;
    LayerBitmap = std::move(Grown);
}

void MergeStrokeSpans(LBitmap &LayerBitmap, const LBitmap &Stroke, QRect &LayerRect, const QRect &B,
                      const TRowSpans &Spans, int OpacityPercent, LBitmap *Keep)
{
    TRowSpans Clipped(size_t(std::max(0, B.height())));
    // Entry K belongs to document row B.top() + K, unlike in FillRowSpans. Spans are cut to B's
    // columns, so 10 to 30 in a block of 20 to 59 becomes 20 to 30.
    for (int K = 0; K < B.height() && size_t(K) < Spans.size(); ++K)
        Clipped[size_t(K)] = {std::max(Spans[size_t(K)].first, B.left()), std::min(Spans[size_t(K)].second, B.right())};
    const TPixelView32 KeepView = Keep ? PixelView(*Keep) : TPixelView32();
    // The span blend needs two 32-bit bitmaps, a stroke buffer that covers B, a span for each row
    // and a layer bitmap exactly as large as LayerRect. If one of these fails, the whole block is
    // merged instead, without using the spans.
    if (B.isEmpty() || !Is32(LayerBitmap) || !Is32(Stroke) || !WholeBitmap(Stroke).contains(B)
        || Spans.size() < size_t(B.height()) || LayerBitmap.Width != LayerRect.width()
        || LayerBitmap.Height != LayerRect.height()) {
        // MergeStrokeIntoLayer has no Keep argument, so KeepView is handed over first, with the
        // layer as its own source and an opacity of 0. After the merge the layer's pixels would
        // already be different ones.
        if (!KeepView.IsNull() && Is32(LayerBitmap) && LayerRect.contains(B) && Spans.size() >= size_t(B.height()))
            BlendLayerSpans(PixelView(LayerBitmap), LayerRect.topLeft(), PixelView(LayerBitmap), B.top(), Clipped, 0, &KeepView);
        MergeStrokeIntoLayer(LayerBitmap, Stroke, LayerRect, B, OpacityPercent);
        return;
    }
    const TColor32 Master = TColor32(std::clamp(OpacityPercent * 255 / 100, 0, 255));
    if (LayerRect.contains(B)) {
        BlendLayerSpans(PixelView(LayerBitmap), LayerRect.topLeft(), PixelView(Stroke), B.top(), Clipped, Master,
                        KeepView.IsNull() ? nullptr : &KeepView);
        return;
    }
    // A plain | is enough: B is not empty here, and LayerRect has the size of an allocated bitmap.
    // On this growing path Keep is not passed on, so it receives nothing.
    const QRect U = LayerRect | B;
    LBitmap Grown;
    if (!CreateBitmap32(Grown, U.width(), U.height()))
        return;
    CopyBitmapRect(Grown, LayerRect.left() - U.left(), LayerRect.top() - U.top(), 0, 0, LayerBitmap,
                   LayerBitmap.Height, LayerBitmap.Width);
    BlendLayerSpans(PixelView(Grown), U.topLeft(), PixelView(Stroke), B.top(), Clipped, Master);
    LayerRect = U;
    LayerBitmap = std::move(Grown);
}

bool CopySelectedPart(const LBitmap &LayerBitmap, const QRect &ImageRect, QRect &R, const LBitmap &Mask, LBitmap &Out,
                      const QRect &Bounds)
{
    const QRect S = R & ImageRect & Bounds;
    if (S.isEmpty() || !Is32(LayerBitmap))
        return false;
    LBitmap Part;
    if (!CreateBitmap32(Part, S.width(), S.height()))
        return false;
    // On entry R must be the layer's rectangle, because the offset into its bitmap is S minus R.
    // That is why R is overwritten only after the copy.
    CopyBitmapRect(Part, 0, 0, S.top() - R.top(), S.left() - R.left(), LayerBitmap, S.height(), S.width());
    bool AnyPixel = false;
    for (int Y = 0; Y < Part.Height; ++Y) {
        TColor32 *Line = Row32(Part, Y);
        for (int X = 0; X < Part.Width; ++X) {
            if (MaskAt(Mask, S.left() + X, S.top() + Y) == 0)
                Line[X] = clEmpty32;
            // A pixel counts as soon as it is not clEmpty32, a looser test than the alpha limit in
            // ContentBounds. A part with only very faint pixels thus returns true and stays
            // untrimmed.
            AnyPixel = AnyPixel || Line[X] != clEmpty32;
        }
    }
    // From here on R and Out are replaced even if the result is false because no pixel was found;
    // the early exits above leave both as they were.
    R = S;
    Out = std::move(Part);
    QRect Content;
    ContentBounds(Out, Content);
    // The content rectangle is taken before trimming, while it still tells how far the corner
    // moves: a part at (20, 10) with content from (3, 2) ends up at (23, 12).
    if (!Content.isEmpty() && Content != WholeBitmap(Out)) {
        TrimToContent(Out);
        R = QRect(R.topLeft() + Content.topLeft(), Content.size());
    }
    return AnyPixel;
}

QSize PreviewSize(int BW, int BH, int W, int H)
{
    if (W <= 0 || H <= 0)
        return QSize();
    // The tighter side fills the box and the other follows in proportion: 300 x 200 in a box of
    // 100 x 100 is limited by its width and becomes 100 x 67.
    if (float(BW) / float(W) >= float(BH) / float(H))
        return QSize(RoundInt(double(W) * BH / H), BH);
    return QSize(BW, RoundInt(double(H) * BW / W));
}

bool MakePreviewBitmap(const LBitmap &Source, int BW, int BH, LBitmap &Preview)
{
    const QSize Size = PreviewSize(BW, BH, Source.Width, Source.Height);
    // A very long, thin source can round to a side of 0, as 1000 x 2 does in a box of 100 x 100,
    // and then gets no preview.
    if (Size.isEmpty() || !Is32(Source))
        return false;
    if (LCreateBitmap(Preview, Size.width(), Size.height(), 32) != LSuccess)
        return false;
    return LResizeBitmap(Source, Preview) == LSuccess;
}

bool MakePreviewBitmap(TConnectorObject &Context, int BW, int BH, const LBitmap *Mask, const QRect &SelectionBounds,
                       std::unique_ptr<LBitmap> &Preview)
{
    if (!Context.LayerBitmap)
        return false;
    const LBitmap *Source = Context.LayerBitmap;
    LBitmap Part;
    // With a mask the preview shows only the selected part, cut into the local Part, which has to
    // outlive the scaling below.
    if (Mask) {
        QRect R = Context.LayerRect;
        if (!CopySelectedPart(*Context.LayerBitmap, Context.View.ImageRect, R, *Mask, Part, SelectionBounds))
            return false;
        Source = &Part;
    }
    auto Made = std::make_unique<LBitmap>();
    if (!MakePreviewBitmap(*Source, BW, BH, *Made))
        return false;
    Preview = std::move(Made);
    // The context only borrows the bitmap, and the caller's Preview owns it and must outlive that
    // use. Moving the new one in frees the previous preview, so the pointer is renewed at once; on
    // failure neither is touched.
    Context.PreviewBitmap = Preview.get();
    return true;
}

// The returned owner is dropped right away, which destroys the layer.
void DeleteCreatedLayer(TConnectorObject &Context, int LayerID) { TakeCreatedLayer(Context, LayerID); }

std::unique_ptr<TDrawObject> TakeCreatedLayer(TConnectorObject &Context, int LayerID)
{
    const int Index = FindLayerByIDFromBottom(Context.Layers, LayerID);
    if (Index < 0)
        return nullptr;
    std::unique_ptr<TDrawObject> Layer = TakeLayerAt(Context, Index);
    // The layer below becomes current. For the bottom layer this is -1, for which CurrentLayer
    // returns null.
    Context.LayerIndex = Index - 1;
    // Assigned rather than added, so change bits set earlier in the step are dropped.
    Context.Changes = chRepaint;
    return Layer;
}

void SaveVisibility(const TLayerList &Layers, TAViewRec &Recs)
{
    Recs.clear();
    for (const auto &Layer : Layers)
        Recs.append({Layer->Visible, Layer->ID});
}

void SaveOrder(const TLayerList &Layers, TAArrangeRec &Recs)
{
    Recs.clear();
    // The ID is stored beside the position, so a record still identifies its layer after the list
    // has been rearranged.
    for (size_t I = 0; I < Layers.size(); ++I)
        Recs.append({int(I), Layers[I]->ID});
}

namespace {

bool LayerNamed(const TLayerList &Layers, const QString &Name)
{
    return std::any_of(Layers.begin(), Layers.end(), [&](const auto &L) { return L->Name == Name; });
}

} // namespace

void MakeLayerName(const TConnectorObject &Context, int Index, bool IsCopy, QString &Name)
{
    static const TLayerList NoLayers;
    const TLayerList &Layers = Context.Layers ? *Context.Layers : NoLayers;
    const QString CopyWord = CoreTexts().Term(QStringLiteral("scopy"));
    if (IsCopy) {
        QString Base = IsValidListIndex(&Layers, Index) ? Layers[size_t(Index)]->Name : QString();
        // An existing copy suffix is cut off with the space before it, so with the word "copy" a
        // copy of "Sky copy 2" starts from "Sky" again. An empty word would be found at position 0
        // and erase the name, hence the -1.
        const qsizetype At = CopyWord.isEmpty() ? -1 : Base.indexOf(CopyWord);
        if (At >= 0)
            Base = Base.left(std::max<qsizetype>(0, At - 1));
        const QString Candidate = Base + QLatin1Char(' ') + CopyWord;
        // The number of names containing the candidate is only a starting guess. If "Sky copy"
        // exists, the first try is "Sky copy 2", and the loop counts on until no layer has that
        // name.
        int I = int(std::count_if(Layers.begin(), Layers.end(),
                                  [&](const auto &L) { return L->Name.contains(Candidate); }));
        if (I == 0) {
            Name = Candidate;
            return;
        }
        do {
            Name = Candidate + QLatin1Char(' ') + QString::number(I + 1);
            ++I;
        } while (LayerNamed(Layers, Name));
        return;
    }
    const QString LayerWord = CoreTexts().Term(QStringLiteral("sLayerName"));
    // Numbering starts at the layer count, so a document with three layers tries 3 first and goes
    // up while the name is taken.
    int I = int(Layers.size());
    do {
        Name = LayerWord + QLatin1Char(' ') + QString::number(I);
        ++I;
    } while (LayerNamed(Layers, Name));
}

void FreeListFrom(std::unique_ptr<TLayerList> &List, int N)
{
    if (!List)
        return;
    // With N at 0 or below the list object itself is freed and List becomes null, not an empty
    // list. Otherwise the first N layers stay and the rest are destroyed from the top down.
    if (N <= 0) {
        List.reset();
        return;
    }
    while (int(List->size()) > N)
        List->pop_back();
}

bool IsValidListIndex(const TLayerList *List, int I)
{
    return List && I >= 0 && I < int(List->size());
}

std::optional<TRegion> RegionFromBitmap(const LBitmap &Bitmap, bool Inverted)
{
    if (!Bitmap.IsAllocated() || Bitmap.BitsPerPixel != 8)
        return std::nullopt;
    auto Selected = [&](int X, int Y) {
        // Positions outside the bitmap count as zero, so they are selected when Inverted is set.
        const bool NonZero = X >= 0 && Y >= 0 && X < Bitmap.Width && Y < Bitmap.Height && Bitmap.Row(Y)[X] != 0;
        return NonZero != Inverted;
    };
    // Rows with the same runs as the row above extend that band, which gives the canonical
    // banded form a region has after combining.
    QVector<QRect> Rects;
    QVector<QPair<int, int>> Previous, Runs;
    qsizetype BandStart = 0;
    // The scan covers a border of one pixel around the bitmap, which matters only when inverted:
    // an all-zero 4 x 3 mask then gives a 6 x 5 region starting at (-1, -1).
    for (int Y = -1; Y <= Bitmap.Height; ++Y) {
        Runs.clear();
        int X = -1;
        while (X <= Bitmap.Width) {
            if (!Selected(X, Y)) {
                ++X;
                continue;
            }
            // A run is stored as first column and the column after its last. A row of 0, 5, 5, 0
            // gives {1, 3}, a rectangle two pixels wide.
            const int First = X;
            while (X <= Bitmap.Width && Selected(X, Y))
                ++X;
            Runs.append({First, X});
        }
        // Only the rectangles since BandStart grow. An empty row clears Previous, so equal runs on
        // both sides of a gap stay separate bands.
        if (!Runs.isEmpty() && Runs == Previous && Rects.size() > BandStart) {
            for (qsizetype I = BandStart; I < Rects.size(); ++I)
                Rects[I].setBottom(Y);
        } else {
            BandStart = Rects.size();
            for (const auto &[First, End] : Runs)
                Rects.append(QRect(First, Y, End - First, 1));
        }
        Previous = Runs;
    }
    // A mask that selects nothing gives no region at all, the same answer as for a bitmap of the
    // wrong format.
    if (Rects.isEmpty())
        return std::nullopt;
    QRegion Region;
    // setRects takes the list as it is and relies on sorted rectangles without overlap that share
    // top and height within a band, which the loop above guarantees.
    Region.setRects(Rects.constData(), int(Rects.size()));
    return TRegion(Region);
}

void TransformRegion(const TRegion &Region, const TMatrix3 &Matrix, TRegion &Out)
{
    // QTransform takes its factors in the order m11, m12, m21, m22, dx, dy. The new x is therefore
    // M[0][0] * x + M[0][1] * y + M[2][0], with the shift read from the matrix's third row.
    const QTransform Xform(Matrix[0][0], Matrix[1][0], Matrix[0][1], Matrix[1][1], Matrix[2][0], Matrix[2][1]);
    const auto Result = TRegion::FromRegionData(Region.RegionData(), &Xform);
    // If no region can be built from the transformed data, Out becomes empty rather than keeping
    // its old value.
    Out = Result ? *Result : TRegion();
}

namespace {
// The explicit length counts the seven letters and the closing byte 1. Both the writer and the
// reader use this constant, so changing it makes existing region files unreadable.
const QByteArray RegionDataMarker("TSELRGN\x01", 8);
} // namespace

QByteArray RegionFileContent(const TRegion &Region)
{
    return RegionDataMarker + (Region.IsEmpty() ? QByteArray() : Region.RegionData());
}

std::optional<TRegion> RegionFromFileContent(const QByteArray &Content)
{
    if (!Content.startsWith(RegionDataMarker))
        return std::nullopt;
    // An empty region is written as the marker alone.
    if (Content.size() == RegionDataMarker.size())
        return TRegion();
    return TRegion::FromRegionData(Content.mid(RegionDataMarker.size()));
}

bool WriteRegionFile(const TRegion &Region, const QString &FileName)
{
    return TSafeFileWriter::WriteWhole(FileName, RegionFileContent(Region));
}

bool ReadRegionFile(TRegion &Region, const QString &FileName)
{
    QFile File(FileName);
    // The size is checked before reading, so an oversized file is refused without being loaded
    // into memory.
    if (!File.open(QIODevice::ReadOnly) || File.size() > MaxRegionFileBytes)
        return false;
    const auto Result = RegionFromFileContent(File.readAll());
    if (!Result)
        return false;
    // Assigned only after the content was accepted, so the caller's region survives a failed read.
    Region = *Result;
    return true;
}

QList<QRgb> CreateGreyPalette()
{
    QList<QRgb> Palette;
    Palette.reserve(256);
    for (int I = 0; I < 256; ++I)
        Palette.append(qRgb(I, I, I));
    return Palette;
}

void SetGreyPalette(LBitmap &Bitmap)
{
    Bitmap.Palette = CreateGreyPalette();
}

void FillBlack(LBitmap &Bitmap)
{
    LClearBitmap(Bitmap);
}
