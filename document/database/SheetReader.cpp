#include "document/database/SheetReader.h"

#include "document/database/OrcusSheetReader.h"
#include "document/database/SheetChild.h"
#include "document/database/XlsSheetReader.h"
#include "document/database/ZipBounds.h"

#include <QFile>

#include <sys/stat.h>

namespace {

const QByteArray CompoundFileSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

}   // namespace

TSheetFormat SheetFormatOf(const QByteArray &bytes)
{
    if (bytes.startsWith(CompoundFileSignature))
        return TSheetFormat::Xls;
    if (bytes.startsWith("PK\x03\x04")) {
        try {
            const std::vector<TZipEntry> entries = ReadZipDirectory(bytes);
            if (HasZipEntry(entries, "xl/workbook.xml"))
                return TSheetFormat::Xlsx;
            if (HasZipEntry(entries, "content.xml"))
                return TSheetFormat::Ods;
        } catch (const ESheetError &) {
        }
        // A zip of neither kind: the xlsx reader reports it as damaged.
        return TSheetFormat::Xlsx;
    }
    return TSheetFormat::Csv;
}

TSheetRegion ReadSheetRegionAs(TSheetFormat format, const QByteArray &bytes)
{
    switch (format) {
    case TSheetFormat::Xls:
        // The region of a workbook of this format takes about what the file does.
        return ReadRegionInChild([&bytes](TSheetCells::TRegionOutput &output) { WriteXlsRegion(bytes, output); },
                                 uint64_t(bytes.size()));
    case TSheetFormat::Xlsx:
        // The zip's bounds are checked here too, so that a refused workbook never starts a child.
        CheckZipBounds(ReadZipDirectory(bytes));
        return ReadSheetInChild([&bytes](TSheetCells &cells) { ReadXlsxSheet(bytes, cells); });
    case TSheetFormat::Ods:
        CheckZipBounds(ReadZipDirectory(bytes));
        return ReadSheetInChild([&bytes](TSheetCells &cells) {
            GrowChildHeapInLargeSteps();
            ReadOdsSheet(bytes, cells);
        });
    case TSheetFormat::Csv:
        break;
    }
    return ReadCsvRegion(bytes);
}

TSheetRegion ReadSheetRegion(const QByteArray &bytes) { return ReadSheetRegionAs(SheetFormatOf(bytes), bytes); }

TSheetRegion ReadSheetFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ESheetError("the spreadsheet file cannot be opened");
    if (file.size() > MaxSheetFileSize)
        throw ESheetError("the spreadsheet file is too large to import");
    // libfreexl opens the workbook itself: a plain file it reads through the program's own
    // descriptor, in place of a copy of its bytes in a memory file.
    struct stat status {};
    if (fstat(file.handle(), &status) == 0 && S_ISREG(status.st_mode) &&
        file.peek(CompoundFileSignature.size()) == CompoundFileSignature) {
        const int fd = file.handle();
        return ReadRegionInChild([fd](TSheetCells::TRegionOutput &output) { WriteXlsFileRegion(fd, output); },
                                 uint64_t(status.st_size));
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size())
        throw ESheetError("the spreadsheet file cannot be read");
    return ReadSheetRegion(bytes);
}

QStringList SheetHeaders(const TSheetRegion &region)
{
    QStringList headers;
    for (int32_t c = 0; c < region.Columns; ++c)
        headers << region.Text(0, c);
    return headers;
}
