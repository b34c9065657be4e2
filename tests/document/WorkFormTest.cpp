// The open document: loading into editor frames and the sheet layout, the failed-load state,
// version-1.0 scaling, clearing and deleting frames, previews and RotateBitmap24.
#include "WorkFormTestSupport.h"

#include "foundation/pictures/BitmapSmart.h"
#include "platform/imaging/BitmapDc.h"

#include <QtEndian>

#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>

namespace {

constexpr QRgb Red = 0xFF0000, Blue = 0x0000FF, Green = 0x00FF00;
// The same colours in the other byte order: regions are filled with 0xBBGGRR values, while
// pictures are read back as 0xRRGGBB. Passing Red where RedRef belongs would draw blue.
constexpr uint32_t RedRef = 0x0000FF, BlueRef = 0xFF0000;

// Patches the version of a finished design in place: the eight bytes from offset 13 are replaced
// by a little-endian double, so the file keeps its length and must hold at least 21 bytes.
void SetFileVersion(const QString &path, double version)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    qToLittleEndian<double>(version, bytes.data() + 13);
    // readAll leaves the position at the end; without the seek the patched bytes would be appended
    // behind the old ones.
    file.seek(0);
    file.write(bytes);
}

class WorkFormTest : public TWorkFormTest {};

TEST_F(WorkFormTest, LoadingFillsEditorFramesAndRendersTheirPlacements)
{
    // Frame 0 gets the red region and frame 1 the blue one, so a mix-up of frames or placements
    // shows up as a wrong colour.
    WriteDesign(DesignPath(), {RedRef, BlueRef});
    // Set before the load, because loading decides whether the edit button is enabled; the second
    // load below repeats this with 0.
    TessaroGlobals().PlacingMode = 1;
    TWorkForm &doc = Doc();
    ASSERT_TRUE(doc.LoadFromFile(DesignPath(), lmOpen));
    ASSERT_EQ(doc.FrameCount(), 2);
    EXPECT_TRUE(doc.WorkFrame(0) && doc.WorkFrame(1));
    EXPECT_TRUE(dynamic_cast<TWorkFrame *>(doc.Frames[1].get()));
    EXPECT_EQ(doc.CurrentFrame, 1);
    EXPECT_EQ(doc.CurrentWorkFrame(), doc.WorkFrame(1));
    EXPECT_DOUBLE_EQ(doc.Version, 1.2);

    ASSERT_EQ(Sheet().PlacementCount(), 2);
    EXPECT_EQ(QPoint(Sheet().PlacementAt(1).Left, Sheet().PlacementAt(1).Top), QPoint(270, 60));
    // Side pictures are measured from their own frame, so both frames give the same rectangle. The
    // corners (10, 10) and (49, 29) paint 49 - 10 = 39 columns and 29 - 10 = 19 rows: the right
    // and bottom edges are not filled.
    EXPECT_EQ(ColourBounds(Sheet().SidePicture(0, 0), Red), QRect(10, 10, 39, 19));
    EXPECT_EQ(ColourBounds(Sheet().SidePicture(1, 0), Blue), QRect(10, 10, 39, 19));
    EXPECT_FALSE(Sheet().PlacementAt(0).Selected);
    EXPECT_TRUE(Sheet().PlacementAt(1).Selected) << "the current frame's placement is selected";
    EXPECT_GE(Windows.RegionListRefills, 1);
    EXPECT_TRUE(Windows.IsEnabled(TDocumentControl::EditFrameButton));

    TessaroGlobals().PlacingMode = 0;
    ASSERT_TRUE(doc.LoadFromFile(DesignPath(), lmOpen));
    EXPECT_FALSE(Windows.IsEnabled(TDocumentControl::EditFrameButton)) << "only in placing mode";
    EXPECT_EQ(Sheet().PlacementCount(), 2) << "opening empties the sheet first";

    // Names from the list: the frames take the placement strings as captions, the sheet stays.
    TWorkForm preview;
    // With no sheet passed in, the placement strings have nowhere to go but the captions. The
    // regions are still read.
    ASSERT_TRUE(preview.LoadDocument(nullptr, DesignPath(), lmPageNames));
    EXPECT_TRUE(preview.Frame(1)->Caption.startsWith("xleft"));
    EXPECT_EQ(preview.Frame(1)->GetRegionCount(), 1);
}

