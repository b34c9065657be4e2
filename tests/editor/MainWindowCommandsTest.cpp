// The main window's commands as a user reaches them: each menu opened (its pop-up rules run as it
// opens) and compared with the rules' table in three states, the entries clicked in the open
// menu, the keys sent to the window, the context menus by a right click into the edit window,
// and the effects checked on the design, the sheet, the written files and the windows that open.
#include "tests/editor/DatabaseWindowsFixture.h"
#include "tests/devtool/DevtoolRun.h"

#include "document/form/WorkForm.h"
#include "document/objects/QvImageObject.h"
#include "document/objects/QvTextObject.h"
#include "editor/AttribForm.h"
#include "editor/DataBaseList.h"
#include "editor/FramePlacing.h"
#include "editor/SheetLayoutHost.h"
#include "printing/FormAskPrintBackSide.h"
#include "printing/QtPrinterDevice.h"
#include "widgets/FormHelp.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>

#include <sys/mount.h>

namespace {

// Every modal window that comes up while it lives is recorded by its class and closed with
// Cancel (a dialog's reject), as a user would back out of it.
class TModalRecorder {
public:
    TModalRecorder()
    {
        FTimer.setInterval(20);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            Shown.append(QString::fromLatin1(modal->metaObject()->className()));
            if (WhileShown)
                WhileShown();
            // A window that has an OK button to confirm it with is confirmed instead.
            if (QPushButton *ok = OkButton ? OkButton(modal) : nullptr) {
                QTest::mouseClick(ok, Qt::LeftButton);
                if (!modal->isVisible()) {
                    ++Confirmed;
                    return;
                }
            }
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        });
        FTimer.start();
    }
    QStringList Shown;
    // The OK button of a window to confirm, or null for one to cancel.
    std::function<QPushButton *(QWidget *)> OkButton;
    int Confirmed = 0;
    // Runs while each window is up, before it is cancelled.
    std::function<void()> WhileShown;

private:
    QTimer FTimer;
};

struct TEntryState {
    const char *Name;
    bool Visible;
    bool Enabled;
};

class MainWindowCommands : public TDatabaseWindowsFixture {
protected:
    TWorkForm &Doc() { return *OpenDocument(); }
    TWorkFrame &Frame() { return *Doc().CurrentWorkFrame(); }
    TBitmapForm &Sheet() { return *Window->SheetLayout(); }

