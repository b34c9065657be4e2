/*
 * Drives a document's selection with simulated presses, moves, releases and keys, and checks it by
 * pixel count, bounds and single pixels. A gesture changes the live selection and raises change
 * bits in the shared context Doc.C; the test then takes the step with PushToHistory() or closes it
 * with Doc.Apply(), which returns the status. History copies work through region files written for
 * the step, and their undo and redo act on the live selection. Other tests cover those files
 * themselves, shapes made from metafiles, clipping a layer to the selection, and changes refused
 * because their files cannot be written.
 */
#include "ActionTestDocument.h"

#include "imageeditor/core/SelectionObject.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/MetafileRecorder.h"
#include "platform/imaging/BitmapRegion.h"
#include "platform/imaging/ImageCodecs.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// A lasso around the pixels of R, started at its bottom-right corner (outside R) and released
// away from its start.
void DrawLasso(TSelectionObject &Sel, const QRect &R, int Mode)
{
    Sel.SetSelType(stLasso);
    Sel.SetCombineMode(Mode);
    // Rt and B lie one past the last pixel; QRect::right() and bottom() would give the last pixel
    // itself and make the outline one too small.
    const int L = R.left(), T = R.top(), Rt = R.left() + R.width(), B = R.top() + R.height();
    Sel.SelMouseDown(mbLeft, ssLeft, Rt, B, Rt, B);
    Sel.SelMouseMove(ssLeft, L, B, L, B);
    Sel.SelMouseMove(ssLeft, L, T, L, T);
    // The release at the top-right corner leaves the right side undrawn, and the tool closes it
    // back to the press point. The press point must lie outside an existing selection, as a press
    // inside would start a move instead.
    Sel.SelMouseUp(mbLeft, 0, Rt, T, Rt, T);
}

// What the document window does with change bit 2: a history copy of the tool.
std::unique_ptr<TSelectionObject> PushToHistory(TTestDocument &Doc)
{
    // The copy is made while the step is still pending, before Apply() finishes it. Afterwards the
    // live tool no longer holds the step's file names, and the copy can undo and redo the step.
    EXPECT_TRUE(Doc.C.Changes & chPushTool);
    auto Copy = std::make_unique<TSelectionObject>(Doc.C);
    Copy->Assign(*Doc.Selection);
    Doc.Apply();
    return Copy;
}

} // namespace

TEST(Selection, EveryCombinationOfTwoOutlines)
{
    // The outlines are 400 pixels each and share columns 20 to 29 of rows 5 to 19, which is 150:
    // adding gives 400 + 400 - 150 = 650 and subtracting 400 - 150 = 250. The subtracted rest is
    // L-shaped, so its bounds are still those of the first outline.
    struct TCase {
        int Mode;
        int Count;
        QRect Bounds;
    } Cases[] = {
        {cmNew, 400, QRect(20, 5, 20, 20)},
        {cmAdd, 650, QRect(10, 0, 30, 25)},
        {cmSubtract, 250, QRect(10, 0, 20, 20)},
        {cmIntersect, 150, QRect(20, 5, 10, 15)},
    };
    for (const TCase &Case : Cases) {
        TTestDocument Doc(50, 40);
        DrawLasso(*Doc.Selection, QRect(10, 0, 20, 20), cmNew);
        Doc.Apply();
        DrawLasso(*Doc.Selection, QRect(20, 5, 20, 20), Case.Mode);
        EXPECT_EQ(Doc.SelectedCount(), Case.Count) << Case.Mode;
        EXPECT_EQ(Doc.Selection->Bounds, Case.Bounds) << Case.Mode;
        EXPECT_FALSE(Doc.Selection->IsEmpty);
        EXPECT_EQ(Doc.Selection->CombineMode, Case.Mode);
    }
    // An intersection with nothing in common clears the selection.
    TTestDocument Doc(50, 40);
    DrawLasso(*Doc.Selection, QRect(0, 0, 5, 5), cmNew);
    DrawLasso(*Doc.Selection, QRect(30, 30, 5, 5), cmIntersect);
    EXPECT_TRUE(Doc.Selection->IsEmpty);
    EXPECT_EQ(Doc.SelectedCount(), 0);
}

