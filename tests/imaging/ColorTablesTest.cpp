// The colour lookup tables: the identities and the values worked by hand.
#include "platform/imaging/ColorTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

TEST(ColorTables, NeutralParametersGiveTheIdentity)
{
    LColorTable Tables[3], R, G, B;
    BuildBrightnessTable(0, Tables[0]);
    BuildContrastTable(0, Tables[1]);
    BuildGammaTable(100, Tables[2]);
    BuildColorBalanceTables(0, 0, 0, R, G, B);
    for (int I = 0; I < 256; ++I) {
        for (const LColorTable &T : Tables)
            EXPECT_EQ(T[size_t(I)], I);
        EXPECT_EQ(R[size_t(I)], I);
        EXPECT_EQ(G[size_t(I)], I);
        EXPECT_EQ(B[size_t(I)], I);
    }
}

TEST(ColorTables, ValuesWorkedByHand)
{
    LColorTable T;
    struct TCase {
        const char *What;
        void (*Build)(int, LColorTable &);
        int Parameter, Index, Value;
    } Cases[] = {
        {"brightness", BuildBrightnessTable, 100, 0, 99},   {"brightness", BuildBrightnessTable, 100, 255, 255},
        {"brightness", BuildBrightnessTable, -100, 255, 156}, {"contrast", BuildContrastTable, 100, 0, 0},
        {"contrast", BuildContrastTable, 100, 127, 127},    {"contrast", BuildContrastTable, 100, 128, 128},
        {"contrast", BuildContrastTable, 100, 255, 255},    {"gamma", BuildGammaTable, 1, 0, 0},
        {"gamma", BuildGammaTable, 1, 239, 0},              {"gamma", BuildGammaTable, 1, 250, 35},
        {"gamma", BuildGammaTable, 1, 254, 172},            {"gamma", BuildGammaTable, 500, 1, 84},
        {"gamma", BuildGammaTable, 500, 128, 222},
    };
    for (const TCase &C : Cases) {
        C.Build(C.Parameter, T);
        EXPECT_EQ(T[size_t(C.Index)], C.Value) << C.What << " " << C.Parameter << " at " << C.Index;
    }
}

TEST(ColorTables, ColourBalanceCurves)
{
    LColorTable R, G, B;
    BuildColorBalanceTables(100, 0, 0, R, G, B);
    EXPECT_EQ(R[70], 102);   // profile A at position 7: 32
    for (const LColorTable *T : {&R, &G, &B}) {
        EXPECT_EQ((*T)[254], 254);
        EXPECT_EQ((*T)[255], 255);
    }
    LColorTable Curve;
    BuildBalanceCurve(LBalanceProfileB, 100, -1, Curve);
    EXPECT_EQ(Curve[15], 15 - (7 + 6 * 5 / 10));   // between positions 1 and 2
    const LColorTable Twice[2] = {Curve, Curve};
    LColorTable Composed;
    ComposeTables(Twice, 2, Composed);
    EXPECT_EQ(Composed[15], Curve[Curve[15]]);
}

TEST(ColorTables, HueSaturationLightnessOnThePixelScale)
{
    LHslTables T;
    BuildHslTables(0, 0, 0, T);
    EXPECT_EQ(HslAdjustPixel(0x80FF0000u, T) & 0xFF000000u, 0x80000000u);   // alpha stays
    BuildHslTables(0, -100, 0, T);
    const uint32_t Grey = HslAdjustPixel(0xFF3366CCu, T);
    EXPECT_EQ(Grey >> 16 & 0xFF, Grey & 0xFF);
    EXPECT_EQ(Grey >> 8 & 0xFF, Grey & 0xFF);
    BuildHslTables(0, 0, 100, T);
    EXPECT_GT(HslAdjustPixel(0xFF404040u, T) & 0xFF, 0x40u);
    // The channels come from tables worked out by the formula; these are the formula's own
    // results (each sector, grey, black and white, a half-transparent pixel).
    BuildHslTables(40, 20, -10, T);
    const uint32_t Cases[][2] = {{0xFF3366CCu, 0xFF5722CFu}, {0x80FF0000u, 0x80F29F00u}, {0xFF00FF00u, 0xFF00F29Fu},
                                 {0xFF102030u, 0xFF110C2Fu}, {0xFFF0E0D0u, 0xFFE6EEBBu}, {0x40808080u, 0x40797979u},
                                 {0xFF7F0180u, 0xFF78002Au}, {0xFFFFFFFFu, 0xFFF3F3F3u}};
    for (const auto &Case : Cases) {
        EXPECT_EQ(HslAdjustPixel(Case[0], T), Case[1]) << std::hex << Case[0];
        uint32_t Row[3] = {Case[0], Case[0], Case[0]};
        HslAdjustRow(Row, 3, T);
        EXPECT_EQ(Row[2], Case[1]) << std::hex << Case[0];
    }
}

