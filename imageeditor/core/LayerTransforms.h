#pragma once
// The commands that mirror or turn by a quarter turn the current layer or the whole image with
// all its layers. Flips are their own inverse; rotations undo by turning back about the same
// centre.
#include <QRect>

// Where a layer of old rectangle Old lies after the image turned by Angle degrees (90, 180,
// 270 or their negatives, clockwise on screen) into a document of NewWidth x NewHeight, the
// layer being NewW x NewH after the turn.
QRect PlaceRotatedLayer(const QRect &Old, int Angle, int NewW, int NewH, int NewWidth, int NewHeight);

void RegisterLayerTransformClasses();
