#pragma once
// The last part of a stamp of the line and shape tools: the pixels a tool drew into the stroke
// buffer with alpha 0 take the fill value, a selection clips them, and the buffer is merged
// into the current layer, which grows when the stamp reaches outside it.
#include "imageeditor/core/ConnectorObject.h"

#include <QPainterPath>
#include <QRect>

enum TStampResult {
    srMerged,        // the stamp is in the layer
    srNothingPainted // a selection kept every painted pixel out (status 12 is the caller's)
};
// R: the stamp's rectangle in document coordinates. ScriptReplay skips the selection test and
// always merges.
TStampResult FinishStamp(TConnectorObject &Context, const QRect &R, TColor32 Value, bool ScriptReplay);

// Fills the path into the stroke buffer with alpha-0 pixels, without anti-aliasing.
void FillPathIntoStrokeBuffer(TConnectorObject &Context, const QPainterPath &Path);

// The outline of a line from A to B of that weight: a stroked path with round ends, so a
// zero-length line is a dot of the weight.
QPainterPath LineOutline(const QPointF &A, const QPointF &B, double Weight);
