// The geometric shape tool, played on the windowless editor with shape lists the test makes.
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/tools/GeometricalObjects.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/MetafileRecorder.h"
#include "tests/imageeditor_core/WindowlessTestEditor.h"

#include <cstring>

namespace {

// A metafile of W x H whose brush fills the whole picture (a rectangle) in Color.
QByteArray FilledMetafile(int W, int H, TColorRef Color)
{
    TEmfWriter Writer(W, H);
    Writer.Dc().SelectBrush(TBrush(Color));
    Writer.Dc().SelectPen(TPen(psNull, 0, 0));
    // Rectangle leaves out its right and bottom edges, and with a null pen one more pixel is lost.
    // The extra 1 makes the brush reach the last column and row.
    Writer.Dc().Rectangle(0, 0, W + 1, H + 1);
    return Writer.Finish().SaveToBytes();
}

// Entries 0 a black square, 1 a near-white one, 2 a damaged file.
void MakeShapeList(const TTempFolder &Temp)
{
    // Colours are in the GDI order, blue in the high byte, but these greys read the same either
    // way.
    Temp.Write(QStringLiteral("square.emf"), FilledMetafile(20, 20, 0x000000));
    Temp.Write(QStringLiteral("white.emf"), FilledMetafile(20, 20, 0xFEFEFE));
    // The file exists and has content, so loading gets past opening it and has to fail on the data
    // itself.
    Temp.Write(QStringLiteral("damaged.emf"), QByteArray(" EMF damaged, not a metafile", 28));
    // The tool's Index key selects from this global list. Clearing it first keeps the positions 0
    // to 2 fixed, and index 3 is then the first one past the end.
    TASelInfo &List = CoreGlobals().GeomShapes;
    List.clear();
    for (const char *Name : {"square.emf", "white.emf", "damaged.emf"}) {
        TSelInfo Entry;
        Entry.FileName = Temp.File(QLatin1String(Name));
        List.append(Entry);
    }
}

// A picture of many kinds of records: outlined and filled figures, curves, text, a hatch, a
// clip the picture sets and lifts again, and with Flood a flood fill inside the ellipse.
TEnhMetafile BusyPicture(bool Flood)
{
    TEmfWriter Writer(200, 150);
    TDc &Dc = Writer.Dc();
    Dc.SelectBrush(TBrush(0x000000));
    // This pen colour matters beyond the ellipse: the flood fill at the end stops at pixels of
    // 0x303030.
    Dc.SelectPen(TPen(psSolid, 3, 0x303030));
    Dc.Ellipse(10, 10, 190, 140);
    Dc.SelectPen(TPen(psSolid, 1, 0x000000));
    Dc.SelectBrush(TBrush::Hollow());
    Dc.Polygon(QPolygon({QPoint(0, 75), QPoint(100, 0), QPoint(200, 75), QPoint(100, 150)}));
    Dc.PolyBezier(QPolygon({QPoint(0, 0), QPoint(60, 150), QPoint(140, 0), QPoint(200, 150)}));
    Dc.IntersectClipRect(30, 20, 170, 130);
    Dc.SelectBrush(TBrush::Hatched(hsFDiagonal, 0x101010));
    Dc.Pie(20, 20, 180, 130, 180, 75, 100, 20);
    // A null region lifts the clip, so the rounded rectangle and the text are not cut to the area
    // set for the pie.
    Dc.SelectClipRgn(nullptr);
    Dc.SelectBrush(TBrush(0x404040));
    Dc.RoundRect(60, 100, 140, 148, 20, 20);
    TFont Font;
    // By the GDI convention a negative height gives the size of the characters themselves, without
    // the internal leading.
    Font.Height = -28;
    Dc.SelectFont(Font);
    Dc.SetBkMode(bmTransparent);
    Dc.TextOut(40, 50, QStringLiteral("Shape"));
    if (Flood)
        Dc.ExtFloodFill(100, 30, 0x303030, ffBorder);
    return Writer.Finish();
}

// The layer's pixels after stamping Picture stretched to Target in Value, as the tool does it
// whole: the picture played onto the empty buffer, every painted pixel taking the value, each
// row merged from its first to its last pixel of alpha 3 or more.
void StampWhole(LBitmap &Layer, const TEnhMetafile &Picture, const QRect &Target, TColor32 Value)
{
    LBitmap Buffer;
    CreateBitmap32(Buffer, Layer.Width, Layer.Height, clEmpty32);
    PlayMetafileToLead(Buffer, Picture, Target);
    // Parts of the target outside the layer are cut off here, so the row and column indexes below
    // stay inside both bitmaps.
    const QRect R = Target & QRect(0, 0, Layer.Width, Layer.Height);
    for (int Y = R.top(); Y <= R.bottom(); ++Y) {
        auto *Row = reinterpret_cast<TColor32 *>(Buffer.Row(Y));
        int Left = -1, Right = -1;
        for (int X = R.left(); X <= R.right(); ++X) {
            // The picture's own colours are dropped. It serves as a mask, and what was painted is
            // told apart by differing from clEmpty32.
            if (Row[X] != clEmpty32)
                Row[X] = Value;
            // Left keeps the first hit and Right moves on to the last. Gaps between them stay
            // clEmpty32 and still go to the blend, as a row is merged in one run: hits at 3 and 7
            // pass 5 pixels.
            if (AlphaComponent(Row[X]) >= 3) {
                Left = Left < 0 ? X : Left;
                Right = X;
            }
        }
        if (Left >= 0)
            BlendLayerRow(reinterpret_cast<TColor32 *>(Layer.Row(Y)) + Left, Row + Left, Right - Left + 1, 255);
    }
}

// Gives null when the name yields no tool or one of another class, so a test that relies on it
// should check first.
TGeometricalParentObject *ShapeTool(TWindowlessTestEditor &E)
{
    return dynamic_cast<TGeometricalParentObject *>(E.Editor->Runner().Tool(QStringLiteral("TGeometricalParentObject")));
}

} // namespace

