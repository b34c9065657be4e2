/*
 * Drives the help window through the free functions that show topics, files and quick topics, and
 * checks which page it shows, where it stands and what is handed to the desktop. The fixture
 * builds a help folder inside a temporary folder, points Param.HelpFolder at it, replaces the
 * desktop by a list and creates one TFormHelp for those functions to work on. The tests write
 * their pages, ask for a topic, file or link, and compare CurrentFile() with the canonical path of
 * the expected file. Pages that must be told apart on screen differ in background colour, so one
 * pixel identifies them. A derived fixture adds a compiled help file, and its test is skipped when
 * none can be made.
 */
#include "widgets/FormHelp.h"

#include "foundation/state/TessaroGlobal.h"
#include "platform/ui/ChmFile.h"
#include "platform/ui/ShellOpen.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray Page(const QString &body, const QString &background = QStringLiteral("#ffffff"))
{
    // The two-argument arg() fills both places in one pass, so a "%1" or "%2" inside the body
    // would stay as text.
    return QStringLiteral("<html><body bgcolor=\"%1\">%2</body></html>").arg(background, body).toUtf8();
}

// Topic windows are placed relative to this width, so the tests compute the expected left edge
// instead of assuming a screen size.
int ScreenWidth() { return QGuiApplication::primaryScreen()->geometry().width(); }

// A program folder with a help folder, the help window, and a desktop that only records.
class FormHelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The globals outlive a test, so options such as QuickTopic set by an earlier one have to
        // go before the folder is filled in.
        ResetTessaroGlobals();
        QDir(Program.Path()).mkpath(QStringLiteral("help"));
        // The closing slash matters: the tests build full names by appending the file name
        // directly to HelpFolder.
        TessaroGlobals().Param.HelpFolder = Program.Path() + QStringLiteral("help/");
        // The handler captures this and appends to Opened, so the scope must not outlive the
        // fixture. Returning true answers for every address that it was opened.
        Previous = std::make_unique<TShellOpenScope>([this](const QUrl &url) {
            Opened.append(url.toString());
            return true;
        });
        // This is the page that unknown topics fall back to, so it exists in every test of the
        // fixture. No topics.ini is written here; tests that need one write their own.
        Write(QStringLiteral("formEditor.htm"), Page(QStringLiteral("editor")));
        Help = std::make_unique<TFormHelp>();
    }
    void TearDown() override
    {
        // The window goes first, while the recorder and the help folder setting it may still use
        // are in place; the globals are reset last.
        Help.reset();
        Previous.reset();
        ResetTessaroGlobals();
    }
    // A failed ASSERT leaves only this helper, not the calling test, which then runs on with the
    // failure recorded.
    void Write(const QString &name, const QByteArray &bytes) { ASSERT_TRUE(Program.Write(QStringLiteral("help/") + name, bytes)); }
    // canonicalFilePath() resolves links and gives an empty string for a file that does not exist.
    // A page must therefore be written before its name is asked for, or the expected value would
    // equal the empty CurrentFile() of a window without a page.
    QString HelpFile(const QString &name) const { return QFileInfo(TessaroGlobals().Param.HelpFolder + name).canonicalFilePath(); }
    QString Shown() const { return Help->CurrentFile(); }

    TTempFolder Program;
    // Holds files that really exist but lie outside the help folder, so a refusal cannot be
    // explained by a missing file.
    TTempFolder Outside;
    // Addresses passed to the desktop, in order of arrival.
    QStringList Opened;
    std::unique_ptr<TShellOpenScope> Previous;
    std::unique_ptr<TFormHelp> Help;
};

