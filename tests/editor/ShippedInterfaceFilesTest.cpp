// The interface files the program ships with (data/Interf), read by the program's own readers
// from a copy of the program folder: numbered texts, the main window's texts, the options of
// main_info, the colour skin and the internet links.
#include "editor/FormFormEditor.h"
#include "editor/ProgramStart.h"
#include "exchange/InetCommands.h"
#include "foundation/state/IniApp.h"
#include "foundation/state/TessaroGlobal.h"
#include "foundation/state/TextLists.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/SettingsStore.h"
#include "platform/rt/WorkFolder.h"
#include "platform/ui/ShellOpen.h"
#include "tests/common/TestSupport.h"
#include "tests/editor/ProgramFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QRegularExpression>

namespace {

// Checks that the shipped texts, options, colours and links really reach the running program. The
// fixture copies the shipped folder into a test program folder, and only then builds the main
// window, which takes its texts and settings from that copy. The tests then compare the window and
// the global state with values read afresh from the same copy, so rewording a text or changing a
// colour mostly needs no change here, while a missing or misnumbered entry fails. A few
// expectations are fixed in the code, such as particular message numbers and the row count.
const QString ShippedInterf = QStringLiteral(TESSARO_TEST_SOURCE_DIR "/../../data/Interf/");

// Copies files only, so an empty subfolder is not recreated. The target path is built by plain
// concatenation, so `to` must end with a slash. A source that is missing or has no files yields
// true with nothing copied.
bool CopyFolder(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // The path relative to `from` keeps the subfolders: ResInterf/Application.cfg lands in
        // ResInterf under the target.
        const QString target = to + QDir(from).relativeFilePath(source);
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QFile::copy does not overwrite, so a file already at the target ends the copy with
        // false.
        if (!QFile::copy(source, target))
            return false;
    }
    return true;
}

// The numbered lines of a text-list kind as the file's author numbered them: number -> value.
std::map<int, QString> NumberedLines(const QString &path, const char *keyword)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    // The value runs to the first semicolon and what follows is ignored: "mess49: Close?; note"
    // gives 49 -> "Close?". A line without a semicolon does not match, and for a repeated number
    // the last line wins.
    const QRegularExpression line(QStringLiteral("^%1(\\d+):\\s*([^;]*);").arg(QLatin1String(keyword)));
    std::map<int, QString> numbered;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        // Trimming also removes the carriage return left by splitting at the line feed, and lets
        // an indented line match the anchored pattern.
        const auto match = line.match(QString::fromUtf8(raw).trimmed());
        if (match.hasMatch())
            numbered[match.captured(1).toInt()] = match.captured(2).trimmed();
    }
    return numbered;
}

class ShippedFiles : public TProgramFixture {
protected:
    void SetUp() override
    {
        // Checked first because CopyFolder reports success for a missing source folder.
        ASSERT_TRUE(QFileInfo(ShippedInterf + QStringLiteral("FEparam.Int")).isFile()) << qPrintable(ShippedInterf);
        // The copy must come before the window is constructed, as the tests expect its texts and
        // options to be loaded by then.
        ASSERT_TRUE(CopyFolder(ShippedInterf, Program.File(QStringLiteral("Interf/"))));
        TProgramFixture::SetUp();
        Window = std::make_unique<TFormFormEditor>(Program.Path());
    }
    void TearDown() override
    {
        // The window goes before the base fixture is torn down, the reverse of SetUp. A test may
        // already have released it; resetting an empty pointer does nothing.
        Window.reset();
        TProgramFixture::TearDown();
    }
    QString Interf(const char *name) const { return Program.File(QStringLiteral("Interf/")) + QLatin1String(name); }

    std::unique_ptr<TFormFormEditor> Window;
};

TEST_F(ShippedFiles, StartWithoutAQuestion)
{
    EXPECT_FALSE(TessaroGlobals().SetupFailed);
    EXPECT_TRUE(Dialogs.Questions().empty());
}

