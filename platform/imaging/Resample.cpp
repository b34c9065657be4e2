#include "platform/imaging/Resample.h"

#include "platform/imaging/CpuFeatures.h"
#include "platform/imaging/ParallelRows.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <immintrin.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The taps of one output coordinate: the first source index and its normalised weights.
struct TTaps {
    std::vector<int> First;
    std::vector<int> Count;
    std::vector<float> Weights;   // Count[i] weights for output i, packed at i * Stride
    int Stride = 0;
};

float Triangle(float X)
{
    X = std::fabs(X);
    return X < 1 ? 1 - X : 0;
}

float Cubic(float X)
{
    constexpr float A = -0.5f;
    X = std::fabs(X);
    if (X < 1)
        return ((A + 2) * X - (A + 3)) * X * X + 1;
    if (X < 2)
        return ((A * X - 5 * A) * X + 8 * A) * X - 4 * A;
    return 0;
}

TTaps MakeTaps(int Source, int Destination, int Kind)
{
    TTaps T;
    const double Scale = double(Source) / Destination;
    const double Widen = std::max(1.0, Scale);
    const double Radius = (Kind == LResampleBicubic ? 2.0 : 1.0) * Widen;
    T.Stride = int(std::ceil(Radius * 2)) + 2;
    T.First.resize(size_t(Destination));
    T.Count.resize(size_t(Destination));
    T.Weights.assign(size_t(Destination) * size_t(T.Stride), 0.0f);
    for (int D = 0; D < Destination; ++D) {
        const double Centre = (D + 0.5) * Scale - 0.5;
        const int Lo = int(std::floor(Centre - Radius)) + 1, Hi = int(std::floor(Centre + Radius));
        float *W = &T.Weights[size_t(D) * size_t(T.Stride)];
        double Sum = 0;
        int N = 0;
        const int First = std::clamp(Lo, 0, Source - 1);
        for (int S = Lo; S <= Hi && N < T.Stride; ++S) {
            const float X = float((S - Centre) / Widen);
            const float K = Kind == LResampleBicubic ? Cubic(X) : Triangle(X);
            // Taps beyond the edge repeat the edge pixel.
            const int At = std::clamp(S, 0, Source - 1) - First;
            if (At >= T.Stride)
                continue;
            W[At] += K;
            N = std::max(N, At + 1);
            Sum += K;
        }
        if (Sum == 0) {
            W[0] = 1;
            N = std::max(N, 1);
            Sum = 1;
        }
        for (int I = 0; I < N; ++I)
            W[I] = float(W[I] / Sum);
        T.First[size_t(D)] = First;
        T.Count[size_t(D)] = N;
    }
    return T;
}

__attribute__((target_clones("avx2", "default"))) void HalveRow(const uint32_t *From, uint32_t *To, int Width)
{
    for (int X = 0; X < Width; ++X)
        To[X] = From[2 * X];
}

void ResampleNearest(const LBitmap &Src, LBitmap &Dst)
{
    std::vector<int> Columns(size_t(Dst.Width));
    for (int X = 0; X < Dst.Width; ++X)
        Columns[size_t(X)] = std::min(Src.Width - 1, int((int64_t(2 * X + 1) * Src.Width) / (2 * int64_t(Dst.Width))));
    bool Halving = true;   // every other column: a reduction to half, the most common one
    for (int X = 1; X < Dst.Width && Halving; ++X)
        Halving = Columns[size_t(X)] == Columns[0] + 2 * X;
    LParallelRows(Dst.Height, Dst.DataSize(), [&](int Y0, int Y1) {
        for (int Y = Y0; Y < Y1; ++Y) {
            const int Sy = std::min(Src.Height - 1, int((int64_t(2 * Y + 1) * Src.Height) / (2 * int64_t(Dst.Height))));
            const auto *From = reinterpret_cast<const uint32_t *>(Src.Row(Sy));
            auto *To = reinterpret_cast<uint32_t *>(Dst.Row(Y));
            if (Halving)
                HalveRow(From + Columns[0], To, Dst.Width);
            else
                for (int X = 0; X < Dst.Width; ++X)
                    To[X] = From[Columns[size_t(X)]];
        }
    });
}

// The filtered resampling works in integers. A premultiplied channel is held in 16 bits with
// six bits of fraction: a colour c of alpha a as round(c * a * 64 / 255), the alpha as a * 64.
// Weights are 14-bit fractions summing to exactly one, so an even colour comes through every
// pass unchanged (exactly, for every alpha from 4 up), and a transparent pixel lends nothing.
constexpr int WeightBits = 14;
constexpr int WeightOne = 1 << WeightBits;

// The taps of every output in fixed point, an even count for all (pairs of taps are summed at
// once); weights past an output's own count are zero.
struct TFixedTaps {
    std::vector<int> First;
    std::vector<int16_t> Weights;   // Taps weights for output i, at i * Taps
    int Taps = 2;
};

TFixedTaps FixedTaps(const TTaps &T)
{
    TFixedTaps F;
    const int Widest = *std::max_element(T.Count.begin(), T.Count.end());
    F.Taps = (Widest + 1) & ~1;
    F.First = T.First;
    F.Weights.assign(T.First.size() * size_t(F.Taps), 0);
    for (size_t I = 0; I < T.First.size(); ++I) {
        const float *W = &T.Weights[I * size_t(T.Stride)];
        int16_t *Q = &F.Weights[I * size_t(F.Taps)];
        int Sum = 0, Largest = 0;
        for (int K = 0; K < T.Count[I]; ++K) {
            Q[K] = int16_t(std::lround(double(W[K]) * WeightOne));
            Sum += Q[K];
            if (std::abs(Q[K]) > std::abs(Q[Largest]))
                Largest = K;
        }
        Q[Largest] = int16_t(Q[Largest] + WeightOne - Sum);   // the rounding's rest on the largest tap
    }
    return F;
}

// round(X * 64 / 255) for X = c * a, exactly, in 16-bit steps: X / 255 by the usual identity,
// then the rest's share.
inline int PremultiplyChannel(int X)
{
    const int Q = (X + 1 + (X >> 8)) >> 8;
    const int T = (X - 255 * Q) * 64 + 127;
    return Q * 64 + ((T + 1 + (T >> 8)) >> 8);
}

void PremultiplyPlain(const uint8_t *P, int16_t *Out, int Width)
{
    for (int X = 0; X < Width; ++X, P += 4, Out += 4) {
        const int A = P[3];
        for (int C = 0; C < 3; ++C)
            Out[C] = int16_t(PremultiplyChannel(P[C] * A));
        Out[3] = int16_t(A * 64);
    }
}

// Four pixels premultiplied as PremultiplyChannel does, in 16-bit lanes. For x = c * a,
// round(x * 64 / 255) = floor((x + floor(x / 255) + 2) / 4) exactly over all c and a; the
// quotient is taken as (x * 257) >> 16, which is floor(x / 255) but one less at the multiples of
// 255 from 255 up, where x + floor(x / 255) + 2 is 2 more than a multiple of 4, so the shift by 2
// gives the same (checked for every 16-bit x), as in PremultipliedInPlace. The alpha lane
// multiplies by 255, so it comes out as a * 64.
__attribute__((target("avx2"))) inline __m256i Premultiplied4(__m128i Four)
{
    const __m256i SpreadAlpha = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, -1, -1, 14, 15, 14, 15, 14, 15, -1, -1, 6, 7, 6, 7, 6, 7, -1, -1,
                                                 14, 15, 14, 15, 14, 15, -1, -1);
    const __m256i V = _mm256_cvtepu8_epi16(Four);
    const __m256i Factor = _mm256_or_si256(_mm256_shuffle_epi8(V, SpreadAlpha), _mm256_set1_epi64x(int64_t(0x00FF000000000000ull)));
    const __m256i X = _mm256_mullo_epi16(V, Factor);
    const __m256i Q = _mm256_mulhi_epu16(X, _mm256_set1_epi16(257));
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(X, Q), _mm256_set1_epi16(2)), 2);
}

