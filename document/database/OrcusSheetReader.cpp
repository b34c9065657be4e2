/*
 * Fills a table of cells from the first sheet of a zipped workbook or from a CSV text. For
 * workbooks liborcus drives TFirstSheetFactory, whose receivers write into the table, while a
 * second thread gathers what liborcus leaves out into a table of its own that is merged last. Cell
 * formats are only noted during reading and turned into date marks in finalize. A large xlsx sheet
 * passes through the same factory in pieces, so styles and shared texts of the first piece serve
 * the later ones. CSV text gets uniform line ends, one encoding and one separator before parsing.
 */
#include "document/database/OrcusSheetReader.h"

#include "document/database/SheetCells.h"
#include "document/database/SheetError.h"
#include "document/database/SheetTextRows.h"
#include "document/database/WorksheetPieces.h"
#include "document/database/ZipBounds.h"
#include "platform/rt/TextCodec.h"

#include <orcus/csv_parser.hpp>
#include <orcus/exception.hpp>
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>

#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <cctype>
#include <climits>
#include <unordered_map>
#include <unordered_set>
#include <thread>

namespace ss = orcus::spreadsheet;
namespace iface = orcus::spreadsheet::iface;

namespace {

// Cells beyond this many are refused: memory then stays bounded whatever a file repeats.
constexpr qsizetype MaxCells = qsizetype(1) << 23;

// Callers store a cell first and check afterwards, so a table of exactly 8,388,608 cells passes
// and the next one throws. It is a template because the CSV path also fills TSheetTextRows.
template <class Cells>
void Guard(const Cells &cells)
{
    if (cells.CellCount() > MaxCells)
        throw ESheetError("the sheet holds too many cells to import");
}

// Built-in number formats that show dates or times (ECMA-376 18.8.30).
bool IsBuiltInDateFormat(size_t id)
{
    // An id outside these ranges, such as 2 or 49, is no date by itself; custom formats are judged
    // by their code in commit_number_format instead.
    return (id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

// A format code shows a date when it has a day, month or year part outside quotes, brackets and
// escapes (so "0.00" and "[Red]0" do not, "dd/mm/yyyy" and "h:mm" do).
bool IsDateFormatCode(std::string_view code)
{
    // Scans once and returns at the first date letter that is not literal text. "General" has none
    // of the letters and gives false.
    bool quoted = false;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        // Within quotes only the closing quote matters, so the d of a literal "days" is passed
        // over.
        if (quoted) {
            quoted = c != '"';
            continue;
        }
        // A backslash, underscore or star takes the following character with it: this step skips
        // the mark and the loop's own step skips the character, so "\d" does not count as a day.
        if (c == '"')
            quoted = true;
        else if (c == '\\' || c == '_' || c == '*')
            ++i;
        else if (c == '[') {
            // The bracket is jumped whole, otherwise the d of "[Red]" would make a date of a
            // number. "[h]:mm" still counts through its mm.
            const size_t close = code.find(']', i);
            // A bracket that never closes ends the scan as no date; a date letter before it has
            // already returned true.
            if (close == std::string_view::npos)
                return false;
            i = close;
        } else if (c == 'd' || c == 'D' || c == 'm' || c == 'M' || c == 'y' || c == 'Y' || c == 'h' || c == 'H' ||
                   c == 's' || c == 'S')
            return true;
    }
    return false;
}

// Only what tells dates from numbers: the number format of each cell format.
class TStyles final : public iface::import_styles {
public:
    // The index comes from the file, so one for which no cell format was committed answers false
    // instead of reading past the end.
    bool IsDateFormat(size_t xf) const { return xf < FXfDate.size() && FXfDate[xf]; }

    void set_number_format_identifier(size_t id) override { FFormatId = id; }
    void set_number_format_code(std::string_view s) override { FFormatCode = s; }
    // Remembers the id only when its code shows a date. The code is cleared so that a following
    // format without a code is not judged by this one.
    size_t commit_number_format() override
    {
        if (IsDateFormatCode(FFormatCode))
            FDateCodes.insert(FFormatId);
        FFormatCode.clear();
        return FFormatId;
    }
    void set_xf_number_format(size_t index) override { FXfFormat = index; }
    // The position in FXfDate is the index by which cells name their format, so every commit must
    // add exactly one flag: the third commit returns 2.
    size_t commit_cell_xf() override
    {
        // The custom ids are looked up here and not later, so number formats have to be committed
        // before the cell formats that use them.
        FXfDate.push_back(IsBuiltInDateFormat(FXfFormat) || FDateCodes.count(FXfFormat) > 0);
        // Back to the general format, so that a cell format which names no number format does not
        // inherit the previous one's.
        FXfFormat = 0;
        return FXfDate.size() - 1;
    }

    // Fonts, fills, borders and protection say nothing about dates, so their values are dropped.
    // Their commit methods still return running indexes from 0, because the interface asks for an
    // index for each committed item.
    void set_font_count(size_t) override {}
    void set_font_bold(bool) override {}
    void set_font_italic(bool) override {}
    void set_font_name(std::string_view) override {}
    void set_font_size(double) override {}
    void set_font_underline(ss::underline_t) override {}
    void set_font_underline_width(ss::underline_width_t) override {}
    void set_font_underline_mode(ss::underline_mode_t) override {}
    void set_font_underline_type(ss::underline_type_t) override {}
    void set_font_underline_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_strikethrough_style(ss::strikethrough_style_t) override {}
    void set_strikethrough_type(ss::strikethrough_type_t) override {}
    void set_strikethrough_width(ss::strikethrough_width_t) override {}
    void set_strikethrough_text(ss::strikethrough_text_t) override {}
    size_t commit_font() override { return FFonts++; }
    void set_fill_count(size_t) override {}
    void set_fill_pattern_type(ss::fill_pattern_t) override {}
    void set_fill_fg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_fill_bg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    size_t commit_fill() override { return FFills++; }
    void set_border_count(size_t) override {}
    void set_border_style(ss::border_direction_t, ss::border_style_t) override {}
    void set_border_color(ss::border_direction_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                          ss::color_elem_t) override {}
    void set_border_width(ss::border_direction_t, double, orcus::length_unit_t) override {}
    size_t commit_border() override { return FBorders++; }
    void set_cell_hidden(bool) override {}
    void set_cell_locked(bool) override {}
    void set_cell_print_content(bool) override {}
    void set_cell_formula_hidden(bool) override {}
    size_t commit_cell_protection() override { return FProtections++; }
    void set_number_format_count(size_t) override {}
    void set_cell_xf_count(size_t) override {}
    void set_cell_style_xf_count(size_t) override {}
    void set_dxf_count(size_t) override {}
    void set_xf_font(size_t) override {}
    void set_xf_fill(size_t) override {}
    void set_xf_border(size_t) override {}
    void set_xf_protection(size_t) override {}
    void set_xf_style_xf(size_t) override {}
    void set_xf_apply_alignment(bool) override {}
    void set_xf_horizontal_alignment(ss::hor_alignment_t) override {}
    void set_xf_vertical_alignment(ss::ver_alignment_t) override {}
    // Style formats and differential formats set their number format through the same setter as
    // cell formats. Resetting it here keeps it from leaking into the next cell format, and no flag
    // is added because these are numbered separately from the cell formats.
    size_t commit_cell_style_xf() override { FXfFormat = 0; return FStyleXfs++; }
    size_t commit_dxf() override { FXfFormat = 0; return FDxfs++; }
    void set_cell_style_count(size_t) override {}
    void set_cell_style_name(std::string_view) override {}
    void set_cell_style_xf(size_t) override {}
    void set_cell_style_builtin(size_t) override {}
    void set_cell_style_parent_name(std::string_view) override {}
    size_t commit_cell_style() override { return FStyles++; }

private:
    size_t FFormatId = 0;
    std::string FFormatCode;
    // Ids of the custom number formats whose code shows a date.
    std::unordered_set<size_t> FDateCodes;
    // Number format of the format being built; 0 until one is set.
    size_t FXfFormat = 0;
    // One flag per committed cell format, in commit order.
    std::vector<bool> FXfDate;
    size_t FFonts = 0, FFills = 0, FBorders = 0, FProtections = 0, FStyleXfs = 0, FDxfs = 0, FStyles = 0;
};

// Collects the shared texts in the cell table itself, where cells refer to them by index. The
// index is the position in Shared, so an empty or repeated text must take its place too, or all
// later indexes would shift.
class TSharedStrings final : public iface::import_shared_strings {
public:
    explicit TSharedStrings(TSheetCells &cells) : FCells(cells) {}

    size_t append(std::string_view s) override
    {
        // A UTF-8 character takes at most four bytes, so this many bytes hold at least MaxCellText
        // characters. The cut bounds memory without shortening a text below the cell limit.
        FCells.Shared.emplace_back(s.substr(0, std::min<size_t>(s.size(), 4 * TSheetCells::MaxCellText)));
        if (qsizetype(FCells.Shared.size()) > MaxCells)
            throw ESheetError("the workbook holds too many texts to import");
        return FCells.Shared.size() - 1;
    }
    size_t add(std::string_view s) override { return append(s); }
    void set_segment_font(size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void append_segment(std::string_view s) override
    {
        // Text with mixed formatting arrives in runs that are joined up to the same byte limit;
        // with two bytes of room left, a run of five adds two and later runs add nothing.
        if (FSegments.size() < 4 * size_t(TSheetCells::MaxCellText))
            FSegments.append(s.substr(0, 4 * size_t(TSheetCells::MaxCellText) - FSegments.size()));
    }
    size_t commit_segments() override
    {
        // The joined runs become one ordinary entry, and the buffer is emptied for the next text.
        const size_t index = append(FSegments);
        FSegments.clear();
        return index;
    }

private:
    TSheetCells &FCells;
    std::string FSegments;
};

class TGlobalSettings final : public iface::import_global_settings {
public:
    explicit TGlobalSettings(TSheetCells &cells) : FCells(cells) {}
    // Only an origin of 1 January 1904 selects the 1904 system; every other origin is read as the
    // 1900 system.
    void set_origin_date(int year, int month, int day) override
    {
        FCells.SetDateSystem(year == 1904 && month == 1 && day == 1 ? TSheetDateSystem::Days1904
                                                                    : TSheetDateSystem::Days1900);
    }
    // The grammar is stored just to be given back when the reader asks; formulas are never
    // interpreted here.
    void set_default_formula_grammar(ss::formula_grammar_t grammar) override { FGrammar = grammar; }
    ss::formula_grammar_t get_default_formula_grammar() const override { return FGrammar; }
    void set_character_set(orcus::character_set_t) override {}

private:
    TSheetCells &FCells;
    ss::formula_grammar_t FGrammar = ss::formula_grammar_t::unknown;
};

// Cell addresses in A1 form ("B7", "$B$7", "Sheet!B7"), which the xlsx reader asks to resolve
// for the places of cells and formulas; anything else is an error the reader reports.
class TAddressResolver final : public iface::import_reference_resolver {
public:
    // Reads an optional sheet name, letters and digits, with a "$" allowed before each of the two
    // groups, and returns zero-based places. "Sheet!$B$7" gives column 1 and row 6; the sheet in
    // the result stays 0.
    ss::src_address_t resolve_address(std::string_view address) override
    {
        // The last "!" is taken because a quoted sheet name may contain one itself: "'a!b'!C3"
        // leaves "C3".
        const size_t bang = address.rfind('!');
        if (bang != std::string_view::npos)
            address.remove_prefix(bang + 1);
        ss::src_address_t at{0, 0, 0};
        size_t i = 0;
        int64_t column = 0;
        int64_t row = 0;
        if (i < address.size() && address[i] == '$')
            ++i;
        const size_t letters = i;
        // Letters are digits of base 26 without a zero: "AB" is 1 * 26 + 2 = 28, the column of
        // index 27. The cap of 2^40 keeps a long run of letters from overflowing, since 2^40 * 26
        // still fits into 64 bits.
        for (; i < address.size() && std::isalpha(static_cast<unsigned char>(address[i])); ++i)
            column = std::min<int64_t>(column * 26 + (std::toupper(static_cast<unsigned char>(address[i])) - 'A' + 1),
                                       int64_t(1) << 40);
        if (i == letters)
            throw ESheetError("the workbook names a cell it does not hold");
        if (i < address.size() && address[i] == '$')
            ++i;
        const size_t digits = i;
        for (; i < address.size() && std::isdigit(static_cast<unsigned char>(address[i])); ++i)
            row = std::min<int64_t>(row * 10 + (address[i] - '0'), int64_t(1) << 40);
        // Digits must be there and must end the address, so "B" and "B7x" are refused. Rows count
        // from 1 in the text, so row 0 would become -1.
        if (i == digits || i != address.size() || row == 0)
            throw ESheetError("the workbook names a cell it does not hold");
        // Clamping before the cast keeps a huge number from wrapping round into a small or
        // negative place.
        at.column = ss::col_t(std::min<int64_t>(column - 1, INT32_MAX));
        at.row = ss::row_t(std::min<int64_t>(row - 1, INT32_MAX));
        return at;
    }
    // A single cell is a range whose two ends are the same. "A1:C3" gives row 0, column 0 and row
    // 2, column 2; a bad end throws from resolve_address.
    ss::src_range_t resolve_range(std::string_view range) override
    {
        const size_t colon = range.find(':');
        if (colon == std::string_view::npos) {
            const ss::src_address_t at = resolve_address(range);
            return {at, at};
        }
        return {resolve_address(range.substr(0, colon)), resolve_address(range.substr(colon + 1))};
    }
};

class TFirstSheet;

// The cached result of a formula becomes the cell's value; a formula without one leaves it empty.
class TFormula final : public iface::import_formula {
public:
    explicit TFormula(TFirstSheet &sheet) : FSheet(sheet) {}
    // Starting a formula forgets the result of the one before, so an old value cannot land at the
    // new place.
    void set_position(ss::row_t row, ss::col_t col) override { FRow = row; FColumn = col; FKind = rNone; }
    void set_formula(ss::formula_grammar_t, std::string_view) override {}
    void set_shared_formula_index(size_t) override {}
    // The text is copied because it is used only later, in commit.
    void set_result_string(std::string_view value) override { FKind = rText; FText = value; }
    void set_result_value(double value) override { FKind = rNumber; FNumber = value; }
    // A bool shares the number field as 0 or 1; commit turns it back with a comparison to 0.
    void set_result_bool(bool value) override { FKind = rBool; FNumber = value; }
    void set_result_empty() override { FKind = rNone; }
    // Defined further down, where TFirstSheet is a complete type.
    void commit() override;

private:
    enum { rNone, rText, rNumber, rBool } FKind = rNone;
    TFirstSheet &FSheet;
    ss::row_t FRow = 0;
    ss::col_t FColumn = 0;
    std::string FText;
    double FNumber = 0;
};

// Each result arrives with its own row and column and goes straight to the sheet, so the range is
// not needed and commit has nothing to do.
class TArrayFormula final : public iface::import_array_formula {
public:
    explicit TArrayFormula(TFirstSheet &sheet) : FSheet(sheet) {}
    void set_range(const ss::range_t &) override {}
    void set_formula(ss::formula_grammar_t, std::string_view) override {}
    void set_result_string(ss::row_t row, ss::col_t col, std::string_view value) override;
    void set_result_value(ss::row_t row, ss::col_t col, double value) override;
    void set_result_bool(ss::row_t row, ss::col_t col, bool value) override;
    void set_result_empty(ss::row_t, ss::col_t) override {}
    void commit() override {}

private:
    TFirstSheet &FSheet;
};

// Receives the cells of the sheet that is imported. Each stored cell is followed by Guard, so an
// oversized sheet stops during reading. The two formula receivers are members that write back
// through this object, which is why Text and Number are public.
class TFirstSheet final : public iface::import_sheet {
public:
    TFirstSheet(TSheetCells &cells, const TStyles &styles)
        : FCells(cells), FStyles(styles), FFormula(*this), FArray(*this) {}

    iface::import_formula *get_formula() override { return &FFormula; }
    iface::import_array_formula *get_array_formula() override { return &FArray; }

    // The text is stored as text; no number or date is guessed from it.
    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override { Text(row, col, s); }
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t sindex) override
    {
        // Only the index is stored here; the text stays in the shared list that TSharedStrings
        // fills.
        FCells.SetShared(row, col, sindex);
        Guard(FCells);
    }
    void set_value(ss::row_t row, ss::col_t col, double value) override { Number(row, col, value); }
    void set_bool(ss::row_t row, ss::col_t col, bool value) override
    {
        FCells.SetBool(row, col, value);
        Guard(FCells);
    }
    void set_date_time(ss::row_t row, ss::col_t col, int year, int month, int day, int hour, int minute,
                       double second) override
    {
        FCells.SetDateTime(row, col, year, month, day, hour, minute, second);
        Guard(FCells);
    }
    // The styles may come after the cells (xlsx reads them last): formats are kept and the
    // dated places marked at the end.
    void set_format(ss::row_t row, ss::col_t col, size_t xf) override
    {
        // Format 0 is the default and is taken as undated, which spares an entry for every plain
        // cell.
        if (xf == 0)
            return;
        // A larger index is clamped so that it cannot wrap round to the number of a real format;
        // the clamped one lies past the committed formats and marks no date.
        FFormats.push_back({row, col, uint32_t(std::min<size_t>(xf, UINT32_MAX))});
        if (qsizetype(FFormats.size()) > MaxCells)
            throw ESheetError("the sheet holds too many cells to import");
    }
    // Must run after the styles are complete, hence from the factory's finalize. The list is
    // emptied so that when a sheet is read in pieces each piece marks just its own cells.
    void MarkDates()
    {
        for (const TFormat &format : FFormats)
            if (FStyles.IsDateFormat(format.Xf))
                FCells.MarkDate(format.Row, format.Column);
        FFormats.clear();
    }
    // Only formats given for single cells are used for the date marks.
    void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, size_t) override {}
    void fill_down_cells(ss::row_t, ss::col_t, ss::row_t) override {}
    ss::range_size_t get_sheet_size() const override
    {
        // Tells the reader the bounds of the cell table as the size of the sheet.
        return {TSheetCells::MaxRows, TSheetCells::MaxColumns};
    }

    void Text(ss::row_t row, ss::col_t col, std::string_view s)
    {
        FCells.SetUtf8(row, col, s);
        Guard(FCells);
    }
    void Number(ss::row_t row, ss::col_t col, double value)
    {
        FCells.SetNumber(row, col, value);
        Guard(FCells);
    }

private:
    struct TFormat {
        ss::row_t Row;
        ss::col_t Column;
        uint32_t Xf;
    };

    TSheetCells &FCells;
    // Belongs to the factory and is consulted only in MarkDates.
    const TStyles &FStyles;
    TFormula FFormula;
    TArrayFormula FArray;
    // Places with a format other than 0, waiting for the styles.
    std::vector<TFormat> FFormats;
};

void TFormula::commit()
{
    // A formula without a result stores nothing, so the cell stays as it was.
    if (FKind == rText)
        FSheet.Text(FRow, FColumn, FText);
    else if (FKind == rNumber)
        FSheet.Number(FRow, FColumn, FNumber);
    else if (FKind == rBool)
        FSheet.set_bool(FRow, FColumn, FNumber != 0);
    // A second commit without a new result then stores nothing.
    FKind = rNone;
}

void TArrayFormula::set_result_string(ss::row_t row, ss::col_t col, std::string_view value) { FSheet.Text(row, col, value); }
void TArrayFormula::set_result_value(ss::row_t row, ss::col_t col, double value) { FSheet.Number(row, col, value); }
void TArrayFormula::set_result_bool(ss::row_t row, ss::col_t col, bool value) { FSheet.set_bool(row, col, value); }

// Every later sheet: its cells are dropped.
class TOtherSheet final : public iface::import_sheet {
public:
    void set_auto(ss::row_t, ss::col_t, std::string_view) override {}
    void set_string(ss::row_t, ss::col_t, ss::string_id_t) override {}
    void set_value(ss::row_t, ss::col_t, double) override {}
    void set_bool(ss::row_t, ss::col_t, bool) override {}
    void set_date_time(ss::row_t, ss::col_t, int, int, int, int, int, double) override {}
    void set_format(ss::row_t, ss::col_t, size_t) override {}
    void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, size_t) override {}
    void fill_down_cells(ss::row_t, ss::col_t, ss::row_t) override {}
    ss::range_size_t get_sheet_size() const override { return {TSheetCells::MaxRows, TSheetCells::MaxColumns}; }
};

