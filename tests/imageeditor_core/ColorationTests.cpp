// The colour commands on a small layer, as script steps (no dialog) and with a selection.
#include "imageeditor/core/Coloration.h"
#include "imageeditor/core/FileCommands.h"
#include "platform/rt/IniFile.h"
#include "tests/imageeditor_core/ActionTestDocument.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// Fixture with a single layer as large as its 4 by 1 document, so layer and document coordinates
// agree and a pixel is named by X alone. Tests change pixels through Play and read them back with
// Pixel; Status keeps the code of the latest step.
class Coloration : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Play creates commands by class name, so the classes have to be registered before a test
        // body runs.
        RegisterCoreActionClasses();
        TBitmapObject *L = Doc.AddLayer(0xFF000000u, 0, 0, 4, 1);
        // Values are alpha, red, green, blue from the high byte down. The alphas FF, 80 and 40
        // differ so that a command which disturbs alpha shows up, and the last pixel mixes three
        // unequal channels, which gives hue and channel sums something to work on.
        const TColor32 Pixels[4] = {0xFFFF0000u, 0x8000FF00u, 0x400000FFu, 0xFF336699u};
        for (int X = 0; X < 4; ++X)
            TTestDocument::SetPixelAt(L->LeadBitmap, X, 0, Pixels[X]);
        Doc.Sync();
    }
    // A played step of that class with those script values.
    bool Play(const QString &Class, const QStringList &Values = {})
    {
        // The step is built as a script would build it: a header naming the type and class, then
        // the caller's Name=Value lines. Properties the caller leaves out keep the value a new
        // command has.
        auto Object = ActionClasses().Create(Class, Doc.C);
        QStringList Lines = {"ActionType=1", "ActionName=" + Class};
        Object->LoadFromStrings(Lines + Values);
        // Casting to a reference throws std::bad_cast if the class is not a TNonMouseAction, so a
        // wrong class name ends the test instead of running on a null pointer.
        auto &Step = dynamic_cast<TNonMouseAction &>(*Object);
        // The connector outlives the step, so an error code left by an earlier Play is cleared
        // before this one runs.
        Doc.C.Status = scOk;
        Step.PrepareUndo();
        const bool Ok = Step.Execute();
        // The code is copied before Apply, so tests see what Execute itself reported.
        Status = Doc.C.Status;
        Doc.Apply();
        return Ok;
    }
    // Looks the layer up again at each read, so no bitmap pointer is kept here between steps.
    TColor32 Pixel(int X) const { return TTestDocument::PixelAt(Doc.BitmapLayer(0)->LeadBitmap, X, 0); }

    TTestDocument Doc{4, 1};
    int Status = 0;
};

} // namespace

TEST_F(Coloration, InvertTwiceRestoresAndNoMemberTouchesAlpha)
{
    // Taken before any step runs; the colours serve the double inversion and the top bytes serve
    // the alpha checks further down.
    const TColor32 Before[4] = {Pixel(0), Pixel(1), Pixel(2), Pixel(3)};
    ASSERT_TRUE(Play("TInvertAction"));
    EXPECT_EQ(Pixel(0), 0xFF00FFFFu);
    ASSERT_TRUE(Play("TInvertAction"));
    for (int X = 0; X < 4; ++X)
        EXPECT_EQ(Pixel(X), Before[X]);
    // These steps pile up on one another without a reset between them. That is fine because the
    // loop compares alpha alone: shifting right by 24 drops the colour, leaving 0x80 for pixel 1
    // whatever its channels have become.
    const QList<QPair<QString, QStringList>> Members = {
        {"TDesaturateAction", {}},          {"TBrigtnessContrastAction", {"Brightness=40", "Contrast=-30"}},
        {"TGammaAction", {"Gamma=250"}},    {"TColorBalanceAction", {"Cyan=50", "Magenta=-20", "Yellow=10"}},
        {"TChannelMixerAction", {"Red=20"}}, {"TChannelSwapAction", {"SwapType=3"}},
    };
    for (const auto &M : Members) {
        ASSERT_TRUE(Play(M.first, M.second)) << M.first.toStdString();
        for (int X = 0; X < 4; ++X)
            EXPECT_EQ(Pixel(X) >> 24, Before[X] >> 24) << M.first.toStdString();
    }
}