__attribute__((target("avx2"))) void Premultiply256(const uint8_t *P, int16_t *Out, int Width)
{
    int X = 0;
    for (; X + 4 <= Width; X += 4)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(Out + 4 * X),
                            Premultiplied4(_mm_loadu_si128(reinterpret_cast<const __m128i *>(P + 4 * X))));
    PremultiplyPlain(P + 4 * X, Out + 4 * X, Width - X);
}

// Sums of 14-bit weights back to the six-bit fraction, rounded (an arithmetic shift, as the
// vector code shifts).
inline int FromWeighted(int Sum) { return (Sum + WeightOne / 2) >> WeightBits; }

// A premultiplied row filtered across into Width outputs (a multiple of four; the taps of the
// outputs past the destination's own read the first pixels with zero weights).
void FilterAcrossPlain(const int16_t *Row, const TFixedTaps &Across, int Width, int16_t *Out)
{
    for (int X = 0; X < Width; ++X, Out += 4) {
        const int16_t *W = &Across.Weights[size_t(X) * size_t(Across.Taps)];
        const int16_t *C = Row + size_t(Across.First[size_t(X)]) * 4;
        for (int Channel = 0; Channel < 4; ++Channel) {
            int Sum = 0;
            for (int K = 0; K < Across.Taps; ++K)
                Sum += W[K] * C[4 * K + Channel];
            Out[Channel] = int16_t(std::clamp(FromWeighted(Sum), -32768, 32767));
        }
    }
}

// The weights of four outputs x .. x + 3 for one pair of taps, as the vector code takes them:
// outputs x and x + 2 in the halves of one register, x + 1 and x + 3 in the other's.
struct TAcrossWeights {
    std::vector<int32_t> Pairs;   // per group of four outputs and pair of taps: 16 words
};

TAcrossWeights AcrossWeights(const TFixedTaps &Across, int Width)
{
    TAcrossWeights A;
    const int PairsOfTaps = Across.Taps / 2;
    A.Pairs.resize(size_t(Width / 4) * size_t(PairsOfTaps) * 16);
    int32_t *To = A.Pairs.data();
    for (int G = 0; G < Width; G += 4)
        for (int J = 0; J < PairsOfTaps; ++J)
            for (const int Output : {G, G + 2, G + 1, G + 3})
                for (int Lane = 0; Lane < 4; ++Lane) {
                    const int16_t *W = &Across.Weights[size_t(Output) * size_t(Across.Taps) + size_t(2 * J)];
                    *To++ = int32_t(uint32_t(uint16_t(W[0])) | uint32_t(uint16_t(W[1])) << 16);
                }
    return A;
}

template <int PairsOfTaps>
__attribute__((target("avx2"))) void FilterAcross256(const int16_t *Row, const TFixedTaps &Across, const TAcrossWeights &Weights,
                                                     int Width, int16_t *Out)
{
    // Two neighbouring pixels of one output, channel by channel side by side for the pair sums.
    const __m256i Interleave = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2, 3, 10, 11, 4, 5,
                                                12, 13, 6, 7, 14, 15);
    const __m256i Round = _mm256_set1_epi32(WeightOne / 2);
    const int *First = Across.First.data();
    const auto *W = reinterpret_cast<const __m256i *>(Weights.Pairs.data());
    auto Taps = [&](int Output, int J) { return reinterpret_cast<const __m128i *>(Row + size_t(First[Output] + 2 * J) * 4); };
    for (int X = 0; X < Width; X += 4, Out += 16) {
        __m256i Even = _mm256_setzero_si256(), Odd = _mm256_setzero_si256();
        for (int J = 0; J < PairsOfTaps; ++J, W += 2) {
            const __m256i P0 = _mm256_shuffle_epi8(_mm256_loadu2_m128i(Taps(X + 2, J), Taps(X, J)), Interleave);
            const __m256i P1 = _mm256_shuffle_epi8(_mm256_loadu2_m128i(Taps(X + 3, J), Taps(X + 1, J)), Interleave);
            Even = _mm256_add_epi32(Even, _mm256_madd_epi16(P0, _mm256_loadu_si256(W)));
            Odd = _mm256_add_epi32(Odd, _mm256_madd_epi16(P1, _mm256_loadu_si256(W + 1)));
        }
        Even = _mm256_srai_epi32(_mm256_add_epi32(Even, Round), WeightBits);
        Odd = _mm256_srai_epi32(_mm256_add_epi32(Odd, Round), WeightBits);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(Out), _mm256_packs_epi32(Even, Odd));
    }
}

using TFilterAcross = void (*)(const int16_t *, const TFixedTaps &, const TAcrossWeights &, int, int16_t *);

template <int Pairs>
void FilterAcrossPairs(const int16_t *Row, const TFixedTaps &Across, const TAcrossWeights &Weights, int Width, int16_t *Out)
{
    FilterAcross256<Pairs>(Row, Across, Weights, Width, Out);
}

void FilterAcrossAny(const int16_t *Row, const TFixedTaps &Across, const TAcrossWeights &, int Width, int16_t *Out)
{
    FilterAcrossPlain(Row, Across, Width, Out);
}

TFilterAcross FilterAcrossFor(int Taps)
{
    if (!HasAvx2())
        return FilterAcrossAny;
    switch (Taps / 2) {
    case 1: return FilterAcrossPairs<1>;
    case 2: return FilterAcrossPairs<2>;
    case 3: return FilterAcrossPairs<3>;
    case 4: return FilterAcrossPairs<4>;
    case 5: return FilterAcrossPairs<5>;
    default: return FilterAcrossAny;
    }
}

// One straight 8-bit pixel from its filtered premultiplied channels (six-bit fractions): the
// alpha rounded, each colour 255 * colour / alpha rounded; an alpha rounding to 0 gives the
// empty pixel of a layer.
inline uint32_t Unpremultiplied(const int *P)
{
    const int Alpha = std::clamp((P[3] + 32) >> 6, 0, 255);
    if (Alpha == 0)
        return 0x01000000u;
    uint32_t Pixel = uint32_t(Alpha) << 24;
    const float A = float(P[3]);
    for (int C = 0; C < 3; ++C)
        Pixel |= uint32_t(std::clamp(int(float(P[C]) * 255.0f / A + 0.5f), 0, 255)) << (8 * C);
    return Pixel;
}

// The output row: the filtered rows summed down with the weights (an even count), unpremultiplied.
void FilterDownPlain(const int16_t *const *Rows, const int16_t *W, int Taps, int Width, uint8_t *Out)
{
    for (int X = 0; X < Width; ++X) {
        int P[4];
        for (int Channel = 0; Channel < 4; ++Channel) {
            int Sum = 0;
            for (int K = 0; K < Taps; ++K)
                Sum += W[K] * Rows[K][4 * X + Channel];
            P[Channel] = FromWeighted(Sum);
        }
        const uint32_t Pixel = Unpremultiplied(P);
        std::memcpy(Out + 4 * X, &Pixel, 4);
    }
}