TEST_F(WorkFormTest, AFailedLoadLeavesTheEmptyDocument)
{
    WriteDesign(DesignPath("Damaged.shp"), {RedRef, BlueRef});
    QFile damaged(DesignPath("Damaged.shp"));
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    // Cutting the last three bytes leaves a file that opens and starts normally but ends too
    // early, unlike the missing file, which cannot be opened at all.
    ASSERT_TRUE(damaged.resize(damaged.size() - 3));
    damaged.close();
    // Three frames, so that falling back to a single empty frame cannot be mistaken for frames
    // left over from the good load.
    WriteDesign(DesignPath(), {RedRef, BlueRef, RedRef});

    struct TCase {
        const char *File;
        size_t Messages;
    };
    // A missing file fails without a question; a truncated one asks exactly once. Both must end in
    // the same empty state.
    for (const TCase &c : {TCase{"Missing.shp", 0}, TCase{"Damaged.shp", 1}}) {
        TWorkForm &doc = Doc();
        // Each pass first loads the good design, so the failed load has frames and placements to
        // clear away.
        ASSERT_TRUE(doc.LoadFromFile(DesignPath(), lmOpen));
        Dialogs.Clear();
        EXPECT_FALSE(doc.LoadFromFile(DesignPath(c.File), lmOpen)) << c.File;
        EXPECT_EQ(doc.FrameCount(), 1) << c.File;
        EXPECT_EQ(doc.CurrentFrame, 0) << c.File;
        EXPECT_EQ(doc.Frame(0)->Caption, "Frame1") << c.File;
        EXPECT_EQ(doc.Frame(0)->GetRegionCount(), 0) << c.File;
        EXPECT_EQ(Sheet().PlacementCount(), 0) << c.File;
        // The failed-load state is told apart by version -1, where a successful load gives 1.2.
        EXPECT_DOUBLE_EQ(doc.Version, -1.0) << c.File;
        ASSERT_EQ(Dialogs.Questions().size(), c.Messages) << c.File;
        if (c.Messages) {
            EXPECT_EQ(Dialogs.Questions()[0].Text, "The design file is damaged.");
        }
    }

    // Inserting from a file that cannot be read leaves the frames as they are.
    TWorkForm &doc = Doc();
    // The loop above ended in the failed state, so the three frames have to be loaded again before
    // inserting is tried.
    ASSERT_TRUE(doc.LoadFromFile(DesignPath(), lmOpen));
    for (const char *file : {"Missing.shp", "Damaged.shp"}) {
        doc.FrameToInsert = 1;
        // Unlike opening, a failed insert must not empty the document: the old frames, their
        // placements and the last frame's region all have to survive.
        EXPECT_FALSE(doc.LoadFromFile(DesignPath(file), lmInsertFrame));
        EXPECT_EQ(doc.FrameCount(), 3) << file;
        EXPECT_EQ(Sheet().PlacementCount(), 3) << file;
        EXPECT_EQ(doc.Frame(2)->GetRegionCount(), 1) << file;
    }
}

