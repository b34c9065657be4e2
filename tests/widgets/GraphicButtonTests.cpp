/*
 * Checks the picture button by looking at pixels, signals and resource state after real or
 * simulated mouse events. Test pictures are strips of coloured cells, so the colour seen in the
 * window tells which cell the button chose. The shared window struct joins a parent, a picture and
 * a button: the button's resource picks a cell by index, and mouse handling changes that index.
 * Each cell is opaque on the left and has alpha 100 on the right, which lets the tests probe hit
 * testing, tinting and blending with one picture. The last test covers the loading of skin
 * pictures from PSD files written here byte by byte.
 */
#include "widgets/GraphicButton.h"

#include "foundation/pictures/Psd.h"
#include "platform/imaging/InvalidGraphic.h"
#include "tests/common/TestSupport.h"

#include <QBuffer>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// A flat PSD of the picture: raw R, G, B and alpha planes.
QByteArray PsdOf(const QImage &picture)
{
    // ARGB32 keeps colours unmultiplied by alpha, so the planes receive the values the picture was
    // made with.
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    // Signature, version 1, six reserved bytes and a channel count of 4. The length is given
    // because the literal contains zero bytes, at which a plain C string would end.
    QByteArray o("8BPS\0\1\0\0\0\0\0\0\0\4", 14);
    // PSD numbers are big-endian, so the highest byte goes first: 40 becomes 00 00 00 28.
    auto put32 = [&o](quint32 v) {
        for (int shift : {24, 16, 8, 0})
            o.append(char(v >> shift));
    };
    // The format puts the height before the width; swapping them would spoil any picture that is
    // not square.
    put32(quint32(image.height()));
    put32(quint32(image.width()));
    // 8 bits per channel, colour mode 3 (RGB).
    o.append("\0\x08\0\x03", 4);
    // Three empty sections: colour mode data, image resources, and layers with masks. Without
    // their zero lengths a reader would take pixel data for them.
    put32(0);
    put32(0);
    put32(0);
    // Compression 0, raw samples. The header ends here after 40 bytes.
    o.append("\0\0", 2);
    using TChannel = int (*)(QRgb);
    // The samples are planar: the whole red plane, then green, blue and alpha. A 60 x 40 picture
    // gives 4 planes of 2400 bytes.
    for (TChannel channel : {TChannel(qRed), TChannel(qGreen), TChannel(qBlue), TChannel(qAlpha)})
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                o.append(char(channel(image.pixel(x, y))));
    return o;
}

// A strip of 3 x 2 cells of 20 x 20, cell i filled with Colours[i]; the left half of each cell
// is opaque, the right half has alpha 100.
const QRgb Colours[] = {qRgb(255, 0, 0), qRgb(0, 160, 0), qRgb(0, 0, 255), qRgb(200, 200, 0), qRgb(0, 200, 200), qRgb(90, 30, 120)};

// Cell i stands in column i % 3 and row i / 3, so cell 4 starts at (20, 20).
QImage Strip()
{
    QImage strip(60, 40, QImage::Format_ARGB32);
    for (int i = 0; i < 6; ++i)
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const QRgb c = Colours[i];
                strip.setPixel((i % 3) * 20 + x, (i / 3) * 20 + y, qRgba(qRed(c), qGreen(c), qBlue(c), x < 10 ? 255 : 100));
            }
    return strip;
}

// A shown parent of one colour with a 20 x 20 button on the strip.
struct TButtonWindow {
    QWidget Parent;
    TGraphicPicture Picture;
    // The parent owns the button and deletes it, so the struct has no destructor for it.
    TGraphicButton *Button = new TGraphicButton(&Parent);
    explicit TButtonWindow(QColor background = Qt::white)
    {
        // Without this Qt does not fill the child-bearing widget with the palette's Window colour,
        // and the blending tests depend on that colour.
        Parent.setAutoFillBackground(true);
        QPalette palette = Parent.palette();
        palette.setColor(QPalette::Window, background);
        Parent.setPalette(palette);
        Parent.resize(100, 80);
        Button->setGeometry(30, 20, 20, 20);
        Picture.SetPicture(Strip());
        Button->Resource()->SetCols(3);
        Button->Resource()->SetRows(2);
        Button->Resource()->SetImage(&Picture);
        Parent.show();
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Parent));
    }
    // The button's pixel as the window shows it.
    QRgb Shown(int x = 3, int y = 3) { return Parent.grab().toImage().pixel(Button->x() + x, Button->y() + y); }
};

