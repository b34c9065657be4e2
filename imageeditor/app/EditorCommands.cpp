/*
 * Turns the action table into QActions and hangs menus, bars, panels and shortcuts on them, all
 * found again by name through FActions. A click, a context menu item or a shortcut ends in
 * RunAction, which hands the work to the command runner, the tool choice or a handler by name.
 * FStates holds the enabling that the dispatch trusts; UpdateActionStates recomputes it from the
 * document, the connector and the clipboard and copies it to the QActions. LoadSettings has to
 * come before CreateActions, whose texts come from the settings, and CreateActions before the
 * methods that fill bars and panels, because these look up existing actions.
 */
#include "imageeditor/app/EditorCommands.h"

#include "imageeditor/app/FormMain.h"
#include "imageeditor/app/FormShowTumb.h"
#include "imageeditor/app/ImageForm.h"
#include "imageeditor/app/LayerBar.h"
#include "imageeditor/app/PluginState.h"
#include "imageeditor/app/ToolOptionBars.h"
#include "imageeditor/app/ToolPanel.h"
#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/FileCommands.h"
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/ShortCutText.h"
#include "imageeditor/core/tools/GeometricalObjects.h"
#include "imageeditor/core/tools/MagicGridObject.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/IniFile.h"
#include "platform/ui/WaitCursor.h"
#include "widgets/FormHelp.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QUrl>

namespace {

// The tables hold names and texts as plain char pointers; they pass through here before they are
// compared or used as hash keys.
QString Latin(const char *S)
{
    return QString::fromLatin1(S);
}

// Asks the clipboard anew on each call and keeps nothing. A missing clipboard or missing data
// counts as no picture.
bool ClipboardHoldsPicture()
{
    const QClipboard *Clipboard = QGuiApplication::clipboard();
    return Clipboard && Clipboard->mimeData() && Clipboard->mimeData()->hasImage();
}

// Keeps only Shift, Ctrl and Alt. Other modifier bits, such as the one Qt sets for keypad keys,
// would make the comparison with the stored shortcut in DispatchKey fail.
QKeyCombination KeyOf(const QKeyEvent *Event)
{
    const Qt::KeyboardModifiers Mods =
        Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return QKeyCombination(Mods, Qt::Key(Event->key()));
}

} // namespace

// FSettings starts as an object with an empty folder, so Settings() and the text lookups have
// something to dereference before LoadSettings runs.
TEditorCommands::TEditorCommands(TFormMain &Form, TConnectorObject &Context)
    : FForm(Form), FContext(Context), FSettings(std::make_unique<TEditorSettings>(QString()))
{
    // On the application rather than on the window, so that eventFilter also sees keys that go to
    // child controls.
    qApp->installEventFilter(this);
    // A picture copied in another program enables Paste at once, not only after the next step.
    if (QClipboard *Clipboard = QGuiApplication::clipboard())
        connect(Clipboard, &QClipboard::dataChanged, this, &TEditorCommands::ClipboardChanged);
}

void TEditorCommands::ClipboardChanged()
{
    // Only the clipboard's part of Paste's rule is read again: the clipboard may change while a
    // command runs (Copy), when the document is not to be read.
    SetActionEnabled(QStringLiteral("ActionPaste"), PasteEnabled(FStates, ClipboardHoldsPicture()));
}

TEditorCommands::~TEditorCommands() = default;

// Settings ----------------------------------------------------------------------------------------

void TEditorCommands::LoadSettings(const QString &PluginFolder)
{
    // The folder is joined without a separator, so it must end with one. The old settings object
    // is destroyed here, and with it any reference that Settings() gave out earlier.
    FSettings = std::make_unique<TEditorSettings>(PluginFolder + QStringLiteral("Gravelin.ini"));
    CoreTexts().Load(FSettings->Ini());
    // Emptied first, so a second load replaces the formats instead of appending them again.
    CoreGlobals().FileFormats.clear();
    for (const QString &Ext : FSettings->FileFormats())
        CoreGlobals().FileFormats.append(Ext);
    // Load takes the file by reference, hence the null check before the pointer is dereferenced.
    if (FSettings->Ini())
        SaveFilters().Load(*FSettings->Ini());
    // Reported last, after the texts, formats and save filters have been handled, so the message
    // box does not hold them up.
    if (!FSettings->Problem().isEmpty())
        MessageBox(FSettings->Problem(), QString(), MB_OK, MB_ICONWARNING);
}

// Actions -----------------------------------------------------------------------------------------

TCommandRunner &TEditorCommands::Runner() const
{
    return FForm.Runner();
}

