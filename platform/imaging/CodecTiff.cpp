// TIFF through libtiff over memory; libtiff's messages are silenced per handle, its failures
// become failed loads and saves.
#include "platform/imaging/BitmapDepth.h"
#include "platform/imaging/BitmapTransforms.h"
#include "platform/imaging/CodecSupport.h"

#include <tiffio.h>
#include <algorithm>
#include <vector>

namespace {

// The file position and buffer behind one libtiff handle. Either Data or Out is set, which tells
// the callbacks the direction. libtiff keeps the address, so the object must outlive the handle.
struct TTiffMemory {
    const uchar *Data = nullptr;   // reading
    QByteArray *Out = nullptr;      // writing
    size_t Size = 0;
    size_t Pos = 0;
};

// Gives a short count at the end of the data and 0 beyond it, which libtiff treats as a failed
// read.
tmsize_t ReadProc(thandle_t h, void *buffer, tmsize_t size)
{
    auto *m = static_cast<TTiffMemory *>(h);
    if (!m->Data || size < 0 || m->Pos > m->Size)
        return 0;
    const size_t n = std::min(size_t(size), m->Size - m->Pos);
    std::memcpy(buffer, m->Data + m->Pos, n);
    m->Pos += n;
    return tmsize_t(n);
}

// Writes at Pos and grows the buffer only when the write passes its end: 100 bytes at position 8
// need 108. Earlier bytes can thus be overwritten in place when libtiff goes back to fill in
// offsets.
tmsize_t WriteProc(thandle_t h, void *buffer, tmsize_t size)
{
    auto *m = static_cast<TTiffMemory *>(h);
    if (!m->Out || size < 0)
        return 0;
    const size_t end = m->Pos + size_t(size);
    if (end > size_t(m->Out->size()))
        m->Out->resize(qsizetype(end));
    std::memcpy(m->Out->data() + m->Pos, buffer, size_t(size));
    m->Pos = end;
    return size;
}

// Negative offsets arrive as large unsigned values and work by wrapping: 100 plus the wrapped form
// of -20 gives 80. A result below zero wraps to a huge number and fails the limit. Positions past
// the end are accepted, and ReadProc then returns 0.
toff_t SeekProc(thandle_t h, toff_t offset, int whence)
{
    auto *m = static_cast<TTiffMemory *>(h);
    const size_t size = m->Out ? size_t(m->Out->size()) : m->Size;
    uint64_t base = whence == SEEK_CUR ? m->Pos : whence == SEEK_END ? size : 0;
    const uint64_t target = base + offset;
    if (target > (uint64_t(1) << 40))
        return toff_t(-1);
    m->Pos = size_t(target);
    return target;
}

// Nothing to release: the buffers belong to the callers of DecodeTiff and EncodeTiff.
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h)
{
    auto *m = static_cast<TTiffMemory *>(h);
    return m->Out ? toff_t(m->Out->size()) : toff_t(m->Size);
}
// Zero means that no mapping is available, so libtiff reads through ReadProc.
int MapProc(thandle_t, void **, toff_t *) { return 0; }
void UnmapProc(thandle_t, void *, toff_t) {}
// A nonzero result tells libtiff the message is dealt with, which keeps it from the global
// handlers.
int Silent(TIFF *, void *, const char *, const char *, va_list) { return 1; }

// Returns null when libtiff rejects the file. libtiff copies the options while opening, so they
// can be freed at once, but memory is kept by address.
TIFF *OpenTiff(TTiffMemory &memory, const char *mode)
{
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, Silent, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Silent, nullptr);
    // No single allocation may pass 1 GiB, so a damaged count in a tag fails instead of claiming
    // huge memory.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(1) << 30);
    TIFF *tif = TIFFClientOpenExt("memory", mode, &memory, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                  MapProc, UnmapProc, options);
    TIFFOpenOptionsFree(options);
    return tif;
}

// Lets unique_ptr close the handle on each return path.
struct TTiffCloser {
    void operator()(TIFF *t) const { TIFFClose(t); }
};

// TIFF stores map components in 16 bits, and the high byte is kept: 0xFFFF becomes 255. The arrays
// belong to libtiff and are not freed here. An empty list means the tag is absent.
QList<QRgb> ReadColormap(TIFF *tif, int bits)
{
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    QList<QRgb> palette;
    if (TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b))
        for (int i = 0; i < (1 << bits); ++i)
            palette.append(qRgb(r[i] >> 8, g[i] >> 8, b[i] >> 8));
    return palette;
}

