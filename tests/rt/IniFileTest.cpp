/*
 * Tests reading and editing of ini files through TIniFile, mostly by writing exact bytes into a
 * temporary folder, making a few calls and comparing the bytes afterwards. Lookups ignore case and
 * use the first match, while edits change single lines and leave comments, duplicates, line
 * endings and encoding as they were. Unless automatic flushing is switched off, a write reaches
 * the disk within the call, so tests can inspect the file while the object still exists. Results
 * are often read again through a second object, which shows that they come from the disk and not
 * from memory.
 */
#include "platform/rt/IniFile.h"
#include "platform/rt/TextCodec.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

namespace {

// Holds one of each awkward case: a key repeated in other case, blanks around a name and value, a
// line without "=", section names that differ only in "\" and "#", and a second [main_info].
// Several tests depend on these exact bytes, so a changed line alters their expected results too.
const QByteArray Sample =
    "; comment at the top\r\n"
    "[Main_Info]\r\n"
    "Unit=2\r\n"
    "  Name = Birthday cards  \r\n"
    "unit=99\r\n"
    "Quoted=\"a b\"\r\n"
    "no equals sign here\r\n"
    "\r\n"
    "[Cards\\Birthday]\r\n"
    "Folder=cards\\birthday\\\r\n"
    "[Cards#Birthday]\r\n"
    "Hash=yes\r\n"
    "[main_info]\r\n"
    "Unit=3\r\n"
    "Late=late\r\n";

struct TReadCase {
    const char *Section;
    const char *Key;
    const char *Expected;
};

TEST(IniFile, ReadsWithProfileSemantics)
{
    TTempFolder dir;
    dir.Write("a.ini", Sample);
    TIniFile ini(dir.File("a.ini"));
    const TReadCase cases[] = {
        {"main_info", "unit", "2"},                 // names ignore case, first duplicate wins
        {"MAIN_INFO", "NAME", "Birthday cards"},    // blanks around key and value trimmed
        {"Main_Info", "Quoted", "\"a b\""},         // quotes kept as written
        {"Main_Info", "Late", "default"},           // a repeated section is not merged
        {"Main_Info", "no equals sign here", "default"},
        {"cards\\birthday", "folder", "cards\\birthday\\"},
        {"CARDS#BIRTHDAY", "Hash", "yes"},
        {"Cards", "Folder", "default"},
        {"missing", "Unit", "default"},
    };
    // The default is a word that no value in the sample uses, so getting it back means the entry
    // was not found.
    for (const TReadCase &c : cases)
        EXPECT_EQ(ini.ReadString(c.Section, c.Key, "default"), QString::fromUtf8(c.Expected))
            << c.Section << "/" << c.Key;
}

TEST(IniFile, EnumeratesInFileOrder)
{
    TTempFolder dir;
    dir.Write("a.ini", Sample);
    TIniFile ini(dir.File("a.ini"));
    QStringList list;
    ini.ReadSections(list);
    // The second [main_info] adds no entry of its own; the name is listed once, in the spelling of
    // its first header.
    EXPECT_EQ(list, QStringList({"Main_Info", "Cards\\Birthday", "Cards#Birthday"}));
    ini.ReadSection("main_info", list);
    // The repeated "unit" is left out, and so is "Late", because enumeration stops at the end of
    // the first [Main_Info] just as lookups do.
    EXPECT_EQ(list, QStringList({"Unit", "Name", "Quoted"}));
    ini.ReadSectionValues("main_info", list);
    EXPECT_EQ(list, QStringList({"Unit=2", "Name=Birthday cards", "Quoted=\"a b\""}));
    EXPECT_TRUE(ini.SectionExists("cards#birthday"));
    EXPECT_TRUE(ini.ValueExists("MAIN_info", "QUOTED"));
    EXPECT_FALSE(ini.ValueExists("main_info", "Late"));
}

TEST(IniFile, NumbersAndBooleans)
{
    TTempFolder dir;
    dir.Write("n.ini", "[n]\nplain=42\nlead=12abc\nneg= -7\nhex=0x1F\nword=abc\nempty=\nfloat=2.5\nbadfloat=2,5\nbig=99999999999\n");
    // Integers are read leniently: digits at the start are enough, so "12abc" gives 12, and 0x1F
    // is taken as hexadecimal 31. Text without leading digits, an empty value or a number too
    // large for int gives the default.
    TIniFile ini(dir.File("n.ini"));
    EXPECT_EQ(ini.ReadInteger("n", "plain", -1), 42);
    EXPECT_EQ(ini.ReadInteger("n", "lead", -1), 12);
    EXPECT_EQ(ini.ReadInteger("n", "neg", -1), -7);
    EXPECT_EQ(ini.ReadInteger("n", "hex", -1), 31);
    EXPECT_EQ(ini.ReadInteger("n", "word", -1), -1);
    EXPECT_EQ(ini.ReadInteger("n", "empty", -1), -1);
    EXPECT_EQ(ini.ReadInteger("n", "big", -1), -1);
    EXPECT_EQ(ini.ReadInteger("n", "missing", 5), 5);
    // A boolean goes by its number: 42 is not zero and so true, while "abc" is no number and
    // returns whichever default was passed.
    EXPECT_TRUE(ini.ReadBool("n", "plain", false));
    EXPECT_TRUE(ini.ReadBool("n", "word", true));
    EXPECT_FALSE(ini.ReadBool("n", "word", false));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("n", "float", 0), 2.5);
    // The decimal separator is a point, whatever the user's locale; "2,5" is refused as a whole
    // instead of being read as 2.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("n", "badfloat", -1), -1);
}

