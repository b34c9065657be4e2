#include "platform/imaging/BlurFilters.h"

#include "platform/imaging/FilterCv.h"
#include "platform/imaging/FilterFrame.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

int Pieces(int units)
{
    return std::max(1, std::min(units, int(std::max(1u, std::thread::hardware_concurrency())) * 8));
}

class TExactGauss : public LPixelFilter {
public:
    explicit TExactGauss(int radius) : Sigma(radius), Size(2 * int(std::ceil(3.0 * radius)) + 1) {}
    int Margin() const override { return Size / 2 + 1; }
    bool ReadsBandOnly() const override { return true; }
    void Run(const LFilterContext &C, int y0, int y1) override
    {
        const QRect Band = BandRect(C, y0, y1);
        cv::Mat To = CvPart(C.Target, Band);
        cv::GaussianBlur(CvPart(C.Source, Band), To, cv::Size(Size, Size), Sigma, Sigma, cv::BORDER_REPLICATE);
    }

private:
    double Sigma;
    int Size;
};

// Deriche's fourth-order recursive Gaussian: a causal and an anti-causal pass of four poles
// each, whose sum approximates the Gaussian closely at any standard deviation. The
// coefficients are the fit of two damped cosines to the Gaussian (cos, sin, frequency and
// decay of each), in units of the standard deviation.
struct TDeriche {
    double N[4], M[4], D[4];   // causal and anti-causal numerators, shared denominator
    double SumN, SumM, SumD;

    explicit TDeriche(double sigma)
    {
        const double A1 = 1.3530, B1 = 1.8151, W1 = 0.6681, L1 = 1.3932;
        const double A2 = -0.3531, B2 = 0.0902, W2 = 2.0787, L2 = 1.3732;
        const double C1 = std::cos(W1 / sigma), S1 = std::sin(W1 / sigma), E1 = std::exp(-L1 / sigma);
        const double C2 = std::cos(W2 / sigma), S2 = std::sin(W2 / sigma), E2 = std::exp(-L2 / sigma);
        N[0] = A1 + A2;
        N[1] = E2 * (B2 * S2 - (A2 + 2 * A1) * C2) + E1 * (B1 * S1 - (A1 + 2 * A2) * C1);
        N[2] = 2 * E1 * E2 * ((A1 + A2) * C2 * C1 - B1 * C2 * S1 - B2 * C1 * S2) + A2 * E1 * E1 + A1 * E2 * E2;
        N[3] = E2 * E1 * E1 * (B2 * S2 - A2 * C2) + E1 * E2 * E2 * (B1 * S1 - A1 * C1);
        D[0] = -2 * E2 * C2 - 2 * E1 * C1;
        D[1] = 4 * C2 * C1 * E1 * E2 + E2 * E2 + E1 * E1;
        D[2] = -2 * C1 * E1 * E2 * E2 - 2 * C2 * E2 * E1 * E1;
        D[3] = E1 * E1 * E2 * E2;
        M[0] = N[1] - D[0] * N[0];
        M[1] = N[2] - D[1] * N[0];
        M[2] = N[3] - D[2] * N[0];
        M[3] = -D[3] * N[0];
        SumD = 1 + D[0] + D[1] + D[2] + D[3];
        const double Total = (N[0] + N[1] + N[2] + N[3] + M[0] + M[1] + M[2] + M[3]) / SumD;
        for (int I = 0; I < 4; ++I)
            N[I] /= Total, M[I] /= Total;
        SumN = N[0] + N[1] + N[2] + N[3];
        SumM = M[0] + M[1] + M[2] + M[3];
    }

    // Filters n samples of lanes values each (sample i at In + i * lanes); the edges repeat the
    // first and the last sample.
    void Filter(const float *In, float *Out, int n, int lanes, std::vector<double> &State) const
    {
        State.assign(size_t(lanes) * 8, 0.0);
        double *X = State.data(), *Y = State.data() + size_t(lanes) * 4;
        auto Reset = [&](const float *Edge, double Gain) {
            for (int L = 0; L < lanes; ++L)
                for (int K = 0; K < 4; ++K)
                    X[L * 4 + K] = Edge[L], Y[L * 4 + K] = Edge[L] * Gain / SumD;
        };
        Reset(In, SumN);
        for (int I = 0; I < n; ++I) {
            const float *P = In + size_t(I) * size_t(lanes);
            float *O = Out + size_t(I) * size_t(lanes);
            for (int L = 0; L < lanes; ++L) {
                double *x = X + L * 4, *y = Y + L * 4;
                const double V = N[0] * P[L] + N[1] * x[0] + N[2] * x[1] + N[3] * x[2]
                                 - D[0] * y[0] - D[1] * y[1] - D[2] * y[2] - D[3] * y[3];
                x[2] = x[1], x[1] = x[0], x[0] = P[L];
                y[3] = y[2], y[2] = y[1], y[1] = y[0], y[0] = V;
                O[L] = float(V);
            }
        }
        Reset(In + size_t(n - 1) * size_t(lanes), SumM);
        for (int I = n - 1; I >= 0; --I) {
            const float *P = In + size_t(I) * size_t(lanes);
            float *O = Out + size_t(I) * size_t(lanes);
            for (int L = 0; L < lanes; ++L) {
                double *x = X + L * 4, *y = Y + L * 4;
                const double V = M[0] * x[0] + M[1] * x[1] + M[2] * x[2] + M[3] * x[3]
                                 - D[0] * y[0] - D[1] * y[1] - D[2] * y[2] - D[3] * y[3];
                x[3] = x[2], x[2] = x[1], x[1] = x[0], x[0] = P[L];
                y[3] = y[2], y[2] = y[1], y[1] = y[0], y[0] = V;
                O[L] += float(V);
            }
        }
    }
};

