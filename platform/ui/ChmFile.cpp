#include "platform/ui/ChmFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <chm_lib.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// chmlib trusts what a file's headers say: it allocates the sizes they give before it reads
// anything, divides by the window size of the compressed section, and follows the chunk
// numbers of the directory's index without looking for circles. So the file is checked first
// by a reader of its own that takes nothing on trust. chmlib finds names without regard to case
// and stops at the first match of the one chunk its index leads to, so every entry that it could
// take for a name of the compressed section must be sound.
class TChmCheck {
public:
    explicit TChmCheck(QByteArray data) : FData(std::move(data)) {}

    bool Sound()
    {
        if (!ReadHeaders() || !CheckChunks())
            return false;
        return CheckCompression();
    }

private:
    static constexpr quint32 NoChunk = 0xFFFFFFFFu;

    bool Has(quint64 at, quint64 length) const { return at <= quint64(FData.size()) && length <= quint64(FData.size()) - at; }
    quint32 U32(quint64 at) const { return qFromLittleEndian<quint32>(FData.constData() + at); }
    quint64 U64(quint64 at) const { return qFromLittleEndian<quint64>(FData.constData() + at); }

    bool ReadHeaders()
    {
        if (!Has(0, 0x58) || !FData.startsWith("ITSF"))
            return false;
        const quint32 version = U32(4);
        FDirOffset = U64(0x48);
        const quint64 dirLength = U64(0x50);
        if (!Has(FDirOffset, dirLength) || dirLength < 0x54 || FData.mid(qsizetype(FDirOffset), 4) != "ITSP")
            return false;
        FDataOffset = version >= 3 && Has(0, 0x60) ? U64(0x58) : FDirOffset + dirLength;
        const quint32 headerLength = U32(FDirOffset + 8);
        FBlockLength = U32(FDirOffset + 0x10);
        FIndexRoot = U32(FDirOffset + 0x1C);
        if (FBlockLength < 0x200 || FBlockLength > 0x10000 || headerLength < 0x54 || headerLength > dirLength)
            return false;
        // The chunks fill the directory, whose length lies in the file; the index starts at
        // one of them (chmlib starts at the first listing chunk when there is no index).
        if ((dirLength - headerLength) % FBlockLength != 0 || dirLength - headerLength > quint64(0x100000) * FBlockLength)
            return false;
        FBlocks = quint32((dirLength - headerLength) / FBlockLength);
        FChunksOffset = FDirOffset + headerLength;
        const quint32 indexHead = U32(FDirOffset + 0x20);
        return FBlocks > 0 && (FIndexRoot == NoChunk || FIndexRoot < FBlocks) && indexHead < FBlocks;
    }

