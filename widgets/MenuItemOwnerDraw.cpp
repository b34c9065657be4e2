/*
 * Paints the rows of a QMenu in a given font and two colours, as a style laid over the normal one.
 * Qt first asks sizeFromContents for the size of each row and later calls drawControl, which hands
 * menu rows to DrawItem and leaves other elements to the base style. Measuring and drawing split
 * and strip the text in the same way and share the same indent and shortcut room, so a change to
 * one must be matched in the other.
 */
#include "widgets/MenuItemOwnerDraw.h"

#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>

#include <algorithm>
#include <cmath>

TMenuItemOwnerDraw::TMenuItemOwnerDraw(const QColor &background, const QFont &font, const QColor &textColor,
                                       const TImageList *enabled, const TImageList *hot,
                                       const TImageList *disabled)
    : FBackground(background), FFont(font), FTextColor(textColor), FEnabled(enabled), FHot(hot),
      FDisabled(disabled)
{
}

void TMenuItemOwnerDraw::Apply(QMenu *item)
{
    // setStyle does not take ownership, so this object has to outlive the menus it is applied to;
    // several menus can share it.
    item->setStyle(this);
    item->setFont(FFont);
}

namespace {

QString WithoutFirstAmpersand(QString caption)
{
    // Only the first ampersand goes: "&Cut && Paste" becomes "Cut && Paste". Drawing at a point
    // does not interpret mnemonics, so one left in would show as a character.
    const qsizetype at = caption.indexOf(u'&');
    if (at >= 0)
        caption.remove(at, 1);
    return caption;
}

// Qt hands the caption and the shortcut as one text, separated by a tab.
void SplitText(const QString &text, QString &caption, QString &shortcut)
{
    // "Open\tCtrl+O" gives "Open" and "Ctrl+O". Without a tab the whole text is the caption and
    // the shortcut is empty.
    const qsizetype tab = text.indexOf(u'\t');
    caption = tab < 0 ? text : text.left(tab);
    shortcut = tab < 0 ? QString() : text.mid(tab + 1);
}

} // namespace

QIcon TMenuItemOwnerDraw::Icon(int index) const
{
    QIcon icon;
    // A null list or an index outside it adds nothing. If none of the three lists has the index,
    // the icon stays null and the row is drawn as one without an image.
    const auto add = [&](const TImageList *list, QIcon::Mode mode) {
        if (list && index >= 0 && index < list->size())
            icon.addPixmap((*list)[index], mode);
    };
    add(FEnabled, QIcon::Normal);
    add(FHot, QIcon::Active);
    add(FDisabled, QIcon::Disabled);
    return icon;
}

