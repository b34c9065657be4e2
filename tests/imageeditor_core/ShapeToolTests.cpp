// The geometric shape tool, played on the windowless editor with shape lists the test makes.
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/tools/GeometricalObjects.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/MetafileRecorder.h"
#include "tests/imageeditor_core/WindowlessTestEditor.h"

namespace {

// A metafile of W x H whose brush fills the whole picture (a rectangle) in Color.
QByteArray FilledMetafile(int W, int H, TColorRef Color)
{
    TEmfWriter Writer(W, H);
    Writer.Dc().SelectBrush(TBrush(Color));
    Writer.Dc().SelectPen(TPen(psNull, 0, 0));
    Writer.Dc().Rectangle(0, 0, W + 1, H + 1);
    return Writer.Finish().SaveToBytes();
}

// Entries 0 a black square, 1 a near-white one, 2 a damaged file.
void MakeShapeList(const TTempFolder &Temp)
{
    Temp.Write(QStringLiteral("square.emf"), FilledMetafile(20, 20, 0x000000));
    Temp.Write(QStringLiteral("white.emf"), FilledMetafile(20, 20, 0xFEFEFE));
    Temp.Write(QStringLiteral("damaged.emf"), QByteArray(" EMF damaged, not a metafile", 28));
    TASelInfo &List = CoreGlobals().GeomShapes;
    List.clear();
    for (const char *Name : {"square.emf", "white.emf", "damaged.emf"}) {
        TSelInfo Entry;
        Entry.FileName = Temp.File(QLatin1String(Name));
        List.append(Entry);
    }
}

TGeometricalParentObject *ShapeTool(TWindowlessTestEditor &E)
{
    return dynamic_cast<TGeometricalParentObject *>(E.Editor->Runner().Tool(QStringLiteral("TGeometricalParentObject")));
}

} // namespace

TEST(ShapeTool, ADragStampsTheShapeAndUndoTakesItAway)
{
    TWindowlessTestEditor E(40, 30, 0xFF0000FF);
    MakeShapeList(E.Temp);
    const auto R = E.Play(QStringLiteral("[s]\nTool=ActionGeomObject\nIndex=0\nFillColor=4294901760\nNvSpinEditGeomOpacity=100\n"
                                         "Events=down 5 5;move 9 9;up 15 12\n"));
    EXPECT_EQ(R[0].HistoryIndex, 1);
    EXPECT_EQ(E.Pixel(5, 5), 0xFFFF0000u);
    EXPECT_EQ(E.Pixel(14, 11), 0xFFFF0000u);
    EXPECT_EQ(E.Pixel(4, 5), 0xFF0000FFu);
    EXPECT_EQ(E.Pixel(17, 14), 0xFF0000FFu);
    E.Play(QStringLiteral("[u]\nRun=ActionUndoStep\n"));
    EXPECT_EQ(E.Pixel(9, 9), 0xFF0000FFu);
}

TEST(ShapeTool, AFixedSizeStampKeepsItsSizeInImagePixelsAtZoom4)
{
    TWindowlessTestEditor E(60, 40, 0xFF0000FF);
    MakeShapeList(E.Temp);
    E.Play(QStringLiteral("[z]\nRun=ActionZoomIn\n[z2]\nRun=ActionZoomIn\n[z3]\nRun=ActionZoomIn\n"));
    ASSERT_FLOAT_EQ(E.Doc().View.ScaleX, 4.0f);
    E.Play(QStringLiteral("[s]\nTool=ActionGeomObject\nIndex=0\nFillColor=4278255360\nComboBoxGeomStyle=1\n"
                          "NvSpinEditGeomWidth=8\nNvSpinEditGeomHeight=6\nEvents=down 10 10;move 20 20;up 20 20\n"));
    // The shape hangs at the pointer: its top-left corner at the release, 8 x 6 image pixels.
    EXPECT_EQ(E.Pixel(20, 20), 0xFF00FF00u);
    EXPECT_EQ(E.Pixel(27, 25), 0xFF00FF00u);
    EXPECT_EQ(E.Pixel(10, 10), 0xFF0000FFu);
    // From the centre: the fixed size around the click.
    E.Play(QStringLiteral("[c]\nCheckBoxGeomFromCenter=1\nFillColor=4294901760\nEvents=down 40 30;up 40 30\n"));
    EXPECT_EQ(E.Pixel(36, 27), 0xFFFF0000u);
    EXPECT_EQ(E.Pixel(35, 30), 0xFF0000FFu);
}

