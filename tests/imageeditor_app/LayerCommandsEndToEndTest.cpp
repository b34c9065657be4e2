// Layer commands, a layer rotation, a merge and an image rotation through the editor's own
// actions, from an opened picture file to the pixels of the file it saves.
#include "imageeditor/app/FormMain.h"
#include "imageeditor/app/ImageDocument.h"
#include "imageeditor/app/EditorCommands.h"
#include "imageeditor/app/ImageForm.h"
#include "imageeditor/app/LayerBar.h"
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreTypes.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/FileCommands.h"
#include "imageeditor/core/SelectionObject.h"
#include "platform/rt/DialogService.h"
#include "tests/common/TestSupport.h"
#include "tests/imageeditor_app/EditorTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The picture-open dialog answering with one file.
struct TChosenFile : TOpenPictureChooser {
    QString File;
    bool Execute(const QString &, QString &FileName) override
    {
        FileName = File;
        return true;
    }
};

// A 60 x 40 picture of one green opened in the editor.
void OpenGreenPicture(TEditorSession &Session)
{
    QImage Picture(60, 40, QImage::Format_RGB32);
    Picture.fill(qRgb(0, 160, 0));
    ASSERT_NO_FATAL_FAILURE(Session.Open(Picture));
}

// Redo brings back the red layer of identifier ID and the width given, over the picture's centre
// in the window; undone again, the picture's one layer is left.
// Runs the menu entry that adds a layer above the picture, then undoes it; the added layer's
// identifier, which a redo must give back.
void AddLayerThenUndo(TEditorSession &Session, const char *Action, int &ID)
{
    TFormMain &Main = Session.Main();
    TFormImage &Form = Session.Form();
    Main.Action(QString::fromLatin1(Action))->trigger();
    ASSERT_EQ(Form.Layers.size(), 2u);
    ID = Form.Layers[1]->ID;
    Main.Action("ActionUndoStep")->trigger();
    ASSERT_EQ(Form.Layers.size(), 1u);
}

void RedoBringsBackTheRedLayer(TEditorSession &Session, int ID, int Width)
{
    TFormMain &Main = Session.Main();
    TFormImage &Form = Session.Form();
    Main.Action("ActionRedoStep")->trigger();
    ASSERT_EQ(Form.Layers.size(), 2u);
    EXPECT_EQ(Form.Layers[1]->ID, ID);
    EXPECT_EQ(RectWidth(Form.Layers[1]->Rect), Width);
    QApplication::processEvents();
    const QPoint Centre = Form.View.ScreenRect.topLeft() + QPoint(30, 20);
    EXPECT_EQ(Form.viewport()->grab().toImage().pixel(Centre) & 0xFFFFFFu, 0xC81414u);
    Main.Action("ActionUndoStep")->trigger();
    ASSERT_EQ(Form.Layers.size(), 1u);
}

} // namespace

TEST(LayerCommandsEndToEnd, DuplicateTurnMergeAndRotateReachTheSavedFile)
{
    TEditorSession Session;
    QImage Picture(60, 40, QImage::Format_RGB32);
    Picture.fill(qRgb(0, 160, 0));
    for (int Y = 5; Y < 15; ++Y)
        for (int X = 10; X < 20; ++X)
            Picture.setPixel(X, Y, qRgb(255, 0, 0));
    ASSERT_NO_FATAL_FAILURE(Session.Open(Picture));
    TFormMain &Main = Session.Main();
    TFormImage &Form = Session.Form();

    for (const char *Action : {"ActionDuplicateLayer", "ActionRot180", "ActionMergeLayers"}) {
        ASSERT_TRUE(Main.Action(Action)->isEnabled()) << Action;
        Main.Action(Action)->trigger();
    }
    ASSERT_EQ(Form.Layers.size(), 1u);
    // The opaque duplicate turned half round covers the picture: the block at the opposite corner.
    QApplication::processEvents();
    const QPoint Origin = Form.View.ScreenRect.topLeft();
    const QImage Shown = Form.viewport()->grab().toImage();
    EXPECT_EQ(Shown.pixel(Origin + QPoint(45, 30)) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(Shown.pixel(Origin + QPoint(12, 7)) & 0xFFFFFFu, 0x00A000u);

    Main.Action("ActionNewLayer")->trigger();
    ASSERT_EQ(Form.Layers.size(), 2u);
    Main.Action("ActionDeleteLayer")->trigger();
    ASSERT_EQ(Form.Layers.size(), 1u);
    Main.Action("ActionImageRot90")->trigger();
    EXPECT_EQ(Form.View.ImageRect.size(), QSize(40, 60));
    EXPECT_TRUE(Main.Action("ActionUndoStep")->isEnabled());

    Session.Dialogs.QueueAnswer(IDYES);
    Main.close();
    const QImage Saved(Session.Temp.File("card.png"));
    ASSERT_EQ(Saved.size(), QSize(40, 60));
    // (x, y) turned clockwise in a 60 x 40 picture lands on (39 - y, x).
    EXPECT_EQ(Saved.pixel(39 - 30, 45) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(Saved.pixel(39 - 7, 12) & 0xFFFFFFu, 0x00A000u);
}

// A layer chosen from the Layer menu's list is the one the layer bar names and whose Visible box
// it shows, so the box hides the layer it names.
TEST(LayerCommandsEndToEnd, LayerChosenFromTheMenuIsTheOneTheLayerBarShows)
{
    TEditorSession Session;
    ASSERT_NO_FATAL_FAILURE(OpenGreenPicture(Session));
    TFormMain &Main = Session.Main();
    TFormImage &Form = Session.Form();
    Main.Action("ActionNewLayer")->trigger();
    ASSERT_EQ(Form.Layers.size(), 2u);
    TLayerBar *Bar = Main.Commands().LayerBar();
    Bar->Visible()->click();
    ASSERT_FALSE(Form.Layers[1]->Visible);
    ASSERT_EQ(Bar->Combo()->currentText(), Form.Layers[1]->Name);

    QMenu *LayerMenu = Main.findChild<QMenu *>("PopupMenuLayer");
    ASSERT_NE(LayerMenu, nullptr);
    QAction *BackgroundItem = LayerMenu->findChild<QAction *>("LayerList0");
    ASSERT_NE(BackgroundItem, nullptr);
    BackgroundItem->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Bar->Combo()->currentText(), Form.Layers[0]->Name);
    EXPECT_TRUE(Bar->Visible()->isChecked());
    Bar->Visible()->click();
    EXPECT_FALSE(Form.Layers[0]->Visible);
    EXPECT_FALSE(Bar->Visible()->isChecked());

    // Undo of the choice names the layer chosen before again.
    Bar->Visible()->click();
    Main.Action("ActionUndoStep")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Bar->Combo()->currentText(), Form.Layers[1]->Name);
    EXPECT_FALSE(Bar->Visible()->isChecked());
}

