/*
 * Moves the pixels of an area as a map says, reading from a source and writing to a target of the
 * same size and depth. The map is asked a row at a time; its positions tell where each pixel is
 * fetched from or, with Forward set, where it is carried to. Both ways share one row walk, split
 * into pieces, which skips unselected pixels and positions outside the bitmap. The two bitmaps
 * must not share pixels, as the source is read while the target is written.
 */
#include "platform/imaging/DisplaceFilter.h"

#include "platform/imaging/FilterFrame.h"
#include "platform/imaging/ParallelRows.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace {

// At most eight pieces per processor and never more than rows; hardware_concurrency may answer 0,
// which counts as one.
int Pieces(int rows)
{
    return std::max(1, std::min(rows, int(std::max(1u, std::thread::hardware_concurrency())) * 8));
}

bool Selected(const LDisplacement &D, int x, int y)
{
    if (!D.Mask)
        return true;
    // The offset turns bitmap into mask coordinates: with -10, x 12 reads mask column 2. Pixels
    // beyond the mask count as unselected.
    const int Mx = x + D.MaskOffset.x(), My = y + D.MaskOffset.y();
    return Mx >= 0 && My >= 0 && Mx < D.Mask->Width && My < D.Mask->Height && D.Mask->Row(My)[Mx] != 0;
}

void RestoreArea(LBitmap &target, const LBitmap &source, const QRect &area, int channels)
{
    for (int Y = area.top(); Y <= area.bottom(); ++Y)
        std::memcpy(target.Row(Y) + size_t(area.left()) * size_t(channels), source.Row(Y) + size_t(area.left()) * size_t(channels),
                    size_t(area.width()) * size_t(channels));
}

} // namespace

int LDisplaceBitmap(LBitmap &target, const LBitmap &source, const LDisplacement &displacement)
{
    if (!target.IsAllocated() || !source.IsAllocated())
        return LErrorNoBitmap;
    if ((target.BitsPerPixel != 24 && target.BitsPerPixel != 32) || source.BitsPerPixel != target.BitsPerPixel
        || source.Width != target.Width || source.Height != target.Height || !displacement.Map)
        return LErrorInvalidArgument;
    if (displacement.Mask && displacement.Mask->BitsPerPixel != 8)
        return LErrorInvalidArgument;
    const QRect Area = displacement.Area & QRect(0, 0, target.Width, target.Height);
    if (Area.isEmpty())
        return LSuccess;
    const int Ch = target.BitsPerPixel / 8;
    const int W = target.Width, H = target.Height;
    const int Count = Pieces(Area.height());
    const size_t Bytes = size_t(Area.width()) * size_t(Area.height()) * size_t(Ch);
    auto Rows = [&](int Piece, auto &&Visit) {
        std::vector<int> Px(size_t(Area.width())), Py(size_t(Area.width()));
        // Neighbouring pieces share the same rounded bound, so no row is missed or done twice: 10
        // rows in 4 pieces start at 0, 2, 5 and 7.
        for (int Y = Area.top() + Area.height() * Piece / Count; Y < Area.top() + Area.height() * (Piece + 1) / Count; ++Y) {
            displacement.Map(Y, Area.left(), Area.width(), Px.data(), Py.data());
            for (int I = 0; I < Area.width(); ++I) {
                const int X = Area.left() + I;
                if (Px[size_t(I)] < 0 || Py[size_t(I)] < 0 || Px[size_t(I)] >= W || Py[size_t(I)] >= H || !Selected(displacement, X, Y))
                    continue;
                Visit(X, Y, Px[size_t(I)], Py[size_t(I)]);
            }
        }
    };
    if (!displacement.Forward) {
        const bool Done = LRunPieces(Count, Bytes, [&](int Piece) {
            Rows(Piece, [&](int X, int Y, int Sx, int Sy) {
                std::memcpy(target.Row(Y) + size_t(X) * size_t(Ch), source.Row(Sy) + size_t(Sx) * size_t(Ch), size_t(Ch));
            });
        });
        if (!Done) {
            // Pieces already done have changed the target, so the whole area takes the source's
            // pixels again.
            RestoreArea(target, source, Area, Ch);
            return LErrorUserAbort;
        }
        return LSuccess;
    }
    // Forward: each position remembers the last pixel in row order carried to it (numbered
    // from 1, 0 meaning none), then takes that pixel.
    std::unique_ptr<uint32_t[]> Winner(new (std::nothrow) uint32_t[size_t(W) * size_t(H)]());
    if (!Winner)
        return LErrorNoMemory;
    const bool Marked = LRunPieces(Count, Bytes, [&](int Piece) {
        Rows(Piece, [&](int X, int Y, int Tx, int Ty) {
            // Pieces may carry pixels to one position at once. Keeping the highest number makes
            // the result independent of thread timing; a failed exchange reloads Seen and tries
            // again.
            std::atomic_ref<uint32_t> Slot(Winner[size_t(Ty) * size_t(W) + size_t(Tx)]);
            const uint32_t Mine = uint32_t(Y) * uint32_t(W) + uint32_t(X) + 1;
            uint32_t Seen = Slot.load(std::memory_order_relaxed);
            while (Seen < Mine && !Slot.compare_exchange_weak(Seen, Mine, std::memory_order_relaxed)) {
            }
        });
    });
    // Only marks were written so far, so the target is still untouched.
    if (!Marked)
        return LErrorUserAbort;
    // The second pass is short and is not stopped halfway: the marks are all made.
    LParallelRows(H, size_t(W) * size_t(H) * size_t(Ch), [&](int Y0, int Y1) {
        // The whole bitmap is walked because pixels may land outside the area; unmarked positions
        // keep what the target holds.
        for (int Y = Y0; Y < Y1; ++Y)
            for (int X = 0; X < W; ++X)
                if (const uint32_t From = Winner[size_t(Y) * size_t(W) + size_t(X)]) {
                    // With a width of 100, mark 206 gives index 205: row 2, column 5.
                    const uint32_t Index = From - 1;
                    std::memcpy(target.Row(Y) + size_t(X) * size_t(Ch),
                                source.Row(int(Index / uint32_t(W))) + size_t(Index % uint32_t(W)) * size_t(Ch), size_t(Ch));
                }
    });
    return LSuccess;
}
