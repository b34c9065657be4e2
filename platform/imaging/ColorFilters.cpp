#include "platform/imaging/ColorFilters.h"

#include "platform/imaging/FilterFrame.h"
#include "platform/imaging/ParallelRows.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>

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

int RunLut(LBitmap &bitmap, const TLut &lut)
{
    return RunPoints(bitmap, [&lut](uchar *P, int N, int Ch, int, int) {
        for (int I = 0; I < N; ++I, P += Ch) {
            P[0] = lut[P[0]];
            P[1] = lut[P[1]];
            P[2] = lut[P[2]];
        }
    });
}

uchar Saturate(int V) { return uchar(std::clamp(V, 0, 255)); }
uchar SaturateF(float V) { return uchar(std::clamp(int(std::lround(V)), 0, 255)); }
inline int Luma(const uchar *P) { return (P[2] * 77 + P[1] * 150 + P[0] * 29 + 128) >> 8; }

// Hue in degrees 0..360, saturation and lightness 0..1 (the HSL double cone).
void ToHsl(float R, float G, float B, float &H, float &S, float &L)
{
    const float Max = std::max({R, G, B}), Min = std::min({R, G, B});
    L = (Max + Min) / 2;
    const float D = Max - Min;
    if (D <= 0) {
        H = S = 0;
        return;
    }
    S = L > 0.5f ? D / (2 - Max - Min) : D / (Max + Min);
    if (Max == R)
        H = (G - B) / D + (G < B ? 6 : 0);
    else if (Max == G)
        H = (B - R) / D + 2;
    else
        H = (R - G) / D + 4;
    H *= 60;
}

float HueChannel(float P, float Q, float T)
{
    if (T < 0)
        T += 1;
    if (T > 1)
        T -= 1;
    if (T < 1.0f / 6)
        return P + (Q - P) * 6 * T;
    if (T < 0.5f)
        return Q;
    if (T < 2.0f / 3)
        return P + (Q - P) * (2.0f / 3 - T) * 6;
    return P;
}

void FromHsl(float H, float S, float L, float &R, float &G, float &B)
{
    if (S <= 0) {
        R = G = B = L;
        return;
    }
    const float Q = L < 0.5f ? L * (1 + S) : L + S - L * S;
    const float P = 2 * L - Q;
    const float T = H / 360;
    R = HueChannel(P, Q, T + 1.0f / 3);
    G = HueChannel(P, Q, T);
    B = HueChannel(P, Q, T - 1.0f / 3);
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
    TLut Lut;
    for (int V = 0; V < 256; ++V)
        Lut[size_t(V)] = uchar(V > threshold ? 255 - V : V);
    return RunLut(bitmap, Lut);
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
    const float Turn = float(angle);
    return RunPoints(bitmap, [Turn](uchar *P, int N, int Ch, int, int) {
        for (int I = 0; I < N; ++I, P += Ch) {
            if (P[0] == P[1] && P[1] == P[2])
                continue;   // greys have no hue
            float H, S, L, R, G, B;
            ToHsl(P[2] / 255.0f, P[1] / 255.0f, P[0] / 255.0f, H, S, L);
            H = std::fmod(H + Turn + 720.0f, 360.0f);
            FromHsl(H, S, L, R, G, B);
            P[0] = SaturateF(B * 255), P[1] = SaturateF(G * 255), P[2] = SaturateF(R * 255);
        }
    });
}

int LChangeBitmapSaturation(LBitmap &bitmap, int change)
{
    if (change < -1000 || change > 1000)
        return LErrorInvalidArgument;
    // Each channel moves away from (or towards) the pixel's grey by the factor.
    const float Factor = 1.0f + float(change) / 1000.0f;
    return RunPoints(bitmap, [Factor](uchar *P, int N, int Ch, int, int) {
        for (int I = 0; I < N; ++I, P += Ch) {
            const float Grey = (P[2] * 77 + P[1] * 150 + P[0] * 29) / 256.0f;
            for (int K = 0; K < 3; ++K)
                P[K] = SaturateF(Grey + (P[K] - Grey) * Factor);
        }
    });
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
