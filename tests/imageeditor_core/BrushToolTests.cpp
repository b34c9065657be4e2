#include "ActionTestDocument.h"

#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/FileCommands.h"
#include "imageeditor/core/tools/BrushParentObject.h"
#include "platform/rt/IniFile.h"

#include <QCryptographicHash>
#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr TColor32 Red = 0xFFFF0000u;
constexpr TColor32 White = 0xFFFFFFFFu;

// A document with one layer and the painting tool, driven the way the document window does:
// every step is followed by the change application; a history entry is made as a copy of the
// tool, and the stroke buffer is cleared after a merge.
struct TBrushFixture {
    explicit TBrushFixture(int W = 20, int H = 20, TColor32 Fill = White) : Doc(W, H)
    {
        Doc.C.ForeColor = Red;
        Layer = Doc.AddLayer(Fill);
        Tool = std::make_unique<TBrushParentObject>(Doc.C);
    }

    void Step()
    {
        const quint64 Changes = Doc.C.Changes;
        if (Changes & chPushTool) {
            auto Copy = std::make_unique<TBrushParentObject>(Doc.C);
            Copy->Assign(*Tool);
            History.push_back(std::move(Copy));
        }
        Doc.Apply();
        if (Changes & chResetStroke)
            FillBitmapValue(Doc.StrokeBuffer, clEmpty32);
    }
    void Press(int X, int Y, TShiftState Extra = 0)
    {
        Tool->MouseDown(mbLeft, ssLeft | Extra, X, Y, X, Y);
        Step();
    }
    void Move(int X, int Y)
    {
        Tool->MouseMove(ssLeft, X, Y, X, Y);
        Step();
    }
    void Release(int X, int Y)
    {
        Tool->MouseUp(mbLeft, 0, X, Y, X, Y);
        Step();
    }
    void Click(int X, int Y)
    {
        Press(X, Y);
        Release(X, Y);
    }
    void Undo()
    {
        History.back()->Undo();
        Doc.Apply();
    }
    void Redo()
    {
        History.back()->Redo();
        Step();
    }
    TColor32 At(int X, int Y) const { return TTestDocument::PixelAt(Layer->LeadBitmap, X, Y); }

    TTestDocument Doc;
    TBitmapObject *Layer;
    std::unique_ptr<TBrushParentObject> Tool;
    std::vector<std::unique_ptr<TBrushParentObject>> History;
};

// The weight of a dab cell of the round map, from its distance to the centre cell.
float RoundWeight(int Diameter, int Row, int Column)
{
    // The map is written quadrant by quadrant from the top-left one; where two writes meet
    // (the middle rows and columns of an even size) the later one, nearer the centre, stays.
    const auto Fold = [&](int V) { return std::max(V <= Diameter / 2 ? V : -1, Diameter - 1 - V <= Diameter / 2 ? Diameter - 1 - V : -1); };
    const int Dy = Fold(Row) - Diameter / 2, Dx = Fold(Column) - Diameter / 2;
    return std::sqrt(float(Dx * Dx + Dy * Dy)) / (float(Diameter) / 2.0f);
}

QByteArray Bytes(const LBitmap &B) { return QByteArray(reinterpret_cast<const char *>(B.Bits()), qsizetype(B.DataSize())); }

} // namespace

TEST(BrushTool, DefaultsCaptionsAndCursors)
{
    TBrushFixture F;
    TBrushParentObject &T = *F.Tool;
    EXPECT_EQ(T.BrushType, btEraser);
    EXPECT_EQ(T.Diameter, 100);
    EXPECT_EQ(T.GetOpacity(), 100);
    EXPECT_EQ(T.Power, 100);
    EXPECT_EQ(T.Density, 100);
    EXPECT_FALSE(T.CanAction);
    EXPECT_TRUE(T.CanUndo);
    EXPECT_EQ(T.Color, 0xFEFF0000u);
    const std::pair<TBrushType, const char *> Captions[] = {
        {btBrush, "Brush tool"}, {btPen, "Pen tool"}, {btEraser, "Eraser tool"}, {btRedEye, "Red Eye Remover"},
        {btBitmap, ""},          {btColorResampler, ""}};
    for (const auto &[Type, Caption] : Captions) {
        T.SetBrushType(Type);
        EXPECT_EQ(T.GetCaption(), QString::fromLatin1(Caption));
    }
    const std::pair<TBrushType, qint16> Cursors[] = {
        {btBrush, 101}, {btPen, 99}, {btEraser, 102}, {btRedEye, 145}};
    for (const auto &[Type, Cursor] : Cursors) {
        T.SetBrushType(Type);
        T.MouseMove(0, 3, 3, 3, 3);
        EXPECT_EQ(F.Doc.C.Cursor, Cursor);
        EXPECT_EQ(F.Doc.C.Changes, quint64(chSelectionOutline)); // no button: only the outline moves
    }
    F.Doc.C.LayerKind = 1;
    T.MouseMove(0, 3, 3, 3, 3);
    EXPECT_EQ(F.Doc.C.Cursor, 144);
}

