/*
 * Reads and writes picture files by walking one constant table, whose rows pair a format code with
 * its signature test, decoder, encoder and writable depths. A load goes from path to bytes to
 * LLoadBitmapMemory, which picks the row by content first and by the extension's hint second,
 * decodes into a local bitmap and converts the depth if asked. A save settles on a depth the row
 * can store, converts if needed, encodes into memory and only then touches the file. At the end
 * stand a matching unpacker and packer for PackBits run-length data.
 */
#include "platform/imaging/ImageCodecs.h"

#include "platform/imaging/BitmapDepth.h"
#include "platform/imaging/CodecSupport.h"
#include "platform/rt/SafeFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <algorithm>
#include <initializer_list>

namespace {

bool StartsWith(const uchar *data, size_t size, const char *magic, size_t n)
{
    // The size test must come first, or a short file would be read past its end. The length is
    // passed in because signatures such as TIFF's hold zero bytes, which would stop a string
    // comparison.
    return size >= n && std::memcmp(data, magic, n) == 0;
}

bool LooksLikePict(const uchar *data, size_t size)
{
    // Version opcode after the 512-byte file header (or at the start, as in a resource).
    for (size_t base : {size_t(512), size_t(0)}) {
        // Ten bytes come before the opcode: a 2-byte size and an 8-byte frame. Only version 2
        // pictures carry 00 11 02 FF here; others need the extension's hint.
        if (size >= base + 14 && data[base + 10] == 0x00 && data[base + 11] == 0x11 && data[base + 12] == 0x02
            && data[base + 13] == 0xFF)
            return true;
    }
    return false;
}

bool LooksLikeIconDirectory(const uchar *data, size_t size, int type)
{
    // The count in bytes 4 and 5 must not be zero. This also keeps out a plain true-colour TGA,
    // which can start with 00 00 02 00 just like a cursor but normally has zeros in those two
    // bytes.
    return size >= 6 && data[0] == 0 && data[1] == 0 && data[2] == type && data[3] == 0 && (data[4] | data[5]);
}

// Row order matters, since detection stops at the first signature that accepts the data. The
// encoder lambdas bring differing encoders to one shape: JPEG turns the factor into a libjpeg
// quality, PNG clamps to 0..9, and the others drop the quality. Depths must stay in ascending
// order for LWritableDepth.
const LCodec Codecs[] = {
    {LFormatBmp, "BMP", {"bmp", "dib"}, [](const uchar *d, size_t n) { return StartsWith(d, n, "BM", 2); },
     DecodeBmp, [](const LBitmap &b, int, QByteArray &o) { return EncodeBmp(b, o); }, {1, 4, 8, 16, 24, 32}, 0},
    {LFormatJpeg, "JPEG", {"jpg", "jpeg", "jpe"}, [](const uchar *d, size_t n) { return StartsWith(d, n, "\xFF\xD8\xFF", 3); },
     DecodeJpeg, [](const LBitmap &b, int q, QByteArray &o) { return EncodeJpeg(b, LJpegQualityOfFactor(q), o); }, {8, 24},
     LCodecLossy},
    {LFormatPng, "PNG", {"png"}, [](const uchar *d, size_t n) { return StartsWith(d, n, "\x89PNG\r\n\x1A\n", 8); },
     DecodePng, [](const LBitmap &b, int q, QByteArray &o) { return EncodePng(b, std::clamp(q, 0, 9), o); },
     {1, 4, 8, 16, 24, 32}, 0},
    {LFormatTif, "TIFF", {"tif", "tiff"},
     [](const uchar *d, size_t n) { return StartsWith(d, n, "II*\0", 4) || StartsWith(d, n, "MM\0*", 4); }, DecodeTiff,
     [](const LBitmap &b, int, QByteArray &o) { return EncodeTiff(b, o); }, {1, 4, 8, 16, 24, 32}, 0},
    {LFormatGif, "GIF", {"gif"},
     [](const uchar *d, size_t n) { return StartsWith(d, n, "GIF87a", 6) || StartsWith(d, n, "GIF89a", 6); }, DecodeGif,
     [](const LBitmap &b, int, QByteArray &o) { return EncodeGif(b, o); }, {1, 4, 8}, 0},
    {LFormatPsd, "PSD", {"psd"}, [](const uchar *d, size_t n) { return StartsWith(d, n, "8BPS", 4); }, DecodePsd,
     [](const LBitmap &b, int, QByteArray &o) { return EncodePsd(b, o); }, {8, 24, 32}, 0},
    {LFormatMsp, "MSP", {"msp"},
     [](const uchar *d, size_t n) { return StartsWith(d, n, "DanM", 4) || StartsWith(d, n, "LinS", 4); }, DecodeMsp,
     [](const LBitmap &b, int, QByteArray &o) { return EncodeMsp(b, o); }, {1}, 0},
    {LFormatXpm, "XPM", {"xpm"},
     [](const uchar *d, size_t n) { return StartsWith(d, n, "/* XPM */", 9) || StartsWith(d, n, "! XPM2", 6); },
     DecodeXpm, [](const LBitmap &b, int, QByteArray &o) { return EncodeXpm(b, o); }, {8, 16, 24, 32}, 0},
    {LFormatIco, "ICO", {"ico"}, [](const uchar *d, size_t n) { return LooksLikeIconDirectory(d, n, 1); }, DecodeIco,
     [](const LBitmap &b, int, QByteArray &o) { return EncodeIco(b, o, false); }, {1, 4, 8, 24, 32}, 0},
    {LFormatCur, "CUR", {"cur"}, [](const uchar *d, size_t n) { return LooksLikeIconDirectory(d, n, 2); }, DecodeIco,
     [](const LBitmap &b, int, QByteArray &o) { return EncodeIco(b, o, true); }, {1, 4, 8, 24, 32}, 0},
    {LFormatPcx, "PCX", {"pcx"},
     [](const uchar *d, size_t n) {
         // A single leading byte would match far too many files, so the version, encoding and
         // bits-per-plane fields must hold plausible values too, and the full 128-byte header must
         // be present.
         return n >= 128 && d[0] == 0x0A && d[1] <= 5 && d[2] <= 1 && (d[3] == 1 || d[3] == 2 || d[3] == 4 || d[3] == 8);
     },
     DecodePcx, [](const LBitmap &b, int, QByteArray &o) { return EncodePcx(b, o); }, {1, 4, 8, 24}, 0},
    {LFormatPict, "PICT", {"pct", "pict"}, LooksLikePict, DecodePict,
     [](const LBitmap &b, int, QByteArray &o) { return EncodePict(b, o); }, {1, 4, 8, 16, 24}, 0},
    {LFormatTga, "TGA", {"tga"}, nullptr, DecodeTga, [](const LBitmap &b, int, QByteArray &o) { return EncodeTga(b, o); },
     {8, 16, 24, 32}, LCodecByExtension},
    {LFormatMac, "MacPaint", {"mac"}, nullptr, DecodeMacPaint,
     [](const LBitmap &b, int, QByteArray &o) { return EncodeMacPaint(b, o); }, {1}, LCodecByExtension | LCodecFixedPage},
};

} // namespace