TEST(ShapeTool, ADragStampsTheShapeAndUndoTakesItAway)
{
    TWindowlessTestEditor E(40, 30, 0xFF0000FF);
    MakeShapeList(E.Temp);
    // FillColor is a decimal ARGB value: 4294901760 is 0xFFFF0000, opaque red. A script section
    // gives one result, so R[0] belongs to [s].
    const auto R = E.Play(QStringLiteral("[s]\nTool=ActionGeomObject\nIndex=0\nFillColor=4294901760\nNvSpinEditGeomOpacity=100\n"
                                         "Events=down 5 5;move 9 9;up 15 12\n"));
    EXPECT_EQ(R[0].HistoryIndex, 1);
    EXPECT_EQ(E.Pixel(5, 5), 0xFFFF0000u);
    // (14, 11) lies just inside the release corner (15, 12), while (4, 5) and (17, 14) lie just
    // outside the drag.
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
    // Style 1 takes the size from the two number fields and not from the drag. 4278255360 is
    // 0xFF00FF00, opaque green.
    E.Play(QStringLiteral("[s]\nTool=ActionGeomObject\nIndex=0\nFillColor=4278255360\nComboBoxGeomStyle=1\n"
                          "NvSpinEditGeomWidth=8\nNvSpinEditGeomHeight=6\nEvents=down 10 10;move 20 20;up 20 20\n"));
    // The shape hangs at the pointer: its top-left corner at the release, 8 x 6 image pixels.
    EXPECT_EQ(E.Pixel(20, 20), 0xFF00FF00u);
    // The far corner is 20 + 8 - 1 = 27 and 20 + 6 - 1 = 25. At zoom 4 a size taken in screen
    // pixels would not reach it.
    EXPECT_EQ(E.Pixel(27, 25), 0xFF00FF00u);
    EXPECT_EQ(E.Pixel(10, 10), 0xFF0000FFu);
    // From the centre: the fixed size around the click.
    E.Play(QStringLiteral("[c]\nCheckBoxGeomFromCenter=1\nFillColor=4294901760\nEvents=down 40 30;up 40 30\n"));
    // The tool, style and size carry over from the previous script. Around (40, 30) the 8 x 6
    // shape starts at 40 - 4 = 36 and 30 - 3 = 27, so column 35 stays blue.
    EXPECT_EQ(E.Pixel(36, 27), 0xFFFF0000u);
    EXPECT_EQ(E.Pixel(35, 30), 0xFF0000FFu);
}

