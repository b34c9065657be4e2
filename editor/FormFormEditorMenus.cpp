// The main window's menus as they open: the pop-up rules of each menu in one place (run on
// aboutToShow), the menu painter every entry is measured and drawn with, the context menu of
// the mode, the keys that stand on several entries, and the big bar's disabled buttons.
#include "editor/FormFormEditor.h"

#include "document/form/WorkForm.h"
#include "editor/FrameProp.h"
#include "foundation/state/TessaroGlobal.h"
#include "widgets/MenuItemOwnerDraw.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace {

TTessaroGlobals &G() { return TessaroGlobals(); }

// The entries whose key stands on several entries (Edit menu and both context menus): the
// entries show it, the window's key preview runs the command of the mode once.
const char *const SharedKeyEntries[] = {"DeleteMI",      "CopyMI",        "PasteMI",       "DeleteObjectMI",
                                        "CopyObjectMI",  "PasteObjectMI", "DeleteFrameMI", "CopyFrameMI",
                                        "PasteFrameMI"};

// The caption of a disabled big button as the window draws it: without its '&', cut with "..."
// as soon as it no longer fits the button with room for two letters.
QString DisabledCaption(const QString &text, const QFontMetrics &metrics, int buttonWidth)
{
    QString caption;
    const int room = metrics.horizontalAdvance(QStringLiteral("ww"));
    for (const QChar c : text) {
        if (c == u'&')
            continue;
        if (metrics.horizontalAdvance(caption + c) + room > buttonWidth)
            return caption + QStringLiteral("...");
        caption += c;
    }
    return caption;
}

} // namespace

// ---- wiring ----------------------------------------------------------------------------------

void TFormFormEditor::ConnectMenuRules()
{
    for (QMenu *menu : findChildren<QMenu *>())
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { MenuPopupRules(menu); });
    for (const char *name : SharedKeyEntries)
        Action(QLatin1String(name))->setShortcutContext(Qt::WidgetShortcut);
    // The File menu's changes: the edit-mode button and the save button follow their entries.
    connect(Action(QStringLiteral("EditFrameButton")), &QAction::changed, this, [this] {
        const QAction *entry = Action(QStringLiteral("EditFrameButton"));
        EditModeButton->setEnabled(entry->isVisible() && entry->isEnabled());
    });
    connect(Action(QStringLiteral("SaveFormMI")), &QAction::changed, this, [this] {
        Action(QStringLiteral("SBSave"))->setEnabled(Action(QStringLiteral("SaveFormMI"))->isEnabled());
    });
    Action(QStringLiteral("SBSave"))->setEnabled(Action(QStringLiteral("SaveFormMI"))->isEnabled());
    FView.ContextMenu = [this](const QPoint &at) { ShowContextMenu(at); };
    SetUpOwnerDrawnMenus();
}

void TFormFormEditor::SetUpOwnerDrawnMenus()
{
    TMenuItemOwnerDraw *previous = FMenuPainter;
    FMenuPainter = new TMenuItemOwnerDraw(MenuColour, ToolBarMenu->font(), MenuFontColour);
    // The window owns the painter; made after the menus, it goes after them.
    FMenuPainter->setParent(this);
    for (QMenu *menu : findChildren<QMenu *>())
        FMenuPainter->Apply(menu);
    delete previous;
}

// ---- the pop-up rules ------------------------------------------------------------------------

