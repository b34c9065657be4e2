// Damaged and hostile files: every one gives a failed load with an empty bitmap, never a
// crash, a hang or an allocation beyond the bounds.
#include "ImagingTestPictures.h"

#include "platform/imaging/ImageCodecs.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <random>
#include <zlib.h>

namespace {

int Load(const QByteArray &bytes, LBitmap &b, int hint = LFormatUnknown)
{
    return LLoadBitmapMemory(reinterpret_cast<const uchar *>(bytes.constData()), size_t(bytes.size()), b, 0, hint);
}

QByteArray Encoded(int format, int bits, int width = 40, int height = 30)
{
    QByteArray bytes;
    LSaveBitmapMemory(bytes, MakeTestBitmap(width, height, bits), format, bits, format == LFormatJpeg ? 20 : 6);
    return bytes;
}

struct TSample {
    const char *Name;
    int Format;
    int Bits;
};

const TSample Samples[] = {
    {"bmp", LFormatBmp, 24}, {"bmp8", LFormatBmp, 8}, {"ico", LFormatIco, 8}, {"cur", LFormatCur, 24},
    {"jpeg", LFormatJpeg, 24}, {"png", LFormatPng, 32}, {"png4", LFormatPng, 4}, {"tiff", LFormatTif, 24},
    {"tiff1", LFormatTif, 1}, {"gif", LFormatGif, 8}, {"pcx", LFormatPcx, 24}, {"pcx8", LFormatPcx, 8},
    {"tga", LFormatTga, 32}, {"msp", LFormatMsp, 1}, {"mac", LFormatMac, 1}, {"pict", LFormatPict, 24},
    {"pict8", LFormatPict, 8}, {"xpm", LFormatXpm, 24}, {"psd", LFormatPsd, 24},
};

QByteArray BmpHeader(int32_t width, int32_t height, int bits, uint32_t compression, uint32_t colours, int dataBytes)
{
    QByteArray b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    qToLittleEndian<uint32_t>(uint32_t(54 + colours * 4 + dataBytes), b.data() + 2);
    qToLittleEndian<uint32_t>(54 + colours * 4, b.data() + 10);
    qToLittleEndian<uint32_t>(40, b.data() + 14);
    qToLittleEndian<int32_t>(width, b.data() + 18);
    qToLittleEndian<int32_t>(height, b.data() + 22);
    qToLittleEndian<uint16_t>(1, b.data() + 26);
    qToLittleEndian<uint16_t>(uint16_t(bits), b.data() + 28);
    qToLittleEndian<uint32_t>(compression, b.data() + 30);
    qToLittleEndian<uint32_t>(colours, b.data() + 46);
    return b;
}

QByteArray PngWithSize(uint32_t width, uint32_t height)
{
    QByteArray png("\x89PNG\r\n\x1A\n", 8);
    QByteArray chunk("IHDR", 4);
    chunk.append(QByteArray(13, 0));
    qToBigEndian<uint32_t>(width, chunk.data() + 4);
    qToBigEndian<uint32_t>(height, chunk.data() + 8);
    chunk[12] = 8;
    chunk[13] = 2;
    QByteArray length(4, 0);
    qToBigEndian<uint32_t>(13, length.data());
    png.append(length).append(chunk);
    QByteArray crc(4, 0);
    qToBigEndian<uint32_t>(uint32_t(crc32(0, reinterpret_cast<const Bytef *>(chunk.constData()), uInt(chunk.size()))), crc.data());
    return png.append(crc).append(QByteArray(64, 0));
}

} // namespace

TEST(CodecBadInput, TruncatedFilesFail)
{
    for (const auto &sample : Samples) {
        SCOPED_TRACE(sample.Name);
        const QByteArray whole = Encoded(sample.Format, sample.Bits, sample.Format == LFormatMac ? 576 : 40,
                                         sample.Format == LFormatMac ? 720 : 30);
        ASSERT_FALSE(whole.isEmpty());
        LBitmap b;
        ASSERT_EQ(Load(whole, b, sample.Format), LSuccess);
        for (qsizetype cut : {qsizetype(1), qsizetype(10), whole.size() / 2}) {
            EXPECT_NE(Load(whole.left(cut), b, sample.Format), LSuccess) << cut;
            EXPECT_FALSE(b.IsAllocated());
        }
        Load(whole.left(whole.size() - 1), b, sample.Format);   // must merely not crash
    }
}

