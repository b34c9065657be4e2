/*
 * Converts bitmaps between depths one row at a time, with 0xAARRGGBB values as the common form.
 * Targets of 16 bits and more are packed straight from that form. For palette targets the source
 * is scanned first: if its colours fit, they are mapped exactly, otherwise a fixed palette or one
 * built from a colour histogram is used with a lookup table. The mapper must be complete before
 * the second pass over the rows, which turns pixels into packed indexes.
 */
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
        // The bytes lie blue, green, red in memory; alpha is filled in as 255 because the row
        // stores none.
        for (int x = 0; x < w; ++x, row += 3)
            out[x] = 0xFF000000u | uint32_t(row[2]) << 16 | uint32_t(row[1]) << 8 | row[0];
        return;
    case 32:
        // 32-bit pixels already have the output layout, so stored alpha passes through unchanged.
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
            // Keeps the top five bits of each channel. 0x00FF8040 gives 31, 16 and 8, packed as
            // 0x7E08 and stored as 08 then 7E.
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
    // Palette depths are left unwritten, since an index cannot be made from a colour without a
    // mapper.
    default:
        break;
    }
}

namespace {

int NearestIndex(const QList<QRgb> &palette, int r, int g, int b);

// Maps colours to palette indexes: exact when the picture's colours fit, else a fixed palette
// or one chosen from the picture.
struct TPaletteMapper {
    QList<QRgb> Palette;
    // Opaque colour to index. BuildMapper empties it when the colours do not fit, which sends
    // Index on to the threshold or the tables.
    QHash<QRgb, int> Exact;
    std::vector<uchar> Cube;   // 32x32x32 lookup for the fixed palettes
    std::vector<int16_t> Fine; // 64x64x64 lookup for a chosen palette, filled as colours occur
    int Bits = 8;

    // Tries the exact map, then the 1-bit threshold, then whichever table BuildMapper filled.
    // Alpha is forced to 255 first because the keys of Exact were stored that way.
    int Index(QRgb c)
    {
        c |= 0xFF000000u;
        if (!Exact.isEmpty()) {
            const auto it = Exact.constFind(c);
            if (it != Exact.constEnd())
                return it.value();
        }
        // The weights add up to 256, so the test is a weighted brightness of at least 128 without
        // division. Pure green gives 38505 and becomes 1; pure red gives 19635 and becomes 0.
        if (Bits == 1)
            return (qRed(c) * 77 + qGreen(c) * 151 + qBlue(c) * 28) >= 128 * 256 ? 1 : 0;
        if (!Fine.empty()) {
            // Six bits per channel number the cell, and -1 marks one not yet looked up. The search
            // uses the cell's centre (red 201 becomes 202), so the stored index does not depend on
            // which of its colours came first.
            int16_t &index = Fine[size_t((qRed(c) >> 2) << 12 | (qGreen(c) >> 2) << 6 | (qBlue(c) >> 2))];
            if (index < 0)
                index = int16_t(NearestIndex(Palette, (qRed(c) & ~3) + 2, (qGreen(c) & ~3) + 2, (qBlue(c) & ~3) + 2));
            return index;
        }
        return Cube[(qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | (qBlue(c) >> 3)];
    }
};

// A linear search by weighted squared distance, green counting most and blue least. The strict
// comparison gives a tie to the lowest index, so the black entries padding the end of a palette
// never win over an earlier black.
int NearestIndex(const QList<QRgb> &palette, int r, int g, int b)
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
        // The cube supplies 216 entries and these greys the other 40. They run from 6 to 248, as
        // black and white are already in the cube.
        for (int i = 0; i < 40; ++i) {
            const int v = (i + 1) * 255 / 41;
            palette.append(qRgb(v, v, v));
        }
        return palette;
    }
    return LDefaultPalette(bits);
}