// Two pixels of four 32-bit premultiplied channels (six-bit fractions) to straight colour.
__attribute__((target("avx2"))) inline __m256i Straight256(__m256i P)
{
    const __m256i Alpha = _mm256_srai_epi32(_mm256_add_epi32(P, _mm256_set1_epi32(32)), 6);
    const __m256 F = _mm256_cvtepi32_ps(P);
    const __m256 Ratio = _mm256_div_ps(_mm256_mul_ps(F, _mm256_set1_ps(255.0f)), _mm256_permute_ps(F, 0xFF));
    const __m256i Colour = _mm256_cvttps_epi32(_mm256_add_ps(Ratio, _mm256_set1_ps(0.5f)));
    return _mm256_blend_epi32(Colour, Alpha, 0x88);
}

// Two pixels of four 32-bit sums each to straight colour, as Unpremultiplied does.
__attribute__((target("avx2"))) inline __m256i Unpremultiplied256(__m256i Sums)
{
    return Straight256(_mm256_srai_epi32(_mm256_add_epi32(Sums, _mm256_set1_epi32(WeightOne / 2)), WeightBits));
}

// Sums of opaque pixels only, straight at once: rounded to the six-bit fraction, then over 64.
__attribute__((target("avx2"))) inline __m256i Straight(__m256i Sums)
{
    const __m256i P = _mm256_srai_epi32(_mm256_add_epi32(Sums, _mm256_set1_epi32(WeightOne / 2)), WeightBits);
    return _mm256_srai_epi32(_mm256_add_epi32(P, _mm256_set1_epi32(32)), 6);
}

__attribute__((target("avx2"))) void FilterDown256(const int16_t *const *Rows, const int16_t *W, int Taps, int Width, uint8_t *Out)
{
    const __m256i OpaqueSum = _mm256_set1_epi32((255 * 64) << WeightBits);
    int X = 0;
    for (; X + 4 <= Width; X += 4) {
        __m256i Low = _mm256_setzero_si256(), High = _mm256_setzero_si256();
        for (int K = 0; K < Taps; K += 2) {
            const __m256i A = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(Rows[K] + 4 * X));
            const __m256i B = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(Rows[K + 1] + 4 * X));
            const __m256i Pair = _mm256_set1_epi32(int32_t(uint32_t(uint16_t(W[K])) | uint32_t(uint16_t(W[K + 1])) << 16));
            Low = _mm256_add_epi32(Low, _mm256_madd_epi16(_mm256_unpacklo_epi16(A, B), Pair));    // pixels 0 and 2
            High = _mm256_add_epi32(High, _mm256_madd_epi16(_mm256_unpackhi_epi16(A, B), Pair));  // pixels 1 and 3
        }
        const int Opaque = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(Low, OpaqueSum)))
                           & _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(High, OpaqueSum)));
        if ((Opaque & 0x88) == 0x88) {
            // Only opaque pixels took part: each colour is its sum over 64, as the division gives.
            const __m256i Words = _mm256_packs_epi32(Straight(Low), Straight(High));
            const __m256i Bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(Words, Words), 0x08);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(Out + 4 * X), _mm256_castsi256_si128(Bytes));
            continue;
        }
        // The packs clamp to 0 .. 255 (a tiny or negative alpha's colour among them); such
        // pixels become the empty pixel below.
        const __m256i Words = _mm256_packs_epi32(Unpremultiplied256(Low), Unpremultiplied256(High));
        const __m256i Bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(Words, Words), 0x08);
        __m128i Four = _mm256_castsi256_si128(Bytes);
        const __m128i Empty = _mm_cmpeq_epi32(_mm_and_si128(Four, _mm_set1_epi32(int32_t(0xFF000000u))), _mm_setzero_si128());
        Four = _mm_blendv_epi8(Four, _mm_set1_epi32(0x01000000), Empty);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(Out + 4 * X), Four);
    }
    if (X < Width) {
        std::vector<const int16_t *> Rest(Rows, Rows + Taps);
        for (const int16_t *&R : Rest)
            R += 4 * X;
        FilterDownPlain(Rest.data(), W, Taps, Width - X, Out + 4 * X);
    }
}

// Each source row is premultiplied and filtered across once per piece of output rows, into a
// ring of as many rows as the vertical kernel holds; the output rows then sum ring rows. The
// taps' first rows never go back, so a row the ring drops is never wanted again.
void ResampleFiltered(const LBitmap &Src, LBitmap &Dst, int Kind)
{
    static const bool Avx2 = HasAvx2();
    const TTaps AcrossFloat = MakeTaps(Src.Width, Dst.Width, Kind), DownFloat = MakeTaps(Src.Height, Dst.Height, Kind);
    TFixedTaps Across = FixedTaps(AcrossFloat);
    const TFixedTaps Down = FixedTaps(DownFloat);
    // Outputs up to a multiple of four, the extra ones reading the row's start with no weight.
    const int Outputs = (Dst.Width + 3) & ~3;
    Across.First.resize(size_t(Outputs), 0);
    Across.Weights.resize(size_t(Outputs) * size_t(Across.Taps), 0);
    const TAcrossWeights Weights = AcrossWeights(Across, Outputs);
    const TFilterAcross FilterAcross = FilterAcrossFor(Across.Taps);
    const size_t Width4 = size_t(Outputs) * 4;
    const int Slots = DownFloat.Stride;
    const size_t Work = (size_t(Src.Width) * size_t(Across.Taps) + Width4 * size_t(Down.Taps)) * size_t(Dst.Height) * 2;
    LParallelRows(Dst.Height, Work, [&](int Y0, int Y1) {
        // Each thread keeps its rows from piece to piece and call to call (fresh ones cost
        // page faults each time).
        thread_local std::vector<int16_t> Premultiplied, Ring;
        thread_local std::vector<int> RowInSlot;
        thread_local std::vector<const int16_t *> Rows;
        Premultiplied.assign((size_t(Src.Width) + size_t(Across.Taps) + 4) * 4, 0);
        Ring.resize(Width4 * size_t(Slots));
        RowInSlot.assign(size_t(Slots), -1);
        Rows.resize(size_t(Down.Taps));
        for (int Y = Y0; Y < Y1; ++Y) {
            const int16_t *Wy = &Down.Weights[size_t(Y) * size_t(Down.Taps)];
            for (int K = 0; K < Down.Taps; ++K) {
                // A tap of no weight (past the output's own count) reads the previous row.
                const int S = Wy[K] == 0 && K > 0 ? -1 : std::min(Down.First[size_t(Y)] + K, Src.Height - 1);
                if (S < 0) {
                    Rows[size_t(K)] = Rows[size_t(K - 1)];
                    continue;
                }
                const size_t Slot = size_t(S % Slots);
                int16_t *Filtered = &Ring[Slot * Width4];
                if (RowInSlot[Slot] != S) {
                    if (Avx2)
                        Premultiply256(Src.Row(S), Premultiplied.data(), Src.Width);
                    else
                        PremultiplyPlain(Src.Row(S), Premultiplied.data(), Src.Width);
                    FilterAcross(Premultiplied.data(), Across, Weights, Outputs, Filtered);
                    RowInSlot[Slot] = S;
                }
                Rows[size_t(K)] = Filtered;
            }
            if (Avx2)
                FilterDown256(Rows.data(), Wy, Down.Taps, Dst.Width, Dst.Row(Y));
            else
                FilterDownPlain(Rows.data(), Wy, Down.Taps, Dst.Width, Dst.Row(Y));
        }
        // Rows of an uncommonly wide or steep resize are not kept after it.
        constexpr size_t Keep = size_t(4) << 20;
        if (Ring.capacity() * sizeof(int16_t) > Keep)
            std::vector<int16_t>().swap(Ring);
        if (Premultiplied.capacity() * sizeof(int16_t) > Keep)
            std::vector<int16_t>().swap(Premultiplied);
    });
}

