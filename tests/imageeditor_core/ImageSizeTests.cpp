// Image Size on a small document: halving with its undo and redo, the script size checks,
// and the resampling of the imaging layer.
#include "imageeditor/core/FileCommands.h"
#include "imageeditor/core/ImageSize.h"
#include "platform/imaging/Resample.h"
#include "tests/imageeditor_core/ActionTestDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

std::unique_ptr<TNonMouseAction> PlayImageSize(TTestDocument &Doc, const QStringList &Values)
{
    auto Object = ActionClasses().Create("TImageSizeAction", Doc.C);
    Object->LoadFromStrings(QStringList{"ActionType=1", "ActionName=TImageSizeAction"} + Values);
    std::unique_ptr<TNonMouseAction> Step(dynamic_cast<TNonMouseAction *>(Object.release()));
    Doc.C.Status = scOk;
    Step->PrepareUndo();
    return Step;
}

// A halving by the documented integer arithmetic, pixel by pixel: premultiplied channels with six
// bits of fraction, the kernel widened by two as fixed taps in 256ths (the taps beyond an edge
// repeat the edge pixel), each pass rounded, then the colour divided by the alpha.
std::vector<uint32_t> HalvedByTheArithmetic(const LBitmap &Src, int Kind)
{
    static const int Linear[4] = {32, 96, 96, 32}, Cubic[8] = {-3, -9, 29, 111, 111, 29, -9, -3};
    const int *W = Kind == LResampleBicubic ? Cubic : Linear;
    const int Taps = Kind == LResampleBicubic ? 8 : 4;
    const int Sw = Src.Width, Sh = Src.Height, Dw = Sw / 2, Dh = Sh / 2;
    auto Floor256 = [](int Sum) { return (Sum + 128 - (Sum + 128 < 0 ? 255 : 0)) / 256; };
    std::vector<int> Premultiplied(size_t(Sw) * size_t(Sh) * 4), Across(size_t(Dw) * size_t(Sh) * 4);
    for (int Y = 0; Y < Sh; ++Y)
        for (int X = 0; X < Sw; ++X) {
            uint32_t P;
            std::memcpy(&P, Src.Row(Y) + 4 * X, 4);
            const int A = int(P >> 24);
            int *Q = &Premultiplied[(size_t(Y) * size_t(Sw) + size_t(X)) * 4];
            for (int C = 0; C < 3; ++C)
                Q[C] = (int((P >> (8 * C)) & 0xFF) * A * 64 + 127) / 255;
            Q[3] = A * 64;
        }
    for (int Y = 0; Y < Sh; ++Y)
        for (int X = 0; X < Dw; ++X)
            for (int C = 0; C < 4; ++C) {
                int Sum = 0;
                for (int K = 0; K < Taps; ++K)
                    Sum += W[K] * Premultiplied[(size_t(Y) * size_t(Sw) + size_t(std::clamp(2 * X - Taps / 2 + 1 + K, 0, Sw - 1))) * 4 + size_t(C)];
                Across[(size_t(Y) * size_t(Dw) + size_t(X)) * 4 + size_t(C)] = Floor256(Sum);
            }
    std::vector<uint32_t> Out(size_t(Dw) * size_t(Dh));
    for (int Y = 0; Y < Dh; ++Y)
        for (int X = 0; X < Dw; ++X) {
            int P[4];
            for (int C = 0; C < 4; ++C) {
                int Sum = 0;
                for (int K = 0; K < Taps; ++K)
                    Sum += W[K] * Across[(size_t(std::clamp(2 * Y - Taps / 2 + 1 + K, 0, Sh - 1)) * size_t(Dw) + size_t(X)) * 4 + size_t(C)];
                P[C] = Floor256(Sum);
            }
            const int Alpha = std::clamp((P[3] + 32) >> 6, 0, 255);
            uint32_t Pixel = 0x01000000u;
            if (Alpha > 0) {
                Pixel = uint32_t(Alpha) << 24;
                for (int C = 0; C < 3; ++C)
                    Pixel |= uint32_t(std::clamp(int(float(P[C]) * 255.0f / float(P[3]) + 0.5f), 0, 255)) << (8 * C);
            }
            Out[size_t(Y) * size_t(Dw) + size_t(X)] = Pixel;
        }
    return Out;
}

