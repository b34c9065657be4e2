// The oil paint: every pixel against a histogram of its window counted afresh, and its exact
// output (which of several equally frequent brightnesses wins) held fixed by checksums, across
// window sizes, depths, bands, a region and the stoppable path.
#include "platform/imaging/BitmapRegion.h"
#include "platform/imaging/SpatialFilters.h"
#include "platform/imaging/StatusCallback.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QRegion>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Channels of a few levels only, so that windows hold many equally frequent brightnesses, or
// smooth ramps with a little noise, like a photograph.
enum class TKind { Levels, Smooth };

LBitmap Picture(TKind kind, int w, int h, int bits)
{
    LBitmap B;
    LCreateBitmap(B, w, h, bits);
    uint32_t Seed = 12345;
    auto Next = [&Seed] {
        Seed = Seed * 1664525u + 1013904223u;
        return Seed >> 24;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uchar *P = B.Row(y) + x * (bits / 8);
            for (int k = 0; k < 3; ++k) {
                const int Noise = int(Next() % 9) - 4;
                const int Ramp = k == 0 ? x * 255 / std::max(1, w - 1) : k == 1 ? y * 255 / std::max(1, h - 1) : (x + y) & 255;
                P[k] = kind == TKind::Levels ? uchar((Next() % 4) * 85) : uchar(std::clamp(Ramp + Noise, 0, 255));
            }
            if (bits == 32)
                P[3] = uchar(x * 7 + y);
        }
    return B;
}

std::string Checksum(const LBitmap &B)
{
    QCryptographicHash Hash(QCryptographicHash::Md5);
    for (int y = 0; y < B.Height; ++y)
        Hash.addData(QByteArrayView(B.Row(y), qsizetype(B.Width) * (B.BitsPerPixel / 8)));
    return Hash.result().toHex().left(16).toStdString();
}

int Brightness(const uchar *P) { return (P[2] * 77 + P[1] * 150 + P[0] * 29) >> 8; }

// The window of (x, y) counted afresh, edges repeating the edge pixel: the result must be the
// rounded mean colour of one of the most frequent brightnesses, and alpha must stay.
// Outside the region (when one is given) the picture must stay.
void ExpectMostFrequentBrightness(const LBitmap &Before, const LBitmap &After, int size, const QRegion *region = nullptr)
{
    const int Ch = Before.BitsPerPixel / 8, Lo = -(size / 2), Hi = size - 1 - size / 2;
    for (int y = 0; y < Before.Height; ++y)
        for (int x = 0; x < Before.Width; ++x) {
            if (region && !region->contains(QPoint(x, y))) {
                ASSERT_EQ(std::memcmp(After.Row(y) + x * Ch, Before.Row(y) + x * Ch, size_t(Ch)), 0) << x << "," << y;
                continue;
            }
            std::array<int, 256> Count{};
            std::array<std::array<int, 3>, 256> Sum{};
            for (int dy = Lo; dy <= Hi; ++dy)
                for (int dx = Lo; dx <= Hi; ++dx) {
                    const uchar *P = Before.Row(std::clamp(y + dy, 0, Before.Height - 1)) + std::clamp(x + dx, 0, Before.Width - 1) * Ch;
                    const int L = Brightness(P);
                    ++Count[size_t(L)];
                    for (int k = 0; k < 3; ++k)
                        Sum[size_t(L)][size_t(k)] += P[k];
                }
            const int Most = *std::max_element(Count.begin(), Count.end());
            const uchar *Out = After.Row(y) + x * Ch;
            bool Found = false;
            for (int L = 0; L < 256 && !Found; ++L) {
                if (Count[size_t(L)] != Most)
                    continue;
                Found = true;
                for (int k = 0; k < 3; ++k)
                    Found &= Out[k] == (Sum[size_t(L)][size_t(k)] + Most / 2) / Most;
            }
            ASSERT_TRUE(Found) << "size " << size << " at " << x << "," << y;
            if (Ch == 4) {
                ASSERT_EQ(Out[3], Before.Row(y)[x * 4 + 3]);
            }
        }
}

