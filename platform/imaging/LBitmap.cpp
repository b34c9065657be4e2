/*
 * Owns the pixel memory of bitmaps and the basic operations on it. LInitBitmap sets the
 * description, LAllocateBitmap gets memory for it, and LCreateBitmap does both and clears. Large
 * buffers circulate through one process-wide cache guarded by a mutex: the buffer's deleter puts
 * them in, and AllocateBlock looks there before asking the system. Code that gives up or replaces
 * pixels must end the attached region first. The rest reads and writes rows, resolves pixel
 * colours and converts to and from QImage.
 */
#include "platform/imaging/LBitmap.h"
#include "platform/imaging/BitmapRegion.h"
#include "platform/imaging/ParallelRows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <mutex>

namespace {

// Large pictures come and go in pairs (decode, convert, turn), and a document's layers together
// (a resize makes them all anew): the last large blocks freed are kept for the next allocations,
// which spares the system the mapping, page faults and zeroing of a fresh block each time. The
// last two are kept whatever their size, two more while those add at most ExtraKept bytes.
constexpr size_t LargeBlock = size_t(8) << 20;
// Also the unit large sizes are rounded to, so that pictures of nearly equal size can share a
// cached block.
constexpr size_t BlockAlignment = size_t(2) << 20;
constexpr int KeptBlocks = 4;
constexpr size_t ExtraKept = size_t(128) << 20;

// Entries 0 to Count - 1 are packed without gaps and owned by the cache. The methods don't lock,
// so callers must hold Lock around them.
struct TBlockCache {
    std::mutex Lock;
    int Count = 0;
    uchar *Blocks[KeptBlocks] = {};   // the oldest first
    size_t Sizes[KeptBlocks] = {};

    // Takes block i out of the cache, the newer ones moving down, and hands it over.
    uchar *Remove(int i)
    {
        uchar *p = Blocks[i];
        for (int j = i + 1; j < Count; ++j)
            Blocks[j - 1] = Blocks[j], Sizes[j - 1] = Sizes[j];
        // The slot past the new end keeps its old pointer, so only indexes below Count may be
        // read.
        --Count;
        return p;
    }
    void DropOldest() { std::free(Remove(0)); }
    size_t BeyondTheLastTwo() const
    {
        size_t bytes = 0;
        // With four blocks this adds Sizes[0] and Sizes[1]; with two or fewer the loop does not
        // run and the sum is 0.
        for (int i = 0; i < Count - 2; ++i)
            bytes += Sizes[i];
        return bytes;
    }
};

TBlockCache &Cache()
{
    static TBlockCache *cache = new TBlockCache;   // outlives every static bitmap
    return *cache;
}

// Only an exact size matches, and the newest is tried first. The block still holds the pixels of
// its former bitmap, so whoever needs zeros must clear it.
uchar *TakeCachedBlock(size_t size)
{
    TBlockCache &cache = Cache();
    std::lock_guard guard(cache.Lock);
    for (int i = cache.Count - 1; i >= 0; --i)
        if (cache.Sizes[i] == size)
            return cache.Remove(i);
    return nullptr;
}

bool KeepBlock(uchar *p, size_t size)
{
    TBlockCache &cache = Cache();
    std::lock_guard guard(cache.Lock);
    // A full cache has no free slot at index Count, so the oldest block goes before the new one is
    // stored.
    if (cache.Count == KeptBlocks)
        cache.DropOldest();
    cache.Blocks[cache.Count] = p;
    cache.Sizes[cache.Count] = size;
    ++cache.Count;
    // With blocks of 60, 100, 96 and 96 MB, oldest first, the first two add up to 160 MB. Dropping
    // the 60 leaves 100, which is within the limit, so three stay.
    while (cache.Count > 2 && cache.BeyondTheLastTwo() > ExtraKept)
        cache.DropOldest();
    return true;
}

// The size must already be a multiple of the alignment used here, 64 bytes or 2 MB, as
// LAllocateBitmap rounds it. Returns null when memory runs out.
uchar *AllocateBlock(size_t size)
{
    if (size < LargeBlock)
        return static_cast<uchar *>(std::aligned_alloc(64, size));
    if (uchar *p = TakeCachedBlock(size))
        return p;
    // No huge pages asked for: on virtual machines that hand freed memory back to their host,
    // fresh huge pages come mostly from the returned memory and were cleared at 0.1 GB/s in
    // phases (a 96 MB layer then took a second instead of 15 ms), where small pages kept
    // 1 GB/s and more; the cache above spares most large blocks their first touch anyway.
    return static_cast<uchar *>(std::aligned_alloc(BlockAlignment, size));
}

// A bitmap whose pixels are about to be freed or replaced (LFreeBitmap, LInitBitmap, moving
// into it or out of it, destruction) ends the region kept beside it. Freed large blocks are
// handed out again, so the region would otherwise pass to the next bitmap built in the same
// place.
void Released(LBitmap &bitmap) { LFreeBitmapRgn(bitmap); }

} // namespace

