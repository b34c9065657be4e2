#include "document/objects/AttribFormState.h"

#include "document/BezierShapes.h"

#include <algorithm>

TAttribFormState::TAttribFormState(bool contoursFixed)
{
    TypeEntries = {otContour, otPerforatingLine, otConstantText, otConstantImage, otDatabaseText, otDatabaseImage};
    if (contoursFixed) {
        RemoveTypeEntry(otContour);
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
    if (it == TypeEntries.end())
        return;
    TypeIndex = int(it - TypeEntries.begin());
    if (FontResetFlag) {
        MemoFont.Name = QStringLiteral("Times New Roman");
        MemoFont.Size = 12;
    } else
        FontResetFlag = true;
}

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
