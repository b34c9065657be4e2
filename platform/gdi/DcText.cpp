// Device context: text output and measuring.
#include "platform/gdi/Dc.h"
#include "platform/gdi/MetafileRecorder.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHashFunctions>
#include <QRawFont>
#include <QPainter>
#include <QTextLayout>
#include <atomic>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace {

// Work of characters turned into outlines: a fixed part and the square of the em in device
// pixels, whether or not the glyph is seen, because the whole outline is built and scanned.
qint64 OutlineWork(const QString &text, double deviceEm)
{
    const double em = std::min(std::abs(deviceEm), 1e6);
    return qint64(text.size()) * (256 + qint64(em * em));
}

double DeviceEm(const QFont &font, const QTransform &toDevice)
{
    const double scaleX = std::hypot(toDevice.m11(), toDevice.m12()), scaleY = std::hypot(toDevice.m21(), toDevice.m22());
    // A stretched font widens every glyph by its stretch factor on top of the transform.
    const double stretch = font.stretch() > 100 ? font.stretch() / 100.0 : 1.0;
    return font.pixelSize() * std::max(scaleX * stretch, scaleY);
}

struct TFontCache;

struct TTextLayout {
    const TFontCache *Cached = nullptr;
    QFont Font;
    QRawFont Raw;
    qreal Width = 0;   // advance of the whole text, logical units
    qreal Ascent = 0;
    qreal Descent = 0;
    QVector<qreal> Offsets; // start of each character from the reference point
};

// Texts drawn again and again (the lines of a layer at every repaint) are shaped once: the
// glyphs the text layout finds for them are drawn as a glyph run, at the places the painter's own
// text drawing would give them, which spares the shaping that costs a good part of drawing a
// line. A text is shaped at its second drawing, so texts drawn once cost nothing more; the texts
// kept by all fonts of a thread are bounded.
class TShapedTexts {
public:
    TShapedTexts() = default;
    TShapedTexts(const TShapedTexts &) = delete;
    TShapedTexts &operator=(const TShapedTexts &) = delete;
    ~TShapedTexts() { Clear(); }

    // The glyphs of the text at their advances from the start of its baseline, or null where the
    // painter should shape the text itself (the first drawing, texts the run cannot stand for).
    const QGlyphRun *Run(const QFont &font, const QString &text)
    {
        constexpr qsizetype longestText = 512;
        if (text.size() < 2 || text.size() > longestText)
            return nullptr;
        if (const auto it = FTexts.find(text); it != FTexts.end()) {
            TEntry &entry = it->second;
            if (!entry.Shaped) {
                entry.Shaped = true;
                entry.Run = Shape(font, text);
            }
            return entry.Run ? &*entry.Run : nullptr;
        }
        constexpr size_t maxTexts = 1024;
        constexpr qsizetype maxCharacters = 1 << 18;
        if (FTexts.size() >= maxTexts || CharactersKept() + text.size() > maxCharacters)
            Clear();
        if (CharactersKept() + text.size() <= maxCharacters) {
            FTexts.emplace(text, TEntry());
            CharactersKept() += text.size();
        }
        return nullptr;
    }

private:
    struct TEntry {
        bool Shaped = false;
        std::optional<QGlyphRun> Run;
    };
    std::unordered_map<QString, TEntry> FTexts;

    // The characters of the texts kept by every font of the thread, seen or shaped: a text's run
    // has no more glyphs than it has characters.
    static qsizetype &CharactersKept()
    {
        thread_local qsizetype kept = 0;
        return kept;
    }

    void Clear()
    {
        for (const auto &entry : FTexts)
            CharactersKept() -= entry.first.size();
        FTexts.clear();
    }

