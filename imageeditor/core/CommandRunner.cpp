/*
 * Runs the editor's commands, tool choices, script steps and file drops against a host that holds
 * the document. A typical run syncs the shared context with the document, sets its status to scOk,
 * lets the action work and leave its outcome in Status and Changes, then has the host apply those
 * changes and refresh the action states. An unfinished crop or free transform is settled by a
 * question before a command or tool switch goes ahead. CreateMouseTools must have run first, since
 * tool lookups search only the list it fills.
 */
#include "imageeditor/core/CommandRunner.h"

#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/tools/CropObject.h"
#include "imageeditor/core/tools/FreeTransformObject.h"
#include "imageeditor/core/tools/MagicGridObject.h"
#include "imageeditor/core/tools/ZoomAndHand.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/Paths.h"

#include <QFileInfo>
#include <algorithm>

namespace {

// Several actions can share one tool object and differ only in the property value written to it:
// ActionMagicFill and ActionMagicEraser both lead to TMagicFillObject, with FillType 0 and 1.
const TToolChoice ToolChoices[] = {
    {"ActionPen", "TBrushParentObject", 1, false, true, true, "BrushType", btPen},
    {"ActionBrush", "TBrushParentObject", 1, true, true, true, "BrushType", btBrush},
    {"ActionEraser", "TBrushParentObject", 1, true, false, true, "BrushType", btEraser},
    {"ActionRedEye", "TBrushParentObject", 1, false, false, false, "BrushType", btRedEye},
    {"ActionGeomObject", "TGeometricalParentObject", 4},
    {"ActionHand", "THandObject", 0},
    {"ActionZoom", "TZoomObject", 0},
    {"ActionGoo", "TGooObject", 5},
    {"ActionMagicEraser", "TMagicFillObject", 8, true, true, true, "FillType", 1},
    {"ActionMagicFill", "TMagicFillObject", 8, true, true, true, "FillType", 0},
    {"ActionLine", "TLineObject", 2},
    {"ActionMover", "TMoverObject", 0},
    {"ActionPipette", "TPipetteObject", 0},
    {"ActionMagicGrid", "TMagicGridObject", 7},
    {"ActionCrop", "TCropObject", 0},
    {"ActionText", "TTextObject", 0},
    {"ActionSelect", "TSelectionObject", 3},
    {"ActionLasso", "TSelectionObject", 6},
    {"ActionPolygonalLasso", "TSelectionObject", 6},
    {"ActionMagicLasso", "TSelectionObject", 9},
};

// The selection belongs to the document and is not among the tools created here, so this name is
// what sends a choice down its separate path.
const QString SelectionClass = QStringLiteral("TSelectionObject");

// Yes, No or Cancel about a pending step, with the exclamation icon.
int AskPending(const QString &Question)
{
    return MessageBox(Question, CoreGlobals().ApplicationTitle, MB_YESNOCANCEL, MB_ICONEXCLAMATION);
}

} // namespace

// The match is exact and case-sensitive. The result points into the static table, so a caller may
// keep it and must not free it; an unknown action gives null.
const TToolChoice *FindToolChoice(const QString &Action)
{
    for (const TToolChoice &C : ToolChoices)
        if (Action == QLatin1String(C.Action))
            return &C;
    return nullptr;
}

// The default memory check is wrapped in a callable, so it is asked afresh at each command and can
// be replaced.
TCommandRunner::TCommandRunner(TConnectorObject &Context, TCommandHost &Host)
    : LowMemory([] { return IsLowMemory(); }), FContext(Context), FHost(Host)
{
}

TCommandRunner::~TCommandRunner() = default;

// This order is also the order of Tools(). TFreeTransformObject has no row in the tool table but
// must be listed, because StartFreeTransform looks it up among the created tools.
QStringList TCommandRunner::ToolClassOrder()
{
    return {QStringLiteral("TMoverObject"),   QStringLiteral("TGeometricalParentObject"),
            QStringLiteral("THandObject"),    QStringLiteral("TZoomObject"),
            QStringLiteral("TGooObject"),     QStringLiteral("TBrushParentObject"),
            QStringLiteral("TMagicFillObject"), QStringLiteral("TLineObject"),
            QStringLiteral("TPipetteObject"), QStringLiteral("TFreeTransformObject"),
            QStringLiteral("TTextObject"),    QStringLiteral("TMagicGridObject"),
            QStringLiteral("TCropObject")};
}

