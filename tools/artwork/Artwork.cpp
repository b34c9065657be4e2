/*
 * Paints the program's pictures in code and returns each as a QImage: button strips, a bar
 * background, a logo strip, the about and splash pictures and the frames of a short animation. For
 * a strip, ButtonStrip draws each named glyph on a transparent square, greys it if disabled, and
 * lets KeyedCell flatten it onto the bar colour with a key colour in place of transparency. Glyph
 * names link the two name lists to the branches of DrawGlyph, and their order sets the cell
 * positions. The larger pictures share DrawSign and TextPath. Nothing is kept between calls except
 * the constant colours.
 */
#include "tools/artwork/Artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <algorithm>
#include <utility>

namespace {

// The program's colours.
const QColor Ink(38, 52, 72);
const QColor Accent(230, 120, 30);
const QColor Paper(252, 252, 248);
const QColor Sky(40, 110, 190);
const QColor SkinBlue(0, 101, 202);   // the about box's own colour

// The size is set in pixels, not points, so lettering keeps its proportion to the picture whatever
// the screen resolution is.
QFont WordFont(int pixelSize, bool bold = true)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// Turns the text into an outline and centres it by the bounds of its visible shape, not by font
// metrics. That is why a single "A" or "?" sits in the middle of its glyph with no allowance for
// ascent or descent.
QPainterPath TextPath(const QString &text, const QFont &font, const QPointF &centre)
{
    QPainterPath p;
    p.addText(0, 0, font, text);
    const QRectF r = p.boundingRect();
    p.translate(centre - r.center());
    return p;
}

// Draws a sheet with its top right corner folded. The outline uses the caller's pen, and the brush
// is left at Paper, so callers set their own brush for whatever they draw next. The fold is 30% of
// the width on both axes, which keeps it at 45 degrees on a tall page.
void Page(QPainter &p, const QRectF &r)
{
    QPainterPath page;
    const qreal fold = r.width() * 0.3;
    page.moveTo(r.topLeft());
    page.lineTo(r.right() - fold, r.top());
    page.lineTo(r.right(), r.top() + fold);
    page.lineTo(r.bottomRight());
    page.lineTo(r.bottomLeft());
    page.closeSubpath();
    p.setBrush(Paper);
    p.drawPath(page);
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

void Magnifier(QPainter &p, const QRectF &r, bool plus)
{
    const QRectF lens(r.left(), r.top(), r.width() * 0.66, r.height() * 0.66);
    p.setBrush(Paper);
    p.drawEllipse(lens);
    // On the diagonal a circle's rim lies about 14.6% in from the corner of its box, so starting
    // 15% in makes the handle meet the lens without a gap.
    p.drawLine(QPointF(lens.right() - lens.width() * 0.15, lens.bottom() - lens.height() * 0.15), r.bottomRight());
    const QPointF c = lens.center();
    const qreal a = lens.width() * 0.25;
    p.drawLine(QPointF(c.x() - a, c.y()), QPointF(c.x() + a, c.y()));
    if (plus)
        p.drawLine(QPointF(c.x(), c.y() - a), QPointF(c.x(), c.y() + a));
}

// The parts are painted back to front: the feed sheet, then the body over its lower edge, then the
// printed sheet over the body. Changing the order would show edges that should be hidden.
void Printer(QPainter &p, const QRectF &r)
{
    const qreal w = r.width(), h = r.height();
    p.setBrush(Paper);
    p.drawRect(QRectF(r.left() + w * 0.25, r.top(), w * 0.5, h * 0.35));
    p.setBrush(QColor(200, 205, 215));
    p.drawRoundedRect(QRectF(r.left(), r.top() + h * 0.3, w, h * 0.4), 2, 2);
    p.setBrush(Paper);
    p.drawRect(QRectF(r.left() + w * 0.2, r.top() + h * 0.6, w * 0.6, h * 0.4));
}

// One glyph in the square r, outlines in the pen's colour.
void DrawGlyph(QPainter &p, const QString &name, const QRectF &r, const QColor &ink, const QColor &accent)
{
    const qreal w = r.width(), h = r.height();
    // Maps fractions of the square to points, so glyphs scale with the button size. For a side of
    // 24 the caller passes the square (1, 1, 22, 22), and at(0.5, 0.5) is (12, 12).
    auto at = [&](qreal fx, qreal fy) { return QPointF(r.left() + fx * w, r.top() + fy * h); };
    const QRectF inner = r.adjusted(w * 0.12, h * 0.12, -w * 0.12, -h * 0.12);
    // The pen grows with the glyph but never drops below 1.5 pixels, which is the width used up to
    // w = 21. Branches that need another pen or brush set it themselves; the rest inherit this pen
    // and an empty brush.
    p.setPen(QPen(ink, std::max(1.5, w / 14), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The names are tested one by one, and a name that matches no branch draws nothing, so a
    // misspelt entry in a glyph list gives an empty cell and no error.
    if (name == u"arrow") {
        QPolygonF a{at(0.3, 0.1), at(0.3, 0.8), at(0.45, 0.65), at(0.58, 0.9), at(0.68, 0.85), at(0.55, 0.6), at(0.75, 0.6)};
        p.setBrush(Paper);
        p.drawPolygon(a);
    } else if (name == u"line") {
        p.drawLine(at(0.15, 0.85), at(0.85, 0.15));
    } else if (name == u"rectangle") {
        p.setBrush(accent.lighter(160));
        p.drawRect(inner.adjusted(0, h * 0.1, 0, -h * 0.1));
    } else if (name == u"ellipse") {
        p.setBrush(accent.lighter(160));
        p.drawEllipse(inner.adjusted(0, h * 0.1, 0, -h * 0.1));
    } else if (name == u"roundrect") {
        p.setBrush(accent.lighter(160));
        p.drawRoundedRect(inner.adjusted(0, h * 0.1, 0, -h * 0.1), w * 0.18, h * 0.18);
    } else if (name == u"curve") {
        QPainterPath c(at(0.1, 0.8));
        c.cubicTo(at(0.3, 0.0), at(0.6, 1.1), at(0.9, 0.2));
        p.drawPath(c);
    } else if (name == u"polygon") {
        QPolygonF poly;
        for (int i = 0; i < 5; ++i) {
            // Starting at -90 degrees puts the first corner at the top, at (0.5, 0.15), because y
            // grows downwards; the others follow in steps of 72 degrees.
            const qreal a = -M_PI / 2 + i * 2 * M_PI / 5;
            poly << at(0.5 + 0.4 * std::cos(a), 0.55 + 0.4 * std::sin(a));
        }
        p.setBrush(accent.lighter(160));
        p.drawPolygon(poly);
    } else if (name == u"text") {
        p.setBrush(ink);
        // The letter is a filled outline, so the pen is switched off; it would otherwise thicken
        // the strokes.
        p.setPen(Qt::NoPen);
        p.drawPath(TextPath(QStringLiteral("A"), WordFont(int(h * 0.8)), r.center()));
    } else if (name == u"image" || name == u"imageedit") {
        p.setBrush(Paper);
        p.drawRect(inner);
        p.setBrush(accent);
        p.drawEllipse(QRectF(at(0.55, 0.22), QSizeF(w * 0.16, h * 0.16)));
        p.setBrush(QColor(70, 150, 80));
        p.drawPolygon(QPolygonF{at(0.14, 0.86), at(0.4, 0.45), at(0.62, 0.86)});
        if (name == u"imageedit") {
            p.setPen(QPen(accent.darker(150), w / 9, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(at(0.55, 0.95), at(0.95, 0.5));
        }
    } else if (name == u"properties") {
        for (int i = 0; i < 3; ++i) {
            const qreal y = 0.25 + i * 0.25;
            p.drawLine(at(0.12, y), at(0.88, y));
            p.setBrush(accent);
            // The knobs sit at 0.3, 0.5 and 0.7 along the three lines, like sliders at different
            // settings.
            p.drawEllipse(at(0.3 + 0.2 * i, y), w * 0.08, h * 0.08);
        }
    } else if (name == u"undo" || name == u"resetundo") {
        QPainterPath c;
        // Qt measures arc angles anticlockwise from three o'clock, so 180 is the left end. The
        // sweep of -250 runs clockwise over the top and stops near the bottom. The arrow head is
        // drawn at the start of the arc, since at(0.12, 0.5) is the middle of inner's left side.
        c.arcMoveTo(inner, 180);
        c.arcTo(inner, 180, -250);
        p.drawPath(c);
        const QPointF tip = at(0.12, 0.5);
        p.drawLine(tip, tip + QPointF(-w * 0.1, -h * 0.16));
        p.drawLine(tip, tip + QPointF(w * 0.16, -h * 0.1));
        if (name == u"resetundo")
            p.drawLine(at(0.35, 0.35), at(0.65, 0.65));
    } else if (name == u"resetoper") {
        p.drawEllipse(inner);
        p.drawLine(at(0.35, 0.35), at(0.65, 0.65));
        p.drawLine(at(0.65, 0.35), at(0.35, 0.65));
    } else if (name == u"zoomin" || name == u"zoomout") {
        Magnifier(p, inner, name == u"zoomin");
    } else if (name == u"list") {
        for (int i = 0; i < 4; ++i) {
            const qreal y = 0.2 + i * 0.2;
            p.drawLine(at(0.3, y), at(0.88, y));
            p.drawPoint(at(0.14, y));
        }
    } else if (name == u"copies") {
        // These rectangles are given by two corner points, while most other branches pass a corner
        // and a size. The second page is drawn later and covers part of the first.
        Page(p, QRectF(at(0.1, 0.08), at(0.62, 0.7)));
        Page(p, QRectF(at(0.38, 0.3), at(0.9, 0.92)));
    } else if (name == u"database") {
        const QRectF top(at(0.18, 0.1), at(0.82, 0.3));
        // The box runs from the middle of the top ellipse to the middle of the bottom one. The top
        // ellipse comes last so that its fill hides the box's upper edge.
        p.setBrush(accent.lighter(150));
        p.drawRect(QRectF(at(0.18, 0.2), at(0.82, 0.82)));
        p.drawEllipse(top.translated(0, h * 0.62));
        p.setBrush(Paper);
        p.drawEllipse(top);
    } else if (name == u"fit") {
        p.drawRect(QRectF(at(0.32, 0.32), at(0.68, 0.68)));
        for (const auto &[fx, fy] : {std::pair{0.1, 0.1}, std::pair{0.9, 0.1}, std::pair{0.1, 0.9}, std::pair{0.9, 0.9}}) {
            const QPointF corner = at(fx, fy);
            // The signs make every arrow point inwards from its corner: positive from the left or
            // top, negative from the right or bottom.
            const qreal dx = (fx < 0.5 ? 1 : -1) * w * 0.2, dy = (fy < 0.5 ? 1 : -1) * h * 0.2;
            p.drawLine(corner, corner + QPointF(dx, 0));
            p.drawLine(corner, corner + QPointF(0, dy));
            p.drawLine(corner, corner + QPointF(dx * 0.8, dy * 0.8));
        }
    } else if (name == u"gallery") {
        for (int i = 0; i < 4; ++i) {
            // i % 3 is 0 for the first and last cell, so the tinted squares lie on one diagonal of
            // the 2 by 2 grid.
            p.setBrush(i % 3 ? Paper : accent.lighter(150));
            p.drawRect(QRectF(at(0.12 + (i % 2) * 0.41, 0.12 + (i / 2) * 0.41), QSizeF(w * 0.34, h * 0.34)));
        }
    } else if (name == u"new") {
        Page(p, QRectF(at(0.18, 0.08), QSizeF(w * 0.6, h * 0.84)));
        // The page outline is already drawn in ink, so changing the pen here colours only the plus
        // sign.
        p.setPen(QPen(accent, w / 9, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(at(0.72, 0.62), at(0.72, 0.94));
        p.drawLine(at(0.56, 0.78), at(0.88, 0.78));
    } else if (name == u"open") {
        p.setBrush(QColor(240, 200, 90));
        p.drawPolygon(QPolygonF{at(0.08, 0.25), at(0.38, 0.25), at(0.45, 0.33), at(0.92, 0.33), at(0.92, 0.85), at(0.08, 0.85)});
    } else if (name == u"import") {
        Page(p, QRectF(at(0.3, 0.08), QSizeF(w * 0.6, h * 0.84)));
        p.setPen(QPen(accent, w / 9, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(at(0.05, 0.55), at(0.55, 0.55));
        p.drawLine(at(0.55, 0.55), at(0.42, 0.42));
        p.drawLine(at(0.55, 0.55), at(0.42, 0.68));
    } else if (name == u"save") {
        p.setBrush(Sky);
        p.drawRoundedRect(inner, 2, 2);
        p.setBrush(Paper);
        p.drawRect(QRectF(at(0.28, 0.12), QSizeF(w * 0.44, h * 0.28)));
        p.drawRect(QRectF(at(0.25, 0.58), QSizeF(w * 0.5, h * 0.3)));
    } else if (name == u"parameters") {
        Page(p, QRectF(at(0.12, 0.08), QSizeF(w * 0.6, h * 0.84)));
        p.setBrush(accent);
        p.drawEllipse(at(0.7, 0.7), w * 0.2, h * 0.2);
        p.setBrush(Paper);
        p.drawEllipse(at(0.7, 0.7), w * 0.07, h * 0.07);
    } else if (name == u"calendar" || name == u"backcard") {
        p.setBrush(Paper);
        p.drawRect(inner);
        p.setBrush(name == u"calendar" ? QColor(200, 50, 50) : Sky);
        p.drawRect(QRectF(inner.topLeft(), QSizeF(inner.width(), inner.height() * 0.25)));
        for (int i = 0; i < 6; ++i)
            p.drawPoint(at(0.28 + (i % 3) * 0.22, 0.55 + (i / 3) * 0.2));
    } else if (name == u"print") {
        Printer(p, inner);
    } else if (name == u"splitprint") {
        Printer(p, inner);
        p.setPen(QPen(accent, w / 12, Qt::DashLine));
        p.drawLine(at(0.5, 0.05), at(0.5, 0.95));
    } else if (name == u"printable") {
        p.setPen(QPen(ink, w / 14, Qt::DashLine));
        p.drawRect(inner);
        p.setPen(QPen(accent, w / 14));
        p.drawRect(inner.adjusted(w * 0.15, h * 0.15, -w * 0.15, -h * 0.15));
    } else if (name == u"description") {
        Page(p, QRectF(at(0.2, 0.08), QSizeF(w * 0.6, h * 0.84)));
        for (int i = 0; i < 3; ++i)
            p.drawLine(at(0.3, 0.45 + i * 0.15), at(0.7, 0.45 + i * 0.15));
    } else if (name == u"preview") {
        QPainterPath eye(at(0.08, 0.5));
        // A quadratic curve reaches halfway to its control point, so the lids pass through 0.275
        // and 0.725 and leave room for the iris, which spans 0.35 to 0.65.
        eye.quadTo(at(0.5, 0.05), at(0.92, 0.5));
        eye.quadTo(at(0.5, 0.95), at(0.08, 0.5));
        p.setBrush(Paper);
        p.drawPath(eye);
        p.setBrush(Sky);
        p.drawEllipse(r.center(), w * 0.15, h * 0.15);
    } else if (name == u"help") {
        p.setBrush(Sky);
        p.drawEllipse(inner);
        p.setPen(Qt::NoPen);
        p.setBrush(Paper);
        p.drawPath(TextPath(QStringLiteral("?"), WordFont(int(h * 0.6)), r.center()));
    } else if (name == u"exit") {
        p.setBrush(QColor(150, 100, 60));
        p.drawRect(QRectF(at(0.12, 0.1), QSizeF(w * 0.42, h * 0.8)));
        p.setPen(QPen(accent, w / 9, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(at(0.45, 0.5), at(0.92, 0.5));
        p.drawLine(at(0.92, 0.5), at(0.78, 0.36));
        p.drawLine(at(0.92, 0.5), at(0.78, 0.64));
    } else if (name == u"moregames") {
        p.setBrush(Paper);
        p.drawRoundedRect(inner, w * 0.15, h * 0.15);
        p.setBrush(ink);
        for (const QPointF &c : {at(0.32, 0.32), at(0.5, 0.5), at(0.68, 0.68)})
            p.drawEllipse(c, w * 0.06, h * 0.06);
    } else if (name == u"tellfriends") {
        p.setBrush(Paper);
        p.drawRect(inner.adjusted(0, h * 0.12, 0, -h * 0.12));
        // The flap starts at the corners of the shortened envelope, so its offset of 0.12 must
        // match the adjustment in the line above.
        p.drawPolyline(QPolygonF{inner.topLeft() + QPointF(0, h * 0.12), at(0.5, 0.55), inner.topRight() + QPointF(0, h * 0.12)});
    } else if (name == u"subscribe") {
        QPainterPath bell(at(0.2, 0.75));
        bell.cubicTo(at(0.3, 0.6), at(0.2, 0.15), at(0.5, 0.15));
        bell.cubicTo(at(0.8, 0.15), at(0.7, 0.6), at(0.8, 0.75));
        bell.closeSubpath();
        p.setBrush(QColor(240, 200, 90));
        p.drawPath(bell);
        p.drawEllipse(at(0.5, 0.85), w * 0.07, h * 0.07);
    }
}

// A picture drawn over the bar colour and then cut to the key colour where it is not covered,
// so that its smoothed edges blend into the bar and not into the key.
QImage KeyedCell(const QImage &drawn, const QColor &bar)
{
    QImage cell(drawn.size(), QImage::Format_RGB32);
    cell.fill(bar);
    {
        // The painter lives in its own block so that it has finished with the cell before the rows
        // are written directly below.
        QPainter p(&cell);
        p.drawImage(0, 0, drawn);
    }
    const QRgb key = StripKeyColor().rgb();
    for (int y = 0; y < cell.height(); ++y) {
        // Reading the rows as QRgb needs a 32-bit format with alpha. Both kinds that arrive here
        // qualify, premultiplied from the drawing and plain from Greyed, and both keep alpha in
        // the same byte.
        const auto *alpha = reinterpret_cast<const QRgb *>(drawn.constScanLine(y));
        auto *out = reinterpret_cast<QRgb *>(cell.scanLine(y));
        for (int x = 0; x < cell.width(); ++x)
            if (qAlpha(alpha[x]) < 96)
                out[x] = key;
    }
    return cell;
}

QImage Greyed(const QImage &drawn)
{
    // Premultiplied colours are already darkened by their alpha, so they are converted first;
    // otherwise soft edges would come out with the wrong grey.
    QImage grey = drawn.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            // Compresses brightness into a pale range: black becomes 150 and white 150 + 85 = 235.
            // The result cannot exceed 255, and alpha is kept so that KeyedCell cuts the same
            // shape as in the other states.
            const int g = 150 + qGray(row[x]) / 3;
            row[x] = qRgba(g, g, g, qAlpha(row[x]));
        }
    }
    return grey;
}

} // namespace

// The position of a name is its cell number in the strip, so inserting or moving one shifts the
// pictures of those after it. Each name has to match a branch of DrawGlyph.
QStringList BigBarGlyphs()
{
    return {QStringLiteral("gallery"),  QStringLiteral("new"),        QStringLiteral("open"),
            QStringLiteral("import"),   QStringLiteral("save"),       QStringLiteral("parameters"),
            QStringLiteral("imageedit"), QStringLiteral("calendar"),  QStringLiteral("print"),
            QStringLiteral("splitprint"), QStringLiteral("printable"), QStringLiteral("description"),
            QStringLiteral("preview"),  QStringLiteral("help"),       QStringLiteral("exit"),
            QStringLiteral("moregames"), QStringLiteral("tellfriends"), QStringLiteral("subscribe")};
}

// The same rule of order holds here. Some glyphs, such as undo and the zoom pair, appear in this
// list and not in the other.
QStringList ToolBarGlyphs()
{
    return {QStringLiteral("arrow"),    QStringLiteral("line"),     QStringLiteral("rectangle"),
            QStringLiteral("ellipse"),  QStringLiteral("roundrect"), QStringLiteral("curve"),
            QStringLiteral("polygon"),  QStringLiteral("text"),     QStringLiteral("image"),
            QStringLiteral("properties"), QStringLiteral("undo"),   QStringLiteral("resetoper"),
            QStringLiteral("resetundo"), QStringLiteral("zoomin"),  QStringLiteral("zoomout"),
            QStringLiteral("list"),     QStringLiteral("copies"),   QStringLiteral("database"),
            QStringLiteral("fit")};
}

// KeyedCell and ButtonStrip both take the key from here, so they cannot disagree. A glyph must not
// use this exact colour, or those pixels would be lost as background.
QColor StripKeyColor() { return QColor(255, 0, 255); }

// Returns one row of square cells, glyph i starting at x = i * side; 19 names at a side of 24 give
// 456x24. The strip is not cleared first, because the cells cover it completely.
QImage ButtonStrip(const QStringList &glyphs, int side, TStripState state)
{
    QImage strip(side * int(glyphs.size()), side, QImage::Format_RGB32);
    QPainter out(&strip);
    const QColor ink = state == TStripState::Hot ? Sky.darker(130) : Ink;
    const QColor accent = state == TStripState::Hot ? Accent.lighter(115) : Accent;
    for (int i = 0; i < glyphs.size(); ++i) {
        QImage drawn(side, side, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        {
            // This block ends the painter before the finished glyph is greyed and flattened.
            QPainter p(&drawn);
            p.setRenderHint(QPainter::Antialiasing);
            if (state == TStripState::Hot) {
                p.setPen(Qt::NoPen);
                // An alpha of 200 is above the cut in KeyedCell, so the highlight survives as a
                // solid tint mixed with the bar colour, and the key shows only outside its rounded
                // corners.
                p.setBrush(QColor(255, 230, 160, 200));
                p.drawRoundedRect(QRectF(0.5, 0.5, side - 1, side - 1), side / 6.0, side / 6.0);
            }
            // One pixel is kept free on each side, so that wide pens have some room before the
            // cell's edge.
            DrawGlyph(p, glyphs[i], QRectF(1, 1, side - 2, side - 2), ink, accent);
        }
        if (state == TStripState::Disabled)
            drawn = Greyed(drawn);
        out.drawImage(i * side, 0, KeyedCell(drawn, QColor(222, 230, 238)));
    }
    // The painter must release the strip before a pixel is set directly.
    out.end();
    // The loader takes the bottom-left pixel as the key colour: keep it free of any glyph.
    strip.setPixel(0, side - 1, StripKeyColor().rgb());
    return strip;
}

// The gradient runs from top to bottom and all 16 columns are alike, so the picture can be
// repeated sideways without a seam.
QImage BarBackground(int height)
{
    QImage bar(16, height, QImage::Format_RGB32);
    QPainter p(&bar);
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, QColor(64, 84, 108));
    g.setColorAt(1, QColor(36, 50, 70));
    p.fillRect(bar.rect(), g);
    return bar;
}

// Three cells of 143x46 side by side: normal, brighter, and pressed, which is moved and has a
// darker lower edge. The area around the badges stays transparent.
QImage LogoPanelStrip()
{
    const int w = 143, h = 46;
    QImage strip(3 * w, h, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (int cell = 0; cell < 3; ++cell) {
        const qreal shift = cell == 2 ? 1.0 : 0.0;   // pressed: one pixel down and right
        // The margins of 4 and 5 pixels leave room for the shift and the outline: the pressed
        // badge ends at x = 140 in its cell, and half the 1.5 pixel pen still fits before 143.
        const QRectF badge(cell * w + 4 + shift, 5 + shift, w - 8, h - 10);
        QLinearGradient g(badge.topLeft(), badge.bottomLeft());
        const QColor top = cell == 1 ? QColor(255, 170, 80) : QColor(240, 140, 50);
        g.setColorAt(0, top);
        g.setColorAt(1, top.darker(cell == 2 ? 150 : 125));
        p.setPen(QPen(QColor(255, 255, 255, 220), 1.5));
        p.setBrush(g);
        p.drawRoundedRect(badge, 14, 14);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(TextPath(QStringLiteral("Tessaro"), WordFont(24), badge.center()));
    }
    // Painting is done in the premultiplied format; the painter is ended first, then the caller
    // receives plain ARGB32.
    p.end();
    return strip.convertToFormat(QImage::Format_ARGB32);
}

// The program's sign: three cards fanned out beside the name.
static void DrawSign(QPainter &p, const QPointF &cards, const QPointF &name)
{
    for (int i = 0; i < 3; ++i) {
        p.save();
        // The cards turn about this point, which lies 16 pixels below their lower edge, so they
        // spread at the top like a hand of cards at -20, 0 and 20 degrees. Save and restore keep
        // one card's transform from adding to the next.
        p.translate(cards);
        p.rotate(-20 + 20 * i);
        p.setPen(QPen(Ink, 2));
        p.setBrush(i == 1 ? Accent : Paper);
        p.drawRoundedRect(QRectF(-22, -80, 44, 64), 5, 5);
        p.restore();
    }
    p.setPen(Qt::NoPen);
    // The name is white, so the caller has to fill a darker background before drawing the sign.
    p.setBrush(Qt::white);
    p.drawPath(TextPath(QStringLiteral("Tessaro"), WordFont(44), name));
}

QImage AboutLogo()
{
    QImage logo(300, 120, QImage::Format_RGB32);
    logo.fill(SkinBlue);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    // The cards' pivot is at (60, 100), so the upright middle card covers y from 20 to 84; the
    // name is centred at (200, 60).
    DrawSign(p, QPointF(60, 100), QPointF(200, 60));
    return logo;
}

QImage SplashPicture()
{
    QImage splash(480, 300, QImage::Format_RGB32);
    QPainter p(&splash);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient spans the full height, from a lighter to a darker shade of the about box's
    // colour, and is painted first because it covers the whole picture.
    QLinearGradient g(0, 0, 0, splash.height());
    g.setColorAt(0, SkinBlue.lighter(120));
    g.setColorAt(1, SkinBlue.darker(160));
    p.fillRect(splash.rect(), g);
    DrawSign(p, QPointF(150, 140), QPointF(290, 100));
    p.setPen(QColor(255, 255, 255, 210));
    p.setFont(WordFont(16, false));
    p.drawText(QRectF(0, 190, splash.width(), 40), Qt::AlignCenter,
               QStringLiteral("Cards, labels and more for home and office"));
    p.setPen(QPen(Accent, 3));
    // The line from 140 to 340 is centred on the 480 pixel width and lies 5 pixels below the
    // slogan's box, which ends at 230.
    p.drawLine(QPointF(140, 235), QPointF(340, 235));
    return splash;
}

QImage VideoFrame(int index, int count)
{
    // Turns the frame number into a time from 0 to 1: with 11 frames, index 5 gives 0.5. A count
    // of 1 would divide by zero, so it goes straight to the finished picture.
    const qreal t = count > 1 ? qreal(index) / (count - 1) : 1.0;
    QImage frame(640, 480, QImage::Format_RGB32);
    frame.fill(Qt::black);
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(QPointF(320, 240), 320);
    // The glow's strength follows the time, so the first frame has none and the last has it in
    // full.
    glow.setColorAt(0, QColor(0, 60, 120, int(255 * t)));
    glow.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(frame.rect(), glow);
    // Three cards fly in and fan out.
    for (int i = 0; i < 3; ++i) {
        // Each card starts 0.125 later than the one before, since 0.2 / 1.6 = 0.125. The first
        // runs from t = 0 to 0.625 and the third from 0.25 to 0.875, so all three are at rest
        // before the last frame.
        const qreal k = std::clamp(t * 1.6 - i * 0.2, 0.0, 1.0);
        p.save();
        // The pivot rises from y = 600 to 300 as k goes from 0 to 1, and the angle grows with the
        // same k, so the cards start upright and open while they move.
        p.translate(320, 300 + (1 - k) * 300);
        p.rotate((-25 + 25 * i) * k);
        p.setPen(QPen(Qt::white, 3));
        p.setBrush(i == 1 ? Accent : Paper);
        p.drawRoundedRect(QRectF(-60, -200, 120, 170), 12, 12);
        p.restore();
    }
    // The name stays invisible for the first half and then fades in: t = 0.75 gives 0.5, an alpha
    // of 127, and t = 1 gives 255.
    const qreal fade = std::clamp(t * 2 - 1, 0.0, 1.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, int(255 * fade)));
    p.drawPath(TextPath(QStringLiteral("Tessaro"), WordFont(64), QPointF(320, 400)));
    return frame;
}
