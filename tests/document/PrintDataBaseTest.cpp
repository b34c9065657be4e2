// The merge database: its file byte for byte, header acceptance, damaged files, names that
// could leave the database folder, and the record operations, searches, sort and range marks.
#include "document/database/PrintDataBase.h"
#include "foundation/state/TessaroGlobal.h"
#include "tests/common/TestSupport.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace {

// Fixed little-endian order whatever the host uses, so the expected bytes hold on any platform. A
// negative value comes out in two's complement: Int32(-1) gives FF FF FF FF, which the
// damaged-count cases rely on.
QByteArray Int32(int32_t v)
{
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}

// The length prefix counts bytes, not characters, so text must already be encoded: three Cyrillic
// letters in UTF-8 get the prefix 6. An empty text is the prefix alone, four zero bytes.
QByteArray Counted(const QByteArray &text)
{
    return Int32(int32_t(text.size())) + text;
}

// Gives 4 + 9 + 8 = 21 bytes: length, signature, then the version as a float64 from offset 13. The
// length is 9 whatever the signature argument holds, so a case with another length has to build
// its bytes by hand.
QByteArray Header(double version = 1.2, const QByteArray &signature = "Zelvarine")
{
    QByteArray b = Int32(9) + signature;
    QByteArray v(8, 0);
    qToLittleEndian(version, v.data());
    return b + v;
}

class PrintDataBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTessaroGlobals();
        // Set after the reset, so that the reset cannot undo it. Path() is joined to file names
        // directly in these tests, so it ends with a separator.
        TessaroGlobals().DatabaseFolder = Folder.Path();
    }
    // Keeps the path of this test's temporary folder from staying in the globals for tests that
    // run later.
    void TearDown() override { ResetTessaroGlobals(); }

    // A database with one column "Name" holding the given values, current record 0.
    void Fill(const QStringList &values)
    {
        Db.Clear();
        // The field comes before the records, because each appended record is then written at
        // index 0 and needs a value there.
        Db.AddField();
        Db.Fields[0].FieldName = "Name";
        for (const QString &v : values) {
            Db.AppendRecord();
            Db.Records.last()[0] = v;
        }
    }
    // Two columns: the key and a tag that shows where each record came from.
    void FillPairs(const QList<QPair<QString, QString>> &rows)
    {
        Fill({});
        Db.AddField();
        for (const auto &row : rows) {
            Db.AppendRecord();
            // Replaces the whole record at once, so both values must be given to match the two
            // fields.
            Db.Records.last() = Tfieldcols{row.first, row.second};
        }
    }
    QStringList Column(int c) const
    {
        QStringList out;
        for (const Tfieldcols &r : Db.Records)
            out << r[c];
        return out;
    }
    // Writes the bytes to disk and opens them through the normal path. Returns what Open returns;
    // an EPrintDBError passes through to the caller. The second argument chooses between all
    // records and only the first.
    bool OpenFile(const QByteArray &bytes, bool all = true)
    {
        Folder.Write("db.pdb", bytes);
        Db.Clear();
        Db.Name = "db.pdb";
        return Db.Open(all);
    }

    TTempFolder Folder;
    TPrintDB Db;
};

// The smallest complete file: 21 header bytes, 4 for the field count, 8 for the counted name, 1
// type byte and 4 for the record count, 38 in all. The field count is stored as the highest index,
// so one field is written as 0.
TEST_F(PrintDataBaseTest, OneFieldDatabaseIsWrittenByteForByteAndReadBack)
{
    Fill({});
    Db.Fields[0].FieldType = ftPicture;
    Db.Name = "My cards.pdb";
    Db.SaveToFile();
    const QByteArray expected = Header() + Int32(0) + Counted("Name") + QByteArray(1, 1) + Int32(0);
    // The space in the name becomes an underscore on disk. The test later opens the database under
    // the spaced name, so saving and opening must map names alike.
    EXPECT_EQ(Folder.Read("My_cards.pdb"), expected);
    EXPECT_EQ(expected.mid(13, 8).toHex(), "333333333333f33f");   // the float64 1.2

    Db.Clear();
    Db.Name = "My cards.pdb";
    ASSERT_TRUE(Db.Open(true));
    ASSERT_EQ(Db.FieldCount(), 1);
    EXPECT_EQ(Db.Fields[0].FieldName, "Name");
    EXPECT_EQ(Db.Fields[0].FieldType, ftPicture);
    EXPECT_EQ(Db.RecordCount(), 0);
    EXPECT_TRUE(Db.Marks.isEmpty());
}

