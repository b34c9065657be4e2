// The crop tool through edit-steps: drawing the frame, Enter and Esc, frames beyond or off the
// document, layers outside, the selection and undo, and a frame resized by its handles.
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/tools/CropObject.h"
#include "tests/imageeditor_core/WindowlessTestEditor.h"

namespace {

// Red grows by 5 a column and green by 7 a row. On the 40 by 30 document the largest values are 39
// * 5 = 195 and 29 * 7 = 203, both below 256, so no two pixels share a colour and a crop that is
// off by one pixel shows up. A larger document would make the colours repeat.
QRgb Gradient(int X, int Y)
{
    return qRgb(X * 5, Y * 7, 100);
}

// The colour a layer pixel must have if it came from document position X, Y. After a crop from
// 10,10 the new pixel 0,0 is compared with GradientPixel(10, 10).
TColor32 GradientPixel(int X, int Y)
{
    return TColor32(0xFF000000u | Gradient(X, Y));
}

// Builds one edit step that presses at From, drags to To, releases there and then sends the key.
// The markers %3 and %4 stand twice in the text, and arg() replaces both places, so the move and
// the release share one point. Both corners belong to the frame.
QString CropSteps(QPoint From, QPoint To, const QString &Key = QStringLiteral("Enter"))
{
    return QStringLiteral("[crop]\nTool=ActionCrop\nEvents=down %1 %2;move %3 %4;up %3 %4;key %5\n")
        .arg(From.x())
        .arg(From.y())
        .arg(To.x())
        .arg(To.y())
        .arg(Key);
}

} // namespace

TEST(CropTool, AFrameEitherWayCutsThatRectangleAndUndoBringsTheDocumentBack)
{
    // The same frame is drawn from the top left and from the bottom right, so the corners have to
    // be put in order before the cut. Both ends count: 19 - 10 + 1 = 10 pixels a side.
    for (const auto &[From, To] : {std::pair{QPoint(10, 10), QPoint(19, 19)}, std::pair{QPoint(19, 19), QPoint(10, 10)}}) {
        SCOPED_TRACE(testing::Message() << From.x() << " to " << To.x());
        TWindowlessTestEditor E(40, 30, 0, Gradient);
        ASSERT_TRUE(E.Opened);
        const auto R = E.Play(CropSteps(From, To));
        // One section gives one result. The assertion stops the test before R[0] is read from an
        // empty list.
        ASSERT_EQ(R.size(), 1u);
        EXPECT_EQ(R[0].Status, 1);
        EXPECT_EQ(R[0].HistoryIndex, 1);
        EXPECT_EQ(E.Doc().View.Width, 10);
        EXPECT_EQ(E.Doc().View.Height, 10);
        EXPECT_EQ(E.Layer()->Rect, QRect(0, 0, 10, 10));
        EXPECT_EQ(E.Pixel(0, 0), GradientPixel(10, 10));
        EXPECT_EQ(E.Pixel(9, 9), GradientPixel(19, 19));
        EXPECT_TRUE(E.Doc().Modified);
        EXPECT_FALSE(E.Editor->Runner().CropPending);

        // Play goes on with the same editor, so this step finds the crop in the history. Pixel
        // 39,29 lay outside the frame, so its return shows that undo restores the pixels cut away
        // and not just the size.
        E.Play(QStringLiteral("[undo]\nRun=ActionUndoStep\n"));
        EXPECT_EQ(E.Doc().View.Width, 40);
        EXPECT_EQ(E.Layer()->Rect, QRect(0, 0, 40, 30));
        EXPECT_EQ(E.Pixel(39, 29), GradientPixel(39, 29));
        E.Play(QStringLiteral("[redo]\nRun=ActionRedoStep\n"));
        EXPECT_EQ(E.Doc().View.Width, 10);
        EXPECT_EQ(E.Pixel(0, 0), GradientPixel(10, 10));
    }
}

TEST(CropTool, ClicksEscapeAndFramesOffTheDocumentChangeNothing)
{
    // Each case must leave the size, the layer, the history and the modified flag as they were.
    // PendingAfter is true just for the last case, where neither Enter nor Esc ends the frame.
    const struct {
        const char *Name;
        QString Steps;
        bool PendingAfter;
    } Cases[] = {
        {"a click makes no frame", QStringLiteral("[c]\nTool=ActionCrop\nEvents=down 5 5;up 5 5;key Enter\n"), false},
        {"Esc drops the frame", CropSteps({5, 5}, {20, 20}, QStringLiteral("Esc")), false},
        {"a frame wholly off the document", CropSteps({50, 40}, {60, 50}), false},
        {"a frame without a key stays pending",
         QStringLiteral("[c]\nTool=ActionCrop\nEvents=down 5 5;move 9 9;up 9 9\n"), true},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TWindowlessTestEditor E(40, 30, 0, Gradient);
        const auto R = E.Play(Case.Steps);
        ASSERT_EQ(R.size(), 1u);
        // Index 0 means that no undo step was recorded, so an ignored frame leaves nothing for the
        // user to undo.
        EXPECT_EQ(R[0].HistoryIndex, 0);
        EXPECT_EQ(E.Doc().View.Width, 40);
        EXPECT_EQ(E.Layer()->Rect, QRect(0, 0, 40, 30));
        EXPECT_FALSE(E.Doc().Modified);
        EXPECT_EQ(E.Editor->Runner().CropPending, Case.PendingAfter);
    }
}

