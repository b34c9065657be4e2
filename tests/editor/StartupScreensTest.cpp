// The start-up screens (video, splash) and the about box, over the pictures and the clip the
// build draws into the program folder.
#include "editor/AboutForm.h"
#include "editor/FormFormEditor.h"
#include "editor/LogoForm.h"
#include "editor/StartupScreens.h"
#include "foundation/pictures/Psd.h"
#include "foundation/state/IniApp.h"
#include "foundation/state/TessaroGlobal.h"
#include "tests/editor/ProgramFixture.h"
#include "widgets/GraphicButton.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

// The FFmpeg library under the video backend keeps a few bytes of options per played clip, and
// fontconfig its font caches, until the process ends (the program-exit test ends a child process
// while they are held); the leak checker of the sanitizer builds is told so. One list serves the
// whole test program.
extern "C" const char *__lsan_default_suppressions() { return "leak:libavutil.so\nleak:libfontconfig.so\n"; }

namespace {

// The program folder the build assembles, with the generated pictures and clip, and the
// shipped text files as they stand in the repository.
const QString BuiltProgram = QStringLiteral(TESSARO_TEST_BINARY_DIR "/../Tessaro/");
const QString ShippedData = QStringLiteral(TESSARO_TEST_SOURCE_DIR "/../../data/");

QByteArray BuiltFile(const QString &name)
{
    QFile f(BuiltProgram + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Pixels of the window that are not black.
int LitPixels(const QImage &image, const QRect &area)
{
    int lit = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0)
                ++lit;
    return lit;
}

class StartupScreens : public TProgramFixture {
protected:
    void SetUp() override
    {
        TProgramFixture::SetUp();
        TTessaroGlobals &g = TessaroGlobals();
        g.Param.ProgramFolder = Program.Path();
        g.Param.InterfaceFolder = Program.File(QStringLiteral("Interf/"));
        QStringList captions;
        for (int i = 0; i <= 135; ++i)
            captions << QString();
        captions[130] = QStringLiteral("Tessaro");
        captions[131] = QStringLiteral("Tessaro version 1.0");
        captions[132] = QStringLiteral("Copyright (C) Zelvarine");
        g.CaptionList = captions;
    }
    void Install(const QString &name) { ASSERT_TRUE(Program.Write(name, BuiltFile(name))) << qPrintable(name); }
    void InstallShipped(const QString &name)
    {
        QFile f(ShippedData + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(name);
        ASSERT_TRUE(Program.Write(name, f.readAll()));
    }
};

TEST_F(StartupScreens, BuildDrawsEveryPicture)
{
    for (const char *name : {"Interf/logotipPanel.psd", "Interf/logotip.bmp", "Interf/splash.bmp", "logo.avi",
                             "Interf/ResInterf/cbar_enable.bmp", "Interf/ResInterf/tbar_disable.bmp", "Interf/ResInterf/cbar_bg.bmp"})
        EXPECT_GT(BuiltFile(QLatin1String(name)).size(), 1000) << name;
    QImage strip;
    LoadSkinPicture(strip, BuiltProgram + QStringLiteral("Interf/logotipPanel.psd"));
    EXPECT_EQ(strip.size(), QSize(3 * 143, 46));
    EXPECT_EQ(qAlpha(strip.pixel(0, 0)), 0);       // outside the badge: no hit
    EXPECT_EQ(qAlpha(strip.pixel(71, 23)), 255);   // on it
    EXPECT_EQ(LoadImageStrip(BuiltProgram + QStringLiteral("Interf/ResInterf/cbar_enable.bmp")).size(), 18u);
    EXPECT_EQ(LoadImageStrip(BuiltProgram + QStringLiteral("Interf/ResInterf/tbar_hot.bmp")).size(), 19u);
}

TEST_F(StartupScreens, WithoutVideoTheSplashShowsAtOnceForThreeTicks)
{
    Install(QStringLiteral("Interf/splash.bmp"));
    TAboutForm about(true);
    bool shownAtOnce = false;
    QImage grabbed;
    QTimer::singleShot(100, [&] {
        shownAtOnce = about.isVisible() && LogoForm() == nullptr;
        grabbed = about.grab().toImage();
    });
    const TStartupScreens shown = ShowStartupScreens(nullptr, about);
    EXPECT_FALSE(shown.VideoShown);
    EXPECT_EQ(shown.SplashTicks, 3);
    EXPECT_TRUE(shownAtOnce);
    // The splash picture fills the box, and no label is left over it.
    QImage splash;
    ASSERT_TRUE(LoadAnyPicture(splash, Program.File(QStringLiteral("Interf/splash.bmp"))));
    EXPECT_EQ(about.size(), splash.size());
    ASSERT_EQ(grabbed.size(), splash.size());
    for (const QPoint &at : {QPoint(5, 5), QPoint(splash.width() / 2, splash.height() / 3), QPoint(300, 100)})
        EXPECT_EQ(grabbed.pixel(at) & 0xFFFFFF, splash.pixel(at) & 0xFFFFFF) << at.x() << "," << at.y();
    EXPECT_FALSE(about.LabelProduct->isVisible());
}

TEST_F(StartupScreens, AKeyClosesTheSplashAtOnce)
{
    TAboutForm about(true);
    QTimer::singleShot(100, [&] { QTest::keyClick(&about, Qt::Key_Space); });
    const TStartupScreens shown = ShowStartupScreens(nullptr, about);
    EXPECT_EQ(shown.SplashTicks, 0);
    EXPECT_FALSE(about.isVisible());
}

TEST_F(StartupScreens, TheClipPlaysInTheMiddleOfABlackScreenThenTheSplashFollows)
{
    if (!VideoBackendAvailable())
        GTEST_SKIP() << "no video backend";
    Install(QStringLiteral("logo.avi"));
    TAboutForm about(true);
    // The screen is looked at every tenth of a second while the clip plays, and its brightest
    // picture kept: on a loaded machine the first frames can come late.
    QImage grabbed;
    QRect videoRect;
    int mostLit = -1;
    QTimer look;
    look.setInterval(100);
    QObject::connect(&look, &QTimer::timeout, [&] {
        TLogoForm *logo = LogoForm();
        if (!logo)
            return;
        const QImage now = logo->grab().toImage();
        const int lit = LitPixels(now, logo->VideoRect());
        if (lit > mostLit) {
            mostLit = lit;
            grabbed = now;
            videoRect = logo->VideoRect();
        }
    });
    look.start();
    const TStartupScreens shown = ShowStartupScreens(nullptr, about);
    look.stop();
    EXPECT_TRUE(shown.VideoShown);
    EXPECT_EQ(shown.SplashTicks, 3);
    EXPECT_EQ(LogoForm(), nullptr);
    ASSERT_FALSE(grabbed.isNull());
    EXPECT_EQ(videoRect.size(), QSize(640, 480));
    EXPECT_EQ(videoRect.topLeft(), QPoint((grabbed.width() - 640) / 2, (grabbed.height() - 480) / 2));
    EXPECT_GT(LitPixels(grabbed, videoRect), 2000);   // the cards and the glow of the clip
    if (videoRect.left() > 0) {
        EXPECT_EQ(LitPixels(grabbed, QRect(0, 0, videoRect.left(), grabbed.height())), 0);
    }
}

TEST_F(StartupScreens, AKeyStopsTheClipAndTheSplashFollows)
{
    if (!VideoBackendAvailable())
        GTEST_SKIP() << "no video backend";
    Install(QStringLiteral("logo.avi"));
    TAboutForm about(true);
    bool splashAfterKey = false;
    QTimer::singleShot(500, [&] {
        if (TLogoForm *logo = LogoForm())
            QTest::keyClick(logo, Qt::Key_Escape);
        QTimer::singleShot(300, [&] { splashAfterKey = LogoForm() == nullptr && about.isVisible(); });
    });
    const TStartupScreens shown = ShowStartupScreens(nullptr, about);
    EXPECT_TRUE(splashAfterKey);
    EXPECT_EQ(shown.SplashTicks, 3);
}

TEST_F(StartupScreens, AClipThatDoesNotPlayLeavesOnlyTheSplash)
{
    QByteArray broken = BuiltFile(QStringLiteral("logo.avi")).left(300);
    for (const QByteArray &clip : {QByteArray("not a video at all"), broken}) {
        Program.Write(QStringLiteral("logo.avi"), clip);
        TAboutForm about(true);
        const TStartupScreens shown = ShowStartupScreens(nullptr, about);
        EXPECT_FALSE(shown.VideoShown);
        EXPECT_EQ(shown.SplashTicks, 3);
        EXPECT_EQ(LogoForm(), nullptr);
    }
}

TEST_F(StartupScreens, AboutBoxLayoutFollowsThePictureAndTheCaptions)
{
    // The generated logo is narrow: the product name goes below it, in the middle.
    Install(QStringLiteral("Interf/logotip.bmp"));
    {
        TAboutForm about(false);
        about.show();
        ASSERT_FALSE(about.Picture().isNull());
        EXPECT_LE(about.Picture().width(), 350);
        EXPECT_EQ(about.Image1->pos(), QPoint(5, 10));
        EXPECT_FALSE(about.LabelProduct->isHidden());
        EXPECT_EQ(about.LabelProduct->text(), QStringLiteral("Tessaro"));
        EXPECT_EQ(about.LabelProduct->y(), std::max(about.Picture().height() + 30, 373 / 2));
        EXPECT_EQ(about.LabelProduct->x(), (517 - about.LabelProduct->width()) / 2);
        EXPECT_EQ(about.LabelNotice1->y(), about.LabelProduct->y() + 45);
        EXPECT_EQ(about.LabelNotice2->pos(), QPoint(about.LabelNotice1->x(), about.LabelNotice1->y() + 30));
        // The first notice is drawn on the box itself.
        const QImage shown = about.grab().toImage();
        EXPECT_GT(LitPixels(shown, about.LabelNotice1->geometry()), 0);
        about.close();
    }
    // 351 pixels wide: no product name; a white corner pixel makes the notices black.
    QImage wide(351, 60, QImage::Format_RGB32);
    wide.fill(Qt::white);
    ASSERT_TRUE(wide.save(Program.File(QStringLiteral("Interf/logotip.bmp")), "BMP"));
    {
        TAboutForm about(false);
        EXPECT_TRUE(about.LabelProduct->isHidden());
        EXPECT_EQ(about.Image1->pos(), QPoint(0, 0));
        EXPECT_EQ(about.LabelNotice2->pos(), QPoint(250, 50));
        EXPECT_EQ(about.LabelNotice1->y(), 30);
        EXPECT_EQ(about.LabelNotice2->palette().color(QPalette::WindowText), QColor(Qt::black));
    }
    // The registration line shows only when longer than 12 characters.
    for (const auto &[text, visible] : {std::pair{"123456789012", false}, std::pair{"1234567890123", true}}) {
        TessaroGlobals().CaptionList[133] = QLatin1String(text);
        TAboutForm about(false);
        EXPECT_EQ(!about.Labelsvidet->isHidden(), visible) << text;
        // Shown, it stands centred at the foot of the box, not in its corner.
        about.show();
        const QRect line = about.Labelsvidet->geometry();
        EXPECT_LE(std::abs(line.center().x() - about.width() / 2), 1) << text;
        EXPECT_GT(line.top(), about.height() / 2) << text;
        EXPECT_LE(line.bottom(), about.height()) << text;
        about.hide();
    }
}

TEST_F(StartupScreens, AMissingOrDamagedPictureLeavesTheBoxWithItsLabels)
{
    for (const QByteArray &bytes : {QByteArray(), QByteArray("BM\x10\0\0\0garbage", 13)}) {
        if (bytes.isEmpty())
            QFile::remove(Program.File(QStringLiteral("Interf/logotip.bmp")));
        else
            Program.Write(QStringLiteral("Interf/logotip.bmp"), bytes);
        Program.Write(QStringLiteral("Interf/splash.bmp"), bytes);
        TAboutForm about(true);
        const TStartupScreens shown = ShowStartupScreens(nullptr, about);
        EXPECT_EQ(shown.SplashTicks, 3);
        EXPECT_TRUE(about.Picture().isNull());
        EXPECT_EQ(about.size(), QSize(517, 373));
        EXPECT_EQ(about.LabelProduct->text(), QStringLiteral("Tessaro"));
    }
}

// The main window over the shipped interface files and the generated pictures: the bars draw
// their buttons from the strips, the logo button from its PSD strip, and a damaged strip leaves
// the window whole.
class SkinArtwork : public StartupScreens {
protected:
    void SetUp() override
    {
        StartupScreens::SetUp();
        for (const char *name : {"Interf/FEparam.Int", "Interf/FrameParam.ini", "Interf/dbparam.int", "Interf/inet.ini",
                                 "Interf/ResInterf/Application.cfg"})
            InstallShipped(QLatin1String(name));
        Install(QStringLiteral("Interf/logotipPanel.psd"));
        for (const char *strip : {"cbar_enable", "cbar_hot", "cbar_disable", "tbar_enable", "tbar_hot", "tbar_disable", "cbar_bg"})
            Install(QStringLiteral("Interf/ResInterf/%1.bmp").arg(QLatin1String(strip)));
    }
};

TEST_F(SkinArtwork, ButtonsDrawFromTheGeneratedStrips)
{
    const std::vector<QPixmap> cells = LoadImageStrip(Program.File(QStringLiteral("Interf/ResInterf/cbar_enable.bmp")));
    ASSERT_EQ(cells.size(), 18u);
    TFormFormEditor window(Program.Path());
    window.resize(1000, 700);
    QToolButton *gallery = window.Button(QStringLiteral("SBGallery"));
    ASSERT_NE(gallery, nullptr);
    EXPECT_EQ(window.ToolBarButtons->iconSize(), QSize(24, 24));
    const QImage icon = gallery->icon().pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage cell = cells[0].toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(icon, cell);
    // Grabbed: the gallery glyph's orange square shows on the button.
    const QImage shown = gallery->grab().toImage();
    int orange = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            orange += c.red() > 200 && c.green() > 140 && c.green() < 220 && c.blue() < 180;
        }
    EXPECT_GT(orange, 20);

    ASSERT_NE(window.LogoButton, nullptr);
    QImage strip;
    LoadSkinPicture(strip, Program.File(QStringLiteral("Interf/logotipPanel.psd")));
    const QImage logo = window.LogoButton->grab().toImage();
    const QRgb expected = strip.pixel(71, 23);
    const QRgb got = logo.pixel(71, 23);
    EXPECT_NEAR(qRed(got), qRed(expected), 3);
    EXPECT_NEAR(qGreen(got), qGreen(expected), 3);
    EXPECT_NEAR(qBlue(got), qBlue(expected), 3);
}

// The placing bar shares the edit bar's strip: a button with an edit-bar twin shows the twin's
// cell, the others the cells after the edit bar's; none shows a drawing tool.
TEST_F(SkinArtwork, ThePlacingBarShowsItsOwnCellsOfTheToolBarStrip)
{
    const std::vector<QPixmap> cells = LoadImageStrip(Program.File(QStringLiteral("Interf/ResInterf/tbar_enable.bmp")));
    ASSERT_EQ(cells.size(), 19u);
    TFormFormEditor window(Program.Path());
    window.resize(1000, 700);
    const auto iconOf = [&](const char *name) {
        QToolButton *button = window.Button(QLatin1String(name));
        return button ? button->icon().pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32) : QImage();
    };
    const std::pair<const char *, std::size_t> expected[] = {{"SBMakeCopy", 16}, {"DBButton", 17},   {"SBZoomIN1", 13},
                                                             {"SBZoomOut1", 14}, {"SBFitOnScreen", 18}, {"SBshowList2", 15}};
    for (const auto &[name, cell] : expected) {
        SCOPED_TRACE(name);
        EXPECT_EQ(iconOf(name), cells[cell].toImage().convertToFormat(QImage::Format_ARGB32));
    }
    EXPECT_EQ(iconOf("SBZoomIN"), iconOf("SBZoomIN1"));
    // Grabbed: the zoom button of the placing bar looks as the edit bar's, the copies button
    // unlike the arrow tool that it showed when each bar counted its cells from the first.
    const auto grabOf = [&](const char *name) {
        QToolButton *button = window.Button(QLatin1String(name));
        return button ? button->grab().toImage().convertToFormat(QImage::Format_RGB32) : QImage();
    };
    window.ToolBarPlacing->grab();   // lays the bar out
    window.toolbarEdit->grab();
    const QImage zoomPlacing = grabOf("SBZoomIN1"), zoomEdit = grabOf("SBZoomIN");
    ASSERT_FALSE(zoomPlacing.isNull());
    ASSERT_EQ(zoomPlacing.size(), zoomEdit.size());
    EXPECT_EQ(zoomPlacing, zoomEdit);
    const QImage copies = grabOf("SBMakeCopy"), arrow = grabOf("ArrowButton");
    ASSERT_EQ(copies.size(), arrow.size());
    EXPECT_NE(copies, arrow);
}

TEST_F(SkinArtwork, ADamagedStripLeavesTheBarsWithoutPictures)
{
    Program.Write(QStringLiteral("Interf/ResInterf/cbar_enable.bmp"), BuiltFile(QStringLiteral("Interf/ResInterf/cbar_enable.bmp")).left(60));
    QFile::remove(Program.File(QStringLiteral("Interf/ResInterf/tbar_enable.bmp")));
    TFormFormEditor window(Program.Path());
    EXPECT_FALSE(TessaroGlobals().SetupFailed);
    ASSERT_NE(window.Button(QStringLiteral("SBGallery")), nullptr);
    EXPECT_FALSE(window.Button(QStringLiteral("SBGallery"))->grab().isNull());
    EXPECT_TRUE(window.Button(QStringLiteral("ArrowButton"))->icon().isNull());
    window.Action(QStringLiteral("ExitMI"))->trigger();
}

} // namespace

