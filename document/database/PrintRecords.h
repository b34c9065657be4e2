#pragma once
// TPrintRecords: the records of a merge database in a compact form. All records lie in one
// shared block of UTF-16 units, each record one piece of it: its value count, the length of
// each value (one unit below 32,768, else two) and then the values' characters; a record is the
// offset of its piece. A database of many short or empty values so takes at most about twice
// its file (a list of string lists spends some 80 bytes on each value).
//
// It reads and writes like the list of string lists it replaces: records[i] gives the record
// (Tfieldcols) of a const database and an assignable stand-in (TRecordRef) otherwise, whose
// [column] is an assignable stand-in for the value (TValueRef). A record written anew goes to
// the end of the block; the space of the old piece is taken back once the waste grows as large
// as what is in use.
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <vector>

using Tfieldcols = QStringList;   // one value per field, in column order

class TPrintRecords {
public:
    class TValueRef {
    public:
        operator QString() const { return FRecords->Value(FRecord, FColumn); }
        TValueRef &operator=(const QString &value)
        {
            FRecords->SetValue(FRecord, FColumn, value);
            return *this;
        }
        TValueRef &operator=(const TValueRef &other) { return *this = QString(other); }
        bool operator==(const QString &other) const { return FRecords->ValueView(FRecord, FColumn) == other; }
        bool operator==(const TValueRef &other) const { return QString(*this) == QString(other); }
        bool isEmpty() const { return FRecords->ValueView(FRecord, FColumn).isEmpty(); }
        qsizetype size() const { return FRecords->ValueView(FRecord, FColumn).size(); }

    private:
        friend class TPrintRecords;
        TValueRef(TPrintRecords *records, qsizetype record, qsizetype column)
            : FRecords(records), FRecord(record), FColumn(column)
        {
        }
        TPrintRecords *FRecords;
        qsizetype FRecord, FColumn;
    };

    class TRecordRef {
    public:
        operator Tfieldcols() const { return FRecords->Record(FRecord); }
        TRecordRef &operator=(const Tfieldcols &values)
        {
            FRecords->SetRecord(FRecord, values);
            return *this;
        }
        TRecordRef &operator=(const TRecordRef &other) { return *this = Tfieldcols(other); }
        TValueRef operator[](qsizetype column) { return TValueRef(FRecords, FRecord, column); }
        QString value(qsizetype column, const QString &fallback = QString()) const
        {
            return column >= 0 && column < size() ? FRecords->Value(FRecord, column) : fallback;
        }
        qsizetype size() const { return FRecords->ValueCount(FRecord); }
        qsizetype count() const { return size(); }
        bool isEmpty() const { return size() == 0; }
        void clear() { FRecords->ResizeRecord(FRecord, 0); }
        void resize(qsizetype count) { FRecords->ResizeRecord(FRecord, count); }
        void append(const QString &value);
        bool operator==(const Tfieldcols &other) const { return FRecords->RecordEquals(FRecord, other); }
        bool operator==(const TRecordRef &other) const { return Tfieldcols(*this) == Tfieldcols(other); }

    private:
        friend class TPrintRecords;
        TRecordRef(TPrintRecords *records, qsizetype record) : FRecords(records), FRecord(record) {}
        TPrintRecords *FRecords;
        qsizetype FRecord;
    };

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Tfieldcols;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = Tfieldcols;

        Tfieldcols operator*() const { return FRecords->Record(FIndex); }
        const_iterator &operator++()
        {
            ++FIndex;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++FIndex;
            return before;
        }
        bool operator==(const const_iterator &other) const = default;

    private:
        friend class TPrintRecords;
        const_iterator(const TPrintRecords *records, qsizetype index) : FRecords(records), FIndex(index) {}
        const TPrintRecords *FRecords = nullptr;
        qsizetype FIndex = 0;
    };

    TPrintRecords() = default;
    TPrintRecords(std::initializer_list<Tfieldcols> records);
    TPrintRecords(const QList<Tfieldcols> &records);

    // ---- as a list of records ----
    qsizetype size() const { return qsizetype(FRecords.size()); }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return FRecords.empty(); }
    void clear();
    void append(const Tfieldcols &record);
    void removeAt(qsizetype index);
    void swapItemsAt(qsizetype i, qsizetype j);
    Tfieldcols operator[](qsizetype index) const { return Record(index); }
    Tfieldcols at(qsizetype index) const { return Record(index); }
    TRecordRef operator[](qsizetype index) { return TRecordRef(this, index); }
    Tfieldcols first() const { return Record(0); }
    Tfieldcols last() const { return Record(size() - 1); }
    TRecordRef first() { return TRecordRef(this, 0); }
    TRecordRef last() { return TRecordRef(this, size() - 1); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }
    QList<Tfieldcols> toList() const;
    bool operator==(const TPrintRecords &other) const;

    // ---- the compact form ----
    qsizetype ValueCount(qsizetype record) const;
    // The value's characters, valid until the records change; empty past the record's end.
    QStringView ValueView(qsizetype record, qsizetype column) const;
    QString Value(qsizetype record, qsizetype column) const { return ValueView(record, column).toString(); }
    Tfieldcols Record(qsizetype record) const;
    bool RecordEquals(qsizetype record, const Tfieldcols &values) const;
    // A value inside the record's run (nothing happens past its end).
    void SetValue(qsizetype record, qsizetype column, QStringView value);
    void SetRecord(qsizetype record, const Tfieldcols &values);
    // Cuts or extends the record to count values (new ones empty).
    void ResizeRecord(qsizetype record, qsizetype count);
    // A new empty value at the end of every record.
    void AppendEmptyValueToEach() { Rebuild(-1, true, -1); }
    // The value at column taken out of every record that has it, then each cut or extended to count.
    void RemoveValueFromEach(qsizetype column, qsizetype count) { Rebuild(column, false, count); }
    // The records in a new order: order[k] is the old index of the record that comes k-th.
    void Reorder(const std::vector<int32_t> &order);

    // Reading: room for what a file will add (units: counts, lengths and characters), then
    // each record whole.
    void Reserve(qsizetype records, qsizetype units);
    void AppendRecord(const std::vector<QString> &values);
    // The views must not point into these records.
    void AppendRecord(const std::vector<QStringView> &values);
    // A record of count empty values at the end.
    void AppendEmptyRecord(qsizetype count);

    // Bytes held (capacities included), for tests and benchmarks.
    qint64 AllocatedBytes() const;

private:
    // Where a record's values lie: its piece's offset, the offsets of its values' characters.
    struct TLayout {
        std::vector<uint32_t> Start;    // per value, into the block
        std::vector<uint32_t> Length;
    };
    TLayout LayoutOf(qsizetype record) const;
    uint32_t PieceSize(qsizetype record) const;
    // Appends a piece for the values and returns its offset.
    uint32_t StorePiece(const std::vector<QStringView> &values);
    void Replace(qsizetype record, const std::vector<QStringView> &values);
    void CompactIfWasteful();
    void Compact();
    void Rebuild(qsizetype removedColumn, bool appendEmpty, qsizetype fitTo);

    std::vector<char16_t> FBlock;
    std::vector<uint32_t> FRecords;
    size_t FWasted = 0;
};
