// Coordinates, pixel routines, selected parts, layer names and regions.
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/DrawObject.h"
#include "tests/common/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Returns a reference, so tests write pixels through it as well as read them. It fits 32-bit
// bitmaps only, and X and Y must lie inside the bitmap.
TColor32 &At(LBitmap &B, int X, int Y) { return reinterpret_cast<TColor32 *>(B.Row(Y))[X]; }

// Builds a selection mask with one byte per pixel, 255 for selected and 0 for not. An empty
// rectangle contains no point, so QRect() gives a mask that selects nothing.
LBitmap Mask8(int W, int H, const QRect &Selected)
{
    LBitmap M;
    // EXPECT and not ASSERT, because an ASSERT returns without a value and so cannot stand in a
    // function that returns a bitmap.
    EXPECT_EQ(LCreateBitmap(M, W, H, 8), LSuccess);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            M.Row(Y)[X] = Selected.contains(X, Y) ? 255 : 0;
    return M;
}

// Gives layers that have a name and an identifier but no pixels set up here, enough for the naming
// and list tests.
TLayerList NamedLayers(std::initializer_list<const char *> Names)
{
    TLayerList Layers;
    for (const char *Name : Names) {
        Layers.push_back(std::make_unique<TBitmapObject>());
        Layers.back()->Name = Name;
    }
    return Layers;
}

} // namespace

TEST(Coordinates, ViewAndImageTruncateTowardZero)
{
    TViewRec View;
    View.ScaleX = View.ScaleY = 0.5f;
    // Needed after setting the scale, since the way from view to image uses the stored inverse.
    UpdateViewInverse(View);
    View.ScreenRect = QRect(100, 50, 10, 10);
    QPoint P;
    ViewToImage(100 + 3, 50 + 3, View, P);
    // 3 screen pixels from the image corner at scale 0.5 are 3 / 0.5 = 6 image pixels.
    EXPECT_EQ(P, QPoint(6, 6));
    QPoint Q;
    ImageToView(QPoint(7, 7), View, Q);
    // 7 * 0.5 = 3.5 is cut to 3 and added to the corner at (100, 50). ViewRectCorner below rounds
    // instead.
    EXPECT_EQ(Q, QPoint(103, 53));
    ViewRectCorner(QPoint(7, 5), View, Q); // Round(3.5) = 4, Round(2.5) = 2: halves to even
    EXPECT_EQ(Q, QPoint(104, 52));
    // One pixel left of and above the image is -1 / 0.5 = -2: positions outside are not clamped to
    // the image.
    EXPECT_EQ(ViewPointToImage(QPoint(99, 49), View), QPoint(-2, -2));
}

TEST(Coordinates, RectanglesIncludeRightAndBottom)
{
    // Both edges belong to the rectangle, so the width is 2 - 2 + 1 = 1, and the height on the
    // next line is 9 - 3 + 1 = 7.
    EXPECT_EQ(RectWidth(RectOf(2, 3, 2, 9)), 1);
    EXPECT_EQ(RectHeight(RectOf(2, 3, 2, 9)), 7);
    EXPECT_TRUE(PointInRect(RectOf(0, 0, 4, 4), QPoint(4, 4)));
    EXPECT_FALSE(PointInRect(RectOf(0, 0, 4, 4), QPoint(5, 4)));
    EXPECT_TRUE(IsPointRect(RectOf(3, 3, 3, 3)));
    QRect U;
    EXPECT_TRUE(UnionRect(U, RectOf(0, 0, 1, 1), RectOf(5, 6, 7, 8)));
    EXPECT_EQ(U, RectOf(0, 0, 7, 8));
    LBitmap B;
    ASSERT_TRUE(CreateBitmap32(B, 4, 4));
    EXPECT_TRUE(IsRectInBitmap(B, RectOf(0, 0, 4, 4)));
    EXPECT_FALSE(IsRectInBitmap(B, RectOf(0, 0, 5, 4)));
    // The tighter side decides: 200 / 400 = 0.5 and 100 / 400 = 0.25 give 0.25. The next line
    // swaps the sides and gets the same result.
    EXPECT_FLOAT_EQ(GetFitScale(200, 100, 400, 400), 0.25f);
    EXPECT_FLOAT_EQ(GetFitScale(100, 200, 400, 400), 0.25f);
}

