/*
 * Turns packed bitmap data, a header with optional masks and palette plus separate pixel bytes,
 * into a QImage, and writes an image back as a 32-bit bitmap. DecodeDib parses the header first,
 * since depth, masks and table offset steer everything after it, then the palette, then lets
 * DecodeDibPixels fill a TDibTarget. The target must see Create before any row; after that it gets
 * either CopyRows, for rows usable as stored, or Row, for rows the decoder builds itself.
 * TImageTarget keeps the state between those calls and yields the picture in Finish. Damaged input
 * ends in a false, an error result or a null image.
 */
#include "platform/gdi/DibCodec.h"
#include "platform/gdi/Metafile.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <vector>

namespace {

// A field reaching past the end reads as zero instead of failing, so callers that must tell a
// short header from a zero field check the size themselves.
std::uint32_t U32(const uchar *d, size_t size, size_t o)
{
    return o + 4 <= size ? qFromLittleEndian<std::uint32_t>(d + o) : 0;
}
std::uint16_t U16(const uchar *d, size_t size, size_t o)
{
    return o + 2 <= size ? qFromLittleEndian<std::uint16_t>(d + o) : 0;
}

bool ValidDepth(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

size_t DibStride(qint64 width, int bits)
{
    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
    // words, so 12 bytes. A width of at least 1 never gives a zero stride, which the division in
    // DecodeDibPixels needs.
    return size_t(((width * bits + 31) / 32) * 4);
}

// A channel of a bit-field pixel on 0..255: the top eight bits of a wider mask, a narrower one
// spread over the range.
uchar ExpandBits(std::uint32_t value, std::uint32_t mask)
{
    // An empty mask has 32 trailing zeros, and shifting a 32-bit value by 32 is undefined, so it
    // leaves here.
    if (!mask)
        return 0;
    const int bits = std::popcount(mask);
    const std::uint32_t v = (value & mask) >> std::countr_zero(mask);
    if (bits >= 8)
        return uchar(v >> (bits - 8));
    // The largest value of the mask maps to 255: with mask 0x7C00 the pixel 0x4000 gives v = 16
    // and 16 * 255 / 31 = 131. A ten-bit channel took the branch above, where 1023 >> 2 = 255.
    return uchar(v * 255 / ((1u << bits) - 1));
}

// Run-length data into 4- or 8-bit rows; y counts rows from the bottom as stored. Runs beyond a
// row (some writers encode the row padding) are clipped; data that ends before the end mark is
// damaged.
bool DecodeRle(const TDibHeader &h, const uchar *data, size_t size, TDibTarget &target)
{
    const bool four = h.Compression == dcRle4;
    const int w = int(h.Width), hh = int(h.Height);
    size_t pos = 0;
    int x = 0, y = 0;
    // Writes one palette index and advances x even when the pixel is clipped, so later deltas
    // count from the position the data means. Four-bit pixels are ORed into their half of the
    // byte, which is right only if the row started as zeros.
    auto put = [&](int v) {
        if (x < w && y < hh) {
            uchar *row = target.Row(h.TopDown ? y : hh - 1 - y);
            if (four)
                row[x >> 1] |= uchar((x & 1) ? (v & 15) : (v & 15) << 4);
            else
                row[x] = uchar(v);
        }
        ++x;
    };
    // Filling the last row ends the picture without an end mark. Throughout the loop pos stays at
    // or below size; the unsigned size - pos in the checks would wrap round otherwise.
    while (y < hh) {
        if (size - pos < 2)
            return false;
        const int count = data[pos], value = data[pos + 1];
        pos += 2;
        // A run repeats its value; in four-bit data the two halves alternate, high one first, so
        // count 5 with value 0x3A gives 3, A, 3, A, 3.
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
            continue;
        }
        // A zero count makes the second byte a command: 0 ends the row, 1 ends the picture, 2
        // moves right and up by the next two bytes, and 3 to 255 is a number of literal pixels.
        // Pixels passed over by a move or an early row end keep index 0.
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (size - pos < 2)
                return false;
            x += data[pos];
            y += data[pos + 1];
            pos += 2;
        } else {
            const int n = value;
            // Five literal four-bit pixels take 3 bytes, then one filler byte, because literal
            // blocks are padded to an even length.
            const size_t bytes = four ? size_t((n + 1) / 2) : size_t(n);
            if (size - pos < bytes)
                return false;
            const uchar *p = data + pos;
            pos += bytes;
            for (int i = 0; i < n; ++i)
                put(four ? ((i & 1) ? p[i / 2] & 15 : p[i / 2] >> 4) : p[i]);
            if ((bytes & 1) && pos < size)
                ++pos;
        }
    }
    return true;
}

} // namespace

