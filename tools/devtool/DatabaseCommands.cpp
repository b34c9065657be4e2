// Merge-database commands of tessaro-devtool:
//   db-import IN OUT.pdb [--columns NAME,...]
//       The first sheet of IN imported as the import window imports it, with those columns in
//       that order (default: every header in sheet order); prints {"fields": N, "records": M}.
//   db-dump IN.pdb
//       Line 1 "version=V fields=N records=M", line 2 the field names each followed by ":text"
//       or ":picture", then one line per record; fields tab-separated, with backslash, tab, CR
//       and LF written \\, \t, \r, \n.
// Exit 0; 1 with one line on standard error for an unreadable or refused file or a failed
// write (nothing is written then); 2 for wrong arguments.
#include "document/database/PrintDataBase.h"
#include "document/database/SheetImport.h"
#include "document/database/SheetReader.h"
#include "platform/rt/SafeFileWriter.h"
#include "tools/devtool/DevCommand.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstdio>
#include <cstring>

namespace {

int Fail(const QString &text, int code = 1)
{
    std::fprintf(stderr, "%s\n", qPrintable(QString(text).replace(u'\n', u' ')));
    return code;
}

int DbImport(const QStringList &args)
{
    if (args.size() != 2 && !(args.size() == 4 && args[2] == u"--columns"))
        return Fail(QStringLiteral("usage: tessaro-devtool db-import IN OUT.pdb [--columns NAME,...]"), 2);
    TSheetRegion region;
    try {
        region = ReadSheetFile(args[0]);
    } catch (const ESheetError &error) {
        return Fail(args[0] + QStringLiteral(": ") + QString::fromUtf8(error.what()));
    } catch (const std::bad_alloc &) {
        return Fail(args[0] + QStringLiteral(": not enough memory to read the spreadsheet"));
    }
    const QStringList headers = OfferedHeaders(region);
    QStringList columns = headers;
    if (args.size() == 4) {
        columns = args[3].split(u',');
        for (const QString &column : columns)
            if (!headers.contains(column))
                return Fail(QStringLiteral("no column \"") + column + QStringLiteral("\" in the first row of ") + args[0], 2);
    }
    if (columns.isEmpty())
        return Fail(args[0] + QStringLiteral(": the first row of the sheet holds no column headers"));
    TPrintDB db;
    try {
        ImportSheetRegion(region, columns, QFileInfo(args[1]).completeBaseName(), db);
    } catch (const ESheetError &error) {
        return Fail(args[0] + QStringLiteral(": ") + QString::fromUtf8(error.what()));
    }
    TSafeFileWriter out(args[1]);
    if (!out.Open())
        return Fail(out.ErrorString());
    db.WriteTo(out);
    if (!out.Commit())
        return Fail(out.ErrorString());
    std::printf("{\"fields\": %d, \"records\": %d}\n", db.FieldCount(), db.RecordCount());
    return 0;
}

QString Escaped(QString text)
{
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'\t', QStringLiteral("\\t"));
    text.replace(u'\r', QStringLiteral("\\r"));
    text.replace(u'\n', QStringLiteral("\\n"));
    return text;
}

int DbDump(const QStringList &args)
{
    if (args.size() != 1)
        return Fail(QStringLiteral("usage: tessaro-devtool db-dump IN.pdb"), 2);
    QFile file(args[0]);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(args[0] + QStringLiteral(": ") + file.errorString());
    const QByteArray bytes = file.readAll();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    TPrintDB db;
    try {
        if (!db.ReadFrom(buffer, true))
            return Fail(args[0] + QStringLiteral(": not a merge database"));
    } catch (const EPrintDBError &error) {
        return Fail(args[0] + QStringLiteral(": ") + QString::fromUtf8(error.what()));
    }
    double version = 0;
    std::memcpy(&version, bytes.constData() + 13, sizeof version);
    version = qFromLittleEndian(version);
    QByteArray out = "version=" + QByteArray::number(version, 'g', QLocale::FloatingPointShortest) +
                     " fields=" + QByteArray::number(db.FieldCount()) + " records=" + QByteArray::number(db.RecordCount()) +
                     "\n";
    QStringList names;
    for (const TDBFields &field : db.Fields)
        names << Escaped(field.FieldName) + (field.FieldType == ftPicture ? QStringLiteral(":picture") : QStringLiteral(":text"));
    out += names.join(u'\t').toUtf8() + '\n';
    for (int32_t r = 0; r < db.RecordCount(); ++r) {
        QStringList values;
        for (int32_t f = 0; f < db.FieldCount(); ++f)
            values << Escaped(db.GetValue(r, f));
        out += values.join(u'\t').toUtf8() + '\n';
    }
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}

const TDevCommandRegistration ImportCommand(QStringLiteral("db-import"), QStringLiteral("IN OUT.pdb [--columns NAME,...]"),
                                            DbImport);
const TDevCommandRegistration DumpCommand(QStringLiteral("db-dump"), QStringLiteral("IN.pdb"), DbDump);

}   // namespace