TEST(IniFile, WriteBackKeepsEverythingElse)
{
    TTempFolder dir;
    dir.Write("a.ini", Sample);
    {
        TIniFile ini(dir.File("a.ini"));
        ini.WriteString("MAIN_INFO", "UNIT", "5");          // first duplicate replaced, spelling kept
        ini.WriteString("cards\\birthday", "New", "x");      // appended inside the section
        ini.WriteInteger("Fresh", "Count", 3);               // new section at the end
    }
    QByteArray expected = Sample;
    // The replacement is case-sensitive and includes the line end, so it touches just the first
    // entry. "unit=99" and the "Unit=3" of the repeated section must come through unchanged.
    expected.replace("Unit=2\r\n", "Unit=5\r\n");
    expected.replace("Folder=cards\\birthday\\\r\n", "Folder=cards\\birthday\\\r\nNew=x\r\n");
    expected += "[Fresh]\r\nCount=3\r\n";
    EXPECT_EQ(dir.Read("a.ini"), expected);

    TIniFile again(dir.File("a.ini"));
    EXPECT_EQ(again.ReadInteger("main_info", "unit", 0), 5);
    EXPECT_EQ(again.ReadString("Cards\\Birthday", "new"), "x");
}

TEST(IniFile, DeleteAndEraseRemoveOnlyTheirLines)
{
    TTempFolder dir;
    dir.Write("a.ini", "; keep\n[a]\nx=1\n; inside a\ny=2\nx=dup\n[b]\nz=3\n[A]\nw=4\n");
    TIniFile ini(dir.File("a.ini"));
    // Both "x=1" and "x=dup" go. If only the first were removed, the duplicate would become the
    // first match and the key would seem to return with another value.
    ini.DeleteKey("A", "X");
    EXPECT_EQ(dir.Read("a.ini"), "; keep\n[a]\n; inside a\ny=2\n[b]\nz=3\n[A]\nw=4\n");
    EXPECT_FALSE(ini.ValueExists("a", "x"));
    // Removes the later [A] as well as [a], together with the comment inside. Leaving the repeat
    // would make it the first match, and SectionExists would still be true.
    ini.EraseSection("a");
    EXPECT_EQ(dir.Read("a.ini"), "; keep\n[b]\nz=3\n");
    EXPECT_FALSE(ini.SectionExists("a"));
}

TEST(IniFile, NewKeyGoesAfterLastEntryAndLineEndingsAreKept)
{
    TTempFolder dir;
    dir.Write("lf.ini", "[s]\na=1\n\n; trailing comment\n[t]\nb=2");  // no final line break
    TIniFile ini(dir.File("lf.ini"));
    // The new line follows "a=1" and not the blank line and comment below it, so a comment
    // standing before the next header keeps its place.
    ini.WriteString("s", "c", "3");
    // The last line has no break, so one must be added before "d=4"; otherwise both entries would
    // run together as "b=2d=4".
    ini.WriteString("t", "d", "4");
    EXPECT_EQ(dir.Read("lf.ini"), "[s]\na=1\nc=3\n\n; trailing comment\n[t]\nb=2\nd=4\n");
}