// Hands liborcus its receivers and decides which sheet is kept. One factory may serve several
// reads in a row: styles, shared texts and the first sheet live on between them, and only the
// record of the first sheet's name is reset.
class TFirstSheetFactory final : public iface::import_factory {
public:
    explicit TFirstSheetFactory(TSheetCells &cells)
        : FStrings(cells), FSettings(cells), FFirst(cells, FStyles) {}

    iface::import_global_settings *get_global_settings() override { return &FSettings; }
    iface::import_shared_strings *get_shared_strings() override { return &FStrings; }
    iface::import_styles *get_styles() override { return &FStyles; }
    iface::import_reference_resolver *get_reference_resolver(ss::formula_ref_context_t) override { return &FResolver; }
    iface::import_sheet *append_sheet(ss::sheet_t index, std::string_view name) override
    {
        // Only the first sheet offered at index 0 is kept; once its name is recorded, further ones
        // go to the sink.
        if (index == 0 && FFirstName.empty()) {
            FFirstName = name;
            FHasFirst = true;
            return &FFirst;
        }
        // The sink is returned rather than null, so the reader has somewhere to put the cells of
        // the other sheets.
        return &FOther;
    }
    iface::import_sheet *get_sheet(std::string_view name) override
    {
        // Before a first sheet was appended, or for an unknown name, the sink answers.
        return FHasFirst && name == FFirstName ? static_cast<iface::import_sheet *>(&FFirst) : &FOther;
    }
    iface::import_sheet *get_sheet(ss::sheet_t index) override
    {
        return FHasFirst && index == 0 ? static_cast<iface::import_sheet *>(&FFirst) : &FOther;
    }
    // liborcus calls this at the end of a document, when the cell formats can be judged whether
    // the styles came before or after the cells.
    void finalize() override { FFirst.MarkDates(); }
    bool HasFirstSheet() const { return FHasFirst; }
    // The next workbook read through this factory goes on with the same first sheet: its first
    // sheet's cells are set as this one's.
    void ContinueFirstSheet()
    {
        // With the name empty append_sheet accepts index 0 again. HasFirstSheet answers false
        // until that happens, while cells and styles are untouched.
        FFirstName.clear();
        FHasFirst = false;
    }

private:
    // FFirst refers to FStyles; standing before it, FStyles is built earlier and destroyed later.
    TStyles FStyles;
    TSharedStrings FStrings;
    TGlobalSettings FSettings;
    TFirstSheet FFirst;
    TOtherSheet FOther;
    TAddressResolver FResolver;
    std::string FFirstName;
    bool FHasFirst = false;
};

