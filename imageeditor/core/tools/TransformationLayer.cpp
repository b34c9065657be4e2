/*
 * Keeps an adjustable frame as plain numbers and turns them into matrices when they are needed.
 * HitTest() carries a window point back through the inverse matrix to find the part under it;
 * MouseDown() then saves the numbers, and DragTo() derives new ones from that saved state and the
 * whole distance since the press. A changed frame goes to the attached layer through
 * PushToLayer(), and Changed() tells derived classes. The setters leave the matrices stale, so
 * code that reads them calls UpdateTransformation() or WindowCorners() first.
 */
#include "imageeditor/core/tools/TransformationLayer.h"

#include "imageeditor/core/DrawObject.h"
#include "platform/gdi/Dc.h"

#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double DegToRad = std::numbers::pi / 180.0;

// Rounds to the nearest integer within a range that a window or image coordinate can take,
// so that huge or broken values (a scale of 0 or 10^9) never overflow.
double RoundClamped(double V)
{
    // Tested before the clamp because std::clamp lets a NaN through, and converting that to int
    // would be undefined.
    if (!std::isfinite(V))
        return 0;
    // The limit of 1e9 fits a 32-bit int, so callers may cast the result directly.
    return std::round(std::clamp(V, -1e9, 1e9));
}

QTransform Translation(double X, double Y) { return QTransform(1, 0, 0, 1, X, Y); }

} // namespace

// The transformation -------------------------------------------------------------------------------

TTransformationLayer::TTransformationLayer(TConnectorObject &AContext) : Context(AContext)
{
    // Reset() ends in the virtual Changed(); during this constructor the base version runs, so an
    // override is not told of the initial values.
    Reset();
}

// Leaves the pivot, PivotSet and both matrices as they were.
void TTransformationLayer::Reset()
{
    SkewX = SkewY = 0;
    PositionX = PositionY = 0;
    ScaleX = ScaleY = 1;
    Angle = 0;
    Changed();
}

QTransform TTransformationLayer::ImageTransformation() const
{
    // The pivot lands on Position + Pivot whatever the scale, skew and angle. With PivotX 50,
    // PositionX 10 and ScaleX 2 alone, base x 50 maps to 60, x 0 to -40 and x 100 to 160.
    const double A = Angle * DegToRad, C = std::cos(A), S = std::sin(A);
    // Row vectors: a point goes through the factors from left to right. The rotation is
    // counterclockwise on a screen whose y axis points down.
    return Translation(-PivotX, -PivotY) * QTransform(ScaleX, 0, 0, ScaleY, 0, 0) * QTransform(1, SkewY, SkewX, 1, 0, 0) *
           QTransform(C, -S, S, C, 0, 0) * Translation(PositionX + PivotX, PositionY + PivotY);
}

void TTransformationLayer::UpdateTransformation()
{
    const TViewRec &V = Context.View;
    FTransformation = ImageTransformation() * QTransform(V.ScaleX, 0, 0, V.ScaleY, 0, 0) *
                      Translation(V.ScreenRect.left(), V.ScreenRect.top());
    bool Invertible = false;
    FInverse = FTransformation.inverted(&Invertible);
    if (!Invertible)
        FInverse = QTransform(0, 0, 0, 0, -1e9, -1e9); // nothing lies inside a flat frame
}

// The rubber band -----------------------------------------------------------------------------------

TExtRubberBandLayer::TExtRubberBandLayer(TConnectorObject &AContext) : TTransformationLayer(AContext)
{
    // The base constructor sets only the numbers; this gives the matrices their first values.
    UpdateTransformation();
}

void TExtRubberBandLayer::SetOptions(quint8 Value)
{
    if (Value == FOptions)
        return;
    FOptions = Value;
    Changed();
}

