// The action table, its menus and the enabling rules.
#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/ActionStates.h"
#include "imageeditor/core/ActionTable.h"
#include "imageeditor/core/Coloration.h"
#include "imageeditor/core/FileCommands.h"
#include "imageeditor/core/filters/FilterRows.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// The first tests walk the static action and menu tables and check that names used in one place
// exist in the other, with fixed lists for chosen menus. The ActionStatesTest cases fill a
// TActionStateInput, pass it to ComputeActionStates and read single actions by name from the
// result. That result also depends on two process-wide registries, ActionClasses and
// EditorFeatures, which the fixture fills before each of its tests. The last tests tie the filter
// and colour rows to the same action entries, and MenuActions flattens a menu into names so that
// its order can be compared as one list.
QStringList MenuActions(const char *MenuName, int Level = -1)
{
    // Separators carry no action and come out as "-". A negative Level takes the items of all
    // levels. A name that matches no menu gives an empty list, just as a menu without items does.
    QStringList Names;
    for (const TEditorMenuDef &M : EditorMenus())
        if (QLatin1String(M.Name) == QLatin1String(MenuName))
            for (const TEditorMenuItemDef &I : M.Items)
                if (Level < 0 || I.Level == Level)
                    Names.append(I.Action ? QString::fromLatin1(I.Action) : QStringLiteral("-"));
    return Names;
}

// A document with a bitmap background and a visible bitmap layer above it, the upper current.
TActionStateInput TwoLayerDocument()
{
    // LayerIndex counts from the bottom, so 1 of 2 layers is the top one. Fields not set here keep
    // the defaults of the struct, and each test changes its own copy.
    TActionStateInput In;
    In.DocumentOpen = true;
    In.LayerCount = 2;
    In.LayerIndex = 1;
    In.CurrentVisible = true;
    In.BelowIsBitmap = true;
    In.BelowVisible = true;
    In.VisibleLayerCount = 2;
    return In;
}

// Fixture for the enabling rules: they look up class and feature names, so results are only
// meaningful once both registries are filled.
class ActionStatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before each test of the fixture, so it may be called several times in one process.
        RegisterCoreActionClasses();
        // These names stand for windows that are present; a test can take one out again to see its
        // command go disabled.
        for (const char *F : {"TFormNavigator", "TFormActions", "TFormBatch"})
            EditorFeatures().Add(F);
    }
    // The features outlive a test, and some tests add or remove names. Without clearing, a name
    // such as TLayerMergeDown would still enable its action in the next test.
    void TearDown() override { EditorFeatures().Clear(); }
};

} // namespace

TEST(ActionTable, EveryActionOnceAndEveryMenuItemAnAction)
{
    QSet<QString> Names;
    for (const TEditorActionDef &A : EditorActions()) {
        // Looked up before the insert, since afterwards the name would be found every time.
        EXPECT_FALSE(Names.contains(A.Name)) << A.Name;
        Names.insert(A.Name);
        // Compares addresses, not contents: the lookup has to return this very entry, so a second
        // entry of the same name could not pass as well.
        EXPECT_EQ(FindEditorAction(A.Name), &A);
        // Commands and tools are run through their class, so an entry of these kinds must name
        // one; other kinds may leave it empty.
        if (A.Run == arCommand || A.Run == arTool) {
            EXPECT_STRNE(A.ClassName, "") << A.Name;
        }
    }
    // Counts distinct names. Adding or removing an action means changing this number too.
    EXPECT_EQ(Names.size(), 144);
    EXPECT_EQ(FindEditorAction("ActionNothing"), nullptr);

    // Collects the actions a user can reach: the menus' own actions, their items and, further
    // down, the tool buttons.
    QSet<QString> Shown;
    for (const TEditorMenuDef &M : EditorMenus()) {
        EXPECT_TRUE(Names.contains(M.MenuAction)) << M.Name;
        Shown.insert(M.MenuAction);
        for (const TEditorMenuItemDef &I : M.Items)
            if (I.Action) {
                EXPECT_TRUE(Names.contains(I.Action)) << I.Action;
                Shown.insert(I.Action);
            }
    }
    // These items are checked but not added to Shown, so an action found only in the context menu
    // would count as not shown. The CropPopUpName item is exempt from the lookup.
    for (const TEditorMenuItemDef &I : DocumentContextMenu())
        if (I.Action && QLatin1String(I.Action) != QLatin1String(CropPopUpName)) {
            EXPECT_TRUE(Names.contains(I.Action)) << I.Action;
        }
    const QStringList Tools = ToolButtonOrder();
    EXPECT_EQ(Tools.size(), 20);
    for (const QString &T : Tools) {
        // ASSERT rather than EXPECT, because the next line dereferences the result.
        ASSERT_NE(FindEditorAction(T), nullptr) << qPrintable(T);
        EXPECT_STREQ(FindEditorAction(T)->Category, "Visual");
        Shown.insert(T);
    }
    // Every action is reachable from a menu or a button, but those that only scripts, the tool
    // panel's scroll buttons or nothing at all run.
    QStringList NotShown;
    for (const QString &N : Names)
        if (!Shown.contains(N))
            NotShown.append(N);
    // A QSet has no fixed iteration order; sorting makes the list comparable with the alphabetical
    // one below.
    NotShown.sort();
    EXPECT_EQ(NotShown.join(' ').toStdString(), QStringList({"ActionBorder", "ActionLoadSelection", "ActionSaveSelection", "ActionScrollDown",
                                     "ActionScrollUp", "ActionTransformBounds"}).join(' ').toStdString());
}

