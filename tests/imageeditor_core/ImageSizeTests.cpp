// Image Size on a small document: halving with its undo and redo, the script size checks,
// and the resampling of the imaging layer.
#include "imageeditor/core/FileCommands.h"
#include "imageeditor/core/ImageSize.h"
#include "platform/imaging/Resample.h"
#include "tests/imageeditor_core/ActionTestDocument.h"

#include <gtest/gtest.h>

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
