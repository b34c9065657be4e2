#pragma once
// The main window's side of the sheet layout: the open document's frame commands, the main
// window's zoom and display unit, and the edit windows once they exist (none until then: the
// sheet layout then draws nothing and receives no mouse).
#include "editor/FramePlacing.h"

#include <functional>

class TFormFormEditor;

class TMainSheetHost : public TSheetLayoutHost {
public:
    explicit TMainSheetHost(TFormFormEditor &window);

    void SetSheet(TBitmapForm *sheet) { FSheet = sheet; }
    void SetViews(TSheetWindow *main, TSheetWindow *secondSide);
    // Called for a redraw of the edit windows and a refresh of the frame list.
    std::function<void()> OnRedraw;
    std::function<void()> OnFrameListChanged;

    TQvCustomForm *Document() override;
    TSheetWindow *MainView() override { return FMainView; }
    TSheetWindow *SecondSideView() override { return FSecondView; }
    double Zoom() const override;
    int DisplayUnit() const override;
    void Redraw() override;
    void SetPlacingPopup(bool placingMenu) override;
    void FrameListSelectCurrent() override;
    void RefreshFrameList() override;
    void UpdateFrameCommands(bool hasCurrentFrame) override;
    void EnableEditFrame(bool enabled) override;
    void CopyCommand() override;
    void PasteCommand() override;
    void DeleteCurrentFrame() override;
    void ExchangeFrames(int a, int b) override;
    void MarkModified() override;
    void ApplyExtraPaper() override;

private:
    TFormFormEditor &FWindow;
    TBitmapForm *FSheet = nullptr;
    TSheetWindow *FMainView = nullptr;
    TSheetWindow *FSecondView = nullptr;
};