void TEditorCommands::CreateActions(QMap<QString, QMenu *> &Menus)
{
    // All actions come before the menus: FillMenu looks them up by name and leaves out an entry
    // whose action it does not find.
    for (const TEditorActionDef &Def : EditorActions())
        MakeAction(Def);
    // "ActionMenu" has 10 characters, so mid(10) turns "ActionMenuFile" into the key "File".
    for (const TEditorMenuDef &M : EditorMenus()) {
        // The menu bar's menus are known by the caption of their button ("File" ...).
        const QString Key = Latin(M.MenuAction).mid(10);
        QMenu *Menu = Menus.value(Key);
        // A menu the caller did not supply is created and put into the caller's map, so the caller
        // can reach it after the call.
        if (!Menu) {
            Menu = new QMenu(&FForm);
            Menus.insert(Key, Menu);
        }
        Menu->clear();
        Menu->setObjectName(Latin(M.Name));
        FillMenu(Menu, M.Items);
        // Remembered because RebuildLayerItems appends one item per layer to this menu after each
        // refresh.
        if (Key == QLatin1String("Layer"))
            FLayerMenu = Menu;
    }
    FContextMenu = new QMenu(&FForm);
    FContextMenu->setObjectName(QStringLiteral("PopupMenu"));
    FillContextMenu();
    connect(FContextMenu, &QMenu::aboutToShow, this, &TEditorCommands::PrepareContextMenu);
}

void TEditorCommands::MakeAction(const TEditorActionDef &Def)
{
    const QString Name = Latin(Def.Name);
    auto *A = new QAction(&FForm);
    A->setObjectName(Name);
    // Texts: the settings file's value as it stands, the design text when the key is missing.
    const QString Caption = FSettings->ActionText(Name, QStringLiteral("Caption"), Latin(Def.Caption));
    const QString Hint = FSettings->ActionText(Name, QStringLiteral("Hint"), Latin(Def.Hint));
    A->setText(Caption);
    // An empty short hint would leave the tool tip without text of its own, so the caption without
    // its mnemonic sign steps in.
    A->setToolTip(ShortHint(Hint).isEmpty() ? QString(Caption).remove(QLatin1Char('&')) : ShortHint(Hint));
    A->setStatusTip(LongHint(Hint));
    A->setProperty("ImageIndex", Def.ImageIndex);
    // The whole hint is kept as a property because PrepareContextMenu takes its captions from it
    // each time the menu opens.
    A->setProperty("Hint", Hint);
    // An action is checkable when it starts checked; ActionShowActions is the exception, as it may
    // start unchecked and still needs its mark.
    A->setCheckable(Def.Checked || Name == QLatin1String("ActionShowActions"));
    A->setChecked(Def.Checked);
    A->setEnabled(Def.Enabled);
    // The window dispatches shortcuts itself (every enabled action with the key runs); the
    // menus only show them.
    A->setShortcutContext(Qt::WidgetShortcut);
    FActions.insert(Name, A);
    // The lambda holds a reference to the table entry, not a copy, so the table must outlive the
    // actions.
    connect(A, &QAction::triggered, this, [this, &Def] { RunAction(Def); });
}

// The common end of every route to an action. It does not test the enabling itself: DispatchKey
// and the context menu items ask IsActionEnabled first, and a disabled QAction does not trigger.
// An arParent entry only heads a submenu and runs nothing.
void TEditorCommands::RunAction(const TEditorActionDef &Def)
{
    const QString Name = Latin(Def.Name);
    switch (Def.Run) {
    case arCommand:
        Runner().RunNonMouseAction(Latin(Def.ClassName));
        break;
    case arTool:
        ChooseToolAction(Name);
        break;
    case arOwn:
        RunOwnAction(Name);
        break;
    case arUnderConstruction:
        ShowMessage(QStringLiteral("Under construction!"));
        break;
    case arParent:
        break;
    }
}

// The shape index is read from the shape button's ImageIndex property and stays 0 while the option
// bars or that button do not exist. If the runner returns no choice, the bars and the marked tool
// button stay as they were.
void TEditorCommands::ChooseToolAction(const QString &Name)
{
    int ShapeIndex = 0;
    if (FOptionBars)
        if (QWidget *B = FOptionBars->Control(QStringLiteral("ButtonSelShapes")))
            ShapeIndex = B->property("ImageIndex").toInt();
    const TToolChoice *Choice = Runner().ChooseTool(Name, ShapeIndex);
    if (!Choice)
        return;
    if (FOptionBars)
        FOptionBars->ShowForChoice(*Choice);
    if (FToolPanel)
        FToolPanel->MarkToolButtons(Action(Name));
    // The grid's limits are set to the width and height of the current view before the changes are
    // applied. Without a document there is no view to measure, so the step is left out.
    if (Name == QLatin1String("ActionMagicGrid") && FForm.Document()) {
        if (FOptionBars)
            FOptionBars->LimitGrid(FContext.View.Width, FContext.View.Height);
        FForm.ApplyChanges();
    }
}

