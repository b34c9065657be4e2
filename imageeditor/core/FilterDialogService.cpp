#include "imageeditor/core/FilterDialogService.h"

#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/ConnectorObject.h"
#include "platform/imaging/StatusCallback.h"

#include <map>

TFilterPreview::TFilterPreview(TConnectorObject &Context, TNonMouseAction &Command) : FContext(Context), FCommand(Command) {}

TFilterPreview::~TFilterPreview() = default;

std::function<void(TConnectorObject &)> &TFilterPreview::Refresh()
{
    static std::function<void(TConnectorObject &)> Hook;
    return Hook;
}

std::function<void()> &TFilterPreview::ProcessEvents()
{
    static std::function<void()> Hook;
    return Hook;
}

namespace {
struct TChained {
    TFilterPreview *Preview;
    LStatusCallback Previous;
    void *PreviousUser;
};
} // namespace

int TFilterPreview::StatusCallback(int Percent, void *User)
{
    auto *Chain = static_cast<TChained *>(User);
    TFilterPreview &Self = *Chain->Preview;
    if (Chain->Previous && Chain->Previous(Percent, Chain->PreviousUser) != 1)
        Self.FStop = true;
    if (!Self.FStop && ProcessEvents())
        ProcessEvents()();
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
    Chain.Previous = LSetStatusCallBack(&TFilterPreview::StatusCallback, &Chain, &Chain.PreviousUser);
    while (FPending) {
        FPending = false;
        FStop = false;
        if (FPendingSetsParams)
            SetActionParams(FContext, FP[0], FP[1], FP[2], 0, 0);
        FCommand.ReadParams();
        FCommand.Execute();
        if (FStop && FPending)
            continue;   // a newer change stopped this run: the newest values run now
        ++FRuns;
        if (Refresh())
            Refresh()(FContext);
    }
    LSetStatusCallBack(Chain.Previous, Chain.PreviousUser);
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

int ShowFilterDialog(const QString &ClassName, TFilterPreview &Preview, const QString &Caption)
{
    const auto It = Dialogs().find(ClassName.toCaseFolded());
    if (It == Dialogs().end())
        return -1;
    return It->second(Preview, Caption);
}

void ClearFilterDialogs()
{
    Dialogs().clear();
}