// Workbooks written by other programs than the spreadsheet applications (openpyxl, many
// exporters) name their worksheets in xl/_rels/workbook.xml.rels by absolute part names
// ("/xl/worksheets/sheet1.xml"), which liborcus looks up wrongly and so finds no cells. Such
// names are made relative to xl/, as the spreadsheet applications write them.
constexpr uint64_t MaxRelationsSize = uint64_t(1) << 20;

// The entries of the zip that are read with another content: the workbook's relations when
// they name parts absolutely.
std::map<QByteArray, QByteArray> RelativeWorkbookRelations(const QByteArray &bytes, const std::vector<TZipEntry> &entries)
{
    static const QByteArray relations("xl/_rels/workbook.xml.rels");
    for (const TZipEntry &entry : entries) {
        if (entry.Name != relations)
            continue;
        // The limit of 1 MiB keeps a small packed entry from unfolding into a huge text.
        QByteArray content = ZipEntryContent(bytes, entry, MaxRelationsSize);
        // An empty map tells the callers that the archive can be read as it is, without building a
        // new one.
        if (!content.contains("Target=\"/xl/"))
            return {};
        // Target="/xl/worksheets/sheet1.xml" becomes Target="worksheets/sheet1.xml", in every
        // relation of the part.
        content.replace("Target=\"/xl/", "Target=\"");
        return {{relations, content}};
    }
    return {};
}

