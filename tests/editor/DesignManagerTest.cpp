// Starting a design as a user does: the start screen, the gallery with its pages and large view,
// the new-design dialog's fields and paper matching, and the design that comes out of them in the
// main window; each dialog driven by clicks and keys sent to its top-level window.
#include "document/form/QvCustomBitmapForm.h"
#include "document/form/WorkForm.h"
#include "document/regions/BezierShapes.h"
#include "editor/FormEditWin.h"
#include "editor/FormFormEditor.h"
#include "editor/FormGallery.h"
#include "editor/LargeViewForm.h"
#include "editor/QvManager.h"
#include "editor/QvManagerForm.h"
#include "editor/QvNewForm.h"
#include "editor/QvOpenForm.h"
#include "editor/QvSectionOpenForm.h"
#include "foundation/DesignUnits.h"
#include "foundation/state/TessaroGlobal.h"
#include "tests/devtool/DevtoolRun.h"
#include "tests/document/DesignTestSupport.h"
#include "tests/editor/ProgramFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>

#include <deque>
#include <tuple>
#include <functional>

namespace {

// Walks the way from the start screen through gallery and new-design dialog to a saved design, and
// checks it on screen, in the globals and in the file. Modal dialogs block the call that opens
// them, so a test queues its steps in a TScript first; the script's timer keeps running in the
// nested event loops and acts when the expected dialog is up. The DesignManager fixture gives each
// test a program folder with a small option file. Dialogs tested alone get their globals from
// UseProgramFolder, the others run under a TFormFormEditor. A design left open is marked as saved
// and closed at the end.
const QString ShippedInterf = QStringLiteral(TESSARO_TEST_SOURCE_DIR "/../../data/Interf/");

// A click on a widget, sent to its top-level window as the platform would send it.
void ClickOn(QWidget *widget, QPoint at = {}, Qt::MouseButton button = Qt::LeftButton)
{
    QWidget *top = widget->window();
    // A null point, which is also (0, 0), means the middle of the widget, so the exact top left
    // corner cannot be asked for.
    const QPoint local = at.isNull() ? widget->rect().center() : at;
    QTest::mouseClick(top->windowHandle(), button, {}, widget->mapTo(top, local));
}

// The key goes to the window and from there to its focus widget; the widget passed in just finds
// the window, so a caller that needs a certain field must focus it first.
void KeyTo(QWidget *widget, Qt::Key key) { QTest::keyClick(widget->window()->windowHandle(), key); }

// Text typed into a control that has the focus, key by key to its window.
void TypeTo(QWidget *widget, const char *text)
{
    widget->setFocus();
    for (const char *c = text; *c; ++c)
        QTest::keyClick(widget->window()->windowHandle(), *c);
}

void ClickItem(QListWidget *list, int row, Qt::MouseButton button = Qt::LeftButton)
{
    // The row must exist, as item() returns null beyond the end; the scripts therefore wait for a
    // filled list before they click. visualItemRect is in viewport coordinates, hence the click on
    // the viewport.
    ClickOn(list->viewport(), list->visualItemRect(list->item(row)).center(), button);
}

// How long a step may wait for its window, and a whole script for its steps, before the test
// gives up: guards against a hang, generous because a loaded machine (the sanitizer pass, the
// shuffled pass beside other binaries) can take seconds to open and fill a window.
constexpr qint64 StepPatienceMs = 60000;
// Three times the patience of a single step; it bounds the wait in RunToEnd alone.
constexpr qint64 ScriptPatienceMs = 180000;

// Steps run one after the other, each when its window is the active modal one and ready.
class TScript {
public:
    TScript()
    {
        // A look every 20 ms, from the moment the script is made. The timer also fires inside the
        // event loops of modal dialogs, which is what lets a step act while the call that opened
        // the dialog is still waiting.
        FTimer.setInterval(20);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
        FTimer.start();
        FSince.start();
    }
    template <typename T>
    void Then(std::function<bool(T *)> ready, std::function<void(T *)> step)
    {
        // The queued entry is a test that hands back an action. It returns an empty function while
        // the active modal widget is of another type, hidden or not ready, and otherwise the step
        // bound to that window.
        FSteps.push_back([ready, step]() -> std::function<void()> {
            auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
            if (!w || !w->isVisible() || (ready && !ready(w)))
                return {};
            return [w, step] { step(w); };
        });
    }
    // Without a condition, a visible active dialog of type T is enough.
    template <typename T>
    void Then(std::function<void(T *)> step) { Then<T>(std::function<bool(T *)>(), step); }
    // True as soon as the last step has been taken off the queue, which is just before that step
    // runs. What the step sets off may still be under way.
    bool Done() const { return FSteps.empty(); }
    // Runs the event loop until every step is done or the script's patience runs out.
    bool RunToEnd()
    {
        QElapsedTimer timer;
        timer.start();
        // Needed where no call blocks, as when the main window brings up the start screen by
        // itself. Tests that trigger a blocking action go straight to Done() afterwards.
        while (!Done() && timer.elapsed() < ScriptPatienceMs)
            QTest::qWait(20);
        return Done();
    }

private:
    // A step may open a modal window of its own; the next steps run inside its loop.
    void Poll()
    {
        if (FSteps.empty())
            return;
        // Only the front step is tried, so the steps keep their order even when a later one would
        // already fit the dialog on screen.
        if (std::function<void()> action = FSteps.front()()) {
            // Removed before it runs: if the step opens another modal window, the polls inside
            // that window's loop must find the following step at the front.
            FSteps.pop_front();
            // The patience of the next step counts from here; for the first step it counts from
            // the making of the script.
            FSince.restart();
            // Run apart from the poll: a timer's handler does not see its own timer again.
            QTimer::singleShot(0, action);
        } else if (FSince.elapsed() > StepPatienceMs) {
            // A step that never comes: the dialogs are closed so that the test ends.
            ADD_FAILURE() << FSteps.size() << " steps left undone";
            // Emptied first, so that no step acts on the dialogs while they are being closed.
            FSteps.clear();
            // Rejects the innermost dialog, then the one that becomes active after it, until none
            // is left; the blocked calls can then return to the test.
            while (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                modal->reject();
        }
    }
    QTimer FTimer;
    QElapsedTimer FSince;
    // Asked again at each poll while at the front. An entry may therefore be called many times
    // before it yields its action, so its condition must have no side effects.
    std::deque<std::function<std::function<void()>()>> FSteps;
};

// The new-design dialog answered for an A5 landscape two-sided design named "Party".
void ChooseA5LandscapeTwoSidedParty(TScript &script)
{
    script.Then<TQvFormNewForm>([](TQvFormNewForm *d) {
        // The focus makes the Down key change the paper size. The proposed name is cleared before
        // typing, as the letters would otherwise be added to it, and OK comes last because it
        // closes the dialog.
        d->ComboBoxSize->setFocus();
        KeyTo(d, Qt::Key_Down);   // A4 to A5
        ClickOn(d->Landscape);
        ClickOn(d->SideTwo);
        d->EditTemplateName->clear();
        TypeTo(d->EditTemplateName, "Party");
        ClickOn(d->ButtonOK);
    });
}

bool CopyFolder(const QString &from, const QString &to)
{
    // Both folders must be given with a trailing slash where names are appended, as for the target
    // here. The iterator does not go into sub-folders; CopyTree does.
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files);
    while (it.hasNext()) {
        it.next();
        // QFile::copy refuses to overwrite, so a file already at the target is removed first.
        QFile::remove(to + it.fileName());
        if (!QFile::copy(it.filePath(), to + it.fileName()))
            return false;
    }
    return true;
}

// The bounds of the pure blue pixels of a picture.
QRect BlueBounds(const QImage &image)
{
    // Starts as a null rectangle, and uniting with one gives the other rectangle. A picture
    // without blue thus returns an empty result, which the preview checks rely on.
    QRect bounds;
    // One known pixel format, so that the mask below can drop the alpha byte and compare the
    // colour alone.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if ((rgb.pixel(x, y) & 0xFFFFFF) == 0x0000FF)
                bounds = bounds.united(QRect(x, y, 1, 1));
    return bounds;
}

class DesignManager : public TProgramFixture {
protected:
    void SetUp() override
    {
        // Copied before the base SetUp, so the texts are in the program folder when it runs.
        ASSERT_TRUE(CopyFolder(ShippedInterf, Program.File(QStringLiteral("Interf/"))));
        TProgramFixture::SetUp();
        CloseStartupWindows = false;
        // Puts the small option file in place of the copied one, which gives the tests known
        // partitions, categories and sizes. A test that needs other options writes the file again.
        WriteOptions("");
    }
    void TearDown() override
    {
        // Marked as saved so that closing has no changes to ask about, which would need an answer
        // that nobody queued.
        if (OpenDocument())
            OpenDocument()->Saved = true;
        CloseOpenDocument();
        TProgramFixture::TearDown();
    }
    void WriteOptions(const QByteArray &mainInfo)
    {
        // mainInfo lands at the end of [main_info], so it must be complete key lines ending in a
        // line break, like "showqvmanager=1\n"; without the break the next section header would be
        // glued to it. Partition 7 has a small and a wide category, partition 26 the wide one
        // alone.
        Program.Write(QStringLiteral("Interf/FrameParam.ini"),
                      "[main_info]\nworkwithggallery=1\nquicktopic=0\n" + mainInfo +
                          "[main_gallery]\nCards=7;general;cards.jpg;1;;\nCalendars=26;general;cal.jpg;1;;\n"
                          "[Cards]\nbirthday=Birthday\nwide=Wide\n"
                          "[Cards\\birthday]\nw=90\nh=50\nimagegallery=birthday.jpg\n"
                          "[Cards\\wide]\nw=300\nh=100\n"
                          "[Calendars]\nwide=Wide\n[Calendars\\wide]\nw=300\nh=100\n");
    }
    // The globals a dialog needs without a main window.
    void UseProgramFolder()
    {
        TTessaroGlobals &g = TessaroGlobals();
        g.Param.ProgramFolder = Program.Path();
        g.Param.InterfaceFolder = Program.File(QStringLiteral("Interf/"));
        g.OptionFilePath = g.Param.InterfaceFolder + QStringLiteral("FrameParam.ini");
        // Designs go below Home, apart from the program folder with its templates.
        g.DesignFolder = Home.File(QStringLiteral("designs/"));
        // Replaces both lists whole, so a test that sets further messages must do so after this
        // call. Entries not filled stay empty; those below have wordings that tests compare.
        g.MessageList = QStringList(100, QString());
        g.CaptionList = QStringList(300, QString());
        g.MessageList[36] = QStringLiteral("largest");
        g.MessageList[37] = QStringLiteral("replace?");
        g.MessageList[38] = QStringLiteral("name please");
        g.MessageList[62] = QStringLiteral("Custom");
    }
    // A template design below readyforms: one 300 x 200 item with the blue block.
    void WriteTemplate(const QString &name)
    {
        TWorkForm doc;
        doc.PageWidthMm = 210;
        doc.PageHeightMm = 297;
        AddBlueBlock(*doc.Frames[0]);
        TRecordingSheet sheet;
        sheet.Items.push_back({100, 100, 300, 200, 0, -1});
        // The path fixes the partition and category, 7 and birthday, under which the gallery finds
        // the template. A preview of the same base name with .jpg goes beside it.
        ASSERT_TRUE(doc.SaveToFile(&sheet, Program.File(QStringLiteral("readyforms/7/birthday/") + name + ".shp"), 0));
    }
    void WritePreview(const QString &relative, QColor colour)
    {
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(colour);
        // Saving a picture does not create missing folders.
        QDir().mkpath(QFileInfo(Program.File(relative)).absolutePath());
        ASSERT_TRUE(image.save(Program.File(relative), "JPG"));
    }
};

TEST_F(DesignManager, NewDesignDialogFieldsNamesAndPapers)
{
    UseProgramFolder();
    // Sets the stem of the proposed name. With card1 and card2 present below, the first free name
    // is card3; the files hold a mere "x", as their existence is what counts.
    Program.Write(QStringLiteral("Interf/FEparam.Int"), "mess1: x;\n[qvformnewform]\nm_sDefNewFileName=card\n");
    Home.Write(QStringLiteral("designs/7/users/card1.shp"), "x");
    Home.Write(QStringLiteral("designs/7/users/card2.shp"), "x");
    TQvFormNewForm dialog;
    dialog.SetPaperFields(210, 297);
    dialog.FillPartitionsAndCategories(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.EditTemplateName->text(), QStringLiteral("card3"));
    EXPECT_EQ(dialog.ComboBoxSize->currentText(), QStringLiteral("A4 210 x 297 mm"));

    // Typed slashes and colons do nothing; an empty name keeps the dialog open.
    dialog.EditTemplateName->clear();
    // The rejected characters drop out while the rest of the typing goes on, so a/b:c leaves abc.
    TypeTo(dialog.EditTemplateName, "a/b:c");
    EXPECT_EQ(dialog.EditTemplateName->text(), QStringLiteral("abc"));
    dialog.EditTemplateName->clear();
    // Queued before Return, because the question is asked and answered inside that key call.
    Dialogs.QueueAnswer(IDOK);
    KeyTo(&dialog, Qt::Key_Return);
    ASSERT_FALSE(Dialogs.Questions().empty());
    EXPECT_EQ(Dialogs.Questions().back().Text, QStringLiteral("name please"));
    EXPECT_TRUE(dialog.isVisible());

    // The user's own size: 30 becomes 40, 841 is reported and kept.
    dialog.ComboBoxSize->setFocus();
    // Six steps down from A4 reach the user's own size, the entry that makes the width and height
    // fields editable.
    for (int i = 0; i < 6; ++i)
        KeyTo(&dialog, Qt::Key_Down);
    ASSERT_EQ(dialog.ComboBoxSize->currentText(), QStringLiteral("Custom"));
    EXPECT_TRUE(dialog.SpinEditW->isEnabled());
    dialog.SpinEditW->clear();
    TypeTo(dialog.SpinEditW, "30");
    // The value is checked when the field is left. Below the least size of 40 it is raised without
    // a question, and the height keeps its 297.
    KeyTo(&dialog, Qt::Key_Tab);
    EXPECT_EQ(dialog.SpinEditW->text(), QStringLiteral("40"));
    EXPECT_EQ(dialog.SpinEditH->text(), QStringLiteral("297"));
    dialog.SpinEditW->clear();
    TypeTo(dialog.SpinEditW, "841");
    // Above 840 a question names the limit, its text built from the message, three blanks and the
    // number. The typed 841 stays in the field for the user to correct.
    Dialogs.QueueAnswer(IDOK);
    KeyTo(&dialog, Qt::Key_Tab);
    EXPECT_EQ(Dialogs.Questions().back().Text, QStringLiteral("largest   840"));
    EXPECT_EQ(dialog.SpinEditW->text(), QStringLiteral("841"));

    // Sizes match the built-in table in portrait terms; the orientation switch exchanges.
    dialog.SetPaperFields(216, 279);
    dialog.MatchPaperSize();
    EXPECT_TRUE(dialog.ComboBoxSize->currentText().startsWith(QStringLiteral("Letter")));
    ClickOn(dialog.Landscape);
    EXPECT_EQ(dialog.PaperWidth(), 279);
    dialog.MatchPaperSize();
    EXPECT_TRUE(dialog.ComboBoxSize->currentText().startsWith(QStringLiteral("Letter")));
    dialog.SelectSizeEntry(5);   // A4 while landscape
    EXPECT_EQ(dialog.PaperWidth(), 297);
    EXPECT_EQ(dialog.PaperHeight(), 210);
    // No paper in the table has these sides, so the match has to fall back to the user's own size.
    dialog.SetPaperFields(200, 300);
    ClickOn(dialog.Portrait);
    // Switching back to Portrait exchanged the two fields, so the size is set again in portrait
    // order before it is matched.
    dialog.SetPaperFields(200, 300);
    dialog.MatchPaperSize();
    EXPECT_EQ(dialog.ComboBoxSize->currentText(), QStringLiteral("Custom"));
    EXPECT_TRUE(dialog.SpinEditW->isEnabled());

    // An existing name asks before it replaces; OK accepts and sets the partition.
    dialog.SetOverwriteCheck(true);
    dialog.EditTemplateName->setText(QStringLiteral("card1"));
    Dialogs.QueueAnswer(IDOK);
    ClickOn(dialog.ButtonOK);
    EXPECT_EQ(Dialogs.Questions().back().Text, QStringLiteral("replace?"));
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    // Accepting writes the choice into the shared design record: partition 7 and its first
    // category, as nothing else was picked.
    EXPECT_EQ(TessaroGlobals().DesignInfo.PartitionId, QStringLiteral("7"));
    EXPECT_EQ(TessaroGlobals().DesignInfo.CategoryFolder, QStringLiteral("birthday"));
}

TEST_F(DesignManager, LargeCategoryFramesProposeTheirPaperInAndOutOfPartition26)
{
    UseProgramFolder();
    for (const char *partition : {"Cards", "Calendars"}) {
        // The caption decides which partition the dialog starts with; both loop runs use the same
        // 300 x 100 category.
        TessaroGlobals().DesignInfo.PartitionCaption = QLatin1String(partition);
        TQvFormNewForm dialog;
        dialog.SetPaperFields(210, 297);
        // In Cards the category birthday stands first with a small 90 x 50 frame, so the large
        // paper expected below comes about only if Wide, named here, is used.
        dialog.LabelCategory->setText(QStringLiteral("Wide"));
        dialog.ComboBoxCategory->hide();
        dialog.FillPartitionsAndCategories(true);
        const bool calendars = QLatin1String(partition) == QLatin1String("Calendars");
        // A 300 mm frame fits A4 neither way, as its longer side is 297. Cards goes to A3 in
        // landscape, 420 x 297; partition 26 takes the frame plus 20 on both sides, 320 x 120.
        EXPECT_EQ(dialog.PaperWidth(), calendars ? 320 : 420) << partition;
        EXPECT_EQ(dialog.PaperHeight(), calendars ? 120 : 297) << partition;
        EXPECT_EQ(dialog.Orientation(), 1) << partition;
    }
}

TEST_F(DesignManager, StartScreenClosedOtherwiseAnswersMinusOneAndLargeViewClosesOnEscapeOnly)
{
    UseProgramFolder();
    TScript script;
    // Queued before Execute, which blocks until the screen is closed.
    script.Then<TQvManagerForm>([](TQvManagerForm *screen) { KeyTo(screen, Qt::Key_Escape); });
    TQvManagerForm screen(nullptr);
    EXPECT_EQ(screen.Execute(), -1);

    WritePreview(QStringLiteral("big.jpg"), Qt::green);
    TLargeViewForm view;
    ASSERT_TRUE(view.LoadPicture(Program.File(QStringLiteral("big.jpg"))));
    // The window takes the picture's own size, 120 x 80 as WritePreview made it.
    EXPECT_EQ(view.size(), QSize(120, 80));
    // Starts as false, so the check below also fails if the step never ran.
    bool openAfterEnter = false;
    script.Then<TLargeViewForm>([&](TLargeViewForm *v) {
        KeyTo(v, Qt::Key_Return);
        KeyTo(v, Qt::Key_A);
        openAfterEnter = v->isVisible();
        KeyTo(v, Qt::Key_Escape);
    });
    // Returns once Escape has closed the view. If Return or A had closed it already,
    // openAfterEnter would be false.
    view.exec();
    EXPECT_TRUE(openAfterEnter);
    EXPECT_TRUE(script.Done());
}

TEST_F(DesignManager, GalleryThenCancelKeepsTheDesignRecord)
{
    UseProgramFolder();
    Program.Write(QStringLiteral("CategoryDB/7/birthday/Category.wiz"), "[category]\nkids=Kids\nadults=Adults\n");
    // A reference to the live record, while before is a copy; the comparisons at the end depend on
    // that difference.
    TDesignInfo &info = TessaroGlobals().DesignInfo;
    info.PartitionId = QStringLiteral("26");
    info.PartitionCaption = QStringLiteral("Calendars");
    info.CategoryFolder = QStringLiteral("wide");
    const TDesignInfo before = info;
    TFormFormEditor window(Program.Path());
    // The tests that begin at the start screen leave this call out; here the first dialog the
    // script meets is the gallery.
    window.MarkStarted();
    window.show();
    TScript script;
    // The gallery starts in the record's partition, here inside its one category.
    script.Then<TGalleryForm>([](TGalleryForm *g) { return g->Model().Level() == 4; },
                              [](TGalleryForm *g) { ClickOn(g->ButtonReturn); });
    // Waiting for the level and the item count together makes sure that the list has been filled
    // again before it is clicked. From the single category of Calendars, one step back leads to
    // the partitions.
    script.Then<TGalleryForm>([](TGalleryForm *g) { return g->Model().Level() == 0 && g->ListView->count() == 2; },
                              [](TGalleryForm *g) { ClickItem(g->ListView, 0); });
    script.Then<TGalleryForm>([](TGalleryForm *g) { return g->Model().Level() == 1 && g->ListView->count() > 0; },
                              [](TGalleryForm *g) { ClickItem(g->ListView, 0); });   // Birthday
    script.Then<TGalleryForm>([](TGalleryForm *g) { return g->Model().Level() == 2 && g->ListView->count() > 0; },
                              [](TGalleryForm *g) { ClickItem(g->ListView, 0); });   // the blank design
    // By now the gallery has gone through Cards and birthday, so Cancel has a changed choice to
    // undo.
    script.Then<TQvFormNewForm>([](TQvFormNewForm *d) { ClickOn(d->ButtonCancel); });
    // Blocks until gallery and dialog have closed, with the steps running inside, so the script
    // can be checked straight away.
    window.Action(QStringLiteral("GalleryMI"))->trigger();
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(info.PartitionId, before.PartitionId);
    EXPECT_EQ(info.PartitionCaption, before.PartitionCaption);
    EXPECT_EQ(info.CategoryFolder, before.CategoryFolder);
    EXPECT_EQ(OpenDocument(), nullptr);
}

TEST_F(DesignManager, FromTheStartScreenThroughTheGalleryToAnA5LandscapeTwoSidedDesign)
{
    WriteOptions("showqvmanager=1\n");
    WritePreview(QStringLiteral("CategoryDB/cards.jpg"), Qt::yellow);
    // Thirty templates, t00 to t29, to spread over more than one page. Each has a preview and a
    // design under the same name.
    for (int i = 0; i < 30; ++i) {
        const QString name = QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0'));
        WritePreview(QStringLiteral("readyforms/7/birthday/") + name + ".jpg", Qt::gray);
        WriteTemplate(name);
    }

    bool largeShown = false;
    int pageSize = 0;
    TScript script;
    script.Then<TQvManagerForm>([](TQvManagerForm *screen) { ClickOn(screen->WizardButton); });
    script.Then<TGalleryForm>([](TGalleryForm *g) { return g->Model().Level() == 0 && g->ListView->count() == 2; },
                              [](TGalleryForm *g) { ClickItem(g->ListView, 0); });
    script.Then<TGalleryForm>([](TGalleryForm *g) { return g->Model().Level() == 1 && g->ListView->count() == 2; },
                              [](TGalleryForm *g) { ClickItem(g->ListView, 0); });
    // This category has no Category.wiz, so the click leads from level 1 straight to the previews
    // at level 4.
    script.Then<TGalleryForm>([&](TGalleryForm *g) { return g->Model().Level() == 4 && g->ListView->count() > 0; },
                              [&](TGalleryForm *g) {
                                  // Read from the gallery rather than fixed here; it is needed
                                  // later to work out which template was clicked.
                                  pageSize = g->Model().PageSize();
                                  ClickOn(g->SBRight);
                              });
    // Page 1 is the second page, as pages count from 0. The right click opens the large view on
    // top of the gallery.
    script.Then<TGalleryForm>([&](TGalleryForm *g) { return g->CurrentPage() == 1; },
                              [&](TGalleryForm *g) { ClickItem(g->ListView, 1, Qt::RightButton); });
    script.Then<TLargeViewForm>([&](TLargeViewForm *v) {
        largeShown = v->size() == QSize(120, 80);
        KeyTo(v, Qt::Key_Escape);
    });
    // Waits by itself until the large view has closed, because until then the gallery is not the
    // active modal widget.
    script.Then<TGalleryForm>([&](TGalleryForm *g) { ClickItem(g->ListView, 1); });
    ChooseA5LandscapeTwoSidedParty(script);

    QStringList unexpected;
    // Collects questions that no answer was queued for, so that one raised along the way fails the
    // test with its text.
    Dialogs.SetUnexpectedHandler([&](const QString &text) { unexpected.append(text); });
    TFormFormEditor window(Program.Path());
    window.resize(1000, 720);
    window.show();
    ASSERT_TRUE(script.RunToEnd());
    // The last step may have just been started when RunToEnd returns; this lets it finish and the
    // new design appear.
    QTest::qWait(100);
    EXPECT_TRUE(largeShown);
    EXPECT_TRUE(unexpected.isEmpty()) << qPrintable(unexpected.join(u'|'));
    EXPECT_GE(pageSize, 9);

    TWorkForm *doc = OpenDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->FrameCount(), 1);
    // A5 is 148 x 210 upright, so the landscape choice must arrive as 210 wide and 148 high.
    EXPECT_EQ(doc->PageWidthMm, 210);
    EXPECT_EQ(doc->PageHeightMm, 148);
    EXPECT_EQ(doc->Orientation, 1);
    EXPECT_TRUE(doc->TwoSided);
    EXPECT_EQ(doc->TemplateName, QStringLiteral("Party"));
    // The design gets a path in the user's folder, so saving it does not touch the template it
    // came from.
    const QString path = TessaroGlobals().DesignInfo.DesignPath;
    EXPECT_TRUE(path.endsWith(QStringLiteral("/7/users/Party.shp"))) << qPrintable(path);

