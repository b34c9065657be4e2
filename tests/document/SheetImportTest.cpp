/*
 * Takes small sheets through ImportSheetRegion into a TPrintDB and checks how TPrintDBTableModel
 * maps table rows to records. The import picks columns by their header texts and makes the
 * database name from the one it is given. The model works on the database it was constructed with,
 * so the test changes fields, records, marks or the filter there and then calls Refill before it
 * looks at the rows again.
 */
#include "document/database/PrintDBTableModel.h"
#include "document/database/PrintDataBase.h"
#include "document/database/SheetImport.h"
#include "document/database/SheetReader.h"

#include <gtest/gtest.h>

namespace {

TSheetRegion RegionOf(const QList<QStringList> &rows)
{
    TSheetCells cells;
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            cells.SetText(r, c, rows[r][c]);
    return cells.CurrentRegion();
}

}   // namespace

TEST(SheetImport, ChosenColumnsInTheirOrderAndDuplicateHeadersFeedFromTheFirst)
{
    const TSheetRegion region = RegionOf({{"Name", "City", "Name", "Zip"},
                                          {"Anna", "Brno", "other", "602"},
                                          {"Bob", "", "x", "110"}});
    EXPECT_EQ(OfferedHeaders(region), (QStringList{"Name", "City", "Name", "Zip"}));
    TPrintDB db;
    QList<int32_t> progress;
    // Both "Name" entries read column 0, so "other" and "x" from the second Name column stay out.
    // Progress counts sheet rows from 1 with the header as row 1, so two records report 2 and 3.
    ImportSheetRegion(region, {"Zip", "Name", "Name"}, "My list", db, [&](int32_t row) { progress << row; });
    EXPECT_EQ(db.Name, "My list.pdb");
    ASSERT_EQ(db.FieldCount(), 3);
    EXPECT_EQ(db.Fields[0].FieldName, "Zip");
    EXPECT_EQ(db.Fields[1].FieldType, ftText);
    ASSERT_EQ(db.RecordCount(), 2);
    EXPECT_EQ(db.Records[0], (QStringList{"602", "Anna", "Anna"}));
    EXPECT_EQ(db.Records[1], (QStringList{"110", "Bob", "Bob"}));
    EXPECT_EQ(db.Marks.size(), 2);
    EXPECT_EQ(progress, (QList<int32_t>{2, 3}));
}

TEST(SheetImport, HeaderOnlySheetGivesFieldsWithoutRecordsAndNamesGetOneExtension)
{
    TPrintDB db;
    ImportSheetRegion(RegionOf({{"Name", "City"}}), {"City"}, "list.pdb", db);
    EXPECT_EQ(db.FieldCount(), 1);
    EXPECT_EQ(db.RecordCount(), 0);
    EXPECT_EQ(db.Name, "list.pdb");
    // An extension counts at the very end of the name, in upper or lower case; elsewhere it is
    // part of the name and ".pdb" is added.
    EXPECT_EQ(ImportedDatabaseName("my.pdb.old"), "my.pdb.old.pdb");
    EXPECT_EQ(ImportedDatabaseName("LIST.PDB"), "LIST.PDB");
    EXPECT_EQ(ImportedDatabaseName(""), ".pdb");
}

TEST(PrintDBTableModel, RowsAreTheShownRecordsSoEqualRecordsStayApart)
{
    TPrintDB db;
    db.Fields = {{ftText, "Name"}, {ftText, "City"}};
    db.Records = {{"Anna", "Brno"}, {"Zoe", "Praha"}, {"Anna", "Brno"}, {"Eva", "Brno"}};
    db.Marks = {false, false, true, true};
    TPrintDBTableModel model(db);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "City");
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "Praha");

    db.FilterOn = true;
    model.Refill();
    EXPECT_EQ(model.rowCount(), 2);
    // The first shown row is the third record, not the first one that holds the same values.
    EXPECT_EQ(model.RecordOfTableRow(0), 2);
    EXPECT_EQ(model.TableRowOfRecord(3), 1);
    EXPECT_EQ(model.TableRowOfRecord(0), -1);

    // With the filter on and no mark set, the model still has a row to draw, but it stands for no
    // record: hence -1 and an empty text.
    db.Marks = {false, false, false, false};
    model.Refill();
    EXPECT_EQ(model.rowCount(), 1);   // one empty row
    EXPECT_FALSE(model.ShowsRecords());
    EXPECT_EQ(model.RecordOfTableRow(0), -1);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "");

    db.Fields.clear();
    db.Records.clear();
    db.Marks.clear();
    model.Refill();
    EXPECT_EQ(model.columnCount(), 0);
}