// The part name of the first worksheet: the first sheet of xl/workbook.xml, through its
// relation in xl/_rels/workbook.xml.rels. Empty when either does not say. liborcus leaves out
// the workbook's date system, which is taken here as well.
QByteArray FirstWorksheetPart(const QByteArray &bytes, const std::vector<TZipEntry> &entries, TSheetCells *cells)
{
    // Works in two steps: the first sheet element gives a relation id, then the relation of that
    // id gives the part. Nothing found in the first step ends the search.
    QString id;
    for (const TZipEntry &entry : entries)
        if (entry.Name == "xl/workbook.xml") {
            QXmlStreamReader xml(ZipEntryContent(bytes, entry, MaxRelationsSize));
            // Stops at the first sheet that has an id. The workbookPr element stands before the
            // sheets, so the date system has been seen by then.
            while (id.isEmpty() && !xml.atEnd()) {
                if (xml.readNext() != QXmlStreamReader::StartElement)
                    continue;
                if (xml.name() == QLatin1String("workbookPr")) {
                    const auto date1904 = xml.attributes().value(QLatin1String("date1904"));
                    // The table may be null: ReadXlsxWith asks for the part name alone.
                    if (cells && (date1904 == QLatin1String("1") || date1904 == QLatin1String("true")))
                        cells->SetDateSystem(TSheetDateSystem::Days1904);
                }
                // The attribute is matched by its local name, so r:id is found under any prefix,
                // while sheetId is a different name and does not match.
                if (xml.name() == QLatin1String("sheet"))
                    for (const QXmlStreamAttribute &attribute : xml.attributes())
                        if (attribute.name() == QLatin1String("id"))
                            id = attribute.value().toString();
            }
        }
    if (id.isEmpty())
        return {};
    for (const TZipEntry &entry : entries)
        if (entry.Name == "xl/_rels/workbook.xml.rels") {
            QXmlStreamReader xml(ZipEntryContent(bytes, entry, MaxRelationsSize));
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == QLatin1String("Relationship") &&
                    xml.attributes().value(QLatin1String("Id")) == id) {
                    const QString target = xml.attributes().value(QLatin1String("Target")).toString();
                    // An absolute target just loses its slash, a relative one counts from xl/:
                    // "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", the form in which
                    // the zip entries are named.
                    return target.startsWith(u'/') ? target.mid(1).toUtf8() : "xl/" + target.toUtf8();
                }
            }
        }
    return {};
}