    // A number of the directory: seven bits a byte, most significant first.
    bool EncInt(quint64 &at, quint64 end, quint64 &value) const
    {
        value = 0;
        for (int i = 0; i < 9; ++i) {
            if (at >= end)
                return false;
            const uchar b = uchar(FData[qsizetype(at++)]);
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return false;
    }

    bool CheckChunks()
    {
        for (quint32 i = 0; i < FBlocks; ++i) {
            const quint64 chunk = FChunksOffset + quint64(i) * FBlockLength;
            const QByteArray tag = FData.mid(qsizetype(chunk), 4);
            const quint32 freeSpace = U32(chunk + 4);
            if (freeSpace > FBlockLength)
                return false;
            const quint64 end = chunk + FBlockLength - freeSpace;
            if (tag == "PMGL") {
                if (!ReadListing(chunk + 0x14, end))
                    return false;
            } else if (tag == "PMGI") {
                // The index leads from higher chunks to lower ones only, so a walk down it ends.
                if (!ReadIndex(chunk + 8, end, i))
                    return false;
            }
        }
        return true;
    }

    bool ReadName(quint64 &at, quint64 end, QByteArray &name) const
    {
        quint64 length = 0;
        if (!EncInt(at, end, length) || length > end - at)
            return false;
        name = FData.mid(qsizetype(at), qsizetype(length));
        at += length;
        return true;
    }

    bool ReadListing(quint64 at, quint64 end)
    {
        while (at < end) {
            QByteArray name;
            quint64 space = 0, start = 0, length = 0;
            if (!ReadName(at, end, name) || !EncInt(at, end, space) || !EncInt(at, end, start) || !EncInt(at, end, length))
                return false;
            const QByteArray key = LookupKey(name);
            if (key.startsWith("::dataspace/storage/mscompressed/"))
                FEntries[key].push_back({space, start, length});
        }
        return true;
    }

    bool ReadIndex(quint64 at, quint64 end, quint32 chunk) const
    {
        while (at < end) {
            QByteArray name;
            quint64 child = 0;
            if (!ReadName(at, end, name) || !EncInt(at, end, child))
                return false;
            if (child >= chunk)
                return false;
        }
        return true;
    }

    struct TEntry {
        quint64 Space = 0, Start = 0, Length = 0;
    };

    // A name as chmlib compares it: up to its first zero byte, ASCII letters in any case.
    static QByteArray LookupKey(const QByteArray &name)
    {
        const qsizetype zero = name.indexOf('\0');
        return (zero < 0 ? name : name.left(zero)).toLower();
    }

    // The bytes of every entry of the name, an empty array for one that is compressed (chmlib
    // reads any section but the first through the decompressor) or lies outside the file.
    std::vector<QByteArray> Entries(const char *name, quint64 least) const
    {
        std::vector<QByteArray> found;
        const auto it = FEntries.find(QByteArray(name));
        if (it == FEntries.end())
            return found;
        for (const TEntry &entry : it->second) {
            const bool sound = entry.Space == 0 && entry.Length >= least && entry.Start <= ~quint64(0) - FDataOffset
                               && Has(FDataOffset + entry.Start, entry.Length);
            found.push_back(sound ? FData.mid(qsizetype(FDataOffset + entry.Start), qsizetype(std::min<quint64>(entry.Length, 0x100)))
                                  : QByteArray());
        }
        return found;
    }

    bool CheckCompression() const
    {
        const bool hasContent = FEntries.count(QByteArray("::dataspace/storage/mscompressed/content")) != 0;
        const std::vector<QByteArray> controls = Entries("::dataspace/storage/mscompressed/controldata", 0x18);
        const std::vector<QByteArray> resets = Entries("::dataspace/storage/mscompressed/transform/"
                                                       "{7fc28940-9d31-11d0-9b27-00a0c91e9c7c}/instancedata/resettable", 0x28);
        if (!hasContent && controls.empty() && resets.empty())
            return true;  // nothing is compressed
        if (controls.empty() || resets.empty())
            return false;
        return std::all_of(controls.begin(), controls.end(), SoundControlData)
               && std::all_of(resets.begin(), resets.end(), SoundResetTable);
    }

    static bool SoundControlData(const QByteArray &control)
    {
        if (control.size() < 0x18 || control.mid(4, 4) != "LZXC")
            return false;
        const auto u32 = [&control](int at) { return qFromLittleEndian<quint32>(control.constData() + at); };
        quint64 resetInterval = u32(0x0C), windowSize = u32(0x10);
        const quint64 windowsPerReset = u32(0x14);
        if (u32(8) == 2) {
            resetInterval *= 0x8000;
            windowSize *= 0x8000;
        }
        return windowSize >= 0x8000 && windowSize <= 0x200000 && (windowSize & (windowSize - 1)) == 0 && resetInterval != 0
               && windowsPerReset != 0 && resetInterval % (windowSize / 2) == 0;
    }

    static bool SoundResetTable(const QByteArray &reset)
    {
        if (reset.size() < 0x28)
            return false;
        const quint64 blockLength = qFromLittleEndian<quint64>(reset.constData() + 0x20);
        return blockLength > 0 && blockLength <= 0x100000;
    }

    QByteArray FData;
    quint64 FDirOffset = 0, FDataOffset = 0, FChunksOffset = 0;
    quint32 FBlockLength = 0, FIndexRoot = NoChunk, FBlocks = 0;
    std::map<QByteArray, std::vector<TEntry>> FEntries;
};

bool LooksSound(const QString &path)
{
    QFile file(path);
    if (file.size() > TChmFile::MaxFileSize || !file.open(QIODevice::ReadOnly))
        return false;
    return TChmCheck(file.readAll()).Sound();
}

} // namespace

