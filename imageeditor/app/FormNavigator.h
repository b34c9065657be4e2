#pragma once
// The navigator: the image editor's small tool window, staying on top of the main window, with
// an overview of the open picture in which the part the document window shows is framed. A
// click or a drag in the overview moves that part; two zoom buttons and a percentage field set
// the zoom. The document window draws the overview into the navigator's bitmap and tells it
// every new zoom; without a document window every handler returns at once.
#include "platform/imaging/Bitmap32.h"

#include <QEvent>
#include <QRect>
#include <QWidget>

class QToolButton;
class TFormImage;
class TFormMain;
class TNvSpinEdit;

constexpr int crNavigatorHand = 147;      // "NHAND"
constexpr int crNavigatorHandDrag = 148;  // "NHANDDRAG"
constexpr int crNavigatorHandPoint = 149; // "NHANDPOINT"

class TFormNavigator : public QWidget {
    Q_OBJECT
public:
    static constexpr int OverviewWidth = 168;
    static constexpr int OverviewHeight = 102;

    explicit TFormNavigator(TFormMain &Main);
    ~TFormNavigator() override;

    // The overview the document window draws into, and what it found while drawing: the
    // picture's rectangle in the overview and the frame of the visible part (empty when none).
    TBitmap32 &Overview() { return FOverview; }
    void Rendered(const QRect &PictureRect, const QRect &ViewFrame);
    void ClearOverview();

    // The zoom set elsewhere: shown as a percentage without running the field's change.
    void UpdateScale(float Scale);
    // The field's least value: the fit of the picture into half the document window.
    void UpdateMinZoom();
    // The buttons' enabling as the main window's zoom actions have it.
    void SetZoomButtons(bool ZoomInEnabled, bool ZoomOutEnabled);

    QToolButton *ButtonZoomOut() const { return FZoomOut; }
    QToolButton *ButtonZoomIn() const { return FZoomIn; }
    TNvSpinEdit *NvSpinEditScale() const { return FScale; }
    QWidget *Image() const { return FImage; }
    QRect PictureRect() const { return FPictureRect; }
    QRect ViewFrame() const { return FViewFrame; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;

private:
    TFormImage *Document() const;
    void ZoomOutClicked();
    void ZoomInClicked();
    void ScaleChanged();
    void EnableButtonsForZoom();
    void PointerOverWindow();
    void OverviewMouse(QEvent::Type Type, const QPoint &P, Qt::MouseButtons Buttons);
    void ScrollTo(const QPoint &OverviewPoint);
    void UpdateOverviewCursor(const QPoint &P, bool LeftHeld);

    TFormMain &FMain;
    TBitmap32 FOverview;
    QWidget *FImage = nullptr;
    QToolButton *FZoomOut = nullptr;
    QToolButton *FZoomIn = nullptr;
    TNvSpinEdit *FScale = nullptr;
    QRect FPictureRect;
    QRect FViewFrame;
    bool FScaleEcho = true;     // false while the navigator changes the zoom itself
    bool FShowingScale = false; // the field's change is not run while the zoom is shown
};
