/*
 * Runs a spreadsheet import in two stages. Prepare reads the file into FRegion and offers its
 * headers on the left; the user moves the wanted ones to the right, and OkClick checks the choice
 * and the name before Import writes the database. The text and order of the right list are what
 * Import passes on as fields. Prepare has to succeed before the window is of use, since FRegion
 * and the left list are filled there.
 */
#include "editor/ImportDb.h"

#include "document/database/PrintDataBase.h"
#include "document/database/SheetImport.h"
#include "document/database/SheetReader.h"
#include "editor/WorkDataBase.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/Paths.h"
#include "platform/ui/WaitCursor.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace {

// The progress bar is painted at most this often while rows are imported.
constexpr qint64 ProgressPaintMs = 50;

}   // namespace

TFormImport::TFormImport(const TDBTexts &texts, TPrintDB &db, QWidget *parent) : QDialog(parent), FTexts(texts), FDb(db)
{
    setObjectName(QStringLiteral("FormImport"));
    setWindowTitle(texts.Caption(47));
    setFixedSize(470, 380);
    auto *instruction = new QLabel(texts.Caption(48), this);
    instruction->setGeometry(10, 6, 450, 34);
    instruction->setWordWrap(true);
    auto *sourceLabel = new QLabel(texts.Caption(49), this);
    sourceLabel->setGeometry(10, 44, 190, 18);
    FSource = new QListWidget(this);
    FSource->setGeometry(10, 64, 190, 200);
    FSource->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Only the source list sorts itself, so a column moved back returns to its alphabetical place.
    // The target keeps the order of arrival, which becomes the field order.
    FSource->setSortingEnabled(true);
    auto *targetLabel = new QLabel(texts.Caption(50), this);
    targetLabel->setGeometry(270, 44, 190, 18);
    FTarget = new QListWidget(this);
    FTarget->setGeometry(270, 64, 190, 200);
    FTarget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FMove = new QPushButton(QStringLiteral(">"), this);
    FMoveAll = new QPushButton(QStringLiteral(">>"), this);
    FBack = new QPushButton(QStringLiteral("<"), this);
    FBackAll = new QPushButton(QStringLiteral("<<"), this);
    int y = 90;
    for (QPushButton *button : {FMove, FMoveAll, FBack, FBackAll}) {
        button->setGeometry(210, y, 50, 25);
        // Buttons in a dialog are auto-default unless told otherwise, and a focused one would then
        // take Return away from OK.
        button->setAutoDefault(false);
        y += 35;
    }
    connect(FMove, &QPushButton::clicked, this, &TFormImport::MoveClick);
    connect(FMoveAll, &QPushButton::clicked, this, &TFormImport::MoveAllClick);
    connect(FBack, &QPushButton::clicked, this, &TFormImport::BackClick);
    connect(FBackAll, &QPushButton::clicked, this, &TFormImport::BackAllClick);
    auto *nameLabel = new QLabel(texts.Caption(51), this);
    nameLabel->setGeometry(10, 272, 190, 18);
    FName = new QLineEdit(this);
    FName->setGeometry(10, 292, 250, 24);
    FProgress = new QProgressBar(this);
    FProgress->setGeometry(10, 324, 450, 14);
    FProgress->setTextVisible(false);
    FProgress->setValue(0);
    FOk = new QPushButton(texts.Caption(20), this);
    FOk->setGeometry(300, 346, 75, 25);
    FCancel = new QPushButton(texts.Caption(21), this);
    FCancel->setGeometry(385, 346, 75, 25);
    FOk->setAutoDefault(false);
    FCancel->setAutoDefault(false);
    // Return (after typing the name) is OK, wherever the focus is.
    FOk->setDefault(true);
    connect(FOk, &QPushButton::clicked, this, &TFormImport::OkClick);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Both lists are still empty, so this disables all four move buttons.
    UpdateButtons();
}

bool TFormImport::Prepare(const QString &path)
{
    try {
        // Destroyed when the try block is left, also by an exception, so it is gone before a
        // message box opens.
        TWaitCursor wait;
        FRegion = ReadSheetFile(path);
    } catch (const ESheetError &) {
        MessageBox(FTexts.Message(11), QString(), MB_OK);
        return false;
    } catch (const std::bad_alloc &) {
        MessageBox(FTexts.Message(11), QString(), MB_OK);
        return false;
    }
    // Headers are added to whatever the list holds, so Prepare is meant to be called once per
    // window.
    FSource->addItems(OfferedHeaders(FRegion));
    // The file's name without its extension (of whatever length: ".xls", ".xlsx", ".ods").
    FName->setText(QFileInfo(path).completeBaseName());
    UpdateButtons();
    return true;
}

