// The layer and image commands' pixel work on 6000 x 4000 layers of 32 bits, each against the
// best peer with the same operation in the same run: Image Size to 150 % and 50 % with each
// resampling type (four layers) against cv::resize (and, for reductions, INTER_AREA and
// vips_resize), the quarter turn and the flips against cv::rotate and cv::flip, the colour
// commands against cv::LUT, the hue/saturation/lightness change over a whole-layer selection
// against the HLS round trip of cv::cvtColor, and the user kernels through Other filters
// against cv::filter2D. After the run the ratios the goals name are printed.
#include "bench/common/FastestReporter.h"
#include "bench/common/ProcessStatus.h"
#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/Coloration.h"
#include "imageeditor/core/FilterDialogService.h"
#include "imageeditor/core/ConnectorObject.h"
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/FileCommands.h"
#include "imageeditor/core/filters/FilterCommand.h"
#include "imageeditor/core/filters/MatrixFilters.h"
#include "imageeditor/core/SelectionObject.h"
#include "platform/imaging/BitmapTransforms.h"
#include "platform/imaging/Resample.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vips/vips.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

// One layer is 6000 * 4000 * 4 bytes = 96 MB, so the four together hold 384 MB for the whole run.
constexpr int Width = 6000, Height = 4000, Layers = 4;

// Random colours with stripes of lower alpha: in every 97 columns the first 90 are opaque and the
// other 7 have alpha 0x40, so both kinds of pixel occur in each row.
LBitmap MakeLayer(int Seed)
{
    LBitmap B;
    LCreateBitmap(B, Width, Height, 32);
    // A fixed seed gives the same pixels in every run, since the standard defines the output of
    // mt19937 exactly.
    std::mt19937 Random{uint32_t(Seed)};
    for (int Y = 0; Y < Height; ++Y) {
        auto *Row = reinterpret_cast<uint32_t *>(B.Row(Y));
        for (int X = 0; X < Width; ++X)
            Row[X] = (Random() & 0x00FFFFFFu) | (X % 97 < 90 ? 0xFF000000u : 0x40000000u);
    }
    return B;
}

// Built on the first call and shared by the cases as mutable bitmaps. Resizing needs all four at
// 6000 x 4000, so a case that changes a layer must leave its size as it was; the colour and kernel
// cases work on a copy instead.
std::vector<LBitmap> &TheLayers()
{
    static std::vector<LBitmap> L = [] {
        std::vector<LBitmap> V;
        for (int I = 0; I < Layers; ++I)
            V.push_back(MakeLayer(I + 1));
        return V;
    }();
    return L;
}

// A header over the bitmap's own pixels, with no copy: the bitmap must have 32 bits and outlive
// the Mat, and writing through the Mat would change the layer. BytesPerLine is passed as the step,
// so padded rows are read correctly too.
cv::Mat MatOf(LBitmap &B) { return cv::Mat(B.Height, B.Width, CV_8UC4, B.Bits(), size_t(B.BytesPerLine)); }

void ResizeOurs(benchmark::State &State, int Percent, int Kind)
{
    // 150 % gives 9000 x 6000 and 50 % gives 3000 x 2000.
    const int W = Width * Percent / 100, H = Height * Percent / 100;
    // As the Image Size command does: every new layer allocated, then all resampled at once.
    for (auto _ : State) {
        // Sized in full before the jobs are made, because each job keeps a pointer to its element
        // and growing the vector later would move them. It is made anew in each iteration, so
        // allocating and freeing the results is part of the time.
        std::vector<LBitmap> Out(TheLayers().size());
        std::vector<LResampleJob> Jobs;
        for (size_t I = 0; I < Out.size(); ++I) {
            LCreateBitmap(Out[I], W, H, 32, false);
            Jobs.push_back({&TheLayers()[I], &Out[I]});
        }
        LResampleBitmapsInto(Jobs, Kind);
        benchmark::DoNotOptimize(Out.back().Bits());
    }
}

