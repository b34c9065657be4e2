// Macintosh PICT, raster content only: the first bitmap, pixmap or direct-pixel record of a
// version 1 or 2 picture is the picture. Written as version 2 with one packed record.
#include "platform/imaging/BitmapDepth.h"
#include "platform/imaging/CodecSupport.h"

#include <vector>

namespace {

struct TRect16 {
    int Top = 0, Left = 0, Bottom = 0, Right = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};

TRect16 ReadRect(TByteReader &in)
{
    TRect16 r;
    r.Top = int16_t(in.U16BE());
    r.Left = int16_t(in.U16BE());
    r.Bottom = int16_t(in.U16BE());
    r.Right = int16_t(in.U16BE());
    return r;
}

// A length field `offset` bytes ahead, read without moving on; a field past the end still
// marks the reader failed.
int PeekU8(TByteReader &in, size_t offset)
{
    const size_t p = in.Pos;
    in.Skip(offset);
    const int n = in.U8();
    in.Pos = p;
    return n;
}

// The position is put back but a failure mark stays, so a cut-off length still stops the loop in
// DecodePict.
int PeekU16BE(TByteReader &in, size_t offset)
{
    const size_t p = in.Pos;
    in.Skip(offset);
    const int n = in.U16BE();
    in.Pos = p;
    return n;
}

// Length of the data of an opcode without pixels; -1 when it cannot be skipped.
int64_t SkipLength(TByteReader &in, int op, bool v2)
{
    switch (op) {
    case 0x00: case 0x1C: case 0x1E: case 0xFF: return 0;
    case 0x04: case 0x11: return v2 && op == 0x11 ? 2 : 1;
    case 0x03: case 0x05: case 0x08: case 0x0D: case 0x15: case 0x16: case 0x23: case 0xA0: return 2;
    case 0x06: case 0x07: case 0x0B: case 0x0C: case 0x0E: case 0x0F: case 0x21: return 4;
    case 0x1A: case 0x1B: case 0x1D: case 0x1F: case 0x22: return 6;
    case 0x02: case 0x09: case 0x0A: case 0x10: case 0x20: return 8;
    case 0x0C00: return 24;
    case 0x02FF: return 2;
    // This size word counts itself, so nothing is added; in 0x2C to 0x2E the word counts only what
    // follows it, hence the extra 2.
    case 0x01: return PeekU16BE(in, 0);
    case 0x28: return 5 + PeekU8(in, 4);
    case 0x29: case 0x2A: return 2 + PeekU8(in, 1);
    case 0x2B: return 3 + PeekU8(in, 2);
    case 0x2C: case 0x2D: case 0x2E: return 2 + PeekU16BE(in, 0);
    case 0xA1: return 4 + PeekU16BE(in, 2);
    default: break;
    }
    if (op >= 0x30 && op <= 0x6F) {
        const int group = op & 0x0F8, sub = op & 7;
        if (sub >= 5)
            return -1;
        if ((op & 0x08) != 0)
            return group == 0x60 ? 4 : 0;
        return group == 0x60 ? 12 : 8;
    }
    if ((op >= 0x70 && op <= 0x87) || (op >= 0x8C && op <= 0x8F && false)) {
        const size_t p = in.Pos;
        const int n = in.U16BE();
        in.Pos = p;
        return n;
    }
    // The high byte is half the data length: 0x0300 is followed by 6 bytes. The switch answers
    // 0x02FF first, because this rule would give 4 instead of 2.
    if (op >= 0x0100 && op <= 0x7FFF)
        return (op >> 8) * 2;
    if (op >= 0x8000 && op <= 0x80FF)
        return 0;
    if (op >= 0x8100) {
        // The length leaves out its own 4 bytes. The 64-bit sum keeps a length near 4 GB from
        // turning negative and passing for an unknown opcode.
        const size_t p = in.Pos;
        const uint32_t n = in.U32BE();
        in.Pos = p;
        return 4 + int64_t(n);
    }
    return -1;
}

// One row of packed data: byte count (one byte when rows are short) and the packed bytes.
bool ReadPackedRow(TByteReader &in, int rowBytes, bool words, uchar *out, size_t n)
{
    const size_t count = rowBytes > 250 ? in.U16BE() : in.U8();
    if (in.Failed || !in.Has(count))
        return false;
    // A reader over this row alone keeps a bad run out of the next row, and in moves past the row
    // before the unpacking starts.
    TByteReader row(in.Data + in.Pos, count);
    in.Skip(count);
    if (!words)
        return UnpackBits(row, out, n);
    size_t done = 0;
    while (done < n) {
        if (!row.Has(1))
            return false;
        const int8_t header = int8_t(row.U8());
        // A header of 0 or more copies header + 1 words: 2 copies 3 words, 6 bytes, less whatever
        // would pass n.
        if (header >= 0) {
            const size_t bytes = (size_t(header) + 1) * 2;
            const uchar *p = row.Take(bytes);
            if (!p)
                return false;
            const size_t use = std::min(bytes, n - done);
            std::memcpy(out + done, p, use);
            done += use;
        } else if (header != -128) {
            // A negative header repeats one word 1 - header times: -3 writes 4 copies, 8 bytes.
            // The value -128 matches neither branch and is skipped.
            const uchar *p = row.Take(2);
            if (!p)
                return false;
            for (int i = 0; i < 1 - header && done < n; ++i) {
                out[done++] = p[0];
                if (done < n)
                    out[done++] = p[1];
            }
        }
    }
    return true;
}

// Expects the reader just after the opcode and walks the record in file order: pixmap fields,
// colour table, rectangles, mode, region, rows. Header checks come before CreateDecoded, so a bad
// header takes no picture memory; a row that fails later frees the bitmap.
int ReadPixelRecord(TByteReader &in, int op, bool v2, LBitmap &bitmap)
{
    const bool direct = op == 0x9A || op == 0x9B;
    const bool region = op == 0x91 || op == 0x99 || op == 0x9B;
    if (direct)
        in.Skip(4);   // base address
    const int rowField = in.U16BE();
    // Without the top bit the record is a plain bitmap and the defaults below stand: 1 bit, white
    // for 0, black for 1.
    const bool pixmap = direct || (rowField & 0x8000);
    const int rowBytes = rowField & 0x3FFF;
    const TRect16 bounds = ReadRect(in);
    int packType = 0, pixelSize = 1, cmpCount = 1;
    QList<QRgb> palette = {qRgb(255, 255, 255), qRgb(0, 0, 0)};
    if (pixmap) {
        in.U16BE();
        packType = in.U16BE();
        in.Skip(12);
        in.U16BE();
        pixelSize = in.U16BE();
        cmpCount = in.U16BE();
        in.Skip(14);
        if (!direct) {
            in.Skip(6);
            const int entries = in.U16BE() + 1;
            if (in.Failed || entries > 256)
                return LErrorDamaged;
            palette.clear();
            // All 256 slots exist before the entries are read, so entries may come in any order
            // and slots left unnamed stay black.
            palette.fill(qRgb(0, 0, 0), 256);
            for (int i = 0; i < entries; ++i) {
                const int value = in.U16BE();
                const int r = in.U16BE() >> 8, g = in.U16BE() >> 8, b = in.U16BE() >> 8;
                // The entry's value names its slot; a lone entry, or a value above 255, goes by
                // position instead.
                palette[(entries == 1 || value > 255) ? i : value & 255] = qRgb(r, g, b);
            }
        }
    }
    // Source and destination rectangles and the mode are read past: the picture keeps the full
    // size of bounds, neither cropped nor scaled.
    ReadRect(in);
    ReadRect(in);
    in.U16BE();
    if (region) {
        const int n = in.U16BE();
        if (n < 2 || !in.Skip(size_t(n - 2)))
            return LErrorDamaged;
    }
    if (in.Failed)
        return LErrorDamaged;
    const int w = bounds.Width(), h = bounds.Height();
    if (!LSizeAcceptable(w, h))
        return LErrorTooLarge;
    int bits = 0;
    // Two-bit pixels are held at 4 bits, and a 32-bit record yields alpha only when it has four
    // components.
    if (!direct && (pixelSize == 1 || pixelSize == 2 || pixelSize == 4 || pixelSize == 8))
        bits = pixelSize == 2 ? 4 : pixelSize;
    else if (direct && (pixelSize == 16 || pixelSize == 32))
        bits = pixelSize == 16 ? 16 : (cmpCount == 4 ? 32 : 24);
    else
        return LErrorDamaged;
    // The loops below index by w, so a row must hold that many pixels: 10 pixels of 4 bits need 5
    // bytes.
    if (int64_t(rowBytes) * 8 < int64_t(w) * (direct && pixelSize == 32 && packType == 2 ? 24 : pixelSize))
        return LErrorDamaged;
    // Plain rows are stored whole; a packed row holds at least its byte count, and runs pack at
    // most 128 words into 3 bytes. Data shorter than that cannot hold the picture.
    const int rowPacking = direct && packType == 0 ? (pixelSize == 32 ? 4 : 3) : packType;
    const bool plainRows = rowBytes < 8 || rowPacking == 1 || rowPacking == 2;
    const size_t least = plainRows ? size_t(rowBytes) * size_t(h)
                                   : size_t(h) * (rowBytes > 250 ? 2 : 1) + size_t(w) * size_t(h) * 4 / 128 / 8;
    if (least > in.Remaining())
        return LErrorDamaged;
    int r = CreateDecoded(bitmap, w, h, bits);
    if (r != LSuccess)
        return r;
    if (bits <= 8) {
        palette.resize(1 << bits);
        bitmap.Palette = palette;
    }
    // Type 0 leaves the choice to the pixel size: 4, by component, for 32 bits and 3, by words,
    // for 16.
    if (direct && packType == 0)
        packType = pixelSize == 32 ? 4 : 3;
    const int planesInRow = cmpCount == 4 ? 4 : 3;
    // Packing by component drops the unused fourth byte: 100 pixels of three components unpack to
    // 300 bytes although rowBytes is 400.
    const size_t unpacked = direct && pixelSize == 32 && packType == 4 ? size_t(w) * size_t(planesInRow) : size_t(rowBytes);
    std::vector<uchar> row(std::max(unpacked, size_t(rowBytes)) + 8);
    for (int y = 0; y < h; ++y) {
        bool ok;
        if (rowBytes < 8 || packType == 1 || packType == 2) {
            const uchar *p = in.Take(size_t(rowBytes));
            ok = p != nullptr;
            if (ok)
                std::memcpy(row.data(), p, size_t(rowBytes));
        } else {
            ok = ReadPackedRow(in, rowBytes, pixelSize == 16, row.data(), unpacked);
        }
        if (!ok) {
            LFreeBitmap(bitmap);
            return LErrorDamaged;
        }
        uchar *out = bitmap.Row(y);
        if (bits <= 8) {
            if (pixelSize == 2) {
                for (int x = 0; x < w; ++x) {
                    // Four pixels share a byte, leftmost in the top bits. For x = 5 the value
                    // comes from byte 1 after a shift of 4 and lands in the low half of out[2];
                    // the OR needs the output row to start as zero.
                    const int v = (row[size_t(x >> 2)] >> (6 - 2 * (x & 3))) & 3;
                    out[x >> 1] |= uchar((x & 1) ? v : v << 4);
                }
            } else {
                std::memcpy(out, row.data(), std::min(size_t(rowBytes), size_t(bitmap.BytesPerLine)));
            }
        } else if (bits == 16) {
            for (int x = 0; x < w; ++x) {
                // The file has the high byte first, the bitmap the low one: 0x7C00 becomes 00 7C.
                // The mask clears the unused top bit.
                out[2 * x] = row[size_t(2 * x + 1)];
                out[2 * x + 1] = row[size_t(2 * x)] & 0x7F;
            }
        } else if (packType == 1 || rowBytes < 8) {
            const int n = bits / 8;
            for (int x = 0; x < w; ++x, out += n) {
                const uchar *p = row.data() + 4 * x;
                out[0] = p[3];
                out[1] = p[2];
                out[2] = p[1];
                if (n == 4)
                    out[3] = p[0];
            }
        } else if (packType == 2) {
            for (int x = 0; x < w; ++x, out += 3) {
                out[0] = row[size_t(3 * x + 2)];
                out[1] = row[size_t(3 * x + 1)];
                out[2] = row[size_t(3 * x)];
            }
        } else {
            // planar per row: (alpha,) red, green, blue
            const int planes = planesInRow;
            const int pw = w;
            // With w = 100 and four planes, pixel 7 has alpha at byte 7, red at 107, green at 207
            // and blue at 307; with three planes red starts at 0.
            const uchar *base = row.data() + (planes == 4 ? pw : 0);
            const uchar *alpha = row.data();
            const int n = bits / 8;
            for (int x = 0; x < w; ++x, out += n) {
                out[0] = base[2 * pw + x];
                out[1] = base[pw + x];
                out[2] = base[x];
                if (n == 4)
                    out[3] = alpha[x];
            }
        }
    }
    (void)v2;
    return LSuccess;
}

} // namespace

