#pragma once
// The number fields of the image editor's windows: an edit box with up and down buttons on its
// right and a thin bar along its bottom edge that shows the value within its range and works
// as a slider. Dragging on the bar with the left button moves the bar at once and sets the
// value after 400 ms; releasing the button sets it at once.
//
// TNvSpinEdit holds an integer with an optional suffix ("%"); TNvSpinEditSingle
// (NvSpinEditSingle.h) a single-precision value shown with two decimals. MinValue == MaxValue
// means no limits.
#include <QLineEdit>
#include <QWidget>

class QTimer;
class QToolButton;

// The slider bar: a smooth bar with a range and a position kept inside it.
class TNvSliderBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int BarHeight = 8;
    explicit TNvSliderBar(QWidget *Parent);

    int Minimum() const { return FMin; }
    int Maximum() const { return FMax; }
    int Position() const { return FPosition; }
    void SetRange(int Min, int Max);
    void SetPosition(int Position);
    // The position a pointer at X (bar coordinates, may lie outside) stands for.
    int PositionAt(int X) const;

signals:
    void Dragged(int X);   // pointer moved with the left button held
    void Released(int X);  // left button released

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;

private:
    int FMin = 0;
    int FMax = 100;
    int FPosition = 50;
};

class TNvSpinEditBase : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int ButtonWidth = 15;
    static constexpr int SliderDelay = 400;

    explicit TNvSpinEditBase(QWidget *Parent);

    int MinValue() const { return FMinValue; }
    int MaxValue() const { return FMaxValue; }
    void SetMinValue(int Value);
    void SetMaxValue(int Value);
    int Increment = 1;
    bool EditorEnabled = true;
    bool AutoSelect = true;

    virtual void StepUp() = 0;
    virtual void StepDown() = 0;
    // True for the characters a number may be typed with.
    virtual bool IsValidKey(QChar Key) const;

    // The least height for the current font; a smaller height is raised to it.
    int MinHeight() const;
    TNvSliderBar *Bar() const { return FBar; }
    QToolButton *UpButton() const { return FUp; }
    QToolButton *DownButton() const { return FDown; }
    bool SliderTimerActive() const;

signals:
    // OnChange: the value was written or the text changed.
    void Changed();
    // A refused key or a step on a read-only field (the beep also sounds).
    void Beeped();

protected:
    // The value as the bar shows it, and the write of a value the bar stands for.
    virtual void SetValueFromBar(int Position) = 0;
    virtual void BarReleased() {}
    virtual bool ValueOutOfRange() const = 0;
    virtual void RewriteValue() = 0;
    void Beep();

    void keyPressEvent(QKeyEvent *Event) override;
    void focusInEvent(QFocusEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    QSize sizeHint() const override;

private:
    void PlaceChildren();
    void BarDragged(int X);
    void BarReleasedAt(int X);
    void SliderTick();

    int FMinValue = 0;
    int FMaxValue = 0;
    QWidget *FButton = nullptr;
    QToolButton *FUp = nullptr;
    QToolButton *FDown = nullptr;
    TNvSliderBar *FBar = nullptr;
    QTimer *FTimer = nullptr;
};

class TNvSpinEdit : public TNvSpinEditBase {
    Q_OBJECT
public:
    explicit TNvSpinEdit(QWidget *Parent = nullptr);

    // The text without the suffix as an integer; MinValue when it is not one.
    int Value() const;
    // Shows the clamped value with the suffix, moves the bar and signals a change.
    void SetValue(int V);
    int CheckValue(int V) const;
    QString Suffix() const { return FSuffix; }
    void SetSuffix(const QString &Suffix) { FSuffix = Suffix; }

    void StepUp() override;
    void StepDown() override;

protected:
    void SetValueFromBar(int Position) override { SetValue(Position); }
    bool ValueOutOfRange() const override { return CheckValue(Value()) != Value(); }
    void RewriteValue() override { SetValue(Value()); }

private:
    QString FSuffix;
};
