#pragma once
// The largest picture the program makes, in the raster layer (bitmaps) and in the drawing layer
// (pictures made from a metafile's frame) alike: 65,535 pixels a side and 2^28 pixels in all.
#include <cstdint>

constexpr int kMaxPictureSide = 65535;
constexpr std::int64_t kMaxPicturePixels = std::int64_t(1) << 28;

constexpr bool PictureSizeAcceptable(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}
