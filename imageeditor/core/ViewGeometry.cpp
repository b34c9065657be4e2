/*
 * Works out where the picture, the navigator's overview and the stroke preview lie in pixels; it
 * draws nothing and keeps no state. Sizes are multiplied by scales in double and brought back to
 * int only at the end of a step, so the choice between cutting and rounding decides the last
 * pixel. PlaceView treats both directions alike through PlaceAxis, and ZoomScrollFor limits its
 * positions with MaxScrollPos.
 */
#include "imageeditor/core/ViewGeometry.h"

#include "imageeditor/core/CoreFunctions.h"
#include "platform/rt/Numbers.h"

#include <algorithm>

namespace {

// One direction of the placement: centred when the picture is narrower than the client.
void PlaceAxis(int Client, double Scaled, int Scroll, int &Origin, int &Last)
{
    // A client of 100 and a scaled width of 50.5 give origin 24 (24.75 cut) and last pixel 73. At
    // equal sizes the scroll branch is taken.
    Origin = Client > Scaled ? TruncInt((Client - Scaled) / 2) : -Scroll;
    Last = TruncInt(Origin + Scaled - 1);
}

} // namespace

TViewPlacement PlaceView(int ClientW, int ClientH, int W, int H, float ScaleX, float ScaleY, int ScrollX, int ScrollY)
{
    TViewPlacement P;
    PlaceAxis(ClientW, double(W) * double(ScaleX), ScrollX, P.OriginX, P.Right);
    PlaceAxis(ClientH, double(H) * double(ScaleY), ScrollY, P.OriginY, P.Bottom);
    return P;
}

int MaxScrollPos(int Range, int ClientExtent)
{
    return std::max(0, Range - ClientExtent);
}

TZoomScroll ZoomScrollFor(const QPoint &Point, float Scale, const QPoint &LastZoomPoint, int W, int H, int ClientW,
                          int ClientH)
{
    TZoomScroll Z;
    Z.Zoom = std::max(MinViewZoom, Scale);
    Z.RangeX = TruncInt(double(W) * double(Z.Zoom));
    Z.RangeY = TruncInt(double(H) * double(Z.Zoom));
    if (Point == QPoint(0, 0)) {
        Z.ZoomPoint = QPoint(W / 2, H / 2);
        // With a range of 1000 and a client height of 300, 428 is used instead and the position is
        // 286, not 350.
        Z.PosY = (Z.RangeY - std::max(ClientH, MinCentringClientHeight)) / 2;
        Z.PosX = (Z.RangeX - ClientW) / 2;
    } else {
        const QPoint P = Point == QPoint(-1, -1) ? LastZoomPoint : Point;
        Z.ZoomPoint = P;
        // The place is kept as a whole percentage: x 100 of width 300 is 33, and a range of 600 in
        // a client of 200 then gives position 132. The qint64 products keep large pictures from
        // overflowing int.
        const int Px = W > 0 ? int(qint64(P.x()) * 100 / W) : 0;
        const int Py = H > 0 ? int(qint64(P.y()) * 100 / H) : 0;
        Z.PosY = int(qint64(Py) * (Z.RangeY - ClientH) / 100);
        Z.PosX = int(qint64(Px) * (Z.RangeX - ClientW) / 100);
    }
    // A picture smaller than the client gives a negative position here; MaxScrollPos is then 0, so
    // the clamp yields 0.
    Z.PosX = std::clamp(Z.PosX, 0, MaxScrollPos(Z.RangeX, ClientW));
    Z.PosY = std::clamp(Z.PosY, 0, MaxScrollPos(Z.RangeY, ClientH));
    return Z;
}

TNavigatorPlacement PlaceNavigator(int NW, int NH, int W, int H)
{
    TNavigatorPlacement N;
    if (W <= 0 || H <= 0)
        return N;
    const double Sx = double(NW) / W;
    const double Sy = double(NH) / H;
    // The smaller factor wins so that both sides fit: 400 x 400 in 200 x 100 takes 0.25, is shown
    // as 100 x 100 and starts at x 50.
    if (Sx >= Sy) {
        N.ShownW = RoundInt(W * Sy);
        N.ShownH = NH;
    } else {
        N.ShownW = NW;
        N.ShownH = RoundInt(H * Sx);
    }
    N.OriginX = RoundInt((NW - N.ShownW) / 2.0);
    N.OriginY = RoundInt((NH - N.ShownH) / 2.0);
    N.Right = RoundInt(N.OriginX + N.ShownW - 1.0);
    N.Bottom = RoundInt(N.OriginY + N.ShownH - 1.0);
    return N;
}

QRect StrokePreviewRect(const QRect &R, const TViewRec &View)
{
    QPoint TopLeft;
    ImageToView(R.topLeft(), View, TopLeft);
    const int Right = TruncInt(TopLeft.x() + RectWidth(R) * double(View.ScaleX) - 1);
    const int Bottom = TruncInt(TopLeft.y() + RectHeight(R) * double(View.ScaleY) - 1);
    return QRect(TopLeft, QPoint(Right, Bottom));
}

QRect PartialStrokePreviewRect(const QRect &R, const TViewRec &View)
{
    QPoint TopLeft;
    ImageToView(R.topLeft(), View, TopLeft);
    const int Right = TruncInt(RectWidth(R) * double(View.ScaleX) + TopLeft.x());
    const int Bottom = TruncInt(RectHeight(R) * double(View.ScaleY) + TopLeft.y());
    return QRect(TopLeft, QPoint(Right, Bottom));
}
