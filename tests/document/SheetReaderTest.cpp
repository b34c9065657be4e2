/*
 * Reads sheets of four formats and checks the texts of the region around A1. The parameterised
 * SheetReader tests write one JSON spec as xls, xlsx, ods and csv, read it back through
 * ReadSheetRegion and compare the rows. The other tests work closer to the parts: TSheetCells with
 * its number and date texts, the two ways of reading a text table, zip entries and their size
 * limits, and damaged input, which has to end in ESheetError. Number and date texts follow the
 * default QLocale, so tests that depend on it set it first.
 */
#include "document/database/OrcusSheetReader.h"
#include "document/database/SheetReader.h"
#include "document/database/ZipBounds.h"
#include "platform/rt/TextCodec.h"
#include "tests/document/SheetFixtures.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Sets the process-wide default locale to C for the life of the object, so that dates read "5 Mar
// 2024" whatever the machine's settings. The destructor goes back to the system's locale, so a
// default set earlier by other code is not brought back.
class CLocale {
public:
    CLocale() { QLocale::setDefault(QLocale::c()); }
    ~CLocale() { QLocale::setDefault(QLocale::system()); }
};

class SheetReader : public ::testing::TestWithParam<const char *> {
protected:
    QString Format() const { return QString::fromLatin1(GetParam()); }
    TSheetRegion Read(const QByteArray &spec)
    {
        const QByteArray bytes = WriteSheet(Folder, Format(), spec);
        EXPECT_FALSE(bytes.isEmpty()) << "the fixture could not be written";
        // The format has to be told from the content, as ReadSheetRegion gets no file name. An
        // ASSERT cannot stand here, since it returns without a value.
        EXPECT_EQ(int(SheetFormatOf(bytes)), int(Format() == "xls" ? TSheetFormat::Xls
                                                 : Format() == "xlsx" ? TSheetFormat::Xlsx
                                                 : Format() == "ods"  ? TSheetFormat::Ods
                                                                      : TSheetFormat::Csv));
        return ReadSheetRegion(bytes);
    }
    CLocale Locale;
    TTempFolder Folder;
};

}   // namespace

TEST_P(SheetReader, CellsOfTheFirstSheetAsTheTextsTheyShow)
{
    const TSheetRegion region = Read(R"({"rows": [
        ["Name", "Age", "Born", "Ok", "Note"],
        ["Анна", 42, {"date": "2024-03-05"}, true, "漢字 عربي 😀"],
        ["Bob", 2.5, {"date": "1999-12-31"}, false, null]],
      "second": [["Other", "Sheet"], ["x", "y"]]})");
    // libfreexl gives the booleans of .xls as numbers. A text table keeps every cell as it is
    // written.
    const QString yes = Format() == "xls" ? "1" : "TRUE";
    const QString no = Format() == "xls" ? "0" : "FALSE";
    const QString born1 = Format() == "csv" ? "2024-03-05" : "5 Mar 2024";
    const QString born2 = Format() == "csv" ? "1999-12-31" : "31 Dec 1999";
    EXPECT_EQ(RegionRows(region), (QList<QStringList>{{"Name", "Age", "Born", "Ok", "Note"},
                                                {"Анна", "42", born1, yes, "漢字 عربي 😀"},
                                                {"Bob", "2.5", born2, no, ""}}));
}

TEST_P(SheetReader, TheRegionAroundA1EndsAtAnEmptyRowAndColumn)
{
    const TSheetRegion region = Read(R"({"rows": [
        ["A", "B", null, "far"],
        ["1", null, null, "far"],
        [null, "2", null],
        [null, null, null],
        ["below"]]})");
    // Column 2 is empty within the three rows, so "far" beside it stays out; row 3 is empty, so
    // "below" stays out. Single gaps do not end the region: B2 and A3 are shown as empty texts.
    EXPECT_EQ(RegionRows(region), (QList<QStringList>{{"A", "B"}, {"1", ""}, {"", "2"}}));
    // A staircase: each row joins by a cell one column right of the region, each column by a
    // cell in the row below it; the empty column ends it before "far".
    const TSheetRegion stairs = Read(R"({"rows": [
        ["A", null, null, null, "far"],
        [null, "B", null, null, "far"],
        [null, null, "C", null, null],
        [null, null, null, null, null],
        ["below"]]})");
    EXPECT_EQ(RegionRows(stairs), (QList<QStringList>{{"A", "", ""}, {"", "B", ""}, {"", "", "C"}}));
}

