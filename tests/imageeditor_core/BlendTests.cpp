// Alpha table, per-pixel blends, master-alpha blend and the stretch routines.
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreTypes.h"
#include "platform/imaging/Blend32.h"

#include <gtest/gtest.h>
#include <vector>

TEST(BrushMap, EdgeEntriesAndAWorkedInterpolation)
{
    TBrushMap Table;
    BuildBrushMap(Table);
    EXPECT_EQ(Table[0][0], 2); // 1 % of 255
    for (int V = 0; V < 256; ++V) {
        EXPECT_EQ(Table[255][V], 255) << V;
        EXPECT_EQ(Table[V][255], 255) << V;
    }
    // Cell 5 starts at 117, span 22: A = B = 197, D = 202, (197 + 197 + 202) / 3 rounds to 199.
    EXPECT_EQ(Table[128][128], 199);
    // The grid points themselves are the percentages as bytes.
    EXPECT_EQ(Table[117][117], 191);
    EXPECT_EQ(Table, BrushMap);
}

TEST(Blend32, Div255RoundsExactly)
{
    for (int X = 0; X <= 255 * 255; ++X)
        ASSERT_EQ(Div255(X), (X * 2 + 255) / 510) << X;
}

TEST(Blend32, MasterAlphaBlendFormula)
{
    // a = Round(255 * 128 / 255) = 128; channels Round((F * 128 + B * 127) / 255).
    EXPECT_EQ(BlendRegEx(0xFF102030u, 0xFF808080u, 128), 0xFF485058u);
    EXPECT_EQ(BlendRegEx(0xFF102030u, 0x12345678u, 0), 0x12345678u);     // no coverage: unchanged
    EXPECT_EQ(BlendRegEx(0x00102030u, 0x12345678u, 255), 0x12345678u);   // transparent source
    EXPECT_EQ(BlendRegEx(0xFF102030u, 0x00345678u, 255), 0xFF102030u);   // full coverage
}

TEST(BlendLayerPixel, Cases)
{
    struct Case {
        TColor32 F, B, M, Expected;
    } Cases[] = {
        {0x80112233u, 0x00000000u, 1, 0x80112233u},     // empty destination copies, even at master 1
        {0x80112233u, 0x01000000u, 1, 0x80112233u},     // the transparent fill counts as empty
        {0xFF112233u, 0xFF808080u, 0x100, 0xFF808080u}, // master low byte 0: unchanged
        {0x01112233u, 0xFF808080u, 255, 0xFF808080u},   // w = 0
        {0xFF112233u, 0x40808080u, 255, 0xFF112233u},   // w = 254: copy
        {0xFF102030u, 0xFF808080u, 128, 0xFF485058u},   // blended, alpha from the table
    };
    for (const Case &C : Cases) {
        TColor32 B = C.B;
        BlendLayerPixel(C.F, B, C.M);
        EXPECT_EQ(B, C.Expected) << std::hex << C.F << " over " << C.B;
    }
    TColor32 B = 0x80808080u;
    BlendLayerPixel(0x80102030u, B, 255);
    EXPECT_EQ(AlphaComponent(B), BrushMap[0x80][0x80]);
}

TEST(BlendOverPixel, WorkedResultAndEdges)
{
    // w = (255 * 128) shr 8 = 127; R = (0x80 * 127 + 0xFF * 129) shr 8 = 0xBF, G 0xA0, B 0x90; alpha kept.
    TColor32 B = 0x80FFFFFFu;
    BlendOverPixel(0xFF804020u, B, 128);
    EXPECT_EQ(B, 0x80BFA090u);

    B = 0x10203040u;
    BlendOverPixel(0xFF804020u, B, 255); // w = 254: copy
    EXPECT_EQ(B, 0xFF804020u);

    B = 0x10203040u;
    BlendOverPixel(0x00804020u, B, 255); // w = 0
    EXPECT_EQ(B, 0x10203040u);
}

namespace {

LBitmap ColumnRamp(int W, int H)
{
    LBitmap B;
    EXPECT_TRUE(CreateBitmap32(B, W, H));
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            reinterpret_cast<TColor32 *>(B.Row(Y))[X] = Color32(X, Y, 0);
    return B;
}

TColor32 At(const LBitmap &B, int X, int Y) { return reinterpret_cast<const TColor32 *>(B.Row(Y))[X]; }

} // namespace

