// The pixel filters against values worked by hand on small rasters, the frame's rules (depths,
// regions, progress and stop on the calling thread), and bad arguments.
#include "platform/imaging/BitmapRegion.h"
#include "platform/imaging/BlurFilters.h"
#include "platform/imaging/ColorFilters.h"
#include "platform/imaging/DisplaceFilter.h"
#include "platform/imaging/EffectFilters.h"
#include "platform/imaging/FilterFrame.h"
#include "platform/imaging/SpatialFilters.h"
#include "platform/imaging/StatusCallback.h"

#include <gtest/gtest.h>

#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// Runs the pixel filters on small generated bitmaps and compares the outcome with hand-worked
// numbers, with a slow reference computed in the test, or with a second run. Filters write into
// the bitmap they are given, so a test copies the picture first and keeps an untouched one to
// compare with. A region is attached to the bitmap before the filter call, and a status callback
// is in force while its scope object lives. The shared filter list drives the tests of the common
// rules: depths, regions, stopping, and equal results with and without a callback.
LBitmap Filled(int w, int h, int bits, uint32_t argb)
{
    LBitmap B;
    LCreateBitmap(B, w, h, bits);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uchar *P = B.Row(y) + x * (bits / 8);
            // Pixels lie in memory as blue, green, red and then alpha; the casts keep the low
            // eight bits of each shifted value. A 24-bit bitmap has no fourth byte, so writing
            // alpha there would hit the next pixel.
            P[0] = uchar(argb), P[1] = uchar(argb >> 8), P[2] = uchar(argb >> 16);
            if (bits == 32)
                P[3] = uchar(argb >> 24);
        }
    return B;
}

// A picture with texture in every channel and alpha 255.
LBitmap Patterned(int w, int h, int bits)
{
    LBitmap B = Filled(w, h, bits, 0xFF000000);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uchar *P = B.Row(y) + x * (bits / 8);
            // Blue is a steep ramp that wraps at 256, green grows with the product of the
            // coordinates, and red flips between 20 and 230 in cells 4 wide and 3 high. Filters
            // thus meet slopes as well as hard edges, and each channel needs its own result.
            P[0] = uchar((x * 37 + y * 11) & 255);
            P[1] = uchar((x * y + 3 * y) & 255);
            P[2] = uchar(((x / 4 + y / 3) & 1) ? 230 : 20);
        }
    return B;
}

// Channel k is 0 for blue, 1 for green, 2 for red and 3 for alpha. Nothing is checked against the
// bounds, so k = 3 belongs to 32-bit bitmaps alone. This overload returns a reference into the
// bitmap's own row and serves for writing; the const one returns the value.
uchar &At(LBitmap &B, int x, int y, int k) { return B.Row(y)[x * (B.BitsPerPixel / 8) + k]; }
uchar At(const LBitmap &B, int x, int y, int k) { return B.Row(y)[x * (B.BitsPerPixel / 8) + k]; }

LBitmap Copy(const LBitmap &B)
{
    LBitmap C;
    LCopyBitmap(C, B);
    return C;
}

// Rows are compared one at a time over the bytes that hold pixels, so padding at the end of a row
// cannot make equal pictures differ. Both bitmaps must have the same size and depth, since the
// measures are taken from A.
bool SamePixels(const LBitmap &A, const LBitmap &B)
{
    for (int y = 0; y < A.Height; ++y)
        if (std::memcmp(A.Row(y), B.Row(y), size_t(A.Width) * size_t(A.BitsPerPixel / 8)) != 0)
            return false;
    return true;
}

// Finds the largest difference of a single channel value anywhere in the picture. The default of
// three channels leaves alpha out; pass 4 for 32-bit bitmaps when alpha matters too.
int MaxDifference(const LBitmap &A, const LBitmap &B, int channels = 3)
{
    int D = 0;
    for (int y = 0; y < A.Height; ++y)
        for (int x = 0; x < A.Width; ++x)
            for (int k = 0; k < channels; ++k)
                D = std::max(D, std::abs(int(At(A, x, y, k)) - int(At(B, x, y, k))));
    return D;
}

// Run filters the bitmap in place and returns the status code; the name goes into the failure
// messages.
struct TNamedFilter {
    const char *Name;
    std::function<int(LBitmap &)> Run;
};

// Every filter with ordinary arguments.
const std::vector<TNamedFilter> &AllFilters()
{
    // An entry added here comes under every test that walks this list. It must therefore accept
    // bitmaps of one pixel, refuse 8-bit and empty ones, change something in the patterned picture
    // inside a region, and give the same bytes on repeated runs. That last rule is why the noise
    // entry has a fixed seed.
    static const std::vector<TNamedFilter> List = {
        {"erosion", [](LBitmap &B) { return LBinaryFilterBitmap(B, 0); }},
        {"dilation diagonal", [](LBitmap &B) { return LBinaryFilterBitmap(B, 7); }},
        {"min", [](LBitmap &B) { return LMinFilterBitmap(B, 5); }},
        {"max", [](LBitmap &B) { return LMaxFilterBitmap(B, 4); }},
        {"emboss", [](LBitmap &B) { return LEmbossBitmap(B, 3, 500); }},
        {"gradient", [](LBitmap &B) { return LSpatialFilterBitmap(B, LFilterGradientS); }},
        {"laplace", [](LBitmap &B) { return LSpatialFilterBitmap(B, LFilterLaplace2); }},
        {"median", [](LBitmap &B) { return LMedianFilterBitmap(B, 6); }},
        {"median large", [](LBitmap &B) { return LMedianFilterBitmap(B, 21); }},
        {"despeckle", [](LBitmap &B) { return LDespeckleBitmap(B); }},
        {"mosaic", [](LBitmap &B) { return LMosaicBitmap(B, 5); }},
        {"average", [](LBitmap &B) { return LAverageFilterBitmap(B, 9); }},
        {"sharpen", [](LBitmap &B) { return LSharpenBitmap(B, 600); }},
        {"soften", [](LBitmap &B) { return LSharpenBitmap(B, -600); }},
        {"oilify", [](LBitmap &B) { return LOilifyBitmap(B, 7); }},
        {"solarize", [](LBitmap &B) { return LSolarizeBitmap(B, 100); }},
        {"hue", [](LBitmap &B) { return LChangeBitmapHue(B, 90); }},
        {"saturation", [](LBitmap &B) { return LChangeBitmapSaturation(B, -500); }},
        {"intensity", [](LBitmap &B) { return LChangeBitmapIntensity(B, 300); }},
        {"posterize", [](LBitmap &B) { return LPosterizeBitmap(B, 4); }},
        {"motion blur", [](LBitmap &B) { return LMotionBlurBitmap(B, 9, 3000, true); }},
        {"noise", [](LBitmap &B) { return LAddBitmapNoise(B, 300, 0, 7); }},
        {"gaussian small", [](LBitmap &B) { return LGaussianFilterBitmap(B, 2); }},
        {"gaussian large", [](LBitmap &B) { return LGaussianFilterBitmap(B, 30); }},
        {"histo contrast", [](LBitmap &B) { return LHistoContrastBitmap(B, 400); }},
        {"histo equalize", [](LBitmap &B) { return LHistoEqualizeBitmap(B, 2); }},
        {"blur kernel", [](LBitmap &B) {
             // The weights add up to the divisor 16, so an area of one colour keeps its level.
             return LSpatialFilterBitmap(B, LSpatialKernel{16, 0, 3, {1, 2, 1, 2, 4, 2, 1, 2, 1}});
         }},
        {"anti-alias", [](LBitmap &B) { return LAntiAliasBitmap(B, 20, 5, 1); }},
        {"gamma", [](LBitmap &B) { return LGammaCorrectBitmap(B, 180); }},
        {"invert", [](LBitmap &B) { return LInvertBitmap(B); }},
    };
    return List;
}

} // namespace

TEST(FilterFrame, EveryFilterRunsOn24And32BitsAndOnOnePixel)
{
    // On one pixel, one column or one row, a neighbourhood reaches outside the picture on several
    // sides at once. The test asks for success alone; the values are checked in the tests of the
    // single filters.
    for (const auto &F : AllFilters())
        for (int Bits : {24, 32})
            for (auto [W, H] : {std::pair{37, 23}, std::pair{1, 1}, std::pair{1, 9}, std::pair{9, 1}}) {
                LBitmap B = Patterned(W, H, Bits);
                EXPECT_EQ(F.Run(B), LSuccess) << F.Name << " " << Bits << " " << W << "x" << H;
            }
}

