// The layer commands, the flips and rotations and the merges on a small document, run as the
// command runner runs them: a fresh instance, its undo data, Execute, the change application.
#include "imageeditor/core/FileCommands.h"
#include "imageeditor/core/LayerTransforms.h"
#include "imageeditor/core/TextDrawObject.h"
#include "tests/imageeditor_core/ActionTestDocument.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Drives editing commands by name against an in-memory document and checks layers, pixels,
// selection, status and current index after each step. Run creates and executes a command, Finish
// passes its change flags on to the document, and a successful undoable command moves into
// History, where Undo and Redo reach it. Tests share Doc and set LayerIndex directly, followed by
// Sync, before running a command that depends on the current layer. A few tests call PrepareUndo,
// Execute and Undo themselves, because they load recorded strings first or look at the view before
// the document is refreshed.
class LayerCommands : public ::testing::Test {
protected:
    void SetUp() override { RegisterCoreActionClasses(); }

    // Runs a command as the runner does; the command is kept for undo and redo.
    bool Run(const QString &Name, int *Status = nullptr)
    {
        auto Object = ActionClasses().Create(Name, Doc.C);
        EXPECT_NE(Object, nullptr) << Name.toStdString();
        auto *Command = dynamic_cast<TNonMouseAction *>(Object.get());
        // A refused command leaves its code in Status, so it is reset here; otherwise the test on
        // scOk below would stop the next command before Execute.
        Doc.C.Status = scOk;
        Command->PrepareUndo();
        // PrepareUndo can refuse too: if it changes Status, the short circuit skips Execute and
        // the run counts as failed.
        const bool Ok = Doc.C.Status == scOk && Command->Execute();
        if (Status)
            *Status = Doc.C.Status;
        // Runs after a refusal as well, so flags set before the command gave up are still handled.
        // Status was copied out before this point.
        Finish();
        if (Ok && Command->CanUndo) {
            // Command points at the object that Object owns. Ownership is released before History
            // takes the same pointer, otherwise both would delete it. A command that failed or has
            // CanUndo false stays with Object and is destroyed on return.
            Object.release();
            History.emplace_back(Command);
        }
        return Ok;
    }
    // Reverts the newest step but leaves it in History so that Redo can find it. Two calls in a
    // row would therefore undo the same step twice, not walk further back.
    void Undo()
    {
        History.back()->Undo();
        Finish();
    }
    void Redo()
    {
        History.back()->Redo();
        Finish();
    }
    // What the document window does with the change set.
    void Finish()
    {
        // The rectangle must reach the current layer before Apply. With LayerIndex at -1 there is
        // no current layer, hence the second condition.
        if ((Doc.C.Changes & chLayerRect) && Doc.C.CurrentLayer())
            Doc.C.CurrentLayer()->Rect = Doc.C.LayerRect;
        Doc.Apply();
    }
    int Count() const { return int(Doc.Layers.size()); }
    TDrawObject &Layer(int I) { return *Doc.Layers[size_t(I)]; }
    void SelectRect(const QRect &R) { Doc.Selection->SetRegion(TRegion::FromRect(R)); }

    // Declared before History so that it is destroyed after it: the stored commands were created
    // on Doc.C and go first.
    TTestDocument Doc{40, 30};
    std::vector<std::unique_ptr<TNonMouseAction>> History;
};

} // namespace

// An index of -1 stands for no current layer, both at the start and after the undo. The redo has
// to bring back the same ID, not just an equal layer, because other steps may refer to it.
TEST_F(LayerCommands, NewLayerOnAnEmptyDocumentAndItsUndoAndRedo)
{
    ASSERT_EQ(Doc.C.LayerIndex, -1);
    ASSERT_TRUE(Run("TLayerNewAction"));
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(Doc.C.LayerIndex, 0);
    EXPECT_EQ(Layer(0).Rect, QRect(0, 0, 40, 30));
    EXPECT_EQ(Layer(0).Name, "Layer 0");
    EXPECT_EQ(TTestDocument::PixelAt(Doc.BitmapLayer(0)->LeadBitmap, 5, 5), clEmpty32);
    EXPECT_FALSE(Doc.C.Modified);
    const int ID = Layer(0).ID;
    Undo();
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(Doc.C.LayerIndex, -1);
    Redo();
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(Layer(0).ID, ID);
}

