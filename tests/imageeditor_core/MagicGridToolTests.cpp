// The magic grid through edit-steps: what each press selects, the remainder cells, tolerance
// and alpha, a hidden layer, undo and redo, the tolerance matched again without an entry, the
// overlay's lines, clamped counts, and a grid press followed by a magic fill.
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/tools/MagicGridObject.h"
#include "platform/gdi/Dc.h"
#include "tests/imageeditor_core/WindowlessTestEditor.h"

namespace {

// Red up to column 14, a darker red from 15: the second cell of the first row holds both.
QRgb TwoReds(int X, int)
{
    // The two reds differ by 100 in one channel only, so tolerance 0 separates them and tolerance
    // 100 joins them.
    return X < 15 ? qRgb(200, 0, 0) : qRgb(100, 0, 0);
}

// Selects the tool, sets a 5 x 5 grid with the given tolerance and clicks once. On a 50 x 50
// picture the cells are 10 x 10. The arguments fill the markers by number, not by their place in
// the text, so the tolerance comes last although %4 stands before %1.
QString GridPress(int X, int Y, const QString &Keys = {}, int Tolerance = 0)
{
    return QStringLiteral("[grid]\nTool=ActionMagicGrid\nNvSpinEditMagicGridRows=5\nNvSpinEditMagicGridCols=5\n"
                          "NvSpinEditMagicGridTolerance=%4\nEvents=down %1 %2 %3;up %1 %2 %3\n")
        .arg(X)
        .arg(Y)
        .arg(Keys)
        .arg(Tolerance);
}

// Clicks with whatever tool and grid settings are already in force, so a GridPress or another step
// must have chosen them before.
QString Press(int X, int Y, const QString &Keys = {})
{
    return QStringLiteral("[press]\nEvents=down %1 %2 %3;up %1 %2 %3\n").arg(X).arg(Y).arg(Keys);
}

// Counts the selected pixels of the area, its last row and column included. An empty rectangle
// gives 0.
int SelectedCount(const TSelectionObject &S, const QRect &Area)
{
    int N = 0;
    for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
        for (int X = Area.left(); X <= Area.right(); ++X)
            N += S.IsSelected(X, Y) ? 1 : 0;
    return N;
}

// Hands out the runner's own tool object, so values set through it apply to later presses, and
// values set by a script can be read from it.
TMagicGridObject &Grid(TWindowlessTestEditor &E)
{
    return *dynamic_cast<TMagicGridObject *>(E.Editor->Runner().Tool(QStringLiteral("TMagicGridObject")));
}

} // namespace