void ResizeOpenCv(benchmark::State &State, int Percent, int Interpolation)
{
    const int W = Width * Percent / 100, H = Height * Percent / 100;
    // A negative count puts OpenCV back to its default number of threads, so the peer runs in
    // parallel whatever was set earlier.
    cv::setNumThreads(-1);
    for (auto _ : State)
        for (LBitmap &L : TheLayers()) {
            // Declared inside the loop so that OpenCV also pays for a new result each time, as
            // ResizeOurs does.
            cv::Mat Out;
            cv::resize(MatOf(L), Out, cv::Size(W, H), 0, 0, Interpolation);
            benchmark::DoNotOptimize(Out.data);
        }
}

// Counterpart of ResizeOurs for reductions. libvips works lazily: vips_resize only sets up the
// operation, and the pixels are computed when the result is written to memory, so that write has
// to stay inside the timed loop.
void ResizeVips(benchmark::State &State, int Percent, VipsKernel Kernel)
{
    for (auto _ : State)
        for (LBitmap &L : TheLayers()) {
            // Wraps the layer's pixels without copying them. The call takes no row step, so it
            // reads the rows as packed at 4 bytes a pixel.
            VipsImage *In = vips_image_new_from_memory(L.Bits(), L.DataSize(), L.Width, L.Height, 4, VIPS_FORMAT_UCHAR);
            VipsImage *Out = nullptr;
            // The scale is a factor, 0.5 for 50 %, and the closing nullptr ends the list of
            // optional arguments.
            vips_resize(In, &Out, Percent / 100.0, "kernel", Kernel, nullptr);
            void *Bytes = nullptr;
            size_t Size = 0;
            if (Out)
                Bytes = vips_image_write_to_memory(Out, &Size);
            benchmark::DoNotOptimize(Bytes);
            // The written buffer belongs to the caller and is released with g_free, which accepts
            // null, so this also holds when no result was made.
            g_free(Bytes);
            if (Out)
                g_object_unref(Out);
            g_object_unref(In);
        }
}

// Works in place, so each iteration starts from the result of the one before: with Which 0 the
// layer alternates between 6000 x 4000 and 4000 x 6000. The pixel count stays the same, and so
// does the amount of work.
void TransformOurs(benchmark::State &State, int Which)
{
    LBitmap &L = TheLayers()[0];
    for (auto _ : State) {
        if (Which == 0)
            LRotateBitmap(L, 9000, LRotateResize, 0);
        else if (Which == 1)
            LFlipBitmap(L);
        else
            LReverseBitmap(L);
        benchmark::DoNotOptimize(L.Bits());
    }
    // After an odd number of quarter turns the shared layer is 4000 wide; one turn back restores
    // the size the resize cases need. After an even number the size is already right, though the
    // picture may be upside down, which does not matter for random pixels.
    if (Which == 0 && L.Width != Width)
        LRotateBitmap(L, -9000, LRotateResize, 0);
}

// Reads layer 1 and writes to Out, which is allocated in the first iteration and reused after
// that, so the source never changes.
void TransformOpenCv(benchmark::State &State, int Which)
{
    cv::setNumThreads(-1);
    cv::Mat In = MatOf(TheLayers()[1]);
    cv::Mat Out;
    for (auto _ : State) {
        // Which is numbered as in TransformOurs. For cv::flip, code 0 turns the picture upside
        // down (Which 1) and code 1 mirrors it left to right (Which 2).
        if (Which == 0)
            cv::rotate(In, Out, cv::ROTATE_90_CLOCKWISE);
        else
            cv::flip(In, Out, Which == 1 ? 0 : 1);
        benchmark::DoNotOptimize(Out.data);
    }
}

