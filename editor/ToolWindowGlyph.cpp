/*
 * Draws each button picture with painter calls in a 16 x 16 coordinate space and returns it as an
 * icon. The same drawing is rendered at scale 1 and 2 through the painter's scaling, so Draw deals
 * with the logical size alone. Coordinates ending in .5 centre the one-unit outlines on whole
 * pixels. Nothing is cached: each call paints again.
 */
#include "editor/ToolWindowGlyph.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

const QColor Ink(0x20, 0x30, 0x60);
const QColor Paper(Qt::white);
const QColor Shade(0x7F, 0xA8, 0xD8);

void DrawSheet(QPainter &p, const QRectF &r, const QColor &fill)
{
    p.setPen(QPen(Ink, 1));
    p.setBrush(fill);
    p.drawRect(r);
}

// y grows downwards, so the base of the head lies 3 below the tip for an up arrow and 3 above it
// for a down arrow; d carries that sign.
void DrawArrow(QPainter &p, QPointF tip, bool up)
{
    const qreal d = up ? 1 : -1;
    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(tip + QPointF(-3, 3 * d));
    head.lineTo(tip + QPointF(3, 3 * d));
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x80, 0x20));
    p.drawPath(head);
    // The shaft joins the base of the head. fillRect takes the top edge, so a down arrow starts 6
    // above the tip: 3 for the shaft and 3 for the head.
    p.fillRect(QRectF(tip.x() - 1, up ? tip.y() + 3 : tip.y() - 6, 2, 3), QColor(0x20, 0x80, 0x20));
}

void DrawSideNumber(QPainter &p, const QRectF &r, const QString &number, bool shaded)
{
    DrawSheet(p, r, shaded ? Shade : Paper);
    QFont f = p.font();
    f.setPixelSize(8);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Ink);
    p.drawText(r, Qt::AlignCenter, number);
}

void Draw(QPainter &p, TToolGlyph glyph)
{
    switch (glyph) {
    case TToolGlyph::Delete:
        p.setPen(QPen(QColor(0xC0, 0x20, 0x20), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        break;
    case TToolGlyph::Copy:
        DrawSheet(p, QRectF(1.5, 1.5, 8, 10), Paper);
        DrawSheet(p, QRectF(6.5, 4.5, 8, 10), Paper);
        break;
    case TToolGlyph::Paste:
        DrawSheet(p, QRectF(1.5, 2.5, 10, 12), QColor(0xC8, 0xA0, 0x60));
        p.fillRect(QRectF(4, 1, 5, 3), Ink);
        DrawSheet(p, QRectF(6.5, 6.5, 8, 8), Paper);
        break;
    case TToolGlyph::ToBack:
        // Drawing order makes the stacking: the sheet drawn last covers the other, the plain one
        // here and the shaded one in ToFront.
        DrawSheet(p, QRectF(5.5, 5.5, 9, 9), Shade);
        DrawSheet(p, QRectF(1.5, 1.5, 9, 9), Paper);
        DrawArrow(p, QPointF(12.5, 4.5), false);
        break;
    case TToolGlyph::ToFront:
        DrawSheet(p, QRectF(1.5, 1.5, 9, 9), Paper);
        DrawSheet(p, QRectF(5.5, 5.5, 9, 9), Shade);
        DrawArrow(p, QPointF(3.5, 11.5), true);
        break;
    case TToolGlyph::Rotate: {
        p.setPen(QPen(Ink, 2, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree, counter-clockwise from three o'clock. The arc runs
        // from the top through left and bottom to the right, leaving the upper right quarter open
        // for the head.
        p.drawArc(QRectF(2.5, 2.5, 11, 11), 90 * 16, 270 * 16);
        QPainterPath head;
        head.moveTo(8, 0.5);
        head.lineTo(12, 3);
        head.lineTo(8, 5.5);
        head.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(Ink);
        p.drawPath(head);
        break;
    }
    case TToolGlyph::MakeCopies:
        // The 6-wide squares start at 1.5 and 8.5, which leaves a gap of 1 between them.
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col)
                DrawSheet(p, QRectF(1.5 + col * 7, 1.5 + row * 7, 6, 6), row == 0 && col == 0 ? Shade : Paper);
        break;
    case TToolGlyph::BothSides:
        DrawSideNumber(p, QRectF(0.5, 3.5, 7, 9), QStringLiteral("1"), false);
        DrawSideNumber(p, QRectF(8.5, 3.5, 7, 9), QStringLiteral("2"), false);
        break;
    case TToolGlyph::FirstSide: DrawSideNumber(p, QRectF(3.5, 1.5, 9, 13), QStringLiteral("1"), false); break;
    case TToolGlyph::SecondSide: DrawSideNumber(p, QRectF(3.5, 1.5, 9, 13), QStringLiteral("2"), true); break;
    }
}

QPixmap GlyphPixmap(TToolGlyph glyph, int scale)
{
    QPixmap pixmap(16 * scale, 16 * scale);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    Draw(p, glyph);
    p.end();
    // Set only after painting: a painter opened on a pixmap with ratio 2 would scale by it as
    // well, doubling p.scale. The 32 x 32 pixmap then counts as 16 x 16.
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

}  // namespace

QIcon ToolWindowGlyph(TToolGlyph glyph)
{
    QIcon icon;
    for (int scale : {1, 2})
        icon.addPixmap(GlyphPixmap(glyph, scale));
    return icon;
}