// The inline strings of a worksheet's XML.
void ReadInlineStringsOf(const QByteArray &sheet, TSheetCells &cells)
{
    // Walks the XML for cells of type inlineStr and gathers the text of each, using the same
    // address rules as the liborcus path.
    TAddressResolver addresses;
    QXmlStreamReader xml(sheet);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("c") ||
            xml.attributes().value(QLatin1String("t")) != QLatin1String("inlineStr"))
            continue;
        const QString at = xml.attributes().value(QLatin1String("r")).toString();
        QString text;
        // depth counts the open elements from the cell inward, and the cell ends at 0. For
        // <c><is><t>ab</t></is></c> it goes 1, 2, 3, back to 2 after the text, then 1 and 0.
        for (int depth = 1; depth > 0 && !xml.atEnd();) {
            xml.readNext();
            if (xml.isStartElement()) {
                ++depth;
                // readElementText also consumes the end tag of t, so the loop never sees it and
                // depth is taken back by hand. Several t elements in one cell are joined.
                if (xml.name() == QLatin1String("t"))
                    text += xml.readElementText(QXmlStreamReader::IncludeChildElements), --depth;
                // Keeps a cell made of very many runs from growing without bound, at no more than
                // one unit over the limit.
                if (text.size() > TSheetCells::MaxCellText)
                    text.truncate(TSheetCells::MaxCellText + 1);
            } else if (xml.isEndElement()) {
                --depth;
            }
        }
        try {
            const ss::src_address_t address = addresses.resolve_address(at.toStdString());
            cells.SetText(address.row, address.column, text);
            Guard(cells);
        } catch (const ESheetError &) {
            // a cell without a readable place is left out, as liborcus leaves it out
        }
    }
    // XML that merely breaks off keeps the strings read so far; any other XML error refuses the
    // sheet.
    if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        throw ESheetError("the worksheet of the workbook is damaged");
}

// liborcus skips the inline strings of a worksheet (t="inlineStr", which openpyxl and many
// exporters write for every text): they are read here from the first worksheet's part.
void ReadInlineStrings(const QByteArray &bytes, const std::vector<TZipEntry> &entries, TSheetCells &cells,
                       size_t pieceBytes)
{
    // Comes before the early returns because it also records the date system in the table, which
    // is wanted even when the sheet has no inline strings.
    const QByteArray part = FirstWorksheetPart(bytes, entries, &cells);
    const auto entry = std::find_if(entries.begin(), entries.end(), [&](const TZipEntry &e) { return e.Name == part; });
    if (part.isEmpty() || entry == entries.end())
        return;
    // The sheet is parsed a second time only when the word occurs in it at all.
    if (!ZipEntryContains(bytes, *entry, "inlineStr"))
        return;
    // A large part is read a piece at a time, each piece a worksheet of its own.
    TWorksheetPieces pieces(bytes, *entry, pieceBytes);
    // A part that cannot be cut is inflated whole, up to the general zip limit.
    if (!pieces.Cuttable()) {
        ReadInlineStringsOf(ZipEntryContent(bytes, *entry, MaxZipInflated), cells);
        return;
    }
    // An empty piece marks the end.
    for (QByteArray piece = pieces.Next(); !piece.isEmpty(); piece = pieces.Next())
        ReadInlineStringsOf(piece, cells);
}

