/*
 * Runs a filter command repeatedly while its dialog is open, and keeps the table that finds
 * dialogs by class name. A changed control stores its values and marks them pending; one loop runs
 * the command until nothing is pending. Progress reports let the window take events, so a change
 * can arrive inside a run: it only stops that run, and the loop already going picks up the newest
 * values. The dialog table and the preview services are shared by all callers; scopes swap and
 * restore them.
 */
#include "imageeditor/core/FilterDialogService.h"

#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/ConnectorObject.h"
#include "imageeditor/core/filters/RowCommand.h"
#include "imageeditor/core/SelectionObject.h"
#include "platform/imaging/BitmapTransforms.h"
#include "platform/imaging/LBitmap.h"
#include "platform/imaging/ParallelRows.h"
#include "platform/imaging/StatusCallback.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

TFilterPreview::TFilterPreview(TConnectorObject &Context, TNonMouseAction &Command) : FContext(Context), FCommand(Command) {}

// Defined here because the header only declares LBitmap, and the owned bitmaps need the full type
// to be deleted.
TFilterPreview::~TFilterPreview() = default;

namespace {
// The backup a command previews from; null for commands that preview on a reduced copy of their
// own or have none.
LBitmap **BackupOf(TNonMouseAction &Command)
{
    // Answers the address of the command's pointer, not the bitmap, so that RunReduced can point
    // the command at the small backup for one run.
    if (auto *Row = dynamic_cast<TRowCommand *>(&Command))
        return Row->ReducesPreview() ? &Row->Backup : nullptr;
    return nullptr;
}
} // namespace

// Lends the command a small layer and backup, runs it, puts the real ones back and enlarges the
// result. On false the caller goes straight to the full run.
bool TFilterPreview::RunReduced()
{
    TConnectorObject &C = FContext;
    LBitmap **Backup = BackupOf(FCommand);
    LBitmap *Layer = C.LayerBitmap;
    // Not with a selection: the reduced copy has no room for its region.
    if (!Backup || !*Backup || !Layer || (C.Selection && !C.Selection->IsEmpty) || Layer->BitsPerPixel != 32
        || (*Backup)->Width != Layer->Width || (*Backup)->Height != Layer->Height)
        return false;
    // Made once and kept with its factor for later changes. With a last run of 400 ms and a limit
    // of 100, the root of 40 is 6.3, so the factor is 7 and the copy has about 1/49 of the pixels.
    if (!FSmallBackup) {
        // Small enough that the run takes about a tenth of the limit.
        FFactor = std::clamp(int(std::ceil(std::sqrt(double(FLastFullMs) * 10 / std::max(1, ReducedPreviewAfterMs())))), 2, 8);
        FSmallBackup = std::make_unique<LBitmap>();
        if (LCopyBitmap(*FSmallBackup, **Backup) != LSuccess
            || LSizeBitmap(*FSmallBackup, std::max(1, Layer->Width / FFactor), std::max(1, Layer->Height / FFactor), LSizeResample) != LSuccess) {
            FSmallBackup.reset();
            return false;
        }
        FSmallLayer = std::make_unique<LBitmap>();
    }
    // The small layer still holds the last quick result; each run must start from unfiltered
    // pixels.
    if (LCopyBitmap(*FSmallLayer, *FSmallBackup) != LSuccess)
        return false;
    LBitmap *FullBackup = *Backup;
    C.LayerBitmap = FSmallLayer.get();
    *Backup = FSmallBackup.get();
    FCommand.Execute();
    C.LayerBitmap = Layer;
    *Backup = FullBackup;
    // The reduced result, enlarged into the layer (nearest pixel), shows until the full run.
    const LBitmap &Small = *FSmallLayer;
    LParallelRows(Layer->Height, Layer->DataSize(), [&](int Y0, int Y1) {
        for (int Y = Y0; Y < Y1; ++Y) {
            const auto *From = reinterpret_cast<const quint32 *>(Small.Row(std::min(Small.Height - 1, int(int64_t(Y) * Small.Height / Layer->Height))));
            auto *To = reinterpret_cast<quint32 *>(Layer->Row(Y));
            for (int X = 0; X < Layer->Width; ++X)
                To[X] = From[std::min(Small.Width - 1, int(int64_t(X) * Small.Width / Layer->Width))];
        }
    });
    return true;
}

namespace {
TFilterPreviewServices &InstalledPreviewServices()
{
    static TFilterPreviewServices Services;
    return Services;
}

void RefreshView(TConnectorObject &Context)
{
    if (const auto &Refresh = InstalledPreviewServices().Refresh)
        Refresh(Context);
}
} // namespace

