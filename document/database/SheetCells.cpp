#include "document/database/SheetCells.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace {

// Day serials are kept as days since 30 December 1899, the origin that makes the 1900 system's
// serials right from March 1900 on.
const QDate &SerialOrigin()
{
    static const QDate origin(1899, 12, 30);
    return origin;
}

constexpr double DaysFrom1904Origin = 1462;   // 1 January 1904 as a serial of the 1900 system
constexpr qint64 MillisecondsPerDay = 86400000;

}   // namespace

// ---------------------------------------------------------------- the region

QString TSheetRegion::Text(int32_t row, int32_t column) const
{
    if (row < 0 || row >= Rows || column < 0 || column >= Columns)
        return {};
    const TCellText *begin = RowBegin(row);
    const TCellText *end = RowEnd(row);
    const TCellText *at = std::lower_bound(begin, end, column,
                                           [](const TCellText &cell, int32_t c) { return cell.Column < c; });
    return at != end && at->Column == column ? at->Text : QString();
}

const TSheetRegion::TCellText *TSheetRegion::RowBegin(int32_t row) const
{
    return FCells.data() + FRowStart[size_t(row)];
}

const TSheetRegion::TCellText *TSheetRegion::RowEnd(int32_t row) const
{
    return FCells.data() + FRowStart[size_t(row) + 1];
}

// ---------------------------------------------------------------- texts of values

QString TSheetCells::NumberText(double value)
{
    if (!std::isfinite(value))
        return {};
    if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0)
        return QString::number(qint64(value));
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', QLocale::FloatingPointShortest);
}

QString TSheetCells::DateText(double serial, TSheetDateSystem system)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 3e6)
        return NumberText(serial);
    const bool timeOnly = serial < 1;   // a time of day without a date
    if (system == TSheetDateSystem::Days1904)
        serial += DaysFrom1904Origin;
    else if (serial < 60)
        serial += 1;   // before the 1900 system's missing 29 February
    qint64 days = qint64(std::floor(serial));
    qint64 ms = std::llround((serial - double(days)) * MillisecondsPerDay);
    if (ms >= MillisecondsPerDay) {
        ++days;
        ms -= MillisecondsPerDay;
    }
    const QLocale locale;
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(ms));
    if (timeOnly)
        return locale.toString(time, QLocale::ShortFormat);
    QString text = locale.toString(SerialOrigin().addDays(days), QLocale::ShortFormat);
    if (ms > 0)
        text += u' ' + locale.toString(time, QLocale::ShortFormat);
    return text;
}

QString TSheetCells::CutText(QString text)
{
    if (text.size() > MaxCellText) {
        qsizetype cut = MaxCellText;
        if (text.at(cut - 1).isHighSurrogate())
            --cut;   // never half a character
        text.truncate(cut);
    }
    return text;
}

// ---------------------------------------------------------------- cells

bool TSheetCells::Inside(int32_t row, int32_t column) const
{
    return row >= 0 && row < MaxRows && column >= 0 && column < MaxColumns;
}

void TSheetCells::Add(int32_t row, int32_t column, TKind kind, uint32_t text, double number)
{
    if (!FCells.empty()) {
        const TCell &last = FCells.back();
        if (uint32_t(row) < last.Row || (uint32_t(row) == last.Row && uint16_t(column) <= last.Column))
            FSorted = false;
    }
    FCells.push_back({uint32_t(row), uint16_t(column), kind, text, number});
}

void TSheetCells::SetUtf8(int32_t row, int32_t column, std::string_view text)
{
    if (!text.empty() && Inside(row, column))
        SetText(row, column, QString::fromUtf8(text.data(), qsizetype(std::min<size_t>(text.size(), 4 * MaxCellText))));
}

void TSheetCells::SetText(int32_t row, int32_t column, const QString &text)
{
    if (text.isEmpty() || !Inside(row, column))
        return;
    FTexts.push_back(CutText(text));
    Add(row, column, ckText, uint32_t(FTexts.size() - 1), 0);
}

void TSheetCells::SetShared(int32_t row, int32_t column, uint32_t index)
{
    if (Inside(row, column))
        Add(row, column, ckShared, index, 0);
}

void TSheetCells::SetNumber(int32_t row, int32_t column, double value)
{
    if (Inside(row, column))
        Add(row, column, ckNumber, 0, value);
}

void TSheetCells::SetDate(int32_t row, int32_t column, double serial)
{
    if (!Inside(row, column))
        return;
    Add(row, column, ckDate, uint32_t(FDateSystem), serial);
}

void TSheetCells::MarkDate(int32_t row, int32_t column)
{
    if (Inside(row, column))
        FDated.push_back((uint64_t(row) << 32) | uint32_t(column));
}

