#pragma once
// TEditMouse: the mouse editing of edit mode. The edit windows hand it their presses, moves and
// releases; it turns them into edits of the open document's current item through the item's
// region geometry: selecting by click and rubber band, moving the selection, dragging points and
// handles, creating regions with the shape and insert tools (then the object-properties dialog),
// panning a picture with Shift, resizing the item by its handle, and an undo snapshot after each
// change.
//
// What follows the pointer (the rubber band, the outlines of what is dragged, the resize frame)
// is drawn into the window's shown picture and wiped again from its view picture; nothing is
// drawn on the screen outside paint events. The view itself is rendered again on release.
#include "editor/FormEditWin.h"

#include <QCursor>
#include <QPoint>
#include <QRect>
#include <QString>

class TFormFrameProp;
class TWorkForm;
class TWorkFrame;

// What the mouse editing needs of the main window.
class TEditMouseHost {
public:
    virtual ~TEditMouseHost() = default;
    // The arrow tool is chosen (the arrow button's tag is 1).
    virtual bool ArrowTool() const = 0;
    // 0 none, 1 insert text, 2 insert image.
    virtual int InsertTool() const { return 0; }
    // The current shape kind: 0 arrow, 1 line, 2 rectangle, 3 ellipse, 4 rounded rectangle,
    // 5 curve, 6 polygon (the insert tools use 2).
    virtual int ShapeTool() const = 0;
    virtual bool MaskShown() const { return false; }
    // The arrow tool again and shape kind 0.
    virtual void ResetToolButtons() {}
    // The properties window of edit mode, null while there is none.
    virtual TFormFrameProp *Properties() { return nullptr; }
    virtual void PropertiesCommand() {}
    virtual void EditCurrentImage() {}
    // The context menu for the region under a right press.
    virtual void PrepareContextMenu() {}
    virtual void QuickHelp(const QString &) {}
    virtual void HideQuickHelp() {}
    // Both edit windows lay out again (after the item was resized).
    virtual void ShowScreen() {}
    virtual void RepaintEditWindows() {}
};

class TEditMouse : public TEditWinMouseHandler {
public:
    explicit TEditMouse(TEditMouseHost &host);

    // The document edited; the open document when none is set.
    void SetDocument(TWorkForm *document) { FDocument = document; }
    TWorkForm *Document() const;

    void MouseDown(TFormEditWin &window, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y) override;
    void MouseMove(TFormEditWin &window, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y) override;
    void MouseUp(TFormEditWin &window, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y) override;
    void DoubleClick(TFormEditWin &window, int x, int y) override;

    // ---- the document's part ----
    // The drag delta in screen pixels, corrected at zoom above 1 so that the design position
    // never drifts from the pointer.
    QPoint ScaleDragDelta(int x, int y, int lastX, int lastY);
    // Moves the selection by an offset in design pixels (the arrow keys, the corner fields),
    // the regions held whole within the 16-bit coordinates.
    void MoveSelectionBy(int dx, int dy, bool repaint);
    // The arrow keys move the selection by one design pixel, ten with Shift, as one undo step;
    // true when the key was taken.
    bool ArrowKey(int key, Qt::KeyboardModifiers modifiers);
    // The object-properties dialog for the current region; true on OK.
    bool EditObjectProperties(bool secondSide, bool keepList);
    void DeleteSelectedRegions();

    // The side of the last left release (0 first, 1 second).
    uint8_t LastReleaseSide = 0;
    // What is in progress, for the window and the tests.
    bool Dragging() const { return FDragging; }
    bool BandDrawn() const { return FBandDrawn; }
    // The part of the window drawn over the view now (empty when nothing is).
    QRect OverlayRect() const { return FOverlay; }

private:
    TWorkFrame *Frame() const;
    void DocMouseDown(int x, int y, bool arrow);
    QCursor DocMouseMove(TFormEditWin &window, int x, int y, Qt::KeyboardModifiers modifiers, bool arrowDown);
    void DocMouseUp(int x, int y, bool arrow, int pressY, int pressX);
    void SyncList(bool snapshotIfChanged);
    void InsertNewRegionName(int index);
    void WipeOverlay(TFormEditWin &window);
    void DrawDragOutlines(TFormEditWin &window);
    void DrawBand(TFormEditWin &window, int x, int y);
    void DrawResizeFrame(TFormEditWin &window, int x, int y);
    QRect SelectionScreenRect() const;
    void LeaveArea(TFormEditWin &window);
    int NewObjectKind(const TFormEditWin &window) const;

    TEditMouseHost &FHost;
    TWorkForm *FDocument = nullptr;
    QPoint FPress, FLast, FPrevious;
    bool FDragging = false;
    Qt::KeyboardModifiers FPressShift;
    bool FBandDrawn = false;
    QRect FOverlay;
};
