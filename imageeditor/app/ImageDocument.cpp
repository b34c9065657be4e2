/*
 * Connects a document window with the main window by forwarding calls in both directions. The main
 * window's questions about closing, changes and readiness are answered from the form, while the
 * form's requests for context, cursors, tools and history questions go to the owner and its
 * command runner. The layer bar, tool panel and navigator are looked up at each call and may be
 * absent.
 */
#include "imageeditor/app/ImageDocument.h"

#include "imageeditor/app/EditorCommands.h"
#include "imageeditor/app/FormNavigator.h"
#include "imageeditor/app/LayerBar.h"
#include "imageeditor/app/ToolPanel.h"

#include "imageeditor/core/FileCommands.h"
#include "imageeditor/core/SelectionObject.h"

TImageDocument::TImageDocument(TFormMain &Owner, QWidget *Parent, const QString &FileName, bool Show)
    : FOwner(Owner), FForm(OpenImageForm(*this, Parent, FileName, Show))
{
    FForm->setObjectName(QStringLiteral("FormImage"));
}

TImageDocument::~TImageDocument()
{
    // The form's destructor still calls its host, so it has to go here, while this object's host
    // part exists.
    delete FForm;
}

QWidget *TImageDocument::Widget()
{
    return FForm;
}

void TImageDocument::Opened(std::unique_ptr<TFileOpenAction> Step, const QString &FileName)
{
    FForm->FileName = FileName;
    // PushHistory takes a pointer to the base type by reference, hence the named variable.
    std::unique_ptr<TActionObject> Entry = std::move(Step);
    FForm->PushHistory(Entry);
}

bool TImageDocument::CloseQuery()
{
    return FForm->CloseQuery();
}

bool TImageDocument::Modified() const
{
    return FForm->Modified;
}

// Ready for commands: a layer to work on, and no lasso outline being drawn.
bool TImageDocument::IsReady() const
{
    if (FForm->Layers.empty())
        return false;
    const TSelectionObject *Selection = FForm->Selection.get();
    // A selection of another type leaves the document ready even while it is being drawn.
    return !Selection || !Selection->Drawing ||
           (Selection->SelType != stLasso && Selection->SelType != stPolygonalLasso);
}

TConnectorObject &TImageDocument::Connector()
{
    return FOwner.Context();
}

QCursor TImageDocument::CursorFor(int Number) const
{
    return FOwner.CursorOf(Number);
}

void TImageDocument::UpdateActionStates()
{
    FOwner.UpdateActionStates();
}

void TImageDocument::SetColorSwatches(const QColor &, const QColor &)
{
    // The swatches read the context's colours themselves.
    if (TToolPanel *Panel = FOwner.Commands().ToolPanel())
        Panel->RefreshSwatches();
}

std::vector<TMouseAction *> TImageDocument::MouseTools()
{
    return FOwner.Runner().Tools();
}

TMouseAction *TImageDocument::CurrentTool()
{
    return FOwner.Runner().CurrentTool();
}

void TImageDocument::FillLayerCombo()
{
    if (TLayerBar *Bar = FOwner.Commands().LayerBar())
        Bar->FillLayerCombo();
}

QMenu *TImageDocument::DocumentPopupMenu()
{
    // Null makes the document window show no menu.
    return FOwner.Commands().States().ContextMenu ? FOwner.Commands().ContextMenu() : nullptr;
}

void TImageDocument::SyncConnector()
{
    TImageFormHost::SyncConnector();
    FOwner.UpdateStatusBar();
}

void TImageDocument::AskClearHistory()
{
    FOwner.Runner().AskClearHistory();
}

bool TImageDocument::ResolvePendingEdits()
{
    return FOwner.Runner().ResolvePending();
}

bool TImageDocument::IsRecordingScript() const
{
    return FOwner.Runner().Recording && FOwner.Runner().RecordList;
}

void TImageDocument::AddRecordedStep(std::unique_ptr<TActionObject> Step)
{
    TCommandRunner &Runner = FOwner.Runner();
    // When nothing is being recorded, the step is simply destroyed on return.
    if (!Runner.Recording || !Runner.RecordList)
        return;
    // The reference is taken before the move and stays valid, since the list takes over the
    // pointer and not the object.
    TActionObject &Recorded = *Step;
    Runner.RecordList->push_back(std::move(Step));
    static_cast<TCommandHost &>(FOwner).StepRecorded(Recorded);
}

TBitmap32 *TImageDocument::NavigatorBitmap()
{
    return FOwner.Navigator() ? &FOwner.Navigator()->Overview() : nullptr;
}

void TImageDocument::NavigatorUpdateScale(float Scale)
{
    if (TFormNavigator *N = FOwner.Navigator())
        N->UpdateScale(Scale);
}

void TImageDocument::NavigatorRendered(const QRect &PictureRect, const QRect &ViewFrame)
{
    if (TFormNavigator *N = FOwner.Navigator())
        N->Rendered(PictureRect, ViewFrame);
}
