// The main window's commands: every action of the table in its menus, texts, shortcuts and
// visibility from the settings file, the keyboard dispatch, the tool panel, the tool-option
// bars and the layer bar.
#include "imageeditor/app/EditorCommands.h"
#include "imageeditor/app/FormMain.h"
#include "imageeditor/app/LayerBar.h"
#include "imageeditor/app/NvSpinEdit.h"
#include "imageeditor/app/PluginState.h"
#include "imageeditor/app/ToolOptionBars.h"
#include "imageeditor/app/ToolPanel.h"
#include "imageeditor/core/ActionTable.h"
#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/ShortCutText.h"
#include "imageeditor/core/ToolFields.h"
#include "imageeditor/core/tools/BrushParentObject.h"
#include "platform/rt/DialogService.h"
#include "tests/common/TestSupport.h"
#include "widgets/GraphicButton.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <gtest/gtest.h>

namespace {

// The window reads its settings from Folder while the fixture lives.
class TPluginFolderScope {
public:
    explicit TPluginFolderScope(const QString &Folder) { PluginState().ModuleFolder = Folder; }
    ~TPluginFolderScope()
    {
        PluginState().ModuleFolder.clear();
        CoreTexts().Reset();
    }
};

// The entries of a menu, submenus by their items, separators as "-".
void CollectMenu(const QMenu *Menu, QStringList &Names, bool VisibleOnly)
{
    for (const QAction *A : Menu->actions()) {
        if (VisibleOnly && !A->isVisible())
            continue;
        if (A->isSeparator())
            Names.append(QStringLiteral("-"));
        else if (A->menu())
            Names.append(A->objectName()), CollectMenu(A->menu(), Names, VisibleOnly);
        else
            Names.append(A->objectName());
    }
}

QStringList TableMenu(const TEditorMenuDef &M)
{
    QStringList Names;
    for (size_t I = 0; I < M.Items.size(); ++I) {
        const TEditorMenuItemDef &Item = M.Items[I];
        const bool Parent = Item.Level == 0 && I + 1 < M.Items.size() && M.Items[I + 1].Level == 1;
        Names.append(!Item.Action ? QStringLiteral("-")
                                  : QLatin1String(Item.Action) + (Parent ? QStringLiteral("Item") : QString()));
    }
    return Names;
}

QString ShippedPluginFolder()
{
    return QStringLiteral(TESSARO_PROGRAM_FOLDER "Plugins/PluginEditImage/");
}

} // namespace

TEST(EditorCommands, EveryActionOfTheTableIsInTheWindowAndItsMenus)
{
    TPluginFolderScope Scope(ShippedPluginFolder());
    TFormMain Form(TFormMain::PluginMode);
    EXPECT_EQ(Form.windowTitle(), "Image Editor");
    for (const TEditorActionDef &A : EditorActions()) {
        QAction *Action = Form.Action(A.Name);
        ASSERT_NE(Action, nullptr) << A.Name;
        EXPECT_TRUE(Action->isVisible()) << A.Name;
    }
    for (const TEditorMenuDef &M : EditorMenus()) {
        QMenu *Menu = Form.findChild<QMenu *>(QLatin1String(M.Name));
        ASSERT_NE(Menu, nullptr) << M.Name;
        QStringList Names;
        CollectMenu(Menu, Names, false);
        EXPECT_EQ(Names.join(' ').toStdString(), TableMenu(M).join(' ').toStdString()) << M.Name;
    }
    // Texts come from the shipped file; the binary filter submenu stays hidden.
    EXPECT_EQ(Form.Action("ActionEraser")->text(), "Eraser");
    EXPECT_EQ(Form.Action("FileOpen1")->toolTip(), "Open");
    EXPECT_EQ(Form.Action("FileOpen1")->statusTip(), "Open a file");
    EXPECT_FALSE(Form.findChild<QAction *>("ActionBinaryFiltersItem")->isVisible());

    // Without a document: the document commands are disabled, and they show so in the menus.
    for (const char *Off : {"ActionBrush", "ActionUndoStep", "ActionCut", "ActionMergeLayers", "ActionZoomIn",
                            "ActionPrintImage", "FileSave1"})
        EXPECT_FALSE(Form.Action(Off)->isEnabled()) << Off;
    for (const char *On : {"FileOpen1", "FileExit1", "ActionMenuHelp", "ActionMenuFile"})
        EXPECT_TRUE(Form.Action(On)->isEnabled()) << On;
    // An action whose window does not exist is shown disabled and enables itself when it
    // appears; the navigator window registers itself.
    EXPECT_TRUE(Form.Action("ActionShowNavigator1")->isEnabled());
    EditorFeatures().Remove("TFormNavigator");
    Form.Commands().UpdateActionStates();
    EXPECT_FALSE(Form.Action("ActionShowNavigator1")->isEnabled());
    EditorFeatures().Add("TFormNavigator");
    Form.Commands().UpdateActionStates();
    EXPECT_TRUE(Form.Action("ActionShowNavigator1")->isEnabled());

    // The pictures drawn at build time: every cursor of the table, the tool buttons' cells
    // (without a document the tools are disabled and show their disabled cell).
    for (const TCursorEntry &E : EditorCursors)
        EXPECT_TRUE(Form.HasCursor(E.Number)) << E.Resource;
    const TGraphicButton *Brush = Form.Commands().ToolPanel()->Button(1);
    EXPECT_EQ(Brush->Resource()->Image()->Picture().size(), QSize(900, 205));
    EXPECT_FALSE(Brush->isEnabled());
    EXPECT_EQ(Brush->Resource()->CellRect(Brush->size()), QRect(45, 160, 45, 45));
    // The context menu of the document window.
    QMenu *Popup = Form.Commands().ContextMenu();
    ASSERT_NE(Popup, nullptr);
    EXPECT_EQ(Popup->actions().size(), int(DocumentContextMenu().size()));
}