// A colour command played as a script step on the layer, optionally over a whole-layer selection.
void ColorOurs(benchmark::State &State, const char *Class, QStringList Values, bool Selected)
{
    // Has to come before Create, which finds the action by its class name.
    RegisterCoreActionClasses();
    TConnectorObject C;
    TLayerList List;
    auto Layer = std::make_unique<TBitmapObject>();
    // A copy, so that the command, which is applied again to its own result in each iteration,
    // leaves the shared layer alone.
    LCopyBitmap(Layer->LeadBitmap, TheLayers()[2]);
    Layer->Rect = QRect(0, 0, Width, Height);
    // Stays valid after the move into List below: moving the unique_ptr hands over the object
    // without changing its address.
    C.LayerBitmap = &Layer->LeadBitmap;
    C.LayerRect = Layer->Rect;
    C.DocumentRect = Layer->Rect;
    List.push_back(std::move(Layer));
    C.Layers = &List;
    C.LayerIndex = 0;
    // Made and sized in both variants; only SetRegion differs, so the gap between "/ours" and
    // "/selected" comes from the selected region.
    TSelectionObject Selection(C);
    Selection.ResizeMask(Width, Height);
    if (Selected)
        Selection.SetRegion(TRegion::FromRect(QRect(0, 0, Width, Height)));
    C.Selection = &Selection;
    auto Step = ActionClasses().Create(QString::fromLatin1(Class), C);
    Step->LoadFromStrings(QStringList{QStringLiteral("ActionType=1"), QStringLiteral("ActionName=") + Class} + Values);
    for (auto _ : State) {
        // Reset each time so that every Execute starts from the same status, whatever the previous
        // one left.
        C.Status = scOk;
        Step->Execute();
        benchmark::DoNotOptimize(C.LayerBitmap->Bits());
    }
    // Selection is declared after C and destroyed before it, so the pointer is cleared first and C
    // never holds a dangling one.
    C.Selection = nullptr;
}

void LutOpenCv(benchmark::State &State, bool Masked)
{
    cv::setNumThreads(-1);
    cv::Mat In = MatOf(TheLayers()[3]);
    // Each channel has its own column in the table: the three colours are inverted (10 becomes
    // 245) and alpha maps to itself.
    cv::Mat Table(1, 256, CV_8UC4);
    for (int I = 0; I < 256; ++I)
        Table.at<cv::Vec4b>(0, I) = cv::Vec4b(uchar(255 - I), uchar(255 - I), uchar(255 - I), uchar(I));
    // Every mask value is 255, so the masked copy writes all pixels, matching a whole-layer
    // selection. Done is cloned before the loop, so its allocation is not timed.
    cv::Mat Mask(Height, Width, CV_8U, cv::Scalar(255));
    cv::Mat Out, Done = In.clone();
    for (auto _ : State) {
        cv::LUT(In, Table, Out);
        if (Masked)
            Out.copyTo(Done, Mask);
        benchmark::DoNotOptimize(Out.data);
    }
}

// Measures the conversions alone: no hue, saturation or lightness is changed in between, and alpha
// is dropped in the first step and not put back.
void HlsOpenCv(benchmark::State &State)
{
    cv::setNumThreads(-1);
    cv::Mat Rgba = MatOf(TheLayers()[3]);
    cv::Mat Rgb, Hls, Back;
    for (auto _ : State) {
        cv::cvtColor(Rgba, Rgb, cv::COLOR_BGRA2BGR);
        cv::cvtColor(Rgb, Hls, cv::COLOR_BGR2HLS);
        cv::cvtColor(Hls, Back, cv::COLOR_HLS2BGR);
        benchmark::DoNotOptimize(Back.data);
    }
}

// All ones except Size * Size in the middle. For size 3 that is eight ones around a 9 at index 9 /
// 2 = 4. Size must be odd, as an even one has no middle entry.
std::vector<int> Kernel(int Size)
{
    std::vector<int> K(size_t(Size * Size), 1);
    K[size_t(Size * Size / 2)] = Size * Size;
    return K;
}

