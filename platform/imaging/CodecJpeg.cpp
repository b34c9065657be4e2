// JPEG through libjpeg-turbo. A damaged file must end in an error, never in libjpeg's default
// exit(), so the error manager jumps back to the caller.
#include "platform/imaging/CodecSupport.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
#include <limits>
#include <new>
#include <vector>

namespace {

struct TJpegError {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
    bool EndedEarly = false;
};

void OnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<TJpegError *>(info->err)->Jump, 1);
}

// A file that ends inside the picture, or whose coded data are corrupt, is only a warning to
// libjpeg, which pads the rest with grey; here it is a damaged file. Bytes left over before the
// closing EOI marker leave every pixel decoded and stay a warning.
void OnJpegMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    switch (info->err->msg_code) {
    case JWRN_EXTRANEOUS_DATA:
        if (info->err->msg_parm.i[1] == 0xD9)
            return;
        break;
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
        break;
    default:
        return;
    }
    reinterpret_cast<TJpegError *>(info->err)->EndedEarly = true;
}

// Whether size bytes can hold the picture at the best ratio of its coding: a Huffman-coded
// scan spends at least one bit on every 8 x 8 block of its first component, so a byte holds at
// most 512 pixels. Arithmetic coding can go further; it is held to 16 times that.
bool DataCanHoldPicture(const jpeg_decompress_struct &info, size_t size)
{
    const double blocks = std::ceil(info.image_width / 8.0) * std::ceil(info.image_height / 8.0);
    const double perByte = info.arith_code ? 8 * 16 : 8;
    return double(size) * perByte >= blocks;
}

void InstallErrors(TJpegError &error)
{
    jpeg_std_error(&error.Manager);
    error.Manager.error_exit = OnJpegError;
    error.Manager.emit_message = OnJpegMessage;
}

// The libjpeg quality from which colour is not subsampled.
constexpr int JpegFullChromaQuality = 95;

// Coded bytes go straight into the caller's array, doubled as it fills: the memory destination
// of libjpeg grows its own buffer by fresh copies, and its result had to be copied once more.
// Large arrays grow and shrink in place (the allocator remaps them).
struct TJpegArrayDestination {
    jpeg_destination_mgr Manager;
    QByteArray *Out;
};

constexpr qsizetype JpegFirstOutputBytes = 64 * 1024;

TJpegArrayDestination &DestinationOf(j_compress_ptr info)
{
    return *reinterpret_cast<TJpegArrayDestination *>(info->dest);
}

// Resizes the array; no exception may cross libjpeg's frames, so a failure is its error.
void ResizeOutput(j_compress_ptr info, QByteArray &out, qsizetype size)
{
    bool resized = true;
    try {
        out.resize(size);
    } catch (const std::bad_alloc &) {
        resized = false;
    }
    if (!resized)
        ERREXIT(info, JERR_OUT_OF_MEMORY);
}

void StartArrayOutput(j_compress_ptr info)
{
    QByteArray &out = *DestinationOf(info).Out;
    ResizeOutput(info, out, JpegFirstOutputBytes);
    info->dest->next_output_byte = reinterpret_cast<JOCTET *>(out.data());
    info->dest->free_in_buffer = size_t(out.size());
}

boolean GrowArrayOutput(j_compress_ptr info)
{
    QByteArray &out = *DestinationOf(info).Out;
    const qsizetype used = out.size();   // libjpeg asks only when the whole array is full
    if (used > std::numeric_limits<qsizetype>::max() / 2)
        ERREXIT(info, JERR_OUT_OF_MEMORY);
    ResizeOutput(info, out, used * 2);
    info->dest->next_output_byte = reinterpret_cast<JOCTET *>(out.data() + used);
    info->dest->free_in_buffer = size_t(out.size() - used);
    return TRUE;
}

void EndArrayOutput(j_compress_ptr info)
{
    QByteArray &out = *DestinationOf(info).Out;
    out.resize(out.size() - qsizetype(info->dest->free_in_buffer));
    try {
        out.squeeze();
    } catch (const std::bad_alloc &) {
        // The bytes are whole; only the spare room stays.
    }
}

} // namespace

