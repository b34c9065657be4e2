#include "document/database/XlsSheetReader.h"

#include "document/database/SheetCells.h"
#include "document/database/SheetRegionWriter.h"
#include "document/database/SheetError.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <freexl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// An anonymous file in memory holding the bytes, reachable by a path while it is open.
class TMemoryFile {
public:
    explicit TMemoryFile(const QByteArray &bytes)
    {
        FHandle = memfd_create("tessaro-sheet", MFD_CLOEXEC);
        if (FHandle < 0)
            throw ESheetError("no memory file for the workbook");
        qsizetype written = 0;
        while (written < bytes.size()) {
            const ssize_t n = write(FHandle, bytes.constData() + written, size_t(bytes.size() - written));
            if (n <= 0) {
                close(FHandle);
                throw ESheetError("no memory file for the workbook");
            }
            written += n;
        }
    }
    ~TMemoryFile() { close(FHandle); }
    TMemoryFile(const TMemoryFile &) = delete;
    TMemoryFile &operator=(const TMemoryFile &) = delete;
    std::string Path() const { return DescriptorPath(FHandle); }

private:
    int FHandle = -1;
};

class TWorkbook {
public:
    explicit TWorkbook(const std::string &path)
    {
        if (freexl_open(path.c_str(), &FHandle) != FREEXL_OK) {
            freexl_close(FHandle);
            throw ESheetError("the workbook cannot be read");
        }
    }
    ~TWorkbook() { freexl_close(FHandle); }
    TWorkbook(const TWorkbook &) = delete;
    TWorkbook &operator=(const TWorkbook &) = delete;
    const void *Handle() const { return FHandle; }

private:
    const void *FHandle = nullptr;
};

// A date, a date and time or a time as libfreexl writes them ("YYYY-MM-DD", "YYYY-MM-DD
// HH:MM:SS", "HH:MM:SS"): a day serial as the other readers keep dates, a time as the locale's
// short time; a text of another form is taken as it stands.
struct TDateValue {
    enum TKind { None, Day, ShortTime, Raw } Kind = None;
    double Serial = 0;
    QString Time;
};

TDateValue DateValueOf(unsigned char type, const char *text)
{
    TDateValue value;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (type == FREEXL_CELL_TIME) {
        if (std::sscanf(text, "%d:%d:%d", &hour, &minute, &second) == 3) {
            value.Time = QLocale().toString(QTime(hour, minute, second), QLocale::ShortFormat);
            if (!value.Time.isEmpty())
                value.Kind = TDateValue::ShortTime;
        }
        return value;
    }
    const int parts = std::sscanf(text, "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
    if (parts == 3 || parts == 6) {
        if (TSheetCells::DateTimeSerial(year, month, day, hour, minute, second, value.Serial))
            value.Kind = TDateValue::Day;
    } else if (*text) {
        value.Kind = TDateValue::Raw;
    }
    return value;
}

bool IsDate(const FreeXL_CellValue &cell)
{
    return cell.type == FREEXL_CELL_DATE || cell.type == FREEXL_CELL_DATETIME || cell.type == FREEXL_CELL_TIME;
}

// Whether the cell is one of the sheet's (numbers, texts that are not empty, dates), as the
// current region counts cells: one that shows no text still bounds it.
bool IsCell(const FreeXL_CellValue &cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT:
    case FREEXL_CELL_DOUBLE:
        return true;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return cell.value.text_value && *cell.value.text_value;
    default:
        return IsDate(cell) && cell.value.text_value &&
               DateValueOf(cell.type, cell.value.text_value).Kind != TDateValue::None;
    }
}

// A text as a cell keeps it: no more than four bytes for each character a cell holds.
std::string_view CellUtf8(const char *text)
{
    const std::string_view whole(text);
    return whole.substr(0, std::min<size_t>(whole.size(), 4 * size_t(TSheetCells::MaxCellText)));
}