    // Opens a menu as its opening does (the pop-up rules run on aboutToShow), then closes it.
    void OpenAndClose(const char *menuName)
    {
        QMenu *menu = Window->Menu(QLatin1String(menuName));
        ASSERT_TRUE(menu) << menuName;
        menu->popup(Window->mapToGlobal(QPoint(40, 40)));
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
        menu->hide();
    }
    void ExpectStates(const std::vector<TEntryState> &table, const char *state)
    {
        for (const char *menu : {"PopupMenuFile", "PopupMenuEdit", "PopupMenuView", "PopupMenuDB", "PopupMenuInternet",
                                 "PopupMenuHelp", "MenuAttributes", "MenuPlacing"})
            OpenAndClose(menu);
        for (const TEntryState &e : table) {
            const QAction *action = Window->Action(QLatin1String(e.Name));
            ASSERT_TRUE(action) << e.Name;
            EXPECT_EQ(action->isVisible(), e.Visible) << state << ": " << e.Name << " visible";
            EXPECT_EQ(action->isEnabled(), e.Enabled) << state << ": " << e.Name << " enabled";
        }
    }
    // The same table from `menu-list` over the saved design.
    void ExpectMenuList(const std::vector<TEntryState> &table, const QStringList &args)
    {
        QStringList all{QStringLiteral("menu-list"), Program.Path()};
        all += args;
        const TRun run = RunDevtool(all);
        ASSERT_EQ(run.Status, 0) << run.Err.constData();
        std::map<QString, QStringList> rows;
        for (const QByteArray &line : run.Out.split('\n')) {
            const QStringList fields = QString::fromUtf8(line).split(u'\t');
            if (fields.size() == 7)
                rows.emplace(fields[1], fields);
        }
        for (const TEntryState &e : table) {
            const auto row = rows.find(QLatin1String(e.Name));
            ASSERT_NE(row, rows.end()) << e.Name;
            EXPECT_EQ(row->second[4], e.Visible ? u"1" : u"0") << args.join(u' ').toStdString() << ": " << e.Name;
            EXPECT_EQ(row->second[5], e.Enabled ? u"1" : u"0") << args.join(u' ').toStdString() << ": " << e.Name;
        }
    }
    // Clicks an entry of an open pop-up menu.
    void ClickEntry(QMenu *menu, const char *entry)
    {
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
        QAction *action = Window->Action(QLatin1String(entry));
        ASSERT_TRUE(action && action->isVisible() && action->isEnabled()) << entry;
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(action).center());
        QApplication::processEvents();
    }
    // A right click into the first edit window at a point of it: the mode's context menu opens.
    QMenu *RightClick(QPoint at, TFormEditWin *edit = nullptr)
    {
        if (!edit)
            edit = Window->EditWindow1();
        QTest::mousePress(Window->windowHandle(), Qt::RightButton, {}, edit->mapTo(Window.get(), at));
        QTest::mouseRelease(Window->windowHandle(), Qt::RightButton, {}, edit->mapTo(Window.get(), at));
        return Window->Menu(TessaroGlobals().PlacingMode ? QStringLiteral("MenuPlacing") : QStringLiteral("MenuAttributes"));
    }
    void SelectBlock()
    {
        if (Frame().GetRegionCount() == 0)
            return;
        Frame().EndShapeEdit(false, true);
        Frame().SelectRegion(0, true, true);
    }
    QPoint BlockCentreInWindow()
    {
        // The block lies at 20, 20 with 200 x 100 design pixels.
        return Window->EditWindow1()->DesignToWindow(QPointF(120, 70));
    }
    void KeyToWindow(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        Window->activateWindow();
        QTest::keyClick(Window->windowHandle(), key, modifiers);
        QApplication::processEvents();
    }

    // The design made two-sided, with a region of every object kind beside the block: outline,
    // lines, texts in a box and in an ellipse, a picture from a file, a filled rounded box, the
    // calendar, and on the back a line, a text and a filled box. Saved and opened again.
    void OpenEveryKindDesign()
    {
        TWorkForm &doc = Doc();
        doc.TwoSided = true;
        TQvCustomFrame &frame = *doc.Frames[0];
        auto add = [&frame](uint8_t shape, uint8_t kind, QRect r, const char *name) {
            return frame.AddRegionOfKind(TShapeSpec::FromRect(shape, r), kind, QLatin1String(name));
        };
        auto text = [&](uint8_t shape, uint8_t kind, QRect r, const char *name, const char *words) {
            auto *object = static_cast<TQvTextObject *>(add(shape, kind, r, name));
            object->Info.Text = QLatin1String(words);
            return object;
        };
        // The back lies as the back of the sheet shows it, from the page's right edge.
        const int back = doc.PageWidth - 300;
        add(skRectangle, okContour, QRect(2, 2, 296, 196), "Outline");
        add(skLine, okLine, QRect(20, 130, 200, 1), "Rule");
        text(skRectangle, okText, QRect(20, 140, 120, 30), "Words", "Tessaro");
        text(skEllipse, okText, QRect(150, 135, 70, 50), "Round", "Round")->TextOutMode = 1;
        QImage rose(40, 30, QImage::Format_RGB32);
        rose.fill(qRgb(200, 30, 30));
        const QString picture = Home.File(QStringLiteral("rose.png"));
        ASSERT_TRUE(rose.save(picture));
        auto *photo = static_cast<TQvImageObject *>(add(skRectangle, okImage, QRect(230, 20, 60, 45), "Photo"));
        photo->SetPictureFile(picture, true);
        photo->SetStretchMode(stStretch);
        add(skRoundRect, okImage, QRect(230, 70, 60, 30), "Rounded")->SetFillColors(frame.Shapes->Count - 1, 0x00FFFF, 0xFF00FF);
        add(skRectangle, okCalendar, QRect(230, 110, 60, 60), "Calendar");
        add(skLine, okLine2, QRect(back + 20, 170, 200, 1), "BackRule");
        text(skRectangle, okText2, QRect(back + 20, 120, 150, 30), "BackWords", "Back");
        add(skRectangle, okImage2, QRect(back + 40, 30, 120, 60), "Back")->SetFillColors(frame.Shapes->Count - 1, 0x00FF00, -1);
        SaveAndReopen();
    }
    void SaveAndReopen()
    {
        const QString path = Home.File(QStringLiteral("card.shp"));
        ASSERT_TRUE(Doc().SaveToFile(&Sheet(), path, 0));
        Reopen(path);
    }
    // Opens the design file again in edit mode, as the window opened it at the start.
    void Reopen(const QString &path)
    {
        Doc().Saved = true;
        Window->CloseDocument();
        TessaroGlobals().PlacingMode = 0;
        ASSERT_TRUE(ProvideOpenDocument().LoadDocument(&Sheet(), path, lmOpen));
        Window->DocumentOpened();
        ASSERT_TRUE(QTest::qWaitFor([this] { return Window->EditWindow1() && Window->EditWindow1()->isVisible(); }, 2000));
        QApplication::processEvents();
    }
    int RegionNamed(const QString &name)
    {
        for (int i = 0; i < Frame().GetRegionCount(); ++i)
            if (Frame().GetRegionName(i) == name)
                return i;
        return -1;
    }
    void SelectRegion(int index)
    {
        Frame().EndShapeEdit(false, true);
        for (int i = 0; i < Frame().GetRegionCount(); ++i)
            Frame().SelectRegion(i, false, false);
        Frame().SelectRegion(index, true, true);
    }
    // What every command must leave: an object and a name per region, and a design that
    // writes and reads back with the same regions.
    void ExpectWholeDesign(const QString &after)
    {
        TWorkFrame &frame = Frame();
        ASSERT_EQ(int(frame.Objects.size()), frame.GetRegionCount()) << after.toStdString();
        ASSERT_EQ(int(frame.RegionNames.size()), frame.GetRegionCount()) << after.toStdString();
        const bool saved = Doc().Saved;
        const QString path = Home.File(QStringLiteral("check.shp"));
        const QByteArray bytes = DesignBytes(Doc(), &Sheet(), path, 0);
        Doc().Saved = saved;
        TQvCustomForm copy;
        ASSERT_TRUE(ReadBytes(copy, bytes, nullptr, path, lmOpen)) << after.toStdString();
        ASSERT_EQ(copy.FrameCount(), Doc().FrameCount()) << after.toStdString();
        const int current = Doc().CurrentFrame;
        QStringList names, read;
        for (int i = 0; i < frame.GetRegionCount(); ++i)
            names.append(frame.GetRegionName(i));
        for (int i = 0; i < copy.Frames[current]->GetRegionCount(); ++i)
            read.append(copy.Frames[current]->GetRegionName(i));
        EXPECT_EQ(read, names) << after.toStdString();
    }
};

