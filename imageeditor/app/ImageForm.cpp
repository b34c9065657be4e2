#include "imageeditor/app/ImageForm.h"

#include "imageeditor/app/VirtualKeys.h"
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/LayeredSave.h"
#include "platform/gdi/Dc.h"
#include "platform/imaging/ParallelRows.h"
#include "platform/rt/DialogService.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QRandomGenerator>
#include <QScrollBar>

#include <algorithm>
#include <QStyle>

namespace {

bool GLastCloseQueryResult = true;

// Copies the part R of the screen image into an opaque window image (the screen image's alpha
// byte carries the layers' coverage, not what the window shows); what lies outside the screen
// image gets the button face.
void CopyOpaque(QImage &Screen, const TBitmap32 &Source, const QRect &R, TColor32 Face)
{
    const QRect Inside = R & Source.BoundsRect();
    const TColor32 Fill = Face | 0xFF000000u;
    LParallelRows(R.height(), size_t(R.width()) * size_t(R.height()) * 8, [&](int First, int End) {
        for (int Y = R.top() + First; Y < R.top() + End; ++Y) {
            TColor32 *Out = reinterpret_cast<TColor32 *>(Screen.scanLine(Y));
            if (Inside.isEmpty() || Y < Inside.top() || Y > Inside.bottom()) {
                std::fill(Out + R.left(), Out + R.right() + 1, Fill);
                continue;
            }
            std::fill(Out + R.left(), Out + Inside.left(), Fill);
            const TColor32 *In = Source.ScanLine(Y);
            for (int X = Inside.left(); X <= Inside.right(); ++X)
                Out[X] = In[X] | 0xFF000000u;
            std::fill(Out + Inside.right() + 1, Out + R.right() + 1, Fill);
        }
    });
}

} // namespace

TFormImage::TFormImage(TImageFormHost &Host, QWidget *Parent) : QAbstractScrollArea(Parent), FHost(Host)
{
    DocumentID = int(QRandomGenerator::global()->bounded(0x7FFFFFFF));
    Selection = std::make_unique<TSelectionObject>(C());
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    viewport()->setMouseTracking(true);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
    View.DocumentID = DocumentID;
    NavigatorView.DocumentID = DocumentID;
    CoreGlobals().PointerInside = true;
}

TFormImage::~TFormImage()
{
    if (FHost.CurrentDocument() != this)
        return;
    FHost.SetCurrentDocument(nullptr);
    TConnectorObject &Context = C();
    Context.Layers = nullptr;
    Context.LayerIndex = -1;
    Context.LayerBitmap = nullptr;
    Context.Selection = nullptr;
    Context.LayerWidth = 0;
    Context.LayerHeight = 0;
    // The bitmaps below go with the window.
    Context.ViewBitmap = nullptr;
    Context.StrokeBuffer = nullptr;
}

bool TFormImage::LastCloseQueryResult()
{
    return GLastCloseQueryResult;
}

QSize TFormImage::ClientSize() const
{
    return FClient;
}

// The client area is the window less the scroll bars it needs, as the scroll bars of a
// scrolling window decide: a bar shows when the scaled picture exceeds the extent left for it.
// Worked out here rather than read from the viewport, whose layout follows later.
void TFormImage::LayoutClient()
{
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
    FProgrammaticScroll = true;
    horizontalScrollBar()->setRange(0, MaxScrollPos(FRangeX, FClient.width()));
    horizontalScrollBar()->setPageStep(std::max(1, FClient.width()));
    verticalScrollBar()->setRange(0, MaxScrollPos(FRangeY, FClient.height()));
    verticalScrollBar()->setPageStep(std::max(1, FClient.height()));
    FProgrammaticScroll = false;
    FLayingOut = false;
}

bool TFormImage::HasValidLayer() const
{
    return CurrentLayer >= 0 && CurrentLayer < int(Layers.size());
}

TViewScene TFormImage::Scene() const
{
    TViewScene S;
    S.Layers = &Layers;
    S.CurrentLayer = CurrentLayer;
    S.Background = const_cast<TBackGround *>(&Background);
    S.StrokeBuffer = &StrokeBuffer;
    S.StrokeRect = StrokeRect;
    S.StrokeInUse = C().StrokeBufferInUse;
    S.LayerOpacity = C().LayerOpacity;
    S.ButtonFace = palette().color(QPalette::Button).rgb();
    return S;
}

