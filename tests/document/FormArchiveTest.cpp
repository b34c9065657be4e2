// A design packed into an archive from the open document and opened again from what the archive
// unpacked: the real path from the design file to the archive and back.
#include "document/archive/DesignArchive.h"
#include "document/archive/FormArchiveSource.h"
#include "foundation/BitmapSmart.h"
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
    ASSERT_TRUE(reopened.LoadDocument(nullptr, design, lmOpen));
    const TQvImageObject *photo = nullptr;
    for (const auto &object : reopened.Frame(0)->Objects)
        if (auto *image = dynamic_cast<const TQvImageObject *>(object.get()); image && !image->GetPictureFile().isEmpty())
            photo = image;
    ASSERT_NE(photo, nullptr);
    ASSERT_TRUE(photo->Info.Raster);
    EXPECT_EQ(photo->Info.Raster->GetWidth(), 40);
    EXPECT_EQ(FilesBelow(PrivateWorkFolder()), QStringList());   // the buffer file is gone
}

}  // namespace
