// The layout and drawing of a text layer: the region placed around a new text, the refits when
// text or region change, and the drawing, either as lines in a rectangle or character by
// character along the region's outline with turned fonts.
#include "imageeditor/core/TextDrawObject.h"

#include "imageeditor/core/CoreFunctions.h"
#include "platform/gdi/Dc.h"
#include "platform/rt/Numbers.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr float Pi = 3.14159f;
const QString AverageSample = QStringLiteral("abcdefghijklmnopqrstuvwxyz1234567890. ");

struct TDirection {
    int Escapement = 0;   // tenths of a degree, counter-clockwise from +X on screen
    QPoint Above;         // one line height above A, where the glyph tops lie
};

// The direction from A to B and the point one line height C "above" A.
TDirection DirectionOf(const QPoint &A, const QPoint &B, double C)
{
    const double DX = double(B.x()) - A.x(), DY = double(B.y()) - A.y();
    TDirection D;
    if (DX == 0 && DY != 0) {
        if (DY < 0) {
            D.Escapement = 900;
            D.Above = QPoint(RoundInt(A.x() - C), A.y());
        } else {
            D.Escapement = 2700;
            D.Above = QPoint(RoundInt(A.x() + C), A.y());
        }
        return D;
    }
    float T = DX == 0 ? 0.0f : float(std::atan(std::abs(DY) / std::abs(DX)));
    if (T < 0.01f)
        T = 0;
    const double Deg = T * 1800.0 / Pi;
    const float Sin = std::sin(T), Cos = std::cos(T);
    if (DX >= 0 && DY > 0) {
        D.Escapement = RoundInt(3600 - Deg);
        D.Above = QPoint(RoundInt(A.x() + C * Sin), RoundInt(A.y() - C * Cos));
    } else if (DX < 0 && DY > 0) {
        D.Escapement = RoundInt(1800 + Deg);
        D.Above = QPoint(RoundInt(A.x() + C * Sin), RoundInt(A.y() + C * Cos));
    } else if (DX < 0) {
        D.Escapement = RoundInt(1800 - Deg);
        D.Above = QPoint(RoundInt(A.x() - C * Sin), RoundInt(A.y() + C * Cos));
    } else {
        D.Escapement = RoundInt(Deg);
        D.Above = QPoint(RoundInt(A.x() - C * Sin), RoundInt(A.y() - C * Cos));
    }
    return D;
}

double Distance(const QPoint &A, const QPoint &B)
{
    return std::hypot(double(B.x()) - A.x(), double(B.y()) - A.y());
}

int AngularDifference(int A, int B)
{
    const int D = std::abs(A - B) % 3600;
    return std::min(D, 3600 - D);
}

// Measures with a font on a small canvas of its own, one per thread.
TDc &MeasuringCanvas()
{
    thread_local QImage Image(4, 4, QImage::Format_RGB32);
    thread_local TDc Dc(&Image);
    return Dc;
}

// Draws one piece of text of a layer: its shadow, the text and its outline.
class TPiecePainter {
public:
    TPiecePainter(const TTextDrawObject &Layer, TDc &Dc, const TViewRec &View, int Pass)
        : FLayer(Layer), FDc(Dc), FView(View), FPass(Pass)
    {
    }

    void Draw(const QPoint &ImagePoint, int Escapement, const QString &S) const
    {
        const QPoint D = TextViewPoint(ImagePoint, FView) + FLayer.DrawOffset;
        if (FLayer.ShadowVisible && FPass != TTextDrawObject::ppTextAndOutline) {
            const float A = float(FLayer.ShadowAngle + Escapement / 10.0) * Pi / 180.0f;
            const double Dist = double(FLayer.ShadowDist) * FView.ScaleX;
            FDc.SetTextColor(FLayer.ShadowColor);
            FDc.TextOut(D.x() + RoundInt(Dist * std::sin(A)), D.y() + RoundInt(Dist * std::cos(A)), S);
            FDc.SetTextColor(FLayer.TextColor);
        }
        if (FPass == TTextDrawObject::ppShadow)
            return;
        FDc.TextOut(D.x(), D.y(), S);
        if (FLayer.OutlineWidth > 0) {
            const TPen Old = FDc.SelectPen(TPen(psSolid, RoundInt(FLayer.OutlineWidth * double(FView.ScaleX)), FLayer.OutlineColor));
            FDc.BeginPath();
            FDc.TextOut(D.x(), D.y(), S);
            FDc.CloseFigure();
            FDc.EndPath();
            FDc.StrokePath();
            FDc.SelectPen(Old);
        }
    }

private:
    const TTextDrawObject &FLayer;
    TDc &FDc;
    const TViewRec &FView;
    int FPass;
};

} // namespace