// The selection tool's first shape, the shipped rectangle, dragged over the picture selects the
// rectangle; Layer via Copy then makes a layer of that part alone.
TEST(LayerCommandsEndToEnd, DraggedRectangleSelectionFeedsLayerViaCopy)
{
    TEditorSession Session;
    QImage Picture(200, 150, QImage::Format_RGB32);
    Picture.fill(qRgb(0, 160, 0));
    ASSERT_NO_FATAL_FAILURE(Session.Open(Picture));
    TFormMain &Main = Session.Main();
    TFormImage &Form = Session.Form();
    Main.Action("ActionSelect")->trigger();
    QApplication::processEvents();
    const QPoint Origin = Form.View.ScreenRect.topLeft();
    UserDrag(Form.viewport(), Origin + QPoint(20, 30), Origin + QPoint(120, 90));
    QApplication::processEvents();
    ASSERT_FALSE(Form.Selection->IsEmpty);
    EXPECT_TRUE(Form.Selection->IsSelected(70, 60));
    EXPECT_FALSE(Form.Selection->IsSelected(150, 60));
    EXPECT_FALSE(Form.Selection->IsSelected(70, 120));

    ASSERT_TRUE(Main.Action("ActionLayerviaCopy")->isEnabled());
    Main.Action("ActionLayerviaCopy")->trigger();
    ASSERT_EQ(Form.Layers.size(), 2u);
    // The shipped rectangle leaves a margin of 2 in its 100 x 100 metafile on each side.
    const QRect Copied = Form.Layers[1]->Rect;
    EXPECT_NEAR(RectWidth(Copied), 97, 2);
    EXPECT_NEAR(RectHeight(Copied), 58, 2);
}

// A picture put on the clipboard while the editor is open (by another program, or here by the
// test) enables Paste at once, not only after the next step; taken off again, it disables it.
TEST(LayerCommandsEndToEnd, PasteFollowsTheClipboard)
{
    TEditorSession Session;
    QClipboard *Clipboard = QGuiApplication::clipboard();
    Clipboard->clear();
    ASSERT_NO_FATAL_FAILURE(OpenGreenPicture(Session));
    TFormMain &Main = Session.Main();
    ASSERT_FALSE(Main.Action("ActionPaste")->isEnabled());
    QImage Copied(8, 6, QImage::Format_ARGB32);
    Copied.fill(qRgb(200, 20, 20));
    Clipboard->setImage(Copied);
    QApplication::processEvents();
    EXPECT_TRUE(Main.Action("ActionPaste")->isEnabled());
    Main.Action("ActionPaste")->trigger();
    EXPECT_EQ(Session.Form().Layers.size(), 2u);
    Clipboard->clear();
    QApplication::processEvents();
    EXPECT_FALSE(Main.Action("ActionPaste")->isEnabled());
}

