#pragma once
// One open picture of the image editor as model code: its layers, background, stroke buffer,
// selection, view and undo history, and what it carries out after every step: the change
// application in the fixed order of the change bits, the history copy of the current tool
// (change bit 2), undo and redo, the close query, and the routing of mouse and key steps to the
// active tools and the selection.
//
// The document window derives from it and shows it; the windowless document of the scripts and
// the developers' tool derives from it too. What only a window has (scroll bars, repaints, the
// cursor, the main window's refreshes) is reached through the virtual functions below; each
// has a default that does without.
#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/ConnectorObject.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/ImageHistory.h"
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/ViewRendering.h"
#include "platform/imaging/Bitmap32.h"
#include "platform/imaging/LBitmap.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <memory>
#include <vector>

class TEditDocument {
public:
    explicit TEditDocument(TConnectorObject &Context);
    virtual ~TEditDocument();
    TEditDocument(const TEditDocument &) = delete;
    TEditDocument &operator=(const TEditDocument &) = delete;

    // Document.
    TLayerList Layers;
    int CurrentLayer = -1;
    bool Modified = false;
    QString FileName;
    int DocumentID = 0;
    TViewRec View;
    TViewRec NavigatorView;
    float Zoom = 1;
    QPoint ZoomPoint;
    float FitScale = 1;
    TBitmap32 ViewBitmap;
    LBitmap StrokeBuffer;
    QRect StrokeRect;
    std::unique_ptr<TBitmap32> CompositeCopy;
    TBackGround Background;
    std::unique_ptr<TSelectionObject> Selection;

    // Change application and history.
    void ApplyChanges();
    // Offers an executed action to the history; it takes the action when its CanUndo is set.
    bool PushHistory(std::unique_ptr<TActionObject> &Action);
    void UndoStep();
    void RedoStep();
    bool CanUndo() const { return FHistory.CanUndo(); }
    bool CanRedo() const { return FHistory.CanRedo(); }
    void ClearHistory() { FHistory.Clear(); }
    const TImageHistory &History() const { return FHistory; }
    int HistoryIndex() const { return FHistory.Index(); }
    int RedoCount() const { return FHistory.RedoCount(); }

    // Asks about pending edits and unsaved changes; true when the document may close.
    virtual bool CloseQuery();

    // The new document the file-open command loaded into the context.
    void SetupNewDocument();
    void AddBackgroundLayer();
    void UpdateFitScale();
    // Takes current layer, modified flag and the views back from the context after a step.
    void PullConnectorState();
    // Copies this document's state into the context (the document part of the main window's
    // SyncConnector).
    void CopyStateToConnector();
    // Makes this document the one the context works on.
    virtual void MakeCurrent();
    bool HasValidLayer() const;

    // Mouse and key steps as the document window routes them: to every active tool, then to
    // the selection when it is the active tool, each followed by the change application. The
    // point is a client point of the view.
    enum TMouseStep { msDown, msMove, msUp };
    void RouteMouse(TMouseStep Step, TMouseButton Button, TShiftState Shift, const QPoint &Client);
    void RouteDoubleClick();
    // False when the document has no layer to take the key.
    bool RouteKey(quint16 &Key, TShiftState Shift);

    // View. The defaults are those of a document without a window.
    virtual QSize ClientSize() const;
    virtual void SetZoom(const QPoint &Point, float Scale);
    void FullRepaint();
    virtual void Present() { C().View = View; }
    void PartialRepaint(const QRect &R);
    virtual void RenderNavigator() {}
    // Renders the screen image when it is stale and no stroke is being painted (a stroke
    // updates it rectangle by rectangle), as the next paint does.
    void EnsureRendered();

    TConnectorObject &Context() const { return FContext; }
    // The scroll positions of the view (a window's are its scroll bars').
    virtual int ScrollPosX() const { return FScrollX; }
    virtual int ScrollPosY() const { return FScrollY; }

protected:
    TConnectorObject &C() const { return FContext; }
    TViewScene Scene() const;
    // Where the picture lies in the client area at the present scroll position; ViewBitmap
    // takes the client size.
    virtual void PlaceInClient();
    // The layers (and, while a stroke is painted, the stroke buffer) rendered into ViewBitmap.
    void RenderLayers(bool WithStroke = true);
    // A client rectangle of the screen image changed.
    virtual void UpdateClientRect(const QRect &R) { (void)R; }
    // After every change application.
    virtual void ChangesApplied() {}
    // The screen image is stale and is rendered before it is shown next.
    virtual void Invalidate() { FViewStale = true; }
    virtual void SetScrollPositions(int X, int Y);
    virtual void CloseDocument() {}
    virtual void PrepareClient() {}
    virtual TColor32 ButtonFace() const { return 0xFFF0F0F0u; }
    virtual void ShowCursor(int Number) { (void)Number; }
    // The hourglass while a press or a release does its work (a fill, a stamp, a wand click).
    virtual void SetBusy(bool On) { (void)On; }
    void ResetStrokeBuffer();
    void PushToolHistory();
    // Leaves the context without this document's layers, selection and bitmaps.
    void DetachFromConnector();

    // What the editor around the document does.
    virtual std::vector<TMouseAction *> MouseTools() { return {}; }
    virtual TMouseAction *CurrentTool() { return nullptr; }
    virtual void SyncEditor() { CopyStateToConnector(); }
    virtual void UpdateActionStates() {}
    virtual void FillLayerCombo() {}
    virtual void AskClearHistory();
    virtual void FormKeyDown(quint16 &Key, TShiftState Shift) { (void)Key, (void)Shift; }
    virtual void SetColorSwatches(TColor32 Fore, TColor32 Back) { (void)Fore, (void)Back; }
    virtual bool ResolvePendingEdits() { return true; }
    virtual bool IsRecordingScript() const { return false; }
    virtual void AddRecordedStep(std::unique_ptr<TActionObject> Step) { (void)Step; }
    virtual TBitmap32 *NavigatorBitmap() { return nullptr; }
    virtual void ShowStatus(int Status);
    // This document is the one the context and the editor work on.
    virtual bool IsCurrentDocument() const { return C().Layers == &Layers; }

    bool FViewStale = true;  // the layers must be rendered again before they are shown
    int FScrollX = 0;        // the scroll positions of a document without scroll bars
    int FScrollY = 0;

private:
    TConnectorObject &FContext;
    TImageHistory FHistory;
};

// The client size of a document without a window.
constexpr int WindowlessClientWidth = 1280;
constexpr int WindowlessClientHeight = 1024;
