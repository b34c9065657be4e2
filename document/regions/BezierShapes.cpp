// Records, points, bookkeeping, bounds, the shapes block and the migrations of older designs.
#include "document/regions/BezierShapes.h"

#include "document/regions/BezierShapesMath.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <unordered_map>

using namespace shapemath;

TBezierShapes::TBezierShapes()
{
    Zoom = 1.0;
}

TBezierShapes::~TBezierShapes() = default;

// Brings the object back to a frame without regions. Shapes, Outsets and Count go together, since
// the other methods use one index for all three. Zoom and CurrentTool stay as they are.
void TBezierShapes::Clear()
{
    Points.clear();
    BackupPoints.clear();
    HotPoint = -1;
    HotOffset = -1;
    CurrentShape = -1;
    Count = 0;
    Shapes.clear();
    Outsets.clear();
    ReadyToCreate = 1;
}

void TBezierShapes::AddPoint(int x, int y)
{
    // Tested before the push, so a refused point leaves the list unchanged.
    if (static_cast<int>(Points.size()) >= MaxPointCount)
        throw EShapesLimitError("too many points in one frame");
    Points.push_back(MakePoint(x, y));
}

// Gives the first and last point of region i, both inclusive. A region stores no length: it ends
// where the next one starts, or at the end of Points. With starts 0 and 4 and 17 points, region 0
// is {0, 3} and region 1 is {4, 16}. This holds only while the regions lie in Points in the order
// of Shapes, without gaps.
std::pair<int, int> TBezierShapes::ShapeRange(int i) const
{
    const int first = Shapes[i].FirstPoint;
    const int next = i + 1 < Count ? Shapes[i + 1].FirstPoint : static_cast<int>(Points.size());
    return {first, next - 1};
}

// The last point that belongs to the outline itself. Curves and polygons end with two box points,
// which are left out. A rounded rectangle has 26 points, of which 0 to 24 are its own and 25 is
// the radius handle.
int TBezierShapes::OwnLast(int i) const
{
    const auto [first, last] = ShapeRange(i);
    switch (Shapes[i].ShapeKind) {
    case skCurve:
    case skPolygon:
        return last - 2;
    case skRoundRect:
        return std::min(last, first + 24);
    default:
        return last;
    }
}

TShapePoint TBezierShapes::GetShapePoint(int i, int k) const
{
    return Points[Shapes[i].FirstPoint + k];
}

// ---------------------------------------------------------------- shapes block

namespace {

void ReadExactly(QIODevice &file, char *to, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 got = file.read(to + done, size - done);
        if (got <= 0)
            throw EShapesBlockError("unexpected end of the shapes block");
        done += got;
    }
}

void WriteExactly(QIODevice &file, const char *from, qint64 size)
{
    if (file.write(from, size) != size)
        throw EShapesBlockError("cannot write the shapes block: " + file.errorString().toStdString());
}

int32_t ReadInt32(QIODevice &file)
{
    char b[4];
    ReadExactly(file, b, 4);
    return qFromLittleEndian<int32_t>(b);
}

// For the first four kinds this is the exact number of points, for curves and polygons the least;
// ValidateLoaded makes that difference.
int MinimumOwnPoints(uint8_t kind)
{
    switch (kind) {
    case skLine: return 4;
    case skRectangle:
    case skEllipse: return 13;
    case skRoundRect: return 26;
    default: return 3;   // one own point and the two box points
    }
}

}   // namespace

void TBezierShapes::SaveShapes(QIODevice &file) const
{
    // FirstPoint is stored in 16 bits. All regions are tested before anything is written, so a
    // frame that is too large leaves the file as it was.
    for (int i = 0; i < Count; ++i)
        if (Shapes[i].FirstPoint > MaxFirstPoint)
            throw EShapesBlockError("the frame holds more points than a design file can address");
    QByteArray block;
    // A head of 8 bytes, 16 for each region and 4 for each point: 2 regions with 17 points take 8
    // + 32 + 68 = 108 bytes. The pointer p walks through exactly this much, so a new field must be
    // added here too.
    block.resize(8 + 16 * qsizetype(Count) + 4 * qsizetype(Points.size()));
    char *p = block.data();
    qToLittleEndian<int32_t>(Count, p);
    qToLittleEndian<int32_t>(static_cast<int32_t>(Points.size()), p + 4);
    p += 8;
    for (int i = 0; i < Count; ++i) {
        // The 16 bytes of a region: four single fields around the 16-bit FirstPoint at 2, the two
        // reserved bytes at 6 and 7, and the angle at 8. LoadShapes reads the same offsets.
        // Colour, Spare and LineWidth are not part of the block.
        const TShapeRecord &r = Shapes[i];
        p[0] = static_cast<char>(r.Selected);
        p[1] = static_cast<char>(r.ShapeKind);
        qToLittleEndian<int16_t>(static_cast<int16_t>(r.FirstPoint), p + 2);
        p[4] = static_cast<char>(r.ObjectKind);
        p[5] = static_cast<char>(r.ContourMark);
        p[6] = static_cast<char>(r.Reserved[0]);
        p[7] = static_cast<char>(r.Reserved[1]);
        qToLittleEndian<double>(r.Angle, p + 8);
        p += 16;
    }
    for (const TShapePoint &pt : Points) {
        qToLittleEndian<int16_t>(pt.x, p);
        qToLittleEndian<int16_t>(pt.y, p + 2);
        p += 4;
    }
    WriteExactly(file, block.constData(), block.size());
}

