// GIF through giflib: the first picture of the file; a transparent colour index gives a
// 32-bit picture with that colour clear.
#include "platform/imaging/CodecSupport.h"

#include <gif_lib.h>
#include <vector>

namespace {

// A read position over the caller's bytes, which are not copied. Pos never exceeds Size, so the
// subtraction in ReadGif cannot wrap.
struct TGifSource {
    const uchar *Data;
    size_t Size;
    size_t Pos;
};

int ReadGif(GifFileType *gif, GifByteType *out, int length)
{
    auto *s = static_cast<TGifSource *>(gif->UserData);
    // Near the end fewer bytes are given than asked for, and giflib takes the short count as a
    // read error. A negative length counts as 0.
    const size_t n = std::min(size_t(std::max(length, 0)), s->Size - s->Pos);
    std::memcpy(out, s->Data + s->Pos, n);
    s->Pos += n;
    return int(n);
}

int WriteGif(GifFileType *gif, const GifByteType *data, int length)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

// Closes the decoder on every way out of DecodeGif, including the early error returns. Gif stays
// null when opening failed.
struct TGifReader {
    GifFileType *Gif = nullptr;
    ~TGifReader()
    {
        int error = 0;
        if (Gif)
            DGifCloseFile(Gif, &error);
    }
};

} // namespace

// Walks the records up to the first picture and returns there, so later frames are not read. A
// transparent index counts only if its extension comes before that picture. Reaching the end
// without a picture is damage.
int DecodeGif(const uchar *data, size_t size, LBitmap &bitmap)
{
    TGifSource source{data, size, 0};
    int error = 0;
    TGifReader reader;
    reader.Gif = DGifOpen(&source, ReadGif, &error);
    GifFileType *gif = reader.Gif;
    if (!gif)
        return LErrorDamaged;
    // No pixel index is negative, so -1 stands for no transparency.
    int transparent = -1;
    GifRecordType record;
    do {
        if (DGifGetRecordType(gif, &record) == GIF_ERROR)
            return LErrorDamaged;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType *ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR)
                return LErrorDamaged;
            // The first byte is the block's length, bit 0 of the second says whether a transparent
            // index is given, and the index itself is the fifth byte.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4 && (ext[1] & 1))
                transparent = ext[4];
            // The remaining sub-blocks must be read through, or the next record would be looked
            // for in the middle of this extension.
            while (ext) {
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR)
                    return LErrorDamaged;
            }
        } else if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR)
                return LErrorDamaged;
            const int w = gif->Image.Width, h = gif->Image.Height;
            if (!LSizeAcceptable(w, h))
                return LErrorTooLarge;
            // LZW cannot pack more than about 4,000 pixels into one byte.
            if (int64_t(w) * h > int64_t(size) * 4096)
                return LErrorDamaged;
            // The picture's own colours go before those shared by the whole file.
            ColorMapObject *map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
            if (!map)
                return LErrorDamaged;
            LBitmap indexed;
            int r = CreateDecoded(indexed, w, h, 8);
            if (r != LSuccess)
                return r;
            // All 256 entries are set, so an index beyond a short colour map comes out black
            // instead of keeping an earlier palette colour.
            for (int i = 0; i < 256; ++i) {
                const GifColorType c = i < map->ColorCount ? map->Colors[i] : GifColorType{0, 0, 0};
                indexed.Palette[i] = qRgb(c.Red, c.Green, c.Blue);
            }
            if (gif->Image.Interlace) {
                // Interlaced rows arrive in four passes and are written straight to their final
                // places. With 10 rows the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
                static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
                for (int pass = 0; pass < 4; ++pass)
                    for (int y = start[pass]; y < h; y += step[pass])
                        if (DGifGetLine(gif, indexed.Row(y), w) == GIF_ERROR)
                            return LErrorDamaged;
            } else {
                for (int y = 0; y < h; ++y)
                    if (DGifGetLine(gif, indexed.Row(y), w) == GIF_ERROR)
                        return LErrorDamaged;
            }
            if (transparent < 0) {
                bitmap = std::move(indexed);
                return LSuccess;
            }
            r = CreateDecoded(bitmap, w, h, 32);
            if (r != LSuccess)
                return r;
            // The clear pixels keep their colour and lose only alpha; all others become opaque.
            for (int y = 0; y < h; ++y) {
                const uchar *in = indexed.Row(y);
                auto *out = reinterpret_cast<uint32_t *>(bitmap.Row(y));
                for (int x = 0; x < w; ++x)
                    out[x] = in[x] == transparent ? (indexed.Palette[in[x]] & 0xFFFFFFu) : (indexed.Palette[in[x]] | 0xFF000000u);
            }
            return LSuccess;
        }
    } while (record != TERMINATE_RECORD_TYPE);
    return LErrorDamaged;
}

int EncodeGif(const LBitmap &bitmap, QByteArray &out)
{
    const int bits = bitmap.BitsPerPixel;
    if (bits > 8)
        return LErrorUnsupported;
    const int colours = 1 << bits;
    // The map always has a full power of two of entries, as giflib requires: 2, 16 or 256. Colours
    // the palette lacks become black.
    std::vector<GifColorType> entries(size_t(std::max(colours, 2)));
    for (int i = 0; i < colours; ++i) {
        const QRgb c = i < bitmap.Palette.size() ? bitmap.Palette[i] : 0;
        entries[size_t(i)] = GifColorType{GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))};
    }
    ColorMapObject *map = GifMakeMapObject(std::max(colours, 2), entries.data());
    int error = 0;
    GifFileType *gif = EGifOpen(&out, WriteGif, &error);
    if (!gif || !map) {
        GifFreeMapObject(map);
        return LErrorFileWrite;
    }
    // The picture passes no colour map of its own and so uses the one of the screen, which must be
    // written first.
    bool ok = EGifPutScreenDesc(gif, bitmap.Width, bitmap.Height, std::max(bits, 1), 0, map) != GIF_ERROR
        && EGifPutImageDesc(gif, 0, 0, bitmap.Width, bitmap.Height, false, nullptr) != GIF_ERROR;
    std::vector<GifPixelType> row(static_cast<size_t>(bitmap.Width));
    for (int y = 0; ok && y < bitmap.Height; ++y) {
        const uchar *in = bitmap.Row(y);
        // giflib takes one index per byte, so packed pixels are spread out, the leftmost from the
        // high bits: at 4 bits the byte 0x5A gives 5, then 10.
        for (int x = 0; x < bitmap.Width; ++x)
            row[size_t(x)] = bits == 8 ? in[x] : bits == 4 ? ((x & 1) ? in[x >> 1] & 15 : in[x >> 1] >> 4)
                                                           : (in[x >> 3] >> (7 - (x & 7))) & 1;
        ok = EGifPutLine(gif, row.data(), bitmap.Width) != GIF_ERROR;
    }
    // Closing stands before the && so that it runs even after a failed row, since it also releases
    // the encoder. It writes the trailer, so its own failure counts too.
    ok = EGifCloseFile(gif, &error) != GIF_ERROR && ok;
    // giflib made its own copy of the map for the screen, so this one is still ours to free.
    GifFreeMapObject(map);
    return ok ? LSuccess : LErrorFileWrite;
}
