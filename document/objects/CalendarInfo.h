#pragma once
// The parameters of a calendar region and their block in the design file: a line count, then
// one counted line "key=value" per parameter, 478 lines in a fixed order. Reading looks every
// parameter up by its key (case-insensitive, first line wins) and gives absent keys defaults.
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

class TObjectReader;
class TObjectWriter;

struct TFontCellInfo {
    int32_t FontSize = 0;    // points
    QString FontName;
    int32_t Color = 0;
    uint8_t Style = 0;       // bit 0 bold, bit 1 italic, bit 2 underline
    int32_t VertAlign = 0;
    int32_t HorAlign = 0;
    uint8_t ShowBgColor = 0;
    int32_t BgColor = 0;
    bool operator==(const TFontCellInfo &) const = default;
};

// The day cells in their stored order.
enum : int {
    mcMonthTitle = 0,
    mcNormal = 1,
    mcWeekend = 2,
    mcHoliday = 3,
    mcWeekdayNames = 4,
    mcWeekendDayNames = 5,
    mcBlank = 6,
    MonthCellCount = 7,
};

struct TMonthStyle {
    int32_t calcfontheight = 0;
    std::array<TFontCellInfo, MonthCellCount> Cells;
    int32_t monthdirection = 0, monthdaysdirection = 0, monthgridcolor = 0;
    uint8_t monthplace = 0;
    std::array<QString, 12> MonthNames;     // never filled or saved
    std::array<QString, 7> WeekdayNames;    // never filled or saved
    int32_t monthverthole = 0, monthhorhole = 0;
    uint8_t monthgrid = 0;
    int32_t monthcweekend = 0;
    uint8_t monthshowminicalendars = 0;
    uint8_t monthshowweekdays = 1;
    bool operator==(const TMonthStyle &) const = default;
};

struct TCalendarRec {
    QString Name1, Name2;    // never filled or saved
    int32_t calendaryear = 0;
    uint8_t calendarstyle = 9;
    int32_t calendarholesize = 0, calendargridcolor = 0, calendargriddelta = 0;
    uint8_t calendaryearplace = 0, calendaryearvisible = 0, canchangecalendarform = 0;
    TFontCellInfo YearFont;  // size, name, colour and style are used
    uint8_t bshownumberframe = 0;
    int32_t weekdaysposition = 1, weekdayssizecx = 0, weekdayssizecy = 0;
    bool operator==(const TCalendarRec &) const = default;
};

struct TCalendarInfo {
    uint8_t valid = 0;       // 1 after the parameters were read completely
    int32_t angle = 0;
    uint8_t btwoweekend = 0;
    int32_t languagesindex = 0;
    int32_t currmonth = 0;
    int64_t callocation = 0;            // low 32 bits x, high 32 bits y: top-left of the overlay
    int64_t rightbottomlocation = 0;    // bottom-right of the overlay
    uint8_t holidays[12][31] = {};      // month 1-12, day 1-31
    TMonthStyle MonthStyle;
    TCalendarRec CalendarRec;
    bool operator==(const TCalendarInfo &) const = default;
};

// A 64-bit point as the calendar stores it.
inline int32_t PointX(int64_t p) { return static_cast<int32_t>(static_cast<uint32_t>(p & 0xFFFFFFFF)); }
inline int32_t PointY(int64_t p) { return static_cast<int32_t>(static_cast<uint32_t>(uint64_t(p) >> 32)); }

// Everything the calendar block holds: the calendar's own size in millimetres (-1 while not
// known), its parameters, and whether the picture object draws its picture as background.
struct TCalendarParams {
    float OrigHeightMM = -1.0f;
    float OrigWidthMM = -1.0f;
    TCalendarInfo Info;
    uint8_t DrawImageBackground = 1;
};

// The 478 lines in the order the writer writes them.
QStringList CalendarParamLines(const TCalendarParams &params);
// Takes the parameters from lines as read. A value that is not an integer stops the reading:
// what was read keeps its new value, the rest keeps the previous one, and valid becomes 0.
// Answers false then.
bool ApplyCalendarParamLines(const QStringList &lines, TCalendarParams &params);

void SaveCalendarParams(TObjectWriter &out, const TCalendarParams &params);
// Reads the block (a negative count or more lines than the file holds throws
// EObjectRecordError) and applies it; false when a value was not a number.
bool LoadCalendarParams(TObjectReader &in, TCalendarParams &params);

// The calendar's size in design pixels from its size in millimetres, when both are known.
bool CalendarSizeFromMM(float widthMM, float heightMM, int &width, int &height);
