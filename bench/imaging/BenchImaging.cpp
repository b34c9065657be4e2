// One run measures our codecs and transforms and the peers they are held against, on the same
// 6000 x 4000 picture: JPEG decode and encode against TurboJPEG at the same settings (4:2:0,
// quality 90, accurate DCT), PNG decode against libpng's simplified API, BMP/TGA/PCX/PSD decode
// against a memcpy of the pixels, and half-size bilinear resize, quarter turn and flips against
// OpenCV. Everything decodes from memory; file reading is not measured. Every case runs once a
// round beside its peer, and each ratio is the median over the rounds of the paired runs.
#include "platform/imaging/BitmapTransforms.h"
#include "platform/imaging/ImageCodecs.h"
#include "bench/common/FastestReporter.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <png.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// 72,000,000 bytes of 24-bit pixels, the size of the buffers the peers decode into. Both sides are
// even, so halving gives exactly 3000 x 2000.
constexpr int Width = 6000, Height = 4000;

// A photograph-like picture: smooth gradients and shapes with a little noise, so that the
// run-length formats and JPEG see realistic data.
const LBitmap &Picture()
{
    static LBitmap picture = [] {
        LBitmap b;
        LCreateBitmap(b, Width, Height, 24);
        // The fixed seed gives the same picture, and so the same files, in each run of the
        // program.
        std::mt19937 random(7);
        for (int y = 0; y < Height; ++y) {
            uchar *row = b.Row(y);
            for (int x = 0; x < Width; ++x) {
                const double r = std::hypot(x - 3000.0, y - 2000.0);
                // One value from -2 to 2 per pixel, shared by the three channels.
                const int noise = int(random() % 5) - 2;
                // Rings 300 pixels wide around the centre, every other one brighter: a distance of
                // 450 gives 1 and adds 40, a distance of 650 gives 2 and adds nothing.
                const int band = (int(r) / 300) & 1 ? 40 : 0;
                row[3 * x] = uchar(std::clamp(int(128 + 100 * std::sin(x / 500.0)) + noise, 0, 255));
                // The clamp matters here: in the last row the gradient is 254, and a bright ring
                // would take it to 294, which would wrap around in a byte.
                row[3 * x + 1] = uchar(std::clamp(int(y * 255 / Height) + band + noise, 0, 255));
                row[3 * x + 2] = uchar(std::clamp(int(255 - r / 15) + noise, 0, 255));
            }
        }
        return b;
    }();
    return picture;
}

// Returns the picture encoded in a format, made on the first call and kept. The map leaves its
// elements in place, so the reference stays valid when other formats are added. Our decoders and
// their peers read the same bytes.
const QByteArray &Encoded(int format)
{
    static std::map<int, QByteArray> files;
    auto it = files.find(format);
    if (it == files.end()) {
        QByteArray bytes;
        LSaveBitmapMemory(bytes, Picture(), format, 24, format == LFormatJpeg ? 28 : 6);
        it = files.emplace(format, bytes).first;
    }
    return it->second;
}

void DecodeOurs(benchmark::State &state, int format)
{
    const QByteArray &file = Encoded(format);
    for (auto _ : state) {
        // A fresh bitmap in each iteration, so its allocation and release are timed along with
        // decoding.
        LBitmap b;
        const int r = LLoadBitmapMemory(reinterpret_cast<const uchar *>(file.constData()), size_t(file.size()), b, 0, format);
        if (r != LSuccess)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(b.Bits());
    }
    // Counts decoded pixels, not file bytes, so the throughput of the formats can be compared with
    // each other and with the memcpy.
    state.SetBytesProcessed(int64_t(state.iterations()) * Picture().DataSize());
}

