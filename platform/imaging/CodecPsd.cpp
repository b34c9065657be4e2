/*
 * Reads and writes the flattened picture of Photoshop PSD files. LDecodePsd checks the header,
 * steps over resources and layers, then sends 16-bit and CMYK files to DecodeWidePsd; the rest get
 * a byte layout from LayoutFor and are interleaved row by row in parallel. Channels are stored as
 * whole planes one after another, so row y of channel c is row c * height + y for decoder and
 * encoder alike. If the row byte counts do not fit the packed data, the rows are unpacked again in
 * sequence. EncodePsd writes 8-bit channels with PackBits and fills in the counts as it goes.
 */
#include "platform/imaging/CodecSupport.h"
#include "platform/imaging/ParallelRows.h"
#include "platform/imaging/PlaneInterleave.h"
#include "platform/imaging/PsdReader.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

// Many more pieces than threads, so that a thread the system stalls while it holds one delays
// the end of the decode by little.
constexpr int PiecesPerThread = 16;

// Says where each file channel lands in a bitmap pixel. The defaults take four channels to
// blue-green-red-alpha; Offsets is indexed by channel, so red, channel 0, goes to byte 2.
struct TPsdLayout {
    int OutBits = 32;
    int Stored = 4;            // channels kept
    int Offsets[4] = {2, 1, 0, 3};
    int PixelBytes = 4;
};

// FourChannels keeps the defaults whatever the file holds. In Native, grey or indexed files give 8
// bits, grey with further channels gives 32, and other files give 24 below four channels and 32
// from there.
TPsdLayout LayoutFor(const LPsdHeader &h, LPsdLayout layout)
{
    TPsdLayout l;
    if (layout == LPsdLayout::FourChannels)
        return l;
    if (h.Mode == 1 || h.Mode == 2) {
        l.OutBits = h.Channels >= 2 && h.Mode == 1 ? 32 : 8;
        if (l.OutBits == 8) {
            l.Stored = 1;
            l.Offsets[0] = 0;
            l.PixelBytes = 1;
        } else {
            // grey with alpha: the grey value goes to all three colours
            l.Stored = 2;
            l.Offsets[0] = 0;
            l.Offsets[1] = 3;
        }
        return l;
    }
    if (h.Channels < 4) {
        l.OutBits = 24;
        l.Stored = 3;
        l.PixelBytes = 3;
    }
    return l;
}

// Writes one channel into its own bytes of the row and leaves the others alone, so channels can
// arrive in any order. Channels past Stored are dropped, which lets the sequential decode pass
// every channel of the file.
void ScatterRow(const TPsdLayout &l, bool greyAlpha, int channel, const uchar *in, uchar *out, int w)
{
    if (channel >= l.Stored)
        return;
    const int n = l.PixelBytes;
    if (n == 1) {
        std::memcpy(out, in, size_t(w));
        return;
    }
    if (greyAlpha && channel == 0) {
        for (int x = 0; x < w; ++x)
            out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = in[x];
        return;
    }
    uchar *p = out + l.Offsets[channel];
    for (int x = 0; x < w; ++x)
        p[x * n] = in[x];
}

// Interleaves one row of every stored channel at once.
void InterleaveRow(const TPsdLayout &l, bool greyAlpha, const uchar *const *planes, int channels, uchar *out, int w)
{
    // The combined routines need every plane of the pixel; with fewer planes each one is scattered
    // alone and the bytes of missing channels keep their earlier content.
    if (l.PixelBytes == 3 && channels >= 3 && !greyAlpha) {
        LInterleaveRgbPlanes(planes[0], planes[1], planes[2], w, out);
        return;
    }
    if (l.PixelBytes == 4 && channels >= 4 && !greyAlpha) {
        LInterleaveRgbaPlanes(planes[0], planes[1], planes[2], planes[3], w, out);
        return;
    }
    for (int c = 0; c < std::min(channels, l.Stored); ++c)
        ScatterRow(l, greyAlpha, c, planes[c], out, w);
}

