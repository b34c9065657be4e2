#include "platform/gdi/Region.h"
#include "platform/imaging/BitmapRegion.h"
#include "platform/imaging/LBitmap.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstring>
#include <vector>

namespace {

// Large enough for the pixel blocks that are kept and handed out again.
constexpr int BigSide = 2048;

} // namespace

TEST(BitmapRegionLifetime, FreeInitAndDestroyEndTheRegion)
{
    const TRegion area(QRegion(10, 10, 20, 20));
    {
        LBitmap bitmap;
        ASSERT_EQ(LCreateBitmap(bitmap, BigSide, BigSide, 32), LSuccess);
        ASSERT_EQ(LSetBitmapRgnHandle(bitmap, &area, LRgnSet), LSuccess);
        ASSERT_TRUE(LBitmapHasRgn(bitmap));
        LFreeBitmap(bitmap);
        ASSERT_EQ(LCreateBitmap(bitmap, BigSide, BigSide, 32), LSuccess);
        EXPECT_FALSE(LBitmapHasRgn(bitmap)) << "freed and re-created";

        ASSERT_EQ(LSetBitmapRgnHandle(bitmap, &area, LRgnSet), LSuccess);
        ASSERT_EQ(LInitBitmap(bitmap, BigSide, BigSide, 32), LSuccess);
        ASSERT_EQ(LAllocateBitmap(bitmap), LSuccess);
        EXPECT_FALSE(LBitmapHasRgn(bitmap)) << "initialised again";
        LSetBitmapRgnHandle(bitmap, &area, LRgnSet);
    }
    // The next bitmap in the same place takes the block the destroyed one gave back.
    LBitmap next;
    ASSERT_EQ(LCreateBitmap(next, BigSide, BigSide, 32), LSuccess);
    EXPECT_FALSE(LBitmapHasRgn(next)) << "destroyed";
}

TEST(BitmapRegionLifetime, AssignedPixelsDoNotBringBackAnOldRegion)
{
    const TRegion area(QRegion(0, 0, 5, 5));
    LBitmap bitmap;
    ASSERT_EQ(LCreateBitmap(bitmap, BigSide, BigSide, 32), LSuccess);
    ASSERT_EQ(LSetBitmapRgnHandle(bitmap, &area, LRgnSet), LSuccess);
    {
        LBitmap other;
        ASSERT_EQ(LCreateBitmap(other, BigSide, BigSide, 32), LSuccess);
        bitmap = std::move(other);   // the old block goes back to the free blocks
    }
    LBitmap again;
    ASSERT_EQ(LCreateBitmap(again, BigSide, BigSide, 32), LSuccess);   // takes the old block
    bitmap = std::move(again);
    EXPECT_FALSE(LBitmapHasRgn(bitmap));
}

// A document's layers freed together (a resize making them anew) come back to the next four of
// their size, pages and all: writing them takes no fresh page from the system.
TEST(BitmapBlocks, LayersFreedTogetherComeBackWithTheirPages)
{
    constexpr int Layers = 4;
    std::vector<LBitmap> layers(Layers);
    for (LBitmap &layer : layers) {
        ASSERT_EQ(LCreateBitmap(layer, BigSide, BigSide, 32, false), LSuccess);
        std::memset(layer.Bits(), 1, layer.DataSize());
    }
    layers.clear();
    layers.resize(Layers);
    for (LBitmap &layer : layers)
        ASSERT_EQ(LCreateBitmap(layer, BigSide, BigSide, 32, false), LSuccess);
    rusage before{}, after{};
    getrusage(RUSAGE_THREAD, &before);
    for (LBitmap &layer : layers)
        for (size_t at = 0; at < layer.DataSize(); at += 4096)
            layer.Bits()[at] = 2;
    getrusage(RUSAGE_THREAD, &after);
    EXPECT_EQ(after.ru_minflt - before.ru_minflt, 0);
}
