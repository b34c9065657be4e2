// The design preview graphic: the page fitted into a rectangle with its black bands, the frames
// drawn at their placements, the extraction in a folder of its own that the next load removes,
// and work copies kept apart from the open document's.
#include "ArchiveTestSupport.h"
#include "RenderTestSupport.h"

#include "document/archive/DesignArchive.h"
#include "document/archive/QvPictForm.h"

#include <QDir>
#include <QFile>
#include <QPainter>

namespace {

constexpr QRgb Red = 0xFF0000;

class QvPictFormTest : public TDesignTest {
protected:
    // An archive of a one-frame design on a page of w x h mm: a red picture region at
    // (10, 10)-(49, 29) in a frame placed at (30, 60), and a picture region showing photo.png.
    QString Archive(const QString &name, int widthMm, int heightMm)
    {
        TRenderDocument doc;
        doc.PageWidthMm = widthMm;
        doc.PageHeightMm = heightMm;
        doc.Orientation = widthMm > heightMm ? 1 : 0;
        AddRect(*doc.Frames[0], okImage, 10, 10, 49, 29, 0x0000FF);
        auto *photo = static_cast<TQvImageObject *>(AddRect(*doc.Frames[0], okImage, 60, 10, 99, 29));
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::green);
        photo->SetPictureFile(Picture("photo.png", picture), true);
        TRecordingSheet sheet;
        sheet.Items = {{30, 60, 200, 100, 0, -1}};
        const QString design = Folder.Path() + "designs/" + name + ".shp";
        EXPECT_TRUE(doc.SaveToFile(&sheet, design, smArchiveCopy));
        const QString archive = Folder.Path() + name + ".sha";
        WriteDesignArchive({design, Folder.Path() + "pictures/photo.png"}, archive);
        return archive;
    }

    static QImage Drawn(TQvPictForm &preview, int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QPainter painter(&image);
        preview.Draw(painter, QRect(0, 0, w, h));
        return image;
    }
    static QRgb At(const QImage &image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }
};

TEST_F(QvPictFormTest, APortraitAndALandscapePageFitTheSquareWithBlackBands)
{
    TQvPictForm preview;
    ASSERT_TRUE(preview.LoadFromFile(Archive("Portrait", 210, 297)));
    EXPECT_EQ(std::make_tuple(preview.PageWidthMM(), preview.PageHeightMM()), std::make_tuple(210, 297));
    EXPECT_EQ(preview.FrameCount(), 1);
    const QImage portrait = Drawn(preview, 300, 300);
    // round(210 x 300 / 297) = 212 wide, round(88 / 2) = 44 from the left.
    for (const int y : {0, 150, 299}) {
        EXPECT_EQ(At(portrait, 43, y), 0x000000u) << y;
        EXPECT_EQ(At(portrait, 44, y), 0xFFFFFFu) << y;
        EXPECT_EQ(At(portrait, 255, y), 0xFFFFFFu) << y;
        EXPECT_EQ(At(portrait, 256, y), 0x000000u) << y;
    }
    // The frame's red region at (40, 70)-(79, 89) of the page, scaled by 300 / 1754.
    const double s = 300 / (297 * 150 / 25.4);
    const QRect red = ColourBounds(portrait, Red);
    EXPECT_NEAR(red.left(), 44 + 40 * s, 1);
    EXPECT_NEAR(red.top(), 70 * s, 1);
    EXPECT_NEAR(red.right(), 44 + 78 * s, 2);
    const QRect photo = ColourBounds(portrait, 0x00FF00);
    EXPECT_NEAR(photo.left(), 44 + 90 * s, 1) << "the picture from the archive is shown";
    EXPECT_NEAR(photo.top(), 70 * s, 1);

    ASSERT_TRUE(preview.LoadFromFile(Archive("Landscape", 297, 210)));
    const QImage landscape = Drawn(preview, 300, 300);
    for (const int x : {0, 150, 299}) {
        EXPECT_EQ(At(landscape, x, 43), 0x000000u) << x;
        EXPECT_EQ(At(landscape, x, 44), 0xFFFFFFu) << x;
        EXPECT_EQ(At(landscape, x, 255), 0xFFFFFFu) << x;
        EXPECT_EQ(At(landscape, x, 256), 0x000000u) << x;
    }
    EXPECT_NEAR(ColourBounds(landscape, Red).top(), 44 + 70 * s, 1);
}

TEST_F(QvPictFormTest, NothingIsDrawnWithoutAPageOrWhileBlocked)
{
    TQvPictForm empty;
    EXPECT_EQ(At(Drawn(empty, 50, 50), 25, 25), 0x0000FFu);
    TQvPictForm preview;
    ASSERT_TRUE(preview.LoadFromFile(Archive("Portrait", 210, 297)));
    preview.DrawingBlocked = true;
    EXPECT_EQ(At(Drawn(preview, 50, 50), 25, 25), 0x0000FFu);
}

TEST_F(QvPictFormTest, EachLoadReplacesTheExtractionInAFolderOfItsOwn)
{
    const QString work = TessaroGlobals().Param.WorkFolder;
    // The open document's work copy of a picture of the same name.
    QImage own(8, 8, QImage::Format_RGB32);
    own.fill(Qt::yellow);
    ASSERT_TRUE(own.save(work + "photo.png"));
    const QByteArray ownBytes = ReadFileBytes(work + "photo.png");

    auto preview = std::make_unique<TQvPictForm>();
    ASSERT_TRUE(preview->LoadFromFile(Archive("First", 210, 297)));
    const QString first = preview->ExtractionFolder();
    EXPECT_TRUE(first.startsWith(work) && first != work) << first.toStdString();
    EXPECT_TRUE(QFileInfo(preview->ExtractedDesign()).isFile());
    EXPECT_EQ(ReadFileBytes(work + "photo.png"), ownBytes) << "the open document's copy is untouched";

    ASSERT_TRUE(preview->LoadFromFile(Archive("Second", 210, 297)));
    EXPECT_FALSE(QFileInfo::exists(first)) << "the first extraction went with the second load";
    const QString second = preview->ExtractionFolder();
    EXPECT_TRUE(QFileInfo(second + "Second.shp").isFile());

    QFile::resize(Folder.Path() + "Second.sha", 40);
    EXPECT_FALSE(preview->LoadFromFile(Folder.Path() + "Second.sha"));
    EXPECT_FALSE(QFileInfo::exists(second));
    preview.reset();
    EXPECT_EQ(QDir(work).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList()) << "nothing stays behind";
    EXPECT_EQ(ReadFileBytes(work + "photo.png"), ownBytes);
}

}   // namespace