// The budget is checked while a design loads, and a sheet that exceeds it is turned down as a
// whole, not opened with pictures missing.
TEST_F(WorkFormTest, ADesignWhosePicturesPassTheSheetBudgetOpensAsDamaged)
{
    // Six two-sided frames of 400 x 300: twelve sides of 120,000 pixels, against a budget that
    // holds eight of them.
    WriteDesign(DesignPath(), {RedRef, BlueRef, RedRef, BlueRef, RedRef, BlueRef}, 400, 300, 0, true);
    TessaroGlobals().PlacingMode = 1;
    // Eight sides take 960,000 pixels; a ninth would make 1,080,000 and pass the limit, so the
    // load meets it partway through the fifth frame.
    Sheet().SheetPixelBudget = 1000000;
    TWorkForm &doc = Doc();
    Dialogs.Clear();
    EXPECT_FALSE(doc.LoadFromFile(DesignPath(), lmOpen));
    EXPECT_GT(Sheet().RefusedRenderings(), 0);
    // A refused picture must not be added to the total, or the count would run past the budget.
    EXPECT_LE(Sheet().RenderedPixels(), Sheet().SheetPixelBudget);
    ASSERT_EQ(Dialogs.Questions().size(), 1u);
    EXPECT_EQ(Dialogs.Questions()[0].Text, "The design file is damaged.");
    EXPECT_EQ(doc.FrameCount(), 1);

    // Within the budget the same design opens with every picture.
    Sheet().SheetPixelBudget = TQvCustomBitmapForm::DefaultSheetPixelBudget;
    ASSERT_TRUE(doc.LoadFromFile(DesignPath(), lmOpen));
    ASSERT_EQ(Sheet().PlacementCount(), 6);
    // Placement 5, side 1 is the last side of the design, the one that a budget still too small
    // would leave out.
    EXPECT_FALSE(Sheet().SidePicture(5, 1).isNull());
    EXPECT_GE(Sheet().RenderedPixels(), 12 * 120000);
}

// Loads the same design twice, first drawing at once and then drawing on demand, and takes the
// first result as the reference. All eight pairs of contour switch and angle are compared.
TEST_F(WorkFormTest, PlacementsReadWhenShownGetTheirPicturesFirstNeededAsAnOpenAtOnceDrawsThem)
{
    TWorkForm &doc = Doc();
    TessaroGlobals().PlacingMode = 1;
    for (const int contour : {0, 1})
        for (const int angle : {0, 90, 180, 270}) {
            const std::string name = "angle " + std::to_string(angle) + ", contour switch " + std::to_string(contour);
            TessaroGlobals().Param.ShowContour = uint8_t(contour);
            // At 90 and 270 degrees WriteDesign swaps the placement's sides, so the 200 x 100
            // frame takes up 100 x 200 on the sheet.
            WriteDesign(DesignPath(), {RedRef, BlueRef}, 200, 100, angle, true);
            Sheet().RenderWhenShown = false;
            ASSERT_TRUE(doc.LoadFromFile(DesignPath(), lmOpen)) << name;
            ASSERT_EQ(Sheet().PlacementCount(), 2) << name;
            std::vector<QImage> pictures;
            std::vector<TSheetPlacement> places;
            for (int i = 0; i < 2; ++i) {
                // Kept in vectors of the test's own, because the second load empties the sheet.
                places.push_back(Sheet().Placement(i));
                for (const int side : {0, 1})
                    pictures.push_back(Sheet().SidePicture(i, side));
            }
            const qint64 pixels = Sheet().RenderedPixels();

            Sheet().RenderWhenShown = true;
            ASSERT_TRUE(doc.LoadFromFile(DesignPath(), lmOpen)) << name;
            // Equal totals before anything is drawn mean that the deferred load charges the budget
            // by size, so an oversized design is refused at load time and not when it is first
            // shown.
            EXPECT_EQ(Sheet().RenderedPixels(), pixels) << name << ": the budget counts the planned pictures";
            for (int i = 0; i < 2; ++i) {
                const TSheetPlacement p = Sheet().Placement(i);
                EXPECT_EQ(QRect(p.Left, p.Top, p.Width, p.Height),
                          QRect(places[size_t(i)].Left, places[size_t(i)].Top, places[size_t(i)].Width,
                                places[size_t(i)].Height)) << name;
                EXPECT_EQ(p.Angle, places[size_t(i)].Angle) << name;
                EXPECT_TRUE(Sheet().PlacementAt(i).IsPending()) << name;
                EXPECT_TRUE(Sheet().SidePicture(i, 0).isNull()) << name << ": nothing is drawn before it is needed";
            }
            Sheet().EnsureAllRendered(doc);
            for (int i = 0; i < 2; ++i)
                for (const int side : {0, 1}) {
                    EXPECT_FALSE(Sheet().PlacementAt(i).IsPending()) << name;
                    // Pictures were stored placement by placement with two sides each, so
                    // placement 1, side 0 is at index 2. The comparison covers size and pixels.
                    EXPECT_EQ(Sheet().SidePicture(i, side), pictures[size_t(2 * i + side)])
                        << name << ", placement " << i << ", side " << side;
                }
        }
    // The loop leaves the global switch at 1; it is put back for whatever runs next.
    TessaroGlobals().Param.ShowContour = 0;
}

