#pragma once
// A list of strings with the behaviours of the platform's string list the program relies on:
// name=value lines (the first '=' splits), sorted lists with a duplicates rule, an object
// pointer per entry (borrowed, never freed by the list), comma text, and 8-bit files.
// Comparisons ignore case unless CaseSensitive is set, like the original.
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

// An index outside the list, or a duplicate refused by dupError.
class EStringListError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList {
public:
    TStringList() = default;
    explicit TStringList(const QStringList &lines);

    int Count() const { return int(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }

    // Appends (or, when sorted, inserts in order); returns the index. A sorted list with
    // dupIgnore returns the existing index; dupError throws.
    int Add(const QString &s);
    int AddObject(const QString &s, void *object);
    void AddStrings(const QStringList &lines);
    void Append(const QString &s) { Add(s); }
    // Insert into a sorted list is refused (throws) as by the platform.
    void Insert(int index, const QString &s);
    void InsertObject(int index, const QString &s, void *object);
    void Delete(int index);
    void Clear();
    void Exchange(int a, int b);
    void Move(int from, int to);

    const QString &Strings(int index) const;  // throws EStringListError
    void SetStrings(int index, const QString &s);
    const QString &operator[](int index) const { return Strings(index); }
    void *Objects(int index) const;
    void SetObjects(int index, void *object);

    int IndexOf(const QString &s) const;
    int IndexOfObject(const void *object) const;

    // name=value lines
    QString Names(int index) const;          // text before the first '='; empty without '='
    QString ValueFromIndex(int index) const; // text after the first '='
    int IndexOfName(const QString &name) const;
    QString Values(const QString &name) const;  // empty when absent
    // Replaces the value of the first line with that name, appends "name=value" when there
    // is none, and deletes the line when the value is empty.
    void SetValues(const QString &name, const QString &value);

    bool Sorted() const { return FSorted; }
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates d) { FDuplicates = d; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool on);
    void Sort();
    // Binary search in a sorted list: true when found; index is the position or insert point.
    bool Find(const QString &s, int &index) const;

    // Lines joined with LineBreak() after each line (the platform form); setting splits on
    // CR LF, LF or CR, a final line break adding no empty line.
    QString Text() const;
    void SetText(const QString &text);
    QString LineBreak() const { return FLineBreak; }
    void SetLineBreak(const QString &lineBreak) { FLineBreak = lineBreak; }
    // Items separated by commas; an item holding a blank, comma, quote or control character
    // is double-quoted with inner quotes doubled. Setting: items split at commas and blanks
    // outside quotes.
    QString CommaText() const;
    void SetCommaText(const QString &text);
    // Like CommaText with a chosen delimiter and quote; strictDelimiter: blanks do not split.
    QString DelimitedText(QChar delimiter, QChar quote = u'"') const;
    void SetDelimitedText(const QString &text, QChar delimiter, QChar quote = u'"', bool strictDelimiter = false);

    // 8-bit text (UTF-8, else Windows-1251). False when the file cannot be read, or is larger
    // than MaxFileSize; the list is then left empty.
    static constexpr qint64 MaxFileSize = 64 * 1024 * 1024;
    bool LoadFromFile(const QString &fileName);
    // UTF-8 through the safe writer; false with *error set on failure (old file kept).
    bool SaveToFile(const QString &fileName, QString *error = nullptr) const;

    QStringList ToQStringList() const;

private:
    struct TItem {
        QString Text;
        void *Object = nullptr;
    };
    int Compare(const QString &a, const QString &b) const;
    void CheckIndex(int index) const;
    int AddSorted(const QString &s, void *object);

    std::vector<TItem> FItems;
    bool FSorted = false;
    bool FCaseSensitive = false;
    TDuplicates FDuplicates = dupIgnore;
    QString FLineBreak = QStringLiteral("\n");
};