// One channel of a file with 8 or 16 bits per channel as 8-bit samples, row after row; false
// when the data end early or a row runs past its count.
bool ReadChannelPlanes(TByteReader &in, const LPsdHeader &h, int channels, std::vector<uchar> &planes)
{
    const int bytes = h.Depth / 8;
    const size_t w = size_t(h.Width), hh = size_t(h.Height), rowBytes = w * size_t(bytes);
    const size_t rows = size_t(h.Channels) * hh;
    std::vector<uint16_t> counts;
    if (h.Compression != 0) {
        // The count table covers every channel of the file, also those not kept, so all of it must
        // be read to reach the first row.
        counts.resize(rows);
        for (size_t i = 0; i < rows; ++i)
            counts[i] = in.U16BE();
        if (in.Failed)
            return false;
    }
    planes.assign(w * hh * size_t(channels), 0);
    std::vector<uchar> row(rowBytes);
    for (int c = 0; c < channels; ++c)
        for (size_t y = 0; y < hh; ++y) {
            if (h.Compression == 0) {
                const uchar *p = in.Take(rowBytes);
                if (!p)
                    return false;
                std::memcpy(row.data(), p, rowBytes);
            } else {
                const size_t end = in.Pos + counts[size_t(c) * hh + y];
                if (end > in.Size || !UnpackBits(in, row.data(), rowBytes))
                    return false;
                in.Pos = end;
            }
            uchar *out = planes.data() + (size_t(c) * hh + y) * w;
            // Sixteen-bit samples are rounded to 8 bits, 257 steps to each: 32768 gives 32896 /
            // 257 = 128 and 65535 gives 255.
            if (bytes == 1)
                std::memcpy(out, row.data(), w);
            else
                for (size_t x = 0; x < w; ++x)
                    out[x] = uchar(((row[2 * x] << 8 | row[2 * x + 1]) + 128) / 257);
        }
    return true;
}

// Sixteen bits per channel (grey, RGB, multichannel) and CMYK, read plane by plane into 8-bit
// planes and put together: grey gives 8 bits, colour 24, and a channel beyond the colours 32
// with that channel as alpha. CMYK is stored inverted (255 is no ink), as Photoshop writes it.
int DecodeWidePsd(TByteReader &in, const LPsdHeader &h, LBitmap &bitmap)
{
    // Multichannel files of fewer than three channels give colour with the missing channels 0,
    // as the 8-bit reading does.
    const int colours = h.Mode == 1 ? 1 : h.Mode == 4 ? 4 : 3;
    const bool alpha = h.Channels > colours;
    const int used = std::min(colours + (alpha ? 1 : 0), h.Channels);
    const size_t plane = size_t(h.Width) * size_t(h.Height);
    const size_t bytes = plane * size_t(h.Depth / 8) * size_t(h.Channels);
    // PackBits gets at most 128 bytes out of 2, hence the 64, and each row has a 2-byte count. A
    // packed 100 by 100 picture of three 16-bit channels needs 600 + 937 = 1537 bytes, else it is
    // refused before memory is taken for it.
    const size_t least = h.Compression == 0 ? bytes : size_t(h.Channels) * size_t(h.Height) * 2 + bytes / 64;
    if (least > in.Remaining())
        return LErrorDamaged;
    std::vector<uchar> planes;
    if (!ReadChannelPlanes(in, h, used, planes))
        return LErrorDamaged;
    const int bits = colours == 1 && !alpha ? 8 : alpha ? 32 : 24;
    int r = CreateDecoded(bitmap, h.Width, h.Height, bits, false);
    if (r != LSuccess)
        return r;
    const int n = bits / 8;
    for (int y = 0; y < h.Height; ++y) {
        uchar *out = bitmap.Row(y);
        const size_t at = size_t(y) * size_t(h.Width);
        auto sample = [&](int c, int x) { return c < used ? int(planes[size_t(c) * plane + at + size_t(x)]) : 0; };
        for (int x = 0; x < h.Width; ++x, out += n) {
            if (colours == 1) {
                out[0] = uchar(sample(0, x));
                if (n == 4)
                    out[1] = out[2] = out[0];
            } else if (colours == 4) {
                // The stored values are inverted, so each ink is simply multiplied by the black
                // channel: no cyan (255) with black at 128 gives red (255 * 128 + 127) / 255 =
                // 128.
                const int k = sample(3, x);
                out[0] = uchar((sample(2, x) * k + 127) / 255);
                out[1] = uchar((sample(1, x) * k + 127) / 255);
                out[2] = uchar((sample(0, x) * k + 127) / 255);
            } else {
                out[0] = uchar(sample(2, x));
                out[1] = uchar(sample(1, x));
                out[2] = uchar(sample(0, x));
            }
            if (alpha)
                out[3] = uchar(sample(colours, x));
        }
    }
    return LSuccess;
}

} // namespace

