#pragma once
// The part of the program-wide state that belongs to the region geometry and is not (yet) kept
// with the program globals of TessaroGlobal: the frame clip region shared by object drawing and
// frame rendering, and the region clipboard, which outlives documents. Also the record types
// the geometry shares with the frame and the objects.
#include "platform/gdi/Region.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TQvObject;

// One 4-byte point cell of the shapes block.
struct TShapePoint {
    int16_t x = 0;
    int16_t y = 0;
    friend bool operator==(const TShapePoint &, const TShapePoint &) = default;
};

// The stored head (16 bytes) plus the fields the objects keep in memory.
struct TShapeRecord {
    uint8_t Selected = 0;
    uint8_t ShapeKind = 0;
    int32_t FirstPoint = 0;         // 16-bit in the design file; wider in memory
    uint8_t ObjectKind = 0;
    uint8_t ContourMark = 0;
    uint8_t Reserved[2] = {0, 0};   // kept as read, so a block reads and writes back unchanged
    double Angle = 0.0;
    int32_t Colour = 0;
    int32_t Spare = 0;
    int32_t LineWidth = 0;
};

// The one program-wide region clipboard: the geometry keeps the shape records and points, the
// editor frame one object copy per copied region (the copies borrow no geometry). Clear empties
// what the geometry keeps.
struct TRegionClipboard {
    std::vector<TShapeRecord> Shapes;   // FirstPoint relative to Points below
    std::vector<TShapePoint> Points;
    std::vector<std::shared_ptr<TQvObject>> Objects;
    void Clear()
    {
        Shapes.clear();
        Points.clear();
    }
};

// The region clipboard, which outlives documents.
struct TRegionGlobals {
    TRegionClipboard RegionClipboard;
};

TRegionGlobals &RegionGlobals();
// Puts the region globals back to their start values (tests call it between cases).
void ResetRegionGlobals();