// Compares names one after another and stops at the first match; a name that matches nothing does
// nothing. The order matters at the zoom test, which passes names it does not handle on to the
// branches below it.
void TEditorCommands::RunOwnAction(const QString &Name)
{
    if (Name == QLatin1String("FileExit1")) {
        FForm.FileExit1();
    } else if (Name == QLatin1String("ActionPrintImage")) {
        FForm.ActionPrintImageExecute();
    } else if (Name == QLatin1String("ActionUndoStep") || Name == QLatin1String("ActionRedoStep")) {
        // Asks FStates again, so a call that did not come through an enabled QAction does nothing
        // when there is no step to undo or redo.
        TFormImage *Doc = FForm.DocumentWindow();
        if (!Doc || !FStates.IsEnabled(Name))
            return;
        {
            // The inner block sets the lifetime of Wait: it covers the step and also the refresh
            // of the states and the connector.
            const TWaitCursor Wait;
            if (Name == QLatin1String("ActionUndoStep"))
                Doc->UndoStep();
            else
                Doc->RedoStep();
            FForm.UpdateActionStates();
            FForm.SyncConnector();
        }
    } else if (FStates.IsEnabled(Name) && Runner().RunZoomCommand(Name)) {
    } else if (Name == QLatin1String("ActionFreeTransform")) {
        Runner().StartFreeTransform();
    } else if (Name == QLatin1String("ActionShowNavigator1")) {
        if (QWidget *Navigator = FForm.FormNavigator; Navigator && Action(Name))
            Navigator->setVisible(Action(Name)->isChecked());
    } else if (Name == QLatin1String("ActionSelectAll")) {
        Runner().RunSelectionCommand(TCommandRunner::scSelectAll);
    } else if (Name == QLatin1String("ActionDeselect")) {
        Runner().RunSelectionCommand(TCommandRunner::scDeselect);
    } else if (Name == QLatin1String("ActionInverse")) {
        Runner().RunSelectionCommand(TCommandRunner::scInverse);
    } else if (Name == QLatin1String("ActionMenuHelp")) {
        ShowHtmlHelpTopic(QStringLiteral("Contents"));
    } else if ((Name == QLatin1String("ActionScrollUp") || Name == QLatin1String("ActionScrollDown")) && FToolPanel) {
        // The panel's argument is a direction: 1 for down, 0 for up.
        FToolPanel->Scroll(Name == QLatin1String("ActionScrollDown") ? 1 : 0);
    }
    // The free transform, batch and window actions wait for their tools and windows:
    // their actions stay disabled until those exist.
}

// The table is flat, and Level alone tells where an entry goes: level 0 into Menu, other levels
// into the submenu opened last. With levels 0, 1, 1, 0 the first entry opens a submenu, the next
// two land in it and the last returns to Menu. An entry below level 0 with no submenu before it is
// skipped.
void TEditorCommands::FillMenu(QMenu *Menu, std::span<const TEditorMenuItemDef> Items)
{
    QMenu *Sub = nullptr;
    for (const TEditorMenuItemDef &I : Items) {
        QMenu *Target = I.Level == 0 ? Menu : Sub;
        if (!Target)
            continue;
        if (!I.Action) {
            Target->addSeparator();
            continue;
        }
        const QString Name = Latin(I.Action);
        QAction *A = Action(Name);
        if (!A)
            continue;
        // The end of the span is tested before the next entry is read, so the last entry never
        // looks past the table. A level 0 entry heads a submenu only when a level 1 entry follows
        // directly.
        const bool OpensSubmenu = I.Level == 0 && &I + 1 < Items.data() + Items.size() && (&I + 1)->Level == 1;
        if (OpensSubmenu) {
            Sub = new QMenu(A->text(), Target);
            Sub->setObjectName(Name + QStringLiteral("Menu"));
            Sub->menuAction()->setObjectName(Name + QStringLiteral("Item"));
            Target->addMenu(Sub);
            // The submenu is shown by its own menu action, not by A, so text, enabling and
            // visibility are copied over whenever A changes. An entry hidden in the design stays
            // hidden whatever A says. With Item as the receiver, the connection ends when the
            // submenu is deleted.
            QAction *Item = Sub->menuAction();
            Item->setVisible(!I.HiddenInDesign && A->isVisible());
            Item->setProperty("TessaroHidden", I.HiddenInDesign);
            connect(A, &QAction::changed, Item, [Item, A, Hidden = I.HiddenInDesign] {
                Item->setText(A->text());
                Item->setEnabled(A->isEnabled());
                Item->setVisible(!Hidden && A->isVisible());
            });
        } else {
            Target->addAction(A);
        }
    }
}