bool ReadDibHeader(const uchar *data, size_t size, TDibHeader &h)
{
    // Clears what an earlier call left, so fields that a header form lacks keep their defaults.
    // After a false return the header may be partly filled and is not to be used.
    h = TDibHeader();
    if (size < 4)
        return false;
    h.HeaderSize = U32(data, size, 0);
    // The 12-byte header has 16-bit sizes and three-byte palette entries, and no compression,
    // palette count or masks. A negative height keeps its sign here and is turned down by the
    // decoders.
    if (h.HeaderSize == 12) {
        if (size < 12)
            return false;
        h.Width = U16(data, size, 4);
        h.Height = qint16(U16(data, size, 6));
        h.Bits = U16(data, size, 10);
        h.PaletteEntrySize = 3;
        h.PaletteEntries = h.Bits <= 8 ? 1 << h.Bits : 0;
        h.TableOffset = 12;
        return true;
    }
    if (h.HeaderSize < 40 || h.HeaderSize > 4096 || size < 40)
        return false;
    h.Width = qint32(U32(data, size, 4));
    const qint32 height = qint32(U32(data, size, 8));
    h.Bits = U16(data, size, 14);
    h.Compression = int(U32(data, size, 16));
    const std::uint32_t used = U32(data, size, 32);
    // The magnitude of this one value does not fit an int, which the row arithmetic uses later.
    if (height == INT32_MIN)
        return false;
    // A negative height marks rows stored top first; from here on Height is the magnitude and
    // TopDown carries the sign.
    h.TopDown = height < 0;
    h.Height = height < 0 ? -qint64(height) : height;
    if (h.Bits <= 8) {
        if (used > 256)
            return false;
        // A count of zero stands for the full palette of the depth, 16 entries for 4 bits.
        h.PaletteEntries = used ? int(used) : 1 << std::min(h.Bits, 8);
    }
    size_t end = 40;
    // The masks follow a 40-byte header; longer headers hold them.
    if (h.Bitfields()) {
        const int count = h.Compression == dcAlphaBitfields || h.HeaderSize >= 56 ? 4 : 3;
        if (40 + size_t(count) * 4 > size)
            return false;
        for (int i = 0; i < count; ++i)
            h.Masks[i] = U32(data, size, 40 + size_t(i) * 4);
        end = 40 + size_t(count) * 4;
    }
    // A longer header already contains the masks, so the table starts after the header and not
    // after the masks: with 40 bytes and three masks it starts at 52, with a 56-byte header at 56.
    if (h.HeaderSize > 40) {
        if (h.HeaderSize > size)
            return false;
        end = h.HeaderSize;
    }
    h.TableOffset = std::uint32_t(end);
    return true;
}

bool ReadDibPalette(const uchar *data, size_t size, const TDibHeader &h, QList<QRgb> &palette)
{
    palette.clear();
    // The palette always ends up with one entry for each index the depth can hold. Surplus entries
    // are checked against the size but dropped, and missing ones become black: 10 entries at 4
    // bits get 6 more. ConvertRow indexes the palette without a check because of this.
    const int capacity = 1 << std::clamp(h.Bits, 0, 8);
    for (int i = 0; i < h.PaletteEntries; ++i) {
        const size_t o = h.TableOffset + size_t(i) * size_t(h.PaletteEntrySize);
        if (o + size_t(h.PaletteEntrySize) > size)
            return false;
        // Entries are stored blue, green, red; a further byte is ignored.
        if (i < capacity)
            palette.append(qRgb(data[o + 2], data[o + 1], data[o]));
    }
    while (palette.size() < capacity)
        palette.append(qRgb(0, 0, 0));
    return true;
}

void TDibTarget::CopyRows(int height, size_t bytes, const std::function<const uchar *(int y)> &sourceRow)
{
    // Default for targets whose rows have the stored layout; each Row must have space for the
    // given number of bytes, padding included.
    for (int y = 0; y < height; ++y)
        std::memcpy(Row(y), sourceRow(y), bytes);
}

