#include "document/database/SheetImport.h"

#include "document/database/PrintDataBase.h"
#include "document/database/SheetError.h"

#include <QHash>

#include <span>
#include <vector>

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
    // The fields each column feeds, then all of them in one list (column c's from feeds[c] up
    // to feeds[c + 1]), so that a cell finds its fields without a list of its column's own.
    std::vector<QList<int32_t>> fieldsOfColumn(size_t(region.Columns));
    for (const QString &field : fields) {
        db.AddField();
        db.Fields.back().FieldType = ftText;
        db.Fields.back().FieldName = field;
        const auto column = columnOfHeader.constFind(field);
        if (column != columnOfHeader.constEnd())
            fieldsOfColumn[size_t(*column)].append(db.FieldCount() - 1);
    }
    std::vector<uint32_t> feeds(size_t(region.Columns) + 1, 0);
    std::vector<int32_t> fed;
    for (size_t c = 0; c < fieldsOfColumn.size(); ++c) {
        fed.insert(fed.end(), fieldsOfColumn[c].begin(), fieldsOfColumn[c].end());
        feeds[c + 1] = uint32_t(fed.size());
    }

    // Room for every record at once (each value's count and length take at most two units):
    // growing the records step by step would copy them and touch twice the memory.
    const std::span<const TSheetRegion::TCellText> cells = region.Cells();
    const std::span<const uint32_t> rowStarts = region.RowStarts();
    qsizetype units = qsizetype(records) * (2 + 2 * qsizetype(fields.size()));
    for (size_t k = records > 0 ? rowStarts[1] : cells.size(); k < cells.size(); ++k) {
        const size_t column = size_t(cells[k].Column());
        units += qsizetype(cells[k].Length()) * qsizetype(feeds[column + 1] - feeds[column]);
    }
    db.Records.Reserve(records, units);

    // A record is made whole, as views of the region's texts, and then appended: the database
    // keeps its records compact, so one append costs less than a value set at a time.
    std::vector<QStringView> values;
    for (int32_t row = 1; row < region.Rows; ++row) {
        values.assign(size_t(db.FieldCount()), QStringView());
        for (size_t k = rowStarts[size_t(row)]; k < rowStarts[size_t(row) + 1]; ++k) {
            const size_t column = size_t(cells[k].Column());
            const QStringView text = region.TextOf(cells[k]);
            for (uint32_t f = feeds[column]; f < feeds[column + 1]; ++f)
                values[size_t(fed[f])] = text;
        }
        db.Records.AppendRecord(values);
        if (progress)
            progress(row + 1);
    }
    db.Marks.fill(false, records);
}