TEST(Pixels, ContentBounds)
{
    LBitmap B;
    ASSERT_TRUE(CreateBitmap32(B, 10, 10));
    QRect R;
    ContentBounds(B, R);
    EXPECT_TRUE(R.isEmpty());
    // With no visible pixel the edges come back crossed, left and top at the bitmap size and right
    // and bottom at -1. Callers have to test for empty before using them.
    EXPECT_EQ(R, RectOf(10, 10, -1, -1));
    At(B, 5, 7) = 0x03000000u; // alpha 3 counts
    At(B, 1, 1) = 0x02FFFFFFu; // alpha 2 does not
    ContentBounds(B, R);
    EXPECT_EQ(R, RectOf(5, 7, 5, 7));
}

TEST(Pixels, KeysAndAlpha)
{
    LBitmap B;
    // Every pixel starts with alpha 1; the next line gives one of the four alpha 0.
    ASSERT_TRUE(CreateBitmap32(B, 4, 1, 0x01000000u));
    At(B, 2, 0) = 0x00123456u;
    // Returns how many pixels matched the alpha key: three of four, and the one with alpha 0 is
    // left alone.
    EXPECT_EQ(ReplaceAlphaKey(B, BitmapRect(4, 1), 1, 0xFFFFFFFFu), 3);
    EXPECT_EQ(At(B, 2, 0), 0x00123456u);
    OpaqueExceptKey(B, BitmapRect(4, 1), 255);
    EXPECT_EQ(At(B, 2, 0), 0xFF123456u);
    // The red parts differ by 0x14 - 0x10 = 4, below the tolerance of 5. On the next line they
    // differ by exactly 5, which is already too much.
    EXPECT_TRUE(ColorsWithinTolerance(0xFF101010u, 0xFF141010u, 5));
    EXPECT_FALSE(ColorsWithinTolerance(0xFF101010u, 0xFF151010u, 5));
    // A fully transparent pixel stays transparent. The raise to 1 on the next line is for pixels
    // that had some alpha before scaling.
    EXPECT_EQ(ScaleAlpha(0x00FFFFFFu, false, 0.5f), 0x00FFFFFFu);
    EXPECT_EQ(ScaleAlpha(0x01FFFFFFu, false, 0.1f), 0x01FFFFFFu); // 0 becomes 1
    // With the flag set the alpha grows instead of shrinking: 128 becomes 192, where plain scaling
    // by 0.5 would give 64.
    EXPECT_EQ(AlphaComponent(ScaleAlpha(0x80FFFFFFu, true, 0.5f)), 192);
}

TEST(Pixels, MaskedRoutines)
{
    const LBitmap Mask = Mask8(10, 10, RectOf(4, 4, 6, 6));
    LBitmap Layer;
    ASSERT_TRUE(CreateBitmap32(Layer, 5, 5, 0xFF0000FFu)); // lies at (3, 3)
    EXPECT_TRUE(FillSelected(Layer, BitmapRect(10, 10), RectOf(3, 3, 7, 7), clEmpty32, Mask, BitmapRect(10, 10)));
    EXPECT_EQ(At(Layer, 1, 1), clEmpty32);   // document (4, 4)
    EXPECT_EQ(At(Layer, 0, 0), 0xFF0000FFu); // document (3, 3): not selected
    // The area 0..1 does not touch the layer at 3..7, so nothing is filled and the result is
    // false.
    EXPECT_FALSE(FillSelected(Layer, RectOf(0, 0, 1, 1), RectOf(3, 3, 7, 7), 0, Mask, BitmapRect(10, 10)));

    LBitmap Doc;
    ASSERT_TRUE(CreateBitmap32(Doc, 10, 10, 0xFF00FF00u));
    // The mask selects 3 by 3 pixels, which gives the count of 9. The pixels outside it are
    // emptied.
    EXPECT_EQ(ClipToMaskCount(Doc, Mask, BitmapRect(10, 10), 0xFF00FF00u), 9);
    EXPECT_EQ(At(Doc, 0, 0), clEmpty32);
}