TEST_F(ShippedFiles, MessagesAndCaptionsKeepTheirNumbers)
{
    // Numbering is by order of appearance only; the numbers written in the file must agree.
    for (const auto &[kind, list] : {std::pair{"mess", &TessaroGlobals().MessageList},
                                     std::pair{"caption", &TessaroGlobals().CaptionList}}) {
        // An empty map would let the loop below pass without comparing anything, hence the
        // assertion after it.
        const auto numbered = NumberedLines(Interf("FEparam.Int"), kind);
        ASSERT_FALSE(numbered.empty()) << kind;
        // With lines numbered 1 and 3, the second takes position 2, so looking up 3 does not give
        // its text and the gap shows up here.
        for (const auto &[n, value] : numbered)
            EXPECT_EQ(GetLangString(*list, n), value) << kind << n;
    }
    EXPECT_EQ(MessageText(0), QString());
    // The close question is a question, and the texts the program names by number exist.
    EXPECT_TRUE(MessageText(49).endsWith(u'?')) << qPrintable(MessageText(49));
    for (int n : {49, 51, 67, 73, 82, 90, 92, 103})
        EXPECT_FALSE(MessageText(n).isEmpty()) << n;
    EXPECT_FALSE(CaptionText(130).isEmpty());
    EXPECT_FALSE(CaptionText(222).isEmpty());
}

TEST_F(ShippedFiles, MainWindowTextsComeFromTheFile)
{
    // Every row of the main window's table has its own line in the file.
    const TIniFile language(Interf("FEparam.Int"));
    const int base = FormFormEditorTextBase();
    for (int row = 0; row < 132; ++row) {
        // `base` is where the main window's rows begin in the shared table, so the loop covers
        // entries base to base + 131.
        const TIniAppEntry &entry = LangStore()->Entries()[std::size_t(base + row)];
        EXPECT_TRUE(language.ValueExists(entry.Section, entry.Ident)) << qPrintable(entry.Ident);
    }
    EXPECT_EQ(Window->Action(QStringLiteral("FileMI"))->text(), language.ReadString("formformeditor", "MenuFile"));
    EXPECT_EQ(Window->PlacingModeButton->text(), language.ReadString("formformeditor", "MenuPrintPreview"));
    EXPECT_EQ(Window->Action(QStringLiteral("SBZoomIN"))->toolTip(), language.ReadString("formformeditor", "HintZoomIn"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), CaptionText(130));
    EXPECT_EQ(TessaroGlobals().CalendarRegionName, language.ReadString("formformeditor", "ButtonCalendar"));
    EXPECT_EQ(Window->Action(QStringLiteral("MergeObjectsMI"))->text(), QStringLiteral("Merge Objects"));
}

TEST_F(ShippedFiles, OptionsOfMainInfo)
{
    const TIniFile options(Interf("FrameParam.ini"));
    // A missing key reads as -1, which the "== 1" checks below treat as off and the "!= 0" checks
    // as on.
    const auto option = [&](const char *key) { return options.ReadInteger("main_info", key, -1); };
    const TTessaroGlobals &g = TessaroGlobals();
    EXPECT_EQ(Window->FixContourOffered, option("ShowFixContour") == 1);
    // Contours are free only when the choice is offered and not preset: ShowFixContour 1 with
    // BfixContour 0 gives 0, while ShowFixContour 0 gives 1 whatever BfixContour says.
    EXPECT_EQ(g.ContoursFixed, option("BfixContour") == 1 || option("ShowFixContour") != 1 ? 1 : 0);
    EXPECT_EQ(Window->Action(QStringLiteral("InternetMI"))->isVisible(), option("InternetMIVisible") == 1);
    EXPECT_EQ(Window->Action(QStringLiteral("GalleryMI"))->isVisible(), option("workwithggallery") == 1);
    EXPECT_EQ(Window->Action(QStringLiteral("CalendarButton"))->property("Tag").toInt(), option("showcalendar"));
    EXPECT_EQ(Window->DisplayUnit, DisplayUnitFromOption(option("unit")));
    EXPECT_EQ(Window->Action(QStringLiteral("DownLoadMI"))->isVisible(), option("showdownload") != 0);
    EXPECT_EQ(option("showdownload"), 1);   // the template download works: it is shipped switched on
    EXPECT_EQ(Window->StartWithStartScreen, option("showqvmanager") != 0);
    EXPECT_EQ(g.Param.IndentXMm, option("indentx"));
    EXPECT_EQ(g.Param.IndentYMm, option("indenty"));
    // Keeps the indent comparisons from being satisfied by zeros alone.
    EXPECT_GT(g.Param.IndentXMm, 0);
    EXPECT_EQ(g.Param.IndentXPx(), MmToDesignPixels(g.Param.IndentXMm));

    // Every partition of the gallery names its folder.
    TPartitionList partitions;
    LoadPartitionList(partitions);
    EXPECT_GE(partitions.size(), 6u);
    for (const TPartitionEntry &p : partitions)
        EXPECT_FALSE(p.Info->Folder.isEmpty()) << qPrintable(p.Name);
    // The loop above uses non-fatal expectations, so a failing entry still reaches this release.
    FreePartitionList(partitions);
}

