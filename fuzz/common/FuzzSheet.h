#pragma once
// The spreadsheet readers' common path for their fuzz targets: the bytes read as one format up
// to its current region (workbooks in their child process, as the import reads them), every offered header imported into a merge database, and the database
// written and read back the same. A refused or unreadable sheet ends with ESheetError.
#include "document/database/OrcusSheetReader.h"
#include "document/database/PrintDataBase.h"
#include "document/database/SheetChild.h"
#include "document/database/SheetImport.h"
#include "document/database/SheetReader.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

enum class TFuzzSheetFormat { Xls, Xlsx, Ods, Csv };

inline void FuzzSheet(TFuzzSheetFormat format, const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    static const TSheetFormat formats[] = {TSheetFormat::Xls, TSheetFormat::Xlsx, TSheetFormat::Ods, TSheetFormat::Csv};
    TSheetRegion region;
    try {
        region = ReadSheetRegionAs(formats[int(format)], bytes);
    } catch (const ESheetError &) {
        return;
    }
    if (region.Rows > TSheetCells::MaxRows || region.Columns > TSheetCells::MaxColumns)
        std::abort();
    for (int32_t r = 0; r < region.Rows; ++r)
        for (const auto *cell = region.RowBegin(r); cell != region.RowEnd(r); ++cell)
            if (cell->Column() >= region.Columns || cell->Length() > uint32_t(TSheetCells::MaxCellText))
                std::abort();
    // A large first worksheet reaches liborcus in pieces of whole rows: read in pieces of a few
    // bytes, a workbook that reads both ways gives the same cells.
    if (format == TFuzzSheetFormat::Xlsx) {
        try {
            const TSheetRegion inPieces = ReadSheetInChild([&bytes](TSheetCells &cells) { ReadXlsxSheet(bytes, cells, 16); });
            if (inPieces.Rows != region.Rows || inPieces.Columns != region.Columns)
                std::abort();
            for (int32_t r = 0; r < region.Rows; ++r)
                for (int32_t c = 0; c < region.Columns; ++c)
                    if (inPieces.Text(r, c) != region.Text(r, c))
                        std::abort();
        } catch (const ESheetError &) {
        }
    }
    const QStringList headers = OfferedHeaders(region);
    if (headers.isEmpty())
        return;
    TPrintDB db;
    try {
        ImportSheetRegion(region, headers, QStringLiteral("fuzz"), db);
    } catch (const ESheetError &) {
        return;
    }
    if (db.FieldCount() != headers.size() || db.RecordCount() != region.Rows - 1 || db.Marks.size() != db.Records.size())
        std::abort();
    QByteArray written;
    QBuffer out(&written);
    out.open(QIODevice::WriteOnly);
    db.WriteTo(out);
    out.close();
    QBuffer in(&written);
    in.open(QIODevice::ReadOnly);
    TPrintDB again;
    if (!again.ReadFrom(in, true) || again.RecordCount() != db.RecordCount())
        std::abort();
    for (int32_t r = 0; r < db.RecordCount(); ++r)
        for (int32_t f = 0; f < db.FieldCount(); ++f)
            if (again.GetValue(r, f) != db.GetValue(r, f))
                std::abort();
}