// The context menu's items are its own: each shows its command's hint as caption.
void TEditorCommands::FillContextMenu()
{
    for (const TEditorMenuItemDef &I : DocumentContextMenu()) {
        if (!I.Action) {
            FContextMenu->addSeparator();
            continue;
        }
        const QString Name = Latin(I.Action);
        // Crop has no command of its own here. Its item is kept in FCropPopUp, because
        // PrepareContextMenu shows it by a rule opposite to that of the other items.
        if (Name == QLatin1String(CropPopUpName)) {
            FCropPopUp = FContextMenu->addAction(QStringLiteral("Crop"));
            FCropPopUp->setObjectName(Name);
            connect(FCropPopUp, &QAction::triggered, this, [this] {
                // The crop tool takes Enter as if it were pressed in the document.
                if (TMouseAction *Crop = Runner().Tool(QStringLiteral("TCropObject")); Crop && FForm.Document()) {
                    quint16 Key = 13;
                    Crop->KeyDown(Key, 0);
                    FForm.ApplyChanges();
                }
            });
            continue;
        }
        const TEditorActionDef *Def = FindEditorAction(Name);
        if (!Def)
            continue;
        QAction *Item = FContextMenu->addAction(Action(Name)->text());
        // The suffix has five characters, and PrepareContextMenu cuts off exactly five to get back
        // to the action: "ActionCopyPopUp" gives "ActionCopy". A change to the suffix must be made
        // in both places.
        Item->setObjectName(Name + QStringLiteral("PopUp"));
        // The item's own enabled flag is not kept in step with the action, so the enabling is
        // asked again at the moment of the click.
        connect(Item, &QAction::triggered, this, [this, Def] {
            if (IsActionEnabled(Latin(Def->Name)))
                RunAction(*Def);
        });
    }
}

// FShortCuts is what DispatchKey compares with; the sequence set on the QAction is there for
// display. A key that is no shortcut gives an empty sequence, which also removes one set earlier.
// Both must be written together, or the menus would show another key than the one that works.
void TEditorCommands::ApplyShortCuts()
{
    for (const TEditorActionDef &Def : EditorActions()) {
        const QString Name = Latin(Def.Name);
        QKeyCombination Key = TextToShortCut(Latin(Def.ShortCut));
        FSettings->ActionShortCut(Name, Key);
        FShortCuts.insert(Name, Key);
        if (QAction *A = Action(Name))
            A->setShortcut(IsShortCut(Key) ? QKeySequence(Key) : QKeySequence());
    }
}

// A change of visibility makes the QAction emit changed, and through that the submenu headings,
// the command bar proxies and the bound menu buttons follow by themselves.
void TEditorCommands::ApplyVisibility()
{
    for (const TEditorActionDef &Def : EditorActions())
        if (QAction *A = Action(Latin(Def.Name)))
            A->setVisible(FSettings->ActionVisible(Latin(Def.Name)));
}

// Bars --------------------------------------------------------------------------------------------

