// The settings file of the editor: texts, shortcuts, shown commands, formats, help files; and
// the shortcut texts it writes.
#include "imageeditor/core/ActionTable.h"
#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/EditorSettings.h"
#include "imageeditor/core/ShortCutText.h"
#include "platform/rt/IniFile.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// The path starts from the source folder fixed at compile time, so the test does not depend on the
// folder it is run from. cleanPath resolves the ".." parts.
QString ShippedSettings()
{
    return QDir::cleanPath(QStringLiteral(TESSARO_TEST_SOURCE_DIR "/../../data/Plugins/PluginEditImage/Gravelin.ini"));
}

} // namespace

TEST(ShortCutText, ParsesTheSettingsSyntax)
{
    // Upper and lower case are the same, modifiers may come in either order, and spaces around the
    // text are ignored. In "Ctrl++" the last plus is the key, while "Ctrl+" has none. Function
    // keys run from F1 to F12 here, so F0 and F13 are refused.
    const struct {
        const char *Text;
        QKeyCombination Expected;
    } Cases[] = {
        {"Ctrl+O", QKeyCombination(Qt::ControlModifier, Qt::Key_O)},
        {"ctrl+alt+z", QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Z)},
        {"Alt+Ctrl+0", QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_0)},
        {"Ctrl+=", QKeyCombination(Qt::ControlModifier, Qt::Key_Equal)},
        {"Ctrl+-", QKeyCombination(Qt::ControlModifier, Qt::Key_Minus)},
        {"Ctrl++", QKeyCombination(Qt::ControlModifier, Qt::Key_Plus)},
        {"Ctrl+Up", QKeyCombination(Qt::ControlModifier, Qt::Key_Up)},
        {"Shift+PgDn", QKeyCombination(Qt::ShiftModifier, Qt::Key_PageDown)},
        {"F1", QKeyCombination(Qt::Key_F1)},
        {"F12", QKeyCombination(Qt::Key_F12)},
        {" Del ", QKeyCombination(Qt::Key_Delete)},
        {"a", QKeyCombination(Qt::Key_A)},
        // Texts that name no key.
        {"", QKeyCombination()},
        {"Ctrl+", QKeyCombination()},
        {"Ctrl+Shift+", QKeyCombination()},
        {"Ctrl+Banana", QKeyCombination()},
        {"F13", QKeyCombination()},
        {"F0", QKeyCombination()},
        {"Ctrl+ZZ", QKeyCombination()},
        {"Hyper+Z", QKeyCombination()},
    };
    // A text that cannot be read gives the wholly empty combination. "Ctrl+Banana" must not leave
    // Ctrl behind as half a shortcut.
    for (const auto &C : Cases)
        EXPECT_EQ(TextToShortCut(QString::fromUtf8(C.Text)), C.Expected) << C.Text;
    // These texts are already in the form the writer uses, so they come back unchanged. The
    // combination holds modifiers as flags without an order, so the writer has a fixed one: Shift,
    // Ctrl, Alt, then the key.
    for (const char *Text : {"Ctrl+O", "Ctrl+Alt+Z", "Shift+Ctrl+Alt+F5", "Ctrl+=", "BkSp", "PgDn", "Ctrl+Up"})
        EXPECT_EQ(ShortCutToText(TextToShortCut(Text)), Text);
    EXPECT_TRUE(ShortCutToText(QKeyCombination()).isEmpty());
}

TEST(EditorSettings, MissingFileKeepsEveryDefaultAndShowsEveryCommand)
{
    TTempFolder Dir;
    // Nothing was written to the folder, so the constructor has to cope with an absent file and
    // record that in State.
    const TEditorSettings Settings(Dir.File("Gravelin.ini"));
    EXPECT_EQ(Settings.State(), TEditorSettings::stMissing);
    EXPECT_TRUE(Settings.Problem().contains(Dir.File("Gravelin.ini")));
    // Without a file there is no Ini object. Code that reads sections directly must check the
    // state or the pointer first.
    EXPECT_EQ(Settings.Ini(), nullptr);
    EXPECT_EQ(Settings.Term("Save changes?", "sSaveFile"), "Save changes?");
    EXPECT_EQ(Settings.ActionText("ActionBrush", "Caption", "Brush"), "Brush");
    QKeyCombination Key;
    // False means that the file says nothing about the shortcut. That differs from true with an
    // empty key, which takes the shortcut away from the action.
    EXPECT_FALSE(Settings.ActionShortCut("ActionZoomIn", Key));
    // Hiding commands depends on an [Init] section. With no file there is none, so the whole
    // command table must be shown; otherwise a lost file would leave the editor without commands.
    for (const TEditorActionDef &A : EditorActions())
        EXPECT_TRUE(Settings.ActionVisible(A.Name)) << A.Name;
    EXPECT_TRUE(Settings.FileFormats().isEmpty());
    EXPECT_TRUE(Settings.HelpFile("Contents", Dir.Path()).isEmpty());
}