// The row buffer lives in the caller's frame: after libjpeg's long jump the decoding frame's
// locals can no longer be trusted.
static int DecodeJpegInto(const uchar *data, size_t size, LBitmap &bitmap, std::vector<uchar> &cmykRow, int boxWidth,
                          int boxHeight)
{
    jpeg_decompress_struct info;
    TJpegError error;
    InstallErrors(error);
    info.err = &error.Manager;
    // Everything that must be released after a jump lives outside the jumping frame.
    LBitmap *target = &bitmap;
    if (setjmp(error.Jump)) {
        jpeg_destroy_decompress(&info);
        LFreeBitmap(*target);
        return LErrorDamaged;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = size_t(1) << 30;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return LErrorDamaged;
    }
    if (!LSizeAcceptable(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return LErrorTooLarge;
    }
    if (!DataCanHoldPicture(info, size)) {
        jpeg_destroy_decompress(&info);
        return LErrorDamaged;
    }
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    info.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)
        info.out_color_space = JCS_CMYK;
    const bool cmyk = info.out_color_space == JCS_CMYK;
    info.scale_num = 1;
    info.scale_denom = JDIMENSION(JpegScaleForBox(info.image_width, info.image_height, boxWidth, boxHeight));
    jpeg_calc_output_dimensions(&info);
    if (CreateDecoded(*target, info.output_width, info.output_height, grey ? 8 : 24, false) != LSuccess) {
        jpeg_destroy_decompress(&info);
        return LErrorNoMemory;
    }
    jpeg_start_decompress(&info);
    cmykRow.resize(cmyk ? size_t(info.output_width) * 4 : 0);
    while (info.output_scanline < info.output_height) {
        const int y = int(info.output_scanline);
        if (cmyk) {
            JSAMPROW row = cmykRow.data();
            jpeg_read_scanlines(&info, &row, 1);
            uchar *out = target->Row(y);
            // Adobe writes inverted CMYK; the common readers take it that way.
            for (JDIMENSION x = 0; x < info.output_width; ++x) {
                const int c = cmykRow[4 * x], m = cmykRow[4 * x + 1], ye = cmykRow[4 * x + 2], k = cmykRow[4 * x + 3];
                out[3 * x] = uchar(ye * k / 255);
                out[3 * x + 1] = uchar(m * k / 255);
                out[3 * x + 2] = uchar(c * k / 255);
            }
            continue;
        }
        JSAMPROW rows[16];
        const int n = std::min<int>(16, int(info.output_height - info.output_scanline));
        for (int i = 0; i < n; ++i)
            rows[i] = target->Row(y + i);
        jpeg_read_scanlines(&info, rows, JDIMENSION(n));
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (error.EndedEarly) {
        LFreeBitmap(*target);
        return LErrorDamaged;
    }
    return LSuccess;
}

int DecodeJpeg(const uchar *data, size_t size, LBitmap &bitmap)
{
    std::vector<uchar> cmykRow;
    return DecodeJpegInto(data, size, bitmap, cmykRow, 0, 0);
}

int JpegScaleForBox(unsigned width, unsigned height, int boxWidth, int boxHeight)
{
    if (boxWidth <= 0 || boxHeight <= 0)
        return 1;
    // The picture is fitted by its binding side; it stays larger than the box on that side,
    // so the fitting still shrinks it (and a picture no larger than the box stays whole).
    const double ratio = std::max(double(width) / boxWidth, double(height) / boxHeight);
    for (int denominator = 8; denominator > 1; denominator /= 2)
        if (ratio > denominator)
            return denominator;
    return 1;
}

int DecodeJpegForBox(const uchar *data, size_t size, LBitmap &bitmap, int boxWidth, int boxHeight)
{
    std::vector<uchar> cmykRow;
    return DecodeJpegInto(data, size, bitmap, cmykRow, boxWidth, boxHeight);
}

int EncodeJpeg(const LBitmap &bitmap, int libjpegQuality, QByteArray &out)
{
    if (bitmap.BitsPerPixel != 8 && bitmap.BitsPerPixel != 24 && bitmap.BitsPerPixel != 32)
        return LErrorUnsupported;
    // An 8-bit picture with a colour palette is written as its grey values.
    std::vector<uchar> greyOf(256);
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < bitmap.Palette.size() ? bitmap.Palette[i] : qRgb(i, i, i);
        greyOf[size_t(i)] = uchar((qRed(c) * 77 + qGreen(c) * 150 + qBlue(c) * 29 + 128) >> 8);
    }
    if (bitmap.BitsPerPixel == 8 && bitmap.Palette == LDefaultPalette(8))
        for (int i = 0; i < 256; ++i)
            greyOf[size_t(i)] = uchar(i);
    jpeg_compress_struct info;
    TJpegError error;
    InstallErrors(error);
    info.err = &error.Manager;
    TJpegArrayDestination destination{{}, &out};
    destination.Manager.init_destination = StartArrayOutput;
    destination.Manager.empty_output_buffer = GrowArrayOutput;
    destination.Manager.term_destination = EndArrayOutput;
    std::vector<uchar> row(bitmap.BitsPerPixel == 8 ? size_t(bitmap.Width) : 0);
    if (setjmp(error.Jump)) {
        jpeg_destroy_compress(&info);
        out.clear();
        return LErrorFileWrite;
    }
    jpeg_create_compress(&info);
    info.dest = &destination.Manager;
    info.image_width = JDIMENSION(bitmap.Width);
    info.image_height = JDIMENSION(bitmap.Height);
    if (bitmap.BitsPerPixel == 8) {
        info.input_components = 1;
        info.in_color_space = JCS_GRAYSCALE;
    } else {
        info.input_components = bitmap.BitsPerPixel / 8;
        info.in_color_space = bitmap.BitsPerPixel == 24 ? JCS_EXT_BGR : JCS_EXT_BGRX;
    }
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, libjpegQuality, TRUE);
    // At the top qualities colour is kept at full resolution (4:4:4); below, chroma is halved
    // both ways (4:2:0) as usual.
    if (libjpegQuality >= JpegFullChromaQuality && info.num_components == 3)
        for (int c = 0; c < 3; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        JSAMPROW p;
        if (bitmap.BitsPerPixel == 8) {
            const uchar *in = bitmap.Row(y);
            for (int x = 0; x < bitmap.Width; ++x)
                row[size_t(x)] = greyOf[in[x]];
            p = row.data();
        } else {
            p = const_cast<uchar *>(bitmap.Row(y));
        }
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return LSuccess;
}