LBitmap::LBitmap(LBitmap &&other) noexcept
    : Width(other.Width), Height(other.Height), BitsPerPixel(other.BitsPerPixel), BytesPerLine(other.BytesPerLine),
      Order(other.Order), ViewPerspective(other.ViewPerspective), Palette(std::move(other.Palette)),
      Buffer(std::move(other.Buffer))
{
    // The pixels now belong to the new object, so the source loses its region and then its
    // description, leaving it an empty handle. The deleter moves along with the buffer and keeps
    // the block's size with its pointer.
    Released(other);
    other.Width = other.Height = other.BitsPerPixel = other.BytesPerLine = 0;
    other.ViewPerspective = LTopLeft;
}

LBitmap &LBitmap::operator=(LBitmap &&other) noexcept
{
    if (this == &other)
        return *this;
    // Both regions end before the buffers change hands. Assigning Buffer below then frees this
    // bitmap's old block through its own deleter, which may put it in the cache.
    Released(*this);
    Released(other);
    Width = other.Width;
    Height = other.Height;
    BitsPerPixel = other.BitsPerPixel;
    BytesPerLine = other.BytesPerLine;
    Order = other.Order;
    ViewPerspective = other.ViewPerspective;
    Palette = std::move(other.Palette);
    Buffer = std::move(other.Buffer);
    other.Width = other.Height = other.BitsPerPixel = other.BytesPerLine = 0;
    other.ViewPerspective = LTopLeft;
    return *this;
}

LBitmap::~LBitmap()
{
    if (Buffer)
        Released(*this);
}

// Size decides where the block goes: large ones to the cache, small ones and those marked 0 by
// LReleaseBitmap straight back to the system.
void LBitmap::TFreeBuffer::operator()(uchar *p) const
{
    if (p && Size >= LargeBlock && KeepBlock(p, Size))
        return;
    std::free(p);
}

int LBytesPerLine(int width, int bitsPerPixel)
{
    // Rounds the bits up to whole 32-bit words, in 64 bits so the product can't overflow. Five
    // pixels at 24 bits are 120 bits, giving 4 words or 16 bytes, one of them padding.
    return int(((int64_t(width) * bitsPerPixel + 31) / 32) * 4);
}

bool LIsValidDepth(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1: case 4: case 8: case 16: case 24: case 32: return true;
    default: return false;
    }
}

bool LSizeAcceptable(int64_t width, int64_t height)
{
    return PictureSizeAcceptable(width, height);
}

