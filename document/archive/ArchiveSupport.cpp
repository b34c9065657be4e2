/*
 * Reads the text frame of an archive, checks its names and sizes, packs and unpacks its zlib
 * streams, and writes the entries to disk. A reader calls ReadArchiveFrame first, seeks to the
 * offset it gives, then takes the streams with ReadExactly and InflateZlib. The folder writer
 * keeps one descriptor of the target open from the first write until it is destroyed, and reaches
 * everything below it one name at a time from there, not by a full path. Parsing failures come
 * back as False or none with a text where the call has one; only a failed compressor or
 * decompressor throws.
 */
#include "document/archive/ArchiveSupport.h"

#include "platform/rt/Numbers.h"
#include "platform/rt/TextCodec.h"

#include <QDir>
#include <QIODevice>
#include <QRandomGenerator>

#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// libdeflate writes the same zlib streams as zlib, faster and at least as small; level 9 of its
// scale is smaller than zlib's best level on pictures (figures in docs/performance-archive.md).
constexpr int CompressionLevel = 9;

// Reads errno, so it must run before any other call that could change it.
QString SystemError(const QString &what)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// One line of at most limit bytes kept (the rest of a longer line is read and dropped), without
// its LF and a CR before it. False at the end of the device when nothing was read.
bool ReadBoundedLine(QIODevice &in, QByteArray &line, bool &tooLong, int limit)
{
    line.clear();
    tooLong = false;
    char chunk[512];
    bool readSomething = false;
    for (;;) {
        // readLine keeps one byte for the closing zero, so a piece holds at most 511 characters
        // and a longer line takes several rounds.
        const qint64 n = in.readLine(chunk, sizeof chunk);
        if (n <= 0)
            break;
        readSomething = true;
        const bool ended = chunk[n - 1] == '\n';
        if (!tooLong) {
            line.append(chunk, n);
            // The 2 leaves room for CR LF, which are still on the line here. Once the mark is set
            // nothing more is kept, but reading goes on to the LF so that the next call starts on
            // a new line.
            if (line.size() > limit + 2)
                tooLong = true;
        }
        if (ended)
            break;
    }
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    // Measured without the line end: with a limit of 300, 299 characters pass and 300 do not.
    if (line.size() >= limit)
        tooLong = true;
    return readSomething;
}

bool SetError(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

}  // namespace

bool ReadArchiveFrame(QIODevice &in, TArchiveFrame &frame, QString *error)
{
    frame = {};
    if (in.size() > ArchiveLimits::MaxArchiveSize)
        return SetError(error, QStringLiteral("the archive is larger than 1 GiB"));
    QByteArray line;
    bool tooLong = false;
    // The header line has no length of its own; only its fields matter, so a long one is read
    // but cut to its start.
    if (!ReadBoundedLine(in, line, tooLong, ArchiveLimits::MaxLineLength) || !line.contains("BEGIN;"))
        return SetError(error, QStringLiteral("the first line holds no \"BEGIN;\""));
    const QStringList header = ArchiveFields(DecodeText8(line), 2);
    // An offset equal to the device's size is accepted; it is the place of an archive with no
    // data.
    if (!TryStrToInt64(header[1].trimmed(), frame.Offset) || frame.Offset < 0 || frame.Offset > in.size())
        return SetError(error, QStringLiteral("the data offset \"%1\" is no place in the archive").arg(header[1]));
    while (ReadBoundedLine(in, line, tooLong, ArchiveLimits::MaxLineLength)) {
        if (line == "END")
            return true;
        // An overlong line is passed over without an error and without counting as an entry. A
        // blank line does count, and its empty fields fail the unpackers' checks later.
        if (tooLong)
            continue;
        if (frame.Entries.size() == ArchiveLimits::MaxEntries)
            return SetError(error, QStringLiteral("the archive holds more than 4096 entries"));
        frame.Entries.append(DecodeText8(line));
    }
    return SetError(error, QStringLiteral("the archive has no \"END\" line"));
}

// The result has exactly count fields, so callers index it without a test: "a;b" with count 3
// gives "a", "b" and an empty one, and surplus fields are cut off.
QStringList ArchiveFields(const QString &line, int count)
{
    QStringList fields = line.split(u';');
    while (fields.size() < count)
        fields.append(QString());
    return fields.mid(0, count);
}

