/*
 * Holds the editor's fixed catalogue of actions and menus and answers lookups on it. The literal
 * table is expanded once, on first use: entries written with FILTER take their texts, category and
 * class from filter or colour command rows, and the result stays in static storage, so the
 * returned pointers and spans remain valid. Menus and the tool button order refer to actions by
 * name only, so a renamed action must be changed in those lists as well. Availability is not
 * stored but worked out per call from the class, feature and dialog registries, so later
 * registrations count.
 */
#include "imageeditor/core/ActionTable.h"

#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/Coloration.h"
#include "imageeditor/core/FilterDialogService.h"
#include "imageeditor/core/filters/FilterRows.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <deque>
#include <vector>

namespace {

// The entry macros expand to C, T and P, and the entries written out in braces use these names
// directly, so all five must be declared ahead of the table.
constexpr TActionRun C = arCommand;
constexpr TActionRun T = arTool;
constexpr TActionRun O = arOwn;
constexpr TActionRun P = arParent;
constexpr TActionRun U = arUnderConstruction;

// A command needs its own class; a tool needs its tool class.
#define CMD(Name, Cat, Caption, Hint, Key, Image, Class) {Name, Cat, Caption, Hint, Key, Image, C, Class, Class}
// Class fills both the class to run and the requirement, so a tool is unavailable until its class
// name is registered. The category is fixed to "Visual" and the shortcut is empty; a tool that
// needs a shortcut has to be written out in braces.
#define TOOL(Name, Caption, Hint, Image, Class) {Name, "Visual", Caption, Hint, "", Image, T, Class, Class}
// The requirement is empty, which ActionAvailable treats as met, so headings are not disabled for
// a missing class.
#define PARENT(Name, Cat, Caption) {Name, Cat, Caption, "", "", -1, P, "", ""}
// A command with a row (a filter, FilterRows.h, or a colour command, Coloration.h): the rest of
// its entry comes from its row.
#define FILTER(Name) {Name, nullptr, "", "", "", -1, C, "", ""}

// A null category, which only FILTER produces, marks an entry still to be completed by
// ActionsWithFilterRows. The macros leave the trailing members at their defaults, so entries that
// set them, like the false of FileSave1, are written out. Several entries may share a class: Pen,
// Brush, Eraser and Red Eye all name TBrushParentObject, so the action name, not the class, is the
// key. Names should stay unique, because lookup stops at the first match.
const TEditorActionDef Actions[] = {
    // File
    CMD("FileOpen1", "File", "&Open", "Open|Open a file", "Ctrl+O", 7, "TFileOpenAction"),
    {"FileSave1", "File", "&Save", "Save|Save current file", "Ctrl+S", 8, C, "TFileSaveAction", "TFileSaveAction",
     false},
    CMD("FileSaveAs1", "File", "Save &As...", "Save As|Save current file with different name", "", -1,
        "TFileSaveAction"),
    {"FileExit1", "File", "E&xit", "Exit|Exit application", "", 14, O, "", ""},
    {"ActionBatch", "File", "Batch", "", "", -1, O, "", "TFormBatch"},
    {"ActionPrintImage", "File", "Print", "Print Image", "Ctrl+P", 12, O, "", ""},
    // Edit
    CMD("ActionCopy", "Edit", "Copy", "Copy|Copies the selection and puts it on the Clipboard", "Ctrl+C", 3,
        "TCopyToClipboardAction"),
    CMD("ActionCut", "Edit", "Cut", "Cut|Cuts the selection and puts it on the Clipboard", "Ctrl+X", 2,
        "TLayerCutAction"),
    CMD("ActionPaste", "Edit", "Paste", "Paste from clipboard", "Ctrl+V", 4, "TLayerPasteClipboardAction"),
    // Undo
    {"ActionUndoStep", "Undo", "Undo", "", "Ctrl+Z", 0, O, "", ""},
    {"ActionRedoStep", "Undo", "Redo", "", "Ctrl+Alt+Z", 1, O, "", ""},
    // Image
    CMD("ActionImageSize", "Image", "Image Size", "", "", -1, "TImageSizeAction"),
    {"ActionFreeTransform", "Image", "Free Transform", "", "Ctrl+T", -1, O, "TFreeTransformObject",
     "TFreeTransformObject"},
    // ImageAdjustments
    FILTER("ActionColorBalance"),
    FILTER("ActionHSL"),
    FILTER("ActionContrast"),
    PARENT("ActionAutoContrast", "ImageAdjustments", "Auto Contrast"),
    FILTER("ActionGamma"),
    FILTER("ActionDesaturate"),
    FILTER("ActionInvert"),
    {"ActionReplaceColor", "ImageAdjustments", "Replace Color", "", "", -1, U, "", ""},
    FILTER("ActionPosterize"),
    FILTER("ActionChannelMix"),
    FILTER("ActionChannelSwaper"),
    PARENT("ActionAdjustments", "ImageAdjustments", "Adjustments"),
    FILTER("ActionSolarize"),
    FILTER("ActionHistoContrast"),
    FILTER("ActionHistoEqualize"),
    FILTER("ActionGradientMap"),
    CMD("ActionBySample", "ImageAdjustments", "Color By Sample", "", "", -1, "TBySample"),
    FILTER("ActionSepia"),
    // ImageTransform
    PARENT("ActionImageTransform", "ImageTransform", "Transform"),
    CMD("ActionImageRot90", "ImageTransform", "Rotate 90", "", "", -1, "TImageRotate90"),
    CMD("ActionImageRot180", "ImageTransform", "Rotate 180", "", "", -1, "TImageRotate180"),
    CMD("ActionImageRot270", "ImageTransform", "Rotate 270", "", "", -1, "TImageRotate270"),
    // ImageTransformFlip
    CMD("ActionFlipVert", "ImageTransformFlip", "Flip vertical", "", "", -1, "TImageFlipVertAction"),
    CMD("ActionFlipHorz", "ImageTransformFlip", "Flip horizontal", "", "", -1, "TImageFlipHorizAction"),
    // LTransform
    CMD("ActionFlipV", "LTransform", "Flip vertical", "Layer flip vertical", "", -1, "TLayerFlipVertAction"),
    CMD("ActionFlipH", "LTransform", "Flip horizontal", "Layer flip horizontal", "", -1, "TLayerFlipHorizAction"),
    CMD("ActionRot90", "LTransform", "Rotate 90", "", "", -1, "TLayerRotate90"),
    CMD("ActionRot180", "LTransform", "Rotate 180", "Layer rotate 180", "", -1, "TLayerRotate180"),
    CMD("ActionRot270", "LTransform", "Rotate 270", "Layer rotate 270", "", -1, "TLayerRotate270"),
    PARENT("ActionLayerTransform", "LTransform", "Transform"),
    // Layer
    CMD("ActionNewLayer", "Layer", "New", "New Layer", "", -1, "TLayerNewAction"),
    CMD("ActionDuplicateLayer", "Layer", "Duplicate Layer", "", "", 0, "TLayerDuplicateAction"),
    CMD("ActionDeleteLayer", "Layer", "Delete", "Layer Delete", "", 1, "TLayerDeleteAction"),
    {"ActionLoadLayer", "Layer", "Load from file", "", "", -1, C, "TLayerOpenAction", "TLayerOpenAction", false},
    {"ActionSaveLayer", "Layer", "Save to file", "", "", -1, C, "TLayerSaveAction", "TLayerSaveAction", false},
    CMD("ActionMergeLayers", "Layer", "Merge Down", "", "", -1, "TLayerMergeDown"),
    CMD("ActionMergeVisible", "Layer", "Merge visible", "", "", -1, "TLayerMergeVisible"),
    CMD("ActionFlatten", "Layer", "Flatten image", "", "", -1, "TFlattenImage"),
    PARENT("ActionNew", "Layer", "New"),
    CMD("ActionLayerviaCopy", "Layer", "Layer via Copy", "", "", -1, "TLayerViaCopyAction"),
    CMD("ActionLayerviaCut", "Layer", "Layer via Cut", "", "", -1, "TLayerViaCutAction"),
    CMD("ActionRasterize", "Layer", "Rasterize", "Layer Rasterize", "", -1, "TLayerRasterizeAction"),
    // Arrange
    PARENT("ActionArrange", "Arrange", "Arrange"),
    CMD("ActionBringFront", "Arrange", "Bring to Front", "", "", -1, "TLayerBringToFrontAction"),
    CMD("ActionBringForward", "Arrange", "Bring Forward", "", "", -1, "TLayerBringForwardAction"),
    CMD("ActionSendBack", "Arrange", "Send to Back", "", "", -1, "TLayerSendBackAction"),
    CMD("ActionSendBackward", "Arrange", "Send Backward", "", "", -1, "TLayerSendBackwardAction"),
    // View
    CMD("ActionViewCurrent", "View", "Current only", "", "", -1, "TLayerViewCurrentAction"),
    CMD("ActionViewAll", "View", "All", "", "", -1, "TLayerViewAllAction"),
    CMD("ActionViewNone", "View", "None", "", "", -1, "TLayerViewNoneAction"),
    CMD("ActionViewInvert", "View", "Invert", "", "", -1, "TLayerViewInvertAction"),
    PARENT("ActionView", "View", "View"),
    // Select
    {"ActionSelectAll", "Select", "All", "Select All", "Ctrl+A", -1, O, "", "TSelectionObject"},
    {"ActionDeselect", "Select", "Deselect", "", "Ctrl+D", -1, O, "", "TSelectionObject"},
    {"ActionInverse", "Select", "Inverse", "Select Inverse", "Ctrl+I", -1, O, "", "TSelectionObject"},
    {"ActionSaveSelection", "Select", "Save to file", "Save selection to file", "", -1, U, "", ""},
    {"ActionLoadSelection", "Select", "Load from file", "Load selection from file", "", -1, U, "", ""},
    // Visual: the tools
    TOOL("ActionPen", "Pen", "", 9, "TBrushParentObject"),
    TOOL("ActionBrush", "Brush", "", 1, "TBrushParentObject"),
    TOOL("ActionEraser", "ActionEraser", "Eraser", 2, "TBrushParentObject"),
    TOOL("ActionMagicEraser", "Magic Eraser", "", 8, "TMagicFillObject"),
    TOOL("ActionPipette", "Pipette", "", 7, "TPipetteObject"),
    TOOL("ActionSelect", "Selection", "", 15, "TSelectionObject"),
    TOOL("ActionLasso", "Lasso", "", 4, "TSelectionObject"),
    TOOL("ActionPolygonalLasso", "Polygonal Lasso", "", 10, "TSelectionObject"),
    TOOL("ActionGeomObject", "Geometrical Object", "", 12, "TGeometricalParentObject"),
    TOOL("ActionLine", "Line", "", 11, "TLineObject"),
    TOOL("ActionZoom", "Zoom", "", 0, "TZoomObject"),
    TOOL("ActionHand", "Hand", "", 6, "THandObject"),
    TOOL("ActionMagicLasso", "Magic Lasso", "", 13, "TSelectionObject"),
    TOOL("ActionGoo", "Goo", "", 14, "TGooObject"),
    TOOL("ActionText", "Text", "", 3, "TTextObject"),
    TOOL("ActionMover", "Mover", "", 5, "TMoverObject"),
    TOOL("ActionMagicGrid", "Magic Grid", "", 16, "TMagicGridObject"),
    TOOL("ActionMagicFill", "Magic Fill", "", 17, "TMagicFillObject"),
    TOOL("ActionRedEye", "Red Eye Remover", "", 18, "TBrushParentObject"),
    TOOL("ActionCrop", "Crop Image", "", 19, "TCropObject"),
    // Zoom: the shortcuts are the fixed ones the window sets at creation
    {"ActionZoomIn", "Zoom", "Zoom In", "", "Ctrl+=", -1, O, "", "TZoomObject"},
    {"ActionZoomOut", "Zoom", "Zoom Out", "", "Ctrl+-", -1, O, "", "TZoomObject"},
    {"ActionActualPixels", "Zoom", "Actual Pixels", "", "Alt+Ctrl+0", -1, O, "", "TZoomObject"},
    {"ActionFitOnScreen", "Zoom", "Fit On Screen", "", "Ctrl+0", -1, O, "", "TZoomObject"},
    // Filters
    FILTER("ActionOtherFilters"),
    FILTER("ActionAddNoise"),
    FILTER("ActionBorder"),
    FILTER("ActionAntiAlias"),
    FILTER("ActionUnderlay"),
    FILTER("ActionSlab"),
    FILTER("ActionTransformBounds"),
    // Blur
    FILTER("ActionBlur"),
    FILTER("ActionMotionBlur"),
    FILTER("ActionGaussianBlur"),
    PARENT("ActionBlurBase", "Blur", "Blur"),
    // GeomFilters
    FILTER("ActionChaos"),
    FILTER("ActionCircleFilter"),
    PARENT("ActionGeomBase", "GeomFilters", "Geometrical Filters"),
    FILTER("ActionWavesFilter"),
    FILTER("ActionSeaWavesFilter"),
    FILTER("ActionRipple"),
    FILTER("ActionTwirl"),
    FILTER("ActionFishEye"),
    FILTER("ActionChaos2"),
    FILTER("ActionSkew"),
    // BinaryFilter
    FILTER("ActionErosion"),
    FILTER("ActionDilation"),
    FILTER("ActionMax"),
    FILTER("ActionMin"),
    PARENT("ActionBinaryFilters", "BinaryFilter", "Binary Filter"),
    // SpatialFilters
    FILTER("ActionEmboss"),
    FILTER("ActionGradient"),
    FILTER("ActionLaplacian"),
    PARENT("ActionSpatialFilters", "SpatialFilters", "Spatial Filter"),
    // ImageProcessing
    PARENT("ActionImageProcessing", "ImageProcessing", "Image Processing"),
    FILTER("ActionMosaic"),
    FILTER("ActionAverage"),
    FILTER("ActionMedian"),
    FILTER("ActionSharpen"),
    FILTER("ActionDespeckle"),
    FILTER("ActionOilify"),
    // Window
    {"ActionShowActions", "Window", "Actions", "", "", -1, O, "", "TFormActions"},
    {"ActionShowNavigator1", "Window", "Navigator", "", "Ctrl+N", -1, O, "", "TFormNavigator", true, true},
    // Menu
    {"ActionMenuHelp", "Menu", "Help", "", "F1", -1, O, "", ""},
    PARENT("ActionMenuFile", "Menu", "File"),
    PARENT("ActionMenuEdit", "Menu", "Edit"),
    PARENT("ActionMenuImage", "Menu", "Image"),
    PARENT("ActionMenuLayer", "Menu", "Layer"),
    PARENT("ActionMenuSelect", "Menu", "Select"),
    PARENT("ActionMenuFilter", "Menu", "Filter"),
    PARENT("ActionMenuView", "Menu", "View"),
    PARENT("ActionMenuWindow", "Menu", "Window"),
    // No category
    {"ActionScrollUp", "", "", "Scroll Up", "Ctrl+Up", -1, O, "", "", true, false, 0},
    {"ActionScrollDown", "", "", "Scroll Down", "Ctrl+Down", -1, O, "", "", true, false, 1},
};

#undef CMD
#undef TOOL
#undef PARENT
#undef FILTER

// The row whose menu action has that name: a filter's or a colour command's.
const TFilterRow *FindRowOfAction(const QString &Action)
{
    // Filter rows are asked first, so they win if a colour command row carries the same action
    // name.
    if (const TFilterRow *Row = FindFilterRowOfAction(Action))
        return Row;
    // The emptiness test keeps an empty name from matching a row that has no menu action. The
    // pointer returned refers to the row itself, and its strings are later copied by address, so
    // the rows must outlive the table.
    for (const TFilterRow &Row : ColorationRows())
        if (!Action.isEmpty() && Action == QLatin1String(Row.Action))
            return &Row;
    // Null tells the caller that neither set of rows knows the action.
    return nullptr;
}

// The entries filled from their rows. A command whose dialog it shares with other commands
// needs that dialog registered as well.
const std::vector<TEditorActionDef> &ActionsWithFilterRows()
{
    // Runs once, on the first call, and the language makes that initialization thread-safe.
    // Deferring it until then also avoids depending on the initialization order of globals in
    // other units.
    static const std::vector<TEditorActionDef> All = [] {
        // Owns the joined requirement strings. The entries keep bare character pointers into them,
        // so this has to be static and outlive the lambda; appending to a deque leaves the
        // existing elements in place.
        static std::deque<QByteArray> Requirements;
        std::vector<TEditorActionDef> Result;
        // A is a copy, since the literal table is const and must stay as written.
        for (TEditorActionDef A : Actions) {
            // Tests for null, not for empty: the two scroll actions have the category "" and are
            // complete as they stand.
            if (!A.Category) {
                const TFilterRow *Row = FindRowOfAction(QLatin1String(A.Name));
                // An entry without a row gets an empty category instead of null, so users of the
                // finished table can build strings from it without a check.
                A.Category = Row ? Row->Category : "";
                if (Row) {
                    // The shortcut and the run kind are not taken from the row; they keep the
                    // macro's values, no shortcut and arCommand.
                    A.Caption = Row->MenuCaption, A.Hint = Row->Hint, A.ImageIndex = Row->ImageIndex;
                    // By default the command class is the only requirement. The branch below
                    // extends it where a dialog is needed too.
                    A.ClassName = A.Requires = Row->ClassName;
                    // For a row with class TSomeFilter and dialog TSomeDialog this builds
                    // "TSomeFilter TSomeDialog". ActionAvailable splits that at the space and
                    // wants both names, so neither may contain a space itself.
                    if (Row->DialogKind == fdOwn) {
                        Requirements.push_back(QByteArray(Row->ClassName) + ' ' + Row->DialogClass);
                        // Points into the element just stored, not into the temporary it was made
                        // from. The stored string must not be modified afterwards, or this pointer
                        // could dangle.
                        A.Requires = Requirements.back().constData();
                    }
                }
            }
            // Appended in table order, completed or not, so the literal table alone decides the
            // order EditorActions reports.
            Result.push_back(A);
        }
        return Result;
    }();
    return All;
}

// A null action name marks a separator. The number is the nesting level: Sep divides the menu
// itself, Sep1 a submenu.
constexpr TEditorMenuItemDef Sep{0, nullptr};
constexpr TEditorMenuItemDef Sep1{1, nullptr};

// Item names must match the action table exactly. They are plain strings, so the compiler does not
// notice a misspelled one.
const TEditorMenuItemDef MenuFile[] = {
    {0, "FileOpen1"}, {0, "FileSave1"}, {0, "FileSaveAs1"}, Sep, {0, "ActionPrintImage"}, Sep,
    {0, "ActionBatch"}, Sep, {0, "FileExit1"},
};
const TEditorMenuItemDef MenuEdit[] = {
    {0, "ActionUndoStep"}, {0, "ActionRedoStep"}, Sep, {0, "ActionCut"}, {0, "ActionCopy"}, {0, "ActionPaste"},
};
// The list is flat: entries at level 1 belong to the nearest level 0 entry above them.
// ActionColorBalance through ActionBySample thus sit under ActionAdjustments, and ActionImageSize
// at level 0 ends that group. Moving a level 0 entry into the middle of a group would take over
// the items after it.
const TEditorMenuItemDef MenuImage[] = {
    {0, "ActionAdjustments"},
    {1, "ActionColorBalance"}, {1, "ActionGamma"}, {1, "ActionContrast"}, {1, "ActionHistoContrast"}, Sep1,
    {1, "ActionHSL"}, {1, "ActionDesaturate"}, {1, "ActionInvert"}, {1, "ActionReplaceColor"},
    {1, "ActionAutoContrast"}, {1, "ActionPosterize"}, {1, "ActionChannelMix"}, {1, "ActionChannelSwaper"},
    {1, "ActionSepia"}, {1, "ActionSolarize"}, {1, "ActionHistoEqualize"}, {1, "ActionGradientMap"},
    {1, "ActionBySample"},
    {0, "ActionImageSize"},
    {0, "ActionImageTransform"},
    {1, "ActionFlipHorz"}, {1, "ActionFlipVert"}, Sep1, {1, "ActionImageRot90"}, {1, "ActionImageRot180"},
    {1, "ActionImageRot270"},
};
// Separators have to carry the level of their surroundings: Sep1 inside the New and Transform
// groups, Sep between the main entries. A Sep within a group would end it.
const TEditorMenuItemDef MenuLayer[] = {
    {0, "ActionNew"}, {1, "ActionNewLayer"}, Sep1, {1, "ActionLayerviaCopy"}, {1, "ActionLayerviaCut"},
    {0, "ActionDuplicateLayer"}, {0, "ActionDeleteLayer"}, Sep, {0, "ActionLoadLayer"}, {0, "ActionSaveLayer"}, Sep,
    {0, "ActionMergeLayers"}, {0, "ActionMergeVisible"}, {0, "ActionFlatten"}, Sep,
    {0, "ActionLayerTransform"}, {1, "ActionFlipV"}, {1, "ActionFlipH"}, Sep1, {1, "ActionRot90"},
    {1, "ActionRot180"}, {1, "ActionRot270"},
    {0, "ActionFreeTransform"},
    {0, "ActionArrange"}, {1, "ActionBringFront"}, {1, "ActionBringForward"}, {1, "ActionSendBackward"},
    {1, "ActionSendBack"},
    {0, "ActionView"}, {1, "ActionViewCurrent"}, {1, "ActionViewAll"}, {1, "ActionViewNone"},
    {1, "ActionViewInvert"},
    Sep, {0, "ActionRasterize"}, Sep,
};
const TEditorMenuItemDef MenuSelect[] = {
    {0, "ActionSelectAll"}, {0, "ActionDeselect"}, {0, "ActionInverse"},
};
// Menu order is independent of the table's. ActionAddNoise and ActionAntiAlias stand between two
// groups as direct entries, because their level is 0 again.
const TEditorMenuItemDef MenuFilter[] = {
    {0, "ActionImageProcessing"}, {1, "ActionMosaic"}, {1, "ActionAverage"}, {1, "ActionMedian"},
    {1, "ActionSharpen"}, {1, "ActionDespeckle"}, {1, "ActionOilify"},
    {0, "ActionBinaryFilters", true}, {1, "ActionErosion"}, {1, "ActionDilation"}, {1, "ActionMax"}, {1, "ActionMin"},
    {0, "ActionSpatialFilters"}, {1, "ActionEmboss"}, {1, "ActionGradient"}, {1, "ActionLaplacian"},
    {0, "ActionBlurBase"}, {1, "ActionBlur"}, {1, "ActionMotionBlur"}, {1, "ActionGaussianBlur"},
    {0, "ActionAddNoise"}, {0, "ActionAntiAlias"},
    {0, "ActionGeomBase"}, {1, "ActionCircleFilter"}, {1, "ActionSkew"}, {1, "ActionWavesFilter"},
    {1, "ActionSeaWavesFilter"}, {1, "ActionRipple"}, {1, "ActionTwirl"}, {1, "ActionFishEye"}, {1, "ActionChaos"},
    {1, "ActionChaos2"},
    {0, "ActionUnderlay"}, {0, "ActionSlab"}, {0, "ActionOtherFilters"},
};
const TEditorMenuItemDef MenuView[] = {
    {0, "ActionZoomIn"}, {0, "ActionZoomOut"}, {0, "ActionFitOnScreen"}, {0, "ActionActualPixels"},
};
const TEditorMenuItemDef MenuWindow[] = {
    {0, "ActionShowActions"}, {0, "ActionShowNavigator1"},
};

// Each entry joins a popup's name, the action that heads it and a view of its item array, so those
// arrays must have static storage. Help has no items; its heading action is of kind arOwn with the
// shortcut F1, unlike the other headings, which are arParent.
const TEditorMenuDef Menus[] = {
    {"PopupMenuFile", "ActionMenuFile", MenuFile},       {"PopupMenuEdit", "ActionMenuEdit", MenuEdit},
    {"PopupMenuImage", "ActionMenuImage", MenuImage},    {"PopupMenuLayer", "ActionMenuLayer", MenuLayer},
    {"PopupMenuSelect", "ActionMenuSelect", MenuSelect}, {"PopupMenuFilter", "ActionMenuFilter", MenuFilter},
    {"PopupMenuView", "ActionMenuView", MenuView},       {"PopupMenuWindow", "ActionMenuWindow", MenuWindow},
    {"PopupMenuHelp", "ActionMenuHelp", {}},
};

// The last entry takes its name from the constant CropPopUpName instead of a literal from the
// action table, so code that walks this menu must be ready for a name FindEditorAction may not
// know.
const TEditorMenuItemDef ContextMenu[] = {
    {0, "ActionDeselect"}, {0, "ActionSelectAll"}, {0, "ActionInverse"}, Sep, {0, "ActionDuplicateLayer"},
    {0, "ActionDeleteLayer"}, Sep, {0, "ActionLayerviaCopy"}, {0, "ActionLayerviaCut"}, {0, "ActionNewLayer"}, Sep,
    {0, "ActionRasterize"}, Sep, {0, CropPopUpName},
};

} // namespace

