// The main window's view over an open design, offscreen: the two modes, the zoom and the zoom
// boxes, the edit windows of a two-sided design in both split layouts and with one side shown,
// the visibility rules by partition, and the key preview that leaves typed characters to the
// controls they are typed into.
#include "document/form/QvCustomBitmapForm.h"
#include "document/form/WorkForm.h"
#include "document/objects/QvImageObject.h"
#include "editor/FormEditWin.h"
#include "editor/FormFormEditor.h"
#include "editor/FramePlacing.h"
#include "foundation/state/TessaroGlobal.h"
#include "tests/document/DesignTestSupport.h"
#include "tests/editor/MainWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Drives the real main window through menu handlers, triggered actions and synthetic keys or mouse
// events, then reads the result from Window, its edit windows, the open document and the program
// globals. The tests start from OpenBlueBlockDesign, because the edit windows and the sheet's
// placement come from the design it saves and reopens. Expected numbers rest on that design: a 300
// x 200 item placed at (100, 100) on a 210 x 297 mm page. Some tests write Zoom, SideView or
// PartitionId directly and must then call the step that applies them.
class MainWindowView : public TMainWindowFixture {
protected:
    // setEditText only changes the shown text; the Return key, sent to the line edit itself, is
    // what submits it.
    void TypeIntoZoomBox(QComboBox *box, const QString &text)
    {
        box->lineEdit()->clear();
        box->setEditText(text);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    }
    // Reads the action's own visibility flag, which does not depend on its menu being open. The
    // name must exist, since the lookup result is dereferenced.
    bool Visible(const char *name) const { return Window->Action(QLatin1String(name))->isVisible(); }

};

TEST_F(MainWindowView, ADesignOpensInEditModeAndSwitchesToPlacingAndBack)
{
    OpenBlueBlockDesign();
    TFormEditWin *edit = Window->EditWindow1();
    ASSERT_TRUE(edit);
    EXPECT_FALSE(Window->EditWindow2());
    EXPECT_TRUE(Window->toolpanelEdit->isVisible());
    EXPECT_FALSE(Window->toolpanelPlacing->isVisible());
    EXPECT_DOUBLE_EQ(Window->Zoom, 1.0);
    EXPECT_EQ(Window->ScaleComboBox->currentText(), QStringLiteral("100%"));
    // The frame rectangle is one pixel larger each way than the zoomed item: 300 x 200 at zoom 1.0
    // gives 301 x 201.
    EXPECT_EQ(edit->GetFrameRect().size(), QSize(301, 201));
    EXPECT_TRUE(OpenDocument()->Saved);

    Window->PlacingFrameMIClick();
    EXPECT_EQ(TessaroGlobals().PlacingMode, 1);
    EXPECT_TRUE(Window->toolpanelPlacing->isVisible());
    EXPECT_TRUE(Visible("SendToPrintMI"));
    EXPECT_FALSE(Visible("PlacingFrameMI"));
    // Fitted on the screen, in whole percent.
    EXPECT_LT(Window->Zoom, 0.5);
    // The binary product can fall just short of a whole number, as 0.29 * 100 does, so the
    // percentage is compared with its rounded value, and the label below uses lround where a plain
    // cast would give 28.
    EXPECT_DOUBLE_EQ(Window->Zoom * 100, std::round(Window->Zoom * 100));
    EXPECT_EQ(Window->ComboBoxPlacing->currentText(), QString::number(int(std::lround(Window->Zoom * 100))) + u'%');
    EXPECT_TRUE(Window->SheetLayout()->PlacementAt(0).Selected);
    // The whole page lies in the window, without scroll bars.
    EXPECT_FALSE(edit->HorizontalBarVisible());
    EXPECT_FALSE(edit->VerticalBarVisible());

    Window->EditFrameMIClick();
    EXPECT_EQ(TessaroGlobals().PlacingMode, 0);
    EXPECT_TRUE(Window->toolpanelEdit->isVisible());
    // Switching counts as a change: closing would ask to save.
    EXPECT_FALSE(OpenDocument()->Saved);
}