int TTextDrawObject::FontHeight() const
{
    return RoundInt(TextSize * 96.0 / 72.0);
}

TFont TTextDrawObject::LayerFont(double ViewScaleX, double ViewScaleY, int Escapement) const
{
    TFont F;
    F.FaceName = FontName;
    const int H = RoundInt(FontHeight() * ViewScaleY);
    F.Height = H == 0 ? -1 : -std::abs(H);
    // The average width keeps the face's own proportions, stretched by how much wider than
    // high the view and the font scale draw it.
    if (std::abs(ViewScaleX - ViewScaleY) > 1e-6 * std::max(std::abs(ViewScaleX), std::abs(ViewScaleY))) {
        TFont Natural = F;
        Natural.Weight = (FontStyle & fsBold) ? 800 : 400;
        const int W = RoundInt(MeasureFont(Natural).AveCharWidth * ViewScaleX / (ViewScaleY != 0 ? ViewScaleY : 1));
        F.Width = W == 0 ? -1 : W;
    }
    F.Escapement = F.Orientation = Escapement;
    F.Weight = (FontStyle & fsBold) ? 800 : 400;
    F.Italic = FontStyle & fsItalic;
    F.Underline = FontStyle & fsUnderline;
    F.StrikeOut = FontStyle & fsStrikeOut;
    F.CharSet = 1;
    F.Quality = 2;
    return F;
}

int TTextDrawObject::TextWidth(const QString &S) const
{
    if (const auto &Measurer = WidthMeasurer())
        return Measurer(*this, S);
    if (S.isEmpty())
        return 0;
    TDc &Dc = MeasuringCanvas();
    Dc.SelectFont(LayerFont(1, 1, 0));
    return Dc.TextExtent(S).width();
}

int TTextDrawObject::AverageCharWidth() const
{
    return RoundInt(TextWidth(AverageSample) / 38.0);
}

QSize TTextDrawObject::SingleLineEstimate() const
{
    const QString Plain = GetPlainText();
    if (Plain.size() < 4) {
        const int S = 3 * FontHeight();
        return QSize(S, S);
    }
    const int S = TextWidth(Plain) / 2;
    return QSize(S, S);
}

QSize TTextDrawObject::MultiLineEstimate() const
{
    const QStringList Lines = TextLines();
    const int Extra = TextWidth(QStringLiteral("Ww"));
    int W = 1;
    for (const QString &Line : Lines)
        W = std::max(W, TextWidth(Line.trimmed()) + Extra);
    return QSize(W, 1 + int(Lines.size()) * (FontHeight() + 1));
}

// Painting ----------------------------------------------------------------------------------------

