#include "document/objects/TextLayout.h"

#include "foundation/DesignUnits.h"
#include "platform/rt/Numbers.h"

#include <cmath>

int TextHeightPixels(int points)
{
    return PointsToDesignPixels(points);
}

int MeasuringPointSize(int points, double designScale)
{
    return RoundInt(points * DesignPixelsPerScreenPixel / (designScale > 0 ? designScale : 1.0));
}

TTextBaseline MakeTextBaseline(double x1, double y1, double x2, double y2, double c)
{
    TTextBaseline b;
    if (x1 == x2) {
        const bool up = y2 < y1;
        b.Escapement = up ? 900 : 2700;
        b.X = RoundInt(up ? x1 - c : x1 + c);
        b.Y = RoundInt(y1);
        return b;
    }
    double a = std::atan(std::abs((y2 - y1) / (x2 - x1)));
    if (a < 0.01)
        a = 0;
    // The constant is 3.14, so escapements stay what the stored designs were laid out with.
    const double l = a * 1800 / 3.14;
    const double s = c * std::sin(a), k = c * std::cos(a);
    double e = 0, x = 0, y = 0;
    if (x1 < x2 && y2 >= y1) {
        e = 3600 - l, x = x1 + s, y = y1 - k;
    } else if (x1 < x2) {
        e = l, x = x1 - s, y = y1 - k;
    } else if (y2 >= y1) {
        e = l + 1800, x = x1 + s, y = y1 + k;
    } else {
        e = 1800 - l, x = x1 - s, y = y1 + k;
    }
    b.Escapement = RoundInt(e);
    b.X = RoundInt(x);
    b.Y = RoundInt(y);
    return b;
}

int RotatedFontIndex(int escapement)
{
    for (int i = 0; i <= 180; ++i)
        if (i * 20 >= escapement)
            return i;
    return 180;
}

double OutlineCharacterSpacing(double designScale)
{
    if (designScale < 0.7)
        return 2.8;
    if (designScale < 1.0)
        return 2.0;
    if (designScale == 1.0)
        return 1.1;
    return -0.1;
}

QString CutTextToLength(const QString &text, int length, const TTextWidth &width)
{
    qint64 sum = 0;
    for (int i = 0; i < text.size(); ++i) {
        sum += width(text.mid(i, 1));
        if (sum >= length)
            return text.left(i + 1);
    }
    return text;
}

namespace {

// Blanks and control characters at both ends go, as the runtime's Trim takes them.
QString TrimControls(const QString &s)
{
    int from = 0, to = int(s.size());
    while (from < to && s[from].unicode() <= ' ')
        ++from;
    while (to > from && s[to - 1].unicode() <= ' ')
        --to;
    return s.mid(from, to - from);
}

}   // namespace

QStringList SplitTextLines(const QString &text)
{
    QString t = text;
    t.remove(QChar('\n'));
    QStringList parts = t.split(QChar('\r'));
    // split gives an empty last part when the text ends with CR; that part is not a line.
    if (t.endsWith(QChar('\r')))
        parts.removeLast();
    for (QString &p : parts)
        p = TrimControls(p);
    return parts;
}

namespace {

bool IsControl(QChar c) { return c.unicode() <= ' '; }

// Appends the wrapped pieces of one line. The line is walked by index: each piece is measured
// from its own start and copied once, so a long text costs in proportion to its length.
void WrapOneLine(const QString &line, int width, const TTextWidth &charWidth, QStringList &out)
{
    qsizetype from = 0, to = line.size();
    for (;;) {
        qint64 sum = 0;
        qsizetype cut = -1;
        for (qsizetype i = from; i < to; ++i) {
            sum += charWidth(line.mid(i, 1));
            if (sum <= width || i == from)
                continue;
            cut = i;
            break;
        }
        if (cut < 0) {
            out.append(line.mid(from, to - from));
            return;
        }
        // Break after the last word that fits, before the blanks that end it; a piece
        // without a blank (or with blanks only at its start) breaks at the character.
        qsizetype head = cut;
        for (qsizetype blank = cut - 1; blank >= from; --blank) {
            if (line[blank] != QChar(' '))
                continue;
            qsizetype end = blank;
            while (end > from && line[end - 1] == QChar(' '))
                --end;
            if (end > from)
                head = end;
            break;
        }
        out.append(line.mid(from, head - from));
        // The rest is trimmed of blanks and control characters at both ends.
        from = head;
        while (to > from && IsControl(line[to - 1]))
            --to;
        while (from < to && IsControl(line[from]))
            ++from;
        if (from == to) {
            out.append(QString());
            return;
        }
    }
}

}   // namespace

QStringList WrapTextLines(QStringList lines, int width, const TTextWidth &charWidth)
{
    QStringList wrapped;
    wrapped.reserve(lines.size());
    for (const QString &line : lines)
        WrapOneLine(line, width, charWidth, wrapped);
    return wrapped;
}
