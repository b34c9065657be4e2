#pragma once
// TBitmap32: a top-down 32-bit bitmap of TColor32 pixels with rows packed without padding.
// It is the document window's on-screen composite; a QImage can show it without a copy.
#include "platform/imaging/Color32.h"

#include <QImage>
#include <QRect>
#include <vector>

class TBitmap32 {
public:
    TBitmap32() = default;
    TBitmap32(int Width, int Height);

    // Resizes to Width x Height (a size of 0 or less in either direction gives an empty
    // bitmap); the pixels become 0. Throws std::bad_alloc beyond MaxPixels.
    void SetSize(int Width, int Height);
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Empty() const { return FWidth == 0 || FHeight == 0; }
    // (0, 0, Width - 1, Height - 1), right and bottom inclusive.
    QRect BoundsRect() const { return QRect(0, 0, FWidth, FHeight); }

    TColor32 *Bits() { return FBits.data(); }
    const TColor32 *Bits() const { return FBits.data(); }
    TColor32 *ScanLine(int Y) { return FBits.data() + qsizetype(Y) * FWidth; }
    const TColor32 *ScanLine(int Y) const { return FBits.data() + qsizetype(Y) * FWidth; }
    qsizetype StrideBytes() const { return qsizetype(FWidth) * 4; }

    // Pixel access; outside the bitmap Pixel gives 0 and SetPixel does nothing.
    TColor32 Pixel(int X, int Y) const;
    void SetPixel(int X, int Y, TColor32 Value);

    void Clear(TColor32 Value);
    // Fills R (inclusive edges) clipped to the bitmap.
    void FillRect(const QRect &R, TColor32 Value);

    // A QImage over the pixels (no copy; valid while the bitmap is unchanged in size).
    QImage Image() const;

    static constexpr qint64 MaxPixels = qint64(1) << 30;

private:
    std::vector<TColor32> FBits;
    int FWidth = 0;
    int FHeight = 0;
};
