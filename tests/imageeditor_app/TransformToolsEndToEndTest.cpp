// The free transform, the crop and the magic grid as a user meets them in the editor's window:
// Ctrl+T puts handles over the picture, the pointer over a corner shows the drawn resize cursor,
// a drag on it and Yes to the question when another tool is chosen warp the layer by the frame
// (against the test's own bilinear warp); the crop tool's frame dragged in the document window
// and Enter cut the picture; a press of the magic grid selects its cell, and its tolerance
// dragged on the option bar with Shift held matches the cell again without a history entry.
#include "imageeditor/app/EditorCommands.h"
#include "imageeditor/app/FormMain.h"
#include "imageeditor/app/ImageDocument.h"
#include "imageeditor/app/ImageForm.h"
#include "imageeditor/app/NvSpinEdit.h"
#include "imageeditor/app/ToolOptionBars.h"
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/SelectionObject.h"
#include "platform/rt/DialogService.h"
#include "tests/common/TestSupport.h"
#include "tests/imageeditor_app/EditorTestSupport.h"
#include "tests/imageeditor_core/WarpReference.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int W = 40, H = 30;

struct TEditorWindow {
    TEditorSession Session;
    TFormImage *Form = nullptr;

    TEditorWindow()
    {
        QImage Picture(W, H, QImage::Format_ARGB32);
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X)
                Picture.setPixel(X, Y, WarpPattern(X, Y));
        Session.Open(Picture, QSize(900, 700));
        if (Main().Document())
            Form = &Session.Form();
    }
    ~TEditorWindow() { Main().hide(); }
    TFormMain &Main() { return Session.Main(); }

    // The window point of a picture point.
    QPoint At(int X, int Y) const
    {
        QPoint P;
        ImageToView(QPoint(X, Y), Form->View, P);
        return P;
    }
    void Drag(QPoint From, QPoint To) { UserDrag(Form->viewport(), From, To); }
    // A key as the user presses it: to the active window, which hands it to the focused
    // document window.
    void Key(Qt::Key K, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        Main().activateWindow();
        (void)QTest::qWaitForWindowActive(&Main());
        Form->setFocus();
        QTest::keyClick(Main().windowHandle(), K, Mods);
    }
    TColor32 Pixel(int X, int Y) const
    {
        const auto *L = dynamic_cast<const TBitmapObject *>(Form->Layers[0].get());
        const QPoint P = QPoint(X, Y) - L->Rect.topLeft();
        if (P.x() < 0 || P.y() < 0 || P.x() >= L->LeadBitmap.Width || P.y() >= L->LeadBitmap.Height)
            return 0;
        return reinterpret_cast<const TColor32 *>(L->LeadBitmap.Row(P.y()))[P.x()];
    }
};

} // namespace

TEST(TransformToolsEndToEnd, CtrlTAndACornerDragAnsweredYesWarpTheLayer)
{
    TEditorWindow E;
    ASSERT_NE(E.Form, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&E.Main()));
    E.Key(Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(E.Main().Runner().FreeTransformPending);

    // Over the bottom-right corner the drawn diagonal resize cursor shows, not the arrow.
    UserMove(E.Form->viewport(), E.At(W, H));
    EXPECT_EQ(E.Form->viewport()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(E.Form->viewport()->cursor().pixmap().toImage(), E.Main().CursorOf(383).pixmap().toImage());

    E.Drag(E.At(W, H), E.At(50, 36));
    E.Session.Dialogs.QueueAnswer(IDYES);
    E.Main().Action("ActionMover")->trigger();
    EXPECT_FALSE(E.Main().Runner().FreeTransformPending);
    EXPECT_LE(WorstWarpDifference([&E](int X, int Y) { return E.Pixel(X, Y); }, QTransform::fromScale(1.25, 1.2), W, H),
              1);
    EXPECT_EQ(E.Form->HistoryIndex(), 1);
}

TEST(TransformToolsEndToEnd, ACropFrameDraggedInTheWindowAndEnterCutThePicture)
{
    TEditorWindow E;
    ASSERT_NE(E.Form, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&E.Main()));
    E.Main().Action("ActionCrop")->trigger();
    E.Drag(E.At(10, 10), E.At(19, 19));
    ASSERT_TRUE(E.Main().Runner().CropPending);
    E.Key(Qt::Key_Return);
    EXPECT_EQ(E.Form->View.Width, 10);
    EXPECT_EQ(E.Form->View.Height, 10);
    EXPECT_EQ(E.Pixel(0, 0), 0xFF000000u | WarpPattern(10, 10));
    EXPECT_EQ(E.Pixel(9, 9), 0xFF000000u | WarpPattern(19, 19));
}