TEST_P(SheetReader, AHeaderOnlySheetHasOneRow)
{
    const TSheetRegion region = Read(R"({"rows": [["Name", "City"]]})");
    EXPECT_EQ(region.Rows, 1);
    EXPECT_EQ(SheetHeaders(region), (QStringList{"Name", "City"}));
}

// Rows of a width that the readers' stretches of cells do not divide, with texts shown again in
// other rows, numbers and a column with gaps: every cell lands in its place, whether the sheet is
// read from its bytes or from its file.
TEST_P(SheetReader, EveryCellOfManyRowsLandsInItsPlace)
{
    QByteArray spec = R"({"rows": [["C0", "C1", "C2", "C3", "C4", "C5", "C6"])";
    QList<QStringList> expected{{"C0", "C1", "C2", "C3", "C4", "C5", "C6"}};
    for (int r = 0; r < 40; ++r) {
        const QString gap = r % 7 == 3 ? QString() : QStringLiteral("x");
        // "%3.5" is the marker %3 followed by the text ".5". For r = 3 the row is "Name 3", 3,
        // 3.5, "Street 3", null, 3000, "end"; the names repeat after five rows, the streets do
        // not, and column 4 is empty again at r = 10, 17 and so on.
        spec += QStringLiteral(R"(, ["Name %1", %2, %3.5, "Street %4", %5, %6, "end"])")
                    .arg(r % 5)
                    .arg(r)
                    .arg(r)
                    .arg(r)
                    .arg(gap.isEmpty() ? QStringLiteral("null") : QStringLiteral("\"x\""))
                    .arg(r * 1000)
                    .toUtf8();
        expected.append({QStringLiteral("Name %1").arg(r % 5), QString::number(r), QStringLiteral("%1.5").arg(r),
                         QStringLiteral("Street %1").arg(r), gap, QString::number(r * 1000), QStringLiteral("end")});
    }
    spec += "]}";
    EXPECT_EQ(RegionRows(Read(spec)), expected);
    // Read from the file on disk (a workbook its library opens itself) as from its bytes.
    EXPECT_EQ(RegionRows(ReadSheetFile(Folder.File(QStringLiteral("sheet.") + Format()))), expected);
}

INSTANTIATE_TEST_SUITE_P(Formats, SheetReader, ::testing::Values("xls", "xlsx", "ods", "csv"));

TEST(SheetReaderCells, DatesOfBothDateSystemsAndFormulaResults)
{
    CLocale locale;
    TTempFolder folder;
    for (const char *format : {"xls", "xlsx"}) {
        // In the 1904 date system the same day has a serial number 1462 lower, so a reader that
        // missed the flag would show a date about four years off.
        const TSheetRegion region = ReadSheetRegion(WriteSheet(folder, format, R"({"date1904": true,
            "rows": [["When", "Sum"], [{"date": "2024-03-05"}, {"formula": "1+2"}]]})"));
        EXPECT_EQ(region.Text(1, 0), "5 Mar 2024") << format;
        EXPECT_EQ(region.Text(1, 1), "") << format << ": a formula saved without its result";
    }
    const TSheetRegion ods = ReadSheetRegion(WriteSheet(folder, "ods", R"({"rows": [["When", "Sum", "Empty"],
        [{"datetime": "2024-03-05T13:45:00"}, {"formula": "1+2", "value": 3}, {"formula": "1/0"}]]})"));
    EXPECT_EQ(ods.Text(1, 0), "5 Mar 2024 13:45:00");
    EXPECT_EQ(ods.Text(1, 1), "3");
    EXPECT_EQ(ods.Text(1, 2), "");
}

TEST(SheetReaderCells, NumbersReadBackAndTheLocaleSeparator)
{
    CLocale locale;
    EXPECT_EQ(TSheetCells::NumberText(42), "42");
    EXPECT_EQ(TSheetCells::NumberText(-7), "-7");
    EXPECT_EQ(TSheetCells::NumberText(0.1), "0.1");
    EXPECT_EQ(TSheetCells::NumberText(1.0 / 3), "0.3333333333333333");
    EXPECT_EQ(TSheetCells::NumberText(1234567.25), "1234567.25");
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(TSheetCells::NumberText(1234567.25), "1234567,25");
    EXPECT_EQ(TSheetCells::DateText(45356, TSheetDateSystem::Days1900), "05.03.24");
    // 45356 - 1462 = 43894 is the same day as 45356, counted in the 1904 system.
    EXPECT_EQ(TSheetCells::DateText(45356 - 1462, TSheetDateSystem::Days1904), "05.03.24");
}