TEST_F(LayerCommands, DeleteTheOnlyAndTheBottomLayerAndUndoPutsItBackAsItWas)
{
    Doc.AddLayer(0xFF0000FF);
    ASSERT_TRUE(Run("TLayerDeleteAction"));
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(Doc.C.LayerIndex, -1);
    // Since the refused run adds nothing to History, the Undo that follows still reaches the first
    // deletion.
    EXPECT_FALSE(Run("TLayerDeleteAction"));   // nothing left: no step
    Undo();
    ASSERT_EQ(Count(), 1);

    // Middle is kept as a pointer to prove that deleting and restoring the layer below leaves this
    // object in place instead of recreating it.
    TBitmapObject *Middle = Doc.AddLayer(0xFF00FF00);
    Doc.AddLayer(0xFFFF0000);
    TDrawObject &Bottom = Layer(0);
    Bottom.Name = "Paper";
    // 40 % survives the conversion to a byte: 40 * 255 / 100 = 102, and 102 * 100 / 255 = 40. A
    // value such as 50 would read back as 49.
    Bottom.SetOpacity(40);
    Bottom.Visible = false;
    // Copied out because the reference must not be used once its layer is deleted. The restored
    // layer is looked up by index and compared by ID and properties.
    const int BottomID = Bottom.ID;
    Doc.C.LayerIndex = 0;
    Doc.Sync();
    ASSERT_TRUE(Run("TLayerDeleteAction"));
    EXPECT_EQ(Count(), 2);
    // The index stays 0 but now means the former middle layer, which moved down one place.
    EXPECT_EQ(Doc.C.LayerIndex, 0);
    EXPECT_EQ(&Layer(0), Middle);
    Undo();
    ASSERT_EQ(Count(), 3);
    EXPECT_EQ(Layer(0).ID, BottomID);
    EXPECT_EQ(Layer(0).Name, "Paper");
    EXPECT_EQ(Layer(0).GetOpacity(), 40);
    EXPECT_FALSE(Layer(0).Visible);
    EXPECT_EQ(TTestDocument::PixelAt(Doc.BitmapLayer(0)->LeadBitmap, 3, 3), 0xFF0000FFu);
    EXPECT_EQ(&Layer(1), Middle);
}

TEST_F(LayerCommands, ArrangeMovesAtTheEnds)
{
    // One step forward at the top and one step backward at the bottom are refused, while bringing
    // the top layer to the front still runs and makes a step although nothing moves. Sending layer
    // 2 of 0, 1, 2 to the back gives 2, 0, 1, so the moved layer is found at index 0.
    struct TCase {
        const char *Command;
        int Current;
        bool Runs;
        int NewIndex;
    } Cases[] = {
        {"TLayerBringForwardAction", 2, false, 2}, {"TLayerSendBackwardAction", 0, false, 0},
        {"TLayerBringToFrontAction", 2, true, 2},  {"TLayerSendBackAction", 2, true, 0},
        {"TLayerBringToFrontAction", 0, true, 2},  {"TLayerBringForwardAction", 0, true, 1},
    };
    for (int I = 0; I < 3; ++I)
        Doc.AddLayer(0xFF000000u | uint32_t(I));
    for (const TCase &T : Cases) {
        // The order is recorded anew for each case. Every case that runs is undone at its end, so
        // all of them start from the same three layers.
        std::vector<int> Before;
        for (int I = 0; I < 3; ++I)
            Before.push_back(Layer(I).ID);
        Doc.C.LayerIndex = T.Current;
        Doc.Sync();
        const int Moved = Layer(T.Current).ID;
        const size_t Steps = History.size();
        EXPECT_EQ(Run(T.Command), T.Runs) << T.Command;
        EXPECT_EQ(History.size(), Steps + (T.Runs ? 1 : 0));
        EXPECT_EQ(Doc.C.LayerIndex, T.NewIndex) << T.Command;
        EXPECT_EQ(Layer(T.NewIndex).ID, Moved) << T.Command;
        if (T.Runs) {
            Undo();
            // Compares the whole order, since a faulty undo could put the moved layer right and
            // still leave its neighbours swapped.
            for (int I = 0; I < 3; ++I)
                EXPECT_EQ(Layer(I).ID, Before[size_t(I)]) << T.Command;
            EXPECT_EQ(Doc.C.LayerIndex, T.Current);
        }
    }
}

