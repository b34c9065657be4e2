// The command runner: its questions and answers, undo data, history, recording, tool choice
// with a pending step, the selection commands and dropped files.
#include "ActionTestDocument.h"
#include "imageeditor/core/CommandRunner.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/FileCommands.h"
#include "imageeditor/core/tools/BrushParentObject.h"
#include "platform/rt/DialogService.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// How the test command behaves in its next run.
struct TTestCommandScript {
    // Makes PrepareUndo report a failure, so a test can check that the runner stops before
    // Execute.
    bool FailUndo = false;
    bool Succeed = true;
    bool CanUndo = true;
    // Counts Execute calls since the last reset.
    int Runs = 0;
    // Goes up in the constructor and down in the destructor, so a test can tell a freed command
    // from one that something still owns.
    int Alive = 0;
};
// A global, because the runner creates the command itself from its class name and the test has no
// object to configure beforehand. SetUp puts it back to the defaults for each test.
TTestCommandScript Script;

class TRunnerTestCommand : public TNonMouseAction {
public:
    explicit TRunnerTestCommand(TConnectorObject &C) : TNonMouseAction(C)
    {
        ++Script.Alive;
        // Taken over at construction, so changing Script.CanUndo affects commands created later
        // and not one already in the history.
        CanUndo = Script.CanUndo;
    }
    ~TRunnerTestCommand() override { --Script.Alive; }
    QString ClassName() const override { return QStringLiteral("TRunnerTestCommand"); }
    void PrepareUndo() override
    {
        // PrepareUndo has no return value. The failure travels through the status of the shared
        // connector, where the runner finds it.
        if (Script.FailUndo)
            Connector->Status = scCommandUndoFailed;
    }
    bool Execute() override
    {
        ++Script.Runs;
        // Execute still returns true below. The run counts as failed because of this status, not
        // because of the return value.
        if (!Script.Succeed)
            Connector->Status = scNoIntersect;
        // Set on a failed run too, which lets the failure test see that the change bits are
        // dropped.
        Connector->Changes = chRepaint;
        return true;
    }
    void Redo() override {}
    void AssignParams(TNonMouseAction &Source) override { Tag = Source.Tag; }
};

// Stands in for the editor around the runner. The calls that do something write a line to Log, so
// a test can compare the order of the calls as one list, while the plain queries leave no trace.
class TFakeHost : public TCommandHost {
public:
    explicit TFakeHost(TTestDocument &D) : Doc(D) {}
    TTestDocument &Doc;
    // When false, the host answers as if nothing were open: no document, no layers and a null
    // selection.
    bool Open = true;
    QStringList Log;
    std::vector<std::unique_ptr<TActionObject>> History;
    bool AcceptClose = true;

    bool HasDocument() const override { return Open; }
    bool DocumentHasLayers() const override { return Open && !Doc.Layers.empty(); }
    TSelectionObject *DocumentSelection() override { return Open ? Doc.Selection.get() : nullptr; }
    void SyncConnector() override { Log << "sync"; }
    void ApplyChanges() override
    {
        // The status and the change bits are logged before they are reset, so "apply 1/4" means
        // scOk with chRepaint. The reset lets the next command start from a clean context.
        Log << QStringLiteral("apply %1/%2").arg(Doc.C.Status).arg(Doc.C.Changes);
        Doc.C.Changes = 0;
        Doc.C.Status = scOk;
    }
    void PushHistory(std::unique_ptr<TActionObject> &Action) override
    {
        Log << "push";
        // Takes the pointer out of the caller's hands only for a command that can be undone.
        // Otherwise it stays with the caller, which has to free it. "push" is logged in both
        // cases.
        if (Action->CanUndo)
            History.push_back(std::move(Action));
    }
    void ClearHistory() override { Log << "clear"; }
    void UpdateActionStates() override { Log << "states"; }
    void FinishFreeTransform(bool Apply) override { Log << (Apply ? "transform applied" : "transform reverted"); }
    void FinishCrop(bool Apply) override { Log << (Apply ? "crop applied" : "crop reset"); }
    void StepRecorded(TActionObject &) override { Log << "recorded"; }
    bool CloseDocumentForOpen() override
    {
        Log << "close";
        return AcceptClose;
    }
    void OpenForEditing(const QString &File) override { Log << "open " + File; }
};

class CommandRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterActionClass<TRunnerTestCommand>("TRunnerTestCommand");
        RegisterCoreActionClasses();
        // Script outlives a single test, so counters and switches left by the one before must go.
        Script = TTestCommandScript();
        CoreTexts().Reset();
        Doc.AddLayer(0xFF808080);
        // The function reads the fixture's flag at each call, so a test can switch low memory on
        // after the runner is set up.
        Runner.LowMemory = [this] { return LowMemory; };
        Runner.CreateMouseTools();
        Scope = std::make_unique<TDialogServiceScope>(Dialogs);
    }
    void TearDown() override { Scope.reset(); }

    // Declared first and so destroyed last, after the runner and the document. It is also in place
    // before SetUp registers any class.
    const TActionRegistry::TScope ClassesKept{ActionClasses()};
    TTestDocument Doc;
    TFakeHost Host{Doc};
    // Holds on to Doc.C and Host, so both have to be declared above it: members are built in this
    // order and destroyed in reverse.
    TCommandRunner Runner{Doc.C, Host};
    TScriptedDialogService Dialogs;
    // A pointer, because the scope begins in SetUp and ends in TearDown, while Dialogs is still
    // alive.
    std::unique_ptr<TDialogServiceScope> Scope;
    bool LowMemory = false;
};

} // namespace

TEST_F(CommandRunnerTest, ACommandRunsIntoTheHistory)
{
    EXPECT_TRUE(Runner.RunNonMouseAction("TRunnerTestCommand"));
    EXPECT_EQ(Script.Runs, 1);
    // The fixed order of a good run: the context is synchronised, the changes are applied with
    // status 1 and bit 4, the command goes to the history, and the enabling is refreshed last.
    EXPECT_EQ(Host.Log, QStringList({"sync", "apply 1/4", "push", "states"}));
    ASSERT_EQ(Host.History.size(), 1u);
    EXPECT_EQ(Script.Alive, 1); // the history owns it
    EXPECT_TRUE(Runner.RunningCaption().isEmpty());
    EXPECT_TRUE(Dialogs.Questions().empty());

    // One the history does not take is freed at the end of the run.
    Script.CanUndo = false;
    Host.Log.clear();
    EXPECT_TRUE(Runner.RunNonMouseAction("TRunnerTestCommand"));
    EXPECT_EQ(Host.History.size(), 1u);
    // Still 1: the first command lives in the history, and the second was freed although "push"
    // was called for it.
    EXPECT_EQ(Script.Alive, 1);
}

TEST_F(CommandRunnerTest, AFailedCommandIsFreedAndItsChangesDropped)
{
    Script.Succeed = false;
    EXPECT_FALSE(Runner.RunNonMouseAction("TRunnerTestCommand"));
    // Status 6 is scNoIntersect. Execute had set chRepaint, yet the changes arrive as 0, and there
    // is no "push" between applying and refreshing.
    EXPECT_EQ(Host.Log, QStringList({"sync", "apply 6/0", "states"}));
    EXPECT_TRUE(Host.History.empty());
    EXPECT_EQ(Script.Alive, 0);
}

TEST_F(CommandRunnerTest, UndoDataThatCannotBeMadeStopsBeforeAnythingRuns)
{
    Script.FailUndo = true;
    // Answers the message box that reports the failure.
    Dialogs.QueueAnswer(IDOK);
    EXPECT_FALSE(Runner.RunNonMouseAction("TRunnerTestCommand"));
    EXPECT_EQ(Script.Runs, 0);
    // The command was created in order to prepare its undo data, so it must also be freed on this
    // early way out.
    EXPECT_EQ(Script.Alive, 0);
    EXPECT_EQ(Host.Log, QStringList({"sync"})); // not even the refresh of the enabling
    ASSERT_EQ(Dialogs.Questions().size(), 1u);
    EXPECT_EQ(Dialogs.Questions()[0].Text, DefaultStatusText(scCommandUndoFailed));
}

TEST_F(CommandRunnerTest, LowMemoryOffersToClearTheUndoList)
{
    LowMemory = true;
    Dialogs.QueueAnswer(IDCANCEL);
    EXPECT_FALSE(Runner.RunNonMouseAction("TRunnerTestCommand"));
    // Not even "sync" is logged, so the memory question comes before the context is touched.
    EXPECT_TRUE(Host.Log.isEmpty());

    // Two answers for one run: the first agrees to clear the undo list, the second closes the
    // message that asks to try again.
    Dialogs.QueueAnswer(IDOK);
    Dialogs.QueueAnswer(IDOK);
    EXPECT_FALSE(Runner.RunNonMouseAction("TRunnerTestCommand"));
    EXPECT_EQ(Script.Runs, 0); // the refused command is not run again
    EXPECT_EQ(Host.Log, QStringList({"clear", "states"}));
    ASSERT_EQ(Dialogs.Questions().size(), 3u);
    // Index 0 belongs to the cancelled run above. Indexes 1 and 2 are the question and the message
    // of the second run.
    EXPECT_EQ(Dialogs.Questions()[1].Text, TCoreTexts::BuiltIn("sNoDiskSpace"));
    EXPECT_EQ(Dialogs.Questions()[1].Buttons, MB_OKCANCEL);
    EXPECT_EQ(Dialogs.Questions()[1].Icon, MB_ICONEXCLAMATION);
    EXPECT_EQ(Dialogs.Questions()[2].Text, TCoreTexts::BuiltIn("sUndoClearTryAgain"));
    EXPECT_EQ(Dialogs.Questions()[2].Icon, MB_ICONINFORMATION);
}