void UserKernelOurs(benchmark::State &State, int Size)
{
    RegisterCoreActionClasses();
    TMatrixFilterRec R;
    R.Name = QStringLiteral("k");
    R.Size = Size;
    // The sum of the kernel's entries: Size * Size - 1 ones plus the middle, so 8 + 9 = 17 for
    // size 3, 49 for 5 and 97 for 7. Filter2DOpenCv divides by the same number, and the two must
    // change together with Kernel.
    R.D = 2 * Size * Size - 1;
    // The matrix has a fixed number of slots; the kernel fills the first Size * Size row by row
    // and the rest stay 0.
    R.Matrix.assign(MatrixFilterSlots, 0);
    const std::vector<int> K = Kernel(Size);
    std::copy(K.begin(), K.end(), R.Matrix.begin());
    // Replaces the shared list with this one kernel, at index 0. It must be in place before the
    // step runs and is cleared at the end, so nothing is left for later cases.
    UserMatrixFilters() = {R};
    TConnectorObject C;
    TLayerList List;
    auto Layer = std::make_unique<TBitmapObject>();
    LCopyBitmap(Layer->LeadBitmap, TheLayers()[2]);
    C.LayerBitmap = &Layer->LeadBitmap;
    C.LayerRect = QRect(0, 0, Width, Height);
    List.push_back(std::move(Layer));
    C.Layers = &List;
    auto Step = ActionClasses().Create(QStringLiteral("TFilterOthers"), C);
    Step->LoadFromStrings({QStringLiteral("ActionType=1"), QStringLiteral("ActionName=TFilterOthers"), QStringLiteral("Value=0")});
    for (auto _ : State) {
        C.Status = scOk;
        Step->Execute();
        benchmark::DoNotOptimize(C.LayerBitmap->Bits());
    }
    UserMatrixFilters().clear();
}

void Filter2DOpenCv(benchmark::State &State, int Size)
{
    cv::setNumThreads(-1);
    cv::Mat In = MatOf(TheLayers()[3]);
    const std::vector<int> K = Kernel(Size);
    // The weights are divided beforehand, for size 3 into 9/17 in the middle and 1/17 around it,
    // so they add up to 1. The depth -1 below keeps the result at 8 bits a channel.
    cv::Mat Kf(Size, Size, CV_32F);
    for (int I = 0; I < Size * Size; ++I)
        Kf.at<float>(I / Size, I % Size) = float(K[size_t(I)]) / float(2 * Size * Size - 1);
    cv::Mat Out;
    for (auto _ : State) {
        cv::filter2D(In, Out, -1, Kf);
        benchmark::DoNotOptimize(Out.data);
    }
}

// A brightness change in the open brightness and contrast dialog, to the first picture the
// window gets, on a 4000 x 3000 layer.
void BrightnessPreview(benchmark::State &State)
{
    // Static, but filled again on each call, because the library may call the function several
    // times and each call should start from the same picture.
    static LBitmap Layer, Stroke;
    LCreateBitmap(Layer, 4000, 3000, 32);
    for (int Y = 0; Y < 3000; ++Y)
        for (int X = 0; X < 4000; ++X)
            reinterpret_cast<uint32_t *>(Layer.Row(Y))[X] = 0xFF000000u | uint32_t(X * 7 & 255) << 16 | uint32_t(Y * 5 & 255) << 8;
    RegisterCoreActionClasses();
    TConnectorObject C;
    C.LayerBitmap = &Layer;
    C.StrokeBuffer = &Stroke;
    C.Status = scOk;
    auto Object = ActionClasses().Create(QStringLiteral("TBrigtnessContrastAction"), C);
    auto *Command = dynamic_cast<TBaseColoration *>(Object.get());
    // Taken while the layer is still unchanged. The same bitmap then serves as the stroke buffer
    // and as the command's Backup.
    LCopyBitmap(Stroke, Layer);
    Command->DialogShown = true;
    Command->Backup = &Stroke;
    TFilterPreview Preview(C, *Command);
    // Set by the callback below at the first picture after Seen is cleared; later pictures of the
    // same change leave it alone. Both variables are captured by reference, so they must be
    // declared before the scope that holds the callback.
    std::chrono::steady_clock::time_point First;
    bool Seen = false;
    const TFilterPreviewServicesScope Timing{{[&](TConnectorObject &) {
        if (!Seen)
            First = std::chrono::steady_clock::now(), Seen = true;
    }, {}}};
    // An untimed run at 30, so that the first timed one, at 40, is a real change; after that the
    // values alternate 30, 40 and no run repeats the one before.
    Preview.Run(30, 0, 0);
    bool Flip = false;
    for (auto _ : State) {
        Seen = false;
        const auto Start = std::chrono::steady_clock::now();
        Flip = !Flip;
        Preview.Run(Flip ? 40 : 30, 0, 0);
        // The time ends at the first picture, not when Run returns, so work done after that
        // picture is left out. The library uses this value only because the case is registered
        // with UseManualTime.
        State.SetIterationTime(std::chrono::duration<double>(First - Start).count());
    }
}

