/*
 * Reads and rebuilds zip containers held whole in memory. ReadZipDirectory turns the central
 * directory into TZipEntry values, and the functions that read content take such an entry together
 * with the same zip bytes, since the entry holds sizes and an offset but no data. CheckZipBounds
 * judges declared sizes alone, so it can run before anything is inflated. Content is located
 * through DataOffset, and a deflated stream read to its end must match its declared size. No state
 * is kept between calls, and damaged or unsupported input ends in ESheetError.
 */
#include "document/database/ZipBounds.h"

#include "document/database/SheetError.h"

#include <QtEndian>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t EndOfDirectorySignature = 0x06054b50;
constexpr uint32_t DirectoryEntrySignature = 0x02014b50;
constexpr int EndOfDirectorySize = 22;
constexpr int DirectoryEntrySize = 46;
constexpr int MaxCommentSize = 0xffff;
constexpr uint32_t Zip64Marker = 0xffffffff;

// Zip fields are little-endian and may stand at odd addresses, which reading through a byte
// pointer allows. Neither U16 nor U32 checks its offset, so the caller must first make sure that
// the field lies within b.
uint16_t U16(const QByteArray &b, qsizetype at) { return qFromLittleEndian<uint16_t>(b.constData() + at); }
uint32_t U32(const QByteArray &b, qsizetype at) { return qFromLittleEndian<uint32_t>(b.constData() + at); }

[[noreturn]] void Damaged() { throw ESheetError("the zip directory of the workbook is damaged"); }

}   // namespace

std::vector<TZipEntry> ReadZipDirectory(const QByteArray &zip)
{
    // The end record is the last one whose signature stands within the comment's reach.
    qsizetype end = -1;
    // A comment of up to 65535 bytes may follow the end record, so its start is looked for no
    // further back than that. A zip shorter than the record gives a negative start, the loop does
    // not run and the zip is refused.
    const qsizetype lowest = std::max<qsizetype>(0, zip.size() - EndOfDirectorySize - MaxCommentSize);
    // Searching backwards meets the real record before a chance match of the signature in earlier
    // data. Without a comment, a zip of 1000 bytes matches at once, at 978.
    for (qsizetype at = zip.size() - EndOfDirectorySize; at >= lowest; --at)
        if (U32(zip, at) == EndOfDirectorySignature) {
            end = at;
            break;
        }
    if (end < 0)
        Damaged();
    const uint16_t count = U16(zip, end + 10);
    const uint32_t size = U32(zip, end + 12);
    const uint32_t offset = U32(zip, end + 16);
    // The directory must end at or before the end record. The sum is taken in 64 bits because two
    // 32-bit values could wrap round and pass.
    if (offset == Zip64Marker || size == Zip64Marker || uint64_t(offset) + size > uint64_t(end))
        Damaged();

    std::vector<TZipEntry> entries;
    entries.reserve(count);
    qsizetype at = offset;
    for (int i = 0; i < count; ++i) {
        // The length is tested first, so that the signature and the fixed fields below are read
        // only from bytes in front of the end record.
        if (at + DirectoryEntrySize > end || U32(zip, at) != DirectoryEntrySignature)
            Damaged();
        TZipEntry entry;
        entry.Method = U16(zip, at + 10);
        entry.Modified = U32(zip, at + 12);
        entry.Crc = U32(zip, at + 16);
        entry.LocalHeader = U32(zip, at + 42);
        entry.Compressed = U32(zip, at + 20);
        entry.Inflated = U32(zip, at + 24);
        const uint16_t nameLength = U16(zip, at + 28);
        // Name, extra field and comment follow the fixed part, and their three lengths together
        // lead to the next entry. Only the name is kept.
        const qsizetype skip = qsizetype(nameLength) + U16(zip, at + 30) + U16(zip, at + 32);
        if (at + DirectoryEntrySize + skip > end)
            Damaged();
        entry.Name = zip.mid(at + DirectoryEntrySize, nameLength);
        entries.push_back(std::move(entry));
        at += DirectoryEntrySize + skip;
    }
    return entries;
}

