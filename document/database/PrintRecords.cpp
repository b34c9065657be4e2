/*
 * Stores records as variable-length pieces of one UTF-16 block and changes them by writing a fresh
 * piece and moving the record's offset to it. StorePiece is the one writer that adds pieces, and
 * LayoutOf, PieceSize and ValueView decode them by stepping through the leading counts. SetValue,
 * SetRecord and ResizeRecord go through Replace, which counts the old piece in FWasted and may
 * start a compaction. Removing, swapping and reordering touch only the offsets, so pieces need not
 * lie in record order. Anything that writes or compacts can move the block, so pointers and views
 * into it must be fetched again afterwards.
 */
#include "document/database/PrintRecords.h"

#include <algorithm>
#include <limits>
#include <new>

namespace {

// Offsets are kept in 32 bits, so the block may not grow past this number of units.
constexpr size_t Limit = std::numeric_limits<uint32_t>::max();
// Waste below this is never worth a compaction.
constexpr size_t SmallWaste = size_t(1) << 19;
// Counts and lengths below this take one unit, the rest two (the first with this bit set).
constexpr uint32_t TwoUnits = 0x8000;

// Reads one number and moves the pointer past it. 100,000 is stored as 0x8001, 0x86A0 and read
// back as (1 << 16) | 0x86A0, while 5 is the single unit 5.
uint32_t ReadNumber(const char16_t *&at)
{
    const uint32_t first = *at++;
    if (first < TwoUnits)
        return first;
    return ((first & 0x7FFF) << 16) | uint32_t(*at++);
}

// Two units carry 15 + 16 = 31 bits, so larger numbers are refused before anything is written.
size_t UnitsOfNumber(size_t number)
{
    if (number >= (size_t(1) << 31))
        throw std::bad_alloc();
    return number < TwoUnits ? 1 : 2;
}

// Writes a number counted by UnitsOfNumber and returns the unit after it.
char16_t *PutNumber(char16_t *out, size_t number)
{
    if (number < TwoUnits) {
        *out++ = char16_t(number);
        return out;
    }
    *out++ = char16_t(TwoUnits | (number >> 16));
    *out++ = char16_t(number & 0xFFFF);
    return out;
}

}   // namespace

void TPrintRecords::TRecordRef::append(const QString &value)
{
    // The record is unpacked, extended and stored again whole, so each call leaves the old piece
    // behind as waste.
    Tfieldcols values = *this;
    values.append(value);
    *this = values;
}

TPrintRecords::TPrintRecords(std::initializer_list<Tfieldcols> records)
{
    for (const Tfieldcols &record : records)
        append(record);
}

TPrintRecords::TPrintRecords(const QList<Tfieldcols> &records)
{
    for (const Tfieldcols &record : records)
        append(record);
}

void TPrintRecords::clear()
{
    FBlock = {};
    FRecords = {};
    // The waste is a share of the block and must be reset with it, since FBlock.size() - FWasted
    // would otherwise wrap around.
    FWasted = 0;
}

// ---------------------------------------------------------------- pieces

TPrintRecords::TLayout TPrintRecords::LayoutOf(qsizetype record) const
{
    // For the values "ab", "" and "c" a piece is 3, 2, 0, 1, a, b, c. At offset 0 this gives the
    // lengths 2, 0, 1 and the starts 4, 6, 6; an empty value shares its start with the next one.
    TLayout layout;
    const char16_t *at = FBlock.data() + FRecords[size_t(record)];
    const uint32_t count = ReadNumber(at);
    layout.Length.resize(count);
    for (uint32_t k = 0; k < count; ++k)
        layout.Length[k] = ReadNumber(at);
    // The starts can be worked out only now, when all lengths have been read and the pointer
    // stands on the first character.
    layout.Start.resize(count);
    uint32_t start = uint32_t(at - FBlock.data());
    for (uint32_t k = 0; k < count; ++k) {
        layout.Start[k] = start;
        start += layout.Length[k];
    }
    return layout;
}

uint32_t TPrintRecords::PieceSize(qsizetype record) const
{
    const char16_t *from = FBlock.data() + FRecords[size_t(record)];
    const char16_t *at = from;
    const uint32_t count = ReadNumber(at);
    size_t characters = 0;
    for (uint32_t k = 0; k < count; ++k)
        characters += ReadNumber(at);
    return uint32_t(size_t(at - from) + characters);
}

qsizetype TPrintRecords::ValueCount(qsizetype record) const
{
    const char16_t *at = FBlock.data() + FRecords[size_t(record)];
    return qsizetype(ReadNumber(at));
}

