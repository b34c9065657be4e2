// The language store, the ini file with write-error modes and the text-list reader.
#include "foundation/state/IniApp.h"
#include "foundation/state/IniFileEx.h"
#include "foundation/state/TextLists.h"
#include "platform/rt/DialogService.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace {

// Message 0 is an empty placeholder, so the text of mess1 lands at index 1. Captions have no such
// entry and start at 0.
struct TLists {
    QStringList Messages{QString()};
    QStringList Captions;
};

TLists Parse(const QStringList &lines)
{
    TLists lists;
    ParseTextListLines(lines, lists.Messages, lists.Captions);
    return lists;
}

TEST(LangTextLists, Grammar)
{
    // Blanks and commas before an entry or its text are dropped, and the text ends at a semicolon
    // or at the end of the line. The keyword may be longer, as in MESSAGE2, and its case does not
    // matter. A line that holds both keywords feeds both lists: mess3 gives the message "caption
    // inside: both" and the caption "both".
    const TLists lists = Parse({
        QStringLiteral("; a comment mess0: not counted;"),
        QStringLiteral("  ,mess1: Hello ; and more words"),
        QStringLiteral("mess without colon"),
        QStringLiteral("MESSAGE2: Second;"),
        QStringLiteral("caption0: A:B;"),
        QStringLiteral("mess3: caption inside: both;"),
        QStringLiteral(""),
        QStringLiteral("me"),
        QStringLiteral("[formformeditor]"),
        QStringLiteral("MenuFile=File"),
        QStringLiteral("Caption1:   ,Last  "),
    });
    EXPECT_EQ(lists.Messages, (QStringList{QString(), QStringLiteral("Hello"), QStringLiteral("Second"),
                                           QStringLiteral("caption inside: both")}));
    // Captions are stored in order of arrival, whatever their number: caption1 ends up at index 2.
    EXPECT_EQ(lists.Captions, (QStringList{QStringLiteral("A:B"), QStringLiteral("both"), QStringLiteral("Last")}));
}

TEST(LangTextLists, DamagedFileGivesWhatCouldBeRead)
{
    TTempFolder dir;
    QByteArray bytes = "mess1: one;\n";
    // Over-long: cut short, but it keeps its number, so every later message keeps its own.
    bytes += "mess2: " + QByteArray(MaxTextListLine + 10, 'x') + ";\n";
    // The length is given because the text begins with a zero byte, which would otherwise end it
    // at once.
    bytes += QByteArray("\x00\xff\xfe garbage\r\n", 13);
    bytes += "mess3: \xcf\xf0\xe8\xe2\xe5\xf2;\r\n";  // Windows-1251 text
    bytes += "caption0: end";                       // no line break at the end
    dir.Write(QStringLiteral("lang.int"), bytes);

    QStringList messages, captions;
    EXPECT_TRUE(ReadTextLists(dir.File(QStringLiteral("lang.int")), messages, captions));
    // ASSERT, because the lines below index into the list.
    ASSERT_EQ(messages.size(), 4);
    EXPECT_EQ(messages[1], QStringLiteral("one"));
    // The limit counts the whole line, so the seven characters of "mess2: " are taken off what is
    // left for the text.
    EXPECT_EQ(messages[2], QString(MaxTextListLine - 7, u'x'));
    EXPECT_EQ(messages[3], QString::fromUtf8("Привет"));
    EXPECT_EQ(captions, QStringList{QStringLiteral("end")});

    // A failed read must also clear what the earlier one left, back to the single empty
    // placeholder.
    EXPECT_FALSE(ReadTextLists(dir.File(QStringLiteral("missing.int")), messages, captions));
    EXPECT_EQ(messages, QStringList{QString()});
    EXPECT_TRUE(captions.isEmpty());
}

// The language store is shared by the whole process, so it is emptied before and after a test.
// Otherwise tables from an earlier test would shift the start indexes expected here.
class LangStoreTest : public ::testing::Test {
protected:
    void SetUp() override { LangFree(); }
    void TearDown() override { LangFree(); }
};

const TLangTableRow FirstTable[] = {{"One", "First default"}, {"Two", "Second default"}};
const TLangTableRow SecondTable[] = {{"Alpha", "A"}, {"Beta", "B"}, {"Gamma", "G"}};