// Redo of Paste brings back the picture that was pasted, whatever the clipboard holds by then.
TEST(LayerCommandsEndToEnd, RedoOfPasteBringsBackThePastedPicture)
{
    TEditorSession Session;
    ASSERT_NO_FATAL_FAILURE(OpenGreenPicture(Session));
    TFormMain &Main = Session.Main();
    QClipboard *Clipboard = QGuiApplication::clipboard();
    QImage Copied(8, 6, QImage::Format_ARGB32);
    Copied.fill(qRgb(200, 20, 20));
    Clipboard->setImage(Copied);
    QApplication::processEvents();
    int PastedID = 0;
    ASSERT_NO_FATAL_FAILURE(AddLayerThenUndo(Session, "ActionPaste", PastedID));

    for (const bool Empty : {true, false}) {
        SCOPED_TRACE(Empty ? "clipboard empty" : "another picture on the clipboard");
        if (Empty) {
            Clipboard->clear();
        } else {
            QImage Other(20, 10, QImage::Format_ARGB32);
            Other.fill(qRgb(10, 10, 250));
            Clipboard->setImage(Other);
        }
        QApplication::processEvents();
        ASSERT_TRUE(Main.Action("ActionRedoStep")->isEnabled());
        ASSERT_NO_FATAL_FAILURE(RedoBringsBackTheRedLayer(Session, PastedID, 8));
    }
    Clipboard->clear();
}

// Redo of Load from File brings back the layer that was loaded, whether the file has been
// changed or removed since.
TEST(LayerCommandsEndToEnd, RedoOfLoadFromFileBringsBackTheLoadedLayer)
{
    TEditorSession Session;
    ASSERT_NO_FATAL_FAILURE(OpenGreenPicture(Session));
    const QString LayerFile = Session.Temp.File("layer.png");
    QImage Loaded(60, 40, QImage::Format_RGB32);
    Loaded.fill(qRgb(200, 20, 20));
    ASSERT_TRUE(Loaded.save(LayerFile));
    // The picture-open dialog answers with the layer file.
    TChosenFile Chooser;
    Chooser.File = LayerFile;
    TOpenPictureChooserScope ChooserScope(Chooser);
    int LoadedID = 0;
    ASSERT_NO_FATAL_FAILURE(AddLayerThenUndo(Session, "ActionLoadLayer", LoadedID));

    for (const bool Removed : {false, true}) {
        SCOPED_TRACE(Removed ? "file removed" : "file changed");
        if (Removed) {
            ASSERT_TRUE(QFile::remove(LayerFile));
        } else {
            QImage Other(20, 10, QImage::Format_RGB32);
            Other.fill(qRgb(10, 10, 250));
            ASSERT_TRUE(Other.save(LayerFile));
        }
        ASSERT_NO_FATAL_FAILURE(RedoBringsBackTheRedLayer(Session, LoadedID, 60));
    }
}

// A layer file that cannot be read is named in the message, not the picture being edited.
TEST(LayerCommandsEndToEnd, LoadFromFileNamesTheFileItCannotRead)
{
    TEditorSession Session;
    ASSERT_NO_FATAL_FAILURE(OpenGreenPicture(Session));
    TFormMain &Main = Session.Main();
    const QString LayerFile = Session.Temp.File("damaged.png");
    QFile Damaged(LayerFile);
    ASSERT_TRUE(Damaged.open(QIODevice::WriteOnly));
    Damaged.write("not a picture at all");
    Damaged.close();
    TChosenFile Chooser;
    Chooser.File = LayerFile;
    TOpenPictureChooserScope ChooserScope(Chooser);
    Session.Dialogs.QueueAnswer(IDOK);
    Main.Action("ActionLoadLayer")->trigger();
    ASSERT_FALSE(Session.Dialogs.Questions().empty());
    const QString Said = Session.Dialogs.Questions().back().Text;
    EXPECT_TRUE(Said.contains("damaged.png")) << Said.toStdString();
    EXPECT_FALSE(Said.contains("card.png")) << Said.toStdString();
    EXPECT_EQ(Session.Form().Layers.size(), 1u);
}

// A locked file that Save As or the layer's Save to File cannot write is named in the message,
// not the picture being edited.
TEST(LayerCommandsEndToEnd, SavingOverALockedFileNamesThatFile)
{
    // Save As keeps the name it chose; put back even when an assertion ends the test early.
    const auto KeepLastSaveName = qScopeGuard([Last = CoreGlobals().LastSaveFileName] { CoreGlobals().LastSaveFileName = Last; });
    for (const char *Action : {"FileSaveAs1", "ActionSaveLayer"}) {
        TEditorSession Session;
        ASSERT_NO_FATAL_FAILURE(OpenGreenPicture(Session));
        const QString Locked = Session.Temp.File("locked.png");
        ASSERT_TRUE(Session.Temp.Write("locked.png", "kept"));
        ASSERT_TRUE(QFile::setPermissions(Locked, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        Session.Dialogs.QueueSaveFile(Locked);
        Session.Dialogs.QueueAnswer(IDOK);
        Session.Main().Action(QString::fromLatin1(Action))->trigger();
        ASSERT_FALSE(Session.Dialogs.Questions().empty()) << Action;
        const QString Said = Session.Dialogs.Questions().back().Text;
        EXPECT_TRUE(Said.contains("locked.png")) << Action << ": " << Said.toStdString();
        EXPECT_FALSE(Said.contains("card.png")) << Action << ": " << Said.toStdString();
        QFile Kept(Locked);
        ASSERT_TRUE(Kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(Kept.readAll(), "kept") << Action;
        QFile::setPermissions(Locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}