// Replaces the whole frame with the block at the file's position. Both tables are read into
// buffers first, then unpacked and validated. The object ends up with a complete block or empty,
// never with part of one.
void TBezierShapes::LoadShapes(QIODevice &file)
{
    Clear();
    try {
        const int32_t n = ReadInt32(file);
        const int32_t p = ReadInt32(file);
        // Both counts are limited before they size a buffer, so a damaged head cannot ask for a
        // huge allocation.
        if (n < 0 || n > MaxShapeCount)
            throw EShapesBlockError("damaged shapes block: bad shape count");
        if (p < 0 || p > MaxPointCount)
            throw EShapesBlockError("damaged shapes block: bad point count");
        QByteArray heads(16 * qsizetype(n), Qt::Uninitialized);
        ReadExactly(file, heads.data(), heads.size());
        QByteArray cells(4 * qsizetype(p), Qt::Uninitialized);
        ReadExactly(file, cells.data(), cells.size());

        Shapes.resize(n);
        // The block holds no outsets. They start at 0, and TQvTextObject::UpdateOutset fills in
        // those of text regions later, so the shapes have to be loaded before the objects.
        Outsets.assign(n, 0);
        const char *h = heads.constData();
        for (int i = 0; i < n; ++i, h += 16) {
            TShapeRecord &r = Shapes[i];
            // The stored selection is passed over: a frame just read has nothing selected.
            r.Selected = 0;
            r.ShapeKind = static_cast<uint8_t>(h[1]);
            r.FirstPoint = qFromLittleEndian<int16_t>(h + 2);
            r.ObjectKind = static_cast<uint8_t>(h[4]);
            r.ContourMark = static_cast<uint8_t>(h[5]);
            r.Reserved[0] = static_cast<uint8_t>(h[6]);
            r.Reserved[1] = static_cast<uint8_t>(h[7]);
            r.Angle = qFromLittleEndian<double>(h + 8);
        }
        Points.resize(p);
        const char *c = cells.constData();
        for (int k = 0; k < p; ++k, c += 4)
            Points[k] = TShapePoint{qFromLittleEndian<int16_t>(c), qFromLittleEndian<int16_t>(c + 2)};
        Count = n;
        ValidateLoaded(p);
    } catch (...) {
        // The members may be half filled by now. Clearing them keeps later calls from indexing
        // points through unchecked records; the error then goes on to the caller.
        Clear();
        throw;
    }
    CurrentShape = -1;
}

// Every later operation indexes points through the records without checks, so a block whose
// records do not describe its point list is refused as a whole.
void TBezierShapes::ValidateLoaded(int pointCount) const
{
    if (Count == 0) {
        if (pointCount != 0)
            throw EShapesBlockError("damaged shapes block: points without regions");
        return;
    }
    // Points in front of the first region would belong to none, as ShapeRange counts from
    // FirstPoint.
    if (Shapes[0].FirstPoint != 0)
        throw EShapesBlockError("damaged shapes block: first region does not start at point 0");
    for (int i = 0; i < Count; ++i) {
        const TShapeRecord &r = Shapes[i];
        if (r.ShapeKind < skLine || r.ShapeKind > skPolygon)
            throw EShapesBlockError("damaged shapes block: unknown shape kind");
        // Demanding next > FirstPoint for each region makes the starts strictly ascending, so no
        // region is empty or overlaps another.
        const int next = i + 1 < Count ? Shapes[i + 1].FirstPoint : pointCount;
        if (r.FirstPoint < 0 || r.FirstPoint >= pointCount || next <= r.FirstPoint || next > pointCount)
            throw EShapesBlockError("damaged shapes block: region points outside the point list");
        const int points = next - r.FirstPoint;
        const int need = MinimumOwnPoints(r.ShapeKind);
        // Relies on the kinds with a fixed number of points being numbered up to skRoundRect, the
        // same ones that MinimumOwnPoints names.
        const bool exact = r.ShapeKind <= skRoundRect;
        if ((exact && points != need) || (!exact && points < need))
            throw EShapesBlockError("damaged shapes block: wrong number of points for the shape kind");
        // A curve has one starting point, three more for each segment and two box points. Two
        // segments make 1 + 6 + 2 = 9 points, and (9 - 3) % 3 is 0; with 10 points a segment would
        // be incomplete.
        if (r.ShapeKind == skCurve && (points - 3) % 3 != 0)
            throw EShapesBlockError("damaged shapes block: a curve of incomplete segments");
        if (!std::isfinite(r.Angle))
            throw EShapesBlockError("damaged shapes block: bad angle");
    }
}

