#pragma once
// A region of device pixels: a set of whole pixels, kept as rectangles. Every shape covers the
// pixels whose centres lie inside it, so a rectangle (l, t, r, b) leaves out column r and row b.
#include <QByteArray>
#include <QPainterPath>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QRegion>
#include <QTransform>
#include <QVector>
#include <optional>

enum TPolyFillMode : int { pfAlternate = 1, pfWinding = 2 };
// Combine modes with the codes stored in metafiles.
enum TRegionCombine : int { rcAnd = 1, rcOr = 2, rcXor = 3, rcDiff = 4, rcCopy = 5 };
// Result kinds of combining and bounds queries.
enum TRegionKind : int { rkError = 0, rkNull = 1, rkSimple = 2, rkComplex = 3 };

// Regions are built inside this band of pixels at most; pixels farther out are never drawn or hit.
constexpr int kRegionScanLimit = 1 << 18;
// The most spans (rectangles) one region build may make: a few bytes of hostile region data or
// polygon points can otherwise ask for gigabytes of rows.
constexpr qint64 kMaxRegionSpans = qint64(1) << 22;

// Where a region is built and what building it cost. Pixels outside Within are left out (a
// drawing target passes its device or clip box); Work adds up the rows scanned, the edge
// crossings and the spans made, for callers that keep a work budget.
struct TRegionBuild {
    QRect Within{-kRegionScanLimit, -kRegionScanLimit, 2 * kRegionScanLimit, 2 * kRegionScanLimit};
    qint64 Work = 0;
};

class TRegion {
public:
    TRegion() = default;
    explicit TRegion(const QRegion &region) : FRegion(region) {}

    // Edges as GDI gives them: left/top inclusive, right/bottom exclusive.
    static TRegion FromRect(int left, int top, int right, int bottom);
    static TRegion FromRect(const QRect &rect);
    static TRegion FromEllipse(int left, int top, int right, int bottom);
    static TRegion FromRoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
    static TRegion FromPolygon(const QPolygon &points, TPolyFillMode mode);
    static TRegion FromPolyPolygon(const QVector<QPolygon> &polygons, TPolyFillMode mode);
    // Pixels whose centres fall inside a filled path of device coordinates.
    static TRegion FromPath(const QPainterPath &path);
    // Spans one pixel row high (QRect(x, y, w, 1)) that do not overlap, in any order: built in
    // one pass, since uniting them one by one costs the square of their number.
    static TRegion FromSpans(std::vector<QRect> spans);
    // The same inside build.Within; an empty optional past kMaxRegionSpans spans.
    static std::optional<TRegion> FromPolygon(const QPolygon &points, TPolyFillMode mode, TRegionBuild &build);
    static std::optional<TRegion> FromPath(const QPainterPath &path, TRegionBuild &build);

    // The region-data form: a 32-byte header (size 32, type 1, count, byte size of the rectangles,
    // bounds) followed by the rectangles as left, top, right, bottom int32 values.
    QByteArray RegionData() const;
    // Builds a region from that form, optionally through an affine map (eM11, eM12, eM21, eM22,
    // eDx, eDy), optionally inside build->Within; an empty optional for malformed data and past
    // kMaxRegionSpans spans.
    static std::optional<TRegion> FromRegionData(const QByteArray &data, const QTransform *transform = nullptr,
                                                 TRegionBuild *build = nullptr);

    TRegionKind Combine(const TRegion &a, const TRegion &b, TRegionCombine mode);
    TRegion Combined(const TRegion &other, TRegionCombine mode) const;

    void Offset(int dx, int dy) { FRegion.translate(dx, dy); }
    TRegion Transformed(const QTransform &transform) const;
    std::optional<TRegion> Transformed(const QTransform &transform, TRegionBuild &build) const;

    // Bounds with an exclusive right and bottom edge; (0,0,0,0) for an empty region.
    QRect Bounds() const { return FRegion.boundingRect(); }
    TRegionKind Kind() const;
    bool IsEmpty() const { return FRegion.isEmpty(); }
    bool ContainsPoint(int x, int y) const { return FRegion.contains(QPoint(x, y)); }
    bool IntersectsRect(int left, int top, int right, int bottom) const;
    QVector<QRect> Rects() const;

    bool operator==(const TRegion &other) const { return FRegion == other.FRegion; }
    bool operator!=(const TRegion &other) const { return !(*this == other); }

    const QRegion &ToQRegion() const { return FRegion; }

private:
    QRegion FRegion;
};