const std::vector<TEntryState> NoDesign = {
    {"PlacingFrameMI", false, false}, {"EditFrameButton", false, false}, {"GalleryMI", true, true},
    {"SaveFormMI", true, false},     {"SaveAsArchiveMI", true, false}, {"SaveAsTemplateMI", false, false},
    {"ImportFrameMI", false, false},  {"SendToPrintMI", false, false},  {"PrintSetupMI", false, false},
    {"FormParametersMI", true, false}, {"SelectRecordMI", true, false}, {"UploadMI", false, false},
    {"SendEmailMI", true, false},    {"MenuDescription", false, false}, {"HelpTessaroMI", true, true},
    {"SBSave", false, false},
};

const std::vector<TEntryState> EditModeBlockSelected = {
    {"PlacingFrameMI", true, true},  {"EditFrameButton", false, false}, {"SaveFormMI", true, true},
    {"SaveAsArchiveMI", true, true}, {"SaveAsTemplateMI", true, true}, {"SendToPrintMI", false, false},
    {"PrintSetupMI", false, false},   {"UndoMI", true, false},         {"DeleteMI", true, true},
    {"CopyMI", true, true},          {"PasteMI", true, false},        {"InsertTextMI", true, true},
    {"InsertImageMI", true, true},   {"ShowFramePropertiesMI", true, true}, {"ShowFramesListMI", false, false},
    {"SelectRecordMI", true, false}, {"UploadMI", false, false},       {"SendEmailMI", true, true},
    {"PopupProperties", true, true}, {"PopupBringtoFront", true, true}, {"PopupSendtoBack", true, true},
    {"Popuponotherside", false, false}, {"EditImageMI", true, true},    {"CalendarMI", false, false},
    {"DeleteObjectMI", true, true},  {"CopyObjectMI", true, true},    {"PasteObjectMI", true, false},
    {"SBSave", true, true},
};

const std::vector<TEntryState> PlacingModeSelected = {
    {"PlacingFrameMI", false, false}, {"EditFrameButton", true, true}, {"SendToPrintMI", true, true},
    {"PrintSetupMI", true, true},    {"SaveAsTemplateMI", false, false}, {"UndoMI", false, false},
    {"InsertTextMI", false, false},   {"InsertImageMI", false, false},   {"ShowFramePropertiesMI", false, false},
    {"ShowFramesListMI", true, true}, {"UploadMI", false, false},      {"SendEmailMI", true, false},
    {"MakeCopyMI", true, true},      {"EditFrameMI", true, true},      {"RotateMi", true, true},
    {"SBSave", true, true},
};

} // namespace

TEST_F(MainWindowCommands, EveryMenuInThreeStatesFollowsTheRulesAndMenuListGivesTheSameTable)
{
    // Edit mode on the design with its block selected.
    SelectBlock();
    ExpectStates(EditModeBlockSelected, "edit");
    const QString design = Home.File(QStringLiteral("card.shp"));
    ExpectMenuList(EditModeBlockSelected, {QStringLiteral("edit"), design, QStringLiteral("--select"), QStringLiteral("Block")});

    // Placing mode with the placement selected.
    Window->PlacingFrameMIClick();
    ExpectStates(PlacingModeSelected, "placing");
    ExpectMenuList(PlacingModeSelected, {QStringLiteral("placing"), design, QStringLiteral("--select"), Doc().Frames[0]->Caption});

    // No design.
    Doc().Saved = true;
    Window->CloseDocument();
    CloseOpenDocument();
    ExpectStates(NoDesign, "none");
    ExpectMenuList(NoDesign, {QStringLiteral("none")});
}

TEST_F(MainWindowCommands, MenuListRefusesWrongArgumentsAndUnusableInput)
{
    const QString design = Home.File(QStringLiteral("card.shp"));
    EXPECT_EQ(RunDevtool({"menu-list", Program.Path()}).Status, 2);
    EXPECT_EQ(RunDevtool({"menu-list", Program.Path(), "walking"}).Status, 2);
    EXPECT_EQ(RunDevtool({"menu-list", Program.Path(), "edit"}).Status, 2);
    EXPECT_EQ(RunDevtool({"menu-list", Program.Path(), "none", design}).Status, 2);
    EXPECT_EQ(RunDevtool({"menu-list", Program.Path(), "edit", design, "--select"}).Status, 2);
    const TRun missing = RunDevtool({"menu-list", Home.File(QStringLiteral("nofolder")), "none"});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_TRUE(missing.Err.contains("no such program folder"));
    EXPECT_EQ(RunDevtool({"menu-list", Program.Path(), "edit", Home.File(QStringLiteral("none.shp"))}).Status, 1);
    EXPECT_EQ(RunDevtool({"menu-list", Program.Path(), "edit", design, "--select", "Nothing"}).Status, 1);
}

