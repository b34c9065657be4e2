// Windows bitmaps (all depths, RLE4 and RLE8 when reading), and icons and cursors built on the
// same device-independent bitmap layout.
#include "platform/imaging/CodecSupport.h"
#include "platform/imaging/ParallelRows.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace {

enum { BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitfields = 3, BiAlphaBitfields = 6 };

struct TDibHeader {
    int64_t Width = 0, Height = 0;
    bool TopDown = false;
    int Bits = 0, Compression = 0;
    uint32_t Masks[4] = {0, 0, 0, 0};
    int PaletteEntries = 0, PaletteEntrySize = 4;
    uint32_t HeaderSize = 0;
};

bool ReadDibHeader(TByteReader &in, TDibHeader &h)
{
    const size_t start = in.Pos;
    h.HeaderSize = in.U32LE();
    if (h.HeaderSize == 12) {
        h.Width = in.U16LE();
        h.Height = int16_t(in.U16LE());
        in.U16LE();
        h.Bits = in.U16LE();
        h.PaletteEntrySize = 3;
        h.PaletteEntries = h.Bits <= 8 ? 1 << h.Bits : 0;
        return !in.Failed;
    }
    if (h.HeaderSize < 40 || h.HeaderSize > 4096)
        return false;
    h.Width = int32_t(in.U32LE());
    const int32_t height = int32_t(in.U32LE());
    in.U16LE();
    h.Bits = in.U16LE();
    h.Compression = int(in.U32LE());
    in.Skip(12);
    const uint32_t used = in.U32LE();
    in.U32LE();
    if (in.Failed || height == INT32_MIN)
        return false;
    h.TopDown = height < 0;
    h.Height = height < 0 ? -int64_t(height) : height;
    if (h.Bits <= 8) {
        h.PaletteEntries = used ? int(std::min<uint32_t>(used, 256u)) : 1 << std::min(h.Bits, 8);
        if (used > 256)
            return false;
    }
    if (h.Compression == BiBitfields || h.Compression == BiAlphaBitfields) {
        const int count = h.Compression == BiAlphaBitfields || h.HeaderSize >= 56 ? 4 : 3;
        for (int i = 0; i < count; ++i)
            h.Masks[i] = in.U32LE();
    }
    // Masks follow a 40-byte header; longer headers hold them, so skip to the header's end.
    if (h.HeaderSize > 40) {
        if (!in.Seek(start + h.HeaderSize))
            return false;
    }
    return !in.Failed;
}

bool ReadPalette(TByteReader &in, const TDibHeader &h, LBitmap &bitmap)
{
    const int capacity = 1 << h.Bits;
    QList<QRgb> palette;
    for (int i = 0; i < h.PaletteEntries; ++i) {
        const uchar *p = in.Take(size_t(h.PaletteEntrySize));
        if (!p)
            return false;
        if (i < capacity)
            palette.append(qRgb(p[2], p[1], p[0]));
    }
    while (palette.size() < capacity)
        palette.append(qRgb(0, 0, 0));
    bitmap.Palette = palette;
    return true;
}

int Shift(uint32_t mask) { return mask ? std::countr_zero(mask) : 0; }
int Width(uint32_t mask) { return mask ? std::popcount(mask) : 0; }

uchar ExpandBits(uint32_t value, uint32_t mask)
{
    if (!mask)
        return 0;
    const int bits = Width(mask);
    const uint32_t v = (value & mask) >> Shift(mask);
    if (bits >= 8)
        return uchar(v >> (bits - 8));
    return uchar(v * 255 / ((1u << bits) - 1));
}

int DecodeRle(TByteReader &in, const TDibHeader &h, LBitmap &bitmap)
{
    const bool four = h.Compression == BiRle4;
    const int w = bitmap.Width, hh = bitmap.Height;
    int x = 0, y = 0;   // y counts rows from the bottom
    auto put = [&](int v) {
        if (x < w && y < hh) {
            uchar *row = bitmap.Row(h.TopDown ? y : hh - 1 - y);
            if (four)
                row[x >> 1] |= uchar((x & 1) ? (v & 15) : (v & 15) << 4);
            else
                row[x] = uchar(v);
        }
        ++x;
    };
    while (y < hh) {
        if (!in.Has(2))
            return LErrorDamaged;
        const int count = in.U8(), value = in.U8();
        if (count > 0) {
            // Runs beyond the row (some writers encode the row padding) are clipped.
            for (int i = 0; i < count; ++i)
                put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
            continue;
        }
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            const int dx = in.U8(), dy = in.U8();
            if (in.Failed)
                return LErrorDamaged;
            x += dx;
            y += dy;
        } else {
            const int n = value;
            const size_t bytes = four ? size_t((n + 1) / 2) : size_t(n);
            const uchar *p = in.Take(bytes);
            if (!p)
                return LErrorDamaged;
            for (int i = 0; i < n; ++i)
                put(four ? ((i & 1) ? p[i / 2] & 15 : p[i / 2] >> 4) : p[i]);
            if (bytes & 1)
                in.Skip(1);
        }
    }
    return LSuccess;
}