// Colours of 32-bit pixels stored multiplied by their alpha, divided back out.
void Unpremultiply(uchar *row, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x, row += 4) {
        const int a = row[3];
        if (a == 255)
            continue;
        // Adding a / 2 rounds to nearest: a stored 64 at alpha 128 gives (16320 + 64) / 128 = 128.
        // The cap covers colours larger than their alpha, and alpha 0 gives black without
        // dividing.
        for (int c = 0; c < 3; ++c)
            row[c] = a == 0 ? 0 : uchar(std::min(255, (row[c] * 255 + a / 2) / a));
    }
}

// The largest ratio of picture bytes to stored bytes each compression can reach; a file whose
// strips or tiles hold less than the picture divided by it cannot be whole, and is refused
// before the picture's memory is taken.
double BestRatio(uint16_t compression, uint64_t rowBytes)
{
    switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;                  // 128 bytes from a 2-byte run
    case COMPRESSION_LZW: return 4096.0 / 1.5;             // a 12-bit code stands for at most 4096 bytes
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return 1032;
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG: return 512;                    // one bit at least for each 8 x 8 block
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    // For rows of 216 bytes this is 1728: eight rows from each stored byte.
    case COMPRESSION_CCITTFAX4: return double(std::max<uint64_t>(rowBytes, 1)) * 8;   // a bit a row
    default: return 32768;
    }
}

// Compares the strip or tile sizes the file declares with the size of the picture. A 1000 x 1000
// picture of 24 bits under LZW needs 3000000 / 2730.67, so at least 1099 stored bytes.
bool DataCanHoldPicture(TIFF *tif, uint32_t w, uint32_t h, size_t fileSize)
{
    uint16_t bps = 1, spp = 1, compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    const uint32_t pieces = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    // More pieces than bytes in the file is refused, which also bounds the loop below.
    if (pieces == 0 || pieces > fileSize)
        return false;
    uint64_t stored = 0;
    // Each declared count is clamped to the file size and the loop stops once the sum reaches it,
    // so false counts cannot overflow the total.
    for (uint32_t i = 0; i < pieces && stored < fileSize; ++i)
        stored += std::min<uint64_t>(TIFFGetStrileByteCount(tif, i), fileSize);
    stored = std::min<uint64_t>(stored, fileSize);
    const uint64_t rowBytes = (uint64_t(w) * bps * spp + 7) / 8;
    // The product is taken in double, so it cannot wrap as an integer would.
    const double picture = double(rowBytes) * h;
    return double(stored) * BestRatio(compression, rowBytes) >= picture;
}

// Turns a picture read in its stored row order the way its Orientation tag says (1 to 8).
int ApplyOrientation(LBitmap &bitmap, uint16_t orientation)
{
    // Angles are in hundredths of a degree. The last four orientations have rows and columns
    // exchanged, so they need a quarter turn. For LEFTTOP, rows ab / cd turn into ca / db, and
    // mirroring gives ac / bd, the transposed picture. Unknown values leave the picture as stored.
    switch (orientation) {
    case ORIENTATION_TOPRIGHT: return LReverseBitmap(bitmap);
    case ORIENTATION_BOTRIGHT: return LFlipBitmap(bitmap) == LSuccess ? LReverseBitmap(bitmap) : LFailure;
    case ORIENTATION_BOTLEFT: return LFlipBitmap(bitmap);
    case ORIENTATION_LEFTTOP:
        return LRotateBitmap(bitmap, 9000, LRotateResize, 0) == LSuccess ? LReverseBitmap(bitmap) : LFailure;
    case ORIENTATION_RIGHTTOP: return LRotateBitmap(bitmap, 9000, LRotateResize, 0);
    case ORIENTATION_RIGHTBOT:
        return LRotateBitmap(bitmap, 9000, LRotateResize, 0) == LSuccess ? LFlipBitmap(bitmap) : LFailure;
    case ORIENTATION_LEFTBOT: return LRotateBitmap(bitmap, 27000, LRotateResize, 0);
    default: return LSuccess;
    }
}