// Random pixels in diagonal bands: opaque, a few telling alphas mixed, and any alpha (or, Lone,
// opaque ones with a translucent one in every 37).
bool MakeBandedLayer(LBitmap &Src, int W, int H, std::mt19937 &Random, bool Lone = false)
{
    if (LCreateBitmap(Src, W, H, 32) != LSuccess)
        return false;
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            static const uint32_t Alphas[] = {0, 1, 3, 4, 128, 254, 255};
            const uint32_t Band = uint32_t(X / 24 + Y / 16) % 3;   // opaque, mixed, any alpha
            uint32_t A = Band == 0 ? 255u : Band == 1 ? Alphas[Random() % 7] : Random() % 256;
            if (Lone)   // one pixel in 37, so at every offset from a group's start
                A = (X + 5 * Y) % 37 == 0 ? Random() % 255 : 255u;
            const uint32_t P = (A << 24) | (Random() & 0xFFFFFFu);
            std::memcpy(Src.Row(Y) + 4 * X, &P, 4);
        }
    return true;
}

// The halving of Src by the kernel gives the bytes of the arithmetic at every pixel.
void ExpectHalvingByTheArithmetic(const LBitmap &Src, int Kind)
{
    const std::vector<uint32_t> Expected = HalvedByTheArithmetic(Src, Kind);
    LBitmap Half;
    ASSERT_EQ(LCreateBitmap(Half, Src.Width / 2, Src.Height / 2, 32, false), LSuccess);
    ASSERT_EQ(LResampleBitmapInto(Src, Half, Kind), LSuccess);
    for (int Y = 0; Y < Half.Height; ++Y)
        for (int X = 0; X < Half.Width; ++X)
            ASSERT_EQ(TTestDocument::PixelAt(Half, X, Y), Expected[size_t(Y) * size_t(Half.Width) + size_t(X)])
                << "kind " << Kind << ", " << Src.Width << " x " << Src.Height << " at " << X << "," << Y;
}

} // namespace

TEST(ImageSize, HalvingMovesTheLayerUndoRestoresAndRedoResizesAgain)
{
    RegisterCoreActionClasses();
    TTestDocument Doc(400, 300);
    Doc.AddLayer(0xFF000000u);
    TBitmapObject *Layer = Doc.AddLayer(0xFF336699u, 100, 50, 100, 100);
    Doc.Selection->SetRegion(TRegion::FromRect(QRect(10, 10, 30, 30)));
    auto Step = PlayImageSize(Doc, {"SizeX=200", "SizeY=150", "ResizeType=2", "Resolution=300"});
    ASSERT_TRUE(Step->Execute());
    EXPECT_EQ(Doc.C.View.ImageRect, QRect(0, 0, 200, 150));
    EXPECT_EQ(Layer->Rect, RectOf(50, 25, 99, 74));
    EXPECT_EQ(TTestDocument::PixelAt(Layer->LeadBitmap, 20, 20), 0xFF336699u);
    EXPECT_TRUE(Doc.Selection->IsEmpty);
    EXPECT_EQ(Doc.StrokeBuffer.Width, 200);
    Step->Undo();
    EXPECT_EQ(Doc.C.View.ImageRect, QRect(0, 0, 400, 300));
    EXPECT_EQ(Layer->Rect, QRect(100, 50, 100, 100));
    EXPECT_EQ(Layer->LeadBitmap.Width, 100);
    EXPECT_FALSE(Doc.Selection->IsEmpty);
    Step->Redo();
    EXPECT_EQ(Layer->Rect, RectOf(50, 25, 99, 74));
}