TEST(Selection, HistoryCopiesUndoAndRedoThroughRegionFiles)
{
    TTestDocument Doc(50, 40);
    DrawLasso(*Doc.Selection, QRect(10, 10, 10, 10), cmNew);
    auto First = PushToHistory(Doc);
    DrawLasso(*Doc.Selection, QRect(15, 15, 10, 10), cmAdd);
    auto Second = PushToHistory(Doc);
    EXPECT_TRUE(Doc.Selection->BeforeFile.isEmpty());
    // The two 10 x 10 squares share 5 x 5 pixels, so 100 + 100 - 25 are selected.
    EXPECT_EQ(Doc.SelectedCount(), 175);

    // The copies are undone newest first and redone oldest first, since each one puts back the
    // state its neighbour expects. Undoing the first leads to the empty selection before it.
    Second->Undo();
    EXPECT_EQ(Doc.C.Changes, chRepaint);
    EXPECT_EQ(Doc.SelectedCount(), 100);
    First->Undo();
    EXPECT_TRUE(Doc.Selection->IsEmpty);
    First->Redo();
    Second->Redo();
    EXPECT_EQ(Doc.SelectedCount(), 175);
    EXPECT_EQ(Doc.Apply(), scOk);
}

TEST(Selection, ClicksThatDoNotDragDeselect)
{
    TTestDocument Doc(50, 40);
    DrawLasso(*Doc.Selection, QRect(10, 10, 10, 10), cmNew);
    Doc.Apply();
    // Inside: the press starts a move; releasing where it started deselects.
    Doc.Selection->SelMouseDown(mbLeft, ssLeft, 15, 15, 15, 15);
    EXPECT_EQ(Doc.C.Cursor, 127);
    Doc.Selection->SelMouseUp(mbLeft, 0, 15, 15, 15, 15);
    EXPECT_TRUE(Doc.Selection->IsEmpty);
    EXPECT_EQ(Doc.Selection->CombineMode, cmNew);

    DrawLasso(*Doc.Selection, QRect(10, 10, 10, 10), cmNew);
    // This press is outside the selection and starts a new lasso; released without motion it
    // encloses nothing, and the old selection goes as well.
    Doc.Selection->SelMouseDown(mbLeft, ssLeft, 40, 30, 40, 30);
    Doc.Selection->SelMouseUp(mbLeft, 0, 40, 30, 40, 30);
    EXPECT_TRUE(Doc.Selection->IsEmpty);
}

TEST(Selection, DraggingTheOutlineMovesIt)
{
    TTestDocument Doc(50, 40);
    DrawLasso(*Doc.Selection, QRect(10, 10, 10, 10), cmNew);
    Doc.Apply();
    Doc.Selection->SelMouseDown(mbLeft, ssLeft, 12, 12, 12, 12);
    Doc.Selection->SelMouseMove(ssLeft, 17, 14, 17, 14);
    // The release point decides, not the last move: from 12,12 to 20,15 is a shift of 8,3, so the
    // outline goes from 10,10 to 18,13 and its last pixel is 27,22.
    Doc.Selection->SelMouseUp(mbLeft, 0, 20, 15, 20, 15);
    EXPECT_EQ(Doc.Selection->Bounds, QRect(18, 13, 10, 10));
    EXPECT_TRUE(Doc.Selection->IsSelected(27, 22));
    EXPECT_FALSE(Doc.Selection->IsSelected(10, 10));
}

TEST(Selection, PolygonalLassoClosesOnlyNearItsFirstVertex)
{
    TTestDocument Doc(50, 40);
    TSelectionObject &Sel = *Doc.Selection;
    Sel.SetSelType(stPolygonalLasso);
    // A vertex takes a press and a release on the same spot; between clicks the tool stays in
    // Drawing.
    auto Click = [&](int X, int Y, TMouseButton B = mbLeft) {
        Sel.SelMouseDown(B, ssLeft, X, Y, X, Y);
        Sel.SelMouseUp(B, 0, X, Y, X, Y);
    };
    Click(10, 10);
    Click(11, 11); // near the start but only two vertices: a vertex, not the end
    EXPECT_TRUE(Sel.Drawing);
    Click(30, 10);
    Click(30, 30);
    // Two pixels from the first vertex in each direction and with enough vertices set by now, this
    // click closes the polygon instead of adding to it.
    Click(12, 12);
    EXPECT_FALSE(Sel.Drawing);
    EXPECT_FALSE(Sel.IsEmpty);

    Sel.Deselect();
    Click(5, 5);
    Click(20, 5);
    // Releasing the right button abandons the outline: the vertices are dropped and nothing
    // becomes selected.
    Sel.SelMouseUp(mbRight, 0, 20, 20, 20, 20);
    EXPECT_FALSE(Sel.Drawing);
    EXPECT_TRUE(Sel.PolyPoints.isEmpty());
    EXPECT_TRUE(Sel.IsEmpty);
}

