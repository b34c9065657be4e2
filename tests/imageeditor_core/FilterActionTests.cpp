// The filter commands: their protocol (text layer, selection, dialog with live preview, Cancel,
// OK, script steps), their clamps and the formulas of the editor's own filters.
#include "ActionTestDocument.h"

#include "imageeditor/core/FileCommands.h"
#include "imageeditor/core/FilterDialogService.h"
#include "imageeditor/core/filters/GeometricFilters.h"
#include "imageeditor/core/filters/FilterCommand.h"
#include "imageeditor/core/filters/FilterRows.h"
#include "imageeditor/core/filters/EffectFilters.h"
#include "platform/imaging/BitmapRegion.h"
#include "platform/imaging/BlurFilters.h"
#include "platform/imaging/ColorFilters.h"
#include "platform/imaging/SpatialFilters.h"
#include "platform/imaging/StatusCallback.h"
#include "platform/rt/IniFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QScopeGuard>
#include <cstring>
#include <functional>
#include <tuple>

namespace {

// Every filter command, from the filter rows.
QStringList FilterClasses()
{
    // The names keep the order of the rows, and the loops below go over this list, so a filter
    // added to the rows is tested here without touching the tests.
    QStringList Names;
    for (const TFilterRow *Row : FilterRows())
        Names.append(QString::fromLatin1(Row->ClassName));
    return Names;
}

class FilterActions : public ::testing::Test {
protected:
    // Dialogs are looked up by class name in a list shared by the tests, so each test starts with
    // an empty one and registers just those it wants answered.
    void SetUp() override
    {
        RegisterCoreActionClasses();
        ClearFilterDialogs();
    }

    // A current layer with texture in every channel.
    TBitmapObject *AddPatternedLayer(int Left = 0, int Top = 0, int W = -1, int H = -1)
    {
        // The colour passed here is replaced pixel by pixel below; only the size and position
        // matter.
        TBitmapObject *Layer = Doc.AddLayer(0xFF000000, Left, Top, W, H);
        LBitmap &B = Layer->LeadBitmap;
        // Red is a slanted ramp, green a product pattern, and blue jumps between 20 and 230 in
        // blocks 4 wide and 3 high, which gives edge filters something to find. Example X=5, Y=2:
        // red (185 + 22) & 255 = 207, green 10 + 6 = 16, blue block (1 + 0) & 1 = 1, so 230. Alpha
        // is 255 throughout.
        for (int Y = 0; Y < B.Height; ++Y)
            for (int X = 0; X < B.Width; ++X)
                TTestDocument::SetPixelAt(B, X, Y, 0xFF000000u | uint32_t((X * 37 + Y * 11) & 255) << 16
                                                       | uint32_t((X * Y + 3 * Y) & 255) << 8 | uint32_t(((X / 4 + Y / 3) & 1) ? 230 : 20));
        Doc.Sync();
        return Layer;
    }

    // Creates the command from the class registry, as the program does, and hands it over to the
    // caller. A wrong class is noted as a test failure, but the function still returns.
    std::unique_ptr<TNonMouseAction> Make(const QString &Name)
    {
        std::unique_ptr<TActionObject> Object = ActionClasses().Create(Name, Doc.C);
        auto *Command = dynamic_cast<TNonMouseAction *>(Object.get());
        EXPECT_NE(Command, nullptr) << Name.toStdString();
        // Object and Command point to the same instance. The first owner has to let go before the
        // second takes over, or the command would be deleted twice.
        Object.release();
        return std::unique_ptr<TNonMouseAction>(Command);
    }

    // Runs a command as the runner does: undo data, Execute, the change application.
    bool RunCommand(TNonMouseAction &Command)
    {
        // A status left by an earlier command would make this run count as failed, because the
        // result needs both a true Execute and an unchanged scOk.
        Doc.C.Status = scOk;
        Command.PrepareUndo();
        const bool Result = Command.Execute() && Doc.C.Status == scOk;
        // Read before Doc.Apply, so that LastStatus holds what Execute left behind and nothing the
        // document update might set.
        LastStatus = Doc.C.Status;
        Doc.Apply();
        return Result;
    }

    // A dialog for DialogClass that runs each set of values and answers Result.
    void FakeDialog(const QString &DialogClass, std::vector<std::array<int, 3>> Changes, int Result)
    {
        // The registered function is called later, from inside Execute, so Changes and Result are
        // captured by value. Each triple goes to Preview.Run as one change of the controls, in
        // order; a dialog with fewer parameters has zeros in the rest. With an empty list the
        // dialog answers without a single preview.
        RegisterFilterDialog(DialogClass, [Changes, Result, this](TFilterPreview &Preview, const QString &Caption) {
            ShownCaption = Caption;
            for (const auto &V : Changes)
                Preview.Run(V[0], V[1], V[2]);
            return Result;
        });
    }

    // A deep copy of the whole pixel buffer, so a snapshot stays as it was while the layer is
    // filtered in place.
    static QByteArray Pixels(const LBitmap &B) { return QByteArray(reinterpret_cast<const char *>(B.Bits()), qsizetype(B.DataSize())); }

