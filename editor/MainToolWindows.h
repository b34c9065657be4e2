#pragma once
// The main window's side of its tool windows: its display unit, its commands and controls, its
// edit windows as the frame properties and frame list windows ask for them.
#include "editor/ToolWindowHost.h"

class TFormFormEditor;

class TMainToolWindowHost : public TToolWindowHost {
public:
    explicit TMainToolWindowHost(TFormFormEditor &window) : FWindow(window) {}
    int DisplayUnit() const override;
    void RunCommand(TToolCommand command) override;
    bool CommandEnabled(TToolCommand command) const override;
    void SetCommandEnabled(TToolCommand command, bool enabled) override;
    void SetShapeInfo(const QString &text) override;
    QString ShapeInfo() const override;
    QString CalendarCaption() const override;
    bool DatabaseEditorShown() const override;
    void SwitchToArrowTool() override;
    void RepaintEditWindows() override;
    void ArrangeEditWindows() override;
    void FocusMainWindow() override;

private:
    TFormFormEditor &FWindow;
};