TEST(BrushTool, PenClickPaintsOneHardDabAndUndoesAndRedoes)
{
    TBrushFixture F;
    F.Tool->SetBrushType(btPen);
    F.Tool->SetDiameter(3);
    EXPECT_EQ(F.Tool->DabRect(QPoint(5, 5)), QRect(QPoint(4, 4), QPoint(6, 6)));
    F.Press(5, 5);
    // Before the release the layer is untouched and the dab lies in the stroke buffer.
    EXPECT_EQ(F.At(5, 5), White);
    EXPECT_EQ(TTestDocument::PixelAt(F.Doc.StrokeBuffer, 5, 5), Red);
    EXPECT_TRUE(F.Doc.C.StrokeBufferInUse);
    F.Release(5, 5);
    ASSERT_EQ(F.History.size(), 1u);
    EXPECT_TRUE(F.Doc.C.Modified);
    const auto Painted = [](int X, int Y) { return X >= 4 && X <= 6 && Y >= 4 && Y <= 6; };
    for (int Y = 0; Y < 20; ++Y)
        for (int X = 0; X < 20; ++X)
            ASSERT_EQ(F.At(X, Y), Painted(X, Y) ? Red : White) << X << "," << Y;
    F.Undo();
    for (int Y = 0; Y < 20; ++Y)
        for (int X = 0; X < 20; ++X)
            ASSERT_EQ(F.At(X, Y), White);
    F.Redo();
    EXPECT_EQ(F.History.size(), 1u); // redo adds no entry
    for (int Y = 0; Y < 20; ++Y)
        for (int X = 0; X < 20; ++X)
            ASSERT_EQ(F.At(X, Y), Painted(X, Y) ? Red : White) << X << "," << Y;
    // The history copy froze the colour: a new foreground colour does not change the redo.
    EXPECT_EQ(F.History.back()->Color, Red);
}

TEST(BrushTool, PenEdgesAreHardAtEveryOpacity)
{
    for (int Opacity : {1, 30, 50, 100}) {
        TBrushFixture F;
        F.Tool->SetBrushType(btPen);
        F.Tool->SetDiameter(6);
        F.Tool->SetOpacity(Opacity);
        EXPECT_EQ(F.Tool->GetOpacity(), Opacity);
        F.Press(10, 10);
        const TColor32 Expected = SetAlpha(Red, Opacity * 255 / 100);
        const QRect D = F.Tool->DabRect(QPoint(10, 10));
        for (int Y = 0; Y < 20; ++Y)
            for (int X = 0; X < 20; ++X) {
                const bool Inside = D.contains(X, Y)
                                    && F.Tool->DabWeight(Y - D.top(), X - D.left()) < 1.0f;
                ASSERT_EQ(TTestDocument::PixelAt(F.Doc.StrokeBuffer, X, Y), Inside ? Expected : clEmpty32)
                    << Opacity << " " << X << "," << Y;
            }
    }
}

TEST(BrushTool, SoftBrushLaysAlphaByDistanceAndCompounds)
{
    TBrushFixture F(20, 20, clEmpty32);
    F.Tool->SetBrushType(btBrush);
    F.Tool->SetDiameter(6);
    F.Press(8, 8);
    const QRect D = F.Tool->DabRect(QPoint(8, 8));
    ASSERT_EQ(D, QRect(QPoint(5, 5), QPoint(10, 10)));
    const int T1 = BrushMap[254][1] * 255 >> 8;
    for (int Y = 0; Y < 20; ++Y)
        for (int X = 0; X < 20; ++X) {
            TColor32 Expected = clEmpty32;
            if (D.contains(X, Y)) {
                const float W = RoundWeight(6, Y - D.top(), X - D.left());
                if (W < 1.0f)
                    Expected = SetAlpha(Red, std::min(255, int(1.0f * W + (1.0f - W) * float(T1))));
            }
            ASSERT_EQ(TTestDocument::PixelAt(F.Doc.StrokeBuffer, X, Y), Expected) << X << "," << Y;
        }
    // Going over the same place again builds on what the first dab left.
    const int First = AlphaComponent(TTestDocument::PixelAt(F.Doc.StrokeBuffer, 6, 7));
    ASSERT_LT(First, 250);
    F.Move(8, 8);
    EXPECT_GT(AlphaComponent(TTestDocument::PixelAt(F.Doc.StrokeBuffer, 6, 7)), First);
    F.Release(8, 8);
    // Merged onto the transparent layer: the stroke's pixels as they were.
    EXPECT_NE(F.At(8, 8), clEmpty32);
    EXPECT_EQ(F.At(15, 15), clEmpty32);
    EXPECT_EQ(F.History.size(), 1u);
}

TEST(BrushTool, ZeroHardnessLeavesNothingToMerge)
{
    TBrushFixture F;
    F.Tool->SetBrushType(btBrush);
    F.Tool->SetDiameter(5);
    F.Tool->SetPower(0);
    F.Press(10, 10);
    F.Release(10, 10);
    EXPECT_TRUE(F.History.empty());
    EXPECT_FALSE(F.Doc.C.Modified);
    for (int Y = 0; Y < 20; ++Y)
        for (int X = 0; X < 20; ++X)
            ASSERT_EQ(F.At(X, Y), White);
}

