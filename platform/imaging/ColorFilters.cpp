#include "platform/imaging/ColorFilters.h"

#include "platform/imaging/ColorTables.h"
#include "platform/imaging/FilterFrame.h"
#include "platform/imaging/ParallelRows.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

using TLut = std::array<uchar, 256>;

// A filter that changes each pixel from its own value, row by row.
class TPointFilter : public LPixelFilter {
public:
    using TRow = std::function<void(uchar *pixels, int count, int channels, int x, int y)>;
    explicit TPointFilter(TRow row) : FRow(std::move(row)) {}
    bool ReadsNeighbours() const override { return false; }
    void Run(const LFilterContext &C, int y0, int y1) override
    {
        for (int Y = y0; Y < y1; ++Y)
            FRow(C.Target.At(C.Work.left(), Y), C.Work.width(), C.Channels, C.Work.left(), Y);
    }

private:
    TRow FRow;
};

int RunPoints(LBitmap &bitmap, TPointFilter::TRow row)
{
    TPointFilter Filter(std::move(row));
    return LApplyFilter(bitmap, Filter);
}

// Eight bytes at a time from a table on the stack: the loads and stores of the pixels stay
// apart from the table's, which a byte loop cannot keep apart (its stores may alias the table).
// Alpha (every fourth byte of a 32-bit row) keeps its value. Returns the bytes done.
template <int Ch>
size_t LookUpBytes(uchar *P, size_t Bytes, const TLut &Table)
{
    const TLut T = Table;
    size_t I = 0;
    for (; I + 8 <= Bytes; I += 8) {
        uint64_t In, Out = 0;
        std::memcpy(&In, P + I, 8);
        for (int K = 0; K < 8; ++K) {
            const uint64_t V = (In >> (8 * K)) & 0xFF;
            Out |= (Ch == 4 && K % 4 == 3 ? V : uint64_t(T[size_t(V)])) << (8 * K);
        }
        std::memcpy(P + I, &Out, 8);
    }
    for (; I < Bytes; ++I)
        if (Ch != 4 || I % 4 != 3)
            P[I] = T[P[I]];
    return Bytes;
}

#if defined(__x86_64__)
// Where the processor can pick bytes from a 128-byte table (AVX-512 VBMI), 64 bytes take two
// picks and a blend on the index's top bit: several times faster than any loop of loads.
// Returns the bytes done (whole blocks of 64); the rest goes through the loop above.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) size_t LookUpBlocks(uchar *P, size_t Bytes, const TLut &T,
                                                                            uint64_t KeptBytes)
{
    const __m512i T0 = _mm512_loadu_si512(T.data()), T1 = _mm512_loadu_si512(T.data() + 64);
    const __m512i T2 = _mm512_loadu_si512(T.data() + 128), T3 = _mm512_loadu_si512(T.data() + 192);
    size_t I = 0;
    for (; I + 64 <= Bytes; I += 64) {
        const __m512i V = _mm512_loadu_si512(P + I);
        const __m512i Low = _mm512_permutex2var_epi8(T0, V, T1), High = _mm512_permutex2var_epi8(T2, V, T3);
        const __m512i Looked = _mm512_mask_blend_epi8(_mm512_movepi8_mask(V), Low, High);
        _mm512_storeu_si512(P + I, _mm512_mask_blend_epi8(KeptBytes, Looked, V));
    }
    return I;
}

bool PicksFromTables()
{
    static const bool Has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
    return Has;
}

#endif

template <int Ch>
void LookUpRow(uchar *P, int Count, const TLut &Table)
{
    const size_t Bytes = size_t(Count) * Ch;
    size_t Done = 0;
#if defined(__x86_64__)
    // A block of 64 bytes holds 16 whole pixels of four bytes, so alpha keeps its place in it.
    if (PicksFromTables())
        Done = LookUpBlocks(P, Bytes, Table, Ch == 4 ? 0x8888888888888888ull : 0);
    else {
        if (Ch == 4)
            LApplyChannelTablesToRow(reinterpret_cast<uint32_t *>(P), Count, Table, Table, Table);
        else
            LApplyTableToBytes(P, Bytes, Table);
        return;
    }
#endif
    LookUpBytes<Ch>(P + Done, Bytes - Done, Table);
}