TEST(IniFile, MissingFileReadsEmptyAndWriteCreatesIt)
{
    TTempFolder dir;
    TIniFile ini(dir.File("new.ini"));
    EXPECT_EQ(ini.ReadString("s", "k", "def"), "def");
    QStringList sections;
    ini.ReadSections(sections);
    EXPECT_TRUE(sections.isEmpty());
    // A file that does not exist counts as empty, not as a load error. The difference matters for
    // writing: here the write succeeds, while OversizedFileIsNotReadNorReplaced expects it to be
    // refused.
    EXPECT_TRUE(ini.LoadError().isEmpty());
    ini.WriteBool("s", "k", true);
    EXPECT_EQ(dir.Read("new.ini"), "[s]\nk=1\n");
}

TEST(IniFile, EightBitTextIsDecodedAndKeptInItsCodePage)
{
    TTempFolder dir;
    // "Привет" in Windows-1251 and in UTF-8.
    dir.Write("cp.ini", "[\xCF\xF0\xE8]\nkey=\xCF\xF0\xE8\xE2\xE5\xF2\n");
    dir.Write("u8.ini", "\xEF\xBB\xBF[s]\nkey=\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n");
    TIniFile cp(dir.File("cp.ini"));
    TIniFile u8(dir.File("u8.ini"));
    // The lookup uses lower case and the header has a capital, so case must also be ignored for
    // Cyrillic letters, after decoding.
    EXPECT_EQ(cp.ReadString(QString::fromUtf8("при"), "key"), QString::fromUtf8("Привет"));
    EXPECT_EQ(u8.ReadString("s", "key"), QString::fromUtf8("Привет"));
    cp.WriteString(QString::fromUtf8("ПРИ"), "other", "1");
    EXPECT_EQ(dir.Read("cp.ini"), QByteArray("[\xCF\xF0\xE8]\nkey=\xCF\xF0\xE8\xE2\xE5\xF2\nother=1\n"));
    u8.WriteString("s", "other", "1");
    EXPECT_TRUE(dir.Read("u8.ini").startsWith("\xEF\xBB\xBF[s]"));  // the mark stays
}

TEST(IniFile, BrokenLinesGiveDefinedResults)
{
    TTempFolder dir;
    QByteArray bytes = "[s]\n";
    // The length is passed because the data begins with a zero byte, at which a plain C string
    // would end. The 16 counts every byte up to and including the line break.
    bytes += QByteArray("\x00\x01\xFF garbage ]]]\n", 16);
    bytes += "=no name\n[unclosed\n[]\n";
    bytes += "long=" + QByteArray(TIniFile::MaxLineLength + 10, 'x') + "\n";
    bytes += "after=ok\n";
    dir.Write("b.ini", bytes);
    TIniFile ini(dir.File("b.ini"));
    EXPECT_EQ(ini.ReadString("s", "long", "def"), "def");  // over-long: kept, not an entry
    EXPECT_EQ(ini.ReadString("", "after", "def"), "ok");    // "[]" is a section with an empty name
    EXPECT_EQ(ini.ReadString("s", "", "def"), "def");
    QStringList keys;
    ini.ReadSection("s", keys);
    EXPECT_TRUE(keys.isEmpty());
    ini.WriteString("s", "k", "v");  // write-back keeps the broken lines byte for byte
    QByteArray expected = bytes;
    // Offset 4 is the length of "[s]\n". The section has no valid entry to follow, so the new key
    // goes directly below its header.
    expected.insert(4, "k=v\n");
    EXPECT_EQ(dir.Read("b.ini"), expected);
}