LBitmap Filtered(const LBitmap &Source, int size)
{
    LBitmap B;
    LCopyBitmap(B, Source);
    EXPECT_EQ(LOilifyBitmap(B, size), LSuccess);
    return B;
}

int KeepGoing(int, void *) { return 1; }

} // namespace

TEST(OilPaint, EveryPixelTakesAMostFrequentBrightnessOfItsWindow)
{
    for (const TKind Kind : {TKind::Levels, TKind::Smooth})
        for (const int Size : {2, 3, 5, 7, 12, 30}) {
            // Tall enough to be split into bands, whose edges must not show.
            const LBitmap Source = Picture(Kind, 53, 150, Size % 2 ? 24 : 32);
            ExpectMostFrequentBrightness(Source, Filtered(Source, Size), Size);
        }
    // So tall that each band reads its brightnesses in several pieces, whose edges must not
    // show either.
    const LBitmap Tall = Picture(TKind::Smooth, 5, 9000, 24);
    ExpectMostFrequentBrightness(Tall, Filtered(Tall, 9), 9);
    // A window larger than the picture sees mostly its repeated edges.
    const LBitmap Tiny = Picture(TKind::Levels, 6, 4, 24);
    ExpectMostFrequentBrightness(Tiny, Filtered(Tiny, 255), 255);
}

TEST(OilPaint, SizeOneKeepsThePicture)
{
    const LBitmap Source = Picture(TKind::Smooth, 40, 30, 32);
    EXPECT_EQ(Checksum(Filtered(Source, 1)), Checksum(Source));
}

TEST(OilPaint, ExactOutputStaysTheSame)
{
    // Of equally frequent brightnesses the one found first while the window slides wins; these
    // sums hold that choice, so that a faster histogram cannot change a picture.
    struct TCase {
        TKind Kind;
        int W, H, Bits, Size;
        const char *Expected;
    };
    const TCase Cases[] = {
        {TKind::Levels, 97, 203, 24, 7, "627e6db33e746756"},
        {TKind::Levels, 97, 203, 32, 4, "88267b28502f8365"},
        {TKind::Levels, 64, 48, 24, 30, "56b2463cad3882bd"},
        {TKind::Smooth, 97, 203, 24, 7, "ad2b0ccb57328d85"},
        {TKind::Smooth, 97, 203, 32, 13, "b8cee424350e18a7"},
        {TKind::Levels, 1, 1, 24, 7, "91ce6b821e614a90"},
        {TKind::Levels, 9, 1, 32, 3, "9eac91c8a009e228"},
        {TKind::Levels, 1, 9, 24, 255, "865c930b63c5ebd2"},
    };
    for (const TCase &C : Cases)
        EXPECT_EQ(Checksum(Filtered(Picture(C.Kind, C.W, C.H, C.Bits), C.Size)), C.Expected)
            << C.W << " x " << C.H << " x " << C.Bits << ", size " << C.Size;
}

TEST(OilPaint, RegionAndProgress)
{
    const LBitmap Source = Picture(TKind::Levels, 97, 203, 32);
    LBitmap Limited;
    LCopyBitmap(Limited, Source);
    const QRegion Area = QRegion(10, 20, 50, 90) + QRegion(40, 100, 50, 60, QRegion::Ellipse);
    const TRegion Region(Area);
    ASSERT_EQ(LSetBitmapRgnHandle(Limited, &Region, LRgnSet), LSuccess);
    ASSERT_EQ(LOilifyBitmap(Limited, 7), LSuccess);
    ExpectMostFrequentBrightness(Source, Limited, 7, &Area);
    // Rows start at the region's left edge, so its ties may fall otherwise than in the whole
    // picture's rows.
    EXPECT_EQ(Checksum(Limited), "f0cbd054aac6e799");

    // The stoppable path copies the whole area up front instead of band by band.
    const LBitmap Watched = [&] {
        const LStatusCallbackScope Watching(KeepGoing, nullptr);
        return Filtered(Source, 7);
    }();
    EXPECT_EQ(Checksum(Watched), Checksum(Filtered(Source, 7)));
}
