#include "platform/imaging/SpatialFilters.h"

#include "platform/imaging/CpuFeatures.h"
#include "platform/imaging/FilterCv.h"
#include "platform/imaging/FilterFrame.h"
#include "platform/imaging/ParallelRows.h"
#include "platform/imaging/SquareMorphology.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <thread>
#include <unistd.h>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// A filter whose bands are one OpenCV call from the copy into the bitmap.
class TBandFilter : public LPixelFilter {
public:
    using TBand = std::function<void(const LFilterContext &, const QRect &)>;
    TBandFilter(int margin, bool keepsAlpha, TBand band) : FMargin(margin), FKeepsAlpha(keepsAlpha), FBand(std::move(band)) {}
    int Margin() const override { return FMargin; }
    bool RestoresAlpha() const override { return FKeepsAlpha; }
    bool ReadsBandOnly() const override { return true; }
    void Run(const LFilterContext &Context, int y0, int y1) override { FBand(Context, BandRect(Context, y0, y1)); }

private:
    int FMargin;
    bool FKeepsAlpha;
    TBand FBand;
};

int RunBands(LBitmap &bitmap, int margin, bool keepsAlpha, TBandFilter::TBand band)
{
    TBandFilter Filter(margin, keepsAlpha, std::move(band));
    return LApplyFilter(bitmap, Filter);
}

// Runs a filter that OpenCV cannot do on a part with its parent's rows as context: the band
// grown by the margin goes through the filter into a scratch matrix, whose inner rows are kept.
void ThroughScratch(const LFilterContext &Context, const QRect &Band, int margin,
                    const std::function<void(const cv::Mat &, cv::Mat &)> &filter)
{
    const QRect Grown = Band.adjusted(-margin, -margin, margin, margin) & Context.Source.Rect;
    cv::Mat Scratch;
    filter(CvPart(Context.Source, Grown), Scratch);
    Scratch(cv::Rect(Band.left() - Grown.left(), Band.top() - Grown.top(), Band.width(), Band.height()))
        .copyTo(CvPart(Context.Target, Band));
}

int Convolve(LBitmap &bitmap, const cv::Mat &kernel, double delta, bool keepsAlpha)
{
    const int Margin = std::max(kernel.rows, kernel.cols) / 2;
    return RunBands(bitmap, Margin, keepsAlpha, [kernel, delta](const LFilterContext &C, const QRect &Band) {
        cv::Mat To = CvPart(C.Target, Band);
        cv::filter2D(CvPart(C.Source, Band), To, -1, kernel, cv::Point(-1, -1), delta, cv::BORDER_REPLICATE);
    });
}

int Morphology(LBitmap &bitmap, const cv::Mat &element, bool dilate)
{
    const int Margin = std::max(element.rows, element.cols) / 2 + 1;
    return RunBands(bitmap, Margin, false, [element, dilate](const LFilterContext &C, const QRect &Band) {
        cv::Mat To = CvPart(C.Target, Band);
        if (dilate)
            cv::dilate(CvPart(C.Source, Band), To, element);
        else
            cv::erode(CvPart(C.Source, Band), To, element);
    });
}

// The loops of the running box over rows of sums, in vector code of the processor's width.

__attribute__((target_clones("avx2", "default"))) void AddRow(uint32_t *column, const uchar *row, size_t n)
{
#pragma omp simd
    for (size_t I = 0; I < n; ++I)
        column[I] += row[I];
}

__attribute__((target_clones("avx2", "default"))) void AddSums(uint32_t *to, const uint32_t *from, size_t n)
{
#pragma omp simd
    for (size_t I = 0; I < n; ++I)
        to[I] += from[I];
}

__attribute__((target_clones("avx2", "default"))) void DifferenceOfSums(uint32_t *to, const uint32_t *a, const uint32_t *b, size_t n)
{
#pragma omp simd
    for (size_t I = 0; I < n; ++I)
        to[I] = a[I] - b[I];
}

__attribute__((target_clones("avx2", "default"))) void AddRowTimes(uint32_t *column, const uchar *row, size_t n, uint32_t times)
{
    if (times == 0)
        return;
#pragma omp simd
    for (size_t I = 0; I < n; ++I)
        column[I] += row[I] * times;
}

