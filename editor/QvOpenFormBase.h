#pragma once
// What the two open-design dialogs share: the preview on black beside the file list (a tree
// whose file nodes list their frames in import mode), the sides, size, part number and remark of
// the previewed design, the search by name, Remove, and OK handing back the chosen file and frame.
// The design dialog lists the ".shp" files of a partition's users folder, the archive dialog the
// ".sha" files of any folder.
#include <QDialog>
#include <QImage>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

class TQvOpenFormBase : public QDialog {
    Q_OBJECT
public:
    explicit TQvOpenFormBase(QWidget *parent = nullptr);
    ~TQvOpenFormBase() override;

    // Shows the dialog modally; the chosen file and, in import mode, the chosen frame.
    int Execute(QString &path, bool import);
    // The mode, before the dialog is shown (Execute sets it too).
    void SetMode(bool import);
    int ChosenFrame() const { return FChosenFrame; }

    // ---- handlers ----
    void TreeViewTemplatesClick(bool fromTree);
    void ButtonOKClick();
    void ButtonRemoveClick();
    void EditSearchEnter();
    void FillList();
    QString SelectedPath() const;
    // The preview as drawn last.
    const QImage &Preview() const { return FPreview; }

    QWidget *PaintBoxPreview = nullptr;
    QGroupBox *GroupBox = nullptr;
    QLabel *LabelSide = nullptr;
    QLabel *LabelSize = nullptr;
    QLabel *LabelTemplatesList = nullptr;
    QTreeWidget *TreeViewTemplates = nullptr;
    QLabel *LabelPartNum = nullptr;
    QLineEdit *EditPartNum = nullptr;
    QLabel *RemarkLabel = nullptr;
    QPlainTextEdit *MemoRemark = nullptr;
    QGroupBox *GroupBoxSearch = nullptr;
    QLabel *LabelSearch = nullptr;
    QLineEdit *EditSearch = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QPushButton *ButtonRemove = nullptr;

protected:
    // The folder listed, with '/', and the mask of its files.
    virtual QString ListFolder() const = 0;
    virtual QString FileMask() const = 0;
    // Loads the design of a file for the preview; its frame count, or 0 when it cannot be read.
    virtual int LoadPreview(const QString &path) = 0;
    // Draws the loaded design (frame, or -1 for the whole page) into the picture; fills the
    // remark, sides and size.
    virtual void DrawPreview(QImage &picture, int frame) = 0;
    virtual QString PartNumber() const = 0;
    virtual void RemoveFile(const QString &path) = 0;
    virtual void AfterOK() {}
    virtual void ShowFirst() {}
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void ForgetPreview() { FLastPreviewed.clear(); }
    bool ImportMode() const { return FImport; }

private:
    void ToggleFrameList(QTreeWidgetItem *file);
    QTreeWidgetItem *SelectedFileNode() const;
    void PaintPreview();

    QImage FPreview;
    QString FLastPreviewed;
    QString FChosenPath;
    int FChosenFrame = 0;
    bool FImport = false;
    bool FShown = false;
};