    // The item shows as design-render draws the template, at the window's zoom.
    const QString render = Home.File(QStringLiteral("render.png"));
    // The names count from 0, so item 1 of the second page is number pageSize + 1: with 12 to a
    // page, page one holds t00 to t11 and the clicked item is t13.
    const QString chosen = Program.File(QStringLiteral("readyforms/7/birthday/t%1.shp").arg(pageSize + 1, 2, 10, QLatin1Char('0')));
    ASSERT_EQ(RunDevtool({"design-render", chosen, render}).Status, 0);
    const QRect rendered = BlueBounds(QImage(render));
    ASSERT_EQ(rendered.size(), QSize(199, 99));   // rectangles leave out their right and bottom edge
    ASSERT_NE(window.EditWindow1(), nullptr);
    const QRect shown = BlueBounds(window.EditWindow1()->grab().toImage());
    // The window shows the same block scaled: at a zoom of 1.5, 199 pixels would become about 298.
    // The tolerance of 3 takes up the rounding at both edges.
    EXPECT_NEAR(shown.width(), rendered.width() * window.Zoom, 3);
    EXPECT_NEAR(shown.height(), rendered.height() * window.Zoom, 3);

    // The blue region moved by its left edge with the mouse, in the main window.
    const QRect block = doc->CurrentWorkFrame()->RegionBounds(0);
    {
        TFormEditWin *edit = window.EditWindow1();
        QWindow *top = window.windowHandle();
        // Two conversions: from design pixels to the edit window, then to the main window, which
        // receives the mouse events.
        auto at = [&](QPoint p) { return edit->mapTo(&window, edit->DesignToWindow(QPointF(p))); };
        const QPoint from(block.left(), block.center().y()), to = from + QPoint(60, 40);
        QTest::mousePress(top, Qt::LeftButton, {}, at(from));
        // Four quarter steps, to (15, 10), (30, 20), (45, 30) and (60, 40) from the start, so that
        // the drag passes through points on the way as a real one does.
        for (int k = 1; k <= 4; ++k)
            QTest::mouseMove(top, at(from + (to - from) * k / 4));
        QTest::mouseRelease(top, Qt::LeftButton, {}, at(to));
    }
    // At the window's zoom a design pixel is less than a window pixel: the move rounds.
    const QRect moved = doc->CurrentWorkFrame()->RegionBounds(0);
    // The drag starts on the left edge, so an unchanged size shows that it moved the region and
    // did not stretch it.
    ASSERT_EQ(moved.size(), block.size());
    EXPECT_NEAR(moved.left() - block.left(), 60, 2);
    EXPECT_NEAR(moved.top() - block.top(), 40, 2);
    EXPECT_FALSE(doc->Saved);

