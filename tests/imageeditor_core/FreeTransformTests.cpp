// The free transform through edit-steps: handles dragged over a picture the test makes, the
// question answered Yes giving the picture warped by the frame's map (checked against the
// test's own bilinear warp), No and Cancel, undo, and replayed and hostile transform keys.
#include "imageeditor/core/TextDrawObject.h"
#include "imageeditor/core/tools/FreeTransformObject.h"
#include "tests/imageeditor_core/WarpReference.h"
#include "tests/imageeditor_core/WindowlessTestEditor.h"

#include <QTransform>
#include <cmath>
#include <numbers>

namespace {

// The event coordinates and maps below are worked out from this layer size: its bottom right
// corner is (40, 30) and its centre (20, 15), so dragging that corner to (50, 36) scales by 50 /
// 40 = 1.25 and 36 / 30 = 1.2.
constexpr int W = 40, H = 30;

QRgb Pattern(int X, int Y)
{
    return WarpPattern(X, Y);
}

// Compares the document's present pixels with the reference warp of the pattern by Map. With the
// identity map, 0 means the picture is exactly the one the test started from.
int WorstDifference(const TWindowlessTestEditor &E, const QTransform &Map)
{
    return WorstWarpDifference([&E](int X, int Y) { return E.Pixel(X, Y); }, Map, W, H);
}

// Rotation by Degrees counterclockwise on screen about (Cx, Cy).
QTransform TurnAbout(double Degrees, double Cx, double Cy)
{
    const double A = Degrees * std::numbers::pi / 180, C = std::cos(A), S = std::sin(A);
    // QTransform applies the left factor first: the centre goes to the origin, is turned about,
    // and goes back. With y pointing down, 90 degrees takes (1, 0) to (0, -1), which is upwards on
    // screen.
    return QTransform(1, 0, 0, 1, -Cx, -Cy) * QTransform(C, -S, S, C, 0, 0) * QTransform(1, 0, 0, 1, Cx, Cy);
}

// Three steps, each giving one result: start the frame, drag it, then change the tool. The answer
// belongs to the last step because leaving the tool is what raises the question.
QString TransformSteps(const QString &Events, const QString &Answer)
{
    return QStringLiteral("[start]\nRun=ActionFreeTransform\n[drag]\nEvents=%1\n[next]\nTool=ActionMover\nAnswer=%2\n")
        .arg(Events, Answer);
}

} // namespace

TEST(FreeTransform, AnsweredYesTheLayerIsWarpedByTheFramesMap)
{
    const struct {
        const char *Name;
        QString Events;
        // The rotation pulls a point 40 right of the centre (20, 15) to one 40 right and 40 up,
        // hence 45 degrees. In the skew, 3.75 is 0.25 * 15, the bracket of the formula multiplied
        // out.
        QTransform Map;
    } Cases[] = {
        {"a corner drag", QStringLiteral("move 40 30;down 40 30;move 50 36;up 50 36"), QTransform::fromScale(1.25, 1.2)},
        {"a rotation", QStringLiteral("move 60 15;down 60 15;move 60 -25;up 60 -25"), TurnAbout(45, 20, 15)},
        // Ctrl on the top edge shears: x' = x + 5 - 0.25 (y - 15).
        {"a skew", QStringLiteral("move 20 0 ctrl;down 20 0 ctrl;move 30 0 ctrl;up 30 0 ctrl"),
         QTransform(1, 0, -0.25, 1, 5 + 3.75, 0)},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // A new editor for each case, so that the history starts at 0 and one applied transform
        // makes it 1.
        TWindowlessTestEditor E(W, H, 0, Pattern);
        ASSERT_TRUE(E.Opened);
        const auto R = E.Play(TransformSteps(Case.Events, QStringLiteral("yes")));
        ASSERT_EQ(R.size(), 3u);
        EXPECT_FALSE(E.Editor->Runner().FreeTransformPending);
        EXPECT_EQ(E.Doc().HistoryIndex(), 1);
        EXPECT_TRUE(E.Doc().Modified);
        EXPECT_LE(WorstDifference(E, Case.Map), 1);

        E.Play(QStringLiteral("[undo]\nRun=ActionUndoStep\n"));
        EXPECT_EQ(E.Layer()->Rect, QRect(0, 0, W, H));
        // Exactly 0 here, where the warp itself is allowed a difference of 1: undo has to bring
        // back the original pixels, and resampling them a second time would not do.
        EXPECT_EQ(WorstDifference(E, QTransform()), 0);
        E.Play(QStringLiteral("[redo]\nRun=ActionRedoStep\n"));
        EXPECT_LE(WorstDifference(E, Case.Map), 1);
    }
}