int LDecodePsd(const uchar *data, size_t size, LBitmap &bitmap, LPsdLayout layout, LPsdHeader *headerOut)
{
    LFreeBitmap(bitmap);
    TByteReader in(data, size);
    const uchar *sig = in.Take(4);
    LPsdHeader h;
    const int version = in.U16BE();
    in.Skip(6);
    h.Channels = in.U16BE();
    const uint32_t height = in.U32BE(), width = in.U32BE();
    h.Depth = in.U16BE();
    h.Mode = in.U16BE();
    if (!sig || std::memcmp(sig, "8BPS", 4) != 0 || version != 1)
        return LErrorFormat;
    // Sixteen bits per channel and CMYK are for the file's own form only.
    const bool wide = layout == LPsdLayout::Native && (h.Depth == 16 || h.Mode == 4);
    if (h.Depth != 8 && !(wide && h.Depth == 16))
        return LErrorFormat;
    // FourChannels takes only modes 3 and 7, RGB and multichannel. Mode 2 is refused at 16 bits,
    // since palette indexes cannot be scaled down to 8 bits like colours.
    const bool modeOk = layout == LPsdLayout::FourChannels ? (h.Mode == 3 || h.Mode == 7)
                        : h.Depth == 16 ? (h.Mode == 1 || h.Mode == 3 || h.Mode == 4 || h.Mode == 7)
                                        : (h.Mode == 1 || h.Mode == 2 || h.Mode == 3 || h.Mode == 4 || h.Mode == 7);
    if (!modeOk)
        return LErrorFormat;
    if (!LSizeAcceptable(width, height))
        return LErrorTooLarge;
    h.Width = int(width);
    h.Height = int(height);
    // Native needs three channels for RGB, while FourChannels accepts as few as one and decodes
    // the channels there are.
    if (h.Channels < 1 || (layout == LPsdLayout::Native && h.Mode == 3 && h.Channels < 3)
        || (h.Mode == 4 && h.Channels < 4))
        return layout == LPsdLayout::Native ? LErrorFormat : LErrorDamaged;
    // colour-mode data (the palette of indexed files), image resources, layers: skipped
    const uint32_t modeLength = in.U32BE();
    const size_t modeStart = in.Pos;
    in.Skip(modeLength);
    in.Skip(in.U32BE());
    in.Skip(in.U32BE());
    h.Compression = in.U16BE();
    if (in.Failed)
        return LErrorDamaged;
    // Filled before the pixels are decoded, so the caller has the header even when they turn out
    // damaged, but not after an earlier error.
    if (headerOut)
        *headerOut = h;
    if (wide)
        return DecodeWidePsd(in, h, bitmap);
    const int w = h.Width, hh = h.Height, channels = h.Channels;
    const TPsdLayout l = LayoutFor(h, layout);
    const bool greyAlpha = layout == LPsdLayout::Native && h.Mode == 1 && l.OutBits == 32;
    const size_t plane = size_t(w) * size_t(hh);
    const bool raw = h.Compression == 0;
    if (raw ? plane * size_t(channels) > in.Remaining()
            : size_t(channels) * size_t(hh) * 2 + plane * size_t(channels) / 64 > in.Remaining())
        return LErrorDamaged;
    const int usable = std::min(channels, l.Stored);
    // With fewer channels than the layout keeps, InterleaveRow does not write every byte; the last
    // argument tells CreateDecoded about that case.
    int r = CreateDecoded(bitmap, w, hh, l.OutBits, usable < l.Stored);
    if (r != LSuccess)
        return r;
    // The table holds 256 reds, then 256 greens, then 256 blues. The reader check above ensures
    // its bytes lie in data; a shorter table leaves the palette as CreateDecoded made it.
    if (l.OutBits == 8 && h.Mode == 2 && modeLength >= 768) {
        const uchar *p = data + modeStart;
        for (int i = 0; i < 256; ++i)
            bitmap.Palette[i] = qRgb(p[i], p[256 + i], p[512 + i]);
    }
    if (raw) {
        const uchar *base = in.Data + in.Pos;
        LParallelRows(hh, plane * size_t(usable), [&](int y0, int y1) {
            const uchar *planes[4];
            for (int y = y0; y < y1; ++y) {
                for (int c = 0; c < usable; ++c)
                    planes[c] = base + plane * size_t(c) + size_t(y) * size_t(w);
                InterleaveRow(l, greyAlpha, planes, usable, bitmap.Row(y), w);
            }
        }, PiecesPerThread);
        return LSuccess;
    }
    // PackBits: the row byte counts locate every row, so rows decode in parallel; when the
    // counts disagree with the data, the rows are decoded one after the other instead.
    const size_t rows = size_t(channels) * size_t(hh);
    // One more than the rows, so starts[i + 1] is the end of row i: counts 10, 12 and 8 from
    // offset 100 give 100, 110, 122 and 130.
    std::vector<size_t> starts(rows + 1);
    TByteReader counts(in.Data + in.Pos, rows * 2);
    in.Skip(rows * 2);
    const size_t dataStart = in.Pos;
    size_t offset = dataStart;
    for (size_t i = 0; i < rows; ++i) {
        starts[i] = offset;
        offset += counts.U16BE();
    }
    starts[rows] = offset;
    bool parallelOk = offset <= size;
    if (parallelOk) {
        // The flag only makes other calls stop early, so relaxed reads suffice in the loop; the
        // verdict is read after LParallelRows returns.
        std::atomic<bool> mismatch{false};
        LParallelRows(hh, plane * size_t(usable), [&](int y0, int y1) {
            std::vector<uchar> buffers(size_t(w) * size_t(usable));
            const uchar *planes[4];
            for (int y = y0; y < y1 && !mismatch.load(std::memory_order_relaxed); ++y) {
                for (int c = 0; c < usable; ++c) {
                    const size_t row = size_t(c) * size_t(hh) + size_t(y);
                    TByteReader rowIn(data, starts[row + 1]);
                    rowIn.Pos = starts[row];
                    uchar *out = buffers.data() + size_t(c) * size_t(w);
                    // A row must give w pixels and use exactly its counted bytes; anything else
                    // sends the whole picture to the sequential decode.
                    if (!UnpackBits(rowIn, out, size_t(w)) || rowIn.Pos != starts[row + 1]) {
                        mismatch = true;
                        return;
                    }
                    planes[c] = out;
                }
                InterleaveRow(l, greyAlpha, planes, usable, bitmap.Row(y), w);
            }
        }, PiecesPerThread);
        parallelOk = !mismatch;
    }
    if (parallelOk)
        return LSuccess;
    // Starts again at the first packed byte and lets each row begin where the last one ended,
    // without the counts.
    in.Seek(dataStart);
    std::vector<uchar> row(static_cast<size_t>(w));
    // Wipes what the parallel attempt wrote, so the bytes of missing channels are 0.
    std::memset(bitmap.Bits(), 0, bitmap.DataSize());
    // Channels beyond the layout are unpacked too, though ScatterRow drops them; damage there
    // still fails the picture.
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < hh; ++y) {
            if (!UnpackBits(in, row.data(), size_t(w))) {
                LFreeBitmap(bitmap);
                return LErrorDamaged;
            }
            ScatterRow(l, greyAlpha, c, row.data(), bitmap.Row(y), w);
        }
    return LSuccess;
}