// The solarize table is one comparison, which runs many bytes to an instruction where a table
// takes one.
template <int Ch>
void SolarizeRow(uchar *P, int Count, int Threshold)
{
    const size_t Bytes = size_t(Count) * Ch;
#pragma omp simd
    for (size_t I = 0; I < Bytes; ++I) {
        const int V = P[I];
        const bool Alpha = Ch == 4 && I % 4 == 3;
        P[I] = uchar(V > Threshold && !Alpha ? 255 - V : V);
    }
}

int RunLut(LBitmap &bitmap, const TLut &lut)
{
    return RunPoints(bitmap, [&lut](uchar *P, int N, int Ch, int, int) {
        if (Ch == 4)
            LookUpRow<4>(P, N, lut);
        else
            LookUpRow<3>(P, N, lut);
    });
}

uchar Saturate(int V) { return uchar(std::clamp(V, 0, 255)); }
uchar SaturateF(float V) { return uchar(std::clamp(int(std::lround(V)), 0, 255)); }
inline int Luma(const uchar *P) { return (P[2] * 77 + P[1] * 150 + P[0] * 29 + 128) >> 8; }

// A hue turn keeps a colour's largest and smallest channel (its lightness and saturation in
// the HSL double cone) and moves the channels along the hue hexagon, so it is exact in
// integers. With d the largest minus the smallest channel, a place on the hue circle is counted
// in sixtieths of a degree times d, so that one sector of 60 degrees is S = 60 d steps and the
// turn by A whole degrees is A d steps. A channel whose place is x (0 .. 6 S, 0 being where it
// is at its largest) is at its largest within one sector of 0, at its smallest within one
// sector of half the circle, and changes linearly in between; its value is rounded to the
// nearest, halves up.
inline int Larger(int A, int B) { return A > B ? A : B; }
inline int Smaller(int A, int B) { return A < B ? A : B; }
inline int Wrapped(int X, int Full) { return X >= Full ? X - Full : X; }

inline int ChannelAtPlace(int X, int S, int Min)
{
    const int FromOpposite = X > 3 * S ? X - 3 * S : 3 * S - X;
    const int Rise = Smaller(Larger(FromOpposite - S, 0), S);   // Rise / 60 is 0 .. d above Min
    return Min + (Rise + 30) / 60;
}

// One copy for AVX2 machines, one for the rest.
#if defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void TurnHues(int *__restrict R, int *__restrict G, int *__restrict B, int Count, int Angle)
{
#pragma omp simd
    for (int I = 0; I < Count; ++I) {
        const int Red = R[I], Green = G[I], Blue = B[I];
        const int Max = Larger(Red, Larger(Green, Blue)), Min = Smaller(Red, Smaller(Green, Blue));
        const int D = Max - Min;
        // The hue's place before the turn (red 0, green 2 sectors, blue 4 sectors), as
        // H = 60 x (sector + fraction) has it in the double cone.
        const int FromRed = Green - Blue + (Green < Blue ? 6 * D : 0);
        const int FromGreen = Blue - Red + 2 * D, FromBlue = Red - Green + 4 * D;
        const int Place = Max == Red ? FromRed : Max == Green ? FromGreen : FromBlue;
        const int S = 60 * D, Full = 6 * S;
        const int Turned = Wrapped(60 * Place + Angle * D, Full);
        R[I] = ChannelAtPlace(Turned, S, Min);
        G[I] = ChannelAtPlace(Wrapped(Turned + 4 * S, Full), S, Min);
        B[I] = ChannelAtPlace(Wrapped(Turned + 2 * S, Full), S, Min);
    }
}

