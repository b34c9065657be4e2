// The editor frame's editing: the region clipboard, reordering, sides, merging into one picture,
// edited pictures, the properties round trip and the default frame size.
#include "RenderTestSupport.h"

#include "document/frame/ObjectPropertiesDialog.h"
#include "document/objects/AttribFormState.h"
#include "foundation/pictures/BitmapSmart.h"

#include <QFile>

#include <functional>

namespace {

// Exercises the editor frame directly, without an open document or a sheet. The tests place
// regions with AddRect, select them through the fixture's Select or by setting the flags, call one
// editing operation, and then check that shapes, objects and names still agree. The properties
// tests run through this scripted dialog: it records the object types it was offered, then lets
// the Answer function change the form state and choose between accept and cancel. Frame and dialog
// belong to the fixture, while the region clipboard is global and reaches from one frame to
// another.
class TScriptedPropertiesDialog : public TObjectPropertiesDialog {
public:
    bool Execute(TAttribFormState &state) override
    {
        // Recorded before the script runs, so the list shows what the frame offered and not what
        // the answer made of it.
        Shown.push_back(state.TypeEntries);
        // With no answer set, the dialog behaves as cancelled.
        return Answer ? Answer(state) : false;
    }
    // Stays in place until replaced, so several property edits in a row can share one answer.
    std::function<bool(TAttribFormState &)> Answer;
    std::vector<std::vector<int>> Shown;
};

class WorkFrameEditTest : public TDesignTest {
protected:
    TWorkFrame &Frame() { return Doc.Work(); }
    QStringList Names() { return Frame().RegionNames; }
    // Clears the flags first, so that a selection left by an earlier step does not take part in
    // the next operation.
    void Select(int index)
    {
        for (TShapeRecord &r : Frame().Shapes->Shapes)
            r.Selected = 0;
        Frame().SelectRegion(index, true, true);
    }