TEST(FilterFrame, RefusesOtherDepthsAndEmptyBitmaps)
{
    // The two bitmaps need different answers: one has pixels of a depth the filters do not take,
    // the other was never created and has no pixels at all.
    LBitmap Eight;
    LCreateBitmap(Eight, 8, 8, 8);
    LBitmap None;
    for (const auto &F : AllFilters()) {
        EXPECT_EQ(F.Run(Eight), LErrorUnsupported) << F.Name;
        EXPECT_EQ(F.Run(None), LErrorNoBitmap) << F.Name;
    }
}

TEST(FilterFrame, RegionConfinesEveryFilter)
{
    // The area is a rectangle and an ellipse that do not touch: columns 5 to 16 and columns 20 to
    // 25. A filter that worked on the bounding box would change pixels in the gap, and one that
    // took row spans carelessly would show at the curved edge.
    const QRegion Area = QRegion(5, 4, 12, 9) + QRegion(20, 10, 6, 6, QRegion::Ellipse);
    for (const auto &F : AllFilters()) {
        LBitmap Full = Patterned(37, 23, 32);
        LBitmap Limited = Copy(Full);
        const LBitmap Before = Copy(Full);
        const TRegion Region(Area);
        ASSERT_EQ(LSetBitmapRgnHandle(Limited, &Region, LRgnSet), LSuccess);
        ASSERT_EQ(F.Run(Limited), LSuccess) << F.Name;
        // Without this flag, a filter that did nothing at all would pass, since the pixels outside
        // the area would be untouched.
        bool Changed = false;
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x)
                for (int k = 0; k < 4; ++k) {
                    // Pixels outside the area must match in all four bytes, alpha included.
                    if (!Area.contains(QPoint(x, y)))
                        ASSERT_EQ(At(Limited, x, y, k), At(Before, x, y, k)) << F.Name << " at " << x << "," << y;
                    else
                        Changed |= At(Limited, x, y, k) != At(Before, x, y, k);
                }
        EXPECT_TRUE(Changed) << F.Name;
    }
}

TEST(FilterFrame, ProgressOnTheCallingThreadAndStopRestores)
{
    // Collects what the callback sees. The limit of 1000 calls lets the first run go on
    // unhindered, and the loop further down lowers it to 1. There is no lock, which is sound only
    // as long as the calls come on the calling thread, and that is what the test checks.
    struct TSeen {
        std::set<std::thread::id> Threads;
        std::vector<int> Percents;
        int StopAt = 1000;
    } Seen;
    auto Callback = [](int Percent, void *User) {
        auto *S = static_cast<TSeen *>(User);
        S->Threads.insert(std::this_thread::get_id());
        S->Percents.push_back(Percent);
        // Answering 0 asks the filter to stop; anything else lets it go on.
        return int(S->Percents.size()) >= S->StopAt ? 0 : 1;
    };
    // The scope lasts to the end of the test, so the filters in the loop below report to the same
    // callback.
    const LStatusCallbackScope Watching(Callback, &Seen);
    LBitmap B = Patterned(900, 700, 32);
    ASSERT_EQ(LGaussianFilterBitmap(B, 3), LSuccess);
    EXPECT_EQ(Seen.Threads, std::set<std::thread::id>{std::this_thread::get_id()});
    ASSERT_FALSE(Seen.Percents.empty());
    // Percentages may repeat but must not fall, and the last one must be 100, so a progress
    // display neither jumps back nor stays short of the end.
    EXPECT_TRUE(std::is_sorted(Seen.Percents.begin(), Seen.Percents.end()));
    EXPECT_EQ(Seen.Percents.back(), 100);

    for (const auto &F : AllFilters()) {
        Seen.Percents.clear();
        // The very first call now answers 0. A filter that asks while pixels are already changed
        // has to put them back before it returns the abort code.
        Seen.StopAt = 1;
        LBitmap Stopped = Patterned(900, 700, 32);
        const LBitmap Before = Copy(Stopped);
        const int Result = F.Run(Stopped);
        if (Result == LErrorUserAbort)
            EXPECT_TRUE(SamePixels(Stopped, Before)) << F.Name;
        else
            EXPECT_EQ(Result, LSuccess) << F.Name;   // finished before it was asked
    }
}

// A filter whose whole-picture run fails without being asked to stop (its working memory
// refused) answers a failure, not a stop, whichever way the frame runs it, and the picture it
// had begun to change is put back from the copy where there is one.
TEST(FilterFrame, AFailedRunIsNoStop)
{
    // A filter whose whole-picture run reports failure by returning false. The constructor
    // argument sets what it answers about working in place, so the frame is tried with both kinds.
    // The row-wise Run is empty, so it could not damage the picture or hide a missing restore.
    class TFailing : public LPixelFilter {
    public:
        explicit TFailing(bool inPlace) : InPlace(inPlace) {}
        bool FiltersInPlace() const override { return InPlace; }
        void Run(const LFilterContext &, int, int) override {}
        bool RunWhole(const LFilterContext &C) override
        {
            // Damage is done only when the frame supplies a source copy, because without one
            // nothing could bring the old pixels back. It clears the first row of the work area,
            // which makes a missing restore visible in the comparison.
            if (!C.Source.IsNull())
                std::memset(C.Target.At(C.Work.left(), C.Work.top()), 0, size_t(C.Work.width()) * size_t(C.Channels));
            return false;
        }

    private:
        bool InPlace;
    };
    // One way for the frame to be called: with or without a callback, and on the whole picture or
    // a region. The callback answers 1, so no stop is ever asked for and the failure must not be
    // reported as one.
    struct TWay {
        const char *Name;
        LStatusCallback Callback;
        bool InRegion;
    };
    const TWay Ways[] = {{"alone", nullptr, false},
                         {"with a status callback", [](int, void *) { return 1; }, false},
                         {"in a region", nullptr, true}};
    const TRegion Region{QRegion(3, 2, 20, 10)};
    for (bool InPlace : {false, true})
        for (const TWay &Way : Ways) {
            LBitmap B = Patterned(37, 23, 32);
            const LBitmap Before = Copy(B);
            if (Way.InRegion) {
                ASSERT_EQ(LSetBitmapRgnHandle(B, &Region, LRgnSet), LSuccess);
            }
            TFailing Filter(InPlace);
            // The lambda confines the callback scope to the filter call, so it is gone again
            // before the checks and the next round.
            const int Result = [&] {
                const LStatusCallbackScope Watching(Way.Callback, nullptr);
                return LApplyFilter(B, Filter);
            }();
            // A false result without a stop request is reported as lack of memory, and the picture
            // must equal its state before the call.
            EXPECT_EQ(Result, LErrorNoMemory) << Way.Name << (InPlace ? ", in place" : "");
            EXPECT_TRUE(SamePixels(B, Before)) << Way.Name << (InPlace ? ", in place" : "");
        }
}

TEST(SpatialFilters, PredefinedKernels)
{
    LSpatialKernel K;
    // Matrices are listed row by row. Here the row above counts -1 each, the row below +1 each and
    // the middle row 1, -2, 1; the sum is 0, so a flat area gives 0. The eastern kernel is the
    // same matrix turned so that the left column is the negative one.
    ASSERT_TRUE(LPredefinedKernel(LFilterGradientS, K));
    EXPECT_EQ(LFilterGradientS, 12);
    EXPECT_EQ(K.Matrix, (std::vector<int>{-1, -1, -1, 1, -2, 1, 1, 1, 1}));
    ASSERT_TRUE(LPredefinedKernel(LFilterGradientE, K));
    EXPECT_EQ(K.Matrix, (std::vector<int>{-1, 1, 1, -1, -2, 1, -1, 1, 1}));
    ASSERT_TRUE(LPredefinedKernel(LFilterLaplaceHorizontal, K));
    EXPECT_EQ(K.Matrix, (std::vector<int>{0, 0, 0, -1, 2, -1, 0, 0, 0}));
    // Numbers that name no kernel are refused, and so is a bitmap call with such a number.
    EXPECT_FALSE(LPredefinedKernel(7, K));
    EXPECT_FALSE(LPredefinedKernel(22, K));
    LBitmap B = Filled(4, 4, 24, 0);
    EXPECT_EQ(LSpatialFilterBitmap(B, 3), LErrorInvalidArgument);
    // The matrix has the 16 entries that size 4 calls for, so it is the even size that is refused:
    // such a kernel has no middle pixel.
    EXPECT_EQ(LSpatialFilterBitmap(B, LSpatialKernel{1, 0, 4, std::vector<int>(16, 1)}), LErrorInvalidArgument);
}