// Halving both sides, the most common reduction, with the kernels widened by two: every output
// takes the same taps of its own pairs of source pixels, the triangle's 1, 3, 3, 1 (in eighths)
// and the cubic's -3, -9, 29, 111, 111, 29, -9, -3 (in 256ths), each exactly its 14-bit weight of
// the general path, and the taps beyond an edge repeat the edge pixel as there. So the
// arithmetic is the general path's to the bit, only without weights to load: the source pixels
// are split into even and odd ones as they are premultiplied (for the bicubic kernel a few
// hundred at a time in the first level cache, for the bilinear one in registers, only where
// the bytes are not opaque), and each output sums pairs of them of equal weight.
constexpr int HalvingChunk = 256;   // outputs filtered across from one piece of a source row
constexpr int HalvingOpaque = 255 * 64;
// Source bytes the kernels ask for this far ahead of those they read (past a row's end, the next
// row's first): the hardware's own fetching ahead hides only part of the memory's time, most of
// all when every processor reads a layer at once.
constexpr int HalvingAhead = 2048;

__attribute__((target("avx2"))) inline __m256i Load4(const int16_t *Pixels)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(Pixels));
}

// The pairs of taps of equal weight side by side for the multiply-adds, the low or high halves of
// each lane.
template <bool LowHalves>
__attribute__((target("avx2"))) inline __m256i Beside(__m256i A, __m256i B)
{
    return LowHalves ? _mm256_unpacklo_epi16(A, B) : _mm256_unpackhi_epi16(A, B);
}

// Premultiplied source pixels 2i (into Even) and 2i + 1 (into Odd) for i in [From, To), the
// indices beyond the row's ends taking its end pixels. Gives the number of pieces of eight
// pixels found opaque.
__attribute__((target("avx2"))) int PremultiplyPairs(const uint8_t *Row, int Width, int From, int To, int16_t *Even, int16_t *Odd)
{
    int Opaque = 0;
    const __m256i Split = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const __m256i Alphas = _mm256_set1_epi32(int32_t(0xFF000000u));
    for (int I = From; I < To; ++I, Even += 4, Odd += 4) {
        if (I >= 0 && I + 4 <= To && 2 * I + 8 <= Width) {
            const __m256i Eight = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(Row + 8 * I)), Split);
            const __m128i E = _mm256_castsi256_si128(Eight), O = _mm256_extracti128_si256(Eight, 1);
            if (_mm256_testc_si256(Eight, Alphas)) {
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(Even), _mm256_slli_epi16(_mm256_cvtepu8_epi16(E), 6));
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(Odd), _mm256_slli_epi16(_mm256_cvtepu8_epi16(O), 6));
                ++Opaque;
            } else {
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(Even), Premultiplied4(E));
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(Odd), Premultiplied4(O));
            }
            I += 3, Even += 12, Odd += 12;
            continue;
        }
        PremultiplyPlain(Row + 4 * std::clamp(2 * I, 0, Width - 1), Even, 1);
        PremultiplyPlain(Row + 4 * std::clamp(2 * I + 1, 0, Width - 1), Odd, 1);
    }
    return Opaque;
}

// The cubic's filtered rows are held less CubicCentre, so that two of them still sum in 16 bits
// for the sums down: they lie in [-1530, 17850] (the negative taps' 24 256ths and the positive
// ones' 280 of at most 255 x 64), so in [-9690, 9690] once moved. As the weights sum to 256, the
// move comes off a sum of 256ths as CubicCentre x 256, which the rounding takes back exactly.
constexpr int CubicCentre = 8160;
// The outer two taps, -9 and -3 256ths, side by side for the multiply-adds.
constexpr int32_t CubicFar = int32_t(uint32_t(uint16_t(-9)) | uint32_t(uint16_t(-3)) << 16);

// The cubic's sum of four pairs of equal weight (each pair's sum in 16 bits), rounded from 256ths
// by Round; Near and Far are the weights of the inner and outer two pairs.
__attribute__((target("avx2"))) inline __m256i CubicPairs(__m256i S0, __m256i S1, __m256i S2, __m256i S3, int Round)
{
    const __m256i Near = _mm256_set1_epi32(111 | 29 << 16), Far = _mm256_set1_epi32(CubicFar);
    const __m256i R = _mm256_set1_epi32(Round);
    const __m256i Low = _mm256_add_epi32(_mm256_madd_epi16(Beside<true>(S0, S1), Near), _mm256_madd_epi16(Beside<true>(S2, S3), Far));
    const __m256i High = _mm256_add_epi32(_mm256_madd_epi16(Beside<false>(S0, S1), Near), _mm256_madd_epi16(Beside<false>(S2, S3), Far));
    return _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(Low, R), 8), _mm256_srai_epi32(_mm256_add_epi32(High, R), 8));
}

// Four outputs across (each pair's sum at most 2 x 255 x 64), less CubicCentre.
__attribute__((target("avx2"))) inline __m256i CubicAcross4(const int16_t *E, const int16_t *O)
{
    return CubicPairs(_mm256_add_epi16(Load4(E), Load4(O)), _mm256_add_epi16(Load4(O - 4), Load4(E + 4)),
                      _mm256_add_epi16(Load4(E - 4), Load4(O + 4)), _mm256_add_epi16(Load4(O - 8), Load4(E + 8)), 128 - CubicCentre * 256);
}

__attribute__((target("avx2"))) inline __m256i LoadPixels(const uint8_t *Row, int Pixel)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(Row + 4 * Pixel));
}

// Four bilinear outputs x .. x + 3 across from source pixels 2x - 1 .. 2x + 8, which must lie
// in the row (Pixels points at 2x - 1), taken as opaque (true when they all are): the premultiplied channels of opaque
// pixels are their bytes times 64, so the sum in eighths is exactly 8 times the weighted sum of
// the bytes. Each lane of a load holds the four taps of one output: outputs x and x + 2 from the
// first load, x + 1 and x + 3 from the second. Each channel's taps 0 and 1 are weighed into one
// 16-bit sum and taps 2 and 3 into another (at most 32 x 255 each), the two 64-bit halves of a
// lane; adding the halves of both loads gives the outputs in order, each at most 64 x 255.
__attribute__((target("avx2"))) inline bool LinearOpaque4(const uint8_t *Pixels, __m256i &Out)
{
    const __m256i A = LoadPixels(Pixels, 0), B = LoadPixels(Pixels, 2);
    const __m256i Halves = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10,
                                            14, 11, 15);
    const __m256i Weights = _mm256_setr_epi8(8, 24, 8, 24, 8, 24, 8, 24, 24, 8, 24, 8, 24, 8, 24, 8, 8, 24, 8, 24, 8, 24, 8, 24, 24, 8, 24,
                                             8, 24, 8, 24, 8);
    const __m256i SumsA = _mm256_maddubs_epi16(_mm256_shuffle_epi8(A, Halves), Weights);
    const __m256i SumsB = _mm256_maddubs_epi16(_mm256_shuffle_epi8(B, Halves), Weights);
    Out = _mm256_add_epi16(_mm256_unpacklo_epi64(SumsA, SumsB), _mm256_unpackhi_epi64(SumsA, SumsB));
    return _mm256_testc_si256(_mm256_and_si256(A, B), _mm256_set1_epi32(int32_t(0xFF000000u)));
}