TEST(Selection, InvertKeepsIsEmptyAndTakesTheComplement)
{
    TTestDocument Doc(20, 10);
    Doc.Selection->Invert();
    // IsEmpty does not follow from the pixel count here: inverting an empty selection selects all
    // 20 x 10 = 200 pixels, yet the flag stays true. Code that needs the real area must not rely
    // on the flag alone.
    EXPECT_TRUE(Doc.Selection->IsEmpty);
    EXPECT_EQ(Doc.SelectedCount(), 200);
    EXPECT_EQ(Doc.Selection->Bounds, QRect(0, 0, 20, 10));
    EXPECT_EQ(Doc.C.Changes, chPushTool | chRepaint);

    TTestDocument Doc2(20, 10);
    DrawLasso(*Doc2.Selection, QRect(0, 0, 10, 10), cmNew);
    Doc2.Selection->Invert();
    EXPECT_FALSE(Doc2.Selection->IsEmpty);
    // Half of the 200 pixels were selected, so the complement is the other 100, columns 10 to 19.
    EXPECT_EQ(Doc2.SelectedCount(), 100);
    EXPECT_TRUE(Doc2.Selection->IsSelected(15, 5));
    EXPECT_EQ(Doc2.Selection->Bounds, QRect(10, 0, 10, 10));
    Doc2.Selection->SelectAll();
    EXPECT_EQ(Doc2.SelectedCount(), 200);
}

TEST(Selection, ArrowKeysMoveTheOutlineWithoutAnUndoStep)
{
    TTestDocument Doc(50, 40);
    DrawLasso(*Doc.Selection, QRect(10, 10, 5, 5), cmNew);
    Doc.Apply();
    const QString Before = Doc.Selection->BeforeFile;
    quint16 Key = VK_RIGHT;
    Doc.Selection->KeyDown(Key, ssCtrl);
    EXPECT_EQ(Doc.C.Changes, chSelectionOutline);
    Key = VK_UP;
    Doc.Selection->KeyDown(Key, 0);
    // Right with ctrl moves by 10 and Up without it by 1, so 10,10 becomes 20,9. Only the outline
    // bit was raised and BeforeFile is unchanged, hence no step to undo.
    EXPECT_EQ(Doc.Selection->Bounds, QRect(20, 9, 5, 5));
    EXPECT_TRUE(Doc.Selection->IsSelected(24, 13));
    EXPECT_EQ(Doc.Selection->BeforeFile, Before);

    Doc.Selection->Deselect();
    Doc.Apply();
    Doc.Selection->KeyDown(Key, 0);
    // With nothing selected the key has nothing to move and must not ask for a repaint or a step.
    EXPECT_EQ(Doc.C.Changes, 0u);
}

