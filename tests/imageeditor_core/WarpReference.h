#pragma once
// The free-transform tests' reference: a pattern picture of W x H, and its bilinear warp by a
// map computed here on its own (pixel centres through the map's inverse, transparent outside),
// against which a layer's pixels are compared.
#include "platform/imaging/Color32.h"

#include <QColor>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

inline QRgb WarpPattern(int X, int Y)
{
    return qRgba(X * 6, Y * 8, (X * Y) % 256, 255);
}

// The pattern's W x H picture warped by Map, at pixel (X, Y).
inline TColor32 ReferenceWarp(const QTransform &Map, int X, int Y, int W, int H)
{
    const QPointF S = Map.inverted().map(QPointF(X + 0.5, Y + 0.5)) - QPointF(0.5, 0.5);
    const int X0 = int(std::floor(S.x())), Y0 = int(std::floor(S.y()));
    const double Ax = S.x() - X0, Ay = S.y() - Y0;
    auto Channel = [W, H](int PX, int PY, int Shift) -> double {
        if (PX < 0 || PY < 0 || PX >= W || PY >= H)
            return 0;
        return double((TColor32(0xFF000000u | WarpPattern(PX, PY)) >> Shift) & 0xFF);
    };
    TColor32 Out = 0;
    for (int Shift : {0, 8, 16, 24}) {
        const double V = Channel(X0, Y0, Shift) * (1 - Ax) * (1 - Ay) + Channel(X0 + 1, Y0, Shift) * Ax * (1 - Ay) +
                         Channel(X0, Y0 + 1, Shift) * (1 - Ax) * Ay + Channel(X0 + 1, Y0 + 1, Shift) * Ax * Ay;
        Out |= TColor32(std::lround(V)) << Shift;
    }
    return Out;
}

// The largest channel difference over the W x H document between Pixel and the reference.
inline int WorstWarpDifference(const std::function<TColor32(int, int)> &Pixel, const QTransform &Map, int W, int H)
{
    int Worst = 0;
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            const TColor32 A = Pixel(X, Y), B = ReferenceWarp(Map, X, Y, W, H);
            for (int Shift : {0, 8, 16, 24})
                Worst = std::max(Worst, std::abs(int((A >> Shift) & 0xFF) - int((B >> Shift) & 0xFF)));
        }
    return Worst;
}
