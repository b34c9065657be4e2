#include "platform/imaging/ColorTables.h"

#include "platform/imaging/CpuFeatures.h"
#include "platform/imaging/ParallelRows.h"
#include "platform/rt/Numbers.h"

#include <algorithm>
#include <immintrin.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <vector>

const LBalanceProfile LBalanceProfileA = {0,  14, 22, 26, 29, 30, 31, 32, 32, 32, 31, 30, 29, 28,
                                          27, 25, 23, 21, 19, 17, 15, 12, 10, 7,  4,  2,  0};
const LBalanceProfile LBalanceProfileB = {0,  7,  13, 17, 21, 24, 27, 29, 30, 31, 32, 32, 32, 31,
                                          30, 29, 28, 26, 24, 22, 19, 16, 13, 9,  6,  2,  0};

namespace {
uint8_t Clamp255(int V) { return uint8_t(std::clamp(V, 0, 255)); }
} // namespace

void BuildBrightnessTable(int Brightness, LColorTable &T)
{
    for (int I = 0; I < 256; ++I)
        T[size_t(I)] = Brightness < 0 ? Clamp255(I - ((-Brightness * I) >> 8))
                                      : Clamp255(I + (((255 - I) * Brightness) >> 8));
}

void BuildContrastTable(int Contrast, LColorTable &T)
{
    for (int I = 0; I < 256; ++I) {
        const int D = (std::abs(128 - I) * Contrast) / 256;
        T[size_t(I)] = I <= 126 ? Clamp255(I - D) : Clamp255(I + D);
    }
}

void BuildGammaTable(int Gamma, LColorTable &T)
{
    const int G = std::clamp(Gamma, 1, 500);
    const double E = 1.0 / (G / 100.0);
    for (int I = 0; I < 256; ++I) {
        const double V = std::clamp(std::pow(I / 255.0, E) * 255.0, 0.0, 255.0);
        T[size_t(I)] = uint8_t(RoundInt(V));
    }
}

void BuildBalanceCurve(const LBalanceProfile &P, int Amount, int Direction, LColorTable &T)
{
    for (int I = 0; I < 256; ++I) {
        const int K = I / 10;
        int Base = P[size_t(K)];
        if (K < 25)
            Base += std::abs(P[size_t(K + 1)] - P[size_t(K)]) * (I % 10) / 10;
        const int V = I >= 254 ? 0 : Amount * Base / 100;
        T[size_t(I)] = Clamp255(I + Direction * V);
    }
}

void ComposeTables(const LColorTable *Tables, int Count, LColorTable &R)
{
    if (Count <= 0)
        return;
    R = Tables[0];
    for (int J = 1; J < Count; ++J)
        for (auto &V : R)
            V = Tables[J][V];
}

void BuildColorBalanceTables(int Cyan, int Magenta, int Yellow, LColorTable &Red, LColorTable &Green,
                             LColorTable &Blue)
{
    struct TCurve {
        const LBalanceProfile *Profile;
        int Direction;
    };
    const LBalanceProfile *A = &LBalanceProfileA, *B = &LBalanceProfileB;
    // Per parameter and sign, the red, green and blue curves.
    const TCurve CyanUp[3] = {{A, +1}, {B, -1}, {B, -1}}, CyanDown[3] = {{B, -1}, {A, +1}, {A, +1}};
    const TCurve MagentaUp[3] = {{B, -1}, {B, +1}, {A, -1}}, MagentaDown[3] = {{A, +1}, {A, -1}, {B, +1}};
    const TCurve YellowUp[3] = {{B, -1}, {A, -1}, {B, +1}}, YellowDown[3] = {{A, +1}, {B, +1}, {A, -1}};
    const TCurve *Choice[3] = {Cyan > 0 ? CyanUp : CyanDown, Magenta > 0 ? MagentaUp : MagentaDown,
                               Yellow > 0 ? YellowUp : YellowDown};
    const int Amount[3] = {Cyan > 0 ? Cyan : -Cyan, Magenta > 0 ? Magenta : -Magenta, Yellow > 0 ? Yellow : -Yellow};
    LColorTable *Out[3] = {&Red, &Green, &Blue};
    for (int Channel = 0; Channel < 3; ++Channel) {
        LColorTable Curves[3];
        for (int P = 0; P < 3; ++P)
            BuildBalanceCurve(*Choice[P][Channel].Profile, Amount[P], Choice[P][Channel].Direction, Curves[P]);
        ComposeTables(Curves, 3, *Out[Channel]);
    }
}

