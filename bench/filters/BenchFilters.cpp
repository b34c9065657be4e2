// The image editor's pixel filters on one 6000 x 4000 24-bit picture, each against the best peer
// with the same operation in the same run: OpenCV (its own threads, or one thread where the
// goal names its single-threaded call), libvips, GraphicsMagick for the oil paint. The
// displacement is held against cv::remap with the making of its maps included. The last case
// measures the time from a control change in a filter dialog to the first preview on a
// 4000 x 3000 layer. Every case runs once a round beside its peer; after the run the ratios
// the goals name are printed, each the median over the rounds of a case's run over its peer's
// run of the same round.
#include "bench/common/FastestReporter.h"
#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/ConnectorObject.h"
#include "imageeditor/core/FileCommands.h"
#include "imageeditor/core/FilterDialogService.h"
#include "imageeditor/core/filters/GeometricFilters.h"
#include "imageeditor/core/filters/FilterCommand.h"
#include "platform/imaging/BlurFilters.h"
#include "platform/imaging/ColorFilters.h"
#include "platform/imaging/DisplaceFilter.h"
#include "platform/imaging/SpatialFilters.h"

#include <Magick++.h>
#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vips/vips.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>

namespace {

// At three bytes a pixel a row takes 18000 bytes, a multiple of four, so rows aligned to four
// bytes carry no padding. VipsPicture and the Oilify7 peer pass the bits on without a stride and
// depend on that. Picture() writes its centre as 3000, 2000 and must follow a change of size.
constexpr int Width = 6000, Height = 4000;

// The picture is built on the first call and kept until the program ends, so the headers that
// PictureMat and VipsPicture lay over its bits stay valid. Nobody may write through it, or the
// cases that follow would filter a different picture.
const LBitmap &Picture()
{
    static LBitmap picture = [] {
        LBitmap b;
        LCreateBitmap(b, Width, Height, 24);
        // A fixed seed gives the same pixels in every run of the program, which keeps filters
        // whose cost depends on content comparable between runs.
        std::mt19937 random(7);
        for (int y = 0; y < Height; ++y) {
            uchar *row = b.Row(y);
            for (int x = 0; x < Width; ++x) {
                const double r = std::hypot(x - 3000.0, y - 2000.0);
                // One draw from -4 to 4 serves all three bytes of a pixel, so the noise shifts
                // them together, apart from clamping.
                const int noise = int(random() % 9) - 4;
                row[3 * x] = uchar(std::clamp(int(128 + 100 * std::sin(x / 300.0)) + noise, 0, 255));
                // A ramp from 0 at the top to 254 at the bottom, with rings 200 pixels wide that
                // add 40 to every second one: r = 250 gives ring 1 and adds 40, r = 450 gives ring
                // 2 and adds nothing. Near the bottom the sum reaches 294 before noise, so the
                // cast to uchar needs the clamp.
                row[3 * x + 1] = uchar(std::clamp(int(y * 255 / Height) + ((int(r) / 200) & 1 ? 40 : 0) + noise, 0, 255));
                row[3 * x + 2] = uchar(std::clamp(int(255 - r / 15) + noise, 0, 255));
            }
        }
        return b;
    }();
    return picture;
}

cv::Mat PictureMat()
{
    // This is a header over the shared bits with their own stride, not a copy. The const_cast is
    // there because the constructor takes a plain pointer; filters get the matrix as a const
    // source and write to another one.
    const LBitmap &p = Picture();
    return cv::Mat(p.Height, p.Width, CV_8UC3, const_cast<uchar *>(p.Bits()), size_t(p.BytesPerLine));
}

// Ours: a fresh copy of the picture filtered in place (the copy is not timed).
void Ours(benchmark::State &state, const std::function<int(LBitmap &)> &filter)
{
    LBitmap b;
    LCopyBitmap(b, Picture());
    for (auto _ : state) {
        state.PauseTiming();
        // The filter works in place, so without this restore the second iteration would filter an
        // already filtered picture. The plain memcpy counts on the filter leaving the size and row
        // layout of b as they were.
        std::memcpy(b.Bits(), Picture().Bits(), b.DataSize());
        state.ResumeTiming();
        if (filter(b) != LSuccess)
            state.SkipWithError("filter failed");
        benchmark::DoNotOptimize(b.Bits());
    }
}

// OpenCV into a kept result; threads 0 keeps OpenCV's own pool, 1 runs on one thread.
void OpenCV(benchmark::State &state, int threads, const std::function<void(const cv::Mat &, cv::Mat &)> &filter)
{
    // The thread count is a setting of the whole process, so it is put back at the end; otherwise
    // a one-thread case would slow the OpenCV cases after it.
    const int Before = cv::getNumThreads();
    // The 0 is not passed on, because cv::setNumThreads(0) turns OpenCV's threading off. Any value
    // but 1 becomes the number of CPUs.
    cv::setNumThreads(threads == 1 ? 1 : cv::getNumberOfCPUs());
    const cv::Mat source = PictureMat();
    // Allocated once with the size and type the filters produce, so OpenCV reuses the buffer and
    // the time holds no allocation of the result. The source is never written, so no restore is
    // needed between iterations as in Ours.
    cv::Mat result(Height, Width, CV_8UC3);
    for (auto _ : state) {
        filter(source, result);
        benchmark::DoNotOptimize(result.data);
    }
    cv::setNumThreads(Before);
}

VipsImage *VipsPicture()
{
    // libvips does not copy this memory, it reads from it whenever a pipeline runs; the static
    // picture outlives the image. The library must be initialised before the first call, which
    // main does ahead of the runs.
    static VipsImage *image = vips_image_new_from_memory(Picture().Bits(), Picture().DataSize(), Width, Height, 3, VIPS_FORMAT_UCHAR);
    return image;
}

// libvips, the whole pipeline written into memory.
void Vips(benchmark::State &state, const std::function<int(VipsImage *, VipsImage **)> &filter)
{
    for (auto _ : state) {
        VipsImage *out = nullptr;
        // This call mainly sets up the pipeline. The pixels are computed when
        // vips_image_write_to_memory pulls them, so both steps have to be inside the timed loop.
        if (filter(VipsPicture(), &out) != 0) {
            state.SkipWithError(vips_error_buffer());
            return;
        }
        size_t size = 0;
        void *bytes = vips_image_write_to_memory(out, &size);
        benchmark::DoNotOptimize(bytes);
        // The written buffer belongs to the caller and comes from GLib's allocator, and out holds
        // a reference of its own. Both are released each iteration, or 72 MB would pile up every
        // time.
        g_free(bytes);
        g_object_unref(out);
    }
}

constexpr int Rounds = 5;
// The round being registered: every case runs once a round, beside its peer.
int GRound = 0;

// A case in the first `rounds` rounds (the slow ones run fewer).
void Register(const std::string &name, const std::function<void(benchmark::State &)> &run, int rounds = Rounds, bool manual = false)
{
    // GRound counts from 0, so a case with rounds = 3 is registered in rounds 0, 1 and 2 and left
    // out of 3 and 4.
    if (GRound >= rounds)
        return;
    auto *b = benchmark::RegisterBenchmark(name.c_str(), run)->Unit(benchmark::kMillisecond);
    // Filters spread over several threads, so wall time is used and not the CPU time of the
    // calling thread. The choice also adds /manual_time or /real_time to the reported name, and
    // the Run lambda in main must build the same ending to find the case.
    if (manual)
        b->UseManualTime();
    else
        b->UseRealTime();
}

// Fills the matrix row by row: the value with index 5 goes to row 1, column 2. Exactly nine values
// are needed, since fewer leave entries unset and a tenth would land outside. The divisor is
// worked in here because cv::filter2D takes none.
cv::Mat Kernel3(std::initializer_list<float> values, float divisor = 1)
{
    cv::Mat k(3, 3, CV_32F);
    int i = 0;
    for (float v : values)
        k.at<float>(i / 3, i % 3) = v / divisor, ++i;
    return k;
}

// A twirl as the editor computes it, for ours and for the maps of cv::remap.
void TwirlPoint(int x, int y, float &sx, float &sy)
{
    const float cx = Width / 2, cy = Height / 2;
    const float u = (x - cx) / Width, v = (y - cy) / Height;
    // The angle grows with the distance from the centre, measured in fractions of the width and
    // height: none at the centre, 100 degrees at (4500, 2000), where u = 0.25 and v = 0, and about
    // 283 degrees in the corners.
    const float a = 40 * 10 * std::sqrt(u * u + v * v) * float(M_PI / 180);
    const float c = std::cos(a), s = std::sin(a);
    // A rotation about the centre that keeps the distance in pixels: (4500, 2000) reads from about
    // (2739, 523). Points near the edge can land outside the picture, as (0, 0) does at about
    // (4283, -1370), so whoever uses the result must deal with such positions.
    sx = cx + c * (x - cx) + s * (y - cy);
    sy = cy - s * (x - cx) + c * (y - cy);
}

// Called once a round. The benchmark library stores the lambdas and runs them after this
// function's loop variables are gone, so they capture by value. The names given here are looked up
// again as strings in main, and a renamed case has to be changed in both places.
void RegisterAll()
{
    using M = const cv::Mat &;
    // Gaussian: cost flat in radius.
    for (int r : {3, 30, 300})
        Register("Gaussian/r" + std::to_string(r) + "/ours", [r](benchmark::State &s) { Ours(s, [r](LBitmap &b) { return LGaussianFilterBitmap(b, r); }); });
    for (int r : {3, 30})
        Register("Gaussian/r" + std::to_string(r) + "/opencv", [r](benchmark::State &s) {
            // The kernel has 6r + 1 taps, 19 for r = 3 and 181 for r = 30, which reaches three
            // standard deviations to either side and is odd, as OpenCV requires.
            OpenCV(s, 0, [r](M a, cv::Mat &b) { cv::GaussianBlur(a, b, cv::Size(2 * 3 * r + 1, 2 * 3 * r + 1), r, r, cv::BORDER_REPLICATE); });
        });
    for (int r : {3, 30})
        Register("Gaussian/r" + std::to_string(r) + "/vips", [r](benchmark::State &s) {
            // The optional arguments of libvips are name and value pairs, and the closing nullptr
            // ends the list; without it the call would read on past its arguments.
            Vips(s, [r](VipsImage *in, VipsImage **out) { return vips_gaussblur(in, out, double(r), "precision", VIPS_PRECISION_INTEGER, nullptr); });
        });
    // Box: cost flat in size.
    for (int n : {7, 601}) {
        Register("Box/" + std::to_string(n) + "/ours", [n](benchmark::State &s) { Ours(s, [n](LBitmap &b) { return LAverageFilterBitmap(b, n); }); });
        Register("Box/" + std::to_string(n) + "/opencv", [n](benchmark::State &s) {
            OpenCV(s, 0, [n](M a, cv::Mat &b) { cv::blur(a, b, cv::Size(n, n), cv::Point(-1, -1), cv::BORDER_REPLICATE); });
        });
    }
    // Median 21 x 21.
    Register("Median21/ours", [](benchmark::State &s) { Ours(s, [](LBitmap &b) { return LMedianFilterBitmap(b, 21); }); });
    Register("Median21/vips", [](benchmark::State &s) { Vips(s, [](VipsImage *in, VipsImage **out) { return vips_median(in, out, 21, nullptr); }); });
    // Above an aperture of 5 cv::medianBlur accepts 8-bit pictures only, and the aperture must be
    // odd; 21 on CV_8UC3 meets both.
    Register("Median21/opencv", [](benchmark::State &s) { OpenCV(s, 0, [](M a, cv::Mat &b) { cv::medianBlur(a, b, 21); }); });
    // 3 x 3 kernels and erosion against OpenCV on one thread.
    struct TKernel {
        const char *Name;
        // A negative value means there is no predefined filter, and the case passes its weights
        // explicitly. K holds the same filter for the peer, so the two must be changed together.
        int Predefined;
        cv::Mat K;
        double Delta;
    };
    // The first two kernels sum to 0 and turn flat areas black; the third sums to 16 and is
    // divided by 16, so it keeps the brightness.
    const std::vector<TKernel> Kernels = {
        {"GradientS", LFilterGradientS, Kernel3({-1, -1, -1, 1, -2, 1, 1, 1, 1}), 0},
        {"Laplace2", LFilterLaplace2, Kernel3({-1, -1, -1, -1, 8, -1, -1, -1, -1}), 0},
        {"BlurKernel", -1, Kernel3({1, 2, 1, 2, 4, 2, 1, 2, 1}, 16), 0},
    };
    // Each k is copied into the lambdas because Kernels is local and gone when the cases run. The
    // copied cv::Mat shares its data by reference count, which keeps the weights alive.
    for (const TKernel &k : Kernels) {
        Register(std::string("Kernel3/") + k.Name + "/ours", [k](benchmark::State &s) {
            Ours(s, [k](LBitmap &b) {
                return k.Predefined >= 0 ? LSpatialFilterBitmap(b, k.Predefined)
                                         : LSpatialFilterBitmap(b, LSpatialKernel{16, 0, 3, {1, 2, 1, 2, 4, 2, 1, 2, 1}});
            });
        });
        Register(std::string("Kernel3/") + k.Name + "/opencv1", [k](benchmark::State &s) {
            OpenCV(s, 1, [k](M a, cv::Mat &b) { cv::filter2D(a, b, -1, k.K, cv::Point(-1, -1), k.Delta, cv::BORDER_REPLICATE); });
        });
    }
    Register("Emboss/ours", [](benchmark::State &s) { Ours(s, [](LBitmap &b) { return LEmbossBitmap(b, 3, 500); }); });
    Register("Emboss/opencv1", [](benchmark::State &s) {
        // The result is five times the lower right neighbour minus the upper left one, plus 128:
        // neighbours of 110 and 100 give 5 * 10 + 128 = 178, and flat areas become 128.
        OpenCV(s, 1, [](M a, cv::Mat &b) { cv::filter2D(a, b, -1, Kernel3({-5, 0, 0, 0, 0, 0, 0, 0, 5}), cv::Point(-1, -1), 128, cv::BORDER_REPLICATE); });
    });
    Register("Sharpen/ours", [](benchmark::State &s) { Ours(s, [](LBitmap &b) { return LSharpenBitmap(b, 500); }); });
    Register("Sharpen/opencv1", [](benchmark::State &s) {
        const float a = 2;
        OpenCV(s, 1, [a](M x, cv::Mat &b) {
            cv::Mat k(3, 3, CV_32F, cv::Scalar(-a / 9));
            // Together the nine weights add a times the difference between a pixel and its 3 x 3
            // mean, and they sum to 1. A pixel of 100 among eight of 91 has the mean 92 and
            // becomes 100 + 2 * 8 = 116.
            k.at<float>(1, 1) = 1 + a - a / 9;
            cv::filter2D(x, b, -1, k, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        });
    });
    Register("Erosion/ours", [](benchmark::State &s) { Ours(s, [](LBitmap &b) { return LBinaryFilterBitmap(b, LErosionOmni); }); });
    // Eroding with a square of ones takes the minimum of each channel by itself. OpenCV's default
    // border for it counts as the largest value, so pixels beyond the edge never win.
    Register("Erosion/opencv1", [](benchmark::State &s) { OpenCV(s, 1, [](M a, cv::Mat &b) { cv::erode(a, b, cv::Mat::ones(3, 3, CV_8U)); }); });
    Register("Min9/ours", [](benchmark::State &s) { Ours(s, [](LBitmap &b) { return LMinFilterBitmap(b, 9); }); });
    Register("Min9/opencv", [](benchmark::State &s) { OpenCV(s, 0, [](M a, cv::Mat &b) { cv::erode(a, b, cv::Mat::ones(9, 9, CV_8U)); }); });
    // Rank 0 of the sorted 81 values in the window is the minimum, which makes this the same
    // operation as the erosion above.
    Register("Min9/vips", [](benchmark::State &s) { Vips(s, [](VipsImage *in, VipsImage **out) { return vips_rank(in, out, 9, 9, 0, nullptr); }); });
    Register("Dilation/ours", [](benchmark::State &s) { Ours(s, [](LBitmap &b) { return LBinaryFilterBitmap(b, LDilationOmni); }); });
    Register("Dilation/opencv1", [](benchmark::State &s) { OpenCV(s, 1, [](M a, cv::Mat &b) { cv::dilate(a, b, cv::Mat::ones(3, 3, CV_8U)); }); });
    Register("Max9/ours", [](benchmark::State &s) { Ours(s, [](LBitmap &b) { return LMaxFilterBitmap(b, 9); }); });
    Register("Max9/opencv", [](benchmark::State &s) { OpenCV(s, 0, [](M a, cv::Mat &b) { cv::dilate(a, b, cv::Mat::ones(9, 9, CV_8U)); }); });
    Register("Despeckle/ours", [](benchmark::State &s) { Ours(s, [](LBitmap &b) { return LDespeckleBitmap(b); }); });
    Register("Despeckle/opencv", [](benchmark::State &s) { OpenCV(s, 0, [](M a, cv::Mat &b) { cv::medianBlur(a, b, 3); }); });
    // A user kernel of the largest size, with weights that do not separate.
    Register("UserKernel7/ours", [](benchmark::State &s) {
        LSpatialKernel k{0, 0, 7, {}};
        // The weights repeat -1, 1, 3, 0, 2 along the matrix, and as 7 is not a multiple of 5 each
        // row starts at another point of the cycle. Their sum is 48, taken as the divisor, so flat
        // areas keep their value.
        for (int i = 0; i < 49; ++i)
            k.Matrix.push_back((i * 7) % 5 - 1), k.Divisor += k.Matrix.back();
        Ours(s, [k](LBitmap &b) { return LSpatialFilterBitmap(b, k); });
    });
    Register("UserKernel7/opencv", [](benchmark::State &s) {
        cv::Mat k(7, 7, CV_32F);
        float divisor = 0;
        for (int i = 0; i < 49; ++i)
            k.at<float>(i / 7, i % 7) = float((i * 7) % 5 - 1), divisor += float((i * 7) % 5 - 1);
        // filter2D has no divisor, so the same 48 is worked into the weights before the timed
        // loop.
        k /= divisor;
        OpenCV(s, 0, [k](M a, cv::Mat &b) { cv::filter2D(a, b, -1, k, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE); });
    });
    // Mosaic against a shrink by area and a nearest enlargement.
    Register("Mosaic8/ours", [](benchmark::State &s) { Ours(s, [](LBitmap &b) { return LMosaicBitmap(b, 8); }); });
    Register("Mosaic8/opencv", [](benchmark::State &s) {
        OpenCV(s, 0, [](M a, cv::Mat &b) {
            cv::Mat small;
            // The shrink to 750 x 500 averages each 8 x 8 block, and the nearest enlargement
            // spreads that mean over the block again. Both sides of the picture divide by 8
            // without a remainder, so the blocks stay aligned.
            cv::resize(a, small, cv::Size(Width / 8, Height / 8), 0, 0, cv::INTER_AREA);
            cv::resize(small, b, a.size(), 0, 0, cv::INTER_NEAREST);
        });
    });
    // Oil paint against GraphicsMagick's (radius 3: a 7 x 7 window).
    Register("Oilify7/ours", [](benchmark::State &s) { Ours(s, [](LBitmap &b) { return LOilifyBitmap(b, 7); }); }, 3);
    Register("Oilify7/graphicsmagick", [](benchmark::State &s) {
        // The pixels are imported once, before the loop, in the byte order named by the map
        // string, with rows taken as packed without gaps.
        Magick::Image image(Width, Height, "BGR", Magick::CharPixel, Picture().Bits());
        for (auto _ : s) {
            // Copies of a Magick::Image share their pixels until one is changed, so this is cheap,
            // and every iteration starts from the unpainted picture.
            Magick::Image work(image);
            work.oilPaint(3);
            benchmark::DoNotOptimize(work.constImage());
        }
    }, 3);
    // Motion blur against a line kernel in filter2D (which goes through the DFT for large ones).
    Register("MotionBlur51/ours", [](benchmark::State &s) { Ours(s, [](LBitmap &b) { return LMotionBlurBitmap(b, 51, 3000, false); }); });
    Register("MotionBlur51/opencv", [](benchmark::State &s) {
        cv::Mat k = cv::Mat::zeros(51, 51, CV_32F);
        // The line runs through the centre (25, 25) at 30 degrees, from (3, 37) to (46, 12) after
        // truncation. Row numbers grow downwards, hence the opposite signs of the sine terms.
        cv::line(k, cv::Point(int(25 - 25 * std::cos(M_PI / 6)), int(25 + 25 * std::sin(M_PI / 6))),
                 cv::Point(int(25 + 25 * std::cos(M_PI / 6)), int(25 - 25 * std::sin(M_PI / 6))), cv::Scalar(1));
        // Dividing by the sum of the drawn pixels makes the weights add up to 1, so the blur keeps
        // the brightness.
        k /= cv::sum(k)[0];
        OpenCV(s, 0, [k](M a, cv::Mat &b) { cv::filter2D(a, b, -1, k, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE); });
    }, 3);
    // Tables and colours.
    Register("Solarize/ours", [](benchmark::State &s) { Ours(s, [](LBitmap &b) { return LSolarizeBitmap(b, 100); }); });
    Register("Solarize/opencv", [](benchmark::State &s) {
        cv::Mat lut(1, 256, CV_8U);
        // Values above 100 are inverted: 100 stays 100, 101 becomes 154 and 200 becomes 55.
        // cv::LUT applies this one-channel table to all three channels.
        for (int v = 0; v < 256; ++v)
            lut.at<uchar>(v) = uchar(v > 100 ? 255 - v : v);
        OpenCV(s, 0, [lut](M a, cv::Mat &b) { cv::LUT(a, lut, b); });
    });
    Register("Hue/ours", [](benchmark::State &s) { Ours(s, [](LBitmap &b) { return LChangeBitmapHue(b, 60); }); });
    Register("Hue/opencv", [](benchmark::State &s) {
        OpenCV(s, 0, [](M a, cv::Mat &b) {
            cv::Mat hls;
            cv::cvtColor(a, hls, cv::COLOR_BGR2HLS_FULL);
            std::vector<cv::Mat> planes;
            cv::split(hls, planes);
            planes[0] += 43;
            cv::merge(planes, hls);
            cv::cvtColor(hls, b, cv::COLOR_HLS2BGR_FULL);
        });
    });
    // The other tables against cv::LUT, and the saturation against a blend with the grey picture.
    struct TTable {
        const char *Name;
        std::function<int(LBitmap &)> Run;
        // Gives the table entry for one input value. It has to describe the same curve as Run, or
        // the two cases would no longer do the same operation.
        std::function<int(int)> Value;
    };
    // Worked entries: Posterize yields 0, 85, 170 or 255, with 42 going to 0 and 43 to 85;
    // Intensity takes 100 to 100 + 465 / 10 = 146; Gamma takes 64 to 118.
    const std::vector<TTable> Tables = {
        {"Posterize", [](LBitmap &b) { return LPosterizeBitmap(b, 4); }, [](int v) { return (v * 3 + 127) / 255 * 85; }},
        {"Intensity", [](LBitmap &b) { return LChangeBitmapIntensity(b, 300); }, [](int v) { return v + (255 - v) * 3 / 10; }},
        {"Gamma", [](LBitmap &b) { return LGammaCorrectBitmap(b, 180); }, [](int v) { return int(std::lround(255 * std::pow(v / 255.0, 100.0 / 180))); }},
    };
    for (const TTable &t : Tables) {
        Register(std::string(t.Name) + "/ours", [t](benchmark::State &s) { Ours(s, t.Run); });
        Register(std::string(t.Name) + "/opencv", [t](benchmark::State &s) {
            // The table is built before OpenCV() starts its loop, so the lookup alone is timed.
            cv::Mat lut(1, 256, CV_8U);
            for (int v = 0; v < 256; ++v)
                lut.at<uchar>(v) = uchar(std::clamp(t.Value(v), 0, 255));
            OpenCV(s, 0, [lut](M a, cv::Mat &b) { cv::LUT(a, lut, b); });
        });
    }
    Register("Saturation/ours", [](benchmark::State &s) { Ours(s, [](LBitmap &b) { return LChangeBitmapSaturation(b, 400); }); });
    Register("Saturation/opencv", [](benchmark::State &s) {
        OpenCV(s, 0, [](M a, cv::Mat &b) {
            cv::Mat grey, grey3;
            cv::cvtColor(a, grey, cv::COLOR_BGR2GRAY);
            cv::cvtColor(grey, grey3, cv::COLOR_GRAY2BGR);
            // This stretches the distance from grey by 1.4: a channel of 150 with a grey of 100
            // becomes 210 - 40 = 170. The grey picture was widened to three channels because
            // addWeighted needs both inputs of the same type.
            cv::addWeighted(a, 1.4, grey3, -0.4, 0, b);
        });
    });
    Register("Noise/ours", [](benchmark::State &s) { Ours(s, [](LBitmap &b) { return LAddBitmapNoise(b, 300, 0, 5); }); });
    Register("Noise/opencv", [](benchmark::State &s) {
        OpenCV(s, 0, [](M a, cv::Mat &b) {
            // Signed 16-bit sums hold the noise of -76 to 76 (the upper bound 77 is excluded)
            // without cutting it. The final convertTo then limits to 0..255, so 250 + 20 gives 255
            // and 5 - 76 gives 0.
            cv::Mat noise(a.size(), CV_16SC3);
            cv::randu(noise, -76, 77);
            cv::Mat wide;
            a.convertTo(wide, CV_16SC3);
            cv::add(wide, noise, wide);
            wide.convertTo(b, CV_8UC3);
        });
    });
    Register("Equalize/ours", [](benchmark::State &s) { Ours(s, [](LBitmap &b) { return LHistoEqualizeBitmap(b, 2); }); });
    Register("Equalize/opencv", [](benchmark::State &s) {
        OpenCV(s, 0, [](M a, cv::Mat &b) {
            cv::Mat yuv;
            cv::cvtColor(a, yuv, cv::COLOR_BGR2YCrCb);
            std::vector<cv::Mat> planes;
            cv::split(yuv, planes);
            // equalizeHist takes a single 8-bit channel, so the picture is split and only the
            // brightness plane is equalized; the two colour planes go back unchanged.
            cv::equalizeHist(planes[0], planes[0]);
            cv::merge(planes, yuv);
            cv::cvtColor(yuv, b, cv::COLOR_YCrCb2BGR);
        });
    });
    // Displacement: a twirl, ours against cv::remap with its maps made in the same time.
    Register("Twirl/ours", [](benchmark::State &s) {
        LBitmap target;
        LCopyBitmap(target, Picture());
        LDisplacement d;
        d.Area = QRect(0, 0, Width, Height);
        // The map is asked for a run of n pixels of row y starting at x0, and fills in the source
        // position of each. It keeps no state between calls, so the order of the runs does not
        // matter.
        d.Map = [](int y, int x0, int n, int *px, int *py) {
            for (int i = 0; i < n; ++i) {
                float sx, sy;
                TwirlPoint(x0 + i, y, sx, sy);
                // The cast cuts towards zero, so 2739.5 reads column 2739 and -0.4 reads column 0.
                px[i] = int(sx), py[i] = int(sy);
            }
        };
        for (auto _ : s) {
            // Source and target are separate bitmaps, so nothing has to be restored between
            // iterations, unlike the in-place filters in Ours.
            LDisplaceBitmap(target, Picture(), d);
            benchmark::DoNotOptimize(target.Bits());
        }
    });
    Register("Twirl/opencv", [](benchmark::State &s) {
        OpenCV(s, 0, [](M a, cv::Mat &b) {
            cv::Mat mx(Height, Width, CV_32F), my(Height, Width, CV_32F);
            // Each range writes only its own rows of the two maps, so the threads need no lock.
            // The maps are allocated and filled inside the timed function on purpose, as ours
            // computes its positions during the run too.
            cv::parallel_for_(cv::Range(0, Height), [&](const cv::Range &r) {
                for (int y = r.start; y < r.end; ++y)
                    for (int x = 0; x < Width; ++x)
                        TwirlPoint(x, y, mx.at<float>(y, x), my.at<float>(y, x));
            });
            cv::remap(a, b, mx, my, cv::INTER_NEAREST, cv::BORDER_TRANSPARENT);
        });
    });
    // From a control change to the first preview on a 4000 x 3000 layer.
    for (const char *command : {"TGaussianFilterAction", "TFilterMedian", "TFilterSharpen", "TTwirlFilter"})
        Register(std::string("Preview4000x3000/") + command, [command](benchmark::State &s) {
            // One static pair serves all four commands and every repetition of a case. The context
            // keeps raw pointers to them, and the pixels are written anew at each start, so what
            // an earlier run left in the layer has no effect.
            static LBitmap layer, stroke;
            LCreateBitmap(layer, 4000, 3000, 32);
            for (int y = 0; y < 3000; ++y)
                for (int x = 0; x < 4000; ++x)
                    reinterpret_cast<uint32_t *>(layer.Row(y))[x] = 0xFF000000u | uint32_t(x * 7 & 255) << 16 | uint32_t(y * 5 & 255) << 8 | uint32_t((x ^ y) & 255);
            TConnectorObject context;
            context.LayerBitmap = &layer;
            context.StrokeBuffer = &stroke;
            context.Status = scOk;
            // The classes must be registered before Create can look the command up by name. The
            // object stays the owner, while action is a view into it and must not be used after
            // object is gone.
            RegisterCoreActionClasses();
            auto object = ActionClasses().Create(QString::fromLatin1(command), context);
            auto *action = dynamic_cast<TNonMouseAction *>(object.get());
            // As in an open dialog: the backup is made, later runs go straight to the filter.
            LCopyBitmap(stroke, layer);
            // The two families of filters have no common base with these fields here, so each is
            // tried in turn. The backup points at stroke, which already holds the untouched layer.
            if (auto *lead = dynamic_cast<TBaseLeadFilters *>(action))
                lead->DialogShown = true, lead->Backup = &stroke;
            else if (auto *geometric = dynamic_cast<TGeometricFilter *>(action))
                geometric->DialogShown = true, geometric->Backup = &stroke;
            TFilterPreview preview(context, *action);
            // The time counted is the one to the first picture the window gets.
            std::chrono::steady_clock::time_point first;
            bool seen = false;
            // The callback notes the time of the first picture after seen was cleared and ignores
            // later ones. It refers to first and seen by reference, so both are declared ahead of
            // the scope object and outlive it.
            const TFilterPreviewServicesScope timing{{[&](TConnectorObject &) {
                if (!seen)
                    first = std::chrono::steady_clock::now(), seen = true;
            }, {}}};
            bool flip = false;
            // The first change of a dialog always runs in full; what is timed is every change
            // after it, whatever the number of iterations.
            preview.Run(std::strcmp(command, "TFilterMedian") == 0 ? 9 : 30, 0, 0);
            for (auto _ : s) {
                // Cleared before the clock starts, so that the callback takes a new time for this
                // change and does not keep the previous one.
                seen = false;
                const auto start = std::chrono::steady_clock::now();
                // Gaussian radius 5 or 6, median 7 or 9, sharpen 40 or 50, twirl 30 or 40.
                flip = !flip;
                const bool gauss = std::strcmp(command, "TGaussianFilterAction") == 0;
                const bool median = std::strcmp(command, "TFilterMedian") == 0;
                // The value alternates, so every run is a real change. The untimed run used 9 or
                // 30, and the first timed value is 5, 7 or 40, so that one differs as well.
                preview.Run(gauss ? (flip ? 5 : 6) : median ? (flip ? 7 : 9) : (flip ? 40 : 30), 0, 0);
                // Counts the stretch up to the first picture; whatever Run does afterwards is left
                // out. The case is registered with manual time, so this value is what the library
                // reports.
                s.SetIterationTime(std::chrono::duration<double>(first - start).count());
            }
        }, 3, true);
}

} // namespace

int main(int argc, char **argv)
{
    // Builds the picture before any case can, so its cost falls into no measurement. The two
    // library initialisations below must likewise come before the first case that uses them.
    Picture();
    VIPS_INIT(argv[0]);
    Magick::InitializeMagick(argv[0]);
    benchmark::Initialize(&argc, argv);
    TFastestReporter reporter;
    RunRounds(reporter, Rounds, [] {
        // Registers the cases of the current round first and then moves GRound on, so that
        // Register sees 0 in the first round.
        RegisterAll();
        ++GRound;
    });
    std::printf("\nRatios (medians of the paired runs of %d rounds) and their limits:\n", Rounds);
    // Names as the runs report them: measured in real time, or in the time a case reports.
    auto Run = [](const std::string &name) { return name + (name.rfind("Preview", 0) == 0 ? "/manual_time" : "/real_time"); };
    // The ratio is a over b, so a value below 1 means a is the faster one. The names come without
    // their time suffix, which Run adds.
    auto Show = [&](const std::string &what, const std::string &a, const std::string &b, double limit) {
        reporter.ReportLimit(reporter.PairedRatio(Run(a), Run(b)), limit, "  %-44s %6.2f\n", what.c_str());
    };
    // These two compare our filter with itself at two sizes, which checks that the cost hardly
    // grows; the 300 radius therefore has no peer case.
    Show("Gaussian r300 / r3 (1.5)", "Gaussian/r300/ours", "Gaussian/r3/ours", 1.5);
    Show("Box 601 / 7 (1.5)", "Box/601/ours", "Box/7/ours", 1.5);
    for (const char *peer : {"opencv", "vips"}) {
        Show(std::string("Gaussian r3 / ") + peer, "Gaussian/r3/ours", std::string("Gaussian/r3/") + peer, 1.1);
        Show(std::string("Gaussian r30 / ") + peer, "Gaussian/r30/ours", std::string("Gaussian/r30/") + peer, 1.1);
        Show(std::string("Median21 / ") + peer, "Median21/ours", std::string("Median21/") + peer, 1.1);
        Show(std::string("Min9 / ") + peer, "Min9/ours", std::string("Min9/") + peer, 1.1);
    }
    // A limit of 0.5 asks for at most half the time of OpenCV on a single thread.
    for (const char *k : {"GradientS", "Laplace2", "BlurKernel"})
        Show(std::string("Kernel3 ") + k + " / opencv one thread (0.5)", std::string("Kernel3/") + k + "/ours",
             std::string("Kernel3/") + k + "/opencv1", 0.5);
    for (const char *b : {"Emboss", "Sharpen", "Erosion", "Dilation"})
        Show(std::string(b) + " / opencv one thread (0.5)", std::string(b) + "/ours", std::string(b) + "/opencv1", 0.5);
    for (const char *b : {"Box/7", "Box/601", "Max9", "Despeckle", "UserKernel7", "Mosaic8", "MotionBlur51", "Solarize", "Posterize",
                          "Intensity", "Gamma", "Hue", "Saturation", "Noise", "Equalize"})
        Show(std::string(b) + " / opencv", std::string(b) + "/ours", std::string(b) + "/opencv", 1.1);
    Show("Twirl / opencv remap (1.5)", "Twirl/ours", "Twirl/opencv", 1.5);
    Show("Oilify7 / graphicsmagick", "Oilify7/ours", "Oilify7/graphicsmagick", 1.1);
    // The first preview after a change, against its 100 ms.
    for (const char *command : {"TGaussianFilterAction", "TFilterMedian", "TFilterSharpen", "TTwirlFilter"})
        if (const auto it = reporter.Runs.find(Run(std::string("Preview4000x3000/") + command)); it != reporter.Runs.end()) {
            // Sorting works on a copy, which leaves the order of the runs in the reporter as it
            // was. A case that did not run, for instance because of a filter on the command line,
            // has no entry and prints no line.
            std::vector<double> times = it->second;
            std::sort(times.begin(), times.end());
            // With three runs the index is 1, the middle one. Times are in seconds, so a median of
            // 0.08 gives 0.08 / 0.1 = 0.80, within the limit of 1.0.
            reporter.ReportLimit(std::optional<double>(times[times.size() / 2] / 0.1), 1.0, "  %-44s %6.2f\n",
                                 (std::string("Preview ") + command + " / 100 ms (median)").c_str());
        }
    benchmark::Shutdown();
    return reporter.ExitStatus();
}