// Runs Kernel(R, G, B, count) over a row in chunks of planar channels, so that its loop runs in
// vector registers; alpha stays.
template <int Ch, typename TKernel>
void RunPlanar(uchar *P, int Count, const TKernel &Kernel)
{
    constexpr int Chunk = 256;
    int R[Chunk], G[Chunk], B[Chunk];
    for (int I0 = 0; I0 < Count; I0 += Chunk) {
        const int N = std::min(Chunk, Count - I0);
        uchar *Q = P + size_t(I0) * Ch;
        for (int I = 0; I < N; ++I)
            B[I] = Q[I * Ch], G[I] = Q[I * Ch + 1], R[I] = Q[I * Ch + 2];
        Kernel(R, G, B, N);
        for (int I = 0; I < N; ++I)
            Q[I * Ch] = uchar(B[I]), Q[I * Ch + 1] = uchar(G[I]), Q[I * Ch + 2] = uchar(R[I]);
    }
}

template <typename TKernel>
int RunPlanarPoints(LBitmap &bitmap, TKernel Kernel)
{
    return RunPoints(bitmap, [Kernel](uchar *P, int N, int Ch, int, int) {
        if (Ch == 4)
            RunPlanar<4>(P, N, Kernel);
        else
            RunPlanar<3>(P, N, Kernel);
    });
}

// The nearest whole value of V (-512 .. 512) clamped to 0..255, halves up: what
// clamp(lround(V), 0, 255) gives, in operations that vectorise (V minus its whole part is exact
// at these sizes, and a negative V comes out at 0 or below either way).
inline int RoundedByte(float V)
{
    const int Whole = int(V);
    return Smaller(Larger(Whole + int(V - float(Whole) >= 0.5f), 0), 255);
}

#if defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void MoveFromGrey(int *__restrict R, int *__restrict G, int *__restrict B, int Count, float Factor)
{
#pragma omp simd
    for (int I = 0; I < Count; ++I) {
        const float Grey = float(R[I] * 77 + G[I] * 150 + B[I] * 29) / 256.0f;
        R[I] = RoundedByte(Grey + (float(R[I]) - Grey) * Factor);
        G[I] = RoundedByte(Grey + (float(G[I]) - Grey) * Factor);
        B[I] = RoundedByte(Grey + (float(B[I]) - Grey) * Factor);
    }
}

// The brightness histogram of the filtered area, gathered before the bands run.
class THistogramFilter : public LPixelFilter {
public:
    using TMake = std::function<TLut(const std::array<uint64_t, 256> &, uint64_t)>;
    explicit THistogramFilter(TMake make) : FMake(std::move(make)) {}
    bool ReadsNeighbours() const override { return false; }
    bool Prepare(const LFilterContext &C) override
    {
        std::array<uint64_t, 256> Histogram{};
        std::mutex Lock;
        const int Rows = C.Work.height();
        LParallelRows(Rows, size_t(C.Work.width()) * size_t(Rows) * size_t(C.Channels), [&](int Y0, int Y1) {
            std::array<uint64_t, 256> Part{};
            for (int Y = C.Work.top() + Y0; Y < C.Work.top() + Y1; ++Y) {
                const uchar *P = C.Target.At(C.Work.left(), Y);
                for (int X = 0; X < C.Work.width(); ++X, P += C.Channels)
                    ++Part[size_t(Luma(P))];
            }
            const std::lock_guard Guard(Lock);
            for (int I = 0; I < 256; ++I)
                Histogram[size_t(I)] += Part[size_t(I)];
        });
        Lut = FMake(Histogram, uint64_t(C.Work.width()) * uint64_t(Rows));
        return true;
    }
    void Run(const LFilterContext &C, int y0, int y1) override
    {
        // The brightness moves by the table; each channel moves by the same amount, so the
        // colour's hue stays.
        for (int Y = y0; Y < y1; ++Y) {
            uchar *P = C.Target.At(C.Work.left(), Y);
            for (int X = 0; X < C.Work.width(); ++X, P += C.Channels) {
                const int L = Luma(P);
                const int D = int(Lut[size_t(L)]) - L;
                P[0] = Saturate(P[0] + D);
                P[1] = Saturate(P[1] + D);
                P[2] = Saturate(P[2] + D);
            }
        }
    }

private:
    TMake FMake;
    TLut Lut{};
};