void TCommandRunner::CreateMouseTools()
{
    FTools.clear();
    // The current tool is a plain pointer that may refer to an object just destroyed by the clear.
    FCurrentTool = nullptr;
    for (const QString &Name : ToolClassOrder()) {
        std::unique_ptr<TActionObject> Object = ActionClasses().Create(Name, FContext);
        // A created object that is not a mouse tool is skipped and destroyed at the end of its
        // pass, so the list can be shorter than the class order.
        if (auto *Tool = dynamic_cast<TMouseAction *>(Object.get())) {
            // Ownership moves to the list; without the release both owners would delete the same
            // object.
            Object.release();
            FTools.emplace_back(Tool);
            // The tool shares the runner's own flag by address, so what it writes there is what
            // ResolvePending later reads.
            if (auto *Crop = dynamic_cast<TCropObject *>(Tool))
                Crop->PendingFlag = &CropPending;
            if (auto *Transform = dynamic_cast<TFreeTransformObject *>(Tool))
                Transform->PendingFlag = &FreeTransformPending;
        }
    }
}

// Case is ignored here, and null means that no tool of that class was created.
TMouseAction *TCommandRunner::Tool(const QString &ClassName) const
{
    for (const auto &T : FTools)
        if (T->ClassName().compare(ClassName, Qt::CaseInsensitive) == 0)
            return T.get();
    return nullptr;
}

// The pointers are borrowed and become invalid at the next CreateMouseTools.
std::vector<TMouseAction *> TCommandRunner::Tools() const
{
    std::vector<TMouseAction *> Result;
    for (const auto &T : FTools)
        Result.push_back(T.get());
    return Result;
}

QString TCommandRunner::RunningCaption() const
{
    return FRunning ? FRunning->GetCaption() : QString();
}

// True means the caller may go on, which holds for Yes and No alike; No merely finishes the step
// without applying it. Cancel leaves that step pending. The transform is settled before the crop,
// so cancelling the second question does not bring the transform back.
bool TCommandRunner::ResolvePending()
{
    if (FreeTransformPending) {
        const int Answer = AskPending(CoreTexts().Term(QStringLiteral("sApplyTransformation")));
        if (Answer == IDCANCEL)
            return false;
        FHost.FinishFreeTransform(Answer == IDYES);
        FHost.ApplyChanges();
        FreeTransformPending = false;
    }
    if (CropPending) {
        const int Answer = AskPending(QStringLiteral("Apply crop image?"));
        if (Answer == IDCANCEL)
            return false;
        FHost.FinishCrop(Answer == IDYES);
        FHost.ApplyChanges();
        CropPending = false;
    }
    return true;
}

// Even after the history is cleared the refused command is not run again; the user is told to
// repeat it.
void TCommandRunner::AskClearHistory()
{
    if (MessageBox(CoreTexts().Term(QStringLiteral("sNoDiskSpace")), QString(), MB_OKCANCEL, MB_ICONEXCLAMATION) != IDOK)
        return;
    if (!FHost.HasDocument())
        return;
    FHost.ClearHistory();
    MessageBox(CoreTexts().Term(QStringLiteral("sUndoClearTryAgain")), QString(), MB_OK, MB_ICONINFORMATION);
    FHost.UpdateActionStates();
}

