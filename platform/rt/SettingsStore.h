#pragma once
// The per-user settings that the original kept in the registry, in one ini file:
// $XDG_CONFIG_HOME/tessaro/settings.ini (QStandardPaths::GenericConfigLocation).
// A key path like "\Software\Zelvarine\tessaro lumendrax\Category" is one section
// ("Software\Zelvarine\tessaro lumendrax\Category"; leading and trailing '\' dropped,
// case-insensitive like registry keys); its values are the entries of the section, the
// unnamed default value under the name "@".
#include "platform/rt/IniFile.h"

#include <QString>

#include <functional>
#include <memory>

class TSettingsStore {
public:
    explicit TSettingsStore(const QString &fileName = DefaultFileName());

    static QString DefaultFileName();
    QString FileName() const { return FIni.FileName(); }

    bool KeyExists(const QString &key) const;      // the key or any key below it
    bool CreateKey(const QString &key);             // false when it could not be written
    bool ValueExists(const QString &key, const QString &name) const;
    QString ReadString(const QString &key, const QString &name, const QString &def = QString()) const;
    int ReadInteger(const QString &key, const QString &name, int def) const;
    // False when the settings file could not be written (nothing is lost: the old file stays).
    bool WriteString(const QString &key, const QString &name, const QString &value);
    bool WriteInteger(const QString &key, const QString &name, int value);
    bool DeleteValue(const QString &key, const QString &name);
    QString LastError() const { return FLastError; }

    static QString SectionOf(const QString &key);

private:
    static QString ValueName(const QString &name);
    bool Guarded(const std::function<void()> &change);

    mutable TIniFile FIni;
    QString FLastError;
};

// The program's store. Created on first use at DefaultFileName(); tests replace it.
TSettingsStore &SettingsStore();
void SetSettingsStore(std::unique_ptr<TSettingsStore> store);
