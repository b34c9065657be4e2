#include "platform/imaging/BlurFilters.h"

#include "platform/imaging/FilterFrame.h"
#include "platform/imaging/ParallelRows.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

int Pieces(int units)
{
    return std::max(1, std::min(units, int(std::max(1u, std::thread::hardware_concurrency())) * 8));
}

// The exact kernel over three standard deviations, OpenCV's float weights, summed in float with
// the two pixels at one distance added first (the result is within one level of the exact
// Gaussian; the 16-bit fixed point OpenCV itself takes for a whole picture is not, it is up to
// two levels off). Own code because the library's filter cannot write into its own source:
// ours streams each band through a ring of row-filtered lines and writes every line back as
// soon as the lines below it that need it have been read.
class TGaussKernel {
public:
    explicit TGaussKernel(int radius) : Reach(int(std::ceil(3.0 * radius)))
    {
        const cv::Mat K = cv::getGaussianKernel(2 * Reach + 1, radius, CV_32F);
        Weights.assign(K.ptr<float>(), K.ptr<float>() + K.total());
    }
    int Reach;
    std::vector<float> Weights;   // 2 x Reach + 1 taps
};

template <bool Fused>
[[gnu::always_inline]] inline float MulAdd(float a, float b, float c)
{
    if constexpr (Fused)
        return std::fma(a, b, c);
    else
        return a * b + c;
}

// Out[x] = sum over taps i of w[i] x Extended[x + i x channels]: the line with its reach of
// neighbours (or repeated edge) on either side, already in float. The kernel is symmetric, so
// the two pixels at one distance are added first and weighed once.
template <bool Fused, int Count>
[[gnu::always_inline]] inline void FilterLineBlock(const float *extended, float *out, int channels, const float *w, int reach)
{
    float Sums[Count];
    const float *Centre = extended + reach * channels;
    for (int X = 0; X < Count; ++X)
        Sums[X] = w[reach] * Centre[X];
    for (int J = 1; J <= reach; ++J) {
        const float *Right = Centre + J * channels, *Left = Centre - J * channels;
#pragma GCC unroll 128
        for (int X = 0; X < Count; ++X)
            Sums[X] = MulAdd<Fused>(Right[X] + Left[X], w[reach + J], Sums[X]);
    }
    for (int X = 0; X < Count; ++X)
        out[X] = Sums[X];
}

// Both filters sum the taps of Block outputs at a time in local sums, which the compiler keeps
// in vector registers (eight of them, enough to hide the latency of the multiply-adds), so that
// each tap costs its loads only; what is left of a line goes one vector at a time. The loops over
// a block are unrolled so that the compiler does not turn them inside out instead.
template <bool Fused, int Block>
[[gnu::always_inline]] inline void FilterLineBody(const uchar *extended8, float *extended, float *out, int n, int channels, const float *w,
                                                  int reach)
{
    for (int I = 0; I < n + 2 * reach * channels; ++I)
        extended[I] = extended8[I];
    int X = 0;
    for (; X + Block <= n; X += Block)
        FilterLineBlock<Fused, Block>(extended + X, out + X, channels, w, reach);
    for (; X + Block / 8 <= n; X += Block / 8)
        FilterLineBlock<Fused, Block / 8>(extended + X, out + X, channels, w, reach);
    for (; X < n; ++X)
        FilterLineBlock<Fused, 1>(extended + X, out + X, channels, w, reach);
}

// Rounds half to even, as the conversion instructions do, in a form that vectorises: adding
// 1.5 x 2^23 leaves no fraction bits for values below 2^22.
inline int RoundEven(float v)
{
    constexpr float Magic = 12582912.0f;
    return int((v + Magic) - Magic);
}

// Out[x] from the 2 x reach + 1 row-filtered lines around it (lines[reach] is the centre one);
// the two lines at one distance share their weight and are added first.
template <bool Fused, int Count>
[[gnu::always_inline]] inline void FilterColumnBlock(const float *const *lines, int reach, const float *w, int x, uchar *out)
{
    float Sums[Count];
    const float *Centre = lines[reach] + x;
    for (int X = 0; X < Count; ++X)
        Sums[X] = w[reach] * Centre[X];
    for (int J = 1; J <= reach; ++J) {
        const float *Below = lines[reach + J] + x, *Above = lines[reach - J] + x;
#pragma GCC unroll 128
        for (int X = 0; X < Count; ++X)
            Sums[X] = MulAdd<Fused>(Below[X] + Above[X], w[reach + J], Sums[X]);
    }
    for (int X = 0; X < Count; ++X)
        out[x + X] = uchar(std::min(RoundEven(Sums[X]), 255));
}

template <bool Fused, int Block>
[[gnu::always_inline]] inline void FilterColumnBody(const float *const *lines, int reach, const float *w, uchar *out, int n)
{
    int X = 0;
    for (; X + Block <= n; X += Block)
        FilterColumnBlock<Fused, Block>(lines, reach, w, X, out);
    for (; X + Block / 8 <= n; X += Block / 8)
        FilterColumnBlock<Fused, Block / 8>(lines, reach, w, X, out);
    for (; X < n; ++X)
        FilterColumnBlock<Fused, 1>(lines, reach, w, X, out);
}

// The compiler's vectors of Lanes floats and of as many 32-bit integers.
struct TFloats16 {
    static constexpr int Lanes = 16;
    using Floats = float __attribute__((vector_size(64)));
    using Ints = int __attribute__((vector_size(64)));
};
struct TFloats8 {
    static constexpr int Lanes = 8;
    using Floats = float __attribute__((vector_size(32)));
    using Ints = int __attribute__((vector_size(32)));
};
struct TFloats4 {
    static constexpr int Lanes = 4;
    using Floats = float __attribute__((vector_size(16)));
    using Ints = int __attribute__((vector_size(16)));
};

// Whole values up to 2^22 to bytes, clamped at 255 (they are never negative).
template <typename V>
[[gnu::always_inline]] inline void StoreClamped(const typename V::Floats &whole, uchar *out)
{
    typename V::Ints Rounded = __builtin_convertvector(whole, typename V::Ints);
    Rounded = Rounded < 255 ? Rounded : 255;
    for (int L = 0; L < V::Lanes; ++L)
        out[L] = uchar(Rounded[L]);
}

// Four output lines at once for the small reaches: every line of the ring is loaded once for the
// four instead of once for each, which is what the column pass otherwise waits on. The block of
// lines must stay in registers, which the compiler does for its own vector types but not for a
// two-dimensional array, hence those here. Sums as in FilterColumnBlock.
constexpr int ColumnRows = 4;

template <typename V, int Reach>
[[gnu::always_inline]] inline void FilterColumnRowsVector(const float *const *lines, const float *w, uchar *const *out, int x)
{
    constexpr int Span = 2 * Reach + ColumnRows;
    constexpr float RoundingMagic = 12582912.0f;   // as in RoundEven
    typename V::Floats Line[Span];
#pragma GCC unroll 64
    for (int M = 0; M < Span; ++M)
        std::memcpy(&Line[M], lines[M] + x, sizeof(Line[M]));
#pragma GCC unroll 4
    for (int K = 0; K < ColumnRows; ++K) {
        typename V::Floats Sums = Line[K + Reach] * w[Reach];
#pragma GCC unroll 32
        for (int J = 1; J <= Reach; ++J)
            Sums = (Line[K + Reach + J] + Line[K + Reach - J]) * w[Reach + J] + Sums;
        const typename V::Floats Whole = (Sums + RoundingMagic) - RoundingMagic;
        StoreClamped<V>(Whole, out[K] + x);
    }
}