TEST(SpatialFilters, BlurKernelAndEdgeKernelsByHand)
{
    // One white pixel in black: the blur spreads it as 4/16, 2/16 and 1/16 of 255.
    LBitmap B = Filled(5, 5, 32, 0xFF000000);
    At(B, 2, 2, 0) = At(B, 2, 2, 1) = At(B, 2, 2, 2) = 255;
    LBitmap Edge = Copy(B);
    ASSERT_EQ(LSpatialFilterBitmap(B, LSpatialKernel{16, 0, 3, {1, 2, 1, 2, 4, 2, 1, 2, 1}}), LSuccess);
    // The results are rounded to nearest: 255 x 4 / 16 = 63.75 gives 64, 255 x 2 / 16 = 31.875
    // gives 32, and 255 / 16 = 15.94 gives 16. The corner is two pixels away and out of the
    // kernel's reach.
    EXPECT_EQ(At(B, 2, 2, 0), 64);
    EXPECT_EQ(At(B, 2, 1, 1), 32);
    EXPECT_EQ(At(B, 1, 1, 2), 16);
    EXPECT_EQ(At(B, 0, 0, 0), 0);
    EXPECT_EQ(At(B, 2, 2, 3), 255);
    // Laplace 2 (8 in the middle): the pixel saturates, its neighbours go negative (0), and
    // alpha stays, although the kernel's flat result is 0.
    ASSERT_EQ(LSpatialFilterBitmap(Edge, LFilterLaplace2), LSuccess);
    EXPECT_EQ(At(Edge, 2, 2, 0), 255);
    EXPECT_EQ(At(Edge, 1, 2, 0), 0);
    EXPECT_EQ(At(Edge, 0, 0, 3), 255);
}

TEST(SpatialFilters, MorphologyDirections)
{
    struct TCase {
        int Style;
        std::vector<QPoint> Lit;   // offsets from the bright pixel that become bright
    };
    // The offsets are the full set for each style. The check below covers all 49 pixels, so a
    // pixel lit in excess fails as well as one left dark.
    const std::vector<TCase> Cases = {
        {LDilationOmni, {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}},
        {LDilationHorizontal, {{-1, 0}, {0, 0}, {1, 0}}},
        {LDilationVertical, {{0, -1}, {0, 0}, {0, 1}}},
        {LDilationDiagonal, {{-1, -1}, {1, -1}, {0, 0}, {-1, 1}, {1, 1}}},
    };
    for (const TCase &C : Cases) {
        LBitmap B = Filled(7, 7, 24, 0);
        At(B, 3, 3, 1) = 200;
        ASSERT_EQ(LBinaryFilterBitmap(B, C.Style), LSuccess);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x) {
                const bool Lit = std::find(C.Lit.begin(), C.Lit.end(), QPoint(x - 3, y - 3)) != C.Lit.end();
                EXPECT_EQ(At(B, x, y, 1), Lit ? 200 : 0) << C.Style << " at " << x << "," << y;
            }
        // Erosion with the same shape takes a dark pixel's neighbours down the same way.
        LBitmap E = Filled(7, 7, 24, 0xFFFFFF);
        At(E, 3, 3, 0) = 10;
        // Each erosion style lies four below the dilation of the same shape, so one table of
        // offsets serves both. A shape that is symmetric about its centre reaches the same pixels
        // either way.
        ASSERT_EQ(LBinaryFilterBitmap(E, C.Style - 4), LSuccess);
        for (const QPoint &P : C.Lit)
            EXPECT_EQ(At(E, 3 + P.x(), 3 + P.y(), 0), 10) << C.Style - 4;
        // Only blue was darkened; green at the same pixel stays 255, which shows that channels are
        // handled apart.
        EXPECT_EQ(At(E, 3, 3, 1), 255);
    }
    LBitmap B = Filled(3, 3, 24, 0);
    // Styles end at 7, and a window of size 0 would hold no pixel to take the least of.
    EXPECT_EQ(LBinaryFilterBitmap(B, 8), LErrorInvalidArgument);
    EXPECT_EQ(LMinFilterBitmap(B, 0), LErrorInvalidArgument);
}

TEST(SpatialFilters, MorphologyIsTheExtremeOfItsNeighboursInThePicture)
{
    // Every style against the least or greatest of its shape's pixels that lie in the picture,
    // on pictures of one pixel, one row, one column, and tall enough for many bands (whose rows
    // meet where one band's output is the next one's neighbour), with and without a region.
    const std::vector<std::vector<QPoint>> Shapes = {
        {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}},
        {{-1, 0}, {0, 0}, {1, 0}},
        {{0, -1}, {0, 0}, {0, 1}},
        {{-1, -1}, {1, -1}, {0, 0}, {-1, 1}, {1, 1}},
    };
    // A direct model of the filter: it reads from the untouched picture and writes to a copy, so a
    // result never feeds into its neighbour's. Pixels outside the area keep the values they have
    // in the copy.
    auto Model = [&](const LBitmap &From, int Style, const QRegion &Area) {
        LBitmap Result = Copy(From);
        const int Ch = From.BitsPerPixel / 8;
        for (int y = 0; y < From.Height; ++y)
            for (int x = 0; x < From.Width; ++x)
                for (int k = 0; k < Ch && Area.contains(QPoint(x, y)); ++k) {
                    // The start value is neutral, 0 for the greatest and 255 for the least.
                    // Neighbours outside the picture are skipped and not replaced by an edge
                    // pixel; the centre is in each shape, so at least one value is always taken.
                    int V = Style >= LDilationOmni ? 0 : 255;
                    for (const QPoint &P : Shapes[size_t(Style % 4)])
                        if (QRect(0, 0, From.Width, From.Height).contains(x + P.x(), y + P.y()))
                            V = Style >= LDilationOmni ? std::max<int>(V, At(From, x + P.x(), y + P.y(), k))
                                                       : std::min<int>(V, At(From, x + P.x(), y + P.y(), k));
                    At(Result, x, y, k) = uchar(V);
                }
        return Result;
    };
    struct TCase {
        int W, H, Bits;
        bool InRegion;
    } Cases[] = {{1, 1, 24, false}, {1, 9, 32, false}, {9, 1, 24, false}, {2, 2, 32, false},
                 {37, 23, 24, false}, {61, 2000, 24, false}, {45, 1500, 32, false}, {70, 90, 32, true}, {33, 80, 24, true}};
    for (const TCase &C : Cases)
        for (int Style = LErosionOmni; Style <= LDilationDiagonal; ++Style) {
            LBitmap From = Filled(C.W, C.H, C.Bits, 0);
            // A small generator with a seed made from the case gives the same bytes on every run.
            // The multiplication wraps around, which is defined for unsigned numbers, and the top
            // byte is used because the low bits of such a generator repeat after short periods.
            // Alpha gets random values too, since the filters treat it like the other channels.
            uint32_t Seed = uint32_t(C.W * 131 + C.H * 7 + Style);
            for (int y = 0; y < C.H; ++y)
                for (int x = 0; x < C.W; ++x)
                    for (int k = 0; k < C.Bits / 8; ++k)
                        At(From, x, y, k) = uchar((Seed = Seed * 1103515245u + 12345u) >> 24);
            LBitmap B = Copy(From);
            QRegion Area(0, 0, C.W, C.H);
            if (C.InRegion) {
                // The area is an ellipse in the upper part and a strip along the last three rows,
                // with rows between them that belong to neither. Work thus has to start again
                // after a gap and run down to the picture's bottom edge.
                Area = QRegion(C.W / 5, C.H / 6, C.W / 2, C.H / 2, QRegion::Ellipse) + QRegion(3, C.H - 3, C.W - 5, 3);
                const TRegion Region(Area);
                // The region object ends with this block, before the filter runs, so the test
                // relies on the bitmap not needing it any longer.
                ASSERT_EQ(LSetBitmapRgnHandle(B, &Region, LRgnSet), LSuccess);
            }
            ASSERT_EQ(LBinaryFilterBitmap(B, Style), LSuccess);
            EXPECT_TRUE(SamePixels(B, Model(From, Style, Area))) << C.W << " x " << C.H << " " << C.Bits << " style " << Style;
        }
}

TEST(SpatialFilters, MedianIsPerChannel)
{
    // A 3 x 3 picture whose channels rise in different directions; the median of each channel
    // over the whole square is that channel's middle value, which no single pixel holds.
    LBitmap B = Filled(3, 3, 24, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            // Blue and green hold the same nine values, 0, 10, ... 80, in different orders. The
            // fifth of them in rising order is 40. Red holds eight fives and one 250, so its
            // middle value is 5.
            At(B, x, y, 0) = uchar(10 * (3 * y + x));
            At(B, x, y, 1) = uchar(10 * (3 * x + y));
            At(B, x, y, 2) = uchar(x == 1 && y == 1 ? 250 : 5);
        }
    ASSERT_EQ(LMedianFilterBitmap(B, 3), LSuccess);
    EXPECT_EQ(At(B, 1, 1, 0), 40);
    EXPECT_EQ(At(B, 1, 1, 1), 40);
    EXPECT_EQ(At(B, 1, 1, 2), 5);   // a speck goes
}

