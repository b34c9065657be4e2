// Undo and redo of 50 steps on a 4000 x 3000 document. Every step is timed on its own and
// compared with a plain copy of the changed layer measured in the same run; the counters
// report the slowest step as a multiple of the average plain copy (the goal is at most 2).
#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreTypes.h"
#include "imageeditor/core/DrawObject.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int DocWidth = 4000;
constexpr int DocHeight = 3000;
constexpr int Steps = 50;

// A command that changes the whole current layer, as a filter does.
class TBenchFill : public TNonMouseAction {
public:
    TBenchFill(TConnectorObject &C, TColor32 Value) : TNonMouseAction(C), Color(Value) {}
    TColor32 Color;
    bool Execute() override
    {
        FillBitmapValue(*Connector->LayerBitmap, Color);
        Connector->Changes = chRepaint;
        return true;
    }
};

double Seconds(std::chrono::steady_clock::duration D)
{
    return std::chrono::duration<double>(D).count();
}

void BM_UndoRedo50Steps(benchmark::State &State)
{
    QTemporaryDir Temp;
    CoreGlobals().TempFolder = Temp.path() + u'/';
    TConnectorObject C;
    TLayerList Layers;
    auto Layer = std::make_unique<TBitmapObject>();
    CreateBitmap32(Layer->LeadBitmap, DocWidth, DocHeight, clWhite32);
    Layer->Rect = QRect(0, 0, DocWidth, DocHeight);
    TBitmapObject *Current = Layer.get();
    Layers.push_back(std::move(Layer));
    C.Layers = &Layers;
    C.LayerIndex = 0;
    C.LayerID = Current->ID;
    C.LayerRect = Current->Rect;
    C.LayerBitmap = &Current->LeadBitmap;
    C.Status = scOk;

    std::vector<std::unique_ptr<TBenchFill>> History;
    for (int I = 0; I < Steps; ++I) {
        auto Step = std::make_unique<TBenchFill>(C, Color32(I * 5, 255 - I * 5, 100));
        Step->PrepareUndo();
        if (C.Status != scOk) {
            State.SkipWithError("the undo snapshot could not be made");
            return;
        }
        Step->Execute();
        History.push_back(std::move(Step));
    }

    using Clock = std::chrono::steady_clock;
    double CopyTotal = 0, WorstUndo = 0, WorstRedo = 0;
    int Copies = 0;
    for (auto _ : State) {
        // The plain copy of the changed layer, as the reference of this run.
        for (int I = 0; I < 5; ++I) {
            LBitmap Copy;
            const auto T0 = Clock::now();
            LCopyBitmap(Copy, Current->LeadBitmap);
            CopyTotal += Seconds(Clock::now() - T0);
            ++Copies;
            benchmark::DoNotOptimize(Copy.Bits());
        }
        for (int I = Steps - 1; I >= 0; --I) {
            const auto T0 = Clock::now();
            History[size_t(I)]->Undo();
            WorstUndo = std::max(WorstUndo, Seconds(Clock::now() - T0));
        }
        for (int I = 0; I < Steps; ++I) {
            const auto T0 = Clock::now();
            History[size_t(I)]->Redo();
            WorstRedo = std::max(WorstRedo, Seconds(Clock::now() - T0));
        }
    }
    const double Copy = CopyTotal / std::max(1, Copies);
    State.counters["copy_ms"] = Copy * 1000;
    State.counters["worst_undo_ms"] = WorstUndo * 1000;
    State.counters["worst_redo_ms"] = WorstRedo * 1000;
    State.counters["worst_undo_x_copy"] = WorstUndo / Copy;
    State.counters["worst_redo_x_copy"] = WorstRedo / Copy;
    History.clear();
    CoreGlobals().Reset();
}

} // namespace

BENCHMARK(BM_UndoRedo50Steps)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