TEST(Selection, CopySelectedPart)
{
    LBitmap Layer;
    ASSERT_TRUE(CreateBitmap32(Layer, 4, 4, 0xFFFF0000u));
    LBitmap Out;
    QRect R = RectOf(0, 0, 3, 3);
    const LBitmap Far = Mask8(20, 20, RectOf(10, 10, 12, 12));
    // The layer covers 0..3 and the selection 10..12. They do not meet, so the call fails and must
    // leave the output without a bitmap.
    EXPECT_FALSE(CopySelectedPart(Layer, BitmapRect(20, 20), R, Far, Out, RectOf(10, 10, 12, 12)));
    EXPECT_FALSE(Out.IsAllocated());

    const LBitmap Mask = Mask8(20, 20, RectOf(1, 2, 2, 3));
    // R is input and output at once, so it is set afresh after the first call.
    R = RectOf(0, 0, 3, 3);
    EXPECT_TRUE(CopySelectedPart(Layer, BitmapRect(20, 20), R, Mask, Out, BitmapRect(20, 20)));
    // Narrowed to the part that was copied, which tells the caller where the small bitmap belongs.
    // Its pixel (0, 0) is the layer's (1, 2).
    EXPECT_EQ(R, RectOf(1, 2, 2, 3));
    EXPECT_EQ(Out.Width, 2);
    EXPECT_EQ(At(Out, 0, 0), 0xFFFF0000u);
}

TEST(Layers, MergeStrokeGrowsLayerWhenStrokeReachesOutside)
{
    LBitmap Layer;
    ASSERT_TRUE(CreateBitmap32(Layer, 2, 2, 0xFF0000FFu));
    LBitmap Stroke;
    ASSERT_TRUE(CreateBitmap32(Stroke, 10, 10));
    At(Stroke, 5, 5) = 0xFFFF0000u;
    // Both rectangles are in document coordinates. The layer covers 1..2 and the stroke 4..5, so
    // the merged layer has to span 1..5, five pixels each way.
    QRect LayerRect = RectOf(1, 1, 2, 2);
    MergeStrokeIntoLayer(Layer, Stroke, LayerRect, RectOf(4, 4, 5, 5), 100);
    EXPECT_EQ(LayerRect, RectOf(1, 1, 5, 5));
    ASSERT_EQ(Layer.Width, 5);
    EXPECT_EQ(At(Layer, 0, 0), 0xFF0000FFu);
    // Layer pixel (4, 4) is document pixel (5, 5), where the stroke was painted: the layer starts
    // at (1, 1).
    EXPECT_EQ(At(Layer, 4, 4), 0xFFFF0000u);
    // Document pixel (3, 3) lies between the old layer and the stroke, so the added area must
    // start out empty.
    EXPECT_EQ(At(Layer, 2, 2), clEmpty32);
}

TEST(Layers, MakeLayerName)
{
    CoreTexts().Reset();
    TConnectorObject Context;
    TLayerList Layers = NamedLayers({"Background", "Layer 1"});
    Context.Layers = &Layers;
    QString Name;
    MakeLayerName(Context, 1, true, Name);
    EXPECT_EQ(Name, "Layer 1 copy");
    Layers = NamedLayers({"Background", "Layer 1", "Layer 1 copy"});
    // "Layer 1 copy" is taken, so a number is added.
    MakeLayerName(Context, 1, true, Name);
    EXPECT_EQ(Name, "Layer 1 copy 2");
    // Copying a copy continues the numbering and does not produce "Layer 1 copy copy".
    MakeLayerName(Context, 2, true, Name);
    EXPECT_EQ(Name, "Layer 1 copy 2");

    Layers = NamedLayers({"Background", "Layer 1", "Layer 2"});
    MakeLayerName(Context, 0, false, Name);
    EXPECT_EQ(Name, "Layer 3");
    Layers = NamedLayers({"Background", "Layer 3", "Layer 2"});
    // "Layer 3" is already there, so the new name is 4, although the last layer in the list has
    // the number 2.
    MakeLayerName(Context, 0, false, Name);
    EXPECT_EQ(Name, "Layer 4");
}