    TRenderDocument Doc;
    TScriptedPropertiesDialog Dialog;
    // Declared after Dialog, so it is destroyed first and the dialog outlives its installation.
    TObjectPropertiesDialogScope DialogScope{Dialog};
};

TEST_F(WorkFrameEditTest, PastedRegionsGetFreshNamesAndLandBesideTheCopiedOnes)
{
    auto *text = static_cast<TQvTextObject *>(AddRect(Frame(), okText, 10, 20, 60, 40, 0, "Text0"));
    text->Info.Text = "Hello";
    Select(0);
    Frame().CopySelectedRegions(false);
    // The first argument is the keep-tool switch: false shifts the copy by 5 both ways, true
    // leaves it on the original's place.
    Frame().PasteRegions(false, true);
    Frame().PasteRegions(true, true);
    EXPECT_EQ(Names(), QStringList({"Text0", "Text1", "Text2"}));
    EXPECT_EQ(Frame().RegionBounds(1), Frame().RegionBounds(0).translated(5, 5)) << "without keep tool: 5 further";
    // The second paste is placed from the copied region, not from the first paste, so the shift of
    // 5 does not carry over.
    EXPECT_EQ(Frame().RegionBounds(2), Frame().RegionBounds(0)) << "with keep tool: in place";
    ASSERT_EQ(Frame().Objects.size(), 3u);
    EXPECT_EQ(static_cast<TQvTextObject *>(Frame().Object(2))->GetText(), "Hello");
    // A pasted object has to refer to the shapes of the frame it now lives in, not to those of the
    // frame it was copied from.
    EXPECT_EQ(Frame().Object(2)->Geometry(), Frame().Shapes.get());
    EXPECT_FALSE(Frame().IsRegionSelected(1)) << "a paste selects only what it pasted";
    EXPECT_TRUE(Frame().IsRegionSelected(2));
}

TEST_F(WorkFrameEditTest, TheClipboardOutlivesTheFrameAndDropsBindingsTheTargetCannotServe)
{
    MakeDatabase("people");
    {
        TWorkFrame source;
        source.SetZoom(Doc.PageWidth, Doc.PageHeight, 1.0);
        auto *text = static_cast<TQvTextObject *>(AddRect(source, okText, 10, 10, 60, 30));
        text->Info.Text = "Anna";
        text->Info.FromDatabase = 1;
        text->Info.FieldName = "Name";
        auto *photo = static_cast<TQvImageObject *>(AddRect(source, okImage, 70, 10, 90, 30, 0x00FF00));
        photo->Info.FromDatabase = 1;
        photo->Info.FieldName = "Photo";
        for (TShapeRecord &r : source.Shapes->Shapes)
            r.Selected = 1;
        // The source frame is destroyed at the end of this block, so the pastes below work only if
        // the clipboard holds copies of its own.
        source.CopySelectedRegions(false);
    }
    Frame().PasteRegions(true, true);
    ASSERT_EQ(Frame().GetRegionCount(), 2);
    EXPECT_FALSE(Frame().Object(0)->IsFromDatabase()) << "no database: no binding";
    EXPECT_FALSE(Frame().Object(1)->IsFromDatabase());

    // Pasting the same clipboard again shows that the bindings were dropped from the first paste
    // only; the clipboard still has them for a frame with a database.
    TWorkFrame bound;
    bound.SetZoom(Doc.PageWidth, Doc.PageHeight, 1.0);
    bound.HasDatabase = true;
    bound.DatabaseName = "people";
    bound.PasteRegions(true, true);
    ASSERT_EQ(bound.GetRegionCount(), 2);
    EXPECT_TRUE(bound.Object(0)->IsFromDatabase());
    EXPECT_TRUE(bound.Object(1)->IsFromDatabase());
    // Field names match without regard to case: the region is bound to "Photo" and the lookup asks
    // for "photo".
    EXPECT_TRUE(bound.DatabaseHasField("photo", okImage));
    EXPECT_FALSE(bound.DatabaseHasField("Photo", okText)) << "the field's type counts";
    // Looking up fields must not load the database into the shared working one.
    EXPECT_EQ(WorkingMergeDatabase().FieldCount(), 0);
}

TEST_F(WorkFrameEditTest, ReorderingKeepsNamesAndTheUsersClipboard)
{
    for (const char *name : {"A", "B", "C"})
        AddRect(Frame(), okImage, 10, 10, 40, 40, 0x0000FF, name);
    Select(1);
    // Fills the clipboard before reordering; the sizes compared at the end show that moving
    // regions does not disturb what the user copied.
    Frame().CopySelectedRegions(true);
    const size_t copied = RegionGlobals().RegionClipboard.Shapes.size();

    Select(0);
    Frame().BringSelectedToFront();
    // Front means the end of the list: A leaves index 0, B and C move down one, and the selection
    // follows A to index 2.
    EXPECT_EQ(Names(), QStringList({"B", "C", "A"}));
    EXPECT_EQ(Frame().GetSelectedIndex(), 2);
    Select(1);
    Frame().SendSelectedToBack();
    EXPECT_EQ(Names(), QStringList({"C", "B", "A"}));
    Select(2);
    Frame().SendSelectedToBack();
    // Starting from C, B, A, merely swapping the ends would give A, B, C. The order A, C, B shows
    // that the region is taken out and put in again at the front of the list.
    EXPECT_EQ(Names(), QStringList({"A", "C", "B"})) << "the last goes first, the others keep their order";
    EXPECT_EQ(Frame().GetSelectedIndex(), 0);
    EXPECT_TRUE(Frame().IsRegionSelected(0));
    EXPECT_EQ(Frame().Objects.size(), 3u);
    EXPECT_EQ(RegionGlobals().RegionClipboard.Shapes.size(), copied);
    EXPECT_EQ(RegionGlobals().RegionClipboard.Objects.size(), copied);
}

TEST_F(WorkFrameEditTest, MovingARegionToTheOtherSideShiftsItByThePageDifference)
{
    AddRect(Frame(), okText, 10, 10, 60, 30);
    Select(0);
    const QRect before = Frame().RegionBounds(0);
    // The distance is this frame's width less the other side's, here 200. It is added on the way
    // over and taken off on the way back, so two moves cancel out.
    const int shift = Frame().Shapes->FrameWidth - 200;
    Frame().MoveSelectedToOtherSide(200);
    EXPECT_EQ(Frame().GetObjectKind(0), okText2);
    EXPECT_EQ(Frame().Object(0)->SecondSide, 1);
    EXPECT_EQ(Frame().RegionBounds(0), before.translated(shift, 0));
    // No new selection is made, so this also relies on the moved region staying selected.
    Frame().MoveSelectedToOtherSide(200);
    EXPECT_EQ(Frame().GetObjectKind(0), okText);
    EXPECT_EQ(Frame().Object(0)->SecondSide, 0);
    EXPECT_EQ(Frame().RegionBounds(0), before);
}

TEST_F(WorkFrameEditTest, MergingDrawsTheSelectedObjectsIntoThePictureOfTheLargest)
{
    // By extent the picture is the largest, 80 x 80 = 6400 against 100 x 40 = 4000 for the text,
    // so it sets the place and size of the result. The text reaches 10 past it on both sides, and
    // that part is lost.
    AddRect(Frame(), okImage, 20, 30, 100, 110, 0x0000FF, "Image0");
    auto *text = static_cast<TQvTextObject *>(AddRect(Frame(), okText, 10, 40, 110, 80, 0, "Text0"));
    text->Info.Text = "Merged";
    text->Info.Size = 20;
    AddRect(Frame(), okImage, 150, 150, 160, 160, 0x00FF00, "Kept");
    Frame().Shapes->Shapes[0].Selected = 1;
    Frame().Shapes->Shapes[1].Selected = 1;
    ASSERT_TRUE(Frame().MergeSelectedObjects(300, 400, false));

    ASSERT_EQ(Frame().GetRegionCount(), 2);
    // The merged sources are removed and the result is appended, so the unselected region moves up
    // to index 0.
    EXPECT_EQ(Frame().GetRegionName(0), "Kept");
    const int merged = 1;
    EXPECT_EQ(Frame().GetObjectKind(merged), okImage);
    const QRect bounds = Frame().RegionBounds(merged);
    EXPECT_EQ(bounds.topLeft(), QPoint(20, 30));
    int w = 0, h = 0;
    Frame().Object(merged)->GetRegionSize(merged, w, h);
    EXPECT_EQ(QSize(w, h), QSize(80, 80));
    // The name is free again because the region that carried it was merged away.
    EXPECT_EQ(Frame().GetRegionName(merged), "Image0") << "a fresh picture name";

    auto *image = dynamic_cast<TQvImageObject *>(Frame().Object(merged));
    ASSERT_NE(image, nullptr);
    // The result is stored as a file in the edit folder, and the region refers to it by path.
    EXPECT_TRUE(image->GetPictureFile().contains("/work/edit/"));
    QImage picture(image->GetPictureFile());
    ASSERT_EQ(picture.size(), QSize(80, 80));
    // The picture region's red, with the text drawn over it.
    const QRgb p = picture.pixel(40, 75);
    // The pixel (40, 75) is (60, 105) in the frame, below the text box that ends at 80, so only
    // the red fill can show there.
    EXPECT_GT(qRed(p), 200);
    EXPECT_LT(qGreen(p), 60);
    // The fill has a high red value everywhere, so a pixel with red under 90 can only come from
    // the black text.
    int dark = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
            dark += qRed(picture.pixel(x, y)) < 90 ? 1 : 0;
    EXPECT_GT(dark, 20) << "the text is drawn into the picture";
    // Merging changes the scroll origin and the shown side while it draws; leaving either changed
    // would shift or swap what the editor shows next.
    EXPECT_EQ(Frame().Shapes->ScrollOriginX, 0) << "offsets are put back";
    EXPECT_EQ(TessaroGlobals().SecondSideShown, 0) << "the shown side is put back";
}

TEST_F(WorkFrameEditTest, MergingTheWholeFrameCoversItWithAMargin)
{
    AddRect(Frame(), okImage, 20, 30, 100, 110, 0x0000FF);
    Frame().Shapes->Shapes[0].Selected = 1;
    // With the last argument true, the given 300 x 400 sets the size instead of the largest
    // region. The result starts at (-1, -1) and is three larger each way, 303 x 403.
    ASSERT_TRUE(Frame().MergeSelectedObjects(300, 400, true));
    ASSERT_EQ(Frame().GetRegionCount(), 1);
    EXPECT_EQ(Frame().RegionBounds(0).topLeft(), QPoint(-1, -1));
    int w = 0, h = 0;
    Frame().Object(0)->GetRegionSize(0, w, h);
    EXPECT_EQ(QSize(w, h), QSize(303, 403));
    EXPECT_EQ(QImage(static_cast<TQvImageObject *>(Frame().Object(0))->GetPictureFile()).size(), QSize(303, 403));

    // Nothing selected that can be merged: nothing happens.
    AddRect(Frame(), okContour, 1, 1, 50, 50);
    for (TShapeRecord &r : Frame().Shapes->Shapes)
        r.Selected = 0;
    Frame().Shapes->Shapes[1].Selected = 1;
    // A contour alone gives nothing to merge, so the call reports false and leaves both regions in
    // place.
    EXPECT_FALSE(Frame().MergeSelectedObjects(300, 400, false));
    EXPECT_EQ(Frame().GetRegionCount(), 2);
}

TEST_F(WorkFrameEditTest, EditedPicturesMoveOutOfTheEditFolder)
{
    const QString work = TessaroGlobals().Param.WorkFolder;
    QDir().mkpath(work + "edit");
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(work + "edit/changed.png"));
    auto *image = static_cast<TQvImageObject *>(AddRect(Frame(), okImage, 10, 10, 40, 40));
    // A picture inside the edit folder, as left there by editing, next to one stored elsewhere
    // that must keep its path.
    image->SetPictureFile(work + "edit/changed.png", true);
    auto *other = static_cast<TQvImageObject *>(AddRect(Frame(), okImage, 50, 10, 90, 40));
    other->SetPictureFile(Picture("own.png", red), true);

