/*
 * Installs the program's dialog, property and help services for the lifetime of one object,
 * keeping what was installed before, and can check that all three are present. The object must
 * outlive every use of them, since the first two are registered as plain pointers to what it owns.
 */
#include "editor/ProgramServices.h"

#include "editor/AttribForm.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "platform/ui/QtDialogService.h"
#include "platform/ui/ShellOpen.h"

#include <stdexcept>
#include <utility>

TProgramServices::TProgramServices()
    : FDialogs(std::make_unique<TQtDialogService>()), FPropertiesDialog(std::make_unique<TAttribFormDialog>())
{
    FPreviousDialogs = SetDialogService(FDialogs.get());
    FPreviousPropertiesDialog = ObjectPropertiesDialog();
    SetObjectPropertiesDialog(FPropertiesDialog.get());
    FPreviousHelpOpener = SetHelpFileOpener([](const QString &path) { ShellOpen(path); });
}

TProgramServices::~TProgramServices()
{
    // Runs before the members are destroyed, so no registered pointer is left to a deleted dialog.
    SetHelpFileOpener(std::move(FPreviousHelpOpener));
    SetObjectPropertiesDialog(FPreviousPropertiesDialog);
    SetDialogService(FPreviousDialogs);
}

QStringList MissingProgramServices()
{
    QStringList missing;
    // DialogService returns a reference and so cannot be null; the default type is what shows that
    // none was installed.
    if (dynamic_cast<TDefaultDialogService *>(&DialogService()))
        missing << QStringLiteral("dialog service");
    if (!ObjectPropertiesDialog())
        missing << QStringLiteral("object-properties dialog");
    if (!HelpFileOpenerInstalled())
        missing << QStringLiteral("help opener");
    return missing;
}

void RequireProgramServices()
{
    const QStringList missing = MissingProgramServices();
    if (!missing.isEmpty())
        throw std::runtime_error("program services missing: " + missing.join(QStringLiteral(", ")).toStdString());
}
