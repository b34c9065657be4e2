// The open document's frame commands: the frame clipboard with the second-side shift, frames
// placed into the cells of an extra paper (OK and Cancel, the quarter turn), and saving the
// current frame alone.
#include "WorkFormTestSupport.h"

#include "document/form/QvMakePaperForm.h"
#include "foundation/pictures/BitmapSmart.h"

#include <QDir>

namespace {

// The tests drive a TWorkForm that DocumentOf rebuilds with n captioned frames and one sheet
// placement per frame, then read the outcome from the frames, the placements and the recorded
// dialogs and window states. Frame i and placement i belong together, so both sides are checked
// under the same index. A test that needs an extra paper writes its template with WritePaper,
// which also points the global program folder and design info at the test folder, then names the
// paper in ExtraPaperName and runs the command. An answer to a question has to be queued before
// the command that asks it.
constexpr uint32_t RedRef = 0x0000FF;

class WorkFormEditTest : public TWorkFormTest {
protected:
    // n frames on an A4 page (or as wide as given), each with a first-side picture region and a
    // second-side one at x 100, each with a placement of 200 x 100 at (30 + 240 i, 60).
    TWorkForm &DocumentOf(int n, int pageWidthMm = 210)
    {
        TWorkForm &doc = Doc();
        doc.PageWidthMm = pageWidthMm;
        doc.PageHeightMm = 297;
        doc.TwoSided = true;
        doc.SetZoom(1.0);
        // Frames and sheet are emptied together because they are matched by index; this also lets
        // a test call DocumentOf a second time and start afresh.
        doc.Frames.clear();
        Sheet().Clear();
        for (int i = 0; i < n; ++i) {
            doc.Frames.push_back(std::make_unique<TWorkFrame>());
            TQvCustomFrame &frame = *doc.Frames.back();
            // The caption is the frame's original index, so a test can tell after a paste, copy or
            // removal which frame it is looking at.
            frame.Caption = QString::number(i);
            AddRect(frame, okImage, 10, 10, 49, 29, RedRef);
            AddRect(frame, okImage2, 100, 10, 139, 29, RedRef);
            const int p = Sheet().AddPlacement();
            // With i = 1 the placement starts at 30 + 240 = 270, which leaves a gap of 40 after
            // the first one, 200 wide from 30.
            std::tie(Sheet().PlacementAt(p).Left, Sheet().PlacementAt(p).Top) = std::make_tuple(30 + 240 * i, 60);
            std::tie(Sheet().PlacementAt(p).Width, Sheet().PlacementAt(p).Height) = std::make_tuple(200, 100);
        }
        // The last frame is current, so with n = 1 it is frame 0.
        doc.CurrentFrame = n - 1;
        return doc;
    }