void TTextDrawObject::Paint(TDc &Dc, const TViewRec &View, int Pass) const
{
    if (!(View.ScaleX > 0) || !(View.ScaleY > 0))
        return;
    const int H = FontHeight();
    const TBkMode OldMode = Dc.SetBkMode(bmTransparent);
    const TColorRef OldColor = Dc.SetTextColor(TextColor);
    const TFont OldFont = Dc.Font();
    const TPiecePainter Piece(*this, Dc, View, Pass);
    if (TypeShape == shapeRectangle && Alignment >= 0 && Alignment <= 2) {
        TShapeCorners K = Shape.Corners;
        const TDirection D = DirectionOf(K[0], K[1], RoundInt(H * ScaleFontY));
        const QPoint Step = K[0] - D.Above;
        const QPoint ToLast = K[3] - K[0];
        if (Distance(QPoint(), ToLast) < Distance(QPoint(), ToLast - Step)) {
            std::swap(K[0], K[3]);
            std::swap(K[1], K[2]);
        }
        Dc.SelectFont(LayerFont(ScaleFontX * View.ScaleX, ScaleFontY * View.ScaleY, D.Escapement));
        const int OldAlign = Dc.SetTextAlign((Alignment == 2 ? taRight : Alignment == 1 ? taCenter : taLeft) | taTop);
        for (const QString &Line : TextLines()) {
            const QPoint Anchor = Alignment == 2 ? K[1]
                                  : Alignment == 1 ? QPoint((K[0].x() + K[1].x()) / 2, (K[0].y() + K[1].y()) / 2)
                                                   : K[0];
            Piece.Draw(Anchor, D.Escapement, Line.trimmed());
            K[0] += Step;
            K[1] += Step;
        }
        Dc.SetTextAlign(OldAlign);
    } else {
        const QString Plain = GetPlainText();
        const tArrPointShape &P = Shape.Outline;
        const bool Rectangle = TypeShape == shapeRectangle;
        const bool Within = TypeTextOut == ttoWithin;
        const TFont Base = LayerFont(View.ScaleX, View.ScaleY, 0);
        QPoint R = P.isEmpty() ? QPoint() : P[0];
        int Index = 0, LastFont = -1;
        // The run of a rectangle laid along its contour.
        QString Run;
        QPoint RunStart, RunEnd;
        int RunEscapement = 0;
        auto DrawRun = [&] {
            if (Run.isEmpty())
                return;
            const TDirection D = DirectionOf(RunStart, RunEnd, H);
            TFont F = Base;
            F.Escapement = F.Orientation = D.Escapement;
            Dc.SelectFont(F);
            Piece.Draw(D.Above, D.Escapement, Run);
            Run.clear();
        };
        for (int C = 0; C < Plain.size() && Index < P.size(); ++C) {
            const QString Ch(Plain[C]);
            const int W = TextWidth(Ch);
            const double Advance = Within ? W + W / 5.0 : Rectangle ? W + 0.1 : W + W / 12.0;
            int J = Index;
            while (J < P.size() && Distance(R, P[J]) <= Advance)
                ++J;
            const bool RanOut = J >= P.size();
            const QPoint B = RanOut ? P.back() : P[J];
            Index = J;
            const bool Last = RanOut || C + 1 == Plain.size();
            if (!RanOut || Rectangle) {
                const TDirection D = DirectionOf(R, B, H);
                if (Rectangle) {
                    if (!Run.isEmpty() && AngularDifference(D.Escapement, RunEscapement) >= 200)
                        DrawRun();
                    if (Run.isEmpty()) {
                        RunStart = R;
                        RunEscapement = D.Escapement;
                    }
                    Run += Ch;
                    RunEnd = B;
                    if (Last)
                        DrawRun();
                } else {
                    const int K = std::min(72, (D.Escapement + 49) / 50);
                    if (K != LastFont) {
                        TFont F = Base;
                        F.Escapement = F.Orientation = 50 * K;
                        Dc.SelectFont(F);
                        LastFont = K;
                    }
                    Piece.Draw(D.Above, D.Escapement, Ch);
                }
            }
            R = B;
        }
    }
    Dc.SelectFont(OldFont);
    Dc.SetTextColor(OldColor);
    Dc.SetBkMode(OldMode);
}

// Placing and refitting ---------------------------------------------------------------------------

void TTextDrawObject::LayWithMargin(int M)
{
    ScaleFontX = ScaleFontY = 1;
    Rect = PointsBox(Shape.Corners).adjusted(-M, -M, M, M);
    Location = Rect;
    Margin = M;
}