// Median cut over a histogram of 5-bit cells: the box of cells whose population times longest
// side is largest is split at the median of that side, until there are as many boxes as
// colours; each box gives the mean of the pixels in it.
QList<QRgb> MedianCutPalette(const LBitmap &source, int colours)
{
    struct TCell {
        uint64_t Count = 0, R = 0, G = 0, B = 0;
    };
    std::vector<TCell> cells(32768);
    std::vector<QRgb> row(static_cast<size_t>(source.Width));
    for (int y = 0; y < source.Height; ++y) {
        LReadRowArgb(source, y, row.data());
        for (QRgb c : row) {
            // The cell number has 15 bits, red on top. The sums keep the full 8-bit values, so a
            // later mean is not rounded to the cell grid.
            TCell &cell = cells[size_t((qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | (qBlue(c) >> 3))];
            ++cell.Count;
            cell.R += uint64_t(qRed(c));
            cell.G += uint64_t(qGreen(c));
            cell.B += uint64_t(qBlue(c));
        }
    }
    // Axis 0 is red, 1 green and 2 blue, matching shifts of 10, 5 and 0 in the cell number.
    auto axisOf = [](int cell, int axis) { return (cell >> (10 - 5 * axis)) & 31; };
    struct TBox {
        std::vector<int> Cells;
        uint64_t Count = 0;
        int Axis = 0, Range = 0;
    };
    // Derives Count, Axis and Range from Cells, so it must run again after each change to a box's
    // cells. Equal sides favour red, then green.
    auto measure = [&](TBox &box) {
        box.Count = 0;
        int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
        for (int c : box.Cells) {
            box.Count += cells[size_t(c)].Count;
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], axisOf(c, a));
                hi[a] = std::max(hi[a], axisOf(c, a));
            }
        }
        box.Axis = 0;
        for (int a = 1; a < 3; ++a)
            if (hi[a] - lo[a] > hi[box.Axis] - lo[box.Axis])
                box.Axis = a;
        box.Range = hi[box.Axis] - lo[box.Axis];
    };
    std::vector<TBox> boxes(1);
    for (int c = 0; c < 32768; ++c)
        if (cells[size_t(c)].Count)
            boxes[0].Cells.push_back(c);
    measure(boxes[0]);
    while (int(boxes.size()) < colours) {
        size_t pick = boxes.size();
        double best = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            // A box of one cell has range 0 and cannot be split. If no box scores above 0, pick
            // keeps its out-of-range start value and the loop ends with fewer boxes than colours.
            const double score = double(boxes[i].Count) * boxes[i].Range;
            if (boxes[i].Cells.size() > 1 && score > best) {
                best = score;
                pick = i;
            }
        }
        if (pick == boxes.size())
            break;
        TBox &box = boxes[pick];
        const int axis = box.Axis;
        std::sort(box.Cells.begin(), box.Cells.end(), [&](int a, int b) { return axisOf(a, axis) < axisOf(b, axis); });
        uint64_t below = 0;
        size_t cut = 1;
        // Walks up the sorted cells until the lower part holds at least half the pixels. Counts 5,
        // 1, 4 cut after the first cell. Counts 1, 2, 7 run to the end, and the clamp below pulls
        // the cut back to 2 so that the upper box is not empty.
        for (; cut < box.Cells.size(); ++cut) {
            below += cells[size_t(box.Cells[cut - 1])].Count;
            if (below * 2 >= box.Count)
                break;
        }
        cut = std::min(cut, box.Cells.size() - 1);
        TBox upper;
        upper.Cells.assign(box.Cells.begin() + qsizetype(cut), box.Cells.end());
        box.Cells.resize(cut);
        measure(box);
        measure(upper);
        // Adding a box can move the vector's storage and leave the reference box dangling, so both
        // halves are measured before this.
        boxes.push_back(std::move(upper));
    }
    // The boxes' means, then a few rounds of moving every entry to the mean of the cells
    // nearest to it (k-means over the histogram), which takes the palette further into the
    // picture's colours than the box cuts alone.
    struct TMean {
        double R = 0, G = 0, B = 0;
    };
    std::vector<TMean> means;
    for (const TBox &box : boxes) {
        uint64_t n = 0, r = 0, g = 0, b = 0;
        for (int c : box.Cells) {
            n += cells[size_t(c)].Count;
            r += cells[size_t(c)].R;
            g += cells[size_t(c)].G;
            b += cells[size_t(c)].B;
        }
        if (n)
            means.push_back({double(r) / n, double(g) / n, double(b) / n});
    }
    std::vector<int> used;
    for (int c = 0; c < 32768; ++c)
        if (cells[size_t(c)].Count)
            used.push_back(c);
    // Each round assigns the occupied cells to their nearest mean, using the same channel weights
    // as NearestIndex, then recomputes the means. The cell sums are reused, so the picture is not
    // read again.
    for (int round = 0; round < 4 && means.size() > 1; ++round) {
        std::vector<double> sums(means.size() * 4, 0.0);
        for (int c : used) {
            const TCell &cell = cells[size_t(c)];
            const double r = double(cell.R) / cell.Count, g = double(cell.G) / cell.Count, b = double(cell.B) / cell.Count;
            size_t best = 0;
            double bestDistance = 1e30;
            for (size_t i = 0; i < means.size(); ++i) {
                const double dr = means[i].R - r, dg = means[i].G - g, db = means[i].B - b;
                const double d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
                if (d < bestDistance) {
                    bestDistance = d;
                    best = i;
                }
            }
            sums[best * 4] += double(cell.R);
            sums[best * 4 + 1] += double(cell.G);
            sums[best * 4 + 2] += double(cell.B);
            sums[best * 4 + 3] += double(cell.Count);
        }
        // A mean that attracted no cells keeps its old value; dividing by its zero count would
        // make it NaN.
        for (size_t i = 0; i < means.size(); ++i)
            if (sums[i * 4 + 3] > 0)
                means[i] = {sums[i * 4] / sums[i * 4 + 3], sums[i * 4 + 1] / sums[i * 4 + 3], sums[i * 4 + 2] / sums[i * 4 + 3]};
    }
    QList<QRgb> palette;
    for (const TMean &m : means)
        palette.append(qRgb(int(std::lround(m.R)), int(std::lround(m.G)), int(std::lround(m.B))));
    // Fewer means than colours are possible, and black fills the palette to its full length.
    while (palette.size() < colours)
        palette.append(qRgb(0, 0, 0));
    return palette;
}