TEST(Selection, LargeSelectionsAreStoredAsAMaskBitmap)
{
    TTestDocument Doc(300, 200);
    // A checkerboard of 2 x 2 squares has far more than 30,000 bytes of rectangles.
    LBitmap Pattern;
    LCreateBitmap(Pattern, 300, 200, 8);
    // Each pair of rows holds 150 cells, 75 of them set, and there are 100 such pairs: 7,500
    // squares that touch only at corners and cannot merge into larger rectangles.
    for (int Y = 0; Y < 200; ++Y)
        for (int X = 0; X < 300; ++X)
            Pattern.Row(Y)[X] = ((X / 2 + Y / 2) % 2) ? 255 : 0;
    const auto Region = RegionFromBitmap(Pattern, false);
    ASSERT_TRUE(Region);
    // Makes sure the region really is over the limit; otherwise the mask form checked below would
    // not be used.
    ASSERT_GT(Region->RegionData().size(), MaxRegionDataInFile);
    const QString File = Doc.Temp.File("large.bmp");
    ASSERT_EQ(WriteSelectionFile(Region, File, 300, 200), rfOk);
    QFile F(File);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    EXPECT_TRUE(F.read(7) == "TSELMSK");
    std::optional<TRegion> Read;
    ASSERT_EQ(ReadSelectionFile(File, Read), rfOk);
    ASSERT_TRUE(Read);
    EXPECT_TRUE(*Read == *Region);

    // Small ones keep their rectangles.
    const QString Small = Doc.Temp.File("small.bmp");
    ASSERT_EQ(WriteSelectionFile(TRegion::FromRect(1, 2, 3, 4), Small, 300, 200), rfOk);
    ASSERT_EQ(ReadSelectionFile(Small, Read), rfOk);
    // FromRect takes edges, with right and bottom exclusive, so 1,2,3,4 is a square of 2 x 2
    // pixels.
    EXPECT_EQ(Read->Bounds(), QRect(1, 2, 2, 2));
}

TEST(Selection, MissingOrDamagedRegionFilesLeaveTheSelectionAlone)
{
    TTestDocument Doc(50, 40);
    DrawLasso(*Doc.Selection, QRect(10, 10, 5, 5), cmNew);
    Doc.Apply();
    // A bitmap without our marker, random bytes, a marked file cut short, and no file at all.
    QByteArray Bmp;
    LBitmap Picture;
    LCreateBitmap(Picture, 4, 4, 24);
    LSaveBitmapMemory(Bmp, Picture, 6, 24, 0);
    Doc.Temp.Write("picture.bmp", Bmp);
    // The length is passed explicitly because the data contain zero bytes, at which a plain C
    // string would end.
    Doc.Temp.Write("noise.bmp", QByteArray("\x20\x00\x00\x00\x01\x00\x00\x00garbage", 15));
    // The literal is split after \x01 because a hex escape takes in every hex digit that follows,
    // and the B of BM is one.
    Doc.Temp.Write("cut.bmp", QByteArray("TSELMSK\x01" "BM\x10", 11));
    Doc.Temp.Write("cut2.bmp", QByteArray("TSELRGN\x01\x20\x00", 10));
    Doc.C.FileName = "/pictures/card.png";
    for (const char *Name : {"picture.bmp", "noise.bmp", "cut.bmp", "cut2.bmp", "absent.bmp"}) {
        Doc.C.Status = scOk;
        EXPECT_FALSE(Doc.Selection->LoadRegionFile(Doc.Temp.File(Name))) << Name;
        EXPECT_EQ(Doc.C.Status, scUndoFileFailed) << Name;
        // The 5 x 5 selection must survive each failed load, so a file has to be read and checked
        // in full before the selection is replaced.
        EXPECT_EQ(Doc.SelectedCount(), 25) << Name;
        EXPECT_EQ(Doc.C.FileName, "/pictures/card.png") << Name; // the document keeps its name
    }
    EXPECT_FALSE(StatusMessageText(scUndoFileFailed, QString()).isEmpty());
    EXPECT_EQ(Doc.Apply(), scUndoFileFailed);

    // Unmarked region data are refused; the layer commands' region files are read.
    Doc.Temp.Write("unmarked.tmp", TRegion::FromRect(0, 0, 3, 3).RegionData());
    EXPECT_FALSE(Doc.Selection->LoadRegionFile(Doc.Temp.File("unmarked.tmp")));
    const QString Plain = Doc.Temp.File("plain.tmp");
    // The same rectangle as in the refused file, but written by WriteRegionFile, whose output
    // LoadRegionFile accepts.
    ASSERT_TRUE(WriteRegionFile(TRegion::FromRect(0, 0, 3, 3), Plain));
    EXPECT_TRUE(Doc.Selection->LoadRegionFile(Plain));
    EXPECT_EQ(Doc.SelectedCount(), 9);
    // An empty name is not an error like a missing file: the load succeeds and leaves nothing
    // selected.
    EXPECT_TRUE(Doc.Selection->LoadRegionFile(QString()));
    EXPECT_TRUE(Doc.Selection->IsEmpty);
}

