// ZSoft PCX: 1 and 4 bits (as bit planes or packed), 8 bits with the palette at the end,
// 24 and 32 bits as byte planes; always run-length encoded when written.
#include "platform/imaging/CodecSupport.h"
#include "platform/imaging/ParallelRows.h"
#include "platform/imaging/PlaneInterleave.h"

#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PCX_SIMD 1
#endif

namespace {

struct TPcxHeader {
    int Version = 0, Encoding = 0, Bits = 0, Planes = 0, BytesPerLine = 0;
    int64_t Width = 0, Height = 0;
    const uchar *Colormap = nullptr;
};

// Decodes one scan line of n bytes; runs may go on into the next line, so the rest is carried.
struct TRleState {
    int Count = 0;
    uchar Value = 0;
};

bool DecodeLine(TByteReader &in, bool rle, TRleState &state, uchar *out, size_t n)
{
    if (!rle) {
        const uchar *p = in.Take(n);
        if (!p)
            return false;
        std::memcpy(out, p, n);
        return true;
    }
    size_t done = 0;
    if (state.Count) {
        const size_t use = std::min(size_t(state.Count), n);
        std::memset(out, state.Value, use);
        state.Count -= int(use);
        done = use;
    }
    const uchar *p = in.Data + in.Pos, *end = in.Data + in.Size;
    while (done < n) {
        if (p >= end) {
            in.Fail();
            return false;
        }
        const uchar b = *p++;
        if (b < 0xC0) {
            out[done++] = b;
            continue;
        }
        if (p >= end) {
            in.Fail();
            return false;
        }
        const int count = b & 0x3F;
        const uchar v = *p++;
        const size_t use = std::min(size_t(count), n - done);
        std::memset(out + done, v, use);
        done += use;
        if (use < size_t(count)) {
            state.Count = count - int(use);
            state.Value = v;
        }
    }
    in.Pos = size_t(p - in.Data);
    return true;
}

// Parallel decoding of 8-bit planes. A code byte of 0xC0 or more is a count whose value byte
// follows, so a chunk of the stream can be read in two ways depending on whether its first
// byte is such a value; each chunk is scanned both ways, the right way follows from the chunk
// before, and every chunk then decodes to its place in the output at once.
struct TChunk {
    size_t Begin = 0, End = 0;
    size_t Produced[2] = {0, 0};
    bool EndsInsideRun[2] = {false, false};
    bool StartsInsideRun = false;
    size_t Offset = 0;
};

inline bool NoCountIn8(const uchar *p)
{
    uint64_t w;
    std::memcpy(&w, p, 8);
    return ((w & (w << 1)) & 0x8080808080808080ull) == 0;
}

#ifdef PCX_SIMD
// Bit k set when byte k of the sixteen is a count (both top bits set).
inline int CountBytes16(const uchar *p)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i top = _mm_set1_epi8(char(0xC0));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, top), top));
}
#endif

#ifdef PCX_SIMD
// Bit k set when byte k of the 64 is a count by its value (both top bits set).
inline uint64_t CountBytes64(const uchar *p)
{
    return uint64_t(uint16_t(CountBytes16(p))) | uint64_t(uint16_t(CountBytes16(p + 16))) << 16
           | uint64_t(uint16_t(CountBytes16(p + 32))) << 32 | uint64_t(uint16_t(CountBytes16(p + 48))) << 48;
}

// The counts among 64 bytes whose first starts a symbol: in a row of bytes that could be
// counts, the first is one, the next its value, and so on; a byte after a count is its value
// whatever it holds, so a new row starts with a count. Found for all 64 at once: adding the
// row's first bit to a row that starts at an even place clears that row.
inline uint64_t CountsIn64(uint64_t candidates)
{
    constexpr uint64_t even = 0x5555555555555555ull;
    const uint64_t starts = candidates & ~(candidates << 1);
    const uint64_t fromEven = candidates & ~(candidates + (starts & even));
    return (fromEven & even) | (candidates & ~fromEven & ~even);
}

// Stores whole blocks of sixteen bytes covering n (at least one block, so for n up to 64 at
// most 64 bytes).
inline void CopyBlocks(uchar *out, const uchar *in, size_t n)
{
    size_t k = 0;
    do {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + k), _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + k)));
        k += 16;
    } while (k < n);
}