// The layer is borrowed, not owned: it must outlive the attachment, since later drags write
// through the pointer. Null detaches and leaves a 1 x 1 frame.
void TExtRubberBandLayer::Attach(TDrawObject *ALayer)
{
    Layer = ALayer;
    if (Layer) {
        // At least 1, because DragTo() divides by Width and Height.
        Width = std::max(1, Layer->Rect.width());
        Height = std::max(1, Layer->Rect.height());
        Angle = Layer->Angle;
        PositionX = Layer->Rect.left();
        PositionY = Layer->Rect.top();
        PivotX = Width / 2.0;
        PivotY = Height / 2.0;
        PivotSet = true;
        ScaleX = ScaleY = 1;
    } else {
        Width = Height = 1;
        Angle = 0;
        PositionX = PositionY = 0;
        PivotX = PivotY = 0;
        PivotSet = false;
        ScaleX = ScaleY = 1;
        SkewX = SkewY = 0;
    }
    // Done before Changed() so that an override already sees the new map.
    UpdateTransformation();
    Changed();
}

// Angle and skew keep their values. QRect's right() and bottom() are inclusive, hence the + 1:
// left 10 and right 109 make a width of 100.
void TExtRubberBandLayer::SetFrame(const QRect &Rect, double AScaleX, double AScaleY)
{
    Width = Rect.right() - Rect.left() + 1;
    Height = Rect.bottom() - Rect.top() + 1;
    PositionX = Rect.left();
    PositionY = Rect.top();
    PivotX = Width / 2.0;
    PivotY = Height / 2.0;
    PivotSet = true;
    ScaleX = AScaleX;
    ScaleY = AScaleY;
    UpdateTransformation();
    Changed();
}

// Converts HandleSize from window pixels to base units, so handles stay equally easy to hit at any
// zoom. HandleSize 8 with ScaleX 2 and InvScaleX 0.5 gives 4, then 2 base units. The sign follows
// ScaleX, which is why HitTest() takes the absolute value.
double TExtRubberBandLayer::ToleranceX() const
{
    const double S = std::abs(ScaleX) < 1e-9 ? 1e-9 : ScaleX;
    return RoundClamped(RoundClamped(HandleSize / S) * Context.View.InvScaleX);
}

double TExtRubberBandLayer::ToleranceY() const
{
    const double S = std::abs(ScaleY) < 1e-9 ? 1e-9 : ScaleY;
    return RoundClamped(RoundClamped(HandleSize / S) * Context.View.InvScaleY);
}

int TExtRubberBandLayer::HitTest(int X, int Y, TShiftState Shift)
{
    UpdateTransformation();
    const QPointF Base = FInverse.map(QPointF(X, Y));
    const double x = RoundClamped(Base.x()), y = RoundClamped(Base.y());
    const double tx = std::abs(ToleranceX()), ty = std::abs(ToleranceY());
    // The tolerance can round down to 0 on a strongly enlarged frame; the D == 0 case still lets
    // an exact hit count.
    auto Near = [](double D, double T) { return D == 0 || std::abs(D) < T; };
    // The pivot is tested first, so it wins where it overlaps a handle or the inside.
    if ((FOptions & roPivot) && Near(RoundClamped(x - PivotX), tx) && Near(RoundClamped(y - PivotY), ty))
        return hsPivot;
    if (x >= -tx && x <= Width + tx && y >= -ty && y <= Height + ty) {
        const bool NearLeft = std::abs(x) <= tx, NearRight = std::abs(Width - x) <= tx;
        const bool NearTop = std::abs(y) <= ty, NearBottom = std::abs(Height - y) <= ty;
        int State = hsInside;
        // Corners go before edges, since a point near a corner is near two edges as well. On a
        // frame narrower than the tolerances both sides are near, and right wins: with Width 10
        // and tx 8, x = 5 near the top is hsTopRight.
        if (FOptions & roCorners) {
            if (NearTop && NearRight)
                State = hsTopRight;
            else if (NearTop && NearLeft)
                State = hsTopLeft;
            else if (NearBottom && NearRight)
                State = hsBottomRight;
            else if (NearBottom && NearLeft)
                State = hsBottomLeft;
        }
        // An edge reacts along its whole length, not just at the handle drawn in its middle.
        if (State == hsInside && (FOptions & roEdges)) {
            if (NearTop)
                State = hsTop;
            else if (NearBottom)
                State = hsBottom;
            else if (NearRight)
                State = hsRight;
            else if (NearLeft)
                State = hsLeft;
        }
        // Only edges have a skew counterpart; corners, the inside and the pivot ignore Ctrl.
        if (Shift & ssCtrl) {
            switch (State) {
            case hsTop: State = hsSkewTop; break;
            case hsRight: State = hsSkewRight; break;
            case hsBottom: State = hsSkewBottom; break;
            case hsLeft: State = hsSkewLeft; break;
            default: break;
            }
        }
        return State;
    }
    return (FOptions & roRotate) ? hsRotate : hsNone;
}

