// The calendar's picture from its parameters, checked by its cells and by pixels: a known month
// (March 2026 starts on a Sunday) with its weekday row, six week rows and seven columns, the
// grid in its colour, a holiday's and a weekend's background; the year's twelve months in their
// columns; and the object's overlay drawn from a block read back from its record.
#include "ObjectTestSupport.h"
#include "ShapeTestSupport.h"

#include "document/objects/CalendarPicture.h"
#include "document/objects/QvCalendarObject.h"
#include "foundation/pictures/QvMetafile.h"
#include "platform/gdi/Dc.h"

#include <QImage>

#include <set>

namespace {

constexpr TColorRef GridBlue = MakeColorRef(0, 0, 255);
constexpr TColorRef HolidayRed = MakeColorRef(255, 0, 0);
constexpr TColorRef WeekendGreen = MakeColorRef(0, 200, 0);

QRgb Rgb(TColorRef c) { return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// March 2026 alone: weekday names above, title above, grid on; the 8th a holiday on red, the
// weekend (Saturday and Sunday) on green.
TCalendarInfo March2026()
{
    TCalendarInfo info;
    info.CalendarRec.calendaryear = 2026;
    info.CalendarRec.calendarstyle = 1;
    info.currmonth = 3;
    info.MonthStyle.monthplace = 1;
    info.MonthStyle.monthshowweekdays = 1;
    info.MonthStyle.monthgrid = 1;
    info.MonthStyle.monthgridcolor = int32_t(GridBlue);
    info.MonthStyle.monthcweekend = 6;
    info.btwoweekend = 1;
    info.holidays[2][7] = 1;
    TFontCellInfo &holiday = info.MonthStyle.Cells[mcHoliday];
    holiday.ShowBgColor = 1;
    holiday.BgColor = int32_t(HolidayRed);
    TFontCellInfo &weekend = info.MonthStyle.Cells[mcWeekend];
    weekend.ShowBgColor = 1;
    weekend.BgColor = int32_t(WeekendGreen);
    return info;
}

const TCalendarCell *DayCell(const std::vector<TCalendarCell> &cells, int month, int day)
{
    for (const TCalendarCell &c : cells)
        if (c.Month == month && c.Day == day)
            return &c;
    return nullptr;
}

QImage Drawn(const TCalendarInfo &info, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        TDc dc(&image);
        DrawCalendar(dc, info, w, h);
        dc.Flush();
    }
    return image;
}

TEST(CalendarPictureTest, AKnownMonthHasItsGridRowsColumnsAndCellColours)
{
    const TCalendarInfo info = March2026();
    const int w = 700, h = 480;
    const std::vector<TCalendarCell> cells = CalendarCells(info, w, h);
    // Title, seven weekday names, six weeks of seven cells.
    ASSERT_EQ(cells.size(), 1u + 7u + 42u);
    EXPECT_EQ(cells[0].Kind, mcMonthTitle);
    EXPECT_EQ(cells[0].Text, QStringLiteral("March"));
    EXPECT_EQ(cells[1].Text, QStringLiteral("Mon"));
    EXPECT_EQ(cells[7].Kind, mcWeekendDayNames);   // Sunday's name
    std::set<int> columns, rows;
    for (size_t i = 8; i < cells.size(); ++i) {
        columns.insert(cells[i].Rect.left());
        rows.insert(cells[i].Rect.top());
    }
    EXPECT_EQ(columns.size(), 7u);
    EXPECT_EQ(rows.size(), 6u);
    // The 1st is a Sunday: last column of the first week; the 31st a Tuesday of the sixth.
    const TCalendarCell *first = DayCell(cells, 3, 1), *last = DayCell(cells, 3, 31);
    ASSERT_TRUE(first && last);
    EXPECT_EQ(first->Rect.left(), *columns.rbegin());
    EXPECT_EQ(first->Rect.top(), *rows.begin());
    EXPECT_EQ(last->Rect.left(), *std::next(columns.begin()));
    EXPECT_EQ(last->Rect.top(), *rows.rbegin());
    EXPECT_EQ(DayCell(cells, 3, 8)->Kind, mcHoliday);
    EXPECT_EQ(DayCell(cells, 3, 7)->Kind, mcWeekend);
    EXPECT_EQ(DayCell(cells, 3, 9)->Kind, mcNormal);
    EXPECT_FALSE(DayCell(cells, 3, 32));

    const QImage image = Drawn(info, w, h);
    const QRect holiday = DayCell(cells, 3, 8)->Rect;
    const QRect saturday = DayCell(cells, 3, 7)->Rect;
    const QRect monday = DayCell(cells, 3, 9)->Rect;
    EXPECT_EQ(image.pixel(holiday.topLeft() + QPoint(3, 3)), Rgb(HolidayRed));
    EXPECT_EQ(image.pixel(saturday.topLeft() + QPoint(3, 3)), Rgb(WeekendGreen));
    EXPECT_EQ(image.pixel(monday.topLeft() + QPoint(3, 3)), qRgb(255, 255, 255));
    // The grid's lines at a cell's left and top edge, in the grid colour.
    EXPECT_EQ(image.pixel(monday.left(), monday.center().y()), Rgb(GridBlue));
    EXPECT_EQ(image.pixel(monday.center().x(), monday.top()), Rgb(GridBlue));
    // The day's number is drawn in its cell (its colour, black, inside the cell).
    bool dark = false;
    for (int y = monday.top() + 2; y < monday.bottom() - 1 && !dark; ++y)
        for (int x = monday.left() + 2; x < monday.right() - 1 && !dark; ++x)
            dark = qGray(image.pixel(x, y)) < 100;
    EXPECT_TRUE(dark);
}

TEST(CalendarPictureTest, TheYearShowsTwelveMonthsInTheColumnsOfItsStyle)
{
    TCalendarInfo info = March2026();
    info.CalendarRec.calendarstyle = 4;
    info.CalendarRec.calendaryearvisible = 1;
    info.MonthStyle.monthhorhole = 3;
    info.MonthStyle.monthverthole = 3;
    const std::vector<TCalendarCell> cells = CalendarCells(info, 1200, 900);
    ASSERT_EQ(cells.size(), 1u + 12u * 50u);
    EXPECT_EQ(cells[0].Text, QStringLiteral("2026"));
    auto title = [&](int month) {
        for (const TCalendarCell &c : cells)
            if (c.Kind == mcMonthTitle && c.Month == month)
                return c.Rect;
        return QRect();
    };
    // Four columns: April is right of March, May below January.
    EXPECT_EQ(title(2).top(), title(1).top());
    EXPECT_GT(title(4).left(), title(3).left());
    EXPECT_EQ(title(5).left(), title(1).left());
    EXPECT_GT(title(5).top(), title(1).bottom());
    // Columns first when the months run down.
    info.MonthStyle.monthdirection = 1;
    const std::vector<TCalendarCell> down = CalendarCells(info, 1200, 900);
    auto downTitle = [&](int month) {
        for (const TCalendarCell &c : down)
            if (c.Kind == mcMonthTitle && c.Month == month)
                return c.Rect;
        return QRect();
    };
    EXPECT_EQ(downTitle(2).left(), downTitle(1).left());
    EXPECT_GT(downTitle(2).top(), downTitle(1).bottom());
    EXPECT_GT(downTitle(4).left(), downTitle(3).left());   // three rows: April starts column 2
}

TEST(CalendarPictureTest, TheObjectDrawsItsOverlayFromTheBlockItReads)
{
    TBezierShapes shapes;
    const int r = AddSpecShape(shapes, skRectangle, 10, 10, 600, 400, okCalendar);
    TQvCalendarObject calendar(&shapes);
    calendar.OrigWidthMM = 100.0f;
    calendar.OrigHeightMM = 65.0f;
    calendar.CalendarInfo = March2026();
    TRecordBuffer out;
    calendar.SaveToFile(out.Device(), {}, smTemplateVariants, r);

    TRecordBuffer in(out.Bytes());
    TQvCalendarObject read(&shapes);
    read.LoadFromFile(in.Device(), {}, lmOpen, r);
    ASSERT_FALSE(read.Overlay().IsEmpty());
    EXPECT_EQ(read.Overlay().Width(), 591);
    EXPECT_EQ(read.Overlay().Height(), 384);
    TRecordBuffer again;
    read.SaveToFile(again.Device(), {}, smTemplateVariants, r);
    EXPECT_EQ(again.Bytes(), out.Bytes()) << "the picture changes nothing of the block";

    // Played at its size, the overlay shows the holiday where the cells put it.
    QImage image(591, 384, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        TDc dc(&image);
        read.Overlay().DrawMetaFile(dc, QRect(0, 0, 592, 385));
        dc.Flush();
    }
    const auto cells = CalendarCells(read.CalendarInfo, 591, 384);
    const TCalendarCell *holiday = DayCell(cells, 3, 8);
    ASSERT_TRUE(holiday);
    EXPECT_EQ(image.pixel(holiday->Rect.center().x(), holiday->Rect.top() + 3), Rgb(HolidayRed));

    // Without its own size, nothing is drawn.
    TQvCalendarObject unsized(&shapes);
    EXPECT_TRUE(unsized.GenerateCalendar());
    EXPECT_TRUE(unsized.Overlay().IsEmpty());
}

} // namespace