TEST(Selection, FixedSizeShapeClickMakesAShapeOfThatSize)
{
    TTestDocument Doc(200, 150);
    // A selection shape: a filled rectangle over the whole 40 x 20 picture.
    TEmfWriter Writer(40, 20);
    Writer.Dc().SelectBrush(TBrush(0xFFFFFF));
    TPen NoPen;
    NoPen.Style = psNull;
    Writer.Dc().SelectPen(NoPen);
    // With a null pen GDI leaves out the last column and row of a rectangle, so 41 x 21 is needed
    // to cover all 40 x 20 pixels.
    Writer.Dc().Rectangle(0, 0, 41, 21);
    const QString ShapeFile = Doc.Temp.File("rect.emf");
    ASSERT_TRUE(Writer.Finish().SaveToFile(ShapeFile));
    CoreGlobals().SelShapes = {TSelInfo{0, 0, "Rectangle", 0, ShapeFile}};
    TSelectionObject &Sel = *Doc.Selection;
    // Choosing the index loads the shape's metafile into ShapeRegion, so the shape list has to be
    // filled first.
    Sel.SetIndex(0);
    ASSERT_TRUE(Sel.ShapeRegion);
    Sel.SetSelType(stPolygon);
    Sel.SetFixedSize();
    Sel.SetFixedWidth(60);
    Sel.SetFixedHeight(0); // ignored
    Sel.SetFixedHeight(30);
    // With a fixed size a click without dragging is enough: the press point becomes the top-left
    // corner and the shape is scaled from 40 x 20 to 60 x 30, which is 1800 pixels.
    Sel.SelMouseDown(mbLeft, ssLeft, 10, 10, 10, 10);
    Sel.SelMouseUp(mbLeft, 0, 10, 10, 10, 10);
    EXPECT_FALSE(Sel.IsEmpty);
    EXPECT_EQ(Sel.Bounds, QRect(10, 10, 60, 30));
    EXPECT_EQ(Doc.SelectedCount(), 1800);

    // From the centre the fixed size is halved around the press point.
    Sel.FromCentre = true;
    Sel.SelMouseDown(mbLeft, ssLeft, 100, 100, 100, 100);
    Sel.SelMouseUp(mbLeft, 0, 100, 100, 100, 100);
    // The press point 100,100 less half of 60 and half of 30 gives 70,85.
    EXPECT_EQ(Sel.Bounds, QRect(70, 85, 60, 30));
}

TEST(Selection, ClippingALayerAttachesTheSelectionInLayerCoordinates)
{
    TTestDocument Doc(50, 40);
    TBitmapObject *Layer = Doc.AddLayer(clWhite32, 10, 10, 20, 20);
    DrawLasso(*Doc.Selection, QRect(5, 5, 10, 10), cmNew);
    ASSERT_TRUE(Doc.Selection->ClipLayerToSelection());
    const auto Attached = LGetBitmapRgnHandle(Layer->LeadBitmap);
    ASSERT_TRUE(Attached);
    // The selection covers document pixels 5 to 14 and the layer starts at 10, so they share 10 to
    // 14, which is 0 to 4 counted from the layer's own corner.
    EXPECT_EQ(Attached->Bounds(), QRect(0, 0, 5, 5));
    Doc.Selection->ClearLayerRegion();
    EXPECT_FALSE(LBitmapHasRgn(Layer->LeadBitmap));

    DrawLasso(*Doc.Selection, QRect(40, 0, 5, 5), cmNew);
    // The selection at columns 40 to 44 misses the layer, which ends at column 29, so there is
    // nothing to attach and the call says so.
    EXPECT_FALSE(Doc.Selection->ClipLayerToSelection());
}

TEST(Selection, OutlineIsDrawnWithoutTouchingTheSelection)
{
    TTestDocument Doc(30, 20);
    DrawLasso(*Doc.Selection, QRect(5, 5, 10, 10), cmNew);
    QImage Canvas(30, 20, QImage::Format_RGB32);
    Canvas.fill(Qt::white);
    {
        // The inner block ends the drawing context before the canvas is read.
        TDc Dc(&Canvas);
        Doc.Selection->DrawOutline(Dc);
    }
    EXPECT_EQ(Canvas.pixel(5, 5) & 0xFFFFFF, 0u);
    // Only the edge is drawn; a pixel within the selection keeps the white of the canvas.
    EXPECT_EQ(Canvas.pixel(10, 10) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Doc.SelectedCount(), 100);
}

