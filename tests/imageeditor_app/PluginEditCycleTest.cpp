// One edit cycle of the built image-editor library, as a host drives it: the handed picture is
// opened as history entry 0, a command changes it, and closing the editor asks whether to save:
// Yes saves into the handed file and reports 1, No leaves the file and reports 0, Cancel keeps
// the editor open and reports nothing. And the print hand-off to the host's print plug-in.
#include "imageeditor/app/FormMain.h"
#include "imageeditor/app/ImageForm.h"
#include "imageeditor/core/ActionObject.h"
#include "platform/imaging/LBitmap.h"
#include "platform/rt/DialogService.h"
#include "plugin_api/CommonInfo.h"
#include "tests/common/TestSupport.h"
#include "tests/imageeditor_app/EditorTestSupport.h"
#include "tests/plugin_stub/StubControls.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

const QString ProgramFolder = QStringLiteral(TESSARO_PROGRAM_FOLDER);
const QString StubProgram = QStringLiteral(TESSARO_STUB_PROGRAM_DIR);

std::vector<int> CallBacks;
void RecordCallBack(int32_t Changed) { CallBacks.push_back(Changed & 0xFF); }

struct TGravelin {
    TPluginLibrary Library;
    TGravelin()
    {
        Library.Load(ResolvePluginLibrary(QStringLiteral("Plugins\\PluginEditImage\\GravelinDLL.dll"), ProgramFolder));
        RegisterActionClass<TTestInvertAction>(QStringLiteral("TTestInvertAction"));
    }
    template <typename T> T F(const char *Name) const { return Library.Function<T>(Name); }
    void Init(const QString &HostFolder) const
    {
        const TGlobInfoBuffer Info(ProgramFolder + "Plugins/PluginEditImage/", HostFolder, 0);
        F<TPluginInitProc>("Init")(ApplicationHandle(), Info.Record());
    }
    bool Show(const QString &File) const
    {
        TPluginImageList List;
        List.Add(File);
        if (!F<TPluginSendImageInfoProc>("SendImageInfo")(List.List()))
            return false;
        return F<TPluginShowPluginProc>("ShowPlugin")(&RecordCallBack);
    }
    void Close() const { F<TPluginClosePluginProc>("ClosePlugin")(); }
};

TGravelin &Gravelin()
{
    static TGravelin G;
    return G;
}

TFormMain *EditorMainWindow()
{
    for (QWidget *W : QApplication::topLevelWidgets())
        if (auto *Main = qobject_cast<TFormMain *>(W))
            return Main;
    return nullptr;
}

void Wait(int Ms)
{
    QElapsedTimer Clock;
    Clock.start();
    while (Clock.elapsed() < Ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

class PluginEditCycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Gravelin().Library.IsLoaded()) << Gravelin().Library.ErrorText().toStdString();
        QImage Picture(12, 8, QImage::Format_RGB32);
        Picture.fill(QColor(200, 40, 10));
        ASSERT_TRUE(Picture.save(Temp.File("picture.png")));
        Original = Temp.Read("picture.png");
        CallBacks.clear();
        Gravelin().Init(ProgramFolder);
    }
    void TearDown() override { Gravelin().Close(); }

    TFormMain *OpenAndChange()
    {
        EXPECT_TRUE(Gravelin().Show(Temp.File("picture.png")));
        TFormMain *Main = EditorMainWindow();
        EXPECT_NE(Main, nullptr);
        if (!Main)
            return nullptr;
        EXPECT_TRUE(Main->isVisible());
        TFormImage *Form = Main->DocumentWindow();
        EXPECT_NE(Form, nullptr);
        if (!Form)
            return nullptr;
        EXPECT_EQ(Form->HistoryIndex(), 0);   // the open step
        EXPECT_FALSE(Form->Modified);
        EXPECT_TRUE(Main->RunNonMouseAction("TTestInvertAction"));
        EXPECT_TRUE(Form->Modified);
        EXPECT_EQ(Form->HistoryIndex(), 1);
        return Main;
    }

    TScriptedDialogService Dialogs;
    TDialogServiceScope Scope{Dialogs};
    TTempFolder Temp;
    QByteArray Original;
};

TEST_F(PluginEditCycle, YesSavesTheChangeIntoTheHandedFileAndReportsIt)
{
    TFormMain *Main = OpenAndChange();
    ASSERT_NE(Main, nullptr);
    Dialogs.QueueAnswer(IDYES);
    EXPECT_FALSE(Main->close());
    EXPECT_FALSE(Main->isVisible());
    EXPECT_EQ(CallBacks, std::vector<int>{1});
    ASSERT_EQ(Dialogs.Questions().size(), 1u);
    EXPECT_EQ(Dialogs.Questions()[0].Text, "Save changes to the file before closing?");
    const QImage Saved(Temp.File("picture.png"));
    ASSERT_FALSE(Saved.isNull());
    EXPECT_EQ(Saved.pixelColor(3, 3), QColor(255 - 200, 255 - 40, 255 - 10));
}

