/*
 * Runs the event loop in slices of up to 20 ms until the time is over, and at least once even for
 * zero.
 */
#include "tools/devtool/DevSettle.h"

#include <QApplication>
#include <QElapsedTimer>

void SettleEvents(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QApplication::sendPostedEvents();
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    } while (timer.elapsed() < milliseconds);
}