    // Moves the file up into the work folder, points the region at its new place and removes the
    // edit folder.
    Frame().ReleaseEditedImages();
    EXPECT_EQ(image->GetPictureFile(), work + "changed.png");
    EXPECT_TRUE(QFile::exists(work + "changed.png"));
    EXPECT_FALSE(QDir(work + "edit").exists());
    EXPECT_EQ(other->GetPictureFile(), Folder.Path() + "pictures/own.png");
}

TEST_F(WorkFrameEditTest, PropertiesCancelledKeepTheRegionAndItsName)
{
    AddRect(Frame(), okContour, 10, 10, 60, 30, 0, "Contour0");
    Select(0);
    // The answer fills in a new name and type and then cancels, so any change that reached the
    // region would have been applied too early.
    Dialog.Answer = [](TAttribFormState &state) {
        state.EditShapeName = "typed";
        state.SelectType(otConstantText);
        return false;
    };
    EXPECT_FALSE(Frame().EditObjectProperties(false));
    EXPECT_EQ(Frame().GetRegionName(0), "Contour0");
    EXPECT_EQ(Frame().GetObjectKind(0), okContour);
    ASSERT_EQ(Dialog.Shown.size(), 1u);
    EXPECT_EQ(Dialog.Shown[0], (std::vector<int>{otContour, otPerforatingLine})) << "a contour offers contour or line";
}