bool TCommandRunner::RunNonMouseAction(const QString &ActionClass)
{
    if (LowMemory && LowMemory()) {
        AskClearHistory();
        return false;
    }
    FHost.HideShapePicker();
    if (!ResolvePending())
        return false;
    // This comes after the pending step is settled, since finishing it can change the document the
    // context has to describe.
    if (FHost.HasDocument())
        FHost.SyncConnector();

    std::unique_ptr<TActionObject> Object = ActionClasses().Create(ActionClass, FContext);
    auto *Command = dynamic_cast<TNonMouseAction *>(Object.get());
    if (!Command) {
        // Not a command of this build: the action that names it stays disabled, so this is
        // only reached through a script or a stale shortcut.
        ShowMessage(QStringLiteral("The command %1 is not available.").arg(ActionClass));
        return false;
    }
    // The context is shared by all actions, so a failure left by an earlier one would otherwise be
    // read as this command's.
    FContext.Status = scOk;
    Command->PrepareUndo();
    if (FContext.Status == scCommandUndoFailed) {
        ShowStatusMessage(FContext, scCommandUndoFailed);
        return false;
    }
    // Set before the status bar update, so that RunningCaption already gives this command's
    // caption.
    FRunning = Command;
    FHost.UpdateStatusBar();

    bool Succeeded = false;
    // Both tests count: Execute may return true and still leave an error in Status, and false with
    // scOk is treated as a cancel.
    if (Command->Execute() && FContext.Status == scOk) {
        Succeeded = true;
        if (FHost.HasDocument())
            FHost.ApplyChanges();
        // Recording has to come before the push, because the history may then own the command.
        if (Recording && Command->CanAction && RecordList)
            Record(*Command);
        // Offered to the history, which owns it from then on when it takes it.
        if (FHost.HasDocument())
            FHost.PushHistory(Object);
    } else {
        // A cancelled dialog put the layer back as it was: the window shows it again, and its
        // preview's work bitmap is reset. Nothing else of a failed command is carried out.
        FContext.Changes = FContext.Status == scOk ? FContext.Changes & (chRepaint | chResetStroke) : 0;
        // With scOk, a change set of chRepaint and chPushTool arrives here as chRepaint alone;
        // with any other status it is 0.
        if (FHost.HasDocument())
            FHost.ApplyChanges();
    }
    // Cleared before the object goes, so RunningCaption cannot reach a destroyed command. If the
    // history took the object, the reset below does nothing.
    FRunning = nullptr;
    Object.reset();
    FHost.UpdateStatusBar();
    FHost.UpdateActionStates();
    return Succeeded;
}

// Runs a step that stays the caller's. Unlike RunNonMouseAction it checks no memory, asks no
// pending question and shows no message itself; the caller learns of failure from the result.
bool TCommandRunner::RunScriptStep(TActionObject &Step)
{
    if (FHost.HasDocument())
        FHost.SyncConnector();
    FContext.Status = scOk;
    auto *Command = dynamic_cast<TNonMouseAction *>(&Step);
    auto *ToolStep = dynamic_cast<TMouseAction *>(&Step);
    if (Command && Command->CanUndo)
        Command->PrepareUndo();
    else if (ToolStep && ToolStep->CanUndo)
        ToolStep->SaveUndoState();
    // Any status but scOk stops the step here, before it has run, and the change set is emptied so
    // that nothing stale is applied.
    if (FContext.Status != scOk) {
        FContext.Changes = 0;
        FHost.ApplyChanges();
        return false;
    }
    FRunning = &Step;
    const bool Executed = Step.Execute();
    FRunning = nullptr;
    if (Executed && Step.CanUndo && FHost.HasDocument()) {
        // The history takes ownership of what it is given, so it is offered a fresh object of the
        // same class filled from the step.
        std::unique_ptr<TActionObject> Copy = ActionClasses().Create(Step.ClassName(), FContext);
        if (auto *CommandCopy = dynamic_cast<TNonMouseAction *>(Copy.get()); CommandCopy && Command)
            CommandCopy->AssignParams(*Command);
        else if (auto *ToolCopy = dynamic_cast<TMouseAction *>(Copy.get()); ToolCopy && ToolStep)
            ToolCopy->Assign(*ToolStep);
        else
            Copy.reset();
        // The copy survives only if it and the step are of the same kind, both commands or both
        // mouse tools.
        if (Copy)
            FHost.PushHistory(Copy);
    }
    const bool Succeeded = Executed && FContext.Status == scOk;
    // A replayed step is in the history already: its change set must not push the current tool.
    FContext.Changes &= ~quint64(chPushTool);
    if (FHost.HasDocument())
        FHost.ApplyChanges();
    FHost.UpdateActionStates();
    return Succeeded;
}

