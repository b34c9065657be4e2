#pragma once
// The database list: the merge databases of the database folder, by name, to open one.
#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;
class TDBTexts;

// The names the list shows: every ".pdb" file of the folder whose header is accepted, in the
// folder's order, without ".pdb" and with "_" shown as a blank. A file whose name holds a blank
// is no database's file (a name's blanks are stored as "_") and is not listed.
QStringList DatabaseListNames(const QString &folder);

class TFormDBList : public QDialog {
    Q_OBJECT
public:
    TFormDBList(const TDBTexts &texts, QWidget *parent = nullptr);
    QListWidget *List() const { return FList; }
    QPushButton *OkButton() const { return FOk; }
    QString ChosenName() const;

private:
    QListWidget *FList = nullptr;
    QPushButton *FOk = nullptr;
};