// Decodes the pixel array that starts at in.Pos.
int DecodePixels(TByteReader &in, const TDibHeader &h, LBitmap &bitmap)
{
    const int w = int(h.Width), hh = int(h.Height);
    if (h.Compression == BiRle8 || h.Compression == BiRle4) {
        if ((h.Compression == BiRle8 && h.Bits != 8) || (h.Compression == BiRle4 && h.Bits != 4))
            return LErrorDamaged;
        // The pixel budget of run-length data: a two-byte run gives at most 255 pixels. A
        // picture larger than its data could fill with runs (one that would be left mostly to
        // deltas or an early end) is refused before its memory is taken.
        if (int64_t(w) * hh > int64_t(in.Remaining() / 2 + 1) * 255 + w)
            return LErrorDamaged;
        const QList<QRgb> palette = bitmap.Palette;
        const int r = CreateDecoded(bitmap, w, hh, h.Bits);
        if (r != LSuccess)
            return r;
        bitmap.Palette = palette;
        return DecodeRle(in, h, bitmap);
    }
    const size_t stride = size_t(LBytesPerLine(w, h.Bits));
    if (stride * size_t(hh) > in.Remaining())
        return LErrorDamaged;
    const uchar *data = in.Data + in.Pos;
    auto sourceRow = [&](int y) { return data + stride * size_t(h.TopDown ? y : hh - 1 - y); };

    const bool bitfields = h.Compression == BiBitfields || h.Compression == BiAlphaBitfields;
    const bool plain16 = h.Bits == 16 && (!bitfields || (h.Masks[0] == 0x7C00 && h.Masks[1] == 0x03E0 && h.Masks[2] == 0x001F));
    const bool plain32 = h.Bits == 32 && (!bitfields || (h.Masks[0] == 0xFF0000 && h.Masks[1] == 0xFF00 && h.Masks[2] == 0xFF
                                                          && (h.Masks[3] == 0xFF000000u || h.Masks[3] == 0)));
    if (h.Bits <= 8 || h.Bits == 24 || plain16 || plain32) {
        QList<QRgb> palette = bitmap.Palette;
        int r = CreateDecoded(bitmap, w, hh, h.Bits, false);
        if (r != LSuccess)
            return r;
        if (h.Bits <= 8)
            bitmap.Palette = palette;
        const size_t bytes = std::min(stride, size_t(bitmap.BytesPerLine));
        LParallelRows(hh, stride * size_t(hh), [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                std::memcpy(bitmap.Row(y), sourceRow(y), bytes);
        });
        return LSuccess;
    }
    if ((h.Bits != 16 && h.Bits != 32) || !bitfields)
        return LErrorDamaged;
    const bool alpha = h.Masks[3] != 0;
    int r = CreateDecoded(bitmap, w, hh, alpha ? 32 : 24);
    if (r != LSuccess)
        return r;
    const int n = alpha ? 4 : 3;
    for (int y = 0; y < hh; ++y) {
        const uchar *in8 = sourceRow(y);
        uchar *out = bitmap.Row(y);
        for (int x = 0; x < w; ++x, out += n) {
            const uint32_t v = h.Bits == 16 ? uint32_t(in8[2 * x] | in8[2 * x + 1] << 8)
                                            : uint32_t(in8[4 * x]) | uint32_t(in8[4 * x + 1]) << 8
                                                  | uint32_t(in8[4 * x + 2]) << 16 | uint32_t(in8[4 * x + 3]) << 24;
            out[0] = ExpandBits(v, h.Masks[2]);
            out[1] = ExpandBits(v, h.Masks[1]);
            out[2] = ExpandBits(v, h.Masks[0]);
            if (alpha)
                out[3] = ExpandBits(v, h.Masks[3]);
        }
    }
    return LSuccess;
}

