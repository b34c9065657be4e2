/*
 * Drives the text tool as a user would and checks the layers, history entries and script steps
 * that result. A click opens the parameter dialog, which the fixture answers from its own fields
 * while keeping a copy of what the tool offered. The tool then adds or changes a text layer in the
 * shared document. Tests that need history take a copy of the finished tool and undo, redo or save
 * that copy, so later clicks with the same tool leave it alone.
 */
#include "ActionTestDocument.h"

#include "imageeditor/core/TextDrawObject.h"
#include "imageeditor/core/TextParamRecord.h"
#include "imageeditor/core/TextToBitmap.h"
#include "imageeditor/core/tools/TextObject.h"
#include "platform/rt/IniFile.h"

#include <gtest/gtest.h>

namespace {

// The text parameters dialog answered by the test: it types Text and confirms, or cancels.
class TTextToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTextLayerClasses();
        // The record is stored before the answers are written into it, so Shown holds what the
        // tool offered, even for a cancelled dialog. Returning 2 cancels, and returning 1 confirms
        // with the typed values.
        RegisterTextParamDialog(QStringLiteral("TFormTextParam"), [this](TTextParamRecord &R) {
            Shown.push_back(R);
            if (!Confirm)
                return 2;
            R.Text = Typed;
            R.FontSize = Size;
            R.AlignmentIndex = 1;
            return 1;
        });
        Doc.AddLayer(clWhite32);
    }
    // The registered handler captures this fixture, so it has to go before the fixture is
    // destroyed; otherwise a later dialog would call into a dead object.
    void TearDown() override { UnregisterTextParamDialog(QStringLiteral("TFormTextParam")); }

    // A click of the tool at a point of the picture (the view is the picture at scale 1).
    void Click(TTextObject &Tool, int X, int Y)
    {
        Doc.Sync();
        Tool.MouseDown(mbLeft, ssLeft, X, Y, X, Y);
        Tool.MouseUp(mbLeft, 0, X, Y, X, Y);
    }
    // The history entry the document window makes of a finished step.
    std::unique_ptr<TTextObject> Step(TTextObject &Tool)
    {
        // The entry is copied before the document applies its pending changes. The caller owns it,
        // and a call that ignores the result destroys the entry at once, leaving just the effect
        // of Apply.
        auto Copy = std::make_unique<TTextObject>(Doc.C);
        Copy->Assign(Tool);
        Doc.Apply();
        return Copy;
    }
    // Gives null for a layer that is not a text. The index is not checked, so test the layer count
    // first. The document keeps ownership, so the pointer dies with its layer.
    TTextDrawObject *Text(int Index) const { return dynamic_cast<TTextDrawObject *>(Doc.Layers[size_t(Index)].get()); }

    // Declared ahead of Doc so that the text services exist before the document is built and
    // outlast its layers, since members are destroyed in reverse order.
    const TTextLayerServicesScope TextLayers{TextDrawObjectServices()};
    TTestDocument Doc{300, 200};
    QString Typed = QStringLiteral("Hello");
    int Size = 14;
    bool Confirm = true;
    std::vector<TTextParamRecord> Shown;
};

} // namespace

TEST_F(TTextToolTest, ANewTextIsNamedAfterItsText)
{
    const std::pair<QString, QString> Cases[] = {
        {"Twenty-one characters", "Twenty-one"},
        {"   \r\n ", "Layer 2"},
    };
    for (const auto &[Typed0, Name] : Cases) {
        TTestDocument Fresh(300, 200);
        (void)Fresh;
        Typed = Typed0;
        TTextObject Tool(Doc.C);
        // Each case starts again from the single base layer. The second pass would otherwise begin
        // with the first text still present, and the new one would not land at index 1.
        Doc.Layers.resize(1);
        Doc.C.LayerIndex = 0;
        Click(Tool, 20, 30);
        ASSERT_EQ(Doc.Layers.size(), 2u);
        ASSERT_TRUE(Text(1));
        EXPECT_EQ(Text(1)->Name, Name);
        EXPECT_EQ(Doc.C.LayerIndex, 1);
        EXPECT_EQ(Doc.C.Changes, quint64(0x2006));
        EXPECT_EQ(Text(1)->Shape.Corners[0], QPoint(20, 30));
        // The resize option is hidden for a new text and offered when an existing one is edited.
        EXPECT_FALSE(Shown.back().ResizeVisible);
        EXPECT_EQ(Tool.UndoRec.LayerID, Text(1)->ID);
        Doc.Apply();
    }
}

