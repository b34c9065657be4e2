/*
 * Builds the row of find, sort and filter controls on a caller's widget and applies the last two
 * to a database. Make hands back plain pointers to controls owned by their Qt parents, so a copied
 * struct refers to the same controls. No record state is kept here: each action reads the controls
 * as it runs and writes to the TPrintDB passed in. Make has to come first, as the other methods
 * use the pointers unchecked.
 */
#include "editor/RecordFindPanel.h"

#include "document/database/PrintDataBase.h"
#include "widgets/BandPaintStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

TRecordFindPanel TRecordFindPanel::Make(QWidget *parent, int top, const TCaptions &captions)
{
    TRecordFindPanel p;
    auto *keyLabel = new QLabel(captions[0], parent);
    keyLabel->setGeometry(10, top, 140, 18);
    p.KeyField = new QComboBox(parent);
    p.KeyField->setGeometry(10, top + 20, 140, 24);

    const int groupTop = top - 4;
    p.SearchGroup = new QGroupBox(parent);
    p.SearchGroup->setGeometry(160, groupTop, 150, 130);
    PaintInBands(p.SearchGroup);
    // Radio buttons exclude each other within one parent, so the search pair and the sort pair
    // stay independent only because each has its own group box.
    p.Nearest = new QRadioButton(captions[1], p.SearchGroup);
    p.Nearest->setGeometry(8, 8, 134, 20);
    p.Nearest->setChecked(true);
    p.Exact = new QRadioButton(captions[2], p.SearchGroup);
    p.Exact->setGeometry(8, 30, 134, 20);
    p.SearchText = new QLineEdit(p.SearchGroup);
    p.SearchText->setGeometry(8, 56, 134, 24);
    p.Search = new QPushButton(captions[3], p.SearchGroup);
    p.Search->setGeometry(8, 90, 90, 25);

    auto *sortGroup = new QGroupBox(captions[4], parent);
    sortGroup->setGeometry(320, groupTop, 130, 130);
    PaintInBands(sortGroup);
    p.Ascending = new QRadioButton(captions[5], sortGroup);
    p.Ascending->setGeometry(8, 22, 114, 20);
    p.Ascending->setChecked(true);
    p.Descending = new QRadioButton(captions[6], sortGroup);
    p.Descending->setGeometry(8, 44, 114, 20);
    p.Sort = new QPushButton(captions[7], sortGroup);
    p.Sort->setGeometry(8, 90, 90, 25);

    auto *filterGroup = new QGroupBox(captions[8], parent);
    filterGroup->setGeometry(460, groupTop, 150, 130);
    PaintInBands(filterGroup);
    auto *fromLabel = new QLabel(captions[9], filterGroup);
    fromLabel->setGeometry(8, 24, 34, 18);
    p.From = new QLineEdit(filterGroup);
    p.From->setGeometry(44, 22, 98, 24);
    auto *toLabel = new QLabel(captions[10], filterGroup);
    toLabel->setGeometry(8, 54, 34, 18);
    p.To = new QLineEdit(filterGroup);
    p.To->setGeometry(44, 52, 98, 24);
    p.Filter = new QCheckBox(captions[11], filterGroup);
    p.Filter->setGeometry(8, 92, 134, 20);
    for (QPushButton *button : {p.Search, p.Sort})
        button->setAutoDefault(false);
    return p;
}

// The index matches the position in db.Fields, because ShowKeyFields adds the names in that order.
// It is -1 while the list is empty.
int TRecordFindPanel::KeyColumn() const { return KeyField->currentIndex(); }

void TRecordFindPanel::ShowKeyFields(const TPrintDB &db) const
{
    KeyField->clear();
    for (const TDBFields &field : db.Fields)
        KeyField->addItem(field.FieldName);
    KeyField->setCurrentIndex(db.FieldCount() > 0 ? 0 : -1);
}

void TRecordFindPanel::SortRecords(TPrintDB &db) const
{
    db.Sort(KeyColumn(), Ascending->isChecked());
    // The range is marked with the key column chosen now, which may differ from the one in use
    // when the filter was turned on.
    if (db.FilterOn)
        db.MarkRange(From->text(), To->text(), KeyColumn());
}

void TRecordFindPanel::FilterRecords(TPrintDB &db) const
{
    db.FilterOn = Filter->isChecked();
    if (db.FilterOn)
        db.MarkRange(From->text(), To->text(), KeyColumn());
    SearchGroup->setVisible(!db.FilterOn);
}
