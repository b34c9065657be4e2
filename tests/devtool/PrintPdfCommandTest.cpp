// tessaro-devtool print-pdf DESIGN OUT.pdf [DPI], run as a developer runs it; its pages are
// rasterised with poppler's pdftoppm at 150 dots per inch, one pixel per design pixel.
#include "tests/devtool/DevtoolRun.h"
#include "tests/document/DesignTestSupport.h"

#include "foundation/pictures/BitmapSmart.h"

#include <QStandardPaths>

#include <climits>

namespace {

// Printing and rasterising whole pages at 300 dots per inch takes longer than the other commands.
constexpr int PrintTimeoutMs = 120000;

TRun RunPrintDevtool(const QStringList &arguments)
{
    return RunDevtool(arguments, PrintTimeoutMs);
}

constexpr QRgb Red = 0xFFD02020;
constexpr QRgb Blue = 0xFF2020D0;
constexpr QRgb Green = 0xFF20A040;
constexpr QRgb White = 0xFFFFFFFF;

bool Near(QRgb a, QRgb b, int tolerance = 40)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The colour of the design's palette nearest to the pixel: a viewer smooths the edges of
// stretched pictures, and an edge pixel counts for the side it is closer to.
QRgb Classify(QRgb pixel)
{
    static const QRgb palette[] = {Red, Blue, Green, White, 0xFF000000, 0xFF404040, 0xFF808080, 0xFFC0C0C0};
    QRgb best = palette[0];
    int bestDistance = INT_MAX;
    for (const QRgb c : palette) {
        const int d = (qRed(pixel) - qRed(c)) * (qRed(pixel) - qRed(c)) +
                      (qGreen(pixel) - qGreen(c)) * (qGreen(pixel) - qGreen(c)) +
                      (qBlue(pixel) - qBlue(c)) * (qBlue(pixel) - qBlue(c));
        if (d < bestDistance) {
            bestDistance = d;
            best = c;
        }
    }
    return best;
}

// The smallest rectangle holding every pixel of the palette colour.
QRect ColourBox(const QImage &image, QRgb colour)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Classify(image.pixel(x, y)) == colour)
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

void ExpectWithin(const QRect &actual, const QRect &expected, int pixels)
{
    EXPECT_NEAR(actual.left(), expected.left(), pixels);
    EXPECT_NEAR(actual.top(), expected.top(), pixels);
    EXPECT_NEAR(actual.right(), expected.right(), pixels);
    EXPECT_NEAR(actual.bottom(), expected.bottom(), pixels);
}

// Every sample point of the sheet that design-sheet renders has its colour in the printed page
// within two pixels: a grid over each object's rectangle, and every inked pixel of a text.
void ExpectPageMatchesSheet(const QImage &sheet, const QImage &page, const QList<QRect> &objects)
{
    auto foundNear = [&](QPoint p, QRgb colour) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const QPoint q = p + QPoint(dx, dy);
                if (page.rect().contains(q) && Classify(page.pixel(q)) == colour)
                    return true;
            }
        return false;
    };
    auto isInk = [](QRgb c) { return c != Red && c != Blue && c != Green && c != White; };
    for (const QRect &object : objects) {
        SCOPED_TRACE(testing::Message() << "object at " << object.x() << "," << object.y());
        QList<QPoint> samples;
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j)
                samples.append(QPoint(object.left() + 3 + (object.width() - 7) * i / 4,
                                      object.top() + 3 + (object.height() - 7) * j / 4));
        for (int y = object.top(); y <= object.bottom(); ++y)
            for (int x = object.left(); x <= object.right(); ++x)
                if (isInk(Classify(sheet.pixel(x, y))))
                    samples.append(QPoint(x, y));
        int missed = 0;
        for (const QPoint p : samples) {
            const QRgb want = Classify(sheet.pixel(p));
            const bool ok = isInk(want) ? foundNear(p, 0xFF000000) || foundNear(p, 0xFF404040) ||
                                              foundNear(p, 0xFF808080)
                                        : foundNear(p, want);
            if (!ok && ++missed <= 5)
                ADD_FAILURE() << "at " << p.x() << "," << p.y() << " the sheet has " << std::hex << want;
        }
        EXPECT_EQ(missed, 0) << "of " << samples.size() << " samples";
    }
}

