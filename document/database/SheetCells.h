#pragma once
// The cells of the first worksheet of a spreadsheet as its reader meets them, kept sparse (memory
// follows the cells present, not the size a file declares), and the current region around A1
// that the import takes: the smallest block holding A1 whose surrounding ring of cells is empty.
//
// A cell keeps its kind and raw value; its text is made only for the cells of the region:
//   number   an integer without fraction, else the shortest form that reads back, with the
//            default locale's decimal separator and no group separators;
//   date     the default locale's short date (and short time when the value has one), from the
//            day serial in the 1900 or the 1904 date system;
//   boolean  "TRUE" or "FALSE";
//   text     as it stands, cut at MaxCellText characters.
#include <QLocale>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class TSheetDateSystem : uint8_t { Days1900, Days1904 };

// The current region: Rows x Columns cells from A1, with the texts of the cells present. All
// texts lie in one block of UTF-16 units (cells of one shared string share their piece), so a
// region of a million cells is three arrays, not a million strings.
class TSheetRegion {
public:
    int32_t Rows = 0;
    int32_t Columns = 0;

    // 0-based within the region; "" for an empty cell or one outside it.
    QString Text(int32_t row, int32_t column) const;
    // The cells present in a row, in column order: their column and their piece of the block,
    // in eight bytes (a column below 16,384 and a length up to 32,767 share one word).
    struct TCellText {
        uint32_t Offset;
        uint32_t ColumnAndLength;
        static constexpr TCellText Make(int32_t column, uint32_t offset, uint32_t length)
        {
            return {offset, (uint32_t(column) << LengthBits) | (length & LengthMask)};
        }
        int32_t Column() const { return int32_t(ColumnAndLength >> LengthBits); }
        uint32_t Length() const { return ColumnAndLength & LengthMask; }
        static constexpr int LengthBits = 15;
        static constexpr uint32_t LengthMask = (uint32_t(1) << LengthBits) - 1;
    };
    const TCellText *RowBegin(int32_t row) const { return FCells.data() + FRowStart[size_t(row)]; }
    const TCellText *RowEnd(int32_t row) const { return FCells.data() + FRowStart[size_t(row) + 1]; }
    QStringView TextOf(const TCellText &cell) const
    {
        return QStringView(FBlock.data() + cell.Offset, qsizetype(cell.Length()));
    }
    qsizetype CellCount() const { return qsizetype(FCells.size()); }

    // The parts as they are kept, for handing a region from one process to another.
    std::span<const uint32_t> RowStarts() const { return FRowStart; }
    std::span<const TCellText> Cells() const { return FCells; }
    std::span<const char16_t> Block() const { return FBlock; }
    // A region over such parts, which keep stays holding (memory handed over by another
    // process); throws ESheetError unless they fit together: rows and columns within the sheet's
    // bounds, cells of a row in rising columns inside the region, every piece inside the block,
    // no text empty or longer than a cell holds.
    static TSheetRegion FromParts(int32_t rows, int32_t columns, std::shared_ptr<const void> keep,
                                  std::span<const uint32_t> rowStarts, std::span<const TCellText> cells,
                                  std::span<const char16_t> block);

    // The parts a region is made of while it is written (TSheetRegionWriter).
    struct TParts {
        std::vector<uint32_t> RowStart;   // Rows + 1 offsets into Cells
        std::vector<TCellText> Cells;
        std::vector<char16_t> Block;
    };

private:
    friend class TSheetCells;
    friend class TSheetTextRows;
    // A region of rows x columns over parts written whole, which it keeps.
    static TSheetRegion Adopting(int32_t rows, int32_t columns, std::shared_ptr<const TParts> parts);
    // A region over the spans, unchecked, keep holding what they lie in.
    static TSheetRegion Over(int32_t rows, int32_t columns, std::shared_ptr<const void> keep,
                             std::span<const uint32_t> rowStarts, std::span<const TCellText> cells,
                             std::span<const char16_t> block);

    // Copies of a region share its parts, which never change once made.
    std::shared_ptr<const void> FKeep;
    std::span<const uint32_t> FRowStart;
    std::span<const TCellText> FCells;
    std::span<const char16_t> FBlock;
};

class TSheetCells {
public:
    static constexpr int32_t MaxRows = 1048576;
    static constexpr int32_t MaxColumns = 16384;
    static constexpr int32_t MaxCellText = 32767;

    // Cells outside MaxRows x MaxColumns, and empty texts, are not kept. A later cell at the
    // same place replaces the earlier one.
    void SetUtf8(int32_t row, int32_t column, std::string_view text);
    void SetText(int32_t row, int32_t column, const QString &text);
    // A text of a table the reader fills (the shared strings of a workbook), by its index.
    void SetShared(int32_t row, int32_t column, uint32_t index);
    void SetNumber(int32_t row, int32_t column, double value);
    void SetDate(int32_t row, int32_t column, double serial);
    void SetBool(int32_t row, int32_t column, bool value);
    void SetDateTime(int32_t row, int32_t column, int year, int month, int day, int hour, int minute,
                     double second);
    void SetDateSystem(TSheetDateSystem system) { FDateSystem = system; }
    // A number at this place (set before or after) shows a date: its format says so.
    void MarkDate(int32_t row, int32_t column);
    // Sets the cells of other after these, as if they had been set here (its date system too
    // when it has the 1904 one).
    void TakeOver(const TSheetCells &other);

