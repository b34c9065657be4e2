/*
 * Changes the view rather than the picture: one tool steps the zoom through a fixed table, the
 * other drags the document about. Both work only by writing to the connector, where Changes says
 * how to read ScrollX and ScrollY: with chZoomAtPoint they hold a point to zoom at, with chScroll
 * a running sum of pointer movement. A zoom click looks up its place with StepOf(), and
 * ReadTable() returns the neighbouring scale and sets the flags that allow or block the next
 * click.
 */
#include "imageeditor/core/tools/ZoomAndHand.h"

#include "imageeditor/core/CoreFunctions.h"

// The zoom tool -----------------------------------------------------------------------------------

TZoomObject::TZoomObject(TConnectorObject &AConnector) : TMouseAction(AConnector)
{
    CanUndo = false;
    CanAction = false;
}

QString TZoomObject::ClassName() const
{
    return QStringLiteral("TZoomObject");
}

const TActionProperties &TZoomObject::ClassProperties()
{
    return TMouseAction::ClassProperties();
}

const TActionProperties &TZoomObject::Properties() const
{
    return ClassProperties();
}

const std::array<float, 25> &TZoomObject::ZoomTable()
{
    static const std::array<float, 25> Table = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f,
                                                1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f,
                                                10.0f, 11.0f, 12.0f, 13.0f, 14.0f, 15.0f, 16.0f};
    return Table;
}

int TZoomObject::StepOf(float Scale, bool ZoomingIn)
{
    const auto &T = ZoomTable();
    auto At = [&](int Step) { return T[size_t(Step - 1)]; };
    if (ZoomingIn) {
        for (int K = 1; K <= 24; ++K)
            if (At(K) <= Scale && Scale < At(K + 1))
                return K;
        return 1;
    }
    for (int K = 2; K <= 25; ++K)
        if (At(K - 1) < Scale && Scale <= At(K))
            return K;
    // Above the table (the fit scale of a tiny picture): one step out is the table's top, not
    // its bottom.
    return Scale > At(25) ? 26 : 1;
}

float TZoomObject::ReadTable(int Step)
{
    // The flags use the step before clamping; at either end of the table they stop MouseUp() from
    // going further.
    CanZoomIn = Step < 25;
    CanZoomOut = Step > 1;
    FLastStep = std::clamp(Step, 1, 25);
    return ZoomTable()[size_t(FLastStep - 1)];
}

void TZoomObject::SetZoomMode(int Mode)
{
    // A mode out of range is ignored. Mouse presses and moves overwrite the mode, so it has to be
    // set right before Execute().
    if (Mode >= zmIn && Mode <= zmFitOnScreen)
        FMode = Mode;
}

void TZoomObject::SetCursorFromMode()
{
    if (FMode == zmIn)
        Connector->Cursor = crZoomIn;
    else if (FMode == zmOut)
        Connector->Cursor = crZoomOut;
}

void TZoomObject::MouseDown(TMouseButton, TShiftState Shift, int, int, int, int)
{
    FMode = (Shift & ssAlt) ? zmOut : zmIn;
    SetCursorFromMode();
}

void TZoomObject::MouseMove(TShiftState Shift, int, int, int, int)
{
    FMode = (Shift & ssAlt) ? zmOut : zmIn;
    SetCursorFromMode();
}

void TZoomObject::MouseUp(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int, int)
{
    // Decided again at release, as the button and Alt may differ from the last move. A button
    // other than left or right keeps the mode already set.
    if (Button == mbRight || (Button == mbLeft && (Shift & ssAlt)))
        FMode = zmOut;
    else if (Button == mbLeft)
        FMode = zmIn;
    const bool In = FMode == zmIn;
    if ((In && !CanZoomIn) || (!In && !CanZoomOut))
        return;
    TConnectorObject &C = *Connector;
    const int K = StepOf(C.View.ScaleX, In);
    const float Scale = ReadTable(In ? K + 1 : K - 1);
    C.View.ScaleX = C.View.ScaleY = Scale;
    C.ScrollX = ImageX;
    C.ScrollY = ImageY;
    C.Changes = chZoomAtPoint;
}

bool TZoomObject::Execute()
{
    TConnectorObject &C = *Connector;
    const QRect &Doc = C.View.ImageRect;
    QPoint ZoomPoint(RectWidth(Doc) / 2, RectHeight(Doc) / 2);
    float Scale = C.View.ScaleX;
    switch (FMode) {
    case zmIn:
    case zmOut: {
        const bool In = FMode == zmIn;
        const int K = StepOf(C.View.ScaleX, In);
        Scale = ReadTable(In ? K + 1 : K - 1);
        // A step that ends above the fit scale passes (-1, -1) instead of the picture's centre.
        if (Scale > C.FitScale)
            ZoomPoint = QPoint(-1, -1);
        break;
    }
    case zmActualPixels: Scale = 1.0f; break;
    case zmFitOnScreen:
        Scale = GetFitScale(C.View.ClientRect.width(), C.View.ClientRect.height(), RectWidth(Doc), RectHeight(Doc));
        break;
    default: break;
    }
    C.View.ScaleX = C.View.ScaleY = Scale;
    C.ScrollX = ZoomPoint.x();
    C.ScrollY = ZoomPoint.y();
    C.Changes = chZoomAtPoint;
    return false;
}

// The hand ----------------------------------------------------------------------------------------

THandObject::THandObject(TConnectorObject &AConnector) : TMouseAction(AConnector)
{
    CanUndo = false;
    CanAction = false;
}

QString THandObject::ClassName() const
{
    return QStringLiteral("THandObject");
}

const TActionProperties &THandObject::ClassProperties()
{
    return TMouseAction::ClassProperties();
}

const TActionProperties &THandObject::Properties() const
{
    return ClassProperties();
}

void THandObject::MouseDown(TMouseButton Button, TShiftState, int, int, int X, int Y)
{
    if (Button != mbLeft)
        return;
    // Starting from the press keeps the first move from counting the distance to an older
    // position.
    FLast = QPoint(X, Y);
    FStep = QPoint(0, 0);
}

void THandObject::MouseMove(TShiftState Shift, int, int, int X, int Y)
{
    TConnectorObject &C = *Connector;
    C.Cursor = crPointingHand;
    if (!(Shift & ssLeft))
        return;
    // The step is measured from the previous event, not from the press, because it is added to the
    // scroll values. Moves of 5 and then 3 add 8 in total.
    FStep = QPoint(X, Y) - FLast;
    FLast = QPoint(X, Y);
    C.ScrollY += FStep.y();
    C.ScrollX += FStep.x();
    C.Changes = chScroll;
}
