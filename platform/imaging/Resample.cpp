#include "platform/imaging/Resample.h"

#include "platform/imaging/ParallelRows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

void ResampleNearest(const LBitmap &Src, LBitmap &Dst)
{
    std::vector<int> Columns(size_t(Dst.Width));
    for (int X = 0; X < Dst.Width; ++X)
        Columns[size_t(X)] = std::min(Src.Width - 1, int((int64_t(2 * X + 1) * Src.Width) / (2 * int64_t(Dst.Width))));
    LParallelRows(Dst.Height, Dst.DataSize(), [&](int Y0, int Y1) {
        for (int Y = Y0; Y < Y1; ++Y) {
            const int Sy = std::min(Src.Height - 1, int((int64_t(2 * Y + 1) * Src.Height) / (2 * int64_t(Dst.Height))));
            const auto *From = reinterpret_cast<const uint32_t *>(Src.Row(Sy));
            auto *To = reinterpret_cast<uint32_t *>(Dst.Row(Y));
            for (int X = 0; X < Dst.Width; ++X)
                To[X] = From[Columns[size_t(X)]];
        }
    });
}

void ResampleFiltered(const LBitmap &Src, LBitmap &Dst, int Kind)
{
    const TTaps Across = MakeTaps(Src.Width, Dst.Width, Kind);
    const TTaps Down = MakeTaps(Src.Height, Dst.Height, Kind);
    const size_t Work = size_t(Src.Width) * size_t(Dst.Height) * size_t(Down.Stride) * 4;
    LParallelRows(Dst.Height, Work, [&](int Y0, int Y1) {
        // One premultiplied row of the source, filtered down, then filtered across.
        std::vector<float> Column(size_t(Src.Width) * 4);
        for (int Y = Y0; Y < Y1; ++Y) {
            std::fill(Column.begin(), Column.end(), 0.0f);
            const float *Wy = &Down.Weights[size_t(Y) * size_t(Down.Stride)];
            for (int K = 0; K < Down.Count[size_t(Y)]; ++K) {
                const float W = Wy[K];
                if (W == 0)
                    continue;
                const uint8_t *P = Src.Row(Down.First[size_t(Y)] + K);
                float *C = Column.data();
                for (int X = 0; X < Src.Width; ++X, P += 4, C += 4) {
                    const float A = P[3] * W;
                    const float Scale = A * (1.0f / 255.0f);
                    C[0] += P[0] * Scale;
                    C[1] += P[1] * Scale;
                    C[2] += P[2] * Scale;
                    C[3] += A;
                }
            }
            uint8_t *Out = Dst.Row(Y);
            for (int X = 0; X < Dst.Width; ++X, Out += 4) {
                const float *Wx = &Across.Weights[size_t(X) * size_t(Across.Stride)];
                const float *C = &Column[size_t(Across.First[size_t(X)]) * 4];
                float B = 0, G = 0, R = 0, A = 0;
                for (int K = 0; K < Across.Count[size_t(X)]; ++K, C += 4) {
                    B += C[0] * Wx[K];
                    G += C[1] * Wx[K];
                    R += C[2] * Wx[K];
                    A += C[3] * Wx[K];
                }
                const int Alpha = std::clamp(int(A + 0.5f), 0, 255);
                if (Alpha == 0) {
                    Out[0] = Out[1] = Out[2] = 0;
                    Out[3] = 1;   // the empty pixel of a layer
                    continue;
                }
                const float Un = 255.0f / A;
                Out[0] = uint8_t(std::clamp(int(B * Un + 0.5f), 0, 255));
                Out[1] = uint8_t(std::clamp(int(G * Un + 0.5f), 0, 255));
                Out[2] = uint8_t(std::clamp(int(R * Un + 0.5f), 0, 255));
                Out[3] = uint8_t(Alpha);
            }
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