int DecodePsd(const uchar *data, size_t size, LBitmap &bitmap)
{
    return LDecodePsd(data, size, bitmap, LPsdLayout::Native);
}

int EncodePsd(const LBitmap &bitmap, QByteArray &out)
{
    const int bits = bitmap.BitsPerPixel;
    if (bits != 8 && bits != 24 && bits != 32)
        return LErrorUnsupported;
    // A palette equal to the default is written as mode 1 without a table; any other 8-bit picture
    // becomes mode 2 with one.
    const bool grey = bits == 8 && bitmap.Palette == LDefaultPalette(8);
    const int channels = bits == 32 ? 4 : bits == 24 ? 3 : 1;
    const int w = bitmap.Width, h = bitmap.Height;
    out.append("8BPS", 4);
    PutU16BE(out, 1);
    out.append(QByteArray(6, 0));
    PutU16BE(out, channels);
    PutU32BE(out, uint32_t(h));
    PutU32BE(out, uint32_t(w));
    PutU16BE(out, 8);
    PutU16BE(out, bits == 8 ? (grey ? 1 : 2) : 3);
    if (bits == 8 && !grey) {
        PutU32BE(out, 768);
        for (int part = 0; part < 3; ++part)
            for (int i = 0; i < 256; ++i) {
                const QRgb c = bitmap.Palette.value(i);
                out.append(char(part == 0 ? qRed(c) : part == 1 ? qGreen(c) : qBlue(c)));
            }
    } else {
        PutU32BE(out, 0);
    }
    PutU32BE(out, 0);   // image resources
    PutU32BE(out, 0);   // layers
    PutU16BE(out, 1);   // PackBits
    // Output is appended, so the table's place is taken from the current size; zeros hold it until
    // each row's length is known.
    const qsizetype countsAt = out.size();
    out.append(QByteArray(qsizetype(channels) * h * 2, 0));
    static const int offsets[4] = {2, 1, 0, 3};
    std::vector<uchar> row(static_cast<size_t>(w));
    int index = 0;
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < h; ++y, ++index) {
            const uchar *in = bitmap.Row(y);
            if (channels == 1) {
                std::memcpy(row.data(), in, size_t(w));
            } else {
                const int n = bits / 8;
                for (int x = 0; x < w; ++x)
                    row[size_t(x)] = in[x * n + offsets[c]];
            }
            const qsizetype before = out.size();
            PackBits(row.data(), row.size(), out);
            const qsizetype length = out.size() - before;
            // The counts have 16 bits; on this error out keeps the part already written.
            if (length > 0xFFFF)
                return LErrorUnsupported;
            // High byte first. In a picture 100 rows high, row 5 of channel 1 has index 105, so
            // its count sits 210 bytes into the table.
            out[countsAt + 2 * index] = char(length >> 8);
            out[countsAt + 2 * index + 1] = char(length & 255);
        }
    return LSuccess;
}