class DevtoolPrintPdf : public TDesignTest {
protected:
    void SetUp() override
    {
        TDesignTest::SetUp();
        Pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        if (Pdftoppm.isEmpty())
            GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed; scripts/deps.sh installs it";
    }

    // A 32-bit picture: its left half opaque blue, its right half transparent.
    QString HalfTransparentPicture()
    {
        TBitmapSmart picture;
        EXPECT_TRUE(picture.Allocate(60, 40, 32));
        for (int y = 0; y < 40; ++y) {
            uchar *row = picture.Bitmap.Row(y);
            for (int x = 0; x < 60; ++x) {
                uchar *p = row + 4 * x;
                p[0] = qBlue(Blue);
                p[1] = qGreen(Blue);
                p[2] = qRed(Blue);
                p[3] = x < 30 ? 255 : 0;
            }
        }
        const QString path = Folder.Path() + "pictures/half.bmp";
        EXPECT_TRUE(picture.SaveFile(path, 32, 0));
        return path;
    }

    TQvImageObject *Fill(TQvCustomFrame &frame, uint8_t kind, float left, float top, float width, float height, QRgb colour,
                         const QString &name)
    {
        auto *object = static_cast<TQvImageObject *>(AddRegion(frame, skRectangle, kind, left, top, width, height, name));
        const TColorRef ref = TColorRef(qRed(colour)) | TColorRef(qGreen(colour)) << 8 | TColorRef(qBlue(colour)) << 16;
        object->SetFillColors(int(frame.Objects.size()) - 1, int32_t(ref), -1);
        return object;
    }

    // Two items on an A4 sheet: a red block under a half-transparent picture, and a green block
    // with a line of text; on the second side a blue block on the first item.
    void MakeDesign(bool twoSided)
    {
        TQvCustomForm doc;
        doc.PageWidthMm = 210;
        doc.PageHeightMm = 297;
        doc.TwoSided = twoSided;
        doc.Frames.push_back(doc.NewFrame());
        TQvCustomFrame &a = *doc.Frames[0];
        Fill(a, okImage, 5, 5, 50, 20, Red, "Red");   // (30, 30) 300 x 120 design pixels
        auto *picture = static_cast<TQvImageObject *>(AddRegion(a, skRectangle, okImage, 20, 10, 30, 20, "Half"));
        picture->SetPictureFile(HalfTransparentPicture(), true);
        picture->SetStretchMode(stStretch);
        // Second-side regions are kept as the back of the sheet shows them: from the right edge
        // of the page, here 60 design pixels into the back of the 450-pixel item.
        if (twoSided)
            Fill(a, okImage2, (1240 - 450 + 60) / 6.0f, 30, 20, 10, Blue, "Back");
        TQvCustomFrame &b = *doc.Frames[1];
        Fill(b, okImage, 2, 2, 40, 15, Green, "Green");
        auto *text = static_cast<TQvTextObject *>(AddRegion(b, skRectangle, okText, 2, 25, 60, 12, "Caption"));
        text->Info.Text = "Tessaro";
        TRecordingSheet sheet;
        sheet.Items = {TSheetPlacement{90, 120, 450, 300, 0, -1}, TSheetPlacement{660, 900, 420, 300, 0, -1}};
        ASSERT_TRUE(doc.SaveToFile(&sheet, DesignPath(), smEditor));
    }

    // The pages of the PDF at 150 dots per inch.
    QList<QImage> Rasterise(const QString &pdf)
    {
        const QString prefix = Folder.Path() + "page";
        const TRun run = RunProgram(Pdftoppm, {"-r", "150", "-png", pdf, prefix}, PrintTimeoutMs);
        EXPECT_EQ(run.Status, 0) << run.Err.constData();
        QList<QImage> pages;
        for (const QString &name : QDir(Folder.Path()).entryList({"page*.png"}, QDir::Files, QDir::Name))
            pages.append(QImage(Folder.Path() + name).convertToFormat(QImage::Format_RGB32));
        return pages;
    }