TDibResult DecodeDibPixels(const TDibHeader &h, const uchar *data, size_t size, TDibTarget &target)
{
    // Checked before the narrowing to int below. Results of drDamaged mean that the data
    // contradicts itself, drRefused that the target declined to create the picture.
    if (h.Width <= 0 || h.Height <= 0 || h.Width > INT_MAX || h.Height > INT_MAX)
        return drDamaged;
    const int w = int(h.Width), hh = int(h.Height);
    if (h.Compression == dcRle8 || h.Compression == dcRle4) {
        if ((h.Compression == dcRle8 && h.Bits != 8) || (h.Compression == dcRle4 && h.Bits != 4))
            return drDamaged;
        // The pixel budget of run-length data: a two-byte run gives at most 255 pixels. A
        // picture larger than its data could fill with runs (one that would be left mostly to
        // deltas or an early end) is refused before its memory is taken.
        if (target.BoundRunLengthByData() && qint64(w) * hh > qint64(size / 2 + 1) * 255 + w)
            return drDamaged;
        // The last argument tells the target that rows will be built through Row; false announces
        // CopyRows instead.
        if (!target.Create(w, hh, h.Bits, true))
            return drRefused;
        return DecodeRle(h, data, size, target) ? drOk : drDamaged;
    }
    if ((h.Compression != dcRgb && !h.Bitfields()) || !ValidDepth(h.Bits))
        return drDamaged;
    const size_t stride = DibStride(w, h.Bits);
    // Dividing the size avoids the overflow that stride times height could cause. Surplus bytes
    // after the last row are accepted.
    if (size_t(hh) > size / stride)
        return drDamaged;
    // Rows are handed out top first: in a bottom-up picture of 3 rows, y = 0 reads stored row 2.
    auto sourceRow = [&](int y) { return data + stride * size_t(h.TopDown ? y : hh - 1 - y); };
    const std::uint32_t *m = h.Masks;
    const bool bitfields = h.Bitfields();
    // Masks that only restate the default layout (5-5-5, or blue, green, red in byte order) need
    // no unpacking, so such rows are copied like those without masks.
    const bool plain16 = h.Bits == 16 && (!bitfields || (m[0] == 0x7C00 && m[1] == 0x03E0 && m[2] == 0x001F));
    const bool plain32 = h.Bits == 32 && (!bitfields || (m[0] == 0xFF0000 && m[1] == 0xFF00 && m[2] == 0xFF
                                                          && (m[3] == 0xFF000000u || m[3] == 0)));
    if (h.Bits <= 8 || h.Bits == 24 || plain16 || plain32) {
        if (!target.Create(w, hh, h.Bits, false))
            return drRefused;
        target.CopyRows(hh, stride, sourceRow);
        return drOk;
    }
    if (h.Bits != 16 && h.Bits != 32)
        return drDamaged;
    // Other masks are unpacked to eight bits a channel, so the target is created with 24 or 32
    // bits instead of the header's depth.
    const bool alpha = m[3] != 0;
    if (!target.Create(w, hh, alpha ? 32 : 24, true))
        return drRefused;
    const int n = alpha ? 4 : 3;
    for (int y = 0; y < hh; ++y) {
        const uchar *in = sourceRow(y);
        uchar *out = target.Row(y);
        for (int x = 0; x < w; ++x, out += n) {
            // The pixel is put together byte by byte, so neither the host's byte order nor the
            // alignment of the data matters.
            const std::uint32_t v = h.Bits == 16 ? std::uint32_t(in[2 * x] | in[2 * x + 1] << 8)
                                                 : std::uint32_t(in[4 * x]) | std::uint32_t(in[4 * x + 1]) << 8
                                                       | std::uint32_t(in[4 * x + 2]) << 16 | std::uint32_t(in[4 * x + 3]) << 24;
            // Blue goes first, as in stored 24- and 32-bit rows, so the target handles both alike.
            // With masks F800, 07E0 and 001F the pixel 0xF800 becomes 0, 0, 255.
            out[0] = ExpandBits(v, m[2]);
            out[1] = ExpandBits(v, m[1]);
            out[2] = ExpandBits(v, m[0]);
            if (alpha)
                out[3] = ExpandBits(v, m[3]);
        }
    }
    return drOk;
}

namespace {

// An embedded PNG or JPEG, decoded only when its own size is within the pixel limit.
QImage DecodeEmbedded(const QByteArray &bits)
{
    QBuffer buffer;
    buffer.setData(bits);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Asked before reading, so the limit applies to the size the stream itself states, not the one
    // in the bitmap header. A stream whose size cannot be told gives a null image.
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > kMaxMetafileBitmapPixels)
        return {};
    return reader.read();
}


