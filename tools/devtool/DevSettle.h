#pragma once
// The devtool's window commands let queued layout, resize and paint work finish before they look
// at or grab a window, as a user's eye would wait for it.

// Delivers posted events and processes the event loop for at least the given time.
void SettleEvents(int milliseconds = 150);
