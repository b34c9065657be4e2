#pragma once
// The commands of the image editor's main window as data: every action with its category,
// caption, hint, shortcut, picture and what it runs, the menus that show the actions, the
// context menu of the document window and the order of the tool buttons. The main window
// makes its actions and menus from these tables; the enabling rules (ActionStates) and the
// dispatch (CommandRunner) look actions up by name.
//
// An action runs a command class, chooses a tool class, runs a routine of the main window or
// opens a submenu. What it runs may not exist in a build: Requires names the action class
// (looked up in ActionClasses()), the dialog class (a registered filter dialog) or the editor
// feature (EditorFeatures()) it needs, and an action whose requirement is missing stays disabled
// until it appears.
#include <QSet>
#include <QString>
#include <QStringList>
#include <span>

enum TActionRun {
    arCommand,           // TFormMain.RunNonMouseAction with ClassName
    arTool,              // a tool handler choosing ClassName
    arOwn,               // a routine of the main window
    arParent,            // opens a submenu or menu; runs nothing
    arUnderConstruction, // says "Under construction!"
};

struct TEditorActionDef {
    const char *Name;
    const char *Category;  // "" for none
    const char *Caption;   // design caption, "&" before the access letter
    const char *Hint;      // "short|long" or one text for both
    const char *ShortCut;  // design shortcut text, "" for none
    int ImageIndex;        // -1 for none
    TActionRun Run;
    const char *ClassName; // command or tool class; "" for the others
    const char *Requires;  // classes, dialog classes or features the action needs, separated
                           // by blanks; "" when it always works
    bool Enabled = true;   // design enabling
    bool Checked = false;  // design check mark
    int Tag = 0;
};

// Every action in the window's component order.
std::span<const TEditorActionDef> EditorActions();
// The action of that name (exact spelling), or null.
const TEditorActionDef *FindEditorAction(const QString &Name);

// One entry of a menu: Level 0 is a direct item, 1 an item of the submenu opened by the
// nearest level-0 item before it. Action null is a separator ("-").
struct TEditorMenuItemDef {
    int Level;
    const char *Action;
    bool HiddenInDesign = false; // never shown (the binary filter submenu)
};
struct TEditorMenuDef {
    const char *Name;        // component name of the drop-down menu
    const char *MenuAction;  // the menu bar button's action
    std::span<const TEditorMenuItemDef> Items;
};
// The nine menus of the menu bar, in bar order.
std::span<const TEditorMenuDef> EditorMenus();
// The context menu of the document window; the item "CropPopUp" has no action and is written
// with Action "CropPopUp".
std::span<const TEditorMenuItemDef> DocumentContextMenu();
constexpr const char *CropPopUpName = "CropPopUp";

// The tool actions in the order of the tool panel.
QStringList ToolButtonOrder();

// Classes and features that exist in this build beside the action classes of ActionClasses().
// A window of the editor adds its name when it is built ("TFormNavigator", "TFormActions",
// "TFormBatch").
class TEditorFeatures {
public:
    void Add(const QString &Name) { FNames.insert(Name); }
    void Remove(const QString &Name) { FNames.remove(Name); }
    bool Contains(const QString &Name) const { return FNames.contains(Name); }
    void Clear() { FNames.clear(); }

private:
    QSet<QString> FNames;
};
TEditorFeatures &EditorFeatures();
// True when the action's requirement exists: an empty requirement, a registered action class
// or a feature of that name.
bool ActionAvailable(const TEditorActionDef &Action);

// The two parts of a design hint: "Open|Open a file" gives "Open" and "Open a file"; a hint
// without "|" is both.
QString ShortHint(const QString &Hint);
QString LongHint(const QString &Hint);
