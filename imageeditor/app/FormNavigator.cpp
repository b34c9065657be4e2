/*
 * Runs a small tool window that shows an overview bitmap and offers two zoom buttons and a
 * percentage field for whichever document window the main window has at the moment. The document
 * window draws into FOverview and reports the picture rectangle and frame through Rendered; in
 * return, mouse events caught by the event filter become a zoom-at-point request in the shared
 * context. Zooms made elsewhere arrive through UpdateScale, and zooms entered in the field leave
 * through ScaleChanged, with two flags keeping these paths from feeding each other. The document
 * is looked up anew at each use, because there may be none.
 */
#include "imageeditor/app/FormNavigator.h"

#include "imageeditor/app/EditorCommands.h"
#include "imageeditor/app/FormMain.h"
#include "imageeditor/app/ImageForm.h"
#include "imageeditor/app/NvSpinEdit.h"
#include "imageeditor/core/ActionTable.h"
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreTypes.h"
#include "imageeditor/core/ViewGeometry.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <cmath>

namespace {

const QString FeatureName = QStringLiteral("TFormNavigator");

// The overview control: it shows the navigator's bitmap at its top-left, unscaled.
class TOverviewImage : public QWidget {
public:
    // The bitmap is kept by reference, so what the document window draws into it shows at the next
    // repaint without a copy.
    TOverviewImage(QWidget *Parent, const TBitmap32 &Bitmap) : QWidget(Parent), FBitmap(Bitmap)
    {
        setObjectName(QStringLiteral("Image"));
        // Without tracking, moves would arrive only while a button is held and the cursor could
        // not follow the frame.
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter P(this);
        P.drawImage(0, 0, FBitmap.Image());
    }

private:
    const TBitmap32 &FBitmap;
};

// The same limit as the field's maximum of 1600%.
constexpr float MaxNavigatorZoom = 16.0f;

// The tolerance is strict: against 0.1 a zoom of 0.12 counts as equal, 0.16 does not.
bool NearZoom(float Zoom, float Value)
{
    return std::fabs(Zoom - Value) < 0.05f;
}

} // namespace