TEST(BrushTool, EraserLowersAlphaButNeverToZero)
{
    TBrushFixture F(20, 20, 0xFF00FF00u);
    F.Tool->SetBrushType(btEraser);
    F.Tool->SetDiameter(3);
    F.Click(5, 5);
    ASSERT_EQ(F.History.size(), 1u);
    // k = w with full hardness: centre 0 (kept at 1), sides 1 / 1.5, corners sqrt 2 / 1.5.
    const int Side = int(std::nearbyint(255 * (1.0f / 1.5f)));
    const int Corner = int(std::nearbyint(255 * (std::sqrt(2.0f) / 1.5f)));
    for (int Y = 0; Y < 20; ++Y)
        for (int X = 0; X < 20; ++X) {
            int A = 255;
            if (X >= 4 && X <= 6 && Y >= 4 && Y <= 6) {
                const int Off = std::abs(X - 5) + std::abs(Y - 5);
                A = Off == 0 ? 1 : (Off == 1 ? Side : Corner);
            }
            ASSERT_EQ(F.At(X, Y), SetAlpha(0xFF00FF00u, A)) << X << "," << Y;
        }
    F.Undo();
    EXPECT_EQ(F.At(5, 5), 0xFF00FF00u);
    F.Redo();
    EXPECT_EQ(F.At(5, 5), 0x0100FF00u);
    // Transparent pixels stay as they are.
    TTestDocument::SetPixelAt(F.Layer->LeadBitmap, 15, 15, 0);
    F.Click(15, 15);
    EXPECT_EQ(F.At(15, 15), 0u);
}

TEST(BrushTool, RedEyeGreysOnlySaturatedRedUnderOneDab)
{
    TBrushFixture F(20, 20, Red);
    for (int X = 0; X < 20; ++X)
        TTestDocument::SetPixelAt(F.Layer->LeadBitmap, X, 6, 0xFF0000FFu); // a blue row
    F.Tool->SetBrushType(btRedEye);
    F.Tool->SetDiameter(3);
    F.Press(5, 5);
    F.Move(12, 12); // the remover paints only where it was pressed
    F.Release(12, 12);
    ASSERT_EQ(F.History.size(), 1u);
    const int Grey = (61 * 255) >> 9;
    EXPECT_EQ(F.At(5, 5), 0xFF000000u | TColor32(Grey) << 16 | TColor32(Grey) << 8 | TColor32(Grey));
    EXPECT_EQ(F.At(5, 6), 0xFF0000FFu);
    EXPECT_EQ(F.At(4, 6), 0xFF0000FFu);
    // At the rim the grey is laid on with the cell's coverage: darker than red, not fully grey.
    const TColor32 Rim = F.At(5, 4);
    EXPECT_LT(int(Rim >> 16 & 0xFF), 255);
    EXPECT_GT(int(Rim >> 16 & 0xFF), Grey);
    for (int Y = 0; Y < 20; ++Y)
        for (int X = 0; X < 20; ++X)
            if (!(X >= 4 && X <= 6 && Y >= 4 && Y <= 6) && Y != 6) {
                ASSERT_EQ(F.At(X, Y), Red) << X << "," << Y;
            }
    F.Undo();
    EXPECT_EQ(F.At(5, 5), Red);
    F.Redo();
    EXPECT_EQ(F.At(5, 5) & 0xFFFFFF, TColor32(Grey) << 16 | TColor32(Grey) << 8 | TColor32(Grey));
}

TEST(BrushTool, FastMovesAreInterpolatedWithoutGaps)
{
    TBrushFixture F(140, 30);
    F.Tool->SetBrushType(btPen);
    F.Tool->SetDiameter(20);
    F.Press(10, 15);
    F.Move(110, 15);
    TArrayOfPoint Expected{QPoint(10, 15)};
    for (int X = 20; X <= 110; X += 10)
        Expected.append(QPoint(X, 15));
    Expected.append(QPoint(110, 15));
    EXPECT_EQ(F.Tool->StrokePoints(), Expected);
    F.Release(110, 15);
    // The cells at exactly the radius do not paint.
    for (int X = 0; X < 140; ++X)
        ASSERT_EQ(F.At(X, 15), X >= 1 && X <= 118 ? Red : White) << X;

    // Up to a diameter of 10 the dabs stand one pixel apart; diagonal points are truncated.
    TBrushFixture Small(40, 40);
    Small.Tool->SetDiameter(10);
    Small.Tool->AddStrokePoint(QPoint(0, 0));
    Small.Tool->AddStrokePoint(QPoint(3, 4));
    EXPECT_EQ(Small.Tool->StrokePoints(),
              (TArrayOfPoint{{0, 0}, {0, 0}, {1, 1}, {1, 2}, {2, 3}, {3, 4}, {3, 4}}));
    EXPECT_EQ(Small.Tool->Step, 1);
}

