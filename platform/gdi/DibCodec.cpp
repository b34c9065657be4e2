#include "platform/gdi/DibCodec.h"
#include "platform/gdi/Metafile.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>
#include <optional>
#include <cstring>

namespace {

std::uint32_t U32(const QByteArray &b, qint64 o)
{
    return o >= 0 && o + 4 <= b.size() ? qFromLittleEndian<std::uint32_t>(b.constData() + o) : 0;
}
std::uint16_t U16(const QByteArray &b, qint64 o)
{
    return o >= 0 && o + 2 <= b.size() ? qFromLittleEndian<std::uint16_t>(b.constData() + o) : 0;
}

int ShiftOf(std::uint32_t mask)
{
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

int Expand(std::uint32_t value, std::uint32_t mask)
{
    if (!mask)
        return 0;
    const int shift = ShiftOf(mask);
    const std::uint32_t max = mask >> shift;
    return int(((value & mask) >> shift) * 255 / max);
}

// RLE bitmaps are expanded into 8-bit indices, bottom-up rows as stored.
bool DecodeRle(const QByteArray &bits, int width, int height, bool four, std::vector<std::uint8_t> &out)
{
    out.assign(size_t(width) * size_t(height), 0);
    int x = 0, y = 0;
    qint64 i = 0;
    auto put = [&](int v) {
        if (x < width && y < height)
            out[size_t(y) * size_t(width) + size_t(x)] = std::uint8_t(v);
        ++x;
    };
    while (i + 1 < bits.size()) {
        const int count = std::uint8_t(bits[i]), value = std::uint8_t(bits[i + 1]);
        i += 2;
        if (count > 0) {
            for (int k = 0; k < count; ++k)
                put(four ? (k % 2 == 0 ? value >> 4 : value & 15) : value);
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (i + 1 >= bits.size())
                return false;
            x += std::uint8_t(bits[i]);
            y += std::uint8_t(bits[i + 1]);
            i += 2;
        } else {
            const int n = value;
            const qint64 bytes = four ? (n + 1) / 2 : n;
            if (i + bytes > bits.size())
                return false;
            for (int k = 0; k < n; ++k) {
                const int b = std::uint8_t(bits[i + (four ? k / 2 : k)]);
                put(four ? (k % 2 == 0 ? b >> 4 : b & 15) : b);
            }
            i += (bytes + 1) / 2 * 2;
        }
        if (y > height)
            return true;
    }
    return true;
}

} // namespace

namespace {

struct TDibHeader {
    qint64 Width = 0, Height = 0; // Height negative for a top-down bitmap
    int BitCount = 0;
    std::uint32_t HeaderSize = 0, Compression = 0, ColorsUsed = 0;
};

std::optional<TDibHeader> ReadDibHeader(const QByteArray &info)
{
    TDibHeader h;
    h.HeaderSize = U32(info, 0);
    if (h.HeaderSize < 12 || h.HeaderSize > std::uint32_t(info.size()))
        return std::nullopt;
    if (h.HeaderSize == 12) {
        h.Width = U16(info, 4);
        h.Height = qint16(U16(info, 6));
        h.BitCount = U16(info, 10);
    } else {
        if (h.HeaderSize < 40)
            return std::nullopt;
        h.Width = qint32(U32(info, 4));
        h.Height = qint32(U32(info, 8));
        h.BitCount = U16(info, 14);
        h.Compression = U32(info, 16);
        h.ColorsUsed = U32(info, 32);
    }
    return h;
}

// An embedded PNG or JPEG, decoded only when its own size is within the pixel limit.
QImage DecodeEmbedded(const QByteArray &bits)
{
    QBuffer buffer;
    buffer.setData(bits);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > kMaxMetafileBitmapPixels)
        return {};
    return reader.read();
}

} // namespace

qint64 DibPixelCount(const QByteArray &info)
{
    const std::optional<TDibHeader> h = ReadDibHeader(info);
    return h && h->Width > 0 ? h->Width * std::abs(h->Height) : 0;
}