    // A template "labels" of the cells given, in the category folder of the design info.
    void WritePaper(const std::vector<TSheetPlacement> &cells, int orientation = 0)
    {
        // The template is looked up through these globals, so they must name the same partition
        // and category as the folder written below.
        TessaroGlobals().Param.ProgramFolder = Folder.Path();
        TessaroGlobals().DesignInfo.PartitionId = "7";
        TessaroGlobals().DesignInfo.CategoryFolder = "labels";
        TQvMakePaperForm paper;
        paper.Frames.clear();
        // A non-zero orientation exchanges the page sides: 297 x 210 mm instead of 210 x 297.
        paper.PageWidthMm = orientation ? 297 : 210;
        paper.PageHeightMm = orientation ? 210 : 297;
        paper.Orientation = orientation;
        for (const TSheetPlacement &c : cells) {
            paper.Frames.push_back(std::make_unique<TQvMakePaperFrame>());
            TQvCustomFrame &cell = *paper.Frames.back();
            // Each cell is stored as a frame of the paper form, with the placement's angle as the
            // frame's rotation.
            std::tie(cell.Left, cell.Top, cell.Width, cell.Height, cell.Rotation) =
                std::tie(c.Left, c.Top, c.Width, c.Height, c.Angle);
            // The contour gives the cell a region of its own, by which a test can see that the
            // cell's content reached the frame placed there.
            AddRect(cell, okContour, 1, 1, c.Width - 2, c.Height - 2, 0, "Cut");
        }
        QDir().mkpath(Folder.Path() + "CategoryDB/7/labels");
        // ASSERT_TRUE can stand here because the helper returns void; it leaves the helper alone,
        // not the calling test.
        ASSERT_TRUE(paper.SaveToFile(nullptr, Folder.Path() + "CategoryDB/7/labels/A4 labels.pap", smArchiveCopy));
    }
};

TEST_F(WorkFormEditTest, PastedFramesShiftTheirSecondSideByThePageWidthDifference)
{
    TWorkForm &doc = DocumentOf(2, 200);
    Sheet().PlacementAt(0).Selected = true;
    doc.CopyFramesToClipboard();
    ASSERT_EQ(FrameClipboardCount(), 1);
    // The clipboard keeps the page width of the moment of copying; the paste compares it with the
    // width the document has then.
    EXPECT_EQ(FrameClipboardPageWidthMm(), 200);

    doc.PageWidthMm = 210;   // the page became 10 mm wider: round(10 x 150 / 25.4) = 59
    doc.PasteFramesFromClipboard();
    ASSERT_EQ(doc.FrameCount(), 3);
    EXPECT_EQ(doc.CurrentFrame, 2) << "one pasted frame becomes current";
    const TQvCustomFrame &pasted = *doc.Frame(2);
    EXPECT_EQ(pasted.Caption, "0");
    EXPECT_EQ(pasted.RegionBounds(0).left(), 10) << "the first side stays";
    EXPECT_EQ(pasted.RegionBounds(1).left(), 100 + 59);
    EXPECT_EQ(doc.Frame(0)->RegionBounds(1).left(), 100) << "the copied frame stays";
    EXPECT_EQ(SheetWindow.PasteCount, 1);

    // Nothing here deselects placement 0, so with placement 1 two frames are copied. The clipboard
    // now records 210 mm, the document's present width.
    Sheet().PlacementAt(1).Selected = true;
    doc.CopyFramesToClipboard();
    ASSERT_EQ(FrameClipboardCount(), 2);
    doc.PasteFramesFromClipboard();
    EXPECT_EQ(doc.FrameCount(), 5);
    EXPECT_EQ(doc.CurrentFrame, -1) << "two pasted frames leave none current";
    EXPECT_EQ(doc.Frame(4)->RegionBounds(1).left(), 100) << "same page width, no shift";

    // Pasting from an empty clipboard must add no frame and leave the sheet alone, so the paste
    // count stays at the 2 real pastes.
    ClearFrameClipboard();
    doc.PasteFramesFromClipboard();
    EXPECT_EQ(doc.FrameCount(), 5);
    EXPECT_EQ(SheetWindow.PasteCount, 2);
}

TEST_F(WorkFormEditTest, EightFramesOnSixCellsAskFirst)
{
    // Six cells in two columns (left 10 and 250) and three rows (top 20, 140 and 260), listed row
    // by row; the position check below relies on that order.
    WritePaper({{10, 20, 200, 100, 0, -1}, {250, 20, 200, 100, 0, -1}, {10, 140, 200, 100, 0, -1},
                {250, 140, 200, 100, 0, -1}, {10, 260, 200, 100, 0, -1}, {250, 260, 200, 100, 0, -1}});
    TWorkForm &doc = DocumentOf(8);
    doc.ExtraPaperName = "A4 labels";
    doc.ExtraPaperRemoveItemsFormat = "%s has room for %d items only.";

    // After Cancel the document must be untouched: still 8 frames and 8 placements, and placement
    // 0 without a cell (-1).
    Dialogs.QueueAnswer(IDCANCEL);
    EXPECT_FALSE(doc.PlaceFramesOnExtraPaper(0));
    ASSERT_EQ(Dialogs.Questions().size(), 1u);
    EXPECT_EQ(Dialogs.Questions()[0].Text, "A4 labels has room for 6 items only.");
    EXPECT_EQ(Dialogs.Questions()[0].Buttons, MB_OKCANCEL);
    EXPECT_EQ(doc.FrameCount(), 8);
    EXPECT_EQ(Sheet().PlacementCount(), 8);
    EXPECT_EQ(Sheet().PlacementAt(0).CellNumber, -1);

    Sheet().PlacementAt(2).Selected = true;   // a selection of the user's own does not add to the removal
    Dialogs.QueueAnswer(IDOK);
    ASSERT_TRUE(doc.PlaceFramesOnExtraPaper(0));
    ASSERT_EQ(doc.FrameCount(), 6);
    ASSERT_EQ(Sheet().PlacementCount(), 6);
    for (int i = 0; i < 6; ++i) {
        const TBitmapPlacement &p = Sheet().PlacementAt(i);
        EXPECT_EQ(doc.Frame(i)->Caption, QString::number(i)) << "frames 6 and 7 went";
        EXPECT_EQ(p.CellNumber, i);
        // Odd cells lie in the right column and i / 2 is the row: i = 3 gives 250 and 20 + 120 x 1
        // = 140.
        EXPECT_EQ(QPoint(p.Left, p.Top), QPoint(i % 2 ? 250 : 10, 20 + 120 * (i / 2)));
        EXPECT_EQ(p.Angle, 0);
        const TQvCustomFrame &frame = *doc.Frame(i);
        // The two picture regions from DocumentOf plus the contour of the cell, which comes last
        // at index 2.
        ASSERT_EQ(frame.GetRegionCount(), 3);
        EXPECT_EQ(frame.GetObjectKind(2), okContour) << "the cell's contour joined the frame";
        EXPECT_EQ(frame.Rotation, 0);
    }
}

TEST_F(WorkFormEditTest, ACellOfAPaperLyingTheOtherWayTurnsAQuarter)
{
    // The paper is 297 x 210 mm while the document page is 210 x 297, so the cell has to be
    // carried over to the upright page.
    WritePaper({{50, 30, 200, 100, 0, -1}}, 1);
    TWorkForm &doc = DocumentOf(1);
    doc.ExtraPaperName = "A4 labels";
    ASSERT_TRUE(doc.PlaceFramesOnExtraPaper(0));
    // left := top, top := page height - left - width, width and height exchanged, turned 90.
    const TBitmapPlacement &p = Sheet().PlacementAt(0);
    EXPECT_EQ(QPoint(p.Left, p.Top), QPoint(30, doc.PageHeight - 50 - 200));
    EXPECT_EQ(p.Angle, 90);
    EXPECT_EQ(QSize(p.Width, p.Height), QSize(100, 200));
    // The rendered picture has the exchanged sides too, 100 x 200, while the frame itself keeps
    // rotation 0: the turn is held by the placement's angle.
    EXPECT_EQ(QSize(p.FirstSide->GetWidth(), p.FirstSide->GetHeight()), QSize(100, 200));
    EXPECT_EQ(doc.Frame(0)->Rotation, 0);
    EXPECT_EQ(p.CellNumber, 0);
}

TEST_F(WorkFormEditTest, AMissingOrFullPaperIsReported)
{
    TWorkForm &doc = DocumentOf(2);
    doc.ExtraPaperName = "A4 labels";
    doc.ExtraPaperNotFoundFormat = "No paper %s.";
    doc.ExtraPaperNoPlaceFormat = "%s: no room for %d.";
    // Set by hand because WritePaper has not run yet: the folder is valid but holds no template.
    TessaroGlobals().Param.ProgramFolder = Folder.Path();
    EXPECT_FALSE(doc.PlaceFramesOnExtraPaper(0));
    ASSERT_EQ(Dialogs.Questions().size(), 1u);
    EXPECT_EQ(Dialogs.Questions()[0].Text, "No paper A4 labels.");
    EXPECT_TRUE(doc.CheckExtraPaperRoom()) << "a missing template leaves room";

    WritePaper({{10, 20, 200, 100, 0, -1}, {250, 20, 200, 100, 0, -1}});
    // Two frames face two cells, so one more does not fit. The frames count although no command
    // has put them into cells.
    EXPECT_FALSE(doc.CheckExtraPaperRoom());
    EXPECT_EQ(Dialogs.Questions().back().Text, "A4 labels: no room for 1.");
    // With one frame on the clipboard the placing is refused with the same count of 1, and the
    // document keeps its 2 frames.
    Sheet().PlacementAt(1).Selected = true;
    doc.CopyFramesToClipboard();
    EXPECT_FALSE(doc.PlaceFramesOnExtraPaper(2));
    EXPECT_EQ(Dialogs.Questions().back().Text, "A4 labels: no room for 1.");
    EXPECT_EQ(doc.FrameCount(), 2);
}

TEST_F(WorkFormEditTest, TheCurrentFrameIsSavedAloneAtFortyTwo)
{
    TWorkForm &doc = DocumentOf(2);
    doc.CurrentFrame = 1;
    doc.Category = "7/labels";
    const QString path = Folder.Path() + "designs/single.shp";
    ASSERT_TRUE(doc.SaveCurrentFrameAs(&Sheet(), path, smArchiveCopy));
    // The file gets the placement at (42, 42), but the open document's own placement must still be
    // at 30 + 240 = 270 after saving.
    EXPECT_EQ(QPoint(Sheet().PlacementAt(1).Left, Sheet().PlacementAt(1).Top), QPoint(270, 60));

    // The file is read into a separate form and sheet, so the checks see what was written and not
    // what the open document holds.
    TQvCustomForm read;
    TRecordingSheet sheet;
    ASSERT_TRUE(read.LoadDocument(&sheet, path, lmOpen));
    ASSERT_EQ(read.FrameCount(), 1);
    ASSERT_EQ(sheet.Items.size(), 1u);
    EXPECT_EQ(QRect(sheet.Items[0].Left, sheet.Items[0].Top, sheet.Items[0].Width, sheet.Items[0].Height),
              QRect(42, 42, 200, 100));
    EXPECT_EQ(read.Category, "7/labels");
    EXPECT_TRUE(read.TwoSided);
    EXPECT_EQ(read.Frame(0)->GetRegionCount(), 2);

    // Without a current frame there is nothing to save, and the call reports failure.
    doc.CurrentFrame = -1;
    EXPECT_FALSE(doc.SaveCurrentFrameAs(&Sheet(), path, smArchiveCopy));
}

TEST_F(WorkFormEditTest, CopiesFillThePaperAndAnInsertedFrameTakesTheNextFreeCell)
{
    WritePaper({{10, 20, 200, 100, 0, -1}, {250, 20, 200, 100, 0, -1}, {10, 140, 200, 100, 0, -1},
                {250, 140, 200, 100, 0, -1}});
    TWorkForm &doc = DocumentOf(1);
    doc.ExtraPaperName = "A4 labels";
    // One frame and four cells: mode 1 fills the paper, so the result is four frames in cells 0 to
    // 3, each with the caption of the one source frame.
    Sheet().PlacementAt(0).Selected = true;
    ASSERT_TRUE(doc.PlaceFramesOnExtraPaper(1));
    ASSERT_EQ(doc.FrameCount(), 4);
    ASSERT_EQ(Sheet().PlacementCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Sheet().PlacementAt(i).CellNumber, i);
        EXPECT_EQ(doc.Frame(i)->Caption, "0") << "copies of the current frame";
    }

