/*
 * Keeps one document's layers, views and stroke buffer in step with the shared context through
 * which tools and actions report their work. Input goes to the active tools, which leave change
 * bits and a status in the context; ApplyChanges then takes over the state, carries out the bits
 * in a fixed order and clears them. Pictures are rendered into ViewBitmap, either whole or, during
 * a stroke, as the touched part over a kept composite. The context holds plain pointers into the
 * document, so these must be set when it becomes current and cleared before it goes.
 */
#include "imageeditor/core/EditDocument.h"

#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/LayeredSave.h"
#include "imageeditor/core/ViewGeometry.h"
#include "platform/rt/DialogService.h"

#include <QRandomGenerator>

TEditDocument::TEditDocument(TConnectorObject &Context) : FContext(Context)
{
    // The views carry the same number, which is how PullConnectorState knows whether the context's
    // views belong to this document.
    DocumentID = int(QRandomGenerator::global()->bounded(0x7FFFFFFF));
    Selection = std::make_unique<TSelectionObject>(Context);
    View.DocumentID = DocumentID;
    NavigatorView.DocumentID = DocumentID;
}

TEditDocument::~TEditDocument() = default;

// Clears the context's pointers to the layers, selection and bitmaps owned here. The destructor
// does not do this, so it has to be called before the document is destroyed if the context lives
// on.
void TEditDocument::DetachFromConnector()
{
    TConnectorObject &Context = C();
    Context.Layers = nullptr;
    Context.LayerIndex = -1;
    Context.LayerBitmap = nullptr;
    Context.Selection = nullptr;
    Context.LayerWidth = 0;
    Context.LayerHeight = 0;
    // The bitmaps below go with the document.
    Context.ViewBitmap = nullptr;
    Context.StrokeBuffer = nullptr;
}

// Guards the index into Layers: -1 and an index left past the end after layers were removed both
// give false.
bool TEditDocument::HasValidLayer() const
{
    return CurrentLayer >= 0 && CurrentLayer < int(Layers.size());
}

TViewScene TEditDocument::Scene() const
{
    // The scene borrows pointers to the document's members, so it is built afresh for a render and
    // must not outlive a change of the layers.
    TViewScene S;
    S.Layers = &Layers;
    S.CurrentLayer = CurrentLayer;
    S.Background = const_cast<TBackGround *>(&Background);
    S.StrokeBuffer = &StrokeBuffer;
    S.StrokeRect = StrokeRect;
    S.StrokeInUse = C().StrokeBufferInUse;
    S.LayerOpacity = C().LayerOpacity;
    S.ButtonFace = ButtonFace();
    return S;
}

QSize TEditDocument::ClientSize() const
{
    return QSize(WindowlessClientWidth, WindowlessClientHeight);
}

// State exchange with the context ---------------------------------------------------------------

void TEditDocument::MakeCurrent()
{
    // Sets the pointers and the layer index alone; the current layer's details and the views
    // follow in CopyStateToConnector.
    TConnectorObject &Context = C();
    Context.Layers = &Layers;
    Context.LayerIndex = CurrentLayer;
    Context.Selection = Selection.get();
    Context.ViewBitmap = &ViewBitmap;
}

void TEditDocument::PullConnectorState()
{
    const TConnectorObject &Context = C();
    CurrentLayer = Context.LayerIndex;
    Modified = Context.Modified;
    // The context may still hold another document's views; taking those would give this one a
    // foreign zoom and position.
    if (Context.View.DocumentID == DocumentID) {
        View = Context.View;
        NavigatorView = Context.NavigatorView;
    }
}

