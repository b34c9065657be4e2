// Window commands of tessaro-devtool:
//   main-window-shot PROGRAM_FOLDER DESIGN OUT.png [edit|placing]
// Starts the main window offscreen on the program folder (without start-up screens, image
// editor or gallery), opens DESIGN as the open document, switches to the mode (edit by
// default), lets the window settle and writes a grab of it as PNG.
#include "document/form/WorkForm.h"
#include "editor/FormFormEditor.h"
#include "editor/FramePlacing.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "tools/devtool/DevCommand.h"
#include "tools/devtool/DevOutput.h"
#include "tools/devtool/DevSettle.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <cstdio>

namespace {

int Fail(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return 1;
}

int MainWindowShot(const QStringList &args)
{
    if (args.size() < 3 || args.size() > 4)
        return Fail(QStringLiteral("usage: tessaro-devtool main-window-shot PROGRAM_FOLDER DESIGN OUT.png [edit|placing]"));
    const QString mode = args.size() > 3 ? args[3] : QStringLiteral("edit");
    if (mode != u"edit" && mode != u"placing")
        return Fail(QStringLiteral("the mode must be edit or placing: ") + mode);
    if (!QFileInfo(args[0]).isDir())
        return Fail(args[0] + QStringLiteral(": no such program folder"));
    if (!QFileInfo(args[1]).isFile())
        return Fail(args[1] + QStringLiteral(": no such file"));

    // Questions the window or the loading would ask are answered with their default.
    TScriptedDialogService dialogs;
    dialogs.SetUnexpectedHandler([](const QString &) {});
    TDialogServiceScope scope(dialogs);
    QString folder = QDir(args[0]).absolutePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    TFormFormEditor window(folder);
    if (TessaroGlobals().SetupFailed)
        return Fail(args[0] + QStringLiteral(": the program folder could not be set up"));
    window.MarkStarted();
    window.resize(1000, 720);
    window.show();
    SettleEvents();

    TWorkForm &document = ProvideOpenDocument();
    if (!document.LoadDocument(window.SheetLayout(), QFileInfo(args[1]).absoluteFilePath(), lmOpen)) {
        CloseOpenDocument();
        return Fail(args[1] + QStringLiteral(": not a readable design file"));
    }
    TessaroGlobals().DesignInfo.DesignPath = QFileInfo(args[1]).absoluteFilePath();
    window.DocumentOpened();
    SettleEvents();
    if (mode == u"placing") {
        window.PlacingFrameMIClick();
        SettleEvents();
    }
    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB888);
    // The design is left unsaved on purpose: the grab is all the command makes.
    if (OpenDocument())
        OpenDocument()->Saved = true;
    window.CloseDocument();
    CloseOpenDocument();

    const QString error = SavePng(shot, args[2]);
    return error.isEmpty() ? 0 : Fail(error);
}

const TDevCommandRegistration MainWindowShotCommand(QStringLiteral("main-window-shot"),
                                                    QStringLiteral("PROGRAM_FOLDER DESIGN OUT.png [edit|placing]"),
                                                    MainWindowShot);

} // namespace
