#pragma once
// The undo history of one document: the executed actions in order, each of which can undo and
// redo itself. Entry 0 is the step that opened the document; undo and redo never touch it. The
// index names the last done entry and the redo count the undone entries after it. There is no
// length limit: the main window guards memory by offering to clear the history instead.
#include "imageeditor/core/ActionObject.h"

#include <memory>
#include <vector>

class TImageHistory {
public:
    TImageHistory() = default;
    TImageHistory(const TImageHistory &) = delete;
    TImageHistory &operator=(const TImageHistory &) = delete;

    // Appends an executed action, dropping the undone entries after the index (never entry 0).
    // An action whose CanUndo is off is not taken and stays with the caller; returns whether
    // the history took it.
    bool Push(std::unique_ptr<TActionObject> &Action);

    bool CanUndo() const { return FIndex > 0; }
    bool CanRedo() const { return FRedoCount > 0; }

    // Undoes the entry at the index and steps back; the entry undone, or null when there is
    // nothing to undo. The entry leaves its change set in the context.
    TActionObject *UndoStep();
    // Redoes the entry after the index and steps forward; null when there is nothing to redo.
    TActionObject *RedoStep();

    // Frees every entry but entry 0; nothing is left to undo or redo.
    void Clear();

    int Index() const { return FIndex; }
    int RedoCount() const { return FRedoCount; }
    int Count() const { return int(FEntries.size()); }
    TActionObject *Entry(int I) const { return FEntries[size_t(I)].get(); }

private:
    std::vector<std::unique_ptr<TActionObject>> FEntries;
    int FIndex = 0;
    int FRedoCount = 0;
};
