/*
 * Maps merge records to grid rows and back and computes the grid's widths, scroll position and
 * search message, in functions that keep no state of their own.
 */
#include "document/database/RecordGridView.h"

#include "platform/rt/Numbers.h"

#include <algorithm>
#include <numeric>

QList<int32_t> ShownRecords(const TPrintDB &db)
{
    QList<int32_t> shown;
    if (!db.FilterOn) {
        shown.resize(db.RecordCount());
        std::iota(shown.begin(), shown.end(), 0);
        return shown;
    }
    // Marks may be shorter than the record list; a record past its end counts as unmarked.
    for (int32_t r = 0; r < db.RecordCount(); ++r)
        if (r < db.Marks.size() && db.Marks[r])
            shown.append(r);
    return shown;
}

int32_t RecordOfRow(const TPrintDB &db, int row)
{
    if (!db.FilterOn)
        return row >= 1 && row <= db.RecordCount() ? row - 1 : -1;
    const QList<int32_t> shown = ShownRecords(db);
    if (row < 1 || row > shown.size())
        return -1;
    const Tfieldcols &cells = db.Records[shown[row - 1]];
    for (int32_t r = 0; r < db.RecordCount(); ++r)
        if (db.Records[r] == cells)
            return r;
    return -1;
}

QList<int> GridColumnWidths(int gridWidth, int fieldCount)
{
    QList<int> widths;
    if (fieldCount <= 0)
        return widths;
    // A grid 600 wide gives 3 fields 198, 198 and 196. With 10 fields the divisor stays 6, so each
    // gets 98 and the columns run wider than the grid.
    const int width = RoundInt(double(gridWidth) / std::min(fieldCount, 6)) - 2;
    widths.fill(width, fieldCount);
    widths.back() -= 2;
    return widths;
}

int SearchTopRow(int topRow, int32_t current)
{
    if (topRow + 8 < current)
        return current - 8;
    if (current + 1 < topRow)
        return current + 1;
    return topRow;
}

QString SearchNotFoundText(const QString &searched)
{
    return QStringLiteral("Search string \"") + searched + QStringLiteral("\"not found");
}
