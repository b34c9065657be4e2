#pragma once
// Readers that take a file name get the fuzz input as a file in one scratch folder per process,
// on a memory file system where there is one (every input is written, and some readers sync).
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

inline QTemporaryDir &FuzzScratchFolder()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/tessaro-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/tessaro-fuzz-XXXXXX"));
    return dir;
}

// Writes the input under the name in the scratch folder; the path, or empty when it could not.
inline QString WriteFuzzInputFile(const uint8_t *data, size_t size, const QString &name)
{
    const QString path = FuzzScratchFolder().path() + u'/' + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    if (f.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        return {};
    return path;
}
