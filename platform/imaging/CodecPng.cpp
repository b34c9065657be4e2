// PNG through libpng; errors jump back out of libpng and become a failed load or save.
#include "platform/imaging/BitmapDepth.h"
#include "platform/imaging/CodecSupport.h"

#include "platform/imaging/ParallelRows.h"

#include <algorithm>
#include <png.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <vector>

namespace {

struct TPngSource {
    const uchar *Data;
    size_t Size;
    size_t Pos;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto *source = static_cast<TPngSource *>(png_get_io_ptr(png));
    if (length > source->Size - source->Pos)
        png_error(png, "truncated");
    std::memcpy(out, source->Data + source->Pos, length);
    source->Pos += length;
}

void WriteToArray(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

void FlushNothing(png_structp) {}
void IgnoreWarning(png_structp, png_const_charp) {}
void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

} // namespace

namespace {

// Everything with heap memory lives in the caller's frame: after libpng's long jump the
// decoding frame's locals can no longer be trusted.
struct TPngWork {
    std::vector<png_bytep> Rows;
    std::vector<uchar> Packed;
    QList<QRgb> Palette;
};

int DecodePngInto(const uchar *data, size_t size, LBitmap &bitmap, TPngWork &work)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, IgnoreWarning);
    if (!png)
        return LErrorNoMemory;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return LErrorNoMemory;
    }
    TPngSource source{data, size, 0};
    LBitmap *target = &bitmap;
    std::vector<png_bytep> &rows = work.Rows;
    std::vector<uchar> &packed = work.Packed;
    QList<QRgb> &palette = work.Palette;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        LFreeBitmap(*target);
        return LErrorDamaged;
    }
    png_set_read_fn(png, &source, ReadFromMemory);
    png_set_user_limits(png, LMaxDimension, LMaxDimension);
    // A chunk never takes more memory than the file could hold at deflate's best ratio.
    png_set_chunk_malloc_max(png, png_alloc_size_t(std::min<uint64_t>(64u << 20, uint64_t(size) * 1032)));
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (!LSizeAcceptable(w, h)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return LErrorTooLarge;
    }
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const bool trns = png_get_valid(png, info, PNG_INFO_tRNS);
    int bits = 24;
    bool twoBit = false;
    if (depth == 16)
        png_set_scale_16(png);
    if (type == PNG_COLOR_TYPE_PALETTE && !trns) {
        png_colorp entries = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &entries, &count);
        for (int i = 0; i < count; ++i)
            palette.append(qRgb(entries[i].red, entries[i].green, entries[i].blue));
        bits = depth == 2 ? 4 : depth;
        twoBit = depth == 2;
    } else if (type == PNG_COLOR_TYPE_GRAY && !trns) {
        if (depth == 1) {
            bits = 1;
            palette = LDefaultPalette(1);
        } else {
            if (depth < 8)
                png_set_expand_gray_1_2_4_to_8(png);
            bits = 8;
            palette = LDefaultPalette(8);
        }
    } else {
        png_set_expand(png);
        if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
        png_set_bgr(png);
        bits = (type & PNG_COLOR_MASK_ALPHA) || trns ? 32 : 24;
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (CreateDecoded(*target, w, h, bits, twoBit) != LSuccess) {
        png_destroy_read_struct(&png, &info, nullptr);
        return LErrorNoMemory;
    }
    if (bits <= 8) {
        while (palette.size() < (1 << bits))
            palette.append(qRgb(0, 0, 0));
        target->Palette = palette.mid(0, 1 << bits);
    }
    rows.resize(h);
    if (twoBit) {
        // 2-bit pictures are held at 4 bits: decode packed, then widen each row.
        const size_t stride = png_get_rowbytes(png, info);
        packed.resize(stride * h);
        for (png_uint_32 y = 0; y < h; ++y)
            rows[y] = packed.data() + stride * y;
    } else {
        for (png_uint_32 y = 0; y < h; ++y)
            rows[y] = target->Row(int(y));
    }
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    if (twoBit) {
        for (png_uint_32 y = 0; y < h; ++y) {
            uchar *out = target->Row(int(y));
            for (png_uint_32 x = 0; x < w; ++x) {
                const int v = (rows[y][x >> 2] >> (6 - 2 * (x & 3))) & 3;
                out[x >> 1] |= uchar((x & 1) ? v : v << 4);
            }
        }
    }
    return LSuccess;
}

} // namespace

