// Truevision TARGA: colour-mapped, true-colour and grey pictures, raw or run-length encoded,
// any origin when reading; written raw with the top-left origin.
#include "platform/imaging/CodecSupport.h"
#include "platform/imaging/ParallelRows.h"

#include <algorithm>
#include <vector>

namespace {

// Widens 5-bit channels to 8 by repeating their top bits below, so 31 becomes 248 | 7 = 255 and 16
// becomes 128 | 4 = 132. The top bit of a 16-bit entry and the fourth byte of a 32-bit entry are
// ignored.
QRgb ColourOfEntry(const uchar *p, int bits)
{
    if (bits == 15 || bits == 16) {
        const int v = p[0] | p[1] << 8;
        const int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        return qRgb(r << 3 | r >> 2, g << 3 | g >> 2, b << 3 | b >> 2);
    }
    return qRgb(p[2], p[1], p[0]);
}

} // namespace

// Checks the header, the map and the least possible data length before the bitmap is created, then
// stores the rows and corrects attribute bits and mirroring in place. A failure in the packet loop
// frees the bitmap first.
int DecodeTga(const uchar *data, size_t size, LBitmap &bitmap)
{
    TByteReader in(data, size);
    const uchar *h = in.Take(18);
    if (!h)
        return LErrorDamaged;
    const int idLength = h[0], mapType = h[1], type = h[2];
    const int mapFirst = h[3] | h[4] << 8, mapLength = h[5] | h[6] << 8, mapBits = h[7];
    const int w = h[12] | h[13] << 8, hh = h[14] | h[15] << 8, depth = h[16], descriptor = h[17];
    // Types 9 to 11 are the run-length forms of 1 to 3: type 10 gives base 2, true colour. Other
    // types leave a base outside 1 to 3 and are refused.
    const bool rle = type >= 9 && type <= 11;
    const int base = rle ? type - 8 : type;
    if (base < 1 || base > 3 || mapType > 1)
        return LErrorDamaged;
    if (!LSizeAcceptable(w, hh))
        return LErrorTooLarge;
    int outBits = 0;
    if (base == 1 && depth == 8 && mapType == 1)
        outBits = 8;
    else if (base == 2 && (depth == 15 || depth == 16))
        outBits = 16;
    else if (base == 2 && (depth == 24 || depth == 32))
        outBits = depth;
    else if (base == 3 && depth == 8)
        outBits = 8;
    else
        return LErrorDamaged;
    // A field longer than the file puts the reader at its end, so the length tests below find
    // nothing left.
    in.Skip(size_t(idLength));
    QList<QRgb> palette;
    // The map lies before the pixels, so it is consumed even when the picture makes no use of it.
    if (mapType == 1) {
        if (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)
            return LErrorDamaged;
        const int entryBytes = (mapBits + 7) / 8;
        const uchar *map = in.Take(size_t(mapLength) * size_t(entryBytes));
        if (!map)
            return LErrorDamaged;
        if (outBits == 8) {
            // All 256 entries exist from the start, so an index the map leaves out shows black.
            // With mapFirst 16 the first stored entry colours index 16; entries landing past 255
            // are dropped.
            palette.fill(qRgb(0, 0, 0), 256);
            for (int i = 0; i < mapLength; ++i)
                if (mapFirst + i < 256)
                    palette[mapFirst + i] = ColourOfEntry(map + i * entryBytes, mapBits);
        }
    }
    const int n = (depth + 7) / 8;
    const size_t pixels = size_t(w) * size_t(hh);
    // A packet covers at most 128 pixels in 1 + n bytes. 300 pixels of 24 bits need 3 packets, so
    // 12 bytes at least; raw they need 900. For raw data this test is also what keeps the row
    // copies inside the input.
    const size_t minimum = rle ? (pixels + 127) / 128 * size_t(1 + n) : pixels * size_t(n);
    if (minimum > in.Remaining())
        return LErrorDamaged;
    // Left uncleared because both branches below write each pixel or fail.
    int r = CreateDecoded(bitmap, w, hh, outBits, false);
    if (r != LSuccess)
        return r;
    if (outBits == 8)
        bitmap.Palette = base == 3 ? LDefaultPalette(8) : palette;
    const bool topDown = descriptor & 0x20;
    const bool rightToLeft = descriptor & 0x10;
    // Without the top-down bit the file starts at the bottom: in a picture of 100 rows, file row 0
    // goes to bitmap row 99.
    auto targetRow = [&](int fileRow) { return bitmap.Row(topDown ? fileRow : hh - 1 - fileRow); };
    const size_t rowBytes = size_t(w) * size_t(n);
    if (!rle) {
        const uchar *p = in.Data + in.Pos;
        // Each file row has its own source offset and target row, so bands can be copied
        // independently.
        LParallelRows(hh, pixels * size_t(n), [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                std::memcpy(targetRow(y), p + rowBytes * size_t(y), rowBytes);
        });
    } else {
        const uchar *p = in.Data + in.Pos, *end = in.Data + in.Size;
        int y = 0;
        size_t x = 0;   // byte position in the current row
        uchar *row = targetRow(0);
        while (y < hh) {
            if (p >= end) {
                LFreeBitmap(bitmap);
                return LErrorDamaged;
            }
            const int header = *p++;
            // Header 0x83 is a run of 4 pixels sharing one value; 0x02 is followed by 3 literal
            // pixels.
            int count = (header & 127) + 1;
            const bool run = header & 128;
            // Checked before p moves, so neither the value nor the literals can reach past the
            // input.
            if (size_t(end - p) < size_t(run ? n : n * count)) {
                LFreeBitmap(bitmap);
                return LErrorDamaged;
            }
            const uchar *value = p;
            p += run ? n : n * count;
            while (count > 0 && y < hh) {
                // Packets may cross row ends. With 30-byte rows, n = 3 and x = 24, a count of 5
                // puts 2 pixels here and 3 on the next row. x stays below rowBytes in steps of n,
                // so fit is at least 1 and the loop advances.
                const int fit = std::min<int>(count, int((rowBytes - x) / size_t(n)));
                if (run) {
                    for (int i = 0; i < fit; ++i, x += size_t(n))
                        std::memcpy(row + x, value, size_t(n));
                } else {
                    std::memcpy(row + x, value, size_t(fit) * size_t(n));
                    value += fit * n;
                    x += size_t(fit) * size_t(n);
                }
                count -= fit;
                if (x == rowBytes) {
                    x = 0;
                    // The last row has no successor; pixels left in its packet are dropped.
                    if (++y < hh)
                        row = targetRow(y);
                }
            }
        }
    }
    if (outBits == 16)
        for (int y = 0; y < hh; ++y) {
            uchar *row = bitmap.Row(y);
            for (int x = 0; x < w; ++x)
                row[2 * x + 1] &= 0x7F;   // the attribute bit is not colour
        }
    if (rightToLeft)
        for (int y = 0; y < hh; ++y) {
            uchar *row = bitmap.Row(y);
            // Swaps whole pixels, keeping their byte order; the middle pixel of an odd width stays
            // put.
            for (int a = 0, b = w - 1; a < b; ++a, --b)
                std::swap_ranges(row + a * n, row + (a + 1) * n, row + b * n);
        }
    return LSuccess;
}