TEST_F(MainWindowCommands, OneKeyRunsTheModesCommandOnceInEditAndPlacingMode)
{
    SelectBlock();
    ASSERT_EQ(Frame().GetRegionCount(), 1);
    KeyToWindow(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(Window->Action(QStringLiteral("PasteObjectMI"))->isEnabled());
    KeyToWindow(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Frame().GetRegionCount(), 2);   // one paste, not one per entry that shows the key
    KeyToWindow(Qt::Key_Delete);
    EXPECT_EQ(Frame().GetRegionCount(), 1);

    Window->PlacingFrameMIClick();
    ASSERT_EQ(Sheet().PlacementCount(), 1);
    ASSERT_TRUE(Sheet().PlacementAt(0).Selected);
    KeyToWindow(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(Window->Action(QStringLiteral("PasteFrameMI"))->isEnabled());
    KeyToWindow(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Sheet().PlacementCount(), 2);
    EXPECT_EQ(Doc().FrameCount(), 2);
    KeyToWindow(Qt::Key_Delete);
    EXPECT_EQ(Sheet().PlacementCount(), 1);
}

TEST_F(MainWindowCommands, ContextMenusByModeRunTheirEntries)
{
    // Edit mode: two regions; the first brought to the front ends last.
    SelectBlock();
    Window->CopyItemMenuClick();
    Window->PasteItemMenuClick();
    ASSERT_EQ(Frame().GetRegionCount(), 2);
    const QString first = Frame().GetRegionName(0);
    SelectBlock();
    QMenu *menu = RightClick(BlockCentreInWindow());
    ASSERT_EQ(menu->objectName(), QStringLiteral("MenuAttributes"));
    ClickEntry(menu, "PopupBringtoFront");
    EXPECT_EQ(Frame().GetRegionName(1), first);
    // Properties: the object-properties dialog comes up and Cancel keeps the region.
    {
        TAttribFormDialog properties;
        const TObjectPropertiesDialogScope installed(properties);
        TModalRecorder modal;
        menu = RightClick(BlockCentreInWindow());
        ClickEntry(menu, "PopupProperties");
        EXPECT_EQ(modal.Shown, QStringList{QStringLiteral("TAttribForm")});
    }
    EXPECT_EQ(Frame().GetRegionCount(), 2);

    // Placing mode: Rotate turns the selected placement, Frame to back moves it first.
    Window->PlacingFrameMIClick();
    ASSERT_EQ(Sheet().PlacementCount(), 1);
    const QRect placed = Sheet().PlacementScreenRect(0, Window->Zoom);
    const int width = Sheet().PlacementAt(0).Width, height = Sheet().PlacementAt(0).Height;
    menu = RightClick(placed.center());
    ASSERT_EQ(menu->objectName(), QStringLiteral("MenuPlacing"));
    ClickEntry(menu, "RotateMi");
    EXPECT_EQ(Sheet().PlacementAt(0).Angle % 180, 90);
    EXPECT_EQ(Sheet().PlacementAt(0).Width, height);
    EXPECT_EQ(Sheet().PlacementAt(0).Height, width);
    EXPECT_FALSE(Doc().Saved);
    // Make copies asks for the copy parameters; Cancel leaves the sheet as it was.
    {
        TModalRecorder modal;
        menu = RightClick(Sheet().PlacementScreenRect(0, Window->Zoom).center());
        ClickEntry(menu, "MakeCopyMI");
        EXPECT_EQ(modal.Shown.size(), 1);
    }
    EXPECT_EQ(Sheet().PlacementCount(), 1);
}

TEST_F(MainWindowCommands, SelectRecordInPlacingModeListsTwoDatabasesAndNoneDoesNothing)
{
    Window->PlacingFrameMIClick();
    {
        TModalRecorder modal;
        // The design's items are bound to two databases (as placing mode collected them).
        Window->DatabaseNames = {QStringLiteral("clients"), QStringLiteral("friends")};
        Window->Action(QStringLiteral("DBButton"))->setEnabled(true);
        Window->Action(QStringLiteral("DBButton"))->trigger();
        EXPECT_EQ(modal.Shown, QStringList{QStringLiteral("TFormDBList")});
        modal.Shown.clear();
        Window->DatabaseNames.clear();
        Window->Action(QStringLiteral("DBButton"))->trigger();
        EXPECT_TRUE(modal.Shown.isEmpty());
    }
    // A name from the design that is no plain file name opens nothing and says why.
    Window->DatabaseNames = {QStringLiteral("../../etc/clients")};
    Dialogs.QueueAnswer(IDOK);
    Window->Action(QStringLiteral("DBButton"))->trigger();
    ASSERT_EQ(Dialogs.Questions().size(), 1u);
    EXPECT_TRUE(Dialogs.Questions()[0].Text.contains(QStringLiteral("not a plain file name")));
}

TEST_F(MainWindowCommands, SaveAsArchiveWritesOneShaAndReportsAFailedPack)
{
    const QString chosen = Home.File(QStringLiteral("x.SHA"));
    Dialogs.QueueSaveFile(chosen);
    Window->Action(QStringLiteral("SaveAsArchiveMI"))->trigger();
    EXPECT_TRUE(QFile::exists(Home.File(QStringLiteral("x.sha"))));
    EXPECT_FALSE(QFile::exists(Home.File(QStringLiteral("x.sha.sha"))));
    EXPECT_TRUE(Dialogs.Questions().size() == 1u);   // the save dialog only

    // A folder that cannot be made (a file stands in its place): the reason is shown.
    QFile blocker(Home.File(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Dialogs.Clear();
    Dialogs.QueueSaveFile(Home.File(QStringLiteral("blocked/y.sha")));
    Dialogs.QueueAnswer(IDOK);
    Window->Action(QStringLiteral("SaveAsArchiveMI"))->trigger();
    ASSERT_EQ(Dialogs.Questions().size(), 2u);
    EXPECT_TRUE(Dialogs.Questions()[1].Text.startsWith(QStringLiteral("message 50 "))) << Dialogs.Questions()[1].Text.toStdString();
    EXPECT_FALSE(QFile::exists(Home.File(QStringLiteral("blocked/y.sha"))));
}

TEST_F(MainWindowCommands, PrintFromTheFileMenuPrintsTheBackOfTwoSidedAndKind24Designs)
{
    if (TQtPrinterDevice::PrinterInstalled())
        GTEST_SKIP() << "a printer is installed: the command would show the system's print dialog";
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    // The back: a green box where the back of the sheet shows it.
    TShapeSpec spec;
    spec.Kind = skRectangle;
    spec.Left = float(Doc().PageWidth - 300 + 60);
    spec.Top = 40;
    spec.Width = 120;
    spec.Height = 60;
    Frame().AddRegionOfKind(spec, okImage2, QStringLiteral("Back"))->SetFillColors(Frame().GetRegionCount() - 1, 0x00FF00, -1);
    struct TCase {
        bool TwoSided;
        const char *Partition;
        int Pages;
    } cases[] = {{true, "", 2}, {false, "24", 2}, {false, "", 1}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.TwoSided ? "two-sided" : "one-sided") + " partition " + c.Partition);
        Doc().TwoSided = c.TwoSided;
        SaveAndReopen();
        TessaroGlobals().DesignInfo.PartitionId = QLatin1String(c.Partition);
        Window->PlacingFrameMIClick();
        // No printer: message 51, then the pages go into the PDF file named; the second side's
        // question is confirmed as it comes up.
        const QString pdf = Home.File(QStringLiteral("sheet%1%2.pdf").arg(c.TwoSided).arg(QLatin1String(c.Partition)));
        Dialogs.Clear();
        Dialogs.QueueAnswer(IDOK);
        Dialogs.QueueSaveFile(pdf);
        {
            TModalRecorder modal;
            modal.OkButton = [](QWidget *window) {
                auto *ask = qobject_cast<TFormAskPrintBackSide *>(window);
                return ask ? ask->OkButton() : nullptr;
            };
            QMenu *file = Window->Menu(QStringLiteral("PopupMenuFile"));
            file->popup(Window->mapToGlobal(QPoint(20, 20)));
            ClickEntry(file, "SendToPrintMI");
            EXPECT_EQ(modal.Confirmed, c.Pages - 1);
            EXPECT_EQ(modal.Shown.size(), c.Pages - 1);
        }
        ASSERT_GE(Dialogs.Questions().size(), 1u);
        EXPECT_EQ(Dialogs.Questions()[0].Text, QStringLiteral("message 51"));
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), c.Pages);
        if (pdftoppm.isEmpty())
            continue;
        // The front shows the blue block, the back (of both kinds that print it) the green box.
        const QString prefix = Home.File(QStringLiteral("page-%1-%2-").arg(c.TwoSided).arg(QLatin1String(c.Partition)));
        const TRun raster = RunProgram(pdftoppm, {"-r", "50", "-png", pdf, prefix}, 120000);
        ASSERT_EQ(raster.Status, 0) << raster.Err.constData();
        const QStringList pages = QDir(Home.Path()).entryList({QFileInfo(prefix).fileName() + QStringLiteral("*.png")},
                                                               QDir::Files, QDir::Name);
        ASSERT_EQ(pages.size(), c.Pages);
        auto count = [](const QImage &page, auto wanted) {
            int n = 0;
            for (int y = 0; y < page.height(); ++y)
                for (int x = 0; x < page.width(); ++x) {
                    const QColor p = page.pixelColor(x, y);
                    n += wanted(p.red(), p.green(), p.blue());
                }
            return n;
        };
        auto blue = [](int r, int g, int b) { return r < 60 && g < 60 && b > 200; };
        auto green = [](int r, int g, int b) { return r < 60 && g > 200 && b < 60; };
        const QImage front(Home.File(pages[0]));
        EXPECT_GT(count(front, blue), 50);
        EXPECT_EQ(count(front, green), 0);
        if (c.Pages == 2) {
            const QImage back(Home.File(pages[1]));
            EXPECT_GT(count(back, green), 50);
            EXPECT_EQ(count(back, blue), 0);
        }
        Window->Action(QStringLiteral("EditFrameButton"))->trigger();
    }
}

