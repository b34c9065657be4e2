#pragma once
// The program's own reader of a PSD file's flat image, and loading any picture file into a
// bitmap by its extension. A "bitmap" here is a QImage.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <stdexcept>

// A file that cannot be opened or read (the file stream's own error).
class EFileStreamError : public std::runtime_error {
public:
    explicit EFileStreamError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Reads the composite image into a 32-bit bitmap (QImage::Format_ARGB32): channel 0 red,
// 1 green, 2 blue, 3 alpha; missing channels stay 0. Raises EInvalidGraphic "Invalid PSD format"
// for a signature, version, depth or colour mode it does not take, and also for a file whose
// image data end early or is larger than the bounds; EFileStreamError when the file cannot be read.
void ReadPsdToBitmap(QImage &bitmap, const QString &fileName);
// The same for PSD data already in memory (only EInvalidGraphic).
void ReadPsdDataToBitmap(QImage &bitmap, const QByteArray &bytes);

// Loads a picture by its extension (psd, jpg/jpeg, bmp, anything else through TBitmapSmart).
// True when the bitmap holds a picture afterwards. Errors of the PSD and BMP readers pass on.
bool LoadAnyPicture(QImage &bitmap, const QString &fileName);

uint32_t ReadBigEndian32(const uchar *p);