// Bytes widened in place to 16-bit lanes (V the low or the high bytes of each), premultiplied
// as Premultiplied4 does: the factor of each lane is the alpha in the last 32-bit element of its
// 128-bit lane, and 255 for the alpha lanes themselves. (x * 257) >> 16 is floor(x / 255) but at
// the multiples of 255 from 255 up, where it is one less; there x + floor(x / 255) + 2 is 2 more than a
// multiple of 4, so the shift by 2 comes out the same (checked for every 16-bit x), one step
// fewer than the exact quotient.
__attribute__((target("avx2"))) inline __m256i PremultipliedInPlace(__m256i V)
{
    const __m256i X = _mm256_mullo_epi16(V, _mm256_blend_epi32(_mm256_shuffle_epi32(V, 0xFF), _mm256_set1_epi16(255), 0x88));
    const __m256i Q = _mm256_mulhi_epu16(X, _mm256_set1_epi16(257));
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(X, Q), _mm256_set1_epi16(2)), 2);
}

// One output per lane from its four taps' bytes, each channel's four side by side (the alphas
// last), premultiplied: the low bytes of the 16-bit lanes are taps 0 and 2, the high bytes taps
// 1 and 3, so the multiply-adds weigh them 1, 3 and 3, 1; the sum in eighths is rounded as
// LinearDown4 rounds it.
__attribute__((target("avx2"))) inline __m256i PremultipliedTaps(__m256i Taps)
{
    const __m256i Low = PremultipliedInPlace(_mm256_and_si256(Taps, _mm256_set1_epi16(0xFF)));
    const __m256i High = PremultipliedInPlace(_mm256_srli_epi16(Taps, 8));
    const __m256i Sum = _mm256_add_epi32(_mm256_madd_epi16(Low, _mm256_set1_epi32(1 | 3 << 16)), _mm256_madd_epi16(High, _mm256_set1_epi32(3 | 1 << 16)));
    return _mm256_srai_epi32(_mm256_add_epi32(Sum, _mm256_set1_epi32(4)), 3);
}

// The same four outputs as LinearOpaque4 from the same pixels of any alpha, premultiplied: each
// lane one output's taps as there, by channel.
__attribute__((target("avx2"))) inline __m256i LinearAny4(const uint8_t *Pixels)
{
    const __m256i Channels = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10,
                                              14, 3, 7, 11, 15);
    const __m256i A = _mm256_shuffle_epi8(LoadPixels(Pixels, 0), Channels);
    const __m256i B = _mm256_shuffle_epi8(LoadPixels(Pixels, 2), Channels);
    return _mm256_packs_epi32(PremultipliedTaps(A), PremultipliedTaps(B));
}

// Two cubic outputs x and x + 2 across from the bytes of source pixels 2x - 3 .. 2x + 8 (which
// must lie in the row; Pixels points at 2x - 3), each lane one output's four channels, taken as
// opaque. An opaque pixel's premultiplied channel is its byte c times 64, so the sum in 256ths
// is 64 T for T the weighted sum of the bytes, and the filtered value is
// floor((64 T + 128) / 256) - CubicCentre = floor((T + 2 - 4 CubicCentre) / 4).
// An output's left half (2x - 3 .. 2x) and right half (2x + 1 .. 2x + 4) are 16 bytes each, so
// one load holds the left halves of x and x + 2 and the next their right halves. Each channel's
// four bytes are put side by side so that one set of weights serves both halves, and maddubs
// gives the left half's -3, 29 taps and its -9, 111 ones in two words (never saturating: 111 x 255
// at most), the right half's in the other order. Their sums word by word lie in
// [-3060, 35700] (a 111 and a 29 tap with a -9 and a -3); less 16319 they lie in 16 bits, so the
// sums wrap and come back exactly, and the multiply-add of the two words of a channel gives
// T - 32638 = T + 2 - 4 CubicCentre.
__attribute__((target("avx2"))) inline __m256i CubicBytes2(const uint8_t *Pixels, __m256i &Alphas)
{
    const __m256i Left = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(Pixels));
    const __m256i Right = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(Pixels + 16));
    const __m256i InLeft = _mm256_setr_epi8(12, 4, 8, 0, 13, 5, 9, 1, 14, 6, 10, 2, 15, 7, 11, 3, 12, 4, 8, 0, 13, 5, 9, 1, 14, 6, 10,
                                            2, 15, 7, 11, 3);
    const __m256i InRight = _mm256_setr_epi8(4, 12, 0, 8, 5, 13, 1, 9, 6, 14, 2, 10, 7, 15, 3, 11, 4, 12, 0, 8, 5, 13, 1, 9, 6, 14, 2,
                                             10, 7, 15, 3, 11);
    const __m256i LeftWeights = _mm256_set1_epi32(int32_t(111u | uint32_t(uint8_t(-9)) << 8 | 29u << 16 | uint32_t(uint8_t(-3)) << 24));
    const __m256i RightWeights = _mm256_set1_epi32(int32_t(29u | uint32_t(uint8_t(-3)) << 8 | 111u << 16 | uint32_t(uint8_t(-9)) << 24));
    static_assert(2 - 4 * CubicCentre == 2 * -16319, "the move of the word sums is the rounding");
    Alphas = _mm256_and_si256(Alphas, _mm256_and_si256(Left, Right));
    const __m256i Words = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(Left, InLeft), LeftWeights),
                                           _mm256_maddubs_epi16(_mm256_shuffle_epi8(Right, InRight), RightWeights));
    return _mm256_srai_epi32(_mm256_madd_epi16(_mm256_add_epi16(Words, _mm256_set1_epi16(-16319)), _mm256_set1_epi16(1)), 2);
}

// Four cubic outputs x .. x + 3 across from source pixels 2x - 3 .. 2x + 10, which must lie in
// the row (Pixels points at 2x - 3), taken as opaque (true when they all are). The packs put x,
// x + 1 in the low lane and x + 2, x + 3 in the high: the outputs' own order.
__attribute__((target("avx2"))) inline bool CubicOpaque4(const uint8_t *Pixels, __m256i &Out)
{
    __m256i Alphas = _mm256_set1_epi32(-1);
    const __m256i Even = CubicBytes2(Pixels, Alphas), Odd = CubicBytes2(Pixels + 8, Alphas);
    Out = _mm256_packs_epi32(Even, Odd);
    return _mm256_testc_si256(Alphas, _mm256_set1_epi32(int32_t(0xFF000000u)));
}