// State exchange with the context ---------------------------------------------------------------

void TFormImage::MakeCurrent()
{
    TConnectorObject &Context = C();
    Context.Layers = &Layers;
    Context.LayerIndex = CurrentLayer;
    Context.Selection = Selection.get();
    Context.ViewBitmap = &ViewBitmap;
    FHost.SetCurrentDocument(this);
}

void TFormImage::PullConnectorState()
{
    const TConnectorObject &Context = C();
    CurrentLayer = Context.LayerIndex;
    Modified = Context.Modified;
    if (Context.View.DocumentID == DocumentID) {
        View = Context.View;
        NavigatorView = Context.NavigatorView;
    }
}

void TFormImage::CopyStateToConnector()
{
    TConnectorObject &Context = C();
    Context.DocWindow = quintptr(this);
    Context.View = View;
    Context.NavigatorView = NavigatorView;
    Context.ViewBitmap = &ViewBitmap;
    Context.StrokeBuffer = &StrokeBuffer;
    Context.DocumentRect = View.ImageRect;
    Context.Modified = Modified;
    Context.LayerIndex = CurrentLayer;
    Context.FileName = FileName;
    Context.FitScale = FitScale;
    if (!HasValidLayer())
        return;
    TDrawObject &Layer = *Layers[size_t(CurrentLayer)];
    Context.Layers = &Layers;
    Context.Selection = Selection.get();
    Context.LayerID = Layer.ID;
    Context.LayerVisible = Layer.Visible;
    Context.LayerRect = Layer.Rect;
    Context.LayerOpacity = Layer.GetOpacity();
    Context.LayerKind = Layer.Kind;
    if (auto *Bitmap = dynamic_cast<TBitmapObject *>(&Layer)) {
        Context.LayerBitmap = &Bitmap->LeadBitmap;
        Context.LayerWidth = Bitmap->LeadBitmap.Width;
        Context.LayerHeight = Bitmap->LeadBitmap.Height;
    }
}

// New document ----------------------------------------------------------------------------------

void TFormImage::SetupNewDocument()
{
    TConnectorObject &Context = C();
    LayoutClient();
    Background.SetColor(Context.ForeColor);
    const int W = Context.LayerWidth, H = Context.LayerHeight;
    CreateBitmap32(StrokeBuffer, W, H, clEmpty32);
    StrokeRect = BitmapRect(W, H);
    Selection->ResizeMask(W, H);
    View.ImageRect = BitmapRect(W, H);
    UpdateFitScale();
    View.ScaleX = View.ScaleY = 1.0f;
    UpdateViewInverse(View);
    View.ClientRect = QRect(QPoint(0, 0), ClientSize());
    View.Width = W;
    View.Height = H;
    View.DocumentID = DocumentID;

    NavigatorView.ImageRect = View.ImageRect;
    if (TBitmap32 *Overview = FHost.NavigatorBitmap()) {
        const int NW = Overview->Width(), NH = Overview->Height();
        NavigatorView.ClientRect = QRect(0, 0, NW, NH);
        NavigatorView.ScaleX = NavigatorView.ScaleY = GetFitScale(NW, NH, W, H);
        NavigatorView.ScreenRect = QRect(0, 0, NW, NH);
    } else {
        NavigatorView.ClientRect = QRect();
        NavigatorView.ScaleX = NavigatorView.ScaleY = 1.0f;
        NavigatorView.ScreenRect = QRect();
    }
    UpdateViewInverse(NavigatorView);
    NavigatorView.Width = RoundInt(W * double(NavigatorView.ScaleX));
    NavigatorView.Height = RoundInt(H * double(NavigatorView.ScaleY));
    NavigatorView.DocumentID = DocumentID;
    Context.NavigatorView = NavigatorView;

    MakeCurrent();
    Context.LayerRect = View.ImageRect;
    Context.StrokeBufferInUse = false;
    FHost.SyncConnector();
    // A new document starts unchanged, whatever the last document left in the context (Yes
    // to its save question keeps its flag set).
    Modified = false;
    Context.Modified = false;
}

