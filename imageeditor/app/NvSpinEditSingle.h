#pragma once
// The single-precision number field with slider bar (see NvSpinEdit.h): two decimals in the
// locale's notation, at most six significant digits.
#include "imageeditor/app/NvSpinEdit.h"

class TNvSpinEditSingle : public TNvSpinEditBase {
    Q_OBJECT
public:
    explicit TNvSpinEditSingle(QWidget *Parent = nullptr);

    // The text as a number in the locale's notation; MinValue when it is not one.
    float Value() const;
    // Shows the clamped value, moves the bar to its nearest integer and signals a change.
    void SetValue(float V);
    float CheckValue(float V) const;
    // The text a value is shown with.
    static QString FormatValue(float V);

    void StepUp() override;
    void StepDown() override;

protected:
    void SetValueFromBar(int Position) override { SetValue(float(Position)); }
    void BarReleased() override { emit Changed(); }
    bool ValueOutOfRange() const override { return CheckValue(Value()) != Value(); }
    void RewriteValue() override { SetValue(Value()); }
};
