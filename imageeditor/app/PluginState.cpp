/*
 * Keeps one state object between the host's calls and drives the editor's main window from it.
 * Init stores the host data, SendImageInfo the file name and ShowPlugin the callback, which
 * activation then hands to the window. The window is created on the first successful activation
 * and reused until ClosePlugin destroys it.
 */
#include "imageeditor/app/PluginState.h"

#include "imageeditor/app/EditorServices.h"
#include "imageeditor/app/FormMain.h"

#include <QApplication>

#include <cstdio>

TPluginState &PluginState()
{
    static TPluginState State;
    return State;
}

int32_t PluginInit(uintptr_t AppHandle, const TGlobInfo &Info)
{
    TPluginState &S = PluginState();
    S.GlobInfo = TGlobInfoBuffer(CopyBoundaryText(Info.PluginFolder), CopyBoundaryText(Info.HostFolder), Info.HostWindow);
    // Only one earlier handle is remembered: after Init with A and then B, closing goes back to A,
    // and after a single Init it goes back to 0.
    S.SavedAppHandle = S.AppHandle;
    S.AppHandle = AppHandle;
    return 1;
}

bool PluginSendImageInfo(const TImageInfoList *List)
{
    TPluginState &S = PluginState();
    if (!List || List->Count < 1 || !List->Items || !List->Items[0]) {
        S.FileName.clear();
        return false;
    }
    const TImageInfo &Item = *List->Items[0];
    S.FileName = CopyBoundaryText(Item.FileName);
    S.TitleFromFile = Item.TitleFromFile != 0;
    return !S.FileName.isEmpty();
}

bool PluginShowPlugin(TPluginCallBack CallBack)
{
    PluginState().CallBack = CallBack;
    return PluginActivate(PluginState().FileName);
}

bool PluginActivate(const QString &FileName)
{
    TPluginState &S = PluginState();
    // The editor's windows live in the host's widget application; the library never makes
    // one of its own.
    const QStringList Missing = MissingHostServices();
    // A handle of 0 skips the comparison, so activation without Init depends on the host services
    // alone.
    if (!Missing.isEmpty() || (S.AppHandle && S.AppHandle != ApplicationHandle())) {
        std::fprintf(stderr, "image editor: the host does not provide %s\n",
                     qPrintable(Missing.isEmpty() ? QStringLiteral("this application") : Missing.join(QStringLiteral(", "))));
        return false;
    }
    if (!S.FormMain)
        S.FormMain = std::make_unique<TFormMain>(TFormMain::PluginMode);
    return S.FormMain->OpenForEditing(FileName, S.CallBack);
}

void PluginClosePlugin()
{
    TPluginState &S = PluginState();
    S.AppHandle = S.SavedAppHandle;
    S.FormMain.reset();
    // These pointers turn null when their window is destroyed elsewhere, for example with its
    // parent, and deleting null does nothing.
    delete S.FormShowTumb.data();
    delete S.FormActions.data();
}

void PluginDeActivate() { PluginState().AppHandle = PluginState().SavedAppHandle; }
