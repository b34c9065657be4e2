/*
 * Lets the user reshape the current layer through a handle frame, and can replay the result
 * without the mouse. Start saves the undo data and attaches the frame. The mouse handlers then
 * pass their events to the handle layer and copy its numbers back into the public fields.
 * ApplyTransform or CancelTransform ends the session. Execute takes the reverse path, loading the
 * stored fields into the handle layer, pushing them to the layer and applying them at once. FLayer
 * is set only while a frame is up, and drawing depends on it.
 */
#include "imageeditor/core/tools/FreeTransformObject.h"

#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/ImageSize.h"
#include "imageeditor/core/AffineWarp.h"
#include "imageeditor/core/tools/ToolSupport.h"
#include "platform/rt/DialogService.h"

#include <algorithm>
#include <cmath>

namespace {

// Stored values are scaled integers; hostile ones are held to what a frame can take.
constexpr double MaxScale = 10000, MaxSkew = 10000;

// Divides before clamping, so the limit applies to the real value: with a unit of 1e4, 12500
// becomes 1.25, while 1000000000 would be 100000 and is held to 10000.
double FromUnits(qint64 V, double Unit, double Limit)
{
    return std::clamp(double(V) / Unit, -Limit, Limit);
}

// The inverse of FromUnits: 1.25 at a unit of 1e4 gives 12500. A NaN or infinity is stored as 0,
// and the clamp keeps the product inside the range of qint64, since rounding a larger double would
// have no defined result.
qint64 ToUnits(double V, double Unit)
{
    return std::isfinite(V) ? qint64(std::llround(std::clamp(V * Unit, -9e15, 9e15))) : 0;
}

} // namespace

TFreeTransformObject::TFreeTransformObject(TConnectorObject &AConnector)
    : TMouseAction(AConnector), FHandleLayer(std::make_unique<TExtRubberBandLayer>(AConnector))
{
}

QString TFreeTransformObject::ClassName() const
{
    return QStringLiteral("TFreeTransformObject");
}

QString TFreeTransformObject::GetCaption() const
{
    return CoreTexts().Term(QStringLiteral("sFreeTransform"));
}

const TActionProperties &TFreeTransformObject::ClassProperties()
{
    using T = TFreeTransformObject;
    // Built once, on the first call, on top of the parent's table.
    static const TActionProperties Table = [] {
        TActionProperties P(&TMouseAction::ClassProperties());
        const qint64 Min = std::numeric_limits<qint64>::min(), Max = std::numeric_limits<qint64>::max();
        // The entries accept the full 64-bit range because the setters do the limiting. The angle
        // setter takes the remainder by 36000 while the value is still an integer, then folds it
        // into -180..180 degrees: 45000 becomes 90, and 27000 becomes -90.
        P.Add(ToolProperty<T>("TransformPosition", pkInteger, Min, Max,
                              [](const T &O) { return PackPoint(QPoint(O.PositionX, O.PositionY)); },
                              [](T &O, qint64 V) {
                                  const QPoint Pt = UnpackPoint(V);
                                  O.PositionX = Pt.x(), O.PositionY = Pt.y();
                              }))
            .Add(ToolProperty<T>("TransformScaleX", pkInteger, Min, Max, [](const T &O) { return ToUnits(O.ScaleX, 1e4); },
                                 [](T &O, qint64 V) { O.ScaleX = FromUnits(V, 1e4, MaxScale); }))
            .Add(ToolProperty<T>("TransformScaleY", pkInteger, Min, Max, [](const T &O) { return ToUnits(O.ScaleY, 1e4); },
                                 [](T &O, qint64 V) { O.ScaleY = FromUnits(V, 1e4, MaxScale); }))
            .Add(ToolProperty<T>("TransformSkewX", pkInteger, Min, Max, [](const T &O) { return ToUnits(O.SkewX, 1e4); },
                                 [](T &O, qint64 V) { O.SkewX = FromUnits(V, 1e4, MaxSkew); }))
            .Add(ToolProperty<T>("TransformSkewY", pkInteger, Min, Max, [](const T &O) { return ToUnits(O.SkewY, 1e4); },
                                 [](T &O, qint64 V) { O.SkewY = FromUnits(V, 1e4, MaxSkew); }))
            .Add(ToolProperty<T>("TransformAngle", pkInteger, Min, Max, [](const T &O) { return ToUnits(O.Angle, 100); },
                                 [](T &O, qint64 V) { O.Angle = std::remainder(double(V % 36000) / 100, 360.0); }));
        return P;
    }();
    return Table;
}

