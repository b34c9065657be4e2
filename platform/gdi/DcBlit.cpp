// Device context: bitmap transfers with raster operations and stretch modes.
#include "platform/gdi/Dc.h"
#include "platform/gdi/MetafileRecorder.h"

#include <QPainter>
#include <cmath>

namespace {

bool IsMono(const QImage &image)
{
    return image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB;
}

// The composition mode of a ternary raster operation that uses only source and destination.
std::optional<QPainter::CompositionMode> SourceComposition(std::uint32_t rop)
{
    switch (rop) {
    case ropSrcCopy: return QPainter::CompositionMode_Source;
    case ropSrcPaint: return QPainter::RasterOp_SourceOrDestination;
    case ropSrcAnd: return QPainter::RasterOp_SourceAndDestination;
    case ropSrcInvert: return QPainter::RasterOp_SourceXorDestination;
    case ropSrcErase: return QPainter::RasterOp_SourceAndNotDestination;
    case ropNotSrcCopy: return QPainter::RasterOp_NotSource;
    case ropNotSrcErase: return QPainter::RasterOp_NotSourceAndNotDestination;
    case ropMergePaint: return QPainter::RasterOp_NotSourceOrDestination;
    default: return std::nullopt;
    }
}

// Source pixels outside the bitmap are not drawn: the destination shrinks to the part that the
// source pixels inside it map to, instead of stretching them over the whole destination.
QRect SourcePartOfDestination(const QRect &target, const QRect &wanted, const QRect &inside, bool mirrorX,
                              bool mirrorY)
{
    if (inside == wanted)
        return target;
    auto span = [](int from, int length, int wantedFrom, int wantedLength, int a, int b, bool mirror) {
        const double scale = double(length) / wantedLength;
        const int lo = int(std::lround((a - wantedFrom) * scale)), hi = int(std::lround((b - wantedFrom) * scale));
        return mirror ? std::pair(from + length - hi, from + length - lo) : std::pair(from + lo, from + hi);
    };
    const auto [x0, x1] = span(target.left(), target.width(), wanted.left(), wanted.width(), inside.left(),
                               inside.left() + inside.width(), mirrorX);
    const auto [y0, y1] = span(target.top(), target.height(), wanted.top(), wanted.height(), inside.top(),
                               inside.top() + inside.height(), mirrorY);
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

// A bitmap transfer copies blue, green and red and takes no notice of a fourth byte, as GDI
// does: 32-bit pictures whose fourth byte is 0 are opaque pictures to every other program.
// Only the blending calls (AlphaBlend) read alpha.
QImage ColourChannelsOnly(QImage part)
{
    // Pictures without a fourth byte are drawn as they are: the painter reads them directly, a
    // converted copy would only cost a pass over every pixel at each transfer.
    if (!part.hasAlphaChannel())
        return part;
    if (part.format() != QImage::Format_ARGB32 && part.format() != QImage::Format_ARGB32_Premultiplied)
        part = part.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < part.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(part.scanLine(y));
        for (int x = 0; x < part.width(); ++x)
            row[x] |= 0xFF000000u;
    }
    part.reinterpretAsFormat(QImage::Format_RGB32);
    return part;
}

} // namespace

