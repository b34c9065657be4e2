#include "document/database/PrintDataBase.h"

#include "document/records/ObjectRecord.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/Paths.h"
#include "platform/rt/SafeFileWriter.h"

#include <QBuffer>

#include <algorithm>
#include <string_view>
#include <cstring>
#include <vector>

namespace {

// A field needs at least its name's count and its type byte; a value at least its count.
constexpr qint64 MinFieldBytes = 5;
constexpr qint64 MinValueBytes = 4;

bool StartsLikeUpper(QStringView value, QStringView key, qsizetype k)
{
    if (value.size() < k)
        return false;
    return CompareUpper(value.left(k), key.left(k)) == 0;
}

}   // namespace

namespace {

// ASCII, the most common case, without the Unicode tables.
inline char16_t Upper(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 128)
        return u >= u'a' && u <= u'z' ? char16_t(u - 32) : u;
    return c.toUpper().unicode();
}

}   // namespace

QString UpperKey(QStringView s)
{
    QString upper(s.size(), Qt::Uninitialized);
    QChar *to = upper.data();
    for (const QChar c : s)
        *to++ = QChar(Upper(c));
    return upper;
}

int CompareUpper(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const QChar *pa = a.constData();
    const QChar *pb = b.constData();
    for (qsizetype i = 0; i < n; ++i) {
        if (pa[i] == pb[i])
            continue;
        const char16_t ua = Upper(pa[i]);
        const char16_t ub = Upper(pb[i]);
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// ---------------------------------------------------------------- structure

void TPrintDB::Clear()
{
    Fields.clear();
    Records.clear();
    Marks.clear();
    Name.clear();
    CurrentRecord = 0;
    FilterOn = false;
}

void TPrintDB::AddField()
{
    Fields.append(TDBFields());
    Records.AppendEmptyValueToEach();
}

void TPrintDB::DeleteField(int32_t index)
{
    if (!ValidColumn(index))
        return;
    Fields.removeAt(index);
    Records.RemoveValueFromEach(index, FieldCount());
}

void TPrintDB::AppendRecord()
{
    Records.AppendEmptyRecord(FieldCount());
    Marks.append(false);
}

QString TPrintDB::GetValue(int32_t record, int32_t column) const
{
    if (record < 0 || record >= RecordCount() || column < 0)
        return {};
    return Value(record, column).toString();
}

void TPrintDB::SetValue(int32_t record, int32_t column, const QString &value)
{
    if (record < 0 || record >= RecordCount() || column < 0 || column >= Records.ValueCount(record))
        return;
    Records.SetValue(record, column, value);
}

void TPrintDB::DeleteCurrentRecord()
{
    // With no records, or a current index that names none, there is nothing to delete (a
    // current index of -1 would otherwise shift every record onto the one before the first).
    const int32_t n = RecordCount();
    const int32_t c = CurrentRecord;
    if (c < 0 || c >= n)
        return;
    Records.removeAt(c);
    if (c < Marks.size())
        Marks.removeAt(c);
    Marks.resize(Records.size());
    if (c >= n - 1)
        CurrentRecord = n - 2;
}

void TPrintDB::ResizeRecord(int32_t index)
{
    if (index >= 0 && index < RecordCount())
        Records.ResizeRecord(index, FieldCount());
}

void TPrintDB::SwapRecords(int32_t i, int32_t j)
{
    if (i >= 0 && j >= 0 && i < RecordCount() && j < RecordCount())
        Records.swapItemsAt(i, j);
}

QStringView TPrintDB::Value(int32_t record, int32_t column) const
{
    return Records.ValueView(record, column);
}

// ---------------------------------------------------------------- names and paths

QString TPrintDB::FileNameOf(const QString &name)
{
    QString fileName = name;
    fileName.replace(u' ', u'_');
    return fileName;
}

QString TPrintDB::FilePathOf(const QString &name)
{
    // Without a database folder a name would be taken relative to whatever the current folder is.
    const QString fileName = FileNameOf(name);
    const QString folder = TessaroGlobals().DatabaseFolder;
    if (!IsPlainFileName(fileName) || folder.isEmpty())
        return QString();
    return IncludeTrailingSlash(folder) + fileName;
}

QString TPrintDB::ImagePathOf(const QString &value)
{
    const QString folder = TessaroGlobals().DatabaseFolder;
    if (!IsPlainFileName(value) || folder.isEmpty())
        return QString();
    return IncludeTrailingSlash(folder) + QStringLiteral("Image/") + value;
}

// ---------------------------------------------------------------- file

void TPrintDB::SaveToFile() const
{
    if (Fields.isEmpty())
        return;
    const QString path = FilePathOf(Name);
    if (path.isEmpty())
        throw EPrintDBError("the database name \"" + Name.toStdString() + "\" is not a plain file name");

    // The whole file is built in memory first: a database is small, and the safe writer then
    // replaces the old file in one step.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteTo(buffer);
    QString error;
    if (!TSafeFileWriter::WriteWhole(path, buffer.data(), &error))
        throw EPrintDBError(error.toStdString());
}

void TPrintDB::WriteTo(QIODevice &device) const
{
    try {
        TObjectWriter out(device);
        out.Int32(SignatureLength);
        out.Bytes(Signature, SignatureLength);
        out.Double(WrittenVersion);
        out.Int32(FieldCount() - 1);
        for (const TDBFields &field : Fields) {
            out.CountedString(field.FieldName);
            out.Byte(field.FieldType);
        }
        out.Int32(RecordCount());
        for (int32_t r = 0; r < RecordCount(); ++r)
            for (int32_t f = 0; f < FieldCount(); ++f)
                out.CountedString(Value(r, f).toString());
    } catch (const EObjectRecordError &e) {
        throw EPrintDBError(e.what());
    }
}

bool TPrintDB::ReadHeader(QIODevice &device)
{
    try {
        TObjectReader in(device);
        if (in.Int32() != SignatureLength)
            return false;
        QByteArray signature(SignatureLength, 0);
        in.Bytes(signature.data(), SignatureLength);
        const double version = in.Double();
        return signature == QByteArray(Signature, SignatureLength) && version > 0 && version < VersionLimit;
    } catch (const EObjectRecordError &) {
        return false;   // too short for a header: not a database file
    }
}

bool TPrintDB::CheckFile(const QString &path, bool close)
{
    FFile.close();
    FFile.setFileName(path);
    if (path.isEmpty() || !FFile.open(QIODevice::ReadOnly))
        return false;
    const bool accepted = ReadHeader(FFile);
    if (!accepted || close)
        FFile.close();
    return accepted;
}

bool TPrintDB::Open(bool all)
{
    if (!CheckFile(FilePathOf(Name), false))
        return false;
    try {
        ReadBody(FFile, all);
    } catch (const EPrintDBError &) {
        FFile.close();
        throw;
    }
    FFile.close();
    return true;
}

bool TPrintDB::ReadFrom(QIODevice &device, bool all)
{
    if (!ReadHeader(device))
        return false;
    ReadBody(device, all);
    return true;
}

void TPrintDB::ReadBody(QIODevice &device, bool all)
{
    try {
        ReadFieldsAndRecords(device, all);
    } catch (const EObjectRecordError &e) {
        Fields.clear();
        Records.clear();
        Marks.clear();
        const auto *file = qobject_cast<QFileDevice *>(&device);
        throw EPrintDBError((file ? file->fileName().toStdString() : std::string("database")) + ": " + e.what());
    }
}

void TPrintDB::ReadFieldsAndRecords(QIODevice &device, bool all)
{
    TObjectReader in(device);
    const qint64 fieldCount = qint64(in.Int32()) + 1;
    in.RequireRoom(fieldCount, MinFieldBytes, "field count");
    QList<TDBFields> fields(fieldCount);
    for (TDBFields &field : fields) {
        field.FieldName = in.CountedStringOrEmpty();
        field.FieldType = in.Byte();
    }

    const int32_t recordCount = in.Int32();
    in.RequireRoom(recordCount, MinValueBytes * fieldCount, "record count");
    if (recordCount > 0 && fieldCount == 0)
        throw EObjectRecordError("records without fields");
    const int32_t toRead = all ? recordCount : std::min<int32_t>(recordCount, 1);
    // Room for what the file can hold, so the block is not grown by copying: per record its
    // count, per value its length (at most two units each) and a character for each byte left
    // beyond the values' counts.
    TPrintRecords records;
    const qint64 values = qint64(toRead) * fieldCount;
    const qint64 left = device.isSequential() ? 0 : device.size() - device.pos();
    const qint64 characters = all ? std::max<qint64>(left - MinValueBytes * values, 0) : 0;
    records.Reserve(toRead, 2 * toRead + 2 * values + characters);
    std::vector<QString> record(static_cast<size_t>(fieldCount));
    for (int32_t r = 0; r < toRead; ++r) {
        for (QString &value : record)
            value = in.CountedStringOrEmpty();
        records.AppendRecord(record);
    }

    Fields = std::move(fields);
    Records = std::move(records);
    Marks = QList<bool>(Records.size(), false);
}

// ---------------------------------------------------------------- searches

int32_t TPrintDB::FieldIndex(const QString &name) const
{
    for (int32_t i = 0; i < FieldCount(); ++i)
        if (CompareUpper(Fields[i].FieldName, name) == 0)
            return i;
    return -1;
}

int32_t TPrintDB::FindExact(int32_t column, const QString &key) const
{
    if (!ValidColumn(column))
        return -1;
    for (int32_t r = 0; r < RecordCount(); ++r)
        if (CompareUpper(Value(r, column), key) == 0)
            return r;
    return -1;
}

void TPrintDB::FindNearest(int32_t column, const QString &key)
{
    if (Records.isEmpty() || key.isEmpty() || !ValidColumn(column))
        return;
    for (int32_t r = 0; r < RecordCount(); ++r)
        if (CompareUpper(Value(r, column), key) >= 0) {
            CurrentRecord = r;
            return;
        }
}

void TPrintDB::IncrementalSearch(int32_t column, const QString &key)
{
    // For growing prefix lengths k the search walks forward from the record that matched the
    // shorter prefix, so it settles on the first record (from the start) that matches the
    // longest prefix reachable that way; on a column sorted ascending that is the first record
    // with the longest common prefix.
    if (Records.isEmpty() || key.isEmpty() || !ValidColumn(column))
        return;
    int32_t found = -1;
    for (qsizetype k = 1; k <= key.size(); ++k) {
        int32_t r = std::max(found, 0);
        while (r < RecordCount() && !StartsLikeUpper(Value(r, column), key, k))
            ++r;
        if (r == RecordCount())
            break;
        found = r;
    }
    if (found >= 0)
        CurrentRecord = found;
}

int32_t TPrintDB::FindRecord(const QList<int32_t> &columns, const QStringList &values) const
{
    const qsizetype n = std::min(columns.size(), values.size());
    if (n == 0)
        return -1;
    for (qsizetype k = 0; k < n; ++k)
        if (!ValidColumn(columns[k]))
            return -1;
    for (int32_t r = 0; r < RecordCount(); ++r) {
        qsizetype k = 0;
        while (k < n && CompareUpper(Value(r, columns[k]), values[k]) == 0)
            ++k;
        if (k == n)
            return r;
    }
    return -1;
}

// ---------------------------------------------------------------- order and range

void TPrintDB::Sort(int32_t column, bool ascending)
{
    // The order of a stable insertion sort, reached by a stable merge sort of the records'
    // upper-cased keys, so a large database sorts in n log n. The keys lie side by side in one
    // block, compared by code unit as their strings would be: no string is made for each, and
    // the comparisons read the keys alone, not the records around them.
    if (!ValidColumn(column) || RecordCount() < 2)
        return;
    struct TKey {
        size_t Offset;
        int32_t Length;
        int32_t Record;
    };
    const int32_t n = RecordCount();
    size_t units = 0;
    for (int32_t r = 0; r < n; ++r)
        units += size_t(Value(r, column).size());
    std::vector<char16_t> upper;
    upper.reserve(units);
    std::vector<TKey> keys(n);
    for (int32_t r = 0; r < n; ++r) {
        const QStringView value = Value(r, column);
        keys[r] = {upper.size(), int32_t(value.size()), r};
        for (const QChar c : value)
            upper.push_back(Upper(c));
    }
    const auto key = [&upper](const TKey &k) { return std::u16string_view(upper.data() + k.Offset, size_t(k.Length)); };
    if (ascending)
        std::stable_sort(keys.begin(), keys.end(), [&](const TKey &a, const TKey &b) { return key(a) < key(b); });
    else
        std::stable_sort(keys.begin(), keys.end(), [&](const TKey &a, const TKey &b) { return key(b) < key(a); });

    std::vector<int32_t> order;
    order.reserve(size_t(n));
    for (const TKey &key : keys)
        order.push_back(key.Record);
    Records.Reorder(order);
}

void TPrintDB::MarkRange(const QString &from, const QString &to, int32_t column)
{
    Marks = QList<bool>(Records.size(), false);
    if (!ValidColumn(column))
        return;
    for (int32_t r = 0; r < RecordCount(); ++r) {
        const QStringView value = Value(r, column);
        Marks[r] = CompareUpper(value, from) >= 0 && CompareUpper(value, to) <= 0;
    }
}
