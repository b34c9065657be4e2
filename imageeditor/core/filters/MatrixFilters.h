#pragma once
// The user's own convolution filters and their file, "filters.txt" in the folder "Filters/" of
// the plug-in's folder: an ini file with one section per filter (Name, Size, D, Bias and the
// rows Line0 .. Line<Size - 1>, each value followed by ";"). The reader takes the sections in
// file order and never refuses a file: a value that is not an integer reads as 0 (with a line
// on standard error), values beyond the record's 101 slots are dropped, and a filter whose size
// is not 3, 5 or 7 keeps its place, since scripts name user filters by position, but cannot
// run. The writer goes through the safe writer, so a failed save keeps the old file.
#include "platform/imaging/SpatialFilters.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

class TIniFile;

// One user convolution filter of the "Other filters" list (filled from the filter file).
struct TMatrixFilterRec {
    int D = 1;
    int Bias = 0;
    int Size = 3;
    std::vector<int> Matrix;
    QString Name;
};
// The list the "Other filters" command and its dialog work on.
std::vector<TMatrixFilterRec> &UserMatrixFilters();

constexpr int MatrixFilterSlots = 101;
// At most this many filters are read from one file; the rest are skipped with a warning.
constexpr int MaxMatrixFilters = 10000;

// One section into a record (Matrix gets its 101 slots); what could not be read is told in
// Warnings.
void ReadMatrixFilter(const TIniFile &Ini, const QString &Section, TMatrixFilterRec &Rec, QStringList *Warnings = nullptr);
// The text of the file for a list, sections "Filter0", "Filter1" ... in list order.
QByteArray MatrixFiltersText(const std::vector<TMatrixFilterRec> &List);
// Parses a filter file's content.
void ParseMatrixFilters(const QByteArray &Content, std::vector<TMatrixFilterRec> &List, QStringList *Warnings = nullptr);
// Reads "filters.txt" of Folder when the folder holds a ".txt" file; the list is emptied first.
// The warnings go to standard error.
void LoadMatrixFilters(const QString &Folder, std::vector<TMatrixFilterRec> &List);
// Writes the whole list to the file; false with the reason when it could not be written.
bool SaveMatrixFilters(const QString &FileName, const std::vector<TMatrixFilterRec> &List, QString *Error = nullptr);
// Whether a filter can run: size 3, 5 or 7.
bool MatrixFilterRunnable(const TMatrixFilterRec &Rec);
// The filter as the spatial filter's kernel (the first Size x Size values).
LSpatialKernel MatrixFilterKernel(const TMatrixFilterRec &Rec);
