/*
 * Turns shapes into sets of whole pixels held in a QRegion, combines and transforms those sets,
 * and converts them to and from a binary list of rectangles. A pixel belongs to a scanned or
 * scaled shape when its centre lies inside. Polygons, paths and rotated or sheared regions pass
 * through ScanPolygons, while ellipses and scaled rectangles are worked out directly. A
 * TRegionBuild travels through the bounded calls: its Within box cuts the result and its Work adds
 * up the effort across calls. A result too complex for kMaxRegionSpans comes back as nullopt,
 * which the overloads without a build turn into an empty region.
 */
#include "platform/gdi/Region.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace {

using TSpanRow = std::vector<std::pair<int, int>>; // [x0, x1) spans of one pixel row

// Rows of spans -> a QRegion in the banded form, merging rows that repeat.
QRegion RegionFromRows(int top, const std::vector<TSpanRow> &rows)
{
    // QRegion::setRects takes the list as it stands, so the spans of each row must already be
    // sorted, disjoint and not touching. Rows without spans add no rectangles but still separate
    // the bands around them.
    QVector<QRect> rects;
    size_t i = 0;
    while (i < rows.size()) {
        // Rows i to j - 1 are equal and share one set of rectangles: three rows holding [2, 6)
        // from y = 10 give a single rectangle at (2, 10), 4 wide and 3 high.
        size_t j = i + 1;
        while (j < rows.size() && rows[j] == rows[i])
            ++j;
        for (const auto &[x0, x1] : rows[i])
            rects.append(QRect(x0, top + int(i), x1 - x0, int(j - i)));
        i = j;
    }
    QRegion region;
    if (!rects.isEmpty())
        region.setRects(rects.constData(), int(rects.size()));
    return region;
}

// The one banded form of a region's point set: each band's spans as wide as they go, and
// vertically touching bands with the same spans made one. Qt's unions can leave two such
// bands apart, and QRegion compares its bands, so a region written as rectangles and read
// again would otherwise compare unequal to itself.
QRegion CanonicalBands(const QRegion &region)
{
    if (region.rectCount() <= 1)
        return region;
    struct TBand {
        int Top, Bottom;   // [Top, Bottom)
        TSpanRow Spans;
    };
    std::vector<TBand> bands;
    for (const QRect &r : region) {
        const int top = r.top(), bottom = r.top() + r.height();
        // QRegion yields its rectangles band by band from the top, left to right within a band, so
        // comparing with the last band is enough to detect a new one.
        if (bands.empty() || bands.back().Top != top || bands.back().Bottom != bottom)
            bands.push_back(TBand{top, bottom, {}});
        TSpanRow &spans = bands.back().Spans;
        const int x1 = r.left() + r.width();
        if (!spans.empty() && r.left() <= spans.back().second)
            spans.back().second = std::max(spans.back().second, x1);
        else
            spans.emplace_back(r.left(), x1);
    }
    std::vector<TBand> merged;
    merged.reserve(bands.size());
    for (TBand &band : bands) {
        // Both conditions matter: equal spans with a gap between the bands must stay apart. Bands
        // [0, 5) and [5, 9) that both hold [2, 8) become one band [0, 9).
        if (!merged.empty() && merged.back().Bottom == band.Top && merged.back().Spans == band.Spans)
            merged.back().Bottom = band.Bottom;
        else
            merged.push_back(std::move(band));
    }
    QVector<QRect> rects;
    for (const TBand &band : merged)
        for (const auto &[x0, x1] : band.Spans)
            rects.append(QRect(x0, band.Top, x1 - x0, band.Bottom - band.Top));
    QRegion canonical;
    canonical.setRects(rects.constData(), int(rects.size()));
    return canonical;
}

// First pixel whose centre is at or right of x; far-out x (hostile metafile coordinates)
// saturates instead of overflowing the conversion.
int FirstPixelAtOrAfter(double x)
{
    // A centre lies at half a pixel, hence the 0.5: x = 2.5 gives pixel 2, while x = 2.6 gives
    // pixel 3. Used for both ends of a span, this makes the right end exclusive.
    constexpr double kLimit = double(1 << 30);
    return int(std::clamp(std::ceil(x - 0.5), -kLimit, kLimit));
}