    // Declared first because the refresh function below works on it; members are constructed in
    // this order and destroyed in the reverse one.
    TTestDocument Doc{40, 30};
    int Refreshes = 0;
    const TFilterDialogsScope DialogsKept;
    // Stands in for the window's redraw: it counts the refreshes and applies the pending changes
    // to the document. The second service, which handles events during a run, is left empty; the
    // FilterPreview test below supplies one.
    const TFilterPreviewServicesScope Refreshing{{[this](TConnectorObject &) {
        ++Refreshes;
        Doc.Apply();
    }, {}}};
    int LastStatus = 0;
    QString ShownCaption;
};

} // namespace

TEST_F(FilterActions, TextLayerGivesStatus5AndASelectionOutsideTheLayerStatus6)
{
    for (const QString &Name : FilterClasses()) {
        AddPatternedLayer();
        // Kind 1 marks the current layer as text. The check has to come before any pixel is
        // touched, and it applies to every filter row alike.
        Doc.C.LayerKind = 1;
        auto Command = Make(Name);
        EXPECT_FALSE(Command->Execute()) << Name.toStdString();
        EXPECT_EQ(Doc.C.Status, scNeedRasterize) << Name.toStdString();
        // The refusal leaves its status behind and the layer kind is still 1, so both are put
        // right before the next filter.
        Doc.C.Status = scOk;
        Doc.Sync();
    }
    // The layer covers columns and rows 0 to 9, the selection columns 25 to 32 and rows 15 to 22.
    // They share no pixel, so there is nothing to filter.
    TBitmapObject *Layer = AddPatternedLayer(0, 0, 10, 10);
    const QByteArray Before = Pixels(Layer->LeadBitmap);
    Doc.Selection->SetRegion(TRegion::FromRect(QRect(25, 15, 8, 8)));
    for (const QString &Name : FilterClasses()) {
        if (Name == "TFilterDespeckle")
            continue;   // refuses without a status
        Doc.C.Status = scOk;
        auto Command = Make(Name);
        EXPECT_FALSE(Command->Execute()) << Name.toStdString();
        EXPECT_EQ(Doc.C.Status, scNoIntersect) << Name.toStdString();
    }
    // One comparison after the loop is enough: the refused filters all worked on this same layer.
    EXPECT_EQ(Pixels(Layer->LeadBitmap), Before);
}

TEST_F(FilterActions, CancelAfterSeveralPreviewsRestoresLayerAndModifiedFlag)
{
    for (auto [Name, Dialog] : {std::pair{"TFilterMedian", "TFormFilterMedian"}, std::pair{"TSkewFilter", "TFormSkew"},
                                std::pair{"TSlabFilterAction", "TFormSlab"}, std::pair{"TRippleFilter", "TFormRipple"}}) {
        TBitmapObject *Layer = AddPatternedLayer();
        Doc.C.Modified = false;
        const QByteArray Before = Pixels(Layer->LeadBitmap);
        // Removes the dialog of the previous round, so the command can only find the one
        // registered next.
        ClearFilterDialogs();
        // The same three triples serve all four dialogs. They differ strongly from each other, so
        // a preview that was not undone would show in the final comparison.
        FakeDialog(Dialog, {{5, 30, 0}, {9, -20, 50}, {3, 10, 100}}, mrCancel);
        Refreshes = 0;
        auto Command = Make(Name);
        EXPECT_FALSE(RunCommand(*Command)) << Name;
        // One refresh for each preview run, and none for the Cancel itself.
        EXPECT_EQ(Refreshes, 3) << Name;
        EXPECT_EQ(Pixels(Layer->LeadBitmap), Before) << Name;
        EXPECT_FALSE(Doc.C.Modified) << Name;
        // Second round with the flag already set. Cancel has to put back the value found at the
        // start; simply clearing the flag would pass the first round and lose the mark of earlier
        // edits here.
        Doc.C.Modified = true;
        auto Again = Make(Name);
        EXPECT_FALSE(RunCommand(*Again));
        EXPECT_TRUE(Doc.C.Modified) << Name;
    }
}

TEST_F(FilterActions, OkBeforeAnyChangeEntersNoStepExceptForReducedPreviewMembers)
{
    TBitmapObject *Layer = AddPatternedLayer();
    const QByteArray Before = Pixels(Layer->LeadBitmap);
    // Empty change lists: the user opens each dialog and presses OK at once.
    FakeDialog("TFormFilterMin", {}, mrOk);
    FakeDialog("TFormFishEye", {}, mrOk);
    FakeDialog("TFormFilterOilify", {}, mrOk);
    auto Min = Make("TFilterMin");
    EXPECT_FALSE(RunCommand(*Min));
    EXPECT_EQ(LastStatus, scOk);   // nothing to report
    auto Fish = Make("TFishEyeFilter");
    EXPECT_FALSE(RunCommand(*Fish));
    EXPECT_EQ(Pixels(Layer->LeadBitmap), Before);
    // The oil paint previews on the dialog's copy and filters the layer once at OK (with its
    // value at creation clamped by nobody: the operation refuses size 0).
    auto Oil = Make("TFilterOilify");
    // Set before the run because the dialog changes nothing; the single run at OK then uses size
    // 4.
    Oil->Properties().Find("Value")->Set(*Oil, 4);
    EXPECT_TRUE(RunCommand(*Oil));
    EXPECT_NE(Pixels(Layer->LeadBitmap), Before);
    // The oil paint dialog was the last one opened, so this is its caption.
    EXPECT_EQ(ShownCaption, "Filter Oilify");
}