// liborcus leaves out the boolean cells of a spreadsheet document: they are read here from the
// first table of content.xml, counting rows and cells, repeated ones too, as liborcus does.
void ReadOdsBooleans(const QByteArray &bytes, const std::vector<TZipEntry> &entries, TSheetCells &cells)
{
    const auto entry = std::find_if(entries.begin(), entries.end(), [](const TZipEntry &e) { return e.Name == "content.xml"; });
    if (entry == entries.end())
        return;
    // The quotes belong to the search, so it looks for the attribute value and not for the word in
    // some cell's text.
    if (!ZipEntryContains(bytes, *entry, "\"boolean\""))
        return;
    const QByteArray content = ZipEntryContent(bytes, *entry, MaxZipInflated);
    const QString table = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
    const QString office = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
    // A missing, unreadable or smaller count means 1, and a large one is capped: "3" gives 3, "0"
    // gives 1. The cap also keeps the running row and column sums small.
    const auto repeats = [](const QXmlStreamAttributes &attributes, const QString &ns, const char *name, int64_t most) {
        bool ok = false;
        const int64_t n = attributes.value(ns, QLatin1String(name)).toLongLong(&ok);
        return ok && n > 1 ? std::min(n, most) : int64_t(1);
    };
    QXmlStreamReader xml(content);
    int depth = 0;        // inside the first table, counting its own element
    // Starts at -1 with one repeat, so the first row element lands on row 0.
    int64_t row = -1;     // the first row of the current row element
    int64_t rowRepeats = 1;
    int64_t column = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        // Returning to depth 0 closes the first table, and later tables are not looked at.
        if (xml.isEndElement() && depth > 0 && --depth == 0)
            break;
        if (!xml.isStartElement())
            continue;
        // Counted before the namespace test, because the end of every element lowers depth
        // whatever its namespace.
        if (depth > 0)
            ++depth;
        if (xml.namespaceUri() != table)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (depth == 0 && xml.name() == QLatin1String("table")) {
            // From here a row directly in the table has depth 2 and its cells depth 3, so the rows
            // of a table nested in a cell are not mistaken for rows of the sheet.
            depth = 1;
        } else if (depth == 2 && xml.name() == QLatin1String("table-row")) {
            // Moves on by the repeats of the previous row element: when row 0 is repeated three
            // times, the next element starts at row 3.
            row += rowRepeats;
            rowRepeats = repeats(attributes, table, "number-rows-repeated", TSheetCells::MaxRows);
            column = 0;
        } else if (depth == 3 && (xml.name() == QLatin1String("table-cell") || xml.name() == QLatin1String("covered-table-cell"))) {
            const int64_t columnRepeats = repeats(attributes, table, "number-columns-repeated", TSheetCells::MaxColumns);
            if (attributes.value(office, QLatin1String("value-type")) == QLatin1String("boolean")) {
                const bool value = attributes.value(office, QLatin1String("boolean-value")) == QLatin1String("true");
                // One element can stand for a whole block of cells, so the loops end at the
                // table's bounds and the count is checked after each cell, not once per element.
                for (int64_t r = row; r < std::min<int64_t>(row + rowRepeats, TSheetCells::MaxRows); ++r)
                    for (int64_t c = column; c < std::min<int64_t>(column + columnRepeats, TSheetCells::MaxColumns); ++c) {
                        cells.SetBool(int32_t(r), int32_t(c), value);
                        Guard(cells);
                    }
            }
            // Cells of other types and covered cells move the column too, otherwise later booleans
            // would land too far left.
            column += columnRepeats;
        }
    }
    if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        throw ESheetError("the worksheet of the workbook is damaged");
}

// The fewest bytes of XML a cell of a worksheet takes ("<c><v>1</v></c>").
constexpr uint64_t MinCellBytes = 15;

// Runs one liborcus filter over a zip in memory. The view points into the array, which must stay
// unchanged until the call returns; the results come only through the factory.
template <class Filter>
void ReadWith(TFirstSheetFactory &factory, const QByteArray &zip)
{
    Filter filter(&factory);
    filter.read_stream(std::string_view(zip.constData(), size_t(zip.size())));
}

