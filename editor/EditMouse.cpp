/*
 * Turns a press, its moves and its release into one edit of the current frame. The state of the
 * gesture is split between this object (FDragging, FPress, FPressShift, FOverlay) and the document
 * (ButtonDown, GrabbedPoint, the drag totals). MouseDown decides which gesture it is, MouseMove
 * carries it on from those fields, and MouseUp or LeaveArea ends it and puts them back for the
 * next press. The Doc methods do the work on the regions, the public ones deal with the window.
 * Whatever is drawn over the view has its area kept in FOverlay, which WipeOverlay must restore
 * before the next drawing.
 */
#include "editor/EditMouse.h"

#include "document/form/WorkForm.h"
#include "document/frame/WorkFrame.h"
#include "document/regions/BezierShapes.h"
#include "editor/FrameProp.h"
#include "foundation/DesignUnits.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/gdi/Dc.h"
#include "platform/rt/Numbers.h"

#include <QCursor>
#include <QListWidget>

#include <cmath>

namespace {

// Held in GrabbedPoint while the item's handle is dragged. It is negative but not -1, so it passes
// neither for a region's point (0 and up) nor for nothing grabbed (-1).
constexpr int ResizeGrab = -1000;
// Outlines, selection marks and handles reach this far beyond a region's points.
constexpr int OverlayMargin = 24;

TTessaroGlobals &G() { return TessaroGlobals(); }

bool AnySelected(const TWorkFrame &frame)
{
    for (int i = 0; i < frame.GetRegionCount(); ++i)
        if (frame.IsRegionSelected(i))
            return true;
    return false;
}

} // namespace

TEditMouse::TEditMouse(TEditMouseHost &host) : FHost(host) {}

TWorkForm *TEditMouse::Document() const { return FDocument ? FDocument : OpenDocument(); }

// Looked up again on each call, so a change of the open document or of its current frame is
// followed without notice. Null when either is absent, which the mouse handlers test before they
// go on.
TWorkFrame *TEditMouse::Frame() const
{
    TWorkForm *doc = Document();
    return doc ? doc->CurrentWorkFrame() : nullptr;
}

// The second side's kinds lie three above the first's: insert text gives 2 or 5, insert image 3 or
// 6, and a drawn shape 1 or 4 while contours are fixed. Without fixed contours a shape gets 0 on
// either side.
int TEditMouse::NewObjectKind(const TFormEditWin &window) const
{
    const int second = window.SecondSide() ? 3 : 0;
    switch (FHost.InsertTool()) {
    case 1: return 2 + second;
    case 2: return 3 + second;
    default: return G().ContoursFixed ? 1 + second : 0;
    }
}

// ---------------------------------------------------------------- press

void TEditMouse::MouseDown(TFormEditWin &window, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y)
{
    TWorkForm *doc = Document();
    TWorkFrame *frame = Frame();
    if (!doc || !frame)
        return;
    // Both edit windows work on this one document, so the offset is set anew from the window that
    // got the event, before any point is tested against the regions.
    doc->SetOffset(window.ScrollX(), window.ScrollY());
    if (window.InDrawingArea(x, y)) {
        G().NewRegionKind = uint8_t(NewObjectKind(window));
        FPressShift = {};
        if (button == Qt::RightButton || button == Qt::MiddleButton) {
            FHost.PrepareContextMenu();
        } else if (button == Qt::LeftButton) {
            FPress = FPrevious = QPoint(x, y);
            doc->ButtonDown = true;
            if (modifiers & Qt::ControlModifier) {
                // Ctrl: a rubber band over everything, whatever lies under the pointer.
                window.grabMouse();
                // DocMouseDown is skipped here, so nothing is dragged and GrabbedPoint keeps the
                // -1 a release leaves, the state in which MouseMove draws the band. MouseUp gives
                // the grabbed mouse back.
                window.unsetCursor();
                FPressShift = modifiers;
                frame->EndShapeEdit(true, true);
                window.RedrawBoth();
            } else if (window.HitResizeHandle(x, y)) {
                doc->GrabbedPoint = ResizeGrab;
            } else {
                G().SecondSideShown = window.SecondSide() ? 1 : 0;
                DocMouseDown(x, y, FHost.ArrowTool());
                if (FDragging || doc->GrabbedPoint >= 0) {
                    // What moves is drawn as outlines over the view, which shows the item
                    // without the objects being edited.
                    window.Dragging = true;
                    doc->FirstMoveDone = false;
                }
            }
        }
    }
    FHost.HideQuickHelp();
}

