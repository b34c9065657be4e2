/*
 * Turns calendar parameters into "key=value" lines and back through one table, which ties each key
 * to a pointer to its field and a default. Writing walks the table and prints each field; reading
 * first collects the lines by key, then walks the same table and stores into the fields, so the
 * order of the lines does not matter. Saving and loading wrap the lines in a count followed by
 * counted strings. A key added to the table is thereby both written and read.
 */
#include "document/objects/CalendarInfo.h"

#include "document/records/ObjectRecord.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/Numbers.h"

#include <QDate>
#include <QHash>

#include <variant>
#include <vector>

namespace {

// One flag inside a style byte. Several keys share the byte, so each needs its own mask and is
// written as 0 or 1.
struct TStyleBit {
    uint8_t *Style;
    uint8_t Mask;
};

using TField = std::variant<int32_t *, uint8_t *, int64_t *, QString *, float *, TStyleBit>;

// Field points into the TCalendarParams the table was made from, so the table must not outlive
// that object. Default is in the units of the stored text, which for a float field means
// hundredths; string fields do not use it.
struct TParam {
    QString Key;
    TField Field;
    int64_t Default = 0;
};

// Entry i is the key prefix for Cells[i], so the order has to follow the cell indexes.
const char *const CellPrefixes[MonthCellCount] = {"month", "monthnormal", "monthweekend", "monthholiday",
                                                  "monthweekdays", "monthweekenddays", "monthblank"};

// Every parameter in the writer's order; the last six follow the holidays.
struct TParamTable {
    std::vector<TParam> Params;
    size_t LastSixFrom = 0;
};

TParamTable MakeParamTable(TCalendarParams &p)
{
    TCalendarInfo &c = p.Info;
    TMonthStyle &m = c.MonthStyle;
    TCalendarRec &r = c.CalendarRec;
    TParamTable t;
    auto add = [&](const QString &key, TField field, int64_t def = 0) { t.Params.push_back({key, field, def}); };
    add(QStringLiteral("m_origH_MM"), &p.OrigHeightMM, 6500);
    add(QStringLiteral("m_origW_MM"), &p.OrigWidthMM, 10000);
    add(QStringLiteral("angle"), &c.angle);
    add(QStringLiteral("btwoweekend"), &c.btwoweekend);
    add(QStringLiteral("languagesindex"), &c.languagesindex);
    add(QStringLiteral("currmonth"), &c.currmonth);
    add(QStringLiteral("callocation"), &c.callocation);
    add(QStringLiteral("rightbottomlocation"), &c.rightbottomlocation);
    add(QStringLiteral("monthverthole"), &m.monthverthole, 3);
    add(QStringLiteral("monthhorhole"), &m.monthhorhole, 3);
    add(QStringLiteral("monthgrid"), &m.monthgrid, 1);
    add(QStringLiteral("monthgridcolor"), &m.monthgridcolor, 16711680);
    add(QStringLiteral("monthdaysdirection"), &m.monthdaysdirection);
    add(QStringLiteral("monthcweekend"), &m.monthcweekend, 6);
    add(QStringLiteral("monthdirection"), &m.monthdirection);
    add(QStringLiteral("monthplace"), &m.monthplace, 1);
    add(QStringLiteral("monthshowminicalendars"), &m.monthshowminicalendars);
    add(QStringLiteral("monthshowweekdays"), &m.monthshowweekdays, 1);
    add(QStringLiteral("calcfontheight"), &m.calcfontheight, 12);
    for (int i = 0; i < MonthCellCount; ++i) {
        TFontCellInfo &cell = m.Cells[size_t(i)];
        const QString prefix = QLatin1String(CellPrefixes[i]);
        add(prefix + QStringLiteral("color"), &cell.Color);
        add(prefix + QStringLiteral("fontname"), &cell.FontName);
        add(prefix + QStringLiteral("fontsize"), &cell.FontSize, 12);
        add(prefix + QStringLiteral("fontbold"), TStyleBit{&cell.Style, 1});
        add(prefix + QStringLiteral("fontitalic"), TStyleBit{&cell.Style, 2});
        add(prefix + QStringLiteral("fontunderline"), TStyleBit{&cell.Style, 4});
        add(prefix + QStringLiteral("showbgcolor"), &cell.ShowBgColor);
        add(prefix + QStringLiteral("bgcolor"), &cell.BgColor, 16777215);
        // The title cell has no alignment keys, so its two alignment fields are neither written
        // nor read here.
        if (i != mcMonthTitle) {
            add(prefix + QStringLiteral("alignver"), &cell.VertAlign);
            add(prefix + QStringLiteral("alignhor"), &cell.HorAlign);
        }
    }
    // The default is taken when the table is built: a design without this key gets the year in
    // which it is loaded.
    add(QStringLiteral("calendaryear"), &r.calendaryear, QDate::currentDate().year());
    add(QStringLiteral("calendarstyle"), &r.calendarstyle, 3);
    add(QStringLiteral("calendarholesize"), &r.calendarholesize, 3);
    add(QStringLiteral("calendargridcolor"), &r.calendargridcolor, 16711680);
    add(QStringLiteral("calendargriddelta"), &r.calendargriddelta, 1);
    add(QStringLiteral("calendaryearvisible"), &r.calendaryearvisible, 1);
    add(QStringLiteral("calendaryearplace"), &r.calendaryearplace, 2);
    add(QStringLiteral("calendaryearfontsize"), &r.YearFont.FontSize, 22);
    add(QStringLiteral("calendaryearfontcolor"), &r.YearFont.Color);
    add(QStringLiteral("calendaryearfontname"), &r.YearFont.FontName);
    add(QStringLiteral("calendarfontbold"), TStyleBit{&r.YearFont.Style, 1});
    // The key is spelled with the blank in stored designs.
    add(QStringLiteral("calen darfontitalic"), TStyleBit{&r.YearFont.Style, 2});
    add(QStringLiteral("calendarfontunderline"), TStyleBit{&r.YearFont.Style, 4});
    // Each month gets 31 keys whatever its length, from h1_1 to h12_31, 372 in all.
    for (int month = 1; month <= 12; ++month)
        for (int day = 1; day <= 31; ++day)
            add(QStringLiteral("h%1_%2").arg(month).arg(day), &c.holidays[month - 1][day - 1]);
    // Marks where the holidays end; ApplyCalendarParamLines sets the valid flag on reaching this
    // index.
    t.LastSixFrom = t.Params.size();
    add(QStringLiteral("canchangecalendarform"), &r.canchangecalendarform);
    add(QStringLiteral("bshownumberframe"), &r.bshownumberframe);
    add(QStringLiteral("m_bdrawimagebg"), &p.DrawImageBackground, 1);
    add(QStringLiteral("weekdaysposition"), &r.weekdaysposition, 1);
    add(QStringLiteral("weekdayssizecx"), &r.weekdayssizecx);
    add(QStringLiteral("weekdayssizecy"), &r.weekdayssizecy);
    return t;
}

QString ValueText(const TField &field)
{
    struct {
        QString operator()(int32_t *v) const { return QString::number(*v); }
        QString operator()(uint8_t *v) const { return QString::number(*v); }
        QString operator()(int64_t *v) const { return QString::number(*v); }
        QString operator()(QString *v) const { return *v; }
        // The nearest hundredth: a single-precision size read as hundredths is a hair below
        // most of them (69.07 is 69.0699997), and truncating would shrink it at every save.
        QString operator()(float *v) const { return QString::number(Round(double(*v) * 100)); }
        QString operator()(TStyleBit b) const { return QString::number((*b.Style & b.Mask) ? 1 : 0); }
    } text;
    return std::visit(text, field);
}

// Stores a value (absent: the default) into the field's width; false when it is no integer.
bool StoreValue(const TParam &param, const QString *value)
{
    // Text cannot fail to convert, and an absent string becomes empty rather than taking Default.
    if (std::holds_alternative<QString *>(param.Field)) {
        *std::get<QString *>(param.Field) = value ? *value : QString();
        return true;
    }
    // The conversion comes before any store, so text that is no integer leaves the field as it
    // was.
    qint64 v = param.Default;
    if (value && !TryStrToInt64(*value, v))
        return false;
    struct {
        qint64 V;
        // Keeps the low 32 bits, so a value written as unsigned still fits: 4294967295 is stored
        // as -1.
        void operator()(int32_t *f) const { *f = static_cast<int32_t>(static_cast<uint32_t>(V)); }
        void operator()(uint8_t *f) const { *f = static_cast<uint8_t>(V); }
        void operator()(int64_t *f) const { *f = V; }
        void operator()(QString *) const {}
        // Undoes the hundredths of ValueText: 6907 becomes 69.07, and a default of 6500 becomes
        // 65.
        void operator()(float *f) const { *f = float(double(V) / 100.0); }
        // Changes only the masked bit, so the bold, italic and underline keys can be stored one
        // after another into the same byte.
        void operator()(TStyleBit b) const { *b.Style = V != 0 ? (*b.Style | b.Mask) : (*b.Style & ~b.Mask); }
    } store{v};
    std::visit(store, param.Field);
    return true;
}

}   // namespace