TEST(Layers, ListRoutines)
{
    // The list is held by a unique_ptr because FreeListFrom can free the list itself and not just
    // its layers.
    auto List = std::make_unique<TLayerList>(NamedLayers({"a", "b", "c"}));
    (*List)[1]->Visible = false;
    TAViewRec Vis;
    SaveVisibility(*List, Vis);
    ASSERT_EQ(Vis.size(), 3);
    EXPECT_FALSE(Vis[1].Visible);
    // The identifier is saved with the visibility, so an entry can be matched to its layer even if
    // positions change.
    EXPECT_EQ(Vis[2].ID, (*List)[2]->ID);
    EXPECT_TRUE(IsValidListIndex(List.get(), 2));
    EXPECT_FALSE(IsValidListIndex(List.get(), 3));
    // Keeps the layers before index 1, here the first one. Starting at 0 leaves nothing to keep,
    // and then the pointer itself becomes null.
    FreeListFrom(List, 1);
    EXPECT_EQ(List->size(), 1u);
    FreeListFrom(List, 0);
    EXPECT_FALSE(List);
}

TEST(Regions, FromBitmapAndFileRoundTrip)
{
    LBitmap M = Mask8(6, 4, RectOf(1, 1, 3, 2));
    auto Region = RegionFromBitmap(M, false);
    ASSERT_TRUE(Region);
    // QRect takes a position and a size, RectOf two corners: 1..3 by 1..2 is the same area as 3 by
    // 2 pixels at (1, 1).
    EXPECT_EQ(Region->Bounds(), QRect(1, 1, 3, 2));
    EXPECT_TRUE(Region->ContainsPoint(3, 2));
    EXPECT_FALSE(Region->ContainsPoint(4, 2));
    // Inverted, the pixels around the bitmap count as unselected too: one pixel of border.
    auto Outside = RegionFromBitmap(M, true);
    ASSERT_TRUE(Outside);
    // The 6 by 4 bitmap grows by one pixel on each side to 8 by 6, starting at (-1, -1).
    EXPECT_EQ(Outside->Bounds(), QRect(-1, -1, 8, 6));
    EXPECT_FALSE(Outside->ContainsPoint(2, 2));
    LBitmap Empty = Mask8(3, 3, QRect());
    // A mask without selected pixels gives a null pointer and not an empty region, so the result
    // must be tested before use.
    EXPECT_FALSE(RegionFromBitmap(Empty, false));

    TTempFolder Dir;
    ASSERT_TRUE(WriteRegionFile(*Region, Dir.File("r.tmp")));
    TRegion Back;
    ASSERT_TRUE(ReadRegionFile(Back, Dir.File("r.tmp")));
    EXPECT_EQ(Back, *Region);
    // An empty region reads back empty, not as a damaged file.
    ASSERT_TRUE(WriteRegionFile(TRegion(), Dir.File("empty.tmp")));
    ASSERT_TRUE(ReadRegionFile(Back, Dir.File("empty.tmp")));
    // Back still held the earlier region, so this also shows that reading replaces the old
    // content.
    EXPECT_TRUE(Back.IsEmpty());
    Dir.Write("bad.tmp", "not a region");
    EXPECT_FALSE(ReadRegionFile(Back, Dir.File("bad.tmp")));
    EXPECT_FALSE(ReadRegionFile(Back, Dir.File("missing.tmp")));
    // A folder that does not exist is reported through the return value.
    EXPECT_FALSE(WriteRegionFile(*Region, Dir.File("no/such/folder/r.tmp")));

    TRegion Moved;
    // The shift stands in the third row, so the left edge moves from 1 to 11 and the top from 1 to
    // 21, while the size stays 3 by 2.
    TMatrix3 Shift{{{1, 0, 0}, {0, 1, 0}, {10, 20, 1}}};
    TransformRegion(*Region, Shift, Moved);
    EXPECT_EQ(Moved.Bounds(), QRect(11, 21, 3, 2));
}

