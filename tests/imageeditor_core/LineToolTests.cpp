// The line and the pipette, played on the windowless editor as a user makes them.
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/tools/LineObject.h"
#include "imageeditor/core/tools/StrokeStamp.h"
#include "tests/imageeditor_core/WindowlessTestEditor.h"

#include <QImage>
#include <QPainter>

// Plays the line tool and the pipette from short scripts of settings and mouse events on an
// in-memory editor, then reads back pixels, the layer's rectangle, the status and the history
// index. Settings outlive a script: a later step that names no tool or weight goes on with the
// earlier ones, so the order of the Play calls matters. Layers changed by hand are followed by
// SyncConnector before the next press. The last test needs no editor and compares the line's
// outline with its row spans directly.
TEST(LineTool, WeightIsClampedAndAClickPaintsADotOfTheWeight)
{
    TConnectorObject C;
    TLineObject Line(C);
    // The weight is held to 1..1000: 0 and -5 become 1, and 1001 becomes 1000.
    const struct {
        int Set, Got;
    } Weights[] = {{0, 1}, {1, 1}, {-5, 1}, {255, 255}, {1000, 1000}, {1001, 1000}};
    for (const auto &W : Weights) {
        Line.SetWeight(W.Set);
        EXPECT_EQ(Line.Weight, W.Got) << W.Set;
    }
    TWindowlessTestEditor E(32, 24, 0xFF0000FF);
    ASSERT_TRUE(E.Opened);
    // Color is the ARGB value in decimal, here 0xFFFF0000. Weight 7 reaches three pixels to each
    // side of the clicked one, so column 13 and row 7 are painted while column 14 and row 6 keep
    // the blue.
    E.Play(QStringLiteral("[dot]\nTool=ActionLine\nWeight=7\nColor=4294901760\nEvents=down 10 10;up 10 10\n"));
    EXPECT_EQ(E.Pixel(10, 10), 0xFFFF0000u);
    EXPECT_EQ(E.Pixel(13, 10), 0xFFFF0000u);
    EXPECT_EQ(E.Pixel(14, 10), 0xFF0000FFu);
    EXPECT_EQ(E.Pixel(10, 7), 0xFFFF0000u);
    EXPECT_EQ(E.Pixel(10, 6), 0xFF0000FFu);
    // Weight 1: one row; opacity 50 blends.
    E.Play(QStringLiteral("[thin]\nWeight=1\nOpacity=50\nColor=4278255360\nEvents=down 0 20;move 10 20;up 31 20\n"));
    // Green at opacity 50 over a blue with no green gives 255 * 50 / 100 = 127.5, which ends as
    // 127.
    EXPECT_EQ(qGreen(E.Pixel(16, 20)), 127);
    EXPECT_EQ(E.Pixel(16, 19), 0xFF0000FFu);
    EXPECT_EQ(E.Pixel(16, 21), 0xFF0000FFu);
    // Each stroke, from down to up, is one history step, and the move in between adds none.
    EXPECT_EQ(E.Doc().HistoryIndex(), 2);
}

TEST(LineTool, ALineBeyondTheLayerGrowsItAndUndoShrinksIt)
{
    TWindowlessTestEditor E(40, 30, 0xFF0000FF);
    TBitmapObject *Layer = E.Layer();
    CreateBitmap32(Layer->LeadBitmap, 10, 10, 0xFF00FF00u);
    Layer->Rect = QRect(5, 5, 10, 10);
    E.Editor->SyncConnector();
    E.Play(QStringLiteral("[line]\nTool=ActionLine\nWeight=5\nEvents=down 0 8;up 30 8\n"));
    // Weight 5 widens the line from (0, 8)-(30, 8) to columns -2..32 and rows 6..10. United with
    // the old layer at 5..14 and cut at the document's left edge, that gives columns 0..32 and
    // rows 5..14; both corners are inclusive.
    EXPECT_EQ(E.Layer()->Rect, QRect(QPoint(0, 5), QPoint(32, 14)));
    EXPECT_EQ(E.Pixel(25, 8), 0x00FFFFFFu | 0xFF000000u);
    E.Play(QStringLiteral("[undo]\nRun=ActionUndoStep\n"));
    EXPECT_EQ(E.Layer()->Rect, QRect(5, 5, 10, 10));
    E.Play(QStringLiteral("[redo]\nRun=ActionRedoStep\n"));
    EXPECT_EQ(E.Layer()->Rect, QRect(QPoint(0, 5), QPoint(32, 14)));
}