// Drops the alpha, as pixels taken from the filled window are opaque.
QRgb Opaque(QRgb c) { return qRgb(qRed(c), qGreen(c), qBlue(c)); }

TEST(GraphicButton, CellIsChosenByIndexAcrossColumnsAndRows)
{
    TButtonWindow w;
    // Shown() looks at (3, 3) by default, in the opaque left half, so the background does not mix
    // into the colour.
    for (int index = 0; index < 6; ++index) {
        w.Button->Resource()->SetIndex(index);
        EXPECT_EQ(w.Shown(), Opaque(Colours[index])) << index;
    }
    // 5 % 3 = 2 gives x = 40 and 5 / 3 = 1 gives y = 20.
    EXPECT_EQ(w.Button->Resource()->CellRect(QSize(20, 20)), QRect(40, 20, 20, 20));  // index 5
    w.Button->Resource()->SetIndex(4);
    EXPECT_EQ(w.Button->Resource()->CellRect(QSize(20, 20)), QRect(20, 20, 20, 20));  // column 1, row 1
    // Left shifts the origin of the whole grid, so index 0 now reads the pixels that were cell 1.
    w.Button->Resource()->SetLeft(20);  // the strip starts one cell further
    w.Button->Resource()->SetIndex(0);
    EXPECT_EQ(w.Shown(), Opaque(Colours[1]));
}