void TTextDrawObject::BuildRegion(int X, int Y, bool Centred)
{
    Shape.Clear();
    const int H = FontHeight();
    if (TypeShape == shapeCurve) {
        FitNewCurve(X, Y, Centred);
        LayWithMargin(H);
        return;
    }
    QSize S;
    const bool UsesProportions = TypeShape == shapeEllipse || Alignment == -1;
    if (TypeShape == shapeRectangle && Alignment != -1) {
        S = MultiLineEstimate();
    } else {
        const QSize E = SingleLineEstimate();
        const double Divisor = TypeShape == shapeEllipse ? 1.2 : 1.5;
        S = QSize(RoundInt(E.width() / Divisor), RoundInt(E.height() / Divisor));
    }
    if (UsesProportions && ProportionW != 0 && ProportionH != 0) {
        const double Sum = double(S.width()) + S.height(), PW = ProportionW, PH = ProportionH;
        S = QSize(RoundInt(Sum * PW / (PW + PH)), RoundInt(Sum * PH / (PW + PH)));
    }
    int L, T, R, B;
    if (Centred) {
        L = X - S.width() / 2;
        R = X + S.width() / 2;
        T = Y - S.height() / 2;
        B = Y + S.height() / 2;
    } else {
        L = X;
        T = Y;
        R = X + S.width();
        B = Y + S.height();
    }
    const TShapeCorners Corners = {QPoint(L, T), QPoint(R, T), QPoint(R, B), QPoint(L, B)};
    const float Turned = Shape.Angle;
    Shape.Angle = 0;
    Shape.Build(TypeShape, Corners, TypeTextOut == ttoWithin);
    Shape.Rotate(Turned);
    LayWithMargin(H);
}

QVector<int> TTextDrawObject::LetterWidths() const
{
    // Measured once per letter of the text, each distinct character once.
    const QString Plain = GetPlainText();
    QString Distinct;
    // Where each character stands in Distinct: Latin-1 in a table, the rest in a hash.
    std::array<int, 256> Latin;
    Latin.fill(-1);
    QHash<QChar, int> Others;
    QVector<int> Widths;
    Widths.reserve(Plain.size());
    for (const QChar C : Plain) {
        int &Slot = C.unicode() < 256 ? Latin[C.unicode()] : *Others.insert(C, Others.value(C, -1));
        if (Slot < 0) {
            Slot = int(Distinct.size());
            Distinct += C;
        }
        Widths.append(Slot);
    }
    QVector<int> Measured;
    if (const auto &Measurer = WidthMeasurer()) {
        for (const QChar C : Distinct)
            Measured.append(Measurer(*this, QString(C)));
    } else {
        TDc &Dc = MeasuringCanvas();
        Dc.SelectFont(LayerFont(1, 1, 0));
        Measured = Dc.CharWidths(Distinct);
    }
    for (int &W : Widths)
        W = Measured[W];
    return Widths;
}

double TTextDrawObject::CurveRestLength() const
{
    return CurveRestLength(LetterWidths());
}

double TTextDrawObject::CurveRestLength(const QVector<int> &Widths) const
{
    return CurveRestLength(Shape.Outline, Widths);
}

double TTextDrawObject::CurveRestLength(const tArrPointShape &P, const QVector<int> &Widths)
{
    if (P.isEmpty())
        return Widths.isEmpty() ? 0 : -1;
    QPoint R = P[0];
    int Index = 0;
    for (int C = 0; C < Widths.size(); ++C) {
        const int W = Widths[C];
        const double Need = W + W / 12.0;
        const double Need2 = Need * Need;
        while (Index < P.size()) {
            const double DX = double(P[Index].x()) - R.x(), DY = double(P[Index].y()) - R.y();
            if (DX * DX + DY * DY > Need2)
                break;
            ++Index;
        }
        if (Index >= P.size()) {
            // The letters left over, this one included, as a negative amount.
            double Missing = Need - Distance(R, P.back());
            for (int Rest = C + 1; Rest < Widths.size(); ++Rest)
                Missing += Widths[Rest] + Widths[Rest] / 12.0;
            return -std::max(Missing, 1.0);
        }
        R = P[Index];
    }
    return tRasterShape::OutlineLength(P, Index);
}

