#pragma once
// Answering a modal dialog from a test: the dialog's own event loop runs until it is closed, so
// the test's answer has to come from a timer that waits for the dialog to show.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs Answer on the modal dialog of type T as soon as it is shown, once.
template <class T>
void WhenModalShows(std::function<void(T &)> Answer)
{
    auto *Poll = new QTimer;
    QObject::connect(Poll, &QTimer::timeout, Poll, [Poll, Answer] {
        auto *Dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!Dialog || !Dialog->isVisible())
            return;
        Poll->stop();
        Poll->deleteLater();
        Answer(*Dialog);
    });
    Poll->start(20);
}
