/*
 * Converts doubles to integers and text to numbers without throwing: doubles out of range are
 * clamped, and bad text gives false or the caller's default. Rounding and truncating both end in
 * ClampToRange. Integer texts all pass through ParseInteger, which moves the caller's position;
 * the strict conversions then demand that the text is used up, while LeadingIntDef ignores the
 * rest. The Try functions set their output only on success.
 */
#include "platform/rt/Numbers.h"

#include <cmath>
#include <limits>

namespace {

template <typename T>
T ClampToRange(double value)
{
    // NaN must be caught first, because it fails both comparisons below and would reach the cast,
    // which is undefined for it.
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    // The max of a 64-bit integer is not exactly a double; compare against 2^63 itself.
    if (value >= std::ldexp(1.0, std::numeric_limits<T>::digits))
        return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

double RoundHalfEven(double value)
{
    // For -2.5 lower is -3 and diff 0.5; -3 is odd, so the result is -2. Infinity makes diff NaN,
    // falls through to the last line and stays infinite for ClampToRange to cap.
    const double lower = std::floor(value);
    const double diff = value - lower;
    if (diff < 0.5)
        return lower;
    if (diff > 0.5)
        return lower + 1.0;
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

int HexDigit(QChar c)
{
    // Letters give 10 to 15 whatever the base; ParseInteger rejects digits that are too large for
    // it.
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

// Parses an integer from text[pos]; stops at the first character that is not a digit.
// Returns false when there are no digits or the magnitude overflows 64 bits.
bool ParseInteger(const QString &text, qsizetype &pos, bool allowDollarHex, qint64 &value)
{
    const qsizetype n = text.size();
    bool negative = false;
    if (pos < n && (text[pos] == u'+' || text[pos] == u'-')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    int base = 10;
    if (allowDollarHex && pos < n && text[pos] == u'$') {
        base = 16;
        // The prefix "0x" counts only with a hex digit behind it. "0xg" is read as decimal 0 and
        // stops at the 'x', while a lone "$" fails for want of digits.
        ++pos;
    } else if (pos + 1 < n && text[pos] == u'0' && (text[pos + 1] == u'x' || text[pos + 1] == u'X')
               && pos + 2 < n && HexDigit(text[pos + 2]) >= 0) {
        base = 16;
        pos += 2;
    }
    quint64 magnitude = 0;
    const qsizetype start = pos;
    while (pos < n) {
        const int d = HexDigit(text[pos]);
        if (d < 0 || d >= base)
            break;
        // The test comes before the multiplication, which would wrap unnoticed. For
        // "18446744073709551616" the magnitude before the last digit is 1844674407370955161, one
        // above the bound of 1844674407370955160, so it fails.
        if (magnitude > (std::numeric_limits<quint64>::max() - d) / base)
            return false;
        magnitude = magnitude * base + d;
        ++pos;
    }
    if (pos == start)
        return false;
    // A negative number may reach 2^63, one more than a positive one, so that the smallest qint64
    // can be read.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    if (magnitude > limit) {
        // Hex literals may spell the full 64-bit pattern ($FFFFFFFFFFFFFFFF = -1).
        if (base != 16 || negative)
            return false;
        value = static_cast<qint64>(magnitude);
        return true;
    }
    // Subtracting in unsigned arithmetic also works for 2^63, where negating a signed value would
    // overflow.
    value = negative ? static_cast<qint64>(0 - magnitude) : static_cast<qint64>(magnitude);
    return true;
}

} // namespace

qint64 Round(double value) { return ClampToRange<qint64>(RoundHalfEven(value)); }
int RoundInt(double value) { return ClampToRange<int>(RoundHalfEven(value)); }
qint64 Trunc(double value) { return ClampToRange<qint64>(std::trunc(value)); }
int TruncInt(double value) { return ClampToRange<int>(std::trunc(value)); }

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const qint64 product = qint64(a) * qint64(b);
    // The divisor is widened before its sign changes, as the smallest int has no positive
    // counterpart. For 7 * 1 / 2, half is 1 and 8 / 2 gives 4; for -7 it is -8 / 2 = -4.
    const qint64 half = (c < 0 ? -qint64(c) : qint64(c)) / 2;
    // Round half away from zero: move the product away from zero by half the divisor,
    // then let the division truncate.
    const qint64 adjusted = product < 0 ? product - half : product + half;
    const qint64 result = adjusted / c;
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min())
        return -1;
    return static_cast<int>(result);
}

bool TryStrToInt64(const QString &text, qint64 &value)
{
    qsizetype pos = 0;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    qint64 parsed = 0;
    // Only leading blanks are skipped, so "5 " fails here because the position stops before the
    // end.
    if (!ParseInteger(text, pos, true, parsed) || pos != text.size())
        return false;
    value = parsed;
    return true;
}

bool TryStrToInt(const QString &text, int &value)
{
    qint64 wide = 0;
    if (!TryStrToInt64(text, wide))
        return false;
    const bool hex = text.contains(u'$') || text.contains(u'x') || text.contains(u'X');
    // Hex texts are taken as 32-bit patterns, so "$80000000" becomes the smallest int, whereas
    // decimal "2147483648" fails the range check below.
    if (hex && wide >= 0 && wide <= 0xFFFFFFFFLL)
        wide = static_cast<qint32>(static_cast<quint32>(wide));  // $FFFFFFFF = -1 as in the runtime
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(wide);
    return true;
}

int StrToIntDef(const QString &text, int def)
{
    int value = 0;
    return TryStrToInt(text, value) ? value : def;
}

qint64 StrToInt64Def(const QString &text, qint64 def)
{
    qint64 value = 0;
    return TryStrToInt64(text, value) ? value : def;
}

int LeadingIntDef(const QString &text, int def)
{
    qsizetype pos = 0;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    qint64 value = 0;
    if (!ParseInteger(text, pos, false, value))
        return def;
    // Out of range means def, not the nearest limit. There is no 32-bit reading of hex here, so
    // "0xFFFFFFFF" also gives def.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return def;
    return static_cast<int>(value);
}

bool TryStrToFloat(const QString &text, double &value)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    // Digits on both sides of the point share one count, so ".5" and "5." pass this check and "."
    // fails. The limit of 128 excludes digits of other scripts, which isDigit accepts.
    qsizetype digits = 0;
    while (i < n && t[i].isDigit() && t[i].unicode() < 128) { ++i; ++digits; }
    if (i < n && t[i] == u'.') {
        ++i;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) { ++i; ++digits; }
    }
    if (digits == 0)
        return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        qsizetype expDigits = 0;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) { ++i; ++expDigits; }
        if (expDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    bool ok = false;
    const double parsed = t.toDouble(&ok);
    // A well-formed number can still be too large: "1e999" fails here.
    if (!ok || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

double StrToFloatDef(const QString &text, double def)
{
    double value = 0;
    return TryStrToFloat(text, value) ? value : def;
}
