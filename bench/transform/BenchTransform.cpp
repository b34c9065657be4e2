// Applying a free transform (scale 1.3, rotation 17 degrees and a skew) to a 6000 x 4000 layer
// against cv::warpAffine (bilinear, four 8-bit channels, transparent border) of the same matrix
// into the same size; one handle move over that layer at fit zoom (the preview warped at the
// view's scale and drawn into the window's picture) against cv::warpAffine of the view-sized
// result; a crop of a five-layer 6000 x 4000 document with its undo data against
// cv::Mat::copyTo of the same rectangles. Prints the ratios against their limits; exit 1 when
// one is missed.
#include "bench/common/FastestReporter.h"
#include "imageeditor/core/AffineWarp.h"
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/ViewGeometry.h"
#include "imageeditor/core/tools/CropObject.h"
#include "platform/imaging/Bitmap32.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

namespace {

constexpr int W = 6000, H = 4000;

QTransform FrameMap()
{
    const double A = 17 * std::numbers::pi / 180, C = std::cos(A), S = std::sin(A);
    return QTransform(1, 0, 0, 1, -W / 2.0, -H / 2.0) * QTransform::fromScale(1.3, 1.3) *
           QTransform(1, 0, 0.1, 1, 0, 0) * QTransform(C, -S, S, C, 0, 0) * QTransform(1, 0, 0, 1, W / 2.0, H / 2.0);
}

const LBitmap &Source()
{
    static LBitmap B = [] {
        LBitmap L;
        CreateBitmap32(L, W, H, 0);
        for (int Y = 0; Y < H; ++Y) {
            auto *Row = reinterpret_cast<quint32 *>(L.Row(Y));
            for (int X = 0; X < W; ++X)
                Row[X] = 0xFF000000u | quint32(X * 7 + Y * 3) * 2654435761u >> 8;
        }
        return L;
    }();
    return B;
}

// The layer's corners under a map.
std::array<QPointF, 4> MappedCorners(const QTransform &Map)
{
    return {Map.map(QPointF(0, 0)), Map.map(QPointF(W, 0)), Map.map(QPointF(W, H)), Map.map(QPointF(0, H))};
}

// cv::warpAffine of the source by the map into the box, bilinear with a transparent border.
void CvWarpInto(benchmark::State &State, const QTransform &Map, const QRect &Box)
{
    const LBitmap &Src = Source();
    const cv::Mat In(H, W, CV_8UC4, const_cast<uchar *>(Src.Row(0)), size_t(Src.BytesPerLine));
    const cv::Mat M = (cv::Mat_<double>(2, 3) << Map.m11(), Map.m21(), Map.dx() - Box.left(), Map.m12(), Map.m22(),
                       Map.dy() - Box.top());
    for (auto _ : State) {
        cv::Mat Out;
        cv::warpAffine(In, Out, M, cv::Size(Box.width(), Box.height()), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                       cv::Scalar(0, 0, 0, 0));
        benchmark::DoNotOptimize(Out.data);
    }
}

void BM_FreeTransformApply(benchmark::State &State)
{
    const LBitmap &Src = Source();
    const std::array<QPointF, 4> Corners = MappedCorners(FrameMap());
    const QRect Box = CornerBounds(Corners);
    for (auto _ : State) {
        LBitmap Dst;
        CreateBitmap32(Dst, Box.width(), Box.height(), 0);
        WarpBilinear(Src, CornerTransform(W, H, Corners), Dst, Box.topLeft());
        benchmark::DoNotOptimize(Dst.Row(0));
    }
}

void BM_CvWarpAffine(benchmark::State &State)
{
    const QTransform Map = FrameMap();
    CvWarpInto(State, Map, CornerBounds(MappedCorners(Map)));
}

std::array<QPointF, 4> FrameCorners(double Grow)
{
    return MappedCorners(FrameMap() * QTransform::fromScale(Grow, Grow));
}

// The document window's view of the layer at fit zoom in the windowless editor's client area.
TViewRec FitView()
{
    constexpr int ClientW = 1280, ClientH = 1024;
    TViewRec V;
    V.ScaleX = V.ScaleY = GetFitScale(ClientW, ClientH, W, H);
    UpdateViewInverse(V);
    V.ImageRect = QRect(0, 0, W, H);
    V.ClientRect = QRect(0, 0, ClientW, ClientH);
    V.ScreenRect = PlaceView(ClientW, ClientH, W, H, V.ScaleX, V.ScaleY, 0, 0).PictureRect();
    V.Width = W, V.Height = H;
    return V;
}

void BM_HandleMove(benchmark::State &State)
{
    TBitmapObject Layer;
    CreateBitmap32(Layer.LeadBitmap, W, H, 0);
    std::memcpy(Layer.LeadBitmap.Row(0), Source().Row(0), size_t(Source().BytesPerLine) * H);
    Layer.Rect = QRect(0, 0, W, H);
    Layer.BeginTransform();
    const TViewRec View = FitView();
    TBitmap32 Window;
    Window.SetSize(View.ClientRect.width(), View.ClientRect.height());
    int Move = 0;
    for (auto _ : State) {
        // Each move changes the frame a little, as a dragged handle does.
        Layer.TransformCorners = FrameCorners(1 + 1e-4 * (++Move % 100));
        Layer.DrawToView(Window, View);
        benchmark::DoNotOptimize(Window.Pixel(0, 0));
    }
}

void BM_CvWarpViewSized(benchmark::State &State)
{
    const TViewRec View = FitView();
    const QTransform Map = FrameMap() * QTransform(View.ScaleX, 0, 0, View.ScaleY, View.ScreenRect.left(),
                                                   View.ScreenRect.top());
    CvWarpInto(State, Map, CornerBounds(MappedCorners(Map)) & View.ClientRect & View.ScreenRect);
}

constexpr int CropLayers = 5;
const QRect CropPart = QRect(500, 400, 5000, 3200);

void BM_CropFiveLayers(benchmark::State &State)
{
    TConnectorObject C;
    TLayerList Layers;
    for (int I = 0; I < CropLayers; ++I) {
        auto Layer = std::make_unique<TBitmapObject>();
        CreateBitmap32(Layer->LeadBitmap, W, H, 0);
        std::memcpy(Layer->LeadBitmap.Row(0), Source().Row(0), size_t(Source().BytesPerLine) * H);
        Layer->Rect = QRect(0, 0, W, H);
        Layer->ID = I + 1;
        Layers.push_back(std::move(Layer));
    }
    C.Layers = &Layers;
    C.View = FitView();
    TCropObject Crop(C);
    for (auto _ : State) {
        Crop.CropRect = CropPart;
        Crop.SaveUndoState();
        if (!Crop.Execute())
            State.SkipWithError("the crop did not cut");
        benchmark::DoNotOptimize(dynamic_cast<TBitmapObject &>(*Layers[0]).LeadBitmap.Row(0));
        State.PauseTiming();
        Crop.Undo();
        State.ResumeTiming();
    }
}

void BM_CvCopyToFiveRects(benchmark::State &State)
{
    const LBitmap &Src = Source();
    const cv::Mat In(H, W, CV_8UC4, const_cast<uchar *>(Src.Row(0)), size_t(Src.BytesPerLine));
    const cv::Rect Part(CropPart.x(), CropPart.y(), CropPart.width(), CropPart.height());
    for (auto _ : State) {
        cv::Mat Out[CropLayers];
        for (cv::Mat &O : Out)
            In(Part).copyTo(O);
        benchmark::DoNotOptimize(Out[0].data);
    }
}

constexpr int Rounds = 5;

// Every case once a round, beside its peer, so each ratio pairs runs made under the same load.
void RegisterRound()
{
    const auto Add = [](const char *Name, void (*Case)(benchmark::State &)) {
        benchmark::RegisterBenchmark(Name, Case)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    Add("BM_HandleMove", BM_HandleMove);
    Add("BM_CvWarpViewSized", BM_CvWarpViewSized);
    Add("BM_CropFiveLayers", BM_CropFiveLayers);
    Add("BM_CvCopyToFiveRects", BM_CvCopyToFiveRects);
    Add("BM_FreeTransformApply", BM_FreeTransformApply);
    Add("BM_CvWarpAffine", BM_CvWarpAffine);
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TFastestReporter Reporter;
    RunRounds(Reporter, Rounds, RegisterRound);
    const auto Paired = [&](const char *Ours, const char *Peer) {
        return Reporter.PairedRatio(std::string(Ours) + "/real_time", std::string(Peer) + "/real_time");
    };
    std::printf("Ratios (medians of %d paired runs; limit):\n", Rounds);
    Reporter.ReportLimit(Paired("BM_FreeTransformApply", "BM_CvWarpAffine"), 1.2,
                         "  transform apply / cv::warpAffine  %6.2f (limit 1.2)\n");
    Reporter.ReportLimit(Paired("BM_HandleMove", "BM_CvWarpViewSized"), 1.5,
                         "  handle move / view-sized warpAffine %6.2f (limit 1.5)\n");
    Reporter.ReportLimit(Paired("BM_CropFiveLayers", "BM_CvCopyToFiveRects"), 1.5,
                         "  five-layer crop / copyTo           %6.2f (limit 1.5)\n");
    return Reporter.ExitStatus();
}
