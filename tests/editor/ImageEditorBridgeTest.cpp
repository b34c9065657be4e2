// The bridge to the image editor, against the stub plug-in that records its calls: the order of
// the calls, the closing only from the timer after the callback, what comes back into the
// picture object, and each way the editor can fail to start.
#include "document/frame/WorkFrame.h"
#include "editor/CursorUtil.h"
#include "editor/PluginCall.h"
#include "editor/WorkWithEditImage.h"
#include "platform/rt/Paths.h"
#include "tests/document/DesignTestSupport.h"
#include "tests/plugin_stub/StubControls.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFile>

namespace {

// Drives the image editor bridge and the general plug-in caller while the test plays the user. The
// fixture writes the editor's path into an ini file and gives an image object a picture; the test
// starts an edit, alters the copy the stub received and ends it with Finish, 1 for changed and 0
// for unchanged. The final state arrives from a timer, so a test has to run the event loop with
// Wait before it checks the answers or the object.
const QString StubProgram = QStringLiteral(TESSARO_STUB_PROGRAM_DIR);

// The stub of the program folder the tests' host uses.
struct TStub : TStubControls {
    // This has to be the library file the bridge loads too: a shared library is loaded once per
    // process, so both sides then see the same recorded calls.
    TStub() { Load(StubProgram + "Plugins/Stub/StubPlugin.so"); }
};

// The smallest document an edit can run on: one frame, and a counter in place of real undo
// snapshots that shows how often a change was recorded.
class TFrameDocument : public TImageEditDocument {
public:
    TWorkFrame *CurrentFrame() override { return &Frame; }
    void TakeSnapshot() override { ++Snapshots; }
    TWorkFrame Frame;
    int Snapshots = 0;
};

class ImageEditorBridge : public TDesignTest {
protected:
    void SetUp() override
    {
        TDesignTest::SetUp();
        // The recorded calls live in the library and can outlast a single test, so each test
        // starts by clearing them.
        Stub.Reset();
        Bridge.HideHost = [this] { HostHidden = true; };
        Bridge.ShowHost = [this] { HostHidden = false; };
        Bridge.Finished = [this](bool Answer) { Answers.push_back(Answer); };
        Image = static_cast<TQvImageObject *>(AddRegion(Doc.Frame, skRectangle, okImage, 5, 5, 20, 15, "Image0"));
        // EditCurrentImage is given just the document, so the object to edit is chosen through the
        // frame's current shape; index 0 is the image added above.
        Doc.Frame.Shapes->CurrentShape = 0;
    }
    void WriteList(const QString &Value)
    {
        // A failing ASSERT leaves this helper but not its caller, and it compiles here because the
        // function returns void.
        ASSERT_TRUE(Folder.Write("Interf/ProgrammMeneger.ini", ("[programms]\nEdit Image=" + Value + "\n").toUtf8()));
    }
    // The default is a Windows-style path with backslashes and ".dll", while the file on disk is
    // StubPlugin.so, so a successful load also covers that translation.
    bool Load(const QString &Value = "Plugins\\Stub\\StubPlugin.dll")
    {
        WriteList(Value);
        return Bridge.LoadImageEditorPlugin(StubProgram, Folder.Path() + "Interf/", 0);
    }
    void UsePicture(const QString &Name, const QImage &Picture)
    {
        // The parameter hides the inherited Picture method, hence the explicit this.
        Image->SetPictureFile(this->Picture(Name, Picture), true);
    }
    // Keeps the event loop turning until at least Ms milliseconds have passed. A plain sleep would
    // not do, because the closing timer could not fire.
    static void Wait(int Ms)
    {
        QElapsedTimer Clock;
        Clock.start();
        while (Clock.elapsed() < Ms)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    TScriptedDialogService Dialogs;
    // Members are destroyed in reverse order: the bridge goes before the stub, and this scope
    // before the service it refers to.
    TDialogServiceScope Scope{Dialogs};
    TStub Stub;
    TImageEditorBridge Bridge;
    TFrameDocument Doc;
    TQvImageObject *Image = nullptr;
    bool HostHidden = false;
    std::vector<bool> Answers;
};

QImage Filled(QColor Colour)
{
    QImage Picture(16, 12, QImage::Format_RGB32);
    Picture.fill(Colour);
    return Picture;
}

TEST_F(ImageEditorBridge, ClosesTheEditorOnlyFromTheTimerAfterItsCallback)
{
    ASSERT_TRUE(Load());
    UsePicture("photo.png", Filled(Qt::red));
    const QString Source = Image->GetPictureFile();
    Bridge.EditCurrentImage(Doc);
    EXPECT_EQ(Stub.Calls(), "Init SendImageInfo ShowPlugin");
    EXPECT_TRUE(HostHidden);
    const QString Copy = Stub.FileName();
    EXPECT_TRUE(Copy.startsWith(TessaroGlobals().Param.WorkFolder + "edit/")) << Copy.toStdString();
    EXPECT_TRUE(Copy.endsWith(".png"));
    EXPECT_EQ(QImage(Copy).pixelColor(0, 0), QColor(Qt::red));
    // The object points at the copy as soon as the edit starts, so an edit without a change has to
    // point it back.
    EXPECT_EQ(Image->GetPictureFile(), Copy);

    ASSERT_TRUE(Filled(Qt::blue).save(Copy));   // the editor saved its change
    ASSERT_TRUE(Stub.Finish(1));
    // ClosePlugin must not appear yet: during the callback the editor's own code is still on the
    // stack, and closing it there would tear it down beneath itself.
    EXPECT_EQ(Stub.Calls(), "Init SendImageInfo ShowPlugin CallBackReturned");
    EXPECT_FALSE(HostHidden);
    Wait(250);
    EXPECT_EQ(Stub.Calls(), "Init SendImageInfo ShowPlugin CallBackReturned ClosePlugin");
    EXPECT_EQ(Answers, std::vector<bool>{true});
    EXPECT_EQ(Image->GetPictureFile(), Copy);
    EXPECT_EQ(Doc.Snapshots, 1);
    // The original stays on disk under its own name; the edit touches the copy alone.
    EXPECT_NE(Source, Copy);
    EXPECT_TRUE(QFile::exists(Source));
}

TEST_F(ImageEditorBridge, NoChangePointsTheObjectBackAndDeletesTheCopy)
{
    ASSERT_TRUE(Load());
    UsePicture("photo.png", Filled(Qt::red));
    const QString Source = Image->GetPictureFile();
    Bridge.EditCurrentImage(Doc);
    const QString Copy = Stub.FileName();
    ASSERT_TRUE(QFile::exists(Copy));
    ASSERT_TRUE(Stub.Finish(0));
    Wait(250);
    EXPECT_EQ(Image->GetPictureFile(), Source);
    EXPECT_FALSE(QFile::exists(Copy));
    EXPECT_EQ(Doc.Snapshots, 0);
    EXPECT_EQ(Answers, std::vector<bool>{false});
    EXPECT_TRUE(Stub.Calls().endsWith("ClosePlugin"));
}

TEST_F(ImageEditorBridge, AMissingLayeredPictureFallsBackToItsBitmapTwin)
{
    ASSERT_TRUE(Load());
    // Both rounds report a change although the .psd copy is gone. With a .bmp of the same base
    // name the object takes that file; without one it returns to its source.
    const struct {
        bool WriteBmp;
        bool ObjectTakesBmp;
    } Cases[] = {{true, true}, {false, false}};
    for (const auto &C : Cases) {
        Stub.Reset();
        // These bytes are no readable picture; the test just needs a file whose copy keeps the
        // .psd extension.
        ASSERT_TRUE(Folder.Write("pictures/layered.psd", "8BPS stand-in"));
        Image->SetPictureFile(Folder.File("pictures/layered.psd"), false);
        const QString Source = Image->GetPictureFile();
        // Doc lives through both rounds, so the count is compared with its value at the start of
        // the round.
        const int Snapshots = Doc.Snapshots;
        Bridge.EditCurrentImage(Doc);
        const QString Copy = Stub.FileName();
        ASSERT_TRUE(Copy.endsWith(".psd"));
        QFile::remove(Copy);   // the editor wrote a bitmap instead, or nothing
        const QString Twin = ChangeFileExt(Copy, ".bmp");
        if (C.WriteBmp) {
            ASSERT_TRUE(Filled(Qt::green).save(Twin, "BMP"));
        }
        ASSERT_TRUE(Stub.Finish(1));
        Wait(150);
        EXPECT_EQ(Image->GetPictureFile(), C.ObjectTakesBmp ? Twin : Source);
        // The snapshot follows the reported answer, not the file found: it is taken even in the
        // round where the object goes back to its source.
        EXPECT_EQ(Doc.Snapshots, Snapshots + 1);
    }
}

// The first quantisation value of the first table of a JPEG: 3 at libjpeg quality 90.
int FirstQuantValue(const QByteArray &Jpeg)
{
    // After the two marker bytes come two length bytes and one byte for precision and table
    // number, so a marker at 20 has its first value at 25. The result is -1 when the marker is
    // missing or the data ends too early.
    const int At = Jpeg.indexOf(QByteArray("\xFF\xDB", 2));
    return At < 0 || At + 5 >= Jpeg.size() ? -1 : quint8(Jpeg[At + 5]);
}

TEST_F(ImageEditorBridge, AnObjectWithoutPictureIsHandedOverAsAJpegOfQuality90)
{
    ASSERT_TRUE(Load());
    Image->SetFillColors(0, 0x0000FF, -1);
    Image->SetPictureFile(QString(), false);
    Bridge.EditCurrentImage(Doc);
    const QString Copy = Stub.FileName();
    ASSERT_TRUE(Copy.endsWith(".jpg")) << Copy.toStdString();
    QFile File(Copy);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    const QByteArray Bytes = File.readAll();
    // libjpeg scales its base table by 200 - 2 * 90 = 20 percent at quality 90; the first entry,
    // 16, becomes (16 * 20 + 50) / 100 = 3 in whole numbers.
    EXPECT_EQ(FirstQuantValue(Bytes), 3);
    const QImage Rendered = QImage::fromData(Bytes);
    ASSERT_FALSE(Rendered.isNull());
    // The region is 20 by 15 units and is rendered at 6 pixels per unit, so about 120 by 90; one
    // pixel is left for rounding.
    EXPECT_NEAR(Rendered.width(), 20 * 6, 1);   // the region's extent
    EXPECT_NEAR(Rendered.height(), 15 * 6, 1);
    // The fill 0x0000FF keeps red in its low byte. JPEG is lossy, so the centre is tested against
    // a limit and not for equality.
    EXPECT_GT(Rendered.pixelColor(Rendered.width() / 2, Rendered.height() / 2).red(), 240);
    ASSERT_TRUE(Stub.Finish(0));
    Wait(150);
    EXPECT_FALSE(QFile::exists(Copy));
}

TEST_F(ImageEditorBridge, ARefusedPictureClosesTheEditorAtOnceAndKeepsTheHostShown)
{
    ASSERT_TRUE(Load());
    UsePicture("photo.png", Filled(Qt::red));
    const QString Source = Image->GetPictureFile();
    Stub.Reset(false);
    Bridge.EditCurrentImage(Doc);
    // No callback is running after a refusal, so the editor is closed directly, without the timer
    // and without ever being shown.
    EXPECT_EQ(Stub.Calls(), "Init SendImageInfo ClosePlugin");
    EXPECT_FALSE(HostHidden);
    EXPECT_EQ(Image->GetPictureFile(), Source);
    EXPECT_FALSE(QFile::exists(Stub.FileName()));
    // The early way out must also undo every wait cursor it started, or the application would keep
    // the busy cursor.
    EXPECT_EQ(WaitNesting(), 0);
}

TEST_F(ImageEditorBridge, LoadingFailuresAndAnEditWithoutEditor)
{
    struct TCase {
        QString Configured;
        bool Message;
    } Cases[] = {
        {"Plugins\\Stub\\Missing.dll", false},
        {"Plugins\\Stub\\Incomplete.dll", false},
    };
    for (const TCase &C : Cases) {
        TImageEditorBridge Other;
        WriteList(C.Configured);
        Dialogs.Clear();
        EXPECT_FALSE(Other.LoadImageEditorPlugin(StubProgram, Folder.Path() + "Interf/", 0)) << C.Configured.toStdString();
        EXPECT_FALSE(Other.IsBound());
        // Neither load failure shows a message by itself; the user hears of it on trying to edit,
        // as the next lines check.
        EXPECT_EQ(Dialogs.Questions().size(), C.Message ? 1u : 0u);
        Dialogs.QueueAnswer(IDOK);
        Other.EditCurrentImage(Doc);
        ASSERT_EQ(Dialogs.Questions().size(), 1u);
        EXPECT_EQ(Dialogs.Questions()[0].Text, "Unable to load Image Editor");
    }
    // Configured outside the program's Plugins folder: refused with the message.
    TTempFolder Elsewhere;
    // The Plugins folder exists but the library lies beside it, so what is refused is the
    // library's place and not a missing folder.
    QDir().mkpath(Elsewhere.File("Plugins"));
    ASSERT_TRUE(QFile::copy(StubProgram + "Plugins/Stub/StubPlugin.so", Elsewhere.File("StubPlugin.so")));
    WriteList(Elsewhere.File("StubPlugin.so"));
    TImageEditorBridge Outside;
    Dialogs.Clear();
    Dialogs.QueueAnswer(IDOK);
    EXPECT_FALSE(Outside.LoadImageEditorPlugin(Elsewhere.Path(), Folder.Path() + "Interf/", 0));
    ASSERT_EQ(Dialogs.Questions().size(), 1u);
    EXPECT_TRUE(Dialogs.Questions()[0].Text.startsWith("Unable to load \n"));
}

TEST(CursorUtil, NestedWaitsNeedAsManyStops)
{
    StartWait();
    StartWait();
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    StopWait();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    StopWait();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // A surplus stop must not push the count below zero, or a later StartWait would no longer
    // match its StopWait.
    StopWait();   // beyond the count: nothing
    EXPECT_EQ(WaitNesting(), 0);
}

// The general plug-in caller: the window it was given is hidden while the plug-in runs, and
// its owner hears the answer after the timer closed the plug-in.
class TRecordingCaller : public IPluginCaller {
public:
    // The test does not create this file; it follows the name on its way to the stub.
    void FillImageList(TPluginImageList &List) override { List.Add("/tmp/split.bmp"); }
    void PluginFinished(uint8_t Answer) override { Finished.push_back(Answer); }
    std::vector<int> Finished;
};

TEST_F(ImageEditorBridge, PluginCallRunsOncePerCall)
{
    TRecordingCaller Caller;
    QWidget Window;
    Window.show();
    // The call keeps working with the caller and the window after Run has returned, so both are
    // declared first and outlive it.
    TPluginCall Call(&Caller, StubProgram, &Window);
    Call.Run(StubProgram + "Plugins/Stub/StubPlugin.dll", false);
    EXPECT_EQ(Stub.Calls(), "Init SendImageInfo ShowPlugin");
    EXPECT_EQ(Stub.FileName(), "/tmp/split.bmp");
    EXPECT_FALSE(Window.isVisible());
    ASSERT_TRUE(Stub.Finish(1));
    // The window returns during the callback, while the owner is told later, once the timer has
    // run.
    EXPECT_TRUE(Window.isVisible());
    EXPECT_TRUE(Caller.Finished.empty());
    Wait(250);
    EXPECT_EQ(Caller.Finished, std::vector<int>{1});
    EXPECT_TRUE(Stub.Calls().endsWith("CallBackReturned ClosePlugin"));
    // A missing plug-in: nothing happens, the owner is not called.
    Call.Run(StubProgram + "Plugins/Stub/Missing.dll", false);
    // Still the one answer of the first run.
    EXPECT_EQ(Caller.Finished.size(), 1u);
}

} // namespace