TEST_F(FormHelpTest, TopicsAreLookedUpByTheirFirstFieldAndUnknownTopicsShowTheEditorPage)
{
    Write(QStringLiteral("page one.htm"), Page(QStringLiteral("one")));
    Write(QStringLiteral("two.htm"), Page(QStringLiteral("two")));
    ASSERT_TRUE(Outside.Write(QStringLiteral("secret.htm"), Page(QStringLiteral("secret"))));
    // The file name is the part of the value before the first semicolon, with the blanks around it
    // removed: "   page one.htm   ; the first page; more" gives "page one.htm", whose inner blank
    // stays. The lines without an equals sign, without a name or with control bytes must not
    // disturb the entries around them.
    Write(QStringLiteral("topics.ini"),
          "[HELP TOPICS]\n"
          "spaced=   page one.htm   ; the first page; more\n"
          "plain=two.htm\n"
          "a line without an equals sign\n"
          "=nameless.htm\n"
          "empty=\n"
          "missing=nothere.htm;gone\n"
          "escape=../../" + QFileInfo(Outside.Path()).fileName().toUtf8() + "/secret.htm;out\n"
          "garbage=\x01\x02;\xff\n");
    const struct {
        const char *Topic;
        QString Expected;
    } cases[] = {
        {"spaced", HelpFile(QStringLiteral("page one.htm"))},
        {"plain", HelpFile(QStringLiteral("two.htm"))},
        {"unlisted", HelpFile(QStringLiteral("formEditor.htm"))},
        {"SPACED", HelpFile(QStringLiteral("page one.htm"))},  // names without regard to case
    };
    // Each expected page differs from the one before it (page one, two, the editor page, page
    // one), so a call that did nothing would be noticed.
    for (const auto &c : cases) {
        ShowHelpTopic(QLatin1String(c.Topic));
        EXPECT_EQ(Shown(), c.Expected) << c.Topic;
    }
    // Topics whose file is missing, empty or outside the help folder leave the page as it was.
    for (const char *topic : {"missing", "empty", "escape", "garbage"}) {
        // Puts a known page in the window before each bad topic, so that the check can tell "left
        // alone" from "replaced by the editor page".
        ShowHelpTopic(QStringLiteral("plain"));
        ShowHelpTopic(QLatin1String(topic));
        EXPECT_EQ(Shown(), HelpFile(QStringLiteral("two.htm"))) << topic;
    }
    // With true the first argument is itself the file field, not a topic to look up. It is trimmed
    // in the same way; looked up as a topic it would be unlisted and give the editor page.
    ShowHelpTopic(QStringLiteral(" page one.htm "), true);
    EXPECT_EQ(Shown(), HelpFile(QStringLiteral("page one.htm")));
}

TEST_F(FormHelpTest, WithoutTopicsFileOrWindowNothingBreaks)
{
    // SetUp writes only formEditor.htm, so there is no topics.ini yet.
    EXPECT_FALSE(HelpTopicsExist());
    ShowHelpTopic(QStringLiteral("anything"));  // no topics.ini: the editor page
    EXPECT_EQ(Shown(), HelpFile(QStringLiteral("formEditor.htm")));
    // Destroying the window also clears what FormHelp() returns. The calls below then have no
    // window to work on and must simply return.
    Help.reset();
    EXPECT_EQ(FormHelp(), nullptr);
    ShowHelpTopic(QStringLiteral("anything"));
    ShowHelpFile(TessaroGlobals().Param.HelpFolder + QStringLiteral("formEditor.htm"), QRect(0, 0, 10, 10));
    // Switched on so that the next call gets past the option check and really meets the missing
    // window.
    TessaroGlobals().Param.QuickTopic = 1;
    ShowQuickStartHelp();
}

