#pragma once
// How a filter command reaches its parameter dialog, which lives with the windows: dialogs
// register by class name; a command asks for its dialog by that name and shows it modally. The
// dialog drives the running command through TFilterPreview: each change of a control hands
// the values to the command, runs it, and lets the document window show the result.
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

class LBitmap;
class TConnectorObject;
class TNonMouseAction;

enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

class TFilterPreview {
public:
    TFilterPreview(TConnectorObject &Context, TNonMouseAction &Command);
    ~TFilterPreview();
    TFilterPreview(const TFilterPreview &) = delete;
    TFilterPreview &operator=(const TFilterPreview &) = delete;

    TConnectorObject &Context() const { return FContext; }
    TNonMouseAction &Command() const { return FCommand; }

    // Hands P1..P3 to the command (P4 and P5 are 0), reads them and runs it, then refreshes the
    // view. While a run is going its progress lets the window take events; a change made then
    // stops that run through the status callback, and the newest values run once it has ended.
    void Run(int P1, int P2 = 0, int P3 = 0);
    // Runs with the values the context holds already (dialogs that fill ExtraParams).
    void RunAgain();
    // A run of the whole layer that took longer than this is preceded, from the next change on,
    // by a quick run on a reduced copy whose result is shown enlarged until the full one is done.
    // (100 ms; tests lower it.)
    static int &ReducedPreviewAfterMs();
    // Completed runs so far; 0 when the user changed nothing.
    int Runs() const { return FRuns; }
    bool Running() const { return FRunning; }

private:
    static int StatusCallback(int Percent, void *User);
    void RunPending();
    // The quick run on the reduced copy; false when the command has no layer preview to speed up.
    bool RunReduced();

    TConnectorObject &FContext;
    TNonMouseAction &FCommand;
    int FRuns = 0;
    bool FRunning = false;
    bool FStop = false;
    bool FPending = false;
    bool FPendingSetsParams = false;
    int FP[3] = {0, 0, 0};
    qint64 FLastFullMs = 0;
    std::unique_ptr<LBitmap> FSmallBackup;   // the backup reduced, made once per dialog
    std::unique_ptr<LBitmap> FSmallLayer;
    int FFactor = 1;
};

// What a preview asks of the window it runs in: the document window's change application after
// each run (Refresh; tests count them) and the application's event processing while a run is
// going (ProcessEvents). The image editor's wiring point installs them for its main window's
// life; tests install theirs through the scope. Without them a preview neither refreshes nor
// takes events.
struct TFilterPreviewServices {
    std::function<void(TConnectorObject &)> Refresh;
    std::function<void()> ProcessEvents;
};
const TFilterPreviewServices &FilterPreviewServices();

// Installs Services for its life and puts back the ones before.
class TFilterPreviewServicesScope {
public:
    explicit TFilterPreviewServicesScope(TFilterPreviewServices Services);
    ~TFilterPreviewServicesScope();
    TFilterPreviewServicesScope(const TFilterPreviewServicesScope &) = delete;
    TFilterPreviewServicesScope &operator=(const TFilterPreviewServicesScope &) = delete;

private:
    TFilterPreviewServices FPrevious;
};

// A dialog shows itself modally over the preview and answers its modal result.
using TFilterDialogFactory = std::function<int(TFilterPreview &Preview, const QString &Caption)>;
// A new registration of a name replaces the one before (a new main window registers again).
bool RegisterFilterDialog(const QString &ClassName, TFilterDialogFactory Factory);
bool IsFilterDialogRegistered(const QString &ClassName);
// The registered names, in letter-case-folded form (tests).
QStringList RegisteredFilterDialogs();
// The dialog's modal result; -1 when no dialog of that name is registered.
int ShowFilterDialog(const QString &ClassName, TFilterPreview &Preview, const QString &Caption);
// Removes every registration (a main window going away, tests).
void ClearFilterDialogs();

// Keeps the registered dialogs as they are when made and puts them back when it goes, whatever
// was registered or cleared in between (tests).
class TFilterDialogsScope {
public:
    TFilterDialogsScope();
    ~TFilterDialogsScope();
    TFilterDialogsScope(const TFilterDialogsScope &) = delete;
    TFilterDialogsScope &operator=(const TFilterDialogsScope &) = delete;

private:
    std::map<QString, TFilterDialogFactory> FSaved;
};
