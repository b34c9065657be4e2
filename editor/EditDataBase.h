#pragma once
// The record grid editor: the working merge database as a grid (a column per field, a row per
// shown record) over one table model, with record editing through the record editor, deletion,
// sorting, a range filter and a search on a key field, and the structure editor for its fields.
#include "editor/RecordFindPanel.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class TDBTexts;
class TFormEditRecordDB;
class TPrintDB;
class TPrintDBTableModel;

// The value a record keeps of a picture field whose cell names path: the file name, after the
// file was copied into the database's "Image" folder (through the safe writer, and not onto
// itself when it lies there already). "" when path names no file. Throws std::runtime_error
// when the copy fails.
QString TakePictureIntoDatabase(const QString &path);

class TFormEditDB : public QDialog {
    Q_OBJECT
public:
    TFormEditDB(const TDBTexts &texts, TPrintDB &db, QWidget *parent = nullptr);
    ~TFormEditDB() override;

    QTableView *Grid() const { return FGrid; }
    TPrintDBTableModel *Model() const { return FModel; }
    // The record editor of the current fields, made when first asked for.
    TFormEditRecordDB *RecordEditor();
    QPushButton *AddButton() const { return FAdd; }
    QPushButton *EditButton() const { return FEdit; }
    QPushButton *DeleteButton() const { return FDelete; }
    QPushButton *RestructureButton() const { return FRestructure; }
    QPushButton *ExitButton() const { return FExit; }
    QComboBox *KeyField() const { return FFind.KeyField; }
    QGroupBox *SearchGroup() const { return FFind.SearchGroup; }
    QLineEdit *SearchText() const { return FFind.SearchText; }
    QRadioButton *ExactSearch() const { return FFind.Exact; }
    QPushButton *SearchButton() const { return FFind.Search; }
    QRadioButton *Descending() const { return FFind.Descending; }
    QPushButton *SortButton() const { return FFind.Sort; }
    QLineEdit *FilterFrom() const { return FFind.From; }
    QLineEdit *FilterTo() const { return FFind.To; }
    QCheckBox *FilterCheck() const { return FFind.Filter; }

    void AddRecordClick();
    void EditRecordClick();
    void DeleteRecordClick();
    void RestructureClick();
    void SortClick();
    void FilterClick();
    void SearchClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    void Build();
    void FillGrid();
    void ShowRecords();
    void RowSelected(int row);
    void ShowAndTakeRecord(bool adding);
    void SelectRecord(int32_t record);
    void Save();

    const TDBTexts &FTexts;
    TPrintDB &FDb;
    TPrintDBTableModel *FModel = nullptr;
    TFormEditRecordDB *FRecordEditor = nullptr;
    QTableView *FGrid = nullptr;
    QPushButton *FAdd = nullptr;
    QPushButton *FEdit = nullptr;
    QPushButton *FDelete = nullptr;
    QPushButton *FRestructure = nullptr;
    QPushButton *FExit = nullptr;
    TRecordFindPanel FFind;
};
