/*
 * Computes the geometry of an editing view without drawing: zoom steps, window placement, scroll
 * ranges, rulers, grid lines and pointer texts. Everything passes through arguments and results,
 * with no state kept here. LayoutEditView comes first, because the scroll offsets need its margins
 * and FrameScreenRect needs its drawing origin as well as those offsets. Scroll positions are
 * counted in design millimetres, while the rectangles are in screen pixels.
 */
#include "document/form/EditViewArithmetic.h"

#include "foundation/DesignUnits.h"
#include "platform/rt/Numbers.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double ZoomStep = 1.25;

} // namespace

// ---- zoom ----------------------------------------------------------------------------------

double ZoomedIn(double zoom) { return zoom * ZoomStep > MaxEditZoom ? MaxEditZoom : zoom * ZoomStep; }

// Divides by the factor ZoomedIn multiplies by, so a step out undoes a step in, as from 1.0 to
// 1.25 and back, unless a limit cut one of them short.
double ZoomedOut(double zoom) { return zoom / ZoomStep < MinEditZoom ? MinEditZoom : zoom / ZoomStep; }

// Percent signs are skipped wherever they stand, and any other character that is not a digit, a
// space or a point included, keeps the current zoom. So "150%" gives 1.5, while "12.5" and "5"
// change nothing.
double ZoomFromBoxText(const QString &text, double current)
{
    QString digits;
    for (const QChar c : text) {
        if (c == u'%')
            continue;
        if (c < u'0' || c > u'9')
            return current;
        digits += c;
    }
    // More digits than any zoom has are out of range, whatever they say.
    if (digits.isEmpty() || digits.size() > 6)
        return current;
    // With six digits at most, the number cannot overflow an int.
    const int v = digits.toInt();
    return v >= 10 && v <= 400 ? v / 100.0 : current;
}

QString ZoomBoxText(double zoom) { return QString::number(RoundInt(zoom * 100)) + u'%'; }

// Cuts the fraction off where ZoomBoxText rounds it: a zoom of 0.328 reads 32% here and 33% there.
QString ZoomStepText(double zoom) { return QString::number(Trunc(zoom * 100)) + u'%'; }

double FitPageZoom(double pageWidthMm, double pageHeightMm, const TFitRoom &room)
{
    if (pageWidthMm <= 0 || pageHeightMm <= 0)
        return 1.0;
    const double ratio = pageWidthMm / pageHeightMm;
    const int roomHeight = room.ClientHeight - room.HRulerHeight - 3;
    // Only a page wider than it is high may be fitted by width, and only if its height then fits
    // too. For a 200 by 100 page and a room 800 wide, the height would be 400: a room 500 high
    // takes the width, one 300 high falls through to fitting by height.
    if (pageWidthMm > pageHeightMm) {
        const int roomWidth = room.ClientWidth - room.VRulerWidth - room.VBarWidth - 1;
        if (Trunc(roomWidth / ratio) <= roomHeight)
            return roomWidth / (pageWidthMm * DesignPixelsPerMm);
    }
    return roomHeight / (pageHeightMm * DesignPixelsPerMm);
}

int FitFramePercent(int frameWidth, int frameHeight, const TFitRoom &room)
{
    // Returns 0, which lies outside the normal range of 10 to 400, when the frame has no area.
    if (frameWidth <= 0 || frameHeight <= 0)
        return 0;
    // The tighter direction decides. With 800 by 600 pixels left for a 400 by 200 frame, the
    // factors are 2 and 3, so the result is 200. The lower limit of 10 also covers a room that is
    // zero or negative.
    const double a = std::min(4.0, double(room.ClientWidth - room.VRulerWidth - room.VBarWidth) / frameWidth);
    const double b = std::min(4.0, double(room.ClientHeight - room.HRulerHeight - room.HBarHeight) / frameHeight);
    return std::max(10, RoundInt(std::min(a, b) * 100));
}

// ---- arrangement ---------------------------------------------------------------------------

