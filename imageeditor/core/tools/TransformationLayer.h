#pragma once
// The frame with handles that the free transform and the crop tool show over the document
// window. The frame is an affine map of a base rectangle (0, 0)-(Width, Height): about the
// pivot it is scaled, skewed and turned, then placed at the position in image coordinates; the
// view's scale and screen offset carry it on into window coordinates. The user moves it by
// dragging inside, resizes it by its corner and edge handles, skews it by an edge handle with
// Ctrl held and turns it by dragging outside. The maths runs on QTransform in double precision.
#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/ConnectorObject.h"

#include <QPointF>
#include <QTransform>
#include <array>

class TDc;
class TDrawObject;

// Cursors the handles show.
constexpr qint16 crHandleMove = 313;
constexpr qint16 crHandlePivot = 294;
constexpr qint16 crResizeNS = 381, crResizeWE = 382, crResizeNWSE = 383, crResizeNESW = 384;
constexpr qint16 crSkewVertical = 385, crSkewHorizontal = 386;
constexpr qint16 crRotateFirst = 391; // 391..398
constexpr qint16 crPivotMark = 333;

// Hit states of a window point.
enum THandleState {
    hsNone = 0, hsInside = 1, hsPivot = 2,
    hsTop = 3, hsTopRight = 4, hsRight = 5, hsBottomRight = 6, hsBottom = 7, hsBottomLeft = 8, hsLeft = 9,
    hsTopLeft = 10,
    hsSkewTop = 11, hsSkewRight = 12, hsSkewBottom = 13, hsSkewLeft = 14,
    hsRotate = 15,
};

class TTransformationLayer {
public:
    explicit TTransformationLayer(TConnectorObject &Context);
    virtual ~TTransformationLayer() = default;

    virtual void Changed() {}
    virtual QSizeF GetSize() const { return QSizeF(1, 1); }
    virtual void Reset();
    // The frame's map into window coordinates (and its inverse).
    virtual void UpdateTransformation();

    void SetAngle(double Value) { Angle = Value; Changed(); }
    void SetPosition(double X, double Y) { PositionX = X, PositionY = Y; Changed(); }
    void SetScaling(double X, double Y) { ScaleX = X, ScaleY = Y; Changed(); }
    void SetSkew(double X, double Y) { SkewX = X, SkewY = Y; Changed(); }
    void SetPivot(double X, double Y) { PivotX = X, PivotY = Y, PivotSet = true; Changed(); }

    // The frame's map into image coordinates.
    QTransform ImageTransformation() const;
    const QTransform &Transformation() const { return FTransformation; }

    TConnectorObject &Context;
    double Angle = 0;  // degrees; positive turns the frame counterclockwise on screen
    double SkewX = 0, SkewY = 0;
    double PositionX = 0, PositionY = 0;
    double ScaleX = 1, ScaleY = 1;
    bool PivotSet = false;
    double PivotX = 0, PivotY = 0;

protected:
    QTransform FTransformation;
    QTransform FInverse;
};

class TExtRubberBandLayer : public TTransformationLayer {
public:
    enum TOptions : quint8 {
        roPivot = 0x01, roCorners = 0x02, roEdges = 0x04, roUnused = 0x08, roRotate = 0x10, roFrame = 0x20,
        roHandles = 0x40,
    };
    explicit TExtRubberBandLayer(TConnectorObject &Context);

    QSizeF GetSize() const override { return QSizeF(Width, Height); }
    void SetOptions(quint8 Value);
    quint8 Options() const { return FOptions; }
    void Attach(TDrawObject *Layer);
    void SetFrame(const QRect &Rect, double AScaleX, double AScaleY);

    // Window coordinates.
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    void MouseMove(TShiftState Shift, int X, int Y);
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    void Paint(TDc &Canvas);
    void PushToLayer();

    // The hit state of a window point with that shift state.
    int HitTest(int X, int Y, TShiftState Shift);
    // The cursor of a hit state at a window point (the rotation cursor follows the pointer).
    qint16 CursorOf(int State, int X, int Y);
    // Handle tolerances in base units.
    double ToleranceX() const;
    double ToleranceY() const;
    // The frame's corners in window coordinates: top-left, top-right, bottom-right, bottom-left.
    std::array<QPointF, 4> WindowCorners();

    TDrawObject *Layer = nullptr;
    int Width = 1, Height = 1;
    int HandleHalfSize = 3;
    int HandleSize = 8;
    bool Dragging = false;
    int DragState = hsNone;

private:
    void DragTo(TShiftState Shift, int X, int Y);

    quint8 FOptions = 0x7E;
    struct TSaved {
        double PositionX = 0, PositionY = 0, ScaleX = 1, ScaleY = 1, PivotX = 0, PivotY = 0, SkewX = 0, SkewY = 0,
               Angle = 0;
    } FSaved;
    QPoint FPress;
};
