#pragma once
// The arithmetic of the document window's view: where the picture lies in the client area at a
// scale and scroll position, the scroll ranges and positions a zoom leads to, where the
// navigator shows its overview, and which client rectangle the stroke preview covers.
//
// Trunc drops the fraction, Round takes the nearest integer with halves to even; rectangles
// include their right and bottom pixel.
#include "imageeditor/core/ConnectorObject.h"

#include <QPoint>
#include <QRect>

// The smallest zoom the window shows; a smaller one asked for is raised to it.
constexpr float MinViewZoom = 0.1f;
// The vertical centring of a zoom to (0, 0) takes the client height as at least this.
constexpr int MinCentringClientHeight = 428;

// Where the picture of W x H lies in a client area of ClientW x ClientH at the given scales:
// centred in each direction where it is smaller than the client area, else shifted by minus the
// scroll position. Right and bottom are the picture's last client pixel.
struct TViewPlacement {
    int OriginX = 0;
    int OriginY = 0;
    int Right = -1;
    int Bottom = -1;
    QRect PictureRect() const { return QRect(QPoint(OriginX, OriginY), QPoint(Right, Bottom)); }
};
TViewPlacement PlaceView(int ClientW, int ClientH, int W, int H, float ScaleX, float ScaleY, int ScrollX, int ScrollY);

// The scroll bars after a zoom. Ranges are the scaled picture size; positions are clamped to
// 0 .. range - client size, as the scroll bars do.
struct TZoomScroll {
    float Zoom = 1;       // the scale taken, never below MinViewZoom
    int RangeX = 0;
    int RangeY = 0;
    int PosX = 0;
    int PosY = 0;
    QPoint ZoomPoint;     // the image point the zoom was centred on
};
// Point (0, 0) centres the picture; (-1, -1) re-uses LastZoomPoint; any other point is an image
// point kept at the same relative place of the scroll range.
TZoomScroll ZoomScrollFor(const QPoint &Point, float Scale, const QPoint &LastZoomPoint, int W, int H, int ClientW,
                          int ClientH);
// The largest position a scroll bar of that range takes in a client extent.
int MaxScrollPos(int Range, int ClientExtent);

// The navigator's overview: the picture fitted into NW x NH with its aspect kept and centred.
struct TNavigatorPlacement {
    int OriginX = 0;
    int OriginY = 0;
    int ShownW = 0;
    int ShownH = 0;
    int Right = -1;
    int Bottom = -1;
    QRect PictureRect() const { return QRect(QPoint(OriginX, OriginY), QPoint(Right, Bottom)); }
};
TNavigatorPlacement PlaceNavigator(int NW, int NH, int W, int H);

// The client rectangle onto which the stroke-buffer part R (image pixels) is stretched: in a
// full render its last pixel is Trunc(left + width * scale - 1); in a partial repaint of a
// stroke it is Trunc(width * scale + left), one pixel further.
QRect StrokePreviewRect(const QRect &R, const TViewRec &View);
QRect PartialStrokePreviewRect(const QRect &R, const TViewRec &View);
// The blend weight of the stroke preview in a full render: the current layer's opacity.
inline int StrokePreviewWeight(int LayerOpacityPercent) { return LayerOpacityPercent * 255 / 100; }
// The blend weight of the stroke preview in a partial repaint: full weight.
constexpr int PartialStrokePreviewWeight = 255;
