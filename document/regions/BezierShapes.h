#pragma once
// The geometry of every region of one frame: one shape record per region over one shared list
// of 16-bit points, the shapes block of the design file, construction and editing from the
// mouse, hit tests, outline drawing, GDI regions and flattening.
#include "document/RenderContext.h"
#include "document/regions/RegionGlobals.h"
#include "foundation/state/TessaroGlobal.h"

#include <QPoint>
#include <QPointF>
#include <QRect>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

class QIODevice;
class TDc;

// Shape kinds of a region.
enum : uint8_t {
    skLine = 1,
    skRectangle = 2,
    skEllipse = 3,
    skRoundRect = 4,
    skCurve = 5,
    skPolygon = 6,
};

// Object kinds of a region (second-side kinds are 4, 5, 6, 8).
enum : uint8_t {
    okContour = 0,
    okLine = 1,
    okText = 2,
    okImage = 3,
    okLine2 = 4,
    okText2 = 5,
    okImage2 = 6,
    okCalendar = 7,
    okCalendar2 = 8,
};

// A shapes block that cannot be read or written: short read, write error or damaged content.
class EShapesBlockError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An edit that would take the geometry past what the 16-bit shapes block can hold.
class EShapesLimitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Result of the point and handle hit test of the current region.
struct THitResult {
    int Index = -1;   // point index, a negative handle code, or -1
    int Kind = 0;     // 0 point, 1 bounding-box corner, 2 rotation handle
};

// Pens the outline drawing uses; the document and the main window make them once.
struct TOutlinePens {
    uint32_t ContourColour = 0x000000;
    uint32_t TextColour = 0x0000FF;
    uint32_t ImageColour = 0xFF0000;
};

class TBezierShapes {
public:
    // FirstPoint is a signed 16-bit index in the design file: a frame whose points cannot be
    // addressed so is kept in memory but refused when saved.
    static constexpr int MaxFirstPoint = 32767;
    static constexpr int MaxShapeCount = 32767;
    static constexpr int MaxPointCount = 1 << 20;
    // A flattened outline stops growing past this many points: a path of a damaged or hostile
    // design file, edge after edge across the whole 16-bit range, would otherwise need memory
    // in proportion to the sum of its edge lengths.
    static constexpr int MaxOutlinePoints = 1 << 20;

    TBezierShapes();
    ~TBezierShapes();
    TBezierShapes(const TBezierShapes &) = delete;
    TBezierShapes &operator=(const TBezierShapes &) = delete;

    // ---- fields (public: the frame and the objects address regions by index) ----
    int32_t FrameRotation = 0;
    int32_t HotPoint = -1;
    int32_t ScrollOriginX = 0, ScrollOriginY = 0;
    int32_t DrawOffsetX = 0, DrawOffsetY = 0;
    int32_t CurrentShape = -1;
    int32_t Count = 0;
    double Zoom = 1.0;
    int32_t FrameWidth = 0, FrameHeight = 0;
    uint8_t CurrentTool = 0;
    std::vector<int16_t> Outsets;
    std::vector<QPoint> Scratch;
    uint8_t PolyDrawing = 0;
    std::vector<TShapeRecord> Shapes;
    std::vector<TShapePoint> Points;
    std::vector<TShapePoint> SavedPoints;
    std::vector<TShapePoint> BackupPoints;
    int32_t HotOffset = -1;
    uint8_t ReadyToCreate = 0;
    uint8_t RedrawCurve = 0;
    int16_t RotationCentreX = -1000, RotationCentreY = -1000;
    double StartAngle = 0.0;

    // A drawing of the regions under way: while it lasts, the geometry's view (the side drawn,
    // the design scale, placing or editing) is the drawing's context; editing and hit tests
    // outside a drawing take the program's state.
    class TDrawingScope {
    public:
        TDrawingScope(TBezierShapes &shapes, const TRenderContext &context)
            : FShapes(shapes), FPrevious(shapes.FDrawing)
        {
            shapes.FDrawing = &context;
        }
        ~TDrawingScope() { FShapes.FDrawing = FPrevious; }
        TDrawingScope(const TDrawingScope &) = delete;
        TDrawingScope &operator=(const TDrawingScope &) = delete;

    private:
        TBezierShapes &FShapes;
        const TRenderContext *FPrevious;
    };
    bool ViewSecondSide() const;
    double ViewScale() const;
    bool ViewPlacing() const;