void TFormImage::AddBackgroundLayer()
{
    TConnectorObject &Context = C();
    auto Layer = std::make_unique<TBitmapObject>();
    Layer->Name = CoreTexts().Term(QStringLiteral("sBackground"));
    Layer->AdoptConnectorBitmap(Context);
    Layers.push_back(std::move(Layer));
    CurrentLayer = int(Layers.size()) - 1;
    Context.LayerIndex = CurrentLayer;
    SetZoom(QPoint(0, 0), 1.0f);
    RenderNavigator();
    Context.Changes |= chRepaint;
}

void TFormImage::UpdateFitScale()
{
    const QSize Client = ClientSize();
    FitScale = GetFitScale(Client.width(), Client.height(), View.ImageRect.width(), View.ImageRect.height());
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
    PaintSuppressed = true;
    FRangeX = Z.RangeX;
    FRangeY = Z.RangeY;
    LayoutClient();
    const QSize Client = ClientSize();
    Z = ZoomScrollFor(Point, Scale, ZoomPoint, DocWidth(), DocHeight(), Client.width(), Client.height());
    ZoomPoint = Z.ZoomPoint;
    SetScrollPositions(Z.PosX, Z.PosY);
    TConnectorObject &Context = C();
    Context.ScrollY = verticalScrollBar()->value();
    Context.ScrollX = horizontalScrollBar()->value();
    PlaceInClient();
    Context.View = View;
    PaintSuppressed = false;
}

void TFormImage::scrollContentsBy(int Dx, int Dy)
{
    (void)Dx, (void)Dy;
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
    if (ViewBitmap.Width() != Client.width() || ViewBitmap.Height() != Client.height())
        ViewBitmap.SetSize(Client.width(), Client.height());
    if (ViewRegion != P.PictureRect())
        ViewRegion = P.PictureRect();
}

void TFormImage::RenderLayers(bool WithStroke)
{
    PlaceInClient();
    TViewScene S = Scene();
    S.StrokeInUse = S.StrokeInUse && WithStroke;
    RenderViewImage(ViewBitmap, View, S);
}

void TFormImage::Invalidate()
{
    FViewStale = true;
    viewport()->update();
}

void TFormImage::FullRepaint()
{
    RenderLayers();
    FViewStale = false;
    Present();
    RenderNavigator();
}

void TFormImage::Present()
{
    C().View = View;
    viewport()->update();
}