TEST(LineTool, OutsideTheSelectionIsStatus12YetAReplayMerges)
{
    TWindowlessTestEditor E(40, 30, 0xFF0000FF);
    TSelectionObject &S = *E.Doc().Selection;
    // The selection lies in the lower right corner, well away from a line along row 2, so the
    // stroke has nothing to paint.
    S.SetRegion(TRegion::FromRect(30, 20, 39, 29));
    const auto R = E.Play(QStringLiteral("[line]\nTool=ActionLine\nWeight=3\nEvents=down 2 2;up 10 2\n"));
    ASSERT_EQ(R.size(), 1u);
    EXPECT_EQ(R[0].Status, 12);
    EXPECT_EQ(R[0].HistoryIndex, 0);
    EXPECT_EQ(E.Pixel(5, 2), 0xFF0000FFu);
    // The same line as a script step is merged whatever the selection, which still clips it.
    const auto Replay = E.Play(QStringLiteral("[step]\nActionType=0\nActionName=TLineObject\nWeight=3\nColor=4294901760\n"
                                              "StartPoint=%1\nEndPoint=%2\n")
                                   .arg(PackPointText(2, 2), PackPointText(10, 2)));
    EXPECT_EQ(Replay[0].Status, 1);
    EXPECT_EQ(Replay[0].HistoryIndex, 1);
    EXPECT_EQ(E.Pixel(5, 2), 0xFF0000FFu);
    S.SetRegion(std::nullopt);
    // With the selection gone, the redo paints the pixel that the first run left blue. The step is
    // therefore drawn anew from its stored points, under the selection of that moment.
    E.Play(QStringLiteral("[undo]\nRun=ActionUndoStep\n[redo]\nRun=ActionRedoStep\n"));
    EXPECT_EQ(E.Pixel(5, 2), 0xFFFF0000u);
}

TEST(LineTool, ATextLayerRefusesThePressWithStatus5)
{
    TWindowlessTestEditor E(20, 20, 0xFF0000FF);
    E.Doc().Layers[0]->Kind = 1;
    E.Editor->SyncConnector();
    EXPECT_EQ(E.Status(QStringLiteral("[line]\nTool=ActionLine\nEvents=down 2 2;up 10 2\n")), 5);
    EXPECT_EQ(E.Doc().HistoryIndex(), 0);
}

TEST(PipetteTool, TakesTheShownColourAndIgnoresTransparentParts)
{
    TWindowlessTestEditor E(32, 24, 0, [](int X, int) { return X < 16 ? 0xFF20C040u : 0x00000000u; });
    E.Play(QStringLiteral("[pick]\nTool=ActionPipette\nEvents=down 4 4;up 4 4\n"));
    EXPECT_EQ(E.Editor->Context().ForeColor, 0xFF20C040u);
    // Both buttons press on the transparent right half. The foreground keeps the colour picked
    // before, so a press there does not clear it.
    E.Play(QStringLiteral("[right]\nEvents=down 20 4 right;up 20 4 right\n[left]\nEvents=down 20 4;up 20 4\n"));
    EXPECT_EQ(E.Editor->Context().ForeColor, 0xFF20C040u);
    EXPECT_EQ(E.Editor->Context().BackColor, 0x00000000u);
    E.Play(QStringLiteral("[back]\nEvents=down 4 4 right;up 4 4 right\n"));
    EXPECT_EQ(E.Editor->Context().BackColor, 0xFF20C040u);
    // Picking a colour changes the context only and leaves no history step.
    EXPECT_EQ(E.Doc().HistoryIndex(), 0);
}

// The stamp looks at each row's span only: every pixel the outline's fill paints must lie in
// its row's span, for steep, flat, short and thick lines, dots and outlines reaching outside.
TEST(LineTool, TheRowSpansHoldEveryPixelTheOutlineFills)
{
    // Besides ordinary lines the table holds a zero-length line, which is a dot, ends outside the
    // picture, and weights far larger than the 64 x 48 area.
    const struct {
        QPointF A, B;
        double Weight;
    } Lines[] = {{{0.5, 0.5}, {63.5, 47.5}, 1},   {{10.5, 3.5}, {11.5, 44.5}, 3},  {{2.5, 20.5}, {60.5, 20.5}, 255},
                 {{30.5, 30.5}, {30.5, 30.5}, 7}, {{-20.5, 5.5}, {90.5, 40.5}, 9}, {{5.5, 40.5}, {50.5, 2.5}, 1000},
                 {{20.5, 20.5}, {21.5, 20.5}, 2}, {{33.25, 7.75}, {34.75, 41.25}, 4}};
    const QRect R(0, 0, 64, 48);
    for (const auto &L : Lines) {
        const QPainterPath Outline = LineOutline(L.A, L.B, L.Weight);
        QImage Image(R.size(), QImage::Format_ARGB32);
        Image.fill(0xFFFFFFFFu);
        QPainter Painter(&Image);
        Painter.setRenderHint(QPainter::Antialiasing, false);
        // Source mode writes the transparent colour itself into the covered pixels; blended over
        // white it would change nothing. Without antialiasing a pixel is either fully written or
        // untouched, so a value of 0 marks exactly the filled ones.
        Painter.setCompositionMode(QPainter::CompositionMode_Source);
        Painter.fillPath(Outline, QColor(0, 0, 0, 0));
        Painter.end();
        const TRowSpans Spans = PathRowSpans(Outline, R);
        // There is one span for each row of the rectangle, so Y can index the list directly, also
        // for rows the outline misses.
        ASSERT_EQ(Spans.size(), size_t(R.height()));
        for (int Y = 0; Y < R.height(); ++Y)
            for (int X = 0; X < R.width(); ++X) {
                if (Image.pixel(X, Y) != 0)
                    continue;
                // Both ends of a span are inclusive. The check goes one way: a span may be wider
                // than the fill, but no filled pixel may fall outside it.
                ASSERT_TRUE(X >= Spans[size_t(Y)].first && X <= Spans[size_t(Y)].second)
                    << L.A.x() << "," << L.A.y() << " weight " << L.Weight << " pixel " << X << "," << Y;
            }
    }
}