QStringList CalendarParamLines(const TCalendarParams &params)
{
    // The table needs pointers to writable fields, so it is built on a copy; the caller's
    // parameters stay const.
    TCalendarParams copy = params;
    const TParamTable table = MakeParamTable(copy);
    QStringList lines;
    lines.reserve(qsizetype(table.Params.size()));
    for (const TParam &p : table.Params)
        lines.append(p.Key + QLatin1Char('=') + ValueText(p.Field));
    return lines;
}

// Writes straight into params while walking the table. At the first value that is no integer it
// clears valid and returns false, with the fields before that one already changed; a caller that
// needs the old values must keep its own copy.
bool ApplyCalendarParamLines(const QStringList &lines, TCalendarParams &params)
{
    QHash<QString, QString> values;
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // Keys are compared in lower case and the first of several equal keys wins. The split is
        // at the first equals sign, so a value may contain more of them; a line without one is
        // ignored.
        const QString key = line.left(eq).toLower();
        if (!values.contains(key))
            values.insert(key, line.mid(eq + 1));
    }
    const TParamTable table = MakeParamTable(params);
    for (size_t i = 0; i < table.Params.size(); ++i) {
        // From here on the calendar counts as valid, but a bad value among the last six still
        // clears the flag, so a true result goes with valid being 1.
        if (i == table.LastSixFrom)
            params.Info.valid = 1;
        const TParam &p = table.Params[i];
        const auto it = values.constFind(p.Key.toLower());
        // An empty value counts as absent: "monthverthole=" gives the default 3, just as leaving
        // the line out does.
        const bool present = it != values.constEnd() && !it->isEmpty();
        if (!StoreValue(p, present ? &*it : nullptr)) {
            params.Info.valid = 0;
            return false;
        }
    }
    return true;
}

void SaveCalendarParams(TObjectWriter &out, const TCalendarParams &params)
{
    const QStringList lines = CalendarParamLines(params);
    out.Int32(static_cast<int32_t>(lines.size()));
    for (const QString &line : lines)
        out.CountedString(line);
}

bool LoadCalendarParams(TObjectReader &in, TCalendarParams &params)
{
    const int32_t n = in.Int32();
    // The count comes from the stream, so it is checked here before it bounds the loop. With a
    // count of 0 there are no lines and the parameters take their defaults.
    in.RequireRoom(n, 4, "calendar line count");
    QStringList lines;
    for (int32_t i = 0; i < n; ++i)
        lines.append(in.CountedString());
    return ApplyCalendarParamLines(lines, params);
}

bool CalendarSizeFromMM(float widthMM, float heightMM, int &width, int &height)
{
    // A size of -1 in either direction means there is none: the result is false and width and
    // height are left untouched. Comparing exactly works because -1 has an exact float
    // representation.
    if (widthMM == -1.0f || heightMM == -1.0f)
        return false;
    width = MmToDesignPixels(widthMM);
    height = MmToDesignPixels(heightMM);
    return true;
}