// The cubic's 256ths of one output x from its premultiplied pixels, the left four (2x - 3 .. 2x)
// and the right four (2x + 1 .. 2x + 4): the left ones turned round and added to the right ones
// give the pairs of equal weight, 2x with 2x + 1 and so on outwards; the inner two pairs' sums
// come out in the low lane, the outer two's in the high.
__attribute__((target("avx2"))) inline __m256i CubicHalves(__m256i Left, __m256i Right)
{
    const __m256i Interleave = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2, 3, 10, 11, 4, 5,
                                                12, 13, 6, 7, 14, 15);
    const __m256i Weights = _mm256_setr_epi32(111 | 29 << 16, 111 | 29 << 16, 111 | 29 << 16, 111 | 29 << 16, CubicFar, CubicFar,
                                              CubicFar, CubicFar);
    const __m256i Pairs = _mm256_add_epi16(_mm256_permute4x64_epi64(Left, 0x1B), Right);
    return _mm256_madd_epi16(_mm256_shuffle_epi8(Pairs, Interleave), Weights);
}

// Two outputs' sums of their halves, each lane one output's four channels, rounded less
// CubicCentre as CubicPairs rounds.
__attribute__((target("avx2"))) inline __m256i CubicLanes(__m256i First, __m256i Second)
{
    const __m256i Sums = _mm256_add_epi32(_mm256_permute2x128_si256(First, Second, 0x20), _mm256_permute2x128_si256(First, Second, 0x31));
    return _mm256_srai_epi32(_mm256_add_epi32(Sums, _mm256_set1_epi32(128 - CubicCentre * 256)), 8);
}

__attribute__((target("avx2"))) inline __m256i PremultipliedAt(const uint8_t *Row, int Pixel)
{
    return Premultiplied4(_mm_loadu_si128(reinterpret_cast<const __m128i *>(Row + 4 * Pixel)));
}

// The same four outputs as CubicOpaque4 from the same pixels of any alpha, premultiplied in
// registers: pixels 2x - 3 + 4 k .. 2x + 4 k for k = 0, 1, 2 make the even outputs' halves, and
// the odd outputs' halves, two pixels on, are taken from those across lanes but for the last.
__attribute__((target("avx2"))) inline __m256i CubicAny4(const uint8_t *Row, int X)
{
    const __m256i P0 = PremultipliedAt(Row, 2 * X - 3), P1 = PremultipliedAt(Row, 2 * X + 1), P2 = PremultipliedAt(Row, 2 * X + 5);
    const __m256i P3 = PremultipliedAt(Row, 2 * X + 7);
    const __m256i R0 = _mm256_permute2x128_si256(P0, P1, 0x21), R1 = _mm256_permute2x128_si256(P1, P2, 0x21);
    const __m256i Even = CubicLanes(CubicHalves(P0, P1), CubicHalves(P1, P2));
    const __m256i Odd = CubicLanes(CubicHalves(R0, R1), CubicHalves(R1, P3));
    return _mm256_packs_epi32(Even, Odd);
}

// One source row filtered across into Outputs (a multiple of four) halved pixels by the cubic
// kernel, a piece at a time. Mostly opaque pieces: every group of four outputs from the bytes as
// if opaque, noting the groups that reach another pixel (and those at the row's ends), then the
// noted groups made again premultiplied, in registers (at the row's ends through the piece's
// even and odd pixels). Mostly translucent pieces, and the piece after one: the piece's pixels
// premultiplied first into its even and odd ones and the groups made from those, as the
// registers would premultiply each pixel twice.
// StartsTranslucent tells how the row's first piece is to be taken and gives how the next row's
// is: as this row's was found.
__attribute__((target("avx2"))) void HalveAcrossCubic(const uint8_t *Row, int Width, int Outputs, int16_t *Even, int16_t *Odd, int16_t *Out,
                                                      bool &StartsTranslucent)
{
    static_assert(HalvingChunk <= 4 * 64, "a piece's groups fit one mask");
    const int EndDirect = (Width - 11) / 2;   // the last group whose pixels lie in the row
    bool Translucent = StartsTranslucent;     // the last piece mostly translucent
    for (int X0 = 0; X0 < Outputs; X0 += HalvingChunk, Out += 4 * HalvingChunk) {
        if (X0 == HalvingChunk)
            StartsTranslucent = Translucent;
        const int N = std::min(HalvingChunk, Outputs - X0);
        if (Translucent) {
            const int Opaque = PremultiplyPairs(Row, Width, X0 - 2, X0 + N + 2, Even, Odd);
            for (int X = 0; X < N; X += 4)
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(Out + 4 * X), CubicAcross4(Even + 4 * (X + 2), Odd + 4 * (X + 2)));
            Translucent = 4 * Opaque < N / 4;
            continue;
        }
        // The groups whose pixels lie in the row: from X0 + XBegin up to X0 + XEnd.
        const int XBegin = X0 >= 2 ? 0 : 4, XEnd = EndDirect < X0 ? XBegin : std::clamp((EndDirect - X0) / 4 * 4 + 4, XBegin, N);
        uint64_t Others = 0;
        for (int X = 0; X < XBegin; X += 4)
            Others |= uint64_t(1) << (X / 4);
        for (int X = XEnd; X < N; X += 4)
            Others |= uint64_t(1) << (X / 4);
        const uint8_t *Pixels = Row + 8 * (X0 + XBegin) - 12;
        for (int X = XBegin; X < XEnd; X += 4, Pixels += 32) {
            __m256i Four;
            _mm_prefetch(reinterpret_cast<const char *>(Pixels + HalvingAhead), _MM_HINT_T0);
            const bool Opaque = CubicOpaque4(Pixels, Four);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(Out + 4 * X), Four);
            Others |= uint64_t(!Opaque) << (X / 4);
        }
        Translucent = 4 * __builtin_popcountll(Others) > 3 * (N / 4);
        if (Translucent) {
            PremultiplyPairs(Row, Width, X0 - 2, X0 + N + 2, Even, Odd);
            for (; Others; Others &= Others - 1) {
                const int X = 4 * __builtin_ctzll(Others);
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(Out + 4 * X), CubicAcross4(Even + 4 * (X + 2), Odd + 4 * (X + 2)));
            }
            continue;
        }
        for (; Others; Others &= Others - 1) {
            const int X = 4 * __builtin_ctzll(Others), At = X0 + X;
            __m256i Four;
            if (At >= 2 && At <= EndDirect) {
                Four = CubicAny4(Row, At);
            } else {
                PremultiplyPairs(Row, Width, At - 2, At + 6, Even, Odd);
                Four = CubicAcross4(Even + 8, Odd + 8);
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(Out + 4 * X), Four);
        }
    }
    if (Outputs <= HalvingChunk)   // a row of one piece: the next row starts as this one ended
        StartsTranslucent = Translucent;
}