template <typename V, bool Fused, int Reach>
[[gnu::always_inline]] inline void FilterColumnRowsOf(const float *const *lines, const float *w, uchar *const *out, int n)
{
    int X = 0;
    for (; X + V::Lanes <= n; X += V::Lanes)
        FilterColumnRowsVector<V, Reach>(lines, w, out, X);
    for (int K = 0; K < ColumnRows; ++K)
        for (int T = X; T < n; ++T)
            FilterColumnBlock<Fused, 1>(lines + K, Reach, w, T, out[K]);
}

// Lines[0 .. 2 x reach + 3] around the four output lines; false for a reach it does not serve.
template <typename V, bool Fused>
[[gnu::always_inline]] inline bool FilterColumnRowsBody(const float *const *lines, int reach, const float *w, uchar *const *out, int n)
{
    switch (reach) {
    case 3: FilterColumnRowsOf<V, Fused, 3>(lines, w, out, n); return true;
    case 6: FilterColumnRowsOf<V, Fused, 6>(lines, w, out, n); return true;
    case 9: FilterColumnRowsOf<V, Fused, 9>(lines, w, out, n); return true;
    case 12: FilterColumnRowsOf<V, Fused, 12>(lines, w, out, n); return true;
    default: return false;
    }
}

using TLineFilter = void (*)(const uchar *extended8, float *extended, float *out, int n, int channels, const float *w, int reach);
using TColumnFilter = void (*)(const float *const *lines, int reach, const float *w, uchar *out, int n);
using TColumnRowsFilter = bool (*)(const float *const *lines, int reach, const float *w, uchar *const *out, int n);

// The wider copies are for x86 processors, chosen at run time; elsewhere the plain loops run.
#if defined(__x86_64__) || defined(__i386__)
#define TESSARO_X86_VECTORS
// GCC keeps to half the vector width unless told; clang has no such switch here and uses it all.
#if defined(__clang__)
#define TESSARO_AVX512 "avx512f,avx512bw,avx512vl,avx512dq,fma"
#else
#define TESSARO_AVX512 "avx512f,avx512bw,avx512vl,avx512dq,fma,prefer-vector-width=512"
#endif
__attribute__((target(TESSARO_AVX512))) void FilterLine512(const uchar *e8, float *e, float *o, int n, int ch, const float *w, int r)
{
    FilterLineBody<true, 128>(e8, e, o, n, ch, w, r);
}
__attribute__((target(TESSARO_AVX512))) void FilterColumn512(const float *const *l, int r, const float *w, uchar *o, int n)
{
    FilterColumnBody<true, 128>(l, r, w, o, n);
}
__attribute__((target(TESSARO_AVX512))) bool FilterColumnRows512(const float *const *l, int r, const float *w, uchar *const *o, int n)
{
    return FilterColumnRowsBody<TFloats16, true>(l, r, w, o, n);
}

// The same sums in AVX2 written out by hand, the reach and the channels known to the compiler:
// from the plain loops it built the row pass's vectors element by element and kept the column
// pass's block of lines on the stack. Each output is summed as above (the centre weighed, then
// each pair of taps added and weighed in a fused multiply-add, nearest first), so the values
// are the same to the bit; the rounding to nearest even is the conversion's own.
#define TESSARO_AVX2_INLINE __attribute__((target("avx2,fma"), always_inline)) inline

// Vectors x 8 row-filtered values from the line widened to float; Centre is the first one's
// pixel in it.
template <int Ch, int Reach, int Vectors>
TESSARO_AVX2_INLINE void RowTaps256(const float *centre, float *out, const float *w)
{
    __m256 Sums[Vectors];
    const __m256 Middle = _mm256_set1_ps(w[Reach]);
    #pragma GCC unroll 8
    for (int V = 0; V < Vectors; ++V)
        Sums[V] = _mm256_mul_ps(Middle, _mm256_loadu_ps(centre + 8 * V));
#pragma GCC unroll 32
    for (int J = 1; J <= Reach; ++J) {
        const __m256 Weight = _mm256_set1_ps(w[Reach + J]);
        #pragma GCC unroll 8
        for (int V = 0; V < Vectors; ++V) {
            const __m256 Pair = _mm256_add_ps(_mm256_loadu_ps(centre + 8 * V + J * Ch), _mm256_loadu_ps(centre + 8 * V - J * Ch));
            Sums[V] = _mm256_fmadd_ps(Pair, Weight, Sums[V]);
        }
    }
    #pragma GCC unroll 8
    for (int V = 0; V < Vectors; ++V)
        _mm256_storeu_ps(out + 8 * V, Sums[V]);
}

template <int Ch, int Reach>
__attribute__((target("avx2,fma"))) void RowPass256(const float *extended, float *out, int n, const float *w)
{
    const float *Centre = extended + Reach * Ch;
    int X = 0;
    constexpr int Block = Ch == 3 ? 6 : 4;
    for (; X + 8 * Block <= n; X += 8 * Block)
        RowTaps256<Ch, Reach, Block>(Centre + X, out + X, w);
    for (; X + 8 <= n; X += 8)
        RowTaps256<Ch, Reach, 1>(Centre + X, out + X, w);
    if (X < n && n >= 8) {
        // The last values as one more vector ending at n (those it repeats come out the same).
        RowTaps256<Ch, Reach, 1>(Centre + n - 8, out + n - 8, w);
        return;
    }
    for (; X < n; ++X) {
        float Sum = w[Reach] * Centre[X];
        for (int J = 1; J <= Reach; ++J)
            Sum = std::fma(Centre[X + J * Ch] + Centre[X - J * Ch], w[Reach + J], Sum);
        out[X] = Sum;
    }
}

// Rows x 8 outputs of the column pass from lines[0 .. 2 x Reach + Rows - 1] (row k's centre
// line is lines[k + Reach]), rounded and saturated to bytes, stored at column x of each row.
// CentreFused: the first step is the centre's product added in a fused multiply-add to the
// nearest pair's rounded product, as the four-line blocks of the small reaches always summed.
template <int Reach, int Rows, bool CentreFused>
TESSARO_AVX2_INLINE void ColumnTaps256(const float *const *lines, const float *w, uchar *const *out, int x)
{
    __m256 Sums[Rows];
    const __m256 Middle = _mm256_set1_ps(w[Reach]);
    constexpr int First = CentreFused ? 2 : 1;
    if constexpr (CentreFused) {
        const __m256 Nearest = _mm256_set1_ps(w[Reach + 1]);
        #pragma GCC unroll 4
        for (int K = 0; K < Rows; ++K) {
            const __m256 Pair = _mm256_add_ps(_mm256_loadu_ps(lines[K + Reach + 1] + x), _mm256_loadu_ps(lines[K + Reach - 1] + x));
            Sums[K] = _mm256_fmadd_ps(_mm256_loadu_ps(lines[K + Reach] + x), Middle, _mm256_mul_ps(Pair, Nearest));
        }
    } else {
        #pragma GCC unroll 4
        for (int K = 0; K < Rows; ++K)
            Sums[K] = _mm256_mul_ps(Middle, _mm256_loadu_ps(lines[K + Reach] + x));
    }
#pragma GCC unroll 32
    for (int J = First; J <= Reach; ++J) {
        const __m256 Weight = _mm256_set1_ps(w[Reach + J]);
        #pragma GCC unroll 4
        for (int K = 0; K < Rows; ++K) {
            const __m256 Pair = _mm256_add_ps(_mm256_loadu_ps(lines[K + Reach + J] + x), _mm256_loadu_ps(lines[K + Reach - J] + x));
            Sums[K] = _mm256_fmadd_ps(Pair, Weight, Sums[K]);
        }
    }
    // Never negative: saturating packs clamp at 255. Each row's eight bytes end up side by side.
    const __m256i Order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    if constexpr (Rows == 4) {
        const __m256i Low = _mm256_packus_epi32(_mm256_cvtps_epi32(Sums[0]), _mm256_cvtps_epi32(Sums[1]));
        const __m256i High = _mm256_packus_epi32(_mm256_cvtps_epi32(Sums[2]), _mm256_cvtps_epi32(Sums[3]));
        const __m256i Bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(Low, High), Order);
        const __m128i First = _mm256_castsi256_si128(Bytes), Second = _mm256_extracti128_si256(Bytes, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out[0] + x), First);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out[1] + x), _mm_unpackhi_epi64(First, First));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out[2] + x), Second);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out[3] + x), _mm_unpackhi_epi64(Second, Second));
    } else {
        static_assert(Rows == 1);
        const __m256i Words = _mm256_packus_epi32(_mm256_cvtps_epi32(Sums[0]), _mm256_cvtps_epi32(Sums[0]));
        const __m256i Bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(Words, Words), Order);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out[0] + x), _mm256_castsi256_si128(Bytes));
    }
}