// A polygon side stored from top to bottom, so Y0 < Y1 holds in each edge. Dir keeps the original
// direction for the winding rule: 1 when the side ran downwards, -1 when it ran upwards.
struct TEdge {
    double X0, Y0, X1, Y1;
    int Dir;
};

// Pixels whose centres lie inside the polygons, scanned row by row inside build.Within only, so
// that the rows and spans made are bounded by that box whatever the coordinates.
std::optional<QRegion> ScanPolygons(const QVector<QPolygonF> &polygons, TPolyFillMode mode, TRegionBuild &build)
{
    std::vector<TEdge> edges;
    double minY = 1e300, maxY = -1e300;
    for (const QPolygonF &poly : polygons) {
        const int n = int(poly.size());
        if (n < 2)
            continue;
        for (int k = 0; k < n; ++k) {
            // The modulo closes the polygon from its last point to its first. If the points
            // already end where they began, that extra side has equal y values and is dropped
            // below.
            const QPointF a = poly[k], b = poly[(k + 1) % n];
            // A horizontal side never separates inside from outside along a row, and it would make
            // the division by Y1 - Y0 below a division by zero.
            if (a.y() == b.y())
                continue;
            edges.push_back(a.y() < b.y() ? TEdge{a.x(), a.y(), b.x(), b.y(), 1} : TEdge{b.x(), b.y(), a.x(), a.y(), -1});
            minY = std::min({minY, a.y(), b.y()});
            maxY = std::max({maxY, a.y(), b.y()});
        }
    }
    // The edges are counted before the early returns, so input that yields an empty region still
    // adds to the work.
    build.Work += qint64(edges.size());
    const QRect within = build.Within;
    if (edges.empty() || within.isEmpty())
        return QRegion();
    const int top = std::max(FirstPixelAtOrAfter(minY), within.top());
    const int bottom = std::min(FirstPixelAtOrAfter(maxY), within.top() + within.height()); // exclusive
    if (bottom <= top)
        return QRegion();
    const int left = within.left(), right = within.left() + within.width();
    // Sorting by upper end lets the row loop take in new edges with a single forward index instead
    // of searching all of them for each row.
    std::sort(edges.begin(), edges.end(), [](const TEdge &a, const TEdge &b) { return a.Y0 < b.Y0; });
    std::vector<TSpanRow> rows(size_t(bottom - top));
    std::vector<const TEdge *> active;
    std::vector<std::pair<double, int>> crossings;
    qint64 spans = 0;
    size_t next = 0;
    for (int y = top; y < bottom; ++y) {
        const double yc = y + 0.5;
        // An edge is active while Y0 <= yc < Y1. The half-open range makes a vertex lying exactly
        // on a row centre count once when two sides continue through it, so the inside state does
        // not flip twice.
        while (next < edges.size() && edges[next].Y0 <= yc)
            active.push_back(&edges[next++]);
        active.erase(std::remove_if(active.begin(), active.end(), [yc](const TEdge *e) { return e->Y1 <= yc; }),
                     active.end());
        build.Work += 1 + qint64(active.size());
        crossings.clear();
        for (const TEdge *e : active) {
            const double t = (yc - e->Y0) / (e->Y1 - e->Y0);
            crossings.emplace_back(e->X0 + t * (e->X1 - e->X0), e->Dir);
        }
        std::sort(crossings.begin(), crossings.end());
        TSpanRow &row = rows[size_t(y - top)];
        int winding = 0;
        int start = 0;
        for (const auto &[x, dir] : crossings) {
            const bool insideBefore = winding != 0;
            // Winding mode sums the directions, so a point is inside while the sum is not zero.
            // The other mode toggles between 0 and 1, so a second overlapping outline cuts a hole.
            winding += mode == pfWinding ? dir : (winding ? -1 : 1);
            const bool insideAfter = winding != 0;
            if (!insideBefore && insideAfter) {
                // Only the ends are clamped to the box. The crossings left of it still have to be
                // counted, otherwise the winding would be wrong on entering it.
                start = std::max(FirstPixelAtOrAfter(x), left);
            } else if (insideBefore && !insideAfter) {
                const int end = std::min(FirstPixelAtOrAfter(x), right);
                // The stretch covers no pixel centre or lies outside the box. Crossings at 2.5 and
                // 5.5 give [2, 5), but crossings at 2.6 and 3.4 give 3 and 3, hence nothing.
                if (end <= start)
                    continue;
                // Touching spans become one, so the banded form stays valid.
                if (!row.empty() && start <= row.back().second)
                    row.back().second = std::max(row.back().second, end);
                else
                    row.emplace_back(start, end);
            }
        }
        // The limit is checked after each row, so memory stays bounded during the scan. The count
        // is taken before equal rows are merged, so a tall plain shape also uses one span per row.
        spans += qint64(row.size());
        if (spans > kMaxRegionSpans)
            return std::nullopt;
    }
    build.Work += spans;
    return RegionFromRows(top, rows);
}

