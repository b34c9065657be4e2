// The largest layer the editor makes, 16,384 x 16,384 at 32 bits (1 GiB): the filters run on it,
// and none needs more than one more layer's worth of memory beside the layer. Kept out of the
// sanitizer pass (heavy).
#include "platform/imaging/BlurFilters.h"
#include "platform/imaging/ColorFilters.h"
#include "platform/imaging/SpatialFilters.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {
size_t PeakBytes()
{
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    return size_t(Usage.ru_maxrss) * 1024;
}
} // namespace

TEST(FiltersHeavy, LargestLayerNeedsAtMostOneMoreLayer)
{
    LBitmap Layer;
    ASSERT_EQ(LCreateBitmap(Layer, 16384, 16384, 32), LSuccess);
    for (int Y = 0; Y < Layer.Height; Y += 97)
        Layer.Row(Y)[(Y * 13) % (Layer.Width * 4)] = 200;
    const size_t LayerBytes = Layer.DataSize();
    const size_t Before = PeakBytes();
    EXPECT_EQ(LGaussianFilterBitmap(Layer, 40), LSuccess);
    EXPECT_EQ(LMedianFilterBitmap(Layer, 5), LSuccess);
    EXPECT_EQ(LMotionBlurBitmap(Layer, 30, 4500, true), LSuccess);
    EXPECT_EQ(LAddBitmapNoise(Layer, 100, 0, 3), LSuccess);
    EXPECT_EQ(LOilifyBitmap(Layer, 3), LSuccess);
    const size_t Growth = PeakBytes() - Before;
    // One more layer's worth, and a quarter of one for the threads' band and strip buffers.
    EXPECT_LE(Growth, LayerBytes + LayerBytes / 4) << Growth / (1 << 20) << " MiB beside a layer of "
                                                   << LayerBytes / (1 << 20) << " MiB";
}
