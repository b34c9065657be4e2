#pragma once
// Resampling a 32-bit bitmap through an affine map, bilinear and transparent outside the
// source, each of the four 8-bit channels on its own: the free transform's result.
#include "platform/imaging/LBitmap.h"

#include <QPointF>
#include <QRect>
#include <QTransform>
#include <array>

// The map of a W x H bitmap's pixel space onto the parallelogram whose corners (top-left,
// top-right, bottom-right, bottom-left; the fourth follows from the first three) are given.
QTransform CornerTransform(int W, int H, const std::array<QPointF, 4> &Corners);
// The whole pixels the parallelogram touches.
QRect CornerBounds(const std::array<QPointF, 4> &Corners);
// Fills Dst (already W x H, 32 bits): pixel (x, y) of Dst lies at (x, y) + DstOrigin in the
// space SrcToDst maps Src's pixel space into; pixel centres are sampled.
void WarpBilinear(const LBitmap &Src, const QTransform &SrcToDst, LBitmap &Dst, QPoint DstOrigin);