TEST_F(PrintDataBaseTest, EmptyTextsAreFourZeroBytesAndValuesFollowFieldOrder)
{
    FillPairs({{"", "Ann"}, {"\u0416\u0443\u043a", ""}, {QChar(0xFEFF) + QString("mark"), "x"}});
    Db.Fields[1].FieldName = "";
    Db.Name = "t.pdb";
    Db.SaveToFile();
    // Two fields are stored as 1, but three records are stored as 3: only the field count is
    // reduced by one. Values follow record by record with nothing between them, so one wrong
    // length would shift everything after it.
    const QByteArray expected = Header() + Int32(1) + Counted("Name") + QByteArray(1, 0) + Int32(0) +
                                QByteArray(1, 0) + Int32(3) + Int32(0) + Counted("Ann") +
                                Counted("\xD0\x96\xD1\x83\xD0\xBA") + Int32(0) +
                                Counted("\xEF\xBB\xBFmark") + Counted("x");
    EXPECT_EQ(Folder.Read("t.pdb"), expected);

    // A value written by an older version in Windows-1251 reads as the same text.
    const QByteArray old = Header() + Int32(0) + Counted("Name") + QByteArray(1, 0) + Int32(2) +
                           Counted("x") + Counted("\xC6\xF3\xEA");
    // C6 opens a two-byte UTF-8 sequence that F3 cannot continue, so these bytes are not valid
    // UTF-8. That is what tells the old encoding apart, as the file carries no encoding flag.
    ASSERT_TRUE(OpenFile(old));
    EXPECT_EQ(Db.Records[1][0], QString("\u0416\u0443\u043a"));
    ASSERT_TRUE(OpenFile(expected));
    EXPECT_EQ(Db.Records[1], (Tfieldcols{"\u0416\u0443\u043a", ""}));
    EXPECT_EQ(Db.Records[0], (Tfieldcols{"", "Ann"}));
    EXPECT_EQ(Db.Records[2], (Tfieldcols{QChar(0xFEFF) + QString("mark"), "x"}));   // a leading mark is part of the value
    // Marks are not part of the file; opening gives one cleared mark for each record read.
    EXPECT_EQ(Db.Marks, QList<bool>({false, false, false}));
}

TEST_F(PrintDataBaseTest, HeaderIsAcceptedOnlyWithLengthNineExactSignatureAndVersionBelowOnePointFour)
{
    // A valid body with one field and no records, so the header alone decides each result. The
    // case cut to 16 bytes ends three bytes into the version.
    const QByteArray body = Int32(0) + Counted("F") + QByteArray(1, 0) + Int32(0);
    const struct {
        QByteArray File;
        bool Accepted;
    } cases[] = {
        {Header(1.0) + body, true},
        {Header(1.3) + body, true},
        {Header(1.2) + body, true},
        {Header(1.4) + body, false},
        {Header(0.0) + body, false},
        {Header(-1.0) + body, false},
        {Header(std::nan("")) + body, false},
        {Header(1.2, "ZELVARINE") + body, false},
        {Header(1.2, "zelvarine") + body, false},
        {Int32(8) + "Zelvarin" + Header().mid(13) + body, false},
        {Header().left(16), false},
        {QByteArray(), false},
    };
    // A header that is not accepted is reported by false with no fields loaded, unlike damage
    // after a good header, which throws. NaN is among the cases because every ordered comparison
    // with it is false, so a test for "1.4 or more" alone would let it pass.
    for (const auto &c : cases) {
        EXPECT_EQ(OpenFile(c.File), c.Accepted) << c.File.toHex().toStdString();
        EXPECT_EQ(Db.FieldCount(), c.Accepted ? 1 : 0);
        Folder.Write("check.pdb", c.File);
        // CheckFile takes a full path instead of a name in the database folder, and must agree
        // with Open on each header.
        EXPECT_EQ(Db.CheckFile(Folder.File("check.pdb"), true), c.Accepted);
    }
    Db.Clear();
    Db.Name = "missing.pdb";
    EXPECT_FALSE(Db.Open(true));
}

