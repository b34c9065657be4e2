/*
 * Packs a document's files into one archive and unpacks it again. Packing lists the files,
 * compresses each into a buffer file while its line is collected in memory, and then writes
 * header, lines, "END" and the buffer in that order, because the header needs the sizes of all the
 * rest. Unpacking takes the streams in line order and sends each to the target or its Image folder
 * by its kind. Packing reports failures by throwing EArchiveError, unpacking by False and an error
 * text.
 */
#include "document/archive/DesignArchive.h"

#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/Paths.h"
#include "platform/rt/SafeFileWriter.h"
#include "platform/rt/TextCodec.h"
#include "platform/rt/WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

const QString DocumentExtensions = QStringLiteral("*.txt;*.rtf;*.chm;*.hlp;*.htm");
constexpr int HeaderFieldWidth = 9;

bool SetError(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Both numbers are padded with blanks to 9 places, which gives 6 + 9 + 3 + 9 + 3 = 30 bytes. A
// longer number is not cut but widens the line. ReadArchiveFrame trims the blanks again.
QByteArray HeaderLine(qint64 offset, qint64 total)
{
    return "BEGIN;" + QByteArray::number(offset).rightJustified(HeaderFieldWidth, ' ') + ";0;"
           + QByteArray::number(total).rightJustified(HeaderFieldWidth, ' ') + ";\r\n";
}

// The entry of one listed file: its kind and its stored name.
struct TListedEntry {
    QString Kind;
    QString Name;
};

// base carries over from one call to the next: a .shp file sets it and the documents after it take
// their name from it. "Card.shp" sets "Card_", and "readme.txt" is then stored as "Card.txt". A
// document must therefore come after its .shp file in the list.
TListedEntry EntryOf(const QString &file, QString &base)
{
    const QString name = ExtractFileName(file);
    const QString ext = ExtractFileExt(name).toLower();
    if (ext == u".shp") {
        base = name.left(name.size() - 4) + u'_';
        return {QStringLiteral("0"), name};
    }
    // The extension is looked up inside the one list text, and an empty text is found in any
    // string, so a name without extension has to be sorted out first to end up as kind "1".
    if (!ext.isEmpty() && DocumentExtensions.contains(ext))
        return {QStringLiteral("2"), base.left(base.size() - 1) + ext};
    return {QStringLiteral("1"), name};
}

// True when the file lies in the folder itself (or, with below, in a folder under it); links
// are resolved first, so a link in the folder that points elsewhere does not count.
bool LiesIn(const QString &file, const QString &folder, bool below)
{
    if (folder.isEmpty() || folder == u"-")
        return false;
    const QString canonicalFile = QFileInfo(file).canonicalFilePath();
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath is empty for something that does not exist; without this test two missing
    // paths could go on to be compared.
    if (canonicalFile.isEmpty() || canonicalFolder.isEmpty())
        return false;
    const QString parent = QFileInfo(canonicalFile).path();
    if (parent == canonicalFolder)
        return true;
    // The slash at the end keeps "/a/bc/x" from counting as a file under "/a/b".
    return below && canonicalFile.startsWith(IncludeTrailingSlash(canonicalFolder));
}

}  // namespace

TArcrec ParseArcrec(const QString &line)
{
    const QStringList f = ArchiveFields(line, 3);
    return {f[0], f[1], f[2]};
}

// The line ends with a ';' of its own, as in "Card.shp;0;1234;". ParseArcrec takes three fields
// and drops the empty fourth.
QString FormatArcrec(const TArcrec &rec)
{
    return rec.Name + u';' + rec.Kind + u';' + rec.Size + u';';
}

// None means only that the file does not exist, which WriteDesignArchive skips; a file that is
// there but cannot be read throws. An empty file still gives a valid stream.
std::optional<QByteArray> CompressFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw EArchiveError(QStringLiteral("%1: %2").arg(fileName, file.errorString()).toStdString());
    // Tested before reading, so an oversized file is never loaded into memory.
    if (file.size() > ArchiveLimits::MaxEntrySize)
        throw EArchiveError(QStringLiteral("%1 is larger than an archive entry may be (256 MiB)").arg(fileName).toStdString());
    QByteArray bytes;
    if (!ReadExactly(file, file.size(), bytes))
        throw EArchiveError(QStringLiteral("%1: %2").arg(fileName, file.errorString()).toStdString());
    return CompressZlib(bytes);
}

