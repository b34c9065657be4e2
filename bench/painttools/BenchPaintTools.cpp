// The painting and picking tools on a 6000 x 4000 layer, each against a peer at its own thread
// count, in the same run:
// - a magic fill over half the picture against cv::floodFill (4-connected, fixed range, the
//   tolerance as both differences) on the opaque picture's BGR copy: ratio <= 1.0;
// - a magic-wand click with its selection region against cv::floodFill with
//   FLOODFILL_MASK_ONLY: ratio <= 1.5;
// - a shape stretched to 4000 x 3000 at opacity 50, and a line of weight 255, against QPainter
//   filling the same outline into an ARGB32 image: ratio <= 1.5 each;
// - a goo stroke of 1,000 steps of radius 100 against cv::remap (bilinear) of the same dab
//   squares with the same displacements: ratio <= 1.5, and the stroke's displacement at most
//   32 MB beside the layer's copy.
// Each case runs once a round beside its peer, and a ratio is the median over the rounds of the
// case's run over its peer's run of the same round; the ratios are printed against their limits
// and the program exits with 1 when one is missed.
#include "bench/common/FastestReporter.h"
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreTypes.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/tools/GeometricalObjects.h"
#include "imageeditor/core/tools/GooObject.h"
#include "imageeditor/core/tools/LineObject.h"
#include "imageeditor/core/tools/MagicFillObject.h"
#include "imageeditor/core/tools/MagicLassoObject.h"
#include "imageeditor/core/tools/StrokeStamp.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/MetafileRecorder.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

// 24 million pixels, or 96 MB for one 32-bit copy. The layer, its saved original and the stroke
// buffer are each this size.
constexpr int Width = 6000;
constexpr int Height = 4000;
constexpr int Tolerance = 10;
// The halves differ by 96 in red (0x20 to 0x80), 64 in green and 96 in blue, far beyond the
// tolerance of 10. A fill seeded at (10, 10) therefore stops at x = 3000 and covers 12 million
// pixels.
constexpr TColor32 Left = 0xFF204080u, Right = 0xFF808020u;

// A document of one layer, left half and right half in two colours, as the context sees it.
struct TDocument {
    QTemporaryDir Temp;
    // The context holds raw pointers to the layers, the selection and the stroke buffer below, so
    // a document must stay at one address and must not be copied or moved once it is built.
    TConnectorObject C;
    TLayerList Layers;
    LBitmap Stroke;
    LBitmap Original;
    std::unique_ptr<TSelectionObject> Selection;
    TBitmapObject *Layer = nullptr;

    TDocument()
    {
        CoreGlobals().TempFolder = Temp.path() + u'/';
        auto L = std::make_unique<TBitmapObject>();
        CreateBitmap32(L->LeadBitmap, Width, Height, Left);
        for (int Y = 0; Y < Height; ++Y) {
            auto *Row = reinterpret_cast<TColor32 *>(L->LeadBitmap.Row(Y));
            std::fill(Row + Width / 2, Row + Width, Right);
        }
        L->Rect = QRect(0, 0, Width, Height);
        // The raw pointer is taken before the move. Layers then owns the object, whose address
        // does not change.
        Layer = L.get();
        Layers.push_back(std::move(L));
        CreateBitmap32(Original, Width, Height);
        // A plain block copy works because both bitmaps were created by the same call with the
        // same width and height, so their rows line up.
        std::memcpy(Original.Bits(), Layer->LeadBitmap.Bits(), Original.DataSize());
        CreateBitmap32(Stroke, Width, Height, clEmpty32);
        Selection = std::make_unique<TSelectionObject>(C);
        Selection->ResizeMask(Width, Height);
        C.Layers = &Layers;
        C.Selection = Selection.get();
        C.StrokeBuffer = &Stroke;
        C.View.ScaleX = C.View.ScaleY = 1;
        UpdateViewInverse(C.View);
        C.View.ImageRect = QRect(0, 0, Width, Height);
        C.View.ScreenRect = C.View.ImageRect;
        C.DocumentRect = C.View.ImageRect;
        C.ForeColor = 0xFFFF0000u;
        Sync();
    }
    // Copies the layer's rectangle, bitmap pointer and size into the context, which does not
    // follow the layer by itself. It must run after a change to any of these, and it also clears
    // the status left by the previous tool.
    void Sync()
    {
        C.LayerIndex = 0;
        C.LayerID = Layer->ID;
        C.LayerRect = Layer->Rect;
        C.LayerBitmap = &Layer->LeadBitmap;
        C.LayerWidth = Layer->LeadBitmap.Width;
        C.LayerHeight = Layer->LeadBitmap.Height;
        C.Status = scOk;
    }
    // Puts the pixels, the layer's rectangle and the stroke buffer back to their starting state.
    // It copies 96 MB, so the cases call it while timing is paused. The selection is not touched;
    // a case that changes it must reset it itself.
    void Restore()
    {
        // A tool may leave a bitmap of another size; without this check the copy below would run
        // past its end or leave the rows misaligned.
        if (Layer->LeadBitmap.Width != Width || Layer->LeadBitmap.Height != Height)
            CreateBitmap32(Layer->LeadBitmap, Width, Height);
        std::memcpy(Layer->LeadBitmap.Bits(), Original.Bits(), Original.DataSize());
        Layer->Rect = QRect(0, 0, Width, Height);
        if (Stroke.Width != Width || Stroke.Height != Height)
            CreateBitmap32(Stroke, Width, Height, clEmpty32);
        else
            FillBitmapValue(Stroke, clEmpty32);
        Sync();
    }
};

