#include "imageeditor/core/tools/StrokeStamp.h"

#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/SelectionObject.h"

#include <QPainter>
#include <algorithm>
#include <climits>
#include <QPainterPathStroker>

namespace {

// The content bounds (alpha 3 or more) within R: the buffer is empty outside the stamp, so the
// rest of it is not read.
QRect StampBounds(const LBitmap &Buffer, const QRect &R0)
{
    const QRect R = R0 & QRect(0, 0, Buffer.Width, Buffer.Height);
    int Left = INT_MAX, Top = INT_MAX, Right = -1, Bottom = -1;
    for (int Y = R.top(); Y <= R.bottom(); ++Y) {
        const TColor32 *Row = reinterpret_cast<const TColor32 *>(Buffer.Row(Y));
        int First = R.left();
        while (First <= R.right() && AlphaComponent(Row[First]) < 3)
            ++First;
        if (First > R.right())
            continue;
        int Last = R.right();
        while (AlphaComponent(Row[Last]) < 3)
            --Last;
        Left = std::min(Left, First);
        Right = std::max(Right, Last);
        Top = std::min(Top, Y);
        Bottom = Y;
    }
    return Right < 0 ? QRect() : QRect(QPoint(Left, Top), QPoint(Right, Bottom));
}

} // namespace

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
    const QRect B = StampBounds(*C.StrokeBuffer, R);
    if (B.isValid() && C.LayerBitmap) {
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