int LInitBitmap(LBitmap &bitmap, int width, int height, int bitsPerPixel)
{
    // Freed first, so a refused size or depth leaves an empty handle.
    LFreeBitmap(bitmap);
    if (width == 0 && height == 0 && bitsPerPixel == 0)
        return LSuccess;
    if (width < 0 || height < 0 || !LIsValidDepth(bitsPerPixel))
        return LErrorInvalidArgument;
    if ((width || height) && !LSizeAcceptable(width, height))
        return LErrorTooLarge;
    bitmap.Width = width;
    bitmap.Height = height;
    bitmap.BitsPerPixel = bitsPerPixel;
    bitmap.BytesPerLine = LBytesPerLine(width, bitsPerPixel);
    if (bitsPerPixel <= 8)
        bitmap.Palette = LDefaultPalette(bitsPerPixel);
    return LSuccess;
}

// Any old pixels are dropped before the checks. On failure the description stays but there is no
// buffer; LCreateBitmap clears the description as well.
int LAllocateBitmap(LBitmap &bitmap)
{
    if (bitmap.Buffer)
        Released(bitmap);
    bitmap.Buffer.reset();
    if (!LSizeAcceptable(bitmap.Width, bitmap.Height) || !LIsValidDepth(bitmap.BitsPerPixel))
        return LErrorInvalidArgument;
    // Computed again because the fields are public and may have changed since LInitBitmap.
    bitmap.BytesPerLine = LBytesPerLine(bitmap.Width, bitmap.BitsPerPixel);
    // A 100 x 100 picture at 24 bits needs 30000 bytes and gets 30016. One of 4000 x 3000 needs
    // 36000000, passes the large limit and is rounded up to 18 units of 2 MB, 37748736 bytes.
    size_t size = (bitmap.DataSize() + 63) & ~size_t(63);
    if (size >= LargeBlock)
        size = (size + BlockAlignment - 1) & ~(BlockAlignment - 1);
    uchar *p = AllocateBlock(size);
    if (!p)
        return LErrorNoMemory;
    bitmap.Buffer = std::unique_ptr<uchar, LBitmap::TFreeBuffer>(p, LBitmap::TFreeBuffer(size));
    bitmap.ViewPerspective = LTopLeft;
    // A palette of the right length set before allocation survives; one of another length is
    // replaced by the default.
    if (bitmap.BitsPerPixel <= 8 && bitmap.Palette.size() != (1 << bitmap.BitsPerPixel))
        bitmap.Palette = LDefaultPalette(bitmap.BitsPerPixel);
    return LSuccess;
}

int LCreateBitmap(LBitmap &bitmap, int width, int height, int bitsPerPixel, bool clear)
{
    int r = LInitBitmap(bitmap, width, height, bitsPerPixel);
    if (r != LSuccess)
        return r;
    r = LAllocateBitmap(bitmap);
    if (r != LSuccess) {
        LFreeBitmap(bitmap);
        return r;
    }
    if (clear) {
        std::memset(bitmap.Bits(), 0, bitmap.DataSize());
        return LSuccess;
    }
    // Bytes that hold pixels in each row: 15 of 16 for five pixels at 24 bits. The remainder is
    // cleared because a recycled block would otherwise carry an older picture's bytes in its
    // padding.
    const size_t used = size_t((int64_t(width) * bitsPerPixel + 7) / 8);
    if (used < size_t(bitmap.BytesPerLine))
        for (int y = 0; y < height; ++y)
            std::memset(bitmap.Row(y) + used, 0, size_t(bitmap.BytesPerLine) - used);
    return LSuccess;
}

void LFreeBitmap(LBitmap &bitmap)
{
    Released(bitmap);
    bitmap.Buffer.reset();
    bitmap.Width = bitmap.Height = bitmap.BitsPerPixel = bitmap.BytesPerLine = 0;
    bitmap.ViewPerspective = LTopLeft;
    bitmap.Palette.clear();
}

void LReleaseBitmap(LBitmap &bitmap)
{
    // The mark lasts only for this buffer, since LAllocateBitmap installs a new deleter with the
    // new size.
    bitmap.Buffer.get_deleter().Size = 0;   // below the sizes the block cache keeps
    LFreeBitmap(bitmap);
}

