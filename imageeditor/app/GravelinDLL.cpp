// The entry points of the image-editor library, bound by name by its host.
#include "imageeditor/app/PluginState.h"
#include "plugin_api/PluginLibrary.h"

#define GRAVELIN_EXPORT extern "C" __attribute__((visibility("default")))

GRAVELIN_EXPORT int32_t Init(uintptr_t AppHandle, TGlobInfo Info)
{
    // The editor's files (settings, pictures, shape lists) lie beside the plug-in itself.
    PluginState().ModuleFolder = ModuleFolderOf(reinterpret_cast<const void *>(&Init));
    return PluginInit(AppHandle, Info);
}

GRAVELIN_EXPORT const char *GetPluginName() { return PluginName; }

GRAVELIN_EXPORT bool SendImageInfo(const TImageInfoList *List) { return PluginSendImageInfo(List); }

GRAVELIN_EXPORT bool ShowPlugin(TPluginCallBack CallBack) { return PluginShowPlugin(CallBack); }

GRAVELIN_EXPORT bool Activate(const char *FileName) { return PluginActivate(CopyBoundaryText(FileName)); }

GRAVELIN_EXPORT void ClosePlugin() { PluginClosePlugin(); }

GRAVELIN_EXPORT void DeActivate() { PluginDeActivate(); }