TEST_F(CommandRunnerTest, PendingTransformAndCropAreAskedAboutFirst)
{
    // Cancel stops the command and leaves the transform pending. No and Yes both end the
    // transform, by reverting or applying it, and then run the command.
    const struct {
        int Answer;
        bool Runs;
        const char *Finish;
    } Cases[] = {{IDCANCEL, false, nullptr}, {IDNO, true, "transform reverted"}, {IDYES, true, "transform applied"}};
    for (const auto &C : Cases) {
        // Set again in each round, because the No and Yes cases clear it.
        Runner.FreeTransformPending = true;
        Host.Log.clear();
        Script.Runs = 0;
        Dialogs.QueueAnswer(C.Answer);
        EXPECT_EQ(Runner.RunNonMouseAction("TRunnerTestCommand"), C.Runs) << C.Answer;
        EXPECT_EQ(Script.Runs, C.Runs ? 1 : 0);
        EXPECT_EQ(Runner.FreeTransformPending, !C.Runs);
        if (C.Finish) {
            // The first log entry, ahead of "sync": the transform has to be finished before the
            // command sees the document. value(0) gives an empty string for an empty log instead
            // of failing on the index.
            EXPECT_EQ(Host.Log.value(0), C.Finish);
        } else {
            EXPECT_TRUE(Host.Log.isEmpty());
        }
    }
    EXPECT_EQ(Dialogs.Questions().back().Text, "Apply the transformations?");
    EXPECT_EQ(Dialogs.Questions().back().Buttons, MB_YESNOCANCEL);

    // The last round answered Yes and so cleared the pending transform, which leaves the crop as
    // the one question to ask.
    Runner.CropPending = true;
    Host.Log.clear();
    Dialogs.QueueAnswer(IDNO);
    EXPECT_TRUE(Runner.RunNonMouseAction("TRunnerTestCommand"));
    EXPECT_EQ(Host.Log.value(0), "crop reset");
    EXPECT_FALSE(Runner.CropPending);
    EXPECT_EQ(Dialogs.Questions().back().Text, "Apply crop image?");
}

TEST_F(CommandRunnerTest, RecordingKeepsACopyOfEachRecordableCommand)
{
    std::vector<std::unique_ptr<TActionObject>> Steps;
    Runner.Recording = true;
    // The runner gets a pointer to the test's own list, so the recorded steps can be inspected
    // after the run.
    Runner.RecordList = &Steps;
    EXPECT_TRUE(Runner.RunNonMouseAction("TRunnerTestCommand"));
    // The step is a separate object: the command that ran has moved to Host.History, while this
    // list owns its copy.
    ASSERT_EQ(Steps.size(), 1u);
    EXPECT_EQ(Steps[0]->ClassName(), "TRunnerTestCommand");
    EXPECT_TRUE(Host.Log.contains("recorded"));
    Script.Succeed = false;
    EXPECT_FALSE(Runner.RunNonMouseAction("TRunnerTestCommand"));
    // The failed run adds nothing, so the list still holds the step of the first run.
    EXPECT_EQ(Steps.size(), 1u);
}

