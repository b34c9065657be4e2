#pragma once
// TBitmapForm: the program's one sheet layout in placing mode. It draws the placements of the
// open document into the edit window's picture, answers the edit windows' mouse (hit test,
// click and band selection, dragging), copies and pastes placements, deletes them with their
// frames, moves them to the front or the back, fills the paper with copies of one item and
// fits or centres an item on an extra paper. The placement index is the document's frame
// index; every operation that adds or removes placements has the document add or remove the
// matching frames through the host. While it exists it is the open document's sheet layout
// window (GlobalSheetLayout).
#include "document/form/QvCustomBitmapForm.h"
#include "document/form/SheetArithmetic.h"
#include "document/form/WorkFormLinks.h"

#include <QRect>
#include <Qt>

#include <memory>
#include <vector>

class TBitmapSmart;
class TDc;
class TQvCustomForm;

// An edit window as the sheet layout uses it in placing mode.
class TSheetWindow {
public:
    virtual ~TSheetWindow() = default;
    // Horizontal offset (page origin plus scroll position) and vertical offset.
    virtual QPoint PageOffset() const = 0;
    virtual QSize ClientSize() const = 0;
    // The window's own canvas, for what is drawn straight onto it (band, dragged frames); it
    // keeps its pen between calls.
    virtual TDc &Canvas() = 0;
    // The canvas was drawn on.
    virtual void CanvasChanged() = 0;
    virtual bool InPageArea(int x, int y) const = 0;
    // The position display, (-1, -1) outside the page; the window's cursor feedback follows.
    virtual void ShowPosition(int x, int y) = 0;
    virtual void SetSheetCursor(Qt::CursorShape shape) = 0;
};

// What the sheet layout asks of the program around it: the open document and its frame
// commands, the main window's view and commands, the edit windows.
class TSheetLayoutHost {
public:
    virtual ~TSheetLayoutHost() = default;
    virtual TQvCustomForm *Document() = 0;
    virtual TSheetWindow *MainView() = 0;
    virtual TSheetWindow *SecondSideView() = 0;   // null while there is none
    virtual double Zoom() const = 0;              // the main window's zoom
    virtual int DisplayUnit() const = 0;          // 0 millimetres, 1 inches, 2 design pixels
    virtual void Redraw() = 0;
    // The popup menu of the edit windows: the placing menu or none.
    virtual void SetPlacingPopup(bool placingMenu) = 0;
    virtual void FrameListSelectCurrent() = 0;
    virtual void RefreshFrameList() = 0;
    // The main window's frame commands follow whether the document has a current frame.
    virtual void UpdateFrameCommands(bool hasCurrentFrame) = 0;
    virtual void EnableEditFrame(bool enabled) = 0;
    // The main window's copy and paste commands in placing mode: the document copies or
    // appends the frames and the sheet layout its placements.
    virtual void CopyCommand() = 0;
    virtual void PasteCommand() = 0;
    // The document deletes its current frame, exchanges two frames, is marked modified,
    // applies its extra paper again.
    virtual void DeleteCurrentFrame() = 0;
    virtual void ExchangeFrames(int a, int b) = 0;
    virtual void MarkModified() = 0;
    virtual void ApplyExtraPaper() = 0;
};

// An entry of the copy buffer; the pictures are kept beside it.
struct TCopiedPlacement {
    int32_t Width = 0, Height = 0, Left = 0, Top = 0, Angle = 0;
    bool HasContour = false;
};

class TBitmapForm : public TQvCustomBitmapForm {
public:
    static constexpr int NoPosition = -1000;
    static constexpr int NoBound = -100;

    explicit TBitmapForm(TSheetLayoutHost &host);
    ~TBitmapForm() override;

    // ---- mouse of the edit windows ----
    void PlacingMouseDown(TSheetWindow &sender, Qt::MouseButton button, int x, int y);
    void PlacingMouseMove(TSheetWindow &sender, int x, int y);
    void PlacingMouseUp(TSheetWindow &sender, Qt::MouseButton button, int x, int y);

    // ---- drawing ----
    void DrawSheet(TDc &target, bool marks, double zoom);
    void DrawPlacement(TDc &target, int index, bool marks, double zoom);
    void DrawSelectionFrames(TDc &dc, double zoom);
    QRect PlacementScreenRect(int index, double zoom) const;

    // ---- hit test and selection ----
    int HitTestPlacement(int x, int y);
    void SelectInRect(int x, int y);
    void DrawRubberBand(int x, int y, bool eraseOnly);
    void MovePlacements(int x, int y, double zoom);
    void EndDrag();

    // ---- commands ----
    void DeleteSelectedPlacements();
    void KeepSelectedOnly();
    bool CopySelectedPlacements();
    void PastePlacements();
    void ClearCopyBuffer();
    void BringSelectedPlacementsToFront();
    void ReorderPlacements(bool value);
    void RotatePlacementAndRedraw(int index, int side, bool redraw);

    // ---- margins and copies ----
    void ReadMargins();
    void MakeCopies(bool showDialog);
    void LayoutCopies();
    void FillRemaining(int gv, int gh, int h, int w, const TCopyGrid &grid);
    bool FitOnExtraPaper(bool apply);
    bool CenterOnExtraPaper();
    void PageSizePx(int &width, int &height) const;

    // ---- update area ----
    void AddSelectedToBounds();
    void UpdateRectFromSelection();
    void AddPlacementToUpdateRect(int index);

    // ---- state, as the rest of the program reads it ----
    std::vector<TCopiedPlacement> CopyBuffer;
    int32_t SelLeft = NoBound, SelTop = NoBound, SelRight = NoBound, SelBottom = NoBound;
    std::vector<std::unique_ptr<TBitmapSmart>> CopiedFirstSides;
    std::vector<std::unique_ptr<TBitmapSmart>> CopiedSecondSides;
    bool Banding = false;
    bool Dragging = false;
    int32_t LastX = NoPosition, LastY = NoPosition;
    int32_t BandEndX = NoPosition, BandEndY = NoPosition;
    TSheetMargins Margins;

private:
    TQvCustomForm &Doc() const;
    bool SecondSideCurrent() const;
    // The edit window in use: the second-side window while the second side is current and that
    // window exists, else the main one.
    TSheetWindow &WindowInUse() const;
    QPoint DesignPoint(int x, int y) const;
    void SetCurrentSideFor(const TSheetWindow &sender);
    int UpdateMargin() const;
    void GrowBounds(int left, int top, int right, int bottom);
    void TurnOnBothSides(int index, bool redraw);

    TSheetLayoutHost &FHost;
    // What the open document sees of the sheet layout, installed while the layout exists.
    class TDocumentLink;
    std::unique_ptr<TDocumentLink> FLink;
    std::unique_ptr<TSheetLayoutWindowScope> FLinkScope;   // the document's sheet layout window while this lives
};