void TEditorCommands::FillCommandBar(QToolBar *Bar)
{
    // Print carries a picture number of its own, 13; the other rows use the ImageIndex property
    // that MakeAction stored.
    const struct {
        const char *Button;
        const char *Action;
        int Image;   // -1: the action's own
    } Buttons[] = {
        {"ToolButton1", "ActionUndoStep", -1},       {"ToolButton2", "ActionRedoStep", -1},
        {"ToolButton3", "ActionCut", -1},            {"ToolButton4", "ActionCopy", -1},
        {"ToolButton5", "ActionPaste", -1},          {"ToolButton59", "ActionHSL", -1},
        {"ToolButton60", "ActionContrast", -1},      {"ToolButton61", "ActionColorBalance", -1},
        {"ToolButton62", "ActionGamma", -1},         {"ToolButton63", "ActionDesaturate", -1},
        {"ToolButton64", "ActionInvert", -1},        {"ToolButton48", "ActionPrintImage", 13},
        {"ToolButton49", "FileExit1", -1},
    };
    const QImage Normal(FForm.PluginFolder() + QStringLiteral("CommandImages.png"));
    const QImage Hot(FForm.PluginFolder() + QStringLiteral("CommandImagesHot.png"));
    const QImage Disabled(FForm.PluginFolder() + QStringLiteral("CommandImagesDisabled.png"));
    // The pictures lie side by side as square cells, so the strip's height is also the cell's
    // width. An image that failed to load has height 0, and the buttons then get no icon.
    const int Cell = Normal.height();
    for (const auto &B : Buttons) {
        QAction *Target = Action(Latin(B.Action));
        if (!Target)
            continue;
        // The button's own caption (the hue, contrast and balance buttons have shorter ones).
        QString Caption = QString(Target->text()).remove(QLatin1Char('&'));
        if (Latin(B.Button) == QLatin1String("ToolButton59"))
            Caption = QStringLiteral("Hue...");
        else if (Latin(B.Button) == QLatin1String("ToolButton60"))
            Caption = QStringLiteral("Contrast...");
        else if (Latin(B.Button) == QLatin1String("ToolButton61"))
            Caption = QStringLiteral("Coloration");
        // Looked up only after the shorter captions are chosen, so the settings receive the
        // button's final default text together with the button's name.
        Caption = FSettings->Term(Caption, Latin(B.Button));
        // A separate action lets the button keep its own caption and picture while the command's
        // QAction keeps those of the menus.
        auto *Proxy = new QAction(Caption, Bar);
        Proxy->setObjectName(Latin(B.Button) + QStringLiteral("Action"));
        const int Image = B.Image >= 0 ? B.Image : Target->property("ImageIndex").toInt();
        // The right edge of the cell must lie within the strip. With cells of 16 pixels and a
        // strip 224 wide, picture 13 ends at 14 * 16 = 224 and fits, while picture 14 would end at
        // 240 and gets no icon.
        if (Cell > 0 && Image >= 0 && (Image + 1) * Cell <= Normal.width()) {
            QIcon Icon;
            Icon.addPixmap(QPixmap::fromImage(Normal.copy(Image * Cell, 0, Cell, Cell)), QIcon::Normal);
            if (!Hot.isNull())
                Icon.addPixmap(QPixmap::fromImage(Hot.copy(Image * Cell, 0, Cell, Cell)), QIcon::Active);
            if (!Disabled.isNull())
                Icon.addPixmap(QPixmap::fromImage(Disabled.copy(Image * Cell, 0, Cell, Cell)), QIcon::Disabled);
            Proxy->setIcon(Icon);
        }
        // Copies everything but the caption, which would otherwise be overwritten by the menu text
        // at the first change. It runs once now and then on each change of the target.
        const auto Sync = [Proxy, Target] {
            Proxy->setEnabled(Target->isEnabled());
            Proxy->setVisible(Target->isVisible());
            Proxy->setToolTip(Target->toolTip());
            Proxy->setStatusTip(Target->statusTip());
        };
        Sync();
        connect(Target, &QAction::changed, Proxy, Sync);
        // Triggers the target instead of calling RunAction, so the click takes the same way as one
        // in the menu, including the toggling of a checkable action.
        connect(Proxy, &QAction::triggered, Target, [Target] {
            if (Target->isEnabled())
                Target->trigger();
        });
        Bar->addAction(Proxy);
        // The tool bar creates the button when the action is added, so it can be named only after
        // addAction.
        if (QWidget *W = Bar->widgetForAction(Proxy))
            W->setObjectName(Latin(B.Button));
    }
}

// Menu is the short key, so "File" leads to "ActionMenuFile". An unknown key leaves the button
// untouched. The button then follows the action through its changed signal.
void TEditorCommands::BindMenuButton(QToolButton *Button, QAction *BarItem, const QString &Menu)
{
    QAction *MenuAction = Action(QStringLiteral("ActionMenu") + Menu);
    if (!MenuAction)
        return;
    const auto Sync = [Button, BarItem, MenuAction] {
        Button->setText(QString(MenuAction->text()).remove(QLatin1Char('&')));
        // A widget in a tool bar is shown and hidden through the action that stands for it, so
        // visibility goes to BarItem and not to the button.
        Button->setEnabled(MenuAction->isEnabled());
        if (BarItem)
            BarItem->setVisible(MenuAction->isVisible());
    };
    Sync();
    connect(MenuAction, &QAction::changed, Button, Sync);
    // Help has a topic to open instead of a menu: its menu is taken off, and the click triggers
    // the action, which reaches ShowHtmlHelpTopic.
    if (Menu == QLatin1String("Help")) {
        Button->setMenu(nullptr);
        connect(Button, &QToolButton::clicked, MenuAction, [MenuAction] {
            if (MenuAction->isEnabled())
                MenuAction->trigger();
        });
    }
}