__attribute__((target_clones("avx2", "default"))) void SlideRow(uint32_t *column, const uchar *entering, const uchar *leaving, size_t n)
{
#pragma omp simd
    for (size_t I = 0; I < n; ++I)
        column[I] += uint32_t(entering[I]) - uint32_t(leaving[I]);
}

// OpenCV sums boxes of up to 2^23 pixels in 32-bit integers and scales them in float vector
// code; larger ones it sums and scales in double.
constexpr int64_t LargestFloatArea = int64_t(1) << 23;

// Round to nearest, ties to even, of a value in 0 .. 2^22, by adding and taking off 1.5 x 2^23
// (2^52 for double): as the vector code rounds, and vectorisable without fast maths. No fused
// multiply-add may join the scaling to the rounding, so the vector code keeps no "fma" target.
inline int RoundFloat(float v)
{
    return int((v + 12582912.0f) - 12582912.0f);
}
inline int RoundDouble(double v) { return int((v + 6755399441055744.0) - 6755399441055744.0); }

#if defined(__x86_64__) || defined(__i386__)
// Eight window sums to - from, each converted, multiplied by the scale and rounded to nearest,
// ties to even (cvtps2dq in the default rounding mode, as OpenCV's vector code rounds and as
// RoundFloat gives).
__attribute__((target("avx2"), always_inline)) inline __m256i Mean8(const uint32_t *from, const uint32_t *to, __m256 scale)
{
    const __m256i Sum = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(to)),
                                         _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from)));
    return _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(Sum), scale));
}

// The float scaling of DivideSums 32 sums at a time in AVX2, the means packed with saturation,
// which takes them to at most 255 as the plain form's minimum does. Returns how many it scaled.
__attribute__((target("avx2"))) size_t DivideSumsInFloat32(const uint32_t *from, const uint32_t *to, uchar *out, size_t n,
                                                           float scale)
{
    const __m256 Scale = _mm256_set1_ps(scale);
    // The packs work within each half of the register: the words are put back in order.
    const __m256i Order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    size_t I = 0;
    for (; I + 32 <= n; I += 32) {
        const __m256i Low = _mm256_packus_epi32(Mean8(from + I, to + I, Scale), Mean8(from + I + 8, to + I + 8, Scale));
        const __m256i High =
            _mm256_packus_epi32(Mean8(from + I + 16, to + I + 16, Scale), Mean8(from + I + 24, to + I + 24, Scale));
        const __m256i Bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(Low, High), Order);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + I), Bytes);
    }
    return I;
}
#endif

// The means of n window sums, to - from, of a box of the given area: the first inFloat scaled
// in float, as OpenCV's vector code scales a row's sums 8 at a time, the rest in double.
// With AVX2, DivideSums scales the float sums itself but for the last few of a strip; a box of
// more than LargestFloatArea pixels, though, has every sum scaled in double here, which the AVX2
// clone does about a quarter faster.
__attribute__((target_clones("avx2", "default"))) void DivideSumsPlain(const uint32_t *from, const uint32_t *to, uchar *out, size_t n,
                                                                      size_t inFloat, int64_t area)
{
    const float FloatScale = float(1.0 / double(area));
#pragma omp simd
    for (size_t I = 0; I < inFloat; ++I)
        out[I] = uchar(std::min(RoundFloat(float(int32_t(to[I] - from[I])) * FloatScale), 255));
    const double Scale = 1.0 / double(area);
#pragma omp simd
    for (size_t I = inFloat; I < n; ++I)
        out[I] = uchar(std::min(RoundDouble(double(to[I] - from[I]) * Scale), 255));
}

void DivideSums(const uint32_t *from, const uint32_t *to, uchar *out, size_t n, size_t inFloat, int64_t area)
{
    size_t Done = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (HasAvx2())
        Done = DivideSumsInFloat32(from, to, out, inFloat, float(1.0 / double(area)));
#endif
    DivideSumsPlain(from + Done, to + Done, out + Done, n - Done, inFloat - Done, area);
}