TEST_F(PluginEditCycle, NoLeavesTheFileAndCancelKeepsTheEditorOpen)
{
    TFormMain *Main = OpenAndChange();
    ASSERT_NE(Main, nullptr);
    Dialogs.QueueAnswer(IDCANCEL);
    EXPECT_FALSE(Main->close());
    EXPECT_TRUE(Main->isVisible());
    EXPECT_TRUE(CallBacks.empty());
    EXPECT_NE(Main->DocumentWindow(), nullptr);
    Dialogs.QueueAnswer(IDNO);
    EXPECT_FALSE(Main->close());
    EXPECT_FALSE(Main->isVisible());
    EXPECT_EQ(CallBacks, std::vector<int>{0});
    EXPECT_EQ(Temp.Read("picture.png"), Original);
}

TEST_F(PluginEditCycle, ClosingWithoutChangeAsksNothingAndReportsNoChange)
{
    ASSERT_TRUE(Gravelin().Show(Temp.File("picture.png")));
    TFormMain *Main = EditorMainWindow();
    ASSERT_NE(Main, nullptr);
    Main->FileExit1();
    EXPECT_FALSE(Main->isVisible());
    EXPECT_EQ(CallBacks, std::vector<int>{0});
    EXPECT_TRUE(Dialogs.Questions().empty());
}

// File > Exit, chosen with the pointer from the menu bar, ends the cycle as closing does: the
// save question, then the host told whether the handed file changed.
TEST_F(PluginEditCycle, ExitFromTheFileMenuAsksToSaveAndReportsOnlyAChangedFile)
{
    const struct {
        int Answer;
        int Reported;
    } Cases[] = {{IDYES, 1}, {IDNO, 0}};
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Answer);
        CallBacks.clear();
        TFormMain *Main = OpenAndChange();
        ASSERT_NE(Main, nullptr);
        Main->resize(900, 600);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main));
        Dialogs.QueueAnswer(Case.Answer);
        QMenu *File = Main->Menu("File");
        ASSERT_NE(File, nullptr);
        // The menu runs its own loop once open: the pointer picks Exit from inside it.
        QTimer Picker;
        Picker.setInterval(10);
        QObject::connect(&Picker, &QTimer::timeout, File, [&] {
            if (!File->isVisible() || !File->windowHandle() || !File->windowHandle()->isExposed())
                return;
            Picker.stop();
            UserClick(File, File->actionGeometry(Main->Action("FileExit1")).center());
        });
        Picker.start();
        UserClick(Main->findChild<QToolButton *>("FileButton"));
        Wait(50);
        EXPECT_FALSE(File->isVisible());
        ASSERT_EQ(Dialogs.Questions().size(), 1u);
        EXPECT_EQ(Dialogs.Questions()[0].Text, "Save changes to the file before closing?");
        EXPECT_FALSE(Main->isVisible());
        EXPECT_EQ(CallBacks, std::vector<int>{Case.Reported});
        EXPECT_EQ(Temp.Read("picture.png") == Original, Case.Answer == IDNO);
        ASSERT_TRUE(Temp.Write("picture.png", Original));
        Dialogs.Clear();
    }
}

// A picture larger than the editor takes is refused with that reason, not as a file of the
// wrong kind, and the cycle ends reporting no change.
TEST_F(PluginEditCycle, APictureRefusedForItsSizeSaysSo)
{
    // A bitmap header of 60,000 x 60,000 pixels and nothing after it.
    QByteArray Bmp("BM", 2);
    const auto Put = [&Bmp](quint32 V, int Bytes) {
        for (int I = 0; I < Bytes; ++I)
            Bmp.append(char((V >> (8 * I)) & 0xFF));
    };
    Put(54, 4), Put(0, 4), Put(54, 4);                  // file size, reserved, pixel offset
    Put(40, 4), Put(60000, 4), Put(60000, 4);           // header size, width, height
    Put(1, 2), Put(24, 2), Put(0, 4), Put(0, 4);        // planes, depth, no compression, size
    Put(2835, 4), Put(2835, 4), Put(0, 4), Put(0, 4);   // resolution, palette
    ASSERT_TRUE(Temp.Write("huge.bmp", Bmp));
    Dialogs.QueueAnswer(IDOK);
    ASSERT_FALSE(Gravelin().Show(Temp.File("huge.bmp")));
    ASSERT_EQ(Dialogs.Questions().size(), 1u);
    EXPECT_EQ(Dialogs.Questions()[0].Text,
              "Could not open " + QDir::toNativeSeparators(Temp.File("huge.bmp")) + " because the picture is too large.");
    TFormMain *Main = EditorMainWindow();
    ASSERT_NE(Main, nullptr);
    EXPECT_EQ(Main->DocumentWindow(), nullptr);
    Main->FileExit1();
    EXPECT_EQ(CallBacks, std::vector<int>{0});
}

