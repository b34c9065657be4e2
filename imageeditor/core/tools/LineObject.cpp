/*
 * Draws a straight line by dragging, and picks colours from the displayed picture. During the drag
 * the line exists only as an outline over the view; the release converts it to image coordinates,
 * saves the undo state and calls Execute, which a replay can also call to paint from the stored
 * points. The pipette keeps no stroke and writes straight to the connector's two colours, of which
 * the line reads the foreground one.
 */
#include "imageeditor/core/tools/LineObject.h"

#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/tools/BrushParentObject.h"
#include "imageeditor/core/tools/StrokeStamp.h"
#include "imageeditor/core/tools/ToolSupport.h"
#include "platform/gdi/Dc.h"
#include "platform/imaging/Bitmap32.h"

#include <algorithm>

// The line --------------------------------------------------------------------------------------

TLineObject::TLineObject(TConnectorObject &AConnector) : TMouseAction(AConnector)
{
    // Alpha 0 marks a colour that is not fixed yet: Execute then takes the foreground colour of
    // that moment. It says nothing about opacity, which is kept in OpacityByte.
    Color = SetAlpha(AConnector.ForeColor, 0);
}

QString TLineObject::ClassName() const
{
    return QStringLiteral("TLineObject");
}

const TActionProperties &TLineObject::ClassProperties()
{
    static const TActionProperties Table = [] {
        TActionProperties T(&TMouseAction::ClassProperties());
        T.Add(ToolProperty<TLineObject>("Weight", pkInteger, PropIntMin, PropIntMax, [](auto &L) { return L.Weight; },
                                        [](auto &L, qint64 V) { L.SetWeight(int(V)); }))
            .Add(ToolProperty<TLineObject>("Opacity", pkInteger, PropIntMin, PropIntMax,
                                           [](auto &L) { return L.GetOpacity(); },
                                           [](auto &L, qint64 V) { L.SetOpacity(int(V)); }))
            .Add(ToolProperty<TLineObject>("Color", pkInteger, PropIntMin, PropColorMax,
                                           [](auto &L) { return qint64(L.Color); },
                                           [](auto &L, qint64 V) { L.Color = TColor32(V); }));
        return T;
    }();
    return Table;
}

const TActionProperties &TLineObject::Properties() const
{
    return ClassProperties();
}

QString TLineObject::GetCaption() const
{
    return CoreTexts().Term(QStringLiteral("sLine"));
}

void TLineObject::SetWeight(int Value)
{
    Weight = std::clamp(Value, 1, 1000);
}

// The integer division rounds down: 50 percent gives 12750 / 100 = 127, and 100 gives the full
// 255.
void TLineObject::SetOpacity(int Percent)
{
    OpacityByte = quint8(std::clamp(Percent, 0, 100) * 255 / 100);
}

// The start is kept twice, in image coordinates for painting and in window coordinates for the
// preview.
void TLineObject::MouseDown(TMouseButton Button, TShiftState, int ImageX, int ImageY, int X, int Y)
{
    if (Button != mbLeft)
        return;
    TConnectorObject &C = *Connector;
    if (C.LayerKind == 1) {
        C.Status = scNeedRasterize;
        return;
    }
    StartPoint = QPoint(ImageX, ImageY);
    FWindowStart = QPoint(X, Y);
    // EndPoint holds window coordinates while the drag lasts and image coordinates from the
    // release on. Draw2 relies on the first, Execute and WriteToIni on the second.
    EndPoint = FWindowStart;
    FDragging = true;
}

void TLineObject::MouseMove(TShiftState Shift, int, int, int X, int Y)
{
    TConnectorObject &C = *Connector;
    C.Cursor = C.LayerKind == 1 ? crNoOperation : crCross;
    if (!(Shift & ssLeft) || !FDragging)
        return;
    EndPoint = QPoint(X, Y);
    C.Changes = chSelectionOutline;
}

void TLineObject::MouseUp(TMouseButton Button, TShiftState, int ImageX, int ImageY, int, int)
{
    if (Button != mbLeft || !FDragging)
        return;
    TConnectorObject &C = *Connector;
    if (IsLowMemory()) {
        C.Status = scToolUndoFailed;
        return;
    }
    EndPoint = QPoint(ImageX, ImageY);
    FDragging = false;
    // Must come before Execute, which changes the layer.
    SaveUndoState();
    if (Execute())
        C.Changes |= chPushTool;
}

