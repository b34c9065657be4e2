#pragma once
// The main window over a test program environment: its texts written, shown at 1000 x 720, and
// closed again with the open document (unsaved changes dropped).
#include "document/form/QvCustomBitmapForm.h"
#include "document/form/WorkForm.h"
#include "editor/FormFormEditor.h"
#include "editor/FramePlacing.h"
#include "foundation/state/TessaroGlobal.h"
#include "tests/document/DesignTestSupport.h"
#include "tests/editor/ProgramFixture.h"

#include <gtest/gtest.h>

#include <memory>

class TMainWindowFixture : public TProgramFixture {
protected:
    void SetUp() override
    {
        TProgramFixture::SetUp();
        WriteMainWindowTexts();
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

    // A design of one 300 x 200 item with a blue block, saved and opened in the main window.
    void OpenBlueBlockDesign(bool twoSided = false)
    {
        TWorkForm &doc = ProvideOpenDocument();
        doc.PageWidthMm = 210;
        doc.PageHeightMm = 297;
        doc.TwoSided = twoSided;
        doc.SetZoom(1.0);
        AddBlueBlock(*doc.Frames[0]);
        TBitmapForm &sheet = *Window->SheetLayout();
        sheet.ClearPlacements();
        sheet.AddPlacement();
        sheet.SetPlacementPosition(0, 100, 100, 0);
        TessaroGlobals().Param.ShowContour = 0;   // the design keeps its own size
        sheet.RenderPlacement(0, 300, 200, 1.0, doc);
        TessaroGlobals().Param.ShowContour = 1;
        const QString path = Home.File(QStringLiteral("card.shp"));
        ASSERT_TRUE(doc.SaveToFile(&sheet, path, 0));
        ASSERT_TRUE(ProvideOpenDocument().LoadDocument(&sheet, path, lmOpen));
        Window->DocumentOpened();
    }

    std::unique_ptr<TFormFormEditor> Window;
};
