#include "imageeditor/app/EditorServices.h"

#include "imageeditor/app/ZelvoPictureChooser.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/FileCommands.h"
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/tools/MagicLassoObject.h"
#include "platform/rt/DialogService.h"

#include <QApplication>

TEditorServices::TEditorServices(TDocumentHost &Documents, QWidget *DialogOwner, LStatusCallback Progress,
                                 void *ProgressData)
    : FChooser(std::make_unique<TZelvoPictureChooser>(DialogOwner))
{
    SetDocumentHost(&Documents);
    SetOpenPictureChooser(FChooser.get());
    FPreviousStatus = LSetStatusCallBack(Progress, ProgressData, &FPreviousStatusData);
    SetProgressHook(Progress);
    MagicWandRunner() = RunMagicWand;
}

TEditorServices::~TEditorServices()
{
    SetProgressHook(nullptr);
    MagicWandRunner() = nullptr;
    LSetStatusCallBack(FPreviousStatus, FPreviousStatusData);
    SetOpenPictureChooser(nullptr);
    SetDocumentHost(nullptr);
}

QStringList MissingHostServices()
{
    QStringList Missing;
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        Missing << QStringLiteral("widgets application");
    if (dynamic_cast<TDefaultDialogService *>(&DialogService()))
        Missing << QStringLiteral("dialog service");
    return Missing;
}
