/*
 * Edits the field list of the caller's TPrintDB in place: grid row r stands for FDb.Fields[r], so
 * adding, deleting and retyping change the database and the grid together. A typed name stays in
 * the grid until CheckName accepts it, which happens when the name cell is left and before a field
 * is added or the file is saved. CheckName, AddClick and DeleteClick move the current cell with
 * the grid's signals blocked, so CellChanged does not run for those moves. SaveClick writes the
 * file and closes the dialog; with FNew false, reject does nothing.
 */
#include "editor/CreateDataBase.h"

#include "document/database/PrintDataBase.h"
#include "editor/WorkDataBase.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/Paths.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>

// texts and db are kept as references, so both must outlive the dialog. Edits reach db at once and
// are not undone by a cancel.
TFormCreateDb::TFormCreateDb(const TDBTexts &texts, TPrintDB &db, bool newDatabase, QWidget *parent)
    : QDialog(parent), FTexts(texts), FDb(db), FNew(newDatabase)
{
    setObjectName(QStringLiteral("FormCreateDb"));
    setFixedSize(420, 330);
    setWindowTitle(texts.Caption(17) + QStringLiteral("  ") + db.Name);

    FGrid = new QTableWidget(0, 2, this);
    FGrid->setGeometry(10, 10, 300, 260);
    FGrid->setHorizontalHeaderLabels({texts.Caption(10), texts.Caption(11)});
    FGrid->setColumnWidth(0, 160);
    FGrid->setColumnWidth(1, 120);
    FGrid->verticalHeader()->hide();
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    FGrid->installEventFilter(this);
    for (const TDBFields &field : db.Fields) {
        const int row = FGrid->rowCount();
        FGrid->insertRow(row);
        FGrid->setItem(row, 0, new QTableWidgetItem(field.FieldName));
        auto *type = new QTableWidgetItem(texts.Caption(field.FieldType == ftPicture ? 53 : 52));
        // The type cell cannot be typed in; its text changes through the list laid over it.
        type->setFlags(type->flags() & ~Qt::ItemIsEditable);
        FGrid->setItem(row, 1, type);
    }

    // As a child of the viewport, the list shares the coordinates visualRect gives, so
    // PlaceTypeList can use them unchanged.
    FTypeList = new QComboBox(FGrid->viewport());
    FTypeList->addItems({texts.Caption(52), texts.Caption(53)});
    FTypeList->hide();
    // The type list stands over the type column: the column is as wide as the list needs to
    // show its longest type whole, the name column takes the rest.
    const int typeWidth = std::max(FGrid->columnWidth(1), FTypeList->sizeHint().width());
    // The sum of the two columns stays 280: with a list 150 wide, 160 and 120 become 130 and 150.
    FGrid->setColumnWidth(0, FGrid->columnWidth(0) + FGrid->columnWidth(1) - typeWidth);
    FGrid->setColumnWidth(1, typeWidth);
    // activated comes from a user's choice only, so setCurrentIndex elsewhere in the code does not
    // start TypeChosen.
    connect(FTypeList, &QComboBox::activated, this, &TFormCreateDb::TypeChosen);
    connect(FGrid, &QTableWidget::currentCellChanged, this, &TFormCreateDb::CellChanged);
    connect(FGrid->verticalScrollBar(), &QScrollBar::valueChanged, this, &TFormCreateDb::PlaceTypeList);

    FAdd = new QPushButton(texts.Caption(12), this);
    FAdd->setGeometry(320, 10, 90, 25);
    FDelete = new QPushButton(texts.Caption(13), this);
    FDelete->setGeometry(320, 42, 90, 25);
    FRename = new QPushButton(texts.Caption(14), this);
    FRename->setGeometry(320, 74, 90, 25);
    FSave = new QPushButton(texts.Caption(15), this);
    FSave->setGeometry(220, 290, 90, 25);
    FCancel = new QPushButton(texts.Caption(16), this);
    FCancel->setGeometry(320, 290, 90, 25);
    // An auto-default button would take the Enter key pressed in the dialog.
    for (QPushButton *button : {FAdd, FDelete, FRename, FSave, FCancel})
        button->setAutoDefault(false);
    connect(FAdd, &QPushButton::clicked, this, &TFormCreateDb::AddClick);
    connect(FDelete, &QPushButton::clicked, this, &TFormCreateDb::DeleteClick);
    connect(FRename, &QPushButton::clicked, this, &TFormCreateDb::RenameClick);
    connect(FSave, &QPushButton::clicked, this, &TFormCreateDb::SaveClick);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);

    if (!FNew) {
        // Restructuring changes records: saving is the only way out.
        FSave->setText(texts.Message(22));
        FSave->setGeometry(200, FSave->y(), std::max(FSave->width(), FSave->sizeHint().width()), FSave->height());
        FCancel->hide();
        // The missing close button is only half of it: Escape still ends in reject, which ignores
        // it in this mode.
        setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) & ~Qt::WindowCloseButtonHint);
    }
    // There is no previous cell yet, so CellChanged gets previousRow -1 and checks no name.
    if (FGrid->rowCount() > 0)
        FGrid->setCurrentCell(0, 0);
    UpdateButtons();
}