void TFormImage::PartialRepaint(const QRect &R)
{
    PlaceInClient();
    if (!CompositeCopy)
        return;
    const QRect Changed = RenderStrokeRect(ViewBitmap, *CompositeCopy, View, Scene(), R);
    C().View = View;
    if (!Changed.isEmpty())
        viewport()->update(Changed);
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
    C().NavigatorView = NavigatorView;
    const QSize Client = ClientSize();
    QRect Frame = NavigatorViewFrame(View, NavigatorView, Client.width(), Client.height());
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
    if (FViewStale && !C().StrokeBufferInUse) {
        RenderLayers();
        FViewStale = false;
        C().View = View;
        RenderNavigator();
    }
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
    CopyOpaque(FScreen, ViewBitmap, E, palette().color(QPalette::Button).rgb());
    {
        TDc Canvas(&FScreen);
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

// Change application ----------------------------------------------------------------------------

void TFormImage::ApplyChanges()
{
    TConnectorObject &Context = C();
    PullConnectorState();
    viewport()->setCursor(FHost.CursorFor(Context.Cursor));
    quint64 Changes = Context.Changes;
    FHost.UpdateActionStates();
    const int Status = Context.Status;
    if (Status == scOk) {
        if (Changes & chNewDocument) {
            SetupNewDocument();
            AddBackgroundLayer();
            Changes |= Context.Changes;
        }
        PullConnectorState();
        for (const TChangeBit Bit : ChangeBitOrder) {
            if (Bit == chNewDocument || !(Changes & Bit))
                continue;
            switch (Bit) {
            case chColorSwatches:
                FHost.SetColorSwatches(WindowColorOf(Context.ForeColor), WindowColorOf(Context.BackColor));
                break;
            case chPushTool:
                PushToolHistory();
                FHost.UpdateActionStates();   // the enabling above was refreshed before the new step
                break;
            case chLayerRect:
                if (HasValidLayer())
                    Layers[size_t(CurrentLayer)]->Rect = Context.LayerRect;
                StrokeRect = Context.DocumentRect;
                break;
            case chResetStroke: ResetStrokeBuffer(); break;
            case chRepaint:
                if (Context.StrokeBufferInUse) {
                    PartialRepaint(Context.DirtyRect);
                    RenderNavigator();
                } else {
                    Invalidate();
                }
                StrokeRect = Context.DocumentRect;
                break;
            case chSelectionOutline: Present(); break;
            case chScroll: SetScrollPositions(Context.ScrollX, Context.ScrollY); break;
            case chZoomAtPoint: SetZoom(QPoint(Context.ScrollX, Context.ScrollY), Context.View.ScaleX); break;
            case chCloseDocument: close(); break;
            case chRecentre: SetZoom(QPoint(0, 0), View.ScaleX); break;
            case chLayerList: FHost.FillLayerCombo(); break;
            case chKeepComposite:
                // The copy is what the stroke is laid over: the layers as they are, even when the
                // window has not been painted since they changed.
                if (FViewStale) {
                    RenderLayers(false);
                    FViewStale = false;
                }
                CompositeCopy = std::make_unique<TBitmap32>(ViewBitmap);
                break;
            case chFreeComposite: CompositeCopy.reset(); break;
            default: break;
            }
        }
    } else if (Status == scToolUndoFailed) {
        FHost.AskClearHistory();
    } else {
        ShowStatusMessage(Context, Status);
    }
    Context.Changes = 0;
    Context.Status = scOk;
    FHost.SyncConnector();
}

void TFormImage::ResetStrokeBuffer()
{
    TConnectorObject &Context = C();
    StrokeRect = View.ImageRect;
    Context.DocumentRect = View.ImageRect;
    if (StrokeBuffer.Width == DocWidth() && StrokeBuffer.Height == DocHeight() && StrokeBuffer.IsAllocated())
        FillBitmapValue(StrokeBuffer, clEmpty32);
    else
        CreateBitmap32(StrokeBuffer, DocWidth(), DocHeight(), clEmpty32);
    Context.StrokeBufferInUse = false;
}

void TFormImage::PushToolHistory()
{
    TMouseAction *Tool = FHost.CurrentTool();
    if (!Tool || !Tool->CanUndo)
        return;
    TConnectorObject &Context = C();
    std::unique_ptr<TActionObject> Copy = ActionClasses().Create(Tool->ClassName(), Context);
    auto *Entry = dynamic_cast<TMouseAction *>(Copy.get());
    if (!Entry)
        return;
    Entry->Assign(*Tool);
    if (!PushHistory(Copy))
        return;
    if (!FHost.IsRecordingScript() || !Tool->CanAction)
        return;
    std::unique_ptr<TActionObject> Step = ActionClasses().Create(Entry->ClassName(), Context);
    auto *Recorded = dynamic_cast<TMouseAction *>(Step.get());
    if (!Recorded)
        return;
    // The copy takes the parameters; the undo data goes back to the history entry.
    TUndoRec Undo = std::move(Entry->UndoRec);
    Recorded->Assign(*Entry);
    Entry->UndoRec = std::move(Undo);
    FHost.AddRecordedStep(std::move(Step));
}

bool TFormImage::PushHistory(std::unique_ptr<TActionObject> &Action)
{
    return FHistory.Push(Action);
}

void TFormImage::UndoStep()
{
    if (!FHistory.UndoStep())
        return;
    PullConnectorState();
    ApplyChanges();
}

void TFormImage::RedoStep()
{
    if (!FHistory.RedoStep())
        return;
    PullConnectorState();
    C().Changes &= ~quint64(chPushTool);
    ApplyChanges();
}

// Closing ---------------------------------------------------------------------------------------

bool TFormImage::CloseQuery()
{
    bool CanClose = FHost.ResolvePendingEdits();
    if (CanClose && Modified) {
        const int Answer = DialogService().MessageBox(CoreTexts().Term(QStringLiteral("sSaveFile")),
                                                      CoreGlobals().ApplicationTitle, MB_YESNOCANCEL,
                                                      MB_ICONEXCLAMATION);
        TConnectorObject &Context = C();
        if (Answer == IDYES) {
            CopyStateToConnector();
            Context.Status = scOk;
            CanClose = SaveComposite(FileName, Context) == 1;
            // Saving flattens the layers into the stroke buffer, which strokes expect empty.
            ResetStrokeBuffer();
            if (!CanClose)
                ShowStatusMessage(Context, Context.Status);
            Context.Status = scOk;
        } else if (Answer == IDNO) {
            Modified = false;
            if (FHost.CurrentDocument() == this)
                Context.Modified = false;
        } else {
            CanClose = false;
        }
    }
    GLastCloseQueryResult = CanClose;
    return CanClose;
}

void TFormImage::closeEvent(QCloseEvent *Event)
{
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
    const QPoint Client = Event->position().toPoint();
    QPoint Image;
    ViewToImage(Client.x(), Client.y(), View, Image);
    if (Step == msMove && Selection)
        CoreGlobals().PointerInside = true;
    if (!HasValidLayer() || (Step != msUp && !Selection))
        return;
    if (Step == msMove)
        viewport()->setCursor(FHost.CursorFor(C().Cursor));
    const TMouseButton Button = MouseButtonOf(Event->button());
    const TShiftState Shift = ShiftStateOf(Event->modifiers(), Event->buttons());
    for (TMouseAction *Tool : FHost.MouseTools()) {
        if (!Tool || !Tool->Active)
            continue;
        if (Step == msDown)
            Tool->MouseDown(Button, Shift, Image.x(), Image.y(), Client.x(), Client.y());
        else if (Step == msMove)
            Tool->MouseMove(Shift, Image.x(), Image.y(), Client.x(), Client.y());
        else
            Tool->MouseUp(Button, Shift, Image.x(), Image.y(), Client.x(), Client.y());
        ApplyChanges();
    }
    if (Selection && Selection->Active) {
        if (Step == msDown)
            Selection->SelMouseDown(Button, Shift, Image.x(), Image.y(), Client.x(), Client.y());
        else if (Step == msMove)
            Selection->SelMouseMove(Shift, Image.x(), Image.y(), Client.x(), Client.y());
        else
            Selection->SelMouseUp(Button, Shift, Image.x(), Image.y(), Client.x(), Client.y());
        ApplyChanges();
    }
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
    if (!HasValidLayer() || !Selection)
        return;
    for (TMouseAction *Tool : FHost.MouseTools())
        if (Tool && Tool->Active) {
            Tool->DblClick(nullptr);
            ApplyChanges();
        }
    if (Selection->Active) {
        Selection->DblClick(nullptr);
        ApplyChanges();
    }
}

void TFormImage::keyPressEvent(QKeyEvent *Event)
{
    if (!HasValidLayer() || !Selection) {
        Event->ignore();
        return;
    }
    quint16 Key = VirtualKeyOf(*Event);
    const TShiftState Shift = ShiftStateOf(Event->modifiers());
    for (TMouseAction *Tool : FHost.MouseTools())
        if (Tool && Tool->Active) {
            Tool->KeyDown(Key, Shift);
            ApplyChanges();
        }
    if (Selection->Active) {
        Selection->KeyDown(Key, Shift);
        ApplyChanges();
    }
    FHost.FormKeyDown(Key, Shift);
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
    if (!Layers.empty())
        MakeCurrent();
}

void TFormImage::UpdateCursor(int Number)
{
    viewport()->setCursor(FHost.CursorFor(qint16(Number & 0xFFFF)));
    QApplication::processEvents();
}

TFormImage *OpenImageForm(TImageFormHost &Host, QWidget *Parent, const QString &FileName, bool Show)
{
    auto *Form = new TFormImage(Host, Parent);
    Form->FileName = FileName;
    if (Parent)
        Form->setGeometry(Parent->rect());
    if (Show)
        Form->show();
    Form->MakeCurrent();
    Form->ApplyChanges();
    return Form;
}
