// The main window's tool windows and mouse editing over an open design: the frame properties
// window in edit mode, the frame list in placing mode, and a region selected with the mouse in
// the edit window listed in the properties window.
#include "document/form/WorkForm.h"
#include "document/objects/QvImageObject.h"
#include "editor/CornerEntry.h"
#include "editor/FormEditWin.h"
#include "editor/FormFormEditor.h"
#include "editor/FrameProp.h"
#include "editor/FramePlacing.h"
#include "editor/FramesList.h"
#include "foundation/TessaroGlobal.h"
#include "tests/editor/ProgramFixture.h"

#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class MainToolWindows : public TProgramFixture {
protected:
    void SetUp() override
    {
        TProgramFixture::SetUp();
        QByteArray messages;
        for (int i = 1; i <= 90; ++i)
            messages += "mess" + QByteArray::number(i) + ": message " + QByteArray::number(i) + ";\n";
        Program.Write(QStringLiteral("Interf/FEparam.Int"), messages + "[formformeditor]\n");
        Program.Write(QStringLiteral("Interf/dbparam.int"), "mess1: db;\n");
        Program.Write(QStringLiteral("Interf/FrameParam.ini"), "[main_info]\n");
        Window = std::make_unique<TFormFormEditor>(Program.Path());
        Window->MarkStarted();
        Window->resize(1000, 720);
        Window->show();
    }
    void TearDown() override
    {
        if (OpenDocument())
            OpenDocument()->Saved = true;
        Window->CloseDocument();
        CloseOpenDocument();
        Window.reset();
        TProgramFixture::TearDown();
    }
    void Open()
    {
        TWorkForm &doc = ProvideOpenDocument();
        doc.PageWidthMm = 210;
        doc.PageHeightMm = 297;
        doc.SetZoom(1.0);
        TQvCustomFrame &frame = *doc.Frames[0];
        TShapeSpec spec;
        spec.Kind = skRectangle;
        spec.Left = 20;
        spec.Top = 20;
        spec.Width = 200;
        spec.Height = 100;
        frame.Shapes->AddShapeFromSpec(spec);
        std::unique_ptr<TQvObject> object = MakeObjectOfKind(okImage, frame.Shapes.get());
        object->SetObjectType(okImage, 0);
        object->SetFillColors(0, 0xFF0000, -1);
        frame.Objects.push_back(std::move(object));
        frame.RegionNames.append(QStringLiteral("Block"));
        TBitmapForm &sheet = *Window->SheetLayout();
        sheet.ClearPlacements();
        sheet.AddPlacement();
        sheet.SetPlacementPosition(0, 100, 100, 0);
        sheet.RenderPlacement(0, 300, 200, 1.0, doc);
        const QString path = Home.File(QStringLiteral("card.shp"));
        ASSERT_TRUE(doc.SaveToFile(&sheet, path, 0));
        ASSERT_TRUE(ProvideOpenDocument().LoadDocument(&sheet, path, lmOpen));
        Window->DocumentOpened();
    }
    std::unique_ptr<TFormFormEditor> Window;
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
    const QPoint onBlock = edit->DesignToWindow(QPointF(20, 40));
    QTest::mouseClick(edit, Qt::LeftButton, {}, onBlock);
    EXPECT_TRUE(OpenDocument()->CurrentWorkFrame()->IsRegionSelected(0));
    EXPECT_TRUE(properties->ListBoxShapes->item(0)->isSelected()) << "the list follows the mouse";
    EXPECT_TRUE(properties->EditX->isEnabled());
    // The document's own changes reach the list too.
    OpenDocument()->AddShapeRegion(2, 20, 10);
    EXPECT_EQ(properties->ListBoxShapes->count(), 2);
    TWorkForm::UndoLastChange(*OpenDocument());
    EXPECT_EQ(properties->ListBoxShapes->count(), OpenDocument()->CurrentWorkFrame()->GetRegionCount());

    Window->PlacingFrameMIClick();
    EXPECT_FALSE(properties->isVisible());
    ASSERT_NE(Window->FramesList(), nullptr);
    EXPECT_TRUE(Window->FramesList()->isVisible());
    EXPECT_EQ(Window->FramesList()->ListBoxFrames->count(), 1);
    Window->EditFrameMIClick();
    EXPECT_TRUE(Window->FrameProperties()->isVisible());
    EXPECT_FALSE(Window->FramesList()->isVisible());
}

} // namespace
