// The free transform through edit-steps: handles dragged over a picture the test makes, the
// question answered Yes giving the picture warped by the frame's map (checked against the
// test's own bilinear warp), No and Cancel, undo, and replayed and hostile transform keys.
#include "imageeditor/core/tools/FreeTransformObject.h"
#include "tests/imageeditor_core/WarpReference.h"
#include "tests/imageeditor_core/WindowlessTestEditor.h"

#include <QTransform>
#include <cmath>
#include <numbers>

namespace {

constexpr int W = 40, H = 30;

QRgb Pattern(int X, int Y)
{
    return WarpPattern(X, Y);
}

int WorstDifference(const TWindowlessTestEditor &E, const QTransform &Map)
{
    return WorstWarpDifference([&E](int X, int Y) { return E.Pixel(X, Y); }, Map, W, H);
}

// Rotation by Degrees counterclockwise on screen about (Cx, Cy).
QTransform TurnAbout(double Degrees, double Cx, double Cy)
{
    const double A = Degrees * std::numbers::pi / 180, C = std::cos(A), S = std::sin(A);
    return QTransform(1, 0, 0, 1, -Cx, -Cy) * QTransform(C, -S, S, C, 0, 0) * QTransform(1, 0, 0, 1, Cx, Cy);
}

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
    EXPECT_EQ(E.Doc().HistoryIndex(), 0);
    EXPECT_FALSE(E.Doc().Modified);
    EXPECT_EQ(E.Layer()->Rect, QRect(0, 0, W, H));
    EXPECT_FALSE(E.Layer()->TransformMode);
    EXPECT_EQ(WorstDifference(E, QTransform()), 0);

    TWindowlessTestEditor F(W, H, 0, Pattern);
    QString Refused;
    F.Play(TransformSteps(QStringLiteral("move 40 30;down 40 30;move 50 36;up 50 36"), QStringLiteral("cancel")),
           &Refused);
    EXPECT_FALSE(Refused.isEmpty());
    EXPECT_TRUE(F.Editor->Runner().FreeTransformPending);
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
    EXPECT_LE(WorstDifference(E, QTransform::fromScale(1.25, 1.2)), 1);

    const struct {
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
        E.Play(QStringLiteral("[start]\nRun=ActionFreeTransform\n[drag]\nEvents=move 40 30;down 40 30;move 50 36;up 50 36\n"));
        ASSERT_TRUE(E.Editor->Runner().FreeTransformPending);
        const TBitmapObject &L = *E.Layer();
        EXPECT_TRUE(!L.TransformedBitmap || !L.TransformedBitmap->IsAllocated());
        const auto &Previews = L.TransformPreviews();
        const auto Built = std::find_if(Previews.begin(), Previews.end(), [&](const auto &P) {
            return P.Built && P.ScaleX == Zoom && P.Pixels.IsAllocated();
        });
        ASSERT_NE(Built, Previews.end());
        // The frame reaches past the document; the view shows the document's part of it.
        EXPECT_NEAR(Built->Box.width(), W * Zoom, 1.5);
        EXPECT_NEAR(Built->Box.height(), H * Zoom, 1.5);
        if (ZoomOuts == 0) {
            // At actual size the window shows what Yes will make.
            const QTransform Map = QTransform::fromScale(1.25, 1.2);
            for (const QPoint P : {QPoint(3, 3), QPoint(25, 20), QPoint(38, 28)}) {
                QPoint Q;
                ImageToView(P, E.Doc().View, Q);
                const TColor32 Shown = E.Doc().ViewBitmap.Pixel(Q.x(), Q.y()), Want = ReferenceWarp(Map, P.x(), P.y(), W, H);
                for (int Shift : {0, 8, 16})
                    EXPECT_LE(std::abs(int((Shown >> Shift) & 0xFF) - int((Want >> Shift) & 0xFF)), 1) << P.x() << "," << P.y();
            }
        }
        E.Play(QStringLiteral("[next]\nTool=ActionMover\nAnswer=yes\n"));
        EXPECT_LE(WorstDifference(E, QTransform::fromScale(1.25, 1.2)), 1);
    }
}