TEST_F(PrintDataBaseTest, OpenWithoutAllReadsOnlyTheFirstRecord)
{
    Fill({"a", "b", "c"});
    Db.Name = "three.pdb";
    Db.SaveToFile();
    Db.Clear();
    Db.Name = "three.pdb";
    ASSERT_TRUE(Db.Open(false));
    EXPECT_EQ(Column(0), QStringList({"a"}));
    // Marks match the one record loaded, not the three in the file, so the two lists stay the same
    // length.
    EXPECT_EQ(Db.Marks.size(), 1);
}

// The header is good in each of these cases, so Open has to throw, not return false. Counts must
// be checked before they size anything: 0x7FFFFFFF as the highest field index would overflow int32
// when one is added. A stored -1 means no fields, and then records take no bytes, so the file's
// length cannot limit their number.
TEST_F(PrintDataBaseTest, DamagedCountsAndLengthsAreErrorsThatLeaveTheDatabaseEmpty)
{
    const QByteArray field = Counted("F") + QByteArray(1, 0);
    const struct {
        const char *What;
        QByteArray File;
    } cases[] = {
        {"field count huge", Header() + Int32(0x7FFFFFFF) + field + Int32(0)},
        {"field count negative", Header() + Int32(-5) + field + Int32(0)},
        {"field count beyond the file", Header() + Int32(1000) + field + Int32(0)},
        {"record count negative", Header() + Int32(0) + field + Int32(-1)},
        {"record count huge", Header() + Int32(0) + field + Int32(0x7FFFFFFF)},
        {"record count beyond the file", Header() + Int32(0) + field + Int32(3) + Counted("x")},
        {"name length huge", Header() + Int32(0) + Int32(0x7FFFFFF0) + "F" + QByteArray(1, 0) + Int32(0)},
        {"value length beyond the file", Header() + Int32(0) + field + Int32(1) + Int32(100) + "abc"},
        {"records without fields", Header() + Int32(-1) + Int32(1000)},
        {"ends after the header", Header()},
        {"ends inside a type byte", Header() + Int32(0) + Counted("F")},
    };
    for (const auto &c : cases) {
        Folder.Write("db.pdb", c.File);
        Db.Clear();
        Db.Name = "db.pdb";
        // Nothing read before the damage may stay behind: fields, records and marks are all empty
        // after the throw, even where the field itself was read correctly.
        EXPECT_THROW(Db.Open(true), EPrintDBError) << c.What;
        EXPECT_EQ(Db.FieldCount(), 0) << c.What;
        EXPECT_EQ(Db.RecordCount(), 0) << c.What;
        EXPECT_EQ(Db.Marks.size(), 0) << c.What;
    }
    // A negative string length is an empty string, as older readers had it.
    ASSERT_TRUE(OpenFile(Header() + Int32(0) + Int32(-7) + QByteArray(1, 0) + Int32(1) + Int32(-1)));
    // The -7 takes no text bytes, so reading goes on at the type byte straight after it. The -1
    // before the only value works the same way.
    EXPECT_EQ(Db.Fields[0].FieldName, "");
    EXPECT_EQ(Db.Records[0], Tfieldcols{""});
}