TEST(CodecBadInput, SizesBeyondTheBoundsOrTheFile)
{
    LBitmap b;
    EXPECT_EQ(Load(BmpHeader(70000, 10, 24, 0, 0, 16), b), LErrorTooLarge);
    EXPECT_EQ(Load(BmpHeader(20000, 20000, 8, 0, 256, 16), b), LErrorTooLarge);
    EXPECT_EQ(Load(BmpHeader(1000, 1000, 24, 0, 0, 100), b), LErrorDamaged);
    EXPECT_EQ(Load(BmpHeader(10, -2147483647 - 1, 24, 0, 0, 100), b) == LSuccess, false);
    EXPECT_NE(Load(PngWithSize(70000, 10), b), LSuccess);
    EXPECT_NE(Load(PngWithSize(30000, 30000), b), LSuccess);
    // PSD claiming 100,000 pixels across
    QByteArray psd = Encoded(LFormatPsd, 24);
    qToBigEndian<uint32_t>(100000, psd.data() + 18);
    EXPECT_EQ(Load(psd, b), LErrorTooLarge);
    qToBigEndian<uint32_t>(60000, psd.data() + 18);
    qToBigEndian<uint32_t>(60000, psd.data() + 14);
    EXPECT_EQ(Load(psd, b), LErrorTooLarge);
    qToBigEndian<uint32_t>(4000, psd.data() + 18);
    qToBigEndian<uint32_t>(4000, psd.data() + 14);
    EXPECT_EQ(Load(psd, b), LErrorDamaged);
    // TGA whose size the data cannot hold
    QByteArray tga = Encoded(LFormatTga, 24);
    tga[12] = char(0xFF);
    tga[13] = char(0x7F);
    EXPECT_EQ(Load(tga, b, LFormatTga), LErrorDamaged);
    EXPECT_FALSE(b.IsAllocated());
}

TEST(CodecBadInput, PalettesAndRunsPastTheirData)
{
    LBitmap b;
    // 8-bit BMP whose palette of 256 entries is cut short
    QByteArray bmp = BmpHeader(4, 4, 8, 0, 256, 0);
    bmp.append(QByteArray(100, 0));
    EXPECT_NE(Load(bmp, b), LSuccess);
    // RLE8 run that goes beyond the row is clipped to it (writers encode the row padding)
    QByteArray rle = BmpHeader(4, 2, 8, 1, 2, 6);
    rle.append(QByteArray(8, 0));
    rle.append("\x09\x01\x00\x00\x00\x01", 6);
    EXPECT_EQ(Load(rle, b), LSuccess);
    EXPECT_EQ(b.Width, 4);
    // RLE8 data that end before the picture does
    QByteArray shortRle = BmpHeader(4, 200, 8, 1, 2, 2);
    shortRle.append(QByteArray(8, 0));
    shortRle.append("\x04\x01", 2);
    EXPECT_EQ(Load(shortRle, b), LErrorDamaged);
    // RLE8 absolute block past the end of the file
    QByteArray absolute = BmpHeader(200, 2, 8, 1, 2, 4);
    absolute.append(QByteArray(8, 0));
    absolute.append("\x00\xC8\x01\x02", 4);
    EXPECT_EQ(Load(absolute, b), LErrorDamaged);
    // colour-mapped TGA whose map runs past the file
    QByteArray tga(18, 0);
    tga[1] = 1;
    tga[2] = 1;
    tga[5] = char(0xFF);
    tga[6] = char(0x00);
    tga[7] = 24;
    tga[12] = 4;
    tga[14] = 4;
    tga[16] = 8;
    tga.append(QByteArray(40, 0));
    EXPECT_NE(Load(tga, b, LFormatTga), LSuccess);
    // PSD PackBits rows whose runs end before the rows do
    QByteArray psd = Encoded(LFormatPsd, 24);
    EXPECT_NE(Load(psd.left(psd.size() - 3), b), LSuccess);
    EXPECT_FALSE(b.IsAllocated());
}

TEST(CodecBadInput, RandomDamageNeverCrashes)
{
    std::mt19937 random(1234);
    for (const auto &sample : Samples) {
        const QByteArray whole = Encoded(sample.Format, sample.Bits, sample.Format == LFormatMac ? 576 : 24,
                                         sample.Format == LFormatMac ? 720 : 16);
        for (int round = 0; round < 60; ++round) {
            QByteArray damaged = whole;
            const int changes = 1 + int(random() % 8);
            for (int i = 0; i < changes; ++i)
                damaged[qsizetype(random() % uint32_t(damaged.size()))] = char(random());
            LBitmap b;
            const int r = Load(damaged, b, sample.Format);
            EXPECT_EQ(r == LSuccess, b.IsAllocated()) << sample.Name;
        }
    }
}