TEST(MagicGridTool, EachPressSelectsWhatItsKeysSay)
{
    // With Ctrl the cell is taken whole and includes the node lines at column 10 and row 10, hence
    // 11 * 11 = 121. Without it only pixels matching the pressed one count, within 10 x 10. Alt
    // after a Shift + Ctrl press therefore leaves 121 - 100 = 21 pixels, the strip along those
    // node lines.
    const struct {
        const char *Name;
        QString Before;    // played first (empty: nothing)
        QString Keys;
        QPoint At;
        QRect Selected;    // exactly these pixels are selected afterwards (empty: none)
        int Count;
    } Cases[] = {
        {"a flat cell selects exactly itself", {}, {}, {5, 5}, QRect(0, 0, 10, 10), 100},
        {"Shift + Ctrl reaches the next node lines", {}, QStringLiteral("shift ctrl"), {5, 5}, QRect(0, 0, 11, 11), 121},
        {"Ctrl + right inverts the cell", {}, QStringLiteral("ctrl right"), {5, 5}, QRect(0, 0, 11, 11), 121},
        {"a plain press takes the matching part of a mixed cell", {}, {}, {12, 5}, QRect(10, 0, 5, 10), 50},
        {"Shift adds the matching part", GridPress(5, 5), QStringLiteral("shift"), {17, 5}, QRect(0, 0, 20, 10), 150},
        {"Alt takes the matching part away", GridPress(5, 5, QStringLiteral("shift ctrl")), QStringLiteral("alt"),
         {5, 5}, QRect(), 21},
        {"Alt + Ctrl deselects the whole cell", GridPress(5, 5, QStringLiteral("shift ctrl")),
         QStringLiteral("alt ctrl"), {5, 5}, QRect(), 0},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TWindowlessTestEditor E(50, 50, 0, TwoReds);
        ASSERT_TRUE(E.Opened);
        if (!Case.Before.isEmpty())
            E.Play(Case.Before);
        // After an earlier press the grid is already set up, so the second step sends only the
        // click and its keys.
        const auto R = E.Play(Case.Before.isEmpty() ? GridPress(Case.At.x(), Case.At.y(), Case.Keys)
                                                    : Press(Case.At.x(), Case.At.y(), Case.Keys));
        ASSERT_EQ(R.size(), 1u);
        // Every press here changes the selection and so makes one history step, the preparing
        // press included.
        EXPECT_EQ(R[0].HistoryIndex, Case.Before.isEmpty() ? 1 : 2);
        const TSelectionObject &S = *E.Doc().Selection;
        EXPECT_EQ(SelectedCount(S, QRect(0, 0, 50, 50)), Case.Count);
        if (!Case.Selected.isEmpty()) {
            // The same count in the whole picture and in the expected rectangle means that nothing
            // outside the rectangle is selected.
            EXPECT_EQ(SelectedCount(S, Case.Selected), Case.Count);
        }
    }
}

// The cell size is a whole-number division, 53 / 5 = 10 and 47 / 5 = 9. The 3 columns and 2 rows
// left over widen the last cell to 13 x 11 instead of forming a sixth one.
TEST(MagicGridTool, TheLastCellsTakeTheRemainder)
{
    TWindowlessTestEditor E(53, 47, qRgb(10, 20, 30));
    E.Play(GridPress(52, 46));
    // Cells of 10 x 9; the last one runs from (40, 36) to the document's edges.
    EXPECT_EQ(SelectedCount(*E.Doc().Selection, QRect(0, 0, 53, 47)), 13 * 11);
    EXPECT_TRUE(E.Doc().Selection->IsSelected(40, 36));
    EXPECT_FALSE(E.Doc().Selection->IsSelected(39, 36));
}

TEST(MagicGridTool, ToleranceZeroComparesColourAndIgnoresAlpha)
{
    TWindowlessTestEditor E(50, 50, 0, [](int X, int Y) {
        if (X == 3 && Y == 3)
            return qRgba(1, 0, 0, 255);
        // Neighbouring columns differ in alpha alone, 255 against 40, and must still match. The
        // single pixel at (3, 3) is off by 1 in red, which tolerance 0 already refuses, so 99 of
        // 100 remain.
        return X % 2 ? qRgba(0, 0, 0, 255) : qRgba(0, 0, 0, 40);
    });
    E.Play(GridPress(5, 5));
    EXPECT_EQ(SelectedCount(*E.Doc().Selection, QRect(0, 0, 50, 50)), 99);
    EXPECT_FALSE(E.Doc().Selection->IsSelected(3, 3));
}

TEST(MagicGridTool, AHiddenLayerIsTestedAsTransparent)
{
    TWindowlessTestEditor E(50, 50, qRgb(200, 0, 0));
    E.Doc().Layers[0]->Visible = false;
    // What an earlier stroke left in the buffer must not be read.
    FillBitmapValue(E.Doc().StrokeBuffer, 0xFFC80000u);
    // The layer and the filled buffer hold the same red, 200 = 0xC8, and reading either would also
    // select 100 pixels. Only the seed colour shows that neither was read.
    E.Play(GridPress(5, 5));
    // The transparent value's colour is black: a black seed, so the whole cell matches.
    EXPECT_EQ(Grid(E).SeedColor, clEmpty32);
    EXPECT_EQ(SelectedCount(*E.Doc().Selection, QRect(0, 0, 50, 50)), 100);
}

