/*
 * Searches a text reply for two phrases while it streams in, however the bytes are split between
 * calls. Feed passes each chunk to the "not found" search, which carries a short tail over to the
 * next chunk, then cuts the same bytes into pieces and looks for "Error" in them. Both flags stay
 * set once raised, and Finish has to follow the last Feed to check the piece still being filled.
 */
#include "platform/net/ReplyRules.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char NotFound[] = "not found";
constexpr int NotFoundSize = int(sizeof(NotFound)) - 1;

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool HoldsNotFound(const char *data, qint64 size)
{
    for (qint64 i = 0; i + NotFoundSize <= size; ++i) {
        if (AsciiLower(data[i]) != 'n')
            continue;
        int k = 1;
        while (k < NotFoundSize && AsciiLower(data[i + k]) == NotFound[k])
            ++k;
        if (k == NotFoundSize)
            return true;
    }
    return false;
}

} // namespace

void TReplyRules::CheckPiece(const char *piece, int size)
{
    // The piece has no terminator of its own, so the length is bounded by size.
    const int text = int(strnlen(piece, size_t(size)));
    static constexpr char Error[] = "Error";
    if (std::search(piece, piece + text, Error, Error + 5) != piece + text)
        FError = true;
}

void TReplyRules::ScanNotFound(const char *data, qint64 size)
{
    if (FNotFound || size <= 0)
        return;
    // The seam between the previous bytes and these.
    char seam[2 * NotFoundSize];
    // A match across the seam takes at most 8 bytes from the new chunk: "not fo" then "und" joins
    // to "not found".
    const int head = int(std::min<qint64>(size, NotFoundSize - 1));
    std::memcpy(seam, FTail, size_t(FTailSize));
    std::memcpy(seam + FTailSize, data, size_t(head));
    if (HoldsNotFound(seam, FTailSize + head) || HoldsNotFound(data, size)) {
        FNotFound = true;
        return;
    }
    // Keep the last NotFoundSize - 1 bytes of everything seen.
    const int keep = NotFoundSize - 1;
    if (size >= keep) {
        std::memcpy(FTail, data + size - keep, size_t(keep));
        FTailSize = keep;
    } else {
        const int total = FTailSize + int(size);
        // With 6 bytes kept and 5 new, total is 11, so the oldest 3 go.
        const int drop = std::max(0, total - keep);
        char joined[2 * NotFoundSize];
        std::memcpy(joined, FTail, size_t(FTailSize));
        std::memcpy(joined + FTailSize, data, size_t(size));
        FTailSize = total - drop;
        std::memcpy(FTail, joined + drop, size_t(FTailSize));
    }
}

bool TReplyRules::Feed(const char *data, qint64 size)
{
    ScanNotFound(data, size);
    while (size > 0 && !FError) {
        // With 500 bytes buffered and 600 arriving, 13 complete the piece, 513 are checked in
        // place and 74 are buffered.
        const int take = int(std::min<qint64>(size, PieceSize - FFill));
        if (FFill == 0 && take == PieceSize) {
            CheckPiece(data, PieceSize);   // whole pieces straight from the caller's bytes
        } else {
            std::memcpy(FPiece + FFill, data, size_t(take));
            FFill += take;
            if (FFill == PieceSize) {
                CheckPiece(FPiece, PieceSize);
                FFill = 0;
            }
        }
        data += take;
        size -= take;
    }
    return !FError;
}

bool TReplyRules::Finish()
{
    if (FFill > 0 && !FError)
        CheckPiece(FPiece, FFill);
    // The tail and both flags remain, so another body needs a fresh object.
    FFill = 0;
    return !FError;
}
