/*
 * Checks actions in two roles: as script steps stored in INI sections, and as history entries that
 * hold a layer's earlier state. The small classes at the top supply just enough of a filter, a
 * command and a tool to drive the shared machinery. Each test builds its own TTestDocument, whose
 * context object Doc.C carries the Status and Changes values that actions report through. In the
 * undo tests the snapshot comes first, then the change to the pixels, then Undo or Redo; taken
 * later, the snapshot would hold the changed pixels.
 */
#include "ActionTestDocument.h"

#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/filters/FilterCommand.h"
#include "platform/rt/IniFile.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// A command with one published parameter, as a filter has.
class TStepTestFilter : public TNonMouseAction {
public:
    using TNonMouseAction::TNonMouseAction;
    int Size = 4;
    QString FileName; // a text property: never written into scripts
    QString ClassName() const override { return QStringLiteral("TStepTestFilter"); }
    static const TActionProperties &ClassProperties()
    {
        // Built once, on the first call, starting from the parent's table so that inherited keys
        // are written and loaded along with Size.
        static const TActionProperties Table = [] {
            TActionProperties T(&TNonMouseAction::ClassProperties());
            T.Field(QStringLiteral("Size"), &TStepTestFilter::Size);
            T.Add({QStringLiteral("FileName"), pkText, {}, {}});
            return T;
        }();
        return Table;
    }
    const TActionProperties &Properties() const override { return ClassProperties(); }
};

// Fills the current layer with Color: a command that keeps a single snapshot.
class TTestFill : public TNonMouseAction {
public:
    using TNonMouseAction::TNonMouseAction;
    TColor32 Color = 0;
    TSwapType Swap = stGRB;
    QString ClassName() const override { return QStringLiteral("TTestFill"); }
    static const TActionProperties &ClassProperties()
    {
        static const TActionProperties Table = [] {
            TActionProperties T(&TNonMouseAction::ClassProperties());
            // stBBB is the highest value the enumeration accepts: further down, 6 loads as stBBB
            // and 7 is refused.
            T.Field(QStringLiteral("Color"), &TTestFill::Color).Enumeration(QStringLiteral("Swap"), &TTestFill::Swap, stBBB);
            return T;
        }();
        return Table;
    }
    const TActionProperties &Properties() const override { return ClassProperties(); }
    bool Execute() override
    {
        // Takes no snapshot itself, so a caller who wants to undo the fill must call PrepareUndo
        // first. The target is looked up through Connector at this moment, not when the action was
        // created.
        FillBitmapValue(*Connector->LayerBitmap, Color);
        Connector->Changes = chRepaint;
        return true;
    }
};

// A tool whose strokes go into the history as copies.
class TTestTool : public TMouseAction {
public:
    using TMouseAction::TMouseAction;
    int Width = 1;
    QString ClassName() const override { return QStringLiteral("TTestTool"); }
    void Assign(TMouseAction &Source) override
    {
        // The cast is unchecked, so Source must really be a TTestTool. TakeUndoRecord moves the
        // snapshot out of Source, which is why the parameter is not const and why the tool is left
        // without a record afterwards.
        Width = static_cast<TTestTool &>(Source).Width;
        TakeUndoRecord(Source);
    }
};

// The registry takes action classes only; anything else does not even compile.
template <typename T>
concept RegistrableAction = requires(TActionRegistry &R) { R.template Register<T>(QString()); };
// Inside a requires expression an unmet constraint on Register yields false instead of stopping
// the build, so the refusals below can be asserted too.
static_assert(RegistrableAction<TStepTestFilter>);
static_assert(!RegistrableAction<TBitmapObject>);
static_assert(!RegistrableAction<TConnectorObject>);

// Opens its own TIniFile, so it lists what has reached the disk and not what a writer may still
// hold in memory.
QStringList KeysOf(const QString &File, const QString &Section)
{
    TIniFile Ini(File);
    QStringList Keys;
    Ini.ReadSection(Section, Keys);
    return Keys;
}

} // namespace

TEST(ActionScript, StepKeysComeInTheFixedOrder)
{
    TTestDocument Doc;
    TStepTestFilter Action(Doc.C);
    Action.Size = 7;
    Action.FileName = QStringLiteral("/tmp/a.png");
    const QString File = Doc.Temp.File(QStringLiteral("script.act"));
    TIniFile Ini(File);
    Action.WriteToIni(Ini, QStringLiteral("step0"));
    // After the two identifying keys the rest run alphabetically without regard to case, which
    // puts isActionRun between ID and Size. FileName was set above, yet has no key here.
    EXPECT_EQ(KeysOf(File, QStringLiteral("step0")),
              QStringList({"ActionType", "ActionName", "CanAction", "CanUndo", "ID", "isActionRun", "Size", "State",
                           "Tag"}));
    TIniFile Read(File);
    EXPECT_EQ(Read.ReadString("step0", "ActionType"), "1");
    EXPECT_EQ(Read.ReadString("step0", "ActionName"), "TStepTestFilter");
    EXPECT_EQ(Read.ReadString("step0", "Size"), "7");
    EXPECT_EQ(Read.ReadString("step0", "isActionRun"), "0");
}