TEST_F(MainWindowView, AnOpenedDesignDrawsItsPlacementsPicturesWhenTheSheetFirstShowsThem)
{
    OpenBlueBlockDesign(true);
    TBitmapForm &sheet = *Window->SheetLayout();
    ASSERT_EQ(sheet.PlacementCount(), 1);
    EXPECT_TRUE(sheet.PlacementAt(0).IsPending()) << "opening draws no picture";
    // The size is known while the pictures are still pending, so layout can use it before anything
    // is drawn.
    EXPECT_EQ(sheet.Placement(0).Width, 300);

    Window->Action(QStringLiteral("PlacingFrameMI"))->trigger();
    TFormEditWin *edit = Window->EditWindow1();
    ASSERT_TRUE(edit);
    // Renders at once, so the checks below need not wait for a paint event.
    edit->RenderView();
    EXPECT_FALSE(sheet.PlacementAt(0).IsPending()) << "shown, the placement has its pictures";
    EXPECT_FALSE(sheet.SidePicture(0, 0).isNull());
    EXPECT_FALSE(sheet.SidePicture(0, 1).isNull());
    const QPoint o = edit->PageOffset();
    const double z = Window->Zoom;
    const QImage view = edit->grab().toImage();
    // The centre of the placement: its corner (100, 100) plus half of 300 x 200 is sheet point
    // (250, 200). Sheet points are scaled by the zoom and then shifted by the page offset; at zoom
    // 0.4 that is offset + (100, 80).
    const QRgb shown = view.pixel(o + QPoint(int((100 + 150) * z), int((100 + 100) * z)));
    // Limits instead of an exact blue, because the sheet is shown scaled down and the colour need
    // not survive unchanged.
    EXPECT_GT(qBlue(shown), 150) << std::hex << shown;
    EXPECT_LT(qRed(shown), 100) << std::hex << shown;
}

TEST_F(MainWindowView, ADoubleClickOnAPlacementEditsItsItem)
{
    OpenBlueBlockDesign();
    Window->PlacingFrameMIClick();
    TFormEditWin *edit = Window->EditWindow1();
    const QPoint o = edit->PageOffset();
    const double z = Window->Zoom;
    // Beside the placement nothing happens; on it, edit mode starts.
    QTest::mouseDClick(edit, Qt::LeftButton, {}, o + QPoint(int(20 * z), int(20 * z)));
    EXPECT_EQ(TessaroGlobals().PlacingMode, 1);
    // The placement covers 100 to 400 across and 100 to 300 down, so (250, 200) is its middle,
    // while (20, 20) above lies on the bare page.
    QTest::mouseDClick(edit, Qt::LeftButton, {}, o + QPoint(int(250 * z), int(200 * z)));
    EXPECT_EQ(TessaroGlobals().PlacingMode, 0);
    EXPECT_EQ(OpenDocument()->CurrentFrame, 0);
}

TEST_F(MainWindowView, AfterUndoTheViewFollowsTheDocumentsPageAndSides)
{
    OpenBlueBlockDesign();
    TWorkForm *doc = OpenDocument();
    // The document is changed behind the window's back, as an undo would do it; AfterUndo has to
    // carry the new page and sides over to the window.
    doc->PageHeightMm = 148;
    doc->TwoSided = true;
    Window->AfterUndo();
    EXPECT_EQ(Window->PaperHeight, 148);
    // Millimetres become pixels at 150 per inch, then take the zoom: 148 mm at zoom 1.0 is 874.02,
    // rounded to 874.
    EXPECT_EQ(Window->PageHeightZ, int(std::lround(148 * Window->Zoom * 150 / 25.4)));
    ASSERT_TRUE(Window->EditWindow2());
    doc->TwoSided = false;
    Window->AfterUndo();
    EXPECT_FALSE(Window->EditWindow2());
}

