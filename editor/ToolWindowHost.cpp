#include "editor/ToolWindowHost.h"

#include <QKeyEvent>
#include <QToolButton>

QToolButton *ToolWindowButton(const QString &name, const QString &hint, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setText(name);
    return b;
}

bool ForwardMainWindowKey(TToolWindowHost &host, QKeyEvent *event, bool released)
{
    const bool forwarded =
        released ? event->key() == Qt::Key_F1 : event->key() == Qt::Key_F2 || event->key() == Qt::Key_F4;
    if (forwarded)
        host.ForwardKey(event, released);
    return forwarded;
}
