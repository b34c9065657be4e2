#pragma once
// TTransparentPrintBitmapSmart: prints part of a 32-bit picture with its transparent pixels
// left out, in bands of about one megapixel. Each band is first filled from the picture with
// every transparent pixel (alpha below 3) set to the key colour (247, 247, 247) and every
// opaque pixel of exactly that colour made white; the band then reaches the printer with its
// key-coloured pixels left out, so the page keeps what it had there. No raster operation is
// needed, which PDF and PostScript printers do not have.
#include "foundation/pictures/ImageRoutines.h"

#include <QImage>
#include <QRect>

class TBitmapSmart;
class TDc;

class TTransparentPrintBitmapSmart {
public:
    // The picture is borrowed; the source rectangle is normalised.
    TTransparentPrintBitmapSmart(TBitmapSmart *picture, const QRect &source);

    TColorRef TransparentColor = TransparentKeyColor;

    // Prints the source rectangle into the destination (both include right and bottom edge).
    void Draw(TDc &dc, const QRect &destination);

    // Fills the band rectangle of the band (a 32-bit RGB image) from the source rectangle of
    // the picture, stepping through the source as the two sizes ask.
    void FillBand32(QImage &band, const QRect &source, const QRect &bandRect) const;
    // The band into the destination, its key-coloured pixels left out.
    void PrintBand(TDc &dc, const QImage &band, const QRect &destination) const;

    QRect Source() const { return FSource; }

private:
    TBitmapSmart *FPicture;
    QRect FSource;
};