// Goes by the field count of FDb, not by the grid's rows, so call it after the database has
// changed. Without fields one can still add, rename and save.
void TFormCreateDb::UpdateButtons()
{
    const bool any = FDb.FieldCount() > 0;
    FGrid->setEnabled(any);
    FDelete->setEnabled(any);
    if (!any)
        FTypeList->hide();
}

// Works on the current row only, so a caller that means another row must make it current first. On
// success the trimmed name is written to FDb.
bool TFormCreateDb::CheckName()
{
    const int row = FGrid->currentRow();
    // With no fields, no current row or a deletion under way there is nothing to check, and
    // callers may go on.
    if (FRemoving || FDb.FieldCount() == 0 || row < 0 || row >= FDb.FieldCount())
        return true;
    const QString name = FGrid->item(row, 0) ? FGrid->item(row, 0)->text().trimmed() : QString();
    int message = 0;
    if (name.isEmpty())
        message = 20;
    // Both sides are trimmed and letter case is ignored, so " Town" clashes with "TOWN". The loop
    // ends at the first clash, or at once if the name was empty.
    for (int r = 0; r < FGrid->rowCount() && message == 0; ++r)
        if (r != row && FGrid->item(r, 0) && CompareUpper(FGrid->item(r, 0)->text().trimmed(), name) == 0)
            message = 21;
    if (message != 0) {
        MessageBox(FTexts.Message(message), QString(), MB_OK);
        // Unblocked, this move could start CellChanged and bring up the same message again.
        const QSignalBlocker quiet(FGrid);
        FGrid->setCurrentCell(row, 0);
        FGrid->setFocus();
        return false;
    }
    FDb.Fields[row].FieldName = name;
    return true;
}

// Checks the name that was left, then shows the type list if the new cell is in the type column. A
// move from (1,0) to (3,1) goes back to (1,0) for CheckName, then on to (3,1).
void TFormCreateDb::CellChanged(int row, int column, int previousRow, int previousColumn)
{
    if (previousRow >= 0 && previousColumn == 0 && previousRow < FDb.FieldCount() && !FRemoving) {
        // The check is about the cell that was left.
        {
            const QSignalBlocker quiet(FGrid);
            FGrid->setCurrentCell(previousRow, 0);
        }
        // CheckName has already put the current cell back on the bad name, so the move is dropped.
        if (!CheckName())
            return;
        const QSignalBlocker quiet(FGrid);
        FGrid->setCurrentCell(row, column);
    }
    if (column == 1 && row >= 0 && row < FDb.FieldCount()) {
        FTypeList->setCurrentIndex(FDb.Fields[row].FieldType == ftPicture ? 1 : 0);
        PlaceTypeList();
        FTypeList->show();
    } else {
        FTypeList->hide();
    }
}

// Also runs on scrolling, when the current cell may be a name; the list is then left where it is.
void TFormCreateDb::PlaceTypeList()
{
    const int row = FGrid->currentRow();
    if (row < 0 || FGrid->currentColumn() != 1)
        return;
    FTypeList->setGeometry(FGrid->visualRect(FGrid->model()->index(row, 1)));
}

void TFormCreateDb::TypeChosen(int index)
{
    const int row = FGrid->currentRow();
    if (row < 0 || row >= FDb.FieldCount())
        return;
    const uint8_t type = index == 1 ? ftPicture : ftText;
    // Choosing the same type again must stop here, or a restructure would go on to empty the
    // field's values.
    if (type == FDb.Fields[row].FieldType)
        return;
    // Existing records hold values of the old type. After an OK the field is emptied in every
    // record; otherwise the list goes back to the stored type and nothing changes.
    if (!FNew) {
        if (MessageBox(FTexts.Message(14) + u'\n' + FTexts.Message(16), QString(), MB_OKCANCEL) != IDOK) {
            FTypeList->setCurrentIndex(FDb.Fields[row].FieldType == ftPicture ? 1 : 0);
            return;
        }
        for (int32_t r = 0; r < FDb.RecordCount(); ++r)
            FDb.SetValue(r, row, QString());
    }
    FGrid->item(row, 1)->setText(FTexts.Caption(index == 1 ? 53 : 52));
    FDb.Fields[row].FieldType = type;
}

