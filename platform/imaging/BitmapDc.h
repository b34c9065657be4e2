#pragma once
// Painting a bitmap onto a device context, and a device context that draws into a bitmap.
#include "platform/gdi/Dc.h"
#include "platform/imaging/LBitmap.h"

#include <QRect>
#include <memory>

// A device context over the bitmap's own pixels (16, 24 and 32 bits draw in place; 1, 4 and
// 8 bits through a 32-bit copy written back when the context ends). It must not outlive the
// bitmap, and the bitmap must not be reallocated while it exists.
class LBitmapDc {
public:
    explicit LBitmapDc(LBitmap &bitmap);
    ~LBitmapDc();
    LBitmapDc(const LBitmapDc &) = delete;
    LBitmapDc &operator=(const LBitmapDc &) = delete;
    TDc &Dc() { return *FDc; }

private:
    LBitmap &FBitmap;
    QImage FImage;
    bool FCopied = false;
    std::unique_ptr<TDc> FDc;
};

std::unique_ptr<LBitmapDc> LCreateLeadDC(LBitmap &bitmap);
void LDeleteLeadDC(std::unique_ptr<LBitmapDc> &dc);

// Paints source (bitmap pixels, top row 0) stretched to destination (device-context logical
// units), limited to the two clip rectangles, with a ternary raster operation. Rectangles are
// QRect(x, y, width, height).
int LPaintDC(TDc &dc, const LBitmap &bitmap, const QRect &source, const QRect &sourceClip,
             const QRect &destination, const QRect &destinationClip, uint32_t rop);
