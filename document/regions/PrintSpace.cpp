// Closed-contour analysis and the outside fill of a frame.
#include "document/regions/PrintSpace.h"

#include "document/regions/BezierShapes.h"
#include "document/regions/BezierShapesMath.h"
#include "platform/gdi/Dc.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

using namespace shapemath;

namespace {

bool IsPathKind(uint8_t kind)
{
    return kind == skLine || kind == skCurve || kind == skPolygon;
}

int LinkRegion(int v)
{
    return v > 0 ? v - 1 : -v - 1;
}

}   // namespace

void TPrintSpace::SetShapes(TBezierShapes *shapes, int frameWidth, int frameHeight)
{
    FShapes = shapes;
    FFrameWidth = frameWidth;
    FFrameHeight = frameHeight;
}

void TPrintSpace::BuildLinks()
{
    TBezierShapes &s = *FShapes;
    const int n = s.Count;
    FStartLinks.assign(n, {});
    FEndLinks.assign(n, {});
    auto linkable = [&](int i) {
        if (!s.IsContour(i) || !IsPathKind(s.Shapes[i].ShapeKind))
            return false;
        if (s.Shapes[i].ShapeKind == skLine)
            return true;
        const auto [first, last] = s.ShapeRange(i);
        return last - 2 - first + 1 > 1;
    };
    std::vector<TShapePoint> starts(n), ends(n);
    std::vector<char> linked(n, 0);
    for (int i = 0; i < n; ++i) {
        if (!linkable(i))
            continue;
        linked[i] = 1;
        const auto [first, last] = s.ShapeRange(i);
        starts[i] = s.ViewPoint(i, first);
        ends[i] = s.ViewPoint(i, s.Shapes[i].ShapeKind == skLine ? first + 3 : last - 2);
    }
    // Only regions that share an end point can link, so each region is compared with those
    // found under its two end points rather than with every region before it.
    std::unordered_map<uint32_t, std::vector<int>> byPoint;
    auto key = [](TShapePoint p) { return (uint32_t(uint16_t(p.x)) << 16) | uint16_t(p.y); };
    for (int i = 0; i < n; ++i) {
        if (!linked[i])
            continue;
        byPoint[key(starts[i])].push_back(i);
        if (ends[i] != starts[i])
            byPoint[key(ends[i])].push_back(i);
    }
    // Links come in pairs (one entry at each of the two regions); past the limit no more are made.
    int entries = 0;
    auto room = [&] { return entries + 2 <= MaxLinks ? (entries += 2, true) : false; };
    std::vector<int> candidates;
    for (int i = 0; i < n && entries + 2 <= MaxLinks; ++i) {
        if (!linked[i])
            continue;
        // The regions up to i under either end point, in region order, each once.
        const std::vector<int> &atStart = byPoint[key(starts[i])];
        const std::vector<int> &atEnd = byPoint[key(ends[i])];
        candidates.clear();
        std::set_union(atStart.begin(), std::upper_bound(atStart.begin(), atStart.end(), i), atEnd.begin(),
                       std::upper_bound(atEnd.begin(), atEnd.end(), i), std::back_inserter(candidates));
        for (const int j : candidates) {
            if (s.Shapes[j].ShapeKind == skLine && j == i)
                continue;
            const TShapePoint si = starts[i], ei = ends[i], sj = starts[j], ej = ends[j];
            if (si == sj && j < i && room()) {
                FStartLinks[i].push_back(int16_t(j + 1));
                FStartLinks[j].push_back(int16_t(i + 1));
            }
            if (si == ej && room()) {
                FStartLinks[i].push_back(int16_t(-j - 1));
                FEndLinks[j].push_back(int16_t(i + 1));
            }
            if (ei == sj && room()) {
                FEndLinks[i].push_back(int16_t(j + 1));
                FStartLinks[j].push_back(int16_t(-i - 1));
            }
            if (ei == ej && j < i && room()) {
                FEndLinks[i].push_back(int16_t(-j - 1));
                FEndLinks[j].push_back(int16_t(-i - 1));
            }
        }
    }
    FindLoops();
}