namespace {
void ComposeHslTables(LHslTables &T);
} // namespace

void BuildHslTables(int Hue, int Saturation, int Lightness, LHslTables &T)
{
    const int H = int(std::trunc(Hue * 255.0 / 360.0));
    const int L = std::clamp(int(std::trunc(Lightness * 127.0 / 100.0)), -255, 255);
    const int S = std::clamp(int(std::trunc(Saturation * 255.0 / 100.0)), -255, 255);
    for (int I = 0; I < 256; ++I) {
        int V = I + H;
        if (V < 0)
            V += 255;
        else if (V > 255)
            V -= 255;
        T.Hue[size_t(I)] = V;
        T.Light[size_t(I)] = L < 0 ? (L + 255) * I / 255 : (255 - I) * L / 255 + I;
        T.Sat[size_t(I)] = std::clamp((S + 255) * I / 255, 0, 255);
    }
    ComposeHslTables(T);
}

namespace {
inline int HslChannel(double X, double M1, double M2)
{
    if (X > 255)
        X -= 255;
    else if (X < 0)
        X += 255;
    double V;
    if (X < 42.5)
        V = M1 + (M2 - M1) * X / 42.5;
    else if (X < 127.5)
        V = M2;
    else if (X < 170)
        V = M1 + (M2 - M1) * (170 - X) / 42.5;
    else
        V = M1;
    return std::clamp(int(std::trunc(V * 255)), 0, 255);
}
} // namespace

namespace {
// The hue and saturation indices the pixel formula takes into the tables, by sector (which
// channel is largest), max - min, the difference of the other two channels and max + min:
// built once with the formula's own arithmetic, so every colour gets the very indices the
// formula gives, without its divisions and branches per pixel.
struct THslIndices {
    // Packed so that the tables a row looks into stay in the processor's nearer caches: the
    // differences of a range r take the 2r + 1 places from r * r on, and the sums of a range
    // are told apart by the smallest channel.
    static size_t HueAt(int Sector, int Range, int Difference) { return size_t(Sector * 65536 + Range * Range + Difference + Range); }
    static size_t SatAt(int Range, int Smallest) { return size_t(Range * 256 + Smallest); }

    std::vector<uint8_t> Hue;   // [HueAt(Sector, Range, Difference)]
    std::vector<uint8_t> Sat;   // [SatAt(Range, Smallest)]

    THslIndices() : Hue(3 * 65536, 0), Sat(65536, 0)
    {
        for (int Range = 1; Range < 256; ++Range) {
            const double D = Range;
            for (int Sector = 0; Sector < 3; ++Sector)
                for (int Difference = -Range; Difference <= Range; ++Difference) {
                    const double Hh = Difference / D + 2 * Sector;
                    double Hf = Hh * 42.5;
                    if (Hf < 0)
                        Hf += 255;
                    else if (Hf > 255)
                        Hf -= 255;
                    Hue[HueAt(Sector, Range, Difference)] = uint8_t(std::clamp(int(std::trunc(Hf)), 0, 255));
                }
            for (int Smallest = 0; Smallest + Range <= 255; ++Smallest) {
                const int Sum = 2 * Smallest + Range;
                const double Lf = Sum / 2.0;
                const double Sf = Lf < 128 ? D * 255 / Sum : D * 255 / (511 - Sum);
                Sat[SatAt(Range, Smallest)] = uint8_t(std::clamp(int(std::trunc(Sf)), 0, 255));
            }
        }
    }
};

const THslIndices &HslIndices()
{
    static const THslIndices Indices;
    return Indices;
}

// The lightness and saturation give the formula's M1 and M2, from which a channel is a
// function of its hue position X alone: rising over X 0 .. 42, M2 over 43 .. 127, falling over
// 128 .. 169 by the same values the rise takes at 170 - X, M1 from 170 on (the rise's value at 0).
// So the 43 values of the rise and the M2 value, worked out once for every lightness and
// saturation by the formula itself, give every channel of every colour.
constexpr int HslRiseSteps = 43, HslChannelSlots = 64;   // a cache line for each lightness and saturation

inline double HslM2(double L, double S) { return L < 128 ? (255 + S) * L / 65025 : (L + S - L * S / 255) / 255; }

struct THslChannels {
    // [(Lightness * 256 + Saturation) * HslChannelSlots + slot], on large pages where the
    // system has them (pixels look in at random, so small pages would miss their map)
    uint8_t *Values;
    std::array<uint8_t, 426> SlotOfPosition{};   // [X + 85] for X -85 .. 340, before it wraps