// A value written into a Windows-1251 file: every other line keeps its bytes (0x98, which has
// no character, included) and the value is written in Windows-1251 when it fits; a value that
// does not fit turns the whole file into UTF-8, never a mix.
TEST(IniFile, WritingKeepsTheCodePageOfTheFile)
{
    const QByteArray original = "; \x98 \xEF\xF0\xE8\xEC\xE5\xF7\xE0\xED\xE8\xE5\r\n"   // "; ? примечание"
                                "[main_info]\r\n"
                                "caption=\xCA\xE0\xF0\xF2\xEE\xF7\xEA\xE8\r\n"            // Карточки
                                "quicktopic=0\r\n"
                                "odd=\x98\r\n";
    // The euro and numero signs exist in Windows-1251, as 0x88 and 0xB9, so the third value keeps
    // the file in that code page. The Japanese one has no place there, so its expected bytes are
    // the whole file converted to UTF-8, caption included.
    struct TCase {
        const char *Value;         // UTF-8
        QByteArray Expected;
        bool Utf8After;
    } cases[] = {
        {"1", QByteArray(original).replace("quicktopic=0", "quicktopic=1"), false},
        {"Открытки", QByteArray(original).replace("quicktopic=0", "quicktopic=\xCE\xF2\xEA\xF0\xFB\xF2\xEA\xE8"), false},
        {"€ и №", QByteArray(original).replace("quicktopic=0", "quicktopic=\x88 \xE8 \xB9"), false},
        {"日本", DecodeCp1251(original).replace("quicktopic=0", QString::fromUtf8("quicktopic=日本")).toUtf8(), true},
    };
    for (const TCase &c : cases) {
        TTempFolder dir;
        dir.Write("FrameParam.ini", original);
        TIniFile ini(dir.File("FrameParam.ini"));
        EXPECT_FALSE(ini.IsUtf8());
        ini.WriteString("main_info", "quicktopic", QString::fromUtf8(c.Value));
        EXPECT_EQ(dir.Read("FrameParam.ini"), c.Expected) << c.Value;
        EXPECT_EQ(ini.IsUtf8(), c.Utf8After) << c.Value;
        // A new object has to work out the encoding from the bytes alone, so this also checks that
        // the file just written is recognized for what it is.
        TIniFile again(dir.File("FrameParam.ini"));
        EXPECT_EQ(again.ReadString("main_info", "quicktopic"), QString::fromUtf8(c.Value));
        EXPECT_EQ(again.ReadString("main_info", "caption"), QString::fromUtf8("Карточки"));
    }

    // New keys and sections follow the same rule.
    TTempFolder dir;
    dir.Write("a.ini", original);
    TIniFile ini(dir.File("a.ini"));
    ini.WriteString(QString::fromUtf8("Открытки\\День"), QString::fromUtf8("ключ"), QString::fromUtf8("да"));
    // The added header and entry end in "\r\n" like the lines already in the file.
    EXPECT_EQ(dir.Read("a.ini"), original + "[\xCE\xF2\xEA\xF0\xFB\xF2\xEA\xE8\\\xC4\xE5\xED\xFC]\r\n"
                                            "\xEA\xEB\xFE\xF7=\xE4\xE0\r\n");
}

// Reading a section looks at each of its lines a bounded number of times, so a damaged file
// with tens of thousands of keys in one section reads in linear time.
TEST(IniFile, ReadingASectionIsOnePass)
{
    TTempFolder dir;
    constexpr int Keys = 40000;
    QByteArray bytes = "[other]\na=1\n[main_info]\n";
    for (int i = 0; i < Keys; ++i)
        bytes += "key" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\n";
    // Repeats a key in other case, so the reader has to detect duplicates among all 40000 names. A
    // result of exactly Keys lines shows that this one was dropped.
    bytes += "KEY7=duplicate\n[last]\nz=1\n";
    dir.Write("FrameParam.ini", bytes);
    TIniFile ini(dir.File("FrameParam.ini"));
    const quint64 before = ini.LinesExamined();
    QStringList lines;
    ini.ReadSectionValues("main_info", lines);
    ASSERT_EQ(lines.size(), Keys);
    EXPECT_EQ(lines[7], "key7=7");
    EXPECT_EQ(lines.last(), "key39999=39999");
    QStringList keys;
    ini.ReadSection("MAIN_INFO", keys);
    EXPECT_EQ(keys.size(), Keys);
    // Two reads may examine 4 * 40010 = 160040 lines together, about two looks per line for each
    // read. Searching the section again for every key would need hundreds of millions. Counting
    // lines instead of time keeps the result independent of the machine's speed.
    EXPECT_LT(ini.LinesExamined() - before, quint64(4 * (Keys + 10)));
}

