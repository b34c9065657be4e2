/*
 * Maps registry-like key paths to sections of one ini file and value names to entries in them.
 * Keys pass through SectionOf() and names through ValueName() before they reach the ini object, so
 * different spellings of a key meet in the same section. Changes run inside Guarded(), which turns
 * a write exception into false plus LastError(). A single process-wide store is created lazily by
 * SettingsStore() unless SetSettingsStore() put one in place first.
 */
#include "platform/rt/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <functional>

namespace {

std::unique_ptr<TSettingsStore> &GlobalStore()
{
    static std::unique_ptr<TSettingsStore> store;
    return store;
}

} // namespace

TSettingsStore::TSettingsStore(const QString &fileName) : FIni(fileName)
{
}

QString TSettingsStore::DefaultFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/tessaro/settings.ini");
}

// For example "/Software/App/" becomes "Software\App": slashes are unified first, so the two loops
// have just one kind of separator to strip.
QString TSettingsStore::SectionOf(const QString &key)
{
    QString section = key.trimmed();
    section.replace(u'/', u'\\');
    while (section.startsWith(u'\\'))
        section.remove(0, 1);
    while (section.endsWith(u'\\'))
        section.chop(1);
    return section;
}

QString TSettingsStore::ValueName(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("@") : name;
}

bool TSettingsStore::KeyExists(const QString &key) const
{
    const QString section = SectionOf(key);
    if (FIni.SectionExists(section))
        return true;
    QStringList sections;
    FIni.ReadSections(sections);
    // The added backslash keeps the match on whole path parts: key "A" is found through "A\B" but
    // not through "AB".
    const QString prefix = section + u'\\';
    for (const QString &s : sections)
        if (s.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    return false;
}

bool TSettingsStore::Guarded(const std::function<void()> &change)
{
    // The folder may not exist yet on a fresh account.
    QDir().mkpath(QFileInfo(FIni.FileName()).absolutePath());
    // Just EIniWriteError is turned into false; other exceptions pass through, and LastError()
    // then keeps its former text.
    try {
        change();
        FLastError.clear();
        return true;
    } catch (const EIniWriteError &e) {
        FLastError = QString::fromStdString(e.what());
        return false;
    }
}

bool TSettingsStore::CreateKey(const QString &key)
{
    if (FIni.SectionExists(SectionOf(key)))
        return true;
    return Guarded([&] { FIni.CreateSection(SectionOf(key)); });
}

bool TSettingsStore::ValueExists(const QString &key, const QString &name) const
{
    return FIni.ValueExists(SectionOf(key), ValueName(name));
}

QString TSettingsStore::ReadString(const QString &key, const QString &name, const QString &def) const
{
    return FIni.ReadString(SectionOf(key), ValueName(name), def);
}

int TSettingsStore::ReadInteger(const QString &key, const QString &name, int def) const
{
    return FIni.ReadInteger(SectionOf(key), ValueName(name), def);
}

bool TSettingsStore::WriteString(const QString &key, const QString &name, const QString &value)
{
    return Guarded([&] { FIni.WriteString(SectionOf(key), ValueName(name), value); });
}

bool TSettingsStore::WriteInteger(const QString &key, const QString &name, int value)
{
    return WriteString(key, name, QString::number(value));
}

bool TSettingsStore::DeleteValue(const QString &key, const QString &name)
{
    return Guarded([&] { FIni.DeleteKey(SectionOf(key), ValueName(name)); });
}

TSettingsStore &SettingsStore()
{
    auto &store = GlobalStore();
    if (!store)
        store = std::make_unique<TSettingsStore>();
    return *store;
}

// Destroys the former store, so references obtained from SettingsStore() become invalid; passing
// null makes the next SettingsStore() call create the default store.
void SetSettingsStore(std::unique_ptr<TSettingsStore> store)
{
    GlobalStore() = std::move(store);
}