// The columns past the last whole vector are summed as FilterColumnBlock sums them; with the
// centre fused they must be (the blocks of the small reaches always ended so), otherwise one
// more vector ending at n serves them.
template <int Reach, int Rows, bool CentreFused>
__attribute__((target("avx2,fma"))) void ColumnPass256(const float *const *lines, const float *w, uchar *const *out, int n)
{
    int X = 0;
    for (; X + 8 <= n; X += 8)
        ColumnTaps256<Reach, Rows, CentreFused>(lines, w, out, X);
    if (!CentreFused && X < n && n >= 8) {
        ColumnTaps256<Reach, Rows, false>(lines, w, out, n - 8);
        return;
    }
    #pragma GCC unroll 4
    for (int K = 0; K < Rows; ++K)
        for (int T = X; T < n; ++T)
            FilterColumnBlock<true, 1>(lines + K, Reach, w, T, out[K]);
}

// The reaches of the radii up to LGaussianExactRadius (three standard deviations).
#define TESSARO_GAUSS_REACHES(CASE) CASE(3) CASE(6) CASE(9) CASE(12) CASE(15) CASE(18) CASE(21) CASE(24)

__attribute__((target("avx2,fma"))) void FilterLine256(const uchar *e8, float *e, float *o, int n, int ch, const float *w, int r)
{
    const int Total = n + 2 * r * ch;
    int I = 0;
    for (; I + 8 <= Total; I += 8)
        _mm256_storeu_ps(e + I, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(e8 + I)))));
    for (; I < Total; ++I)
        e[I] = e8[I];
#define TESSARO_ROW_CASE(R)                                                                                                           \
    case R:                                                                                                                           \
        return ch == 3 ? RowPass256<3, R>(e, o, n, w) : RowPass256<4, R>(e, o, n, w);
    if (ch == 3 || ch == 4)
        switch (r) {
            TESSARO_GAUSS_REACHES(TESSARO_ROW_CASE)
        default: break;
        }
#undef TESSARO_ROW_CASE
    int X = 0;
    for (; X + 8 <= n; X += 8)
        FilterLineBlock<true, 8>(e + X, o + X, ch, w, r);
    for (; X < n; ++X)
        FilterLineBlock<true, 1>(e + X, o + X, ch, w, r);
}
__attribute__((target("avx2,fma"))) void FilterColumn256(const float *const *l, int r, const float *w, uchar *o, int n)
{
    uchar *const Out[1] = {o};
#define TESSARO_COLUMN_CASE(R)                                                                                                        \
    case R: return ColumnPass256<R, 1, false>(l, w, Out, n);
    switch (r) {
        TESSARO_GAUSS_REACHES(TESSARO_COLUMN_CASE)
    default: break;
    }
#undef TESSARO_COLUMN_CASE
    FilterColumnBody<true, 64>(l, r, w, o, n);
}
__attribute__((target("avx2,fma"))) bool FilterColumnRows256(const float *const *l, int r, const float *w, uchar *const *o, int n)
{
#define TESSARO_COLUMN_ROWS_CASE(R)                                                                                                   \
    case R: ColumnPass256<R, ColumnRows, (R <= 12)>(l, w, o, n); return true;
    switch (r) {
        TESSARO_GAUSS_REACHES(TESSARO_COLUMN_ROWS_CASE)
    default: return false;
    }
#undef TESSARO_COLUMN_ROWS_CASE
}
#endif
bool FilterColumnRowsPlain(const float *const *l, int r, const float *w, uchar *const *o, int n)
{
    return FilterColumnRowsBody<TFloats4, false>(l, r, w, o, n);
}
void FilterLinePlain(const uchar *e8, float *e, float *o, int n, int ch, const float *w, int r) { FilterLineBody<false, 32>(e8, e, o, n, ch, w, r); }
void FilterColumnPlain(const float *const *l, int r, const float *w, uchar *o, int n) { FilterColumnBody<false, 32>(l, r, w, o, n); }

// The widest vector unit the processor has.
struct TGaussPasses {
    TLineFilter Line;
    TColumnFilter Column;
    TColumnRowsFilter ColumnRows;
};
const TGaussPasses &GaussPasses()
{
    static const TGaussPasses Passes = [] {
#ifdef TESSARO_X86_VECTORS
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")
            && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("fma"))
            return TGaussPasses{FilterLine512, FilterColumn512, FilterColumnRows512};
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
            return TGaussPasses{FilterLine256, FilterColumn256, FilterColumnRows256};
#endif
        return TGaussPasses{FilterLinePlain, FilterColumnPlain, FilterColumnRowsPlain};
    }();
    return Passes;
}

// Where a band of the small Gaussian reads its lines and writes its result, in the bitmap's
// coordinates. Beyond the lines and columns that exist the edge repeats.
struct TBandLines {
    int Top = 0, Bottom = 0, Left = 0, Right = 0;   // what Source holds
    int OutLeft = 0, OutWidth = 0;                  // the columns filtered
    std::function<const uchar *(int y)> Source;     // line y from column Left
    std::function<uchar *(int y)> Target;           // line y from column OutLeft
    bool InPlace = false;                           // Target is Source's own memory
};

// A band is filtered in tiles of columns, each the band's height, narrow enough that the ring of
// row-filtered lines of one tile stays in the core's own cache; in place, the original pixels
// just left of the next tile are kept before a tile writes them.
constexpr size_t RingBytes = 256 * 1024;

int TileWidth(const TGaussKernel &kernel, int channels)
{
    const size_t Taps = size_t(2 * kernel.Reach + 1);
    return std::max(2 * (kernel.Reach + 1), int(RingBytes / (Taps * size_t(channels) * sizeof(float))));
}

// The working memory of one band: the ring of row-filtered lines of a tile, one line of a tile
// with its margins (as bytes, then widened to float by the vector code), and the kept columns
// left of the tile and of the next one.
struct TBandBuffers {
    std::unique_ptr<float[]> Ring, Extended;
    std::unique_ptr<uchar[]> Extended8, Kept, KeptNext;
    std::vector<const float *> Lines;