TEST(EditorCommands, InitSectionChoosesWhatTheUserSeesAndShortcutsStillWork)
{
    TTempFolder Dir;
    Dir.Write("Gravelin.ini", "[Init]\nActionMenuEdit=1\nActionUndoStep=1\nActionBrush=1\n"
                              "[ShortCuts]\nFormMainActionZoomInShortCut=Ctrl+Z\nFormMainActionCopyShortCut=Ctrl+Nope\n"
                              "[Termins]\nFormMainActionBrushCaption=\nFormMainActionPenCaption=666\n");
    TPluginFolderScope Scope(Dir.Path());
    TFormMain Form(TFormMain::PluginMode);

    // The menu bar shows only Edit; its menu Undo and a separator.
    QStringList Buttons;
    for (QAction *Item : Form.ToolBarMainMenu->actions())
        if (auto *W = qobject_cast<QWidgetAction *>(Item); W && W->isVisible() && W->defaultWidget())
            Buttons.append(W->defaultWidget()->objectName());
    EXPECT_EQ(Buttons, QStringList({"EditButton"}));
    QStringList Edit;
    CollectMenu(Form.findChild<QMenu *>("PopupMenuEdit"), Edit, true);
    EXPECT_EQ(Edit, QStringList({"ActionUndoStep", "-"}));
    // The command bar shows only Undo, the tool panel one button.
    QStringList Commands;
    for (QAction *A : Form.ToolBarUndo->actions())
        if (A->isVisible())
            Commands.append(A->objectName());
    EXPECT_EQ(Commands, QStringList({"ToolButton1Action"}));
    ASSERT_EQ(Form.Commands().ToolPanel()->ButtonCount(), 1);
    EXPECT_EQ(Form.Commands().ToolPanel()->ButtonAction(0), Form.Action("ActionBrush"));

    // Texts as written; shortcuts from the file over the fixed ones, a broken one is none.
    EXPECT_EQ(Form.Action("ActionBrush")->text(), "");
    EXPECT_EQ(Form.Action("ActionPen")->text(), "666");
    const QKeyCombination CtrlZ(Qt::ControlModifier, Qt::Key_Z);
    EXPECT_EQ(Form.Commands().ShortCut("ActionZoomIn"), CtrlZ);
    EXPECT_EQ(Form.Commands().ShortCut("ActionUndoStep"), CtrlZ);
    EXPECT_FALSE(IsShortCut(Form.Commands().ShortCut("ActionCopy")));
    EXPECT_EQ(Form.Commands().ShortCut("ActionFitOnScreen"), TextToShortCut("Ctrl+0"));

    // The enabled actions with the key run in table order, visible or not, the enabling
    // refreshed after each: Undo runs first, and without a document the refresh after it
    // disables Zoom In. Disabled actions do not run.
    QStringList Ran;
    QObject::connect(&Form.Commands(), &TEditorCommands::ActionRun, [&Ran](const QString &Name) { Ran.append(Name); });
    EXPECT_EQ(Form.Commands().DispatchKey(CtrlZ), 0);
    Form.Commands().SetActionEnabled("ActionZoomIn", true);
    Form.Commands().SetActionEnabled("ActionUndoStep", true);
    EXPECT_EQ(Form.Commands().DispatchKey(CtrlZ), 1);
    EXPECT_EQ(Ran, QStringList({"ActionUndoStep"}));
    Ran.clear();
    Form.Commands().SetActionEnabled("ActionZoomIn", true);
    EXPECT_FALSE(Form.Action("ActionZoomIn")->isVisible());
    EXPECT_EQ(Form.Commands().DispatchKey(CtrlZ), 1);
    EXPECT_EQ(Ran, QStringList({"ActionZoomIn"}));
}

