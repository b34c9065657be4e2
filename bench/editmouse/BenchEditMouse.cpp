// Dragging a selection in the edit window: an item of 500 rectangle regions in an 900 x 700
// edit window at zoom 1, with 10, 25 or 50 of them selected and moved one pixel per mouse-move
// step (back and forth). Measured in the same run: one step against one full repaint of the
// window. The goals are a step cost that grows no faster than the selected regions
// ("step_us" over the three sizes) and stays below one full repaint ("step_vs_full" < 1).
#include "document/form/WorkForm.h"
#include "document/objects/ObjectFactory.h"
#include "document/regions/BezierShapes.h"
#include "editor/EditMouse.h"
#include "editor/FormEditWin.h"
#include "foundation/DesignUnits.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/Numbers.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int Columns = 25, Rows = 20;

class TBenchHost : public TEditMouseHost {
public:
    bool ArrowTool() const override { return true; }
    int ShapeTool() const override { return 0; }
};

struct TScene {
    TEditViewSettings Settings;
    TBenchHost Host;
    TEditMouse Mouse{Host};
    std::unique_ptr<TFormEditWin> Window;
    TWorkForm *Doc = nullptr;

    TScene()
    {
        TTessaroGlobals &g = TessaroGlobals();
        Doc = &ProvideOpenDocument();
        Doc->PageWidthMm = 210;
        Doc->PageHeightMm = 297;
        Doc->CurrentFrame = 0;
        g.Param.FrameWidth = 620;
        g.Param.FrameHeight = 420;
        g.Param.EditView = 1;
        Settings.PageWidthZ = RoundInt(210 * DesignPixelsPerMm);
        Settings.PageHeightZ = RoundInt(297 * DesignPixelsPerMm);
        Doc->SetZoom(1.0);
        TWorkFrame &frame = *Doc->CurrentWorkFrame();
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Columns; ++c) {
                const int i = frame.Shapes->Count;
                frame.AddRegionOfKind(TShapeSpec::FromRect(skRectangle, QRect(10 + c * 24, 10 + r * 20, 18, 14)), okImage,
                                      QStringLiteral("R%1").arg(i))
                    ->SetFillColors(i, int32_t(0x3070B0 + i), -1);
            }
        Window = std::make_unique<TFormEditWin>(Settings, false, nullptr);
        Window->SetDocument(Doc, nullptr);
        Window->SetMouseHandler(&Mouse);
        Window->resize(900, 700);
        Window->show();
        QApplication::processEvents();
        Window->ShowScreen();
    }

    // Selects the first n regions and presses on the first of them.
    void BeginDrag(int n)
    {
        TWorkFrame &frame = *Doc->CurrentWorkFrame();
        for (int i = 0; i < frame.GetRegionCount(); ++i)
            frame.Shapes->Shapes[size_t(i)].Selected = i < n ? 1 : 0;
        const TBezierShapes &shapes = *frame.Shapes;
        const QPoint at = shapes.ToZoomed(0, TShapePoint{19, 17}) +
                          QPoint(shapes.DrawOffsetX + shapes.ScrollOriginX, shapes.DrawOffsetY + shapes.ScrollOriginY);
        Mouse.MouseDown(*Window, Qt::LeftButton, {}, at.x(), at.y());
        X = at.x();
        Y = at.y();
    }
    int Selected() const
    {
        int n = 0;
        for (const TShapeRecord &r : Doc->CurrentWorkFrame()->Shapes->Shapes)
            n += r.Selected;
        return n;
    }
    void Step()
    {
        X += Forward ? 1 : -1;
        Forward = !Forward;
        Mouse.MouseMove(*Window, Qt::LeftButton, {}, X, Y);
    }
    void EndDrag() { Mouse.MouseUp(*Window, Qt::LeftButton, {}, X, Y); }
    int X = 0, Y = 0;
    bool Forward = true;
};

// The scene lives in main, inside the application object's lifetime: its windows must go
// before the application does (a static scene was destroyed after it, and the program ended
// with a segmentation fault).
TScene *GScene = nullptr;
TScene &Scene() { return *GScene; }

double Seconds(const std::function<void()> &work, int times)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < times; ++i)
        work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / times;
}

void BM_DragStep(benchmark::State &state)
{
    TScene &s = Scene();
    const int n = int(state.range(0));
    s.BeginDrag(n);
    if (s.Selected() != n || !s.Mouse.Dragging()) {
        state.SkipWithError(("the press did not start a drag of the selection: " + std::to_string(s.Selected())).c_str());
        return;
    }
    for (auto _ : state)
        s.Step();
    const double step = Seconds([&] { s.Step(); }, 200);
    s.EndDrag();
    const double full = Seconds([&] { s.Window->RenderView(); }, 20);
    state.counters["selected"] = n;
    state.counters["step_us"] = step * 1e6;
    state.counters["full_repaint_us"] = full * 1e6;
    state.counters["step_vs_full"] = step / full;
}

void BM_FullRepaint(benchmark::State &state)
{
    TScene &s = Scene();
    for (auto _ : state)
        s.Window->RenderView();
}

} // namespace

BENCHMARK(BM_DragStep)->Arg(10)->Arg(25)->Arg(50)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TScene scene;
    GScene = &scene;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CloseOpenDocument();
    return 0;
}