TEST(ActionScript, RecordedCopyRunsWithoutAskingAndColoursAreSigned)
{
    TTestDocument Doc;
    Doc.AddLayer(clWhite32);
    TTestFill Action(Doc.C);
    Action.Color = 0xFF102030;
    // Gives Action a record, so that the two AssignParams calls below have something to pass to
    // the copy and back again.
    Action.PrepareUndo();
    TTestFill Copy(Doc.C);
    Copy.AssignParams(Action);
    Action.AssignParams(Copy);
    const QString File = Doc.Temp.File(QStringLiteral("script.act"));
    TIniFile Ini(File);
    Copy.WriteToIni(Ini, QStringLiteral("step1"));
    TIniFile Read(File);
    EXPECT_EQ(Read.ReadString("step1", "isActionRun"), "1");
    // The colour is stored as a signed 32-bit number: 0xFF102030 becomes -15720400. Loading it at
    // the end of the test must give the same 32 bits back as an unsigned colour.
    EXPECT_EQ(Read.ReadString("step1", "Color"), QString::number(qint32(0xFF102030)));
    // The undo record went back to the first instance; the copy holds none.
    EXPECT_TRUE(Action.UndoRec.Bitmap);
    EXPECT_FALSE(Copy.UndoRec.Bitmap);
    EXPECT_TRUE(Action.isActionRun);

    TTestFill Loaded(Doc.C);
    QStringList Lines;
    Read.ReadSectionValues("step1", Lines);
    Loaded.LoadFromStrings(Lines);
    EXPECT_EQ(Loaded.Color, 0xFF102030u);
}

TEST(ActionScript, LoadFromStringsTakesFirstValueIgnoresUnknownAndRefusesMalformed)
{
    TTestDocument Doc;
    TStepTestFilter Action(Doc.C);
    // With Size given twice the first value, 9, wins, and OldKey is passed over without an error.
    // The isActionRun=0 line does not stick either: a loaded step is marked to run without asking.
    Action.LoadFromStrings({"Size=9", "Size=3", "OldKey=5", "ActionName=TStepTestFilter", "isActionRun=0"});
    EXPECT_EQ(Action.Size, 9);
    EXPECT_TRUE(Action.isActionRun);

    // Not a number, empty, too large for 32 bits, and not whole: each must throw and leave Size at
    // its default of 4, so a failed load never half-changes the field.
    for (const QString &Bad : {QStringLiteral("Size=abc"), QStringLiteral("Size="), QStringLiteral("Size=99999999999"),
                               QStringLiteral("Size=1.5")}) {
        TStepTestFilter Other(Doc.C);
        EXPECT_THROW(Other.LoadFromStrings({Bad}), EConvertError) << Bad.toStdString();
        EXPECT_EQ(Other.Size, 4);
    }
    TTestFill Fill(Doc.C);
    EXPECT_THROW(Fill.LoadFromStrings({"Swap=7"}), EConvertError);
    Fill.LoadFromStrings({"Swap=6"});
    EXPECT_EQ(Fill.Swap, stBBB);
}

