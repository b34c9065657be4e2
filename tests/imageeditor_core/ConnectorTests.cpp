// The editing context: status texts, change-set order, dialog placement and parameters.
#include "imageeditor/core/ConnectorObject.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/CoreTexts.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/IniFile.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// The texts are shared by the whole process. They are reset before each test and again after it,
// so texts loaded from a settings file in one test do not reach another.
class ConnectorTest : public ::testing::Test {
protected:
    void SetUp() override { CoreTexts().Reset(); }
    void TearDown() override { CoreTexts().Reset(); }
};

} // namespace

TEST_F(ConnectorTest, StatusTextsAsBuiltIn)
{
    const QString File = QStringLiteral("/home/u/card.jpg");
    // The plain numbers are deliberate: they pin each status code to its text, so renumbering the
    // constants would show up here.
    EXPECT_EQ(StatusMessageText(5, File),
              "This layer must be rasterized before processing.Its text will no longer be editable.");
    EXPECT_EQ(StatusMessageText(6, File), "Could not perform operation because selected area is empty.");
    EXPECT_EQ(StatusMessageText(8, File), "Could not save file.");
    EXPECT_EQ(StatusMessageText(9, File),
              "Could not save file /home/u/card.jpg because the file is locked. Use the 'Properties' command in the "
              "Windows Explorer to unlock the file.");
    EXPECT_EQ(StatusMessageText(10, File),
              "Could not start operation because undo record can not be created. Perhaps current disk is full. Clear "
              "disk space and try again.");
    EXPECT_EQ(StatusMessageText(11, File),
              "Could not start operation because undo record can not be created. Perhaps current disk is full. Try to "
              "clear undo list. Do you want to clear undo list now?");
    EXPECT_EQ(StatusMessageText(12, File),
              "Could not perform operation because affected area is empty or does not overlap the canvas.");
    EXPECT_EQ(StatusMessageText(13, File), "Could not create region because it too big.");
    EXPECT_EQ(StatusMessageText(14, File), "Could not create image of specified size.");
    // Only the read-only text takes the file name; the others ignore it.
    for (int Code : {5, 6, 8, 10, 11, 12, 13, 14})
        EXPECT_EQ(StatusMessageText(Code, File), DefaultStatusText(Code)) << Code;
    // Codes 2 and 3 get a text of their own choice; 4 and 7 are unused.
    EXPECT_EQ(StatusMessageText(2, File), "Could not open /home/u/card.jpg because it is not the right kind of file");
    // The exact wording is left open here; code 3 just has to have some text.
    EXPECT_FALSE(StatusMessageText(3, File).isEmpty());
    EXPECT_TRUE(StatusMessageText(4, File).isEmpty());
}

TEST_F(ConnectorTest, FileNameIsNeverReadAsAFormat)
{
    // The name contains format marks of its own. It has to be inserted as plain text, since
    // reading it as a format would ask for arguments that do not exist.
    EXPECT_EQ(FormatWithFileName("Could not save file %s now", "%s%d%n.jpg"), "Could not save file %s%d%n.jpg now");
    // Without a %s in the text the name is not used, and a lone percent sign is kept as it is.
    EXPECT_EQ(FormatWithFileName("100% done", "x"), "100% done");
}

TEST_F(ConnectorTest, SettingsTextsReplaceStatusTexts)
{
    TTempFolder Dir;
    // Covers a replaced text, an empty value and the value 666. The damaged lines at the end must
    // not spoil the entries read before them.
    Dir.Write("Gravelin.ini", "[Termins]\nsNoIntersect=Leere Auswahl.\nsWriteFileError=\nsNoAffect=666\n"
                              "broken line without equals\n[Termins\nsCantCreateImage=x\n");
    TIniFile Ini(Dir.File("Gravelin.ini"));
    CoreTexts().Load(&Ini);
    EXPECT_EQ(StatusMessageText(6, ""), "Leere Auswahl.");
    EXPECT_EQ(StatusMessageText(8, ""), "Could not save file.");  // empty value keeps the default
    EXPECT_EQ(StatusMessageText(12, ""), "");                      // 666 empties the text
    EXPECT_EQ(StatusMessageText(10, ""), DefaultStatusText(10));   // built in only
}

TEST_F(ConnectorTest, MissingSettingsFileKeepsDefaults)
{
    TTempFolder Dir;
    // The file is not created first, so this is the case of a first start without settings.
    TIniFile Ini(Dir.File("missing.ini"));
    CoreTexts().Load(&Ini);
    EXPECT_EQ(CoreTexts().Term("scopy"), "copy");
    EXPECT_EQ(StatusMessageText(6, ""), DefaultStatusText(6));
    // A null settings file is allowed and leaves the built-in texts in place.
    CoreTexts().Load(nullptr);
    EXPECT_EQ(CoreTexts().Term("sLayerName"), "Layer");
    // With no settings to look in, the default passed by the caller comes back.
    EXPECT_EQ(GetTerm(nullptr, "Default", "Key"), "Default");
}

