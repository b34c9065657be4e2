// Text layers in Liberation Serif 14 pt against Qt doing the same drawing by itself:
// - 30 lines in a rectangle drawn into a 1600 x 1200 bitmap, against QPainter::drawText of the
//   same lines at the same places (limit 1.2);
// - 300 characters along an ellipse, against QPainter drawing each character turned as the
//   layout turns it (limit 1.2);
// - a new curve region fitted to 200 characters, against QTextLayout laying the text out in one
//   line (limit 1.5);
// - TextToBitmap of the rectangle text with shadow and outline, against one QPainter pass of
//   text, shadow and stroked outline into an ARGB32 image of the layer's size (limit 1.5).
#include "bench/common/FastestReporter.h"
#include "imageeditor/core/TextDrawObject.h"
#include "imageeditor/core/TextToBitmap.h"
#include "platform/gdi/Dc.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <benchmark/benchmark.h>
#include <cmath>
#include <utility>

namespace {

// Times four kinds of text layer work and, beside each, a peer that reaches a comparable result
// with plain Qt calls. Layer builds the text object for the painting and bitmap cases, and the
// peers read their lines, corners, sizes or outline from an equal object, so both sides work on
// the same geometry. Setup stays outside the timed loops. RegisterRound lists the cases under
// names, and main runs the rounds, looks the pairs up by those names and turns the ratios into the
// exit status.
const QString Face = QStringLiteral("Liberation Serif");

// The size follows from 14 * 96 / 72 = 18.67, rounded to 19 pixels. With kerning and hinting off,
// a character's advance does not depend on its neighbours, which the character-by-character
// placing in EllipseTextQPainter relies on.
QFont QtFont()
{
    QFont F(Face);
    F.setPixelSize(19); // 14 pt at 96 dpi
    F.setKerning(false);
    F.setHintingPreference(QFont::PreferNoHinting);
    return F;
}

// The line ends stand only between the lines, so the text has exactly 30 lines and no empty last
// one.
QString Lines30()
{
    QStringList L;
    for (int I = 0; I < 30; ++I)
        L << QStringLiteral("Line %1 of the text layer, a card's greeting").arg(I + 1);
    return L.join(QStringLiteral("\r\n"));
}

// Text, face, shape and alignment are set before BuildRegion, because the region is fitted to
// them. The caller owns the returned layer.
std::unique_ptr<TTextDrawObject> Layer(const QString &Text, int Type, int Alignment)
{
    auto L = std::make_unique<TTextDrawObject>();
    L->FontName = Face;
    L->Text = Text;
    L->TypeShape = Type;
    L->Alignment = Alignment;
    L->BuildRegion(40, 40, false);
    L->IsNew = false;
    return L;
}

// Each pass paints over the last one, since the bitmap is filled only once. Flush comes after the
// loop and so is not part of the measured time.
void RectangleLines(benchmark::State &State)
{
    auto L = Layer(Lines30(), shapeRectangle, 0);
    QImage Target(1600, 1200, QImage::Format_RGB32);
    Target.fill(Qt::white);
    TDc Dc(&Target);
    for (auto _ : State)
        L->Paint(Dc, TTextDrawObject::UnitView());
    Dc.Flush();
}

void RectangleLinesQPainter(benchmark::State &State)
{
    auto L = Layer(Lines30(), shapeRectangle, 0);
    QImage Target(1600, 1200, QImage::Format_RGB32);
    Target.fill(Qt::white);
    const QFont F = QtFont();
    const qreal Ascent = QFontMetricsF(F).ascent();
    const QStringList Lines = L->TextLines();
    const QPoint Corner = L->Shape.Corners[0];
    const int Step = L->FontHeight();
    QPainter P(&Target);
    P.setFont(F);
    P.setPen(Qt::black);
    for (auto _ : State)
        for (int I = 0; I < Lines.size(); ++I)
            P.drawText(QPointF(Corner.x(), Corner.y() + I * Step + Ascent), Lines[I]);
}

// Whole sentences are appended until there are at least N characters, then the surplus is cut. The
// sentence has 58 characters, so for 200 four copies give 232 and the last 32 go.
QString Chars(int N)
{
    const QString Sample = QStringLiteral("Happy birthday to you, and many happy returns of the day! ");
    QString S;
    while (S.size() < N)
        S += Sample;
    return S.left(N);
}

void EllipseText(benchmark::State &State)
{
    auto L = Layer(Chars(300), shapeEllipse, 0);
    QImage Target(1600, 1200, QImage::Format_RGB32);
    Target.fill(Qt::white);
    TDc Dc(&Target);
    for (auto _ : State)
        L->Paint(Dc, TTextDrawObject::UnitView());
    Dc.Flush();
}

// The same characters at the places and turns the ellipse layout gives them.
void EllipseTextQPainter(benchmark::State &State)
{
    auto L = Layer(Chars(300), shapeEllipse, 0);
    const QFont F = QtFont();
    const QFontMetricsF M(F);
    const QString Text = L->GetPlainText();
    struct TPlaced {
        QPointF At;
        qreal Degrees;
        QString Ch;
    };
    // The places are worked out before the loop, so the peer is timed for drawing alone.
    std::vector<TPlaced> Placed;
    const tArrPointShape &P = L->Shape.Outline;
    int Index = 0;
    QPoint R = P[0];
    for (const QChar C : Text) {
        const qreal W = M.horizontalAdvance(C);
        int J = Index;
        // Looks for the first outline point farther from R than the advance plus a twelfth of it,
        // in a straight line. For an advance of 12 the bound is 13: a point 13 away is passed
        // over, one 13.5 away is taken.
        while (J < P.size() && std::hypot(P[J].x() - R.x(), P[J].y() - R.y()) <= W + W / 12)
            ++J;
        // The outline is used up, so the characters left over are not placed.
        if (J >= P.size())
            break;
        // The angle is negated because y grows downwards. A step of 10 right and 10 down gives -45
        // degrees, and the drawing loop negates it again to turn the character 45 degrees
        // clockwise.
        Placed.push_back({QPointF(R), -std::atan2(P[J].y() - R.y(), P[J].x() - R.x()) * 180 / M_PI, QString(C)});
        R = P[J];
        Index = J;
    }
    QImage Target(1600, 1200, QImage::Format_RGB32);
    Target.fill(Qt::white);
    QPainter Painter(&Target);
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setFont(F);
    Painter.setPen(Qt::black);
    for (auto _ : State)
        for (const TPlaced &C : Placed) {
            // Moving before turning makes the character rotate about its own outline point.
            // Without save and restore the moves and turns would add up from one character to the
            // next.
            Painter.save();
            Painter.translate(C.At);
            Painter.rotate(-C.Degrees);
            // Raising the baseline by the descent puts the bottom of the character cell, not the
            // baseline, on the outline.
            Painter.drawText(QPointF(0, -M.descent()), C.Ch);
            Painter.restore();
        }
}

// One object is refitted in every pass, so its construction and the making of the text are not
// timed.
void NewCurve(benchmark::State &State)
{
    TTextDrawObject L;
    L.FontName = Face;
    L.Text = Chars(200);
    L.TypeShape = shapeCurve;
    for (auto _ : State) {
        L.BuildRegion(100, 100, false);
        benchmark::DoNotOptimize(L.Shape.Outline.size());
    }
}

void NewCurveQTextLayout(benchmark::State &State)
{
    const QString Text = Chars(200);
    const QFont F = QtFont();
    for (auto _ : State) {
        // A new layout in each pass keeps Qt from reusing an earlier result. The line can only be
        // created between beginLayout and endLayout.
        QTextLayout Layout(Text, F);
        Layout.beginLayout();
        QTextLine Line = Layout.createLine();
        // The width is far beyond what 200 characters need, so the text is never wrapped and one
        // line holds it all.
        Line.setLineWidth(1e6);
        Layout.endLayout();
        benchmark::DoNotOptimize(Line.naturalTextWidth());
    }
}

// Both bitmap cases start from this layer, so the peer's image takes its size from an equal Rect.
std::unique_ptr<TTextDrawObject> Decorated()
{
    auto L = Layer(Lines30(), shapeRectangle, 0);
    L->ShadowVisible = true;
    L->ShadowDist = 3;
    L->OutlineWidth = 1;
    return L;
}

void RenderToBitmap(benchmark::State &State)
{
    auto L = Decorated();
    for (auto _ : State)
        benchmark::DoNotOptimize(TextToBitmap(*L));
}

void RenderQPainter(benchmark::State &State)
{
    auto L = Decorated();
    const QFont F = QtFont();
    const qreal Ascent = QFontMetricsF(F).ascent();
    const QStringList Lines = L->TextLines();
    // The image starts at the layer's top left corner, so the text corner is made relative to it.
    const QPoint Corner = L->Shape.Corners[0] - L->Rect.topLeft();
    const int Step = L->FontHeight();
    for (auto _ : State) {
        QImage Target(L->Rect.width(), L->Rect.height(), QImage::Format_ARGB32);
        // A new QImage has undefined pixels, so it must be cleared before anything is blended into
        // it.
        Target.fill(Qt::transparent);
        QPainter P(&Target);
        P.setRenderHint(QPainter::Antialiasing);
        P.setFont(F);
        QPainterPath Outline;
        for (int I = 0; I < Lines.size(); ++I) {
            const QPointF At(Corner.x(), Corner.y() + I * Step + Ascent);
            // The shadow goes first, 3 pixels lower to match ShadowDist, so that the text covers
            // it. The outlines of all lines are gathered in one path and stroked once, on top of
            // everything.
            P.setPen(QColor(128, 128, 128, 200));
            P.drawText(At + QPointF(0, 3), Lines[I]);
            P.setPen(Qt::black);
            P.drawText(At, Lines[I]);
            Outline.addText(At, F, Lines[I]);
        }
        P.strokePath(Outline, QPen(QColor(0, 255, 0), 1));
        P.end();
        benchmark::DoNotOptimize(Target.constBits());
    }
}

} // namespace