TEST(CropTool, AFrameBeyondTheDocumentCutsThePartInside)
{
    TWindowlessTestEditor E(40, 30, 0, Gradient);
    // The frame reaches past the right and bottom edges. Cut to the 40 by 30 document it keeps
    // columns 30 to 39 and rows 20 to 29, so the result is 10 by 10 and its last pixel comes from
    // 39,29.
    E.Play(CropSteps({30, 20}, {60, 50}));
    EXPECT_EQ(E.Doc().View.Width, 10);
    EXPECT_EQ(E.Doc().View.Height, 10);
    EXPECT_EQ(E.Pixel(0, 0), GradientPixel(30, 20));
    EXPECT_EQ(E.Pixel(9, 9), GradientPixel(39, 29));
}

TEST(CropTool, LayersOutsideBecomeEmptyAndTextLayersMoveWithThePicture)
{
    TWindowlessTestEditor E(40, 30, 0, Gradient);
    // This layer covers columns 30 to 34 and rows 0 to 4, so the frame from 10,10 to 19,19 does
    // not touch it. It goes straight into the list, which is why its bitmap, rectangle and ID are
    // filled in by hand.
    auto Outside = std::make_unique<TBitmapObject>();
    CreateBitmap32(Outside->LeadBitmap, 5, 5, 0xFF00FF00u);
    Outside->Rect = QRect(30, 0, 5, 5);
    Outside->ID = 777;
    E.Doc().Layers.push_back(std::move(Outside));
    E.Play(CropSteps({10, 10}, {19, 19}));
    // A layer with nothing inside the frame is not removed: it stays at index 1 with an empty
    // bitmap of the new document size. Layer indexes therefore stay the same across a crop.
    const TBitmapObject *L = E.Layer(1);
    EXPECT_EQ(L->Rect, QRect(0, 0, 10, 10));
    EXPECT_EQ(L->LeadBitmap.Width, 10);
    EXPECT_EQ(E.Pixel(5, 5, 1), clEmpty32);
    E.Play(QStringLiteral("[undo]\nRun=ActionUndoStep\n"));
    EXPECT_EQ(E.Layer(1)->Rect, QRect(30, 0, 5, 5));
    // The position is in document coordinates: 31,1 is pixel 1,1 of the 5 by 5 bitmap that starts
    // at column 30.
    EXPECT_EQ(E.Pixel(31, 1, 1), 0xFF00FF00u);
}

TEST(CropTool, TheSelectionIsDroppedAndComesBackWithUndo)
{
    TWindowlessTestEditor E(40, 30, 0, Gradient);
    E.Play(QStringLiteral("[all]\nRun=ActionSelectAll\n"));
    // Without a selection to begin with, the check after the crop would pass for no reason, so the
    // test stops here if there is none.
    ASSERT_FALSE(E.Doc().Selection->IsEmpty);
    E.Play(CropSteps({10, 10}, {19, 19}));
    EXPECT_TRUE(E.Doc().Selection->IsEmpty);
    E.Play(QStringLiteral("[undo]\nRun=ActionUndoStep\n"));
    EXPECT_FALSE(E.Doc().Selection->IsEmpty);
    // The mask has to return in the old document width of 40, not in the cropped width of 10.
    EXPECT_EQ(E.Doc().Selection->MaskWidth, 40);
}

// The first section leaves its frame pending and the second names no tool, so the frame and the
// crop tool must both last from one step to the next for the handle to be found.
TEST(CropTool, AFrameResizedByItsHandleCutsWhatItShows)
{
    TWindowlessTestEditor E(40, 30, 0, Gradient);
    // A frame 10 wide from x 10; its right edge (image x 20) is dragged 5 further: 1.5 times.
    const auto R = E.Play(QStringLiteral("[frame]\nTool=ActionCrop\nEvents=down 10 10;move 19 19;up 19 19\n"
                                         "[handle]\nEvents=move 20 15;down 20 15;move 25 15;up 25 15;key Enter\n"));
    ASSERT_EQ(R.size(), 2u);
    // The right edge moves from 20 to 25 while the left one stays at 10, which gives 15 columns.
    // Dragging a side handle leaves the height at 10 and the top left corner in place.
    EXPECT_EQ(E.Doc().View.Width, 15);
    EXPECT_EQ(E.Doc().View.Height, 10);
    EXPECT_EQ(E.Pixel(0, 0), GradientPixel(10, 10));
}

