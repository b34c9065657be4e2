#pragma once
// Reading and writing bitmaps by the format codes of the program's format tables.
#include "platform/imaging/LBitmap.h"

#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <span>

enum LFileFormat : int {
    LFormatUnknown = 0,
    LFormatPcx = 1,
    LFormatGif = 2,
    LFormatTif = 3,
    LFormatTga = 4,
    LFormatCmp = 5,
    LFormatBmp = 6,
    LFormatJpeg = 10,
    LFormatWmf = 15,
    LFormatMac = 51,
    LFormatMsp = 53,
    LFormatPict = 56,
    LFormatEmf = 64,
    LFormatPng = 75,
    LFormatPsd = 76,
    LFormatIco = 91,
    LFormatCur = 92,
    LFormatXpm = 109,
    LFormatEmfAlt = 116,
};

// The codec table: one row per raster format. Format detection, extension lookup, writable
// depths, decoding and encoding all walk it; adding a format is a row here and its codec file.
enum LCodecFlag : unsigned {
    LCodecByExtension = 1,   // no signature: recognised by the file's extension only
    LCodecLossy = 2,         // the encoder loses detail
    LCodecFixedPage = 4,     // every picture is one page of a fixed size (MacPaint, 576 x 720)
};

struct LCodec {
    int Format;
    const char *Name;
    std::initializer_list<const char *> Extensions;   // lower case without the dot, usual one first
    bool (*Signature)(const uchar *data, size_t size);   // null for LCodecByExtension
    int (*Decode)(const uchar *data, size_t size, LBitmap &bitmap);
    int (*Encode)(const LBitmap &bitmap, int quality, QByteArray &out);   // null: not written
    std::initializer_list<int> Depths;   // depths the encoder stores, smallest first
    unsigned Flags;
};

// Every row, in the order detection tries the signatures.
std::span<const LCodec> LCodecTable();
// The row of a format code, null for codes without a raster codec (CMP, the metafiles).
const LCodec *LCodecOf(int format);

// Loads a picture file. The format is recognised by its contents; files without a signature
// (TGA, MacPaint, raster PICT) by the extension. bitsPerPixel 0 keeps the depth the file
// decodes to, any other valid depth converts to it.
int LLoadBitmap(const QString &path, LBitmap &bitmap, int bitsPerPixel);
int LLoadBitmapMemory(const uchar *data, size_t size, LBitmap &bitmap, int bitsPerPixel,
                      int formatHint = LFormatUnknown);

// A JPEG in memory decoded only as large as a picture fitted into a box of the given size
// needs (libjpeg's scaled decoding: the whole picture, at 1/2, 1/4 or 1/8 of its size, never
// smaller than the box on its binding side), converted to bitsPerPixel as LLoadBitmapMemory does.
int LLoadJpegForBoxMemory(const uchar *data, size_t size, LBitmap &bitmap, int bitsPerPixel, int boxWidth, int boxHeight);

// Saves in the given format. A depth the format cannot store becomes the nearest one it can
// (the next larger, else its largest); 0 keeps the bitmap's depth on the same rule. quality is
// the format's quality factor: JPEG 2 (best) .. 255 (smallest), PNG 0..9 (zlib level).
// The file is written to a temporary name and renamed when complete.
int LSaveBitmap(const QString &path, const LBitmap &bitmap, int format, int bitsPerPixel, int quality);
int LSaveBitmapMemory(QByteArray &out, const LBitmap &bitmap, int format, int bitsPerPixel, int quality);

// JPEG with a libjpeg quality 1..100 given directly (the picture classes' own quality scale).
int LSaveJpegMemory(QByteArray &out, const LBitmap &bitmap, int libjpegQuality);

// The format a file's first bytes show, LFormatUnknown when none.
int LDetectFormat(const uchar *data, size_t size);
// The format an extension names in the codec set (lower case, no dot), LFormatUnknown otherwise.
int LFormatOfExtension(const QString &extension);
// Depth the writer of a format uses for a requested depth; 0 when the format cannot be written.
int LWritableDepth(int format, int bitsPerPixel);
// libjpeg quality for an imaging-library JPEG factor: Round(100 - (q - 2) * 99 / 253).
int LJpegQualityOfFactor(int factor);
