#include "platform/imaging/OilPaintFilter.h"

#include "platform/imaging/FilterFrame.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Brightness on 0..255 with weights adding up to 256.
inline int Brightness(const uchar *P) { return (P[2] * 77 + P[1] * 150 + P[0] * 29) >> 8; }

// Rounded quotients (sum + n / 2) / n by a multiplication: with sums below 2^24 (255 times
// 255 x 255 pixels) and n at most 2^16, floor(2^40 / n) + 1 gives the exact quotient.
class TRoundedDivision {
public:
    explicit TRoundedDivision(int largest) : Factors(size_t(largest) + 1)
    {
        for (size_t N = 1; N < Factors.size(); ++N)
            Factors[N] = (uint64_t(1) << Shift) / N + 1;
    }
    uchar operator()(uint32_t sum, uint32_t n) const { return uchar((uint64_t(sum + n / 2) * Factors[n]) >> Shift); }

private:
    static constexpr int Shift = 40;
    std::vector<uint64_t> Factors;
};

// The brightness histogram of one window with the colour sums of each brightness, as it slides
// along a row. Which of several equally frequent brightnesses is the mode follows the window's
// history: a brightness takes over only by passing the mode, and when the mode loses pixels
// the lowest of the most frequent takes its place. To find that one without looking at all
// 256 bins, every count keeps the set of brightnesses that have it.
class TSlidingHistogram {
public:
    explicit TSlidingHistogram(int pixels) : WithCount(size_t(pixels) + 2) {}

    void Clear()
    {
        for (int B = 0; B < 256; ++B)
            if (Count[size_t(B)] != 0)
                Toggle(Count[size_t(B)], B);
        Count.fill(0);
        std::memset(Sum, 0, sizeof Sum);
        Mode = 0;
        Top = 0;
    }

    void Add(const uchar *P)
    {
        const int B = Brightness(P);
        const int C = Count[size_t(B)]++;
        Toggle(C, B);
        Toggle(C + 1, B);
        Top = std::max(Top, C + 1);
        Sum[B][0] += P[0];
        Sum[B][1] += P[1];
        Sum[B][2] += P[2];
        if (C + 1 > Count[size_t(Mode)])
            Mode = B;
    }

    void Remove(const uchar *P)
    {
        const int B = Brightness(P);
        const int C = Count[size_t(B)]--;
        Toggle(C, B);
        Toggle(C - 1, B);
        Sum[B][0] -= P[0];
        Sum[B][1] -= P[1];
        Sum[B][2] -= P[2];
    }

    int ModeCount() const { return Count[size_t(Mode)]; }

    // The mode becomes the lowest brightness of the highest count.
    void FindMode()
    {
        // Top is never below the highest count: adding raises it, removing leaves it above.
        while (Empty(Top))
            --Top;
        const auto &Set = WithCount[size_t(Top)];
        int Word = 0;
        while (Set[size_t(Word)] == 0)
            ++Word;
        Mode = Word * 64 + std::countr_zero(Set[size_t(Word)]);
    }

    void WriteMode(uchar *out, const TRoundedDivision &divide) const
    {
        const uint32_t N = Count[size_t(Mode)];
        for (int K = 0; K < 3; ++K)
            out[K] = divide(Sum[Mode][K], N);
    }

private:
    // Brightnesses with count 0 are toggled too, but that set is never read.
    void Toggle(int count, int b) { WithCount[size_t(count)][size_t(b >> 6)] ^= uint64_t(1) << (b & 63); }
    bool Empty(int count) const
    {
        const auto &Set = WithCount[size_t(count)];
        return (Set[0] | Set[1] | Set[2] | Set[3]) == 0;
    }

    std::array<uint16_t, 256> Count{};
    uint32_t Sum[256][4] = {};
    std::vector<std::array<uint64_t, 4>> WithCount;
    int Mode = 0;
    int Top = 0;
};

class TOilFilter : public LPixelFilter {
public:
    explicit TOilFilter(int size) : Size(size), Divide(size * size) {}
    int Margin() const override { return Size / 2 + 1; }
    bool ReadsBandOnly() const override { return true; }
    void Run(const LFilterContext &C, int y0, int y1) override
    {
        TSlidingHistogram Window(Size * Size);
        std::vector<const uchar *> Rows(static_cast<size_t>(Size));
        for (int Y = y0; Y < y1; ++Y) {
            PointRows(C, Y, Rows);
            Window.Clear();
            FilterRow(C, Y, Rows, Window);
        }
    }

private:
    // The rows of the window around row y, edges repeated.
    void PointRows(const LFilterContext &C, int y, std::vector<const uchar *> &rows) const
    {
        const QRect &S = C.Source.Rect;
        for (int D = 0; D < Size; ++D)
            rows[size_t(D)] = C.Source.At(S.left(), std::clamp(y + D - Size / 2, S.top(), S.bottom()));
    }

    void FilterRow(const LFilterContext &C, int y, const std::vector<const uchar *> &rows, TSlidingHistogram &window) const
    {
        const QRect &S = C.Source.Rect;
        const int Lo = -(Size / 2), Hi = Size - 1 - Size / 2;
        const int Ch = C.Channels;
        auto Column = [&](int x) { return (std::clamp(x, S.left(), S.right()) - S.left()) * Ch; };
        const int X0 = C.Work.left();
        for (int X = X0 + Lo; X <= X0 + Hi; ++X)
            for (const uchar *R : rows)
                window.Add(R + Column(X));
        uchar *Out = C.Target.At(X0, y);
        for (int X = X0;; ++X, Out += Ch) {
            window.WriteMode(Out, Divide);
            if (X == C.Work.right())
                break;
            const int Before = window.ModeCount();
            const int Leaving = Column(X + Lo), Entering = Column(X + Hi + 1);
            for (const uchar *R : rows)
                window.Remove(R + Leaving);
            const bool Lost = window.ModeCount() < Before;
            for (const uchar *R : rows)
                window.Add(R + Entering);
            if (Lost)
                window.FindMode();
        }
    }

    int Size;
    TRoundedDivision Divide;
};

} // namespace

int LOilifyBitmap(LBitmap &bitmap, int size)
{
    if (size < 1 || size > 255)
        return LErrorInvalidArgument;
    TOilFilter Filter(size);
    return LApplyFilter(bitmap, Filter);
}
