#pragma once
// The region of a text layer as pixels: four corners (top-left, top-right, bottom-right,
// bottom-left of the region as placed, turned with it), the outline as the ordered pixel
// positions along its border, the angle, and for a free curve its Bezier control points kept
// relative to the centre, with a scale. The text walks the outline; the text tool drags the
// control points.
#include <QPoint>
#include <QRect>
#include <QVector>
#include <algorithm>
#include <array>
#include <iterator>
#include <utility>
#include <vector>

class TDc;
struct TViewRec;

using tArrPointShape = QVector<QPoint>;
using TShapeCorners = std::array<QPoint, 4>;

// The inclusive bounding rectangle of points; there must be at least one.
template <typename TPoints>
QRect PointsBox(const TPoints &Points)
{
    auto P = std::begin(Points);
    int L = P->x(), R = L, T = P->y(), B = T;
    for (; P != std::end(Points); ++P) {
        L = std::min(L, P->x());
        R = std::max(R, P->x());
        T = std::min(T, P->y());
        B = std::max(B, P->y());
    }
    return QRect(QPoint(L, T), QPoint(R, B));
}

// Region types of a text layer.
enum TTextShapeType : int { shapeRectangle = 0, shapeEllipse = 1, shapeCurve = 2 };

class tRasterShape {
public:
    tRasterShape();

    TShapeCorners Corners{};
    tArrPointShape Outline;
    float Angle = 0;                 // degrees, counter-clockwise on screen
    tArrPointShape ControlPoints;    // relative to Centre(); 3k + 1 points for k segments
    double ScaleX = 1, ScaleY = 1;

    // A shape whose box, or whose curve's absolute control points, span more than this many
    // pixels in either direction is not built (its outline stays empty): no text layer can be
    // larger than the imaging layer's bitmaps.
    static constexpr int MaxExtent = 65535;
    // Sampling a curve stops with an empty outline past this many points.
    static constexpr int MaxOutlinePoints = 4'000'000;

    // ((corner 0 + corner 2) div 2), halves truncated towards zero.
    QPoint Centre() const;

    void Build(int Type, const TShapeCorners &NewCorners, bool Reverse);
    void BuildAt(int Type, const TShapeCorners &NewCorners, bool Reverse, float NewAngle);
    void Rotate(float ToAngle);
    void Offset(int DX, int DY);
    // The bounding rectangle of the outline, inclusive; (0, 0, 1, 1) for an empty outline.
    QRect Bounds() const;
    // Angle 0, the given scale, Points (absolute image points) as control points; the outline
    // is sampled from them and, when not empty, the corners become its bounding rectangle's and
    // the control points are made relative to the new centre.
    // Sampled, when given, is the outline SampleCurve gave for the same points and scale; it
    // becomes the outline (Sampled takes the old one's storage).
    TShapeCorners SetControlPoints(const tArrPointShape &Points, double NewScaleY, double NewScaleX,
                                   tArrPointShape *Sampled = nullptr);
    // The outline SetControlPoints samples for these points and scale, into Out (whose storage
    // is reused).
    static void SampleCurve(const tArrPointShape &Points, double NewScaleY, double NewScaleX, tArrPointShape &Out);
    // The absolute points SetControlPoints samples the outline from.
    static tArrPointShape CurvePoints(const tArrPointShape &Points, double NewScaleY, double NewScaleX);
    tArrPointShape AbsoluteControlPoints() const;
    // Length of one cubic Bezier segment by halving until each piece is flat to a pixel.
    static int CurveLength(const QPointF &P0, const QPointF &P1, const QPointF &P2, const QPointF &P3);
    // CurveLength(...) < Length, measuring no further than needed.
    static bool CurveShorterThan(const QPointF &P0, const QPointF &P1, const QPointF &P2, const QPointF &P3, double Length);
    void ScaleCurveToLength(double Length);
    void Assign(const tRasterShape &Source) { *this = Source; }
    void Clear();

    // Control-point handles of the text tool, in view coordinates.
    static int HandleHalfSize(const TViewRec &View);
    void DrawControlPoints(TDc &Dc, const TViewRec &View, int Picked) const;
    int HitControlPoint(int X, int Y, const TViewRec &View) const;
    void MoveControlPoint(int X, int Y, int Index, const TViewRec &View);

    // Pixel length of an outline: the sum of the steps between its points.
    static double OutlineLength(const tArrPointShape &Points, int From = 0);

private:
    void BuildRectangle();
    void BuildEllipse();
    void BuildCurve();
};

// Samples the outline of a curve through absolute control points a part at a time, as
// tRasterShape builds it, for a reader that looks along it before all of it is needed.
class tCurveSampler {
public:
    // Out gets the outline's size (its storage reused) and receives the samples.
    void Start(const tArrPointShape &AbsolutePoints, tArrPointShape &Out);
    int Size() const { return FSize; }
    int Done() const { return FDone; }
    // Samples until Count points (at most Size) are there.
    void SampleTo(int Count);
    // Where a walk along the outline ends, sampling it only a little ahead of the walk: from
    // the first point, each step goes on to the first point farther from where it stands than
    // the square root of its reach. The index of the point the last step reaches, or Size()
    // when the outline ends first.
    int Walk(const std::vector<qint64> &Reaches);
    // A.Walk(Reaches) and B.Walk(Reaches), the two walks' steps taken side by side.
    static std::pair<int, int> WalkBoth(tCurveSampler &A, tCurveSampler &B, const std::vector<qint64> &Reaches);

private:
    friend struct tCurveWalk;
    struct TSegment {
        QPointF P0, P1, P2, P3;
        int N, At;
    };
    std::vector<TSegment> FSegments;
    size_t FSegment = 0;
    int FDone = 0, FSize = 0;
    QPoint *FOut = nullptr;
};

// Image point to view point with the view's scale (rounded) and its screen origin.
QPoint TextViewPoint(const QPoint &P, const TViewRec &View);
