// Applying a free transform (scale 1.3, rotation 17 degrees and a skew) to a 6000 x 4000 layer
// against cv::warpAffine (bilinear, four 8-bit channels, transparent border) of the same matrix
// into the same size. Prints the ratio against its limit; exit 1 when it is missed.
#include "bench/common/FastestReporter.h"
#include "imageeditor/core/AffineWarp.h"
#include "imageeditor/core/CoreFunctions.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>
#include <numbers>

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

void BM_FreeTransformApply(benchmark::State &State)
{
    const LBitmap &Src = Source();
    const QTransform Map = FrameMap();
    const std::array<QPointF, 4> Corners = {Map.map(QPointF(0, 0)), Map.map(QPointF(W, 0)), Map.map(QPointF(W, H)),
                                            Map.map(QPointF(0, H))};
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
    const LBitmap &Src = Source();
    const QTransform Map = FrameMap();
    const std::array<QPointF, 4> Corners = {Map.map(QPointF(0, 0)), Map.map(QPointF(W, 0)), Map.map(QPointF(W, H)),
                                            Map.map(QPointF(0, H))};
    const QRect Box = CornerBounds(Corners);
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

} // namespace

BENCHMARK(BM_FreeTransformApply)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_CvWarpAffine)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TFastestReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    std::printf("Ratios (limit):\n");
    Reporter.ReportLimit(Reporter.Ratio("BM_FreeTransformApply", "BM_CvWarpAffine"), 1.2,
                         "  transform apply / cv::warpAffine  %6.2f (limit 1.2)\n");
    return Reporter.ExitStatus();
}