// The region writes numbers without the locale's help where it can; its texts must be the
// locale's own all the same, at the edges of that shortcut too.
TEST(SheetReaderCells, NumberTextsOfTheRegionAreTheLocalesOwn)
{
    // Hand-picked edges: numbers around 0.001 and 1e15, sums and fractions with no exact binary
    // form, the smallest and largest doubles, and NaN, which can be compared here because the
    // texts are compared and not the values.
    std::vector<double> values{0.1 + 0.2, 1.0 / 3, -2.5, 0.001, 0.00099999, 0.0012345, 999999999999999.9,
                               1e15 + 0.5, 123456789.125, -0.0015, 5e-324, 1.7976931348623157e308,
                               std::nan(""), 4.35, 1e21, -1e-7, 0.000999999, 1234567890.123456, 8.9999999999999982,
                               4503599627370495.5, 0.0105, 2.675};
    std::mt19937_64 random(7);
    for (int k = 0; k < 3000; ++k) {
        // The exponent is drawn evenly, so small and large magnitudes come up equally often; times
        // 0.1 to 1 this covers about 1e-6 to 1e16, with odd k negative.
        const double magnitude = std::pow(10.0, std::uniform_real_distribution<double>(-5, 16)(random));
        values.push_back((k % 2 ? -1 : 1) * magnitude * std::uniform_real_distribution<double>(0.1, 1)(random));
        values.push_back(double(k % 1000) / 8.0);
        values.push_back(double(k - 1500) / 100.0);
        values.push_back(double(k) * 1.000001 / 7.0);
        values.push_back(std::nextafter(double(k) / 1000.0 + 0.001, 1e9));
        const double decimals = std::pow(10.0, double(random() % 7));
        // The cast to int64_t comes before the subtraction, as an unsigned difference would wrap
        // round instead of going negative. The integer lies between -1e15 and 1e15 - 1 and is then
        // given 0 to 6 decimals.
        values.push_back(double(int64_t(random() % 2000000000000000ull) - 1000000000000000ll) / decimals);
    }
    // The locales differ in more than the decimal separator: the Egyptian one writes its own
    // digits, which a text put together from ASCII digits would miss.
    for (const QLocale &each : {QLocale::c(), QLocale(QLocale::German), QLocale(QLocale::Arabic, QLocale::Egypt)}) {
        QLocale::setDefault(each);
        TSheetCells cells;
        for (size_t k = 0; k < values.size(); ++k)
            cells.SetNumber(int32_t(k), 0, values[k]);
        cells.SetUtf8(0, 1, "beside");
        const TSheetRegion region = cells.CurrentRegion();
        for (size_t k = 0; k < values.size(); ++k)
            ASSERT_EQ(region.Text(int32_t(k), 0), TSheetCells::NumberText(values[k]))
                << each.name().toStdString() << " " << values[k];
    }
    QLocale::setDefault(QLocale::system());
}

TEST(SheetReaderCells, MemoryFollowsTheCellsPresentAndTextsAreCut)
{
    TSheetCells cells;
    cells.SetText(0, 0, "A1");
    cells.SetText(TSheetCells::MaxRows - 1, TSheetCells::MaxColumns - 1, "last");
    cells.SetText(TSheetCells::MaxRows, 0, "past the rows");
    cells.SetText(0, TSheetCells::MaxColumns, "past the columns");
    cells.SetText(1, 1, QString(10 * 1024 * 1024, u'x'));
    // The corner cell at MaxRows - 1, MaxColumns - 1 is still inside, while the two cells one step
    // past a limit are dropped: three of five remain.
    EXPECT_EQ(cells.CellCount(), 3);
    const TSheetRegion region = cells.CurrentRegion();
    EXPECT_EQ(region.Rows, 2);
    EXPECT_EQ(region.Columns, 2);
    EXPECT_EQ(region.Text(1, 1).size(), TSheetCells::MaxCellText);
    // Counts the cells that are present, not the 2 * 2 = 4 places: A1 and the cell diagonal to it,
    // which pulled row 1 and column 1 into the region.
    EXPECT_EQ(region.CellCount(), 2);

    // A later cell at the same place replaces the earlier one, in any order of arrival.
    TSheetCells again;
    again.SetText(1, 0, "b");
    again.SetText(0, 0, "a");
    again.SetText(1, 0, "c");
    EXPECT_EQ(RegionRows(again.CurrentRegion()), (QList<QStringList>{{"a"}, {"c"}}));
}

