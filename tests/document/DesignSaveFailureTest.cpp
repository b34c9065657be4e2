// A design saved where it cannot be written whole (a full disk, a read-only folder): the save
// reports failure and the old design and its pictures stay as they were.
#include "DesignTestSupport.h"

#include "tests/imaging/FileSizeLimit.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class DesignSaveFailureTest : public TDesignTest {
protected:
    // Saves a design with one picture and keeps the bytes of the design and of its picture.
    void SaveGood(TQvCustomForm &doc)
    {
        FillEveryKind(*doc.Frames[0]);
        QString error;
        ASSERT_TRUE(doc.SaveToFile(nullptr, DesignPath(), smEditor, &error)) << error.toStdString();
        Design = Folder.Read("designs/Card.shp");
        Rose = Folder.Read("designs/Image/Card_rose.png");
        ASSERT_FALSE(Rose.isEmpty());
    }
    // The document changed: a new text, and the picture edited under the same name.
    void Change(TQvCustomForm &doc)
    {
        static_cast<TQvTextObject *>(doc.Frames[0]->Object(2))->Info.Text = QString(4000, u'x');
        QImage edited(60, 50, QImage::Format_RGB32);
        edited.fill(qRgb(10, 200, 10));
        auto *photo = static_cast<TQvImageObject *>(doc.Frames[0]->Object(6));
        photo->SetPictureFile(Picture("rose.png", edited), true);
    }
    void ExpectOldDesignWhole()
    {
        EXPECT_EQ(Folder.Read("designs/Card.shp"), Design);
        EXPECT_EQ(Folder.Read("designs/Image/Card_rose.png"), Rose) << "the old design's picture";
        const QStringList left = QDir(Folder.Path() + "designs").entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left, QStringList{"Card.shp"}) << "no temporary file left beside it";
        const QStringList pictures = QDir(Folder.Path() + "designs/Image").entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(pictures, QStringList{"Card_rose.png"});
    }

    QByteArray Design, Rose;
};

TEST_F(DesignSaveFailureTest, AFullDiskFailsTheSaveAndKeepsTheOldDesignAndPictures)
{
    TQvCustomForm doc;
    SaveGood(doc);
    Change(doc);
    // Room for the pictures but not for the design.
    const qint64 room = std::max<qint64>(Design.size(), 2000);
    QString error;
    bool saved = true;
    {
        TFileSizeLimit limit(rlim_t(room + 100));
        saved = doc.SaveToFile(nullptr, DesignPath(), smEditor, &error);
    }
    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.isEmpty());
    ExpectOldDesignWhole();

    // With room again the same document saves.
    ASSERT_TRUE(doc.SaveToFile(nullptr, DesignPath(), smEditor, &error)) << error.toStdString();
    EXPECT_NE(Folder.Read("designs/Image/Card_rose.png"), Rose);
}

TEST_F(DesignSaveFailureTest, AReadOnlyFolderFailsTheSaveAndKeepsTheOldDesignAndPictures)
{
    TQvCustomForm doc;
    SaveGood(doc);
    Change(doc);
    const QByteArray designs = QFile::encodeName(Folder.Path() + "designs");
    const QByteArray images = QFile::encodeName(Folder.Path() + "designs/Image");
    ASSERT_EQ(chmod(designs.constData(), 0555), 0);
    ASSERT_EQ(chmod(images.constData(), 0555), 0);
    // The superuser writes anywhere: the save then runs as an ordinary user, who can reach the
    // folders but not write them.
    const bool root = geteuid() == 0;
    const QByteArray top = QFile::encodeName(Folder.Path());
    if (root) {
        ASSERT_EQ(chmod(top.constData(), 0755), 0);
        ASSERT_EQ(chmod(QFile::encodeName(Folder.Path() + "pictures").constData(), 0755), 0);
        ASSERT_EQ(seteuid(65534), 0);
    }
    QString error;
    const bool saved = doc.SaveToFile(nullptr, DesignPath(), smEditor, &error);
    if (root) {
        ASSERT_EQ(seteuid(0), 0);
    }
    chmod(designs.constData(), 0755);
    chmod(images.constData(), 0755);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.isEmpty());
    ExpectOldDesignWhole();
}

}   // namespace