// A 64-bit mix of the seed and the pixel's place (splitmix64's finaliser).
inline uint64_t Mix(uint64_t V)
{
    V += 0x9E3779B97F4A7C15ull;
    V = (V ^ (V >> 30)) * 0xBF58476D1CE4E5B9ull;
    V = (V ^ (V >> 27)) * 0x94D049BB133111EBull;
    return V ^ (V >> 31);
}

} // namespace

int LSolarizeBitmap(LBitmap &bitmap, int threshold)
{
    if (threshold < 0 || threshold > 255)
        return LErrorInvalidArgument;
    return RunPoints(bitmap, [threshold](uchar *P, int N, int Ch, int, int) {
        if (Ch == 4)
            SolarizeRow<4>(P, N, threshold);
        else
            SolarizeRow<3>(P, N, threshold);
    });
}

int LPosterizeBitmap(LBitmap &bitmap, int levels)
{
    if (levels < 2 || levels > 256)
        return LErrorInvalidArgument;
    TLut Lut;
    for (int V = 0; V < 256; ++V) {
        const int Level = (V * (levels - 1) + 127) / 255;
        Lut[size_t(V)] = uchar((Level * 255 + (levels - 1) / 2) / (levels - 1));
    }
    return RunLut(bitmap, Lut);
}

int LChangeBitmapHue(LBitmap &bitmap, int angle)
{
    if (angle < -360 || angle > 360)
        return LErrorInvalidArgument;
    const int Turn = (angle % 360 + 360) % 360;
    return RunPlanarPoints(bitmap, [Turn](int *R, int *G, int *B, int N) { TurnHues(R, G, B, N, Turn); });
}

int LChangeBitmapSaturation(LBitmap &bitmap, int change)
{
    if (change < -1000 || change > 1000)
        return LErrorInvalidArgument;
    // Each channel moves away from (or towards) the pixel's grey by the factor.
    const float Factor = 1.0f + float(change) / 1000.0f;
    return RunPlanarPoints(bitmap, [Factor](int *R, int *G, int *B, int N) { MoveFromGrey(R, G, B, N, Factor); });
}

int LChangeBitmapIntensity(LBitmap &bitmap, int change)
{
    if (change < -1000 || change > 1000)
        return LErrorInvalidArgument;
    TLut Lut;
    for (int V = 0; V < 256; ++V)
        Lut[size_t(V)] = change >= 0 ? SaturateF(V + (255 - V) * change / 1000.0f) : SaturateF(V * (1000 + change) / 1000.0f);
    return RunLut(bitmap, Lut);
}

int LChangeBitmapContrast(LBitmap &bitmap, int change)
{
    if (change < -1000 || change > 1000)
        return LErrorInvalidArgument;
    const float K = change >= 0 ? 1.0f / (1.0f - float(change) / 1001.0f) : 1.0f + float(change) / 1000.0f;
    TLut Lut;
    for (int V = 0; V < 256; ++V)
        Lut[size_t(V)] = SaturateF(127.5f + (V - 127.5f) * K);
    return RunLut(bitmap, Lut);
}