void TFormFormEditor::MenuPopupRules(QMenu *menu)
{
    TTessaroGlobals &g = G();
    const bool placing = g.PlacingMode != 0;
    TWorkForm *doc = OpenDocument();
    TWorkFrame *frame = doc ? doc->CurrentWorkFrame() : nullptr;
    auto action = [this](const char *name) { return Action(QLatin1String(name)); };
    auto show = [&](const char *name, bool visible) { action(name)->setVisible(visible); };
    auto enable = [&](const char *name, bool enabled) { action(name)->setEnabled(enabled); };
    auto shown = [&](const char *name) { return action(name)->isVisible(); };
    auto enabled = [&](const char *name) { return action(name)->isEnabled(); };
    bool nonCalendar = false;
    if (frame)
        frame->AnySelected(nonCalendar);
    const QString name = menu->objectName();

    if (name == u"PopupMenuFile") {
        show("PrintSetupMI", shown("SendToPrintMI"));
    } else if (name == u"PopupMenuEdit") {
        for (const char *entry : {"InsertImageMI", "InsertTextMI", "UndoMI"})
            show(entry, !placing);
        if (placing) {
            enable("DeleteMI", enabled("DeleteFrameMI"));
            enable("CopyMI", enabled("CopyFrameMI"));
            enable("PasteMI", enabled("PasteFrameMI"));
        } else {
            enable("DeleteMI", nonCalendar);
            enable("CopyMI", nonCalendar);
            enable("PasteMI", enabled("PasteObjectMI"));
            enable("ImageEdMI", enabled("ImageEditBut"));
            enable("UndoMI", enabled("UndoButton"));
        }
        show("BackCardorCalendarMI", !placing && (shown("CalendarButton") || shown("BackCardButton")));
    } else if (name == u"PopupMenuView") {
        show("ShowFramePropertiesMI", !placing);
        show("ShowFramesListMI", placing);
        show("FixContourMI", FixContourOffered && !placing && g.DesignInfo.PartitionId != u"25");
        show("MaskMI", shown("FixContourMI"));
    } else if (name == u"PopupMenuDB") {
        if (!doc) {
            enable("SelectRecordMI", false);
        } else if (!placing) {
            const QString none = FFrameProp && FFrameProp->ComboBoxDB->count() > 0 ? FFrameProp->ComboBoxDB->itemText(0) : QString();
            enable("SelectRecordMI", frame && frame->HasDatabase && !frame->DatabaseName.isEmpty() && frame->DatabaseName != none);
        }
    } else if (name == u"PopupMenuInternet") {
        // The upload entry is never offered, whatever the options say.
        show("UploadMI", false);
    } else if (name == u"MenuAttributes") {
        int kind = 0;
        const bool current = frame && frame->GetSelectedEditKind(kind);
        show("Popuponotherside", current && kind != 0 && doc->TwoSided);
        enable("EditImageMI", current && (kind == 3 || kind == 6 || kind == 7 || kind == 8));
        // The click that opened the menu may have made a region current: the big button agrees.
        enable("ImageEditBut", enabled("EditImageMI"));
        for (const char *entry : {"PopupProperties", "PopupBringtoFront", "PopupSendtoBack"})
            show(entry, current);
        enable("DeleteObjectMI", nonCalendar);
        enable("CopyObjectMI", nonCalendar);
        show("CalendarMI", shown("CalendarButton") && frame && frame->SelectedIsCalendar());
    } else if (name == u"MenuPlacing") {
        const bool currentFrame = doc && doc->CurrentFrame >= 0 && doc->CurrentFrame < doc->FrameCount();
        enable("MakeCopyMI", currentFrame);
        enable("EditFrameMI", currentFrame);
    }
}

void TFormFormEditor::ShowContextMenu(const QPoint &globalPos)
{
    if (!OpenDocument())
        return;
    QMenu *menu = Menu(G().PlacingMode ? QStringLiteral("MenuPlacing") : QStringLiteral("MenuAttributes"));
    if (menu)
        menu->popup(globalPos);
}

// ---- keys on several entries -----------------------------------------------------------------

bool TFormFormEditor::SharedKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
    const bool del = key == Qt::Key_Delete && mods == Qt::NoModifier;
    const bool copy = key == Qt::Key_C && mods == Qt::ControlModifier;
    const bool paste = key == Qt::Key_V && mods == Qt::ControlModifier;
    if (!(del || copy || paste) || !OpenDocument())
        return false;
    const bool placing = G().PlacingMode != 0;
    auto enabled = [this](const char *name) { return Action(QLatin1String(name))->isEnabled(); };
    if (del && (!placing || enabled("DeleteFrameMI")))
        DeleteItemMenuClick();
    else if (copy && (!placing || enabled("CopyFrameMI")))
        CopyItemMenuClick();
    else if (paste && enabled(placing ? "PasteFrameMI" : "PasteObjectMI"))
        PasteItemMenuClick();
    return true;
}

// ---- the big bar's disabled buttons ----------------------------------------------------------

bool TFormFormEditor::DrawDisabledBigButton(QToolButton *button)
{
    if (button->isEnabled() || ToolBarButtons->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return false;
    QPainter p(button);
    const QSize iconSize = ToolBarButtons->iconSize();
    // A picture that cannot be drawn leaves the caption alone.
    const QPixmap picture = button->icon().pixmap(iconSize, QIcon::Disabled);
    if (!picture.isNull())
        p.drawPixmap((button->width() - picture.width()) / 2, 3, picture);
    // Plain pixels of the one colour, as the platform's text drawing gave them.
    QFont font = button->font();
    font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(font);
    const QString caption = DisabledCaption(button->text(), metrics, button->width());
    p.setFont(font);
    p.setPen(QColor(0xD5, 0xD5, 0xD5));
    const int x = (button->width() - metrics.horizontalAdvance(caption)) / 2;
    p.drawText(QPoint(x, button->height() - 3 - metrics.descent()), caption);
    return true;
}