bool ValidDepth(int bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

void AppendDibRows(const LBitmap &bitmap, QByteArray &out)
{
    for (int y = bitmap.Height - 1; y >= 0; --y)
        out.append(reinterpret_cast<const char *>(bitmap.Row(y)), bitmap.BytesPerLine);
}

void AppendInfoHeader(const LBitmap &bitmap, int storedHeight, uint32_t imageSize, QByteArray &out)
{
    PutU32LE(out, 40);
    PutU32LE(out, uint32_t(bitmap.Width));
    PutU32LE(out, uint32_t(storedHeight));
    PutU16LE(out, 1);
    PutU16LE(out, bitmap.BitsPerPixel);
    PutU32LE(out, BiRgb);
    PutU32LE(out, imageSize);
    PutU32LE(out, 3780);   // 96 dpi
    PutU32LE(out, 3780);
    PutU32LE(out, bitmap.BitsPerPixel <= 8 ? uint32_t(1 << bitmap.BitsPerPixel) : 0);
    PutU32LE(out, 0);
    if (bitmap.BitsPerPixel <= 8) {
        for (int i = 0; i < (1 << bitmap.BitsPerPixel); ++i) {
            const QRgb c = i < bitmap.Palette.size() ? bitmap.Palette[i] : 0;
            out.append(char(qBlue(c)));
            out.append(char(qGreen(c)));
            out.append(char(qRed(c)));
            out.append(char(0));
        }
    }
}

} // namespace

int DecodeBmp(const uchar *data, size_t size, LBitmap &bitmap)
{
    TByteReader in(data, size);
    if (in.U8() != 'B' || in.U8() != 'M')
        return LErrorFormat;
    in.Skip(8);
    const uint32_t offBits = in.U32LE();
    TDibHeader h;
    if (!ReadDibHeader(in, h) || !ValidDepth(h.Bits))
        return LErrorDamaged;
    if (!LSizeAcceptable(h.Width, h.Height))
        return LErrorTooLarge;
    if (h.Bits <= 8 && !ReadPalette(in, h, bitmap))
        return LErrorDamaged;
    if (offBits >= 14 + h.HeaderSize && offBits < size)
        in.Seek(offBits);
    return DecodePixels(in, h, bitmap);
}

int DecodeDib(TByteReader &in, LBitmap &bitmap, bool iconMask)
{
    TDibHeader h;
    if (!ReadDibHeader(in, h) || !ValidDepth(h.Bits))
        return LErrorDamaged;
    if (iconMask)
        h.Height /= 2;
    if (!LSizeAcceptable(h.Width, h.Height))
        return LErrorTooLarge;
    if (h.Bits <= 8 && !ReadPalette(in, h, bitmap))
        return LErrorDamaged;
    if (h.Compression != BiRgb && h.Compression != BiBitfields)
        return LErrorDamaged;
    int r = DecodePixels(in, h, bitmap);
    if (r != LSuccess || !iconMask)
        return r;
    in.Skip(size_t(LBytesPerLine(int(h.Width), h.Bits)) * size_t(h.Height));
    const size_t maskStride = size_t(LBytesPerLine(int(h.Width), 1));
    if (h.Bits == 32 || maskStride * size_t(h.Height) > in.Remaining())
        return LSuccess;   // 32-bit icons carry their own alpha; a missing mask keeps all opaque
    const uchar *mask = in.Data + in.Pos;
    bool anyTransparent = false;
    for (size_t i = 0; i < maskStride * size_t(h.Height) && !anyTransparent; ++i)
        anyTransparent = mask[i] != 0;
    if (!anyTransparent)
        return LSuccess;
    LBitmap withAlpha;
    r = LCreateBitmap(withAlpha, bitmap.Width, bitmap.Height, 32);
    if (r != LSuccess)
        return r;
    for (int y = 0; y < bitmap.Height; ++y) {
        const uchar *m = mask + maskStride * size_t(h.TopDown ? y : bitmap.Height - 1 - y);
        auto *out = reinterpret_cast<uint32_t *>(withAlpha.Row(y));
        for (int x = 0; x < bitmap.Width; ++x) {
            const QRgb c = LPixelColor(bitmap, x, y);
            const bool transparent = (m[x >> 3] >> (7 - (x & 7))) & 1;
            out[x] = transparent ? (c & 0x00FFFFFFu) : (c | 0xFF000000u);
        }
    }
    bitmap = std::move(withAlpha);
    return LSuccess;
}

