#include "exchange/TemplateCatalogue.h"

#include "foundation/pictures/ImageRoutines.h"
#include "platform/imaging/ImageCodecs.h"
#include "platform/rt/TextCodec.h"

#include <QBuffer>
#include <QUrl>

#include <cstdio>
#include <limits>

namespace {

bool ParseWholeNumber(const QString &text, qint32 &value)
{
    if (text.isEmpty() || text.size() > 10)
        return false;
    qint64 v = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c.unicode() - u'0');
    }
    if (v > std::numeric_limits<qint32>::max())
        return false;
    value = qint32(v);
    return true;
}

void Complain(const QString &text) { std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData()); }

} // namespace

bool IsPlainRemoteName(const QString &name)
{
    if (name == u"." || name.contains(QLatin1String("..")) || name.contains(u'/') || name.contains(u'\\'))
        return false;
    if (name.size() >= 2 && name[1] == u':' && name[0].isLetter())
        return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control)
            return false;
    return true;
}

namespace {

// A remote name as a log line may show it: cut short, control characters as '?'.
QString ShownRemoteName(const QString &name)
{
    QString shown = name.left(200);
    for (QChar &c : shown)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'?';
    return shown;
}

} // namespace

bool AcceptRemoteName(const QString &name, const QString &where)
{
    if (IsPlainRemoteName(name))
        return true;
    Complain(QStringLiteral("Tessaro: dropped the name \"%1\" from %2: not a plain file name").arg(ShownRemoteName(name), where));
    return false;
}

std::vector<TFilesListEntry> ParseFilesList(QIODevice &device, int maxEntries)
{
    std::vector<TFilesListEntry> list;
    // One buffer for every line: a fresh 64 KiB array per line would cost an allocation (and,
    // past the allocator's threshold, a mapping of fresh pages) for each of them.
    QByteArray buffer(MaxFilesListLine + 3, Qt::Uninitialized);
    // Every line counts toward the bound, those with a dropped name too, so a hostile list
    // costs at most maxEntries lines; dropped names get one summary line.
    int lines = 0;
    qint64 dropped = 0;
    QString firstDropped;
    while (!device.atEnd()) {
        if (lines >= maxEntries) {
            Complain(QStringLiteral("Tessaro: the template list holds more than %1 lines; the rest is dropped").arg(maxEntries));
            break;
        }
        ++lines;
        const qint64 got = device.readLine(buffer.data(), MaxFilesListLine + 3);
        if (got < 0)
            break;
        QByteArrayView line(buffer.constData(), got);
        const bool complete = line.endsWith('\n') || device.atEnd();
        if (!complete) {
            Complain(QStringLiteral("Tessaro: template list line too long; the rest of the list is dropped"));
            break;
        }
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        const QStringList fields = DecodeText8(line.toByteArray()).split(u'/');
        TFilesListEntry entry;
        if (!ParseWholeNumber(fields.value(2), entry.Size) || !ParseWholeNumber(fields.value(3), entry.PreviewSize))
            break;
        entry.Name = fields.value(0);
        entry.Caption = fields.value(1);
        // The package and preview names are made from it: "x." would give "x..sha".
        if (!IsPlainRemoteName(entry.Name) || !IsPlainRemoteName(entry.Name + QStringLiteral(".sha"))) {
            if (dropped++ == 0)
                firstDropped = entry.Name;
            continue;
        }
        list.push_back(std::move(entry));
    }
    if (dropped > 0)
        Complain(QStringLiteral("Tessaro: dropped %1 name(s) from a template list, the first \"%2\": not plain file names")
                     .arg(dropped)
                     .arg(ShownRemoteName(firstDropped)));
    return list;
}

std::vector<TFilesListEntry> ParseFilesList(const QByteArray &bytes, int maxEntries)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return ParseFilesList(buffer, maxEntries);
}

QString EncodeRequestPath(const QString &path)
{
    // Lower case first (the publishers' servers keep their files in lower case), then each
    // segment percent-encoded: only unreserved characters stay as they are, so a blank, '#',
    // '?' or '%' in a name is part of the name and never ends the path or starts a query.
    const QStringList segments = path.toLower().split(u'/');
    QString encoded;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (i > 0)
            encoded += u'/';
        encoded += QString::fromLatin1(QUrl::toPercentEncoding(segments[i]));
    }
    return encoded;
}

QString TemplateListRequestPath(const QString &folderPath, const QString &langExt)
{
    return EncodeRequestPath(QStringLiteral("readyforms/") + folderPath + QStringLiteral("fileslist") + langExt);
}

QString PreviewRequestPath(const QString &templatePath)
{
    const int dot = templatePath.lastIndexOf(u'.');
    const int slash = templatePath.lastIndexOf(u'/');
    const QString base = dot > slash ? templatePath.left(dot) : templatePath;
    return EncodeRequestPath(QStringLiteral("readyforms/") + base + QStringLiteral(".jpg"));
}

QString PackageRequestPath(const QString &templatePath)
{
    return EncodeRequestPath(QStringLiteral("readyforms/") + templatePath);
}

QString ReportRequestPath(const QString &userId, const QString &userName, const QString &date)
{
    // Each value is percent-encoded, so that a user name cannot add fields or parameters.
    const auto encode = [](const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value.toLower())); };
    return QStringLiteral("5&vvstring1=") + encode(userId) + u',' + encode(userName) + u';' + encode(date) + u';';
}

bool DecodePreview(const QByteArray &body, QImage &preview, QString &error)
{
    const auto *data = reinterpret_cast<const uchar *>(body.constData());
    if (LDetectFormat(data, size_t(body.size())) != LFormatJpeg) {
        error = QStringLiteral("The preview is not a JPEG picture.");
        return false;
    }
    // Decoded only as large as the cell needs: a preview of 8000 x 8000 pixels decodes at an
    // eighth of its size.
    LBitmap bitmap;
    if (LLoadJpegForBoxMemory(data, size_t(body.size()), bitmap, 24, PreviewCellSize, PreviewCellSize) != LSuccess) {
        error = QStringLiteral("The preview is a damaged JPEG picture.");
        return false;
    }
    QImage fitted(PreviewCellSize, PreviewCellSize, QImage::Format_RGB32);
    fitted.fill(Qt::white);
    QRect rect;
    DrawBitmapFitted(fitted, LToImage(bitmap), false, rect);
    preview = fitted;
    return true;
}

qint64 RoundedThousands(qint64 bytes)
{
    const qint64 q = bytes / 1000, r = bytes % 1000;
    if (r > 500 || (r == 500 && (q & 1)))
        return q + 1;
    return q;
}

qint64 ShownThousands(qint64 bytes)
{
    if (bytes > 0 && bytes <= 500)
        return 1;
    return RoundedThousands(bytes);
}