// ---------------------------------------------------------------- copies

void TBezierShapes::CheckPointSpace(int i, int extra) const
{
    // Regions from i on start at or after the current end; their FirstPoint must stay 16-bit.
    (void)i;
    // Added in 64 bits, so the sum cannot overflow before it is compared.
    if (static_cast<long long>(Points.size()) + extra > MaxPointCount)
        throw EShapesLimitError("too many points in one frame");
}

void TBezierShapes::Assign(const TBezierShapes &other)
{
    CheckPointSpace(Count, static_cast<int>(other.Points.size()));
    Count = other.Count;
    Points.insert(Points.end(), other.Points.begin(), other.Points.end());
    Shapes = other.Shapes;
    Outsets = other.Outsets;
}

void TBezierShapes::CopyViewState(const TBezierShapes &other)
{
    // The hot point is dropped, as it refers to the points of this object and not to those of the
    // other. The drawing state is also passed on to the global flag, which has to agree with
    // PolyDrawing.
    HotPoint = -1;
    CurrentShape = other.CurrentShape;
    CurrentTool = other.CurrentTool;
    HotOffset = other.HotOffset;
    ReadyToCreate = other.ReadyToCreate;
    PolyDrawing = other.PolyDrawing;
    G().PolyDrawingFlag = PolyDrawing;
}

// Copies one region with its points to the end of this frame. Both limits are tested before the
// first change, so an exception leaves the frame whole. The other object must not be this one,
// because a vector may not insert a range of itself.
void TBezierShapes::AppendShapeFrom(const TBezierShapes &other, int i)
{
    const auto [first, last] = other.ShapeRange(i);
    if (Count >= MaxShapeCount)
        throw EShapesLimitError("too many regions in one frame");
    CheckPointSpace(Count, last - first + 1);
    const TShapeRecord &src = other.Shapes[i];
    // Starts from a fresh record and takes over only the listed fields, so the selection, the
    // contour mark and the reserved bytes of the source are not carried along.
    TShapeRecord r;
    r.ShapeKind = src.ShapeKind;
    r.ObjectKind = src.ObjectKind;
    r.Angle = src.Angle;
    r.Colour = src.Colour;
    r.Spare = src.Spare;
    r.LineWidth = src.LineWidth;
    // Has to be taken before the points are inserted, while the size is still the index of the
    // first new point.
    r.FirstPoint = static_cast<int32_t>(Points.size());
    Shapes.push_back(r);
    Outsets.push_back(0);
    ++Count;
    Points.insert(Points.end(), other.Points.begin() + first, other.Points.begin() + last + 1);
}

// Scales about the origin, not about the region's centre, so the region also moves. The vertical
// factor comes first in the parameter list. Box points and the radius handle are scaled with the
// rest, which keeps them in step with the outline.
void TBezierShapes::ScaleShape(int i, float fy, float fx)
{
    const auto [first, last] = ShapeRange(i);
    for (int k = first; k <= last; ++k) {
        Points[k].x = ToCoord(RoundInt(Points[k].x * static_cast<double>(fx)));
        Points[k].y = ToCoord(RoundInt(Points[k].y * static_cast<double>(fy)));
    }
}

// ---------------------------------------------------------------- clipboard

void TBezierShapes::CopySelectedToClipboard(bool withCalendars) const
{
    // Emptied first, so copying without a selection leaves an empty clipboard instead of the
    // earlier content.
    RegionGlobals().RegionClipboard.Clear();
    for (int i = 0; i < Count; ++i) {
        const TShapeRecord &r = Shapes[i];
        if (!r.Selected)
            continue;
        if (!withCalendars && (r.ObjectKind == okCalendar || r.ObjectKind == okCalendar2))
            continue;
        TShapeRecord copy = r;
        // The clipboard is a point list of its own, so the start is counted anew: a region that
        // began at point 40 here begins at 0 when it is copied first.
        copy.FirstPoint = static_cast<int32_t>(RegionGlobals().RegionClipboard.Points.size());
        RegionGlobals().RegionClipboard.Shapes.push_back(copy);
        const auto [first, last] = ShapeRange(i);
        RegionGlobals().RegionClipboard.Points.insert(RegionGlobals().RegionClipboard.Points.end(), Points.begin() + first,
                                      Points.begin() + last + 1);
    }
}

