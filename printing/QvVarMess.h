#pragma once
// The variants dialog: a question of a few lines and a column of answer buttons, all texts
// from a section of the interface language file ("Feparam.Int"). Printing asks with it what to
// do with items larger than the paper: 0 split, 1 shrink, 2 cancel (also the answer when the
// dialog is closed without a button).
#include "platform/rt/IniFile.h"

#include <QDialog>
#include <QList>

#include <memory>

class QLabel;
class QPushButton;

class TQvFormVarMess : public QDialog {
    Q_OBJECT
public:
    static constexpr int LabelCount = 2;
    static constexpr int ButtonCount = 3;

    explicit TQvFormVarMess(const QString &section, QWidget *parent = nullptr);
    ~TQvFormVarMess() override;

    int Answer() const { return FAnswer; }
    const QList<QLabel *> &Labels() const { return FLabels; }
    const QList<QPushButton *> &Buttons() const { return FButtons; }

private:
    void BuildPrintLayout();

    QString FSection;
    std::unique_ptr<TIniFile> FIni;
    QList<QLabel *> FLabels;
    QList<QPushButton *> FButtons;
    int FAnswer = -1;
};

// Shows the dialog for a section and returns the chosen button's index (or the section's
// answer for a dialog closed without one).
int ShowVariants(const QString &section, QWidget *parent = nullptr);
