// The image-editor library through its exports, as a host binds it: its name, the kept picture,
// Init, and one edit cycle from ShowPlugin to ClosePlugin.
#include "imageeditor/app/EditorServices.h"
#include "imageeditor/app/PluginState.h"
#include "platform/rt/DialogService.h"
#include "plugin_api/CommonInfo.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Binds the library's exported functions by name and calls them through pointers, the way a host
// does, in the order Init, SendImageInfo, ShowPlugin, ClosePlugin. Two of the tests instead call
// PluginInit, PluginDeActivate and PluginActivate directly, because only then can they look into
// PluginState. The loaded library is shared by the tests that go through the exports, and what
// ShowPlugin's callback reports collects in CallBacks, which has to be emptied before a cycle is
// counted.
const QString ProgramFolder = QStringLiteral(TESSARO_PROGRAM_FOLDER);

std::vector<int> CallBacks;
// Only the low byte is kept, so 0x101 would be recorded as 1 and 0x100 as 0.
void RecordCallBack(int32_t Changed) { CallBacks.push_back(Changed & 0xFF); }

TPluginLibrary &Gravelin()
{
    // Loaded once for the run, as the host does.
    static TPluginLibrary Library;
    // A failed load is tried again on the next call; tests assert IsLoaded before they bind a
    // function.
    if (!Library.IsLoaded())
        Library.Load(ResolvePluginLibrary(QStringLiteral("Plugins\\PluginEditImage\\GravelinDLL.dll"), ProgramFolder));
    return Library;
}

QWidget *EditorMainWindow()
{
    // Searches by object name among the application's top-level widgets, hidden ones included, so
    // null means the window does not exist, not merely that it is hidden.
    for (QWidget *W : QApplication::topLevelWidgets())
        if (W->objectName() == QLatin1String("FormMain"))
            return W;
    return nullptr;
}

TEST(PluginExports, NameAndKeptPicture)
{
    ASSERT_TRUE(Gravelin().IsLoaded()) << Gravelin().ErrorText().toStdString();
    const auto GetPluginName = Gravelin().Function<TPluginGetNameProc>("GetPluginName");
    const auto Init = Gravelin().Function<TPluginInitProc>("Init");
    const auto SendImageInfo = Gravelin().Function<TPluginSendImageInfoProc>("SendImageInfo");
    for (const char *Name : {"Init", "GetPluginName", "SendImageInfo", "ShowPlugin", "ClosePlugin", "Activate", "DeActivate"})
        EXPECT_NE(Gravelin().Symbol(Name), nullptr) << Name;
    EXPECT_EQ(Gravelin().Symbol("CallBackReady"), nullptr);
    // The name has to be available before Init, and the same after it.
    EXPECT_STREQ(GetPluginName(), "ImageEditor");
    const TGlobInfoBuffer Info(ProgramFolder + "Plugins/PluginEditImage/", ProgramFolder, 0);
    EXPECT_EQ(Init(ApplicationHandle(), Info.Record()), 1);
    EXPECT_STREQ(GetPluginName(), "ImageEditor");

    // An empty list, an entry without a name and a null list are each refused; a named entry is
    // accepted although this test writes no such file.
    TPluginImageList Empty;
    EXPECT_FALSE(SendImageInfo(Empty.List()));
    TPluginImageList One;
    One.Add("/tmp/picture.png");
    EXPECT_TRUE(SendImageInfo(One.List()));
    TPluginImageList NoName;
    NoName.Add(QString());
    EXPECT_FALSE(SendImageInfo(NoName.List()));
    EXPECT_FALSE(SendImageInfo(nullptr));
}

TEST(PluginExports, SecondInitReplacesTheFirstsFolders)
{
    // The state behind the exports, in this test's own copy of the editor's units.
    const TGlobInfoBuffer First("/plugins/a/", "/host/a/", 1);
    const TGlobInfoBuffer Second("/plugins/b/", "/host/b/", 2);
    PluginInit(ApplicationHandle(), First.Record());
    PluginInit(ApplicationHandle(), Second.Record());
    EXPECT_EQ(PluginState().GlobInfo.HostFolder(), "/host/b/");
    EXPECT_EQ(PluginState().GlobInfo.PluginFolder(), "/plugins/b/");
    EXPECT_EQ(PluginState().GlobInfo.HostWindow(), 2u);
    // The second Init saved the handle the first one installed.
    EXPECT_EQ(PluginState().SavedAppHandle, ApplicationHandle());
    // Deactivating puts the saved handle back. After a single Init that would be whatever stood
    // there before it.
    PluginDeActivate();
    EXPECT_EQ(PluginState().AppHandle, ApplicationHandle());
}

TEST(PluginExports, NoWindowsWithoutTheHostsServices)
{
    // No dialog service of a host: the editor would answer its own questions unseen.
    ASSERT_NE(dynamic_cast<TDefaultDialogService *>(&DialogService()), nullptr);
    EXPECT_EQ(MissingHostServices(), QStringList{"dialog service"});
    // The refusal has to come before any window is built, hence the two null checks.
    EXPECT_FALSE(PluginActivate("/tmp/picture.png"));
    EXPECT_EQ(PluginState().FormMain, nullptr);
    EXPECT_EQ(EditorMainWindow(), nullptr);
    TScriptedDialogService Dialogs;
    TDialogServiceScope Scope(Dialogs);
    EXPECT_TRUE(MissingHostServices().isEmpty());
}

TEST(PluginExports, EditCycleShowsTheWindowAndReportsOnceWhenItHides)
{
    ASSERT_TRUE(Gravelin().IsLoaded());
    TScriptedDialogService Dialogs;
    TDialogServiceScope Scope(Dialogs);
    TTempFolder Temp;
    QImage Picture(8, 6, QImage::Format_RGB32);
    Picture.fill(Qt::darkGreen);
    ASSERT_TRUE(Picture.save(Temp.File("picture.png")));
    const TGlobInfoBuffer Info(ProgramFolder + "Plugins/PluginEditImage/", ProgramFolder, 0);
    Gravelin().Function<TPluginInitProc>("Init")(ApplicationHandle(), Info.Record());
    TPluginImageList List;
    List.Add(Temp.File("picture.png"));
    ASSERT_TRUE(Gravelin().Function<TPluginSendImageInfoProc>("SendImageInfo")(List.List()));
    CallBacks.clear();
    EXPECT_TRUE(Gravelin().Function<TPluginShowPluginProc>("ShowPlugin")(&RecordCallBack));
    QWidget *Main = EditorMainWindow();
    ASSERT_NE(Main, nullptr);
    EXPECT_TRUE(Main->isVisible());
    EXPECT_EQ(Main->windowTitle(), "Image Editor");
    EXPECT_TRUE(CallBacks.empty());
    // close() returns false because the window hides instead of accepting the close; the report
    // has already arrived when it returns.
    EXPECT_FALSE(Main->close());
    EXPECT_FALSE(Main->isVisible());
    EXPECT_EQ(CallBacks, std::vector<int>{0});
    // Pending events run first, so a late second report would show in the count below.
    QApplication::processEvents();
    Gravelin().Function<TPluginClosePluginProc>("ClosePlugin")();
    EXPECT_EQ(EditorMainWindow(), nullptr);
    EXPECT_EQ(CallBacks.size(), 1u);
    EXPECT_TRUE(Dialogs.Questions().empty());
}

} // namespace
