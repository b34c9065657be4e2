#include "document/database/SheetImport.h"

#include "document/database/PrintDataBase.h"
#include "document/database/SheetError.h"

#include <QHash>

QString ImportedDatabaseName(const QString &typed)
{
    return typed.endsWith(QStringLiteral(".pdb"), Qt::CaseInsensitive) ? typed : typed + QStringLiteral(".pdb");
}

QStringList OfferedHeaders(const TSheetRegion &region)
{
    QStringList headers;
    if (region.Rows == 0)
        return headers;
    for (const auto *cell = region.RowBegin(0); cell != region.RowEnd(0); ++cell)
        headers << region.TextOf(*cell).toString();
    return headers;
}

void ImportSheetRegion(const TSheetRegion &region, const QStringList &fields, const QString &name, TPrintDB &db,
                       const std::function<void(int32_t row)> &progress)
{
    db.Clear();
    db.Name = ImportedDatabaseName(name);
    const int32_t records = std::max(0, region.Rows - 1);
    if (int64_t(records) * fields.size() > MaxImportedValues)
        throw ESheetError("the sheet is too large for a merge database");

    // Each header feeds the fields of its name from the first column that has it.
    QHash<QString, int32_t> columnOfHeader;
    for (int32_t c = region.Columns - 1; c >= 0; --c) {
        const QString header = region.Text(0, c);
        if (!header.isEmpty())
            columnOfHeader.insert(header, c);
    }
    std::vector<QList<int32_t>> fieldsOfColumn(size_t(region.Columns));
    for (const QString &field : fields) {
        db.AddField();
        db.Fields.back().FieldType = ftText;
        db.Fields.back().FieldName = field;
        const auto column = columnOfHeader.constFind(field);
        if (column != columnOfHeader.constEnd())
            fieldsOfColumn[size_t(*column)].append(db.FieldCount() - 1);
    }

    // Room for every record at once (each value's count and length take at most two units):
    // growing the records step by step would copy them and touch twice the memory.
    qsizetype units = qsizetype(records) * (2 + 2 * qsizetype(fields.size()));
    for (int32_t row = 1; row < region.Rows; ++row)
        for (const auto *cell = region.RowBegin(row); cell != region.RowEnd(row); ++cell)
            units += qsizetype(cell->Length()) * fieldsOfColumn[size_t(cell->Column())].size();
    db.Records.Reserve(records, units);
    db.Marks.reserve(records);

    // A record is made whole, as views of the region's texts, and then appended: the database
    // keeps its records compact, so one append costs less than a value set at a time.
    std::vector<QStringView> values;
    for (int32_t row = 1; row < region.Rows; ++row) {
        values.assign(size_t(db.FieldCount()), QStringView());
        for (const auto *cell = region.RowBegin(row); cell != region.RowEnd(row); ++cell) {
            for (const int32_t field : fieldsOfColumn[size_t(cell->Column())])
                values[size_t(field)] = region.TextOf(*cell);
        }
        db.Records.AppendRecord(values);
        db.Marks.append(false);
        if (progress)
            progress(row + 1);
    }
}
