// Repainting the document window: a 1600 x 1000 window over a 4000 x 3000 picture of five
// layers, at zoom 1 and at fit-to-window. A full repaint renders the layers into the screen
// image and paints the window; a partial repaint shows one 64 x 64 stroke rectangle from the
// composite kept when the stroke began. Measured in the same run: the goals are a partial
// repaint at most 1/50 of a full one ("partial_share" <= 0.02) and a full repaint at most 1.5
// times compositing the same visible part of the same layers at the same zoom with the core's
// blend routines ("full_vs_composite" <= 1.5).
#include "imageeditor/app/ImageForm.h"
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/DrawObject.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>

namespace {

constexpr int Width = 4000;
constexpr int Height = 3000;
constexpr int LayerCount = 5;
constexpr int StrokeSize = 64;

class TBenchHost : public TImageFormHost {
public:
    TConnectorObject Context;
    TConnectorObject &Connector() override { return Context; }
};

struct TWindowScene {
    TBenchHost Host;
    QWidget Window;
    TFormImage *Form = nullptr;
    TBitmap32 Composite;
    QRect Stroke;

    TWindowScene()
    {
        Window.resize(1600, 1000);
        Window.show();
        // The picture as the file-open command hands it over, then four more layers.
        LBitmap Loaded;
        CreateBitmap32(Loaded, Width, Height, 0xFF3070B0u);
        TConnectorObject &C = Host.Context;
        C.LayerBitmap = &Loaded;
        C.LayerWidth = Width;
        C.LayerHeight = Height;
        C.LayerRect = BitmapRect(Width, Height);
        C.ForeColor = 0x00FFFFFFu;
        C.Status = scOk;
        C.Changes = chNewDocument | chLayerList;
        Form = OpenImageForm(Host, &Window, QStringLiteral("bench.png"), true);
        for (int I = 1; I < LayerCount; ++I) {
            auto Layer = std::make_unique<TBitmapObject>();
            CreateBitmap32(Layer->LeadBitmap, Width, Height, Color32(40 * I, 200 - 30 * I, 17 * I, 120 + 20 * I));
            Layer->Rect = BitmapRect(Width, Height);
            Layer->SetOpacity(100 - 10 * I);
            Form->Layers.push_back(std::move(Layer));
        }
        Form->CurrentLayer = LayerCount - 1;
        C.LayerIndex = Form->CurrentLayer;
        C.LayerOpacity = 60;
        QApplication::processEvents();
    }

    void Zoom(bool Fit)
    {
        Form->SetZoom(QPoint(0, 0), Fit ? Form->FitScale : 1.0f);
        QApplication::processEvents();
        FullRepaint();
        // A stroke begins: the composite is kept, the stroke buffer holds a dab in the middle.
        const QPoint Centre(Width / 2, Height / 2);
        Stroke = QRect(Centre, QSize(StrokeSize, StrokeSize));
        FillBitmapValue(Form->StrokeBuffer, clEmpty32);
        for (int Y = Stroke.top(); Y <= Stroke.bottom(); ++Y)
            for (int X = Stroke.left(); X <= Stroke.right(); ++X)
                reinterpret_cast<TColor32 *>(Form->StrokeBuffer.Row(Y))[X] = 0xC0FF0000u;
        Form->CompositeCopy = std::make_unique<TBitmap32>(Form->ViewBitmap);
        Composite.SetSize(Form->ViewBitmap.Width(), Form->ViewBitmap.Height());
    }

    // Everything a paint message sets off: the layers rendered and the window painted.
    void FullRepaint()
    {
        Host.Context.StrokeBufferInUse = false;
        Form->FullRepaint();
        QApplication::processEvents();
    }

    // One move of the stroke: its rectangle repainted from the kept composite, shown at once.
    void PartialRepaint()
    {
        Host.Context.StrokeBufferInUse = true;
        Form->PartialRepaint(Stroke);
        QApplication::processEvents();
        Host.Context.StrokeBufferInUse = false;
    }

    // The same visible part of the same layers, blended at the same zoom by the core.
    void CompositeLayers()
    {
        for (const auto &Layer : Form->Layers)
            Layer->DrawToView(Composite, Form->View);
    }
};

// The scene lives in main, inside the application object's lifetime: its windows must go
// before the application does (a static scene was destroyed after it, and the program ended
// with a segmentation fault).
TWindowScene *GScene = nullptr;
TWindowScene &Scene() { return *GScene; }

double Seconds(const std::function<void()> &Work)
{
    const auto Start = std::chrono::steady_clock::now();
    Work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// The best of each, measured in turns so that a change of the machine's load meets all alike.
void Report(benchmark::State &State)
{
    TWindowScene &S = Scene();
    double Full = 1e9, Partial = 1e9, Composite = 1e9, Render = 1e9, Paint = 1e9;
    for (int I = 0; I < 15; ++I) {
        Full = std::min(Full, Seconds([&] { S.FullRepaint(); }));
        Partial = std::min(Partial, Seconds([&] { S.PartialRepaint(); }));
        Composite = std::min(Composite, Seconds([&] { S.CompositeLayers(); }));
        Render = std::min(Render, Seconds([&] { S.Form->FullRepaint(); }));
        Paint = std::min(Paint, Seconds([&] { S.Form->viewport()->repaint(); }));
    }
    State.counters["render_ms"] = Render * 1000;
    State.counters["paint_ms"] = Paint * 1000;
    State.counters["full_ms"] = Full * 1000;
    State.counters["partial_ms"] = Partial * 1000;
    State.counters["composite_ms"] = Composite * 1000;
    State.counters["partial_share"] = Partial / Full;
    State.counters["full_vs_composite"] = Full / Composite;
}

void BM_FullRepaint(benchmark::State &State)
{
    Scene().Zoom(State.range(0) != 0);
    for (auto _ : State)
        Scene().FullRepaint();
    Report(State);
}

void BM_PartialRepaint(benchmark::State &State)
{
    Scene().Zoom(State.range(0) != 0);
    for (auto _ : State)
        Scene().PartialRepaint();
    Report(State);
}

void BM_CompositeVisibleLayers(benchmark::State &State)
{
    Scene().Zoom(State.range(0) != 0);
    for (auto _ : State)
        Scene().CompositeLayers();
}

} // namespace

// Argument 0: zoom 1; 1: fit to window.
BENCHMARK(BM_FullRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PartialRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_CompositeVisibleLayers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    TWindowScene S; // the layers are made and touched before anything is timed
    GScene = &S;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