TEST_F(Coloration, DesaturateAndTheChannelMixerByHand)
{
    // The percentage becomes an amount added to the channel with integer division: 50 * 255 / 100
    // = 127, not 127.5. Pixel 3 goes from 51 to 178, still under 255, so the sum is not cut off.
    ASSERT_TRUE(Play("TChannelMixerAction", {"Red=50"}));
    EXPECT_EQ(RedComponent(Pixel(1)), 127u);   // 0 + 50 * 255 div 100
    EXPECT_EQ(RedComponent(Pixel(3)), 0x33u + 127u);
    TBitmapObject *L = Doc.BitmapLayer(0);
    // Opaque pure primaries replace the mixed pixels, so each grey below shows the weight of one
    // channel on its own. The three greys add up to 253, not 255, so a change in weights or
    // rounding would be noticed here.
    TTestDocument::SetPixelAt(L->LeadBitmap, 0, 0, 0xFFFF0000u);
    TTestDocument::SetPixelAt(L->LeadBitmap, 1, 0, 0xFF00FF00u);
    TTestDocument::SetPixelAt(L->LeadBitmap, 2, 0, 0xFF0000FFu);
    ASSERT_TRUE(Play("TDesaturateAction"));
    EXPECT_EQ(Pixel(0), 0xFF3C3C3Cu);   // 60
    EXPECT_EQ(Pixel(1), 0xFFADADADu);   // 173
    EXPECT_EQ(Pixel(2), 0xFF141414u);   // 20
}

TEST_F(Coloration, ASelectionChangesOnlyPixelsWithANonZeroMaskByte)
{
    // The region covers columns 0 and 1. The mask byte is lowered afterwards, on top of what the
    // region selected.
    Doc.Selection->SetRegion(TRegion::FromRect(QRect(0, 0, 2, 1)));
    // A partly selected edge pixel counts fully.
    Doc.Selection->Mask.Row(0)[1] = 1;
    ASSERT_TRUE(Play("TInvertAction"));
    EXPECT_EQ(Pixel(0), 0xFF00FFFFu);
    // With a mask byte of 1 out of 255 a blended result would hardly differ from 0x8000FF00. The
    // full inversion proves that the byte is a yes or no, not a strength.
    EXPECT_EQ(Pixel(1), 0x80FF00FFu);
    EXPECT_EQ(Pixel(2), 0x400000FFu);
}

// The mask is read eight bytes a step over unselected stretches: runs of every length, on a
// layer that starts right of the document's edge, change exactly their own pixels.
TEST(ColorationRuns, EveryRunOfTheMaskAndNothingElseChanges)
{
    RegisterCoreActionClasses();
    TTestDocument Doc{64, 1};
    // The layer covers document columns 3 to 60, so layer pixel X belongs to mask column X + 3.
    TBitmapObject *L = Doc.AddLayer(0xFF102030u, 3, 0, 58, 1);
    Doc.Selection->SetRegion(TRegion::FromRect(QRect(0, 0, 64, 1)));
    // One character per document column. The first run starts at column 3, exactly the layer's
    // first pixel, and the last two columns are selected but lie beyond the layer's right edge. In
    // between are a long run, a single column and a run of three, parted by gaps of different
    // lengths.
    const QByteArray Selected = "0001100000000000000000000011111111111111000000000101110000000011";
    // Selected bytes cycle through 1, 2 and 3: column 3 gets 1, column 4 gets 2. Such low values
    // catch code that looks for 255 or for the high bit instead of for non-zero.
    for (int X = 0; X < 64; ++X)
        Doc.Selection->Mask.Row(0)[X] = Selected[X] == '1' ? uchar(X % 3 + 1) : 0;
    auto Object = ActionClasses().Create("TInvertAction", Doc.C);
    Object->LoadFromStrings({"ActionType=1", "ActionName=TInvertAction"});
    auto &Step = dynamic_cast<TNonMouseAction &>(*Object);
    Step.PrepareUndo();
    ASSERT_TRUE(Step.Execute());
    // Inverting 10 20 30 gives EF DF CF. The column is printed on failure, which tells whether a
    // run's start, its end or a gap went wrong.
    for (int X = 0; X < 58; ++X)
        EXPECT_EQ(TTestDocument::PixelAt(L->LeadBitmap, X, 0), Selected[X + 3] == '1' ? 0xFFEFDFCFu : 0xFF102030u) << X;
}