bool TDc::BlitImage(const QRect &dest, const QImage &source, const QRect &sourceRect, std::uint32_t rop,
                    bool monoSource, TColorRef sourceBk)
{
    if (dest.width() == 0 || dest.height() == 0)
        return false;
    // Raster operations without a source.
    if (rop == ropDstInvert || rop == ropBlackness || rop == ropWhiteness || rop == ropPatCopy ||
        rop == ropPatInvert) {
        const QRect d = dest.normalized();
        const TRegion r = TRegion::FromRect(d.left(), d.top(), d.left() + d.width(), d.top() + d.height());
        TRop2 mix = r2CopyPen;
        TBrush brush = FState.Brush;
        if (rop == ropDstInvert) {
            mix = r2Not;
        } else if (rop == ropBlackness) {
            brush = TBrush(0);
        } else if (rop == ropWhiteness) {
            brush = TBrush(0xFFFFFF);
        } else if (rop == ropPatInvert) {
            mix = r2XorPen;
        }
        const TRop2 old = SetROP2(mix);
        FillDeviceRegion(r.ToQRegion(), brush);
        SetROP2(old);
        return true;
    }
    const QRect wanted = sourceRect.normalized();
    const QRect src = wanted.intersected(source.rect());
    if (src.isEmpty())
        return false;
    const bool mirrorX = (dest.width() < 0) != (sourceRect.width() < 0);
    const bool mirrorY = (dest.height() < 0) != (sourceRect.height() < 0);
    const QRect target = SourcePartOfDestination(dest.normalized(), wanted, src, mirrorX, mirrorY);
    if (target.isEmpty())
        return false;
    // Source pixels are bounded where they are decoded (the metafile player's bitmap budget).
    if (!FRecorder && !SpendWork(AreaWithin(target)))
        return false;
    QImage part = src == source.rect() ? source : source.copy(src);
    if (monoSource || IsMono(part)) {
        // Monochrome sources take the destination's text colour for 0 bits and background for 1 bits.
        part = part.convertToFormat(QImage::Format_Indexed8);
        if (part.colorCount() >= 2) {
            part.setColor(0, ColorRefToQColor(FState.TextColor).rgb());
            part.setColor(1, ColorRefToQColor(FState.BkColor).rgb());
        }
    } else if (FImage && IsMono(*FImage)) {
        // Colour to monochrome: the source background colour becomes white, all else black.
        part = part.convertToFormat(QImage::Format_RGB32);
        const QRgb bk = ColorRefToQColor(sourceBk).rgb() & 0xFFFFFF;
        for (int y = 0; y < part.height(); ++y) {
            QRgb *row = reinterpret_cast<QRgb *>(part.scanLine(y));
            for (int x = 0; x < part.width(); ++x)
                row[x] = (row[x] & 0xFFFFFF) == bk ? 0xFFFFFFFF : 0xFF000000;
        }
    }
    if (mirrorX || mirrorY)
        part = part.mirrored(mirrorX, mirrorY);
    if (rop == ropMergeCopy) {
        // Source AND brush colour, copied.
        part = part.convertToFormat(QImage::Format_RGB32);
        const QRgb b = ColorRefToQColor(FState.Brush.Color).rgb();
        for (int y = 0; y < part.height(); ++y) {
            QRgb *row = reinterpret_cast<QRgb *>(part.scanLine(y));
            for (int x = 0; x < part.width(); ++x)
                row[x] &= b;
        }
        rop = ropSrcCopy;
    }
    part = ColourChannelsOnly(std::move(part));
    if (FRecorder) {
        NoteBounds(QRectF(target));
        return true;
    }
    if (!BeginClippedPainter())
        return false;
    const std::optional<QPainter::CompositionMode> mode = SourceComposition(rop);
    QPainter::CompositionMode m = mode.value_or(QPainter::CompositionMode_Source);
    if (FTarget != dtRaster)
        m = QPainter::CompositionMode_SourceOver;
    FPainter->setCompositionMode(m);
    const bool smooth = FState.StretchMode == smHalftone && part.size() != target.size();
    FPainter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    FPainter->drawImage(target, part);
    return true;
}

bool TDc::BitBlt(int x, int y, int width, int height, const TDc &source, int xSrc, int ySrc, std::uint32_t rop)
{
    return StretchBlt(x, y, width, height, source, xSrc, ySrc, width, height, rop);
}

