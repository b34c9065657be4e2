#pragma once
// Number routines with the rounding and parsing rules of the original runtime.
#include <QString>
#include <QtGlobal>

// Nearest integer, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). NaN gives 0; values
// beyond the range are clamped to it (the original raised an invalid-operation error).
qint64 Round(double value);
int RoundInt(double value);
// Drops the fraction (towards zero); NaN and range as Round.
qint64 Trunc(double value);
int TruncInt(double value);

// a * b / c with a 64-bit product, rounded half away from zero like the platform's MulDiv;
// -1 when c is 0 or the result does not fit in an int.
int MulDiv(int a, int b, int c);

// Whole-text conversions like the runtime's StrToInt: leading blanks allowed, optional sign,
// decimal digits or hex after '$' or "0x"; anything else (trailing characters, overflow,
// empty text) fails.
bool TryStrToInt(const QString &text, int &value);
bool TryStrToInt64(const QString &text, qint64 &value);
int StrToIntDef(const QString &text, int def);
qint64 StrToInt64Def(const QString &text, qint64 def);

// Leading integer of a text (profile rule): blanks, optional sign, then decimal digits or
// "0x" hex digits; whatever follows is ignored. def when no digit is there or on overflow.
int LeadingIntDef(const QString &text, int def);

// Floating-point text with '.' as decimal separator and optional exponent, blanks allowed
// around it; no "inf"/"nan", no thousands separators.
bool TryStrToFloat(const QString &text, double &value);
double StrToFloatDef(const QString &text, double def);
