// An open design through the main window's sheet layout and its close: opened and saved again
// keeps its bytes (placement sizes, contour marks), a save that fails on close says why and
// keeps the design open, and the program ends cleanly through Exit with a design open.
#include "document/form/PlacementSheet.h"
#include "document/form/QvCustomBitmapForm.h"
#include "document/form/WorkForm.h"
#include "document/objects/ObjectFactory.h"
#include "document/objects/QvImageObject.h"
#include "document/regions/BezierShapes.h"
#include "editor/FormEditWin.h"
#include "editor/FormFormEditor.h"
#include "editor/FramePlacing.h"
#include "editor/ProgramStart.h"
#include "foundation/state/TessaroGlobal.h"
#include "tests/editor/MainWindowFixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ReplaceFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A contour region with its mark set, the item's outline.
void AddMarkedContour(TQvCustomFrame &frame)
{
    TShapeSpec spec;
    spec.Kind = skRectangle;
    spec.Left = 2;
    spec.Top = 2;
    spec.Width = 500;
    spec.Height = 280;
    frame.AddRegionOfKind(spec, okContour, QStringLiteral("Outline"));
    frame.Shapes->Shapes.back().ContourMark = 1;
}

// Runs the scope as another user, who cannot write folders of mode 0555 (the superuser could).
class TOrdinaryUser {
public:
    TOrdinaryUser() : FRoot(geteuid() == 0)
    {
        if (FRoot)
            FOk = seteuid(65534) == 0;
    }
    ~TOrdinaryUser()
    {
        if (FRoot && FOk)
            (void)seteuid(0);
    }
    TOrdinaryUser(const TOrdinaryUser &) = delete;
    TOrdinaryUser &operator=(const TOrdinaryUser &) = delete;
    bool Ok() const { return !FRoot || FOk; }

private:
    bool FRoot;
    bool FOk = true;
};

class DesignSaveAndExit : public TMainWindowFixture {};

TEST_F(DesignSaveAndExit, OpeningAndSavingFiveTimesThroughTheSheetLayoutKeepsEveryByte)
{
    TWorkForm &doc = ProvideOpenDocument();
    doc.PageWidthMm = 210;
    doc.PageHeightMm = 297;
    doc.SetZoom(1.0);
    AddBlueBlock(*doc.Frames[0]);
    AddMarkedContour(*doc.Frames[0]);
    TBitmapForm &sheet = *Window->SheetLayout();
    sheet.ClearPlacements();
    sheet.AddPlacement();
    sheet.SetPlacementPosition(0, 100, 100, 0);
    TessaroGlobals().Param.ShowContour = 0;
    sheet.RenderPlacement(0, 531, 295, 1.0, doc);
    TessaroGlobals().Param.ShowContour = 1;
    const QString path = Home.File(QStringLiteral("label.shp"));
    ASSERT_TRUE(doc.SaveToFile(&sheet, path, 0));
    const QByteArray written = ReadAll(path);
    ASSERT_FALSE(written.isEmpty());
    {
        // Read without rendering (rendering works the marks out again): the mark as written.
        TQvCustomForm plain;
        TPlacementRecorder placements;
        ASSERT_TRUE(plain.LoadDocument(&placements, path, lmOpen));
        EXPECT_EQ(plain.Frames[0]->Shapes->Shapes[1].ContourMark, 1);
    }

    for (int round = 1; round <= 5; ++round) {
        TWorkForm &again = ProvideOpenDocument();
        ASSERT_TRUE(again.LoadDocument(&sheet, path, lmOpen)) << round;
        EXPECT_EQ(again.Frames[0]->Shapes->Shapes[1].ContourMark, 1) << round;
        // The pictures hold the contour pixel; the item's size does not.
        EXPECT_EQ(sheet.PlacementAt(0).Width, 532) << round;
        EXPECT_EQ(sheet.Placement(0).Width, 531) << round;
        EXPECT_EQ(sheet.Placement(0).Height, 295) << round;
        ASSERT_TRUE(again.SaveToFile(&sheet, path, 0)) << round;
        EXPECT_EQ(ReadAll(path), written) << "after round " << round;
    }
}

