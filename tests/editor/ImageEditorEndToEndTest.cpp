// End to end: Tessaro's bridge loads the built image editor from the program folder and hands
// it the picture of a picture object of the open design; a command of the editor changes it.
// Yes to the save question saves into the handed file, the callback reports 1, the object
// takes the edited copy and an undo snapshot is taken; No leaves the picture as it was and the
// callback reports 0.
#include "editor/WorkWithEditImage.h"
#include "imageeditor/app/FormMain.h"
#include "imageeditor/core/ActionObject.h"
#include "platform/imaging/LBitmap.h"
#include "platform/rt/Paths.h"
#include "tests/document/WorkFormTestSupport.h"
#include "tests/imageeditor_app/EditorTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>

namespace {

// Runs the real editor inside the test process, where its main window can be found among the
// application's top-level widgets and commanded directly. EditAndChange starts the editor and
// inverts the picture; the test then queues the dialog answers, closes the window and waits until
// Bridge.Finished has filled Answers. That entry is the signal that the object's file, the copy
// and the undo count are settled.
const QString ProgramFolder = QStringLiteral(TESSARO_PROGRAM_FOLDER);

TFormMain *EditorMainWindow()
{
    // A closed window can stay in this list until it is deleted, so visibility is tested as well;
    // a null result means that no editor is on screen.
    for (QWidget *W : QApplication::topLevelWidgets())
        if (auto *Main = qobject_cast<TFormMain *>(W); Main && Main->isVisible())
            return Main;
    return nullptr;
}

class ImageEditorEndToEnd : public TWorkFormTest {
protected:
    void SetUp() override
    {
        TWorkFormTest::SetUp();
        RegisterActionClass<TTestInvertAction>(QStringLiteral("TTestInvertAction"));
        Host.show();
        Bridge.HideHost = [this] { Host.hide(); };
        Bridge.ShowHost = [this] { Host.show(); };
        Bridge.Finished = [this](bool Answer) { Answers.push_back(Answer); };
        TWorkFrame &Frame = *Doc().CurrentWorkFrame();
        Image = static_cast<TQvImageObject *>(AddRegion(Frame, skRectangle, okImage, 5, 5, 20, 15, "Image0"));
        // The design may already hold other regions, so the new image is taken as the last one:
        // with three regions, index 2.
        Frame.Shapes->CurrentShape = Frame.GetRegionCount() - 1;
        QImage Photo(24, 16, QImage::Format_RGB32);
        Photo.fill(QColor(30, 160, 90));
        Source = Picture("photo.png", Photo);
        Image->SetPictureFile(Source, true);
        // Kept so that the tests can show the original file is byte for byte the same after an
        // edit.
        SourceBytes = Folder.Read("pictures/photo.png");
    }
    void TearDown() override
    {
        // A test that stopped at a failed ASSERT may leave the editor open, so it is closed while
        // the design still exists.
        Bridge.CloseImageEditor();
        TWorkFormTest::TearDown();
    }
    // Starts the editor on the object's picture and changes it there; the editor's main window.
    TFormMain *EditAndChange()
    {
        // ASSERT needs a void function, so failures are merely recorded here and the caller has to
        // check the returned window for null.
        EXPECT_TRUE(Bridge.LoadImageEditorPlugin(ProgramFolder, ProgramFolder + "Interf/", 0));
        Bridge.EditCurrentImage();
        EXPECT_FALSE(Host.isVisible());
        TFormMain *Main = EditorMainWindow();
        EXPECT_NE(Main, nullptr);
        if (Main) {
            EXPECT_TRUE(Main->RunNonMouseAction("TTestInvertAction"));
        }
        return Main;
    }
    void WaitForTheEditorToClose()
    {
        QElapsedTimer Clock;
        Clock.start();
        // Stops at the first answer or after five seconds. The callers check Answers afterwards,
        // so a timeout shows up as a failure. An answer left from an earlier edit would end the
        // wait at once.
        while (Answers.empty() && Clock.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    QWidget Host;
    TImageEditorBridge Bridge;
    TQvImageObject *Image = nullptr;
    QString Source;
    QByteArray SourceBytes;
    std::vector<bool> Answers;
};

TEST_F(ImageEditorEndToEnd, YesTakesTheEditedCopyWithAnUndoSnapshot)
{
    const int Snapshots = Doc().UndoCount;
    TFormMain *Main = EditAndChange();
    ASSERT_NE(Main, nullptr);
    const QString Copy = Bridge.EditFile();
    ASSERT_NE(Copy, Source);
    // The save question comes up inside close(), so its answer has to be queued beforehand.
    Dialogs.QueueAnswer(IDYES);
    Main->close();
    WaitForTheEditorToClose();
    ASSERT_EQ(Answers, std::vector<bool>{true});
    EXPECT_TRUE(Host.isVisible());
    EXPECT_EQ(EditorMainWindow(), nullptr);
    EXPECT_EQ(Image->GetPictureFile(), Copy);
    // Inverting the source colour (30, 160, 90) gives (225, 95, 165); PNG is lossless, so the
    // match is exact.
    EXPECT_EQ(QImage(Copy).pixelColor(4, 4), QColor(255 - 30, 255 - 160, 255 - 90));
    EXPECT_EQ(Doc().UndoCount, Snapshots + 1);
    EXPECT_EQ(Folder.Read("pictures/photo.png"), SourceBytes);
}

TEST_F(ImageEditorEndToEnd, SaveAndCloseReportsTheChangeAndTheObjectTakesTheEditedCopy)
{
    TFormMain *Main = EditAndChange();
    ASSERT_NE(Main, nullptr);
    const QString Copy = Bridge.EditFile();
    // The save dialog is answered with the handed file's own name, so the change lands where the
    // bridge looks for it.
    Dialogs.QueueSaveFile(Copy);
    EXPECT_TRUE(Main->RunNonMouseAction("TFileSaveCloseAction"));
    Main->FileExit1();
    WaitForTheEditorToClose();
    ASSERT_EQ(Answers, std::vector<bool>{true});
    EXPECT_EQ(Image->GetPictureFile(), Copy);
    EXPECT_EQ(QImage(Copy).pixelColor(4, 4), QColor(255 - 30, 255 - 160, 255 - 90));
    EXPECT_EQ(Folder.Read("pictures/photo.png"), SourceBytes);
}

TEST_F(ImageEditorEndToEnd, AnUndoAfterASecondEditBringsTheFirstEditedPictureBack)
{
    // Clears Answers first, since WaitForTheEditorToClose would otherwise return on the answer of
    // the edit before. An ASSERT in here leaves just the lambda.
    const auto EditAndKeep = [this] {
        Answers.clear();
        TFormMain *Main = EditAndChange();
        ASSERT_NE(Main, nullptr);
        Dialogs.QueueAnswer(IDYES);
        Main->close();
        WaitForTheEditorToClose();
        ASSERT_EQ(Answers, std::vector<bool>{true});
    };
    EditAndKeep();
    const QString First = Image->GetPictureFile();
    const auto Bytes = [](const QString &Path) {
        QFile File(Path);
        return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
    };
    const QByteArray FirstBytes = Bytes(First);
    ASSERT_FALSE(FirstBytes.isEmpty());
    EditAndKeep();
    const int Position = Doc().UndoPosition;
    TWorkForm::UndoLastChange(Doc());
    ASSERT_EQ(Doc().UndoPosition, Position + 1);
    // Fetched from the frame again instead of through Image, so the check holds even if the undo
    // replaced the objects.
    auto *Restored = dynamic_cast<TQvImageObject *>(Doc().CurrentWorkFrame()->Object(Doc().CurrentWorkFrame()->GetRegionCount() - 1));
    ASSERT_NE(Restored, nullptr);
    EXPECT_EQ(Restored->GetPictureFile(), First);
    // The second edit must work on a copy of its own. Had it written into the first one, the undo
    // would restore the right name with the wrong picture.
    EXPECT_EQ(Bytes(First), FirstBytes);
}

TEST_F(ImageEditorEndToEnd, NoKeepsThePictureAndReportsNoChange)
{
    const int Snapshots = Doc().UndoCount;
    TFormMain *Main = EditAndChange();
    ASSERT_NE(Main, nullptr);
    const QString Copy = Bridge.EditFile();
    Dialogs.QueueAnswer(IDNO);
    Main->close();
    WaitForTheEditorToClose();
    ASSERT_EQ(Answers, std::vector<bool>{false});
    EXPECT_TRUE(Host.isVisible());
    EXPECT_EQ(Image->GetPictureFile(), Source);
    // With No the copy has no further use and is removed, and no undo step is added for an edit
    // that changed nothing.
    EXPECT_FALSE(QFile::exists(Copy));
    EXPECT_EQ(Folder.Read("pictures/photo.png"), SourceBytes);
    EXPECT_EQ(Doc().UndoCount, Snapshots);
}

TEST_F(ImageEditorEndToEnd, AFailedSaveIsReportedAndTheEditorStaysUntilTheUserGivesUp)
{
    TFormMain *Main = EditAndChange();
    ASSERT_NE(Main, nullptr);
    const QString Copy = Bridge.EditFile();
    // The handed file cannot be replaced: a folder has taken its name.
    ASSERT_TRUE(QFile::remove(Copy));
    // A folder under the copy's name makes the save fail whatever rights the user running the
    // tests has.
    ASSERT_TRUE(QDir().mkdir(Copy));
    // Compared after the failed save, to notice a temporary file left beside the target.
    const QStringList Before = QDir(ExtractFilePath(Copy)).entryList(QDir::Files);
    // Answers are used in order: this one for the save question, the next for the error message
    // that follows it.
    Dialogs.QueueAnswer(IDYES);
    Dialogs.QueueAnswer(IDOK);   // the save error
    Main->close();
    ASSERT_EQ(Dialogs.Questions().size(), 2u);
    EXPECT_EQ(Dialogs.Questions()[1].Text, "Could not save file.");
    EXPECT_TRUE(Main->isVisible());
    EXPECT_FALSE(Host.isVisible());
    // A failed save must not count as an end: no answer is reported, the host stays hidden and the
    // change can still be saved or dropped.
    EXPECT_TRUE(Answers.empty());
    EXPECT_EQ(QDir(ExtractFilePath(Copy)).entryList(QDir::Files), Before);   // nothing half-written
    Dialogs.QueueAnswer(IDNO);
    Main->close();
    WaitForTheEditorToClose();
    EXPECT_EQ(Answers, std::vector<bool>{false});
    EXPECT_TRUE(Host.isVisible());
    EXPECT_EQ(Image->GetPictureFile(), Source);
    EXPECT_EQ(Folder.Read("pictures/photo.png"), SourceBytes);
    QDir().rmdir(Copy);
}

TEST_F(ImageEditorEndToEnd, APictureTheEditorCannotOpenBringsTheHostBackUnchanged)
{
    // The file begins with the PNG signature but has no valid image data after it, so it looks
    // like a PNG and fails on reading.
    ASSERT_TRUE(Folder.Write("pictures/damaged.png", "\x89PNG\r\n\x1a\n and then nothing"));
    Image->SetPictureFile(Folder.File("pictures/damaged.png"), false);
    ASSERT_TRUE(Bridge.LoadImageEditorPlugin(ProgramFolder, ProgramFolder + "Interf/", 0));
    Dialogs.QueueAnswer(IDOK);   // the editor cannot read it
    Bridge.EditCurrentImage();
    ASSERT_EQ(Dialogs.Questions().size(), 1u);
    EXPECT_TRUE(Dialogs.Questions()[0].Text.contains(ExtractFileName(Bridge.EditFile())));
    TFormMain *Main = EditorMainWindow();
    ASSERT_NE(Main, nullptr);
    // The editor is up but holds no document, so closing it raises no save question and reports no
    // change.
    EXPECT_EQ(Main->DocumentWindow(), nullptr);
    Main->close();
    WaitForTheEditorToClose();
    EXPECT_EQ(Answers, std::vector<bool>{false});
    EXPECT_TRUE(Host.isVisible());
    // The object is pointed back at the damaged file itself; failing to open a picture does not
    // clear it.
    EXPECT_EQ(Image->GetPictureFile(), Folder.File("pictures/damaged.png"));
}

} // namespace
