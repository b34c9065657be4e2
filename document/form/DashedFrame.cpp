/*
 * Draws a rectangle's outline as four runs of short solid lines, all through one pen that is
 * selected for the call and then put back.
 */
#include "document/form/DashedFrame.h"

#include "platform/gdi/Dc.h"

#include <algorithm>

namespace {

// Dashes from one corner to the next along one side; each dash is a line, which leaves out
// its last pixel.
void DashedSide(TDc &dc, QPoint from, QPoint to, int c)
{
    // A side is horizontal or vertical, so the larger difference is its length, and step moves one
    // pixel along it.
    const int length = std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
    const QPoint step((to.x() > from.x()) - (to.x() < from.x()), (to.y() > from.y()) - (to.y() < from.y()));
    for (int s = 0; s < length; s += 2 * c) {
        // The last dash is cut at the corner: with length 50 and c 20, dashes run 0 to 20 and 40
        // to 50.
        const int e = std::min(s + c, length);
        dc.MoveTo(from.x() + step.x() * s, from.y() + step.y() * s);
        dc.LineTo(from.x() + step.x() * e, from.y() + step.y() * e);
    }
}

} // namespace

void DrawDashedFrame(TDc &dc, const QRect &rect, double zoom)
{
    const int c = zoom >= 0.5 ? 20 : 6;
    const int left = rect.left() - 1, top = rect.top() - 1, right = rect.right(), bottom = rect.bottom();
    const TPen kept = dc.SelectPen(TPen(psSolid, 1, MakeColorRef(DashedFrameGrey, DashedFrameGrey, DashedFrameGrey)));
    DashedSide(dc, QPoint(left, top), QPoint(right, top), c);
    DashedSide(dc, QPoint(right, top), QPoint(right, bottom), c);
    DashedSide(dc, QPoint(right, bottom), QPoint(left, bottom), c);
    DashedSide(dc, QPoint(left, bottom), QPoint(left, top), c);
    dc.SelectPen(kept);
}