    THslChannels()
    {
        constexpr size_t Size = size_t(256 * 256 * HslChannelSlots), Page = size_t(2) << 20;
        Values = static_cast<uint8_t *>(std::aligned_alloc(Page, Size));   // kept for the process
        if (!Values)
            throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        madvise(Values, Size, MADV_HUGEPAGE);
#endif
        std::memset(Values, 0, Size);
        for (int L = 0; L < 256; ++L) {
            // Without saturation every channel is the lightness (always 0 .. 255), so the grey
            // row needs no test of its own per pixel.
            std::memset(&Values[size_t(L * 256 * HslChannelSlots)], L, HslRiseSteps + 1);
            for (int S = 1; S < 256; ++S) {
                const double l = L, s = S;
                const double M2 = HslM2(l, s), M1 = l / 127.5 - M2;
                uint8_t *V = &Values[size_t((L * 256 + S) * HslChannelSlots)];
                for (int X = 0; X <= HslRiseSteps; ++X)
                    V[X] = uint8_t(HslChannel(X, M1, M2));
            }
        }
        for (int X = -85; X <= 340; ++X) {
            const int Wrapped = X > 255 ? X - 255 : X < 0 ? X + 255 : X;
            const int Slot = Wrapped < HslRiseSteps ? Wrapped : Wrapped < 128 ? HslRiseSteps : Wrapped < 170 ? 170 - Wrapped : 0;
            SlotOfPosition[size_t(X + 85)] = uint8_t(Slot);
        }
    }
};

const THslChannels &HslChannels()
{
    static const THslChannels Channels;
    return Channels;
}

// Where a pixel looks into the hue, saturation and lightness tables.
struct THslClasses {
    uint32_t Hue, Sat, Light;
};

inline THslClasses HslClassesOf(uint32_t Pixel)
{
    const int R = int(Pixel >> 16 & 0xFF), G = int(Pixel >> 8 & 0xFF), B = int(Pixel & 0xFF);
    const int Mx = std::max({R, G, B}), Mn = std::min({R, G, B});
    const int Range = Mx - Mn, Sum = Mx + Mn;
    const int Sector = Mx == R ? 0 : (Mx == G ? 1 : 2);
    const int Difference = Sector == 0 ? G - B : (Sector == 1 ? B - R : R - G);
    return {uint32_t(THslIndices::HueAt(Sector, Range, Difference)), uint32_t(THslIndices::SatAt(Range, Mn)), uint32_t(Sum >> 1)};
}

// Where the channel row of a lightness and a saturation starts.
inline uint32_t HslChannelRowAt(int Li, int Si) { return uint32_t((Li * 256 + Si) * HslChannelSlots); }

inline const uint8_t *HslChannelRow(const THslChannels &Channels, int Li, int Si)
{
    return Channels.Values + HslChannelRowAt(Li, Si);
}

// The pixel with the channels of its hue from channel row V.
inline uint32_t HslChannelsAt(uint32_t Pixel, int Hi, const uint8_t *V, const THslChannels &Channels)
{
    const uint8_t *Slot = &Channels.SlotOfPosition[size_t(Hi + 85)];
    return (Pixel & 0xFF000000u) | uint32_t(V[Slot[85]]) << 16 | uint32_t(V[Slot[0]]) << 8 | uint32_t(V[Slot[-85]]);
}

inline uint32_t HslFinish(uint32_t Pixel, int Hi, int Li, int Si, const THslChannels &Channels)
{
    return HslChannelsAt(Pixel, Hi, HslChannelRow(Channels, Li, Si), Channels);
}

inline uint32_t HslPixel(uint32_t Pixel, const LHslTables &T, const THslIndices &I, const THslChannels &Channels)
{
    const THslClasses K = HslClassesOf(Pixel);
    const bool Composed = !T.HueOfClass.empty();
    const int Hi = Composed ? T.HueOfClass[K.Hue] : T.Hue[I.Hue[K.Hue]];
    const int Li = T.Light[K.Light];
    const int Si = Composed ? T.SatOfClass[K.Sat] : T.Sat[I.Sat[K.Sat]];
    return HslFinish(Pixel, Hi, Li, Si, Channels);
}

// The classes of eight pixels at once, as HslClassesOf finds them (ties of the largest channel
// going to red, then green).
__attribute__((target("avx2"))) void HslClassesOf8(const uint32_t *Pixels, uint32_t *Hue, uint32_t *Sat, uint32_t *Light)
{
    const __m256i V = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(Pixels));
    const __m256i Byte = _mm256_set1_epi32(0xFF);
    const __m256i R = _mm256_and_si256(_mm256_srli_epi32(V, 16), Byte), G = _mm256_and_si256(_mm256_srli_epi32(V, 8), Byte);
    const __m256i B = _mm256_and_si256(V, Byte);
    const __m256i Mx = _mm256_max_epi32(R, _mm256_max_epi32(G, B)), Mn = _mm256_min_epi32(R, _mm256_min_epi32(G, B));
    const __m256i Range = _mm256_sub_epi32(Mx, Mn);
    const __m256i IsR = _mm256_cmpeq_epi32(Mx, R), IsG = _mm256_andnot_si256(IsR, _mm256_cmpeq_epi32(Mx, G));
    const __m256i Sector = _mm256_blendv_epi8(_mm256_blendv_epi8(_mm256_set1_epi32(2 * 65536), _mm256_set1_epi32(65536), IsG),
                                              _mm256_setzero_si256(), IsR);
    const __m256i Difference = _mm256_blendv_epi8(_mm256_blendv_epi8(_mm256_sub_epi32(R, G), _mm256_sub_epi32(B, R), IsG),
                                                  _mm256_sub_epi32(G, B), IsR);
    const __m256i HueAt = _mm256_add_epi32(_mm256_add_epi32(Sector, _mm256_mullo_epi32(Range, Range)), _mm256_add_epi32(Difference, Range));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(Hue), HueAt);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(Sat), _mm256_add_epi32(_mm256_slli_epi32(Range, 8), Mn));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(Light), _mm256_srli_epi32(_mm256_add_epi32(Mx, Mn), 1));
}

