#pragma once
// The style of the database windows' group boxes: it paints a group box band by band, each band
// at most 64 pixel rows and clipped to it, over the application's style; the pixels are the
// same.
//
// Why: Qt's raster engine hands every fill of 96 or more rows of spans to its thread pool in
// pieces and waits for them. A group box's frame is a few thousand pixels, far less work than
// waking the pool's threads, which on a loaded machine wait for a processor: the three group
// boxes of the record grid editor woke the pool 18 times for its first page, most of what the
// window cost beyond its grid. Clipped to a band, each fill stays on the painting thread.
// (Scroll bars set clips of their own, so they are left as they are.)
class QGroupBox;
class QStyle;

// The one style of the kind, over the application's style, made when first asked for and kept
// as long as the application.
QStyle *BandPaintStyle();

// Gives the group box the band-painting style.
void PaintInBands(QGroupBox *group);