TEST(BrushTool, EverySizeAndShapeOfTheMapPaintsItsCells)
{
    TBrushFixture F(300, 300);
    F.Tool->SetBrushType(btPen);
    for (TBrushForm Form : {bfRound, bfSquare}) {
        F.Tool->SetBrushForm(Form);
        for (int D = 1; D <= MaxBrushDiameter; ++D) {
            F.Tool->SetDiameter(D);
            ASSERT_EQ(F.Tool->Diameter, D);
            int Cells = 0;
            for (int Y = 0; Y < D; ++Y)
                for (int X = 0; X < D; ++X) {
                    if (Form == bfRound) {
                        ASSERT_FLOAT_EQ(F.Tool->DabWeight(Y, X), RoundWeight(D, Y, X)) << D;
                    }
                    Cells += F.Tool->DabWeight(Y, X) < 1.0f ? 1 : 0;
                }
            F.Press(150, 150);
            QRect Content;
            ContentBounds(F.Doc.StrokeBuffer, Content);
            int Painted = 0;
            for (int Y = 0; Y < 300; ++Y)
                for (int X = 0; X < 300; ++X)
                    Painted += TTestDocument::PixelAt(F.Doc.StrokeBuffer, X, Y) == Red ? 1 : 0;
            ASSERT_EQ(Painted, Cells) << D;
            if (Cells > 0) {
                ASSERT_TRUE(F.Tool->DabRect(QPoint(150, 150)).contains(Content)) << D;
            }
            ASSERT_EQ(F.Tool->DabRect(QPoint(150, 150)).width(), D);
            F.Tool->MouseUp(mbLeft, 0, 150, 150, 150, 150);
            F.Doc.C.Changes = 0;
            F.Doc.Apply();
            FillBitmapValue(F.Doc.StrokeBuffer, clEmpty32);
        }
    }
}

TEST(BrushTool, DabsAtTheDocumentEdgeAreClipped)
{
    TBrushFixture F(20, 20);
    F.Tool->SetBrushType(btPen);
    F.Tool->SetDiameter(9);
    F.Click(0, 0);
    F.Click(19, 19);
    F.Click(-40, 5); // wholly outside: nothing
    EXPECT_EQ(F.At(0, 0), Red);
    EXPECT_EQ(F.At(3, 3), Red);
    EXPECT_EQ(F.At(19, 19), Red);
    EXPECT_EQ(F.At(10, 10), White);
    EXPECT_EQ(F.Layer->Rect, QRect(0, 0, 20, 20));
}

TEST(BrushTool, StrokePastTheLayerGrowsItAndUndoShrinksIt)
{
    TTestDocument Doc(30, 30);
    Doc.C.ForeColor = Red;
    TBitmapObject *Layer = Doc.AddLayer(White, 10, 10, 10, 10);
    TBrushParentObject Tool(Doc.C);
    Tool.SetBrushType(btPen);
    Tool.SetDiameter(4);
    Tool.MouseDown(mbLeft, ssLeft, 10, 10, 10, 10);
    Doc.Apply();
    Tool.MouseUp(mbLeft, 0, 10, 10, 10, 10);
    EXPECT_TRUE(Doc.C.Changes & chPushTool);
    TBrushParentObject Copy(Doc.C);
    Copy.Assign(Tool);
    Doc.Apply();
    // The dab's painted cells run from 9 to 11.
    EXPECT_EQ(Layer->Rect, QRect(QPoint(9, 9), QPoint(19, 19)));
    EXPECT_EQ(Layer->LeadBitmap.Width, 11);
    EXPECT_EQ(TTestDocument::PixelAt(Layer->LeadBitmap, 0, 0), Red);
    EXPECT_EQ(TTestDocument::PixelAt(Layer->LeadBitmap, 10, 0), clEmpty32); // the new area
    EXPECT_EQ(TTestDocument::PixelAt(Layer->LeadBitmap, 10, 10), White);
    Copy.Undo();
    Doc.Apply();
    EXPECT_EQ(Layer->Rect, QRect(10, 10, 10, 10));
    EXPECT_EQ(Layer->LeadBitmap.Width, 10);
    EXPECT_EQ(TTestDocument::PixelAt(Layer->LeadBitmap, 0, 0), White);
}

TEST(BrushTool, SelectionConfinesTheDabs)
{
    TBrushFixture F;
    F.Doc.Selection->SetRegion(TRegion::FromRect(5, 5, 8, 20));
    F.Tool->SetBrushType(btPen);
    F.Tool->SetDiameter(7);
    F.Click(5, 10);
    for (int Y = 0; Y < 20; ++Y)
        for (int X = 0; X < 20; ++X) {
            const bool Inside = X >= 5 && X <= 7 && Y >= 7 && Y <= 13 && F.Tool->DabWeight(Y - 7, X - 2) < 1.0f;
            ASSERT_EQ(F.At(X, Y), Inside ? Red : White) << X << "," << Y;
        }
    // The eraser too; outside the selection it has no effect at all.
    F.Tool->SetBrushType(btEraser);
    F.Click(15, 2);
    EXPECT_EQ(F.At(15, 2), White);
}

TEST(BrushTool, ShiftPressContinuesFromTheLastEnd)
{
    TBrushFixture F(60, 20);
    F.Tool->SetBrushType(btPen);
    F.Tool->SetDiameter(3);
    F.Click(5, 10);
    F.Press(45, 10, ssShift);
    F.Release(45, 10);
    for (int X = 4; X <= 46; ++X)
        ASSERT_EQ(F.At(X, 10), Red) << X;
    EXPECT_EQ(F.At(5, 12), White);
}

