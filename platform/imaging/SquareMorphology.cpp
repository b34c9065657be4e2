#include "platform/imaging/SquareMorphology.h"

#include "platform/imaging/FilterFrame.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// out[i] = the least (or greatest) of a[i], b[i] and c[i], for n bytes; out is none of them.
using TReduce3 = void (*)(const uchar *a, const uchar *b, const uchar *c, uchar *out, size_t n);

template <bool Max>
inline uchar Pick(uchar a, uchar b)
{
    return Max ? std::max(a, b) : std::min(a, b);
}

template <bool Max>
void Reduce3Plain(const uchar *a, const uchar *b, const uchar *c, uchar *out, size_t n)
{
#pragma omp simd
    for (size_t I = 0; I < n; ++I)
        out[I] = Pick<Max>(Pick<Max>(a[I], b[I]), c[I]);
}

#if defined(__x86_64__) || defined(__i386__)
template <bool Max>
__attribute__((target("avx2"))) inline void Reduce3VectorAt(const uchar *a, const uchar *b, const uchar *c, uchar *out, size_t i)
{
    const __m256i A = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(a + i));
    const __m256i B = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b + i));
    const __m256i C = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(c + i));
    const __m256i R = Max ? _mm256_max_epu8(_mm256_max_epu8(A, B), C) : _mm256_min_epu8(_mm256_min_epu8(A, B), C);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), R);
}

template <bool Max>
__attribute__((target("avx2"))) void Reduce3Avx2(const uchar *a, const uchar *b, const uchar *c, uchar *out, size_t n)
{
    if (n < 32) {
        Reduce3Plain<Max>(a, b, c, out, n);
        return;
    }
    size_t I = 0;
    for (; I + 32 <= n; I += 32)
        Reduce3VectorAt<Max>(a, b, c, out, I);
    // The last bytes as one more vector ending at n: out overlaps none of the inputs.
    if (I < n)
        Reduce3VectorAt<Max>(a, b, c, out, n - 32);
}
#endif

template <bool Max>
TReduce3 Reduce3()
{
#if defined(__x86_64__) || defined(__i386__)
    static const TReduce3 Best = __builtin_cpu_supports("avx2") ? Reduce3Avx2<Max> : Reduce3Plain<Max>;
    return Best;
#else
    return Reduce3Plain<Max>;
#endif
}

template <bool Max>
class TSquareMorphology : public LPixelFilter {
public:
    TSquareMorphology(bool across, bool down) : Across(across), Down(down) {}
    int Margin() const override { return 1; }
    bool FiltersInPlace() const override { return true; }
    void Run(const LFilterContext &, int, int) override {}
    bool RunWhole(const LFilterContext &C) override
    {
        // In place (no copy) the frame filters the whole picture, so a band's missing
        // neighbours are the rows beside the other bands only.
        const bool InPlace = C.Source.IsNull();
        const LPixelView &From = InPlace ? C.Target : C.Source;
        const QRect &W = C.Work, &S = From.Rect;
        const int Ch = C.Channels;
        const size_t N = size_t(W.width()) * size_t(Ch);
        const int Hardware = int(std::max(1u, std::thread::hardware_concurrency()));
        // Several bands for each thread, so that one the system holds up delays no one.
        const int Bands = std::clamp(W.height() / 32, 1, Hardware * 4);
        auto Start = [&](int k) { return W.top() + int(int64_t(W.height()) * k / Bands); };
        LBoundaryLines Saved;
        if (InPlace && Down && !Saved.Keep(C.Target, W, 1, Bands, Start))
            return false;
        // Each band's ring of three reduced rows, all taken before any band starts.
        std::unique_ptr<uchar[]> Rings(new (std::nothrow) uchar[size_t(Bands) * 3 * N]);
        if (!Rings)
            return false;
        const TReduce3 Reduce = Reduce3<Max>();
        const bool HasLeft = W.left() > S.left(), HasRight = W.right() < S.right();
        return LRunPieces(Bands, N * size_t(W.height()), [&](int K) {
            const int Y0 = Start(K), Y1 = Start(K + 1);
            uchar *Ring = Rings.get() + size_t(K) * 3 * N;
            auto Original = [&](int y) -> const uchar * {
                if (InPlace && (y < Y0 || y >= Y1))
                    return Saved.Line(y < Y0 ? K : K + 1, y);
                return From.At(W.left(), y);
            };
            auto ReduceAcross = [&](int y, uchar *to) {
                if (Across)
                    ReduceRow(Reduce, Original(y), to, W.width(), Ch, HasLeft, HasRight);
                else
                    std::memcpy(to, Original(y), N);
            };
            if (!Down) {
                for (int Y = Y0; Y < Y1; ++Y) {
                    ReduceAcross(Y, Ring);
                    std::memcpy(C.Target.At(W.left(), Y), Ring, N);
                }
                return;
            }
            // Row y's reduction across lives in slot y mod 3 until the row two below needs it.
            auto Slot = [&](int y) { return Ring + size_t((y - S.top()) % 3) * N; };
            auto Clamp = [&](int y) { return std::clamp(y, S.top(), S.bottom()); };
            int Next = Clamp(Y0 - 1);
            for (int Y = Y0; Y < Y1; ++Y) {
                const int Above = Clamp(Y - 1), Below = Clamp(Y + 1);
                for (; Next <= Below; ++Next)
                    ReduceAcross(Next, Slot(Next));
                Reduce(Slot(Above), Slot(Y), Slot(Below), C.Target.At(W.left(), Y), N);
            }
        });
    }

private:
    // The reduction across one row of `pixels` pixels: each pixel with its left and right
    // neighbours, where they exist (the row's own, or the ones just outside it when hasLeft or
    // hasRight says the row has them).
    static void ReduceRow(TReduce3 reduce, const uchar *row, uchar *out, int pixels, int ch, bool hasLeft, bool hasRight)
    {
        const size_t N = size_t(pixels) * size_t(ch);
        const size_t Lo = hasLeft ? 0 : size_t(ch), Hi = hasRight ? N : N - size_t(ch);
        if (Lo < Hi)
            reduce(row + Lo - ch, row + Lo, row + Lo + ch, out + Lo, Hi - Lo);
        const size_t Last = N - size_t(ch);
        for (size_t K = 0; K < size_t(ch); ++K) {
            if (!hasLeft)
                out[K] = pixels > 1 || hasRight ? Pick<Max>(row[K], row[K + size_t(ch)]) : row[K];
            if (!hasRight)
                out[Last + K] = pixels > 1 || hasLeft ? Pick<Max>(row[Last + K - size_t(ch)], row[Last + K]) : row[Last + K];
        }
    }

    bool Across, Down;
};

} // namespace

int LSquareMorphology(LBitmap &bitmap, bool across, bool down, bool dilate)
{
    if (dilate) {
        TSquareMorphology<true> Filter(across, down);
        return LApplyFilter(bitmap, Filter);
    }
    TSquareMorphology<false> Filter(across, down);
    return LApplyFilter(bitmap, Filter);
}
