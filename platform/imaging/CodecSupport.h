#pragma once
// Shared helpers of the decoders and encoders: a bounds-checked reader over the file bytes and
// the entry points of each codec. Private to platform/imaging.
#include "platform/imaging/LBitmap.h"

#include <QByteArray>
#include <cstring>

class TByteReader {
public:
    TByteReader(const uchar *data, size_t size) : Data(data), Size(size) {}
    size_t Pos = 0;
    const uchar *Data;
    size_t Size;
    bool Failed = false;

    size_t Remaining() const { return Pos <= Size ? Size - Pos : 0; }
    bool Has(size_t n) const { return n <= Remaining(); }
    bool Seek(size_t p)
    {
        if (p > Size)
            return Fail();
        Pos = p;
        return true;
    }
    bool Skip(size_t n) { return n <= Remaining() ? (Pos += n, true) : Fail(); }
    bool Fail() { Failed = true; Pos = Size; return false; }
    const uchar *Take(size_t n)
    {
        if (!Has(n)) {
            Fail();
            return nullptr;
        }
        const uchar *p = Data + Pos;
        Pos += n;
        return p;
    }
    uint8_t U8() { return Has(1) ? Data[Pos++] : (Fail(), 0); }
    uint16_t U16LE() { const uchar *p = Take(2); return p ? uint16_t(p[0] | p[1] << 8) : 0; }
    uint16_t U16BE() { const uchar *p = Take(2); return p ? uint16_t(p[0] << 8 | p[1]) : 0; }
    uint32_t U32LE() { const uchar *p = Take(4); return p ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24 : 0; }
    uint32_t U32BE() { const uchar *p = Take(4); return p ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3] : 0; }
};

inline void PutU16LE(QByteArray &o, int v) { o.append(char(v & 255)); o.append(char((v >> 8) & 255)); }
inline void PutU32LE(QByteArray &o, uint32_t v) { PutU16LE(o, int(v & 0xFFFF)); PutU16LE(o, int(v >> 16)); }
inline void PutU16BE(QByteArray &o, int v) { o.append(char((v >> 8) & 255)); o.append(char(v & 255)); }
inline void PutU32BE(QByteArray &o, uint32_t v) { PutU16BE(o, int(v >> 16)); PutU16BE(o, int(v & 0xFFFF)); }

// Allocates the result of a decoder after the size checks every decoder makes.
// clear false for decoders that write every pixel of every row.
inline int CreateDecoded(LBitmap &bitmap, int64_t width, int64_t height, int bitsPerPixel, bool clear = true)
{
    if (!LSizeAcceptable(width, height))
        return LErrorTooLarge;
    return LCreateBitmap(bitmap, int(width), int(height), bitsPerPixel, clear);
}

// PackBits (Macintosh run-length) decoding of exactly n bytes into out; false when the input
// ends first. Bytes beyond n in the last run are consumed and dropped.
bool UnpackBits(TByteReader &in, uchar *out, size_t n);
void PackBits(const uchar *data, size_t n, QByteArray &out);

// Decoders: fill bitmap at the depth the file holds. Encoders: bitmap already at a depth the
// format stores.
int DecodeBmp(const uchar *data, size_t size, LBitmap &bitmap);
int EncodeBmp(const LBitmap &bitmap, QByteArray &out);
// A DIB (header, palette, bits) as held in an icon; height is the stored (doubled) height.
int DecodeDib(const uchar *data, size_t size, LBitmap &bitmap, bool iconMask);
int DecodeIco(const uchar *data, size_t size, LBitmap &bitmap);
int EncodeIco(const LBitmap &bitmap, QByteArray &out, bool cursor);
int DecodeJpeg(const uchar *data, size_t size, LBitmap &bitmap);
// Decodes at the smallest of libjpeg's scales (1/2, 1/4, 1/8) that keeps the picture larger
// than the box on its binding side; JpegScaleForBox gives that scale's denominator.
int DecodeJpegForBox(const uchar *data, size_t size, LBitmap &bitmap, int boxWidth, int boxHeight);
int JpegScaleForBox(unsigned width, unsigned height, int boxWidth, int boxHeight);
int EncodeJpeg(const LBitmap &bitmap, int libjpegQuality, QByteArray &out);
int DecodePng(const uchar *data, size_t size, LBitmap &bitmap);
int EncodePng(const LBitmap &bitmap, int level, QByteArray &out);
int DecodeTiff(const uchar *data, size_t size, LBitmap &bitmap);
int EncodeTiff(const LBitmap &bitmap, QByteArray &out);
int DecodeGif(const uchar *data, size_t size, LBitmap &bitmap);
int EncodeGif(const LBitmap &bitmap, QByteArray &out);
int DecodePcx(const uchar *data, size_t size, LBitmap &bitmap);
int EncodePcx(const LBitmap &bitmap, QByteArray &out);
int DecodeTga(const uchar *data, size_t size, LBitmap &bitmap);
int EncodeTga(const LBitmap &bitmap, QByteArray &out);
int DecodeMsp(const uchar *data, size_t size, LBitmap &bitmap);
int EncodeMsp(const LBitmap &bitmap, QByteArray &out);
int DecodeMacPaint(const uchar *data, size_t size, LBitmap &bitmap);
int EncodeMacPaint(const LBitmap &bitmap, QByteArray &out);
int DecodePict(const uchar *data, size_t size, LBitmap &bitmap);
int EncodePict(const LBitmap &bitmap, QByteArray &out);
int DecodeXpm(const uchar *data, size_t size, LBitmap &bitmap);
int EncodeXpm(const LBitmap &bitmap, QByteArray &out);
int DecodePsd(const uchar *data, size_t size, LBitmap &bitmap);
int EncodePsd(const LBitmap &bitmap, QByteArray &out);
