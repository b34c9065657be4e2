#pragma once
// The search of the database windows' search panel, shared by the record grid editor and the
// record picker: an exact find or the incremental one over the key column moves the database's
// current record, and the grid scrolls so the record shows as the record grid scrolls.
#include <QModelIndex>
#include <QString>

class QTableView;
class TPrintDB;
class TPrintDBTableModel;

// False when an exact search finds nothing; then nothing moves and the caller says so.
bool SearchRecordGrid(TPrintDB &db, QTableView &grid, const TPrintDBTableModel &model, int keyColumn,
                      const QString &text, bool exact);
// The grid cell of the database's current record in the key column.
QModelIndex CurrentRecordCell(const TPrintDB &db, const TPrintDBTableModel &model, int keyColumn);