    // Only text the run gives exactly as the painter would: left to right in one face, without
    // controls, soft hyphens or decorations. Without a character of a script written right to
    // left, the painter's automatic direction is left to right.
    static std::optional<QGlyphRun> Shape(const QFont &font, const QString &text)
    {
        if (font.underline() || font.strikeOut() || font.overline())
            return std::nullopt;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0xAD || u >= 0x0590)
                return std::nullopt;
        }
        QTextLayout layout(text, font);
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        if (!line.isValid())
            return std::nullopt;
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (runs.size() != 1 || runs.front().glyphIndexes().isEmpty())
            return std::nullopt;
        QGlyphRun run = runs.front();
        QList<QPointF> positions = run.positions();
        const QPointF start(0, line.ascent());
        if (positions.front() != start || run.isRightToLeft())
            return std::nullopt;
        for (QPointF &p : positions)
            p -= start;
        run.setPositions(positions);
        return run;
    }
};

// The Qt fonts of the logical fonts used lately: pages draw many texts in a few fonts, and
// building a font with its metrics costs more than drawing a short text. The escapement is not
// part of a font here (the text is turned by the transform), so text along a path, turned at
// every character, reuses one font and its metrics for all its angles.
//
// Single characters drawn turned (text along a path) go through a raw font of their own per
// escapement: the font engine keeps the glyphs of only a few turns, so characters at many angles
// would have every glyph rendered again at every drawing.
struct TFontCache {
    QFont Font;
    std::optional<QFontMetricsF> Metrics;
    QRawFont Raw;
    mutable std::unordered_map<int, QRawFont> Turned;   // by escapement
    // The advances of texts measured lately: a repaint measures the same lines again (for their
    // alignment and cell), and a layout measures the same letters many times; measuring shapes
    // the text, which costs as much as drawing it.
    mutable std::unordered_map<QString, qreal> Advances;

    qreal Advance(const QString &text) const
    {
        constexpr size_t maxTexts = 4096;
        if (const auto it = Advances.find(text); it != Advances.end())
            return it->second;
        if (Advances.size() >= maxTexts)
            Advances.clear();
        const qreal width = Metrics->horizontalAdvance(text);
        Advances.emplace(text, width);
        return width;
    }

    // Advance(QString(c)), kept by character: a layout along a path measures each letter.
    mutable std::unordered_map<char16_t, qreal> CharAdvances;
    mutable TShapedTexts Shaped;

    qreal CharAdvance(QChar c) const
    {
        if (const auto it = CharAdvances.find(c.unicode()); it != CharAdvances.end())
            return it->second;
        const qreal width = Advance(QString(c));
        if (CharAdvances.size() >= 4096)
            CharAdvances.clear();
        CharAdvances.emplace(c.unicode(), width);
        return width;
    }
};

struct TFontKeyHash {
    size_t operator()(const TFont &f) const
    {
        return qHashMulti(0, f.FaceName, f.Height, f.Width, f.Weight, f.Italic, f.Underline, f.StrikeOut, f.CharSet,
                          f.OutPrecision, f.ClipPrecision, f.Quality, f.PitchAndFamily);
    }
};

std::atomic<qint64> FontsMadeCount{0};

const TFontCache &CachedFont(const TFont &font)
{
    constexpr size_t maxFonts = 256;
    thread_local std::unordered_map<TFont, TFontCache, TFontKeyHash> cache;
    TFont key = font;
    key.Escapement = key.Orientation = 0;
    if (const auto it = cache.find(key); it != cache.end())
        return it->second;
    if (cache.size() >= maxFonts)
        cache.clear();
    TFontCache &made = cache[key];
    made.Font = ToQFont(key);
    made.Metrics.emplace(made.Font);
    made.Raw = QRawFont::fromFont(made.Font);
    ++FontsMadeCount;
    return made;
}

// The raw font of a turned single character. A pixel size a millionth of a pixel apart per
// escapement gives it an engine of its own; the glyphs are rendered at the same 1/64-pixel size.
QRawFont TurnedRawFont(const TFont &font)
{
    const TFontCache &cached = CachedFont(font);
    const int escapement = font.Escapement % 3600;
    if (escapement == 0 || !cached.Raw.isValid())
        return cached.Raw;
    if (const auto it = cached.Turned.find(escapement); it != cached.Turned.end())
        return it->second;
    QRawFont turned = cached.Raw;
    turned.setPixelSize(cached.Raw.pixelSize() + 1e-6 * double(cached.Turned.size() + 1));
    cached.Turned.emplace(escapement, turned);
    ++FontsMadeCount;
    return turned;
}

} // namespace

