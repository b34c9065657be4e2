/*
 * Turns typing, step buttons, arrow keys and slider movement into one number that is stored as the
 * text of a line edit. The base class handles keys, layout and the drag timer, and leaves parsing
 * and writing the value to its subclasses. Steps go through StepUp and StepDown, pointer moves on
 * the bar through SetValueFromBar, and in the integer field both end in SetValue, which clamps,
 * writes the text and moves the bar. Typed text is not limited at once; the range is enforced when
 * the focus leaves.
 */
#include "imageeditor/app/NvSpinEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

TNvSliderBar::TNvSliderBar(QWidget *Parent) : QWidget(Parent)
{
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(BarHeight);
}

void TNvSliderBar::SetRange(int Min, int Max)
{
    FMin = Min;
    // A maximum below the minimum collapses to the minimum, which keeps the bounds ordered for the
    // clamps below. The old position is then pulled in: 50 becomes 25 when the range changes to 1
    // to 25.
    FMax = std::max(Min, Max);
    SetPosition(FPosition);
}

void TNvSliderBar::SetPosition(int Position)
{
    Position = std::clamp(Position, FMin, FMax);
    if (Position != FPosition) {
        FPosition = Position;
        update();
    }
}

int TNvSliderBar::PositionAt(int X) const
{
    // Percent of the width first (integer division, toward zero), then the nearest position.
    const int W = std::max(1, width());
    // On a bar 200 wide with the range 0 to 360, X 51 gives 25 percent and position 90, and X 50
    // gives the same. An X left of the bar yields a negative percentage and ends at FMin.
    const int Percent = X * 100 / W;
    const double P = double(Percent) * double(FMax - FMin) / 100.0 + FMin;
    return std::clamp(int(std::nearbyint(P)), FMin, FMax);
}

void TNvSliderBar::paintEvent(QPaintEvent *)
{
    QPainter Painter(this);
    const QRect R = rect();
    Painter.fillRect(R, palette().color(QPalette::Base));
    if (FMax > FMin) {
        // The product is taken in 64 bits before the division. Width 200, range 1 to 25 and
        // position 13 fill 200 * 12 / 24 = 100 pixels; a range of one value would divide by zero
        // and is left unfilled.
        const int Filled = int(qint64(R.width()) * (FPosition - FMin) / (FMax - FMin));
        Painter.fillRect(QRect(R.left(), R.top(), Filled, R.height()), palette().color(QPalette::Highlight));
    }
    Painter.setPen(palette().color(QPalette::Mid));
    Painter.drawRect(R.adjusted(0, 0, -1, -1));
}

void TNvSliderBar::mouseMoveEvent(QMouseEvent *Event)
{
    // A move event names no button of its own, so the set of held buttons is tested here, while
    // the release handler tests the button that was let go.
    if (Event->buttons() & Qt::LeftButton)
        emit Dragged(qRound(Event->position().x()));
}

void TNvSliderBar::mouseReleaseEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::LeftButton)
        emit Released(qRound(Event->position().x()));
}

TNvSpinEditBase::TNvSpinEditBase(QWidget *Parent) : QLineEdit(Parent)
{
    // Set before textChanged is connected further down, so this first text signals no change.
    setText(QStringLiteral("0"));
    FButton = new QWidget(this);
    FButton->setFocusProxy(this);
    auto *Layout = new QVBoxLayout(FButton);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    FUp = new QToolButton(FButton);
    FDown = new QToolButton(FButton);
    for (QToolButton *B : {FUp, FDown}) {
        // Without focus of their own, the buttons leave it in the edit, so a click on them does
        // not trigger the range check of focusOutEvent.
        B->setFocusPolicy(Qt::NoFocus);
        B->setAutoRepeat(true);
        B->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        Layout->addWidget(B);
    }
    FUp->setArrowType(Qt::UpArrow);
    FDown->setArrowType(Qt::DownArrow);
    connect(FUp, &QToolButton::clicked, this, [this] { StepUp(); });
    connect(FDown, &QToolButton::clicked, this, [this] { StepDown(); });

    FBar = new TNvSliderBar(this);
    FBar->SetRange(0, 100);
    FBar->SetPosition(50);
    connect(FBar, &TNvSliderBar::Dragged, this, &TNvSpinEditBase::BarDragged);
    connect(FBar, &TNvSliderBar::Released, this, &TNvSpinEditBase::BarReleasedAt);

    FTimer = new QTimer(this);
    FTimer->setInterval(SliderDelay);
    connect(FTimer, &QTimer::timeout, this, &TNvSpinEditBase::SliderTick);

    connect(this, &QLineEdit::textChanged, this, &TNvSpinEditBase::Changed);
    setTextMargins(0, 0, ButtonWidth + 2, TNvSliderBar::BarHeight);
    setMinimumHeight(MinHeight());
    PlaceChildren();
}

void TNvSpinEditBase::SetMinValue(int Value)
{
    // The text is left as it is. Setting 1 while the maximum is still 0 gives the bar the range 1
    // to 1 until the maximum follows.
    FMinValue = Value;
    FBar->SetRange(FMinValue, FMaxValue);
}

void TNvSpinEditBase::SetMaxValue(int Value)
{
    FMaxValue = Value;
    FBar->SetRange(FMinValue, FMaxValue);
}

bool TNvSpinEditBase::SliderTimerActive() const
{
    return FTimer->isActive();
}

