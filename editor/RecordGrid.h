#pragma once
// The grid of the database windows (record grid editor, record picker): a table view whose
// current row shows selected across its width, as a grid of whole records does. The row is
// painted so by its delegate, not taken into a selection: a selection of whole rows makes the
// view build, merge and map a range of cells at every step of the cursor, which made paging
// through a large database a good part slower than the view itself.
#include <QTableView>

class TRecordGrid : public QTableView {
    Q_OBJECT
public:
    explicit TRecordGrid(QWidget *parent = nullptr);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void UpdateRow(int row);
    // The row shown selected at the last paint: a current row set while the selection model's
    // signals were blocked is caught up with at the next paint.
    int FPaintedRow = -1;
};