TEST_F(LayerCommands, CopyWithAndWithoutASelection)
{
    TBitmapObject *L = Doc.AddLayer(clEmpty32);
    for (int Y = 10; Y < 20; ++Y)
        for (int X = 5; X < 15; ++X)
            TTestDocument::SetPixelAt(L->LeadBitmap, X, Y, 0xFF112233u);
    ASSERT_TRUE(Run("TCopyToClipboardAction"));
    EXPECT_TRUE(History.empty());   // never in the history
    QImage Copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(Copied.size(), QSize(40, 30));   // transparent pixels included
    // The selection covers x 0 to 9 and y 0 to 14, the painted block x 5 to 14 and y 10 to 19.
    // They share x 5 to 9 and y 10 to 14, which is the 5 by 5 picture expected below.
    SelectRect(QRect(0, 0, 10, 15));
    ASSERT_TRUE(Run("TCopyToClipboardAction"));
    Copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(Copied.size(), QSize(5, 5));   // the trimmed selected part
    EXPECT_EQ(Copied.pixel(0, 0), 0xFF112233u);
    int Status = 0;
    SelectRect(QRect(30, 0, 5, 5));   // only empty pixels there
    EXPECT_FALSE(Run("TCopyToClipboardAction", &Status));
    EXPECT_EQ(Status, scNoIntersect);
}

// The source covers x 10 to 29 and the selection x 0 to 14, so the cut takes x 10 to 14 and y 0 to
// 9. Pixels are read in layer coordinates: column 0 is document x 10 and gets cleared, column 5 is
// x 15 and must stay.
TEST_F(LayerCommands, LayerViaCutKeepsOpacityClearsTheSourceAndUndoes)
{
    TBitmapObject *Source = Doc.AddLayer(0xFF336699, 10, 0, 20, 20);
    Source->SetOpacity(60);
    Source->Visible = true;
    Doc.Sync();
    SelectRect(QRect(0, 0, 15, 10));
    ASSERT_TRUE(Run("TLayerViaCutAction"));
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(Doc.C.LayerIndex, 1);
    EXPECT_EQ(Layer(1).Rect, QRect(10, 0, 5, 10));
    EXPECT_EQ(Layer(1).GetOpacity(), 60);
    EXPECT_TRUE(Doc.Selection->IsEmpty);
    EXPECT_EQ(TTestDocument::PixelAt(Source->LeadBitmap, 0, 0), clEmpty32);
    EXPECT_EQ(TTestDocument::PixelAt(Source->LeadBitmap, 5, 0), 0xFF336699u);
    const int NewID = Layer(1).ID;
    Undo();
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(TTestDocument::PixelAt(Source->LeadBitmap, 0, 0), 0xFF336699u);
    // The cut emptied the selection, so its undo has to restore that along with the pixels.
    EXPECT_FALSE(Doc.Selection->IsEmpty);
    Redo();
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(Layer(1).ID, NewID);

    int Status = 0;
    // The redo left the new layer current. The source is chosen again, and its rows end at y 19,
    // so a selection starting at y 25 misses it.
    Doc.C.LayerIndex = 0;
    Doc.Sync();
    SelectRect(QRect(0, 25, 5, 5));   // outside the layer
    EXPECT_FALSE(Run("TLayerViaCopyAction", &Status));
    EXPECT_EQ(Status, scNoIntersect);
    EXPECT_EQ(Count(), 2);
}

// Each command adds a layer and makes it current, so its ID can be read through LayerIndex. The
// last Undo in the loop removes the layer again, which gives the next command the same single
// source and leaves a count of 1 at the end.
TEST_F(LayerCommands, RedoGivesTheRecreatedLayerItsFirstIdentifier)
{
    Doc.AddLayer(0xFF808080);
    for (const char *Command : {"TLayerNewAction", "TLayerDuplicateAction", "TLayerViaCopyAction", "TLayerViaCutAction"}) {
        SelectRect(QRect(2, 2, 6, 6));
        Doc.C.LayerIndex = 0;
        Doc.Sync();
        ASSERT_TRUE(Run(Command)) << Command;
        const int ID = Layer(Doc.C.LayerIndex).ID;
        Undo();
        Redo();
        EXPECT_EQ(Layer(Doc.C.LayerIndex).ID, ID) << Command;
        Undo();
    }
    EXPECT_EQ(Count(), 1);
}