// Built on the first call and then shared by the tool cases. main makes that first call, so the
// setup falls outside the measured runs.
TDocument &Doc()
{
    static TDocument D;
    return D;
}

cv::Mat BgrCopy()
{
    cv::Mat M(Height, Width, CV_8UC3);
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X) {
            // Rebuilds the picture from the two constants, lowest byte first, which is OpenCV's
            // blue, green, red order: 0xFF204080 becomes (0x80, 0x40, 0x20). The alpha byte is
            // dropped.
            const TColor32 P = X < Width / 2 ? Left : Right;
            M.at<cv::Vec3b>(Y, X) = cv::Vec3b(uchar(P), uchar(P >> 8), uchar(P >> 16));
        }
    return M;
}

void BM_MagicFill(benchmark::State &State)
{
    TDocument &D = Doc();
    TMagicFillObject Fill(D.C);
    Fill.FillType = ftFill;
    Fill.Tolerance = Tolerance;
    Fill.Color = 0xFF00FF00u;
    Fill.SeedPoint = QPoint(10, 10);
    for (auto _ : State) {
        Fill.Execute();
        State.PauseTiming();
        // Without this the next run would start on a green half instead of the original colour.
        D.Restore();
        State.ResumeTiming();
    }
}

void BM_CvFloodFill(benchmark::State &State)
{
    const cv::Mat Original = BgrCopy();
    cv::Mat M = Original.clone();
    const cv::Scalar Diff(Tolerance, Tolerance, Tolerance);
    for (auto _ : State) {
        // The fixed range compares each pixel with the seed rather than with its neighbour, and 4
        // lets the fill spread only across edges, not corners.
        cv::floodFill(M, cv::Point(10, 10), cv::Scalar(0, 255, 0), nullptr, Diff, Diff, 4 | cv::FLOODFILL_FIXED_RANGE);
        State.PauseTiming();
        Original.copyTo(M);
        State.ResumeTiming();
    }
}

void BM_MagicWand(benchmark::State &State)
{
    TDocument &D = Doc();
    for (auto _ : State) {
        RunMagicWand(D.C, Tolerance, QPoint(10, 10), cmNew);
        State.PauseTiming();
        // Drops the selection the click made, so that each run starts without one.
        D.Selection->SetRegion(std::nullopt);
        D.Restore();
        State.ResumeTiming();
    }
}

void BM_CvFloodFillMask(benchmark::State &State)
{
    cv::Mat M = BgrCopy();
    // floodFill needs a mask one pixel larger than the picture on every side.
    cv::Mat Mask(Height + 2, Width + 2, CV_8UC1, cv::Scalar(0));
    const cv::Scalar Diff(Tolerance, Tolerance, Tolerance);
    for (auto _ : State) {
        // Mask-only mode leaves the picture unchanged and ignores the new colour; 255 << 8 is the
        // value written into the mask. Nonzero mask pixels block a fill, so the mask has to be
        // zeroed before the next run.
        cv::floodFill(M, Mask, cv::Point(10, 10), cv::Scalar(0), nullptr, Diff, Diff,
                      4 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY | (255 << 8));
        State.PauseTiming();
        Mask.setTo(0);
        State.ResumeTiming();
    }
}

TEnhMetafile EllipseShape()
{
    TEmfWriter Writer(200, 150);
    Writer.Dc().SelectBrush(TBrush(0x000000));
    // With no outline pen only the filled inside is recorded, as in the painter's fillPath.
    Writer.Dc().SelectPen(TPen(psNull, 0, 0));
    Writer.Dc().Ellipse(0, 0, 200, 150);
    return Writer.Finish();
}

// Scales the 200 x 150 recording by 20 in both directions. The target lies wholly inside the
// layer, so nothing is clipped, and it crosses the border between the two halves.
const QRect ShapeTarget(QPoint(1000, 500), QSize(4000, 3000));