TEST(ShapeTool, AStampBeyondTheLayerGrowsItAndUndoShrinksIt)
{
    TWindowlessTestEditor E(40, 30, 0xFF0000FF);
    MakeShapeList(E.Temp);
    TBitmapObject *Layer = E.Layer();
    // The layer is made smaller than the 40 x 30 picture, which leaves room for it to grow. Bitmap
    // and rectangle are changed together, then the connector is synced before the tool runs.
    CreateBitmap32(Layer->LeadBitmap, 10, 10, 0xFF0000FFu);
    Layer->Rect = QRect(0, 0, 10, 10);
    E.Editor->SyncConnector();
    E.Play(QStringLiteral("[s]\nTool=ActionGeomObject\nIndex=0\nEvents=down 5 5;up 25 20\n"));
    // The corners of this QRect are inclusive, so the layer grows to 26 x 21 pixels and takes in
    // the release point.
    EXPECT_EQ(E.Layer()->Rect, QRect(QPoint(0, 0), QPoint(25, 20)));
    E.Play(QStringLiteral("[u]\nRun=ActionUndoStep\n"));
    EXPECT_EQ(E.Layer()->Rect, QRect(0, 0, 10, 10));
}

TEST(ShapeTool, OutsideTheSelectionIsStatus12YetAReplayIsMerged)
{
    TWindowlessTestEditor E(40, 30, 0xFF0000FF);
    MakeShapeList(E.Temp);
    E.Doc().Selection->SetRegion(TRegion::FromRect(30, 20, 39, 29));
    // The first drag misses the selection and is refused without a history step. The second
    // overlaps it, so it is accepted and clipped.
    const auto R = E.Play(QStringLiteral("[s]\nTool=ActionGeomObject\nIndex=0\nEvents=down 2 2;up 10 10\n"
                                         "[in]\nEvents=down 25 15;up 35 25\n"));
    EXPECT_EQ(R[0].Status, 12);
    EXPECT_EQ(R[0].HistoryIndex, 0);
    EXPECT_EQ(R[1].Status, 1);
    EXPECT_EQ(R[1].HistoryIndex, 1);
    EXPECT_EQ(E.Pixel(26, 16), 0xFF0000FFu);     // outside the selection
    EXPECT_NE(E.Pixel(32, 22), 0xFF0000FFu);     // inside it
    // The replay uses the same corners as the refused drag. The selection test belongs to the
    // mouse path, so the step is recorded and the history moves from 1 to 2.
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
    // Either no region or an empty one will do: a near-white figure leaves nothing to outline.
    EXPECT_FALSE(Shape->NativeRegion.has_value() && !Shape->NativeRegion->IsEmpty());
    Shape->SetIndex(0);
    ASSERT_TRUE(Shape->NativeRegion.has_value());
    const QRect Before = Shape->NativeRegion->Bounds();
    // A damaged file, the first index past the end, a far one and a negative one must leave the
    // previous shape in place. Shape 0 is loaded beforehand so that there is something to keep.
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
    // Kind 1 marks the layer as text. The press itself is refused, before a shape is stamped.
    E.Doc().Layers[0]->Kind = 1;
    E.Editor->SyncConnector();
    EXPECT_EQ(E.Status(QStringLiteral("[s]\nTool=ActionGeomObject\nEvents=down 2 2;up 10 10\n")), 5);
}