TEST_F(LayerCommands, APlayedLayerViaCutStepMakesAndUndoesItsOwnLayer)
{
    Doc.AddLayer(0xFF808080);
    SelectRect(QRect(2, 2, 6, 6));
    auto Object = ActionClasses().Create("TLayerViaCutAction", Doc.C);
    // Loads the step as if read from a recording, which Run can't do because it creates its own
    // instance. The recorded ID belongs to a layer of another session.
    Object->LoadFromStrings({"ActionType=1", "ActionName=TLayerViaCutAction", "NewLayerID=12345"});
    auto *Step = dynamic_cast<TNonMouseAction *>(Object.get());
    Step->PrepareUndo();
    ASSERT_TRUE(Step->Execute());
    Finish();
    ASSERT_EQ(Count(), 2);
    // A first Execute has to give the layer a new ID and remember that one. If Undo searched for
    // 12345 it would find nothing to remove.
    EXPECT_NE(Layer(1).ID, 12345);
    Step->Undo();
    Finish();
    EXPECT_EQ(Count(), 1);
}

TEST_F(LayerCommands, ViewCurrentAndItsUndoByIdentifier)
{
    for (int I = 0; I < 3; ++I)
        Doc.AddLayer(0xFF000000u);
    // One layer is hidden beforehand so that the undo must restore each layer's own state; simply
    // showing every layer would fail the check on layer 0.
    Layer(0).Visible = false;
    Doc.C.LayerIndex = 1;
    Doc.Sync();
    ASSERT_TRUE(Run("TLayerViewCurrentAction"));
    EXPECT_FALSE(Layer(0).Visible);
    EXPECT_TRUE(Layer(1).Visible);
    EXPECT_FALSE(Layer(2).Visible);
    Undo();
    EXPECT_FALSE(Layer(0).Visible);
    EXPECT_TRUE(Layer(2).Visible);
    ASSERT_TRUE(Run("TLayerViewInvertAction"));
    EXPECT_TRUE(Layer(0).Visible);
    EXPECT_FALSE(Layer(1).Visible);
}

TEST_F(LayerCommands, PasteCentresThePictureAndRefusesOneBeyondTheSizeBounds)
{
    Doc.AddLayer(0xFF000000u);
    QImage Picture(10, 6, QImage::Format_RGB32);
    Picture.fill(qRgb(1, 2, 3));
    QGuiApplication::clipboard()->setImage(Picture);
    ASSERT_TRUE(Run("TLayerPasteClipboardAction"));
    ASSERT_EQ(Count(), 2);
    // Centred on the 40 by 30 canvas: (40 - 10) / 2 = 15 and (30 - 6) / 2 = 12.
    EXPECT_EQ(Layer(1).Rect, QRect(15, 12, 10, 6));
    EXPECT_EQ(TTestDocument::PixelAt(Doc.BitmapLayer(1)->LeadBitmap, 0, 0), 0xFF010203u);
    Undo();
    EXPECT_EQ(Count(), 1);

    // One pixel over the limit in width alone is enough. The pixels are never filled, as only the
    // size matters here.
    QGuiApplication::clipboard()->setImage(QImage(LMaxDimension + 1, 1, QImage::Format_RGB32));
    int Status = 0;
    EXPECT_FALSE(Run("TLayerPasteClipboardAction", &Status));
    EXPECT_EQ(Status, scClipboardFailed);
    EXPECT_EQ(Count(), 1);
}

// ---------------------------------------------------------------------------------------------
// Flips and rotations

TEST_F(LayerCommands, LayerRotate90AboutItsCentreAndBack)
{
    Doc.AddLayer(0xFF00FF00, 0, 0, 100, 40);
    ASSERT_TRUE(Run("TLayerRotate90"));
    // A 100 by 40 layer has its centre at 50, 20. Turned, it is 40 by 100, so it starts at 50 - 20
    // = 30 and 20 - 50 = -30. RectOf takes inclusive edges, and a negative top is allowed.
    EXPECT_EQ(Layer(0).Rect, RectOf(30, -30, 69, 69));
    Undo();
    EXPECT_EQ(Layer(0).Rect, RectOf(0, 0, 99, 39));
    // Four turns keep the centre.
    for (int I = 0; I < 4; ++I)
        ASSERT_TRUE(Run("TLayerRotate90"));
    EXPECT_EQ(Layer(0).Rect, RectOf(0, 0, 99, 39));
}