TEST(IniFile, OversizedFileIsNotReadNorReplaced)
{
    TTempFolder dir;
    QFile f(dir.File("huge.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[s]\nk=v\n");
    // The valid entry stays at the start of the file, so getting "def" below shows that the
    // contents were not loaded, not that the key was absent.
    ASSERT_TRUE(f.resize(TIniFile::MaxFileSize + 1));  // sparse, no disk used
    f.close();
    TIniFile ini(dir.File("huge.ini"));
    EXPECT_EQ(ini.ReadString("s", "k", "def"), "def");
    EXPECT_FALSE(ini.LoadError().isEmpty());
    // Nothing was loaded, so saving would replace the user's file with a single entry. The write
    // has to fail, and the size check after it confirms that the file was left alone.
    EXPECT_THROW(ini.WriteString("s", "k", "x"), EIniWriteError);
    EXPECT_EQ(QFileInfo(dir.File("huge.ini")).size(), TIniFile::MaxFileSize + 1);
}

TEST(IniFile, ValuesCannotInjectLines)
{
    TTempFolder dir;
    TIniFile ini(dir.File("i.ini"));
    ini.WriteString("s", "k", "a\r\n[evil]\nx=1");
    TIniFile again(dir.File("i.ini"));
    EXPECT_FALSE(again.SectionExists("evil"));
    // "\r" and "\n" each become one blank, hence two blanks after "a" and one before "x=1". The
    // value stays on its own line and no header can start inside it.
    EXPECT_EQ(again.ReadString("s", "k"), "a  [evil] x=1");
}

TEST(IniFile, SeesChangesMadeByAnotherObject)
{
    TTempFolder dir;
    TIniFile a(dir.File("s.ini"));
    TIniFile b(dir.File("s.ini"));
    a.WriteString("s", "one", "1");
    b.WriteString("s", "two", "2");  // b re-reads first, so a's entry survives
    // Object a was created before b wrote and is not reopened, so reads must notice a change on
    // disk as well.
    EXPECT_EQ(a.ReadString("s", "two"), "2");
    EXPECT_EQ(b.ReadString("s", "one"), "1");
}

TEST(IniFile, BatchedWritesAndFailedUpdate)
{
    TTempFolder dir;
    dir.Write("s.ini", "[s]\nold=1\n");
    TIniFile ini(dir.File("s.ini"));
    ini.SetAutoFlush(false);
    ini.WriteString("s", "k", "v");
    // With automatic flushing off the change lives only in memory, and Modified() reports it until
    // UpdateFile() writes it out.
    EXPECT_EQ(dir.Read("s.ini"), "[s]\nold=1\n");
    EXPECT_TRUE(ini.Modified());
    ini.UpdateFile();
    EXPECT_EQ(dir.Read("s.ini"), "[s]\nold=1\nk=v\n");

    // A file whose folder is a regular file cannot be written: the error is observable.
    dir.Write("notafolder", "x");
    TIniFile bad(dir.File("notafolder/x.ini"));
    EXPECT_THROW(bad.WriteString("s", "k", "v"), EIniWriteError);
}

} // namespace

namespace {

// Random files of ini-like lines: adding a key and deleting it again must give back the very
// bytes of the file, whatever else it holds.
TEST(IniFile, AddingAndDeletingAKeyRestoresTheFileExactly)
{
    const char *pieces[] = {"[", "]", "=", ";", " ", "\t", "\r", "a", "B", "key", "Sec", "#", "\\", "x=y", "\xD0\x96"};
    // The fixed seed gives the same 200 files on every run, so a failing round can be reproduced
    // from its number.
    quint32 seed = 12345;
    auto next = [&seed](quint32 n) {
        // Unsigned arithmetic wraps modulo 2^32, which the language defines. The shift drops the
        // low bits, which repeat after short periods in such a generator. The result lies in 0 to
        // n - 1, and n must not be zero.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    TTempFolder dir;
    for (int round = 0; round < 200; ++round) {
        QByteArray bytes;
        const quint32 lines = next(12);
        for (quint32 l = 0; l < lines; ++l) {
            const quint32 n = next(6);
            for (quint32 k = 0; k < n; ++k)
                bytes += pieces[next(std::size(pieces))];
            // Line ends are mixed within one file, so an edit that normalized them would show up.
            // Each line gets one, since adding a key behind an unterminated line also changes that
            // line.
            bytes += next(2) ? "\r\n" : "\n";
        }
        dir.Write("r.ini", bytes);
        TIniFile ini(dir.File("r.ini"));
        QStringList sections;
        ini.ReadSections(sections);
        const QString section = sections.isEmpty() ? QStringLiteral("Sec") : sections[int(next(sections.size()))];
        const bool hadSection = ini.SectionExists(section);
        // No piece contains a "z", so this key cannot exist beforehand; otherwise the deletion
        // below would also remove a line of the original file.
        ini.WriteString(section, "zzAdded", "1");
        ASSERT_EQ(ini.ReadString(section, "zzAdded"), "1") << bytes.toStdString();
        ini.DeleteKey(section, "zzAdded");
        // Deleting the last key leaves the header behind. If the write had to create the section,
        // it must be erased too before the bytes can match.
        if (!hadSection)
            ini.EraseSection(section);
        ASSERT_EQ(dir.Read("r.ini"), bytes) << "round " << round;
    }
}

} // namespace