TEST(MagicGridTool, UndoAndRedoReloadTheSelection)
{
    TWindowlessTestEditor E(50, 50, 0, TwoReds);
    E.Play(GridPress(5, 5));
    E.Play(Press(25, 25, QStringLiteral("shift ctrl")));
    // The cells at columns 0..9 and 20..30 do not overlap, so their counts simply add up to 221.
    EXPECT_EQ(SelectedCount(*E.Doc().Selection, QRect(0, 0, 50, 50)), 100 + 121);
    E.Play(QStringLiteral("[u]\nRun=ActionUndoStep\n"));
    EXPECT_EQ(SelectedCount(*E.Doc().Selection, QRect(0, 0, 50, 50)), 100);
    E.Play(QStringLiteral("[u]\nRun=ActionUndoStep\n"));
    EXPECT_TRUE(E.Doc().Selection->IsEmpty);
    E.Play(QStringLiteral("[r]\nRun=ActionRedoStep\n"));
    EXPECT_EQ(SelectedCount(*E.Doc().Selection, QRect(0, 0, 50, 50)), 100);
    E.Play(QStringLiteral("[r]\nRun=ActionRedoStep\n"));
    EXPECT_EQ(SelectedCount(*E.Doc().Selection, QRect(0, 0, 50, 50)), 221);
}

TEST(MagicGridTool, PressesThatSelectNothingNewMakeNoEntry)
{
    TWindowlessTestEditor E(50, 50, 0, TwoReds);
    // Column 70 lies beyond the 50 x 50 picture, so no cell is hit.
    const auto Outside = E.Play(GridPress(70, 20));
    EXPECT_EQ(Outside[0].HistoryIndex, 0);
    EXPECT_TRUE(E.Doc().Selection->IsEmpty);

    E.Doc().Layers[0]->Kind = 1; // a text layer: the grid asks for it to be rasterized first
    E.Editor->SyncConnector();
    const auto Text = E.Play(Press(5, 5));
    EXPECT_EQ(Text[0].Status, scNeedRasterize);
    EXPECT_EQ(Text[0].HistoryIndex, 0);
    E.Doc().Layers[0]->Kind = 0;
}

TEST(MagicGridTool, TheToleranceMatchedAgainMakesNoEntry)
{
    TWindowlessTestEditor E(50, 50, 0, TwoReds);
    E.Play(GridPress(12, 5));
    ASSERT_EQ(SelectedCount(*E.Doc().Selection, QRect(0, 0, 50, 50)), 50);
    TMagicGridObject &G = Grid(E);
    // The pressed cell holds red 200 and red 100. A difference equal to the tolerance still
    // matches, so the selection grows from 50 to the full 100 pixels.
    G.SetTolerance(100);
    G.MatchCellAgain();
    EXPECT_EQ(SelectedCount(*E.Doc().Selection, QRect(0, 0, 50, 50)), 100);
    EXPECT_EQ(E.Doc().HistoryIndex(), 1);
    // The wider match belongs to the step of the press, so a single undo goes back to the empty
    // selection.
    E.Play(QStringLiteral("[u]\nRun=ActionUndoStep\n"));
    EXPECT_TRUE(E.Doc().Selection->IsEmpty);
}