TEST_F(FilterActions, OkKeepsTheLastPreviewAndUndoRedoWork)
{
    TBitmapObject *Layer = AddPatternedLayer();
    const QByteArray Before = Pixels(Layer->LeadBitmap);
    // Two previews, radius 20 and then 4. The second has to start from the untouched layer;
    // blurring the result of the first would not match the reference.
    FakeDialog("TFormGaussianFilter", {{20, 0, 0}, {4, 0, 0}}, mrOk);
    auto Command = Make("TGaussianFilterAction");
    ASSERT_TRUE(RunCommand(*Command));
    // The expected picture is built apart from the command: the original pixels blurred once with
    // the last radius.
    LBitmap Reference;
    LCreateBitmap(Reference, 40, 30, 32);
    std::memcpy(Reference.Bits(), Before.constData(), size_t(Before.size()));
    ASSERT_EQ(LGaussianFilterBitmap(Reference, 4), LSuccess);
    EXPECT_EQ(Pixels(Layer->LeadBitmap), Pixels(Reference));
    EXPECT_TRUE(Doc.C.Modified);
    // Undo relies on the data taken by PrepareUndo, which RunCommand calls before Execute.
    Command->Undo();
    Doc.Apply();
    EXPECT_EQ(Pixels(Layer->LeadBitmap), Before);
    Command->Redo();
    Doc.Apply();
    EXPECT_EQ(Pixels(Layer->LeadBitmap), Pixels(Reference));
}

TEST_F(FilterActions, ParametersAreClampedFromDialogsAndScripts)
{
    struct TCase {
        const char *Class, *Property;
        int Given, Kept;
    };
    // Given is what the script file says, Kept what the property holds after loading. Most values
    // move to the nearer limit, such as 255 to 127. The skew and the slab size keep theirs, so 500
    // and 0 pass through, and TFilterOthers turns 3 into -1.
    const TCase Cases[] = {
        {"TFilterSolarize", "Value", 255, 127}, {"TFilterSolarize", "Value", -4, 0},   {"TFilterMedian", "Size", 1000, 64},
        {"TFilterMin", "Value", 1, 3},          {"TFilterMax", "Value", 40, 32},        {"TMotionBlurAction", "Size", 0, 1},
        {"TMotionBlurAction", "Angle", 500, 180}, {"TFilterEmboss", "Direction", 9, 7}, {"TFilterAverage", "Size", 2, 3},
        {"TAntiAliasAction", "Filter", 6, 5},   {"TGaussianFilterAction", "Radius", 301, 300}, {"TGammaLeadAction", "Gamma", 0, 1},
        {"TSkewFilter", "Horizontal", 500, 500}, {"TSlabFilterAction", "SizeX", 0, 0}, {"TFilterOthers", "Value", 3, -1},
    };
    AddPatternedLayer();
    for (const TCase &C : Cases) {
        auto Command = Make(C.Class);
        TIniFile Ini(Doc.Temp.Path() + "/step.act");
        // ActionType and ActionName identify the command for LoadScriptStep; the value under test
        // goes in the same section under its property name.
        Ini.WriteString("Step", "ActionType", "1");
        Ini.WriteString("Step", "ActionName", C.Class);
        Ini.WriteInteger("Step", C.Property, C.Given);
        std::unique_ptr<TActionObject> Loaded;
        // A value out of range does not make the step invalid. It loads normally and the property
        // setter limits the value.
        ASSERT_EQ(LoadScriptStep(Ini, "Step", Doc.C, Loaded), ssrOk) << C.Class;
        EXPECT_EQ(Loaded->Properties().Find(C.Property)->Get(*Loaded), C.Kept) << C.Class << " " << C.Property;
    }
    // The dialog's P1 goes through the same accessor.
    auto Solarize = Make("TFilterSolarize");
    // 200 is passed as P1, which ReadParams stores in Value, so the same limit of 127 applies as
    // for the script.
    SetActionParams(Doc.C, 200, 0, 0, 0, 0);
    Solarize->ReadParams();
    EXPECT_EQ(Solarize->Properties().Find("Value")->Get(*Solarize), 127);
}

