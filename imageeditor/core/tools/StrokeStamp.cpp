#include "imageeditor/core/tools/StrokeStamp.h"

#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/SelectionObject.h"

#include <QPainter>
#include <algorithm>
#include <QPainterPathStroker>

TStampResult FinishStamp(TConnectorObject &C, const QRect &R, TColor32 Value, bool ScriptReplay)
{
    ReplaceAlphaKey(*C.StrokeBuffer, R, 0, Value);
    if (C.Selection && !C.Selection->IsEmpty) {
        const int Selected = ClipToMaskCount(*C.StrokeBuffer, C.Selection->Mask, R, Value);
        if (Selected == 0 && !ScriptReplay) {
            // The change set of a refused step is not carried out: the buffer is emptied here.
            for (int Y = std::max(R.top(), 0); Y <= std::min(R.bottom(), C.StrokeBuffer->Height - 1); ++Y) {
                TColor32 *Row = reinterpret_cast<TColor32 *>(C.StrokeBuffer->Row(Y));
                std::fill(Row + std::max(R.left(), 0), Row + std::min(R.right(), C.StrokeBuffer->Width - 1) + 1, clEmpty32);
            }
            return srNothingPainted;
        }
    }
    QRect B;
    ContentBounds(*C.StrokeBuffer, B);
    if (B.width() > 0 && B.height() > 0 && C.LayerBitmap) {
        MergeStrokeIntoLayer(*C.LayerBitmap, *C.StrokeBuffer, C.LayerRect, B, 100);
        if (TDrawObject *Layer = C.CurrentLayer(); Layer && Layer->ID == C.LayerID)
            Layer->Rect = C.LayerRect;
        C.LayerWidth = C.LayerBitmap->Width;
        C.LayerHeight = C.LayerBitmap->Height;
    }
    return srMerged;
}

void FillPathIntoStrokeBuffer(TConnectorObject &C, const QPainterPath &Path)
{
    if (!C.StrokeBuffer || !C.StrokeBuffer->IsAllocated())
        return;
    QImage Target = C.StrokeBuffer->WrapImage();
    QPainter Painter(&Target);
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.setCompositionMode(QPainter::CompositionMode_Source);
    Painter.fillPath(Path, QColor(0, 0, 0, 0));
}

QPainterPath LineOutline(const QPointF &A, const QPointF &B, double Weight)
{
    if (A == B) {
        QPainterPath Dot;
        Dot.addEllipse(A, Weight / 2, Weight / 2);
        return Dot;
    }
    QPainterPath Line(A);
    Line.lineTo(B);
    QPainterPathStroker Stroker;
    Stroker.setWidth(Weight);
    Stroker.setCapStyle(Qt::RoundCap);
    Stroker.setJoinStyle(Qt::RoundJoin);
    return Stroker.createStroke(Line);
}
