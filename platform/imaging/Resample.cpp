#include "platform/imaging/Resample.h"

#include "platform/imaging/ParallelRows.h"

#include <algorithm>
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

using TPixel = float __attribute__((vector_size(16)));

// One source row, premultiplied, into floats: blue, green and red scaled by alpha / 255.
void PremultiplyPlain(const uint8_t *P, float *Out, int Width)
{
    for (int X = 0; X < Width; ++X, P += 4, Out += 4) {
        const float Scale = float(P[3]) * (1.0f / 255.0f);
        const TPixel Colour = {float(P[0]), float(P[1]), float(P[2]), float(P[3])};
        const TPixel By = {Scale, Scale, Scale, 1.0f};
        const TPixel Product = Colour * By;
        std::memcpy(Out, &Product, sizeof Product);
    }
}

// The same two pixels at a time: the pixels widened to floats, each one's alpha spread over
// its lane and the alpha lane itself kept.
__attribute__((target("avx2"))) void Premultiply256(const uint8_t *P, float *Out, int Width)
{
    const __m256 Inverse = _mm256_set1_ps(1.0f / 255.0f);
    const __m256 One = _mm256_set1_ps(1.0f);
    int X = 0;
    for (; X + 2 <= Width; X += 2) {
        __m128i Two;
        std::memcpy(&Two, P + 4 * X, 8);
        const __m256 Colour = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(Two));
        const __m256 Scale = _mm256_blend_ps(_mm256_mul_ps(_mm256_permute_ps(Colour, 0xFF), Inverse), One, 0x88);
        _mm256_storeu_ps(Out + 4 * X, _mm256_mul_ps(Colour, Scale));
    }
    PremultiplyPlain(P + 4 * X, Out + 4 * X, Width - X);
}

void Premultiply(const uint8_t *P, float *Out, int Width)
{
    static const bool Avx2 = __builtin_cpu_supports("avx2");
    if (Avx2)
        Premultiply256(P, Out, Width);
    else
        PremultiplyPlain(P, Out, Width);
}

// A premultiplied row filtered across into the destination's width: one pixel of four floats a
// tap. Every output sums Taps taps (the widest output's count; the weights past an output's
// own count are zero and the row is padded past its end), so the loop has a fixed length.
template <int Taps>
void FilterAcrossFixed(const float *Row, const TTaps &Across, int Width, float *Out)
{
    const float *W = Across.Weights.data();
    for (int X = 0; X < Width; ++X, Out += 4, W += Across.Stride) {
        const float *C = Row + size_t(Across.First[size_t(X)]) * 4;
        TPixel Sum = {0, 0, 0, 0};
        for (int K = 0; K < Taps; ++K) {
            TPixel P;
            std::memcpy(&P, C + 4 * K, sizeof P);
            Sum += P * W[K];
        }
        std::memcpy(Out, &Sum, sizeof Sum);
    }
}

// The same two outputs at a time, each in one half of the register.
template <int Taps>
__attribute__((target("avx2,fma"))) void FilterAcrossFixed256(const float *Row, const TTaps &Across, int Width, float *Out)
{
    const float *W = Across.Weights.data();
    const int *First = Across.First.data();
    const size_t Stride = size_t(Across.Stride);
    int X = 0;
    for (; X + 2 <= Width; X += 2, Out += 8, W += 2 * Stride) {
        const float *C0 = Row + size_t(First[X]) * 4, *C1 = Row + size_t(First[X + 1]) * 4;
        __m256 Sum = _mm256_setzero_ps();
        for (int K = 0; K < Taps; ++K) {
            const __m256 P = _mm256_loadu2_m128(C1 + 4 * K, C0 + 4 * K);
            const __m256 Wk = _mm256_setr_m128(_mm_set1_ps(W[K]), _mm_set1_ps(W[Stride + size_t(K)]));
            Sum = _mm256_fmadd_ps(P, Wk, Sum);
        }
        _mm256_storeu_ps(Out, Sum);
    }
    if (X < Width) {
        const float *C = Row + size_t(First[X]) * 4;
        __m128 Sum = _mm_setzero_ps();
        for (int K = 0; K < Taps; ++K)
            Sum = _mm_add_ps(Sum, _mm_mul_ps(_mm_loadu_ps(C + 4 * K), _mm_set1_ps(W[K])));
        _mm_storeu_ps(Out, Sum);
    }
}

