#include "imageeditor/core/AffineWarp.h"

#include "platform/imaging/ParallelRows.h"

#include <algorithm>
#include <cmath>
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
    // neighbour is then its integer part.
    const double DuDx = Inverse.m11(), DvDx = Inverse.m12();
    LParallelRows(Dst.Height, size_t(Dst.Width) * size_t(Dst.Height) * 16, [&](int Y0, int Y1) {
        for (int Y = Y0; Y < Y1; ++Y) {
            const QPointF Start = Inverse.map(QPointF(DstOrigin.x() + 0.5, DstOrigin.y() + Y + 0.5));
            double U = Start.x() - 0.5, V = Start.y() - 0.5;
            uchar *Out = Dst.Row(Y);
            for (int X = 0; X < Dst.Width; ++X, U += DuDx, V += DvDx, Out += 4) {
                const double Fu = std::floor(U), Fv = std::floor(V);
                if (Fu < -1 || Fv < -1 || Fu >= SW || Fv >= SH) {
                    std::memset(Out, 0, 4);
                    continue;
                }
                const int X0 = int(Fu), Y0r = int(Fv);
                // Weights in 1/256 steps: the sum of the four is 65536, rounded by half of it.
                const int Ax = int((U - Fu) * 256 + 0.5), Ay = int((V - Fv) * 256 + 0.5);
                const int W00 = (256 - Ax) * (256 - Ay), W10 = Ax * (256 - Ay), W01 = (256 - Ax) * Ay, W11 = Ax * Ay;
                static const uchar Clear[4] = {0, 0, 0, 0};
                const uchar *P00, *P10, *P01, *P11;
                if (X0 >= 0 && Y0r >= 0 && X0 + 1 < SW && Y0r + 1 < SH) {
                    P00 = Src.Row(Y0r) + size_t(X0) * 4;
                    P10 = P00 + 4;
                    P01 = Src.Row(Y0r + 1) + size_t(X0) * 4;
                    P11 = P01 + 4;
                } else {
                    auto At = [&](int PX, int PY) -> const uchar * {
                        return PX < 0 || PY < 0 || PX >= SW || PY >= SH ? Clear : Src.Row(PY) + size_t(PX) * 4;
                    };
                    P00 = At(X0, Y0r), P10 = At(X0 + 1, Y0r), P01 = At(X0, Y0r + 1), P11 = At(X0 + 1, Y0r + 1);
                }
                for (int Ch = 0; Ch < 4; ++Ch)
                    Out[Ch] = uchar((P00[Ch] * W00 + P10[Ch] * W10 + P01[Ch] * W01 + P11[Ch] * W11 + 32768) >> 16);
            }
        }
    });
}