// Each case runs once a round and the rounds follow each other, so a case and its Qt peer meet
// the same load; the ratios are medians over the rounds of the paired runs.
constexpr int Rounds = 7;

// Each case stands next to its peer, so the two run close together in time. The names are the keys
// main passes to PairedRatio and must be changed in both places.
void RegisterRound()
{
    const std::pair<const char *, void (*)(benchmark::State &)> Cases[] = {
        {"RectangleLines", RectangleLines}, {"RectangleLinesQPainter", RectangleLinesQPainter},
        {"EllipseText", EllipseText},       {"EllipseTextQPainter", EllipseTextQPainter},
        {"NewCurve", NewCurve},             {"NewCurveQTextLayout", NewCurveQTextLayout},
        {"RenderToBitmap", RenderToBitmap}, {"RenderQPainter", RenderQPainter},
    };
    for (const auto &[Name, Function] : Cases)
        benchmark::RegisterBenchmark(Name, Function)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char **argv)
{
    // Must come before QGuiApplication, which reads the variable when it is constructed. A
    // platform already set is kept; unset or empty means offscreen, so no display is needed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    TFastestReporter Reporter;
    RunRounds(Reporter, Rounds, RegisterRound);
    Reporter.ReportLimit(Reporter.PairedRatio("RectangleLines", "RectangleLinesQPainter"), 1.2,
                         "30 lines in a rectangle cost %.2f times QPainter::drawText (limit 1.2)\n");
    Reporter.ReportLimit(Reporter.PairedRatio("EllipseText", "EllipseTextQPainter"), 1.2,
                         "300 characters along an ellipse cost %.2f times QPainter's turned characters (limit 1.2)\n");
    Reporter.ReportLimit(Reporter.PairedRatio("NewCurve", "NewCurveQTextLayout"), 1.5,
                         "a new curve region for 200 characters costs %.2f times a QTextLayout line (limit 1.5)\n");
    Reporter.ReportLimit(Reporter.PairedRatio("RenderToBitmap", "RenderQPainter"), 1.5,
                         "TextToBitmap with shadow and outline costs %.2f times one QPainter pass (limit 1.5)\n");
    benchmark::Shutdown();
    return Reporter.ExitStatus();
}