    QImage Sheet(int side)
    {
        const QString png = Folder.Path() + QStringLiteral("sheet%1.png").arg(side);
        const TRun run = RunPrintDevtool({"design-sheet", DesignPath(), png, QString::number(side)});
        EXPECT_EQ(run.Status, 0) << run.Err.constData();
        return QImage(png).convertToFormat(QImage::Format_RGB32);
    }

    // The objects of MakeDesign on the sheet, design pixels.
    static QList<QRect> FirstSideObjects()
    {
        return {QRect(120, 150, 300, 120), QRect(210, 180, 180, 120), QRect(672, 912, 240, 90),
                QRect(672, 1050, 360, 72)};
    }

    QString Pdftoppm;
};

} // namespace

TEST_F(DevtoolPrintPdf, PrintsEveryItemWhereTheSheetHasIt)
{
    MakeDesign(false);
    const QString pdf = Folder.Path() + "out.pdf";
    const TRun run = RunPrintDevtool({"print-pdf", DesignPath(), pdf});
    ASSERT_EQ(run.Status, 0) << run.Err.constData();
    const QList<QImage> pages = Rasterise(pdf);
    ASSERT_EQ(pages.size(), 1);
    const QImage &page = pages[0];
    // A4 chosen from the design's size (842 points high: one pixel more on a full page).
    EXPECT_EQ(page.width(), 1240);
    EXPECT_NEAR(page.height(), 1754, 1);

    // Item 0: the red block at (90 + 30, 120 + 30); the picture's opaque half covers part of
    // it from x = 90 + 120, its transparent half shows the red block and, below it, the page.
    ExpectWithin(ColourBox(page, Red), QRect(QPoint(120, 150), QPoint(419, 269)), 2);
    ExpectWithin(ColourBox(page, Blue), QRect(QPoint(210, 180), QPoint(299, 299)), 2);
    EXPECT_TRUE(Near(page.pixel(250, 220), Blue));
    EXPECT_TRUE(Near(page.pixel(350, 220), Red)) << std::hex << page.pixel(350, 220);     // through the picture
    EXPECT_TRUE(Near(page.pixel(350, 290), White)) << std::hex << page.pixel(350, 290);   // the page through it
    // Item 1: the green block at (660 + 12, 900 + 12), the text below it.
    ExpectWithin(ColourBox(page, Green), QRect(QPoint(672, 912), QPoint(911, 1001)), 2);
    const QRect ink = ColourBox(page.copy(QRect(660, 1040, 420, 100)), 0xFF000000);
    EXPECT_FALSE(ink.isEmpty());

    ExpectPageMatchesSheet(Sheet(0), page, FirstSideObjects());
}

TEST_F(DevtoolPrintPdf, ATwoSidedDesignPrintsTheSecondSideMirroredOnAPageOfItsOwn)
{
    MakeDesign(true);
    const QString pdf = Folder.Path() + "out.pdf";
    const TRun run = RunPrintDevtool({"print-pdf", DesignPath(), pdf, "150"});
    ASSERT_EQ(run.Status, 0) << run.Err.constData();
    const QList<QImage> pages = Rasterise(pdf);
    ASSERT_EQ(pages.size(), 2);
    // The first side has no trace of the second side's block, the second side none of the first.
    EXPECT_TRUE(ColourBox(pages[0], Red).isValid());
    EXPECT_FALSE(ColourBox(pages[1], Red).isValid());
    EXPECT_FALSE(ColourBox(pages[1], Green).isValid());
    // Item 0 lies at 1240 - 90 - 450 = 700 on the back of the sheet; its block at (60, 180).
    ExpectWithin(ColourBox(pages[1], Blue), QRect(QPoint(760, 300), QPoint(879, 359)), 2);

    ExpectPageMatchesSheet(Sheet(0), pages[0], FirstSideObjects());
    ExpectPageMatchesSheet(Sheet(1), pages[1], {QRect(760, 300, 120, 60)});
}

