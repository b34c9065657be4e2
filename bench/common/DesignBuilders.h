#pragma once
// Regions for the designs the benchmarks build: a shape with an object on it and a name, added
// to a frame as the editor adds a region.
#include "document/frame/QvCustomFrame.h"

#include <QRect>
#include <QString>

#include <memory>

// A rectangle over [left, left + width) x [top, top + height).
inline TShapeSpec RectangleShape(const QRect &r)
{
    return TShapeSpec::FromRect(skRectangle, r);
}

// Adds the shape as the frame's next region with a new object of the kind, named
// "Region<index>"; returns the object.
inline TQvObject &AddRegion(TQvCustomFrame &frame, const TShapeSpec &shape, uint8_t objectKind)
{
    return *frame.AddRegionOfKind(shape, objectKind, QStringLiteral("Region%1").arg(frame.Shapes->Count));
}

// Region i of a grid of 20 x 15 shapes, 20 to a row and 25 pixels apart, with its shape kind
// going round rectangle, ellipse and rounded rectangle.
inline TShapeSpec GridShape(int i)
{
    TShapeSpec spec;
    spec.Kind = uint8_t(2 + i % 3);
    spec.Left = float(10 + (i % 20) * 25);
    spec.Top = float(10 + (i / 20) * 25);
    spec.Width = 20;
    spec.Height = 15;
    return spec;
}
