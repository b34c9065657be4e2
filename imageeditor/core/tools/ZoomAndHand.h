#pragma once
// The two view tools. The zoom tool steps the view scale through a fixed table of 25 levels
// on a click (left button in, right button or Alt+left out) and carries out the main window's
// zoom commands; the hand scrolls the view while the left button is dragged. Neither changes
// the document: they never enter the history and are never recorded.
#include "imageeditor/core/ActionObject.h"

#include <QPoint>
#include <array>

constexpr qint16 crZoomIn = 132;
constexpr qint16 crZoomOut = 133;
constexpr qint16 crPointingHand = -21;

class TZoomObject : public TMouseAction {
public:
    explicit TZoomObject(TConnectorObject &Connector);
    QString ClassName() const override;
    const TActionProperties &Properties() const override;
    static const TActionProperties &ClassProperties();

    enum TZoomMode { zmIn = 0, zmOut = 1, zmActualPixels = 2, zmFitOnScreen = 3 };
    static const std::array<float, 25> &ZoomTable();
    // The table step (1..25) a scale is looked up at for zooming in or out; a scale above the
    // table gives 26 for zooming out, so that one step out reaches the table's top.
    static int StepOf(float Scale, bool ZoomingIn);

    void SetZoomMode(int Mode);
    int ZoomMode() const { return FMode; }
    bool CanZoomIn = true;
    bool CanZoomOut = true;

    void MouseDown(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void MouseMove(TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    bool Execute() override;
    void Undo() override {}
    void Redo() override {}

private:
    float ReadTable(int Step);
    void SetCursorFromMode();

    int FMode = zmIn;
    int FLastStep = 9;
};

class THandObject : public TMouseAction {
public:
    explicit THandObject(TConnectorObject &Connector);
    QString ClassName() const override;
    const TActionProperties &Properties() const override;
    static const TActionProperties &ClassProperties();

    void MouseDown(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void MouseMove(TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void Undo() override {}
    void Redo() override {}

private:
    QPoint FLast;
    QPoint FStep;
};