TEST(BrushTool, TextLayerAndRefusedPressPaintNothing)
{
    TBrushFixture F;
    F.Tool->SetBrushType(btPen);
    F.Tool->SetDiameter(5);
    F.Doc.C.LayerKind = 1;
    F.Tool->MouseDown(mbLeft, ssLeft, 5, 5, 5, 5);
    EXPECT_EQ(F.Doc.C.Status, scNeedRasterize);
    F.Doc.C.Status = scOk;
    F.Doc.C.LayerKind = 0;
    F.Tool->MouseMove(ssLeft, 8, 8, 8, 8);
    F.Tool->MouseUp(mbLeft, 0, 8, 8, 8, 8);
    EXPECT_EQ(F.Doc.C.Changes & chPushTool, 0u);
    F.Doc.Apply();
    EXPECT_EQ(F.At(5, 5), White);
    EXPECT_EQ(F.At(8, 8), White);
    // A press with the right button starts nothing.
    F.Tool->MouseDown(mbRight, ssRight, 5, 5, 5, 5);
    EXPECT_EQ(F.Doc.C.Changes, 0u);
}

TEST(BrushTool, DensityPicksAFixedPatternOfCells)
{
    TBrushFixture F(300, 300);
    F.Tool->SetDiameter(200);
    F.Tool->SetDensity(1);
    int Active = 0, Inside = 0;
    for (int Y = 0; Y < 200; ++Y)
        for (int X = 0; X < 200; ++X) {
            Inside += RoundWeight(200, Y, X) < 1.0f ? 1 : 0;
            Active += F.Tool->DabWeight(Y, X) < 1.0f ? 1 : 0;
        }
    EXPECT_GT(Active, Inside / 101);          // about 2 of every 101 cells
    EXPECT_LT(Active, Inside * 4 / 101);
}

TEST(BrushTool, ParametersAndPointsAreWrittenAndReadBack)
{
    TBrushFixture F;
    TBrushParentObject &T = *F.Tool;
    T.SetBrushType(btBrush);
    T.SetDiameter(7);
    T.SetOpacity(50);
    T.SetPower(30);
    T.SetDensity(80);
    T.SetColor(0xFF123456u);
    T.SetAngle(15);
    T.AddStrokePoint(QPoint(-3, 70000));
    T.AddStrokePoint(QPoint(-3, 70000));
    const QString File = F.Doc.Temp.Path() + QStringLiteral("steps.ini");
    {
        TIniFile Ini(File);
        T.WriteToIni(Ini, QStringLiteral("Step1"));
    }
    TIniFile Ini(File);
    EXPECT_EQ(Ini.ReadString(QStringLiteral("Step1"), QStringLiteral("Diameter")), QStringLiteral("7"));
    EXPECT_EQ(Ini.ReadString(QStringLiteral("Step1"), QStringLiteral("Length")), QStringLiteral("2"));
    EXPECT_EQ(Ini.ReadString(QStringLiteral("Step1"), QStringLiteral("Step0")),
              QString::number(qint64(70000) * (qint64(1) << 32) + qint64(quint32(-3))));
    EXPECT_TRUE(Ini.ReadString(QStringLiteral("Step1"), QStringLiteral("Bitmap")).isEmpty());
    QStringList Lines;
    Ini.ReadSectionValues(QStringLiteral("Step1"), Lines);
    TBrushParentObject Back(F.Doc.C);
    Back.LoadFromStrings(Lines);
    EXPECT_EQ(Back.BrushType, btBrush);
    EXPECT_EQ(Back.Diameter, 7);
    EXPECT_EQ(Back.GetOpacity(), 50);
    EXPECT_EQ(Back.OpacityByte, T.OpacityByte);
    EXPECT_EQ(Back.Power, 30);
    EXPECT_EQ(Back.Density, 80);
    EXPECT_EQ(Back.Color, 0xFF123456u);
    EXPECT_EQ(Back.Angle, 15);
    EXPECT_EQ(Back.StrokePoints(), T.StrokePoints());
}