TEST(ActionScript, LoadScriptStepRefusesWhatIsNotAnAction)
{
    // Declared before the registration and given a name so that it lives to the end of the test;
    // an unnamed temporary would be destroyed at once.
    const TActionRegistry::TScope Kept(ActionClasses());
    RegisterActionClass<TStepTestFilter>(QStringLiteral("TStepTestFilter"));
    TTestDocument Doc;
    const QString File = Doc.Temp.File(QStringLiteral("steps.act"));
    {
        TIniFile Ini(File);
        // Writes are held back until UpdateFile, which must therefore run before the file is
        // opened again for reading.
        Ini.SetAutoFlush(false);
        // A null QString leaves the key out, while "" is empty but not null and writes a key
        // without a value. That difference separates "noname" from "emptyvalue".
        auto Step = [&](const QString &S, const QString &Type, const QString &Name, const QString &Size) {
            if (!Type.isNull())
                Ini.WriteString(S, "ActionType", Type);
            if (!Name.isNull())
                Ini.WriteString(S, "ActionName", Name);
            if (!Size.isNull())
                Ini.WriteString(S, "Size", Size);
        };
        Step("good", "1", "TStepTestFilter", "12");
        Step("unknown", "1", "TFilterNowhere", "1");
        Step("notaction", "1", "TBitmapObject", "1");
        Step("context", "1", "TConnectorObject", "1");
        Step("noname", "1", QString(), "1");
        Step("notype", QString(), "TStepTestFilter", "1");
        // Type 0 is what tool steps carry, so a command stored under it is refused although its
        // class is registered.
        Step("wrongtype", "0", "TStepTestFilter", "1");
        Step("badvalue", "1", "TStepTestFilter", "twelve");
        Step("emptyvalue", "1", "TStepTestFilter", "");
        Ini.UpdateFile();
    }
    TIniFile Ini(File);
    // "missing" is the one section that was never written. The two classes that are not actions
    // give the same result as a name nobody registered.
    struct TCase {
        const char *Section;
        TScriptStepResult Expected;
    } Cases[] = {{"good", ssrOk},           {"unknown", ssrUnknownClass},   {"notaction", ssrUnknownClass},
                 {"context", ssrUnknownClass}, {"noname", ssrNoClassName}, {"notype", ssrBadActionType},
                 {"wrongtype", ssrBadActionType}, {"badvalue", ssrBadValue}, {"emptyvalue", ssrBadValue},
                 {"missing", ssrNoSection}};
    for (const TCase &Case : Cases) {
        // Fresh for each case, so a non-null pointer can only come from this call and not from an
        // earlier success.
        std::unique_ptr<TActionObject> Action;
        QString Detail;
        EXPECT_EQ(LoadScriptStep(Ini, Case.Section, Doc.C, Action, &Detail), Case.Expected) << Case.Section;
        EXPECT_EQ(bool(Action), Case.Expected == ssrOk) << Case.Section;
        if (Case.Expected != ssrOk) {
            EXPECT_FALSE(ScriptStepResultText(Case.Expected, Case.Section, Detail).isEmpty());
        }
    }
    std::unique_ptr<TActionObject> Action;
    ASSERT_EQ(LoadScriptStep(Ini, "good", Doc.C, Action), ssrOk);
    EXPECT_EQ(static_cast<TStepTestFilter &>(*Action).Size, 12);
    EXPECT_TRUE(Action->isActionRun);
    // A name taken by a filter stays the filter's, whatever case it is asked in. The filters
    // are registered here, so that the refusal does not hang on another test having run first.
    RegisterFilterActionClasses();
    EXPECT_FALSE(RegisterActionClass<TStepTestFilter>(QStringLiteral("tfiltermosaic")));
}

TEST(ActionUndo, CommandsOfOneClassKeepTheirOwnSnapshots)
{
    TTestDocument Doc(8, 6);
    TBitmapObject *Layer = Doc.AddLayer(clWhite32);
    // Status is reset first, so that an old failure cannot be taken for one from PrepareUndo. The
    // returned action owns its snapshot and must be kept for as long as the step is to be undone.
    auto Run = [&](TColor32 Color) {
        auto Action = std::make_unique<TTestFill>(Doc.C);
        Action->Color = Color;
        Doc.C.Status = scOk;
        Action->PrepareUndo();
        EXPECT_EQ(Doc.C.Status, scOk);
        EXPECT_TRUE(Action->Execute());
        Doc.Apply();
        return Action;
    };
    auto Red = Run(0xFFFF0000);
    auto Green = Run(0xFF00FF00);
    EXPECT_EQ(TTestDocument::PixelAt(Layer->LeadBitmap, 3, 3), 0xFF00FF00u);
    // Each action holds the pixels from before its own run: Green holds red and Red holds white.
    // They therefore have to be undone newest first and redone oldest first.
    Green->Undo();
    EXPECT_EQ(Doc.C.Changes, chRepaint);
    Doc.Apply();
    EXPECT_EQ(TTestDocument::PixelAt(Layer->LeadBitmap, 3, 3), 0xFFFF0000u);
    Red->Undo();
    Doc.Apply();
    EXPECT_EQ(TTestDocument::PixelAt(Layer->LeadBitmap, 3, 3), clWhite32);
    Red->Redo();
    Green->Redo();
    // No Apply has run since the two redos: the pixels change within the call itself.
    EXPECT_EQ(TTestDocument::PixelAt(Layer->LeadBitmap, 3, 3), 0xFF00FF00u);
    // The same record restores again after a redo.
    Green->Undo();
    EXPECT_EQ(TTestDocument::PixelAt(Layer->LeadBitmap, 3, 3), 0xFFFF0000u);
}