TEST_F(FilterActions, MembersCallTheirOperationsWithTheirArguments)
{
    struct TCase {
        const char *Class;
        QStringList Settings;   // property=value
        std::function<int(LBitmap &)> Expected;
    };
    // The pairs fix how settings turn into arguments. Percentages are passed in tenths (depth 30
    // becomes 300, sharpness -40 becomes -400) and angles in hundredths (-45 becomes -4500).
    // Directions and styles are offset into the kernel numbers: gradient 4 gives 12, Laplace 5
    // gives 21, dilation 2 gives 6. The nine blur weights add up to 16, the first field of the
    // kernel. The fixed noise seed makes both runs draw the same noise.
    const std::vector<TCase> Cases = {
        {"TFilterGradient", {"Direction=4"}, [](LBitmap &B) { return LSpatialFilterBitmap(B, 12); }},
        {"TFilterLaplace", {"Direction=5"}, [](LBitmap &B) { return LSpatialFilterBitmap(B, 21); }},
        {"TBlurFilterAction", {}, [](LBitmap &B) { return LSpatialFilterBitmap(B, LSpatialKernel{16, 0, 3, {1, 2, 1, 2, 4, 2, 1, 2, 1}}); }},
        {"TFilterDilation", {"FilterStyle=2"}, [](LBitmap &B) { return LBinaryFilterBitmap(B, 6); }},
        {"TFilterEmboss", {"Depth=30", "Direction=6"}, [](LBitmap &B) { return LEmbossBitmap(B, 6, 300); }},
        {"TFilterSharpen", {"Value=-40"}, [](LBitmap &B) { return LSharpenBitmap(B, -400); }},
        {"TMotionBlurAction", {"Size=7", "Angle=-45"}, [](LBitmap &B) { return LMotionBlurBitmap(B, 7, -4500, true); }},
        {"TFilterHSL", {"Hue=60", "Saturation=-30", "Lightness=40"}, [](LBitmap &B) {
             // Hue, then saturation, then lightness.
             LChangeBitmapHue(B, 60);
             // Each step works on the rounded result of the one before, so another order would
             // give other pixels than the command.
             LChangeBitmapSaturation(B, -300);
             return LChangeBitmapIntensity(B, 400);
         }},
        {"TAddNoiseAction", {"Range=40", "Channel=1", "Seed=77"}, [](LBitmap &B) { return LAddBitmapNoise(B, 400, 1, 77); }},
        {"THistoEqualizeAction", {}, [](LBitmap &B) { return LHistoEqualizeBitmap(B, 2); }},
        {"TFilterMax", {"Value=5"}, [](LBitmap &B) { return LMaxFilterBitmap(B, 5); }},
    };
    for (const TCase &C : Cases) {
        TBitmapObject *Layer = AddPatternedLayer();
        LBitmap Reference;
        // Copied before the command runs, so the operation and the command start from equal
        // pixels.
        LCopyBitmap(Reference, Layer->LeadBitmap);
        ASSERT_EQ(C.Expected(Reference), LSuccess) << C.Class;
        auto Command = Make(C.Class);
        // The values come from the strings; no dialog is registered in this test.
        Command->LoadFromStrings(C.Settings);
        ASSERT_TRUE(RunCommand(*Command)) << C.Class;
        EXPECT_EQ(Pixels(Layer->LeadBitmap), Pixels(Reference)) << C.Class;
    }
}

TEST_F(FilterActions, ScriptStepReproducesTheDialogsResult)
{
    struct TCase {
        const char *Class, *Dialog;
        std::array<int, 3> Values;
    };
    // Values are the dialog's parameters in the order of Preview.Run. The settings written to the
    // script must bring back the same pixels, including the noise, which only matches if the same
    // random sequence is drawn again.
    const TCase Cases[] = {
        {"TFilterErosion", "TFormFilterErosion", {2, 0, 0}}, {"TFilterEmboss", "TFormFilterEmboss", {40, 3, 0}},
        {"TFilterMosaic", "TFormFilterMosaic", {4, 0, 0}},   {"TAddNoiseAction", "TFormAddNoise", {30, 0, 0}},
        {"TSlabFilterAction", "TFormSlab", {6, 5, 100}},      {"TAntiAliasAction", "TFormAntiAliasing", {32, 5, 1}},
        {"TTwirlFilter", "TFormTwirl", {40, 1, 0}},          {"TWavesFilter", "TFormWaves", {30, 60, 0}},
        {"TSeaWavesFilter", "TFormSeaWaves", {40, 30, 0}},   {"TFishEyeFilter", "TFormFishEye", {20, 0, 0}},
        {"THaos2Filter", "TFormHaos", {3, 0, 0}},            {"TMotionBlurAction", "TFormMotionBlur", {12, 30, 0}},
    };
    for (const TCase &C : Cases) {
        TBitmapObject *Layer = AddPatternedLayer();
        const QByteArray Before = Pixels(Layer->LeadBitmap);
        ClearFilterDialogs();
        // The first triple is a passing change. If it were the one saved, or if it left traces in
        // the layer, the replay would differ.
        FakeDialog(C.Dialog, {{1, 1, 1}, C.Values}, mrOk);
        auto Command = Make(C.Class);
        ASSERT_TRUE(RunCommand(*Command)) << C.Class;
        const QByteArray FromDialog = Pixels(Layer->LeadBitmap);
        // Guards the comparison below: a filter that did nothing in both runs would otherwise
        // pass.
        EXPECT_NE(FromDialog, Before) << C.Class;
        TIniFile Ini(Doc.Temp.Path() + "/script.act");
        // Written after the run, when the properties hold the values of the last preview.
        Command->WriteToIni(Ini, "Action1");
        // The script plays on the picture as it was.
        std::memcpy(Layer->LeadBitmap.Bits(), Before.constData(), size_t(Before.size()));
        std::unique_ptr<TActionObject> Step;
        ASSERT_EQ(LoadScriptStep(Ini, "Action1", Doc.C, Step), ssrOk) << C.Class;
        auto *Replay = dynamic_cast<TNonMouseAction *>(Step.get());
        ASSERT_TRUE(RunCommand(*Replay)) << C.Class;
        EXPECT_EQ(Pixels(Layer->LeadBitmap), FromDialog) << C.Class;
    }
}

