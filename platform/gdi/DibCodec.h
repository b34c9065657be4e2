#pragma once
// Device-independent bitmaps: the one decoder of their header, colour table and pixels (plain,
// bit fields, RLE4, RLE8). The raster layer's BMP, icon and cursor codecs decode into its
// bitmaps through it, and the metafile player into a QImage (DecodeDib), with embedded PNG or
// JPEG as well. Sizes are checked against the blocks and the pixel limit before anything is
// allocated; a malformed bitmap is refused.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRgb>
#include <QVector>
#include <cstdint>
#include <functional>

enum TDibCompression : int { dcRgb = 0, dcRle8 = 1, dcRle4 = 2, dcBitfields = 3, dcJpeg = 4, dcPng = 5, dcAlphaBitfields = 6 };

struct TDibHeader {
    qint64 Width = 0, Height = 0; // Height in rows
    bool TopDown = false;
    int Bits = 0, Compression = dcRgb;
    std::uint32_t Masks[4] = {0, 0, 0, 0}; // red, green, blue and alpha of a bit-field bitmap
    int PaletteEntries = 0, PaletteEntrySize = 4;
    std::uint32_t HeaderSize = 0;
    std::uint32_t TableOffset = 0; // the colour table's offset: after the header and its masks
    bool Bitfields() const { return Compression == dcBitfields || Compression == dcAlphaBitfields; }
    // The offset of the bytes after the colour table.
    std::uint32_t TableEnd() const { return TableOffset + std::uint32_t(Bits <= 8 ? PaletteEntries * PaletteEntrySize : 0); }
};

// Reads the header (the 12-byte core header or an information header of 40 to 4,096 bytes and
// the masks that follow a 40-byte one); false when it is malformed.
bool ReadDibHeader(const uchar *data, size_t size, TDibHeader &header);
// The colour table of a bitmap of up to 8 bits at TableOffset, padded with black to 2^Bits;
// false when the block ends first.
bool ReadDibPalette(const uchar *data, size_t size, const TDibHeader &header, QList<QRgb> &palette);

// Where the pixels go: Width x Height rows at 1, 4, 8, 16, 24 or 32 bits, top-down, each row as
// the raster layer's bitmaps hold it (B, G, R(, A); 16 bits as 5-5-5).
class TDibTarget {
public:
    virtual ~TDibTarget() = default;
    // Rows of that size and depth (cleared unless every byte will be written); false when
    // refused (too large, no memory).
    virtual bool Create(int width, int height, int bits, bool clear) = 0;
    virtual uchar *Row(int y) = 0;
    // Takes rows held as they are stored (bytes of each); the raster layer copies them in
    // parallel, the metafile player converts them as it goes.
    virtual void CopyRows(int height, size_t bytes, const std::function<const uchar *(int y)> &sourceRow);
    // Whether run-length data may not declare more pixels than its bytes could fill with runs
    // (the raster layer's files); the metafile player bounds every bitmap's pixels and the
    // picture's total instead, so that a short run-length bitmap of a large area still draws.
    virtual bool BoundRunLengthByData() const { return true; }
};

enum TDibResult { drOk, drDamaged, drRefused };
// Decodes the pixel block of a bitmap: RLE into 4 or 8 bits, plain rows and the usual bit
// fields as they are stored, other bit fields into 24 bits (32 with an alpha mask). Embedded
// PNG and JPEG are not pixels here (drDamaged). drRefused when the target refused its rows.
TDibResult DecodeDibPixels(const TDibHeader &header, const uchar *bits, size_t size, TDibTarget &target);

// Decodes bit counts 1, 4, 8, 16, 24 and 32 (plain, bit fields, RLE4, RLE8) and embedded PNG
// or JPEG for the metafile player; a malformed bitmap gives a null image. The result is top-down.
// The fourth byte of 32-bit pixels: ignored (the blits copy colour only) or premultiplied alpha
// (the ALPHABLEND record).
enum TDibAlpha { daIgnore, daPremultiplied };
QImage DecodeDib(const QByteArray &info, const QByteArray &bits, TDibAlpha alpha = daIgnore);
// The pixels a BITMAPINFO block declares (0 when malformed), read without decoding anything.
qint64 DibPixelCount(const QByteArray &info);

// A 32-bit top-down BITMAPINFOHEADER (negative height) and its pixels, for writing.
struct TEncodedDib {
    QByteArray Info;
    QByteArray Bits;
};
// With daPremultiplied the fourth byte carries the image's premultiplied alpha, else it is 0.
TEncodedDib EncodeDib32(const QImage &image, TDibAlpha alpha = daIgnore);
