#pragma once
// What the open document asks of the editor's windows. The document is model code; the main
// window, the properties and frame list windows and the sheet layout window implement these
// and install themselves while they exist. Without them every call does nothing (temporary
// documents, tools, tests that do not stand in for a window).
#include <QString>
#include <QStringList>

class TQvCustomBitmapForm;

// The main window's command controls that the document enables (a picture button is shown or
// hidden, a tool button enabled or disabled, a menu entry enabled).
enum class TDocumentControl {
    EditFrameButton,
    UndoButton,
    ResetUndoButton,
    ResetOperButton,
    DBButton,
    SelectRecordMI,
};

class TWorkFormWindows {
public:
    virtual ~TWorkFormWindows() = default;

    // ---- main window ----
    virtual void SetControlEnabled(TDocumentControl, bool) {}
    // The zoom of the editor's view.
    virtual double EditorZoom() const { return 1.0; }
    virtual void ResetToolButtons() {}
    // The merge databases the design's frames are bound to, for the database button's menu.
    virtual void SetDatabaseList(const QStringList &) {}

    // ---- properties window: the region list of the current frame ----
    virtual void RefillRegionList() {}
    virtual void ClearRegionList() {}
    // Inserts a region name at the top of the list; select: the entry becomes the selected one.
    virtual void InsertRegionName(const QString &, bool) {}

    // ---- frame list window ----
    virtual void RefreshFrameList() {}
};

// The sheet layout window: the layout of the open design with its own clipboard of placements.
class TSheetLayoutWindow {
public:
    virtual ~TSheetLayoutWindow() = default;

    virtual TQvCustomBitmapForm &Layout() = 0;
    // Before frames are pasted: the update rectangle takes the recorded area and the selected
    // placements, and the document is marked unsaved.
    virtual void PreparePaste() = 0;
    // Copies the selected placements into the window's clipboard.
    virtual void CopySelectedPlacements() = 0;
    // Appends copies of the clipboard's placements (for frames just pasted).
    virtual void AppendClipboardPlacements() = 0;
    // Removes the frames whose placements are selected, with their placements.
    virtual void DeleteSelectedFrames() = 0;
};

// The windows installed now; null when none.
TWorkFormWindows *WorkFormWindows();
TSheetLayoutWindow *SheetLayoutWindow();

// A window stands in for the document's windows while the scope lives (the main window's tool
// windows and its sheet layout hold one each, tests theirs); at its end the one before comes
// back, when this one is still the one installed.
template <typename TWindow, TWindow *(*Current)(), void (*Install)(TWindow *)>
class TWindowLinkScope {
public:
    explicit TWindowLinkScope(TWindow &window) : FMine(&window), FPrevious(Current()) { Install(FMine); }
    ~TWindowLinkScope()
    {
        if (Current() == FMine)
            Install(FPrevious);
    }
    TWindowLinkScope(const TWindowLinkScope &) = delete;
    TWindowLinkScope &operator=(const TWindowLinkScope &) = delete;

private:
    TWindow *FMine;
    TWindow *FPrevious;
};
namespace WorkFormLinks {
void InstallWindows(TWorkFormWindows *windows);
void InstallSheetWindow(TSheetLayoutWindow *window);
} // namespace WorkFormLinks
using TWorkFormWindowsScope = TWindowLinkScope<TWorkFormWindows, &WorkFormWindows, &WorkFormLinks::InstallWindows>;
using TSheetLayoutWindowScope =
    TWindowLinkScope<TSheetLayoutWindow, &SheetLayoutWindow, &WorkFormLinks::InstallSheetWindow>;
// The sheet layout of the open design (the window's layout); null without the window.
TQvCustomBitmapForm *GlobalSheetLayout();
