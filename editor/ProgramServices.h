#pragma once
// Tessaro's program-wide services, installed in one place at start: the Qt dialog service, the
// object-properties dialog and the help opener over the desktop's handler. The settings store and the private work folder
// make themselves on first use. What the program needs is checked at once, so that a service
// left out stops the start with its name instead of falling back to a silent default later.
#include "foundation/state/TessaroGlobal.h"

#include <QStringList>

#include <memory>

class TAttribFormDialog;
class TDialogService;
class TObjectPropertiesDialog;

class TProgramServices {
public:
    TProgramServices();    // after the application object exists
    ~TProgramServices();   // puts the defaults back
    TProgramServices(const TProgramServices &) = delete;
    TProgramServices &operator=(const TProgramServices &) = delete;

private:
    std::unique_ptr<TDialogService> FDialogs;
    TDialogService *FPreviousDialogs = nullptr;
    std::unique_ptr<TAttribFormDialog> FPropertiesDialog;
    TObjectPropertiesDialog *FPreviousPropertiesDialog = nullptr;
    THelpFileOpener FPreviousHelpOpener;
};

// The names of the required services that are not installed; empty when all are.
QStringList MissingProgramServices();
// Throws std::runtime_error naming the missing services when there are any.
void RequireProgramServices();