int EncodeTga(const LBitmap &bitmap, QByteArray &out)
{
    const int bits = bitmap.BitsPerPixel;
    // An 8-bit picture whose palette equals the default is stored as type 3 without a map, and
    // DecodeTga gives it the same palette back.
    const bool grey = bits == 8 && bitmap.Palette == LDefaultPalette(8);
    const bool mapped = bits == 8 && !grey;
    QByteArray header(18, 0);
    header[1] = char(mapped ? 1 : 0);
    header[2] = char(mapped ? 1 : grey ? 3 : 2);
    if (mapped) {
        header[5] = 0;
        header[6] = 1;   // 256 entries
        header[7] = 24;
    }
    // Sizes are stored low byte first in 16 bits: a width of 300 becomes 44, 1.
    header[12] = char(bitmap.Width & 255);
    header[13] = char(bitmap.Width >> 8);
    header[14] = char(bitmap.Height & 255);
    header[15] = char(bitmap.Height >> 8);
    header[16] = char(bits);
    // 0x20 marks the top row as first, matching the write order below; the low bits give the
    // number of attribute bits per pixel, so 32-bit pictures get 0x28.
    header[17] = char(0x20 | (bits == 32 ? 8 : bits == 16 ? 1 : 0));
    const size_t rowBytes = size_t(bitmap.Width) * size_t(bits / 8);
    out.reserve(qsizetype(18 + 768 + rowBytes * size_t(bitmap.Height) + 26));
    out = header;
    if (mapped)
        for (int i = 0; i < 256; ++i) {
            // value() yields 0 past the end of a short palette, so the map still has its 256
            // declared entries, padded with black.
            const QRgb c = bitmap.Palette.value(i);
            out.append(char(qBlue(c)));
            out.append(char(qGreen(c)));
            out.append(char(qRed(c)));
        }
    if (bits == 16) {
        // The header declares one attribute bit; readers that take it as alpha must see every
        // pixel opaque, so it is written as 1.
        QByteArray row(qsizetype(rowBytes), 0);
        // The bit is set in a copy of the row because the source is const. Pixels are
        // little-endian, so the odd bytes hold the top bits.
        for (int y = 0; y < bitmap.Height; ++y) {
            std::memcpy(row.data(), bitmap.Row(y), rowBytes);
            for (size_t x = 1; x < rowBytes; x += 2)
                row[qsizetype(x)] = char(uchar(row[qsizetype(x)]) | 0x80);
            out.append(row);
        }
    } else {
        for (int y = 0; y < bitmap.Height; ++y)
            out.append(reinterpret_cast<const char *>(bitmap.Row(y)), qsizetype(rowBytes));
    }
    // The 26-byte footer: two zero offsets, for no extension area and no developer directory, then
    // the 17-character signature and its terminating zero.
    out.append(QByteArray(8, 0));
    out.append("TRUEVISION-XFILE.", 17);
    out.append(char(0));
    return LSuccess;
}
