// Text layers through tessaro-devtool edit-steps: a text placed by a click of the text tool
// whose dialog takes the step's keys, its keys file, the same text replayed as a script step,
// and the layered save.
#include "tests/devtool/EditStepsRun.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// Red bold text at 40 points with a blue shadow 5 pixels down, placed by a click at (10, 10).
const QString TextKeys = QStringLiteral("s1=Hi\nrows=1\nm_textSize=40\nm_textColor=255\nfsBold=true\n"
                                        "m_shadowParVisible=true\nm_shadowParDist=5\nm_shadowParColor=16711680\n");

// The limits take solid ink only: pure red passes, while an edge pixel half blended with white,
// (255, 128, 128), fails on green. Colour keys hold red in the low byte, so m_textColor=255 is
// this red and 16711680 (0xFF0000) is the shadow's blue.
bool IsText(QRgb P) { return qRed(P) > 230 && qGreen(P) < 30 && qBlue(P) < 30; }
// The shadow at alpha 200 over white.
bool IsShadow(QRgb P) { return qBlue(P) > 230 && qRed(P) < 90 && qRed(P) > 30 && qGreen(P) < 90; }

// Unites the 1 x 1 squares of the pixels that pass Test, so its corners are the outermost matches;
// an image without a match gives an empty rectangle.
QRect BoxOf(const QImage &Image, bool (*Test)(QRgb))
{
    QRect Box;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            if (Test(Image.pixel(X, Y)))
                Box |= QRect(X, Y, 1, 1);
    return Box;
}

// The rectangle of the report line "INDEX ID KIND LEFT TOP RIGHT BOTTOM ...".
QRect ListedRect(const QString &Line)
{
    // LEFT is field 3. Both corners count as inside, so LEFT 10 and RIGHT 19 make a width of 10.
    // An empty line splits into a single field and gives a null rectangle.
    const QStringList F = Line.split(u' ');
    return F.size() < 7 ? QRect() : QRect(QPoint(F[3].toInt(), F[4].toInt()), QPoint(F[5].toInt(), F[6].toInt()));
}

