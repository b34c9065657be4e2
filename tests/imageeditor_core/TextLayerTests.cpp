/*
 * Checks text layers from their stored keys to their pixels. Layers are built from a text and a
 * position or read from key lines, then painted on a white image whose ink is counted and boxed,
 * or turned into a bitmap. Curved text is held against slow, plain versions of the fitting and
 * sampling rules written here, which the real code must match point for point. Letter widths come
 * from a hook shared by all layers, so the fixture clears it around each test. A layer's text,
 * shape type and alignment must be set before its region is built.
 */
#include "ActionTestDocument.h"

#include "imageeditor/core/RasterShape.h"
#include "imageeditor/core/TextDrawObject.h"
#include "imageeditor/core/TextToBitmap.h"
#include "platform/gdi/Dc.h"

#include "platform/rt/Numbers.h"

#include <QImage>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {

// The first line with the name wins, and the value is everything after the first '=', so it may
// contain further ones. The marker keeps a missing key apart from a key with an empty value.
QString KeyValue(const QStringList &Lines, const QString &Name)
{
    for (const QString &L : Lines)
        if (L.section(u'=', 0, 0) == Name)
            return L.section(u'=', 1);
    return QStringLiteral("<absent>");
}

// A key with an empty value counts as present, which matters for blank text lines.
bool HasKey(const QStringList &Lines, const QString &Name)
{
    return KeyValue(Lines, Name) != QLatin1String("<absent>");
}

// A text in a left-aligned rectangle placed at (X, Y).
std::unique_ptr<TTextDrawObject> PlacedText(const QString &Text, int X = 10, int Y = 10, int Type = shapeRectangle,
                                            int Alignment = 0)
{
    auto L = std::make_unique<TTextDrawObject>();
    L->Text = Text;
    L->TypeShape = Type;
    L->Alignment = Alignment;
    // The region is measured from the text, so text, shape type and alignment have to be in place
    // by now.
    L->BuildRegion(X, Y, false);
    L->IsNew = false;
    return L;
}

// Pixels of Color in a painted image, and their bounding box.
struct TInk {
    // With no match the count is 0 and the box is a null rectangle, so callers check the count
    // before they trust the box.
    int Count = 0;
    QRect Box;
};
// Pixels near Color (each channel within 60), so that the smoothed edges count half-way.
TInk InkOf(const QImage &Image, QRgb Color)
{
    TInk Ink;
    auto Near = [Color](QRgb P) {
        return std::abs(qRed(P) - qRed(Color)) < 60 && std::abs(qGreen(P) - qGreen(Color)) < 60
               && std::abs(qBlue(P) - qBlue(Color)) < 60;
    };
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            if (Near(Image.pixel(X, Y))) {
                ++Ink.Count;
                // Uniting with a null rectangle gives the other one, so the first hit needs no
                // special case.
                Ink.Box |= QRect(X, Y, 1, 1);
            }
    return Ink;
}

QImage Painted(const TTextDrawObject &L, int W = 400, int H = 300)
{
    QImage Image(W, H, QImage::Format_RGB32);
    Image.fill(Qt::white);
    TDc Dc(&Image);
    L.Paint(Dc, TTextDrawObject::UnitView());
    // Pending drawing has to reach the image before it is returned.
    Dc.Flush();
    return Image;
}

int DarkPixels(const QImage &Image)
{
    int N = 0;
    // Smoothed edge pixels count only when they are darker than middle grey.
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            N += qGray(Image.pixel(X, Y)) < 128 ? 1 : 0;
    return N;
}

// The measurer is one hook for all layers, and null means the real font. Some tests install
// lambdas that refer to their own local variables, so one left behind would be called after those
// are gone.
class TTextLayerTest : public ::testing::Test {
protected:
    void SetUp() override { TTextDrawObject::WidthMeasurer() = nullptr; }
    void TearDown() override { TTextDrawObject::WidthMeasurer() = nullptr; }
};

} // namespace

TEST_F(TTextLayerTest, TextLinesAreWrittenAsTheStepKeysAndReadBack)
{
    struct TCase {
        QString Text;
        QStringList Lines;   // s1, s2 ...
        QString Rows;
    };
    // Rows counts the lines including a blank last one, but that last one gets no key: "a\r\n" has
    // rows=2 and only s1. Blank lines before a text are written, as s1 and s2 of the fourth case
    // show. Reading needs the row count to bring the final line break back.
    const TCase Cases[] = {
        {"a\r\nb", {"a", "b"}, "2"},
        {"a\r\n", {"a"}, "2"},
        {"", {}, "1"},
        {"\r\n\r\nc", {"", "", "c"}, "3"},
    };
    for (const TCase &Case : Cases) {
        TTextDrawObject L;
        L.Text = Case.Text;
        const QStringList Keys = L.KeyLines();
        for (int I = 0; I < Case.Lines.size(); ++I)
            EXPECT_EQ(KeyValue(Keys, QStringLiteral("s%1").arg(I + 1)), Case.Lines[I]) << Case.Text.toStdString();
        // One key too many would mean the blank last line was written after all.
        EXPECT_FALSE(HasKey(Keys, QStringLiteral("s%1").arg(Case.Lines.size() + 1)));
        EXPECT_EQ(KeyValue(Keys, "rows"), Case.Rows);
        TTextDrawObject Back;
        ASSERT_TRUE(Back.ReadKeys(Keys));
        EXPECT_EQ(Back.Text, Case.Text);
    }
}