// libfreexl hands out each string of the workbook's shared table at one address for as long as
// the workbook is open: a cell showing one finds the piece of the region's block that its first
// cell wrote, so its text is converted once for all the cells that show it. The address is all a
// cell asks for: the text itself, wherever libfreexl left it in memory, is read only once.
class TSharedTexts {
public:
    explicit TSharedTexts(TSheetRegionWriter &writer) : FWriter(writer), FSlots(1024) {}
    // The text's first slot, asked for before PieceOf needs it.
    void Prefetch(const char *text) const { __builtin_prefetch(&FSlots[SlotOf(text)]); }
    TSheetRegionWriter::TPiece PieceOf(const char *text)
    {
        for (size_t at = SlotOf(text);; at = (at + 1) & (FSlots.size() - 1)) {
            TSlot &slot = FSlots[at];
            if (slot.Text == text)
                return slot.Piece;
            if (!slot.Text)
                return Add(slot, text);
        }
    }

private:
    // An open table keyed by the address: a cell of text asks it once, so it must cost little.
    struct TSlot {
        const char *Text = nullptr;
        TSheetRegionWriter::TPiece Piece;
    };
    size_t SlotOf(const char *text) const
    {
        return size_t((uint64_t(reinterpret_cast<uintptr_t>(text)) * 0x9E3779B97F4A7C15ull) >> 32) & (FSlots.size() - 1);
    }
    TSheetRegionWriter::TPiece Add(TSlot &slot, const char *text)
    {
        slot = {text, FWriter.Utf8(CellUtf8(text))};
        const TSheetRegionWriter::TPiece piece = slot.Piece;
        if (++FUsed * 4 > FSlots.size() * 3)
            Grow();
        return piece;
    }
    void Grow()
    {
        std::vector<TSlot> old(FSlots.size() * 2);
        old.swap(FSlots);
        for (const TSlot &slot : old) {
            if (!slot.Text)
                continue;
            size_t at = SlotOf(slot.Text);
            while (FSlots[at].Text)
                at = (at + 1) & (FSlots.size() - 1);
            FSlots[at] = slot;
        }
    }

    TSheetRegionWriter &FWriter;
    // A power of two, never more than three quarters full: small enough to stay in the cache
    // while every text cell asks it, with few steps to a slot.
    std::vector<TSlot> FSlots;
    size_t FUsed = 0;
};

TSheetRegionWriter::TPiece PieceOf(TSheetRegionWriter &writer, TSharedTexts &shared, const FreeXL_CellValue &cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT:
        return writer.Number(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return writer.Number(cell.value.double_value);
    case FREEXL_CELL_TEXT:
        return cell.value.text_value ? writer.Utf8(CellUtf8(cell.value.text_value)) : TSheetRegionWriter::TPiece();
    case FREEXL_CELL_SST_TEXT:
        return cell.value.text_value ? shared.PieceOf(cell.value.text_value) : TSheetRegionWriter::TPiece();
    default:
        break;
    }
    if (!IsDate(cell) || !cell.value.text_value)
        return {};
    const TDateValue date = DateValueOf(cell.type, cell.value.text_value);
    switch (date.Kind) {
    case TDateValue::Day:
        return writer.Date(date.Serial, TSheetDateSystem::Days1900);
    case TDateValue::ShortTime:
        return writer.Text(date.Time);
    case TDateValue::Raw:
        return writer.Utf8(CellUtf8(cell.value.text_value));
    case TDateValue::None:
        break;
    }
    return {};
}

