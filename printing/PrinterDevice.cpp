#include "printing/PrinterDevice.h"

#include <QSizeF>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

struct TPaperEntry {
    int Code;
    int ShortMm, LongMm;
    QPageSize::PageSizeId Id;
};

// The papers paper selection knows, by their size in whole millimetres. Ledger is the 11 x 17
// inch sheet; it is set upright (Qt's Tabloid) so that the orientation alone turns it, as for
// every other paper. Executive is the 7.25 x 10.5 inch sheet, B4 the ISO one, B5 the JIS one.
constexpr std::array<TPaperEntry, 10> PaperTable{{
    {pcLetter, 216, 279, QPageSize::Letter},
    {pcLedger, 279, 432, QPageSize::Tabloid},
    {pcLegal, 216, 356, QPageSize::Legal},
    {pcExecutive, 184, 267, QPageSize::ExecutiveStandard},
    {pcA3, 297, 420, QPageSize::A3},
    {pcA4, 210, 297, QPageSize::A4},
    {pcA5, 148, 210, QPageSize::A5},
    {pcB4, 250, 354, QPageSize::B4},
    {pcB5, 182, 257, QPageSize::JisB5},
    {pcEnvelopeDL, 110, 220, QPageSize::EnvelopeDL},
}};

} // namespace

QPageSize PageSizeOfPaperCode(int code)
{
    for (const TPaperEntry &e : PaperTable)
        if (e.Code == code)
            return QPageSize(e.Id);
    return QPageSize();
}

int PaperCodeOfSize(int shortMm, int longMm)
{
    for (const TPaperEntry &e : PaperTable)
        if (e.ShortMm == shortMm && e.LongMm == longMm)
            return e.Code;
    return pcNone;
}

int PaperCodeOfPageSize(const QPageSize &size)
{
    if (!size.isValid())
        return pcNone;
    for (const TPaperEntry &e : PaperTable)
        if (e.Id == size.id())
            return e.Code;
    // A printer may name the same sheet by its own size: compare in tenths of millimetres.
    const QSizeF mm = size.size(QPageSize::Millimeter);
    const double s = std::min(mm.width(), mm.height()), l = std::max(mm.width(), mm.height());
    for (const TPaperEntry &e : PaperTable) {
        const QSizeF ref = QPageSize(e.Id).size(QPageSize::Millimeter);
        if (std::abs(ref.width() - s) < 0.6 && std::abs(ref.height() - l) < 0.6)
            return e.Code;
    }
    return pcNone;
}