TEST_F(WorkFormTest, AHostileSheetOfHugeTwoSidedFramesOpensAsDamagedWithoutDrawingAPicture)
{
    // 20 two-sided frames of 7000 x 7000 pixels: 1.96 billion pixels of pictures from a file of
    // a few kilobytes, against a budget of 2^27.
    WriteDesign(DesignPath(), std::vector<uint32_t>(20, RedRef), 7000, 7000, 0, true);
    // Guards the premise of the test: the file must stay small while the pictures it asks for are
    // huge.
    ASSERT_LT(QFileInfo(DesignPath()).size(), 64 * 1024);
    TessaroGlobals().PlacingMode = 1;
    // With drawing deferred, the refusal has to come from the planned sizes. One side is 49
    // million pixels, so two fit into 2^27 (about 134 million) and the third does not.
    Sheet().RenderWhenShown = true;
    TWorkForm &doc = Doc();
    Dialogs.Clear();
    rusage before{};
    // ru_maxrss is the peak so far and does not fall again, so even a picture that was drawn and
    // freed during the load would raise it.
    getrusage(RUSAGE_SELF, &before);
    EXPECT_FALSE(doc.LoadFromFile(DesignPath(), lmOpen));
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    ASSERT_EQ(Dialogs.Questions().size(), 1u);
    EXPECT_EQ(Dialogs.Questions()[0].Text, "The design file is damaged.");
    EXPECT_GT(Sheet().RefusedRenderings(), 0);
    EXPECT_LE(Sheet().RenderedPixels(), Sheet().SheetPixelBudget);
    for (const TBitmapPlacement &p : Sheet().Placements)
        EXPECT_TRUE(p.FirstSide->GetEmpty() && p.SecondSide->GetEmpty());
    // Nothing was drawn: the peak of the process grew by far less than one side's picture
    // (147 MB), let alone the budget's.
    const qint64 grownKiB = qint64(after.ru_maxrss) - qint64(before.ru_maxrss);
    // Linux reports the peak in KiB, so the limit is 64 MiB, less than half of one side's picture.
    EXPECT_LT(grownKiB, 64 * 1024);
}

TEST_F(WorkFormTest, VersionOnePointZeroDesignsAreScaledAndLaterOnesAreNot)
{
    WriteDesign(DesignPath(), {RedRef});
    TWorkForm &doc = Doc();
    ASSERT_TRUE(doc.LoadFromFile(DesignPath(), lmOpen));
    EXPECT_EQ(doc.Frame(0)->RegionBounds(0), QRect(QPoint(10, 10), QPoint(49, 29)));

    // Only the version changes; the coordinates in the file are the ones just loaded unscaled.
    SetFileVersion(DesignPath(), 1.0);
    ASSERT_TRUE(doc.LoadFromFile(DesignPath(), lmOpen));
    const QRect scaled = doc.Frame(0)->RegionBounds(0);
    // Coordinates are divided by 0.64: 10 becomes 15.6, 49 becomes 76.6 and 29 becomes 45.3. The
    // tolerance of 1 leaves room for rounding.
    EXPECT_NEAR(scaled.left(), 10 / 0.64, 1);
    EXPECT_NEAR(scaled.right(), 49 / 0.64, 1);
    EXPECT_NEAR(scaled.bottom(), 29 / 0.64, 1);
    // After scaling, the document counts as a 1.2 design, so its version no longer tells that the
    // file was older.
    EXPECT_DOUBLE_EQ(doc.Version, 1.2);
}