TEST(ActionTable, MenuPlaces)
{
    EXPECT_EQ(MenuActions("PopupMenuFile"),
              QStringList({"FileOpen1", "FileSave1", "FileSaveAs1", "-", "ActionPrintImage", "-", "ActionBatch", "-",
                           "FileExit1"}));
    EXPECT_EQ(MenuActions("PopupMenuEdit"),
              QStringList({"ActionUndoStep", "ActionRedoStep", "-", "ActionCut", "ActionCopy", "ActionPaste"}));
    // Level 0 leaves out the entries of the submenus.
    EXPECT_EQ(MenuActions("PopupMenuImage", 0),
              QStringList({"ActionAdjustments", "ActionImageSize", "ActionImageTransform"}));
    // Only the start and the end of this menu are pinned: mid(size - 3) is its last three entries,
    // for 10 entries those from index 7 on.
    const QStringList Layer = MenuActions("PopupMenuLayer", 0);
    EXPECT_EQ(Layer.first(), "ActionNew");
    EXPECT_EQ(Layer.mid(Layer.size() - 3), QStringList({"-", "ActionRasterize", "-"}));
    EXPECT_EQ(MenuActions("PopupMenuView"),
              QStringList({"ActionZoomIn", "ActionZoomOut", "ActionFitOnScreen", "ActionActualPixels"}));
    EXPECT_TRUE(MenuActions("PopupMenuHelp").isEmpty());
    // Checked in both directions: ActionBinaryFilters must be hidden and every other item must
    // not. For a separator the && stops at the null action, which gives false.
    for (const TEditorMenuDef &M : EditorMenus())
        for (const TEditorMenuItemDef &I : M.Items)
            EXPECT_EQ(I.HiddenInDesign, I.Action && QLatin1String(I.Action) == QLatin1String("ActionBinaryFilters"));
    // A hint holds a short and a long text divided by "|"; without the divider the long hint is
    // the whole text.
    EXPECT_EQ(ShortHint("Open|Open a file"), "Open");
    EXPECT_EQ(LongHint("Open|Open a file"), "Open a file");
    EXPECT_EQ(LongHint("Scroll Up"), "Scroll Up");
}

