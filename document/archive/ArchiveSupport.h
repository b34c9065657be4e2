#pragma once
// What the design archive and the download archive share: the text frame in front of their data
// (a header line whose second ';' field is the data offset, the entry lines, "END"), the zlib
// streams of their entries, and the rules that hold for archives from outside (template packages
// and publisher messages come from the network):
// - entry names are plain names: no "..", no separator, no drive, no ';', no control character;
// - nothing is written outside the target folder, also when a name on the way is a planted link;
// - each entry is held to 256 MiB unpacked, an archive to 1 GiB and 4,096 entries.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

class QIODevice;

// A file error while packing, raised to the caller.
class EArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace ArchiveLimits {
constexpr qint64 MaxEntrySize = qint64(256) << 20;     // bytes of one entry, unpacked
constexpr qint64 MaxArchiveSize = qint64(1) << 30;     // bytes of the archive file, and of all entries unpacked
constexpr int MaxEntries = 4096;
constexpr int MaxLineLength = 300;                     // a line this long or longer is no entry
// The stored bytes one entry may take: its unpacked limit plus what deflate adds to bytes it
// cannot compress (5 bytes a 64 KiB block) and the zlib header and trailer.
constexpr qint64 MaxStoredEntrySize = MaxEntrySize + MaxEntrySize / 8192 + 64;
}

// The text frame of an archive.
struct TArchiveFrame {
    qint64 Offset = 0;        // where the data starts
    QStringList Entries;      // the lines between the header and "END" shorter than 300 characters
};

// Reads the frame from the device's current position (its start). False with *error set when the
// first line lacks "BEGIN;", its offset is no number or lies outside the device, there is no
// "END" line, or there are more than 4,096 entries. Lines end with LF or CR LF.
bool ReadArchiveFrame(QIODevice &in, TArchiveFrame &frame, QString *error);

// The ';' fields of a line; fields that are missing come back empty.
QStringList ArchiveFields(const QString &line, int count);

// True when the name can only mean one entry of one folder (see the rules above).
bool IsSafeEntryName(const QString &name);
// The folders of a download entry's folder field, split at '\' or '/'; the empty field is the
// target itself. False when a part is not a safe name (an empty part included: "a\\b", "\a").
bool SplitEntryFolder(const QString &folder, QStringList &parts);

// A stored size: decimal digits (blanks around them allowed), at most the given limit.
bool ParseEntrySize(const QString &text, qint64 limit, qint64 &size);

// Reads exactly size bytes. False when the device ends first.
bool ReadExactly(QIODevice &in, qint64 size, QByteArray &bytes);

// One complete zlib stream of the bytes (the archives' compression).
QByteArray CompressZlib(const QByteArray &bytes);
// Inflates one complete zlib stream. None when the stream is damaged, ends early, or would
// unpack to more than limit bytes.
std::optional<QByteArray> InflateZlib(const QByteArray &stream, qint64 limit);

// Where unpacked entries go. The folder writer below is the real one; the fuzz targets keep the
// entries in memory.
class TArchiveOutput {
public:
    virtual ~TArchiveOutput() = default;
    // Writes folders/name below the target with the given bytes and gives the written path.
    // False with error set when it cannot.
    virtual bool WriteEntry(const QStringList &folders, const QString &name, const QByteArray &bytes,
                            QString &path, QString &error) = 0;
    // Creates a folder below the target (the empty list: the target itself) when missing.
    virtual bool MakeFolder(const QStringList &folders, QString &error) = 0;
};

// Writes entries into one target folder and never outside it: every folder below the target is
// opened without following links (a link planted in the target makes the entry fail), and each
// file is written to a fresh temporary name beside it and renamed over the name when complete,
// so a link of that name is replaced, never followed, and no half-written file is left.
class TArchiveFolderOutput : public TArchiveOutput {
public:
    // The target folder (with its parents) is created when the first folder or entry is made.
    explicit TArchiveFolderOutput(const QString &target);
    ~TArchiveFolderOutput() override;
    TArchiveFolderOutput(const TArchiveFolderOutput &) = delete;
    TArchiveFolderOutput &operator=(const TArchiveFolderOutput &) = delete;

    QString Target() const { return FTarget; }
    bool MakeFolder(const QStringList &folders, QString &error) override;

    bool WriteEntry(const QStringList &folders, const QString &name, const QByteArray &bytes,
                    QString &path, QString &error) override;

private:
    bool OpenRoot(QString &error);
    int OpenFolder(const QStringList &folders, QString &error);

    QString FTarget;   // with trailing '/'
    int FRoot = -1;
};