TFormNavigator::TFormNavigator(TFormMain &Main)
    : QWidget(&Main, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      FMain(Main)
{
    setObjectName(QStringLiteral("FormNavigator"));
    setWindowTitle(Main.Commands().Settings().Term(QStringLiteral("Navigator"), QStringLiteral("NavigatorCaption")));
    // Holds the fixed layout below: the overview ends at y 105, the row of controls runs from 109
    // to 137.
    setFixedSize(193, 141);
    setMouseTracking(true);
    FOverview.SetSize(OverviewWidth, OverviewHeight);
    FImage = new TOverviewImage(this, FOverview);
    FImage->setGeometry(12, 3, OverviewWidth, OverviewHeight);
    FImage->installEventFilter(this);
    // Needs FImage to exist, as it asks the control to repaint.
    ClearOverview();

    FZoomOut = new QToolButton(this);
    FZoomOut->setObjectName(QStringLiteral("ButtonZoomOut"));
    FZoomOut->setText(QStringLiteral("-"));
    FZoomOut->setGeometry(4, 109, 28, 28);
    connect(FZoomOut, &QToolButton::clicked, this, [this] { ZoomOutClicked(); });
    FZoomIn = new QToolButton(this);
    FZoomIn->setObjectName(QStringLiteral("ButtonZoomIn"));
    FZoomIn->setText(QStringLiteral("+"));
    FZoomIn->setGeometry(161, 109, 28, 28);
    connect(FZoomIn, &QToolButton::clicked, this, [this] { ZoomInClicked(); });

    FScale = new TNvSpinEdit(this);
    FScale->setObjectName(QStringLiteral("NvSpinEditScale"));
    QFont Font(QStringLiteral("Arial"));
    Font.setPointSize(12);
    FScale->setFont(Font);
    FScale->SetMinValue(20);
    FScale->SetMaxValue(1600);
    FScale->SetSuffix(QStringLiteral("%"));
    FScale->setGeometry(36, 109, 121, 28);
    FScale->SetValue(20);
    FScale->installEventFilter(this);
    // Connected after the first SetValue, so that filling in the starting value does not run
    // ScaleChanged.
    connect(FScale, &TNvSpinEditBase::Changed, this, [this] {
        if (!FShowingScale)
            ScaleChanged();
    });
    // Registered for as long as the window object exists, hidden or not; the destructor removes
    // the same name.
    EditorFeatures().Add(FeatureName);
}

TFormNavigator::~TFormNavigator()
{
    EditorFeatures().Remove(FeatureName);
}

TFormImage *TFormNavigator::Document() const
{
    return FMain.DocumentWindow();
}

void TFormNavigator::ClearOverview()
{
    FOverview.Clear(SetAlpha(TColor32(palette().color(QPalette::Button).rgb()), 255));
    // Empty rectangles contain no point, so the overview shows the default cursor until the next
    // Rendered.
    FPictureRect = FViewFrame = QRect();
    FImage->update();
}

void TFormNavigator::Rendered(const QRect &PictureRect, const QRect &ViewFrame)
{
    FPictureRect = PictureRect;
    FViewFrame = ViewFrame;
    FImage->update();
}

// Zoom ------------------------------------------------------------------------------------------

void TFormNavigator::UpdateScale(float Scale)
{
    const int Percent = int(std::lround(double(Scale) * 100));
    // SetValue can raise Changed, which would zoom the document a second time to the rounded
    // percentage.
    FShowingScale = true;
    // A zoom from elsewhere below the field's minimum, say 15% against 20, first lowers that
    // minimum to 10. While ScaleChanged runs, FScaleEcho is false and the minimum it has just
    // worked out stays.
    if (FScaleEcho && Percent < FScale->MinValue())
        FScale->SetMinValue(10);
    FScale->SetValue(Percent);
    FShowingScale = false;
}

void TFormNavigator::UpdateMinZoom()
{
    TFormImage *Doc = Document();
    if (!Doc)
        return;
    const QSize Client = Doc->ClientSize();
    const float Fit = GetFitScale(Client.width() / 2, Client.height() / 2, Doc->View.ImageRect.width(),
                                  Doc->View.ImageRect.height());
    // Truncation keeps the minimum from exceeding the fit: 0.237 gives 23. A fit of 16 or more
    // gives 50 instead.
    FScale->SetMinValue(Fit >= 16 ? 50 : int(std::trunc(double(Fit) * 100)));
}

void TFormNavigator::SetZoomButtons(bool ZoomInEnabled, bool ZoomOutEnabled)
{
    FZoomIn->setEnabled(ZoomInEnabled);
    FZoomOut->setEnabled(ZoomOutEnabled);
}

void TFormNavigator::ZoomOutClicked()
{
    // The action comes first; the document and its zoom are read afterwards, so that the buttons
    // and the minimum follow the new zoom.
    if (QAction *A = FMain.Action(QStringLiteral("ActionZoomOut")))
        A->trigger();
    TFormImage *Doc = Document();
    if (!Doc)
        return;
    // The action can go below the fit; the minimum then follows, for example to 15 at a zoom of
    // 0.157.
    if (Doc->Zoom < Doc->FitScale)
        FScale->SetMinValue(int(std::trunc(double(Doc->Zoom) * 100)));
    FZoomOut->setEnabled(!NearZoom(Doc->Zoom, 0.1f));
    FZoomIn->setEnabled(true);
}

void TFormNavigator::ZoomInClicked()
{
    if (QAction *A = FMain.Action(QStringLiteral("ActionZoomIn")))
        A->trigger();
    TFormImage *Doc = Document();
    if (!Doc)
        return;
    FZoomOut->setEnabled(true);
    FZoomIn->setEnabled(Doc->Zoom != MaxNavigatorZoom);
}

void TFormNavigator::ScaleChanged()
{
    TFormImage *Doc = Document();
    if (!Doc)
        return;
    // Taken before UpdateMinZoom changes the range, so the zoom uses the number entered even if
    // the new minimum alters the field.
    const int Percent = FScale->Value();
    UpdateMinZoom();
    // SetZoom reports back through the host to UpdateScale, which must not lower the minimum
    // during this call.
    FScaleEcho = false;
    // 150 gives 1.5 and keeps the last point; exactly 100 gives 1 and is centred.
    const float Scale = float(Percent) / 100;
    // Above actual size the zoom keeps the point the last zoom was made at; otherwise the
    // picture is centred.
    Doc->SetZoom(Scale > 1 ? QPoint(-1, -1) : QPoint(0, 0), Scale);
    FScaleEcho = true;
    FMain.SyncConnector();
    FMain.UpdateActionStates();
    // Comes last, so the buttons end up following the zoom itself whatever the action update set.
    EnableButtonsForZoom();
}

void TFormNavigator::EnableButtonsForZoom()
{
    const TFormImage *Doc = Document();
    if (!Doc)
        return;
    FZoomOut->setEnabled(!NearZoom(Doc->Zoom, 0.1f));
    FZoomIn->setEnabled(Doc->Zoom < MaxNavigatorZoom);
}

// Pointer and keys ------------------------------------------------------------------------------

void TFormNavigator::PointerOverWindow()
{
    FImage->unsetCursor();
    UpdateMinZoom();
    // The synthetic Leave makes the document window clear PointerInside and repaint, so it is not
    // sent again until the pointer has been back inside. sendEvent returns after delivery, which
    // lets the event live on the stack.
    if (TFormImage *Doc = Document(); Doc && CoreGlobals().PointerInside) {
        QEvent Leave(QEvent::Leave);
        QCoreApplication::sendEvent(Doc->viewport(), &Leave);
    }
}

void TFormNavigator::mouseMoveEvent(QMouseEvent *Event)
{
    PointerOverWindow();
    QWidget::mouseMoveEvent(Event);
}

void TFormNavigator::UpdateOverviewCursor(const QPoint &P, bool LeftHeld)
{
    // Zero means the default cursor: outside the picture, or when the frame covers the whole
    // picture and there is nothing to scroll.
    int Number = 0;
    if (FPictureRect.contains(P)) {
        if (FViewFrame.contains(P))
            Number = FViewFrame == FPictureRect ? 0 : LeftHeld ? crNavigatorHandDrag : crNavigatorHand;
        else
            Number = crNavigatorHandPoint;
    }
    if (Number)
        FImage->setCursor(FMain.CursorOf(Number));
    else
        FImage->unsetCursor();
}

// The overview point through the navigator's view to a picture point, which the document
// window's view rounds as its own points are; the document zooms at its scale keeping it.
void TFormNavigator::ScrollTo(const QPoint &OverviewPoint)
{
    TFormImage *Doc = Document();
    if (!Doc)
        return;
    TConnectorObject &C = FMain.Context();
    const QPoint Picture = ViewPointToImage(OverviewPoint, C.NavigatorView);
    QPoint Window;
    ImageToView(Picture, C.View, Window);
    const QPoint Kept = ViewPointToImage(Window, C.View);
    C.ScrollY = Kept.y();
    C.ScrollX = Kept.x();
    // The request is carried in the context, so the point has to be stored there before
    // ApplyChanges runs.
    C.Changes = chZoomAtPoint;
    Doc->ApplyChanges();
}

void TFormNavigator::OverviewMouse(QEvent::Type Type, const QPoint &P, Qt::MouseButtons Buttons)
{
    if (!Document())
        return;
    const bool LeftHeld = Buttons & Qt::LeftButton;
    if (Type == QEvent::MouseMove) {
        // Must precede UpdateOverviewCursor, because PointerOverWindow resets the overview's
        // cursor.
        if (CoreGlobals().PointerInside)
            PointerOverWindow();
        UpdateOverviewCursor(P, LeftHeld);
        if (LeftHeld)
            ScrollTo(P);
    } else if (Type == QEvent::MouseButtonPress) {
        // A press inside the frame only takes hold of it; the moves then scroll.
        if (LeftHeld && !FViewFrame.contains(P))
            ScrollTo(P);
    } else if (Type == QEvent::MouseButtonRelease) {
        UpdateOverviewCursor(P, false);
    }
}

bool TFormNavigator::eventFilter(QObject *Watched, QEvent *Event)
{
    const QEvent::Type Type = Event->type();
    if (Watched == FImage && (Type == QEvent::MouseMove || Type == QEvent::MouseButtonPress ||
                              Type == QEvent::MouseButtonRelease)) {
        // Positions are relative to the control, and as the bitmap is drawn at its origin unscaled
        // they are also overview points. Returning true ends the event here, so the navigator's
        // own mouseMoveEvent does not see it.
        const auto *M = static_cast<QMouseEvent *>(Event);
        OverviewMouse(Type, M->position().toPoint(), M->buttons());
        return true;
    }
    // Only observed: the event goes on to the field.
    if (Watched == FScale && Type == QEvent::MouseMove)
        PointerOverWindow();
    return QWidget::eventFilter(Watched, Event);
}

// Shortcuts work while the navigator has the focus: its keys go to the main window's.
void TFormNavigator::keyPressEvent(QKeyEvent *Event)
{
    // Other flags, such as the keypad's, are dropped, so they cannot keep a shortcut from
    // matching.
    const Qt::KeyboardModifiers Mods = Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // A result of 0 means no command took the key, which then gets Qt's usual handling.
    if (FMain.Commands().DispatchKey(QKeyCombination(Mods, Qt::Key(Event->key()))) == 0)
        QWidget::keyPressEvent(Event);
}

void TFormNavigator::closeEvent(QCloseEvent *Event)
{
    // Closing only hides the window; the object stays and can be shown again, and the action is
    // unchecked to match.
    Event->accept();
    hide();
    if (QAction *A = FMain.Action(QStringLiteral("ActionShowNavigator1")))
        A->setChecked(false);
}
