#pragma once
// Private to the filters: the per-channel minimum or maximum over the 3 x 3 square, the
// horizontal line of three or the vertical line of three. A square is a line across and a line
// down one after the other (exact for minimum and maximum), so each row is reduced across once
// into a ring of three rows and each output row is the reduction down three of them, in one
// pass over the picture in place. Pixels beyond the picture's edge are ignored, which for these
// shapes is the same as repeating the edge.
#include "platform/imaging/LBitmap.h"

int LSquareMorphology(LBitmap &bitmap, bool across, bool down, bool dilate);