void FilterAcrossAny(const float *Row, const TTaps &Across, int Width, float *Out)
{
    for (int X = 0; X < Width; ++X, Out += 4) {
        const float *W = &Across.Weights[size_t(X) * size_t(Across.Stride)];
        const float *C = Row + size_t(Across.First[size_t(X)]) * 4;
        TPixel Sum = {0, 0, 0, 0};
        for (int K = 0, N = Across.Count[size_t(X)]; K < N; ++K, C += 4) {
            TPixel P;
            std::memcpy(&P, C, sizeof P);
            Sum += P * W[K];
        }
        std::memcpy(Out, &Sum, sizeof Sum);
    }
}

using TFilterAcross = void (*)(const float *, const TTaps &, int, float *);

template <template <int> class TPick>
TFilterAcross FixedFor(int Taps)
{
    switch (Taps) {
    case 1: return TPick<1>::Run;
    case 2: return TPick<2>::Run;
    case 3: return TPick<3>::Run;
    case 4: return TPick<4>::Run;
    case 5: return TPick<5>::Run;
    case 6: return TPick<6>::Run;
    case 7: return TPick<7>::Run;
    case 8: return TPick<8>::Run;
    case 9: return TPick<9>::Run;
    default: return FilterAcrossAny;
    }
}

template <int Taps> struct TPlainAcross { static constexpr TFilterAcross Run = FilterAcrossFixed<Taps>; };
template <int Taps> struct TWideAcross { static constexpr TFilterAcross Run = FilterAcrossFixed256<Taps>; };

TFilterAcross FilterAcrossFor(int Taps)
{
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? FixedFor<TWideAcross>(Taps) : FixedFor<TPlainAcross>(Taps);
}

__attribute__((target_clones("avx2", "default"))) void AddWeighted(float *Sum, const float *Row, float W, int Count)
{
    for (int I = 0; I < Count; ++I)
        Sum[I] += Row[I] * W;
}

// Filtered premultiplied floats back to straight 8-bit colour.
void UnpremultiplyPlain(const float *Sum, uint8_t *Out, int Width)
{
    for (int X = 0; X < Width; ++X, Sum += 4, Out += 4) {
        const float A = Sum[3];
        const int Alpha = std::clamp(int(A + 0.5f), 0, 255);
        if (Alpha == 0) {
            Out[0] = Out[1] = Out[2] = 0;
            Out[3] = 1;   // the empty pixel of a layer
            continue;
        }
        const float Un = 255.0f / A;
        Out[0] = uint8_t(std::clamp(int(Sum[0] * Un + 0.5f), 0, 255));
        Out[1] = uint8_t(std::clamp(int(Sum[1] * Un + 0.5f), 0, 255));
        Out[2] = uint8_t(std::clamp(int(Sum[2] * Un + 0.5f), 0, 255));
        Out[3] = uint8_t(Alpha);
    }
}

// The same two pixels at a time, with the same rounding (add a half, truncate, clamp).
__attribute__((target("avx2"))) void Unpremultiply256(const float *Sum, uint8_t *Out, int Width)
{
    const __m256 Half = _mm256_set1_ps(0.5f), Full = _mm256_set1_ps(255.0f);
    int X = 0;
    for (; X + 2 <= Width; X += 2) {
        const __m256 S = _mm256_loadu_ps(Sum + 4 * X);
        const __m256 A = _mm256_permute_ps(S, 0xFF);
        const __m256 Straight = _mm256_blend_ps(_mm256_mul_ps(S, _mm256_div_ps(Full, A)), S, 0x88);
        const __m256i Rounded = _mm256_cvttps_epi32(_mm256_add_ps(Straight, Half));
        // Truncation saturates to INT_MIN beyond range (a tiny alpha): the empty pixel below
        // replaces those, and the packs clamp the rest to 0..255.
        const __m256i Bytes = _mm256_packus_epi16(_mm256_packs_epi32(Rounded, Rounded), _mm256_setzero_si256());
        uint32_t P0 = uint32_t(_mm_cvtsi128_si32(_mm256_castsi256_si128(Bytes)));
        uint32_t P1 = uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(Bytes, 1)));
        if (Sum[4 * X + 3] + 0.5f < 1.0f)
            P0 = 0x01000000u;
        if (Sum[4 * X + 7] + 0.5f < 1.0f)
            P1 = 0x01000000u;
        std::memcpy(Out + 4 * X, &P0, 4);
        std::memcpy(Out + 4 * X + 4, &P1, 4);
    }
    UnpremultiplyPlain(Sum + 4 * X, Out + 4 * X, Width - X);
}

