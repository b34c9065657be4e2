// A brush stroke of 1,000 dabs of a 100-pixel soft brush along the diagonal of a 4000 x 3000
// layer, made by the pointer events of a drag (press, 999 moves five pixels apart, release:
// snapshot for undo, dabs into the stroke buffer, merge into the layer), against 1,000
// alpha-blended QPainter draws of a 100-pixel soft dab image at the same places in the same run;
// and the undo of that stroke against a plain copy of the layer. Goals: stroke ratio <= 1.5,
// undo ratio <= 2 (the "ratio" counters; "ratio_premul" compares with QPainter on
// premultiplied pixels, its fastest format, where the layer's format is straight alpha).
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreTypes.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/tools/BrushParentObject.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr int Width = 4000;
constexpr int Height = 3000;
constexpr int Dabs = 1000;
constexpr int BrushSize = 100;

QPoint DabPlace(int I) { return QPoint(I * 4, I * 3); }

struct TScene {
    QTemporaryDir Temp;
    TConnectorObject C;
    TLayerList Layers;
    LBitmap StrokeBuffer;
    TBitmapObject *Layer = nullptr;
    std::unique_ptr<TBrushParentObject> Tool;
    std::unique_ptr<TBrushParentObject> LastStroke;
    // The layer's own pixel format (straight alpha), and QPainter's fastest one (premultiplied).
    QImage Canvas{Width, Height, QImage::Format_ARGB32};
    QImage Dab{BrushSize, BrushSize, QImage::Format_ARGB32};
    QImage CanvasPremultiplied{Width, Height, QImage::Format_ARGB32_Premultiplied};
    QImage DabPremultiplied;
    LBitmap Copy;