// A selection that meets no layer bitmap is refused as the filters refuse it, before anything
// runs or enters the history.
TEST_F(Coloration, ASelectionWithoutALayerBitmapIsRefused)
{
    Doc.Selection->SetRegion(TRegion::FromRect(QRect(0, 0, 2, 1)));
    // The selection stays valid; taking away the bitmap alone must be enough for the refusal.
    Doc.C.LayerBitmap = nullptr;
    // Two colour commands and one filter go through the same check. They are executed with default
    // values and without PrepareUndo, so the refusal has to come from Execute itself.
    for (const char *Class : {"TInvertAction", "TBrigtnessContrastAction", "TFilterSolarize"}) {
        auto Object = ActionClasses().Create(Class, Doc.C);
        // Reset for each class, otherwise the scNoIntersect of the previous round would satisfy
        // the check.
        Doc.C.Status = scOk;
        EXPECT_FALSE(dynamic_cast<TNonMouseAction &>(*Object).Execute()) << Class;
        EXPECT_EQ(Doc.C.Status, scNoIntersect) << Class;
    }
}

TEST_F(Coloration, HueAndReplaceChangeNothingWithoutASelectionOrFuzziness)
{
    const TColor32 Before = Pixel(3);
    // With nothing selected the step still succeeds; it is a step without effect, not an error.
    ASSERT_TRUE(Play("THSLAction", {"Hue=90", "Saturation=50"}));
    EXPECT_EQ(Pixel(3), Before);
    Doc.Selection->SetRegion(TRegion::FromRect(QRect(0, 0, 4, 1)));
    // The colour to replace is exactly that of pixel 3, yet a fuzziness of 0 matches nothing. It
    // is written in decimal as 4281558681, which is above the signed 32-bit range, so the property
    // has to accept unsigned values.
    ASSERT_TRUE(Play("TColorReplaceAction", {"Hue=90", "fuzziness=0", "Color=" + QString::number(0xFF336699u)}));
    EXPECT_EQ(Pixel(3), Before);
    // The counterpart to the checks above: with the selection in place the same kind of step does
    // change the pixel, so the unchanged results were not caused by a command that never works.
    ASSERT_TRUE(Play("THSLAction", {"Hue=90"}));
    EXPECT_NE(Pixel(3), Before);
}

TEST_F(Coloration, ASwapTypeOutsideTheSevenIsABadScriptValue)
{
    TIniFile Ini(Doc.Temp.Path() + "/steps.act");
    Ini.WriteString("Step1", "ActionType", "1");
    Ini.WriteString("Step1", "ActionName", "TChannelSwapAction");
    // Swap types run from 0 to 6, so 7 is the first value past the end.
    Ini.WriteString("Step1", "SwapType", "7");
    std::unique_ptr<TActionObject> Step;
    EXPECT_EQ(LoadScriptStep(Ini, "Step1", Doc.C, Step), ssrBadValue);
    // A refused step must leave the caller's pointer empty, so no half-loaded command can be run.
    EXPECT_EQ(Step, nullptr);
}