TEST_F(ConnectorTest, ChangeBitsRunInTheirFixedOrderAndAreCleared)
{
    TConnectorObject Context;
    Context.Status = scOk;
    // Sets all sixteen low bits, including the two without a meaning.
    Context.Changes = 0xFFFF;
    std::vector<quint64> Seen;
    EXPECT_EQ(ApplyChangeSet(Context, [&](TChangeBit Bit) { Seen.push_back(Bit); }), scOk);
    // The order is not numeric: 0x400 comes second, and 0x4 waits until after 0x10. Fourteen of
    // the sixteen bits appear; 0x20 and 0x200 are skipped.
    const std::vector<quint64> Expected = {0x1,   0x400,  0x2,    0x8,    0x10,   0x4,    0x40,
                                           0x80,  0x100,  0x800,  0x1000, 0x2000, 0x4000, 0x8000};
    EXPECT_EQ(Seen, Expected); // bits 5 and 9 mean nothing
    EXPECT_EQ(Context.Changes, 0u);
    EXPECT_EQ(Context.Status, scOk);
}

TEST_F(ConnectorTest, FailedStepDropsItsChanges)
{
    TConnectorObject Context;
    Context.Status = scNeedRasterize;
    Context.Changes = chRepaint | chPushTool;
    int Performed = 0;
    // The status comes back as the return value because the context is reset to scOk in the same
    // call. A caller that looks at the context afterwards can no longer see the failure.
    EXPECT_EQ(ApplyChangeSet(Context, [&](TChangeBit) { ++Performed; }), scNeedRasterize);
    EXPECT_EQ(Performed, 0);
    EXPECT_EQ(Context.Changes, 0u);
    EXPECT_EQ(Context.Status, scOk);
}

TEST_F(ConnectorTest, StatusMessageGoesToTheDialogServiceAsAnErrorBox)
{
    TScriptedDialogService Dialogs;
    Dialogs.QueueAnswer(IDOK);
    {
        // The scripted service is in use while this scope lives. The recorded question stays in
        // Dialogs and is read after the scope has ended.
        const TDialogServiceScope Scope(Dialogs);
        TConnectorObject Context;
        Context.FileName = "/tmp/a.png";
        ShowStatusMessage(Context, scWriteReadOnly);
    }
    ASSERT_EQ(Dialogs.Questions().size(), 1u);
    EXPECT_TRUE(Dialogs.Questions()[0].Text.startsWith("Could not save file /tmp/a.png because"));
    EXPECT_EQ(Dialogs.Questions()[0].Icon, MB_ICONERROR);
    EXPECT_EQ(Dialogs.Questions()[0].Title, "");
}

TEST_F(ConnectorTest, DialogPlacementAndParameters)
{
    TConnectorObject Context;
    Context.DialogLeft = DefaultDialogLeft;
    Context.DialogTop = DefaultDialogTop;
    EXPECT_EQ(PlaceDialog(Context, QSize(300, 200), QRect(0, 0, 1920, 1080)), QPoint(542, 270));
    // The dialog must fit the screen, so its left edge can be at most 640 - 300 = 340 and its top
    // at most 400 - 200 = 200.
    EXPECT_EQ(PlaceDialog(Context, QSize(300, 200), QRect(0, 0, 640, 400)), QPoint(340, 200)); // clamped
    RememberDialogPos(Context, QPoint(10, 20));
    // A remembered position replaces the defaults set at the start.
    EXPECT_EQ(PlaceDialog(Context, QSize(300, 200), QRect(0, 0, 1920, 1080)), QPoint(10, 20));

    // A frame with a title bar: the client area opens where it was closed, however often, and
    // the frame stays on the screen.
    const QPoint Offset(4, 30);
    const QSize Frame(308, 234);
    const QRect Screen(0, 0, 1920, 1080);
    RememberDialogPos(Context, QPoint(300, 200));
    for (int Round = 0; Round < 3; ++Round) {
        const QPoint At = PlaceDialogFrame(Context, Frame, Offset, Screen);
        // 300 - 4 = 296 and 200 - 30 = 170. Adding the offset on closing gives (300, 200) again,
        // so the dialog does not creep across the screen from one round to the next.
        EXPECT_EQ(At, QPoint(296, 170)) << Round;
        RememberDialogPos(Context, At + Offset);
    }
    RememberDialogPos(Context, QPoint(2000, -40));
    // The frame would start at (1996, -70). The left is pulled back to 1920 - 308 = 1612 and the
    // top down to 0.
    EXPECT_EQ(PlaceDialogFrame(Context, Frame, Offset, Screen), QPoint(1920 - 308, 0));
    // With an empty screen rectangle there is nothing to clamp to, so the plain difference comes
    // back: 2000 - 4 and -40 - 30.
    EXPECT_EQ(PlaceDialogFrame(Context, Frame, Offset, QRect()), QPoint(1996, -70));   // no screen known

    SetActionParams(Context, 1, 2, 3, 4, 5);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::array{Context.P1, Context.P2, Context.P3, Context.P4, Context.P5}), (std::array{1, 2, 3, 4, 5}));
}
