#pragma once
// The dashed frame the sheet layout draws around a placement without a contour, and printing
// draws as the cut outline: a solid one-pixel grey pen (170, 170, 170), the rectangle's left
// and top moved out by one pixel, dashes of c pixels every 2c (c = 20 from zoom 0.5 on, else
// 6) along the top from left to right, down the right side, along the bottom from right to
// left and up the left side, each side starting at its first corner.
#include <QRect>

class TDc;

constexpr int DashedFrameGrey = 170;

// The rectangle is given by its corners (left, top) and (right, bottom).
void DrawDashedFrame(TDc &dc, const QRect &rect, double zoom);
