#pragma once
// The image editor's side of the plug-in interface: what the library keeps between the calls
// of its host, and the operations behind its exports. The editor's windows exist from Activate
// (or ShowPlugin) to ClosePlugin; the library itself, with this state, lives as long as it is
// loaded.
#include "plugin_api/CommonInfo.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

class TFormMain;

struct TPluginState {
    TGlobInfoBuffer GlobInfo;        // the library's copy of the host's record
    QString ModuleFolder;            // the folder of the plug-in's own file, ending in '/'
    uintptr_t AppHandle = 0;         // the application the editor's windows belong to
    uintptr_t SavedAppHandle = 0;    // the one the library had before Init replaced it
    QString FileName;                // the picture kept by SendImageInfo
    bool TitleFromFile = false;
    TPluginCallBack CallBack = nullptr;  // stored by ShowPlugin for the next opening
    std::unique_ptr<TFormMain> FormMain;
    // The shape-picker and actions windows, created by their own units when they exist.
    QPointer<QWidget> FormShowTumb;
    QPointer<QWidget> FormActions;
};
TPluginState &PluginState();

// The name the library answers to.
constexpr const char *PluginName = "ImageEditor";

int32_t PluginInit(uintptr_t AppHandle, const TGlobInfo &Info);
bool PluginSendImageInfo(const TImageInfoList *List);
bool PluginShowPlugin(TPluginCallBack CallBack);
// Creates the windows when missing and opens FileName (the open dialog when it is empty); true
// when a document window holds the picture. False without windows when the library does not
// run inside its host's widget application.
bool PluginActivate(const QString &FileName);
void PluginClosePlugin();
void PluginDeActivate();
