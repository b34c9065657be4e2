// Files that claim more than they hold, and files damaged inside their coded data: each is a
// failed load taken without the memory its header asks for. TIFF files built tag by tag also
// check the paths through libtiff (orientation, associated alpha).
#include "ImagingTestPictures.h"

#include "platform/imaging/CodecSupport.h"
#include "platform/imaging/ImageCodecs.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>
#include <algorithm>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

int Load(const QByteArray &bytes, LBitmap &b, int hint = LFormatUnknown)
{
    return LLoadBitmapMemory(reinterpret_cast<const uchar *>(bytes.constData()), size_t(bytes.size()), b, 0, hint);
}

struct TTag {
    uint16_t Tag;
    uint16_t Type;   // 3 short, 4 long
    std::vector<uint32_t> Values;
};

// A little-endian TIFF: the strip or tile data at offset 8, then the tags' out-of-line values
// and the directory.
QByteArray TiffFile(const std::vector<TTag> &tags, const QByteArray &data)
{
    QByteArray file("II*\0\0\0\0\0", 8);
    file.append(data);
    QByteArray values;
    const uint32_t valuesAt = uint32_t(file.size());
    QByteArray directory;
    PutU16LE(directory, int(tags.size()));
    for (const TTag &t : tags) {
        const int unit = t.Type == 3 ? 2 : 4;
        QByteArray packed;
        for (uint32_t v : t.Values)
            unit == 2 ? PutU16LE(packed, int(v)) : PutU32LE(packed, v);
        PutU16LE(directory, t.Tag);
        PutU16LE(directory, t.Type);
        PutU32LE(directory, uint32_t(t.Values.size()));
        if (packed.size() <= 4) {
            directory.append(packed.leftJustified(4, '\0'));
        } else {
            PutU32LE(directory, valuesAt + uint32_t(values.size()));
            values.append(packed);
        }
    }
    PutU32LE(directory, 0);
    file.append(values);
    const uint32_t directoryAt = uint32_t(file.size());
    qToLittleEndian<uint32_t>(directoryAt, file.data() + 4);
    return file.append(directory);
}

// One strip of w x h pixels of spp samples of bps bits, compression and photometric as given.
QByteArray StripTiff(uint32_t w, uint32_t h, int bps, int spp, int compression, int photometric, const QByteArray &data,
                     std::vector<TTag> extra = {})
{
    std::vector<TTag> tags = {{256, 4, {w}},
                              {257, 4, {h}},
                              {258, 3, std::vector<uint32_t>(size_t(spp), uint32_t(bps))},
                              {259, 3, {uint32_t(compression)}},
                              {262, 3, {uint32_t(photometric)}},
                              {273, 4, {8}},
                              {277, 3, {uint32_t(spp)}},
                              {278, 4, {h}},
                              {279, 4, {uint32_t(data.size())}}};
    tags.insert(tags.end(), extra.begin(), extra.end());
    std::sort(tags.begin(), tags.end(), [](const TTag &a, const TTag &b) { return a.Tag < b.Tag; });
    return TiffFile(tags, data);
}

// The same picture in tiles of tile x tile pixels, every tile over the same data.
QByteArray TiledTiff(uint32_t w, uint32_t h, uint32_t tile, int bps, int spp, int compression, int photometric,
                     const QByteArray &data, std::vector<TTag> extra = {})
{
    const uint32_t tiles = ((w + tile - 1) / tile) * ((h + tile - 1) / tile);
    std::vector<TTag> tags = {{256, 4, {w}},
                              {257, 4, {h}},
                              {258, 3, std::vector<uint32_t>(size_t(spp), uint32_t(bps))},
                              {259, 3, {uint32_t(compression)}},
                              {262, 3, {uint32_t(photometric)}},
                              {277, 3, {uint32_t(spp)}},
                              {322, 4, {tile}},
                              {323, 4, {tile}},
                              {324, 4, std::vector<uint32_t>(tiles, 8)},
                              {325, 4, std::vector<uint32_t>(tiles, uint32_t(data.size()))}};
    tags.insert(tags.end(), extra.begin(), extra.end());
    std::sort(tags.begin(), tags.end(), [](const TTag &a, const TTag &b) { return a.Tag < b.Tag; });
    return TiffFile(tags, data);
}

