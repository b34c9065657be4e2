// Feeds arbitrary bytes to the ini reader and to the language file's text-list reader. A key
// written into a new section keeps every byte that was there: the file grows at its end only,
// in whatever code page it was read.
#include "foundation/state/TextLists.h"
#include "fuzz/common/FuzzInputFile.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/TextCodec.h"

#include <QFile>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = WriteFuzzInputFile(data, size, QStringLiteral("input.ini"));
    if (path.isEmpty())
        return 0;

    TIniFile ini(path);
    QStringList sections;
    ini.ReadSections(sections);
    for (const QString &section : sections) {
        QStringList lines;
        ini.ReadSectionValues(section, lines);
        for (const QString &line : lines)
            (void)ini.ReadInteger(section, line.section('=', 0, 0), 0);
    }

    const QString added = QStringLiteral("zz fuzz");
    if (ini.LoadError().isEmpty() && !ini.SectionExists(added) && (input.isEmpty() || input.endsWith('\n'))) {
        try {
            ini.WriteString(added, "k", "v");
        } catch (const EIniWriteError &) {
            std::abort();
        }
        const QByteArray written = ReadAll(path);
        if (!written.startsWith(input) || (!written.endsWith("k=v\n") && !written.endsWith("k=v\r\n")))
            std::abort();
    }

    QStringList messages{QString()}, captions;
    ParseTextListLines(DecodeText8(input).split('\n'), messages, captions);
    return 0;
}
