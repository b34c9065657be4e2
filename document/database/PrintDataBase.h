#pragma once
// TPrintDB: the merge database. A small table of named fields, each holding a text or the
// name of a picture file in the database folder's "Image" sub-folder, and records of strings,
// one value per field. Text and picture regions are filled from a chosen record; the database
// windows create, restructure, fill, sort, filter and search it.
//
// The ".pdb" file (little-endian, counted strings of a 32-bit byte count and the bytes):
//   int32 9, "Zelvarine", float64 version (1.2 written; 0 < version < 1.4 accepted),
//   int32 field count - 1, per field its counted name and one type byte,
//   int32 record count, per record per field its counted value.
// Files lie in the database folder (TessaroGlobals().DatabaseFolder), named by FileNameOf(Name).
//
// Comparisons "ignoring case" upper-case both texts character by character and compare the
// results in code-unit order (CompareUpper).
#include "document/database/PrintRecords.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>

// A database file that cannot be read (shorter than its counts, a count it cannot hold) or
// written (write-protected folder, full disk), or a database name that is not a plain file name.
class EPrintDBError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum : uint8_t {
    ftText = 0,
    ftPicture = 1,   // the value is a file name in the "Image" sub-folder of the database folder
};

struct TDBFields {
    uint8_t FieldType = ftText;
    QString FieldName;
};

// Upper-cases one character at a time (one character in, one out), as the 8-bit upper-case
// conversion did, so "ß" stays "ß" and lengths never change.
QString UpperKey(QStringView s);
// Sign of the comparison of UpperKey(a) with UpperKey(b), without building either.
int CompareUpper(QStringView a, QStringView b);

class TPrintDB {
public:
    static constexpr int SignatureLength = 9;
    static constexpr const char *Signature = "Zelvarine";
    static constexpr double WrittenVersion = 1.2;
    static constexpr double VersionLimit = 1.4;

    TPrintDB() = default;
    TPrintDB(const TPrintDB &) = delete;
    TPrintDB &operator=(const TPrintDB &) = delete;

    QList<TDBFields> Fields;
    TPrintRecords Records;        // in a compact form that reads like a list of Tfieldcols
    QString Name;                 // with the extension ".pdb"; blanks allowed
    int32_t CurrentRecord = 0;    // -1 after the last record was deleted
    bool FilterOn = false;
    QList<bool> Marks;            // one per record: inside the filter range

    void Clear();
    int32_t FieldCount() const { return int32_t(Fields.size()); }
    int32_t RecordCount() const { return int32_t(Records.size()); }

    void AddField();
    void DeleteField(int32_t index);
    void AppendRecord();
    void DeleteCurrentRecord();
    void ResizeRecord(int32_t index);
    void SwapRecords(int32_t i, int32_t j);
    // One value of a record; "" outside the records or fields. SetValue ignores such places.
    QString GetValue(int32_t record, int32_t column) const;
    void SetValue(int32_t record, int32_t column, const QString &value);

    // Writes the file of Name through the safe writer; with no fields nothing is written.
    // Throws EPrintDBError when Name is not a plain file name or the file cannot be written
    // (the old file then stays as it was).
    void SaveToFile() const;
    // Reads the file of Name into this (cleared) database: every record, or with all false
    // only the first. False, with the database left empty, when the file is missing, its header
    // is not accepted or Name is not a plain file name. Throws EPrintDBError for a damaged file;
    // the database is then empty too.
    bool Open(bool all);
    // Opens the file and reads the header: true when accepted. An accepted file is closed
    // when close is set, else left open at the field section; a rejected file is closed.
    bool CheckFile(const QString &path, bool close);
    // The bytes of the file, as SaveToFile writes them (also without fields).
    void WriteTo(QIODevice &device) const;
    // The reading of Open on any device positioned at the start of a database file.
    bool ReadFrom(QIODevice &device, bool all);

    static QString FileNameOf(const QString &name);
    // The path of the database file of a name, or "" when the name could reach outside the
    // database folder (a separator, "..", a drive) or no database folder is set.
    static QString FilePathOf(const QString &name);
    // The path of a picture value in the "Image" sub-folder of the database folder, or "" when
    // the value is not a plain file name.
    static QString ImagePathOf(const QString &value);

    int32_t FieldIndex(const QString &name) const;
    int32_t FindExact(int32_t column, const QString &key) const;
    void FindNearest(int32_t column, const QString &key);
    void IncrementalSearch(int32_t column, const QString &key);
    int32_t FindRecord(const QList<int32_t> &columns, const QStringList &values) const;
    // Stable: records with equal values keep their order.
    void Sort(int32_t column, bool ascending);
    void MarkRange(const QString &from, const QString &to, int32_t column);

private:
    bool ValidColumn(int32_t column) const { return column >= 0 && column < FieldCount(); }
    QStringView Value(int32_t record, int32_t column) const;
    static bool ReadHeader(QIODevice &device);
    void ReadBody(QIODevice &device, bool all);
    void ReadFieldsAndRecords(QIODevice &device, bool all);

    QFile FFile;
};