void TMenuItemOwnerDraw::DrawItem(const QStyleOptionMenuItem &item, QPainter &p) const
{
    const bool selected = item.state & QStyle::State_Selected;
    const bool enabled = item.state & QStyle::State_Enabled;
    QColor back = FBackground;
    QColor textColor = FTextColor;
    if (enabled) {
        if (selected)
            std::swap(back, textColor);
    } else {
        // A disabled row keeps the same fill as an enabled one, selected or not, but its text is a
        // fixed grey instead of the swapped colour.
        back = selected ? FTextColor : FBackground;
        textColor = selected ? QColor(160, 160, 160) : QColor(176, 176, 176);
    }
    const QRect r = item.rect;
    const bool hasImage = !item.icon.isNull() && FEnabled;
    p.setFont(FFont);
    if (selected && hasImage) {
        const int imageWidth = item.maxIconWidth;
        // The fill leaves the image column and the last pixel line alone. For a row of 200 by 20
        // at the origin and an icon width of 16 it covers x from 16 to 199 and y from 0 to 18.
        p.fillRect(QRect(QPoint(std::max(r.left(), imageWidth), r.top()), QPoint(r.right(), r.bottom() - 1)), back);
    } else {
        p.fillRect(r, back);
    }

    // The separator returns before any text is handled, so a caption set on it is not drawn.
    if (item.menuItemType == QStyleOptionMenuItem::Separator) {
        const int y = r.top() + r.height() / 2;
        p.setPen(QPen(QColor(192, 192, 192), 1));
        p.drawLine(r.left(), y, r.right() + 40, y);
        p.drawLine(r.left(), y + 1, r.right() + 40, y + 1);
        return;
    }

    QString caption, shortcut;
    SplitText(item.text, caption, shortcut);
    caption = WithoutFirstAmpersand(caption);
    // The shortcut column starts after the widest caption: the row's width less the shortcut
    // column Qt measured for the whole menu, the margin and the room kept right of the keys.
    const int column = std::max(0, r.width() - item.reservedShortcutWidth - 20 - ShortcutRoom);
    const QFontMetrics fm(FFont);
    p.setPen(textColor);
    const auto drawAt = [&](int x, const QString &text) {
        // drawText expects the baseline, so the ascent is added to place the top of the text 2
        // pixels below the row's top.
        p.drawText(QPoint(x, r.top() + 2 + fm.ascent()), text);
    };
    if (hasImage && FHot) {
        // Disabled wins over selected. The modes are the ones Icon files the three lists under, so
        // each state gets its own picture.
        QIcon::Mode mode = !enabled ? QIcon::Disabled : selected ? QIcon::Active : QIcon::Normal;
        const QPixmap image = item.icon.pixmap(QSize(item.maxIconWidth, item.maxIconWidth), mode);
        p.drawPixmap(r.topLeft(), image);
        drawAt(r.left() + 26, caption);
        drawAt(r.left() + 26 + column, shortcut);
        // A row with an image ends here and shows no check mark, even when it is checked.
        return;
    }
    drawAt(r.left() + 20, caption);
    drawAt(r.left() + 20 + column, shortcut);
    if (item.checkType != QStyleOptionMenuItem::NotCheckable && item.checked) {
        const int h = std::abs(fm.height());
        // A font sized in pixels reports -1 here and so takes the first, smallest mark.
        const double points = FFont.pointSizeF();
        QPolygon mark;
        if (points < 9)
            mark << QPoint(r.left() + 3, r.top() + 9) << QPoint(r.left() + 7, h + r.top() + 1)
                 << QPoint(r.left() + 14, r.top() + 5);
        else if (points < 10)
            mark << QPoint(r.left() + 3, r.top() + 9) << QPoint(r.left() + 7, h + r.top() + 1)
                 << QPoint(r.left() + 15, r.top() + 5);
        else
            mark << QPoint(r.left() + 3, r.top() + 9) << QPoint(r.left() + 7, h + r.top())
                 << QPoint(r.left() + 15, r.top() + 5);
        // The open line through three points forms a tick. For a row at the origin, a font height
        // of 15 and 8 points it runs from (3, 9) down to (7, 16) and up to (14, 5).
        p.setPen(QPen(textColor, 2));
        p.drawPolyline(mark);
    }
}

void TMenuItemOwnerDraw::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                     const QWidget *widget) const
{
    if (element == CE_MenuItem) {
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
            // DrawItem changes the font and the pen without putting them back, and the menu goes
            // on using the same painter.
            painter->save();
            DrawItem(*item, *painter);
            painter->restore();
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QSize TMenuItemOwnerDraw::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                           const QWidget *widget) const
{
    if (type != CT_MenuItem)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (!item)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    const QFontMetrics fm(FFont);
    QString caption, shortcut;
    // The shortcut is split off so that it does not widen the row; only the caption is measured.
    SplitText(item->text, caption, shortcut);
    caption = WithoutFirstAmpersand(caption);
    const QString blanks(TextBlanks, u' ');
    int height = fm.height() + 5;
    if (!item->icon.isNull() && FEnabled)
        height = std::max(height, item->maxIconWidth + 1);
    // A separator takes its height from the base style, whatever the font or an icon asked for
    // above.
    if (item->menuItemType == QStyleOptionMenuItem::Separator)
        height = QProxyStyle::sizeFromContents(type, option, size, widget).height();
    // Qt takes the widest row as the menu's width and adds the shortcut column (reservedShortcutWidth).
    const int width = fm.horizontalAdvance(caption + blanks) + 20 + ShortcutRoom;
    return QSize(width, height);
}
