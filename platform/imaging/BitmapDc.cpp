/*
 * Lets device-context drawing reach a bitmap, and paints a bitmap through a device context. For
 * drawing, an image is laid over the bitmap or converted from it and a context is opened on that
 * image; ending the context carries a converted image back to the bitmap's depth. Painting trims
 * the source, maps what remains onto the destination and stretches it under an optional clip.
 */
#include "platform/imaging/BitmapDc.h"

#include "platform/imaging/BitmapDepth.h"

LBitmapDc::LBitmapDc(LBitmap &bitmap) : FBitmap(bitmap)
{
    if (bitmap.BitsPerPixel >= 16) {
        FImage = bitmap.WrapImage();
    } else {
        FImage = LToImage(bitmap);
        FCopied = true;
    }
    FDc = std::make_unique<TDc>(&FImage);
}

LBitmapDc::~LBitmapDc()
{
    // The context draws into FImage, so it ends before the image is read back.
    FDc.reset();
    if (!FCopied || FImage.isNull())
        return;
    // Back to the bitmap's own depth and palette.
    LBitmap drawn;
    if (LFromImage(drawn, FImage) != LSuccess)
        return;
    // Converting into a separate object leaves FBitmap untouched when a step fails or the size
    // differs.
    LBitmap converted;
    if (LColorResBitmap(drawn, converted, FBitmap.BitsPerPixel) == LSuccess && converted.Width == FBitmap.Width
        && converted.Height == FBitmap.Height)
        FBitmap = std::move(converted);
}

std::unique_ptr<LBitmapDc> LCreateLeadDC(LBitmap &bitmap)
{
    if (!bitmap.IsAllocated())
        return nullptr;
    return std::make_unique<LBitmapDc>(bitmap);
}

void LDeleteLeadDC(std::unique_ptr<LBitmapDc> &dc) { dc.reset(); }

int LPaintDC(TDc &dc, const LBitmap &bitmap, const QRect &source, const QRect &sourceClip,
             const QRect &destination, const QRect &destinationClip, uint32_t rop)
{
    if (!bitmap.IsAllocated())
        return LErrorNoBitmap;
    if (source.isEmpty() || destination.isEmpty())
        return LErrorInvalidArgument;
    QImage image = bitmap.WrapImage();
    if (image.isNull())
        image = LToImage(bitmap);
    // A source clip narrower than the source paints only its part of the destination.
    QRect src = source;
    QRect dst = destination;
    // An empty sourceClip means no limit, not that nothing is painted.
    const QRect clippedSource = source.intersected(sourceClip.isEmpty() ? source : sourceClip);
    if (clippedSource.isEmpty())
        return LSuccess;
    if (clippedSource != source) {
        const double sx = double(destination.width()) / source.width();
        const double sy = double(destination.height()) / source.height();
        // With a source 100 wide at x 0, a destination 200 wide and a clip covering columns 25 to
        // 74, sx is 2, so dst starts 50 units in and is 100 wide.
        dst = QRect(destination.x() + int((clippedSource.x() - source.x()) * sx),
                    destination.y() + int((clippedSource.y() - source.y()) * sy),
                    int(clippedSource.width() * sx + 0.5), int(clippedSource.height() * sy + 0.5));
        src = clippedSource;
    }
    const bool clip = !destinationClip.isEmpty() && !destinationClip.contains(dst);
    if (clip) {
        dc.SaveDC();
        dc.IntersectClipRect(destinationClip.left(), destinationClip.top(),
                             destinationClip.left() + destinationClip.width(),
                             destinationClip.top() + destinationClip.height());
    }
    const bool ok = dc.StretchDIBits(dst.x(), dst.y(), dst.width(), dst.height(), src.x(), src.y(), src.width(),
                                     src.height(), image, rop);
    // -1 pops the state saved above, so the caller's own clip comes back whether or not the
    // stretch succeeded.
    if (clip)
        dc.RestoreDC(-1);
    return ok ? LSuccess : LFailure;
}