qint16 TExtRubberBandLayer::CursorOf(int State, int X, int Y)
{
    switch (State) {
    case hsNone: return 0;
    case hsInside: return crHandleMove;
    case hsPivot: return crHandlePivot;
    case hsSkewTop:
    case hsSkewBottom: return crSkewHorizontal;
    case hsSkewRight:
    case hsSkewLeft: return crSkewVertical;
    case hsRotate: {
        UpdateTransformation();
        const QPointF P = FTransformation.map(QPointF(PivotX, PivotY));
        const double ddx = X - RoundClamped(P.x()), ddy = Y - RoundClamped(P.y());
        int Index;
        if (ddx == 0 && ddy != 0)
            Index = ddy < 0 ? 1 : 5;
        else if (ddy == 0 && ddx != 0)
            Index = ddx < 0 ? 7 : 3;
        else {
            // Screen y points down, so positive angles lie below the pivot. Index runs clockwise
            // from 1 (above) through 3 (right), 5 (below) and 7 (left); the axis directions get 30
            // degrees each, the diagonals 60.
            const int a = int(std::round(std::atan2(ddy, ddx) / DegToRad));
            if (a >= -15 && a < 15)
                Index = 3;
            else if (a >= 15 && a < 75)
                Index = 4;
            else if (a >= 75 && a < 105)
                Index = 5;
            else if (a >= 105 && a < 165)
                Index = 6;
            else if (a >= 165 || a < -165)
                Index = 7;
            else if (a >= -165 && a < -105)
                Index = 8;
            else if (a >= -105 && a < -75)
                Index = 1;
            else
                Index = 2;
        }
        // A pointer to the right has Index 3, and (3 + 5) % 8 = 0 picks crRotateFirst; one
        // straight above has Index 1 and picks crRotateFirst + 6.
        return qint16(crRotateFirst + (Index + 5) % 8);
    }
    default: break;
    }
    if (State < hsTop || State > hsTopLeft)
        return 0;
    // Resize cursors look the same after half a turn, so the angle modulo 180 is enough. The
    // remainder keeps its sign, hence the branches for negative angles.
    const int a = int(RoundClamped(Angle)) % 180;
    int Shift = 0;
    if (a > 15 && a <= 75)
        Shift = -1;
    else if (a > 75 && a <= 105)
        Shift = -2;
    else if (a > 105 && a <= 165)
        Shift = -3;
    else if (a >= -75 && a < -15)
        Shift = 1;
    else if (a >= -105 && a < -75)
        Shift = 2;
    else if (a >= -165 && a < -105)
        Shift = 3;
    // Adding 16 keeps the dividend positive for the lowest shift of -3. The top handle of a frame
    // at 45 degrees has shift -1: (1 - 1 - 1 + 16) % 8 + 1 = 8, the NWSE cursor, as that handle
    // now sits at the upper left.
    const int Index = ((State - 2) - 1 + Shift + 16) % 8 + 1;
    static constexpr qint16 ByIndex[9] = {0, crResizeNS, crResizeNESW, crResizeWE, crResizeNWSE,
                                          crResizeNS, crResizeNESW, crResizeWE, crResizeNWSE};
    return ByIndex[Index];
}

