/*
 * Pins down the exact results of the string list and of the path, mask and folder functions. The
 * list tests follow one list through successive edits, so each expected index depends on the calls
 * before it. The path tests run mostly on tables of input and result, and those that look up, list
 * or delete files work on real entries in a temporary folder. Throughout, names are compared
 * without regard to case unless a list is told otherwise.
 */
#include "platform/rt/Paths.h"
#include "platform/rt/StringList.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace {

TEST(StringList, UnsortedNameValueAndObjects)
{
    TStringList list;
    int tag = 0;
    list.Add("Width=10");
    list.AddObject("name=a=b", &tag);
    list.Add("plain");
    // Inserting in front moves the others down by one, giving first, Width=10, name=a=b, plain at
    // indexes 0 to 3.
    list.Insert(0, "first");
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.IndexOf("PLAIN"), 3);
    EXPECT_EQ(list.Names(1), "Width");
    // A line without '=' has an empty name, not its whole text.
    EXPECT_EQ(list.Names(3), "");
    EXPECT_EQ(list.Values("NAME"), "a=b");        // the first '=' splits
    // The object was added at index 1 and has moved along with its line.
    EXPECT_EQ(list.Objects(2), &tag);
    EXPECT_EQ(list.IndexOfObject(&tag), 2);
    // The name is found without regard to case, but the whole line is rewritten with the name as
    // given, so Width becomes width.
    list.SetValues("width", "20");
    EXPECT_EQ(list.Strings(1), "width=20");
    // An unknown name is appended as a new line.
    list.SetValues("new", "x");
    EXPECT_EQ(list.Strings(4), "new=x");
    list.SetValues("new", "");                    // an empty value deletes the line
    EXPECT_EQ(list.Count(), 4);
    list.Delete(0);
    EXPECT_EQ(list.Strings(0), "width=20");
    // Three lines are left after the two deletions, so 4, -1 and 5 all lie outside the list and
    // throw instead of being clipped.
    EXPECT_THROW(list.Strings(4), EStringListError);
    EXPECT_THROW(list.Delete(-1), EStringListError);
    EXPECT_THROW(list.Insert(5, "x"), EStringListError);
}

