// The tool windows of the two modes: the frame properties window over the open document's
// current item (its region list, selection, corner fields in each unit, database binding,
// buttons) and the frame list window over the sheet layout (items, corner of a placement).
#include "editor/CornerEntry.h"
#include "editor/FrameProp.h"
#include "editor/FramePlacing.h"
#include "editor/FramesList.h"
#include "editor/ToolWindowHost.h"

#include "tests/document/RenderTestSupport.h"

#include "document/database/PrintDataBase.h"
#include "document/form/WorkForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include <map>

namespace {

// Records what the tool windows ask of their host and executes nothing, so a test can check the
// request itself: the commands in the order they were run, the latest shape text and the number of
// repaints and arrangements.
class TRecordingHost : public TToolWindowHost {
public:
    int DisplayUnit() const override { return Unit; }
    void RunCommand(TToolCommand c) override { Ran.push_back(c); }
    // Keeps the latest state of each command. Reading Enabled[c] for a command that was never
    // reported yields false, because std::map adds a default entry; a test that expects false
    // should therefore have seen true before.
    void SetCommandEnabled(TToolCommand c, bool on) override { Enabled[c] = on; }
    void SetShapeInfo(const QString &text) override { Info = text; }
    QString ShapeInfo() const override { return Info; }
    void RepaintEditWindows() override { ++Repaints; }
    void ArrangeEditWindows() override { ++Arranged; }

