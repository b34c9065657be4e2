#pragma once
// The document object of a region, made from the region's object kind.
#include <cstdint>
#include <memory>

class TBezierShapes;
class TQvObject;

// The object class that belongs to an object kind (0 contour ... 8 calendar on the second side);
// nullptr for a kind this program does not know (a damaged design file), which the frame reports
// as a read error.
std::unique_ptr<TQvObject> CreateObjectForKind(uint8_t kind, TBezierShapes *shapes);
