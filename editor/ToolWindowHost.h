#pragma once
// What the tool windows of the editor (the frame properties window of edit mode and the frame
// list window of placing mode) ask of the main window: its display unit, its commands and the
// controls they enable, its edit windows. The main window implements it; without one the
// windows run no commands (tests record them).
#include "editor/ToolWindowGlyph.h"

#include <QColor>
#include <QString>

#include <array>

class QHBoxLayout;
class QKeyEvent;
class QToolButton;
class QWidget;

// The main window's commands the tool windows run or enable.
enum class TToolCommand {
    DeleteObject,
    CopyObject,
    PasteObject,
    ObjectToFront,
    ObjectToBack,
    ObjectProperties,
    DeleteFrame,
    CopyFrame,
    PasteFrame,
    FrameToFront,
    FrameToBack,
    RotateFrame,
    MakeCopies,
    EditFrame,
    ImageEdit,
};

class TToolWindowHost {
public:
    virtual ~TToolWindowHost() = default;
    // 0 millimetres, 1 inches, 2 design pixels.
    virtual int DisplayUnit() const { return 0; }
    virtual void RunCommand(TToolCommand) {}
    virtual bool CommandEnabled(TToolCommand) const { return true; }
    virtual void SetCommandEnabled(TToolCommand, bool) {}
    // The status line's shape information (empty unless one region is selected).
    virtual void SetShapeInfo(const QString &) {}
    virtual QString ShapeInfo() const { return {}; }
    virtual QString CalendarCaption() const { return QStringLiteral("Calendar"); }
    virtual bool DatabaseEditorShown() const { return true; }
    virtual void SwitchToArrowTool() {}
    virtual void RepaintEditWindows() {}
    // The side view changed: the edit windows are arranged again.
    virtual void ArrangeEditWindows() {}
    // F1 (key up) and F2, F4 (key down) go to the main window.
    virtual void ForwardKey(QKeyEvent *, bool) {}
    virtual void FocusMainWindow() {}
};

// The tool windows' background.
constexpr QRgb ToolWindowColour = 0xFFD3EFFB;   // red 211, green 239, blue 251

// Gives a tool window its background.
void SetUpToolWindow(QWidget *window);
// Places it in the lower right corner of the primary screen, above the task bar (after it has its size).
void PlaceToolWindowAtCorner(QWidget *window);

// A tool window's speed button: named, showing its picture, with its hint.
QToolButton *ToolWindowButton(const QString &name, const QString &hint, TToolGlyph glyph, QWidget *parent);

// The first row of speed buttons of both tool windows: delete, copy, paste, to back, to front,
// laid out left to right in Row. Only the two ordering buttons are named apart by the windows.
struct TEditSpeedButtons {
    QToolButton *Delete = nullptr;
    QToolButton *Copy = nullptr;
    QToolButton *Paste = nullptr;
    QToolButton *ToBack = nullptr;
    QToolButton *ToFront = nullptr;
    QHBoxLayout *Row = nullptr;
};
TEditSpeedButtons MakeEditSpeedButtons(const QString &toBackName, const QString &toFrontName, QWidget *parent);
// Hands the main window's keys (F2, F4 pressed; F1 released) on to it; true when handed on.
bool ForwardMainWindowKey(TToolWindowHost &host, QKeyEvent *event, bool released);

// A tool window's side-view buttons: both sides, first side, second side.
using TSideViewButtons = std::array<QToolButton *, 3>;
// Makes them, checkable, named as given; their hints come from the caption list when it has them.
TSideViewButtons MakeSideViewButtons(const std::array<QString, 3> &names, QWidget *parent);
// Shows them only for a two-sided design (a one-sided one goes back to both sides) and checks
// the button of the side view.
void ShowSideViewButtons(const TSideViewButtons &buttons, bool twoSided);
// The side view chosen with one of them: checked, kept, and the edit windows arranged for it.
void ChooseSideView(const TSideViewButtons &buttons, int view, TToolWindowHost &host);