// A box of any size in time independent of the size: running sums down the columns, kept in a
// row of counters (the row entering the window added, the one leaving taken off), then along
// each row a running sum across those counters. Bands of rows run in parallel from the copy of
// the area, each from its first window's sums, which are all found in one pass beforehand.
// Edges repeat the outermost pixels, as OpenCV's boxes do; sums are exact in 32 bits (255 x
// 4095 x 4095 < 2^32) and are scaled as OpenCV scales them, so the results are the same.
class TRunningBox : public LPixelFilter {
public:
    // Smaller boxes keep OpenCV's window of row sums in the cache, and its row bands win.
    static constexpr int SmallestSize = 64;
    // Narrower strips would spend more on their margins than on their own columns.
    static constexpr int NarrowestStrip = 64;

    explicit TRunningBox(int size) : Size(size), Anchor(size / 2), Area(int64_t(size) * size) {}
    int Margin() const override { return Size / 2 + 1; }
    void Run(const LFilterContext &, int, int) override {}
    bool RunWhole(const LFilterContext &C) override
    {
        const QRect &W = C.Work, &S = C.Source.Rect;
        const int Ch = C.Channels;
        // Columns of all the windows, and the part of them inside the picture.
        const int Left = W.left() - Anchor, Right = W.right() - Anchor + Size - 1;
        const int InLeft = std::max(Left, S.left()), InRight = std::min(Right, S.right());
        const size_t Columns = size_t(InRight - InLeft + 1) * size_t(Ch);
        const int Hardware = int(std::max(1u, std::thread::hardware_concurrency()));
        // A few bands for each thread, so that a thread the system holds up delays no one; on
        // short pictures fewer, so the counters stay smaller than the picture.
        const int Bands = std::clamp(W.height() / 16, 1, Hardware * 4);
        auto BandTop = [&](int k) { return W.top() + int(int64_t(W.height()) * k / Bands); };
        // One sum to spare after the rows of sums, for SumAcross's reads four at a time.
        std::unique_ptr<uint32_t[]> Sums(new (std::nothrow) uint32_t[Columns * size_t(Bands) + 1]);
        if (!Sums)
            return false;
        Sums[Columns * size_t(Bands)] = 0;
        auto Row = [&](int y) { return C.Source.At(InLeft, std::clamp(y, S.top(), S.bottom())); };
        if (!FirstWindows(C, Sums.get(), Columns, Bands, BandTop, Row))
            return false;

        // Each band works strip by strip of columns, each strip from its own copy of the band's
        // first sums (the strips' windows overlap), so that a strip's running sums and the pieces
        // of rows it reads stay in the core's cache however wide the picture.
        const int StripWidth = LRunningBoxStripWidth(Ch, Size);
        const int CacheStrips = (W.width() + StripWidth - 1) / StripWidth;
        auto StripLeft = [&](int s) { return W.left() + int(int64_t(W.width()) * s / CacheStrips); };
        const int Strips = std::clamp(W.width() / NarrowestStrip, 1, Hardware);
        const size_t Bytes = size_t(W.width()) * size_t(W.height()) * size_t(Ch);
        std::atomic<bool> Refused{false};
        const bool Finished = LRunPieces(Bands * CacheStrips, Bytes, [&](int Piece) {
            const int K = Piece / CacheStrips, X0 = StripLeft(Piece % CacheStrips), X1 = StripLeft(Piece % CacheStrips + 1);
            const int L = X0 - Anchor, R = X1 - 1 - Anchor + Size - 1;
            const int IL = std::max(L, S.left()), IR = std::min(R, S.right());
            const size_t N = size_t(IR - IL + 1) * size_t(Ch);
            // With a sum to spare at the end of each, as SumAcross reads and writes four at a time.
            std::unique_ptr<uint32_t[]> Across(new (std::nothrow) uint32_t[size_t(R - L + 2) * size_t(Ch) + 1]);
            std::unique_ptr<uint32_t[]> Own(CacheStrips > 1 ? new (std::nothrow) uint32_t[N + 1] : nullptr);
            if (!Across || (CacheStrips > 1 && !Own)) {
                Refused = true;
                return;
            }
            uint32_t *Column = Sums.get() + size_t(K) * Columns + size_t(IL - InLeft) * size_t(Ch);
            if (Own) {
                Column = std::copy_n(Column, N, Own.get()) - N;
                Own[N] = 0;
            }
            for (int Y = BandTop(K); Y < BandTop(K + 1); ++Y) {
                if (Y > BandTop(K))
                    SlideRow(Column, Row(Y - Anchor + Size - 1) + (IL - InLeft) * Ch, Row(Y - Anchor - 1) + (IL - InLeft) * Ch, N);
                if (Ch == 3)
                    SumAcross<3>(Column, Across.get(), L, IL, IR, R);
                else
                    SumAcross<4>(Column, Across.get(), L, IL, IR, R);
                DivideStrip(C, Across.get(), Y, X0, X1, Strips);
            }
        });
        return Finished && !Refused;
    }

private:
    // The column sums of every band's first window. The rows where a window starts or ends
    // cut the picture into pieces: each is summed by one thread reading whole rows, the pieces'
    // sums are then run together down each column, and a window is the difference of two of
    // those running sums. Rows beyond the picture repeat its edge rows.
    template <typename TBandTop, typename TRow>
    bool FirstWindows(const LFilterContext &C, uint32_t *sums, size_t columns, int bands, TBandTop bandTop, TRow row) const
    {
        const int Top = C.Source.Rect.top(), End = C.Source.Rect.bottom() + 1;
        auto From = [&](int k) { return bandTop(k) - Anchor; };
        std::vector<int> Cuts;
        for (int K = 0; K < bands; ++K)
            Cuts.insert(Cuts.end(), {std::clamp(From(K), Top, End), std::clamp(From(K) + Size, Top, End)});
        std::sort(Cuts.begin(), Cuts.end());
        Cuts.erase(std::unique(Cuts.begin(), Cuts.end()), Cuts.end());
        const int Pieces = int(Cuts.size()) - 1;
        // Running sums down the pieces: entry i holds the rows from the first cut to cut i.
        std::unique_ptr<uint32_t[]> Running(new (std::nothrow) uint32_t[size_t(Pieces + 1) * columns]);
        if (!Running)
            return false;
        auto Entry = [&](int i) { return Running.get() + size_t(i) * columns; };
        std::fill_n(Entry(0), columns, 0u);
        LParallelRows(Pieces, columns * size_t(End - Top), [&](int p0, int p1) {
            for (int P = p0; P < p1; ++P) {
                std::fill_n(Entry(P + 1), columns, 0u);
                for (int Y = Cuts[size_t(P)]; Y < Cuts[size_t(P) + 1]; ++Y)
                    AddRow(Entry(P + 1), row(Y), columns);
            }
        });
        auto CutIndex = [&](int y) { return int(std::lower_bound(Cuts.begin(), Cuts.end(), std::clamp(y, Top, End)) - Cuts.begin()); };
        LParallelRows(int(columns), columns * size_t(Pieces + bands) * sizeof(uint32_t), [&](int c0, int c1) {
            const size_t N = size_t(c1 - c0);
            for (int P = 1; P <= Pieces; ++P)
                AddSums(Entry(P) + c0, Entry(P - 1) + c0, N);
            for (int K = 0; K < bands; ++K) {
                uint32_t *Window = sums + size_t(K) * columns + c0;
                const int F = From(K), T = F + Size;
                DifferenceOfSums(Window, Entry(CutIndex(T)) + c0, Entry(CutIndex(F)) + c0, N);
                AddRowTimes(Window, row(Top) + c0, N, uint32_t(std::clamp(Top - F, 0, Size)));
                AddRowTimes(Window, row(End - 1) + c0, N, uint32_t(std::clamp(T - End, 0, Size)));
            }
        });
        return true;
    }

