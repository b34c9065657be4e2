// Windows bitmaps (all depths, RLE4 and RLE8 when reading), and icons and cursors built on the
// same device-independent bitmap layout.
#include "platform/imaging/CodecSupport.h"
#include "platform/imaging/ParallelRows.h"
#include "platform/gdi/DibCodec.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace {

// The decoder's rows go straight into the bitmap, plain rows copied in bands in parallel.
class TBitmapTarget : public TDibTarget {
public:
    TBitmapTarget(LBitmap &Bitmap, const QList<QRgb> &Palette) : FBitmap(Bitmap), FPalette(Palette) {}
    // Keeps CreateDecoded's reason, which DecodePixels returns when the decoder reports drRefused.
    // The decoder itself can only pass on a yes or no.
    int Error = LSuccess;

    bool Create(int width, int height, int bits, bool clear) override
    {
        Error = CreateDecoded(FBitmap, width, height, bits, clear);
        if (Error != LSuccess)
            return false;
        // The file's colours go in after the bitmap exists, and only for indexed depths. Deeper
        // pictures hold colours directly and need no table.
        if (bits <= 8)
            FBitmap.Palette = FPalette;
        return true;
    }
    uchar *Row(int y) override { return FBitmap.Row(y); }
    void CopyRows(int height, size_t bytes, const std::function<const uchar *(int y)> &sourceRow) override
    {
        // The shorter of the two row lengths is copied, so a longer source row cannot run past the
        // end of the bitmap's row.
        const size_t n = std::min(bytes, size_t(FBitmap.BytesPerLine));
        // Bands run at the same time, so sourceRow must be callable from several threads. The rows
        // themselves do not overlap.
        LParallelRows(height, bytes * size_t(height), [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                std::memcpy(FBitmap.Row(y), sourceRow(y), n);
        });
    }

private:
    LBitmap &FBitmap;
    QList<QRgb> FPalette;
};

// Joins the decoder's three answers to this library's codes: success, the target's own reason when
// it refused the size or memory, and damaged for the rest.
int DecodePixels(const TDibHeader &h, const uchar *data, size_t size, const QList<QRgb> &palette, LBitmap &bitmap)
{
    TBitmapTarget target(bitmap, palette);
    switch (DecodeDibPixels(h, data, size, target)) {
    case drOk:
        return LSuccess;
    case drRefused:
        return target.Error;
    case drDamaged:
        break;
    }
    return LErrorDamaged;
}