TEST(GraphicButton, MouseShowsPressedHoverAndLeaveCellsAndClicksOnlyOnThePicture)
{
    TButtonWindow w;
    TGraphicResource &r = *w.Button->Resource();
    // The Auto values are cell indices. Four different ones let the colour alone tell which state
    // the button is in.
    r.AutoNormal = 0;
    r.AutoPressed = 1;
    r.AutoEnter = 2;
    r.AutoLeave = 3;
    QSignalSpy clicks(w.Button, &TGraphicButton::Click);
    QSignalSpy enters(w.Button, &TGraphicButton::MouseEnter);
    QSignalSpy leaves(w.Button, &TGraphicButton::MouseLeave);

    QTest::mouseMove(w.Button, QPoint(5, 5));
    EXPECT_EQ(w.Shown(), Opaque(Colours[2]));  // hover
    EXPECT_EQ(enters.count(), 1);
    QTest::mouseMove(w.Button, QPoint(6, 6));
    EXPECT_EQ(enters.count(), 1);  // once per entry
    QTest::mousePress(w.Button, Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(w.Shown(), Opaque(Colours[1]));  // pressed
    QTest::mouseRelease(w.Button, Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(w.Shown(), Opaque(Colours[2]));  // back to hover
    EXPECT_EQ(clicks.count(), 1);
    // The point is in the button's own coordinates and beyond its width of 20. The button must
    // work out from it that the pointer has left.
    QTest::mouseMove(w.Button, QPoint(40, 5));  // outside: the button still hears it
    EXPECT_EQ(w.Shown(), Opaque(Colours[3]));  // left
    EXPECT_EQ(leaves.count(), 1);

    // ActiveAlpha 128: the right half (alpha 100) does not react.
    w.Button->SetActiveAlpha(128);
    // Puts the button on a known cell, so the next check can show that an ignored click changes
    // neither the count nor the index.
    r.SetIndex(0);
    QTest::mouseClick(w.Button, Qt::LeftButton, {}, QPoint(15, 5));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(r.Index(), 0);
    QTest::mouseClick(w.Button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 2);
    // Pressed inside, released off the picture: no click.
    QTest::mousePress(w.Button, Qt::LeftButton, {}, QPoint(5, 5));
    // The release lands on a pixel with alpha 100, below the limit of 128. It is within the
    // button's rectangle but off the active picture, so the press is dropped.
    QTest::mouseRelease(w.Button, Qt::LeftButton, {}, QPoint(15, 5));
    EXPECT_EQ(clicks.count(), 2);
}

TEST(GraphicButton, ActiveAlphaZeroMakesEveryPixelOfThePictureAHit)
{
    TButtonWindow w;
    // With a limit of 0 the half-transparent point (15, 5) hits as well; (19, 19) is the last
    // pixel inside, and (20, 5) below is the first outside.
    for (const QPoint p : {QPoint(0, 0), QPoint(15, 5), QPoint(19, 19)})
        EXPECT_TRUE(w.Button->HitTest(p));
    EXPECT_FALSE(w.Button->HitTest(QPoint(20, 5)));
    w.Button->SetActiveAlpha(128);
    EXPECT_TRUE(w.Button->HitTest(QPoint(5, 5)));
    EXPECT_FALSE(w.Button->HitTest(QPoint(15, 5)));
    // Without a picture nothing hits, and a click passes nothing on.
    TGraphicButton bare(&w.Parent);
    // Visible and sized like the other button, so only the lack of a picture can explain the
    // missing click.
    bare.setGeometry(0, 0, 20, 20);
    bare.show();
    QSignalSpy clicks(&bare, &TGraphicButton::Click);
    QTest::mouseClick(&bare, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(bare.Resource()->Index(), 0);
}

TEST(GraphicButton, SettersClampTransparencyAndActiveAlpha)
{
    TGraphicButton b;
    // One number goes to both setters, whose ranges differ: transparency is held to 0..100 and
    // active alpha to 0..255. So 150 becomes 100 for the first and stays 150 for the second.
    const struct {
        int Set, Transparency, Alpha;
    } cases[] = {{150, 100, 150}, {-5, 0, 0}, {300, 100, 255}, {50, 50, 50}};
    for (const auto &c : cases) {
        b.SetTransparency(c.Set);
        b.SetActiveAlpha(c.Set);
        EXPECT_EQ(b.Transparency(), c.Transparency) << c.Set;
        EXPECT_EQ(b.ActiveAlpha(), c.Alpha) << c.Set;
    }
}

TEST(GraphicButton, TintColoursPixelsFromTheAlphaOfTheTopByte)
{
    TButtonWindow w(Qt::white);
    w.Button->Resource()->SetIndex(0);
    // The top byte 0x80 is the alpha from which pixels are tinted; the other bytes run blue,
    // green, red, so FF in the highest of them is pure blue.
    w.Button->Resource()->SetColor(0x80FF0000u);  // blue, from alpha 128
    EXPECT_EQ(w.Shown(3, 3), qRgb(0, 0, 255));  // alpha 255: tinted
    // Alpha 100: left red, blended over the white background.
    const double k = 100 / 255.0;
    // The untinted pixel is blended by hand. White keeps 155 of 255 in each channel, and the red
    // cell adds 100 to red only, which gives (255, 155, 155).
    const int keep = int(std::lround((1 - k) * 255));
    EXPECT_EQ(w.Shown(15, 3), qRgb(keep + int(std::lround(k * 255)), keep, keep));
}

TEST(GraphicButton, TransparentButtonShowsWhatLiesBehindItAndCapturesItAgainAfterAMove)
{
    TButtonWindow w(QColor(0, 200, 0));
    auto *sibling = new QWidget(&w.Parent);  // made after the button: lies above it, not behind
    sibling->setGeometry(0, 0, 5, 5);
    auto *below = new QWidget(&w.Parent);
    below->setAutoFillBackground(true);
    QPalette palette = below->palette();
    palette.setColor(QPalette::Window, QColor(250, 0, 250));
    below->setPalette(palette);
    // Covers window x from 40 on. The button starts at 30, so its local x below 10 lies over the
    // parent and the rest over this sibling.
    below->setGeometry(40, 20, 30, 30);
    below->stackUnder(w.Button);  // behind the button, before it in the parent's list
    below->show();
    w.Picture.SetPicture([] {
        QImage strip(40, 20, QImage::Format_ARGB32);
        strip.fill(Qt::transparent);
        QPainter(&strip).fillRect(0, 0, 5, 20, Qt::red);
        return strip;
    }());
    w.Button->Resource()->SetIndex(0);
    w.Button->SetTransparency(50);
    w.Button->update();
    // update() only queues a paint, so the event loop has to run once for it to happen.
    QTest::qWait(1);
    // At 50 the opaque red is still expected unmixed, while the picture's transparent pixels show
    // the captured background.
    EXPECT_EQ(w.Shown(2, 3), qRgb(255, 0, 0));    // the picture
    EXPECT_EQ(w.Shown(8, 3), qRgb(0, 200, 0));    // the parent behind it
    EXPECT_EQ(w.Shown(15, 3), qRgb(250, 0, 250)); // the sibling behind it
    EXPECT_TRUE(w.Button->HasBackground());
    w.Button->SetTransparency(100);
    w.Button->repaint();
    EXPECT_EQ(w.Shown(2, 3), qRgb(0, 200, 0));    // only the background

    // Moved off the sibling: the background is taken again.
    w.Button->move(5, 50);
    // The move itself discards the capture, before any new paint; otherwise the button would carry
    // the old surroundings along.
    EXPECT_FALSE(w.Button->HasBackground());
    w.Button->SetTransparency(50);
    w.Button->repaint();
    // The button now starts at x = 5, so local 15 is window x 20, clear of the sibling that begins
    // at 40.
    EXPECT_EQ(w.Shown(15, 3), qRgb(0, 200, 0));
}

TEST(GraphicButton, LatchedPressedStateIgnoresMovesUntilReleased)
{
    TButtonWindow w;
    TGraphicResource &r = *w.Button->Resource();
    // Gives hovering a cell of its own, so that a move which broke the latch would show as index
    // 2.
    r.AutoEnter = 2;
    w.Button->SetPressed(true);
    EXPECT_EQ(w.Shown(), Opaque(Colours[1]));
    QTest::mouseMove(w.Button, QPoint(5, 5));
    EXPECT_EQ(r.Index(), 1);
    QTest::mouseMove(w.Button, QPoint(50, 5));
    EXPECT_EQ(r.Index(), 1);
    // Clearing the latch chooses the cell from where the pointer is, and the last move left it
    // outside the button.
    w.Button->SetPressed(false);  // pointer outside: normal
    EXPECT_EQ(w.Shown(), Opaque(Colours[0]));
}

TEST(GraphicButton, LatchedButtonGivesUpTheMouseWhenThePointerLeaves)
{
    // The way the editor's tool panel uses it: a click latches the chosen tool's button.
    TButtonWindow w;
    // Latches from within the button's own Click signal, so the state changes while the release is
    // still being handled.
    QObject::connect(w.Button, &TGraphicButton::Click, w.Button, [&w] { w.Button->SetPressed(true); });
    auto *Sibling = new QWidget(&w.Parent);
    Sibling->setGeometry(60, 20, 30, 30);
    Sibling->show();
    QSignalSpy leaves(w.Button, &TGraphicButton::MouseLeave);
    // Events sent to the window go through Qt's choice of receiver, including the mouse grabber,
    // which events sent straight to the button would not test. Coordinates are the window's: (35,
    // 25) is (5, 5) in the button.
    QWindow *Window = w.Parent.windowHandle();
    QTest::mouseMove(Window, QPoint(35, 25));
    EXPECT_EQ(QWidget::mouseGrabber(), w.Button);   // held while inside, so leaving is seen
    QTest::mouseClick(Window, Qt::LeftButton, {}, QPoint(35, 25));
    ASSERT_TRUE(w.Button->Pressed());
    QTest::mouseMove(Window, QPoint(70, 30));
    // The latch must not keep the grab: while it lasted, the sibling under the pointer would get
    // no mouse events.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(leaves.count(), 1);
    EXPECT_EQ(w.Button->Resource()->Index(), 1);   // still shown latched
    EXPECT_TRUE(w.Button->Pressed());
}

TEST(GraphicButton, HoldingRepeatsMouseDownAfterFourIntervalsThenEveryInterval)
{
    TButtonWindow w;
    w.Button->TimerMouseDown = 50;
    QSignalSpy downs(w.Button, &TGraphicButton::MouseDown);
    QTest::mousePress(w.Button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(downs.count(), 1);  // the press itself
    EXPECT_TRUE(w.Button->RepeatTimer().isActive());
    // The first wait is four times TimerMouseDown, 4 * 50 = 200 ms, so a short click does not
    // repeat.
    EXPECT_EQ(w.Button->RepeatTimer().interval(), 200);
    ASSERT_TRUE(downs.wait(5000));
    // The first repeat shortens the timer to the plain interval.
    EXPECT_EQ(w.Button->RepeatTimer().interval(), 50);
    ASSERT_TRUE(downs.wait(5000));
    // The press and two repeats are certain; a slow machine may have let more through, so the
    // count is a lower bound.
    EXPECT_GE(downs.count(), 3);
    QTest::mouseRelease(w.Button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(w.Button->RepeatTimer().isActive());
    const int after = downs.count();
    // Longer than two intervals of 50 ms, so a timer still running would have added to the count.
    QTest::qWait(120);
    EXPECT_EQ(downs.count(), after);
}

TEST(GraphicButton, ChangedPictureRepaintsEveryButtonThatUsesIt)
{
    TButtonWindow w;
    // Declared after the window, so it is destroyed first and takes itself off the parent, which
    // would otherwise try to delete an object on the stack.
    TGraphicButton second(&w.Parent);
    second.setGeometry(60, 20, 20, 20);
    second.Resource()->SetCols(3);
    second.Resource()->SetImage(&w.Picture);
    second.show();
    QImage blue(60, 40, QImage::Format_ARGB32);
    blue.fill(qRgb(0, 0, 200));
    // Neither button is touched after this call; the new picture has to reach both through the
    // object they share.
    w.Picture.SetPicture(blue);
    const QImage shown = w.Parent.grab().toImage();
    EXPECT_EQ(shown.pixel(33, 23), qRgb(0, 0, 200));
    EXPECT_EQ(shown.pixel(63, 23), qRgb(0, 0, 200));
}

TEST(GraphicButton, CopyFromTakesTheCellDescriptionAndState)
{
    TButtonWindow w;
    TGraphicResource &r = *w.Button->Resource();
    r.AutoEnter = 4;
    r.SetIndex(5);
    // Four different bytes, so a swapped or lost channel would be noticed.
    r.SetColor(0x01020304u);
    w.Button->SetCaption(QStringLiteral("OK"));
    w.Button->SetTransparency(30);
    w.Button->TimerMouseDown = 70;
    TGraphicButton copy(&w.Parent);
    copy.CopyFrom(*w.Button);
    EXPECT_EQ(copy.Resource()->Index(), 5);
    EXPECT_EQ(copy.Resource()->AutoEnter, 4);
    EXPECT_EQ(copy.Resource()->Cols(), 3);
    EXPECT_EQ(copy.Resource()->Color(), 0x01020304u);
    // The pointer is copied, not the picture, so both buttons follow later changes of the same
    // object.
    EXPECT_EQ(copy.Resource()->Image(), &w.Picture);
    EXPECT_EQ(copy.Caption(), QStringLiteral("OK"));
    EXPECT_EQ(copy.Transparency(), 30);
    EXPECT_EQ(copy.TimerMouseDown, 70);
    EXPECT_EQ(copy.geometry(), w.Button->geometry());
}

TEST(GraphicButton, CaptionIsDrawnCentredOverTheCell)
{
    TButtonWindow w;
    w.Button->resize(60, 20);
    // Keeps the cell 20 wide although the button is now 60 wide.
    w.Button->Resource()->SetWidth(20);
    w.Button->Resource()->SetIndex(0);
    QPalette palette = w.Button->palette();
    palette.setColor(QPalette::ButtonText, Qt::black);
    w.Button->setPalette(palette);
    w.Button->SetCaption(QStringLiteral("MMMM"));
    w.Button->repaint();
    const QImage shown = w.Button->Composed();
    // Counts dark pixels in the middle third, which centred text must reach. The red cell has a
    // red value of 255 and so cannot be counted by mistake.
    int dark = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            dark += qRed(shown.pixel(x, y)) < 100 ? 1 : 0;
    EXPECT_GT(dark, 0);
    EXPECT_EQ(shown.pixel(1, 1), Opaque(Colours[0]));
}

TEST(LoadSkinPicture, FindsThePsdBesideTheNamedFileAndReportsDamagedOrMissingOnes)
{
    TTempFolder folder;
    ASSERT_TRUE(folder.Write(QStringLiteral("strip.psd"), PsdOf(Strip())));
    QImage picture;
    // No strip.bmp exists; the loader has to find the .psd with the same base name.
    LoadSkinPicture(picture, folder.File(QStringLiteral("strip.bmp")));
    ASSERT_EQ(picture.size(), QSize(60, 40));
    // (25, 25) lies in column 1, row 1, so it is cell 4, five pixels into its opaque half.
    EXPECT_EQ(picture.pixel(25, 25), qRgba(0, 200, 200, 255));
    EXPECT_EQ(qAlpha(picture.pixel(15, 5)), 100);

    // ".fcc" takes its data from the caller's stream; ".fll" decodes nothing.
    ASSERT_TRUE(folder.Write(QStringLiteral("data.fcc"), "ignored"));
    QImage fromStream;
    // The loader takes the stream over through the moved pointer, so the test must not use it
    // afterwards.
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(PsdOf(Strip()));
    LoadSkinPicture(fromStream, folder.File(QStringLiteral("data.fcc")), std::move(buffer));
    EXPECT_EQ(fromStream.size(), QSize(60, 40));
    // A size no test file has, which shows that the loader left the picture alone when it had no
    // stream or met a ".fll".
    QImage untouched(3, 3, QImage::Format_ARGB32);
    LoadSkinPicture(untouched, folder.File(QStringLiteral("data.fcc")));
    EXPECT_EQ(untouched.size(), QSize(3, 3));
    ASSERT_TRUE(folder.Write(QStringLiteral("skip.fll"), "whatever"));
    LoadSkinPicture(untouched, folder.File(QStringLiteral("skip.bmp")));
    EXPECT_EQ(untouched.size(), QSize(3, 3));

    // 60 bytes hold the 40-byte header and only 20 of the 9600 samples, so the header reads well
    // and the pixel data runs short.
    ASSERT_TRUE(folder.Write(QStringLiteral("broken.psd"), PsdOf(Strip()).left(60)));
    EXPECT_THROW(LoadSkinPicture(picture, folder.File(QStringLiteral("broken.psd"))), EInvalidGraphic);
    ASSERT_TRUE(folder.Write(QStringLiteral("notpsd.bmp"), "BM not a psd at all"));
    EXPECT_THROW(LoadSkinPicture(picture, folder.File(QStringLiteral("notpsd.bmp"))), EInvalidGraphic);
    // With neither the named file nor a substitute the failure is one of opening a file, and so
    // has a different exception type from damaged contents.
    EXPECT_THROW(LoadSkinPicture(picture, folder.File(QStringLiteral("nothing.bmp"))), EFileStreamError);
}

} // namespace
