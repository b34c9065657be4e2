/*
 * Expands a format text in one pass from left to right. Run copies plain text; at a percent sign
 * ParseDirective reads the options, Convert turns an argument into text and AppendPadded adds it
 * with spaces. These steps share FNextArg, the position of the next argument, which "index:" and
 * '*' also move. Additions to FOut are trimmed to the space left, so it never grows past
 * MaxFormatOutput.
 */
#include "platform/rt/Format.h"


#include <cmath>
#include <vector>

namespace {

// The value -1 marks a width or precision that was not given, which differs from 0: "%f" writes
// two decimals, "%.f" none.
struct TDirective {
    int Index = -1;        // explicit argument index, or -1
    bool LeftAlign = false;
    int Width = -1;
    int Precision = -1;
    QChar Type;
};

QString WithMinimumDigits(qint64 value, int digits, bool asUnsigned)
{
    const bool negative = !asUnsigned && value < 0;
    // Negation is done in unsigned arithmetic because the lowest qint64 has no positive
    // counterpart. The sign is added after the zeros, so -5 with 3 digits gives "-005".
    QString number = asUnsigned ? QString::number(quint64(value))
                                : QString::number(negative ? quint64(0) - quint64(value) : quint64(value));
    if (digits > number.size())
        number.prepend(QString(digits - number.size(), u'0'));
    return negative ? u'-' + number : number;
}

QString Thousands(const QString &fixed)
{
    const qsizetype dot = fixed.indexOf(u'.');
    QString intPart = dot < 0 ? fixed : fixed.left(dot);
    const QString rest = dot < 0 ? QString() : fixed.mid(dot);
    // The sign is taken off so that it is not counted as a digit; "-123" would otherwise become
    // "-,123".
    const bool negative = intPart.startsWith(u'-');
    if (negative)
        intPart.remove(0, 1);
    // Working from the right keeps the positions still to come valid: "1234567" gets commas at 4
    // and then 1, giving "1,234,567".
    for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
        intPart.insert(i, u',');
    return (negative ? QStringLiteral("-") : QString()) + intPart + rest;
}

QString FloatText(double value, QChar type, int precision)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    switch (type.toLower().unicode()) {
    case 'f':
        return QString::number(value, 'f', precision < 0 ? 2 : qMin(precision, 18));
    case 'n':
        return Thousands(QString::number(value, 'f', precision < 0 ? 2 : qMin(precision, 18)));
    case 'e': {
        // The runtime writes at least three exponent digits: 1.2345E+003.
        const int digits = precision < 0 ? 15 : qBound(1, precision, 18);
        // Precision counts significant digits here, including the one before the point: 1234.5
        // with precision 5 asks for 4 decimals and gets "1.2345E+03". The code below skips the E
        // and the sign and pads "03" to "003".
        QString text = QString::number(value, 'E', digits - 1);
        const qsizetype e = text.indexOf(u'E');
        if (e >= 0) {
            QString exp = text.mid(e + 2);
            while (exp.size() < 3)
                exp.prepend(u'0');
            text = text.left(e + 2) + exp;
        }
        return text;
    }
    default: {
        const int digits = precision < 0 ? 15 : qBound(1, precision, 18);
        QString text = QString::number(value, 'g', digits);
        return text.replace(u'e', u'E');
    }
    }
}

class TFormatter {
public:
    TFormatter(const QString &fmt, std::initializer_list<TFormatArg> args) : FFmt(fmt), FArgs(args) {}

    QString Run()
    {
        FOut.reserve(qMin(FFmt.size(), MaxFormatOutput));
        qsizetype i = 0;
        while (i < FFmt.size() && !Full()) {
            const qsizetype percent = FFmt.indexOf(u'%', i);
            if (percent < 0) {
                Append(QStringView(FFmt).mid(i));
                break;
            }
            Append(QStringView(FFmt).mid(i, percent - i));
            i = percent + 1;
            if (i < FFmt.size() && FFmt[i] == u'%') {
                Append(u"%");
                ++i;
                continue;
            }
            // Saved before parsing, since "index:" and '*' move the position even when the
            // directive then proves unusable.
            const qsizetype savedArg = FNextArg;
            TDirective d;
            QString text;
            if (ParseDirective(i, d) && Convert(d, text)) {
                AppendPadded(text, d);
            } else {
                // Leave what we could not use as it stands, and do not consume arguments.
                FNextArg = savedArg;
                // Parsing has left i where it stopped, so "%y" is copied whole and scanning goes
                // on after the y.
                Append(QStringView(FFmt).mid(percent, i - percent));
            }
        }
        return FOut;
    }

private:
    bool Full() const { return FOut.size() >= MaxFormatOutput; }

    void Append(QStringView text) { FOut += text.left(MaxFormatOutput - FOut.size()); }

    void AppendPadded(const QString &text, const TDirective &d)
    {
        const qsizetype fill = qMax<qsizetype>(0, qsizetype(d.Width) - text.size());
        const qsizetype room = MaxFormatOutput - FOut.size();
        if (!d.LeftAlign)
            FOut += QString(qMin(fill, room), u' ');
        Append(text);
        // The room is measured again because the text has used part of it.
        if (d.LeftAlign)
            FOut += QString(qMin(fill, MaxFormatOutput - FOut.size()), u' ');
    }