    // Saved by the Save button, it holds what was chosen; saved again unchanged, the same bytes.
    window.Action(QStringLiteral("SBSave"))->trigger();
    EXPECT_TRUE(doc->Saved);
    // The devtool reads the file by itself, so the values checked come from the disk and not from
    // the document in memory.
    const TRun info = RunDevtool({"design-info", path});
    ASSERT_EQ(info.Status, 0) << info.Err.constData();
    const QJsonObject json = QJsonDocument::fromJson(info.Out).object();
    EXPECT_EQ(json["pageWidthMM"].toInt(), 210);
    EXPECT_EQ(json["pageHeightMM"].toInt(), 148);
    EXPECT_EQ(json["orientation"].toInt(), 1);
    EXPECT_TRUE(json["twoSided"].toBool());
    EXPECT_EQ(json["category"].toString(), QStringLiteral("birthday"));
    const QJsonArray saved = json["frames"].toArray()[0].toObject()["regions"].toArray();
    ASSERT_EQ(saved.size(), 1);
    const QJsonArray bounds = saved[0].toObject()["bounds"].toArray();
    // The first two numbers of the bounds are left and top, compared with the region's place after
    // the drag.
    EXPECT_EQ(QPoint(bounds[0].toInt(), bounds[1].toInt()), moved.topLeft()) << "the move is saved";
    // The bytes are read and the file is closed before the second save writes to the same path.
    QFile first(path);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray bytes = first.readAll();
    first.close();
    window.Action(QStringLiteral("SBSave"))->trigger();
    QFile second(path);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), bytes);

    // Reopened through Open: the dialog lists it and previews its page.
    bool previewed = false;
    script.Then<TQvSectionFormOpenForm>([&](TQvSectionFormOpenForm *d) {
        // Checked inside the step, as the dialog's widgets are at hand only while it is open: one
        // design listed, blue in its preview and the size as text.
        previewed = d->TreeViewTemplates->topLevelItemCount() == 1 && d->TreeViewTemplates->topLevelItem(0)->text(0) == "Party.shp"
            && !BlueBounds(d->PaintBoxPreview->grab().toImage()).isEmpty() && d->LabelSize->text() == "210 x 148 mm";
        ClickOn(d->ButtonOK);
    });
    window.Action(QStringLiteral("SBOpen"))->trigger();
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(previewed);
    // Opening replaces the document, so the earlier pointer must not be used again and is fetched
    // anew.
    doc = OpenDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->TemplateName, QStringLiteral("Party"));
    EXPECT_EQ(doc->PageHeightMm, 148);

    // Import adds the frame of another design, chosen as the frame node of its file.
    ASSERT_TRUE(QFile::copy(chosen, QFileInfo(path).absolutePath() + QStringLiteral("/Other.shp")));
    // The click selects the file and opens its node. Choosing the frame is a step of its own,
    // because the child has to appear in the tree first.
    script.Then<TQvSectionFormOpenForm>([](TQvSectionFormOpenForm *d) {
        QTreeWidget *tree = d->TreeViewTemplates;
        ClickOn(tree->viewport(), tree->visualItemRect(tree->topLevelItem(0)).center());   // Other.shp, expands
    });
    script.Then<TQvSectionFormOpenForm>([](TQvSectionFormOpenForm *d) { return d->TreeViewTemplates->topLevelItem(0)->childCount() == 1; },
                                        [](TQvSectionFormOpenForm *d) {
                                            QTreeWidget *tree = d->TreeViewTemplates;
                                            ClickOn(tree->viewport(), tree->visualItemRect(tree->topLevelItem(0)->child(0)).center());
                                            ClickOn(d->ButtonOK);
                                        });
    window.Action(QStringLiteral("SBImportFrame"))->trigger();
    EXPECT_TRUE(script.Done());
    // The frame the design had and the one taken from Other.shp.
    EXPECT_EQ(OpenDocument()->FrameCount(), 2);

    // An archive packed by the devtool opens through Open archive, after the partition choice.
    const QString archives = Home.File(QStringLiteral("archives/"));
    QDir().mkpath(archives);
    ASSERT_EQ(RunDevtool({"archive-pack", chosen, archives + "Packed.sha"}).Status, 0);
    // The import changed the design; marking it as saved keeps the next opening from asking about
    // it.
    OpenDocument()->Saved = true;
    TessaroGlobals().ArchiveDialogFolder = archives;
    script.Then<TQvFormOpenForm>([](TQvFormOpenForm *d) { return d->TreeViewTemplates->topLevelItemCount() == 1; },
                                 [](TQvFormOpenForm *d) { ClickOn(d->ButtonOK); });
    // The dialog's proposals are accepted unchanged, so the design is named after the archive and
    // goes to the users folder of the partition shown.
    script.Then<TQvFormNewForm>([](TQvFormNewForm *d) { ClickOn(d->ButtonOK); });
    window.Action(QStringLiteral("OpenArchiveMI"))->trigger();
    EXPECT_TRUE(script.Done());
    doc = OpenDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->TemplateName, QStringLiteral("Packed"));
    EXPECT_EQ(doc->FrameCount(), 1);
    EXPECT_TRUE(TessaroGlobals().DesignInfo.DesignPath.endsWith(QStringLiteral("/users/Packed.shp")));
    EXPECT_TRUE(unexpected.isEmpty()) << qPrintable(unexpected.join(u'|'));
    doc->Saved = true;
    window.CloseDocument();
}