TEditWindowsArrangement ArrangeEditWindows(int clientWidth, int clientHeight, int top, bool twoWindows,
                                           bool horizontalSplit)
{
    TEditWindowsArrangement a;
    const int left = 2;
    if (!twoWindows) {
        a.First = QRect(left, top, clientWidth - left, clientHeight - top);
        return a;
    }
    // Both windows get the same size, and the second starts 2 pixels after the first ends. Side by
    // side in a client width of 802, each is 400 wide and they start at 2 and 404.
    if (horizontalSplit) {
        const int h = (clientHeight - top) / 2;
        a.First = QRect(left, top, clientWidth - left, h);
        a.Second = QRect(left, top + h + 2, a.First.width(), h);
    } else {
        const int w = (clientWidth - left) / 2;
        a.First = QRect(left, top, w, clientHeight - top);
        a.Second = QRect(left + w + 2, top, w, a.First.height());
    }
    return a;
}

// ---- layout --------------------------------------------------------------------------------

namespace {

// Sets the margins that centre the frame in the drawing area, then the content size that the
// scroll ranges are derived from. It needs AreaWidth and AreaHeight already set, before the
// horizontal bar is taken off the height.
void EditMargins(const TEditViewInput &in, TEditViewLayout &l)
{
    const double z = in.Zoom;
    const int w = in.FrameWidth, h = in.FrameHeight;
    int left = RoundInt((l.AreaWidth - w * z) / 2 / z);
    // The free half is measured twice, divided by the zoom in left and in plain screen pixels
    // here, and the smaller wins. For an area of 1000 and a frame of 800 at zoom 0.5, left is 600
    // and halfW 300, so 300 is used. A frame wider than the area gets 10.
    const int halfW = l.AreaWidth / 2 - RoundInt(w * z / 2);
    if (left < 0) {
        left = 10;
    } else if (left > halfW) {
        // The second side lies against the page's far edge, so its middle is the page width less
        // half the frame width. This margin brings that point to the middle of the area, and it
        // turns negative when the page is much wider than the frame.
        left = in.SideView == 2 ? l.AreaWidth / 2 - (in.PageWidthZ - RoundInt(w * z / 2)) : halfW;
        if (left < 0 && in.TwoSided)
            left = 10;
    }
    int top = RoundInt((l.AreaHeight - in.HBarHeight - h * z) / 2 / z);
    const int halfH = l.AreaHeight / 2 - RoundInt(h * z / 2);
    if (top < 0) {
        top = 10;
    } else if (top > halfH) {
        top = halfH < 0 ? 10 : halfH;
    }
    l.LeftMargin = left;
    l.TopMargin = top;
    double width = std::max(RoundInt(w * z), in.PageWidthZ) + left * z;
    if (in.TwoSided) {
        width += RoundInt(left * 2 * z);
        if (z < 0.5)
            width += 40;
    }
    l.ContentWidth = RoundInt(width);
    l.ContentHeight = RoundInt(std::max(RoundInt((h + 30) * z), in.PageHeightZ) + top * z);
}

int ScrollMaximum(int content, int area, double zoom)
{
    // Converts the overflow from screen pixels to design millimetres, the unit of the scroll
    // positions. Content that fits gives 0.
    return std::max(0, RoundInt((content - area) * MmPerDesignPixel / zoom));
}

} // namespace

