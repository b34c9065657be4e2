#pragma once
// The main window's side of the mouse editing: its tools, its commands and its edit windows as
// TEditMouse asks for them.
#include "editor/EditMouse.h"

class TFormFormEditor;

class TMainEditMouseHost : public TEditMouseHost {
public:
    explicit TMainEditMouseHost(TFormFormEditor &window) : FWindow(window) {}
    bool ArrowTool() const override;
    int InsertTool() const override;
    int ShapeTool() const override;
    bool MaskShown() const override;
    void ResetToolButtons() override;
    void PropertiesCommand() override;
    void EditCurrentImage() override;
    void QuickHelp(const QString &topic) override;
    void HideQuickHelp() override;
    void ShowScreen() override;
    void RepaintEditWindows() override;
    TFormFrameProp *Properties() override;

    // The mouse editing this host serves; set by the main window.
    TEditMouse *Mouse = nullptr;

private:
    TFormFormEditor &FWindow;
};