inline uchar Round8(float V) { return uchar(std::clamp(int(V + 0.5f), 0, 255)); }

class TRecursiveGauss : public LPixelFilter {
public:
    explicit TRecursiveGauss(int radius) : Coefficients(radius), Reach(int(std::ceil(4.0 * radius)) + 1) {}
    int Margin() const override { return Reach; }
    void Run(const LFilterContext &, int, int) override {}
    bool RunWhole(const LFilterContext &C) override
    {
        // Rows first, from the copy into the bitmap (the rows of the margin too, which the
        // columns need), then columns in strips, back into the bitmap's filtered area.
        const QRect &S = C.Source.Rect, &W = C.Work;
        const int Ch = C.Channels;
        const size_t Bytes = size_t(S.width()) * size_t(S.height()) * size_t(Ch);
        const int RowPieces = Pieces(S.height());
        const bool RowsDone = LRunPieces(RowPieces, Bytes, [&](int Piece) {
            std::vector<float> In(size_t(S.width()) * size_t(Ch)), Out(In.size());
            std::vector<double> State;
            for (int Y = S.top() + S.height() * Piece / RowPieces; Y < S.top() + S.height() * (Piece + 1) / RowPieces; ++Y) {
                const uchar *P = C.Source.At(S.left(), Y);
                for (size_t I = 0; I < In.size(); ++I)
                    In[I] = P[I];
                Coefficients.Filter(In.data(), Out.data(), S.width(), Ch, State);
                uchar *T = C.Target.At(W.left(), Y);
                const float *O = Out.data() + size_t(W.left() - S.left()) * size_t(Ch);
                for (int I = 0; I < W.width() * Ch; ++I)
                    T[I] = Round8(O[I]);
            }
        });
        // Strips of 8 columns: wide enough for the vector unit, small enough that the threads'
        // column buffers of a tall picture stay a small share of one layer.
        constexpr int Strip = 8;
        const int Strips = (W.width() + Strip - 1) / Strip;
        const bool ColumnsDone = RowsDone && LRunPieces(Strips, Bytes, [&](int Piece) {
            const int X0 = W.left() + Piece * Strip, Width = std::min(Strip, W.right() + 1 - X0);
            const int Lanes = Width * Ch;
            std::vector<float> In(size_t(Lanes) * size_t(S.height())), Out(In.size());
            std::vector<double> State;
            for (int Y = S.top(); Y <= S.bottom(); ++Y) {
                const uchar *P = C.Target.At(X0, Y);
                float *I = In.data() + size_t(Y - S.top()) * size_t(Lanes);
                for (int L = 0; L < Lanes; ++L)
                    I[L] = P[L];
            }
            Coefficients.Filter(In.data(), Out.data(), S.height(), Lanes, State);
            for (int Y = W.top(); Y <= W.bottom(); ++Y) {
                uchar *T = C.Target.At(X0, Y);
                const float *O = Out.data() + size_t(Y - S.top()) * size_t(Lanes);
                for (int L = 0; L < Lanes; ++L)
                    T[L] = Round8(O[L]);
            }
        });
        // The margin rows held the row pass only: they are outside the filtered area.
        for (int Y = S.top(); Y <= S.bottom(); ++Y)
            if (Y < W.top() || Y > W.bottom())
                std::memcpy(C.Target.At(W.left(), Y), C.Source.At(W.left(), Y), size_t(W.width()) * size_t(Ch));
        return ColumnsDone;
    }

private:
    TDeriche Coefficients;
    int Reach;
};