void TBezierShapes::PasteFromClipboard(bool keepTool, bool keepSides)
{
    // The number of points before pasting, which is added to each copied start. With 17 points
    // here, a clipboard region starting at 4 starts at 21. It must be taken before any point is
    // added.
    const int base = static_cast<int>(Points.size());
    if (Count + static_cast<long long>(RegionGlobals().RegionClipboard.Shapes.size()) > MaxShapeCount)
        throw EShapesLimitError("too many regions in one frame");
    CheckPointSpace(Count, static_cast<int>(RegionGlobals().RegionClipboard.Points.size()));

    // Without keepTool the copies are moved by 5 in both directions, so that they do not cover
    // their originals exactly.
    const int offset = keepTool ? 0 : 5;
    if (!keepTool)
        CurrentTool = 0;
    CurrentShape = -1;
    // Must come before the copies are added: they bring their Selected mark from the clipboard, so
    // afterwards the pasted regions alone are selected.
    DeselectAll();
    for (const TShapeRecord &r : RegionGlobals().RegionClipboard.Shapes) {
        TShapeRecord copy = r;
        copy.FirstPoint = r.FirstPoint + base;
        Shapes.push_back(copy);
        Outsets.push_back(0);
        ++Count;
    }
    for (const TShapePoint &p : RegionGlobals().RegionClipboard.Points)
        Points.push_back(MakePoint(p.x + offset, p.y + offset));
    // Applies to all regions of the frame, not just to the pasted ones.
    if (!keepSides)
        MakeAllFirstSide();
}

int TBezierShapes::ClipboardCount() const
{
    return static_cast<int>(RegionGlobals().RegionClipboard.Shapes.size());
}

uint8_t TBezierShapes::ClipboardObjectKind(int i) const
{
    return RegionGlobals().RegionClipboard.Shapes[i].ObjectKind;
}

// ---------------------------------------------------------------- deletion and sides

void TBezierShapes::DeletePoints(int from, int to)
{
    // The range is inclusive, so to = from - 1 stands for nothing to delete. Only Points changes:
    // the FirstPoint values of later regions are left to the caller.
    if (to < from)
        return;
    Points.erase(Points.begin() + from, Points.begin() + to + 1);
}

void TBezierShapes::DeleteSelected(bool withCalendars)
{
    // One pass that keeps the remaining regions and their points in order, each moved down by
    // the points deleted before it: the same result as deleting region after region, without
    // moving the whole point list once per deleted region.
    std::vector<TShapeRecord> keptShapes;
    std::vector<int16_t> keptOutsets;
    std::vector<TShapePoint> keptPoints;
    keptPoints.reserve(Points.size());
    for (int i = 0; i < Count; ++i) {
        const TShapeRecord &r = Shapes[i];
        const bool calendar = r.ObjectKind == okCalendar || r.ObjectKind == okCalendar2;
        // A selected calendar survives unless withCalendars is set, and it keeps its selection.
        if (r.Selected && (!calendar || withCalendars))
            continue;
        const auto [first, last] = ShapeRange(i);
        TShapeRecord kept = r;
        kept.FirstPoint = static_cast<int32_t>(keptPoints.size());
        keptShapes.push_back(kept);
        keptOutsets.push_back(Outsets[i]);
        keptPoints.insert(keptPoints.end(), Points.begin() + first, Points.begin() + last + 1);
    }
    // The members are replaced only after the loop, because ShapeRange reads the old starts and
    // the old Count until its end.
    Shapes = std::move(keptShapes);
    Outsets = std::move(keptOutsets);
    Points = std::move(keptPoints);
    Count = static_cast<int32_t>(Shapes.size());
    Shapes.resize(Count);
    Outsets.resize(Count);
    CurrentShape = -1;
    if (!withCalendars) {
        ReadyToCreate = 1;
        PolyDrawing = 0;
        G().PolyDrawingFlag = 0;
    }
}

void TBezierShapes::SetContourMark(int i, uint8_t mark)
{
    Shapes[i].ContourMark = mark;
}

// Sets the mark in both directions: regions that are no contours lose their selection.
void TBezierShapes::SelectAllContours()
{
    for (int i = 0; i < Count; ++i)
        Shapes[i].Selected = Shapes[i].ObjectKind == okContour ? 1 : 0;
}

// Turns second-side kinds into their first-side partners. Kinds without a partner, such as
// contours, stay as they are, so a repeated call changes nothing more.
void TBezierShapes::MakeAllFirstSide()
{
    for (int i = 0; i < Count; ++i) {
        uint8_t &k = Shapes[i].ObjectKind;
        if (k == okLine2) k = okLine;
        else if (k == okText2) k = okText;
        else if (k == okImage2) k = okImage;
        else if (k == okCalendar2) k = okCalendar;
    }
}

// Swaps a kind with its partner on the other side, so two calls give the first kind back. A new
// two-sided kind also has to be added to MakeAllFirstSide and to the two side tests below.
void TBezierShapes::ToggleSide(int i)
{
    uint8_t &k = Shapes[i].ObjectKind;
    switch (k) {
    case okLine: k = okLine2; break;
    case okLine2: k = okLine; break;
    case okText: k = okText2; break;
    case okText2: k = okText; break;
    case okImage: k = okImage2; break;
    case okImage2: k = okImage; break;
    case okCalendar: k = okCalendar2; break;
    case okCalendar2: k = okCalendar; break;
    default: break;
    }
}

