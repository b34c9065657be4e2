#pragma once
// The units of a design: every geometry is kept in design pixels of 150 dots per inch; paper
// sizes, margins and rulers speak millimetres or inches. Conversions to pixels round half to
// even and saturate for values from files beyond the 32-bit range.
#include <QtGlobal>

// Design pixels per inch.
constexpr int DesignResolution = 150;
constexpr double MmPerInch = 25.4;
constexpr double DesignPixelsPerMm = DesignResolution / MmPerInch;
constexpr double MmPerDesignPixel = MmPerInch / DesignResolution;

qint32 MmToDesignPixels(double mm);
double DesignPixelsToMm(double px);
qint32 InchesToDesignPixels(double inches);
double DesignPixelsToInches(double px);