    bool Allocate(const TGaussKernel &kernel, int tileWidth, int bandHeight, int channels)
    {
        const size_t Taps = size_t(2 * kernel.Reach + 1), N = size_t(tileWidth) * size_t(channels);
        const size_t KeptBytes = size_t(bandHeight) * size_t(kernel.Reach) * size_t(channels);
        Ring.reset(new (std::nothrow) float[(Taps + ColumnRows - 1) * N]);
        const size_t Line = (size_t(tileWidth) + 2 * size_t(kernel.Reach)) * size_t(channels);
        Extended.reset(new (std::nothrow) float[Line]);
        Extended8.reset(new (std::nothrow) uchar[Line]);
        Kept.reset(new (std::nothrow) uchar[KeptBytes]);
        KeptNext.reset(new (std::nothrow) uchar[KeptBytes]);
        Lines.resize(Taps + ColumnRows - 1);
        return Ring && Extended && Extended8 && Kept && KeptNext;
    }
};

// Working memory for the pieces running at once, allocated before any piece starts so that a
// lack of memory leaves the picture untouched.
template <typename TBuffers>
class TBufferPool {
public:
    bool Fill(int count, const std::function<bool(TBuffers &)> &allocate)
    {
        Free.resize(size_t(count));
        return std::all_of(Free.begin(), Free.end(), allocate);
    }
    TBuffers Take()
    {
        std::lock_guard Lock(Mutex);
        TBuffers B = std::move(Free.back());
        Free.pop_back();
        return B;
    }
    void Give(TBuffers &&b)
    {
        std::lock_guard Lock(Mutex);
        Free.push_back(std::move(b));
    }

private:
    std::mutex Mutex;
    std::vector<TBuffers> Free;
};

// The columns x0 .. x1 - 1 of line y with reach pixels on either side (neighbours, or the edge
// repeated). Kept, where not null, holds the reach pixels left of x0.
void ExtendLine(const TBandLines &L, int y, int x0, int x1, int reach, int channels, const uchar *kept, uchar *extended)
{
    const uchar *Line = L.Source(y);
    const int From = kept ? x0 : x0 - reach, To = x1 + reach;   // pixels wanted from Line
    const int InFrom = std::max(From, L.Left), InTo = std::min(To, L.Right + 1);
    uchar *E = extended;
    auto Copy = [&](const uchar *In, int count) {
        std::memcpy(E, In, size_t(count));
        E += count;
    };
    auto Repeat = [&](const uchar *Pixel, int count) {
        for (int P = 0; P < count; ++P)
            Copy(Pixel, channels);
    };
    if (kept)
        Copy(kept, reach * channels);
    Repeat(Line, InFrom - From);
    Copy(Line + size_t(InFrom - L.Left) * size_t(channels), (InTo - InFrom) * channels);
    Repeat(Line + size_t(L.Right - L.Left) * size_t(channels), To - InTo);
}

// Columns x0 .. x1 - 1 of rows y0 .. y1 - 1: each line is row-filtered once into the ring, and
// line y is written as soon as the line reach below it is in the ring, so Target may be
// Source's own memory as long as no other band or tile reads these pixels from it. Kept (the
// pixels left of x0 on rows y0 .. y1 - 1) is null where Source still has them.
void BlurTile(const TGaussKernel &kernel, int channels, const TBandLines &L, int y0, int y1, int x0, int x1, const uchar *kept,
              TBandBuffers &B)
{
    const int Reach = kernel.Reach, Slots = 2 * Reach + ColumnRows, N = (x1 - x0) * channels;
    const size_t KeptStride = size_t(Reach) * size_t(channels);
    const TGaussPasses &Passes = GaussPasses();
    const float *W = kernel.Weights.data();
    auto Slot = [&](int y) { return B.Ring.get() + size_t(y % Slots) * size_t(N); };
    // Lines are counted from Top so that the slots stay non-negative.
    auto Line = [&](int y) { return std::clamp(y, L.Top, L.Bottom) - L.Top; };
    int Next = Line(y0 - Reach);
    auto FilterLinesTo = [&](int y) {
        for (const int Last = Line(y); Next <= Last; ++Next) {
            const int Row = L.Top + Next;
            const uchar *Left = kept && Row >= y0 && Row < y1 ? kept + size_t(Row - y0) * KeptStride : nullptr;
            ExtendLine(L, Row, x0, x1, Reach, channels, Left, B.Extended8.get());
            Passes.Line(B.Extended8.get(), B.Extended.get(), Slot(Next), N, channels, W, Reach);
        }
    };
    auto Out = [&](int y) { return L.Target(y) + size_t(x0 - L.OutLeft) * size_t(channels); };
    for (int Y = y0; Y < y1;) {
        const int Rows = Y + ColumnRows <= y1 ? ColumnRows : 1;
        FilterLinesTo(Y + Rows - 1 + Reach);
        for (int J = -Reach; J < Reach + Rows; ++J)
            B.Lines[size_t(J + Reach)] = Slot(Line(Y + J));
        if (Rows == ColumnRows) {
            uchar *Targets[ColumnRows];
            for (int K = 0; K < ColumnRows; ++K)
                Targets[K] = Out(Y + K);
            if (Passes.ColumnRows(B.Lines.data(), Reach, W, Targets, N)) {
                Y += ColumnRows;
                continue;
            }
        }
        Passes.Column(B.Lines.data(), Reach, W, Out(Y), N);
        ++Y;
    }
}

void BlurBand(const TGaussKernel &kernel, int channels, const TBandLines &L, int y0, int y1, TBandBuffers &B)
{
    const int Reach = kernel.Reach, Width = TileWidth(kernel, channels);
    const int Tiles = (L.OutWidth + Width - 1) / Width;
    const size_t KeptStride = size_t(Reach) * size_t(channels);
    bool HasKept = false;
    for (int T = 0; T < Tiles; ++T) {
        const int X0 = L.OutLeft + int(int64_t(L.OutWidth) * T / Tiles), X1 = L.OutLeft + int(int64_t(L.OutWidth) * (T + 1) / Tiles);
        // The next tile's left neighbours, before this one overwrites them.
        if (L.InPlace && T + 1 < Tiles)
            for (int Y = y0; Y < y1; ++Y)
                std::memcpy(B.KeptNext.get() + size_t(Y - y0) * KeptStride, L.Source(Y) + size_t(X1 - Reach - L.Left) * size_t(channels), KeptStride);
        BlurTile(kernel, channels, L, y0, y1, X0, X1, HasKept ? B.Kept.get() : nullptr, B);
        std::swap(B.Kept, B.KeptNext);
        HasKept = L.InPlace;
    }
}

class TExactGauss : public LPixelFilter {
public:
    explicit TExactGauss(int radius) : Kernel(radius) {}
    int Margin() const override { return Kernel.Reach + 1; }
    bool FiltersInPlace() const override { return true; }
    void Run(const LFilterContext &, int, int) override {}
    bool RunWhole(const LFilterContext &C) override
    {
        const bool InPlace = C.Source.IsNull();
        const QRect &W = C.Work;
        const int Reach = Kernel.Reach, Ch = C.Channels;
        // Each band filters the rows of its margins once more: bands stay at least eight
        // reaches high, and there are a couple per core for the cores that start late.
        const unsigned Hardware = std::max(1u, std::thread::hardware_concurrency());
        const int Bands = std::max(1, std::min(int(Hardware) * 2, W.height() / (8 * Reach)));
        auto Start = [&](int K) { return W.top() + int(int64_t(W.height()) * K / Bands); };
        LBoundaryLines Saved;
        if (InPlace && !Saved.Keep(C.Target, W, Reach, Bands, Start))
            return false;
        TBufferPool<TBandBuffers> Pool;
        const int TallestBand = (W.height() + Bands - 1) / Bands, Tile = std::min(W.width(), TileWidth(Kernel, Ch));
        if (!Pool.Fill(std::min(Bands, int(Hardware)), [&](TBandBuffers &B) { return B.Allocate(Kernel, Tile, TallestBand, Ch); }))
            return false;
        const LPixelView &S = InPlace ? C.Target : C.Source;
        const size_t Bytes = size_t(W.width()) * size_t(W.height()) * size_t(Ch);
        return LRunPieces(Bands, Bytes, [&](int K) {
            const int Y0 = Start(K), Y1 = Start(K + 1);
            if (Y0 >= Y1)
                return;
            TBandLines L;
            L.Top = S.Rect.top();
            L.Bottom = S.Rect.bottom();
            L.Left = S.Rect.left();
            L.Right = S.Rect.right();
            L.OutLeft = W.left();
            L.OutWidth = W.width();
            L.InPlace = InPlace;
            L.Source = [&, K, Y0, Y1](int Y) -> const uchar * {
                if (InPlace && (Y < Y0 || Y >= Y1))
                    return Saved.Line(Y < Y0 ? K : K + 1, Y);
                return S.At(L.Left, Y);
            };
            L.Target = [&](int Y) { return C.Target.At(W.left(), Y); };
            TBandBuffers B = Pool.Take();
            BlurBand(Kernel, Ch, L, Y0, Y1, B);
            Pool.Give(std::move(B));
        });
    }

private:
    TGaussKernel Kernel;
};