TEST_F(MainWindowView, ZoomStepsAndTheZoomBox)
{
    OpenBlueBlockDesign();
    // Zoom is set close to the limit so that one step would pass it: from 3.5 it stops at 4.0, and
    // from 0.11 below it stops at 0.1.
    Window->Zoom = 3.5;
    Window->ZoomInMenuClick();
    EXPECT_DOUBLE_EQ(Window->Zoom, 4.0);
    EXPECT_EQ(Window->ScaleComboBox->currentText(), QStringLiteral("400%"));
    Window->Zoom = 0.11;
    Window->ZoomOutMenuClick();
    EXPECT_DOUBLE_EQ(Window->Zoom, 0.1);
    EXPECT_EQ(Window->ScaleComboBox->currentText(), QStringLiteral("10%"));

    TypeIntoZoomBox(Window->ScaleComboBox, QStringLiteral("250"));
    EXPECT_DOUBLE_EQ(Window->Zoom, 2.5);
    EXPECT_EQ(Window->ScaleComboBox->currentText(), QStringLiteral("250%"));
    EXPECT_DOUBLE_EQ(OpenDocument()->Zoom, 2.5);
    // 300 * 2.5 is 750, plus the frame rectangle's extra pixel.
    EXPECT_EQ(Window->EditWindow1()->GetFrameRect().width(), 751);
    // Below the 10 % floor, not a number, above the 400 % ceiling, and nothing at all. A refused
    // entry must also put the box back to the zoom in force, not leave the typed text standing.
    for (const char *refused : {"5%", "25x", "401", ""}) {
        TypeIntoZoomBox(Window->ScaleComboBox, QLatin1String(refused));
        EXPECT_DOUBLE_EQ(Window->Zoom, 2.5) << refused;
        EXPECT_EQ(Window->ScaleComboBox->currentText(), QStringLiteral("250%")) << refused;
    }
    // A list entry applies at once.
    Window->ScaleComboBox->setCurrentIndex(Window->ScaleComboBox->findText(QStringLiteral("50%")));
    // Qt sends activated for a user's choice, not for setCurrentIndex, so the test emits it
    // itself.
    emit Window->ScaleComboBox->activated(Window->ScaleComboBox->currentIndex());
    EXPECT_DOUBLE_EQ(Window->Zoom, 0.5);
    // Fitting the frame: the smaller ratio of room to frame, at most 400 %.
    Window->FitFrameToWindow();
    TFormEditWin *edit = Window->EditWindow1();
    // The bar's size hint is used because it holds whether or not the bar is showing.
    const int roomWidth = edit->width() - 25 - edit->VerScrollBar->sizeHint().width();
    const int roomHeight = edit->height() - 25 - edit->GorScrollBar->sizeHint().height();
    const double expected = std::min({4.0, roomWidth / 300.0, roomHeight / 200.0});
    // The tolerance leaves room for a zoom rounded to a whole percent, which is off by at most
    // 0.005.
    EXPECT_NEAR(Window->Zoom, expected, 0.006);
}

TEST_F(MainWindowView, TwoSidedDesignsShowBothSidesInEitherSplitOrOneSide)
{
    OpenBlueBlockDesign(true);
    TFormEditWin *first = Window->EditWindow1();
    TFormEditWin *second = Window->EditWindow2();
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(second->SecondSide());
    EXPECT_TRUE(Visible("VerSplitMI"));
    const QSize client = Window->ClientArea->size();
    // Integer halves: a client width of 800 gives w = 399, so the windows start at x = 2 and x =
    // 403.
    const int w = (client.width() - 2) / 2;
    EXPECT_EQ(first->geometry(), QRect(2, 0, w, client.height()));
    EXPECT_EQ(second->geometry(), QRect(2 + w + 2, 0, w, client.height()));

    Window->Action(QStringLiteral("HorSplitMI"))->trigger();
    const int h = client.height() / 2;
    EXPECT_EQ(first->geometry(), QRect(2, 0, client.width() - 2, h));
    EXPECT_EQ(second->geometry(), QRect(2, h + 2, client.width() - 2, h));
    EXPECT_FALSE(Window->Action(QStringLiteral("VerSplitMI"))->isChecked());

    // Only the second side: one window shows it, scrolled to the middle of its range.
    TessaroGlobals().SideView = 2;
    // Setting SideView alone moves nothing; the relayout applies it. The first window object is
    // kept and turned to the second side, so the pointer taken earlier stays usable.
    Window->RelayoutEditWindows();
    Window->FitFrameToWindow();
    EXPECT_FALSE(Window->EditWindow2());
    EXPECT_TRUE(first->SecondSide());
    // Asserted first, because without a bar the next check could pass as 0 against 0 / 2.
    ASSERT_TRUE(first->HorizontalBarVisible());
    EXPECT_EQ(first->HorizontalPosition(), first->HorizontalMaximum() / 2);
    // SideView belongs to the program globals, so destroying the window does not restore it.
    TessaroGlobals().SideView = 0;
}