TEST(EditorCommands, MissingSettingsFileIsReportedAndEveryCommandIsShown)
{
    TTempFolder Dir;
    TPluginFolderScope Scope(Dir.Path());
    TScriptedDialogService Dialogs;
    const TDialogServiceScope Answering(Dialogs);
    Dialogs.QueueAnswer(IDOK);
    {
        TFormMain Form(TFormMain::PluginMode);
        ASSERT_GE(Dialogs.Questions().size(), 1u);
        EXPECT_TRUE(Dialogs.Questions()[0].Text.contains("Gravelin.ini"));
        EXPECT_EQ(Dialogs.Questions()[0].Icon, MB_ICONWARNING);
        for (const TEditorActionDef &A : EditorActions())
            EXPECT_TRUE(Form.Action(A.Name)->isVisible()) << A.Name;
        EXPECT_EQ(Form.Action("ActionEraser")->text(), "ActionEraser"); // the built-in caption
        EXPECT_EQ(Form.Commands().ShortCut("ActionZoomIn"), TextToShortCut("Ctrl+="));
        EXPECT_EQ(Form.Commands().ToolPanel()->ButtonCount(), 20);
    }
}

// The core's field table and the bars name the same controls, with the same ranges, so a
// value set by name reaches the tool as the field would pass it.
TEST(EditorCommands, EveryToolFieldIsAControlOfTheBars)
{
    TPluginFolderScope Scope(ShippedPluginFolder());
    TFormMain Form(TFormMain::PluginMode);
    TToolOptionBars *Bars = Form.Commands().OptionBars();
    for (const TToolField &F : ToolFields()) {
        QWidget *W = Bars->Control(QLatin1String(F.Control));
        ASSERT_NE(W, nullptr) << F.Control;
        if (auto *E = qobject_cast<TNvSpinEdit *>(W)) {
            EXPECT_EQ(E->MinValue(), F.Min) << F.Control;
            EXPECT_EQ(E->MaxValue(), F.Max) << F.Control;
        } else {
            EXPECT_EQ(F.Min, 0) << F.Control;
            EXPECT_EQ(F.Max, 1) << F.Control;
        }
    }
    // A field typed on the bar and the same field set by name give the tool the same value.
    auto *Brush = dynamic_cast<TBrushParentObject *>(Form.Commands().Runner().Tool("TBrushParentObject"));
    ASSERT_NE(Brush, nullptr);
    Bars->Spin("NvSpinEditBrushSize")->SetValue(7);
    EXPECT_EQ(Brush->Diameter, 7);
    EXPECT_TRUE(ApplyToolField(TToolFieldTarget{Form.Commands().Runner(), nullptr}, "NvSpinEditBrushSize", 900));
    EXPECT_EQ(Brush->Diameter, 255);
    EXPECT_FALSE(ApplyToolField(TToolFieldTarget{Form.Commands().Runner(), nullptr}, "NvSpinEditNoSuch", 1));
}

