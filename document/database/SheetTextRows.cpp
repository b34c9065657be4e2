/*
 * Gathers texts arriving in rising row and column order into a sheet's current region. Take checks
 * each text's place and opens its row, the writer converts the text into the block, and Add
 * records its piece. CurrentRegion then finds the bounds, packs the cells inside them and gives
 * the block away.
 */
#include "document/database/SheetTextRows.h"

#include "document/database/SheetError.h"

#include <algorithm>

namespace {

// Limits only the room asked for up front: past 8388608 cells the vector grows as usual.
constexpr size_t MaxReservedCells = size_t(1) << 23;

}   // namespace

TSheetTextRows::TSheetTextRows()
    : FParts(std::make_shared<TSheetRegion::TParts>()), FWriter(std::make_unique<TSheetRegionWriter>(*FParts, nullptr))
{
}

void TSheetTextRows::Reserve(size_t cells, size_t units)
{
    FCells.reserve(std::min(cells, MaxReservedCells));
    FParts->Block.reserve(std::min(units, TSheetRegionWriter::MaxBlock));
}

// Whether a cell at this place is kept; the places must rise.
bool TSheetTextRows::Take(int32_t row, int32_t column)
{
    if (row < 0 || row >= TSheetCells::MaxRows || column < 0 || column >= TSheetCells::MaxColumns)
        return false;
    if (!FWriter || row < FLastRow || (row == FLastRow && column <= FLastColumn))
        throw ESheetError("the sheet cannot be read");
    FLastRow = row;
    FLastColumn = column;
    // Runs before the cell is added, so the size is that cell's index. Skipped rows get it too and
    // read as empty: with two cells in row 0 and the next in row 3, the starts become 0, 2, 2, 2.
    if (FRowStart.size() <= size_t(row))
        FRowStart.resize(size_t(row) + 1, uint32_t(FCells.size()));
    return true;
}

void TSheetTextRows::Add(int32_t column, TSheetRegionWriter::TPiece piece)
{
    FCells.push_back(TSheetRegion::TCellText::Make(column, piece.Offset, piece.Length));
}

void TSheetTextRows::SetUtf8(int32_t row, int32_t column, std::string_view text)
{
    if (!text.empty() && Take(row, column))
        Add(column, FWriter->Utf8(text.substr(0, std::min<size_t>(text.size(), 4 * TSheetCells::MaxCellText))));
}

void TSheetTextRows::SetText(int32_t row, int32_t column, const QString &text)
{
    if (!text.isEmpty() && Take(row, column))
        Add(column, FWriter->Text(text));
}

TSheetRegion TSheetTextRows::CurrentRegion()
{
    if (FCells.empty() || !FWriter)
        return {};
    const auto rowEnd = [this](size_t row) {
        return row + 1 < FRowStart.size() ? FRowStart[row + 1] : uint32_t(FCells.size());
    };
    int32_t lastRow = 0;
    int32_t lastColumn = 0;
    size_t next = 0;   // first cell not yet marked
    TSheetCells::RegionEnd(
        [&](uint32_t row) -> int32_t {
            // Columns rise within a row, so its first cell is its leftmost; an empty row answers
            // with a column past the sheet's last.
            return row < FRowStart.size() && FRowStart[row] < rowEnd(row) ? FCells[FRowStart[row]].Column()
                                                                            : TSheetCells::MaxColumns + 1;
        },
        [&](uint32_t row, std::vector<bool> &occupied) {
            const size_t end = row < FRowStart.size() ? rowEnd(row) : FCells.size();
            for (; next < end; ++next)
                occupied[size_t(FCells[next].Column())] = true;
        },
        lastRow, lastColumn);

    // The region's cells taken forward in place: those of its rows and columns that show text.
    TSheetRegion::TParts &parts = *FParts;
    parts.RowStart.assign(size_t(lastRow) + 2, 0);
    size_t kept = 0;
    for (size_t row = 0; row <= size_t(lastRow); ++row) {
        parts.RowStart[row] = uint32_t(kept);
        if (row >= FRowStart.size())
            continue;
        // kept never passes k, so no cell is overwritten before it is read.
        for (size_t k = FRowStart[row]; k < rowEnd(row); ++k)
            if (FCells[k].Column() <= lastColumn && FCells[k].Length() > 0)
                FCells[kept++] = FCells[k];
    }
    parts.RowStart[size_t(lastRow) + 1] = uint32_t(kept);
    FCells.resize(kept);
    parts.Cells = std::move(FCells);
    FCells = {};
    FRowStart = {};
    // The writer refers to the parts, so it goes before they are handed on; without it Take throws
    // for any later cell within the sheet's bounds.
    FWriter.reset();
    if (kept == 0)
        return {};
    return TSheetRegion::Adopting(lastRow + 1, lastColumn + 1, std::move(FParts));
}
