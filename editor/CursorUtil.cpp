/*
 * Keeps one override cursor for the whole application however deep the waits nest, with GWaitCount
 * deciding when it changes.
 */
#include "editor/CursorUtil.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
int GWaitCount = 0;
}

void StartWait()
{
    if (GWaitCount++ == 0)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void StopWait()
{
    if (GWaitCount <= 0)
        return;
    if (--GWaitCount == 0)
        QGuiApplication::restoreOverrideCursor();
}

int WaitNesting() { return GWaitCount; }
