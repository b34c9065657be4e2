#include "imageeditor/app/EditorServices.h"

#include "imageeditor/app/ZelvoPictureChooser.h"
#include "imageeditor/core/ConnectorObject.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/FileCommands.h"
#include "platform/rt/DialogService.h"

#include <QApplication>

TEditorServices::TEditorServices(TConnectorObject &Context, TDocumentHost &Documents, QWidget *DialogOwner,
                                 LStatusCallback Progress, void *ProgressData)
    : FContext(Context), FChooser(std::make_unique<TZelvoPictureChooser>(DialogOwner))
{
    FContext.Documents = &Documents;
    FPreviousChooser = SetOpenPictureChooser(FChooser.get());
    FPreviousStatus = LSetStatusCallBack(Progress, ProgressData, &FPreviousStatusData);
}

TEditorServices::~TEditorServices()
{
    LSetStatusCallBack(FPreviousStatus, FPreviousStatusData);
    SetOpenPictureChooser(FPreviousChooser);
    FContext.Documents = nullptr;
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