// Deriche's fourth-order recursive Gaussian: the Gaussian is fitted by two damped cosines (cos
// and sin weights, frequency and decay of each, in units of the standard deviation), which a
// causal and an anti-causal pass sum over the samples before and after each one. Each damped
// cosine is the real part of one complex pole, and the passes run those two poles apart (the
// parallel form): in single precision the combined fourth-order recursion loses the picture at
// large radii, because its poles lie so near one that rounding is amplified a billionfold,
// while a single pole amplifies it by about the radius only.
struct TComplexPoles {
    float Ar[2], Ai[2];   // causal weight of the sample itself
    float Br[2], Bi[2];   // anti-causal weight of the sample after
    float Zr[2], Zi[2];   // the poles
    float Er[2], Ei[2];   // causal state before the first sample, per unit of the edge value
    float Fr[2], Fi[2];   // anti-causal state at the last sample, per unit of the edge value

    explicit TComplexPoles(double sigma)
    {
        using C = std::complex<double>;
        const double Cosine[2] = {1.3530, -0.3531}, Sine[2] = {1.8151, 0.0902};
        const double Frequency[2] = {0.6681, 2.0787}, Decay[2] = {1.3932, 1.3732};
        C Alpha[2], Z[2];
        double Total = 0;   // the sum of all weights: the sample itself once, both sides
        for (int K = 0; K < 2; ++K) {
            Alpha[K] = C(Cosine[K], -Sine[K]);
            Z[K] = std::exp(C(-Decay[K], Frequency[K]) / sigma);
            Total += 2 * (Alpha[K] / (1.0 - Z[K])).real() - Cosine[K];
        }
        for (int K = 0; K < 2; ++K) {
            const C A = Alpha[K] / Total, B = A * Z[K];
            const C E = A / (1.0 - Z[K]), F = B / (1.0 - Z[K]);
            Ar[K] = float(A.real()), Ai[K] = float(A.imag());
            Br[K] = float(B.real()), Bi[K] = float(B.imag());
            Zr[K] = float(Z[K].real()), Zi[K] = float(Z[K].imag());
            Er[K] = float(E.real()), Ei[K] = float(E.imag());
            Fr[K] = float(F.real()), Fi[K] = float(F.imag());
        }
    }
};

inline uchar ClampRound(float v) { return uchar(std::clamp(RoundEven(v), 0, 255)); }

// One pole's state for Lanes independent signals, stepped by s = weight x input + z x s.
template <int Lanes>
struct TPoleState {
    float Re[Lanes], Im[Lanes];

    [[gnu::always_inline]] void Start(const float *x, float er, float ei)
    {
        for (int L = 0; L < Lanes; ++L)
            Re[L] = er * x[L], Im[L] = ei * x[L];
    }
    [[gnu::always_inline]] void Step(const float *x, float wr, float wi, float zr, float zi)
    {
        for (int L = 0; L < Lanes; ++L) {
            const float R = Re[L], I = Im[L];
            Re[L] = wr * x[L] + zr * R - zi * I;
            Im[L] = wi * x[L] + zr * I + zi * R;
        }
    }
};

// Filters n samples of Lanes signals each, sample i at src + i x srcStep (bytes), into dst (which
// may be src itself); the edges repeat the first and the last sample. Sums holds n x Lanes.
template <int Lanes>
[[gnu::always_inline]] inline void RecurseLanesBody(const uchar *src, size_t srcStep, uchar *dst, size_t dstStep, int n, float *sums,
                                                     const TComplexPoles &P)
{
    float X[Lanes], Next[Lanes];
    auto Load = [&](float *x, int i) {
        const uchar *S = src + size_t(i) * srcStep;
        for (int L = 0; L < Lanes; ++L)
            x[L] = S[L];
    };
    TPoleState<Lanes> S0, S1;
    Load(X, 0);
    S0.Start(X, P.Er[0], P.Ei[0]);
    S1.Start(X, P.Er[1], P.Ei[1]);
    for (int I = 0; I < n; ++I) {
        Load(X, I);
        S0.Step(X, P.Ar[0], P.Ai[0], P.Zr[0], P.Zi[0]);
        S1.Step(X, P.Ar[1], P.Ai[1], P.Zr[1], P.Zi[1]);
        float *Out = sums + size_t(I) * Lanes;
        for (int L = 0; L < Lanes; ++L)
            Out[L] = S0.Re[L] + S1.Re[L];
    }
    // Backwards; in place the sample after is written already, so it is carried over.
    Load(Next, n - 1);
    S0.Start(Next, P.Fr[0], P.Fi[0]);
    S1.Start(Next, P.Fr[1], P.Fi[1]);
    for (int I = n - 1; I >= 0; --I) {
        if (I < n - 1) {
            Load(X, I);
            S0.Step(Next, P.Br[0], P.Bi[0], P.Zr[0], P.Zi[0]);
            S1.Step(Next, P.Br[1], P.Bi[1], P.Zr[1], P.Zi[1]);
            std::copy(X, X + Lanes, Next);
        }
        const float *Sum = sums + size_t(I) * Lanes;
        uchar *D = dst + size_t(I) * dstStep;
        for (int L = 0; L < Lanes; ++L)
            D[L] = ClampRound(Sum[L] + S0.Re[L] + S1.Re[L]);
    }
}

// The passes filter 32 to 64 signals at a time (48 for the columns of a 24-bit picture): enough
// independent recursions to keep the vector unit busy while each waits for its last step.
// Columns go in strips of 16 pixels; rows in blocks of 8, each pixel as four bytes (so that a
// block's forward sums stay in the core's own cache).
constexpr int RecursePixels = 16, RowBlock = 8, RowLanes = RowBlock * 4;
using TRecurse = void (*)(const uchar *src, size_t srcStep, uchar *dst, size_t dstStep, int n, float *sums, const TComplexPoles &P);

#ifdef TESSARO_X86_VECTORS
template <int Lanes>
__attribute__((target(TESSARO_AVX512))) void Recurse512(const uchar *s, size_t ss, uchar *d, size_t ds, int n, float *sums, const TComplexPoles &P)
{
    RecurseLanesBody<Lanes>(s, ss, d, ds, n, sums, P);
}
// The same recursions in AVX2 written out by hand, sixteen signals at a time over the whole
// length: the compiler's form of the lane loops kept every state in memory and rounded the
// outputs one by one. Two poles of sixteen signals are eight independent chains of multiply-adds,
// enough to hide each step's latency, and their states stay in registers; the forward sums of
// sixteen signals (4 KB per 64 samples) stay in the core's cache. Each step is summed as the
// compiler contracts the plain form (the weight times the sample fused with the first product
// of the state, the second product fused after), so the values are the same to the bit.
struct TPole256 {
    __m256 Re[2], Im[2];
};

