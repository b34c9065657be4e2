#pragma once
// Colour filters of the image editor: each pixel changes by its own value (and, for the
// histogram filters, by the histogram of the filtered area). They work in place on 24- and
// 32-bit bitmaps inside the region set on the bitmap (FilterFrame.h), leave alpha as it is and
// answer LSuccess or a negative reason. docs/filters.md gives the formulas.
#include "platform/imaging/LBitmap.h"

#include <cstdint>

// Channels above threshold (0 .. 255) are inverted.
int LSolarizeBitmap(LBitmap &bitmap, int threshold);
// Each channel keeps levels (2 .. 256) evenly spaced values.
int LPosterizeBitmap(LBitmap &bitmap, int levels);
// Turns the hue by angle degrees (-360 .. 360).
int LChangeBitmapHue(LBitmap &bitmap, int angle);
// Changes the saturation by change tenths of a percent (-1000 grey .. 1000 twice as vivid).
int LChangeBitmapSaturation(LBitmap &bitmap, int change);
// Changes the brightness by change tenths of a percent (-1000 black .. 1000 white).
int LChangeBitmapIntensity(LBitmap &bitmap, int change);
// Changes the contrast by change tenths of a percent (-1000 .. 1000) about mid-grey: levels
// move away from 127.5 by the factor 1 / (1 - change / 1001) when change is positive (1000 is
// nearly a threshold), towards it by 1 + change / 1000 when negative (-1000 is flat grey).
int LChangeBitmapContrast(LBitmap &bitmap, int change);
// Contrast from the brightness histogram, change in tenths of a percent (-1000 .. 1000):
// positive stretches the range between two percentiles over 0..255, negative presses the
// range towards mid-grey.
int LHistoContrastBitmap(LBitmap &bitmap, int change);
// Spreads the brightness histogram evenly (the flag is taken for the library's luminance mode;
// every flag equalises brightness).
int LHistoEqualizeBitmap(LBitmap &bitmap, int flag);
// Gamma in hundredths (1 .. 1000; 100 leaves the picture as it is, more brightens).
int LGammaCorrectBitmap(LBitmap &bitmap, int gamma);
// Adds uniform noise of up to range tenths of a percent of full scale (0 .. 1000) to all
// colour channels alike (channel 0) or to red (1), green (2) or blue (3). The same seed gives
// the same noise, whatever the thread count.
int LAddBitmapNoise(LBitmap &bitmap, int range, int channel, uint32_t seed);
// Inverts the colour channels.
int LInvertBitmap(LBitmap &bitmap);