int LCopyBitmap(LBitmap &destination, const LBitmap &source)
{
    if (&destination == &source)
        return LSuccess;
    if (!source.IsAllocated()) {
        LFreeBitmap(destination);
        return LErrorNoBitmap;
    }
    // Built aside, so a failed allocation leaves the destination as it was. A source without
    // pixels, in contrast, empties it.
    LBitmap copy;
    int r = LInitBitmap(copy, source.Width, source.Height, source.BitsPerPixel);
    if (r == LSuccess)
        r = LAllocateBitmap(copy);
    if (r != LSuccess)
        return r;
    copy.Palette = source.Palette;
    // Copies all rows at once, which needs the source's BytesPerLine to be the value LBytesPerLine
    // gives for its width and depth.
    std::memcpy(copy.Bits(), source.Bits(), source.DataSize());
    destination = std::move(copy);
    return LSuccess;
}

// Turns a pixel position into a byte offset and cuts bytes to what remains of the row, padding
// included. Below 8 bits the offset is that of the byte containing the pixel: x = 5 at 4 bits
// gives 20 / 8 = 2, the byte shared with pixel 4.
static bool RowRange(const LBitmap &bitmap, int y, int x, size_t &bytes, size_t &offset)
{
    if (!bitmap.IsAllocated() || y < 0 || y >= bitmap.Height || x < 0 || x >= bitmap.Width)
        return false;
    offset = size_t(int64_t(x) * bitmap.BitsPerPixel / 8);
    if (offset >= size_t(bitmap.BytesPerLine))
        return false;
    bytes = std::min(bytes, size_t(bitmap.BytesPerLine) - offset);
    return true;
}

int LGetBitmapRow(const LBitmap &bitmap, uchar *buffer, int y, size_t bytes)
{
    return LGetBitmapRowCol(bitmap, buffer, y, 0, bytes);
}

int LPutBitmapRow(LBitmap &bitmap, const uchar *buffer, int y, size_t bytes)
{
    return LPutBitmapRowCol(bitmap, buffer, y, 0, bytes);
}

// A request longer than the row is shortened and still reported as success, so the caller isn't
// told how many bytes were copied.
int LGetBitmapRowCol(const LBitmap &bitmap, uchar *buffer, int y, int x, size_t bytes)
{
    size_t offset = 0;
    if (!buffer || !RowRange(bitmap, y, x, bytes, offset))
        return LErrorInvalidArgument;
    std::memcpy(buffer, bitmap.Row(y) + offset, bytes);
    return LSuccess;
}

int LPutBitmapRowCol(LBitmap &bitmap, const uchar *buffer, int y, int x, size_t bytes)
{
    size_t offset = 0;
    if (!buffer || !RowRange(bitmap, y, x, bytes, offset))
        return LErrorInvalidArgument;
    std::memcpy(bitmap.Row(y) + offset, buffer, bytes);
    return LSuccess;
}