// A design of one 300 x 200 item with the blue block saved into the users folder of
// partition 7 and opened through Open, as a user opens it.
void SaveBlueDesign(const QString &name)
{
    TWorkForm doc;
    doc.PageWidthMm = 210;
    doc.PageHeightMm = 297;
    AddBlueBlock(*doc.Frames[0]);
    TRecordingSheet sheet;
    sheet.Items.push_back({100, 100, 300, 200, 0, -1});
    // Relies on DesignFolder being set and ending in a slash, so the program folder or the main
    // window must have been set up first.
    const QString path = TessaroGlobals().DesignFolder + QStringLiteral("7/users/") + name + QStringLiteral(".shp");
    ASSERT_TRUE(doc.SaveToFile(&sheet, path, 0));
}

void OpenThroughOpen(TFormFormEditor &window, const QString &name)
{
    TScript script;
    // Waits until the tree is filled, then finds the file by its text, so callers need not know
    // how the list is sorted.
    script.Then<TQvSectionFormOpenForm>([](TQvSectionFormOpenForm *d) { return d->TreeViewTemplates->topLevelItemCount() > 0; },
                                        [name](TQvSectionFormOpenForm *d) {
                                            QTreeWidget *tree = d->TreeViewTemplates;
                                            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                                                if (tree->topLevelItem(i)->text(0) == name + QStringLiteral(".shp"))
                                                    ClickOn(tree->viewport(), tree->visualItemRect(tree->topLevelItem(i)).center());
                                            ClickOn(d->ButtonOK);
                                        });
    // The dialog opens and closes inside this call, which is why the local script lives long
    // enough for its step.
    window.Action(QStringLiteral("SBOpen"))->trigger();
    ASSERT_TRUE(script.Done());
}