TEST_F(FilterActions, FailuresAreReportedAsFailures)
{
    TBitmapObject *Layer = AddPatternedLayer();
    const QByteArray Before = Pixels(Layer->LeadBitmap);
    // A size the operations refuse: the minimum at its value at creation, slab tiles below 1,
    // a fish eye that would divide by zero.
    for (auto [Class, Settings] : {std::pair{"TFilterMin", QStringList{}}, std::pair{"TSlabFilterAction", QStringList{"SizeX=0", "SizeY=4"}},
                                   std::pair{"TSlabFilterAction", QStringList{"SizeX=-3", "SizeY=-3"}},
                                   std::pair{"TFishEyeFilter", QStringList{"Power=-50"}}, std::pair{"THaos2Filter", QStringList{"Power=-50"}}}) {
        // A refused size has to end in three ways at once: false from the run, scFilterFailed as
        // the status, and a layer without any partial result.
        auto Command = Make(Class);
        Command->LoadFromStrings(Settings);
        EXPECT_FALSE(RunCommand(*Command)) << Class;
        EXPECT_EQ(LastStatus, scFilterFailed) << Class;
        EXPECT_EQ(Pixels(Layer->LeadBitmap), Before) << Class;
    }
    // The status has a text of its own even when the second argument is empty, so the user gets a
    // message.
    EXPECT_FALSE(StatusMessageText(scFilterFailed, QString()).isEmpty());
}

TEST_F(FilterActions, TheOwnFiltersHonourTheSelection)
{
    // In each list the first entry is the class name and the rest are its settings.
    for (const QStringList &Step : {QStringList{"TSlabFilterAction", "SizeX=4", "SizeY=4", "Opacity=50"},
                                    QStringList{"TFilterMax", "Value=5"}, QStringList{"TFilterMosaic", "Size=5"}}) {
        TBitmapObject *Layer = AddPatternedLayer();
        LBitmap Before;
        LCopyBitmap(Before, Layer->LeadBitmap);
        // Columns 10 to 21 and rows 8 to 16, well inside the layer, so there are unselected pixels
        // on all four sides.
        Doc.Selection->SetRegion(TRegion::FromRect(QRect(10, 8, 12, 9)));
        auto Command = Make(Step.front());
        Command->LoadFromStrings(Step.mid(1));
        ASSERT_TRUE(RunCommand(*Command)) << Step.front().toStdString();
        bool Inside = false;
        for (int Y = 0; Y < 30; ++Y)
            for (int X = 0; X < 40; ++X) {
                const bool Selected = QRect(10, 8, 12, 9).contains(X, Y);
                const bool Same = TTestDocument::PixelAt(Layer->LeadBitmap, X, Y) == TTestDocument::PixelAt(Before, X, Y);
                if (!Selected) {
                    ASSERT_TRUE(Same) << Step.front().toStdString() << " " << X << "," << Y;
                }
                // One changed pixel is enough. A selected pixel may rightly stay the same, for
                // instance where the maximum filter meets a value that is already the largest
                // around it.
                Inside |= !Same;
            }
        EXPECT_TRUE(Inside);
        // The region ends with the step: a later filter without selection is not confined.
        EXPECT_FALSE(LBitmapHasRgn(Layer->LeadBitmap));
        // Ends the selection before the next round, which works on a new layer.
        Doc.Selection->SetRegion(std::nullopt);
    }
}

TEST_F(FilterActions, SlabOpacityIsStoredAsAByte)
{
    auto Slab = Make("TSlabFilterAction");
    const auto *Opacity = Slab->Properties().Find("Opacity");
    // The percentage is kept as a byte and both conversions round down: 50 x 255 / 100 = 127, and
    // 127 x 100 / 255 = 49.
    Opacity->Set(*Slab, 50);
    EXPECT_EQ(Opacity->Get(*Slab), 49);   // stored 127
    // Writing back the value just read loses another step: 49 x 255 / 100 = 124, which reads as
    // 48. Code that copies settings through this property has to expect the drift.
    Opacity->Set(*Slab, Opacity->Get(*Slab));
    EXPECT_EQ(Opacity->Get(*Slab), 48);   // stored 124
    // Opacity 0: the gaps are the background colour with alpha 0; last row and column are gaps.
    TBitmapObject *Layer = AddPatternedLayer();
    // The background is opaque here, so the alpha of 0 expected below can only come from the
    // opacity setting.
    Doc.C.BackColor = 0xFF102030;
    auto Clear = Make("TSlabFilterAction");
    Clear->LoadFromStrings({"SizeX=5", "SizeY=5", "Opacity=0"});
    ASSERT_TRUE(RunCommand(*Clear));
    for (int X = 0; X < 40; ++X)
        EXPECT_EQ(TTestDocument::PixelAt(Layer->LeadBitmap, X, 29), 0x00102030u);
}

