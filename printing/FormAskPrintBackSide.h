#pragma once
// The second-side print dialog: asks the user to turn the printed sheet over and takes a
// horizontal correction of the second side, in millimetres (-50 to 50) or inches (-2 to 2).
// A value outside the range is reported, set to the bound, and needs a second OK.
#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TSpinEditSingle;

// The dialog's texts. The table is registered with the language store at start-up, in its
// place among the units, so that every later table keeps its base index.
enum TFormAskPrintBackSideText {
    LabelAsk, LabelPrompt, LabelHorShift, GroupUnits, GroupUnits0, GroupUnits1,
    LabelFrontBackDir, ButOK, ButCancel, MaxValueMess, MinValueMess, ButHelp,
    FormAskPrintBackSideTextCount
};

void RegisterFormAskPrintBackSideTexts();
// Base index of the table in the language store; -1 before registration.
int FormAskPrintBackSideTextBase();

class TFormAskPrintBackSide : public QDialog {
    Q_OBJECT
public:
    enum TUnit { uMillimetres = 0, uInches = 1 };

    explicit TFormAskPrintBackSide(QWidget *parent = nullptr);

    void SetUnit(int unit);
    int Unit() const { return FUnit; }
    // The correction in design pixels (valid after OK).
    int ShiftPixels() const;
    bool ValueAccepted() const { return FValueAccepted; }

    TSpinEditSingle *SpinEdit() const { return FSpin; }
    QPushButton *OkButton() const { return FOk; }
    QPushButton *CancelButton() const { return FCancel; }
    QRadioButton *UnitButton(int unit) const { return unit == uInches ? FInches : FMillimetres; }
    QLabel *ShiftLabel() const { return FShiftLabel; }
    QGroupBox *UnitGroup() const { return FGroup; }

    // Leaving the value: a blank text becomes 0, a value outside the range is reported, set to
    // the bound and the focus goes back to the value.
    void CheckValue();
    void OkClick();
    void HelpClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString Text(int row) const;
    QString UnitCaption() const;

    TSpinEditSingle *FSpin = nullptr;
    QLabel *FShiftLabel = nullptr;
    QGroupBox *FGroup = nullptr;
    QRadioButton *FMillimetres = nullptr;
    QRadioButton *FInches = nullptr;
    QPushButton *FOk = nullptr;
    QPushButton *FCancel = nullptr;
    QPushButton *FHelp = nullptr;
    int FUnit = uMillimetres;
    bool FValueAccepted = true;
    bool FRejectedOnPress = false;
};

// Shows the dialog. IDOK with shift set to the correction in design pixels; IDCANCEL with
// shift 0.
int AskSecondSide(int &shift, QWidget *parent = nullptr);
