/*
 * Checks that a spreadsheet's worksheet, cut into pieces at its rows, still gives the same cells
 * as when it is read in larger portions. A Python script writes a small workbook full of awkward
 * XML, and its bytes go either through ReadXlsxSheet into cells, compared as rows of text, or
 * straight to TWorksheetPieces, whose pieces are taken one after another until an empty one ends
 * them. The first test compares the cells, the second the XML of the pieces themselves, and the
 * third covers parts whose directory entry does not match their data or that offer no rows to cut
 * at. The tests need /usr/bin/python3.
 */
#include "document/database/OrcusSheetReader.h"
#include "document/database/SheetCells.h"
#include "document/database/SheetError.h"
#include "document/database/WorksheetPieces.h"
#include "document/database/ZipBounds.h"
#include "tests/document/SheetFixtures.h"

#include <QDate>
#include <QLocale>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A workbook whose first worksheet has what a cut must keep whole or in place: rows and cells
// that do not name their place, a comment and a CDATA section and an attribute value that hold
// row tags, shared strings, a shared formula over many rows, inline strings and a date format;
// the second worksheet must stay out. PREFIX names the elements with a namespace prefix.
QByteArray WriteTrickyWorkbook(const TTempFolder &folder, const QString &prefix)
{
    // Row 1 holds the headings and rows 2 to 41 the data. Rows divisible by 7 leave out the r
    // attribute on the row and on its cells, so their place follows from order alone. Row 10 has
    // row tags inside CDATA, row 12 a ">" inside an attribute value, and a commented-out row 99
    // follows row 20, so a plain search for tags or for the next ">" would cut in the wrong spot.
    // Only row 2 carries the text of the shared formula; the other rows refer to it by si="0", and
    // each stores its own result.
    const QString script = QStringLiteral(R"(import sys, zipfile
p = sys.argv[2]
q = p + ':' if p else ''
ns = ('xmlns:' + p if p else 'xmlns') + '="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
strings = ['Name', 'Value', 'Twice', 'When', 'Note'] + ['n%d' % r for r in range(2, 42)]
def cell(ref, inner, attrs=''):
    return '<%sc%s%s>%s</%sc>' % (q, ' r="%s"' % ref if ref else '', attrs, inner, q)
def v(x):
    return '<%sv>%s</%sv>' % (q, x, q)
rows = ['<%srow r="1">' % q + ''.join(cell('%s1' % c, v(i), ' t="s"') for i, c in enumerate('ABCDE')) + '</%srow>' % q]
for r in range(2, 42):
    named = r % 7 != 0
    ref = (lambda c: '%s%d' % (c, r)) if named else (lambda c: None)
    f = ('<%sf t="shared" ref="C2:C41" si="0">A2*2</%sf>' % (q, q)) if r == 2 else ('<%sf t="shared" si="0"/>' % q)
    cells = cell(ref('A'), v(strings.index('n%d' % r)), ' t="s"') + cell(ref('B'), v(r * 1.5)) + \
            cell(ref('C'), f + v(2 * r)) + cell(ref('D'), v(45000 + r), ' s="1"')
    if r == 10:
        cells += cell(ref('E'), '<%sis><%st><![CDATA[a </%srow><%srow r="98"> b]]></%st></%sis>' % (q, q, q, q, q, q), ' t="inlineStr"')
    elif r % 2 == 0:
        cells += cell(ref('E'), '<%sis><%st>i%d</%st></%sis>' % (q, q, r, q, q), ' t="inlineStr"')
    attrs = ' r="%d"' % r if named else ''
    if r == 12:
        attrs += ' u:note="a>b"'
    rows.append('<%srow%s>%s</%srow>' % (q, attrs, cells, q))
    if r == 20:
        rows.append('<!-- <%srow r="99"><%sc r="A99"><%sv>9</%sv></%sc></%srow> -->' % (q, q, q, q, q, q))
sheet = ('<?xml version="1.0" encoding="UTF-8"?><%sworksheet %s xmlns:u="urn:test">'
         '<%sdimension ref="A1:E41"/><%ssheetData>%s</%ssheetData><%spageMargins left="0.7" right="0.7" top="0.75" '
         'bottom="0.75" header="0.3" footer="0.3"/></%sworksheet>') % (q, ns, q, q, ''.join(rows), q, q, q)
main = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
rel = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)
z.writestr('[Content_Types].xml', '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
    '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
    '<Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
    '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
    '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></Types>')
z.writestr('_rels/.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % rel)
z.writestr('xl/workbook.xml', '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="%s" xmlns:r="%s"><sheets>'
    '<sheet name="First" sheetId="1" r:id="rId1"/><sheet name="Second" sheetId="2" r:id="rId2"/></sheets></workbook>' % (main, rel))
z.writestr('xl/_rels/workbook.xml.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
    '<Relationship Id="rId2" Type="%s/worksheet" Target="worksheets/sheet2.xml"/>'
    '<Relationship Id="rId3" Type="%s/sharedStrings" Target="sharedStrings.xml"/>'
    '<Relationship Id="rId4" Type="%s/styles" Target="styles.xml"/></Relationships>' % (rel, rel, rel, rel))
z.writestr('xl/sharedStrings.xml', '<?xml version="1.0" encoding="UTF-8"?><sst xmlns="%s" count="%d" uniqueCount="%d">%s</sst>'
    % (main, len(strings), len(strings), ''.join('<si><t>%s</t></si>' % s for s in strings)))
z.writestr('xl/styles.xml', '<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="%s"><fonts count="1"><font/></fonts>'
    '<fills count="1"><fill/></fills><borders count="1"><border/></borders><cellStyleXfs count="1"><xf/></cellStyleXfs>'
    '<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14" applyNumberFormat="1"/></cellXfs></styleSheet>' % main)
z.writestr('xl/worksheets/sheet1.xml', sheet)
z.writestr('xl/worksheets/sheet2.xml', '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="%s"><sheetData>'
    '<row r="50"><c r="A50" t="s"><v>0</v></c></row></sheetData></worksheet>' % main)
z.close()
)");
    // Each failure here returns an empty array, which the tests assert against before they go on.
    if (!folder.Write(QStringLiteral("tricky.py"), script.toUtf8()))
        return {};
    QProcess python;
    // The script takes the output path first and the prefix second. An empty prefix is still
    // passed as an argument, so sys.argv[2] exists and the elements are written without a prefix.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {folder.File(QStringLiteral("tricky.py")), folder.File(QStringLiteral("tricky.xlsx")), prefix});
    // waitForFinished also returns false when Python could not be started, so a missing
    // interpreter ends here as well as a run longer than 60 seconds.
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {};
    return folder.Read(QStringLiteral("tricky.xlsx"));
}

