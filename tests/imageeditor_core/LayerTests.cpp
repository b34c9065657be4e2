// Layers and background: opacity, checkerboard, drawing into the view and flattening, transforms.
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/DrawObject.h"

#include <gtest/gtest.h>

namespace {

// Checks how layers and the background turn into pixels, both in a view buffer and in a flattened
// bitmap, and how a layer's own bitmap is replaced. ViewAt and SolidLayer build the minimal
// inputs, and At reads single pixels back. Drawing tests prefill the target with a known colour,
// so an untouched pixel can be told from a painted one. Transform tests go through the layer's
// temporary copy, which is built when drawing and becomes the layer's bitmap when applied.
TViewRec ViewAt(float Scale, int W, int H, QPoint Origin = QPoint(0, 0))
{
    TViewRec View;
    View.ScaleX = View.ScaleY = Scale;
    // Must follow the scale assignment, as the inverse is derived from it.
    UpdateViewInverse(View);
    View.ImageRect = BitmapRect(W, H);
    View.ScreenRect = QRect(Origin, QSize(int(W * Scale), int(H * Scale)));
    View.Width = W;
    View.Height = H;
    return View;
}

// Bitmap and rectangle get the same size, so at scale 1 each bitmap pixel lands on one target
// pixel.
std::unique_ptr<TBitmapObject> SolidLayer(const QRect &R, TColor32 Value)
{
    auto Layer = std::make_unique<TBitmapObject>();
    // EXPECT is used because ASSERT returns without a value and can't be used in a function that
    // returns one.
    EXPECT_TRUE(CreateBitmap32(Layer->LeadBitmap, R.width(), R.height(), Value));
    Layer->Rect = R;
    return Layer;
}

// Reads without bounds checks, so X and Y must lie inside a bitmap of 32 bits per pixel.
TColor32 At(const LBitmap &B, int X, int Y) { return reinterpret_cast<const TColor32 *>(B.Row(Y))[X]; }

} // namespace

TEST(DrawObject, OpacityPercentConversions)
{
    TBitmapObject Layer;
    // Both conversions drop the fraction: 50 * 255 / 100 = 127.5 becomes 127, and 127 * 100 / 255
    // = 49.8 becomes 49. Percentages outside 0 to 100 are clamped before that.
    struct Case {
        int Percent, Byte, Back;
    } Cases[] = {{100, 255, 100}, {50, 127, 49}, {0, 0, 0}, {-5, 0, 0}, {101, 255, 100}, {1000, 255, 100}};
    for (const Case &C : Cases) {
        Layer.SetOpacity(C.Percent);
        EXPECT_EQ(Layer.Opacity, C.Byte) << C.Percent;
        EXPECT_EQ(Layer.GetOpacity(), C.Back) << C.Percent;
    }
}

TEST(DrawObject, NewLayerDefaults)
{
    TBitmapObject Layer;
    EXPECT_EQ(Layer.Name, "Layer");
    EXPECT_TRUE(Layer.Visible);
    EXPECT_EQ(Layer.Opacity, 255);
    EXPECT_EQ(Layer.Kind, 0);
    EXPECT_FALSE(Layer.TransformMode);
    EXPECT_EQ(Layer.Angle, 0.0f);
    EXPECT_EQ(Layer.ScaleX, 1.0f);
    EXPECT_EQ(Layer.LeadBitmap.Width, 0);
    // The ID differs between layers, so only its range is checked.
    EXPECT_GE(Layer.ID, 0);
    EXPECT_LE(Layer.ID, 0x7FFFFFFE);
    TBackGround Background;
    // The default has full alpha, so a new background paints a solid colour and no checkerboard.
    EXPECT_EQ(Background.Color, 0xFF000000u);
}

TEST(BackGround, SixteenPixelCheckerboardWhenColourHasNoAlpha)
{
    TBackGround Background;
    Background.SetColor(0x00FFFFFFu); // the default foreground colour: white, alpha 0
    TBitmap32 Target(40, 40);
    Background.PaintTo(Target, Target.BoundsRect());
    EXPECT_EQ(Target.Pixel(0, 0), 0x00FFFFFFu);
    EXPECT_EQ(Target.Pixel(15, 15), 0x00FFFFFFu);
    EXPECT_EQ(Target.Pixel(16, 0), 0x00B0B0B0u);
    EXPECT_EQ(Target.Pixel(0, 16), 0x00B0B0B0u);
    EXPECT_EQ(Target.Pixel(16, 16), 0x00FFFFFFu);
    // A cell is white when x / 16 + y / 16 is even. Here 39 / 16 = 2 and 31 / 16 = 1 add up to 3,
    // so it is grey; at 32, 32 the sum is 4 and it is white.
    EXPECT_EQ(Target.Pixel(39, 31), 0x00B0B0B0u);
    EXPECT_EQ(Target.Pixel(32, 32), 0x00FFFFFFu);

    TBitmap32 Part(40, 40);
    Background.PaintTo(Part, QRect(20, 20, 100, 100)); // clipped, only the rectangle painted
    EXPECT_EQ(Part.Pixel(19, 19), 0u);
    EXPECT_EQ(Part.Pixel(20, 20), 0x00FFFFFFu);
}

