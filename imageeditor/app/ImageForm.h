#pragma once
// The document window of the image editor: one picture with its layers, selection, background
// and undo history, shown at the current zoom inside the main window. Mouse and key events
// become steps of the active tools and the selection; after every step the window carries out
// the change set the step left in the editing context, in the fixed order of the change bits.
//
// The window is a thin view over the core's document (EditDocument), which holds the layers,
// the change application and the history; the placement, zoom and scroll arithmetic and the
// rendering of the screen image are model code of the core too (ViewGeometry, ViewRendering).
// Painting happens only in paint events; the steps render into the screen image and ask for a
// repaint of what changed.
#include "imageeditor/app/ImageFormHost.h"
#include "imageeditor/core/EditDocument.h"
#include "platform/ui/WaitCursor.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <memory>
#include <optional>

class TFormImage : public QAbstractScrollArea, public TEditDocument {
    Q_OBJECT
public:
    TFormImage(TImageFormHost &Host, QWidget *Parent = nullptr);
    ~TFormImage() override;

    QRect ViewRegion;          // the picture's rectangle in the client area
    QRect NavigatorRegion;     // the picture's rectangle in the overview
    bool PaintSuppressed = false;

    // Asks about pending edits and unsaved changes; true when the window may close. The
    // outcome is also kept in LastCloseQueryResult for the main window.
    bool CloseQuery() override;
    static bool LastCloseQueryResult();

    // View.
    void SetZoom(const QPoint &Point, float Scale) override;
    void Present() override;
    void RenderNavigator() override;
    // Makes this window the current document of the main window and the context.
    void MakeCurrent() override;
    // The screen cursor while a tool works (tools ask for the hourglass before long work).
    void UpdateCursor(int Number);

    // The client area's size and the document's, in pixels.
    QSize ClientSize() const override;
    int ScrollPosX() const override;
    int ScrollPosY() const override;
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

    // The document's view in this window.
    void PlaceInClient() override;
    void Invalidate() override;
    void SetScrollPositions(int X, int Y) override;
    void CloseDocument() override { close(); }
    void PrepareClient() override { LayoutClient(); }
    TColor32 ButtonFace() const override;
    void ShowCursor(int Number) override;
    void SetBusy(bool On) override;
    void UpdateClientRect(const QRect &R) override;
    bool IsCurrentDocument() const override { return FHost.CurrentDocument() == this; }

    // The main window around it.
    std::vector<TMouseAction *> MouseTools() override { return FHost.MouseTools(); }
    TMouseAction *CurrentTool() override { return FHost.CurrentTool(); }
    void SyncEditor() override { FHost.SyncConnector(); }
    void UpdateActionStates() override { FHost.UpdateActionStates(); }
    void FillLayerCombo() override { FHost.FillLayerCombo(); }
    void AskClearHistory() override { FHost.AskClearHistory(); }
    void FormKeyDown(quint16 &Key, TShiftState Shift) override { FHost.FormKeyDown(Key, Shift); }
    void SetColorSwatches(TColor32 Fore, TColor32 Back) override;
    bool ResolvePendingEdits() override { return FHost.ResolvePendingEdits(); }
    bool IsRecordingScript() const override { return FHost.IsRecordingScript(); }
    void AddRecordedStep(std::unique_ptr<TActionObject> Step) override { FHost.AddRecordedStep(std::move(Step)); }
    TBitmap32 *NavigatorBitmap() override { return FHost.NavigatorBitmap(); }

private:
    void LayoutClient();
    void RouteMouse(TMouseStep Step, QMouseEvent *Event);
    void PointerLeft();
    void PaintScreen(const QRect &Exposed);

    TImageFormHost &FHost;
    QImage FScreen;          // the screen image with the overlays, as the last paint showed it
    int FRangeX = 0;         // scaled picture size, the scroll bars' ranges
    int FRangeY = 0;
    QSize FClient;           // the client area: the window less the scroll bars it shows
    bool FLayingOut = false;
    bool FProgrammaticScroll = false;
    std::optional<TWaitCursor> FBusy;
};

// Creates the document window for a picture the file-open command has read into the context:
// the window becomes the current document and builds the document from the context's change
// set (its "Background" layer takes the loaded bitmap).
TFormImage *OpenImageForm(TImageFormHost &Host, QWidget *Parent, const QString &FileName, bool Show);