// Finds the start of the picture, tells the version, then steps over opcodes until the first pixel
// record, which decides the result. Reaching the end opcode, an opcode of unknown length or the
// end of the data first gives LErrorDamaged.
int DecodePict(const uchar *data, size_t size, LBitmap &bitmap)
{
    size_t start = 0;
    // A 512-byte file header may come first. The version mark follows a 2-byte size and an 8-byte
    // rectangle, so it is looked for at 512 + 10; otherwise the picture is taken to start at 0.
    if (size >= 512 + 14 && data[512 + 10] == 0x00 && data[512 + 11] == 0x11)
        start = 512;
    else if (size >= 512 + 12 && data[512 + 10] == 0x11 && data[512 + 11] == 0x01)
        start = 512;
    TByteReader in(data + start, size - start);
    in.U16BE();
    ReadRect(in);
    bool v2 = false;
    // Version 1 opcodes are single bytes, so its mark is 0x11 0x01; version 2 uses words, 0x0011
    // followed by 0x02FF.
    if (in.Has(2) && in.Data[in.Pos] == 0x11 && in.Data[in.Pos + 1] == 0x01) {
        in.Skip(2);
    } else if (in.U16BE() == 0x0011 && in.U16BE() == 0x02FF) {
        v2 = true;
    } else {
        return LErrorDamaged;
    }
    for (int guard = 0; guard < 1000000 && !in.Failed; ++guard) {
        // Version 2 opcodes start at even offsets, so a record of 9 data bytes is followed by one
        // filler byte.
        if (v2 && (in.Pos & 1))
            in.Skip(1);
        const int op = v2 ? in.U16BE() : in.U8();
        if (in.Failed || op == 0xFF)
            break;
        if (op == 0x90 || op == 0x91 || op == 0x98 || op == 0x99 || op == 0x9A || op == 0x9B)
            return ReadPixelRecord(in, op, v2, bitmap);
        const int64_t n = SkipLength(in, op, v2);
        if (n < 0 || !in.Skip(size_t(n)))
            return LErrorDamaged;
    }
    return LErrorDamaged;
}

