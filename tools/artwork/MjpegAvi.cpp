/*
 * Builds a complete AVI file in memory by nesting byte arrays, each wrapped in a chunk once its
 * content is finished, so no length has to be patched afterwards. The main header, stream header
 * and picture header go into the header list. The frames then go into the movie list while an
 * index entry is noted for each, and everything is joined inside one RIFF chunk. Numbers are
 * stored little-endian whatever the machine. fps must not be zero, as it is used as a divisor.
 */
#include "tools/artwork/MjpegAvi.h"

#include <QtEndian>
#include <algorithm>
#include <cstdint>

namespace {

void Put32(QByteArray &out, uint32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void Put16(QByteArray &out, uint16_t v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void PutFourCc(QByteArray &out, const char *code) { out.append(code, 4); }

// A chunk: four-character code, length, data padded to an even length.
QByteArray Chunk(const char *code, const QByteArray &data)
{
    QByteArray out;
    PutFourCc(out, code);
    // The length leaves out the padding byte: 5 bytes of data give the length 5 and take 8 + 5 + 1
    // = 14 bytes.
    Put32(out, uint32_t(data.size()));
    out += data;
    if (data.size() % 2)
        out.append('\0');
    return out;
}

// A list is a chunk whose data begins with its four-character kind, so the kind counts towards the
// length.
QByteArray List(const char *kind, const QByteArray &body)
{
    QByteArray data(kind, 4);
    data += body;
    return Chunk("LIST", data);
}

} // namespace

QByteArray MjpegAvi(const std::vector<QByteArray> &jpegFrames, int width, int height, int fps)
{
    const uint32_t frames = uint32_t(jpegFrames.size());
    uint32_t largest = 0;
    for (const QByteArray &f : jpegFrames)
        largest = std::max(largest, uint32_t(f.size()));

    QByteArray avih;
    // Whole-number division: 15 frames per second give 66666.
    Put32(avih, uint32_t(1000000 / fps));   // microseconds per frame
    Put32(avih, largest * uint32_t(fps));    // maximum bytes per second
    Put32(avih, 0);                          // padding granularity
    Put32(avih, 0x10);                       // has an index
    Put32(avih, frames);
    Put32(avih, 0);                          // initial frames
    Put32(avih, 1);                          // streams
    Put32(avih, largest);                    // suggested buffer size
    Put32(avih, uint32_t(width));
    Put32(avih, uint32_t(height));
    // Four reserved numbers bring the ten fields above from 40 to the 56 bytes of this header.
    avih.append(QByteArray(16, '\0'));

    QByteArray strh;
    PutFourCc(strh, "vids");
    PutFourCc(strh, "MJPG");
    Put32(strh, 0);   // flags
    Put16(strh, 0);   // priority
    Put16(strh, 0);   // language
    Put32(strh, 0);   // initial frames
    Put32(strh, 1);   // scale
    // The rate divided by the scale of 1 gives the frames per second.
    Put32(strh, uint32_t(fps));
    Put32(strh, 0);   // start
    Put32(strh, frames);
    Put32(strh, largest);
    Put32(strh, 0xFFFFFFFFu);   // quality: default
    Put32(strh, 0);             // sample size: varies
    Put16(strh, 0);
    Put16(strh, 0);
    Put16(strh, uint16_t(width));
    Put16(strh, uint16_t(height));

    QByteArray strf;   // the frames' picture header
    Put32(strf, 40);
    Put32(strf, uint32_t(width));
    Put32(strf, uint32_t(height));
    Put16(strf, 1);
    Put16(strf, 24);
    PutFourCc(strf, "MJPG");
    Put32(strf, uint32_t(width * height * 3));
    // Four unused fields fill the header to the 40 bytes announced in its first field.
    strf.append(QByteArray(16, '\0'));

    const QByteArray hdrl = List("hdrl", Chunk("avih", avih) + List("strl", Chunk("strh", strh) + Chunk("strf", strf)));

    QByteArray movi("movi", 4);
    QByteArray idx1;
    for (const QByteArray &f : jpegFrames) {
        PutFourCc(idx1, "00dc");
        Put32(idx1, 0x10);                          // key frame
        // Must be taken before the frame is appended. The first frame is at 4, just after the
        // code; if it has 101 bytes it takes 110 with header and padding, so the second is at 114.
        Put32(idx1, uint32_t(movi.size()));         // from the "movi" code
        Put32(idx1, uint32_t(f.size()));
        movi += Chunk("00dc", f);
    }

    QByteArray body("AVI ", 4);
    body += hdrl;
    // movi already starts with its kind, so Chunk is used here; List would put a second kind in
    // front.
    body += Chunk("LIST", movi);
    body += Chunk("idx1", idx1);
    return Chunk("RIFF", body);
}