TEST_F(DesignSaveAndExit, AFailedSaveOnExitSaysWhyAndKeepsTheDesignOpenAndModified)
{
    OpenBlueBlockDesign();
    const QString path = Home.File(QStringLiteral("card.shp"));
    TessaroGlobals().DesignInfo.DesignPath = path;
    const QByteArray before = ReadAll(path);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    // A move by mouse makes the design modified.
    TFormEditWin *edit = Window->EditWindow1();
    const QRect b = OpenDocument()->CurrentWorkFrame()->RegionBounds(0);
    const QPoint edge = edit->mapTo(Window.get(), edit->DesignToWindow(QPointF(b.left(), b.top() + 30)));
    QTest::mousePress(Window->windowHandle(), Qt::LeftButton, {}, edge);
    for (int k = 1; k <= 4; ++k)
        QTest::mouseMove(Window->windowHandle(), edge + QPoint(10 * k, 0));
    QTest::mouseRelease(Window->windowHandle(), Qt::LeftButton, {}, edge + QPoint(40, 0));
    ASSERT_FALSE(OpenDocument()->Saved);

    const QByteArray folder = QFile::encodeName(Home.Path());
    ASSERT_EQ(chmod(folder.constData(), 0555), 0);
    Dialogs.QueueAnswer(IDYES);
    Dialogs.QueueAnswer(IDOK);
    {
        TOrdinaryUser user;
        ASSERT_TRUE(user.Ok());
        QToolButton *exit = Window->Button(QStringLiteral("SBExit"));
        ASSERT_TRUE(exit && exit->isVisible());
        QTest::mouseClick(Window->windowHandle(), Qt::LeftButton, {}, exit->mapTo(Window.get(), exit->rect().center()));
    }
    chmod(folder.constData(), 0755);

    ASSERT_EQ(Dialogs.Questions().size(), 2u);
    EXPECT_EQ(Dialogs.Questions()[0].Buttons, MB_YESNOCANCEL);
    const QString said = Dialogs.Questions()[1].Text;
    EXPECT_TRUE(said.startsWith(QStringLiteral("message 50 "))) << said.toStdString();
    EXPECT_GT(said.size(), QStringLiteral("message 50 ").size()) << "the reason follows";
    // As Cancel: the window and the design stay, still modified, the old file untouched.
    EXPECT_TRUE(Window->isVisible());
    EXPECT_TRUE(Window->DesignOpen());
    ASSERT_TRUE(OpenDocument());
    EXPECT_FALSE(OpenDocument()->Saved);
    EXPECT_EQ(ReadAll(path), before);

    // Saved where it can be written, the design closes on Exit.
    Dialogs.Clear();
    Dialogs.QueueAnswer(IDYES);
    Window->Action(QStringLiteral("ExitMI"))->trigger();
    EXPECT_FALSE(Window->DesignOpen());
    EXPECT_NE(ReadAll(path), before);
}