// The selection joins the update rectangle before and after the press is handled, since the press
// can change it and both the regions left and the regions taken must be drawn again. RedrawPending
// is gathered the same way and read on release.
void TEditMouse::DocMouseDown(int x, int y, bool arrow)
{
    TWorkForm *doc = Document();
    TWorkFrame *frame = Frame();
    G().UpdateRect.Clear();
    const int before = frame->GetRegionCount();
    frame->AddSelectionToUpdateRect();
    doc->RedrawPending = AnySelected(*frame);
    FDragging = frame->ShapesMouseDown(x, y, arrow);
    doc->GrabbedPoint = frame->GetHotPoint();
    // A press with a tool can append a region, which shows in the count. The old count is then its
    // index: with three regions before, the new one has index 3.
    if (frame->GetRegionCount() > before)
        InsertNewRegionName(before);
    SyncList(FDragging);
    // Neither a region nor a point was taken hold of, so the press fell on empty ground and drops
    // the selection.
    if (!FDragging && doc->GrabbedPoint == -1)
        for (TShapeRecord &r : frame->Shapes->Shapes)
            r.Selected = 0;
    frame->AddSelectionToUpdateRect();
    doc->FirstMoveDone = false;
    doc->RedrawPending = doc->RedrawPending || AnySelected(*frame);
}

// The newest region becomes the top row, so rows do not equal region indices; EditObjectProperties
// asks the list's EntryOfRegion for the row.
void TEditMouse::InsertNewRegionName(int index)
{
    if (TFormFrameProp *list = FHost.Properties())
        list->ListBoxShapes->insertItem(0, Frame()->GetRegionName(index));
}

void TEditMouse::SyncList(bool snapshotIfChanged)
{
    TWorkFrame *frame = Frame();
    if (TFormFrameProp *list = FHost.Properties(); list && frame)
        list->SyncRegionListSelection(frame->GetRegionCount() - 1, snapshotIfChanged);
}

// ---------------------------------------------------------------- move

void TEditMouse::MouseMove(TFormEditWin &window, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y)
{
    TWorkForm *doc = Document();
    TWorkFrame *frame = Frame();
    if (!doc || !frame)
        return;
    doc->SetOffset(window.ScrollX(), window.ScrollY());
    G().SecondSideShown = window.SecondSide() ? 1 : 0;
    if (!window.InDrawingArea(x, y)) {
        LeaveArea(window);
        return;
    }
    // Asked only while no button is down, so a running drag can cross the handle without being cut
    // short.
    if (!doc->ButtonDown && window.HitResizeHandle(x, y)) {
        window.setCursor(Qt::SizeAllCursor);
        return;
    }
    // ButtonDown is not asked for, because LeaveArea clears it when the pointer goes out; a resize
    // can so go on when the pointer comes back.
    if (doc->GrabbedPoint == ResizeGrab) {
        DrawResizeFrame(window, x, y);
        FPrevious = QPoint(x, y);
        return;
    }
    FLast = QPoint(x, y);
    window.ShowPointerPosition(x, y);
    const bool banding = doc->GrabbedPoint == -1 && !FDragging && doc->ButtonDown;
    if (banding && FBandDrawn)
        WipeOverlay(window);
    // A band begun with Ctrl stays away from DocMouseMove, which would read the hot point again
    // and could turn the band into the drag of a point.
    if ((FPressShift & Qt::ControlModifier) && doc->ButtonDown)
        window.unsetCursor();
    else
        window.setCursor(DocMouseMove(window, x, y, modifiers, FHost.ArrowTool() && (buttons & Qt::LeftButton)));
    // Tested again instead of using banding, because DocMouseMove may have changed GrabbedPoint in
    // between.
    if (doc->GrabbedPoint == -1 && !FDragging && doc->ButtonDown)
        DrawBand(window, x, y);
    FPrevious = QPoint(x, y);
    // The press point travels along with a region drag, so each delta covers one step: pressed at
    // 100 and moved to 103, then 107, gives 3 and 4. For a band or a dragged point it stays where
    // the button went down, as the band's corner and the click test in MouseUp need.
    if (FDragging)
        FPress = QPoint(x, y);
    window.ShowCursorOnRulers(x, y);
}