void TExtRubberBandLayer::MouseDown(TMouseButton, TShiftState Shift, int X, int Y)
{
    // A press is where the pointer last hovered; tested again for a press without a hover.
    if (!Dragging)
        DragState = HitTest(X, Y, Shift);
    if (DragState == hsNone)
        return;
    Dragging = true;
    // DragTo() measures from this snapshot and FPress, so rounding does not build up over many
    // moves. Another button pressed during a drag keeps DragState but takes a new snapshot.
    FSaved = {PositionX, PositionY, ScaleX, ScaleY, PivotX, PivotY, SkewX, SkewY, Angle};
    FPress = QPoint(X, Y);
}

void TExtRubberBandLayer::MouseMove(TShiftState Shift, int X, int Y)
{
    if (!Dragging) {
        DragState = HitTest(X, Y, Shift);
        Context.Cursor = CursorOf(DragState, X, Y);
        return;
    }
    DragTo(Shift, X, Y);
}

void TExtRubberBandLayer::MouseUp(TMouseButton, TShiftState, int, int)
{
    Dragging = false;
}

void TExtRubberBandLayer::DragTo(TShiftState Shift, int X, int Y)
{
    const TViewRec &V = Context.View;
    // The values before this move, not those at the press; they serve only the comparison at the
    // end.
    const TSaved Old{PositionX, PositionY, ScaleX, ScaleY, PivotX, PivotY, SkewX, SkewY, Angle};
    const double dx = (X - FPress.x()) * double(V.InvScaleX), dy = (Y - FPress.y()) * double(V.InvScaleY);
    const double A = Angle * DegToRad, CosA = std::cos(A), SinA = std::sin(A);
    // Turns the image distance back into the frame's own axes, undoing the rotation of
    // ImageTransformation(). At 90 degrees a pointer moving up by 10 (dy = -10) gives u = 10, v =
    // 0.
    double u = CosA * dx - SinA * dy, v = SinA * dx + CosA * dy;
    double rx = FSaved.PivotX / Width, ry = FSaved.PivotY / Height;
    double kx = 1, ky = 1;
    const bool Alt = Shift & ssAlt;
    // With Alt the pivot stays put; the saved position is restored because an earlier move of the
    // same drag may have shifted it.
    if (Alt) {
        PositionX = FSaved.PositionX;
        PositionY = FSaved.PositionY;
    }
    // An edge clears the movement along itself. For left and top handles kx or ky is -1, as
    // outward movement is negative there, and rx or ry becomes the pivot's distance from the
    // opposite, fixed side.
    switch (DragState) {
    case hsInside:
        PositionX = FSaved.PositionX + dx;
        PositionY = FSaved.PositionY + dy;
        break;
    case hsPivot:
        PivotX = FSaved.PivotX + dx;
        PivotY = FSaved.PivotY + dy;
        break;
    case hsTop: u = 0, ky = -1, ry = 1 - ry; break;
    case hsTopRight: ky = -1, ry = 1 - ry; break;
    case hsRight: v = 0; break;
    case hsBottom: u = 0; break;
    case hsBottomLeft: kx = -1, rx = 1 - rx; break;
    case hsLeft: v = 0, kx = -1, rx = 1 - rx; break;
    case hsTopLeft: kx = ky = -1, rx = 1 - rx, ry = 1 - ry; break;
    default: break;
    }
    if (DragState == hsSkewTop || DragState == hsSkewBottom) {
        const double k = DragState == hsSkewTop ? -1 : 1;
        SkewX = FSaved.SkewX + k * u / Width;
        if (!Alt) {
            PositionX = FSaved.PositionX + CosA * u * rx;
            PositionY = FSaved.PositionY - SinA * u * rx;
        }
    } else if (DragState == hsSkewRight || DragState == hsSkewLeft) {
        const double k = DragState == hsSkewRight ? 1 : -1;
        SkewY = FSaved.SkewY + k * v / Height;
        if (!Alt) {
            PositionX = FSaved.PositionX + SinA * v * ry;
            PositionY = FSaved.PositionY + CosA * v * ry;
        }
    } else if (DragState == hsRotate) {
        Context.Cursor = CursorOf(hsRotate, X, Y);
        UpdateTransformation();
        const QPointF P = FTransformation.map(QPointF(PivotX, PivotY));
        // atan2 grows clockwise on screen, so press minus current makes a counterclockwise turn
        // positive: from right of the pivot to straight above it is 0 - (-90) = 90.
        double NewAngle = FSaved.Angle + (std::atan2(FPress.y() - P.y(), FPress.x() - P.x()) -
                                          std::atan2(Y - P.y(), X - P.x())) / DegToRad;
        if (Shift & ssShift)
            NewAngle = std::round(NewAngle / 15) * 15;
        // One wrap is enough for a starting angle within -180..180, since the two atan2 values
        // differ by at most 360. For example, 200 becomes -160.
        if (NewAngle <= -180)
            NewAngle += 360;
        else if (NewAngle >= 180)
            NewAngle -= 360;
        Angle = NewAngle;
    } else if (DragState >= hsTop && DragState <= hsTopLeft) {
        const bool Corner = DragState == hsTopRight || DragState == hsBottomRight || DragState == hsBottomLeft ||
                            DragState == hsTopLeft;
        if ((Shift & ssShift) && Corner) {
            // Projects the drag onto the frame's diagonal so that both scales change by the same
            // t. For a 100 x 50 frame dragged at the bottom right by u = 20, v = 0, t = 2000 /
            // 12500 = 0.16, giving u = 16 and v = 8.
            const double t = (kx * u * Width + ky * v * Height) / (double(Width) * Width + double(Height) * Height);
            u = kx * t * Width;
            v = ky * t * Height;
        }
        if (!Alt) {
            // Shifts the pivot by its share of the growth so the opposite side of an unskewed
            // frame stays still. Width 100, a centred pivot and a right handle pulled by 20 give
            // ScaleX 1.2 and a shift of 10.
            PositionX = FSaved.PositionX + CosA * u * rx + SinA * v * ry;
            PositionY = FSaved.PositionY - SinA * u * rx + CosA * v * ry;
            // Dragging past the opposite side yields a positive scale, not a mirrored frame: 1 -
            // 1.3 becomes 0.3.
            ScaleX = std::abs(FSaved.ScaleX + kx * u / Width);
            ScaleY = std::abs(FSaved.ScaleY + ky * v / Height);
        } else {
            // Only the part between pivot and handle follows the pointer, so the change is divided
            // by that share: a pull of 20 on width 100 with a centred pivot adds 0.4. A pivot on
            // the dragged side would divide by zero, so that scale is left alone.
            if (rx < 1)
                ScaleX = std::abs(FSaved.ScaleX + kx * u / Width / (1 - rx));
            if (ry < 1)
                ScaleY = std::abs(FSaved.ScaleY + ky * v / Height / (1 - ry));
        }
    }
    // Each component on its own: a move by (+d, -d) changes the frame too.
    const double Eps = 0.0001;
    const bool Same = std::abs(Old.PositionX - PositionX) <= Eps && std::abs(Old.PositionY - PositionY) <= Eps &&
                      std::abs(Old.Angle - Angle) <= Eps && std::abs(Old.ScaleX - ScaleX) <= Eps &&
                      std::abs(Old.ScaleY - ScaleY) <= Eps && std::abs(Old.SkewX - SkewX) <= Eps &&
                      std::abs(Old.SkewY - SkewY) <= Eps && std::abs(Old.PivotX - PivotX) <= Eps &&
                      std::abs(Old.PivotY - PivotY) <= Eps;
    if (Same)
        return;
    // The layer is updated first, so an override of Changed() finds it in step with the frame.
    // Without a layer this does nothing, and Changed() is the only notice.
    PushToLayer();
    Changed();
}

