/*
 * Supplies the folder tree, captions and archive preview for a dialog whose file list, selection
 * and buttons run in TQvOpenFormBase. Picking a folder sets FFolder and refills the list; for the
 * current file the base then calls LoadPreview, DrawPreview and PartNumber, which share FPreview
 * and FPreviewRead. Prepare has to run before the dialog is shown, because the first show fills
 * the list from the folder set there.
 */
#include "editor/QvOpenForm.h"

#include "document/archive/QvPictForm.h"
#include "document/objects/QvObject.h"
#include "editor/QvOpenFormSilence.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

TTessaroGlobals &G() { return TessaroGlobals(); }

} // namespace

TQvFormOpenForm::TQvFormOpenForm(QWidget *parent) : TQvOpenFormBase(parent), FPreview(std::make_unique<TQvPictForm>())
{
    setObjectName(QStringLiteral("QvFormOpenForm"));
    const QString language = G().Param.InterfaceFolder + QStringLiteral("FEparam.Int");
    const TIniFile ini(language);
    // When the file or its section is missing, the user is told and construction goes on with
    // FTexts empty.
    if (QFileInfo::exists(language) && ini.SectionExists(QStringLiteral("openqvform")))
        ini.ReadSectionValues(QStringLiteral("openqvform"), FTexts);
    else
        ShowMessage(QStringLiteral("file interface is incorrect"));
    ButtonOK->setText(Text("1"));
    ButtonCancel->setText(Text("2"));
    LabelTemplatesList->setText(Text("5"));
    RemarkLabel->setText(Text("6"));
    LabelPartNum->setText(Text("7"));
    GroupBoxSearch->setTitle(Text("8"));
    LabelSearch->setText(Text("9"));
    ButtonRemove->setText(Text("10"));
    // The drive box and the folder list of the original are one folder tree here.
    GroupPath = new QGroupBox(Text("4"), this);
    GroupPath->setObjectName(QStringLiteral("GroupPath"));
    FFolders = new QFileSystemModel(this);
    FFolders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    FFolders->setRootPath(QStringLiteral("/"));
    DirectoryTree = new QTreeView(GroupPath);
    DirectoryTree->setObjectName(QStringLiteral("DirectoryTree"));
    DirectoryTree->setModel(FFolders);
    for (int c = 1; c < FFolders->columnCount(); ++c)
        DirectoryTree->hideColumn(c);
    DirectoryTree->header()->hide();
    DirectoryTree->setMinimumHeight(150);
    auto *row = new QVBoxLayout(GroupPath);
    row->addWidget(DirectoryTree);
    // The cast relies on the base constructor having given GroupBox a QVBoxLayout; index 0 puts
    // the tree above the labels.
    static_cast<QVBoxLayout *>(GroupBox->layout())->insertWidget(0, GroupPath);
    const bool serial = TIniFile(G().OptionFilePath).ReadInteger(QStringLiteral("main_info"), QStringLiteral("showserialnumber"), 0) == 1;
    LabelPartNum->setVisible(serial);
    EditPartNum->setVisible(serial);
    // Connected after setModel, which gives the view a new selection model; a connection made
    // earlier would stay on the old one.
    connect(DirectoryTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &index) {
        FFolder = IncludeTrailingSlash(FFolders->filePath(index));
        FillList();
    });
}

TQvFormOpenForm::~TQvFormOpenForm() = default;

QString TQvFormOpenForm::Text(const char *key) const { return GetNamedValue(FTexts, QLatin1String(key)); }

QString TQvFormOpenForm::CurrentFolder() const { return FFolder; }

// Sets the folder without filling the list: the selection model is blocked, so the handler that
// calls FillList does not run. A folder the model cannot find still becomes FFolder, and only the
// tree stays where it was.
void TQvFormOpenForm::SetCurrentFolder(const QString &folder)
{
    FFolder = IncludeTrailingSlash(folder);
    const QModelIndex index = FFolders->index(QDir::cleanPath(folder));
    if (index.isValid()) {
        const QSignalBlocker block(DirectoryTree->selectionModel());
        DirectoryTree->setCurrentIndex(index);
        DirectoryTree->scrollTo(index);
    }
}

int TQvFormOpenForm::Execute(QString &path, bool import)
{
    Prepare(import);
    const int result = TQvOpenFormBase::Execute(path, import);
    // Stored whatever the result, so a cancelled dialog also passes its folder on to the next one.
    G().ArchiveDialogFolder = CurrentFolder();
    return result;
}

void TQvFormOpenForm::Prepare(bool import)
{
    TTessaroGlobals &g = G();
    SetMode(import);
    // The remembered folder may be unset or may have vanished since; the design folder then takes
    // its place and is created first if need be.
    if (g.ArchiveDialogFolder.isEmpty() || !QFileInfo(g.ArchiveDialogFolder).isDir()) {
        QDir().mkpath(g.DesignFolder);
        g.ArchiveDialogFolder = g.DesignFolder;
    }
    setWindowTitle(Text(import ? "14" : "13"));
    SetCurrentFolder(g.ArchiveDialogFolder);
}

int TQvFormOpenForm::LoadPreview(const QString &path)
{
    TSilentDialogService silent;
    TDialogServiceScope scope(silent);
    // Cleared before the load, so an exception leaves the archive marked as unread.
    FPreviewRead = false;
    try {
        FPreview->DeleteExtractedFiles();
        FPreviewRead = FPreview->LoadArchive(path, lmPageNames);
    } catch (...) {
    }
    // A failed load may leave the form half filled, so a fresh one replaces it.
    if (!FPreviewRead)
        FPreview = std::make_unique<TQvPictForm>();
    return FPreviewRead ? FPreview->FrameCount() : 0;
}

void TQvFormOpenForm::DrawPreview(QImage &picture, int frame)
{
    // The texts are set before the early return, so an unreadable archive clears those of the file
    // before it and leaves the picture black.
    MemoRemark->setPlainText(FPreviewRead ? FPreview->GetRemark() : QString());
    LabelSide->setText(FPreviewRead ? Text(FPreview->IsTwoSided() ? "12" : "11") : QString());
    LabelSize->setText(FPreviewRead ? QString::number(FPreview->PageWidthMM()) + QStringLiteral(" x ")
                                          + QString::number(FPreview->PageHeightMM()) + QStringLiteral(" mm")
                                    : QString());
    if (!FPreviewRead)
        return;
    TSilentDialogService silent;
    TDialogServiceScope scope(silent);
    QPainter painter(&picture);
    FPreview->DrawPage(painter, picture.rect(), frame);
}

QString TQvFormOpenForm::PartNumber() const { return FPreviewRead ? FPreview->GetPartNumber() : QString(); }

void TQvFormOpenForm::RemoveFile(const QString &path)
{
    // A read-only file cannot be deleted on Windows, so the owner's write permission is added
    // first.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    QFile::remove(path);
    FPreview->DeleteExtractedFiles();
}
