#pragma once
// A merge database made from the current region of a spreadsheet: the chosen headers become
// text fields in the order chosen, each fed by the first column whose header equals its name
// exactly, and every further row of the region becomes a record.
#include "document/database/SheetCells.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TPrintDB;

// Records x fields beyond this are refused (the import would take more memory than a merge
// database is meant to hold).
constexpr int64_t MaxImportedValues = int64_t(1) << 24;

// The database name of a typed name: ".pdb" is added unless the name already ends with it.
QString ImportedDatabaseName(const QString &typed);
// The headers the import window offers: the region's first row without its empty texts.
QStringList OfferedHeaders(const TSheetRegion &region);

// Clears db, names it ImportedDatabaseName(name) and fills it; progress gets the region's row
// number (1-based, 2 for the first record) after each row. Nothing is saved. Throws
// ESheetError when the database would exceed MaxImportedValues.
void ImportSheetRegion(const TSheetRegion &region, const QStringList &fields, const QString &name, TPrintDB &db,
                       const std::function<void(int32_t row)> &progress = {});
