// A brush stroke of 1,000 dabs of a 100-pixel soft brush along the diagonal of a 4000 x 3000
// layer, made by the pointer events of a drag (press, 999 moves five pixels apart, release:
// snapshot for undo, dabs into the stroke buffer, merge into the layer), against 1,000
// alpha-blended QPainter draws of a 100-pixel soft dab image at the same places in the same run;
// and the undo of that stroke against a plain copy of the layer; the clearing of the stroke
// buffer after the stroke, its dabbed spans alone against the whole buffer (figures only). Goals, as medians of the paired
// runs of the rounds: the stroke at most 1.5 times QPainter on premultiplied pixels (its fastest
// format; the layer's own is straight alpha, shown beside it) and the undo at most 2 times the copy.
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreTypes.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/tools/BrushParentObject.h"
#include "bench/common/FastestReporter.h"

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
    TRowSpans LastSpans;   // what the last stroke dabbed into the stroke buffer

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

    // What the document window does after a stroke: the history copy, the buffer's dabbed spans
    // cleared.
    void AfterStroke()
    {
        LastStroke = std::make_unique<TBrushParentObject>(C);
        LastStroke->Assign(*Tool);
        LastSpans = C.StrokeSpans;
        ClearStrokeSpans();
        C.StrokeSpans.clear();
        C.StrokeSpansCover = false;
        Sync();
    }
    void ClearStrokeSpans() { FillRowSpans(StrokeBuffer, LastSpans, clEmpty32); }
    void ClearStrokeBuffer() { FillBitmapValue(StrokeBuffer, clEmpty32); }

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

// Every stroke is timed alone: the history copy and the cleared buffer that follow it are not.
void BrushStroke(benchmark::State &State)
{
    TScene &S = Scene();
    const qint64 Before = S.Tool->DabsApplied();
    for (auto _ : State) {
        const auto Start = std::chrono::steady_clock::now();
        S.Stroke();
        State.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
        S.AfterStroke();
    }
    State.counters["dab_draws_per_stroke"] = double(S.Tool->DabsApplied() - Before) / double(State.iterations());
}

void PainterDabs(benchmark::State &State)
{
    for (auto _ : State) {
        Scene().PainterDraws();
        benchmark::DoNotOptimize(Scene().Canvas.constBits());
    }
}

void PainterDabsPremultiplied(benchmark::State &State)
{
    for (auto _ : State) {
        Scene().PainterDrawsPremultiplied();
        benchmark::DoNotOptimize(Scene().CanvasPremultiplied.constBits());
    }
}

void StrokeUndo(benchmark::State &State)
{
    TScene &S = Scene();
    S.Stroke();
    S.AfterStroke();
    for (auto _ : State) {
        S.UndoStroke();
        benchmark::DoNotOptimize(S.Layer->LeadBitmap.Bits());
    }
}

void ClearSpans(benchmark::State &State)
{
    TScene &S = Scene();
    if (S.LastSpans.empty()) {
        S.Stroke();
        S.AfterStroke();
    }
    for (auto _ : State) {
        S.ClearStrokeSpans();
        benchmark::DoNotOptimize(S.StrokeBuffer.Bits());
    }
}

void ClearWhole(benchmark::State &State)
{
    for (auto _ : State) {
        Scene().ClearStrokeBuffer();
        benchmark::DoNotOptimize(Scene().StrokeBuffer.Bits());
    }
}

void LayerCopy(benchmark::State &State)
{
    for (auto _ : State) {
        Scene().PlainCopy();
        benchmark::DoNotOptimize(Scene().Copy.Bits());
    }
}

// Each case runs once a round and the rounds follow each other, so a case and its peer meet the
// same load; the ratios are medians over the rounds of the paired runs.
constexpr int Rounds = 7;

void RegisterRound()
{
    benchmark::RegisterBenchmark("Stroke/brush", BrushStroke)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Stroke/painter_premultiplied", PainterDabsPremultiplied)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Stroke/painter", PainterDabs)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Undo/brush", StrokeUndo)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Undo/copy", LayerCopy)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Clear/spans", ClearSpans)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Clear/whole", ClearWhole)->UseRealTime()->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    Scene(); // allocate and touch the layers before anything is timed
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TFastestReporter Reporter;
    RunRounds(Reporter, Rounds, RegisterRound);
    std::printf("\nRatios (medians of %d paired runs) and their limits:\n", Rounds);
    const auto Show = [&](const char *What, const char *Ours, const char *Peer, double Limit) {
        Reporter.ReportLimit(Reporter.PairedRatio(Ours, Peer), Limit, "  %-44s %6.2f\n", What);
    };
    Show("stroke / QPainter premultiplied (1.5)", "Stroke/brush/manual_time", "Stroke/painter_premultiplied/real_time", 1.5);
    Show("stroke / QPainter straight alpha (1.5)", "Stroke/brush/manual_time", "Stroke/painter/real_time", 1.5);
    Show("undo / plain copy of the layer (2.0)", "Undo/brush/real_time", "Undo/copy/real_time", 2.0);
    if (const auto Clear = Reporter.PairedRatio("Clear/spans/real_time", "Clear/whole/real_time"))
        std::printf("  %-44s %6.3f\n", "clear the stroke's spans / the whole buffer", *Clear);
    benchmark::Shutdown();
    return Reporter.ExitStatus();
}
