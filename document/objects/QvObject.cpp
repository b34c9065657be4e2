/*
 * Supplies the state and default behaviour shared by the objects of a frame's regions: fill
 * colours, gradient, drawing state and queries about the region's box. Geometry is reached through
 * the borrowed Shapes and a region index, with HasRegion as the gate before a record is touched.
 * Draw stores the rotation, which RotateAngle later reads, so the state must be set before a
 * gradient angle is asked for. Changing the kind or the fill updates both the object and the
 * region's record, which have to agree.
 */
#include "document/objects/QvObject.h"

#include "document/RenderContext.h"
#include "document/objects/AttribFormState.h"
#include "document/regions/BezierShapes.h"

bool IsSecondSideKind(uint8_t kind)
{
    return kind == okLine2 || kind == okText2 || kind == okImage2 || kind == okCalendar2;
}

bool IsKnownObjectKind(uint8_t kind)
{
    return kind <= okCalendar2;
}

TQvObject::TQvObject(TBezierShapes *shapes) : Shapes(shapes) {}

TQvObject::~TQvObject() = default;

bool TQvObject::HasRegion(int regionIndex) const
{
    // The index is tested against both Count and the real length of the vector, so a Count larger
    // than the vector does not lead past its end.
    return Shapes && regionIndex >= 0 && regionIndex < Shapes->Count && regionIndex < int(Shapes->Shapes.size());
}

void TQvObject::SetObjectType(int kind, int regionIndex)
{
    // The side is stored even if the region does not exist; only the changes to the region's
    // records depend on the index.
    SecondSide = IsSecondSideKind(static_cast<uint8_t>(kind)) ? 1 : 0;
    if (!HasRegion(regionIndex))
        return;
    // Only text kinds keep their outset; any other kind resets it. Outsets has its own length test
    // because HasRegion does not cover that vector.
    if (kind != okText && kind != okText2 && regionIndex < int(Shapes->Outsets.size()))
        Shapes->Outsets[size_t(regionIndex)] = 0;
    Shapes->Shapes[size_t(regionIndex)].ObjectKind = static_cast<uint8_t>(kind);
}

void TQvObject::Draw(TDc &, const TRenderContext &context, int, int rotation, int)
{
    SetDrawState(rotation, context.Rendering);
}

void TQvObject::LoadFromFile(QIODevice &file, const QString &, int, int)
{
    // The two values must be read in the order SaveToFile writes them, since the record has
    // nothing to tell them apart.
    TObjectReader in(file);
    PairFirst = in.Int16();
    PairSecond = in.Int16();
}

void TQvObject::SaveToFile(QIODevice &file, const QString &, int, int)
{
    TObjectWriter out(file);
    out.Int16(PairFirst);
    out.Int16(PairSecond);
}

void TQvObject::Assign(const TQvObject &source, bool)
{
    // Only appearance and side are copied. The region geometry, the drawing state and the record
    // pair of this object stay its own.
    Colour = source.Colour;
    GradientOn = source.GradientOn;
    GradientAngle = source.GradientAngle;
    GradientEndColour = source.GradientEndColour;
    SecondSide = source.SecondSide;
}

void TQvObject::ToPropertiesDialog(TAttribFormState &dialog, int, bool &fromDatabase)
{
    dialog.MemoFont.Name = QStringLiteral("Times New Roman");
    dialog.MemoFont.Size = 12;
    fromDatabase = false;
}

void TQvObject::FromPropertiesDialog(TAttribFormState &, bool) {}

bool TQvObject::IsFromDatabase() const
{
    return false;
}

void TQvObject::GetSize(int &width, int &height)
{
    width = height = 0;
    if (Shapes)
        GetRegionSize(Shapes->CurrentShape, width, height);
}

void TQvObject::MarkOutlinePass(int, bool) {}

bool TQvObject::PanImage(TDc &, const TRenderContext &, int, int)
{
    return false;
}

void TQvObject::StoreLineWidth(int) {}

uint8_t TQvObject::GetObjectKind(int index, bool clipboard) const
{
    // The index refers to the clipboard's shapes or to the frame's, depending on the flag. Without
    // geometry or a matching frame region the answer is 0, the same value as a plain contour.
    if (clipboard)
        return Shapes ? Shapes->ClipboardObjectKind(index) : 0;
    return HasRegion(index) ? Shapes->Shapes[size_t(index)].ObjectKind : 0;
}

void TQvObject::SetDrawState(int rotation, bool rendering)
{
    Rotation = rotation;
    RenderingFlag = rendering ? 1 : 0;
}

int TQvObject::RotateAngle(int angle) const
{
    // The rotation is subtracted, with a full turn added where the result would be negative: at
    // 90, an angle of 45 becomes 315; at 180, 200 becomes 20. The default branch serves 270, where
    // 300 becomes 30.
    switch (Rotation) {
    case 0: return angle;
    case 90: return angle < 90 ? angle + 270 : angle - 90;
    case 180: return angle < 180 ? angle + 180 : angle - 180;
    default: return angle > 270 ? angle - 270 : angle + 90;
    }
}

void TQvObject::SetFillColors(int regionIndex, int32_t colour, int32_t endColour)
{
    Colour = static_cast<TColorRef>(colour);
    if (HasRegion(regionIndex))
        Shapes->Shapes[size_t(regionIndex)].Colour = colour;
    GradientOn = endColour != -1 ? 1 : 0;
    if (endColour != -1)
        GradientEndColour = static_cast<TColorRef>(endColour);
}

// The region's bounding box: a curve's from its curve bounds, every other region's from all its
// points. First the lower-left (smallest x, largest y), then the upper-right corner.
std::pair<TShapePoint, TShapePoint> TQvObject::RegionBox(int regionIndex) const
{
    // The index is not checked here; GetRegionSize and GetRegionOrigin call HasRegion first.
    if (Shapes->Shapes[size_t(regionIndex)].ShapeKind == skCurve)
        return Shapes->CurveBounds(regionIndex);
    return {Shapes->LowerLeft(regionIndex, true), Shapes->UpperRight(regionIndex, true)};
}

void TQvObject::GetRegionSize(int regionIndex, int &width, int &height) const
{
    width = height = 0;
    if (!HasRegion(regionIndex))
        return;
    const auto [lowerLeft, upperRight] = RegionBox(regionIndex);
    width = upperRight.x - lowerLeft.x;
    // Device-style y grows downwards, so the lower corner has the larger y: 150 below and 50 above
    // give a height of 100.
    height = lowerLeft.y - upperRight.y;
}

void TQvObject::GetRegionOrigin(int regionIndex, double &left, double &top) const
{
    left = top = 0;
    if (!HasRegion(regionIndex))
        return;
    const auto [lowerLeft, upperRight] = RegionBox(regionIndex);
    left = lowerLeft.x;
    top = upperRight.y;
}

bool TQvObject::DrawsOnShownSide(const TRenderContext &context, int regionIndex, uint8_t firstKind,
                                 uint8_t secondKind) const
{
    if (!HasRegion(regionIndex))
        return false;
    const uint8_t kind = Shapes->Shapes[size_t(regionIndex)].ObjectKind;
    const bool second = context.SecondSide;
    return (kind == firstKind && !second) || (kind == secondKind && second);
}
