/*
 * Puts an editable document into a scrolling Qt window: zoom and scroll bars, painting, closing,
 * and the routing of mouse and keys to the document base. Changes mark the view stale through
 * Invalidate, and the next paintEvent renders it and copies it to an opaque window image with the
 * selection outline and active tools on top. The client size comes from LayoutClient and has to be
 * settled before the picture is placed in it. Several handlers write to the shared context only
 * while this window is the host's current document, so other windows cannot disturb it.
 */
#include "imageeditor/app/ImageForm.h"

#include "imageeditor/app/VirtualKeys.h"
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreTypes.h"
#include "platform/gdi/Dc.h"
#include "platform/imaging/ParallelRows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

#include <algorithm>
#include <QStyle>

namespace {

// One value shared by the document windows, so the last answer can still be read after its window
// has gone.
bool GLastCloseQueryResult = true;

// Copies the part R of the screen image into an opaque window image (the screen image's alpha
// byte carries the layers' coverage, not what the window shows); what lies outside the screen
// image gets the button face.
void CopyOpaque(QImage &Screen, const TBitmap32 &Source, const QRect &R, TColor32 Face)
{
    // R must lie within Screen, which PaintScreen ensures by clipping; only the source side is
    // checked here.
    const QRect Inside = R & Source.BoundsRect();
    const TColor32 Fill = Face | 0xFF000000u;
    LParallelRows(R.height(), size_t(R.width()) * size_t(R.height()) * 8, [&](int First, int End) {
        // First and End count from the top of R. Rows do not depend on one another, so the ranges
        // can be worked in any order.
        for (int Y = R.top() + First; Y < R.top() + End; ++Y) {
            TColor32 *Out = reinterpret_cast<TColor32 *>(Screen.scanLine(Y));
            if (Inside.isEmpty() || Y < Inside.top() || Y > Inside.bottom()) {
                std::fill(Out + R.left(), Out + R.right() + 1, Fill);
                continue;
            }
            // With R spanning columns 0 to 99 and Inside 10 to 89, this fills 0 to 9, the loop
            // copies 10 to 89 and the last fill covers 90 to 99. QRect's right() is inclusive,
            // hence the + 1 at the ends.
            std::fill(Out + R.left(), Out + Inside.left(), Fill);
            const TColor32 *In = Source.ScanLine(Y);
            for (int X = Inside.left(); X <= Inside.right(); ++X)
                Out[X] = In[X] | 0xFF000000u;
            std::fill(Out + Inside.right() + 1, Out + R.right() + 1, Fill);
        }
    });
}

} // namespace

TFormImage::TFormImage(TImageFormHost &Host, QWidget *Parent)
    : QAbstractScrollArea(Parent), TEditDocument(Host.Connector()), FHost(Host)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // The paint covers the exposed area itself, so Qt need not erase it first, which would
    // flicker.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    viewport()->setMouseTracking(true);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
    CoreGlobals().PointerInside = true;
}

TFormImage::~TFormImage()
{
    // If another window has become current, the context is in its use and must be left alone.
    if (FHost.CurrentDocument() != this)
        return;
    FHost.SetCurrentDocument(nullptr);
    DetachFromConnector();
}

bool TFormImage::LastCloseQueryResult()
{
    return GLastCloseQueryResult;
}

QSize TFormImage::ClientSize() const
{
    return FClient;
}

int TFormImage::ScrollPosX() const
{
    return horizontalScrollBar()->value();
}

int TFormImage::ScrollPosY() const
{
    return verticalScrollBar()->value();
}

TColor32 TFormImage::ButtonFace() const
{
    return palette().color(QPalette::Button).rgb();
}

void TFormImage::SetColorSwatches(TColor32 Fore, TColor32 Back)
{
    FHost.SetColorSwatches(WindowColorOf(Fore), WindowColorOf(Back));
}

void TFormImage::ShowCursor(int Number)
{
    viewport()->setCursor(FHost.CursorFor(Number));
}

void TFormImage::SetBusy(bool On)
{
    // Calls do not nest: a single SetBusy(false) ends the busy state however often it was switched
    // on.
    if (On)
        FBusy.emplace();
    else
        FBusy.reset();
}

