#pragma once
// The spreadsheet import window: the headers of the first row of a spreadsheet's first worksheet
// are offered as columns, the chosen ones become the text fields of a new merge database, and
// every further row of the sheet's current region becomes a record.
#include "document/database/SheetCells.h"

#include <QDialog>
#include <QElapsedTimer>

class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class TDBTexts;
class TPrintDB;

class TFormImport : public QDialog {
    Q_OBJECT
public:
    TFormImport(const TDBTexts &texts, TPrintDB &db, QWidget *parent = nullptr);

    // Reads the sheet and offers its headers; on failure says so (message 11) and is false.
    bool Prepare(const QString &path);

    QListWidget *Source() const { return FSource; }
    QListWidget *Target() const { return FTarget; }
    QLineEdit *NameEdit() const { return FName; }
    QPushButton *MoveButton() const { return FMove; }
    QPushButton *MoveAllButton() const { return FMoveAll; }
    QPushButton *BackButton() const { return FBack; }
    QPushButton *BackAllButton() const { return FBackAll; }
    QPushButton *OkButton() const { return FOk; }
    QProgressBar *Progress() const { return FProgress; }

    void MoveClick();
    void BackClick();
    void MoveAllClick();
    void BackAllClick();
    void OkClick();

private:
    void MoveSelected(QListWidget *from, QListWidget *to);
    void MoveAll(QListWidget *from, QListWidget *to);
    void UpdateButtons();
    // Imports the chosen columns into the database of this name (with ".pdb") and saves it.
    bool Import(const QString &name);
    void ShowProgress(int32_t row);

    const TDBTexts &FTexts;
    TPrintDB &FDb;
    TSheetRegion FRegion;
    QElapsedTimer FLastPaint;
    QListWidget *FSource = nullptr;
    QListWidget *FTarget = nullptr;
    QLineEdit *FName = nullptr;
    QPushButton *FMove = nullptr;
    QPushButton *FBack = nullptr;
    QPushButton *FMoveAll = nullptr;
    QPushButton *FBackAll = nullptr;
    QPushButton *FOk = nullptr;
    QPushButton *FCancel = nullptr;
    QProgressBar *FProgress = nullptr;
};