TEST_F(LangStoreTest, FileValuesReplaceDefaultsOfPresentSections)
{
    // Registering returns the index of the table's first row. The first table takes 0 and 1, so
    // the second starts at 2, and a text is found at start plus row.
    const int first = LangRegister(FirstTable, 2, QStringLiteral("first"));
    const int second = LangRegister(SecondTable, 3, QStringLiteral("second"));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(LangGetString(first + 1), QStringLiteral("Second default"));  // no file yet

    TTempFolder dir;
    dir.Write(QStringLiteral("lang.int"), "mess1: x;\n[FIRST]\none=Erste\n\n[second]\nbeta=\ngarbage line\n");
    LangOpenFile(dir.File(QStringLiteral("lang.int")));
    EXPECT_EQ(LangGetString(first), QStringLiteral("Erste"));           // section and key case-insensitive
    EXPECT_EQ(LangGetString(first + 1), QStringLiteral("Second default"));  // identifier missing
    // An identifier that is present with no value overrides its default, while a missing
    // identifier keeps it.
    EXPECT_EQ(LangGetString(second + 1), QString());                    // empty value in the file
    EXPECT_EQ(LangGetString(second + 2), QStringLiteral("G"));
    EXPECT_EQ(LangGetString(99), QString());                            // outside the store
    EXPECT_EQ(LangGetString(-1), QString());
}

TEST_F(LangStoreTest, MissingSectionGivesEveryDefault)
{
    const int base = LangRegister(SecondTable, 3, QStringLiteral("second"));
    TTempFolder dir;
    // The identifier Alpha does occur, but under another section, so its value must not be picked
    // up.
    dir.Write(QStringLiteral("lang.int"), "[other]\nAlpha=no\n");
    LangOpenFile(dir.File(QStringLiteral("lang.int")));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(LangGetString(base + row), QString::fromUtf8(SecondTable[row].Default));
}

TEST_F(LangStoreTest, MissingFileIsWrittenWithTheDefaults)
{
    LangRegister(FirstTable, 2, QStringLiteral("first"));
    LangRegister(SecondTable, 3, QStringLiteral("second"));
    TTempFolder dir;
    const QString path = dir.File(QStringLiteral("new.int"));
    // Opening a path that does not exist creates the file from the registered tables, so both must
    // be registered before this call.
    LangOpenFile(path);
    const TIniFile written(path);
    QStringList sections;
    written.ReadSections(sections);
    EXPECT_EQ(sections, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(written.ReadString(QStringLiteral("second"), QStringLiteral("Gamma")), QStringLiteral("G"));
    // Lookups must still answer with an empty text once the store is gone.
    LangFree();
    EXPECT_EQ(LangStore(), nullptr);
    EXPECT_EQ(LangGetString(0), QString());
}

TEST_F(LangStoreTest, WriteErrorModes)
{
    // SetUp has just emptied the store, so these texts are registered after it and before the
    // message is compared below.
    RegisterIniFileExTexts();
    TTempFolder dir;
    // A folder where the file should be: it can be neither read nor replaced.
    QDir().mkpath(dir.File(QStringLiteral("blocked.ini")));
    const QString path = dir.File(QStringLiteral("blocked.ini"));

    TIniFileEx propagate(path, iwePropagate);
    EXPECT_THROW(propagate.WriteString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v")), EIniWriteError);
    EXPECT_THROW(propagate.EraseSection(QStringLiteral("s")), EIniWriteError);

    TScriptedDialogService dialogs;
    TDialogServiceScope scope(dialogs);
    {
        TIniFileEx shown(path, iweShowMessage);
        // The answer is queued before the write, because the dialog is raised inside that call.
        dialogs.QueueAnswer(IDOK);
        EXPECT_NO_THROW(shown.WriteString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v")));
        ASSERT_EQ(dialogs.Questions().size(), 1u);
        EXPECT_EQ(dialogs.Questions()[0].Text, QString::fromUtf8("Параметры не могут быть сохранены! ") + path);
        EXPECT_EQ(dialogs.Questions()[0].Title, QString());
    }   // the failed change is not reported a second time when the file object goes
    EXPECT_EQ(dialogs.Questions().size(), 1u);

    // In this mode a failure neither throws nor asks, so the count of questions stays at one.
    TIniFileEx silent(path, iweIgnore);
    EXPECT_NO_THROW(silent.WriteString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_NO_THROW(silent.EraseSection(QStringLiteral("s")));
    EXPECT_EQ(dialogs.Questions().size(), 1u);
}

TEST_F(LangStoreTest, WritesThatWorkReachTheFile)
{
    TTempFolder dir;
    dir.Write(QStringLiteral("opt.ini"), "; keep me\n[main_info]\nunit=1\n");
    {
        // The block ends the object's life before the file is read back.
        TIniFileEx ini(dir.File(QStringLiteral("opt.ini")), iweIgnore);
        ini.WriteString(QStringLiteral("MAIN_INFO"), QStringLiteral("unit"), QStringLiteral("3"));
    }
    // The value is replaced in place: the comment survives, and the section keeps the file's
    // spelling although it was addressed in capitals.
    EXPECT_EQ(dir.Read(QStringLiteral("opt.ini")), QByteArray("; keep me\n[main_info]\nunit=3\n"));
}

} // namespace