TEST_F(PrintDataBaseTest, NamesAndPictureValuesCannotLeaveTheDatabaseFolder)
{
    // A field is needed here, since saving a database without fields writes nothing and so would
    // not show that the name is refused.
    Fill({"x"});
    const QString outside = Folder.Path() + "outside.pdb";
    for (const QString &bad : QStringList{"../outside.pdb", "sub/x.pdb", "/tmp/x.pdb", "..", "c:x.pdb", "a\\b.pdb", ""}) {
        Db.Name = bad;
        // One refused name shows up in three ways: an empty path, an exception on saving and a
        // plain false on opening.
        EXPECT_TRUE(TPrintDB::FilePathOf(bad).isEmpty()) << bad.toStdString();
        EXPECT_THROW(Db.SaveToFile(), EPrintDBError) << bad.toStdString();
        EXPECT_FALSE(Db.Open(true)) << bad.toStdString();
    }
    // With the folder set one level down, "../outside.pdb" names outside.pdb in the temporary
    // folder itself, which is the path checked below.
    TessaroGlobals().DatabaseFolder = Folder.Path() + "db/";
    Db.Name = "../outside.pdb";
    EXPECT_THROW(Db.SaveToFile(), EPrintDBError);
    EXPECT_FALSE(QFile::exists(outside));

    // Pictures live in the Image folder under the database folder, and the name stored as a value
    // must be a bare file name.
    EXPECT_EQ(TPrintDB::ImagePathOf("Ann.jpg"), Folder.Path() + "db/Image/Ann.jpg");
    for (const QString &bad : QStringList{"../../etc/passwd", "/etc/passwd", "sub/Ann.jpg", "..", "d:Ann.jpg", ""})
        EXPECT_TRUE(TPrintDB::ImagePathOf(bad).isEmpty()) << bad.toStdString();

    EXPECT_EQ(TPrintDB::FileNameOf("Club members 2.pdb"), "Club_members_2.pdb");

    // No database folder: no path at all, rather than one relative to the current folder.
    TessaroGlobals().DatabaseFolder.clear();
    EXPECT_EQ(TPrintDB::FilePathOf("db.pdb"), "");
    EXPECT_EQ(TPrintDB::ImagePathOf("Ann.jpg"), "");
}

TEST_F(PrintDataBaseTest, FailedSaveKeepsTheOldFileAndSaysSo)
{
    Fill({"old"});
    Db.Name = "keep.pdb";
    Db.SaveToFile();
    const QByteArray before = Folder.Read("keep.pdb");
    // A folder that does not exist makes the write fail. The new value is then only in memory, and
    // the save must throw so the caller knows it.
    TessaroGlobals().DatabaseFolder = Folder.Path() + "no such folder/";
    Db.Records[0][0] = "new";
    EXPECT_THROW(Db.SaveToFile(), EPrintDBError);
    EXPECT_EQ(Folder.Read("keep.pdb"), before);

    // Without fields nothing is written at all.
    TessaroGlobals().DatabaseFolder = Folder.Path();
    Db.Clear();
    Db.Name = "keep.pdb";
    // Returns without an exception and leaves the existing file as it was, not cut to zero length.
    Db.SaveToFile();
    EXPECT_EQ(Folder.Read("keep.pdb"), before);
}

