/*
 * Keeps one process-wide table from lower-cased class name to dialog callback, so registering,
 * looking up, showing and removing ignore letter case. Showing runs the callback on the caller's
 * own record, so its edits land there directly.
 */
#include "imageeditor/core/TextParamRecord.h"

#include <QHash>

namespace {

// Built on first use, so a registration made during static initialization finds a ready table.
QHash<QString, TTextParamDialogFactory> &Dialogs()
{
    static QHash<QString, TTextParamDialogFactory> Registered;
    return Registered;
}

} // namespace

bool RegisterTextParamDialog(const QString &ClassName, TTextParamDialogFactory Factory)
{
    // Calling an empty std::function would throw when the dialog is shown.
    if (ClassName.isEmpty() || !Factory)
        return false;
    Dialogs().insert(ClassName.toLower(), std::move(Factory));
    return true;
}

bool IsTextParamDialogRegistered(const QString &ClassName)
{
    return Dialogs().contains(ClassName.toLower());
}

int ShowTextParamDialog(const QString &ClassName, TTextParamRecord &Record)
{
    const auto It = Dialogs().constFind(ClassName.toLower());
    if (It == Dialogs().constEnd())
        return -1;
    // A copy: the dialog may register again while it is shown.
    const TTextParamDialogFactory Factory = It.value();
    return Factory(Record);
}

void UnregisterTextParamDialog(const QString &ClassName)
{
    Dialogs().remove(ClassName.toLower());
}

TTextParamDialogFactory TextParamDialog(const QString &ClassName)
{
    return Dialogs().value(ClassName.toLower());
}