TEST(MagicGridTool, TheOverlayDrawsInnerLinesOnlyAndCountsAreClamped)
{
    TWindowlessTestEditor E(50, 50, qRgb(255, 255, 255));
    // The tool is chosen without a press, since the overlay and the setters need no selected cell.
    E.Play(QStringLiteral("[g]\nTool=ActionMagicGrid\n"));
    TMagicGridObject &G = Grid(E);
    auto ChangedPixels = [&] {
        // The image starts at the origin and reaches 10 pixels beyond the view's screen rectangle,
        // so lines drawn just outside the picture would be counted too.
        QImage Screen(E.Doc().View.ScreenRect.adjusted(0, 0, 10, 10).size() + QSize(E.Doc().View.ScreenRect.left(), E.Doc().View.ScreenRect.top()),
                      QImage::Format_RGB32);
        Screen.fill(Qt::white);
        {
            // The canvas lives in a block of its own, so it is gone before the pixels are read.
            TDc Canvas(&Screen);
            G.Draw2(Canvas);
        }
        int N = 0;
        for (int Y = 0; Y < Screen.height(); ++Y)
            for (int X = 0; X < Screen.width(); ++X)
                N += Screen.pixel(X, Y) != qRgb(255, 255, 255) ? 1 : 0;
        return N;
    };
    G.SetCols(1);
    G.SetRows(1);
    // One cell has no inner line, and the outer border is not drawn either, so the screen stays
    // white.
    EXPECT_EQ(ChangedPixels(), 0);
    G.SetCols(5);
    G.SetRows(5);
    EXPECT_GT(ChangedPixels(), 0);

    // The tool's own setters keep 1..40, a wider range than that of the option bar's fields.
    const struct {
        int Asked, Kept;
    } Counts[] = {{0, 1}, {-3, 1}, {1000, 40}, {7, 7}};
    for (const auto &C : Counts) {
        G.SetCols(C.Asked);
        G.SetRows(C.Asked);
        EXPECT_EQ(G.Cols, C.Kept);
        EXPECT_EQ(G.Rows, C.Kept);
    }
    for (const auto &[Asked, Kept] : {std::pair{-1, 0}, std::pair{1000, 200}}) {
        G.SetTolerance(Asked);
        EXPECT_EQ(G.Tolerance, Kept);
    }
    // The option bar's fields keep 2..40 before the tool sees them.
    E.Play(QStringLiteral("[g]\nTool=ActionMagicGrid\nNvSpinEditMagicGridCols=1000\nNvSpinEditMagicGridRows=0\n"));
    EXPECT_EQ(G.Cols, 40);
    EXPECT_EQ(G.Rows, 2);
    // A grid of 40 x 2 cells on a 50 x 50 picture: one-pixel columns, the last one 11 wide.
    E.Play(Press(49, 49, QStringLiteral("shift ctrl")));
    // Column 49 divided by a width of 1 would be cell 49, past the last index 39, so the press
    // must land in the last cell. That cell ends at the picture's edge, so Ctrl finds no further
    // node line to add.
    EXPECT_EQ(SelectedCount(*E.Doc().Selection, QRect(0, 0, 50, 50)), 11 * 25);
}

TEST(MagicGridTool, AMagicFillAfterAPressFillsExactlyTheSelectedCells)
{
    TWindowlessTestEditor E(50, 50, qRgb(255, 255, 255));
    E.Play(GridPress(5, 5, QStringLiteral("shift ctrl")));
    E.Play(Press(35, 35, QStringLiteral("shift ctrl")));
    // The click is in the second cell only, yet both cells turn blue: the selection decides what
    // is filled, not the connection to the clicked pixel.
    E.Play(QStringLiteral("[fill]\nTool=ActionMagicFill\nColor=4278190335\nEvents=down 30 30;up 30 30\n"));
    for (int Y = 0; Y < 50; ++Y)
        for (int X = 0; X < 50; ++X) {
            // The bounds 10 and 40 are inclusive because Shift + Ctrl takes the next node lines as
            // well.
            const bool Inside = (X <= 10 && Y <= 10) || (X >= 30 && X <= 40 && Y >= 30 && Y <= 40);
            ASSERT_EQ(E.Pixel(X, Y), Inside ? 0xFF0000FFu : 0xFFFFFFFFu) << X << "," << Y;
        }
}
