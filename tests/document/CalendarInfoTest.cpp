// The calendar block: the 478 lines in the writer's order, reading back, defaults, style bits
// from their own keys, and a value that is no number.
#include "ObjectTestSupport.h"

#include "document/objects/CalendarInfo.h"
#include "document/records/ObjectRecord.h"

#include <QDate>

namespace {

// A calendar whose every field has a value of its own.
TCalendarParams FilledCalendar()
{
    TCalendarParams p;
    p.OrigHeightMM = 65.5f;
    p.OrigWidthMM = 100.25f;
    p.DrawImageBackground = 0;
    TCalendarInfo &c = p.Info;
    c.angle = 90;
    c.btwoweekend = 1;
    c.languagesindex = 3;
    c.currmonth = 11;
    c.callocation = (int64_t(40) << 32) | 20;
    // Packed points hold y in the upper 32 bits and x in the lower. The uint32_t cast keeps the
    // sign of -5 from spreading into the upper half and wiping out y = 300.
    c.rightbottomlocation = (int64_t(300) << 32) | uint32_t(-5);
    for (int m = 0; m < 12; ++m)
        for (int d = 0; d < 31; ++d)
            c.holidays[m][d] = uint8_t((m * 31 + d) % 3 == 0);
    c.holidays[1][29] = 1;   // February 30
    TMonthStyle &s = c.MonthStyle;
    s.calcfontheight = 14;
    for (int i = 0; i < MonthCellCount; ++i) {
        TFontCellInfo &cell = s.Cells[size_t(i)];
        cell.FontSize = 8 + i;
        cell.FontName = QStringLiteral("Face %1").arg(i);
        cell.Color = 0x010101 * (i + 1);
        cell.Style = uint8_t(i % 8);
        cell.VertAlign = i == mcMonthTitle ? 0 : i;
        cell.HorAlign = i == mcMonthTitle ? 0 : 10 + i;
        cell.ShowBgColor = uint8_t(i % 2);
        cell.BgColor = 0x100000 + i;
    }
    s.monthdirection = 1;
    s.monthdaysdirection = 2;
    s.monthgridcolor = 255;
    s.monthplace = 4;
    s.monthverthole = 5;
    s.monthhorhole = 6;
    s.monthgrid = 0;
    s.monthcweekend = 5;
    s.monthshowminicalendars = 1;
    s.monthshowweekdays = 0;
    TCalendarRec &r = c.CalendarRec;
    r.calendaryear = 2031;
    r.calendarstyle = 7;
    r.calendarholesize = 4;
    r.calendargridcolor = 65280;
    r.calendargriddelta = 2;
    r.calendaryearplace = 3;
    r.calendaryearvisible = 0;
    r.canchangecalendarform = 1;
    r.YearFont.FontSize = 30;
    r.YearFont.FontName = QStringLiteral("Arial");
    r.YearFont.Color = 128;
    r.YearFont.Style = 2;   // italic: the key with the blank
    r.bshownumberframe = 1;
    r.weekdaysposition = 2;
    r.weekdayssizecx = 40;
    r.weekdayssizecy = 20;
    c.valid = 1;
    return p;
}

TEST(CalendarInfoTest, WritesItsLinesInOrder)
{
    const QStringList lines = CalendarParamLines(FilledCalendar());
    // 100 settings, 12 x 31 = 372 holiday flags and 6 trailing lines make 478. A key added or
    // moved shifts the fixed positions checked below.
    ASSERT_EQ(lines.size(), 478);
    EXPECT_EQ(lines[0], QStringLiteral("m_origH_MM=6550"));
    EXPECT_EQ(lines[1], QStringLiteral("m_origW_MM=10025"));
    EXPECT_EQ(lines[6], QStringLiteral("callocation=171798691860"));
    EXPECT_EQ(lines[8], QStringLiteral("monthverthole=5"));
    EXPECT_EQ(lines[18], QStringLiteral("calcfontheight=14"));
    EXPECT_EQ(lines[19], QStringLiteral("monthcolor=65793"));
    EXPECT_EQ(lines[26], QStringLiteral("monthbgcolor=1048576"));
    EXPECT_EQ(lines[27], QStringLiteral("monthnormalcolor=131586"));
    EXPECT_EQ(lines[35], QStringLiteral("monthnormalalignver=1"));
    EXPECT_EQ(lines[36], QStringLiteral("monthnormalalignhor=11"));
    EXPECT_EQ(lines[86], QStringLiteral("monthblankalignhor=16"));
    EXPECT_EQ(lines[87], QStringLiteral("calendaryear=2031"));
    EXPECT_EQ(lines[97], QStringLiteral("calendarfontbold=0"));
    // The blank inside this key belongs to the stored format and is compared as it stands.
    EXPECT_EQ(lines[98], QStringLiteral("calen darfontitalic=1"));
    EXPECT_EQ(lines[99], QStringLiteral("calendarfontunderline=0"));
    EXPECT_EQ(lines[100], QStringLiteral("h1_1=1"));
    // A flag's position is 100 + 31 x month + day, both counted from 0, while the key counts from
    // 1. Each month has 31 flags, so February 30 has one too.
    EXPECT_EQ(lines[100 + 31 + 29], QStringLiteral("h2_30=1"));
    EXPECT_EQ(lines[471], QStringLiteral("h12_31=0"));
    EXPECT_EQ(lines.mid(472), (QStringList{"canchangecalendarform=1", "bshownumberframe=1", "m_bdrawimagebg=0",
                                           "weekdaysposition=2", "weekdayssizecx=40", "weekdayssizecy=20"}));
    EXPECT_TRUE(lines.contains(QStringLiteral("monthholidaybgcolor=1048579")));
    EXPECT_TRUE(lines.contains(QStringLiteral("monthweekdaysalignver=4")));
    EXPECT_TRUE(lines.contains(QStringLiteral("monthweekdaysalignhor=14")));
}

TEST(CalendarInfoTest, BlockReadsBackEqual)
{
    const TCalendarParams written = FilledCalendar();
    TRecordBuffer out;
    {
        TObjectWriter w(out.Device());
        SaveCalendarParams(w, written);
    }
    TRecordBuffer in(out.Bytes());
    TObjectReader r(in.Device());
    TCalendarParams read;
    EXPECT_TRUE(LoadCalendarParams(r, read));
    // The reader must use up the block exactly, or whatever follows it in a record would be read
    // from the wrong place.
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(read.Info, written.Info);
    // The two sizes and DrawImageBackground lie outside Info, so the comparison of Info does not
    // cover them.
    EXPECT_FLOAT_EQ(read.OrigHeightMM, 65.5f);
    EXPECT_FLOAT_EQ(read.OrigWidthMM, 100.25f);
    EXPECT_EQ(read.DrawImageBackground, 0);
    EXPECT_EQ(CalendarParamLines(read), CalendarParamLines(written));
}

TEST(CalendarInfoTest, SizesInHundredthsStayTheSameThroughSaves)
{
    TCalendarParams p;
    for (const char *value : {"6907", "1", "-100", "12345", "99999"}) {
        // The text holds whole hundredths, the field a float in millimetres. Converting back by
        // cutting off instead of rounding could lose a hundredth per save, so three rounds must
        // give the same text.
        ASSERT_TRUE(ApplyCalendarParamLines({QStringLiteral("m_origH_MM=") + value}, p));
        for (int save = 0; save < 3; ++save) {
            const QStringList lines = CalendarParamLines(p);
            EXPECT_EQ(lines[0], QStringLiteral("m_origH_MM=") + value);
            ASSERT_TRUE(ApplyCalendarParamLines(lines, p));
        }
    }
}

TEST(CalendarInfoTest, EmptyBlockGivesTheDefaults)
{
    TRecordBuffer in(TBytes().I32(0));
    TObjectReader r(in.Device());
    // Starting from filled parameters shows that absent keys replace old values with defaults
    // instead of leaving them alone.
    TCalendarParams p = FilledCalendar();
    EXPECT_TRUE(LoadCalendarParams(r, p));
    EXPECT_EQ(p.Info.valid, 1);
    EXPECT_FLOAT_EQ(p.OrigHeightMM, 65.0f);
    EXPECT_FLOAT_EQ(p.OrigWidthMM, 100.0f);
    EXPECT_EQ(p.Info.CalendarRec.calendaryear, QDate::currentDate().year());
    EXPECT_EQ(p.Info.CalendarRec.calendarstyle, 3);
    EXPECT_EQ(p.Info.MonthStyle.monthgridcolor, 16711680);
    EXPECT_EQ(p.Info.CalendarRec.calendargridcolor, 16711680);
    EXPECT_EQ(p.Info.MonthStyle.monthcweekend, 6);
    EXPECT_EQ(p.Info.MonthStyle.Cells[mcHoliday].FontSize, 12);
    EXPECT_EQ(p.Info.MonthStyle.Cells[mcHoliday].BgColor, 16777215);
    EXPECT_TRUE(p.Info.MonthStyle.Cells[mcHoliday].FontName.isEmpty());
    EXPECT_EQ(p.Info.MonthStyle.Cells[mcHoliday].Style, 0);
    EXPECT_EQ(p.Info.CalendarRec.YearFont.FontSize, 22);
    EXPECT_EQ(p.Info.CalendarRec.weekdaysposition, 1);
    EXPECT_EQ(p.DrawImageBackground, 1);
    EXPECT_EQ(p.Info.angle, 0);
    EXPECT_EQ(p.Info.holidays[1][29], 0);
}

TEST(CalendarInfoTest, KeysAreFoundByNameAndStylesByTheirOwnKeys)
{
    TCalendarParams p = FilledCalendar();
    // Letter case in a key is ignored, $7E0 is hexadecimal for 2016, the line without an equals
    // sign is passed over, and italic=5 sets style bit 2 as 1 would. -4294967296 is -1 in the
    // upper 32 bits and 0 in the lower, hence y -1 and x 0.
    const QStringList lines = {
        "MONTHWEEKDAYSFONTBOLD=1",   "monthweekdaysfontitalic=0", "monthweekenddaysfontitalic=5",
        "monthweekendalignver=3",    "monthweekendalignver=9",    "monthnormalfontname=Times New Roman",
        "monthnormalfontsize=",      "calendaryear=$7E0",         "garbage",
        "h2_30=1",                   "rightbottomlocation=-4294967296",
    };
    EXPECT_TRUE(ApplyCalendarParamLines(lines, p));
    const TMonthStyle &s = p.Info.MonthStyle;
    EXPECT_EQ(s.Cells[mcWeekdayNames].Style, 1);
    EXPECT_EQ(s.Cells[mcWeekendDayNames].Style, 2);
    EXPECT_EQ(s.Cells[mcWeekend].VertAlign, 3);   // the first line of a key counts
    EXPECT_EQ(s.Cells[mcWeekend].HorAlign, 0);    // absent
    EXPECT_EQ(s.Cells[mcNormal].FontName, QStringLiteral("Times New Roman"));
    EXPECT_EQ(s.Cells[mcNormal].FontSize, 12);    // empty counts as absent
    EXPECT_EQ(p.Info.CalendarRec.calendaryear, 2016);
    EXPECT_EQ(p.Info.holidays[1][29], 1);
    EXPECT_EQ(PointX(p.Info.rightbottomlocation), 0);
    EXPECT_EQ(PointY(p.Info.rightbottomlocation), -1);
    // Values go into the field's width.
    EXPECT_TRUE(ApplyCalendarParamLines({"monthplace=257", "angle=4294967386"}, p));
    EXPECT_EQ(p.Info.MonthStyle.monthplace, 1);
    EXPECT_EQ(p.Info.angle, 90);
}

TEST(CalendarInfoTest, ValueThatIsNoNumberStopsTheReading)
{
    TCalendarParams p = FilledCalendar();
    // Fields are set one after another in a fixed order, and reading stops at the first bad value
    // without undoing what came before. The partial result is marked by valid = 0 and the false
    // return.
    EXPECT_FALSE(ApplyCalendarParamLines({"angle=45", "monthgrid=1", "monthgridcolor=red", "calendaryear=1999"}, p));
    EXPECT_EQ(p.Info.valid, 0);
    EXPECT_EQ(p.Info.angle, 45);                        // read before the bad value
    EXPECT_EQ(p.Info.MonthStyle.monthverthole, 3);      // absent before it: its default
    EXPECT_EQ(p.Info.MonthStyle.monthgrid, 1);
    EXPECT_EQ(p.Info.MonthStyle.monthgridcolor, 255);   // the bad one keeps its value
    EXPECT_EQ(p.Info.CalendarRec.calendaryear, 2031);   // after it: unchanged

    TCalendarParams late = FilledCalendar();
    // weekdaysposition is handled before weekdayssizecx, so its absent key has already replaced 2
    // by the default 1 when the bad value stops the reading.
    EXPECT_FALSE(ApplyCalendarParamLines({"weekdayssizecx=wide"}, late));
    EXPECT_EQ(late.Info.valid, 0);
    EXPECT_EQ(late.Info.CalendarRec.weekdaysposition, 1);
}

TEST(CalendarInfoTest, DamagedBlocksThrow)
{
    // In turn: a negative line count, a count far beyond the data, two lines announced with one
    // present, and a string length of 1000 with 7 bytes behind it.
    const QByteArray cases[] = {TBytes().I32(-1), TBytes().I32(2147483647), TBytes().I32(2).Str("angle=1"),
                                TBytes().I32(1).I32(1000).Raw("angle=1")};
    for (const QByteArray &bytes : cases) {
        TRecordBuffer in(bytes);
        TObjectReader r(in.Device());
        TCalendarParams p;
        EXPECT_THROW(LoadCalendarParams(r, p), EObjectRecordError);
    }
}

TEST(CalendarInfoTest, SizeFromMillimetres)
{
    int w = 0, h = 0;
    EXPECT_TRUE(CalendarSizeFromMM(100.0f, 65.0f, w, h));
    // Both results fit 150 pixels per inch rounded to the nearest: 100 / 25.4 x 150 = 590.55 and
    // 65 / 25.4 x 150 = 383.86. Cutting off would give 590 and 383.
    EXPECT_EQ(w, 591);
    EXPECT_EQ(h, 384);
    EXPECT_FALSE(CalendarSizeFromMM(-1.0f, 65.0f, w, h));
}

}   // namespace