    // Columns x0 .. x1 - 1 of the row are scaled in the strips that OpenCV filtered these boxes
    // in, one strip of columns for each thread, so that where a strip's float part ends stays
    // where it was: a picture's result stays the same to the byte. Across starts at column x0's
    // window.
    void DivideStrip(const LFilterContext &C, const uint32_t *across, int y, int x0, int x1, int strips) const
    {
        const QRect &W = C.Work;
        const int Ch = C.Channels;
        for (int K = 0; K < strips; ++K) {
            const int S0 = W.left() + int(int64_t(W.width()) * K / strips), S1 = W.left() + int(int64_t(W.width()) * (K + 1) / strips);
            const int A = std::max(S0, x0), B = std::min(S1, x1);
            if (A >= B)
                continue;
            const int InStrip = (S1 - S0) * Ch;
            const int Float = Area <= LargestFloatArea ? InStrip - InStrip % 8 : 0;
            const int Count = (B - A) * Ch;
            const uint32_t *From = across + size_t(A - x0) * size_t(Ch);
            DivideSums(From, From + size_t(Size) * size_t(Ch), C.Target.At(A, y), size_t(Count),
                       size_t(std::clamp(Float - (A - S0) * Ch, 0, Count)), Area);
        }
    }

    // Running sums across the row of column sums, the edge columns repeated beyond the picture:
    // across[k] - across[j] is the sum of the windows' columns j .. k - 1 (counted from left),
    // exact modulo 2^32 as every window's sum is below it. A column's channels are added in one
    // vector of four sums; with three channels its fourth lane carries the next column's first
    // sum, which the next column's store writes over, so column and across have one sum to spare
    // at their ends.
    template <int Ch>
    static void SumAcross(const uint32_t *column, uint32_t *across, int left, int inLeft, int inRight, int right)
    {
        std::fill_n(across, Ch, 0u);
        across += Ch;
        const uint32_t *First = column, *Last = column + size_t(inRight - inLeft) * Ch;
#if defined(__SSE2__)
        __m128i Sum = _mm_setzero_si128();
        auto Add = [&](__m128i px) {
            Sum = _mm_add_epi32(Sum, px);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(across), Sum);
            across += Ch;
        };
        auto Load = [](const uint32_t *px) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(px)); };
        for (int X = left; X < inLeft; ++X)
            Add(Load(First));
        for (const uint32_t *P = First; P <= Last; P += Ch)
            Add(Load(P));
        for (int X = inRight; X < right; ++X)
            Add(Load(Last));
