#pragma once
// The units of a design: every geometry is kept in design pixels of 150 dots per inch; paper
// sizes, margins and rulers speak millimetres or inches, text sizes points. Every conversion
// between them goes through here. Conversions to whole pixels round half to even and saturate
// for values from files beyond the 32-bit range. A few places of the file formats and dialogs
// work in single precision; their conversions are kept apart (the "Single" ones) because a
// double and a float product round differently at the halves.
#include <QtGlobal>

// Design pixels per inch.
constexpr int DesignResolution = 150;
constexpr double MmPerInch = 25.4;
constexpr double PointsPerInch = 72.0;
constexpr double DesignPixelsPerMm = DesignResolution / MmPerInch;
constexpr double MmPerDesignPixel = MmPerInch / DesignResolution;
// Design pixels per pixel of a 96-dpi screen or measuring canvas (1.5625).
constexpr double DesignPixelsPerScreenPixel = DesignResolution / 96.0;
// 150 / 25.4 in single precision (5.905512).
constexpr float DesignPixelsPerMmSingle = float(DesignResolution / MmPerInch);

// Round(mm x 150 / 25.4).
qint32 MmToDesignPixels(double mm);
// mm x 150 / 25.4, unrounded.
double MmInDesignPixels(double mm);
// px x 25.4 / 150.
double DesignPixelsToMm(double px);
// Round(inches x 150).
qint32 InchesToDesignPixels(double inches);
double DesignPixelsToInches(double px);
// Round(points x 150 / 72).
qint32 PointsToDesignPixels(double points);
// mm / 25.4.
double MmToInches(double mm);

// The frame list's corner fields read and show millimetres with the factors cut to six and nine
// decimals (0.169333 and 5.905511811), so a corner a hair above a half may round down there.
double CornerDesignPixelsToMm(double px);
double CornerMmToDesignPixels(double mm);

// Round(mm x 5.905512) with the product in single precision.
qint32 MmToDesignPixelsSingle(float mm);
// Round(inches x 150) with the product in single precision.
qint32 InchesToDesignPixelsSingle(float inches);
// px x 25.4 / 150 in single precision.
float DesignPixelsToMmSingle(int px);
// mm / 25.4 in single precision.
constexpr float MmToInchesSingle(float mm) { return mm / float(MmPerInch); }