TEST_F(FormHelpTest, MissingHelpFileShowsNothing)
{
    // The window must stay hidden although a valid rectangle is given: a page that cannot be found
    // neither shows the window nor becomes the current file.
    ShowHelpFile(TessaroGlobals().Param.HelpFolder + QStringLiteral("none.htm"), QRect(5, 5, 200, 200));
    EXPECT_TRUE(Help->isHidden());
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(FormHelpTest, TopicWindowStandsAtTheRightEdgeAndTheShownPageIsNotReadAgain)
{
    ShowHelpTopic(QStringLiteral("x"));
    EXPECT_TRUE(Help->isVisible());
    // The left edge is the screen width less the window's 500 and a gap of 5. On a screen 1920
    // wide the window starts at 1415 and ends 5 pixels short of the edge.
    EXPECT_EQ(Help->geometry(), QRect(ScreenWidth() - 505, 20, 500, 500));
    // Taken before the second request, because the counter is the only sign of whether the page
    // was read again.
    const int loads = Help->HTMLViewer->PagesLoaded();
    Help->hide();
    Help->move(3, 3);
    // The name differs from the shown page only in case and must still count as the same page.
    // Skipping the load must not skip the rest: the hidden, moved window has to reappear in the
    // new rectangle.
    ShowHelpFile(TessaroGlobals().Param.HelpFolder + QStringLiteral("FORMEDITOR.HTM"), QRect(40, 50, 300, 310));
    EXPECT_EQ(Help->HTMLViewer->PagesLoaded(), loads);
    EXPECT_TRUE(Help->isVisible());
    EXPECT_EQ(Help->geometry(), QRect(40, 50, 300, 310));
}

TEST_F(FormHelpTest, QuickStartIsShownOncePerRunAndOnlyWhenAskedFor)
{
    Write(QStringLiteral("1_2_3.htm"), Page(QStringLiteral("quick")));
    ShowQuickStartHelp();
    EXPECT_TRUE(Help->isHidden());  // the option is off

    TessaroGlobals().Param.QuickTopic = 1;
    ShowQuickStartHelp();  // the start screen
    EXPECT_TRUE(Help->isVisible());
    EXPECT_EQ(Shown(), HelpFile(QStringLiteral("1_2_3.htm")));
    // A smaller window with the same gap of 5 at the right: 380 + 5 = 385.
    EXPECT_EQ(Help->geometry(), QRect(ScreenWidth() - 385, 20, 380, 400));
    // Showing the page switches the option off, which is what makes the second call below do
    // nothing.
    EXPECT_EQ(TessaroGlobals().Param.QuickTopic, 0);
    Help->hide();
    ShowQuickStartHelp();  // the gallery, later in the same run
    EXPECT_TRUE(Help->isHidden());
}

TEST_F(FormHelpTest, QuickTopicsShowOnlyWithTheOptionAndOnlyTheyAreHiddenAsQuickTopics)
{
    Write(QStringLiteral("zoom.htm"), Page(QStringLiteral("zoom")));
    // "missing" is listed but its file is not written; it serves below as a quick topic that fails
    // to show.
    Write(QStringLiteral("topics.ini"), "[HELP TOPICS]\nzoom=zoom.htm;Zoom\nmissing=nothere.htm\n");
    ShowQuickTopic(QStringLiteral("zoom"));
    EXPECT_TRUE(Help->isHidden());  // the option is off
    EXPECT_TRUE(Shown().isEmpty());

    TessaroGlobals().Param.QuickTopic = 1;
    ShowQuickTopic(QStringLiteral("zoom"));
    EXPECT_TRUE(Help->isVisible());
    EXPECT_EQ(Shown(), HelpFile(QStringLiteral("zoom.htm")));
    EXPECT_EQ(Help->geometry(), QRect(ScreenWidth() - 505, 20, 500, 500));
    // Hides the window because the page in it was shown as a quick topic.
    HideQuickTopic();
    EXPECT_TRUE(Help->isHidden());

    // A page the user asked for is no quick topic and stays; a quick topic that cannot be
    // shown leaves it so.
    ShowHelpTopic(QStringLiteral("zoom"));
    // The failed request must not mark the window as holding a quick topic, or the next call would
    // hide a page the user had opened.
    ShowQuickTopic(QStringLiteral("missing"));
    HideQuickTopic();
    EXPECT_TRUE(Help->isVisible());
    // The same page asked for as a quick topic counts as one again.
    ShowQuickTopic(QStringLiteral("zoom"));
    // The mark follows the latest successful request, even when that request names the page
    // already in the window.
    HideQuickTopic();
    EXPECT_TRUE(Help->isHidden());
}

TEST_F(FormHelpTest, DamagedQuickStartChmFallsBackToThePageOpenedByTheDesktop)
{
    // Begins with the real CHM signature "ITSF", so a look at the first four bytes would accept
    // it; the damage shows only when the rest is read.
    Write(QStringLiteral("1_2_3.chm"), "ITSF but not really a compiled help file");
    Write(QStringLiteral("1_2_3.htm"), Page(QStringLiteral("quick")));
    TessaroGlobals().Param.QuickTopic = 1;
    ShowQuickStartHelp();
    EXPECT_TRUE(Help->isHidden());
    // Exactly one address, that of the .htm page beside the damaged file, while the help window
    // itself stays hidden.
    EXPECT_EQ(Opened, QStringList{QUrl::fromLocalFile(HelpFile(QStringLiteral("1_2_3.htm"))).toString()});
}

TEST_F(FormHelpTest, LinksGoToTheDesktopOnlyForWebAndMailAndNeverLeaveTheHelpFolder)
{
    Write(QStringLiteral("one.htm"), Page(QStringLiteral("one")));
    Write(QStringLiteral("sub/two.htm"), Page(QStringLiteral("two")));
    ASSERT_TRUE(Outside.Write(QStringLiteral("secret.htm"), Page(QStringLiteral("secret"))));
    // The link's own name lies inside the help folder and only its target lies outside, so the
    // refusal has to rest on the resolved path.
    ASSERT_TRUE(QFile::link(Outside.Path() + QStringLiteral("secret.htm"), TessaroGlobals().Param.HelpFolder + QStringLiteral("link.htm")));
    const QString one = HelpFile(QStringLiteral("one.htm"));
    // Relative links are resolved against one.htm, the page shown before each click. The scheme is
    // compared as a whole and without regard to case, so "HTTPS" goes to the desktop but "xhttp"
    // is refused. "#top" stays on the same page and still counts as handled by the viewer.
    const struct {
        QString Link;
        THelpLinkRoute Route;
        QString ShownAfter;
    } cases[] = {
        {QStringLiteral("http://www.example.com/a"), hlDesktop, one},
        {QStringLiteral("HTTPS://www.example.com/b"), hlDesktop, one},
        {QStringLiteral("mailto:help@example.com"), hlDesktop, one},
        {QStringLiteral("sub/two.htm"), hlViewer, HelpFile(QStringLiteral("sub/two.htm"))},
        {QStringLiteral("#top"), hlViewer, one},
        {QUrl::fromLocalFile(HelpFile(QStringLiteral("sub/two.htm"))).toString(), hlViewer, HelpFile(QStringLiteral("sub/two.htm"))},
        {QUrl::fromLocalFile(Outside.Path() + QStringLiteral("secret.htm")).toString(), hlRefused, one},
        {QStringLiteral("file:///etc/passwd"), hlRefused, one},
        {QStringLiteral("../") + QFileInfo(Outside.Path()).fileName() + QStringLiteral("/secret.htm"), hlRefused, one},
        {QStringLiteral("link.htm"), hlRefused, one},
        {QStringLiteral("nothere.htm"), hlRefused, one},
        {QStringLiteral("javascript:alert(1)"), hlRefused, one},
        {QStringLiteral("ftp://example.com/x.htm"), hlRefused, one},
        {QStringLiteral("xhttp://example.com/"), hlRefused, one},
    };
    for (const auto &c : cases) {
        Opened.clear();
        // Returns to one.htm, since a case that followed a link would otherwise change the base of
        // the next relative link.
        ShowHelpFile(one, QRect(0, 0, 300, 300));
        ASSERT_EQ(Shown(), one);
        EXPECT_EQ(Help->HTMLViewerHotSpotClick(QUrl(c.Link)), c.Route) << c.Link.toStdString();
        EXPECT_EQ(Shown(), c.ShownAfter) << c.Link.toStdString();
        // A refused link must do nothing at all: it may not fall through to the desktop, just as a
        // link followed in the viewer may not.
        if (c.Route == hlDesktop)
            EXPECT_EQ(Opened.size(), 1) << c.Link.toStdString();
        else
            EXPECT_TRUE(Opened.isEmpty()) << c.Link.toStdString();
    }
}

TEST_F(FormHelpTest, PicturesOutsideTheHelpFolderAreNotRead)
{
    ASSERT_TRUE(Outside.Write(QStringLiteral("secret.htm"), "secret"));
    // No page is shown in this test, so the root that limits reading is set by hand.
    Help->HTMLViewer->SetRootFolder(TessaroGlobals().Param.HelpFolder);
    // Shows that reading inside the root works; otherwise a viewer that refused everything would
    // pass the loop below.
    EXPECT_FALSE(Help->HTMLViewer->ReadInside(QUrl::fromLocalFile(HelpFile(QStringLiteral("formEditor.htm")))).isNull());
    for (const QUrl &url : {QUrl::fromLocalFile(Outside.Path() + QStringLiteral("secret.htm")), QUrl(QStringLiteral("file:///etc/passwd")),
                            QUrl(QStringLiteral("qrc:/x.png")), QUrl(QStringLiteral("http://example.com/a.png")),
                            QUrl(QStringLiteral("chm:/etc/x.chm/a.htm"))})
        EXPECT_TRUE(Help->HTMLViewer->ReadInside(url).isNull()) << url.toString().toStdString();
}

TEST_F(FormHelpTest, ClickedLinkAndBackspaceNavigateTheShownPages)
{
    // The large type gives the link a wide area for the search below, and the red background tells
    // this page from the blue one.
    Write(QStringLiteral("one.htm"), Page(QStringLiteral("<p style=\"font-size:40pt\"><a href=\"two.htm\">TWO TWO TWO</a></p>"),
                                         QStringLiteral("#ff0000")));
    Write(QStringLiteral("two.htm"), Page(QStringLiteral("two"), QStringLiteral("#0000ff")));
    ShowHelpFile(HelpFile(QStringLiteral("one.htm")), QRect(0, 0, 374, 451));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Help.get()));
    QWidget *viewport = Help->HTMLViewer->viewport();
    // Five pixels in from the bottom right corner, away from the short text at the top left, so
    // the pixel shows the page's background.
    const auto pixelNearCorner = [&] { return viewport->grab().toImage().pixelColor(viewport->width() - 5, viewport->height() - 5); };
    EXPECT_EQ(pixelNearCorner(), QColor(Qt::red));

    // Where the link lands depends on the fonts, so it is searched for in steps of 4 pixels; a
    // negative x means not found yet and ends both loops once replaced.
    QPoint onLink(-1, -1);
    for (int y = 2; y < 150 && onLink.x() < 0; y += 4)
        for (int x = 2; x < 300 && onLink.x() < 0; x += 4)
            if (!Help->HTMLViewer->anchorAt(QPoint(x, y)).isEmpty())
                onLink = QPoint(x, y);
    ASSERT_GE(onLink.x(), 0);
    // The click goes to the viewport, the child widget that receives mouse events in a Qt scroll
    // area.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, onLink);
    EXPECT_EQ(Shown(), HelpFile(QStringLiteral("two.htm")));
    EXPECT_EQ(pixelNearCorner(), QColor(Qt::blue));

    QTest::keyClick(Help->HTMLViewer, Qt::Key_Backspace);
    EXPECT_EQ(Shown(), HelpFile(QStringLiteral("one.htm")));
    EXPECT_EQ(pixelNearCorner(), QColor(Qt::red));
    // one.htm was the first page shown, so the history is empty and the key must leave it in
    // place.
    QTest::keyClick(Help->HTMLViewer, Qt::Key_Backspace);  // nothing further back
    EXPECT_EQ(Shown(), HelpFile(QStringLiteral("one.htm")));
}

