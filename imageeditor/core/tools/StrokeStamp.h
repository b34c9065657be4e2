#pragma once
// The last part of a stamp of the line and shape tools: the pixels a tool drew into the stroke
// buffer with alpha 0 take the fill value, a selection clips them, and the result is merged
// into the current layer, which grows when the stamp reaches outside it.
#include "imageeditor/core/ConnectorObject.h"
#include "imageeditor/core/CoreTypes.h"

#include <QPainterPath>
#include <QRect>

#include <functional>

enum TStampResult {
    srMerged,        // the stamp is in the layer
    srNothingPainted // a selection kept every painted pixel out (status 12 is the caller's)
};
// What the tool's drawing left in the buffer: pixels of alpha 0 (a filled path), or anything but
// the empty fill (a played shape).
enum TStampMark { smAlphaZero, smNotEmpty };
// R: the stamp's rectangle in document coordinates. Rows, when given, holds per row of R the
// columns the drawing may have reached (PathRowSpans); the buffer is empty elsewhere in R.
// ScriptReplay skips the selection test and always merges.
// Draw, when given, paints the tool's drawing into the buffer's part within the rectangle it
// is handed (R's columns, a band of its rows): the bands are drawn and merged on the row pool
// where the stamp merges row by row, each while its rows are in the cache; else the whole of R
// is drawn first.
using TStampDrawing = std::function<void(const QRect &Band)>;
TStampResult FinishStamp(TConnectorObject &Context, const QRect &R, TColor32 Value, bool ScriptReplay,
                         const TRowSpans *Rows = nullptr, TStampMark Mark = smAlphaZero,
                         const TStampDrawing *Draw = nullptr);

// Per row of R, the columns that filling the path may paint (a span with first > last: none).
TRowSpans PathRowSpans(const QPainterPath &Path, const QRect &R);

// Fills the path into the stroke buffer with alpha-0 pixels, without anti-aliasing.
void FillPathIntoStrokeBuffer(TConnectorObject &Context, const QPainterPath &Path);

// The outline of a line from A to B of that weight: a stroked path with round ends, so a
// zero-length line is a dot of the weight.
QPainterPath LineOutline(const QPointF &A, const QPointF &B, double Weight);