TEST(EditorSettings, DamagedFilesAreReportedAndShowEveryCommand)
{
    TTempFolder Dir;
    // Lines of noise and no [Init]: the texts it has still count, every command is shown.
    const char Raw[] = "\x00\x01garbage\n[Termins]\nsSaveFile=Keep it?\n=\n[Init\nActionBrush=1\n";
    // The length is passed explicitly because the text starts with a zero byte, and a plain C
    // string would end there. The 1 taken off is the closing zero of the literal. "[Init" lacks
    // its bracket and so opens no section.
    Dir.Write("Gravelin.ini", QByteArray(Raw, sizeof(Raw) - 1));
    const TEditorSettings NoInit(Dir.File("Gravelin.ini"));
    EXPECT_EQ(NoInit.State(), TEditorSettings::stNoInit);
    EXPECT_TRUE(NoInit.Problem().contains("[Init]"));
    EXPECT_EQ(NoInit.Term("Save changes?", "sSaveFile"), "Keep it?");
    // ActionPen is not named in the file. It is shown because the rule that hides unlisted
    // commands starts with a readable [Init].
    EXPECT_TRUE(NoInit.ActionVisible("ActionPen"));

    // A folder in place of the file cannot be read.
    QDir(Dir.Path()).mkdir("Folder.ini");
    // The path exists, so the state has to be unreadable and not missing. The lookups then fall
    // back just as they do without a file.
    const TEditorSettings Unreadable(Dir.File("Folder.ini"));
    EXPECT_EQ(Unreadable.State(), TEditorSettings::stUnreadable);
    EXPECT_FALSE(Unreadable.Problem().isEmpty());
    EXPECT_TRUE(Unreadable.ActionVisible("ActionPen"));
    EXPECT_EQ(Unreadable.Term("x", "sSaveFile"), "x");
}