TESSARO_AVX2_INLINE void LoadSamples256(const uchar *p, __m256 *x)
{
    x[0] = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p))));
    x[1] = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + 8))));
}

TESSARO_AVX2_INLINE void StartPole256(TPole256 &s, const __m256 *x, float er, float ei)
{
    for (int V = 0; V < 2; ++V)
        s.Re[V] = _mm256_mul_ps(_mm256_set1_ps(er), x[V]), s.Im[V] = _mm256_mul_ps(_mm256_set1_ps(ei), x[V]);
}

// s = weight x input + z x s: re' = wr x - zi im + zr re, im' = wi x + zr im + zi re.
TESSARO_AVX2_INLINE void StepPole256(TPole256 &s, const __m256 *x, float wr, float wi, float zr, float zi)
{
    const __m256 Wr = _mm256_set1_ps(wr), Wi = _mm256_set1_ps(wi), Zr = _mm256_set1_ps(zr), Zi = _mm256_set1_ps(zi);
    for (int V = 0; V < 2; ++V) {
        const __m256 R = s.Re[V], I = s.Im[V];
        s.Re[V] = _mm256_fnmadd_ps(Zi, I, _mm256_fmadd_ps(Wr, x[V], _mm256_mul_ps(Zr, R)));
        s.Im[V] = _mm256_fmadd_ps(Zi, R, _mm256_fmadd_ps(Wi, x[V], _mm256_mul_ps(Zr, I)));
    }
}

// Sixteen signals of n samples, sample i at src + i x srcStep; sums holds n x 16.
__attribute__((target("avx2,fma"))) void RecurseSixteen256(const uchar *src, size_t srcStep, uchar *dst, size_t dstStep, int n, float *sums,
                                                         const TComplexPoles &P)
{
    constexpr int Ahead = 32;
    __m256 X[2], Next[2];
    TPole256 S0, S1;
    LoadSamples256(src, X);
    StartPole256(S0, X, P.Er[0], P.Ei[0]);
    StartPole256(S1, X, P.Er[1], P.Ei[1]);
    for (int I = 0; I < n; ++I) {
        // Down a column every sample is a line of its own, too far from the last for the
        // processor to fetch it ahead by itself.
        if (I + Ahead < n)
            _mm_prefetch(reinterpret_cast<const char *>(src + size_t(I + Ahead) * srcStep), _MM_HINT_T0);
        LoadSamples256(src + size_t(I) * srcStep, X);
        StepPole256(S0, X, P.Ar[0], P.Ai[0], P.Zr[0], P.Zi[0]);
        StepPole256(S1, X, P.Ar[1], P.Ai[1], P.Zr[1], P.Zi[1]);
        for (int V = 0; V < 2; ++V)
            _mm256_storeu_ps(sums + size_t(I) * 16 + 8 * V, _mm256_add_ps(S0.Re[V], S1.Re[V]));
    }
    // Backwards; in place the sample after is written already, so it is carried over.
    LoadSamples256(src + size_t(n - 1) * srcStep, Next);
    StartPole256(S0, Next, P.Fr[0], P.Fi[0]);
    StartPole256(S1, Next, P.Fr[1], P.Fi[1]);
    const __m256i Order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (int I = n - 1; I >= 0; --I) {
        if (I >= Ahead)
            _mm_prefetch(reinterpret_cast<const char *>(dst + size_t(I - Ahead) * dstStep), _MM_HINT_T0);
        if (I < n - 1) {
            LoadSamples256(src + size_t(I) * srcStep, X);
            StepPole256(S0, Next, P.Br[0], P.Bi[0], P.Zr[0], P.Zi[0]);
            StepPole256(S1, Next, P.Br[1], P.Bi[1], P.Zr[1], P.Zi[1]);
            Next[0] = X[0], Next[1] = X[1];
        }
        __m256i Whole[2];
        for (int V = 0; V < 2; ++V) {
            const __m256 Sum = _mm256_loadu_ps(sums + size_t(I) * 16 + 8 * V);
            Whole[V] = _mm256_cvtps_epi32(_mm256_add_ps(_mm256_add_ps(Sum, S0.Re[V]), S1.Re[V]));
        }
        // Saturating packs clamp to 0 .. 255; the sixteen bytes end up in order.
        const __m256i Words = _mm256_packus_epi32(Whole[0], Whole[1]);
        const __m256i Bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(Words, Words), Order);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + size_t(I) * dstStep), _mm256_castsi256_si128(Bytes));
    }
}

template <int Lanes>
__attribute__((target("avx2,fma"))) void Recurse256(const uchar *s, size_t ss, uchar *d, size_t ds, int n, float *sums, const TComplexPoles &P)
{
    static_assert(Lanes % 16 == 0);
    for (int G = 0; G < Lanes; G += 16)
        RecurseSixteen256(s + G, ss, d + G, ds, n, sums, P);
}
#endif
template <int Lanes>
void RecursePlain(const uchar *s, size_t ss, uchar *d, size_t ds, int n, float *sums, const TComplexPoles &P)
{
    RecurseLanesBody<Lanes>(s, ss, d, ds, n, sums, P);
}

template <int Lanes>
TRecurse RecurseOf()
{
    static const TRecurse Best = [] {
#ifdef TESSARO_X86_VECTORS
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")
            && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("fma"))
            return Recurse512<Lanes>;
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
            return Recurse256<Lanes>;
#endif
        return RecursePlain<Lanes>;
    }();
    return Best;
}

// The working memory of one piece of the recursive filter: the sums of the forward pass and
// the samples of a block of rows (or of the last, narrower strip of columns) side by side.
struct TRecurseBuffers {
    std::unique_ptr<float[]> Sums;
    std::unique_ptr<uchar[]> Samples;

    bool Allocate(int length, int lanes)
    {
        Sums.reset(new (std::nothrow) float[size_t(length) * size_t(lanes)]);
        Samples.reset(new (std::nothrow) uchar[size_t(length) * size_t(lanes)]);
        return Sums && Samples;
    }
};

#ifdef TESSARO_X86_VECTORS
// Eight rows side by side and back, eight pixels at a time (four bytes of each row at each
// pixel, as GatherRows and ScatterRows move them one by one): a transpose of eight by eight
// four-byte words in registers.
TESSARO_AVX2_INLINE void TransposeFour256(__m256i &a, __m256i &b, __m256i &c, __m256i &d)
{
    const __m256i AbLow = _mm256_unpacklo_epi32(a, b), AbHigh = _mm256_unpackhi_epi32(a, b);
    const __m256i CdLow = _mm256_unpacklo_epi32(c, d), CdHigh = _mm256_unpackhi_epi32(c, d);
    a = _mm256_unpacklo_epi64(AbLow, CdLow), b = _mm256_unpackhi_epi64(AbLow, CdLow);
    c = _mm256_unpacklo_epi64(AbHigh, CdHigh), d = _mm256_unpackhi_epi64(AbHigh, CdHigh);
}