// Each change of the field list has to change all records with it. Deleting field 1 of "a", "1",
// "" also takes out the value "1", so City and its value both move from index 2 to 1.
TEST_F(PrintDataBaseTest, FieldsAndRecordsKeepOneValuePerField)
{
    FillPairs({{"a", "1"}, {"b", "2"}});
    Db.Fields[1].FieldName = "Photo";
    Db.AddField();
    Db.Fields[2].FieldName = "City";
    EXPECT_EQ(Db.Records[0], (Tfieldcols{"a", "1", ""}));
    Db.DeleteField(1);
    EXPECT_EQ(Db.Fields[1].FieldName, "City");
    EXPECT_EQ(Db.Records[1], (Tfieldcols{"b", ""}));
    // An index beyond the last field is ignored.
    Db.DeleteField(7);
    EXPECT_EQ(Db.FieldCount(), 2);

    EXPECT_EQ(Db.FieldIndex("name"), 0);
    EXPECT_EQ(Db.FieldIndex("CITY"), 1);
    EXPECT_EQ(Db.FieldIndex("Photo"), -1);

    Db.Records[0].clear();
    // Fills a short record with empty values up to the field count, here from none to two.
    Db.ResizeRecord(0);
    EXPECT_EQ(Db.Records[0], (Tfieldcols{"", ""}));
    Db.SwapRecords(0, 1);
    EXPECT_EQ(Column(0), QStringList({"b", ""}));
}

// The index stays while the records close up: deleting record 1 of a, b, c leaves 1 pointing at c.
// Deleting c, the last one, steps back to 0, and deleting a gives -1. The mark goes with its
// record, so b's true does not pass to c.
TEST_F(PrintDataBaseTest, DeletingTheCurrentRecordMovesTheRestUp)
{
    Fill({"a", "b", "c"});
    Db.Marks = {false, true, false};
    Db.CurrentRecord = 1;
    Db.DeleteCurrentRecord();
    EXPECT_EQ(Column(0), QStringList({"a", "c"}));
    EXPECT_EQ(Db.Marks, QList<bool>({false, false}));
    EXPECT_EQ(Db.CurrentRecord, 1);
    Db.DeleteCurrentRecord();
    EXPECT_EQ(Db.CurrentRecord, 0);
    Db.DeleteCurrentRecord();
    EXPECT_EQ(Db.RecordCount(), 0);
    EXPECT_EQ(Db.CurrentRecord, -1);

    // Nothing to delete: no records, or a current index that names no record.
    Db.DeleteCurrentRecord();
    EXPECT_EQ(Db.RecordCount(), 0);
    EXPECT_EQ(Db.CurrentRecord, -1);
    Db.CurrentRecord = 0;
    Db.DeleteCurrentRecord();
    // With no record to delete, the index is left as it was and is not corrected to -1.
    EXPECT_EQ(Db.CurrentRecord, 0);
    Fill({"a", "b"});
    Db.CurrentRecord = -1;
    Db.DeleteCurrentRecord();
    EXPECT_EQ(Column(0), QStringList({"a", "b"}));
    EXPECT_EQ(Db.Marks.size(), 2);
}

// Keys compare without case, and equal keys keep their order in both directions. Descending gives
// 3, 1, 5, 2, 4, 6; merely reversing the ascending result would give 3, 5, 1, 6, 4, 2.
TEST_F(PrintDataBaseTest, SortIsStableAscendingThenDescending)
{
    FillPairs({{"b", "1"}, {"A", "2"}, {"c", "3"}, {"a", "4"}, {"B", "5"}, {"a", "6"}});
    Db.Marks = {true, false, false, false, false, true};
    Db.CurrentRecord = 4;
    Db.Sort(0, true);
    EXPECT_EQ(Column(1), QStringList({"2", "4", "6", "1", "5", "3"}));
    Db.Sort(0, false);
    EXPECT_EQ(Column(1), QStringList({"3", "1", "5", "2", "4", "6"}));
    // Only the records move.
    EXPECT_EQ(Db.Marks, QList<bool>({true, false, false, false, false, true}));
    // The index is a position and does not follow its record: 4 held tag "5" before sorting and
    // holds tag "4" now.
    EXPECT_EQ(Db.CurrentRecord, 4);
}

