// A plug-in for the host tests: it records every call of its entry points in order, answers
// SendImageInfo as told, and calls the host back when the test says the user is done. Built
// twice: complete, and without ShowPlugin (STUB_WITHOUT_SHOWPLUGIN).
#include "plugin_api/CommonInfo.h"

#include <QByteArray>
#include <QString>

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

QByteArray Calls;
QByteArray FileName;
QByteArray HostFolder;
QByteArray PluginFolder;
const void *Picture = nullptr;
bool SendResult = true;
bool InsideCallBack = false;
TPluginCallBack CallBack = nullptr;

void Record(const char *Call)
{
    if (!Calls.isEmpty())
        Calls += ' ';
    Calls += Call;
    if (InsideCallBack)
        Calls += "(inside callback)";
}

} // namespace

STUB_EXPORT int32_t Init(uintptr_t, TGlobInfo Info)
{
    Record("Init");
    HostFolder = CopyBoundaryText(Info.HostFolder).toUtf8();
    PluginFolder = CopyBoundaryText(Info.PluginFolder).toUtf8();
    return 1;
}

STUB_EXPORT bool SendImageInfo(const TImageInfoList *List)
{
    Record("SendImageInfo");
    const bool Item = List && List->Count > 0;
    FileName = Item ? CopyBoundaryText(List->Items[0]->FileName).toUtf8() : QByteArray();
    Picture = Item ? List->Items[0]->Reserved2 : nullptr;
    // A picture is named by its file, or handed over as the host's picture (split print).
    return SendResult && (!FileName.isEmpty() || Picture);
}

#ifndef STUB_WITHOUT_SHOWPLUGIN
STUB_EXPORT bool ShowPlugin(TPluginCallBack Host)
{
    Record("ShowPlugin");
    CallBack = Host;
    return true;
}
#endif

STUB_EXPORT void ClosePlugin() { Record("ClosePlugin"); }

// What the tests steer and read.
STUB_EXPORT const char *StubCalls() { return Calls.constData(); }
STUB_EXPORT const char *StubFileName() { return FileName.constData(); }
STUB_EXPORT const void *StubPicture() { return Picture; }
STUB_EXPORT const char *StubHostFolder() { return HostFolder.constData(); }
STUB_EXPORT const char *StubPluginFolder() { return PluginFolder.constData(); }
STUB_EXPORT void StubReset(bool SendImageInfoResult)
{
    Calls.clear();
    FileName.clear();
    Picture = nullptr;
    SendResult = SendImageInfoResult;
    CallBack = nullptr;
}
// The user finished: the plug-in calls the host back once with Changed.
STUB_EXPORT bool StubFinish(int32_t Changed)
{
    if (!CallBack)
        return false;
    const TPluginCallBack host = CallBack;
    CallBack = nullptr;
    InsideCallBack = true;
    host(Changed);
    InsideCallBack = false;
    Record("CallBackReturned");
    return true;
}
