// Window commands of tessaro-devtool:
//   main-window-shot PROGRAM_FOLDER DESIGN OUT.png [edit|placing]
// Starts the main window offscreen on the program folder (without start-up screens, image
// editor or gallery), opens DESIGN as the open document, switches to the mode (edit by
// default), lets the window settle and writes a grab of it as PNG.
#include "document/form/WorkForm.h"
#include "editor/FormFormEditor.h"
#include "editor/FramePlacing.h"
#include "foundation/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/SafeFileWriter.h"
#include "tools/devtool/DevCommand.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>

#include <cstdio>

namespace {

int Fail(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return 1;
}

// Lets queued layout, resize and paint work finish.
void Settle()
{
    QElapsedTimer timer;
    timer.start();
    do {
        QApplication::sendPostedEvents();
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    } while (timer.elapsed() < 150);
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
    Settle();

    TWorkForm &document = ProvideOpenDocument();
    if (!document.LoadDocument(window.SheetLayout(), QFileInfo(args[1]).absoluteFilePath(), lmOpen)) {
        CloseOpenDocument();
        return Fail(args[1] + QStringLiteral(": not a readable design file"));
    }
    TessaroGlobals().DesignInfo.DesignPath = QFileInfo(args[1]).absoluteFilePath();
    window.DocumentOpened();
    Settle();
    if (mode == u"placing") {
        window.PlacingFrameMIClick();
        Settle();
    }
    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB888);
    // The design is left unsaved on purpose: the grab is all the command makes.
    if (OpenDocument())
        OpenDocument()->Saved = true;
    window.CloseDocument();
    CloseOpenDocument();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (shot.isNull() || !shot.save(&buffer, "PNG"))
        return Fail(args[2] + QStringLiteral(": the grab could not be encoded"));
    QString error;
    if (!TSafeFileWriter::WriteWhole(args[2], bytes, &error))
        return Fail(error.contains(args[2]) ? error : args[2] + QStringLiteral(": ") + error);
    return 0;
}

const TDevCommandRegistration MainWindowShotCommand(QStringLiteral("main-window-shot"),
                                                    QStringLiteral("PROGRAM_FOLDER DESIGN OUT.png [edit|placing]"),
                                                    MainWindowShot);

} // namespace
