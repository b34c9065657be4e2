// Hit tests and outline drawing of frames with 200, 2,000 and 20,000 regions. After the run the
// cost of the largest frame is compared with the middle one: it must grow no faster than the
// number of regions (within 12 times for 10 times the regions), else the run fails.
#include "document/regions/BezierShapes.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/gdi/Dc.h"

#include <QGuiApplication>
#include <QImage>
#include "bench/common/FastestReporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int Cell = 12;

int Columns(int n)
{
    return static_cast<int>(std::ceil(std::sqrt(double(n))));
}

// A grid of small regions of every kind, each in its own cell.
std::unique_ptr<TBezierShapes> MakeFrame(int n)
{
    auto s = std::make_unique<TBezierShapes>();
    const int cols = Columns(n);
    s->FrameWidth = s->FrameHeight = cols * Cell;
    const uint8_t objectKinds[] = {okContour, okImage, okText, okLine};
    for (int i = 0; i < n; ++i) {
        const int x = (i % cols) * Cell + 2, y = (i / cols) * Cell + 2;
        const int kind = i % 6;
        if (kind < 4) {
            TShapeSpec spec;
            spec.Kind = uint8_t(kind + 1);
            spec.Left = x;
            spec.Top = y;
            spec.Width = 8;
            spec.Height = 8;
            s->AddShapeFromSpec(spec);
        } else {
            s->SetShapeTool(kind == 4 ? skCurve : skPolygon);
            s->BeginNewShape();
            for (QPoint p : {QPoint(x, y), QPoint(x + 8, y + 3), QPoint(x + 2, y + 8)}) {
                s->AddShapePoints(p.x(), p.y(), 1.0);
                s->EndEdit(false, false);
            }
            s->EndEdit(true, false);
        }
        s->Shapes.back().ObjectKind = objectKinds[i % 4];
    }
    return s;
}

void HitTest(benchmark::State &state)
{
    ResetTessaroGlobals();
    const int n = static_cast<int>(state.range(0));
    auto s = MakeFrame(n);
    const int cols = Columns(n);
    // a gap between cells in the middle of the frame: every region is tried, none is hit
    const int x = (cols / 2) * Cell + 11, y = (cols / 2) * Cell + 11;
    for (auto _ : state)
        benchmark::DoNotOptimize(s->HitTestRegions(x, y, true));
    state.SetItemsProcessed(state.iterations() * n);
}

void Draw(benchmark::State &state)
{
    ResetTessaroGlobals();
    TessaroGlobals().Param.EditView = 1;
    const int n = static_cast<int>(state.range(0));
    auto s = MakeFrame(n);
    QImage image(s->FrameWidth + 4, s->FrameHeight + 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    TDc dc(&image);
    for (auto _ : state)
        s->DrawOutlines(dc, 0, false, true, false);
    state.SetItemsProcessed(state.iterations() * n);
}

// Three repetitions each: the growth check takes the fastest, the one least disturbed by
// other work on the machine.
BENCHMARK(HitTest)->Arg(200)->Arg(2000)->Arg(20000)->Repetitions(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(Draw)->Arg(200)->Arg(2000)->Arg(20000)->Repetitions(3)->Unit(benchmark::kMillisecond);

}   // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TFastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char *family : {"HitTest", "Draw"})
        reporter.ReportLimit(reporter.Ratio(std::string(family) + "/20000", std::string(family) + "/2000"), 12.0,
                             "%s: 20000 regions cost %.2f times 2000 regions (limit 12)\n", family);
    benchmark::Shutdown();
    return reporter.ExitStatus();
}