// A class that cannot be created anew as a command leaves the recording unchanged.
void TCommandRunner::Record(TNonMouseAction &Executed)
{
    std::unique_ptr<TActionObject> Copy = ActionClasses().Create(Executed.ClassName(), FContext);
    auto *Step = dynamic_cast<TNonMouseAction *>(Copy.get());
    if (!Step)
        return;
    // The copy takes the parameters and the undo record and hands them straight back, so the
    // undo record ends where it started and both are marked as run with their parameters.
    Step->AssignParams(Executed);
    Executed.AssignParams(*Step);
    RecordList->push_back(std::move(Copy));
    // The copy has been moved into the list, so it must be reached through the list's last entry.
    FHost.StepRecorded(*RecordList->back());
}

// Without a document or layers this returns true and changes nothing; false means only that the
// user cancelled a pending step.
bool TCommandRunner::SelectMouseTool(const QString &ToolClass)
{
    if (!FHost.HasDocument() || !FHost.DocumentHasLayers())
        return true;
    FHost.HideShapePicker();
    if (!ResolvePending())
        return false;
    FHost.SyncConnector();
    // If no class matches, this stays null and every tool ends up inactive.
    FCurrentTool = nullptr;
    if (TSelectionObject *Selection = FHost.DocumentSelection()) {
        Selection->Active = ToolClass == SelectionClass;
        if (Selection->Active)
            FCurrentTool = Selection;
    }
    // The loop runs to the end even after a match, because it also switches off the tool that was
    // active before.
    for (const auto &T : FTools) {
        T->Active = T->ClassName().compare(ToolClass, Qt::CaseInsensitive) == 0;
        if (T->Active)
            FCurrentTool = T.get();
    }
    // Assigned rather than added, so change bits left from earlier work are dropped.
    FContext.Changes = chRepaint;
    FHost.ApplyChanges();
    FHost.UpdateActionStates();
    return true;
}

// Sets up the tool for the action first and then switches to it. Null means an unknown action, a
// missing tool or selection, or a cancelled pending question. The shape index matters only for
// ActionSelect.
const TToolChoice *TCommandRunner::ChooseTool(const QString &Action, int SelectionShapeIndex)
{
    const TToolChoice *Choice = FindToolChoice(Action);
    if (!Choice)
        return nullptr;
    const QString ToolClass = QLatin1String(Choice->ToolClass);
    TMouseAction *Target = nullptr;
    if (ToolClass == SelectionClass) {
        if (!FHost.HasDocument() || !FHost.DocumentHasLayers())
            return nullptr;
        TSelectionObject *Selection = FHost.DocumentSelection();
        if (!Selection)
            return nullptr;
        const QString A = Action;
        if (A == QLatin1String("ActionSelect")) {
            Selection->SetSelType(stPolygon);
            Selection->SetIndex(SelectionShapeIndex);
        } else if (A == QLatin1String("ActionLasso")) {
            Selection->SetSelType(stLasso);
        } else if (A == QLatin1String("ActionPolygonalLasso")) {
            Selection->SetSelType(stPolygonalLasso);
        } else {
            // ActionMagicLasso is the one selection row left for this branch.
            Selection->SetSelType(stMagicWand);
        }
        Target = Selection;
    } else {
        Target = Tool(ToolClass);
        if (!Target)
            return nullptr;
    }
    // For example, ActionEraser writes btEraser to BrushType on the object that the pen also uses.
    // Rows without a property, and properties without a setter, are passed over.
    if (Choice->Property)
        if (const auto *P = Target->Properties().Find(QLatin1String(Choice->Property)); P && P->Set)
            P->Set(*Target, Choice->Value);
    if (!SelectMouseTool(ToolClass))
        return nullptr;
    // A freshly chosen crop tool starts with nothing to ask about.
    if (Action == QLatin1String("ActionCrop"))
        CropPending = false;
    if (auto *Grid = dynamic_cast<TMagicGridObject *>(Target)) {
        // The grid starts from the current layer and selection of the document it is chosen for.
        FHost.SyncConnector();
        Grid->PrepareMask();
        FContext.Changes |= chSelectionOutline;
    }
    return Choice;
}

