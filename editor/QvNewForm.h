#pragma once
// The new-design dialog: partition and category, paper (a built-in size, a paper template of the
// category or the user's own size), orientation, sides, name, part number and remark. The design
// manager fills it, shows it and copies its choices into the document; on OK it sets the
// partition (and the category) of the current design record.
#include "foundation/state/TessaroGlobal.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TWorkForm;

class TQvFormNewForm : public QDialog {
    Q_OBJECT
public:
    explicit TQvFormNewForm(QWidget *parent = nullptr);
    ~TQvFormNewForm() override;

    void SetOverwriteCheck(bool on) { FOverwriteCheck = on; }
    void SetCategoryDefaults(bool on) { FCategoryDefaults = on; }
    // The open document whose name, extra paper and category the dialog compares with (none for
    // a new design when no document is open).
    void SetDocument(TWorkForm *document) { FDocument = document; }
    void FillPartitionsAndCategories(bool forNewDesign);
    void LayoutFixedPartition(bool showPartitionLabel);
    QString GetInitialPartitionId() const { return FInitialPartitionId; }
    qint64 GetInitialPaperAge() const { return FInitialPaperAge; }

    // ---- the choices ----
    int Orientation() const;
    // As a click does: a change exchanges width and height.
    void SetOrientation(int orientation);
    // Without exchanging (a paper template's or a large frame's orientation).
    void SetOrientationOnly(int orientation);
    bool TwoSided() const;
    void SetTwoSided(bool twoSided);
    int PaperWidth() const;
    int PaperHeight() const;
    void SetPaperFields(int width, int height);
    // The chosen paper template, "" for a built-in or user-defined size.
    QString ChosenExtraPaper() const;
    // The size list's entry: paper templates first, then the built-in sizes, the user's last.
    void SelectSizeEntry(int index);
    int SizeEntryCount() const;
    int PaperTemplateCount() const { return FPaperTemplateCount; }
    QString ChosenCategoryFolder() const;
    QString ChosenPartitionId() const;
    QString ChosenPartitionCaption() const;
    // After OK: saving as a template asks before it overwrites.
    bool SaveAsTemplateAsks() const { return FSaveAsTemplateAsks; }

    // ---- handlers ----
    void ComboBoxPartitionClick();
    void ComboBoxCategoryClick();
    void ComboBoxSizeClick();
    void SpinEditHExit();
    void ButtonBrowseClick();
    void ButtonOKClick();
    void MatchPaperSize();

    // Controls, named as the rest of the program knows them.
    QGroupBox *GroupPartition = nullptr;
    QComboBox *ComboBoxPartition = nullptr;
    QLabel *LabelPartition = nullptr;
    QGroupBox *GroupCategory = nullptr;
    QComboBox *ComboBoxCategory = nullptr;
    QLabel *LabelCategory = nullptr;
    QGroupBox *RadioGroupTypeSide = nullptr;
    QRadioButton *SideOne = nullptr;
    QRadioButton *SideTwo = nullptr;
    QGroupBox *GroupBoxPaper = nullptr;
    QComboBox *ComboBoxSize = nullptr;
    QGroupBox *GroupBoxSize = nullptr;
    QLabel *LabelW = nullptr;
    QLabel *LabelH = nullptr;
    QLineEdit *SpinEditW = nullptr;
    QLineEdit *SpinEditH = nullptr;
    QGroupBox *RadioGroupOreint = nullptr;
    QRadioButton *Portrait = nullptr;
    QRadioButton *Landscape = nullptr;
    QGroupBox *GroupName = nullptr;
    QLabel *LabelName = nullptr;
    QLineEdit *EditTemplateName = nullptr;
    QLabel *LabelPartNumber = nullptr;
    QLineEdit *EditPartNum = nullptr;
    QLabel *RemarkLabel = nullptr;
    QPlainTextEdit *MemoRemark = nullptr;
    QPushButton *ButtonBrowse = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;
    // Tags the manager sets: the category group stays hidden; the browse button is not shown.
    bool CategoryStaysHidden = false;
    bool BrowseNotShown = false;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void FillCategories();
    void AdjustForPartition();
    bool UpdatePaperTemplates(int mode);
    void ReadCategorySides();
    void GetPartitionAndCategory(int &partitionIndex, QString &categoryFolder);
    void MakeDefaultName();
    QString PartitionText() const;
    QString CategoryFolderAt(int index) const;
    QString PaperTemplateFolder() const;

    TPartitionList FPartitions;
    QStringList FCategoryFolders;
    QString FDefaultName;
    QString FInitialPartitionId;
    qint64 FInitialPaperAge = -1;
    int FPaperTemplateCount = 0;
    int FBuiltInCount = 0;
    bool FOverwriteCheck = false;
    bool FCategoryDefaults = true;
    bool FSaveAsTemplateAsks = false;
    bool FShown = false;
    int FOrientation = 0;
    TWorkForm *FDocument = nullptr;
};
