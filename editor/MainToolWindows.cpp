/*
 * Connects the main window with its two tool windows in both directions. Commands from the tool
 * windows are turned into action names and run through the main window's actions, so menus,
 * buttons and tool windows share one enabled state. Requests from the document go the other way,
 * through a links object that looks up the tool window at each call and does nothing when it is
 * absent. UpdateToolWindows creates, refreshes or deletes the whole arrangement, depending on
 * whether a document is open.
 */
#include "editor/MainToolWindows.h"

#include "document/form/WorkForm.h"
#include "editor/FormFormEditor.h"
#include "editor/FrameProp.h"
#include "editor/FramesList.h"
#include "foundation/state/TessaroGlobal.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>

#include <vector>

namespace {

// These strings must match the names the actions are looked up by, including their uneven spelling
// ("toBack", "RotateMi"). A name that matches nothing raises no error: the command just does
// nothing and reads as disabled.
const char *ActionName(TToolCommand command)
{
    switch (command) {
    case TToolCommand::DeleteObject: return "DeleteObjectMI";
    case TToolCommand::CopyObject: return "CopyObjectMI";
    case TToolCommand::PasteObject: return "PasteObjectMI";
    case TToolCommand::ObjectToFront: return "PopupBringtoFront";
    case TToolCommand::ObjectToBack: return "PopupSendtoBack";
    case TToolCommand::ObjectProperties: return "PropertyButton";
    case TToolCommand::DeleteFrame: return "DeleteFrameMI";
    case TToolCommand::CopyFrame: return "CopyFrameMI";
    case TToolCommand::PasteFrame: return "PasteFrameMI";
    case TToolCommand::FrameToFront: return "toFrontMI";
    case TToolCommand::FrameToBack: return "toBack";
    case TToolCommand::RotateFrame: return "RotateMi";
    case TToolCommand::MakeCopies: return "SBMakeCopy";
    case TToolCommand::EditFrame: return "EditFrameButton";
    case TToolCommand::ImageEdit: return "ImageEditBut";
    }
    return "";
}

// The entries that a control of the document stands for: the Edit menu's Undo follows the
// undo button.
std::vector<const char *> ControlActionNames(TDocumentControl control)
{
    // One control may map to several actions. UndoButton gives two names, so enabling it switches
    // both the button and the menu entry; a new entry for the same control only needs its name
    // added here.
    switch (control) {
    case TDocumentControl::EditFrameButton: return {"EditFrameButton"};
    case TDocumentControl::UndoButton: return {"UndoButton", "UndoMI"};
    case TDocumentControl::ResetUndoButton: return {"ResetUndoButton"};
    case TDocumentControl::ResetOperButton: return {"ResetOperButton"};
    case TDocumentControl::DBButton: return {"DBButton"};
    case TDocumentControl::SelectRecordMI: return {"SelectRecordMI"};
    }
    return {};
}

} // namespace

// What the open document asks of the tool windows (their lists after loading, undo, pasting)
// and of the main window's zoom.
class TToolWindowLinks : public TWorkFormWindows {
public:
    explicit TToolWindowLinks(TFormFormEditor &window) : FWindow(window) {}
    void SetControlEnabled(TDocumentControl control, bool enabled) override
    {
        for (const char *name : ControlActionNames(control))
            if (QAction *action = FWindow.Action(QLatin1String(name)))
                action->setEnabled(enabled);
    }
    double EditorZoom() const override { return FWindow.Zoom; }
    void ResetToolButtons() override { FWindow.ResetToolButtons(); }
    void SetDatabaseList(const QStringList &names) override { FWindow.DatabaseNames = names; }
    void RefillRegionList() override
    {
        // The window exists only while a document is open, so it is fetched anew at each call and
        // not kept.
        if (TFormFrameProp *list = FWindow.FrameProperties())
            list->FillRegionList();
    }
    void ClearRegionList() override
    {
        if (TFormFrameProp *list = FWindow.FrameProperties())
            list->ListBoxShapes->clear();
    }
    void InsertRegionName(const QString &name, bool select) override
    {
        TFormFrameProp *list = FWindow.FrameProperties();
        if (!list)
            return;
        // New names go to the top, which is why item 0 is the one selected below. Inserting "A"
        // and then "B" leaves the list as B, A.
        list->ListBoxShapes->insertItem(0, name);
        if (select)
            list->ListBoxShapes->item(0)->setSelected(true);
    }
    void RefreshFrameList() override
    {
        if (TFormFramesList *frames = FWindow.FramesList())
            frames->FillFrameList();
    }

private:
    TFormFormEditor &FWindow;
};

int TMainToolWindowHost::DisplayUnit() const { return int(FWindow.DisplayUnit); }

