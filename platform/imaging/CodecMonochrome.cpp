// The two one-bit paint formats: Microsoft Paint (versions 1 and 2) and MacPaint.
#include "platform/imaging/CodecSupport.h"

#include <vector>

namespace {

// Turns one-bit pictures into file bytes and back. Each decoder checks the header and the least
// data it needs before it creates the bitmap, then fills it row by row; if a packed row proves
// bad, the bitmap is freed before the error returns. The encoders rebuild each row bit by bit
// through IsDark, so the source palette may hold its two colours in either order. The two formats
// use opposite bits: a set bit is white in what EncodeMsp writes and black in MacPaint. A MacPaint
// page has one fixed size, 576 / 8 = 72 bytes a row.
constexpr int MacWidth = 576, MacHeight = 720, MacRowBytes = 72;

// Whether pixel x of a one-bit row shows dark, whatever the palette order.
bool IsDark(const LBitmap &bitmap, const uchar *row, int x)
{
    // The leftmost pixel is the top bit: x = 10 reads bit 5 of byte 1.
    const int index = (row[x >> 3] >> (7 - (x & 7))) & 1;
    const QRgb c = bitmap.Palette.value(index);
    // The weights add up to 256, so a colour is dark when its weighted grey is below 128.
    return qRed(c) * 77 + qGreen(c) * 151 + qBlue(c) * 28 < 128 * 256;
}

// Packs one row as runs (0, count, value) and literals (count, bytes). For example 5 5 5 7 8
// becomes 0 3 5, then 2 7 8.
void AppendMspRun(const uchar *row, int n, QByteArray &out)
{
    int i = 0;
    while (i < n) {
        int run = 1;
        while (i + run < n && run < 255 && row[i + run] == row[i])
            ++run;
        if (run >= 3) {
            out.append(char(0));
            out.append(char(run));
            out.append(char(row[i]));
            i += run;
            continue;
        }
        int literal = 0;
        // The literal stops before three equal bytes, which pack better as a run. It takes at
        // least one byte, since a run of three here was handled above; a count of 0 would read as
        // a run marker.
        while (i + literal < n && literal < 255
               && !(i + literal + 2 < n && row[i + literal] == row[i + literal + 1] && row[i + literal] == row[i + literal + 2]))
            ++literal;
        out.append(char(literal));
        out.append(reinterpret_cast<const char *>(row + i), literal);
        i += literal;
    }
}

} // namespace

int DecodeMsp(const uchar *data, size_t size, LBitmap &bitmap)
{
    TByteReader in(data, size);
    const uchar *h = in.Take(32);
    if (!h)
        return LErrorDamaged;
    const bool v1 = std::memcmp(h, "DanM", 4) == 0, v2 = std::memcmp(h, "LinS", 4) == 0;
    if (!v1 && !v2)
        return LErrorFormat;
    const int w = h[4] | h[5] << 8, hh = h[6] | h[7] << 8;
    if (!LSizeAcceptable(w, hh))
        return LErrorTooLarge;
    const size_t rowBytes = size_t((w + 7) / 8);
    // This makes sure that every Take in the version 1 loop below succeeds.
    if (v1 && rowBytes * size_t(hh) > in.Remaining())
        return LErrorDamaged;
    // Version 2 holds a length for every row, and a run packs at most 255 bytes into 3.
    if (v2 && size_t(hh) * 2 + rowBytes * size_t(hh) / 85 > in.Remaining())
        return LErrorDamaged;
    int r = CreateDecoded(bitmap, w, hh, 1);
    if (r != LSuccess)
        return r;
    if (v1) {
        for (int y = 0; y < hh; ++y)
            std::memcpy(bitmap.Row(y), in.Take(rowBytes), rowBytes);
        return LSuccess;
    }
    // The lengths of all rows come before the first packed row, so they are read first.
    std::vector<uint16_t> lengths(static_cast<size_t>(hh));
    for (int y = 0; y < hh; ++y)
        lengths[size_t(y)] = in.U16LE();
    std::vector<uchar> row(rowBytes);
    for (int y = 0; y < hh; ++y) {
        // Each row gets its own reader, cut to its stated length, so bad codes cannot read into
        // the next row. The main reader moves on by that length even if the row fills early.
        TByteReader line(in.Data + in.Pos, std::min<size_t>(lengths[size_t(y)], in.Remaining()));
        in.Skip(line.Size);
        if (lengths[size_t(y)] == 0) {
            std::fill(row.begin(), row.end(), 0xFF);   // an empty line is white
        } else {
            size_t done = 0;
            while (done < rowBytes && line.Remaining()) {
                const int type = line.U8();
                if (type == 0) {
                    const int count = line.U8(), value = line.U8();
                    if (line.Failed)
                        break;
                    // A run longer than the space left is cut at the row's end.
                    const size_t use = std::min(size_t(count), rowBytes - done);
                    std::memset(row.data() + done, value, use);
                    done += use;
                } else {
                    const uchar *p = line.Take(size_t(type));
                    if (!p)
                        break;
                    const size_t use = std::min(size_t(type), rowBytes - done);
                    std::memcpy(row.data() + done, p, use);
                    done += use;
                }
            }
            if (done < rowBytes) {
                LFreeBitmap(bitmap);
                return LErrorDamaged;
            }
        }
        std::memcpy(bitmap.Row(y), row.data(), rowBytes);
    }
    return LSuccess;
}

