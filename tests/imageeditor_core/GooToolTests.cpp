// The goo, played on the windowless editor: the push at the centre, half way and at the rim,
// undo and redo, stored strokes and their bounds, the memory of a stroke, and a long stroke
// against the formula.
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/tools/GooObject.h"
#include "tests/imageeditor_core/WindowlessTestEditor.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

namespace {

// Red grows by 6 per column.
QRgb Ramp(int X, int) { return qRgba(6 * X, 0, 0, 255); }

} // namespace

TEST(GooTool, AOnePixelPushMovesTheCentreAFullPixelHalfWayHalfAndTheRimNothing)
{
    TWindowlessTestEditor E(40, 20, 0, Ramp);
    const auto R = E.Play(QStringLiteral("[goo]\nTool=ActionGoo\nNvSpinEditGooRadius=10\nNvSpinEditGooPower=100\n"
                                         "Events=down 20 10;move 21 10;up 21 10\n"));
    EXPECT_EQ(R[0].HistoryIndex, 1);
    EXPECT_EQ(qRed(E.Pixel(21, 10)), 120);  // the content of (20, 10)
    EXPECT_EQ(qRed(E.Pixel(26, 10)), 153);  // half a pixel: 25.5 * 6
    EXPECT_EQ(qRed(E.Pixel(31, 10)), 186);  // the rim keeps its own
    const TColor32 Pushed = E.Pixel(21, 10);
    E.Play(QStringLiteral("[undo]\nRun=ActionUndoStep\n"));
    EXPECT_EQ(qRed(E.Pixel(21, 10)), 126);
    // The redo starts at the press point, so the first push is replayed too.
    E.Play(QStringLiteral("[redo]\nRun=ActionRedoStep\n"));
    EXPECT_EQ(E.Pixel(21, 10), Pushed);
}

TEST(GooTool, StoredValuesAreClampedAndALengthWithoutPointsReadsNothing)
{
    TConnectorObject C;
    TGooObject Goo(C);
    const struct {
        int Set, Got;
    } Radii[] = {{0, 1}, {-4, 1}, {255, 255}, {256, 255}, {2147483647, 255}};
    for (const auto &R : Radii) {
        Goo.LoadFromStrings({QStringLiteral("Radius=%1").arg(R.Set)});
        EXPECT_EQ(Goo.Radius, R.Got) << R.Set;
    }
    Goo.LoadFromStrings({QStringLiteral("Length=2147483648"), QStringLiteral("Step0=%1").arg(PackPointText(3, 4))});
    ASSERT_EQ(Goo.Points.size(), 1u);
    EXPECT_EQ(Goo.Points[0], QPoint(3, 4));
    Goo.LoadFromStrings({QStringLiteral("Length=2147483648")});
    EXPECT_TRUE(Goo.Points.empty());
    EXPECT_THROW(Goo.LoadFromStrings({QStringLiteral("Length=many")}), EConvertError);
}

TEST(GooTool, OnePixelLayersAndFarPointsStayInsideTheCopy)
{
    TWindowlessTestEditor E(20, 20, 0xFF336699);
    TBitmapObject *Layer = E.Layer();
    CreateBitmap32(Layer->LeadBitmap, 1, 1, 0xFF336699u);
    Layer->Rect = QRect(5, 5, 1, 1);
    E.Editor->SyncConnector();
    E.Play(QStringLiteral("[goo]\nTool=ActionGoo\nRadius=3\nEvents=down 5 5;move 5 5;up 5 5\n"
                          "[far]\nActionType=0\nActionName=TGooObject\nRadius=255\nLength=3\nStep0=%1\nStep1=%2\nStep2=%3\n")
               .arg(PackPointText(5, 5), PackPointText(-2000000000, 5), PackPointText(5, 2000000000)));
    EXPECT_EQ(E.Pixel(5, 5), 0xFF336699u);
}

TEST(GooTool, AStrokeKeepsItsDisplacementOnlyWhereTheBrushWent)
{
    TWindowlessTestEditor E(2000, 1500, 0xFF336699);
    E.Play(QStringLiteral("[tool]\nTool=ActionGoo\nRadius=20\n"));
    auto *Goo = dynamic_cast<TGooObject *>(E.Editor->Runner().Tool(QStringLiteral("TGooObject")));
    ASSERT_NE(Goo, nullptr);
    TWindowlessDocument &D = E.Doc();
    D.RouteMouse(TEditDocument::msDown, mbLeft, ssLeft, QPoint(100, 100) + D.View.ScreenRect.topLeft());
    D.RouteMouse(TEditDocument::msMove, mbLeft, ssLeft, QPoint(140, 100) + D.View.ScreenRect.topLeft());
    // A few tiles of the 2000 x 1500 layer, not the 24 MB of a whole field.
    EXPECT_LT(Goo->FieldBytes(), size_t(256) * 1024);
    D.RouteMouse(TEditDocument::msUp, mbLeft, 0, QPoint(140, 100) + D.View.ScreenRect.topLeft());
    EXPECT_EQ(Goo->FieldBytes(), 0u);
}