// A small disk of its own, mounted in a folder of the test (a tmpfs; without the right to mount
// one the test is skipped): full, then read-only, as Save as archive writes to it.
TEST_F(MainWindowCommands, SaveAsArchiveOnAFullOrReadOnlyDiskKeepsTheOldArchiveAndSaysWhy)
{
    const QString disk = Home.File(QStringLiteral("disk"));
    const QByteArray mountPoint = QFile::encodeName(disk);
    ASSERT_TRUE(QDir().mkpath(disk));
    if (mount("tmpfs", mountPoint.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") != 0)
        GTEST_SKIP() << "no small disk can be mounted here: " << std::strerror(errno);
    const auto unmount = qScopeGuard([&mountPoint] { umount2(mountPoint.constData(), MNT_DETACH); });
    auto saveAsArchive = [this](const QString &path) {
        Dialogs.Clear();
        Dialogs.QueueSaveFile(path);
        Dialogs.QueueAnswer(IDOK);
        QMenu *file = Window->Menu(QStringLiteral("PopupMenuFile"));
        file->popup(Window->mapToGlobal(QPoint(20, 20)));
        ClickEntry(file, "SaveAsArchiveMI");
    };
    auto read = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QString archive = disk + QStringLiteral("/card.sha");
    saveAsArchive(archive);
    ASSERT_EQ(Dialogs.Questions().size(), 1u);   // the save dialog only
    const QByteArray old = read(archive);
    ASSERT_FALSE(old.isEmpty());

    // The disk filled up to its last byte.
    {
        QFile filler(disk + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        while (filler.write("x", 1) == 1) {
        }
    }
    saveAsArchive(archive);
    ASSERT_EQ(Dialogs.Questions().size(), 2u);
    EXPECT_TRUE(Dialogs.Questions()[1].Text.startsWith(QStringLiteral("message 50 "))) << Dialogs.Questions()[1].Text.toStdString();
    EXPECT_EQ(read(archive), old);
    EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), (QStringList{QStringLiteral("card.sha"), QStringLiteral("filler")}));

    // Room again, but the disk read-only: neither the archive nor a new one is written.
    ASSERT_TRUE(QFile::remove(disk + QStringLiteral("/filler")));
    ASSERT_EQ(mount(nullptr, mountPoint.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
    for (const QString &name : {QStringLiteral("card.sha"), QStringLiteral("new.sha")}) {
        saveAsArchive(disk + u'/' + name);
        ASSERT_EQ(Dialogs.Questions().size(), 2u) << name.toStdString();
        EXPECT_TRUE(Dialogs.Questions()[1].Text.startsWith(QStringLiteral("message 50 "))) << Dialogs.Questions()[1].Text.toStdString();
    }
    EXPECT_EQ(read(archive), old);
    EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("card.sha")});
}

TEST_F(MainWindowCommands, DescriptionOpensOnlyADocumentBelowTheProgramsFolders)
{
    TTessaroGlobals &g = TessaroGlobals();
    // A remark naming a file elsewhere: message 82, nothing opened.
    const QString outside = Home.File(QStringLiteral("elsewhere/secret.htm"));
    QDir().mkpath(QFileInfo(outside).path());
    QFile(outside).open(QIODevice::WriteOnly);
    Doc().Remark = outside;
    Dialogs.QueueAnswer(IDOK);
    KeyToWindow(Qt::Key_F2);
    ASSERT_EQ(Dialogs.Questions().size(), 1u);
    EXPECT_TRUE(Dialogs.Questions()[0].Text.startsWith(QStringLiteral("message 82 ")));
    EXPECT_FALSE(FormHelp() && FormHelp()->isVisible());

    // A document of the design folder opens in the help window.
    const QString inside = g.DesignFolder + QStringLiteral("guide.htm");
    QDir().mkpath(g.DesignFolder);
    QFile page(inside);
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body>Guide</body></html>");
    page.close();
    Doc().Remark = inside;
    Window->Action(QStringLiteral("MenuDescription"))->trigger();
    EXPECT_EQ(Dialogs.Questions().size(), 1u);
    ASSERT_TRUE(FormHelp());
    EXPECT_TRUE(FormHelp()->isVisible());
    EXPECT_TRUE(Opened.isEmpty());   // not handed to the desktop
}

TEST_F(MainWindowCommands, DisabledBigButtonShowsItsCaptionInLightGrey)
{
    // With every item deleted the design cannot be saved: the save button is disabled.
    Window->PlacingFrameMIClick();
    Window->DeleteItemMenuClick();
    ASSERT_EQ(Sheet().PlacementCount(), 0);
    QAction *save = Window->Action(QStringLiteral("SBSave"));
    ASSERT_TRUE(save->isVisible());
    ASSERT_FALSE(save->isEnabled());
    QToolButton *button = qobject_cast<QToolButton *>(Window->ToolBarButtons->widgetForAction(save));
    ASSERT_TRUE(button);
    const QImage image = button->grab().toImage();
    int grey = 0;
    for (int y = image.height() / 2; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            grey += (image.pixel(x, y) & 0xFFFFFF) == 0xD5D5D5;
    EXPECT_GT(grey, 5);
    // Commands on a design without items do nothing and keep the window whole.
    for (const char *entry : {"CopyFrameMI", "PasteFrameMI", "RotateMi", "toFrontMI", "toBack", "MakeCopyMI", "EditFrameMI"})
        Window->Action(QLatin1String(entry))->trigger();
    Window->CalendarButtonClick();
    Window->MergeObjectsMIClick();
    EXPECT_EQ(Sheet().PlacementCount(), 0);
}

TEST_F(MainWindowCommands, WindowShotOfTheFileMenuShowsTheEntriesAsThePainterDrawsThem)
{
    const QString png = Home.File(QStringLiteral("menu-file.png"));
    const TRun run = RunDevtool({"window-shot", Program.Path(), "menu-file", png, Home.File(QStringLiteral("card.shp"))});
    ASSERT_EQ(run.Status, 0) << run.Err.constData();
    const QImage shot(png);
    ASSERT_FALSE(shot.isNull());
    // The painter's separators: two grey lines across the menu, on its white rows.
    int separatorRows = 0;
    for (int y = 0; y < shot.height(); ++y) {
        int grey = 0;
        for (int x = 0; x < shot.width(); ++x)
            grey += (shot.pixel(x, y) & 0xFFFFFF) == 0xC0C0C0;
        separatorRows += grey > 60;
    }
    EXPECT_GE(separatorRows, 4);   // two separators are shown in edit mode, each two lines
    // The captions in the menu bar's bold font, black on white.
    int black = 0, white = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            black += (shot.pixel(x, y) & 0xFFFFFF) == 0;
            white += (shot.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
        }
    EXPECT_GT(black, 200);
    EXPECT_GT(white, 5000);
    for (const char *name : {"menu-edit", "context-edit", "context-placing"}) {
        const TRun other = RunDevtool({"window-shot", Program.Path(), name, png, Home.File(QStringLiteral("card.shp"))});
        EXPECT_EQ(other.Status, 0) << name << other.Err.constData();
    }
    EXPECT_EQ(RunDevtool({"window-shot", Program.Path(), "menu-file", png, Home.File(QStringLiteral("none.shp"))}).Status, 1);
}

TEST_F(MainWindowCommands, EveryEnabledEntryRunsThroughItsMenuInEditAndPlacingMode)
{
    // A design with a region of every object kind: in edit mode the context menu and the Edit
    // menu are walked on each region in turn, each walk on the design as it was saved.
    OpenEveryKindDesign();
    const QString pristine = Home.File(QStringLiteral("pristine.shp"));
    ASSERT_TRUE(QFile::copy(Home.File(QStringLiteral("card.shp")), pristine));
    QStringList regions;
    for (int i = 0; i < Frame().GetRegionCount(); ++i)
        regions.append(Frame().GetRegionName(i));
    ASSERT_EQ(regions.size(), 11);

    // Whatever an entry asks is answered with its default, every window it opens is cancelled,
    // and while it is open the same keys sent to the main window reach nothing.
    Dialogs.SetUnexpectedHandler([](const QString &) {});
    TAttribFormDialog properties;
    const TObjectPropertiesDialogScope installed(properties);
    TModalRecorder modal;
    modal.OkButton = [](QWidget *window) {   // each kind's properties confirmed
        auto *form = qobject_cast<TAttribForm *>(window);
        return form ? form->ButtonOk : nullptr;
    };
    int regionsWhileModal = -1;
    modal.WhileShown = [&] {
        const int before = Frame().GetRegionCount();
        QTest::keyClick(Window->windowHandle(), Qt::Key_Delete);
        QTest::keyClick(Window->windowHandle(), Qt::Key_V, Qt::ControlModifier);
        regionsWhileModal = Frame().GetRegionCount() - before;
    };
    // Entries that end the program, replace the design or change the mode have tests of their own.
    const QStringList skipped = {"ExitMI", "GalleryMI", "NewFormMI", "OpenFormMI", "OpenArchiveMI", "PlacingFrameMI",
                                 "EditFrameButton", "EditFrameMI", "DownLoadMI", "PublishMI"};
    QString region;   // the region the edit-mode walk is on
    struct TRegionState {
        int Count = 0, Index = -1, Side = -1;
    };
    auto regionState = [&] {
        TRegionState state{Frame().GetRegionCount(), RegionNamed(region), -1};
        if (state.Index >= 0)
            state.Side = Frame().Objects[size_t(state.Index)]->SecondSide;
        return state;
    };
    // The effect of the entries that change the region the walk is on.
    auto expectEffect = [&](const QString &entry, const TRegionState &before, const TRegionState &after) {
        const std::string where = entry.toStdString() + " on " + region.toStdString();
        if (entry == u"UndoMI" && before.Index < 0) {
            EXPECT_GE(after.Index, 0) << where << ": the deleted region is back";
            return;
        }
        if (region.isEmpty() || before.Index < 0)
            return;
        if (entry == u"PopupBringtoFront") {
            EXPECT_EQ(after.Index, after.Count - 1) << where;
        } else if (entry == u"PopupSendtoBack") {
            EXPECT_EQ(after.Index, 0) << where;
        } else if (entry == u"Popuponotherside") {
            EXPECT_EQ(after.Side, 1 - before.Side) << where;
        } else if (entry == u"DeleteObjectMI" || entry == u"DeleteMI") {
            EXPECT_EQ(after.Count, before.Count - 1) << where;
        } else if (entry == u"PasteObjectMI" || entry == u"PasteMI") {
            EXPECT_EQ(after.Count, before.Count + 1) << where;
        }
    };
    QStringList ran;
    auto walk = [&](QMenu *menu, const std::function<void()> &open) {
        QStringList names, deletes;
        for (const QAction *a : menu->actions())
            if (!a->isSeparator() && !a->menu() && !skipped.contains(a->objectName()))
                (a->objectName().startsWith(QLatin1String("Delete")) ? deletes : names).append(a->objectName());
        // Delete goes last, so that the entries after it still meet the region.
        names += deletes;
        for (const QString &name : names) {
            open();
            ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000)) << name.toStdString();
            QAction *action = Window->Action(name);
            if (!action->isVisible() || !action->isEnabled()) {
                menu->hide();
                continue;
            }
            const TRegionState before = regionState();
            const qsizetype windows = modal.Shown.size();
            QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(action).center());
            QApplication::processEvents();
            ran.append(region.isEmpty() ? name : name + u'@' + region);
            ASSERT_TRUE(OpenDocument()) << name.toStdString();
            ASSERT_GT(Doc().FrameCount(), 0) << name.toStdString();
            if (!Doc().CurrentWorkFrame())
                Doc().CurrentFrame = 0;
            if (!TessaroGlobals().PlacingMode) {
                expectEffect(name, before, regionState());
                if (name == u"PopupProperties") {
                    EXPECT_GT(modal.Shown.size(), windows) << "the properties of " << region.toStdString();
                }
                ExpectWholeDesign(name + u'@' + region);
            }
        }
    };
    auto barMenus = [&] {
        for (QAction *bar : Window->ToolBarMenu->actions()) {
            if (!bar->menu() || !bar->isVisible())
                continue;
            QMenu *menu = bar->menu();
            walk(menu, [&] { menu->popup(Window->mapToGlobal(QPoint(40, 60))); });
        }
    };
    auto selectRegion = [&] {
        const int i = RegionNamed(region);
        if (i >= 0)
            SelectRegion(i);
        return i >= 0 && Frame().Objects[size_t(i)]->SecondSide ? Window->EditWindow2() : Window->EditWindow1();
    };
    // A design with a calendar is one of the calendar partition, whose calendar entries show.
    TessaroGlobals().DesignInfo.PartitionId = QStringLiteral("7");
    for (const QString &name : regions) {
        region = name;
        Reopen(pristine);
        ASSERT_TRUE(Window->Action(QStringLiteral("CalendarButton"))->isVisible());
        walk(Window->Menu(QStringLiteral("MenuAttributes")), [&] {
            TFormEditWin *edit = selectRegion();
            RightClick(edit == Window->EditWindow1() ? BlockCentreInWindow() : edit->rect().center(), edit);
        });
        // The Edit menu after it: Undo first takes back the deletion.
        QMenu *menu = Window->Menu(QStringLiteral("PopupMenuEdit"));
        walk(menu, [&] {
            selectRegion();
            menu->popup(Window->mapToGlobal(QPoint(40, 60)));
        });
    }
    for (const QString &name : regions) {
        SCOPED_TRACE(name.toStdString());
        const bool calendar = name == u"Calendar";
        EXPECT_TRUE(ran.contains(QStringLiteral("PopupSendtoBack@") + name));
        EXPECT_TRUE(ran.contains(QStringLiteral("UndoMI@") + name));
        EXPECT_EQ(ran.contains(QStringLiteral("DeleteObjectMI@") + name), !calendar);
        EXPECT_EQ(ran.contains(QStringLiteral("CopyObjectMI@") + name), !calendar);
        EXPECT_EQ(ran.contains(QStringLiteral("CopyMI@") + name), !calendar);
        EXPECT_TRUE(ran.contains(QStringLiteral("PasteObjectMI@") + name) || name == regions.first());
        EXPECT_EQ(ran.contains(QStringLiteral("Popuponotherside@") + name), name != u"Outline");
    }
    for (const char *picture : {"Photo", "Rounded", "Back", "Calendar"})
        EXPECT_TRUE(ran.contains(QStringLiteral("EditImageMI@") + QLatin1String(picture))) << picture;
    EXPECT_TRUE(ran.contains(QStringLiteral("CalendarMI@Calendar")));
    for (const QString &name : regions)
        EXPECT_TRUE(ran.contains(QStringLiteral("BackCardorCalendarMI@") + name)) << name.toStdString();
    TessaroGlobals().DesignInfo.PartitionId.clear();

    // Every menu of the bar once in edit mode, then placing mode.
    region.clear();
    Reopen(pristine);
    SelectBlock();
    barMenus();
    EXPECT_TRUE(ran.contains(QStringLiteral("SaveAsArchiveMI")));
    Window->PlacingFrameMIClick();
    walk(Window->Menu(QStringLiteral("MenuPlacing")), [&] {
        if (Sheet().PlacementCount() == 0) {
            RightClick(QPoint(5, 5));
            return;
        }
        Sheet().DeselectAll();
        Sheet().PlacementAt(0).Selected = true;
        Doc().CurrentFrame = 0;
        RightClick(Sheet().PlacementScreenRect(0, Window->Zoom).center());
    });
    barMenus();
    EXPECT_TRUE(ran.contains(QStringLiteral("RotateMi")));
    EXPECT_TRUE(ran.contains(QStringLiteral("SendToPrintMI")));
    EXPECT_FALSE(modal.Shown.isEmpty());
    EXPECT_EQ(modal.Confirmed, regions.size());
    EXPECT_EQ(regionsWhileModal, 0);
    EXPECT_TRUE(Opened.isEmpty() || std::all_of(Opened.begin(), Opened.end(), [](const QString &url) {
                    return !url.startsWith(QStringLiteral("mailto:"));
                }));
}

