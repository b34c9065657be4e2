/*
 * Runs one plug-in from loading to closing. Run loads the library, hands it the pictures and shows
 * it; the plug-in later reports through a static callback, which stores the answer and starts a
 * timer, and FinishPlugin then closes the plug-in and tells the owner. The library stays loaded
 * until the next Run or the destructor.
 */
#include "editor/PluginCall.h"

#include "editor/CursorUtil.h"
#include "platform/rt/Paths.h"

#include <QFileInfo>
#include <QTimer>

namespace {

// The callback carries no object: it reaches the running caller through these.
TPluginCall *GRunning = nullptr;
// Shared by all callers: each started run resets it to 0.
uint8_t GAnswer = 0;

// Maps "Split.dll" to "Split.so" for the existence test only; LoadPlugin still gets the path as
// given.
QString LibraryFileOf(QString Path)
{
    if (Path.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
        Path = Path.left(Path.size() - 4) + QStringLiteral(".so");
    return Path;
}

} // namespace

TPluginCall::TPluginCall(IPluginCaller *Caller, const QString &ProgramFolder, QWidget *WindowToHide)
    : FTimer(new QTimer(this)), FCaller(Caller), FWindowToHide(WindowToHide),
      FProgramFolder(IncludeTrailingSlash(ProgramFolder))
{
    FTimer->setInterval(100);
    FTimer->setSingleShot(true);
    connect(FTimer, &QTimer::timeout, this, [this] { FinishPlugin(); });
}

TPluginCall::~TPluginCall()
{
    UnloadPlugin();
    if (GRunning == this)
        GRunning = nullptr;
}

uint8_t TPluginCall::Answer() const { return GAnswer; }

void TPluginCall::Run(const QString &Path, bool Relative)
{
    StartWait();
    UnloadPlugin();
    // With a program folder of "/opt/app/bin/", a relative Path is appended to "/opt/app/".
    const QString Full = Relative ? ExtractFilePath(ExcludeTrailingSlash(FProgramFolder)) + Path : Path;
    if (QFileInfo::exists(LibraryFileOf(Full))) {
        GAnswer = 0;
        GRunning = this;
        FImageList = std::make_unique<TPluginImageList>();
        if (FCaller)
            FCaller->FillImageList(*FImageList);
        const uintptr_t Window = reinterpret_cast<uintptr_t>(FWindowToHide.data());
        FGlobInfo = TGlobInfoBuffer(ExtractFilePath(Full), FProgramFolder, Window);
        if (LoadPlugin(Full) && FProgramm.SendImageInfo(FImageList->List())) {
            FProgramm.ShowPlugin(&TPluginCall::PluginReadyCallBack);
            FHidWindow = FWindowToHide && FWindowToHide->isVisible();
            if (FHidWindow)
                FWindowToHide->hide();
        } else {
            // A failed load or a refused list still ends in PluginFinished, with answer 0; a
            // missing file reports nothing.
            FinishPlugin();
        }
    }
    StopWait();
}

bool TPluginCall::LoadPlugin(const QString &Path)
{
    return LoadProgrammLibrary(FProgramm, Path, FProgramFolder, FGlobInfo.Record()) == 1;
}

void TPluginCall::UnloadPlugin() { UnloadProgrammLibrary(FProgramm); }

void TPluginCall::PluginReadyCallBack(int32_t Answer)
{
    // Only the low byte counts: 257 becomes 1 and -1 becomes 255.
    GAnswer = uint8_t(Answer & 0xFF);
    TPluginCall *Call = GRunning;
    if (!Call)
        return;
    // Only a window the run hid comes back.
    if (Call->FHidWindow && Call->FWindowToHide)
        Call->FWindowToHide->show();
    Call->FHidWindow = false;
    // Closing waits for the timer so that the plug-in is not closed from inside its own callback.
    Call->FTimer->start();
}

void TPluginCall::FinishPlugin()
{
    FTimer->stop();
    if (FProgramm.Handle.IsLoaded() && FProgramm.ClosePlugin)
        FProgramm.ClosePlugin();
    if (FCaller)
        FCaller->PluginFinished(GAnswer);
    // The pictures are released only after the plug-in has been closed.
    FImageList.reset();
}
