// Metafile playback against drawing the same pixels directly with QPainter, per drawing-record
// kind and for whole pages, into a 2000 x 2000 raster; Cairo draws the first page for the record.
//
// Page "shapes": 100,000 primitives (polygons, Beziers, positioned text, filled rectangles), the
// brush colour changing every 16, recorded through TEmfWriter. Page "mapped": blocks of
// polygons under changing map modes (a y-up anisotropic window among them), blocks of
// rectangles under clip changes (SAVEDC, INTERSECTCLIPRECT, EXCLUDECLIPRECT, RESTOREDC) and
// stretched bitmaps, written as the records other programs write.
//
// Both sides draw the same pixels: before timing, each pair is drawn once and compared, and a
// pair that differs fails. The direct side does what a program drawing these pixels with
// QPainter must do (the line rule of the drawing layer, glyphs at the given advances), in its
// own loop; playback adds reading the records and the device context. The ratios of each kind
// and page are printed at the end.
#include "platform/gdi/Dc.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/MetafileRecorder.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <random>

#ifdef TESSARO_BENCH_CAIRO
#include <cairo.h>
#endif

namespace {

// Side of the square raster in pixels, used as the size of both images, the recorded bounds and
// the playback rectangle. The generators of both pages derive their ranges from it or assume it,
// so changing it here alone would leave the mapped page laid out for 2000.
constexpr int kSide = 2000;
const QString kString = QStringLiteral("Tessaro 123");

// ---------------------------------------------------------------- the pixel rules drawn directly

// One-pixel lines from the first point up to, not including, the last, whatever the direction.
QVector<QLineF> CosmeticSegments(const QPolygon &points, bool closed)
{
    // A closed figure gets one more segment, from the last point back to the first through the
    // modulo below. An empty polygon yields no segments, as n is then 0.
    QVector<QLineF> lines;
    const int n = int(points.size());
    for (int i = 0; i < (closed ? n : n - 1); ++i) {
        const QPoint a = points[i], b = points[(i + 1) % n];
        const int dx = b.x() - a.x(), dy = b.y() - a.y();
        // A segment of no length covers no pixel, and skipping it also keeps the division by major
        // below from dividing by zero.
        if (dx == 0 && dy == 0)
            continue;
        const int major = std::max(std::abs(dx), std::abs(dy));
        // Running right or down along the longer axis, the segment already starts on its first
        // pixel and stops short of its last, so it goes out as it is.
        if (std::abs(dx) >= std::abs(dy) ? dx > 0 : dy > 0) {
            lines.append(QLineF(a, b));
            continue;
        }
        // Backwards: up to the first point, then the first point as a pixel of its own.
        const QPointF step(-qreal(dx) / major, -qreal(dy) / major);
        // Example: from (10,0) to (0,0) major is 10 and step is (1,0), so this line runs from
        // (1,0) to (10,0) and covers pixels 1 to 9. The next one covers pixel 10, and the end
        // pixel 0 stays out. With major 1 the first point is the whole segment, and this part
        // would be empty.
        if (major > 1)
            lines.append(QLineF(QPointF(b) + step, QPointF(a)));
        // The extra pixel is a line of length one pointing right or down along the longer axis, so
        // that it starts on the first point and leaves out its neighbour.
        lines.append(std::abs(dx) >= std::abs(dy) ? QLineF(a, a + QPoint(1, 0)) : QLineF(a, a + QPoint(0, 1)));
    }
    return lines;
}

const QPen &HairPen()
{
    // Width 0 makes a cosmetic pen in Qt, one device pixel wide under any transform. The flat cap
    // keeps the end point out, which CosmeticSegments relies on.
    static const QPen pen(Qt::black, 0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    return pen;
}

// Fills first and outlines afterwards, so that outline pixels lie over the fill. The outline goes
// through CosmeticSegments instead of drawPolygon so that it follows the end-pixel rule. The
// painter is left with the hairline pen and no brush, and callers set what they need before
// drawing something else.
void DirectPolygon(QPainter &p, const QPolygon &d, const QColor &fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPolygon(d, Qt::OddEvenFill);
    p.setBrush(Qt::NoBrush);
    p.setPen(HairPen());
    p.drawLines(CosmeticSegments(d, true));
}

// Maps logical points and rounds them to whole device pixels before anything is drawn, halves
// going away from zero. With the mapping of window origin (500,250) and scale 4/3, the point
// (501,252) maps to (1.33,2.67) and becomes (1,3).
QPolygon Rounded(const QTransform &t, const QPolygon &logical)
{
    QPolygon d(logical.size());
    for (int i = 0; i < logical.size(); ++i) {
        const QPointF q = t.map(QPointF(logical[i]));
        d[i] = QPoint(int(std::lround(q.x())), int(std::lround(q.y())));
    }
    return d;
}

// ---------------------------------------------------------------- page "shapes"

enum TKind : int { kPolygon, kBezier, kTextKind, kRect, kMapped, kClipped, kBitmap, kWhole };
// Indexed by TKind, so the order must follow the enum. The names end up in the benchmark names and
// in the file names of dumped pictures.
const char *const kKindNames[] = {"polygon", "bezier", "text", "rect", "mapped", "clipped", "bitmap", "whole"};

// What Points holds depends on Kind: six corners for a polygon, four control points for a Bezier,
// and for text a position in the first point with the second unused. Rectangles and bitmaps hold
// two corners. On the shapes page the second corner belongs to the rectangle, while on the mapped
// page it lies one pixel beyond it.
struct TPrimitive {
    TKind Kind;
    QPolygon Points;
    TColorRef Color;
};

const std::vector<TPrimitive> &ShapesPage()
{
    // Built once from a fixed seed, so recording, direct drawing and Cairo walk the same list in
    // the same order.
    static const std::vector<TPrimitive> page = [] {
        std::mt19937 rng(7);
        // Positions reach 1880 and offsets 100, so no point lies beyond 1980 and the whole page
        // stays inside the raster.
        std::uniform_int_distribution<int> pos(0, kSide - 120), off(0, 100), colour(0, 255);
        std::vector<TPrimitive> p;
        TColorRef c = 0;
        for (int i = 0; i < 100'000; ++i) {
            // The kinds rotate by four, so a run of 16 holds four of each, and a page filtered to
            // one kind changes colour after every fourth primitive.
            if (i % 16 == 0)
                c = MakeColorRef(colour(rng), colour(rng), colour(rng));
            // Relies on polygon, Bezier, text and rectangle being the first four values of TKind.
            TPrimitive prim{TKind(i % 4), {}, c};
            const QPoint o(pos(rng), pos(rng));
            const int n = prim.Kind == kPolygon ? 6 : prim.Kind == kBezier ? 4 : 2;
            for (int k = 0; k < n; ++k)
                prim.Points.append(o + QPoint(off(rng), off(rng)));
            // Replaces the random second corner by one that lies 1 to 26 pixels right of and below
            // the first, so the rectangle is neither empty nor inverted. As QRect counts both
            // corners in, it is 2 to 27 pixels wide and high.
            if (prim.Kind == kRect)
                prim.Points[1] = prim.Points[0] + QPoint(off(rng) / 4 + 1, off(rng) / 4 + 1);
            p.push_back(std::move(prim));
        }
        return p;
    }();
    return page;
}

TFont PageFont()
{
    TFont f;
    f.FaceName = QStringLiteral("Arial");
    // By the GDI convention a negative height gives the em size, here 14 pixels, rather than the
    // height of the line cell. The Cairo page uses the same 14.
    f.Height = -14;
    return f;
}

// The advances the text is drawn at, as a program places it: whole pixels from the font.
const QVector<int> &TextAdvances()
{
    static const QVector<int> dx = [] {
        const QFontMetricsF m(ToQFont(PageFont()));
        QVector<int> widths;
        qreal acc = 0;
        int placed = 0;
        for (const QChar ch : kString) {
            // Rounds the running position, not each width, so that errors do not add up. Three
            // widths of 7.4 end at 7.4, 14.8 and 22.2, which round to 7, 15 and 22 and give the
            // advances 7, 8 and 7. Rounding each width would give 21 in total.
            acc += m.horizontalAdvance(ch);
            widths.append(int(std::lround(acc)) - placed);
            placed = int(std::lround(acc));
        }
        return widths;
    }();
    return dx;
}

// Records the shapes page by drawing it on the writer's device context; kWhole takes all kinds,
// another value just its own. DrawShapesDirect must apply the same filter and order, since later
// shapes cover earlier ones.
TEnhMetafile RecordShapes(TKind only)
{
    TEmfWriter writer(kSide, kSide);
    TDc &dc = writer.Dc();
    // A black pen of width 1, the counterpart of HairPen. It outlines polygons and Beziers, so it
    // is selected once for the page.
    dc.SelectPen(TPen(psSolid, 1, 0));
    dc.SelectFont(PageFont());
    // Keeps the text from painting a background box, as the glyph run on the direct side draws
    // glyphs alone.
    dc.SetBkMode(bmTransparent);
    for (const TPrimitive &p : ShapesPage()) {
        if (only != kWhole && p.Kind != only)
            continue;
        switch (p.Kind) {
        case kPolygon:
            dc.SelectBrush(TBrush(p.Color));
            dc.Polygon(p.Points);
            break;
        case kBezier: dc.PolyBezier(p.Points); break;
        case kTextKind:
            dc.SetTextColor(p.Color);
            dc.ExtTextOut(p.Points[0].x(), p.Points[0].y(), 0, nullptr, kString, &TextAdvances());
            break;
        // Only rectangles arrive here, since ShapesPage makes no kinds beyond the first four.
        default: dc.FillRect(QRect(p.Points[0], p.Points[1]), TBrush(p.Color)); break;
        }
    }
    return writer.Finish();
}

// The font data the direct side needs for text, resolved once and kept, so that looking up the
// font is not repeated for each string.
struct TTextRun {
    QRawFont Raw;
    QFont Font;
    // Distance from the top of the text to its baseline. The recorded position is the top of the
    // text, while glyph positions lie on the baseline.
    qreal Ascent;
};

const TTextRun &TextRun()
{
    static const TTextRun run = [] {
        const QFont font = ToQFont(PageFont());
        return TTextRun{QRawFont::fromFont(font), font, QFontMetricsF(font).ascent()};
    }();
    return run;
}

void DrawShapesDirect(QPainter &p, TKind only)
{
    const TTextRun &text = TextRun();
    for (const TPrimitive &prim : ShapesPage()) {
        if (only != kWhole && prim.Kind != only)
            continue;
        const QColor colour = ColorRefToQColor(prim.Color);
        switch (prim.Kind) {
        case kPolygon: DirectPolygon(p, prim.Points, colour); break;
        case kBezier: {
            QPainterPath path(prim.Points[0]);
            path.cubicTo(prim.Points[1], prim.Points[2], prim.Points[3]);
            // Without this a brush left in the painter would fill the area under the curve.
            p.setBrush(Qt::NoBrush);
            p.setPen(HairPen());
            p.drawPath(path);
            break;
        }
        case kTextKind: {
            // Looked up anew for each string, so this cost belongs to the direct time. The
            // advances are indexed by glyph, which works because the string is plain ASCII and
            // gives one glyph index per character.
            const QList<quint32> glyphs = text.Raw.glyphIndexesForString(kString);
            QList<QPointF> positions;
            qreal x = 0;
            for (int i = 0; i < glyphs.size(); ++i) {
                // Positions are relative to the top left of the text; the translation below moves
                // the run to its place on the page.
                positions.append(QPointF(x, text.Ascent));
                x += TextAdvances()[i];
            }
            QGlyphRun run;
            run.setRawFont(text.Raw);
            run.setGlyphIndexes(glyphs);
            run.setPositions(positions);
            p.setTransform(QTransform::fromTranslate(prim.Points[0].x(), prim.Points[0].y()));
            p.setRenderHint(QPainter::TextAntialiasing, true);
            // Text is the one kind drawn with antialiasing. The hint and the transform are put
            // back afterwards, otherwise the next polygon would come out smoothed and displaced.
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setFont(text.Font);
            p.setPen(colour);
            p.drawGlyphRun(QPointF(0, 0), run);
            p.resetTransform();
            p.setRenderHint(QPainter::Antialiasing, false);
            break;
        }
        default: p.fillRect(QRect(prim.Points[0], prim.Points[1]), colour); break;
        }
    }
}

// ---------------------------------------------------------------- page "mapped"

class TRecords {
public:
    // Builds the payload of one record: the parameters as 32-bit little-endian values in the given
    // order, then the tail as it stands. The record type is passed to Make separately, so offsets
    // that count from the start of a record must allow for its 8-byte header.
    void Add(std::uint32_t type, std::initializer_list<std::int32_t> params, const QByteArray &tail = {})
    {
        QByteArray b;
        for (const std::int32_t v : params) {
            // Grows the array by four bytes first, then writes into them. The value -1, for
            // example, becomes four bytes of FF.
            b.append(4, '\0');
            qToLittleEndian<std::int32_t>(v, b.data() + b.size() - 4);
        }
        FRecords.push_back(TEmfRecord::Make(type, b + tail));
    }
    // Writes a polygon in the compact form: four zeros for the bounding rectangle, the number of
    // points, then x and y as 16-bit values. Coordinates must lie within -32768 to 32767; those of
    // MappedPage reach no higher than 1050.
    void Polygon16(const QPolygon &points)
    {
        QByteArray tail;
        for (const QPoint &pt : points) {
            tail.append(4, '\0');
            qToLittleEndian<std::int16_t>(std::int16_t(pt.x()), tail.data() + tail.size() - 4);
            qToLittleEndian<std::int16_t>(std::int16_t(pt.y()), tail.data() + tail.size() - 2);
        }
        Add(emrPolygon16, {0, 0, 0, 0, std::int32_t(points.size())}, tail);
    }
    // Moves the records out, so it is called once, after the last Add.
    std::vector<TEmfRecord> Take() { return std::move(FRecords); }

private:
    std::vector<TEmfRecord> FRecords;
};

// A mapping of a block of polygons: window origin and extent onto viewport origin and extent.
struct TMapping {
    QPoint WindowOrg;
    QSize WindowExt;
    QPoint ViewportOrg;
    QSize ViewportExt;
    // Gives device = (logical - window origin) * scale + viewport origin, which needs a window
    // extent other than zero. For the y-up mapping sy is 2000 / -1000 = -2 and the offset is 2000,
    // so logical y 100 lands on device y 1800.
    QTransform Transform() const
    {
        const double sx = double(ViewportExt.width()) / WindowExt.width();
        const double sy = double(ViewportExt.height()) / WindowExt.height();
        return QTransform(sx, 0, 0, sy, ViewportOrg.x() - WindowOrg.x() * sx, ViewportOrg.y() - WindowOrg.y() * sy);
    }
};

// Kind decides which fields count. Items must hold at least one primitive, as RecordMapped takes
// the colour of the block from the first; a bitmap block holds exactly one, its target rectangle.
struct TBlock {
    TKind Kind;
    TMapping Mapping;          // kMapped
    QRect Clip, Hole;          // kClipped
    std::vector<TPrimitive> Items;
};

const QImage &Tile()
{
    static const QImage tile = [] {
        QImage img(64, 64, QImage::Format_RGB32);
        // The factor 4 spreads 0 to 63 over 0 to 252, so the channels stay within a byte and
        // neighbouring pixels differ, which makes a shift in the stretching show up in the
        // comparison.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                img.setPixel(x, y, qRgb(x * 4, y * 4, (x ^ y) * 4));
        return img;
    }();
    return tile;
}

// The tile as a bottom-up 24-bit DIB: BITMAPINFOHEADER then the rows.
QByteArray TileDib()
{
    const QImage &t = Tile();
    // Starts as zeros, so the fields not set below, compression among them, stay 0, which means
    // uncompressed pixels.
    QByteArray info(40, '\0');
    auto put = [&info](int o, std::int32_t v) { qToLittleEndian<std::int32_t>(v, info.data() + o); };
    put(0, 40);
    put(4, t.width());
    // A positive height marks the rows as bottom-up, which is why the loop below starts with the
    // last row.
    put(8, t.height());
    qToLittleEndian<std::uint16_t>(1, info.data() + 12);
    qToLittleEndian<std::uint16_t>(24, info.data() + 14);
    QByteArray bits;
    for (int y = t.height() - 1; y >= 0; --y) {
        for (int x = 0; x < t.width(); ++x) {
            const QRgb c = t.pixel(x, y);
            bits.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
        }
        // DIB rows end on a multiple of four bytes. A 64-pixel row takes 192 bytes and needs no
        // padding; the loop matters for other tile widths. Testing the total size is enough
        // because the rows before it were padded too.
        while (bits.size() % 4)
            bits.append('\0');
    }
    return info + bits;
}

const std::vector<TBlock> &MappedPage()
{
    static const std::vector<TBlock> page = [] {
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> unit(0, 1000), colour(0, 255), off(0, 100);
        const TMapping mappings[] = {
            {QPoint(0, 0), QSize(4000, 4000), QPoint(0, 0), QSize(2000, 2000)},    // half size
            {QPoint(0, 0), QSize(1000, -1000), QPoint(0, 2000), QSize(2000, 2000)}, // y up, double size
            {QPoint(500, 250), QSize(3, 3), QPoint(0, 0), QSize(4, 4)},             // a third larger
        };
        std::vector<TBlock> blocks;
        for (int b = 0; b < 1200; ++b) {
            // Kinds change with each block and mappings with every third, so blocks 0, 3 and 6 are
            // polygon blocks under the first, second and third mapping. That makes 400 blocks of
            // each kind; clipped and bitmap blocks carry a mapping that is not used.
            TBlock block{TKind(kMapped + b % 3), mappings[(b / 3) % 3], {}, {}, {}};
            const TColorRef c = MakeColorRef(colour(rng), colour(rng), colour(rng));
            if (block.Kind == kMapped) {
                for (int i = 0; i < 32; ++i) {
                    TPrimitive p{kPolygon, {}, c};
                    // Logical coordinates run from 0 to 1050, so at double size some polygons pass
                    // the right and top edges of the page, and the third mapping puts some at
                    // negative positions. Cutting at the raster edge is thus part of the work.
                    const QPoint o(unit(rng), unit(rng));
                    for (int k = 0; k < 6; ++k)
                        p.Points.append(o + QPoint(off(rng) / 2, off(rng) / 2));
                    block.Items.push_back(std::move(p));
                }
            } else if (block.Kind == kClipped) {
                const QPoint o(unit(rng) * 3 / 2, unit(rng) * 3 / 2);
                block.Clip = QRect(o, QSize(300, 300));
                block.Hole = QRect(o + QPoint(100, 100), QSize(60, 60));
                for (int i = 0; i < 16; ++i) {
                    // Rectangles start from 25 pixels before the clip's corner to 325 after it and
                    // are 20 to 120 pixels in size, so they cross the clip edges and the hole, and
                    // some fall outside.
                    const QPoint r = o + QPoint(unit(rng) * 35 / 100 - 25, unit(rng) * 35 / 100 - 25);
                    block.Items.push_back({kRect, QPolygon({r, r + QPoint(off(rng) + 20, off(rng) + 20)}), c});
                }
            } else {
                // Reaches 1900, so the 96-pixel target ends within the page. The 64-pixel tile is
                // enlarged one and a half times.
                const QPoint o(unit(rng) * 19 / 10, unit(rng) * 19 / 10);
                block.Items.push_back({kBitmap, QPolygon({o, o + QPoint(96, 96)}), c});
            }
            blocks.push_back(std::move(block));
        }
        return blocks;
    }();
    return page;
}

TEnhMetafile RecordMapped(TKind only)
{
    TRecords r;
    const QByteArray dib = TileDib();
    r.Add(emrSelectObject, {std::int32_t(0x80000007)}); // BLACK_PEN: one pixel whatever the mapping
    for (const TBlock &block : MappedPage()) {
        if (only != kWhole && block.Kind != only)
            continue;
        // One colour serves the whole block, since MappedPage gives it to each of its items; one
        // brush per block is therefore enough.
        const TColorRef c = block.Items.front().Color;
        switch (block.Kind) {
        case kMapped: {
            const TMapping &m = block.Mapping;
            // The order matters: the brush goes into slot 1 and is selected after the save, so the
            // restore deselects it before it is deleted and the slot is free for the next block.
            // The restore also brings back the pen and the mapping.
            r.Add(emrSaveDc, {});
            r.Add(emrCreateBrushIndirect, {1, 0, std::int32_t(c), 0});
            r.Add(emrSelectObject, {1});
            // Must come before the extents: GDI ignores extents set under a fixed map mode such as
            // the default MM_TEXT.
            r.Add(emrSetMapMode, {mmAnisotropic});
            r.Add(emrSetWindowOrgEx, {m.WindowOrg.x(), m.WindowOrg.y()});
            r.Add(emrSetWindowExtEx, {m.WindowExt.width(), m.WindowExt.height()});
            r.Add(emrSetViewportOrgEx, {m.ViewportOrg.x(), m.ViewportOrg.y()});
            r.Add(emrSetViewportExtEx, {m.ViewportExt.width(), m.ViewportExt.height()});
            for (const TPrimitive &p : block.Items)
                r.Polygon16(p.Points);
            r.Add(emrRestoreDc, {-1});
            r.Add(emrDeleteObject, {1});
            break;
        }
        case kClipped: {
            r.Add(emrSaveDc, {});
            r.Add(emrSelectObject, {std::int32_t(0x80000008)}); // NULL_PEN
            r.Add(emrCreateBrushIndirect, {1, 0, std::int32_t(c), 0});
            r.Add(emrSelectObject, {1});
            const QRect k = block.Clip, h = block.Hole;
            // GDI clip rectangles leave out their right and bottom edges, whereas QRect::right()
            // is the last column inside. With left 10 and width 300, right() would be 309, and the
            // record needs 310.
            r.Add(emrIntersectClipRect, {k.left(), k.top(), k.left() + k.width(), k.top() + k.height()});
            r.Add(emrExcludeClipRect, {h.left(), h.top(), h.left() + h.width(), h.top() + h.height()});
            for (const TPrimitive &p : block.Items)
                r.Add(emrRectangle, {p.Points[0].x(), p.Points[0].y(), p.Points[1].x(), p.Points[1].y()});
            r.Add(emrRestoreDc, {-1});
            r.Add(emrDeleteObject, {1});
            break;
        }
        default: {
            // The offsets in the record count from its start: 8 bytes of header and 18 parameters
            // of 4 bytes make 80 for the bitmap header, and its 40 bytes put the pixels at 120.
            // Adding or dropping a parameter moves both.
            const QPolygon &d = block.Items.front().Points;
            const std::int32_t w = Tile().width(), hgt = Tile().height();
            // x, y, xSrc, ySrc, cxSrc, cySrc, offBmi, cbBmi, offBits, cbBits, usage, rop, cxDest, cyDest
            r.Add(emrStretchDIBits,
                  {0, 0, 0, 0, d[0].x(), d[0].y(), 0, 0, w, hgt, 80, 40, 120, std::int32_t(dib.size() - 40), 0,
                   std::int32_t(ropSrcCopy), d[1].x() - d[0].x(), d[1].y() - d[0].y()},
                  dib);
            break;
        }
        }
    }
    TEmfHeader header;
    header.Bounds = QRect(0, 0, kSide, kSide);
    // The frame is in hundredths of a millimetre: 2000 pixels at 96 to the inch give 2000 * 2540 /
    // 96 = 52916.
    header.Frame = QRect(QPoint(0, 0), QPoint(kSide * 2540 / 96, kSide * 2540 / 96));
    // Slot 0 of a metafile's handle table is reserved for the metafile itself, so the single brush
    // slot 1 makes two.
    header.Handles = 2;
    return TEnhMetafile::FromRecords(header, r.Take());
}

// Walks the same blocks as RecordMapped and draws them in device pixels. Polygons are mapped here
// by Rounded, not by a painter transform, because the pixel rule works on whole device points.
void DrawMappedDirect(QPainter &p, TKind only)
{
    for (const TBlock &block : MappedPage()) {
        if (only != kWhole && block.Kind != only)
            continue;
        switch (block.Kind) {
        case kMapped: {
            const QTransform t = block.Mapping.Transform();
            for (const TPrimitive &prim : block.Items)
                DirectPolygon(p, Rounded(t, prim.Points), ColorRefToQColor(prim.Color));
            break;
        }
        case kClipped: {
            p.save();
            // The region is the clip without its hole, as the two clip records leave it. Saving
            // and restoring around it keeps the next block unclipped.
            p.setClipRegion(QRegion(block.Clip).subtracted(QRegion(block.Hole)));
            for (const TPrimitive &prim : block.Items)
                p.fillRect(QRect(prim.Points[0], prim.Points[1] - QPoint(1, 1)), ColorRefToQColor(prim.Color));
            p.restore();
            break;
        }
        default: {
            const QPolygon &d = block.Items.front().Points;
            // Copies the tile's pixels without blending, as SRCCOPY does. The default mode is set
            // again for the shapes that follow.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            // The second corner lies one pixel beyond the target and QRect counts its corners in,
            // so one is taken off: 96 pixels, not 97.
            p.drawImage(QRect(d[0], d[1] - QPoint(1, 1)), Tile());
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            break;
        }
        }
    }
}

// ---------------------------------------------------------------- the pairs

struct TPair {
    // Run once per pair name, in Checked, while Direct runs in each iteration. Both must stand for
    // the same page and kind.
    std::function<TEnhMetafile()> Record;
    std::function<void(QPainter &)> Direct;
};

QImage WhitePage()
{
    QImage img(kSide, kSide, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

void PlayInto(QImage &img, const TEnhMetafile &m)
{
    img.fill(Qt::white);
    TDc dc(&img);
    // A playback that stops early is reported but does not end the run; pixels it left out show up
    // as differences in Checked.
    if (!m.Play(dc, QRect(0, 0, kSide, kSide)))
        std::fprintf(stderr, "playback stopped after %lld units of work\n", static_cast<long long>(dc.WorkDone()));
}

void DrawInto(QImage &img, const TPair &pair)
{
    // Both sides clear the page themselves, so the fill is part of both times.
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    pair.Direct(p);
}

qint64 DifferentPixels(const QImage &a, const QImage &b)
{
    qint64 n = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *rb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        // The top byte of an RGB32 pixel carries no colour, so it is masked out. Both images must
        // have the same size.
        for (int x = 0; x < a.width(); ++x)
            n += (ra[x] & 0xFFFFFF) != (rb[x] & 0xFFFFFF);
    }
    return n;
}

// The recorded metafile of a pair, and whether both sides draw the same pixels (checked once).
struct TChecked {
    TEnhMetafile Metafile;
    qint64 Differences = 0;
};

const TChecked &Checked(const std::string &name, const TPair &pair)
{
    // Keyed by benchmark name, so the later rounds of a pair reuse the metafile and the verdict of
    // the first. A std::map keeps its elements in place, so references handed out stay valid as
    // pairs are added.
    static std::map<std::string, TChecked> done;
    auto it = done.find(name);
    if (it == done.end()) {
        TChecked c{pair.Record(), 0};
        QImage played = WhitePage(), direct = WhitePage();
        PlayInto(played, c.Metafile);
        DrawInto(direct, pair);
        c.Differences = DifferentPixels(played, direct);
        // TESSARO_BENCH_DUMP=folder keeps both pictures of a pair that differs, to look at.
        const QString dump = qEnvironmentVariable("TESSARO_BENCH_DUMP");
        if (c.Differences && !dump.isEmpty()) {
            played.save(dump + QStringLiteral("/%1-play.png").arg(QString::fromStdString(name)));
            direct.save(dump + QStringLiteral("/%1-direct.png").arg(QString::fromStdString(name)));
        }

        it = done.emplace(name, std::move(c)).first;
    }
    return it->second;
}

// Each iteration draws the pair both ways, one right after the other, so that both sides see the
// same machine even while other work comes and goes; the time reported is playback's.
void BM_Pair(benchmark::State &state, const std::string &name, const TPair &pair)
{
    // Recording and comparing happen here, before the timed loop.
    const TChecked &c = Checked(name, pair);
    if (c.Differences) {
        state.SkipWithError(("playback and direct drawing differ in " + std::to_string(c.Differences) + " pixels").c_str());
        return;
    }
    QImage img = WhitePage();
    double play = 0, direct = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        PlayInto(img, c.Metafile);
        benchmark::DoNotOptimize(img.constBits());
        const auto t1 = std::chrono::steady_clock::now();
        DrawInto(img, pair);
        benchmark::DoNotOptimize(img.constBits());
        const auto t2 = std::chrono::steady_clock::now();
        play += std::chrono::duration<double>(t1 - t0).count();
        direct += std::chrono::duration<double>(t2 - t1).count();
        // With manual time the library sets the number of iterations from this value alone, so the
        // direct drawing lengthens the run but not the reported time.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = double(state.iterations());
    state.counters["records"] = double(c.Metafile.Records().size());
    state.counters["play_ms"] = play / n * 1e3;
    state.counters["direct_ms"] = direct / n * 1e3;
    // The quotient of the two sums, so longer iterations weigh more than in a mean of single
    // ratios.
    state.counters["ratio"] = direct > 0 ? play / direct : 0;
}

#ifdef TESSARO_BENCH_CAIRO
void BM_CairoShapes(benchmark::State &state)
{
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
    for (auto _ : state) {
        // The context and its settings are made anew in each iteration and so count in the time.
        cairo_t *cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_line_width(cr, 1);
        cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 14);
        cairo_font_extents_t fe;
        cairo_font_extents(cr, &fe);
        const QByteArray text = kString.toUtf8();
        for (const TPrimitive &prim : ShapesPage()) {
            const double r = ColorRefRed(prim.Color) / 255.0, g = ColorRefGreen(prim.Color) / 255.0,
                         b = ColorRefBlue(prim.Color) / 255.0;
            const QPolygon &q = prim.Points;
            switch (prim.Kind) {
            case kPolygon:
                cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
                // Cairo's whole coordinates lie on pixel edges. The half moves a point to the
                // pixel centre, so a line of width 1 at y 10 covers row 10 instead of straddling
                // rows 9 and 10.
                cairo_move_to(cr, q[0].x() + 0.5, q[0].y() + 0.5);
                for (int k = 1; k < q.size(); ++k)
                    cairo_line_to(cr, q[k].x() + 0.5, q[k].y() + 0.5);
                cairo_close_path(cr);
                cairo_set_source_rgb(cr, r, g, b);
                // Keeps the path, which the black outline below strokes again.
                cairo_fill_preserve(cr);
                cairo_set_source_rgb(cr, 0, 0, 0);
                cairo_stroke(cr);
                break;
            case kBezier:
                cairo_move_to(cr, q[0].x() + 0.5, q[0].y() + 0.5);
                cairo_curve_to(cr, q[1].x() + 0.5, q[1].y() + 0.5, q[2].x() + 0.5, q[2].y() + 0.5, q[3].x() + 0.5,
                               q[3].y() + 0.5);
                cairo_set_source_rgb(cr, 0, 0, 0);
                cairo_stroke(cr);
                break;
            case kTextKind:
                cairo_set_source_rgb(cr, r, g, b);
                // Cairo places text by its baseline, hence the ascent. The advances are Cairo's
                // own here, not those of TextAdvances.
                cairo_move_to(cr, q[0].x(), q[0].y() + fe.ascent);
                cairo_show_text(cr, text.constData());
                break;
            default:
                cairo_set_source_rgb(cr, r, g, b);
                // One is added because the shapes page counts the second corner in: from 10 to 15
                // is 6 pixels.
                cairo_rectangle(cr, q[0].x(), q[0].y(), q[1].x() - q[0].x() + 1, q[1].y() - q[0].y() + 1);
                cairo_fill(cr);
                break;
            }
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_surface_destroy(surface);
}
#endif

// Prints the ratio of playback to direct drawing of each pair after the usual output: the median
// over the rounds (and repetitions) of each pair's ratio.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            // Leaves out failed runs and the aggregates that repetitions add, which would
            // otherwise count as further samples.
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            // The function name lacks the suffixes the library appends, so all rounds of a pair
            // gather under one key.
            TTimes &t = FTimes[run.run_name.function_name];
            // The Cairo run has none of these counters and leaves its lists empty; Finalize passes
            // over such entries, since Median needs at least one value.
            for (const auto &[key, list] : {std::pair{"ratio", &t.Ratio}, {"play_ms", &t.Play}, {"direct_ms", &t.Direct}})
                if (const auto it = run.counters.find(key); it != run.counters.end())
                    list->push_back(it->second.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-24s %12s %12s %8s\n", "pair (median)", "play ms", "direct ms", "ratio");
        for (const auto &[name, t] : FTimes)
            if (!t.Ratio.empty())
                std::printf("%-24s %12.1f %12.1f %8.2f\n", name.c_str(), Median(t.Play), Median(t.Direct), Median(t.Ratio));
    }

private:
    struct TTimes {
        std::vector<double> Ratio, Play, Direct;
    };
    // Takes a copy, so sorting leaves the samples in their order. For an even count it returns the
    // upper of the middle two: 1, 2, 3, 4 gives 3.
    static double Median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    std::map<std::string, TTimes> FTimes;
};

const std::vector<std::pair<std::string, TPair>> &Pairs()
{
    // The closures capture the kind by value because they are called long after the loops have
    // ended.
    static const std::vector<std::pair<std::string, TPair>> pairs = [] {
        std::vector<std::pair<std::string, TPair>> list;
        for (const TKind kind : {kPolygon, kBezier, kTextKind, kRect, kWhole})
            list.push_back({std::string("shapes.") + kKindNames[kind],
                            {[kind] { return RecordShapes(kind); }, [kind](QPainter &p) { DrawShapesDirect(p, kind); }}});
        for (const TKind kind : {kMapped, kClipped, kBitmap, kWhole})
            list.push_back({std::string("mapped.") + kKindNames[kind],
                            {[kind] { return RecordMapped(kind); }, [kind](QPainter &p) { DrawMappedDirect(p, kind); }}});
        return list;
    }();
    return pairs;
}

// Every pair once a round: a whole page runs for about a second, so one run of it is one
// sample, and the median over the rounds is the figure.
constexpr int Rounds = 5;

void RegisterPairs()
{
    // The rounds form the outer loop, so the samples of one pair lie a full pass apart and a short
    // disturbance does not hit them all.
    for (int round = 0; round < Rounds; ++round)
        for (const auto &[name, pair] : Pairs())
            benchmark::RegisterBenchmark(name.c_str(), BM_Pair, name, pair)->UseManualTime()->Unit(benchmark::kMillisecond);
#ifdef TESSARO_BENCH_CAIRO
    benchmark::RegisterBenchmark("cairo/shapes.whole", BM_CairoShapes)->Unit(benchmark::kMillisecond);
#endif
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the application object is made, since Qt picks its platform plugin there.
    // No display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt fonts need the application object. The pages and font data are built on first use, so
    // none of them is touched before this.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RegisterPairs();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
