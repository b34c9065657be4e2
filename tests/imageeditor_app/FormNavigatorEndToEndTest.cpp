// The navigator as a user meets it beside an open picture: a tool window of the main window
// staying on top, its overview with the red frame of the visible part in grabbed pixels, a drag
// in the overview that scrolls the document window, the percentage field, the zoom buttons and
// their limits, a zoom made elsewhere shown without running the field, keys handed to the main
// window, and closing it through its action.
#include "imageeditor/app/EditorCommands.h"
#include "imageeditor/app/FormMain.h"
#include "imageeditor/app/FormNavigator.h"
#include "imageeditor/app/ImageDocument.h"
#include "imageeditor/app/ImageForm.h"
#include "imageeditor/app/NvSpinEdit.h"
#include "imageeditor/core/ActionTable.h"
#include "platform/rt/DialogService.h"
#include "tests/common/TestSupport.h"
#include "tests/imageeditor_app/EditorTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

struct TNavigatorFixture {
    TEditorSession Session;
    TFormImage *Form = nullptr;
    TFormNavigator *Navigator = nullptr;

    explicit TNavigatorFixture(int W, int H)
    {
        QImage Picture(W, H, QImage::Format_RGB32);
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X)
                Picture.setPixel(X, Y, qRgb(0, X * 255 / W, 255 - Y * 255 / H));
        Session.Open(Picture, QSize(900, 700));
        if (!Main().Document())
            return;
        Form = &Session.Form();
        Navigator = Main().Navigator();
    }
    ~TNavigatorFixture()
    {
        if (Session.HasMain())
            Main().hide();
    }
    TFormMain &Main() { return Session.Main(); }
};

int CountPixels(const QImage &Image, QRgb Colour)
{
    int N = 0;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            N += (Image.pixel(X, Y) | 0xFF000000u) == Colour ? 1 : 0;
    return N;
}

} // namespace

TEST(NavigatorEndToEnd, TheOverviewShowsTheFramedPictureAndADragScrollsTheDocument)
{
    TNavigatorFixture F(1600, 1200);
    ASSERT_NE(F.Form, nullptr);
    ASSERT_NE(F.Navigator, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&F.Main()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return F.Navigator->isVisible(); }));
    EXPECT_EQ(F.Navigator->parentWidget(), &F.Main());
    EXPECT_TRUE(F.Navigator->windowFlags() & Qt::Tool);
    EXPECT_TRUE(F.Navigator->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(F.Main().Action("ActionShowNavigator1")->isEnabled());
    EXPECT_EQ(F.Navigator->NvSpinEditScale()->text(), "100%");

    // The overview: the picture fitted into the control, framed in red where the window shows it.
    F.Form->FullRepaint();
    QApplication::processEvents();
    const QImage Shot = F.Navigator->Image()->grab().toImage();
    const QRect Picture = F.Navigator->PictureRect();
    const QRect Frame = F.Navigator->ViewFrame();
    ASSERT_TRUE(Picture.isValid());
    ASSERT_TRUE(Frame.isValid());
    EXPECT_TRUE(Picture.contains(Frame));
    EXPECT_NE(Frame, Picture);
    EXPECT_GT(CountPixels(Shot, 0xFFFF0000u), 2 * (Frame.width() + Frame.height()));
    EXPECT_EQ(Shot.pixel(Frame.topLeft()) | 0xFF000000u, 0xFFFF0000u);
    // Inside the frame the picture shows (it has no red), not the button face.
    const QRgb Inside = Shot.pixel(Frame.topLeft() + QPoint(3, 3));
    EXPECT_LT(qRed(Inside), 30);
    EXPECT_GT(qGreen(Inside) + qBlue(Inside), 200);

    // A click inside the frame alone does not scroll.
    QScrollBar *HBar = F.Form->horizontalScrollBar();
    QScrollBar *VBar = F.Form->verticalScrollBar();
    const int StartX = HBar->value(), StartY = VBar->value();
    UserMove(F.Navigator->Image(), Frame.center());
    UserPress(F.Navigator->Image(), Frame.center());
    UserRelease(F.Navigator->Image(), Frame.center());
    EXPECT_EQ(HBar->value(), StartX);
    EXPECT_EQ(VBar->value(), StartY);

    // A press near the bottom right corner takes the view there (the point keeps its place in
    // the scroll range); a drag back to the top left scrolls back, step by step.
    const QPoint Corner = Picture.bottomRight() - QPoint(1, 1), Start = Picture.topLeft() + QPoint(1, 1);
    UserMove(F.Navigator->Image(), Corner);
    UserPress(F.Navigator->Image(), Corner);
    EXPECT_GT(HBar->value(), HBar->maximum() * 9 / 10);
    EXPECT_GT(VBar->value(), VBar->maximum() * 9 / 10);
    int Last = HBar->value();
    bool Continuous = true;
    for (int Step = 1; Step <= 4; ++Step) {
        const QPoint P = Corner - (Corner - Start) * Step / 4;
        QTest::mouseMove(F.Navigator->windowHandle(), InTopWindow(F.Navigator->Image(), P));
        Continuous = Continuous && HBar->value() < Last;
        Last = HBar->value();
    }
    UserRelease(F.Navigator->Image(), Start);
    EXPECT_TRUE(Continuous);
    EXPECT_LT(HBar->value(), HBar->maximum() / 10);
    EXPECT_LT(VBar->value(), VBar->maximum() / 10);
}

