// Plug-in commands of tessaro-devtool: edit-picture loads the image editor from an assembled
// program folder through Tessaro's own bridge, for trying the editor by hand.
#include "editor/ProgramServices.h"
#include "editor/WorkWithEditImage.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/Paths.h"
#include "tools/devtool/DevCommand.h"

#include <QEventLoop>
#include <QFileInfo>

#include <cstdio>

namespace {

int Fail(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return 1;
}

// Messages of the loader become the one-line reason instead of a dialog.
class TReasonDialogs : public TDefaultDialogService {
public:
    int MessageBox(const QString &text, const QString &, int, int) override
    {
        Reason = QString(text).replace('\n', ' ');
        return IDOK;
    }
    QString Reason;
};

int EditPicture(const QStringList &args)
{
    if (args.size() != 2)
        return Fail(QStringLiteral("usage: edit-picture PROGRAM_FOLDER FILE"));
    const QString Program = IncludeTrailingSlash(QFileInfo(args[0]).absoluteFilePath());
    const QString File = QFileInfo(args[1]).absoluteFilePath();
    if (!QFileInfo(File).isFile())
        return Fail(QStringLiteral("no such file: %1").arg(args[1]));
    TImageEditorBridge Bridge;
    {
        TReasonDialogs Reasons;
        TDialogServiceScope Scope(Reasons);
        if (!Bridge.LoadImageEditorPlugin(Program, Program + QStringLiteral("Interf/"), 0))
            return Fail(Reasons.Reason.isEmpty() ? QStringLiteral("the image editor cannot be loaded from %1").arg(Program)
                                                 : Reasons.Reason);
    }
    // The editor's questions (save on close) are real dialogs, as in the program.
    TProgramServices Services;
    QEventLoop Loop;
    bool Answer = false;
    Bridge.Finished = [&](bool Changed) {
        Answer = Changed;
        Loop.quit();
    };
    if (!Bridge.EditFile(File))
        return Fail(QStringLiteral("the image editor did not take %1").arg(File));
    Loop.exec();
    std::printf("%d\n", Answer ? 1 : 0);
    Bridge.UnloadProgrammLibrary();
    return 0;
}

const TDevCommandRegistration EditPictureCommand(QStringLiteral("edit-picture"), QStringLiteral("PROGRAM_FOLDER FILE"),
                                                 EditPicture);

} // namespace