void TSheetCells::SetBool(int32_t row, int32_t column, bool value)
{
    if (Inside(row, column))
        Add(row, column, ckBool, 0, value ? 1 : 0);
}

void TSheetCells::SetDateTime(int32_t row, int32_t column, int year, int month, int day, int hour, int minute,
                              double second)
{
    if (!Inside(row, column))
        return;
    const QDate date(year, month, day);
    if (!date.isValid())
        return;
    const double serial = double(SerialOrigin().daysTo(date)) + (hour * 3600 + minute * 60 + second) / 86400.0;
    // Kept as a serial of the 1900 system from March 1900 on, whatever the workbook's system.
    Add(row, column, ckDate, uint32_t(TSheetDateSystem::Days1900), serial < 61 ? serial - 1 : serial);
}

QString TSheetCells::TextOf(const TCell &cell) const
{
    switch (cell.Kind) {
    case ckText:
        return FTexts[cell.Text];
    case ckShared:
        return cell.Text < Shared.size()
                   ? CutText(QString::fromUtf8(Shared[cell.Text].data(),
                                               qsizetype(std::min<size_t>(Shared[cell.Text].size(), 4 * MaxCellText))))
                   : QString();
    case ckNumber:
        return NumberText(cell.Number);
    case ckDate:
        return DateText(cell.Number, TSheetDateSystem(cell.Text));
    case ckBool:
        return cell.Number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    }
    return {};
}

void TSheetCells::SortCells()
{
    if (FSorted)
        return;
    std::stable_sort(FCells.begin(), FCells.end(), [](const TCell &a, const TCell &b) {
        return a.Row != b.Row ? a.Row < b.Row : a.Column < b.Column;
    });
    // Of cells at one place the last one set counts.
    std::vector<TCell> unique;
    unique.reserve(FCells.size());
    for (const TCell &cell : FCells) {
        if (!unique.empty() && unique.back().Row == cell.Row && unique.back().Column == cell.Column)
            unique.back() = cell;
        else
            unique.push_back(cell);
    }
    FCells.swap(unique);
    FSorted = true;
}

namespace {

bool Contains(const std::vector<uint64_t> &sorted, uint64_t key)
{
    return std::binary_search(sorted.begin(), sorted.end(), key);
}

}   // namespace

TSheetRegion TSheetCells::CurrentRegion()
{
    SortCells();
    std::sort(FDated.begin(), FDated.end());
    if (!FDated.empty())
        for (TCell &cell : FCells)
            if (cell.Kind == ckNumber && Contains(FDated, (uint64_t(cell.Row) << 32) | cell.Column)) {
                cell.Kind = ckDate;
                cell.Text = uint32_t(FDateSystem);
            }
    TSheetRegion region;
    if (FCells.empty())
        return region;

    // The column occupancy of the rows up to the one below the region; a row's first column is
    // found by a search, as the region grows one row down at a time.
    std::vector<bool> occupied(size_t(MaxColumns) + 1, false);
    size_t next = 0;   // first cell not yet taken into the occupancy
    auto firstColumnOf = [&](uint32_t row) -> int32_t {
        const auto at = std::lower_bound(FCells.begin(), FCells.end(), row,
                                         [](const TCell &cell, uint32_t r) { return cell.Row < r; });
        return at != FCells.end() && at->Row == row ? at->Column : MaxColumns + 1;
    };
    auto takeRowsUpTo = [&](uint32_t row) {
        while (next < FCells.size() && FCells[next].Row <= row)
            occupied[FCells[next++].Column] = true;
    };

    int32_t lastRow = 0;
    int32_t lastColumn = 0;
    takeRowsUpTo(1);
    for (bool grew = true; grew;) {
        grew = false;
        if (lastRow + 1 < MaxRows && firstColumnOf(uint32_t(lastRow + 1)) <= lastColumn + 1) {
            ++lastRow;
            takeRowsUpTo(uint32_t(lastRow + 1));
            grew = true;
        }
        if (lastColumn + 1 < MaxColumns && occupied[size_t(lastColumn + 1)]) {
            ++lastColumn;
            grew = true;
        }
    }

    region.Rows = lastRow + 1;
    region.Columns = lastColumn + 1;
    region.FRowStart.assign(size_t(region.Rows) + 1, 0);
    for (const TCell &cell : FCells) {
        if (cell.Row > uint32_t(lastRow))
            break;
        if (cell.Column > lastColumn)
            continue;
        QString text = TextOf(cell);
        if (text.isEmpty())
            continue;
        region.FCells.push_back({cell.Column, std::move(text)});
        ++region.FRowStart[cell.Row + 1];
    }
    for (size_t r = 1; r < region.FRowStart.size(); ++r)
        region.FRowStart[r] += region.FRowStart[r - 1];
    if (region.FCells.empty())
        region = TSheetRegion();
    return region;
}