namespace {

// The common case, 8-bit RGB or RGBA without interlacing, in two threads: this one inflates
// the image data into a staging block while a pool thread undoes the row filters and swaps the
// channels of every row as soon as the row is complete. Anything this path does not take, or
// any irregularity at all, leaves the file to libpng, which then decides the result.
constexpr int NotTaken = LFailure;

uint32_t BigEndian32(const uchar *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

struct TIdat {
    const uchar *Data;
    uint32_t Size;
};

// The image-data chunks of a plain file, checked chunk by chunk; false when the file is not one
// this path takes.
bool PlainChunks(const uchar *data, size_t size, int &width, int &height, int &channels, std::vector<TIdat> &idat)
{
    static const uchar Signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (size < 8 + 25 || std::memcmp(data, Signature, 8) != 0)
        return false;
    size_t at = 8;
    bool header = false, end = false;
    while (!end) {
        if (size - at < 12)
            return false;
        const uint32_t length = BigEndian32(data + at);
        if (length > size - at - 12)
            return false;
        const uchar *type = data + at + 4;
        const uchar *body = type + 4;
        if (uint32_t(crc32(0, type, length + 4)) != BigEndian32(body + length))
            return false;
        const bool critical = !(type[0] & 0x20);
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (header || length != 13)
                return false;
            header = true;
            const uint32_t w = BigEndian32(body), h = BigEndian32(body + 4);
            const int depth = body[8], colour = body[9];
            if (!LSizeAcceptable(w, h) || depth != 8 || (colour != 2 && colour != 6) || body[10] || body[11] || body[12])
                return false;
            width = int(w);
            height = int(h);
            channels = colour == 2 ? 3 : 4;
        } else if (!header) {
            return false;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            idat.push_back({body, length});
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            end = true;
        } else if (std::memcmp(type, "tRNS", 4) == 0 || (critical && std::memcmp(type, "PLTE", 4) != 0)) {
            return false;   // transparency by colour key, or a chunk libpng should judge
        }
        at += size_t(length) + 12;
    }
    return header && !idat.empty();
}

inline uchar Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uchar(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Undoes the filter of one row in place; prior is the row above, already unfiltered.
template <int Bpp>
bool Unfilter(uchar *row, const uchar *prior, size_t n, int filter)
{
    switch (filter) {
    case 0: return true;
    case 1:
        for (size_t i = Bpp; i < n; ++i)
            row[i] = uchar(row[i] + row[i - Bpp]);
        return true;
    case 2:
        for (size_t i = 0; i < n; ++i)
            row[i] = uchar(row[i] + prior[i]);
        return true;
    case 3:
        for (size_t i = 0; i < Bpp; ++i)
            row[i] = uchar(row[i] + (prior[i] >> 1));
        for (size_t i = Bpp; i < n; ++i)
            row[i] = uchar(row[i] + ((row[i - Bpp] + prior[i]) >> 1));
        return true;
    case 4:
        for (size_t i = 0; i < Bpp; ++i)
            row[i] = uchar(row[i] + prior[i]);
        for (size_t i = Bpp; i < n; ++i)
            row[i] = uchar(row[i] + Paeth(row[i - Bpp], prior[i], prior[i - Bpp]));
        return true;
    default: return false;
    }
}

// Unfilters every row as it becomes complete and stores it blue-green-red(-alpha).
template <int Bpp>
bool FinishRows(uchar *stream, size_t lineBytes, LBitmap &bitmap, std::atomic<int64_t> &produced)
{
    const size_t n = lineBytes - 1;
    std::vector<uchar> zero(n, 0);
    for (int y = 0; y < bitmap.Height; ++y) {
        const int64_t need = int64_t(lineBytes) * (y + 1);
        for (int64_t have = produced.load(std::memory_order_acquire); have < need; have = produced.load(std::memory_order_acquire)) {
            if (have < 0)
                return false;
            produced.wait(have, std::memory_order_acquire);
        }
        uchar *line = stream + size_t(y) * lineBytes;
        const uchar *prior = y ? line - lineBytes + 1 : zero.data();
        if (!Unfilter<Bpp>(line + 1, prior, n, line[0]))
            return false;
        const uchar *in = line + 1;
        uchar *out = bitmap.Row(y);
        for (int x = 0; x < bitmap.Width; ++x, in += Bpp, out += Bpp) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            if constexpr (Bpp == 4)
                out[3] = in[3];
        }
    }
    return true;
}

// Inflates all image data into stream, publishing the bytes done; true when the stream ends
// exactly with the picture's last row and its checksum holds.
bool InflateRows(const std::vector<TIdat> &idat, uchar *stream, size_t total, std::atomic<int64_t> &produced)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    constexpr size_t Slice = size_t(256) << 10;
    size_t done = 0, next = 0;
    int r = Z_OK;
    uchar spare[16];
    while (r == Z_OK) {
        if (z.avail_in == 0) {
            if (next == idat.size())
                break;
            z.next_in = const_cast<Bytef *>(idat[next].Data);
            z.avail_in = idat[next].Size;
            ++next;
        }
        const bool full = done == total;
        z.next_out = full ? spare : stream + done;
        z.avail_out = full ? sizeof spare : uInt(std::min(Slice, total - done));
        const uInt before = z.avail_out;
        r = inflate(&z, Z_NO_FLUSH);
        if (full && z.avail_out != before) {
            r = Z_DATA_ERROR;   // more data than the picture holds
            break;
        }
        if (!full) {
            done += before - z.avail_out;
            produced.store(int64_t(done), std::memory_order_release);
            produced.notify_all();
        }
        if (r == Z_BUF_ERROR && z.avail_in == 0)
            r = Z_OK;   // the next chunk continues the stream
    }
    inflateEnd(&z);
    return r == Z_STREAM_END && done == total;
}

