/*
 * Answers the questions that mouse editing puts to its host by reading the main window's actions
 * and fields, and passes its requests back to that window. Which tool is active is derived from
 * the actions at each call. The window builds this host together with the mouse editing on first
 * use, and the two then point at each other.
 */
#include "editor/MainEditMouse.h"

#include "document/form/WorkForm.h"
#include "editor/FormFormEditor.h"
#include "widgets/FormHelp.h"

#include <QAction>

namespace {
bool Checked(const TFormFormEditor &window, const char *name)
{
    const QAction *action = window.Action(QLatin1String(name));
    return action && action->isChecked();
}
} // namespace

bool TMainEditMouseHost::ArrowTool() const
{
    // A window without this action counts as having the arrow active.
    const QAction *arrow = FWindow.Action(QStringLiteral("ArrowButton"));
    return !arrow || arrow->data().toInt() == 1;
}

int TMainEditMouseHost::InsertTool() const
{
    // 1 means text and 2 image; text wins if both are checked, and 0 means neither.
    if (Checked(FWindow, "InsertTextButton"))
        return 1;
    if (Checked(FWindow, "InsertImageButton"))
        return 2;
    return 0;
}

int TMainEditMouseHost::ShapeTool() const { return FWindow.CurrentTool; }
bool TMainEditMouseHost::MaskShown() const { return FWindow.MaskShown; }

void TMainEditMouseHost::ResetToolButtons()
{
    FWindow.ResetToolButtons();
    FWindow.CurrentTool = 0;
}

void TMainEditMouseHost::PropertiesCommand()
{
    ShowQuickTopic(QStringLiteral("objectprop"));
    TWorkForm *doc = OpenDocument();
    if (!doc || !Mouse)
        return;
    // The snapshot follows the edit and is taken only when the dialog reports true, so a cancelled
    // one adds none.
    if (Mouse->EditObjectProperties(Mouse->LastReleaseSide != 0, false)) {
        TWorkForm::TakeSnapshot(*doc);
        FWindow.RepaintEditWindows();
    }
}

void TMainEditMouseHost::EditCurrentImage() { FWindow.EditImageMIClick(); }
void TMainEditMouseHost::QuickHelp(const QString &topic) { ShowQuickTopic(topic); }
void TMainEditMouseHost::HideQuickHelp() { HideQuickTopic(); }
void TMainEditMouseHost::ShowScreen() { FWindow.RelayoutEditWindows(); }
void TMainEditMouseHost::RepaintEditWindows() { FWindow.RepaintEditWindows(); }
TFormFrameProp *TMainEditMouseHost::Properties() { return FWindow.FrameProperties(); }

TEditMouse &TFormFormEditor::EditMouse()
{
    if (!FEditMouse) {
        // The host comes first because the mouse editing is constructed on a reference to it; the
        // pointer back can only be set afterwards.
        FEditMouseHost = std::make_unique<TMainEditMouseHost>(*this);
        FEditMouse = std::make_unique<TEditMouse>(*FEditMouseHost);
        FEditMouseHost->Mouse = FEditMouse.get();
    }
    return *FEditMouse;
}
