#include "editor/ViewDataBase.h"

#include "document/database/PrintDBTableModel.h"
#include "document/database/PrintDataBase.h"
#include "document/database/RecordGridView.h"
#include "editor/RecordGrid.h"
#include "editor/RecordGridSearch.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "platform/ui/WaitCursor.h"
#include "widgets/BandPaintStyle.h"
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
    connect(FGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { RowSelected(current.row()); });
    FGrid->viewport()->installEventFilter(this);

    auto *keyLabel = new QLabel(CaptionTextOr(100, QStringLiteral("Key field")), this);
    keyLabel->setGeometry(10, 300, 140, 18);
    FKeyField = new QComboBox(this);
    FKeyField->setGeometry(10, 320, 140, 24);
    connect(FKeyField, &QComboBox::activated, this, [this] { FGrid->setFocus(); });

    FSearchGroup = new QGroupBox(this);
    FSearchGroup->setGeometry(160, 296, 150, 130);
    PaintInBands(FSearchGroup);
    FNearest = new QRadioButton(CaptionTextOr(101, QStringLiteral("Find nearest")), FSearchGroup);
    FNearest->setGeometry(8, 8, 134, 20);
    FNearest->setChecked(true);
    FExact = new QRadioButton(CaptionTextOr(102, QStringLiteral("Exact search")), FSearchGroup);
    FExact->setGeometry(8, 30, 134, 20);
    FSearchText = new QLineEdit(FSearchGroup);
    FSearchText->setGeometry(8, 56, 134, 24);
    FSearch = new QPushButton(CaptionTextOr(103, QStringLiteral("Search")), FSearchGroup);
    FSearch->setGeometry(8, 90, 90, 25);
    connect(FSearch, &QPushButton::clicked, this, &TFormViewDB::SearchClick);

    auto *sortGroup = new QGroupBox(CaptionTextOr(104, QStringLiteral("Sorting")), this);
    sortGroup->setGeometry(320, 296, 130, 130);
    PaintInBands(sortGroup);
    FAscending = new QRadioButton(CaptionTextOr(105, QStringLiteral("Ascending")), sortGroup);
    FAscending->setGeometry(8, 22, 114, 20);
    FAscending->setChecked(true);
    FDescending = new QRadioButton(CaptionTextOr(106, QStringLiteral("Descending")), sortGroup);
    FDescending->setGeometry(8, 44, 114, 20);
    FSort = new QPushButton(CaptionTextOr(107, QStringLiteral("Sort")), sortGroup);
    FSort->setGeometry(8, 90, 90, 25);
    connect(FSort, &QPushButton::clicked, this, &TFormViewDB::SortClick);

    auto *filterGroup = new QGroupBox(CaptionTextOr(108, QStringLiteral("Filtration")), this);
    filterGroup->setGeometry(460, 296, 150, 130);
    PaintInBands(filterGroup);
    auto *fromLabel = new QLabel(CaptionTextOr(109, QStringLiteral("From")), filterGroup);
    fromLabel->setGeometry(8, 24, 34, 18);
    FFrom = new QLineEdit(filterGroup);
    FFrom->setGeometry(44, 22, 98, 24);
    auto *toLabel = new QLabel(CaptionTextOr(110, QStringLiteral("to")), filterGroup);
    toLabel->setGeometry(8, 54, 34, 18);
    FTo = new QLineEdit(filterGroup);
    FTo->setGeometry(44, 52, 98, 24);
    FFilter = new QCheckBox(CaptionTextOr(111, QStringLiteral("Filter")), filterGroup);
    FFilter->setGeometry(8, 92, 134, 20);
    connect(FFilter, &QCheckBox::clicked, this, &TFormViewDB::FilterClick);

    FOk = new QPushButton(CaptionTextOr(0, QStringLiteral("OK")), this);
    FOk->setGeometry(450, 436, 75, 25);
    FCancel = new QPushButton(CaptionTextOr(1, QStringLiteral("Cancel")), this);
    FCancel->setGeometry(535, 436, 75, 25);
    for (QPushButton *b : {FSearch, FSort, FOk, FCancel})
        b->setAutoDefault(false);
    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);

    FillGrid();
    for (const TDBFields &field : FDb.Fields)
        FKeyField->addItem(field.FieldName);
    FKeyField->setCurrentIndex(FDb.FieldCount() > 0 ? 0 : -1);
}

int TFormViewDB::KeyColumn() const { return FKeyField->currentIndex(); }

void TFormViewDB::FillGrid()
{
    FModel->Refill();
    const QList<int> widths = GridColumnWidths(GridWidth, FDb.FieldCount());
    for (int c = 0; c < widths.size(); ++c)
        FGrid->setColumnWidth(c, widths[c]);
    ShowRecords();
}

void TFormViewDB::ShowRecords()
{
    const QSignalBlocker quiet(FGrid->selectionModel());
    FModel->Refill();
    FGrid->setEnabled(FModel->ShowsRecords());
    FGrid->setCurrentIndex(FModel->ShowsRecords() ? FModel->index(0, 0) : QModelIndex());
}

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
    FDb.Sort(KeyColumn(), FAscending->isChecked());
    if (FDb.FilterOn)
        FDb.MarkRange(FFrom->text(), FTo->text(), KeyColumn());
    ShowRecords();
    RowSelected(FGrid->currentIndex().row());
}

void TFormViewDB::FilterClick()
{
    FDb.FilterOn = FFilter->isChecked();
    if (FDb.FilterOn)
        FDb.MarkRange(FFrom->text(), FTo->text(), KeyColumn());
    ShowRecords();
    RowSelected(FGrid->currentIndex().row());
    FSearchGroup->setVisible(!FDb.FilterOn);
}

void TFormViewDB::SearchClick()
{
    if (FDb.RecordCount() == 0)
        return;
    const QString text = FSearchText->text();
    if (!SearchRecordGrid(FDb, *FGrid, *FModel, KeyColumn(), text, FExact->isChecked())) {
        MessageBox(SearchNotFoundText(text), QString(), MB_OK);
        return;
    }
    FGrid->setCurrentIndex(CurrentRecordCell(FDb, *FModel, KeyColumn()));
    FGrid->setFocus();
}

bool TFormViewDB::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FGrid->viewport() && event->type() == QEvent::MouseButtonDblClick && FGrid->isEnabled()) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex at = FGrid->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && at.isValid()) {
            FGrid->setCurrentIndex(at);
            accept();
            return true;
        }
    }
    if (watched == FGrid && event->type() == QEvent::KeyPress && FGrid->isEnabled()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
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
        button->setGeometry(10 + i * 72, height() + 10, 68, 25);
    }
}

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
        if (picker.exec() == QDialog::Accepted && pickerDb.RecordCount() > 0) {
            TFormMess wait(parent);
            TWaitCursor cursor;
            if (placingMode) {
                wait.show();
                wait.repaint();
            }
            applyRecord(pickerDb);
            applied = true;
        }
    } catch (const EPrintDBError &error) {
        MessageBox(QString::fromUtf8(error.what()), QString(), MB_OK | MB_ICONERROR);
    }
    pickerDb.Clear();
    return applied;
}
