// The main window's Print command on a machine without a printer: the message that says so,
// then the sheet of the open design into a PDF file the user names.
#include "document/form/QvCustomBitmapForm.h"
#include "document/form/WorkForm.h"
#include "document/form/WorkFormLinks.h"
#include "document/objects/QvImageObject.h"
#include "editor/FormFormEditor.h"
#include "foundation/state/IniApp.h"
#include "foundation/state/TessaroGlobal.h"
#include "printing/PrintPrinter.h"
#include "printing/QtPrinterDevice.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/Paths.h"
#include "tests/document/DesignTestSupport.h"
#include "tests/editor/ProgramFixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The smallest layout window the print path can work with: Layout() hands out the sheet it owns,
// and the clipboard and delete commands do nothing.
class TSheetWindow : public TSheetLayoutWindow {
public:
    TQvCustomBitmapForm &Layout() override { return Sheet; }
    void PreparePaste() override {}
    void CopySelectedPlacements() override {}
    void AppendClipboardPlacements() override {}
    void DeleteSelectedFrames() override {}
    TQvCustomBitmapForm Sheet;
};

class PrintCommand : public TProgramFixture {
protected:
    void SetUp() override
    {
        TProgramFixture::SetUp();
        // The skip returns from SetUp at this point, so SheetScope stays null. TearDown still runs
        // after a skip, and resetting a null pointer there does nothing.
        if (TQtPrinterDevice::PrinterInstalled())
            GTEST_SKIP() << "a printer is installed: the command would show the system's print dialog";
        WriteMainWindowTexts();
        SheetScope = std::make_unique<TSheetLayoutWindowScope>(Window);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the document goes first, while the layout window is still
        // registered, and the base class resets the globals last.
        CloseOpenDocument();
        SheetScope.reset();
        TProgramFixture::TearDown();
    }

    // A design of one item with a blue block, saved and opened as the open document.
    void OpenDesign()
    {
        TWorkForm &document = ProvideOpenDocument();
        document.PageWidthMm = 210;
        document.PageHeightMm = 297;
        document.SetZoom(1.0);
        TQvCustomFrame &frame = *document.Frames[0];
        AddBlueBlock(frame);
        TQvCustomBitmapForm &sheet = Window.Sheet;
        // The new placement gets index 0, which the next two calls address, so it has to be added
        // before it is positioned and rendered.
        sheet.AddPlacement();
        sheet.SetPlacementPosition(0, 100, 100, 0);
        sheet.RenderPlacement(0, 300, 200, 1.0, document);
        const QString path = Home.File(QStringLiteral("card.shp"));
        ASSERT_TRUE(document.SaveToFile(&sheet, path, 0));
        // Loads the file just saved into the same sheet. The count of 1 below shows that loading
        // replaced the placement already there; adding to it would give 2.
        ASSERT_TRUE(ProvideOpenDocument().LoadDocument(&sheet, path, lmOpen));
        ASSERT_EQ(sheet.PlacementCount(), 1);
    }

    TSheetWindow Window;
    // Declared after Window, which it was built on, so it is also destroyed before it.
    std::unique_ptr<TSheetLayoutWindowScope> SheetScope;
};

// The dialog service that also keeps what each save dialog was asked with.
class TRecordingDialogs : public TScriptedDialogService {
public:
    QString SaveFileName(TFileDialogRequest &request) override
    {
        // Copied before the base class sees it, because the request is passed by a changeable
        // reference. A cancelled dialog is recorded as well.
        Requests.push_back(request);
        return TScriptedDialogService::SaveFileName(request);
    }
    std::vector<TFileDialogRequest> Requests;
};

} // namespace

TEST_F(PrintCommand, ThePdfFileIsOfferedBesideTheDesignOrAmongTheUsersDocuments)
{
    TFormFormEditor window(Program.Path());
    OpenDesign();
    TRecordingDialogs dialogs;
    // Takes the place of the fixture's Dialogs for this test, so answers have to be queued on the
    // local object.
    const TDialogServiceScope scope(dialogs);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString designs = Home.File(QStringLiteral("designs/card.shp"));
    // The first pass runs without a design path, the second with one. Only the path counts: this
    // test writes no file under "designs".
    for (const QString &design : {QString(), designs}) {
        TessaroGlobals().DesignInfo.DesignPath = design;
        // Each run uses up two answers in this order: OK for the message about the missing
        // printer, then a cancel for the save dialog. The check for no pending answers at the end
        // shows that both were asked for.
        dialogs.QueueAnswer(IDOK);
        dialogs.QueueCancel(TScriptedDialogService::dkSaveFile);
        window.Action(QStringLiteral("SendToPrintMI"))->trigger();
    }
    ASSERT_EQ(dialogs.Requests.size(), 2u);
    // A machine may have no documents folder. The home folder is then expected instead.
    EXPECT_EQ(dialogs.Requests[0].Folder, IncludeTrailingSlash(QFileInfo(documents).isDir() ? documents : QDir::homePath()));
    EXPECT_EQ(dialogs.Requests[1].Folder, IncludeTrailingSlash(QFileInfo(designs).absolutePath()));
    EXPECT_EQ(dialogs.Requests[1].FileName, QStringLiteral("card.pdf"));
    EXPECT_EQ(dialogs.PendingAnswers(), 0);
}

TEST_F(PrintCommand, WithoutAPrinterTheSheetGoesIntoAPdfFile)
{
    TFormFormEditor window(Program.Path());
    OpenDesign();
    const QString pdf = Home.File(QStringLiteral("card.pdf"));
    Dialogs.QueueAnswer(IDOK);
    Dialogs.QueueSaveFile(pdf);
    window.Action(QStringLiteral("SendToPrintMI"))->trigger();
    ASSERT_GE(Dialogs.Questions().size(), 2u);
    // WriteMainWindowTexts() gives message n the text "message n", so the text tells which number
    // the command looked up.
    EXPECT_EQ(Dialogs.Questions()[0].Text, QStringLiteral("message 51"));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Every PDF file begins with this signature, so the check tells a written document from an
    // empty or foreign file.
    EXPECT_TRUE(file.readAll().startsWith("%PDF-"));
    EXPECT_FALSE(window.PrinterDriver()->AutoPaper);   // a pass printed

    Dialogs.QueueAnswer(IDOK);
    window.Action(QStringLiteral("PrintSetupMI"))->trigger();
    // The list of questions still holds those of the print run, so the newest one is looked at.
    EXPECT_EQ(Dialogs.Questions().back().Text, QStringLiteral("message 51"));
    EXPECT_EQ(Dialogs.PendingAnswers(), 0);
}