TEST(BrushTool, BadStoredValuesGiveTheDefaultOrAClearError)
{
    TBrushFixture F;
    const auto Load = [&](const QStringList &Lines) {
        auto T = std::make_unique<TBrushParentObject>(F.Doc.C);
        T->LoadFromStrings(Lines);
        return T;
    };
    // A size of 0 or below is not a size: the default stays.
    EXPECT_EQ(Load({QStringLiteral("Diameter=0"), QStringLiteral("Length=0")})->Diameter, 100);
    EXPECT_EQ(Load({QStringLiteral("Diameter=-5"), QStringLiteral("Length=0")})->Diameter, 100);
    EXPECT_EQ(Load({QStringLiteral("Diameter=255"), QStringLiteral("Length=0")})->Diameter, 255);
    const std::pair<QStringList, const char *> Refused[] = {
        {{QStringLiteral("Diameter=256"), QStringLiteral("Length=0")}, "Diameter"},
        {{QStringLiteral("Diameter=99999999"), QStringLiteral("Length=0")}, "Diameter"},
        {{QStringLiteral("Diameter=big"), QStringLiteral("Length=0")}, "Diameter"},
        {{QStringLiteral("Opacity=300"), QStringLiteral("Length=0")}, "Opacity"},
        {{QStringLiteral("BrushType=9"), QStringLiteral("Length=0")}, "BrushType"},
        {{QStringLiteral("Diameter=5")}, "Length"},
        {{QStringLiteral("Length=-1")}, "Length"},
        {{QStringLiteral("Length=2000000000")}, "Length"},
        {{QStringLiteral("Length=1"), QStringLiteral("Step0=x")}, "Step0"},
    };
    for (const auto &[Lines, Name] : Refused) {
        try {
            Load(Lines);
            ADD_FAILURE() << Lines.join(u' ').toStdString();
        } catch (const EConvertError &E) {
            EXPECT_TRUE(QString::fromUtf8(E.what()).contains(QLatin1String(Name))) << E.what();
        }
    }
    // Points go by their numbers, whatever the order of the lines; keys past Length and
    // misspelt numbers are not points.
    auto Sparse = Load({QStringLiteral("Diameter=5"), QStringLiteral("Step2=3"), QStringLiteral("Length=3"),
                        QStringLiteral("Step0=1"), QStringLiteral("Step01=7"), QStringLiteral("Step3=9"),
                        QStringLiteral("Step1=")});
    EXPECT_EQ(Sparse->StrokePoints(), (TArrayOfPoint{{1, 0}, {2, 0}, {3, 0}, {3, 0}}));
    // A far point asks for no more dabs than the tool takes.
    auto Far = Load({QStringLiteral("Length=2"), QStringLiteral("Step0=0"), QStringLiteral("Step1=2147483647")});
    EXPECT_LE(Far->StrokePoints().size(), MaxSegmentPoints + 2);
    // The setter itself ignores sizes out of range.
    F.Tool->SetDiameter(1000);
    EXPECT_EQ(F.Tool->Diameter, 100);
}

TEST(BrushTool, ScriptStepsCreateTheToolAndNameABadSize)
{
    RegisterCoreActionClasses();
    TBrushFixture F;
    const QString File = F.Doc.Temp.Path() + QStringLiteral("tool.act");
    {
        TIniFile Ini(File);
        for (const auto &[Section, Size] : {std::pair{"good", "12"}, std::pair{"big", "300"}}) {
            Ini.WriteString(QString::fromLatin1(Section), QStringLiteral("ActionType"), QStringLiteral("0"));
            Ini.WriteString(QString::fromLatin1(Section), QStringLiteral("ActionName"), QStringLiteral("TBrushParentObject"));
            Ini.WriteString(QString::fromLatin1(Section), QStringLiteral("Diameter"), QString::fromLatin1(Size));
            Ini.WriteString(QString::fromLatin1(Section), QStringLiteral("Length"), QStringLiteral("0"));
        }
    }
    TIniFile Ini(File);
    std::unique_ptr<TActionObject> Action;
    QString Detail;
    ASSERT_EQ(LoadScriptStep(Ini, QStringLiteral("good"), F.Doc.C, Action, &Detail), ssrOk);
    ASSERT_NE(dynamic_cast<TBrushParentObject *>(Action.get()), nullptr);
    EXPECT_EQ(static_cast<TBrushParentObject &>(*Action).Diameter, 12);
    EXPECT_EQ(LoadScriptStep(Ini, QStringLiteral("big"), F.Doc.C, Action, &Detail), ssrBadValue);
    EXPECT_EQ(Action, nullptr);
    EXPECT_TRUE(Detail.contains(QLatin1String("Diameter"))) << Detail.toStdString();
    EXPECT_TRUE(ScriptStepResultText(ssrBadValue, QStringLiteral("big"), Detail).contains(QLatin1String("300")));
}

// The brush paints runs of cells four pixels at a time where no selection limits it; with a
// selection over the whole picture it goes pixel by pixel. Both give the same pixels, and the
// undo of the stroke, which keeps only the pixels the merge changed, brings the layer back.
TEST(BrushTool, FastRunsPaintAsThePixelByPixelPathAndUndoRestoresTheLayer)
{
    const auto Stroke = [](bool Selected, QByteArray &Buffer, QByteArray &Merged, QByteArray &Undone) {
        TBrushFixture F(90, 70, 0x80406080u);
        if (Selected)
            F.Doc.Selection->SetRegion(TRegion::FromRect(0, 0, 90, 70));
        F.Tool->SetBrushType(btBrush);
        F.Tool->SetDiameter(37);
        F.Tool->SetPower(45);
        F.Tool->SetOpacity(70);
        const QByteArray Before = Bytes(F.Layer->LeadBitmap);
        F.Press(10, 12);
        for (const QPoint P : {QPoint(30, 20), QPoint(31, 21), QPoint(55, 48), QPoint(80, 60)})
            F.Move(P.x(), P.y());
        Buffer = Bytes(F.Doc.StrokeBuffer);
        F.Release(80, 60);
        Merged = Bytes(F.Layer->LeadBitmap);
        F.Undo();
        Undone = Bytes(F.Layer->LeadBitmap);
        EXPECT_EQ(Undone, Before);
    };
    QByteArray FastBuffer, FastMerged, FastUndone, SlowBuffer, SlowMerged, SlowUndone;
    Stroke(false, FastBuffer, FastMerged, FastUndone);
    Stroke(true, SlowBuffer, SlowMerged, SlowUndone);
    EXPECT_EQ(FastBuffer, SlowBuffer);
    EXPECT_EQ(FastMerged, SlowMerged);
}