// Works out the exact size first: "ab", "" and "c" need 1 + (1 + 2) + (1 + 0) + (1 + 1) = 7 units.
// The values must not point into this block, because both the compaction and the resize can move
// it.
uint32_t TPrintRecords::StorePiece(const std::vector<QStringView> &values)
{
    size_t units = UnitsOfNumber(values.size());
    for (const QStringView value : values)
        units += UnitsOfNumber(size_t(value.size())) + size_t(value.size());
    // Waste is given up first, and the store fails only if the live pieces alone leave too little
    // room.
    if (FBlock.size() + units > Limit) {
        Compact();
        if (FBlock.size() + units > Limit)
            throw std::bad_alloc();
    }
    // The piece is sized once and written in place: a unit at a time through the vector, a
    // database of many short values spends more on the vector's checks than on its characters.
    const size_t offset = FBlock.size();
    FBlock.resize(offset + units);
    char16_t *out = PutNumber(FBlock.data() + offset, values.size());
    for (const QStringView value : values)
        out = PutNumber(out, size_t(value.size()));
    // Characters follow only after all the lengths, which is the order the readers rely on.
    for (const QStringView value : values)
        out = std::copy_n(value.utf16(), value.size(), out);
    return uint32_t(offset);
}

void TPrintRecords::Replace(qsizetype record, const std::vector<QStringView> &values)
{
    // The views may point into the block, which the new piece can move: they are copied first.
    std::vector<QString> copies;
    copies.reserve(values.size());
    for (const QStringView value : values)
        copies.push_back(value.toString());
    const std::vector<QStringView> views(copies.begin(), copies.end());
    // The old piece stays in place and the record still points to it until the new one is stored,
    // so a failing StorePiece leaves the record's values intact.
    const uint32_t old = PieceSize(record);
    const uint32_t offset = StorePiece(views);
    // Counted only after StorePiece, because a compaction in there keeps the old piece as live and
    // sets the waste to zero.
    FWasted += old;
    FRecords[size_t(record)] = offset;
    CompactIfWasteful();
}

// ---------------------------------------------------------------- as a list

void TPrintRecords::append(const Tfieldcols &record)
{
    std::vector<QStringView> views(record.begin(), record.end());
    const uint32_t offset = StorePiece(views);
    FRecords.push_back(offset);
}

void TPrintRecords::AppendRecord(const std::vector<QString> &values)
{
    AppendRecord(std::vector<QStringView>(values.begin(), values.end()));
}

void TPrintRecords::AppendRecord(const std::vector<QStringView> &values)
{
    FRecords.push_back(StorePiece(values));
}

void TPrintRecords::AppendEmptyRecord(qsizetype count)
{
    AppendRecord(std::vector<QString>(size_t(std::max<qsizetype>(count, 0))));
}

void TPrintRecords::removeAt(qsizetype index)
{
    if (index < 0 || index >= size())
        return;
    // The size has to be read before the offset is erased, as nothing else leads to the piece.
    FWasted += PieceSize(index);
    FRecords.erase(FRecords.begin() + index);
    CompactIfWasteful();
}

void TPrintRecords::swapItemsAt(qsizetype i, qsizetype j)
{
    // Neither index is checked; both must be existing records.
    std::swap(FRecords[size_t(i)], FRecords[size_t(j)]);
}

QStringView TPrintRecords::ValueView(qsizetype record, qsizetype column) const
{
    const char16_t *at = FBlock.data() + FRecords[size_t(record)];
    const uint32_t count = ReadNumber(at);
    if (column < 0 || column >= qsizetype(count))
        return {};
    size_t before = 0;
    uint32_t length = 0;
    // The loop runs through all lengths even after the column is found, since the characters begin
    // only behind the last one. For column 2 of "ab", "", "c" before becomes 2 and length 1.
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t n = ReadNumber(at);
        if (qsizetype(k) < column)
            before += n;
        else if (qsizetype(k) == column)
            length = n;
    }
    return length == 0 ? QStringView() : QStringView(at + before, qsizetype(length));
}

Tfieldcols TPrintRecords::Record(qsizetype record) const
{
    const TLayout layout = LayoutOf(record);
    Tfieldcols values;
    values.reserve(qsizetype(layout.Start.size()));
    for (size_t k = 0; k < layout.Start.size(); ++k)
        values.append(QString(reinterpret_cast<const QChar *>(FBlock.data() + layout.Start[k]), qsizetype(layout.Length[k])));
    return values;
}

bool TPrintRecords::RecordEquals(qsizetype record, const Tfieldcols &values) const
{
    const TLayout layout = LayoutOf(record);
    if (qsizetype(layout.Start.size()) != values.size())
        return false;
    for (size_t k = 0; k < layout.Start.size(); ++k)
        if (QStringView(FBlock.data() + layout.Start[k], qsizetype(layout.Length[k])) != values[qsizetype(k)])
            return false;
    return true;
}

QList<Tfieldcols> TPrintRecords::toList() const
{
    QList<Tfieldcols> list;
    list.reserve(size());
    for (qsizetype r = 0; r < size(); ++r)
        list.append(Record(r));
    return list;
}