QByteArray BmpRle8(int32_t width, int32_t height, const QByteArray &codes)
{
    QByteArray b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    qToLittleEndian<uint32_t>(uint32_t(54 + 1024 + codes.size()), b.data() + 2);
    qToLittleEndian<uint32_t>(54 + 1024, b.data() + 10);
    qToLittleEndian<uint32_t>(40, b.data() + 14);
    qToLittleEndian<int32_t>(width, b.data() + 18);
    qToLittleEndian<int32_t>(height, b.data() + 22);
    qToLittleEndian<uint16_t>(1, b.data() + 26);
    qToLittleEndian<uint16_t>(8, b.data() + 28);
    qToLittleEndian<uint32_t>(1, b.data() + 30);
    qToLittleEndian<uint32_t>(256, b.data() + 46);
    return b.append(QByteArray(1024, 0)).append(codes);
}

QByteArray SmallJpeg()
{
    QByteArray bytes;
    LSaveBitmapMemory(bytes, MakeTestBitmap(64, 64, 24), LFormatJpeg, 24, 20);
    return bytes;
}

// The JPEG with its frame header claiming width x height.
QByteArray JpegClaiming(int width, int height)
{
    QByteArray bytes = SmallJpeg();
    const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    qToBigEndian<uint16_t>(uint16_t(height), bytes.data() + frame + 5);
    qToBigEndian<uint16_t>(uint16_t(width), bytes.data() + frame + 7);
    return bytes;
}

long VirtualPeakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmPeak:"))
            return line.mid(7).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Loads the bytes in a child process and answers how far the child's peak address space grew
