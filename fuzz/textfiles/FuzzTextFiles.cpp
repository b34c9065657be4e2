// Feeds arbitrary bytes to the ini reader and to the language file's text-list reader.
#include "foundation/TextLists.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.path() + "/input.ini";
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }

    TIniFile ini(path);
    QStringList sections;
    ini.ReadSections(sections);
    for (const QString &section : sections) {
        QStringList lines;
        ini.ReadSectionValues(section, lines);
        for (const QString &line : lines)
            (void)ini.ReadInteger(section, line.section('=', 0, 0), 0);
    }

    QStringList messages{QString()}, captions;
    ParseTextListLines(DecodeText8(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))).split('\n'),
                       messages, captions);
    return 0;
}
