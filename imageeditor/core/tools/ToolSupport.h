#pragma once
// Small pieces the mouse tools share: published properties with setters of their own, points
// packed into one script value (as the brush strokes and the text layers store theirs too), and
// the values a tool writes beside its published ones.
#include "imageeditor/core/ActionObject.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Numbers.h"

#include <QPoint>
#include <QStringList>
#include <functional>
#include <limits>

// Points are stored in scripts as the decimal text of Y * 2^32 + (X as unsigned 32-bit).
inline qint64 PackPoint(const QPoint &P)
{
    return qint64(quint64(quint32(P.y())) << 32 | quint64(quint32(P.x())));
}
inline QPoint UnpackPoint(qint64 V)
{
    return QPoint(int(qint32(quint32(quint64(V) & 0xFFFFFFFFu))), int(qint32(quint32(quint64(V) >> 32))));
}

// An ordinal published property of TTool read and set through functions of its own.
template <typename TTool>
TActionProperties::TProperty ToolProperty(const char *Name, TPropertyKind Kind, qint64 Min, qint64 Max,
                                          std::function<qint64(const TTool &)> Get,
                                          std::function<void(TTool &, qint64)> Set)
{
    TActionProperties::TProperty P{QString::fromLatin1(Name), Kind,
                                   [Get](const TActionObject &O) { return Get(static_cast<const TTool &>(O)); },
                                   [Set](TActionObject &O, qint64 V) { Set(static_cast<TTool &>(O), V); }};
    P.MinValue = Min;
    P.MaxValue = Max;
    return P;
}
constexpr qint64 PropIntMin = std::numeric_limits<qint32>::min();
constexpr qint64 PropIntMax = std::numeric_limits<qint32>::max();
// Colours load from their signed and unsigned spellings.
constexpr qint64 PropColorMax = std::numeric_limits<quint32>::max();

// The value of the first "Key=..." line; empty when there is none.
inline QString StepValue(const QStringList &Lines, const QString &Key)
{
    for (const QString &Line : Lines) {
        const qsizetype Eq = Line.indexOf(u'=');
        if (Eq >= 0 && Line.left(Eq).trimmed().compare(Key, Qt::CaseInsensitive) == 0)
            return Line.mid(Eq + 1).trimmed();
    }
    return QString();
}
// A packed point of the step; false when the key is empty. A value that is no number is
// refused with EConvertError naming the key.
inline bool ReadPackedPoint(const QStringList &Lines, const QString &Key, QPoint &P)
{
    const QString Text = StepValue(Lines, Key);
    if (Text.isEmpty())
        return false;
    qint64 V = 0;
    if (!TryStrToInt64(Text, V))
        throw EConvertError(QStringLiteral("%1 is not a point: \"%2\"").arg(Key, Text));
    P = UnpackPoint(V);
    return true;
}
inline void WritePackedPoint(TIniFile &Ini, const QString &Section, const QString &Key, const QPoint &P)
{
    Ini.WriteString(Section, Key, QString::number(PackPoint(P)));
}
