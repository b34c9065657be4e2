// Paper templates: cells from placement strings (with and without a cell number) and from plain
// names, no version-1.0 rescaling, inserting one cell, contours copied into a frame, and what
// missing and damaged templates do.
#include "DesignTestSupport.h"
#include "ObjectTestSupport.h"

#include "document/form/QvMakePaperForm.h"

#include <QtEndian>

#include <QFile>

namespace {

// The tests write a template to disk, load it with TQvMakePaperForm and check where its cells
// landed. Placements travel inside the file as strings in the frame list, so the writing side
// needs a sheet that supplies them, or a plain caption when there is none.
class MakePaperFormTest : public TDesignTest {
protected:
    QString PaperPath(const QString &name = "labels.pap") const { return Folder.Path() + "designs/" + name; }

    // A template of 297 x 210 mm in landscape with one cell per placement, each cell holding
    // a contour rectangle of 30 x 20 design pixels at (6, 6).
    void WriteTemplate(const QString &path, const std::vector<TSheetPlacement> &cells)
    {
        // Built empty, so the file holds exactly one frame per placement; a default-built form
        // already has a frame.
        TQvCustomForm doc{TQvCustomForm::TEmpty{}};
        doc.PageWidthMm = 297;
        doc.PageHeightMm = 210;
        doc.Orientation = 1;
        for (size_t i = 0; i < cells.size(); ++i) {
            doc.Frames.push_back(std::make_unique<TQvCustomFrame>());
            // Sizes are in millimetres at 6 pixels each. The height grows with the index, 18
            // pixels in cell 0 and 24 in cell 1, so a test can tell which cell was read.
            AddRegion(*doc.Frames.back(), skRectangle, okContour, 1, 1, 5, 3 + float(i), "Contour0");
        }
        TRecordingSheet sheet;
        sheet.Items = cells;
        ASSERT_TRUE(doc.SaveToFile(&sheet, path, smArchiveCopy));
    }
};

TEST_F(MakePaperFormTest, CellsTakeTheirPlacementsAndTheCellNumberIsIgnored)
{
    // The values are left, top, width, height, rotation and cell number. The numbers 4, 0 and -1
    // leave no trace in the loaded cells, which keep their file order.
    WriteTemplate(PaperPath(), {{59, 89, 531, 295, 0, 4}, {620, 89, 295, 531, 90, 0}, {0, 0, 100, 50, 270, -1}});
    TQvMakePaperForm paper;
    ASSERT_TRUE(paper.LoadFromFile(PaperPath(), lmOpen));
    ASSERT_EQ(paper.CellCount(), 3);
    struct TCell {
        int Left, Top, Width, Height, Rotation;
    };
    const TCell expected[] = {{59, 89, 531, 295, 0}, {620, 89, 295, 531, 90}, {0, 0, 100, 50, 270}};
    for (int i = 0; i < 3; ++i) {
        const TQvCustomFrame &cell = *paper.Frame(i);
        EXPECT_EQ(std::tie(cell.Left, cell.Top, cell.Width, cell.Height, cell.Rotation),
                  std::tie(expected[i].Left, expected[i].Top, expected[i].Width, expected[i].Height,
                           expected[i].Rotation))
            << i;
        // Opening replaces the placement string by the cell's index.
        EXPECT_EQ(cell.Caption, QString::number(i));
        EXPECT_EQ(cell.RegionBounds(0).topLeft(), QPoint(6, 6)) << "a placement string moves no region";
    }
    // The last cell read stays current.
    EXPECT_EQ(paper.CurrentFrame, 2);
    EXPECT_DOUBLE_EQ(paper.Version, 1.2);
    // What the new-design dialog takes from a template: its page and orientation as stored.
    EXPECT_EQ(std::tie(paper.PageWidthMm, paper.PageHeightMm, paper.Orientation), std::make_tuple(297, 210, 1));
    // Cells are created as the paper's own frame class, not as plain design frames.
    EXPECT_TRUE(dynamic_cast<TQvMakePaperFrame *>(paper.Frame(0)));
}

TEST_F(MakePaperFormTest, ACellGivenByAPlainNameIsPlacedAtItsRegionBounds)
{
    TQvCustomForm doc;
    doc.Frames[0]->Caption = "Label";
    AddRegion(*doc.Frames[0], skRectangle, okContour, 5, 10, 20, 10, "Contour0");
    AddRegion(*doc.Frames[0], skRectangle, okContour, 10, 12, 30, 4, "Contour1");
    // Without a sheet the caption Label is written as it stands. It holds no placement, so the
    // loader has to derive one from the regions.
    ASSERT_TRUE(doc.SaveToFile(nullptr, PaperPath(), smArchiveCopy));

    TQvMakePaperForm paper;
    ASSERT_TRUE(paper.LoadFromFile(PaperPath(), lmOpen));
    const TQvCustomFrame &cell = *paper.Frame(0);
    // Union of (30, 60)-(149, 119) and (60, 72)-(239, 95).
    EXPECT_EQ(std::tie(cell.Left, cell.Top, cell.Width, cell.Height, cell.Rotation), std::make_tuple(30, 60, 210, 60, 0));
    // The regions move with the cell so that their union starts at (1, 1): a shift of -29 and -59,
    // which takes the second region from (60, 72) to (31, 13).
    EXPECT_EQ(cell.RegionBounds(0).topLeft(), QPoint(1, 1));
    EXPECT_EQ(cell.RegionBounds(1).topLeft(), QPoint(31, 13));
}

TEST_F(MakePaperFormTest, ItsOwnFrameListHoldsNoCellNumberAndReadsBack)
{
    TQvMakePaperForm paper;
    TQvCustomFrame &cell = *paper.Frame(0);
    std::tie(cell.Left, cell.Top, cell.Width, cell.Height, cell.Rotation) = std::make_tuple(59, 89, 531, 295, 90);
    const QByteArray bytes = DesignBytes(paper, nullptr, PaperPath(), smArchiveCopy);
    // Millimetres with two decimals, padded to eight characters: 59 pixels * 25.4 / 150 = 9.99,
    // and 531 give 89.92.
    const QByteArray expected = "xleft    9.99yTop   15.07wFrame   89.92hFrame   49.95angle90";
    EXPECT_TRUE(bytes.contains(TBytes().I32(1).Str(expected).Bytes()));

    TQvMakePaperForm read;
    ASSERT_TRUE(ReadBytes(read, bytes, nullptr, PaperPath(), lmOpen));
    const TQvCustomFrame &back = *read.Frame(0);
    // The text loses precision, so reading has to round: 9.99 mm is 58.996 pixels, and cutting
    // that off would give 58.
    EXPECT_EQ(std::tie(back.Left, back.Top, back.Width, back.Height, back.Rotation), std::make_tuple(59, 89, 531, 295, 90));
}

TEST_F(MakePaperFormTest, AVersionOneTemplateIsNotRescaled)
{
    WriteTemplate(PaperPath(), {{59, 89, 531, 295, 0, -1}});
    QFile file(PaperPath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The version is a little-endian double at byte 13. Patching it makes a version 1.0 file whose
    // content is otherwise unchanged.
    qToLittleEndian<double>(1.0, bytes.data() + 13);
    // readAll left the position at the end; without the seek the bytes would be appended.
    file.seek(0);
    file.write(bytes);
    file.close();

    TQvMakePaperForm paper;
    ASSERT_TRUE(paper.LoadFromFile(PaperPath(), lmOpen));
    // QRect corners are inclusive, so this is still 30 x 18 pixels, as written.
    EXPECT_EQ(paper.Frame(0)->RegionBounds(0), QRect(QPoint(6, 6), QPoint(35, 23)));
    TQvCustomForm design;   // a design of that version is rescaled, the template is not
    ASSERT_TRUE(design.LoadFromFile(PaperPath(), lmOpen));
    EXPECT_NE(design.Frame(0)->RegionBounds(0), paper.Frame(0)->RegionBounds(0));
}

TEST_F(MakePaperFormTest, InsertingOneCellAppendsItWithItsPlacement)
{
    WriteTemplate(PaperPath(), {{10, 20, 100, 50, 0, -1}, {300, 400, 120, 60, 180, -1}});
    TQvMakePaperForm paper;
    // The zero-based index of the cell in the file, to be set before the load.
    paper.FrameToInsert = 1;
    ASSERT_TRUE(paper.LoadFromFile(PaperPath(), lmInsertFrame));
    // A new paper already has one cell; the inserted one comes after it.
    ASSERT_EQ(paper.CellCount(), 2);
    const TQvCustomFrame &cell = *paper.Frame(1);
    EXPECT_EQ(std::tie(cell.Left, cell.Top, cell.Width, cell.Height, cell.Rotation),
              std::make_tuple(300, 400, 120, 60, 180));
    // Unlike opening, inserting keeps the placement string as the caption.
    EXPECT_TRUE(cell.Caption.startsWith("xleft"));
    // The second cell's contour is 4 mm high, so its bottom is 29; the first cell's would be 23.
    EXPECT_EQ(cell.RegionBounds(0).bottom(), 6 + 4 * 6 - 1) << "the second cell's contour was read";
    // The load resets the index, so it must be set again for another insert.
    EXPECT_EQ(paper.FrameToInsert, 0);
    EXPECT_EQ(paper.CurrentFrame, 1);
}

TEST_F(MakePaperFormTest, ContoursAndPlacementOfACellGoIntoAFrame)
{
    WriteTemplate(PaperPath(), {{10, 20, 100, 50, 0, -1}, {300, 400, 120, 60, 90, -1}});
    TQvMakePaperForm paper;
    ASSERT_TRUE(paper.LoadFromFile(PaperPath(), lmOpen));

    TQvCustomFrame frame;
    AddRegion(frame, skRectangle, okContour, 2, 2, 40, 40, "OldContour");
    AddRegion(frame, skRectangle, okText, 3, 3, 10, 5, "Text0");
    paper.CopyContoursToFrame(frame, 1, false);
    EXPECT_EQ(std::tie(frame.Left, frame.Top, frame.Width, frame.Height, frame.Rotation),
              std::make_tuple(300, 400, 120, 60, 90));
    ASSERT_EQ(frame.GetRegionCount(), 2);
    // The frame's old contour is gone, the text stays, and the cell's contour is appended after
    // it. Region indexes therefore change: Text0 moved from 1 to 0.
    EXPECT_EQ(frame.RegionNames, QStringList({"Text0", "Contour0"}));
    EXPECT_EQ(frame.GetObjectKind(1), okContour);
    EXPECT_EQ(frame.RegionBounds(1), paper.Frame(1)->RegionBounds(0));

    paper.CopyContoursToFrame(frame, 7, false);   // no such cell: nothing changes
    EXPECT_EQ(frame.GetRegionCount(), 2);
}

TEST_F(MakePaperFormTest, MissingAndDamagedTemplates)
{
    TQvMakePaperForm paper;
    EXPECT_FALSE(paper.LoadFromFile(PaperPath("none.pap"), lmOpen));
    EXPECT_DOUBLE_EQ(paper.Version, -1.0);
    // The cell the paper was created with survives a failed load, so Frame(0) stays usable.
    EXPECT_EQ(paper.CellCount(), 1);
    EXPECT_TRUE(Dialogs.Questions().empty()) << "a missing template shows no message";

    WriteTemplate(PaperPath(), {{10, 20, 100, 50, 0, -1}, {300, 400, 120, 60, 90, -1}});
    QFile file(PaperPath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Cutting the last five bytes damages the second cell only; the first can still be read in
    // full.
    ASSERT_TRUE(file.resize(file.size() - 5));
    file.close();
    EXPECT_FALSE(paper.LoadFromFile(PaperPath(), lmOpen));
    // A version of -1 marks a failed load, for a damaged file as for a missing one.
    EXPECT_DOUBLE_EQ(paper.Version, -1.0);
    // One message in total, so the missing file above added none.
    ASSERT_EQ(Dialogs.Questions().size(), 1u);
    EXPECT_EQ(Dialogs.Questions()[0].Text, "The design file is damaged.");
    EXPECT_EQ(paper.CellCount(), 1) << "the cell before the damaged one stays";
    EXPECT_EQ(paper.CurrentFrame, 0);
}

}   // namespace
