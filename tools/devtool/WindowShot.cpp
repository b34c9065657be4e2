// window-shot PROGRAM_FOLDER WINDOW OUT.png [FILE], window-shot --list
#include "tools/devtool/WindowShot.h"

#include "document/form/WorkForm.h"
#include "editor/FormFormEditor.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/Paths.h"
#include "tools/devtool/DevCommand.h"
#include "tools/devtool/DevOutput.h"
#include "tools/devtool/DevSettle.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QWidget>

#include <cstdio>

// The map lives inside the function so that it is built on first use. Registration objects in
// other source files run during static initialisation, in no fixed order between files, and can
// add their windows before this file's own statics exist.
std::map<QString, TWindowShot> &WindowShots()
{
    static std::map<QString, TWindowShot> shots;
    return shots;
}

namespace {

// Callers pass 2 for a wrong command line and leave 1 for failures while doing the work.
int Fail(const QString &text, int code = 1)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return code;
}

int ListWindows()
{
    for (const auto &[name, shot] : WindowShots())
        std::printf("%s\t%s\t%s\n", qPrintable(name), qPrintable(shot.File), qPrintable(shot.Help));
    return 0;
}

int WindowShotCommand(const QStringList &args)
{
    // The list needs no program folder, so it is handled before the argument count is checked.
    if (args.size() == 1 && args[0] == u"--list")
        return ListWindows();
    if (args.size() < 3 || args.size() > 4)
        return Fail(QStringLiteral("usage: tessaro-devtool window-shot PROGRAM_FOLDER WINDOW OUT.png [FILE] | --list"), 2);
    const auto shot = WindowShots().find(args[1]);
    if (shot == WindowShots().end())
        return Fail(args[1] + QStringLiteral(": no such window (window-shot --list names them)"), 2);
    if (!QFileInfo(args[0]).isDir())
        return Fail(args[0] + QStringLiteral(": no such program folder"));

    // Questions the window would ask are answered with their default.
    TScriptedDialogService dialogs;
    dialogs.SetUnexpectedHandler([](const QString &) {});
    // Set before the main window is built, so questions asked in its constructor are covered, and
    // destroyed after it.
    TDialogServiceScope scope(dialogs);
    TFormFormEditor window(IncludeTrailingSlash(QDir(args[0]).absolutePath()));
    if (TessaroGlobals().SetupFailed)
        return Fail(args[0] + QStringLiteral(": the program folder could not be set up"));
    window.MarkStarted();
    TWindowShotContext context{window, args.size() > 3 ? QFileInfo(args[3]).absoluteFilePath() : QString()};
    // Declared after the main window, so it is destroyed first on every return path; makers get a
    // reference to that window through the context.
    std::unique_ptr<QWidget> shown;
    try {
        shown = shot->second.Make(context);
    } catch (const std::exception &error) {
        return Fail(QString::fromUtf8(error.what()));
    }
    if (!shown)
        return Fail(args[1] + QStringLiteral(": the window could not be made"));
    shown->show();
    SettleEvents();
    const QImage grab = shown->grab().toImage().convertToFormat(QImage::Format_RGB888);
    // The grab is a copy of the pixels, so the window can go before the file is written.
    shown.reset();

    const QString error = SavePng(grab, args[2]);
    return error.isEmpty() ? 0 : Fail(error);
}

const TDevCommandRegistration Command(QStringLiteral("window-shot"),
                                      QStringLiteral("PROGRAM_FOLDER WINDOW OUT.png [FILE] | --list"),
                                      WindowShotCommand);

}   // namespace
