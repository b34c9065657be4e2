#include "imageeditor/core/AffineWarp.h"

#include "platform/imaging/ParallelRows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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
    LParallelRows(Dst.Height, size_t(Dst.Width) * size_t(Dst.Height) * 16, [&](int Y0, int Y1) {
        for (int TY = Y0; TY < Y1; TY += TileHeight) {
            const int TileBottom = std::min(Y1, TY + TileHeight);
            for (int TX = 0; TX < Dst.Width; TX += TileWidth) {
                for (int Y = TY; Y < TileBottom; ++Y) {
                    const QPointF Start = Inverse.map(QPointF(DstOrigin.x() + TX + 0.5, DstOrigin.y() + Y + 0.5));
                    std::int64_t U = Fixed(Start.x() - 0.5), V = Fixed(Start.y() - 0.5);
                    uchar *Out = Dst.Row(Y) + size_t(TX) * 4;
                    const int TileEnd = std::min(Dst.Width, TX + TileWidth);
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