// Strip-organised pictures of the common layouts are read row by row, without the
// premultiplication that libtiff's RGBA interface applies.
int ReadScanlines(TIFF *tif, uint32_t w, uint32_t h, LBitmap &bitmap, bool &handled)
{
    // While handled is false the bitmap is untouched and the caller may try ReadThroughRgba. Once
    // it is true, the result is final, errors included.
    handled = false;
    uint16_t bps = 1, spp = 1, photometric = 0, planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) || TIFFIsTiled(tif) || planar != PLANARCONFIG_CONTIG)
        return LFailure;
    int bits = 0;
    QList<QRgb> palette;
    if (photometric == PHOTOMETRIC_RGB && bps == 8 && (spp == 3 || spp == 4)) {
        bits = spp == 4 ? 32 : 24;
    } else if (photometric == PHOTOMETRIC_PALETTE && spp == 1 && (bps == 1 || bps == 2 || bps == 4 || bps == 8)) {
        palette = ReadColormap(tif, bps);
        if (palette.isEmpty())
            return LFailure;
        // Two-bit pixels are widened to four bits in the row loop; their values stay 0 to 3, so
        // the four palette entries suffice.
        bits = bps == 2 ? 4 : bps;
    } else if ((photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) && spp == 1
               && (bps == 1 || bps == 8)) {
        bits = bps;
        palette = LDefaultPalette(bps);
        // The pixels keep their stored values; reversing the palette makes 0 white instead.
        if (photometric == PHOTOMETRIC_MINISWHITE)
            std::reverse(palette.begin(), palette.end());
    } else {
        return LFailure;
    }
    handled = true;
    bool associated = false;
    // Colours are divided by alpha only when the file declares its one extra sample as associated.
    // Otherwise the fourth sample is copied as alpha and the colours stay as they are.
    if (spp == 4) {
        uint16_t count = 0, *types = nullptr;
        associated = TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &types) && count == 1
                     && types[0] == EXTRASAMPLE_ASSOCALPHA;
    }
    // The bitmap must start cleared here, because the two-bit branch below ORs its pixels into the
    // row.
    int r = CreateDecoded(bitmap, w, h, bits);
    if (r != LSuccess)
        return r;
    if (bits <= 8)
        bitmap.Palette = palette;
    const tmsize_t scanline = TIFFScanlineSize(tif);
    if (scanline <= 0)
        return LErrorDamaged;
    std::vector<uchar> row(static_cast<size_t>(scanline));
    // Rows are requested in rising order, as compressed strips decode sequentially.
    for (uint32_t y = 0; y < h; ++y) {
        if (TIFFReadScanline(tif, row.data(), y, 0) < 0)
            return LErrorDamaged;
        uchar *out = bitmap.Row(int(y));
        if (bits >= 24) {
            const int n = bits / 8;
            for (uint32_t x = 0; x < w; ++x) {
                // TIFF holds red first, the bitmap blue first.
                out[x * n] = row[x * n + 2];
                out[x * n + 1] = row[x * n + 1];
                out[x * n + 2] = row[x * n];
                if (n == 4)
                    out[x * n + 3] = row[x * n + 3];
            }
            if (associated)
                Unpremultiply(out, w);
        } else if (bps == 2) {
            for (uint32_t x = 0; x < w; ++x) {
                // The leftmost pixel is in the top bits. For x = 5 the value comes from byte 1
                // shifted right by 4 and goes to the low half of output byte 2.
                const int v = (row[x >> 2] >> (6 - 2 * (x & 3))) & 3;
                out[x >> 1] |= uchar((x & 1) ? v : v << 4);
            }
        } else {
            // The bitmap's row length can differ from the file's, so the shorter one limits the
            // copy.
            std::memcpy(out, row.data(), std::min(size_t(scanline), size_t(bitmap.BytesPerLine)));
        }
    }
    return LSuccess;
}

// Every other layout (16 bits, CMYK, tiles, planes, alpha beyond RGB) through libtiff's RGBA
// interface, in the stored row order, stopping at the first decoding error. That interface
// gives colours multiplied by alpha, which are divided back out.
int ReadThroughRgba(TIFF *tif, uint32_t w, uint32_t h, LBitmap &bitmap)
{
    char message[1024] = {};
    TIFFRGBAImage image;
    if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&image, tif, 1, message))
        return LErrorDamaged;
    // Asking for the orientation the file already has keeps libtiff from flipping rows;
    // ApplyOrientation turns the picture later, and doing both would turn it twice.
    image.req_orientation = image.orientation;
    const bool alpha = image.alpha != 0;
    std::vector<uint32_t> raster(size_t(w) * h);
    const int got = TIFFRGBAImageGet(&image, raster.data(), w, h);
    // Released before the result is tested, so a failed decode frees the image state too.
    TIFFRGBAImageEnd(&image);
    if (!got)
        return LErrorDamaged;
    // No clearing is needed, as the loop below writes each pixel.
    int r = CreateDecoded(bitmap, w, h, alpha ? 32 : 24, false);
    if (r != LSuccess)
        return r;
    const int n = alpha ? 4 : 3;
    for (uint32_t y = 0; y < h; ++y) {
        uchar *out = bitmap.Row(int(y));
        const uint32_t *in = raster.data() + size_t(y) * w;
        for (uint32_t x = 0; x < w; ++x, out += n) {
            out[0] = uchar(TIFFGetB(in[x]));
            out[1] = uchar(TIFFGetG(in[x]));
            out[2] = uchar(TIFFGetR(in[x]));
            if (alpha)
                out[3] = uchar(TIFFGetA(in[x]));
        }
        if (alpha)
            Unpremultiply(bitmap.Row(int(y)), w);
    }
    return LSuccess;
}

} // namespace

