// Feeds arbitrary bytes as the user filter file: the file is parsed as the main window reads it,
// written back as Save writes it and parsed again, and every filter runs on a small bitmap as
// "Other filters" runs it (one that cannot run must say so, never crash).
#include "imageeditor/core/filters/MatrixFilters.h"
#include "platform/imaging/LBitmap.h"
#include "platform/imaging/SpatialFilters.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<TMatrixFilterRec> List;
    ParseMatrixFilters(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), List);
    std::vector<TMatrixFilterRec> Again;
    ParseMatrixFilters(MatrixFiltersText(List), Again);
    if (Again.size() != List.size())
        std::abort();
    LBitmap Bitmap;
    LCreateBitmap(Bitmap, 9, 7, 32);
    for (int Y = 0; Y < Bitmap.Height; ++Y)
        for (int X = 0; X < Bitmap.Width; ++X)
            reinterpret_cast<uint32_t *>(Bitmap.Row(Y))[X] = 0xFF000000u | uint32_t(X * 29) << 16 | uint32_t(Y * 37);
    int Ran = 0;
    for (const TMatrixFilterRec &R : List) {
        if (R.Matrix.size() != size_t(MatrixFilterSlots))
            std::abort();
        if (!MatrixFilterRunnable(R))
            continue;
        if (LSpatialFilterBitmap(Bitmap, MatrixFilterKernel(R)) != LSuccess)
            std::abort();
        if (++Ran >= 64)   // a file of thousands of filters needs no more runs to be tried
            break;
    }
    return 0;
}
