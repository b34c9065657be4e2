/*
 * Keeps the program's translatable strings in one store made on first need. Modules register
 * tables of defaults and get back a base index, and lookups by index prefer the text in the opened
 * language file. Tables should be registered before the file is opened, because a newly created
 * file receives only the entries known at that moment.
 */
#include "foundation/state/IniApp.h"

#include <QFileInfo>

namespace {

std::unique_ptr<TIniApp> &StoreHolder()
{
    static std::unique_ptr<TIniApp> store;
    return store;
}

TIniApp &Store()
{
    if (!StoreHolder())
        StoreHolder() = std::make_unique<TIniApp>();
    return *StoreHolder();
}

} // namespace

int TIniApp::Register(const TLangTableRow *rows, std::size_t count, const QString &section)
{
    // After a first table of 10 rows the next gets base 10, so its row 3 is index 13. Entries are
    // only appended, which keeps earlier indexes valid.
    const int base = int(FEntries.size());
    for (std::size_t i = 0; i < count; ++i)
        FEntries.push_back({section, QString::fromUtf8(rows[i].Ident), QString::fromUtf8(rows[i].Default)});
    return base;
}

QString TIniApp::GetString(int index) const
{
    // Callers pass base + row of their own table; anything else is a programming error that
    // must not take the program down.
    if (index < 0 || index >= int(FEntries.size()))
        return {};
    const TIniAppEntry &entry = FEntries[std::size_t(index)];
    if (FFile && FFile->SectionExists(entry.Section))
        return FFile->ReadString(entry.Section, entry.Ident, entry.Default);
    return entry.Default;
}

void TIniApp::OpenFile(const QString &path)
{
    // Taken before the file object is made, so the answer describes the path as it was found.
    const bool existed = QFileInfo::exists(path);
    FFile = std::make_unique<TIniFileEx>(path, iweIgnore);
    if (existed)
        return;
    // A complete file with every default is a starting point for a translation.
    FFile->SetAutoFlush(false);
    for (const TIniAppEntry &entry : FEntries)
        FFile->WriteString(entry.Section, entry.Ident, entry.Default);
    FFile->UpdateFile();
    FFile->SetAutoFlush(true);
}

int LangRegister(const TLangTableRow *rows, std::size_t count, const QString &section)
{
    return Store().Register(rows, count, section);
}

QString LangGetString(int index)
{
    return StoreHolder() ? StoreHolder()->GetString(index) : QString();
}

void LangOpenFile(const QString &path) { Store().OpenFile(path); }

// Drops the entries and the file together. Indexes start at 0 again afterwards, so old bases no
// longer hold.
void LangFree() { StoreHolder().reset(); }

TIniApp *LangStore() { return StoreHolder().get(); }