void Unpremultiply(const float *Sum, uint8_t *Out, int Width)
{
    static const bool Avx2 = __builtin_cpu_supports("avx2");
    if (Avx2)
        Unpremultiply256(Sum, Out, Width);
    else
        UnpremultiplyPlain(Sum, Out, Width);
}

// Each source row is premultiplied and filtered across once per piece of output rows, into a
// ring of as many rows as the vertical kernel holds; the output rows then sum ring rows. The
// taps' first rows never go back, so a row the ring drops is never wanted again.
void ResampleFiltered(const LBitmap &Src, LBitmap &Dst, int Kind)
{
    const TTaps Across = MakeTaps(Src.Width, Dst.Width, Kind);
    const TTaps Down = MakeTaps(Src.Height, Dst.Height, Kind);
    const size_t Width4 = size_t(Dst.Width) * 4;
    const int WidestAcross = *std::max_element(Across.Count.begin(), Across.Count.end());
    const TFilterAcross FilterAcross = FilterAcrossFor(WidestAcross);
    const size_t Work = (size_t(Src.Width) * size_t(Across.Stride) + Width4 * size_t(Down.Stride)) * size_t(Dst.Height) * 4;
    LParallelRows(Dst.Height, Work, [&](int Y0, int Y1) {
        std::vector<float> Premultiplied((size_t(Src.Width) + size_t(WidestAcross)) * 4, 0.0f);
        std::vector<float> Ring(Width4 * size_t(Down.Stride));
        std::vector<int> RowInSlot(size_t(Down.Stride), -1);
        std::vector<float> Sum(Width4);
        for (int Y = Y0; Y < Y1; ++Y) {
            const float *Wy = &Down.Weights[size_t(Y) * size_t(Down.Stride)];
            std::fill(Sum.begin(), Sum.end(), 0.0f);
            for (int K = 0; K < Down.Count[size_t(Y)]; ++K) {
                if (Wy[K] == 0)
                    continue;
                const int S = Down.First[size_t(Y)] + K;
                const size_t Slot = size_t(S % Down.Stride);
                float *Filtered = &Ring[Slot * Width4];
                if (RowInSlot[Slot] != S) {
                    Premultiply(Src.Row(S), Premultiplied.data(), Src.Width);
                    FilterAcross(Premultiplied.data(), Across, Dst.Width, Filtered);
                    RowInSlot[Slot] = S;
                }
                AddWeighted(Sum.data(), Filtered, Wy[K], int(Width4));
            }
            Unpremultiply(Sum.data(), Dst.Row(Y), Dst.Width);
        }
    });
}

} // namespace

int LResampleBitmapInto(const LBitmap &Source, LBitmap &Destination, int Kind)
{
    if (!Source.IsAllocated() || !Destination.IsAllocated())
        return LErrorNoBitmap;
    if (Source.BitsPerPixel != 32 || Destination.BitsPerPixel != 32 || Source.Width <= 0 || Source.Height <= 0)
        return LErrorInvalidArgument;
    if (Kind == LResampleNearest)
        ResampleNearest(Source, Destination);
    else
        ResampleFiltered(Source, Destination, Kind == LResampleBicubic ? LResampleBicubic : LResampleBilinear);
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
