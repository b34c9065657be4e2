// The main window's tool windows and mouse editing over an open design: the frame properties
// window in edit mode, the frame list in placing mode, and a region selected with the mouse in
// the edit window listed in the properties window.
#include "document/form/WorkForm.h"
#include "document/objects/QvImageObject.h"
#include "editor/CornerEntry.h"
#include "editor/FormEditWin.h"
#include "editor/FormFormEditor.h"
#include "editor/FramePlacing.h"
#include "editor/FrameProp.h"
#include "editor/FramesList.h"
#include "foundation/state/TessaroGlobal.h"
#include "tests/document/DesignTestSupport.h"
#include "tests/editor/MainWindowFixture.h"

#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test starts from a one-block design that has been written to a file and read back, so the
// tool windows are checked against loaded data. The test then drives one window through selection,
// a change made in code, undo and two mode switches. The order matters, as each step builds on the
// state left by the last.
class MainToolWindows : public TMainWindowFixture {
protected:
    // A failed ASSERT in here only returns from this helper; the test body still goes on.
    void Open()
    {
        TWorkForm &doc = ProvideOpenDocument();
        doc.PageWidthMm = 210;
        doc.PageHeightMm = 297;
        doc.SetZoom(1.0);
        TQvCustomFrame &frame = *doc.Frames[0];
        AddBlueBlock(frame);
        TBitmapForm &sheet = *Window->SheetLayout();
        // Cleared first so that the placement added next has index 0, which the calls below rely
        // on.
        sheet.ClearPlacements();
        sheet.AddPlacement();
        sheet.SetPlacementPosition(0, 100, 100, 0);
        sheet.RenderPlacement(0, 300, 200, 1.0, doc);
        const QString path = Home.File(QStringLiteral("card.shp"));
        ASSERT_TRUE(doc.SaveToFile(&sheet, path, 0));
        ASSERT_TRUE(ProvideOpenDocument().LoadDocument(&sheet, path, lmOpen));
        Window->DocumentOpened();
    }
};

TEST_F(MainToolWindows, EachModeShowsItsToolWindowAndTheMouseSelectsIntoTheList)
{
    Open();
    TFormFrameProp *properties = Window->FrameProperties();
    ASSERT_NE(properties, nullptr);
    EXPECT_TRUE(properties->isVisible());
    ASSERT_EQ(properties->ListBoxShapes->count(), 1);
    EXPECT_EQ(properties->ListBoxShapes->item(0)->text(), "Block");

    TFormEditWin *edit = Window->EditWindow1();
    ASSERT_NE(edit, nullptr);
    // The point is in design coordinates, while mouseClick takes widget coordinates.
    const QPoint onBlock = edit->DesignToWindow(QPointF(20, 40));
    QTest::mouseClick(edit, Qt::LeftButton, {}, onBlock);
    EXPECT_TRUE(OpenDocument()->CurrentWorkFrame()->IsRegionSelected(0));
    // Row 0 of the list stands for region 0 of the frame.
    EXPECT_TRUE(properties->ListBoxShapes->item(0)->isSelected()) << "the list follows the mouse";
    EXPECT_TRUE(properties->EditX->isEnabled());
    // The document's own changes reach the list too.
    OpenDocument()->AddShapeRegion(2, 20, 10);
    EXPECT_EQ(properties->ListBoxShapes->count(), 2);
    TWorkForm::UndoLastChange(*OpenDocument());
    // Compared with the frame's own count, so list and frame must agree after the undo.
    EXPECT_EQ(properties->ListBoxShapes->count(), OpenDocument()->CurrentWorkFrame()->GetRegionCount());

    Window->PlacingFrameMIClick();
    // The pointer fetched in edit mode is used again here, so the window must outlive the mode
    // switch.
    EXPECT_FALSE(properties->isVisible());
    ASSERT_NE(Window->FramesList(), nullptr);
    EXPECT_TRUE(Window->FramesList()->isVisible());
    EXPECT_EQ(Window->FramesList()->ListBoxFrames->count(), 1);
    Window->EditFrameMIClick();
    EXPECT_TRUE(Window->FrameProperties()->isVisible());
    EXPECT_FALSE(Window->FramesList()->isVisible());
}

} // namespace