void TEditorCommands::BuildToolPanel(QWidget *ColorPanel, QWidget *ButtonPanel)
{
    QList<QAction *> Tools;
    // Visibility is read from the settings and not from the QAction, so this does not depend on
    // ApplyVisibility having run. A hidden tool gets no button at all.
    for (const QString &Name : ToolButtonOrder())
        if (QAction *A = Action(Name); A && FSettings->ActionVisible(Name))
            Tools.append(A);
    const QImage Buttons(FForm.PluginFolder() + QStringLiteral("ImageButtons.png"));
    FToolPanel = new TToolPanel(ColorPanel, ButtonPanel, Tools, Action(QStringLiteral("ActionScrollUp")),
                                Action(QStringLiteral("ActionScrollDown")), Buttons, FContext,
                                FSettings->Term(QStringLiteral("Scroll"), QStringLiteral("ButtonPrevNext")));
    // Set before LayoutToolButtons, so that a report made during the first layout is not lost. The
    // two values are also kept in FScrollEnabled, because UpdateActionStates replaces FStates as a
    // whole and has to put them back.
    FToolPanel->OnScrollEnabling = [this](bool Up, bool Down) {
        FScrollEnabled[0] = Up;
        FScrollEnabled[1] = Down;
        SetActionEnabled(QStringLiteral("ActionScrollUp"), Up);
        SetActionEnabled(QStringLiteral("ActionScrollDown"), Down);
    };
    FToolPanel->LayoutToolButtons();
    FToolPanel->SetSwatchHints(FSettings->Term(QStringLiteral("Foreground Color"), QStringLiteral("ShapeForeground")),
                               FSettings->Term(QStringLiteral("Background Color"), QStringLiteral("ShapeBackGround")),
                               FSettings->Term(QStringLiteral("Swap colors"), QStringLiteral("Image1")));
}

void TEditorCommands::BuildOptionBars(QWidget *PanelTools)
{
    // The selection is passed as a function, so the bars ask for that of the current document each
    // time instead of holding one pointer.
    FOptionBars = new TToolOptionBars(&FForm, PanelTools, Runner(), [this] { return FForm.DocumentSelection(); });
    FOptionBars->ApplyTexts(*FSettings);
    FOptionBars->OnGridChanged = [this] {
        if (!FForm.Document())
            return;
        // The kind of change is noted in the shared connector first; ApplyChanges comes after it.
        FContext.Changes = chSelectionOutline;
        FForm.ApplyChanges();
    };
    FOptionBars->OnGridToleranceDragged = [this] {
        auto *Grid = dynamic_cast<TMagicGridObject *>(Runner().Tool(QStringLiteral("TMagicGridObject")));
        if (!FForm.Document() || !Grid)
            return;
        // The new tolerance changes which cell matches, so the match is repeated before the
        // outline is applied.
        Grid->MatchCellAgain();
        FContext.Changes = chSelectionOutline;
        FForm.ApplyChanges();
    };
    FOptionBars->LoadShapeLists(FForm.PluginFolder());
    FOptionBars->ShowToolBar(0);
    // Must come after FOptionBars is created, since the picker sets its callback there.
    BuildShapePicker(PanelTools);
}

// The shape picker opens under its shape button: the selection's 22 pixels below the option
// place, the shape bar's one button height and 22 pixels below the place's top.
void TEditorCommands::BuildShapePicker(QWidget *PanelTools)
{
    auto *Picker = new TFormShowTumb(&FForm);
    PluginState().FormShowTumb = Picker;
    // Mode 0 sets the shape of the document's selection, any other mode that of the geometric
    // tool. The result is false only when no document is open; a missing selection or tool still
    // gives true.
    Picker->Choose = [this](int Mode, int Index) {
        if (!FForm.Document())
            return false;
        if (Mode == 0) {
            if (TSelectionObject *S = FForm.DocumentSelection())
                S->SetIndex(Index);
        } else if (auto *Shape = dynamic_cast<TGeometricalParentObject *>(Runner().Tool(QStringLiteral("TGeometricalParentObject")))) {
            Shape->SetIndex(Index);
        }
        return true;
    };
    FOptionBars->OnShapeButton = [this, Picker, PanelTools](QToolButton *Button, int Mode) {
        // The lists are read at each press, so captions loaded into them later are shown too.
        const TASelInfo &Entries = Mode == 0 ? CoreGlobals().SelShapes : CoreGlobals().GeomShapes;
        QStringList Captions;
        for (const TSelInfo &E : Entries)
            Captions << E.Caption;
        const QPoint PanelTop = PanelTools->mapToGlobal(QPoint(0, 0));
        // For example, with the place's top at 100 and its height 30, the selection's picker opens
        // at 100 + 30 + 22 = 152. For the shape bar with a button 24 high it is 100 + 24 + 22 =
        // 146. The left edge is the button's.
        const int Top = PanelTop.y() + (Mode == 0 ? PanelTools->height() : Button->height()) + 22;
        Picker->move(Button->mapToGlobal(QPoint(0, 0)).x(), Top);
        Picker->ShowShapeList(Captions,
                              Mode == 0 ? FOptionBars->SelectionShapeImages() : FOptionBars->GeometricShapeImages(),
                              Mode, Button);
    };
    FOptionBars->SetShapePickerAvailable(true);
}

