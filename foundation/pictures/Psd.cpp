/*
 * Loads picture files into QImage, choosing the decoder by file extension. PSD files are read
 * whole into memory and decoded from there, while JPEG and BMP go through LLoadBitmap and are then
 * brought to 24 or 32 bits. A JPEG that fails to decode, an empty PSD or BMP result and other
 * extensions end at the general loader LoadPictureFileToBitmap. PSD and BMP decoding errors leave
 * as exceptions instead.
 */
#include "foundation/pictures/Psd.h"

#include "foundation/pictures/BitmapSmart.h"
#include "platform/imaging/BitmapDepth.h"
#include "platform/imaging/ImageCodecs.h"
#include "platform/imaging/InvalidGraphic.h"
#include "platform/imaging/PsdReader.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace {

const QString InvalidPsd = QStringLiteral("Invalid PSD format");

// The copy() calls give the result its own pixels, so it outlives the LBitmap it came from. Other
// depths are converted to 24 bits first, and a failed conversion gives a null image.
QImage ToBitmap(const LBitmap &bitmap)
{
    if (bitmap.BitsPerPixel == 32)
        return bitmap.WrapImage().copy();
    if (bitmap.BitsPerPixel == 24)
        return bitmap.WrapImage().copy();
    LBitmap wide;
    if (LColorResBitmap(bitmap, wide, 24) != LSuccess)
        return {};
    return wide.WrapImage().copy();
}

} // namespace

uint32_t ReadBigEndian32(const uchar *p)
{
    // Each byte is widened before its shift, so a first byte of 0x80 or more cannot overflow a
    // signed int. Bytes 00 00 01 02 give 258.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void ReadPsdToBitmap(QImage &bitmap, const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileStreamError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got before an error, so only this check tells a partial read
    // from a complete one.
    if (file.error() != QFileDevice::NoError)
        throw EFileStreamError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
    ReadPsdDataToBitmap(bitmap, bytes);
}

void ReadPsdDataToBitmap(QImage &bitmap, const QByteArray &bytes)
{
    LBitmap decoded;
    const int r = LDecodePsd(reinterpret_cast<const uchar *>(bytes.constData()), size_t(bytes.size()), decoded,
                             LPsdLayout::FourChannels);
    if (r != LSuccess)
        throw EInvalidGraphic(InvalidPsd);
    // Assigned only after a successful decode, so the caller's bitmap is untouched when an
    // exception is thrown.
    bitmap = decoded.WrapImage().copy();
}

bool LoadAnyPicture(QImage &bitmap, const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    const QString ext = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    if (ext == QLatin1String(".psd")) {
        ReadPsdToBitmap(bitmap, fileName);
        if (bitmap.width() != 0 && bitmap.height() != 0)
            return true;
    } else if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg")) {
        LBitmap decoded;
        if (LLoadBitmap(fileName, decoded, 24) == LSuccess) {
            bitmap = ToBitmap(decoded);
            return true;
        }
        // Drops any earlier picture before the general loader gets its try.
        bitmap = QImage();
    } else if (ext == QLatin1String(".bmp")) {
        LBitmap decoded;
        const int r = LLoadBitmap(fileName, decoded, 0);
        if (r == LErrorFileOpen)
            throw EFileStreamError(QStringLiteral("Cannot open file \"%1\".").arg(fileName));
        if (r != LSuccess)
            throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid"));
        bitmap = ToBitmap(decoded);
        if (bitmap.width() != 0 && bitmap.height() != 0)
            return true;
    }
    return LoadPictureFileToBitmap(bitmap, fileName, -1, -1);
}
