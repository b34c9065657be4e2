/*
 * Turns a snapshot of the document, the tools and the clipboard into an on/off flag per action
 * name. DocumentStateInput fills the snapshot from live objects, except ClipboardReady, which its
 * caller sets before ComputeActionStates runs. The computation layers its rules: design enabling,
 * then category, then named actions, then what is available in this build. Later layers overwrite
 * earlier ones, so their order decides the result. PasteEnabled reads a flag from an already
 * computed result, which lets paste be refreshed alone when the clipboard changes.
 */
#include "imageeditor/core/ActionStates.h"

#include "imageeditor/core/CommandRunner.h"
#include "imageeditor/core/EditDocument.h"
#include "imageeditor/core/tools/ZoomAndHand.h"

#include "imageeditor/core/ActionTable.h"

#include <QSet>

bool DocumentReadyOf(const TActionStateInput &In)
{
    return In.DocumentOpen && In.LayerCount > 0 && !In.LassoDrawing;
}

bool PasteEnabled(const TActionStates &States, bool ClipboardReady)
{
    return States.IsEnabled(QStringLiteral("ActionNewLayer")) && ClipboardReady;
}

namespace {

// Exact, case-sensitive match; an empty category matches none of the names passed below.
bool InAny(const QString &Category, std::initializer_list<const char *> Names)
{
    for (const char *N : Names)
        if (Category == QLatin1String(N))
            return true;
    return false;
}

} // namespace

TActionStates ComputeActionStates(const TActionStateInput &In)
{
    TActionStates S;
    const bool Ready = DocumentReadyOf(In);
    S.DocumentReady = Ready;
    // The index is checked at both ends because -1 means no current layer. Everything derived from
    // HasLayer, including NotTop and NotBottom, is then false.
    const bool HasLayer = Ready && In.LayerIndex >= 0 && In.LayerIndex < In.LayerCount;
    const bool Visible = HasLayer && In.CurrentVisible;
    const bool Adjustable = Visible && !In.CurrentIsText;
    // Index 0 is the bottom layer. With three layers, index 2 gives NotTop false and NotBottom
    // true, index 1 gives both true.
    const bool NotTop = HasLayer && In.LayerIndex < In.LayerCount - 1;
    const bool NotBottom = HasLayer && In.LayerIndex > 0;
    auto &E = S.Enabled;

    for (const TEditorActionDef &A : EditorActions()) {
        const QString Category = QLatin1String(A.Category);
        // Categories without a branch below, such as File, Edit or Select, keep this design value.
        // The branches replace it outright, so ActionSaveLayer follows Ready although its table
        // entry starts disabled.
        bool On = A.Enabled;
        if (Category == QLatin1String("Image"))
            On = Visible;
        else if (InAny(Category, {"ImageAdjustments", "Filters", "Blur", "GeomFilters", "ImageProcessing",
                                  "BinaryFilter", "SpatialFilters"}))
            On = Adjustable;
        else if (Category == QLatin1String("ImageTransform"))
            On = Ready;
        else if (Category == QLatin1String("ImageTransformFlip"))
            On = Ready && !In.HasTextLayer;
        else if (InAny(Category, {"Layer", "Visual"}))
            On = Ready;
        E.insert(QLatin1String(A.Name), On);
    }

    // Unlike Ready, this doesn't ask for a layer, so a document whose layers are all gone can
    // still get a new one.
    const bool NewOn = In.DocumentOpen && !In.LassoDrawing;
    E["ActionNew"] = NewOn;
    E["ActionNewLayer"] = NewOn;
    E["ActionLoadLayer"] = NewOn;
    // Reads the flag the category pass stored for ActionLayerviaCut, so it has to come after that
    // loop and before the assignment below.
    const bool ViaOn = E.value(QStringLiteral("ActionLayerviaCut")) && !In.SelectionEmpty;
    E["ActionLayerviaCut"] = ViaOn;
    E["ActionLayerviaCopy"] = ViaOn;
    E["ActionPrintImage"] = Ready;
    E["ActionFlipV"] = Adjustable;
    E["ActionFlipH"] = Adjustable;
    for (const char *N : {"ActionRot90", "ActionRot180", "ActionRot270", "ActionLayerTransform"})
        E[QLatin1String(N)] = Visible;
    for (const char *N : {"ActionViewCurrent", "ActionViewAll", "ActionViewNone", "ActionViewInvert", "ActionView"})
        E[QLatin1String(N)] = Ready;
    // Built on NewOn rather than Ready, so undo stays reachable in a document without layers. A
    // pending free transform or crop blocks both directions.
    const bool HistoryOn = NewOn && !In.FreeTransformPending && !In.CropPending;
    E["ActionUndoStep"] = HistoryOn && In.CanUndo;
    E["ActionRedoStep"] = HistoryOn && In.CanRedo;
    E["ActionArrange"] = Ready && In.LayerCount > 1;
    E["ActionBringFront"] = Ready && In.LayerCount > 1 && NotTop;
    E["ActionBringForward"] = NotTop;
    E["ActionSendBack"] = NotBottom;
    E["ActionSendBackward"] = NotBottom;
    E["ActionCut"] = Ready && !In.SelectionEmpty && !In.CurrentIsText;
    E["ActionCopy"] = Ready && !In.CurrentIsText;
    // PasteEnabled looks up ActionNewLayer in S, so that entry must already hold its final rule
    // value here.
    E["ActionPaste"] = PasteEnabled(S, In.ClipboardReady);
    E["ActionZoomIn"] = Ready && In.ZoomCanIn;
    E["ActionZoomOut"] = Ready && In.ZoomCanOut;
    E["ActionActualPixels"] = Ready;
    E["ActionFitOnScreen"] = Ready;
    // Needs a layer underneath to merge into: with the current layer at index 0, NotBottom is
    // false and the Below flags are unset.
    E["ActionMergeLayers"] = Ready && In.LayerCount > 1 && NotBottom && !In.CurrentIsText && In.CurrentVisible &&
                             In.BelowIsBitmap && In.BelowVisible;
    const bool MergeVisibleOn = Ready && In.LayerCount > 1 && In.VisibleLayerCount > 1;
    E["ActionMergeVisible"] = MergeVisibleOn;
    E["ActionFlatten"] = MergeVisibleOn;
    E["ActionSelectAll"] = Ready;
    E["ActionDeselect"] = Ready && !In.SelectionEmpty;
    E["ActionInverse"] = Ready && !In.SelectionEmpty;
    // Uses HasLayer, not Visible, so a hidden text layer can be rasterized too.
    E["ActionRasterize"] = HasLayer && In.CurrentIsText;

    // What this build does not have stays disabled, whatever the rules say.
    for (const TEditorActionDef &A : EditorActions())
        if (!ActionAvailable(A))
            E[QLatin1String(A.Name)] = false;

    S.ContextMenu = Ready && !In.FreeTransformPending && !In.ZoomToolActive;
    return S;
}

