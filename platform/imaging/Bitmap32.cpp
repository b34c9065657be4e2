/*
 * Keeps a pixel vector and its two dimensions in step: SetSize is the one function here that
 * changes them, and the pixel, fill and image functions bound their access by them.
 */
#include "platform/imaging/Bitmap32.h"

#include <algorithm>
#include <new>

TBitmap32::TBitmap32(int Width, int Height)
{
    SetSize(Width, Height);
}

void TBitmap32::SetSize(int Width, int Height)
{
    if (Width <= 0 || Height <= 0) {
        FBits.clear();
        FBits.shrink_to_fit();
        FWidth = FHeight = 0;
        return;
    }
    // The product is taken in 64 bits because two int sizes can overflow 32. Checking before
    // assign means a refused size leaves the old pixels and dimensions as they were.
    if (qint64(Width) * Height > MaxPixels)
        throw std::bad_alloc();
    FBits.assign(size_t(Width) * size_t(Height), 0);
    FWidth = Width;
    FHeight = Height;
}

TColor32 TBitmap32::Pixel(int X, int Y) const
{
    if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight)
        return 0;
    return ScanLine(Y)[X];
}

void TBitmap32::SetPixel(int X, int Y, TColor32 Value)
{
    if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight)
        return;
    ScanLine(Y)[X] = Value;
}

void TBitmap32::Clear(TColor32 Value)
{
    std::fill(FBits.begin(), FBits.end(), Value);
}

void TBitmap32::FillRect(const QRect &R, TColor32 Value)
{
    const QRect C = R & BoundsRect();
    if (C.isEmpty())
        return;
    for (int Y = C.top(); Y <= C.bottom(); ++Y)
        std::fill(ScanLine(Y) + C.left(), ScanLine(Y) + C.right() + 1, Value);
}

QImage TBitmap32::Image() const
{
    if (Empty())
        return QImage();
    // Built from a const pointer, the QImage treats the pixels as read-only: painting into it
    // detaches to a copy and leaves FBits alone.
    return QImage(reinterpret_cast<const uchar *>(FBits.data()), FWidth, FHeight, StrideBytes(),
                  QImage::Format_ARGB32);
}
