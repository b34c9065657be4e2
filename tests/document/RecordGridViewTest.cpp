/*
 * Checks the arithmetic behind a record grid: which record a grid row stands for, with and without
 * a filter, how the width is shared among the columns, and where a search scrolls to.
 */
#include "document/database/RecordGridView.h"

#include <gtest/gtest.h>

namespace {

void Fill(TPrintDB &db, const QList<QStringList> &records)
{
    db.Clear();
    db.Fields = {{ftText, "Name"}, {ftText, "City"}};
    for (const QStringList &r : records)
        db.Records.append(r);
    db.Marks = QList<bool>(db.Records.size(), true);
}

} // namespace

TEST(RecordGridView, RowsMapToTheRecordsTheyShow)
{
    TPrintDB db;
    Fill(db, {{"Anna", "Brno"}, {"Karel", "Praha"}, {"Anna", "Brno"}, {"Zoe", "Ostrava"}, {"Ivan", "Plzen"}});
    EXPECT_EQ(ShownRecords(db), (QList<int32_t>{0, 1, 2, 3, 4}));
    // Row 0 is the heading, so row 3 is record 2. Without a filter the row number decides, even
    // though record 0 holds equal values.
    EXPECT_EQ(RecordOfRow(db, 3), 2);
    EXPECT_EQ(RecordOfRow(db, 0), -1);
    EXPECT_EQ(RecordOfRow(db, 6), -1);

    db.FilterOn = true;
    db.Marks = {false, false, true, true, true};
    EXPECT_EQ(ShownRecords(db), (QList<int32_t>{2, 3, 4}));
    EXPECT_EQ(RecordOfRow(db, 2), 3);  // the record the row shows, not the second record
    EXPECT_EQ(RecordOfRow(db, 3), 4);
    EXPECT_EQ(RecordOfRow(db, 1), 0);  // equal values: the first record that has them
    EXPECT_EQ(RecordOfRow(db, 4), -1);

    db.Records[2][0] = "anna";  // cells are compared exactly
    EXPECT_EQ(RecordOfRow(db, 1), 2);
    db.Marks.clear();  // marks never computed: nothing shown
    EXPECT_TRUE(ShownRecords(db).isEmpty());
}

TEST(RecordGridView, ColumnWidthsAndSearchScroll)
{
    // Each column gets its share less 2 pixels, the last one 2 less again: 600 / 3 = 200 gives
    // 198, 198, 196. Shares below 100 are raised to 100, so eight columns are wider than the grid.
    EXPECT_EQ(GridColumnWidths(600, 3), (QList<int>{198, 198, 196}));
    EXPECT_EQ(GridColumnWidths(600, 8), (QList<int>{98, 98, 98, 98, 98, 98, 98, 96}));
    EXPECT_EQ(GridColumnWidths(601, 4), (QList<int>{148, 148, 148, 146}));  // 150.25 rounds to 150
    EXPECT_TRUE(GridColumnWidths(600, 0).isEmpty());

    struct TCase {
        // Going down, the new top is Current - 8 (20 gives 12); going up, it is Current + 1 (3
        // gives 4). In between, the top stays.
        int Top, Current, NewTop;
    } cases[] = {{1, 20, 12}, {1, 9, 1}, {1, 10, 2}, {15, 3, 4}, {5, 4, 5}, {5, 3, 4}};
    for (const TCase &c : cases)
        EXPECT_EQ(SearchTopRow(c.Top, c.Current), c.NewTop) << c.Top << " " << c.Current;
    EXPECT_EQ(SearchNotFoundText("Smith"), "Search string \"Smith\"not found");
}
