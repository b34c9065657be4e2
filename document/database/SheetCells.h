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
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TSheetDateSystem : uint8_t { Days1900, Days1904 };

// The current region: Rows x Columns cells from A1, with the texts of the cells present.
class TSheetRegion {
public:
    int32_t Rows = 0;
    int32_t Columns = 0;

    // 0-based within the region; "" for an empty cell or one outside it.
    QString Text(int32_t row, int32_t column) const;
    // The cells present in a row, in column order: (column, text).
    struct TCellText {
        int32_t Column;
        QString Text;
    };
    const TCellText *RowBegin(int32_t row) const;
    const TCellText *RowEnd(int32_t row) const;
    qsizetype CellCount() const { return qsizetype(FCells.size()); }

private:
    friend class TSheetCells;
    std::vector<uint32_t> FRowStart;   // Rows + 1 offsets into FCells
    std::vector<TCellText> FCells;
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

    // The shared strings the SetShared indexes name; an index past the end reads as "".
    std::vector<std::string> Shared;

    qsizetype CellCount() const { return qsizetype(FCells.size()); }
    TSheetRegion CurrentRegion();

    // The texts of values, as the region gives them (also used by the readers that get texts).
    static QString NumberText(double value);
    static QString DateText(double serial, TSheetDateSystem system);
    static QString CutText(QString text);

private:
    enum TKind : uint8_t { ckText, ckShared, ckNumber, ckDate, ckBool };
    struct TCell {
        uint32_t Row;
        uint16_t Column;
        TKind Kind;
        uint32_t Text;    // index into FTexts (ckText) or Shared (ckShared)
        double Number;    // ckNumber, ckDate (serial), ckBool (0 or 1)
    };
    bool Inside(int32_t row, int32_t column) const;
    void Add(int32_t row, int32_t column, TKind kind, uint32_t text, double number);
    QString TextOf(const TCell &cell) const;
    void SortCells();

    std::vector<TCell> FCells;
    std::vector<QString> FTexts;
    std::vector<uint64_t> FDated;   // row << 32 | column
    TSheetDateSystem FDateSystem = TSheetDateSystem::Days1900;
    bool FSorted = true;
};