// Image Size played as its script step on a document of the four layers: the peak of resident
// memory during the step over the memory before it, and what the new size needs (the new layers,
// and the stroke buffer and selection mask the document keeps at its size).
struct TMemoryGrowth {
    // Both in bytes.
    double Growth = 0, Needed = 0;
};

// The parameters hide the file's Width and Height, so the document can be smaller than the
// benchmark layers.
TMemoryGrowth ImageSizeMemory(int Width, int Height, int Percent, int Kind)
{
    RegisterCoreActionClasses();
    TConnectorObject C;
    TLayerList List;
    for (int I = 0; I < Layers; ++I) {
        auto Layer = std::make_unique<TBitmapObject>();
        CreateBitmap32(Layer->LeadBitmap, Width, Height, 0xFF000000u | uint32_t(I * 0x304050));
        Layer->Rect = QRect(0, 0, Width, Height);
        List.push_back(std::move(Layer));
    }
    LBitmap Stroke;
    CreateBitmap32(Stroke, Width, Height, clEmpty32);
    C.Layers = &List;
    C.LayerIndex = 0;
    C.LayerBitmap = &dynamic_cast<TBitmapObject &>(*List[0]).LeadBitmap;
    C.LayerRect = C.DocumentRect = C.View.ImageRect = QRect(0, 0, Width, Height);
    C.View.Width = Width;
    C.View.Height = Height;
    C.StrokeBuffer = &Stroke;
    auto Selection = std::make_unique<TSelectionObject>(C);
    Selection->ResizeMask(Width, Height);
    C.Selection = Selection.get();
    C.Status = scOk;
    const int W = Width * Percent / 100, H = Height * Percent / 100;
    auto Step = ActionClasses().Create(QStringLiteral("TImageSizeAction"), C);
    Step->LoadFromStrings({QStringLiteral("ActionType=1"), QStringLiteral("ActionName=TImageSizeAction"),
                           QStringLiteral("SizeX=%1").arg(W), QStringLiteral("SizeY=%1").arg(H),
                           QStringLiteral("ResizeType=%1").arg(Kind)});
    auto *Command = dynamic_cast<TNonMouseAction *>(Step.get());
    // Called before the baseline is read, so memory it takes and keeps counts towards Before and
    // not as growth of the step.
    Command->PrepareUndo();
    // The peak otherwise keeps the highest value since the process started, which the earlier
    // cases would have set. The order is fixed: reset, read the baseline, execute, read the peak.
    ResetProcessPeak();
    const double Before = double(ProcessStatusBytes("VmRSS:"));
    Command->Execute();
    TMemoryGrowth M;
    M.Growth = double(ProcessStatusBytes("VmHWM:")) - Before;
    // 4 bytes for each of the four layers, 4 for the stroke buffer and 1 for the mask make 21
    // bytes a pixel: at 3000 x 2000 that is 126 MB. The old bitmaps are already part of Before.
    M.Needed = double(W) * H * (4 * Layers + 4 + 1);
    C.Selection = nullptr;
    return M;
}

// Each case runs once a round and the rounds follow each other, so a case and its peer meet the
// same load; the ratios are medians over the rounds of the paired runs.
constexpr int Rounds = 5;

