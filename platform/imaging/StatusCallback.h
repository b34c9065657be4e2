#pragma once
// The progress callback of long imaging operations: it receives a percentage and returns 1 to
// go on; any other value asks the operation to stop.
using LStatusCallback = int (*)(int percent, void *userData);

// Installs callback (null: none) and returns the one installed before, with its user data.
LStatusCallback LSetStatusCallBack(LStatusCallback callback, void *userData, void **previousUserData = nullptr);
LStatusCallback LGetStatusCallBack(void **userData = nullptr);
// Reports a percentage to the installed callback; 1 when there is none.
int LReportStatus(int percent);