void TEditorCommands::BuildLayerBar(QWidget *Panel)
{
    FLayerBar = new TLayerBar(Panel, FContext, Action(QStringLiteral("ActionDuplicateLayer")),
                              Action(QStringLiteral("ActionDeleteLayer")),
                              QImage(FForm.PluginFolder() + QStringLiteral("LayerImages.png")));
    FLayerBar->ApplyTexts(*FSettings);
    // Worked out afresh from the current input at each call, not taken from FStates, which is only
    // as new as the last refresh.
    FLayerBar->DocumentReady = [this] { return DocumentReadyOf(StateInput()); };
    FLayerBar->ChooseLayer = [this](int Index) { Runner().ChooseLayer(Index); };
    // A changed layer affects the picture as well as the commands, so the document is repainted
    // and the enabling recomputed.
    FLayerBar->LayerChanged = [this] {
        if (TFormImage *Doc = FForm.DocumentWindow())
            Doc->FullRepaint();
        FForm.UpdateActionStates();
    };
}

// Enabling ----------------------------------------------------------------------------------------

TActionStateInput TEditorCommands::StateInput() const
{
    // The document's part is read through the connector, which therefore has to be in step with
    // the document; UpdateActionStates sees to that before it calls here.
    TActionStateInput In = DocumentStateInput(FContext, FForm.DocumentWindow(), Runner());
    In.ClipboardReady = ClipboardHoldsPicture();
    return In;
}

// The order counts: the connector is synchronized first because the input is read from it, and
// StatesUpdated is emitted once the actions and the layer list have their new state. The Layer
// menu's items are rebuilt after the signal.
void TEditorCommands::UpdateActionStates()
{
    if (FForm.DocumentWindow())
        FForm.SyncConnector();
    // Replaces every value, including those set through SetActionEnabled since the last refresh.
    // Paste is derived again from the clipboard; the scroll values are not derived and are
    // inserted again below.
    FStates = ComputeActionStates(StateInput());
    // The tool panel decides about scrolling.
    FStates.Enabled.insert(QStringLiteral("ActionScrollUp"), FScrollEnabled[0]);
    FStates.Enabled.insert(QStringLiteral("ActionScrollDown"), FScrollEnabled[1]);
    for (auto It = FStates.Enabled.cbegin(); It != FStates.Enabled.cend(); ++It)
        if (QAction *A = Action(It.key()))
            A->setEnabled(It.value());
    // The layer choice is an undoable step of its own command; without it the list only shows.
    if (FLayerBar)
        FLayerBar->Combo()->setEnabled(FStates.DocumentReady &&
                                       ActionClasses().IsRegistered(QStringLiteral("TLayerChangeAction")));
    emit StatesUpdated();
    RebuildLayerItems();
}

// The items are recognized by "LayerList" in their object name, so the fixed entries of the menu
// stay. Without a document the old items are still removed, and none are added.
void TEditorCommands::RebuildLayerItems()
{
    if (!FLayerMenu)
        return;
    // actions() returns a list of its own, so taking items out of the menu does not disturb the
    // loop.
    for (QAction *A : FLayerMenu->actions())
        if (A->objectName().contains(QLatin1String("LayerList"))) {
            FLayerMenu->removeAction(A);
            delete A;
        }
    if (!FForm.Document() || !FContext.Layers)
        return;
    const TLayerList &Layers = *FContext.Layers;
    // Runs from the last layer to the first: three layers appear as LayerList2, LayerList1,
    // LayerList0 from top to bottom. The size is converted to int before 1 is subtracted, so an
    // empty list starts at -1 and the loop does not run.
    for (int I = int(Layers.size()) - 1; I >= 0; --I) {
        QAction *Item = FLayerMenu->addAction(Layers[size_t(I)]->Name);
        Item->setObjectName(QStringLiteral("LayerList%1").arg(I));
        Item->setCheckable(true);
        Item->setChecked(I == FContext.LayerIndex);
        Item->setData(I);
        Item->setEnabled(ActionClasses().IsRegistered(QStringLiteral("TLayerChangeAction")));
        connect(Item, &QAction::triggered, this, [this, Item] {
            // The layer index is what follows "LayerList" in the item's name.
            Runner().ChooseLayer(Item->objectName().mid(9).toInt());
        });
    }
}