TEST(EditorSettings, SectionsAsTheEditorReadsThem)
{
    TTempFolder Dir;
    // The section names are written in another case than elsewhere, such as [termins] and [INIT],
    // and must still be found. The line without an equals sign is passed over and does not spoil
    // the lines after it.
    Dir.Write("Gravelin.ini",
              "[termins]\n"
              "FormMainActionBrushCaption=\n"          // empty: an empty caption
              "FormMainActionPenCaption=666\n"         // shown as it stands
              "sSaveFile=\n"                           // empty term: the default
              "sNoAffect=666\n"                        // 666: an empty text
              "this line is broken\n"
              "[ShortCuts]\n"
              "FormMainActionZoomInShortCut=Ctrl+Z\n"
              "FormMainActionCopyShortCut=Ctrl+Nothing\n"
              "FormMainActionCutShortCut=\n"
              "FormMainActionUnknownThingShortCut=Ctrl+Q\n"
              "[INIT]\n"
              "ActionMenuEdit=1\nActionUndoStep= 1 \nActionBrush=1\nActionPen=0\nActionEraser=yes\n"
              "[FileFormats]\nA=bmp\nB=JPG\nA=png\n"
              "[FilterFormats]\n2=*.psd\n1=*.xpm\n"
              "[FilterNames]\nx=Layered\ny=Pixmaps\n"
              "[HELP TOPICS]\nContents=  editor page.htm ; Contents ; more\n");
    Dir.Write("editor page.htm", "<html></html>");
    const TEditorSettings S(Dir.File("Gravelin.ini"));
    ASSERT_EQ(S.State(), TEditorSettings::stLoaded);
    EXPECT_TRUE(S.Problem().isEmpty());

    EXPECT_EQ(S.ActionText("ActionBrush", "Caption", "Brush"), "");
    EXPECT_EQ(S.ActionText("ActionPen", "Caption", "Pen"), "666");
    // A key that is absent gives the caller's default, unlike a caption that is present but empty,
    // which stays empty.
    EXPECT_EQ(S.ActionText("ActionPen", "Hint", "Pen hint"), "Pen hint");
    EXPECT_EQ(S.Term("Save changes to the file before closing?", "sSaveFile"),
              "Save changes to the file before closing?");
    EXPECT_EQ(S.Term("Could not perform", "sNoAffect"), "");

    QKeyCombination Key;
    // The action name is wrapped before the lookup: ActionZoomIn is read from the key
    // FormMainActionZoomInShortCut.
    ASSERT_TRUE(S.ActionShortCut("ActionZoomIn", Key));
    EXPECT_EQ(Key, QKeyCombination(Qt::ControlModifier, Qt::Key_Z));
    ASSERT_TRUE(S.ActionShortCut("ActionCopy", Key)); // given, but names no key: the action loses it
    EXPECT_FALSE(IsShortCut(Key));
    // An empty entry counts the same as an absent one: both return false. To take a shortcut away,
    // the file has to hold a text that names no key.
    EXPECT_FALSE(S.ActionShortCut("ActionCut", Key));
    EXPECT_FALSE(S.ActionShortCut("ActionPaste", Key));

    // Once [Init] exists, a command is shown if its value is 1, with spaces around it allowed. The
    // values 0 and yes hide it, and so does a missing entry, as for ActionRedoStep.
    EXPECT_TRUE(S.ActionVisible("ActionMenuEdit"));
    EXPECT_TRUE(S.ActionVisible("ActionUndoStep"));
    EXPECT_TRUE(S.ActionVisible("ActionBrush"));
    EXPECT_FALSE(S.ActionVisible("ActionPen"));
    EXPECT_FALSE(S.ActionVisible("ActionEraser"));
    EXPECT_FALSE(S.ActionVisible("ActionRedoStep"));

    // The first of duplicate keys wins; upper case stays as written.
    EXPECT_EQ(S.FileFormats(), QStringList({".bmp", ".JPG"}));
    // The values come in the order of the file and not sorted by key: 2 stands before 1. Formats
    // and names can therefore be matched by position.
    EXPECT_EQ(S.SectionValues("FilterFormats"), QStringList({"*.psd", "*.xpm"}));
    EXPECT_EQ(S.SectionValues("FilterNames"), QStringList({"Layered", "Pixmaps"}));
    // The value ends at the first semicolon and is trimmed, while the space inside "editor
    // page.htm" stays. The result is joined to the folder passed in.
    EXPECT_EQ(S.HelpFile("Contents", Dir.Path()), Dir.File("editor page.htm"));
    // A topic the file does not list gives a path ending in NotFound, whereas a missing settings
    // file gives an empty text. Callers have to handle both.
    EXPECT_EQ(S.HelpFile("Other", Dir.Path()), Dir.File("NotFound"));

    // A zero byte inside the page name makes the topic give an empty path, not a name cut short to
    // "page". The explicit length below carries that byte into the file.
    const char Raw[] = "[Init]\n[HELP TOPICS]\nContents=page\x00.htm\n";
    Dir.Write("Nul.ini", QByteArray(Raw, sizeof(Raw) - 1));
    EXPECT_TRUE(TEditorSettings(Dir.File("Nul.ini")).HelpFile("Contents", Dir.Path()).isEmpty());
}

TEST(EditorSettings, EveryTermKeepsItsBuiltInTextWhenAbsent)
{
    TTempFolder Dir;
    Dir.Write("Gravelin.ini", "[Init]\n[Termins]\nsBrush=Pinsel\n");
    const TEditorSettings S(Dir.File("Gravelin.ini"));
    TCoreTexts Texts;
    Texts.Load(S.Ini());
    const QStringList Keys = TCoreTexts::Keys();
    // The lower bound keeps the loop below from passing on an empty or badly shortened key list.
    EXPECT_GE(Keys.size(), 100);
    for (const QString &Key : Keys) {
        EXPECT_FALSE(TCoreTexts::BuiltIn(Key).isEmpty()) << qPrintable(Key);
        // sBrush is the one key the file translates, so it is left out here and checked by itself
        // after the loop.
        if (Key != "sBrush") {
            EXPECT_EQ(Texts.Term(Key), TCoreTexts::BuiltIn(Key)) << qPrintable(Key);
        }
    }
    EXPECT_EQ(Texts.Term("sBrush"), "Pinsel");
    // Built-in texts are compared letter for letter, including the two spaces here. A key may also
    // serve as its own text, as the next check shows.
    EXPECT_EQ(TCoreTexts::BuiltIn("sUnderlayFilter"), "Underlay  Filter");
    EXPECT_EQ(TCoreTexts::BuiltIn("Filter Min"), "Filter Min");
}