TEditViewLayout LayoutEditView(const TEditViewInput &in)
{
    TEditViewLayout l;
    const double z = in.Zoom > 0 ? in.Zoom : 1.0;
    const int ruler = in.RulerSize;
    l.DrawTop = ruler;
    // Room for the vertical bar is set aside from the start and given back below if the bar turns
    // out not to be needed.
    l.AreaWidth = in.ClientWidth - ruler - in.VBarWidth;
    l.AreaHeight = in.ClientHeight - l.DrawTop;
    if (in.Placing) {
        l.ContentWidth = in.PageWidthZ;
        l.ContentHeight = in.PageHeightZ;
    } else {
        EditMargins(in, l);
    }

    int vRulerLeft = 1;
    if (l.ContentWidth < l.AreaWidth) {
        l.HBarVisible = false;
        // Without a horizontal bar, a page being placed is centred: a page of 600 in a client
        // width of 1000 starts at 200. The vertical ruler then moves along to stand directly left
        // of it.
        l.DrawLeft = in.Placing ? RoundInt((in.ClientWidth - in.PageWidthZ) / 2.0) : ruler + 1;
        vRulerLeft = l.DrawLeft - ruler;
    } else {
        l.HBarVisible = true;
        l.DrawLeft = ruler > 0 ? ruler + 1 : 2;
    }
    l.VBarVisible = l.AreaHeight < l.ContentHeight;
    if (l.HBarVisible)
        l.AreaHeight -= in.HBarHeight;

    if (l.VBarVisible) {
        // Uses the height left after the horizontal bar, so the bar's height has to be subtracted
        // before this.
        l.VMax = ScrollMaximum(l.ContentHeight, l.AreaHeight, z);
        l.VPos = std::clamp(in.VPos, 0, l.VMax);
        l.VPage = RoundInt(l.AreaHeight * MmPerDesignPixel / z);
    } else {
        l.VPos = 0;
        l.AreaWidth += in.VBarWidth;
    }

    if (l.HBarVisible) {
        const bool secondSideOnly = in.SideView == 2 && !in.Placing;
        int p = in.HPos;
        const int m0 = in.OldHMax;
        // When the second side is shown alone and the position is at the start, the view begins a
        // quarter into the old range, and the content is widened by a third. This must precede m1,
        // which depends on the content width.
        if (secondSideOnly && p < 2) {
            p = m0 / 4;
            l.ContentWidth += l.ContentWidth / 3;
        }
        const int m1 = ScrollMaximum(l.ContentWidth, l.AreaWidth, z);
        // Without an old range there is no proportion to keep, so the position is only clamped.
        if (m0 <= 0) {
            p = std::clamp(p, 0, m1);
        } else {
            // Keeps the relative position when the range changes: position 50 of 200 becomes 100
            // of 400. The second window scales the distance from the far end instead, so rounding
            // falls on the other side. A position at or past the old end goes to the new end.
            const double ratio = double(m1) / m0;
            if (m1 > p * ratio)
                p = in.SecondWindow ? m1 - RoundInt(ratio * (m0 - p)) : RoundInt(p * ratio);
            else
                p = m1;
        }
        // When the bar has just appeared for the second side alone, the scaled position is dropped
        // in favour of the middle.
        if (!in.HBarWasVisible && secondSideOnly)
            p = m1 / 2;
        l.HMax = m1;
        l.HPos = std::clamp(p, 0, m1);
        l.HPage = RoundInt(l.AreaWidth * MmPerDesignPixel / z);
    } else {
        l.HPos = 0;
    }

    if (in.Placing) {
        // While placing, the area and the rulers sized from it below go no further than the page.
        l.AreaWidth = std::min(l.AreaWidth, in.PageWidthZ);
        l.AreaHeight = std::min(l.AreaHeight, in.PageHeightZ);
    }
    const int vBar = l.VBarVisible ? in.VBarWidth : 0;
    l.VRuler = QRect(vRulerLeft, l.DrawTop, ruler, l.AreaHeight);
    l.HRuler = QRect(vRulerLeft + ruler, 0, l.AreaWidth, ruler);
    if (l.HBarVisible)
        l.HBar = QRect(0, in.ClientHeight - in.HBarHeight, in.ClientWidth - vBar, in.HBarHeight);
    if (l.VBarVisible)
        l.VBar = QRect(in.ClientWidth - in.VBarWidth, 0, in.VBarWidth, ruler + l.AreaHeight);
    return l;
}

int HorizontalScrollOffset(const TEditViewInput &in, const TEditViewLayout &l, int position)
{
    const double z = in.Zoom;
    if (in.Placing)
        return -RoundInt(position * z * DesignPixelsPerMm);
    // Scrolling moves the drawing left, so the offset is negative apart from the margin; at
    // position 0 the frame starts LeftMargin pixels from DrawLeft.
    int x = -RoundInt(z * position * DesignPixelsPerMm - l.LeftMargin);
    // Window 2 draws the frame against the page's far edge; the shift brings it to where
    // window 1 shows the first side, whether the frame is narrower or wider than the page.
    if (in.SecondWindow)
        x -= RoundInt(in.PageWidthZ - in.FrameWidth * z);
    return x;
}