int EncodePict(const LBitmap &source, QByteArray &out)
{
    const LBitmap *bitmap = &source;
    LBitmap wide;
    // Only three components are written, so a 32-bit picture loses its alpha.
    if (source.BitsPerPixel == 16 || source.BitsPerPixel == 32) {
        // 16-bit colours are written as direct 8-bit channels, which hold them exactly.
        const int r = LColorResBitmap(source, wide, 24);
        if (r != LSuccess)
            return r;
        bitmap = &wide;
    }
    const int w = bitmap->Width, h = bitmap->Height;
    // Rectangles hold signed 16-bit coordinates, so a larger side would read back negative.
    if (w > 0x7FFF || h > 0x7FFF)
        return LErrorUnsupported;
    const int bits = bitmap->BitsPerPixel;
    out = QByteArray(512, 0);
    const qsizetype pictStart = out.size();
    PutU16BE(out, 0);
    auto putRect = [&](int top, int left, int bottom, int right) {
        PutU16BE(out, top);
        PutU16BE(out, left);
        PutU16BE(out, bottom);
        PutU16BE(out, right);
    };
    putRect(0, 0, h, w);
    PutU16BE(out, 0x0011);
    PutU16BE(out, 0x02FF);
    PutU16BE(out, 0x0C00);
    PutU16BE(out, 0xFFFE);
    PutU16BE(out, 0);
    PutU32BE(out, 0x00480000);
    PutU32BE(out, 0x00480000);
    putRect(0, 0, h, w);
    PutU32BE(out, 0);
    PutU16BE(out, 0x001E);
    PutU16BE(out, 0x0001);
    PutU16BE(out, 10);
    putRect(0, 0, h, w);
    const bool direct = bits == 24;
    const int pixelSize = direct ? 32 : bits;
    // Indexed rows are rounded up to an even byte count: 13 pixels of 4 bits are 52 bits, stored
    // in 8 bytes.
    const int rowBytes = direct ? w * 3 : ((w * bits + 15) / 16) * 2;   // direct: three planes of w bytes
    PutU16BE(out, direct ? 0x009A : 0x0098);
    if (direct)
        PutU32BE(out, 0x000000FF);
    PutU16BE(out, 0x8000 | (direct ? w * 4 : rowBytes));
    putRect(0, 0, h, w);
    PutU16BE(out, 0);                   // version
    PutU16BE(out, direct ? 4 : 0);      // pack type
    PutU32BE(out, 0);
    PutU32BE(out, 0x00480000);
    PutU32BE(out, 0x00480000);
    PutU16BE(out, direct ? 16 : 0);     // pixel type
    PutU16BE(out, pixelSize);
    PutU16BE(out, direct ? 3 : 1);
    PutU16BE(out, direct ? 8 : pixelSize);
    PutU32BE(out, 0);
    PutU32BE(out, 0);
    PutU32BE(out, 0);
    if (!direct) {
        PutU32BE(out, 0);
        PutU16BE(out, 0);
        PutU16BE(out, (1 << bits) - 1);
        for (int i = 0; i < (1 << bits); ++i) {
            const QRgb c = bitmap->Palette.value(i);
            PutU16BE(out, i);
            // Multiplying by 257 repeats the byte, 0xAB to 0xABAB, so the decoder's shift by 8
            // returns the exact value.
            PutU16BE(out, qRed(c) * 257);
            PutU16BE(out, qGreen(c) * 257);
            PutU16BE(out, qBlue(c) * 257);
        }
    }
    putRect(0, 0, h, w);
    putRect(0, 0, h, w);
    PutU16BE(out, 0);   // copy mode
    // The row size in the record, not the bytes packed, decides the count width: 70 direct pixels
    // declare 280, so they take a two-byte count although only 210 bytes are packed.
    const int storedRowBytes = direct ? w * 4 : rowBytes;
    std::vector<uchar> row(static_cast<size_t>(direct ? w * 3 : rowBytes));
    for (int y = 0; y < h; ++y) {
        const uchar *in = bitmap->Row(y);
        if (direct) {
            for (int x = 0; x < w; ++x) {
                row[size_t(x)] = in[3 * x + 2];
                row[size_t(w + x)] = in[3 * x + 1];
                row[size_t(2 * w + x)] = in[3 * x];
            }
        } else {
            std::memcpy(row.data(), in, row.size());
        }
        if (storedRowBytes < 8) {
            if (direct) {
                // Only a direct picture one pixel wide gets here; its row is one filler byte, then
                // red, green and blue.
                out.append(char(0));
                out.append(char(in[2]));
                out.append(char(in[1]));
                out.append(char(in[0]));
            } else {
                out.append(reinterpret_cast<const char *>(row.data()), qsizetype(storedRowBytes));
            }
            continue;
        }
        QByteArray packed;
        PackBits(row.data(), row.size(), packed);
        if (storedRowBytes > 250)
            PutU16BE(out, int(packed.size()));
        else
            out.append(char(packed.size()));
        out.append(packed);
    }
    // The end opcode must start at an even offset from pictStart.
    if ((out.size() - pictStart) & 1)
        out.append(char(0));
    PutU16BE(out, 0x00FF);
    const qsizetype length = out.size() - pictStart;
    // Only the low 16 bits fit: 70000 is stored as 4464. DecodePict reads past this field without
    // using it.
    out[pictStart] = char((length >> 8) & 255);
    out[pictStart + 1] = char(length & 255);
    return LSuccess;
}
