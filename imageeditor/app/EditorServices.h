#pragma once
// The image editor's own services, installed in one place when its main window is made and
// taken back when it goes: the document host that the open commands reach, the picture chooser
// of the open dialogs, the progress display of long operations (the imaging layer's status
// callback, through which the core's operations report too), the text layer's copies and
// rendering that the core's commands use, and what a filter preview asks of the window (the
// document window's refresh after each run, the application's events while one goes).
// Everything else the editor uses (the application
// object, the dialog service, the settings store, the work folder, the class registries) is
// its host's: host and plug-in share one copy of each, and the editor installs none of them.
#include "platform/imaging/StatusCallback.h"

#include <QStringList>

#include <functional>
#include <memory>

class QWidget;
class TConnectorObject;
class TDocumentHost;
class TFilterPreviewServicesScope;
class TOpenPictureChooser;
class TTextLayerServicesScope;
class TZelvoPictureChooser;

class TEditorServices {
public:
    // RefreshView applies a preview run's changes to the document window.
    TEditorServices(TConnectorObject &Context, TDocumentHost &Documents, QWidget *DialogOwner, LStatusCallback Progress,
                    void *ProgressData, std::function<void()> RefreshView);
    ~TEditorServices();   // puts back what was installed before
    TEditorServices(const TEditorServices &) = delete;
    TEditorServices &operator=(const TEditorServices &) = delete;

private:
    TConnectorObject &FContext;
    std::unique_ptr<TZelvoPictureChooser> FChooser;
    TOpenPictureChooser *FPreviousChooser = nullptr;
    LStatusCallback FPreviousStatus = nullptr;
    void *FPreviousStatusData = nullptr;
    std::unique_ptr<TTextLayerServicesScope> FTextLayer;
    std::unique_ptr<TFilterPreviewServicesScope> FPreview;
};

// The host services the editor needs and does not find, by name: a widgets application and
// a dialog service of the host's (the default one answers every question unseen). Empty when
// all are there.
QStringList MissingHostServices();