TEST_F(TTextToolTest, CancellingTheDialogChangesNothing)
{
    Confirm = false;
    TTextObject Tool(Doc.C);
    Click(Tool, 20, 30);
    EXPECT_EQ(Doc.Layers.size(), 1u);
    EXPECT_EQ(Doc.C.Changes, 0u);
    EXPECT_FALSE(Tool.UndoRec.TextClone);
    EXPECT_FALSE(Doc.C.Modified);
}

TEST_F(TTextToolTest, UndoAndRedoOfANewTextKeepItsIdentifierWhicheverLayerIsCurrent)
{
    TTextObject Tool(Doc.C);
    Click(Tool, 20, 30);
    const int ID = Text(1)->ID;
    // Taken by value now, because undo removes this layer and redo builds another object.
    const QStringList Keys = Text(1)->KeyLines();
    auto Entry = Step(Tool);
    Doc.AddLayer(clBlack32);   // another layer is current when the step is undone
    Entry->Undo();
    ASSERT_EQ(Doc.Layers.size(), 2u);
    EXPECT_EQ(Doc.C.Changes, quint64(0x2004));
    EXPECT_EQ(Doc.Layers[1]->Kind, 0);
    Doc.Apply();
    Entry->Redo();
    ASSERT_EQ(Doc.Layers.size(), 3u);
    // Looked up by ID because the position after redo may depend on which layer is current.
    const int Index = FindLayerByID(&Doc.Layers, ID);
    ASSERT_GE(Index, 0);
    EXPECT_EQ(Text(Index)->KeyLines(), Keys);
}

TEST_F(TTextToolTest, AClickOnATextEditsTheLowerOfTwo)
{
    TTextObject Tool(Doc.C);
    Typed = "MMMM";
    Click(Tool, 20, 30);
    Step(Tool);
    Typed = "WWWW";
    Doc.C.LayerIndex = 1;
    Click(Tool, 20, 30 + 200);  // off the picture: a second text elsewhere
    Step(Tool);
    // Put the second text over the first.
    Text(2)->Assign(*Text(1), true);
    // The second text now covers the same place, so its own ID and wording are what tell the two
    // apart.
    Text(2)->ID = 99;
    Text(2)->Text = "WWWW";
    Typed = "Edited";
    // A point inside the first glyph.
    int X = -1, Y = -1;
    const std::unique_ptr<TBitmapObject> Pixels = TextToBitmap(*Text(1));
    // Scans row by row for the first pixel whose top byte, the alpha, is 255; both loops stop once
    // X is set. Adding the corner of Rect turns bitmap coordinates into picture coordinates: pixel
    // (3, 5) of a bitmap placed at (20, 30) gives the click point (23, 35).
    for (int PY = 0; PY < Pixels->LeadBitmap.Height && X < 0; ++PY)
        for (int PX = 0; PX < Pixels->LeadBitmap.Width && X < 0; ++PX)
            if ((TTestDocument::PixelAt(Pixels->LeadBitmap, PX, PY) >> 24) == 255) {
                X = Pixels->Rect.left() + PX;
                Y = Pixels->Rect.top() + PY;
            }
    ASSERT_GE(X, 0);
    EXPECT_EQ(Tool.TextLayerAt(X, Y), 1);
    // Forgets the two dialogs that created the texts, so the count below covers the edit alone.
    Shown.clear();
    Click(Tool, X, Y);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Text, "MMMM");
    EXPECT_TRUE(Shown[0].ResizeVisible);
    EXPECT_EQ(Text(1)->Text, "Edited");
    EXPECT_EQ(Text(2)->Text, "WWWW");
    EXPECT_EQ(Tool.Operation, 1);
    auto Entry = Step(Tool);
    EXPECT_EQ(Entry->GetCaption(), "Change Text");
    Entry->Undo();
    EXPECT_EQ(Text(1)->Text, "MMMM");
    Entry->Redo();
    EXPECT_EQ(Text(1)->Text, "Edited");
}