inline void FillBlocks(uchar *out, uchar v, size_t n)
{
    const __m128i value = _mm_set1_epi8(char(v));
    size_t k = 0;
    do {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + k), value);
        k += 16;
    } while (k < n);
}
#endif

// Scans a chunk both ways. The two readings fall into step at the first position both reach,
// from where on they are the same, so the second reading costs only a few bytes.
void ScanChunk(const uchar *data, TChunk &chunk, bool bothWays)
{
    size_t i0 = chunk.Begin, p0 = 0;
    size_t i1 = chunk.Begin + 1, p1 = bothWays ? (data[chunk.Begin - 1] & 0x3F) : 0;
    auto step = [&](size_t &i, size_t &p) {
        const uchar b = data[i];
        if (b < 0xC0) {
            ++p;
            ++i;
        } else {
            if (i + 1 < chunk.End)
                p += b & 0x3F;
            i += 2;
        }
    };
    if (bothWays)
        while (i0 != i1 && i0 < chunk.End && i1 < chunk.End) {
            if (i0 < i1)
                step(i0, p0);
            else
                step(i1, p1);
        }
    // common part (or the only reading): from the meeting point to the end
    size_t i = i0, rest = 0;
#ifdef PCX_SIMD
    // 64 bytes at a time, every count among them found at once, while each count's value
    // lies in the chunk
    while (i + 65 <= chunk.End) {
        // every byte the block takes gives one, but a count and its value give the count
        const uint64_t counts = CountsIn64(CountBytes64(data + i));
        const size_t taken = 64 + size_t(counts >> 63);
        rest += taken;
        for (uint64_t m = counts; m; m &= m - 1)
            rest = rest + (data[i + size_t(__builtin_ctzll(m))] & 0x3F) - 2;
        i += taken;
    }
    // sixteen bytes at a time: the literals up to the next count, then the count's run
    while (i + 18 <= chunk.End) {
        const int counts = CountBytes16(data + i);
        if (counts == 0) {
            rest += 16;
            i += 16;
            continue;
        }
        const int literals = __builtin_ctz(unsigned(counts));
        rest += size_t(literals) + (data[i + size_t(literals)] & 0x3F);
        i += size_t(literals) + 2;
    }
#endif
    // eight literal bytes (none with both top bits set) are taken at once
    while (i < chunk.End) {
        if (i + 8 <= chunk.End && NoCountIn8(data + i)) {
            rest += 8;
            i += 8;
            continue;
        }
        step(i, rest);
    }
    const bool endsInside = i == chunk.End + 1;   // a count byte was the last byte
    chunk.Produced[0] = p0 + rest;
    chunk.EndsInsideRun[0] = endsInside;
    if (!bothWays)
        return;
    if (i0 == i1) {
        chunk.Produced[1] = p1 + rest;
        chunk.EndsInsideRun[1] = endsInside;
    } else {
        // the readings never met: finish the second one on its own
        size_t j = i1, own = p1;
        while (j < chunk.End)
            step(j, own);
        chunk.Produced[1] = own;
        chunk.EndsInsideRun[1] = j == chunk.End + 1;
    }
}

// Decodes one chunk into out[chunk.Offset ...], never past the chunk's own output (the next
// chunk's place) nor past total.
void DecodeChunk(const uchar *data, const TChunk &c, uchar *out, size_t total)
{
    if (c.Offset >= total)
        return;
    const size_t limit = std::min(total, c.Offset + c.Produced[c.StartsInsideRun]);
    size_t o = c.Offset, i = c.Begin;
    auto fill = [&](uchar v, size_t n) {
        n = std::min(n, limit - o);
        std::memset(out + o, v, n);
        o += n;
    };
    if (c.StartsInsideRun && i < c.End) {
        fill(data[i], data[i - 1] & 0x3F);
        ++i;
    }
#ifdef PCX_SIMD
    // 64 bytes at a time, every count among them found at once: each stretch of literals and
    // each run is stored in whole blocks of sixteen bytes, possibly past the symbol's own
    // output, which later symbols overwrite. 64 bytes give at most 32 runs of 63, so this goes on while 4096
    // bytes of the chunk's output remain, and while the 64 bytes after the block (read by the
    // last stretch) lie in the chunk.
    while (i + 129 <= c.End && o + 4096 <= limit) {
        const uint64_t counts = CountsIn64(CountBytes64(data + i));
        size_t at = 0;
        for (uint64_t m = counts; m; m &= m - 1) {
            const size_t k = size_t(__builtin_ctzll(m));
            CopyBlocks(out + o, data + i + at, k - at);
            o += k - at;
            const size_t run = data[i + k] & 0x3F;
            FillBlocks(out + o, data[i + k + 1], run);
            o += run;
            at = k + 2;
        }
        if (at < 64) {
            CopyBlocks(out + o, data + i + at, 64 - at);
            o += 64 - at;
            at = 64;
        }
        i += at;
    }
    // Sixteen literals are stored at once and a run as 64 bytes, both possibly past the symbol's
    // own output, which later symbols of this chunk overwrite: so only while 80 bytes of the
    // chunk's output remain.
    while (i + 18 <= c.End && o + 80 <= limit) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + o), bytes);
        const int counts = CountBytes16(data + i);
        if (counts == 0) {
            o += 16;
            i += 16;
            continue;
        }
        const size_t literals = size_t(__builtin_ctz(unsigned(counts)));
        i += literals;
        o += literals;
        const __m128i v = _mm_set1_epi8(char(data[i + 1]));
        for (int k = 0; k < 4; ++k)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + o + 16 * k), v);
        o += data[i] & 0x3F;
        i += 2;
    }
