// Tessaro's main block.
#include "editor/ProgramStart.h"
#include "platform/ui/QtDialogService.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // The units start before anything else runs.
    StartUnits();
    QApplication application(argc, argv);
    TQtDialogService dialogs;
    SetDialogService(&dialogs);
    const int exitCode = TessaroMain(PrimaryScreenInfo(), QString(), RunMainWindow);
    SetDialogService(nullptr);
    return exitCode;
}