#else
        std::array<uint32_t, Ch> Sum{};
        auto Add = [&](const uint32_t *px) {
            for (int K = 0; K < Ch; ++K)
                across[K] = Sum[size_t(K)] += px[K];
            across += Ch;
        };
        for (int X = left; X < inLeft; ++X)
            Add(First);
        for (const uint32_t *P = First; P <= Last; P += Ch)
            Add(P);
        for (int X = inRight; X < right; ++X)
            Add(Last);
#endif
    }

    int Size;
    int Anchor;
    int64_t Area;
};

// Ring of the 3 x 3 kernel clockwise from the top left corner, as (column, row).
constexpr std::array<std::array<int, 2>, 8> Ring = {{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}};

} // namespace

int LRunningBoxStripWidth(int channels, int size)
{
    // Per column of a strip's windows and channel: a column sum and a sum across it (4 bytes
    // each) and the two source bytes entering and leaving; half the core's cache for them, the
    // other half for the output and whatever else the core runs.
    static const int64_t Cache = [] {
        long Reported = 0;
#if defined(_SC_LEVEL2_CACHE_SIZE)
        Reported = sysconf(_SC_LEVEL2_CACHE_SIZE);
#endif
        return Reported > 0 ? int64_t(Reported) : int64_t(256) * 1024;
    }();
    const int64_t Columns = Cache / 2 / 10 / std::max(1, channels);
    return int(std::clamp<int64_t>(Columns - (size - 1), TRunningBox::NarrowestStrip * 4, LMaxDimension));
}

