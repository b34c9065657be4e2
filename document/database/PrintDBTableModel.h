#pragma once
// The grids of the database windows (record grid editor, record picker) as one table model over
// a merge database: a column per field under a header of field names, a row per shown record
// (all records, or with the filter on the marked ones), and one empty row when none is shown.
// No item per cell: the view asks for the texts it paints.
#include "document/database/PrintDataBase.h"

#include <QAbstractTableModel>
#include <QList>

class TPrintDBTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TPrintDBTableModel(TPrintDB &db, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // After fields, records, their order or the filter changed: the rows are taken again.
    void Refill();
    // After one record's values changed.
    void RecordChanged(int32_t record);

    // How many records the rows show.
    qsizetype ShownCount() const { return FCount; }
    bool ShowsRecords() const { return FCount > 0; }
    // The record of a table row (0-based), -1 for the empty row; the row showing a record, -1
    // when it is not shown.
    int32_t RecordOfTableRow(int row) const;
    int TableRowOfRecord(int32_t record) const;

private:
    void TakeRows();

    TPrintDB &FDb;
    // With the filter off every record is shown in its order, and the rows are only counted: a
    // database opens without work per record.
    bool FFiltered = false;
    QList<int32_t> FShown;   // with the filter on, the marked records in row order
    qsizetype FCount = 0;
};
