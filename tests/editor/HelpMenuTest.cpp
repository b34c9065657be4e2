// The help window as the main window creates it, with the help pages the program ships.
#include "editor/FormFormEditor.h"
#include "foundation/state/IniApp.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/IniFile.h"
#include "tests/editor/ProgramFixture.h"
#include "widgets/FormHelp.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Tests the help window from two sides: through a real main window built over the fixture's
// program folder, and by comparing the shipped topic list and page links with the files on disk.
// The fixture writes small interface files and copies the help pages before a test constructs its
// window. The second test opens no window and reads the source tree directly, not the copies.
const QString ShippedHelp = QStringLiteral(TESSARO_TEST_SOURCE_DIR "/../../data/help/");

class HelpMenu : public TProgramFixture {
protected:
    void SetUp() override
    {
        TProgramFixture::SetUp();
        Program.Write(QStringLiteral("Interf/FEparam.Int"), "mess1: Tessaro - ;\n[formformeditor]\n");
        Program.Write(QStringLiteral("Interf/dbparam.int"), "mess1: db;\n");
        Program.Write(QStringLiteral("Interf/FrameParam.ini"), "[main_info]\n");
        QDir().mkpath(Program.Path() + QStringLiteral("help"));
        // The listing is flat: a page put into a subfolder of the help folder would not reach the
        // program folder.
        for (const QString &name : QDir(ShippedHelp).entryList(QDir::Files))
            QFile::copy(ShippedHelp + name, Program.Path() + QStringLiteral("help/") + name);
    }
};

TEST_F(HelpMenu, HelpEntryShowsTheSheetPageWithoutADesignInTheProgramWideHelpWindow)
{
    TFormFormEditor window(Program.Path());
    TFormHelp *help = FormHelp();
    ASSERT_NE(help, nullptr);
    // As a child of the window on the stack, the help window is deleted with it, so the pointer is
    // valid until the end of this test.
    EXPECT_EQ(help->parentWidget(), &window);
    EXPECT_TRUE(help->isHidden());
    window.Action(QStringLiteral("HelpTessaroMI"))->trigger();
    // Showing is asynchronous, so the page is checked after the window system has really exposed
    // the window; a timeout ends the test here.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    // Without a design the window counts as placing: the "Printpreview" entry of the topics.
    EXPECT_TRUE(help->CurrentFile().endsWith(QStringLiteral("/help/printpreview.htm")));
    EXPECT_TRUE(help->HTMLViewer->toPlainText().contains(QStringLiteral("Placing items on the sheet")));
    // The menu text carries the mnemonic mark "&", which the title must not show, so it is taken
    // out before comparing.
    EXPECT_EQ(help->windowTitle(), window.Action(QStringLiteral("HelpTessaroMI"))->text().remove(QLatin1Char('&')));
    // Closing hides the help window but does not destroy it, which is why the pointer can still be
    // asked.
    window.CloseDocument();
    EXPECT_TRUE(help->isHidden());
}

TEST_F(HelpMenu, EveryShippedTopicHasItsPageAndEveryPageLinkStaysInTheHelpFolder)
{
    const TIniFile topics(ShippedHelp + QStringLiteral("topics.ini"));
    QStringList names;
    topics.ReadSection(QStringLiteral("HELP TOPICS"), names);
    // This loop catches a key missing from the list; the next one catches a listed key whose page
    // is missing. Neither covers the other.
    for (const char *needed : {"opening_work", "newdesign", "bytemplate", "contents", "printpreview", "edit_mode", "objectprop",
                               "zoom", "editproject", "movetool", "shapebut", "textbut", "imagebut", "printprev",
                               "imagewin", "textwin", "makecopy"})
        EXPECT_TRUE(names.contains(QLatin1String(needed))) << needed;
    for (const QString &name : names) {
        // The page is the first field of a semicolon-separated value: "a.htm; b" gives "a.htm".
        const QString page = topics.ReadString(QStringLiteral("HELP TOPICS"), name).section(QLatin1Char(';'), 0, 0).trimmed();
        EXPECT_TRUE(QFile::exists(ShippedHelp + page)) << name.toStdString();
    }
    // The whole quoted target is looked up as a file name, so an anchor such as "a.htm#part" or a
    // web address would fail: pages must link by plain file name.
    const QRegularExpression href(QStringLiteral("href=\"([^\"]+)\""));
    for (const QString &file : QDir(ShippedHelp).entryList({QStringLiteral("*.htm")}, QDir::Files)) {
        QFile f(ShippedHelp + file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = href.globalMatch(text); m.hasNext();) {
            const QString link = m.next().captured(1);
            EXPECT_TRUE(QFile::exists(ShippedHelp + link)) << file.toStdString() << " -> " << link.toStdString();
        }
    }
    // Named directly, so that losing one of these pages is noticed even if no topic and no link
    // mentions it.
    EXPECT_TRUE(QFile::exists(ShippedHelp + QStringLiteral("1_2_3.htm")));
    EXPECT_TRUE(QFile::exists(ShippedHelp + QStringLiteral("formEditor.htm")));
}

} // namespace
