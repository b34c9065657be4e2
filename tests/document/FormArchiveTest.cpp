// A design packed into an archive from the open document and opened again from what the archive
// unpacked: the real path from the design file to the archive and back.
#include "document/archive/DesignArchive.h"
#include "document/archive/FormArchiveSource.h"
#include "document/archive/UnpackedDesign.h"
#include "foundation/pictures/BitmapSmart.h"
#include "platform/rt/Paths.h"
#include "platform/rt/WorkFolder.h"
#include "tests/document/ArchiveTestSupport.h"
#include "tests/document/DesignTestSupport.h"

namespace {

class FormArchiveTest : public TDesignTest {
protected:
    void SetUp() override
    {
        TDesignTest::SetUp();
        SetWorkFolderBase(Folder.Path() + "private/");
    }
    void TearDown() override
    {
        SetWorkFolderBase(QString());
        TDesignTest::TearDown();
    }
};

TEST_F(FormArchiveTest, PackedDesignOpensFromTheUnpackedFolderWithItsPicture)
{
    {
        TQvCustomForm saved;
        FillEveryKind(*saved.Frame(0));
        ASSERT_TRUE(saved.SaveToFile(nullptr, DesignPath(), smEditor));
    }
    TQvCustomForm open;
    ASSERT_TRUE(open.LoadDocument(nullptr, DesignPath(), lmOpen));
    TFormArchiveSource source(open, nullptr, Folder.Path() + "designs/");
    PackDesignArchive(source, Folder.Path() + "Out/Packed");
    const QString archive = Folder.Path() + "Out/packed.sha";
    ASSERT_TRUE(QFileInfo::exists(archive));

    QString design, document, error;
    ASSERT_TRUE(UnpackDesignArchive(archive, Folder.Path() + "unpacked", design, document, &error)) << qPrintable(error);
    EXPECT_EQ(design, Folder.Path() + "unpacked/packed.shp");
    const QStringList files = FilesBelow(Folder.Path() + "unpacked");
    ASSERT_EQ(files.size(), 2) << qPrintable(files.join(' '));
    EXPECT_TRUE(files[0].startsWith("Image/") && files[0].endsWith("rose.png")) << qPrintable(files[0]);
    // The unpacked design file is the archive copy the document wrote into the work folder.
    EXPECT_EQ(ReadFileBytes(design), ReadFileBytes(TessaroGlobals().Param.WorkFolder + "packed.shp"));

    // Nothing but the unpacked folder has the picture now.
    QDir(Folder.Path() + "designs/Image").removeRecursively();
    QFile::remove(Folder.Path() + "pictures/rose.png");
    DeleteFilesByMask(TessaroGlobals().Param.WorkFolder, "*.png");
    TQvCustomForm reopened;
    ASSERT_TRUE(LoadUnpackedDesign(reopened, nullptr, design, lmOpen));
    const TQvImageObject *photo = nullptr;
    for (const auto &object : reopened.Frame(0)->Objects)
        if (auto *image = dynamic_cast<const TQvImageObject *>(object.get()); image && !image->GetPictureFile().isEmpty())
            photo = image;
    ASSERT_NE(photo, nullptr);
    ASSERT_TRUE(photo->Info.Raster);
    EXPECT_EQ(photo->Info.Raster->GetWidth(), 40);
    EXPECT_EQ(FilesBelow(PrivateWorkFolder()), QStringList());   // the buffer file is gone
}

TEST_F(FormArchiveTest, PictureNamedOutsideTheUnpackedFolderIsLeftOut)
{
    QImage raster(8, 6, QImage::Format_RGB32);
    raster.fill(qRgb(10, 200, 10));
    const QString outside = Picture("private-photo.png", raster);
    {
        // Template variants keep a picture's full path in its record.
        TQvCustomForm saved;
        auto *photo = static_cast<TQvImageObject *>(AddRegion(*saved.Frame(0), skRectangle, okImage, 5, 5, 20, 15, "Image0"));
        photo->SetPictureFile(outside, true);
        ASSERT_TRUE(saved.SaveToFile(nullptr, DesignPath(), smTemplateVariants));
    }
    ASSERT_TRUE(ReadFileBytes(DesignPath()).contains("private-photo.png"));
    const QString archive = Folder.Path() + "hostile.sha";
    WriteDesignArchive({DesignPath()}, archive);
    QString design, document;
    ASSERT_TRUE(UnpackDesignArchive(archive, Folder.Path() + "unpacked", design, document));
    DeleteFilesByMask(TessaroGlobals().Param.WorkFolder, "*.*");

    TQvCustomForm reopened;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(LoadUnpackedDesign(reopened, nullptr, design, lmOpen));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("private-photo.png"), std::string::npos) << said;
    const auto *photo = dynamic_cast<const TQvImageObject *>(reopened.Frame(0)->Objects.at(0).get());
    ASSERT_NE(photo, nullptr);
    EXPECT_TRUE(photo->GetPictureFile().isEmpty());
    EXPECT_FALSE(photo->Info.Raster);
    EXPECT_EQ(FilesBelow(TessaroGlobals().Param.WorkFolder), QStringList());   // nothing copied
    // The same design read as an ordinary design file still finds its picture.
    TQvCustomForm ordinary;
    ASSERT_TRUE(ordinary.LoadDocument(nullptr, design, lmOpen));
    EXPECT_FALSE(dynamic_cast<const TQvImageObject *>(ordinary.Frame(0)->Objects.at(0).get())->GetPictureFile().isEmpty());
}

}  // namespace