// An alpha of 1 is enough to select the solid fill. The fill ignores the given 2 by 2 rectangle
// and raises alpha to 255, which the far corner at 7, 7 shows.
TEST(BackGround, ColourWithAlphaFillsWholeTargetOpaque)
{
    TBackGround Background;
    Background.SetColor(0x01336699u);
    TBitmap32 Target(8, 8);
    Background.PaintTo(Target, QRect(0, 0, 2, 2));
    EXPECT_EQ(Target.Pixel(7, 7), 0xFF336699u);
}

TEST(BitmapObject, DrawToViewPlacesLayerAndHonoursVisibility)
{
    auto Layer = SolidLayer(RectOf(2, 2, 5, 5), 0xFFFF0000u);
    const TViewRec View = ViewAt(1.0f, 10, 10, QPoint(3, 1));
    TBitmap32 Target(20, 20);
    Target.Clear(0xFF00FF00u);
    Layer->DrawToView(Target, View);
    // The view origin is added to the layer's position: columns 2 to 5 land on 5 to 8. RectOf is
    // inclusive, so 5 is still painted and 6 is not.
    EXPECT_EQ(Target.Pixel(3 + 2, 1 + 2), 0xFFFF0000u);
    EXPECT_EQ(Target.Pixel(3 + 5, 1 + 5), 0xFFFF0000u);
    EXPECT_EQ(Target.Pixel(3 + 6, 1 + 5), 0xFF00FF00u);
    EXPECT_EQ(Target.Pixel(3 + 1, 1 + 2), 0xFF00FF00u);

    // Cleared again, or the red left by the first drawing would hide whether the second one
    // painted.
    Target.Clear(0xFF00FF00u);
    Layer->SetVisible(false);
    Layer->DrawToView(Target, View);
    EXPECT_EQ(Target.Pixel(5, 3), 0xFF00FF00u);

    // Flattening draws hidden layers too.
    LBitmap Flat;
    ASSERT_TRUE(CreateBitmap32(Flat, 10, 10));
    Layer->DrawToLead(Flat, false);
    EXPECT_EQ(At(Flat, 2, 2), 0xFFFF0000u);
    EXPECT_EQ(At(Flat, 6, 6), clEmpty32);
}

TEST(BitmapObject, HalfOpacityOverCheckerboard)
{
    auto Layer = SolidLayer(BitmapRect(4, 4), 0xFF000000u);
    Layer->SetOpacity(50);
    TBackGround Background;
    // Alpha 0 selects the checkerboard, and the 4 by 4 target lies wholly in its first, white
    // cell.
    Background.SetColor(0);
    TBitmap32 Target(4, 4);
    Background.PaintTo(Target, Target.BoundsRect());
    Layer->DrawToView(Target, ViewAt(1.0f, 4, 4));
    // a = Round(255 * 127 / 255) = 127: white becomes Round(255 * 128 / 255) = 128; alpha from the table.
    EXPECT_EQ(Target.Pixel(0, 0), SetAlpha(0x808080u, BrushMap[255][0]));
}

TEST(BitmapObject, PlainBlendKeepsTargetAlpha)
{
    auto Layer = SolidLayer(BitmapRect(2, 2), 0xFF804020u);
    // Set as a byte, because 50 % would give 127. Each channel ends about halfway, such as red
    // between 0x80 and 0xFF at 0xBF, while the target's alpha of 0x80 stays.
    Layer->Opacity = 128;
    LBitmap Flat;
    ASSERT_TRUE(CreateBitmap32(Flat, 2, 2, 0x80FFFFFFu));
    Layer->DrawToLead(Flat, true);
    EXPECT_EQ(At(Flat, 1, 1), 0x80BFA090u);
}

