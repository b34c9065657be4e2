#include "document/database/WorksheetPieces.h"

#include "document/database/SheetError.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Inflated a chunk at a time: small beside a piece, large beside a tag.
constexpr size_t Chunk = size_t(1) << 18;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view LocalName(std::string_view name)
{
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

}   // namespace

TWorksheetPieces::TWorksheetPieces(const QByteArray &zip, const TZipEntry &entry, size_t pieceBytes)
    : FZip(zip), FEntry(entry), FPieceBytes(std::max<size_t>(pieceBytes, 1))
{
    const qsizetype data = ZipEntryDataOffset(zip, entry);
    if (entry.Method == 0) {
        FStoredAt = data;
        FStoredEnd = data + qsizetype(entry.Compressed);
    } else if (entry.Method == 8) {
        auto stream = std::make_unique<z_stream_s>();
        if (inflateInit2(stream.get(), -MAX_WBITS) != Z_OK)
            Damaged();
        FStream.reset(stream.release());
        FStream->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zip.constData() + data));
        FStream->avail_in = uInt(entry.Compressed);
    } else {
        throw ESheetError("a part of the workbook is compressed in an unknown way");
    }
    ReadStart();
}

TWorksheetPieces::~TWorksheetPieces() = default;

void TWorksheetPieces::TInflateEnd::operator()(z_stream_s *stream) const
{
    inflateEnd(stream);
    delete stream;
}

void TWorksheetPieces::Damaged() { throw ESheetError("the worksheet of the workbook is damaged"); }

// Appends the next chunk of the part to the text; false at its end.
bool TWorksheetPieces::More()
{
    if (FEnded)
        return false;
    if (!FStream) {
        const qsizetype n = std::min<qsizetype>(qsizetype(Chunk), FStoredEnd - FStoredAt);
        FText.append(FZip.constData() + FStoredAt, size_t(n));
        FStoredAt += n;
        FEnded = FStoredAt == FStoredEnd;
        return n > 0;
    }
    const size_t at = FText.size();
    FText.resize(at + Chunk);
    FStream->next_out = reinterpret_cast<Bytef *>(FText.data() + at);
    FStream->avail_out = uInt(Chunk);
    const int result = inflate(FStream.get(), Z_NO_FLUSH);
    const size_t produced = Chunk - FStream->avail_out;
    FText.resize(at + produced);
    FInflated += produced;
    // No more than the directory says, which the bounds were checked against.
    if (FInflated > FEntry.Inflated || (result != Z_OK && result != Z_STREAM_END) || (result == Z_OK && produced == 0))
        Damaged();
    if (result == Z_STREAM_END) {
        FEnded = true;
        if (FInflated != FEntry.Inflated)
            Damaged();
    }
    return produced > 0 || !FEnded;
}

// The index past the first text at or after from, inflating as far as needed; npos when the
// part ends first.
size_t TWorksheetPieces::Find(std::string_view text, size_t from)
{
    for (;;) {
        const size_t at = FText.find(text, from);
        if (at != std::string::npos)
            return at + text.size();
        from = std::max(from, FText.size() >= text.size() ? FText.size() - text.size() + 1 : 0);
        if (!More())
            return std::string::npos;
    }
}

// The index of the next "<" at or after from, inflating as far as needed; npos at the part's end.
size_t TWorksheetPieces::NextMarkup(size_t from)
{
    for (;;) {
        // Texts between tags are mostly short: a few characters are looked at before memchr.
        const char *text = FText.data();
        const size_t near = std::min(FText.size(), from + 16);
        for (; from < near; ++from)
            if (text[from] == '<')
                return from;
        if (from < FText.size()) {
            const void *at = std::memchr(FText.data() + from, '<', FText.size() - from);
            if (at)
                return size_t(static_cast<const char *>(at) - FText.data());
            from = FText.size();
        }
        if (!More())
            return std::string::npos;
    }
}

// The index past the start tag whose "<" is at at (attribute values may hold ">"); npos when the
// part ends inside it. The rows are mostly tags, so this is the scan's own loop.
size_t TWorksheetPieces::StartTagEnd(size_t at)
{
    static constexpr std::array<bool, 256> Stops = [] {
        std::array<bool, 256> stops{};
        stops[size_t('>')] = stops[size_t('"')] = stops[size_t('\'')] = true;
        return stops;
    }();
    size_t k = at + 1;
    char quote = 0;
    for (;;) {
        const char *text = FText.data();
        const size_t size = FText.size();
        if (quote) {
            while (k < size && text[k] != quote)
                ++k;
        } else {
            while (k < size && !Stops[static_cast<unsigned char>(text[k])])
                ++k;
        }
        if (k == size) {
            if (!More())
                return std::string::npos;
            continue;
        }
        if (quote) {
            quote = 0;
        } else if (text[k] == '>') {
            return k + 1;
        } else {
            quote = text[k];
        }
        ++k;
    }
}

// The index past the markup that starts with the "<" at at; npos when the part ends inside it.
size_t TWorksheetPieces::MarkupEnd(size_t at)
{
    if (FText.size() < at + 2 && !More())
        return std::string::npos;
    const char kind = FText[at + 1];
    if (kind == '/')
        return Find(">", at + 2);
    if (kind == '!' || kind == '?') {
        while (FText.size() < at + 9 && More()) {
        }
        const std::string_view rest = std::string_view(FText).substr(at);
        if (rest.starts_with("<!--"))
            return Find("-->", at + 4);
        if (rest.starts_with("<![CDATA["))
            return Find("]]>", at + 9);
        return kind == '?' ? Find("?>", at + 2) : Find(">", at + 2);
    }
    // A start tag: attribute values may hold ">".
    char quote = 0;
    for (size_t k = at + 1;; ++k) {
        if (k == FText.size() && !More())
            return std::string::npos;
        const char c = FText[k];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '>') {
            return k + 1;
        } else if (c == '"' || c == '\'') {
            quote = c;
        }
    }
}

