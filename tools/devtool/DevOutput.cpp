/*
 * Encodes a picture as PNG in memory and only then passes the bytes to the file writer, so a
 * picture that cannot be encoded leaves the target path untouched.
 */
#include "tools/devtool/DevOutput.h"

#include "platform/rt/SafeFileWriter.h"

#include <QBuffer>
#include <QImage>

QString SavePng(const QImage &image, const QString &path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.convertToFormat(QImage::Format_RGB888).save(&buffer, "PNG"))
        return path + QStringLiteral(": the picture could not be encoded");
    QString error;
    // The path is put in front only when the writer's message lacks it.
    if (!TSafeFileWriter::WriteWhole(path, bytes, &error))
        return error.contains(path) ? error : path + QStringLiteral(": ") + error;
    return QString();
}
