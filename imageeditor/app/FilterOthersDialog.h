#pragma once
// "Other filters": the user's own convolution filters. The list shows every filter of the
// filter file; choosing one shows its matrix, divisor and offset and runs it on the dialog's
// reduced copy of the layer. New adds an empty 3 x 3 filter, Edit opens the chosen one for
// changes, Apply tries the fields without writing the file, Save writes the whole list.
#include "imageeditor/app/FilterDialogs.h"

#include <array>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class TFilterOthersDialog : public TFilterPreviewDialog {
    Q_OBJECT
public:
    TFilterOthersDialog(TFilterPreview &Preview, const QString &Caption, const TFilterDialogHost &Host,
                        const QString &FilterFile);

    QListWidget *List() const { return FList; }
    QLineEdit *MatrixEdit(int I) const { return FEdits[size_t(I)]; }   // 0 .. 48, row by row
    QLineEdit *NameEdit() const { return FName; }
    QLineEdit *DivisorEdit() const { return FD; }
    QLineEdit *BiasEdit() const { return FBias; }
    QComboBox *SizeCombo() const { return FSize; }
    QPushButton *NewButton() const { return FNew; }
    QPushButton *SaveButton() const { return FSave; }
    QPushButton *EditButton() const { return FEdit; }
    QPushButton *ApplyButton() const { return FApply; }

protected:
    void ValueChanged() override;
    void RunAtScale() override;

private:
    void SetEditMode(bool On);
    void EnableSizeEdits(int Mask);
    void ShowFilter(int I);
    void StoreFields(int I);
    void ListClicked();
    void RunChosen();
    void NewFilter();
    void SaveChosen();
    void ApplyChosen();

    QString FFilterFile;
    QListWidget *FList = nullptr;
    std::array<QLineEdit *, 49> FEdits{};
    QLineEdit *FName = nullptr, *FD = nullptr, *FBias = nullptr;
    QComboBox *FSize = nullptr;
    QPushButton *FNew = nullptr, *FSave = nullptr, *FEdit = nullptr, *FApply = nullptr;
};

// Registers the dialog; FilterFile gives the file Save writes.
void RegisterFilterOthersDialog(const TFilterDialogHost &Host, std::function<QString()> FilterFile);
