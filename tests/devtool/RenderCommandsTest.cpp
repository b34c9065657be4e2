// tessaro-devtool design-render and design-sheet, run as a developer runs them, on a design with
// every object kind that is saved, read and saved again byte for byte.
#include "tests/devtool/DevtoolRun.h"
#include "tests/document/DesignTestSupport.h"

#include "document/form/QvCustomBitmapForm.h"
#include "document/frame/WorkFrame.h"
#include "platform/gdi/MetafileRecorder.h"
#include "platform/rt/SafeFileWriter.h"

#include <QFile>

namespace {

// A region spanning [left, right] x [top, bottom] with an object of the kind.
TQvObject *AddShape(TQvCustomFrame &frame, uint8_t shapeKind, uint8_t objectKind, int left, int top, int right,
                    int bottom, const QString &name)
{
    // QRect built from two corner points includes both of them, so the width is right - left + 1:
    // 20 to 119 gives a region 100 pixels wide.
    TQvObject *object = frame.AddRegionOfKind(
        TShapeSpec::FromRect(shapeKind, QRect(QPoint(left, top), QPoint(right, bottom))), objectKind, name);
    // This flag is program-wide rather than part of the frame, so it is put back to 0 after each
    // added object. Build puts objects on the second side by their x coordinates alone.
    TessaroGlobals().SecondSideShown = 0;
    return object;
}

// Counts the pixels of the area whose qGray is below 110. The weighting is 11 red, 16 green, 5
// blue over 32, so saturated colours can count as dark too: the red picture (200, 30, 30) has grey
// 88. The area is clipped to the image first, and one wholly outside gives 0.
int DarkPixels(const QImage &image, const QRect &area)
{
    int dark = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 110 ? 1 : 0;
    return dark;
}

// Compares channel by channel with the tolerance included: 200 against 230 passes at the default,
// 231 does not. Alpha is ignored.
bool Near(QRgb a, QRgb b, int tolerance = 30)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

class DevtoolRender : public TDesignTest {
protected:
    // Size of the item in pixels. It sets the placement on the sheet, the expected size of a
    // rendered side and the shift between the two sides, so the coordinates in Build must stay
    // inside it.
    static constexpr int W = 531, H = 295;

