#pragma once
// Drawing routines shared by the document objects, the sheet layout, the previews and the
// gallery: the angled gradient, bilinear resampling and fitting, preview loading, the three
// transparent picture copies and a colour average.
//
// Rectangles are QRect(x, y, width, height) standing for the Windows rectangle
// (left x, top y, right x + width, bottom y + height). A "VCL bitmap" is a QImage.
#include "foundation/pictures/BitmapSmart.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Region.h"

#include <QImage>
#include <QPoint>
#include <QRect>

constexpr TColorRef TransparentKeyColor = 0xF7F7F7;
// The outline colour of rendered frame contours, never copied by StretchCopyRows.
constexpr TColorRef SkipColor = 0xF7F7FF;   // RGB(255, 247, 247)

// Right and bottom of the Windows rectangle a QRect stands for.
inline int RectRight(const QRect &r) { return r.x() + r.width(); }
inline int RectBottom(const QRect &r) { return r.y() + r.height(); }
inline QRect WinRect(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }

// One point of a gradient band's far edge, interpolated towards the band's anchor.
QPoint GradientBandEnd(const QPoint &q, const QPoint &anchor, int right, int top, int bottom);
void GradientFill(TDc &dc, const QRect &rect, TColorRef color1, TColorRef color2, int angle, int bands);

void StretchDrawGraphic(TDc &canvas, const QRect &rect, const QImage &graphic);
// The resampled picture StretchDrawGraphic draws, as a 24-bit image of the given size.
QImage StretchGraphicBilinear(const QImage &graphic, int width, int height);
void DrawBitmapFitted(QImage &target, const QImage &source, bool resizeTarget, QRect &rect);
// Where DrawBitmapFitted puts a source of sw x sh into a target of tw x th (resizeTarget off):
// shrunk to fit by its binding side and centred, or centred at its own size when it fits.
QRect FittedRect(int tw, int th, int sw, int sh);
void LoadPreviewPicture(QImage &bitmap, const QImage *fallback, const QString &path);
void AverageColorBGR(TColorRef colour, uchar out[3], uint32_t pixel);

// The mask of a clip region of more than one rectangle: an 8-bit bitmap of width x height in
// which bytes other than marker are inside. A single rectangle (or no region) leaves it empty.
void BuildRegionMask(QImage &bitmap, int width, int height, uchar &marker, const TRegion *clipRegion);
// Rectangles here are taken with inclusive right and bottom edges.
void DrawAlphaBitmapInRegion(TBitmapSmart &destination, const TBitmapSmart &source, const QRect &destinationRect,
                             const QRect &sourceRect, const TRegion *clipRegion);
void DrawTransparentStretch(TDc &destination, TBitmapSmart &source, const QRect &destinationRect, const QRect &sourceRect);
// R's right and bottom are inclusive after clipping.
void StretchCopyRows(TBitmapSmart &destination, const TBitmapSmart &source, const QRect &destinationRect, float zoom,
                     const QPoint &sourceOrigin);

class TTransparentStretchBitmapSmart {
public:
    TTransparentStretchBitmapSmart(TDc &destination, const QRect &sourceRect, TBitmapSmart &source);
    ~TTransparentStretchBitmapSmart();
    void Draw(const QRect &destinationRect);

    QRect SourceRect;
    TBitmapSmart &Source;
    QImage Mask;   // stands in for the mask context's monochrome bitmap: white where transparent
    TColorRef KeyColor;
    TDc &Destination;

    void ConvertTo24(TBitmapSmart &target, const QRect &targetRect, const QRect &sourceRect);
    void MakeMask(TBitmapSmart &picture);
    void DrawMasked(TBitmapSmart &picture, const QRect &destinationRect);
    void StretchMask(const QRect &destinationRect);
    void FreeMask();
};