TEST_F(CommandRunnerTest, ChoosingToolsSetsTheirModeUnlessThePendingQuestionIsCancelled)
{
    // One brush object serves several tools. Choosing the pen, red eye or brush changes its
    // BrushType and not the object, which is why this pointer stays valid for the comparisons
    // below.
    auto *Brush = dynamic_cast<TBrushParentObject *>(Runner.Tool("TBrushParentObject"));
    ASSERT_NE(Brush, nullptr);
    const TToolChoice *Pen = Runner.ChooseTool("ActionPen");
    ASSERT_NE(Pen, nullptr);
    EXPECT_EQ(Pen->OptionBar, 1);
    EXPECT_FALSE(Pen->ShowHardness);
    EXPECT_EQ(Brush->BrushType, btPen);
    EXPECT_TRUE(Brush->Active);
    EXPECT_EQ(Runner.CurrentTool(), Brush);

    const TToolChoice *RedEye = Runner.ChooseTool("ActionRedEye");
    ASSERT_NE(RedEye, nullptr);
    EXPECT_FALSE(RedEye->ShowHardness || RedEye->ShowOpacity || RedEye->ShowDensity);
    EXPECT_EQ(Brush->BrushType, btRedEye);

    // The selection becomes the tool, with the lasso kind set before.
    ASSERT_NE(Runner.ChooseTool("ActionLasso"), nullptr);
    EXPECT_EQ(Doc.Selection->SelType, stLasso);
    EXPECT_TRUE(Doc.Selection->Active);
    // Choosing the selection must switch the former tool off, or two tools would be active at
    // once.
    EXPECT_FALSE(Brush->Active);
    EXPECT_EQ(Runner.CurrentTool(), Doc.Selection.get());
    // The second argument picks the kind of selection: 3 gives a polygon, on the same selection
    // object.
    ASSERT_NE(Runner.ChooseTool("ActionSelect", 3), nullptr);
    EXPECT_EQ(Doc.Selection->SelType, stPolygon);

    // Cancel on the pending transform: no tool change.
    Runner.FreeTransformPending = true;
    Dialogs.QueueAnswer(IDCANCEL);
    // A null choice means that nothing was changed. The current tool and the pending flag are
    // checked right after to prove it.
    EXPECT_EQ(Runner.ChooseTool("ActionBrush"), nullptr);
    EXPECT_EQ(Runner.CurrentTool(), Doc.Selection.get());
    EXPECT_TRUE(Runner.FreeTransformPending);
    Dialogs.QueueAnswer(IDYES);
    EXPECT_NE(Runner.ChooseTool("ActionBrush"), nullptr);
    EXPECT_EQ(Runner.CurrentTool(), Brush);
    EXPECT_EQ(Brush->BrushType, btBrush);

    // An action that is no tool is no choice; without layers the selection is none.
    EXPECT_NE(Runner.Tool("TMagicGridObject"), nullptr);
    EXPECT_EQ(Runner.ChooseTool("FileOpen1"), nullptr);
    // The fake host now reports no layers and a null selection, so the lasso has no object to work
    // on.
    Host.Open = false;
    EXPECT_EQ(Runner.ChooseTool("ActionLasso"), nullptr);
}

TEST_F(CommandRunnerTest, SelectionCommandsAreOneStepEach)
{
    // Gives the runner a current tool that it has to restore after the selection command.
    Runner.ChooseTool("ActionBrush");
    Runner.RunSelectionCommand(TCommandRunner::scSelectAll);
    EXPECT_FALSE(Doc.Selection->IsEmpty);
    // Both bits have to arrive in one apply call with status 1. Two separate calls would not match
    // this entry.
    EXPECT_TRUE(Host.Log.contains(QStringLiteral("apply 1/%1").arg(chPushTool | chRepaint)));
    EXPECT_EQ(Runner.CurrentTool(), Runner.Tool("TBrushParentObject")); // the tool comes back
    Runner.RunSelectionCommand(TCommandRunner::scDeselect);
    EXPECT_TRUE(Doc.Selection->IsEmpty);
}

TEST_F(CommandRunnerTest, DroppedFilesOpenTheLastKnownOne)
{
    TTempFolder Dir;
    for (const char *Name : {"a.png", "b.png", "c.png", "notes.txt"})
        Dir.Write(Name, "x");
    // A global list that decides which extensions count as known. It is emptied again at the end
    // so that other tests do not inherit it.
    CoreGlobals().FileFormats = {".png", ".jpg"};
    EXPECT_TRUE(Runner.DropFiles({Dir.File("a.png"), Dir.File("b.png"), Dir.File("c.png")}));
    // Three files are dropped but the document is closed once, and the last file is the one
    // opened.
    EXPECT_EQ(Host.Log, QStringList({"close", "open " + Dir.File("c.png")}));

    Host.Log.clear();
    Host.AcceptClose = false;
    EXPECT_FALSE(Runner.DropFiles({Dir.File("a.png")}));
    // The host refused to close its document, so no "open" may follow.
    EXPECT_EQ(Host.Log, QStringList({"close"}));

    Host.Log.clear();
    Dialogs.QueueAnswer(IDOK);
    EXPECT_FALSE(Runner.DropFiles({Dir.File("notes.txt")}));
    // The file kind is checked before the host is asked to close, so a wrong file does not cost
    // the user the open document.
    EXPECT_TRUE(Host.Log.isEmpty());
    ASSERT_EQ(Dialogs.Questions().size(), 1u);
    EXPECT_EQ(Dialogs.Questions()[0].Text,
              "Could not open " + Dir.File("notes.txt") + " because it is not the right kind of file");
    EXPECT_EQ(Dialogs.Questions()[0].Icon, MB_ICONERROR);
    CoreGlobals().FileFormats.clear();
}