int DecodePngPlain(const uchar *data, size_t size, LBitmap &bitmap)
{
    int width = 0, height = 0, channels = 0;
    std::vector<TIdat> idat;
    if (!PlainChunks(data, size, width, height, channels, idat))
        return NotTaken;
    const size_t lineBytes = size_t(width) * size_t(channels) + 1;
    // Deflate packs at most about 1032 bytes into one, so data this short cannot hold the
    // picture: refuse before the picture's memory is taken.
    size_t packed = 0;
    for (const TIdat &chunk : idat)
        packed += chunk.Size;
    if (lineBytes * size_t(height) / 1100 > packed + 64)
        return LErrorDamaged;
    LBitmap staging;
    if (!LSizeAcceptable(int64_t(lineBytes), height) || LCreateBitmap(staging, int(lineBytes), height, 8, false) != LSuccess)
        return NotTaken;
    LBitmap result;
    if (CreateDecoded(result, width, height, channels * 8, false) != LSuccess)
        return NotTaken;
    const size_t total = lineBytes * size_t(height);
    std::atomic<int64_t> produced{0};
    bool rowsOk = false;
    auto finish = [&] {
        rowsOk = channels == 3 ? FinishRows<3>(staging.Bits(), lineBytes, result, produced)
                               : FinishRows<4>(staging.Bits(), lineBytes, result, produced);
    };
    // The rows are finished on a pool thread while the caller inflates; when the pool never
    // started that helper, the caller finishes them itself.
    LPoolHelpers helper(1, finish);
    const bool inflated = InflateRows(idat, staging.Bits(), total, produced);
    if (!inflated) {
        produced.store(-1, std::memory_order_release);
        produced.notify_all();
    }
    if (helper.Finish() == 1 && inflated)
        finish();
    if (!inflated || !rowsOk)
        return NotTaken;
    bitmap = std::move(result);
    return LSuccess;
}

// libpng takes a chunk's memory by its declared length before it reads the chunk, so every
// chunk up to IEND must lie inside the file before libpng sees it.
bool ChunksLieInsideTheFile(const uchar *data, size_t size)
{
    size_t at = 8;
    while (size >= 12 && at <= size - 12) {
        const uint32_t length = BigEndian32(data + at);
        if (length > size - at - 12)
            return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0)
            return true;
        at += size_t(length) + 12;
    }
    return false;
}

} // namespace

int DecodePng(const uchar *data, size_t size, LBitmap &bitmap)
{
    if (size < 8 || !ChunksLieInsideTheFile(data, size))
        return LErrorDamaged;
    if (const int r = DecodePngPlain(data, size, bitmap); r == LSuccess || r == LErrorDamaged)
        return r;
    TPngWork work;
    return DecodePngInto(data, size, bitmap, work);
}

namespace {

int EncodePngRows(const LBitmap *bitmap, int level, QByteArray &out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, IgnoreWarning);
    if (!png)
        return LErrorNoMemory;
    png_infop info = png_create_info_struct(png);
    std::vector<png_color> palette;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out.clear();
        return LErrorFileWrite;
    }
    png_set_write_fn(png, &out, WriteToArray, FlushNothing);
    png_set_compression_level(png, level);
    const int bits = bitmap->BitsPerPixel;
    const bool grey = bits == 8 && bitmap->Palette == LDefaultPalette(8);
    int type = PNG_COLOR_TYPE_RGB;
    if (bits == 32)
        type = PNG_COLOR_TYPE_RGB_ALPHA;
    else if (grey)
        type = PNG_COLOR_TYPE_GRAY;
    else if (bits <= 8)
        type = PNG_COLOR_TYPE_PALETTE;
    png_set_IHDR(png, info, png_uint_32(bitmap->Width), png_uint_32(bitmap->Height), bits <= 8 ? bits : 8, type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (type == PNG_COLOR_TYPE_PALETTE) {
        for (QRgb c : bitmap->Palette)
            palette.push_back(png_color{png_byte(qRed(c)), png_byte(qGreen(c)), png_byte(qBlue(c))});
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    }
    png_write_info(png, info);
    if (bits >= 24)
        png_set_bgr(png);
    for (int y = 0; y < bitmap->Height; ++y)
        png_write_row(png, bitmap->Row(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return LSuccess;
}

} // namespace

int EncodePng(const LBitmap &source, int level, QByteArray &out)
{
    if (source.BitsPerPixel != 16)
        return EncodePngRows(&source, level, out);
    // PNG has no 5-5-5 layout; the colours widen to 8 bits per channel without loss.
    LBitmap wide;
    const int r = LColorResBitmap(source, wide, 24);
    return r == LSuccess ? EncodePngRows(&wide, level, out) : r;
}
