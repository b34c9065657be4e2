#include "imageeditor/core/AffineWarp.h"

#include "platform/imaging/ParallelRows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

namespace {

// One tile row of the warp whose samples all have their four neighbours inside the source, in
// vector code: each sample's top and bottom pairs are mixed across by madd, then down, with the
// same integer weights as the plain loop (the same pixels to the bit).
__attribute__((target("sse4.1"))) void WarpInsideRun(const uchar *Base, std::ptrdiff_t Stride, int SW, int SH,
                                                     std::int64_t U, std::int64_t V, std::int64_t DU,
                                                     std::int64_t DV, std::int64_t Ahead, int Count, uchar *Out)
{
    const __m128i Spread = _mm_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
    const __m128i Half = _mm_set1_epi32(32768);
    for (int I = 0; I < Count; ++I, U += DU, V += DV, Out += 4) {
        const std::int64_t PX = (U + Ahead * DU) >> 32, PY = (V + Ahead * DV) >> 32;
        if (PX >= 0 && PY >= 0 && PX + 1 < SW && PY + 1 < SH) {
            __builtin_prefetch(Base + PY * Stride + PX * 4);
            __builtin_prefetch(Base + (PY + 1) * Stride + PX * 4);
        }
        const uchar *P00 = Base + (V >> 32) * Stride + (U >> 32) * 4;
        const int Ax = int(((U >> 23) & 0x1FF) + 1) >> 1, Ay = int(((V >> 23) & 0x1FF) + 1) >> 1;
        const __m128i Across = _mm_set1_epi32((Ax << 16) | (256 - Ax));
        const __m128i Top = _mm_madd_epi16(
            _mm_shuffle_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(P00)), Spread), Across);
        const __m128i Bottom = _mm_madd_epi16(
            _mm_shuffle_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(P00 + Stride)), Spread), Across);
        // Top (256 - Ay) + Bottom Ay, written as Top 256 + (Bottom - Top) Ay.
        const __m128i Sum = _mm_add_epi32(_mm_slli_epi32(Top, 8),
                                          _mm_mullo_epi32(_mm_sub_epi32(Bottom, Top), _mm_set1_epi32(Ay)));
        const __m128i Pixel = _mm_srli_epi32(_mm_add_epi32(Sum, Half), 16);
        const int Packed = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(Pixel, Pixel), Pixel));
        std::memcpy(Out, &Packed, 4);
    }
}

} // namespace

QTransform CornerTransform(int W, int H, const std::array<QPointF, 4> &Corners)
{
    const QPointF X = (Corners[1] - Corners[0]) / std::max(1, W);
    const QPointF Y = (Corners[3] - Corners[0]) / std::max(1, H);
    return QTransform(X.x(), X.y(), Y.x(), Y.y(), Corners[0].x(), Corners[0].y());
}

QRect CornerBounds(const std::array<QPointF, 4> &Corners)
{
    double L = Corners[0].x(), R = L, T = Corners[0].y(), B = T;
    for (const QPointF &P : Corners) {
        L = std::min(L, P.x()), R = std::max(R, P.x());
        T = std::min(T, P.y()), B = std::max(B, P.y());
    }
    auto Clamp = [](double V) { return std::isfinite(V) ? std::clamp(V, -1e9, 1e9) : 0.0; };
    const int Left = int(std::floor(Clamp(L))), Top = int(std::floor(Clamp(T)));
    const int Right = int(std::ceil(Clamp(R))), Bottom = int(std::ceil(Clamp(B)));
    return QRect(QPoint(Left, Top), QPoint(std::max(Left, Right - 1), std::max(Top, Bottom - 1)));
}