namespace {

// The goo as its formula states it, over a whole field of the picture's size: each accepted
// move pushes the pixels within the radius by (1 - distance / radius) x the move x the
// strength, kept in singles, and every pushed pixel is the bilinear sample of the press copy at
// its own position plus its push (indices kept inside the copy, fractions from the unclamped
// position, each channel truncated and kept to 0..255).
struct TGooModel {
    int W, H;
    std::vector<TColor32> Source, Out;
    std::vector<float> Field;

    TColor32 Sample(double SX, double SY) const
    {
        auto Index = [](double S, int Size) {
            int I = int(std::clamp(std::trunc(S), -1e9, 1e9));
            return std::clamp(I, 0, std::max(0, Size - 2));
        };
        const int IX = Index(SX, W), IY = Index(SY, H), IX1 = std::min(IX + 1, W - 1), IY1 = std::min(IY + 1, H - 1);
        const double FX = SX - std::trunc(SX), FY = SY - std::trunc(SY);
        TColor32 Result = 0;
        for (int Shift = 0; Shift < 32; Shift += 8) {
            auto Ch = [&](int X, int Y) { return double((Source[size_t(Y) * size_t(W) + size_t(X)] >> Shift) & 0xFF); };
            const double V = ((1 - FX) * Ch(IX, IY) + FX * Ch(IX1, IY)) * (1 - FY) + ((1 - FX) * Ch(IX, IY1) + FX * Ch(IX1, IY1)) * FY;
            Result |= TColor32(std::clamp(int(V), 0, 255)) << Shift;
        }
        return Result;
    }
    void Push(QPoint P, QPoint Delta, int Radius, double Strength)
    {
        for (int Y = std::max(0, P.y() - Radius); Y < std::min(H, P.y() + Radius); ++Y)
            for (int X = std::max(0, P.x() - Radius); X < std::min(W, P.x() + Radius); ++X) {
                const float Wt = float(std::hypot(double(X - P.x()), double(Y - P.y())) / Radius);
                if (Wt > 1.0f)
                    continue;
                float *D = &Field[2 * (size_t(Y) * size_t(W) + size_t(X))];
                D[0] -= float((1 - Wt) * Delta.x() * Strength);
                D[1] -= float((1 - Wt) * Delta.y() * Strength);
                Out[size_t(Y) * size_t(W) + size_t(X)] = Sample(X + double(D[0]), Y + double(D[1]));
            }
    }
};

} // namespace

TEST(GooTool, AStrokeOverANoisyPictureEqualsItsFormulaToTheByte)
{
    // Odd sizes, every channel noisy, alpha included; the stroke runs along and off the edges;
    // once over the whole picture, once with a selection, outside which the pixels stay while
    // the field is pushed all the same.
    std::mt19937 Random(29);
    std::vector<QRgb> Noise(size_t(131) * 77);
    for (QRgb &P : Noise)
        P = QRgb(Random());
    const std::vector<QPoint> Stroke = {{3, 4}, {9, 7}, {10, 7}, {30, 25}, {29, 31}, {70, 40}, {128, 75}, {126, 76},
                                        {100, 2}, {101, 3}, {60, 60}, {0, 76}, {5, 70}, {130, 0}, {66, 38}};
    for (const std::optional<QRect> &Selected : {std::optional<QRect>(), std::optional<QRect>(QRect(17, 9, 71, 50))}) {
        TWindowlessTestEditor E(131, 77, 0, [&](int X, int Y) { return Noise[size_t(Y) * 131 + size_t(X)]; });
        if (Selected)
            E.Doc().Selection->SetRegion(TRegion::FromRect(*Selected));
        TGooModel M{131, 77, {}, {}, std::vector<float>(size_t(131) * 77 * 2, 0.0f)};
        for (int Y = 0; Y < M.H; ++Y)
            for (int X = 0; X < M.W; ++X)
                M.Source.push_back(E.Pixel(X, Y));
        M.Out = M.Source;
        QString Events = QStringLiteral("down %1 %2").arg(Stroke[0].x()).arg(Stroke[0].y());
        for (size_t I = 1; I < Stroke.size(); ++I) {
            Events += QStringLiteral(";move %1 %2").arg(Stroke[I].x()).arg(Stroke[I].y());
            M.Push(Stroke[I], Stroke[I] - Stroke[I - 1], 23, 70 * 0.99 / 100 + 0.01);
        }
        Events += QStringLiteral(";up %1 %2").arg(Stroke.back().x()).arg(Stroke.back().y());
        E.Play(QStringLiteral("[goo]\nTool=ActionGoo\nNvSpinEditGooRadius=23\nNvSpinEditGooPower=70\nEvents=%1\n").arg(Events));
        int Differences = 0;
        for (int Y = 0; Y < M.H; ++Y)
            for (int X = 0; X < M.W; ++X) {
                const size_t I = size_t(Y) * size_t(M.W) + size_t(X);
                Differences += E.Pixel(X, Y) != (!Selected || Selected->contains(X, Y) ? M.Out[I] : M.Source[I]);
            }
        EXPECT_EQ(Differences, 0) << (Selected ? "selected" : "whole");
        EXPECT_NE(M.Out, M.Source);
    }
}