namespace {

// How a text fits an outline, as CurveRestLength's value R decides it for a tolerance: short
// (R < 0, the letters run past the end), fitting (0 <= R <= tolerance) or long.
enum class TCurveFit { Short, Fits, Long };

// The squared distance beyond which a point lies farther than Need: d2 > Need^2 for the whole
// number d2 exactly when d2 > floor(Need^2).
qint64 SquaredReach(double Need)
{
    const double Need2 = Need * Need;
    return Need2 >= 9.2e18 ? std::numeric_limits<qint64>::max() : qint64(std::floor(Need2));
}

// How far ahead of the rest length's sum the outline is sampled.
constexpr int SampledAhead = 32;

// What CurveRestLength decides once the letters end at Index of the outline the sampler
// makes: the rest is summed in the same order only until it passes the tolerance.
TCurveFit FitAfterLetters(tCurveSampler &Sampler, const tArrPointShape &Outline, int Index, double Tolerance)
{
    const int Size = Sampler.Size();
    if (Index >= Size)
        return TCurveFit::Short;
    const QPoint *P = Outline.constData();
    double L = 0;
    for (int I = Index + 1; I < Size; ++I) {
        if (I >= Sampler.Done())
            Sampler.SampleTo(I + SampledAhead);
        const double DX = double(P[I].x()) - P[I - 1].x(), DY = double(P[I].y()) - P[I - 1].y();
        L += std::sqrt(DX * DX + DY * DY);
        if (L > Tolerance)
            return TCurveFit::Long;
    }
    return TCurveFit::Fits;
}

// How the letters fit the outlines two samplers make (CurveRestLength's walk, deciding only
// what the fit needs), both walks taken together.
std::pair<TCurveFit, TCurveFit> CurveFitsOf(tCurveSampler &A, const tArrPointShape &OutlineA, tCurveSampler &B,
                                            const tArrPointShape &OutlineB, const std::vector<qint64> &Reaches,
                                            double Tolerance)
{
    const TCurveFit Empty = Reaches.empty() ? TCurveFit::Fits : TCurveFit::Short;
    if (A.Size() == 0 || B.Size() == 0) {
        auto One = [&](tCurveSampler &S, const tArrPointShape &O) {
            return S.Size() == 0 ? Empty : FitAfterLetters(S, O, S.Walk(Reaches), Tolerance);
        };
        return {One(A, OutlineA), One(B, OutlineB)};
    }
    const auto [EndA, EndB] = tCurveSampler::WalkBoth(A, B, Reaches);
    return {FitAfterLetters(A, OutlineA, EndA, Tolerance), FitAfterLetters(B, OutlineB, EndB, Tolerance)};
}

bool ArchShorterThan(const std::array<QPointF, 4> &P, double Length)
{
    return tRasterShape::CurveShorterThan(P[0], P[1], P[2], P[3], Length);
}

} // namespace

// The start arch grown K times: 6 pixels a growth from the point, 3 about it.
std::array<QPointF, 4> TTextDrawObject::NewCurveStartArch(double X, double Y, double C, bool Centred, int K)
{
    if (Centred) {
        const double D = 3.0 * K;
        return {QPointF(X - C / 2 - D, Y - C / 2 - D), QPointF(X - C / 2 - D, Y + C / 2 + D),
                QPointF(X + C / 2 + D, Y + C / 2 + D), QPointF(X + C / 2 + D, Y - C / 2 - D)};
    }
    const double D = 6.0 * K;
    return {QPointF(X, Y), QPointF(X, Y + C + D), QPointF(X + C + D, Y + C + D), QPointF(X + C + D, Y)};
}

