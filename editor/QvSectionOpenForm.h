#pragma once
// The open-design dialog: the designs (".shp") the user saved in one partition, with a preview,
// in open mode (Open) or import mode (Import frame: one frame of a design).
#include "editor/QvOpenFormBase.h"
#include "foundation/state/TessaroGlobal.h"

#include <memory>

class QComboBox;
class TWorkForm;

class TQvSectionFormOpenForm : public TQvOpenFormBase {
    Q_OBJECT
public:
    explicit TQvSectionFormOpenForm(QWidget *parent = nullptr);
    ~TQvSectionFormOpenForm() override;

    int Execute(QString &path, bool import);
    // Caption, partition and mode as Execute sets them before it shows the dialog.
    void Prepare(bool import);
    // The partition list of the combo box (filled by the manager).
    TPartitionList &Partitions() { return FPartitions; }
    void FillPartitionBox();
    QString SelectedPartitionId() const;
    QString SelectedPartitionCaption() const;

    QGroupBox *GroupPartition = nullptr;
    QComboBox *ComboBoxPartition = nullptr;

protected:
    QString ListFolder() const override;
    QString FileMask() const override { return QStringLiteral("*.shp"); }
    int LoadPreview(const QString &path) override;
    void DrawPreview(QImage &picture, int frame) override;
    QString PartNumber() const override;
    void RemoveFile(const QString &path) override;
    void AfterOK() override;
    void ShowFirst() override;

private:
    void AdjustRemark();
    TPartitionList FPartitions;
    std::unique_ptr<TWorkForm> FPreviewDocument;
    bool FPreviewRead = false;
};