// The same by the bilinear kernel: every group of four outputs of a piece from the bytes as if
// opaque, noting the groups that reach another pixel (and those at the row's ends), then those
// made again premultiplied: the test decides no branch per group, whose pattern over a row the
// processor cannot foresee.
__attribute__((target("avx2"))) void HalveAcrossLinear(const uint8_t *Row, int Width, int Outputs, int16_t *Out)
{
    static_assert(HalvingChunk <= 4 * 64, "a piece's groups fit one mask");
    const int EndDirect = (Width - 9) / 2;   // the last group whose pixels lie in the row
    for (int X0 = 0; X0 < Outputs; X0 += HalvingChunk, Out += 4 * HalvingChunk) {
        const int N = std::min(HalvingChunk, Outputs - X0);
        // The groups whose pixels lie in the row: from X0 + XBegin up to X0 + XEnd; the others
        // are noted at once, and those within as they are found not opaque, two at a time.
        const int XBegin = X0 >= 1 ? 0 : 4, XEnd = EndDirect < X0 ? XBegin : std::clamp((EndDirect - X0) / 4 * 4 + 4, XBegin, N);
        const auto Span = [](int From, int To) {   // the bits of the groups from From up to To
            const int Count = (To - From) / 4;
            return Count >= 64 ? ~uint64_t(0) : ((uint64_t(1) << Count) - 1) << (From / 4);
        };
        uint64_t Others = Span(0, N) & ~Span(XBegin, XEnd);
        const uint8_t *Pixels = Row + 8 * (X0 + XBegin) - 4;
        int X = XBegin;
        for (; X + 8 <= XEnd; X += 8, Pixels += 64) {
            __m256i Four, Next;
            _mm_prefetch(reinterpret_cast<const char *>(Pixels + HalvingAhead), _MM_HINT_T0);
            const bool First = LinearOpaque4(Pixels, Four), Second = LinearOpaque4(Pixels + 32, Next);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(Out + 4 * X), Four);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(Out + 4 * X + 16), Next);
            Others |= uint64_t(int(!First) | int(!Second) << 1) << (X / 4);
        }
        if (X < XEnd) {
            __m256i Four;
            Others |= uint64_t(!LinearOpaque4(Pixels, Four)) << (X / 4);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(Out + 4 * X), Four);
        }
        for (; Others; Others &= Others - 1) {
            const int G = 4 * __builtin_ctzll(Others), At = X0 + G;
            if (At >= 1 && At <= EndDirect) {
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(Out + 4 * G), LinearAny4(Row + 8 * At - 4));
                continue;
            }
            // A group at the row's ends from a copy of its pixels, those beyond the ends repeating
            // the end pixels as the general path's taps do.
            alignas(32) uint32_t Pixels[10];
            for (int K = 0; K < 10; ++K)
                std::memcpy(&Pixels[K], Row + 4 * std::clamp(2 * At - 1 + K, 0, Width - 1), 4);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(Out + 4 * G), LinearAny4(reinterpret_cast<const uint8_t *>(Pixels)));
        }
    }
}

// Four straight pixels from their premultiplied channels, as Straight256 gives them, in 16-bit
// lanes: pixels 0 and 1 in the low half of each 128-bit lane, 2 and 3 in the high.
__attribute__((target("avx2"))) inline __m256i StraightFour(__m256i P)
{
    // Pixels 0 and 2, then 1 and 3, in 32-bit lanes, the order FilterDown256 packs.
    const __m256i P02 = _mm256_srai_epi32(_mm256_unpacklo_epi16(P, P), 16), P13 = _mm256_srai_epi32(_mm256_unpackhi_epi16(P, P), 16);
    return _mm256_packs_epi32(Straight256(P02), Straight256(P13));
}

// Eight output pixels from their premultiplied channels: opaque ones straight at once (their
// colour over 64, which the division gives exactly at full alpha), others through the division.
// Streamed, they go to memory past the caches (Out aligned to 32 bytes): the memory then takes
// no read of the lines they replace.
template <bool Streamed>
__attribute__((target("avx2"))) inline void Store32(uint8_t *Out, __m256i Bytes)
{
    if constexpr (Streamed)
        _mm256_stream_si256(reinterpret_cast<__m256i *>(Out), Bytes);
    else
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(Out), Bytes);
}

template <bool Streamed = false>
__attribute__((target("avx2"))) inline void StoreEight(__m256i P0, __m256i P1, uint8_t *Out)
{
    const __m256i Alpha = _mm256_set1_epi64x(int64_t(0xFFFF000000000000ull));
    const __m256i Full = _mm256_set1_epi16(HalvingOpaque);
    if (_mm256_testc_si256(_mm256_and_si256(_mm256_cmpeq_epi16(P0, Full), _mm256_cmpeq_epi16(P1, Full)), Alpha)) {
        const __m256i Half = _mm256_set1_epi16(32);
        const __m256i Bytes = _mm256_packus_epi16(_mm256_srai_epi16(_mm256_add_epi16(P0, Half), 6), _mm256_srai_epi16(_mm256_add_epi16(P1, Half), 6));
        Store32<Streamed>(Out, _mm256_permute4x64_epi64(Bytes, 0xD8));
        return;
    }
    // The packs clamp to 0 .. 255 (a tiny or negative alpha's colour among them); such pixels
    // become the empty pixel.
    const __m256i Bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(StraightFour(P0), StraightFour(P1)), 0xD8);
    const __m256i Empty = _mm256_cmpeq_epi32(_mm256_and_si256(Bytes, _mm256_set1_epi32(int32_t(0xFF000000u))), _mm256_setzero_si256());
    Store32<Streamed>(Out, _mm256_blendv_epi8(Bytes, _mm256_set1_epi32(0x01000000), Empty));
}

// Four outputs down from the filtered rows of their pairs (R[k] the row 2y - taps / 2 + 1 + k),
// by the cubic kernel and by the bilinear one.
__attribute__((target("avx2"))) inline __m256i CubicDown4(const int16_t *const *R, int X)
{
    __m256i Pairs[4];   // rows k and 7 - k, of equal weight
    for (int K = 0; K < 4; ++K)
        Pairs[K] = _mm256_add_epi16(Load4(R[K] + 4 * X), Load4(R[7 - K] + 4 * X));
    return CubicPairs(Pairs[3], Pairs[2], Pairs[1], Pairs[0], 128 + CubicCentre * 256);
}

__attribute__((target("avx2"))) inline __m256i LinearDown4(const int16_t *const *R, int X)
{
    // The sum r[0] + 3 r[1] + 3 r[2] + r[3] reaches 17 bits; with a the four rows' sum and v the
    // middle pair's (16 bits each), floor((a + 2v + 4) / 8) = floor((a / 2 + v + 2) / 4).
    const __m256i V = _mm256_add_epi16(Load4(R[1] + 4 * X), Load4(R[2] + 4 * X));
    const __m256i A = _mm256_add_epi16(V, _mm256_add_epi16(Load4(R[0] + 4 * X), Load4(R[3] + 4 * X)));
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(_mm256_srli_epi16(A, 1), V), _mm256_set1_epi16(2)), 2);
}

template <bool Cubic, bool Streamed>
__attribute__((target("avx2"))) void HalveDownRow(const int16_t *const *R, int Width, uint8_t *Out)
{
    int X = 0;
    constexpr auto Down4 = Cubic ? CubicDown4 : LinearDown4;
    for (; X + 8 <= Width; X += 8)
        StoreEight<Streamed>(Down4(R, X), Down4(R, X + 4), Out + 4 * X);
    if (X < Width) {
        alignas(32) uint8_t Rest[32];
        StoreEight(Down4(R, X), Down4(R, X + 4), Rest);
        std::memcpy(Out + 4 * X, Rest, size_t(Width - X) * 4);
    }
}

