// fuzz_dib: arbitrary bytes as a device-independent bitmap. The first byte says where the pixel
// block starts (in steps of four bytes), so that both the BITMAPINFO block and the pixels vary;
// the two blocks are decoded as the metafile player decodes them (both alpha readings), and
// together behind a file header as the bitmap codec reads them.
#include "platform/gdi/DibCodec.h"
#include "platform/imaging/ImageCodecs.h"

#include <QByteArray>
#include <QtEndian>
#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t split = std::min(size - 1, size_t(data[0]) * 4);
    const QByteArray info(reinterpret_cast<const char *>(data + 1), qsizetype(split));
    const QByteArray bits(reinterpret_cast<const char *>(data + 1 + split), qsizetype(size - 1 - split));
    (void)DibPixelCount(info);
    (void)DecodeDib(info, bits, daIgnore);
    (void)DecodeDib(info, bits, daPremultiplied);
    QByteArray file("BM", 2);
    file.append(QByteArray(12, '\0'));
    qToLittleEndian<std::uint32_t>(std::uint32_t(file.size() + info.size()), file.data() + 10);
    file.append(info);
    file.append(bits);
    LBitmap bitmap;
    (void)LLoadBitmapMemory(reinterpret_cast<const uchar *>(file.constData()), size_t(file.size()), bitmap, 0, LFormatBmp);
    return 0;
}
