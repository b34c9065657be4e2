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

struct TWritableFormat {
    int Format;
    std::initializer_list<int> Depths;
};

// Depths each writer stores, smallest first.
const TWritableFormat WritableFormats[] = {
    {LFormatBmp, {1, 4, 8, 16, 24, 32}},
    {LFormatIco, {1, 4, 8, 24, 32}},
    {LFormatCur, {1, 4, 8, 24, 32}},
    {LFormatJpeg, {8, 24}},
    {LFormatMac, {1}},
    {LFormatMsp, {1}},
    {LFormatPict, {1, 4, 8, 16, 24}},
    {LFormatPcx, {1, 4, 8, 24}},
    {LFormatPng, {1, 4, 8, 16, 24, 32}},
    {LFormatPsd, {8, 24, 32}},
    {LFormatTga, {8, 16, 24, 32}},
    {LFormatTif, {1, 4, 8, 16, 24, 32}},
    {LFormatXpm, {8, 16, 24, 32}},
    {LFormatGif, {1, 4, 8}},
};

bool StartsWith(const uchar *data, size_t size, const char *magic, size_t n)
{
    return size >= n && std::memcmp(data, magic, n) == 0;
}

bool LooksLikePict(const uchar *data, size_t size)
{
    // Version opcode after the 512-byte file header (or at the start, as in a resource).
    for (size_t base : {size_t(512), size_t(0)}) {
        if (size >= base + 14 && data[base + 10] == 0x00 && data[base + 11] == 0x11 && data[base + 12] == 0x02
            && data[base + 13] == 0xFF)
            return true;
    }
    return false;
}

int Decode(int format, const uchar *data, size_t size, LBitmap &bitmap)
{
    switch (format) {
    case LFormatBmp: return DecodeBmp(data, size, bitmap);
    case LFormatIco:
    case LFormatCur: return DecodeIco(data, size, bitmap);
    case LFormatJpeg: return DecodeJpeg(data, size, bitmap);
    case LFormatPng: return DecodePng(data, size, bitmap);
    case LFormatTif: return DecodeTiff(data, size, bitmap);
    case LFormatGif: return DecodeGif(data, size, bitmap);
    case LFormatPcx: return DecodePcx(data, size, bitmap);
    case LFormatTga: return DecodeTga(data, size, bitmap);
    case LFormatMsp: return DecodeMsp(data, size, bitmap);
    case LFormatMac: return DecodeMacPaint(data, size, bitmap);
    case LFormatPict: return DecodePict(data, size, bitmap);
    case LFormatXpm: return DecodeXpm(data, size, bitmap);
    case LFormatPsd: return DecodePsd(data, size, bitmap);
    default: return LErrorFormat;
    }
}

} // namespace

int LJpegQualityOfFactor(int factor)
{
    factor = std::clamp(factor, 2, 255);
    return int(std::nearbyint(100.0 - (factor - 2) * 99.0 / 253.0));
}

int LDetectFormat(const uchar *data, size_t size)
{
    if (StartsWith(data, size, "BM", 2))
        return LFormatBmp;
    if (StartsWith(data, size, "\xFF\xD8\xFF", 3))
        return LFormatJpeg;
    if (StartsWith(data, size, "\x89PNG\r\n\x1A\n", 8))
        return LFormatPng;
    if (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4))
        return LFormatTif;
    if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6))
        return LFormatGif;
    if (StartsWith(data, size, "8BPS", 4))
        return LFormatPsd;
    if (StartsWith(data, size, "DanM", 4) || StartsWith(data, size, "LinS", 4))
        return LFormatMsp;
    if (StartsWith(data, size, "/* XPM */", 9) || StartsWith(data, size, "! XPM2", 6))
        return LFormatXpm;
    if (size >= 6 && data[0] == 0 && data[1] == 0 && (data[2] == 1 || data[2] == 2) && data[3] == 0 && (data[4] | data[5]))
        return data[2] == 1 ? LFormatIco : LFormatCur;
    if (size >= 128 && data[0] == 0x0A && data[1] <= 5 && data[2] <= 1 && (data[3] == 1 || data[3] == 2 || data[3] == 4 || data[3] == 8))
        return LFormatPcx;
    if (LooksLikePict(data, size))
        return LFormatPict;
    return LFormatUnknown;
}

int LFormatOfExtension(const QString &extension)
{
    static const struct { const char *Ext; int Format; } table[] = {
        {"bmp", LFormatBmp}, {"dib", LFormatBmp}, {"cur", LFormatCur}, {"ico", LFormatIco},
        {"jpg", LFormatJpeg}, {"jpeg", LFormatJpeg}, {"jpe", LFormatJpeg}, {"mac", LFormatMac},
        {"msp", LFormatMsp}, {"pct", LFormatPict}, {"pict", LFormatPict}, {"pcx", LFormatPcx},
        {"png", LFormatPng}, {"psd", LFormatPsd}, {"tga", LFormatTga}, {"tif", LFormatTif},
        {"tiff", LFormatTif}, {"xpm", LFormatXpm}, {"gif", LFormatGif},
    };
    const QString ext = extension.toLower();
    for (const auto &row : table)
        if (ext == QLatin1String(row.Ext))
            return row.Format;
    return LFormatUnknown;
}