// Runs on each opening, because captions and visibility depend on the state at that moment.
void TEditorCommands::PrepareContextMenu()
{
    if (!FContextMenu)
        return;
    // The caption is the hint (its short part), or the caption where the hint is empty.
    const auto HintCaption = [](const QAction *A) {
        const QString Hint = ShortHint(A->property("Hint").toString());
        return Hint.isEmpty() ? A->text() : Hint;
    };
    for (QAction *Item : FContextMenu->actions()) {
        if (Item->isSeparator() || Item == FCropPopUp)
            continue;
        const QString Name = Item->objectName().chopped(5);
        const QAction *Target = Action(Name);
        Item->setText(HintCaption(Target));
        // While a crop frame is pending all command items disappear and the Crop item below takes
        // their place; the two conditions exclude each other.
        Item->setVisible(IsActionEnabled(Name) && !Runner().CropPending);
    }
    if (FCropPopUp) {
        FCropPopUp->setText(HintCaption(Action(QStringLiteral("ActionCrop"))));
        FCropPopUp->setVisible(Runner().CropPending && Runner().Tool(QStringLiteral("TCropObject")));
    }
}

// Keys, drops, help ---------------------------------------------------------------------------------

int TEditorCommands::DispatchKey(QKeyCombination Key)
{
    if (!IsShortCut(Key))
        return 0;
    // Counts the actions that ran, and 0 means the key belonged to none. The loop does not stop at
    // the first match, so several actions may share a key.
    int Ran = 0;
    for (const TEditorActionDef &Def : EditorActions()) {
        const QString Name = Latin(Def.Name);
        // By the enabling, not the visibility: a hidden action's shortcut still works.
        if (!IsActionEnabled(Name) || FShortCuts.value(Name) != Key)
            continue;
        // Emitted before the action runs, so listeners learn the name while the state is still the
        // old one.
        emit ActionRun(Name);
        RunAction(Def);
        ++Ran;
        // Refreshed inside the loop, so a later action with the same key is judged by the state
        // the earlier one left. If the first run disables the second action, the second is skipped
        // and the result is 1.
        UpdateActionStates();
    }
    return Ran;
}

bool TEditorCommands::IsActionEnabled(const QString &Name) const
{
    return FStates.IsEnabled(Name);
}

// Writes both places: FStates for the dispatch and the context menu, the QAction for menus and
// buttons. The value holds until the next UpdateActionStates.
void TEditorCommands::SetActionEnabled(const QString &Name, bool On)
{
    FStates.Enabled.insert(Name, On);
    if (QAction *A = Action(Name))
        A->setEnabled(On);
}

bool TEditorCommands::eventFilter(QObject *Watched, QEvent *Event)
{
    const QEvent::Type Type = Event->type();
    if (Type == QEvent::KeyPress) {
        // The application filter sees the events of all objects; the cast gives null for those
        // that are not widgets, and they are passed over.
        auto *W = qobject_cast<QWidget *>(Watched);
        // The main window sees its keys before its controls, once per key press: at its first
        // receiver, the focus widget (or the window when nothing in it has the focus; an
        // ignored key comes by again on its way to the parents). The key goes on.
        const QWidget *Focus = QApplication::focusWidget();
        const bool First = W && (W == Focus || (W == &FForm && (!Focus || Focus->window() != &FForm)));
        // The window test keeps keys typed in a dialog or another top-level window from running
        // commands of the main window, even though their focus widget counts as a first receiver.
        if (First && W->window() == &FForm)
            DispatchKey(KeyOf(static_cast<QKeyEvent *>(Event)));
    }
    // The base class returns false, which lets the event go on to its receiver even when a
    // shortcut has run.
    return QObject::eventFilter(Watched, Event);
}

void TEditorCommands::ShowHtmlHelpTopic(const QString &Topic)
{
    // The help file's name comes from the settings, so nothing opens when the settings file is
    // missing or could not be read.
    if (FSettings->State() == TEditorSettings::stMissing || FSettings->State() == TEditorSettings::stUnreadable)
        return;
    const QString File = FSettings->HelpFile(Topic, FForm.HelpFolder());
    const QScreen *Screen = QGuiApplication::primaryScreen();
    const QRect Area = Screen ? Screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The help takes the right third of the usable screen at full height. For an area of 1920 by
    // 1040 at 0,0, right() is 1919 and a third is 640, so the window starts at x = 1279 and is 640
    // wide.
    ShowHelpFile(File, QRect(Area.right() - Area.width() / 3, Area.top(), Area.width() / 3, Area.height()));
}

