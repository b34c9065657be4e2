#pragma once
// The parameter dialogs of the filter commands. Each dialog is described by a row of one table
// (its class name, controls with labels, ranges and values, what happens when it is shown) and
// built by one dialog class; the list dialogs (underlay, frame mask), the border dialog and the
// oil paint dialog with its reduced preview add what they need. A dialog never reads the command
// back: every change of a control hands the control values to the running command through the
// filter preview (FilterDialogService.h), which runs it and lets the document window show it.
#include "imageeditor/core/CoreTypes.h"
#include "imageeditor/core/filters/FilterRows.h"

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
struct TBorderRec;
class TFilterPreview;
class TIniFile;
class TNvSpinEdit;

struct TFilterControl {
    enum TKind { Spin, Combo, Radio, Check };
    TKind Kind = Spin;
    QString Name;       // component name (texts are translated under it)
    QString Label;
    int Min = 0, Max = 0, Value = 0;
    QStringList Items;  // combo box and radio group entries
};

struct TFilterDialogSpec {
    QString ClassName;  // the name the command asks for, "TFormFilterErosion"
    std::vector<TFilterControl> Controls;
    bool RunAtShow = false;  // the first entries chosen and the filter run once when shown
    bool Placed = true;      // opens where the last dialog was closed
    bool Reset = false;      // the motion blur's reset button
    TFilterDialogKind Kind = fdControls;
};
// The dialog of a row (FilterRows.h), made from its parameters, or the border dialog's own
// layout.
TFilterDialogSpec FilterDialogSpecOf(const TFilterRow &Row);
// The dialogs of the filter rows, each once.
const std::vector<TFilterDialogSpec> &FilterDialogSpecs();

// Where the dialogs come from: their parent, the settings file they are translated from, and
// the main window's placement. Each member may be empty.
struct TFilterDialogHost {
    QWidget *Parent = nullptr;
    std::function<const TIniFile *()> Ini;
    std::function<void(QWidget *)> Place;
    std::function<void(QWidget *)> Remember;
};

class TFilterParamsDialog : public QDialog {
    Q_OBJECT
public:
    TFilterParamsDialog(const TFilterDialogSpec &Spec, TFilterPreview &Preview, const QString &Caption,
                        const TFilterDialogHost &Host);
    ~TFilterParamsDialog() override;

    TNvSpinEdit *Spin(const QString &Name) const;
    QComboBox *Combo(const QString &Name) const;
    QRadioButton *Radio(const QString &Name, int Index) const;
    QCheckBox *Check(const QString &Name) const;
    QPushButton *OkButton() const { return FOk; }
    QPushButton *CancelButton() const { return FCancel; }
    QAbstractButton *ResetButton() const { return FReset; }

    // The controls' change handler: sends the values of the controls and runs the command.
    void ControlChanged();

protected:
    virtual void Send();
    void showEvent(QShowEvent *Event) override;
    void done(int Result) override;
    // The values P1..P3 of the controls; false when a combo box has nothing chosen.
    virtual bool Values(int (&P)[3]) const;

    TFilterPreview &FPreview;
    TFilterDialogHost FHost;
    TFilterDialogSpec FSpec;
    std::vector<QWidget *> FControls;
    bool FAttached = false;
    bool FShown = false;
    QPushButton *FOk = nullptr;
    QPushButton *FCancel = nullptr;
    QAbstractButton *FReset = nullptr;
    class QFormLayout *FForm = nullptr;
};

// A dialog that picks one of the pictures of a .shp list: the filter runs once for each picture
// newly chosen, and again with the same picture when one of the dialog's options changes.
class TPictureListDialog : public TFilterParamsDialog {
    Q_OBJECT
public:
    QListWidget *List() const { return FList; }

protected:
    // Makes the titled list (its view is the subclass's to set up) in the form's first row.
    TPictureListDialog(const TFilterDialogSpec &Spec, TFilterPreview &Preview, const QString &Caption,
                       const TFilterDialogHost &Host, const QString &Title);
    // Reads the pictures of ShpFile into Pictures and the list, none chosen, and from then on
    // follows the list and the options; the constructor's last step.
    void FillList(TASelInfo &Pictures, const QString &ShpFile);
    void done(int Result) override;

    QListWidget *FList = nullptr;

private:
    void ItemChanged();
    void RunAgain();
    int FLastItem = -1;
};

// The underlay and frame-mask dialogs: a list of pictures from a .shp list and one option.
class TFilterListDialog : public TPictureListDialog {
    Q_OBJECT
public:
    TFilterListDialog(const TFilterDialogSpec &Spec, TFilterPreview &Preview, const QString &Caption,
                      const TFilterDialogHost &Host, const QString &ShpFile, bool IsUnderlay);

protected:
    bool Values(int (&P)[3]) const override;
};

// The border dialog: its controls fill the border record the command reads.
class TFilterBorderDialog : public TFilterParamsDialog {
    Q_OBJECT
public:
    TFilterBorderDialog(const TFilterDialogSpec &Spec, TFilterPreview &Preview, const QString &Caption,
                        const TFilterDialogHost &Host);
    ~TFilterBorderDialog() override;

protected:
    void Send() override;
    void showEvent(QShowEvent *Event) override;

private:
    std::unique_ptr<TBorderRec> FRecord;
};

// The oil paint dialog: the filter previews on a reduced copy of the layer in the dialog,
// which can be scaled and panned with the mouse.
class TFilterPreviewDialog : public TFilterParamsDialog {
    Q_OBJECT
public:
    TFilterPreviewDialog(const TFilterDialogSpec &Spec, TFilterPreview &Preview, const QString &Caption,
                         const TFilterDialogHost &Host);
    ~TFilterPreviewDialog() override;
    QWidget *PaintBox() const { return FBox; }
    TNvSpinEdit *ScaleEdit() const { return FScale; }
    // Builds the reduced copy into the context's preview bitmap (without filtering it).
    void BuildPreview();
    // The copy as painted into the box.
    QImage PreviewImage() const;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

protected:
    void showEvent(QShowEvent *Event) override;
    void done(int Result) override;
    // A parameter changed (or the mouse let go of the preview): the preview is built again and
    // the command runs on it with the dialog's values.
    virtual void ValueChanged();
    // The scale changed: the command runs on the new copy with the values it was last given.
    virtual void RunAtScale();

private:
    void ScaleChanged();
    void RebuildWhenIdle();
    void FitScale();
    QWidget *FBox = nullptr;
    TNvSpinEdit *FScale = nullptr;
    float FScaleFactor = 1;
    QPoint FPan;          // the layer point shown at the box's centre
    QRect FDest;          // the layer's place in the preview
    QPoint FLast, FPress;
    bool FDragging = false;
    bool FMoved = false;
    bool FRebuildQueued = false;
};

// Registers every dialog of the table with the filter dialog service.
void RegisterFilterDialogs(const TFilterDialogHost &Host);