// The client area is the window less the scroll bars it needs, as the scroll bars of a
// scrolling window decide: a bar shows when the scaled picture exceeds the extent left for it.
// Worked out here rather than read from the viewport, whose layout follows later.
void TFormImage::LayoutClient()
{
    // Changing the scroll bar policies below can resize the viewport, and the resize handlers call
    // this method again.
    if (FLayingOut)
        return;
    FLayingOut = true;
    const int Bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const QRect Inside = contentsRect();
    int W = Inside.width(), H = Inside.height();
    bool NeedH = FRangeX > W, NeedV = FRangeY > H;
    if (NeedH)
        H -= Bar;
    if (NeedV)
        W -= Bar;
    // One bar can force the other. With bars of 16, a window of 400 by 300 and a picture of 395 by
    // 350, the height needs the vertical bar, which leaves a width of 384; 395 no longer fits, so
    // the horizontal bar is added too.
    if (!NeedH && FRangeX > W) {
        NeedH = true;
        H -= Bar;
    }
    if (!NeedV && FRangeY > H) {
        NeedV = true;
        W -= Bar;
    }
    FClient = QSize(std::max(0, W), std::max(0, H));
    setHorizontalScrollBarPolicy(NeedH ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(NeedV ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // A smaller range can move a bar's value, which must not be stored in the context as scrolling
    // by the user.
    FProgrammaticScroll = true;
    horizontalScrollBar()->setRange(0, MaxScrollPos(FRangeX, FClient.width()));
    horizontalScrollBar()->setPageStep(std::max(1, FClient.width()));
    verticalScrollBar()->setRange(0, MaxScrollPos(FRangeY, FClient.height()));
    verticalScrollBar()->setPageStep(std::max(1, FClient.height()));
    FProgrammaticScroll = false;
    FLayingOut = false;
}

// State exchange with the context ---------------------------------------------------------------

void TFormImage::MakeCurrent()
{
    TEditDocument::MakeCurrent();
    FHost.SetCurrentDocument(this);
}

// Zoom and scrolling ----------------------------------------------------------------------------

// Positions set by the window itself are not the user's scrolling: the context keeps the
// position a step asked for.
void TFormImage::SetScrollPositions(int X, int Y)
{
    FProgrammaticScroll = true;
    verticalScrollBar()->setValue(Y);
    horizontalScrollBar()->setValue(X);
    FProgrammaticScroll = false;
    // Needed even if neither value changes, since Qt then makes no scrollContentsBy call.
    Invalidate();
}

void TFormImage::SetZoom(const QPoint &Point, float Scale)
{
    FHost.NavigatorUpdateScale(Scale);
    // The scroll bars the new ranges need decide the client size the positions are taken in.
    TZoomScroll Z = ZoomScrollFor(Point, Scale, ZoomPoint, DocWidth(), DocHeight(), 0, 0);
    Zoom = Z.Zoom;
    View.ScaleX = View.ScaleY = Zoom;
    UpdateViewInverse(View);
    Invalidate();
    // From here the zoom, ranges and positions do not match until the end; paintEvent and
    // scrollContentsBy return at once meanwhile.
    PaintSuppressed = true;
    FRangeX = Z.RangeX;
    FRangeY = Z.RangeY;
    LayoutClient();
    const QSize Client = ClientSize();
    // The second pass uses the real client size. ZoomPoint is replaced only after it, so both
    // passes start from the same earlier point.
    Z = ZoomScrollFor(Point, Scale, ZoomPoint, DocWidth(), DocHeight(), Client.width(), Client.height());
    ZoomPoint = Z.ZoomPoint;
    SetScrollPositions(Z.PosX, Z.PosY);
    TConnectorObject &Context = C();
    // Read back from the bars, which limit the requested positions to their ranges.
    Context.ScrollY = verticalScrollBar()->value();
    Context.ScrollX = horizontalScrollBar()->value();
    // Uses the scroll bar values, so it follows the positions and precedes the copy of the view
    // into the context.
    PlaceInClient();
    Context.View = View;
    PaintSuppressed = false;
}

void TFormImage::scrollContentsBy(int Dx, int Dy)
{
    (void)Dx, (void)Dy;
    // The base class is not called and no pixels are shifted: the view is rendered again at the
    // new position.
    if (PaintSuppressed)
        return;
    if (!FProgrammaticScroll && FHost.CurrentDocument() == this) {
        C().ScrollX = horizontalScrollBar()->value();
        C().ScrollY = verticalScrollBar()->value();
    }
    Invalidate();
}

void TFormImage::resizeEvent(QResizeEvent *Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    LayoutClient();
    View.ClientRect = QRect(QPoint(0, 0), ClientSize());
    UpdateFitScale();
    PlaceInClient();
    if (FHost.CurrentDocument() == this)
        C().View = View;
    Invalidate();
}

// Rendering -------------------------------------------------------------------------------------

void TFormImage::PlaceInClient()
{
    const QSize Client = ClientSize();
    const TViewPlacement P = PlaceView(Client.width(), Client.height(), DocWidth(), DocHeight(), View.ScaleX,
                                       View.ScaleY, horizontalScrollBar()->value(), verticalScrollBar()->value());
    View.ScreenRect = P.PictureRect();
    View.ClientRect = QRect(QPoint(0, 0), Client);
    // The bitmap has exactly the client's size, so bitmap and window coordinates are the same when
    // painting.
    if (ViewBitmap.Width() != Client.width() || ViewBitmap.Height() != Client.height())
        ViewBitmap.SetSize(Client.width(), Client.height());
    ViewRegion = P.PictureRect();
}

void TFormImage::Invalidate()
{
    // Nothing is rendered here. Qt merges pending updates, so several calls before the next paint
    // lead to one paint.
    FViewStale = true;
    viewport()->update();
}

void TFormImage::Present()
{
    TEditDocument::Present();
    viewport()->update();
}

void TFormImage::UpdateClientRect(const QRect &R)
{
    viewport()->update(R);
}

void TFormImage::RenderNavigator()
{
    TBitmap32 *Overview = FHost.NavigatorBitmap();
    if (!Overview || Overview->Empty() || Layers.empty())
        return;
    NavigatorView.ImageRect = View.ImageRect;
    const TNavigatorPlacement N = RenderNavigatorImage(*Overview, NavigatorView, Scene());
    NavigatorView.ClientRect = Overview->BoundsRect();
    NavigatorView.Width = N.ShownW;
    NavigatorView.Height = N.ShownH;
    NavigatorRegion = N.PictureRect();
    // The navigator turns clicked overview points into picture points with this copy, so it has to
    // hold the placement just drawn.
    C().NavigatorView = NavigatorView;
    const QSize Client = ClientSize();
    QRect Frame = NavigatorViewFrame(View, NavigatorView, Client.width(), Client.height());
    // A frame that misses the picture is not drawn and is reported as empty.
    if (Frame.intersects(NavigatorRegion))
        DrawNavigatorFrame(*Overview, Frame);
    else
        Frame = QRect();
    FHost.NavigatorRendered(NavigatorRegion, Frame);
}

void TFormImage::paintEvent(QPaintEvent *Event)
{
    if (PaintSuppressed)
        return;
    // While a stroke is painted the screen image is only updated stroke rectangle by stroke
    // rectangle; a paint then shows what it holds.
    EnsureRendered();
    PaintScreen(Event->rect());
}

void TFormImage::PaintScreen(const QRect &Exposed)
{
    const QSize Client = ClientSize();
    if (FScreen.size() != Client)
        FScreen = QImage(Client, QImage::Format_RGB32);
    const QRect E = Exposed & FScreen.rect();
    if (E.isEmpty())
        return;
    // Copying the exposed part afresh each time also removes the outline and tool marks of the
    // previous paint.
    CopyOpaque(FScreen, ViewBitmap, E, palette().color(QPalette::Button).rgb());
    {
        // The inner scope ends the canvas before the painter reads FScreen.
        TDc Canvas(&FScreen);
        // The clip edges are exclusive: a QRect 100 wide at 0 has right() 99 and is passed as 100.
        // The second clip keeps outlines and tool marks off the area around the picture.
        Canvas.IntersectClipRect(E.left(), E.top(), E.right() + 1, E.bottom() + 1);
        Canvas.IntersectClipRect(ViewRegion.left(), ViewRegion.top(), ViewRegion.right() + 1, ViewRegion.bottom() + 1);
        if (Selection)
            Selection->DrawOutline(Canvas);
        for (TMouseAction *Tool : FHost.MouseTools())
            if (Tool && Tool->Active)
                Tool->Draw2(Canvas);
    }
    QPainter Painter(viewport());
    Painter.drawImage(E.topLeft(), FScreen, E);
}

// Closing ---------------------------------------------------------------------------------------

bool TFormImage::CloseQuery()
{
    GLastCloseQueryResult = TEditDocument::CloseQuery();
    return GLastCloseQueryResult;
}

void TFormImage::closeEvent(QCloseEvent *Event)
{
    // A refused query ignores the event, which keeps the window open, and the host is not told.
    if (!CloseQuery()) {
        Event->ignore();
        return;
    }
    Event->accept();
    FHost.DocumentClosed(this);
}

// Mouse and keys --------------------------------------------------------------------------------

void TFormImage::RouteMouse(TMouseStep Step, QMouseEvent *Event)
{
    // For a move Qt reports no button, so held buttons reach the document through the shift state.
    // Positions are in viewport coordinates.
    TEditDocument::RouteMouse(Step, MouseButtonOf(Event->button()),
                              ShiftStateOf(Event->modifiers(), Event->buttons()), Event->position().toPoint());
}

void TFormImage::mousePressEvent(QMouseEvent *Event)
{
    RouteMouse(msDown, Event);
}

void TFormImage::mouseMoveEvent(QMouseEvent *Event)
{
    RouteMouse(msMove, Event);
}

void TFormImage::mouseReleaseEvent(QMouseEvent *Event)
{
    RouteMouse(msUp, Event);
}

void TFormImage::mouseDoubleClickEvent(QMouseEvent *Event)
{
    (void)Event;
    // Qt sends this event in place of the second press, so that press does not arrive as msDown.
    RouteDoubleClick();
}

void TFormImage::keyPressEvent(QKeyEvent *Event)
{
    quint16 Key = VirtualKeyOf(*Event);
    if (!RouteKey(Key, ShiftStateOf(Event->modifiers()))) {
        // An ignored key goes on to the parent widget.
        Event->ignore();
        return;
    }
    Event->accept();
}

void TFormImage::PointerLeft()
{
    CoreGlobals().PointerInside = false;
    Present();
}

bool TFormImage::event(QEvent *Event)
{
    const bool Handled = QAbstractScrollArea::event(Event);
    // QAbstractScrollArea hands resizeEvent the viewport's resizes; the window's own is caught
    // here, after the base class has laid out its children.
    if (Event->type() == QEvent::Resize) {
        LayoutClient();
        View.ClientRect = QRect(QPoint(0, 0), ClientSize());
        UpdateFitScale();
        Invalidate();
    }
    return Handled;
}

bool TFormImage::viewportEvent(QEvent *Event)
{
    // Also reached by the Leave event the navigator sends when the pointer is over it.
    if (Event->type() == QEvent::Leave)
        PointerLeft();
    return QAbstractScrollArea::viewportEvent(Event);
}

void TFormImage::contextMenuEvent(QContextMenuEvent *Event)
{
    if (QMenu *Menu = FHost.DocumentPopupMenu())
        Menu->exec(Event->globalPos());
}

void TFormImage::focusInEvent(QFocusEvent *Event)
{
    QAbstractScrollArea::focusInEvent(Event);
    // Without layers there is no document yet to put into the context.
    if (!Layers.empty())
        MakeCurrent();
}

void TFormImage::UpdateCursor(int Number)
{
    // The low 16 bits are read as a signed number, so 0xFFFB gives -5.
    viewport()->setCursor(FHost.CursorFor(qint16(Number & 0xFFFF)));
    // Lets the cursor change appear during long work; other pending events are handled too, so
    // callers must expect re-entry.
    QApplication::processEvents();
}

TFormImage *OpenImageForm(TImageFormHost &Host, QWidget *Parent, const QString &FileName, bool Show)
{
    auto *Form = new TFormImage(Host, Parent);
    Form->FileName = FileName;
    // Size and visibility are settled before the document is built, so the view is laid out for
    // the real client area. Without a parent the default size stays.
    if (Parent)
        Form->setGeometry(Parent->rect());
    if (Show)
        Form->show();
    // The window has to be current before ApplyChanges works from the shared context.
    Form->MakeCurrent();
    Form->ApplyChanges();
    return Form;
}
