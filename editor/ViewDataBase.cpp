/*
 * Lets the user pick one record of a database and hands the database to a callback. The dialog
 * returns no record: moving through the grid writes the row's record into CurrentRecord at once,
 * and accepting only confirms it. Sorting and filtering rebuild the grid with its selection
 * signals blocked and then set the record explicitly. RunRecordPicker frames this by opening the
 * database before the dialog and clearing it afterwards.
 */
#include "editor/ViewDataBase.h"

#include "document/database/PrintDBTableModel.h"
#include "document/database/PrintDataBase.h"
#include "document/database/RecordGridView.h"
#include "editor/RecordGrid.h"
#include "editor/RecordGridSearch.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "platform/ui/WaitCursor.h"
#include "widgets/CaptionTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <algorithm>

namespace {

constexpr int GridWidth = 600;

} // namespace

// The dialog keeps a reference to db, which has to outlive it.
TFormViewDB::TFormViewDB(TPrintDB &db, QWidget *parent) : QDialog(parent), FDb(db)
{
    setWindowTitle(CaptionTextOr(98, QStringLiteral("Select a record:")) + u' ' + db.Name);
    setFixedSize(620, 470);

    auto *help = new QLabel(CaptionTextOr(99, QStringLiteral("Enter - select    record       Esc - exit only")), this);
    help->setGeometry(10, 8, GridWidth, 18);
    FModel = new TPrintDBTableModel(FDb, this);
    FGrid = new TRecordGrid(this);
    FGrid->setGeometry(10, 30, GridWidth, 260);
    FGrid->setModel(FModel);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->verticalHeader()->hide();
    FGrid->installEventFilter(this);
    // setModel creates the selection model, so this connection has to come after it; setting
    // another model later would leave it on the old one.
    connect(FGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { RowSelected(current.row()); });
    // Both objects need the filter: key presses go to the grid, mouse events to its viewport.
    FGrid->viewport()->installEventFilter(this);

    FFind = TRecordFindPanel::Make(this, 300, {CaptionTextOr(100, QStringLiteral("Key field")),
                                                   CaptionTextOr(101, QStringLiteral("Find nearest")),
                                                   CaptionTextOr(102, QStringLiteral("Exact search")),
                                                   CaptionTextOr(103, QStringLiteral("Search")),
                                                   CaptionTextOr(104, QStringLiteral("Sorting")),
                                                   CaptionTextOr(105, QStringLiteral("Ascending")),
                                                   CaptionTextOr(106, QStringLiteral("Descending")),
                                                   CaptionTextOr(107, QStringLiteral("Sort")),
                                                   CaptionTextOr(108, QStringLiteral("Filtration")),
                                                   CaptionTextOr(109, QStringLiteral("From")),
                                                   CaptionTextOr(110, QStringLiteral("to")),
                                                   CaptionTextOr(111, QStringLiteral("Filter"))});
    // activated is sent for a user's choice only, so filling the list in ShowKeyFields does not
    // move the focus.
    connect(FFind.KeyField, &QComboBox::activated, this, [this] { FGrid->setFocus(); });
    connect(FFind.Search, &QPushButton::clicked, this, &TFormViewDB::SearchClick);
    connect(FFind.Sort, &QPushButton::clicked, this, &TFormViewDB::SortClick);
    connect(FFind.Filter, &QCheckBox::clicked, this, &TFormViewDB::FilterClick);

    FOk = new QPushButton(CaptionTextOr(0, QStringLiteral("OK")), this);
    FOk->setGeometry(450, 436, 75, 25);
    FCancel = new QPushButton(CaptionTextOr(1, QStringLiteral("Cancel")), this);
    FCancel->setGeometry(535, 436, 75, 25);
    // A focused auto-default button clicks itself on Enter, before keyPressEvent could swallow the
    // key.
    for (QPushButton *b : {FOk, FCancel})
        b->setAutoDefault(false);
    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);

    FillGrid();
    FFind.ShowKeyFields(FDb);
}

void TFormViewDB::FillGrid()
{
    // Refilled before the widths are set, since a width can be given only to a column the model
    // already has.
    FModel->Refill();
    const QList<int> widths = GridColumnWidths(GridWidth, FDb.FieldCount());
    for (int c = 0; c < widths.size(); ++c)
        FGrid->setColumnWidth(c, widths[c]);
    ShowRecords();
}

void TFormViewDB::ShowRecords()
{
    // Keeps setCurrentIndex from reaching RowSelected while the rows are rebuilt, so SortClick and
    // FilterClick call it themselves afterwards. The grid misses the change too and catches up at
    // its next paint.
    const QSignalBlocker quiet(FGrid->selectionModel());
    FModel->Refill();
    FGrid->setEnabled(FModel->ShowsRecords());
    FGrid->setCurrentIndex(FModel->ShowsRecords() ? FModel->index(0, 0) : QModelIndex());
}

