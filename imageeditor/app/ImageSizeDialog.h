#pragma once
// The image-size dialog: the new pixel size entered as pixels, as a percentage of the present
// size or as a print size at a resolution, one way at a time, the other side following while
// "Keep aspect ratio" is ticked. OK checks that an image of that size can be made (status 14
// and the dialog stays open otherwise) and hands width, height, resolution and resize type to
// the command through the context's P1..P4.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class TConnectorObject;
class TNvSpinEdit;
class TNvSpinEditSingle;
struct TFilterDialogHost;

class TFormImageSize : public QDialog {
    Q_OBJECT
public:
    TFormImageSize(TConnectorObject &Context, const QString &Caption, QWidget *Parent);

    TNvSpinEdit *PixelWidth() const { return FPW; }
    TNvSpinEdit *PixelHeight() const { return FPH; }
    TNvSpinEdit *PercentWidth() const { return FPerW; }
    TNvSpinEdit *PercentHeight() const { return FPerH; }
    TNvSpinEditSingle *PrintWidth() const { return FAW; }
    TNvSpinEditSingle *PrintHeight() const { return FAH; }
    TNvSpinEditSingle *ResolutionEdit() const { return FRes; }
    QComboBox *PrintUnit() const { return FAT; }
    QComboBox *ResolutionUnit() const { return FResT; }
    QComboBox *ResizeType() const { return FResizeType; }
    QCheckBox *KeepRatio() const { return FRatio; }
    QRadioButton *Mode(int Tag) const;
    QPushButton *OkButton() const { return FOk; }
    int NewWidth() const { return FNW; }
    int NewHeight() const { return FNH; }

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void SwitchMode(int Tag);
    void PixelWidthChanged();
    void PixelHeightChanged();
    void PercentWidthChanged();
    void PercentHeightChanged();
    void PrintWidthChanged();
    void PrintHeightChanged();
    void ResolutionChanged();
    void PrintUnitChanged();
    void ResolutionUnitChanged();
    void HeightFromWidth();
    void WidthFromHeight();
    float PrintSize(int Pixels) const;
    void Accept();

    TConnectorObject &FContext;
    int FOW = 1, FOH = 1, FNW = 1, FNH = 1;
    float FRatio1 = 1;   // OW / OH
    double FR = 72;
    bool FShown = false;
    // While a routine sets a field itself, that field's handler does nothing.
    int FSetting = 0;
    int FMode = 0;
    QGroupBox *FGroups[3] = {};
    QRadioButton *FRadios[3] = {};
    TNvSpinEdit *FPW = nullptr, *FPH = nullptr, *FPerW = nullptr, *FPerH = nullptr;
    TNvSpinEditSingle *FAW = nullptr, *FAH = nullptr, *FRes = nullptr;
    QComboBox *FAT = nullptr, *FResT = nullptr, *FResizeType = nullptr;
    QCheckBox *FRatio = nullptr;
    QPushButton *FOk = nullptr;
};

void RegisterImageSizeDialog(const TFilterDialogHost &Host);
