#pragma once
// Rounding, range and program-state helpers used by every part of the region geometry.
#include "document/regions/RegionGlobals.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace shapemath {

// Coordinates are signed 16-bit in the shapes block; edits beyond that range saturate.
inline int16_t ToCoord(long long v)
{
    return static_cast<int16_t>(std::clamp<long long>(v, -32768, 32767));
}

inline TShapePoint MakePoint(long long x, long long y)
{
    return TShapePoint{ToCoord(x), ToCoord(y)};
}

constexpr double Pi = 3.1415926536;

inline TTessaroGlobals &G()
{
    return TessaroGlobals();
}

}   // namespace shapemath
