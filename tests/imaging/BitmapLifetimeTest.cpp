#include "platform/gdi/Region.h"
#include "platform/imaging/BitmapRegion.h"
#include "platform/imaging/LBitmap.h"

#include <gtest/gtest.h>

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