    // 0 stands for millimetres, 1 for inches and 2 for design pixels. Setting it notifies no
    // window, so text already shown stays in the old unit until the test refreshes it.
    int Unit = 0;
    std::vector<TToolCommand> Ran;
    std::map<TToolCommand, bool> Enabled;
    QString Info;
    int Repaints = 0, Arranged = 0;
};

// Sends key events instead of calling setText(), so that whatever the field does with single keys
// and with Return takes part. The old text is deleted first; otherwise the new characters would be
// mixed with it.
void TypeAndEnter(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

TEST(CornerEntry, ValuesInEachUnit)
{
    // A placement at x 118 with its lower edge at 708 design pixels.
    struct TCase {
        int Unit;
        const char *X, *Y;
    } cases[] = {{0, "20", "120"}, {1, "0.79", "4.72"}, {2, "118", "708"}};
    for (const TCase &c : cases) {
        // At 150 design pixels to the inch 118 / 150 = 0.787 shows as 0.79 and 708 / 150 as 4.72.
        // At 5.9055 pixels to the millimetre 118 gives 19.98, shown as 20, and 708 gives 119.89,
        // shown as 120.
        EXPECT_EQ(CornerDisplayText(118, c.Unit), c.X) << c.Unit;
        EXPECT_EQ(CornerDisplayText(708, c.Unit), c.Y) << c.Unit;
    }
    // The text put back after a bad entry has three decimals in inches, where the normal display
    // has two.
    EXPECT_EQ(CornerResetText(118, 1), "0.787");

    int px = 0;
    bool limited = false;
    // The return value tells whether the text was a number; px and limited are outputs. 25 mm give
    // 147.6 pixels, rounded to 148.
    ASSERT_TRUE(CornerDesignValue("25", 0, px, limited));
    EXPECT_EQ(px, 148);
    ASSERT_TRUE(CornerDesignValue("150", 1, px, limited));
    EXPECT_EQ(px, 15000);
    EXPECT_TRUE(limited) << "inches above 100 are held at 100";
    ASSERT_TRUE(CornerDesignValue("9999999", 2, px, limited));
    EXPECT_EQ(px, 32767) << "held within the 16-bit coordinates";
    EXPECT_FALSE(CornerDesignValue("-", 0, px, limited));
    EXPECT_FALSE(CornerDesignValue("", 0, px, limited));

    // The arguments are the typed character, the text already in the field and the unit. A minus
    // sign passes even where a further digit would not, and the decimal point passes in inches but
    // not in millimetres.
    EXPECT_TRUE(CornerKeyAccepted('5', "123456", 0));
    EXPECT_FALSE(CornerKeyAccepted('5', "1234567", 0)) << "seven digits at most";
    EXPECT_FALSE(CornerKeyAccepted('a', "", 0));
    EXPECT_TRUE(CornerKeyAccepted('-', "1234567", 0));
    EXPECT_FALSE(CornerKeyAccepted('.', "1", 0));
    EXPECT_TRUE(CornerKeyAccepted('.', "1", 1));
}

class FramePropTest : public TDesignTest {
protected:
    void SetUp() override
    {
        TDesignTest::SetUp();
        TTessaroGlobals &g = TessaroGlobals();
        // The expectations compare whole texts, so the messages they are built from need known
        // values: 30, 31 and 29 make up "Name:B  Type:text", while 32 and 33 enclose the database
        // name in the unbinding question.
        g.MessageList[24] = "contour";
        g.MessageList[29] = "text";
        g.MessageList[30] = "Name:";
        g.MessageList[31] = "Type:";
        g.MessageList[45] = "(no database)";
        g.MessageList[57] = "Please enter a number.";
        g.MessageList[85] = "fixed";
        g.MessageList[32] = "Unbind from \"";
        g.MessageList[33] = "?";
        Doc = &ProvideOpenDocument();
        Doc->WorkFrame(0)->SetZoom(Doc->PageWidth, Doc->PageHeight, 1.0);
    }
    void TearDown() override
    {
        // Takes things down in the reverse order of SetUp(): the document goes while what the base
        // class prepared is still there.
        CloseOpenDocument();
        TDesignTest::TearDown();
    }
    TWorkFrame &Frame() { return *Doc->CurrentWorkFrame(); }
    // A failed ASSERT leaves this helper but not the calling test, which goes on with its next
    // line.
    void Show(QWidget &w)
    {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
    // The entry is a row of the list, not a region number: with n regions, row r shows region n -
    // 1 - r. The click goes to the viewport, which receives an item view's mouse events and in
    // whose coordinates visualItemRect() answers.
    void ClickEntry(TFormFrameProp &w, int entry)
    {
        QListWidget *list = w.ListBoxShapes;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(entry)).center());
    }
    QStringList Entries(const QListWidget *list)
    {
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }

    TWorkForm *Doc = nullptr;
    TRecordingHost Host;
};

TEST_F(FramePropTest, ListsRegionsLastDrawnFirstAndSelectsFromTheList)
{
    Doc->CurrentFrame = 0;
    AddRect(Frame(), okContour, 10, 10, 60, 30, 0, "A");
    AddRect(Frame(), okText, 118, 40, 160, 708, 0, "B");
    AddRect(Frame(), okContour, 10, 50, 60, 90, 0, "C");
    TFormFrameProp window(Host);
    Show(window);
    EXPECT_EQ(Entries(window.ListBoxShapes), QStringList({"C", "B", "A"}));
    EXPECT_FALSE(window.EditX->isEnabled());

    // Row 1 of three is region 3 - 1 - 1 = 1, which is B. Its corner is the left and the lower
    // edge, 118 and 708 pixels, not the top at 40.
    ClickEntry(window, 1);
    EXPECT_TRUE(Frame().IsRegionSelected(1));
    EXPECT_EQ(Frame().GetSelectedIndex(), 1);
    EXPECT_EQ(Host.Info, "Name:B  Type:text");
    EXPECT_TRUE(Host.Enabled[TToolCommand::ObjectProperties]);
    ASSERT_TRUE(window.EditX->isEnabled());
    EXPECT_EQ(window.EditX->text(), "20");
    EXPECT_EQ(window.EditY->text(), "120");
    EXPECT_TRUE(window.toFrontButton->isEnabled());

    // Two regions selected (as the mouse would): no shape information, no corner fields.
    Frame().SelectRegion(0, true, false);
    Frame().SelectRegion(1, true, false);
    // The regions were selected on the frame directly, so the window has to be told to bring its
    // list, the shape text, the command state and the corner fields into line.
    window.SyncRegionListSelection(Frame().GetRegionCount() - 1, false);
    EXPECT_EQ(window.ListBoxShapes->selectedItems().size(), 2);
    EXPECT_EQ(Host.Info, "");
    EXPECT_FALSE(Host.Enabled[TToolCommand::ObjectProperties]);
    EXPECT_FALSE(window.EditX->isEnabled());
    EXPECT_FALSE(window.toFrontButton->isEnabled());
    EXPECT_FALSE(window.toBackButton->isEnabled());

    ClickEntry(window, 0);
    QTest::mouseDClick(window.ListBoxShapes->viewport(), Qt::LeftButton, {},
                       window.ListBoxShapes->visualItemRect(window.ListBoxShapes->item(0)).center());
    EXPECT_NE(std::find(Host.Ran.begin(), Host.Ran.end(), TToolCommand::ObjectProperties), Host.Ran.end());
}

TEST_F(FramePropTest, CornerEntryMovesTheRegionInEachUnit)
{
    Doc->CurrentFrame = 0;
    AddRect(Frame(), okText, 118, 40, 160, 708, 0, "B");
    TFormFrameProp window(Host);
    Show(window);
    ClickEntry(window, 0);
    const int undoBefore = Doc->UndoCount;

    TypeAndEnter(window.EditX, "25");
    EXPECT_EQ(Frame().RegionBounds(0).left(), 148) << "round(25 x 5.905511811) design pixels";
    EXPECT_GT(Doc->UndoCount, undoBefore) << "a snapshot before the move";

    // An entry is read in the unit the host reports at that moment, so no refresh is needed before
    // typing: 800 now means pixels and becomes the lower edge.
    Host.Unit = 2;
    TypeAndEnter(window.EditY, "800");
    EXPECT_EQ(Frame().RegionBounds(0).bottom(), 800);
    EXPECT_EQ(window.EditY->text(), "800");

    Host.Unit = 1;
    // Here the shown text is checked before anything is typed, so the field is refreshed by hand:
    // 148 / 150 = 0.987, shown as 0.99.
    window.UpdateCornerFields(false);
    EXPECT_EQ(window.EditX->text(), "0.99");
    TypeAndEnter(window.EditX, "150");
    EXPECT_EQ(Frame().RegionBounds(0).left(), 15000);
    EXPECT_EQ(window.EditX->text(), "100");
    Host.Unit = 2;
    TypeAndEnter(window.EditX, "40000");
    // The region spans 118 to 160 inclusive and is 43 pixels wide. For its right edge to end at
    // 32767 the left one has to stop at 32725, although 32767 itself would be a valid coordinate.
    EXPECT_EQ(Frame().RegionBounds(0).left(), 32767 - 42) << "the region stays whole within 16-bit coordinates";
    EXPECT_EQ(Frame().RegionBounds(0).width(), 43);
    Host.Unit = 1;

    // No number: message 57, the stored corner shown again, the region unchanged.
    const QRect before = Frame().RegionBounds(0);
    // The answer is queued beforehand because the message comes up while Return is being handled.
    // The lower edge is still 800, and 800 / 150 gives the 5.333 expected below.
    Dialogs.QueueAnswer(IDOK);
    TypeAndEnter(window.EditY, "-");
    ASSERT_FALSE(Dialogs.Questions().empty());
    EXPECT_EQ(Dialogs.Questions().back().Text, "Please enter a number.");
    EXPECT_EQ(window.EditY->text(), "5.333");
    EXPECT_EQ(Frame().RegionBounds(0), before);
}

TEST_F(FramePropTest, FixedContoursAreGreyAndCannotBeChosen)
{
    Doc->CurrentFrame = 0;
    TessaroGlobals().ContoursFixed = 1;
    AddRect(Frame(), okContour, 10, 10, 60, 30, 0, "A");
    AddRect(Frame(), okText, 10, 40, 60, 60, 0, "B");
    TFormFrameProp window(Host);
    Show(window);
    // Of the two regions the contour A is number 0 and so stands in row 1.
    ClickEntry(window, 1);
    EXPECT_FALSE(Frame().IsRegionSelected(0));
    EXPECT_TRUE(window.ListBoxShapes->selectedItems().isEmpty());
    const QImage list = window.ListBoxShapes->viewport()->grab().toImage();
    const QRect entry = window.ListBoxShapes->visualItemRect(window.ListBoxShapes->item(1));
    int grey = 0, black = 0;
    // Counts pixels inside A's entry alone, so that the text of B's entry cannot disturb the
    // result. Grey means three equal channels between 0x70 and 0x90; text in the normal dark
    // colour would show up in the black count.
    for (int y = entry.top(); y <= entry.bottom(); ++y)
        for (int x = entry.left(); x <= entry.right(); ++x) {
            const QColor c = list.pixelColor(x, y);
            grey += c.red() == c.green() && c.green() == c.blue() && c.red() >= 0x70 && c.red() <= 0x90;
            black += c.lightness() < 0x40;
        }
    EXPECT_EQ(black, 0);
    EXPECT_TRUE(grey) << "a fixed contour's entry is grey";
}

TEST_F(FramePropTest, ChoosingAnotherDatabaseAsksAndCancelKeepsTheBinding)
{
    for (const char *name : {"my_friends", "work"}) {
        TPrintDB db;
        db.Name = QString(name) + ".pdb";
        db.Fields = {TDBFields{ftText, "Name"}};
        db.SaveToFile();
    }
    QFile junk(TessaroGlobals().DatabaseFolder + "junk.pdb");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a database");
    junk.close();
    Doc->CurrentFrame = 0;
    Frame().HasDatabase = true;
    Frame().DatabaseName = "work";
    TFormFrameProp window(Host);
    Show(window);
    QStringList items;
    for (int i = 0; i < window.ComboBoxDB->count(); ++i)
        items << window.ComboBoxDB->itemText(i);
    // The file my_friends.pdb is listed with a space for the underscore, and junk.pdb is left out
    // because its content is no database, although its ending fits.
    EXPECT_EQ(items, QStringList({"(no database)", "my friends", "work"}));
    EXPECT_EQ(window.ComboBoxDB->currentText(), "work");

    Dialogs.QueueAnswer(IDCANCEL);
    window.ComboBoxDB->setCurrentIndex(1);
    // A setCurrentIndex() from code does not emit activated(), which Qt keeps for choices by the
    // user, so the test calls the handler itself.
    window.DatabaseChosen();
    EXPECT_EQ(Dialogs.Questions().back().Text, "Unbind from \"work\"\n\r?");
    EXPECT_EQ(window.ComboBoxDB->currentText(), "work");
    EXPECT_EQ(Frame().DatabaseName, "work");

    Dialogs.QueueAnswer(IDOK);
    // Cancel has put the box back to "work", so the choice must be made again.
    window.ComboBoxDB->setCurrentIndex(1);
    window.DatabaseChosen();
    EXPECT_EQ(Frame().DatabaseName, "my friends");
    EXPECT_TRUE(Frame().HasDatabase);
}

TEST_F(FramePropTest, SideButtonsOnlyForTwoSidedDesigns)
{
    Doc->CurrentFrame = 0;
    TessaroGlobals().SideView = 2;
    TFormFrameProp window(Host);
    Show(window);
    EXPECT_FALSE(window.SBFirst->isVisible());
    // A one-sided design has no side to choose, so the 2 set above does not survive the opening of
    // the window.
    EXPECT_EQ(TessaroGlobals().SideView, 0);
    Doc->TwoSided = true;
    window.ShowSideButtons();
    ASSERT_TRUE(window.SBFirst->isVisible());
    window.SBFirst->click();
    EXPECT_EQ(TessaroGlobals().SideView, 1);
    EXPECT_TRUE(window.SBFirst->isChecked());
    EXPECT_FALSE(window.sbFirstSec->isChecked());
    EXPECT_EQ(Host.Arranged, 1);
}

// ---------------------------------------------------------------- frame list

class TListSheetHost : public TSheetLayoutHost {
public:
    explicit TListSheetHost(TQvCustomForm &doc) : Doc(doc) {}
    TQvCustomForm *Document() override { return &Doc; }
    TSheetWindow *MainView() override { return nullptr; }
    TSheetWindow *SecondSideView() override { return nullptr; }
    double Zoom() const override { return 1.0; }
    int DisplayUnit() const override { return 0; }
    void Redraw() override {}
    void SetPlacingPopup(bool) override {}
    void FrameListSelectCurrent() override {}
    void RefreshFrameList() override
    {
        if (List)
            List->ShowFramePosition();
    }
    void UpdateFrameCommands(bool) override {}
    void EnableEditFrame(bool) override {}
    void CopyCommand() override {}
    void PasteCommand() override {}
    void DeleteCurrentFrame() override {}
    void ExchangeFrames(int, int) override {}
    void MarkModified() override { Modified = true; }
    void ApplyExtraPaper() override {}
    TQvCustomForm &Doc;
    // Not owned, and null until the test has built the window: the sheet needs this host, and the
    // window needs the sheet, so the link back can be set last at the earliest.
    TFormFramesList *List = nullptr;
    bool Modified = false;
};

TEST_F(FramePropTest, TheFrameListShowsAndMovesThePlacementCorner)
{
    Doc->Frames.clear();
    for (int i = 0; i < 3; ++i)
        Doc->Frames.push_back(Doc->NewFrame());
    Doc->CurrentFrame = 2;
    TListSheetHost sheetHost(*Doc);
    TBitmapForm sheet(sheetHost);
    for (int i = 0; i < 3; ++i) {
        sheet.AddPlacement();
        sheet.PlacementAt(i).Width = 300;
        sheet.PlacementAt(i).Height = 472;
    }
    sheet.PlacementAt(2).Left = 118;
    // The placement stores its top edge, while the field shows the lower one: 236 + 472 = 708
    // pixels, or 120 mm.
    sheet.PlacementAt(2).Top = 236;
    TFormFramesList window(Host);
    sheetHost.List = &window;
    window.SetDocument(Doc, &sheet);
    Show(window);
    EXPECT_EQ(Entries(window.ListBoxFrames), QStringList({"0", "1", "2"}));
    EXPECT_EQ(window.ListBoxFrames->currentRow(), 2);
    EXPECT_EQ(window.EditX->text(), "20");
    EXPECT_EQ(window.EditY->text(), "120");
    EXPECT_EQ(window.LabelDB->text(), "(no database)");
    EXPECT_FALSE(window.SBDelete->isEnabled()) << "nothing selected on the sheet";
    EXPECT_FALSE(window.SBFirst->isVisible());

    QTest::mouseClick(window.ListBoxFrames->viewport(), Qt::LeftButton, {},
                      window.ListBoxFrames->visualItemRect(window.ListBoxFrames->item(1)).center());
    // A click in the list has to change two states together: the document's current frame and the
    // selection on the sheet. The buttons follow the latter.
    EXPECT_EQ(Doc->CurrentFrame, 1);
    EXPECT_TRUE(sheet.PlacementAt(1).Selected);
    EXPECT_FALSE(sheet.PlacementAt(2).Selected);
    EXPECT_TRUE(window.SBDelete->isEnabled());
    EXPECT_TRUE(window.SBRotate->isEnabled());
    window.SBRotate->click();
    EXPECT_EQ(Host.Ran.back(), TToolCommand::RotateFrame);

    Host.Unit = 1;
    window.ShowFramePosition();
    TypeAndEnter(window.EditX, "150");
    // 150 inches are held at 100, which makes 100 x 150 = 15000 pixels, and the field then shows
    // the held value.
    EXPECT_EQ(sheet.PlacementAt(1).Left, 15000);
    EXPECT_EQ(window.EditX->text(), "100");
    EXPECT_TRUE(sheetHost.Modified);
    Host.Unit = 2;
    window.ShowFramePosition();
    TypeAndEnter(window.EditY, "1000");
    // The typed value is the lower edge, so the stored top becomes 1000 - 472 = 528.
    EXPECT_EQ(sheet.PlacementAt(1).Top, 1000 - 472);

    Dialogs.QueueAnswer(IDOK);
    TypeAndEnter(window.EditX, "-");
    EXPECT_EQ(window.EditX->text(), "15000");

    Doc->ExtraPaperName = "labels.pap";
    window.ShowFramePosition();
    EXPECT_FALSE(window.EditX->isEnabled()) << "an extra paper fixes the positions";
    EXPECT_FALSE(window.SBRotate->isEnabled());
}

} // namespace