// Reads into fresh cells on every call, so that nothing from a read with another piece size can
// hide a lost row.
QList<QStringList> ReadInPieces(const QByteArray &xlsx, size_t pieceBytes)
{
    TSheetCells cells;
    ReadXlsxSheet(xlsx, cells, pieceBytes);
    return RegionRows(cells.CurrentRegion());
}

// Returns a copy of the entry, as the directory it is found in is local; a workbook without that
// name gives a default entry.
TZipEntry FirstSheetEntry(const QByteArray &xlsx)
{
    const std::vector<TZipEntry> entries = ReadZipDirectory(xlsx);
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [](const TZipEntry &e) { return e.Name == "xl/worksheets/sheet1.xml"; });
    return entry != entries.end() ? *entry : TZipEntry{};
}

}   // namespace

TEST(WorksheetPieces, AWorksheetReadInPiecesHasTheCellsOfItsWholeRead)
{
    // The expected numbers and short dates are written as text, so the locale is fixed to keep
    // them the same on every machine.
    QLocale::setDefault(QLocale::c());
    TTempFolder folder;
    for (const QString &prefix : {QString(), QStringLiteral("x")}) {
        const QByteArray xlsx = WriteTrickyWorkbook(folder, prefix);
        ASSERT_FALSE(xlsx.isEmpty()) << "the fixture could not be written";
        // The read with the regular piece size is the reference: its contents are checked by hand
        // below, then the small sizes have only to equal it.
        const QList<QStringList> whole = ReadInPieces(xlsx, WorksheetPieceBytes);
        ASSERT_EQ(whole.size(), 41) << prefix.toStdString();
        EXPECT_EQ(whole[0], (QStringList{"Name", "Value", "Twice", "When", "Note"}));
        // Day serials count from 30 December 1899 for dates after February 1900, so 45002 is 17
        // March 2023. QLocale() here is the default set above.
        const auto date = [](int serial) { return QLocale().toString(QDate(1899, 12, 30).addDays(serial), QLocale::ShortFormat); };
        // Row 2 has 2 * 1.5 = 3 and the stored result 4. The formula A2*2 points at the text "n2",
        // so the 4 can only come from the stored value.
        EXPECT_EQ(whole[1], (QStringList{"n2", "3", "4", date(45002), "i2"}));
        const QString q = prefix.isEmpty() ? QString() : prefix + u':';
        EXPECT_EQ(whole[9][4], "a </" + q + "row><" + q + "row r=\"98\"> b") << "the CDATA section is a text";
        EXPECT_EQ(whole[13], (QStringList{"n14", "21", "28", date(45014), ""}))
            << "a row that does not name its place follows the one before";
        EXPECT_EQ(whole[40][0], "n41");
        // A size of 1 cuts at every row that allows it, while 64 and 700 let the cuts fall at
        // other rows.
        for (const size_t pieceBytes : {size_t(1), size_t(64), size_t(700)})
            EXPECT_EQ(ReadInPieces(xlsx, pieceBytes), whole) << prefix.toStdString() << " in pieces of " << pieceBytes;
    }
    QLocale::setDefault(QLocale::system());
}