// With a width of 1 and three rows, the marked pixel goes from row 0 to row 2 and back. L remains
// usable because the flip works on the same layer object, and each flip is a step of its own.
TEST_F(LayerCommands, LayerFlipsMirrorAndBitmapsOnePixelWideToo)
{
    TBitmapObject *L = Doc.AddLayer(0xFF000000u, 0, 0, 1, 3);
    TTestDocument::SetPixelAt(L->LeadBitmap, 0, 0, 0xFFFF0000u);
    ASSERT_TRUE(Run("TLayerFlipVertAction"));
    EXPECT_EQ(TTestDocument::PixelAt(L->LeadBitmap, 0, 2), 0xFFFF0000u);
    ASSERT_TRUE(Run("TLayerFlipVertAction"));
    EXPECT_EQ(TTestDocument::PixelAt(L->LeadBitmap, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(History.size(), 2u);
}

// The sizes passed are those after the turn: first the layer's, then the document's. From an 800
// by 600 document, 90 degrees gives x = 600 - 20 - 50 = 530 and y = 10; 180 gives 800 - 10 - 100 =
// 690 and 600 - 20 - 50 = 530; 270 gives x = 20 and y = 800 - 10 - 100 = 690.
TEST(LayerTransforms, PlaceRotatedLayer)
{
    const QRect Layer(10, 20, 100, 50);
    EXPECT_EQ(PlaceRotatedLayer(Layer, 90, 50, 100, 600, 800).topLeft(), QPoint(530, 10));
    EXPECT_EQ(PlaceRotatedLayer(Layer, 180, 100, 50, 800, 600).topLeft(), QPoint(690, 530));
    EXPECT_EQ(PlaceRotatedLayer(Layer, 270, 50, 100, 600, 800).topLeft(), QPoint(20, 690));
}

TEST(LayerTransforms, ImageRotationsAndFlipOfAnEightHundredWideDocument)
{
    // Needed here because these tests don't use the fixture whose SetUp registers the classes.
    RegisterCoreActionClasses();
    struct TCase {
        const char *Command;
        QSize Document;
        QRect Expected;
    } Cases[] = {
        {"TImageRotate90", {600, 800}, QRect(530, 10, 50, 100)},
        {"TImageRotate180", {800, 600}, QRect(690, 530, 100, 50)},
        {"TImageFlipHorizAction", {800, 600}, QRect(690, 20, 100, 50)},
    };
    for (const TCase &T : Cases) {
        // A new document for each case, with one layer filling the canvas and a small one off
        // centre. The first must follow the new canvas size, the second shows where the command
        // places a layer.
        TTestDocument Doc(800, 600);
        Doc.AddLayer(0xFF000000u, 0, 0, 800, 600);
        Doc.AddLayer(0xFFFF0000u, 10, 20, 100, 50);
        auto Command = ActionClasses().Create(T.Command, Doc.C);
        auto *Step = dynamic_cast<TNonMouseAction *>(Command.get());
        Step->PrepareUndo();
        ASSERT_TRUE(Step->Execute()) << T.Command;
        EXPECT_EQ(Doc.C.View.ImageRect.size(), T.Document) << T.Command;
        EXPECT_EQ(Doc.Layers[1]->Rect, T.Expected) << T.Command;
        EXPECT_EQ(Doc.Layers[0]->Rect.size(), T.Document) << T.Command;
        Step->Undo();
        EXPECT_EQ(Doc.Layers[1]->Rect, QRect(10, 20, 100, 50)) << T.Command;
        EXPECT_EQ(Doc.C.View.ImageRect.size(), QSize(800, 600)) << T.Command;
    }
}

// Execute itself refuses, with no undo data prepared. The text layer is added without setting
// LayerIndex to it, as an image flip concerns all layers.
TEST(LayerTransforms, AnImageFlipWithATextLayerIsRefused)
{
    RegisterCoreActionClasses();
    TTestDocument Doc(20, 10);
    Doc.AddLayer(0xFF000000u);
    Doc.Layers.push_back(std::make_unique<TTextDrawObject>());
    auto Command = ActionClasses().Create("TImageFlipVertAction", Doc.C);
    EXPECT_FALSE(dynamic_cast<TNonMouseAction &>(*Command).Execute());
    EXPECT_EQ(Doc.C.Status, scNeedRasterize);
}

// ---------------------------------------------------------------------------------------------
// Merge and flatten

TEST_F(LayerCommands, MergeDownBakesTheOpacitiesAndUndoBringsBothBack)
{
    Doc.AddLayer(0xFF0000FFu);   // opaque blue
    Layer(0).Name = "Bottom";
    TBitmapObject *Top = Doc.AddLayer(0xFFFF0000u);   // red at 50 %
    Top->SetOpacity(50);
    // Taken before the merge, after which Top must not be used any more.
    const int TopID = Top->ID;
    ASSERT_TRUE(Run("TLayerMergeDown"));
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(Layer(0).Name, "Bottom");
    // The result is at 100 % because both opacities are already in its pixels. The 50 % top has
    // byte 127, so red is 255 * 127 / 255 = 127 and blue keeps the remaining 128.
    EXPECT_EQ(Layer(0).GetOpacity(), 100);
    const TColor32 P = TTestDocument::PixelAt(Doc.BitmapLayer(0)->LeadBitmap, 3, 3);
    EXPECT_EQ(P >> 24, 255u);
    EXPECT_NEAR(int(RedComponent(P)), 127, 1);
    EXPECT_NEAR(int(BlueComponent(P)), 128, 1);
    Undo();
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(Layer(1).ID, TopID);
    // The byte is compared, since GetOpacity would report 49 for the 50 % that was set.
    EXPECT_EQ(Layer(1).Opacity, 127);
    EXPECT_EQ(TTestDocument::PixelAt(Doc.BitmapLayer(0)->LeadBitmap, 3, 3), 0xFF0000FFu);
    EXPECT_EQ(Doc.C.LayerIndex, 1);

    // Onto a lower layer at 50 %: shown at 100 % it looks as the two did.
    Layer(0).SetOpacity(50);
    Layer(1).SetOpacity(100);
    Doc.Sync();
    ASSERT_TRUE(Run("TLayerMergeDown"));
    EXPECT_EQ(Layer(0).GetOpacity(), 100);
    EXPECT_EQ(TTestDocument::PixelAt(Doc.BitmapLayer(0)->LeadBitmap, 3, 3), 0xFFFF0000u);
}

// The hidden layer lies between two visible ones. Merging the visible layers puts the result below
// it at index 0, while flattening drops it, so only the undo data can bring back its name and its
// hidden state.
TEST_F(LayerCommands, MergeVisibleKeepsAHiddenLayerAndFlattenRemovesIt)
{
    Doc.AddLayer(0xFF000010u);
    Doc.AddLayer(0xFF000020u);
    Layer(1).Visible = false;
    Layer(1).Name = "Hidden";
    Doc.AddLayer(0xFF000030u);
    ASSERT_TRUE(Run("TLayerMergeVisible"));
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(Layer(1).Name, "Hidden");
    Undo();
    ASSERT_EQ(Count(), 3);
    ASSERT_TRUE(Run("TFlattenImage"));
    ASSERT_EQ(Count(), 1);
    Undo();
    ASSERT_EQ(Count(), 3);
    EXPECT_EQ(Layer(1).Name, "Hidden");
    EXPECT_FALSE(Layer(1).Visible);   // back as it was
}

TEST_F(LayerCommands, MergeTrimsToTheContentAndAnEmptyResultIsACanvasLayer)
{
    TBitmapObject *A = Doc.AddLayer(clEmpty32);
    for (int Y = 5; Y < 15; ++Y)
        for (int X = 20; X < 30; ++X)
            TTestDocument::SetPixelAt(A->LeadBitmap, X, Y, 0xFF00FF00u);
    Doc.AddLayer(clEmpty32);
    ASSERT_TRUE(Run("TLayerMergeVisible"));
    // Only x 20 to 29 and y 5 to 14 hold visible pixels, so the merged layer shrinks to that
    // block.
    EXPECT_EQ(Layer(0).Rect, QRect(20, 5, 10, 10));
    Undo();
    Doc.AddLayer(clEmpty32);
    // The third layer is merged onto the second, both empty. There is no content to trim to, so
    // the result takes the full canvas instead of an empty rectangle.
    Doc.C.LayerIndex = 2;
    Doc.Sync();
    Layer(0).Visible = false;
    ASSERT_TRUE(Run("TLayerMergeDown"));
    EXPECT_EQ(Layer(1).Rect, QRect(0, 0, 40, 30));
    EXPECT_EQ(TTestDocument::PixelAt(Doc.BitmapLayer(1)->LeadBitmap, 0, 0), clEmpty32);
}

// ---------------------------------------------------------------------------------------------
// Text layers

namespace {
// Adds a text layer and makes it current. Text is set before BuildRegion, which lays it out. The
// returned pointer doesn't own the layer and is valid only while that layer stays in the document.
TTextDrawObject *AddText(TTestDocument &Doc, const QString &Text, int X, int Y)
{
    auto L = std::make_unique<TTextDrawObject>();
    L->Text = Text;
    L->BuildRegion(X, Y, false);
    L->IsNew = false;
    L->Name = "Words";
    // The raw pointer is taken before the move, which leaves L empty.
    TTextDrawObject *Added = L.get();
    Doc.Layers.push_back(std::move(L));
    Doc.C.LayerIndex = int(Doc.Layers.size()) - 1;
    Doc.Sync();
    return Added;
}
} // namespace

TEST_F(LayerCommands, TextLayersTurnWithTheLayerAndImageRotationsAndRasterizeUndoes)
{
    // Named so that it lives to the end of the test; an unnamed temporary would end on this line,
    // before any command ran.
    const TTextLayerServicesScope TextLayers(TextDrawObjectServices());
    Doc.AddLayer(0xFF000000u);
    TTextDrawObject *Text = AddText(Doc, "Hello", 5, 5);
    ASSERT_TRUE(Run("TLayerRotate90"));
    EXPECT_FLOAT_EQ(Text->Angle, -90);
    Undo();
    EXPECT_FLOAT_EQ(Text->Angle, 0);

    // Straight on the command: the test document puts its own size back after every step.
    const QRect Start = Text->Rect;
    auto Turn = ActionClasses().Create("TImageRotate90", Doc.C);
    auto &Step = dynamic_cast<TNonMouseAction &>(*Turn);
    Step.PrepareUndo();
    ASSERT_TRUE(Step.Execute());
    EXPECT_FLOAT_EQ(Text->Angle, -90);
    // The old canvas is 30 high, so the new left edge is 30 less the old top and the turned width,
    // the rule PlaceRotatedLayer follows for 90 degrees. The old left edge becomes the new top.
    EXPECT_EQ(Text->Rect.left(), 30 - Start.top() - Text->Rect.width());
    EXPECT_EQ(Text->Rect.top(), Start.left());
    Step.Undo();
    EXPECT_FLOAT_EQ(Text->Angle, 0);
    EXPECT_EQ(Text->Rect.left(), Start.left());
    Finish();

    // Rasterize puts a bitmap layer of the text's name in its place; undo brings the text back.
    const int TextID = Text->ID;
    ASSERT_TRUE(Run("TLayerRasterizeAction"));
    ASSERT_EQ(Layer(1).Kind, 0);
    EXPECT_EQ(Layer(1).Name, "Words");
    Undo();
    // The text layer is reached through the document again, as the earlier pointer may not outlive
    // the rasterizing.
    ASSERT_EQ(Layer(1).Kind, 1);
    EXPECT_EQ(Layer(1).ID, TextID);
    EXPECT_EQ(static_cast<TTextDrawObject &>(Layer(1)).Text, "Hello");
}

// The hidden bitmap layer can't be the target, so the text at index 1 becomes a bitmap and takes
// in the one above. Undo must return two separate text layers, not one bitmap.
TEST_F(LayerCommands, WithoutAVisibleBitmapLayerTheLowestVisibleTextLayerTakesTheMerge)
{
    Doc.AddLayer(0xFF000000u);
    Layer(0).Visible = false;
    AddText(Doc, "One", 2, 2);
    AddText(Doc, "Two", 2, 15);
    ASSERT_TRUE(Run("TFlattenImage"));
    ASSERT_EQ(Count(), 2);   // the hidden layer below the target stays
    EXPECT_EQ(Layer(1).Kind, 0);
    EXPECT_EQ(Layer(1).Name, "Words");
    Undo();
    ASSERT_EQ(Count(), 3);
    EXPECT_EQ(Layer(1).Kind, 1);
    EXPECT_EQ(Layer(2).Kind, 1);
}