void TMainToolWindowHost::RunCommand(TToolCommand command)
{
    // A missing or disabled action is passed over silently, so a caller gets no sign that nothing
    // ran.
    if (QAction *action = FWindow.Action(QLatin1String(ActionName(command))); action && action->isEnabled())
        action->trigger();
}

bool TMainToolWindowHost::CommandEnabled(TToolCommand command) const
{
    const QAction *action = FWindow.Action(QLatin1String(ActionName(command)));
    // Here a missing action reads as disabled, unlike DatabaseEditorShown, where a missing one
    // reads as shown.
    return action && action->isEnabled();
}

void TMainToolWindowHost::SetCommandEnabled(TToolCommand command, bool enabled)
{
    // This changes the shared action, so its menu entry or button changes along with the tool
    // window's control.
    if (QAction *action = FWindow.Action(QLatin1String(ActionName(command))))
        action->setEnabled(enabled);
}

void TMainToolWindowHost::SetShapeInfo(const QString &text)
{
    // The label is found by object name among the main window's children; renaming it would make
    // this do nothing and ShapeInfo return an empty string.
    if (auto *label = FWindow.findChild<QLabel *>(QStringLiteral("LabelShapeInfo")))
        label->setText(text);
}

QString TMainToolWindowHost::ShapeInfo() const
{
    const auto *label = FWindow.findChild<QLabel *>(QStringLiteral("LabelShapeInfo"));
    return label ? label->text() : QString();
}

QString TMainToolWindowHost::CalendarCaption() const
{
    const QAction *calendar = FWindow.Action(QStringLiteral("CalendarButton"));
    return calendar ? calendar->toolTip() : QString();
}

bool TMainToolWindowHost::DatabaseEditorShown() const
{
    const QAction *db = FWindow.Action(QStringLiteral("DBEditorMI"));
    // Visibility is what counts here, not the enabled state.
    return !db || db->isVisible();
}

void TMainToolWindowHost::SwitchToArrowTool()
{
    // Goes through the window's own tool handler, with the arrow action as the one chosen, so the
    // switch takes the same path as any other call of that handler.
    if (QAction *arrow = FWindow.Action(QStringLiteral("ArrowButton")))
        FWindow.sbTypeShape(arrow);
}

void TMainToolWindowHost::RepaintEditWindows() { FWindow.RepaintEditWindows(); }
void TMainToolWindowHost::ArrangeEditWindows() { FWindow.RelayoutEditWindows(); }
void TMainToolWindowHost::FocusMainWindow() { FWindow.activateWindow(); }

void TFormFormEditor::UpdateToolWindows(bool documentOpen)
{
    if (!documentOpen) {
        // The links are withdrawn before the windows go, and both pointers are nulled after
        // deletion, because the accessors' callers rely on null to mean that there is no window.
        FToolLinksScope.reset();
        delete FFrameProp;
        FFrameProp = nullptr;
        delete FFramesList;
        FFramesList = nullptr;
        return;
    }
    // The host and the links are made once and kept when a document closes; only the scope and the
    // two windows are made again for the next one.
    if (!FToolHost)
        FToolHost = std::make_unique<TMainToolWindowHost>(*this);
    if (!FToolLinks)
        FToolLinks = std::make_unique<TToolWindowLinks>(*this);
    // The links are installed only when no others are in place, so a set installed elsewhere is
    // left alone.
    if (!FToolLinksScope && !WorkFormWindows())
        FToolLinksScope = std::make_unique<TWorkFormWindowsScope>(*FToolLinks);
    // The Database menu comes with a design after the tool windows showed: their database
    // rows follow it from then on.
    QAction *database = Action(QStringLiteral("DBEditorMI"));
    if (!FFrameProp) {
        FFrameProp = new TFormFrameProp(*FToolHost, this);
        // The tool window is the connection's context object, so deleting it also cuts the
        // connection. The lambda therefore never runs on a null FFrameProp, and a window made
        // later connects once, without duplicates.
        connect(database, &QAction::visibleChanged, FFrameProp,
                [this] { FFrameProp->ShowDatabaseCombo(FToolHost->DatabaseEditorShown()); });
    }
    if (!FFramesList) {
        FFramesList = new TFormFramesList(*FToolHost, this);
        connect(database, &QAction::visibleChanged, FFramesList,
                [this] { FFramesList->ShowDatabaseLabel(FToolHost->DatabaseEditorShown()); });
    }
    // Done at every call, not just on creation, so a frame list that already exists moves on to
    // the current document and layout.
    FFramesList->SetDocument(OpenDocument(), SheetLayout());
    const bool placing = TessaroGlobals().PlacingMode != 0;
    // At most one of the two shows: the frame list while placing, the frame properties otherwise.
    // Both stay hidden while the main window is hidden, so a call made before it shows has to be
    // repeated afterwards.
    FFrameProp->setVisible(!placing && isVisible());
    FFramesList->setVisible(placing && isVisible());
}