std::optional<QByteArray> DecompressStream(const QByteArray &stream)
{
    return InflateZlib(stream, ArchiveLimits::MaxEntrySize);
}

QStringList DesignArchiveFiles(TDesignArchiveSource &document, const QString &name)
{
    QStringList files;
    document.PackList(files, name);
    const QString kind = TessaroGlobals().DesignInfo.PartitionId;
    if (kind != u"23" && kind != u"26")
        return files;
    // For these two kinds the remark may name a file to pack. It is added only when it exists and
    // lies directly in the design folder or anywhere under a template folder; otherwise the list
    // stays as PackList made it. It goes in last, so EntryOf has seen the other files by then.
    const QString remark = PathFromIni(document.Remark().trimmed());
    if (remark.isEmpty() || !QFileInfo(remark).isFile())
        return files;
    const auto &g = TessaroGlobals();
    if (LiesIn(remark, document.DesignFolder(), false) || LiesIn(remark, g.TemplateFolder, true)
        || LiesIn(remark, g.AltTemplateFolder, true))
        files.append(remark);
    return files;
}

void WriteDesignArchive(const QStringList &files, const QString &archivePath)
{
    // The streams wait in a buffer file of the private work folder until the lines, which
    // hold their sizes, are written.
    QTemporaryFile buffer(PrivateWorkFolder() + ExtractFileName(ChangeFileExt(archivePath, QString()))
                          + QStringLiteral(".XXXXXX.tmp"));
    if (!buffer.open())
        throw EArchiveError(QStringLiteral("cannot create the buffer file: %1").arg(buffer.errorString()).toStdString());

    QByteArray lines;
    QString base;
    int entries = 0;
    for (const QString &file : files) {
        const TListedEntry entry = EntryOf(file, base);
        const std::optional<QByteArray> stream = CompressFile(file);
        if (!stream)
            continue;
        if (!IsSafeEntryName(entry.Name))
            throw EArchiveError(QStringLiteral("the file name \"%1\" cannot be stored in an archive").arg(entry.Name).toStdString());
        const QByteArray line = EncodeText8(FormatArcrec({entry.Name, entry.Kind, QString::number(stream->size())}));
        // The encoded bytes are counted, as the reader does. ReadArchiveFrame would pass over a
        // line of 300 bytes while its stream stayed in the data, and every entry behind it would
        // be read from the wrong place.
        if (line.size() >= ArchiveLimits::MaxLineLength)
            throw EArchiveError(QStringLiteral("the file name \"%1\" is too long for an archive").arg(entry.Name).toStdString());
        if (++entries > ArchiveLimits::MaxEntries)
            throw EArchiveError("an archive holds at most 4096 files");
        lines += line + "\r\n";
        if (buffer.write(*stream) != stream->size())
            throw EArchiveError(QStringLiteral("cannot write the buffer file: %1").arg(buffer.errorString()).toStdString());
        // Stops early, before the remaining files are compressed; the exact test with header and
        // lines follows below.
        if (buffer.size() > ArchiveLimits::MaxArchiveSize)
            throw EArchiveError("an archive may hold at most 1 GiB");
    }

    // The header is 30 bytes while both numbers fit in 9 digits; a longer total widens it.
    qint64 offset = lines.size() + 5 + HeaderLine(0, 0).size();
    while (HeaderLine(offset, offset + buffer.size()).size() + lines.size() + 5 != offset)
        offset = HeaderLine(offset, offset + buffer.size()).size() + lines.size() + 5;
    if (offset + buffer.size() > ArchiveLimits::MaxArchiveSize)
        throw EArchiveError("an archive may hold at most 1 GiB");

    const QString folder = ExtractFilePath(archivePath);
    if (!folder.isEmpty() && !QDir().mkpath(folder))
        throw EArchiveError(QStringLiteral("cannot create the folder %1").arg(folder).toStdString());
    TSafeFileWriter out(archivePath);
    if (!out.Open())
        throw EArchiveError(out.ErrorString().toStdString());
    out.Write(HeaderLine(offset, offset + buffer.size()));
    out.Write(lines);
    out.Write(QByteArray("END\r\n"));
    // The buffer stands at its end after the last write.
    buffer.seek(0);
    QByteArray chunk;
    while (!out.Failed() && !buffer.atEnd()) {
        chunk = buffer.read(qint64(4) << 20);
        // Nothing read although the end is not reached means a read error; without the throw the
        // loop would never finish.
        if (chunk.isEmpty())
            throw EArchiveError(QStringLiteral("cannot read the buffer file: %1").arg(buffer.errorString()).toStdString());
        out.Write(chunk);
    }
    // The single writes above are not checked one by one, so the archive counts as written only
    // when Commit succeeds.
    if (!out.Commit())
        throw EArchiveError(out.ErrorString().toStdString());
}