// A workbook of the one worksheet part, for the pieces of the first worksheet after the first.
QByteArray WorkbookOfPiece(const QByteArray &part, const QByteArray &piece)
{
    // The part takes the place of %1 in a copy of each template. The small workbook has no styles
    // and no shared strings: indexes in a later piece refer to those read with the first piece.
    static const QByteArray types(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/%1\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>");
    static const QByteArray relations(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"xl/workbook.xml\"/></Relationships>");
    // The sheet's name is free to choose, because ContinueFirstSheet has cleared the name recorded
    // before.
    static const QByteArray workbook(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    static const QByteArray sheetRelations(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"%1\"/></Relationships>");
    // The sheet's relation counts from xl/, so the first three characters are dropped:
    // "xl/worksheets/sheet1.xml" becomes "worksheets/sheet1.xml". IsPlainPartName has to hold for
    // the part, since it is put into the XML unescaped.
    std::map<QByteArray, QByteArray> parts{{"[Content_Types].xml", QByteArray(types).replace("%1", part)},
                                           {"_rels/.rels", relations},
                                           {"xl/workbook.xml", workbook},
                                           {"xl/_rels/workbook.xml.rels", QByteArray(sheetRelations).replace("%1", part.mid(3))},
                                           {part, piece}};
    std::vector<TZipEntry> entries;
    for (const auto &[name, content] : parts)
        entries.push_back(TZipEntry{name});
    // There is no source archive to copy from; every entry takes its content from the map.
    return ZipOfEntries(QByteArray(), entries, parts);
}

// A part name that the workbook of a piece can name as it stands: inside xl/, of plain
// characters.
bool IsPlainPartName(const QByteArray &part)
{
    // The prefix is needed for the cut of three characters in WorkbookOfPiece. Quotes, ampersands
    // and blanks are refused as they would need escaping, and ".." as it would need resolving.
    return part.startsWith("xl/") && !part.contains("..") &&
           std::all_of(part.begin(), part.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '_' || c == '-';
           });
}

// The .xlsx read by liborcus, which holds each part whole while it reads it: a large first
// worksheet is handed over in pieces (WorksheetPieces.h), the first in the workbook itself,
// the others each in a workbook of its own, whose cells go on in the same first sheet. False,
// after the first piece, when liborcus did not take that piece's cells for its first sheet (a
// damaged workbook that names its sheets otherwise than it reads here): the cells then are not
// the workbook's, and it is to be read whole.
bool ReadXlsxWith(TFirstSheetFactory &factory, const TSheetCells &cells, const QByteArray &zip,
                  const std::vector<TZipEntry> &entries, std::map<QByteArray, QByteArray> replaced, size_t pieceBytes)
{
    const QByteArray part = FirstWorksheetPart(zip, entries, nullptr);
    const auto entry = std::find_if(entries.begin(), entries.end(), [&](const TZipEntry &e) { return e.Name == part; });
    // Cutting is tried only for a part of more than two pieces: with pieces of 1000 bytes a part
    // of 2000 is read whole. A part that already has other content is read whole as well, because
    // the pieces are taken from the original zip.
    if (entry == entries.end() || entry->Inflated <= 2 * uint64_t(pieceBytes) || !IsPlainPartName(part) ||
        replaced.count(part) > 0) {
        // A new archive is built only when some entry must differ.
        ReadWith<orcus::orcus_xlsx>(factory, replaced.empty() ? zip : ZipOfEntries(zip, entries, replaced));
        return true;
    }
    TWorksheetPieces pieces(zip, *entry, pieceBytes);
    if (!pieces.Cuttable()) {
        ReadWith<orcus::orcus_xlsx>(factory, replaced.empty() ? zip : ZipOfEntries(zip, entries, replaced));
        return true;
    }
    // The first piece stands in for the whole sheet inside the real workbook, so this read also
    // brings in the styles and shared texts on which the later pieces depend.
    replaced[part] = pieces.Next();
    ReadWith<orcus::orcus_xlsx>(factory, ZipOfEntries(zip, entries, replaced));
    // A first piece that yields no cells at all counts as not taken, too.
    if (!factory.HasFirstSheet() || cells.CellCount() == 0)
        return false;
    // The first piece is no longer needed and its memory is released before the others are read.
    replaced.clear();
    for (QByteArray piece = pieces.Next(); !piece.isEmpty(); piece = pieces.Next()) {
        // Needed before every further piece, otherwise append_sheet would send its cells to the
        // sink.
        factory.ContinueFirstSheet();
        const QByteArray workbook = WorkbookOfPiece(part, piece);
        // The workbook holds its own copy by now, so the piece is freed before liborcus starts;
        // the loop's step refills it before the next test.
        piece = QByteArray();
        ReadWith<orcus::orcus_xlsx>(factory, workbook);
    }
    return true;
}

// Common path of both workbook formats; the filter type picks the steps at compile time. The cells
// argument receives what liborcus reads, leftOut what it skips, and the two meet only after the
// thread has ended.
template <class Filter>
void ReadZippedWorkbook(const QByteArray &original, TSheetCells &cells, size_t pieceBytes)
{
    const std::vector<TZipEntry> entries = ReadZipDirectory(original);
    // Stands before anything is inflated, so an archive that breaks the bounds is refused by its
    // directory alone.
    CheckZipBounds(entries);
    // What liborcus leaves out is read from the workbook beside it, on a thread of its own,
    // and taken in once both are done: later cells replace earlier ones at the same place.
    TSheetCells leftOut;
    // An exception that leaves a thread's function ends the program, so it is carried over to the
    // calling thread in this pointer.
    std::exception_ptr leftOutFailure;
    // The thread shares only the archive and its directory with the main path, and both sides just
    // read them. It refers to locals of this function and so must be joined before they go.
    std::thread beside([&] {
        try {
            if constexpr (std::is_same_v<Filter, orcus::orcus_xlsx>)
                ReadInlineStrings(original, entries, leftOut, pieceBytes);
            else
                ReadOdsBooleans(original, entries, leftOut);
        } catch (...) {
            leftOutFailure = std::current_exception();
        }
    });
    // Room for as many cells as the parts could hold (each takes more than MinCellBytes of
    // XML), so the table never grows by copying beside the XML the library holds.
    uint64_t inflated = 0;
    for (const TZipEntry &entry : entries)
        inflated += entry.Inflated;
    // 15,000,000 bytes of XML reserve room for 1,000,000 cells.
    cells.Reserve(size_t(inflated / MinCellBytes), 0);
    try {
        if constexpr (std::is_same_v<Filter, orcus::orcus_xlsx>) {
            const std::map<QByteArray, QByteArray> replaced = RelativeWorkbookRelations(original, entries);
            bool read = false;
            {
                // This scope ends the first factory, with its styles and noted formats, before a
                // possible second attempt.
                TFirstSheetFactory factory(cells);
                read = ReadXlsxWith(factory, cells, original, entries, replaced, pieceBytes);
            }
            if (!read) {
                // The cells of the failed attempt are thrown away, and the new table needs its
                // room reserved again. The second read uses a new factory, so nothing from the
                // first is mixed in.
                cells = TSheetCells();
                cells.Reserve(size_t(inflated / MinCellBytes), 0);
                TFirstSheetFactory factory(cells);
                ReadWith<Filter>(factory, replaced.empty() ? original : ZipOfEntries(original, entries, replaced));
            }
        } else {
            TFirstSheetFactory factory(cells);
            ReadWith<Filter>(factory, original);
        }
    } catch (const ESheetError &) {
        // Joined before the exception moves on, because destroying a thread that is still joinable
        // ends the program. An ESheetError keeps its message; other errors get one that names the
        // workbook.
        beside.join();
        throw;
    } catch (const std::exception &error) {
        beside.join();
        throw ESheetError(std::string("the workbook cannot be read: ") + error.what());
    }
    beside.join();
    // Looked at only after liborcus succeeded, so a failure of the main read is the one reported
    // when both fail.
    if (leftOutFailure)
        std::rethrow_exception(leftOutFailure);
    cells.TakeOver(leftOut);
    // Each table kept to the limit by itself, but together they may pass it.
    Guard(cells);
}

// ---------------------------------------------------------------- CSV

// The parser's cells handed to a table of cells (TSheetCells or TSheetTextRows).
template <class Cells>
class TCsvCells {
public:
    TCsvCells(Cells &cells, bool utf8, const QByteArray &text)
        : FCells(cells), FUtf8(utf8), FEnd(text.constData() + text.size())
    {
    }
    void begin_parse() {}
    void end_parse() {}
    // The row number runs on while the column starts again at 0.
    void begin_row() { FColumn = 0; }
    void end_row() { ++FRow; }
    void cell(const char *p, size_t n, bool)
    {
        // A quoted cell that the text ends inside is handed over one character longer than
        // what is there.
        n = std::min(n, size_t(FEnd - p));
        // An empty field stores nothing but still takes its column: "a,,b" fills columns 0 and 2.
        if (n > 0) {
            // The encoding was settled for the whole text beforehand. In the other branch the
            // bytes are wrapped without a copy and decoded at once, while the text is still in
            // place.
            if (FUtf8)
                FCells.SetUtf8(FRow, FColumn, std::string_view(p, n));
            else
                FCells.SetText(FRow, FColumn, DecodeCp1251(QByteArray::fromRawData(p, qsizetype(std::min<size_t>(n, 4 * TSheetCells::MaxCellText)))));
            Guard(FCells);
        }
        ++FColumn;
    }

private:
    Cells &FCells;
    bool FUtf8;
    const char *FEnd;
    int32_t FRow = 0;
    int32_t FColumn = 0;
};

// Line ends become "\n": the parser ends rows at "\n" only. Runs without a carriage return are
// copied whole.
QByteArray WithoutCarriageReturns(const QByteArray &bytes)
{
    const char *at = bytes.constData();
    const char *const end = at + bytes.size();
    const char *cr = static_cast<const char *>(std::memchr(at, '\r', size_t(bytes.size())));
    // Without a carriage return the array is returned as it is, sharing its data.
    if (!cr)
        return bytes;
    // The result is never longer than the input, as a pair shrinks to one character and a lone
    // return is replaced one for one; the surplus is cut off at the end.
    QByteArray out(bytes.size(), Qt::Uninitialized);
    char *to = out.data();
    while (cr) {
        to = std::copy(at, cr, to);
        // A return before "\n" is dropped, and the "\n" comes along with the next run; a lone one
        // becomes "\n". So "a\r\nb\rc" gives "a\nb\nc".
        if (cr + 1 == end || cr[1] != '\n')
            *to++ = '\n';
        at = cr + 1;
        // After a return at the very end the length is 0, which finds nothing and ends the loop.
        cr = static_cast<const char *>(std::memchr(at, '\r', size_t(end - at)));
    }
    to = std::copy(at, end, to);
    out.truncate(to - out.constData());
    return out;
}

}   // namespace