int VerticalScrollOffset(const TEditViewInput &in, const TEditViewLayout &l, int position)
{
    const double z = in.Zoom;
    if (in.Placing)
        return -RoundInt(position * z * DesignPixelsPerMm);
    return -RoundInt(z * position * DesignPixelsPerMm - l.TopMargin);
}

QRect FrameScreenRect(const TEditViewLayout &l, int scrollX, int scrollY, double zoom, int frameWidth,
                      int frameHeight, int pageWidthZ, bool secondSide)
{
    const int w = RoundInt(frameWidth * zoom), h = RoundInt(frameHeight * zoom);
    // For a page of 900 and a frame of 400 pixels, the second side is placed 500 further right,
    // which is the amount HorizontalScrollOffset takes off for the second window.
    const int left = secondSide ? pageWidthZ + scrollX + l.DrawLeft - w : l.DrawLeft + scrollX;
    const int top = l.DrawTop + scrollY;
    // The corners are inclusive in QRect, so width() gives w + 1 here.
    return QRect(QPoint(left, top), QPoint(left + w, top + h));
}

// ---- rulers --------------------------------------------------------------------------------

namespace {

// The design values (millimetres or design pixels) whose ticks fall on the ruler.
std::pair<int, int> VisibleRange(double perValue, int originPx, int length)
{
    // Solves the pixel position for the value at both ends and widens the range by one, so that
    // rounding loses no tick; callers drop what falls outside. With 2 pixels per value, origin
    // -100 and length 300, the range is 49 to 201. perValue must be positive.
    const int first = int(std::floor(-originPx / perValue)) - 1;
    const int last = int(std::ceil((length - originPx) / perValue)) + 1;
    return {first, last};
}

void MillimetreTicks(double z, int originPx, int length, std::vector<TRulerTick> &ticks)
{
    const auto [first, last] = VisibleRange(z * DesignPixelsPerMm, originPx, length);
    // Counts the millimetres since the last label, starting high so that the first ten in range
    // gets one.
    int count = 1 << 20;
    for (int i = first; i <= last; ++i, ++count) {
        const int x = originPx + RoundInt(z * i * DesignPixelsPerMm);
        TRulerTick t{x, 0, QString()};
        if (i % 10 == 0) {
            t.Length = 11;
            // Leaves out labels that would crowd: at zoom 1 each ten is labelled, at 0.5 every
            // second one, as 10 values make only 5 pixels.
            if (RoundInt(z * count) > 9) {
                t.Label = QString::number(i);
                count = 0;
            }
        } else if (i % 5 == 0) {
            t.Length = 8;
        } else if (z >= 1) {
            t.Length = 5;
        }
        // A length of 0 marks a value that has no tick at this zoom.
        if (t.Length && x >= 0 && x <= length)
            ticks.push_back(t);
    }
}

void PixelTicks(double z, int originPx, int length, std::vector<TRulerTick> &ticks)
{
    const auto [first, last] = VisibleRange(z, originPx, length);
    int count = 1 << 20;
    for (int i = first; i <= last; ++i, ++count) {
        const int x = originPx + RoundInt(i * z);
        TRulerTick t{x, 0, QString()};
        if (i % 50 == 0) {
            t.Length = 11;
            // Keeps labels about 50 screen pixels apart: every 50 at zoom 1, every 100 at zoom
            // 0.5.
            if (RoundInt(z * count) >= 50) {
                t.Label = QString::number(i);
                count = 0;
            }
        } else if (i % 10 == 0) {
            t.Length = 8;
        } else if (z >= 2) {
            t.Length = 5;
        }
        if (t.Length && x >= 0 && x <= length)
            ticks.push_back(t);
    }
}

void InchTicks(double z, int originPx, int length, std::vector<TRulerTick> &ticks)
{
    const auto [first, last] = VisibleRange(z, originPx, length);
    double count = 0;
    for (int i = first; i <= last; ++i, ++count) {
        const int x = originPx + RoundInt(i * z);
        TRulerTick t{x, 0, QString()};
        const bool half = i % 75 == 0;
        const bool tenth = z > 1 && i % 15 == 0;
        if (half || tenth) {
            t.Length = 11;
            // Above zoom 1 all these ticks are labelled. From 0.25 up to 1 the multiples of 75
            // are, below that only multiples of DesignResolution, and at 0.15 or less these must
            // also be multiples of 300.
            const bool labelled = tenth || ((i % DesignResolution == 0 || z >= 0.25) && (z > 0.15 || i % 300 == 0));
            if (labelled)
                t.Label = QString::asprintf("%4.1f", DesignPixelsToInches(i)).trimmed();
            count = 0;
        } else if (z >= 2 && i % 3 == 0) {
            // Splits the 75 pixels between two long ticks into about four parts. As count is
            // whole, it passes 18.75 at 19, giving short ticks at 19, 38 and 57 before the long
            // one at 75 resets it.
            t.Length = 5;
        } else if (z >= 0.5 && z <= 1 && count >= 18.75) {
            t.Length = 5;
            count = 0;
        }
        if (t.Length && x >= 0 && x <= length)
            ticks.push_back(t);
    }
}

} // namespace

