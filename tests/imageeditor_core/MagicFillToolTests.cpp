// The magic fill and the magic eraser, played on the windowless editor.
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/tools/MagicFillObject.h"
#include "tests/imageeditor_core/WindowlessTestEditor.h"

namespace {

// Left half blue, right half red; a one-pixel green dot at (3, 3); a half-transparent blue
// column at x = 6.
QRgb Halves(int X, int Y)
{
    if (X == 3 && Y == 3)
        return 0xFF00FF00u;
    if (X == 6)
        return 0x800000FFu;
    return X < 10 ? 0xFF0000FFu : 0xFFFF0000u;
}

} // namespace

TEST(MagicFillTool, FillsTheConnectedAreaWithinTheTolerance)
{
    const struct {
        const char *Keys;
        QPoint Click;
        QPoint Changed, Kept;
        TColor32 Expected;
    } Cases[] = {
        // The fill stops at the other half and at the column whose alpha differs.
        {"Tool=ActionMagicFill\nNvSpinEditMagicFill=0\nColor=4294967295", {1, 1}, {0, 0}, {12, 0}, 0xFFFFFFFFu},
        {"Tool=ActionMagicFill\nNvSpinEditMagicFill=0\nColor=4294967295", {1, 1}, {5, 5}, {7, 5}, 0xFFFFFFFFu},
        // A huge tolerance takes every channel, alpha included.
        {"Tool=ActionMagicFill\nTolerance=1000000000\nColor=4294967295", {1, 1}, {15, 10}, {-1, -1}, 0xFFFFFFFFu},
        // The eraser at opacity 100 keeps the colour at alpha 0; at 0 it makes pixels opaque.
        {"Tool=ActionMagicEraser\nNvSpinEditFillOpacity=100", {15, 1}, {15, 1}, {1, 1}, 0x00FF0000u},
        {"Tool=ActionMagicEraser\nNvSpinEditFillOpacity=0\nNvSpinEditMagicFill=200", {6, 1}, {6, 1}, {1, 1}, 0xFF0000FFu},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Keys);
        TWindowlessTestEditor E(20, 12, 0, Halves);
        const auto R = E.Play(QStringLiteral("[fill]\n%1\nEvents=down %2 %3;up %2 %3\n")
                                  .arg(QLatin1String(C.Keys)).arg(C.Click.x()).arg(C.Click.y()));
        ASSERT_EQ(R.size(), 1u);
        EXPECT_EQ(R[0].HistoryIndex, 1);
        EXPECT_EQ(E.Pixel(C.Changed.x(), C.Changed.y()), C.Expected);
        if (C.Kept.x() >= 0) {
            EXPECT_EQ(E.Pixel(C.Kept.x(), C.Kept.y()), Halves(C.Kept.x(), C.Kept.y()));
        }
        E.Play(QStringLiteral("[undo]\nRun=ActionUndoStep\n"));
        EXPECT_EQ(E.Pixel(C.Changed.x(), C.Changed.y()), Halves(C.Changed.x(), C.Changed.y()));
    }
}

TEST(MagicFillTool, AnIsolatedSeedAndATransparentSeedChangeNothing)
{
    TWindowlessTestEditor E(20, 12, 0, [](int X, int Y) { return X == 3 && Y == 3 ? 0xFF00FF00u : (X > 15 ? 0x02000000u : 0xFF0000FFu); });
    E.Play(QStringLiteral("[dot]\nTool=ActionMagicFill\nNvSpinEditMagicFill=0\nColor=4294967295\nEvents=down 3 3;up 3 3\n"));
    EXPECT_EQ(E.Pixel(3, 3), 0xFF00FF00u);
    const auto R = E.Play(QStringLiteral("[clear]\nEvents=down 18 3;up 18 3\n"));
    EXPECT_EQ(R[0].HistoryIndex, 1); // the dot's fill was a step; the transparent click is none
    EXPECT_EQ(E.Pixel(18, 3), 0x02000000u);
}

TEST(MagicFillTool, WithASelectionTheSelectedPartIsFilledAndEmptyPixelsStayEmpty)
{
    TWindowlessTestEditor E(20, 12, 0, [](int X, int) { return X < 5 ? clEmpty32 : 0xFF0000FFu; });
    E.Doc().Selection->SetRegion(TRegion::FromRect(2, 2, 8, 8));
    E.Play(QStringLiteral("[fill]\nTool=ActionMagicFill\nColor=4294967295\nEvents=down 15 10;up 15 10\n"));
    EXPECT_EQ(E.Pixel(6, 4), 0xFFFFFFFFu);
    EXPECT_EQ(E.Pixel(3, 4), clEmpty32);
    EXPECT_EQ(E.Pixel(15, 10), 0xFF0000FFu);
}

TEST(MagicFillTool, ASelectionOutsideTheLayerIsStatus6)
{
    TWindowlessTestEditor E(20, 12, 0xFF0000FF);
    TBitmapObject *Layer = E.Layer();
    CreateBitmap32(Layer->LeadBitmap, 4, 4, 0xFF0000FFu);
    Layer->Rect = QRect(0, 0, 4, 4);
    E.Editor->SyncConnector();
    E.Doc().Selection->SetRegion(TRegion::FromRect(10, 5, 15, 10));
    EXPECT_EQ(E.Status(QStringLiteral("[fill]\nTool=ActionMagicFill\nEvents=down 1 1;up 1 1\n")), 6);
    EXPECT_EQ(E.Doc().HistoryIndex(), 0);
}

TEST(MagicFillTool, TheSeedIsStoredSoAReplayFillsWhereTheClickWas)
{
    TWindowlessTestEditor E(20, 12, 0, Halves);
    const auto R = E.Play(QStringLiteral("[step]\nActionType=0\nActionName=TMagicFillObject\nFillType=0\nTolerance=0\n"
                                         "Opacity=100\nColor=4294967295\nSeedPoint=%1\n")
                              .arg(PackPointText(15, 5)));
    EXPECT_EQ(R[0].HistoryIndex, 1);
    EXPECT_EQ(E.Pixel(15, 5), 0xFFFFFFFFu);
    EXPECT_EQ(E.Pixel(1, 1), 0xFF0000FFu);
}

TEST(MagicFillTool, LayersOfOnePixelAndBeyondSixteenBits)
{
    TWindowlessTestEditor E(20, 12, 0xFF0000FF);
    TBitmapObject *Layer = E.Layer();
    CreateBitmap32(Layer->LeadBitmap, 1, 1, 0xFF0000FFu);
    Layer->Rect = QRect(0, 0, 1, 1);
    E.Editor->SyncConnector();
    E.Play(QStringLiteral("[one]\nTool=ActionMagicFill\nColor=4294967295\nEvents=down 0 0;up 0 0\n"));
    EXPECT_EQ(E.Pixel(0, 0), 0xFF0000FFu); // alone, the seed has no neighbour to be filled from
    // The widest layer the program makes, filled from its far end; a wider one is never made.
    EXPECT_FALSE(CreateBitmap32(Layer->LeadBitmap, 70000, 10, 0xFF0000FFu));
    ASSERT_TRUE(CreateBitmap32(Layer->LeadBitmap, 65535, 10, 0xFF0000FFu));
    Layer->Rect = QRect(-65525, 0, 65535, 10);
    E.Editor->SyncConnector();
    E.Play(QStringLiteral("[wide]\nEvents=down 5 5;up 5 5\n"));
    EXPECT_EQ(E.Pixel(-65525, 9), 0xFFFFFFFFu);
    EXPECT_EQ(E.Pixel(9, 0), 0xFFFFFFFFu);
}
