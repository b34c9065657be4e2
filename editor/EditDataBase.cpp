/*
 * Shows the records of the caller's TPrintDB in a grid and lets the user add, edit, delete, sort,
 * filter and search them. FDb.CurrentRecord is the state the parts share: RowSelected sets it from
 * the grid row, and editing and deleting work on it. A table row need not equal a record number,
 * so FModel translates both ways. Adding, editing and deleting each change FDb, refresh the grid
 * and save at once. FillGrid is for a changed set of fields, ShowRecords for changed records.
 */
#include "editor/EditDataBase.h"

#include "document/database/PrintDBTableModel.h"
#include "document/database/PrintDataBase.h"
#include "document/database/RecordGridView.h"
#include "editor/CreateDataBase.h"
#include "editor/EditRecordDB.h"
#include "editor/RecordGrid.h"
#include "editor/RecordGridSearch.h"
#include "editor/WorkDataBase.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/Paths.h"
#include "platform/rt/SafeFileWriter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int GridWidth = 600;

}   // namespace

// Turns a picked path into the bare file name a picture field stores, copying the file to the
// place ImagePathOf gives: "/home/me/cat.png" is copied and "cat.png" returned. The result is
// empty if there is no such file or no target path. A failed copy throws std::runtime_error, which
// ShowAndTakeRecord catches.
QString TakePictureIntoDatabase(const QString &path)
{
    const QFileInfo source(path);
    if (path.isEmpty() || !source.isFile())
        return {};
    const QString name = source.fileName();
    const QString target = TPrintDB::ImagePathOf(name);
    if (target.isEmpty())
        return {};
    const QFileInfo existing(target);
    // A picture taken from the Image folder itself stays as it is: copying a file onto itself
    // would truncate it.
    if (existing.exists() && existing.canonicalFilePath() == source.canonicalFilePath())
        return name;
    QString error;
    if (!TSafeFileWriter::CopyWhole(source.filePath(), target, &error))
        throw std::runtime_error(error.toStdString());
    return name;
}

TFormEditDB::TFormEditDB(const TDBTexts &texts, TPrintDB &db, QWidget *parent)
    : QDialog(parent), FTexts(texts), FDb(db)
{
    setObjectName(QStringLiteral("FormEditDB"));
    setFixedSize(620, 500);
    FModel = new TPrintDBTableModel(FDb, this);
    // Build makes the grid, the buttons and the find panel that FillGrid then sets, so the order
    // matters.
    Build();
    FillGrid();
}

TFormEditDB::~TFormEditDB() = default;

void TFormEditDB::Build()
{
    setWindowTitle(FTexts.Caption(23) + FDb.Name);
    auto *prompt = new QLabel(FTexts.Caption(24), this);
    prompt->setGeometry(10, 6, GridWidth, 18);
    FGrid = new TRecordGrid(this);
    FGrid->setGeometry(10, 26, GridWidth, 250);
    // The row height is set before the rows come: set after, it resizes every row one by one.
    FGrid->verticalHeader()->hide();
    FGrid->verticalHeader()->setDefaultSectionSize(FGrid->fontMetrics().height() + 6);
    // Setting a model gives the view a new selection model, so this must come before the connect
    // to selectionModel below.
    FGrid->setModel(FModel);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Two filters are needed: key presses arrive at the grid, mouse events at its viewport.
    FGrid->installEventFilter(this);
    FGrid->viewport()->installEventFilter(this);
    // The view keeps its selection model over the model's resets.
    connect(FGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { RowSelected(current.row()); });

    const int buttonsTop = 284;
    FAdd = new QPushButton(FTexts.Caption(25), this);
    FEdit = new QPushButton(FTexts.Caption(26), this);
    FDelete = new QPushButton(FTexts.Caption(27), this);
    FRestructure = new QPushButton(FTexts.Caption(28), this);
    FExit = new QPushButton(FTexts.Caption(29), this);
    int x = 10;
    // Each button is 112 wide with a gap of 10, so they start at 10, 132, 254, 376 and 498 and end
    // at 610, in line with the grid.
    for (QPushButton *button : {FAdd, FEdit, FDelete, FRestructure, FExit}) {
        button->setGeometry(x, buttonsTop, 112, 25);
        button->setAutoDefault(false);
        x += 122;
    }
    connect(FAdd, &QPushButton::clicked, this, &TFormEditDB::AddRecordClick);
    connect(FEdit, &QPushButton::clicked, this, &TFormEditDB::EditRecordClick);
    connect(FDelete, &QPushButton::clicked, this, &TFormEditDB::DeleteRecordClick);
    connect(FRestructure, &QPushButton::clicked, this, &TFormEditDB::RestructureClick);
    connect(FExit, &QPushButton::clicked, this, &QDialog::accept);

    TRecordFindPanel::TCaptions findCaptions;
    for (size_t i = 0; i < findCaptions.size(); ++i)
        findCaptions[i] = FTexts.Caption(30 + int(i));
    FFind = TRecordFindPanel::Make(this, 320, findCaptions);
    connect(FFind.KeyField, &QComboBox::activated, this, [this] { FGrid->setFocus(); });
    connect(FFind.Search, &QPushButton::clicked, this, &TFormEditDB::SearchClick);
    connect(FFind.Sort, &QPushButton::clicked, this, &TFormEditDB::SortClick);
    connect(FFind.Filter, &QCheckBox::clicked, this, &TFormEditDB::FilterClick);
}

