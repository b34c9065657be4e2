#pragma once
// The main window of a developer command with a design opened as the File menu's Open opens it,
// in edit or placing mode, and a region or placement selected by name.
#include <QString>

#include <stdexcept>

class TFormFormEditor;

// A design, mode or name the window cannot be brought to.
class EMainWindowDesignError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Opens the design (placing mode, as Open leaves it) and enters edit mode when asked.
void OpenDesignInMode(TFormFormEditor &window, const QString &path, bool editMode);
// Edit mode: selects the region of that name in the current item (and makes it current).
// Placing mode: selects only the placement of the item of that name (its item current).
void SelectByName(TFormFormEditor &window, const QString &name);