TEST_F(WorkFrameEditTest, PropertiesMakeTheChosenObject)
{
    AddRect(Frame(), okContour, 10, 10, 60, 30, 0, "Contour0");
    AddRect(Frame(), okImage, 70, 10, 120, 60, 0xFFFFFF, "Image0");
    Select(0);
    Dialog.Answer = [](TAttribFormState &state) {
        state.EditShapeName = "Perforation";
        state.SelectType(otPerforatingLine);
        state.EditLineThick.SetValue(3);
        return true;
    };
    // Accepting replaces the contour by a line object; name and thickness come from the form
    // state.
    ASSERT_TRUE(Frame().EditObjectProperties(false));
    EXPECT_EQ(Frame().GetRegionName(0), "Perforation");
    EXPECT_EQ(Frame().GetObjectKind(0), okLine);
    EXPECT_EQ(Frame().Shapes->Shapes[0].LineWidth, 3);

    // On the second side a contour that gains an object is mirrored within the frame width.
    AddRect(Frame(), okContour, 10, 70, 60, 90, 0, "Contour1");
    Select(2);
    // Read before the edit, because the old left edge decides the new right one: a left edge of 10
    // ends up as a right edge of frame width - 10.
    const QRect before = Frame().RegionBounds(2);
    // Reuses the answer above, so this contour becomes a line as well; the argument true puts it
    // on the second side.
    ASSERT_TRUE(Frame().EditObjectProperties(true));
    EXPECT_EQ(Frame().GetObjectKind(2), okLine2);
    EXPECT_EQ(Frame().RegionBounds(2).right(), Frame().Shapes->FrameWidth - before.left());

    // A database with picture fields only: the picture-from-database entry makes a bound picture.
    TPrintDB db;
    db.Name = "photos.pdb";
    db.Fields = {TDBFields{ftPicture, "Photo"}};
    db.Records = {Tfieldcols{"anna.png"}};
    // Has to be saved before the dialog runs, since the frame knows the database only by its name,
    // given without the extension.
    db.SaveToFile();
    Frame().HasDatabase = true;
    Frame().DatabaseName = "photos";
    std::vector<int> offered;
    Dialog.Answer = [&](TAttribFormState &state) {
        offered = state.TypeEntries;
        state.SelectType(otDatabaseImage);
        return true;
    };
    Select(1);
    ASSERT_TRUE(Frame().EditObjectProperties(false));
    // With no text field in the database, only the picture entry may be offered.
    EXPECT_NE(std::find(offered.begin(), offered.end(), otDatabaseImage), offered.end());
    EXPECT_EQ(std::find(offered.begin(), offered.end(), otDatabaseText), offered.end());
    auto *image = dynamic_cast<TQvImageObject *>(Frame().Object(1));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Frame().GetObjectKind(1), okImage);
    // The answer chose only the type, so the field name was filled in from the database's single
    // picture field.
    EXPECT_EQ(image->GetFieldName(), "Photo");
    EXPECT_TRUE(image->IsFromDatabase());
}