// A row in blocks, in three steps a block at a time, so the lookups of many pixels are on their
// way at once: the classes, the hue and the channel row (fetched ahead), then the channels.
// The class tables stay in the second level cache, where fetching them ahead only cost steps.
void HslComposedRow(uint32_t *Row, int Count, const LHslTables &T, const THslChannels &Channels)
{
    const bool Avx2 = HasAvx2();
    constexpr int Block = 64;
    uint32_t HueAt[Block], SatAt[Block], LightAt[Block], ChannelsAt[Block];
    uint8_t Hue[Block];
    const uint8_t *HueOfClass = T.HueOfClass.data(), *SatOfClass = T.SatOfClass.data();
    for (int X0 = 0; X0 < Count; X0 += Block) {
        const int N = std::min(Block, Count - X0);
        uint32_t *P = Row + X0;
        int I = 0;
        if (Avx2)
            for (; I + 8 <= N; I += 8)
                HslClassesOf8(P + I, HueAt + I, SatAt + I, LightAt + I);
        for (; I < N; ++I) {
            const THslClasses K = HslClassesOf(P[I]);
            HueAt[I] = K.Hue, SatAt[I] = K.Sat, LightAt[I] = K.Light;
        }
        for (I = 0; I < N; ++I) {
            Hue[I] = HueOfClass[HueAt[I]];
            ChannelsAt[I] = HslChannelRowAt(T.Light[LightAt[I]], SatOfClass[SatAt[I]]);
            __builtin_prefetch(Channels.Values + ChannelsAt[I]);
        }
        for (I = 0; I < N; ++I)
            P[I] = HslChannelsAt(P[I], Hue[I], Channels.Values + ChannelsAt[I], Channels);
    }
}

