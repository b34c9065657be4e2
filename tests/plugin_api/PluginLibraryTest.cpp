// Plug-in libraries: which paths may load, and that a loaded plug-in shares the host's
// services instead of bringing copies of its own.
#include "platform/rt/DialogService.h"
#include "platform/rt/SettingsStore.h"
#include "plugin_api/PluginLibrary.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The probe plug-in is built below this folder, as Plugins/Probe/ProbePlugin.so.
const QString ProbeProgram = QStringLiteral(TESSARO_PROBE_PROGRAM_DIR);

// Resolving looks only at the path and the file's place, not at its content, so files holding a
// single "x" are enough here. An empty string is the answer for every refusal.
TEST(PluginLibrary, ResolvesOnlyFilesBelowThePluginsFolder)
{
    TTempFolder program;
    QDir().mkpath(program.File("Plugins/Calvessa"));
    QDir().mkpath(program.File("lib"));
    ASSERT_TRUE(program.Write("Plugins/Calvessa/Calvessa.so", "x"));
    ASSERT_TRUE(program.Write("lib/libtessaro_rt.so", "x"));
    ASSERT_TRUE(QFile::link(program.File("lib/libtessaro_rt.so"), program.File("Plugins/Calvessa/Link.so")));
    // Expected paths are canonical, since the temporary folder may itself be reached through a
    // link.
    const QString plugin = QDir(program.File("Plugins/Calvessa/Calvessa.so")).canonicalPath();
    struct TCase {
        QString Configured;
        QString Expected;
    } cases[] = {
        {"Plugins\\Calvessa\\Calvessa.dll", plugin},   // the configured Windows name
        {" Plugins/Calvessa/Calvessa.so ", plugin},
        {"Plugins/Calvessa/CALVESSA.DLL", ""},          // file names keep their case
        {program.File("Plugins/Calvessa/Calvessa.so"), plugin},
        {"Plugins/Calvessa/Missing.dll", ""},
        {"Plugins/../lib/libtessaro_rt.so", ""},
        {program.File("lib/libtessaro_rt.so"), ""},
        {"Plugins/Calvessa/Link.so", ""},                // a link out of the folder
        {"Plugins/Calvessa", ""},
        {"", ""},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(ResolvePluginLibrary(c.Configured, program.Path()), c.Expected) << c.Configured.toStdString();
}

// Host and plug-in share a service when both see it at the same address, so the test compares
// pointers, not behaviour.
TEST(PluginLibrary, PluginSharesTheHostsServices)
{
    const QString path = ResolvePluginLibrary(QStringLiteral("Plugins\\Probe\\ProbePlugin.dll"), ProbeProgram);
    ASSERT_FALSE(path.isEmpty()) << ProbeProgram.toStdString();
    TScriptedDialogService dialogs;
    // Has to be in place before the probe is called: its DialogService() then answers with this
    // very object. Declared after the service, the scope also ends before it.
    TDialogServiceScope scope(dialogs);
    TPluginLibrary library;
    ASSERT_TRUE(library.Load(path)) << library.ErrorText().toStdString();
    using TProbe = const void *(*)();
    // The function type is taken on trust, so it must match the declaration in the probe plug-in
    // by hand.
    const auto dialogService = library.Function<TProbe>("ProbeDialogService");
    const auto settingsStore = library.Function<TProbe>("ProbeSettingsStore");
    const auto ownFolder = library.Function<const char *(*)()>("ProbeOwnFolder");
    // All three are called next, so a missing one has to end the test here.
    ASSERT_TRUE(dialogService && settingsStore && ownFolder);
    EXPECT_EQ(dialogService(), &dialogs);
    EXPECT_EQ(settingsStore(), &SettingsStore());
    // The text lives in a static of the plug-in and is good only while the library is loaded; it
    // is copied into a QString before Unload.
    EXPECT_EQ(QString::fromUtf8(ownFolder()), QDir(ProbeProgram + "Plugins/Probe").canonicalPath() + '/');
    // The probe does define this function, but without default visibility, so the lookup has to
    // answer null.
    EXPECT_EQ(library.Symbol("ProbeHidden"), nullptr);
    library.Unload();
    EXPECT_FALSE(library.IsLoaded());
}

TEST(PluginLibrary, DamagedLibraryIsRefusedWithAReason)
{
    TTempFolder program;
    QDir().mkpath(program.File("Plugins/Broken"));
    ASSERT_TRUE(program.Write("Plugins/Broken/Broken.so", "not a library"));
    TPluginLibrary library;
    // The file exists below Plugins/, so it resolves; it is Load that refuses it because of its
    // content.
    EXPECT_FALSE(library.Load(ResolvePluginLibrary("Plugins/Broken/Broken.dll", program.Path())));
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_FALSE(library.ErrorText().isEmpty());
    // Asking for a symbol without a loaded library is allowed and gives null.
    EXPECT_EQ(library.Symbol("Init"), nullptr);
}

} // namespace