void CheckZipBounds(const std::vector<TZipEntry> &entries)
{
    uint64_t total = 0;
    for (const TZipEntry &entry : entries) {
        // A size field holding the marker means that the true size stands in a ZIP64 field, which
        // is not read here.
        if (entry.Compressed == Zip64Marker || entry.Inflated == Zip64Marker)
            throw ESheetError("the workbook is too large to import");
        // Counting at least one compressed byte lets an entry with none declare up to 1000 bytes;
        // one of 10 compressed bytes may declare up to 10000.
        if (entry.Inflated > std::max<uint64_t>(entry.Compressed, 1) * MaxZipRatio)
            throw ESheetError("the workbook inflates too far to import");
        total += entry.Inflated;
        if (total > MaxZipInflated)
            throw ESheetError("the workbook is too large to import");
    }
}

bool HasZipEntry(const std::vector<TZipEntry> &entries, const char *name)
{
    // Names are compared byte for byte, so case and the full path inside the zip matter.
    return std::any_of(entries.begin(), entries.end(), [name](const TZipEntry &e) { return e.Name == name; });
}

namespace {

constexpr uint32_t LocalHeaderSignature = 0x04034b50;
constexpr int LocalHeaderSize = 30;

// Where an entry's compressed bytes start, checked against the zip.
qsizetype DataOffset(const QByteArray &zip, const TZipEntry &entry)
{
    const qsizetype at = entry.LocalHeader;
    if (at + LocalHeaderSize > zip.size() || U32(zip, at) != LocalHeaderSignature)
        Damaged();
    // The name and extra lengths come from the local header, because its extra field may differ in
    // length from the directory's. With a header at 0, a name of 19 bytes and no extra field, the
    // data starts at 49.
    const qsizetype data = at + LocalHeaderSize + U16(zip, at + 26) + U16(zip, at + 28);
    if (data + qsizetype(entry.Compressed) > zip.size())
        Damaged();
    return data;
}

void Put16(QByteArray &out, uint16_t v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void Put32(QByteArray &out, uint32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

}   // namespace

qsizetype ZipEntryDataOffset(const QByteArray &zip, const TZipEntry &entry) { return DataOffset(zip, entry); }

QByteArray ZipEntryContent(const QByteArray &zip, const TZipEntry &entry, uint64_t maxSize)
{
    if (entry.Inflated > maxSize)
        throw ESheetError("a part of the workbook is too large");
    const qsizetype data = DataOffset(zip, entry);
    if (entry.Method == 0)
        return zip.mid(data, qsizetype(entry.Compressed));
    if (entry.Method != 8)
        throw ESheetError("a part of the workbook is compressed in an unknown way");
    QByteArray out(qsizetype(entry.Inflated), Qt::Uninitialized);
    z_stream stream{};
    // Negative window bits select raw deflate, since zip entries carry no zlib header or checksum.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        throw ESheetError("a part of the workbook cannot be inflated");
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zip.constData() + data));
    stream.avail_in = uInt(entry.Compressed);
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    // The buffer has exactly the declared size, so one call has to finish the stream. A longer
    // stream does not reach Z_STREAM_END, and a shorter one fails the comparison with total_out.
    const int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    if (result != Z_STREAM_END || stream.total_out != entry.Inflated)
        throw ESheetError("a part of the workbook cannot be inflated");
    return out;
}