TEST(BitmapObject, AdoptConnectorBitmapTakesOwnership)
{
    LBitmap Loaded;
    ASSERT_TRUE(CreateBitmap32(Loaded, 3, 2, 0xFF010203u));
    TConnectorObject Context;
    Context.LayerBitmap = &Loaded;
    Context.LayerRect = BitmapRect(3, 2);
    TBitmapObject Layer;
    Layer.AdoptConnectorBitmap(Context);
    EXPECT_EQ(Layer.LeadBitmap.Width, 3);
    EXPECT_EQ(At(Layer.LeadBitmap, 2, 1), 0xFF010203u);
    // The pixels moved to the layer, so the caller's bitmap is left empty and is not freed twice.
    EXPECT_FALSE(Loaded.IsAllocated());

    TBitmapObject Fresh;
    // The context still points at the emptied bitmap. With nothing to take over, the layer
    // allocates its own from these dimensions.
    Context.LayerWidth = 5;
    Context.LayerHeight = 4;
    Fresh.AdoptConnectorBitmap(Context);
    EXPECT_EQ(Fresh.LeadBitmap.Width, 5);
    EXPECT_EQ(Fresh.LeadBitmap.BitsPerPixel, 32);
    EXPECT_TRUE(Fresh.LeadBitmap.IsAllocated());
}

TEST(BitmapObject, BeginTransformRebuildsCopyAtFirstDrawing)
{
    auto Layer = SolidLayer(BitmapRect(4, 4), 0xFFFF0000u);
    Layer->BeginTransform();
    EXPECT_TRUE(Layer->TransformMode);
    // Angle is 0, so a built angle of 1 marks the copy as out of date. The first drawing sees the
    // difference, builds the copy and sets the value to 0.
    EXPECT_EQ(Layer->BuiltAngle, 1.0f);
    Layer->TransformRect = Layer->Rect;
    TBitmap32 Target(4, 4);
    Layer->DrawToView(Target, ViewAt(1.0f, 4, 4));
    ASSERT_TRUE(Layer->TransformedBitmap);
    EXPECT_EQ(Layer->BuiltAngle, 0.0f);
    EXPECT_EQ(Target.Pixel(1, 1), 0xFFFF0000u);
}

TEST(BitmapObject, ApplyTransformCutsTransparentMargins)
{
    // The layer's own pixels are empty, so the colours found afterwards can only come from the
    // transformed copy.
    auto Layer = SolidLayer(RectOf(10, 10, 13, 13), clEmpty32);
    Layer->TransformedBitmap = std::make_unique<LBitmap>();
    ASSERT_TRUE(CreateBitmap32(*Layer->TransformedBitmap, 8, 6));
    reinterpret_cast<TColor32 *>(Layer->TransformedBitmap->Row(2))[3] = 0xFF00FF00u;
    reinterpret_cast<TColor32 *>(Layer->TransformedBitmap->Row(4))[5] = 0xFF0000FFu;
    // Matches the 8 by 6 copy. The visible pixels at 3, 2 and 5, 4 span 3 by 3, and adding 20, 30
    // gives the corners 23, 32 and 25, 34.
    Layer->TransformRect = RectOf(20, 30, 27, 35);
    Layer->Angle = 12;
    Layer->ScaleX = 2;
    Layer->ApplyTransform();
    EXPECT_EQ(Layer->Rect, RectOf(23, 32, 25, 34));
    EXPECT_EQ(Layer->LeadBitmap.Width, 3);
    EXPECT_EQ(Layer->LeadBitmap.Height, 3);
    EXPECT_EQ(At(Layer->LeadBitmap, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(At(Layer->LeadBitmap, 2, 2), 0xFF0000FFu);
    // The copy is used up and angle and scale are reset; if they stayed, the next transform would
    // apply them a second time.
    EXPECT_FALSE(Layer->TransformedBitmap);
    EXPECT_EQ(Layer->Angle, 0.0f);
    EXPECT_EQ(Layer->ScaleX, 1.0f);
}

// With no visible pixel there is no box to cut to, so the whole 5 by 4 copy is kept at its
// rectangle and the layer doesn't shrink to nothing.
TEST(BitmapObject, ApplyTransformWithoutVisibleContentKeepsUncutCopy)
{
    auto Layer = SolidLayer(BitmapRect(2, 2), clEmpty32);
    Layer->TransformedBitmap = std::make_unique<LBitmap>();
    ASSERT_TRUE(CreateBitmap32(*Layer->TransformedBitmap, 5, 4));
    Layer->TransformRect = RectOf(1, 1, 5, 4);
    Layer->ApplyTransform();
    EXPECT_EQ(Layer->Rect, RectOf(1, 1, 5, 4));
    EXPECT_EQ(Layer->LeadBitmap.Width, 5);
}
