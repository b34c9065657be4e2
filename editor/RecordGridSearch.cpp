/*
 * Runs one search from the find panel and moves the grid to its result. The database keeps the
 * result in CurrentRecord, and both the scroll position and the current cell are worked out from
 * it, so the search has to come first.
 */
#include "editor/RecordGridSearch.h"

#include "document/database/PrintDBTableModel.h"
#include "document/database/PrintDataBase.h"
#include "document/database/RecordGridView.h"
#include "editor/RecordFindPanel.h"
#include "platform/rt/DialogService.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableView>

#include <algorithm>

namespace {

// False when an exact search finds nothing; then nothing moves.
bool SearchRecordGrid(TPrintDB &db, QTableView &grid, const TPrintDBTableModel &model, int keyColumn,
                      const QString &text, bool exact)
{
    // Only the exact search can fail. The incremental one returns nothing to check and counts as a
    // success.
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
    // With table row 4 at the top edge, top is 5. Should SearchTopRow answer 12, table row 11 is
    // scrolled to the top.
    const int newTop = SearchTopRow(top, db.CurrentRecord);
    if (newTop != top)
        grid.scrollTo(model.index(std::max(0, newTop - 1), 0), QAbstractItemView::PositionAtTop);
    return true;
}

// The grid cell of the database's current record in the key column.
QModelIndex CurrentRecordCell(const TPrintDB &db, const TPrintDBTableModel &model, int keyColumn)
{
    return model.index(model.TableRowOfRecord(db.CurrentRecord), std::max(0, keyColumn));
}

} // namespace

void SearchFromFindPanel(TPrintDB &db, QTableView &grid, const TPrintDBTableModel &model, const TRecordFindPanel &find,
                         const std::function<QString(const QString &)> &notFoundText, TFoundCellNotice notice)
{
    if (db.RecordCount() == 0)
        return;
    const QString text = find.SearchText->text();
    if (!SearchRecordGrid(db, grid, model, find.KeyColumn(), text, find.Exact->isChecked())) {
        MessageBox(notFoundText(text), QString(), MB_OK);
        return;
    }
    // A blocker made with a null pointer blocks nothing, which is the Told case. Otherwise the
    // signals stay off until the function returns.
    const QSignalBlocker quiet(notice == TFoundCellNotice::Quiet ? grid.selectionModel() : nullptr);
    grid.setCurrentIndex(CurrentRecordCell(db, model, find.KeyColumn()));
    grid.setFocus();
}