TEST(SheetReaderCsv, SeparatorQuotingAndCodePage)
{
    TSheetCells semicolons;
    // The semicolon in "City; or town" is inside quotes and does not split the cell, a doubled
    // quote stands for one, and a line break inside quotes belongs to the cell.
    ReadCsvSheet("Name;\"City; or town\"\r\n\"Smith, J.\";\"say \"\"hi\"\"\nagain\"\r\n", semicolons);
    EXPECT_EQ(RegionRows(semicolons.CurrentRegion()),
              (QList<QStringList>{{"Name", "City; or town"}, {"Smith, J.", "say \"hi\"\nagain"}}));
    // The separator that occurs more often wins: two tabs against one comma. At one each the comma
    // is taken before the semicolon, and separators inside quotes do not count.
    EXPECT_EQ(CsvSeparatorOf("a\tb\tc,d\n"), '\t');
    EXPECT_EQ(CsvSeparatorOf("a;b,c\n"), ',');
    EXPECT_EQ(CsvSeparatorOf("\"a,b,c\";d\n"), ';');

    QByteArray cp1251;
    ASSERT_TRUE(EncodeCp1251(QStringLiteral("Имя,Город\nАнна,Москва\n"), cp1251));
    // The bytes are not valid UTF-8, so the reader has to fall back to code page 1251 without
    // being told.
    TSheetCells cyrillic;
    ReadCsvSheet(cp1251, cyrillic);
    EXPECT_EQ(RegionRows(cyrillic.CurrentRegion()), (QList<QStringList>{{"Имя", "Город"}, {"Анна", "Москва"}}));

    // A quoted cell that the text ends inside keeps what is there, and nothing past the end
    // (the bytes here are not followed by a terminating zero).
    for (const char *text : {"a,\"bc", "a,\"b\xC8"}) {
        const std::string bytes(text);
        TSheetCells unended;
        // fromRawData does not copy, so bytes has to outlive the array. In the second text \xC8
        // would begin a two-byte UTF-8 sequence, and looking for its second byte would step past
        // the end.
        ReadCsvSheet(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())), unended);
        const TSheetRegion region = unended.CurrentRegion();
        ASSERT_EQ(region.Columns, 2) << text;
        EXPECT_EQ(region.Text(0, 1).size(), 2) << text;
    }
}