// A file the fuzzer found: its rectangles read as a region whose written form read back as
// another region. What a file reads as must survive being written and read again.
TEST(Regions, AFileReadsAsTheRegionItsWrittenFormReadsAs)
{
    QFile File(QStringLiteral(TESSARO_TEST_SOURCE_DIR "/../../fuzz/regionfile/corpus/written-back-as-another.rgn"));
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    const std::optional<TRegion> Region = RegionFromFileContent(File.readAll());
    ASSERT_TRUE(Region);
    // Written and read again in memory, so no temporary file is needed.
    const std::optional<TRegion> Back = RegionFromFileContent(RegionFileContent(*Region));
    ASSERT_TRUE(Back);
    // Two bands of the same spans that touch are one: the region and its copy have the same
    // bands, not only the same pixels.
    EXPECT_EQ(*Back, *Region);
    EXPECT_EQ(Back->Rects(), Region->Rects());
    EXPECT_EQ(Region->Rects().size(), 8);
}

TEST(Preview, SizeKeepsProportionsAndFollowsTheSelection)
{
    // 400 by 200 fits into 100 by 100 at a scale of 0.25, which gives 100 by 50.
    EXPECT_EQ(PreviewSize(100, 100, 400, 200), QSize(100, 50));
    EXPECT_EQ(PreviewSize(100, 100, 200, 400), QSize(50, 100));
    // A source without width gives an empty size, so callers can test the result.
    EXPECT_TRUE(PreviewSize(100, 100, 0, 10).isEmpty());

    LBitmap Layer;
    ASSERT_TRUE(CreateBitmap32(Layer, 40, 20, 0xFF0000FFu));
    TConnectorObject Context;
    Context.LayerBitmap = &Layer;
    Context.LayerRect = BitmapRect(40, 20);
    Context.View.ImageRect = BitmapRect(40, 20);
    std::unique_ptr<LBitmap> Preview;
    ASSERT_TRUE(MakePreviewBitmap(Context, 20, 20, nullptr, QRect(), Preview));
    // Without a mask the whole 40 by 20 layer is used and halved to fit the 20 by 20 box.
    EXPECT_EQ(QSize(Preview->Width, Preview->Height), QSize(20, 10));
    // The context just points at the preview. The unique_ptr owns it and has to live as long as
    // the context uses it.
    EXPECT_EQ(Context.PreviewBitmap, Preview.get());

    const LBitmap Mask = Mask8(40, 20, RectOf(0, 0, 9, 9));
    ASSERT_TRUE(MakePreviewBitmap(Context, 20, 20, &Mask, RectOf(0, 0, 9, 9), Preview));
    // The selected part is 10 by 10 and is enlarged to fill the box, so the preview follows the
    // selection and not the layer.
    EXPECT_EQ(QSize(Preview->Width, Preview->Height), QSize(20, 20));
    const LBitmap Elsewhere = Mask8(40, 20, QRect());
    // The rectangle lies inside the layer, but the mask selects nothing, so there is no part to
    // show.
    EXPECT_FALSE(MakePreviewBitmap(Context, 20, 20, &Elsewhere, RectOf(30, 0, 39, 5), Preview));
}

TEST(Layers, DeleteCreatedLayer)
{
    TLayerList Layers = NamedLayers({"Background", "Layer 1", "Layer 2"});
    TConnectorObject Context;
    Context.Layers = &Layers;
    Context.LayerIndex = 2;
    // An unknown identifier must leave the list, the index and the change bits as they were.
    DeleteCreatedLayer(Context, -99); // no layer has this identifier
    EXPECT_EQ(Layers.size(), 3u);
    EXPECT_EQ(Context.Changes, 0u);
    DeleteCreatedLayer(Context, Layers[1]->ID);
    ASSERT_EQ(Layers.size(), 2u);
    EXPECT_EQ(Layers[1]->Name, "Layer 2");
    // The index goes from 2 to 0, not to 1, where "Layer 2" now stands.
    EXPECT_EQ(Context.LayerIndex, 0);
    EXPECT_EQ(Context.Changes, quint64(chRepaint));

    // The context must not keep pointing at the pixels of the layer that went.
    Context.LayerIndex = 1;
    Context.LayerBitmap = &dynamic_cast<TBitmapObject &>(*Layers[1]).LeadBitmap;
    DeleteCreatedLayer(Context, Layers[1]->ID);
    EXPECT_EQ(Layers.size(), 1u);
    // The pixels were freed together with the layer, so a pointer kept here would dangle.
    EXPECT_EQ(Context.LayerBitmap, nullptr);
}