TEST_F(DevtoolPrintPdf, AnItemLargerThanAnyPaperIsShrunkOntoThePage)
{
    TQvCustomForm doc;
    doc.PageWidthMm = 600;   // no paper of the table: the printer's A4 stays
    doc.PageHeightMm = 900;
    Fill(*doc.Frames[0], okImage, 0, 0, 300, 250, Green, "Poster");   // 1800 x 1500 design pixels
    TRecordingSheet sheet;
    sheet.Items = {TSheetPlacement{30, 30, 1800, 1500, 0, -1}};
    ASSERT_TRUE(doc.SaveToFile(&sheet, DesignPath(), smEditor));
    const QString pdf = Folder.Path() + "out.pdf";
    const TRun run = RunPrintDevtool({"print-pdf", DesignPath(), pdf, "150"});
    ASSERT_EQ(run.Status, 0) << run.Err.constData();
    const QList<QImage> pages = Rasterise(pdf);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0].width(), 1240);
    // Shrunk by min(1240 / 1810, 1754 / 1510) to fit the paper with a little room, its corner
    // kept at (30, 30): the page cuts off what then lies past its edge.
    const double f = 1240.0 / 1810.0;
    const QRect shrunk(30, 30, qRound(1800 * f), qRound(1500 * f));
    ExpectWithin(ColourBox(pages[0], Green), shrunk.intersected(pages[0].rect()), 3);
    EXPECT_GT(shrunk.right(), pages[0].width());
}

TEST_F(DevtoolPrintPdf, RefusesWhatItCannotPrintWithOneLine)
{
    ASSERT_TRUE(Folder.Write("designs/broken.shp", QByteArray("\x09\0\0\0Zelvarine", 13) + QByteArray(40, '\xff')));
    ASSERT_TRUE(Folder.Write("designs/other.shp", "not a design"));
    MakeDesign(false);
    const QString pdf = Folder.Path() + "out.pdf";
    const struct {
        QStringList Args;
        const char *Reason;
    } cases[] = {
        {{"print-pdf", DesignPath("missing.shp"), pdf}, "no such file"},
        {{"print-pdf", DesignPath("other.shp"), pdf}, "not a design file"},
        {{"print-pdf", DesignPath("broken.shp"), pdf}, "broken.shp"},
        {{"print-pdf", DesignPath(), pdf, "0"}, "DPI must be"},
        {{"print-pdf", DesignPath(), pdf, "300dpi"}, "DPI must be"},
        {{"print-pdf", DesignPath(), Folder.Path() + "no/such/folder/out.pdf"}, "out.pdf"},
        {{"print-pdf", DesignPath()}, "usage"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        const TRun run = RunPrintDevtool(c.Args);
        EXPECT_EQ(run.Status, 1);
        EXPECT_TRUE(run.Err.contains(c.Reason)) << run.Err.constData();
    }
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

TEST_F(DevtoolPrintPdf, ATurnedItemPrintsAsTheSheetShowsIt)
{
    TQvCustomForm doc;
    doc.PageWidthMm = 210;
    doc.PageHeightMm = 297;
    TQvCustomFrame &frame = *doc.Frames[0];
    Fill(frame, okImage, 5, 5, 30, 10, Red, "Red");      // (30, 30) 180 x 60
    Fill(frame, okImage, 5, 30, 10, 15, Blue, "Blue");   // (30, 180) 60 x 90
    TRecordingSheet sheet;
    sheet.Items = {TSheetPlacement{200, 300, 300, 450, 90, -1}};   // a 450 x 300 item turned
    ASSERT_TRUE(doc.SaveToFile(&sheet, DesignPath(), smEditor));
    const QString pdf = Folder.Path() + "out.pdf";
    const TRun run = RunPrintDevtool({"print-pdf", DesignPath(), pdf});
    ASSERT_EQ(run.Status, 0) << run.Err.constData();
    const QList<QImage> pages = Rasterise(pdf);
    ASSERT_EQ(pages.size(), 1);
    const QImage sheetImage = Sheet(0);
    const QRect red = ColourBox(sheetImage, Red), blue = ColourBox(sheetImage, Blue);
    ASSERT_TRUE(red.isValid() && blue.isValid());
    EXPECT_GT(red.height(), red.width());   // turned on the sheet
    ExpectPageMatchesSheet(sheetImage, pages[0], {red, blue});
}
