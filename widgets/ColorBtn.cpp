/*
 * Paints the whole button in paintEvent without the base class's painting: frame, colour fill,
 * picture and caption in turn, all placed from one rectangle that is shrunk and shifted on the
 * way. The other methods store a colour or the pointer state and ask for a repaint, so a change
 * becomes visible with the next paint event.
 */
#include "widgets/ColorBtn.h"

#include <QPainter>
#include <QStyleOptionButton>

TColorBtn::TColorBtn(QWidget *parent) : QPushButton(parent), FButtonColor(palette().color(QPalette::Button))
{
    resize(width(), 21);
}

void TColorBtn::SetButtonColor(const QColor &color)
{
    FButtonColor = color;
    update();
}

void TColorBtn::enterEvent(QEnterEvent *event)
{
    FPointerOver = true;
    update();
    QPushButton::enterEvent(event);
}

void TColorBtn::leaveEvent(QEvent *event)
{
    FPointerOver = false;
    update();
    QPushButton::leaveEvent(event);
}

// Gives null without a list or with an index outside it, so the default index of -1 draws no
// picture. The result points into the borrowed list and must not be kept past a change to it.
const QPixmap *TColorBtn::Image(const TImageList *list) const
{
    if (!list || ImageIndex < 0 || ImageIndex >= list->size())
        return nullptr;
    return &(*list)[ImageIndex];
}

void TColorBtn::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool pressed = isDown();
    const bool enabled = isEnabled();
    const bool framed = isDefault() || hasFocus();
    QRect r = rect();

    if (framed) {
        p.setPen(palette().color(QPalette::WindowText));
        p.setBrush(Qt::NoBrush);
        // A one pixel pen draws one pixel beyond the rectangle's width and height, so both are
        // reduced by one to stay inside the widget.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    QStyleOptionButton frame;
    frame.initFrom(this);
    frame.rect = r;
    frame.state |= pressed ? QStyle::State_Sunken : QStyle::State_Raised;
    if (!enabled)
        frame.state &= ~QStyle::State_Enabled;
    if (!pressed) {
        style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &frame, &p, this);
        r.adjust(2, 2, -2, -2);
    } else {
        p.setPen(palette().color(QPalette::Dark));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
        if (Frame3D) {
            frame.rect = r;
            style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &frame, &p, this);
            r.adjust(2, 2, -2, -2);
        }
    }
    p.fillRect(r, FButtonColor);
    r.adjust(-1, -1, 1, 1);
    // A raised 100 by 21 button is filled at (2, 2) with 96 by 17 when unframed and at (3, 3) with
    // 94 by 15 when framed. Both end with a caption area of 98 by 19 at (1, 1).
    if (framed)
        r = rect().adjusted(1, 1, -1, -1);
    p.setFont(font());
    const int shift = pressed ? 1 : 0;
    r.translate(shift, shift);

    QRect textArea = r;
    if (enabled && EnableImageList) {
        // The hot list counts only while the normal list is set too. An index outside the chosen
        // list gives no picture, with no second try in the other list.
        const QPixmap *image = FPointerOver && HotImageList ? Image(HotImageList) : Image(EnableImageList);
        if (image) {
            const int x = text().isEmpty() ? (width() - image->width()) / 2 + shift : 2 + shift;
            p.drawPixmap(x, x, *image);
            textArea.setLeft(x + image->width());
        }
    } else if (!enabled && DisableImageList) {
        if (const QPixmap *image = Image(DisableImageList)) {
            p.drawPixmap(2 + shift, 2 + shift, *image);
            textArea.setLeft(2 + shift + image->width());
        }
    }

    const QString caption = text();
    if (caption.isEmpty())
        return;
    const QSize size = fontMetrics().size(Qt::TextShowMnemonic, caption);
    // The added one rounds odd spare space up: 5 spare pixels put 3 before the text and 2 after
    // it.
    const QPoint at(textArea.left() + (textArea.width() - size.width() + 1) / 2,
                    textArea.top() + (textArea.height() - size.height() + 1) / 2);
    const QRect textRect(at, size);
    if (!enabled) {
        // Embossed: the highlight one pixel down and right, the shadow in place.
        p.setPen(palette().color(QPalette::Light));
        p.drawText(textRect.translated(1, 1), Qt::TextShowMnemonic, caption);
        p.setPen(palette().color(QPalette::Dark));
    } else {
        p.setPen(palette().color(QPalette::ButtonText));
    }
    p.drawText(textRect, Qt::TextShowMnemonic, caption);
}