    bool ReadNumber(qsizetype &i, int &value)
    {
        if (i < FFmt.size() && FFmt[i] == u'*') {
            ++i;
            const TFormatArg *arg = TakeArg(-1);
            if (!arg || !arg->IsInteger())
                return false;
            // Clamped before narrowing to int. Anything below -1 becomes -1, which means not
            // given, so a negative '*' width does not align left.
            value = int(qBound<qint64>(qint64(-1), arg->Integer(), qint64(1) << 20));
            return true;
        }
        qint64 n = 0;
        bool any = false;
        while (i < FFmt.size() && FFmt[i] >= u'0' && FFmt[i] <= u'9') {
            // Capped after each digit, so a long run of digits cannot overflow.
            n = qMin<qint64>(n * 10 + (FFmt[i].unicode() - '0'), 1 << 20);
            ++i;
            any = true;
        }
        // Without digits the caller's preset stays: -1 for the width, 0 for a precision after a
        // bare dot.
        if (any)
            value = int(n);
        return true;
    }

    bool ParseDirective(qsizetype &i, TDirective &d)
    {
        // Optional "index:".
        qsizetype j = i;
        // Looks ahead with j because digits are an index only when ':' follows; in "%10d" i has
        // not moved and 10 is read as the width.
        while (j < FFmt.size() && FFmt[j].isDigit())
            ++j;
        if (j > i && j < FFmt.size() && FFmt[j] == u':') {
            d.Index = QStringView(FFmt).mid(i, j - i).toInt();
            // Indexes count from 0, and later directives carry on from here: "%1:s %s" uses
            // arguments 1 and 2.
            FNextArg = d.Index;
            i = j + 1;
        }
        if (i < FFmt.size() && FFmt[i] == u'-') {
            d.LeftAlign = true;
            ++i;
        }
        if (!ReadNumber(i, d.Width))
            return false;
        if (d.Width < -1) d.Width = -1;
        if (i < FFmt.size() && FFmt[i] == u'.') {
            ++i;
            d.Precision = 0;
            if (!ReadNumber(i, d.Precision))
                return false;
        }
        if (i >= FFmt.size())
            return false;
        d.Type = FFmt[i].toLower();
        ++i;
        return QStringLiteral("duxfegnsp").contains(d.Type);
    }

    const TFormatArg *TakeArg(int)
    {
        if (FNextArg < 0 || FNextArg >= qsizetype(FArgs.size()))
            return nullptr;
        return &FArgs[size_t(FNextArg++)];
    }

    static QString AnyAsText(const TFormatArg &arg)
    {
        if (arg.IsText()) return arg.Text();
        if (arg.IsInteger()) return QString::number(arg.Integer());
        if (arg.IsPointer()) return QString::number(arg.Pointer(), 16).toUpper();
        return FloatText(arg.Float(), u'g', -1);
    }

    bool Convert(const TDirective &d, QString &text)
    {
        const TFormatArg *arg = TakeArg(d.Index);
        if (!arg)
            return false;
        const char type = char(d.Type.unicode());
        if (type == 's') {
            text = AnyAsText(*arg);
            if (d.Precision >= 0 && d.Precision < text.size())
                text.truncate(d.Precision);
            return true;
        }
        // Past this point the argument is an integer, a pointer or a float; the final branches
        // below rely on that when they call Float() or Pointer().
        if (arg->IsText()) {
            text = arg->Text();
            return true;
        }
        if (type == 'p') {
            const quintptr p = arg->IsPointer() ? arg->Pointer() : quintptr(arg->IsInteger() ? arg->Integer() : 0);
            text = QString::number(p, 16).toUpper().rightJustified(int(sizeof(void *) * 2), u'0');
            return true;
        }
        if (type == 'd' || type == 'u' || type == 'x') {
            // The bound keeps the conversion within qint64's range. NaN and infinities give 0, and
            // -3.9 becomes -3.
            qint64 value = arg->IsInteger() ? arg->Integer()
                         : arg->IsPointer() ? qint64(arg->Pointer())
                         : qint64(std::isfinite(arg->Float()) ? std::trunc(qBound(-9.2e18, arg->Float(), 9.2e18)) : 0);
            if (type == 'x') {
                text = QString::number(quint64(value), 16).toUpper();
                if (d.Precision > text.size())
                    text.prepend(QString(d.Precision - text.size(), u'0'));
            } else if (type == 'u') {
                // A negative value is cut to its low 32 bits, so -1 prints as 4294967295, whereas
                // %x shows all 64 bits.
                text = WithMinimumDigits(value < 0 ? qint64(quint32(value)) : value, d.Precision, true);
            } else {
                text = WithMinimumDigits(value, d.Precision, false);
            }
            return true;
        }
        const double value = arg->IsFloat() ? arg->Float()
                           : arg->IsInteger() ? double(arg->Integer()) : double(arg->Pointer());
        text = FloatText(value, d.Type, d.Precision);
        return true;
    }

    // Only a reference, so the format text must outlive the formatter; FormatArgs builds and runs
    // it in one expression.
    const QString &FFmt;
    std::vector<TFormatArg> FArgs;
    qsizetype FNextArg = 0;
    QString FOut;
};

} // namespace

QString FormatArgs(const QString &fmt, std::initializer_list<TFormatArg> args)
{
    return TFormatter(fmt, args).Run();
}