TChmFile::~TChmFile() { Close(); }

bool TChmFile::Open(const QString &path)
{
    Close();
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    if (!LooksSound(info.absoluteFilePath()))
        return false;
    FHandle = chm_open(QFile::encodeName(info.absoluteFilePath()).constData());
    if (FHandle)
        FPath = info.absoluteFilePath();
    return FHandle != nullptr;
}

void TChmFile::Close()
{
    if (FHandle)
        chm_close(FHandle);
    FHandle = nullptr;
    FPath.clear();
}

QString TChmFile::CleanInnerPath(const QString &innerPath)
{
    QString p = innerPath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!p.startsWith(QLatin1Char('/')))
        p.prepend(QLatin1Char('/'));
    p = QDir::cleanPath(p);
    if (p.startsWith(QLatin1String("/..")) || !p.startsWith(QLatin1Char('/')))
        return QString();
    return p;
}

bool TChmFile::Contains(const QString &innerPath) const
{
    const QString p = CleanInnerPath(innerPath);
    chmUnitInfo unit{};
    return FHandle && !p.isEmpty() && chm_resolve_object(FHandle, p.toUtf8().constData(), &unit) == CHM_RESOLVE_SUCCESS;
}

QByteArray TChmFile::Read(const QString &innerPath) const
{
    const QString p = CleanInnerPath(innerPath);
    if (!FHandle || p.isEmpty())
        return QByteArray();
    chmUnitInfo unit{};
    if (chm_resolve_object(FHandle, p.toUtf8().constData(), &unit) != CHM_RESOLVE_SUCCESS)
        return QByteArray();
    if (unit.length == 0 || unit.length > LONGUINT64(MaxObjectSize))
        return QByteArray();
    QByteArray data(qsizetype(unit.length), Qt::Uninitialized);
    const LONGINT64 got = chm_retrieve_object(FHandle, &unit, reinterpret_cast<unsigned char *>(data.data()), 0,
                                              LONGINT64(unit.length));
    if (got <= 0)
        return QByteArray();
    data.truncate(qsizetype(got));
    return data;
}

QString TChmFile::TopicFromSystemRecord() const
{
    // The system record is a list of (code, length, data) entries; code 2 is the default topic.
    const QByteArray system = Read(QStringLiteral("/#SYSTEM"));
    qsizetype at = 4;  // version
    while (at + 4 <= system.size()) {
        const auto u16 = [&](qsizetype i) { return int(uchar(system[i])) | int(uchar(system[i + 1])) << 8; };
        const int code = u16(at);
        const int length = u16(at + 2);
        at += 4;
        if (at + length > system.size())
            break;
        if (code == 2) {
            QByteArray topic = system.mid(at, length);
            const qsizetype nul = topic.indexOf('\0');
            if (nul >= 0)
                topic.truncate(nul);
            return QString::fromLatin1(topic);
        }
        at += length;
    }
    return QString();
}

QString TChmFile::DefaultTopic() const
{
    if (!FHandle)
        return QString();
    const QString fromSystem = CleanInnerPath(TopicFromSystemRecord());
    if (!fromSystem.isEmpty() && fromSystem != u"/" && Contains(fromSystem))
        return fromSystem;
    for (const char *name : {"/index.htm", "/index.html", "/default.htm", "/default.html"}) {
        if (Contains(QLatin1String(name)))
            return QLatin1String(name);
    }
    return QString();
}
