#pragma once
// Geometric displacement: every pixel of an area gets a second position from a mapping, and is
// either carried there (forward) or fetched from there (backward). The image editor's
// displacement filters give the mapping; this unit does the passes in parallel over rows, with
// progress and stop through the status callback on the calling thread.
#include "platform/imaging/LBitmap.h"

#include <QPoint>
#include <QRect>
#include <functional>

// Fills px, py with the second positions of the count pixels (x0, y) .. (x0 + count - 1, y).
using LPointRow = std::function<void(int y, int x0, int count, int *px, int *py)>;

struct LDisplacement {
    QRect Area;                      // pixels visited, in the bitmaps' coordinates
    bool Forward = false;            // carry pixels to the position (else fetch from it)
    const LBitmap *Mask = nullptr;   // 8-bit: only pixels whose mask byte is not 0 take part
    QPoint MaskOffset;               // mask pixel of Area's top left = Area.topLeft() + MaskOffset
    LPointRow Map;
};

// Source and target have the same size and depth (24 or 32 bits). Positions outside the
// bitmap are skipped. When several pixels are carried to one position, the one that comes last
// in row order wins, as in a pass row by row. A stop leaves the target's area as the source
// has it and answers LErrorUserAbort.
int LDisplaceBitmap(LBitmap &target, const LBitmap &source, const LDisplacement &displacement);
