#pragma once
// The controls under the grid of both database windows (the record grid editor and the record
// picker): the key field, the search, the sorting and the range filter, laid out in one row of
// group boxes, and what sorting and filtering do to the database.
#include <QString>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TPrintDB;

struct TRecordFindPanel {
    QComboBox *KeyField = nullptr;
    QGroupBox *SearchGroup = nullptr;
    QRadioButton *Nearest = nullptr;
    QRadioButton *Exact = nullptr;
    QLineEdit *SearchText = nullptr;
    QPushButton *Search = nullptr;
    QRadioButton *Ascending = nullptr;
    QRadioButton *Descending = nullptr;
    QPushButton *Sort = nullptr;
    QLineEdit *From = nullptr;
    QLineEdit *To = nullptr;
    QCheckBox *Filter = nullptr;

    // Key field, find nearest, exact search, search, sorting, ascending, descending, sort,
    // filtration, from, to, filter.
    using TCaptions = std::array<QString, 12>;
    // Makes the controls on parent with the top of the key field's label at top; the search and
    // sort buttons are no default buttons.
    static TRecordFindPanel Make(QWidget *parent, int top, const TCaptions &captions);

    int KeyColumn() const;
    // Lists the database's fields as the key fields, the first one chosen.
    void ShowKeyFields(const TPrintDB &db) const;
    // Sorts the records by the key field in the chosen direction; a range filter that is on
    // marks its range again.
    void SortRecords(TPrintDB &db) const;
    // Turns the range filter on or off as its box says; on, it marks its range (and the search,
    // which works on all records, is hidden).
    void FilterRecords(TPrintDB &db) const;
};
