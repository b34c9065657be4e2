#pragma once
// The image editor's own services, installed in one place when its main window is made and
// taken back when it goes: the document host that the open commands reach, the picture chooser
// of the open dialogs, and the progress display of long operations (the imaging layer's status
// callback, through which the core's operations report too). Everything else the editor uses (the application
// object, the dialog service, the settings store, the work folder, the class registries) is
// its host's: host and plug-in share one copy of each, and the editor installs none of them.
#include "platform/imaging/StatusCallback.h"

#include <QStringList>

#include <memory>

class QWidget;
class TConnectorObject;
class TDocumentHost;
class TOpenPictureChooser;
class TZelvoPictureChooser;

class TEditorServices {
public:
    TEditorServices(TConnectorObject &Context, TDocumentHost &Documents, QWidget *DialogOwner, LStatusCallback Progress,
                    void *ProgressData);
    ~TEditorServices();   // puts back what was installed before
    TEditorServices(const TEditorServices &) = delete;
    TEditorServices &operator=(const TEditorServices &) = delete;

private:
    TConnectorObject &FContext;
    std::unique_ptr<TZelvoPictureChooser> FChooser;
    TOpenPictureChooser *FPreviousChooser = nullptr;
    LStatusCallback FPreviousStatus = nullptr;
    void *FPreviousStatusData = nullptr;
};

// The host services the editor needs and does not find, by name: a widgets application and
// a dialog service of the host's (the default one answers every question unseen). Empty when
// all are there.
QStringList MissingHostServices();
