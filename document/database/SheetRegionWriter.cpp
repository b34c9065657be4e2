#include "document/database/SheetRegionWriter.h"

#include "document/database/SheetError.h"

#include <algorithm>
#include <charconv>
#include <cmath>

TSheetRegionWriter::TSheetRegionWriter(TSheetRegion::TParts &parts, TSheetCells::TRegionOutput *output)
    : FParts(parts), FOutput(output)
{
    if (FOutput) {
        FParts.Cells.reserve(ChunkCells);
        FParts.Block.reserve(ChunkUnits + 4 * size_t(TSheetCells::MaxCellText));
    }
}

void TSheetRegionWriter::Flush()
{
    if (!FOutput)
        return;
    FOutput->Cells(FParts.Cells);
    FOutput->Block(FParts.Block);
    FBlockBase += FParts.Block.size();
    FCellBase += FParts.Cells.size();
    FParts.Cells.clear();
    FParts.Block.clear();
}

template <class TAppend>
TSheetRegionWriter::TPiece TSheetRegionWriter::Written(TAppend append)
{
    const uint32_t offset = Offset();
    append();
    return {offset, Offset() - offset};
}

TSheetRegionWriter::TPiece TSheetRegionWriter::Number(double value)
{
    return Written([&] { AppendNumber(value); });
}

TSheetRegionWriter::TPiece TSheetRegionWriter::Utf8(std::string_view text)
{
    return Written([&] { AppendUtf8(text); });
}

TSheetRegionWriter::TPiece TSheetRegionWriter::Text(QStringView text)
{
    return Written([&] { AppendText(text); });
}

TSheetRegionWriter::TPiece TSheetRegionWriter::Short(std::u16string_view text)
{
    return Written([&] {
        Reserve(text.size());
        FParts.Block.insert(FParts.Block.end(), text.begin(), text.end());
    });
}

void TSheetRegionWriter::Reserve(size_t more)
{
    if (FBlockBase + FParts.Block.size() + more > MaxBlock)
        throw ESheetError("the sheet holds too much to import");
}

void TSheetRegionWriter::AppendText(QStringView text)
{
    text = text.first(std::min<qsizetype>(text.size(), CutLength(text)));
    Reserve(size_t(text.size()));
    FParts.Block.insert(FParts.Block.end(), text.utf16(), text.utf16() + text.size());
}

void TSheetRegionWriter::AppendUtf8(std::string_view text)
{
    constexpr size_t MaxCellText = size_t(TSheetCells::MaxCellText);
    // Most cells are ASCII, which widens as it stands.
    if (text.size() <= MaxCellText &&
        std::all_of(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; })) {
        Reserve(text.size());
        FParts.Block.insert(FParts.Block.end(), text.begin(), text.end());
        return;
    }
    const size_t start = FParts.Block.size();
    const qsizetype most = FDecoder.requiredSpace(qsizetype(text.size()));
    Reserve(size_t(most));
    FParts.Block.resize(start + size_t(most));
    QChar *begin = reinterpret_cast<QChar *>(FParts.Block.data() + start);
    QChar *end = FDecoder.appendToBuffer(begin, QByteArrayView(text.data(), qsizetype(text.size())));
    const QStringView written(begin, end - begin);
    FParts.Block.resize(start + size_t(CutLength(written)));
}

// Numbers, the most common cells, are written as digits without a string between: whole
// ones as they stand, others of a usual size in the shortest decimal form that reads back,
// which is what the locale gives them too when it writes its digits as ASCII does.
void TSheetRegionWriter::AppendNumber(double value)
{
    char digits[48];
    const char *end = nullptr;
    if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0)
        end = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(value)).ptr;
    else if (FPlainDigits && std::fabs(value) >= 1e-3 && std::fabs(value) < 1e15) {
        end = FewDecimals(value, digits);
        if (!end)
            end = ShortestDecimal(value, digits, digits + sizeof digits);
    }
    if (!end) {
        AppendText(TSheetCells::NumberText(value, FLocale));
        return;
    }
    const size_t count = size_t(end - digits);
    Reserve(count);
    const size_t at = FParts.Block.size();
    FParts.Block.resize(at + count);
    char16_t *out = FParts.Block.data() + at;
    for (size_t k = 0; k < count; ++k)
        out[k] = digits[k] == '.' ? FDecimalPoint : char16_t(digits[k]);
}

// The shortest decimal text that reads back; nullptr when it does not fit.
const char *TSheetRegionWriter::ShortestDecimal(double value, char *begin, char *end)
{
    const auto written = std::to_chars(begin, end, value, std::chars_format::fixed);
    return written.ec == std::errc() ? written.ptr : nullptr;
}

// A number of up to six decimals (prices, measures, halves and eighths) written as its
// whole digits, without the general conversion's cost: when value * 10^k is a whole m below
// 2^53 and m / 10^k gives value back, m's digits with the point k places from the right read
// back, and m is the closest such text; it is the shortest when no text of fewer decimals
// reads back, which is checked for the nearest candidates of each fewer. nullptr for others
// (the general conversion writes them).
char *TSheetRegionWriter::FewDecimals(double value, char *out)
{
    static constexpr uint64_t Powers[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    const auto readsBackWith = [value](int decimals) {
        const double scale = double(Powers[decimals]);
        const double nearest = std::nearbyint(value * scale);
        for (const double m : {nearest, nearest - 1, nearest + 1})
            if (m / scale == value)
                return true;
        return false;
    };
    for (int k = 1; k <= 6; ++k) {
        const double scale = double(Powers[k]);
        const double scaled = value * scale;
        if (scaled != std::trunc(scaled))
            continue;
        if (std::fabs(scaled) >= 9007199254740992.0)
            return nullptr;
        if (scaled / scale != value)
            continue;
        for (int fewer = 1; fewer < k; ++fewer)
            if (readsBackWith(fewer))
                return nullptr;
        uint64_t whole = uint64_t(std::fabs(scaled));
        if (value < 0)
            *out++ = '-';
        out = std::to_chars(out, out + 24, whole / Powers[k]).ptr;
        uint64_t fraction = whole % Powers[k];
        int decimals = k;
        while (decimals > 0 && fraction % 10 == 0) {
            fraction /= 10;
            --decimals;
        }
        if (decimals > 0) {
            *out++ = '.';
            for (int d = decimals - 1; d >= 0; --d) {
                out[d] = char('0' + fraction % 10);
                fraction /= 10;
            }
            out += decimals;
        }
        return out;
    }
    return nullptr;
}

// What CutText keeps of a text.
qsizetype TSheetRegionWriter::CutLength(QStringView text)
{
    if (text.size() <= TSheetCells::MaxCellText)
        return text.size();
    return text.at(TSheetCells::MaxCellText - 1).isHighSurrogate() ? TSheetCells::MaxCellText - 1
                                                                     : TSheetCells::MaxCellText;
}
