#pragma once
// The arithmetic of the windows that show a merge database as a grid (one column per field,
// a header row, then one row per shown record): which records the rows show, which record a
// row chooses, the column widths and where a search scrolls to. Grid rows count from 1, the
// header being row 0.
#include "document/database/PrintDataBase.h"

#include <QList>

#include <cstdint>

// The records the grid rows show, in order: all records, or with the filter on the marked ones.
QList<int32_t> ShownRecords(const TPrintDB &db);
// The record a grid row (1-based) chooses: with the filter off row - 1; with the filter on the
// first record whose values equal the row's cells exactly. -1 for a row that shows no record.
int32_t RecordOfRow(const TPrintDB &db, int row);
// Widths of the field columns: round(grid width / min(fields, 6)) - 2 each, the last 2 less.
QList<int> GridColumnWidths(int gridWidth, int fieldCount);
// The top grid row after a search moved the current record: it keeps the current record at
// most 8 rows below the top, and brings it back into view when it lies above.
int SearchTopRow(int topRow, int32_t current);
// The report of an exact search that found nothing.
QString SearchNotFoundText(const QString &searched);
