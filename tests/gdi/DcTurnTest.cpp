// Drawing onto a quarter-turned view of a device rectangle: pixel for pixel the unturned drawing
// turned, on rasters and on paint devices, with the clip carried into the view and back.
#include "platform/gdi/Dc.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

constexpr int ViewW = 37, ViewH = 23;

// The area's pixels on the device: a turned area, set in a larger picture, at an odd corner.
QRect AreaFor(int quarters) { return quarters % 2 ? QRect(5, 3, ViewH, ViewW) : QRect(5, 3, ViewW, ViewH); }

QImage Background(const QSize &size, QImage::Format format)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 5, y * 7, (x * y) & 0xFF));
    return image.convertToFormat(format);
}

QImage Picture()
{
    QImage picture(9, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            picture.setPixel(x, y, qRgb(x * 28, 255 - y * 50, 90));
    return picture;
}

QImage Translucent()
{
    QImage picture(6, 6, QImage::Format_ARGB32);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            picture.setPixel(x, y, qRgba(200, 40 * x, 30 * y, 40 * y + 20));
    return picture;
}

// Fills, regions, clips and blits: what a paint device draws too.
void DrawShapes(TDc &dc)
{
    dc.FillRect(1, 1, 30, 9, TBrush(0x3366CC));
    TRegion region = TRegion::FromEllipse(2, 4, 20, 21);
    region.Combine(region, TRegion::FromRect(22, 12, 35, 22), rcOr);
    dc.FillRgn(region, TBrush(0x22AA44));
    dc.GradientFillRect(20, 1, 36, 11, 0x0000FF, 0xFF0000, false);
    dc.GradientFillRect(3, 14, 12, 22, 0x00FFFF, 0x000000, true);
    dc.StretchDIBits(24, 13, 9, 5, 0, 0, 9, 5, Picture(), ropSrcCopy);
    dc.StretchDIBits(8, 10, 18, 7, 1, 1, 6, 3, Picture(), ropSrcCopy);
    dc.AlphaBlend(28, 2, 6, 6, Translucent(), 0, 0, 6, 6, 255);
    const TRegion clip = TRegion::FromRect(0, 0, 16, 23).Combined(TRegion::FromRect(10, 5, 14, 9), rcDiff);
    dc.SelectClipRgn(&clip);
    dc.SelectBrush(TBrush(0xAA00AA));
    const TPen pen = dc.SelectPen(TPen(psNull, 0, 0));
    dc.Rectangle(4, 2, 26, 20);
    dc.SelectPen(pen);
    dc.SelectClipRgn(nullptr);
}

// Everything a raster target draws besides: lines, curves, text, mixes and pixel reads.
void DrawRasterOnly(TDc &dc)
{
    dc.SelectPen(TPen(psSolid, 1, 0x000000));
    dc.MoveTo(0, 0);
    dc.LineTo(36, 22);
    dc.MoveTo(3, 20);
    dc.LineTo(30, 4);
    dc.Ellipse(12, 3, 33, 18);
    dc.SetBkMode(bmTransparent);
    dc.SetTextColor(0x101010);
    dc.TextOut(2, 6, QStringLiteral("Ag"));
    dc.SetROP2(r2XorPen);
    dc.SelectPen(TPen(psSolid, 3, 0xFFFFFF));
    dc.MoveTo(2, 18);
    dc.LineTo(34, 18);
    dc.SetROP2(r2CopyPen);
    dc.StretchDIBits(1, 12, 9, 5, 0, 0, 9, 5, Picture(), ropSrcInvert);
    dc.SetPixel(35, 21, dc.GetPixel(1, 1));
    dc.SelectBrush(TBrush(0x00C0C0));
    dc.ExtFloodFill(30, 20, dc.GetPixel(30, 20), ffSurface);
}

// The unturned drawing of the view onto the area's pixels turned back, turned into place.
QImage Expected(const QImage &device, int quarters, const std::optional<TRegion> &clip, bool rasterOnly)
{
    const QRect area = AreaFor(quarters);
    QImage view = device.copy(area).transformed(QTransform().rotate(-90.0 * quarters));
    {
        // A paint device is compared with its own unturned drawing: it leaves the raster's
        // pixel rules to the painter in places.
        TDc raster(&view), painted(static_cast<QPaintDevice *>(&view));
        TDc &dc = rasterOnly ? raster : painted;
        if (clip) {
            const TRegion inView = clip->Transformed(TDc::QuarterTurn(quarters, area).inverted());
            dc.SelectClipRgn(&inView);
        }
        DrawShapes(dc);
        if (rasterOnly)
            DrawRasterOnly(dc);
    }
    QImage expected = device.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&expected);
    painter.drawImage(area.topLeft(), view.transformed(QTransform().rotate(90.0 * quarters)));
    return expected;
}

int Differing(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
    return count;
}

} // namespace

