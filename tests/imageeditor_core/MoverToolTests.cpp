// The mover, played on the windowless editor: drags, nudges, the selection that travels with
// the layer, undo and redo, and its stored positions.
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/tools/MoverObject.h"
#include "imageeditor/core/tools/ToolSupport.h"
#include "tests/imageeditor_core/WindowlessTestEditor.h"

TEST(MoverTool, ADragMovesTheLayerAndTheSelectionAndUndoPutsThemBack)
{
    TWindowlessTestEditor E(40, 30, 0xFF0000FF);
    TSelectionObject &S = *E.Doc().Selection;
    S.SetRegion(TRegion::FromRect(2, 2, 6, 6));
    // The layer follows the pointer from press to release, 10,10 to 17,15, so it shifts by 7,5.
    // The selected pixels 2 to 5 land on columns 9 to 12 and rows 7 to 10, which puts 10,8 inside
    // and 3,3 outside.
    const auto R = E.Play(QStringLiteral("[drag]\nTool=ActionMover\nEvents=down 10 10;move 13 11;move 15 14;up 17 15\n"));
    ASSERT_EQ(R.size(), 1u);
    EXPECT_EQ(R[0].HistoryIndex, 1);
    EXPECT_EQ(E.Layer()->Rect, QRect(7, 5, 40, 30));
    EXPECT_TRUE(S.IsSelected(10, 8));
    EXPECT_FALSE(S.IsSelected(3, 3));
    EXPECT_TRUE(E.Doc().Modified);
    E.Play(QStringLiteral("[undo]\nRun=ActionUndoStep\n"));
    EXPECT_EQ(E.Layer()->Rect, QRect(0, 0, 40, 30));
    EXPECT_TRUE(S.IsSelected(3, 3));
    EXPECT_FALSE(S.IsSelected(10, 8));
    E.Play(QStringLiteral("[redo]\nRun=ActionRedoStep\n"));
    EXPECT_EQ(E.Layer()->Rect, QRect(7, 5, 40, 30));
    EXPECT_TRUE(S.IsSelected(10, 8));
}

TEST(MoverTool, APressWithoutMotionIsStillAStep)
{
    TWindowlessTestEditor E(20, 20, 0xFF0000FF);
    const auto R = E.Play(QStringLiteral("[click]\nTool=ActionMover\nEvents=down 5 5;up 5 5\n"));
    // A press and release on one spot still takes a history slot; the old and the new rectangle of
    // its entry are then equal.
    EXPECT_EQ(R[0].HistoryIndex, 1);
    EXPECT_EQ(E.Layer()->Rect, QRect(0, 0, 20, 20));
    auto *Entry = dynamic_cast<TMoverObject *>(E.Doc().History().Entry(1));
    ASSERT_NE(Entry, nullptr);
    EXPECT_EQ(Entry->NewPosition, QRect(0, 0, 20, 20));
    EXPECT_EQ(Entry->UndoRec.Rect, QRect(0, 0, 20, 20));
}

// A nudge is lost on close unless it counts: it marks the document modified and can be undone.
TEST(MoverTool, AKeyNudgeIsAModifyingStepOfTheHistory)
{
    TWindowlessTestEditor E(20, 20, 0xFF0000FF);
    // The first section only picks the tool and adds no step. Each key is a step of its own: Right
    // with ctrl moves by 10, Up without it by 1, so the layer ends at 10,-1 with index 2 and takes
    // two undos to return.
    const auto R = E.Play(QStringLiteral("[tool]\nTool=ActionMover\n[nudge]\nEvents=key Right ctrl;key Up\n"));
    EXPECT_EQ(E.Layer()->Rect, QRect(10, -1, 20, 20));
    EXPECT_EQ(R.back().HistoryIndex, 2);
    EXPECT_TRUE(E.Doc().Modified);
    E.Play(QStringLiteral("[undo]\nRun=ActionUndoStep\n"));
    EXPECT_EQ(E.Layer()->Rect, QRect(10, 0, 20, 20));
    E.Play(QStringLiteral("[undo]\nRun=ActionUndoStep\n"));
    EXPECT_EQ(E.Layer()->Rect, QRect(0, 0, 20, 20));
}

TEST(MoverTool, PositionsAreStoredAsPackedPoints)
{
    TConnectorObject C;
    TMoverObject Mover(C);
    Mover.NewPosition = QRect(QPoint(-5, 3), QPoint(10, 20));
    TTempFolder Temp;
    TIniFile Ini(Temp.File(QStringLiteral("m.ini")));
    Mover.WriteToIni(Ini, QStringLiteral("step0"));
    // Both coordinates share one 64-bit number, x in the low 32 bits and y above it: -5 as an
    // unsigned half is 4294967291, 3 shifted up by 32 bits is 12884901888, and their sum is
    // 17179869179.
    EXPECT_EQ(Ini.ReadString(QStringLiteral("step0"), QStringLiteral("NLTopLeft")), QStringLiteral("17179869179"));
    QStringList Lines;
    Ini.ReadSectionValues(QStringLiteral("step0"), Lines);
    TMoverObject Back(C);
    Back.LoadFromStrings(Lines);
    EXPECT_EQ(Back.NewPosition, Mover.NewPosition);
    // Text that is no number must throw instead of loading as some position.
    EXPECT_THROW(Back.LoadFromStrings({QStringLiteral("NLTopLeft=far")}), EConvertError);
}

TEST(MoverTool, UndoAfterTheLayerWentRestoresOnlyTheSelection)
{
    TWindowlessTestEditor E(20, 20, 0xFF0000FF);
    TSelectionObject &S = *E.Doc().Selection;
    S.SetRegion(TRegion::FromRect(2, 2, 6, 6));
    E.Play(QStringLiteral("[drag]\nTool=ActionMover\nEvents=down 5 5;move 9 5;up 9 5\n"));
    auto *Entry = dynamic_cast<TMoverObject *>(E.Doc().History().Entry(1));
    ASSERT_NE(Entry, nullptr);
    // With an ID that no layer has, undo cannot find the layer: it stays at 4, where the drag from
    // 5 to 9 put it, while the selection still goes back.
    Entry->UndoRec.LayerID = -77;
    E.Play(QStringLiteral("[undo]\nRun=ActionUndoStep\n"));
    EXPECT_EQ(E.Layer()->Rect.left(), 4);
    EXPECT_TRUE(S.IsSelected(3, 3));
}