// The first worksheet's grid as libfreexl holds it once the workbook is open.
class TGrid {
public:
    explicit TGrid(const void *book) : FBook(book)
    {
        unsigned int sheets = 0;
        if (freexl_get_info(book, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0 ||
            freexl_select_active_worksheet(book, 0) != FREEXL_OK)
            throw ESheetError("the workbook has no worksheet");
        if (freexl_worksheet_dimensions(book, &FRows, &FColumns) != FREEXL_OK)
            throw ESheetError("the worksheet cannot be read");
        // Cells past the sheet's bounds are none of its own.
        FRows = std::min<unsigned int>(FRows, TSheetCells::MaxRows);
        FColumns = std::min<unsigned short>(FColumns, TSheetCells::MaxColumns);
    }
    int32_t Rows() const { return int32_t(FRows); }
    int32_t Columns() const { return FColumns; }
    void Get(int32_t row, int32_t column, FreeXL_CellValue &cell) const
    {
        if (freexl_get_cell_value(FBook, unsigned(row), (unsigned short)(column), &cell) != FREEXL_OK)
            throw ESheetError("the worksheet cannot be read");
    }
    bool IsCellAt(int32_t row, int32_t column) const
    {
        FreeXL_CellValue cell;
        Get(row, column, cell);
        return IsCell(cell);
    }

private:
    const void *FBook;
    unsigned int FRows = 0;
    unsigned short FColumns = 0;
};

// The current region's last row and column (as TSheetCells finds it), asking the grid only for
// the cells that decide it: the region grows down while the next row has a cell at most one
// column right of it, and right while the next column has one in its rows or the row below. A
// column once known to hold a cell is not asked again, and a row only until its first cell.
void FindRegion(const TGrid &grid, int32_t &lastRow, int32_t &lastColumn)
{
    std::vector<bool> occupied(size_t(grid.Columns()) + 1, false);
    int32_t taken = 0;   // rows taken into the occupancy
    const auto takeRowsUpTo = [&](int32_t row) {
        for (; taken <= row && taken < grid.Rows(); ++taken)
            for (int32_t c = 0; c < grid.Columns(); ++c)
                if (!occupied[size_t(c)] && grid.IsCellAt(taken, c))
                    occupied[size_t(c)] = true;
    };
    const auto hasCellUpTo = [&](int32_t row, int32_t column) {
        for (int32_t c = 0; c <= std::min(column, grid.Columns() - 1); ++c)
            if (grid.IsCellAt(row, c))
                return true;
        return false;
    };
    lastRow = 0;
    lastColumn = 0;
    takeRowsUpTo(1);
    for (bool grew = true; grew;) {
        grew = false;
        if (lastRow + 1 < grid.Rows() && hasCellUpTo(lastRow + 1, lastColumn + 1)) {
            ++lastRow;
            takeRowsUpTo(lastRow + 1);
            grew = true;
        }
        if (lastColumn + 1 < grid.Columns() && occupied[size_t(lastColumn + 1)]) {
            ++lastColumn;
            grew = true;
        }
    }
}

// The current region of the first worksheet, written straight from libfreexl's grid.
void WriteFirstWorksheetRegion(const std::string &path, TSheetCells::TRegionOutput &output)
{
    const TWorkbook book(path);
    const TGrid grid(book.Handle());
    int32_t lastRow = 0;
    int32_t lastColumn = 0;
    FindRegion(grid, lastRow, lastColumn);
    const int32_t columns = lastColumn + 1;
    const size_t total = size_t(lastRow + 1) * size_t(columns);
    output.Begin(lastRow + 1, columns, total);
    TSheetRegion::TParts chunk;
    TSheetRegionWriter writer(chunk, &output);
    TSharedTexts shared(writer);
    std::vector<uint32_t> rowStarts;
    rowStarts.reserve(size_t(lastRow) + 2);
    rowStarts.push_back(0);
    // The grid is taken a stretch of cells at a time, and the table's slots of their shared
    // strings are fetched ahead: the slots lie all over the table, and waiting for each in turn
    // would take longer than the rest of the reading.
    constexpr size_t Stretch = 64;
    FreeXL_CellValue stretch[Stretch];
    for (size_t first = 0; first < total; first += Stretch) {
        const size_t count = std::min(Stretch, total - first);
        int32_t r = int32_t(first / size_t(columns));
        int32_t c = int32_t(first % size_t(columns));
        for (size_t k = 0; k < count; ++k) {
            grid.Get(r, c, stretch[k]);
            if (stretch[k].type == FREEXL_CELL_SST_TEXT && stretch[k].value.text_value)
                shared.Prefetch(stretch[k].value.text_value);
            if (++c == columns) {
                c = 0;
                ++r;
            }
        }
        c = int32_t(first % size_t(columns));
        for (size_t k = 0; k < count; ++k) {
            writer.AddCell(c, PieceOf(writer, shared, stretch[k]));
            writer.FlushWhenFull();
            if (++c == columns) {
                c = 0;
                rowStarts.push_back(uint32_t(writer.CellCount()));
            }
        }
    }
    writer.Flush();
    output.End(rowStarts);
}

}   // namespace

void WriteXlsRegion(const QByteArray &bytes, TSheetCells::TRegionOutput &output)
{
    const TMemoryFile file(bytes);
    WriteFirstWorksheetRegion(file.Path(), output);
}

void WriteXlsFileRegion(int fd, TSheetCells::TRegionOutput &output)
{
    struct stat file {};
    if (fstat(fd, &file) != 0 || !S_ISREG(file.st_mode))
        throw ESheetError("the spreadsheet file cannot be read");
    WriteFirstWorksheetRegion(DescriptorPath(fd), output);
}