TEST(SpatialFilters, MosaicTilesFromTheOrigin)
{
    // Five columns and three rows do not divide by 2, so the last column's tiles are one pixel
    // wide and the last row's one pixel high. Their means count the pixels they really have.
    LBitmap B = Filled(5, 3, 24, 0);
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 3; ++y)
            At(B, x, y, 0) = uchar(x * 10 + y);
    ASSERT_EQ(LMosaicBitmap(B, 2), LSuccess);
    // Tiles (0..1, 0..1), (2..3, 0..1), (4, 0..1), (0..1, 2) ...: means rounded to nearest.
    EXPECT_EQ(At(B, 0, 0, 0), 6);    // (0 + 1 + 10 + 11) / 4 = 5.5
    // A mean halfway between two levels goes up, not to the even level: 40.5 below becomes 41.
    EXPECT_EQ(At(B, 3, 1, 0), 26);   // (20 + 21 + 30 + 31) / 4 = 25.5
    EXPECT_EQ(At(B, 4, 0, 0), 41);   // (40 + 41) / 2 = 40.5
    EXPECT_EQ(At(B, 1, 2, 0), 7);    // (2 + 12) / 2
}

// Each pixel takes the rounded mean of its tile on the grid from the origin, cut by the area
// filtered (the whole picture, or the rectangle of a region).
TEST(SpatialFilters, MosaicTakesTheMeanOfEachTileCutByTheArea)
{
    for (const QRect Area : {QRect(0, 0, 37, 23), QRect(3, 2, 20, 15)})
        for (int Bits : {24, 32}) {
            const LBitmap Before = Patterned(37, 23, Bits);
            LBitmap B = Copy(Before);
            const TRegion Region{QRegion(Area)};
            if (Area != QRect(0, 0, 37, 23)) {
                ASSERT_EQ(LSetBitmapRgnHandle(B, &Region, LRgnSet), LSuccess);
            }
            ASSERT_EQ(LMosaicBitmap(B, 5), LSuccess);
            for (int y = Area.top(); y <= Area.bottom(); ++y)
                for (int x = Area.left(); x <= Area.right(); ++x) {
                    // The grid is counted from the picture's corner and then cut by the area. With
                    // the area starting at column 3, the first tile spans columns 0 to 4 but
                    // contributes columns 3 and 4 only; a grid counted from the area would put the
                    // seams elsewhere.
                    const QRect Tile = QRect(x / 5 * 5, y / 5 * 5, 5, 5) & Area;
                    for (int k = 0; k < Bits / 8; ++k) {
                        int Sum = 0;
                        for (int ty = Tile.top(); ty <= Tile.bottom(); ++ty)
                            for (int tx = Tile.left(); tx <= Tile.right(); ++tx)
                                Sum += At(Before, tx, ty, k);
                        const int N = Tile.width() * Tile.height();
                        // Adding half the count before the division rounds to nearest, halves up:
                        // a sum of 22 over 4 pixels gives (22 + 2) / 4 = 6.
                        ASSERT_EQ(At(B, x, y, k), (Sum + N / 2) / N) << Bits << " at " << x << "," << y << " channel " << k;
                    }
                }
        }
}

TEST(SpatialFilters, OilPaintTakesTheMostFrequentBrightness)
{
    // Left two thirds red, right third blue: with a 5 x 5 window a pixel near the border
    // takes the colour that fills most of its window.
    LBitmap B = Filled(9, 5, 32, 0xFFFF0000);
    for (int y = 0; y < 5; ++y)
        for (int x = 6; x < 9; ++x)
            At(B, x, y, 2) = 0, At(B, x, y, 0) = 255;
    // For the two pixels checked, the window covers columns 3 to 7 and 4 to 8 and rows 0 to 4. It
    // lies wholly inside the picture, so the rule for edges has no part in the counts.
    ASSERT_EQ(LOilifyBitmap(B, 5), LSuccess);
    EXPECT_EQ(At(B, 5, 2, 2), 255);   // three red columns against two blue
    EXPECT_EQ(At(B, 5, 2, 0), 0);
    EXPECT_EQ(At(B, 6, 2, 0), 255);   // two red columns against three blue
    EXPECT_EQ(At(B, 6, 2, 2), 0);
}

TEST(SpatialFilters, EmbossAndSharpen)
{
    LBitmap Flat = Filled(6, 6, 32, 0x80306090);
    ASSERT_EQ(LEmbossBitmap(Flat, 0, 1000), LSuccess);
    // With no difference between neighbours the result is mid-grey in each channel, however great
    // the depth, and alpha is kept.
    EXPECT_EQ(At(Flat, 3, 3, 0), 128);
    EXPECT_EQ(At(Flat, 3, 3, 3), 0x80);
    // A vertical step from 100 to 200, lit from the east: the dark side of the step goes below
    // mid-grey by depth/100 x 100.
    LBitmap Step = Filled(6, 3, 24, 0x646464);
    for (int y = 0; y < 3; ++y)
        for (int x = 3; x < 6; ++x)
            for (int k = 0; k < 3; ++k)
                At(Step, x, y, k) = 200;
    // Taken before the embossing overwrites the step, because the sharpening below needs the same
    // starting picture.
    LBitmap Sharp = Copy(Step);
    ASSERT_EQ(LEmbossBitmap(Step, 2, 50), LSuccess);
    // The two columns beside the step each see the full difference of 100, and a depth of 50 per
    // cent adds 50 to 128. Column 0 has equal neighbours and stays at 128.
    EXPECT_EQ(At(Step, 2, 1, 0), 128 + 50);
    EXPECT_EQ(At(Step, 3, 1, 0), 128 + 50);
    EXPECT_EQ(At(Step, 0, 1, 0), 128);
    ASSERT_EQ(LSharpenBitmap(Sharp, 1000), LSuccess);
    // Sharpening overshoots on both sides of a step: the dark side falls below 100 and the bright
    // side rises above 200. Away from the step the level stays as it was.
    EXPECT_LT(At(Sharp, 2, 1, 0), 100);
    EXPECT_GT(At(Sharp, 3, 1, 0), 200);
    EXPECT_EQ(At(Sharp, 0, 1, 0), 100);
}

TEST(BlurFilters, GaussianWithinOneLevelOfTheExactKernel)
{
    // The exact result in doubles, kernel to four deviations, edges repeated.
    auto Exact = [](const LBitmap &From, double Sigma) {
        // The radius given to the filter is the deviation here. For radius 3 the kernel reaches 12
        // pixels to each side and has 25 weights; index I + R maps the offsets -12 to 12 onto 0 to
        // 24.
        const int R = int(std::ceil(4 * Sigma));
        std::vector<double> K(size_t(2 * R + 1));
        double Sum = 0;
        for (int I = -R; I <= R; ++I)
            Sum += K[size_t(I + R)] = std::exp(-I * I / (2 * Sigma * Sigma));
        // Cutting the kernel off leaves weights that do not add up to 1. Dividing by their sum
        // keeps the mean level and also keeps the results within 0 to 255, so no clamping is
        // needed at the end.
        for (double &V : K)
            V /= Sum;
        const int W = From.Width, H = From.Height;
        // The pass across the rows keeps its results as doubles, so rounding happens once, after
        // the pass down the columns. Rounding in between would add an error to the reference that
        // the test then blames on the filter.
        std::vector<double> Rows(size_t(W * H * 3)), Out(Rows.size());
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                for (int k = 0; k < 3; ++k) {
                    double V = 0;
                    for (int I = -R; I <= R; ++I)
                        V += K[size_t(I + R)] * At(From, std::clamp(x + I, 0, W - 1), y, k);
                    Rows[size_t((y * W + x) * 3 + k)] = V;
                }
        LBitmap Result = Copy(From);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                for (int k = 0; k < 3; ++k) {
                    double V = 0;
                    for (int I = -R; I <= R; ++I)
                        V += K[size_t(I + R)] * Rows[size_t((std::clamp(y + I, 0, H - 1) * W + x) * 3 + k)];
                    At(Result, x, y, k) = uchar(std::lround(V));
                }
        return Result;
    };
    // 300: the recursive filter runs in single precision, where rounding grows with the radius.
    for (int Radius : {1, 3, 8, 9, 20, 45, 300}) {
        const LBitmap From = Patterned(150, 110, 24);
        LBitmap B = Copy(From);
        ASSERT_EQ(LGaussianFilterBitmap(B, Radius), LSuccess);
        // The allowance is one level per channel. It leaves room for a different order of rounding
        // but not for a kernel of the wrong width.
        EXPECT_LE(MaxDifference(B, Exact(From, Radius)), 1) << Radius;
    }
    // Every radius of the kernel applied as it is, on four channels, and on pictures narrower
    // than the vectors of a line.
    for (int Radius = 1; Radius <= LGaussianExactRadius; ++Radius)
        for (auto [W, H, Bits] : {std::tuple{61, 45, 32}, std::tuple{2, 40, 24}, std::tuple{1, 30, 32}, std::tuple{11, 9, 24}}) {
            // The pictures are as narrow as one or two columns, so most of the kernel falls on
            // repeated edge pixels.
            const LBitmap From = Patterned(W, H, Bits);
            LBitmap B = Copy(From);
            ASSERT_EQ(LGaussianFilterBitmap(B, Radius), LSuccess);
            EXPECT_LE(MaxDifference(B, Exact(From, Radius)), 1) << Radius << " on " << W << " x " << H << " x " << Bits;
        }
    // A flat picture must come back unchanged to the byte, alpha included, even at a radius far
    // larger than the picture. Weights that did not add up to one would show here as a shift of
    // level.
    LBitmap Flat = Filled(40, 30, 32, 0xC0204080);
    ASSERT_EQ(LGaussianFilterBitmap(Flat, 300), LSuccess);
    EXPECT_EQ(MaxDifference(Flat, Filled(40, 30, 32, 0xC0204080), 4), 0);
    EXPECT_EQ(LGaussianFilterBitmap(Flat, -1), LErrorInvalidArgument);
}

