// Program start: the screen check, the folder setup from the program folder and the
// settings store, the options of main_info, and the main window's close sequence.
#include "document/form/WorkForm.h"
#include "editor/FormFormEditor.h"
#include "editor/ProgramStart.h"
#include "exchange/InetCommands.h"
#include "foundation/state/IniApp.h"
#include "foundation/state/TessaroGlobal.h"
#include "foundation/state/TextLists.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/SettingsStore.h"
#include "platform/rt/WorkFolder.h"
#include "platform/ui/ShellOpen.h"
#include "printing/FormAskPrintBackSide.h"
#include "tests/common/TestSupport.h"
#include "tests/editor/ProgramFixture.h"
#include "widgets/GraphicButton.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Both keys are the RegistryKey prefix stored in SetUp plus a subkey, so a new prefix has to be
// changed in all three places, or the HDPath checks read other keys than the folder setup writes.
const QString CategoryKey = QStringLiteral("\\Software\\Zelvarine\\tessaro lumendrax\\Category");
const QString DatabaseKey = QStringLiteral("\\Software\\Zelvarine\\tessaro lumendrax\\DataBase Editor");

// A program folder of our own, a private settings store and work folder, scripted dialogs
// and a shell that only records.
class Startup : public TProgramFixture {
protected:
    // The base fixture goes first; the registry prefix and the three interface files are then laid
    // over what it has set up, so a test body starts with a folder that passes the setup.
    void SetUp() override
    {
        TProgramFixture::SetUp();
        TessaroGlobals().Param.RegistryKey = QStringLiteral("\\Software\\Zelvarine\\tessaro lumendrax\\");
        WriteProgramFolder("");
    }

    // Rewrites all three interface files, so a test can call it again to bring back a deleted file
    // or to change the options before it builds the next window. A test that needs its own
    // FEparam.Int has to write it after this call, as CloseSequence does.
    void WriteProgramFolder(const QByteArray &mainInfo)
    {
        // Numbered messages come first, then the section of window texts; MenuFile is the text
        // that later tests look for, or expect to miss, on the action FileMI.
        Program.Write(QStringLiteral("Interf/FEparam.Int"),
                      "mess1: Tessaro - ;\nmess2: two;\n[formformeditor]\nMenuFile=Datei\n");
        Program.Write(QStringLiteral("Interf/dbparam.int"), "mess1: db;\n");
        // The options land directly below the section header, so mainInfo brings its own line
        // ends; an empty value leaves the section present but without options.
        Program.Write(QStringLiteral("Interf/FrameParam.ini"), "[main_info]\n" + mainInfo);
    }
    // The tests append names such as "design/" directly to this, so the path has to end with a
    // slash.
    QString Root() const { return Program.Path(); }
};

// A text's index is the base of its table plus its row, for example 42 + 0 for the first print
// text. The bases depend on registration order and table lengths: a row added to an early table,
// or two units swapped, moves the texts of the tables behind it.
TEST_F(Startup, UnitTablesTakeTheirBaseIndexesInStartOrder)
{
    // Set up fresh by the fixture: the six tables in the order the units start.
    EXPECT_EQ(IniFileExTextBase(), 0);
    EXPECT_EQ(FormAskPrintBackSideTextBase(), 42);
    EXPECT_EQ(FormFormEditorTextBase(), 54);
    EXPECT_EQ(LangGetString(1), QStringLiteral("None"));        // OpenPict, row 0
    EXPECT_EQ(LangGetString(22), QStringLiteral("File \"%s\" can not be saved."));  // BitmapSmart, row 0
    EXPECT_EQ(LangGetString(42), QStringLiteral("When first side of page is printed, press OK!"));
}