TEST_F(FilterActions, FrameMaskAlphaWithAndWithoutReverse)
{
    // A frame list with one entry whose picture is a horizontal grey ramp.
    const QString Folder = Doc.Temp.Path() + "/plugin/";
    QDir().mkpath(Folder + "TransformBound");
    // Red and green rise by 6 per column up to 234 while blue falls from 255. Opposite slopes make
    // the result depend on the weight of blue against the other two.
    QImage Ramp(40, 30, QImage::Format_RGB32);
    for (int Y = 0; Y < 30; ++Y)
        for (int X = 0; X < 40; ++X)
            Ramp.setPixel(X, Y, qRgb(X * 6, X * 6, 255 - X * 6));
    ASSERT_TRUE(Ramp.save(Folder + "TransformBound/ramp.png"));
    ASSERT_TRUE(Ramp.save(Folder + "TransformBound/sheet.png"));
    TIniFile Shp(Folder + "TransformBound/TransformBound.shp");
    // The section names the sheet picture, and key 1 holds the only entry, with the ramp as its
    // picture.
    Shp.WriteString("Sheet", "FileName", "sheet.png");
    Shp.WriteString("Sheet", "1", "0;0;Ramp;ramp.png;");
    CoreGlobals().PluginFolder = Folder;
    // Before the list is read (the dialog reads it), a script does nothing.
    TBitmapObject *Layer = AddPatternedLayer();
    const QByteArray Before = Pixels(Layer->LeadBitmap);
    auto Early = Make("TTransformBound");
    Early->LoadFromStrings({"Bound=0"});
    // The run counts as a success although it changes nothing, so a script goes on past this step.
    EXPECT_TRUE(RunCommand(*Early));
    EXPECT_EQ(Pixels(Layer->LeadBitmap), Before);

    ASSERT_EQ(ReloadTransformBoundList(), 0);
    // One entry, so 0 is the only valid value for Bound.
    ASSERT_EQ(CoreGlobals().TransformBoundList.size(), 1);
    for (bool Reverse : {false, true}) {
        // Both rounds start from the original picture; otherwise the second would work on the
        // alpha left by the first.
        std::memcpy(Layer->LeadBitmap.Bits(), Before.constData(), size_t(Before.size()));
        auto Command = Make("TTransformBound");
        Command->LoadFromStrings({"Bound=0", Reverse ? "Reverse=1" : "Reverse=0"});
        ASSERT_TRUE(RunCommand(*Command));
        // Both ends and one column between them. One row is enough, as the ramp is the same in
        // every row.
        for (int X : {0, 13, 39}) {
            int R = X * 6, G = X * 6, B = 255 - X * 6;
            if (Reverse)
                R = 255 - R, G = 255 - G, B = 255 - B;
            const TColor32 P = TTestDocument::PixelAt(Layer->LeadBitmap, X, 12);
            // The alpha is the grey value of the frame picture. For X=13, R and G are 78 and B is
            // 177: 4758 + 13572 + 3717 = 22047, and shifted by 8 that is 86. Reversed, the sum is
            // 43233 and the alpha 168. The weights add up to 256, so the result stays within a
            // byte.
            EXPECT_EQ(int(P >> 24), (61 * R + 174 * G + 21 * B) >> 8) << X << " " << Reverse;
            const TColor32 Old = reinterpret_cast<const TColor32 *>(Before.constData())[12 * 40 + X];
            // Only the alpha changes; the colour of the layer is kept.
            EXPECT_EQ(P & 0xFFFFFF, Old & 0xFFFFFF);
        }
    }
    // An index outside the list does nothing.
    std::memcpy(Layer->LeadBitmap.Bits(), Before.constData(), size_t(Before.size()));
    auto Outside = Make("TTransformBound");
    Outside->LoadFromStrings({"Bound=3"});
    EXPECT_TRUE(RunCommand(*Outside));
    EXPECT_EQ(Pixels(Layer->LeadBitmap), Before);
}