namespace {

void PutChunk(QByteArray &file, const char *type, const QByteArray &body)
{
    const uchar length[4] = {uchar(body.size() >> 24), uchar(body.size() >> 16), uchar(body.size() >> 8), uchar(body.size())};
    file.append(reinterpret_cast<const char *>(length), 4);
    QByteArray typed = QByteArray(type, 4) + body;
    file.append(typed);
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size())));
    const uchar c[4] = {uchar(crc >> 24), uchar(crc >> 16), uchar(crc >> 8), uchar(crc)};
    file.append(reinterpret_cast<const char *>(c), 4);
}

// An 8-bit RGB PNG of the given filtered rows (filter byte first), every checksum valid; idat
// chunks of chunkSize bytes.
QByteArray PngOfRows(int width, int height, const QByteArray &rows, int chunkSize = 1 << 20)
{
    QByteArray file("\x89PNG\r\n\x1a\n", 8);
    QByteArray header(13, 0);
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = 8;
    header[9] = 2;
    PutChunk(file, "IHDR", header);
    uLongf size = compressBound(uLong(rows.size()));
    QByteArray packed(int(size), 0);
    compress(reinterpret_cast<Bytef *>(packed.data()), &size, reinterpret_cast<const Bytef *>(rows.constData()), uLong(rows.size()));
    packed.resize(int(size));
    for (int at = 0; at < packed.size(); at += chunkSize)
        PutChunk(file, "IDAT", packed.mid(at, chunkSize));
    PutChunk(file, "IEND", {});
    return file;
}

int LoadPng(const QByteArray &file, LBitmap &bitmap)
{
    return LLoadBitmapMemory(reinterpret_cast<const uchar *>(file.constData()), size_t(file.size()), bitmap, 0);
}

} // namespace

TEST(CodecBadInput, PngStreamsWithValidChecksumsButWrongContents)
{
    // Every row filter on a 3 x 2 picture, checked against values worked by hand.
    const int w = 3, h = 2;
    QByteArray rows;
    rows.append(char(1)).append(QByteArray::fromHex("0a141e010203010203"));       // Sub
    rows.append(char(4)).append(QByteArray::fromHex("010101020202030303"));       // Paeth
    LBitmap bitmap;
    ASSERT_EQ(LoadPng(PngOfRows(w, h, rows, 3), bitmap), LSuccess);   // image data over many chunks
    EXPECT_EQ(LPixelColor(bitmap, 0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(LPixelColor(bitmap, 2, 0), qRgb(12, 24, 36));
    // Paeth row 1: pixel 0 takes the pixel above (+1), the others mostly the left neighbour
    EXPECT_EQ(LPixelColor(bitmap, 0, 1), qRgb(11, 21, 31));
    for (int filter : {0, 2, 3}) {
        QByteArray r = rows;
        r[0] = char(filter);
        ASSERT_EQ(LoadPng(PngOfRows(w, h, r), bitmap), LSuccess) << filter;
    }
    QByteArray badFilter = rows;
    badFilter[1 + 3 * w] = char(7);
    EXPECT_NE(LoadPng(PngOfRows(w, h, badFilter), bitmap), LSuccess);
    EXPECT_FALSE(bitmap.IsAllocated());
    EXPECT_NE(LoadPng(PngOfRows(w, h, rows.left(rows.size() - 4)), bitmap), LSuccess);   // too little data
    // A large picture whose data end early must fail on both threads without waiting forever.
    const int bw = 2000, bh = 1500;
    QByteArray big(bh * (1 + 3 * bw), char(0));
    EXPECT_NE(LoadPng(PngOfRows(bw, bh, big.left(big.size() / 2)), bitmap), LSuccess);
    EXPECT_EQ(LoadPng(PngOfRows(bw, bh, big), bitmap), LSuccess);
    // A header of 16000 x 16000 over a few bytes of data fails without taking the memory.
    EXPECT_EQ(LoadPng(PngOfRows(16000, 16000, QByteArray(100, char(0))), bitmap), LErrorDamaged);
    EXPECT_FALSE(bitmap.IsAllocated());
}
