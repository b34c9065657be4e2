// The quick topics of the main window and its edit windows, offscreen, with the help pages the
// program ships: which page each command asks for, nothing while the option is off, and the
// help window put away by a press in the item, by closing the design and by the image editor.
#include "document/form/QvCustomBitmapForm.h"
#include "document/form/WorkForm.h"
#include "document/frame/ObjectPropertiesDialog.h"
#include "editor/FormEditWin.h"
#include "editor/FormFormEditor.h"
#include "editor/FramePlacing.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/IniFile.h"
#include "tests/document/DesignTestSupport.h"
#include "tests/editor/MainWindowFixture.h"
#include "widgets/FormHelp.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

const QString ShippedHelp = QStringLiteral(TESSARO_TEST_SOURCE_DIR "/../../data/help/");
// The colour of the headings of the shipped pages.
const QColor HeadingColour(0x1f, 0x3f, 0x6f);

// Answers the object-properties dialog with OK and notes the help page shown meanwhile.
class TNotingDialog : public TObjectPropertiesDialog {
public:
    bool Execute(TAttribFormState &) override
    {
        PageDuringDialog = FormHelp() && FormHelp()->isVisible() ? FormHelp()->CurrentFile() : QString();
        return true;
    }
    QString PageDuringDialog;
};

class QuickTopic : public TMainWindowFixture {
protected:
    void SetUp() override
    {
        TMainWindowFixture::SetUp();
        QDir().mkpath(Program.Path() + QStringLiteral("help"));
        for (const QString &name : QDir(ShippedHelp).entryList(QDir::Files))
            QFile::copy(ShippedHelp + name, Program.Path() + QStringLiteral("help/") + name);
        OpenBlueBlockDesign();
        Help = FormHelp();
        ASSERT_NE(Help, nullptr);
        Edit = Window->EditWindow1();
        ASSERT_NE(Edit, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    }

    void TurnOptionOn()
    {
        QAction *entry = Window->Action(QStringLiteral("QuickInfoMI"));
        if (!entry->isChecked())
            entry->trigger();
        ASSERT_EQ(TessaroGlobals().Param.QuickTopic, 1);
    }
    QString Page() const { return Help->isVisible() ? QFileInfo(Help->CurrentFile()).fileName() : QString(); }
    void Drag(QPoint from, QPoint to)
    {
        QTest::mousePress(Edit, Qt::LeftButton, {}, from);
        for (int k = 1; k <= 4; ++k)
            QTest::mouseMove(Edit, from + (to - from) * k / 4);
        QTest::mouseRelease(Edit, Qt::LeftButton, {}, to);
    }
    QPoint At(int x, int y) const { return Edit->DesignToWindow(QPointF(x, y)); }

    TFormHelp *Help = nullptr;
    TFormEditWin *Edit = nullptr;
};

bool HasPixelNear(const QImage &image, const QColor &colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 12 && std::abs(c.green() - colour.green()) < 12
                && std::abs(c.blue() - colour.blue()) < 12)
                return true;
        }
    return false;
}

TEST_F(QuickTopic, AZoomKeyShowsTheZoomPageOnlyWithTheOptionAndAPressOrF4PutsItAway)
{
    QTest::keyClick(Edit, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_DOUBLE_EQ(Window->Zoom, 1.25);
    EXPECT_TRUE(Help->isHidden());  // the option is off

    TurnOptionOn();
    EXPECT_EQ(TIniFile(TessaroGlobals().OptionFilePath).ReadString(QStringLiteral("main_info"), QStringLiteral("quicktopic")),
              QStringLiteral("1"));
    QTest::keyClick(Edit, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_DOUBLE_EQ(Window->Zoom, 1.0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Help));
    EXPECT_EQ(Page(), QStringLiteral("zoom.htm"));
    EXPECT_EQ(Help->geometry().topLeft(), QPoint(QGuiApplication::primaryScreen()->geometry().width() - 505, 20));
    QWidget *viewport = Help->HTMLViewer->viewport();
    EXPECT_TRUE(HasPixelNear(viewport->grab().toImage(), HeadingColour));

    // A press in the item puts the quick topic away.
    QTest::mouseClick(Edit, Qt::LeftButton, {}, At(20, 20));
    EXPECT_TRUE(Help->isHidden());

    // F4 closes the design, and with it the quick topic.
    QTest::keyClick(Edit, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_TRUE(Help->isVisible());
    OpenDocument()->Saved = true;
    QTest::keyClick(Edit, Qt::Key_F4);
    EXPECT_TRUE(Window->ReallyExit);
    EXPECT_TRUE(Help->isHidden());
}

TEST_F(QuickTopic, EachCommandAsksForItsOwnTopic)
{
    TNotingDialog dialog;
    TObjectPropertiesDialogScope scope(dialog);
    auto trigger = [this](const char *name) { return [this, name] { Window->Action(QLatin1String(name))->trigger(); }; };
    // Each region in a place of its own, so that no press lands on the one drawn before.
    auto draw = [this](const char *tool, int left, int top) {
        Window->Action(QLatin1String(tool))->trigger();
        Help->hide();
        Drag(At(left, top), At(left + 60, top + 40));
    };
    const struct {
        const char *Command;
        std::function<void()> Run;
        const char *Page;
    } cases[] = {
        {"zoom in", trigger("SBZoomIN"), "zoom.htm"},
        {"zoom out", trigger("ZoomOutMI"), "zoom.htm"},
        {"rectangle tool", trigger("SBRectangle"), "shapebut.htm"},
        {"arrow tool", trigger("ArrowButton"), "movetool.htm"},
        {"insert text", trigger("InsertTextButton"), "textbut.htm"},
        {"insert picture", trigger("InsertImageMI"), "imagebut.htm"},
        {"placing mode", [this] { Window->PlacingFrameMIClick(); }, "printprev.htm"},
        {"edit mode", [this] { Window->EditFrameMIClick(); }, "editproject.htm"},
    };
    for (const auto &c : cases) {
        c.Run();
        EXPECT_TRUE(Help->isHidden()) << c.Command << ": the option is off";
    }
    draw("InsertTextButton", 20, 130);
    EXPECT_TRUE(dialog.PageDuringDialog.isEmpty());

    TurnOptionOn();
    for (const auto &c : cases) {
        Help->hide();
        c.Run();
        EXPECT_EQ(Page(), QLatin1String(c.Page)) << c.Command;
    }
    // Drawing a region asks for the topic of its dialog while the dialog is open.
    const struct {
        const char *Tool;
        int Left;
        const char *Page;
    } drawn[] = {{"InsertTextButton", 20, "textwin.htm"}, {"InsertImageButton", 110, "imagewin.htm"}, {"SBEllipse", 200, "objectprop.htm"}};
    for (const auto &d : drawn) {
        draw(d.Tool, d.Left, 20);
        EXPECT_EQ(QFileInfo(dialog.PageDuringDialog).fileName(), QLatin1String(d.Page)) << d.Tool;
    }

    // The image editor puts any help page away, also one the user asked for.
    Window->Action(QStringLiteral("HelpTessaroMI"))->trigger();
    EXPECT_TRUE(Help->isVisible());
    Window->EditImageMIClick();
    EXPECT_TRUE(Help->isHidden());
}

} // namespace