namespace {
bool IsSecondSideKind(uint8_t k)
{
    return k == okLine2 || k == okText2 || k == okImage2 || k == okCalendar2;
}
bool IsFirstSideKind(uint8_t k)
{
    return k == okLine || k == okText || k == okImage || k == okCalendar;
}
}   // namespace

// True for a region that belongs to the side not shown. A contour is in neither list and so is
// never on the other side.
bool TBezierShapes::IsOtherSide(int i) const
{
    const uint8_t k = Shapes[i].ObjectKind;
    return ViewSecondSide() ? IsFirstSideKind(k) : IsSecondSideKind(k);
}

void TBezierShapes::DeselectAll()
{
    for (TShapeRecord &r : Shapes)
        r.Selected = 0;
}

// ---------------------------------------------------------------- bounds

namespace {
// The points that count for the extent of a region when control and helper points are left out.
bool CountsForExtent(uint8_t kind, int k, int pointCount)
{
    // The index k counts from the region's first point. Of a curve with 9 points, 0, 3 and 6
    // count: the points between them are control points, and 7 and 8 are the box. A rounded
    // rectangle leaves out its radius handle, 25.
    switch (kind) {
    case skRoundRect: return k != 25;
    case skCurve: return k < pointCount - 2 && k % 3 == 0;
    case skPolygon: return k < pointCount - 2;
    default: return true;
    }
}
}   // namespace

// Coordinates grow downwards, so the lower left corner has the smallest x and the largest y. With
// allPoints, control points, box points and the radius handle count too.
TShapePoint TBezierShapes::LowerLeft(int i, bool allPoints) const
{
    const auto [first, last] = ShapeRange(i);
    // The start values lie at the opposite ends of the 16-bit range, so the first point that
    // counts replaces both.
    int minX = 32767, maxY = -32768;
    for (int k = first; k <= last; ++k) {
        if (!allPoints && !CountsForExtent(Shapes[i].ShapeKind, k - first, last - first + 1))
            continue;
        minX = std::min<int>(minX, Points[k].x);
        maxY = std::max<int>(maxY, Points[k].y);
    }
    return MakePoint(minX, maxY);
}

TShapePoint TBezierShapes::UpperRight(int i, bool allPoints) const
{
    const auto [first, last] = ShapeRange(i);
    int maxX = -32768, minY = 32767;
    for (int k = first; k <= last; ++k) {
        if (!allPoints && !CountsForExtent(Shapes[i].ShapeKind, k - first, last - first + 1))
            continue;
        maxX = std::max<int>(maxX, Points[k].x);
        minY = std::min<int>(minY, Points[k].y);
    }
    return MakePoint(maxX, minY);
}

// The last two points are opposite corners of the box in either order, hence the min and max. It
// suits only regions that end with box points.
TShapePoint TBezierShapes::BoxLowerLeft(int i) const
{
    const int last = ShapeRange(i).second;
    const TShapePoint c1 = Points[last - 1], c2 = Points[last];
    return TShapePoint{std::min(c1.x, c2.x), std::max(c1.y, c2.y)};
}

TShapePoint TBezierShapes::ShapeCentre(int i) const
{
    const TShapePoint ll = LowerLeft(i, false), ur = UpperRight(i, false);
    // Divided by 2.0 and not by 2, so that a half reaches RoundInt instead of being cut off.
    return MakePoint(RoundInt((ll.x + ur.x) / 2.0), RoundInt((ll.y + ur.y) / 2.0));
}

namespace {
struct TExtent {
    int MinX = 32767, MinY = 32767, MaxX = -32768, MaxY = -32768;
    void Add(TShapePoint p)
    {
        MinX = std::min<int>(MinX, p.x);
        MinY = std::min<int>(MinY, p.y);
        MaxX = std::max<int>(MaxX, p.x);
        MaxY = std::max<int>(MaxY, p.y);
    }
};
}   // namespace

// Lower left and upper right corner of a curve or polygon as it is shown, with its stretch
// applied. For a curve each third point is taken, which passes over the control points.
std::pair<TShapePoint, TShapePoint> TBezierShapes::CurveBounds(int i) const
{
    // The stretch is worked out once for the region (ViewOwnPoints), not once per point.
    const std::vector<TShapePoint> own = ViewOwnPoints(i);
    const bool curve = Shapes[i].ShapeKind == skCurve;
    TExtent e;
    for (size_t k = 0; k < own.size(); k += curve ? 3 : 1)
        e.Add(own[k]);
    return {MakePoint(e.MinX, e.MaxY), MakePoint(e.MaxX, e.MinY)};
}

namespace {
// The points that count for the start, end and extent of a region: its own points as drawn,
// without the radius handle of a rounded rectangle.
std::vector<TShapePoint> WithoutRadiusHandle(std::vector<TShapePoint> pts, uint8_t kind)
{
    // Keeps the points 0 to 24. The handle at 25 stands for the radius and would distort the
    // extent.
    if (kind == skRoundRect && pts.size() > 25)
        pts.resize(25);
    return pts;
}
}   // namespace