// Run at the start and after a restructure. The record editor is dropped because it was built for
// the old fields, and the null pointer makes RecordEditor build another.
void TFormEditDB::FillGrid()
{
    // The record editor follows the fields; it is made again when first needed.
    delete FRecordEditor;
    FRecordEditor = nullptr;
    ShowRecords();
    const QList<int> widths = GridColumnWidths(GridWidth, FDb.FieldCount());
    for (int c = 0; c < widths.size(); ++c)
        FGrid->setColumnWidth(c, widths[c]);
    FFind.ShowKeyFields(FDb);
    // Adding and restructuring are off while a filter is on; FilterClick keeps to the same rule.
    FAdd->setEnabled(FDb.FieldCount() > 0 && !FDb.FilterOn);
    FRestructure->setEnabled(!FDb.FilterOn);
}

// Refills the grid and goes back to its first row. Without a filter FDb.CurrentRecord is left
// alone, so callers set it themselves or call RowSelected.
void TFormEditDB::ShowRecords()
{
    FModel->Refill();
    const bool rows = FModel->ShowsRecords();
    FGrid->setEnabled(rows);
    FEdit->setEnabled(rows);
    FDelete->setEnabled(rows);
    if (rows) {
        // Blocked so that going to the first row does not run RowSelected and overwrite
        // CurrentRecord.
        const QSignalBlocker quiet(FGrid->selectionModel());
        FGrid->setCurrentIndex(FModel->index(0, 0));
    }
    // Under a filter the first row may be a later record, so CurrentRecord has to follow it.
    if (rows && FDb.FilterOn)
        RowSelected(0);
}

void TFormEditDB::RowSelected(int row)
{
    // ShowRecords turns FEdit off when no records are shown, so its state tells whether a row
    // means a record.
    if (!FEdit->isEnabled())
        return;
    const int32_t record = FModel->RecordOfTableRow(row);
    // A row without a record gives a negative number and leaves the current record as it was.
    if (record >= 0)
        FDb.CurrentRecord = record;
}

// A record with no table row is skipped and the selection stays. The current column follows the
// find panel's key field, or is 0 if there is none.
void TFormEditDB::SelectRecord(int32_t record)
{
    const int row = FModel->TableRowOfRecord(record);
    if (row < 0)
        return;
    FGrid->setCurrentIndex(FModel->index(row, std::max(0, FFind.KeyColumn())));
    FGrid->scrollTo(FModel->index(row, 0));
}

// A failure is only reported: the changes stay in memory and the caller carries on.
void TFormEditDB::Save()
{
    try {
        FDb.SaveToFile();
    } catch (const EPrintDBError &error) {
        MessageBox(QString::fromUtf8(error.what()), QString(), MB_OK | MB_ICONERROR);
    }
}

void TFormEditDB::EditRecordClick()
{
    if (!FEdit->isEnabled() || FDb.CurrentRecord < 0 || FDb.CurrentRecord >= FDb.RecordCount())
        return;
    QStringList values;
    for (int32_t f = 0; f < FDb.FieldCount(); ++f) {
        const QString value = FDb.GetValue(FDb.CurrentRecord, f);
        if (FDb.Fields[f].FieldType == ftPicture) {
            // The editor gets full paths, as TakePictureIntoDatabase expects a path on the way
            // back and can then tell that the picture is already in its place. A picture whose
            // file is gone is passed as empty.
            const QString path = TPrintDB::ImagePathOf(value);
            values << (!path.isEmpty() && QFileInfo(path).isFile() ? path : QString());
        } else {
            values << value;
        }
    }
    RecordEditor()->SetValues(values);
    ShowAndTakeRecord(false);
}

void TFormEditDB::AddRecordClick()
{
    if (!FAdd->isEnabled())
        return;
    RecordEditor()->SetValues(QStringList());
    ShowAndTakeRecord(true);
}

// Built on first use and kept until FillGrid deletes it; the dialog is its parent and frees it
// otherwise.
TFormEditRecordDB *TFormEditDB::RecordEditor()
{
    if (!FRecordEditor)
        FRecordEditor = new TFormEditRecordDB(FTexts, FDb, this);
    return FRecordEditor;
}