std::span<const TEditorActionDef> EditorActions()
{
    // The span views the static vector, which is not changed after it is built, so callers may
    // keep it and the addresses of its elements.
    return ActionsWithFilterRows();
}

const TEditorActionDef *FindEditorAction(const QString &Name)
{
    // A linear, case-sensitive search. It covers the completed table, so a filter's entry comes
    // back with its caption and class filled in.
    for (const TEditorActionDef &A : ActionsWithFilterRows())
        if (Name == QLatin1String(A.Name))
            return &A;
    // Null for an unknown name, so callers have to test before using the result.
    return nullptr;
}

std::span<const TEditorMenuDef> EditorMenus()
{
    return Menus;
}

std::span<const TEditorMenuItemDef> DocumentContextMenu()
{
    return ContextMenu;
}

QStringList ToolButtonOrder()
{
    // Names each of the twenty TOOL entries once, in an order of its own. A tool added to the
    // table gets no place here by itself; it has to be inserted by hand.
    return {QStringLiteral("ActionPen"),          QStringLiteral("ActionBrush"),     QStringLiteral("ActionLine"),
            QStringLiteral("ActionGeomObject"),   QStringLiteral("ActionGoo"),       QStringLiteral("ActionSelect"),
            QStringLiteral("ActionMagicLasso"),   QStringLiteral("ActionLasso"),     QStringLiteral("ActionPolygonalLasso"),
            QStringLiteral("ActionMagicGrid"),    QStringLiteral("ActionMover"),     QStringLiteral("ActionMagicFill"),
            QStringLiteral("ActionPipette"),      QStringLiteral("ActionMagicEraser"), QStringLiteral("ActionEraser"),
            QStringLiteral("ActionZoom"),         QStringLiteral("ActionCrop"),      QStringLiteral("ActionText"),
            QStringLiteral("ActionRedEye"),       QStringLiteral("ActionHand")};
}

