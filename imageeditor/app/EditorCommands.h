#pragma once
// The commands of the image editor's main window: the settings file, one action per entry of
// the action table with its texts, shortcut, visibility and handler, the menus and the
// document window's context menu, the enabling after every step and the keyboard dispatch of
// the shortcuts. Commands and tools run through the main window's command runner.
#include "imageeditor/core/ActionStates.h"
#include "imageeditor/core/ActionTable.h"
#include "imageeditor/core/CommandRunner.h"
#include "imageeditor/core/EditorSettings.h"

#include <QHash>
#include <QKeyCombination>
#include <QMenu>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QToolBar;
class QToolButton;
class TFormMain;
class TToolPanel;
class TToolOptionBars;
class TLayerBar;

class TEditorCommands : public QObject {
    Q_OBJECT
public:
    TEditorCommands(TFormMain &Form, TConnectorObject &Context);
    ~TEditorCommands() override;

    // Opens "Gravelin.ini" of the plug-in folder and applies what it holds beyond the actions:
    // the terms, the openable formats, the save types. A missing or damaged file is reported.
    void LoadSettings(const QString &PluginFolder);
    const TEditorSettings &Settings() const { return *FSettings; }

    // Makes every action of the table (children of the main window, named as in the table),
    // applies the texts of the settings file and fills the named menus ("File" ... "Help").
    void CreateActions(QMap<QString, QMenu *> &Menus);
    // The design and fixed shortcuts, then those of the settings file; the visibility of
    // every action.
    void ApplyShortCuts();
    void ApplyVisibility();
    QKeyCombination ShortCut(const QString &Action) const { return FShortCuts.value(Action); }
    // The command bar: one button per command with its own caption and the command's picture.
    void FillCommandBar(QToolBar *Bar);
    // A menu bar button shows its menu action's caption, enabling and visibility; the Help
    // button runs its action.
    void BindMenuButton(QToolButton *Button, QAction *BarItem, const QString &Menu);
    // The tool panel, the tool-option bars and the layer bar in the window's places.
    void BuildToolPanel(QWidget *ColorPanel, QWidget *ButtonPanel);
    void BuildOptionBars(QWidget *PanelTools);
    void BuildShapePicker(QWidget *PanelTools);
    void BuildLayerBar(QWidget *Panel);
    TToolPanel *ToolPanel() const { return FToolPanel; }
    TToolOptionBars *OptionBars() const { return FOptionBars; }
    TLayerBar *LayerBar() const { return FLayerBar; }

    QAction *Action(const QString &Name) const { return FActions.value(Name); }
    QMenu *ContextMenu() const { return FContextMenu; }
    TCommandRunner &Runner() const;
    const TActionStates &States() const { return FStates; }

    // The enabling of every action after a step (and the layer items of the Layer menu).
    void UpdateActionStates();
    // Runs every enabled action whose shortcut is the key, in table order; the key goes on.
    int DispatchKey(QKeyCombination Key);
    // The enabling the last refresh gave an action (its QAction is also disabled while it is
    // invisible, so the dispatch asks here).
    bool IsActionEnabled(const QString &Name) const;
    void SetActionEnabled(const QString &Name, bool On);
    // The context menu is about to open: item captions from the hints, items of disabled
    // actions hidden, Crop only while a crop frame is pending.
    void PrepareContextMenu();
    // Opens the help file of a topic ("Contents" for F1 and the Help button).
    void ShowHtmlHelpTopic(const QString &Topic);

signals:
    // An action runs from its shortcut.
    void ActionRun(const QString &Name);
    // The enabling was refreshed.
    void StatesUpdated();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void ClipboardChanged();
    void MakeAction(const TEditorActionDef &Def);
    void RunAction(const TEditorActionDef &Def);
    void RunOwnAction(const QString &Name);
    void ChooseToolAction(const QString &Name);
    void FillMenu(QMenu *Menu, std::span<const TEditorMenuItemDef> Items);
    void FillContextMenu();
    void RebuildLayerItems();
    TActionStateInput StateInput() const;

    TFormMain &FForm;
    TConnectorObject &FContext;
    std::unique_ptr<TEditorSettings> FSettings;
    QHash<QString, QAction *> FActions;
    QHash<QString, QKeyCombination> FShortCuts;
    QPointer<QMenu> FLayerMenu;
    QPointer<QMenu> FContextMenu;
    QAction *FCropPopUp = nullptr;
    TActionStates FStates;
    TToolPanel *FToolPanel = nullptr;
    TToolOptionBars *FOptionBars = nullptr;
    TLayerBar *FLayerBar = nullptr;
    bool FScrollEnabled[2] = {false, false};
};
