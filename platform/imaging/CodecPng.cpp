// PNG through libpng; errors jump back out of libpng and become a failed load or save.
#include "platform/imaging/BitmapDepth.h"
#include "platform/imaging/CodecSupport.h"

#include <png.h>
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
    png_set_chunk_malloc_max(png, 64u << 20);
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

int DecodePng(const uchar *data, size_t size, LBitmap &bitmap)
{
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