TEST(DcTurn, QuarterTurnsMapWholePixelsOntoTheArea)
{
    for (int q = 0; q < 4; ++q) {
        const QRect area = AreaFor(q);
        const QTransform map = TDc::QuarterTurn(q, area);
        EXPECT_EQ(map.mapRect(QRectF(0, 0, ViewW, ViewH)), QRectF(area)) << q;
        // Pixel (0, 0) of the view goes where QImage's clockwise turn puts it.
        const QRect corner = map.mapRect(QRectF(0, 0, 1, 1)).toRect();
        const QPoint expected[] = {area.topLeft(), area.topRight(), area.bottomRight(), area.bottomLeft()};
        EXPECT_EQ(corner.topLeft(), expected[q]) << q;
    }
}

// A raster target: every drawing call, with and without a clip carried into the view, in the
// formats the program's pictures use.
TEST(DcTurn, ARasterDrawsTheUnturnedDrawingTurned)
{
    const std::optional<TRegion> clips[] = {
        std::nullopt, TRegion::FromRect(9, 8, 40, 30).Combined(TRegion::FromRect(12, 12, 20, 16), rcDiff)};
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_RGB888, QImage::Format_ARGB32}) {
        for (const std::optional<TRegion> &clip : clips) {
            for (int q = 0; q < 4; ++q) {
                SCOPED_TRACE(testing::Message() << "format " << format << " quarters " << q << " clip " << bool(clip));
                QImage device = Background(QSize(50, 48), format);
                const QImage expected = Expected(device, q, clip, true);
                {
                    TDc dc(&device);
                    if (clip)
                        dc.SelectClipRgn(&*clip);
                    ASSERT_TRUE(dc.BeginTurn(q, AreaFor(q)));
                    EXPECT_EQ(dc.DeviceSize(), QSize(ViewW, ViewH));
                    DrawShapes(dc);
                    DrawRasterOnly(dc);
                    if (clip) {
                        // The shapes set clips of their own; the carried one goes back before the end.
                        const TRegion inView = clip->Transformed(TDc::QuarterTurn(q, AreaFor(q)).inverted());
                        dc.SelectClipRgn(&inView);
                    }
                    dc.EndTurn();
                    EXPECT_FALSE(dc.Turned());
                    EXPECT_EQ(dc.DeviceSize(), device.size());
                    EXPECT_EQ(dc.ClipRegion(), clip) << "the clip comes back in device pixels";
                }
                EXPECT_EQ(Differing(device.convertToFormat(QImage::Format_RGB32), expected), 0);
            }
        }
    }
}

// A paint device (a printer) draws through the painter's transform: regions, fills, gradients
// and pictures come out as its unturned drawing turned. (Its one-pixel lines are the painter's
// and keep the painter's end pixels, which a turn moves.)
TEST(DcTurn, APaintDeviceDrawsTheUnturnedDrawingTurned)
{
    const TRegion clip = TRegion::FromRect(7, 6, 44, 36);
    for (int q = 0; q < 4; ++q) {
        SCOPED_TRACE(q);
        QImage device = Background(QSize(50, 48), QImage::Format_RGB32);
        const QImage expected = Expected(device, q, clip, false);
        {
            TDc dc(static_cast<QPaintDevice *>(&device));
            dc.SelectClipRgn(&clip);
            dc.FillRect(42, 30, 44, 32, TBrush(0)); // painting has begun before the turn
            ASSERT_TRUE(dc.BeginTurn(q, AreaFor(q)));
            EXPECT_EQ(dc.DeviceSize(), QSize(ViewW, ViewH));
            const TRegion inView = clip.Transformed(TDc::QuarterTurn(q, AreaFor(q)).inverted());
            EXPECT_EQ(dc.ClipRegion(), inView);
            DrawShapes(dc);
            dc.SelectClipRgn(&inView);
            dc.EndTurn();
            EXPECT_EQ(dc.ClipRegion(), clip);
            dc.SelectClipRgn(nullptr);
            dc.FillRect(48, 46, 50, 48, TBrush(0)); // and goes on unturned after it
        }
        QImage want = expected;
        {
            QPainter painter(&want);
            painter.fillRect(QRect(42, 30, 2, 2), Qt::black);
            painter.fillRect(QRect(48, 46, 2, 2), Qt::black);
        }
        EXPECT_EQ(Differing(device, want), 0);
    }
}

TEST(DcTurn, ATurnIsRefusedWhereItCannotBeDrawn)
{
    QImage image(10, 10, QImage::Format_RGB32);
    TDc dc(&image);
    EXPECT_FALSE(dc.BeginTurn(1, QRect()));
    ASSERT_TRUE(dc.BeginTurn(1, QRect(0, 0, 4, 6)));
    EXPECT_FALSE(dc.BeginTurn(1, QRect(0, 0, 4, 6))) << "one turn at a time";
    dc.EndTurn();
    EXPECT_FALSE(dc.BeginTurn(1, QRect(20, 0, 4, 6))) << "off the picture";
    EXPECT_FALSE(dc.BeginTurn(1, QRect(0, 0, 1 << 20, 1 << 20))) << "not allocated";
    EXPECT_FALSE(dc.Turned());
    dc.BeginPath();
    EXPECT_FALSE(dc.BeginTurn(2, QRect(0, 0, 4, 6)));
    dc.AbortPath();
}
