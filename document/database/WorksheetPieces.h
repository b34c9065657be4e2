#pragma once
// The XML of a large worksheet part of a workbook, cut into pieces of whole rows that are each a
// worksheet of their own: the part's start up to its sheetData element, some of its rows, and the
// closing tags (the last piece ends as the part does). The spreadsheet library holds a part whole
// while it reads it; handed the pieces one after another, it holds one piece at a time. The part
// is inflated a piece at a time too, so it is never whole in memory.
//
// A piece ends before a row that names its place (r="7"), so that the next piece, read on its
// own, puts that row and the ones after it where the part does. Comments, CDATA sections and
// quoted attribute values are stepped over whole, so nothing inside them is taken for a row.
#include "document/database/ZipBounds.h"

#include <QByteArray>

#include <memory>
#include <string>
#include <string_view>

struct z_stream_s;

// The size of a piece's rows, past which a piece ends before the next row that names its place.
constexpr size_t WorksheetPieceBytes = size_t(1) << 20;

class TWorksheetPieces {
public:
    // The part's start up to its sheetData element is read here. Throws ESheetError when the
    // entry cannot be inflated.
    TWorksheetPieces(const QByteArray &zip, const TZipEntry &entry, size_t pieceBytes = WorksheetPieceBytes);
    ~TWorksheetPieces();
    TWorksheetPieces(const TWorksheetPieces &) = delete;
    TWorksheetPieces &operator=(const TWorksheetPieces &) = delete;

    // Whether the part can be cut: it starts as UTF-8 XML with a sheetData element that holds
    // rows, within its first MaxStartBytes. Otherwise it is read whole.
    bool Cuttable() const { return FCuttable; }
    // The next piece; empty after the last (or when the part cannot be cut). Throws ESheetError
    // when the part cannot be inflated or ends inside its rows.
    QByteArray Next();

    static constexpr size_t MaxStartBytes = size_t(1) << 20;

private:
    struct TTag {
        std::string_view Name;
        bool Start = false;        // a start tag (else an end tag)
        bool SelfClosing = false;
        bool NamesItsPlace = false;   // has an attribute r
    };
    bool More();
    size_t Find(std::string_view text, size_t from);
    size_t NextMarkup(size_t from);
    size_t StartTagEnd(size_t at);
    size_t MarkupEnd(size_t at);
    QByteArray LastPiece();
    TTag TagAt(size_t at, size_t end) const;
    void ReadStart();
    [[noreturn]] static void Damaged();

    const QByteArray &FZip;
    TZipEntry FEntry;
    size_t FPieceBytes;
    // Ends the inflation with the stream, also when the constructor throws after starting it.
    struct TInflateEnd {
        void operator()(z_stream_s *stream) const;
    };
    std::unique_ptr<z_stream_s, TInflateEnd> FStream;   // for a deflated entry
    qsizetype FStoredAt = 0;               // for a stored one: the next byte of its data
    qsizetype FStoredEnd = 0;
    uint64_t FInflated = 0;
    bool FEnded = false;
    std::string FText;   // inflated and not yet handed on; the next piece's rows start it
    QByteArray FStart;   // the part up to and with the sheetData start tag
    QByteArray FClosing;
    std::string FRowName;
    bool FCuttable = false;
    bool FDone = false;
};