void ReadXlsxSheet(const QByteArray &bytes, TSheetCells &cells, size_t pieceBytes)
{
    ReadZippedWorkbook<orcus::orcus_xlsx>(bytes, cells, pieceBytes);
}

// The piece size has no effect for this format, whose content is read whole.
void ReadOdsSheet(const QByteArray &bytes, TSheetCells &cells) { ReadZippedWorkbook<orcus::orcus_ods>(bytes, cells, 0); }

// Judges by the first line alone, counting the three candidates outside quotes. A line end inside
// quotes does not end that line.
char CsvSeparatorOf(const QByteArray &bytes)
{
    std::array<qsizetype, 3> counts{};   // comma, semicolon, tab
    bool quoted = false;
    for (const char c : bytes) {
        // A doubled quote inside a quoted field toggles twice and leaves the state as it was.
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r'))
            break;
        else if (!quoted && c == ',')
            ++counts[0];
        else if (!quoted && c == ';')
            ++counts[1];
        else if (!quoted && c == '\t')
            ++counts[2];
    }
    // A tie with the comma goes to the comma, a tie with the tab to the semicolon. "a;b;c,d"
    // counts two semicolons against one comma and gives a semicolon.
    if (counts[1] > counts[0] && counts[1] >= counts[2])
        return ';';
    if (counts[2] > counts[0] && counts[2] > counts[1])
        return '\t';
    // Also the answer for a first line without any separator.
    return ',';
}

namespace {

template <class Cells>
void ReadCsvInto(const QByteArray &bytes, Cells &cells)
{
    // The parser and the handler point into this array, so it must outlive both and must not
    // change once they exist.
    QByteArray text = WithoutCarriageReturns(bytes);
    // The whole text decides: a single invalid byte makes every cell read as code page 1251. Plain
    // ASCII is valid UTF-8 and reads the same either way.
    const bool utf8 = IsValidUtf8(text);
    // The byte order mark would otherwise become part of the first cell's text.
    if (utf8 && text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    orcus::csv::parser_config config;
    config.delimiters = std::string(1, CsvSeparatorOf(text));
    config.text_qualifier = '"';
    // Blanks around a value are kept as part of it.
    config.trim_cell_value = false;
    // A byte of the text gives a byte or a unit of a cell's text at most.
    cells.Reserve(size_t(text.size()) / 2 + 1, size_t(text.size()));
    // Built after the byte order mark is gone, because the handler notes where the text ends.
    TCsvCells<Cells> handler(cells, utf8, text);
    orcus::csv_parser<TCsvCells<Cells>> parser(text.constData(), size_t(text.size()), handler, config);
    try {
        parser.parse();
    } catch (const ESheetError &) {
        // An ESheetError from Guard passes with its own message; the handler below is for the
        // parser's errors.
        throw;
    } catch (const std::exception &error) {
        throw ESheetError(std::string("the text table cannot be read: ") + error.what());
    }
}

}   // namespace

void ReadCsvSheet(const QByteArray &bytes, TSheetCells &cells) { ReadCsvInto(bytes, cells); }

TSheetRegion ReadCsvRegion(const QByteArray &bytes)
{
    // Uses the text row table in place of TSheetCells and returns only its current region.
    TSheetTextRows rows;
    ReadCsvInto(bytes, rows);
    return rows.CurrentRegion();
}