TEST_F(ShippedFiles, SkinColoursApply)
{
    const TIniFile skin(Interf("ResInterf/Application.cfg"));
    // Windows colour values: red in the low byte.
    const auto colour = [&](const char *key) {
        const int v = skin.ReadInteger("main", key, -1);
        // A missing key gives -1, which would decode to white and look like a real colour. The
        // check is non-fatal because a fatal assertion cannot be used in a lambda that returns a
        // value.
        EXPECT_GE(v, 0) << key;
        // For example, 0x0000FF gives pure red and 0xFF0000 pure blue.
        return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
    };
    EXPECT_EQ(Window->palette().color(QPalette::Window), colour("Form_Color"));
    EXPECT_EQ(Window->StatusPanel->palette().color(QPalette::Window), colour("Form_Color"));
    // QColor::name() gives lower-case "#rrggbb", so the style sheet must spell its colours in that
    // form.
    EXPECT_TRUE(Window->ToolBarMenu->styleSheet().contains(colour("Menu_Color").name())) << qPrintable(Window->ToolBarMenu->styleSheet());
    EXPECT_TRUE(Window->ToolBarMenu->styleSheet().contains(colour("Menu_FontColor").name()));
    EXPECT_TRUE(Window->toolpanelEdit->styleSheet().contains(colour("TBar_Color").name()));
    EXPECT_TRUE(Window->ToolBarButtons->styleSheet().contains(colour("CBar_FontColor").name()));
    EXPECT_EQ(Window->PanelToolBarButtons->height(), skin.ReadInteger("main", "CBar_Size", 47));
}

// A big button under the mouse keeps the bar's background, so its caption stays readable.
TEST_F(ShippedFiles, BigButtonUnderTheMouseKeepsItsCaptionReadable)
{
    Window->MarkStarted();
    Window->resize(1000, 720);
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    QToolButton *button = qobject_cast<QToolButton *>(Window->ToolBarButtons->widgetForAction(Window->Action(QStringLiteral("SBOpen"))));
    ASSERT_TRUE(button && button->isVisible() && button->isEnabled());
    // The button drawn as the pointer entering it leaves it (the offscreen platform does not
    // always pass the entering on when an earlier window had the pointer).
    QTest::mouseMove(Window->windowHandle(), button->mapTo(Window.get(), button->rect().center()));
    button->setAttribute(Qt::WA_UnderMouse, true);
    const QImage image = button->grab().toImage();
    // The commonest colour of the caption's half, against the caption's colour.
    std::map<QRgb, int> counts;
    // Only the lower half is counted, where the caption stands; its letters cover fewer pixels
    // than the ground behind them, so the commonest colour is the background.
    for (int y = image.height() / 2; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) & 0xFFFFFF];
    const QRgb background = std::max_element(counts.begin(), counts.end(), [](const auto &a, const auto &b) {
                                return a.second < b.second;
                            })->first;
    const int v = TIniFile(Interf("ResInterf/Application.cfg")).ReadInteger("main", "CBar_FontColor", -1);
    ASSERT_GE(v, 0);
    const QColor caption(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
    const QColor ground = QColor::fromRgb(background);
    // Lightness runs from 0 to 255: a white caption on mid grey (128) differs by 127 and passes,
    // on light grey (200) by 55 and fails.
    EXPECT_GT(std::abs(ground.lightness() - caption.lightness()), 100)
        << "background " << ground.name().toStdString() << " under caption " << caption.name().toStdString();
}

TEST_F(ShippedFiles, InternetLinks)
{
    for (const char *key : {"root", "download", "faq", "website.url", "moregames.url", "tellafriend.url", "subscribe.url"})
        EXPECT_TRUE(IsOpenableLink(ReadHomeSite(QLatin1String(key), QString()))) << key;
    InetOpenHomeSite();
    // Comparing the whole list also fails if a second link is opened.
    EXPECT_EQ(Opened, QStringList{ReadHomeSite(QStringLiteral("root"), QString())});
    // Nothing opens when the program ends.
    Opened.clear();
    // Released here rather than in TearDown, so that links opened while the window is destroyed
    // can still be checked.
    Window.reset();
    EXPECT_TRUE(Opened.isEmpty());
}

TEST_F(ShippedFiles, PictureFilterAndDatabaseTexts)
{
    QString filter;
    ASSERT_TRUE(SetPictureDialogFilter(filter));
    EXPECT_TRUE(filter.contains(QStringLiteral("|*.bmp;*.jpg;")));
    QStringList messages, captions;
    ASSERT_TRUE(ReadTextLists(Interf("dbparam.int"), messages, captions));
    EXPECT_GT(messages.size(), 1);
}

} // namespace
