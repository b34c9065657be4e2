/*
 * Collects worksheet cells as compact entries and turns the block around A1 into a region of
 * texts. The setters append to one cell list, with texts kept in side tables that the entries
 * point into. Asking for the region first sorts the list, lets the last cell set at a place win
 * and turns marked numbers into dates; then it finds the region's bounds and writes its cells row
 * by row, either into memory or to an output. The steps after the sort rely on that order, and
 * shared strings must be filled in by then.
 */
#include "document/database/SheetCells.h"

#include "document/database/SheetError.h"
#include "document/database/SheetRegionWriter.h"

#include <QDate>
#include <QLocale>
#include <QStringDecoder>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <charconv>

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
    // The binary search relies on rising columns within a row, which FromParts checks and the
    // writer gets from the sorted cells.
    const TCellText *at = std::lower_bound(begin, end, column,
                                           [](const TCellText &cell, int32_t c) { return cell.Column() < c; });
    return at != end && at->Column() == column ? TextOf(*at).toString() : QString();
}

TSheetRegion TSheetRegion::FromParts(int32_t rows, int32_t columns, std::shared_ptr<const void> keep,
                                     std::span<const uint32_t> rowStarts, std::span<const TCellText> cells,
                                     std::span<const char16_t> block)
{
    const auto refuse = [] { throw ESheetError("the workbook cannot be read"); };
    if (rows < 0 || rows > TSheetCells::MaxRows || columns < 0 || columns > TSheetCells::MaxColumns)
        refuse();
    // A region without rows must come with no columns and no cells. It is answered here with a
    // default region, so its row starts are not looked at and keep is not held.
    if (rows == 0) {
        if (!cells.empty() || columns != 0)
            refuse();
        return {};
    }
    // The size is compared first: with at least one row it proves two or more entries, so front()
    // and back() are not called on an empty span.
    if (rowStarts.size() != size_t(rows) + 1 || rowStarts.front() != 0 || rowStarts.back() != cells.size())
        refuse();
    for (size_t r = 0; r + 1 < rowStarts.size(); ++r) {
        if (rowStarts[r] > rowStarts[r + 1])
            refuse();
        for (uint32_t k = rowStarts[r]; k < rowStarts[r + 1]; ++k) {
            const TCellText &cell = cells[k];
            if (cell.Column() >= columns || (k > rowStarts[r] && cell.Column() <= cells[k - 1].Column()))
                refuse();
            // The offset is tested before the subtraction, which is unsigned and would wrap for an
            // offset past the block's end. Adding offset and length in 32 bits instead could
            // overflow.
            if (cell.Length() == 0 || cell.Length() > uint32_t(TSheetCells::MaxCellText) || cell.Offset > block.size() ||
                block.size() - cell.Offset < cell.Length())
                refuse();
        }
    }
    return Over(rows, columns, std::move(keep), rowStarts, cells, block);
}

TSheetRegion TSheetRegion::Adopting(int32_t rows, int32_t columns, std::shared_ptr<const TParts> parts)
{
    // The reference names the parts themselves, not the pointer, so it stays valid when the
    // pointer is moved into the region in the same call that reads the three arrays.
    const TParts &kept = *parts;
    return Over(rows, columns, std::move(parts), kept.RowStart, kept.Cells, kept.Block);
}

TSheetRegion TSheetRegion::Over(int32_t rows, int32_t columns, std::shared_ptr<const void> keep,
                                std::span<const uint32_t> rowStarts, std::span<const TCellText> cells,
                                std::span<const char16_t> block)
{
    TSheetRegion region;
    region.Rows = rows;
    region.Columns = columns;
    region.FKeep = std::move(keep);
    region.FRowStart = rowStarts;
    region.FCells = cells;
    region.FBlock = block;
    return region;
}

// ---------------------------------------------------------------- texts of values

QString TSheetCells::NumberText(double value)
{
    return NumberText(value, NumberLocale());
}

QLocale TSheetCells::NumberLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