// Accepts the corners in either order and treats right and bottom as exclusive: (10, 5, 2, 9)
// becomes x 2 to 10 and y 5 to 9, a rectangle 8 wide and 4 high. Equal edges give an empty
// rectangle.
QRect NormalRect(int left, int top, int right, int bottom)
{
    constexpr int kCoordLimit = 1 << 28; // keeps right - left inside int
    left = std::clamp(left, -kCoordLimit, kCoordLimit);
    right = std::clamp(right, -kCoordLimit, kCoordLimit);
    top = std::clamp(top, -kCoordLimit, kCoordLimit);
    bottom = std::clamp(bottom, -kCoordLimit, kCoordLimit);
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    return QRect(left, top, right - left, bottom - top);
}

// Rows of an ellipse inside [l, r) x [t, b): the pixels whose centres lie inside it.
QRegion EllipseRows(const QRectF &box)
{
    if (box.width() <= 0 || box.height() <= 0)
        return {};
    const double cx = box.center().x(), cy = box.center().y();
    const double a = box.width() / 2, b = box.height() / 2;
    // Only rows within kRegionScanLimit on either side of zero are made, which bounds the row
    // vector for huge ellipses; the parts beyond are left out.
    const int top = int(std::max<double>(std::floor(box.top()), -kRegionScanLimit));
    const int bottom = int(std::min<double>(std::ceil(box.bottom()), kRegionScanLimit));
    if (bottom <= top)
        return {};
    std::vector<TSpanRow> rows(size_t(std::max(0, bottom - top)));
    for (int y = top; y < bottom; ++y) {
        // The row centre's distance from the middle in units of the half height; at 1 or more the
        // row misses the ellipse. In a 4 by 4 box, row 0 has dy = -0.75 and w of about 1.32,
        // giving [1, 3), while row 1 has dy = -0.25 and gives [0, 4).
        const double dy = (y + 0.5 - cy) / b;
        if (dy * dy >= 1)
            continue;
        const double w = a * std::sqrt(1 - dy * dy);
        const int x0 = FirstPixelAtOrAfter(cx - w), x1 = FirstPixelAtOrAfter(cx + w);
        if (x1 > x0)
            rows[size_t(y - top)].emplace_back(x0, x1);
    }
    return RegionFromRows(top, rows);
}

} // namespace

TRegion TRegion::FromRect(int left, int top, int right, int bottom)
{
    return TRegion(QRegion(NormalRect(left, top, right, bottom)));
}

// The rectangle keeps Qt's own width and height, and its coordinates are not clamped as they are
// in the overload with four edges.
TRegion TRegion::FromRect(const QRect &rect) { return TRegion(QRegion(rect.normalized())); }

TRegion TRegion::FromEllipse(int left, int top, int right, int bottom)
{
    return TRegion(EllipseRows(QRectF(NormalRect(left, top, right, bottom))));
}

