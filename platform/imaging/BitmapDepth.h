#pragma once
// Colour-depth conversion between 1, 4, 8, 16, 24 and 32 bits per pixel.
#include "platform/imaging/LBitmap.h"

// Converts source into destination at bitsPerPixel (source and destination may be the same
// object). Down to 8 bits and fewer, a picture whose colours fit keeps them exactly; otherwise
// 1 bit thresholds the luminance, 4 bits takes the nearest of the 16 standard colours and 8 bits
// the nearest of a 6x6x6 colour cube with 40 greys. No dithering. 32 bits gets alpha 255
// unless the source has alpha.
// With FromPicture (the savers' choice), a picture whose colours do not fit 4 or 8 bits gets a
// palette chosen from its own colours by median cut instead of the fixed palettes.
enum class LPaletteChoice { Fixed, FromPicture };
int LColorResBitmap(const LBitmap &source, LBitmap &destination, int bitsPerPixel,
                    LPaletteChoice palette = LPaletteChoice::Fixed);

// Reads row y of any depth as 0xAARRGGBB values (width entries).
void LReadRowArgb(const LBitmap &bitmap, int y, QRgb *out);
// Writes width 0xAARRGGBB values into row y of a 16, 24 or 32-bit bitmap.
void LWriteRowArgb(LBitmap &bitmap, int y, const QRgb *in);
