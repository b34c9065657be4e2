#pragma once
// Device-independent bitmaps as metafiles carry them: a BITMAPINFO block and a pixel block.
#include <QByteArray>
#include <QImage>
#include <QVector>
#include <cstdint>

// Decodes bit counts 1, 4, 8, 16, 24 and 32 (plain, bit fields, RLE4, RLE8) and embedded PNG
// or JPEG. Sizes are checked against the blocks and the pixel limit before anything is
// allocated; a malformed bitmap gives a null image. The result is top-down.
// The fourth byte of 32-bit pixels: ignored (the blits copy colour only) or premultiplied alpha
// (the ALPHABLEND record).
enum TDibAlpha { daIgnore, daPremultiplied };
QImage DecodeDib(const QByteArray &info, const QByteArray &bits, TDibAlpha alpha = daIgnore);
// The pixels a BITMAPINFO block declares (0 when malformed), read without decoding anything.
qint64 DibPixelCount(const QByteArray &info);

// A 32-bit top-down BITMAPINFOHEADER (negative height) and its pixels, for writing.
struct TEncodedDib {
    QByteArray Info;
    QByteArray Bits;
};
// With daPremultiplied the fourth byte carries the image's premultiplied alpha, else it is 0.
TEncodedDib EncodeDib32(const QImage &image, TDibAlpha alpha = daIgnore);