// A text table's region is made as its cells are read, without the table of cells between:
// the same region as the table of cells gives, bounds, cut texts and cells that show nothing.
TEST(SheetReaderCsv, TheRegionMadeAsItIsReadEqualsTheOneOfTheTableOfCells)
{
    QByteArray cp1251;
    ASSERT_TRUE(EncodeCp1251(QStringLiteral("Имя;Город\r\nАнна;Москва\r\n;;Тверь\r\n"), cp1251));
    // Both are 40000 characters, but the Cyrillic one takes 80000 bytes, so a limit counted in
    // bytes would cut it too early.
    const QByteArray longAscii(40000, 'x');
    const QByteArray longCyrillic = QStringLiteral("Ж").repeated(40000).toUtf8();
    // In the table with the rows "a,b,c,d", "1" and "2,,,,5" the 5 lies one column right of the
    // four and adds a fifth; the empty rows after it keep 7 out, which leaves 3 rows by 5 columns.
    const QList<QByteArray> tables{
        "",
        "\n\n\n",
        "a,b\r\n1,2\r\n",
        "a,b\n1,2\n\nx,y,z\n",                  // an empty row ends the region
        "a,,c\n1,,3\n",                          // so does an empty column
        "a,\xEF\xBB\xBF,c\n1,2,3\n",              // a cell of a byte order mark alone bounds it
        ",,x\na\nb,c,d\n",
        "a,b,c,d\n1\n2,,,,5\n\n\n7\n",
        "\xEF\xBB\xBFName,\"say \"\"hi\"\"\nagain\",\"x,y\"\n,2\n",
        "h1,h2\n" + longAscii + "," + longCyrillic + "\n",
        cp1251,
        "a,\"bc",
    };
    for (const QByteArray &table : tables) {
        TSheetCells cells;
        ReadCsvSheet(table, cells);
        const TSheetRegion expected = cells.CurrentRegion();
        const TSheetRegion region = ReadCsvRegion(table);
        EXPECT_EQ(region.Rows, expected.Rows) << table.left(40).toStdString();
        EXPECT_EQ(region.Columns, expected.Columns) << table.left(40).toStdString();
        // RegionRows alone would not do: a missing cell and a present one without text both show
        // "". The cell count tells them apart.
        EXPECT_EQ(region.CellCount(), expected.CellCount()) << table.left(40).toStdString();
        EXPECT_EQ(RegionRows(region), RegionRows(expected)) << table.left(40).toStdString();
    }
    const TSheetRegion cut = ReadCsvRegion("h1,h2\n" + longAscii + "," + longCyrillic + "\n");
    EXPECT_EQ(cut.Text(1, 0).size(), TSheetCells::MaxCellText);
    EXPECT_EQ(cut.Text(1, 1), QStringLiteral("Ж").repeated(TSheetCells::MaxCellText));
    EXPECT_EQ(RegionRows(ReadCsvRegion("a,\xEF\xBB\xBF,c\n1,2,3\n")), (QList<QStringList>{{"a", "", "c"}, {"1", "2", "3"}}));
}

TEST(SheetReaderCells, BooleansOfASpreadsheetDocumentInRepeatedRowsAndCells)
{
    TTempFolder folder;
    // Table A has a header, one row element repeated twice, and one that starts with a covered
    // cell, so 1 + 2 + 1 = 4 rows. The repeated row holds "x" and one boolean repeated over two
    // columns, which fills columns 1 and 2 of rows 1 and 2.
    const QString script = QStringLiteral(
        "import zipfile,sys\n"
        "t='xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" '\n"
        "o='xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" '\n"
        "x='xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"'\n"
        "def s(v): return '<table:table-cell office:value-type=\"string\"><text:p>'+v+'</text:p></table:table-cell>'\n"
        "def b(v,n=1): return '<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"'+v+'\" table:number-columns-repeated=\"'+str(n)+'\"/>'\n"
        "rows='<table:table-row>'+s('Name')+s('Ok')+s('More')+'</table:table-row>'\n"
        "rows+='<table:table-row table:number-rows-repeated=\"2\">'+s('x')+b('true',2)+'</table:table-row>'\n"
        "rows+='<table:table-row><table:covered-table-cell/>'+b('false')+'</table:table-row>'\n"
        "c='<office:document-content '+t+o+x+'><office:body><office:spreadsheet><table:table table:name=\"A\">'+rows+'</table:table>'\n"
        "c+='<table:table table:name=\"B\"><table:table-row>'+b('true')+'</table:table-row></table:table></office:spreadsheet></office:body></office:document-content>'\n"
        "z=zipfile.ZipFile(sys.argv[1],'w')\n"
        "z.writestr('mimetype','application/vnd.oasis.opendocument.spreadsheet')\n"
        "z.writestr('content.xml',c)\n"
        "z.close()\n");
    const QByteArray ods = WriteWithPython(folder, "ods.py", script, "b.ods");
    ASSERT_FALSE(ods.isEmpty());
    const TSheetRegion region = ReadSheetRegion(ods);
    ASSERT_EQ(region.Rows, 4);
    ASSERT_EQ(region.Columns, 3);
    for (int row : {1, 2}) {
        EXPECT_EQ(region.Text(row, 1), "TRUE") << row;
        EXPECT_EQ(region.Text(row, 2), "TRUE") << row;
    }
    EXPECT_EQ(region.Text(3, 0), "");
    EXPECT_EQ(region.Text(3, 1), "FALSE") << "a covered cell takes its column";
    EXPECT_EQ(region.Text(0, 1), "Ok") << "the second table is not read";
}

