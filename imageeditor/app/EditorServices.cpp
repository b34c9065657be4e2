/*
 * Fills the process-wide slots that the image editor's core calls through, and empties them again
 * when the object dies. The constructor keeps the previous picture chooser and status callback,
 * and the destructor puts those two back, while the document host is simply set to null. Because
 * the old values are kept per object, two of these objects must be destroyed in the reverse order
 * of their creation.
 */
#include "imageeditor/app/EditorServices.h"

#include "imageeditor/app/ZelvoPictureChooser.h"
#include "imageeditor/core/ConnectorObject.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/FileCommands.h"
#include "imageeditor/core/FilterDialogService.h"
#include "imageeditor/core/TextDrawObject.h"
#include "platform/rt/DialogService.h"

#include <QApplication>

TEditorServices::TEditorServices(TConnectorObject &Context, TDocumentHost &Documents, QWidget *DialogOwner,
                                 LStatusCallback Progress, void *ProgressData, std::function<void()> RefreshView)
    : FContext(Context), FChooser(std::make_unique<TZelvoPictureChooser>(DialogOwner))
{
    FContext.Documents = &Documents;
    FPreviousChooser = SetOpenPictureChooser(FChooser.get());
    FPreviousStatus = LSetStatusCallBack(Progress, ProgressData, &FPreviousStatusData);
    FTextLayer = std::make_unique<TTextLayerServicesScope>(TextDrawObjectServices());
    FPreview = std::make_unique<TFilterPreviewServicesScope>(TFilterPreviewServices{
        [Refresh = std::move(RefreshView)](TConnectorObject &) {
            if (Refresh)
                Refresh();
        },
        [] { QCoreApplication::processEvents(); }});
}

TEditorServices::~TEditorServices()
{
    // Undone in the reverse order of the constructor. The chooser must be out of its slot here,
    // because FChooser is freed right after this body.
    FPreview.reset();
    FTextLayer.reset();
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