// Case folding direction matters for "[" (0x5B) and "_" (0x5F), which lie between Z (0x5A) and a
// (0x61). Upper-cased letters sort before them, lower-cased letters would sort after.
TEST_F(PrintDataBaseTest, SortFollowsTheUpperCasedKeysOrder)
{
    // Prefixes, empty values, letters beyond ASCII and characters between the cases' ranges.
    const QStringList values = {"ab", "", "AB", "a", "\u00e9t\u00e9", "_x", "\u00c9T\u00c9", "Zz", "a_", "zZ",
                                "\u00df", "A", "abc", "[", "\u00e9"};
    QList<QPair<QString, QString>> pairs;
    for (int i = 0; i < values.size(); ++i)
        pairs.append({values[i], QString::number(i)});
    for (const bool ascending : {true, false}) {
        // Refilled for each direction, because ties are expected in the original order and not in
        // the order the previous sort left.
        FillPairs(pairs);
        std::vector<int> expected(size_t(values.size()));
        std::iota(expected.begin(), expected.end(), 0);
        // Descending swaps the operands. Negating the ascending test would make equal keys compare
        // as less than each other, which std::stable_sort does not allow.
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            return ascending ? UpperKey(values[a]) < UpperKey(values[b]) : UpperKey(values[b]) < UpperKey(values[a]);
        });
        QStringList order;
        for (const int i : expected)
            order.append(QString::number(i));
        Db.Sort(0, ascending);
        EXPECT_EQ(Column(1), order) << (ascending ? "ascending" : "descending");
    }
}

TEST_F(PrintDataBaseTest, MarkRangeIncludesBothBoundsIgnoringCase)
{
    Fill({"apple", "Berry", "cherry", "date", "BERRY"});
    Db.MarkRange("berry", "Cherry", 0);
    EXPECT_EQ(Db.Marks, QList<bool>({false, true, true, false, true}));
    // A lower bound above the upper one marks nothing, and the marks from the first call are
    // cleared: each call replaces all marks.
    Db.MarkRange("d", "a", 0);
    EXPECT_EQ(Db.Marks, QList<bool>({false, false, false, false, false}));
}

TEST_F(PrintDataBaseTest, SearchesIgnoreCase)
{
    Fill({"Adams", "Baker", "baker", "Carter", "Cole"});
    // The first of two equal matches wins, and the whole value must match, so "Bake" finds
    // nothing.
    EXPECT_EQ(Db.FindExact(0, "BAKER"), 1);
    EXPECT_EQ(Db.FindExact(0, "Bake"), -1);

    // Finds the first value not below the key: "BAKES" is past Baker, so it gives Carter at 3. A
    // key past all values, or an empty one, leaves the current record alone. The values must be in
    // ascending order for this.
    const struct {
        QString Key;
        int32_t Expected;
    } nearest[] = {{"b", 1}, {"BAKES", 3}, {"carter", 3}, {"Co", 4}, {"a", 0}, {"zz", 2}, {"", 2}};
    for (const auto &c : nearest) {
        // Starting from 2 each time makes an unmoved index visible, as no key in either table
        // finds record 2.
        Db.CurrentRecord = 2;
        Db.FindNearest(0, c.Key);
        EXPECT_EQ(Db.CurrentRecord, c.Expected) << c.Key.toStdString();
    }

    // Goes by the longest beginning that matches. "CAX" stays at Carter, found by "CA", where the
    // nearest search would go on to Cole. With no matching first letter the index does not move.
    const struct {
        QString Key;
        int32_t Expected;
    } incremental[] = {{"c", 3}, {"co", 4}, {"CAX", 3}, {"bak", 1}, {"x", 2}, {"", 2}};
    for (const auto &c : incremental) {
        Db.CurrentRecord = 2;
        Db.IncrementalSearch(0, c.Key);
        EXPECT_EQ(Db.CurrentRecord, c.Expected) << c.Key.toStdString();
    }

    FillPairs({{"Ann", "Oslo"}, {"Bob", "Rome"}, {"ann", "ROME"}});
    // All listed fields must match in the same record: record 0 has the name but the wrong city,
    // so the answer is 2. Bob and Oslo both occur, but in different records, hence -1 below.
    EXPECT_EQ(Db.FindRecord({0, 1}, {"ANN", "rome"}), 2);
    EXPECT_EQ(Db.FindRecord({1}, {"rome"}), 1);
    EXPECT_EQ(Db.FindRecord({0, 1}, {"Bob", "Oslo"}), -1);

    Db.Clear();
    EXPECT_EQ(Db.FindExact(0, "x"), -1);
    Db.FindNearest(0, "x");
    EXPECT_EQ(Db.CurrentRecord, 0);
}