void TFormCreateDb::AddClick()
{
    // The current name must pass first: the move to the new row is made with signals blocked, so
    // CellChanged would not check it.
    if (!CheckName())
        return;
    FDb.AddField();
    // The count before the insertion is the new row's index, matching the field just added at the
    // end.
    const int row = FGrid->rowCount();
    {
        const QSignalBlocker quiet(FGrid);
        FGrid->insertRow(row);
        FGrid->setItem(row, 0, new QTableWidgetItem());
        auto *type = new QTableWidgetItem(FTexts.Message(13));
        type->setFlags(type->flags() & ~Qt::ItemIsEditable);
        FGrid->setItem(row, 1, type);
        FGrid->setCurrentCell(row, 0);
    }
    UpdateButtons();
    FTypeList->hide();
    FGrid->scrollToItem(FGrid->item(row, 0));
    FGrid->setFocus();
    // The new name is empty and CheckName refuses it, so the cell is opened for typing straight
    // away.
    FGrid->editItem(FGrid->item(row, 0));
}

void TFormCreateDb::DeleteClick()
{
    const int row = FGrid->currentRow();
    if (row < 0 || row >= FDb.FieldCount())
        return;
    if (!FNew && MessageBox(FTexts.Message(14) + u'\n' + FTexts.Message(15), QString(), MB_OKCANCEL) != IDOK)
        return;
    // While set, CheckName and CellChanged skip the name check, as fields and rows are out of step
    // until removeRow is done.
    FRemoving = true;
    FDb.DeleteField(row);
    {
        const QSignalBlocker quiet(FGrid);
        FGrid->removeRow(row);
        // The row that moved up becomes current, or the new last one: deleting row 2 of three
        // gives min(2, 1) = 1.
        if (FGrid->rowCount() > 0)
            FGrid->setCurrentCell(std::min(row, FGrid->rowCount() - 1), 0);
    }
    FRemoving = false;
    FTypeList->hide();
    FTypeList->setCurrentIndex(-1);
    UpdateButtons();
}

// Asks until a name is accepted or the user cancels. An existing file is renamed on disk at once,
// without waiting for SaveClick.
void TFormCreateDb::RenameClick()
{
    QString name = FDb.Name.left(FDb.Name.size() - 4);
    for (;;) {
        if (!DialogService().InputQuery(FTexts.Message(17), FTexts.Message(18), name))
            return;
        if (CheckTypedDatabaseName(FTexts, name))
            break;
    }
    const QString ownPath = TPrintDB::FilePathOf(FDb.Name);
    const QString newPath = TPrintDB::FilePathOf(name + QStringLiteral(".pdb"));
    const QString existing = FindFileCaseInsensitive(newPath);
    // A change of letter case alone finds the database's own file: from "Club" to "club", the
    // search may return Club.pdb. Comparing canonical paths keeps that from counting as a name
    // already taken.
    const bool own = !ownPath.isEmpty() && QFileInfo(ownPath).exists() && !existing.isEmpty() &&
                     QFileInfo(existing).canonicalFilePath() == QFileInfo(ownPath).canonicalFilePath();
    if (!existing.isEmpty() && !own) {
        MessageBox(FTexts.Message(19), QString(), MB_OK);
        return;
    }
    // A new database may have no file yet; then only the name changes. If the rename fails,
    // FDb.Name keeps matching the file on disk.
    if (QFileInfo(ownPath).exists() && ownPath != newPath && !QFile::rename(ownPath, newPath)) {
        MessageBox(QFile(ownPath).errorString(), QString(), MB_OK | MB_ICONERROR);
        return;
    }
    FDb.Name = name + QStringLiteral(".pdb");
    setWindowTitle(FTexts.Caption(17) + QStringLiteral("  ") + FDb.Name);
}

// The current name may not have been left yet, so it is checked here. If writing fails the dialog
// stays open with the changes still in memory.
void TFormCreateDb::SaveClick()
{
    if (!CheckName())
        return;
    try {
        FDb.SaveToFile();
    } catch (const EPrintDBError &error) {
        MessageBox(QString::fromUtf8(error.what()), QString(), MB_OK | MB_ICONERROR);
        return;
    }
    accept();
}

// Cancel, Escape and the window's close request all arrive here.
void TFormCreateDb::reject()
{
    if (FNew)
        QDialog::reject();
}

bool TFormCreateDb::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FGrid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Insert) {
            if (CheckName()) {
                FAdd->setFocus();
                AddClick();
            }
            // Insert is swallowed even when the name check fails, so the grid never acts on it.
            return true;
        }
        // Deleting a field takes Shift+Delete; a plain Delete goes on to the grid.
        if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ShiftModifier) && FDelete->isEnabled()) {
            DeleteClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