// Fills the line's outline into the stroke buffer and lets FinishStamp bring it to the layer.
// Returns false when there is no buffer or layer, when the line misses the image, or when a live
// line lies clear of the selection, and MouseUp then pushes no action.
bool TLineObject::Execute()
{
    TConnectorObject &C = *Connector;
    // Refreshes the colour on each run as long as its alpha is 0. A copy made by Assign carries
    // alpha 255 and so keeps the colour it was drawn with, whatever the foreground is by then.
    if (AlphaComponent(Color) == 0)
        Color = SetAlpha(C.ForeColor, 0);
    C.Changes = chRepaint;
    if (!C.StrokeBuffer || !C.StrokeBuffer->IsAllocated() || !C.LayerBitmap)
        return false;
    // Half the thickness rounded down plus one, so the rectangle reaches past the line's edge: a
    // Weight of 5 extends 2.5 pixels to each side and gets 3.
    const int Grow = Weight / 2 + 1;
    const QRect Span = QRect(StartPoint, EndPoint).normalized();
    const QRect R = Span.adjusted(-Grow, -Grow, Grow, Grow) & C.View.ImageRect;
    if (R.isEmpty())
        return false;
    const bool Selected = C.Selection && !C.Selection->IsEmpty;
    if (Selected && !C.Selection->Bounds.intersects(R) && !isActionRun) {
        C.Status = scNoAffect;
        C.Changes = chSelectionOutline;
        return false;
    }
    // Moves the ends to the centres of their pixels. A horizontal line of Weight 1 at row 20 then
    // spans 20.0 to 21.0, exactly that row, and does not straddle two.
    const QPointF Half(0.5, 0.5);
    const QPainterPath Outline = LineOutline(QPointF(StartPoint) + Half, QPointF(EndPoint) + Half, Weight);
    FillPathIntoStrokeBuffer(C, Outline);
    const TRowSpans Rows = PathRowSpans(Outline, R);
    // The colour's own alpha is replaced here, so the marker values 0 and 255 never act as
    // opacity.
    if (FinishStamp(C, R, SetAlpha(Color, OpacityByte), isActionRun, &Rows) == srNothingPainted) {
        C.Status = scNoAffect;
        C.Changes = chSelectionOutline | chResetStroke;
        return true;
    }
    C.Modified = true;
    C.Changes = chRepaint | chLayerRect | chResetStroke;
    return true;
}

// Runs only during a drag, when both ends are window coordinates; just the thickness has to be
// scaled by the zoom. A white pen in XOR mode inverts the picture beneath, so drawing the same
// outline again takes it away.
void TLineObject::Draw2(TDc &Canvas)
{
    if (!FDragging)
        return;
    const double Scale = Connector->View.ScaleX;
    const QPainterPath Outline = LineOutline(FWindowStart, EndPoint, Weight * Scale);
    const QList<QPolygonF> Polygons = Outline.toSubpathPolygons();
    if (Polygons.isEmpty())
        return;
    const TPen OldPen = Canvas.SelectPen(TPen(psSolid, 1, 0x00FFFFFF));
    const TRop2 OldRop = Canvas.SetROP2(r2XorPen);
    QPolygon Points = Polygons.first().toPolygon();
    if (!Points.isEmpty())
        Points << Points.first();
    Canvas.Polyline(Points);
    Canvas.SetROP2(OldRop);
    Canvas.SelectPen(OldPen);
}

// Source must be a TLineObject. The fields are copied directly, since nothing here is derived from
// them, and alpha 255 fixes the colour for later runs.
void TLineObject::Assign(TMouseAction &Source)
{
    auto &From = static_cast<TLineObject &>(Source);
    Weight = From.Weight;
    OpacityByte = From.OpacityByte;
    Color = SetAlpha(From.Color, 255);
    StartPoint = From.StartPoint;
    EndPoint = From.EndPoint;
    TakeUndoRecord(From);
}

void TLineObject::WriteToIni(TIniFile &IniFile, const QString &Section)
{
    TMouseAction::WriteToIni(IniFile, Section);
    WritePackedPoint(IniFile, Section, QStringLiteral("StartPoint"), StartPoint);
    WritePackedPoint(IniFile, Section, QStringLiteral("EndPoint"), EndPoint);
}

void TLineObject::LoadFromStrings(const QStringList &Strings)
{
    TMouseAction::LoadFromStrings(Strings);
    // EndPoint is looked for only after StartPoint has been read.
    if (ReadPackedPoint(Strings, QStringLiteral("StartPoint"), StartPoint))
        ReadPackedPoint(Strings, QStringLiteral("EndPoint"), EndPoint);
}

// The pipette -----------------------------------------------------------------------------------

TPipetteObject::TPipetteObject(TConnectorObject &AConnector) : TMouseAction(AConnector)
{
    // A pick changes only the connector's colours and no pixel, so there is nothing to undo or
    // replay.
    CanUndo = false;
    CanAction = false;
}

QString TPipetteObject::ClassName() const
{
    return QStringLiteral("TPipetteObject");
}

const TActionProperties &TPipetteObject::ClassProperties()
{
    return TMouseAction::ClassProperties();
}

const TActionProperties &TPipetteObject::Properties() const
{
    return ClassProperties();
}

void TPipetteObject::MouseDown(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y)
{
    // A press counts the button that caused it as well as those already held; a move names no
    // button, so MouseMove goes by the held ones alone.
    Pick(Button == mbLeft || (Shift & ssLeft), Button == mbRight || (Shift & ssRight), ImageX, ImageY, X, Y);
}

void TPipetteObject::MouseMove(TShiftState Shift, int ImageX, int ImageY, int X, int Y)
{
    Connector->Cursor = crPipette;
    Pick(Shift & ssLeft, Shift & ssRight, ImageX, ImageY, X, Y);
}

// The colour the window shows, layer opacity and blending applied; a transparent part of the
// display (alpha 0 or 1) leaves the colours as they are.
void TPipetteObject::Pick(bool Left, bool Right, int ImageX, int ImageY, int X, int Y)
{
    TConnectorObject &C = *Connector;
    if (!C.ViewBitmap || !PointInRect(C.View.ImageRect, QPoint(ImageX, ImageY)))
        return;
    const TColor32 Shown = C.ViewBitmap->Pixel(X, Y);
    if (AlphaComponent(Shown) <= 1)
        return;
    if (Left)
        C.ForeColor = Shown;
    if (Right)
        C.BackColor = Shown;
    if (Left || Right)
        C.Changes = chColorSwatches;
}
