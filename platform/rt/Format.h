#pragma once
// Format with the directives of the original runtime's Format, safe for format texts that
// come from language or settings files: nothing here reaches printf.
//   %[index:][-][width][.precision]type   with width/precision '*' taking an int argument
//   types: d (integer; precision = minimum digits), u (unsigned), x (hex, upper case;
//   precision = minimum digits), f (fixed, precision default 2), e (scientific), g (general,
//   15 significant digits), n (fixed with thousands separators), s (text; precision = max
//   characters), p (pointer as hex), %% a percent sign.
// The decimal separator is always '.'.
// Mismatches never fail: a directive without an argument, or a malformed one, is copied to
// the result as it stands; a number given for %s is written as text; a text given for a
// numeric directive is written as it is; a float for %d/%u/%x is truncated; an int for
// %f/%e/%g/%n is converted.
// Width and precision are held to 2^20, and so is the whole result: a format text from a file
// cannot ask for more (the result is cut there).
#include <QString>

#include <initializer_list>
#include <string>
#include <type_traits>
#include <variant>

class TFormatArg {
public:
    TFormatArg(int v) : FValue(qint64(v)) {}
    TFormatArg(unsigned v) : FValue(qint64(v)) {}
    TFormatArg(long v) : FValue(qint64(v)) {}
    TFormatArg(unsigned long v) : FValue(qint64(v)) {}
    TFormatArg(long long v) : FValue(qint64(v)) {}
    TFormatArg(unsigned long long v) : FValue(qint64(v)) {}
    TFormatArg(short v) : FValue(qint64(v)) {}
    TFormatArg(unsigned short v) : FValue(qint64(v)) {}
    TFormatArg(unsigned char v) : FValue(qint64(v)) {}
    TFormatArg(signed char v) : FValue(qint64(v)) {}
    TFormatArg(bool v) : FValue(qint64(v ? 1 : 0)) {}
    TFormatArg(double v) : FValue(v) {}
    TFormatArg(float v) : FValue(double(v)) {}
    TFormatArg(const QString &v) : FValue(v) {}
    TFormatArg(const char *v) : FValue(QString::fromUtf8(v)) {}
    TFormatArg(const std::string &v) : FValue(QString::fromStdString(v)) {}
    TFormatArg(QChar v) : FValue(QString(v)) {}
    TFormatArg(char v) : FValue(QString(QChar::fromLatin1(v))) {}
    TFormatArg(const void *v) : FValue(reinterpret_cast<quintptr>(v)) {}

    bool IsInteger() const { return std::holds_alternative<qint64>(FValue); }
    bool IsFloat() const { return std::holds_alternative<double>(FValue); }
    bool IsText() const { return std::holds_alternative<QString>(FValue); }
    bool IsPointer() const { return std::holds_alternative<quintptr>(FValue); }
    qint64 Integer() const { return std::get<qint64>(FValue); }
    double Float() const { return std::get<double>(FValue); }
    const QString &Text() const { return std::get<QString>(FValue); }
    quintptr Pointer() const { return std::get<quintptr>(FValue); }

private:
    std::variant<qint64, double, QString, quintptr> FValue;
};

constexpr qsizetype MaxFormatOutput = qsizetype(1) << 20;

QString FormatArgs(const QString &fmt, std::initializer_list<TFormatArg> args);

template <typename... TArgs>
QString Format(const QString &fmt, const TArgs &...args)
{
    return FormatArgs(fmt, {TFormatArg(args)...});
}