TEST_F(MainWindowCommands, OpenAsksToSaveFirstAndOpenArchiveKeepsTheDesignUntilAnArchiveLoads)
{
    TWorkForm *before = OpenDocument();
    Doc().Saved = false;
    // Open from the File menu: message 49, and Cancel keeps the design as it is.
    Dialogs.QueueAnswer(IDCANCEL);
    QMenu *file = Window->Menu(QStringLiteral("PopupMenuFile"));
    file->popup(Window->mapToGlobal(QPoint(20, 20)));
    ClickEntry(file, "OpenFormMI");
    ASSERT_EQ(Dialogs.Questions().size(), 1u);
    EXPECT_EQ(Dialogs.Questions()[0].Text, QStringLiteral("message 49"));
    EXPECT_EQ(OpenDocument(), before);
    EXPECT_FALSE(Doc().Saved);
    EXPECT_EQ(Sheet().PlacementCount(), 1);

    // Open archive: not saved (No), then the archive dialog is cancelled: the design stays open.
    // (The test program folder has no texts for the dialog, which it says.)
    Dialogs.Clear();
    Dialogs.SetUnexpectedHandler([](const QString &) {});
    Dialogs.QueueAnswer(IDNO);
    {
        TModalRecorder modal;
        file->popup(Window->mapToGlobal(QPoint(20, 20)));
        ClickEntry(file, "OpenArchiveMI");
        EXPECT_EQ(modal.Shown, QStringList{QStringLiteral("TQvFormOpenForm")});
    }
    ASSERT_GE(Dialogs.Questions().size(), 1u);
    EXPECT_EQ(Dialogs.Questions()[0].Text, QStringLiteral("message 49"));
    EXPECT_EQ(OpenDocument(), before);
    EXPECT_EQ(Doc().FrameCount(), 1);
    EXPECT_TRUE(Window->EditWindow1());
}
