/*
 * Passes the start folder and a caption to the dialog service, returning its answer unchanged.
 */
#include "widgets/SelectCustomDir.h"

#include "platform/rt/DialogService.h"
#include "widgets/CaptionTexts.h"

QString SelectCustomDirectory(const QString &startFolder)
{
    return DialogService().ChooseFolder(CaptionTextOr(63, QStringLiteral("Select Directory")), startFolder);
}
