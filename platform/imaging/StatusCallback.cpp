#include "platform/imaging/StatusCallback.h"

#include <atomic>

namespace {
// Imaging runs on the GUI thread only; atomics keep a stray worker from tearing the pair apart.
std::atomic<LStatusCallback> Callback{nullptr};
std::atomic<void *> UserData{nullptr};
} // namespace

LStatusCallback LSetStatusCallBack(LStatusCallback callback, void *userData, void **previousUserData)
{
    void *OldUser = UserData.exchange(userData);
    if (previousUserData)
        *previousUserData = OldUser;
    return Callback.exchange(callback);
}

LStatusCallback LGetStatusCallBack(void **userData)
{
    if (userData)
        *userData = UserData.load();
    return Callback.load();
}

int LReportStatus(int percent)
{
    const LStatusCallback Current = Callback.load();
    return Current ? Current(percent, UserData.load()) : 1;
}