// Pixels 0 .. the returned count - 1 of eight rows into the samples.
__attribute__((target("avx2,fma"))) int GatherEightRows256(const uchar *const *rows, int ch, int n, uchar *samples)
{
    // A 24-bit pixel's four bytes are the window at its first byte, taken apart from sixteen
    // bytes per lane (pixels x .. x + 3 in the low lane, x + 4 .. x + 7 in the high one).
    const __m256i Windows = _mm256_setr_epi8(0, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12, 0, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12);
    // Whole loads inside the rows, and every pixel but the last.
    const int End = ch == 3 ? n - 10 : n - 9;
    int X = 0;
    for (; X <= End; X += 8) {
        __m256i D[8];
        for (int R = 0; R < 8; ++R) {
            const uchar *P = rows[R] + size_t(X) * size_t(ch);
            if (ch == 3) {
                const __m256i Both = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(P))),
                                                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(P + 12)), 1);
                D[R] = _mm256_shuffle_epi8(Both, Windows);
            } else {
                D[R] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(P));
            }
        }
        TransposeFour256(D[0], D[1], D[2], D[3]);
        TransposeFour256(D[4], D[5], D[6], D[7]);
        uchar *Out = samples + size_t(X) * RowLanes;
        for (int K = 0; K < 4; ++K) {
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(Out + K * RowLanes), _mm256_permute2x128_si256(D[K], D[K + 4], 0x20));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(Out + (K + 4) * RowLanes), _mm256_permute2x128_si256(D[K], D[K + 4], 0x31));
        }
    }
    return X;
}

// Pixels 0 .. the returned count - 1 of the samples back into eight rows. A 24-bit row takes
// twelve bytes a lane; the four more each store writes are written again by the next one.
__attribute__((target("avx2,fma"))) int ScatterEightRows256(const uchar *samples, int ch, int n, uchar *const *rows)
{
    const __m256i Firsts = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1,
                                            -1, -1);
    // For 24 bits the last store's spare bytes must fall on a pixel that is written after it.
    const int End = ch == 3 ? n - 10 : n - 9;
    int X = 0;
    for (; X <= End; X += 8) {
        const uchar *In = samples + size_t(X) * RowLanes;
        __m256i D[8];
        for (int K = 0; K < 4; ++K) {
            const __m256i A = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(In + K * RowLanes));
            const __m256i B = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(In + (K + 4) * RowLanes));
            D[K] = _mm256_permute2x128_si256(A, B, 0x20), D[K + 4] = _mm256_permute2x128_si256(A, B, 0x31);
        }
        TransposeFour256(D[0], D[1], D[2], D[3]);
        TransposeFour256(D[4], D[5], D[6], D[7]);
        for (int R = 0; R < 8; ++R) {
            uchar *P = rows[R] + size_t(X) * size_t(ch);
            if (ch == 3) {
                const __m256i Packed = _mm256_shuffle_epi8(D[R], Firsts);
                _mm_storeu_si128(reinterpret_cast<__m128i *>(P), _mm256_castsi256_si128(Packed));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(P + 12), _mm256_extracti128_si256(Packed, 1));
            } else {
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(P), D[R]);
            }
        }
    }
    return X;
}
#endif