TRegion TRegion::FromRoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight)
{
    const QRect r = NormalRect(left, top, right, bottom);
    // The corner sizes are full ellipse diameters, halved below into the radii that Qt expects.
    // Their sign is ignored and they are capped at the rectangle's size; below 2 in either
    // direction the corner is treated as square.
    const int cw = std::min(std::abs(cornerWidth), r.width()), ch = std::min(std::abs(cornerHeight), r.height());
    if (cw < 2 || ch < 2)
        return TRegion(QRegion(r));
    QPainterPath path;
    path.addRoundedRect(QRectF(r), cw / 2.0, ch / 2.0);
    return FromPath(path);
}

TRegion TRegion::FromPolygon(const QPolygon &points, TPolyFillMode mode)
{
    TRegionBuild build;
    return FromPolygon(points, mode, build).value_or(TRegion());
}

// Polygons with no area give an empty region, not nullopt, so a caller can tell an empty result
// from one that exceeded the span limit.
std::optional<TRegion> TRegion::FromPolygon(const QPolygon &points, TPolyFillMode mode, TRegionBuild &build)
{
    const std::optional<QRegion> region = ScanPolygons({QPolygonF(points)}, mode, build);
    return region ? std::optional<TRegion>(TRegion(*region)) : std::nullopt;
}

// Each rectangle stands for one pixel row at its top; its height is not read. The input may be
// unsorted and overlapping.
TRegion TRegion::FromSpans(std::vector<QRect> spans)
{
    if (spans.empty())
        return TRegion();
    std::sort(spans.begin(), spans.end(), [](const QRect &a, const QRect &b) {
        return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });
    const int top = spans.front().top();
    // There is one entry for each row from the first top to the last, gaps included, so memory
    // follows the vertical distance and not the number of spans.
    std::vector<TSpanRow> rows(size_t(spans.back().top() - top + 1));
    for (const QRect &r : spans) {
        TSpanRow &row = rows[size_t(r.top() - top)];
        const int x1 = r.left() + r.width();
        if (!row.empty() && r.left() <= row.back().second)
            row.back().second = std::max(row.back().second, x1); // touching spans become one
        else
            row.emplace_back(r.left(), x1);
    }
    return TRegion(RegionFromRows(top, rows));
}

// All polygons are scanned in one pass so that the fill mode applies across them; uniting
// separately scanned regions would fill the holes that one polygon cuts in another.
TRegion TRegion::FromPolyPolygon(const QVector<QPolygon> &polygons, TPolyFillMode mode)
{
    QVector<QPolygonF> polys;
    polys.reserve(polygons.size());
    for (const QPolygon &p : polygons)
        polys.append(QPolygonF(p));
    TRegionBuild build;
    return TRegion(ScanPolygons(polys, mode, build).value_or(QRegion()));
}

TRegion TRegion::FromPath(const QPainterPath &path)
{
    TRegionBuild build;
    return FromPath(path, build).value_or(TRegion());
}

std::optional<TRegion> TRegion::FromPath(const QPainterPath &path, TRegionBuild &build)
{
    // This flattens curves into straight sides and gives one polygon for each subpath; they are
    // scanned together so that holes survive.
    const QList<QPolygonF> polys = path.toSubpathPolygons();
    const std::optional<QRegion> region = ScanPolygons(QVector<QPolygonF>(polys.begin(), polys.end()),
                                                       path.fillRule() == Qt::WindingFill ? pfWinding : pfAlternate,
                                                       build);
    return region ? std::optional<TRegion>(TRegion(*region)) : std::nullopt;
}

