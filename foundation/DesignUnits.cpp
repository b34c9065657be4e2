/*
 * Converts lengths between design pixels and millimetres, inches or points; the qint32 results go
 * through RoundInt, the floating-point ones keep their fraction.
 */
#include "foundation/DesignUnits.h"

#include "platform/rt/Numbers.h"

qint32 MmToDesignPixels(double mm) { return RoundInt(mm * DesignResolution / MmPerInch); }

double MmInDesignPixels(double mm) { return mm * DesignResolution / MmPerInch; }

double DesignPixelsToMm(double px) { return px * MmPerInch / DesignResolution; }

qint32 InchesToDesignPixels(double inches) { return RoundInt(inches * DesignResolution); }

double DesignPixelsToInches(double px) { return px / DesignResolution; }

qint32 PointsToDesignPixels(double points) { return RoundInt(points * DesignResolution / PointsPerInch); }

double MmToInches(double mm) { return mm / MmPerInch; }

// This factor and the one in CornerMmToDesignPixels are rounded reciprocals: their product is
// about 0.999998, so a round trip is not exact.
double CornerDesignPixelsToMm(double px) { return px * 0.169333; }

double CornerMmToDesignPixels(double mm) { return mm * 5.905511811; }

qint32 MmToDesignPixelsSingle(float mm) { return RoundInt(double(mm * DesignPixelsPerMmSingle)); }

// The product is formed in float and widened only for rounding, so near a half it can differ from
// InchesToDesignPixels.
qint32 InchesToDesignPixelsSingle(float inches) { return RoundInt(double(float(DesignResolution) * inches)); }

float DesignPixelsToMmSingle(int px) { return float(px) * float(MmPerInch) / float(DesignResolution); }