TEST_F(ActionStatesTest, WithoutADocumentEveryDocumentCommandIsDisabled)
{
    // A default input stands for no open document.
    const TActionStates S = ComputeActionStates(TActionStateInput());
    EXPECT_FALSE(S.DocumentReady);
    EXPECT_FALSE(S.ContextMenu);
    for (const TEditorActionDef &A : EditorActions()) {
        const QString Category = QLatin1String(A.Category);
        // Free only means that the loop makes no claim about the action, not that it is enabled;
        // the checks by name below settle single cases.
        const bool Free = Category == "File" || Category == "Window" || Category == "Menu" || Category.isEmpty() ||
                          QLatin1String(A.Name) == QLatin1String("ActionSaveSelection") ||
                          QLatin1String(A.Name) == QLatin1String("ActionLoadSelection");
        if (!Free) {
            EXPECT_FALSE(S.IsEnabled(A.Name)) << A.Name;
        }
    }
    EXPECT_TRUE(S.IsEnabled("FileOpen1"));
    EXPECT_FALSE(S.IsEnabled("FileSave1")); // disabled in the design and named by no rule
    EXPECT_FALSE(S.IsEnabled("ActionPrintImage"));
    EXPECT_FALSE(S.IsEnabled("ActionUndoStep"));
    EXPECT_TRUE(S.IsEnabled("ActionMenuHelp"));
    EXPECT_TRUE(S.IsEnabled("ActionShowNavigator1"));
}

TEST_F(ActionStatesTest, RulesOnADocument)
{
    // In is changed step by step and keeps earlier changes, while S is a snapshot that has to be
    // computed again after each of them.
    TActionStateInput In = TwoLayerDocument();
    TActionStates S = ComputeActionStates(In);
    EXPECT_TRUE(S.DocumentReady);
    EXPECT_TRUE(S.ContextMenu);
    EXPECT_TRUE(S.IsEnabled("ActionBrush"));
    EXPECT_TRUE(S.IsEnabled("ActionLoadLayer"));
    EXPECT_FALSE(S.IsEnabled("ActionUndoStep"));
    EXPECT_FALSE(S.IsEnabled("ActionDeselect"));
    EXPECT_TRUE(S.IsEnabled("ActionSelectAll"));
    EXPECT_FALSE(S.IsEnabled("ActionRasterize"));

    // CanRedo is still unset here, so undo becomes available and redo does not.
    In.CanUndo = true;
    In.SelectionEmpty = false;
    S = ComputeActionStates(In);
    EXPECT_TRUE(S.IsEnabled("ActionUndoStep"));
    EXPECT_FALSE(S.IsEnabled("ActionRedoStep"));
    EXPECT_TRUE(S.IsEnabled("ActionDeselect"));

    // A pending free transform or crop blocks undo and redo, and the transform the menu.
    In.CanRedo = true;
    // Undo and redo are both possible by now, so it is the pending transform alone that turns them
    // off.
    In.FreeTransformPending = true;
    S = ComputeActionStates(In);
    EXPECT_FALSE(S.IsEnabled("ActionUndoStep"));
    EXPECT_FALSE(S.IsEnabled("ActionRedoStep"));
    EXPECT_FALSE(S.ContextMenu);
    // Reset first, so that the crop is tested on its own.
    In.FreeTransformPending = false;
    In.CropPending = true;
    EXPECT_FALSE(ComputeActionStates(In).IsEnabled("ActionRedoStep"));
    In.CropPending = false;

    // A lasso outline being drawn: not ready, yet no new layer either.
    In.LassoDrawing = true;
    // The document is still open in the input; the outline alone makes it not ready.
    S = ComputeActionStates(In);
    EXPECT_FALSE(S.DocumentReady);
    EXPECT_FALSE(S.IsEnabled("ActionNewLayer"));
    EXPECT_FALSE(S.IsEnabled("ActionBrush"));
}

