#include "document/database/XlsSheetReader.h"

#include "document/database/SheetCells.h"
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

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS", as libfreexl writes dates and times.
void SetDateText(TSheetCells &cells, int row, int column, unsigned char type, const char *text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (type == FREEXL_CELL_TIME) {
        if (std::sscanf(text, "%d:%d:%d", &hour, &minute, &second) == 3)
            cells.SetText(row, column, QLocale().toString(QTime(hour, minute, second), QLocale::ShortFormat));
        return;
    }
    const int parts = std::sscanf(text, "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
    if (parts == 3 || parts == 6)
        cells.SetDateTime(row, column, year, month, day, hour, minute, second);
    else
        cells.SetUtf8(row, column, text);
}

// libfreexl hands out each string of the workbook's shared table at one address for as long as
// the workbook is open: a cell showing one is kept as that shared string, so its text is copied
// and converted once for all the cells that show it. The address is all a cell asks for: the
// text itself, wherever libfreexl left it in memory, is read only once.
class TSharedTexts {
public:
    explicit TSharedTexts(TSheetCells &cells) : FCells(cells), FSlots(1024) {}
    // The index a text of the table has among the cells' shared strings, or Empty for an empty
    // one (an empty text is no cell).
    static constexpr uint32_t Empty = UINT32_MAX;
    // The text's first slot, asked for before IndexOf needs it.
    void Prefetch(const char *text) const { __builtin_prefetch(&FSlots[SlotOf(text)]); }
    uint32_t IndexOf(const char *text)
    {
        for (size_t at = SlotOf(text);; at = (at + 1) & (FSlots.size() - 1)) {
            TSlot &slot = FSlots[at];
            if (slot.Text == text)
                return slot.Index;
            if (!slot.Text)
                return Add(slot, text);
        }
    }

private:
    // An open table keyed by the address: a cell of text asks it once, so it must cost little.
    struct TSlot {
        const char *Text = nullptr;
        uint32_t Index = 0;
    };
    size_t SlotOf(const char *text) const
    {
        return size_t((uint64_t(reinterpret_cast<uintptr_t>(text)) * 0x9E3779B97F4A7C15ull) >> 32) & (FSlots.size() - 1);
    }
    uint32_t Add(TSlot &slot, const char *text)
    {
        const std::string_view whole(text);
        if (whole.empty()) {
            slot = {text, Empty};
            return Grown(Empty);
        }
        slot = {text, uint32_t(FCells.Shared.size())};
        FCells.Shared.emplace_back(whole.substr(0, std::min<size_t>(whole.size(), 4 * TSheetCells::MaxCellText)));
        return Grown(uint32_t(FCells.Shared.size() - 1));
    }
    uint32_t Grown(uint32_t index)
    {
        if (++FUsed * 4 > FSlots.size() * 3)
            Grow();
        return index;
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

    TSheetCells &FCells;
    // A power of two, never more than three quarters full: small enough to stay in the cache
    // while every text cell asks it, with few steps to a slot.
    std::vector<TSlot> FSlots;
    size_t FUsed = 0;
};

void SetCell(TSheetCells &cells, TSharedTexts &shared, int row, int column, const FreeXL_CellValue &cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT:
        cells.SetNumber(row, column, cell.value.int_value);
        break;
    case FREEXL_CELL_DOUBLE:
        cells.SetNumber(row, column, cell.value.double_value);
        break;
    case FREEXL_CELL_TEXT:
        if (cell.value.text_value)
            cells.SetUtf8(row, column, cell.value.text_value);
        break;
    case FREEXL_CELL_SST_TEXT:
        if (cell.value.text_value) {
            const uint32_t index = shared.IndexOf(cell.value.text_value);
            if (index != TSharedTexts::Empty)
                cells.SetShared(row, column, index);
        }
        break;
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        if (cell.value.text_value)
            SetDateText(cells, row, column, cell.type, cell.value.text_value);
        break;
    default:
        break;
    }
}

void ReadFirstWorksheet(const std::string &path, size_t fileBytes, TSheetCells &cells)
{
    const TWorkbook book(path);
    unsigned int sheets = 0;
    if (freexl_get_info(book.Handle(), FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0 ||
        freexl_select_active_worksheet(book.Handle(), 0) != FREEXL_OK)
        throw ESheetError("the workbook has no worksheet");
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(book.Handle(), &rows, &columns) != FREEXL_OK)
        throw ESheetError("the worksheet cannot be read");
    rows = std::min<unsigned int>(rows, TSheetCells::MaxRows);
    cells.Reserve(size_t(rows) * columns, fileBytes);
    TSharedTexts shared(cells);
    // The grid is taken a stretch of cells at a time, and the table's slots of their shared
    // strings are fetched ahead: the slots lie all over the table, and waiting for each in turn
    // would take longer than the rest of the reading.
    constexpr size_t Stretch = 64;
    FreeXL_CellValue stretch[Stretch];
    const size_t total = size_t(rows) * columns;
    for (size_t first = 0; first < total; first += Stretch) {
        const size_t count = std::min(Stretch, total - first);
        unsigned int r = unsigned(first / columns);
        unsigned short c = (unsigned short)(first % columns);
        for (size_t k = 0; k < count; ++k) {
            if (freexl_get_cell_value(book.Handle(), r, c, &stretch[k]) != FREEXL_OK)
                throw ESheetError("the worksheet cannot be read");
            if (stretch[k].type == FREEXL_CELL_SST_TEXT && stretch[k].value.text_value)
                shared.Prefetch(stretch[k].value.text_value);
            if (++c == columns) {
                c = 0;
                ++r;
            }
        }
        r = unsigned(first / columns);
        c = (unsigned short)(first % columns);
        for (size_t k = 0; k < count; ++k) {
            SetCell(cells, shared, int(r), c, stretch[k]);
            if (++c == columns) {
                c = 0;
                ++r;
            }
        }
    }
}

}   // namespace

void ReadXlsSheet(const QByteArray &bytes, TSheetCells &cells)
{
    const TMemoryFile file(bytes);
    ReadFirstWorksheet(file.Path(), size_t(bytes.size()), cells);
}

void ReadXlsSheetFile(int fd, TSheetCells &cells)
{
    struct stat file {};
    if (fstat(fd, &file) != 0 || !S_ISREG(file.st_mode))
        throw ESheetError("the spreadsheet file cannot be read");
    ReadFirstWorksheet(DescriptorPath(fd), size_t(file.st_size), cells);
}
