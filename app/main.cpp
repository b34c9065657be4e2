// Tessaro's main block.
#include "editor/ProgramServices.h"
#include "editor/ProgramStart.h"

#include <QApplication>

#include <cstdio>
#include <exception>

// Starts the units and the Qt application, checks the program services and hands control to
// TessaroMain; a std::exception from the check is printed and exits with 1.
int main(int argc, char **argv)
{
    // The units start before anything else runs.
    StartUnits();
    QApplication application(argc, argv);
    TProgramServices services;
    try {
        RequireProgramServices();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tessaro: %s\n", e.what());
        return 1;
    }
    return TessaroMain(PrimaryScreenInfo(), QString(), RunMainWindow);
}