TEST_F(WorkFormTest, DeletingFrames)
{
    TWorkForm &doc = Doc();
    AddRect(*doc.Frame(0), okImage, 10, 10, 49, 29, RedRef);
    doc.Frame(0)->Caption = "Cover";
    TWorkForm::TakeSnapshot(doc);
    TWorkForm::TakeSnapshot(doc);
    ASSERT_EQ(doc.UndoCount, 2);
    // The only frame is not removed but emptied: caption, regions and undo history go back to the
    // start, and a document keeps at least one frame.
    doc.DeleteCurrentFrame();
    EXPECT_EQ(doc.FrameCount(), 1);
    EXPECT_EQ(doc.Frame(0)->Caption, "Frame1");
    EXPECT_EQ(doc.Frame(0)->GetRegionCount(), 0);
    EXPECT_EQ(doc.UndoCount, 0);
    EXPECT_EQ(doc.UndoPosition, 0);
    EXPECT_EQ(doc.CurrentFrame, -1);
    EXPECT_EQ(Windows.FrameListRefreshes, 1);

    WriteDesign(DesignPath(), {RedRef, BlueRef, RedRef, BlueRef});
    ASSERT_TRUE(doc.LoadFromFile(DesignPath(), lmOpen));
    for (int i = 0; i < 4; ++i)
        doc.Frame(i)->Caption = QString::number(i);
    // Picks an inner frame, so that frames on both sides of the gap can be checked for order.
    doc.CurrentFrame = 1;
    doc.DeleteCurrentFrame();
    ASSERT_EQ(doc.FrameCount(), 3);
    EXPECT_EQ(QStringList({doc.Frame(0)->Caption, doc.Frame(1)->Caption, doc.Frame(2)->Caption}),
              QStringList({"0", "2", "3"}));
    // The current frame ends one below the deleted index: 1 gives 0 here, and 0 gave -1 above.
    EXPECT_EQ(doc.CurrentFrame, 0);
}

TEST_F(WorkFormTest, TheOpenDocumentIsMadeOnceAndResetAfterwards)
{
    // The fixture does not create the document in SetUp, and Doc() is avoided here because it
    // would hide whether a call made or reused it.
    EXPECT_EQ(OpenDocument(), nullptr);
    TWorkForm &first = ProvideOpenDocument();
    EXPECT_EQ(OpenDocument(), &first);
    EXPECT_TRUE(first.IsOpenDocument());
    EXPECT_EQ(first.Frame(0)->Caption, "Frame1");
    EXPECT_EQ(first.GrabbedPoint, -1);
    AddRect(*first.Frame(0), okImage, 10, 10, 49, 29, RedRef);
    TessaroGlobals().UpdateRect = TUpdateRect{1, 2, 3, 4};
    // A further call empties the same object instead of making a new one. References to the
    // document stay good, but its earlier regions are gone, and so is the pending update
    // rectangle.
    TWorkForm &second = ProvideOpenDocument();
    EXPECT_EQ(&second, &first);
    EXPECT_EQ(second.FrameCount(), 1);
    EXPECT_EQ(second.Frame(0)->GetRegionCount(), 0);
    EXPECT_TRUE(TessaroGlobals().UpdateRect.IsEmpty());
    CloseOpenDocument();
    EXPECT_EQ(OpenDocument(), nullptr);
}

// A 3 x 2 bitmap whose pixel (row r, column c) has blue r and green c.
std::unique_ptr<TBitmapSmart> Numbered()
{
    auto bitmap = std::make_unique<TBitmapSmart>();
    EXPECT_TRUE(bitmap->Allocate(3, 2, 24));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            // Bytes lie in blue, green, red order, three to a pixel. Going through Row leaves the
            // row length to the bitmap.
            uchar *p = bitmap->Bitmap.Row(r) + 3 * c;
            p[0] = uchar(r);
            p[1] = uchar(c);
            p[2] = 7;
        }
    return bitmap;
}