bool TPrintRecords::operator==(const TPrintRecords &other) const
{
    if (size() != other.size())
        return false;
    for (qsizetype r = 0; r < size(); ++r) {
        const TLayout mine = LayoutOf(r), theirs = other.LayoutOf(r);
        // Equal length lists also mean equal value counts, and they keep the comparison below
        // inside the other block. Offsets and waste play no part in equality.
        if (mine.Length != theirs.Length)
            return false;
        for (size_t k = 0; k < mine.Start.size(); ++k)
            if (!std::equal(FBlock.begin() + mine.Start[k], FBlock.begin() + mine.Start[k] + mine.Length[k],
                            other.FBlock.begin() + theirs.Start[k]))
                return false;
    }
    return true;
}

// ---------------------------------------------------------------- changes

void TPrintRecords::SetValue(qsizetype record, qsizetype column, QStringView value)
{
    const TLayout layout = LayoutOf(record);
    if (column < 0 || column >= qsizetype(layout.Start.size()))
        return;
    std::vector<QStringView> views;
    views.reserve(layout.Start.size());
    for (size_t k = 0; k < layout.Start.size(); ++k)
        views.push_back(qsizetype(k) == column ? value
                                               : QStringView(FBlock.data() + layout.Start[k], qsizetype(layout.Length[k])));
    // The unchanged views point into the block, and value may too; Replace copies them before
    // storing.
    Replace(record, views);
}

void TPrintRecords::SetRecord(qsizetype record, const Tfieldcols &values)
{
    Replace(record, std::vector<QStringView>(values.begin(), values.end()));
}

void TPrintRecords::ResizeRecord(qsizetype record, qsizetype count)
{
    const TLayout layout = LayoutOf(record);
    // An unchanged count returns early and so creates no waste.
    if (count == qsizetype(layout.Start.size()) || count < 0)
        return;
    std::vector<QStringView> views;
    views.resize(size_t(count));
    for (size_t k = 0; k < std::min(views.size(), layout.Start.size()); ++k)
        views[k] = QStringView(FBlock.data() + layout.Start[k], qsizetype(layout.Length[k]));
    Replace(record, views);
}

void TPrintRecords::Rebuild(qsizetype removedColumn, bool appendEmpty, qsizetype fitTo)
{
    // One pass into a new block that holds exactly what stays.
    TPrintRecords rebuilt;
    // Two spare units per record cover an appended empty value's length and a value count that
    // grows from one unit to two.
    rebuilt.FBlock.reserve(FBlock.size() - FWasted + FRecords.size() * 2);
    rebuilt.FRecords.reserve(FRecords.size());
    std::vector<QStringView> views;
    for (qsizetype r = 0; r < size(); ++r) {
        const TLayout layout = LayoutOf(r);
        views.clear();
        for (size_t k = 0; k < layout.Start.size(); ++k)
            if (qsizetype(k) != removedColumn)
                views.push_back(QStringView(FBlock.data() + layout.Start[k], qsizetype(layout.Length[k])));
        if (appendEmpty)
            views.push_back(QStringView());
        // Applied after the removal: "a", "b", "c" without column 1 and fitted to 3 becomes "a",
        // "c", "".
        if (fitTo >= 0)
            views.resize(size_t(fitTo));
        // The views point into the old block while the new one grows, so no copies are needed, and
        // a failure here leaves this object unchanged.
        rebuilt.FRecords.push_back(rebuilt.StorePiece(views));
    }
    *this = std::move(rebuilt);
}

void TPrintRecords::Reorder(const std::vector<int32_t> &order)
{
    // The order must name every record once; the space of one left out would not be counted as
    // waste.
    std::vector<uint32_t> offsets;
    offsets.reserve(order.size());
    for (const int32_t index : order)
        offsets.push_back(FRecords[size_t(index)]);
    FRecords = std::move(offsets);
}

void TPrintRecords::Reserve(qsizetype records, qsizetype units)
{
    FRecords.reserve(FRecords.size() + size_t(std::max<qsizetype>(records, 0)));
    FBlock.reserve(std::min(Limit, FBlock.size() + size_t(std::max<qsizetype>(units, 0))));
}

void TPrintRecords::CompactIfWasteful()
{
    // Both conditions must hold: in a block of 1,200,000 units, 550,000 wasted units stay, while
    // 610,000 are more than half and trigger the copy. This keeps small edits from copying the
    // block each time.
    if (FWasted > SmallWaste && FWasted * 2 > FBlock.size())
        Compact();
}

void TPrintRecords::Compact()
{
    std::vector<char16_t> block;
    block.reserve(FBlock.size() - FWasted);
    for (qsizetype r = 0; r < size(); ++r) {
        const uint32_t from = FRecords[size_t(r)];
        // PieceSize looks up the piece through the record's old offset, so it must run before that
        // offset is overwritten.
        const uint32_t units = PieceSize(r);
        FRecords[size_t(r)] = uint32_t(block.size());
        block.insert(block.end(), FBlock.begin() + from, FBlock.begin() + from + units);
    }
    FBlock = std::move(block);
    FWasted = 0;
}

qint64 TPrintRecords::AllocatedBytes() const
{
    return qint64(FBlock.capacity() * sizeof(char16_t) + FRecords.capacity() * sizeof(uint32_t));
}
