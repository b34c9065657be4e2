#pragma once
// The stub plug-in's own controls, reached through a second handle on its library once the host
// has loaded it: the calls the host made in it, what it was handed, and the end of its edit
// cycle as the user would end it.
#include "plugin_api/PluginLibrary.h"

#include <QDir>
#include <QString>

#include <cstdint>

class TStubControls {
public:
    // Path: the stub's library, or a copy of it under another name, as the host loads it.
    bool Load(const QString &Path) { return FLibrary.Load(QDir(Path).canonicalPath()); }
    bool IsLoaded() const { return FLibrary.IsLoaded(); }

    // The host's calls since the last Reset, their names joined by spaces.
    QString Calls() const { return QString::fromUtf8(FLibrary.Function<const char *(*)()>("StubCalls")()); }
    QString FileName() const { return QString::fromUtf8(FLibrary.Function<const char *(*)()>("StubFileName")()); }
    // The host's own picture it was handed in place of a file (split print).
    const void *Picture() const { return FLibrary.Function<const void *(*)()>("StubPicture")(); }
    QString HostFolder() const { return QString::fromUtf8(FLibrary.Function<const char *(*)()>("StubHostFolder")()); }
    // Forgets the calls; SendResult false: SendImageInfo refuses the picture from now on.
    void Reset(bool SendResult = true) const { FLibrary.Function<void (*)(bool)>("StubReset")(SendResult); }
    // Ends the edit cycle: the host's callback called with Changed; false without a callback.
    bool Finish(int Changed) const { return FLibrary.Function<bool (*)(int32_t)>("StubFinish")(Changed); }

private:
    TPluginLibrary FLibrary;
};