// Both limits are inclusive, so 800x600 with 16 bits passes while one pixel or one bit less fails.
// The last case, 640x480 with 8 bits, breaks both rules and must give the size text alone, which
// fixes the size check as the first one.
TEST_F(Startup, ScreenCheck)
{
    // A null Text means that the screen is accepted and no box may appear.
    struct TCase {
        TScreenInfo Screen;
        const char *Text;
    };
    // The texts as the user has always read them, one carriage return between the sentences.
    const char *const tooSmall = "Screen resolution must be 800-600 or higher.\rProgram terminated.";
    const char *const tooFewColours = "Color depth must be 16 bits (high color) or higher.\rProgram terminated.";
    const TCase cases[] = {
        {{800, 600, 16}, nullptr},
        {{1280, 1024, 24}, nullptr},
        {{799, 600, 32}, tooSmall},
        {{800, 599, 32}, tooSmall},
        {{800, 600, 15}, tooFewColours},
        {{640, 480, 8}, tooSmall},
    };
    for (const TCase &c : cases) {
        // Drops the questions of the case before; otherwise the count of one below would add up
        // over the table.
        Dialogs.Clear();
        if (c.Text)
            Dialogs.QueueAnswer(IDOK);
        // The result must be true exactly when no text is expected, so one comparison covers
        // accepted and refused screens.
        EXPECT_EQ(CheckScreen(c.Screen), c.Text == nullptr) << c.Screen.Width << "x" << c.Screen.Depth;
        if (c.Text) {
            ASSERT_EQ(Dialogs.Questions().size(), 1u);
            EXPECT_EQ(Dialogs.Questions()[0].Text, QString::fromUtf8(c.Text));
            EXPECT_EQ(Dialogs.Questions()[0].Icon, MB_ICONERROR);
            EXPECT_EQ(Dialogs.Questions()[0].Buttons, MB_OK);
            EXPECT_EQ(Dialogs.Questions()[0].Title, QString());
        } else {
            EXPECT_TRUE(Dialogs.Questions().empty());
        }
    }
}

TEST_F(Startup, TooSmallScreenEndsWithoutAWindow)
{
    Dialogs.QueueAnswer(IDOK);
    bool ran = false;
    // One pixel short in width is enough to refuse. The end code is 0 here too, so only the flag
    // set in the callback tells a refused start from a normal one.
    EXPECT_EQ(TessaroMain({799, 600, 16}, Root(), [&](TFormFormEditor &) { ran = true; }), 0);
    EXPECT_FALSE(ran);
}

TEST_F(Startup, StartsOnTheSmallestScreenAndEndsCleanly)
{
    bool ran = false;
    // The callback is handed the finished window and takes the place of the normal run, so the
    // checks inside see the program between its setup and its end.
    EXPECT_EQ(TessaroMain({800, 600, 16}, Root(), [&](TFormFormEditor &w) {
                  ran = true;
                  EXPECT_FALSE(TessaroGlobals().SetupFailed);
                  EXPECT_EQ(w.Action(QStringLiteral("FileMI"))->text(), QStringLiteral("Datei"));
                  // No design is open at this point, so the close is allowed without a question;
                  // the empty question list below confirms it.
                  EXPECT_TRUE(w.FormCloseQuery());
              }),
              0);
    // Without this check the test would also pass if the callback, and with it the expectations
    // inside, had never been run.
    EXPECT_TRUE(ran);
    EXPECT_TRUE(Dialogs.Questions().empty());
    EXPECT_EQ(LangStore(), nullptr);  // the store went with the end of the program
}

// With nothing stored, both paths fall back to folders below the program folder, and the defaults
// are written to the store as well as created on disk. The alternative template folder and option
// file, not named in the options, read "-" instead of an empty text.
TEST_F(Startup, FirstRunCreatesBothKeysAndFolders)
{
    ASSERT_TRUE(SetupProgramFolders(Root()));
    const TTessaroGlobals &g = TessaroGlobals();
    EXPECT_EQ(g.DesignFolder, Root() + QStringLiteral("design/"));
    EXPECT_EQ(g.DatabaseFolder, Root() + QStringLiteral("DataBase/"));
    EXPECT_EQ(SettingsStore().ReadString(CategoryKey, QStringLiteral("HDPath")), Root() + QStringLiteral("design/"));
    EXPECT_EQ(SettingsStore().ReadString(DatabaseKey, QStringLiteral("HDPath")), Root() + QStringLiteral("DataBase/"));
    EXPECT_TRUE(QFileInfo(Root() + QStringLiteral("design")).isDir());
    // Checking the subfolder covers its parent too, since Image can't exist without DataBase.
    EXPECT_TRUE(QFileInfo(Root() + QStringLiteral("DataBase/Image")).isDir());
    EXPECT_EQ(g.Param.InterfaceFolder, Root() + QStringLiteral("Interf/"));
    EXPECT_EQ(g.Param.SkinFolder, Root() + QStringLiteral("Interf/ResInterf/"));
    EXPECT_EQ(g.TemplateFolder, Root() + QStringLiteral("readyforms/"));
    EXPECT_EQ(g.AltTemplateFolder, QStringLiteral("-"));
    EXPECT_EQ(g.AltOptionFile, QStringLiteral("-"));
    // The work folder is expected below the fixture's private home, not in the program folder with
    // the others.
    EXPECT_TRUE(g.Param.WorkFolder.startsWith(Home.Path()));
    EXPECT_TRUE(QFileInfo(g.Param.WorkFolder).isDir());
}

