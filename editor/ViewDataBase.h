#pragma once
// TFormViewDB: the record picker: the merge database shown read-only in a grid, with sorting, a range
// filter and a search on a key field; the chosen row's record becomes the database's current
// record, whose values then fill the regions bound to it.
#include "editor/RecordFindPanel.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class TPrintDB;
class TPrintDBTableModel;

class TFormViewDB : public QDialog {
    Q_OBJECT
public:
    explicit TFormViewDB(TPrintDB &db, QWidget *parent = nullptr);

    QTableView *Grid() const { return FGrid; }
    TPrintDBTableModel *Model() const { return FModel; }
    QComboBox *KeyField() const { return FFind.KeyField; }
    QLineEdit *SearchText() const { return FFind.SearchText; }
    QRadioButton *ExactSearch() const { return FFind.Exact; }
    QPushButton *SearchButton() const { return FFind.Search; }
    QGroupBox *SearchGroup() const { return FFind.SearchGroup; }
    QRadioButton *Descending() const { return FFind.Descending; }
    QPushButton *SortButton() const { return FFind.Sort; }
    QLineEdit *FilterFrom() const { return FFind.From; }
    QLineEdit *FilterTo() const { return FFind.To; }
    QCheckBox *FilterCheck() const { return FFind.Filter; }
    QPushButton *OkButton() const { return FOk; }

    void SortClick();
    void SearchClick();
    void FilterClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FillGrid();
    void ShowRecords();
    void RowSelected(int tableRow);

    TPrintDB &FDb;
    TPrintDBTableModel *FModel = nullptr;
    QTableView *FGrid = nullptr;
    TRecordFindPanel FFind;
    QPushButton *FOk = nullptr;
    QPushButton *FCancel = nullptr;
};

// The small stay-on-top window shown while a chosen record is applied and while printing.
class TFormMess : public QDialog {
    Q_OBJECT
public:
    explicit TFormMess(QWidget *parent = nullptr);
    QLabel *UpperLabel() const { return FUpper; }
    QLabel *LowerLabel() const { return FLower; }

private:
    QLabel *FUpper = nullptr;
    QLabel *FLower = nullptr;
};

// The select-record command: loads the picker database of a design's database name (all
// records), lets the user choose a record and, on OK, applies it under the wait cursor (with
// the wait window shown in placing mode). The picker database is cleared again in every case.
// True when a record was chosen and applied. A damaged database file is reported.
bool RunRecordPicker(TPrintDB &pickerDb, const QString &databaseName, bool placingMode,
                     const std::function<void(TPrintDB &)> &applyRecord, QWidget *parent = nullptr);
