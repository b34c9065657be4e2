#include "foundation/DesignUnits.h"

#include "platform/rt/Numbers.h"

qint32 MmToDesignPixels(double mm) { return RoundInt(mm * DesignResolution / MmPerInch); }

double DesignPixelsToMm(double px) { return px * MmPerInch / DesignResolution; }

qint32 InchesToDesignPixels(double inches) { return RoundInt(inches * DesignResolution); }

double DesignPixelsToInches(double px) { return px / DesignResolution; }
