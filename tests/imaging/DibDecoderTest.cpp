// The one decoder of device-independent bitmaps: a bitmap file and a metafile's bitmap of the
// same header and pixels read alike, whichever depth, bit fields or run-length coding they use.
#include "platform/gdi/DibCodec.h"
#include "platform/imaging/ImageCodecs.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds small 7 x 5 bitmaps in memory and checks that two decoding paths agree on them. A case
// pairs header bytes, followed where needed by masks or a palette, with pixel bytes laid out as
// rows or as runs. The first test gives each pair to DecodeDib as it stands and to
// LLoadBitmapMemory behind a file header, then compares colours pixel by pixel, so the expected
// value is the other path's answer and not a stored picture. The second test checks that the file
// path refuses codings that hold no rows.
constexpr int W = 7, H = 5;

// Fills the 40-byte information header field by field at its fixed little-endian offsets; the
// fields not written stay 0. A positive height means the rows run bottom-up, which Rows relies on.
QByteArray InfoHeader(int width, int height, int bits, int compression, int used = 0)
{
    QByteArray b(40, '\0');
    qToLittleEndian<std::uint32_t>(40, b.data());
    qToLittleEndian<std::int32_t>(width, b.data() + 4);
    qToLittleEndian<std::int32_t>(height, b.data() + 8);
    qToLittleEndian<std::uint16_t>(1, b.data() + 12);
    qToLittleEndian<std::uint16_t>(std::uint16_t(bits), b.data() + 14);
    qToLittleEndian<std::uint32_t>(std::uint32_t(compression), b.data() + 16);
    qToLittleEndian<std::uint32_t>(std::uint32_t(used), b.data() + 32);
    return b;
}

void Append32(QByteArray &b, std::uint32_t v)
{
    char bytes[4];
    qToLittleEndian<std::uint32_t>(v, bytes);
    b.append(bytes, 4);
}

// Each entry is stored as blue, green, red, 0. The steps per index differ between the channels, so
// swapped channels show: entry 1 is red 53, green 127, blue 238.
QByteArray Palette(int count)
{
    QByteArray b;
    for (int i = 0; i < count; ++i)
        Append32(b, std::uint32_t((i * 53) & 255) << 16 | std::uint32_t((i * 97 + 30) & 255) << 8 | std::uint32_t((255 - i * 17) & 255));
    return b;
}

// Bottom-up rows of stride bytes, each filled by Row(y, row).
QByteArray Rows(int bits, const std::function<void(int, uchar *)> &Row)
{
    // Rows are padded to a multiple of four bytes: 7 pixels of 24 bits are 168 bits, which gives
    // 24 bytes, and 7 of 1 bit still take 4. The last picture row comes first in the buffer.
    const int stride = ((W * bits + 31) / 32) * 4;
    QByteArray b(stride * H, '\0');
    for (int y = 0; y < H; ++y)
        Row(y, reinterpret_cast<uchar *>(b.data()) + stride * (H - 1 - y));
    return b;
}

struct TDibCase {
    const char *Name;
    QByteArray Info, Bits;
};

