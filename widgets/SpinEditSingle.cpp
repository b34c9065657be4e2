/*
 * Edits a float that is held only as text: Value parses the text on each call and SetValue writes
 * it back. Buttons and arrow keys both go through UpClick and DownClick, whose results SetValue
 * clamps. Typed text is clamped only when the focus leaves, so until then Value can return a
 * number outside the limits.
 */
#include "widgets/SpinEditSingle.h"

#include "platform/rt/Numbers.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

TSpinEditSingle::TSpinEditSingle(QWidget *parent) : QLineEdit(parent)
{
    // Set before textChanged is connected, so construction emits no Changed.
    setText(QStringLiteral("0"));
    FButton = new QWidget(this);
    FButton->setFocusProxy(this);
    auto *layout = new QVBoxLayout(FButton);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FUp = new QToolButton(FButton);
    FDown = new QToolButton(FButton);
    for (QToolButton *b : {FUp, FDown}) {
        // A click on a button leaves the focus in the edit, so stepping does not trigger the
        // focus-out clamp.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        layout->addWidget(b);
    }
    FUp->setArrowType(Qt::UpArrow);
    FDown->setArrowType(Qt::DownArrow);
    connect(FUp, &QToolButton::clicked, this, &TSpinEditSingle::UpClick);
    connect(FDown, &QToolButton::clicked, this, &TSpinEditSingle::DownClick);
    connect(this, &QLineEdit::textChanged, this, &TSpinEditSingle::Changed);
    setTextMargins(0, 0, ButtonWidth + 2, 0);
    setMinimumHeight(MinHeight());
    PlaceButtons();
}

float TSpinEditSingle::CheckValue(float value) const
{
    if (MaxValue == MinValue)
        return value;
    // std::clamp needs its upper bound not to be below the lower one; with MaxValue under MinValue
    // the result is MinValue.
    return std::clamp(value, MinValue, std::max(MinValue, MaxValue));
}

float TSpinEditSingle::Value() const
{
    const QString s = text().trimmed();
    if (s.isEmpty())
        return std::max(MinValue, 0.0f);
    bool ok = false;
    const float v = QLocale().toFloat(s, &ok);
    return ok ? v : MinValue;
}

void TSpinEditSingle::SetValue(float value)
{
    const float v = CheckValue(value);
    setText(Decimals > 0 ? QLocale().toString(double(v), 'f', Decimals)
                         : QString::number(Round(double(v))));
    // Emitted even if the text stays the same. If it differs, textChanged has already emitted
    // Changed once, so handlers must cope with two calls.
    emit Changed();
}

void TSpinEditSingle::UpClick()
{
    if (isReadOnly())
        Beep();
    else
        SetValue(Value() + Increment);
}

void TSpinEditSingle::DownClick()
{
    if (isReadOnly())
        Beep();
    else
        SetValue(Value() - Increment);
}

bool TSpinEditSingle::IsValidChar(QChar c) const
{
    if (c == u'\r' || c == u'\n')
        return false;
    const QString separator = QLocale().decimalPoint();
    // The locale's decimal separator is accepted once, and only when decimals are shown.
    if (separator == QString(c))
        return EditorEnabled && Decimals > 0 && !text().contains(separator);
    if (c.isDigit() || c == u'+' || c == u'-')
        return EditorEnabled;
    if (c.category() == QChar::Other_Control)
        return EditorEnabled || c != u'\b';
    return false;
}

void TSpinEditSingle::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up) {
        UpClick();
        return;
    }
    if (event->key() == Qt::Key_Down) {
        DownClick();
        return;
    }
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) {
        if (EditorEnabled && !isReadOnly())
            QLineEdit::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Refused like any other character, and left to the window (its default button).
        Beep();
        event->ignore();
        return;
    }
    const QString typed = event->text();
    // Keys without text, such as Home, and Ctrl combinations skip the character filter so that
    // navigation and copying still work.
    if (!typed.isEmpty() && !(event->modifiers() & Qt::ControlModifier) && !IsValidChar(typed.front())) {
        Beep();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TSpinEditSingle::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // After a mouse click the selection is left alone, so the click can place the cursor.
    if (AutoSelect && event->reason() != Qt::MouseFocusReason)
        selectAll();
}

void TSpinEditSingle::focusOutEvent(QFocusEvent *event)
{
    const float v = Value();
    // Text within the limits stays as typed. With limits 0 and 10, "12" becomes 10 before the base
    // class emits editingFinished.
    if (CheckValue(v) != v)
        SetValue(v);
    QLineEdit::focusOutEvent(event);
}

void TSpinEditSingle::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    PlaceButtons();
}

void TSpinEditSingle::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        setMinimumHeight(MinHeight());
}

int TSpinEditSingle::MinHeight() const
{
    // Four border lines, the text, a quarter of the smaller of this and the system font, 2.
    const int fontHeight = fontMetrics().height();
    const int systemHeight = QFontMetrics(QApplication::font()).height();
    // With both fonts 16 pixels high this is 4 + 16 + 4 + 2 = 26.
    return 4 + fontHeight + std::min(fontHeight, systemHeight) / 4 + 2;
}

void TSpinEditSingle::PlaceButtons()
{
    // Inside the frame, at the right edge, the height of the frame's inside.
    const QRect inside = rect().adjusted(2, 2, -2, -2);
    // QRect::right() is the last pixel inside, hence the + 1. At a width of 100 it is 97, so the
    // buttons start at 83 and cover 83 to 97.
    FButton->setGeometry(inside.right() + 1 - ButtonWidth, inside.top(), ButtonWidth, inside.height());
}

void TSpinEditSingle::Beep()
{
    QApplication::beep();
    emit Beeped();
}
