// The undo history: the open step as entry 0, the redo tail, the ends, clearing.
#include "imageeditor/core/ImageHistory.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A command that logs its undo, redo and destruction by its number.
class TLoggedStep : public TNonMouseAction {
public:
    TLoggedStep(TConnectorObject &C, int N, std::vector<QString> &Log) : TNonMouseAction(C), FN(N), FLog(Log) {}
    ~TLoggedStep() override { FLog.push_back(QStringLiteral("free %1").arg(FN)); }
    void Undo() override { FLog.push_back(QStringLiteral("undo %1").arg(FN)); }
    void Redo() override { FLog.push_back(QStringLiteral("redo %1").arg(FN)); }

private:
    int FN;
    std::vector<QString> &FLog;
};

struct THistoryTest : ::testing::Test {
    TConnectorObject C;
    std::vector<QString> Log;
    TImageHistory History;

    bool Push(int N, bool CanUndo = true)
    {
        std::unique_ptr<TActionObject> Step = std::make_unique<TLoggedStep>(C, N, Log);
        Step->CanUndo = CanUndo;
        const bool Taken = History.Push(Step);
        EXPECT_EQ(Taken, Step == nullptr);
        return Taken;
    }
};

} // namespace

TEST_F(THistoryTest, OpenStepIsEntryZeroAndNeverUndone)
{
    Push(0);
    EXPECT_EQ(History.Index(), 0);
    EXPECT_FALSE(History.CanUndo());
    EXPECT_FALSE(History.CanRedo());
    // Undo at index 0 and redo with nothing undone change nothing.
    EXPECT_EQ(History.UndoStep(), nullptr);
    EXPECT_EQ(History.RedoStep(), nullptr);
    EXPECT_EQ(History.Index(), 0);
    EXPECT_EQ(History.RedoCount(), 0);
    EXPECT_TRUE(Log.empty());
    // A step that cannot be undone stays with the caller.
    EXPECT_FALSE(Push(9, false));
    EXPECT_EQ(History.Count(), 1);
}

TEST_F(THistoryTest, PushAfterTwoUndosDropsTheRedoTail)
{
    for (int N = 0; N <= 3; ++N)
        Push(N);
    EXPECT_EQ(History.Index(), 3);
    EXPECT_NE(History.UndoStep(), nullptr);
    EXPECT_NE(History.UndoStep(), nullptr);
    EXPECT_EQ(History.Index(), 1);
    EXPECT_EQ(History.RedoCount(), 2);
    EXPECT_TRUE(History.CanRedo());
    Log.clear();
    Push(4);
    EXPECT_EQ(Log, (std::vector<QString>{"free 2", "free 3"}));
    EXPECT_EQ(History.Count(), 3);
    EXPECT_EQ(History.Index(), 2);
    EXPECT_EQ(History.RedoCount(), 0);
    EXPECT_FALSE(History.CanRedo());
}

TEST_F(THistoryTest, UndoAndRedoWalkToBothEnds)
{
    for (int N = 0; N <= 2; ++N)
        Push(N);
    History.UndoStep();
    History.UndoStep();
    EXPECT_EQ(History.UndoStep(), nullptr); // at the bottom: entry 0 is not undone
    EXPECT_EQ(Log, (std::vector<QString>{"undo 2", "undo 1"}));
    EXPECT_EQ(History.RedoCount(), 2);
    History.RedoStep();
    History.RedoStep();
    EXPECT_EQ(History.RedoStep(), nullptr); // at the top
    EXPECT_EQ(Log, (std::vector<QString>{"undo 2", "undo 1", "redo 1", "redo 2"}));
    EXPECT_EQ(History.Index(), 2);
    EXPECT_EQ(History.RedoCount(), 0);
    EXPECT_TRUE(History.CanUndo());
}

TEST_F(THistoryTest, ClearKeepsOnlyTheOpenStep)
{
    for (int N = 0; N <= 3; ++N)
        Push(N);
    History.UndoStep();
    Log.clear();
    History.Clear();
    EXPECT_EQ(Log, (std::vector<QString>{"free 1", "free 2", "free 3"}));
    EXPECT_EQ(History.Count(), 1);
    EXPECT_FALSE(History.CanUndo());
    EXPECT_FALSE(History.CanRedo());
    // Clearing an empty history is harmless.
    TImageHistory Empty;
    Empty.Clear();
    EXPECT_EQ(Empty.Count(), 0);
}