// When a region file of the step cannot be written, the change is refused: the selection stays
// as it was, no history step is asked for, and status 11 says why.
TEST(Selection, ChangesWhoseUndoFileCannotBeWrittenAreRefused)
{
    struct TCase {
        const char *What;
        bool StartSelected;
        void (*Change)(TSelectionObject &);
    } Cases[] = {
        {"new lasso", true, [](TSelectionObject &S) { DrawLasso(S, QRect(30, 20, 8, 8), cmNew); }},
        {"new lasso on nothing", false, [](TSelectionObject &S) { DrawLasso(S, QRect(30, 20, 8, 8), cmNew); }},
        {"added lasso", true, [](TSelectionObject &S) { DrawLasso(S, QRect(15, 15, 10, 10), cmAdd); }},
        {"moved outline", true, [](TSelectionObject &S) {
             S.SelMouseDown(mbLeft, ssLeft, 12, 12, 12, 12);
             S.SelMouseMove(ssLeft, 17, 14, 17, 14);
             S.SelMouseUp(mbLeft, 0, 20, 15, 20, 15);
         }},
        {"click that deselects", true, [](TSelectionObject &S) {
             S.SelMouseDown(mbLeft, ssLeft, 15, 15, 15, 15);
             S.SelMouseUp(mbLeft, 0, 15, 15, 15, 15);
         }},
        {"invert", true, [](TSelectionObject &S) { S.Invert(); }},
        {"select all", true, [](TSelectionObject &S) { S.SelectAll(); }},
        {"select all from nothing", false, [](TSelectionObject &S) { S.SelectAll(); }},
        {"deselect", true, [](TSelectionObject &S) { S.Deselect(); }},
    };
    for (const TCase &Case : Cases) {
        TTestDocument Doc(50, 40);
        if (Case.StartSelected) {
            DrawLasso(*Doc.Selection, QRect(10, 10, 10, 10), cmNew);
            // The returned copy is dropped at once. What matters is that the live tool gives up
            // its file names, so that names found after the refused change could only come from
            // that change.
            PushToHistory(Doc);   // the history takes the first step's files
        }
        const int Count = Doc.SelectedCount();
        const QRect Bounds = Doc.Selection->Bounds;
        const bool Empty = Doc.Selection->IsEmpty;
        // A plain file takes the place of a folder in the path, so creating anything below it
        // fails whatever rights the user has.
        Doc.Temp.Write("blocker", "a file where the temporary folder should be");
        CoreGlobals().TempFolder = Doc.Temp.File("blocker/");

        Case.Change(*Doc.Selection);
        EXPECT_FALSE(Doc.C.Changes & chPushTool) << Case.What;
        EXPECT_EQ(Doc.Apply(), scToolUndoFailed) << Case.What;
        EXPECT_EQ(Doc.SelectedCount(), Count) << Case.What;
        EXPECT_EQ(Doc.Selection->Bounds, Bounds) << Case.What;
        EXPECT_EQ(Doc.Selection->IsEmpty, Empty) << Case.What;
        EXPECT_TRUE(Doc.Selection->BeforeFile.isEmpty()) << Case.What;
        EXPECT_TRUE(Doc.Selection->AfterFile.isEmpty()) << Case.What;
        // Moving and deselecting are modes for the length of one gesture; a refused change must
        // not leave either behind for the next one.
        EXPECT_NE(Doc.Selection->CombineMode, cmMove) << Case.What;
        EXPECT_NE(Doc.Selection->CombineMode, cmDeselect) << Case.What;
        EXPECT_FALSE(Doc.Selection->Drawing) << Case.What;

        // With the folder writable again the same change is made, with its step.
        CoreGlobals().TempFolder = Doc.Temp.Path();
        // The change is repeated on the same object, so a half-finished gesture left over from the
        // refusal would show up here.
        Case.Change(*Doc.Selection);
        EXPECT_TRUE(Doc.C.Changes & chPushTool) << Case.What;
        EXPECT_EQ(Doc.Apply(), scOk) << Case.What;
    }
}