void ComposeHslTables(LHslTables &T)
{
    HslChannels();   // built here, before any rows are worked on threads
    const THslIndices &I = HslIndices();
    T.HueOfClass.resize(I.Hue.size());
    T.SatOfClass.resize(I.Sat.size());
    for (size_t K = 0; K < I.Hue.size(); ++K)
        T.HueOfClass[K] = uint8_t(T.Hue[I.Hue[K]]);
    for (size_t K = 0; K < I.Sat.size(); ++K)
        T.SatOfClass[K] = uint8_t(T.Sat[I.Sat[K]]);
}
} // namespace

uint32_t HslAdjustPixel(uint32_t Pixel, const LHslTables &T) { return HslPixel(Pixel, T, HslIndices(), HslChannels()); }

void HslAdjustRow(uint32_t *Row, int Count, const LHslTables &T)
{
    const THslIndices &I = HslIndices();
    const THslChannels &Channels = HslChannels();
    if (!T.HueOfClass.empty()) {
        HslComposedRow(Row, Count, T, Channels);
        return;
    }
    for (int X = 0; X < Count; ++X)
        Row[X] = HslPixel(Row[X], T, I, Channels);
}

namespace {

// A table of 256 bytes looked up for 32 bytes at once in 256-bit registers. A shuffle picks from
// 16 bytes by an index's low four bits and gives 0 where its top bit is set, so each of the eight
// rows of 16 below 128 and the eight above is looked up by the low bits with the top bit kept or
// turned over; a row and its partner 128 above give one result, the other's 0. Of those eight,
// bits 4, 5 and 6 of the index choose, moved up to the top bit that a blend reads: 16 shuffles
// and 7 blends where a row at a time took 16 shuffles and 48 more steps.
__attribute__((target("avx2"))) inline __m256i LookedUp32(__m256i V, const uint8_t *T)
{
    const __m256i Low = _mm256_and_si256(V, _mm256_set1_epi8(char(0x8F)));
    const __m256i High = _mm256_xor_si256(Low, _mm256_set1_epi8(char(0x80)));
    __m256i Rows[8];
    for (int K = 0; K < 8; ++K) {
        const __m256i Below = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(T + 16 * K)));
        const __m256i Above = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(T + 128 + 16 * K)));
        Rows[K] = _mm256_or_si256(_mm256_shuffle_epi8(Below, Low), _mm256_shuffle_epi8(Above, High));
    }
    const __m256i Bit4 = _mm256_slli_epi16(V, 3), Bit5 = _mm256_slli_epi16(V, 2), Bit6 = _mm256_slli_epi16(V, 1);
    for (int K = 0; K < 4; ++K)
        Rows[K] = _mm256_blendv_epi8(Rows[2 * K], Rows[2 * K + 1], Bit4);
    for (int K = 0; K < 2; ++K)
        Rows[K] = _mm256_blendv_epi8(Rows[2 * K], Rows[2 * K + 1], Bit5);
    return _mm256_blendv_epi8(Rows[0], Rows[1], Bit6);
}

// The four by four transpose of the 32-bit words of four registers, in each lane.
__attribute__((target("avx2"))) inline void Transpose4(__m256i &A, __m256i &B, __m256i &C, __m256i &D)
{
    const __m256i AB0 = _mm256_unpacklo_epi32(A, B), AB1 = _mm256_unpackhi_epi32(A, B);
    const __m256i CD0 = _mm256_unpacklo_epi32(C, D), CD1 = _mm256_unpackhi_epi32(C, D);
    A = _mm256_unpacklo_epi64(AB0, CD0), B = _mm256_unpackhi_epi64(AB0, CD0);
    C = _mm256_unpacklo_epi64(AB1, CD1), D = _mm256_unpackhi_epi64(AB1, CD1);
}