int EncodeBmp(const LBitmap &bitmap, QByteArray &out)
{
    const int paletteBytes = bitmap.BitsPerPixel <= 8 ? 4 << bitmap.BitsPerPixel : 0;
    const uint32_t imageSize = uint32_t(bitmap.DataSize());
    const uint32_t offBits = 14 + 40 + uint32_t(paletteBytes);
    out.reserve(qsizetype(offBits + imageSize));
    out.append("BM", 2);
    PutU32LE(out, offBits + imageSize);
    PutU32LE(out, 0);
    PutU32LE(out, offBits);
    AppendInfoHeader(bitmap, bitmap.Height, imageSize, out);
    AppendDibRows(bitmap, out);
    return LSuccess;
}

int DecodeIco(const uchar *data, size_t size, LBitmap &bitmap)
{
    TByteReader in(data, size);
    in.U16LE();
    const int type = in.U16LE();
    const int count = in.U16LE();
    if (in.Failed || (type != 1 && type != 2) || count == 0 || size_t(count) * 16 > in.Remaining())
        return LErrorDamaged;
    // The largest picture, and of equal sizes the deepest one.
    int64_t bestScore = -1;
    uint32_t bestOffset = 0, bestSize = 0;
    for (int i = 0; i < count; ++i) {
        const uchar *e = in.Take(16);
        const int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        const int bits = type == 1 ? (e[6] | e[7] << 8) : 0;
        const uint32_t bytes = uint32_t(e[8]) | uint32_t(e[9]) << 8 | uint32_t(e[10]) << 16 | uint32_t(e[11]) << 24;
        const uint32_t offset = uint32_t(e[12]) | uint32_t(e[13]) << 8 | uint32_t(e[14]) << 16 | uint32_t(e[15]) << 24;
        const int64_t score = int64_t(w) * h * 64 + bits;
        if (offset < size && bytes <= size - offset && score > bestScore) {
            bestScore = score;
            bestOffset = offset;
            bestSize = bytes;
        }
    }
    if (bestScore < 0)
        return LErrorDamaged;
    const uchar *entry = data + bestOffset;
    if (bestSize >= 8 && std::memcmp(entry, "\x89PNG", 4) == 0)
        return DecodePng(entry, bestSize, bitmap);
    TByteReader dib(entry, bestSize);
    return DecodeDib(dib, bitmap, true);
}

int EncodeIco(const LBitmap &bitmap, QByteArray &out, bool cursor)
{
    if (bitmap.Width > 256 || bitmap.Height > 256)
        return LErrorUnsupported;
    const size_t maskStride = size_t(LBytesPerLine(bitmap.Width, 1));
    const int paletteBytes = bitmap.BitsPerPixel <= 8 ? 4 << bitmap.BitsPerPixel : 0;
    const uint32_t imageBytes = uint32_t(40 + paletteBytes + bitmap.DataSize() + maskStride * size_t(bitmap.Height));
    PutU16LE(out, 0);
    PutU16LE(out, cursor ? 2 : 1);
    PutU16LE(out, 1);
    out.append(char(bitmap.Width == 256 ? 0 : bitmap.Width));
    out.append(char(bitmap.Height == 256 ? 0 : bitmap.Height));
    out.append(char(bitmap.BitsPerPixel < 8 ? 1 << bitmap.BitsPerPixel : 0));
    out.append(char(0));
    PutU16LE(out, cursor ? 0 : 1);                       // planes, or hot spot x
    PutU16LE(out, cursor ? 0 : bitmap.BitsPerPixel);     // depth, or hot spot y
    PutU32LE(out, imageBytes);
    PutU32LE(out, 6 + 16);
    AppendInfoHeader(bitmap, bitmap.Height * 2, uint32_t(bitmap.DataSize()), out);
    AppendDibRows(bitmap, out);
    for (int y = bitmap.Height - 1; y >= 0; --y) {
        QByteArray row(qsizetype(maskStride), 0);
        if (bitmap.BitsPerPixel == 32) {
            const uchar *p = bitmap.Row(y);
            for (int x = 0; x < bitmap.Width; ++x)
                if (p[4 * x + 3] == 0)
                    row[x >> 3] = char(row[x >> 3] | (0x80 >> (x & 7)));
        }
        out.append(row);
    }
    return LSuccess;
}