QVector<int> JustificationExtras(const QString &text, int breakExtra, int breakCount)
{
    QVector<int> extras(text.size(), 0);
    if (breakCount <= 0 || breakExtra == 0)
        return extras;
    qint64 k = 0;
    for (int i = 0; i < text.size() && k < breakCount; ++i)
        if (text[i] == QLatin1Char(' ')) {
            extras[i] = int(qint64(breakExtra) * (k + 1) / breakCount - qint64(breakExtra) * k / breakCount);
            ++k;
        }
    return extras;
}

namespace {

TTextLayout LayOut(const TFont &font, const QString &text, const QVector<int> *dx, int charExtra,
                   const QVector<int> &breakExtras = {})
{
    TTextLayout l;
    const TFontCache &cached = CachedFont(font);
    l.Cached = &cached;
    l.Font = cached.Font;
    l.Raw = cached.Raw;
    const QFontMetricsF &m = *cached.Metrics;
    l.Ascent = m.ascent();
    l.Descent = m.descent();
    if (dx && dx->size() >= text.size()) {
        l.Offsets.reserve(text.size());
        qreal x = 0;
        for (int i = 0; i < text.size(); ++i) {
            l.Offsets.append(x);
            x += (*dx)[i];
        }
        l.Width = x;
    } else if (charExtra != 0 || !breakExtras.isEmpty()) {
        l.Offsets.reserve(text.size());
        qreal x = 0;
        for (int i = 0; i < text.size(); ++i) {
            l.Offsets.append(x);
            x += m.horizontalAdvance(text[i]) + charExtra + (i < breakExtras.size() ? breakExtras[i] : 0);
        }
        l.Width = x;
    } else {
        l.Width = cached.Advance(text);
    }
    return l;
}

// Characters at given advances in one glyph run, without shaping each character on its own.
bool DrawPlacedGlyphs(QPainter &painter, const TTextLayout &l, QPointF origin, const QString &text)
{
    const QRawFont &raw = l.Raw;
    if (!raw.isValid())
        return false;
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    if (glyphs.size() != text.size())
        return false;
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    for (int i = 0; i < glyphs.size(); ++i)
        positions.append(origin + QPointF(l.Offsets[i], 0));
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    run.setUnderline(l.Font.underline());
    run.setStrikeOut(l.Font.strikeOut());
    painter.drawGlyphRun(QPointF(0, 0), run);
    return true;
}

// False when the font has no glyph for the character: the text layout then finds it in another
// face, as for any text.
bool DrawSingleGlyph(QPainter &painter, const TTextLayout &l, const TFont &font, QPointF origin, const QString &text)
{
    if (!l.Raw.isValid() || !l.Raw.supportsCharacter(text[0]))
        return false;
    TTextLayout one = l;
    one.Offsets = {0};
    one.Raw = TurnedRawFont(font);
    return DrawPlacedGlyphs(painter, one, origin, text);
}

} // namespace

qint64 TDc::FontsMade() { return FontsMadeCount.load(); }

QVector<int> TDc::BreakExtras(const QString &text) const
{
    if (FState.BreakCount <= 0 || FState.BreakExtra == 0)
        return {};
    return JustificationExtras(text, FState.BreakExtra, FState.BreakCount);
}

QSize TDc::TextExtent(const QString &text) const
{
    const TTextLayout l = LayOut(FState.Font, text, nullptr, FState.CharExtra, BreakExtras(text));
    return QSize(int(std::lround(l.Width)), int(std::lround(l.Ascent + l.Descent)));
}