int LWritableDepth(int format, int bitsPerPixel)
{
    for (const auto &row : WritableFormats) {
        if (row.Format != format)
            continue;
        int largest = 0;
        for (int d : row.Depths) {
            if (d >= bitsPerPixel)
                return d;
            largest = d;
        }
        return largest;
    }
    return 0;
}

int LLoadBitmapMemory(const uchar *data, size_t size, LBitmap &bitmap, int bitsPerPixel, int formatHint)
{
    LFreeBitmap(bitmap);
    if (bitsPerPixel != 0 && !LIsValidDepth(bitsPerPixel))
        return LErrorInvalidArgument;
    if (!data || size == 0)
        return LErrorDamaged;
    int format = LDetectFormat(data, size);
    if (format == LFormatUnknown)
        format = formatHint;
    if (format == LFormatUnknown)
        return LErrorFormat;
    LBitmap decoded;
    int r = LErrorDamaged;
    try {
        r = Decode(format, data, size, decoded);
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
    switch (format) {
    case LFormatBmp: return EncodeBmp(bitmap, out);
    case LFormatIco: return EncodeIco(bitmap, out, false);
    case LFormatCur: return EncodeIco(bitmap, out, true);
    case LFormatJpeg: return EncodeJpeg(bitmap, LJpegQualityOfFactor(quality), out);
    case LFormatPng: return EncodePng(bitmap, std::clamp(quality, 0, 9), out);
    case LFormatTif: return EncodeTiff(bitmap, out);
    case LFormatGif: return EncodeGif(bitmap, out);
    case LFormatPcx: return EncodePcx(bitmap, out);
    case LFormatTga: return EncodeTga(bitmap, out);
    case LFormatMsp: return EncodeMsp(bitmap, out);
    case LFormatMac: return EncodeMacPaint(bitmap, out);
    case LFormatPict: return EncodePict(bitmap, out);
    case LFormatXpm: return EncodeXpm(bitmap, out);
    case LFormatPsd: return EncodePsd(bitmap, out);
    default: return LErrorUnsupported;
    }
}

int LSaveBitmapMemory(QByteArray &out, const LBitmap &bitmap, int format, int bitsPerPixel, int quality)
{
    out.clear();
    if (!bitmap.IsAllocated())
        return LErrorNoBitmap;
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
    if (bitmap.BitsPerPixel == 24 || bitmap.BitsPerPixel == 8 || bitmap.BitsPerPixel == 32)
        return EncodeJpeg(bitmap, std::clamp(libjpegQuality, 1, 100), out);
    LBitmap converted;
    const int r = LColorResBitmap(bitmap, converted, 24);
    return r == LSuccess ? EncodeJpeg(converted, std::clamp(libjpegQuality, 1, 100), out) : r;
}

int LSaveBitmap(const QString &path, const LBitmap &bitmap, int format, int bitsPerPixel, int quality)
{
    QByteArray bytes;
    const int r = LSaveBitmapMemory(bytes, bitmap, format, bitsPerPixel, quality);
    if (r != LSuccess)
        return r;
    // A full disk or a size limit must fail the save and keep the file that was there.
    TSafeFileWriter file(path);
    if (!file.Open())
        return LErrorFileOpen;
    return file.Write(bytes) && file.Commit() ? LSuccess : LErrorFileWrite;
}

bool UnpackBits(TByteReader &in, uchar *out, size_t n)
{
    size_t done = 0;
    while (done < n) {
        if (!in.Has(1))
            return false;
        const int8_t header = int8_t(in.Data[in.Pos++]);
        if (header >= 0) {
            const size_t count = size_t(header) + 1;
            const uchar *p = in.Take(count);
            if (!p)
                return false;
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

void PackBits(const uchar *data, size_t n, QByteArray &out)
{
    size_t i = 0;
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 128 && data[i + run] == data[i])
            ++run;
        if (run >= 2) {
            out.append(char(int8_t(1 - int(run))));
            out.append(char(data[i]));
            i += run;
            continue;
        }
        size_t literal = 1;
        while (i + literal < n && literal < 128
               && !(i + literal + 1 < n && data[i + literal] == data[i + literal + 1]))
            ++literal;
        out.append(char(literal - 1));
        out.append(reinterpret_cast<const char *>(data + i), qsizetype(literal));
        i += literal;
    }
}
