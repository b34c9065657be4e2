#include "platform/ui/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

TWaitCursor::TWaitCursor()
{
    // Tools and tests without a GUI application have no cursor to change.
    if (!qGuiApp) {
        FActive = false;
        return;
    }
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

TWaitCursor::~TWaitCursor()
{
    Restore();
}

void TWaitCursor::Restore()
{
    if (!FActive)
        return;
    FActive = false;
    QGuiApplication::restoreOverrideCursor();
}