// Brush strokes keep the pixels they have always had, whatever the dab code does to be fast:
// the stroke buffer before the merge and the layer after it, over a hard, a soft, a
// translucent, a square and a selected brush, two of a translucent colour (whose alpha table is
// not flat) and one past the layer's and the picture's edges, each along a path of short, long
// and repeated moves (so the dabs land on every mix of alphas), are held by their digests.
TEST(BrushTool, StrokesKeepTheirPixelsOnEveryKindOfBrush)
{
    struct TCase {
        const char *Name;
        int Diameter, Power, Opacity;
        TColor32 Colour;   // alpha 254: the foreground colour
        TBrushForm Form;
        bool Selected, SmallLayer;
        const char *Buffer, *Layer;
    };
    const TCase Cases[] = {
        {"hard", 40, 100, 100, 0xFEFF0000u, bfRound, false, false, "5b70c41c952b8907", "af3344fa54442a0c"},
        {"soft odd size", 63, 30, 100, 0xFEFF0000u, bfRound, false, false, "67e5fbeff0db370f", "b9d2036d60673d80"},
        {"translucent", 50, 60, 55, 0xFEFF0000u, bfRound, false, false, "6ddddd57e05da0ac", "869e3aea83e96758"},
        {"square", 33, 70, 80, 0xFEFF0000u, bfSquare, false, false, "b141718707878019", "f0ebd8c985138e41"},
        {"selection", 45, 50, 100, 0xFEFF0000u, bfRound, true, false, "7dfcb2ac55799c25", "5b0bf4d0dd5e8a58"},
        {"translucent colour", 52, 40, 100, 0x70308040u, bfRound, false, false, "fd6537443eaeb523", "ec613dd09ee15bc0"},
        {"translucent colour selected", 38, 80, 65, 0x9C2080F0u, bfRound, true, false, "e125a8b38cf83088",
         "978cccb059bb95ad"},
        {"layer and picture edge", 71, 20, 90, 0xFEFF0000u, bfRound, false, true, "6030a64a1d8dd94b", "92b304df9d62d0b7"},
    };
    const auto Digest = [](const LBitmap &B) {
        return QCryptographicHash::hash(Bytes(B), QCryptographicHash::Sha1).toHex().left(16).toStdString();
    };
    for (const TCase &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TBrushFixture F(160, 120, 0xC0407090u);
        if (Case.SmallLayer) {
            F.Layer = F.Doc.AddLayer(0x80FFFFFFu, 30, 20, 90, 70);
        }
        if (Case.Selected) {
            F.Doc.Selection->SetRegion(
                TRegion::FromEllipse(20, 10, 140, 100).Combined(TRegion::FromRect(100, 0, 103, 120), rcXor));
        }
        F.Tool->SetBrushType(btBrush);
        F.Tool->SetBrushForm(Case.Form);
        F.Tool->SetDiameter(Case.Diameter);
        F.Tool->SetPower(Case.Power);
        F.Tool->SetOpacity(Case.Opacity);
        F.Tool->SetColor(Case.Colour);
        F.Press(-10, 15);
        for (const QPoint P : {QPoint(3, 18), QPoint(5, 19), QPoint(5, 19), QPoint(40, 60), QPoint(44, 63), QPoint(47, 61),
                               QPoint(90, 30), QPoint(92, 31), QPoint(150, 110), QPoint(170, 130), QPoint(60, 100)})
            F.Move(P.x(), P.y());
        EXPECT_EQ(Digest(F.Doc.StrokeBuffer), Case.Buffer);
        F.Release(60, 100);
        EXPECT_EQ(Digest(F.Layer->LeadBitmap), Case.Layer);
    }
}

// A thinned map (density below 100) leaves holes in the runs of cells; the dab code keeps the
// pixel under every hole. The same tool, so the same holes, strokes once freely and once
// through a selection of the whole picture (the pixel-by-pixel path): the same pixels.
TEST(BrushTool, HolesOfAThinnedMapPaintAsThePixelByPixelPath)
{
    TBrushFixture F(120, 90, 0xA0604020u);
    F.Tool->SetBrushType(btBrush);
    F.Tool->SetDiameter(41);
    F.Tool->SetPower(35);
    F.Tool->SetDensity(60);
    const auto Stroke = [&](QByteArray &Buffer, QByteArray &Merged) {
        F.Press(5, 8);
        for (const QPoint P : {QPoint(30, 20), QPoint(33, 22), QPoint(70, 60), QPoint(118, 88)})
            F.Move(P.x(), P.y());
        Buffer = Bytes(F.Doc.StrokeBuffer);
        F.Release(118, 88);
        Merged = Bytes(F.Layer->LeadBitmap);
    };
    QByteArray FreeBuffer, FreeMerged, SelectedBuffer, SelectedMerged;
    Stroke(FreeBuffer, FreeMerged);
    F.Undo();
    F.Doc.Selection->SetRegion(TRegion::FromRect(0, 0, 120, 90));
    Stroke(SelectedBuffer, SelectedMerged);
    EXPECT_EQ(FreeBuffer, SelectedBuffer);
    EXPECT_EQ(FreeMerged, SelectedMerged);
}