    // Every object kind on a two-sided item with a merge binding; the second side's regions are
    // kept mirrored about the page width, as the editor keeps them.
    void Build(TQvCustomFrame &frame, int pageWidth)
    {
        MakeDatabase("people");
        frame.HasDatabase = true;
        frame.DatabaseName = "people";
        AddShape(frame, skRectangle, okContour, 5, 5, 525, 290, "Contour0");
        AddShape(frame, skLine, okLine, 30, 270, 300, 270, "Line0");
        // AddShape returns the base type, so each static_cast here relies on the object kind
        // passed in the same call. Changing a kind without its cast would be undefined behaviour.
        auto *box = static_cast<TQvTextObject *>(AddShape(frame, skRectangle, okText, 30, 30, 230, 80, "Text0"));
        box->Info.Text = "In a box";
        box->Info.Alignment = 1;
        box->Info.Size = 20;
        auto *along = static_cast<TQvTextObject *>(AddShape(frame, skLine, okText, 30, 120, 300, 120, "Text1"));
        along->Info.Text = "Along a line";
        along->Info.Size = 20;
        auto *round = static_cast<TQvTextObject *>(AddShape(frame, skEllipse, okText, 320, 30, 500, 150, "Text2"));
        round->Info.Text = "Round and round";
        round->Info.Size = 16;
        round->TextOutMode = 1;
        QImage raster(40, 30, QImage::Format_RGB32);
        // One solid colour, so stretching 40 x 30 pixels into a region of another proportion
        // leaves the colour at its centre unchanged for the test to compare.
        raster.fill(qRgb(200, 30, 30));
        auto *photo = static_cast<TQvImageObject *>(AddShape(frame, skRectangle, okImage, 320, 170, 420, 250, "Image0"));
        photo->SetPictureFile(Picture("rose.png", raster), true);
        photo->SetStretchMode(stStretch);
        TEmfWriter writer(80, 40);
        writer.Dc().FillRect(0, 0, 80, 40, TBrush(MakeColorRef(20, 40, 220)));
        const QString emf = Folder.Path() + "pictures/sea.emf";
        // A failed ASSERT leaves only Build, which is why Build returns void. The caller would go
        // on and save a design without the objects that follow.
        ASSERT_TRUE(TSafeFileWriter::WriteWhole(emf, writer.Finish().SaveToBytes()));
        auto *drawing = static_cast<TQvImageObject *>(AddShape(frame, skRectangle, okImage, 430, 170, 510, 250, "Image1"));
        drawing->SetPictureFile(emf, true);
        drawing->SetStretchMode(stStretch);
        auto *calendar = AddShape(frame, skRectangle, okCalendar, 240, 200, 300, 250, "Calendar");
        // Count - 1 is the index of the region just added, so this call must come before the next
        // AddShape. The colour is in blue-green-red order: 0x00C0FF is red 255, green 192, blue 0,
        // which the front test looks for.
        calendar->SetFillColors(frame.Shapes->Count - 1, 0x00C0FF, -1);

        // Distance from a coordinate on the second side of the item to its place in the frame.
        // With a page 1240 wide, m is 1240 - 531 = 709, so Text3 spans x 739 to 939; the tests
        // subtract the same 709 to find it in the rendered back.
        const int m = pageWidth - W;
        auto *bound = static_cast<TQvTextObject *>(AddShape(frame, skRectangle, okText2, m + 30, 30, m + 230, 80, "Text3"));
        bound->Info.Text = "Anna";
        bound->Info.Size = 24;
        bound->Info.Alignment = 1;
        bound->Info.FromDatabase = 1;
        bound->Info.FieldName = "Name";
        auto *fill = AddShape(frame, skRoundRect, okImage2, m + 300, 150, m + 450, 250, "Image2");
        // In blue-green-red order these are pure green and pure blue. A mix of the two keeps green
        // plus blue near 255 and red at 0, so the test needs no exact colour.
        fill->SetFillColors(frame.Shapes->Count - 1, 0x00FF00, 0xFF0000);
    }

    // Saves the design in the editor's mode, reads it and saves it again to the same path.
    QByteArray SaveTwice(QByteArray *second)
    {
        const QString path = DesignPath();
        TRecordingSheet sheet;
        // One placement with its top left corner at (30, 30) and the item's own size, so a sheet
        // pixel is the item pixel plus 30 both ways.
        sheet.Items = {TSheetPlacement{30, 30, W, H, 0, -1}};
        {
            TQvCustomForm doc;
            doc.PageWidthMm = 210;
            doc.PageHeightMm = 297;
            doc.TwoSided = true;
            doc.SetZoom(1.0);
            Build(*doc.Frames[0], doc.Frames[0]->Shapes->FrameWidth);
            QString error;
            EXPECT_TRUE(doc.SaveToFile(&sheet, path, smEditor, &error)) << error.toStdString();
        }
        // Both saves go to the same path, so the first bytes have to be taken before the second
        // save replaces them.
        const QByteArray first = Folder.Read("designs/Card.shp");
        // A fresh form and sheet, so the second save can contain only what was read from the file,
        // placements included.
        TQvCustomForm read;
        TRecordingSheet readSheet;
        EXPECT_TRUE(read.LoadDocument(&readSheet, path, lmOpen));
        QString error;
        EXPECT_TRUE(read.SaveToFile(&readSheet, path, smEditor, &error)) << error.toStdString();
        *second = Folder.Read("designs/Card.shp");
        // The bounds come from the design as read, not from the numbers in Build, so the render
        // tests also depend on the regions surviving the save. Regions of both sides are in frame
        // coordinates.
        Bounds.clear();
        for (int i = 0; i < read.Frames[0]->GetRegionCount(); ++i)
            Bounds[read.Frames[0]->GetRegionName(i)] = read.Frames[0]->RegionBounds(i);
        return first;
    }