int LHistoContrastBitmap(LBitmap &bitmap, int change)
{
    if (change < -1000 || change > 1000)
        return LErrorInvalidArgument;
    if (change <= 0) {
        TLut Lut;
        const float K = 1.0f + float(change) / 1000.0f;
        for (int V = 0; V < 256; ++V)
            Lut[size_t(V)] = SaturateF(127.5f + (V - 127.5f) * K);
        return RunLut(bitmap, Lut);
    }
    // The darkest and the brightest share (up to 49 % each) go to black and white.
    const double Share = 0.49 * change / 1000.0;
    THistogramFilter Filter([Share](const std::array<uint64_t, 256> &H, uint64_t Total) {
        const uint64_t Cut = uint64_t(Share * double(Total));
        int Lo = 0, Hi = 255;
        for (uint64_t Seen = 0; Lo < 255 && Seen + H[size_t(Lo)] <= Cut; ++Lo)
            Seen += H[size_t(Lo)];
        for (uint64_t Seen = 0; Hi > 0 && Seen + H[size_t(Hi)] <= Cut; --Hi)
            Seen += H[size_t(Hi)];
        TLut Lut;
        for (int V = 0; V < 256; ++V)
            Lut[size_t(V)] = Hi <= Lo ? uchar(V < Lo ? 0 : 255) : SaturateF(float(V - Lo) * 255.0f / float(Hi - Lo));
        return Lut;
    });
    return LApplyFilter(bitmap, Filter);
}

int LHistoEqualizeBitmap(LBitmap &bitmap, int flag)
{
    (void)flag;
    THistogramFilter Filter([](const std::array<uint64_t, 256> &H, uint64_t Total) {
        TLut Lut;
        uint64_t First = 0;
        for (uint64_t V : H)
            if (V) {
                First = V;
                break;
            }
        uint64_t Seen = 0;
        for (int V = 0; V < 256; ++V) {
            Seen += H[size_t(V)];
            Lut[size_t(V)] = Total > First ? uchar(std::lround(double(Seen - First) * 255.0 / double(Total - First)))
                                           : uchar(V);
        }
        return Lut;
    });
    return LApplyFilter(bitmap, Filter);
}

int LGammaCorrectBitmap(LBitmap &bitmap, int gamma)
{
    if (gamma < 1 || gamma > 1000)
        return LErrorInvalidArgument;
    TLut Lut;
    const double Exponent = 100.0 / gamma;
    for (int V = 0; V < 256; ++V)
        Lut[size_t(V)] = uchar(std::lround(255.0 * std::pow(V / 255.0, Exponent)));
    return RunLut(bitmap, Lut);
}

int LAddBitmapNoise(LBitmap &bitmap, int range, int channel, uint32_t seed)
{
    if (range < 0 || range > 1000 || channel < 0 || channel > 3)
        return LErrorInvalidArgument;
    const int Amplitude = (range * 255 + 500) / 1000;
    if (Amplitude == 0)
        return bitmap.IsAllocated() ? LSuccess : LErrorNoBitmap;
    const uint64_t Width = uint64_t(std::max(bitmap.Width, 1));
    return RunPoints(bitmap, [=](uchar *P, int N, int Ch, int X0, int Y) {
        const int Span = 2 * Amplitude + 1;
        for (int I = 0; I < N; ++I, P += Ch) {
            const uint64_t R = Mix((uint64_t(seed) << 40) ^ (uint64_t(Y) * Width + uint64_t(X0 + I)));
            if (channel == 0) {
                const int D = int(R % uint64_t(Span)) - Amplitude;
                P[0] = Saturate(P[0] + D), P[1] = Saturate(P[1] + D), P[2] = Saturate(P[2] + D);
            } else {
                const int K = 3 - channel;   // red 1 is byte 2, blue 3 byte 0
                P[K] = Saturate(P[K] + int(R % uint64_t(Span)) - Amplitude);
            }
        }
    });
}

int LInvertBitmap(LBitmap &bitmap)
{
    TLut Lut;
    for (int V = 0; V < 256; ++V)
        Lut[size_t(V)] = uchar(255 - V);
    return RunLut(bitmap, Lut);
}
