#pragma once
// The lower-left corner fields of the tool windows: a design-pixel position shown in the
// editor's display unit (0 millimetres, 1 inches, 2 design pixels), the keys the fields take,
// and a typed value back in design pixels.
#include <QChar>
#include <QLineEdit>
#include <QString>

#include <functional>

class QHBoxLayout;

// The position as the fields show it: millimetres and pixels as integers, inches "%6.2f".
QString CornerDisplayText(double designPx, int unit);
// The position shown again after a text that is no number: inches "%7.3f".
QString CornerResetText(double designPx, int unit);
// The display value as a number (for comparing with what a field holds).
double CornerDisplayValue(double designPx, int unit);
// Whether a typed character goes into a field holding text: digits while it is shorter than 7
// characters, the minus key always, the decimal separator in inches only, control keys.
bool CornerKeyAccepted(QChar c, const QString &text, int unit);
// The field's text as design pixels; false when it is no number. Inches above 100 are held
// at 100 (limited is then set, and the field shows "100").
bool CornerDesignValue(const QString &text, int unit, int &designPx, bool &limited);

// A corner field: typed keys filtered as above, Enter runs OnEnter (and goes no further). An
// inactive field is silver, disabled and empty.
class TCornerEdit : public QLineEdit {
public:
    TCornerEdit(std::function<int()> unit, QWidget *parent);
    void SetActive(bool active);
    // The typed text as design pixels, as CornerDesignValue reads it; a text that is no number
    // is said, and the field shows the position it stood for (shownPx) again.
    bool EnteredValue(double shownPx, int &designPx, bool &limited);
    std::function<void()> OnEnter;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<int()> FUnit;
};

// The two corner fields side by side, named EditX and EditY; Enter in either calls entered with
// whether it was the horizontal one.
struct TCornerFields {
    TCornerEdit *X = nullptr;
    TCornerEdit *Y = nullptr;
    QHBoxLayout *Row = nullptr;
};
TCornerFields MakeCornerFields(const std::function<int()> &unit, const std::function<void(bool)> &entered,
                               QWidget *parent);