TEST(StringList, SortedWithDuplicatesRules)
{
    TStringList list;
    list.SetSorted(true);
    // Under the starting rule a duplicate is dropped silently and the first spelling stays, so
    // "apple" does not replace "Apple".
    for (const char *s : {"pear", "Apple", "fig", "apple"})
        list.Add(s);
    EXPECT_EQ(list.ToQStringList(), QStringList({"Apple", "fig", "pear"}));  // dupIgnore, case-insensitive
    int index = -1;
    EXPECT_TRUE(list.Find("FIG", index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(list.Find("grape", index));
    // When nothing is found, index is the place where the text would go: "grape" belongs between
    // "fig" at 1 and "pear" at 2.
    EXPECT_EQ(index, 2);
    EXPECT_EQ(list.IndexOf("PEAR"), 2);
    // A sorted list chooses the position itself. A position from the caller could break the order
    // that Find depends on.
    EXPECT_THROW(list.Insert(0, "x"), EStringListError);

    list.SetDuplicates(dupError);
    EXPECT_THROW(list.Add("APPLE"), EStringListError);
    list.SetDuplicates(dupAccept);
    list.Add("apple");
    // Three lines plus the accepted duplicate; the Add that threw left nothing behind.
    EXPECT_EQ(list.Count(), 4);

    TStringList sensitive;
    // Set before anything is added, so that "b" and "B" count as different and the ignoring of
    // duplicates keeps both.
    sensitive.SetCaseSensitive(true);
    sensitive.SetSorted(true);
    sensitive.Add("b");
    sensitive.Add("B");
    sensitive.Add("a");
    EXPECT_EQ(sensitive.Count(), 3);
    EXPECT_EQ(sensitive.IndexOf("A"), -1);
}

TEST(StringList, TextAndCommaText)
{
    TStringList list;
    // All three line endings are mixed here, and a carriage return followed by a line feed counts
    // as one break.
    list.SetText("one\r\ntwo\nthree\rfour\n");
    EXPECT_EQ(list.ToQStringList(), QStringList({"one", "two", "three", "four"}));
    // Text ends every line with a line feed, the last one included.
    EXPECT_EQ(list.Text(), "one\ntwo\nthree\nfour\n");
    list.SetText("a\n\nb");
    // The empty line in the middle is kept, and the last line counts without a line end.
    EXPECT_EQ(list.Count(), 3);

    list.Clear();
    for (const char *s : {"plain", "with blank", "say \"hi\"", "a,b", ""})
        list.Add(s);
    // Items with a blank, a quote or a comma are put in quotes, and quotes inside are doubled. The
    // empty last item is written as nothing, which leaves the comma at the end.
    EXPECT_EQ(list.CommaText(), "plain,\"with blank\",\"say \"\"hi\"\"\",\"a,b\",");
    TStringList back;
    // Reading back must turn that final comma into an empty fifth item, or the round trip would
    // lose a line.
    back.SetCommaText(list.CommaText());
    EXPECT_EQ(back.ToQStringList(), list.ToQStringList());
    // Blanks around a comma belong to that one separator, so "b, c ," gives no empty items.
    back.SetCommaText("a b, c ,\"d e\"");  // blanks split outside quotes
    EXPECT_EQ(back.ToQStringList(), QStringList({"a", "b", "c", "d e"}));
    // The last argument makes the delimiter strict: only ';' splits, and the blank in "a b" stays.
    back.SetDelimitedText("a b;c", u';', u'"', true);
    EXPECT_EQ(back.ToQStringList(), QStringList({"a b", "c"}));
}

TEST(StringList, FilesAreEightBitTextInAndUtf8Out)
{
    TTempFolder dir;
    // The first line holds three single-byte letters. They are read as Cyrillic and saved as two
    // bytes each in UTF-8.
    dir.Write("cp.txt", "\xCF\xF0\xE8\r\nline2");
    TStringList list;
    ASSERT_TRUE(list.LoadFromFile(dir.File("cp.txt")));
    EXPECT_EQ(list.ToQStringList(), QStringList({QString::fromUtf8("При"), "line2"}));
    ASSERT_TRUE(list.SaveToFile(dir.File("out.txt")));
    EXPECT_EQ(dir.Read("out.txt"), "\xD0\x9F\xD1\x80\xD0\xB8\nline2\n");
    // A failed load also empties the list, so the two lines read earlier are gone.
    EXPECT_FALSE(list.LoadFromFile(dir.File("missing.txt")));
    EXPECT_EQ(list.Count(), 0);
}

TEST(Paths, BoundaryConversionAndParts)
{
    // Backslashes become slashes, while a path with a drive letter or a server name has no
    // counterpart here and becomes empty.
    const struct { QString In, Out; } conversions[] = {
        {"cards\\birthday\\", "cards/birthday/"},
        {"plain/name.qvf", "plain/name.qvf"},
        {"c:\\temp\\lumendrax\\", ""},
        {"D:file", ""},
        {"\\\\server\\share", ""},
        {"", ""},
    };
    for (const auto &c : conversions)
        EXPECT_EQ(PathFromIni(c.In), c.Out) << c.In.toStdString();

    EXPECT_EQ(IncludeTrailingSlash("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingSlash("/a/"), "/a/");
    EXPECT_EQ(ExcludeTrailingSlash("/a/"), "/a");
    // The root keeps its slash, as removing it would leave an empty path.
    EXPECT_EQ(ExcludeTrailingSlash("/"), "/");
    EXPECT_EQ(ExtractFileName("/x/y/card.qvf"), "card.qvf");
    EXPECT_EQ(ExtractFilePath("/x/y/card.qvf"), "/x/y/");
    EXPECT_EQ(ExtractFileDir("/x/y/card.qvf"), "/x/y");
    EXPECT_EQ(ExtractFileDir("/card.qvf"), "/");
    EXPECT_EQ(ExtractFileExt("/x/y/card.tar.gz"), ".gz");
    // The dot belongs to the folder, so the file has no extension. ChangeFileExt follows the same
    // rule and appends instead of cutting the folder name.
    EXPECT_EQ(ExtractFileExt("/x.d/card"), "");
    EXPECT_EQ(ChangeFileExt("/x.d/card", ".bak"), "/x.d/card.bak");
    EXPECT_EQ(ChangeFileExt("/x/card.qvf", ".jpg"), "/x/card.jpg");
    EXPECT_EQ(ChangeFileExt("/x/card.qvf", ""), "/x/card");
}

TEST(Paths, PlainFileNamesNameOneFolderEntryOnly)
{
    // Dots are harmless inside a longer name; only the exact names "." and ".." are refused below.
    for (const QString &ok : QStringList{"card.jpg", "Birthday Club.pdb", "..hidden", "a..b"})
        EXPECT_TRUE(IsPlainFileName(ok)) << ok.toStdString();
    // Backslashes and drive letters are refused although the platform allows them in names. The
    // null character is joined in by hand because a plain literal would end there.
    for (const QString &bad : QStringList{"", ".", "..", "../x.jpg", "sub/x.jpg", "/etc/passwd", "..\\x.jpg",
                              "c:x.jpg", "C:\\x.jpg", QString("a") + QChar(0) + "b"})
        EXPECT_FALSE(IsPlainFileName(bad)) << bad.toStdString();
}

TEST(Paths, CaseInsensitiveLookup)
{
    TTempFolder dir;
    dir.Write("Interf/ResInterf/Application.cfg", "x");
    EXPECT_EQ(FindFileCaseInsensitive(dir.File("Interf/ResInterf/Application.cfg")),
              dir.File("Interf/ResInterf/Application.cfg"));
    // The result has the spelling found on disk for folders and file alike, not the spelling asked
    // for.
    EXPECT_EQ(FindFileCaseInsensitive(dir.File("INTERF/resinterf/application.CFG")),
              dir.File("Interf/ResInterf/Application.cfg"));
    // A trailing slash in the request is kept in the answer.
    EXPECT_EQ(FindFileCaseInsensitive(dir.File("interf/")), dir.File("Interf/"));
    EXPECT_EQ(FindFileCaseInsensitive(dir.File("interf/missing.cfg")), "");
    EXPECT_FALSE(FileExistsCaseInsensitive(dir.File("nope")));
}

TEST(Paths, MasksMatchCaseInsensitively)
{
    // A mask must cover the whole name. "*.*" also takes names without a dot, '?' needs exactly
    // one character, square brackets are ordinary characters, blanks around ';' are ignored, and
    // an empty mask matches nothing.
    const struct { const char *Name, *Mask; bool Match; } cases[] = {
        {"Card.QVF", "*.qvf", true}, {"card.qvf", "*.jpg;*.QVF", true}, {"card", "*.*", true},
        {"card.qvf", "c?rd.*", true}, {"crd.qvf", "c?rd.*", false}, {"a.b.c", "*.c", true},
        {"abc", "a*b*c", true}, {"ab", "a*b*c", false}, {"[x]", "[x]", true}, {"x", "[x]", false},
        {"thumb.jpg", "*.jpg ; *.png", true}, {"name", "", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MatchesMask(c.Name, c.Mask), c.Match) << c.Name << " / " << c.Mask;
}

TEST(Paths, ListingAndLiteralDeletion)
{
    TTempFolder dir;
    // A name with a star is legal here and has to be handled like any other.
    for (const char *name : {"b.shp", "A.SHP", "*.shp", "keep.txt", "c.shp.txt"})
        dir.Write(name, "x");
    QDir().mkpath(dir.File("sub.shp"));
    // The folder sub.shp is left out because files are the default kind, and c.shp.txt because the
    // mask has to reach the end of the name.
    EXPECT_EQ(ListFolder(dir.Path(), "*.shp"), QStringList({"*.shp", "A.SHP", "b.shp"}));
    EXPECT_EQ(ListFolder(dir.Path(), "*", lkFolders), QStringList({"sub.shp"}));

    // A file literally named "*.shp" matched by a literal mask removes that file only.
    EXPECT_EQ(DeleteFilesByMask(dir.Path(), "\\*.shp"), 0);  // no escapes: nothing matches
    EXPECT_EQ(DeleteFilesByMask(dir.Path(), "b.shp"), 1);
    EXPECT_TRUE(QFileInfo::exists(dir.File("*.shp")));
    EXPECT_TRUE(QFileInfo::exists(dir.File("A.SHP")));
    // The starred name and A.SHP are the two files left that match, since b.shp is already gone.
    EXPECT_EQ(DeleteFilesByMask(dir.Path(), "*.shp"), 2);   // files only, not the folder
    EXPECT_TRUE(QFileInfo::exists(dir.File("sub.shp")));
    EXPECT_TRUE(QFileInfo::exists(dir.File("keep.txt")));
    EXPECT_TRUE(QFileInfo::exists(dir.File("c.shp.txt")));
}

} // namespace