TEST(SpatialFilters, LargeBoxIsTheMeanOfItsWindowAcrossStrips)
{
    // Wide enough for several strips of columns; the window reaches past every edge.
    auto Mean = [](const LBitmap &From, int Size) {
        // The window runs from -R to R, which is 2 x 32 + 1 = 65 columns for the size used. This
        // form fits odd sizes only; the test of windows at edges handles the even ones.
        const int W = From.Width, H = From.Height, R = Size / 2, Ch = From.BitsPerPixel / 8;
        std::vector<int64_t> Rows(size_t(W * H * Ch));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                for (int k = 0; k < Ch; ++k) {
                    int64_t V = 0;
                    for (int I = -R; I <= R; ++I)
                        V += At(From, std::clamp(x + I, 0, W - 1), y, k);
                    // The plain sum is stored and divided once at the end. For 65 x 65 pixels it
                    // can reach 255 x 4225 = 1077375.
                    Rows[size_t((y * W + x) * Ch + k)] = V;
                }
        LBitmap Result = Copy(From);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                for (int k = 0; k < Ch; ++k) {
                    int64_t V = 0;
                    for (int I = -R; I <= R; ++I)
                        V += Rows[size_t((std::clamp(y + I, 0, H - 1) * W + x) * Ch + k)];
                    At(Result, x, y, k) = uchar(std::lround(double(V) / (double(Size) * Size)));
                }
        return Result;
    };
    for (int Bits : {24, 32}) {
        const LBitmap From = Patterned(330, 70, Bits);
        LBitmap B = Copy(From);
        ASSERT_EQ(LAverageFilterBitmap(B, 65), LSuccess);
        EXPECT_LE(MaxDifference(B, Mean(From, 65), Bits / 8), 1) << Bits;
    }
}

TEST(SpatialFilters, LargeBoxMeansHalfwayBetweenLevelsRoundToEven)
{
    // A checkerboard of two neighbouring levels: every window of 64 x 64 inside the picture holds
    // as many of each, so its mean lies exactly halfway, and rounds to the even level, as
    // OpenCV's blur rounds it.
    for (int Bits : {24, 32})
        for (int Low : {100, 101}) {
            // Each window holds 4096 pixels, 2048 of each level. Levels 100 and 101 have the mean
            // 100.5 and must give 100; levels 101 and 102 have 101.5 and must give 102. Using both
            // pairs catches rounding that always goes up or always down.
            LBitmap B = Filled(300, 140, Bits, 0);
            for (int y = 0; y < B.Height; ++y)
                for (int x = 0; x < B.Width; ++x)
                    for (int k = 0; k < Bits / 8; ++k)
                        At(B, x, y, k) = uchar(Low + ((x + y) & 1));
            ASSERT_EQ(LAverageFilterBitmap(B, 64), LSuccess);
            int Wrong = 0;
            // The window at x covers x - 32 to x + 31, so within this margin it stays inside the
            // picture. Nearer the edge, repeated pixels would upset the equal counts and the mean
            // would no longer be a tie.
            for (int y = 32; y < B.Height - 32; ++y)
                for (int x = 32; x < B.Width - 32; ++x)
                    for (int k = 0; k < Bits / 8; ++k)
                        Wrong += At(B, x, y, k) != (Low % 2 ? Low + 1 : Low);
            // Mismatches are counted and reported once, so that a wrong rounding rule does not
            // print a message for each byte.
            EXPECT_EQ(Wrong, 0) << Bits << " bits, levels " << Low << " and " << Low + 1;
        }
}

TEST(SpatialFilters, LargeBoxWindowsSitRightAtEdgesSeamsAndInRegions)
{
    // Cells of 0 and 255 larger than a step of the window: a window one row or column off, or a
    // band that starts from the wrong sums, moves the mean by several levels. Even sizes put the
    // centre one pixel past the middle; edges repeat the outermost pixels.
    auto Checker = [](int w, int h, int bits) {
        // The cells are 23, 30, 37 and 44 columns wide for the four channels and 19 rows high.
        // Their borders fall at different columns, so a mix-up of channels shows as well as a
        // shifted window.
        LBitmap B = Filled(w, h, bits, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < bits / 8; ++k)
                    At(B, x, y, k) = ((x / (23 + 7 * k) + y / 19) & 1) ? 255 : 0;
        return B;
    };
    auto ExpectWindowMeans = [](const LBitmap &From, const LBitmap &Result, int Size, const QRegion &Area) {
        // The window starts Size / 2 before the pixel and holds exactly Size columns: 64 gives x -
        // 32 to x + 31, 65 gives x - 32 to x + 32. Written this way, one formula is right for even
        // and odd sizes.
        const int W = From.Width, H = From.Height, Ch = From.BitsPerPixel / 8, A = Size / 2;
        std::vector<int64_t> Across(size_t(W * H * Ch));   // each row's sums of the window's columns
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                for (int k = 0; k < Ch; ++k)
                    for (int i = x - A; i < x - A + Size; ++i)
                        Across[size_t((y * W + x) * Ch + k)] += At(From, std::clamp(i, 0, W - 1), y, k);
        int Wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                for (int k = 0; k < Ch; ++k) {
                    // Pixels outside the region count as wrong if they changed at all, so the
                    // returned number covers both the means and the confinement.
                    if (!Area.contains(QPoint(x, y))) {
                        Wrong += At(Result, x, y, k) != At(From, x, y, k);
                        continue;
                    }
                    int64_t Sum = 0;
                    for (int j = y - A; j < y - A + Size; ++j)
                        Sum += Across[size_t((std::clamp(j, 0, H - 1) * W + x) * Ch + k)];
                    const double Mean = double(Sum) / (double(Size) * Size);
                    // A mean within 0.01 of a half is left out, because the reference rounds
                    // halves away from zero and the filter need not. The rule for exact ties has
                    // its own test.
                    if (std::abs(Mean - std::floor(Mean) - 0.5) > 0.01)   // ties may round either way
                        Wrong += At(Result, x, y, k) != int(std::lround(Mean));
                }
        return Wrong;
    };
    struct TCase {
        int W, H, Bits, Size;
        bool InRegion;
    } Cases[] = {
        {151, 97, 24, 64, false}, {151, 97, 32, 65, true}, {90, 61, 24, 130, false},
        {70, 45, 32, 601, false}, {1, 140, 24, 71, false}, {140, 1, 32, 71, false},
    };
    // The cases include boxes wider and higher than the whole picture, such as 601 on 70 x 45,
    // where edge pixels make up most of the sum, and pictures of a single column or row.
    for (const TCase &C : Cases) {
        const LBitmap From = Checker(C.W, C.H, C.Bits);
        LBitmap B = Copy(From);
        QRegion Area(0, 0, C.W, C.H);
        if (C.InRegion) {
            Area = QRegion(C.W / 4, C.H / 5, C.W / 2, C.H / 2, QRegion::Ellipse);
            const TRegion Region(Area);
            ASSERT_EQ(LSetBitmapRgnHandle(B, &Region, LRgnSet), LSuccess);
        }
        ASSERT_EQ(LAverageFilterBitmap(B, C.Size), LSuccess);
        EXPECT_EQ(ExpectWindowMeans(From, B, C.Size, Area), 0) << C.W << " x " << C.H << " box " << C.Size;
    }
}