    // One frame on cell 2; a frame inserted from a design takes the first free cell, 0.
    TWorkForm &one = DocumentOf(1);
    one.ExtraPaperName = "A4 labels";
    // The occupied cell is marked on the placement itself. The search for a free cell therefore
    // starts at 0 rather than after 2, and the existing frame stays where it is.
    Sheet().PlacementAt(0).CellNumber = 2;
    WriteDesign(DesignPath(), {RedRef});
    one.FrameToInsert = 0;
    ASSERT_TRUE(one.LoadFromFile(DesignPath(), lmInsertFrame));
    ASSERT_EQ(one.FrameCount(), 2);
    ASSERT_EQ(Sheet().PlacementCount(), 2);
    EXPECT_EQ(Sheet().PlacementAt(0).CellNumber, 2);
    EXPECT_EQ(Sheet().PlacementAt(1).CellNumber, 0);
    EXPECT_EQ(QPoint(Sheet().PlacementAt(1).Left, Sheet().PlacementAt(1).Top), QPoint(10, 20));
}

TEST_F(WorkFormEditTest, OpeningADesignWhosePaperIsGoneOrElsewhereForgetsThePaper)
{
    WritePaper({{10, 20, 200, 100, 0, -1}});
    // Kept tells whether the paper name survives opening the design.
    struct TCase {
        const char *Name;
        bool Kept;
    };
    // The third name would lead back to the existing template through its folder steps, yet it
    // must be forgotten like the missing one: a name that leaves the category folder does not
    // count as found.
    for (const TCase &c : {TCase{"A4 labels", true}, TCase{"Gone", false}, TCase{"../labels/A4 labels", false}}) {
        TRenderDocument design;
        design.ExtraPaperName = c.Name;
        // Every round overwrites the same design file, so only the paper name differs between the
        // cases.
        ASSERT_TRUE(design.SaveToFile(nullptr, DesignPath(), smArchiveCopy));
        TWorkForm &doc = Doc();
        ASSERT_TRUE(doc.LoadFromFile(DesignPath(), lmOpen)) << c.Name;
        EXPECT_EQ(doc.ExtraPaperName, c.Kept ? QString(c.Name) : QString()) << c.Name;
    }
}