// The bilinear kernel's output rows are streamed when they start on 32 bytes and the output is
// large: with every thread halving a layer, the memory is the bound, and the output's lines are
// then written without being read first (a sixth less traffic). A small output is left in the
// caches, where whoever shows or composes it next finds it: streamed, a halving of 400 x 300
// and a read of its output took 1.10 to 1.14 times as long on one core. HalvingRows fences the
// streamed stores before its rows are used.
constexpr size_t HalvingStreamed = size_t(8) << 20;

template <bool Cubic>
void HalveDown(const int16_t *const *R, int Width, uint8_t *Out, bool Large)
{
    if (!Cubic && Large && reinterpret_cast<uintptr_t>(Out) % 32 == 0)
        HalveDownRow<Cubic, true>(R, Width, Out);
    else
        HalveDownRow<Cubic, false>(R, Width, Out);
}

// Each thread filters its source rows across once into a ring of as many rows as the vertical
// taps, as the general path does, and keeps the ring from one call to the next: rows that follow
// on the last ones it made, of the same bitmap in the same run, find the source rows they share
// already filtered.
struct THalvingRing {
    uint64_t Run = 0;   // the run and the source the ring holds rows of, and the next output row
    const LBitmap *Source = nullptr;
    int Next = -1;
    int Filtered = -1;  // the last source row in the ring
    alignas(32) std::array<int16_t, size_t(HalvingChunk + 8) * 8> Pairs;   // a piece's even and odd pixels
    std::vector<int16_t> Ring;
};

template <bool Cubic>
void HalvingRows(const LBitmap &Src, LBitmap &Dst, int Y0, int Y1, uint64_t Run)
{
    constexpr int Taps = Cubic ? 8 : 4;
    const int Outputs = (Dst.Width + 7) & ~7;
    const size_t Width4 = size_t(Outputs) * 4;
    thread_local THalvingRing Kept;
    if (Kept.Run != Run || Kept.Source != &Src || Kept.Next != Y0)
        Kept.Filtered = std::max(0, 2 * Y0 - Taps / 2 + 1) - 1;
    Kept.Ring.resize(Width4 * Taps);
    int16_t *Even = Kept.Pairs.data(), *Odd = Kept.Pairs.data() + size_t(HalvingChunk + 8) * 4;
    int16_t *Ring = Kept.Ring.data();
    int Filtered = Kept.Filtered;
    bool StartsTranslucent = false;   // how the cubic kernel takes the next source row's first piece
    const bool Large = Dst.DataSize() >= HalvingStreamed;
    const int16_t *R[Taps];
    for (int Y = Y0; Y < Y1; ++Y) {
        const int Top = 2 * Y - Taps / 2 + 1;
        for (; Filtered < std::min(Top + Taps - 1, Src.Height - 1);) {
            ++Filtered;
            int16_t *Into = &Ring[size_t(Filtered % Taps) * Width4];
            if constexpr (Cubic)
                HalveAcrossCubic(Src.Row(Filtered), Src.Width, Outputs, Even, Odd, Into, StartsTranslucent);
            else
                HalveAcrossLinear(Src.Row(Filtered), Src.Width, Outputs, Into);
        }
        for (int K = 0; K < Taps; ++K)
            R[K] = &Ring[size_t(std::clamp(Top + K, 0, Src.Height - 1) % Taps) * Width4];
        HalveDown<Cubic>(R, Dst.Width, Dst.Row(Y), Large);
    }
    _mm_sfence();   // the streamed rows, before the caller or another thread reads them
    Kept.Run = Run;
    Kept.Source = &Src;
    Kept.Next = Y1;
    Kept.Filtered = Filtered;
    // The rows of an uncommonly wide bitmap are not kept after it.
    constexpr size_t Keep = size_t(4) << 20;
    if (Kept.Ring.capacity() * sizeof(int16_t) > Keep) {
        std::vector<int16_t>().swap(Kept.Ring);
        Kept.Run = 0;
    }
}

// Every halving of one call in one run over the row pool, the output rows of all the bitmaps
// one after the other: the threads start once, and none waits at a bitmap's end.
template <bool Cubic>
void ResampleHalving(std::span<const LResampleJob> Jobs)
{
    static std::atomic<uint64_t> Runs{0};
    const uint64_t Run = ++Runs;
    std::vector<int> Starts(Jobs.size() + 1, 0);   // each bitmap's first row in the run
    size_t Work = 0;
    for (size_t I = 0; I < Jobs.size(); ++I) {
        Starts[I + 1] = Starts[I] + Jobs[I].Destination->Height;
        Work += Jobs[I].Source->DataSize() * (Cubic ? 3 : 2);
    }
    // A few rows a take: enough that taking them costs nothing, few enough that the rows a
    // stalled thread holds are soon done by it.
    constexpr int Grain = 4;
    LParallelSpans(Starts.back(), Work, Grain, [&](int Y0, int Y1) {
        size_t I = size_t(std::upper_bound(Starts.begin(), Starts.end(), Y0) - Starts.begin()) - 1;
        for (; Y0 < Y1; ++I) {
            const int End = std::min(Y1, Starts[I + 1]);
            if (End > Y0)
                HalvingRows<Cubic>(*Jobs[I].Source, *Jobs[I].Destination, Y0 - Starts[I], End - Starts[I], Run);
            Y0 = End;
        }
    });
}

} // namespace

int LResampleBitmapInto(const LBitmap &Source, LBitmap &Destination, int Kind)
{
    const LResampleJob Job{&Source, &Destination};
    return LResampleBitmapsInto(std::span(&Job, 1), Kind);
}

int LResampleBitmapsInto(std::span<const LResampleJob> Jobs, int Kind)
{
    for (const LResampleJob &J : Jobs) {
        if (!J.Source->IsAllocated() || !J.Destination->IsAllocated())
            return LErrorNoBitmap;
        if (J.Source->BitsPerPixel != 32 || J.Destination->BitsPerPixel != 32 || J.Source->Width <= 0 || J.Source->Height <= 0)
            return LErrorInvalidArgument;
    }
    static const bool Avx2 = HasAvx2();
    std::vector<LResampleJob> Halvings;
    for (const LResampleJob &J : Jobs) {
        const bool Halving = J.Source->Width == 2 * J.Destination->Width && J.Source->Height == 2 * J.Destination->Height;
        if (Kind == LResampleNearest)
            ResampleNearest(*J.Source, *J.Destination);
        else if (Halving && Avx2)
            Halvings.push_back(J);
        else
            ResampleFiltered(*J.Source, *J.Destination, Kind == LResampleBicubic ? LResampleBicubic : LResampleBilinear);
    }
    if (Halvings.empty())
        return LSuccess;
    if (Kind == LResampleBicubic)
        ResampleHalving<true>(Halvings);
    else
        ResampleHalving<false>(Halvings);
    return LSuccess;
}

int LResampleBitmap(LBitmap &Bitmap, int Width, int Height, int Kind)
{
    if (!Bitmap.IsAllocated())
        return LErrorNoBitmap;
    if (!LSizeAcceptable(Width, Height) || Width <= 0 || Height <= 0)
        return LErrorInvalidArgument;
    if (Width == Bitmap.Width && Height == Bitmap.Height)
        return LSuccess;
    LBitmap Sized;
    if (const int R = LCreateBitmap(Sized, Width, Height, 32, false); R != LSuccess)
        return R;
    if (const int R = LResampleBitmapInto(Bitmap, Sized, Kind); R != LSuccess)
        return R;
    Bitmap = std::move(Sized);
    return LSuccess;
}
