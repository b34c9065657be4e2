// Regions attached to bitmaps, the status callback, loading pictures and pasting.
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/DrawObject.h"
#include "platform/gdi/MetafileRecorder.h"
#include "platform/imaging/BitmapRegion.h"
#include "platform/imaging/StatusCallback.h"
#include "tests/common/TestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QImage>
#include <optional>
#include <gtest/gtest.h>

namespace {

// Reads the row as 32-bit pixels without checking depth or range, so B must have 32 bits per pixel
// and X, Y must lie inside it.
TColor32 At(const LBitmap &B, int X, int Y) { return reinterpret_cast<const TColor32 *>(B.Row(Y))[X]; }

} // namespace

TEST(BitmapRegion, ProcessingIsConfinedToTheRegion)
{
    LBitmap B;
    ASSERT_TRUE(CreateBitmap32(B, 6, 4, 0xFF000000u));
    const TRegion Area = TRegion::FromRect(1, 1, 3, 3); // columns 1-2, rows 1-2
    ASSERT_EQ(LSetBitmapRgnHandle(B, &Area, LRgnSet), LSuccess);
    EXPECT_TRUE(LBitmapHasRgn(B));
    // The callback fills the whole bitmap it is given; it is LProcessInRegion that keeps the
    // pixels outside the attached region as they were.
    LProcessInRegion(B, [](LBitmap &Bitmap) {
        FillBitmapValue(Bitmap, 0xFFFFFFFFu);
        return LSuccess;
    });
    EXPECT_EQ(At(B, 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(At(B, 2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(At(B, 3, 2), 0xFF000000u);
    EXPECT_EQ(At(B, 0, 0), 0xFF000000u);

    // Attaches the complement of Area, so the green fill reaches 5,3 while 1,1 keeps the white of
    // the step before.
    ASSERT_EQ(LSetBitmapRgnHandle(B, &Area, LRgnSetNot), LSuccess);
    EXPECT_EQ(LFillBitmapRgn(B, 0xFF00FF00u), LSuccess);
    EXPECT_EQ(At(B, 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(At(B, 5, 3), 0xFF00FF00u);

    LFreeBitmapRgn(B);
    EXPECT_FALSE(LGetBitmapRgnHandle(B));
    // Without a region the same call is unrestricted, and the pixels of the former area are filled
    // like the rest.
    LProcessInRegion(B, [](LBitmap &Bitmap) {
        FillBitmapValue(Bitmap, 0u);
        return LSuccess;
    });
    EXPECT_EQ(At(B, 1, 1), 0u);
}

TEST(BitmapRegion, CombineModesAndMasks)
{
    LBitmap B;
    ASSERT_TRUE(CreateBitmap32(B, 8, 8));
    const TRegion Left = TRegion::FromRect(0, 0, 4, 8), Top = TRegion::FromRect(0, 0, 8, 4);
    // Each call combines with the region left by the one before, so the order matters: the left
    // half and the top half meet in 4 x 4, adding the top half gives 8 x 4, and taking the left
    // half away leaves columns 4 to 7 of rows 0 to 3.
    LSetBitmapRgnHandle(B, &Left, LRgnSet);
    LSetBitmapRgnHandle(B, &Top, LRgnAnd);
    EXPECT_EQ(LGetBitmapRgnHandle(B)->Bounds(), QRect(0, 0, 4, 4));
    LSetBitmapRgnHandle(B, &Top, LRgnOr);
    EXPECT_EQ(LGetBitmapRgnHandle(B)->Bounds(), QRect(0, 0, 8, 4));
    LSetBitmapRgnHandle(B, &Left, LRgnAndNotRgn);
    EXPECT_EQ(LGetBitmapRgnHandle(B)->Bounds(), QRect(4, 0, 4, 4));
    const TRegion Huge = TRegion::FromRect(-100, -100, 100, 100);
    LSetBitmapRgnHandle(B, &Huge, LRgnSet);
    EXPECT_EQ(LGetBitmapRgnHandle(B)->Bounds(), QRect(0, 0, 8, 8)); // clipped to the bitmap
    // A null region with LRgnSet detaches what was there, just as LFreeBitmapRgn does.
    LSetBitmapRgnHandle(B, nullptr, LRgnSet);
    EXPECT_FALSE(LGetBitmapRgnHandle(B));
    EXPECT_EQ(LSetBitmapRgnHandle(B, &Left, 99), LErrorInvalidArgument);

    LBitmap Mask;
    ASSERT_EQ(LCreateBitmap(Mask, 8, 8, 8), LSuccess);
    // One non-zero byte in the 8-bit mask, column 6 of row 5, must become a region of exactly that
    // pixel.
    Mask.Row(5)[6] = 255;
    ASSERT_EQ(LSetBitmapRgnFromMask(B, Mask, LRgnSet), LSuccess);
    EXPECT_EQ(LGetBitmapRgnHandle(B)->Bounds(), QRect(6, 5, 1, 1));
    LFreeBitmapRgn(B);

    // A bitmap that got new pixels no longer carries the old region.
    LSetBitmapRgnHandle(B, &Left, LRgnSet);
    ASSERT_TRUE(CreateBitmap32(B, 8, 8));
    EXPECT_FALSE(LBitmapHasRgn(B));
}

TEST(BitmapRegion, MagicWandSelectsTheConnectedSimilarArea)
{
    LBitmap B;
    ASSERT_TRUE(CreateBitmap32(B, 6, 6, clEmpty32));
    for (int Y = 0; Y < 6; ++Y)
        reinterpret_cast<TColor32 *>(B.Row(Y))[3] = 0xFF000000u; // a wall at column 3
    reinterpret_cast<TColor32 *>(B.Row(0))[1] = 0x03000000u;      // close to the seed colour
    ASSERT_EQ(LSetBitmapRgnMagicWand(B, 0, 0, 0, LRgnSet), LSuccess);
    auto Region = LGetBitmapRgnHandle(B);
    ASSERT_TRUE(Region);
    // The wall stops the growth at column 2. Pixel 1,0 is left out at tolerance 0, yet the bounds
    // stay full because 2,0 is reached around it through row 1.
    EXPECT_EQ(Region->Bounds(), QRect(0, 0, 3, 6));
    EXPECT_FALSE(Region->ContainsPoint(1, 0)); // tolerance 0: only the seed's exact colour
    ASSERT_EQ(LSetBitmapRgnMagicWand(B, 0, 0, 2, LRgnSet), LSuccess);
    EXPECT_TRUE(LGetBitmapRgnHandle(B)->ContainsPoint(1, 0));
    // Column 6 is just past the last one, so the seed lies outside the bitmap and the call is
    // refused.
    EXPECT_EQ(LSetBitmapRgnMagicWand(B, 6, 0, 0, LRgnSet), LErrorInvalidArgument);
    LFreeBitmapRgn(B);
}

// The growth classifies rows sixteen pixels at a time and scans its runs the same way: on
// pictures of few colours with noise in every channel (alpha included), of widths around the
// vector steps, its area must be the connected similar area a plain pixel-by-pixel search
// finds, each pixel in one run, and its region that area's.
TEST(BitmapRegion, GrownRunsAreTheConnectedSimilarArea)
{
    // A fixed start value makes each run test the same pictures. The generator wraps at 32 bits,
    // and its low 8 bits are dropped because the low bits of such a generator repeat after short
    // periods.
    quint32 Random = 12345;
    auto Next = [&] { return Random = Random * 1103515245u + 12345u, Random >> 8; };
    // The widths 15, 16 and 17 lie on both sides of one sixteen-pixel step, 47 leaves a remainder
    // after two, and 64 is an exact multiple.
    for (const QSize Size : {QSize(1, 1), QSize(15, 3), QSize(16, 9), QSize(17, 17), QSize(47, 31), QSize(64, 5)})
        for (int Tolerance : {-1, 0, 3, 40, 255, 1000}) {
            const int W = Size.width(), H = Size.height();
            LBitmap B;
            ASSERT_TRUE(CreateBitmap32(B, W, H, 0));
            const TColor32 Colours[] = {0xFF204080u, 0x80204080u, 0xFF2A4A8Au, 0x01000000u};
            for (int Y = 0; Y < H; ++Y)
                for (int X = 0; X < W; ++X) {
                    const TColor32 C = Colours[Next() % 4];
                    // The noise flips the two low bits of every channel, which changes a channel
                    // by 3 at most: 0x20 becomes 0x23 and 0xFF becomes 0xFC. Tolerance 0 therefore
                    // breaks areas at noisy pixels, while tolerance 3 grows through them.
                    reinterpret_cast<TColor32 *>(B.Row(Y))[X] = C ^ (Next() % 8 == 0 ? 0x03030303u : 0);
                }
            const int SX = int(Next() % quint32(W)), SY = int(Next() % quint32(H));
            const TColor32 Seed = At(B, SX, SY);
            // Pixels are compared with the seed and not with the neighbour they were reached from,
            // so the accepted colour cannot drift along a gradient. All four bytes count, alpha
            // too: 0xFF204080 and 0x80204080 differ by 127 there and stay apart at tolerance 40.
            auto Similar = [&](TColor32 P) {
                for (int Shift = 0; Shift < 32; Shift += 8)
                    if (std::abs(int((P >> Shift) & 0xFF) - int((Seed >> Shift) & 0xFF)) > Tolerance)
                        return false;
                return true;
            };
            std::vector<uchar> Expected(size_t(W) * size_t(H), 0);
            std::vector<QPoint> Open{{SX, SY}};
            // The seed is marked before the search without asking Similar, which gives a count of
            // 1 even at tolerance -1.
            Expected[size_t(SY) * size_t(W) + size_t(SX)] = 1;
            qint64 ExpectedCount = 1;
            while (!Open.empty()) {
                const QPoint P = Open.back();
                Open.pop_back();
                for (const QPoint N : {P + QPoint(1, 0), P - QPoint(1, 0), P + QPoint(0, 1), P - QPoint(0, 1)}) {
                    // The range check has to come before Expected is indexed, since neighbours of
                    // edge pixels lie outside the picture.
                    if (N.x() < 0 || N.y() < 0 || N.x() >= W || N.y() >= H)
                        continue;
                    uchar &Seen = Expected[size_t(N.y()) * size_t(W) + size_t(N.x())];
                    if (Seen || !Similar(At(B, N.x(), N.y())))
                        continue;
                    // Pixels are marked when they are pushed, not when they are popped; otherwise
                    // one reached from two sides would be counted twice.
                    Seen = 1;
                    ++ExpectedCount;
                    Open.push_back(N);
                }
            }
            std::vector<LRun> Runs;
            // The return value is the number of pixels in the area, not the number of runs.
            ASSERT_EQ(LGrowSimilarRuns(B, SX, SY, Tolerance, Runs), ExpectedCount) << W << "x" << H << " t" << Tolerance;
            std::vector<uchar> Got(Expected.size(), 0);
            QRegion FromMask;
            // Right is the last pixel of a run, not one past it. The old value of the counter must
            // be 0, so a pixel covered by a second run stops the test.
            for (const LRun &Run : Runs)
                for (int X = Run.Left; X <= Run.Right; ++X)
                    ASSERT_EQ(Got[size_t(Run.Y) * size_t(W) + size_t(X)]++, 0) << "pixel in two runs";
            EXPECT_EQ(Got, Expected) << W << "x" << H << " t" << Tolerance;
            for (int Y = 0; Y < H; ++Y)
                for (int X = 0; X < W; ++X)
                    if (Expected[size_t(Y) * size_t(W) + size_t(X)])
                        FromMask += QRect(X, Y, 1, 1);
            // The symmetric difference compares the areas themselves, however each side was put
            // together from rectangles.
            EXPECT_TRUE(LRegionOfRuns(Runs).xored(FromMask).isEmpty()) << W << "x" << H << " t" << Tolerance;
        }
}

TEST(StatusCallback, ProgressReachesTheInstalledCallback)
{
    // Static because the lambda has to convert to a plain function pointer and so cannot capture a
    // local variable.
    static int Last = -1;
    auto Callback = [](int Percent, void *) {
        Last = Percent;
        return Percent < 50 ? 1 : 0;
    };
    LStatusCallback Previous = nullptr;
    {
        const LStatusCallbackScope Watching(Callback, nullptr);
        Previous = Watching.Previous();
        // ReportProgress hands back the callback's own answer: 10 is below 50 and gives 1, 60
        // gives 0.
        EXPECT_EQ(ReportProgress(10), 1);
        EXPECT_EQ(Last, 10);
        EXPECT_EQ(ReportProgress(60), 0);
    }
    // The end of the block destroys the scope object, which must put the earlier callback back.
    EXPECT_EQ(LGetStatusCallBack(), Previous);
}

TEST(Pictures, LoadPictureFileMakesPicturesWithoutCoverageOpaque)
{
    TTempFolder Dir;
    QImage Faint(3, 2, QImage::Format_ARGB32);
    Faint.fill(qRgba(10, 20, 30, 2));
    ASSERT_TRUE(Faint.save(Dir.File("faint.png")));
    QImage Mixed = Faint;
    // A single pixel of alpha 3 among those of alpha 2 is enough for the file's alpha to be kept;
    // with alpha 2 throughout, the picture is made opaque.
    Mixed.setPixel(1, 1, qRgba(10, 20, 30, 3));
    ASSERT_TRUE(Mixed.save(Dir.File("mixed.png")));

    LBitmap B;
    ASSERT_EQ(LoadPictureFile(B, Dir.File("faint.png")), LSuccess);
    EXPECT_EQ(B.BitsPerPixel, 32);
    EXPECT_EQ(AlphaComponent(At(B, 0, 0)), 255);
    ASSERT_EQ(LoadPictureFile(B, Dir.File("mixed.png")), LSuccess);
    EXPECT_EQ(AlphaComponent(At(B, 0, 0)), 2);
    EXPECT_EQ(AlphaComponent(At(B, 1, 1)), 3);

    TConnectorObject Context;
    LBitmap Layer;
    Context.LayerBitmap = &Layer;
    // The PNG signature is correct and only the data behind it are not, so recognising the format
    // does not count as loading the picture.
    Dir.Write("broken.png", "\x89PNG\r\n\x1a\nnot really");
    EXPECT_NE(LoadImageFile(Context, Dir.File("broken.png")), LSuccess);
    EXPECT_EQ(Context.Status, scLoadFailed);
    EXPECT_EQ(Context.FileName, Dir.File("broken.png"));
    Dir.Write("broken.emf", "garbage");
    EXPECT_NE(LoadImageFile(Context, Dir.File("broken.emf")), LSuccess);
    EXPECT_EQ(Context.Status, scLoadFailed);
    // The status still says scLoadFailed from the call before, so a successful load has to set it
    // back to scOk itself.
    EXPECT_EQ(LoadImageFile(Context, Dir.File("mixed.png")), LSuccess);
    EXPECT_EQ(Context.Status, scOk);
    EXPECT_EQ(Context.LayerWidth, 3);
    EXPECT_EQ(Context.LayerHeight, 2);
}

TEST(Pictures, PastedPictureLargerThanDocumentIsCentredWithNegativeOrigin)
{
    QClipboard *Clipboard = QGuiApplication::clipboard();
    QImage Picture(30, 21, QImage::Format_RGB32);
    Picture.fill(qRgb(1, 2, 3));
    Clipboard->setImage(Picture);
    if (!Clipboard->mimeData() || !Clipboard->mimeData()->hasImage())
        GTEST_SKIP() << "no clipboard on this platform";
    TConnectorObject Context;
    // The document is smaller than the picture both ways; across, (10 - 30) / 2 gives the left
    // edge -10.
    Context.DocumentRect = BitmapRect(10, 10);
    std::unique_ptr<LBitmap> Pasted;
    ASSERT_TRUE(PasteFromClipboard(Context, Pasted));
    EXPECT_EQ(Context.LayerBitmap, Pasted.get());
    EXPECT_EQ(Pasted->BitsPerPixel, 32);
    // The clipboard picture has no alpha of its own, and its pixels must arrive opaque.
    EXPECT_EQ(At(*Pasted, 0, 0), 0xFF010203u);
    EXPECT_EQ(Context.LayerRect, QRect(-10, -5, 30, 21)); // (10 - 21) div 2 = -5, truncating
    EXPECT_EQ(Context.Status, scOk);

    Clipboard->clear();
    std::unique_ptr<LBitmap> None;
    Context.Status = scOk;
    EXPECT_FALSE(PasteFromClipboard(Context, None));
    EXPECT_EQ(Context.Status, scOk); // an empty clipboard is no error
}


TEST(Pictures, MetafileIsPlayedOntoTheTransparentFillAndPaintedPixelsBecomeOpaque)
{
    TTempFolder Dir;
    TEmfWriter Writer(20, 10);
    Writer.Dc().FillRect(2, 2, 6, 5, TBrush(RGBColor(255, 0, 0)));
    // The extension is in capitals, so the metafile must be recognised without regard to case.
    ASSERT_TRUE(Writer.Finish().SaveToFile(Dir.File("shape.EMF")));
    LBitmap B;
    ASSERT_EQ(LoadPictureFile(B, Dir.File("shape.EMF")), LSuccess);
    ASSERT_EQ(B.BitsPerPixel, 32);
    // The size may come out one pixel short of the 20 x 10 given to the writer; the two pixels
    // read below lie inside either way.
    ASSERT_GE(B.Width, 19);
    ASSERT_GE(B.Height, 9);
    EXPECT_EQ(At(B, 3, 3), 0xFFFF0000u);
    EXPECT_EQ(At(B, 12, 7), clEmpty32);
}

// Regions are attached by bitmap object and pixel buffer. Large pixel blocks are handed out
// again as they are freed, so a layer that went away with its region still attached must not
// leave that region to the next layer built in its place.
TEST(BitmapRegion, ALayerFreedWithItsRegionLeavesNoneToItsSuccessor)
{
    constexpr int W = 1600, H = 1400; // large enough for the reused-block path
    const TRegion Area = TRegion::FromRect(0, 0, 10, 10);
    // The optional builds each object in the same storage, so the second layer has the address of
    // the first, and its pixel block of 8,960,000 bytes may be the freed one too.
    std::optional<TBitmapObject> Slot;
    Slot.emplace();
    ASSERT_TRUE(CreateBitmap32(Slot->LeadBitmap, W, H, clEmpty32));
    ASSERT_EQ(LSetBitmapRgnHandle(Slot->LeadBitmap, &Area, LRgnSet), LSuccess);
    Slot.reset();

    Slot.emplace();
    ASSERT_TRUE(CreateBitmap32(Slot->LeadBitmap, W, H, clEmpty32));
    EXPECT_FALSE(LBitmapHasRgn(Slot->LeadBitmap));
}

TEST(BitmapRegion, RestoringAnUndoRecordEndsTheLayersRegion)
{
    TTempFolder Temp;
    CoreGlobals().TempFolder = Temp.Path();
    TLayerList Layers;
    auto Layer = std::make_unique<TBitmapObject>();
    ASSERT_TRUE(CreateBitmap32(Layer->LeadBitmap, 8, 8, 0xFF000000u));
    Layer->Rect = QRect(0, 0, 8, 8);
    // Taken before the move: the pointer stays good because moving the unique_ptr hands over
    // ownership and leaves the object in place.
    TBitmapObject *Added = Layer.get();
    Layers.push_back(std::move(Layer));
    TConnectorObject C;
    C.Layers = &Layers;
    C.LayerIndex = 0;
    C.LayerID = Added->ID;
    TUndoRec Rec;
    ASSERT_EQ(MakeUndoRecord(Rec, Added->Rect, &Added->LeadBitmap, Added->ID), LSuccess);
    const TRegion Area = TRegion::FromRect(0, 0, 2, 2);
    // Attached after the record was made, so the region belongs to the state that the restore
    // replaces.
    ASSERT_EQ(LSetBitmapRgnHandle(Added->LeadBitmap, &Area, LRgnSet), LSuccess);
    RestoreUndoRecord(Rec, C);
    EXPECT_FALSE(LBitmapHasRgn(Added->LeadBitmap));
    FreeUndoRecord(Rec);
    // The globals outlive this test, so its temporary path must not stay in them for the next one.
    CoreGlobals().Reset();
}