void TFormImport::UpdateButtons()
{
    FMove->setEnabled(FSource->count() > 0);
    FMoveAll->setEnabled(FSource->count() > 0);
    FBack->setEnabled(FTarget->count() > 0);
    FBackAll->setEnabled(FTarget->count() > 0);
}

// Moves the selected rows and leaves a row current near the gap, so repeated clicks walk through
// the list. With rows 1 and 3 of five selected, row 3 goes first, then row 1; three rows remain
// and row 1 becomes current.
void TFormImport::MoveSelected(QListWidget *from, QListWidget *to)
{
    QList<int> rows;
    for (const QModelIndex &index : from->selectionModel()->selectedRows())
        rows << index.row();
    // The selection model promises no row order. Sorting allows removal from the bottom up, which
    // keeps the smaller row numbers valid; taking row 1 first would turn row 3 into row 2.
    std::sort(rows.begin(), rows.end());
    const int first = rows.isEmpty() ? 0 : rows.first();
    // Taken from the last to the first, so several items arrive in reverse order.
    for (auto row = rows.crbegin(); row != rows.crend(); ++row)
        to->addItem(from->takeItem(*row));
    from->setFocus();
    if (from->count() > 0)
        from->setCurrentRow(std::min(first, from->count() - 1));
    UpdateButtons();
}

void TFormImport::MoveAll(QListWidget *from, QListWidget *to)
{
    // Taking row 0 each time keeps the order, unlike MoveSelected; a list that sorts itself still
    // arranges the items its own way.
    while (from->count() > 0)
        to->addItem(from->takeItem(0));
    from->setFocus();
    UpdateButtons();
}

void TFormImport::MoveClick() { MoveSelected(FSource, FTarget); }
void TFormImport::BackClick() { MoveSelected(FTarget, FSource); }
void TFormImport::MoveAllClick() { MoveAll(FSource, FTarget); }
void TFormImport::BackAllClick() { MoveAll(FTarget, FSource); }

// Skips a row if the last painting is less than 50 ms old, except at the maximum, so the bar still
// ends full. It uses repaint because the import does not return to the event loop, where an
// ordinary update would wait.
void TFormImport::ShowProgress(int32_t row)
{
    if (FLastPaint.isValid() && FLastPaint.elapsed() < ProgressPaintMs && row < FProgress->maximum())
        return;
    FProgress->setValue(row);
    FProgress->repaint();
    FLastPaint.restart();
}

bool TFormImport::Import(const QString &name)
{
    QStringList fields;
    for (int i = 0; i < FTarget->count(); ++i)
        fields << FTarget->item(i)->text();
    // A maximum of 0 would turn the bar into Qt's busy indicator, so an empty region counts as 1.
    FProgress->setMaximum(std::max(1, FRegion.Rows));
    FLastPaint.invalidate();
    try {
        ImportSheetRegion(FRegion, fields, name, FDb, [this](int32_t row) { ShowProgress(row); });
        FDb.SaveToFile();
    } catch (const std::exception &) {
        // A failure while importing or saving may leave FDb partly filled; it is emptied so that
        // the caller does not go on with half a database.
        FDb.Clear();
        MessageBox(FTexts.Message(12), QString(), MB_OK);
        return false;
    }
    return true;
}

void TFormImport::OkClick()
{
    // The checks up to the import return with the window still open, so the user can correct the
    // choice or the name.
    if (FTarget->count() == 0) {
        MessageBox(FTexts.Message(10), QString(), MB_OK);
        return;
    }
    QString name = ImportedDatabaseName(FName->text());
    // The name already ends in ".pdb"; chopping four characters checks only the part before it,
    // "list" for "list.pdb".
    if (!CheckTypedDatabaseName(FTexts, name.chopped(4)))
        return;
    if (DatabaseFileExists(name)) {
        if (MessageBox(FTexts.Message(8), QString(), MB_OKCANCEL) != IDOK)
            return;
        // The database replaced is the file found, whatever the letter case typed: a second
        // file beside it would be a second database that the list shows alike.
        name = QFileInfo(FindFileCaseInsensitive(TPrintDB::FilePathOf(name))).fileName();
    }
    bool imported = false;
    {
        // The inner block ends the wait cursor before the success message or the closing of the
        // window.
        TWaitCursor wait;
        imported = Import(name);
    }
    if (imported) {
        MessageBox(FTexts.Message(9), QString(), MB_OK);
        accept();
    } else {
        // A failed import ends the window without a database.
        reject();
    }
}
