#pragma once
// The search of the database windows' search panel, shared by the record grid editor and the
// record picker: an exact find or the incremental one over the key column moves the database's
// current record, and the grid scrolls so the record shows as the record grid scrolls.
#include <QString>

#include <functional>

class QTableView;
class TPrintDB;
class TPrintDBTableModel;
struct TRecordFindPanel;

// Whether the grid's selection model tells its watchers (the grid itself among them) that the found
// record's cell became current, or stays quiet while it does.
enum class TFoundCellNotice { Told, Quiet };
// What the search button of both windows does: with records, searches the key column for the find
// panel's text and puts the grid's current cell, and the focus, on the record found. An exact
// search that finds nothing moves nothing and shows notFoundText(text).
void SearchFromFindPanel(TPrintDB &db, QTableView &grid, const TPrintDBTableModel &model, const TRecordFindPanel &find,
                         const std::function<QString(const QString &)> &notFoundText, TFoundCellNotice notice);