// Uses FRecordEditor directly, so RecordEditor must have been called first, as both callers do to
// set the values.
void TFormEditDB::ShowAndTakeRecord(bool adding)
{
    FRecordEditor->LoadPictureButton()->hide();
    if (FRecordEditor->exec() != QDialog::Accepted)
        return;
    // The record is appended only after the editor was accepted, so a cancel leaves no empty
    // record.
    if (adding) {
        FDb.AppendRecord();
        FDb.CurrentRecord = FDb.RecordCount() - 1;
    }
    // Kept aside because the refresh and selection below can move CurrentRecord; it is put back
    // before saving.
    const int32_t record = FDb.CurrentRecord;
    const QStringList cells = FRecordEditor->Values();
    // A picture that cannot be copied ends the loop: the fields before it are already stored, and
    // the record is still shown and saved.
    try {
        for (int32_t f = 0; f < FDb.FieldCount(); ++f)
            FDb.SetValue(record, f, FDb.Fields[f].FieldType == ftPicture ? TakePictureIntoDatabase(cells.value(f))
                                                                          : cells.value(f));
    } catch (const std::exception &error) {
        MessageBox(QString::fromStdString(error.what()), QString(), MB_OK | MB_ICONERROR);
    }
    if (adding)
        ShowRecords();
    else
        FModel->RecordChanged(record);
    FGrid->setEnabled(true);
    FEdit->setEnabled(true);
    FDelete->setEnabled(true);
    SelectRecord(record);
    FDb.CurrentRecord = record;
    Save();
}

void TFormEditDB::DeleteRecordClick()
{
    if (!FDelete->isEnabled() || FDb.RecordCount() == 0)
        return;
    if (MessageBox(FTexts.Message(23), QString(), MB_OKCANCEL) != IDOK)
        return;
    // Taken before ShowRecords, which goes back to row 0.
    const int row = FGrid->currentIndex().row();
    FDb.DeleteCurrentRecord();
    // The deletion changes the set of records, so the range is marked again from the panel's
    // current limits.
    if (FDb.FilterOn)
        FDb.MarkRange(FFind.From->text(), FFind.To->text(), FFind.KeyColumn());
    ShowRecords();
    if (!FModel->ShowsRecords()) {
        if (!FDb.FilterOn)
            FAdd->setFocus();
    } else {
        // Stays on the same row, or on the new last one: after deleting row 4 of five, min(4, 3)
        // gives 3.
        const int keep = std::min(row, int(FModel->ShownCount()) - 1);
        FGrid->setCurrentIndex(FModel->index(std::max(0, keep), 0));
        // Called directly because ShowRecords has already gone to row 0 unseen; if row 0 is kept,
        // no row change is signalled.
        RowSelected(std::max(0, keep));
    }
    Save();
}

void TFormEditDB::RestructureClick()
{
    if (!FRestructure->isEnabled())
        return;
    // The dialog works on FDb itself and may also rename the database, hence the new title
    // afterwards.
    TFormCreateDb structure(FTexts, FDb, false, this);
    if (structure.exec() != QDialog::Accepted)
        return;
    setWindowTitle(FTexts.Caption(23) + FDb.Name);
    FillGrid();
    // Records mean nothing without fields, so the database is cleared, its name carried over in a
    // copy, and the grid filled again from the empty state.
    if (FDb.FieldCount() == 0) {
        const QString name = FDb.Name;
        FDb.Clear();
        FDb.Name = name;
        FillGrid();
        for (QPushButton *button : {FAdd, FEdit, FDelete})
            button->setEnabled(false);
        FGrid->setEnabled(false);
    }
}

void TFormEditDB::SortClick()
{
    FFind.SortRecords(FDb);
    ShowRecords();
    // ShowRecords does not set CurrentRecord when no filter is on, so it is taken here from the
    // row now current.
    RowSelected(FGrid->currentIndex().row());
}

void TFormEditDB::FilterClick()
{
    FFind.FilterRecords(FDb);
    ShowRecords();
    RowSelected(FGrid->currentIndex().row());
    FAdd->setEnabled(!FDb.FilterOn && FDb.FieldCount() > 0);
    FRestructure->setEnabled(!FDb.FilterOn);
}

void TFormEditDB::SearchClick()
{
    // The text searched for is put between two message parts.
    const auto notFound = [this](const QString &text) { return FTexts.Message(24) + text + FTexts.Message(25); };
    SearchFromFindPanel(FDb, *FGrid, *FModel, FFind, notFound, TFoundCellNotice::Quiet);
}

bool TFormEditDB::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FGrid->viewport() && event->type() == QEvent::MouseButtonDblClick && FEdit->isEnabled()) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex at = FGrid->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && at.isValid()) {
            // Makes the clicked row current first, so that RowSelected has set CurrentRecord
            // before EditRecordClick reads it.
            FGrid->setCurrentIndex(at);
            EditRecordClick();
            return true;
        }
    }
    if (watched == FGrid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Handled here and swallowed, so Enter opens the record and does not go on to the grid or
        // the dialog.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && FDelete->isEnabled()) {
            EditRecordClick();
            return true;
        }
        if (key == Qt::Key_Delete && FDelete->isEnabled()) {
            DeleteRecordClick();
            return true;
        }
        if (key == Qt::Key_Insert && !FDb.FilterOn) {
            AddRecordClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormEditDB::done(int result)
{
    // Closing the grid editor, by Exit or by the window's close box, leaves no database behind.
    QDialog::done(result);
    // FDb belongs to the caller, who finds it empty once exec returns. Nothing is saved here,
    // since each record change was saved when it was made.
    FDb.Clear();
}
