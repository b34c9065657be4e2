/*
 * Gives the slider field a float value kept only as locale text, so Value returns the rounded
 * number that is shown, not the one passed to SetValue.
 */
#include "imageeditor/app/NvSpinEditSingle.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

TNvSpinEditSingle::TNvSpinEditSingle(QWidget *Parent) : TNvSpinEditBase(Parent) {}

float TNvSpinEditSingle::CheckValue(float V) const
{
    if (MinValue() == MaxValue())
        return V;
    return std::clamp(V, float(MinValue()), float(std::max(MinValue(), MaxValue())));
}

float TNvSpinEditSingle::Value() const
{
    bool Ok = false;
    const float V = QLocale().toFloat(text().trimmed(), &Ok);
    return Ok ? V : float(MinValue());
}

QString TNvSpinEditSingle::FormatValue(float V)
{
    // Six significant digits first, then fixed-point with two decimals, without digit groups.
    const double Significant = QString::number(double(V), 'g', 6).toDouble();
    QLocale Locale;
    Locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // In a locale with a decimal point, 12345.678 becomes 12345.7 and is shown as "12345.70".
    return Locale.toString(Significant, 'f', 2);
}

void TNvSpinEditSingle::SetValue(float V)
{
    const float Clamped = CheckValue(V);
    setText(FormatValue(Clamped));
    // The bar takes whole numbers, so 2.6 puts it at 3. NaN goes to the minimum, and the bounds of
    // int are applied before the cast, because converting a double outside them is undefined.
    const double Nearest = std::isnan(V) ? double(MinValue()) : std::nearbyint(double(V));
    Bar()->SetPosition(int(std::clamp(Nearest, -2147483648.0, 2147483647.0)));
    emit Changed();
}

void TNvSpinEditSingle::StepUp()
{
    if (isReadOnly())
        Beep();
    else
        SetValue(Value() + float(Increment));
}

void TNvSpinEditSingle::StepDown()
{
    if (isReadOnly())
        Beep();
    else
        SetValue(Value() - float(Increment));
}
