#pragma once
// The main window over a test program environment: its texts written, shown at 1000 x 720, and
// closed again with the open document (unsaved changes dropped).
#include "document/form/WorkForm.h"
#include "editor/FormFormEditor.h"
#include "tests/editor/ProgramFixture.h"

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

    std::unique_ptr<TFormFormEditor> Window;
};