TEST_F(Startup, StoredFoldersAreRepaired)
{
    // The folder is only named here, not created, so the isDir check below shows that the setup
    // made it.
    const QString kept = Home.File(QStringLiteral("my designs/"));
    SettingsStore().WriteString(CategoryKey, QStringLiteral("HDPath"), kept);
    // Three blanks stand for a value that is present but blank, which must be treated like a
    // missing one.
    SettingsStore().WriteString(DatabaseKey, QStringLiteral("HDPath"), QStringLiteral("   "));
    ASSERT_TRUE(SetupProgramFolders(Root()));
    // A non-blank value naming a missing folder: the folder is made, the value kept.
    EXPECT_EQ(TessaroGlobals().DesignFolder, kept);
    EXPECT_TRUE(QFileInfo(kept).isDir());
    EXPECT_EQ(SettingsStore().ReadString(CategoryKey, QStringLiteral("HDPath")), kept);
    // A blank value is replaced by the default and written back.
    EXPECT_EQ(TessaroGlobals().DatabaseFolder, Root() + QStringLiteral("DataBase/"));
    EXPECT_EQ(SettingsStore().ReadString(DatabaseKey, QStringLiteral("HDPath")), Root() + QStringLiteral("DataBase/"));
    EXPECT_TRUE(QFileInfo(Root() + QStringLiteral("DataBase/Image")).isDir());
}

// A failed setup still builds the window and runs the callback; the failure is carried by
// SetupFailed. The close must then be allowed, or the program could not end.
TEST_F(Startup, MissingInterfaceFileIsReportedOnceAndTheProgramEnds)
{
    QFile::remove(Program.File(QStringLiteral("Interf/dbparam.int")));
    Dialogs.QueueAnswer(IDOK);
    bool ran = false;
    EXPECT_EQ(TessaroMain({1024, 768, 32}, Root(), [&](TFormFormEditor &w) {
                  ran = true;
                  EXPECT_TRUE(TessaroGlobals().SetupFailed);
                  EXPECT_TRUE(w.FormCloseQuery());
              }),
              0);
    EXPECT_TRUE(ran);
    // One missing file gives one box in the whole run, although both the setup and the window's
    // start take place in it.
    ASSERT_EQ(Dialogs.Questions().size(), 1u);
    EXPECT_EQ(Dialogs.Questions()[0].Text, QStringLiteral("Can not find all interface files"));
    // The files are checked before the folders are made, so a failed setup leaves no design folder
    // behind.
    EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("design")));
}

// Counts the show events of the object it watches.
class TShowCounter : public QObject {
public:
    int Shows = 0;
    // Returning false passes the event on to the watched object; returning true would swallow it,
    // and the window would no longer behave as it does without the counter.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++Shows;
        return false;
    }
};

// Counts show events instead of asking isVisible afterwards, because a window shown briefly and
// hidden again would otherwise go unnoticed.
TEST_F(Startup, FailedSetupEndsWithoutShowingTheWindow)
{
    QFile::remove(Program.File(QStringLiteral("Interf/FEparam.Int")));
    Dialogs.QueueAnswer(IDOK);
    // Declared outside the callback so that it outlives the window it watches and can still be
    // read after TessaroMain has returned.
    TShowCounter counter;
    EXPECT_EQ(TessaroMain({1024, 768, 32}, Root(), [&](TFormFormEditor &w) {
                  w.installEventFilter(&counter);
                  RunMainWindow(w);
              }),
              0);
    EXPECT_EQ(counter.Shows, 0);
    EXPECT_EQ(Dialogs.Questions().size(), 1u);
}