std::array<QPointF, 4> TExtRubberBandLayer::WindowCorners()
{
    UpdateTransformation();
    return {FTransformation.map(QPointF(0, 0)), FTransformation.map(QPointF(Width, 0)),
            FTransformation.map(QPointF(Width, Height)), FTransformation.map(QPointF(0, Height))};
}

void TExtRubberBandLayer::PushToLayer()
{
    if (!Layer)
        return;
    const std::array<QPointF, 4> Window = WindowCorners();
    const TViewRec &V = Context.View;
    const double Ix = V.InvScaleX, Iy = V.InvScaleY;
    // Undoes just the view's part of the map: screen offset first, then zoom.
    auto ToImage = [&](const QPointF &P) {
        return QPointF((P.x() - V.ScreenRect.left()) * Ix, (P.y() - V.ScreenRect.top()) * Iy);
    };
    Layer->Angle = float(Angle);
    Layer->SkewX = float(SkewX);
    Layer->SkewY = float(SkewY);
    // The bounds are gathered from all four corners because after a turn or skew any of them can
    // be the outermost.
    double L = Window[0].x(), R = L, T = Window[0].y(), B = T;
    for (size_t I = 0; I < 4; ++I) {
        Layer->TransformCorners[I] = ToImage(Window[I]);
        L = std::min(L, Window[I].x()), R = std::max(R, Window[I].x());
        T = std::min(T, Window[I].y()), B = std::max(B, Window[I].y());
    }
    const QPointF TopLeft = ToImage(QPointF(L, T)), BottomRight = ToImage(QPointF(R, B));
    Layer->TransformRect = QRect(QPoint(int(RoundClamped(TopLeft.x())), int(RoundClamped(TopLeft.y()))),
                                 QPoint(int(RoundClamped(BottomRight.x())), int(RoundClamped(BottomRight.y()))));
    // The centre is stored in window coordinates, unlike TransformCorners and TransformRect, which
    // are in image coordinates.
    Layer->TransformCentreX = float((L + R) / 2);
    Layer->TransformCentreY = float((T + B) / 2);
    Layer->ScaleX = float(ScaleX);
    Layer->ScaleY = float(ScaleY);
    Context.Changes = chRepaint;
}