// The undo record of a stroke is taken in the merge's own pass, row by row before the blend:
// over a layer at every opacity, the one that blends nothing included, the undo brings back
// every byte.
TEST(BrushTool, UndoOfAStrokeRestoresTheLayerAtEveryOpacity)
{
    for (int Opacity : {100, 37, 0}) {
        SCOPED_TRACE(Opacity);
        TBrushFixture F(70, 50, 0xB0306090u);
        F.Layer->SetOpacity(Opacity);
        F.Doc.Sync();
        F.Tool->SetBrushType(btBrush);
        F.Tool->SetDiameter(23);
        F.Tool->SetPower(60);
        const QByteArray Before = Bytes(F.Layer->LeadBitmap);
        F.Press(4, 6);
        for (const QPoint P : {QPoint(20, 15), QPoint(22, 16), QPoint(60, 44)})
            F.Move(P.x(), P.y());
        F.Release(60, 44);
        const QByteArray Merged = Bytes(F.Layer->LeadBitmap);
        EXPECT_EQ(Merged == Before, Opacity == 0);
        F.Undo();
        EXPECT_EQ(Bytes(F.Layer->LeadBitmap), Before);
    }
}

// A drag of many short moves, as a user paints: each batch of dabs is the last point again and
// the new one, their dabs overlapping almost wholly. The stroke buffer and the merged layer of a
// large soft brush, hard and half hard, over an opaque and a translucent layer, are held by the
// digests the code before gave.
TEST(BrushTool, ADragOfShortMovesKeepsItsPixels)
{
    struct TCase {
        const char *Name;
        int Diameter, Power;
        TColor32 Fill;
        const char *Buffer, *Layer;
    };
    const TCase Cases[] = {
        {"hard over opaque", 100, 100, 0xFFFFFFFFu, "4dc83420b9022b04", "0c36b20b213f7423"},
        {"half hard over translucent", 81, 50, 0x90406080u, "0e3545635f9cb8fc", "44e3841ad8e4188f"},
    };
    const auto Digest = [](const LBitmap &B) {
        return QCryptographicHash::hash(Bytes(B), QCryptographicHash::Sha1).toHex().left(16).toStdString();
    };
    for (const TCase &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TBrushFixture F(420, 330, Case.Fill);
        F.Doc.C.ForeColor = 0xFFC02020u;
        F.Tool->SetBrushType(btBrush);
        F.Tool->SetDiameter(Case.Diameter);
        F.Tool->SetPower(Case.Power);
        F.Press(0, 0);
        for (int I = 1; I < 90; ++I)
            F.Move(I * 4 + I % 3, I * 3 - I % 2);
        EXPECT_EQ(Digest(F.Doc.StrokeBuffer), Case.Buffer);
        F.Release(89 * 4 + 2, 89 * 3 - 1);
        EXPECT_EQ(Digest(F.Layer->LeadBitmap), Case.Layer);
    }
}

// The merge covers the stroke buffer's content bounds (its pixels above alpha 2), which are
// found from the rows at the stroke's edges alone; the undo record keeps exactly those rows and
// columns. Strokes that turn back, climb, run off the picture's edges or are a single click
// each give the bounds a scan of every buffer pixel gives.
TEST(BrushTool, TheMergeCoversExactlyTheStrokesPaintedBounds)
{
    const std::vector<std::vector<QPoint>> Paths = {
        {QPoint(20, 20), QPoint(60, 90), QPoint(100, 25), QPoint(140, 100)},
        {QPoint(150, 110), QPoint(120, 70), QPoint(118, 69), QPoint(40, 15)},
        {QPoint(-8, 60), QPoint(30, -5), QPoint(90, 130), QPoint(175, 50)},
        {QPoint(80, 60)},
        {QPoint(30, 100), QPoint(31, 30), QPoint(130, 31), QPoint(129, 100), QPoint(32, 99)},
    };
    for (size_t I = 0; I < Paths.size(); ++I) {
        SCOPED_TRACE(I);
        TBrushFixture F(160, 120, 0xFF80A0C0u);
        F.Tool->SetBrushType(btBrush);
        F.Tool->SetDiameter(27);
        F.Tool->SetPower(40);
        const std::vector<QPoint> &Path = Paths[I];
        F.Press(Path.front().x(), Path.front().y());
        for (size_t K = 1; K < Path.size(); ++K)
            F.Move(Path[K].x(), Path[K].y());
        QRect Painted;
        for (int Y = 0; Y < F.Doc.StrokeBuffer.Height; ++Y)
            for (int X = 0; X < F.Doc.StrokeBuffer.Width; ++X)
                if (TTestDocument::PixelAt(F.Doc.StrokeBuffer, X, Y) > 0x02FFFFFFu)
                    Painted |= QRect(X, Y, 1, 1);
        ASSERT_FALSE(Painted.isEmpty());
        F.Release(Path.back().x(), Path.back().y());
        ASSERT_FALSE(F.History.empty());
        EXPECT_EQ(F.History.back()->UndoRec.Part, Painted);
    }
}