    QImage Render(const QStringList &arguments)
    {
        // The design and output paths go right after the command and the remaining arguments
        // follow: {"design-render", "0", "1"} runs as design-render, design, out.png, 0, 1. The
        // list must hold at least the command. The old picture is removed first, so a run that
        // writes nothing returns a null image instead of the previous one.
        const QString out = Folder.Path() + "out.png";
        QFile::remove(out);
        const TRun run = RunDevtool(QStringList{arguments.first(), DesignPath(), out} + arguments.mid(1));
        EXPECT_EQ(run.Status, 0) << run.Err.constData();
        return QImage(out);
    }

    // Filled by SaveTwice, which must run before a test looks up a region. Looking up an unknown
    // name adds an empty rectangle instead of failing.
    std::map<QString, QRect> Bounds;
};

TEST_F(DevtoolRender, EveryObjectKindRoundTripsAndRendersWhereItsRegionSays)
{
    QByteArray second;
    const QByteArray first = SaveTwice(&second);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(second.toHex(), first.toHex()) << "saved, read and saved again: the same bytes";
    // Saving puts copies of the pictures into an Image folder beside the design, with the design's
    // name in front: rose.png becomes Card_rose.png.
    EXPECT_TRUE(QFile::exists(Folder.Path() + "designs/Image/Card_rose.png"));
    EXPECT_TRUE(QFile::exists(Folder.Path() + "designs/Image/Card_sea.emf"));

    const QImage front = Render({"design-render"});
    ASSERT_EQ(front.size(), QSize(W, H));
    EXPECT_TRUE(Near(front.pixel(Bounds["Image0"].center()), qRgb(200, 30, 30))) << "the raster picture";
    EXPECT_TRUE(Near(front.pixel(Bounds["Image1"].center()), qRgb(20, 40, 220))) << "the metafile";
    EXPECT_TRUE(Near(front.pixel(Bounds["Calendar"].center()), qRgb(255, 192, 0))) << "the calendar's background";
    // The margin of 30 is needed for Text1, whose region is a line without height: its letters
    // stand outside the region's own bounds.
    for (const char *text : {"Text0", "Text1", "Text2"})
        EXPECT_GT(DarkPixels(front, Bounds[text].adjusted(-30, -30, 30, 30)), 30) << text;
    // The band is five rows high and about 270 columns long. Asking for just over 60 dark pixels
    // leaves room for the gaps of a perforation.
    EXPECT_GT(DarkPixels(front, Bounds["Line0"].adjusted(0, -2, 0, 2)), 60) << "the perforation line";
    // Covers x 30 to 279 and y 140 to 179: below Text1, above Line0 and left of Text2, so not one
    // dark pixel is allowed.
    EXPECT_EQ(DarkPixels(front, QRect(30, 140, 250, 40)), 0) << "nothing between the regions";
    EXPECT_EQ(front.pixel(400, 280) & 0xFFFFFF, 0xFFFFFFu);

    // The two optional arguments are the frame index and the side, so this is the second side of
    // frame 0.
    const QImage back = Render({"design-render", "0", "1"});
    ASSERT_EQ(back.size(), QSize(W, H));
    // Gives -709, which undoes the offset m from Build: Text3 moves from x 739 back to 30.
    const int shift = W - 1240;
    EXPECT_GT(DarkPixels(back, Bounds["Text3"].translated(shift, 0)), 30) << "the bound text";
    const QPoint fill = Bounds["Image2"].translated(shift, 0).center();
    EXPECT_GT(qGreen(back.pixel(fill)) + qBlue(back.pixel(fill)), 200) << "the gradient";
    // White paper would pass the sum above with 510, so it is the low red that tells the gradient
    // from an empty page.
    EXPECT_LT(qRed(back.pixel(fill)), 60);
    // On the back this point lies inside Image2's region, so red here would mean the front picture
    // was drawn over it.
    EXPECT_FALSE(Near(back.pixel(Bounds["Image0"].center()), qRgb(200, 30, 30))) << "no front picture on the back";
}

TEST_F(DevtoolRender, TheSheetShowsEveryPlacementAtItsPositionOnEitherFace)
{
    QByteArray second;
    SaveTwice(&second);
    const QImage page = Render({"design-sheet"});
    // The full page of 210 x 297 mm, not just the item: about 5.9 pixels to the millimetre.
    ASSERT_EQ(page.size(), QSize(1240, 1754));
    EXPECT_TRUE(Near(page.pixel(Bounds["Image0"].center() + QPoint(30, 30)), qRgb(200, 30, 30)));
    EXPECT_EQ(page.pixel(10, 10) & 0xFFFFFF, 0xFFFFFFu);
    const QImage back = Render({"design-sheet", "1"});
    ASSERT_EQ(back.size(), QSize(1240, 1754));
    // Turning the sheet over moves the placement from the left edge to the right one: 1240 - 30 -
    // 531 - 1 = 678. Only x is mirrored; the top stays at 30.
    const int left = 1240 - 30 - W - 1;
    const QPoint fill = Bounds["Image2"].translated(W - 1240 + left, 30).center();
    EXPECT_GT(qGreen(back.pixel(fill)) + qBlue(back.pixel(fill)), 200) << "the back mirrored about the page";
}

TEST_F(DevtoolRender, AThirtyTwoBitPictureLeavesOutItsClearPixelsInTheItemAndOnTheSheet)
{
    TQvCustomForm doc(true, [] { return std::unique_ptr<TQvCustomFrame>(std::make_unique<TWorkFrame>()); });
    doc.PageWidthMm = 210;
    doc.PageHeightMm = 297;
    doc.SetZoom(1.0);
    // 100 x 60 pixels at 32 bits: the left half clear blue, the right half opaque red.
    const int w = 100, h = 60;
    QByteArray bmp;
    // Bitmap files store numbers with the lowest byte first, so 54 is written as 36 00 00 00 in
    // hex.
    auto i32 = [&bmp](quint32 v) { for (int k = 0; k < 4; ++k) bmp.append(char((v >> (8 * k)) & 0xFF)); };
    auto i16 = [&bmp](quint16 v) { bmp.append(char(v & 0xFF)).append(char(v >> 8)); };
    bmp.append("BM");
    // File header of 14 bytes and info header of 40, so the pixels start at 54 and the file is 54
    // + 24000 bytes long. At 32 bits a row needs no padding. The positive height means rows from
    // the bottom up, which makes no difference here because all rows are alike.
    i32(54 + w * h * 4), i32(0), i32(54), i32(40), i32(w), i32(h), i16(1), i16(32), i32(0), i32(w * h * 4);
    i32(5906), i32(5906), i32(0), i32(0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool clear = x < w / 2;
            // The bytes are blue, green, red, alpha. The clear half is given a strong blue so that
            // drawing it without regard to alpha would show, where the test expects white.
            bmp.append(char(clear ? 255 : 0)).append(char(0)).append(char(clear ? 0 : 255)).append(char(clear ? 0 : 255));
        }
    const QString picture = Folder.Path() + "pictures/half.bmp";
    {
        // The block closes the file, so all bytes are on disk before SetPictureFile reads it.
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bmp);
    }
    // Corners 20 to 119 and 20 to 79 make a region of exactly 100 x 60, the size of the picture,
    // so its columns can be matched to the region's.
    auto *image = static_cast<TQvImageObject *>(AddShape(*doc.Frames[0], skRectangle, okImage, 20, 20, 119, 79, "Half"));
    image->SetPictureFile(picture, true);
    ASSERT_TRUE(image->Is32BitPicture());
    TRecordingSheet sheet;
    sheet.Items = {{300, 400, 200, 150, 0, -1}};
    ASSERT_TRUE(doc.SaveToFile(&sheet, DesignPath(), smEditor));

