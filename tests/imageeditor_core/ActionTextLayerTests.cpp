/*
 * Checks that text layers pass through undo and saving by way of replaceable service functions.
 * Fake services are installed for the length of a test, so cloning, restoring and rendering a text
 * layer need no real text engine. One test renames a layer and undoes it; the other saves it as a
 * picture and as a layered file, then reads both back.
 */
#include "ActionTestDocument.h"

#include "imageeditor/core/FileCommands.h"
#include "imageeditor/core/LayeredSave.h"
#include "imageeditor/core/TextDrawObject.h"
#include "platform/imaging/ImageCodecs.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// Stand-ins for the text layer unit: a text layer is its name, rendered as a 3 x 2 picture.
TTextLayerServices FakeTextServices()
{
    TTextLayerServices S;
    S.Clone = [](const TDrawObject &From) {
        auto Copy = std::make_unique<TTextDrawObject>();
        Copy->ID = From.ID;
        Copy->Name = From.Name;
        Copy->Rect = From.Rect;
        return std::unique_ptr<TDrawObject>(std::move(Copy));
    };
    // Leaves the ID alone, so a restored layer keeps its own identity; Clone above does copy it,
    // which lets the record name its layer.
    S.AssignFrom = [](TDrawObject &To, const TDrawObject &From) {
        To.Name = From.Name;
        To.Rect = From.Rect;
    };
    S.RenderToBitmap = [](const TDrawObject &, LBitmap &Out) { return CreateBitmap32(Out, 3, 2, 0xFF0000FF); };
    return S;
}

// Must be declared before the document in a test: locals are destroyed in reverse order, so the
// services then outlast the layers.
struct TFakeTextServices {
    TTextLayerServicesScope Installed{FakeTextServices()};
};

TTextDrawObject *AddTextLayer(TTestDocument &Doc, const QString &Name)
{
    auto Text = std::make_unique<TTextDrawObject>();
    Text->Name = Name;
    Text->Rect = QRect(5, 4, 3, 2);
    // Taken before the move. It stays valid when the vector grows, since only the owning pointers
    // are relocated, not the layers.
    TTextDrawObject *Added = Text.get();
    Doc.Layers.push_back(std::move(Text));
    Doc.C.LayerIndex = int(Doc.Layers.size()) - 1;
    Doc.Sync();
    return Added;
}

class TRename : public TNonMouseAction {
public:
    using TNonMouseAction::TNonMouseAction;
    QString ClassName() const override { return QStringLiteral("TRename"); }
    bool Execute() override
    {
        // Leaves Changes untouched, so the repaint flag seen at the end of the undo test does not
        // come from here.
        Connector->CurrentLayer()->Name = QStringLiteral("changed");
        return true;
    }
};

} // namespace

TEST(ActionTextLayer, SnapshotAndUndoThroughTheTextLayerUnit)
{
    TFakeTextServices Services;
    TTestDocument Doc;
    Doc.AddLayer(clWhite32);
    TTextDrawObject *Text = AddTextLayer(Doc, "Hello");
    TRename Action(Doc.C);
    Action.PrepareUndo();
    ASSERT_TRUE(Action.UndoRec.TextClone);
    EXPECT_EQ(Action.UndoRec.LayerName, "Hello");
    EXPECT_EQ(Action.UndoRec.LayerID, Text->ID);
    Action.Execute();
    Action.Undo();
    EXPECT_EQ(Text->Name, "Hello");
    EXPECT_EQ(Doc.C.Changes, chRepaint);
}

TEST(ActionTextLayer, SavedAsPixelsAndStaysAText)
{
    TFakeTextServices Services;
    TTestDocument Doc(12, 8);
    Doc.AddLayer(clWhite32);
    TTextDrawObject *Text = AddTextLayer(Doc, "Caption");

    TLayerSaveAction Save(Doc.C);
    Save.FileName = Doc.Temp.File("text.png");
    ASSERT_TRUE(Save.Execute());
    LBitmap Read;
    ASSERT_EQ(LLoadBitmap(Save.FileName, Read, 32), LSuccess);
    // The document is 12 pixels wide, but the saved picture is 3: only the current layer is
    // written, at its rendered size.
    EXPECT_EQ(Read.Width, 3);
    EXPECT_EQ(TTestDocument::PixelAt(Read, 1, 1), 0xFF0000FFu);
    // Rendering for the file must not replace the layer in the document by a bitmap.
    EXPECT_EQ(Doc.Layers[1].get(), Text);
    EXPECT_EQ(Text->Kind, 1);

    // Skipping leaves the test at this point, after the checks that need no outside program.
    if (QStandardPaths::findExecutable("identify").isEmpty())
        GTEST_SKIP() << "ImageMagick is not installed";
    const QString Psd = Doc.Temp.File("text.psd");
    ASSERT_EQ(SaveComposite(Psd, Doc.C), LSuccess);
    QProcess P;
    P.start("identify", {"-format", "%[label]|%w|%h|%X|%Y\n", Psd});
    ASSERT_TRUE(P.waitForFinished(60000));
    const QStringList Frames = QString::fromUtf8(P.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // ImageMagick lists the merged picture of a PSD first, so two layers give three frames and the
    // text layer is the last. Its size and its +5+4 offset come from the layer's Rect.
    ASSERT_EQ(Frames.size(), 3);
    EXPECT_EQ(Frames[2], "Caption|3|2|+5|+4");
}