const TFilterPreviewServices &FilterPreviewServices()
{
    return InstalledPreviewServices();
}

TFilterPreviewServicesScope::TFilterPreviewServicesScope(TFilterPreviewServices Services)
    : FPrevious(std::exchange(InstalledPreviewServices(), std::move(Services)))
{
}

TFilterPreviewServicesScope::~TFilterPreviewServicesScope()
{
    InstalledPreviewServices() = std::move(FPrevious);
}

int &TFilterPreview::ReducedPreviewAfterMs()
{
    static int Limit = 100;
    return Limit;
}

namespace {
struct TChained {
    TFilterPreview *Preview;
    LStatusCallback Previous;
    void *PreviousUser;
};
} // namespace

// Asks the callback that was installed before first, so its wish to stop still counts; 1 lets the
// run go on, 0 ends it.
int TFilterPreview::StatusCallback(int Percent, void *User)
{
    auto *Chain = static_cast<TChained *>(User);
    TFilterPreview &Self = *Chain->Preview;
    if (Chain->Previous && Chain->Previous(Percent, Chain->PreviousUser) != 1)
        Self.FStop = true;
    // The events may call Run or RunAgain, which set FStop; that is why it is read again for the
    // answer below.
    if (const auto &ProcessEvents = InstalledPreviewServices().ProcessEvents; !Self.FStop && ProcessEvents)
        ProcessEvents();
    return Self.FStop ? 0 : 1;
}

void TFilterPreview::Run(int P1, int P2, int P3)
{
    FP[0] = P1, FP[1] = P2, FP[2] = P3;
    FPending = true;
    FPendingSetsParams = true;
    if (FRunning) {
        FStop = true;   // the run going now ends at its next progress report
        return;
    }
    RunPending();
}

void TFilterPreview::RunAgain()
{
    FPending = true;
    FPendingSetsParams = false;
    if (FRunning) {
        FStop = true;
        return;
    }
    RunPending();
}

void TFilterPreview::RunPending()
{
    FRunning = true;
    TChained Chain{this, nullptr, nullptr};
    const LStatusCallbackScope Chaining(&TFilterPreview::StatusCallback, &Chain);
    Chain.Previous = Chaining.Previous();
    Chain.PreviousUser = Chaining.PreviousUserData();
    while (FPending) {
        // Cleared before the run, so that a change arriving during it is seen as new by the checks
        // below and by the loop.
        FPending = false;
        FStop = false;
        if (FPendingSetsParams)
            SetActionParams(FContext, FP[0], FP[1], FP[2], 0, 0);
        FCommand.ReadParams();
        if (FRuns > 0 && FLastFullMs > ReducedPreviewAfterMs() && RunReduced()) {
            if (FStop && FPending)
                continue;
            RefreshView(FContext);
            if (FPending)
                continue;   // a change came while the reduced copy was shown
        }
        QElapsedTimer Clock;
        Clock.start();
        FCommand.Execute();
        if (FStop && FPending)
            continue;   // a newer change stopped this run: the newest values run now
        // Only full runs that no newer change cut short are timed and counted; a broken-off time
        // would make a slow filter look fast.
        FLastFullMs = Clock.elapsed();
        ++FRuns;
        RefreshView(FContext);
    }
    FRunning = false;
}

namespace {
std::map<QString, TFilterDialogFactory> &Dialogs()
{
    static std::map<QString, TFilterDialogFactory> Map;
    return Map;
}
} // namespace

bool RegisterFilterDialog(const QString &ClassName, TFilterDialogFactory Factory)
{
    if (ClassName.isEmpty() || !Factory)
        return false;
    Dialogs().insert_or_assign(ClassName.toCaseFolded(), std::move(Factory));
    return true;
}

bool IsFilterDialogRegistered(const QString &ClassName)
{
    return Dialogs().count(ClassName.toCaseFolded()) != 0;
}

QStringList RegisteredFilterDialogs()
{
    QStringList Names;
    for (const auto &Entry : Dialogs())
        Names.append(Entry.first);
    return Names;
}

int ShowFilterDialog(const QString &ClassName, TFilterPreview &Preview, const QString &Caption)
{
    // Names are stored case-folded, so the lookup folds too; otherwise a name with capitals would
    // not be found.
    const auto It = Dialogs().find(ClassName.toCaseFolded());
    if (It == Dialogs().end())
        return -1;
    return It->second(Preview, Caption);
}

void ClearFilterDialogs()
{
    Dialogs().clear();
}

TFilterDialogsScope::TFilterDialogsScope() : FSaved(Dialogs()) {}

TFilterDialogsScope::~TFilterDialogsScope()
{
    Dialogs() = std::move(FSaved);
}