TEST(ImageSize, ScriptSizesAreCheckedAsTheDialogChecksThem)
{
    RegisterCoreActionClasses();
    TTestDocument Doc(40, 30);
    Doc.AddLayer(0xFF000000u);
    for (const QStringList &Values : {QStringList{"SizeX=0", "SizeY=10"}, QStringList{"SizeX=1000000000", "SizeY=10"},
                                      QStringList{"SizeX=10", "SizeY=-3"}}) {
        auto Step = PlayImageSize(Doc, Values);
        EXPECT_FALSE(Step->Execute()) << Values.join(' ').toStdString();
        EXPECT_EQ(Doc.C.Status, scCantCreateImage);
        EXPECT_EQ(Doc.Layers[0]->Rect.size(), QSize(40, 30));
    }
    // The memory test is the probe's answer: refused without any allocation.
    const auto Saved = ImageMemoryProbe();
    ImageMemoryProbe() = [](quint64) { return false; };
    auto Step = PlayImageSize(Doc, {"SizeX=20", "SizeY=15"});
    EXPECT_FALSE(Step->Execute());
    EXPECT_EQ(Doc.C.Status, scCantCreateImage);
    ImageMemoryProbe() = Saved;
    EXPECT_TRUE(CanCreateImageOfSize(6000, 5000) || !ImageMemoryProbe()(6000ull * 5000 * 9));
}

TEST(Resample, TransparentPixelsLendNoColourAndReductionsSkipNoPixel)
{
    LBitmap Src;
    ASSERT_TRUE(CreateBitmap32(Src, 8, 1, 0x00000000u));
    for (int X = 0; X < 4; ++X)
        TTestDocument::SetPixelAt(Src, X, 0, 0xFFFF0000u);   // red, then transparent black
    for (const int Kind : {LResampleBilinear, LResampleBicubic}) {
        LBitmap Up;
        LCopyBitmap(Up, Src);
        ASSERT_EQ(LResampleBitmap(Up, 16, 1, Kind), LSuccess);
        for (int X = 0; X < 16; ++X) {
            const TColor32 P = TTestDocument::PixelAt(Up, X, 0);
            if (!IsEmptyPixel32(P)) {
                EXPECT_EQ(P & 0xFFFFFFu, 0xFF0000u) << Kind << " at " << X;   // no darkened edge
            }
        }
    }
    // A one-pixel line in every fourth column survives a reduction to a quarter.
    LBitmap Lines;
    ASSERT_TRUE(CreateBitmap32(Lines, 16, 1, 0xFF000000u));
    for (int X = 1; X < 16; X += 4)
        TTestDocument::SetPixelAt(Lines, X, 0, 0xFFFFFFFFu);
    for (const int Kind : {LResampleBilinear, LResampleBicubic}) {
        LBitmap Small;
        LCopyBitmap(Small, Lines);
        ASSERT_EQ(LResampleBitmap(Small, 4, 1, Kind), LSuccess);
        for (int X = 0; X < 4; ++X)
            EXPECT_GT(RedComponent(TTestDocument::PixelAt(Small, X, 0)), 30u) << Kind << " at " << X;
    }
    LBitmap Nearest;
    LCopyBitmap(Nearest, Lines);
    ASSERT_EQ(LResampleBitmap(Nearest, 32, 2, LResampleNearest), LSuccess);
    EXPECT_EQ(TTestDocument::PixelAt(Nearest, 2, 1), 0xFFFFFFFFu);
    EXPECT_EQ(TTestDocument::PixelAt(Nearest, 4, 0), 0xFF000000u);
}