TEST_F(MainWindowView, ControlsFollowThePartition)
{
    // Set before opening, so this also checks that opening a design applies the partition without
    // a separate refresh.
    TessaroGlobals().DesignInfo.PartitionId = QStringLiteral("24");
    OpenBlueBlockDesign();
    EXPECT_TRUE(Visible("BackCardButton"));
    EXPECT_FALSE(Visible("CalendarButton"));
    EXPECT_FALSE(Visible("SBMakeCopy"));
    Window->PlacingFrameMIClick();
    EXPECT_FALSE(Visible("ImportFrameMI"));
    EXPECT_FALSE(Visible("BackCardButton"));
    Window->EditFrameMIClick();

    struct {
        const char *Partition;
        bool Calendar, MakeCopy, Import, Mask;
    } cases[] = {
        {"7", true, true, true, true},    {"23", false, true, false, true}, {"25", false, false, false, false},
        {"3", false, true, true, true},   {"x7", false, false, true, true}, {"", false, true, true, true},
    };
    for (const auto &c : cases) {
        TessaroGlobals().DesignInfo.PartitionId = QLatin1String(c.Partition);
        Window->RefreshView();
        EXPECT_EQ(Visible("CalendarButton"), c.Calendar) << c.Partition;
        EXPECT_EQ(Visible("SBMakeCopy"), c.MakeCopy) << c.Partition;
        EXPECT_EQ(Visible("MaskMI"), c.Mask) << c.Partition;
        // Import is checked in placing mode and the other three in edit mode, so each case
        // switches over and back; without the return the next case would start in the wrong mode.
        Window->PlacingFrameMIClick();
        EXPECT_EQ(Visible("ImportFrameMI"), c.Import) << c.Partition;
        Window->EditFrameMIClick();
    }
}

TEST_F(MainWindowView, KeysZoomAndFitWithoutEatingTypedCharacters)
{
    OpenBlueBlockDesign();
    QWidget *view = Window->EditWindow1();
    QTest::keyClick(view, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_DOUBLE_EQ(Window->Zoom, 1.25);
    QTest::keyClick(view, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(Window->Zoom, 1.0);
    QTest::keyClick(view, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(Window->Zoom, 1.25);
    // Ctrl+Shift+Z and Ctrl+0 in edit mode do nothing.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(Window->Zoom, 1.25);

    // "0" and "Z" typed into a box arrive there; "+" does not go into the zoom box.
    QLineEdit *text = Window->ScaleComboBox->lineEdit();
    text->clear();
    // The plus sign is swallowed here, while the plain edit below keeps both its minus signs, from
    // the main keys and from the keypad.
    QTest::keyClicks(text, QStringLiteral("10Z0+"));
    EXPECT_EQ(text->text(), QStringLiteral("10Z0"));
    // A stack object with a parent is fine here: it is destroyed at the end of the test body,
    // before TearDown deletes the window, and removes itself from the panel.
    QLineEdit other(Window->StatusPanel);
    QTest::keyClicks(&other, QStringLiteral("Z0-"));
    QTest::keyClick(&other, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(other.text(), QStringLiteral("Z0--"));
    EXPECT_DOUBLE_EQ(Window->Zoom, 1.25);

    Window->PlacingFrameMIClick();
    const double fitted = Window->Zoom;
    QTest::keyClick(Window->EditWindow1(), Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_GT(Window->Zoom, fitted);
    // Ctrl+0, without effect in edit mode, fits the page again in placing mode and returns to the
    // zoom found on entering it.
    QTest::keyClick(Window->EditWindow1(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(Window->Zoom, fitted);

    // F4 ends the program even with Shift held.
    OpenDocument()->Saved = true;
    QTest::keyClick(Window->EditWindow1(), Qt::Key_F4, Qt::ShiftModifier);
    EXPECT_TRUE(Window->ReallyExit);
}

} // namespace
