#pragma once
// The progress callback of long imaging operations: it receives a percentage and returns 1 to
// go on; any other value asks the operation to stop.
using LStatusCallback = int (*)(int percent, void *userData);

// Installs callback (null: none) and returns the one installed before, with its user data. The
// image editor's wiring point installs the program's; everything else uses the scope below.
LStatusCallback LSetStatusCallBack(LStatusCallback callback, void *userData, void **previousUserData = nullptr);
LStatusCallback LGetStatusCallBack(void **userData = nullptr);
// Reports a percentage to the installed callback; 1 when there is none.
int LReportStatus(int percent);

// A callback installed for the life of the scope, the one before put back after (a preview that
// chains its own in front of the program's, tests).
class LStatusCallbackScope {
public:
    LStatusCallbackScope(LStatusCallback callback, void *userData)
        : FPrevious(LSetStatusCallBack(callback, userData, &FPreviousUserData))
    {
    }
    ~LStatusCallbackScope() { LSetStatusCallBack(FPrevious, FPreviousUserData); }
    LStatusCallbackScope(const LStatusCallbackScope &) = delete;
    LStatusCallbackScope &operator=(const LStatusCallbackScope &) = delete;

    LStatusCallback Previous() const { return FPrevious; }
    void *PreviousUserData() const { return FPreviousUserData; }

private:
    void *FPreviousUserData = nullptr;   // declared first: FPrevious's initialiser fills it
    LStatusCallback FPrevious;
};