TEST(FreeTransform, NoRestoresTheLayerExactlyAndCancelKeepsTheHandles)
{
    TWindowlessTestEditor E(W, H, 0, Pattern);
    E.Play(TransformSteps(QStringLiteral("move 40 30;down 40 30;move 50 36;up 50 36"), QStringLiteral("no")));
    EXPECT_FALSE(E.Editor->Runner().FreeTransformPending);
    // Answering No leaves no trace: no history entry, no modified mark, and the layer out of
    // transform mode.
    EXPECT_EQ(E.Doc().HistoryIndex(), 0);
    EXPECT_FALSE(E.Doc().Modified);
    EXPECT_EQ(E.Layer()->Rect, QRect(0, 0, W, H));
    EXPECT_FALSE(E.Layer()->TransformMode);
    EXPECT_EQ(WorstDifference(E, QTransform()), 0);

    TWindowlessTestEditor F(W, H, 0, Pattern);
    QString Refused;
    // Play hands back the reason for the refused tool change through its second argument, so the
    // text must not be empty after Cancel.
    F.Play(TransformSteps(QStringLiteral("move 40 30;down 40 30;move 50 36;up 50 36"), QStringLiteral("cancel")),
           &Refused);
    EXPECT_FALSE(Refused.isEmpty());
    EXPECT_TRUE(F.Editor->Runner().FreeTransformPending);
    // The step asked for the mover, yet the transform tool must still be the current one, or the
    // pending frame would have no handles to go on with.
    EXPECT_EQ(F.Editor->Runner().CurrentTool(), F.Editor->Runner().Tool(QStringLiteral("TFreeTransformObject")));
    EXPECT_TRUE(F.Layer()->TransformMode);
    // Asked again at the next tool change.
    F.Play(QStringLiteral("[next]\nTool=ActionMover\nAnswer=yes\n"));
    EXPECT_LE(WorstDifference(F, QTransform::fromScale(1.25, 1.2)), 1);
}

TEST(FreeTransform, StoredKeysReplayAndHostileOnesAreRefusedOrHeld)
{
    TWindowlessTestEditor E(W, H, 0, Pattern);
    // Scale 1.25 x 1.2 about the centre (20, 15) with the base rectangle placed at (5, 3).
    E.Play(QStringLiteral("[replay]\nActionType=0\nActionName=TFreeTransformObject\nTransformPosition=%1\n"
                          "TransformScaleX=12500\nTransformScaleY=12000\nTransformSkewX=0\nTransformSkewY=0\n"
                          "TransformAngle=0\n")
               .arg(PackPointText(5, 3)));
    // Scale keys count in ten-thousandths, so 12500 is 1.25. The 40 x 30 base placed at (5, 3) has
    // its centre at (25, 18); grown to 50 x 36 about it, the left top lands on (0, 0), which is
    // the same map as the corner drag.
    EXPECT_LE(WorstDifference(E, QTransform::fromScale(1.25, 1.2)), 1);

    const struct {
        // Several of these numbers do not fit 32 bits, and a zero scale leaves a frame without
        // area. The keys a case omits are simply absent from the step.
        const char *Keys;
    } Hostile[] = {{"TransformScaleX=1000000000000000\nTransformScaleY=1000000000000000\n"},
                   {"TransformScaleX=0\nTransformScaleY=0\n"},
                   {"TransformSkewX=10000000000\n"},
                   {"TransformAngle=100000000000\n"}};
    for (const auto &Case : Hostile) {
        SCOPED_TRACE(Case.Keys);
        TWindowlessTestEditor F(W, H, 0, Pattern);
        const auto R = F.Play(QStringLiteral("[replay]\nActionType=0\nActionName=TFreeTransformObject\n%1")
                                  .arg(QLatin1String(Case.Keys)));
        ASSERT_EQ(R.size(), 1u);
        // Both outcomes are allowed: the value is held to a usable range and the step succeeds
        // with 1, or the image is refused. Any other status fails.
        EXPECT_TRUE(R[0].Status == 1 || R[0].Status == scCantCreateImage) << R[0].Status;
    }
}