std::span<const LCodec> LCodecTable() { return Codecs; }

const LCodec *LCodecOf(int format)
{
    for (const LCodec &row : Codecs)
        if (row.Format == format)
            return &row;
    return nullptr;
}

int LJpegQualityOfFactor(int factor)
{
    factor = std::clamp(factor, 2, 255);
    // Maps 2..255 linearly onto 100..1: factor 2 gives 100, 255 gives 100 - 253 * 99 / 253 = 1,
    // and 20 gives 100 - 7.04, rounded to 93.
    return int(std::nearbyint(100.0 - (factor - 2) * 99.0 / 253.0));
}

int LDetectFormat(const uchar *data, size_t size)
{
    // Rows without a signature test are skipped, so TGA and MacPaint are never reported here.
    for (const LCodec &row : Codecs)
        if (row.Signature && row.Signature(data, size))
            return row.Format;
    return LFormatUnknown;
}

int LFormatOfExtension(const QString &extension)
{
    // Lowering the case lets "PNG" match as well, but a leading dot would match no row.
    const QString ext = extension.toLower();
    for (const LCodec &row : Codecs)
        for (const char *e : row.Extensions)
            if (ext == QLatin1String(e))
                return row.Format;
    return LFormatUnknown;
}

int LWritableDepth(int format, int bitsPerPixel)
{
    const LCodec *row = LCodecOf(format);
    if (!row || !row->Encode)
        return 0;
    // Relies on the ascending list: the first depth not below the request is the nearest larger
    // one. JPEG asked for 16 gives 24; GIF asked for 24 finds none and falls back to its largest,
    // 8.
    int largest = 0;
    for (int d : row->Depths) {
        if (d >= bitsPerPixel)
            return d;
        largest = d;
    }
    return largest;
}

