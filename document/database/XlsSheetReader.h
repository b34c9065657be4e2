#pragma once
// The .xls reader over libfreexl: the cells of the first worksheet into TSheetCells. libfreexl
// opens only paths: a workbook on disk is opened again through the program's own descriptor of
// it (the very file that was chosen, wherever its name now points), bytes in memory are handed
// to it as an anonymous in-memory file.
#include <QByteArray>

class TSheetCells;

// Throws ESheetError when the workbook cannot be read (damaged, encrypted, no worksheet).
void ReadXlsSheet(const QByteArray &bytes, TSheetCells &cells);
// The same of the plain file open on fd.
void ReadXlsSheetFile(int fd, TSheetCells &cells);
