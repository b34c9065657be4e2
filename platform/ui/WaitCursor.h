#pragma once
// The hourglass while a long step runs; restored when the object goes out of scope, also
// when the step ends with an exception. Nested cursors stack.
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;

    // Gives the cursor back early (the destructor then does nothing).
    void Restore();

private:
    bool FActive = true;
};
