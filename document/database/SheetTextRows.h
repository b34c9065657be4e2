#pragma once
// The cells of a sheet of texts only, met row after row and, within a row, column after column
// (a text table as its parser reads it). Each text goes into the block of the region as it
// comes (TSheetRegionWriter), so the current region is made without a table of cells between:
// TSheetCells keeps one for the readers that meet cells of other kinds, or in any order. The
// region, its texts and its bounds are those TSheetCells makes of the same cells.
#include "document/database/SheetCells.h"
#include "document/database/SheetRegionWriter.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class TSheetTextRows {
public:
    TSheetTextRows();
    TSheetTextRows(const TSheetTextRows &) = delete;
    TSheetTextRows &operator=(const TSheetTextRows &) = delete;

    // Room for about this many cells and units of text, taken and never touched.
    void Reserve(size_t cells, size_t units);
    // As TSheetCells's: cells outside the sheet's bounds and empty texts are not kept. Throws
    // ESheetError for a cell before the one set last.
    void SetUtf8(int32_t row, int32_t column, std::string_view text);
    void SetText(int32_t row, int32_t column, const QString &text);

    qsizetype CellCount() const { return qsizetype(FCells.size()); }
    // The current region, once: the cells and texts are taken into it.
    TSheetRegion CurrentRegion();

private:
    bool Take(int32_t row, int32_t column);
    void Add(int32_t column, TSheetRegionWriter::TPiece piece);

    std::shared_ptr<TSheetRegion::TParts> FParts;   // the block; cells and row starts at the end
    std::unique_ptr<TSheetRegionWriter> FWriter;
    std::vector<uint32_t> FRowStart;   // the first cell of each row up to the last one with a cell
    // A cell's length is 0 when its text shows nothing (a UTF-8 byte order mark alone): it
    // bounds the region as a cell, as TSheetCells's does, and is left out of it.
    std::vector<TSheetRegion::TCellText> FCells;
    int32_t FLastRow = -1;
    int32_t FLastColumn = -1;
};