TEST(StretchBlendLead, DoublingRepeatsEveryColumnTwice)
{
    const LBitmap Src = ColumnRamp(10, 1);
    LBitmap Dst;
    ASSERT_TRUE(CreateBitmap32(Dst, 20, 1, 0));
    StretchBlendLead(Dst, BitmapRect(20, 1), Src, BlendLayerPixel, 255, BitmapRect(10, 1));
    for (int X = 0; X < 20; ++X)
        EXPECT_EQ(RedComponent(At(Dst, X, 0)), X / 2) << X;
}

TEST(StretchBlendLead, GuardsDrawNothing)
{
    const LBitmap Src = ColumnRamp(4, 4);
    LBitmap Dst;
    ASSERT_TRUE(CreateBitmap32(Dst, 4, 4, 0));
    StretchBlendLead(Dst, BitmapRect(4, 4), Src, BlendLayerPixel, 0, BitmapRect(4, 4));       // master 0
    StretchBlendLead(Dst, BitmapRect(4, 4), Src, nullptr, 255, BitmapRect(4, 4));              // no blend
    StretchBlendLead(Dst, BitmapRect(4, 4), Src, BlendLayerPixel, 255, RectOf(-1, 0, 3, 3));  // outside source
    StretchBlendLead(Dst, BitmapRect(4, 4), Src, BlendLayerPixel, 255, RectOf(0, 0, 5, 3));   // beyond width
    StretchBlendLead(Dst, RectOf(10, 10, 12, 12), Src, BlendLayerPixel, 255, BitmapRect(4, 4)); // off target
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 4; ++X)
            EXPECT_EQ(At(Dst, X, Y), 0u);
}

TEST(StretchBlendLead, SourceReachingItsSizeNeverReadsPastIt)
{
    // A right and bottom edge equal to the size passes the guard; reads stay on the last column and row.
    const LBitmap Src = ColumnRamp(4, 4);
    LBitmap Dst;
    ASSERT_TRUE(CreateBitmap32(Dst, 5, 5, 0));
    StretchBlendLead(Dst, BitmapRect(5, 5), Src, BlendLayerPixel, 255, RectOf(0, 0, 4, 4));
    EXPECT_EQ(At(Dst, 4, 4), Color32(3, 3, 0));
    EXPECT_EQ(At(Dst, 0, 0), Color32(0, 0, 0));
}

TEST(StretchBlendToBitmap32, OneToOneCopiesAndHalvingPicksEvenColumns)
{
    const LBitmap Src = ColumnRamp(8, 8);
    TBitmap32 View(8, 8);
    StretchBlendToBitmap32(View, BitmapRect(8, 8), Src, BlendLayerPixel, 255, BitmapRect(8, 8));
    for (int X = 0; X < 8; ++X)
        EXPECT_EQ(View.Pixel(X, 5), Color32(X, 5, 0));

    TBitmap32 Half(4, 4);
    StretchBlendToBitmap32(Half, BitmapRect(4, 4), Src, BlendLayerPixel, 255, BitmapRect(8, 8));
    // Step (8 - 1) / (4 - 1) from 0, limited by xe = Round(8 * 3 / 4) = 6: columns 0, 2, 5, 6.
    const int Expected[] = {0, 2, 5, 6};
    for (int X = 0; X < 4; ++X)
        EXPECT_EQ(RedComponent(Half.Pixel(X, 0)), Expected[X]) << X;
}

TEST(StretchBlendToBitmap32, LargeJobSplitByRowsMatchesSmallOnes)
{
    // Big enough to run on several threads; every row must still get its own source row.
    const int W = 1024, H = 600;
    LBitmap Src;
    ASSERT_TRUE(CreateBitmap32(Src, W, H));
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            reinterpret_cast<TColor32 *>(Src.Row(Y))[X] = Color32(X & 255, Y & 255, (X ^ Y) & 255);
    TBitmap32 View(W, H);
    StretchBlendToBitmap32(View, BitmapRect(W, H), Src, BlendLayerPixel, 255, BitmapRect(W, H));
    for (int Y = 0; Y < H; Y += 37)
        for (int X = 0; X < W; X += 41)
            ASSERT_EQ(View.Pixel(X, Y), Color32(X & 255, Y & 255, (X ^ Y) & 255));
}