// Picks the cursor, then moves what the press took hold of; while the pointer only hovers it ends
// after the cursor. MouseUp calls it too, with a computed position, to give a clicked region its
// size.
QCursor TEditMouse::DocMouseMove(TFormEditWin &window, int x, int y, Qt::KeyboardModifiers modifiers,
                                         bool arrowDown)
{
    TWorkForm *doc = Document();
    TWorkFrame *frame = Frame();
    QCursor cursor(Qt::ArrowCursor);
    const THitResult hit = frame->HitTestCurrentShape(x, y, doc->ButtonDown);
    if (hit.Index != -1)
        cursor = hit.Kind == 2 ? ScreenCursor(crRotate) : QCursor(Qt::CrossCursor);
    else if (!FHost.ArrowTool())
        cursor = ScreenCursor(crSelNewPoint);
    else if (!doc->ButtonDown)
        cursor = QCursor(frame->Shapes->HitTestRegionsProbe(x, y, true) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    (void)arrowDown;

    if (!FDragging && !doc->ButtonDown)
        return cursor;
    // With no hot point and no region dragged the gesture is a rubber band, which MouseMove draws,
    // so nothing moves here.
    doc->GrabbedPoint = frame->GetHotPoint();
    if (doc->GrabbedPoint == -1 && !FDragging)
        return cursor;
    const QPoint delta = ScaleDragDelta(x, y, FPress.x(), FPress.y());
    bool panned = false;
    // With Shift the step is first offered to the picture inside the region; a result of 0 means
    // it was not taken and the region moves as usual. After a pan the view is rendered anew, since
    // outlines cannot show the shifted picture.
    if (modifiers & Qt::ShiftModifier)
        panned = frame->PanSelectedImage(window.Canvas(), ProgramRenderContext(), delta.x(), delta.y()) != 0;
    if (!panned) {
        frame->AddSelectionToUpdateRect();
        doc->FirstMoveDone = true;
        // Regions move by a difference, while a point goes to the pointer's own position, so only
        // the region move depends on the corrected delta.
        if (doc->GrabbedPoint == -1 && FDragging)
            frame->MoveSelectedRegions(delta.x(), delta.y());
        else if (doc->GrabbedPoint != -1 && doc->ButtonDown)
            frame->DragPoint(x, y);
        DrawDragOutlines(window);
    } else {
        window.RenderView();
    }
    return cursor;
}

// Above zoom 1 a screen step can be less than a design pixel, so steps are summed and handed out
// only when a whole zoomed pixel is due. At zoom 4, moves of 3, 4 and 1 give 0, 7 and 0: the total
// of 3 is below 4; at 7 all of it goes out and counts as 2 design pixels, or 8 on the screen; the
// total of 8 then leaves no rest. At zoom 1 or less the plain difference is returned.
QPoint TEditMouse::ScaleDragDelta(int x, int y, int lastX, int lastY)
{
    TWorkForm *doc = Document();
    int dx = x - lastX, dy = y - lastY;
    const double z = Frame() ? Frame()->Shapes->Zoom : 1.0;
    if (z > 1.0) {
        doc->DragScreenTotalX += dx;
        const int rx = doc->DragScreenTotalX - RoundInt(doc->DragDesignTotalX * z);
        dx = std::abs(rx) >= z ? rx : 0;
        doc->DragDesignTotalX += RoundInt(dx / z);
        doc->DragScreenTotalY += dy;
        const int ry = doc->DragScreenTotalY - RoundInt(doc->DragDesignTotalY * z);
        dy = std::abs(ry) >= z ? ry : 0;
        doc->DragDesignTotalY += RoundInt(dy / z);
    }
    return QPoint(dx, dy);
}

// Going out with the button down ends the gesture, but without the list update or the properties
// dialog of a release. With ButtonDown cleared, coming back with the button still held does not
// take the drag up again.
void TEditMouse::LeaveArea(TFormEditWin &window)
{
    TWorkForm *doc = Document();
    if (doc->ButtonDown) {
        WipeOverlay(window);
        doc->ButtonDown = false;
        Frame()->EndShapeEdit(false, false);
        if (doc->GrabbedPoint != ResizeGrab)
            doc->GrabbedPoint = -1;
        // What the drag did so far stays; it is shown with its objects again.
        if (window.Dragging || FDragging) {
            FDragging = false;
            window.Dragging = false;
            window.RedrawBoth();
        }
    }
    window.unsetCursor();
    window.ShowCursorOnRulers(-1, -1);
}

// ---------------------------------------------------------------- what follows the pointer

void TEditMouse::WipeOverlay(TFormEditWin &window)
{
    // FOverlay is emptied after the area is restored, so a further call does nothing and callers
    // need not know whether anything is drawn.
    if (!FOverlay.isEmpty())
        window.RestoreView(FOverlay);
    FOverlay = QRect();
    FBandDrawn = false;
}

// Must cover all that DrawDragOutlines paints, as anything outside it would stay behind when the
// overlay is wiped.
QRect TEditMouse::SelectionScreenRect() const
{
    const TWorkFrame *frame = Frame();
    const TBezierShapes &shapes = *frame->Shapes;
    const QPoint origin(shapes.DrawOffsetX + shapes.ScrollOriginX, shapes.DrawOffsetY + shapes.ScrollOriginY);
    QRect all;
    for (int i = 0; i < shapes.Count; ++i) {
        if (!shapes.Shapes[size_t(i)].Selected)
            continue;
        const auto [first, last] = shapes.ShapeRange(i);
        QRect r;
        for (int k = first; k <= last && k < int(shapes.Points.size()); ++k) {
            const QPoint p = shapes.ToZoomed(i, shapes.Points[size_t(k)]) + origin;
            r = r.isNull() ? QRect(p, QSize(1, 1)) : r.united(QRect(p, QSize(1, 1)));
        }
        // A turned rectangle or ellipse reaches as far as its half diagonal around the centre.
        const int reach = RoundInt(std::hypot(r.width(), r.height()) / 2.0) + 1;
        // Points spanning 30 by 40 pixels have a diagonal of 50, so reach is 26 and the square 53
        // wide and high; the margin on both sides makes it 101.
        r = QRect(r.center() - QPoint(reach, reach), QSize(2 * reach + 1, 2 * reach + 1));
        all = all.isNull() ? r : all.united(r);
    }
    return all.adjusted(-OverlayMargin, -OverlayMargin, OverlayMargin, OverlayMargin);
}

void TEditMouse::DrawDragOutlines(TFormEditWin &window)
{
    WipeOverlay(window);
    TWorkFrame *frame = Frame();
    TDc &dc = window.Canvas();
    // Only the selection follows the pointer; the rest of the item stays as the view shows it.
    frame->DrawOutlines(dc, ProgramRenderContext(), 1, false, true, FDragging);
    // Measured after the regions have moved, so it fits the outlines just drawn; their former
    // place was restored by the wipe above.
    FOverlay = SelectionScreenRect();
    window.CanvasChanged();
}

void TEditMouse::DrawBand(TFormEditWin &window, int x, int y)
{
    TDc &dc = window.Canvas();
    // The pointer may lie left of or above the press, so the corners are put in order first. A
    // QRect's right and bottom are its last pixels inside, hence the 1 added below.
    const QRect band = QRect(FPress, QPoint(x, y)).normalized();
    dc.DrawFocusRect(band.left(), band.top(), band.right() + 1, band.bottom() + 1);
    FOverlay = band.adjusted(-1, -1, 1, 1);
    FBandDrawn = true;
    window.CanvasChanged();
}

void TEditMouse::DrawResizeFrame(TFormEditWin &window, int x, int y)
{
    WipeOverlay(window);
    int width = 0, height = 0;
    // The new size is stored at each step, with the button still down, so the release has only to
    // lay out the windows. When the handle yields no size, the old frame is drawn again.
    if (window.FrameSizeForHandle(x, y, width, height)) {
        TTessaroGlobals &g = G();
        g.Param.FrameWidth = width;
        g.Param.FrameHeight = height;
        TWorkForm *doc = Document();
        if (TQvCustomBitmapForm *sheet = GlobalSheetLayout();
            sheet && doc->CurrentFrame >= 0 && doc->CurrentFrame < sheet->PlacementCount()) {
            TBitmapPlacement &p = sheet->PlacementAt(doc->CurrentFrame);
            // Any angle but 0 counts as turned and swaps the sides: an item 300 wide and 200 high
            // is stored with Width 200 and Height 300.
            const bool turned = p.Angle != 0;
            p.Width = turned ? height : width;
            p.Height = turned ? width : height;
        }
    }
    const QRect frameRect = window.GetFrameRect();
    TDc &dc = window.Canvas();
    dc.DrawFocusRect(frameRect.left(), frameRect.top(), frameRect.right() + 1, frameRect.bottom() + 1);
    FOverlay = frameRect.adjusted(-4, -4, 4, 4);
    window.CanvasChanged();
}

// ---------------------------------------------------------------- release

void TEditMouse::MouseUp(TFormEditWin &window, Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y)
{
    TWorkForm *doc = Document();
    TWorkFrame *frame = Frame();
    if (!doc || !frame)
        return;
    // A left release goes on even after LeaveArea has cleared ButtonDown. The release of another
    // button goes on only during a left press, and then ends that gesture.
    if (button != Qt::LeftButton && !doc->ButtonDown)
        return;
    if (button == Qt::LeftButton)
        LastReleaseSide = window.SecondSide() ? 1 : 0;
    if (QWidget::mouseGrabber() == &window)
        window.releaseMouse();
    const bool arrow = FHost.ArrowTool();
    if (doc->GrabbedPoint == ResizeGrab) {
        WipeOverlay(window);
        G().UpdateRect.Clear();
        // The resize is over before both windows draw again: a grabbed point would have the
        // frame drawn as outlines only.
        doc->ButtonDown = false;
        doc->GrabbedPoint = -1;
        FHost.ShowScreen();
        doc->RedrawPending = false;
    } else {
        WipeOverlay(window);
        const int tool = FHost.ShapeTool();
        // Less than 4 pixels both ways counts as a click: 3 across and 3 down does, 4 across does
        // not. The zoom is passed on as the number of inches, so the result is in screen pixels
        // like x and y.
        if (!arrow && tool != skCurve && tool != skPolygon && std::abs(x - FPress.x()) < 4 &&
            std::abs(y - FPress.y()) < 4) {
            // A click makes a region one inch wide and high.
            const int inch = InchesToDesignPixels(frame->Shapes->Zoom);
            x += inch;
            y += inch;
            // ButtonDown is still set, so this move drags the new region's grabbed point; the
            // outlines it draws are wiped at once.
            DocMouseMove(window, x, y, {}, false);
            WipeOverlay(window);
        }
        const bool edited = doc->GrabbedPoint != -1 || FDragging;
        DocMouseUp(x, y, arrow, FPress.y(), FPress.x());
        // A region made with a tool gets its snapshot only after OK in the dialog below, so making
        // it and setting its properties are one undo step.
        if (window.InDrawingArea(x, y) && arrow && edited)
            TWorkForm::TakeSnapshot(*doc);
    }
    doc->ButtonDown = false;
    doc->GrabbedPoint = -1;
    FDragging = false;
    FPressShift = {};
    if (window.Dragging || doc->RedrawPending) {
        window.Dragging = false;
        window.RedrawBoth();
    }
    if (!arrow) {
        if (FHost.MaskShown() && !G().ContoursFixed)
            window.RedrawBoth();
        const int insert = FHost.InsertTool();
        FHost.QuickHelp(insert == 2 ? QStringLiteral("imagewin")
                                    : insert == 1 ? QStringLiteral("textwin") : QStringLiteral("objectprop"));
        // The dialog is modal and runs after the release state was reset.
        if (EditObjectProperties(LastReleaseSide != 0, false)) {
            TWorkForm::TakeSnapshot(*doc);
            FHost.RepaintEditWindows();
        } else {
            // Cancel takes the new region back, relying on it still being the selection.
            DeleteSelectedRegions();
        }
        FHost.ResetToolButtons();
    }
}

// The press position is passed with y before x.
void TEditMouse::DocMouseUp(int x, int y, bool arrow, int pressY, int pressX)
{
    TWorkForm *doc = Document();
    TWorkFrame *frame = Frame();
    frame->EndShapeEdit(false, false);
    if (arrow && !FDragging && frame->GetSelectedIndex() == -1)
        frame->SelectInRect(pressX, pressY, y, x);
    doc->ButtonDown = false;
    SyncList(doc->GrabbedPoint == -1);
    doc->RedrawPending = doc->RedrawPending || AnySelected(*frame);
    frame->AddSelectionToUpdateRect();
    // Totals left over would enter the first step of the next drag at a zoom above 1.
    doc->DragDesignTotalX = doc->DragDesignTotalY = 0;
    doc->DragScreenTotalX = doc->DragScreenTotalY = 0;
}

void TEditMouse::DoubleClick(TFormEditWin &, int, int)
{
    // Qt delivers the second press of a double click as this event alone, so no later press
    // is to be dropped.
    TWorkFrame *frame = Frame();
    if (!frame || frame->GetSelectedIndex() < 0)
        return;
    int kind = 0;
    // These four kinds open the image for editing; other kinds, and a region for which no kind is
    // reported, get the properties instead.
    const bool editable = frame->GetSelectedEditKind(kind) && (kind == 3 || kind == 6 || kind == 7 || kind == 8);
    if (editable) {
        FHost.EditCurrentImage();
        FHost.HideQuickHelp();
    } else {
        FHost.PropertiesCommand();
    }
}

// ---------------------------------------------------------------- region commands

bool TEditMouse::EditObjectProperties(bool secondSide, bool keepList)
{
    TWorkFrame *frame = Frame();
    if (!frame)
        return false;
    const bool ok = frame->EditObjectProperties(secondSide);
    TFormFrameProp *list = FHost.Properties();
    // The first selected region has its name refreshed in the list whether the dialog was
    // confirmed or not. The row is checked because the list need not hold the region.
    if (!keepList && list) {
        for (int i = 0; i < frame->GetRegionCount(); ++i)
            if (frame->IsRegionSelected(i)) {
                const int entry = list->EntryOfRegion(i);
                if (entry >= 0 && entry < list->ListBoxShapes->count()) {
                    list->ListBoxShapes->item(entry)->setText(frame->GetRegionName(i));
                    list->ListBoxShapes->item(entry)->setSelected(true);
                }
                break;
            }
    }
    if (ok) {
        if (list)
            list->ShowShapeInfo();
        FHost.ResetToolButtons();
    }
    return ok;
}

void TEditMouse::DeleteSelectedRegions()
{
    TWorkFrame *frame = Frame();
    if (!frame || G().PlacingMode)
        return;
    frame->AddSelectionToUpdateRect();
    frame->DeleteSelectedRegions(false);
    // Deleting can shift the indices of the remaining regions, so the list is filled anew rather
    // than losing single rows.
    if (TFormFrameProp *list = FHost.Properties())
        list->FillRegionList();
    G().UpdateRect.Clear();
    FHost.RepaintEditWindows();
}

bool TEditMouse::ArrowKey(int key, Qt::KeyboardModifiers modifiers)
{
    TWorkForm *doc = Document();
    TWorkFrame *frame = Frame();
    // Arrow keys can arrive with the keypad flag, which must not count as a modifier. Ctrl or Alt
    // leaves the key untaken.
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
    if (!doc || !frame || G().PlacingMode || doc->ButtonDown || (mods != Qt::NoModifier && mods != Qt::ShiftModifier))
        return false;
    const int step = mods == Qt::ShiftModifier ? 10 : 1;
    QPoint d;
    switch (key) {
    case Qt::Key_Left: d = QPoint(-step, 0); break;
    case Qt::Key_Right: d = QPoint(step, 0); break;
    case Qt::Key_Up: d = QPoint(0, -step); break;
    case Qt::Key_Down: d = QPoint(0, step); break;
    default: return false;
    }
    // Without a selection the key is left to others and no empty undo step is recorded.
    if (!AnySelected(*frame))
        return false;
    MoveSelectionBy(d.x(), d.y(), true);
    if (TFormFrameProp *list = FHost.Properties())
        list->UpdateCornerFields(false);
    TWorkForm::TakeSnapshot(*doc);
    return true;
}

void TEditMouse::MoveSelectionBy(int dx, int dy, bool repaint)
{
    TWorkFrame *frame = Frame();
    if (!frame)
        return;
    TTessaroGlobals &g = G();
    // The global side is switched to that of the current region for the move alone and put back
    // before the repaint. Without a current region the first side is used.
    const uint8_t keptSide = g.SecondSideShown;
    const int current = frame->GetSelectedIndex();
    const int kind = current >= 0 ? frame->GetObjectKind(current) : 0;
    g.SecondSideShown = (kind == okLine2 || kind == okText2 || kind == okImage2) ? 1 : 0;
    frame->MoveSelectionInDesignPixels(dx, dy);
    g.SecondSideShown = keptSide;
    if (repaint)
        FHost.RepaintEditWindows();
}