TEST_F(Startup, ShownWindowClosesItselfAfterAFailedSetupAndOnExit)
{
    QFile::remove(Program.File(QStringLiteral("Interf/FrameParam.ini")));
    Dialogs.QueueAnswer(IDOK);
    {
        // The block destroys this window before the second one is built, so that the two don't
        // share the program's global state at the same time.
        TFormFormEditor failed(Root());
        failed.show();
        // Nothing here asks the window to close: after show() it only gets two rounds of the event
        // loop and must be hidden by then.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_FALSE(failed.isVisible());
    }
    // Restores the deleted FrameParam.ini, so the second window starts from a complete folder and
    // has to stay open.
    WriteProgramFolder("");
    TFormFormEditor window(Root());
    window.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    // No events are processed between the trigger and the checks, so Exit has to hide the window
    // within the call itself.
    window.Action(QStringLiteral("ExitMI"))->trigger();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.WindowWasHidden);
}

TEST_F(Startup, LanguageFileTextsReachTheWindow)
{
    QByteArray captions;
    // Writes 131 captions, 0 to 130, each with its own number as text, so a shifted index shows at
    // once: caption 0 must read c0, and the display name must come from the last one, c130.
    for (int i = 0; i <= 130; ++i)
        captions += "caption" + QByteArray::number(i) + ": c" + QByteArray::number(i) + ";\n";
    Program.Write(QStringLiteral("Interf/FEparam.Int"),
                  captions + "[formformeditor]\nButtonExit=Exit\nButtonPrint=Print\nHintZoomIn=Closer\n"
                             "MenuPrintPreview=Sheet\nButtonCalendar=Kalender\n");
    TFormFormEditor window(Root());
    // "Exit" has four letters and gets three blanks on each side, while "Print" with five is left
    // as it is.
    EXPECT_EQ(window.Action(QStringLiteral("SBExit"))->text(), QStringLiteral("   Exit   "));  // shorter than 5
    EXPECT_EQ(window.Action(QStringLiteral("SBExit"))->toolTip(), QStringLiteral("Exit"));  // taken before the blanks
    EXPECT_EQ(window.Action(QStringLiteral("sbPrint"))->text(), QStringLiteral("Print"));       // 5 letters stay
    // The single entry HintZoomIn serves both zoom actions.
    EXPECT_EQ(window.Action(QStringLiteral("SBZoomIN"))->toolTip(), QStringLiteral("Closer"));
    EXPECT_EQ(window.Action(QStringLiteral("SBZoomIN1"))->toolTip(), QStringLiteral("Closer"));
    EXPECT_EQ(window.PlacingModeButton->text(), QStringLiteral("Sheet"));
    EXPECT_EQ(TessaroGlobals().CalendarRegionName, QStringLiteral("Kalender"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("c130"));
    EXPECT_EQ(CaptionText(0), QStringLiteral("c0"));
}

TEST_F(Startup, UnreadableLanguageFileEndsTheLanguageAndIconStep)
{
    QImage icon(16, 16, QImage::Format_RGB32);
    icon.fill(Qt::blue);
    ASSERT_TRUE(icon.save(Program.File(QStringLiteral("Interf/lumendrax.ico")), "PNG"));
    // The window icon belongs to the application, not to a window, so one left from earlier would
    // make the check below pass without the file being read.
    QApplication::setWindowIcon(QIcon());
    {
        // The control run: with a readable language file the icon is applied, so its absence
        // further down can only come from the oversized file.
        TFormFormEditor window(Root());
        EXPECT_FALSE(QApplication::windowIcon().isNull());
    }
    // Larger than the reader takes: the lists keep what was read, the file's texts and the
    // icon after it are not applied.
    Program.Write(QStringLiteral("Interf/FEparam.Int"),
                  "mess1: first;\n[formformeditor]\nMenuFile=Datei\n" + QByteArray(MaxTextListFile, ';'));
    // Clears the icon that the control run has just set, for the same reason as above.
    QApplication::setWindowIcon(QIcon());
    LangFree();  // a fresh run
    // The unit tables are registered again after the store is freed and before the window is
    // built, the order of a program start.
    RegisterUnitTexts();
    TFormFormEditor window(Root());
    EXPECT_TRUE(QApplication::windowIcon().isNull());
    // The message stands before the oversized part and is kept, whereas MenuFile from the same
    // file must not reach the menu.
    EXPECT_EQ(MessageText(1), QStringLiteral("first"));
    EXPECT_NE(window.Action(QStringLiteral("FileMI"))->text(), QStringLiteral("Datei"));
}

TEST_F(Startup, InterfaceFileNamesIgnoreCase)
{
    // A folder of the name is not the file.
    QFile::remove(Program.File(QStringLiteral("Interf/dbparam.int")));
    // A folder whose name matches when case is ignored: a search that compares names alone would
    // take it for the missing file.
    QDir().mkpath(Program.File(QStringLiteral("Interf/DBPARAM.INT")));
    Dialogs.QueueAnswer(IDOK);
    EXPECT_FALSE(SetupProgramFolders(Root()));
    // The folder has to go before the files are written again, since on a file system that ignores
    // case it would occupy the name dbparam.int.
    QDir().rmdir(Program.File(QStringLiteral("Interf/DBPARAM.INT")));
    WriteProgramFolder("");

    QFile::rename(Program.File(QStringLiteral("Interf/FrameParam.ini")), Program.File(QStringLiteral("Interf/frameparam.INI")));
    EXPECT_TRUE(SetupProgramFolders(Root()));
    // The stored path carries the name found on disk, not the spelling the program searches for.
    EXPECT_EQ(TessaroGlobals().OptionFilePath, Root() + QStringLiteral("Interf/frameparam.INI"));
}

// An interface folder spelt in other case on disk: the folders take the spelling on disk, so
// the skin and the internet links are found as well as the interface files.
TEST_F(Startup, InterfaceAndSkinFoldersTakeTheirSpellingOnDisk)
{
    Program.Write(QStringLiteral("Interf/ResInterf/Application.cfg"), "[main]\nMenu_Color=$0000FF\n");
    Program.Write(QStringLiteral("Interf/inet.ini"), "[HOMESITES]\nsubscribe.url=https://news.example/\n");
    // The inner folder is renamed first, because its path runs through Interf, which no longer
    // exists under that name after the next line.
    ASSERT_TRUE(QDir().rename(Program.File(QStringLiteral("Interf/ResInterf")), Program.File(QStringLiteral("Interf/resinterf"))));
    ASSERT_TRUE(QDir().rename(Program.File(QStringLiteral("Interf")), Program.File(QStringLiteral("INTERF"))));
    ASSERT_TRUE(SetupProgramFolders(Root()));
    EXPECT_EQ(TessaroGlobals().Param.InterfaceFolder, Root() + QStringLiteral("INTERF/"));
    EXPECT_EQ(TessaroGlobals().Param.SkinFolder, Root() + QStringLiteral("INTERF/resinterf/"));

    TFormFormEditor window(Root());
    EXPECT_TRUE(window.ToolBarMenu->styleSheet().contains(QStringLiteral("#ff0000")));
    // Opens the address stored under this name in inet.ini, so the recorded link shows that the
    // file was found in the renamed folder.
    InetOpenSiteLink(QStringLiteral("subscribe.url"));
    EXPECT_EQ(Opened, QStringList{QStringLiteral("https://news.example/")});
}

// A flat PSD picture of one colour with alpha, raw channels, as the interface's logo strip is.
QByteArray SolidPsd(int width, int height, QRgb colour)
{
    // The length is given because the text contains zero bytes; without it the array would end at
    // the first of them.
    QByteArray o("8BPS\0\1\0\0\0\0\0\0\0\4", 14);
    // Writes the highest byte first, as PSD files store their numbers: 46 becomes 0, 0, 0, 46.
    auto put32 = [&o](quint32 v) {
        for (int shift : {24, 16, 8, 0})
            o.append(char(v >> shift));
    };
    // The height comes before the width in this format.
    put32(quint32(height));
    put32(quint32(width));
    o.append("\0\x08\0\x03", 4);    // 8 bits, RGB
    put32(0);                         // colour mode data
    put32(0);                         // image resources
    put32(0);                         // layers
    o.append("\0\0", 2);              // raw
    // Each channel is a complete plane, one after the other, not mixed pixel by pixel. For the
    // 429x46 strip below that is four planes of 19734 bytes.
    for (int channel : {qRed(colour), qGreen(colour), qBlue(colour), qAlpha(colour)})
        o.append(QByteArray(width * height, char(channel)));
    return o;
}

// The logo strip is read by the program's own PSD reader and becomes the logo button.
TEST_F(Startup, LogoButtonShowsThePsdStrip)
{
    // The strip is three pictures of 143 pixels side by side, 429 in all; the button shows one of
    // them, hence the 143x46 expected of the grab.
    Program.Write(QStringLiteral("Interf/logotipPanel.psd"), SolidPsd(3 * 143, 46, qRgba(200, 30, 40, 255)));
    Program.Write(QStringLiteral("Interf/inet.ini"), "[HOMESITES]\nwebsite.url=https://maker.example/\n");
    {
        TFormFormEditor window(Root());
        ASSERT_NE(window.LogoButton, nullptr);
        const QImage shown = window.LogoButton->grab().toImage();
        ASSERT_EQ(shown.size(), QSize(143, 46));
        // With alpha 255 the colour must arrive unblended; three different values for red, green
        // and blue would also reveal swapped channels.
        EXPECT_EQ(shown.pixel(70, 20), qRgba(200, 30, 40, 255));
        QTest::mouseClick(window.LogoButton, Qt::LeftButton, {}, QPoint(70, 20));
        EXPECT_EQ(Opened, QStringList{QStringLiteral("https://maker.example/")});
    }
    // A damaged strip: no button, and the program starts all the same.
    Program.Write(QStringLiteral("Interf/logotipPanel.psd"), SolidPsd(3 * 143, 46, qRgba(1, 2, 3, 255)).left(100));
    // Only 100 bytes of the file are left: the 40 in front of the pixels and 60 of the red plane's
    // 19734.
    TFormFormEditor window(Root());
    EXPECT_EQ(window.LogoButton, nullptr);
}

TEST_F(Startup, IndentsAbsentAreZero)
{
    // Reads the option file directly, without a window. The section is there but empty, so both
    // indents must come out as 0.
    ReadMainInfoIndents(Program.File(QStringLiteral("Interf/FrameParam.ini")));
    EXPECT_EQ(TessaroGlobals().Param.IndentXMm, 0);
    EXPECT_EQ(TessaroGlobals().Param.IndentYMm, 0);
    WriteProgramFolder("indentx=15\nindenty=junk\n");
    ReadMainInfoIndents(Program.File(QStringLiteral("Interf/FrameParam.ini")));
    EXPECT_EQ(TessaroGlobals().Param.IndentXMm, 15);
    // 15 mm become 89 whole pixels, about 5.9 to the millimetre.
    EXPECT_EQ(TessaroGlobals().Param.IndentXPx(), 89);
    // A value that is not a number counts as 0 and does not disturb the valid indent beside it.
    EXPECT_EQ(TessaroGlobals().Param.IndentYMm, 0);
    EXPECT_EQ(TessaroGlobals().Param.SheetColor, 0xEEEEEEu);
}

TEST_F(Startup, UnitOption)
{
    EXPECT_EQ(DisplayUnitFromOption(1), duMillimeters);
    EXPECT_EQ(DisplayUnitFromOption(2), duPixels);
    EXPECT_EQ(DisplayUnitFromOption(3), duInches);
    // A number outside 1 to 3 falls back to millimetres instead of being an error.
    EXPECT_EQ(DisplayUnitFromOption(7), duMillimeters);

    // Follows the option from the file to the window: the unit, the check mark on its menu entry
    // and the mark missing from the default entry.
    WriteProgramFolder("unit=3\n");
    {
        TFormFormEditor window(Root());
        EXPECT_EQ(window.DisplayUnit, duInches);
        EXPECT_TRUE(window.Action(QStringLiteral("InInchesMI"))->isChecked());
        EXPECT_FALSE(window.Action(QStringLiteral("InMillimetersMI"))->isChecked());
        const QMenu *units = window.Action(QStringLiteral("UnitofmeasureMI"))->menu();
        ASSERT_NE(units, nullptr);
        EXPECT_EQ(units->actions().size(), 3);
    }
    WriteProgramFolder("unit=7\n");
    TFormFormEditor window(Root());
    EXPECT_EQ(window.DisplayUnit, duMillimeters);
    EXPECT_TRUE(window.Action(QStringLiteral("InMillimetersMI"))->isChecked());
}

TEST_F(Startup, OptionsOfMainInfo)
{
    // The gallery and download values are neither 0 nor 1 on purpose, since the two options follow
    // different rules: 2 leaves the gallery off and is stored as 0, while 5 turns the download
    // entry on.
    WriteProgramFolder("InternetMIVisible=0\nworkwithggallery=2\nshowdownload=5\nshowqvmanager=1\n"
                       "ShowFixContour=1\nBfixContour=1\nquicktopic=1\nshowsitefaq=1\n");
    TFormFormEditor window(Root());
    EXPECT_FALSE(window.Action(QStringLiteral("InternetMI"))->isVisible());
    EXPECT_FALSE(window.Action(QStringLiteral("GalleryMI"))->isVisible());  // only 1 switches it on
    EXPECT_EQ(TessaroGlobals().Param.WorkWithGallery, 0);
    EXPECT_TRUE(window.Action(QStringLiteral("DownLoadMI"))->isVisible());  // anything but 0
    EXPECT_TRUE(window.Action(QStringLiteral("PublishMI"))->isVisible());
    EXPECT_TRUE(window.StartWithStartScreen);
    EXPECT_TRUE(window.FixContourOffered);
    EXPECT_EQ(TessaroGlobals().ContoursFixed, 1);
    EXPECT_EQ(TessaroGlobals().Param.QuickTopic, 1);
    EXPECT_TRUE(window.Action(QStringLiteral("SiteFaqMI"))->isVisible());
    // Not named in the options above, so it stays hidden while its neighbour SiteFaqMI is switched
    // on.
    EXPECT_FALSE(window.Action(QStringLiteral("SiteDownloadMI"))->isVisible());
    EXPECT_EQ(TessaroGlobals().Param.ShowContour, 1);
    EXPECT_TRUE(TessaroGlobals().UpdateRect.IsEmpty());
    EXPECT_EQ(window.GridStepPx, 30);
}

TEST_F(Startup, DamagedOptionAndSkinFilesGiveDefaults)
{
    Program.Write(QStringLiteral("Interf/FrameParam.ini"),
                  "\xff\xfe\x00garbage\n[main_info\nunit=3\nindentx=" + QByteArray(200000, '7') + "\n");
    // Each skin line is unusable in its own way: an empty colour, a negative colour, a negative
    // size and a picture path leading out of the skin folder. The bar then has its default height
    // of 47, and the menu gets no background.
    Program.Write(QStringLiteral("Interf/ResInterf/Application.cfg"),
                  "[main]\nForm_Color=\nMenu_Color=-16777201\nCBar_Size=-5\nCBar_ImageEnable=../../../etc/passwd\n");
    TFormFormEditor window(Root());
    EXPECT_EQ(window.DisplayUnit, duMillimeters);
    EXPECT_TRUE(window.Action(QStringLiteral("InternetMI"))->isVisible());
    EXPECT_EQ(TessaroGlobals().Param.IndentXMm, 0);
    EXPECT_EQ(window.PanelToolBarButtons->height(), 47);
    EXPECT_FALSE(window.ToolBarMenu->styleSheet().contains(QStringLiteral("background")));
}

TEST_F(Startup, SkinColoursAndStrips)
{
    // 240 by 24 pixels cut into squares of the strip's height give the 10 pictures expected below.
    QImage strip(240, 24, QImage::Format_RGB888);
    strip.fill(Qt::magenta);
    QDir().mkpath(Program.File(QStringLiteral("Interf/ResInterf")));
    ASSERT_TRUE(strip.save(Program.File(QStringLiteral("Interf/ResInterf/big.bmp")), "BMP"));
    ASSERT_TRUE(strip.save(Program.File(QStringLiteral("Interf/ResInterf/big.png")), "PNG"));
    EXPECT_EQ(LoadImageStrip(Program.File(QStringLiteral("Interf/ResInterf/big.bmp"))).size(), 10u);
    // The same picture as PNG yields nothing, and so does a missing file: the result is an empty
    // list in both cases, not an error.
    EXPECT_TRUE(LoadImageStrip(Program.File(QStringLiteral("Interf/ResInterf/big.png"))).empty());
    EXPECT_TRUE(LoadImageStrip(Program.File(QStringLiteral("Interf/ResInterf/none.bmp"))).empty());

    // The invalid font colour stands between valid lines to show that it spoils neither the menu
    // colour before it nor the picture and size after it.
    Program.Write(QStringLiteral("Interf/ResInterf/Application.cfg"),
                  "[main]\nMenu_Color=$0000FF\nMenu_FontColor=not a colour\nCBar_ImageEnable=big.bmp\nCBar_Size=60\n");
    TFormFormEditor window(Root());
    EXPECT_TRUE(window.ToolBarMenu->styleSheet().contains(QStringLiteral("#ff0000")));  // red in the low byte
    EXPECT_FALSE(window.Action(QStringLiteral("SBGallery"))->icon().isNull());
    EXPECT_EQ(window.PanelToolBarButtons->height(), 60);
}

// The open document of one frame in the main window, as the design manager leaves it.
TWorkForm &OpenOneFrameDesign(TFormFormEditor &window, bool saved)
{
    TWorkForm &doc = ProvideOpenDocument();
    window.CreateFirstEditWindow();
    // Set after the edit window has been created, so the flag has the value the test asks for
    // whatever happened before.
    doc.Saved = saved;
    return doc;
}

TEST_F(Startup, CloseSequence)
{
    WriteProgramFolder("");
    // Written after WriteProgramFolder, which would replace it. The first message, 47 fillers and
    // the save question make 49 lines, so the question stands at place 49 as well as carrying that
    // number.
    Program.Write(QStringLiteral("Interf/FEparam.Int"), "mess1: T;\n" + QByteArray("mess: x;\n").repeated(47) + "mess49: Save changes?;\n");
    TFormFormEditor window(Root());
    EXPECT_TRUE(window.AskSaveChanges());  // no document
    EXPECT_TRUE(window.FormCloseQuery());

    const QString path = Home.File(QStringLiteral("close/users/card.shp"));
    // The Yes answer saves to this path, so the file's existence tells whether the document was
    // written.
    TessaroGlobals().DesignInfo.DesignPath = path;
    struct TCase {
        int Answer;
        bool CloseAllowed;
        bool DocumentStays;
        bool Written;
    };
    // With a design open, a close request ends at most the design, never the window, so the result
    // is false for all three answers. Cancel keeps the document, Yes writes it and closes it, No
    // closes it unwritten.
    for (const TCase &c : {TCase{IDCANCEL, false, true, false}, TCase{IDYES, false, false, true}, TCase{IDNO, false, false, false}}) {
        // Removes the file of an earlier pass; otherwise the No case would find what the Yes case
        // has written.
        QFile::remove(path);
        Dialogs.Clear();
        // Opened anew in each pass, because Yes and No close the design. It is marked unsaved,
        // which is what brings up the question.
        OpenOneFrameDesign(window, false);
        Dialogs.QueueAnswer(c.Answer);
        EXPECT_EQ(window.FormCloseQuery(), c.CloseAllowed) << c.Answer;
        EXPECT_EQ(window.DesignOpen(), c.DocumentStays) << c.Answer;
        EXPECT_EQ(OpenDocument() != nullptr, c.DocumentStays) << "the document goes with the design";
        EXPECT_EQ(QFile::exists(path), c.Written) << c.Answer;
        ASSERT_EQ(Dialogs.Questions().size(), 1u);
        EXPECT_EQ(Dialogs.Questions()[0].Text, QStringLiteral("Save changes?"));
        EXPECT_EQ(Dialogs.Questions()[0].Buttons, MB_YESNOCANCEL);
    }
    // An unmodified or empty design closes without a question.
    Dialogs.Clear();
    // Still marked unsaved, but without frames there is nothing to save; the next design has a
    // frame but is marked saved. Either condition alone is enough to skip the question.
    OpenOneFrameDesign(window, false).Frames.clear();
    EXPECT_TRUE(window.AskSaveChanges());
    OpenOneFrameDesign(window, true);
    EXPECT_TRUE(window.AskSaveChanges());
    EXPECT_TRUE(Dialogs.Questions().empty());
    // Exit ends the program also with a design open.
    window.ReallyExit = true;
    // ReallyExit turns the result to true, where the loop above got false with a design open, and
    // the design and its document are closed on the way.
    EXPECT_TRUE(window.FormCloseQuery());
    EXPECT_FALSE(window.DesignOpen());
    EXPECT_EQ(OpenDocument(), nullptr);
}

TEST_F(Startup, EndOfProgramOpensPlayLink)
{
    {
        // The window lives only inside the braces, so its end has run before the list of opened
        // links is checked. With no inet.ini there is no link to open.
        TFormFormEditor window(Root());
    }
    EXPECT_TRUE(Opened.isEmpty());
    Program.Write(QStringLiteral("Interf/inet.ini"), "[HOMESITES]\nplay.url=https://play.example/\n");
    {
        // Built and destroyed without being shown or closed; that alone must open the play link,
        // and exactly once.
        TFormFormEditor window(Root());
    }
    EXPECT_EQ(Opened, QStringList{QStringLiteral("https://play.example/")});
}

} // namespace