// The step rule: grown or shrunk by a stage that narrows once both have happened often.
void TTextDrawObject::StepNewCurve(std::array<QPoint, 4> &Q, bool Centred, bool Grow, int &Growths, int &Shrinks)
{
    (Grow ? Growths : Shrinks)++;
    const int Stage = (Shrinks < 2 || Growths < 2) ? 1 : (Shrinks < 4 || Growths < 4) ? 2 : 3;
    const int Sign = Grow ? 1 : -1;
    if (!Centred) {
        const int D = Sign * (Stage == 1 ? 4 : Stage == 2 ? 2 : 1);
        Q[1].ry() += D;
        Q[2] += QPoint(D, D);
        Q[3].rx() += D;
    } else if (Stage < 3) {
        const int D = Sign * (Stage == 1 ? 2 : 1);
        Q[0] += QPoint(-D, -D);
        Q[1] += QPoint(-D, D);
        Q[2] += QPoint(D, D);
        Q[3] += QPoint(D, -D);
    } else {
        Q[0].rx() -= Sign;
        Q[1].rx() -= Sign;
    }
}

void TTextDrawObject::FitNewCurve(int X, int Y, bool Centred)
{
    const int H = FontHeight();
    const QVector<int> Widths = LetterWidths();
    // The text's width as the sum of its letters' (no kerning: the same advances).
    double T = 0;
    for (const int W : Widths)
        T += W;
    const double C = T / 3;
    const double Target = Centred ? T : Round(T + T / 5);
    // The arch grows until it is as long as the target: its length grows with each growth, so
    // the first long enough is found by doubling and halving instead of one growth at a time.
    int K = 0;
    if (ArchShorterThan(NewCurveStartArch(X, Y, C, Centred, 0), Target)) {
        constexpr int MaxGrowths = 4 * tRasterShape::MaxExtent;
        int Low = 0, High = 1;
        while (High < MaxGrowths && ArchShorterThan(NewCurveStartArch(X, Y, C, Centred, High), Target)) {
            Low = High;
            High = std::min(2 * High, MaxGrowths);
        }
        while (High - Low > 1) {
            const int Mid = Low + (High - Low) / 2;
            (ArchShorterThan(NewCurveStartArch(X, Y, C, Centred, Mid), Target) ? Low : High) = Mid;
        }
        K = High;
    }
    const std::array<QPointF, 4> P = NewCurveStartArch(X, Y, C, Centred, K);
    std::array<QPoint, 4> Q;
    for (int I = 0; I < 4; ++I)
        Q[size_t(I)] = QPoint(RoundInt(P[size_t(I)].x()), RoundInt(P[size_t(I)].y()));
    const double Tolerance = std::max(5, H / 2);
    auto Points = [&Q] { return tArrPointShape(Q.begin(), Q.end()); };
    const std::array<QPoint, 4> Start = Q;
    // How each letter reaches along the outline (CurveRestLength's advance), squared.
    std::vector<qint64> Reaches;
    Reaches.reserve(size_t(Widths.size()));
    for (const int W : Widths)
        Reaches.push_back(SquaredReach(W + W / 12.0));
    // The fit ends within the tolerance, or after a bounded number of adjustments with the
    // closest fit found. Only that last case needs each miss exactly: the fit runs deciding
    // short, fitting or long alone, and again measuring every miss if it reaches the bound.
    // Deciding alone, each walk also takes the step after it, as it would be if this step
    // ends as the one before did: the two walks go side by side, and the guess mostly holds.
    constexpr int MaxAdjustments = 1000;
    auto Decide = [&]() {
        // Two outlines and their samplers: the step's, and the guessed next step's.
        std::array<tArrPointShape, 2> Sampled;
        std::array<tCurveSampler, 2> Sampler;
        size_t Current = 0;
        std::array<QPoint, 4> Guessed{};
        TCurveFit GuessedVerdict = TCurveFit::Long;
        bool HaveGuess = false;
        TCurveFit Last = Centred ? TCurveFit::Short : TCurveFit::Long;
        int Growths = 0, Shrinks = 0;
        for (int Adjustment = 0;; ++Adjustment) {
            TCurveFit Verdict;
            if (HaveGuess && Guessed == Q) {
                Current = 1 - Current;
                Verdict = GuessedVerdict;
                HaveGuess = false;
            } else {
                std::array<QPoint, 4> Next = Q;
                int G = Growths, S = Shrinks;
                StepNewCurve(Next, Centred, Last == TCurveFit::Short, G, S);
                Sampler[Current].Start(tRasterShape::CurvePoints(Points(), ScaleY, ScaleX), Sampled[Current]);
                Sampler[1 - Current].Start(tRasterShape::CurvePoints(tArrPointShape(Next.begin(), Next.end()), ScaleY, ScaleX),
                                           Sampled[1 - Current]);
                std::tie(Verdict, GuessedVerdict) = CurveFitsOf(Sampler[Current], Sampled[Current], Sampler[1 - Current],
                                                                Sampled[1 - Current], Reaches, Tolerance);
                Guessed = Next;
                HaveGuess = true;
            }
            if (Verdict == TCurveFit::Fits) {
                Sampler[Current].SampleTo(Sampler[Current].Size());
                Shape.SetControlPoints(Points(), ScaleY, ScaleX, &Sampled[Current]);
                return true;
            }
            if (Adjustment >= MaxAdjustments)
                return false;
            Last = Verdict;
            StepNewCurve(Q, Centred, Verdict == TCurveFit::Short, Growths, Shrinks);
        }
    };
    auto Measure = [&]() {
        tArrPointShape Sampled;
        Q = Start;
        std::array<QPoint, 4> Best = Q;
        double BestMiss = -1;
        int Growths = 0, Shrinks = 0;
        for (int Adjustment = 0;; ++Adjustment) {
            tRasterShape::SampleCurve(Points(), ScaleY, ScaleX, Sampled);
            const double R = CurveRestLength(Sampled, Widths);
            const double Miss = R < 0 ? -R : std::max(0.0, R - Tolerance);
            if (BestMiss < 0 || Miss < BestMiss) {
                BestMiss = Miss;
                Best = Q;
            }
            if (Miss == 0) {
                Shape.SetControlPoints(Points(), ScaleY, ScaleX, &Sampled);
                return;
            }
            if (Adjustment >= MaxAdjustments) {
                Q = Best;
                Shape.SetControlPoints(Points(), ScaleY, ScaleX);
                return;
            }
            StepNewCurve(Q, Centred, R <= 0, Growths, Shrinks);
        }
    };
    if (!Decide())
        Measure();
}

