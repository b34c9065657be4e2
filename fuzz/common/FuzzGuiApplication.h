#pragma once
// Targets whose code draws, measures text or decodes pictures need a GUI application; fuzzing
// runs without a display, so it is made on the offscreen platform, once per process.
#include <QGuiApplication>

inline void StartOffscreenGuiApplication(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
}
