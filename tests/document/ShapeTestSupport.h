#pragma once
// Shapes for region tests, made the way a settings file or a damaged design file would give them.
#include "document/regions/BezierShapes.h"
#include "foundation/state/TessaroGlobal.h"

#include <cstdint>

// A shape of the given kind over a box, as a settings file gives it.
inline TShapeSpec ShapeSpec(int kind, float left, float top, float width, float height)
{
    TShapeSpec spec;
    spec.Kind = std::uint8_t(kind);
    spec.Left = left;
    spec.Top = top;
    spec.Width = width;
    spec.Height = height;
    return spec;
}

// Adds a shape from a spec with the given object kind; returns its index.
inline int AddSpecShape(TBezierShapes &s, int kind, float left, float top, float width, float height,
                        std::uint8_t objectKind = okContour)
{
    s.AddShapeFromSpec(ShapeSpec(kind, left, top, width, height));
    s.Shapes.back().ObjectKind = objectKind;
    return s.Count - 1;
}

// Appends a line record straight to the shape lists, past the editing checks, as a file that
// holds thousands of them loads it.
inline void AppendRawLine(TBezierShapes &s, int x0, int y0, int x1, int y1)
{
    const int first = int(s.Points.size());
    s.AddPoint(x0, y0);
    s.AddPoint(x0, y0);
    s.AddPoint(x1, y1);
    s.AddPoint(x1, y1);
    TShapeRecord r;
    r.ShapeKind = skLine;
    r.FirstPoint = first;
    s.Shapes.push_back(r);
    s.Outsets.push_back(0);
    ++s.Count;
}