QByteArray TRegion::RegionData() const
{
    const QVector<QRect> rects = Rects();
    // A header of 32 bytes, then 16 bytes for each rectangle, all as little-endian 32-bit values.
    // FromRegionData reads the same layout, so both must change together.
    QByteArray out(32 + rects.size() * 16, '\0');
    auto put = [&out](int offset, std::int32_t v) { qToLittleEndian<std::int32_t>(v, out.data() + offset); };
    const QRect b = Bounds();
    put(0, 32);
    put(4, 1);
    put(8, std::int32_t(rects.size()));
    put(12, std::int32_t(rects.size() * 16));
    put(16, b.left());
    put(20, b.top());
    put(24, b.isEmpty() ? b.left() : b.left() + b.width());
    put(28, b.isEmpty() ? b.top() : b.top() + b.height());
    int offset = 32;
    for (const QRect &r : rects) {
        put(offset, r.left());
        put(offset + 4, r.top());
        // Right and bottom are written as exclusive edges. QRect::right() is one less than that,
        // so left plus width is used: a rectangle at (2, 3), 4 wide and 1 high, is written as 2,
        // 3, 6, 4.
        put(offset + 8, r.left() + r.width());
        put(offset + 12, r.top() + r.height());
        offset += 16;
    }
    return out;
}

namespace {

// Unites rectangles that need not be banded pairwise, which keeps large lists near n log n
// instead of one growing union.
QRegion UniteRects(std::vector<QRegion> parts)
{
    // Each pass unites neighbours in pairs and carries an odd last part over unchanged, so five
    // parts become three, then two, then one.
    while (parts.size() > 1) {
        std::vector<QRegion> merged;
        merged.reserve(parts.size() / 2 + 1);
        for (size_t i = 0; i + 1 < parts.size(); i += 2)
            merged.push_back(parts[i].united(parts[i + 1]));
        if (parts.size() % 2)
            merged.push_back(parts.back());
        parts.swap(merged);
    }
    return parts.empty() ? QRegion() : parts.front();
}

// Scales and moves keep rectangles rectangles: each one maps straight to the pixels whose
// centres it covers, without scanning it row by row.
bool KeepsRectangles(const QTransform &t) { return t.type() <= QTransform::TxScale; }

// Two rectangles that share an edge map it to the same pixel boundary, so scaling opens no gap and
// makes no overlap between them. Halving x 1 to 5 gives 0.5 to 2.5, which covers pixels 0 and 1.
// One that covers no centre comes back with zero width or height, and callers drop it.
QRect MapRectToPixels(const QTransform &t, const QRect &r)
{
    static constexpr double kFar = double(1 << 29); // keeps the width inside int
    const QRectF m = t.mapRect(QRectF(r));
    auto pixel = [](double v) { return FirstPixelAtOrAfter(std::clamp(v, -kFar, kFar)); };
    const int l = pixel(m.left()), rr = pixel(m.right()), top = pixel(m.top()), b = pixel(m.bottom());
    return QRect(l, top, std::max(0, rr - l), std::max(0, b - top));
}

// The work is added even when the region is then refused; exactly kMaxRegionSpans rectangles are
// still accepted.
std::optional<TRegion> Bounded(QRegion region, TRegionBuild &build)
{
    build.Work += region.rectCount();
    if (region.rectCount() > kMaxRegionSpans)
        return std::nullopt;
    return TRegion(region);
}

} // namespace

std::optional<TRegion> TRegion::FromRegionData(const QByteArray &data, const QTransform *transform,
                                               TRegionBuild *build)
{
    if (data.size() < 32)
        return std::nullopt;
    auto get = [&data](qint64 offset) { return qFromLittleEndian<std::int32_t>(data.constData() + offset); };
    const std::int32_t headerSize = get(0);
    const std::int32_t type = get(4);
    const std::int32_t count = get(8);
    // The rectangle bytes are compared in 64 bits, so a large count cannot overflow the product.
    // The header may be longer than 32 bytes, and the rectangles start after it. Passing this
    // check also ties the reserve below to the size of the data.
    if (headerSize < 32 || headerSize > data.size() || type != 1 || count < 0 ||
        qint64(count) * 16 > qint64(data.size()) - headerSize)
        return std::nullopt;
    TRegionBuild whole;
    TRegionBuild &b = build ? *build : whole;
    // Without rotation or shear, each rectangle can be mapped and cut on its own. Otherwise the
    // region is first built in its source coordinates and transformed as a whole at the end.
    const bool direct = !transform || KeepsRectangles(*transform);
    std::vector<QRegion> parts;
    parts.reserve(size_t(count));
    b.Work += count;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 o = headerSize + i * 16;
        QRect r = NormalRect(get(o), get(o + 4), get(o + 8), get(o + 12));
        if (direct && transform)
            r = MapRectToPixels(*transform, r);
        // Within is in target coordinates, so it may cut only rectangles that are already there.
        // In the other case the cut is left to Transformed.
        if (direct)
            r &= b.Within;
        if (!r.isEmpty())
            parts.emplace_back(r);
    }
    const std::optional<TRegion> plain = Bounded(CanonicalBands(UniteRects(std::move(parts))), b);
    if (!plain || direct)
        return plain;
    return plain->Transformed(*transform, b);
}

