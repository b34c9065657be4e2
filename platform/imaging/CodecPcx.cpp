// ZSoft PCX: 1 and 4 bits (as bit planes or packed), 8 bits with the palette at the end,
// 24 and 32 bits as byte planes; always run-length encoded when written.
#include "platform/imaging/CodecSupport.h"
#include "platform/imaging/ParallelRows.h"

#include <vector>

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
    // common part (or the only reading): from the meeting point to the end; eight literal
    // bytes (none with both top bits set) are taken at once
    size_t i = i0, rest = 0;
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

// Writes output bytes from a position on into the bitmap's rows and planes, one plane line
// (a run of bytes of one channel of one row) at a time.
struct TPlaneWriter {
    LBitmap &Bitmap;
    size_t LineBytes, Total;
    int BytesPerPlaneLine, Planes, Width;
    size_t Left = 0;          // bytes until the end of the output
    int Line = 0, Plane = 0;
    int InPlane = 0;          // bytes until the end of this plane line
    int Visible = 0;          // bytes until this plane line leaves the picture's width
    uchar *Target = nullptr;

    void StartPlaneLine(int x)
    {
        InPlane = BytesPerPlaneLine - x;
        Visible = std::max(0, Width - x);
        const int channel = Planes == 1 ? 0 : Plane < 3 ? 2 - Plane : 3;
        Target = Line < Bitmap.Height ? Bitmap.Row(Line) + size_t(x) * size_t(Planes) + size_t(channel) : nullptr;
    }
    void Seek(size_t position)
    {
        Left = position < Total ? Total - position : 0;
        Line = int(position / LineBytes);
        const size_t within = position % LineBytes;
        Plane = int(within / size_t(BytesPerPlaneLine));
        StartPlaneLine(int(within % size_t(BytesPerPlaneLine)));
    }
    void NextPlaneLine()
    {
        if (++Plane == Planes) {
            Plane = 0;
            ++Line;
        }
        StartPlaneLine(0);
    }
    // false once the output is complete
    bool Put(uchar v, size_t count)
    {
        while (count) {
            if (Left == 0)
                return false;
            size_t n = std::min({count, size_t(InPlane), Left});
            const size_t shown = std::min(n, size_t(Visible));
            for (size_t k = 0; k < shown; ++k, Target += Planes)
                *Target = v;
            Visible -= int(shown);
            InPlane -= int(n);
            Left -= n;
            count -= n;
            if (InPlane == 0)
                NextPlaneLine();
        }
        return Left != 0;
    }
};

bool DecodePlanesParallel(const uchar *data, size_t begin, size_t end, LBitmap &bitmap, int planes, int bpl)
{
    const size_t lineBytes = size_t(bpl) * size_t(planes);
    const size_t total = lineBytes * size_t(bitmap.Height);
    const size_t chunkSize = std::max<size_t>(size_t(1) << 20, (end - begin) / 64 + 1);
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
    });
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
    LParallelRows(int(chunks.size()), total, [&](int c0, int c1) {
        TPlaneWriter writer{bitmap, lineBytes, total, bpl, planes, bitmap.Width};
        for (int k = c0; k < c1; ++k) {
            const TChunk &c = chunks[size_t(k)];
            if (c.Offset >= total)
                break;
            writer.Seek(c.Offset);
            size_t i = c.Begin;
            if (c.StartsInsideRun) {
                writer.Put(data[i], data[i - 1] & 0x3F);
                ++i;
            }
            while (i < c.End) {
                if (i + 8 <= c.End && writer.Visible >= 8 && writer.InPlane > 8 && writer.Left > 8 && NoCountIn8(data + i)) {
                    const int stride = writer.Planes;
                    uchar *t = writer.Target;
                    for (int k = 0; k < 8; ++k)
                        t[k * stride] = data[i + size_t(k)];
                    writer.Target += 8 * stride;
                    writer.Visible -= 8;
                    writer.InPlane -= 8;
                    writer.Left -= 8;
                    i += 8;
                    continue;
                }
                const uchar b = data[i];
                if (b < 0xC0) {
                    // a literal: the common case, kept short
                    if (writer.Visible > 0 && writer.InPlane > 1 && writer.Left > 1) {
                        *writer.Target = b;
                        writer.Target += writer.Planes;
                        --writer.Visible;
                        --writer.InPlane;
                        --writer.Left;
                    } else if (!writer.Put(b, 1)) {
                        break;
                    }
                    ++i;
                } else if (i + 1 < c.End) {
                    if (!writer.Put(data[i + 1], b & 0x3F))
                        break;
                    i += 2;
                } else {
                    break;   // the value is the next chunk's first byte
                }
            }
        }
    });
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
    if (rle && bits == 8 && in.Remaining() >= (size_t(4) << 20)) {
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
            const uchar *pr = p0, *pg = p0 + bpl, *pb = p0 + 2 * bpl, *pa = p0 + 3 * bpl;
            if (outBits == 24) {
                for (int x = 0; x < w; ++x, out += 3) {
                    out[0] = pb[x];
                    out[1] = pg[x];
                    out[2] = pr[x];
                }
            } else {
                for (int x = 0; x < w; ++x, out += 4) {
                    out[0] = pb[x];
                    out[1] = pg[x];
                    out[2] = pr[x];
                    out[3] = pa[x];
                }
            }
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
