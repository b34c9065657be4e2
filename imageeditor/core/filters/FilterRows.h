#pragma once
// One row per filter command. A row holds every fact of one filter: its class name, the menu
// action that runs it, its caption (the key in section "Termins" and the built-in text), its
// parameters (script key, the clamp of the write accessor, the value of a new command, the
// dialog's control with its range and first value), its dialog and its pixel operation.
// Everything else derives from the rows: the registered classes and their published
// properties, the order in which a dialog's P1..P3 feed the parameters, the dialogs built from
// controls (imageeditor/app/FilterDialogs), the captions' built-in texts (CoreTexts), the menu
// actions (ActionTable) and the tests' lists of filters. The colour commands (Coloration.h)
// are rows of the same kind, each with a class of its own (Make); both families run the one
// protocol of TRowCommand (RowCommand.h).
//
// The rows are grouped by kind, each kind in its own unit: NeighbourhoodFilters (morphology,
// blurs, edges, median, mosaic, oil paint, user kernels), ColorFilters (hue, tone and
// histogram), EffectFilters (noise, border, underlay, slab, frame mask) and GeometricFilters
// (the displacement filters).
#include "imageeditor/core/ActionObject.h"

#include <QString>
#include <QStringList>
#include <climits>
#include <initializer_list>
#include <limits>
#include <memory>
#include <span>
#include <vector>

class TBaseLeadFilters;
class TGeometricFilter;
struct TFilterRow;

enum TFilterDialogKind {
    fdNone,        // runs at once
    fdControls,    // the dialog of the parameters' controls
    fdPreview,     // the controls beside a reduced copy of the layer (oil paint)
    fdPictureList, // a list of pictures from a .shp list above the controls (underlay, frame mask)
    fdBorder,      // the border dialog, which fills the border record
    fdOwn,         // a dialog of its own that other commands share (hue/saturation, gamma, the
                   // user filter list); the menu entry needs it registered
};

enum TFilterControlKind {
    fcNone,  // published only: not fed from the dialog (seeds, switches)
    fcSpin,
    fcCombo,
    fcRadio,
    fcCheck,
    fcOther, // fed from the dialog by a control that dialog makes itself (a picture list, the
             // user filter list, the controls of a shared dialog)
};

struct TFilterParamRow {
    const char *Key = "";          // published property and script key
    TFilterControlKind Control = fcNone;
    const char *Label = "";        // the control's label
    const char *ControlName = "";  // the control's component name where it is not the usual one
    int Lo = INT_MIN, Hi = INT_MAX; // the write accessor clamps to these
    int Default = 0;               // the value of a new command
    int ShownMin = 0, ShownMax = 0, Shown = 0; // the control's range and its first value
    const char *Items = "";        // combo and radio entries, separated by "|"
    bool Boolean = false;          // a published switch (0 or 1)
    bool RandomDefault = false;    // a new command draws its value (NewFilterSeed)
    bool Enumeration = false;      // an enumeration Lo..Hi: other values are not stored
    // The values a script may hold; a step with another is malformed.
    qint64 ScriptMin = std::numeric_limits<qint32>::min(), ScriptMax = std::numeric_limits<qint32>::max();
    // Accessors of a parameter with a rule of its own (null: the value is kept as the command's
    // parameter, clamped to Lo..Hi).
    qint64 (*Get)(const TActionObject &) = nullptr;
    void (*Set)(TActionObject &, qint64) = nullptr;

    constexpr TFilterParamRow WithDefault(int Value) const { TFilterParamRow R = *this; R.Default = Value; return R; }
    // The dialog's range and first value where they differ from the clamp.
    constexpr TFilterParamRow ShownAs(int Min, int Max, int First) const
    {
        TFilterParamRow R = *this;
        R.ShownMin = Min, R.ShownMax = Max, R.Shown = First;
        return R;
    }
    // Stored as given, whatever the dialog's range.
    constexpr TFilterParamRow Unclamped() const { TFilterParamRow R = *this; R.Lo = INT_MIN, R.Hi = INT_MAX; return R; }
    constexpr TFilterParamRow Accessors(qint64 (*G)(const TActionObject &), void (*S)(TActionObject &, qint64)) const
    {
        TFilterParamRow R = *this;
        R.Get = G, R.Set = S;
        return R;
    }
    constexpr TFilterParamRow Named(const char *Name) const { TFilterParamRow R = *this; R.ControlName = Name; return R; }
    constexpr TFilterParamRow Enumerated() const
    {
        TFilterParamRow R = *this;
        R.Enumeration = true, R.ScriptMin = Lo, R.ScriptMax = Hi;
        return R;
    }
    constexpr TFilterParamRow ScriptRange(qint64 Min, qint64 Max) const
    {
        TFilterParamRow R = *this;
        R.ScriptMin = Min, R.ScriptMax = Max;
        return R;
    }
    QStringList ItemList() const;
};