TPaletteMapper BuildMapper(const LBitmap &source, int bits, LPaletteChoice choice)
{
    TPaletteMapper mapper;
    mapper.Bits = bits;
    const int capacity = 1 << bits;
    std::vector<QRgb> row(static_cast<size_t>(source.Width));
    bool fits = true;
    QList<QRgb> colours;
    // Collects distinct colours in order of first appearance until one too many turns up. For 4
    // bits the seventeenth colour clears fits, which ends both loops early.
    for (int y = 0; y < source.Height && fits; ++y) {
        LReadRowArgb(source, y, row.data());
        QRgb last = 0;
        bool haveLast = false;
        for (QRgb c : row) {
            c |= 0xFF000000u;
            // Runs of one colour skip the hash lookup. The flag is needed because last has no
            // valid value at the start of a row.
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
            // Going backwards lets the lowest index overwrite later duplicates: a palette A, B, A
            // maps A to 0.
            for (int i = int(mapper.Palette.size()) - 1; i >= 0; --i)
                mapper.Exact.insert(mapper.Palette[i] | 0xFF000000u, i);
        } else {
            mapper.Palette = colours;
        }
        while (mapper.Palette.size() < capacity)
            mapper.Palette.append(qRgb(0, 0, 0));
        return mapper;
    }
    // Exact still holds the first colours met, numbered for a palette that is being dropped. Left
    // in place, it would hand out wrong indexes.
    mapper.Exact.clear();
    if (choice == LPaletteChoice::FromPicture && bits > 1) {
        mapper.Palette = MedianCutPalette(source, capacity);
        mapper.Fine.assign(size_t(64 * 64 * 64), int16_t(-1));
        return mapper;
    }
    mapper.Palette = FixedPalette(bits);
    if (bits > 1) {
        mapper.Cube.resize(32 * 32 * 32);
        // Every cell is resolved up front at its centre, r * 8 + 4 for red, which later makes the
        // cost per pixel a single table read. The largest index is 255, so a byte holds it.
        for (int r = 0; r < 32; ++r)
            for (int g = 0; g < 32; ++g)
                for (int b = 0; b < 32; ++b)
                    mapper.Cube[size_t(r << 10 | g << 5 | b)] = uchar(NearestIndex(mapper.Palette, r * 8 + 4, g * 8 + 4, b * 8 + 4));
    }
    return mapper;
}

} // namespace

int LColorResBitmap(const LBitmap &source, LBitmap &destination, int bitsPerPixel, LPaletteChoice palette)
{
    if (!source.IsAllocated())
        return LErrorNoBitmap;
    if (!LIsValidDepth(bitsPerPixel))
        return LErrorInvalidArgument;
    // Equal depths are a plain copy, and the palette choice plays no part.
    if (source.BitsPerPixel == bitsPerPixel)
        return LCopyBitmap(destination, source);
    // Building into a local keeps source readable to the end when both arguments are the same
    // object, and leaves destination alone if creation fails.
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
        TPaletteMapper mapper = BuildMapper(source, bitsPerPixel, palette);
        result.Palette = mapper.Palette;
        for (int y = 0; y < source.Height; ++y) {
            LReadRowArgb(source, y, row.data());
            uchar *out = result.Row(y);
            for (int x = 0; x < source.Width; ++x) {
                const int index = mapper.Index(row[size_t(x)]);
                // Indexes are packed from the high end of each byte. At 4 bits, x = 5 goes to the
                // low half of byte 2; at 1 bit, x = 10 sets 0x20 in byte 1. The OR relies on the
                // new rows starting at 0.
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