TEST(ShapeTool, AStampBeyondTheLayerGrowsItAndUndoShrinksIt)
{
    TWindowlessTestEditor E(40, 30, 0xFF0000FF);
    MakeShapeList(E.Temp);
    TBitmapObject *Layer = E.Layer();
    CreateBitmap32(Layer->LeadBitmap, 10, 10, 0xFF0000FFu);
    Layer->Rect = QRect(0, 0, 10, 10);
    E.Editor->SyncConnector();
    E.Play(QStringLiteral("[s]\nTool=ActionGeomObject\nIndex=0\nEvents=down 5 5;up 25 20\n"));
    EXPECT_EQ(E.Layer()->Rect, QRect(QPoint(0, 0), QPoint(25, 20)));
    E.Play(QStringLiteral("[u]\nRun=ActionUndoStep\n"));
    EXPECT_EQ(E.Layer()->Rect, QRect(0, 0, 10, 10));
}

TEST(ShapeTool, OutsideTheSelectionIsStatus12YetAReplayIsMerged)
{
    TWindowlessTestEditor E(40, 30, 0xFF0000FF);
    MakeShapeList(E.Temp);
    E.Doc().Selection->SetRegion(TRegion::FromRect(30, 20, 39, 29));
    const auto R = E.Play(QStringLiteral("[s]\nTool=ActionGeomObject\nIndex=0\nEvents=down 2 2;up 10 10\n"
                                         "[in]\nEvents=down 25 15;up 35 25\n"));
    EXPECT_EQ(R[0].Status, 12);
    EXPECT_EQ(R[0].HistoryIndex, 0);
    EXPECT_EQ(R[1].Status, 1);
    EXPECT_EQ(R[1].HistoryIndex, 1);
    EXPECT_EQ(E.Pixel(26, 16), 0xFF0000FFu);     // outside the selection
    EXPECT_NE(E.Pixel(32, 22), 0xFF0000FFu);     // inside it
    const auto Replay = E.Play(QStringLiteral("[r]\nActionType=0\nActionName=TGeometricalParentObject\nIndex=0\n"
                                              "GeomTopLeft=%1\nGeomBottomRight=%2\n")
                                   .arg(PackPointText(2, 2), PackPointText(10, 10)));
    EXPECT_EQ(Replay[0].Status, 1);
    EXPECT_EQ(Replay[0].HistoryIndex, 2);
}

TEST(ShapeTool, NearWhiteDamagedAndMissingShapes)
{
    TWindowlessTestEditor E(40, 30, 0xFF0000FF);
    MakeShapeList(E.Temp);
    TGeometricalParentObject *Shape = ShapeTool(E);
    ASSERT_NE(Shape, nullptr);
    Shape->SetIndex(1);
    EXPECT_FALSE(Shape->NativeRegion.has_value() && !Shape->NativeRegion->IsEmpty());
    Shape->SetIndex(0);
    ASSERT_TRUE(Shape->NativeRegion.has_value());
    const QRect Before = Shape->NativeRegion->Bounds();
    for (int Index : {2, 3, 1000, -1}) {
        Shape->SetIndex(Index);
        ASSERT_TRUE(Shape->NativeRegion.has_value()) << Index;
        EXPECT_EQ(Shape->NativeRegion->Bounds(), Before) << Index;
    }
    // A shape entirely outside the picture makes no step.
    const auto R = E.Play(QStringLiteral("[o]\nTool=ActionGeomObject\nIndex=0\nEvents=down 100 100;up 120 120\n"));
    EXPECT_EQ(R[0].HistoryIndex, 0);
}

TEST(ShapeTool, ATextLayerRefusesThePressWithStatus5)
{
    TWindowlessTestEditor E(20, 20, 0xFF0000FF);
    E.Doc().Layers[0]->Kind = 1;
    E.Editor->SyncConnector();
    EXPECT_EQ(E.Status(QStringLiteral("[s]\nTool=ActionGeomObject\nEvents=down 2 2;up 10 10\n")), 5);
}