TEST_F(Coloration, GradientMapsFromPicturesAndAMissingPictureFailsClearly)
{
    // Red rises and blue falls with X, so a result tells which column was sampled. PNG is
    // lossless, so the colours come back from disk exactly.
    QImage Ramp(256, 3, QImage::Format_RGB32);
    for (int X = 0; X < 256; ++X)
        for (int Y = 0; Y < 3; ++Y)
            Ramp.setPixel(X, Y, qRgb(X, 0, 255 - X));
    QImage Narrow(2, 1, QImage::Format_RGB32);
    Narrow.setPixel(0, 0, qRgb(10, 20, 30));
    Narrow.setPixel(1, 0, qRgb(200, 210, 220));
    ASSERT_TRUE(Ramp.save(Doc.Temp.File("ramp.png")));
    ASSERT_TRUE(Narrow.save(Doc.Temp.File("my-sepia.png")));
    // This list is global and outlives the test; the clear further down also keeps these temporary
    // paths away from later tests.
    TASelInfo &List = CoreGlobals().GradientMapList;
    // No file is written for the second entry, which makes it the missing picture. Its index is
    // valid, so the failure comes from loading, not from the lookup.
    List = {TSelInfo{0, 0, "Ramp", 0, Doc.Temp.File("ramp.png")}, TSelInfo{0, 0, "Gone", 1, Doc.Temp.File("gone.png")},
            TSelInfo{0, 0, "Sepia", 2, Doc.Temp.File("my-sepia.png")}};
    TBitmapObject *L = Doc.BitmapLayer(0);
    TTestDocument::SetPixelAt(L->LeadBitmap, 0, 0, 0xFFFFFFFFu);   // grey 255
    ASSERT_TRUE(Play("TGradientMapAction", {"MapIndex=0", "Reverse=1"}));
    EXPECT_EQ(Pixel(0), 0xFF0000FFu);   // reversed: grey 255 takes the ramp's first pixel
    EXPECT_FALSE(Play("TGradientMapAction", {"MapIndex=1"}));
    EXPECT_EQ(Status, scLoadFailed);
    // The failed step leaves the pixel as the previous one made it.
    EXPECT_EQ(Pixel(0), 0xFF0000FFu);
    // Back to white, since the blue left by the ramp is no longer grey 255.
    TTestDocument::SetPixelAt(L->LeadBitmap, 0, 0, 0xFFFFFFFFu);
    // No MapIndex is given, yet the result is the right-hand pixel of the third picture: 200, 210,
    // 220 is C8 D2 DC. Grey 255 therefore reaches the last column even of a picture two pixels
    // wide.
    ASSERT_TRUE(Play("TSepiaAction"));   // the narrow row is sampled across its width
    EXPECT_EQ(Pixel(0), 0xFFC8D2DCu);
    List.clear();
    // With an empty list there is no picture to find, and that is reported with the same code as a
    // missing file.
    EXPECT_FALSE(Play("TSepiaAction"));
    EXPECT_EQ(Status, scLoadFailed);
}

TEST(ColorBySample, SampleValuesAndAutoContrastStaysOutOfTheHistory)
{
    // Nine samples in steps of 40, with the middle one, index 4, at no change.
    const int Hue[9] = {-160, -120, -80, -40, 0, 40, 80, 120, 160};
    const int Gamma[9] = {0, 62, 125, 188, 250, 312, 375, 438, 500};
    for (int I = 0; I < 9; ++I) {
        EXPECT_EQ(BySampleValue(0, I), Hue[I]);
        EXPECT_EQ(BySampleValue(4, I), Gamma[I]);
    }
    RegisterCoreActionClasses();
    TConnectorObject C;
    EXPECT_FALSE(ActionClasses().Create("TAutoContrastAction", C)->CanUndo);
    EXPECT_FALSE(ActionClasses().Create("TBySample", C)->CanAction);
}

namespace {

// What scripts, the settings file and the menu know of a colour command: its class name, number,
// caption, dialog and published properties (kind, the values a script may hold, the value of a
// new command and what the write accessor makes of values far outside).
QString DescribeColourCommand(const QString &Class)
{
    TConnectorObject C;
    auto Object = ActionClasses().Create(Class, C);
    // An unknown class yields text instead of a crash, so the comparison fails with the name in
    // plain sight.
    if (!Object)
        return Class + QStringLiteral(" missing");
    QString Text = QStringLiteral("%1 id=%2 caption=%3").arg(Object->ClassName()).arg(Object->ID).arg(Object->GetCaption());
    if (auto *Color = dynamic_cast<TBaseColoration *>(Object.get()))
        Text += QStringLiteral(" dialog=%1:%2").arg(int(Color->HasDialog)).arg(Color->DialogClassName);
    // The text follows the order in which All() lists the properties, so a change in that order
    // fails the comparison as well.
    for (const auto *P : Object->Properties().All()) {
        Text += QStringLiteral(" %1:%2[%3..%4]").arg(P->Name).arg(int(P->Kind)).arg(P->MinValue).arg(P->MaxValue);
        // Without a read accessor there is no value to show, so the kind and range stand alone.
        if (!P->Get)
            continue;
        Text += QStringLiteral("=%1").arg(P->Get(*Object));
        // Two far values are written to show what the accessor does with them. Brightness reads
        // 0,-100,100 because it is clamped, SwapType reads 1,1,1 because the write has no effect,
        // and Color turns -100000 into 4294867296, its unsigned 32-bit form.
        if (P->Set && P->IsOrdinal())
            for (const qint64 Far : {qint64(-100000), qint64(100000)}) {
                // A new command for each far value keeps the first write from colouring the
                // second, and leaves Object with its defaults for the properties still to come.
                auto Probe = ActionClasses().Create(Class, C);
                P->Set(*Probe, Far);
                Text += QStringLiteral(",%1").arg(P->Get(*Probe));
            }
    }
    return Text;
}

} // namespace