    // ---- records, points and bookkeeping ----
    void Clear();
    void AddPoint(int x, int y);
    std::pair<int, int> ShapeRange(int i) const;
    TShapePoint GetShapePoint(int i, int k) const;
    void SaveShapes(QIODevice &file) const;
    void LoadShapes(QIODevice &file);
    void Assign(const TBezierShapes &other);
    void CopyViewState(const TBezierShapes &other);
    void AppendShapeFrom(const TBezierShapes &other, int i);
    void ScaleShape(int i, float fy, float fx);
    void CopySelectedToClipboard(bool withCalendars) const;
    void PasteFromClipboard(bool keepTool, bool keepSides);
    int ClipboardCount() const;
    uint8_t ClipboardObjectKind(int i) const;
    void DeleteSelected(bool withCalendars);
    void DeletePoints(int from, int to);
    void SetContourMark(int i, uint8_t mark);
    void SelectAllContours();
    void MakeAllFirstSide();
    void ToggleSide(int i);
    bool IsOtherSide(int i) const;
    TShapePoint LowerLeft(int i, bool allPoints) const;
    TShapePoint UpperRight(int i, bool allPoints) const;
    TShapePoint BoxLowerLeft(int i) const;
    TShapePoint ShapeCentre(int i) const;
    std::pair<TShapePoint, TShapePoint> CurveBounds(int i) const;
    TShapePoint StartPointOrMin(int i, bool whole) const;
    TShapePoint EndPointOrMax(int i, bool whole) const;
    QRect FrameContentBounds(bool allRegions) const;   // left, top, right, bottom as QRect(QPoint, QPoint)
    TArrWord FindOverlapping(const TArrWord &regions) const;
    void PrepareForSave();
    void RestoreAfterSave();
    void UpgradeShapes(double version);

    // ---- construction and editing ----
    bool SetShapeTool(int tool);
    bool MouseDown(int x, int y, bool noCreate);
    void BeginNewShape();
    void AddShapePoints(int x, int y, double zoom);
    void DragPoint(int x, int y);
    void EndEdit(bool resetTool, bool clearMarks);
    void EndRotation(bool force);
    void UpdatePolyDrawing(int first, int last);
    void MoveSelected(int dx, int dy);
    void ShiftShape(int dx, int dy, int i);
    void MirrorShape(int axis, int i);
    void ChangeShapeKind(int i, int kind);
    void SetShapeBounds(int i, int left, int bottom, int right, int top);
    void AddShapeFromSpec(const TShapeSpec &spec);
    void AddShapeRegion(int kind, float width, float height);
    void RotateAll(int cx, int cy, double angle);
    int SetRoundRectRadius(int i, int r);
    void RestoreFromBackup();
    void ApplyStretch(int i);
    void RecomputeBox(int i);
    std::pair<double, double> StretchFactors(int i) const;   // sx, sy
    std::pair<int, int> SnapToEndPoint(int x, int y, bool includeOwn) const;
    double ShapeAngle(int i) const;
    static double PointerAngle(QPoint centre, QPoint p);

    // Design-position drags (DragPoint converts from window pixels and dispatches to these).
    void DragLineEnd(int x, int y);
    void DragPolyPoint(int x, int y, bool smooth);
    void DragBoxCorner(int x, int y);
    void DragRectCorner(int x, int y);
    void RotateDrag(int x, int y);
    void DragRoundRect(int x, int y);

    // ---- hit tests and selection ----
    THitResult HitTestCurrentShape(int x, int y, bool setHot);
    int HitPoint(int x, int y, int step, int last, int start) const;
    bool HandleKind(int region, int code) const;
    bool HitTestRegions(int x, int y, bool select);
    bool HitTestRegionsProbe(int x, int y, bool allowWhileDrawing);
    bool HitLine(int x, int y, int i) const;
    bool IsClosedPath(int i) const;
    bool HitsShortPath(int i, int x, int y);
    void SelectInRect(int x1, int y1, int y2, int x2);
    int SelectedCount();
    QPoint RotationHandlePosition(int i) const;   // zoomed design space

    // ---- flattening ----
    void FlattenShape(int i, double scale);
    void FlattenToWindow(int i, double scale);
    void ControlPointsToScratch(int i, bool toWindow);
    QRect RoundRectGeometry(int *corner) const;   // from Scratch; QRect(left, top, right, bottom)
    int RoundRectCornerHint(int i);