TEST_F(DesignManager, FormParametersMakeAOneSidedDesignTwoSidedOnTheSheet)
{
    TFormFormEditor window(Program.Path());
    window.MarkStarted();
    window.resize(1000, 720);
    window.show();
    SaveBlueDesign(QStringLiteral("Single"));
    OpenThroughOpen(window, QStringLiteral("Single"));
    TWorkForm *doc = OpenDocument();
    ASSERT_TRUE(doc && !doc->TwoSided);
    TBitmapForm &sheet = *window.SheetLayout();
    ASSERT_EQ(sheet.PlacementCount(), 1);
    // Side 1 is the back. A one-sided design has no picture for it, which is the starting point of
    // this test.
    EXPECT_TRUE(sheet.SidePicture(0, 1).isNull());

    TScript script;
    script.Then<TQvFormNewForm>([](TQvFormNewForm *d) {
        ClickOn(d->SideTwo);
        ClickOn(d->ButtonOK);
    });
    window.Action(QStringLiteral("FormParametersMI"))->trigger();
    EXPECT_TRUE(script.Done());
    // doc is still the pointer from before the dialog: the parameters change the open design in
    // place.
    EXPECT_TRUE(doc->TwoSided);
    // Without reopening, the item's back is rendered on the sheet at the item's size.
    const QImage back = sheet.SidePicture(0, 1);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), sheet.SidePicture(0, 0).size());
    // The Window menu entry belongs to the second edit window: it shows exactly when that window
    // exists.
    EXPECT_EQ(window.Action(QStringLiteral("WindowMI"))->isVisible(), window.EditWindow2() != nullptr);
    doc->Saved = true;
}