TEST(EditorCommands, OptionBarsShowEachToolsParameters)
{
    TPluginFolderScope Scope(ShippedPluginFolder());
    TFormMain Form(TFormMain::PluginMode);
    TToolOptionBars *Bars = Form.Commands().OptionBars();
    const struct {
        int Bar;
        const char *Spin;
        int Min, Max, Value;
    } Spins[] = {
        {1, "NvSpinEditBrushSize", 1, 255, 100},       {1, "NvSpinEditBrushHardness", 0, 100, 100},
        {1, "NvSpinEditBrushOpacity", 1, 100, 100},    {1, "NvSpinEditBrushDensity", 1, 100, 100},
        {1, "NvSpinEditBrushStep", 1, 100, 20},        {2, "NvSpinEditLineWeight", 1, 255, 30},
        {2, "NvSpinEditLineOpacity", 1, 100, 100},     {3, "NvSpinEditSelWidth", 1, 3000, 100},
        {3, "NvSpinEditSelHeight", 1, 3000, 100},      {4, "NvSpinEditGeomOpacity", 1, 100, 100},
        {4, "NvSpinEditGeomWidth", 1, 3000, 100},      {5, "NvSpinEditGooRadius", 1, 255, 30},
        {5, "NvSpinEditGooPower", 1, 100, 100},        {7, "NvSpinEditMagicGridRows", 2, 40, 5},
        {7, "NvSpinEditMagicGridCols", 2, 40, 5},      {7, "NvSpinEditMagicGridTolerance", 0, 200, 32},
        {8, "NvSpinEditMagicFill", 0, 200, 32},        {8, "NvSpinEditFillOpacity", 0, 100, 100},
        {9, "NvSpinEditMagicLasso", 0, 200, 32},
    };
    for (const auto &S : Spins) {
        TNvSpinEdit *E = Bars->Spin(S.Spin);
        ASSERT_NE(E, nullptr) << S.Spin;
        EXPECT_TRUE(Bars->Bar(S.Bar)->isAncestorOf(E)) << S.Spin;
        EXPECT_EQ(E->MinValue(), S.Min) << S.Spin;
        EXPECT_EQ(E->MaxValue(), S.Max) << S.Spin;
        EXPECT_EQ(E->Value(), S.Value) << S.Spin;
        EXPECT_GE(E->height(), 26) << S.Spin;
    }
    EXPECT_EQ(Bars->Shown(), 0);
    // The shipped shape lists with their thumbnails.
    EXPECT_EQ(Bars->SelectionShapeImages().size(), 8);
    EXPECT_EQ(Bars->GeometricShapeImages().size(), 8);
    EXPECT_EQ(Bars->SelectionShapeImages()[0].size(), QSize(26, 26));
    EXPECT_EQ(qobject_cast<QLabel *>(Bars->Control("Label17"))->text(), "Grid Cols:"); // the shipped text (values lose their blanks)

    // Choosing the pen shows the brush bar without hardness; the size goes to the brush.
    auto *Brush = dynamic_cast<TBrushParentObject *>(Form.Commands().Runner().Tool("TBrushParentObject"));
    ASSERT_NE(Brush, nullptr);
    Form.Action("ActionPen")->setEnabled(true);
    Form.Action("ActionPen")->trigger();
    EXPECT_EQ(Bars->Shown(), 1);
    EXPECT_EQ(Brush->BrushType, btPen);
    EXPECT_FALSE(Bars->Control("NvSpinEditBrushHardness")->isVisibleTo(Bars->Bar(1)));
    EXPECT_TRUE(Bars->Control("NvSpinEditBrushOpacity")->isVisibleTo(Bars->Bar(1)));
    EXPECT_FALSE(Bars->Control("NvSpinEditBrushStep")->isVisibleTo(Bars->Bar(1)));
    Bars->Spin("NvSpinEditBrushSize")->SetValue(37);
    EXPECT_EQ(Brush->Diameter, 37);
    Bars->Spin("NvSpinEditBrushSize")->SetValue(900); // clamped by the field
    EXPECT_EQ(Brush->Diameter, 255);
    Bars->Spin("NvSpinEditBrushOpacity")->SetValue(40);
    EXPECT_EQ(Brush->GetOpacity(), 40);
    EXPECT_TRUE(Form.Commands().ToolPanel()->Button(0)->Pressed());

    Form.Action("ActionRedEye")->setEnabled(true);
    Form.Action("ActionRedEye")->trigger();
    for (const char *Hidden : {"NvSpinEditBrushHardness", "NvSpinEditBrushOpacity", "NvSpinEditBrushDensity"})
        EXPECT_FALSE(Bars->Control(Hidden)->isVisibleTo(Bars->Bar(1))) << Hidden;
    EXPECT_FALSE(Form.Commands().ToolPanel()->Button(0)->Pressed());

    // Fixed size enables the width and height of the selection bar, Normal disables them.
    auto *Style = qobject_cast<QComboBox *>(Bars->Control("ComboBoxSelStyle"));
    Style->setCurrentIndex(1);
    EXPECT_TRUE(Bars->Control("NvSpinEditSelWidth")->isEnabled());
    Style->setCurrentIndex(0);
    EXPECT_FALSE(Bars->Control("NvSpinEditSelHeight")->isEnabled());
}