int EncodeMsp(const LBitmap &bitmap, QByteArray &out)
{
    const int w = bitmap.Width, hh = bitmap.Height;
    if (w > 0xFFFF || hh > 0xFFFF)
        return LErrorUnsupported;
    // Written low byte first, the first two words spell LinS, the mark DecodeMsp takes for version
    // 2.
    uint16_t words[16] = {0x694C, 0x536E, uint16_t(w), uint16_t(hh), 1, 1, 1, 1, uint16_t(w), uint16_t(hh), 0, 0, 0, 0, 0, 0};
    uint16_t checksum = 0;
    for (int i = 0; i < 12; ++i)
        checksum ^= words[i];
    // The checksum is the XOR of the twelve words before it, so they must be final by now.
    words[12] = checksum;
    for (uint16_t word : words)
        PutU16LE(out, word);
    const int rowBytes = (w + 7) / 8;
    std::vector<uchar> row(static_cast<size_t>(rowBytes));
    QByteArray lines;
    QByteArray map;
    for (int y = 0; y < hh; ++y) {
        std::fill(row.begin(), row.end(), 0);
        const uchar *in = bitmap.Row(y);
        for (int x = 0; x < w; ++x)
            if (!IsDark(bitmap, in, x))
                row[size_t(x >> 3)] |= uchar(0x80 >> (x & 7));
        // Unused bits at the row's end are set to white: at w = 10 the last byte gets 0x3F.
        if (w & 7)
            row[size_t(rowBytes - 1)] |= uchar(0xFF >> (w & 7));
        const qsizetype before = lines.size();
        AppendMspRun(row.data(), rowBytes, lines);
        // A row has at most 8192 bytes before packing, so its packed length fits 16 bits.
        PutU16LE(map, int(lines.size() - before));
    }
    out.append(map);
    out.append(lines);
    return LSuccess;
}

int DecodeMacPaint(const uchar *data, size_t size, LBitmap &bitmap)
{
    TByteReader in(data, size);
    // A MacBinary wrapper of 128 bytes names the file type PNTG.
    if (size >= 128 + 512 && data[0] == 0 && std::memcmp(data + 65, "PNTG", 4) == 0)
        in.Skip(128);
    // Even the shortest packed row takes two bytes, hence the minimum of 1440 after the header.
    if (!in.Skip(512) || in.Remaining() < size_t(MacHeight) * 2)
        return LErrorDamaged;
    int r = CreateDecoded(bitmap, MacWidth, MacHeight, 1);
    if (r != LSuccess)
        return r;
    bitmap.Palette = {qRgb(255, 255, 255), qRgb(0, 0, 0)};
    for (int y = 0; y < MacHeight; ++y)
        if (!UnpackBits(in, bitmap.Row(y), MacRowBytes)) {
            LFreeBitmap(bitmap);
            return LErrorDamaged;
        }
    return LSuccess;
}

int EncodeMacPaint(const LBitmap &bitmap, QByteArray &out)
{
    if (bitmap.Width > MacWidth || bitmap.Height > MacHeight)
        return LErrorUnsupported;
    out = QByteArray(512, 0);
    out[3] = 2;
    std::vector<uchar> row(MacRowBytes);
    // All 720 rows are written; a smaller picture sits at the top left, with white to its right
    // and below.
    for (int y = 0; y < MacHeight; ++y) {
        std::fill(row.begin(), row.end(), 0);
        if (y < bitmap.Height) {
            const uchar *in = bitmap.Row(y);
            for (int x = 0; x < bitmap.Width; ++x)
                if (IsDark(bitmap, in, x))
                    row[size_t(x >> 3)] |= uchar(0x80 >> (x & 7));
        }
        PackBits(row.data(), row.size(), out);
    }
    return LSuccess;
}