void TExtRubberBandLayer::Paint(TDc &Canvas)
{
    // WindowCorners() also refreshes FTransformation, which the handles below map through.
    const std::array<QPointF, 4> Corners = WindowCorners();
    auto Trunc = [](const QPointF &P) { return QPoint(int(std::trunc(std::clamp(P.x(), -1e6, 1e6))),
                                                       int(std::trunc(std::clamp(P.y(), -1e6, 1e6)))); };
    // r2Not inverts the pixels already there, so the outline shows on any picture and the pen's
    // colour has no effect. Drawing the same line twice restores the pixels.
    const TRop2 OldRop = Canvas.SetROP2(r2Not);
    const TPen OldPen = Canvas.SelectPen(TPen(psSolid, 1, 0));
    if (FOptions & roFrame) {
        QPolygon Frame;
        for (const QPointF &P : Corners)
            Frame << Trunc(P);
        // Polyline does not close a figure, so the first corner is repeated.
        Frame << Frame.first();
        Canvas.Polyline(Frame);
    }
    if (FOptions & roHandles) {
        const QPointF Points[8] = {QPointF(0, 0), QPointF(Width, 0), QPointF(Width, Height), QPointF(0, Height),
                                   QPointF(Width / 2.0, 0), QPointF(Width, Height / 2.0), QPointF(Width / 2.0, Height),
                                   QPointF(0, Height / 2.0)};
        for (const QPointF &Base : Points) {
            const QPoint P = Trunc(FTransformation.map(Base));
            const int H = HandleHalfSize;
            Canvas.Polyline(QPolygon({P + QPoint(-H, -H), P + QPoint(H, -H), P + QPoint(H, H), P + QPoint(-H, H),
                                      P + QPoint(-H, -H)}));
        }
    }
    Canvas.SelectPen(OldPen);
    Canvas.SetROP2(OldRop);
}