bool TNvSpinEditBase::IsValidKey(QChar Key) const
{
    if (Key == u'\r')
        return false;
    // With the editor disabled, backspace and characters from code 32 up are refused, while the
    // arrow keys still step because keyPressEvent handles them earlier.
    if (!EditorEnabled && (Key == u'\b' || Key.unicode() >= 32))
        return false;
    return Key.isDigit() || Key == u'+' || Key == u'-' || QLocale().decimalPoint() == QString(Key) ||
           Key.category() == QChar::Other_Control;
}

void TNvSpinEditBase::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Up) {
        StepUp();
        return;
    }
    if (Event->key() == Qt::Key_Down) {
        StepDown();
        return;
    }
    // Paste and cut change the text without passing IsValidKey, so they are caught first and
    // dropped silently when editing is off.
    if (Event->matches(QKeySequence::Paste) || Event->matches(QKeySequence::Cut)) {
        if (EditorEnabled && !isReadOnly())
            QLineEdit::keyPressEvent(Event);
        return;
    }
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        // Not typed into the field; the window's default button takes it.
        Event->ignore();
        return;
    }
    const QString Typed = Event->text();
    if (!Typed.isEmpty() && !(Event->modifiers() & Qt::ControlModifier) && !IsValidKey(Typed.front())) {
        Beep();
        return;
    }
    QLineEdit::keyPressEvent(Event);
}

void TNvSpinEditBase::focusInEvent(QFocusEvent *Event)
{
    QLineEdit::focusInEvent(Event);
    // A left click keeps the cursor where the user put it; focus that comes by the Tab key selects
    // the whole text.
    if (AutoSelect && !(QApplication::mouseButtons() & Qt::LeftButton))
        selectAll();
}

void TNvSpinEditBase::focusOutEvent(QFocusEvent *Event)
{
    // With the range 0 to 20, "35" is rewritten as "20". Text that is no number reads as the
    // minimum, counts as within range and stays.
    if (ValueOutOfRange())
        RewriteValue();
    QLineEdit::focusOutEvent(Event);
}

void TNvSpinEditBase::resizeEvent(QResizeEvent *Event)
{
    QLineEdit::resizeEvent(Event);
    PlaceChildren();
}

void TNvSpinEditBase::changeEvent(QEvent *Event)
{
    QLineEdit::changeEvent(Event);
    if (Event->type() == QEvent::FontChange)
        setMinimumHeight(MinHeight());
}

QSize TNvSpinEditBase::sizeHint() const
{
    return QSize(80, std::max(MinHeight(), 26));
}

int TNvSpinEditBase::MinHeight() const
{
    // The text, a quarter of the smaller of this and the system font, four border lines, 2.
    const int FontHeight = fontMetrics().height();
    const int SystemHeight = QFontMetrics(QApplication::font()).height();
    // A font height of 20 with a system font height of 16 gives 20 + 4 + 4 + 2 = 30.
    return FontHeight + std::min(FontHeight, SystemHeight) / 4 + 4 + 2;
}

void TNvSpinEditBase::PlaceChildren()
{
    const int H = height();
    FButton->setGeometry(width() - ButtonWidth - 1, 1, ButtonWidth, std::max(0, H - TNvSliderBar::BarHeight - 3));
    FBar->setGeometry(-1, H - TNvSliderBar::BarHeight - 2, width(), TNvSliderBar::BarHeight);
    FBar->SetRange(FMinValue, FMaxValue);
}

void TNvSpinEditBase::BarDragged(int X)
{
    // Further moves do not restart a running timer, so a long drag still sets the value about
    // every 400 ms instead of waiting for the pointer to rest.
    if (!FTimer->isActive())
        FTimer->start();
    FBar->SetPosition(FBar->PositionAt(X));
}

void TNvSpinEditBase::BarReleasedAt(int X)
{
    // Stopped first, so that no pending tick writes the value a second time after the release.
    FTimer->stop();
    FBar->SetPosition(FBar->PositionAt(X));
    SetValueFromBar(FBar->Position());
    BarReleased();
}

void TNvSpinEditBase::SliderTick()
{
    FTimer->stop();
    SetValueFromBar(FBar->Position());
}

void TNvSpinEditBase::Beep()
{
    QApplication::beep();
    emit Beeped();
}

TNvSpinEdit::TNvSpinEdit(QWidget *Parent) : TNvSpinEditBase(Parent)
{
    setFont(QFont(QStringLiteral("Arial"), 14));
}

int TNvSpinEdit::CheckValue(int V) const
{
    // Equal limits switch clamping off for the value, though the bar stays pinned to its single
    // position.
    if (MinValue() == MaxValue())
        return V;
    return std::clamp(V, MinValue(), std::max(MinValue(), MaxValue()));
}

int TNvSpinEdit::Value() const
{
    QString Text = text();
    if (!FSuffix.isEmpty())
        Text.remove(FSuffix, Qt::CaseInsensitive);
    bool Ok = false;
    const int V = Text.trimmed().toInt(&Ok);
    return Ok ? V : MinValue();
}

void TNvSpinEdit::SetValue(int V)
{
    const int Clamped = CheckValue(V);
    // A text that differs already emits Changed through textChanged, before the bar has moved; the
    // emit at the end also covers an unchanged text. Listeners can therefore be called twice for
    // one write and must tolerate it.
    setText(QString::number(Clamped) + FSuffix);
    Bar()->SetPosition(Clamped);
    emit Changed();
}

void TNvSpinEdit::StepUp()
{
    if (isReadOnly())
        Beep();
    else
        SetValue(Value() + Increment);
}

void TNvSpinEdit::StepDown()
{
    if (isReadOnly())
        Beep();
    else
        SetValue(Value() - Increment);
}
