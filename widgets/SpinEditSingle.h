#pragma once
// TSpinEditSingle: an edit for a single-precision value with a spin button on its right.
// The Up and Down buttons and arrow keys step the value by Increment; typed characters are
// filtered to what a number can hold; leaving the control pulls a value back inside its limits.
// MinValue == MaxValue means no limits.
#include <QLineEdit>

class QToolButton;

class TSpinEditSingle : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int ButtonWidth = 15;

    explicit TSpinEditSingle(QWidget *parent = nullptr);

    float MinValue = 0.0f;
    float MaxValue = 0.0f;
    float Increment = 1.0f;
    bool EditorEnabled = true;
    bool AutoSelect = true;
    int Decimals = 2;

    // The trimmed text as a number: empty text gives max(MinValue, 0), unreadable text MinValue.
    float Value() const;
    // Clamps, shows the value with Decimals places (a rounded integer for 0) and signals a change.
    void SetValue(float value);
    float CheckValue(float value) const;

    void UpClick();
    void DownClick();

    // The least height for the current font; a smaller height is raised to it.
    int MinHeight() const;
    QToolButton *UpButton() const { return FUp; }
    QToolButton *DownButton() const { return FDown; }

signals:
    // OnChange: the value was written or the text changed.
    void Changed();
    // A refused key or a step on a read-only control (the beep also sounds).
    void Beeped();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool IsValidChar(QChar c) const;
    void Beep();
    void PlaceButtons();

    QWidget *FButton = nullptr;
    QToolButton *FUp = nullptr;
    QToolButton *FDown = nullptr;
};