TEditorFeatures &EditorFeatures()
{
    // One shared, changeable set for the whole program, created on first use so that it can be
    // filled during start-up from any unit. What is added shows in the next ActionAvailable call.
    static TEditorFeatures Features;
    return Features;
}

bool ActionAvailable(const TEditorActionDef &Action)
{
    // Skipping empty parts matters: an empty requirement gives an empty list instead of a list
    // with one empty name, which would then be looked up. With an empty list all_of is true, so
    // FileExit1 counts as available without registering anything.
    const QStringList Needs = QString::fromLatin1(Action.Requires).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Each name may be met by any one of the three registries, but every name has to be met. A
    // filter with its own dialog is therefore unavailable while its class is registered and the
    // dialog is not.
    return std::all_of(Needs.begin(), Needs.end(), [](const QString &Need) {
        return ActionClasses().IsRegistered(Need) || EditorFeatures().Contains(Need) || IsFilterDialogRegistered(Need);
    });
}

QString ShortHint(const QString &Hint)
{
    // "Open|Open a file" gives "Open". Without a bar the first section is the whole text, so "New
    // Layer" comes back unchanged.
    return Hint.section(QLatin1Char('|'), 0, 0);
}

QString LongHint(const QString &Hint)
{
    // Splits at the first bar only, so "Open|Open a file" gives "Open a file" and any further bar
    // stays in the text. Without a bar both hints are the same full string; with the bar at the
    // very end this one is empty.
    const int Bar = Hint.indexOf(QLatin1Char('|'));
    return Bar < 0 ? Hint : Hint.mid(Bar + 1);
}