// Two dots are refused anywhere, so "a..b" fails as well. A ';' would split the entry line that
// carries the name.
bool IsSafeEntryName(const QString &name)
{
    if (name.isEmpty() || name.contains(QStringLiteral("..")))
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return c == u'/' || c == u'\\' || c == u':' || c == u';' || c.unicode() < 0x20 || c.unicode() == 0x7f;
    });
}

// After False, parts still holds the refused pieces; use it only after True.
bool SplitEntryFolder(const QString &folder, QStringList &parts)
{
    parts.clear();
    if (folder.isEmpty())
        return true;
    QString unified = folder;
    unified.replace(u'\\', u'/');
    parts = unified.split(u'/');
    return std::all_of(parts.begin(), parts.end(), IsSafeEntryName);
}

bool ParseEntrySize(const QString &text, qint64 limit, qint64 &size)
{
    const QString digits = text.trimmed();
    // isDigit also accepts the digits of other scripts, so the bound of 128 narrows it to ASCII. A
    // sign or a blank between digits fails here, before the number is converted.
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
        return false;
    return TryStrToInt64(digits, size) && size >= 0 && size <= limit;
}

bool ReadExactly(QIODevice &in, qint64 size, QByteArray &bytes)
{
    // The size is compared with what is left before the buffer is made, so a false size in an
    // entry line costs no memory. A sequential device does not know its length and finds out in
    // the loop.
    if (size < 0 || (!in.isSequential() && size > in.size() - in.pos()))
        return false;
    bytes.resize(size);
    qint64 done = 0;
    while (done < size) {
        // One read may deliver less than asked for, so the rest is fetched until size is reached.
        const qint64 n = in.read(bytes.data() + done, size - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QByteArray CompressZlib(const QByteArray &bytes)
{
    std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(CompressionLevel), libdeflate_free_compressor);
    if (!compressor)
        throw std::bad_alloc();
    QByteArray out;
    // The output is made as large as the worst case needs and cut to the real length afterwards.
    out.resize(qsizetype(libdeflate_zlib_compress_bound(compressor.get(), size_t(bytes.size()))));
    const size_t n = libdeflate_zlib_compress(compressor.get(), bytes.constData(), size_t(bytes.size()),
                                              out.data(), size_t(out.size()));
    if (n == 0)
        throw std::bad_alloc();   // the bound always suffices
    out.truncate(qsizetype(n));
    return out;
}

std::optional<QByteArray> InflateZlib(const QByteArray &stream, qint64 limit)
{
    std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> decompressor(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!decompressor)
        throw std::bad_alloc();
    // The stream does not say how long it unpacks; most entries are pictures that deflate
    // shrinks little, so four times the stream is tried first and the room grows fourfold.
    qint64 room = std::min(limit, std::max<qint64>(qint64(stream.size()) * 4, 64 * 1024));
    QByteArray out;
    for (;;) {
        out.resize(qsizetype(room));
        size_t written = 0;
        const libdeflate_result r = libdeflate_zlib_decompress(decompressor.get(), stream.constData(),
                                                               size_t(stream.size()), out.data(),
                                                               size_t(out.size()), &written);
        if (r == LIBDEFLATE_SUCCESS) {
            out.truncate(qsizetype(written));
            return out;
        }
        // Only a lack of room is worth another round. When the room already equals the limit, the
        // entry is too large; this test also ends the loop.
        if (r != LIBDEFLATE_INSUFFICIENT_SPACE || room >= limit)
            return std::nullopt;
        room = std::min(limit, room * 4);
    }
}

// --- The folder writer ------------------------------------------------------------------

TArchiveFolderOutput::TArchiveFolderOutput(const QString &target)
    : FTarget(target.isEmpty() || target.endsWith(u'/') ? target : target + u'/')
{
}

// Opens the target once and keeps it in FRoot for all later calls. A failed attempt leaves FRoot
// negative, so the next call tries again.
bool TArchiveFolderOutput::OpenRoot(QString &error)
{
    if (FRoot >= 0)
        return true;
    if (FTarget.isEmpty()) {
        error = QStringLiteral("no target folder");
        return false;
    }
    if (!QDir().mkpath(FTarget)) {
        error = QStringLiteral("cannot create the folder %1").arg(FTarget);
        return false;
    }
    FRoot = ::open(QFile::encodeName(FTarget).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FRoot < 0)
        error = SystemError(FTarget);
    return FRoot >= 0;
}

TArchiveFolderOutput::~TArchiveFolderOutput()
{
    if (FRoot >= 0)
        ::close(FRoot);
}

// Walks down from the target, creating each missing folder and opening it relative to the one
// before: for "a", "b" it opens a from the target and b from a. The descriptor returned belongs to
// the caller, who must close it.
int TArchiveFolderOutput::OpenFolder(const QStringList &folders, QString &error)
{
    if (!OpenRoot(error))
        return -1;
    // A copy, because the walk closes each descriptor it leaves and FRoot must stay open.
    int fd = ::dup(FRoot);
    QString walked = FTarget;
    for (const QString &part : folders) {
        if (!IsSafeEntryName(part)) {
            ::close(fd);
            error = QStringLiteral("the folder name \"%1\" is refused").arg(part);
            return -1;
        }
        const QByteArray name = QFile::encodeName(part);
        walked += part + u'/';
        // A name that already exists is no error yet; the openat below decides whether it is a
        // real folder.
        if (::mkdirat(fd, name.constData(), 0755) != 0 && errno != EEXIST) {
            error = SystemError(walked);
            ::close(fd);
            return -1;
        }
        const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // close may change errno, so the value is saved here and put back for SystemError.
        const int openErrno = errno;
        ::close(fd);
        if (next < 0) {
            errno = openErrno;
            error = openErrno == ELOOP || openErrno == ENOTDIR
                        ? QStringLiteral("%1 is not a folder of the target (a link or a file)").arg(walked)
                        : SystemError(walked);
            return -1;
        }
        fd = next;
    }
    return fd;
}

bool TArchiveFolderOutput::MakeFolder(const QStringList &folders, QString &error)
{
    const int fd = OpenFolder(folders, error);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool TArchiveFolderOutput::WriteEntry(const QStringList &folders, const QString &name, const QByteArray &bytes,
                                      QString &path, QString &error)
{
    // Checked before OpenFolder, so a refused name creates no folders.
    if (!IsSafeEntryName(name)) {
        error = QStringLiteral("the entry name \"%1\" is refused").arg(name);
        return false;
    }
    const int dir = OpenFolder(folders, error);
    if (dir < 0)
        return false;
    path = FTarget + (folders.isEmpty() ? QString() : folders.join(u'/') + u'/') + name;
    const QByteArray finalName = QFile::encodeName(name);
    // A new name is written in place (and removed again when the write fails); an existing one
    // (a file, or a planted link) is replaced by a complete temporary file.
    QByteArray tempName;
    // O_EXCL makes this fail for any existing name, a link included, so nothing already there is
    // opened or cut short.
    int fd = ::openat(dir, finalName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    const bool inPlace = fd >= 0;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tempName = ".unpack-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
        fd = ::openat(dir, tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        // Only a clash of temporary names is tried again, up to 16 times; another error would just
        // repeat.
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = SystemError(path);
        ::close(dir);
        return false;
    }
    qint64 done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write may take only part of the bytes, and the loop goes on from there; taking none
        // counts as a failure.
        ok = n > 0;
        if (ok)
            done += n;
    }
    if (!ok)
        error = SystemError(path);
    // close can report a late write error. It runs in any case, but the message of an earlier
    // failure is kept.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = SystemError(path);
    }
    // The rename replaces the name itself, so a link goes and the file it points to stays as it
    // was.
    if (ok && !inPlace && ::renameat(dir, tempName.constData(), dir, finalName.constData()) != 0) {
        ok = false;
        error = SystemError(path);
    }
    // In place, the name did not exist before this call, so removing it loses nothing; otherwise
    // only the temporary file goes and the old file remains.
    if (!ok)
        ::unlinkat(dir, inPlace ? finalName.constData() : tempName.constData(), 0);
    ::close(dir);
    return ok;
}
