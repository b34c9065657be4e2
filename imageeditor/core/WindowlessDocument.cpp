/*
 * Runs the editor's commands on a single document that has no window. The editor is the host for
 * both the runner and the file-open command: opening ends in OpenDocumentWindow, which builds the
 * document, and later host calls are passed on to it or do nothing while there is none. The
 * document in turn asks the editor's runner for its tools and pending edits, and collects status
 * codes in a list for the caller to take.
 */
#include "imageeditor/core/WindowlessDocument.h"

#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/tools/CropObject.h"
#include "imageeditor/core/tools/FreeTransformObject.h"
#include "imageeditor/core/tools/GeometricalObjects.h"

// The document ------------------------------------------------------------------------------------

TWindowlessDocument::TWindowlessDocument(TWindowlessEditor &Editor) : TEditDocument(Editor.Context()), FEditor(Editor)
{
}

TWindowlessDocument::~TWindowlessDocument()
{
    // Only the current document may detach; otherwise the connector would lose the state of
    // another one.
    if (IsCurrentDocument())
        DetachFromConnector();
}

std::vector<int> TWindowlessDocument::TakeStatuses()
{
    std::vector<int> Result;
    // The swap hands over the list and leaves an empty one, so a code is reported once.
    Result.swap(FStatuses);
    return Result;
}

std::vector<TMouseAction *> TWindowlessDocument::MouseTools()
{
    return FEditor.Runner().Tools();
}

TMouseAction *TWindowlessDocument::CurrentTool()
{
    return FEditor.Runner().CurrentTool();
}

bool TWindowlessDocument::ResolvePendingEdits()
{
    return FEditor.Runner().ResolvePending();
}

void TWindowlessDocument::AskClearHistory()
{
    FStatuses.push_back(scToolUndoFailed);
    FEditor.Runner().AskClearHistory();
}

// A failed status is kept for the caller; no message is shown.
void TWindowlessDocument::ShowStatus(int Status)
{
    FStatuses.push_back(Status);
}

void TWindowlessDocument::CloseDocument()
{
    // The document only marks itself, since destroying it here would end the object while its own
    // method is running; the editor owns it.
    if (CloseQuery())
        FCloseRequested = true;
}

// The editor --------------------------------------------------------------------------------------

TWindowlessEditor::TWindowlessEditor()
{
    FContext.DialogLeft = DefaultDialogLeft;
    FContext.DialogTop = DefaultDialogTop;
    FContext.ForeColor = 0x00FFFFFF;
    FContext.BackColor = 0x00000000;
    FRunner = std::make_unique<TCommandRunner>(FContext, *this);
    FRunner->CreateMouseTools();
    FContext.Documents = this;
}

TWindowlessEditor::~TWindowlessEditor()
{
    // The document goes before the runner because its overrides reach the runner through FEditor.
    FDocument.reset();
    FRunner.reset();
}

bool TWindowlessEditor::Open(const QString &FileName)
{
    // The old document is dropped before the attempt, so a failed open leaves the editor without
    // any document.
    FDocument.reset();
    auto Step = std::make_unique<TFileOpenAction>(FContext);
    Step->FileName = FileName;
    const bool Opened = Step->Execute() && FContext.Status == scOk && FDocument;
    if (!Opened) {
        FDocument.reset();
        return false;
    }
    FDocument->FileName = FileName;
    // PushHistory takes a reference to a pointer of the base type, which a pointer to the derived
    // step cannot bind to, so ownership moves into a base pointer first.
    std::unique_ptr<TActionObject> Entry = std::move(Step);
    FDocument->PushHistory(Entry);
    FContext.Status = scOk;
    return true;
}

void TWindowlessEditor::OpenDocumentWindow(TConnectorObject &, const QString &FileName, bool)
{
    // Resetting first lets the old document detach from the connector before the new one is built;
    // plain assignment would destroy it only after the new one's construction.
    FDocument.reset();
    FDocument = std::make_unique<TWindowlessDocument>(*this);
    FDocument->FileName = FileName;
    FDocument->MakeCurrent();
    FDocument->ApplyChanges();
}

void TWindowlessEditor::LoadShapeLists(const QString &PluginFolder)
{
    CoreGlobals().SelShapes.clear();
    CoreGlobals().GeomShapes.clear();
    LoadShpImageList(nullptr, CoreGlobals().SelShapes, PluginFolder + QStringLiteral("Selections/sel.shp"));
    LoadShpImageList(nullptr, CoreGlobals().GeomShapes, PluginFolder + QStringLiteral("GeomObjects/geom.shp"));
    if (auto *Shape = dynamic_cast<TGeometricalParentObject *>(FRunner->Tool(QStringLiteral("TGeometricalParentObject"))))
        Shape->SetIndex(0);
}

TActionStates TWindowlessEditor::States() const
{
    return ComputeActionStates(DocumentStateInput(FContext, FDocument.get(), *FRunner));
}

bool TWindowlessEditor::DocumentHasLayers() const
{
    return FDocument && !FDocument->Layers.empty();
}

TSelectionObject *TWindowlessEditor::DocumentSelection()
{
    // The pointer is borrowed and ends with the document, so it must not be kept across Open.
    return FDocument ? FDocument->Selection.get() : nullptr;
}

void TWindowlessEditor::SyncConnector()
{
    if (FDocument)
        FDocument->CopyStateToConnector();
}

void TWindowlessEditor::FinishCrop(bool Apply)
{
    // The document's state is copied to the connector before the tool finishes, so that the tool
    // works on current values.
    SyncConnector();
    FinishCropTool(FRunner->Tool(QStringLiteral("TCropObject")), Apply);
}

void TWindowlessEditor::FinishFreeTransform(bool Apply)
{
    SyncConnector();
    FinishFreeTransformTool(FRunner->Tool(QStringLiteral("TFreeTransformObject")), Apply);
}

void TWindowlessEditor::ApplyChanges()
{
    if (FDocument)
        FDocument->ApplyChanges();
}

void TWindowlessEditor::PushHistory(std::unique_ptr<TActionObject> &Action)
{
    if (FDocument)
        FDocument->PushHistory(Action);
}

void TWindowlessEditor::ClearHistory()
{
    if (FDocument)
        FDocument->ClearHistory();
}