TEST_F(FormHelpTest, HistoryKeepsTheLastFiftyPages)
{
    Write(QStringLiteral("a.htm"), Page(QStringLiteral("a")));
    Write(QStringLiteral("b.htm"), Page(QStringLiteral("b")));
    // The two pages alternate, so no step asks for the page already shown, and sixty steps overrun
    // the limit.
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(Help->HTMLViewer->Navigate(QUrl::fromLocalFile(HelpFile(i % 2 ? QStringLiteral("a.htm") : QStringLiteral("b.htm")))));
    EXPECT_EQ(Help->HTMLViewer->HistoryCount(), THelpViewer::MaxHistory);
    // Back() returns false once nothing is left, so the count shows that the stored entries can
    // really be walked, not only that their number is right.
    int back = 0;
    while (Help->HTMLViewer->Back())
        ++back;
    EXPECT_EQ(back, THelpViewer::MaxHistory);
}

// A compiled help file made with the CHM compiler when the machine has one.
class ChmHelpTest : public FormHelpTest {
protected:
    // Builds a two-page project in its own folder and copies only the finished file into the help
    // folder. Returns false when the compiler is not found, does not finish within 30 seconds,
    // reports an error, or the copy fails.
    bool MakeChm(const QString &name)
    {
        const QString compiler = QStandardPaths::findExecutable(QStringLiteral("chmcmd"));
        if (compiler.isEmpty())
            return false;
        TTempFolder project;
        project.Write(QStringLiteral("start.htm"), Page(QStringLiteral("<a href=\"sub/two.htm\">two</a>"), QStringLiteral("#00ff00")));
        project.Write(QStringLiteral("sub/two.htm"), Page(QStringLiteral("<a href=\"../start.htm\">start</a>"), QStringLiteral("#ff00ff")));
        // The name after "Compiled file" must match the one copied below, and "Default topic" is
        // the page the test expects first.
        project.Write(QStringLiteral("p.hhp"), "[OPTIONS]\nCompiled file=out.chm\nDefault topic=start.htm\nTitle=Test\n\n[FILES]\nstart.htm\nsub/two.htm\n");
        QProcess process;
        process.setWorkingDirectory(project.Path());
        process.start(compiler, {QStringLiteral("p.hhp")});
        if (!process.waitForFinished(30000) || process.exitCode() != 0)
            return false;
        return QFile::copy(project.Path() + QStringLiteral("out.chm"), TessaroGlobals().Param.HelpFolder + name);
    }
};

