#pragma once
// The dispatch of the main window's commands and tools: the one runner every command goes
// through (low-memory check, pending free transform or crop, undo data, history entry and
// recording), the long-lived tool objects and the choice of the current tool, the selection
// commands, the layer choice and dropped files. The runner asks its questions through the
// dialog service and reaches the windows through TCommandHost, so it runs without any window.
#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/ConnectorObject.h"
#include "imageeditor/core/CoreTypes.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TSelectionObject;

// What the runner needs of the main window and its document window.
class TCommandHost {
public:
    virtual ~TCommandHost() = default;
    virtual bool HasDocument() const = 0;
    virtual bool DocumentHasLayers() const = 0;
    // The document's selection (null without a document).
    virtual TSelectionObject *DocumentSelection() = 0;
    // Copies the document window's state into the editing context.
    virtual void SyncConnector() = 0;
    // The document window carries out the context's change set (and shows a failed status).
    virtual void ApplyChanges() = 0;
    // Offers a finished command as the newest history entry; the document window takes it (and
    // then owns it) when its CanUndo flag is set. Action stays set when it was not taken.
    virtual void PushHistory(std::unique_ptr<TActionObject> &Action) = 0;
    // Clears the history down to the file-open entry.
    virtual void ClearHistory() = 0;
    virtual void UpdateStatusBar() {}
    virtual void UpdateActionStates() = 0;
    virtual void HideShapePicker() {}
    // The pending free transform or crop is applied (true) or reverted (false); the tool is
    // made inactive.
    virtual void FinishFreeTransform(bool Apply) { (void)Apply; }
    virtual void FinishCrop(bool Apply) { (void)Apply; }
    // A recorded step was appended to the recording list.
    virtual void StepRecorded(TActionObject &Step) { (void)Step; }
    // Closes the open document for another file (asking to save); false when it refused.
    virtual bool CloseDocumentForOpen() { return true; }
    virtual void OpenForEditing(const QString &FileName) { (void)FileName; }
};

// What choosing a tool action does to the tool-option bars.
struct TToolChoice {
    const char *Action;
    const char *ToolClass;
    int OptionBar;          // index of the tool-option bar (0 the empty bar)
    bool ShowHardness = true;  // the brush bar's controls
    bool ShowOpacity = true;
    bool ShowDensity = true;
    const char *Property = nullptr; // a published property of the tool set by the choice
    int Value = 0;
};
// The tool actions with their tool class and option bar; null for another action.
const TToolChoice *FindToolChoice(const QString &Action);

class TCommandRunner {
public:
    TCommandRunner(TConnectorObject &Context, TCommandHost &Host);
    ~TCommandRunner();
    TCommandRunner(const TCommandRunner &) = delete;
    TCommandRunner &operator=(const TCommandRunner &) = delete;

    // The tool classes in the order they are made; each that is registered becomes one
    // long-lived tool object.
    static QStringList ToolClassOrder();
    void CreateMouseTools();
    // The long-lived tool of a class, or null when this build has none.
    TMouseAction *Tool(const QString &ClassName) const;
    TMouseAction *CurrentTool() const { return FCurrentTool; }
    // The long-lived tools in the order they were made.
    std::vector<TMouseAction *> Tools() const;

    // Runs one command of that class; true when it ran and succeeded.
    bool RunNonMouseAction(const QString &ActionClass);
    // Plays one step read from an action script (its parameters loaded, isActionRun set) as
    // the script player plays it: the undo data (a tool step snapshots as its release would),
    // Execute, a history copy of the step when it ran and can be undone, and the change
    // application. True when Execute succeeded with status 1.
    bool RunScriptStep(TActionObject &Step);
    // Makes the tool of that class (or the document's selection for "TSelectionObject") the
    // current tool. False only when a question about a pending transform or crop was cancelled.
    bool SelectMouseTool(const QString &ToolClass);
    // The handler of a tool action: the tool and its settings; the choice, or null when the
    // action is no tool action, no document has layers or the question was cancelled.
    const TToolChoice *ChooseTool(const QString &Action, int SelectionShapeIndex = 0);
    // Zoom In, Zoom Out, Actual Pixels and Fit On Screen (ActionZoomIn ...): the zoom tool
    // executes the step and the document carries it out. False for another name or without a
    // document or zoom tool.
    bool RunZoomCommand(const QString &Action);
    // Free Transform: the handles over the current layer, pending until applied or dropped.
    bool StartFreeTransform();
    // Select All, Deselect and Inverse through the document's selection, as one history step.
    enum TSelectionCommand { scSelectAll, scDeselect, scInverse };
    void RunSelectionCommand(TSelectionCommand Command);
    // The layer choice of the layer menu and the layer bar: an undoable change of the current layer.
    void ChooseLayer(int LayerIndex);
    // Files dropped on the window: the last one is opened when its kind is known, else the
    // user is told. True when it was opened.
    bool DropFiles(const QStringList &Files);
    // The question offered when there is no memory for undo data.
    void AskClearHistory();

    // The caption of the command running now, empty between runs.
    QString RunningCaption() const;

    bool FreeTransformPending = false;
    bool CropPending = false;
    // While a script is recorded, copies of the undoable commands are appended to the list.
    bool Recording = false;
    std::vector<std::unique_ptr<TActionObject>> *RecordList = nullptr;
    // The low-memory test (the platform's by default; tests replace it).
    std::function<bool()> LowMemory;

    // Asks about a pending free transform and crop; false when the user cancelled. The
    // document window's close query asks the same before its save question.
    bool ResolvePending();

private:
    void Record(TNonMouseAction &Executed);

    TConnectorObject &FContext;
    TCommandHost &FHost;
    std::vector<std::unique_ptr<TMouseAction>> FTools;
    TMouseAction *FCurrentTool = nullptr;
    TActionObject *FRunning = nullptr;
};