TEST_F(WorkFormTest, RotateBitmap24TurnsEachWay)
{
    struct TCase {
        int Angle;
        QSize Size;
        // The source (row, column) each destination pixel comes from, rows of the destination.
        std::vector<std::vector<QPoint>> From;   // QPoint(column, row)
    };
    // At 90 the right column of the source becomes the top row, a quarter turn counter-clockwise;
    // at 270 the left column, read upwards, becomes the top row.
    const TCase cases[] = {
        {90, {2, 3}, {{{2, 0}, {2, 1}}, {{1, 0}, {1, 1}}, {{0, 0}, {0, 1}}}},
        {180, {3, 2}, {{{2, 1}, {1, 1}, {0, 1}}, {{2, 0}, {1, 0}, {0, 0}}}},
        {270, {2, 3}, {{{0, 1}, {0, 0}}, {{1, 1}, {1, 0}}, {{2, 1}, {2, 0}}}},
    };
    for (const TCase &c : cases) {
        // The rotation works in place, so each case starts from a fresh bitmap.
        std::unique_ptr<TBitmapSmart> bitmap = Numbered();
        RotateBitmap24(*bitmap, c.Angle);
        // Must stop the test on a mismatch, since the loops below use this size for both the
        // bitmap and the table.
        ASSERT_EQ(QSize(bitmap->GetWidth(), bitmap->GetHeight()), c.Size) << c.Angle;
        for (int r = 0; r < c.Size.height(); ++r)
            for (int col = 0; col < c.Size.width(); ++col) {
                const uchar *p = bitmap->Bitmap.Row(r) + 3 * col;
                const QPoint from = c.From[size_t(r)][size_t(col)];
                // Green holds the source column and blue the source row, so each pixel names the
                // place it came from.
                EXPECT_EQ(QPoint(p[1], p[0]), from) << c.Angle << " at " << r << "," << col;
            }
    }
}

// The offset (5, 7) is added after scaling. At half size the red region's left edge is 5 + (30 +
// 10) / 2 = 25 and its top 7 + (60 + 10) / 2 = 42. In the turned case the 200-pixel width runs
// upwards, so columns 10 to 48 land on rows 199 - 48 = 151 to 189.
TEST_F(WorkFormTest, PreviewsDrawEachFrameAtItsPlacementScaledAndTurned)
{
    TessaroGlobals().Param.EditView = 0;
    for (const int angle : {0, 90}) {
        WriteDesign(DesignPath(), {RedRef, BlueRef}, 200, 100, angle);
        TWorkForm preview(false);
        ASSERT_TRUE(preview.LoadDocument(nullptr, DesignPath(), lmPageNames));
        const double zoom = angle == 0 ? 0.5 : 1.0;
        preview.SetZoom(zoom);
        QImage canvas(700, 500, QImage::Format_RGB32);
        canvas.fill(Green);
        {
            // The inner scope ends the drawing before the canvas is read.
            TDc dc(&canvas);
            // Frame index -1 draws all frames; 0 draws the first one alone.
            preview.DrawFramesToCanvas(5, 7, angle == 0 ? -1 : 0, dc);
        }
        if (angle == 0) {
            // Frame 0 at (30, 60), frame 1 at (270, 60); the region at (10, 10)-(49, 29); half size.
            const QRect red = ColourBounds(canvas, Red), blue = ColourBounds(canvas, Blue);
            EXPECT_NEAR(red.left(), 5 + 20, 1);
            EXPECT_NEAR(red.top(), 7 + 35, 1);
            EXPECT_NEAR(red.width(), 20, 1);
            EXPECT_NEAR(red.height(), 10, 1);
            EXPECT_NEAR(blue.left(), 5 + 140, 1);
            EXPECT_NEAR(blue.top(), 7 + 35, 1);
        } else {
            // Turned a quarter counter-clockwise: the region's rows become columns from the top.
            EXPECT_EQ(ColourBounds(canvas, Red), QRect(5 + 30 + 10, 7 + 60 + 151, 19, 39));
            EXPECT_TRUE(ColourBounds(canvas, Blue).isNull()) << "only the frame asked for";
        }
        // The point (80, 80) of frame 0 is inside the placement in both cases but outside its
        // region. The mask drops the alpha byte, which Green does not carry.
        EXPECT_EQ(canvas.pixel(5 + 30 * zoom + 80 * zoom, 7 + 60 * zoom + 80 * zoom) & 0xFFFFFF, Green & 0xFFFFFF)
            << "the frame's background lets the canvas show";
    }
}

}   // namespace
