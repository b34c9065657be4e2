#include "platform/gdi/GdiObjects.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QStringList>
#include <cmath>

namespace {

const QString kSerif = QStringLiteral("Liberation Serif");
const QString kSans = QStringLiteral("Liberation Sans");
const QString kMono = QStringLiteral("Liberation Mono");

const QHash<QString, QString> &KnownFaces()
{
    static const QHash<QString, QString> map = {
        {QStringLiteral("times new roman"), kSerif},
        {QStringLiteral("times"), kSerif},
        {QStringLiteral("tms rmn"), kSerif},
        {QStringLiteral("ms serif"), kSerif},
        {QStringLiteral("arial"), kSans},
        {QStringLiteral("helvetica"), kSans},
        {QStringLiteral("helv"), kSans},
        {QStringLiteral("ms sans serif"), kSans},
        {QStringLiteral("microsoft sans serif"), kSans},
        {QStringLiteral("ms shell dlg"), kSans},
        {QStringLiteral("ms shell dlg 2"), kSans},
        {QStringLiteral("tahoma"), kSans},
        {QStringLiteral("verdana"), kSans},
        {QStringLiteral("system"), kSans},
        // No narrow face is installed; the regular one keeps the design of the letters.
        {QStringLiteral("arial narrow"), kSans},
        {QStringLiteral("courier new"), kMono},
        {QStringLiteral("courier"), kMono},
        {QStringLiteral("fixedsys"), kMono},
        {QStringLiteral("terminal"), kMono},
        {QStringLiteral("lucida console"), kMono},
        {QStringLiteral("calibri"), QStringLiteral("Carlito")},
        {QStringLiteral("cambria"), QStringLiteral("Caladea")},
        {QStringLiteral("cambria math"), QStringLiteral("Caladea")},
        // Symbol's Greek and mathematical signs are drawn in a Times-like serif; DejaVu Serif
        // carries those signs in that style. Wingdings' pictograms are closest to DejaVu Sans,
        // the installed face with the dingbat and arrow blocks.
        {QStringLiteral("symbol"), QStringLiteral("DejaVu Serif")},
        {QStringLiteral("wingdings"), QStringLiteral("DejaVu Sans")},
        {QStringLiteral("wingdings 2"), QStringLiteral("DejaVu Sans")},
        {QStringLiteral("wingdings 3"), QStringLiteral("DejaVu Sans")},
        {QStringLiteral("webdings"), QStringLiteral("DejaVu Sans")},
    };
    return map;
}

// The face without the script suffix that Windows adds for its code-page variants
// ("Arial Cyr", "Times New Roman CE", "Courier New Baltic"...), when the base face is known.
QString BaseOfScriptVariant(const QString &key)
{
    static const QStringList suffixes = {QStringLiteral(" cyr"), QStringLiteral(" ce"), QStringLiteral(" greek"),
                                         QStringLiteral(" tur"), QStringLiteral(" baltic")};
    for (const QString &suffix : suffixes)
        if (key.endsWith(suffix)) {
            const QString base = key.left(key.size() - suffix.size()).trimmed();
            if (KnownFaces().contains(base))
                return base;
        }
    return {};
}

bool IsInstalledFamily(const QString &face)
{
    // The font database needs the GUI application; without one, no face counts as installed.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && QFontDatabase::hasFamily(face);
}

QString FaceForPitchAndFamily(std::uint8_t pitchAndFamily)
{
    constexpr std::uint8_t fixedPitch = 0x01;
    const int family = pitchAndFamily & 0xF0;
    constexpr int ffRoman = 0x10, ffModern = 0x30, ffScript = 0x40;
    if ((pitchAndFamily & 0x03) == fixedPitch || family == ffModern)
        return kMono;
    if (family == ffRoman || family == ffScript)
        return kSerif;
    return kSans;
}

} // namespace

QString MapFaceName(const QString &face, std::uint8_t pitchAndFamily)
{
    const QString trimmed = face.trimmed();
    const QString key = trimmed.toLower();
    const QHash<QString, QString> &known = KnownFaces();
    if (const auto it = known.constFind(key); it != known.constEnd())
        return it.value();
    if (const QString base = BaseOfScriptVariant(key); !base.isEmpty())
        return known.value(base);
    if (!trimmed.isEmpty() && IsInstalledFamily(trimmed))
        return trimmed;
    return FaceForPitchAndFamily(pitchAndFamily);
}

static QFont BaseQFont(const TFont &font, qreal pixelSize)
{
    QFont f(MapFaceName(font.FaceName, font.PitchAndFamily));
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