TEST(SpatialFilters, LargeBoxStripsOfAWidePictureMeetAtTheirSeams)
{
    // Pictures wider than two of the strips the box works in, of odd widths, a few rows high, so
    // every window reaches past the top and bottom (and the 4095 box past both sides near the
    // edges); cells of 0 and 255 narrower than a strip's margin show a strip that starts from
    // the wrong columns' sums. Means are checked through sums of prefix sums, edges repeated.
    auto WindowSum = [](const std::vector<int64_t> &Prefix, const int64_t *First, const int64_t *Last, int Lo, int Hi, int N) {
        // Gives the sum over Lo to Hi inclusive, with positions outside 0 to N - 1 taken as the
        // nearest end value. For the values 1, 2, 3, 4, 5 and the window -2 to 2, the prefix part
        // is 1 + 2 + 3 = 6 and two repeats of the first value add 2, which makes 8. The window
        // must overlap the row, which it does because it always contains the pixel it belongs to.
        return Prefix[size_t(std::min(Hi, N - 1) + 1)] - Prefix[size_t(std::max(Lo, 0))] + std::max(0, -Lo) * *First
               + std::max(0, Hi - (N - 1)) * *Last;
    };
    struct TCase {
        int Strips, Extra, H, Bits, Size;
        bool InRegion;
    } Cases[] = {{2, 77, 9, 24, 4095, false}, {2, 1001, 15, 32, 601, true}, {3, 1, 5, 24, 64, false}};
    for (const TCase &C : Cases) {
        const int Ch = C.Bits / 8, A = C.Size / 2;
        // The width is worked out from the filter's own strip width, so the picture keeps its
        // several strips if that width changes. Setting the lowest bit makes it odd.
        const int W = std::min(C.Strips * LRunningBoxStripWidth(Ch, C.Size) + C.Extra, LMaxDimension) | 1, H = C.H;
        // The cap at the largest dimension could cut the picture down; this stops the test if no
        // more than two strips' worth of columns is left, since there would be too few seams to
        // check.
        ASSERT_GT(W, 2 * LRunningBoxStripWidth(Ch, C.Size));
        LBitmap From = Filled(W, H, C.Bits, 0);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                for (int k = 0; k < Ch; ++k)
                    At(From, x, y, k) = ((x / (13 + 5 * k) + y / 3) & 1) ? 255 : 0;
        LBitmap B = Copy(From);
        QRegion Area(0, 0, W, H);
        if (C.InRegion) {
            Area = QRegion(7, 1, W - 20, H - 2, QRegion::Ellipse);
            const TRegion Region(Area);
            ASSERT_EQ(LSetBitmapRgnHandle(B, &Region, LRgnSet), LSuccess);
        }
        ASSERT_EQ(LAverageFilterBitmap(B, C.Size), LSuccess);
        // Each row's window sums across, then each column's sums of those down.
        std::vector<int64_t> Across(size_t(W) * size_t(H) * size_t(Ch)), Prefix;
        for (int y = 0; y < H; ++y)
            for (int k = 0; k < Ch; ++k) {
                // The cast is written out in full because size_t(W) in this place would be read as
                // a parameter named W, and the line would declare a function instead of a vector.
                std::vector<int64_t> Row(static_cast<size_t>(W));
                // One more entry than pixels: entry i is the sum of the first i values, with 0 in
                // front. The buffer is shared with the pass down the columns and is set anew for
                // each row or column.
                Prefix.assign(size_t(W) + 1, 0);
                for (int x = 0; x < W; ++x)
                    Row[size_t(x)] = At(From, x, y, k), Prefix[size_t(x) + 1] = Prefix[size_t(x)] + Row[size_t(x)];
                for (int x = 0; x < W; ++x)
                    Across[(size_t(y) * size_t(W) + size_t(x)) * size_t(Ch) + size_t(k)] =
                        WindowSum(Prefix, &Row.front(), &Row.back(), x - A, x - A + C.Size - 1, W);
            }
        int Wrong = 0;
        for (int x = 0; x < W; ++x)
            for (int k = 0; k < Ch; ++k) {
                // The values summed down are the window sums across, so the repeated first and
                // last entries stand for whole repeated rows. With the 4095 box on 9 rows, row 4
                // takes the top row 2043 extra times and the bottom row as often: 2043 + 9 + 2043
                // = 4095.
                std::vector<int64_t> Column(static_cast<size_t>(H));
                Prefix.assign(size_t(H) + 1, 0);
                for (int y = 0; y < H; ++y)
                    Column[size_t(y)] = Across[(size_t(y) * size_t(W) + size_t(x)) * size_t(Ch) + size_t(k)],
                    Prefix[size_t(y) + 1] = Prefix[size_t(y)] + Column[size_t(y)];
                for (int y = 0; y < H; ++y) {
                    if (!Area.contains(QPoint(x, y))) {
                        Wrong += At(B, x, y, k) != At(From, x, y, k);
                        continue;
                    }
                    // Each window costs a few additions whatever its size, which keeps the check
                    // affordable for a box of 4095 on a wide picture.
                    const double Mean = double(WindowSum(Prefix, &Column.front(), &Column.back(), y - A, y - A + C.Size - 1, H))
                                        / (double(C.Size) * C.Size);
                    if (std::abs(Mean - std::floor(Mean) - 0.5) > 0.01)   // ties may round either way
                        Wrong += At(B, x, y, k) != int(std::lround(Mean));
                }
            }
        EXPECT_EQ(Wrong, 0) << W << " x " << H << " box " << C.Size;
    }
}

TEST(BlurFilters, MotionBlurAlongItsLine)
{
    // Only the middle row and only blue carry the ramp 0, 30, ... 180. A line that strays into
    // another row would pull in zeros.
    LBitmap Row = Filled(7, 3, 24, 0);
    for (int x = 0; x < 7; ++x)
        At(Row, x, 1, 0) = uchar(x * 30);
    // All copies are made before the first blur, so each direction starts from the same ramp.
    // Angles are given in hundredths of a degree: 18000 turns the line to the left, 9000 makes it
    // upright.
    LBitmap Centred = Copy(Row), Back = Copy(Row), Vertical = Copy(Row);
    ASSERT_EQ(LMotionBlurBitmap(Row, 3, 0, true), LSuccess);        // x .. x + 2
    EXPECT_EQ(At(Row, 2, 1, 0), 90);                                  // (60 + 90 + 120) / 3
    EXPECT_EQ(At(Row, 6, 1, 0), 180);                                 // only itself is inside
    EXPECT_EQ(At(Row, 2, 0, 0), 0);                                   // rows stay apart
    ASSERT_EQ(LMotionBlurBitmap(Centred, 3, 0, false), LSuccess);    // x - 1 .. x + 1
    EXPECT_EQ(At(Centred, 2, 1, 0), 60);
    // Positions outside the picture are dropped and the sum is divided by the pixels that remain.
    // With a repeated edge pixel it would be (0 + 0 + 30) / 3 = 10.
    EXPECT_EQ(At(Centred, 0, 1, 0), 15);                              // (0 + 30) / 2
    ASSERT_EQ(LMotionBlurBitmap(Back, 3, 18000, true), LSuccess);    // x - 2 .. x
    EXPECT_EQ(At(Back, 2, 1, 0), 30);
    ASSERT_EQ(LMotionBlurBitmap(Vertical, 3, 9000, false), LSuccess);
    EXPECT_EQ(At(Vertical, 4, 0, 0), 60);                             // (0 + 120) / 2
    EXPECT_EQ(At(Vertical, 4, 1, 0), 40);                             // (0 + 120 + 0) / 3
    EXPECT_EQ(LMotionBlurBitmap(Vertical, 0, 0, true), LErrorInvalidArgument);
}