namespace {

TEST_F(SkinArtwork, TheAboutCommandShowsTheBoxWithABorder)
{
    Install(QStringLiteral("Interf/logotip.bmp"));
    TFormFormEditor window(Program.Path());
    QImage logo;
    ASSERT_TRUE(LoadAnyPicture(logo, Program.File(QStringLiteral("Interf/logotip.bmp"))));
    bool framed = false;
    QImage shown;
    QString product;
    QTimer::singleShot(0, [&] {
        auto *about = qobject_cast<TAboutForm *>(QApplication::activeModalWidget());
        ASSERT_NE(about, nullptr);
        framed = !(about->windowFlags() & Qt::FramelessWindowHint);
        shown = about->grab().toImage();
        product = about->LabelProduct->text();
        QTest::keyClick(about, Qt::Key_Return);   // any key closes it
    });
    window.Action(QStringLiteral("AboutMI"))->trigger();
    EXPECT_TRUE(framed);
    EXPECT_FALSE(product.isEmpty());
    ASSERT_EQ(shown.size(), QSize(517, 373));
    // The logo at (5, 10), the box's blue elsewhere.
    EXPECT_EQ(shown.pixel(5 + 60, 10 + 20) & 0xFFFFFF, logo.pixel(60, 20) & 0xFFFFFF);
    EXPECT_EQ(shown.pixel(500, 360) & 0xFFFFFF, 0x0065CAu);
    EXPECT_EQ(AboutForm(), nullptr);
}

} // namespace

namespace {

// The first show of the main window runs the splash on its timer and frees it afterwards.
TEST_F(SkinArtwork, TheFirstShowOfTheMainWindowShowsTheSplash)
{
    Install(QStringLiteral("Interf/splash.bmp"));
    TFormFormEditor window(Program.Path());
    bool splashUp = false;
    QSize splashSize;
    QTimer::singleShot(200, [&] {
        TAboutForm *about = AboutForm();
        splashUp = about && about->isVisible() && about->Splash();
        if (about)
            splashSize = about->size();
    });
    window.show();
    EXPECT_TRUE(splashUp);
    EXPECT_EQ(splashSize, QSize(480, 300));   // the splash picture's size
    EXPECT_EQ(AboutForm(), nullptr);
    EXPECT_EQ(LogoForm(), nullptr);
    EXPECT_TRUE(window.isVisible());
    window.Action(QStringLiteral("ExitMI"))->trigger();
}

} // namespace