TEST(EditorCommands, ToolColumnLayout)
{
    const TToolLayout L = LayoutToolColumn(400, 20, 0);
    EXPECT_EQ(L.Fit, 8);
    EXPECT_EQ(L.Gap, 0);
    EXPECT_EQ(L.Tops.mid(0, 9), QVector<int>({16, 61, 106, 151, 196, 241, 286, 331, -1}));
    EXPECT_EQ(LayoutToolColumn(500, 20, 0).Gap, (468 % 45) / 11);
    const TToolLayout Short = LayoutToolColumn(76, 20, 0);
    EXPECT_EQ(Short.Fit, 0);
    EXPECT_EQ(Short.Tops.count(-1), 20);
    const TToolLayout Last = LayoutToolColumn(400, 20, 12);
    EXPECT_EQ(Last.Tops.last(), 16 + 7 * 45);
    EXPECT_EQ(Last.Tops[11], -1);

    // Scrolling in a 400 pixels high panel: down twelve times, then no further.
    TPluginFolderScope Scope(ShippedPluginFolder());
    TFormMain Form(TFormMain::PluginMode);
    Form.PanelVisualButtons->setFixedHeight(400);
    TToolPanel *Panel = Form.Commands().ToolPanel();
    Panel->LayoutToolButtons();
    EXPECT_FALSE(Form.Action("ActionScrollUp")->isEnabled());
    EXPECT_TRUE(Form.Action("ActionScrollDown")->isEnabled());
    // Ctrl+Down is the scroll action's shortcut, and the enabling survives a refresh.
    Form.Commands().UpdateActionStates();
    EXPECT_EQ(Form.Commands().DispatchKey(QKeyCombination(Qt::ControlModifier, Qt::Key_Down)), 1);
    EXPECT_EQ(Panel->FirstVisible(), 1);
    for (int I = 0; I < 13; ++I)
        Panel->Scroll(1);
    EXPECT_EQ(Panel->FirstVisible(), 12);
    Form.Commands().UpdateActionStates();
    EXPECT_FALSE(Form.Action("ActionScrollDown")->isEnabled());
    EXPECT_TRUE(Form.Action("ActionScrollUp")->isEnabled());
    EXPECT_TRUE(Panel->Button(19)->isVisibleTo(Form.PanelVisualButtons));
    EXPECT_FALSE(Panel->Button(0)->isVisibleTo(Form.PanelVisualButtons));
    // The Text tool follows Zoom and Crop in the panel's order.
    EXPECT_EQ(Panel->ButtonAction(17), Form.Action("ActionText"));
}

TEST(EditorCommands, LayerBarListsTheTopLayerFirst)
{
    TPluginFolderScope Scope(ShippedPluginFolder());
    TFormMain Form(TFormMain::PluginMode);
    TLayerList Layers;
    for (const char *Name : {"Background", "Upper"}) {
        auto L = std::make_unique<TBitmapObject>();
        L->Name = QLatin1String(Name);
        Layers.push_back(std::move(L));
    }
    Layers[1]->SetOpacity(40);
    TConnectorObject &C = Form.Context();
    C.Layers = &Layers;
    C.LayerIndex = 1;
    TLayerBar *Bar = Form.Commands().LayerBar();
    Bar->FillLayerCombo();
    ASSERT_EQ(Bar->Combo()->count(), 2);
    EXPECT_EQ(Bar->Combo()->itemText(0), "Upper");
    EXPECT_EQ(Bar->Combo()->currentIndex(), 0);
    EXPECT_EQ(Bar->Opacity()->Value(), 40);
    // The duplicate and delete buttons carry the layer bar's pictures.
    const QAction *Duplicate = Form.findChild<QAction *>("ActionDuplicateLayerButton");
    ASSERT_NE(Duplicate, nullptr);
    EXPECT_FALSE(Duplicate->icon().isNull());
    C.Layers = nullptr;
}
