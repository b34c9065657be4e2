#pragma once
// The blurs whose cost does not grow with their size: the Gaussian and the motion blur. Both
// work in place on 24- and 32-bit bitmaps inside the region set on the bitmap (FilterFrame.h),
// blur alpha with the colours, and answer LSuccess or a negative reason.
#include "platform/imaging/LBitmap.h"

// The radius is the Gaussian's standard deviation in pixels (0 .. 1000; 0 changes nothing).
// Up to LGaussianExactRadius the kernel is applied as it is (it reaches three standard
// deviations); above, a fourth-order recursive filter gives the same result within one level
// at a cost that does not depend on the radius. Pixels beyond the edge repeat the edge pixel.
constexpr int LGaussianExactRadius = 8;
int LGaussianFilterBitmap(LBitmap &bitmap, int radius);

// The mean along a straight line of size pixels (1 .. 1000) at angle hundredths of a degree,
// counter-clockwise from the positive x axis. Unidirectional: the line starts at the pixel and
// runs in the angle's direction; otherwise it is centred on the pixel. Samples beyond the
// picture's edge are left out of the mean.
int LMotionBlurBitmap(LBitmap &bitmap, int size, int angle, bool unidirectional);
