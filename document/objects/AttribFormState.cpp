/*
 * Builds and narrows the list of object types on offer, keeping the selection on the same type
 * code while entries come and go. The constructor offers the full list, RemoveTypeEntry takes
 * entries out, and SetDatabaseFields appends the database types. SetShapeKind has to run before
 * SetDatabaseFields, which reads the shape kind to decide on pictures.
 */
#include "document/objects/AttribFormState.h"

#include "document/regions/BezierShapes.h"

#include <algorithm>

TAttribFormState::TAttribFormState(bool contoursFixed)
{
    TypeEntries = {otContour, otPerforatingLine, otConstantText, otConstantImage, otDatabaseText, otDatabaseImage};
    if (contoursFixed) {
        RemoveTypeEntry(otContour);
        // With the contour gone, position 0 holds code 1, so position plus TypeOffset gives the
        // code while no other entry has been removed.
        TypeOffset = 1;
    }
    GroupAlignMent.Items = {QStringLiteral("Along contour"), QStringLiteral("Left margin"), QStringLiteral("Center"),
                            QStringLiteral("Right margin")};
    GroupAlignMent.ItemIndex = 1;
    GroupAlignMent.Visible = false;
    GroupStartPoint.Items = {QStringLiteral("Topmost"), QStringLiteral("Rightmost "), QStringLiteral("Bottommost"),
                             QStringLiteral("Leftмost")};
    GroupStartPoint.Visible = false;
    m_groupTextOut.Items = {QStringLiteral("On the outside"), QStringLiteral("Within")};
    m_groupTextOut.Visible = false;
}

int TAttribFormState::SelectedType() const
{
    if (TypeIndex < 0 || TypeIndex >= int(TypeEntries.size()))
        return -1;
    return TypeEntries[size_t(TypeIndex)];
}

void TAttribFormState::SelectType(int code)
{
    const auto it = std::find(TypeEntries.begin(), TypeEntries.end(), code);
    // A code that is not offered leaves the flag alone, so the one selection that keeps the memo
    // font is not used up.
    if (it == TypeEntries.end())
        return;
    TypeIndex = int(it - TypeEntries.begin());
    if (FontResetFlag) {
        MemoFont.Name = QStringLiteral("Times New Roman");
        MemoFont.Size = 12;
    } else
        FontResetFlag = true;
}

// The selection is remembered as a code because positions shift: with all six entries and position
// 4 selected, removing code 3 moves the selection to position 3, still code 4. When the selected
// entry itself goes, position 0 takes over.
void TAttribFormState::RemoveTypeEntry(int code)
{
    const int selected = SelectedType();
    const auto it = std::find(TypeEntries.begin(), TypeEntries.end(), code);
    if (it == TypeEntries.end())
        return;
    TypeEntries.erase(it);
    const auto again = std::find(TypeEntries.begin(), TypeEntries.end(), selected);
    TypeIndex = again == TypeEntries.end() ? 0 : int(again - TypeEntries.begin());
}

void TAttribFormState::SetShapeKind(uint8_t kind)
{
    ShapeKind = kind;
    if (kind == skLine && TypeEntries.size() >= 3)
        RemoveTypeEntry(otConstantImage);
}

void TAttribFormState::SelectComboItem(const QString &name, TChoiceState &combo)
{
    combo.ItemIndex = combo.Items.isEmpty() ? -1 : 0;
    for (int i = 0; i < combo.Items.size(); ++i)
        if (combo.Items[i].compare(name, Qt::CaseInsensitive) == 0) {
            combo.ItemIndex = i;
            return;
        }
}

void TAttribFormState::RemoveDatabaseTypes()
{
    RemoveTypeEntry(otDatabaseText);
    RemoveTypeEntry(otDatabaseImage);
}

void TAttribFormState::SetDatabaseFields(const QString &databaseName, const std::vector<TDialogDatabaseField> &fields,
                                         bool hasRecords)
{
    ComboBoxTextDB.Items.clear();
    ComboBoxImageDB.Items.clear();
    TextValues.clear();
    PictureValues.clear();
    // Cutting at 21 characters drops the name an earlier call added, so names do not pile up.
    GroupBoxDBCaption = GroupBoxDBCaption.left(21) + QStringLiteral(" \"") + databaseName + QLatin1Char('"');
    // Names and values are appended in pairs, so one index serves both lists; fields of other
    // types are skipped.
    for (const TDialogDatabaseField &f : fields) {
        if (f.Type == 1) {
            ComboBoxImageDB.Items.append(f.Name);
            PictureValues.append(hasRecords ? f.Value : QString());
        } else if (f.Type == 0) {
            ComboBoxTextDB.Items.append(f.Name);
            TextValues.append(hasRecords ? f.Value : f.Name);
        }
    }
    if (!ComboBoxTextDB.Items.isEmpty()) {
        TypeEntries.push_back(otDatabaseText);
        ComboBoxTextDB.ItemIndex = 0;
    }
    if (!ComboBoxImageDB.Items.isEmpty() && ShapeKind != skLine) {
        TypeEntries.push_back(otDatabaseImage);
        ComboBoxImageDB.ItemIndex = 0;
    }
}
