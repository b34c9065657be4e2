#pragma once
// The language store: every unit with user texts registers its table of
// (identifier, default text) rows under a section and keeps the returned base index;
// a text is fetched by base index + row. When the language file is open and has the
// section, its value of the identifier replaces the default.
#include "foundation/state/IniFileEx.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <vector>

// One row of a unit's table; both texts are UTF-8.
struct TLangTableRow {
    const char *Ident;
    const char *Default;
};

struct TIniAppEntry {
    QString Section;
    QString Ident;
    QString Default;
};

class TIniApp {
public:
    int Register(const TLangTableRow *rows, std::size_t count, const QString &section);
    QString GetString(int index) const;
    void OpenFile(const QString &path);

    const std::vector<TIniAppEntry> &Entries() const { return FEntries; }
    TIniFileEx *File() const { return FFile.get(); }

private:
    std::vector<TIniAppEntry> FEntries;
    std::unique_ptr<TIniFileEx> FFile;
};

// Creates the store on first use and appends the rows; returns the index of the first.
int LangRegister(const TLangTableRow *rows, std::size_t count, const QString &section);
// The text of a global index (base + row). An index outside the store gives the empty text.
QString LangGetString(int index);
// Opens the language file (write errors ignored); a missing file is written with every
// registered default, in registration order.
void LangOpenFile(const QString &path);
// Destroys the store and its file.
void LangFree();
// The store, or nullptr before first use and after LangFree().
TIniApp *LangStore();
