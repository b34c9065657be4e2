#pragma once
// The picture of a calendar region, drawn from its parameters: the month grid of the chosen
// year and month, or the year's twelve months, with the cells' fonts, colours, alignments and
// backgrounds, the weekend and the holidays. docs/objects.md says what each parameter does.
#include "document/objects/CalendarInfo.h"

#include <QRect>
#include <QString>

#include <vector>

class TDc;
class TEnhMetafile;

// What one cell of the picture shows.
struct TCalendarCell {
    QRect Rect;        // in the picture's pixels
    int Kind = 0;      // mcMonthTitle ... mcBlank
    int Month = 0;     // 1-12
    int Day = 0;       // 1-31 for day cells, else 0
    QString Text;
};

// The cells of a width x height calendar picture, in drawing order (the year title, then
// month by month its title, weekday names and day cells).
std::vector<TCalendarCell> CalendarCells(const TCalendarInfo &info, int width, int height);
// The months shown: one (the current month) or twelve.
std::vector<int> CalendarMonths(const TCalendarInfo &info);
// Draws the picture into the context, at (0, 0), width x height.
void DrawCalendar(TDc &dc, const TCalendarInfo &info, int width, int height);
// The picture as a metafile of width x height pixels.
TEnhMetafile MakeCalendarPicture(const TCalendarInfo &info, int width, int height);