    // The shared strings the SetShared indexes name; an index past the end reads as "".
    std::vector<std::string> Shared;

    qsizetype CellCount() const { return qsizetype(FCells.size()); }
    // Room for about this many cells and bytes of UTF-8 texts, as far as a reader can tell in
    // advance; the room is taken, never touched, so a generous guess costs nothing.
    void Reserve(size_t cells, size_t utf8Bytes);
    TSheetRegion CurrentRegion();
    // The current region handed on as it is written, a piece at a time, so that it is never
    // whole in this process's memory: first its size and the most cells it can have, then its
    // cells and its block of texts in order (a cell's offset counts from the block's start), at
    // last the start of each row among the cells.
    class TRegionOutput {
    public:
        virtual ~TRegionOutput() = default;
        virtual void Begin(int32_t rows, int32_t columns, size_t mostCells) = 0;
        virtual void Cells(std::span<const TSheetRegion::TCellText> cells) = 0;
        virtual void Block(std::span<const char16_t> units) = 0;
        virtual void End(std::span<const uint32_t> rowStarts) = 0;
    };
    void WriteCurrentRegion(TRegionOutput &output);

    // Where the current region around A1 ends (0-based, inclusive), over cells in rising rows
    // and, within a row, rising columns: firstColumnOf(row) gives the first column a row has
    // (MaxColumns + 1 for none), markRowsUpTo(row, occupied) sets occupied[column] for each cell
    // of the rows up to row that it has not marked yet.
    template <class FirstColumnOf, class MarkRowsUpTo>
    static void RegionEnd(FirstColumnOf firstColumnOf, MarkRowsUpTo markRowsUpTo, int32_t &lastRow, int32_t &lastColumn)
    {
        // The column occupancy of the rows up to the one below the region.
        std::vector<bool> occupied(size_t(MaxColumns) + 1, false);
        lastRow = 0;
        lastColumn = 0;
        markRowsUpTo(1, occupied);
        for (bool grew = true; grew;) {
            grew = false;
            if (lastRow + 1 < MaxRows && firstColumnOf(uint32_t(lastRow + 1)) <= lastColumn + 1) {
                ++lastRow;
                markRowsUpTo(uint32_t(lastRow + 1), occupied);
                grew = true;
            }
            if (lastColumn + 1 < MaxColumns && occupied[size_t(lastColumn + 1)]) {
                ++lastColumn;
                grew = true;
            }
        }
    }

    // The texts of values, as the region gives them (also used by the readers that get texts).
    static QString NumberText(double value);
    static QString NumberText(double value, const QLocale &locale);
    // The default locale without group separators, as numbers are shown.
    static QLocale NumberLocale();
    static QString DateText(double serial, TSheetDateSystem system);
    static QString CutText(QString text);
    // The day serial that SetDateTime keeps for a date and time (1900 system), or false for a
    // date that does not exist.
    static bool DateTimeSerial(int year, int month, int day, int hour, int minute, double second, double &serial);

private:
    enum TKind : uint8_t { ckText, ckUtf8, ckShared, ckNumber, ckDate, ckBool };
    // Sixteen bytes a cell: a sheet's cells are many, and each byte of them is memory touched.
    struct TCell {
        uint32_t Row;
        uint16_t Column;
        TKind Kind;
        TSheetDateSystem System;   // ckDate
        union {
            double Number;   // ckNumber, ckDate (serial), ckBool (0 or 1)
            struct {
                uint32_t Text;     // index into FTexts (ckText) or Shared (ckShared), offset into FUtf8 (ckUtf8)
                uint32_t Length;   // bytes in FUtf8 (ckUtf8)
            } Piece;
        } Value;
    };
    static_assert(sizeof(TCell) == 16);
    class TRegionWriter;
    static constexpr size_t MaxReservedCells = size_t(1) << 23;
    // Where the current region ends (0-based, inclusive); false when the sheet has no cell.
    bool FindRegion(int32_t &lastRow, int32_t &lastColumn);
    size_t RegionCellCount(int32_t lastRow, int32_t lastColumn) const;
    size_t RegionUnitsAtMost(int32_t lastRow, int32_t lastColumn) const;
    bool Inside(int32_t row, int32_t column) const;
    void AddNumber(int32_t row, int32_t column, TKind kind, double number,
                   TSheetDateSystem system = TSheetDateSystem::Days1900);
    void AddPiece(int32_t row, int32_t column, TKind kind, uint32_t text, uint32_t length = 0);
    void Push(const TCell &cell);
    void SortCells();

    std::vector<TCell> FCells;
    std::vector<QString> FTexts;
    std::string FUtf8;   // the UTF-8 texts, one after another: most readers meet texts so,
                         // and a string per cell would cost more than reading them
    std::vector<uint64_t> FDated;   // row << 32 | column
    TSheetDateSystem FDateSystem = TSheetDateSystem::Days1900;
    bool FSorted = true;
};
