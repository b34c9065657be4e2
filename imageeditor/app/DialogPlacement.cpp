/*
 * Centres a dialog on another widget, then limits the position to the available area of that
 * widget's screen.
 */
#include "imageeditor/app/DialogPlacement.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

QPoint CentredOnScreen(const QWidget *Dialog, const QWidget *Main)
{
    const QPoint Wanted = Main->mapToGlobal(Main->rect().center()) - Dialog->rect().center();
    const QScreen *Screen = Main->screen();
    if (!Screen)
        return Wanted;
    const QRect Area = Screen->availableGeometry();
    const QSize Size = Dialog->frameGeometry().size();
    // The inner max keeps clamp's bounds in order: a dialog larger than the area lands at its left
    // or top edge.
    return QPoint(std::clamp(Wanted.x(), Area.left(), std::max(Area.left(), Area.right() - Size.width())),
                  std::clamp(Wanted.y(), Area.top(), std::max(Area.top(), Area.bottom() - Size.height())));
}