TEST(ColorFilters, TablesByHand)
{
    LBitmap B = Filled(4, 1, 32, 0x7F000000);
    // The values 100 and 101 lie on either side of the threshold used for solarizing; 0 and 255
    // are the ends of the range.
    const int Values[4] = {0, 100, 101, 255};
    for (int x = 0; x < 4; ++x)
        for (int k = 0; k < 3; ++k)
            At(B, x, 0, k) = uchar(Values[x]);
    LBitmap P = Copy(B), G = Copy(B);
    ASSERT_EQ(LSolarizeBitmap(B, 100), LSuccess);
    // Levels up to and including the threshold stay, and higher ones are inverted: 101 becomes 255
    // - 101 = 154 and 255 becomes 0. Alpha is not inverted.
    EXPECT_EQ(At(B, 0, 0, 0), 0);
    EXPECT_EQ(At(B, 1, 0, 1), 100);
    EXPECT_EQ(At(B, 2, 0, 2), 154);
    EXPECT_EQ(At(B, 3, 0, 0), 0);
    EXPECT_EQ(At(B, 3, 0, 3), 0x7F);
    ASSERT_EQ(LPosterizeBitmap(P, 2), LSuccess);
    // Two levels leave only 0 and 255 to choose from, and both 100 and 101 fall to the lower.
    EXPECT_EQ(At(P, 1, 0, 0), 0);
    EXPECT_EQ(At(P, 2, 0, 0), 0);
    EXPECT_EQ(At(P, 3, 0, 0), 255);
    ASSERT_EQ(LGammaCorrectBitmap(G, 100), LSuccess);
    // A gamma of 100 is neutral and leaves the level alone.
    EXPECT_EQ(At(G, 1, 0, 0), 100);
    // The bitmap's levels end at 255, so a threshold of 256 is refused, and so is posterizing to a
    // single level.
    EXPECT_EQ(LSolarizeBitmap(B, 256), LErrorInvalidArgument);
    EXPECT_EQ(LPosterizeBitmap(B, 1), LErrorInvalidArgument);
}

// Byte filters run in blocks of 64 or 8 bytes with a rest: rows of every length around those
// blocks, with alpha at every place in them, come out as the formula says.
TEST(ColorFilters, ByteFiltersCoverEveryByteOfOddRows)
{
    // Value is the formula for one byte, applied by the test one byte at a time as the measure for
    // the filter's faster loops.
    struct TCase {
        const char *Name;
        std::function<int(LBitmap &)> Run;
        std::function<int(int)> Value;
    };
    const TCase Cases[] = {
        {"solarize", [](LBitmap &B) { return LSolarizeBitmap(B, 100); }, [](int V) { return V > 100 ? 255 - V : V; }},
        {"invert (a table)", [](LBitmap &B) { return LInvertBitmap(B); }, [](int V) { return 255 - V; }},
    };
    for (const TCase &C : Cases)
        for (int Bits : {24, 32})
            for (int Width : {1, 2, 3, 5, 7, 16, 17, 21, 22, 23, 43, 90}) {
                // The widths give row lengths just under, at and just over a block: 21 pixels of
                // 24 bits are 63 bytes, 22 are 66, and 16 pixels of 32 bits are exactly 64.
                LBitmap B = Patterned(Width, 3, Bits);
                for (int x = 0; x < Width; ++x)
                    if (Bits == 32)
                        At(B, x, 1, 3) = uchar(200 + x);
                const LBitmap Before = Copy(B);
                ASSERT_EQ(C.Run(B), LSuccess);
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < Width; ++x) {
                        for (int k = 0; k < 3; ++k) {
                            ASSERT_EQ(At(B, x, y, k), C.Value(At(Before, x, y, k))) << C.Name << " " << Bits << " " << Width << " at " << x << "," << y;
                        }
                        if (Bits == 32) {
                            ASSERT_EQ(At(B, x, y, 3), At(Before, x, y, 3)) << C.Name << " " << Width << " at " << x << "," << y;
                        }
                    }
            }
}

// The turn keeps the largest and the smallest channel and moves the third along the hue
// hexagon; a value halfway between two levels rounds up.
TEST(ColorFilters, HueTurnsByHand)
{
    // Colours are written as red, green, blue from the high byte down, and the angle is in whole
    // degrees, negative to turn back.
    struct TCase {
        uint32_t Rgb;
        int Angle;
        uint32_t Expected;
    };
    const TCase Cases[] = {
        {0xC86432, 30, 0xC8AF32},    // hue 20 to 50: green 50 + 150 x 50 / 60 = 175
        {0xC86432, -30, 0xC8324B},   // hue 20 to 350: green the smallest, blue 200 - 150 x 50 / 60
        {0xC86432, 360, 0xC86432},   // a full turn
        {0xC86432, -360, 0xC86432},
        {0x000001, 90, 0x010001},    // hue 240 to 330: blue 1 - 1 / 2 rounds up to 1
        {0x808080, 77, 0x808080},    // greys have no hue
        {0x00FF00, 180, 0xFF00FF},   // green to magenta
    };
    for (const TCase &C : Cases)
        for (int Bits : {24, 32}) {
            // Wider than the loop's chunk of pixels, so its second chunk is checked too.
            LBitmap B = Filled(300, 1, Bits, 0x5A000000 | C.Rgb);
            ASSERT_EQ(LChangeBitmapHue(B, C.Angle), LSuccess);
            for (int x : {0, 255, 256, 299}) {
                // The bytes lie as blue, green, red, so the colour is put together from the last
                // one down before it is compared.
                const uint32_t Got = uint32_t(At(B, x, 0, 2)) << 16 | uint32_t(At(B, x, 0, 1)) << 8 | At(B, x, 0, 0);
                EXPECT_EQ(Got, C.Expected) << std::hex << C.Rgb << " turned " << std::dec << C.Angle << " at " << x;
                if (Bits == 32) {
                    EXPECT_EQ(At(B, x, 0, 3), 0x5A);
                }
            }
        }
}

TEST(ColorFilters, HueSaturationIntensity)
{
    LBitmap Red = Filled(2, 1, 32, 0xFFFF0000);
    // A third of a full turn takes pure red to pure green.
    ASSERT_EQ(LChangeBitmapHue(Red, 120), LSuccess);
    EXPECT_EQ(At(Red, 0, 0, 1), 255);   // green
    EXPECT_EQ(At(Red, 0, 0, 2), 0);
    LBitmap Grey = Filled(2, 1, 24, 0x20C080);
    // The lowest saturation must leave three equal channels; which grey comes out is not laid down
    // here.
    ASSERT_EQ(LChangeBitmapSaturation(Grey, -1000), LSuccess);
    EXPECT_EQ(At(Grey, 0, 0, 0), At(Grey, 0, 0, 1));
    EXPECT_EQ(At(Grey, 0, 0, 1), At(Grey, 0, 0, 2));
    LBitmap Light = Filled(1, 1, 24, 0x000064);
    ASSERT_EQ(LChangeBitmapIntensity(Light, 500), LSuccess);
    // A positive change moves each level that share of the way to 255. For 0 this is 255 / 2 =
    // 127.5, rounded to 128.
    EXPECT_EQ(At(Light, 0, 0, 0), 178);   // 100 + 155 / 2, rounded
    EXPECT_EQ(At(Light, 0, 0, 1), 128);
    // This runs on the picture already lightened, and the lowest intensity takes any level to 0.
    ASSERT_EQ(LChangeBitmapIntensity(Light, -1000), LSuccess);
    EXPECT_EQ(At(Light, 0, 0, 0), 0);
}

TEST(ColorFilters, HistogramFiltersSpreadTheRange)
{
    LBitmap B = Filled(16, 16, 24, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            for (int k = 0; k < 3; ++k)
                At(B, x, y, k) = uchar(100 + (y * 16 + x) / 8);   // 100 .. 131
    // Taken before the contrast filter runs, so the equalizing starts from the same narrow range
    // of 32 levels with 8 pixels each.
    LBitmap E = Copy(B);
    ASSERT_EQ(LHistoContrastBitmap(B, 1000), LSuccess);
    // For the contrast filter the test asks only that the ends of the range come close to black
    // and white; equalizing must reach them exactly.
    EXPECT_LE(At(B, 0, 0, 0), 10);
    EXPECT_GE(At(B, 15, 15, 0), 245);
    ASSERT_EQ(LHistoEqualizeBitmap(E, 2), LSuccess);
    EXPECT_EQ(At(E, 0, 0, 0), 0);
    EXPECT_EQ(At(E, 15, 15, 0), 255);
}

TEST(ColorFilters, NoiseFollowsTheSeedAndThePlace)
{
    // Four equal pictures: two get the same seed, one another seed, and one is filtered through a
    // region.
    LBitmap A = Patterned(300, 200, 32), B = Copy(A), C = Copy(A), Part = Copy(A);
    ASSERT_EQ(LAddBitmapNoise(A, 500, 0, 42), LSuccess);
    ASSERT_EQ(LAddBitmapNoise(B, 500, 0, 42), LSuccess);
    ASSERT_EQ(LAddBitmapNoise(C, 500, 0, 43), LSuccess);
    EXPECT_TRUE(SamePixels(A, B));
    EXPECT_FALSE(SamePixels(A, C));
    // Inside a region the noise is the same as where the whole picture gets it.
    const TRegion Region(QRegion(50, 40, 30, 20));
    LSetBitmapRgnHandle(Part, &Region, LRgnSet);
    ASSERT_EQ(LAddBitmapNoise(Part, 500, 0, 42), LSuccess);
    // Compares the 30 pixels of row 45 that lie in the region, four bytes each. They agree only if
    // the noise depends on the seed and the pixel's place, not on how many pixels were handled
    // before.
    EXPECT_EQ(std::memcmp(Part.Row(45) + 50 * 4, A.Row(45) + 50 * 4, 30 * 4), 0);
    // One channel only.
    LBitmap Green = Filled(50, 50, 24, 0x808080);
    ASSERT_EQ(LAddBitmapNoise(Green, 1000, 2, 1), LSuccess);
    int Changed = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x) {
            EXPECT_EQ(At(Green, x, y, 0), 0x80);
            EXPECT_EQ(At(Green, x, y, 2), 0x80);
            Changed += At(Green, x, y, 1) != 0x80;
        }
    // At full strength a pixel may still draw no change, so the test asks for more than 2000 of
    // the 2500 and not for all of them.
    EXPECT_GT(Changed, 2000);
}

