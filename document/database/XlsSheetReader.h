#pragma once
// The .xls reader over libfreexl: the cells of the first worksheet into TSheetCells. libfreexl
// opens only paths, so the bytes are handed to it as an anonymous in-memory file.
#include <QByteArray>

class TSheetCells;

// Throws ESheetError when the workbook cannot be read (damaged, encrypted, no worksheet).
void ReadXlsSheet(const QByteArray &bytes, TSheetCells &cells);
