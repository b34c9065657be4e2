#pragma once
// The database structure editor: the fields of the working merge database (name and type, text
// or picture file name) added, deleted, renamed and retyped, and the database renamed and saved.
// New-database mode (from the new-database command) can be cancelled; restructure mode (from the
// record grid editor) changes records and ends only by saving.
#include <QDialog>

class QComboBox;
class QPushButton;
class QTableWidget;
class TDBTexts;
class TPrintDB;

class TFormCreateDb : public QDialog {
    Q_OBJECT
public:
    TFormCreateDb(const TDBTexts &texts, TPrintDB &db, bool newDatabase, QWidget *parent = nullptr);

    QTableWidget *Grid() const { return FGrid; }
    QComboBox *TypeList() const { return FTypeList; }
    QPushButton *AddButton() const { return FAdd; }
    QPushButton *DeleteButton() const { return FDelete; }
    QPushButton *RenameButton() const { return FRename; }
    QPushButton *SaveButton() const { return FSave; }
    QPushButton *CancelButton() const { return FCancel; }

    void AddClick();
    void DeleteClick();
    void RenameClick();
    void SaveClick();
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The name of the current row's field, checked: not empty, no other field's name in any
    // letter case. Says why and selects the name again when it fails.
    bool CheckName();
    void CellChanged(int row, int column, int previousRow, int previousColumn);
    void TypeChosen(int index);
    void PlaceTypeList();
    void UpdateButtons();

    const TDBTexts &FTexts;
    TPrintDB &FDb;
    bool FNew;
    bool FRemoving = false;
    QTableWidget *FGrid = nullptr;
    QComboBox *FTypeList = nullptr;
    QPushButton *FAdd = nullptr;
    QPushButton *FDelete = nullptr;
    QPushButton *FRename = nullptr;
    QPushButton *FSave = nullptr;
    QPushButton *FCancel = nullptr;
};