TEST_F(ActionStatesTest, TextLayerAndLayerOrder)
{
    TActionStateInput In = TwoLayerDocument();
    In.CurrentIsText = true;
    In.HasTextLayer = true;
    const TActionStates S = ComputeActionStates(In);
    for (const char *Off : {"ActionFlipV", "ActionFlipH", "ActionFlipVert", "ActionFlipHorz", "ActionCut",
                            "ActionCopy", "ActionMergeLayers"})
        EXPECT_FALSE(S.IsEnabled(Off)) << Off;
    // Rotation and rasterizing need their commands, which this build may not have yet.
    EXPECT_EQ(S.IsEnabled("ActionRot90"), ActionClasses().IsRegistered("TLayerRotate90"));
    // Compared with the registry instead of a fixed value, so the test holds whether or not the
    // class is registered.
    EXPECT_EQ(S.IsEnabled("ActionRasterize"), ActionClasses().IsRegistered("TLayerRasterizeAction"));

    // The top layer can go back, not forward; the bottom one the other way.
    TActionStateInput Top = TwoLayerDocument();
    // Added so that the layer's position alone decides the results below, whichever classes the
    // core registers.
    EditorFeatures().Add("TLayerBringForwardAction");
    EditorFeatures().Add("TLayerSendBackwardAction");
    EXPECT_FALSE(ComputeActionStates(Top).IsEnabled("ActionBringForward"));
    EXPECT_TRUE(ComputeActionStates(Top).IsEnabled("ActionSendBackward"));
    // Index 0 is the bottom layer, which turns both answers round.
    Top.LayerIndex = 0;
    EXPECT_TRUE(ComputeActionStates(Top).IsEnabled("ActionBringForward"));
    EXPECT_FALSE(ComputeActionStates(Top).IsEnabled("ActionSendBackward"));
}

TEST_F(ActionStatesTest, AnActionEnablesItselfWhenItsCommandExists)
{
    const TActionStateInput In = TwoLayerDocument();
    // Taken before the feature is added: until then the action may be enabled only if the class
    // itself is registered.
    const bool Before = ActionClasses().IsRegistered("TLayerMergeDown");
    EXPECT_EQ(ComputeActionStates(In).IsEnabled("ActionMergeLayers"), Before);
    // A name in EditorFeatures is enough to enable the action, even without a registered class.
    EditorFeatures().Add("TLayerMergeDown");
    EXPECT_TRUE(ComputeActionStates(In).IsEnabled("ActionMergeLayers"));
    // Without the navigator window, its command stays disabled.
    EditorFeatures().Remove("TFormNavigator");
    EXPECT_FALSE(ComputeActionStates(In).IsEnabled("ActionShowNavigator1"));
    // The brush tool is on main: its three actions are available.
    for (const char *Tool : {"ActionBrush", "ActionPen", "ActionEraser", "ActionRedEye"})
        EXPECT_TRUE(ComputeActionStates(In).IsEnabled(Tool)) << Tool;
}

// Every filter row is a registered class behind its menu action, so is every colour row with
// one, and every command and tool action names a class the core registers: a misspelt class
// name fails here instead of leaving its menu entry disabled.
TEST_F(ActionStatesTest, EveryRowAndEveryCommandNamesARegisteredClass)
{
    // Follows the links in a circle: row to class, row to action, action back to class and
    // category, and class name back to the same row object.
    for (const TFilterRow *Row : FilterRows()) {
        EXPECT_TRUE(ActionClasses().IsRegistered(Row->ClassName)) << Row->ClassName;
        const TEditorActionDef *A = FindEditorAction(Row->Action);
        ASSERT_NE(A, nullptr) << Row->Action;
        EXPECT_STREQ(A->ClassName, Row->ClassName);
        EXPECT_STREQ(A->Category, Row->Category) << Row->Action;
        EXPECT_EQ(FindFilterRow(Row->ClassName), Row);
    }
    for (const TFilterRow &Row : ColorationRows()) {
        EXPECT_TRUE(ActionClasses().IsRegistered(Row.ClassName)) << Row.ClassName;
        // A colour row may have an empty action name, being registered without a menu entry; there
        // is nothing more to compare then.
        if (!*Row.Action)
            continue;
        const TEditorActionDef *A = FindEditorAction(Row.Action);
        ASSERT_NE(A, nullptr) << Row.Action;
        EXPECT_STREQ(A->ClassName, Row.ClassName);
        // A colour class with a menu action must not appear among the filter rows as well.
        EXPECT_EQ(FindFilterRow(Row.ClassName), nullptr) << Row.ClassName;
    }
    for (const TEditorActionDef &A : EditorActions())
        if (A.Run == arCommand || A.Run == arTool) {
            EXPECT_TRUE(ActionClasses().IsRegistered(A.ClassName)) << A.Name << " runs " << A.ClassName;
        }
    // A filter whose dialog other commands share needs that dialog too.
    EXPECT_STREQ(FindEditorAction("ActionHSL")->Requires, "TFilterHSL TFormHSL");
    // Requires is a list of names separated by spaces; this filter needs just its own class.
    EXPECT_STREQ(FindEditorAction("ActionMedian")->Requires, "TFilterMedian");
}

