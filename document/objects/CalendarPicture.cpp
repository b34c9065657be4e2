/*
 * Lays a calendar out as a flat list of cells, then paints that list. CalendarCells cuts the
 * picture into an optional year strip and month blocks, and AddMonth cuts a block into title,
 * weekday names and day places. The cells carry no style: font, colours and alignment are looked
 * up by Kind while painting. DrawCalendar therefore only walks the list, and MakeCalendarPicture
 * runs the same walk into a metafile.
 */
#include "document/objects/CalendarPicture.h"

#include "foundation/DesignUnits.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/MetafileRecorder.h"
#include "platform/rt/Numbers.h"

#include <QDate>
#include <QLocale>

#include <algorithm>

namespace {

// The year's title is drawn with the year font; it has no cell of its own in the parameters.
constexpr int YearTitle = -1;
// Six weeks are the most a month can touch: 31 days starting on a Sunday take 6 + 31 = 37 places,
// more than five weeks hold. The count is fixed, so the rows of a short month are as high as those
// of a long one.
constexpr int WeekLines = 6;
constexpr int DefaultFontPoints = 12;
constexpr int DefaultYearPoints = 22;


// A year outside 1-9999, the default 0 included, means the current year at the moment of drawing,
// so such a calendar changes its picture with the date.
int ShownYear(const TCalendarInfo &info)
{
    const int year = info.CalendarRec.calendaryear;
    return year >= 1 && year <= 9999 ? year : QDate::currentDate().year();
}

bool SingleMonth(const TCalendarInfo &info) { return info.CalendarRec.calendarstyle <= 1; }

// The style number is itself the column count when it is one of these divisors of 12, which leaves
// no place of the month grid empty. Other styles, such as the default 9, give 3 columns.
int MonthColumns(const TCalendarInfo &info)
{
    if (SingleMonth(info))
        return 1;
    const int style = info.CalendarRec.calendarstyle;
    return style == 2 || style == 3 || style == 4 || style == 6 || style == 12 ? style : 3;
}

// Weekend days as ISO weekdays (1 Monday ... 7 Sunday).
bool IsWeekend(const TCalendarInfo &info, int isoDay)
{
    // A first weekend day outside 1-7 switches the weekend off, even with btwoweekend set.
    const int first = info.MonthStyle.monthcweekend;
    if (first < 1 || first > 7)
        return false;
    if (isoDay == first)
        return true;
    // The second day wraps round the week: 6 gives 7, and 7 gives 7 % 7 + 1 = 1, Monday.
    return info.btwoweekend != 0 && isoDay == first % 7 + 1;
}

// Part i of n of the span [from, from + length), to whole pixels.
int Split(int from, int length, int i, int n) { return from + int(qint64(length) * i / n); }

QRect Cell(const QRect &area, int column, int columns, int row, int rows)
{
    // Neighbours compute their common edge from the same numbers, so cells leave no gaps and the
    // spare pixels are spread: 100 pixels in 7 columns start at 0, 14, 28, 42, 57, 71 and 85. The
    // corner given to QRect is inclusive, hence the - 1 below.
    const int l = Split(area.left(), area.width(), column, columns);
    const int r = Split(area.left(), area.width(), column + 1, columns);
    const int t = Split(area.top(), area.height(), row, rows);
    const int b = Split(area.top(), area.height(), row + 1, rows);
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

// Appends one month to the list. The month must be 1-12, as it indexes holidays; block is a copy,
// because the title takes its strip out of it.
void AddMonth(std::vector<TCalendarCell> &cells, const TCalendarInfo &info, int year, int month, QRect block)
{
    const TMonthStyle &style = info.MonthStyle;
    const QLocale names(QLocale::English);
    if (style.monthplace != 0 && block.height() >= 8) {
        const int titleHeight = std::max(1, block.height() / 8);
        QRect title = block;
        if (style.monthplace == 2) {
            // QRect::bottom() is the last row inside, hence the + 1: a block of rows 0-79 has a
            // title of 10 rows, 70-79, and keeps 0-69 for the days.
            title.setTop(block.bottom() - titleHeight + 1);
            block.setBottom(title.top() - 1);
        } else {
            title.setHeight(titleHeight);
            block.setTop(title.bottom() + 1);
        }
        cells.push_back({title, mcMonthTitle, month, 0, names.standaloneMonthName(month)});
    }
    const bool weekdayNames = style.monthshowweekdays != 0;
    const int lines = WeekLines + (weekdayNames ? 1 : 0);
    // Weeks run down the rows and weekdays along them, or the other way round.
    const bool weeksAsColumns = style.monthdaysdirection == 1;
    auto place = [&](int line, int weekday) {
        return weeksAsColumns ? Cell(block, line, lines, weekday, 7) : Cell(block, weekday, 7, line, lines);
    };
    if (weekdayNames)
        for (int d = 0; d < 7; ++d)
            cells.push_back({place(0, d), IsWeekend(info, d + 1) ? mcWeekendDayNames : mcWeekdayNames, month, 0,
                             names.dayName(d + 1, QLocale::ShortFormat)});
    const QDate first(year, month, 1);
    const int offset = first.dayOfWeek() - 1;   // weeks start on Monday
    const int days = first.daysInMonth();
    for (int week = 0; week < WeekLines; ++week)
        for (int d = 0; d < 7; ++d) {
            // In a month that starts on a Wednesday offset is 2, so the first line gives -1 and 0
            // for Monday and Tuesday and 1 for Wednesday.
            const int day = week * 7 + d - offset + 1;
            const QRect rect = place(week + (weekdayNames ? 1 : 0), d);
            if (day < 1 || day > days) {
                // Blank places stay in the list so that they get their own background and grid
                // lines.
                cells.push_back({rect, mcBlank, month, 0, QString()});
                continue;
            }
            // A holiday outranks the weekend when a day is both.
            const int kind = info.holidays[month - 1][day - 1] ? mcHoliday : IsWeekend(info, d + 1) ? mcWeekend : mcNormal;
            cells.push_back({rect, kind, month, day, QString::number(day)});
        }
}

const TFontCellInfo &CellFont(const TCalendarInfo &info, int kind)
{
    // YearTitle is -1 and has to be sorted out before Kind is used as an index.
    return kind == YearTitle ? info.CalendarRec.YearFont : info.MonthStyle.Cells[size_t(kind)];
}

// Leaves its font selected in the context; DrawCalendar puts the earlier one back after the last
// cell.
void DrawCellText(TDc &dc, const TCalendarInfo &info, const TCalendarCell &cell)
{
    if (cell.Text.isEmpty() || cell.Rect.width() < 2 || cell.Rect.height() < 2)
        return;
    const TFontCellInfo &f = CellFont(info, cell.Kind);
    const int points = f.FontSize > 0 ? f.FontSize : cell.Kind == YearTitle ? DefaultYearPoints : DefaultFontPoints;
    TFont font;
    font.FaceName = f.FontName.isEmpty() ? QStringLiteral("Arial") : f.FontName;
    font.Weight = f.Style & 1 ? 700 : 400;
    font.Italic = (f.Style & 2) != 0;
    font.Underline = (f.Style & 4) != 0;
    // The text takes at most four fifths of the cell's height: 16 pixels in a cell of 20, whatever
    // the font size asks for.
    int pixels = std::min(PointsToDesignPixels(points), cell.Rect.height() * 4 / 5);
    // In GDI a negative height means the height of the characters, without the internal leading.
    font.Height = -std::max(1, pixels);
    dc.SelectFont(font);
    QSize extent = dc.TextExtent(cell.Text);
    const int room = cell.Rect.width() - 2;
    if (extent.width() > room && room > 0) {
        // Too wide for its cell: smaller, so that the whole text stays inside.
        pixels = std::max(1, int(qint64(pixels) * room / std::max(1, extent.width())));
        font.Height = -pixels;
        dc.SelectFont(font);
        // Measured again, because the alignment below needs the extent of the font really used.
        extent = dc.TextExtent(cell.Text);
    }
    // Titles are centred; the other cells take their alignments (0 left or top, 1 centre,
    // 2 right or bottom).
    const bool title = cell.Kind == YearTitle || cell.Kind == mcMonthTitle;
    const int hor = title ? 1 : f.HorAlign, ver = title ? 1 : f.VertAlign;
    const QRect r = cell.Rect.adjusted(1, 1, -1, -1);
    const int x = hor == 2 ? r.right() + 1 - extent.width() : hor == 1 ? r.left() + (r.width() - extent.width()) / 2 : r.left();
    const int y = ver == 2 ? r.bottom() + 1 - extent.height() : ver == 1 ? r.top() + (r.height() - extent.height()) / 2 : r.top();
    dc.SetTextColor(TColorRef(f.Color) & 0xFFFFFF);
    dc.TextOut(x, y, cell.Text);
}

} // namespace

// A current month outside 1-12, the default 0 included, shows January. The result's size, 1 or 12,
// also tells CalendarCells whether a year title is possible.
std::vector<int> CalendarMonths(const TCalendarInfo &info)
{
    if (SingleMonth(info)) {
        const int month = info.currmonth;
        return {month >= 1 && month <= 12 ? month : 1};
    }
    std::vector<int> months(12);
    for (int m = 0; m < 12; ++m)
        months[size_t(m)] = m + 1;
    return months;
}

std::vector<TCalendarCell> CalendarCells(const TCalendarInfo &info, int width, int height)
{
    std::vector<TCalendarCell> cells;
    if (width <= 0 || height <= 0)
        return cells;
    const int year = ShownYear(info);
    const std::vector<int> months = CalendarMonths(info);
    QRect area(0, 0, width, height);
    const TCalendarRec &rec = info.CalendarRec;
    if (months.size() == 12 && rec.calendaryearvisible != 0 && height >= 12) {
        const int points = rec.YearFont.FontSize > 0 ? rec.YearFont.FontSize : DefaultYearPoints;
        // One and a half times the font height, but no more than a sixth of the picture, so that a
        // large year font cannot crowd out the months.
        const int titleHeight = std::max(1, std::min(height / 6, PointsToDesignPixels(points) * 3 / 2));
        QRect title = area;
        if (rec.calendaryearplace == 1) {
            title.setTop(area.bottom() - titleHeight + 1);
            area.setBottom(title.top() - 1);
        } else {
            title.setHeight(titleHeight);
            area.setTop(title.bottom() + 1);
        }
        cells.push_back({title, YearTitle, 0, 0, QString::number(year)});
    }
    const int columns = MonthColumns(info);
    const int rows = (int(months.size()) + columns - 1) / columns;
    int gapX = columns > 1 ? MmToDesignPixels(std::max(0, info.MonthStyle.monthhorhole)) : 0;
    int gapY = rows > 1 ? MmToDesignPixels(std::max(0, info.MonthStyle.monthverthole)) : 0;
    // Holes that leave no room for the months are dropped.
    if ((columns - 1) * gapX >= area.width() / 2)
        gapX = 0;
    if ((rows - 1) * gapY >= area.height() / 2)
        gapY = 0;
    // Gaps are taken off before dividing, and pixels left over by the division stay free at the
    // right and bottom.
    const int blockWidth = (area.width() - (columns - 1) * gapX) / columns;
    const int blockHeight = (area.height() - (rows - 1) * gapY) / rows;
    // Below 7 pixels the weekdays could not get a pixel each; the list then holds the year title
    // at most.
    if (blockWidth < 7 || blockHeight < 7)
        return cells;
    for (size_t i = 0; i < months.size(); ++i) {
        const int n = int(i);
        // Direction 1 fills column by column. June (n = 5) in 3 columns and 4 rows lands in row 1,
        // column 1; otherwise it lands in row 1, column 2.
        const int row = info.MonthStyle.monthdirection == 1 ? n % rows : n / columns;
        const int column = info.MonthStyle.monthdirection == 1 ? n / rows : n % columns;
        const QRect block(area.left() + column * (blockWidth + gapX), area.top() + row * (blockHeight + gapY), blockWidth,
                          blockHeight);
        AddMonth(cells, info, year, months[i], block);
    }
    return cells;
}

// All backgrounds come before the grid and all texts last: painted cell by cell, a background
// would cover the line shared with the previous cell.
void DrawCalendar(TDc &dc, const TCalendarInfo &info, int width, int height)
{
    const std::vector<TCalendarCell> cells = CalendarCells(info, width, height);
    const TBkMode keptMode = dc.SetBkMode(bmTransparent);
    for (const TCalendarCell &cell : cells) {
        const TFontCellInfo &f = CellFont(info, cell.Kind);
        if (cell.Kind != YearTitle && f.ShowBgColor)
            dc.FillRect(cell.Rect, TBrush(TColorRef(f.BgColor) & 0xFFFFFF));
    }
    if (info.MonthStyle.monthgrid != 0) {
        const TPen keptPen = dc.SelectPen(TPen(psSolid, 1, TColorRef(info.MonthStyle.monthgridcolor) & 0xFFFFFF));
        const TBrush keptBrush = dc.SelectBrush(TBrush::Hollow());
        // GDI leaves out the right and bottom edge given to Rectangle, so right() + 2 puts the
        // line on the next cell's first pixel and neighbours share one line. At the picture's
        // border the minimum keeps it inside.
        for (const TCalendarCell &cell : cells)
            if (cell.Kind != YearTitle && cell.Kind != mcMonthTitle)
                dc.Rectangle(cell.Rect.left(), cell.Rect.top(), std::min(cell.Rect.right() + 2, width),
                             std::min(cell.Rect.bottom() + 2, height));
        dc.SelectBrush(keptBrush);
        dc.SelectPen(keptPen);
    }
    const TFont keptFont = dc.Font();
    for (const TCalendarCell &cell : cells)
        DrawCellText(dc, info, cell);
    dc.SelectFont(keptFont);
    dc.SetBkMode(keptMode);
}

TEnhMetafile MakeCalendarPicture(const TCalendarInfo &info, int width, int height)
{
    TEmfWriter writer(width, height);
    DrawCalendar(writer.Dc(), info, width, height);
    return writer.Finish();
}