    const QImage item = Render({"design-render"});
    const QImage page = Render({"design-sheet"});
    ASSERT_FALSE(item.isNull());
    ASSERT_FALSE(page.isNull());
    TQvCustomForm read;
    TRecordingSheet placements;
    ASSERT_TRUE(read.LoadDocument(&placements, DesignPath(), lmOpen));
    const QRect region = read.Frames[0]->RegionBounds(0);
    const QPoint sheetOffset(placements.Items[0].Left, placements.Items[0].Top);
    // One point in each half: 20 is left of the middle at 50 and must be white, 80 is right of it
    // and must be red. The same points are checked on the sheet after adding the placement's
    // corner. The tolerance of 2 leaves no room for a blend of the halves.
    for (const QPoint at : {region.topLeft() + QPoint(20, 30), region.topLeft() + QPoint(80, 30)}) {
        const QRgb expected = at.x() - region.left() < w / 2 ? qRgb(255, 255, 255) : qRgb(255, 0, 0);
        EXPECT_TRUE(Near(item.pixel(at), expected, 2)) << "item " << std::hex << item.pixel(at);
        EXPECT_TRUE(Near(page.pixel(at + sheetOffset), expected, 2)) << "sheet " << std::hex << page.pixel(at + sheetOffset);
    }
}

