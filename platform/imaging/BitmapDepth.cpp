#include "platform/imaging/BitmapDepth.h"

#include <QHash>
#include <algorithm>
#include <cstring>
#include <vector>

void LReadRowArgb(const LBitmap &bitmap, int y, QRgb *out)
{
    const uchar *row = bitmap.Row(y);
    const int w = bitmap.Width;
    switch (bitmap.BitsPerPixel) {
    case 24:
        for (int x = 0; x < w; ++x, row += 3)
            out[x] = 0xFF000000u | uint32_t(row[2]) << 16 | uint32_t(row[1]) << 8 | row[0];
        return;
    case 32:
        std::memcpy(out, row, size_t(w) * 4);
        return;
    default:
        for (int x = 0; x < w; ++x)
            out[x] = LPixelColor(bitmap, x, y);
    }
}

void LWriteRowArgb(LBitmap &bitmap, int y, const QRgb *in)
{
    uchar *row = bitmap.Row(y);
    const int w = bitmap.Width;
    switch (bitmap.BitsPerPixel) {
    case 16:
        for (int x = 0; x < w; ++x) {
            const uint32_t c = in[x];
            const int v = int((c >> 19) & 31) << 10 | int((c >> 11) & 31) << 5 | int((c >> 3) & 31);
            row[2 * x] = uchar(v);
            row[2 * x + 1] = uchar(v >> 8);
        }
        break;
    case 24:
        for (int x = 0; x < w; ++x, row += 3) {
            row[0] = uchar(in[x]);
            row[1] = uchar(in[x] >> 8);
            row[2] = uchar(in[x] >> 16);
        }
        break;
    case 32:
        std::memcpy(row, in, size_t(w) * 4);
        break;
    default:
        break;
    }
}

namespace {

// Maps colours to palette indexes: exact when the picture's colours fit, else a fixed palette.
struct TPaletteMapper {
    QList<QRgb> Palette;
    QHash<QRgb, int> Exact;
    std::vector<uchar> Cube;   // 32x32x32 lookup for the fixed palettes
    int Bits = 8;

    int Index(QRgb c)
    {
        c |= 0xFF000000u;
        if (!Exact.isEmpty()) {
            const auto it = Exact.constFind(c);
            if (it != Exact.constEnd())
                return it.value();
        }
        if (Bits == 1)
            return (qRed(c) * 77 + qGreen(c) * 151 + qBlue(c) * 28) >= 128 * 256 ? 1 : 0;
        return Cube[(qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | (qBlue(c) >> 3)];
    }
};

int Nearest(const QList<QRgb> &palette, int r, int g, int b)
{
    int best = 0, bestDistance = INT32_MAX;
    for (int i = 0; i < palette.size(); ++i) {
        const int dr = qRed(palette[i]) - r, dg = qGreen(palette[i]) - g, db = qBlue(palette[i]) - b;
        const int d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

QList<QRgb> FixedPalette(int bits)
{
    if (bits == 8) {
        QList<QRgb> palette;
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    palette.append(qRgb(r * 51, g * 51, b * 51));
        for (int i = 0; i < 40; ++i) {
            const int v = (i + 1) * 255 / 41;
            palette.append(qRgb(v, v, v));
        }
        return palette;
    }
    return LDefaultPalette(bits);
}

TPaletteMapper BuildMapper(const LBitmap &source, int bits)
{
    TPaletteMapper mapper;
    mapper.Bits = bits;
    const int capacity = 1 << bits;
    std::vector<QRgb> row(static_cast<size_t>(source.Width));
    bool fits = true;
    QList<QRgb> colours;
    for (int y = 0; y < source.Height && fits; ++y) {
        LReadRowArgb(source, y, row.data());
        QRgb last = 0;
        bool haveLast = false;
        for (QRgb c : row) {
            c |= 0xFF000000u;
            if (haveLast && c == last)
                continue;
            last = c;
            haveLast = true;
            if (mapper.Exact.contains(c))
                continue;
            if (colours.size() == capacity) {
                fits = false;
                break;
            }
            mapper.Exact.insert(c, int(colours.size()));
            colours.append(c);
        }
    }
    if (fits) {
        // Keep a source palette's order when it already fits: indexes stay the same.
        if (source.BitsPerPixel <= bits && !source.Palette.isEmpty()) {
            mapper.Exact.clear();
            mapper.Palette = source.Palette;
            for (int i = int(mapper.Palette.size()) - 1; i >= 0; --i)
                mapper.Exact.insert(mapper.Palette[i] | 0xFF000000u, i);
        } else {
            mapper.Palette = colours;
        }
        while (mapper.Palette.size() < capacity)
            mapper.Palette.append(qRgb(0, 0, 0));
        return mapper;
    }
    mapper.Exact.clear();
    mapper.Palette = FixedPalette(bits);
    if (bits > 1) {
        mapper.Cube.resize(32 * 32 * 32);
        for (int r = 0; r < 32; ++r)
            for (int g = 0; g < 32; ++g)
                for (int b = 0; b < 32; ++b)
                    mapper.Cube[size_t(r << 10 | g << 5 | b)] = uchar(Nearest(mapper.Palette, r * 8 + 4, g * 8 + 4, b * 8 + 4));
    }
    return mapper;
}

} // namespace

int LColorResBitmap(const LBitmap &source, LBitmap &destination, int bitsPerPixel)
{
    if (!source.IsAllocated())
        return LErrorNoBitmap;
    if (!LIsValidDepth(bitsPerPixel))
        return LErrorInvalidArgument;
    if (source.BitsPerPixel == bitsPerPixel)
        return LCopyBitmap(destination, source);
    LBitmap result;
    int r = LCreateBitmap(result, source.Width, source.Height, bitsPerPixel);
    if (r != LSuccess)
        return r;
    std::vector<QRgb> row(static_cast<size_t>(source.Width));
    if (bitsPerPixel >= 16) {
        for (int y = 0; y < source.Height; ++y) {
            LReadRowArgb(source, y, row.data());
            if (bitsPerPixel == 32 && source.BitsPerPixel != 32)
                for (QRgb &c : row)
                    c |= 0xFF000000u;
            LWriteRowArgb(result, y, row.data());
        }
    } else {
        TPaletteMapper mapper = BuildMapper(source, bitsPerPixel);
        result.Palette = mapper.Palette;
        for (int y = 0; y < source.Height; ++y) {
            LReadRowArgb(source, y, row.data());
            uchar *out = result.Row(y);
            for (int x = 0; x < source.Width; ++x) {
                const int index = mapper.Index(row[size_t(x)]);
                if (bitsPerPixel == 8)
                    out[x] = uchar(index);
                else if (bitsPerPixel == 4)
                    out[x >> 1] |= uchar((x & 1) ? index : index << 4);
                else if (index)
                    out[x >> 3] |= uchar(0x80 >> (x & 7));
            }
        }
    }
    destination = std::move(result);
    return LSuccess;
}
