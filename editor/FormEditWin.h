#pragma once
// TFormEditWin: the editor's drawing surface inside the main window. In edit mode it shows the
// current frame of the open document with its border and resize handle; in placing mode the
// whole sheet, drawn by the sheet layout. It carries the two rulers, the two scroll bars and
// the optional grid, mask and printable area.
//
// The view is rendered into an off-screen picture (the view picture) and copied into the
// shown picture, which paint events copy onto the screen. Whatever is drawn over the view for
// a moment (the rubber band, frames being dragged, the resize rectangle) goes into the shown
// picture through Canvas() and is wiped by RestoreView(); nothing is drawn on the screen
// outside paint events. A scroll by a few lines moves both pictures and renders only the strip
// that came into view.
//
// There are one or two instances; the main window arranges them and tells them the view
// settings they share (TEditViewSettings). The mouse of edit mode goes to the installed
// TEditWinMouseHandler, in placing mode to the sheet layout.
#include "document/form/EditViewArithmetic.h"
#include "editor/FramePlacing.h"
#include "foundation/pictures/BitmapSmart.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class QScrollBar;
class TDc;
class TEditRuler;
class TFormEditWin;
class TQvCustomForm;
class TWorkForm;

// What the main window shares with its edit windows.
struct TEditViewSettings {
    double Zoom = 1.0;
    int PageWidthZ = 0, PageHeightZ = 0;   // the page at the zoom, screen pixels
    int Unit = vuMillimeters;
    bool GridShown = false;
    bool RulersShown = true;
    bool MaskShown = false;
    bool PrintableShown = false;
    bool HorizontalSplit = false;
    // The colour of the windows in placing mode (around the sheet).
    QRgb PlacingColour = 0x808080;
    // The pointer position for the main window's labels.
    std::function<void(const QString &, const QString &)> ShowPosition;
    // A double click on a placement in placing mode (the placement's frame is current).
    std::function<void()> PlacementDoubleClicked;
    // The context menu asked for over a window (global position).
    std::function<void(const QPoint &)> ContextMenu;
    // Marks the printable area (placing mode): canvas, draw left, zoom, draw top, scroll x, y.
    std::function<void(TDc &, int, float, int, int, int)> DrawPrintableArea;
};

// Mouse editing of edit mode. The handler draws what follows the pointer into the window's
// shown picture (TFormEditWin::Canvas, wiped again by RestoreView) and asks for a new render
// of the view (RenderView) when the document changed.
class TEditWinMouseHandler {
public:
    virtual ~TEditWinMouseHandler() = default;
    virtual void MouseDown(TFormEditWin &window, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y) = 0;
    virtual void MouseMove(TFormEditWin &window, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y) = 0;
    virtual void MouseUp(TFormEditWin &window, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y) = 0;
    virtual void DoubleClick(TFormEditWin &, int, int) {}
};

class TFormEditWin : public QWidget, public TSheetWindow {
public:
    TFormEditWin(TEditViewSettings &settings, bool secondSide, QWidget *parent);
    ~TFormEditWin() override;

    // The document shown, and the sheet layout of placing mode (either may be null).
    void SetDocument(TQvCustomForm *document, TBitmapForm *sheet);
    TQvCustomForm *Document() const { return FDocument; }
    // The other window, which follows this one's scrolling (null when there is none).
    void SetPartner(TFormEditWin *partner) { FPartner = partner; }
    TFormEditWin *Partner() const { return FPartner; }
    void SetSecondSide(bool on) { FSecondSide = on; }
    bool SecondSide() const { return FSecondSide; }
    void SetMouseHandler(TEditWinMouseHandler *handler) { FMouse = handler; }
    // On while regions are being moved: the frame is drawn without its objects.
    bool Dragging = false;