    TScene()
    {
        CoreGlobals().TempFolder = Temp.path() + u'/';
        auto L = std::make_unique<TBitmapObject>();
        CreateBitmap32(L->LeadBitmap, Width, Height, 0xFFFFFFFFu);
        L->Rect = BitmapRect(Width, Height);
        Layer = L.get();
        Layers.push_back(std::move(L));
        CreateBitmap32(StrokeBuffer, Width, Height, clEmpty32);
        CreateBitmap32(Copy, Width, Height, 0);
        C.Layers = &Layers;
        C.LayerIndex = 0;
        C.StrokeBuffer = &StrokeBuffer;
        C.ForeColor = 0xFFC02020u;
        C.View.ScaleX = C.View.ScaleY = 1;
        UpdateViewInverse(C.View);
        C.View.ImageRect = BitmapRect(Width, Height);
        C.View.ScreenRect = BitmapRect(Width, Height);
        C.View.Width = Width;
        C.View.Height = Height;
        Sync();
        Tool = std::make_unique<TBrushParentObject>(C);
        Tool->SetBrushType(btBrush);
        Tool->SetDiameter(BrushSize);
        Canvas.fill(Qt::white);
        // The same soft round dab as an image: alpha falling from the centre to the rim.
        for (int Y = 0; Y < BrushSize; ++Y)
            for (int X = 0; X < BrushSize; ++X) {
                const double R = std::hypot(X - BrushSize / 2.0, Y - BrushSize / 2.0) / (BrushSize / 2.0);
                const int A = R >= 1 ? 0 : int(255 * (1 - R));
                Dab.setPixel(X, Y, qRgba(0xC0, 0x20, 0x20, A));
            }
        CanvasPremultiplied.fill(Qt::white);
        DabPremultiplied = Dab.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

    void Sync()
    {
        C.LayerID = Layer->ID;
        C.LayerKind = 0;
        C.LayerRect = Layer->Rect;
        C.LayerOpacity = Layer->GetOpacity();
        C.LayerBitmap = &Layer->LeadBitmap;
        C.LayerWidth = Layer->LeadBitmap.Width;
        C.LayerHeight = Layer->LeadBitmap.Height;
        C.Changes = 0;
        C.Status = 1;
    }

    // What the document window does after a stroke: the history copy, the buffer cleared.
    void AfterStroke()
    {
        LastStroke = std::make_unique<TBrushParentObject>(C);
        LastStroke->Assign(*Tool);
        FillBitmapValue(StrokeBuffer, clEmpty32);
        Sync();
    }

    void Stroke()
    {
        const QPoint P0 = DabPlace(0);
        Tool->MouseDown(mbLeft, ssLeft, P0.x(), P0.y(), P0.x(), P0.y());
        for (int I = 1; I < Dabs; ++I) {
            const QPoint P = DabPlace(I);
            Tool->MouseMove(ssLeft, P.x(), P.y(), P.x(), P.y());
        }
        const QPoint PN = DabPlace(Dabs - 1);
        Tool->MouseUp(mbLeft, 0, PN.x(), PN.y(), PN.x(), PN.y());
    }

    void PainterDraws(QImage &Target, const QImage &Image)
    {
        QPainter Painter(&Target);
        for (int I = 0; I < Dabs; ++I)
            Painter.drawImage(DabPlace(I) - QPoint(BrushSize / 2, BrushSize / 2), Image);
    }
    void PainterDraws() { PainterDraws(Canvas, Dab); }
    void PainterDrawsPremultiplied() { PainterDraws(CanvasPremultiplied, DabPremultiplied); }

    void UndoStroke()
    {
        LastStroke->Undo();
        Sync();
    }

    void PlainCopy() { std::memcpy(Copy.Bits(), Layer->LeadBitmap.Bits(), Layer->LeadBitmap.DataSize()); }
};

TScene &Scene()
{
    static TScene S;
    return S;
}

template <typename TWork, typename TAfter>
double BestSeconds(TWork Work, TAfter After, int Repeats)
{
    double Best = 1e9;
    for (int I = 0; I < Repeats; ++I) {
        const auto Start = std::chrono::steady_clock::now();
        Work();
        Best = std::min(Best, std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
        After();
    }
    return Best;
}

void BM_PainterThousandDabs(benchmark::State &State)
{
    for (auto _ : State) {
        Scene().PainterDraws();
        benchmark::DoNotOptimize(Scene().Canvas.constBits());
    }
}

void BM_PainterThousandDabsPremultiplied(benchmark::State &State)
{
    for (auto _ : State) {
        Scene().PainterDrawsPremultiplied();
        benchmark::DoNotOptimize(Scene().CanvasPremultiplied.constBits());
    }
}

void BM_BrushStrokeThousandDabs(benchmark::State &State)
{
    TScene &S = Scene();
    for (auto _ : State) {
        S.Stroke();
        State.PauseTiming();
        S.AfterStroke();
        State.ResumeTiming();
    }
    const qint64 Before = S.Tool->DabsApplied();
    const double Stroke = BestSeconds([&] { S.Stroke(); }, [&] { S.AfterStroke(); }, 5);
    State.counters["dab_draws_per_stroke"] = double(S.Tool->DabsApplied() - Before) / 5;
    const double Painter = BestSeconds([&] { S.PainterDraws(); }, [] {}, 5);
    const double Premultiplied = BestSeconds([&] { S.PainterDrawsPremultiplied(); }, [] {}, 5);
    State.counters["painter_ms"] = Painter * 1000;
    State.counters["painter_premul_ms"] = Premultiplied * 1000;
    State.counters["stroke_ms"] = Stroke * 1000;
    State.counters["ratio"] = Stroke / Painter;
    State.counters["ratio_premul"] = Stroke / Premultiplied;
}

void BM_BrushStrokeUndo(benchmark::State &State)
{
    TScene &S = Scene();
    S.Stroke();
    S.AfterStroke();
    for (auto _ : State) {
        S.UndoStroke();
        benchmark::DoNotOptimize(S.Layer->LeadBitmap.Bits());
    }
    const double Copy = BestSeconds([&] { S.PlainCopy(); }, [] {}, 5);
    const double Undo = BestSeconds([&] { S.UndoStroke(); }, [] {}, 5);
    State.counters["copy_ms"] = Copy * 1000;
    State.counters["undo_ms"] = Undo * 1000;
    State.counters["ratio"] = Undo / Copy;
}

} // namespace

BENCHMARK(BM_PainterThousandDabs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PainterThousandDabsPremultiplied)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BrushStrokeThousandDabs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BrushStrokeUndo)->Unit(benchmark::kMillisecond)->UseRealTime();
int main(int argc, char **argv)
{
    Scene(); // allocate and touch the layers before anything is timed
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
