/*
 * Reads the database folder once, when the dialog is built, and offers the accepted files by their
 * shown names. The caller runs the dialog and then asks ChosenName, which gives the shown name and
 * not a file name: the ending is gone and underscores have become blanks.
 */
#include "editor/DataBaseList.h"

#include "document/database/PrintDataBase.h"
#include "editor/WorkDataBase.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/Paths.h"

#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

QStringList DatabaseListNames(const QString &folder)
{
    QStringList names;
    const QDir dir(folder);
    // In alphabetical order, letter case aside, as the file systems the list was made for give
    // them back (a Linux one gives them in any order).
    for (const QString &file :
         dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase)) {
        // These tests need only the name, so they come before CheckFile.
        if (!MatchesMask(file, QStringLiteral("*.pdb")) || file.contains(u' '))
            continue;
        TPrintDB check;
        if (!check.CheckFile(dir.filePath(file), true))
            continue;
        // Takes off the four characters of ".pdb": "My_Club.pdb" is listed as "My Club".
        QString name = file.left(file.size() - 4);
        name.replace(u'_', u' ');
        names << name;
    }
    return names;
}

TFormDBList::TFormDBList(const TDBTexts &texts, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormDBList"));
    setWindowTitle(texts.Caption(18));
    setFixedSize(300, 330);
    auto *label = new QLabel(texts.Caption(19), this);
    label->setGeometry(10, 8, 280, 18);
    FList = new QListWidget(this);
    FList->setGeometry(10, 28, 280, 255);
    FList->addItems(DatabaseListNames(TessaroGlobals().DatabaseFolder));
    FOk = new QPushButton(texts.Caption(20), this);
    FOk->setGeometry(130, 294, 75, 25);
    auto *cancel = new QPushButton(texts.Caption(21), this);
    cancel->setGeometry(215, 294, 75, 25);
    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(FList, &QListWidget::itemActivated, this, &QDialog::accept);
    // With no databases OK is off and is not the default button, which leaves Cancel as the way
    // out.
    const bool any = FList->count() > 0;
    FList->setEnabled(any);
    FOk->setEnabled(any);
    FOk->setDefault(any);
    if (any)
        FList->setCurrentRow(0);
}

// Empty when no row is current, as with an empty list.
QString TFormDBList::ChosenName() const
{
    return FList->currentItem() ? FList->currentItem()->text() : QString();
}
