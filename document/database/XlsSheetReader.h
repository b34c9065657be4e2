#pragma once
// The .xls reader over libfreexl: the current region of the first worksheet, written straight
// from the grid libfreexl holds. libfreexl opens only paths: a workbook on disk is opened again
// through the program's own descriptor of it (the very file that was chosen, wherever its name
// now points), bytes in memory are handed to it as an anonymous in-memory file.
#include "document/database/SheetCells.h"

#include <QByteArray>

// Throws ESheetError when the workbook cannot be read (damaged, encrypted, no worksheet).
void WriteXlsRegion(const QByteArray &bytes, TSheetCells::TRegionOutput &output);
// The same of the plain file open on fd.
void WriteXlsFileRegion(int fd, TSheetCells::TRegionOutput &output);
