#pragma once
// The writer of a sheet's current region (SheetCells.h): the cells one after another, row by
// row, each text converted in place into the region's block.
#include "document/database/SheetCells.h"

#include <QLocale>
#include <QStringDecoder>
#include <QStringView>

#include <cstdint>
#include <string_view>

// A region written a cell at a time in row order: each text converted in place into the block,
// without a string of its own, and, with an output, the cells and the block handed on a chunk at
// a time, parts holding only the last chunk. TSheetCells writes its regions through it, and so
// does a reader that meets its cells in order.
class TSheetRegionWriter {
public:
    // A text's place in the block; Length 0 when it shows nothing.
    struct TPiece {
        uint32_t Offset = 0;
        uint32_t Length = 0;
    };
    TSheetRegionWriter(TSheetRegion::TParts &parts, TSheetCells::TRegionOutput *output);
    TSheetRegionWriter(const TSheetRegionWriter &) = delete;
    TSheetRegionWriter &operator=(const TSheetRegionWriter &) = delete;

    // Each appends the text a value shows (cut at MaxCellText characters) and gives its piece.
    TPiece Number(double value);
    TPiece Utf8(std::string_view text);
    TPiece Text(QStringView text);
    TPiece Short(std::u16string_view text);
    TPiece Date(double serial, TSheetDateSystem system) { return Text(TSheetCells::DateText(serial, system)); }
    // The piece as the next cell of the row being written; false (no cell) when it is empty.
    bool AddCell(int32_t column, TPiece piece)
    {
        if (piece.Length == 0)
            return false;
        FParts.Cells.push_back(TSheetRegion::TCellText::Make(column, piece.Offset, piece.Length));
        return true;
    }
    // The cells written so far.
    size_t CellCount() const { return FCellBase + FParts.Cells.size(); }
    // With an output: a full chunk is handed on; Flush hands on what is left.
    void FlushWhenFull()
    {
        if (FOutput && (FParts.Cells.size() >= ChunkCells || FParts.Block.size() >= ChunkUnits))
            Flush();
    }
    void Flush();

    // Past this the block's offsets would not fit; no sheet within the file bounds comes near.
    static constexpr size_t MaxBlock = size_t(1) << 31;

private:
    static constexpr size_t ChunkCells = 16384;
    static constexpr size_t ChunkUnits = 65536;

    uint32_t Offset() const { return uint32_t(FBlockBase + FParts.Block.size()); }
    // The piece that append adds to the block.
    template <class TAppend>
    TPiece Written(TAppend append);
    void Reserve(size_t more);
    void AppendText(QStringView text);
    void AppendUtf8(std::string_view text);
    void AppendNumber(double value);
    static const char *ShortestDecimal(double value, char *begin, char *end);
    static char *FewDecimals(double value, char *out);
    static qsizetype CutLength(QStringView text);

    TSheetRegion::TParts &FParts;
    TSheetCells::TRegionOutput *FOutput;
    size_t FBlockBase = 0;   // units handed on before the block's present chunk
    size_t FCellBase = 0;    // cells handed on before the present chunk
    const QLocale FLocale = TSheetCells::NumberLocale();
    // Whether the locale writes numbers in ASCII digits with "-" and a one-unit decimal point.
    const bool FPlainDigits = FLocale.zeroDigit() == u"0" && FLocale.negativeSign() == u"-" &&
                              FLocale.decimalPoint().size() == 1;
    const char16_t FDecimalPoint = FPlainDigits ? FLocale.decimalPoint().at(0).unicode() : u'.';
    // A converter without state between pieces, reading each as QString::fromUtf8 would (a
    // leading byte order mark is dropped).
    QStringDecoder FDecoder{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
};