TEST_F(TTextLayerTest, EveryFieldRoundTripsAndOptionalKeysStayAbsent)
{
    // The negative X checks that the packed corner keeps its sign through writing and reading.
    auto L = PlacedText("Hello\r\nWorld", -30, 12, shapeRectangle, 2);
    L->Name = "Greeting";
    L->FontStyle = fsBold | fsStrikeOut;
    L->ShadowVisible = true;
    L->ShadowDist = 4;
    L->ShadowAngle = 45;
    L->ShadowColor = 0x123456;
    L->OutlineWidth = 2;
    L->OutlineColor = 0x00AA00;
    L->OutlineType = 3;
    L->TextColor = 0x0000FF;
    L->FontName = "Liberation Sans";
    L->TextSize = 20;
    const QStringList Keys = L->KeyLines();
    EXPECT_EQ(Keys.first(), "name=Greeting");
    EXPECT_TRUE(HasKey(Keys, "fsBold") && HasKey(Keys, "fsStrikeOut"));
    // Font styles are flags: a style that is off has no key at all, not one with a false value.
    EXPECT_FALSE(HasKey(Keys, "fsItalic") || HasKey(Keys, "fsUnderline"));

    TTextDrawObject Back;
    ASSERT_TRUE(Back.ReadKeys(Keys));
    // A fresh layer has its four control points at the centre; this one had none.
    QStringList Compared = Back.KeyLines();
    Compared.removeIf([](const QString &Line) { return Line.startsWith(QLatin1String("arrCurve")); });
    EXPECT_EQ(Compared.join('\n').toStdString(), Keys.join('\n').toStdString());
    EXPECT_EQ(Back.ID, L->ID);
    EXPECT_EQ(Back.Location, L->Location);
    EXPECT_LT(Back.Location.left(), 0);
    EXPECT_EQ(Back.Rect, L->Location);
    // The outline is not compared as text but recomputed from the stored corners, so equality
    // shows that the keys are enough to rebuild it.
    EXPECT_EQ(Back.Shape.Outline, L->Shape.Outline);

    TTextDrawObject Plain;
    const QStringList PlainKeys = Plain.KeyLines();
    EXPECT_FALSE(HasKey(PlainKeys, "m_shadowParVisible"));
    for (const char *Style : {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"})
        EXPECT_FALSE(HasKey(PlainKeys, Style));
    EXPECT_FALSE(HasKey(PlainKeys, "arrCurveN") && Plain.Shape.ControlPoints.size() < 2);
}

TEST_F(TTextLayerTest, ReadingKeysTakesTheDefaultsAndFallbacks)
{
    struct TCase {
        QStringList Lines;
        int Type;
        QRect Location;
        QString Font;
    };
    // Points are packed as Y * 2^32 + X. So -4294967291 is -1 * 2^32 + 5, the point (5, -1), and
    // 42949672970 is (10, 10). An unknown shape becomes a rectangle. In the second case one corner
    // is unreadable and the readable one is dropped too. An empty font name gets the default, but
    // an unknown face is kept by name.
    const TCase Cases[] = {
        {{"m_typeShape=shapeTriangle"}, shapeRectangle, QRect(QPoint(0, 0), QPoint(1, 1)), "Times New Roman"},
        {{"m_typeShape=shapeEllipse", "m_LocationTopLeft=x", "m_LocationBottomRight=5"}, shapeEllipse,
         QRect(QPoint(0, 0), QPoint(1, 1)), "Times New Roman"},
        {{"m_typeShape=shapeCurve", "m_fontName=", "m_LocationTopLeft=-4294967291", "m_LocationBottomRight=42949672970"},
         shapeCurve, QRect(QPoint(5, -1), QPoint(10, 10)), "Times New Roman"},
        {{"m_fontName=No Such Face"}, shapeRectangle, QRect(QPoint(0, 0), QPoint(1, 1)), "No Such Face"},
    };
    for (const TCase &Case : Cases) {
        TTextDrawObject L;
        ASSERT_TRUE(L.ReadKeys(Case.Lines)) << Case.Lines.join(' ').toStdString();
        EXPECT_EQ(L.TypeShape, Case.Type);
        EXPECT_EQ(L.Location, Case.Location);
        EXPECT_EQ(L.FontName, Case.Font);
        EXPECT_FALSE(L.ShadowVisible);
        EXPECT_EQ(L.FontStyle, 0);
        EXPECT_EQ(L.TextSize, 14);
    }
    // A corner that is not a number becomes (1, 1).
    TTextDrawObject C;
    // 21474836490 is 5 * 2^32 + 10, hence the point (10, 5).
    ASSERT_TRUE(C.ReadKeys({"ArrInfo0=z", "ArrInfo1=21474836490"}));
    EXPECT_EQ(C.Shape.Corners[0], QPoint(1, 1));
    EXPECT_EQ(C.Shape.Corners[1], QPoint(10, 5));
}

TEST_F(TTextLayerTest, BadStepValuesFailWithTheLoadersMessage)
{
    struct TCase {
        QStringList Lines;
        QString Message;
    };
    // These values stop the read, unlike the ones that quietly get a default, and the message
    // names the value and the key. arrCurveN is the highest point index and not the count, so N=1
    // makes the reader look at points 0 and 1 and find the bad X1.
    const TCase Cases[] = {
        {{"rows=1000000000", "s1=a"}, "'1000000000' is not a valid value for rows"},
        {{"arrCurveN=10000000", "arrCurveX0=1"}, "'10000000' is not a valid value for arrCurveN"},
        {{"m_textSize=1000000"}, "'1000000' is not a valid value for m_textSize"},
        {{"scaleX=wide"}, "'wide' is not a valid value for scaleX"},
        {{"arrCurveN=1", "arrCurveX0=1", "arrCurveY0=1", "arrCurveX1=q", "arrCurveY1=2"},
         "'q' is not a valid value for arrCurveX1"},
        {{"m_outLineParWidthPen=100000"}, "'100000' is not a valid value for m_outLineParWidthPen"},
        {{"ArrInfo2=9223372036854775807"}, "'9223372036854775807' is not a valid value for ArrInfo2"},
        {{"m_LocationTopLeft=0", "m_LocationBottomRight=-9223372036854775807"},
         "'-9223372036854775807' is not a valid value for m_LocationBottomRight"},
    };
    for (const TCase &Case : Cases) {
        TTextDrawObject L;
        QString Error;
        EXPECT_FALSE(L.ReadKeys(Case.Lines, &Error));
        EXPECT_EQ(Error, Case.Message);
    }
    // A size of 0 and degenerate shapes are taken and draw without fault.
    for (const QStringList &Lines : QList<QStringList>{
             {"m_textSize=0", "rows=1", "s1=abc"},
             {"ArrInfo0=21474836490", "ArrInfo1=21474836490", "ArrInfo2=21474836490", "ArrInfo3=21474836490", "rows=1",
              "s1=abc"},
             {"m_typeShape=shapeCurve", "arrCurveN=3", "arrCurveX0=5", "arrCurveY0=5", "arrCurveX1=5", "arrCurveY1=5",
              "arrCurveX2=5", "arrCurveY2=5", "arrCurveX3=5", "arrCurveY3=5", "rows=1", "s1=abc"},
             {"m_typeShape=shapeEllipse", "ArrInfo0=0", "ArrInfo2=70368744177663", "rows=1", "s1=abc"}}) {
        TTextDrawObject L;
        // The cases include four corners in one point and a curve of length 0. Painting them must
        // not divide by that length or loop on it; the picture itself is not checked.
        ASSERT_TRUE(L.ReadKeys(Lines)) << Lines.join(' ').toStdString();
        (void)Painted(L, 40, 40);
    }
}

TEST_F(TTextLayerTest, OutlinesOfTheRegions)
{
    tRasterShape Empty;
    Empty.Outline.clear();
    // An outline without points still gives a small rectangle at the origin instead of a null one.
    EXPECT_EQ(Empty.Bounds(), QRect(QPoint(0, 0), QPoint(1, 1)));

    // An ellipse runs clockwise from its top, and back with the "Within" placement.
    for (const bool Within : {false, true}) {
        tRasterShape E;
        E.Build(shapeEllipse, {QPoint(0, 0), QPoint(40, 0), QPoint(40, 20), QPoint(0, 20)}, Within);
        ASSERT_GT(E.Outline.size(), 40);
        EXPECT_EQ(E.Bounds(), QRect(QPoint(0, 0), QPoint(40, 20)));
        // Reversing the direction moves the starting point to the end of the list.
        const QPoint Top = Within ? E.Outline.back() : E.Outline.front();
        EXPECT_EQ(Top, QPoint(20, 0));
        const auto Right = std::find(E.Outline.begin(), E.Outline.end(), QPoint(40, 10)) - E.Outline.begin();
        const auto Bottom = std::find(E.Outline.begin(), E.Outline.end(), QPoint(20, 20)) - E.Outline.begin();
        ASSERT_LT(Right, E.Outline.size());
        ASSERT_LT(Bottom, E.Outline.size());
        // Clockwise from the top, the rightmost point comes before the lowest. With "Within" the
        // order is reversed.
        EXPECT_EQ(Right < Bottom, !Within);
    }

    tRasterShape R;
    R.Build(shapeRectangle, {QPoint(2, 3), QPoint(12, 3), QPoint(12, 8), QPoint(2, 8)}, false);
    // The outline is 10 wide and 5 high and steps pixel by pixel. The 30 points count a corner
    // once, as an edge leaves out the point where the next one starts.
    EXPECT_EQ(R.Outline.size(), 2 * 10 + 2 * 5);
    EXPECT_EQ(R.Bounds(), QRect(QPoint(2, 3), QPoint(12, 8)));
}

TEST_F(TTextLayerTest, ShortTextGetsItsSquareAlongTheContour)
{
    auto L = PlacedText("Hi", 10, 20, shapeRectangle, -1);
    // Alignment -1 runs the text along the contour. The square's side is 38, twice the font height
    // of 19, so it goes from (10, 20) to (48, 58).
    EXPECT_EQ(L->FontHeight(), 19);
    EXPECT_EQ(L->Shape.Corners[0], QPoint(10, 20));
    EXPECT_EQ(L->Shape.Corners[2], QPoint(48, 58));
    EXPECT_EQ(L->Margin, 19);
    // The layer rectangle adds the margin of 19 on all four sides: (-9, 1) to (67, 77).
    EXPECT_EQ(L->Rect, QRect(QPoint(10 - 19, 20 - 19), QPoint(48 + 19, 58 + 19)));
    EXPECT_EQ(L->Location, L->Rect);
}

TEST_F(TTextLayerTest, NewCurveFitsItsTextAndTheFitIsBounded)
{
    // A fixed 9 per letter makes the fit independent of installed fonts: the 18 letters need 162.
    TTextDrawObject::WidthMeasurer() = [](const TTextDrawObject &, const QString &S) { return int(S.size()) * 9; };
    auto L = PlacedText("Text along a curve", 50, 50, shapeCurve);
    ASSERT_EQ(L->Shape.ControlPoints.size(), 4);
    const double Rest = L->CurveRestLength();
    // A negative rest would mean the letters do not fit. The upper bound is the fit's tolerance,
    // half the font height but at least 5.
    EXPECT_GE(Rest, 0);
    EXPECT_LE(Rest, std::max(5, L->FontHeight() / 2));

    // A measurer that never answers the same twice cannot be fitted: the loop still ends.
    int Calls = 0;
    // The answers swing between 2 and 40 per letter, so a curve that suits one call is wrong for
    // the next.
    TTextDrawObject::WidthMeasurer() = [&Calls](const TTextDrawObject &, const QString &S) {
        return int(S.size()) * ((++Calls % 2) ? 2 : 40);
    };
    auto Restless = PlacedText("Never fits", 50, 50, shapeCurve);
    EXPECT_EQ(Restless->Shape.ControlPoints.size(), 4);
    // The fit measures at most 1,001 curves, the first and 1,000 adjustments. The bound allows 64
    // calls for each.
    EXPECT_LT(Calls, 1001 * 64);
}

namespace {

// The outline of a curve through absolute control points as its rule reads: each cubic's points
// at K / N in the Bernstein form, N its control polygon's length / 1.8, rounded half to even;
// empty past the extent or the point count a shape takes.
tArrPointShape PlainCurveOutline(const tArrPointShape &P)
{
    tArrPointShape Out;
    if (P.isEmpty())
        return Out;
    // The extremes are kept in 64 bits so that their difference cannot overflow when points lie
    // far apart.
    qint64 MinX = P[0].x(), MaxX = MinX, MinY = P[0].y(), MaxY = MinY;
    for (const QPoint &Q : P) {
        MinX = std::min<qint64>(MinX, Q.x());
        MaxX = std::max<qint64>(MaxX, Q.x());
        MinY = std::min<qint64>(MinY, Q.y());
        MaxY = std::max<qint64>(MaxY, Q.y());
    }
    if (MaxX - MinX > tRasterShape::MaxExtent || MaxY - MinY > tRasterShape::MaxExtent)
        return Out;
    auto Length = [](const QPointF &A, const QPointF &B) {
        return std::sqrt((B.x() - A.x()) * (B.x() - A.x()) + (B.y() - A.y()) * (B.y() - A.y()));
    };
    // Neighbouring cubics share an end point, hence the step of 3: four points make one cubic and
    // seven make two.
    for (int S = 0; S + 3 < P.size(); S += 3) {
        const QPointF P0(P[S]), P1(P[S + 1]), P2(P[S + 2]), P3(P[S + 3]);
        const double L = (Length(P0, P1) + Length(P1, P2) + Length(P2, P3)) / 1.8;
        // A cubic with its points in one place has no length and adds nothing. Going on would
        // divide by N = 0.
        if (L <= 0)
            continue;
        const int N = RoundInt(L);
        // Past the limit the whole outline is dropped, including cubics already sampled.
        if (Out.size() + N > tRasterShape::MaxOutlinePoints)
            return {};
        // K stops before N, so the end point is left out: the next cubic starts there, and it
        // would otherwise appear twice.
        for (int K = 0; K < N; ++K) {
            const double T = double(K) / N, U = 1 - T;
            const QPointF B = U * U * U * P0 + 3 * U * U * T * P1 + 3 * U * T * T * P2 + T * T * T * P3;
            Out.append(QPoint(int(std::lrint(B.x())), int(std::lrint(B.y()))));
        }
    }
    return Out;
}

// The new curve's fit as its rule reads, every step sampling the whole outline and walking
// every letter: the start arch grown by doubling and halving until its measured length reaches
// the target, then shrunk or grown until the rest length lies within the tolerance, or the
// closest of 1,000 adjustments. The absolute control points a layer at (X, Y) must get.
tArrPointShape PlainNewCurve(const TTextDrawObject &L, int X, int Y, bool Centred)
{
    const QVector<int> Widths = L.LetterWidths();
    double T = 0;
    for (const int W : Widths)
        T += W;
    const double C = T / 3;
    // An arch from a corner aims at a fifth more than the text's width, a centred one at the width
    // itself. For widths adding up to 162 the targets are 194 and 162.
    const double Target = Centred ? T : double(Round(T + T / 5));
    auto Arch = [&](int K) { return TTextDrawObject::NewCurveStartArch(X, Y, C, Centred, K); };
    auto Shorter = [&](int K) {
        const std::array<QPointF, 4> P = Arch(K);
        return tRasterShape::CurveLength(P[0], P[1], P[2], P[3]) < Target;
    };
    int K = 0;
    // An arch that is long enough without growth keeps K = 0.
    if (Shorter(0)) {
        const int MaxGrowths = 4 * tRasterShape::MaxExtent;
        int Low = 0, High = 1;
        // Doubling keeps Low on a size that is too short, while High is the first one tried that
        // suffices or the growth limit.
        while (High < MaxGrowths && Shorter(High)) {
            Low = High;
            High = std::min(2 * High, MaxGrowths);
        }
        // Halving closes in until High is just one above a size that is too short. If 13 is
        // needed, doubling ends at 8 and 16, then 12 raises Low, 14 and 13 lower High, and K is
        // 13.
        while (High - Low > 1) {
            const int Mid = Low + (High - Low) / 2;
            (Shorter(Mid) ? Low : High) = Mid;
        }
        K = High;
    }
    const std::array<QPointF, 4> P = Arch(K);
    std::array<QPoint, 4> Q;
    for (size_t I = 0; I < 4; ++I)
        Q[I] = QPoint(RoundInt(P[I].x()), RoundInt(P[I].y()));
    // The halving is done on whole numbers: a font height of 19 allows 9.
    const double Tolerance = std::max(5, L.FontHeight() / 2);
    std::array<QPoint, 4> Best = Q;
    tArrPointShape Outline;
    // A negative value means nothing has been measured yet, so the first curve is taken as the
    // best.
    double BestMiss = -1;
    int Growths = 0, Shrinks = 0;
    for (int Adjustment = 0;; ++Adjustment) {
        Outline = PlainCurveOutline(tRasterShape::CurvePoints(tArrPointShape(Q.begin(), Q.end()), L.ScaleY, L.ScaleX));
        const double R = TTextDrawObject::CurveRestLength(Outline, Widths);
        // Miss is the distance from the accepted range. With a tolerance of 9, a rest of -4 misses
        // by 4, a rest of 6 by 0 and a rest of 15 by 6.
        const double Miss = R < 0 ? -R : std::max(0.0, R - Tolerance);
        // The strict comparison keeps the earliest of equally good curves. The real fit must break
        // ties the same way to give the same points.
        if (BestMiss < 0 || Miss < BestMiss) {
            BestMiss = Miss;
            Best = Q;
        }
        if (Miss == 0)
            break;
        // The check comes after measuring, so the result of the 1,000th adjustment still competes
        // before the best one is taken.
        if (Adjustment >= 1000) {
            Q = Best;
            break;
        }
        // A rest of 0 has already ended the loop, so R <= 0 here means the letters did not fit.
        // The two counters are carried from step to step, so they must live outside the loop.
        TTextDrawObject::StepNewCurve(Q, Centred, R <= 0, Growths, Shrinks);
    }
    return tArrPointShape(Q.begin(), Q.end());
}

} // namespace

TEST_F(TTextLayerTest, ANewCurveIsTheRegionItsPlainFitGives)
{
    // Random letter widths (none, narrow, a font's, very wide), texts and places, the arch
    // from a corner or about a centre, some layers scaled; a few in the real font.
    std::mt19937 Random(36);
    auto Uniform = [&Random](int Low, int High) { return std::uniform_int_distribution<int>(Low, High)(Random); };
    std::array<int, 128> Width{};
    // The table is captured by reference: refilling it for a trial changes the answers without
    // installing a new measurer.
    const auto Measurer = [&Width](const TTextDrawObject &, const QString &S) {
        int W = 0;
        for (const QChar Ch : S)
            W += Width[size_t(Ch.unicode() % 128)];
        return W;
    };
    for (int Trial = 0; Trial < 1000; ++Trial) {
        const int Widest = std::array{1, 12, 30, 60}[size_t(Uniform(0, 3))];
        for (int &W : Width)
            W = Uniform(0, Widest);
        // Every fiftieth trial, 20 of the 1,000, measures with the real font.
        if (Trial % 50 == 0)
            TTextDrawObject::WidthMeasurer() = nullptr;
        else
            TTextDrawObject::WidthMeasurer() = Measurer;
        TTextDrawObject L;
        // About a quarter of the trials have at most 8 letters, possibly none, since short texts
        // reach the smallest arches. The others have up to 300.
        const int Length = Uniform(0, 3) == 0 ? Uniform(0, 8) : Uniform(1, 300);
        for (int I = 0; I < Length; ++I)
            L.Text += QChar(Uniform(32, 126));
        L.TextSize = Uniform(4, 40);
        L.TypeShape = shapeCurve;
        // One layer in five is scaled, by factors from 0.5 to 2.0 chosen separately for the two
        // directions.
        if (Uniform(0, 4) == 0) {
            L.ScaleX = 0.5f + float(Uniform(0, 30)) / 20;
            L.ScaleY = 0.5f + float(Uniform(0, 30)) / 20;
        }
        const int X = Uniform(-3000, 6000), Y = Uniform(-3000, 6000);
        const bool Centred = Uniform(0, 1) == 1;
        // The reference is worked out first, while the layer is still untouched, because building
        // the region changes it.
        const tArrPointShape Points = PlainNewCurve(L, X, Y, Centred);
        tRasterShape Expected;
        Expected.SetControlPoints(Points, L.ScaleY, L.ScaleX);
        L.BuildRegion(X, Y, Centred);
        SCOPED_TRACE(testing::Message() << "trial " << Trial << ", " << Length << " letters at (" << X << ", " << Y
                                        << ")" << (Centred ? " centred" : ""));
        ASSERT_EQ(L.Shape.ControlPoints, Expected.ControlPoints);
        ASSERT_EQ(L.Shape.Corners, Expected.Corners);
        ASSERT_EQ(L.Shape.Outline, PlainCurveOutline(tRasterShape::CurvePoints(Points, L.ScaleY, L.ScaleX)));
    }
}

TEST_F(TTextLayerTest, ACubicIsShorterThanALengthExactlyWhenItsMeasuredLengthIs)
{
    // Wide, tight and looping cubics, some with their ends in one point (measured by the inner
    // points' distance to it), against lengths about their measured one.
    std::mt19937 Random(23);
    auto Uniform = [&Random](int Low, int High) { return std::uniform_int_distribution<int>(Low, High)(Random); };
    for (int Trial = 0; Trial < 3000; ++Trial) {
        const int Spread = std::array{2, 40, 3000, 200000}[size_t(Uniform(0, 3))];
        // Dividing by 7 gives coordinates between whole pixels, which a test on integers alone
        // would miss.
        auto Any = [&] { return QPointF(Uniform(0, Spread), Uniform(0, Spread)) / (Uniform(0, 1) ? 1 : 7); };
        const QPointF P0 = Any(), P1 = Any(), P2 = Any(), P3 = Uniform(0, 4) == 0 ? P0 : Any();
        const int Measured = tRasterShape::CurveLength(P0, P1, P2, P3);
        // The measured length is a whole number and the comparison is strict: for 10, the lengths
        // 9, 9.5 and 10 must answer no, and 10.5 and 11 yes. A shortcut that stops early has to
        // agree right at that edge.
        for (const double Length : {Measured - 1.0, Measured - 0.5, double(Measured), Measured + 0.5, Measured + 1.0,
                                    Measured * 1.3, Measured / 1.3})
            ASSERT_EQ(tRasterShape::CurveShorterThan(P0, P1, P2, P3, Length), Measured < Length)
                << "trial " << Trial << ", length " << Length;
    }
}

TEST_F(TTextLayerTest, ACurvesOutlineIsItsCubicsPointsRoundedHalfToEven)
{
    // Small whole-pixel cubics often pass exactly through half pixels (the arch's top at 7/36 of
    // the way); large ones far from the origin and beyond 2^26 pixels, chains of two cubics.
    std::mt19937 Random(17);
    auto Uniform = [&Random](int Low, int High) { return std::uniform_int_distribution<int>(Low, High)(Random); };
    const tArrPointShape Arch{{4159, 4629}, {4159, 4845}, {4375, 4845}, {4375, 4629}};
    tArrPointShape Outline;
    // The three legs of the control polygon are 216 long, so 648 / 1.8 gives 360 points.
    tRasterShape::SampleCurve(Arch, 1, 1, Outline);
    ASSERT_EQ(Outline.size(), 360);
    // Point 70 lies at 70 / 360 = 7/36 of the way. Its exact Y is 4629 + 101.5 = 4730.5, so the
    // expected 4731 ties the sampler to how the double arithmetic lands on a tie.
    EXPECT_EQ(Outline[70], QPoint(4180, 4731));
    EXPECT_EQ(Outline, PlainCurveOutline(Arch));
    for (int Trial = 0; Trial < 3000; ++Trial) {
        const int Spread = std::array{8, 60, 3000, 60000}[size_t(Uniform(0, 3))];
        // Large bases leave fewer bits for the fraction, so a sampler that loses precision far
        // from the origin would round differently there.
        const int Far = std::array{0, 5000, 1 << 24, 1 << 28}[size_t(Uniform(0, 3))];
        const QPoint Base(Uniform(-Far, Far), Uniform(-Far, Far));
        tArrPointShape Points;
        for (int I = 0, Count = Uniform(0, 1) ? 4 : 7; I < Count; ++I)
            Points.append(Base + QPoint(Uniform(0, Spread), Uniform(0, Spread)));
        // Outline is reused from trial to trial, so sampling has to replace the old points and not
        // add to them.
        tRasterShape::SampleCurve(Points, 1, 1, Outline);
        ASSERT_EQ(Outline, PlainCurveOutline(Points)) << "trial " << Trial;
    }
}

TEST_F(TTextLayerTest, ShadowFollowsItsAngle)
{
    for (const int Angle : {0, 90}) {
        auto L = PlacedText("HI", 20, 20);
        L->ShadowVisible = true;
        L->ShadowDist = 3;
        L->ShadowAngle = Angle;
        L->ShadowColor = 0x0000FF; // red
        const QImage Image = Painted(*L, 200, 100);
        const TInk Text = InkOf(Image, qRgb(0, 0, 0));
        const TInk Shadow = InkOf(Image, qRgb(255, 0, 0));
        ASSERT_GT(Text.Count, 0);
        ASSERT_GT(Shadow.Count, 0);
        // Angle 0 throws the shadow straight down and 90 to the right. One pixel of slack covers
        // the smoothed edges.
        if (Angle == 0) {
            EXPECT_NEAR(Shadow.Box.bottom(), Text.Box.bottom() + 3, 1);
            EXPECT_NEAR(Shadow.Box.right(), Text.Box.right(), 1);
        } else {
            EXPECT_NEAR(Shadow.Box.right(), Text.Box.right() + 3, 1);
            EXPECT_NEAR(Shadow.Box.bottom(), Text.Box.bottom(), 1);
        }
    }
}

TEST_F(TTextLayerTest, TextAlongTheContourDrawsEveryLetterAndStopsWithTheOutline)
{
    auto One = PlacedText("W", 30, 30, shapeRectangle, -1);
    // A single letter has no second one to set a direction by, yet it must still be drawn.
    EXPECT_GT(DarkPixels(Painted(*One)), 20);
    auto Four = PlacedText("WWWW", 30, 30, shapeRectangle, -1);
    auto Five = PlacedText("WWWWW", 30, 30, shapeRectangle, -1);
    // Both get the same square when the width estimate is fixed.
    Five->Shape = Four->Shape;
    EXPECT_GT(DarkPixels(Painted(*Five)), DarkPixels(Painted(*Four)) + 20);

    auto Ellipse = PlacedText("short", 100, 100, shapeEllipse);
    // The text is replaced after the region was built for "short", so the contour is far too small
    // for 2,000 letters. Drawing must stop at its end and not run round again or leave the layer.
    Ellipse->Text = QString(2000, u'x');
    const QImage Image = Painted(*Ellipse, 600, 600);
    const TInk Ink = InkOf(Image, qRgb(0, 0, 0));
    ASSERT_GT(Ink.Count, 0);
    EXPECT_TRUE(Ellipse->Rect.adjusted(-20, -20, 20, 20).contains(Ink.Box));
}

TEST_F(TTextLayerTest, RasterisedTextIsOpaqueAndItsShadowAt200)
{
    auto L = std::make_unique<TTextDrawObject>();
    L->Text = "Shadow";
    L->TextSize = 40;
    L->FontStyle = fsBold;
    L->BuildRegion(5, 5, false);
    L->ShadowVisible = true;
    L->ShadowDist = 4;
    // GDI colours have red in the low byte, whereas the bitmap's pixels have it in the high colour
    // byte. The text is therefore looked for as 0xFF0000 below.
    L->TextColor = 0x0000FF;
    const std::unique_ptr<TBitmapObject> B = TextToBitmap(*L);
    ASSERT_TRUE(B);
    EXPECT_EQ(B->LeadBitmap.Width, L->Rect.width());
    EXPECT_EQ(B->LeadBitmap.Height, L->Rect.height());
    EXPECT_EQ(B->Rect, L->Rect);
    int Opaque = 0, Shadow = 0, Other = 0;
    for (int Y = 0; Y < B->LeadBitmap.Height; ++Y)
        for (int X = 0; X < B->LeadBitmap.Width; ++X) {
            const TColor32 P = TTestDocument::PixelAt(B->LeadBitmap, X, Y);
            const int A = int(P >> 24);
            if (A == 255 && (P & 0xFFFFFF) == 0xFF0000)
                ++Opaque;
            else if (A == TextShadowAlpha && std::abs(int(P & 0xFF) - 0x80) <= 1)
                ++Shadow;
            else if (A != 0)
                ++Other;
        }
    EXPECT_GT(Opaque, 50);
    EXPECT_GT(Shadow, 20);
    EXPECT_GT(Opaque + Shadow, Other); // the rest is the smoothed edge
}

TEST_F(TTextLayerTest, HalvingTheWidthHalvesAnEllipseTextAndRefitsARectangleText)
{
    auto Ellipse = PlacedText("Ellipse text", 40, 40, shapeEllipse);
    Ellipse->ScaleBy(1.0, 0.5);
    // The font size itself shrinks with the ellipse, from 14 to 7.
    EXPECT_EQ(Ellipse->TextSize, 7);

    auto Left = PlacedText("Left text", 40, 40);
    const double Before = Left->ScaleFontX;
    const int Width = Left->Shape.Corners[1].x() - Left->Shape.Corners[0].x();
    Left->ScaleBy(1.0, 0.5);
    EXPECT_EQ(Left->TextSize, 14);
    // A rectangle's text keeps its size and is squeezed sideways instead. The factor (Width + 1) /
    // Width allows for the edge pixel that is counted when the text is fitted again.
    EXPECT_NEAR(Left->ScaleFontX, Before * 0.5 * (Width + 1) / Width, 0.05);
    EXPECT_EQ(Left->Location, Left->Rect);
    // The corner at 40 moves to 20, and the margin of 10 lies outside it.
    EXPECT_EQ(Left->Rect.left(), 20 - 10);
}

TEST_F(TTextLayerTest, CopiesKeepTheMarginAndACancelledTransformEverything)
{
    auto L = PlacedText("Copy me", 30, 30, shapeEllipse);
    TTextDrawObject Copy;
    // The copy takes over the ID and the finished outline as they are, and it does not count as a
    // new layer.
    Copy.Assign(*L, true);
    EXPECT_EQ(Copy.Margin, L->Margin);
    EXPECT_EQ(Copy.ID, L->ID);
    EXPECT_EQ(Copy.Shape.Outline, L->Shape.Outline);
    EXPECT_FALSE(Copy.IsNew);

    const QStringList Before = L->KeyLines();
    const QRect Rect = L->Rect;
    L->BeginTransform();
    L->TransformCorners[2] += QPointF(50, 40);
    L->ApplyTransform();
    EXPECT_NE(L->Rect, Rect);
    // A second transform starts from the applied state. Cancelling it must leave the mode and let
    // go of the backup.
    L->BeginTransform();
    L->TransformCorners[1] += QPointF(30, 0);
    L->CancelTransform();
    EXPECT_FALSE(L->TransformMode);
    EXPECT_FALSE(L->TransformBackup);

    auto M = PlacedText("Copy me", 30, 30, shapeEllipse);
    // A distinctive ID shows that cancelling restores the layer's identity as well as its
    // geometry.
    M->ID = 77;
    const QStringList MBefore = M->KeyLines();
    M->BeginTransform();
    M->TransformCorners[2] += QPointF(50, 40);
    M->CancelTransform();
    EXPECT_EQ(M->KeyLines().join('\n').toStdString(), MBefore.join('\n').toStdString());
    EXPECT_EQ(M->ID, 77);
    (void)Before;
}

TEST_F(TTextLayerTest, AMovedLayerCarriesItsText)
{
    auto L = PlacedText("Moved", 10, 10);
    const std::unique_ptr<TBitmapObject> Before = TextToBitmap(*L);
    // The mover moves the layer rectangle only.
    L->Rect.translate(25, 7);
    const std::unique_ptr<TBitmapObject> After = TextToBitmap(*L);
    ASSERT_TRUE(Before && After);
    EXPECT_EQ(After->Rect, Before->Rect.translated(25, 7));
    EXPECT_EQ(LToImage(After->LeadBitmap), LToImage(Before->LeadBitmap));

    TBitmap32 View(200, 100);
    TViewRec V = TTextDrawObject::UnitView();
    V.ImageRect = QRect(0, 0, 200, 100);
    View.Clear(0xFFFFFFFFu);
    // Drawing brings the rest of the layer into step with Rect: the first corner goes from (10,
    // 10) to (10 + 25, 10 + 7) = (35, 17).
    L->DrawToView(View, V);
    EXPECT_EQ(L->Location, L->Rect);
    EXPECT_EQ(L->Shape.Corners[0], QPoint(35, 17));
    const TInk Ink = InkOf(View.Image(), qRgb(0, 0, 0));
    ASSERT_GT(Ink.Count, 0);
    EXPECT_TRUE(L->Rect.contains(Ink.Box));
}

TEST_F(TTextLayerTest, RotatingTurnsTheRegionAndInflatesAlongOutlineLayers)
{
    auto L = PlacedText("Turn", 50, 50, shapeEllipse);
    const QPoint Centre = L->Shape.Centre();
    L->RotateBy(90);
    EXPECT_EQ(L->Angle, 90);
    EXPECT_EQ(L->Shape.Angle, 90);
    // Turning rounds the points to whole pixels, so the centre may drift by up to 2 in both
    // directions together.
    EXPECT_LE((L->Shape.Centre() - Centre).manhattanLength(), 2);
    // The rectangle follows the turned outline and gets the full margin of 19 again, instead of
    // being turned itself.
    EXPECT_EQ(L->Rect, L->Shape.Bounds().adjusted(-19, -19, 19, 19));
    EXPECT_EQ(L->Location, L->Rect);
}

TEST_F(TTextLayerTest, ARunAlongTheContourEndsWhereTheContourTurns20Degrees)
{
    // Two edges from (50, 50): one flat, one turning down by 15 or 25 degrees (each letter's own
    // chord along the second edge turns a degree or two either way on the pixel steps). The
    // letters of both edges form one run only below 20 degrees (200 tenths), and a run is drawn
    // along the chord from its first letter to its last.
    struct TCase {
        int RiseY;
        bool Split;
    };
    // A drop of 27 over 100 pixels is about 15 degrees and one of 47 about 25, safely on either
    // side of the limit.
    for (const TCase Case : {TCase{27, false}, TCase{47, true}}) {
        TTextDrawObject L;
        L.TypeShape = shapeRectangle;
        L.Alignment = -1;
        L.Text = QString(14, u'W');
        // The region is built directly from these corners, because placing the layer by its text
        // would choose a shape of its own.
        L.Shape.Build(shapeRectangle, {QPoint(50, 50), QPoint(150, 50), QPoint(250, 50 + Case.RiseY), QPoint(50, 150)}, false);
        const QImage Image = Painted(L, 400, 300);
        // The lowest ink above the flat edge's second half.
        int Bottom = -1;
        for (int Y = 0; Y < Image.height(); ++Y)
            for (int X = 125; X <= 145; ++X)
                if (qGray(Image.pixel(X, Y)) < 128 && Y < 80)
                    Bottom = std::max(Bottom, Y);
        ASSERT_GE(Bottom, 0) << Case.RiseY;
        // When the run ends at the corner, the letters here stand on the flat edge at 50. A joined
        // run follows a chord that already sinks over this stretch, so its ink reaches lower.
        if (Case.Split)
            EXPECT_LE(Bottom, 55) << Case.RiseY;
        else
            EXPECT_GE(Bottom, 58) << Case.RiseY;
    }
}