TEST(DisplaceFilter, BackwardFetchesAndForwardCarriesLastInRowOrder)
{
    const LBitmap Source = Patterned(8, 6, 32);
    LBitmap Target = Filled(8, 6, 32, 0xFF000000);
    LDisplacement D;
    D.Area = QRect(0, 0, 8, 6);
    // The map is called for a run of n pixels starting at column x0 of row y and fills in one
    // position for each. In the backward direction that position is where the pixel is fetched
    // from.
    D.Map = [](int y, int x0, int n, int *px, int *py) {
        for (int i = 0; i < n; ++i)
            px[i] = x0 + i + 1, py[i] = y;   // fetch from the right neighbour
    };
    ASSERT_EQ(LDisplaceBitmap(Target, Source, D), LSuccess);
    // Skipping four bytes in the source skips one pixel, so target columns 0 to 6 must hold source
    // columns 1 to 7. Column 7 asks for column 8, which does not exist.
    EXPECT_EQ(std::memcmp(Target.Row(2), Source.Row(2) + 4, 7 * 4), 0);
    EXPECT_EQ(At(Target, 7, 2, 0), 0);   // fetched from outside: left as it was
    // Forward: every pixel of a row carried to (0, y); the last one of the row wins.
    LBitmap Carried = Filled(8, 6, 32, 0xFF000000);
    // From here on the map's positions are where a pixel is put, not where it is taken from. All
    // eight pixels of a row go to column 0, so the result shows which was written last: column 7.
    // Column 1 receives nothing and stays black.
    D.Forward = true;
    D.Map = [](int y, int, int n, int *px, int *py) {
        for (int i = 0; i < n; ++i)
            px[i] = 0, py[i] = y;
    };
    ASSERT_EQ(LDisplaceBitmap(Carried, Source, D), LSuccess);
    EXPECT_EQ(std::memcmp(Carried.Row(3), Source.Row(3) + 7 * 4, 4), 0);
    EXPECT_EQ(At(Carried, 1, 3, 0), 0);
    // A mask limits the pixels that take part.
    LBitmap Mask;
    LCreateBitmap(Mask, 8, 6, 8);
    // One marked pixel, column 2 of row 3, is the only one to be carried. Column 0 of that row
    // therefore gets source column 2 and no longer column 7. Any value other than 0 marks a pixel,
    // and 1 is enough.
    Mask.Row(3)[2] = 1;
    LBitmap Masked = Filled(8, 6, 32, 0xFF000000);
    // The displacement holds a pointer, so the mask has to live until the call is done.
    D.Mask = &Mask;
    ASSERT_EQ(LDisplaceBitmap(Masked, Source, D), LSuccess);
    EXPECT_EQ(std::memcmp(Masked.Row(3), Source.Row(3) + 2 * 4, 4), 0);
    EXPECT_EQ(At(Masked, 0, 2, 0), 0);
}

TEST(EffectFilters, SlabOffsetsAndEdges)
{
    std::vector<int> Horizontal, Vertical;
    for (int I = 0; I < LSlabHorizontalCount(10); ++I)
        Horizontal.push_back(LSlabOffset(10, I));
    for (int I = 0; I < LSlabVerticalCount(10); ++I)
        Vertical.push_back(LSlabOffset(10, I));
    EXPECT_EQ(Horizontal, (std::vector<int>{-5, -5, -3, -3, -1, -1, 1, 1, 3, 3, 5, 5, 7}));
    EXPECT_EQ(Vertical.size(), 21u);
    EXPECT_EQ(Vertical.front(), -5);
    EXPECT_EQ(Vertical[19], 13);
    EXPECT_EQ(Vertical.back(), 15);

    const LBitmap Source = Patterned(40, 30, 32);
    LBitmap A = Copy(Source), B = Copy(Source);
    // Two runs with the same seed must agree to the byte.
    ASSERT_EQ(LSlabBitmap(A, Source, 6, 5, 0x7F123456, 9), LSuccess);
    ASSERT_EQ(LSlabBitmap(B, Source, 6, 5, 0x7F123456, 9), LSuccess);
    EXPECT_TRUE(SamePixels(A, B));
    // The last row and the last column must hold the fill colour throughout, with the fill's own
    // alpha.
    for (int I = 0; I < 40; ++I)
        EXPECT_EQ(reinterpret_cast<const uint32_t *>(A.Row(29))[I], 0x7F123456u);
    for (int I = 0; I < 30; ++I)
        EXPECT_EQ(reinterpret_cast<const uint32_t *>(A.Row(I))[39], 0x7F123456u);
    // Tiles larger than the picture: all fill.
    ASSERT_EQ(LSlabBitmap(A, Source, 41, 5, 0x00FFFFFF, 1), LSuccess);
    EXPECT_EQ(reinterpret_cast<const uint32_t *>(A.Row(3))[3], 0x00FFFFFFu);
    EXPECT_EQ(LSlabBitmap(A, Source, 0, 5, 0, 1), LErrorInvalidArgument);
    EXPECT_EQ(LSlabBitmap(A, Source, 5, -2, 0, 1), LErrorInvalidArgument);
    // A single pixel and a single column leave hardly any room for a tile; here the test asks only
    // that the call succeeds.
    LBitmap One = Patterned(1, 1, 32), OneSource = Copy(One);
    EXPECT_EQ(LSlabBitmap(One, OneSource, 1, 1, 0xFF000000, 1), LSuccess);
    LBitmap Thin = Patterned(1, 7, 32), ThinSource = Copy(Thin);
    EXPECT_EQ(LSlabBitmap(Thin, ThinSource, 1, 2, 0xFF000000, 1), LSuccess);
}

TEST(EffectFilters, AlphaFromMaskBrightness)
{
    LBitmap B = Filled(3, 1, 32, 0xFF112233), Mask = Filled(3, 1, 32, 0xFF000000);
    const uint32_t Masks[3] = {0xFFFFFFFF, 0xFF000000, 0xFF804020};
    // The mask colours are written as whole 32-bit values, which puts blue in the lowest byte. The
    // second one is black with full alpha and must give 0, so the mask's own alpha plays no part.
    for (int x = 0; x < 3; ++x)
        std::memcpy(Mask.Row(0) + 4 * x, &Masks[x], 4);
    ASSERT_EQ(LAlphaFromMask(B, Mask), LSuccess);
    EXPECT_EQ(At(B, 0, 0, 3), 255);
    EXPECT_EQ(At(B, 1, 0, 3), 0);
    // The weights 61, 174 and 21 for red, green and blue add up to 256, so white gives exactly 255
    // after the shift. Here the sum is 7808 + 11136 + 672 = 19616, and shifting by 8 gives 76,
    // with the fraction cut off.
    EXPECT_EQ(At(B, 2, 0, 3), (61 * 0x80 + 174 * 0x40 + 21 * 0x20) >> 8);
    // Only alpha is replaced; the blue of the picture is still there.
    EXPECT_EQ(At(B, 2, 0, 0), 0x33);
}

TEST(FilterFrame, BandCopiesGiveTheSameResultAsOneCopy)
{
    // With a status callback every filter works from one copy of the picture; without, the
    // neighbourhood filters copy band by band, and the Gaussians work in place. Both must agree
    // to the byte.
    auto GoOn = [](int, void *) { return 1; };
    for (const auto &F : AllFilters()) {
        LBitmap Banded = Patterned(901, 650, 32), Whole = Copy(Banded);
        ASSERT_EQ(F.Run(Banded), LSuccess) << F.Name;
        {
            // The scope must end with this block. If it lasted longer, the next filter's first run
            // would have a callback too, and both runs would take the same path through the frame.
            const LStatusCallbackScope Watching(GoOn, nullptr);
            ASSERT_EQ(F.Run(Whole), LSuccess) << F.Name;
        }
        EXPECT_TRUE(SamePixels(Banded, Whole)) << F.Name;
    }
}
