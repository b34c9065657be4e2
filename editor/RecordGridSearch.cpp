#include "editor/RecordGridSearch.h"

#include "document/database/PrintDBTableModel.h"
#include "document/database/PrintDataBase.h"
#include "document/database/RecordGridView.h"

#include <QTableView>

#include <algorithm>

bool SearchRecordGrid(TPrintDB &db, QTableView &grid, const TPrintDBTableModel &model, int keyColumn,
                      const QString &text, bool exact)
{
    if (exact) {
        const int32_t found = db.FindExact(keyColumn, text);
        if (found < 0)
            return false;
        db.CurrentRecord = found;
    } else {
        db.IncrementalSearch(keyColumn, text);
    }
    // Grid rows count the header as row 0; the table's own rows start below it.
    const int top = grid.rowAt(0) + 1;
    const int newTop = SearchTopRow(top, db.CurrentRecord);
    if (newTop != top)
        grid.scrollTo(model.index(std::max(0, newTop - 1), 0), QAbstractItemView::PositionAtTop);
    return true;
}

QModelIndex CurrentRecordCell(const TPrintDB &db, const TPrintDBTableModel &model, int keyColumn)
{
    return model.index(model.TableRowOfRecord(db.CurrentRecord), std::max(0, keyColumn));
}