// The names given here are the keys main uses to look up the results, so a renamed case must be
// renamed there too.
void RegisterRound()
{
    benchmark::RegisterBenchmark("Preview4000x3000/Brightness", BrightnessPreview)->UseManualTime()->Unit(benchmark::kMillisecond);
    // The three arrays run parallel: index K is the resampling type passed to ResizeOurs, and
    // Cv[K] and Vk[K] are the peers' matching kernels.
    const char *Kinds[3] = {"nearest", "linear", "cubic"};
    const int Cv[3] = {cv::INTER_NEAREST, cv::INTER_LINEAR, cv::INTER_CUBIC};
    const VipsKernel Vk[3] = {VIPS_KERNEL_NEAREST, VIPS_KERNEL_LINEAR, VIPS_KERNEL_CUBIC};
    for (const int Percent : {150, 50})
        for (int K = 0; K < 3; ++K) {
            const std::string Base = "Resize" + std::to_string(Percent) + "/" + Kinds[K];
            benchmark::RegisterBenchmark((Base + "/ours").c_str(), ResizeOurs, Percent, K)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((Base + "/opencv").c_str(), ResizeOpenCv, Percent, Cv[K])->Unit(benchmark::kMillisecond);
            if (Percent < 100) {
                benchmark::RegisterBenchmark((Base + "/opencvarea").c_str(), ResizeOpenCv, Percent, int(cv::INTER_AREA))
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark((Base + "/vips").c_str(), ResizeVips, Percent, Vk[K])->Unit(benchmark::kMillisecond);
            }
        }
    const char *Transforms[3] = {"Rotate90", "FlipVertical", "FlipHorizontal"};
    for (int T = 0; T < 3; ++T) {
        benchmark::RegisterBenchmark((std::string(Transforms[T]) + "/ours").c_str(), TransformOurs, T)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string(Transforms[T]) + "/opencv").c_str(), TransformOpenCv, T)->Unit(benchmark::kMillisecond);
    }
    struct TColor {
        const char *Name, *Class;
        QStringList Values;
    };
    // The array is gone by the time the cases run. The library keeps copies of the arguments, but
    // for Class only the pointer is copied, so it has to be a string literal.
    const TColor Colors[] = {
        {"Invert", "TInvertAction", {}},
        {"BrightnessContrast", "TBrigtnessContrastAction", {QStringLiteral("Brightness=20"), QStringLiteral("Contrast=30")}},
        {"Gamma", "TGammaAction", {QStringLiteral("Gamma=180")}},
        {"ColorBalance", "TColorBalanceAction", {QStringLiteral("Cyan=40"), QStringLiteral("Yellow=-20")}},
        {"ChannelMixer", "TChannelMixerAction", {QStringLiteral("Red=20"), QStringLiteral("Blue=-10")}},
    };
    for (const TColor &Color : Colors) {
        benchmark::RegisterBenchmark((std::string(Color.Name) + "/ours").c_str(), ColorOurs, Color.Class, Color.Values, false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string(Color.Name) + "/selected").c_str(), ColorOurs, Color.Class, Color.Values, true)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("Lut/opencv", LutOpenCv, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Lut/opencvmasked", LutOpenCv, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("HSL/selected", ColorOurs, "THSLAction",
                                 QStringList{QStringLiteral("Hue=40"), QStringLiteral("Saturation=20"), QStringLiteral("Lightness=-10")}, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("HSL/opencv", HlsOpenCv)->Unit(benchmark::kMillisecond);
    for (const int Size : {3, 5, 7}) {
        const std::string Base = "UserKernel" + std::to_string(Size);
        benchmark::RegisterBenchmark((Base + "/ours").c_str(), UserKernelOurs, Size)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((Base + "/opencv").c_str(), Filter2DOpenCv, Size)->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Builds the layers before anything is timed; otherwise the first case to use them would bear
    // that cost.
    TheLayers();
    VIPS_INIT(argv[0]);
    benchmark::Initialize(&argc, argv);
    TFastestReporter reporter;
    RunRounds(reporter, Rounds, RegisterRound);
    std::printf("\nRatios (medians of %d paired runs) and their limits:\n", Rounds);
    auto Show = [&](const std::string &What, std::optional<double> Ratio, double Limit) {
        reporter.ReportLimit(Ratio, Limit, "  %-48s %6.2f\n", What.c_str());
    };
    // A ratio is our time over the peer's, so with ours at 30 ms and peers at 40 and 25 ms the
    // ratios are 0.75 and 1.2, and 1.2 is kept. Peers without a ratio are skipped; if none has
    // one, the result is empty.
    auto Best = [&](const std::string &Ours, std::initializer_list<std::string> Peers) {
        std::optional<double> R;
        for (const std::string &P : Peers)
            if (const auto Q = reporter.PairedRatio(Ours, P); Q && (!R || *Q > *R))
                R = Q;   // against the fastest peer: the largest ratio
        return R;
    };
    for (const char *K : {"nearest", "linear", "cubic"}) {
        Show(std::string("Resize150 ") + K + " / opencv (1.0)", reporter.PairedRatio(std::string("Resize150/") + K + "/ours",
                                                                              std::string("Resize150/") + K + "/opencv"), 1.0);
        Show(std::string("Resize50 ") + K + " / best of area, vips (1.0)",
             Best(std::string("Resize50/") + K + "/ours",
                  {std::string("Resize50/") + K + "/opencvarea", std::string("Resize50/") + K + "/vips"}),
             1.0);
    }
    for (const char *T : {"Rotate90", "FlipVertical", "FlipHorizontal"})
        Show(std::string(T) + " / opencv (1.0)", reporter.PairedRatio(std::string(T) + "/ours", std::string(T) + "/opencv"), 1.0);
    for (const char *C : {"Invert", "BrightnessContrast", "Gamma", "ColorBalance", "ChannelMixer"}) {
        // One table lookup serves as the peer for all five commands, as its cost does not depend
        // on the values in the table. Limit 0.5 asks for half its time at most.
        Show(std::string(C) + " / cv::LUT (0.5)", reporter.PairedRatio(std::string(C) + "/ours", "Lut/opencv"), 0.5);
        Show(std::string(C) + " selected / LUT + masked copy (1.0)", reporter.PairedRatio(std::string(C) + "/selected", "Lut/opencvmasked"), 1.0);
    }
    Show("HSL selected / HLS round trip (1.0)", reporter.PairedRatio("HSL/selected", "HSL/opencv"), 1.0);
    for (const char *K : {"3", "5", "7"})
        Show(std::string("UserKernel") + K + " / filter2D (0.5)",
             reporter.PairedRatio(std::string("UserKernel") + K + "/ours", std::string("UserKernel") + K + "/opencv"), 0.5);
    // The library adds "/manual_time" to the name because of UseManualTime. The times are in
    // seconds, so 0.04 s gives 0.04 / 0.05 = 0.8. Sorting a copy keeps the reporter's order of
    // runs intact; with five rounds the median is index 2.
    if (const auto It = reporter.Runs.find("Preview4000x3000/Brightness/manual_time"); It != reporter.Runs.end()) {
        std::vector<double> Times = It->second;
        std::sort(Times.begin(), Times.end());
        Show("Brightness change to first repaint / 50 ms", Times[Times.size() / 2] / 0.05, 1.0);
    }
    // The dialog's largest document is 6000 x 5000, so the enlargement starts from 4000 x 2666.
    for (const int Percent : {150, 50})
        for (int K = 0; K < 3; ++K) {
            // 4000 x 2666 at 150 % becomes 6000 x 3999, which fits the limit, while 6000 x 4000
            // would become 9000 x 6000. The reduction starts from the full size.
            const TMemoryGrowth M = Percent > 100 ? ImageSizeMemory(4000, 2666, Percent, K) : ImageSizeMemory(Width, Height, Percent, K);
            std::printf("  Image Size %3d %% type %d: memory grew %.0f MB, new size needs %.0f MB\n", Percent, K, M.Growth / 1e6,
                        M.Needed / 1e6);
            Show("  growth / what the new size needs (1.0)", M.Growth / std::max(1.0, M.Needed), 1.0);
        }
    benchmark::Shutdown();
    // Read last, after every Show has handed its ratio and limit to the reporter.
    return reporter.ExitStatus();
}