bool LPredefinedKernel(int filter, LSpatialKernel &kernel)
{
    kernel = LSpatialKernel{};
    kernel.Size = 3;
    kernel.Matrix.assign(9, 0);
    if (filter >= LFilterGradientN && filter <= LFilterGradientNW) {
        // Prewitt's compass masks, turned an eighth for each step from north.
        static constexpr int North[8] = {1, 1, 1, 1, -1, -1, -1, 1};
        const int Step = filter - LFilterGradientN;
        for (int P = 0; P < 8; ++P)
            kernel.Matrix[size_t(Ring[size_t(P)][1] * 3 + Ring[size_t(P)][0])] = North[(P - Step + 8) % 8];
        kernel.Matrix[4] = -2;
        return true;
    }
    static constexpr int Laplace[6][9] = {
        {0, -1, 0, -1, 4, -1, 0, -1, 0},
        {-1, -1, -1, -1, 8, -1, -1, -1, -1},
        {1, -2, 1, -2, 4, -2, 1, -2, 1},
        {-1, 0, -1, 0, 4, 0, -1, 0, -1},
        {0, 0, 0, -1, 2, -1, 0, 0, 0},
        {0, -1, 0, 0, 2, 0, 0, -1, 0},
    };
    if (filter >= LFilterLaplace1 && filter <= LFilterLaplaceVertical) {
        kernel.Matrix.assign(std::begin(Laplace[filter - LFilterLaplace1]), std::end(Laplace[filter - LFilterLaplace1]));
        return true;
    }
    return false;
}

int LSpatialFilterBitmap(LBitmap &bitmap, const LSpatialKernel &kernel)
{
    if ((kernel.Size != 3 && kernel.Size != 5 && kernel.Size != 7) || kernel.Matrix.size() != size_t(kernel.Size * kernel.Size))
        return LErrorInvalidArgument;
    const int Divisor = kernel.Divisor == 0 ? 1 : kernel.Divisor;
    cv::Mat K(kernel.Size, kernel.Size, CV_32F);
    int64_t Sum = 0;
    for (int I = 0; I < kernel.Size * kernel.Size; ++I) {
        K.at<float>(I / kernel.Size, I % kernel.Size) = float(kernel.Matrix[size_t(I)]) / float(Divisor);
        Sum += kernel.Matrix[size_t(I)];
    }
    // Alpha goes through kernels that keep a flat area flat (blurs, sharpening); edge and
    // relief kernels, whose flat result is 0 or the bias, would wipe it out, so it stays.
    const bool KeepsAlpha = Sum != Divisor || kernel.Bias != 0;
    return Convolve(bitmap, K, kernel.Bias, KeepsAlpha);
}

int LSpatialFilterBitmap(LBitmap &bitmap, int predefinedFilter)
{
    LSpatialKernel Kernel;
    if (!LPredefinedKernel(predefinedFilter, Kernel))
        return LErrorInvalidArgument;
    return LSpatialFilterBitmap(bitmap, Kernel);
}

int LBinaryFilterBitmap(LBitmap &bitmap, int style)
{
    if (style < LErosionOmni || style > LDilationDiagonal)
        return LErrorInvalidArgument;
    const bool Dilate = style >= LDilationOmni;
    switch (style % 4) {
    case 0: return LSquareMorphology(bitmap, true, true, Dilate);
    case 1: return LSquareMorphology(bitmap, true, false, Dilate);
    case 2: return LSquareMorphology(bitmap, false, true, Dilate);
    default: break;
    }
    // The diagonals are no line across and down; beyond the edge OpenCV ignores the pixels.
    cv::Mat Element = cv::Mat::zeros(3, 3, CV_8U);
    for (int I = 0; I < 3; ++I)
        Element.at<uchar>(I, I) = Element.at<uchar>(I, 2 - I) = 1;
    return Morphology(bitmap, Element, Dilate);
}

int LMinFilterBitmap(LBitmap &bitmap, int size)
{
    if (size < 1 || size > 255)
        return LErrorInvalidArgument;
    return Morphology(bitmap, cv::Mat::ones(size, size, CV_8U), false);
}

int LMaxFilterBitmap(LBitmap &bitmap, int size)
{
    if (size < 1 || size > 255)
        return LErrorInvalidArgument;
    return Morphology(bitmap, cv::Mat::ones(size, size, CV_8U), true);
}