// Rows go through the hue/saturation/lightness tables in blocks and eights with a rest: rows of
// every length around those, coloured and grey pixels mixed, give each pixel what it gives alone.
TEST(ColorTables, HueSaturationLightnessRowsOfAnyLengthGiveEachPixelAlone)
{
    LHslTables T;
    BuildHslTables(40, 20, -10, T);
    std::mt19937 Random(11);
    for (int Count : {0, 1, 7, 8, 9, 63, 64, 65, 200}) {
        std::vector<uint32_t> Row(size_t(Count) + 1);
        for (uint32_t &P : Row)
            P = Random() % 3 ? uint32_t(Random()) : (Random() & 0xFF000000u) | (Random() & 0xFFu) * 0x010101u;
        const std::vector<uint32_t> Before = Row;
        HslAdjustRow(Row.data(), Count, T);
        for (int X = 0; X < Count; ++X)
            ASSERT_EQ(Row[size_t(X)], HslAdjustPixel(Before[size_t(X)], T)) << Count << " at " << X;
        EXPECT_EQ(Row.back(), Before.back()) << "past the row, " << Count;
    }
}

// Rows go through the tables 32 pixels at a time with a rest: three unrelated tables over rows
// of every length around those blocks, at every byte value and alpha, give each channel its own
// table's entry and leave alpha.
TEST(ColorTables, ChannelTablesMapEveryPixelOfRowsOfAnyLength)
{
    std::mt19937 Random(7);
    LColorTable Red, Green, Blue;
    for (int I = 0; I < 256; ++I)
        Red[size_t(I)] = uint8_t(Random()), Green[size_t(I)] = uint8_t(Random()), Blue[size_t(I)] = uint8_t(Random());
    for (int Count : {0, 1, 31, 32, 33, 63, 64, 95, 256, 1000}) {
        std::vector<uint32_t> Row(size_t(Count) + 1);
        for (size_t I = 0; I < Row.size(); ++I)
            Row[I] = I < 256 ? uint32_t(I) * 0x01010101u : uint32_t(Random());
        std::shuffle(Row.begin(), Row.end() - 1, Random);
        const std::vector<uint32_t> Before = Row;
        LApplyChannelTablesToRow(Row.data(), Count, Red, Green, Blue);
        for (int X = 0; X < Count; ++X) {
            const uint32_t P = Before[size_t(X)];
            const uint32_t Expected = (P & 0xFF000000u) | uint32_t(Red[P >> 16 & 0xFF]) << 16 | uint32_t(Green[P >> 8 & 0xFF]) << 8
                                      | Blue[P & 0xFF];
            ASSERT_EQ(Row[size_t(X)], Expected) << Count << " at " << X;
        }
        EXPECT_EQ(Row.back(), Before.back()) << "past the row, " << Count;

        std::vector<uint8_t> Bytes(size_t(Count) + 1);
        for (size_t I = 0; I < Bytes.size(); ++I)
            Bytes[I] = uint8_t(I < 256 ? I : Random());
        const std::vector<uint8_t> BytesBefore = Bytes;
        LApplyTableToBytes(Bytes.data(), size_t(Count), Green);
        for (int X = 0; X < Count; ++X)
            ASSERT_EQ(Bytes[size_t(X)], Green[BytesBefore[size_t(X)]]) << Count << " at " << X;
        EXPECT_EQ(Bytes.back(), BytesBefore.back()) << "past the bytes, " << Count;
    }
}