int Expand555(std::uint32_t value, int shift)
{
    // Rounds down just as ExpandBits does for a five-bit mask, so both routes give the same
    // colour: 16 becomes 131.
    return int(((value >> shift) & 31) * 255 / 31);
}

// The metafile player's picture: rows stored as they are go straight into the image as they
// are copied; rows the decoder builds (run-length, bit fields) are kept and converted at the end.
class TImageTarget : public TDibTarget {
public:
    TImageTarget(const TDibHeader &Header, const QList<QRgb> &Palette) : FHeader(Header), FPalette(Palette) {}

    bool Create(int width, int height, int bits, bool) override
    {
        // May differ from the header's depth: 16-bit pixels with unusual masks arrive as 24 or 32
        // bits, and ConvertRow has to follow this value.
        FBits = bits;
        FStride = DibStride(width, bits);
        FImage = QImage(width, height, bits == 32 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        return !FImage.isNull();
    }
    uchar *Row(int y) override
    {
        // The buffer is made at the first call and zeroed, which the run-length decoder relies on
        // for its ORed halves and skipped pixels. Directly copied pictures never allocate it.
        if (FRows.empty())
            FRows.assign(FStride * size_t(FImage.height()), 0);
        return FRows.data() + FStride * size_t(y);
    }
    void CopyRows(int height, size_t, const std::function<const uchar *(int y)> &sourceRow) override
    {
        for (int y = 0; y < height; ++y)
            ConvertRow(sourceRow(y), y);
        // Keeps Finish from converting again, which would overwrite the picture with rows from an
        // empty buffer.
        FConverted = true;
    }
    // Short run-length data may leave much of the picture at index 0; the memory is bounded by the
    // pixel limit in DecodeDib instead.
    bool BoundRunLengthByData() const override { return false; }
    QImage Finish(TDibAlpha alpha)
    {
        if (!FConverted)
            for (int y = 0; y < FImage.height(); ++y)
                ConvertRow(Row(y), y);
        if (FBits != 32)
            return FImage;
        // When every fourth byte is zero the channel is taken as unused and the picture comes out
        // opaque below, not wholly transparent.
        if (alpha == daPremultiplied && FAnyAlpha) {
            // The channels already are premultiplied; a colour above its alpha is clamped to it.
            for (int y = 0; y < FImage.height(); ++y) {
                QRgb *line = reinterpret_cast<QRgb *>(FImage.scanLine(y));
                for (int x = 0; x < FImage.width(); ++x) {
                    const int a = qAlpha(line[x]);
                    // Premultiplied formats expect no colour above its alpha: red 200 with alpha
                    // 128 becomes 128.
                    line[x] = qRgba(std::min(qRed(line[x]), a), std::min(qGreen(line[x]), a), std::min(qBlue(line[x]), a), a);
                }
            }
            // Only the format label changes; a conversion would multiply the colours by alpha a
            // second time.
            return FImage.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied) ? FImage : QImage();
        }
        return FImage.convertToFormat(QImage::Format_RGB32);
    }

private:
    void ConvertRow(const uchar *src, int y)
    {
        QRgb *line = reinterpret_cast<QRgb *>(FImage.scanLine(y));
        const int width = FImage.width();
        switch (FBits) {
        case 1:
            for (int x = 0; x < width; ++x)
                line[x] = FPalette[(src[x / 8] >> (7 - x % 8)) & 1];
            break;
        case 4:
            for (int x = 0; x < width; ++x)
                line[x] = FPalette[(src[x / 2] >> (x % 2 ? 0 : 4)) & 15];
            break;
        case 8:
            for (int x = 0; x < width; ++x)
                line[x] = FPalette[src[x]];
            break;
        case 16:
            for (int x = 0; x < width; ++x) {
                // Only 5-5-5 pixels get here, because DecodeDibPixels unpacks other 16-bit masks
                // first.
                const std::uint32_t v = src[2 * x] | (src[2 * x + 1] << 8);
                line[x] = qRgb(Expand555(v, 10), Expand555(v, 5), Expand555(v, 0));
            }
            break;
        case 24:
            for (int x = 0; x < width; ++x, src += 3)
                line[x] = 0xFF000000u | QRgb(src[2]) << 16 | QRgb(src[1]) << 8 | src[0];
            break;
        case 32: {
            // Bit fields without an alpha mask are opaque; otherwise the fourth byte is alpha.
            const bool opaque = FHeader.Bitfields() && FHeader.Masks[3] == 0;
            for (int x = 0; x < width; ++x, src += 4) {
                const int a = opaque ? 255 : src[3];
                // Gathered over all rows, so Finish may test it only once each row has been
                // converted.
                FAnyAlpha |= a != 0;
                line[x] = qRgba(src[2], src[1], src[0], a);
            }
            break;
        }
        }
    }

