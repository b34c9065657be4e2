#pragma once
// Archives written byte by byte for the archive tests, and a look at what a folder holds.
#include "document/archive/ArchiveSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <utility>
#include <vector>

// An archive frame around the given entry lines and data; the offset is where the data starts.
inline QByteArray MakeArchive(const QList<QByteArray> &lines, const QByteArray &data)
{
    QByteArray text;
    for (const QByteArray &line : lines)
        text += line + "\r\n";
    text += "END\r\n";
    const qint64 offset = 30 + text.size();
    const QByteArray header = "BEGIN;" + QByteArray::number(offset).rightJustified(9, ' ') + ";0;"
                              + QByteArray::number(offset + data.size()).rightJustified(9, ' ') + ";\r\n";
    return header + text + data;
}

// Bytes that deflate shrinks a little, as pictures do.
inline QByteArray PictureLikeBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i / 7 % 50) + (random.generate() & 15));
    return bytes;
}

// Every file below the folder, as paths relative to it, sorted.
inline QStringList FilesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

inline QByteArray ReadFileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