TEST(Fields, GetDelimitedFieldAndSplitFields)
{
    EXPECT_EQ(GetDelimitedField("a;b;c", ';', 1), "a");
    EXPECT_EQ(GetDelimitedField("a;b;c", ';', 3), "c");
    EXPECT_EQ(GetDelimitedField("a;b;c", ';', 4), "");
    EXPECT_EQ(GetDelimitedField("", ';', 1), "");
    EXPECT_EQ(GetDelimitedField("a;;c", ';', 2), "");

    struct Case {
        const char *Text;
        QStringList Expected;
    } Cases[] = {
        {"a;b;c", {"a", "b"}},                 // nothing after the last field: it is not counted
        {"a;b;c;", {"a", "b", "c"}},
        {" 12 ; 7 ;", {"12", "7"}},
        {"12;7", {"12"}},
        {"", {}},
    };
    for (const Case &C : Cases) {
        TAString Fields{"stale"};
        SplitFields(C.Text, ';', Fields);
        EXPECT_EQ(QStringList(Fields.begin(), Fields.end()), C.Expected) << C.Text;
    }
}

// The row routine lays runs of one colour four at a time: every pixel must be what the pixel
// routine makes, for every source alpha over every layer alpha, at full and partial master,
// with runs broken by other colours, other alphas and empty pixels, and ragged lengths.
TEST(BlendLayerRow, EqualsThePixelRoutine)
{
    std::vector<TColor32> Src, Layer;
    for (int FA = 0; FA < 256; FA += 3)
        for (int BA : {0, 1, 2, 3, 77, 128, 254, 255}) {
            const int Run = 1 + (FA + BA) % 11;
            for (int K = 0; K < Run; ++K) {
                Src.push_back(TColor32(FA) << 24 | 0x00C08040u);
                Layer.push_back(BA == 1 && K % 2 ? clEmpty32 : TColor32(BA) << 24 | TColor32(0x00123456u + 0x010203u * K));
            }
            if (FA % 7 == 0) {
                Src.push_back(clEmpty32);
                Layer.push_back(0);
            }
        }
    for (TColor32 Master : {255u, 200u, 128u, 1u}) {
        std::vector<TColor32> Row = Layer, Expected = Layer;
        for (size_t K = 0; K < Src.size(); ++K)
            BlendLayerPixel(Src[K], Expected[K], Master);
        BlendLayerRow(Row.data(), Src.data(), int(Src.size()), Master);
        for (size_t K = 0; K < Src.size(); ++K)
            ASSERT_EQ(Row[K], Expected[K]) << "master " << Master << " pixel " << K << " over " << Layer[K];
    }
}

// Rows where every pixel differs from its neighbours, as a soft stroke's edge is over a picture:
// every source alpha over every layer alpha, in colours that change pixel by pixel, with empty
// layer pixels (both kinds) among them, at full, partial and the least master, ragged lengths.
TEST(BlendLayerRow, MixedPixelsEqualThePixelRoutine)
{
    std::vector<TColor32> Src, Layer;
    for (quint32 FA = 0; FA < 256; ++FA)
        for (quint32 BA = 0; BA < 256; ++BA) {
            const quint32 K = FA * 256 + BA;
            Src.push_back(FA << 24 | ((K * 2654435761u) >> 8 & 0x00FFFFFFu));
            Layer.push_back(K % 97 == 0 ? 0 : K % 89 == 0 ? clEmpty32 : BA << 24 | ((K * 40503u + 12345u) & 0x00FFFFFFu));
        }
    for (TColor32 Master : {255u, 200u, 128u, 1u})
        for (int Length : {int(Src.size()), 13, 7}) {
            std::vector<TColor32> Row = Layer, Expected = Layer;
            for (int K = 0; K < Length; ++K)
                BlendLayerPixel(Src[size_t(K)], Expected[size_t(K)], Master);
            BlendLayerRow(Row.data(), Src.data(), Length, Master);
            for (size_t K = 0; K < Src.size(); ++K)
                ASSERT_EQ(Row[K], Expected[K]) << "master " << Master << " pixel " << K << " of " << Src[K] << " over " << Layer[K];
        }
}