std::vector<TRulerTick> RulerTicks(int unit, double zoom, int originPx, int length)
{
    std::vector<TRulerTick> ticks;
    // The tick functions divide by the zoom, so zero or less must end here.
    if (zoom <= 0 || length <= 0)
        return ticks;
    if (unit == vuMillimeters)
        MillimetreTicks(zoom, originPx, length, ticks);
    else if (unit == vuPixels)
        PixelTicks(zoom, originPx, length, ticks);
    else
        InchTicks(zoom, originPx, length, ticks);
    return ticks;
}

// ---- grid ----------------------------------------------------------------------------------

int GridStepMm(double z) { return z > 3 ? 1 : z >= 0.5 ? 5 : z >= 0.25 ? 10 : 20; }

// The step grows as the zoom falls, which keeps lines apart on screen: 10 at zoom 4 makes 40
// pixels, 20 at zoom 0.5 makes 10.
int GridStepPx(double z) { return z > 3 ? 10 : z >= 0.5 ? 20 : 50; }

double GridStepInches(double z) { return z > 3 ? 0.1 : z >= 0.5 ? 0.25 : z >= 0.25 ? 0.5 : 1.0; }

std::vector<int> GridLines(int unit, double zoom, int originPx, int from, int to)
{
    std::vector<int> lines;
    if (zoom <= 0 || to < from)
        return lines;
    double pxPerStep = 0;
    if (unit == vuMillimeters)
        pxPerStep = GridStepMm(zoom) * zoom * DesignPixelsPerMm;
    else if (unit == vuPixels)
        pxPerStep = GridStepPx(zoom) * zoom;
    else
        pxPerStep = GridStepInches(zoom) * zoom * DesignResolution;
    // Taken one step wider on both sides because of rounding, then filtered with both ends
    // included. For a step of 20, origin 5 and the range 0 to 100, k runs from -1 to 5 and the
    // lines kept are 5, 25, 45, 65 and 85.
    const int first = int(std::ceil((from - originPx) / pxPerStep)) - 1;
    const int last = int(std::floor((to - originPx) / pxPerStep)) + 1;
    for (int k = first; k <= last; ++k) {
        // Multiplying from the origin each time keeps rounding errors from adding up over a
        // fractional step.
        const int x = originPx + RoundInt(k * pxPerStep);
        if (x >= from && x <= to)
            lines.push_back(x);
    }
    return lines;
}

// Turns screen distances into design units by dividing by the zoom, which must not be 0. A unit
// that is neither millimetres nor inches gives design pixels, whereas RulerTicks falls back to
// inches. Inches are padded to seven characters, so 1.5 has two leading spaces before 1.500.
std::pair<QString, QString> PointerPositionTexts(int unit, double zoom, int dx, int dy)
{
    if (unit == vuMillimeters)
        return {QString::number(RoundInt(dx * MmPerDesignPixel / zoom)),
                QString::number(RoundInt(dy * MmPerDesignPixel / zoom))};
    if (unit == vuInches)
        return {QString::asprintf("%*.3f", 7, dx / (zoom * DesignResolution)),
                QString::asprintf("%*.3f", 7, dy / (zoom * DesignResolution))};
    return {QString::number(RoundInt(dx / zoom)), QString::number(RoundInt(dy / zoom))};
}