TEST_F(FilterActions, DisplacementFormulasOnSmallRasters)
{
    // Runs one filter with settings given as strings, on the current layer and selection.
    auto Run = [&](const QString &Class, const QStringList &Settings) {
        auto Command = Make(Class);
        Command->LoadFromStrings(Settings);
        EXPECT_TRUE(RunCommand(*Command)) << Class.toStdString();
    };
    // All parameters 0: these leave the layer as it is.
    for (const char *Class : {"TWavesFilter", "TSeaWavesFilter", "TRippleFilter", "TSkewFilter", "TTwirlFilter"}) {
        TBitmapObject *Layer = AddPatternedLayer();
        const QByteArray Before = Pixels(Layer->LeadBitmap);
        Run(Class, {});
        EXPECT_EQ(Pixels(Layer->LeadBitmap), Before) << Class;
    }
    for (const char *Class : {"TFishEyeFilter", "THaosFilter", "THaos2Filter"}) {
        TBitmapObject *Layer = AddPatternedLayer();
        const QByteArray Before = Pixels(Layer->LeadBitmap);
        Run(Class, {});
        // For these three, 0 is not a neutral value: they move pixels even without any settings.
        EXPECT_NE(Pixels(Layer->LeadBitmap), Before) << Class;
    }
    // Skew 50 / -25 on 40 x 30 (centre 20, 15): P = (trunc(x + 0.5 dy), trunc(y - 0.25 dx)).
    TBitmapObject *Layer = AddPatternedLayer();
    LBitmap Before;
    LCopyBitmap(Before, Layer->LeadBitmap);
    // The colour has alpha 0, yet the exposed pixels are expected as 0xFF445566: the geometric
    // filters fill with an opaque background.
    Doc.C.BackColor = 0x00445566;
    Run("TSkewFilter", {"Horizontal=50", "Vertical=-25"});
    for (int Y = 0; Y < 30; ++Y)
        for (int X = 0; X < 40; ++X) {
            // The mapping goes from target to source. Target (10, 5) reads from x = 10 - 5 = 5 and
            // y = 5 + 2.5, cut to 7. Cutting goes toward zero, so -0.5 becomes 0 and still counts
            // as inside; rounding down would fill that pixel with the background instead.
            const int Px = int(std::trunc(X + 0.5f * (Y - 15))), Py = int(std::trunc(Y - 0.25f * (X - 20)));
            const bool Inside = Px >= 0 && Py >= 0 && Px < 40 && Py < 30;
            EXPECT_EQ(TTestDocument::PixelAt(Layer->LeadBitmap, X, Y), Inside ? TTestDocument::PixelAt(Before, Px, Py) : 0xFF445566u)
                << X << "," << Y;
        }
    // Waves 20 / 0: P = (round(x + sin(y / 5) x 2), y).
    Layer = AddPatternedLayer();
    LCopyBitmap(Before, Layer->LeadBitmap);
    Run("TWavesFilter", {"Horizontal=20"});
    for (int Y : {0, 7, 29})
        for (int X : {0, 5, 39}) {
            // The wave rounds to the nearest column where the skew cuts. For X=5, Y=7 the shift is
            // sin(1.4) x 2 = 1.97, so column 7 is read. Columns that fall outside the picture are
            // not compared.
            const int Px = int(std::nearbyint(float(X + std::sin(Y / 5.0) * 2)));
            if (Px >= 0 && Px < 40) {
                EXPECT_EQ(TTestDocument::PixelAt(Layer->LeadBitmap, X, Y), TTestDocument::PixelAt(Before, Px, Y));
            }
        }
    // Circle: each row keeps its centre pixel; the corners are outside the ellipse.
    Layer = AddPatternedLayer();
    LCopyBitmap(Before, Layer->LeadBitmap);
    Run("TGeomCircleFilter", {});
    EXPECT_EQ(TTestDocument::PixelAt(Layer->LeadBitmap, 20, 3), TTestDocument::PixelAt(Before, 20, 3));
    EXPECT_EQ(TTestDocument::PixelAt(Layer->LeadBitmap, 0, 0), 0xFF445566u);
    EXPECT_EQ(TTestDocument::PixelAt(Layer->LeadBitmap, 39, 29), 0xFF445566u);
    // With a selection, pixels outside it keep their values and nothing is filled.
    Layer = AddPatternedLayer();
    LCopyBitmap(Before, Layer->LeadBitmap);
    // Columns and rows 5 to 14. With a skew of 80 many pixels outside this square would move or be
    // filled if the filter ignored the selection.
    Doc.Selection->SetRegion(TRegion::FromRect(QRect(5, 5, 10, 10)));
    Run("TSkewFilter", {"Horizontal=80"});
    for (int Y = 0; Y < 30; ++Y)
        for (int X = 0; X < 40; ++X)
            if (!QRect(5, 5, 10, 10).contains(X, Y)) {
                ASSERT_EQ(TTestDocument::PixelAt(Layer->LeadBitmap, X, Y), TTestDocument::PixelAt(Before, X, Y));
            }
    // By the skew rule this pixel reads from x = 5 - 0.8 = 4.2, cut to 4. Columns 4 and 5 differ
    // by 37 in red, so the change is certain to show.
    EXPECT_NE(TTestDocument::PixelAt(Layer->LeadBitmap, 5, 14), TTestDocument::PixelAt(Before, 5, 14));
    Doc.Selection->SetRegion(std::nullopt);
}

TEST_F(FilterActions, EveryMemberRunsOnAOnePixelLayer)
{
    // A document of its own, because the one in the fixture is 40 x 30. With a single pixel,
    // halves of the size are 0 and no neighbour exists, which tries the divisions and window
    // limits of every filter.
    TTestDocument Tiny(1, 1);
    for (const QString &Name : FilterClasses()) {
        Tiny.AddLayer(0xFF808080);
        std::unique_ptr<TActionObject> Object = ActionClasses().Create(Name, Tiny.C);
        auto *Command = dynamic_cast<TNonMouseAction *>(Object.get());
        ASSERT_NE(Command, nullptr);
        Command->isActionRun = true;
        // A filter that refuses leaves its status set, so it is cleared before each one.
        Tiny.C.Status = scOk;
        Command->Execute();   // a refused size may fail; nothing may crash
        Tiny.Apply();
    }
}

namespace {
// A command whose run reports progress ten times and notes the value it finished with.
class TSlowCommand : public TNonMouseAction {
public:
    using TNonMouseAction::TNonMouseAction;
    int Value = 0;
    // Holds just the runs that got to the end; a stopped run leaves no entry.
    std::vector<int> Finished;
    void ReadParams() override { Value = Connector->P1; }
    // Any answer other than 1 to a progress report means stop. The command then returns false
    // before it notes its value, which is how the test tells stopped runs from finished ones.
    bool Execute() override
    {
        for (int I = 1; I <= 10; ++I)
            if (LReportStatus(I * 10) != 1)
                return false;
        Finished.push_back(Value);
        return true;
    }
};
} // namespace

TEST(FilterPreview, AChangeDuringARunStopsItAndTheNewestValuesRun)
{
    TTestDocument Doc;
    TSlowCommand Command(Doc.C);
    TFilterPreview Preview(Doc.C, Command);
    int Refreshes = 0, Events = 0;
    // The first function counts refreshes. The second is called for waiting events while a command
    // reports progress, and it calls Preview.Run again from inside the run in progress.
    const TFilterPreviewServicesScope Services{{[&](TConnectorObject &) { ++Refreshes; },
                                                // The user moves the control twice while the first run goes on.
                                                [&] {
                                                    // The counter picks the moment: 7 arrives with the
                                                    // second event and 9 with the third. Later events,
                                                    // including those during the run with 9, change
                                                    // nothing, so the preview comes to rest.
                                                    ++Events;
                                                    if (Events == 2)
                                                        Preview.Run(7);
                                                    if (Events == 3)
                                                        Preview.Run(9);
                                                }}};
    Preview.Run(3);
    // Neither 3 nor 7 reaches the end. The values in between are dropped, and only the finished
    // run is counted and refreshed.
    EXPECT_EQ(Command.Finished, std::vector<int>{9});
    EXPECT_EQ(Preview.Runs(), 1);
    EXPECT_EQ(Refreshes, 1);
    EXPECT_FALSE(Preview.Running());
    // The status callback of the window is back in place.
    EXPECT_EQ(LGetStatusCallBack(), nullptr);
}