// Ties the shipped settings file to the tables in the code. A term or command added to the code
// without its entry in the file fails here, with its name in the message.
TEST(EditorSettings, ShippedFileHoldsEveryKeyTheEditorReads)
{
    const TEditorSettings S(ShippedSettings());
    // This has to stop the test on failure, because Ini() is null when the file is missing and the
    // next line dereferences it.
    ASSERT_EQ(S.State(), TEditorSettings::stLoaded) << qPrintable(S.Problem());
    const TIniFile &Ini = *S.Ini();
    for (const QString &Key : TCoreTexts::Keys())
        EXPECT_FALSE(Ini.ReadString("Termins", Key).isEmpty()) << qPrintable(Key);
    for (const TEditorActionDef &A : EditorActions()) {
        const QString Name = QLatin1String(A.Name);
        // The entry has to exist but may be empty, since an empty caption is a valid setting.
        EXPECT_TRUE(Ini.ValueExists("Termins", "FormMain" + Name + "Caption")) << A.Name;
        EXPECT_TRUE(Ini.ValueExists("Termins", "FormMain" + Name + "Hint")) << A.Name;
        // The file has an [Init] section, so a command left out of it would be hidden.
        EXPECT_TRUE(S.ActionVisible(Name)) << A.Name;
        QKeyCombination Key;
        // An empty text in the table means that the command has no shortcut, and then the file
        // must not give it one. Otherwise both must name the same key.
        if (*A.ShortCut) {
            ASSERT_TRUE(S.ActionShortCut(Name, Key)) << A.Name;
            EXPECT_EQ(Key, TextToShortCut(A.ShortCut)) << A.Name;
        } else {
            EXPECT_FALSE(S.ActionShortCut(Name, Key)) << A.Name;
        }
    }
    // These controls are looked up by their bare names, without the FormMain prefix that the
    // action keys have.
    for (const char *Control : {"Label3", "Label4", "Label5", "Label2", "Label6", "Label7", "Label8", "Label15",
                                "Label17", "Label16", "Label12", "Label13", "Label18", "Label20", "Label9",
                                "CheckBoxGeomFromCenter", "Label10", "ComboBoxGeomStyle0", "ComboBoxGeomStyle1",
                                "LabelGeomWidth", "LabelGeomHeight", "ButtonSelNew", "ButtonSelAdd", "ButtonSelSub",
                                "ButtonSelIntersect", "Label1", "Label11", "CheckBoxSelFromCenter", "Label19",
                                "Label22", "CheckBoxLayerVisible", "ToolButton1", "ToolButton5", "ToolButton59",
                                "ToolButton64", "ShapeForeground", "ShapeBackGround", "Image1", "ButtonPrevNext",
                                "Caption"})
        EXPECT_FALSE(Ini.ReadString("Termins", Control).isEmpty()) << Control;
    EXPECT_TRUE(S.FileFormats().contains(".jpg"));
    // Formats and names are paired by position, so one entry too few would put the wrong name on
    // the types after it.
    EXPECT_EQ(S.SectionValues("FilterFormats").size(), S.SectionValues("FilterNames").size());
    EXPECT_EQ(S.SectionValues("ComboboxFileNames").size(), 9);
    EXPECT_EQ(S.SectionValues("ComboBoxFileExt").size(), 3);
    // cleanPath drops a slash at the end, so it is put back before the folder is joined with the
    // page name.
    const QString HelpFolder = QDir::cleanPath(QStringLiteral(TESSARO_TEST_SOURCE_DIR "/../../data/help")) + "/";
    EXPECT_TRUE(QFileInfo::exists(S.HelpFile("Contents", HelpFolder)));
}