// The parameters as the rows write them (the kinds' units use this namespace).
namespace FilterParams {

// A number field clamped to Lo..Hi, shown with that range and First.
constexpr TFilterParamRow Spin(const char *Key, const char *Label, int Lo, int Hi, int First = 0)
{
    TFilterParamRow R;
    R.Key = Key, R.Control = fcSpin, R.Label = Label, R.Lo = Lo, R.Hi = Hi, R.ShownMin = Lo, R.ShownMax = Hi, R.Shown = First;
    return R;
}
// A drop-down list clamped to Lo..Hi; a dialog opens it with nothing chosen.
constexpr TFilterParamRow Combo(const char *Key, const char *Label, const char *Items, int Lo, int Hi)
{
    TFilterParamRow R;
    R.Key = Key, R.Control = fcCombo, R.Label = Label, R.Lo = Lo, R.Hi = Hi, R.Items = Items;
    return R;
}
// Radio buttons, the first one chosen.
constexpr TFilterParamRow Radio(const char *Key, const char *Label, const char *Items, int Lo, int Hi)
{
    TFilterParamRow R = Combo(Key, Label, Items, Lo, Hi);
    R.Control = fcRadio;
    return R;
}
constexpr TFilterParamRow Check(const char *Key, const char *Label)
{
    TFilterParamRow R;
    R.Key = Key, R.Control = fcCheck, R.Label = Label, R.Boolean = true;
    return R;
}
// Fed from a control of the dialog's own, clamped to Lo..Hi.
constexpr TFilterParamRow Fed(const char *Key, const char *Label, int Lo = INT_MIN, int Hi = INT_MAX)
{
    TFilterParamRow R;
    R.Key = Key, R.Control = fcOther, R.Label = Label, R.Lo = Lo, R.Hi = Hi;
    return R;
}
// Published, never fed from the dialog.
constexpr TFilterParamRow Published(const char *Key, int Default = 0)
{
    TFilterParamRow R;
    R.Key = Key, R.Default = Default;
    return R;
}
constexpr TFilterParamRow Switch(const char *Key, bool Default)
{
    TFilterParamRow R = Published(Key, Default ? 1 : 0);
    R.Boolean = true;
    return R;
}
// A seed drawn for every new command and written into scripts.
constexpr TFilterParamRow Seed(const char *Key)
{
    TFilterParamRow R = Published(Key);
    R.RandomDefault = true;
    return R;
}

} // namespace FilterParams

// The most parameters a row holds.
constexpr int MaxFilterParams = 5;

enum TFilterRowFlag : unsigned {
    frPreviewBitmap = 1,   // runs on the dialog's reduced copy while the dialog is open
    frRunAtShow = 2,       // the dialog chooses its first entries and runs the filter once when shown
    frNotPlaced = 4,       // the dialog is not put where the last one was closed
    frResetButton = 8,     // the dialog has the motion blur's reset button
    frForward = 16,        // displacement: carries pixels to their positions instead of fetching
    frClearFirst = 32,     // displacement: fills the layer with the background colour first
    frPowerNotMinus50 = 64,  // displacement: refuses a first parameter of -50 (a division by zero)
    frResetStroke = 128,   // resets the stroke buffer after every run
};

using TFilterRun = int (*)(TBaseLeadFilters &Filter);
using TFilterSourcePoints = void (*)(const TGeometricFilter &Filter, int y, int x0, int count, int *px, int *py);
using TFilterMake = std::unique_ptr<TActionObject> (*)(TConnectorObject &Context, const TFilterRow &Row);

struct TFilterRow {
    const char *ClassName;
    // The menu action that runs the command: its name ("" for none), category, design caption,
    // hint and picture.
    const char *Action;
    const char *Category;
    const char *MenuCaption;
    const char *Hint;
    int ImageIndex;
    const char *CaptionKey;        // in section "Termins"; "" for none
    const char *CaptionDefault;    // the built-in text
    TFilterDialogKind DialogKind;
    const char *DialogClass;       // "" for fdNone
    std::initializer_list<TFilterParamRow> Params;
    TFilterRun Run = nullptr;                 // the in-place pixel operation
    TFilterSourcePoints SourcePoints = nullptr; // or the displacement's second positions
    unsigned Flags = 0;
    int ID = 0;
    TFilterMake Make = nullptr;    // a class of its own; null for the family's class

    bool Has(TFilterRowFlag Flag) const { return (Flags & Flag) != 0; }
    bool HasDialog() const { return DialogKind != fdNone; }
    // The keys the dialog's P1, P2, P3 feed, in that order.
    QStringList FedKeys() const;
    int ParamIndex(const QString &Key) const;
};

// Every row, by kind in the order above.
const std::vector<const TFilterRow *> &FilterRows();
// The row of a class name (exact spelling), or null.
const TFilterRow *FindFilterRow(const QString &ClassName);
// The row whose menu action has that name, or null.
const TFilterRow *FindFilterRowOfAction(const QString &Action);

// The published parameters of a row's command, after those of Parent (its family's table).
// Built once per row.
const TActionProperties &FilterRowProperties(const TFilterRow &Row, const TActionProperties &Parent);

// The parameter values of a row's command, in the row's order; what the generic accessors read
// and write.
class TFilterParamValues {
public:
    explicit TFilterParamValues(const TFilterRow &Row);
    virtual ~TFilterParamValues() = default;
    const TFilterRow &Row() const { return *FRow; }
    int Param(int Index) const { return FValues[Index]; }
    int &Param(int Index) { return FValues[Index]; }

private:
    const TFilterRow *FRow;
    int FValues[MaxFilterParams] = {};
};

// The seeds of new commands that use randomness; scripts store each command's own.
uint32_t NewFilterSeed();

// Registers every row's class with the action classes (scripts, history copies, the runner).
void RegisterFilterActionClasses();