// A table row is not taken for a record number; the model translates it. A disabled grid, row -1
// (no current cell) or a row without a record leaves CurrentRecord as it was.
void TFormViewDB::RowSelected(int tableRow)
{
    if (!FGrid->isEnabled() || tableRow < 0)
        return;
    const int32_t record = FModel->RecordOfTableRow(tableRow);
    if (record >= 0)
        FDb.CurrentRecord = record;
}

void TFormViewDB::SortClick()
{
    FFind.SortRecords(FDb);
    ShowRecords();
    // The first row may now hold another record, so the record is taken from it again.
    RowSelected(FGrid->currentIndex().row());
}

void TFormViewDB::FilterClick()
{
    FFind.FilterRecords(FDb);
    ShowRecords();
    // If the filter leaves no rows, the current row is -1 and CurrentRecord stays unchanged.
    RowSelected(FGrid->currentIndex().row());
}

void TFormViewDB::SearchClick()
{
    // Told lets the row change reach RowSelected, just as when the user moves through the grid.
    SearchFromFindPanel(FDb, *FGrid, *FModel, FFind, SearchNotFoundText, TFoundCellNotice::Told);
}

bool TFormViewDB::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FGrid->viewport() && event->type() == QEvent::MouseButtonDblClick && FGrid->isEnabled()) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex at = FGrid->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && at.isValid()) {
            // Made current before accepting, so that the row change has stored its record when the
            // dialog closes. A double-click beside the cells is passed on as usual.
            FGrid->setCurrentIndex(at);
            accept();
            return true;
        }
    }
    if (watched == FGrid && event->type() == QEvent::KeyPress && FGrid->isEnabled()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // No record needs storing here: the current row's record was stored when the row became
        // current. Returning true keeps the key from the grid.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// QDialog would press a default button on Enter. Other keys still reach it, so Escape closes the
// dialog from any control that passes the key on.
void TFormViewDB::keyPressEvent(QKeyEvent *event)
{
    // Enter chooses only in the grid; elsewhere it does nothing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

TFormMess::TFormMess(QWidget *parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setFixedSize(300, 80);
    FUpper = new QLabel(MessageTextOr(52, QStringLiteral("Please wait...")), this);
    QFont bold = FUpper->font();
    bold.setBold(true);
    FUpper->setFont(bold);
    // Measured only after the bold font is set, as the width depends on it. A label 120 wide goes
    // to x 90; one wider than the window starts at 0.
    FUpper->adjustSize();
    FUpper->move(std::max(0, (width() - FUpper->width()) / 2), 14);
    FLower = new QLabel(CaptionTextOr(147, QStringLiteral("The design is being updated.")), this);
    FLower->setGeometry(10, 44, 280, 20);
    FLower->setAlignment(Qt::AlignHCenter);
    // The answer buttons lie below the visible area: the window only informs.
    const int captions[] = {167, 168, 169, 170};
    const char *builtIn[] = {"Yes", "No", "Cancel", "Ignore"};
    for (int i = 0; i < 4; ++i) {
        auto *button = new QPushButton(CaptionTextOr(captions[i], QString::fromLatin1(builtIn[i])), this);
        // The window is 80 high, so the buttons sit at y 90, at x 10, 82, 154 and 226. No click is
        // connected to them.
        button->setGeometry(10 + i * 72, height() + 10, 68, 25);
    }
}

// Returns true only once applyRecord has returned. An EPrintDBError from opening, picking or
// applying is shown and gives false; other exceptions pass through to the caller.
bool RunRecordPicker(TPrintDB &pickerDb, const QString &databaseName, bool placingMode,
                     const std::function<void(TPrintDB &)> &applyRecord, QWidget *parent)
{
    bool applied = false;
    pickerDb.Clear();
    pickerDb.Name = databaseName + QStringLiteral(".pdb");
    try {
        if (!pickerDb.Open(true)) {
            // An empty picker would look like a database without records.
            MessageBox(QStringLiteral("The database \"%1\" cannot be opened: the database folder holds no "
                                      "database file of that name.")
                           .arg(databaseName),
                       QString(), MB_OK | MB_ICONERROR);
            pickerDb.Clear();
            return false;
        }
        TFormViewDB picker(pickerDb, parent);
        // The OK button works even when no records are shown, so an accepted dialog alone does not
        // prove there is a record to apply.
        if (picker.exec() == QDialog::Accepted && pickerDb.RecordCount() > 0) {
            TFormMess wait(parent);
            TWaitCursor cursor;
            if (placingMode) {
                wait.show();
                // Painted at once, because applyRecord runs before control returns to the event
                // loop. The window and the cursor object last until this block ends, also when
                // applyRecord throws.
                wait.repaint();
            }
            applyRecord(pickerDb);
            applied = true;
        }
    } catch (const EPrintDBError &error) {
        MessageBox(QString::fromUtf8(error.what()), QString(), MB_OK | MB_ICONERROR);
    }
    // Reached after a caught error too. The picker, which refers to pickerDb, was already
    // destroyed at the end of the try block.
    pickerDb.Clear();
    return applied;
}