// An even colour stays exactly that colour at every size, odd widths and their last pixels
// included (the rows are worked four pixels at a time), full, half and all but full
// transparency alike (alpha 4 is the least the integer filtering keeps exact); and a halving by
// the nearest pixel takes every other column.
TEST(Resample, AnEvenColourStaysExactAtEverySize)
{
    struct TCase {
        int W, H;
    };
    for (const TColor32 Colour : {0xFF336699u, 0x80C01020u, 0x04FF7F01u})
        for (const int Kind : {LResampleNearest, LResampleBilinear, LResampleBicubic})
            for (const TCase Size : {TCase{1, 1}, TCase{3, 2}, TCase{7, 5}, TCase{15, 9}, TCase{33, 1}}) {
                LBitmap B;
                ASSERT_TRUE(CreateBitmap32(B, 11, 7, Colour));
                ASSERT_EQ(LResampleBitmap(B, Size.W, Size.H, Kind), LSuccess);
                for (int Y = 0; Y < Size.H; ++Y)
                    for (int X = 0; X < Size.W; ++X)
                        ASSERT_EQ(TTestDocument::PixelAt(B, X, Y), Colour) << Kind << " " << Size.W << "x" << Size.H << " at " << X << "," << Y;
            }
    LBitmap Columns;
    ASSERT_TRUE(CreateBitmap32(Columns, 10, 2, 0xFF000000u));
    for (int X = 0; X < 10; ++X)
        TTestDocument::SetPixelAt(Columns, X, 1, 0xFF000000u | uint32_t(X));
    ASSERT_EQ(LResampleBitmap(Columns, 5, 1, LResampleNearest), LSuccess);
    for (int X = 0; X < 5; ++X)
        EXPECT_EQ(TTestDocument::PixelAt(Columns, X, 0), 0xFF000000u | uint32_t(2 * X + 1));
}

// Halving, the common reduction, gives the bytes of the integer arithmetic at every size (edges,
// odd sizes, rows of more than a few hundred pixels, several threads' pieces) and every alpha,
// in runs of opaque pixels and among translucent ones, and with lone translucent pixels among
// opaque ones at every place in the groups of pixels worked at once.
TEST(Resample, HalvingGivesTheBytesOfTheIntegerArithmetic)
{
    struct TCase {
        int W, H;
        bool Lone = false;
    };
    std::mt19937 Random(7);
    for (const TCase Size : {TCase{2, 2}, TCase{4, 2}, TCase{6, 10}, TCase{14, 6}, TCase{18, 18}, TCase{34, 4}, TCase{526, 12},
                             TCase{1210, 610}, TCase{1100, 20, true}, TCase{46, 42, true}})
        for (const int Kind : {LResampleBilinear, LResampleBicubic}) {
            LBitmap Src;
            ASSERT_TRUE(MakeBandedLayer(Src, Size.W, Size.H, Random, Size.Lone));
            ASSERT_NO_FATAL_FAILURE(ExpectHalvingByTheArithmetic(Src, Kind)) << Size.W << "x" << Size.H;
        }
}

// A large output, which the bilinear halving writes past the caches, gets the bytes of the
// arithmetic too. Every source row is the same, so every output row is the halving of that row
// alone (the taps down sum to one): the large layer's rows are checked against a small one's.
TEST(Resample, LargeHalvingsGiveTheBytesOfTheArithmetic)
{
    std::mt19937 Random(13);
    LBitmap Row, Large;
    ASSERT_TRUE(MakeBandedLayer(Row, 4100, 2, Random));
    std::memcpy(Row.Row(1), Row.Row(0), 4100 * 4);
    ASSERT_NO_FATAL_FAILURE(ExpectHalvingByTheArithmetic(Row, LResampleBilinear));
    LBitmap Expected, Half;
    ASSERT_EQ(LCreateBitmap(Expected, 2050, 1, 32, false), LSuccess);
    ASSERT_EQ(LResampleBitmapInto(Row, Expected, LResampleBilinear), LSuccess);
    ASSERT_EQ(LCreateBitmap(Large, 4100, 2050, 32, false), LSuccess);
    for (int Y = 0; Y < Large.Height; ++Y)
        std::memcpy(Large.Row(Y), Row.Row(0), 4100 * 4);
    ASSERT_EQ(LCreateBitmap(Half, 2050, 1025, 32, false), LSuccess);
    ASSERT_GT(Half.DataSize(), size_t(8) << 20);
    ASSERT_EQ(LResampleBitmapInto(Large, Half, LResampleBilinear), LSuccess);
    for (int Y = 0; Y < Half.Height; ++Y)
        ASSERT_EQ(std::memcmp(Half.Row(Y), Expected.Row(0), 2050 * 4), 0) << "row " << Y;
}