TEST(FreeTransform, WhileTheFrameIsDraggedOnlyAPreviewAtTheViewsScaleIsMade)
{
    for (const int ZoomOuts : {0, 5}) {
        SCOPED_TRACE(ZoomOuts);
        TWindowlessTestEditor E(W, H, 0, Pattern);
        for (int I = 0; I < ZoomOuts; ++I)
            E.Play(QStringLiteral("[out]\nRun=ActionZoomOut\n"));
        const float Zoom = E.Doc().View.ScaleX;
        // There is no tool change in these steps, so the question is not asked yet and the frame
        // stays pending while the layer is inspected.
        E.Play(QStringLiteral("[start]\nRun=ActionFreeTransform\n[drag]\nEvents=move 40 30;down 40 30;move 50 36;up 50 36\n"));
        ASSERT_TRUE(E.Editor->Runner().FreeTransformPending);
        const TBitmapObject &L = *E.Layer();
        // The full size result must not exist before Yes; until then the layer may hold only
        // previews.
        EXPECT_TRUE(!L.TransformedBitmap || !L.TransformedBitmap->IsAllocated());
        const auto &Previews = L.TransformPreviews();
        // The scale is compared exactly, since a preview built for another zoom would not count as
        // the one on show.
        const auto Built = std::find_if(Previews.begin(), Previews.end(), [&](const auto &P) {
            return P.Built && P.ScaleX == Zoom && P.Pixels.IsAllocated();
        });
        ASSERT_NE(Built, Previews.end());
        // The frame reaches past the document; the view shows the document's part of it.
        EXPECT_NEAR(Built->Box.width(), W * Zoom, 1.5);
        // The dragged frame is 36 high at actual size, but only the document's 30 rows count. The
        // 1.5 leaves room for edges rounded to whole pixels.
        EXPECT_NEAR(Built->Box.height(), H * Zoom, 1.5);
        if (ZoomOuts == 0) {
            // At actual size the window shows what Yes will make.
            const QTransform Map = QTransform::fromScale(1.25, 1.2);
            for (const QPoint P : {QPoint(3, 3), QPoint(25, 20), QPoint(38, 28)}) {
                QPoint Q;
                // The view bitmap is indexed in window pixels, so the image point is converted
                // first, while the reference takes the image point itself.
                ImageToView(P, E.Doc().View, Q);
                const TColor32 Shown = E.Doc().ViewBitmap.Pixel(Q.x(), Q.y()), Want = ReferenceWarp(Map, P.x(), P.y(), W, H);
                // Only the three colour bytes are compared; the top byte, alpha, is left out.
                for (int Shift : {0, 8, 16})
                    EXPECT_LE(std::abs(int((Shown >> Shift) & 0xFF) - int((Want >> Shift) & 0xFF)), 1) << P.x() << "," << P.y();
            }
        }
        E.Play(QStringLiteral("[next]\nTool=ActionMover\nAnswer=yes\n"));
        EXPECT_LE(WorstDifference(E, QTransform::fromScale(1.25, 1.2)), 1);
    }
}

TEST(FreeTransform, AOnePixelLayerScaledTenThousandTimesAndFramesBeyondTheBounds)
{
    // Ten thousand times as wide: a copy the imaging layer makes.
    TWindowlessTestEditor E(1, 1, qRgb(10, 200, 30));
    // A scale of 100000000 in ten-thousandths is 10000, so the single pixel becomes 10000 wide and
    // stays 1 high.
    const auto Wide = E.Play(QStringLiteral("[wide]\nActionType=0\nActionName=TFreeTransformObject\nTransformPosition=0\n"
                                            "TransformScaleX=100000000\nTransformScaleY=10000\nTransformSkewX=0\n"
                                            "TransformSkewY=0\nTransformAngle=0\n"));
    EXPECT_EQ(Wide[0].Status, 1);
    EXPECT_NEAR(E.Layer()->LeadBitmap.Width, 10000, 1); // the whole pixels the scaled frame touches
    EXPECT_EQ(E.Layer()->LeadBitmap.Height, 1);

    // Both ways and sheared as far as the keys go: past the bounds, status 14, nothing made.
    TWindowlessTestEditor F(1, 1, qRgb(10, 200, 30));
    const auto Huge = F.Play(QStringLiteral("[huge]\nActionType=0\nActionName=TFreeTransformObject\nTransformPosition=0\n"
                                            "TransformScaleX=100000000\nTransformScaleY=100000000\n"
                                            "TransformSkewX=100000000\nTransformSkewY=0\nTransformAngle=0\n"));
    EXPECT_EQ(Huge[0].Status, scCantCreateImage);
    EXPECT_EQ(Huge[0].HistoryIndex, 0);
    EXPECT_EQ(F.Layer()->LeadBitmap.Width, 1);

    // A frame dragged out that far at the smallest zoom is refused when Yes applies it.
    TWindowlessTestEditor G(W, H, 0, Pattern);
    // Nine steps out are expected to reach a scale of 0.1, which the assertion after the loop
    // confirms before the drag relies on it.
    for (int I = 0; I < 9; ++I)
        G.Play(QStringLiteral("[out]\nRun=ActionZoomOut\n"));
    ASSERT_FLOAT_EQ(G.Doc().View.ScaleX, 0.1f);
    const auto Dragged = G.Play(TransformSteps(QStringLiteral("move 40 30;down 40 30;move 700000 30;up 700000 30"),
                                               QStringLiteral("yes")));
    // Index 2 is the tool change, where Yes applies the frame: 700000 / 40 makes it 17500 times as
    // wide. The refusal must leave history, rectangle and pixels as they were.
    EXPECT_EQ(Dragged[2].Status, scCantCreateImage);
    EXPECT_EQ(G.Doc().HistoryIndex(), 0);
    EXPECT_EQ(G.Layer()->Rect, QRect(0, 0, W, H));
    EXPECT_EQ(WorstDifference(G, QTransform()), 0);
}