void TEditDocument::CopyStateToConnector()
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
    // Without a current layer the document-wide values above are still passed on, while the layer
    // fields below keep what they held.
    if (!HasValidLayer())
        return;
    TDrawObject &Layer = *Layers[size_t(CurrentLayer)];
    Context.Layers = &Layers;
    Context.Selection = Selection.get();
    Context.LayerID = Layer.ID;
    Context.LayerVisible = Layer.Visible;
    Context.LayerRect = Layer.Rect;
    // The context counts opacity in percent, the layer in 0..255, so a layer value of 127 arrives
    // as 49.
    Context.LayerOpacity = Layer.GetOpacity();
    Context.LayerKind = Layer.Kind;
    if (auto *Bitmap = dynamic_cast<TBitmapObject *>(&Layer)) {
        // The context gets the address of the layer's own bitmap, not a copy, so a write through
        // it changes the layer directly.
        Context.LayerBitmap = &Bitmap->LeadBitmap;
        Context.LayerWidth = Bitmap->LeadBitmap.Width;
        Context.LayerHeight = Bitmap->LeadBitmap.Height;
    }
}

// New document ----------------------------------------------------------------------------------

void TEditDocument::SetupNewDocument()
{
    TConnectorObject &Context = C();
    PrepareClient();
    Background.SetColor(Context.ForeColor);
    // The size comes in through the context's layer fields, and the same fields later size the
    // first layer's blank bitmap.
    const int W = Context.LayerWidth, H = Context.LayerHeight;
    CreateBitmap32(StrokeBuffer, W, H, clEmpty32);
    StrokeRect = BitmapRect(W, H);
    Selection->ResizeMask(W, H);
    View.ImageRect = BitmapRect(W, H);
    // Reads View.ImageRect, so it must come after the new size is set.
    UpdateFitScale();
    View.ScaleX = View.ScaleY = 1.0f;
    // The inverse is derived from the scale and has to be renewed after each scale change, here
    // and for the navigator below.
    UpdateViewInverse(View);
    View.ClientRect = QRect(QPoint(0, 0), ClientSize());
    View.Width = W;
    View.Height = H;
    View.DocumentID = DocumentID;

    NavigatorView.ImageRect = View.ImageRect;
    // The navigator is optional; without one its view gets empty rectangles and scale 1, which
    // keeps the size computation below usable.
    if (TBitmap32 *Overview = NavigatorBitmap()) {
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
    // The navigator's size is the document's at its own scale: 1000 pixels at 0.2 give 200.
    NavigatorView.Width = RoundInt(W * double(NavigatorView.ScaleX));
    NavigatorView.Height = RoundInt(H * double(NavigatorView.ScaleY));
    NavigatorView.DocumentID = DocumentID;
    Context.NavigatorView = NavigatorView;

    MakeCurrent();
    // AddBackgroundLayer takes this rectangle as the first layer's place, so the setup has to run
    // before it.
    Context.LayerRect = View.ImageRect;
    Context.StrokeBufferInUse = false;
    SyncEditor();
    // A new document starts unchanged, whatever the last document left in the context (Yes
    // to its save question keeps its flag set).
    Modified = false;
    Context.Modified = false;
}

void TEditDocument::AddBackgroundLayer()
{
    TConnectorObject &Context = C();
    auto Layer = std::make_unique<TBitmapObject>();
    Layer->Name = CoreTexts().Term(QStringLiteral("sBackground"));
    Layer->AdoptConnectorBitmap(Context);
    Layers.push_back(std::move(Layer));
    CurrentLayer = int(Layers.size()) - 1;
    // Both indexes are set because PullConnectorState copies the context's over the document's; a
    // stale one there would undo the choice.
    Context.LayerIndex = CurrentLayer;
    SetZoom(QPoint(0, 0), 1.0f);
    RenderNavigator();
    // ApplyChanges merges the context's bits after this call, so the repaint still happens in the
    // same pass.
    Context.Changes |= chRepaint;
}

void TEditDocument::UpdateFitScale()
{
    const QSize Client = ClientSize();
    FitScale = GetFitScale(Client.width(), Client.height(), View.ImageRect.width(), View.ImageRect.height());
}

// View ------------------------------------------------------------------------------------------

// Without scroll bars the positions are kept here, clamped as a scroll bar clamps them.
void TEditDocument::SetScrollPositions(int X, int Y)
{
    const QSize Client = ClientSize();
    const int RangeX = int(View.ImageRect.width() * double(View.ScaleX));
    const int RangeY = int(View.ImageRect.height() * double(View.ScaleY));
    // The inner max keeps the upper limit from falling below 0, which std::clamp does not allow.
    // The ranges use the current scale, so a new zoom must be stored before this call.
    FScrollX = std::clamp(X, 0, std::max(0, MaxScrollPos(RangeX, Client.width())));
    FScrollY = std::clamp(Y, 0, std::max(0, MaxScrollPos(RangeY, Client.height())));
    Invalidate();
}

void TEditDocument::SetZoom(const QPoint &Point, float Scale)
{
    const QSize Client = ClientSize();
    // Gets the previous ZoomPoint, which is replaced a few lines below. The zoom is then taken
    // from the result and not from Scale, since the two may differ.
    const TZoomScroll Z = ZoomScrollFor(Point, Scale, ZoomPoint, View.ImageRect.width(), View.ImageRect.height(),
                                        Client.width(), Client.height());
    Zoom = Z.Zoom;
    View.ScaleX = View.ScaleY = Zoom;
    UpdateViewInverse(View);
    ZoomPoint = Z.ZoomPoint;
    SetScrollPositions(Z.PosX, Z.PosY);
    TConnectorObject &Context = C();
    // The context receives the clamped positions, not the ones asked for.
    Context.ScrollX = FScrollX;
    Context.ScrollY = FScrollY;
    // Needs the new scale and scroll positions, and it sets the screen rectangle, so the context's
    // copy of the view is taken after it.
    PlaceInClient();
    Context.View = View;
}

void TEditDocument::PlaceInClient()
{
    const QSize Client = ClientSize();
    const TViewPlacement P = PlaceView(Client.width(), Client.height(), View.ImageRect.width(),
                                       View.ImageRect.height(), View.ScaleX, View.ScaleY, FScrollX, FScrollY);
    View.ScreenRect = P.PictureRect();
    View.ClientRect = QRect(QPoint(0, 0), Client);
    // Resized on a change of the client size alone: PartialRepaint renews just a part and relies
    // on the rest of the last picture still being there.
    if (ViewBitmap.Width() != Client.width() || ViewBitmap.Height() != Client.height())
        ViewBitmap.SetSize(Client.width(), Client.height());
}

void TEditDocument::RenderLayers(bool WithStroke)
{
    PlaceInClient();
    TViewScene S = Scene();
    // The stroke shows if one is in progress and the caller wants it; chKeepComposite asks for the
    // layers without it.
    S.StrokeInUse = S.StrokeInUse && WithStroke;
    RenderViewImage(ViewBitmap, View, S);
}

void TEditDocument::FullRepaint()
{
    RenderLayers();
    FViewStale = false;
    Present();
    RenderNavigator();
}

void TEditDocument::EnsureRendered()
{
    // During a stroke the partial repaints keep ViewBitmap current, so nothing is rendered here
    // and the stale mark stays for later.
    if (!FViewStale || C().StrokeBufferInUse)
        return;
    RenderLayers();
    FViewStale = false;
    C().View = View;
    RenderNavigator();
}

void TEditDocument::PartialRepaint(const QRect &R)
{
    PlaceInClient();
    // The stroke is laid over the composite kept by chKeepComposite; without that copy there is
    // nothing to draw it on.
    if (!CompositeCopy)
        return;
    const QRect Changed = RenderStrokeRect(ViewBitmap, *CompositeCopy, View, Scene(), R);
    C().View = View;
    if (!Changed.isEmpty())
        UpdateClientRect(Changed);
}

// Change application ----------------------------------------------------------------------------

void TEditDocument::ApplyChanges()
{
    // Called after each tool, selection, undo or redo step to carry its result from the context
    // into the document. Bits are acted on when the status is scOk; otherwise the user gets a
    // question or a message. In both cases the context is left ready for the next step.
    TConnectorObject &Context = C();
    PullConnectorState();
    ShowCursor(Context.Cursor);
    // A local copy, so the set of bits being worked through does not shift while the calls below
    // write to the context.
    quint64 Changes = Context.Changes;
    // The refresh of the action states copies the document into the context again; a layer
    // rectangle the step moved or grew lives only there until bit 8 takes it into the layer.
    const QRect StepLayerRect = Context.LayerRect;
    // A step that fails on a file names it in the context (a layer picture it could not read);
    // the refresh puts the document's own name back, so the message takes the step's.
    const QString StepFileName = Context.FileName;
    const auto RefreshActionStates = [&] {
        UpdateActionStates();
        if (Changes & chLayerRect)
            Context.LayerRect = StepLayerRect;
    };
    RefreshActionStates();
    const int Status = Context.Status;
    if (Status == scOk) {
        // Handled before the loop, since the other bits may need the layers and views it sets up.
        // The bits raised meanwhile are added to the local copy.
        if (Changes & chNewDocument) {
            SetupNewDocument();
            AddBackgroundLayer();
            Changes |= Context.Changes;
        }
        PullConnectorState();
        // The order of the table decides, not the numeric order of the bits, because some steps
        // rely on the results of others.
        for (const TChangeBit Bit : ChangeBitOrder) {
            if (Bit == chNewDocument || !(Changes & Bit))
                continue;
            switch (Bit) {
            case chColorSwatches: SetColorSwatches(Context.ForeColor, Context.BackColor); break;
            case chPushTool:
                PushToolHistory();
                RefreshActionStates();   // the enabling above was refreshed before the new step
                break;
            case chLayerRect:
                if (HasValidLayer())
                    Layers[size_t(CurrentLayer)]->Rect = Context.LayerRect;
                StrokeRect = Context.DocumentRect;
                break;
            case chResetStroke: ResetStrokeBuffer(); break;
            case chRepaint:
                // A stroke in progress is drawn at once and just where it changed; other changes
                // wait for the next paint through Invalidate.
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
            // For this bit ScrollX and ScrollY carry the point to zoom at, not scroll positions,
            // and the wanted scale comes in the context's view.
            case chZoomAtPoint: SetZoom(QPoint(Context.ScrollX, Context.ScrollY), Context.View.ScaleX); break;
            case chCloseDocument: CloseDocument(); break;
            // Zooming at the scale already in use recomputes the scroll positions and the
            // placement without changing the size.
            case chRecentre: SetZoom(QPoint(0, 0), View.ScaleX); break;
            case chLayerList: FillLayerCombo(); break;
            case chKeepComposite:
                // The copy is what the stroke is laid over: the layers as they are, even when the
                // document has not been shown since they changed.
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
        AskClearHistory();
    } else {
        // The message reads the file name from the context, so the step's name is lent to it and
        // the document's put back afterwards.
        Context.FileName = StepFileName;
        ShowStatus(Status);
        Context.FileName = FileName;
    }
    // This also drops bits that the steps above raised in the context, so work needed from inside
    // a step must be done by a direct call.
    Context.Changes = 0;
    Context.Status = scOk;
    SyncEditor();
    ChangesApplied();
}

void TEditDocument::ShowStatus(int Status)
{
    ShowStatusMessage(C(), Status);
}

void TEditDocument::AskClearHistory()
{
    // An answer other than OK keeps the history. After OK the failed step is not run again; the
    // second message asks the user to repeat it.
    if (DialogService().MessageBox(CoreTexts().Term(QStringLiteral("sNoDiskSpace")), QString(), MB_OKCANCEL,
                                   MB_ICONEXCLAMATION) != IDOK)
        return;
    ClearHistory();
    DialogService().MessageBox(CoreTexts().Term(QStringLiteral("sUndoClearTryAgain")), QString(), MB_OK,
                               MB_ICONINFORMATION);
    // Clearing the history changes which of the undo and redo actions are possible.
    UpdateActionStates();
}

void TEditDocument::ResetStrokeBuffer()
{
    TConnectorObject &Context = C();
    const int W = View.ImageRect.width(), H = View.ImageRect.height();
    StrokeRect = View.ImageRect;
    Context.DocumentRect = View.ImageRect;
    // The buffer is reused if it is allocated and still has the document's size; after a resize it
    // is created anew.
    const bool Kept = StrokeBuffer.Width == W && StrokeBuffer.Height == H && StrokeBuffer.IsAllocated();
    // After a painting stroke only what it dabbed is cleared: a large picture's buffer is tens of
    // megabytes, its stroke a small part of it.
    if (Kept && Context.StrokeSpansCover && Context.StrokeSpans.size() <= size_t(H))
        FillRowSpans(StrokeBuffer, Context.StrokeSpans, clEmpty32);
    else if (Kept)
        FillBitmapValue(StrokeBuffer, clEmpty32);
    else
        CreateBitmap32(StrokeBuffer, W, H, clEmpty32);
    // The spans describe the dabs just cleared. If they were left, the next reset would trust them
    // and miss what a new stroke painted.
    Context.StrokeSpans.clear();
    Context.StrokeSpansCover = false;
    Context.StrokeBufferInUse = false;
}

// The history entry of a finished tool step: a new instance of the tool's class takes its
// parameters and undo data; while a script is recorded, a second copy with the parameters
// alone is recorded.
void TEditDocument::PushToolHistory()
{
    TMouseAction *Tool = CurrentTool();
    if (!Tool || !Tool->CanUndo)
        return;
    TConnectorObject &Context = C();
    // The tool itself goes on working, so the history needs an object of its own. A class that
    // can't be created gives null, and the cast then ends the method.
    std::unique_ptr<TActionObject> Copy = ActionClasses().Create(Tool->ClassName(), Context);
    auto *Entry = dynamic_cast<TMouseAction *>(Copy.get());
    if (!Entry)
        return;
    Entry->Assign(*Tool);
    if (!PushHistory(Copy))
        return;
    // The history entry is already in place here; what follows serves script recording alone.
    if (!IsRecordingScript() || !Tool->CanAction)
        return;
    // Entry is read again after the push, so this relies on the history keeping that object alive.
    std::unique_ptr<TActionObject> Step = ActionClasses().Create(Entry->ClassName(), Context);
    auto *Recorded = dynamic_cast<TMouseAction *>(Step.get());
    if (!Recorded)
        return;
    // The copy takes the parameters; the undo data goes back to the history entry.
    TUndoRec Undo = std::move(Entry->UndoRec);
    // Entry has no undo data at this moment, so a large record is not duplicated for a script step
    // that has no use for it.
    Recorded->Assign(*Entry);
    Entry->UndoRec = std::move(Undo);
    AddRecordedStep(std::move(Step));
}

bool TEditDocument::PushHistory(std::unique_ptr<TActionObject> &Action)
{
    return FHistory.Push(Action);
}

void TEditDocument::UndoStep()
{
    // With nothing to undo the context was given no new result, so there are no changes to apply.
    if (!FHistory.UndoStep())
        return;
    PullConnectorState();
    ApplyChanges();
}

void TEditDocument::RedoStep()
{
    if (!FHistory.RedoStep())
        return;
    PullConnectorState();
    // The step is already in the history; with this bit left set, ApplyChanges would push it a
    // second time.
    C().Changes &= ~quint64(chPushTool);
    ApplyChanges();
}

// Closing ---------------------------------------------------------------------------------------

bool TEditDocument::CloseQuery()
{
    // Pending edits are settled first, because they can still change the document and so whether
    // the save question is needed.
    bool CanClose = ResolvePendingEdits();
    if (CanClose && Modified) {
        const int Answer = DialogService().MessageBox(CoreTexts().Term(QStringLiteral("sSaveFile")),
                                                      CoreGlobals().ApplicationTitle, MB_YESNOCANCEL,
                                                      MB_ICONEXCLAMATION);
        TConnectorObject &Context = C();
        if (Answer == IDYES) {
            // The save works from the context, which may lag behind the document or describe
            // another one.
            CopyStateToConnector();
            Context.Status = scOk;
            // Any result but 1 keeps the document open, and the reason is then shown from the
            // context's status.
            CanClose = SaveComposite(FileName, Context) == 1;
            // Saving flattens the layers into the stroke buffer, which strokes expect empty.
            ResetStrokeBuffer();
            if (!CanClose)
                ShowStatus(Context.Status);
            // Cleared after the message, so the next ApplyChanges does not report the same failure
            // again.
            Context.Status = scOk;
        } else if (Answer == IDNO) {
            Modified = false;
            // The context's flag belongs to the current document, so it is left alone if this one
            // is not current.
            if (IsCurrentDocument())
                Context.Modified = false;
        } else {
            CanClose = false;
        }
    }
    return CanClose;
}

// Mouse and keys --------------------------------------------------------------------------------

void TEditDocument::RouteMouse(TMouseStep Step, TMouseButton Button, TShiftState Shift, const QPoint &Client)
{
    QPoint Image;
    // Converted once, before the loop: a tool's changes may scroll or zoom the view, and the tools
    // after it still get the same image point.
    ViewToImage(Client.x(), Client.y(), View, Image);
    if (Step == msMove && Selection)
        CoreGlobals().PointerInside = true;
    // A release passes even without a selection object, so a tool that began with the press can
    // finish.
    if (!HasValidLayer() || (Step != msUp && !Selection))
        return;
    if (Step == msMove)
        ShowCursor(C().Cursor);
    // A press or release may run a long step; moves stay without the hourglass.
    struct TBusy {
        TEditDocument &Document;
        bool On;
        TBusy(TEditDocument &D, bool AOn) : Document(D), On(AOn) { if (On) Document.SetBusy(true); }
        // The destructor takes the hourglass away on every way out, including an exception thrown
        // by a tool.
        ~TBusy() { if (On) Document.SetBusy(false); }
    } Busy(*this, Step != msMove);
    for (TMouseAction *Tool : MouseTools()) {
        if (!Tool || !Tool->Active)
            continue;
        if (Step == msDown)
            Tool->MouseDown(Button, Shift, Image.x(), Image.y(), Client.x(), Client.y());
        else if (Step == msMove)
            Tool->MouseMove(Shift, Image.x(), Image.y(), Client.x(), Client.y());
        else
            Tool->MouseUp(Button, Shift, Image.x(), Image.y(), Client.x(), Client.y());
        // Applied tool by tool, so that one tool's bits and status are used up before the next
        // writes its own.
        ApplyChanges();
    }
    // Tested again because a release gets this far without a selection. It comes after the tools,
    // so it sees the document with their changes already in.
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

void TEditDocument::RouteDoubleClick()
{
    if (!HasValidLayer() || !Selection)
        return;
    for (TMouseAction *Tool : MouseTools())
        if (Tool && Tool->Active) {
            // A double click goes to the active tools first and then to the selection, as in
            // RouteMouse, but carries no position.
            Tool->DblClick(nullptr);
            ApplyChanges();
        }
    if (Selection->Active) {
        Selection->DblClick(nullptr);
        ApplyChanges();
    }
}

bool TEditDocument::RouteKey(quint16 &Key, TShiftState Shift)
{
    if (!HasValidLayer() || !Selection)
        return false;
    for (TMouseAction *Tool : MouseTools())
        if (Tool && Tool->Active) {
            // Key is passed on as a variable, so a tool that takes it by reference can change what
            // the selection and the form see.
            Tool->KeyDown(Key, Shift);
            ApplyChanges();
        }
    if (Selection->Active) {
        Selection->KeyDown(Key, Shift);
        ApplyChanges();
    }
    FormKeyDown(Key, Shift);
    // True says that the key was handed round, not that something used it; false means there was
    // no layer or selection to receive it.
    return true;
}