    // Lays out rulers, scroll bars and the drawing area for the current zoom and mode, then
    // applies the scroll positions and renders the view.
    void ShowScreen();
    // Renders the view (the whole drawing area, or the part given in window pixels) and shows
    // it. The document's update rectangle, when set, limits the frame's drawing.
    void RenderView(const QRect &part = QRect());
    void ShowRulers(bool on);
    // Both windows render (this one first).
    void RedrawBoth();
    // The horizontal and vertical scroll positions (millimetres) as the scroll bars hold them.
    void ScrollTo(int horizontal, int vertical);
    int HorizontalPosition() const;
    int VerticalPosition() const;
    int HorizontalMaximum() const;
    bool HorizontalBarVisible() const;
    bool VerticalBarVisible() const;

    // ---- for mouse editing ----
    // The shown picture's canvas: drawn over the view until RestoreView. Call CanvasChanged
    // after drawing.
    TDc &Canvas() override;
    void CanvasChanged() override;
    // The view back over what was drawn on the canvas (all of it, or a part).
    void RestoreView(const QRect &part = QRect());
    const QImage &ShownPicture() const { return FShown; }
    // Design point to window point and back (edit mode, this window's side).
    QPoint DesignToWindow(QPointF design) const;
    QPointF WindowToDesign(QPoint window) const;
    QRect GetFrameRect() const;
    bool HitResizeHandle(int x, int y) const;
    // The frame size (design pixels) that dragging the handle to (x, y) gives; false when it is
    // not allowed (10 mm at least, below the larger page side).
    bool FrameSizeForHandle(int x, int y, int &width, int &height) const;
    bool InDrawingArea(int x, int y) const;
    void ShowPointerPosition(int x, int y);
    void ShowCursorOnRulers(int x, int y);
    const TEditViewLayout &Layout() const { return FLayout; }
    int ScrollX() const { return FScrollX; }
    int ScrollY() const { return FScrollY; }
    const TEditViewSettings &Settings() const { return FSettings; }

    // ---- TSheetWindow (placing mode) ----
    QPoint PageOffset() const override;
    QSize ClientSize() const override { return size(); }
    bool InPageArea(int x, int y) const override { return InDrawingArea(x, y); }
    void ShowPosition(int x, int y) override;
    void SetSheetCursor(Qt::CursorShape shape) override { setCursor(shape); }

    QScrollBar *VerScrollBar = nullptr;
    QScrollBar *GorScrollBar = nullptr;
    TEditRuler *PaintGorRuler = nullptr;
    TEditRuler *PaintVerRuler = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    bool Placing() const;
    TEditViewInput ViewInput() const;
    void GorScrollBarScroll(int position);
    void VerScrollBarScroll(int position);
    void ApplyScroll(int scrollX, int scrollY);
    void ScrollPictures(int dx, int dy);
    void RenderInto(const QRect &part);
    void DrawGrid(TDc &dc, const QRect &part);
    void FillMargins(TDc &dc);
    void DrawFrameBorder(TDc &dc);
    void EnsurePictures();
    QRect DrawingArea() const;

    TEditViewSettings &FSettings;
    bool FSecondSide;
    TQvCustomForm *FDocument = nullptr;
    TBitmapForm *FSheet = nullptr;
    TFormEditWin *FPartner = nullptr;
    TEditWinMouseHandler *FMouse = nullptr;
    TEditViewLayout FLayout;
    int FScrollX = 0, FScrollY = 0;
    bool FLaidOut = false;
    QSize FLaidOutSize;
    bool FFollowing = false;
    int FRulerSize = EditRulerSize;
    // The rendered view (the frame's pictures draw over it, so it is their background) and
    // the shown picture.
    TBitmapSmart FView;
    QImage FShown;
    std::unique_ptr<TDc> FCanvas;
};

// A ruler of the edit window: ticks and labels of the display unit, and the pointer mark.
class TEditRuler : public QWidget {
public:
    TEditRuler(Qt::Orientation orientation, QWidget *parent);
    // The design origin along the ruler and the view it measures.
    void SetScale(int originPx, double zoom, int unit);
    void SetMark(int position);
    int Mark() const { return FMark; }

protected:
    void paintEvent(QPaintEvent *event) override;
    // The pointer over the horizontal ruler only takes the marks away.
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    Qt::Orientation FOrientation;
    int FOrigin = 0;
    double FZoom = 1.0;
    int FUnit = vuMillimeters;
    int FMark = -1;
};