TEST(ActionUndo, SnapshotOfALayerWithoutPixelsFailsWithStatus10)
{
    TTestDocument Doc;
    TBitmapObject *Layer = Doc.AddLayer(clWhite32);
    // The layer stays in the list but has no pixels, so the snapshot has nothing to copy.
    LFreeBitmap(Layer->LeadBitmap);
    TTestFill Action(Doc.C);
    Doc.C.Status = scOk;
    Action.PrepareUndo();
    // The failure is reported through Status, not by an exception, so a caller has to look at it
    // before executing.
    EXPECT_EQ(Doc.C.Status, scCommandUndoFailed);
    EXPECT_FALSE(Action.UndoRec.Bitmap);
    EXPECT_FALSE(StatusMessageText(scCommandUndoFailed, QString()).isEmpty());
}

TEST(ActionUndo, UndoOfADeletedLayerDoesNothing)
{
    TTestDocument Doc;
    Doc.AddLayer(clWhite32);
    TTestFill Action(Doc.C);
    Action.PrepareUndo();
    // Deleted after the snapshot, so the record now refers to a layer that is gone.
    DeleteLayerAt(Doc.C, 0);
    // Clears whatever the deletion reported, so that the zero below speaks for Undo alone.
    Doc.C.Changes = 0;
    Action.Undo();
    EXPECT_EQ(Doc.C.Changes, 0u);
    EXPECT_TRUE(Doc.Layers.empty());
}

TEST(ActionUndo, ToolCopiesTakeTheStrokeSnapshot)
{
    TTestDocument Doc(8, 6);
    TBitmapObject *Layer = Doc.AddLayer(clWhite32);
    TTestTool Tool(Doc.C);
    Tool.Width = 5;
    Tool.SaveUndoState();
    FillBitmapValue(Layer->LeadBitmap, 0xFF0000FF);
    TTestTool Copy(Doc.C);
    // From here on the copy owns the stroke's snapshot and is the one that can undo it; the tool
    // is free for its next stroke.
    Copy.Assign(Tool);
    EXPECT_EQ(Copy.Width, 5);
    EXPECT_FALSE(Tool.UndoRec.Bitmap);
    Copy.Undo();
    EXPECT_EQ(TTestDocument::PixelAt(Layer->LeadBitmap, 0, 0), clWhite32);
    EXPECT_EQ(Copy.Tag, 0);
}

TEST(ActionUndo, MultiLayerSnapshotsRestoreEveryListedLayer)
{
    TTestDocument Doc(6, 6);
    TBitmapObject *A = Doc.AddLayer(0xFF111111);
    TBitmapObject *B = Doc.AddLayer(0xFF222222, 2, 2, 3, 3);
    TBitmapObject *Untouched = Doc.AddLayer(0xFF333333);
    TaUndoRec Recs;
    SnapshotLayers(Doc.C, Recs, {0, 1});
    ASSERT_EQ(Recs.size(), 2u);
    EXPECT_EQ(Recs[1].LayerIndex, 1);
    FillBitmapValue(A->LeadBitmap, 0);
    FillBitmapValue(B->LeadBitmap, 0);
    // Moves the layer as well, to show that a restore brings back the position and not just the
    // pixels.
    B->Rect = QRect(0, 0, 3, 3);
    // This layer is not in the snapshot list, so its cleared pixels must survive the restore.
    FillBitmapValue(Untouched->LeadBitmap, 0);
    RestoreLayers(Doc.C, Recs);
    EXPECT_EQ(TTestDocument::PixelAt(A->LeadBitmap, 1, 1), 0xFF111111u);
    EXPECT_EQ(TTestDocument::PixelAt(B->LeadBitmap, 1, 1), 0xFF222222u);
    EXPECT_EQ(B->Rect, QRect(2, 2, 3, 3));
    EXPECT_EQ(TTestDocument::PixelAt(Untouched->LeadBitmap, 1, 1), 0u);
    // Copied by value, because FreeUndoRecords empties Recs and a reference into it would dangle.
    const QString Reserved = Recs[0].TempFile;
    ASSERT_FALSE(Reserved.isEmpty());
    // Creates the file under the reserved name; the temporary QFile closes it at the end of the
    // statement. Without it the check that freeing the records deletes the file would prove
    // nothing.
    QFile(Reserved).open(QIODevice::WriteOnly);
    FreeUndoRecords(Recs);
    EXPECT_FALSE(QFile::exists(Reserved));
    EXPECT_TRUE(Recs.empty());
}

TEST(ActionUndo, FindLayerByIdSearchesBothWays)
{
    TTestDocument Doc;
    const int Id = Doc.AddLayer(clWhite32)->ID;
    Doc.AddLayer(clWhite32);
    EXPECT_EQ(FindLayerByID(&Doc.Layers, Id), 0);
    // Searching from the other end changes the order of the search, not the numbering: the index
    // still counts from the start of the list.
    EXPECT_EQ(FindLayerByIDFromBottom(&Doc.Layers, Id), 0);
    EXPECT_EQ(FindLayerByID(&Doc.Layers, -77), -1);
    EXPECT_EQ(FindLayerByID(nullptr, Id), -1);
}