#endif
    // The last symbol may be a count whose value is the next chunk's first byte: stop before it.
    while (o < limit && i < c.End) {
        if (i + 8 <= c.End && o + 8 <= limit && NoCountIn8(data + i)) {
            std::memcpy(out + o, data + i, 8);
            o += 8;
            i += 8;
            continue;
        }
        const uchar b = data[i];
        if (b < 0xC0) {
            out[o++] = b;
            ++i;
        } else if (i + 1 < c.End) {
            fill(data[i + 1], b & 0x3F);
            i += 2;
        } else {
            break;
        }
    }
}

// One row of the picture from its plane lines: red, green, blue (and alpha) planes become
// blue-green-red(-alpha) pixels; a single plane is the row itself.
void InterleaveRow(const uchar *line, int bpl, int planes, int width, uchar *out)
{
    if (planes == 1)
        std::memcpy(out, line, size_t(std::min(bpl, width)));
    else if (planes == 3)
        LInterleaveRgbPlanes(line, line + bpl, line + 2 * bpl, width, out);
    else
        LInterleaveRgbaPlanes(line, line + bpl, line + 2 * bpl, line + 3 * bpl, width, out);
}

constexpr int PiecesPerThread = 16;

bool DecodePlanesParallel(const uchar *data, size_t begin, size_t end, LBitmap &bitmap, int planes, int bpl)
{
    const size_t lineBytes = size_t(bpl) * size_t(planes);
    const size_t total = lineBytes * size_t(bitmap.Height);
    // Small chunks, many more than threads, so that a thread the system stalls while it holds
    // one delays the end by little; a chunk of a quarter megabyte still scans in well under a
    // millisecond.
    const size_t chunkSize = std::max<size_t>(size_t(1) << 18, (end - begin) / 256 + 1);
    std::vector<TChunk> chunks;
    for (size_t at = begin; at < end; at += chunkSize) {
        TChunk c;
        c.Begin = at;
        c.End = std::min(end, at + chunkSize);
        chunks.push_back(c);
    }
    LParallelRows(int(chunks.size()), end - begin, [&](int c0, int c1) {
        for (int c = c0; c < c1; ++c)
            ScanChunk(data, chunks[size_t(c)], c > 0);
    }, PiecesPerThread);
    size_t offset = 0;
    bool inside = false;
    for (auto &c : chunks) {
        c.StartsInsideRun = inside;
        c.Offset = offset;
        offset += c.Produced[inside];
        inside = c.EndsInsideRun[inside];
    }
    if (offset < total)
        return false;
    // Every chunk decodes straight into its place in the stream's own layout (plane lines one
    // after another), with no row or plane bookkeeping per byte, and puts together at once the
    // rows that lie wholly in its output, while they are still in the cache; the rows that
    // cross from one chunk's output into the next are put together at the end.
    LBitmap staging;
    if (LCreateBitmap(staging, int(lineBytes), bitmap.Height, 8, false) != LSuccess)
        return false;
    uchar *const stream = staging.Bits();
    auto interleave = [&](size_t y) {
        InterleaveRow(stream + y * lineBytes, bpl, planes, bitmap.Width, bitmap.Row(int(y)));
    };
    auto outputOf = [&](const TChunk &c) {
        return std::pair(std::min(total, c.Offset), std::min(total, c.Offset + c.Produced[c.StartsInsideRun]));
    };
    LParallelRows(int(chunks.size()), total, [&](int c0, int c1) {
        for (int k = c0; k < c1; ++k) {
            const TChunk &c = chunks[size_t(k)];
            DecodeChunk(data, c, stream, total);
            const auto [from, to] = outputOf(c);
            for (size_t y = (from + lineBytes - 1) / lineBytes; (y + 1) * lineBytes <= to; ++y)
                interleave(y);
        }
    }, PiecesPerThread);
    for (const TChunk &c : chunks) {
        const size_t from = outputOf(c).first;
        if (from < total && from % lineBytes != 0)
            interleave(from / lineBytes);
    }
    return true;
}