TShapePoint TBezierShapes::StartPointOrMin(int i, bool whole) const
{
    const uint8_t kind = Shapes[i].ShapeKind;
    const std::vector<TShapePoint> pts = WithoutRadiusHandle(ViewOwnPoints(i), kind);
    if (pts.empty())
        return TShapePoint{};
    // Without whole, a line or curve gives its real first point; all else gives the upper left
    // corner of the extent, which need not be a point of the region.
    if (!whole && (kind == skLine || kind == skCurve))
        return pts.front();
    TExtent e;
    for (const TShapePoint &p : pts)
        e.Add(p);
    return MakePoint(e.MinX, e.MinY);
}

TShapePoint TBezierShapes::EndPointOrMax(int i, bool whole) const
{
    const uint8_t kind = Shapes[i].ShapeKind;
    const bool path = kind == skCurve || kind == skPolygon;
    const std::vector<TShapePoint> pts = WithoutRadiusHandle(ViewOwnPoints(i), kind);
    if (pts.empty())
        return TShapePoint{};
    // A closed path has no end of its own, so it takes the lower right corner of the extent, as
    // all regions do when whole is set.
    if (!whole && (kind == skLine || (path && !IsClosedPath(i))))
        return pts.back();
    TExtent e;
    for (const TShapePoint &p : pts)
        e.Add(p);
    return MakePoint(e.MaxX, e.MaxY);
}

