/*
 * Paints menu items and disabled tool buttons itself and leaves everything else to the proxied
 * style. The size calculation and the painting of a menu item share FFont and ShortcutColumn; they
 * must keep doing so, or shortcuts would be cut off or run into captions. The column is measured
 * from the whole menu, so the shortcuts of all its items line up.
 */
#include "imageeditor/app/EditorMenuStyle.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <QStyleOptionToolButton>

#include <algorithm>

namespace {

// The smallest gap between the widest caption and the shortcut column.
const QString FiveBlanks = QStringLiteral("     ");

// The item text carries the shortcut after a tab: "&Copy\tCtrl+C" gives "Ctrl+C", and text without
// a tab gives an empty string.
QString ShortcutPart(const QString &Text)
{
    const int Tab = Text.indexOf('\t');
    return Tab < 0 ? QString() : Text.mid(Tab + 1);
}

} // namespace

// Cuts at the tab, then drops the first ampersand only: "&Copy\tCtrl+C" gives "Copy", and "Save &&
// Close" gives "Save & Close".
QString MenuCaption(const QString &Text)
{
    QString Caption = Text.left(Text.indexOf('\t') < 0 ? Text.size() : Text.indexOf('\t'));
    const int Amp = Caption.indexOf('&');
    if (Amp >= 0)
        Caption.remove(Amp, 1);
    return Caption;
}

// Only size and weight are fixed here; the family stays that of the font passed in.
TEditorMenuStyle::TEditorMenuStyle(const QFont &MenuBarFont, const QColor &MenuBarTextColor)
    : FFont(MenuBarFont), FTextColor(MenuBarTextColor)
{
    FFont.setBold(true);
    FFont.setPointSize(10);
}

QFont TEditorMenuStyle::ItemFont() const { return FFont; }

// The offset from the item's left edge: 20 pixels of indent plus the widest visible caption with
// its blanks. A width of 95 gives 115; without a menu the result is 20.
int TEditorMenuStyle::ShortcutColumn(const QMenu *Menu) const
{
    const QFontMetrics Metrics(FFont);
    int Widest = 0;
    if (Menu)
        for (const QAction *A : Menu->actions())
            if (A->isVisible() && !A->isSeparator())
                Widest = std::max(Widest, Metrics.horizontalAdvance(MenuCaption(A->text()) + FiveBlanks));
    return 20 + Widest;
}

void TEditorMenuStyle::drawControl(ControlElement Element, const QStyleOption *Option, QPainter *Painter,
                                   const QWidget *Widget) const
{
    if (Element == CE_MenuItem) {
        if (const auto *Item = qstyleoption_cast<const QStyleOptionMenuItem *>(Option)) {
            DrawMenuItem(*Item, *Painter, Widget);
            return;
        }
    }
    if (Element == CE_ToolButtonLabel) {
        const auto *Button = qstyleoption_cast<const QStyleOptionToolButton *>(Option);
        // Only the disabled state is painted here; enabled buttons fall through to the base style.
        if (Button && !(Button->state & State_Enabled)) {
            DrawDisabledButton(*Button, *Painter);
            return;
        }
    }
    QProxyStyle::drawControl(Element, Option, Painter, Widget);
}