// The file name is put in lower case but the folder is not, and ".sha" is added to the whole name:
// "/x/Card" becomes "/x/card.sha".
void PackDesignArchive(TDesignArchiveSource &document, const QString &path)
{
    const QString folder = ExtractFilePath(path);
    const QString name = ExtractFileName(path).toLower();
    WriteDesignArchive(DesignArchiveFiles(document, name), folder + name + QStringLiteral(".sha"));
}

bool UnpackDesignArchiveFrom(QIODevice &in, TArchiveOutput &out, QString &design, QString &document, QString *error)
{
    TArchiveFrame frame;
    if (!ReadArchiveFrame(in, frame, error))
        return false;
    QString why;
    const QStringList imageFolder{QStringLiteral("Image")};
    // Made once the frame has proved readable and before any entry, so a bad frame creates nothing
    // and an archive without entries still leaves both folders.
    if (!out.MakeFolder({}, why) || !out.MakeFolder(imageFolder, why))
        return SetError(error, why);
    if (!in.seek(frame.Offset))
        return SetError(error, QStringLiteral("cannot reach the data"));
    qint64 budget = ArchiveLimits::MaxArchiveSize;
    for (const QString &line : frame.Entries) {
        const TArcrec rec = ParseArcrec(line);
        qint64 size = 0;
        // This bounds the compressed bytes only. The unpacked size is unknown until InflateZlib,
        // which gets the smaller of the entry limit and the remaining budget.
        if (!ParseEntrySize(rec.Size, ArchiveLimits::MaxStoredEntrySize, size))
            return SetError(error, QStringLiteral("the entry \"%1\" has no valid size").arg(line));
        if (!IsSafeEntryName(rec.Name))
            return SetError(error, QStringLiteral("the entry name \"%1\" is refused").arg(rec.Name));
        QByteArray stream;
        if (!ReadExactly(in, size, stream))
            return SetError(error, QStringLiteral("the archive ends inside the entry %1").arg(rec.Name));
        const std::optional<QByteArray> bytes = InflateZlib(stream, std::min(budget, ArchiveLimits::MaxEntrySize));
        if (!bytes)
            return SetError(error, QStringLiteral("the entry %1 is damaged or too large").arg(rec.Name));
        // Cannot fall below zero, since InflateZlib was held to the budget.
        budget -= bytes->size();
        QString written;
        // Any kind other than "0" and "2" is treated as a picture, an empty or unknown one
        // included.
        const bool picture = rec.Kind != u"0" && rec.Kind != u"2";
        if (!out.WriteEntry(picture ? imageFolder : QStringList(), rec.Name, *bytes, written, why))
            return SetError(error, why);
        // The last entry of a kind wins. Without such an entry the caller's string stays as it
        // was, and after False it may already hold a path written earlier.
        if (rec.Kind == u"0")
            design = written;
        else if (rec.Kind == u"2")
            document = written;
    }
    return true;
}

bool UnpackDesignArchive(const QString &archive, const QString &target, QString &design, QString &document,
                         QString *error)
{
    QFile file(archive);
    if (!file.open(QIODevice::ReadOnly))
        return SetError(error, QStringLiteral("%1: %2").arg(archive, file.errorString()));
    TArchiveFolderOutput out(target);
    return UnpackDesignArchiveFrom(file, out, design, document, error);
}
