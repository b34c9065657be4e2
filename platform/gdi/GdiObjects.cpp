#include "platform/gdi/GdiObjects.h"

#include <QFontMetricsF>
#include <QHash>
#include <cmath>

QString MapFaceName(const QString &windowsFace)
{
    static const QHash<QString, QString> map = {
        {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("times"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("ms serif"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("helvetica"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("ms sans serif"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("microsoft sans serif"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("ms shell dlg"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("ms shell dlg 2"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("tahoma"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("verdana"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("system"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("arial narrow"), QStringLiteral("Liberation Sans Narrow")},
        {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("courier"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("fixedsys"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("lucida console"), QStringLiteral("Liberation Mono")},
    };
    const QString key = windowsFace.trimmed().toLower();
    if (key.isEmpty())
        return QStringLiteral("Liberation Sans");
    const auto it = map.constFind(key);
    return it == map.constEnd() ? windowsFace.trimmed() : it.value();
}

static QFont BaseQFont(const TFont &font, qreal pixelSize)
{
    QFont f(MapFaceName(font.FaceName));
    f.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    f.setWeight(QFont::Weight(std::clamp(font.Weight <= 0 ? 400 : font.Weight, 100, 900)));
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    f.setStrikeOut(font.StrikeOut);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    if ((font.PitchAndFamily & 0x03) == 1) // fixed pitch
        f.setStyleHint(QFont::Monospace);
    return f;
}

// The em size that gives the requested height: a negative height is the em itself, a positive
// one the whole cell (ascent + descent).
static qreal EmForHeight(const TFont &font)
{
    if (font.Height < 0)
        return -qreal(font.Height);
    const qreal cell = font.Height == 0 ? 16.0 : qreal(font.Height);
    const QFont probe = BaseQFont(font, 100);
    const QFontMetricsF m(probe);
    const qreal probeCell = m.ascent() + m.descent();
    return probeCell > 0 ? cell * 100.0 / probeCell : cell;
}

QFont ToQFont(const TFont &font)
{
    const qreal em = std::min<qreal>(EmForHeight(font), 20000);
    QFont f = BaseQFont(font, em);
    if (font.Width != 0) {
        const QFontMetricsF m(f);
        const qreal natural = m.averageCharWidth();
        if (natural > 0) {
            const int stretch = int(std::lround(100.0 * std::abs(font.Width) / natural));
            f.setStretch(std::clamp(stretch, 1, 4000));
        }
    }
    return f;
}

TTextMetric MeasureFont(const TFont &font)
{
    const QFont f = ToQFont(font);
    const QFontMetricsF m(f);
    TTextMetric tm;
    tm.Ascent = int(std::lround(m.ascent()));
    tm.Descent = int(std::lround(m.descent()));
    tm.Height = tm.Ascent + tm.Descent;
    tm.InternalLeading = std::max(0, tm.Height - f.pixelSize());
    tm.ExternalLeading = std::max(0, int(std::lround(m.leading())));
    tm.AveCharWidth = int(std::lround(m.averageCharWidth()));
    tm.MaxCharWidth = int(std::lround(m.maxWidth()));
    return tm;
}