TEST(CropTool, TheStepKeepsItsRectangleForScripts)
{
    TWindowlessTestEditor E(40, 30, 0, Gradient);
    // A script step carries the stored corners instead of mouse events. They are given in reverse
    // here, bottom right first, and must still yield 25 - 4 + 1 = 22 columns and 12 - 3 + 1 = 10
    // rows starting at 4,3.
    const auto R = E.Play(QStringLiteral("[script]\nActionType=0\nActionName=TCropObject\nCropTopLeft=%1\nCropBottomRight=%2\n")
                              .arg(PackPointText(25, 12), PackPointText(4, 3)));
    ASSERT_EQ(R.size(), 1u);
    EXPECT_EQ(E.Doc().View.Width, 22);
    EXPECT_EQ(E.Doc().View.Height, 10);
    EXPECT_EQ(E.Pixel(0, 0), GradientPixel(4, 3));
    // Far outside: nothing is cut.
    TWindowlessTestEditor F(40, 30, 0, Gradient);
    // Both corners still fit a 32-bit int, whose limit is 2147483647. The rectangle has to count
    // as lying outside the document and must not wrap round into it.
    F.Play(QStringLiteral("[script]\nActionType=0\nActionName=TCropObject\nCropTopLeft=%1\nCropBottomRight=%2\n")
               .arg(PackPointText(1000000, 1000000), PackPointText(2000000000, 2000000000)));
    EXPECT_EQ(F.Doc().View.Width, 40);
}

TEST(CropTool, APendingFrameIsAskedAboutBeforeAnotherTool)
{
    // Yes carries out the crop and records one history step; no drops the frame and records none.
    // In both cases nothing is left pending.
    const struct {
        const char *Answer;
        int Width;
        int History;
        bool Pending;
    } Cases[] = {{"yes", 10, 1, false}, {"no", 40, 0, false}};
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Answer);
        TWindowlessTestEditor E(40, 30, 0, Gradient);
        E.Play(QStringLiteral("[frame]\nTool=ActionCrop\nEvents=down 10 10;move 19 19;up 19 19\n"
                              "[next]\nTool=ActionMover\nAnswer=%1\n")
                   .arg(QLatin1String(Case.Answer)));
        EXPECT_EQ(E.Doc().View.Width, Case.Width);
        EXPECT_EQ(E.Doc().HistoryIndex(), Case.History);
        EXPECT_EQ(E.Editor->Runner().CropPending, Case.Pending);
    }
    // Cancel keeps the frame pending and the tool.
    TWindowlessTestEditor E(40, 30, 0, Gradient);
    QString Refused;
    E.Play(QStringLiteral("[frame]\nTool=ActionCrop\nEvents=down 10 10;move 19 19;up 19 19\n"
                          "[next]\nTool=ActionMover\nAnswer=cancel\n"),
           &Refused);
    // The refused tool change is reported through the text passed to Play, and the crop tool stays
    // current.
    EXPECT_TRUE(Refused.contains(QStringLiteral("cannot be chosen"))) << Refused.toStdString();
    EXPECT_TRUE(E.Editor->Runner().CropPending);
    EXPECT_EQ(E.Editor->Runner().CurrentTool(), E.Editor->Runner().Tool(QStringLiteral("TCropObject")));
    // A lone Enter without a tool or a new frame still crops to 10 columns, which shows that the
    // kept frame is usable and not merely flagged as pending.
    E.Play(QStringLiteral("[enter]\nEvents=key Enter\n"));
    EXPECT_EQ(E.Doc().View.Width, 10);
}

TEST(CropTool, TheUndoKeepsTheOldBitmapsThemselvesNotCopies)
{
    TWindowlessTestEditor E(40, 30, 0, Gradient);
    // The address of the first pixel row serves as the identity of the bitmap. It is compared
    // later and not read through, so it does no harm that the crop puts another bitmap into the
    // layer.
    const uchar *Original = E.Layer()->LeadBitmap.Row(0);
    E.Play(CropSteps({10, 10}, {19, 19}));
    ASSERT_EQ(E.Doc().View.Width, 10);
    // The second round shows that redo stores the old bitmap away again. If redo dropped or copied
    // it, the first undo would pass and the next one would find another address.
    for (int Round = 0; Round < 2; ++Round) {
        SCOPED_TRACE(Round);
        E.Play(QStringLiteral("[undo]\nRun=ActionUndoStep\n"));
        // The very pixels the layer had: put back, not copied back.
        EXPECT_EQ(E.Layer()->LeadBitmap.Row(0), Original);
        EXPECT_EQ(E.Layer()->Rect, QRect(0, 0, 40, 30));
        EXPECT_EQ(E.Pixel(39, 29), GradientPixel(39, 29));
        E.Play(QStringLiteral("[redo]\nRun=ActionRedoStep\n"));
        EXPECT_EQ(E.Doc().View.Width, 10);
        EXPECT_EQ(E.Pixel(0, 0), GradientPixel(10, 10));
    }
}
