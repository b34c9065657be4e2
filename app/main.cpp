// Tessaro's main block.
#include "editor/ProgramStart.h"
#include "platform/ui/QtDialogService.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // Every unit's texts are registered before anything else runs.
    RegisterUnitTexts();
    QApplication application(argc, argv);
    TQtDialogService dialogs;
    SetDialogService(&dialogs);
    const int exitCode = TessaroMain(PrimaryScreenInfo(), QString(), RunMainWindow);
    SetDialogService(nullptr);
    return exitCode;
}