void TEditorMenuStyle::DrawMenuItem(const QStyleOptionMenuItem &Item, QPainter &P, const QWidget *Widget) const
{
    const QRect R = Item.rect;
    P.save();
    if (Item.menuItemType == QStyleOptionMenuItem::Separator) {
        P.fillRect(R, Qt::white);
        P.setPen(QColor(192, 192, 192));
        // Two adjoining lines make the rule two pixels thick: a separator 12 high at top 0 has
        // them at 5 and 6.
        const int Middle = R.top() + R.height() / 2;
        P.drawLine(R.left(), Middle - 1, R.right(), Middle - 1);
        P.drawLine(R.left(), Middle, R.right(), Middle);
        P.restore();
        return;
    }
    const bool Enabled = Item.state & State_Enabled;
    const bool Selected = Item.state & State_Selected;
    const QColor Back = Selected ? QColor(SelectedBackground) : QColor(Qt::white);
    const QColor Text = Enabled ? (Selected ? QColor(Qt::white) : FTextColor)
                                : QColor(Selected ? DisabledSelectedText : DisabledText);
    P.fillRect(R, Back);
    P.setFont(FFont);
    P.setPen(Text);
    const QFontMetrics Metrics(FFont);
    // drawText with a point takes the baseline, so the ascent is added to the 2 pixels of top
    // margin.
    const int Baseline = R.top() + 2 + Metrics.ascent();
    P.drawText(R.left() + 20, Baseline, MenuCaption(Item.text));
    const QString Shortcut = ShortcutPart(Item.text);
    if (!Shortcut.isEmpty())
        P.drawText(R.left() + ShortcutColumn(qobject_cast<const QMenu *>(Widget)), Baseline, Shortcut);
    if (Item.checkType != QStyleOptionMenuItem::NotCheckable && Item.checked) {
        P.setPen(QPen(Text, 2));
        const QPoint O = R.topLeft();
        // The mark spans x 7 to 14 and so stays within the 20 pixels left of the caption.
        const QPoint Mark[] = {O + QPoint(7, 5), O + QPoint(11, Metrics.height() - 1), O + QPoint(14, 5)};
        P.drawPolyline(Mark, 3);
    }
    P.restore();
}

void TEditorMenuStyle::DrawDisabledButton(const QStyleOptionToolButton &Button, QPainter &P) const
{
    const QRect R = Button.rect;
    const QPixmap Picture = Button.icon.pixmap(Button.iconSize, QIcon::Disabled);
    if (!Picture.isNull())
        P.drawPixmap(R.left() + (R.width() - Picture.width()) / 2, R.top() + 3, Picture);
    P.save();
    P.setPen(QColor(DisabledButtonText));
    const QFontMetrics Metrics(Button.font);
    // bottom() is the last row inside the rectangle, hence the + 1. For a button 50 high and text
    // 15 high the top is 49 - 3 - 15 + 1 = 32, which leaves three rows free below the text.
    const QRect TextRect(R.left(), R.bottom() - 3 - Metrics.height() + 1, R.width(), Metrics.height());
    P.setFont(Button.font);
    P.drawText(TextRect, Qt::AlignHCenter | Qt::AlignBottom, Button.text);
    P.restore();
}

QSize TEditorMenuStyle::sizeFromContents(ContentsType Type, const QStyleOption *Option, const QSize &Size,
                                         const QWidget *Widget) const
{
    if (Type == CT_MenuItem) {
        if (const auto *Item = qstyleoption_cast<const QStyleOptionMenuItem *>(Option)) {
            const QFontMetrics Metrics(FFont);
            // With a font height of 16, a separator is 16 / 2 + 5 = 13 high and a normal item 21.
            if (Item->menuItemType == QStyleOptionMenuItem::Separator)
                return QSize(Size.width(), Metrics.height() / 2 + 5);
            const int Height = Metrics.height() + 5;
            int WidestShortcut = 0;
            if (const auto *Menu = qobject_cast<const QMenu *>(Widget))
                for (const QAction *A : Menu->actions())
                    if (A->isVisible() && !A->isSeparator())
                        WidestShortcut = std::max(WidestShortcut, Metrics.horizontalAdvance(A->shortcut().toString(QKeySequence::NativeText)));
            // The width passed in is ignored. With the column at 115 and the widest shortcut at
            // 50, each item asks for 165.
            return QSize(ShortcutColumn(qobject_cast<const QMenu *>(Widget)) + WidestShortcut, Height);
        }
    }
    return QProxyStyle::sizeFromContents(Type, Option, Size, Widget);
}
