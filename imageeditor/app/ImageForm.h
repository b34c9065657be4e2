#pragma once
// The document window of the image editor: one picture with its layers, selection, background
// and undo history, shown at the current zoom inside the main window. Mouse and key events
// become steps of the active tools and the selection; after every step the window carries out
// the change set the step left in the editing context, in the fixed order of the change bits.
//
// The window is a thin view: the placement, zoom and scroll arithmetic, the rendering of the
// screen image and the history are model code of the core (ViewGeometry, ViewRendering,
// ImageHistory). Painting happens only in paint events; the steps render into the screen
// image and ask for a repaint of what changed.
#include "imageeditor/app/ImageFormHost.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/ImageHistory.h"
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/ViewRendering.h"
#include "platform/imaging/Bitmap32.h"
#include "platform/imaging/LBitmap.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <memory>

class TFormImage : public QAbstractScrollArea {
    Q_OBJECT
public:
    TFormImage(TImageFormHost &Host, QWidget *Parent = nullptr);
    ~TFormImage() override;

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
    QRect ViewRegion;          // the picture's rectangle in the client area
    QRect NavigatorRegion;     // the picture's rectangle in the overview
    bool PaintSuppressed = false;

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

    // Asks about pending edits and unsaved changes; true when the window may close. The
    // outcome is also kept in LastCloseQueryResult for the main window.
    bool CloseQuery();
    static bool LastCloseQueryResult();

    // View.
    void SetZoom(const QPoint &Point, float Scale);
    void FullRepaint();
    void Present();
    void PartialRepaint(const QRect &R);
    void RenderNavigator();
    void SetupNewDocument();
    void AddBackgroundLayer();
    void UpdateFitScale();
    // Takes current layer, modified flag and the views back from the context after a step.
    void PullConnectorState();
    // Copies this document's state into the context (the document part of the main window's
    // SyncConnector).
    void CopyStateToConnector();
    // Makes this window the current document of the main window and the context.
    void MakeCurrent();
    // The screen cursor while a tool works (tools ask for the hourglass before long work).
    void UpdateCursor(int Number);

    // The client area's size and the document's, in pixels.
    QSize ClientSize() const;
    int DocWidth() const { return View.ImageRect.width(); }
    int DocHeight() const { return View.ImageRect.height(); }
    TImageFormHost &Host() const { return FHost; }

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void scrollContentsBy(int Dx, int Dy) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void contextMenuEvent(QContextMenuEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void focusInEvent(QFocusEvent *Event) override;
    bool event(QEvent *Event) override;
    bool viewportEvent(QEvent *Event) override;

private:
    TConnectorObject &C() const { return FHost.Connector(); }
    TViewScene Scene() const;
    bool HasValidLayer() const;
    void PlaceInClient();
    void RenderLayers(bool WithStroke = true);
    void Invalidate();
    void LayoutClient();
    void SetScrollPositions(int X, int Y);
    void PushToolHistory();
    void ResetStrokeBuffer();
    void CloseDocument();
    void PointerLeft();
    enum TMouseStep { msDown, msMove, msUp };
    void RouteMouse(TMouseStep Step, QMouseEvent *Event);
    void PaintScreen(const QRect &Exposed);

    TImageFormHost &FHost;
    TImageHistory FHistory;
    QImage FScreen;          // the screen image with the overlays, as the last paint showed it
    bool FViewStale = true;  // the layers must be rendered again before the next paint
    int FRangeX = 0;         // scaled picture size, the scroll bars' ranges
    int FRangeY = 0;
    QSize FClient;           // the client area: the window less the scroll bars it shows
    bool FLayingOut = false;
    bool FProgrammaticScroll = false;
};

// Creates the document window for a picture the file-open command has read into the context:
// the window becomes the current document and builds the document from the context's change
// set (its "Background" layer takes the loaded bitmap).
TFormImage *OpenImageForm(TImageFormHost &Host, QWidget *Parent, const QString &FileName, bool Show);
