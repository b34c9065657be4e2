#include "editor/DBDirectory.h"

#include "editor/WorkDataBase.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/Paths.h"
#include "platform/rt/SettingsStore.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

namespace {

// While the tree may still be reading the folders above the start, it is looked at this often.
constexpr int RevealEveryMs = 50;
constexpr qint64 RevealForMs = 5000;

}   // namespace

void SetDatabaseFolder(const QString &folder)
{
    TTessaroGlobals &g = TessaroGlobals();
    g.DatabaseFolder = IncludeTrailingSlash(folder);
    QDir().mkpath(g.DatabaseFolder + QStringLiteral("Image"));
    TSettingsStore &store = SettingsStore();
    const QString key = g.Param.RegistryKey + QStringLiteral("DataBase Editor");
    if (!store.KeyExists(key))
        store.CreateKey(key);
    store.WriteString(key, QStringLiteral("HDPath"), g.DatabaseFolder);
}

TFormDBDirectory::TFormDBDirectory(const TDBTexts &texts, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormDBDirectory"));
    setWindowTitle(texts.Caption(22));
    setFixedSize(360, 360);
    FEdit = new QLineEdit(TessaroGlobals().DatabaseFolder, this);
    FEdit->setReadOnly(true);
    FEdit->setGeometry(10, 10, 340, 24);
    FModel = new QFileSystemModel(this);
    FModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    FModel->setRootPath(QString());
    FTree = new QTreeView(this);
    FTree->setGeometry(10, 42, 340, 270);
    FTree->setModel(FModel);
    for (int c = 1; c < FModel->columnCount(); ++c)
        FTree->hideColumn(c);
    FTree->header()->hide();
    connect(FTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (current.isValid())
            FEdit->setText(IncludeTrailingSlash(FModel->filePath(current)));
    });
    auto *ok = new QPushButton(texts.Caption(20), this);
    ok->setGeometry(190, 324, 75, 25);
    auto *cancel = new QPushButton(texts.Caption(21), this);
    cancel->setGeometry(275, 324, 75, 25);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    if (!TessaroGlobals().DatabaseFolder.isEmpty()) {
        FStart = ExcludeTrailingSlash(TessaroGlobals().DatabaseFolder);
        // The model reads each folder above the start in the background, sorts it later and
        // the view lays its rows out later still, each pushing the start down: it is shown
        // again as long as the reading may go on, until the user moves in the tree or scrolls it.
        auto *reveal = new QTimer(this);
        reveal->setInterval(RevealEveryMs);
        connect(reveal, &QTimer::timeout, this, [this, reveal] {
            if (FStart.isEmpty() || FRevealing.elapsed() > RevealForMs)
                reveal->stop();
            else
                RevealStart();
        });
        // Moving in the tree or scrolling it (wheel, scroll bar) is the user's own choice.
        connect(FTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { FStart.clear(); });
        connect(FTree->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { FStart.clear(); });
        FRevealing.start();
        reveal->start();
        RevealStart();
    }
}

void TFormDBDirectory::RevealStart()
{
    if (FStart.isEmpty())
        return;
    const QModelIndex start = FModel->index(FStart);
    if (!start.isValid())
        return;
    if (FTree->currentIndex() == start && FTree->viewport()->rect().contains(FTree->visualRect(start)))
        return;
    for (QModelIndex above = start.parent(); above.isValid(); above = above.parent())
        FTree->expand(above);
    FTree->expand(start);
    FTree->scrollTo(start, QAbstractItemView::PositionAtCenter);
    const QSignalBlocker quiet(FTree->selectionModel());
    FTree->setCurrentIndex(start);
}

void TFormDBDirectory::ChooseFolder(const QString &folder)
{
    const QModelIndex at = FModel->index(ExcludeTrailingSlash(folder));
    FTree->scrollTo(at);
    FTree->setCurrentIndex(at);
}

void TFormDBDirectory::accept()
{
    if (!FEdit->text().isEmpty())
        SetDatabaseFolder(FEdit->text());
    QDialog::accept();
}