    TDibHeader FHeader;
    QList<QRgb> FPalette;
    QImage FImage;
    // Holds rows in the decoder's layout until Finish converts them.
    std::vector<uchar> FRows;
    size_t FStride = 0;
    int FBits = 0;
    bool FConverted = false;
    bool FAnyAlpha = false;
};

} // namespace

qint64 DibPixelCount(const QByteArray &info)
{
    TDibHeader h;
    if (!ReadDibHeader(reinterpret_cast<const uchar *>(info.constData()), size_t(info.size()), h))
        return 0;
    // The absolute value matters for the 12-byte header, whose height keeps its sign. An
    // unreadable header or a width of zero or less counts as no pixels.
    return h.Width > 0 ? h.Width * std::abs(h.Height) : 0;
}

QImage DecodeDib(const QByteArray &info, const QByteArray &bits, TDibAlpha alpha)
{
    const auto *data = reinterpret_cast<const uchar *>(info.constData());
    const size_t size = size_t(info.size());
    TDibHeader h;
    if (!ReadDibHeader(data, size, h))
        return {};
    // Judged from the header alone, before any pixel memory is taken, and applied to embedded
    // pictures too.
    if (h.Width <= 0 || h.Height <= 0 || h.Width * h.Height > kMaxMetafileBitmapPixels)
        return {};
    if (h.Compression == dcJpeg || h.Compression == dcPng)
        return DecodeEmbedded(bits);
    QList<QRgb> palette;
    if (h.Bits <= 8 && !ReadDibPalette(data, size, h, palette))
        return {};
    TImageTarget target(h, palette);
    if (DecodeDibPixels(h, reinterpret_cast<const uchar *>(bits.constData()), size_t(bits.size()), target) != drOk)
        return {};
    return target.Finish(alpha);
}

TEncodedDib EncodeDib32(const QImage &image, TDibAlpha alpha)
{
    // Alpha is written only if asked for and present. Otherwise the fourth bytes are zero, which
    // Finish reads back as an opaque picture.
    const bool withAlpha = alpha == daPremultiplied && image.hasAlphaChannel();
    const QImage src = image.convertToFormat(withAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    TEncodedDib dib;
    // Fields not set below stay zero, which in this header means uncompressed pixels and no
    // palette.
    dib.Info = QByteArray(40, '\0');
    auto put32 = [&](int o, std::uint32_t v) { qToLittleEndian<std::uint32_t>(v, dib.Info.data() + o); };
    put32(0, 40);
    put32(4, std::uint32_t(src.width()));
    // The negative height declares top-first rows, so the loop below can write them in image
    // order.
    put32(8, std::uint32_t(-src.height()));
    qToLittleEndian<std::uint16_t>(1, dib.Info.data() + 12);
    qToLittleEndian<std::uint16_t>(32, dib.Info.data() + 14);
    put32(20, std::uint32_t(src.width() * src.height() * 4));
    // Rows of four-byte pixels are whole 32-bit words already, so this matches DibStride without
    // padding.
    dib.Bits.resize(qsizetype(src.width()) * src.height() * 4);
    for (int y = 0; y < src.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        uchar *out = reinterpret_cast<uchar *>(dib.Bits.data()) + qsizetype(y) * src.width() * 4;
        for (int x = 0; x < src.width(); ++x) {
            const QRgb c = line[x];
            // Writing single bytes fixes the order blue, green, red, alpha on any host, where
            // copying the QRgb words would follow the machine's byte order.
            out[4 * x] = uchar(qBlue(c));
            out[4 * x + 1] = uchar(qGreen(c));
            out[4 * x + 2] = uchar(qRed(c));
            out[4 * x + 3] = withAlpha ? uchar(qAlpha(c)) : 0;
        }
    }
    return dib;
}
