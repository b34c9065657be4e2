#pragma once
// TPluginCall: a general caller of plug-ins that takes one picture list, loaded by path at each
// run (the main window starts the split-print plug-in with it). It hides the window it was
// given while the plug-in runs and closes the plug-in from a 100 ms timer after its callback.
#include "plugin_api/CommonInfo.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QTimer;

// What the caller's owner does around a run.
class IPluginCaller {
public:
    virtual ~IPluginCaller() = default;
    // Fills the picture list handed to the plug-in.
    virtual void FillImageList(TPluginImageList &List) = 0;
    // The run ended with the plug-in's answer (its low byte).
    virtual void PluginFinished(uint8_t Answer) = 0;
};

class TPluginCall : public QObject {
    Q_OBJECT
public:
    TPluginCall(IPluginCaller *Caller, const QString &ProgramFolder, QWidget *WindowToHide);
    ~TPluginCall() override;

    // Runs the plug-in at Path once; with Relative the path is taken from the folder above the
    // program folder.
    void Run(const QString &Path, bool Relative);
    bool LoadPlugin(const QString &Path);
    void UnloadPlugin();
    void FinishPlugin();
    static void PluginReadyCallBack(int32_t Answer);

    uint8_t Answer() const;
    const TProgrammInfo &Programm() const { return FProgramm; }

private:
    QTimer *FTimer;
    IPluginCaller *FCaller;
    QPointer<QWidget> FWindowToHide;
    bool FHidWindow = false;
    QString FProgramFolder;
    std::unique_ptr<TPluginImageList> FImageList;
    TGlobInfoBuffer FGlobInfo;
    TProgrammInfo FProgramm;
};
