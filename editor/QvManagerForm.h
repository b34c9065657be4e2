#pragma once
// The start screen: a borderless window with the start picture and four buttons (the gallery or
// the wizard, Open design, New design, Exit). Execute answers 1, 3 or 2 for the first three and
// -1 for Exit or any other way of closing it.
#include <QDialog>

class QLabel;
class QToolButton;
class QWidget;
class TFormFormEditor;

class TQvManagerForm : public QDialog {
    Q_OBJECT
public:
    // The captions and pictures of the buttons come from the main window's tool bar.
    explicit TQvManagerForm(TFormFormEditor *mainWindow, QWidget *parent = nullptr);
    int Execute();
    void WizardButtonClick(QToolButton *sender);
    int Result() const { return FResult; }

    QLabel *Image1 = nullptr;
    QWidget *CoolBar1 = nullptr;
    QToolButton *WizardButton = nullptr;
    QToolButton *OpenDesignButton = nullptr;
    QToolButton *NewDesignButton = nullptr;
    QToolButton *ExitButton = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void CopyBackgroundToBar(const QImage &picture);
    int FResult = -1;
    bool FActivated = false;
};
