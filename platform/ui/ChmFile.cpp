#include "platform/ui/ChmFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <chm_lib.h>

namespace {

quint32 Le32(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint64 Le64(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint64>(b.constData() + at); }

// chmlib trusts the sizes in a file's headers and allocates what they say before it reads
// anything, so a damaged file could make it ask for gigabytes. The headers are checked first:
// the signatures, the directory inside the file and a directory chunk of a sane size.
bool HeadersLookSound(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    const QByteArray itsf = file.read(0x60);
    if (itsf.size() < 0x58 || !itsf.startsWith("ITSF"))
        return false;
    const quint64 dirOffset = Le64(itsf, 0x48);
    const quint64 dirLength = Le64(itsf, 0x50);
    if (dirOffset >= quint64(size) || dirLength > quint64(size) - dirOffset || dirLength < 0x54)
        return false;
    if (!file.seek(qint64(dirOffset)))
        return false;
    const QByteArray itsp = file.read(0x54);
    if (itsp.size() < 0x54 || !itsp.startsWith("ITSP"))
        return false;
    const quint32 blockLength = Le32(itsp, 0x10);
    return blockLength >= 0x200 && blockLength <= 0x10000;
}

// The same for the compressed section: its reset table gives the size of the buffer chmlib
// allocates for each block it decompresses.
bool CompressionLooksSound(chmFile *handle)
{
    static const char resetTable[] =
        "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable";
    chmUnitInfo unit{};
    if (chm_resolve_object(handle, resetTable, &unit) != CHM_RESOLVE_SUCCESS)
        return true;  // no compressed section: nothing is decompressed
    if (unit.space != CHM_UNCOMPRESSED || unit.length < 0x28)
        return false;
    QByteArray header(0x28, Qt::Uninitialized);
    if (chm_retrieve_object(handle, &unit, reinterpret_cast<unsigned char *>(header.data()), 0, 0x28) != 0x28)
        return false;
    const quint64 blockLength = Le64(header, 0x20);
    return blockLength > 0 && blockLength <= 0x100000;
}

} // namespace

TChmFile::~TChmFile() { Close(); }

bool TChmFile::Open(const QString &path)
{
    Close();
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    if (!HeadersLookSound(info.absoluteFilePath()))
        return false;
    FHandle = chm_open(QFile::encodeName(info.absoluteFilePath()).constData());
    if (FHandle && !CompressionLooksSound(FHandle)) {
        chm_close(FHandle);
        FHandle = nullptr;
    }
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