// Saving into the handed file reports the change however the document's flag stands at the
// close: save-and-close clears it, and No after a save clears it as well.
TEST_F(PluginEditCycle, ASaveIntoTheHandedFileIsReportedAsAChange)
{
    struct TCase {
        const char *Name;
        bool EditAgainAndAnswerNo;
    };
    for (const TCase &Case : {TCase{"save and close", false}, TCase{"save, edit again, No", true}}) {
        SCOPED_TRACE(Case.Name);
        CallBacks.clear();
        TFormMain *Main = OpenAndChange();
        ASSERT_NE(Main, nullptr);
        Dialogs.QueueSaveFile(Temp.File("picture.png"));
        if (Case.EditAgainAndAnswerNo) {
            EXPECT_TRUE(Main->RunNonMouseAction("TFileSaveAction"));
            EXPECT_TRUE(Main->RunNonMouseAction("TTestInvertAction"));
            Dialogs.QueueAnswer(IDNO);
            EXPECT_FALSE(Main->close());
        } else {
            EXPECT_TRUE(Main->RunNonMouseAction("TFileSaveCloseAction"));
            Main->FileExit1();
        }
        EXPECT_FALSE(Main->isVisible());
        EXPECT_EQ(CallBacks, std::vector<int>{1});
        const QImage Saved(Temp.File("picture.png"));
        ASSERT_FALSE(Saved.isNull());
        EXPECT_EQ(Saved.pixelColor(3, 3), QColor(255 - 200, 255 - 40, 255 - 10));
        ASSERT_TRUE(Temp.Write("picture.png", Original));
    }
}

// The host folder of the print hand-off: its plug-in list names the stub as print plug-in.
class PrintHandOff : public PluginEditCycle {
protected:
    void SetUp() override
    {
        PluginEditCycle::SetUp();
        QDir().mkpath(Host.File("Plugins/Stub"));
        QDir().mkpath(Host.File("interf"));
        ASSERT_TRUE(QFile::copy(StubProgram + "Plugins/Stub/StubPlugin.so", Host.File("Plugins/Stub/StubPlugin.so")));
        ASSERT_TRUE(Host.Write("interf/ProgrammMeneger.ini", "[programms]\nPrint= Plugins\\Stub\\StubPlugin.dll \n"));
        ASSERT_TRUE(Stub.Load(Host.File("Plugins/Stub/StubPlugin.so")));
        Stub.Reset();
    }
    QString Calls() const { return Stub.Calls(); }
    QString FileName() const { return Stub.FileName(); }
    TTempFolder Host;
    TStubControls Stub;
};

TEST_F(PrintHandOff, TheSecondInitsHostFolderLeadsToThePrintPlugin)
{
    Gravelin().Init(ProgramFolder);   // no print plug-in there
    Gravelin().Init(Host.Path());     // the second Init replaces the folder
    ASSERT_TRUE(Gravelin().Show(Temp.File("picture.png")));
    TFormMain *Main = EditorMainWindow();
    ASSERT_NE(Main, nullptr);
    Main->ActionPrintImageExecute();
    EXPECT_EQ(Calls(), "Init SendImageInfo ShowPlugin");
    const QString Picture = FileName();
    EXPECT_TRUE(Picture.endsWith("/BitmapToPrint.bmp")) << Picture.toStdString();
    EXPECT_EQ(QImage(Picture).pixelColor(2, 2), QColor(200, 40, 10));
    EXPECT_FALSE(Main->isVisible());
    EXPECT_TRUE(CallBacks.empty());   // hidden for printing: the edit cycle goes on
    ASSERT_TRUE(Stub.Finish(0));
    EXPECT_TRUE(Main->isVisible());
    Wait(250);
    EXPECT_TRUE(Calls().endsWith("CallBackReturned ClosePlugin")) << Calls().toStdString();
    EXPECT_FALSE(QFile::exists(Picture));
    EXPECT_TRUE(CallBacks.empty());
}

TEST_F(PrintHandOff, APluginThatRefusesThePictureLeavesTheEditorShownAndNothingBehind)
{
    Gravelin().Init(Host.Path());
    ASSERT_TRUE(Gravelin().Show(Temp.File("picture.png")));
    TFormMain *Main = EditorMainWindow();
    ASSERT_NE(Main, nullptr);
    Stub.Reset(false);
    Main->ActionPrintImageExecute();
    EXPECT_EQ(Calls(), "Init SendImageInfo ClosePlugin");
    EXPECT_TRUE(Main->isVisible());
    EXPECT_FALSE(QFile::exists(FileName()));
    // No print plug-in at the configured path: nothing visible, no picture left.
    ASSERT_TRUE(Host.Write("interf/ProgrammMeneger.ini", "[programms]\nPrint=Plugins\\Calvessa\\Calvessa.dll\n"));
    Stub.Reset();
    Main->ActionPrintImageExecute();
    EXPECT_EQ(Calls(), "");
    EXPECT_TRUE(Main->isVisible());
    EXPECT_FALSE(QFile::exists(Main->TempFolder() + "BitmapToPrint.bmp"));
    EXPECT_TRUE(Dialogs.Questions().empty());
}

} // namespace