TEST_F(ChmHelpTest, CompiledHelpShowsItsPagesAndFollowsItsLinks)
{
    if (!MakeChm(QStringLiteral("1_2_3.chm")))
        GTEST_SKIP() << "no CHM compiler on this machine";
    TChmFile chm(TessaroGlobals().Param.HelpFolder + QStringLiteral("1_2_3.chm"));
    ASSERT_TRUE(chm.IsOpen());
    EXPECT_EQ(chm.DefaultTopic(), QStringLiteral("/start.htm"));
    // A path that climbs out of the archive's root gives no data, although start.htm itself
    // exists.
    EXPECT_TRUE(chm.Read(QStringLiteral("/../start.htm")).isNull());

    TessaroGlobals().Param.QuickTopic = 1;
    ShowQuickStartHelp();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Help.get()));
    // For a compiled file the current file is the .chm path followed by the page's path inside it.
    EXPECT_TRUE(Shown().endsWith(QStringLiteral("1_2_3.chm/start.htm")));
    QWidget *viewport = Help->HTMLViewer->viewport();
    EXPECT_EQ(viewport->grab().toImage().pixelColor(viewport->width() - 5, viewport->height() - 5), QColor(Qt::green));
    EXPECT_TRUE(Opened.isEmpty());

    EXPECT_EQ(Help->HTMLViewerHotSpotClick(QUrl(QStringLiteral("sub/two.htm"))), hlViewer);
    EXPECT_TRUE(Shown().endsWith(QStringLiteral("1_2_3.chm/sub/two.htm")));
    // Relative to sub/two.htm the first ".." reaches the archive's root and the second would climb
    // above it.
    EXPECT_EQ(Help->HTMLViewerHotSpotClick(QUrl(QStringLiteral("../../x.htm"))), hlRefused);
    const int loads = Help->HTMLViewer->PagesLoaded();
    // The window holds sub/two.htm rather than the default topic, and asking for the .chm still
    // causes no load: the comparison is with the file, not the page.
    ShowHelpFile(TessaroGlobals().Param.HelpFolder + QStringLiteral("1_2_3.chm"), QRect(0, 0, 300, 300));
    EXPECT_EQ(Help->HTMLViewer->PagesLoaded(), loads);  // the file is already shown
}

} // namespace