TEST_F(TTextToolTest, AStepWritesTheKeysOfItsOwnLayerAndReplaysThem)
{
    TTextObject Tool(Doc.C);
    Typed = "First";
    Click(Tool, 20, 30);
    auto First = Step(Tool);
    Typed = "Second";
    Click(Tool, 20, 150);
    auto Second = Step(Tool);
    // The second text is current while the first step is written, so keys taken from the current
    // layer would give the name "Second".
    ASSERT_EQ(Doc.C.LayerIndex, 2);

    TIniFile Ini(Doc.Temp.File("steps.act"));
    First->WriteToIni(Ini, "Step1");
    EXPECT_EQ(Ini.ReadString("Step1", "name"), "First");
    EXPECT_EQ(Ini.ReadString("Step1", "m_operation"), "0");
    EXPECT_EQ(Ini.ReadString("Step1", "ActionName"), "TTextObject");

    TTestDocument Replay(300, 200);
    Replay.AddLayer(clWhite32);
    std::unique_ptr<TActionObject> Loaded;
    ASSERT_EQ(LoadScriptStep(Ini, "Step1", Replay.C, Loaded), ssrOk);
    ASSERT_TRUE(Loaded->Execute());
    ASSERT_EQ(Replay.Layers.size(), 2u);
    auto *Made = dynamic_cast<TTextDrawObject *>(Replay.Layers[1].get());
    ASSERT_TRUE(Made);
    EXPECT_EQ(Made->Text, "First");
    EXPECT_EQ(Made->ID, Text(1)->ID);
    // Rendering both texts compares placement and pixels as well as the stored fields.
    const std::unique_ptr<TBitmapObject> A = TextToBitmap(*Made), B = TextToBitmap(*Text(1));
    ASSERT_TRUE(A && B);
    EXPECT_EQ(A->Rect, B->Rect);
    EXPECT_EQ(LToImage(A->LeadBitmap), LToImage(B->LeadBitmap));
}

TEST_F(TTextToolTest, BadStepsFailWithTheLoadersMessageAndHugeTextsWithAStatus)
{
    TIniFile Ini(Doc.Temp.File("bad.act"));
    Ini.WriteString("Step1", "ActionName", "TTextObject");
    Ini.WriteString("Step1", "ActionType", "0");
    Ini.WriteString("Step1", "m_operation", "0");
    Ini.WriteString("Step1", "m_textSize", "abc");
    std::unique_ptr<TActionObject> Loaded;
    QString Detail;
    EXPECT_EQ(LoadScriptStep(Ini, "Step1", Doc.C, Loaded, &Detail), ssrBadValue);
    EXPECT_EQ(Detail, "'abc' is not a valid value for m_textSize");

    // A location beyond the imaging layer's bitmaps replays as status 14.
    Ini.WriteString("Step1", "m_textSize", "14");
    Ini.WriteString("Step1", "m_LocationTopLeft", "0");
    // The cast comes first because shifting a 32-bit 100 by 32 is undefined. The upper half holds
    // 100 and the lower 100000, giving 429496829600. Loading accepts this value; the failure
    // appears only in Execute, which must leave the layer count at one.
    Ini.WriteString("Step1", "m_LocationBottomRight", QString::number((qint64(100) << 32) | 100000));
    ASSERT_EQ(LoadScriptStep(Ini, "Step1", Doc.C, Loaded), ssrOk);
    EXPECT_FALSE(Loaded->Execute());
    EXPECT_EQ(Doc.C.Status, scCantCreateImage);
    EXPECT_EQ(Doc.Layers.size(), 1u);
    Doc.Apply();

    // So does a text of 100,000 characters typed into the dialog.
    Typed = QString(100000, u'x');
    TTextObject Tool(Doc.C);
    Click(Tool, 10, 10);
    EXPECT_EQ(Doc.C.Status, scCantCreateImage);
    EXPECT_EQ(Doc.Layers.size(), 1u);
    // Reports the size of the unwanted layer when the check above has failed.
    if (Doc.Layers.size() > 1)
        ADD_FAILURE() << Text(1)->Rect.width() << "x" << Text(1)->Rect.height();
}