class TRecursiveGauss : public LPixelFilter {
public:
    explicit TRecursiveGauss(int radius) : Poles(radius), Reach(int(std::ceil(4.0 * radius)) + 1) {}
    int Margin() const override { return Reach; }
    bool FiltersInPlace() const override { return true; }
    void Run(const LFilterContext &, int, int) override {}
    bool RunWhole(const LFilterContext &C) override
    {
        // Rows first, from the copy (or the picture itself) into the bitmap, the rows of the
        // margin too, which the columns need; then columns, in place in the bitmap.
        const LPixelView &From = C.Source.IsNull() ? C.Target : C.Source;
        const QRect &S = From.Rect, &W = C.Work;
        const int Ch = C.Channels, Lanes = RecursePixels * Ch;
        const TRecurse RecurseRows = RecurseOf<RowLanes>(), RecurseColumns = Ch == 3 ? RecurseOf<3 * RecursePixels>() : RecurseOf<4 * RecursePixels>();
        const unsigned Hardware = std::max(1u, std::thread::hardware_concurrency());
        TBufferPool<TRecurseBuffers> Pool;
        if (!Pool.Fill(int(Hardware), [&](TRecurseBuffers &B) { return B.Allocate(std::max(S.width(), S.height()), 4 * RecursePixels); }))
            return false;
        const size_t Bytes = size_t(S.width()) * size_t(S.height()) * size_t(Ch);
        // Blocks of rows side by side in the samples buffer, the lanes of one column together.
        const int Blocks = (S.height() + RowBlock - 1) / RowBlock, RowPieces = Pieces(Blocks);
        const bool RowsDone = LRunPieces(RowPieces, Bytes, [&](int Piece) {
            TRecurseBuffers B = Pool.Take();
            for (int K = Blocks * Piece / RowPieces; K < Blocks * (Piece + 1) / RowPieces; ++K) {
                const int Y0 = S.top() + K * RowBlock, Rows = std::min(RowBlock, S.bottom() + 1 - Y0);
                GatherRows(From, Y0, Rows, B.Samples.get());
                RecurseRows(B.Samples.get(), RowLanes, B.Samples.get(), RowLanes, S.width(), B.Sums.get(), Poles);
                ScatterRows(C.Target, W, S.left(), Y0, Rows, B.Samples.get());
            }
            Pool.Give(std::move(B));
        });
        // Strips of columns, straight in the bitmap; the last, narrower one through the buffer.
        const int Strips = (W.width() + RecursePixels - 1) / RecursePixels, ColumnPieces = Pieces(Strips);
        const bool ColumnsDone = RowsDone && LRunPieces(ColumnPieces, Bytes, [&](int Piece) {
            TRecurseBuffers B = Pool.Take();
            for (int K = Strips * Piece / ColumnPieces; K < Strips * (Piece + 1) / ColumnPieces; ++K) {
                const int X0 = W.left() + K * RecursePixels, Width = std::min(RecursePixels, W.right() + 1 - X0);
                uchar *Top = C.Target.At(X0, S.top());
                if (Width == RecursePixels) {
                    RecurseColumns(Top, C.Target.Stride, Top, C.Target.Stride, S.height(), B.Sums.get(), Poles);
                    continue;
                }
                const size_t Used = size_t(Width) * size_t(Ch);
                for (int Y = 0; Y < S.height(); ++Y)
                    std::memcpy(B.Samples.get() + size_t(Y) * size_t(Lanes), Top + size_t(Y) * C.Target.Stride, Used);
                RecurseColumns(B.Samples.get(), size_t(Lanes), B.Samples.get(), size_t(Lanes), S.height(), B.Sums.get(), Poles);
                for (int Y = 0; Y < S.height(); ++Y)
                    std::memcpy(Top + size_t(Y) * C.Target.Stride, B.Samples.get() + size_t(Y) * size_t(Lanes), Used);
            }
            Pool.Give(std::move(B));
        });
        // The margin rows held the row pass only: they are outside the filtered area.
        for (int Y = S.top(); Y <= S.bottom(); ++Y)
            if (Y < W.top() || Y > W.bottom())
                std::memcpy(C.Target.At(W.left(), Y), C.Source.At(W.left(), Y), size_t(W.width()) * size_t(Ch));
        return ColumnsDone;
    }

private:
    // Rows y0 .. y0 + rows - 1 of the view, the pixels of one column of them side by side, four
    // bytes each (a 24-bit pixel is read with the first byte of the next one, which is filtered
    // along and dropped; the lanes of missing rows are zero).
    // Pixel by pixel, all rows of the block at once, so that the samples are written in order.
    static void GatherRows(const LPixelView &from, int y0, int rows, uchar *samples)
    {
        const int Ch = from.Channels, N = from.Rect.width();
        if (rows < RowBlock)
            std::memset(samples, 0, size_t(N) * RowLanes);
        const uchar *Rows[RowBlock];
        for (int R = 0; R < rows; ++R)
            Rows[R] = from.At(from.Rect.left(), y0 + R);
        int First = 0;
#ifdef TESSARO_X86_VECTORS
        if (rows == RowBlock && (Ch == 3 || Ch == 4) && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
            First = GatherEightRows256(Rows, Ch, N, samples);
#endif
        for (int X = First; X < N - 1; ++X) {
            uchar *Out = samples + size_t(X) * RowLanes;
            for (int R = 0; R < rows; ++R)
                std::memcpy(Out + R * 4, Rows[R] + size_t(X) * size_t(Ch), 4);
        }
        for (int R = 0; R < rows; ++R)
            std::memcpy(samples + size_t(N - 1) * RowLanes + R * 4, Rows[R] + size_t(N - 1) * size_t(Ch), size_t(Ch));
    }
    // The columns of the work area back into their rows of the bitmap; going right, each
    // four-byte write of a 24-bit pixel spills into the next pixel, written next.
    static void ScatterRows(const LPixelView &to, const QRect &work, int left, int y0, int rows, const uchar *samples)
    {
        const int Ch = to.Channels, N = work.width();
        uchar *Rows[RowBlock];
        for (int R = 0; R < rows; ++R)
            Rows[R] = to.At(work.left(), y0 + R);
        const uchar *In = samples + size_t(work.left() - left) * RowLanes;
        int First = 0;
#ifdef TESSARO_X86_VECTORS
        if (rows == RowBlock && (Ch == 3 || Ch == 4) && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
            First = ScatterEightRows256(In, Ch, N, Rows);
#endif
        for (int X = First; X < N - 1; ++X)
            for (int R = 0; R < rows; ++R)
                std::memcpy(Rows[R] + size_t(X) * size_t(Ch), In + size_t(X) * RowLanes + R * 4, 4);
        for (int R = 0; R < rows; ++R)
            std::memcpy(Rows[R] + size_t(N - 1) * size_t(Ch), In + size_t(N - 1) * RowLanes + R * 4, size_t(Ch));
    }

    TComplexPoles Poles;
    int Reach;
};

class TMotionBlur : public LPixelFilter {
public:
    TMotionBlur(int size, int angle, bool unidirectional) : Size(size)
    {
        const double Radians = angle / 100.0 * M_PI / 180.0;
        const double Dx = std::cos(Radians), Dy = -std::sin(Radians);   // rows grow downwards
        Steep = std::abs(Dy) > std::abs(Dx);
        // Lines advance one pixel along their main axis per step and Slope along the other;
        // Forward is the sign of the step that follows the angle's direction.
        const double Main = Steep ? Dy : Dx, Cross = Steep ? Dx : Dy;
        Slope = Cross / Main;
        Forward = Main >= 0 ? 1 : -1;
        const int Samples = std::max(1, int(std::lround(size * std::abs(Main))));
        if (unidirectional)
            First = 0, Last = Samples - 1;
        else
            First = -((Samples - 1) / 2), Last = Samples / 2;
        if (Forward < 0)
            std::swap(First, Last), First = -First, Last = -Last;
    }
    int Margin() const override { return Size + 1; }
    void Run(const LFilterContext &, int, int) override {}
    bool RunWhole(const LFilterContext &C) override
    {
        const QRect &S = C.Source.Rect;
        const int Along = Steep ? S.height() : S.width();      // steps of a line
        const int AcrossLo = Steep ? S.left() : S.top(), AcrossHi = Steep ? S.right() : S.bottom();
        const int MainLo = Steep ? S.top() : S.left();
        // Offsets of the line across its main axis at each step; a line is named by its
        // crossing at the first step, and every pixel of the picture lies on exactly one line.
        std::vector<int> Shift(static_cast<size_t>(Along));
        for (int I = 0; I < Along; ++I)
            Shift[size_t(I)] = int(std::lround(I * Slope));
        const int ShiftMin = *std::min_element(Shift.begin(), Shift.end());
        const int ShiftMax = *std::max_element(Shift.begin(), Shift.end());
        const int LineLo = AcrossLo - ShiftMax, LineHi = AcrossHi - ShiftMin;
        const int Lines = LineHi - LineLo + 1;
        const int Ch = C.Channels;
        const int Count = Pieces(Lines);
        return LRunPieces(Count, size_t(S.width()) * size_t(S.height()) * size_t(Ch), [&](int Piece) {
            std::vector<int> Prefix;
            for (int Line = LineLo + Lines * Piece / Count; Line < LineLo + Lines * (Piece + 1) / Count; ++Line) {
                // The steps at which the line is inside the picture form one run.
                int Start = -1, End = -1;
                for (int I = 0; I < Along; ++I) {
                    const int A = Line + Shift[size_t(I)];
                    if (A >= AcrossLo && A <= AcrossHi) {
                        if (Start < 0)
                            Start = I;
                        End = I;
                    } else if (Start >= 0) {
                        break;
                    }
                }
                if (Start < 0)
                    continue;
                const int N = End - Start + 1;
                Prefix.assign(size_t(N + 1) * size_t(Ch), 0);
                auto Pixel = [&](int I) -> std::pair<int, int> {
                    const int A = Line + Shift[size_t(I)], M = MainLo + I;
                    return Steep ? std::pair{A, M} : std::pair{M, A};
                };
                for (int I = 0; I < N; ++I) {
                    const auto [X, Y] = Pixel(Start + I);
                    const uchar *P = C.Source.At(X, Y);
                    for (int K = 0; K < Ch; ++K)
                        Prefix[size_t(I + 1) * size_t(Ch) + size_t(K)] = Prefix[size_t(I) * size_t(Ch) + size_t(K)] + P[K];
                }
                for (int I = 0; I < N; ++I) {
                    const auto [X, Y] = Pixel(Start + I);
                    if (!C.Work.contains(X, Y))
                        continue;
                    const int Lo = std::max(0, I + First), Hi = std::min(N - 1, I + Last);
                    const int Samples = Hi - Lo + 1;
                    uchar *T = C.Target.At(X, Y);
                    for (int K = 0; K < Ch; ++K) {
                        const int Sum = Prefix[size_t(Hi + 1) * size_t(Ch) + size_t(K)] - Prefix[size_t(Lo) * size_t(Ch) + size_t(K)];
                        T[K] = uchar((Sum + Samples / 2) / Samples);
                    }
                }
            }
        });
    }

private:
    int Size;
    bool Steep = false;
    double Slope = 0;
    int Forward = 1;
    int First = 0, Last = 0;
};

} // namespace

int LGaussianFilterBitmap(LBitmap &bitmap, int radius)
{
    if (radius < 0 || radius > 1000)
        return LErrorInvalidArgument;
    if (radius == 0)
        return bitmap.IsAllocated() ? LSuccess : LErrorNoBitmap;
    if (radius <= LGaussianExactRadius) {
        TExactGauss Filter(radius);
        return LApplyFilter(bitmap, Filter);
    }
    TRecursiveGauss Filter(radius);
    return LApplyFilter(bitmap, Filter);
}

int LMotionBlurBitmap(LBitmap &bitmap, int size, int angle, bool unidirectional)
{
    if (size < 1 || size > 1000 || angle < -36000 || angle > 36000)
        return LErrorInvalidArgument;
    TMotionBlur Filter(size, angle, unidirectional);
    return LApplyFilter(bitmap, Filter);
}