bool ZipEntryContains(const QByteArray &zip, const TZipEntry &entry, QByteArrayView text)
{
    const qsizetype data = DataOffset(zip, entry);
    if (entry.Method == 0)
        return QByteArrayView(zip.constData() + data, qsizetype(entry.Compressed)).contains(text);
    if (entry.Method != 8)
        throw ESheetError("a part of the workbook is compressed in an unknown way");
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        throw ESheetError("a part of the workbook cannot be inflated");
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zip.constData() + data));
    stream.avail_in = uInt(entry.Compressed);
    // Each piece is searched with the end of the one before it, so a text across two is found.
    constexpr qsizetype Piece = 1 << 16;
    // One byte less than the text is carried over: enough to complete a match across two pieces,
    // too little to hold a whole match. For a text of 5 bytes, the last 4 move to the front of the
    // window.
    const qsizetype keep = text.size() - 1;
    QByteArray window(keep + Piece, Qt::Uninitialized);
    qsizetype held = 0;
    int result = Z_OK;
    bool found = false;
    while (!found && result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(window.data() + held);
        stream.avail_out = uInt(window.size() - held);
        result = inflate(&stream, Z_NO_FLUSH);
        // Counts the carried bytes and the new ones together, as inflate may fill less than the
        // space offered.
        held = window.size() - qsizetype(stream.avail_out);
        found = QByteArrayView(window.constData(), held).contains(text);
        if (held > keep) {
            std::memmove(window.data(), window.constData() + held - keep, size_t(keep));
            held = keep;
        }
        if (stream.total_out > entry.Inflated)
            break;   // more than the directory said, which the bounds were checked against
    }
    inflateEnd(&stream);
    // A match ends the loop early, so the end of the stream is demanded only when nothing was
    // found.
    if (!found && (result != Z_STREAM_END || stream.total_out != entry.Inflated))
        throw ESheetError("a part of the workbook cannot be inflated");
    return found;
}

QByteArray ZipOfEntries(const QByteArray &zip, const std::vector<TZipEntry> &entries,
                        const std::map<QByteArray, QByteArray> &replaced)
{
    qsizetype size = zip.size();
    for (const auto &[name, content] : replaced)
        size += content.size();
    QByteArray out;
    out.reserve(size);
    QByteArray directory;
    // Only names among the entries are looked up, so a replacement for a name that is not there
    // has no effect.
    for (const TZipEntry &entry : entries) {
        const auto replacement = replaced.find(entry.Name);
        const QByteArray *content = replacement != replaced.end() ? &replacement->second : nullptr;
        const uint16_t method = content ? 0 : entry.Method;
        const uint32_t crc = content ? libdeflate_crc32(0, content->constData(), size_t(content->size())) : entry.Crc;
        const uint32_t compressed = content ? uint32_t(content->size()) : uint32_t(entry.Compressed);
        const uint32_t inflated = content ? uint32_t(content->size()) : uint32_t(entry.Inflated);
        // Taken before the local header is written, since the directory record must point at that
        // header.
        const uint32_t offset = uint32_t(out.size());

        // The order of the writes is the record layout. These fields fill the 30 bytes that
        // DataOffset steps over, and the directory fields below must land where ReadZipDirectory
        // reads them, such as the method at 10 and the header offset at 42.
        Put32(out, LocalHeaderSignature);
        Put16(out, 20);
        Put16(out, 0);   // no data descriptor: the sizes stand here
        Put16(out, method);
        Put32(out, entry.Modified);
        Put32(out, crc);
        Put32(out, compressed);
        Put32(out, inflated);
        Put16(out, uint16_t(entry.Name.size()));
        Put16(out, 0);
        out.append(entry.Name);
        if (content)
            out.append(*content);
        else
            out.append(zip.constData() + DataOffset(zip, entry), qsizetype(entry.Compressed));

        Put32(directory, DirectoryEntrySignature);
        Put16(directory, 20);
        Put16(directory, 20);
        Put16(directory, 0);
        Put16(directory, method);
        Put32(directory, entry.Modified);
        Put32(directory, crc);
        Put32(directory, compressed);
        Put32(directory, inflated);
        Put16(directory, uint16_t(entry.Name.size()));
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, offset);
        directory.append(entry.Name);
    }
    // Must be taken before the directory is appended, while the size of out is still the
    // directory's start.
    const uint32_t directoryOffset = uint32_t(out.size());
    out.append(directory);
    Put32(out, EndOfDirectorySignature);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, uint16_t(entries.size()));
    Put16(out, uint16_t(entries.size()));
    Put32(out, uint32_t(directory.size()));
    Put32(out, directoryOffset);
    Put16(out, 0);
    return out;
}