QImage DecodeDib(const QByteArray &info, const QByteArray &bits, TDibAlpha alpha)
{
    const std::optional<TDibHeader> header = ReadDibHeader(info);
    if (!header)
        return {};
    const std::uint32_t headerSize = header->HeaderSize, compression = header->Compression;
    const std::uint32_t colorsUsed = header->ColorsUsed;
    const int bitCount = header->BitCount;
    const qint64 width = header->Width;
    const bool topDown = header->Height < 0;
    const qint64 height = std::abs(header->Height);
    if (width <= 0 || height <= 0 || width * height > kMaxMetafileBitmapPixels)
        return {};
    if (compression == 4 || compression == 5) // embedded JPEG or PNG
        return DecodeEmbedded(bits);
    // Colour table.
    const int entrySize = headerSize == 12 ? 3 : 4;
    QVector<QRgb> colors;
    if (bitCount <= 8) {
        const std::uint32_t n = colorsUsed ? std::min<std::uint32_t>(colorsUsed, 1u << bitCount) : (1u << bitCount);
        for (std::uint32_t k = 0; k < n; ++k) {
            const qint64 o = headerSize + qint64(k) * entrySize;
            if (o + 3 > info.size())
                break;
            colors.append(qRgb(std::uint8_t(info[o + 2]), std::uint8_t(info[o + 1]), std::uint8_t(info[o])));
        }
        while (colors.size() < (1 << bitCount))
            colors.append(colors.size() % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    }
    std::uint32_t rMask = 0, gMask = 0, bMask = 0, aMask = 0;
    if (bitCount == 16) {
        rMask = 0x7C00, gMask = 0x03E0, bMask = 0x001F;
    } else if (bitCount == 32) {
        rMask = 0xFF0000, gMask = 0xFF00, bMask = 0xFF;
    }
    if (compression == 3 && (bitCount == 16 || bitCount == 32)) {
        const qint64 o = 40; // masks follow the 40-byte header, or sit inside a larger one
        rMask = U32(info, o), gMask = U32(info, o + 4), bMask = U32(info, o + 8);
        if (headerSize >= 56)
            aMask = U32(info, 52);
    }
    QImage img(int(width), int(height), QImage::Format_ARGB32);
    if (img.isNull())
        return {};
    if (compression == 1 || compression == 2) {
        if (bitCount != (compression == 1 ? 8 : 4))
            return {};
        std::vector<std::uint8_t> idx;
        if (!DecodeRle(bits, int(width), int(height), compression == 2, idx))
            return {};
        for (int y = 0; y < height; ++y) {
            const int row = topDown ? y : int(height) - 1 - y;
            QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(row));
            for (int x = 0; x < width; ++x)
                line[x] = colors.value(idx[size_t(y) * size_t(width) + size_t(x)], 0xFF000000);
        }
        return img.convertToFormat(QImage::Format_RGB32);
    }
    if (compression != 0 && compression != 3)
        return {};
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return {};
    const qint64 stride = ((width * bitCount + 31) / 32) * 4;
    if (stride * height > bits.size())
        return {};
    if (bitCount == 24 && compression == 0) {
        // The most common bitmap of pictures, decoded row by row straight into the opaque form.
        QImage rgb(int(width), int(height), QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            const uchar *src = reinterpret_cast<const uchar *>(bits.constData()) + stride * y;
            QRgb *line = reinterpret_cast<QRgb *>(rgb.scanLine(topDown ? y : int(height) - 1 - y));
            for (int x = 0; x < width; ++x, src += 3)
                line[x] = 0xFF000000u | QRgb(src[2]) << 16 | QRgb(src[1]) << 8 | src[0];
        }
        return rgb;
    }
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        const uchar *src = reinterpret_cast<const uchar *>(bits.constData()) + stride * y;
        const int row = topDown ? y : int(height) - 1 - y;
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(row));
        for (int x = 0; x < width; ++x) {
            switch (bitCount) {
            case 1: line[x] = colors[(src[x / 8] >> (7 - x % 8)) & 1]; break;
            case 4: line[x] = colors[(src[x / 2] >> (x % 2 ? 0 : 4)) & 15]; break;
            case 8: line[x] = colors[src[x]]; break;
            case 16: {
                const std::uint32_t v = src[2 * x] | (src[2 * x + 1] << 8);
                line[x] = qRgb(Expand(v, rMask), Expand(v, gMask), Expand(v, bMask));
                break;
            }
            case 24: line[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]); break;
            case 32: {
                const std::uint32_t v = qFromLittleEndian<std::uint32_t>(src + 4 * x);
                const int a = compression == 3 ? (aMask ? Expand(v, aMask) : 255) : int(v >> 24);
                anyAlpha |= a != 0;
                line[x] = qRgba(Expand(v, rMask), Expand(v, gMask), Expand(v, bMask), a);
                break;
            }
            }
        }
    }
    if (bitCount == 32 && alpha == daPremultiplied && anyAlpha) {
        // The channels already are premultiplied; a colour above its alpha is clamped to it.
        for (int y = 0; y < img.height(); ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const int a = qAlpha(line[x]);
                line[x] = qRgba(std::min(qRed(line[x]), a), std::min(qGreen(line[x]), a), std::min(qBlue(line[x]), a), a);
            }
        }
        return img.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied) ? img : QImage();
    }
    return img.convertToFormat(QImage::Format_RGB32);
}

TEncodedDib EncodeDib32(const QImage &image, TDibAlpha alpha)
{
    const bool withAlpha = alpha == daPremultiplied && image.hasAlphaChannel();
    const QImage src = image.convertToFormat(withAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    TEncodedDib dib;
    dib.Info = QByteArray(40, '\0');
    auto put32 = [&](int o, std::uint32_t v) { qToLittleEndian<std::uint32_t>(v, dib.Info.data() + o); };
    put32(0, 40);
    put32(4, std::uint32_t(src.width()));
    put32(8, std::uint32_t(-src.height()));
    qToLittleEndian<std::uint16_t>(1, dib.Info.data() + 12);
    qToLittleEndian<std::uint16_t>(32, dib.Info.data() + 14);
    put32(20, std::uint32_t(src.width() * src.height() * 4));
    dib.Bits.resize(qsizetype(src.width()) * src.height() * 4);
    for (int y = 0; y < src.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        uchar *out = reinterpret_cast<uchar *>(dib.Bits.data()) + qsizetype(y) * src.width() * 4;
        for (int x = 0; x < src.width(); ++x) {
            const QRgb c = line[x];
            out[4 * x] = uchar(qBlue(c));
            out[4 * x + 1] = uchar(qGreen(c));
            out[4 * x + 2] = uchar(qRed(c));
            out[4 * x + 3] = withAlpha ? uchar(qAlpha(c)) : 0;
        }
    }
    return dib;
}