// 32 pixels at a time: their bytes sorted into a register of blues, one of greens, one of reds
// and one of alphas (a shuffle within each lane, then a four by four transpose of their
// words), each colour looked up through its table and the bytes put back the same way.
// Returns the pixels done.
__attribute__((target("avx2"))) int ApplyChannelTables32(uint32_t *Row, int Count, const uint8_t *Red, const uint8_t *Green,
                                                         const uint8_t *Blue)
{
    const __m256i ByChannel = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9, 13, 2,
                                               6, 10, 14, 3, 7, 11, 15);
    auto *P = reinterpret_cast<__m256i *>(Row);
    int X = 0;
    for (; X + 32 <= Count; X += 32, P += 4) {
        __m256i B = _mm256_shuffle_epi8(_mm256_loadu_si256(P), ByChannel);
        __m256i G = _mm256_shuffle_epi8(_mm256_loadu_si256(P + 1), ByChannel);
        __m256i R = _mm256_shuffle_epi8(_mm256_loadu_si256(P + 2), ByChannel);
        __m256i A = _mm256_shuffle_epi8(_mm256_loadu_si256(P + 3), ByChannel);
        Transpose4(B, G, R, A);
        B = LookedUp32(B, Blue), G = LookedUp32(G, Green), R = LookedUp32(R, Red);
        Transpose4(B, G, R, A);
        // The byte shuffle is its own inverse.
        _mm256_storeu_si256(P, _mm256_shuffle_epi8(B, ByChannel));
        _mm256_storeu_si256(P + 1, _mm256_shuffle_epi8(G, ByChannel));
        _mm256_storeu_si256(P + 2, _mm256_shuffle_epi8(R, ByChannel));
        _mm256_storeu_si256(P + 3, _mm256_shuffle_epi8(A, ByChannel));
    }
    return X;
}

__attribute__((target("avx2"))) size_t ApplyTable32(uint8_t *Bytes, size_t Count, const uint8_t *Table)
{
    size_t I = 0;
    for (; I + 32 <= Count; I += 32) {
        auto *P = reinterpret_cast<__m256i *>(Bytes + I);
        _mm256_storeu_si256(P, LookedUp32(_mm256_loadu_si256(P), Table));
    }
    return I;
}

} // namespace

void LApplyChannelTablesToRow(uint32_t *Row, int Count, const LColorTable &Red, const LColorTable &Green, const LColorTable &Blue)
{
    const int Done = HasAvx2() ? ApplyChannelTables32(Row, Count, Red.data(), Green.data(), Blue.data()) : 0;
    auto *P = reinterpret_cast<uint8_t *>(Row + Done);
    for (int X = Done; X < Count; ++X, P += 4) {
        P[0] = Blue[P[0]];
        P[1] = Green[P[1]];
        P[2] = Red[P[2]];
    }
}

void LApplyTableToBytes(uint8_t *Bytes, size_t Count, const LColorTable &Table)
{
    size_t I = 0;
    if (HasAvx2())
        I = ApplyTable32(Bytes, Count, Table.data());
    for (; I < Count; ++I)
        Bytes[I] = Table[Bytes[I]];
}

int LApplyChannelTables(LBitmap &Bitmap, const LColorTable &Red, const LColorTable &Green, const LColorTable &Blue)
{
    if (!Bitmap.IsAllocated() || Bitmap.BitsPerPixel != 32)
        return LErrorNoBitmap;
    LParallelRows(Bitmap.Height, Bitmap.DataSize(), [&](int Y0, int Y1) {
        for (int Y = Y0; Y < Y1; ++Y)
            LApplyChannelTablesToRow(reinterpret_cast<uint32_t *>(Bitmap.Row(Y)), Bitmap.Width, Red, Green, Blue);
    });
    return LSuccess;
}