void WarpBilinear(const LBitmap &Src, const QTransform &SrcToDst, LBitmap &Dst, QPoint DstOrigin)
{
    bool Invertible = false;
    const QTransform Inverse = SrcToDst.inverted(&Invertible);
    const int SW = Src.Width, SH = Src.Height;
    if (!Invertible || SW < 1 || SH < 1) {
        for (int Y = 0; Y < Dst.Height; ++Y)
            std::memset(Dst.Row(Y), 0, size_t(Dst.Width) * 4);
        return;
    }
    // Source position of a destination pixel centre, less half a pixel: the sample's top-left
    // neighbour is then its integer part. Positions step in 32.32 fixed point; the weights are
    // in 1/256 steps.
    constexpr double One = 4294967296.0;
    auto Fixed = [](double V) { return std::int64_t(std::llround(std::clamp(V, -1e9, 1e9) * One)); };
    const std::int64_t DU = Fixed(Inverse.m11()), DV = Fixed(Inverse.m12());
    const uchar *Base = Src.Row(0);
    const std::ptrdiff_t Stride = Src.Row(SH > 1 ? 1 : 0) - Base;
    // The rows of a piece are walked in column tiles: a turned or reduced map reads the source
    // along slanted lines, and a tile keeps what its rows read close together in memory.
    constexpr int TileWidth = 64, TileHeight = 16;
    constexpr std::int64_t Ahead = 16;
    static const bool Vector = __builtin_cpu_supports("sse4.1");
    const auto Inside = [&](std::int64_t U, std::int64_t V) {
        const std::int64_t X0 = U >> 32, Y0 = V >> 32;
        return X0 >= 0 && Y0 >= 0 && X0 + 1 < SW && Y0 + 1 < SH;
    };
    LParallelRows(Dst.Height, size_t(Dst.Width) * size_t(Dst.Height) * 16, [&](int Y0, int Y1) {
        for (int TY = Y0; TY < Y1; TY += TileHeight) {
            const int TileBottom = std::min(Y1, TY + TileHeight);
            for (int TX = 0; TX < Dst.Width; TX += TileWidth) {
                for (int Y = TY; Y < TileBottom; ++Y) {
                    const QPointF Start = Inverse.map(QPointF(DstOrigin.x() + TX + 0.5, DstOrigin.y() + Y + 0.5));
                    std::int64_t U = Fixed(Start.x() - 0.5), V = Fixed(Start.y() - 0.5);
                    uchar *Out = Dst.Row(Y) + size_t(TX) * 4;
                    const int TileEnd = std::min(Dst.Width, TX + TileWidth);
                    // The samples of a tile row lie on a line: when its two ends have their
                    // neighbours inside, so do all between.
                    const std::int64_t LastU = U + (TileEnd - 1 - TX) * DU, LastV = V + (TileEnd - 1 - TX) * DV;
                    if (Vector && Inside(U, V) && Inside(LastU, LastV)) {
                        WarpInsideRun(Base, Stride, SW, SH, U, V, DU, DV, Ahead, TileEnd - TX, Out);
                        continue;
                    }
                    for (int X = TX; X < TileEnd; ++X, U += DU, V += DV, Out += 4) {
                        const std::int64_t X0 = U >> 32, Y0r = V >> 32;
                        {
                            // The rows a few pixels ahead read, asked for early: a reduced or turned
                            // map reads scattered lines whose latency would otherwise stall every pixel.
                            const std::int64_t PX = (U + Ahead * DU) >> 32, PY = (V + Ahead * DV) >> 32;
                            if (PX >= 0 && PY >= 0 && PX + 1 < SW && PY + 1 < SH) {
                                __builtin_prefetch(Base + PY * Stride + PX * 4);
                                __builtin_prefetch(Base + (PY + 1) * Stride + PX * 4);
                            }
                        }
                        if (X0 < -1 || Y0r < -1 || X0 >= SW || Y0r >= SH) {
                            std::memset(Out, 0, 4);
                            continue;
                        }
                        // The fraction rounded to 1/256 (0..256): the sum of the four weights is 65536.
                        const int Ax = int(((U >> 23) & 0x1FF) + 1) >> 1, Ay = int(((V >> 23) & 0x1FF) + 1) >> 1;
                        const int W00 = (256 - Ax) * (256 - Ay), W10 = Ax * (256 - Ay), W01 = (256 - Ax) * Ay,
                                  W11 = Ax * Ay;
                        static const uchar Clear[4] = {0, 0, 0, 0};
                        const uchar *P00, *P10, *P01, *P11;
                        if (X0 >= 0 && Y0r >= 0 && X0 + 1 < SW && Y0r + 1 < SH) {
                            P00 = Base + Y0r * Stride + X0 * 4;
                            P10 = P00 + 4;
                            P01 = P00 + Stride;
                            P11 = P01 + 4;
                        } else {
                            auto At = [&](std::int64_t PX, std::int64_t PY) -> const uchar * {
                                return PX < 0 || PY < 0 || PX >= SW || PY >= SH ? Clear : Base + PY * Stride + PX * 4;
                            };
                            P00 = At(X0, Y0r), P10 = At(X0 + 1, Y0r), P01 = At(X0, Y0r + 1), P11 = At(X0 + 1, Y0r + 1);
                        }
                        for (int Ch = 0; Ch < 4; ++Ch)
                            Out[Ch] =
                                uchar((P00[Ch] * W00 + P10[Ch] * W10 + P01[Ch] * W01 + P11[Ch] * W11 + 32768) >> 16);
                    }
                }
            }
        }
    });
}