QVector<int> TDc::CharWidths(const QString &text) const
{
    QVector<int> widths;
    widths.reserve(text.size());
    if (FState.CharExtra != 0 || (FState.BreakCount > 0 && FState.BreakExtra != 0)) {
        for (const QChar c : text)
            widths.append(TextExtent(QString(c)).width());
        return widths;
    }
    // Without extra spacing a text's extent is its advance (LayOut).
    const TFontCache &cached = CachedFont(FState.Font);
    for (const QChar c : text)
        widths.append(int(std::lround(cached.CharAdvance(c))));
    return widths;
}

TTextMetric TDc::TextMetrics() const { return MeasureFont(FState.Font); }

// Where the text's baseline starts, measured along the text direction from the reference point.
static QPointF AlignmentOffset(int align, const TTextLayout &l)
{
    qreal x = 0, y = 0;
    const int horizontal = align & taCenter;
    if (horizontal == taCenter)
        x = -l.Width / 2;
    else if (horizontal == taRight)
        x = -l.Width;
    const int vertical = align & taBaseline;
    if (vertical == taBaseline)
        y = 0;
    else if (vertical == taBottom)
        y = -l.Descent;
    else
        y = l.Ascent;
    return QPointF(x, y);
}

static QTransform LinearPart(const QTransform &t) { return QTransform(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0); }

QTransform TDc::TextLinear(TGraphicsMode mode) const
{
    if (mode != gmCompatible)
        return LinearPart(LogicalToDevice());
    // The picture's own axes (page and world) give the text its size only; where a played
    // picture lands (the base transform) applies whole, so a turned picture turns its text.
    const QTransform inner = LinearPart(FState.World * PageTransform());
    QTransform upright;
    if (std::abs(inner.m12()) < 1e-9 && std::abs(inner.m21()) < 1e-9)
        upright = QTransform::fromScale(std::abs(inner.m11()), std::abs(inner.m22()));
    else if (inner.determinant() < 0)
        upright = QTransform::fromScale(1, -1) * inner;
    else
        upright = inner;
    return upright * LinearPart(FState.Base);
}

// Logical text space (origin at the reference point, x along the text, y down) -> device.
static QTransform TextToDevice(const QTransform &linear, const QPointF &deviceReference, int escapement)
{
    QTransform rotate;
    rotate.rotate(-(escapement / 10.0));
    return rotate * linear * QTransform::fromTranslate(deviceReference.x(), deviceReference.y());
}

QPainterPath TDc::TextPath(int x, int y, const QString &text) const
{
    const TTextLayout l = LayOut(FState.Font, text, nullptr, FState.CharExtra, BreakExtras(text));
    const QPointF o = AlignmentOffset(FState.TextAlign, l);
    QPainterPath path;
    if (l.Offsets.isEmpty()) {
        path.addText(o, l.Font, text);
    } else {
        for (int i = 0; i < text.size(); ++i)
            path.addText(o + QPointF(l.Offsets[i], 0), l.Font, QString(text[i]));
    }
    QTransform t;
    t.translate(x, y);
    t.rotate(-FState.Font.Escapement / 10.0);
    return t.map(path);
}

void TDc::TextOut(int x, int y, const QString &text) { ExtTextOut(x, y, 0, nullptr, text, nullptr); }

void TDc::ExtTextOut(int x, int y, std::uint32_t options, const QRect *rect, const QString &text,
                     const QVector<int> *dx)
{
    ExtTextOut(x, y, options, rect, text, dx, FState.GraphicsMode);
}

void TDc::ExtTextOut(int x, int y, std::uint32_t options, const QRect *rect, const QString &text,
                     const QVector<int> *dx, TGraphicsMode mode)
{
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        FRecorder->WriteText(x, y, options, rect, text, dx, mode);
    }
    DrawTextAt(x, y, text, dx, options, rect, mode);
}

