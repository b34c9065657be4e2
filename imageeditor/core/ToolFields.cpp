/*
 * Turns a control name and an integer into a change on a drawing tool or on the selection.
 * ApplyToolField finds the row by name, clamps the value to the row's range and calls the row's
 * function, which fetches its tool from the runner at that moment or uses the selection in the
 * target. The macros exist only to build the table and are undefined after it. Row functions
 * return nothing, so a tool that is absent or refuses the value goes unreported.
 */
#include "imageeditor/core/ToolFields.h"

#include "imageeditor/core/CommandRunner.h"
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/tools/GeometricalObjects.h"
#include "imageeditor/core/tools/MagicGridObject.h"

#include <algorithm>

namespace {

// A published property of a long-lived tool; a value the property refuses is ignored.
void SetToolProperty(TCommandRunner &Runner, const char *ToolClass, const char *Property, int Value)
{
    // Looked up on every call, so no tool pointer is held between changes.
    TMouseAction *Tool = Runner.Tool(QLatin1String(ToolClass));
    if (!Tool)
        return;
    // The property's own check runs after the table's clamp, so a value must pass both: a row
    // range wider than the property accepts gives values that are dropped, not adjusted.
    if (const auto *P = Tool->Properties().Find(QLatin1String(Property)); P && P->Set && P->Accepts(Value))
        P->Set(*Tool, Value);
}

// The lambdas capture nothing, which lets them convert to the plain function pointer in
// TToolField. Class and Property must therefore be literals pasted into the body.
#define TOOL_FIELD(Control, Min, Max, Class, Property)                                                            \
    {Control, Min, Max, [](const TToolFieldTarget &T, int V) { SetToolProperty(T.Runner, Class, Property, V); }}
// Body sees G and V and runs only when the cast succeeds; a null tool and one of another type both
// end as null. It is the unbraced branch of the if, so keep it to one statement.
#define GEOM_FIELD(Control, Min, Max, Body)                                                                        \
    {Control, Min, Max, [](const TToolFieldTarget &T, int V) {                                                    \
         if (auto *G = dynamic_cast<TGeometricalParentObject *>(T.Runner.Tool(QStringLiteral("TGeometricalParentObject")))) \
             Body;                                                                                                \
     }}
// Body sees S and V and may be an if with else, since braces enclose it. The void cast allows a
// Body that ignores V. A comma outside parentheses would split Body into extra macro arguments.
#define SEL_FIELD(Control, Min, Max, Body)                                                                         \
    {Control, Min, Max, [](const TToolFieldTarget &T, int V) {                                                    \
         if (TSelectionObject *S = T.Selection) {                                                                \
             (void)V;                                                                                             \
             Body;                                                                                                \
         }                                                                                                        \
     }}
// Setter is a bare method name pasted after the arrow, not an expression.
#define GRID_FIELD(Control, Min, Max, Setter)                                                                      \
    {Control, Min, Max, [](const TToolFieldTarget &T, int V) {                                                    \
         if (auto *G = dynamic_cast<TMagicGridObject *>(T.Runner.Tool(QStringLiteral("TMagicGridObject"))))        \
             G->Setter(V);                                                                                        \
     }}
// The combine buttons of the three selection bars: a pressed button sets its mode.
#define COMBINE_FIELDS(Suffix)                                                                                     \
    SEL_FIELD("ButtonSelNew" Suffix, 0, 1, if (V) S->SetCombineMode(cmNew)),                                      \
        SEL_FIELD("ButtonSelAdd" Suffix, 0, 1, if (V) S->SetCombineMode(cmAdd)),                                  \
        SEL_FIELD("ButtonSelSub" Suffix, 0, 1, if (V) S->SetCombineMode(cmSubtract)),                             \
        SEL_FIELD("ButtonSelIntersect" Suffix, 0, 1, if (V) S->SetCombineMode(cmIntersect))

// Adjacent literals join, so COMBINE_FIELDS("Lasso") yields "ButtonSelNewLasso" and its three
// siblings, while the empty suffix leaves the names as they are. The three sets act on the same
// selection. A combine button given 0 changes nothing, so releasing one button cannot undo the
// mode another has set.
const TToolField Fields[] = {
    TOOL_FIELD("NvSpinEditBrushSize", 1, 255, "TBrushParentObject", "Diameter"),
    TOOL_FIELD("NvSpinEditBrushHardness", 0, 100, "TBrushParentObject", "Power"),
    TOOL_FIELD("NvSpinEditBrushOpacity", 1, 100, "TBrushParentObject", "Opacity"),
    TOOL_FIELD("NvSpinEditBrushDensity", 1, 100, "TBrushParentObject", "Density"),
    TOOL_FIELD("NvSpinEditBrushStep", 1, 100, "TBrushParentObject", "Step"),
    TOOL_FIELD("NvSpinEditLineWeight", 1, 255, "TLineObject", "Weight"),
    TOOL_FIELD("NvSpinEditLineOpacity", 1, 100, "TLineObject", "Opacity"),
    COMBINE_FIELDS(""),
    SEL_FIELD("CheckBoxSelFromCenter", 0, 1, S->FromCentre = V != 0),
    SEL_FIELD("ComboBoxSelStyle", 0, 1, if (V == 1) S->SetFixedSize(); else S->SetNormalSize()),
    SEL_FIELD("NvSpinEditSelWidth", 1, 3000, S->SetFixedWidth(V)),
    SEL_FIELD("NvSpinEditSelHeight", 1, 3000, S->SetFixedHeight(V)),
    GEOM_FIELD("CheckBoxGeomFromCenter", 0, 1, G->FromCentre = V != 0),
    TOOL_FIELD("NvSpinEditGeomOpacity", 1, 100, "TGeometricalParentObject", "FillOpacity"),
    GEOM_FIELD("ComboBoxGeomStyle", 0, 1, G->SetFixedSize(V == 1)),
    GEOM_FIELD("NvSpinEditGeomWidth", 1, 3000, G->SetFixedWidth(V)),
    GEOM_FIELD("NvSpinEditGeomHeight", 1, 3000, G->SetFixedHeight(V)),
    TOOL_FIELD("NvSpinEditGooRadius", 1, 255, "TGooObject", "Radius"),
    TOOL_FIELD("NvSpinEditGooPower", 1, 100, "TGooObject", "Power"),
    COMBINE_FIELDS("Lasso"),
    GRID_FIELD("NvSpinEditMagicGridRows", 2, 40, SetRows),
    GRID_FIELD("NvSpinEditMagicGridCols", 2, 40, SetCols),
    GRID_FIELD("NvSpinEditMagicGridTolerance", 0, 200, SetTolerance),
    TOOL_FIELD("NvSpinEditMagicFill", 0, 200, "TMagicFillObject", "Tolerance"),
    TOOL_FIELD("NvSpinEditFillOpacity", 0, 100, "TMagicFillObject", "Opacity"),
    COMBINE_FIELDS("Magic"),
    SEL_FIELD("NvSpinEditMagicLasso", 0, 200, S->SetTolerance(V)),
};

#undef COMBINE_FIELDS
#undef SEL_FIELD
#undef GRID_FIELD
#undef GEOM_FIELD
#undef TOOL_FIELD

} // namespace

// The view covers a static constant array, so callers may keep it, and pointers to its rows, for
// the program's life.
std::span<const TToolField> ToolFields()
{
    return Fields;
}

const TToolField *FindToolField(const QString &Control)
{
    // The first match wins, so a second row with the same control name would never be reached.
    for (const TToolField &F : Fields)
        if (Control == QLatin1String(F.Control))
            return &F;
    return nullptr;
}

// True means that the name is known, not that a parameter changed.
bool ApplyToolField(const TToolFieldTarget &Target, const QString &Control, int Value)
{
    const TToolField *Field = FindToolField(Control);
    if (!Field)
        return false;
    // For "NvSpinEditMagicGridRows" 50 becomes 40 and 1 becomes 2; for "ComboBoxSelStyle" 7
    // becomes 1 and picks the fixed size. std::clamp needs Min no greater than Max, which every
    // row has to keep.
    Field->Set(Target, std::clamp(Value, Field->Min, Field->Max));
    return true;
}