TEST(WorksheetPieces, EachPieceIsAWorksheetThatStartsWithARowNamingItsPlace)
{
    TTempFolder folder;
    const QByteArray xlsx = WriteTrickyWorkbook(folder, QString());
    ASSERT_FALSE(xlsx.isEmpty());
    const TZipEntry entry = FirstSheetEntry(xlsx);
    // With a size of one byte a piece is full after any row, so each row that may start a piece
    // does.
    TWorksheetPieces pieces(xlsx, entry, 1);
    ASSERT_TRUE(pieces.Cuttable());
    // Everything up to and including the sheetData tag, which each piece has to repeat to be a
    // worksheet of its own.
    const QByteArray start = ZipEntryContent(xlsx, entry, 1 << 20).left(
        ZipEntryContent(xlsx, entry, 1 << 20).indexOf("<sheetData>") + qsizetype(strlen("<sheetData>")));
    QByteArray rows;
    int count = 0;
    // The count goes up only after a piece is checked, so it is the piece's index inside the loop
    // and the number of pieces after it.
    for (QByteArray piece = pieces.Next(); !piece.isEmpty(); piece = pieces.Next(), ++count) {
        ASSERT_TRUE(piece.startsWith(start)) << count;
        QXmlStreamReader xml(piece);
        // The reader also reaches its end on an error, so hasError tells the two apart; a piece
        // that lacks its closing tags fails there.
        while (!xml.atEnd())
            xml.readNext();
        EXPECT_FALSE(xml.hasError()) << count << ": " << xml.errorString().toStdString();
        QByteArray body = piece.mid(start.size());
        // The first piece begins where the part's rows begin; only the later ones begin at a cut.
        if (count > 0) {
            EXPECT_TRUE(body.startsWith("<row r=\"")) << count;
        }
        // Closing tags added at a cut are not in the part at that place and must go before the
        // pieces are joined. The last piece keeps the part's own ending, where pageMargins stands
        // between the two tags.
        if (body.endsWith("</sheetData></worksheet>") && !body.contains("pageMargins"))
            body.chop(qsizetype(strlen("</sheetData></worksheet>")));
        rows += body;
    }
    // Rows 7, 14, ... do not name their place and so never start a piece; the rest each do.
    EXPECT_EQ(count, 41 - 5);
    // Equality of the bytes shows that no row is lost, repeated or moved, and that the comment
    // after row 20 and the part's ending survive.
    EXPECT_EQ(start + rows, ZipEntryContent(xlsx, entry, 1 << 20)) << "the pieces' rows are the part's";
}

TEST(WorksheetPieces, APartThatEndsEarlyOrHasNoRowsIsNotCut)
{
    TTempFolder folder;
    const QByteArray xlsx = WriteTrickyWorkbook(folder, QString());
    ASSERT_FALSE(xlsx.isEmpty());
    TZipEntry shorter = FirstSheetEntry(xlsx);
    // Half the compressed bytes make the stream stop before its end. The pieces are drawn until
    // none is left, since the error may come from the constructor or from a later Next.
    shorter.Compressed /= 2;
    EXPECT_THROW(
        {
            TWorksheetPieces pieces(xlsx, shorter, 1);
            while (!pieces.Next().isEmpty()) {
            }
        },
        ESheetError);
    TZipEntry lying = FirstSheetEntry(xlsx);
    // Here the data is whole but one byte longer than the directory says, which must be refused
    // too.
    lying.Inflated -= 1;
    EXPECT_THROW(
        {
            TWorksheetPieces pieces(xlsx, lying, 1);
            while (!pieces.Next().isEmpty()) {
            }
        },
        ESheetError);

    const std::vector<TZipEntry> entries = ReadZipDirectory(xlsx);
    // An empty sheetData element, a worksheet without one, and a part that opens with the UTF-16
    // little-endian byte order mark.
    for (const char *part : {"<worksheet><sheetData/></worksheet>", "<worksheet><cols/></worksheet>", "\xFF\xFE<\0w\0"}) {
        const auto sheet = std::find_if(entries.begin(), entries.end(),
                                        [](const TZipEntry &e) { return e.Name == "xl/worksheets/sheet1.xml"; });
        // The entry is replaced under its old name, then looked up again in the new archive,
        // because the old entry describes the old data.
        const QByteArray zip = ZipOfEntries(xlsx, entries, {{sheet->Name, QByteArray(part)}});
        TWorksheetPieces pieces(zip, FirstSheetEntry(zip), 1);
        EXPECT_FALSE(pieces.Cuttable()) << part;
        // Next gives an empty piece at once, just as it does after the last one, so Cuttable is
        // what tells the two cases apart.
        EXPECT_TRUE(pieces.Next().isEmpty());
    }
}
