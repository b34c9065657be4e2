/*
 * Keeps the text of a region and moves it between a design file record, the properties dialog and
 * another text object. Loading and saving must agree field by field, since the record does not
 * name its fields. Info and TextOutMode hold the state. A completed load and the return from the
 * dialog also work out the region's outset from size and alignment, so the region has to be in
 * Shapes by then.
 */
#include "document/objects/QvTextObject.h"

#include "document/objects/AttribFormState.h"
#include "document/regions/BezierShapes.h"

#include <algorithm>
#include <limits>

namespace {

// Bytes in either block: the shadow has 1 + 1 + 2 + 4 + 4, the outline 4 + 4 + 4. A field added to
// one of them no longer fits the length that ReadBlockLength accepts.
constexpr int32_t TextBlockLength = 12;

TQvTextShadow ReadShadow(TObjectReader &in)
{
    TQvTextShadow s;
    s.On = in.Byte();
    s.Pad = in.Byte();
    s.Distance = in.Int16();
    s.Angle = in.Int32();
    s.Colour = in.UInt32();
    return s;
}

TQvTextOutline ReadOutline(TObjectReader &in)
{
    TQvTextOutline o;
    o.Width = in.Int32();
    o.Colour = in.UInt32();
    o.Reserved = in.Int32();
    return o;
}

void ReadBlockLength(TObjectReader &in)
{
    if (in.Int32() != TextBlockLength)
        throw EObjectRecordError("text record: shadow or outline block of another length than 12");
}

}   // namespace

TQvTextObject::TQvTextObject(TBezierShapes *shapes) : TQvObject(shapes) {}

namespace {

// The texts of a design mostly share one or two fonts: a name equal to the one read before
// shares that one's characters, so a large design does not hold a block per text for it.
QString SharedFontName(QString name)
{
    // One name is kept per thread, so no lock is needed. Returning last hands out its shared
    // QString buffer and lets the fresh copy go. Names that alternate, as A, B, A, share nothing.
    thread_local QString last;
    if (name == last)
        return last;
    last = name;
    return name;
}

}   // namespace

void TQvTextObject::LoadFromFile(QIODevice &file, const QString &, int, int regionIndex)
{
    TObjectReader in(file);
    TQvTextInfo info = Info;
    // A record without the mode tag keeps the object's present mode, while shadow and outline go
    // back to their defaults.
    int32_t mode = TextOutMode;
    info.Style = in.Byte();
    info.Shadow = TQvTextShadow();
    info.Outline = TQvTextOutline();
    // The blocks have no count: the first value that is not one of the three tags is already the
    // colour. After -3, 1, 255 the mode is 1 and the colour 255. The blocks may come in any order,
    // and a repeated one replaces the earlier.
    int32_t value = in.Int32();
    while (value == ObjectTagShadow || value == ObjectTagOutline || value == ObjectTagTextOutMode) {
        if (value == ObjectTagShadow) {
            ReadBlockLength(in);
            info.Shadow = ReadShadow(in);
        } else if (value == ObjectTagOutline) {
            ReadBlockLength(in);
            info.Outline = ReadOutline(in);
        } else {
            mode = in.Int32();
        }
        value = in.Int32();
    }
    const TColorRef colour = static_cast<TColorRef>(value);
    info.Size = in.Int32();
    info.Alignment = in.Int32();
    info.FontName = SharedFontName(in.CountedString());
    info.FromDatabase = in.Byte();
    const QString stored = in.CountedString();
    if (info.FromDatabase) {
        // Only the first separator splits, so the text may contain it too: Name/:/a/:/b gives the
        // field Name and the text a/:/b. Without a separator the whole string is the field name.
        const qsizetype at = stored.indexOf(TextFieldSeparator);
        info.FieldName = at < 0 ? stored : stored.left(at);
        info.Text = at < 0 ? QString() : stored.mid(at + TextFieldSeparator.size());
    } else {
        info.Text = stored;
    }
    // Only a record read whole changes the object.
    Info = info;
    TextOutMode = mode;
    Colour = colour;
    UpdateOutset(regionIndex);
}

// Writes all three optional blocks even when shadow and outline are off. The colour must follow
// the last block, because the loader takes the first value that is no tag for the colour.
void TQvTextObject::SaveToFile(QIODevice &file, const QString &, int, int)
{
    TObjectWriter out(file);
    out.Byte(Info.Style);
    out.Int32(ObjectTagShadow);
    out.Int32(TextBlockLength);
    out.Byte(Info.Shadow.On);
    out.Byte(Info.Shadow.Pad);
    out.Int16(Info.Shadow.Distance);
    out.Int32(Info.Shadow.Angle);
    out.UInt32(Info.Shadow.Colour);
    out.Int32(ObjectTagOutline);
    out.Int32(TextBlockLength);
    out.Int32(Info.Outline.Width);
    out.UInt32(Info.Outline.Colour);
    out.Int32(Info.Outline.Reserved);
    out.Int32(ObjectTagTextOutMode);
    out.Int32(TextOutMode);
    out.UInt32(Colour);
    out.Int32(Info.Size);
    out.Int32(Info.Alignment);
    out.CountedString(Info.FontName);
    out.Byte(Info.FromDatabase);
    out.CountedString(Info.FromDatabase ? Info.FieldName + TextFieldSeparator + Info.Text : Info.Text);
}