bool TCommandRunner::StartFreeTransform()
{
    auto *Transform = dynamic_cast<TFreeTransformObject *>(Tool(QStringLiteral("TFreeTransformObject")));
    // SelectMouseTool reports success when there is no document, so that case has to be ruled out
    // here.
    if (!Transform || !FHost.HasDocument() || !FHost.DocumentHasLayers())
        return false;
    if (!SelectMouseTool(Transform->ClassName()))
        return false;
    FHost.SyncConnector();
    if (!Transform->Start())
        return false;
    // Raised only after the switch and a successful start; set earlier, the switch itself would
    // ask about a transform not yet begun.
    FreeTransformPending = true;
    FHost.ApplyChanges();
    FHost.UpdateActionStates();
    return true;
}

// Zooms through the zoom tool without making it the current one, and without settling a pending
// step. True means the command was run.
bool TCommandRunner::RunZoomCommand(const QString &Action)
{
    const struct {
        const char *Action;
        int Mode;
    } Commands[] = {{"ActionZoomIn", TZoomObject::zmIn},
                    {"ActionZoomOut", TZoomObject::zmOut},
                    {"ActionActualPixels", TZoomObject::zmActualPixels},
                    {"ActionFitOnScreen", TZoomObject::zmFitOnScreen}};
    const auto *Command = std::find_if(std::begin(Commands), std::end(Commands),
                                       [&](const auto &C) { return Action == QLatin1String(C.Action); });
    auto *Zoom = dynamic_cast<TZoomObject *>(Tool(QStringLiteral("TZoomObject")));
    if (Command == std::end(Commands) || !Zoom || !FHost.HasDocument())
        return false;
    FHost.SyncConnector();
    FContext.Status = scOk;
    Zoom->SetZoomMode(Command->Mode);
    Zoom->Execute();
    FHost.ApplyChanges();
    FHost.UpdateActionStates();
    return true;
}

void TCommandRunner::RunSelectionCommand(TSelectionCommand Command)
{
    TSelectionObject *Selection = FHost.DocumentSelection();
    if (!FHost.HasDocument() || !Selection)
        return;
    FHost.SyncConnector();
    TMouseAction *Previous = FCurrentTool;
    // The selection stands in as the current tool until the changes have been applied, then the
    // previous one returns.
    FCurrentTool = Selection;
    FContext.Status = scOk;
    switch (Command) {
    case scSelectAll: Selection->SelectAll(); break;
    case scDeselect: Selection->Deselect(); break;
    case scInverse: Selection->Invert(); break;
    }
    FHost.ApplyChanges();
    FCurrentTool = Previous;
    FHost.UpdateStatusBar();
    FHost.UpdateActionStates();
}

// The index travels through the context because a command is started by class name alone.
void TCommandRunner::ChooseLayer(int LayerIndex)
{
    FContext.LayerComboIndex = LayerIndex;
    RunNonMouseAction(QStringLiteral("TLayerChangeAction"));
}

// Only the last file counts: of three dropped files the third is opened. An empty list is refused
// silently, a folder or unknown format with a message.
bool TCommandRunner::DropFiles(const QStringList &Files)
{
    if (Files.isEmpty())
        return false;
    const QString File = Files.last();
    const QFileInfo Info(File);
    if (Info.isFile() && IsKnownFileFormat(ExtractFileExt(File))) {
        // The open document is closed only once the new file has passed the check, so a wrong drop
        // leaves it alone.
        if (FHost.HasDocument() && !FHost.CloseDocumentForOpen())
            return false;
        FHost.OpenForEditing(File);
        return true;
    }
    MessageBox(FormatWithFileName(CoreTexts().Term(QStringLiteral("sErrorFileKind")), Info.absoluteFilePath()),
               QString(), MB_OK, MB_ICONERROR);
    return false;
}