class TMotionBlur : public LPixelFilter {
public:
    TMotionBlur(int size, int angle, bool unidirectional) : Size(size)
    {
        const double Radians = angle / 100.0 * M_PI / 180.0;
        const double Dx = std::cos(Radians), Dy = -std::sin(Radians);   // rows grow downwards
        Steep = std::abs(Dy) > std::abs(Dx);
        // Lines advance one pixel along their main axis per step and Slope along the other;
        // Forward is the sign of the step that follows the angle's direction.
        const double Main = Steep ? Dy : Dx, Cross = Steep ? Dx : Dy;
        Slope = Cross / Main;
        Forward = Main >= 0 ? 1 : -1;
        const int Samples = std::max(1, int(std::lround(size * std::abs(Main))));
        if (unidirectional)
            First = 0, Last = Samples - 1;
        else
            First = -((Samples - 1) / 2), Last = Samples / 2;
        if (Forward < 0)
            std::swap(First, Last), First = -First, Last = -Last;
    }
    int Margin() const override { return Size + 1; }
    void Run(const LFilterContext &, int, int) override {}
    bool RunWhole(const LFilterContext &C) override
    {
        const QRect &S = C.Source.Rect;
        const int Along = Steep ? S.height() : S.width();      // steps of a line
        const int AcrossLo = Steep ? S.left() : S.top(), AcrossHi = Steep ? S.right() : S.bottom();
        const int MainLo = Steep ? S.top() : S.left();
        // Offsets of the line across its main axis at each step; a line is named by its
        // crossing at the first step, and every pixel of the picture lies on exactly one line.
        std::vector<int> Shift(static_cast<size_t>(Along));
        for (int I = 0; I < Along; ++I)
            Shift[size_t(I)] = int(std::lround(I * Slope));
        const int ShiftMin = *std::min_element(Shift.begin(), Shift.end());
        const int ShiftMax = *std::max_element(Shift.begin(), Shift.end());
        const int LineLo = AcrossLo - ShiftMax, LineHi = AcrossHi - ShiftMin;
        const int Lines = LineHi - LineLo + 1;
        const int Ch = C.Channels;
        const int Count = Pieces(Lines);
        return LRunPieces(Count, size_t(S.width()) * size_t(S.height()) * size_t(Ch), [&](int Piece) {
            std::vector<int> Prefix;
            for (int Line = LineLo + Lines * Piece / Count; Line < LineLo + Lines * (Piece + 1) / Count; ++Line) {
                // The steps at which the line is inside the picture form one run.
                int Start = -1, End = -1;
                for (int I = 0; I < Along; ++I) {
                    const int A = Line + Shift[size_t(I)];
                    if (A >= AcrossLo && A <= AcrossHi) {
                        if (Start < 0)
                            Start = I;
                        End = I;
                    } else if (Start >= 0) {
                        break;
                    }
                }
                if (Start < 0)
                    continue;
                const int N = End - Start + 1;
                Prefix.assign(size_t(N + 1) * size_t(Ch), 0);
                auto Pixel = [&](int I) -> std::pair<int, int> {
                    const int A = Line + Shift[size_t(I)], M = MainLo + I;
                    return Steep ? std::pair{A, M} : std::pair{M, A};
                };
                for (int I = 0; I < N; ++I) {
                    const auto [X, Y] = Pixel(Start + I);
                    const uchar *P = C.Source.At(X, Y);
                    for (int K = 0; K < Ch; ++K)
                        Prefix[size_t(I + 1) * size_t(Ch) + size_t(K)] = Prefix[size_t(I) * size_t(Ch) + size_t(K)] + P[K];
                }
                for (int I = 0; I < N; ++I) {
                    const auto [X, Y] = Pixel(Start + I);
                    if (!C.Work.contains(X, Y))
                        continue;
                    const int Lo = std::max(0, I + First), Hi = std::min(N - 1, I + Last);
                    const int Samples = Hi - Lo + 1;
                    uchar *T = C.Target.At(X, Y);
                    for (int K = 0; K < Ch; ++K) {
                        const int Sum = Prefix[size_t(Hi + 1) * size_t(Ch) + size_t(K)] - Prefix[size_t(Lo) * size_t(Ch) + size_t(K)];
                        T[K] = uchar((Sum + Samples / 2) / Samples);
                    }
                }
            }
        });
    }

private:
    int Size;
    bool Steep = false;
    double Slope = 0;
    int Forward = 1;
    int First = 0, Last = 0;
};

} // namespace

int LGaussianFilterBitmap(LBitmap &bitmap, int radius)
{
    if (radius < 0 || radius > 1000)
        return LErrorInvalidArgument;
    if (radius == 0)
        return bitmap.IsAllocated() ? LSuccess : LErrorNoBitmap;
    if (radius <= LGaussianExactRadius) {
        TExactGauss Filter(radius);
        return LApplyFilter(bitmap, Filter);
    }
    TRecursiveGauss Filter(radius);
    return LApplyFilter(bitmap, Filter);
}

int LMotionBlurBitmap(LBitmap &bitmap, int size, int angle, bool unidirectional)
{
    if (size < 1 || size > 1000 || angle < -36000 || angle > 36000)
        return LErrorInvalidArgument;
    TMotionBlur Filter(size, angle, unidirectional);
    return LApplyFilter(bitmap, Filter);
}