std::vector<TDibCase> Cases()
{
    std::vector<TDibCase> C;
    C.push_back({"1 bit", InfoHeader(W, H, 1, dcRgb) + Palette(2), Rows(1, [](int y, uchar *r) { r[0] = uchar(0x5A ^ (y * 37)); })});
    C.push_back({"4 bits, 9 colours used", InfoHeader(W, H, 4, dcRgb, 9) + Palette(9), Rows(4, [](int y, uchar *r) {
                     // The left pixel of a pair sits in the high four bits. The nibbles are joined
                     // with OR, which works because Rows hands out zeroed bytes.
                     for (int x = 0; x < W; ++x)
                         r[x / 2] |= uchar(((x + 2 * y) % 9) << (x % 2 ? 0 : 4));
                 })});
    C.push_back({"8 bits", InfoHeader(W, H, 8, dcRgb) + Palette(256), Rows(8, [](int y, uchar *r) {
                     for (int x = 0; x < W; ++x)
                         r[x] = uchar(x * 31 + y * 7);
                 })});
    auto Pixels16 = [](int y, uchar *r) {
        for (int x = 0; x < W; ++x)
            qToLittleEndian<std::uint16_t>(std::uint16_t(x * 4099 + y * 1237), r + 2 * x);
    };
    C.push_back({"16 bits 5-5-5", InfoHeader(W, H, 16, dcRgb), Rows(16, Pixels16)});
    // The three channel masks follow the 40 header bytes directly, in the order red, green, blue.
    // The pixel words are the same as in the 5-5-5 case, so the masks alone change the colours.
    QByteArray Masks565 = InfoHeader(W, H, 16, dcBitfields);
    Append32(Masks565, 0xF800), Append32(Masks565, 0x07E0), Append32(Masks565, 0x001F);
    C.push_back({"16 bits 5-6-5", Masks565, Rows(16, Pixels16)});
    C.push_back({"24 bits", InfoHeader(W, H, 24, dcRgb), Rows(24, [](int y, uchar *r) {
                     for (int i = 0; i < 3 * W; ++i)
                         r[i] = uchar(i * 19 + y * 41);
                 })});
    C.push_back({"32 bits", InfoHeader(W, H, 32, dcRgb), Rows(32, [](int y, uchar *r) {
                     for (int i = 0; i < 4 * W; ++i)
                         r[i] = uchar(i % 4 == 3 ? 255 : i * 23 + y * 11);
                 })});
    QByteArray Rle8 = InfoHeader(W, H, 8, dcRle8, 16) + Palette(16);
    QByteArray Runs8;
    // Each row's runs add up to the width, 2 + 3 + 2 = 7.
    for (int y = 0; y < H; ++y) {
        // two of colour y, three given one by one (padded to a word), two of colour 12, end of row
        const char Row[] = {2, char(y), 0, 3, 1, 2, 3, 0, 2, 12, 0, 0};
        Runs8.append(Row, sizeof Row);
    }
    // The length is passed because the code starts with a zero byte, which would otherwise end the
    // string.
    Runs8.append("\x00\x01", 2);
    C.push_back({"RLE8", Rle8, Runs8});
    QByteArray Rle4 = InfoHeader(W, H, 4, dcRle4, 16) + Palette(16);
    QByteArray Runs4("\x07\x1E\x00\x00\x04\x23\x00\x02\x01\x01\x03\x45\x00\x00\x00\x01", 16);
    C.push_back({"RLE4 with a delta", Rle4, Runs4});
    return C;
}

// The file header is 14 bytes: the two letters and 12 more, with the total size at offset 2 and
// the start of the pixels at offset 10. That start has to count the masks and palette held in
// Info.
QByteArray BitmapFile(const QByteArray &Info, const QByteArray &Bits)
{
    QByteArray File("BM", 2);
    File.append(QByteArray(12, '\0'));
    qToLittleEndian<std::uint32_t>(std::uint32_t(14 + Info.size() + Bits.size()), File.data() + 2);
    qToLittleEndian<std::uint32_t>(std::uint32_t(14 + Info.size()), File.data() + 10);
    return File + Info + Bits;
}

} // namespace

TEST(DibDecoder, BitmapFileAndMetafileBitmapReadAlike)
{
    for (const TDibCase &Case : Cases()) {
        const QImage Played = DecodeDib(Case.Info, Case.Bits);
        ASSERT_FALSE(Played.isNull()) << Case.Name;
        ASSERT_EQ(Played.size(), QSize(W, H)) << Case.Name;
        const QByteArray File = BitmapFile(Case.Info, Case.Bits);
        LBitmap Read;
        ASSERT_EQ(LLoadBitmapMemory(reinterpret_cast<const uchar *>(File.constData()), size_t(File.size()), Read, 0), LSuccess)
            << Case.Name;
        ASSERT_EQ(Read.Width, W);
        ASSERT_EQ(Read.Height, H);
        // The raster layer widens 5-bit channels its own way; every other channel is exact.
        const int Tolerance = QByteArray(Case.Name).startsWith("16") ? 1 : 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const QRgb P = Played.pixel(x, y), R = LPixelColor(Read, x, y);
                EXPECT_LE(std::abs(qRed(P) - qRed(R)), Tolerance) << Case.Name << " at " << x << "," << y;
                EXPECT_LE(std::abs(qGreen(P) - qGreen(R)), Tolerance) << Case.Name << " at " << x << "," << y;
                EXPECT_LE(std::abs(qBlue(P) - qBlue(R)), Tolerance) << Case.Name << " at " << x << "," << y;
            }
    }
}

// A bitmap file whose pixels are an embedded PNG or JPEG, or of an unknown coding, is damaged:
// its bytes are no rows of pixels.
TEST(DibDecoder, AFileOfEmbeddedOrUnknownCodingIsRefused)
{
    for (int Compression : {int(dcJpeg), int(dcPng), 9}) {
        // The 120 bytes are what a 24-bit picture of this size needs, so a short buffer cannot be
        // the reason for the refusal.
        const QByteArray File = BitmapFile(InfoHeader(W, H, 24, Compression), QByteArray(3 * 8 * H, '\x40'));
        LBitmap Read;
        EXPECT_EQ(LLoadBitmapMemory(reinterpret_cast<const uchar *>(File.constData()), size_t(File.size()), Read, 0), LErrorDamaged)
            << Compression;
    }
}