bool TDc::StretchBlt(int x, int y, int width, int height, const TDc &source, int xSrc, int ySrc, int srcWidth,
                     int srcHeight, std::uint32_t rop)
{
    const QImage *img = source.FUsesWorkImage ? &source.FWorkImage : source.FImage;
    const bool needsSource = SourceComposition(rop).has_value() || rop == ropMergeCopy;
    if (needsSource && (source.FTarget != dtRaster || !img || img->isNull()))
        return false;
    const QImage empty;
    const QImage &bits = img ? *img : empty;
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        if (needsSource) {
            FRecorder->WriteImage(QRect(x, y, width, height), bits, QRect(xSrc, ySrc, srcWidth, srcHeight), rop);
        } else {
            PatBlt(x, y, width, height, rop);
            return true;
        }
    }
    const QPoint a = ToDevice(x, y), b = ToDevice(x + width, y + height);
    const QRect sourceDevice(source.ToDevice(xSrc, ySrc), source.ToDevice(xSrc + srcWidth, ySrc + srcHeight));
    QRect src(sourceDevice.left(), sourceDevice.top(), sourceDevice.right() - sourceDevice.left(),
              sourceDevice.bottom() - sourceDevice.top());
    return BlitImage(QRect(a.x(), a.y(), b.x() - a.x(), b.y() - a.y()), bits, src, rop, false, source.BkColor());
}

bool TDc::StretchDIBits(int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth, int srcHeight,
                        const QImage &bits, std::uint32_t rop)
{
    if (bits.isNull())
        return false;
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        FRecorder->WriteImage(QRect(x, y, width, height), bits, QRect(xSrc, ySrc, srcWidth, srcHeight), rop);
    }
    const QPoint a = ToDevice(x, y), b = ToDevice(x + width, y + height);
    return BlitImage(QRect(a.x(), a.y(), b.x() - a.x(), b.y() - a.y()), bits, QRect(xSrc, ySrc, srcWidth, srcHeight),
                     rop, false, FState.BkColor);
}

bool TDc::AlphaBlend(int x, int y, int width, int height, const QImage &bits, int xSrc, int ySrc, int srcWidth,
                     int srcHeight, int constAlpha)
{
    if (bits.isNull() || width <= 0 || height <= 0)
        return false;
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        FRecorder->WriteAlphaImage(QRect(x, y, width, height), bits, QRect(xSrc, ySrc, srcWidth, srcHeight),
                                   constAlpha);
    }
    const QRect target(ToDevice(x, y), ToDevice(x + width, y + height) - QPoint(1, 1));
    if (FRecorder) {
        NoteBounds(QRectF(target));
        return true;
    }
    if (!SpendWork(AreaWithin(target.normalized())) ||
        !BeginClippedPainter())
        return false;
    FPainter->save();
    FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    FPainter->setOpacity(std::clamp(constAlpha, 0, 255) / 255.0);
    FPainter->setRenderHint(QPainter::SmoothPixmapTransform, FState.StretchMode == smHalftone);
    // A printer or PDF engine takes the picture as it is: premultiplied, the colour under fully
    // transparent pixels would turn black, and a viewer that smooths the stretched picture
    // would darken its edges with it.
    const QImage src = FTarget == dtRaster || bits.format() != QImage::Format_ARGB32
                           ? bits.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                           : bits;
    FPainter->drawImage(target.normalized(), src, QRect(xSrc, ySrc, srcWidth, srcHeight));
    FPainter->restore();
    return true;
}

bool TDc::TransparentBlt(int x, int y, int width, int height, const QImage &bits, int xSrc, int ySrc, int srcWidth,
                         int srcHeight, TColorRef transparent)
{
    if (bits.isNull() || width <= 0 || height <= 0)
        return false;
    const QRect src = QRect(xSrc, ySrc, srcWidth, srcHeight).intersected(bits.rect());
    if (src.isEmpty())
        return false;
    // Opaque pictures go straight to the painter's own 32-bit form (the same values while every
    // alpha is full), so that the blend does not convert them once more.
    const QImage whole = src == bits.rect() ? bits : bits.copy(src);
    QImage part = whole.convertToFormat(whole.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                : QImage::Format_ARGB32_Premultiplied);
    const QRgb key = ColorRefToQColor(transparent).rgb() & 0xFFFFFF;
    for (int row = 0; row < part.height(); ++row) {
        QRgb *line = reinterpret_cast<QRgb *>(part.scanLine(row));
        for (int col = 0; col < part.width(); ++col)
            if ((line[col] & 0xFFFFFF) == key)
                line[col] = 0;
    }
    return AlphaBlend(x, y, width, height, part, 0, 0, part.width(), part.height(), 255);
}