// The rectangle around the contours, or around all regions with allRegions. Both corners are
// inclusive, so by the rules of QRect its width is right - left + 1.
QRect TBezierShapes::FrameContentBounds(bool allRegions) const
{
    // Starts inside out, so that the first region taken sets the edges. These values also act as
    // limits: left does not go beyond FrameWidth, nor right below 0.
    int left = FrameWidth, top = FrameHeight, right = 0, bottom = 0;
    bool anyContour = false;
    for (int i = 0; i < Count; ++i) {
        const bool contour = IsContour(i);
        anyContour = anyContour || contour;
        if (!allRegions && !contour)
            continue;
        TExtent e;
        const uint8_t kind = Shapes[i].ShapeKind;
        // Control and box points may lie outside the drawn path, so these kinds use CurveBounds
        // and not the raw point list.
        if (kind == skCurve || kind == skPolygon) {
            const auto [ll, ur] = CurveBounds(i);
            e.Add(ll);
            e.Add(ur);
        } else {
            const auto [first, last] = ShapeRange(i);
            for (int k = first; k <= last; ++k)
                e.Add(Points[k]);
        }
        if (contour && ViewSecondSide()) {
            // Mirroring swaps the two edges: in a frame 800 wide, an extent from 100 to 300
            // becomes 500 to 700. Both values are worked out before either is stored, as each
            // needs the old one.
            const int minX = FrameWidth - e.MaxX, maxX = FrameWidth - e.MinX;
            e.MinX = minX;
            e.MaxX = maxX;
        }
        left = std::min(left, e.MinX);
        top = std::min(top, e.MinY);
        right = std::max(right, e.MaxX);
        bottom = std::max(bottom, e.MaxY);
    }
    // Without a contour the right edge is that of the frame, even if allRegions found something
    // narrower.
    if (!anyContour)
        right = FrameWidth - 1;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Returns the given regions and those whose extent overlaps one of theirs, in the order of the
// frame and each once. Overlaps are not followed further: a region that touches only a newly found
// one is not added.
TArrWord TBezierShapes::FindOverlapping(const TArrWord &regions) const
{
    std::vector<QRect> listed;
    for (const uint16_t r : regions) {
        const TShapePoint ll = LowerLeft(r, false), ur = UpperRight(r, false);
        listed.emplace_back(QPoint(ll.x, ur.y), QPoint(ur.x, ll.y));
    }
    TArrWord result;
    for (int i = 0; i < Count; ++i) {
        bool take = std::find(regions.begin(), regions.end(), uint16_t(i)) != regions.end();
        if (!take) {
            const TShapePoint ll = LowerLeft(i, false), ur = UpperRight(i, false);
            for (const QRect &l : listed) {
                // The comparisons are strict, so boxes that merely share an edge, such as 0 to 10
                // and 10 to 20, do not overlap.
                if (ll.x < l.right() && l.left() < ur.x && ur.y < l.bottom() && l.top() < ll.y) {
                    take = true;
                    break;
                }
            }
        }
        if (take)
            result.push_back(uint16_t(i));
    }
    return result;
}

// ---------------------------------------------------------------- save preparation and upgrades

namespace {

// The end points of the lines, curves and polygons of a frame, bucketed by cells as wide as the
// snapping distance, so that a point is compared only with the ends near it. Ends are kept in
// the order the snapping takes them (region by region, first point before last own point).
class TEndGrid {
public:
    // At least 1, because CellOf divides by it.
    explicit TEndGrid(int cell) : FCell(std::max(1, cell)) {}
    void Insert(int order, TShapePoint p)
    {
        FCells[Key(CellOf(p.x), CellOf(p.y))].insert(order);
        FAt[order] = p;
    }
    void Erase(int order)
    {
        // The cell is found from the stored position, not from the region, whose point may have
        // moved since. An unknown order is ignored, so erasing ends that were never inserted does
        // no harm.
        const auto at = FAt.find(order);
        if (at == FAt.end())
            return;
        FCells[Key(CellOf(at->second.x), CellOf(at->second.y))].erase(order);
        FAt.erase(at);
    }
    // The first end in order that lies nearer than `limit` to p in both axes; -1 when none.
    int First(TShapePoint p, double limit, TShapePoint *found) const
    {
        int best = -1;
        const int cx = CellOf(p.x), cy = CellOf(p.y);
        // The nine cells around p are enough, because a cell is at least as wide as the limit or
        // as the whole 16-bit range.
        for (int gy = cy - 1; gy <= cy + 1; ++gy)
            for (int gx = cx - 1; gx <= cx + 1; ++gx) {
                const auto cell = FCells.find(Key(gx, gy));
                if (cell == FCells.end())
                    continue;
                for (const int order : cell->second) {
                    // The set is sorted, so once an order reaches the best one found, the rest of
                    // this cell cannot win.
                    if (best != -1 && order >= best)
                        break;
                    const TShapePoint q = FAt.at(order);
                    if (std::abs(q.x - p.x) < limit && std::abs(q.y - p.y) < limit) {
                        best = order;
                        *found = q;
                        break;
                    }
                }
            }
        return best;
    }

private:
    // Rounds down for negative values too: with cells of 5, -1 and -5 fall into cell -1 and -6
    // into cell -2.
    int CellOf(int v) const { return v >= 0 ? v / FCell : -((-v + FCell - 1) / FCell); }
    // The cast to 32 bits keeps a negative gy from spreading its sign over the half that holds gx.
    static uint64_t Key(int gx, int gy) { return (uint64_t(uint32_t(gx)) << 32) | uint32_t(gy); }
    int FCell;
    std::unordered_map<uint64_t, std::set<int>> FCells;
    std::unordered_map<int, TShapePoint> FAt;
};

bool IsSnapKind(uint8_t kind)
{
    return kind == skLine || kind == skCurve || kind == skPolygon;
}

}   // namespace

// Makes the points ready for writing: snaps the ends of paths, then converts everything to file
// units. RestoreAfterSave has to follow, or the frame stays in file units.
void TBezierShapes::PrepareForSave()
{
    SavedPoints.clear();
    // A path end snaps to the first end (regions in order, first point before last own point)
    // of another line, curve or polygon nearer than 5 x Zoom in both axes; the point itself is
    // never its own target. Curve and polygon targets are taken after their stretch.
    const double limit = 5 * Zoom;
    auto hasEnds = [&](int j) {
        // A path needs one own point and its two box points, a line all four of its points;
        // shorter regions have no ends to compare.
        const auto [first, last] = ShapeRange(j);
        return IsSnapKind(Shapes[j].ShapeKind) && last - first + 1 >= (Shapes[j].ShapeKind == skLine ? 4 : 3);
    };
    auto endsOf = [&](int j) {
        const auto [first, last] = ShapeRange(j);
        // The last end of a path lies before its two box points, that of a line is its last point.
        return std::pair<int, int>{first, Shapes[j].ShapeKind == skLine ? last : last - 2};
    };
    // Cells wider than 65536 would gain nothing, as two 16-bit coordinates differ by 65535 at
    // most; the cap also keeps the value within an int.
    TEndGrid grid(static_cast<int>(std::min(std::ceil(limit), 65536.0)));
    auto insertEnds = [&](int j) {
        const auto [a, b] = endsOf(j);
        // The order numbers carry the priority: region 3 has 6 for its first end and 7 for its
        // last, and the lower number wins.
        grid.Insert(2 * j, ViewPoint(j, a));
        grid.Insert(2 * j + 1, ViewPoint(j, b));
    };
    if (limit > 0)
        for (int j = 0; j < Count; ++j)
            if (hasEnds(j))
                insertEnds(j);
    for (int i = 0; i < Count; ++i) {
        const uint8_t kind = Shapes[i].ShapeKind;
        // Lines serve as targets but are not moved themselves.
        if ((kind != skCurve && kind != skPolygon) || !hasEnds(i))
            continue;
        // The region's own ends move while it is worked on: they are taken as they stand.
        grid.Erase(2 * i);
        grid.Erase(2 * i + 1);
        // Has to come before the ends are read, as it changes the points that are compared and
        // stored.
        ApplyStretch(i);
        const auto [first, lastOwn] = endsOf(i);
        for (const int end : {first, lastOwn}) {
            if (!(limit > 0))
                break;
            const TShapePoint p = Points[end];
            TShapePoint target{};
            int best = grid.First(p, limit, &target);
            const int own[2] = {first, lastOwn};
            // The grid no longer holds this region, so its other end is tested here by the same
            // rule. That way a path whose ends nearly meet is closed. For the last end, the first
            // one is read where it has just been snapped to.
            for (int w = 0; w < 2; ++w) {
                const int order = 2 * i + w;
                if (own[w] == end || (best != -1 && order >= best))
                    continue;
                const TShapePoint q = ViewPoint(i, own[w]);
                if (std::abs(q.x - p.x) < limit && std::abs(q.y - p.y) < limit) {
                    best = order;
                    target = q;
                }
            }
            if (best != -1)
                Points[end] = target;
        }
        // The ends may have moved, so the box points no longer fit until they are worked out
        // again.
        RecomputeBox(i);
        if (limit > 0)
            insertEnds(i);
    }
    // Taken after the snapping and before the scaling: RestoreAfterSave undoes only the change of
    // units, and the snapped ends remain.
    SavedPoints = Points;
    const double scale = G().DesignScale;
    for (TShapePoint &p : Points) {
        // At a design scale of 0.5, a point at 100 is written as 200. Rounding loses the exact
        // value, which is why the points are kept and not scaled back.
        p.x = ToCoord(RoundInt(p.x / scale));
        p.y = ToCoord(RoundInt(p.y / scale));
    }
}

void TBezierShapes::RestoreAfterSave()
{
    // If points were added or deleted in between, the saved list no longer fits the records and is
    // left alone.
    if (SavedPoints.size() == Points.size())
        Points = SavedPoints;
}

void TBezierShapes::UpgradeShapes(double version)
{
    // Written as a negation so that a version that is not a number also leaves the frame
    // unchanged.
    if (!(version < 1.4))
        return;
    if (version == 1.0) {
        for (int i = 0; i < Count; ++i) {
            if (Shapes[i].ShapeKind != skRoundRect)
                continue;
            const TShapePoint a = GetShapePoint(i, 20), b = GetShapePoint(i, 8);
            const int e = (b.x - a.x) / 2, f = (b.y - a.y) / 2;
            // Half the shorter side between two opposite corners, in whichever order they lie.
            // From (10, 10) to (110, 60), e is 50 and f is 25, so r is 25 and the handle moves
            // right by 25.
            const int r = std::min(a.x + e - std::min(a.x, b.x), a.y + f - std::min(a.y, b.y));
            TShapePoint &handle = Points[Shapes[i].FirstPoint + 25];
            handle.x = ToCoord(handle.x + std::abs(r));
        }
    }
    if (version < 1.19) {
        for (int i = Count - 1; i >= 0; --i) {
            if (Shapes[i].ShapeKind != skEllipse)
                continue;
            Shapes[i].ContourMark = 1;
            CurrentTool = skEllipse;
            CurrentShape = i;
            // The corners are read before point 9 is overwritten below, since with all points
            // counted it would change them.
            const TShapePoint ll = LowerLeft(i, true), ur = UpperRight(i, true);
            Points[Shapes[i].FirstPoint + 9] = TShapePoint{ll.x, ur.y};
            BackupPoints.clear();
            SetShapeBounds(i, ll.x, ll.y, ur.x, ur.y);
            CurrentShape = -1;
            // The rebuild drags corner 3; no point stays hot in a frame just read.
            HotPoint = -1;
        }
    }
}

bool TBezierShapes::MirrorsRegion(int i) const
{
    return ViewSecondSide() && IsContour(i);
}

// These three take their values from FDrawing while it is set and otherwise from the global state,
// so code that asks them follows a drawing's own settings.
bool TBezierShapes::ViewSecondSide() const { return FDrawing ? FDrawing->SecondSide : G().SecondSideShown != 0; }
double TBezierShapes::ViewScale() const { return FDrawing ? FDrawing->Scale : double(G().DesignScale); }
bool TBezierShapes::ViewPlacing() const { return FDrawing ? FDrawing->Placing : G().PlacingMode != 0; }

QPoint TBezierShapes::ToWindow(int x, int y) const
{
    // The zoomed value is rounded before the whole-pixel offsets are added, so scrolling moves all
    // points by the same amount.
    return QPoint(RoundInt(x * Zoom) + DrawOffsetX + ScrollOriginX, RoundInt(y * Zoom) + DrawOffsetY + ScrollOriginY);
}

QPoint TBezierShapes::ToZoomed(int i, TShapePoint p) const
{
    // Mirrored in design units before zooming: with a frame 800 wide and Zoom 0.5, x = 100 becomes
    // 700 and then 350. Unlike ToWindow, this adds no offsets.
    const int x = MirrorsRegion(i) ? FrameWidth - p.x : p.x;
    return QPoint(RoundInt(x * Zoom), RoundInt(p.y * Zoom));
}