void TDc::DrawTextAt(int x, int y, const QString &text, const QVector<int> *dx, std::uint32_t options,
                     const QRect *rect, TGraphicsMode mode)
{
    const bool updateCP = (FState.TextAlign & taUpdateCP) != 0;
    const QPoint reference = updateCP ? FState.Position : QPoint(x, y);
    const TTextLayout l = LayOut(FState.Font, text, dx, FState.CharExtra, BreakExtras(text));
    const QPointF o = AlignmentOffset(FState.TextAlign & ~taUpdateCP, l);
    if (updateCP) {
        // The position moves along the text as drawn by its advance: on the device, then back to
        // logical units (upright text on a flipped axis runs against that axis).
        const double a = FState.Font.Escapement / 10.0 * M_PI / 180.0;
        const int adv = int(std::lround(l.Width));
        const int h = FState.TextAlign & taCenter;
        const QTransform glyphs = TextLinear(mode);
        const QTransform logical = LinearPart(LogicalToDevice());
        bool invertible = false;
        const QTransform back = logical.inverted(&invertible);
        if (h != taCenter && invertible) {
            const double along = h == taRight ? -adv : adv;
            const QPointF delta = back.map(glyphs.map(QPointF(along * std::cos(a), -along * std::sin(a))));
            auto clamp = [](double v) { return int(std::lround(std::clamp(v, -double(1 << 26), double(1 << 26)))); };
            FState.Position = reference + QPoint(clamp(delta.x()), clamp(delta.y()));
        }
    }
    const QTransform toDevice = TextToDevice(TextLinear(mode), LogicalToDevice().map(QPointF(reference)),
                                             FState.Font.Escapement);
    QPainterPath textPath;
    const bool needPath = FPathOpen;
    // Outlines cost per character whatever the size; drawn text covers its cell.
    if (needPath && !SpendWork(OutlineWork(text, DeviceEm(l.Font, toDevice))))
        return;
    if (needPath) {
        if (l.Offsets.isEmpty())
            textPath.addText(o, l.Font, text);
        else
            for (int i = 0; i < text.size(); ++i)
                textPath.addText(o + QPointF(l.Offsets[i], 0), l.Font, QString(text[i]));
        textPath = toDevice.map(textPath);
    }
    if (FPathOpen) {
        AddToPath(textPath, false);
        return;
    }
    const QRectF cell(o.x(), o.y() - l.Ascent, l.Width, l.Ascent + l.Descent);
    if (FRecorder) {
        NoteBounds(toDevice.mapRect(cell));
        if (rect && (options & etoOpaque))
            NoteBounds(QRectF(ToDeviceRect(rect->left(), rect->top(), rect->right() + 1, rect->bottom() + 1)));
        return;
    }
    if (!SpendWork(text.size() + AreaWithin(toDevice.mapRect(cell))) || !PreparePaint())
        return;
    // Only a clipping rectangle needs the painter's state saved; everything else is reset below.
    const bool clipped = rect && (options & etoClipped);
    if (clipped)
        FPainter->save();
    FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (rect && (options & (etoOpaque | etoClipped))) {
        const QRect d = ToDeviceRect(rect->left(), rect->top(), rect->right() + 1, rect->bottom() + 1);
        if (options & etoOpaque)
            FPainter->fillRect(d, ColorRefToQColor(FState.BkColor));
        if (options & etoClipped)
            FPainter->setClipRect(d, FPainter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    if (options & etoGlyphIndex) {
        // Glyph indices belong to the writer's font, which is not here; nothing is drawn.
        if (clipped)
            FPainter->restore();
        return;
    }
    // Very large or strongly distorted glyphs go through outlines: the glyph cache of the font
    // engine is made for text sizes, not for posters or degenerate transforms.
    const double scaleX = std::hypot(toDevice.m11(), toDevice.m12()), scaleY = std::hypot(toDevice.m21(), toDevice.m22());
    const double deviceEm = DeviceEm(l.Font, toDevice);
    const bool outlined =
        deviceEm > 400 || std::min(scaleX, scaleY) < 0.02 || std::max(scaleX, scaleY) / std::min(scaleX, scaleY) > 20;
    // Upright text moved by whole pixels, placed character by character or not, draws its glyphs
    // at the moved place as they would be drawn moved by the painter; changing the painter's
    // transform and smoothing for every line makes it set up its pen again, which costs a line a
    // good part of its drawing. Smoothing plays no part in drawing cached glyphs; underlines and
    // strike-outs are lines, which it does change.
    const bool shifted = !outlined && toDevice.type() <= QTransform::TxTranslate
                         && toDevice.dx() == std::floor(toDevice.dx()) && toDevice.dy() == std::floor(toDevice.dy())
                         && !l.Font.underline() && !l.Font.strikeOut() && PainterBase().type() == QTransform::TxNone
                         && FPainter->transform().type() == QTransform::TxNone;
    const QPointF shift = shifted ? QPointF(toDevice.dx(), toDevice.dy()) : QPointF();
    if (!shifted)
        FPainter->setTransform(toDevice * PainterBase());
    if (FState.BkMode == bmOpaque && !(rect && (options & etoOpaque)))
        FPainter->fillRect(cell.translated(shift), ColorRefToQColor(FState.BkColor));
    if (!FPainter->testRenderHint(QPainter::TextAntialiasing))
        FPainter->setRenderHint(QPainter::TextAntialiasing, true);
    if (!shifted)
        FPainter->setRenderHint(QPainter::Antialiasing, true);
    // A font or pen set again marks the painter's state changed, which costs every line of a
    // text as much as a good part of its drawing.
    if (FPainter->font() != l.Font)
        FPainter->setFont(l.Font);
    // The text pen of the last colour is kept: a pen made for every line costs an allocation,
    // and one the painter holds already compares at once.
    thread_local QColor textPenColor;
    thread_local QPen textPen;
    if (const QColor pen = ColorRefToQColor(FState.TextColor); pen != textPenColor || FPainter->pen() != textPen) {
        if (pen != textPenColor) {
            textPenColor = pen;
            textPen = QPen(pen);
        }
        if (FPainter->pen() != textPen)
            FPainter->setPen(textPen);
    }
    if (outlined) {
        if (!SpendWork(OutlineWork(text, deviceEm))) {
            FPainter->setTransform(PainterBase());
            FPainter->setRenderHint(QPainter::Antialiasing, false);
            if (clipped) {
                FPainter->restore();
                FClipDirty = true;
            }
            return;
        }
        QPainterPath outline;
        if (l.Offsets.isEmpty())
            outline.addText(o, l.Font, text);
        else
            for (int i = 0; i < text.size(); ++i)
                outline.addText(o + QPointF(l.Offsets[i], 0), l.Font, QString(text[i]));
        FPainter->fillPath(outline, ColorRefToQColor(FState.TextColor));
    } else if (l.Offsets.isEmpty()) {
        // A single character needs no shaping: its glyph goes straight through the raw font,
        // which spares the text layout of every character of text along a path.
        if (text.size() == 1 && DrawSingleGlyph(*FPainter, l, FState.Font, o + shift, text)) {
        } else if (const QGlyphRun *run = shifted && FPainter->layoutDirection() != Qt::RightToLeft
                                              ? l.Cached->Shaped.Run(l.Font, text)
                                              : nullptr;
                   run && std::abs(o.x() + shift.x()) < (1 << 20) && std::abs(o.y() + shift.y()) < (1 << 20)) {
            // The painter's text drawing starts the glyphs at the reference point cut to its
            // 1/64-pixel grid; the run's advances lie on that grid, so each glyph lands where
            // it would.
            auto onGrid = [](qreal v) { return std::trunc(v * 64) / 64; };
            FPainter->drawGlyphRun(QPointF(onGrid(o.x() + shift.x()), onGrid(o.y() + shift.y())), *run);
        } else {
            FPainter->drawText(o + shift, text);
        }
    } else if (DrawPlacedGlyphs(*FPainter, l, o + shift, text)) {
    } else {
        for (int i = 0; i < text.size(); ++i)
            FPainter->drawText(o + shift + QPointF(l.Offsets[i], 0), QString(text[i]));
    }
    if (!shifted) {
        FPainter->setTransform(PainterBase());
        FPainter->setRenderHint(QPainter::Antialiasing, false);
    }
    if (clipped) {
        FPainter->restore();
        FClipDirty = true;
    }
}
