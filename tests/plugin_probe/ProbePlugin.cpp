// A plug-in for the loader tests, built like the image editor (hidden symbols, only its entry
// points exported, the layers linked as the host's shared libraries): it reports which
// services it sees, so a test can tell whether host and plug-in share one copy of each.
#include "platform/rt/DialogService.h"
#include "platform/rt/SettingsStore.h"
#include "plugin_api/PluginLibrary.h"

#include <QByteArray>

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

PROBE_EXPORT const void *ProbeDialogService() { return &DialogService(); }

PROBE_EXPORT const void *ProbeSettingsStore() { return &SettingsStore(); }

PROBE_EXPORT const char *ProbeOwnFolder()
{
    static const QByteArray folder = ModuleFolderOf(reinterpret_cast<const void *>(&ProbeOwnFolder)).toUtf8();
    return folder.constData();
}

// Not exported: the host must not find it.
extern "C" int ProbeHidden() { return 1; }
