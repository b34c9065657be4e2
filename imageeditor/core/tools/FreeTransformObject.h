#pragma once
// The free transform: the current layer (bitmap or text) is moved, scaled, skewed and turned
// with a frame of handles, and stays pending until the user applies or drops it (the main
// window asks before anything else happens). The applied step keeps its transform
// (TransformPosition, TransformScaleX/Y and TransformSkewX/Y in ten-thousandths,
// TransformAngle in hundredths of a degree), so redo and scripts replay what was applied.
#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/tools/TransformationLayer.h"

#include <memory>

class TFreeTransformObject : public TMouseAction {
public:
    explicit TFreeTransformObject(TConnectorObject &Connector);
    QString ClassName() const override;
    const TActionProperties &Properties() const override;
    static const TActionProperties &ClassProperties();
    QString GetCaption() const override;

    // The main window's Free Transform command: the handles over the current layer.
    bool Start();
    void ApplyTransform();
    void CancelTransform();
    static int AskApply();

    void SaveUndoState() override;
    void Undo() override;
    bool Execute() override;
    void KeyDown(quint16 &, TShiftState) override {}
    void MouseDown(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void MouseMove(TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void Draw2(TDc &Canvas) override;
    void Assign(TMouseAction &Source) override;

    bool *PendingFlag = nullptr;
    TExtRubberBandLayer &HandleLayer() { return *FHandleLayer; }

    // The stored transform.
    int PositionX = 0, PositionY = 0;
    double SkewX = 0, SkewY = 0;
    double ScaleX = 1, ScaleY = 1;
    double Angle = 0;

private:
    void ReadBack();
    TDrawObject *FLayer = nullptr;
    std::unique_ptr<TExtRubberBandLayer> FHandleLayer;
};

// The answer to the pending-transform question for the main window's free transform.
void FinishFreeTransformTool(TMouseAction *Tool, bool Apply);