TEST_F(WorkFrameEditTest, TheDefaultFrameSizeComesFromTheCategory)
{
    TTessaroGlobals &g = TessaroGlobals();
    g.Param.InterfaceFolder = Folder.Path() + "Interf/";
    g.DesignInfo.PartitionCaption = "Cards";
    g.DesignInfo.CategoryFolder = "business";
    // The expected sizes are millimetres at 150 pixels per inch: 55 mm gives 55 / 25.4 * 150 =
    // 324.8, so 325, and 90 mm gives 531. Width and height are used only if both keys are present;
    // the section joins the partition caption and the category folder with a backslash.
    const struct {
        const char *Ini;
        int Width, Height;
    } cases[] = {
        {nullptr, 325, 484},                                   // no file: 55 x 82 mm
        {"[Cards\\business]\nw=90\nh=50\n", 531, 295},
        {"[Cards\\business]\nw=90\n", 325, 484},               // one key missing
        {"[Cards\\business]\nw=abc\nh=50\n", 59, 295},          // no number: 10 mm
        {"[Cards\\other]\nw=90\nh=50\n", 325, 484},
    };
    for (const auto &c : cases) {
        // Without this, the file of the previous case would still be read by a case that has none.
        QFile::remove(g.Param.InterfaceFolder + "FrameParam.ini");
        if (c.Ini)
            Folder.Write("Interf/FrameParam.ini", c.Ini);
        int w = 0, h = 0;
        Frame().ReadDefaultFrameSize(w, h);
        EXPECT_EQ(QSize(w, h), QSize(c.Width, c.Height)) << (c.Ini ? c.Ini : "none");
    }
}

TEST_F(WorkFrameEditTest, PicturesMarkedForMergingAndContoursRemoved)
{
    AddRect(Frame(), okContour, 1, 1, 200, 100, 0, "Contour0");
    AddRect(Frame(), okImage, 10, 10, 40, 40, 0x0000FF, "Photo");
    AddRect(Frame(), okImage, 50, 10, 80, 40, 0x0000FF, "Logo not_merge");
    AddRect(Frame(), okImage2, 90, 10, 120, 40, 0x0000FF, "Back");
    AddRect(Frame(), okText, 10, 50, 80, 70, 0, "Text0");
    Frame().Shapes->Shapes[4].Selected = 1;
    // Selects first-side pictures, except those whose name carries "not_merge". The marker is cut
    // out of the name, which leaves the space before it.
    Frame().MarkImagesForMerge(true);
    EXPECT_TRUE(Frame().IsRegionSelected(1));
    EXPECT_FALSE(Frame().IsRegionSelected(2)) << "marked to stay apart";
    EXPECT_EQ(Frame().GetRegionName(2), "Logo ");
    EXPECT_FALSE(Frame().IsRegionSelected(3)) << "second side";
    EXPECT_TRUE(Frame().IsRegionSelected(4)) << "not a picture: left as it was";

    Frame().DeleteContourRegions();
    EXPECT_EQ(Names(), QStringList({"Photo", "Logo ", "Back", "Text0"}));
    // Contours go from names and objects alike, so the two lists still match index by index.
    EXPECT_EQ(Frame().Objects.size(), 4u);

    // A picture for the image editor: the region's extent, or the default frame size.
    Select(0);
    QImage bitmap;
    // With false the size comes from the region, 40 - 10 = 30 each way. The colour is in 0xBBGGRR
    // order, so 0x0000FF comes out red, and an empty gradient block gives a flat fill.
    Frame().PrepareObjectBitmap(bitmap, 0x0000FF, false, TGradientBlock{});
    EXPECT_EQ(bitmap.size(), QSize(30, 30));
    EXPECT_EQ(bitmap.pixel(5, 5), qRgb(255, 0, 0));
    Frame().PrepareObjectBitmap(bitmap, 0x0000FF, true, TGradientBlock{1, 0, 0xFF0000});
    // With true the region is ignored and the default frame size is used, the same 325 x 484 as
    // without a parameter file.
    EXPECT_EQ(bitmap.size(), QSize(325, 484));
    EXPECT_NE(bitmap.pixel(0, 0), bitmap.pixel(324, 483)) << "a gradient";
}