int LMedianFilterBitmap(LBitmap &bitmap, int size)
{
    if (size < 2 || size > 255)
        return LErrorInvalidArgument;
    const int K = size | 1;
    return RunBands(bitmap, K / 2, false, [K](const LFilterContext &C, const QRect &Band) {
        // In pieces of a few rows, so the scratch of each thread stays small on tall pictures.
        const int Step = std::max(32, K);
        for (int Y = Band.top(); Y <= Band.bottom(); Y += Step)
            ThroughScratch(C, QRect(Band.left(), Y, Band.width(), std::min(Step, Band.bottom() + 1 - Y)), K / 2,
                           [K](const cv::Mat &From, cv::Mat &To) { cv::medianBlur(From, To, K); });
    });
}

int LDespeckleBitmap(LBitmap &bitmap)
{
    return LMedianFilterBitmap(bitmap, 3);
}

int LAverageFilterBitmap(LBitmap &bitmap, int size)
{
    if (size < 1 || size > 4095)
        return LErrorInvalidArgument;
    if (size >= TRunningBox::SmallestSize) {
        TRunningBox Filter(size);
        return LApplyFilter(bitmap, Filter);
    }
    return RunBands(bitmap, size / 2 + 1, false, [size](const LFilterContext &C, const QRect &Band) {
        cv::Mat To = CvPart(C.Target, Band);
        cv::blur(CvPart(C.Source, Band), To, cv::Size(size, size), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    });
}

int LSharpenBitmap(LBitmap &bitmap, int strength)
{
    if (strength < -1000 || strength > 1000)
        return LErrorInvalidArgument;
    if (strength == 0)
        return bitmap.IsAllocated() ? LSuccess : LErrorNoBitmap;
    // Pixel + a x (pixel - mean of 3 x 3): up to four times the detail when sharpening, up to
    // the mean itself when softening.
    const float A = strength > 0 ? float(strength) / 250.0f : float(strength) / 1000.0f;
    cv::Mat K(3, 3, CV_32F, cv::Scalar(-A / 9.0f));
    K.at<float>(1, 1) = 1.0f + A - A / 9.0f;
    return Convolve(bitmap, K, 0, true);
}

int LEmbossBitmap(LBitmap &bitmap, int direction, int depth)
{
    if (direction < 0 || direction > 7 || depth < 0 || depth > 1000)
        return LErrorInvalidArgument;
    // Compass directions as (dx, dy) of the lit neighbour.
    static constexpr int Offsets[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
    const float Gain = float(depth) / 100.0f;
    cv::Mat K = cv::Mat::zeros(3, 3, CV_32F);
    K.at<float>(1 + Offsets[direction][1], 1 + Offsets[direction][0]) = Gain;
    K.at<float>(1 - Offsets[direction][1], 1 - Offsets[direction][0]) = -Gain;
    return Convolve(bitmap, K, 128, true);
}

namespace {

class TMosaicFilter : public LPixelFilter {
public:
    explicit TMosaicFilter(int size) : Size(size) {}
    // A tile reads only its own pixels, all of them before it writes them: it works in place.
    bool ReadsNeighbours() const override { return false; }
    void Run(const LFilterContext &, int, int) override {}
    bool RunWhole(const LFilterContext &C) override
    {
        const int First = C.Work.top() / Size;
        const int Last = C.Work.bottom() / Size;
        const int TileRows = Last - First + 1;
        const int Pieces = std::min(TileRows, int(std::max(1u, std::thread::hardware_concurrency())) * 8);
        const size_t Bytes = size_t(C.Work.width()) * size_t(C.Work.height()) * size_t(C.Channels);
        return LRunPieces(Pieces, Bytes, [&](int Piece) {
            const int T0 = First + int(int64_t(TileRows) * Piece / Pieces);
            const int T1 = First + int(int64_t(TileRows) * (Piece + 1) / Pieces);
            std::vector<uint32_t> Columns;
            for (int T = T0; T < T1; ++T)
                TileRow(C, QRect(C.Work.left(), T * Size, C.Work.width(), Size) & C.Work, Columns);
        });
    }

private:
    // The row of tiles is summed down its columns first (one pass over its pixels in memory
    // order), each tile's mean is written into its first row, and that row is copied into the
    // others.
    void TileRow(const LFilterContext &C, const QRect &Row, std::vector<uint32_t> &Columns) const
    {
        const int Ch = C.Channels;
        const LPixelView &From = C.Source.IsNull() ? C.Target : C.Source;
        const size_t Bytes = size_t(Row.width()) * size_t(Ch);
        Columns.assign(Bytes, 0);
        uint32_t *Sums = Columns.data();
        for (int Y = Row.top(); Y <= Row.bottom(); ++Y) {
            const uchar *P = From.At(Row.left(), Y);
#pragma omp simd
            for (size_t I = 0; I < Bytes; ++I)
                Sums[I] += P[I];
        }
        uchar *FirstRow = C.Target.At(Row.left(), Row.top());
        for (int X0 = (Row.left() / Size) * Size; X0 <= Row.right(); X0 += Size) {
            const QRect Tile = QRect(X0, Row.top(), Size, Row.height()) & Row;
            const size_t Start = size_t(Tile.left() - Row.left()) * size_t(Ch);
            uint64_t Sum[4] = {0, 0, 0, 0};
            for (int X = 0; X < Tile.width(); ++X)
                for (int K = 0; K < Ch; ++K)
                    Sum[K] += Sums[Start + size_t(X * Ch + K)];
            const uint64_t N = uint64_t(Tile.width()) * uint64_t(Tile.height());
            uchar Mean[4];
            for (int K = 0; K < Ch; ++K)
                Mean[K] = uchar((Sum[K] + N / 2) / N);
            uchar *P = FirstRow + Start;
            for (int X = 0; X < Tile.width(); ++X, P += Ch)
                std::memcpy(P, Mean, size_t(Ch));
        }
        for (int Y = Row.top() + 1; Y <= Row.bottom(); ++Y)
            std::memcpy(C.Target.At(Row.left(), Y), FirstRow, Bytes);
    }
    int Size;
};

} // namespace

int LMosaicBitmap(LBitmap &bitmap, int size)
{
    if (size < 1 || size > 4096)
        return LErrorInvalidArgument;
    TMosaicFilter Filter(size);
    return LApplyFilter(bitmap, Filter);
}

int LAntiAliasBitmap(LBitmap &bitmap, int tolerance, int size, int filter)
{
    if (tolerance < 0 || tolerance > 255 || size < 3 || size > 11 || filter < 0 || filter > 5)
        return LErrorInvalidArgument;
    const int K = size | 1, M = K / 2;
    cv::Mat Shape = cv::Mat::zeros(K, K, CV_32F);
    for (int I = 0; I < K; ++I)
        for (int J = 0; J < K; ++J) {
            const bool On = filter == 0 || (filter == 1 && (I == M || J == M)) || (filter == 2 && (I == J || I + J == K - 1))
                            || (filter == 3 && I == J) || (filter == 4 && I == M) || (filter == 5 && J == M);
            Shape.at<float>(I, J) = On ? 1.0f : 0.0f;
        }
    Shape /= cv::sum(Shape)[0];
    return RunBands(bitmap, M, true, [Shape, tolerance](const LFilterContext &C, const QRect &Band) {
        cv::Mat Mean;
        const cv::Mat From = CvPart(C.Source, Band);
        cv::filter2D(From, Mean, -1, Shape, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        const int Ch = C.Channels;
        for (int Y = 0; Y < Band.height(); ++Y) {
            const uchar *S = From.ptr<uchar>(Y);
            const uchar *A = Mean.ptr<uchar>(Y);
            uchar *T = C.Target.At(Band.left(), Band.top() + Y);
            for (int X = 0; X < Band.width() * Ch; X += Ch) {
                bool Edge = false;
                for (int Q = 0; Q < 3; ++Q)
                    Edge |= std::abs(int(S[X + Q]) - int(A[X + Q])) > tolerance;
                const uchar *P = Edge ? A + X : S + X;
                T[X] = P[0], T[X + 1] = P[1], T[X + 2] = P[2];
            }
        }
    });
}