const TActionProperties &TFreeTransformObject::Properties() const
{
    return ClassProperties();
}

void TFreeTransformObject::ReadBack()
{
    // The handle layer holds the working values during a session, and this copies them into the
    // fields that are stored. Positions are rounded to whole pixels and clamped first, because
    // converting a double outside the range of int is undefined.
    const TExtRubberBandLayer &H = *FHandleLayer;
    PositionX = int(std::clamp(std::round(H.PositionX), -1e9, 1e9));
    PositionY = int(std::clamp(std::round(H.PositionY), -1e9, 1e9));
    SkewX = H.SkewX, SkewY = H.SkewY;
    ScaleX = H.ScaleX, ScaleY = H.ScaleY;
    Angle = H.Angle;
}

bool TFreeTransformObject::Start()
{
    TConnectorObject &C = *Connector;
    TDrawObject *Layer = C.CurrentLayer();
    if (!Layer)
        return false;
    FLayer = Layer;
    // The undo data is the layer before the transform began.
    SaveUndoState();
    Layer->BeginTransform();
    Layer->TransformRect = Layer->Rect;
    // The handle layer lives as long as the tool, so skew from an earlier frame is cleared before
    // it is attached again.
    FHandleLayer->SetSkew(0, 0);
    FHandleLayer->Attach(Layer);
    FHandleLayer->PushToLayer();
    // Fills the stored fields with the starting frame, so they are valid even if the user applies
    // without touching a handle.
    ReadBack();
    C.Changes = chRepaint | chSelectionOutline;
    return true;
}

// Only asks and returns the button. FinishFreeTransformTool knows just apply or drop, so the
// caller has to deal with Cancel itself.
int TFreeTransformObject::AskApply()
{
    return MessageBox(CoreTexts().Term(QStringLiteral("sApplyTransformation")), CoreGlobals().ApplicationTitle,
                      MB_YESNOCANCEL, MB_ICONEXCLAMATION);
}

void TFreeTransformObject::MouseDown(TMouseButton Button, TShiftState Shift, int, int, int X, int Y)
{
    FHandleLayer->MouseDown(Button, Shift, X, Y);
}

void TFreeTransformObject::MouseMove(TShiftState Shift, int, int, int X, int Y)
{
    FHandleLayer->MouseMove(Shift, X, Y);
    // Plain hovering leaves the stored fields alone; they follow the frame only during a
    // left-button drag of a handle. The flag is added with |= to keep changes already requested.
    if ((Shift & ssLeft) && FHandleLayer->Dragging) {
        ReadBack();
        Connector->Changes |= chSelectionOutline;
    }
}

void TFreeTransformObject::MouseUp(TMouseButton Button, TShiftState Shift, int, int, int X, int Y)
{
    FHandleLayer->MouseUp(Button, Shift, X, Y);
    // The final frame goes to the layer before it is read back, so ApplyTransform finds the layer
    // up to date.
    FHandleLayer->PushToLayer();
    ReadBack();
}

void TFreeTransformObject::Draw2(TDc &Canvas)
{
    if (FLayer)
        FHandleLayer->Paint(Canvas);
}

