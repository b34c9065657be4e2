/*
 * Tries the start-up clip, then shows the about box and waits in a local event loop. The timer
 * starts only after the clip, so its ticks measure the splash alone.
 */
#include "editor/StartupScreens.h"

#include "editor/AboutForm.h"
#include "editor/LogoForm.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/Paths.h"

#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <memory>

namespace {

// True only when a frame was really shown; a clip that opens but shows none counts as not played.
bool PlayStartupVideo()
{
    const QString clip = FindFileCaseInsensitive(TessaroGlobals().Param.ProgramFolder + QStringLiteral("logo.avi"));
    if (clip.isEmpty() || !VideoBackendAvailable())
        return false;
    auto logo = std::make_unique<TLogoForm>();
    logo->FileName = clip;
    bool shown = false;
    try {
        logo->show();
        logo->repaint();
        if (logo->WaitUntilOpened())
            logo->WaitWhilePlaying();
        shown = logo->FramesShown() > 0;
    } catch (const std::exception &) {
        // A clip that cannot be played leaves only the splash.
    }
    logo->close();
    return shown;
}

} // namespace

TStartupScreens ShowStartupScreens(QWidget *owner, TAboutForm &about)
{
    TStartupScreens result;
    auto *timer = new QTimer(owner);
    timer->setInterval(500);
    timer->setTimerType(Qt::PreciseTimer);
    int ticks = 0;
    // Connected before the loop's check, and slots run in connection order: the third tick raises
    // the count to 3 first and then ends the loop, after about 1.5 seconds.
    QObject::connect(timer, &QTimer::timeout, timer, [&ticks] { ++ticks; });

    result.VideoShown = PlayStartupVideo();

    timer->start();
    about.show();
    about.repaint();
    if (about.isVisible()) {
        QEventLoop loop;
        QObject::connect(timer, &QTimer::timeout, &loop, [&] {
            if (ticks >= 3)
                loop.quit();
        });
        QObject::connect(&about, &TAboutForm::Hidden, &loop, &QEventLoop::quit);
        loop.exec();
    }
    result.SplashTicks = ticks;
    // The timer's slot writes to the local ticks, so the timer must not outlive this function.
    delete timer;
    return result;
}