QStringList KeysFile(const TEditStepsRun &R, int Index)
{
    QFile F(R.LayersFolder + QStringLiteral("/layer%1.keys").arg(Index));
    // A layer without a readable keys file gives an empty list, as the test expects of layer 0.
    if (!F.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(F.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

// The second click is answered with cancel: its step must still be reported, yet add no layer and
// no ink.
TEST(DevtoolEditStepsText, AClickedTextShowsWithItsShadowAndReplaysFromItsKeys)
{
    TTempFolder Folder;
    const QString In = MakeStepsPicture(Folder, 200, 100, 0xFFFFFFFF);
    const TEditStepsRun R = RunEditSteps(Folder, In,
                                         QStringLiteral("[text]\nTool=ActionText\n") + TextKeys +
                                             QStringLiteral("Events=down 10 10;up 10 10\n"
                                                            "[cancelled]\nTool=ActionText\ns1=No\nrows=1\nAnswer=cancel\n"
                                                            "Events=down 120 70;up 120 70\n"));
    ASSERT_EQ(R.Run.Status, 0) << R.Run.Err.toStdString();
    EXPECT_EQ(R.Line("STEP text"), "STEP text 1 1");
    EXPECT_EQ(R.Line("STEP cancelled"), "STEP cancelled 1 1");
    const QString Listed = R.Line("1 ");
    ASSERT_TRUE(Listed.endsWith(" 1 100 Hi")) << Listed.toStdString();
    EXPECT_TRUE(R.Line("2 ").isEmpty());
    const QRect LayerRect = ListedRect(Listed);

    const QImage Out = R.Picture();
    const QRect Text = BoxOf(Out, IsText), Shadow = BoxOf(Out, IsShadow);
    ASSERT_FALSE(Text.isEmpty());
    ASSERT_FALSE(Shadow.isEmpty());
    EXPECT_TRUE(LayerRect.contains(Text));
    EXPECT_TRUE(LayerRect.contains(Shadow));
    // m_shadowParDist=5 shifts the shadow straight down, so the bottoms differ by 5 and the left
    // edges agree; the one pixel allows for blended edges that miss the colour limits.
    EXPECT_NEAR(Shadow.bottom(), Text.bottom() + 5, 1);
    EXPECT_NEAR(Shadow.left(), Text.left(), 1);
    // Nothing where the cancelled text would have gone.
    EXPECT_TRUE((Text | Shadow).bottom() < 70);

    const QStringList Keys = KeysFile(R, 1);
    // Each key given to the dialog must come back in the same spelling; the order is not checked.
    for (const QString &Line : TextKeys.split(u'\n', Qt::SkipEmptyParts))
        EXPECT_TRUE(Keys.contains(Line)) << Line.toStdString();
    EXPECT_TRUE(Keys.contains("name=Hi"));
    EXPECT_TRUE(KeysFile(R, 0).isEmpty());

    // Those keys as a script step of the text tool give the same picture.
    TTempFolder Again;
    // RunEditSteps uses fixed names for the steps file and the layers folder, so a second folder
    // keeps the first run's files out of the replay.
    const QString In2 = MakeStepsPicture(Again, 200, 100, 0xFFFFFFFF);
    // There are no Tool or Events lines here, so the place of the text has to come out of the
    // saved keys as well.
    const TEditStepsRun Replay = RunEditSteps(
        Again, In2, QStringLiteral("[replay]\nActionType=0\nActionName=TTextObject\nm_operation=0\n") + Keys.join(u'\n') + u'\n');
    ASSERT_EQ(Replay.Run.Status, 0) << Replay.Run.Err.toStdString();
    EXPECT_EQ(ListedRect(Replay.Line("1 ")), LayerRect);
    EXPECT_EQ(Replay.Picture(), Out);
}

TEST(DevtoolEditStepsText, TheLayeredSaveHoldsTheRenderedText)
{
    if (QStandardPaths::findExecutable("convert").isEmpty())
        GTEST_SKIP() << "ImageMagick is not installed";
    TTempFolder Folder;
    const QString In = MakeStepsPicture(Folder, 200, 100, 0xFFFFFFFF);
    const QString Steps = QStringLiteral("[text]\nTool=ActionText\n") + TextKeys + QStringLiteral("Events=down 10 10;up 10 10\n");
    const TEditStepsRun Png = RunEditSteps(Folder, In, Steps);
    ASSERT_EQ(Png.Run.Status, 0) << Png.Run.Err.toStdString();
    // Both runs share steps.ini and the layers folder, but out.png survives this one because
    // RunEditSteps removes only its own output name; Png.Picture() below relies on that.
    const TEditStepsRun Psd = RunEditSteps(Folder, In, Steps, QStringLiteral("out.psd"));
    ASSERT_EQ(Psd.Run.Status, 0) << Psd.Run.Err.toStdString();

    QProcess Identify;
    Identify.start("identify", {"-format", "%[label]|%w|%h\n", Psd.Out});
    ASSERT_TRUE(Identify.waitForFinished(60000));
    const QStringList Frames = QString::fromUtf8(Identify.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // ImageMagick lists the merged picture of a PSD first and its layers after it, so frame 0 is
    // the composite and frame 2 the text.
    ASSERT_EQ(Frames.size(), 3);
    const QRect LayerRect = ListedRect(Psd.Line("1 "));
    EXPECT_EQ(Frames[2], QStringLiteral("Hi|%1|%2").arg(LayerRect.width()).arg(LayerRect.height()));

    const QString Composite = Folder.File("composite.png");
    QProcess Convert;
    Convert.start("convert", {Psd.Out + "[0]", Composite});
    ASSERT_TRUE(Convert.waitForFinished(60000));
    const QImage Flat = QImage(Composite).convertToFormat(QImage::Format_ARGB32);
    const QImage Out = Png.Picture();
    ASSERT_EQ(Flat.size(), Out.size());
    int Differ = 0;
    for (int Y = 0; Y < Out.height(); ++Y)
        for (int X = 0; X < Out.width(); ++X) {
            const QRgb A = Flat.pixel(X, Y), B = Out.pixel(X, Y);
            // A pixel counts once however many channels are off. A difference of 1 passes as
            // rounding, and alpha is not compared.
            Differ += std::abs(qRed(A) - qRed(B)) > 1 || std::abs(qGreen(A) - qGreen(B)) > 1 || std::abs(qBlue(A) - qBlue(B)) > 1;
        }
    EXPECT_EQ(Differ, 0);
}

// Three refusals: a value that is no number, a misspelt key, and 1000000000, which fits an int but
// is not accepted for rows.
TEST(DevtoolEditStepsText, BadTextKeysStopThePlaying)
{
    const struct {
        const char *Steps;
        const char *Reason;
    } Cases[] = {
        {"[bad]\nTool=ActionText\nm_textSize=abc\nEvents=down 5 5;up 5 5\n", "bad: 'abc' is not a valid value for m_textSize"},
        {"[bad]\nTool=ActionText\nm_textSise=20\nEvents=down 5 5;up 5 5\n", "bad: unknown name \"m_textSise\""},
        {"[bad]\nTool=ActionText\nrows=1000000000\ns1=a\nEvents=down 5 5;up 5 5\n",
         "bad: '1000000000' is not a valid value for rows"},
    };
    for (const auto &Case : Cases) {
        TTempFolder Folder;
        const QString In = MakeStepsPicture(Folder, 40, 30, 0xFFFFFFFF);
        const TEditStepsRun R = RunEditSteps(Folder, In, QString::fromLatin1(Case.Steps));
        EXPECT_EQ(R.Run.Status, 1) << Case.Steps;
        EXPECT_TRUE(R.Run.Err.contains(QLatin1String(Case.Reason))) << R.Run.Err.toStdString();
    }
}

TEST(DevtoolEditStepsText, TheMoverCarriesTheText)
{
    TTempFolder Folder;
    const QString In = MakeStepsPicture(Folder, 200, 100, 0xFFFFFFFF);
    const QString Text = QStringLiteral("[text]\nTool=ActionText\n") + TextKeys + QStringLiteral("Events=down 10 10;up 10 10\n");
    const TEditStepsRun Still = RunEditSteps(Folder, In, Text);
    ASSERT_EQ(Still.Run.Status, 0) << Still.Run.Err.toStdString();
    // Each run writes its own files.
    TTempFolder Other;
    const QString In2 = MakeStepsPicture(Other, 200, 100, 0xFFFFFFFF);
    // The drag runs from (15, 15) to (35, 25), a shift of (20, 10). The points between are
    // positions, not distances to add up, so they must not lengthen it.
    const TEditStepsRun Moved = RunEditSteps(
        Other, In2, Text + QStringLiteral("[move]\nTool=ActionMover\nEvents=down 15 15;move 25 20;move 35 25;up 35 25\n"));
    ASSERT_EQ(Moved.Run.Status, 0) << Moved.Run.Err.toStdString();
    EXPECT_EQ(ListedRect(Moved.Line("1 ")), ListedRect(Still.Line("1 ")).translated(20, 10));
    const QRect Before = BoxOf(Still.Picture(), IsText), After = BoxOf(Moved.Picture(), IsText);
    ASSERT_FALSE(Before.isEmpty());
    EXPECT_EQ(After, Before.translated(20, 10));
    // Only the layer's place may change: its own picture has to stay the same pixel for pixel.
    EXPECT_EQ(Moved.Layer(1), Still.Layer(1));
}
