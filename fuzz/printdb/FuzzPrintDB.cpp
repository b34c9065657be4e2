// Feeds arbitrary bytes to the merge-database reader. A file is refused (false), reported as
// damaged (EPrintDBError, with the database left empty) or read whole; a database read whole
// writes back bytes that read again to the same database, and survives sorting, range marks
// and searches on every column.
#include "document/database/PrintDataBase.h"

#include <QBuffer>
#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

namespace {

bool SameContent(const TPrintDB &a, const TPrintDB &b)
{
    if (a.FieldCount() != b.FieldCount() || a.Records != b.Records)
        return false;
    for (int i = 0; i < a.FieldCount(); ++i)
        if (a.Fields[i].FieldName != b.Fields[i].FieldName || a.Fields[i].FieldType != b.Fields[i].FieldType)
            return false;
    return true;
}

void Exercise(TPrintDB &db)
{
    const QString key = db.RecordCount() > 0 && db.FieldCount() > 0 ? db.Records[0][0] : QStringLiteral("m");
    for (int c = 0; c < db.FieldCount() && c < 4; ++c) {
        db.Sort(c, true);
        db.Sort(c, false);
        db.MarkRange(key, QStringLiteral("zz"), c);
        db.FindNearest(c, key);
        db.IncrementalSearch(c, key);
        (void)db.FindExact(c, key);
        (void)db.FindRecord({c}, {key});
    }
    if (db.Marks.size() != db.Records.size())
        std::abort();
    db.CurrentRecord = db.RecordCount() / 2;
    db.DeleteCurrentRecord();
    if (db.FieldCount() > 0)
        db.DeleteField(0);
    for (const Tfieldcols &record : db.Records)
        if (record.size() != db.FieldCount())
            std::abort();
}

}   // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const bool all : {false, true}) {
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        TPrintDB db;
        try {
            if (!db.ReadFrom(in, all))
                return 0;
        } catch (const EPrintDBError &) {
            if (db.FieldCount() != 0 || db.RecordCount() != 0 || !db.Marks.isEmpty())
                std::abort();
            return 0;
        }
        if (db.Marks.size() != db.Records.size() || (!all && db.RecordCount() > 1))
            std::abort();

        QByteArray written;
        QBuffer out(&written);
        out.open(QIODevice::WriteOnly);
        db.WriteTo(out);
        out.close();
        out.open(QIODevice::ReadOnly);
        TPrintDB again;
        if (!again.ReadFrom(out, true) || !SameContent(db, again))
            std::abort();
        Exercise(db);
    }
    return 0;
}