void TTextDrawObject::FitRegionToText()
{
    const bool Wait = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    if (Wait)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    if (TypeShape == shapeCurve && Shape.ControlPoints.size() >= 2) {
        const double E = SingleLineEstimate().width();
        Shape.ScaleCurveToLength((E + E / 3.4) * 2);
        Shape.Build(shapeCurve, Shape.Corners, TypeTextOut == ttoWithin);
        // The glyphs stand above the curve: the layer keeps one font height around it.
        LayWithMargin(FontHeight());
    } else {
        const TShapeCorners &C = Shape.Corners;
        ProportionW = std::abs(C[0].x() - C[1].x());
        ProportionH = std::abs(C[0].y() - C[3].y());
        const QPoint Centre = Shape.Centre();
        BuildRegion(Centre.x(), Centre.y(), true);
    }
    if (Wait)
        QGuiApplication::restoreOverrideCursor();
}

void TTextDrawObject::FitFontToRegion()
{
    if (TypeShape == shapeRectangle && Alignment >= 0 && Alignment <= 2) {
        const QSize S = MultiLineEstimate();
        const TShapeCorners &C = Shape.Corners;
        ScaleFontX = Distance(C[1], C[0]) / (S.width() + 1);
        ScaleFontY = Distance(C[3], C[0]) / (S.height() + 1);
    } else {
        ScaleFontX = ScaleFontY = 1;
    }
    if (TypeShape != shapeCurve) {
        ScaleX = ScaleY = 1;
        Shape.ScaleX = Shape.ScaleY = 1;
    }
}
