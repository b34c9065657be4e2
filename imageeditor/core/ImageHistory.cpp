/*
 * Keeps a linear undo list in which push, undo and redo move one index and hold the redo count
 * equal to the number of entries after it.
 */
#include "imageeditor/core/ImageHistory.h"

#include <algorithm>

bool TImageHistory::Push(std::unique_ptr<TActionObject> &Action)
{
    if (!Action || !Action->CanUndo)
        return false;
    // With five entries and the index at 2, entries 3 and 4 are freed before the new action lands
    // at 3.
    if (FIndex < Count() - 1)
        FEntries.erase(FEntries.begin() + std::max(1, FIndex + 1), FEntries.end());
    FRedoCount = 0;
    FEntries.push_back(std::move(Action));
    FIndex = Count() - 1;
    return true;
}

TActionObject *TImageHistory::UndoStep()
{
    if (FIndex <= 0)
        return nullptr;
    FIndex = std::min(Count() - 1, FIndex);
    TActionObject *Step = Entry(FIndex);
    Step->Undo();
    ++FRedoCount;
    --FIndex;
    return Step;
}

TActionObject *TImageHistory::RedoStep()
{
    if (FIndex + 1 > Count() - 1)
        return nullptr;
    FIndex = std::max(1, FIndex + 1);
    TActionObject *Step = Entry(FIndex);
    Step->Redo();
    --FRedoCount;
    return Step;
}

void TImageHistory::Clear()
{
    if (Count() > 1)
        FEntries.erase(FEntries.begin() + 1, FEntries.end());
    FIndex = 0;
    FRedoCount = 0;
}