void BM_Shape(benchmark::State &State)
{
    TDocument &D = Doc();
    TGeometricalParentObject Shape(D.C);
    Shape.Shape = EllipseShape();
    Shape.SetFillOpacity(50);
    Shape.FillColor = 0xFF00FF00u;
    Shape.Target = ShapeTarget;
    for (auto _ : State) {
        Shape.Execute();
        State.PauseTiming();
        D.Restore();
        State.ResumeTiming();
    }
}

void BM_PainterEllipse(benchmark::State &State)
{
    QImage Image(Width, Height, QImage::Format_ARGB32);
    Image.fill(Left);
    QPainterPath Path;
    Path.addEllipse(QRectF(ShapeTarget));
    for (auto _ : State) {
        QPainter P(&Image);
        // Alpha 127 is the 50 percent opacity of the shape case, half of 255 rounded down.
        P.fillPath(Path, QColor(0, 255, 0, 127));
    }
}

// The line runs 5700 across and 3700 down, about 6796 pixels long, so at weight 255 it covers
// roughly 1.7 million pixels.
const QPoint LineA(100, 100), LineB(5800, 3800);

void BM_Line(benchmark::State &State)
{
    TDocument &D = Doc();
    TLineObject Line(D.C);
    Line.SetWeight(255);
    Line.SetOpacity(100);
    Line.Color = 0xFF00FF00u;
    Line.StartPoint = LineA;
    Line.EndPoint = LineB;
    for (auto _ : State) {
        Line.Execute();
        State.PauseTiming();
        D.Restore();
        State.ResumeTiming();
    }
}

void BM_PainterLine(benchmark::State &State)
{
    QImage Image(Width, Height, QImage::Format_ARGB32);
    Image.fill(Left);
    // The added halves move the ends from pixel corners to pixel centres, (100, 100) to (100.5,
    // 100.5). The path is built once, outside the timed loop.
    const QPainterPath Path = LineOutline(QPointF(LineA) + QPointF(0.5, 0.5), QPointF(LineB) + QPointF(0.5, 0.5), 255);
    for (auto _ : State) {
        QPainter P(&Image);
        P.fillPath(Path, QColor(0, 255, 0));
    }
}

constexpr int GooSteps = 1000;
constexpr int GooRadius = 100;
// Each step moves the pointer by (4, 3), 5 pixels, from (600, 500) to (4600, 3500). Dabs of radius
// 100 overlap heavily and never reach the layer's edge.
QPoint GooPoint(int I) { return QPoint(600 + I * 4, 500 + I * 3); }
// The largest displacement size seen over all strokes, kept here for main to check after the
// rounds.
size_t GFieldBytes = 0;

void BM_Goo(benchmark::State &State)
{
    TDocument &D = Doc();
    TGooObject Goo(D.C);
    Goo.SetRadius(GooRadius);
    Goo.SetPower(100);
    for (auto _ : State) {
        State.PauseTiming();
        D.Restore();
        // The press and the release are left out of the timing; only the 1,000 moves are measured.
        Goo.MouseDown(mbLeft, ssLeft, GooPoint(0).x(), GooPoint(0).y(), 0, 0);
        State.ResumeTiming();
        for (int I = 1; I <= GooSteps; ++I)
            Goo.MouseMove(ssLeft, GooPoint(I).x(), GooPoint(I).y(), 0, 0);
        State.PauseTiming();
        GFieldBytes = std::max(GFieldBytes, Goo.FieldBytes());
        Goo.MouseUp(mbLeft, 0, 0, 0, 0, 0);
        State.ResumeTiming();
    }
}

