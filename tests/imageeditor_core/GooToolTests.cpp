// The goo, played on the windowless editor: the push at the centre, half way and at the rim,
// undo and redo, stored strokes and their bounds, and the memory of a stroke.
#include "imageeditor/core/tools/GooObject.h"
#include "tests/imageeditor_core/WindowlessTestEditor.h"

namespace {

// Red grows by 6 per column.
QRgb Ramp(int X, int) { return qRgba(6 * X, 0, 0, 255); }

} // namespace

TEST(GooTool, AOnePixelPushMovesTheCentreAFullPixelHalfWayHalfAndTheRimNothing)
{
    TWindowlessTestEditor E(40, 20, 0, Ramp);
    const auto R = E.Play(QStringLiteral("[goo]\nTool=ActionGoo\nNvSpinEditGooRadius=10\nNvSpinEditGooPower=100\n"
                                         "Events=down 20 10;move 21 10;up 21 10\n"));
    EXPECT_EQ(R[0].HistoryIndex, 1);
    EXPECT_EQ(qRed(E.Pixel(21, 10)), 120);  // the content of (20, 10)
    EXPECT_EQ(qRed(E.Pixel(26, 10)), 153);  // half a pixel: 25.5 * 6
    EXPECT_EQ(qRed(E.Pixel(31, 10)), 186);  // the rim keeps its own
    const TColor32 Pushed = E.Pixel(21, 10);
    E.Play(QStringLiteral("[undo]\nRun=ActionUndoStep\n"));
    EXPECT_EQ(qRed(E.Pixel(21, 10)), 126);
    // The redo starts at the press point, so the first push is replayed too.
    E.Play(QStringLiteral("[redo]\nRun=ActionRedoStep\n"));
    EXPECT_EQ(E.Pixel(21, 10), Pushed);
}

TEST(GooTool, StoredValuesAreClampedAndALengthWithoutPointsReadsNothing)
{
    TConnectorObject C;
    TGooObject Goo(C);
    const struct {
        int Set, Got;
    } Radii[] = {{0, 1}, {-4, 1}, {255, 255}, {256, 255}, {2147483647, 255}};
    for (const auto &R : Radii) {
        Goo.LoadFromStrings({QStringLiteral("Radius=%1").arg(R.Set)});
        EXPECT_EQ(Goo.Radius, R.Got) << R.Set;
    }
    Goo.LoadFromStrings({QStringLiteral("Length=2147483648"), QStringLiteral("Step0=%1").arg(PackPointText(3, 4))});
    ASSERT_EQ(Goo.Points.size(), 1u);
    EXPECT_EQ(Goo.Points[0], QPoint(3, 4));
    Goo.LoadFromStrings({QStringLiteral("Length=2147483648")});
    EXPECT_TRUE(Goo.Points.empty());
    EXPECT_THROW(Goo.LoadFromStrings({QStringLiteral("Length=many")}), EConvertError);
}

TEST(GooTool, OnePixelLayersAndFarPointsStayInsideTheCopy)
{
    TWindowlessTestEditor E(20, 20, 0xFF336699);
    TBitmapObject *Layer = E.Layer();
    CreateBitmap32(Layer->LeadBitmap, 1, 1, 0xFF336699u);
    Layer->Rect = QRect(5, 5, 1, 1);
    E.Editor->SyncConnector();
    E.Play(QStringLiteral("[goo]\nTool=ActionGoo\nRadius=3\nEvents=down 5 5;move 5 5;up 5 5\n"
                          "[far]\nActionType=0\nActionName=TGooObject\nRadius=255\nLength=3\nStep0=%1\nStep1=%2\nStep2=%3\n")
               .arg(PackPointText(5, 5), PackPointText(-2000000000, 5), PackPointText(5, 2000000000)));
    EXPECT_EQ(E.Pixel(5, 5), 0xFF336699u);
}

TEST(GooTool, AStrokeKeepsItsDisplacementOnlyWhereTheBrushWent)
{
    TWindowlessTestEditor E(2000, 1500, 0xFF336699);
    E.Play(QStringLiteral("[tool]\nTool=ActionGoo\nRadius=20\n"));
    auto *Goo = dynamic_cast<TGooObject *>(E.Editor->Runner().Tool(QStringLiteral("TGooObject")));
    ASSERT_NE(Goo, nullptr);
    TWindowlessDocument &D = E.Doc();
    D.RouteMouse(TEditDocument::msDown, mbLeft, ssLeft, QPoint(100, 100) + D.View.ScreenRect.topLeft());
    D.RouteMouse(TEditDocument::msMove, mbLeft, ssLeft, QPoint(140, 100) + D.View.ScreenRect.topLeft());
    // A few tiles of the 2000 x 1500 layer, not the 24 MB of a whole field.
    EXPECT_LT(Goo->FieldBytes(), size_t(256) * 1024);
    D.RouteMouse(TEditDocument::msUp, mbLeft, 0, QPoint(140, 100) + D.View.ScreenRect.topLeft());
    EXPECT_EQ(Goo->FieldBytes(), 0u);
}
