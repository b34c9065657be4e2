/*
 * Lists and previews the designs saved in one partition, which the user picks in a combo box.
 * Entry i of the box stands for FPartitions[i], so FillPartitionBox must follow each change of
 * that list. The chosen partition's folder name yields ListFolder; the base lists the files there
 * and calls LoadPreview, DrawPreview and PartNumber, which share FPreviewDocument and
 * FPreviewRead. An OK outside import mode makes the partition the current one in the global
 * DesignInfo.
 */
#include "editor/QvSectionOpenForm.h"

#include "document/form/NewDesignRules.h"
#include "document/archive/QvPictForm.h"
#include "document/form/WorkForm.h"
#include "editor/QvOpenFormSilence.h"
#include "platform/rt/IniFile.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

TTessaroGlobals &G() { return TessaroGlobals(); }

// The fallback serves both a missing language file and a missing key in it.
QString RemoveText()
{
    const QString language = G().Param.InterfaceFolder + QStringLiteral("FEparam.Int");
    const QString fallback = QStringLiteral("Remove");
    return QFileInfo::exists(language) ? TIniFile(language).ReadString(QStringLiteral("openqvform"), QStringLiteral("10"), fallback)
                                       : fallback;
}

} // namespace

// The preview document starts out empty rather than null, since DrawPreview dereferences it before
// checking whether anything was read.
TQvSectionFormOpenForm::TQvSectionFormOpenForm(QWidget *parent)
    : TQvOpenFormBase(parent), FPreviewDocument(std::make_unique<TWorkForm>(TWorkForm::TEmpty{}))
{
    setObjectName(QStringLiteral("QvSectionFormOpenForm"));
    setWindowTitle(MessageText(3));
    ButtonOK->setText(CaptionText(0));
    ButtonCancel->setText(CaptionText(1));
    LabelTemplatesList->setText(CaptionText(19));
    RemarkLabel->setText(CaptionText(20));
    LabelPartNum->setText(CaptionText(21));
    GroupBoxSearch->setTitle(CaptionText(22));
    LabelSearch->setText(CaptionText(23));
    ButtonRemove->setText(RemoveText());
    GroupPartition = new QGroupBox(CaptionText(212), GroupBox);
    GroupPartition->setObjectName(QStringLiteral("GroupPartition"));
    ComboBoxPartition = new QComboBox(GroupPartition);
    ComboBoxPartition->setObjectName(QStringLiteral("ComboBoxPartition"));
    auto *row = new QVBoxLayout(GroupPartition);
    row->addWidget(ComboBoxPartition);
    static_cast<QVBoxLayout *>(GroupBox->layout())->insertWidget(0, GroupPartition);
    const bool serial = TIniFile(G().OptionFilePath).ReadInteger(QStringLiteral("main_info"), QStringLiteral("showserialnumber"), 0) == 1;
    LabelPartNum->setVisible(serial);
    EditPartNum->setVisible(serial);
    // The activated signal comes from the user's choice only; an index set in code does not refill
    // the list.
    connect(ComboBoxPartition, &QComboBox::activated, this, [this] {
        AdjustRemark();
        FillList();
    });
}

// The dialog releases the partition entries, whoever filled them through Partitions(), so none may
// be used after it is gone.
TQvSectionFormOpenForm::~TQvSectionFormOpenForm() { FreePartitionList(FPartitions); }

void TQvSectionFormOpenForm::FillPartitionBox()
{
    ComboBoxPartition->clear();
    for (const TPartitionEntry &entry : FPartitions)
        ComboBoxPartition->addItem(entry.Name);
}

QString TQvSectionFormOpenForm::SelectedPartitionId() const
{
    const int i = ComboBoxPartition->currentIndex();
    // An empty box has index -1; the upper bound also covers a list that is shorter than the box.
    return i >= 0 && i < int(FPartitions.size()) ? FPartitions[size_t(i)].Info->Folder : QString();
}

QString TQvSectionFormOpenForm::SelectedPartitionCaption() const
{
    const int i = ComboBoxPartition->currentIndex();
    return i >= 0 && i < int(FPartitions.size()) ? FPartitions[size_t(i)].Name : QString();
}

int TQvSectionFormOpenForm::Execute(QString &path, bool import)
{
    Prepare(import);
    return TQvOpenFormBase::Execute(path, import);
}

void TQvSectionFormOpenForm::Prepare(bool import)
{
    SetMode(import);
    setWindowTitle(MessageText(import ? 4 : 3));
    if (ComboBoxPartition->currentIndex() < 0 && !FPartitions.empty()) {
        int index = 0;
        for (size_t i = 0; i < FPartitions.size(); ++i)
            if (FPartitions[i].Info->Folder == G().DesignInfo.PartitionId)
                index = int(i);
        ComboBoxPartition->setCurrentIndex(index);
    }
    // With fewer than two partitions there is nothing to choose.
    GroupPartition->setVisible(FPartitions.size() >= 2);
}

