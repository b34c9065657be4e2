// The host's loader of plug-ins and the records it hands over: each way loading can fail, and
// what a loaded plug-in receives.
#include "platform/rt/DialogService.h"
#include "plugin_api/CommonInfo.h"
#include "tests/common/TestSupport.h"
#include "tests/plugin_stub/StubControls.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Must end in a slash, because the tests append "Plugins/..." to it directly.
const QString StubProgram = QStringLiteral(TESSARO_STUB_PROGRAM_DIR);

// The stub of the test's program folder.
struct TStub : TStubControls {
    // Opens a second handle on the same file the host loads, so calls made through the host show
    // up in the state read here. The result of Load is not checked; the accessors call the
    // looked-up functions straight away, so they need a library that did load.
    TStub() { Load(StubProgram + "Plugins/Stub/StubPlugin.so"); }
};

// A missing or incomplete plug-in fails silently with -1. A file that is no library, or that lies
// outside Plugins/ of the given program folder, also brings up a message.
TEST(LoadProgrammLibrary, EachFailureAnswersMinusOneAndLeavesNothingLoaded)
{
    TTempFolder other;
    QDir().mkpath(other.File("Plugins"));
    ASSERT_TRUE(other.Write("Plugins/NotALibrary.so", "MZ this is text"));
    // The link points at a complete, loadable plug-in, so only its place can be the reason for the
    // refusal. The copy in lib/ serves the same purpose.
    ASSERT_TRUE(QFile::link(StubProgram + "Plugins/Stub/StubPlugin.so", other.File("Plugins/LinkOut.so")));
    const QString stub = StubProgram + "Plugins/Stub/StubPlugin.so";
    QDir().mkpath(other.File("lib"));
    ASSERT_TRUE(QFile::copy(stub, other.File("lib/Stub.so")));
    struct TCase {
        QString Path;
        QString Program;
        bool Message;   // "Unable to load" shown
    } cases[] = {
        {"Plugins/Stub/Missing.dll", StubProgram, false},
        {"Plugins/Stub/Incomplete.dll", StubProgram, false},     // no ShowPlugin
        {"Plugins/NotALibrary.dll", other.Path(), true},
        {"Plugins/LinkOut.so", other.Path(), true},               // a link out of Plugins/
        {stub, other.Path(), true},                               // absolute, elsewhere
        {"Plugins/../lib/Stub.dll", other.Path(), true},
    };
    for (const TCase &c : cases) {
        TScriptedDialogService dialogs;
        TDialogServiceScope scope(dialogs);
        // An answer is queued only where a message is expected; the count of questions below
        // checks both kinds of case.
        if (c.Message)
            dialogs.QueueAnswer(IDOK);
        // Each case needs a fresh record: one that already holds a library would use it again and
        // ignore the path.
        TProgrammInfo programm;
        const TGlobInfoBuffer info(StubProgram + "Plugins/Stub/", StubProgram, 0);
        EXPECT_EQ(LoadProgrammLibrary(programm, c.Path, c.Program, info.Record()), -1) << c.Path.toStdString();
        EXPECT_FALSE(programm.Handle.IsLoaded());
        EXPECT_FALSE(programm.IsBound());
        // An ASSERT, because the text check below reads the first question.
        ASSERT_EQ(dialogs.Questions().size(), c.Message ? 1u : 0u) << c.Path.toStdString();
        if (c.Message) {
            EXPECT_TRUE(dialogs.Questions()[0].Text.startsWith("Unable to load \n"));
        }
    }
}

TEST(LoadProgrammLibrary, BindsAndInitialisesAgainOnEveryCall)
{
    TStub stub;
    // Calls recorded by earlier tests in this process would otherwise stand in front of the
    // expected "Init Init".
    stub.Reset();
    TProgrammInfo programm;
    const TGlobInfoBuffer first(StubProgram + "Plugins/Stub/", "/first/", 0);
    // Backslashes and the .dll ending are accepted in the path, and the .so file is what gets
    // loaded.
    ASSERT_EQ(LoadProgrammLibrary(programm, "Plugins\\Stub\\StubPlugin.dll", StubProgram, first.Record()), 1);
    EXPECT_TRUE(programm.IsBound());
    EXPECT_EQ(programm.CallBackReady, nullptr);
    // The stored path has its slashes turned but keeps the configured .dll ending, so it does not
    // name the file on disk.
    EXPECT_EQ(programm.Path, StubProgram + "Plugins/Stub/StubPlugin.dll");
    EXPECT_EQ(stub.HostFolder(), "/first/");
    // Loaded already: the library in hand is used whatever the path says, and Init runs again.
    const TGlobInfoBuffer second(StubProgram + "Plugins/Stub/", "/second/", 0);
    // Incomplete alone would answer -1, as the test above shows, so 1 together with "/second/"
    // proves that the first library was kept.
    ASSERT_EQ(LoadProgrammLibrary(programm, "Plugins/Stub/Incomplete.so", StubProgram, second.Record()), 1);
    EXPECT_EQ(stub.HostFolder(), "/second/");
    EXPECT_EQ(stub.Calls(), "Init Init");
    UnloadProgrammLibrary(programm);
    EXPECT_FALSE(programm.Handle.IsLoaded());
    EXPECT_EQ(programm.Init, nullptr);
}

TEST(PluginImageList, RecordsAreZeroFilledAndNameTheirFiles)
{
    TPluginImageList list;
    // The raw list can be asked for before anything was added.
    EXPECT_EQ(list.List()->Count, 0);
    int picture = 0;
    list.Add(QString::fromUtf8("/tmp/bild-\xc3\xa4.jpg"));
    list.Add("/tmp/second.bmp", &picture);
    // Fetched after the last Add, so the test does not rely on an earlier pointer staying good.
    const TImageInfoList *raw = list.List();
    ASSERT_EQ(raw->Count, 2);
    // The bytes c3 a4 are one character in UTF-8, so the name must survive the way into the record
    // and back.
    EXPECT_EQ(CopyBoundaryText(raw->Items[0]->FileName), QString::fromUtf8("/tmp/bild-\xc3\xa4.jpg"));
    EXPECT_EQ(raw->Items[0]->Reserved1, 0);
    EXPECT_EQ(raw->Items[0]->Reserved2, nullptr);
    EXPECT_EQ(raw->Items[0]->TitleFromFile, 0);
    EXPECT_EQ(raw->Items[1]->Reserved2, &picture);
    EXPECT_EQ(CopyBoundaryText(nullptr), QString());
}

} // namespace