void TFreeTransformObject::ApplyTransform()
{
    TConnectorObject &C = *Connector;
    TDrawObject *Layer = C.CurrentLayer();
    // Only layers of kind 0 are measured. Corners that still have their default value describe no
    // frame, so the size check is skipped for them.
    if (Layer && Layer->Kind == 0 && Layer->TransformCorners != decltype(Layer->TransformCorners){}) {
        // A frame dragged out beyond what the imaging layer makes is refused with its status,
        // before anything is allocated, and leaves the layer and the history as they were.
        const QRect Box = CornerBounds(Layer->TransformCorners);
        if (!CanCreateImageOfSize(Box.width(), Box.height())) {
            CancelTransform();
            C.Status = scCantCreateImage;
            return;
        }
    }
    if (Layer) {
        Layer->ApplyTransform();
        Layer->EndTransform();
        C.LayerRect = Layer->Rect;
    }
    C.Modified = true;
    C.Cursor = 0;
    Active = false;
    FLayer = nullptr;
    // Asks for the step to be pushed, with the undo data that Start saved. Execute leaves
    // chPushTool out, so a replay does not request another step.
    C.Changes = chPushTool | chRepaint;
}

void TFreeTransformObject::CancelTransform()
{
    TConnectorObject &C = *Connector;
    if (TDrawObject *Layer = C.CurrentLayer()) {
        Layer->CancelTransform();
        Layer->EndTransform();
    }
    // A dropped transform enters no history, so the record saved by Start is released here.
    FreeUndoRecord(UndoRec);
    C.Cursor = 0;
    C.Changes = chRepaint;
    Active = false;
    FLayer = nullptr;
}

void TFreeTransformObject::SaveUndoState()
{
    TActionObject::SaveUndoState();
}

void TFreeTransformObject::Undo()
{
    TActionObject::Undo();
    TConnectorObject &C = *Connector;
    // The base class restores the layer first; its rectangle may differ after that, so the
    // connector's copy is refreshed from it.
    if (TDrawObject *Layer = C.CurrentLayer())
        C.LayerRect = Layer->Rect;
    C.Changes = chRepaint;
}

bool TFreeTransformObject::Execute()
{
    TConnectorObject &C = *Connector;
    TDrawObject *Layer = C.CurrentLayer();
    if (!Layer)
        return false;
    // The handle layer is attached before the stored values are set, and they are pushed to the
    // layer before its corners are measured below.
    Layer->BeginTransform();
    Layer->TransformRect = Layer->Rect;
    FHandleLayer->Attach(Layer);
    FHandleLayer->SetPosition(PositionX, PositionY);
    FHandleLayer->SetSkew(SkewX, SkewY);
    FHandleLayer->SetScaling(ScaleX, ScaleY);
    FHandleLayer->SetAngle(Angle);
    FHandleLayer->UpdateTransformation();
    FHandleLayer->PushToLayer();
    // A copy past the imaging layer's size bounds is refused before anything is allocated.
    const QRect Box = CornerBounds(Layer->TransformCorners);
    // A refusal closes the transform that was begun above and returns false, leaving Modified
    // untouched.
    if (Layer->Kind == 0 && !CanCreateImageOfSize(Box.width(), Box.height())) {
        Layer->CancelTransform();
        Layer->EndTransform();
        C.Status = scCantCreateImage;
        return false;
    }
    Layer->PrepareTransform();
    Layer->ApplyTransform();
    Layer->EndTransform();
    C.LayerRect = Layer->Rect;
    C.Modified = true;
    Active = false;
    FLayer = nullptr;
    C.Changes = chRepaint;
    if (PendingFlag)
        *PendingFlag = false;
    return true;
}

void TFreeTransformObject::Assign(TMouseAction &Source)
{
    auto *From = dynamic_cast<TFreeTransformObject *>(&Source);
    if (!From)
        return;
    CopyPublished(*From);
    TakeUndoRecord(*From);
    // The published form holds scaled integers, in which a scale of 1/3 would come back as 0.3333.
    // Copying the doubles directly keeps their full precision.
    PositionX = From->PositionX, PositionY = From->PositionY;
    SkewX = From->SkewX, SkewY = From->SkewY;
    ScaleX = From->ScaleX, ScaleY = From->ScaleY;
    Angle = From->Angle;
}

void FinishFreeTransformTool(TMouseAction *Tool, bool Apply)
{
    // A null pointer or a tool of another class fails the cast and is ignored.
    auto *Transform = dynamic_cast<TFreeTransformObject *>(Tool);
    if (!Transform)
        return;
    if (Apply)
        Transform->ApplyTransform();
    else
        Transform->CancelTransform();
}