void TQvTextObject::Assign(const TQvObject &source, bool reloadPicture)
{
    TQvObject::Assign(source, reloadPicture);
    if (const auto *text = dynamic_cast<const TQvTextObject *>(&source)) {
        Info = text->Info;
        TextOutMode = text->TextOutMode;
    }
}

void TQvTextObject::ClearDatabaseField()
{
    Info.FromDatabase = 0;
    Info.FieldName.clear();
}

void TQvTextObject::UpdateOutset(int regionIndex)
{
    if (!HasRegion(regionIndex) || regionIndex >= int(Shapes->Outsets.size()))
        return;
    const bool inLines = Shapes->Shapes[size_t(regionIndex)].ShapeKind == skRectangle && Info.Alignment >= 0 &&
                         Info.Alignment <= 2;
    // Outsets holds 16-bit values, so a size of 40000 becomes 32767 instead of wrapping to a
    // negative number.
    const int32_t size = std::clamp<int32_t>(Info.Size, std::numeric_limits<int16_t>::min(),
                                             std::numeric_limits<int16_t>::max());
    Shapes->Outsets[size_t(regionIndex)] = static_cast<int16_t>(inLines ? -1 : size);
}

void TQvTextObject::ToPropertiesDialog(TAttribFormState &dialog, int, bool &fromDatabase)
{
    dialog.ImageFileedit.clear();
    dialog.LabelColorBack = 0xFFFFFF;
    dialog.CheckStretch = 0;
    dialog.MemoFont.Color = Colour;
    dialog.MemoFont.Size = Info.Size;
    dialog.MemoFont.Style = Info.Style;
    dialog.MemoFont.Name = Info.FontName;
    // Alignment starts at -1 and the items at 0, hence the shift by one, which
    // FromPropertiesDialog takes off again. Both groups are filled, as the region's kind decides
    // which one is read back.
    dialog.GroupAlignMent.ItemIndex = Info.Alignment + 1;
    dialog.GroupStartPoint.ItemIndex = Info.Alignment + 1;
    const int current = Shapes ? Shapes->CurrentShape : -1;
    dialog.m_groupTextOut.Visible = HasRegion(current) && Shapes->Shapes[size_t(current)].ShapeKind == skEllipse;
    dialog.m_groupTextOut.ItemIndex = TextOutMode;
    if (Info.FromDatabase)
        TAttribFormState::SelectComboItem(Info.FieldName, dialog.ComboBoxTextDB);
    else
        dialog.MemoText = Info.Text;
    dialog.CheckShadow = Info.Shadow.On != 0;
    dialog.EditDistShadow.SetValue(Info.Shadow.Distance);
    dialog.EditAngle.SetValue(Info.Shadow.Angle);
    dialog.LabelShadow = Info.Shadow.Colour;
    dialog.EditTextOuter.SetValue(Info.Outline.Width);
    dialog.LabelTextOuter = Info.Outline.Colour;
    dialog.SelectType(Info.FromDatabase ? otDatabaseText : otConstantText);
    fromDatabase = Info.FromDatabase != 0;
}

void TQvTextObject::FromPropertiesDialog(TAttribFormState &dialog, bool fromDatabase)
{
    Colour = dialog.MemoFont.Color;
    Info.Size = dialog.MemoFont.Size;
    Info.Style = dialog.MemoFont.Style;
    Info.FontName = dialog.MemoFont.Name;
    const int current = Shapes ? Shapes->CurrentShape : -1;
    const uint8_t kind = HasRegion(current) ? Shapes->Shapes[size_t(current)].ShapeKind : dialog.ShapeKind;
    if (kind == skRectangle)
        Info.Alignment = dialog.GroupAlignMent.ItemIndex - 1;
    else if (kind == skEllipse)
        Info.Alignment = dialog.GroupStartPoint.ItemIndex - 1;
    else
        Info.Alignment = -1;
    TextOutMode = dialog.m_groupTextOut.ItemIndex;
    if (fromDatabase) {
        const int field = dialog.ComboBoxTextDB.ItemIndex;
        // An index outside a list, such as -1, gives an empty string. Each list is checked against
        // its own length.
        Info.Text = field >= 0 && field < dialog.TextValues.size() ? dialog.TextValues[field] : QString();
        Info.FieldName = field >= 0 && field < dialog.ComboBoxTextDB.Items.size() ? dialog.ComboBoxTextDB.Items[field]
                                                                                   : QString();
    } else {
        Info.Text = dialog.MemoText;
        Info.FieldName.clear();
    }
    // Reads the new size and alignment, so it must stay below the lines that set them.
    UpdateOutset(current);
    Info.Shadow.On = dialog.CheckShadow ? 1 : 0;
    Info.Shadow.Distance = static_cast<int16_t>(dialog.EditDistShadow.Value());
    Info.Shadow.Angle = dialog.EditAngle.Value();
    Info.Shadow.Colour = dialog.LabelShadow;
    Info.Outline.Width = dialog.EditTextOuter.Value();
    Info.Outline.Colour = dialog.LabelTextOuter;
    Info.FromDatabase = fromDatabase ? 1 : 0;
}