// Stores the result in this object and returns its kind. Each result is complete before it is
// assigned, so a or b may be this object itself. rcCopy ignores b, and an unknown mode returns
// rkError and leaves the region as it was.
TRegionKind TRegion::Combine(const TRegion &a, const TRegion &b, TRegionCombine mode)
{
    switch (mode) {
    case rcAnd: FRegion = a.FRegion.intersected(b.FRegion); break;
    case rcOr: FRegion = a.FRegion.united(b.FRegion); break;
    case rcXor: FRegion = a.FRegion.xored(b.FRegion); break;
    case rcDiff: FRegion = a.FRegion.subtracted(b.FRegion); break;
    case rcCopy: FRegion = a.FRegion; break;
    default: return rkError;
    }
    return Kind();
}

TRegion TRegion::Combined(const TRegion &other, TRegionCombine mode) const
{
    TRegion result;
    result.Combine(*this, other, mode);
    return result;
}

TRegion TRegion::Transformed(const QTransform &transform) const
{
    TRegionBuild build;
    return Transformed(transform, build).value_or(TRegion());
}

std::optional<TRegion> TRegion::Transformed(const QTransform &transform, TRegionBuild &build) const
{
    // A shift by whole pixels keeps the bands as they are, so nothing needs to be rounded or
    // united again. A shift by half a pixel falls through to the rectangle mapping below.
    if (transform.type() <= QTransform::TxTranslate && transform.dx() == std::round(transform.dx()) &&
        transform.dy() == std::round(transform.dy()))
        return Bounded(FRegion.translated(int(transform.dx()), int(transform.dy())) & build.Within, build);
    if (KeepsRectangles(transform)) {
        std::vector<QRegion> parts;
        parts.reserve(size_t(FRegion.rectCount()));
        for (const QRect &r : FRegion) {
            const QRect m = MapRectToPixels(transform, r) & build.Within;
            if (!m.isEmpty())
                parts.emplace_back(m);
        }
        return Bounded(UniteRects(std::move(parts)), build);
    }
    QVector<QPolygonF> polys;
    for (const QRect &r : FRegion)
        polys.append(transform.map(QPolygonF(QRectF(r))));
    // The mapped rectangles all run in the same direction, so their windings cannot cancel under
    // pfWinding. Where neighbours share a side, the spans on both sides touch and are joined,
    // which leaves no seam.
    const std::optional<QRegion> region = ScanPolygons(polys, pfWinding, build);
    return region ? std::optional<TRegion>(TRegion(*region)) : std::nullopt;
}

TRegionKind TRegion::Kind() const
{
    if (FRegion.isEmpty())
        return rkNull;
    return FRegion.rectCount() == 1 ? rkSimple : rkComplex;
}

bool TRegion::IntersectsRect(int left, int top, int right, int bottom) const
{
    // The corners may come in either order, and a region that only touches the right or bottom
    // edge does not count as intersecting.
    return FRegion.intersects(NormalRect(left, top, right, bottom));
}

QVector<QRect> TRegion::Rects() const
{
    QVector<QRect> rects;
    for (const QRect &r : FRegion)
        rects.append(r);
    return rects;
}
