#pragma once
// The publishers' servers answer a request for a missing file or a failing script with an
// ordinary reply whose text says so. These rules read a text reply as it streams in:
// - the body is taken in pieces of 513 bytes from its start; a piece whose text (its bytes up
//   to the first zero byte) holds "Error", case as written, fails the transfer;
// - a complete body that holds "not found" in any case is not what was asked for.
// Binary replies (packages, pictures) are never read this way: their bytes may hold anything.
#include <QByteArray>

class TReplyRules {
public:
    static constexpr int PieceSize = 513;

    // Takes the next bytes of the body; false as soon as a complete piece holds "Error".
    bool Feed(const char *data, qint64 size);
    // The body has ended: the last, shorter piece is checked as well. False on "Error".
    bool Finish();
    // Whether the bytes seen so far hold "not found", case ignored.
    bool SaysNotFound() const { return FNotFound; }
    bool SaysError() const { return FError; }

private:
    void CheckPiece(const char *piece, int size);
    void ScanNotFound(const char *data, qint64 size);

    char FPiece[PieceSize];
    int FFill = 0;
    char FTail[8];       // the last bytes seen, for a "not found" across two feeds
    int FTailSize = 0;
    bool FNotFound = false;
    bool FError = false;
};