// A preview stopped part way (here by the window's own status callback) leaves the layer as the
// backup it started from, with and without a selection: the filters leave putting it back to
// the command and copy nothing for it.
TEST_F(FilterActions, AStoppedPreviewLeavesTheLayerAsItsBackup)
{
    struct TStopper {
        int Reports = 0;
        // Lets the first report pass and asks for a stop from the second on, so the filter has
        // already begun its work when it ends.
        static int Callback(int, void *User) { return ++static_cast<TStopper *>(User)->Reports >= 2 ? 0 : 1; }
    };
    for (const bool Selected : {false, true})
        for (auto [Name, Dialog, Value] : {std::tuple{"TFilterSolarize", "TFormFilterSolarize", 60}, std::tuple{"TGaussianFilterAction", "TFormGaussianFilter", 2},
                                           std::tuple{"TFilterSharpen", "TFormFilterSharpen", 50}, std::tuple{"TFilterMosaic", "TFormFilterMosaic", 4},
                                           std::tuple{"TFilterHSL", "TFormHSL", 50}}) {
            // Large enough that every filter reports progress more than once.
            TBitmapObject *Layer = AddPatternedLayer(0, 0, 400, 300);
            const QByteArray Before = Pixels(Layer->LeadBitmap);
            if (Selected)
                Doc.Selection->SetRegion(TRegion::FromRect(QRect(30, 20, 300, 250)));
            // Taken inside the dialog, before it answers. Cancel restores the layer as well, so a
            // comparison made only afterwards could not tell which of the two put it back.
            QByteArray AfterStop;
            TStopper Stopper;
            // Value is copied by name because a structured binding cannot be captured by reference
            // in C++17. The other captures may be references, since the dialog runs within this
            // round.
            RegisterFilterDialog(Dialog, [&, Value = Value](TFilterPreview &Preview, const QString &) {
                {
                    // The callback is in force for this one run only; the block ends before the
                    // pixels are read.
                    const LStatusCallbackScope Stopping(&TStopper::Callback, &Stopper);
                    Preview.Run(Value);
                }
                AfterStop = Pixels(Layer->LeadBitmap);
                return mrCancel;
            });
            auto Command = Make(Name);
            EXPECT_FALSE(RunCommand(*Command)) << Name;
            // Proves that the stop really happened. With a single report the filter would have run
            // to its end, and the comparison would say nothing about stopping.
            EXPECT_GE(Stopper.Reports, 2) << Name;
            // Compared inside EXPECT_TRUE so that a failure does not print the 480000 bytes of
            // each picture.
            EXPECT_TRUE(AfterStop == Before) << Name << (Selected ? " with a selection" : "");
            EXPECT_TRUE(Pixels(Layer->LeadBitmap) == Before) << Name;
            Doc.Selection->SetRegion(std::nullopt);
        }
}

TEST_F(FilterActions, SlowPreviewsShowAReducedRunFirst)
{
    TBitmapObject *Layer = AddPatternedLayer();
    LBitmap Original;
    LCopyBitmap(Original, Layer->LeadBitmap);
    std::vector<QByteArray> Shown;
    // Takes the place of the fixture's refresh function for this test and records the layer at
    // each refresh, which shows what the user would have seen and in what order.
    const TFilterPreviewServicesScope Showing{{[&](TConnectorObject &) {
        Shown.push_back(Pixels(Layer->LeadBitmap));
        Doc.Apply();
    }, {}}};
    // Copied by value, since the function returns a reference to the limit that is changed below.
    const int Limit = TFilterPreview::ReducedPreviewAfterMs();
    // The limit is shared by all previews, so it has to be put back on every way out, including an
    // early return from a failed ASSERT.
    const auto RestoreLimit = qScopeGuard([Limit] { TFilterPreview::ReducedPreviewAfterMs() = Limit; });
    TFilterPreview::ReducedPreviewAfterMs() = -1;   // every full run counts as slow
    FakeDialog("TFormFilterAverage", {{5, 0, 0}, {9, 0, 0}}, mrOk);
    auto Command = Make("TFilterAverage");
    ASSERT_TRUE(RunCommand(*Command));
    // The first change runs in full; the second shows the reduced run, then the full one.
    ASSERT_EQ(Shown.size(), 3u);
    LBitmap Reference;
    LCopyBitmap(Reference, Original);
    LAverageFilterBitmap(Reference, 9);
    EXPECT_EQ(Shown[2], Pixels(Reference));
    // The reduced run is only an approximation. If it equalled the full result, the test could not
    // tell that it was shown.
    EXPECT_NE(Shown[1], Shown[2]);
    // OK keeps the full run on the original pixels, neither the reduced picture nor a second
    // filtering on top of size 5.
    EXPECT_EQ(Pixels(Layer->LeadBitmap), Pixels(Reference));
}
