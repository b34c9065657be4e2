#pragma once
// The dialogs in which the colour commands take their parameters, each made from its command's
// row (Coloration.h). Five are the filter dialogs' kind (brightness and contrast, colour
// balance, channel mixer, gamma, channel swap) with a reset button where the form has one; the
// gradient map dialog lists the gradient
// pictures; the hue/saturation/lightness dialog previews on the oil paint dialog's reduced copy;
// the colour-by-sample dialog shows nine samples of one kind of change and lets the user pick
// one. Each hands its values to the running command as the filter dialogs do.
#include "imageeditor/app/FilterDialogs.h"

#include <QColor>
#include <QDialog>
#include <QPalette>
#include <array>
#include <memory>
#include <vector>

class QButtonGroup;
class QLabel;
class QListWidget;
class LBitmap;

// The dialogs of the colour commands' rows, in the rows' order.
const std::vector<TFilterDialogSpec> &ColorDialogSpecs();

// A table dialog with the colour dialogs' reset button: every number back to 0, and the
// command runs with zeros.
class TColorParamsDialog : public TFilterParamsDialog {
    Q_OBJECT
public:
    TColorParamsDialog(const TFilterDialogSpec &Spec, TFilterPreview &Preview, const QString &Caption,
                       const TFilterDialogHost &Host);
    QAbstractButton *ResetButton() const { return FResetButton; }

private:
    QAbstractButton *FResetButton = nullptr;
};

class TGradientMapDialog : public TPictureListDialog {
    Q_OBJECT
public:
    TGradientMapDialog(const TFilterDialogSpec &Spec, TFilterPreview &Preview, const QString &Caption,
                       const TFilterDialogHost &Host);
    // The fill of the row under the mouse and the colour of the grid lines between the rows.
    static QColor HotColour(const QPalette &Palette);
    static QColor GridColour(const QPalette &Palette);

protected:
    bool Values(int (&P)[3]) const override;
};

// Hue, saturation and lightness on the dialog's reduced copy of the layer.
class THslDialog : public TFilterPreviewDialog {
    Q_OBJECT
public:
    THslDialog(const TFilterDialogSpec &Spec, TFilterPreview &Preview, const QString &Caption,
               const TFilterDialogHost &Host);
    QAbstractButton *ResetButton() const { return FResetButton; }

protected:
    void ValueChanged() override;
    void RunAtScale() override;
    void showEvent(QShowEvent *Event) override;

private:
    QAbstractButton *FResetButton = nullptr;
};

class TBySampleDialog : public QDialog {
    Q_OBJECT
public:
    TBySampleDialog(TFilterPreview &Preview, const QString &Caption, QWidget *Parent);
    ~TBySampleDialog() override;

    int Mode() const { return FMode; }
    int Chosen() const { return FChosen; }
    int Value(int Cell) const { return FValues[size_t(Cell)]; }
    QWidget *PaintBox() const { return FBox; }
    QAbstractButton *ModeButton(int Mode) const;
    QRect Cell(int I) const { return FCells[size_t(I)]; }
    QPushButton *OkButton() const { return FOk; }

    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void ComputeSamples();
    void ChooseMode(int Mode);
    void SendChoice();

    TFilterPreview &FPreview;
    QWidget *FBox = nullptr;
    QButtonGroup *FModes = nullptr;
    QPushButton *FOk = nullptr;
    std::unique_ptr<LBitmap> FPreviewOwner;
    std::array<std::unique_ptr<LBitmap>, 9> FSamples;
    std::array<QRect, 9> FCells;
    std::array<int, 9> FValues{};
    int FMode = 0;
    int FChosen = 4;
};

// Registers the colour dialogs with the filter dialog service.
void RegisterColorDialogs(const TFilterDialogHost &Host);