TEST_F(WorkFrameEditTest, ASelectionMoveStopsWhereTheNearestSelectedRegionMeetsTheSixteenBitEdge)
{
    AddRect(Frame(), okLine, 100, 100, 200, 150);
    AddRect(Frame(), okLine, 30000, 10, 32000, 60);
    // If it were counted, its right edge at 32760 would allow a move of only 7 to the right.
    AddRect(Frame(), okLine, 32700, -32760, 32760, -32700);  // nearer the edges, but not selected
    // Asked before the flags are set: with nothing selected there is no edge to meet, and the move
    // comes back unchanged.
    EXPECT_EQ(Frame().ClampSelectionMove(40000, -40000), QPoint(40000, -40000)) << "nothing selected";
    Frame().Shapes->Shapes[0].Selected = 1;
    Frame().Shapes->Shapes[1].Selected = 1;
    const QRect low = Frame().RegionBounds(0), high = Frame().RegionBounds(1);
    // Each direction is limited by itself and by whichever selected region is nearest. Moving
    // right and down, the second region stops x at 32767 - 32000 = 767 and the first stops y at
    // 32767 - 150 = 32617. Moving left and up, the roles change.
    const struct {
        QPoint Asked, Moved;
    } cases[] = {
        {{5, -5}, {5, -5}},
        {{40000, 40000}, {32767 - high.right(), 32767 - low.bottom()}},
        {{-40000, -40000}, {-32768 - low.left(), -32768 - high.top()}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Frame().ClampSelectionMove(c.Asked.x(), c.Asked.y()), c.Moved) << c.Asked.x() << ", " << c.Asked.y();
}

TEST_F(WorkFrameEditTest, QueriesOfTheCurrentRegion)
{
    AddRect(Frame(), okImage, 10, 20, 40, 50);
    AddRect(Frame(), okCalendar, 60, 20, 90, 50);
    // The extension is in capitals, so recognising a metafile must not depend on case.
    static_cast<TQvImageObject *>(Frame().Object(0))->Info.PictureFile = "/x/clip.EMF";
    Select(0);
    int kind = -1;
    EXPECT_TRUE(Frame().GetSelectedEditKind(kind));
    EXPECT_EQ(kind, 1) << "a metafile picture edits as a drawing";
    // The corner is packed into one number, x in the low 16 bits and y in the high ones: 10 + 50 *
    // 65536 = 3276810.
    EXPECT_EQ(Frame().GetRegionLowerLeft(0), int32_t(10 | (50 << 16)));
    // Looks at all regions of the frame, whereas SelectedIsCalendar looks only at the selection,
    // which is still the picture.
    EXPECT_TRUE(Frame().HasCalendar());
    EXPECT_FALSE(Frame().SelectedIsCalendar());
    Select(1);
    // Starts as true, so the false expected below must have been written by the call.
    bool nonCalendar = true;
    EXPECT_TRUE(Frame().AnySelected(nonCalendar));
    EXPECT_FALSE(nonCalendar);
    EXPECT_TRUE(Frame().SelectedIsCalendar());
    Frame().RegionNames[0] = "Photo";
    // Region 1 is current, so region 0's name counts as taken, and case makes no difference.
    EXPECT_TRUE(Frame().IsRegionNameUsed("photo"));
    Select(0);
    EXPECT_FALSE(Frame().IsRegionNameUsed("photo")) << "the current region's own name";
}

}   // namespace