void EncodeRun(const uchar *data, size_t n, QByteArray &out)
{
    size_t i = 0;
    while (i < n) {
        const uchar v = data[i];
        size_t run = 1;
        while (i + run < n && run < 63 && data[i + run] == v)
            ++run;
        if (run > 1 || v >= 0xC0)
            out.append(char(0xC0 | run));
        out.append(char(v));
        i += run;
    }
}

} // namespace

int DecodePcx(const uchar *data, size_t size, LBitmap &bitmap)
{
    TByteReader in(data, size);
    const uchar *h = in.Take(128);
    if (!h || h[0] != 0x0A)
        return LErrorDamaged;
    TPcxHeader header;
    header.Version = h[1];
    header.Encoding = h[2];
    header.Bits = h[3];
    const int xmin = h[4] | h[5] << 8, ymin = h[6] | h[7] << 8, xmax = h[8] | h[9] << 8, ymax = h[10] | h[11] << 8;
    header.Colormap = h + 16;
    header.Planes = h[65];
    header.BytesPerLine = h[66] | h[67] << 8;
    header.Width = int64_t(xmax) - xmin + 1;
    header.Height = int64_t(ymax) - ymin + 1;
    if (!LSizeAcceptable(header.Width, header.Height))
        return LErrorTooLarge;
    const int bits = header.Bits, planes = header.Planes;
    int outBits = 0;
    if (bits == 1 && planes >= 1 && planes <= 4)
        outBits = planes == 1 ? 1 : 4;
    else if ((bits == 2 || bits == 4) && planes == 1)
        outBits = 4;
    else if (bits == 8 && planes == 1)
        outBits = 8;
    else if (bits == 8 && (planes == 3 || planes == 4))
        outBits = planes * 8;
    else
        return LErrorDamaged;
    const int w = int(header.Width), hh = int(header.Height);
    if (int64_t(header.BytesPerLine) * 8 < int64_t(w) * bits)
        return LErrorDamaged;
    const size_t lineBytes = size_t(header.BytesPerLine) * size_t(planes);
    // A run packs at most 63 bytes into 2, so the data must hold at least this much.
    const bool rle = header.Encoding == 1;
    const size_t minimum = rle ? lineBytes * size_t(hh) / 32 : lineBytes * size_t(hh);
    if (minimum > in.Remaining())
        return LErrorDamaged;
    int r = CreateDecoded(bitmap, w, hh, outBits, outBits < 8);
    if (r != LSuccess)
        return r;
    if (outBits == 1) {
        const QRgb c0 = qRgb(header.Colormap[0], header.Colormap[1], header.Colormap[2]);
        const QRgb c1 = qRgb(header.Colormap[3], header.Colormap[4], header.Colormap[5]);
        if (c0 != c1)
            bitmap.Palette = {c0, c1};
    } else if (outBits == 4) {
        for (int i = 0; i < 16; ++i)
            bitmap.Palette[i] = qRgb(header.Colormap[3 * i], header.Colormap[3 * i + 1], header.Colormap[3 * i + 2]);
    }
    const int bpl = header.BytesPerLine;
    if (rle && bits == 8 && in.Remaining() >= (size_t(4) << 20) && LSizeAcceptable(int64_t(lineBytes), hh)) {
        if (!DecodePlanesParallel(in.Data, in.Pos, in.Size, bitmap, planes, bpl)) {
            LFreeBitmap(bitmap);
            return LErrorDamaged;
        }
        if (outBits == 8 && size >= 769 && data[size - 769] == 0x0C) {
            const uchar *p = data + size - 768;
            for (int i = 0; i < 256; ++i)
                bitmap.Palette[i] = qRgb(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
        }
        return LSuccess;
    }
    std::vector<uchar> line(lineBytes);
    TRleState state;
    for (int y = 0; y < hh; ++y) {
        if (!DecodeLine(in, rle, state, line.data(), lineBytes)) {
            LFreeBitmap(bitmap);
            return LErrorDamaged;
        }
        uchar *out = bitmap.Row(y);
        const uchar *p0 = line.data();
        if (outBits == 24 || outBits == 32) {
            InterleaveRow(p0, bpl, planes, w, out);
        } else if (outBits == 8 || (outBits == 1 && planes == 1) || (bits == 4 && planes == 1)) {
            std::memcpy(out, p0, std::min(size_t(bpl), size_t(bitmap.BytesPerLine)));
        } else if (bits == 2) {
            for (int x = 0; x < w; ++x) {
                const int v = (p0[x >> 2] >> (6 - 2 * (x & 3))) & 3;
                out[x >> 1] |= uchar((x & 1) ? v : v << 4);
            }
        } else {
            for (int x = 0; x < w; ++x) {
                int v = 0;
                for (int p = 0; p < planes; ++p)
                    v |= ((p0[p * bpl + (x >> 3)] >> (7 - (x & 7))) & 1) << p;
                out[x >> 1] |= uchar((x & 1) ? v : v << 4);
            }
        }
    }
    if (outBits == 8) {
        // The 256-colour palette follows a 12 at the end; without one the picture is grey.
        if (size >= 769 && data[size - 769] == 0x0C) {
            const uchar *p = data + size - 768;
            for (int i = 0; i < 256; ++i)
                bitmap.Palette[i] = qRgb(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
        }
    }
    return LSuccess;
}

int EncodePcx(const LBitmap &bitmap, QByteArray &out)
{
    const int bits = bitmap.BitsPerPixel;
    const int planes = bits == 24 ? 3 : bits == 4 ? 4 : 1;
    const int planeBits = bits >= 8 ? 8 : 1;
    const int bpl = ((bitmap.Width * planeBits + 15) / 16) * 2;
    QByteArray header(128, 0);
    header[0] = 0x0A;
    header[1] = 5;
    header[2] = 1;
    header[3] = char(planeBits);
    header[8] = char((bitmap.Width - 1) & 255);
    header[9] = char((bitmap.Width - 1) >> 8);
    header[10] = char((bitmap.Height - 1) & 255);
    header[11] = char((bitmap.Height - 1) >> 8);
    header[12] = char(96);
    header[14] = char(96);
    if (bits <= 4)
        for (int i = 0; i < (1 << bits) && i < 16; ++i) {
            const QRgb c = bitmap.Palette.value(i);
            header[16 + 3 * i] = char(qRed(c));
            header[17 + 3 * i] = char(qGreen(c));
            header[18 + 3 * i] = char(qBlue(c));
        }
    header[65] = char(planes);
    header[66] = char(bpl & 255);
    header[67] = char(bpl >> 8);
    header[68] = 1;
    out = header;
    out.reserve(qsizetype(bitmap.DataSize() + bitmap.DataSize() / 8 + 1024));
    std::vector<uchar> plane(static_cast<size_t>(bpl));
    for (int y = 0; y < bitmap.Height; ++y) {
        const uchar *in = bitmap.Row(y);
        for (int p = 0; p < planes; ++p) {
            std::fill(plane.begin(), plane.end(), 0);
            if (bits == 24) {
                const int channel = 2 - p;
                for (int x = 0; x < bitmap.Width; ++x)
                    plane[size_t(x)] = in[3 * x + channel];
            } else if (bits == 4) {
                for (int x = 0; x < bitmap.Width; ++x) {
                    const int v = (x & 1) ? in[x >> 1] & 15 : in[x >> 1] >> 4;
                    if ((v >> p) & 1)
                        plane[size_t(x >> 3)] |= uchar(0x80 >> (x & 7));
                }
            } else {
                std::memcpy(plane.data(), in, std::min(size_t(bpl), size_t(bitmap.BytesPerLine)));
            }
            EncodeRun(plane.data(), plane.size(), out);
        }
    }
    if (bits == 8) {
        out.append(char(0x0C));
        for (int i = 0; i < 256; ++i) {
            const QRgb c = bitmap.Palette.value(i);
            out.append(char(qRed(c)));
            out.append(char(qGreen(c)));
            out.append(char(qBlue(c)));
        }
    }
    return LSuccess;
}
