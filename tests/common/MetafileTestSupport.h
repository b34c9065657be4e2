#pragma once
// Looking at what a metafile draws: played onto a white raster, read back pixel by pixel.
#include "platform/gdi/Dc.h"
#include "platform/gdi/Metafile.h"

#include <QImage>

// The metafile played over the whole of a white w x h raster.
inline QImage RenderMetafile(const TEnhMetafile &m, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    TDc dc(&img);
    m.Play(dc, QRect(0, 0, w, h));
    return img;
}

// The pixel's colour without its alpha byte.
inline QRgb RgbAt(const QImage &img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }
