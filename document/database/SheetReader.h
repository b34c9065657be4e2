#pragma once
// The spreadsheet import's one reader: the first worksheet of a workbook, told by its content
// (.xls, .xlsx, .ods, else a text table), and its current region around A1 (SheetCells.h).
#include "document/database/SheetCells.h"
#include "document/database/SheetError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

enum class TSheetFormat { Xls, Xlsx, Ods, Csv };

// Files larger than this are refused before they are read.
constexpr qint64 MaxSheetFileSize = qint64(1) << 30;

TSheetFormat SheetFormatOf(const QByteArray &bytes);
// The current region of the first worksheet of bytes read as that format; workbooks are read in
// a child process (SheetChild.h), text tables here.
TSheetRegion ReadSheetRegionAs(TSheetFormat format, const QByteArray &bytes);
// The current region of the first worksheet. Throws ESheetError when the file cannot be read
// or one of the bounds refuses it.
TSheetRegion ReadSheetRegion(const QByteArray &bytes);
TSheetRegion ReadSheetFile(const QString &path);

// The texts of the region's first row, in column order, empty ones included.
QStringList SheetHeaders(const TSheetRegion &region);