// The window pixels of the windowless document's composite that show the red text.
QRect RedBox(const TWindowlessTestEditor &E)
{
    // Uniting a null rectangle with another gives the other, so the box begins at the first red
    // pixel and stays null when there is none.
    QRect Box;
    const TBitmap32 &V = E.Doc().ViewBitmap;
    // The thresholds take only strongly red pixels; edge pixels blended with the white page have
    // too much green and blue to count.
    for (int Y = 0; Y < V.Height(); ++Y)
        for (int X = 0; X < V.Width(); ++X)
            if (const TColor32 P = V.Pixel(X, Y); RedComponent(P) > 200 && GreenComponent(P) < 60 && BlueComponent(P) < 60)
                Box |= QRect(X, Y, 1, 1);
    return Box;
}

TEST(FreeTransform, ATextLayerStaysTextAndUndoBringsItsPlaceAndNameBack)
{
    TWindowlessTestEditor E(200, 100, qRgb(255, 255, 255));
    E.Play(QStringLiteral("[text]\nTool=ActionText\ns1=Hi\nrows=1\nm_textSize=40\nm_textColor=255\n"
                          "Events=down 10 10;up 10 10\n"));
    ASSERT_EQ(E.Doc().Layers.size(), 2u);
    ASSERT_EQ(E.Doc().Layers[1]->Kind, 1);
    // Place, name and shown pixels are noted before the frame starts, because starting it changes
    // the layer's rectangle to that of the shape.
    const QRect Before = E.Doc().Layers[1]->Rect;
    const QString Name = E.Doc().Layers[1]->Name;
    const QRect Shown = RedBox(E);
    ASSERT_FALSE(Shown.isEmpty());
    // Under the frame the text layer's rectangle is its shape's; the drag moves it.
    E.Play(QStringLiteral("[start]\nRun=ActionFreeTransform\n"));
    const QRect Shape = E.Doc().Layers[1]->Rect;
    // The drag starts from the shape's own centre, so the test needs no knowledge of the text's
    // measured size.
    const QPoint Inside = Shape.center();
    E.Play(QStringLiteral("[drag]\nEvents=move %1 %2;down %1 %2;move %3 %4;up %3 %4\n[next]\nTool=ActionMover\nAnswer=yes\n")
               .arg(Inside.x())
               .arg(Inside.y())
               .arg(Inside.x() + 30)
               .arg(Inside.y() + 20));
    TDrawObject *Text = E.Doc().Layers[1].get();
    EXPECT_EQ(Text->Kind, 1);
    EXPECT_NE(dynamic_cast<TTextDrawObject *>(Text), nullptr);
    // The text shows where the frame took it.
    EXPECT_EQ(RedBox(E), Shown.translated(30, 20));
    // One entry for making the text and one for the transform; the single undo below takes back
    // only the second.
    EXPECT_EQ(E.Doc().HistoryIndex(), 2);
    E.Play(QStringLiteral("[undo]\nRun=ActionUndoStep\n"));
    // The layer is fetched again because undo may have put another object in its place, which
    // would leave the earlier pointer dangling.
    Text = E.Doc().Layers[1].get();
    EXPECT_EQ(Text->Kind, 1);
    EXPECT_EQ(Text->Rect, Before);
    EXPECT_EQ(Text->Name, Name);
    EXPECT_EQ(RedBox(E), Shown);
}
