/*
 * Strokes a region's outline with a coloured pen and moves the colour, width and line type between
 * the record, other objects and the properties dialog. Draw sets the drawing state and checks the
 * side before it hands over to DrawLine, which can also be called directly to skip that check. The
 * line width is held here and copied into the region's own entry when the dialog is applied or
 * StoreLineWidth is called.
 */
#include "document/objects/QvGraphObject.h"

#include "document/objects/AttribFormState.h"
#include "document/regions/BezierShapes.h"
#include "platform/gdi/Dc.h"
#include "platform/rt/Numbers.h"

TQvGraphObject::TQvGraphObject(TBezierShapes *shapes) : TQvObject(shapes)
{
    Colour = 0;
}

void TQvGraphObject::Draw(TDc &dc, const TRenderContext &context, int regionIndex, int rotation, int pass)
{
    SetDrawState(rotation, context.Rendering);
    if (DrawsOnShownSide(context, regionIndex, okLine, okLine2))
        DrawLine(dc, regionIndex, pass);
}

void TQvGraphObject::DrawLine(TDc &dc, int regionIndex, int pass)
{
    if (pass == 2 || pass == 3 || LineWidth < 1 || !HasRegion(regionIndex))
        return;
    // The pen follows the zoom: a width of 2 at zoom 1.5 gives a pen 3 pixels wide.
    const TPen old = dc.SelectPen(TPen(psSolid, RoundInt(LineWidth * Shapes->Zoom), Colour));
    if (LineType != 0) {
        Shapes->DrawDashed(dc, regionIndex, LineWidth);
    } else {
        // Scratch belongs to the shared shapes object, so it is emptied again once the outline is
        // stroked.
        Shapes->ControlPointsToScratch(regionIndex, true);
        Shapes->DrawShapeOutline(dc, regionIndex);
        Shapes->Scratch.clear();
    }
    dc.SelectPen(old);
}

void TQvGraphObject::LoadFromFile(QIODevice &file, const QString &, int, int)
{
    TObjectReader in(file);
    Colour = in.UInt32();
    LineWidth = in.Int32();
    LineType = in.Byte();
}

void TQvGraphObject::SaveToFile(QIODevice &file, const QString &, int, int)
{
    TObjectWriter out(file);
    out.UInt32(Colour);
    out.Int32(LineWidth);
    out.Byte(LineType);
}

void TQvGraphObject::Assign(const TQvObject &source, bool reloadPicture)
{
    TQvObject::Assign(source, reloadPicture);
    if (const auto *line = dynamic_cast<const TQvGraphObject *>(&source)) {
        LineWidth = line->LineWidth;
        LineType = line->LineType;
    }
}

void TQvGraphObject::ToPropertiesDialog(TAttribFormState &dialog, int, bool &fromDatabase)
{
    dialog.SelectType(otPerforatingLine);
    dialog.LabelLineColor = Colour;
    dialog.EditLineThick.SetValue(LineWidth);
    // A loaded type above 1 still draws dashed but has no entry here, so the combo box keeps its
    // former choice.
    if (LineType == 0 || LineType == 1)
        dialog.ComboBoxLineType = LineType;
    fromDatabase = false;
}

void TQvGraphObject::FromPropertiesDialog(TAttribFormState &dialog, bool)
{
    Colour = dialog.LabelLineColor;
    LineWidth = dialog.EditLineThick.Value();
    if (dialog.ComboBoxLineType == 0 || dialog.ComboBoxLineType == 1)
        LineType = static_cast<uint8_t>(dialog.ComboBoxLineType);
    if (HasRegion(Shapes->CurrentShape))
        Shapes->Shapes[size_t(Shapes->CurrentShape)].LineWidth = LineWidth;
}

void TQvGraphObject::StoreLineWidth(int regionIndex)
{
    if (HasRegion(regionIndex))
        Shapes->Shapes[size_t(regionIndex)].LineWidth = LineWidth;
}
