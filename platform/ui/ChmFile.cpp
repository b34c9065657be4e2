#include "platform/ui/ChmFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chm_lib.h>

TChmFile::~TChmFile() { Close(); }

bool TChmFile::Open(const QString &path)
{
    Close();
    const QFileInfo info(path);
    if (!info.isFile())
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