// A depth-first search with its own stack rather than the call stack: a chain of contours can
// make the path as long as the step budget, deeper than a thread's stack allows.
void TPrintSpace::Search(int region, bool leaveByEnd, int target, std::vector<int> &path, std::vector<int> &best,
                         int &steps)
{
    struct TFrame {
        const TArraySmallInt *Links;
        size_t Next;
    };
    std::vector<TFrame> stack;
    const auto enter = [&](int r, bool byEnd) {
        if (++steps > MaxSearchSteps)
            return false;
        stack.push_back({byEnd ? &FEndLinks[r] : &FStartLinks[r], 0});
        return true;
    };
    // Every frame above the first stands for one region pushed onto the path and marked.
    const auto leaveRegion = [&] {
        FVisited[path.back()] = 0;
        path.pop_back();
    };
    const auto unwind = [&] {
        for (size_t k = 1; k < stack.size(); ++k)
            leaveRegion();
    };
    if (!enter(region, leaveByEnd))
        return;
    while (!stack.empty()) {
        TFrame &frame = stack.back();
        if (frame.Next == frame.Links->size()) {
            stack.pop_back();
            if (stack.empty())
                break;
            leaveRegion();
            if (steps > MaxSearchSteps) {
                unwind();
                return;
            }
            continue;
        }
        const int16_t v = (*frame.Links)[frame.Next++];
        const int next = LinkRegion(v);
        if (next == target) {
            if (best.empty() || path.size() + 1 < best.size()) {
                best = path;
                best.push_back(target);
            }
            continue;
        }
        if (FVisited[next])
            continue;
        FVisited[next] = 1;
        path.push_back(next);
        if (!enter(next, v > 0)) {
            leaveRegion();
            unwind();
            return;
        }
    }
}

void TPrintSpace::FindLoops()
{
    TBezierShapes &s = *FShapes;
    const int n = s.Count;
    FLoops.clear();
    FVisited.assign(n, 0);
    FAtStart.assign(n, 0);
    for (int i = 0; i < n; ++i)
        s.Shapes[i].ContourMark = 0;
    long long totalSteps = 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t kind = s.Shapes[i].ShapeKind;
        if (IsPathKind(kind)) {
            if (FStartLinks[i].empty() || FEndLinks[i].empty() || s.Shapes[i].ContourMark)
                continue;
            std::vector<int> best = ShortLoopThrough(i);
            // A loop of one or two regions is never beaten by one the search finds (those have
            // at least three), so the search only runs without one. Every pair of links counts
            // as a step, so that two long link lists cannot keep the search of one region going.
            const bool search = best.empty() && totalSteps < MaxTotalSearchSteps;
            int steps = 0;
            for (size_t ci = 0; search && ci < FEndLinks[i].size() && steps <= MaxSearchSteps; ++ci) {
                const int16_t c = FEndLinks[i][ci];
                const int d = LinkRegion(c);
                if (d == i)
                    continue;
                for (size_t fi = 0; fi < FStartLinks[i].size() && ++steps <= MaxSearchSteps; ++fi) {
                    const int e = LinkRegion(FStartLinks[i][fi]);
                    std::vector<int> path{i, d};
                    FVisited[i] = FVisited[d] = 1;
                    Search(d, c > 0, e, path, best, steps);
                    FVisited[i] = FVisited[d] = 0;
                }
            }
            totalSteps += steps;
            if (!best.empty()) {
                FLoops.push_back(best);
                for (int m : best)
                    s.Shapes[m].ContourMark = 1;
            }
        } else if (s.IsContour(i)) {
            FLoops.push_back({i});
            s.Shapes[i].ContourMark = 1;
        }
    }
}

// The loop that an end link and a start link of region i close by themselves: [i] for a path
// closed in itself, else [i, d] for the first end link (in link order) whose region d also
// touches the start of i; empty when there is none.
std::vector<int> TPrintSpace::ShortLoopThrough(int i)
{
    std::vector<int> marked;
    for (int16_t f : FStartLinks[i]) {
        const int e = LinkRegion(f);
        if (!FAtStart[e]) {
            FAtStart[e] = 1;
            marked.push_back(e);
        }
    }
    std::vector<int> loop;
    for (int16_t c : FEndLinks[i]) {
        const int d = LinkRegion(c);
        if (!FAtStart[d])
            continue;
        if (d == i) {
            loop = {i};
            break;
        }
        if (loop.empty())
            loop = {i, d};
    }
    for (int e : marked)
        FAtStart[e] = 0;
    return loop;
}