TEST_F(DesignSaveAndExit, SaveAsTemplateWritesTheCurrentItemAndItsPreviewsIntoTheUsersTemplates)
{
    TTessaroGlobals &g = TessaroGlobals();
    g.DesignInfo.PartitionId = QStringLiteral("7");
    const QString users = Program.File(QStringLiteral("readyforms/7/users/"));
    QAction *entry = Window->Action(QStringLiteral("SaveAsTemplateMI"));
    ASSERT_TRUE(entry);

    // Without items: message 73, nothing written.
    ProvideOpenDocument();
    Window->CreateFirstEditWindow();
    OpenDocument()->Frames.clear();
    OpenDocument()->CurrentFrame = -1;
    Dialogs.QueueAnswer(IDOK);
    entry->trigger();
    ASSERT_EQ(Dialogs.Questions().size(), 1u);
    EXPECT_EQ(Dialogs.Questions()[0].Text, QStringLiteral("message 73"));
    EXPECT_FALSE(QFileInfo::exists(users));

    // A two-sided design: the item alone at (42, 42), its front and back previews beside it.
    Dialogs.Clear();
    OpenBlueBlockDesign(true);
    TWorkForm &doc = *OpenDocument();
    doc.TemplateName = QStringLiteral("Blue");
    doc.Saved = false;
    entry->trigger();
    EXPECT_TRUE(Dialogs.Questions().empty()) << Dialogs.Questions()[0].Text.toStdString();
    const QString file = users + QStringLiteral("Blue.shp");
    const QByteArray written = ReadAll(file);
    ASSERT_FALSE(written.isEmpty());
    EXPECT_FALSE(QImage(users + QStringLiteral("Blue.jpg")).isNull());
    EXPECT_FALSE(QImage(users + QStringLiteral("Blue_b_.jpg")).isNull());
    EXPECT_FALSE(doc.Saved) << "the design itself is not saved by it";
    {
        TQvCustomForm read;
        TPlacementRecorder placements;
        ASSERT_TRUE(read.LoadDocument(&placements, file, lmOpen));
        EXPECT_EQ(read.FrameCount(), 1);
        ASSERT_EQ(placements.Items.size(), 1u);
        EXPECT_EQ(placements.Items[0].Left, 42);
        EXPECT_EQ(placements.Items[0].Top, 42);
        EXPECT_EQ(placements.Items[0].Width, 300) << "the item's own size, without the contour pixel";
        EXPECT_EQ(placements.Items[0].Height, 200);
        EXPECT_TRUE(read.TwoSided);
    }

    // An existing template: asked only after a new name was given; Cancel keeps it, OK replaces it.
    ReplaceFile(file, "old template");
    Window->AskBeforeOverwriting = true;
    Dialogs.QueueAnswer(IDCANCEL);
    entry->trigger();
    ASSERT_EQ(Dialogs.Questions().size(), 1u);
    EXPECT_EQ(Dialogs.Questions()[0].Text, QStringLiteral("message 67"));
    EXPECT_EQ(Dialogs.Questions()[0].Buttons, MB_OKCANCEL);
    EXPECT_EQ(ReadAll(file), QByteArray("old template"));
    Dialogs.QueueAnswer(IDOK);
    entry->trigger();
    EXPECT_EQ(ReadAll(file), written);
    ReplaceFile(file, "old template");
    Window->AskBeforeOverwriting = false;
    Dialogs.Clear();
    entry->trigger();
    EXPECT_TRUE(Dialogs.Questions().empty());
    EXPECT_EQ(ReadAll(file), written) << "saved again, the item keeps its size";
    EXPECT_EQ(TessaroGlobals().Param.FrameWidth, 300) << "the edit view keeps the item's size";

    // A users folder that cannot be made says why.
    QFile::remove(file);
    QDir(users).removeRecursively();
    ReplaceFile(Program.File(QStringLiteral("readyforms/7/users")), "a file in the folder's place");
    Dialogs.QueueAnswer(IDOK);
    entry->trigger();
    ASSERT_EQ(Dialogs.Questions().size(), 1u);
    EXPECT_TRUE(Dialogs.Questions()[0].Text.startsWith(QStringLiteral("message 50 "))) << Dialogs.Questions()[0].Text.toStdString();
}

// The main block's end with a design open: the child process runs the program's main window
// with a design holding a picture, clicks Exit and lets the process end as main() ends it.
class ProgramExit : public TProgramFixture {};

TEST_F(ProgramExit, ExitWithADesignOpenEndsTheProgramWithCodeZero)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    WriteMainWindowTexts();
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString png = Home.File(QStringLiteral("red.png"));
    ASSERT_TRUE(red.save(png));
    auto run = [&] {
        const int code = TessaroMain({1024, 768, 32}, Program.Path(), [&](TFormFormEditor &window) {
            window.MarkStarted();
            window.resize(1000, 720);
            window.show();
            TWorkForm &doc = ProvideOpenDocument();
            doc.PageWidthMm = 210;
            doc.PageHeightMm = 297;
            doc.SetZoom(1.0);
            AddBlueBlock(*doc.Frames[0]);
            static_cast<TQvImageObject *>(doc.Frames[0]->Objects[0].get())->SetPictureFile(png, true);
            TBitmapForm &sheet = *window.SheetLayout();
            sheet.ClearPlacements();
            sheet.AddPlacement();
            sheet.SetPlacementPosition(0, 100, 100, 0);
            sheet.RenderPlacement(0, 300, 200, 1.0, doc);
            const QString path = Home.File(QStringLiteral("card.shp"));
            if (!doc.SaveToFile(&sheet, path, 0) || !ProvideOpenDocument().LoadDocument(&sheet, path, lmOpen))
                std::_Exit(3);
            window.DocumentOpened();
            QTimer::singleShot(0, &window, [&window] {
                QToolButton *exit = window.Button(QStringLiteral("SBExit"));
                QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, exit->mapTo(&window, exit->rect().center()));
            });
            QCoreApplication::exec();
        });
        std::exit(code);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

} // namespace