TEST(SheetReaderZip, AnEntryIsSearchedAPieceAtATime)
{
    TTempFolder folder;
    // In 'across' the needle covers bytes 65532 to 65537, four letters before the 65536 mark and
    // two after it. 'stored' takes the path of an entry without compression.
    const QString script = QStringLiteral(
        "import zipfile,sys\n"
        "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
        "z.writestr('across', b'x'*65532+b'needle'+b'y'*100000)\n"
        "z.writestr('without', b'x'*300000)\n"
        "z.writestr('stored', b'a needle', compress_type=zipfile.ZIP_STORED)\n"
        "z.close()\n");
    const QByteArray zip = WriteWithPython(folder, "zip.py", script, "a.zip");
    const std::vector<TZipEntry> entries = ReadZipDirectory(zip);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_TRUE(ZipEntryContains(zip, entries[0], "needle")) << "found across two pieces";
    EXPECT_FALSE(ZipEntryContains(zip, entries[1], "needle"));
    EXPECT_TRUE(ZipEntryContains(zip, entries[2], "needle"));

    // A stream that ends early, or says less than it holds, is damaged.
    TZipEntry shorter = entries[1];
    // Changes a copy of the directory entry, not the archive: half the compressed bytes end the
    // stream before it is complete, and the 1000 below is less than the 300000 bytes that come
    // out.
    shorter.Compressed /= 2;
    EXPECT_THROW(ZipEntryContains(zip, shorter, "needle"), ESheetError);
    TZipEntry lying = entries[1];
    lying.Inflated = 1000;
    EXPECT_THROW(ZipEntryContains(zip, lying, "needle"), ESheetError);
}

TEST(SheetReaderBadInput, DamagedFilesOfEachFormatAreRefused)
{
    TTempFolder folder;
    for (const char *format : {"xls", "xlsx", "ods"}) {
        QByteArray bytes = WriteSheet(folder, format, R"({"rows": [["Name"], ["x"]]})");
        ASSERT_FALSE(bytes.isEmpty());
        // A zip keeps its directory at its end, so half of an .xlsx or .ods file has lost it.
        bytes.truncate(bytes.size() / 2);
        EXPECT_THROW(ReadSheetRegion(bytes), ESheetError) << format;
    }
    EXPECT_THROW(ReadSheetRegion(QByteArray("PK\x03\x04 not a zip")), ESheetError);
}

TEST(SheetReaderBadInput, AZipThatWouldInflateTooFarIsRefusedBeforeInflating)
{
    TTempFolder folder;
    const QByteArray xlsx = WriteSheet(folder, "xlsx", R"({"rows": [["Name"], ["x"]]})");
    std::vector<TZipEntry> entries = ReadZipDirectory(xlsx);
    ASSERT_FALSE(entries.empty());
    EXPECT_NO_THROW(CheckZipBounds(entries));
    std::vector<TZipEntry> bomb = entries;
    bomb[0].Compressed = 1000;
    // One byte over what 1000 compressed bytes may become, so the ratio is tested at its edge.
    bomb[0].Inflated = 1000 * MaxZipRatio + 1;
    EXPECT_THROW(CheckZipBounds(bomb), ESheetError);
    // Each entry alone stays below MaxZipInflated and is hardly compressed, so the sum of the two,
    // just over the limit, is what has to be refused.
    std::vector<TZipEntry> large(2, TZipEntry{"big", MaxZipInflated / 2, MaxZipInflated / 2 + 1});
    EXPECT_THROW(CheckZipBounds(large), ESheetError);

    // A real bomb: 200 MB of zeros in a few hundred kilobytes.
    const QString script = QStringLiteral(
        "import zipfile,sys\n"
        "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
        "z.writestr('[Content_Types].xml','<Types/>')\n"
        "z.writestr('xl/workbook.xml','<workbook/>')\n"
        "z.writestr('xl/worksheets/sheet1.xml', b'\\0'*200000000)\n"
        "z.close()\n");
    const QByteArray zip = WriteWithPython(folder, "bomb.py", script, "bomb.xlsx");
    ASSERT_FALSE(zip.isEmpty());
    // Makes sure that the zeros really were compressed: the file has to be under 1 MiB while its
    // sheet inflates to 200,000,000 bytes.
    ASSERT_LT(zip.size(), 1 << 20);
    EXPECT_THROW(ReadSheetRegion(zip), ESheetError);
}