QString TSheetCells::NumberText(double value, const QLocale &locale)
{
    if (!std::isfinite(value))
        return {};
    // Whole numbers below 2^53 convert to qint64 exactly, so 3.0 becomes "3". Larger ones and
    // fractions take the shortest form that reads back, which may use an exponent.
    if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0)
        return QString::number(qint64(value));
    return locale.toString(value, 'g', QLocale::FloatingPointShortest);
}

QString TSheetCells::DateText(double serial, TSheetDateSystem system)
{
    // A serial outside the accepted range is shown as a plain number, so -1 gives "-1"; an
    // infinite or NaN one gives an empty text.
    if (!std::isfinite(serial) || serial < 0 || serial > 3e6)
        return NumberText(serial);
    // This must be decided before the serial is shifted below: 0.5 is noon without a date, but
    // becomes 1.5 or 1462.5 and would then look like a date with a time.
    const bool timeOnly = serial < 1;   // a time of day without a date
    // In the 1900 system serial 1 becomes 2, which is 1 January 1900 counted from the origin, and
    // 59 becomes 60, 28 February. Serial 61 needs no shift and is 1 March.
    if (system == TSheetDateSystem::Days1904)
        serial += DaysFrom1904Origin;
    else if (serial < 60)
        serial += 1;   // before the 1900 system's missing 29 February
    qint64 days = qint64(std::floor(serial));
    qint64 ms = std::llround((serial - double(days)) * MillisecondsPerDay);
    // Rounding can reach a full day, as for a fraction of 0.9999999999. That is no valid time of
    // day, so it becomes midnight of the next day.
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

void TSheetCells::Push(const TCell &cell)
{
    // The list counts as sorted only while places strictly rise. A repeated place clears the flag
    // too, as SortCells returns early on a sorted list and would otherwise leave both cells in.
    if (!FCells.empty()) {
        const TCell &last = FCells.back();
        if (cell.Row < last.Row || (cell.Row == last.Row && cell.Column <= last.Column))
            FSorted = false;
    }
    FCells.push_back(cell);
}

void TSheetCells::AddNumber(int32_t row, int32_t column, TKind kind, double number, TSheetDateSystem system)
{
    TCell cell{uint32_t(row), uint16_t(column), kind, system, {}};
    cell.Value.Number = number;
    Push(cell);
}

void TSheetCells::AddPiece(int32_t row, int32_t column, TKind kind, uint32_t text, uint32_t length)
{
    TCell cell{uint32_t(row), uint16_t(column), kind, TSheetDateSystem::Days1900, {}};
    cell.Value.Piece = {text, length};
    Push(cell);
}

void TSheetCells::SetUtf8(int32_t row, int32_t column, std::string_view text)
{
    if (text.empty() || !Inside(row, column))
        return;
    // A UTF-16 unit takes at most three bytes of UTF-8, so this many bytes still hold more than
    // MaxCellText units. A character split by this cut lies beyond that limit.
    text = text.substr(0, std::min<size_t>(text.size(), 4 * MaxCellText));
    // Cells store offsets into FUtf8 in 32 bits, so the buffer must not grow past what they can
    // address.
    if (FUtf8.size() + text.size() > UINT32_MAX)
        throw ESheetError("the sheet holds too much to import");
    const uint32_t offset = uint32_t(FUtf8.size());
    FUtf8.append(text);
    AddPiece(row, column, ckUtf8, offset, uint32_t(text.size()));
}

void TSheetCells::SetText(int32_t row, int32_t column, const QString &text)
{
    if (text.isEmpty() || !Inside(row, column))
        return;
    FTexts.push_back(CutText(text));
    AddPiece(row, column, ckText, uint32_t(FTexts.size() - 1));
}

void TSheetCells::SetShared(int32_t row, int32_t column, uint32_t index)
{
    // The index is not checked here, so a reader may set cells before it fills Shared. The bounds
    // check comes when the text is needed.
    if (Inside(row, column))
        AddPiece(row, column, ckShared, index);
}

void TSheetCells::SetNumber(int32_t row, int32_t column, double value)
{
    if (Inside(row, column))
        AddNumber(row, column, ckNumber, value);
}

void TSheetCells::SetDate(int32_t row, int32_t column, double serial)
{
    if (!Inside(row, column))
        return;
    // The date system is stamped on the cell now, so SetDateSystem has to come before SetDate.
    // Numbers marked by MarkDate get theirs only when the region is sought.
    AddNumber(row, column, ckDate, serial, FDateSystem);
}

void TSheetCells::MarkDate(int32_t row, int32_t column)
{
    // With the row in the high half, sorted keys run by row and then by column. FindRegion builds
    // the same key to look a cell up.
    if (Inside(row, column))
        FDated.push_back((uint64_t(row) << 32) | uint32_t(column));
}

void TSheetCells::TakeOver(const TSheetCells &other)
{
    // The system only ever switches to 1904 here; another sheet with the 1900 system leaves this
    // one's setting alone.
    if (other.FDateSystem == TSheetDateSystem::Days1904)
        FDateSystem = TSheetDateSystem::Days1904;
    for (const TCell &cell : other.FCells) {
        const int32_t row = int32_t(cell.Row), column = cell.Column;
        switch (cell.Kind) {
        case ckText:
            // Texts are stored anew because the entry's index or offset refers to the other
            // sheet's tables. Numbers, dates and booleans carry their value and system within the
            // entry, so they are pushed unchanged.
            SetText(row, column, other.FTexts[cell.Value.Piece.Text]);
            break;
        case ckUtf8:
            SetUtf8(row, column, std::string_view(other.FUtf8).substr(cell.Value.Piece.Text, cell.Value.Piece.Length));
            break;
        case ckShared:
            // The shared string is copied as UTF-8, since this sheet's Shared is a different
            // table. An index past the end adds no cell.
            if (cell.Value.Piece.Text < other.Shared.size())
                SetUtf8(row, column, other.Shared[cell.Value.Piece.Text]);
            break;
        case ckNumber:
        case ckDate:
        case ckBool:
            Push(cell);
            break;
        }
    }
    for (const uint64_t dated : other.FDated)
        FDated.push_back(dated);
}

void TSheetCells::SetBool(int32_t row, int32_t column, bool value)
{
    if (Inside(row, column))
        AddNumber(row, column, ckBool, value ? 1 : 0);
}

void TSheetCells::SetDateTime(int32_t row, int32_t column, int year, int month, int day, int hour, int minute,
                              double second)
{
    double serial = 0;
    // The cell takes the default 1900 system even in a 1904 workbook, because DateTimeSerial
    // counts that way. A date that does not exist sets no cell.
    if (Inside(row, column) && DateTimeSerial(year, month, day, hour, minute, second, serial))
        AddNumber(row, column, ckDate, serial);
}

bool TSheetCells::DateTimeSerial(int year, int month, int day, int hour, int minute, double second, double &serial)
{
    const QDate date(year, month, day);
    if (!date.isValid())
        return false;
    // Noon on 1 January 1900 is 2.5 days after the origin and is stored as 1.5; DateText adds the
    // day back. Only the date is validated, so hour 24 simply adds a day.
    serial = double(SerialOrigin().daysTo(date)) + (hour * 3600 + minute * 60 + second) / 86400.0;
    // Kept as a serial of the 1900 system from March 1900 on, whatever the workbook's system.
    if (serial < 61)
        serial -= 1;
    return true;
}

void TSheetCells::SortCells()
{
    if (FSorted)
        return;
    // The sort must be stable: cells at one place keep the order in which they were set, and the
    // pass below lets the later one overwrite the earlier.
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

// The cells' region through the writer, each shared string written once for all the cells that
// show it.
class TSheetCells::TRegionWriter : public TSheetRegionWriter {
public:
    TRegionWriter(const TSheetCells &cells, TSheetRegion::TParts &parts, TRegionOutput *output)
        : TSheetRegionWriter(parts, output), FSheet(cells), FParts(parts), FSharedAt(cells.Shared.size(), Unset)
    {
    }

    // The cells of the rows up to lastRow and the columns up to lastColumn, and the row starts.
    void WriteRows(int32_t lastRow, int32_t lastColumn)
    {
        // There is one entry more than there are rows. Each row's count goes one place further on,
        // and the running sum then makes starts of them: counts 2, 0, 1 stand as 0, 2, 0, 1 and
        // become 0, 2, 2, 3. An empty row has equal start and end.
        FParts.RowStart.assign(size_t(lastRow) + 2, 0);
        for (const TCell &cell : FSheet.FCells) {
            // Cells are in row order, so the first one below the region ends the work.
            if (cell.Row > uint32_t(lastRow))
                break;
            // Cells to the right of the region are passed over, and a cell is counted only when
            // AddCell reports true, which keeps the row starts in step with the cells written.
            if (cell.Column <= lastColumn && AddCell(cell.Column, PieceOf(cell)))
                ++FParts.RowStart[cell.Row + 1];
            FlushWhenFull();
        }
        Flush();
        for (size_t r = 1; r < FParts.RowStart.size(); ++r)
            FParts.RowStart[r] += FParts.RowStart[r - 1];
    }

private:
    static constexpr TPiece Unset{UINT32_MAX, 0};

    TPiece PieceOf(const TCell &cell)
    {
        switch (cell.Kind) {
        case ckText:
            return Text(FSheet.FTexts[cell.Value.Piece.Text]);
        case ckUtf8:
            return Utf8(std::string_view(FSheet.FUtf8).substr(cell.Value.Piece.Text, cell.Value.Piece.Length));
        case ckShared: {
            const uint32_t index = cell.Value.Piece.Text;
            if (index >= FSharedAt.size())
                return {};
            // The first cell to show a shared string writes it and later ones reuse its piece, so
            // ten cells with index 3 put the text in the block once.
            if (FSharedAt[index].Offset == Unset.Offset)
                FSharedAt[index] = Utf8(FSheet.Shared[index]);
            return FSharedAt[index];
        }
        case ckNumber:
            return Number(cell.Value.Number);
        case ckDate:
            return Date(cell.Value.Number, cell.System);
        case ckBool:
            return Short(cell.Value.Number != 0 ? std::u16string_view(u"TRUE") : std::u16string_view(u"FALSE"));
        }
        return {};
    }

    const TSheetCells &FSheet;
    TSheetRegion::TParts &FParts;
    std::vector<TPiece> FSharedAt;   // piece of each shared string once written
};

namespace {

bool Contains(const std::vector<uint64_t> &sorted, uint64_t key)
{
    return std::binary_search(sorted.begin(), sorted.end(), key);
}

}   // namespace

size_t TSheetCells::RegionCellCount(int32_t lastRow, int32_t lastColumn) const
{
    size_t cells = 0;
    for (const TCell &cell : FCells) {
        if (cell.Row > uint32_t(lastRow))
            break;
        if (cell.Column <= lastColumn)
            ++cells;
    }
    return cells;
}

// At least the units of the region's texts: room taken for them at once, as growing the block
// step by step would copy it and touch twice the memory. Room that stays unused is never touched.
size_t TSheetCells::RegionUnitsAtMost(int32_t lastRow, int32_t lastColumn) const
{
    // Decoding UTF-8 never yields more UTF-16 units than it has bytes, so byte counts serve as an
    // upper bound. Texts outside the region are counted as well, which only makes the bound
    // looser.
    size_t units = FUtf8.size();
    for (const TCell &cell : FCells) {
        if (cell.Row > uint32_t(lastRow))
            break;
        if (cell.Column <= lastColumn && (cell.Kind == ckNumber || cell.Kind == ckDate || cell.Kind == ckBool))
            units += 32;
    }
    for (const QString &text : FTexts)
        units += size_t(text.size());
    for (const std::string &text : Shared)
        units += text.size();
    return units;
}

void TSheetCells::Reserve(size_t cells, size_t utf8Bytes)
{
    // The cap limits what a huge declared count can reserve: 2^23 cells of 16 bytes are 128 MiB.
    // More cells can still be added, as the vector then grows by itself.
    FCells.reserve(std::min(cells, MaxReservedCells));
    FUtf8.reserve(std::min(utf8Bytes, size_t(UINT32_MAX)));
}

bool TSheetCells::FindRegion(int32_t &lastRow, int32_t &lastColumn)
{
    SortCells();
    std::sort(FDated.begin(), FDated.end());
    // Marks are applied only now, so it does not matter whether MarkDate or SetNumber came first.
    // Marks on texts, booleans or places without a cell change nothing.
    if (!FDated.empty())
        for (TCell &cell : FCells)
            if (cell.Kind == ckNumber && Contains(FDated, (uint64_t(cell.Row) << 32) | cell.Column)) {
                cell.Kind = ckDate;
                cell.System = FDateSystem;
            }
    if (FCells.empty())
        return false;

    // A row's first column is found by a cursor that only moves on, as the region grows one row
    // down at a time.
    size_t next = 0;    // first cell not yet marked
    size_t rowAt = 0;   // first cell of the row last asked for, or of the rows after it
    // With cells at A1, B2 and D1 the region grows to row 2, because B2 touches A1 diagonally, and
    // then to column B. Column C is empty, so it ends at B2 and leaves D1 out.
    RegionEnd(
        [&](uint32_t row) -> int32_t {
            // The cursor stops at the row asked for, as RegionEnd may ask for it again once the
            // region is wider. The value for an empty row exceeds lastColumn + 1 for every
            // possible column, so such a row never joins.
            while (rowAt < FCells.size() && FCells[rowAt].Row < row)
                ++rowAt;
            return rowAt < FCells.size() && FCells[rowAt].Row == row ? FCells[rowAt].Column : MaxColumns + 1;
        },
        [&](uint32_t row, std::vector<bool> &occupied) {
            while (next < FCells.size() && FCells[next].Row <= row)
                occupied[FCells[next++].Column] = true;
        },
        lastRow, lastColumn);
    return true;
}

TSheetRegion TSheetCells::CurrentRegion()
{
    int32_t lastRow = 0;
    int32_t lastColumn = 0;
    if (!FindRegion(lastRow, lastColumn))
        return {};
    auto parts = std::make_shared<TSheetRegion::TParts>();
    parts->Cells.reserve(RegionCellCount(lastRow, lastColumn));
    parts->Block.reserve(std::min(RegionUnitsAtMost(lastRow, lastColumn), TRegionWriter::MaxBlock));
    TRegionWriter(*this, *parts, nullptr).WriteRows(lastRow, lastColumn);
    // FindRegion is true once the sheet has a cell anywhere. With a single cell at C5 the region
    // is A1 alone and holds nothing, which is returned as an empty region.
    if (parts->Cells.empty())
        return {};
    return TSheetRegion::Adopting(lastRow + 1, lastColumn + 1, std::move(parts));
}

void TSheetCells::WriteCurrentRegion(TRegionOutput &output)
{
    int32_t lastRow = 0;
    int32_t lastColumn = 0;
    if (!FindRegion(lastRow, lastColumn)) {
        // An empty sheet still gets its Begin and End, so the output sees a complete sequence with
        // zero rows.
        output.Begin(0, 0, 0);
        output.End({});
        return;
    }
    // Room for the cells of the region's rows: more than it takes only when cells lie beside the
    // region, and room left over is never written.
    const auto below = std::partition_point(FCells.begin(), FCells.end(),
                                            [lastRow](const TCell &cell) { return cell.Row <= uint32_t(lastRow); });
    output.Begin(lastRow + 1, lastColumn + 1, size_t(below - FCells.begin()));
    TSheetRegion::TParts chunk;
    TRegionWriter(*this, chunk, &output).WriteRows(lastRow, lastColumn);
    // The row starts can go out only last, since WriteRows turns its counts into starts after the
    // final cell.
    output.End(chunk.RowStart);
}
