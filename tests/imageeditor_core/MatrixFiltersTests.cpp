// The user filter file: reading by the table's defaults, the rows' ";" rule, hostile files,
// writing through the safe writer, and a filter that cannot run.
#include "imageeditor/core/FileCommands.h"
#include "imageeditor/core/filters/MatrixFilters.h"
#include "tests/imageeditor_core/ActionTestDocument.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
std::vector<TMatrixFilterRec> Parse(const QByteArray &Text, QStringList *Warnings = nullptr)
{
    std::vector<TMatrixFilterRec> List;
    ParseMatrixFilters(Text, List, Warnings);
    return List;
}
} // namespace

TEST(MatrixFilters, DefaultsAndTheFinalSemicolonRule)
{
    const auto List = Parse("[Filter0]\nName=Blur\n[X]\nSize=3\nLine0=1;2;3\nLine1=4;5;6;\n");
    ASSERT_EQ(List.size(), 2u);
    EXPECT_EQ(List[0].Name, "Blur");
    EXPECT_EQ(List[0].Size, 3);
    EXPECT_EQ(List[0].D, 1);
    EXPECT_EQ(List[0].Bias, 0);
    EXPECT_EQ(List[0].Matrix.size(), size_t(MatrixFilterSlots));
    EXPECT_EQ(List[1].Name, "Filter");
    // Three numbers without the final ";" give only the first two.
    EXPECT_EQ(std::vector<int>(List[1].Matrix.begin(), List[1].Matrix.begin() + 6), (std::vector<int>{1, 2, 0, 4, 5, 6}));
}

TEST(MatrixFilters, AHostileFileOpensAndKeepsEveryFilterInPlace)
{
    QByteArray Text = "[A]\nSize=0\n[B]\nSize=11\nD=x\nLine0=1;2;zz;\n[C]\nSize=-3\n[D]\nSize=200\nLine0=";
    for (int I = 0; I < 200; ++I)
        Text += "9;";
    Text += "\n";
    QStringList Warnings;
    const auto List = Parse(Text, &Warnings);
    ASSERT_EQ(List.size(), 4u);
    for (const auto &R : List)
        EXPECT_FALSE(MatrixFilterRunnable(R)) << R.Size;
    EXPECT_EQ(List[1].D, 0);            // not an integer: 0, with a line of its own
    EXPECT_EQ(List[1].Matrix[2], 0);
    EXPECT_EQ(Warnings.size(), 2);
    EXPECT_EQ(List[3].Matrix[100], 9);  // the values beyond the 101 slots are dropped
    // Many sections read in one pass, and only the first ten thousand are kept.
    QByteArray Many;
    for (int I = 0; I < 100000; ++I)
        Many += "[F" + QByteArray::number(I) + "]\nSize=3\nLine0=1;1;1;\n";
    EXPECT_EQ(Parse(Many).size(), size_t(MaxMatrixFilters));
}

TEST(MatrixFilters, SaveWritesEveryFilterAndASevenBySevenHasSevenLines)
{
    TTempFolder Temp;
    TMatrixFilterRec Seven;
    Seven.Name = "Big";
    Seven.Size = 7;
    Seven.Matrix.assign(MatrixFilterSlots, 0);
    for (int I = 0; I < 49; ++I)
        Seven.Matrix[size_t(I)] = I;
    const QString File = Temp.File("Filters/filters.txt");
    ASSERT_TRUE(SaveMatrixFilters(File, {Seven}));
    QFile In(File);
    ASSERT_TRUE(In.open(QIODevice::ReadOnly));
    const QByteArray Text = In.readAll();
    EXPECT_TRUE(Text.contains("Size=7"));
    EXPECT_TRUE(Text.contains("Line6=42;43;44;45;46;47;48;"));
    EXPECT_FALSE(Text.contains("Line7"));
    const auto Back = Parse(Text);
    ASSERT_EQ(Back.size(), 1u);
    EXPECT_EQ(Back[0].Matrix, Seven.Matrix);
    // A file that cannot be made is reported, not taken for saved.
    QFile Blocker(Temp.File("Blocker"));
    ASSERT_TRUE(Blocker.open(QIODevice::WriteOnly));
    Blocker.close();
    QString Error;
    EXPECT_FALSE(SaveMatrixFilters(Temp.File("Blocker/filters.txt"), {Seven}, &Error));
    EXPECT_FALSE(Error.isEmpty());
}

TEST(MatrixFilters, AFilterThatCannotRunFailsWithStatus16)
{
    RegisterCoreActionClasses();
    TTestDocument Doc(8, 8);
    Doc.AddLayer(0xFF808080u);
    auto &List = UserMatrixFilters();
    List = Parse("[Ok]\nSize=3\nD=1\nLine0=0;0;0;\nLine1=0;1;0;\nLine2=0;0;0;\n[Bad]\nSize=4\n");
    for (const int Index : {0, 1}) {
        auto Step = ActionClasses().Create("TFilterOthers", Doc.C);
        Step->LoadFromStrings({"ActionType=1", "ActionName=TFilterOthers", "Value=" + QString::number(Index)});
        Doc.C.Status = scOk;
        EXPECT_EQ(dynamic_cast<TNonMouseAction &>(*Step).Execute(), Index == 0);
        EXPECT_EQ(Doc.C.Status, Index == 0 ? scOk : scFilterFailed);
    }
    List.clear();
}