TEST_F(DevtoolRender, FilesAndArgumentsItCannotUseGiveOneLineAndStatusOne)
{
    QByteArray second;
    SaveTwice(&second);
    QByteArray damaged = Folder.Read("designs/Card.shp");
    // Only the end is cut off, so the file still starts like a design and has to be reported as
    // damaged, not as some other kind of file.
    damaged.truncate(damaged.size() - 40);
    Folder.Write("designs/Damaged.shp", damaged);
    Folder.Write("designs/Plain.txt", "not a design");
    const QString out = Folder.Path() + "x.png";
    // Each row is a full command line and a piece of the message it must give. The rows that name
    // an output share one path, apart from the last, whose folder does not exist.
    const struct {
        QStringList Arguments;
        const char *Reason;
    } cases[] = {
        {{"design-render", Folder.Path() + "missing.shp", out}, "no such file"},
        {{"design-render", Folder.Path() + "designs/Damaged.shp", out}, "damaged"},
        {{"design-render", Folder.Path() + "designs/Plain.txt", out}, "not a design file"},
        {{"design-render", DesignPath(), out, "1"}, "no frame 1"},
        {{"design-render", DesignPath(), out, "0", "2"}, "SIDE"},
        {{"design-render", DesignPath()}, "usage"},
        {{"design-sheet", Folder.Path() + "designs/Plain.txt", out}, "not a design file"},
        {{"design-sheet", DesignPath(), out, "x"}, "SIDE"},
        {{"design-render", DesignPath(), Folder.Path() + "nofolder/x.png"}, "x.png"},
    };
    for (const auto &c : cases) {
        const TRun run = RunDevtool(c.Arguments);
        EXPECT_EQ(run.Status, 1) << c.Reason;
        EXPECT_TRUE(run.Err.contains(c.Reason)) << run.Err.constData();
        // Trimmed before splitting, because the newline at the end would otherwise count as an
        // extra, empty line. Qt's own QStandardPaths warnings are left out of the count.
        const QList<QByteArray> lines = run.Err.trimmed().split('\n');
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const QByteArray &l) { return !l.startsWith("QStandardPaths"); }), 1)
            << run.Err.constData();
        EXPECT_FALSE(QFile::exists(out)) << c.Reason;
    }
}

}   // namespace