    // ---- drawing and GDI regions ----
    void DrawOutlines(TDc &dc, const TRenderContext &context, int mode, bool marksOnly, bool withObjects, bool dragging);
    // The same with the program's drawing state.
    void DrawOutlines(TDc &dc, int mode, bool marksOnly, bool withObjects, bool dragging);
    void SelectOutlinePen(TDc &dc, int i, bool withObjects);
    void DrawShapeOutline(TDc &dc, int i);
    void DrawHandle(TDc &dc, const QRect &r);
    // With a dc the region becomes its clip, in placing mode cut to the context's frame clip.
    std::unique_ptr<TRegion> MakeRegion(TDc *dc, int i, bool square, const TRenderContext *context = nullptr);
    std::unique_ptr<TRegion> MakePolygonRegion();
    void DrawDashed(TDc &dc, int i, int width);
    void ExtendUpdateRect();
    bool TouchesUpdateRect(int i, const TUpdateRect &update) const;
    bool TouchesUpdateRect(int i) const;   // against the program's update rectangle

    // ---- closed contours ----
    // Colour -1 narrows the context's frame clip to the inside of the closed contours.
    bool FillOutsideContours(TDc &dc, TRenderContext &context, int32_t colour);
    bool FillOutsideContours(TDc &dc, int32_t colour);   // with the program's drawing state

    // The pens of the outline drawing (colours of the document).
    TOutlinePens Pens;

    // ---- helpers shared by the parts of the unit ----
    int OwnLast(int i) const;                              // last own point (box points excluded)
    bool IsContour(int i) const { return Shapes[i].ObjectKind == okContour; }
    bool MirrorsRegion(int i) const;
    TShapePoint StretchedPoint(int i, int index) const;    // a point through the pending stretch
    TShapePoint ViewPoint(int i, int index) const;         // stretched when DesignScale <= 1
    std::vector<TShapePoint> ViewOwnPoints(int i) const;   // own points, stretched when DesignScale <= 1
    QPoint ToWindow(int x, int y) const;
    QPoint ToZoomed(int i, TShapePoint p) const;           // mirrored when needed, then zoomed
    QRect ViewExtent(int i) const;                         // own points as drawn, design pixels

private:
    const TRenderContext *FDrawing = nullptr;
    struct TStretch {
        TShapePoint C1, C2;
        int Mx = 0, My = 0;
        double Sx = 1.0, Sy = 1.0;
        int MinX = 0, MinY = 0;
        bool Identity = true;
    };
    TStretch ComputeStretch(int i) const;
    TShapePoint MapStretch(const TStretch &s, TShapePoint p) const;
    void ShiftFirstPointsAfter(int i, int delta);
    void CheckPointSpace(int i, int extra) const;
    void InsertPoints(int at, const std::vector<TShapePoint> &pts);
    void AddPolyPoint(int x, int y, bool smooth);
    void AlignControl(int control, int s, int r);
    void RebuildRectangleSides(int first);
    void PlaceRoundRectOutline(int first);
    void AddShapePointsAt(int dx, int dy);
    void DeselectAll();
    void ValidateLoaded(int pointCount) const;
    void FlattenRectangle(int i);
    void FlattenEllipse(int i, double scale);
    void FlattenRoundRect(int i);
    void FlattenCurve(int i);
    void FlattenPolygon(int i);
    bool PointerNearExtent(int i, QPoint windowPoint, int margin) const;
    void DrawPathShape(TDc &dc, int i, int mode, bool dragging);
    void DrawSimpleShape(TDc &dc, int i, int mode, bool dragging);
    void DrawRoundRectShape(TDc &dc, int i, int mode, bool dragging);
};

// Shared geometry routines, exact to the pixel.
void AppendBresenhamLine(std::vector<QPoint> &out, QPoint from, QPoint to, bool skipFirst = false);
std::vector<QPoint> MidpointEllipseQuadrant(int a, int b);   // (0, b) .. (a, 0)
std::vector<QPoint> MidpointCircleQuadrant(int r);           // (0, r) .. (r, 0)
void AppendCubicSegment(std::vector<QPoint> &out, QPointF p0, QPointF p1, QPointF p2, QPointF p3);