TActionStateInput DocumentStateInput(const TConnectorObject &Context, const TEditDocument *Document,
                                     const TCommandRunner &Runner)
{
    TActionStateInput In;
    In.DocumentOpen = Document != nullptr;
    In.FreeTransformPending = Runner.FreeTransformPending;
    In.CropPending = Runner.CropPending;
    In.ZoomToolActive = Runner.CurrentTool() && Runner.CurrentTool()->ClassName() == QLatin1String("TZoomObject");
    if (const auto *Zoom = dynamic_cast<const TZoomObject *>(Runner.Tool(QStringLiteral("TZoomObject")))) {
        In.ZoomCanIn = Zoom->CanZoomIn;
        In.ZoomCanOut = Zoom->CanZoomOut;
    }
    // Without a document the remaining fields keep their defaults, among them an empty selection
    // and layer index -1. The runner and zoom fields above are already filled.
    if (!Document)
        return In;
    In.CanUndo = Document->CanUndo();
    In.CanRedo = Document->CanRedo();
    if (const TSelectionObject *S = Document->Selection.get()) {
        In.SelectionEmpty = S->IsEmpty;
        In.LassoDrawing = S->Drawing && (S->SelType == stLasso || S->SelType == stPolygonalLasso);
    }
    const TLayerList *Layers = Context.Layers;
    if (!Layers)
        return In;
    In.LayerCount = int(Layers->size());
    // The stored index counts only when the context really yields a current layer; otherwise -1
    // keeps the layer rules off.
    In.LayerIndex = Context.CurrentLayer() ? Context.LayerIndex : -1;
    for (const auto &L : *Layers) {
        In.HasTextLayer = In.HasTextLayer || L->Kind == 1;
        In.VisibleLayerCount += L->Visible ? 1 : 0;
    }
    if (const TDrawObject *Current = Context.CurrentLayer()) {
        In.CurrentVisible = Current->Visible;
        In.CurrentIsText = Current->Kind == 1;
        // Index 0 has nothing below it, and the guard also keeps the subtraction from reaching
        // before the list.
        if (In.LayerIndex > 0) {
            const TDrawObject &Below = *(*Layers)[size_t(In.LayerIndex - 1)];
            In.BelowIsBitmap = Below.Kind == 0;
            In.BelowVisible = Below.Visible;
        }
    }
    return In;
}
