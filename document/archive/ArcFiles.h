#pragma once
// The download archive of publisher messages: the text frame of the design archive with entry
// lines folder ";" name ";" method ";" size, and the entries' stored data from the offset on.
// Methods: "2" the file itself; "0" one zlib stream of the file; "1" one zlib stream of
// int32 J, int32 A (little-endian), J bytes of a JPEG and A bytes of transparency, which becomes a
// 32-bit Windows bitmap file whose alpha bytes are the transparency bytes in row order from the
// top (the last byte repeated when they run out, opaque when there are none).
#include "document/archive/ArchiveSupport.h"
#include "platform/imaging/LBitmap.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QIODevice;

// One entry line.
struct TArec {
    QString Folder;
    QString Name;
    QString Method;
    QString Size;
};

TArec ParseArec(const QString &line);   // the first four ';' fields

// Writes every entry to target + folder + "/" + name, creating the folders below the target.
// True when all entries were written; an entry that cannot be read, decoded or written stops
// with False and the files written before it stay. *error tells why on False.
bool UnpackDownloadArchive(const QString &archive, const QString &target, QString *error = nullptr);
bool UnpackDownloadArchiveFrom(QIODevice &in, TArchiveOutput &out, QString *error = nullptr);

// The bitmap file of a method "1" entry from its inflated data; none when the data or its JPEG
// are damaged.
std::optional<QByteArray> DecodeJpegWithAlpha(const QByteArray &data, QString *error = nullptr);

// A JPEG picture from the next n bytes of the stream (the stream moves past them); null when
// fewer bytes remain or they are no readable JPEG. The caller owns the picture.
std::unique_ptr<LBitmap> LoadJpegFromStream(QIODevice &stream, qint64 n);
