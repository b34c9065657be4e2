#pragma once
// The central directory of a zip container (the .xlsx and .ods workbooks), read without
// inflating anything, so a workbook that would inflate past its bounds is refused before the
// spreadsheet library opens it.
#include <QByteArray>

#include <cstdint>
#include <map>
#include <vector>

struct TZipEntry {
    QByteArray Name;
    uint64_t Compressed = 0;
    uint64_t Inflated = 0;
    uint16_t Method = 0;        // 0 stored, 8 deflated
    uint32_t Crc = 0;
    uint32_t Modified = 0;      // DOS time and date, as the directory holds them
    uint32_t LocalHeader = 0;   // offset of the entry's local header
};

constexpr uint64_t MaxZipInflated = uint64_t(1) << 30;   // 1 GiB for all entries together
constexpr uint64_t MaxZipRatio = 1000;                    // inflated / compressed, per entry

// The entries the directory declares; throws ESheetError when there is no readable directory.
std::vector<TZipEntry> ReadZipDirectory(const QByteArray &zip);
// Throws ESheetError when the entries declare more than MaxZipInflated together or one of them
// more than MaxZipRatio times its compressed size (or sizes past 32 bits, which need ZIP64).
void CheckZipBounds(const std::vector<TZipEntry> &entries);
bool HasZipEntry(const std::vector<TZipEntry> &entries, const char *name);
// Where the entry's compressed bytes start in zip; throws ESheetError when they do not lie in it.
qsizetype ZipEntryDataOffset(const QByteArray &zip, const TZipEntry &entry);
// The content of an entry of at most maxSize bytes inflated; throws ESheetError when it cannot
// be read or is larger.
QByteArray ZipEntryContent(const QByteArray &zip, const TZipEntry &entry, uint64_t maxSize);
// Whether an entry's inflated content holds the text, inflated a piece at a time, so an entry
// need not be held whole to know; throws ESheetError when it cannot be read.
bool ZipEntryContains(const QByteArray &zip, const TZipEntry &entry, QByteArrayView text);
// A zip of those entries of zip, in their order: each copied as it stands, or with the content
// replaced gives for its name (stored uncompressed). Throws ESheetError for a damaged zip.
QByteArray ZipOfEntries(const QByteArray &zip, const std::vector<TZipEntry> &entries,
                        const std::map<QByteArray, QByteArray> &replaced);
