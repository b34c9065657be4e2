/*
 * Shows the current row as selected by painting alone: the delegate adds the selected state to
 * that row's cells while the real selection stays empty. No selection change repaints anything, so
 * the grid itself has to invalidate the old and the new row.
 */
#include "editor/RecordGrid.h"

#include <QStyledItemDelegate>

namespace {

// The styled delegate, with the cells of the view's current row selected.
class TCurrentRowDelegate : public QStyledItemDelegate {
public:
    explicit TCurrentRowDelegate(QTableView *view) : QStyledItemDelegate(view), FView(view) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QModelIndex current = FView->currentIndex();
        if (current.isValid() && current.row() == index.row())
            option->state |= QStyle::State_Selected;
    }

private:
    QTableView *FView;
};

}   // namespace

TRecordGrid::TRecordGrid(QWidget *parent) : QTableView(parent)
{
    setSelectionMode(QAbstractItemView::NoSelection);
    setItemDelegate(new TCurrentRowDelegate(this));
}

void TRecordGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    UpdateRow(previous.row());
    UpdateRow(current.row());
}

void TRecordGrid::paintEvent(QPaintEvent *event)
{
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    // These updates ask for a further paint. Storing the row at once keeps that paint from asking
    // again.
    if (current != FPaintedRow) {
        UpdateRow(FPaintedRow);
        UpdateRow(current);
        FPaintedRow = current;
    }
    QTableView::paintEvent(event);
}

void TRecordGrid::UpdateRow(int row)
{
    // Skips -1 (no current cell) and a remembered row that no longer exists after the model
    // shrank.
    if (row >= 0 && model() && row < model()->rowCount())
        viewport()->update(QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)));
}
