// The split-print command of the main window: the current item's first side goes to the
// split-print plug-in through the plug-in caller, which closes it from its timer after the
// callback; without a current item the command says so, without the plug-in it does nothing.
#include "document/form/QvCustomBitmapForm.h"
#include "document/form/WorkForm.h"
#include "editor/FormFormEditor.h"
#include "editor/FramePlacing.h"
#include "foundation/state/IniApp.h"
#include "tests/editor/ProgramFixture.h"
#include "tests/plugin_stub/StubControls.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

namespace {

const QString StubProgram = QStringLiteral(TESSARO_STUB_PROGRAM_DIR);

class SplitPrintCommand : public TProgramFixture {
protected:
    void SetUp() override
    {
        TProgramFixture::SetUp();
        QByteArray messages;
        for (int i = 1; i <= 110; ++i)
            messages += "mess" + QByteArray::number(i) + ": message " + QByteArray::number(i) + ";\n";
        Program.Write(QStringLiteral("Interf/FEparam.Int"), messages + "[formformeditor]\n");
        Program.Write(QStringLiteral("Interf/dbparam.int"), "mess1: db;\n");
        Program.Write(QStringLiteral("Interf/FrameParam.ini"), "[main_info]\n");
    }
    void TearDown() override
    {
        if (OpenDocument())
            OpenDocument()->Saved = true;
        CloseOpenDocument();
        TProgramFixture::TearDown();
    }
    // One item on the main window's own sheet layout.
    static void OpenDesign(TFormFormEditor &window)
    {
        TWorkForm &document = ProvideOpenDocument();
        document.CurrentFrame = 0;
        TQvCustomBitmapForm &sheet = *window.SheetLayout();
        sheet.AddPlacement();
        sheet.SetPlacementPosition(0, 100, 100, 0);
        sheet.RenderPlacement(0, 300, 200, 1.0, document);
        window.DocumentOpened();
    }
};

TEST_F(SplitPrintCommand, TheCurrentItemGoesToTheSplitPrintPlugin)
{
    TFormFormEditor window(Program.Path());
    Dialogs.QueueAnswer(IDOK);
    window.SplitPaperMIClick();   // no design open
    ASSERT_EQ(Dialogs.Questions().size(), 1u);
    EXPECT_EQ(Dialogs.Questions()[0].Text, "message 103");

    OpenDesign(window);
    window.Action(QStringLiteral("SplitPaperMI"))->trigger();   // no split-print plug-in: nothing
    EXPECT_EQ(Dialogs.Questions().size(), 1u);
    EXPECT_FALSE(window.PluginCaller()->Programm().Handle.IsLoaded());

    QDir().mkpath(Program.File("Plugins/OSTRELLE"));
    ASSERT_TRUE(QFile::copy(StubProgram + "Plugins/Stub/StubPlugin.so", Program.File("Plugins/OSTRELLE/Ostrelle.so")));
    TStubControls stub;
    ASSERT_TRUE(stub.Load(Program.File("Plugins/OSTRELLE/Ostrelle.so")));
    stub.Reset();
    const auto calls = [&] { return stub.Calls(); };
    window.SplitPaperMIClick();
    EXPECT_EQ(calls(), "Init SendImageInfo ShowPlugin");
    // While the plug-in has the item the edit windows take no input.
    ASSERT_TRUE(window.EditWindow1());
    EXPECT_FALSE(window.EditWindow1()->isEnabled());
    EXPECT_EQ(stub.Picture(), window.SheetLayout()->PlacementAt(0).FirstSide.get());
    ASSERT_TRUE(stub.Finish(1));
    QElapsedTimer clock;
    clock.start();
    while (!calls().endsWith("ClosePlugin") && clock.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(calls(), "Init SendImageInfo ShowPlugin CallBackReturned ClosePlugin");
    EXPECT_EQ(window.PluginCaller()->Answer(), 1);
    EXPECT_TRUE(window.EditWindow1()->isEnabled());
}

} // namespace