TEST(NavigatorEndToEnd, TheFieldAndTheButtonsZoomAndKeepTheirLimits)
{
    TNavigatorFixture F(1600, 1200);
    ASSERT_NE(F.Navigator, nullptr);
    TNvSpinEdit *Scale = F.Navigator->NvSpinEditScale();

    // 150 zooms around the last zoom point, 80 centred.
    F.Form->SetZoom(QPoint(1200, 900), 2.0f);
    const QPoint Kept = F.Form->ZoomPoint;
    Scale->setText("150");
    EXPECT_FLOAT_EQ(F.Form->Zoom, 1.5f);
    EXPECT_EQ(F.Form->ZoomPoint, Kept);
    Scale->setText("80");
    EXPECT_FLOAT_EQ(F.Form->Zoom, 0.8f);
    EXPECT_EQ(F.Form->ZoomPoint, QPoint(800, 600));
    EXPECT_TRUE(F.Navigator->ButtonZoomIn()->isEnabled());
    EXPECT_TRUE(F.Navigator->ButtonZoomOut()->isEnabled());

    // A zoom made elsewhere is shown without running the field: a zoom below the least value
    // drops it to 10 %, which the field's own change would have raised again.
    F.Form->SetZoom(QPoint(0, 0), 0.1f);
    EXPECT_EQ(Scale->Value(), 10);
    EXPECT_EQ(Scale->MinValue(), 10);
    EXPECT_FLOAT_EQ(F.Form->Zoom, 0.1f);

    // Zooming out to 0.1 with the button disables it; the field's change enables both again.
    Scale->setText("20");
    EXPECT_FLOAT_EQ(F.Form->Zoom, 0.2f);
    UserClick(F.Navigator->ButtonZoomOut());
    EXPECT_FLOAT_EQ(F.Form->Zoom, 0.1f);
    EXPECT_FALSE(F.Navigator->ButtonZoomOut()->isEnabled());
    EXPECT_TRUE(F.Navigator->ButtonZoomIn()->isEnabled());
    EXPECT_EQ(Scale->MinValue(), 10);  // below the fit scale the least value follows the zoom
    Scale->setText("100");
    EXPECT_TRUE(F.Navigator->ButtonZoomOut()->isEnabled());

    // The buttons run the zoom actions; at 16 zooming in stops.
    F.Form->SetZoom(QPoint(0, 0), 1.0f);
    F.Main().UpdateActionStates();
    UserClick(F.Navigator->ButtonZoomIn());
    EXPECT_GT(F.Form->Zoom, 1.0f);
    EXPECT_TRUE(F.Navigator->ButtonZoomOut()->isEnabled());
    UserClick(F.Navigator->ButtonZoomOut());
    EXPECT_FLOAT_EQ(F.Form->Zoom, 1.0f);
    Scale->setText("1600");
    EXPECT_FLOAT_EQ(F.Form->Zoom, 16.0f);
    EXPECT_FALSE(F.Navigator->ButtonZoomIn()->isEnabled());
    EXPECT_TRUE(F.Navigator->ButtonZoomOut()->isEnabled());

    // Keys pressed in the navigator are the main window's: Ctrl+- zooms out.
    QTest::keyClick(F.Navigator, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_LT(F.Form->Zoom, 16.0f);
}

TEST(NavigatorEndToEnd, ATinyPictureGetsAFiftyPercentMinimumAndClosingUnchecksTheAction)
{
    TNavigatorFixture F(6, 4);
    ASSERT_NE(F.Navigator, nullptr);
    F.Navigator->UpdateMinZoom();
    EXPECT_EQ(F.Navigator->NvSpinEditScale()->MinValue(), 50);

    ASSERT_TRUE(QTest::qWaitFor([&] { return F.Navigator->isVisible(); }));
    QAction *Show = F.Main().Action("ActionShowNavigator1");
    ASSERT_TRUE(Show->isChecked());
    F.Navigator->close();
    EXPECT_FALSE(F.Navigator->isVisible());
    EXPECT_FALSE(Show->isChecked());
    Show->trigger();
    EXPECT_TRUE(Show->isChecked());
    EXPECT_TRUE(F.Navigator->isVisible());
    Show->trigger();
    EXPECT_FALSE(F.Navigator->isVisible());

    // Without the navigator window the action is disabled again.
    F.Session.EndMain();
    EXPECT_FALSE(EditorFeatures().Contains(QStringLiteral("TFormNavigator")));
}