int LLoadBitmapMemory(const uchar *data, size_t size, LBitmap &bitmap, int bitsPerPixel, int formatHint)
{
    // Emptied before any check, so an early failure leaves an empty handle rather than the
    // previous picture. For the same reason data must not point into this bitmap's own pixels.
    LFreeBitmap(bitmap);
    if (bitsPerPixel != 0 && !LIsValidDepth(bitsPerPixel))
        return LErrorInvalidArgument;
    if (!data || size == 0)
        return LErrorDamaged;
    int format = LDetectFormat(data, size);
    // Content wins over the name: a PNG called photo.jpg is decoded as PNG. The hint counts only
    // when no signature matched.
    if (format == LFormatUnknown)
        format = formatHint;
    if (format == LFormatUnknown)
        return LErrorFormat;
    // Decoding into a local keeps a half-decoded picture from reaching the caller when the decoder
    // fails.
    LBitmap decoded;
    int r = LErrorDamaged;
    try {
        const LCodec *codec = LCodecOf(format);
        r = codec ? codec->Decode(data, size, decoded) : LErrorFormat;
    } catch (const std::bad_alloc &) {
        r = LErrorNoMemory;
    }
    if (r != LSuccess)
        return r;
    if (bitsPerPixel != 0 && decoded.BitsPerPixel != bitsPerPixel) {
        r = LColorResBitmap(decoded, bitmap, bitsPerPixel);
        return r;
    }
    bitmap = std::move(decoded);
    return LSuccess;
}

int LLoadJpegForBoxMemory(const uchar *data, size_t size, LBitmap &bitmap, int bitsPerPixel, int boxWidth, int boxHeight)
{
    LFreeBitmap(bitmap);
    if (bitsPerPixel != 0 && !LIsValidDepth(bitsPerPixel))
        return LErrorInvalidArgument;
    if (!data || size == 0)
        return LErrorDamaged;
    // The scaled decoder handles JPEG alone, so there is no extension hint here and other data is
    // refused.
    if (LDetectFormat(data, size) != LFormatJpeg)
        return LErrorFormat;
    LBitmap decoded;
    int r = LErrorDamaged;
    try {
        r = DecodeJpegForBox(data, size, decoded, boxWidth, boxHeight);
    } catch (const std::bad_alloc &) {
        r = LErrorNoMemory;
    }
    if (r != LSuccess)
        return r;
    if (bitsPerPixel != 0 && decoded.BitsPerPixel != bitsPerPixel)
        return LColorResBitmap(decoded, bitmap, bitsPerPixel);
    bitmap = std::move(decoded);
    return LSuccess;
}

int LLoadBitmap(const QString &path, LBitmap &bitmap, int bitsPerPixel)
{
    LFreeBitmap(bitmap);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return LErrorFileOpen;
    const qint64 size = file.size();
    if (size <= 0)
        return LErrorDamaged;
    const int hint = LFormatOfExtension(QFileInfo(path).suffix());
    // Read, not mapped: a file cut short by another program while we decode it must give a
    // failed load, not a bus error.
    const QByteArray bytes = file.readAll();
    if (bytes.size() != size)
        return LErrorFileRead;
    return LLoadBitmapMemory(reinterpret_cast<const uchar *>(bytes.constData()), size_t(bytes.size()), bitmap,
                             bitsPerPixel, hint);
}

static int Encode(int format, const LBitmap &bitmap, int quality, QByteArray &out)
{
    const LCodec *codec = LCodecOf(format);
    return codec && codec->Encode ? codec->Encode(bitmap, quality, out) : LErrorUnsupported;
}

int LSaveBitmapMemory(QByteArray &out, const LBitmap &bitmap, int format, int bitsPerPixel, int quality)
{
    out.clear();
    if (!bitmap.IsAllocated())
        return LErrorNoBitmap;
    // A depth of 2 is no valid bitmap depth but is accepted as a request, because LWritableDepth
    // replaces it with a depth from the row: 4 for BMP, 8 for PSD, 1 for MSP.
    if (bitsPerPixel != 0 && !LIsValidDepth(bitsPerPixel) && bitsPerPixel != 2)
        return LErrorInvalidArgument;
    const int depth = LWritableDepth(format, bitsPerPixel ? bitsPerPixel : bitmap.BitsPerPixel);
    if (depth == 0)
        return LErrorUnsupported;
    try {
        if (depth == bitmap.BitsPerPixel)
            return Encode(format, bitmap, quality, out);
        // A picture reduced to a palette for saving gets one chosen from its own colours.
        LBitmap converted;
        const int r = LColorResBitmap(bitmap, converted, depth, LPaletteChoice::FromPicture);
        return r == LSuccess ? Encode(format, converted, quality, out) : r;
    } catch (const std::bad_alloc &) {
        out.clear();
        return LErrorNoMemory;
    }
}

