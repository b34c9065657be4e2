#pragma once
// The .xlsx, .ods and .csv readers over liborcus: the library parses, and its import-factory
// interfaces hand each cell of the first worksheet to TSheetCells (no document of its own).
#include "document/database/SheetCells.h"
#include "document/database/WorksheetPieces.h"

#include <QByteArray>

// Workbooks in a zip: the directory is checked against the zip bounds before the library
// inflates anything. Throw ESheetError when the file cannot be read or is refused. A first
// worksheet of more than twice pieceBytes of XML reaches the library in pieces of about that
// many bytes of rows (WorksheetPieces.h).
void ReadXlsxSheet(const QByteArray &bytes, TSheetCells &cells, size_t pieceBytes = WorksheetPieceBytes);
void ReadOdsSheet(const QByteArray &bytes, TSheetCells &cells);
// Comma-, semicolon- or tab-separated texts (the separator that the first line holds most
// often outside quotes, comma on a tie), quoted as RFC 4180 says; UTF-8, else Windows-1251.
void ReadCsvSheet(const QByteArray &bytes, TSheetCells &cells);
// The current region of the same cells, made as they are read (SheetTextRows.h).
TSheetRegion ReadCsvRegion(const QByteArray &bytes);
// The separator ReadCsvSheet takes for these bytes.
char CsvSeparatorOf(const QByteArray &bytes);