// The same dab squares and displacements, resampled by cv::remap from the press copy.
void BM_CvRemapDabs(benchmark::State &State)
{
    cv::Mat Source(Height, Width, CV_8UC4, cv::Scalar(0x80, 0x40, 0x20, 0xFF));
    // remap cannot work in place, so it reads the untouched source and writes to a separate
    // picture.
    cv::Mat Target = Source.clone();
    cv::Mat MapX(Height, Width, CV_32FC1), MapY(Height, Width, CV_32FC1);
    const int N = 2 * GooRadius;
    std::vector<float> Weight(size_t(N) * N);
    // Stores the distance from the dab's centre as a fraction of the radius: 0 at the centre, 1 on
    // the rim, about 1.41 in the corner of the square.
    for (int Y = 0; Y < N; ++Y)
        for (int X = 0; X < N; ++X)
            Weight[size_t(Y) * N + X] = float(std::hypot(double(X - GooRadius), double(Y - GooRadius)) / GooRadius);
    for (auto _ : State) {
        State.PauseTiming();
        // Resets the maps so that every pixel reads from its own position; otherwise the
        // displacements of an earlier run would add up.
        for (int Y = 0; Y < Height; ++Y)
            for (int X = 0; X < Width; ++X) {
                MapX.at<float>(Y, X) = float(X);
                MapY.at<float>(Y, X) = float(Y);
            }
        State.ResumeTiming();
        for (int I = 1; I <= GooSteps; ++I) {
            const QPoint P = GooPoint(I), Delta = P - GooPoint(I - 1);
            const cv::Rect Dab = cv::Rect(P.x() - GooRadius, P.y() - GooRadius, N, N) & cv::Rect(0, 0, Width, Height);
            for (int Y = Dab.y; Y < Dab.y + Dab.height; ++Y)
                for (int X = Dab.x; X < Dab.x + Dab.width; ++X) {
                    // The index counts from the dab's unclipped corner, so the weights would stay
                    // aligned even if the picture's edge cut the square.
                    const float W = Weight[size_t(Y - (P.y() - GooRadius)) * N + (X - (P.x() - GooRadius))];
                    if (W > 1.0f)
                        continue;
                    // The map tells where a pixel is read from, so subtracting the step drags the
                    // picture along with the pointer. The centre shifts by the full (4, 3), a
                    // pixel halfway to the rim by (2, 1.5), and overlapping dabs accumulate.
                    MapX.at<float>(Y, X) -= (1 - W) * Delta.x();
                    MapY.at<float>(Y, X) -= (1 - W) * Delta.y();
                }
            // Only a view of the target's pixels. It already has the size and type remap needs, so
            // the result lands directly in Target.
            cv::Mat Out = Target(Dab);
            cv::remap(Source, Out, MapX(Dab), MapY(Dab), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        }
        benchmark::DoNotOptimize(Target.data);
    }
}

} // namespace

constexpr int Rounds = 5;

// Every case once, each beside its peer.
void RegisterRound()
{
    const auto Add = [](const char *Name, void (*Case)(benchmark::State &)) {
        // Wall-clock time is what counts when a case spreads its work over several threads. This
        // setting also appends "/real_time" to the reported name, which main needs to find the
        // runs.
        return benchmark::RegisterBenchmark(Name, Case)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    Add("BM_MagicFill", BM_MagicFill);
    Add("BM_CvFloodFill", BM_CvFloodFill);
    Add("BM_MagicWand", BM_MagicWand);
    Add("BM_CvFloodFillMask", BM_CvFloodFillMask);
    Add("BM_Shape", BM_Shape);
    Add("BM_PainterEllipse", BM_PainterEllipse);
    Add("BM_Line", BM_Line);
    Add("BM_PainterLine", BM_PainterLine);
    // A fixed count adds "/iterations:1" to the name, so the lookup in main must carry the same
    // suffix.
    Add("BM_Goo", BM_Goo)->Iterations(1);
    Add("BM_CvRemapDabs", BM_CvRemapDabs)->Iterations(1);
}

int main(int argc, char **argv)
{
    QGuiApplication App(argc, argv);
    BuildBrushMap(BrushMap);
    Doc();
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv, so whatever remains is a mistyped or
    // unknown option.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TFastestReporter Reporter;
    RunRounds(Reporter, Rounds, RegisterRound);
    std::printf("\nratios (medians of %d paired runs) against their limits:\n", Rounds);
    const auto Paired = [&](const char *Ours, const char *Peer) {
        return Reporter.PairedRatio(std::string(Ours) + "/real_time", std::string(Peer) + "/real_time");
    };
    Reporter.ReportLimit(Paired("BM_MagicFill", "BM_CvFloodFill"), 1.0, "  magic fill / cv::floodFill        %6.2f (limit 1.0)\n");
    Reporter.ReportLimit(Paired("BM_MagicWand", "BM_CvFloodFillMask"), 1.5, "  wand / cv::floodFill mask only     %6.2f (limit 1.5)\n");
    Reporter.ReportLimit(Paired("BM_Shape", "BM_PainterEllipse"), 1.5, "  shape / QPainter fill              %6.2f (limit 1.5)\n");
    Reporter.ReportLimit(Paired("BM_Line", "BM_PainterLine"), 1.5, "  line / QPainter fill               %6.2f (limit 1.5)\n");
    Reporter.ReportLimit(Paired("BM_Goo/iterations:1", "BM_CvRemapDabs/iterations:1"), 1.5, "  goo stroke / cv::remap of the dabs %6.2f (limit 1.5)\n");
    // Expresses the displacement as a fraction of 32 MB so that it fits the same ratio check: 16
    // MB would print as 0.50.
    Reporter.ReportLimit(std::optional<double>(double(GFieldBytes) / (32.0 * 1024 * 1024)), 1.0,
                         "  goo displacement / 32 MB           %6.2f (limit 1.0)\n");
    benchmark::Shutdown();
    return Reporter.ExitStatus();
}