// Bounds memory by file size. The hardest case is one empty field: 100,000 records take 4 bytes
// each in the file, which leaves about 12 bytes per record in memory, too little for a separate
// container for each.
TEST_F(PrintDataBaseTest, RecordsTakeAtMostThreeTimesTheirFile)
{
    struct TCase {
        const char *Name;
        int Records, Fields;
        QByteArray Value;
    };
    const TCase cases[] = {
        {"short values", 20000, 8, "Anna B"},
        {"empty values", 100000, 4, ""},
        {"one empty field", 100000, 1, ""},
    };
    for (const TCase &c : cases) {
        QByteArray file = Header() + Int32(c.Fields - 1);
        for (int f = 0; f < c.Fields; ++f)
            file += Counted("F" + QByteArray::number(f)) + char(0);
        file += Int32(c.Records);
        const QByteArray value = Counted(c.Value);
        for (qint64 v = 0; v < qint64(c.Records) * c.Fields; ++v)
            file += value;
        ASSERT_TRUE(OpenFile(file)) << c.Name;
        // Stops the test on a wrong count, since the next line indexes the last record.
        ASSERT_EQ(Db.RecordCount(), c.Records) << c.Name;
        EXPECT_EQ(Db.Records[c.Records - 1][c.Fields - 1], QString::fromLatin1(c.Value)) << c.Name;
        // The extra 64 KiB covers fixed costs that do not grow with the file.
        EXPECT_LE(Db.Records.AllocatedBytes(), 3 * file.size() + (64 << 10)) << c.Name;
    }
}

TEST_F(PrintDataBaseTest, EditedValuesGiveTheirRoomBack)
{
    Fill({"a", "b", "c"});
    Db.AddField();
    // Rounds visit the three records in turn, so record 0 is last written in round 19998 and
    // record 2 in round 19997. 19998 % 26 is 4, so record 0 ends up holding fifty letters e.
    for (int round = 0; round < 20000; ++round) {
        Db.Records[round % 3][0] = QString(50, QChar(u'a' + round % 26));
        Db.Records[round % 3][1] = QString::number(round);
    }
    EXPECT_EQ(Db.Records[0], (Tfieldcols{QString(50, QChar(u'a' + 19998 % 26)), "19998"}));
    EXPECT_EQ(Db.Records[2][1], QString("19997"));
    // Written 40,000 times, 2 MB of text in all: the waste is taken back as it grows.
    EXPECT_LT(Db.Records.AllocatedBytes(), 3 << 20);
    // A value written from another value of the same database.
    Db.Records[1][0] = Db.Records[2][1];
    // Source and target share one store, so the text must survive any move of the store that the
    // write causes.
    EXPECT_EQ(Db.Records[1][0], QString("19997"));
    // A record can be made longer than the field list; ResizeRecord then cuts it back from three
    // values to two.
    Db.Records[0].append("more");
    EXPECT_EQ(Db.Records[0].size(), 3);
    Db.ResizeRecord(0);
    EXPECT_EQ(Db.Records[0].size(), 2);
    EXPECT_EQ(Db.Records.toList().size(), 3);
}

}   // namespace