TWorksheetPieces::TTag TWorksheetPieces::TagAt(size_t at, size_t end) const
{
    const std::string_view markup = std::string_view(FText).substr(at, end - at);
    TTag tag;
    if (markup.size() < 3 || markup[1] == '!' || markup[1] == '?')
        return tag;
    tag.Start = markup[1] != '/';
    size_t k = tag.Start ? 1 : 2;
    const size_t nameAt = k;
    while (k < markup.size() && !IsSpace(markup[k]) && markup[k] != '/' && markup[k] != '>')
        ++k;
    tag.Name = markup.substr(nameAt, k - nameAt);
    if (!tag.Start)
        return tag;
    tag.SelfClosing = markup[markup.size() - 2] == '/';
    // The attributes, each a name, "=" and a quoted value.
    for (;;) {
        while (k < markup.size() && IsSpace(markup[k]))
            ++k;
        if (k >= markup.size() || markup[k] == '/' || markup[k] == '>')
            break;
        const size_t attributeAt = k;
        while (k < markup.size() && !IsSpace(markup[k]) && markup[k] != '=')
            ++k;
        const std::string_view attribute = markup.substr(attributeAt, k - attributeAt);
        while (k < markup.size() && (IsSpace(markup[k]) || markup[k] == '='))
            ++k;
        if (k >= markup.size() || (markup[k] != '"' && markup[k] != '\''))
            break;
        const size_t close = markup.find(markup[k], k + 1);
        if (close == std::string_view::npos)
            break;
        if (attribute == "r")
            tag.NamesItsPlace = true;
        k = close + 1;
    }
    return tag;
}

// The part up to and with the sheetData start tag, which starts every piece; the part cannot be
// cut when it is not found within MaxStartBytes, holds no rows, or is not UTF-8.
void TWorksheetPieces::ReadStart()
{
    while (FText.size() < 4 && More()) {
    }
    if (FText.starts_with("\xFF\xFE") || FText.starts_with("\xFE\xFF"))
        return;
    std::string rootName;
    int depth = 0;
    size_t scan = 0;
    for (;;) {
        const size_t at = Find("<", scan);
        if (at == std::string::npos || at > MaxStartBytes)
            return;
        const size_t end = MarkupEnd(at - 1);
        if (end == std::string::npos)
            return;
        const TTag tag = TagAt(at - 1, end);
        scan = end;
        if (tag.Name.empty())
            continue;
        if (!tag.Start) {
            if (--depth <= 0)
                return;
            continue;
        }
        if (depth == 0)
            rootName = tag.Name;
        if (depth == 1 && LocalName(tag.Name) == "sheetData") {
            if (tag.SelfClosing)
                return;
            const std::string_view name = tag.Name;
            FRowName = std::string(name.substr(0, name.size() - std::string_view("sheetData").size())) + "row";
            FClosing = QByteArray("</") + QByteArray(name.data(), qsizetype(name.size())) + "></" +
                       QByteArray::fromStdString(rootName) + ">";
            FStart = QByteArray(FText.data(), qsizetype(end));
            FText.erase(0, end);
            FCuttable = true;
            return;
        }
        if (!tag.SelfClosing)
            ++depth;
    }
}

QByteArray TWorksheetPieces::Next()
{
    if (!FCuttable || FDone)
        return {};
    int depth = 0;   // 0 among the rows, the children of sheetData
    size_t scan = 0;
    for (;;) {
        const size_t at = NextMarkup(scan);
        if (at == std::string::npos || (FText.size() < at + 2 && !More()))
            Damaged();
        const char kind = FText[at + 1];
        if (kind == '/') {
            if (depth-- == 0)
                return LastPiece();
            scan = at + 2;   // an end tag holds no "<"
            continue;
        }
        if (kind == '!' || kind == '?') {
            scan = MarkupEnd(at);
            if (scan == std::string::npos)
                Damaged();
            continue;
        }
        const size_t end = StartTagEnd(at);
        if (end == std::string::npos)
            Damaged();
        // Only a start tag among the rows past the piece's size is looked into.
        if (depth == 0 && at >= FPieceBytes) {
            const TTag tag = TagAt(at, end);
            if (tag.NamesItsPlace && tag.Name == FRowName) {
                QByteArray piece;
                piece.reserve(FStart.size() + qsizetype(at) + FClosing.size());
                piece.append(FStart).append(FText.data(), qsizetype(at)).append(FClosing);
                FText.erase(0, at);
                return piece;
            }
        }
        if (FText[end - 2] != '/')
            ++depth;
        scan = end;
    }
}

// After the end of sheetData, the rest of the part ends the last piece as it stands.
QByteArray TWorksheetPieces::LastPiece()
{
    while (More()) {
    }
    QByteArray piece;
    piece.reserve(FStart.size() + qsizetype(FText.size()));
    piece.append(FStart).append(FText.data(), qsizetype(FText.size()));
    FText = std::string();
    FDone = true;
    return piece;
}
