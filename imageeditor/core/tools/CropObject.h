#pragma once
// The crop tool: the user drags a rectangle over the picture, adjusts it as a frame with
// handles (it can be moved and resized, not turned), and Enter (or the document window's
// context-menu item Crop) cuts the document down to it; Esc drops the frame. Applying resizes
// the document, cuts every bitmap layer, moves the text layers with the picture, drops the
// selection and enters the history as one step that undo reverses completely. The step keeps
// the rectangle it cut (CropTopLeft, CropBottomRight), so redo and scripts cut the same.
#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/tools/TransformationLayer.h"

#include <QRect>
#include <memory>

constexpr qint16 crCrop = 146;

class TCropObject : public TMouseAction {
public:
    explicit TCropObject(TConnectorObject &Connector);
    ~TCropObject() override;
    QString ClassName() const override;
    const TActionProperties &Properties() const override;
    static const TActionProperties &ClassProperties();
    QString GetCaption() const override { return QString(); }

    void SaveUndoState() override;
    void Undo() override;
    bool Execute() override;
    void KeyDown(quint16 &Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void MouseMove(TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void DblClick(void *) override {}
    void Draw2(TDc &Canvas) override;
    void Assign(TMouseAction &Source) override;

    void ApplyCrop();
    void CancelCrop();

    // The main window's crop-pending flag; the tool keeps its own when none is given.
    bool *PendingFlag = nullptr;
    bool Pending() const { return PendingFlag ? *PendingFlag : FOwnPending; }

    int FrameTop = 0, FrameLeft = 0;
    double SkewX = 0, SkewY = 0;
    double FrameScaleX = 1, FrameScaleY = 1;
    double Angle = 0;
    QRect CropRect;
    bool FrameVisible = false;
    int FrameWidth = 0, FrameHeight = 0;
    bool HasFrame = false;
    TExtRubberBandLayer &HandleLayer() { return *FHandleLayer; }

private:
    void SetPending(bool Value) { (PendingFlag ? *PendingFlag : FOwnPending) = Value; }
    void ReadBack();
    void ResetRect();

    bool FOwnPending = false;
    QString FRegionFile;
    TViewRec FSavedNavigatorView, FSavedView;
    TaUndoRec FUndoRecs;   // per layer: its place, its old bitmap once cut, a text clone
    TUndoRec *UndoRecOf(int LayerID);
    std::unique_ptr<TExtRubberBandLayer> FHandleLayer;
};

// The answer to the pending-crop question for the main window's crop tool (when Tool is one):
// Yes applies the frame, No drops it.
void FinishCropTool(TMouseAction *Tool, bool Apply);
