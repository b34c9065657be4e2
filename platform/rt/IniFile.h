#pragma once
// The program's ini files, with the profile semantics its files were written for:
// - section and key names are case-insensitive; '\' and '#' are ordinary characters in
//   section names ("Cards\Birthday"); the first of duplicate sections or keys wins;
// - values are kept as written: blanks around them are trimmed, quotes are not removed;
// - lines whose first non-blank character is ';' are comments; lines that are neither a
//   section header nor key=value are kept and ignored;
// - a change rewrites the file (through TSafeFileWriter) keeping every other line byte for
//   byte, its order and its line endings; the file is read as 8-bit text (UTF-8, else
//   Windows-1251) and what changes is written in the file's own code page: Windows-1251 while
//   every new text fits it, else the whole file becomes UTF-8.
// Like the platform's profile API, each Write/Delete/Erase goes to disk at once (set
// AutoFlush(false) to batch and call UpdateFile()), and a file changed on disk by someone
// else is read again before the next access.
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <sys/types.h>
#include <vector>

// A change could not be written to the ini file. The file on disk is unchanged.
class EIniWriteError : public std::runtime_error {
public:
    EIniWriteError(const QString &fileName, const QString &reason);
    QString FileName() const { return FFileName; }
    QString Reason() const { return FReason; }

private:
    QString FFileName;
    QString FReason;
};

class TIniFile {
public:
    // Bounds for damaged input. A longer line is kept verbatim but not read as an entry;
    // a larger file is not read at all (reads give the defaults, writes are refused so the
    // file is never replaced by what little we understood of it).
    static constexpr int MaxLineLength = 64 * 1024;
    static constexpr qint64 MaxFileSize = 32 * 1024 * 1024;

    explicit TIniFile(const QString &fileName);
    virtual ~TIniFile();
    TIniFile(const TIniFile &) = delete;
    TIniFile &operator=(const TIniFile &) = delete;

    QString FileName() const { return FFileName; }
    // Why the file could not be read (too large, unreadable); empty when it was read or is missing.
    QString LoadError() const;

    QString ReadString(const QString &section, const QString &key, const QString &def = QString()) const;
    // The leading integer of the value (optional sign, decimal or 0x hex); def when there is none.
    int ReadInteger(const QString &section, const QString &key, int def) const;
    // ReadInteger(...) != 0, as the platform does: "1" true, "0" false, anything else def.
    bool ReadBool(const QString &section, const QString &key, bool def) const;
    // A whole value like "12.5" or "-3e2" (decimal point '.'); def otherwise.
    double ReadFloat(const QString &section, const QString &key, double def) const;

    // These throw EIniWriteError when the file cannot be written (AutoFlush on).
    virtual void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);
    void WriteFloat(const QString &section, const QString &key, double value);
    virtual void DeleteKey(const QString &section, const QString &key);
    virtual void EraseSection(const QString &section);
    // Adds an empty section header when the section does not exist yet.
    virtual void CreateSection(const QString &section);

    // Key names of the section in file order, each once (first spelling).
    void ReadSection(const QString &section, QStringList &keys) const;
    // "key=value" lines of the section, each key once with the value that ReadString returns.
    void ReadSectionValues(const QString &section, QStringList &lines) const;
    // Section names in file order, each once (first spelling).
    void ReadSections(QStringList &sections) const;
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;

    // Writes pending changes; throws EIniWriteError on failure (nothing changed on disk).
    virtual void UpdateFile();
    bool AutoFlush() const { return FAutoFlush; }
    void SetAutoFlush(bool on) { FAutoFlush = on; }
    bool Modified() const { return FDirty; }
    // True while the file is held as UTF-8 (a new file, a UTF-8 file, or one converted by a
    // change that Windows-1251 cannot hold); false for a Windows-1251 file.
    bool IsUtf8() const { return FUtf8; }
    // How many lines the lookups have looked at so far: reading a section stays linear in the
    // size of the file, and this lets that be checked.
    quint64 LinesExamined() const { return FLinesExamined; }

private:
    enum TLineKind { lkOther, lkSection, lkKey };
    struct TLine {
        QString Text;        // the line as read, without its line break
        QByteArray Raw;      // its bytes in the file's code page, written back as they are
        TLineKind Kind = lkOther;
        QString Name;        // section or key name, trimmed
        bool Crlf = false;   // ended with CR LF
    };
    struct TFileStamp {
        bool Exists = false;
        ino_t Inode = 0;
        off_t Size = 0;
        qint64 MTimeNs = 0;
        bool operator==(const TFileStamp &) const = default;
    };

    void Load() const;
    void Refresh() const;
    TFileStamp StampOnDisk() const;
    static TLine ParseLine(const QString &text);
    int FindSection(const QString &section) const;          // header line index or -1
    int SectionEnd(int header) const;                       // first line after the section
    int FindKey(int header, const QString &key) const;      // key line index or -1
    QString ValueOf(int line) const;
    void BeforeChange();
    void AfterChange();
    bool DefaultCrlf() const;
    QByteArray Serialize() const;
    TLine MakeLine(const QString &text, bool crlf);
    QByteArray Encoded(const QString &text);
    void ConvertToUtf8();

    QString FFileName;
    bool FAutoFlush = true;
    bool FDirty = false;
    mutable std::vector<TLine> FLines;
    mutable bool FFinalLineBreak = true;
    mutable bool FBom = false;
    mutable bool FUtf8 = true;
    mutable quint64 FLinesExamined = 0;
    mutable QString FLoadError;
    mutable TFileStamp FStamp;
};
