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

    void Add(const uchar *P, int B)
    {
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

    void Remove(const uchar *P, int B)
    {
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

// The brightness of every pixel of some rows of the source, worked out once for the 2 x size
// windows that hold it.
class TBrightnessRows {
public:
    explicit TBrightnessRows(const LPixelView &source) : Source(source) {}

    // Rows first .. last, as far as the source holds them.
    void Read(int first, int last)
    {
        const QRect &S = Source.Rect;
        First = std::max(first, S.top());
        last = std::min(last, S.bottom());
        Light.resize(size_t(std::max(0, last - First + 1)) * size_t(S.width()));
        for (int Y = First; Y <= last; ++Y) {
            const uchar *P = Source.At(S.left(), Y);
            uchar *L = Light.data() + size_t(Y - First) * size_t(S.width());
            for (int X = 0; X < S.width(); ++X, P += Source.Channels)
                L[X] = uchar(Brightness(P));
        }
    }
    const uchar *Row(int y) const { return Light.data() + size_t(y - First) * size_t(Source.Rect.width()); }

private:
    const LPixelView &Source;
    int First = 0;
    std::vector<uchar> Light;
};

// The rows of one window, top to bottom: their pixels and their brightnesses.
struct TWindowRows {
    explicit TWindowRows(int size) : Pixels(size_t(size)), Lights(size_t(size)) {}
    std::vector<const uchar *> Pixels;
    std::vector<const uchar *> Lights;
};

class TOilFilter : public LPixelFilter {
public:
    explicit TOilFilter(int size) : Size(size), Lo(-(size / 2)), Hi(size - 1 - size / 2), Divide(size * size) {}
    int Margin() const override { return Size / 2 + 1; }
    bool ReadsBandOnly() const override { return true; }
    void Run(const LFilterContext &C, int y0, int y1) override
    {
        TBrightnessRows Light(C.Source);
        TSlidingHistogram Window(Size * Size);
        TWindowRows Rows(Size);
        // Brightnesses for a few rows at a time, so that they add little to the band's memory.
        for (int Piece = y0; Piece < y1; Piece += RowsPerPiece) {
            const int End = std::min(y1, Piece + RowsPerPiece);
            Light.Read(Piece + Lo, End - 1 + Hi);
            for (int Y = Piece; Y < End; ++Y) {
                PointRows(C.Source, Light, Y, Rows);
                Window.Clear();
                FilterRow(C, Y, Rows, Window);
            }
        }
    }

private:
    static constexpr int RowsPerPiece = 64;

    // The rows around row y, the edge rows repeated beyond the picture.
    void PointRows(const LPixelView &source, const TBrightnessRows &light, int y, TWindowRows &rows) const
    {
        for (int D = Lo; D <= Hi; ++D) {
            const int R = std::clamp(y + D, source.Rect.top(), source.Rect.bottom());
            rows.Pixels[size_t(D - Lo)] = source.At(source.Rect.left(), R);
            rows.Lights[size_t(D - Lo)] = light.Row(R);
        }
    }

    // Slides the window along row y: the leaving column out, the entering one in, each top to
    // bottom, because the order decides between equally frequent brightnesses.
    void FilterRow(const LFilterContext &C, int y, const TWindowRows &rows, TSlidingHistogram &window) const
    {
        const QRect &S = C.Source.Rect;
        const int Ch = C.Channels;
        auto Column = [&S](int x) { return std::clamp(x, S.left(), S.right()) - S.left(); };
        auto AddColumn = [&](int column) {
            for (int D = 0; D < Size; ++D)
                window.Add(rows.Pixels[size_t(D)] + column * Ch, rows.Lights[size_t(D)][column]);
        };
        const int X0 = C.Work.left();
        for (int X = X0 + Lo; X <= X0 + Hi; ++X)
            AddColumn(Column(X));
        uchar *Out = C.Target.At(X0, y);
        for (int X = X0;; ++X, Out += Ch) {
            window.WriteMode(Out, Divide);
            if (X == C.Work.right())
                break;
            const int Before = window.ModeCount();
            const int Leaving = Column(X + Lo);
            for (int D = 0; D < Size; ++D)
                window.Remove(rows.Pixels[size_t(D)] + Leaving * Ch, rows.Lights[size_t(D)][Leaving]);
            const bool Lost = window.ModeCount() < Before;
            AddColumn(Column(X + Hi + 1));
            if (Lost)
                window.FindMode();
        }
    }

    int Size, Lo, Hi;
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