// The entries of the colour commands come from their rows and stay as they were written.
TEST(ActionTable, TheColourCommandsEntriesStayAsTheyWere)
{
    // The last fields, Checked and Tag, are left out of the rows and so take their defaults.
    // Entries that are a parent or under construction have neither a class nor requirements, while
    // command entries require at least their own class.
    const TEditorActionDef Expected[] = {
        {"ActionColorBalance", "ImageAdjustments", "Color Balance", "", "", 7, arCommand, "TColorBalanceAction", "TColorBalanceAction", true},
        {"ActionHSL", "ImageAdjustments", "Hue/Saturation...", "Hue/Saturation/Lightness", "", 5, arCommand, "TFilterHSL", "TFilterHSL TFormHSL", true},
        {"ActionContrast", "ImageAdjustments", "Contrast/Brightness", "", "", 6, arCommand, "TBrigtnessContrastAction", "TBrigtnessContrastAction", true},
        {"ActionAutoContrast", "ImageAdjustments", "Auto Contrast", "", "", -1, arParent, "", "", true},
        {"ActionGamma", "ImageAdjustments", "Gamma", "", "", 8, arCommand, "TGammaLeadAction", "TGammaLeadAction TFormGamma", true},
        {"ActionDesaturate", "ImageAdjustments", "Desaturate", "", "", 9, arCommand, "TDesaturateAction", "TDesaturateAction", true},
        {"ActionInvert", "ImageAdjustments", "Invert", "", "", 10, arCommand, "TInvertAction", "TInvertAction", true},
        {"ActionReplaceColor", "ImageAdjustments", "Replace Color", "", "", -1, arUnderConstruction, "", "", true},
        {"ActionChannelMix", "ImageAdjustments", "Channel Mix", "", "", -1, arCommand, "TChannelMixerAction", "TChannelMixerAction", true},
        {"ActionChannelSwaper", "ImageAdjustments", "Channels Swap", "Channel Swap", "", -1, arCommand, "TChannelSwapAction", "TChannelSwapAction", true},
        {"ActionGradientMap", "ImageAdjustments", "Gradient Map", "", "", -1, arCommand, "TGradientMapAction", "TGradientMapAction", true},
        {"ActionBySample", "ImageAdjustments", "Color By Sample", "", "", -1, arCommand, "TBySample", "TBySample", true},
        {"ActionSepia", "ImageAdjustments", "Sepia", "", "", -1, arCommand, "TSepiaAction", "TSepiaAction", true},
    };
    for (const TEditorActionDef &E : Expected) {
        const TEditorActionDef *A = FindEditorAction(E.Name);
        // Stops the test at a missing entry, as the comparisons below read through the pointer.
        ASSERT_NE(A, nullptr) << E.Name;
        EXPECT_STREQ(A->Category, E.Category) << E.Name;
        EXPECT_STREQ(A->Caption, E.Caption) << E.Name;
        EXPECT_STREQ(A->Hint, E.Hint) << E.Name;
        EXPECT_STREQ(A->ShortCut, E.ShortCut) << E.Name;
        EXPECT_EQ(A->ImageIndex, E.ImageIndex) << E.Name;
        EXPECT_EQ(A->Run, E.Run) << E.Name;
        EXPECT_STREQ(A->ClassName, E.ClassName) << E.Name;
        EXPECT_STREQ(A->Requires, E.Requires) << E.Name;
        EXPECT_EQ(A->Enabled, E.Enabled) << E.Name;
        // Since no row gives Checked or Tag, these two lines require the default values in the
        // table.
        EXPECT_EQ(A->Checked, E.Checked) << E.Name;
        EXPECT_EQ(A->Tag, E.Tag) << E.Name;
    }
}
