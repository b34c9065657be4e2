// Compositing ten 4000 x 3000 layers at 50 % opacity into the on-screen view, against copying
// the same layer bytes with memcpy in the same run (the memory-bandwidth limit). The goal is a
// ratio of at most 3; the "ratio" counter of BM_CompositeTenLayers reports it.
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/DrawObject.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int Width = 4000;
constexpr int Height = 3000;
constexpr int LayerCount = 10;

struct TScene {
    TLayerList Layers;
    TBitmap32 View{Width, Height};
    TViewRec ViewRec;

    TScene()
    {
        for (int I = 0; I < LayerCount; ++I) {
            auto Layer = std::make_unique<TBitmapObject>();
            CreateBitmap32(Layer->LeadBitmap, Width, Height, Color32(20 * I, 255 - 20 * I, 7 * I, 255));
            Layer->Rect = BitmapRect(Width, Height);
            Layer->SetOpacity(50);
            Layers.push_back(std::move(Layer));
        }
        ViewRec.ScaleX = ViewRec.ScaleY = 1.0f;
        UpdateViewInverse(ViewRec);
        ViewRec.ImageRect = BitmapRect(Width, Height);
        ViewRec.ScreenRect = QRect(0, 0, Width, Height);
        ViewRec.Width = Width;
        ViewRec.Height = Height;
    }

    void Composite()
    {
        View.Clear(0x00FFFFFFu);
        for (const auto &Layer : Layers)
            Layer->DrawToView(View, ViewRec);
    }

    void CopyLayerBytes()
    {
        View.Clear(0x00FFFFFFu);
        for (const auto &Layer : Layers) {
            const LBitmap &B = static_cast<TBitmapObject &>(*Layer).LeadBitmap;
            std::memcpy(View.Bits(), B.Bits(), B.DataSize());
        }
    }
};

TScene &Scene()
{
    static TScene S;
    return S;
}

double SecondsOf(void (TScene::*Work)(), int Repeats)
{
    double Best = 1e9;
    for (int I = 0; I < Repeats; ++I) {
        const auto Start = std::chrono::steady_clock::now();
        (Scene().*Work)();
        Best = std::min(Best, std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
    }
    return Best;
}

void BM_MemcpyTenLayers(benchmark::State &State)
{
    for (auto _ : State) {
        Scene().CopyLayerBytes();
        benchmark::DoNotOptimize(Scene().View.Bits());
    }
    State.SetBytesProcessed(State.iterations() * qint64(LayerCount) * Width * Height * 4);
}

void BM_CompositeTenLayers(benchmark::State &State)
{
    for (auto _ : State) {
        Scene().Composite();
        benchmark::DoNotOptimize(Scene().View.Bits());
    }
    State.SetBytesProcessed(State.iterations() * qint64(LayerCount) * Width * Height * 4);
    // Both measured back to back here, so the ratio compares like with like on this machine.
    const double Copy = SecondsOf(&TScene::CopyLayerBytes, 5);
    const double Composite = SecondsOf(&TScene::Composite, 5);
    State.counters["ratio"] = Composite / Copy;
}

} // namespace

BENCHMARK(BM_MemcpyTenLayers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompositeTenLayers)->Unit(benchmark::kMillisecond)->UseRealTime();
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