TEST(ShapeTool, APicturePlayedInBandsPaintsWhatItPaintsWhole)
{
    // No flood here: a flood fill spreads according to pixels already painted, and a single band
    // does not hold all of them.
    const TEnhMetafile Picture = BusyPicture(false);
    // The target starts 40 pixels left of the bitmap and ends below it, at row 923 of 900. Neither
    // 677 / 200 nor 911 / 150 is whole, so rounding that depended on the band would show.
    const QRect Target(QPoint(-40, 13), QSize(677, 911));
    LBitmap Whole, Banded;
    CreateBitmap32(Whole, 640, 900, clEmpty32);
    PlayMetafileToLead(Whole, Picture, Target);
    for (int Band : {2, 37, 301}) {
        CreateBitmap32(Banded, 640, 900, clEmpty32);
        for (int Y = 0; Y < Banded.Height; Y += Band) {
            // The last band is cut to what remains. With 37 rows, 24 bands cover 888 and the last
            // has 12.
            const QRect Part(0, Y, Banded.Width, std::min(Band, Banded.Height - Y));
            PlayMetafileToLead(Banded, Picture, Target, &Part);
        }
        EXPECT_EQ(std::memcmp(Whole.Bits(), Banded.Bits(), Whole.DataSize()), 0) << "bands of " << Band << " rows";
    }
}

TEST(ShapeTool, ALargeStampIsThePictureMarkedAndMergedWhole)
{
    // Opaque, translucent and empty pixels under the stamp.
    const auto Fill = [](int X, int Y) -> QRgb {
        // Tiles of 37 x 29 pixels cycle through four kinds: one empty, one half transparent and
        // two opaque. At (40, 30) the sum is 1 + 1 = 2, an opaque tile.
        const int Kind = (X / 37 + Y / 29) % 4;
        if (Kind == 0)
            return 0x01000000u;
        return Kind == 1 ? qRgba(X % 256, Y % 256, 90, 128) : qRgba(200, X % 256, Y % 256, 255);
    };
    struct TCase {
        bool Flood;
        int Opacity;
    };
    for (const TCase Case : {TCase{false, 50}, TCase{false, 100}, TCase{true, 50}}) {
        TWindowlessTestEditor E(700, 1300, 0, Fill);
        E.Temp.Write(QStringLiteral("busy.emf"), BusyPicture(Case.Flood).SaveToBytes());
        TSelInfo Entry;
        Entry.FileName = E.Temp.File(QStringLiteral("busy.emf"));
        CoreGlobals().GeomShapes = {Entry};
        LBitmap Expected;
        // The copy has to be taken before the script runs, since it is the ground on which the
        // reference stamp is merged.
        LCopyBitmap(Expected, E.Layer()->LeadBitmap);
        const auto R = E.Play(QStringLiteral("[s]\nTool=ActionGeomObject\nIndex=0\nFillColor=4278255360\n"
                                             "NvSpinEditGeomOpacity=%1\nEvents=down 3 9;move 300 300;up 697 1290\n")
                                  .arg(Case.Opacity));
        ASSERT_EQ(R[0].HistoryIndex, 1);
        const TGeometricalParentObject *Tool = ShapeTool(E);
        // Integer division truncates: opacity 50 gives 12750 / 100 = 127, and 100 gives 255.
        const TColor32 Value = SetAlpha(0xFF00FF00u, quint8(Case.Opacity * 255 / 100));
        // Shape and target come from the tool after the stroke, so this compares the painting and
        // merging and not how the drag became a rectangle.
        StampWhole(Expected, Tool->Shape, Tool->Target.normalized(), Value);
        const LBitmap &Layer = E.Layer()->LeadBitmap;
        ASSERT_EQ(Layer.DataSize(), Expected.DataSize());
        EXPECT_EQ(std::memcmp(Layer.Bits(), Expected.Bits(), Layer.DataSize()), 0) << Case.Flood << " " << Case.Opacity;
    }
}