int LSaveJpegMemory(QByteArray &out, const LBitmap &bitmap, int libjpegQuality)
{
    out.clear();
    if (!bitmap.IsAllocated())
        return LErrorNoBitmap;
    // These depths go to the encoder as they are, and the rest become 24 first. LSaveBitmapMemory
    // differs: it follows the table, so it turns 32 into 24, and 1 or 4 into 8.
    if (bitmap.BitsPerPixel == 24 || bitmap.BitsPerPixel == 8 || bitmap.BitsPerPixel == 32)
        return EncodeJpeg(bitmap, std::clamp(libjpegQuality, 1, 100), out);
    LBitmap converted;
    const int r = LColorResBitmap(bitmap, converted, 24);
    return r == LSuccess ? EncodeJpeg(converted, std::clamp(libjpegQuality, 1, 100), out) : r;
}

int LSaveBitmap(const QString &path, const LBitmap &bitmap, int format, int bitsPerPixel, int quality)
{
    QByteArray bytes;
    // Encoding finishes in memory before the writer exists, so a picture that can't be encoded
    // never touches the path.
    const int r = LSaveBitmapMemory(bytes, bitmap, format, bitsPerPixel, quality);
    if (r != LSuccess)
        return r;
    // A full disk or a size limit must fail the save and keep the file that was there.
    TSafeFileWriter file(path);
    if (!file.Open())
        return LErrorFileOpen;
    return file.Write(bytes) && file.Commit() ? LSuccess : LErrorFileWrite;
}

// Fills exactly n bytes of out and leaves in.Pos after the last symbol used. Returns false if the
// input ends first, with out partly written. A header of 0..127 means header + 1 literal bytes,
// -1..-127 means 1 - header copies of the next byte (0xFE is -2, so 3 copies), and -128 does
// nothing.
bool UnpackBits(TByteReader &in, uchar *out, size_t n)
{
    size_t done = 0;
    // While the most a symbol can take (a header and 128 bytes) and give (128 bytes) fits,
    // literals and runs move in whole blocks of 32 bytes, never past the end of the symbol's
    // last block, so never past n; the next symbol overwrites what went past its own output.
    size_t pos = in.Pos;
    while (done + 128 <= n && pos + 129 <= in.Size) {
        const int8_t header = int8_t(in.Data[pos]);
        if (header >= 0) {
            const size_t count = size_t(header) + 1;
            for (size_t k = 0; k < count; k += 32)
                std::memcpy(out + done + k, in.Data + pos + 1 + k, 32);
            done += count;
            pos += 1 + count;
        } else if (header != -128) {
            const size_t count = size_t(1 - header);
            const uchar v = in.Data[pos + 1];
            for (size_t k = 0; k < count; k += 32)
                std::memset(out + done + k, v, 32);
            done += count;
            pos += 2;
        } else {
            ++pos;
        }
    }
    // The position was kept in a local during the fast loop and must be stored back before the
    // careful loop, which reads through the reader with a bounds check at each step.
    in.Pos = pos;
    while (done < n) {
        if (!in.Has(1))
            return false;
        const int8_t header = int8_t(in.Data[in.Pos++]);
        if (header >= 0) {
            const size_t count = size_t(header) + 1;
            const uchar *p = in.Take(count);
            if (!p)
                return false;
            // A symbol may give more than is still wanted. The whole literal is taken from the
            // input, but only what fits is stored.
            const size_t use = std::min(count, n - done);
            std::memcpy(out + done, p, use);
            done += use;
        } else if (header != -128) {
            const size_t count = size_t(1 - header);
            if (!in.Has(1))
                return false;
            const uchar v = in.Data[in.Pos++];
            const size_t use = std::min(count, n - done);
            std::memset(out + done, v, use);
            done += use;
        }
    }
    return true;
}

// Appends to out without clearing it. Each call packs its data independently, so no run spans two
// calls. The bytes A A A B C D D become FE A, 01 B C, FF D.
void PackBits(const uchar *data, size_t n, QByteArray &out)
{
    size_t i = 0;
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 128 && data[i + run] == data[i])
            ++run;
        if (run >= 2) {
            // Runs of 2..128 give headers -1..-127, so the do-nothing header -128 is never
            // written.
            out.append(char(int8_t(1 - int(run))));
            out.append(char(data[i]));
            i += run;
            continue;
        }
        // The byte at i is known to differ from its successor, so it starts the literal. The
        // literal stops before the next equal pair, leaving that pair to be packed as a run.
        size_t literal = 1;
        while (i + literal < n && literal < 128
               && !(i + literal + 1 < n && data[i + literal] == data[i + literal + 1]))
            ++literal;
        out.append(char(literal - 1));
        out.append(reinterpret_cast<const char *>(data + i), qsizetype(literal));
        i += literal;
    }
}