TEST_F(WorkFormEditTest, RegionsFromFrameParametersAndTheFramesDatabases)
{
    TWorkForm &doc = DocumentOf(1);
    // Objects, region names and shapes describe the same regions by index, so they are emptied
    // together; the regions added next start at index 0.
    doc.Frame(0)->Objects.clear();
    doc.Frame(0)->RegionNames.clear();
    doc.Frame(0)->Shapes->Clear();
    // Three specs give two regions, because the one with the shape "shapestar" is skipped without
    // failing the call. 50 mm become 50 x 150 / 25.4 = 295 pixels and 30 mm become 177.
    ASSERT_TRUE(doc.AddRegionsFromSpecs({"Contour=shaperectangle;0;0;50;30", "nothing=shapestar;1;1;1;1",
                                         "Back image=shaperectangle;10;10;20;10"}));
    TWorkFrame &frame = *doc.CurrentWorkFrame();
    ASSERT_EQ(frame.GetRegionCount(), 2);
    EXPECT_EQ(frame.RegionBounds(0).size(), QSize(295, 177)) << "millimetres become design pixels";
    EXPECT_EQ(frame.GetObjectKind(1), okImage2) << "a back image goes to the second side";
    EXPECT_TRUE(frame.IsRegionSelected(1));
    EXPECT_EQ(Windows.RegionList.size(), 2);
    // The list shows the newest region first: entry 0 is region 1, which is also the selected one.
    EXPECT_EQ(Windows.RegionList[0], frame.GetRegionName(1));
    EXPECT_EQ(Windows.SelectedEntry, 0);

    TWorkForm &three = DocumentOf(3);
    std::tie(three.Frame(0)->HasDatabase, three.Frame(0)->DatabaseName) = std::make_tuple(true, QString("People"));
    std::tie(three.Frame(1)->HasDatabase, three.Frame(1)->DatabaseName) = std::make_tuple(true, QString("people"));
    std::tie(three.Frame(2)->HasDatabase, three.Frame(2)->DatabaseName) = std::make_tuple(false, QString("Shop"));
    // Names that differ in case count once, in the spelling met first, and "Shop" is left out
    // because its frame has HasDatabase off. A single frame still reports its own spelling,
    // "people".
    EXPECT_EQ(three.CollectDatabaseNames(), QStringList({"People"}));
    EXPECT_EQ(Windows.Databases, QStringList({"People"}));
    EXPECT_TRUE(Windows.IsEnabled(TDocumentControl::DBButton));
    EXPECT_EQ(three.GetFrameDatabase(1), "people");
}