TEST(TransformToolsEndToEnd, AMagicGridPressSelectsItsCell)
{
    TEditorWindow E;
    ASSERT_NE(E.Form, nullptr);
    E.Main().Action("ActionMagicGrid")->trigger();
    // Shift + Ctrl takes the whole cell (8 x 6 pixels) with its next node lines.
    QTest::mouseClick(E.Main().windowHandle(), Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier,
                      InTopWindow(E.Form->viewport(), E.At(3, 3)));
    const TSelectionObject &S = *E.Form->Selection;
    EXPECT_TRUE(S.IsSelected(0, 0));
    EXPECT_TRUE(S.IsSelected(8, 6));
    EXPECT_FALSE(S.IsSelected(9, 3));
    EXPECT_EQ(E.Form->HistoryIndex(), 1);
}

TEST(TransformToolsEndToEnd, TheGridToleranceDraggedWithShiftMatchesTheCellAgainWithoutAnEntry)
{
    TEditorWindow E;
    ASSERT_NE(E.Form, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&E.Main()));
    E.Main().Action("ActionMagicGrid")->trigger();
    TNvSpinEdit *Tolerance = E.Main().Commands().OptionBars()->Spin(QStringLiteral("NvSpinEditMagicGridTolerance"));
    ASSERT_NE(Tolerance, nullptr);
    ASSERT_TRUE(Tolerance->isVisible());
    Tolerance->SetValue(0);
    // Every pixel of the pattern has its own colour: tolerance 0 takes the pressed one alone.
    UserClick(E.Form->viewport(), E.At(3, 3));
    const TSelectionObject &S = *E.Form->Selection;
    auto CellCount = [&S] {
        int N = 0;
        for (int Y = 0; Y < 6; ++Y)
            for (int X = 0; X < 8; ++X)
                N += S.IsSelected(X, Y) ? 1 : 0;
        return N;
    };
    ASSERT_EQ(CellCount(), 1);
    ASSERT_EQ(E.Form->HistoryIndex(), 1);

    // Dragged on the bar with Shift held, the value set after the slider's delay matches the
    // cell again; the release (without Shift) does not.
    TNvSliderBar *Bar = Tolerance->Bar();
    auto Send = [Bar](QEvent::Type Type, int X, Qt::MouseButton Button, Qt::MouseButtons Held, Qt::KeyboardModifiers Mods) {
        const QPointF P(X, Bar->height() / 2);
        QMouseEvent M(Type, P, Bar->mapToGlobal(P), Button, Held, Mods);
        QCoreApplication::sendEvent(Bar, &M);
    };
    Send(QEvent::MouseButtonPress, 1, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    Send(QEvent::MouseMove, Bar->width() + 20, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Tolerance->Value() == 200; }));
    EXPECT_EQ(CellCount(), 48);
    EXPECT_EQ(E.Form->HistoryIndex(), 1);
    Send(QEvent::MouseButtonRelease, Bar->width() + 20, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(E.Form->HistoryIndex(), 1);

    // Undo of the press goes back to before it.
    E.Main().Action("ActionUndoStep")->trigger();
    EXPECT_EQ(CellCount(), 0);
}