// Long stretches of translucent pixels, which the halving works otherwise than mostly opaque
// ones, give the same bytes: a row that starts translucent, turns opaque with lone translucent
// pixels, then translucent again and opaque to its end, each stretch several hundred pixels.
TEST(Resample, HalvingGivesTheSameBytesOverLongTranslucentStretches)
{
    std::mt19937 Random(5);
    LBitmap Src;
    ASSERT_EQ(LCreateBitmap(Src, 3020, 14, 32), LSuccess);
    for (int Y = 0; Y < Src.Height; ++Y)
        for (int X = 0; X < Src.Width; ++X) {
            const bool Translucent = X < 1100 || (X >= 1800 && X < 2600) || (X >= 1100 && X < 1800 && (X + Y) % 53 == 0);
            const uint32_t P = (Translucent ? Random() % 256 : 255u) << 24 | (Random() & 0xFFFFFFu);
            std::memcpy(Src.Row(Y) + 4 * X, &P, 4);
        }
    for (const int Kind : {LResampleBilinear, LResampleBicubic}) {
        ASSERT_NO_FATAL_FAILURE(ExpectHalvingByTheArithmetic(Src, Kind));
    }
}

// The layers of a document resampled at once, halvings of several sizes among other sizes, give
// each the bytes it gets alone; a job the resampling cannot take leaves every destination as
// it was.
TEST(Resample, SeveralBitmapsAtOnceGiveTheBytesOfEachAlone)
{
    struct TCase {
        int W, H, Dw, Dh;
    };
    const TCase Cases[] = {{1210, 610, 605, 305}, {34, 4, 17, 2}, {300, 200, 210, 90}, {2, 2, 1, 1}, {998, 402, 499, 201}};
    std::mt19937 Random(11);
    for (const int Kind : {LResampleNearest, LResampleBilinear, LResampleBicubic}) {
        std::vector<LBitmap> Src(std::size(Cases)), Together(std::size(Cases));
        std::vector<LResampleJob> Jobs;
        for (size_t I = 0; I < std::size(Cases); ++I) {
            ASSERT_TRUE(MakeBandedLayer(Src[I], Cases[I].W, Cases[I].H, Random));
            ASSERT_EQ(LCreateBitmap(Together[I], Cases[I].Dw, Cases[I].Dh, 32), LSuccess);
            Jobs.push_back({&Src[I], &Together[I]});
        }
        ASSERT_EQ(LResampleBitmapsInto(Jobs, Kind), LSuccess);
        for (size_t I = 0; I < std::size(Cases); ++I) {
            LBitmap Alone;
            ASSERT_EQ(LCreateBitmap(Alone, Cases[I].Dw, Cases[I].Dh, 32), LSuccess);
            ASSERT_EQ(LResampleBitmapInto(Src[I], Alone, Kind), LSuccess);
            for (int Y = 0; Y < Alone.Height; ++Y)
                ASSERT_EQ(std::memcmp(Together[I].Row(Y), Alone.Row(Y), size_t(Alone.Width) * 4), 0) << Kind << " bitmap " << I << " row " << Y;
        }
    }
    LBitmap Source, Fine, Wrong;
    ASSERT_TRUE(MakeBandedLayer(Source, 40, 40, Random));
    ASSERT_TRUE(CreateBitmap32(Fine, 20, 20, 0x12345678u));
    ASSERT_EQ(LCreateBitmap(Wrong, 20, 20, 24), LSuccess);
    const LResampleJob Jobs[] = {{&Source, &Fine}, {&Source, &Wrong}};
    EXPECT_EQ(LResampleBitmapsInto(Jobs, LResampleBilinear), LErrorInvalidArgument);
    EXPECT_EQ(TTestDocument::PixelAt(Fine, 7, 9), 0x12345678u);
}
