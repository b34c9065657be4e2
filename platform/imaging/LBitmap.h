#pragma once
// The bitmap handle that the program and the image editor pass around, and the memory-level
// operations on it. Pixels are stored top row first, blue-green-red(-alpha) byte order, rows
// padded to a multiple of 4 bytes, so a QImage can wrap the buffer without copying.
#include "platform/gdi/PictureLimits.h"

#include <QImage>
#include <QList>
#include <QRgb>
#include <cstddef>
#include <cstdint>
#include <memory>

// Results: 1 is success, everything else a failure with a reason.
enum LResult : int {
    LSuccess = 1,
    LFailure = 0,
    LErrorNoMemory = -1,
    LErrorFileOpen = -2,
    LErrorFileRead = -3,
    LErrorFileWrite = -4,
    LErrorInvalidArgument = -5,
    LErrorUnsupported = -6,
    LErrorDamaged = -7,
    LErrorTooLarge = -8,
    LErrorFormat = -9,
    LErrorNoBitmap = -10,
    LErrorUserAbort = -11,   // the status callback asked the operation to stop
};

// A Windows colour value: red in the low byte, then green, blue. For 32-bit bitmaps the top
// byte is taken as the alpha value wherever a colour fills pixels.
using TColorRef = uint32_t;
constexpr TColorRef RGBColor(int r, int g, int b) { return uint32_t(r & 255) | uint32_t(g & 255) << 8 | uint32_t(b & 255) << 16; }

// Limits every decoder and allocation honours: the program's picture limits.
constexpr int LMaxDimension = kMaxPictureSide;
constexpr int64_t LMaxPixels = kMaxPicturePixels;

enum LViewPerspective : int { LTopLeft = 0, LBottomLeft = 2 };

class LBitmap {
public:
    LBitmap() = default;
    // Moving or destroying ends the region attached to this bitmap object (BitmapRegion.h):
    // the attachment describes the pixels it had, not the new ones.
    LBitmap(LBitmap &&other) noexcept;
    LBitmap &operator=(LBitmap &&other) noexcept;
    ~LBitmap();
    LBitmap(const LBitmap &) = delete;
    LBitmap &operator=(const LBitmap &) = delete;

    int Width = 0;
    int Height = 0;
    int BitsPerPixel = 0;
    int BytesPerLine = 0;
    int Order = 1;                          // always blue-green-red
    int ViewPerspective = LTopLeft;         // rows of this layer are always top-down
    QList<QRgb> Palette;                    // 1, 4 and 8 bits per pixel

    bool IsAllocated() const { return Buffer != nullptr; }
    uchar *Bits() { return Buffer.get(); }
    const uchar *Bits() const { return Buffer.get(); }
    uchar *Row(int y) { return Buffer.get() + size_t(y) * size_t(BytesPerLine); }
    const uchar *Row(int y) const { return Buffer.get() + size_t(y) * size_t(BytesPerLine); }
    size_t DataSize() const { return size_t(BytesPerLine) * size_t(Height); }

    // A QImage over the same memory (no copy); null for 4 bits per pixel, which QImage lacks.
    QImage WrapImage();
    QImage WrapImage() const;

    friend int LAllocateBitmap(LBitmap &bitmap);
    friend void LFreeBitmap(LBitmap &bitmap);
    friend void LReleaseBitmap(LBitmap &bitmap);

private:
    struct TFreeBuffer {
        TFreeBuffer() noexcept : Size(0) {}
        explicit TFreeBuffer(size_t size) noexcept : Size(size) {}
        size_t Size;
        void operator()(uchar *p) const;
    };
    std::unique_ptr<uchar, TFreeBuffer> Buffer;
};

int LBytesPerLine(int width, int bitsPerPixel);
bool LIsValidDepth(int bitsPerPixel);
// Whether a picture of this size may be allocated (dimensions and total pixel bound).
bool LSizeAcceptable(int64_t width, int64_t height);

// Sets the description and drops any pixels; width, height and depth 0 give an empty handle.
int LInitBitmap(LBitmap &bitmap, int width, int height, int bitsPerPixel);
// Allocates pixel memory for the description set by LInitBitmap; contents are not cleared.
int LAllocateBitmap(LBitmap &bitmap);
// Init and allocate in one step; the pixels are cleared to 0 (unless clear is false, for
// writers that fill every pixel; the row padding is cleared always) and a default palette is set.
int LCreateBitmap(LBitmap &bitmap, int width, int height, int bitsPerPixel, bool clear = true);
void LFreeBitmap(LBitmap &bitmap);
// LFreeBitmap that hands a large block back to the system at once instead of keeping it for the
// next bitmap of its size: for pixels whose size will not come back (a document resized).
void LReleaseBitmap(LBitmap &bitmap);
int LCopyBitmap(LBitmap &destination, const LBitmap &source);

// Row access; x in pixels, bytes a byte count, all clipped to the row.
int LGetBitmapRow(const LBitmap &bitmap, uchar *buffer, int y, size_t bytes);
int LPutBitmapRow(LBitmap &bitmap, const uchar *buffer, int y, size_t bytes);
int LGetBitmapRowCol(const LBitmap &bitmap, uchar *buffer, int y, int x, size_t bytes);
int LPutBitmapRowCol(LBitmap &bitmap, const uchar *buffer, int y, int x, size_t bytes);

// The colour of one pixel as 0xAARRGGBB (palette resolved; alpha 255 below 32 bits).
QRgb LPixelColor(const LBitmap &bitmap, int x, int y);
// Palettes used when a depth is created without one.
QList<QRgb> LDefaultPalette(int bitsPerPixel);
// A copy as a QImage of Format_ARGB32 (32-bit) or Format_RGB32 (other depths).
QImage LToImage(const LBitmap &bitmap);
// A bitmap from any QImage: 32 bits with alpha when the image has alpha, else 24.
int LFromImage(LBitmap &bitmap, const QImage &image);