TEST_F(WorkFormEditTest, ARecordGoesToTheFramesOfItsDatabase)
{
    TWorkForm &doc = DocumentOf(2);
    doc.CurrentFrame = 1;
    const char *bases[] = {"people", "shop"};
    for (int i = 0; i < 2; ++i) {
        TQvCustomFrame &frame = *doc.Frame(i);
        std::tie(frame.HasDatabase, frame.DatabaseName) = std::make_tuple(true, QString(bases[i]));
        // The text becomes object 2, after the two pictures from DocumentOf; textOf relies on that
        // index.
        auto *text = static_cast<TQvTextObject *>(AddRect(frame, okText, 10, 40, 99, 59));
        text->Info.Text = "none";
        text->Info.FromDatabase = 1;
        // The record's value is found by field name, so this must match the field declared in
        // db.Fields.
        text->Info.FieldName = "Name";
    }
    TPrintDB db;
    db.Name = "People.pdb";
    db.Fields = {TDBFields{ftText, "Name"}};
    db.Records = {Tfieldcols{"Anna"}};
    auto textOf = [&](int i) { return static_cast<TQvTextObject *>(doc.Frame(i)->Object(2))->Info.Text; };

    // In placing mode the database name decides: "People.pdb" matches frame 0 ("people"), while
    // frame 1 ("shop") keeps its text although it is the current frame.
    TessaroGlobals().PlacingMode = 1;
    doc.ApplyDatabaseRecord(db);
    EXPECT_EQ(textOf(0), "Anna") << "its database's name without the extension, in any case";
    EXPECT_EQ(textOf(1), "none");
    EXPECT_FALSE(Sheet().PlacementAt(0).FirstSide->GetEmpty()) << "the placement is rendered again";
    // An empty picture shows that the placement of the frame passed over was not rendered.
    EXPECT_TRUE(Sheet().PlacementAt(1).FirstSide->GetEmpty());

    TessaroGlobals().PlacingMode = 0;
    doc.ApplyDatabaseRecord(db);
    EXPECT_EQ(textOf(1), "Anna") << "outside placing mode the current frame takes the record";
}

}   // namespace