// Called by the base just before the first fill. Partition "23" hides the part number even when
// the option turned it on in the constructor.
void TQvSectionFormOpenForm::ShowFirst()
{
    if (SelectedPartitionId() == u"23") {
        LabelPartNum->hide();
        EditPartNum->hide();
    }
    AdjustRemark();
}

// Fits the remark field to the partition: with an accompanying document it is 30 pixels high
// instead of 60 and has another caption. This caption replaces the one set in the constructor.
void TQvSectionFormOpenForm::AdjustRemark()
{
    const bool document = PartitionHasAccompanyingDocument(SelectedPartitionId());
    MemoRemark->setFixedHeight(document ? 30 : 60);
    RemarkLabel->setText(CaptionText(document ? 216 : 40));
}

// The id becomes part of a path, so one that is not a plain name gives an empty string, on which
// RemoveFile stops. An id of "5" gives the design folder followed by "5/users/", so DesignFolder
// itself must end in a slash.
QString TQvSectionFormOpenForm::ListFolder() const
{
    const QString id = SelectedPartitionId();
    if (!IsPlainName(id))
        return QString();
    return G().DesignFolder + id + QStringLiteral("/users/");
}

int TQvSectionFormOpenForm::LoadPreview(const QString &path)
{
    TSilentDialogService silent;
    TDialogServiceScope scope(silent);
    FPreviewRead = false;
    try {
        FPreviewRead = FPreviewDocument->LoadDocument(nullptr, path, lmPageNames);
    } catch (...) {
    }
    if (!FPreviewRead) {
        // Drops whatever a failed load left behind, so the next file starts from an empty
        // document.
        FPreviewDocument = std::make_unique<TWorkForm>(TWorkForm::TEmpty{});
        return 0;
    }
    return FPreviewDocument->FrameCount();
}

void TQvSectionFormOpenForm::DrawPreview(QImage &picture, int frame)
{
    TWorkForm &doc = *FPreviewDocument;
    MemoRemark->setPlainText(FPreviewRead ? doc.Remark : QString());
    LabelSide->setText(FPreviewRead ? CaptionText(doc.TwoSided ? 28 : 27) : QString());
    LabelSize->setText(FPreviewRead ? QString::number(doc.PageWidthMm) + QStringLiteral(" x ") + QString::number(doc.PageHeightMm)
                                          + QStringLiteral(" mm")
                                    : QString());
    if (!FPreviewRead)
        return;
    // For the whole page (-1) the current frame becomes 0, or stays -1 in a design without frames;
    // the drawing call below still receives the -1.
    doc.CurrentFrame = frame >= 0 ? frame : (doc.FrameCount() > 0 ? 0 : -1);
    TSilentDialogService silent;
    TDialogServiceScope scope(silent);
    QPainter painter(&picture);
    TQvPictForm::DrawDocumentPage(doc, painter, picture.rect(), frame);
}

QString TQvSectionFormOpenForm::PartNumber() const { return FPreviewRead ? FPreviewDocument->PartNumber : QString(); }

void TQvSectionFormOpenForm::RemoveFile(const QString &path)
{
    const QString folder = ListFolder();
    if (folder.isEmpty())
        return;
    // In partition "23" the remark is used as the path of the accompanying document; it is copied
    // before the design's files are deleted.
    const QString remark = FPreviewRead ? FPreviewDocument->Remark.trimmed() : QString();
    DeleteDesignFiles(folder, QFileInfo(path).fileName());
    // The accompanying document goes too, only when it lies in that very users folder.
    if (SelectedPartitionId() == u"23" && !remark.isEmpty()) {
        const QFileInfo document(QDir::cleanPath(remark));
        // Canonical paths resolve links and "..", so the real directories are compared. A document
        // in a subfolder, or a link leading elsewhere, is therefore kept. The canonical path of a
        // folder that does not exist is empty, hence the check for that.
        const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
        if (document.isFile() && !canonicalFolder.isEmpty() && document.canonicalPath() == canonicalFolder)
            QFile::remove(document.canonicalFilePath());
    }
}

// The base calls this before accept, so the globals already name the new partition when Execute
// returns. Import mode, or having no partition selected, leaves them unchanged.
void TQvSectionFormOpenForm::AfterOK()
{
    if (!ImportMode() && !SelectedPartitionId().isEmpty()) {
        G().DesignInfo.PartitionCaption = SelectedPartitionCaption();
        G().DesignInfo.PartitionId = SelectedPartitionId();
    }
}
