#pragma once
// The fields of the tool-option bars as data: each field by its control name, its range, and
// the tool parameter it sets. The bars pass every change through here, and so does a script
// or the developers' tool that names a field, so a value reaches the tool the same way.
#include <QString>
#include <span>

class TCommandRunner;
class TSelectionObject;

struct TToolFieldTarget {
    TCommandRunner &Runner;
    TSelectionObject *Selection;  // the open document's selection, or null
};

struct TToolField {
    const char *Control;
    int Min;
    int Max;
    void (*Set)(const TToolFieldTarget &Target, int Value);
};

// Every field, in the order of the bars.
std::span<const TToolField> ToolFields();
// The field of that control name (exact spelling), or null.
const TToolField *FindToolField(const QString &Control);
// Sets the field's parameter to Value clamped to the field's range, as the field clamps what
// is typed; false when no field has that name. A tool or selection that does not exist takes
// nothing.
bool ApplyToolField(const TToolFieldTarget &Target, const QString &Control, int Value);