QRgb LPixelColor(const LBitmap &bitmap, int x, int y)
{
    if (!bitmap.IsAllocated() || x < 0 || y < 0 || x >= bitmap.Width || y >= bitmap.Height)
        return 0;
    const uchar *row = bitmap.Row(y);
    // An index beyond the palette gives opaque black instead of reading outside the list.
    auto fromPalette = [&](int index) {
        return index < bitmap.Palette.size() ? (bitmap.Palette[index] | 0xFF000000u) : 0xFF000000u;
    };
    switch (bitmap.BitsPerPixel) {
    // The leftmost pixel sits in the highest bit: x = 10 is in byte 1, shifted right by 5.
    case 1: return fromPalette((row[x >> 3] >> (7 - (x & 7))) & 1);
    case 4: return fromPalette((x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4);
    case 8: return fromPalette(row[x]);
    case 16: {
        const int v = row[2 * x] | row[2 * x + 1] << 8;
        const int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        // Repeating the top three bits below the five stretches 0..31 over the full 0..255: 31
        // becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132. The top bit of the 16 is ignored.
        return qRgb(r << 3 | r >> 2, g << 3 | g >> 2, b << 3 | b >> 2);
    }
    case 24: return qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    case 32: return qRgba(row[4 * x + 2], row[4 * x + 1], row[4 * x], row[4 * x + 3]);
    default: return 0;
    }
}

// Gives 2, 16 or 256 entries, the exact lengths LAllocateBitmap checks for, and an empty list for
// deeper pixels. At 8 bits the palette is a grey ramp, so an index equals its brightness.
QList<QRgb> LDefaultPalette(int bitsPerPixel)
{
    QList<QRgb> palette;
    switch (bitsPerPixel) {
    case 1:
        palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
        break;
    case 4:
        palette = {qRgb(0, 0, 0), qRgb(128, 0, 0), qRgb(0, 128, 0), qRgb(128, 128, 0),
                   qRgb(0, 0, 128), qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
                   qRgb(128, 128, 128), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(255, 255, 0),
                   qRgb(0, 0, 255), qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
        break;
    case 8:
        palette.reserve(256);
        for (int i = 0; i < 256; ++i)
            palette.append(qRgb(i, i, i));
        break;
    default:
        break;
    }
    return palette;
}

// Picks the QImage formats whose memory layout equals the bitmap's, so the rows can be shared
// unconverted.
static QImage::Format WrapFormat(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1: return QImage::Format_Mono;
    case 8: return QImage::Format_Indexed8;
    case 16: return QImage::Format_RGB555;
    case 24: return QImage::Format_BGR888;
    case 32: return QImage::Format_ARGB32;
    default: return QImage::Format_Invalid;
    }
}

// A const bitmap gives a read-only image over its bits (QImage's constructor for const bits).
template <typename TBitmap>
static QImage WrapBits(TBitmap &bitmap)
{
    const QImage::Format format = WrapFormat(bitmap.BitsPerPixel);
    if (!bitmap.IsAllocated() || format == QImage::Format_Invalid)
        return {};
    // The image borrows the pixels and does not own them, so it must not be used after the bitmap
    // frees, moves or reallocates its buffer.
    QImage image(bitmap.Bits(), bitmap.Width, bitmap.Height, bitmap.BytesPerLine, format);
    if (bitmap.BitsPerPixel <= 8)
        image.setColorTable(bitmap.Palette);
    return image;
}

QImage LBitmap::WrapImage() { return WrapBits(*this); }

QImage LBitmap::WrapImage() const { return WrapBits(*this); }

QImage LToImage(const LBitmap &bitmap)
{
    if (!bitmap.IsAllocated())
        return {};
    // The wrapper only borrows the pixels; copy() makes an image that can outlive the bitmap.
    // Other depths go pixel by pixel through LPixelColor, which also covers 4 bits.
    if (bitmap.BitsPerPixel == 32)
        return bitmap.WrapImage().copy();
    QImage image(bitmap.Width, bitmap.Height, QImage::Format_RGB32);
    for (int y = 0; y < bitmap.Height; ++y) {
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < bitmap.Width; ++x)
            out[x] = LPixelColor(bitmap, x, y);
    }
    return image;
}

int LFromImage(LBitmap &bitmap, const QImage &image)
{
    if (image.isNull())
        return LErrorInvalidArgument;
    const bool alpha = image.hasAlphaChannel();
    // Both target formats match the bitmap's byte order, so the rows can then be copied as raw
    // bytes.
    const QImage source = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_BGR888);
    LBitmap result;
    int r = LCreateBitmap(result, source.width(), source.height(), alpha ? 32 : 24);
    if (r != LSuccess)
        return r;
    const size_t bytes = size_t(source.width()) * (alpha ? 4 : 3);
    // Copied row by row because the image's rows may be padded differently; the bitmap's own
    // padding stays zero.
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(result.Row(y), source.constScanLine(y), bytes);
    bitmap = std::move(result);
    return LSuccess;
}
