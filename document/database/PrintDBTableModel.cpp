/*
 * Maps table rows to database records through a snapshot of the filter state and shown records,
 * while texts and field names are read live, so a changed value needs only a repaint but a changed
 * row set needs Refill.
 */
#include "document/database/PrintDBTableModel.h"

#include "document/database/RecordGridView.h"

#include <algorithm>

TPrintDBTableModel::TPrintDBTableModel(TPrintDB &db, QObject *parent) : QAbstractTableModel(parent), FDb(db)
{
    TakeRows();
}

void TPrintDBTableModel::TakeRows()
{
    // Row lookups use this copy, so they keep matching FShown if FilterOn changes before the next
    // Refill.
    FFiltered = FDb.FilterOn;
    FShown = FFiltered ? ShownRecords(FDb) : QList<int32_t>();
    FCount = FFiltered ? FShown.size() : FDb.RecordCount();
}

int TPrintDBTableModel::rowCount(const QModelIndex &parent) const
{
    // A count of 0 still gives one row, for which RecordOfTableRow returns -1 and data an empty
    // text.
    return parent.isValid() ? 0 : std::max<int>(1, int(FCount));
}

int TPrintDBTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FDb.FieldCount();
}

QVariant TPrintDBTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const int32_t record = RecordOfTableRow(index.row());
    return record < 0 ? QString() : FDb.GetValue(record, index.column());
}

QVariant TPrintDBTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return section >= 0 && section < FDb.FieldCount() ? FDb.Fields[section].FieldName : QString();
}

void TPrintDBTableModel::Refill()
{
    beginResetModel();
    TakeRows();
    endResetModel();
}

void TPrintDBTableModel::RecordChanged(int32_t record)
{
    const int row = TableRowOfRecord(record);
    // Without fields the last column would be -1, which names no cell.
    if (row >= 0 && FDb.FieldCount() > 0)
        emit dataChanged(index(row, 0), index(row, FDb.FieldCount() - 1));
}

int32_t TPrintDBTableModel::RecordOfTableRow(int row) const
{
    if (row < 0 || row >= FCount)
        return -1;
    return FFiltered ? FShown[row] : row;
}

int TPrintDBTableModel::TableRowOfRecord(int32_t record) const
{
    if (!FFiltered)
        return record >= 0 && record < FCount ? record : -1;
    // The search needs FShown ascending: in {2, 5, 9} record 5 gives row 1, while 6 stops at 9 and
    // gives -1.
    const auto at = std::lower_bound(FShown.begin(), FShown.end(), record);
    return at != FShown.end() && *at == record ? int(at - FShown.begin()) : -1;
}