// The colour commands' facts are read from their rows; every one of them stays as it was.
TEST(ColorationRows, NamesKeysCaptionsAndRangesStayAsTheyWere)
{
    RegisterCoreActionClasses();
    QStringList Classes;
    // The classes are taken in row order, and the expected texts are matched to them by position.
    // A new or moved row needs its text at the same place.
    for (const TFilterRow &Row : ColorationRows())
        Classes << QString::fromLatin1(Row.ClassName);
    // As the commands' own classes described them before they had rows.
    const char *const Expected[] = {
        "TInvertAction id=1002 caption=Invert dialog=0: "
        "CanAction:2[-2147483648..2147483647]=1,1,1 CanUndo:2[-2147483648..2147483647]=1,1,1 "
        "ID:0[-2147483648..2147483647]=1002,-100000,100000 "
        "isActionRun:2[-2147483648..2147483647]=0,1,1 "
        "State:0[-2147483648..2147483647]=0,-100000,100000 "
        "Tag:0[-2147483648..2147483647]=1,-100000,100000",
        "TDesaturateAction id=1003 caption=Desaturate dialog=0: "
        "CanAction:2[-2147483648..2147483647]=1,1,1 CanUndo:2[-2147483648..2147483647]=1,1,1 "
        "ID:0[-2147483648..2147483647]=1003,-100000,100000 "
        "isActionRun:2[-2147483648..2147483647]=0,1,1 "
        "State:0[-2147483648..2147483647]=0,-100000,100000 "
        "Tag:0[-2147483648..2147483647]=1,-100000,100000",
        "TBrigtnessContrastAction id=1005 caption=Contrast\\Brightness dialog=1:TFormContrast "
        "Brightness:0[-2147483648..2147483647]=0,-100,100 "
        "CanAction:2[-2147483648..2147483647]=1,1,1 CanUndo:2[-2147483648..2147483647]=1,1,1 "
        "Contrast:0[-2147483648..2147483647]=0,-100,100 "
        "ID:0[-2147483648..2147483647]=1005,-100000,100000 "
        "isActionRun:2[-2147483648..2147483647]=0,1,1 "
        "State:0[-2147483648..2147483647]=0,-100000,100000 "
        "Tag:0[-2147483648..2147483647]=1,-100000,100000",
        "TColorBalanceAction id=1009 caption=Color Balance dialog=1:TFormColorBalance "
        "CanAction:2[-2147483648..2147483647]=1,1,1 CanUndo:2[-2147483648..2147483647]=1,1,1 "
        "Cyan:0[-2147483648..2147483647]=0,-100,100 "
        "ID:0[-2147483648..2147483647]=1009,-100000,100000 "
        "isActionRun:2[-2147483648..2147483647]=0,1,1 "
        "Magenta:0[-2147483648..2147483647]=0,-100,100 "
        "State:0[-2147483648..2147483647]=0,-100000,100000 "
        "Tag:0[-2147483648..2147483647]=1,-100000,100000 "
        "Yellow:0[-2147483648..2147483647]=0,-100,100",
        "TChannelMixerAction id=1006 caption=Channel Mixer dialog=1:TFormChannelMixer "
        "Blue:0[-2147483648..2147483647]=0,-100,100 CanAction:2[-2147483648..2147483647]=1,1,1 "
        "CanUndo:2[-2147483648..2147483647]=1,1,1 Green:0[-2147483648..2147483647]=0,-100,100 "
        "ID:0[-2147483648..2147483647]=1006,-100000,100000 "
        "isActionRun:2[-2147483648..2147483647]=0,1,1 Red:0[-2147483648..2147483647]=0,-100,100 "
        "State:0[-2147483648..2147483647]=0,-100000,100000 "
        "Tag:0[-2147483648..2147483647]=1,-100000,100000",
        "TGammaAction id=1010 caption=Gamma dialog=1:TFormGamma "
        "CanAction:2[-2147483648..2147483647]=1,1,1 CanUndo:2[-2147483648..2147483647]=1,1,1 "
        "Gamma:0[-2147483648..2147483647]=1,1,500 "
        "ID:0[-2147483648..2147483647]=1010,-100000,100000 "
        "isActionRun:2[-2147483648..2147483647]=0,1,1 "
        "State:0[-2147483648..2147483647]=0,-100000,100000 "
        "Tag:0[-2147483648..2147483647]=1,-100000,100000",
        "TChannelSwapAction id=1007 caption=Channel Swap dialog=1:TFormChannelSwap "
        "CanAction:2[-2147483648..2147483647]=1,1,1 CanUndo:2[-2147483648..2147483647]=1,1,1 "
        "ID:0[-2147483648..2147483647]=1007,-100000,100000 "
        "isActionRun:2[-2147483648..2147483647]=0,1,1 "
        "State:0[-2147483648..2147483647]=0,-100000,100000 SwapType:1[0..6]=1,1,1 "
        "Tag:0[-2147483648..2147483647]=1,-100000,100000",
        "TGradientMapAction id=0 caption=Gradient Map dialog=1:TFormGradientMap "
        "CanAction:2[-2147483648..2147483647]=1,1,1 CanUndo:2[-2147483648..2147483647]=1,1,1 "
        "ID:0[-2147483648..2147483647]=0,-100000,100000 "
        "isActionRun:2[-2147483648..2147483647]=0,1,1 "
        "MapIndex:0[-2147483648..2147483647]=-1,-1,-1 Reverse:2[0..1]=0,1,1 "
        "State:0[-2147483648..2147483647]=0,-100000,100000 "
        "Tag:0[-2147483648..2147483647]=1,-100000,100000",
        "TSepiaAction id=0 caption=Sepia dialog=0: CanAction:2[-2147483648..2147483647]=1,1,1 "
        "CanUndo:2[-2147483648..2147483647]=1,1,1 ID:0[-2147483648..2147483647]=0,-100000,100000 "
        "isActionRun:2[-2147483648..2147483647]=0,1,1 "
        "MapIndex:0[-2147483648..2147483647]=-1,-1,-1 Reverse:2[0..1]=0,1,1 "
        "State:0[-2147483648..2147483647]=0,-100000,100000 "
        "Tag:0[-2147483648..2147483647]=1,-100000,100000",
        "THSLAction id=1004 caption=Hue\\Saturation\\Lightness dialog=1:TFormHSL "
        "CanAction:2[-2147483648..2147483647]=1,1,1 CanUndo:2[-2147483648..2147483647]=1,1,1 "
        "Hue:0[-2147483648..2147483647]=0,-180,180 "
        "ID:0[-2147483648..2147483647]=1004,-100000,100000 "
        "isActionRun:2[-2147483648..2147483647]=0,1,1 "
        "Lightness:0[-2147483648..2147483647]=0,-100,100 "
        "Saturation:0[-2147483648..2147483647]=0,-100,100 "
        "State:0[-2147483648..2147483647]=0,-100000,100000 "
        "Tag:0[-2147483648..2147483647]=1,-100000,100000",
        "TColorReplaceAction id=1008 caption=Color Replace dialog=0:TFormColorReplace "
        "CanAction:2[-2147483648..2147483647]=1,1,1 CanUndo:2[-2147483648..2147483647]=1,1,1 "
        "Color:0[-2147483648..4294967295]=0,4294867296,100000 "
        "fuzziness:0[-2147483648..2147483647]=0,-100000,100000 "
        "Hue:0[-2147483648..2147483647]=0,-180,180 "
        "ID:0[-2147483648..2147483647]=1008,-100000,100000 "
        "isActionRun:2[-2147483648..2147483647]=0,1,1 "
        "Lightness:0[-2147483648..2147483647]=0,-100,100 "
        "Saturation:0[-2147483648..2147483647]=0,-100,100 "
        "State:0[-2147483648..2147483647]=0,-100000,100000 "
        "Tag:0[-2147483648..2147483647]=1,-100000,100000",
    };
    // Has to stop the test on a mismatch, because the loop uses the row count to index Expected.
    ASSERT_EQ(Classes.size(), qsizetype(std::size(Expected)));
    for (qsizetype I = 0; I < Classes.size(); ++I)
        EXPECT_EQ(DescribeColourCommand(Classes[I]).toStdString(), std::string(Expected[I]));
}