bool ValidDepth(int bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// Writes the last row first, because a positive height in the header means bottom-up order. Rows
// go out whole, padding included, so the byte count equals the image size the callers announce.
void AppendDibRows(const LBitmap &bitmap, QByteArray &out)
{
    for (int y = bitmap.Height - 1; y >= 0; --y)
        out.append(reinterpret_cast<const char *>(bitmap.Row(y)), bitmap.BytesPerLine);
}

// The height is passed separately because an icon stores twice its picture height. The colour
// table always has its full 2^depth entries of four bytes, which the callers count on when they
// compute offsets: 64 bytes at 4 bits, 1024 at 8.
void AppendInfoHeader(const LBitmap &bitmap, int storedHeight, uint32_t imageSize, QByteArray &out)
{
    PutU32LE(out, 40);
    PutU32LE(out, uint32_t(bitmap.Width));
    PutU32LE(out, uint32_t(storedHeight));
    PutU16LE(out, 1);
    PutU16LE(out, bitmap.BitsPerPixel);
    PutU32LE(out, dcRgb);
    PutU32LE(out, imageSize);
    PutU32LE(out, 3780);   // 96 dpi
    PutU32LE(out, 3780);
    PutU32LE(out, bitmap.BitsPerPixel <= 8 ? uint32_t(1 << bitmap.BitsPerPixel) : 0);
    PutU32LE(out, 0);
    if (bitmap.BitsPerPixel <= 8) {
        for (int i = 0; i < (1 << bitmap.BitsPerPixel); ++i) {
            // A palette shorter than the depth allows is filled up with black.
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
    if (size < 2 || data[0] != 'B' || data[1] != 'M')
        return LErrorFormat;
    TByteReader in(data, size);
    in.Skip(10);
    const uint32_t offBits = in.U32LE();
    TDibHeader h;
    // Failed is tested first: it is clear only when 14 bytes were read, so size - 14 cannot wrap
    // around.
    if (in.Failed || !ReadDibHeader(data + 14, size - 14, h) || !ValidDepth(h.Bits))
        return LErrorDamaged;
    if (!LSizeAcceptable(h.Width, h.Height))
        return LErrorTooLarge;
    QList<QRgb> palette;
    if (h.Bits <= 8 && !ReadDibPalette(data + 14, size - 14, h, palette))
        return LErrorDamaged;
    // The pixels where the file header says, else right after the colour table.
    size_t pixels = 14 + size_t(h.TableEnd());
    // The stored offset counts only when it lies behind the headers and inside the data. An offset
    // of 0, for example, falls back to the end of the colour table.
    if (offBits >= 14 + h.HeaderSize && offBits < size)
        pixels = offBits;
    if (pixels > size)
        return LErrorDamaged;
    return DecodePixels(h, data + pixels, size - pixels, palette, bitmap);
}

// Decodes a bitmap without file header. With iconMask the data hold the colour rows followed by a
// 1-bit mask, and the mask becomes alpha where the picture has none of its own.
int DecodeDib(const uchar *data, size_t size, LBitmap &bitmap, bool iconMask)
{
    TDibHeader h;
    if (!ReadDibHeader(data, size, h) || !ValidDepth(h.Bits))
        return LErrorDamaged;
    // An icon's header counts colour and mask rows together: 64 stored rows make a picture 32
    // high. This must come before the size check and the pixel decoding, which both use the
    // height.
    if (iconMask)
        h.Height /= 2;
    if (!LSizeAcceptable(h.Width, h.Height))
        return LErrorTooLarge;
    QList<QRgb> palette;
    if (h.Bits <= 8 && !ReadDibPalette(data, size, h, palette))
        return LErrorDamaged;
    // The mask is found from the uncompressed row length, so run-length data cannot be accepted
    // here.
    if (h.Compression != dcRgb && h.Compression != dcBitfields)
        return LErrorDamaged;
    const size_t start = h.TableEnd();
    if (start > size)
        return LErrorDamaged;
    int r = DecodePixels(h, data + start, size - start, palette, bitmap);
    if (r != LSuccess || !iconMask)
        return r;
    // For 32 x 32 at 4 bits the colours take 32 rows of 16 bytes, so the mask starts 512 bytes
    // after the table and takes 32 rows of 4 bytes.
    const size_t maskAt = start + size_t(LBytesPerLine(int(h.Width), h.Bits)) * size_t(h.Height);
    const size_t maskStride = size_t(LBytesPerLine(int(h.Width), 1));
    if (h.Bits == 32 || maskAt > size || maskStride * size_t(h.Height) > size - maskAt)
        return LSuccess;   // 32-bit icons carry their own alpha; a missing mask keeps all opaque
    const uchar *mask = data + maskAt;
    bool anyTransparent = false;
    // A mask without a set bit leaves the picture at its own depth. Padding bits are looked at
    // too; one set there only causes a conversion to 32 bits with every pixel opaque.
    for (size_t i = 0; i < maskStride * size_t(h.Height) && !anyTransparent; ++i)
        anyTransparent = mask[i] != 0;
    if (!anyTransparent)
        return LSuccess;
    // A second bitmap is needed because the colours are still read from the first one while alpha
    // is written.
    LBitmap withAlpha;
    r = LCreateBitmap(withAlpha, bitmap.Width, bitmap.Height, 32);
    if (r != LSuccess)
        return r;
    for (int y = 0; y < bitmap.Height; ++y) {
        // The mask's rows run in the same order as the picture's. Bottom-up and 32 high, row 0
        // takes mask row 31.
        const uchar *m = mask + maskStride * size_t(h.TopDown ? y : bitmap.Height - 1 - y);
        auto *out = reinterpret_cast<uint32_t *>(withAlpha.Row(y));
        for (int x = 0; x < bitmap.Width; ++x) {
            const QRgb c = LPixelColor(bitmap, x, y);
            // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1.
            const bool transparent = (m[x >> 3] >> (7 - (x & 7))) & 1;
            out[x] = transparent ? (c & 0x00FFFFFFu) : (c | 0xFF000000u);
        }
    }
    bitmap = std::move(withAlpha);
    return LSuccess;
}

int EncodeBmp(const LBitmap &bitmap, QByteArray &out)
{
    // Four bytes for each possible colour. At 8 bits that is 1024, which puts the pixels at byte
    // 14 + 40 + 1024 = 1078.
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
    // The whole directory must be present, so each 16-byte entry can be taken below without a
    // further check.
    if (in.Failed || (type != 1 && type != 2) || count == 0 || size_t(count) * 16 > in.Remaining())
        return LErrorDamaged;
    // The largest picture, and of equal sizes the deepest one.
    int64_t bestScore = -1;
    uint32_t bestOffset = 0, bestSize = 0;
    for (int i = 0; i < count; ++i) {
        const uchar *e = in.Take(16);
        // A side of 256 does not fit into a byte and is stored as 0.
        const int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        // In a cursor these bytes hold the hot spot, not the depth, so its entries compare by size
        // alone and the first of equals wins.
        const int bits = type == 1 ? (e[6] | e[7] << 8) : 0;
        const uint32_t bytes = uint32_t(e[8]) | uint32_t(e[9]) << 8 | uint32_t(e[10]) << 16 | uint32_t(e[11]) << 24;
        const uint32_t offset = uint32_t(e[12]) | uint32_t(e[13]) << 8 | uint32_t(e[14]) << 16 | uint32_t(e[15]) << 24;
        // The factor 64 lets area outweigh any depth below 64: 48 x 48 at 4 bits scores 147460, 32
        // x 32 at 32 bits only 65568.
        const int64_t score = int64_t(w) * h * 64 + bits;
        // Entries reaching outside the data are passed over. The offset is compared first so that
        // size - offset cannot wrap.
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
    return DecodeDib(entry, bestSize, bitmap, true);
}

// Writes one picture: directory, header, colour rows, then the mask. Sides are limited to 256, the
// largest the directory can express.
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
    // The height is doubled to count the mask rows, the reverse of the halving in DecodeDib, while
    // the image size covers the colour rows alone.
    AppendInfoHeader(bitmap, bitmap.Height * 2, uint32_t(bitmap.DataSize()), out);
    AppendDibRows(bitmap, out);
    for (int y = bitmap.Height - 1; y >= 0; --y) {
        QByteArray row(qsizetype(maskStride), 0);
        // Only a fully clear pixel (alpha 0) sets its mask bit; partial alpha stays in the colour
        // data alone. Other depths get an empty mask, which means opaque.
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
