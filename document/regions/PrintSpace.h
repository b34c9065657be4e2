#pragma once
// Closed outlines among the contour regions of a frame: which contours join into loops, and the
// fill of everything outside them (or the clip to their inside).
#include <cstdint>
#include <vector>

#include <QPoint>

class TBezierShapes;
class TDc;
struct TRenderContext;

using TArraySmallInt = std::vector<int16_t>;

class TPrintSpace {
public:
    // The search for loops through one region stops after this many steps, so that a frame
    // drawn as a dense net of contour lines cannot hang the rendering; the shortest loop found
    // until then is kept.
    static constexpr int MaxSearchSteps = 20000;
    // And the searches of all regions of one analysis together stop after this many, so that
    // thousands of contours in one long chain cannot keep it going either; loops of one or two
    // regions are still found after that.
    static constexpr int MaxTotalSearchSteps = 1 << 21;
    // At most this many link entries over all regions: many contours meeting in one point link
    // every pair of them, which a damaged file could push to billions of entries.
    static constexpr int MaxLinks = 1 << 20;

    void SetShapes(TBezierShapes *shapes, int frameWidth, int frameHeight);
    void SetPoints() {}   // the points are read through the shapes
    // Links the end points of the contour paths, then finds the loops (sets every ContourMark).
    void BuildLinks();
    // colour -1 narrows the clip region to the inside of the loops, any other paints outside them.
    // Colour -1 narrows the context's frame clip to the inside of the loops and selects it;
    // any other colour fills the frame's cell outside them.
    void FillOrClip(TDc &dc, TRenderContext &context, int32_t colour);

    const std::vector<std::vector<int>> &Loops() const { return FLoops; }
    const std::vector<TArraySmallInt> &StartLinks() const { return FStartLinks; }
    const std::vector<TArraySmallInt> &EndLinks() const { return FEndLinks; }
    // The outline of one loop in design pixels, its members joined in chain order.
    std::vector<QPoint> LoopPolygon(size_t loop);

private:
    void FindLoops();
    std::vector<int> ShortLoopThrough(int i);
    void Search(int region, bool leaveByEnd, int target, std::vector<int> &path, std::vector<int> &best, int &steps);

    int FFrameWidth = 0;
    int FFrameHeight = 0;
    TBezierShapes *FShapes = nullptr;
    std::vector<TArraySmallInt> FStartLinks;
    std::vector<TArraySmallInt> FEndLinks;
    std::vector<std::vector<int>> FLoops;
    std::vector<char> FVisited;
    std::vector<char> FAtStart;   // regions touching the start of the region being searched
};