// Tests size and stored data before decoding, then tries the direct row reader and falls back to
// the RGBA interface for layouts it does not take. Orientation comes last, since both readers
// deliver stored row order.
int DecodeTiff(const uchar *data, size_t size, LBitmap &bitmap)
{
    TTiffMemory memory;
    memory.Data = data;
    memory.Size = size;
    // Declared after memory and so destroyed first, while the callbacks can still use it. The m in
    // the mode turns off file mapping.
    std::unique_ptr<TIFF, TTiffCloser> tif(OpenTiff(memory, "rm"));
    if (!tif)
        return LErrorDamaged;
    uint32_t w = 0, h = 0;
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h))
        return LErrorDamaged;
    if (!LSizeAcceptable(w, h))
        return LErrorTooLarge;
    if (!DataCanHoldPicture(tif.get(), w, h, size))
        return LErrorDamaged;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ORIENTATION, &orientation);
    bool handled = false;
    int r = ReadScanlines(tif.get(), w, h, bitmap, handled);
    if (!handled)
        r = ReadThroughRgba(tif.get(), w, h, bitmap);
    if (r == LSuccess)
        r = ApplyOrientation(bitmap, orientation);
    // One exit frees the bitmap for all later failures, so a half-read picture is not handed back.
    if (r != LSuccess)
        LFreeBitmap(bitmap);
    return r;
}

// Writes one LZW-compressed picture. 16-bit sources are first widened to 24 bits, since the tags
// and row loop below handle 8-bit samples or palette indexes.
int EncodeTiff(const LBitmap &source, QByteArray &out)
{
    const LBitmap *bitmap = &source;
    LBitmap wide;
    if (source.BitsPerPixel == 16) {
        const int r = LColorResBitmap(source, wide, 24);
        if (r != LSuccess)
            return r;
        bitmap = &wide;
    }
    TTiffMemory memory;
    // Out should arrive empty: WriteProc extends or overwrites but does not shorten it, so old
    // bytes could remain in the result.
    memory.Out = &out;
    std::unique_ptr<TIFF, TTiffCloser> tif(OpenTiff(memory, "w"));
    if (!tif)
        return LErrorFileWrite;
    TIFF *t = tif.get();
    const int bits = bitmap->BitsPerPixel;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(bitmap->Width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(bitmap->Height));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    std::vector<uint16_t> red, green, blue;
    if (bits >= 24) {
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, bits / 8);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        if (bits == 32) {
            // Declares the colours as not multiplied by alpha, so ReadScanlines takes them back
            // unchanged.
            const uint16_t type = EXTRASAMPLE_UNASSALPHA;
            TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &type);
        }
    } else {
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        // Four-bit pictures get a colour map even with the default palette, because ReadScanlines
        // takes grey at 1 and 8 bits only.
        if (bitmap->Palette == LDefaultPalette(bits) && bits != 4) {
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        } else {
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
            for (int i = 0; i < (1 << bits); ++i) {
                // The map needs all 1 << bits entries, so a short palette is filled up with black.
                const QRgb c = i < bitmap->Palette.size() ? bitmap->Palette[i] : 0;
                // Multiplying by 257 spreads 8 bits over 16: 255 becomes 65535 and 128 becomes
                // 0x8080, whose high byte ReadColormap turns back into 128.
                red.push_back(uint16_t(qRed(c) * 257));
                green.push_back(uint16_t(qGreen(c) * 257));
                blue.push_back(uint16_t(qBlue(c) * 257));
            }
            TIFFSetField(t, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
        }
    }
    // Must follow the width, depth and sample tags, from which libtiff works out the default strip
    // size, and precede the first row.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    std::vector<uchar> row(static_cast<size_t>(bitmap->BytesPerLine));
    for (int y = 0; y < bitmap->Height; ++y) {
        const uchar *in = bitmap->Row(y);
        if (bits >= 24) {
            const int n = bits / 8;
            for (int x = 0; x < bitmap->Width; ++x) {
                // Swaps blue and red in a separate buffer, leaving the const source intact.
                row[size_t(x * n)] = in[x * n + 2];
                row[size_t(x * n + 1)] = in[x * n + 1];
                row[size_t(x * n + 2)] = in[x * n];
                if (n == 4)
                    row[size_t(x * n + 3)] = in[x * n + 3];
            }
        } else {
            std::memcpy(row.data(), in, row.size());
        }
        if (TIFFWriteScanline(t, row.data(), uint32_t(y), 0) < 0) {
            out.clear();
            return LErrorFileWrite;
        }
    }
    // Closing flushes the last strip and writes the directory, so it has to happen before out is
    // examined and returned.
    tif.reset();
    return out.isEmpty() ? LErrorFileWrite : LSuccess;
}
