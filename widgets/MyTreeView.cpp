/*
 * Turns a double click of the right button into the RDblClick signal on the tree, label, picture
 * and list box, and leaves other buttons to the Qt base class. The tree and the picture also
 * signal the pointer entering and leaving. The list box installs a delegate that hands row
 * painting to the OnCNDrawItem callback.
 */
#include "widgets/MyTreeView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

bool IsRightDoubleClick(const QMouseEvent *event) { return event->button() == Qt::RightButton; }

// Hands every row to the list's owner.
class TOwnerDrawDelegate : public QStyledItemDelegate {
public:
    explicit TOwnerDrawDelegate(TMyListBox *list) : QStyledItemDelegate(list), FList(list) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Without a callback the row stays blank: the base delegate is not called, and calling an
        // empty std::function would throw.
        if (!FList->OnCNDrawItem)
            return;
        // Keeps pen, font or clipping changes made by the callback from leaking into the next row.
        painter->save();
        FList->OnCNDrawItem(FList, *painter, index.row(), option.rect, option.state);
        painter->restore();
    }

private:
    TMyListBox *FList;
};

} // namespace

void TMyTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (IsRightDoubleClick(event))
        emit RDblClick();
    else
        QTreeView::mouseDoubleClickEvent(event);
}

void TMyTreeView::enterEvent(QEnterEvent *) { emit MouseEnter(); }
void TMyTreeView::leaveEvent(QEvent *) { emit MouseLeave(); }

void TMyLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (IsRightDoubleClick(event))
        emit RDblClick();
    else
        QLabel::mouseDoubleClickEvent(event);
}

void TMyImage::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (IsRightDoubleClick(event))
        emit RDblClick();
    else
        QLabel::mouseDoubleClickEvent(event);
}

void TMyImage::enterEvent(QEnterEvent *) { emit MouseEnter(); }
void TMyImage::leaveEvent(QEvent *) { emit MouseLeave(); }

TMyListBox::TMyListBox(QWidget *parent) : QListWidget(parent)
{
    // The view does not take ownership of a delegate; the parent passed here is what deletes it
    // along with the list.
    setItemDelegate(new TOwnerDrawDelegate(this));
}

void TMyListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (IsRightDoubleClick(event))
        emit RDblClick();
    else
        QListWidget::mouseDoubleClickEvent(event);
}