std::vector<QPoint> TPrintSpace::LoopPolygon(size_t loop)
{
    TBezierShapes &s = *FShapes;
    std::vector<QPoint> polygon;
    for (int member : FLoops[loop]) {
        s.FlattenShape(member, 1.0);
        std::vector<QPoint> piece = s.Scratch;
        s.Scratch.clear();
        if (piece.empty())
            continue;
        if (polygon.empty() || piece.front() == polygon.back()) {
            polygon.insert(polygon.end(), piece.begin(), piece.end());
        } else if (piece.back() == polygon.back()) {
            polygon.insert(polygon.end(), piece.rbegin(), piece.rend());
        } else if (piece.front() == polygon.front()) {
            std::reverse(piece.begin(), piece.end());
            polygon.insert(polygon.begin(), piece.begin(), piece.end());
        } else {
            polygon.insert(polygon.begin(), piece.begin(), piece.end());
        }
    }
    return polygon;
}

void TPrintSpace::FillOrClip(TDc &dc, TRenderContext &context, int32_t colour)
{
    TBezierShapes &s = *FShapes;
    // Only the device's pixels are clipped or filled: contours that reach far beyond it (a
    // damaged file) would otherwise make regions of millions of rows.
    TRegionBuild build;
    const QSize device = dc.DeviceSize();
    if (!device.isEmpty())
        build.Within = QRect(QPoint(0, 0), device);
    std::optional<TRegion> combined;
    for (size_t l = 0; l < FLoops.size(); ++l) {
        std::vector<QPoint> polygon = LoopPolygon(l);
        for (QPoint &p : polygon)
            p = s.ToWindow(p.x(), p.y());
        QPolygon poly;
        const int count = static_cast<int>(polygon.size());
        const int step = count > 16300 ? (count - 1) / 16300 + 1 : 1;
        const int taken = count / step;
        for (int k = 0; k < taken; ++k)
            poly.append(polygon[size_t(k) * step]);
        const TRegion region = TRegion::FromPolygon(poly, pfAlternate, build).value_or(TRegion());
        combined = combined ? combined->Combined(region, rcXor) : region;
    }
    if (!combined)
        combined = TRegion();
    std::optional<TRegion> &clip = context.FrameClip;
    if (colour == -1) {
        clip = clip ? clip->Combined(*combined, rcAnd) : *combined;
    } else {
        const int cellW = G().Param.FrameWidth, cellH = G().Param.FrameHeight;
        const int top = s.DrawOffsetY + s.ScrollOriginY;
        const int bottom = RoundInt(cellH * s.Zoom + top);
        const int left = context.SecondSide
                             ? RoundInt((FFrameWidth - cellW) * s.Zoom) + s.DrawOffsetX + s.ScrollOriginX
                             : s.DrawOffsetX + s.ScrollOriginX;
        const int right = RoundInt(cellW * s.Zoom + left);
        const QRect cell = QRect(QPoint(left, top), QPoint(right + 1, bottom + 1)).normalized().intersected(build.Within);
        const TRegion outside = TRegion::FromRect(cell).Combined(*combined, rcDiff);
        dc.SelectClipRgn(&outside);
        dc.FillRect(left, top, right + 2, bottom + 2, TBrush(static_cast<TColorRef>(colour)));
    }
    dc.SelectClipRgn(clip ? &*clip : nullptr);
}

bool TBezierShapes::FillOutsideContours(TDc &dc, int32_t colour)
{
    TRenderContext context = ProgramRenderContext();
    return FillOutsideContours(dc, context, colour);
}

bool TBezierShapes::FillOutsideContours(TDc &dc, TRenderContext &context, int32_t colour)
{
    const TDrawingScope drawing(*this, context);
    TPrintSpace space;
    space.SetShapes(this, FrameWidth, FrameHeight);
    space.SetPoints();
    space.BuildLinks();
    bool marked = false;
    for (int i = 0; i < Count; ++i)
        marked = marked || (IsContour(i) && Shapes[i].ContourMark);
    if (marked)
        space.FillOrClip(dc, context, colour);
    return marked;
}