// (in MB), or -1 when the load succeeded or the child did not finish.
int PeakGrowthOfFailedLoad(const QByteArray &bytes, int hint)
{
    const pid_t child = fork();
    if (child == 0) {
        alarm(30);
        const long before = VirtualPeakKb();
        LBitmap b;
        const int r = Load(bytes, b, hint);
        const long grown = (VirtualPeakKb() - before) / 1024;
        _exit(r == LSuccess || before < 0 ? 255 : int(std::min<long>(grown, 254)));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(HostileFiles, SizesTheDataCannotHoldFailBeforeTheMemoryIsTaken)
{
    const QByteArray lzwGarbage(40, char(0x80));
    const struct {
        const char *Name;
        QByteArray Bytes;
        int Hint;
    } cases[] = {
        // 146 bytes of TIFF claiming 16,384 x 16,384 (1 GiB through the RGBA path)
        {"tiff 16-bit", StripTiff(16384, 16384, 16, 3, 5, 2, lzwGarbage), LFormatUnknown},
        {"tiff strips", StripTiff(16384, 16384, 8, 3, 5, 2, lzwGarbage), LFormatUnknown},
        {"tiff tiles", TiledTiff(16384, 16384, 1024, 8, 3, 5, 2, lzwGarbage), LFormatUnknown},
        {"tiff raw", StripTiff(16384, 16384, 8, 1, 1, 1, lzwGarbage), LFormatUnknown},
        // 2.3 KB of JPEG data whose frame header claims an 805 MB picture
        {"jpeg", JpegClaiming(16384, 16384), LFormatUnknown},
        // 1 KB of RLE BMP ending the picture at once (256 MB)
        {"bmp rle", BmpRle8(16384, 16384, QByteArray("\x00\x01", 2)), LFormatUnknown},
        // a text chunk whose declared length is 2 GB in a 162-byte PNG
        {"png text chunk",
         QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAgAAAAGCAMAAADJ2y/JAAAABGdBTUEAAE9qC/xhBQAAACBjSFJNADJ6JgACgIQAAPoAAACA6"
                                "AAAdTAAAOpgAAA6mAAAF3DV+xtFAAAAB3RJTUUH6gwSFzMSAGDVAHwXACV0RVh0ZGF0ZTpjcmVhdGUAMjAyNS0xMi0xOFQyMz"
                                "oyKzM1MDD5KEQDAACuQmCC"),
         LFormatUnknown},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        LBitmap b;
        EXPECT_EQ(Load(c.Bytes, b, c.Hint), LErrorDamaged);
        EXPECT_FALSE(b.IsAllocated());
        const int grown = PeakGrowthOfFailedLoad(c.Bytes, c.Hint);
        EXPECT_GE(grown, 0);
        EXPECT_LT(grown, 64) << "MB of address space taken";
    }
}

TEST(HostileFiles, DamagedCodedDataIsAnError)
{
    const QByteArray jpeg = SmallJpeg();
    const qsizetype scan = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    ASSERT_GT(scan, 0);
    QByteArray cutWithEoi = jpeg.left(scan + (jpeg.size() - scan) * 6 / 10);
    cutWithEoi.append("\xFF\xD9", 2);
    QByteArray markerInScan = jpeg;
    markerInScan.replace((scan + jpeg.size()) / 2, 2, QByteArray("\xFF\xD3", 2));
    // Colours that decode in a few codes: garbage coded data over an LZW strip or tile.
    const QByteArray lzw(64, char(0xFF));
    const struct {
        const char *Name;
        QByteArray Bytes;
    } cases[] = {
        {"jpeg cut short, ended with EOI", cutWithEoi},
        {"jpeg marker inside the scan", markerInScan},
        {"tiff 16-bit", StripTiff(8, 8, 16, 3, 5, 2, lzw)},
        {"tiff cmyk", StripTiff(8, 8, 8, 4, 5, 5, lzw)},
        {"tiff tiled", TiledTiff(32, 32, 16, 8, 3, 5, 2, lzw)},
        {"tiff alpha", StripTiff(8, 8, 8, 2, 5, 1, lzw, {{338, 3, {2}}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        LBitmap b;
        EXPECT_EQ(Load(c.Bytes, b), LErrorDamaged);
        EXPECT_FALSE(b.IsAllocated());
    }
    LBitmap whole;
    EXPECT_EQ(Load(jpeg, whole), LSuccess);
    // Bytes left over before the closing EOI leave every pixel decoded and still load.
    QByteArray padded = jpeg;
    padded.insert(padded.size() - 2, QByteArray(5, char(0)));
    EXPECT_EQ(Load(padded, whole), LSuccess);
}

TEST(HostileFiles, TiffAssociatedAlphaGivesPlainColours)
{
    // Colour (128, 64, 32) at alpha 128, stored multiplied by alpha; both paths give it back.
    QByteArray pixels;
    for (int i = 0; i < 16 * 16; ++i)
        pixels.append("\x40\x20\x10\x80", 4);
    const std::vector<TTag> associated = {{338, 3, {1}}};
    const struct {
        const char *Name;
        QByteArray Bytes;
    } cases[] = {
        {"strips", StripTiff(16, 16, 8, 4, 1, 2, pixels, associated)},
        {"tiles", TiledTiff(16, 16, 16, 8, 4, 1, 2, pixels, associated)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        LBitmap b;
        ASSERT_EQ(Load(c.Bytes, b), LSuccess);
        ASSERT_EQ(b.BitsPerPixel, 32);
        const QRgb p = LPixelColor(b, 3, 5);
        EXPECT_NEAR(qRed(p), 128, 1);
        EXPECT_NEAR(qGreen(p), 64, 1);
        EXPECT_NEAR(qBlue(p), 32, 1);
        EXPECT_EQ(qAlpha(p), 128);
    }
}

TEST(HostileFiles, TiffOrientationOnBothPaths)
{
    // A 3 x 2 picture of distinct pixels under each of the eight orientations: stored pixel
    // (x, y) has red 40 x + 1 and green 40 y + 1. 8-bit RGB goes row by row, 16-bit through
    // libtiff's RGBA interface.
    const int w = 3, h = 2;
    for (int bps : {8, 16}) {
        QByteArray pixels;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int v : {40 * x + 1, 40 * y + 1, 7}) {
                    pixels.append(char(v));
                    if (bps == 16)
                        pixels.append(char(v));
                }
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(testing::Message() << bps << " bits, orientation " << orientation);
            LBitmap b;
            ASSERT_EQ(Load(StripTiff(w, h, bps, 3, 1, 2, pixels, {{274, 3, {uint32_t(orientation)}}}), b), LSuccess);
            const bool turned = orientation >= 5;
            ASSERT_EQ(b.Width, turned ? h : w);
            ASSERT_EQ(b.Height, turned ? w : h);
            for (int y = 0; y < b.Height; ++y)
                for (int x = 0; x < b.Width; ++x) {
                    int sx = x, sy = y;
                    switch (orientation) {
                    case 2: sx = w - 1 - x; break;
                    case 3: sx = w - 1 - x; sy = h - 1 - y; break;
                    case 4: sy = h - 1 - y; break;
                    case 5: sx = y; sy = x; break;
                    case 6: sx = y; sy = h - 1 - x; break;
                    case 7: sx = w - 1 - y; sy = h - 1 - x; break;
                    case 8: sx = w - 1 - y; sy = x; break;
                    }
                    const QRgb p = LPixelColor(b, x, y);
                    EXPECT_EQ(qRed(p), 40 * sx + 1) << x << "," << y;
                    EXPECT_EQ(qGreen(p), 40 * sy + 1) << x << "," << y;
                }
        }
    }
}