void BM_MemcpyPixels(benchmark::State &state)
{
    const LBitmap &p = Picture();
    // Allocated and filled with zeros before the loop, so the first copy does not pay for touching
    // new memory.
    std::vector<uchar> target(p.DataSize());
    for (auto _ : state) {
        std::memcpy(target.data(), p.Bits(), p.DataSize());
        // Makes the compiler treat the copied bytes as read, so the memcpy cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * p.DataSize());
}

void BM_DecodeBmp(benchmark::State &state) { DecodeOurs(state, LFormatBmp); }
void BM_DecodeTga(benchmark::State &state) { DecodeOurs(state, LFormatTga); }
void BM_DecodePcx(benchmark::State &state) { DecodeOurs(state, LFormatPcx); }
void BM_DecodePsd(benchmark::State &state) { DecodeOurs(state, LFormatPsd); }
void BM_DecodePng(benchmark::State &state) { DecodeOurs(state, LFormatPng); }
void BM_DecodeJpeg(benchmark::State &state) { DecodeOurs(state, LFormatJpeg); }

void BM_DecodePngSimplified(benchmark::State &state)
{
    const QByteArray &file = Encoded(LFormatPng);
    std::vector<uchar> pixels(size_t(Width) * Height * 3);
    for (auto _ : state) {
        png_image image;
        // libpng's simplified API requires the structure to be zeroed and the version set before
        // reading begins.
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, file.constData(), size_t(file.size()));
        // Must come after the begin call, which fills in the file's own format, and before the
        // finish call, which converts to the one set here. BGR is the byte order the other
        // decoders are asked for.
        image.format = PNG_FORMAT_BGR;
        // A row stride of 0 means rows packed without gaps, which matches the size of the buffer.
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
            state.SkipWithError("libpng failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * Picture().DataSize());
}

void BM_DecodeJpegTurbo(benchmark::State &state)
{
    const QByteArray &file = Encoded(LFormatJpeg);
    // The handle and the pixel buffer are made once outside the loop, so neither is part of the
    // time.
    tjhandle tj = tjInitDecompress();
    std::vector<uchar> pixels(size_t(Width) * Height * 3);
    for (auto _ : state) {
        // Flags of 0 ask for none of TurboJPEG's fast shortcuts.
        if (tjDecompress2(tj, reinterpret_cast<const unsigned char *>(file.constData()), (unsigned long)file.size(),
                          pixels.data(), Width, Width * 3, Height, TJPF_BGR, 0) != 0)
            state.SkipWithError("TurboJPEG failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    tjDestroy(tj);
    state.SetBytesProcessed(int64_t(state.iterations()) * Picture().DataSize());
}

void BM_EncodeJpeg(benchmark::State &state)
{
    for (auto _ : state) {
        QByteArray out;
        LSaveJpegMemory(out, Picture(), 90);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * Picture().DataSize());
}

void BM_EncodeJpegTurbo(benchmark::State &state)
{
    tjhandle tj = tjInitCompress();
    for (auto _ : state) {
        // A null buffer makes TurboJPEG allocate the output itself, so it must be released with
        // tjFree in each iteration.
        unsigned char *out = nullptr;
        unsigned long size = 0;
        // The row length comes from the bitmap, as its rows may be longer than three bytes a
        // pixel.
        tjCompress2(tj, Picture().Bits(), Width, Picture().BytesPerLine, Height, TJPF_BGR, &out, &size, TJSAMP_420, 90, 0);
        benchmark::DoNotOptimize(out);
        tjFree(out);
    }
    tjDestroy(tj);
    state.SetBytesProcessed(int64_t(state.iterations()) * Picture().DataSize());
}

// Wraps the shared picture without copying it. The const_cast is there for the constructor alone:
// the result must serve as a source and not be written to, or later cases would measure another
// picture.
cv::Mat PictureMat()
{
    const LBitmap &p = Picture();
    return cv::Mat(p.Height, p.Width, CV_8UC3, const_cast<uchar *>(p.Bits()), size_t(p.BytesPerLine));
}

void BM_ResizeHalf(benchmark::State &state)
{
    // Made once, like the peer's target, so that both time the resampling without an allocation of
    // the target here.
    LBitmap half;
    LCreateBitmap(half, Width / 2, Height / 2, 24);
    for (auto _ : state) {
        LResizeBitmap(Picture(), half);
        benchmark::DoNotOptimize(half.Bits());
    }
}

void BM_ResizeHalfOpenCV(benchmark::State &state)
{
    const cv::Mat source = PictureMat();
    cv::Mat half(Height / 2, Width / 2, CV_8UC3);
    for (auto _ : state) {
        cv::resize(source, half, half.size(), 0, 0, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(half.data);
    }
}

void BM_Rotate90(benchmark::State &state)
{
    LBitmap b;
    // The rotation works in place, so it needs a copy of the shared picture. Each iteration turns
    // the result of the one before, and the bitmap alternates between 6000 x 4000 and 4000 x 6000.
    LCopyBitmap(b, Picture());
    for (auto _ : state) {
        LRotateBitmap(b, 9000, LRotateResize, 0);
        benchmark::DoNotOptimize(b.Bits());
    }
}

void BM_Rotate90OpenCV(benchmark::State &state)
{
    const cv::Mat source = PictureMat();
    // Declared outside the loop, so OpenCV allocates it in the first turn and reuses it
    // afterwards.
    cv::Mat turned;
    for (auto _ : state) {
        cv::rotate(source, turned, cv::ROTATE_90_CLOCKWISE);
        benchmark::DoNotOptimize(turned.data);
    }
}

// The same with a fresh result every time, as a rotation that keeps its result has to allocate.
void BM_Rotate90OpenCVFresh(benchmark::State &state)
{
    const cv::Mat source = PictureMat();
    for (auto _ : state) {
        cv::Mat turned;
        cv::rotate(source, turned, cv::ROTATE_90_CLOCKWISE);
        benchmark::DoNotOptimize(turned.data);
    }
}

void BM_FlipVertical(benchmark::State &state)
{
    LBitmap b;
    // Flipped in place, hence the copy; every second iteration brings the picture back to its
    // first state.
    LCopyBitmap(b, Picture());
    for (auto _ : state) {
        LFlipBitmap(b);
        benchmark::DoNotOptimize(b.Bits());
    }
}

void BM_FlipVerticalOpenCV(benchmark::State &state)
{
    const cv::Mat source = PictureMat();
    cv::Mat flipped(Height, Width, CV_8UC3);
    for (auto _ : state) {
        // Code 0 flips top to bottom. The result goes to a second image, whereas our flip works
        // within one.
        cv::flip(source, flipped, 0);
        benchmark::DoNotOptimize(flipped.data);
    }
}

void BM_FlipHorizontal(benchmark::State &state)
{
    LBitmap b;
    LCopyBitmap(b, Picture());
    for (auto _ : state) {
        LReverseBitmap(b);
        benchmark::DoNotOptimize(b.Bits());
    }
}

void BM_FlipHorizontalOpenCV(benchmark::State &state)
{
    const cv::Mat source = PictureMat();
    cv::Mat flipped(Height, Width, CV_8UC3);
    for (auto _ : state) {
        // Code 1 flips left to right.
        cv::flip(source, flipped, 1);
        benchmark::DoNotOptimize(flipped.data);
    }
}

constexpr int Rounds = 5;

// Every case once a round, beside its peer, so each ratio pairs runs made under the same load.
void RegisterRound()
{
    // Real time appends "/real_time" to the names, which the lookup in main adds again.
    const auto Add = [](const char *name, void (*run)(benchmark::State &)) {
        benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    // Run once a round but peer to four decoders, BMP, TGA, PCX and PSD. The names given here must
    // match those in the limits table.
    Add("BM_MemcpyPixels", BM_MemcpyPixels);
    Add("BM_DecodeBmp", BM_DecodeBmp);
    Add("BM_DecodeTga", BM_DecodeTga);
    Add("BM_DecodePcx", BM_DecodePcx);
    Add("BM_DecodePsd", BM_DecodePsd);
    Add("BM_DecodePng", BM_DecodePng);
    Add("BM_DecodePngSimplified", BM_DecodePngSimplified);
    Add("BM_DecodeJpeg", BM_DecodeJpeg);
    Add("BM_DecodeJpegTurbo", BM_DecodeJpegTurbo);
    Add("BM_EncodeJpeg", BM_EncodeJpeg);
    Add("BM_EncodeJpegTurbo", BM_EncodeJpegTurbo);
    Add("BM_ResizeHalf", BM_ResizeHalf);
    Add("BM_ResizeHalfOpenCV", BM_ResizeHalfOpenCV);
    Add("BM_Rotate90", BM_Rotate90);
    Add("BM_Rotate90OpenCV", BM_Rotate90OpenCV);
    // Listed for comparison; no limit refers to it.
    Add("BM_Rotate90OpenCVFresh", BM_Rotate90OpenCVFresh);
    Add("BM_FlipVertical", BM_FlipVertical);
    Add("BM_FlipVerticalOpenCV", BM_FlipVerticalOpenCV);
    Add("BM_FlipHorizontal", BM_FlipHorizontal);
    Add("BM_FlipHorizontalOpenCV", BM_FlipHorizontalOpenCV);
}

} // namespace

int main(int argc, char **argv)
{
    // The picture and its files are made once, before anything is measured.
    Picture();
    for (int format : {LFormatBmp, LFormatTga, LFormatPcx, LFormatPsd, LFormatPng, LFormatJpeg})
        Encoded(format);
    benchmark::Initialize(&argc, argv);
    // Stops with status 1 on an argument the library does not know, before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TFastestReporter reporter;
    RunRounds(reporter, Rounds, RegisterRound);
    benchmark::Shutdown();
    const auto paired = [&](const char *ours, const char *peer) {
        return reporter.PairedRatio(std::string(ours) + "/real_time", std::string(peer) + "/real_time");
    };
    // Format is the printed line with one place for the ratio. It also spells out the limit as
    // text, so a change of Limit must be made there too.
    struct TLimit {
        const char *Ours, *Peer;
        double Limit;
        const char *Format;
    };
    const TLimit limits[] = {
        {"BM_DecodeJpeg", "BM_DecodeJpegTurbo", 1.15, "  JPEG decode / TurboJPEG          %6.2f (limit 1.15)\n"},
        {"BM_EncodeJpeg", "BM_EncodeJpegTurbo", 1.15, "  JPEG encode / TurboJPEG          %6.2f (limit 1.15)\n"},
        {"BM_DecodePng", "BM_DecodePngSimplified", 1.0, "  PNG decode / libpng simplified   %6.2f (limit 1)\n"},
        {"BM_DecodeBmp", "BM_MemcpyPixels", 6, "  BMP decode / memcpy              %6.2f (limit 6)\n"},
        {"BM_DecodeTga", "BM_MemcpyPixels", 6, "  TGA decode / memcpy              %6.2f (limit 6)\n"},
        {"BM_DecodePcx", "BM_MemcpyPixels", 6, "  PCX decode / memcpy              %6.2f (limit 6)\n"},
        {"BM_DecodePsd", "BM_MemcpyPixels", 6, "  PSD decode / memcpy              %6.2f (limit 6)\n"},
        {"BM_ResizeHalf", "BM_ResizeHalfOpenCV", 1.5, "  resize to half / cv::resize      %6.2f (limit 1.5)\n"},
        {"BM_Rotate90", "BM_Rotate90OpenCV", 1.0, "  rotate 90 / cv::rotate           %6.2f (limit 1)\n"},
        {"BM_FlipVertical", "BM_FlipVerticalOpenCV", 1.0, "  flip vertical / cv::flip         %6.2f (limit 1)\n"},
        {"BM_FlipHorizontal", "BM_FlipHorizontalOpenCV", 1.0, "  flip horizontal / cv::flip       %6.2f (limit 1)\n"},
    };
    std::printf("Ratios (medians of %d paired runs; limit):\n", Rounds);
    // Ratios are ours over the peer's, so 1.15 lets ours take 15 percent longer and 1.0 asks it to
    // be no slower.
    for (const TLimit &l : limits)
        reporter.ReportLimit(paired(l.Ours, l.Peer), l.Limit, l.Format);
    // Passes the reporter's verdict on to the caller as the exit status.
    return reporter.ExitStatus();
}
