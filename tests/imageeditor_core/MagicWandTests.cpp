// The magic wand of the selection, played on the windowless editor.
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/tools/MagicLassoObject.h"
#include "tests/imageeditor_core/WindowlessTestEditor.h"

namespace {

// Clicks the magic wand on a small picture of three flat areas and one slightly different dot, and
// checks which pixels end up selected. The scripts set tolerance and combine mode, and a later
// press is combined with the selection the earlier one left. Other tests set up the wand object
// directly or put a replacement in its place for one press, to check the values it hands over and
// how a refusal is handled.
QRgb Quarters(int X, int Y)
{
    if (X == 2 && Y == 2)
        return 0xFF0000F0u;   // near the left's blue
    return X < 10 ? 0xFF0000FFu : (Y < 6 ? 0xFFFF0000u : 0xFF00FF00u);
}

} // namespace

TEST(MagicWand, SelectsTheSimilarAreaAndCombinesIt)
{
    // The left half has 10 * 12 = 120 pixels. Its dot at (2, 2) differs by 0xFF - 0xF0 = 15 in
    // blue, so tolerance 0 leaves it out and 20 takes it in. The red quarter that the add case
    // joins has 10 * 6 = 60 pixels.
    const struct {
        const char *Steps;
        QPoint In, Out;
        int Count;
    } Cases[] = {
        {"[w]\nTool=ActionMagicLasso\nNvSpinEditMagicLasso=0\nEvents=down 1 1;up 1 1\n", {5, 5}, {2, 2}, 10 * 12 - 1},
        {"[w]\nTool=ActionMagicLasso\nNvSpinEditMagicLasso=20\nEvents=down 1 1;up 1 1\n", {2, 2}, {12, 1}, 10 * 12},
        {"[w]\nTool=ActionMagicLasso\nEvents=down 1 1;up 1 1\n[a]\nButtonSelAddMagic=1\nEvents=down 15 1;up 15 1\n", {15, 1}, {15, 9}, 10 * 12 + 60},
        // Subtract outside the selection leaves it; intersect outside it empties it.
        {"[w]\nTool=ActionMagicLasso\nEvents=down 1 1;up 1 1\n[s]\nButtonSelSubMagic=1\nEvents=down 15 1;up 15 1\n", {1, 1}, {15, 1}, 10 * 12},
        {"[w]\nTool=ActionMagicLasso\nEvents=down 1 1;up 1 1\n[i]\nButtonSelIntersectMagic=1\nEvents=down 15 1;up 15 1\n", {-1, -1}, {1, 1}, 0},
        // A click outside the picture adds nothing.
        {"[w]\nTool=ActionMagicLasso\nEvents=down 1 1;up 1 1\n[o]\nButtonSelAddMagic=1\nEvents=down 50 50;up 50 50\n", {1, 1}, {15, 1}, 10 * 12},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Steps);
        TWindowlessTestEditor E(20, 12, 0, Quarters);
        E.Play(QLatin1String(C.Steps));
        TSelectionObject &S = *E.Doc().Selection;
        int Count = 0;
        for (int Y = 0; Y < 12; ++Y)
            for (int X = 0; X < 20; ++X)
                Count += S.IsSelected(X, Y) ? 1 : 0;
        EXPECT_EQ(Count, C.Count);
        // An In point of (-1, -1) means that no pixel is expected to be selected.
        if (C.In.x() >= 0) {
            EXPECT_TRUE(S.IsSelected(C.In.x(), C.In.y()));
        }
        EXPECT_FALSE(S.IsSelected(C.Out.x(), C.Out.y()));
    }
}

TEST(MagicWand, OnAHiddenLayerTheTransparentAreaIsSelected)
{
    TWindowlessTestEditor E(20, 12, 0, Quarters);
    E.Doc().Layers[0]->Visible = false;
    E.Editor->SyncConnector();
    const auto R = E.Play(QStringLiteral("[w]\nTool=ActionMagicLasso\nNvSpinEditMagicLasso=0\nEvents=down 1 1;up 1 1\n"));
    EXPECT_EQ(R[0].HistoryIndex, 1);
    TSelectionObject &S = *E.Doc().Selection;
    EXPECT_TRUE(S.IsSelected(19, 11));
    // At tolerance 0 a wand reading the layer's colours would leave this dot out. That it is
    // selected along with the far corner shows that the hidden layer counts as one transparent
    // area.
    EXPECT_TRUE(S.IsSelected(2, 2));
    E.Play(QStringLiteral("[u]\nRun=ActionUndoStep\n"));
    EXPECT_TRUE(S.IsEmpty);
}

TEST(MagicWand, ToleranceAndCombineModeAsTheSelectionHandsThemOver)
{
    TConnectorObject C;
    TMagicLassoObject Wand(C);
    // The tolerance is capped at 32, while 0 is a valid value and stays.
    Wand.SetTolerance(300);
    EXPECT_EQ(Wand.Tolerance(), 32);
    Wand.SetTolerance(0);
    EXPECT_EQ(Wand.Tolerance(), 0);
    // Each pair is the mode set and the region mode expected from it. A value that is none of the
    // four named modes, here 7, passes through unchanged.
    const int Modes[][2] = {{cmNew, 1}, {cmAdd, 4}, {cmSubtract, 3}, {cmIntersect, 0}, {7, 7}};
    for (const auto &M : Modes) {
        Wand.SetCombineMode(M[0]);
        EXPECT_EQ(Wand.RegionMode(), M[1]);
    }
}

// A region the wand refuses as too big (status 13) leaves the selection and the history as
// they were; the change set draws the outline and resets the stroke buffer only.
TEST(MagicWand, ARefusedRegionIsStatus13AndNoHistoryStep)
{
    TWindowlessTestEditor E(20, 12, 0, Quarters);
    E.Play(QStringLiteral("[w]\nTool=ActionMagicLasso\nEvents=down 1 1;up 1 1\n"));
    ASSERT_EQ(E.Doc().HistoryIndex(), 1);
    // This is a copy, so it still tells whether there was a region after the next press has run.
    const std::optional<TRegion> Before = E.Doc().Selection->Region;
    const auto R = [&] {
        // The replacement acts only while this object lives, so the press is played inside the
        // lambda and its result returned from there. It sets the status and does nothing else.
        const TMagicWandScope TooBig([](TConnectorObject &C, int, QPoint, int) { C.Status = scRegionTooBig; });
        return E.Play(QStringLiteral("[big]\nButtonSelAddMagic=1\nEvents=down 15 1;up 15 1\n"));
    }();
    ASSERT_EQ(R.size(), 1u);
    EXPECT_EQ(R[0].Status, 13);
    EXPECT_EQ(R[0].HistoryIndex, 1);
    EXPECT_EQ(E.Doc().Selection->Region.has_value(), Before.has_value());
    // Column 15 is what the refused press would have added; the earlier selection of the left half
    // stays as it was.
    EXPECT_TRUE(E.Doc().Selection->IsSelected(1, 1));
    EXPECT_FALSE(E.Doc().Selection->IsSelected(15, 1));
}
