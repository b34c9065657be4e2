#pragma once
// How model code shows the object-properties dialog: the frame fills a TAttribFormState, the
// dialog shows and edits it modally and answers whether OK was pressed. The window installs
// itself here; tests install a scripted one. Without one the dialog counts as cancelled.
#include <functional>

class TAttribFormState;

class TObjectPropertiesDialog {
public:
    virtual ~TObjectPropertiesDialog() = default;
    // Shows the dialog over the state; true when the user pressed OK (the state then holds the
    // values chosen), false on Cancel.
    virtual bool Execute(TAttribFormState &state) = 0;
};

// The dialog the program shows; null when none is installed.
TObjectPropertiesDialog *ObjectPropertiesDialog();
void SetObjectPropertiesDialog(TObjectPropertiesDialog *dialog);

// Installs a dialog for the lifetime of the scope and puts the previous one back.
class TObjectPropertiesDialogScope {
public:
    explicit TObjectPropertiesDialogScope(TObjectPropertiesDialog &dialog) : FPrevious(ObjectPropertiesDialog())
    {
        SetObjectPropertiesDialog(&dialog);
    }
    ~TObjectPropertiesDialogScope() { SetObjectPropertiesDialog(FPrevious); }
    TObjectPropertiesDialogScope(const TObjectPropertiesDialogScope &) = delete;
    TObjectPropertiesDialogScope &operator=(const TObjectPropertiesDialogScope &) = delete;

private:
    TObjectPropertiesDialog *FPrevious;
};
