#pragma once
// The make-copies dialog: the margins and gaps with which the sheet layout fills the paper with
// copies of the current item. The caller sets the unit, the largest value and the four edits,
// shows it and reads the edits back after OK. Each edit takes a number from 0 to the largest
// value; a value outside is reported and replaced by the largest value.
#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

class TMakePrintCopyForm : public QDialog {
    Q_OBJECT
public:
    enum TEdit { eLeft, eTop, eHorizontal, eVertical, EditCount };
    static constexpr int InchUnit = 1;  // any other unit means millimetres
    static constexpr int MaxTextLength = 8;

    explicit TMakePrintCopyForm(QWidget *parent = nullptr);

    int Unit = 0;
    double MaxValue = 100.0;

    QLineEdit *Edit(int which) const { return FEdits[which]; }
    QLabel *Label(int which) const { return FLabels[which]; }
    QLabel *WarningLabel() const { return FWarning; }
    QPushButton *OkButton() const { return FOk; }
    QPushButton *CancelButton() const { return FCancel; }
    bool ValueAccepted() const { return FValueAccepted; }

    // Whether a typed character may go into the edit.
    bool AcceptsChar(const QLineEdit &edit, QChar c) const;
    // Leaving an edit: range check with message, then the blanks removed.
    void CheckEdit(QLineEdit *edit);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void EnterPressed();

    std::array<QLineEdit *, EditCount> FEdits{};
    std::array<QLabel *, EditCount> FLabels{};
    std::array<QString, EditCount> FLabelTexts;
    QLabel *FWarning = nullptr;
    QPushButton *FOk = nullptr;
    QPushButton *FCancel = nullptr;
    bool FValueAccepted = true;
};