TEST_F(DesignManager, ADesignThatCannotBeReadSaysSoAndLeavesNothingForSaveToWriteOver)
{
    TFormFormEditor window(Program.Path());
    window.MarkStarted();
    window.resize(1000, 720);
    window.show();
    const QString users = TessaroGlobals().DesignFolder + QStringLiteral("7/users/");
    // The file is written directly with QFile, which does not create the folder.
    QDir().mkpath(users);
    const QByteArray damaged("TESSARO? not a design at all");
    {
        QFile file(users + QStringLiteral("Broken.shp"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    // A design is open first: the failed load closes it and leaves no document.
    SaveBlueDesign(QStringLiteral("Good"));
    OpenThroughOpen(window, QStringLiteral("Good"));
    ASSERT_TRUE(window.DesignOpen());
    // Drops the questions asked so far, so that the last one found below belongs to the damaged
    // file.
    Dialogs.Clear();
    Dialogs.SetUnexpectedHandler([](const QString &) {});
    Dialogs.QueueAnswer(IDOK);
    OpenThroughOpen(window, QStringLiteral("Broken"));
    ASSERT_FALSE(Dialogs.Questions().empty());
    EXPECT_EQ(Dialogs.Questions().back().Text, MessageText(89));
    EXPECT_FALSE(window.DesignOpen());
    EXPECT_EQ(OpenDocument(), nullptr);
    // With the path emptied, a save has no file to go to.
    EXPECT_TRUE(TessaroGlobals().DesignInfo.DesignPath.isEmpty());
    EXPECT_FALSE(window.Action(QStringLiteral("SBSave"))->isVisible());
    // Triggered although no design is open: the damaged file must still hold its own bytes
    // afterwards.
    window.Action(QStringLiteral("SaveFormMI"))->trigger();
    QFile file(users + QStringLiteral("Broken.shp"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), damaged);
}

TEST_F(DesignManager, ExtraPaperIniSizesAndFillsItemsOnAPaperWhoseTemplateIsMissing)
{
    TFormFormEditor window(Program.Path());
    window.MarkStarted();
    window.show();
    TTessaroGlobals &g = TessaroGlobals();
    g.DesignInfo.PartitionCaption = QStringLiteral("Labels");
    g.DesignInfo.PartitionId = QStringLiteral("4");
    g.DesignInfo.CategoryFolder = QStringLiteral("shipping");
    g.Param.FrameWidth = 300;
    g.Param.FrameHeight = 200;
    TQvManager &manager = *window.Manager();
    // Makes sure that a document exists, which the next lines take from OpenDocument() and fill.
    manager.EnsureWorkForm();
    TWorkForm &doc = *OpenDocument();
    doc.ExtraPaperName = QStringLiteral("A4 Address 3x8");
    TBitmapForm &sheet = *window.SheetLayout();
    sheet.AddPlacement();
    doc.CurrentFrame = 0;
    // The regions are counted after the paper is applied: contour and picture make 2, and this old
    // shape would make it 3.
    doc.CurrentWorkFrame()->AddShapeRegion(2, 300, 200);   // the old contour goes
    manager.ApplyExtraPaper(false);

    // The shipped section: 70 x 37 mm items with a contour and a picture region.
    EXPECT_EQ(g.Param.NewFrameWidthMm, 70.0f);
    EXPECT_EQ(g.Param.NewFrameHeightMm, 37.0f);
    TWorkFrame &frame = *doc.CurrentWorkFrame();
    ASSERT_EQ(frame.GetRegionCount(), 2);
    EXPECT_EQ(frame.RegionBounds(0).topLeft(), QPoint(MmToDesignPixels(1), MmToDesignPixels(1)));
    EXPECT_EQ(frame.GetObjectKind(1), okImage);
    EXPECT_EQ(frame.RegionBounds(1).topLeft(), QPoint(MmToDesignPixels(4), MmToDesignPixels(4)));
    // The placement on the sheet follows the new item size, not just the frame being edited.
    EXPECT_EQ(sheet.Placement(0).Width, MmToDesignPixels(70));
    EXPECT_EQ(sheet.Placement(0).Height, MmToDesignPixels(37));

    // With the paper template in the category's folder nothing is taken from the file.
    Program.Write(QStringLiteral("CategoryDB/4/shipping/A4 Address 3x8.pap"), "a paper template");
    manager.EnsureWorkForm();
    // A new reference is taken after EnsureWorkForm; the checks at the end concern this document.
    TWorkForm &again = *OpenDocument();
    again.ExtraPaperName = QStringLiteral("A4 Address 3x8");
    again.CurrentFrame = 0;
    // A marker value: had the file's section been read, it would be 70 again and the frame would
    // have regions.
    g.Param.NewFrameWidthMm = 50;
    manager.ApplyExtraPaper(false);
    EXPECT_EQ(g.Param.NewFrameWidthMm, 50.0f);
    EXPECT_EQ(again.CurrentWorkFrame()->GetRegionCount(), 0);
    again.Saved = true;
}

// Every file below a folder of the built program folder, copied with its sub-folders.
bool CopyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The relative path keeps the sub-folders; the target must end in a slash, as it is put in
        // front unchanged.
        const QString target = to + QDir(from).relativeFilePath(path);
        QDir().mkpath(QFileInfo(target).absolutePath());
        // Unlike CopyFolder this does not remove existing files, so a target that is already there
        // makes the copy fail.
        if (!QFile::copy(path, target))
            return false;
    }
    return true;
}

// The colour's bounds in a picture.
QRect ColourBounds(const QImage &image, QRgb colour)
{
    // Works like BlueBounds for a given colour; alpha is masked out on both sides, so a colour
    // taken with pixel() can be passed as it is.
    QRect bounds;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if ((rgb.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                bounds = bounds.united(QRect(x, y, 1, 1));
    return bounds;
}

TEST_F(DesignManager, TheShippedTemplateSetFromTheStartScreenToATwoSidedA5Card)
{
    const QString built = QStringLiteral(TESSARO_PROGRAM_FOLDER);
    ASSERT_TRUE(CopyTree(built + QStringLiteral("readyforms/"), Program.File(QStringLiteral("readyforms/"))));
    ASSERT_TRUE(CopyTree(built + QStringLiteral("CategoryDB/"), Program.File(QStringLiteral("CategoryDB/"))));
    // Gives way to the shipped option file, since QFile::copy does not overwrite the small one
    // written in SetUp.
    QFile::remove(Program.File(QStringLiteral("Interf/FrameParam.ini")));
    ASSERT_TRUE(QFile::copy(ShippedInterf + QStringLiteral("FrameParam.ini"), Program.File(QStringLiteral("Interf/FrameParam.ini"))));

    int pageSize = 0;
    QSize largeShown;
    QString businessCards;
    TScript script;
    script.Then<TQvManagerForm>([](TQvManagerForm *screen) { ClickOn(screen->WizardButton); });
    script.Then<TGalleryForm>([](TGalleryForm *g) { return g->Model().Level() == 0 && g->ListView->count() == 6; },
                              [&](TGalleryForm *g) {
                                  // Kept before the click, which fills the list with the
                                  // categories instead.
                                  businessCards = g->ListView->item(1)->text();
                                  ClickItem(g->ListView, 1);
                              });
    script.Then<TGalleryForm>([](TGalleryForm *g) { return g->Model().Level() == 1 && g->ListView->count() == 2; },
                              [](TGalleryForm *g) { ClickItem(g->ListView, 0); });   // classic
    script.Then<TGalleryForm>([&](TGalleryForm *g) { return g->Model().Level() == 4 && g->ListView->count() > 0; },
                              [&](TGalleryForm *g) {
                                  pageSize = g->Model().PageSize();
                                  ClickOn(g->SBRight);
                              });
    script.Then<TGalleryForm>([](TGalleryForm *g) { return g->CurrentPage() == 1; },
                              [](TGalleryForm *g) { ClickItem(g->ListView, 1, Qt::RightButton); });
    script.Then<TLargeViewForm>([&](TLargeViewForm *v) {
        largeShown = v->size();
        KeyTo(v, Qt::Key_Escape);
    });
    script.Then<TGalleryForm>([](TGalleryForm *g) { ClickItem(g->ListView, 1); });
    ChooseA5LandscapeTwoSidedParty(script);
    QStringList unexpected;
    Dialogs.SetUnexpectedHandler([&](const QString &text) { unexpected.append(text); });
    TFormFormEditor window(Program.Path());
    window.resize(1000, 720);
    window.show();
    ASSERT_TRUE(script.RunToEnd());
    QTest::qWait(100);
    EXPECT_TRUE(unexpected.isEmpty()) << qPrintable(unexpected.join(u'|'));
    EXPECT_EQ(businessCards, QStringLiteral("Business Cards"));

    // The large view showed the preview at its own size; the template of that preview opened.
    const QString name = QStringLiteral("classic%1").arg(pageSize + 2, 2, 10, QLatin1Char('0'));
    const QString chosen = Program.File(QStringLiteral("readyforms/7/classic/") + name + QStringLiteral(".shp"));
    EXPECT_EQ(largeShown, QImage(Program.File(QStringLiteral("readyforms/7/classic/") + name + QStringLiteral(".jpg"))).size());
    TWorkForm *doc = OpenDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->TemplateName, QStringLiteral("Party"));
    EXPECT_EQ(std::make_tuple(doc->PageWidthMm, doc->PageHeightMm, doc->Orientation, doc->TwoSided), std::make_tuple(210, 148, 1, true));

    // The item's field shows as design-render draws the template, at the window's zoom.
    const QString render = Home.File(QStringLiteral("render.png"));
    ASSERT_EQ(RunDevtool({"design-render", chosen, render}).Status, 0);
    const QImage rendered(render);
    // A point a tenth in from the left at half height supplies the colour to look for, so the test
    // need not know the template's colours.
    const QRgb field = rendered.pixel(rendered.width() / 10, rendered.height() / 2);
    const QRect inRender = ColourBounds(rendered, field);
    // Guards the sample: had the point hit a letter or a small ornament, its colour would hardly
    // span more than half the width.
    ASSERT_GT(inRender.width(), rendered.width() / 2);
    const QRect shown = ColourBounds(window.EditWindow1()->grab().toImage(), field);
    EXPECT_NEAR(shown.width(), inRender.width() * window.Zoom, 3);
    EXPECT_NEAR(shown.height(), inRender.height() * window.Zoom, 3);

    // Saved, it holds what was chosen.
    window.Action(QStringLiteral("SBSave"))->trigger();
    const TRun info = RunDevtool({"design-info", TessaroGlobals().DesignInfo.DesignPath});
    ASSERT_EQ(info.Status, 0) << info.Err.constData();
    const QJsonObject json = QJsonDocument::fromJson(info.Out).object();
    EXPECT_TRUE(json["twoSided"].toBool());
    EXPECT_EQ(json["category"].toString(), QStringLiteral("classic"));
    doc->Saved = true;
    window.CloseDocument();
}

TEST_F(DesignManager, OpenDialogListsSearchesRemovesAndPreviewsDamagedDesignsEmpty)
{
    UseProgramFolder();
    TTessaroGlobals &g = TessaroGlobals();
    g.MessageList[39] = QStringLiteral("choose");
    // Messages 40 and 42 enclose the searched text, so a search for ab that finds nothing is
    // reported as [ab].
    g.MessageList[40] = QStringLiteral("[");
    g.MessageList[42] = QStringLiteral("]");
    g.MessageList[70] = QStringLiteral("delete?");
    // No design has been written for partition 26, so the dialog opens with an empty list and
    // Remove disabled.
    g.DesignInfo.PartitionId = QStringLiteral("26");
    {
        TQvSectionFormOpenForm dialog;
        LoadPartitionList(dialog.Partitions());
        dialog.FillPartitionBox();
        TScript script;
        script.Then<TQvSectionFormOpenForm>([&](TQvSectionFormOpenForm *d) {
            EXPECT_EQ(d->TreeViewTemplates->topLevelItemCount(), 0);
            EXPECT_FALSE(d->ButtonRemove->isEnabled());
            d->EditSearch->clear();
            TypeTo(d->EditSearch, "ab");
            // One answer for the search without a result and, below, one for OK without a
            // selection. Neither closes the dialog, so Escape is needed to end it.
            Dialogs.QueueAnswer(IDOK);
            KeyTo(d, Qt::Key_Return);
            Dialogs.QueueAnswer(IDOK);
            ClickOn(d->ButtonOK);
            KeyTo(d, Qt::Key_Escape);
        });
        QString path;
        EXPECT_EQ(dialog.Execute(path, false), int(QDialog::Rejected));
        ASSERT_GE(Dialogs.Questions().size(), 2u);
        EXPECT_EQ(Dialogs.Questions()[0].Text, QStringLiteral("[ab]"));
        EXPECT_EQ(Dialogs.Questions()[1].Text, QStringLiteral("choose"));
    }
    // Partition 23: a damaged design previews empty without a word; Remove takes the accompanying
    // document that lies in the same users folder, never one outside it.
    Dialogs.Clear();
    g.DesignInfo.PartitionId = QStringLiteral("7");
    const QString users = g.DesignFolder + QStringLiteral("7/users/");
    Home.Write(QStringLiteral("designs/7/users/broken.shp"), "not a design at all");
    // On a file system that allows the name, it sorts before broken.shp and would match both files
    // if Remove took names as patterns.
    Home.Write(QStringLiteral("designs/7/users/*.shp"), "a file named like a mask");
    TQvSectionFormOpenForm dialog;
    LoadPartitionList(dialog.Partitions());
    dialog.FillPartitionBox();
    TScript script;
    bool emptyPreview = false;
    script.Then<TQvSectionFormOpenForm>([&](TQvSectionFormOpenForm *d) {
        QTreeWidget *tree = d->TreeViewTemplates;
        ASSERT_EQ(tree->topLevelItemCount(), 2);
        EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("*.shp"));
        ClickOn(tree->viewport(), tree->visualItemRect(tree->topLevelItem(1)).center());   // broken.shp
        // No blue and no size text: the damaged file leaves the preview blank. That no message
        // came up is seen from the count of questions at the end.
        emptyPreview = BlueBounds(d->Preview()).isEmpty() && d->LabelSize->text().isEmpty();
        // Answers the question that Remove asks before it deletes the selected file.
        Dialogs.QueueAnswer(IDOK);
        ClickOn(d->ButtonRemove);
        EXPECT_EQ(tree->topLevelItemCount(), 1);
        KeyTo(d, Qt::Key_Escape);
    });
    QString path;
    dialog.Execute(path, false);
    EXPECT_TRUE(emptyPreview);
    EXPECT_EQ(Dialogs.Questions().size(), 1u);   // only the question before Remove
    EXPECT_FALSE(QFile::exists(users + QStringLiteral("broken.shp")));
    EXPECT_TRUE(QFile::exists(users + QStringLiteral("*.shp")));   // a mask-like name widens nothing
}

} // namespace
