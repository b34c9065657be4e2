// The undo history: the 91-snapshot limit, undo and a new change, revert, clear, the button
// rules in both modes, and pictures shared with the snapshots and kept on disk while named.
#include "WorkFormTestSupport.h"

#include "foundation/pictures/BitmapSmart.h"

#include <QDir>
#include <QFile>

namespace {

// The tests change the caption of the current frame, take a snapshot after each change and compare
// captions to see which state the document or a snapshot holds. Snapshot 0 is the newest, while
// UndoPosition counts from 1, so position p stands for snapshot p - 1. UndoLastChange moves
// towards older snapshots, and a new change first drops the undone ones. The picture tests add
// files in an edit folder, which must stay as long as a snapshot names them.
constexpr uint32_t RedRef = 0x0000FF;

class WorkFormHistoryTest : public TWorkFormTest {
protected:
    // Changes the current frame to state n (its caption) and takes a snapshot.
    void Change(TWorkForm &doc, int n)
    {
        doc.CurrentWorkFrame()->Caption = QStringLiteral("state %1").arg(n);
        TWorkForm::TakeSnapshot(doc);
    }
    static QString StateOf(const TWorkForm &doc) { return doc.CurrentWorkFrame()->Caption; }
    static QString Snap(const TWorkForm &doc, int i) { return doc.Snapshot(i).Frame(0)->Caption; }

    // The three helpers read the button states last set in the recorded windows, so they show the
    // effect of the latest history command.
    bool Undo() const { return Windows.IsEnabled(TDocumentControl::UndoButton); }
    bool ResetUndo() const { return Windows.IsEnabled(TDocumentControl::ResetUndoButton); }
    bool ResetOper() const { return Windows.IsEnabled(TDocumentControl::ResetOperButton); }
};

TEST_F(WorkFormHistoryTest, AtNinetyOneSnapshotsTheOldestFallsOut)
{
    TWorkForm &doc = Doc();
    doc.CurrentFrame = 0;
    // Of 95 snapshots the first four fall out, so index 90, the last, holds state 95 - 90 = 5.
    for (int n = 1; n <= 95; ++n)
        Change(doc, n);
    EXPECT_EQ(doc.UndoCount, 91);
    EXPECT_EQ(doc.UndoPosition, 1);
    EXPECT_EQ(Snap(doc, 0), "state 95");
    EXPECT_EQ(Snap(doc, 90), "state 5");
    EXPECT_FALSE(doc.Saved);

    int steps = 0;
    while (TWorkForm::UndoLastChange(doc))
        ++steps;
    // Going from position 1 to 91 takes 90 undos, but the loop counts 89: the undo that reaches
    // the oldest state restores it and returns false, since nothing older is left.
    EXPECT_EQ(steps, 89);
    EXPECT_EQ(StateOf(doc), "state 5");
    EXPECT_EQ(doc.UndoPosition, 91);
}

TEST_F(WorkFormHistoryTest, UndoUndoThenAChangeDropsTheUndoneStates)
{
    TWorkForm &doc = Doc();
    doc.CurrentFrame = 0;
    for (int n = 1; n <= 4; ++n)
        Change(doc, n);
    EXPECT_TRUE(TWorkForm::UndoLastChange(doc));
    EXPECT_EQ(StateOf(doc), "state 3");
    EXPECT_TRUE(TWorkForm::UndoLastChange(doc));
    EXPECT_EQ(StateOf(doc), "state 2");
    EXPECT_EQ(doc.UndoPosition, 3);

    // The history is 4, 3, 2, 1 at position 3. The change drops 4 and 3 and puts 5 before the
    // remaining 2 and 1.
    Change(doc, 5);
    EXPECT_EQ(doc.UndoCount, 3) << "two lower plus one";
    EXPECT_EQ(doc.UndoPosition, 1);
    EXPECT_EQ(QStringList({Snap(doc, 0), Snap(doc, 1), Snap(doc, 2)}), QStringList({"state 5", "state 2", "state 1"}));
    EXPECT_TRUE(TWorkForm::UndoLastChange(doc));
    EXPECT_EQ(StateOf(doc), "state 2") << "back to the state before the new change";
}

TEST_F(WorkFormHistoryTest, ButtonRulesInEditMode)
{
    TWorkForm &doc = Doc();
    doc.CurrentFrame = 0;
    Change(doc, 1);
    EXPECT_FALSE(Undo() || ResetUndo() || ResetOper()) << "one snapshot enables nothing";
    // One older state is enough for UndoButton and ResetUndoButton after a change; ResetOperButton
    // needs a third snapshot.
    Change(doc, 2);
    EXPECT_TRUE(Undo() && ResetUndo());
    EXPECT_FALSE(ResetOper());
    Change(doc, 3);
    EXPECT_TRUE(ResetOper());

    // One older state is left here as well, but after an undo it enables UndoButton alone.
    EXPECT_TRUE(TWorkForm::UndoLastChange(doc));   // pos 2 of 3
    EXPECT_TRUE(Undo());
    EXPECT_FALSE(ResetUndo() || ResetOper()) << "fewer than two older states";
    // False means that no older state remains, not that nothing happened: state 1 is restored by
    // this very call.
    EXPECT_FALSE(TWorkForm::UndoLastChange(doc));   // pos 3 of 3
    EXPECT_FALSE(Undo());
    EXPECT_EQ(StateOf(doc), "state 1");
    EXPECT_FALSE(TWorkForm::UndoLastChange(doc)) << "nothing older";
    EXPECT_EQ(StateOf(doc), "state 1");
    EXPECT_FALSE(Undo());
    EXPECT_EQ(Windows.ToolResets, 3);
}

TEST_F(WorkFormHistoryTest, PlacingModeEnablesOnlyTheResetOfOperations)
{
    TessaroGlobals().PlacingMode = 1;
    TWorkForm &doc = Doc();
    doc.CurrentFrame = 0;
    for (int n = 1; n <= 2; ++n)
        Change(doc, n);
    EXPECT_FALSE(Undo() || ResetUndo() || ResetOper());
    // The third snapshot enables ResetOperButton as in edit mode, while the two undo buttons stay
    // off however many states there are.
    Change(doc, 3);
    EXPECT_FALSE(Undo() || ResetUndo());
    EXPECT_TRUE(ResetOper());
}

TEST_F(WorkFormHistoryTest, RevertAndClear)
{
    TWorkForm &doc = Doc();
    doc.CurrentFrame = 0;
    Change(doc, 1);
    doc.CurrentWorkFrame()->Caption = "unsaved change";
    TWorkForm::RevertAllOperations(doc);
    EXPECT_EQ(StateOf(doc), "state 1") << "one snapshot: it is restored";
    EXPECT_FALSE(Undo() || ResetUndo() || ResetOper());

    for (int n = 2; n <= 5; ++n)
        Change(doc, n);
    // Reverting goes back to the oldest snapshot, not by one step, and leaves it as the single
    // entry.
    TWorkForm::RevertAllOperations(doc);
    EXPECT_EQ(StateOf(doc), "state 1");
    EXPECT_EQ(std::tie(doc.UndoCount, doc.UndoPosition), std::make_tuple(1, 1));
    EXPECT_EQ(Snap(doc, 0), "state 1");
    EXPECT_FALSE(Undo() || ResetUndo() || ResetOper());
    Change(doc, 6);
    // The undo runs before the caption is read, as && evaluates from left to right. It returns
    // false because state 1 is the oldest of the two snapshots.
    EXPECT_TRUE(TWorkForm::UndoLastChange(doc) == false && StateOf(doc) == "state 1");

    Change(doc, 7);
    // Clearing keeps the newest snapshot, state 7, whereas reverting keeps the oldest.
    TWorkForm::ClearUndoHistory(doc);
    EXPECT_EQ(std::tie(doc.UndoCount, doc.UndoPosition), std::make_tuple(1, 1));
    EXPECT_EQ(Snap(doc, 0), "state 7");
    EXPECT_FALSE(Undo() || ResetUndo() || ResetOper());
}

TEST_F(WorkFormHistoryTest, SnapshotsShareDecodedPicturesAndKeepTheirFiles)
{
    const QString work = Folder.Path() + "work/";
    QDir().mkpath(work + "edit");
    const QString edited = work + "edit/photo.png";
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(edited));

    TWorkForm &doc = Doc();
    doc.CurrentFrame = 0;
    auto *image = static_cast<TQvImageObject *>(AddRect(*doc.Frame(0), okImage, 10, 10, 49, 29, RedRef));
    image->SetPictureFile(edited, true);
    // Without this check the comparison of the two rasters below would also pass if both were
    // null.
    ASSERT_TRUE(image->Info.Raster);
    Change(doc, 1);
    Change(doc, 2);
    const auto *kept = static_cast<const TQvImageObject *>(doc.Snapshot(0).Frame(0)->Object(0));
    EXPECT_EQ(kept->Info.Raster, image->Info.Raster) << "the snapshot shares the decoded picture";
    EXPECT_TRUE(IsPictureFileHeld(edited));

    // A turn of the document's picture copies it first: the snapshot keeps the picture as it was.
    image->RotateImage(90, 0);
    EXPECT_EQ(image->Info.Raster->GetWidth(), 20);
    EXPECT_EQ(kept->Info.Raster->GetWidth(), 40);

    // Releasing edited pictures keeps a file that a snapshot names.
    doc.CurrentWorkFrame()->ReleaseEditedImages();
    EXPECT_TRUE(QFile::exists(edited));
    EXPECT_TRUE(QFile::exists(work + "photo.png"));
    // The document's object now names the copy beside the edit folder, while the snapshot still
    // names the file within it.
    EXPECT_EQ(static_cast<TQvImageObject *>(doc.Frame(0)->Object(0))->GetPictureFile(), work + "photo.png");

    // The undo brings the picture back without reading a file.
    QFile::remove(edited);
    // Two snapshots, so the first undo already reaches the oldest and returns false. With the
    // edited file deleted, the picture can come only from the snapshot, unturned and 40 wide.
    EXPECT_TRUE(TWorkForm::UndoLastChange(doc) == false);
    // The object is fetched from the frame again, so the check does not depend on the earlier
    // pointer outliving the undo.
    const auto *restored = static_cast<const TQvImageObject *>(doc.Frame(0)->Object(0));
    EXPECT_EQ(restored->GetPictureFile(), edited);
    ASSERT_TRUE(restored->Info.Raster);
    EXPECT_EQ(restored->Info.Raster->GetWidth(), 40);

    // Clearing the document empties the history too, which ends the hold on the file.
    doc.ClearDocument(true, false);
    EXPECT_FALSE(IsPictureFileHeld(edited)) << "an emptied history holds nothing";
}

}   // namespace

// Two files lie in the edit folder: held.png, which the first snapshot names, and loose.png, which
// no object or snapshot names. Releasing must delete the second and keep the first, although the
// current frame shows a picture from elsewhere.
TEST_F(WorkFormHistoryTest, ReleasingEditedPicturesKeepsTheEditFilesThatSnapshotsHold)
{
    const QString work = Folder.Path() + "work/";
    QDir().mkpath(work + "edit");
    const QString edited = work + "edit/held.png";
    const QString loose = work + "edit/loose.png";
    QImage picture(12, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(edited));
    ASSERT_TRUE(picture.save(loose));

    TWorkForm &doc = Doc();
    doc.CurrentFrame = 0;
    auto *image = static_cast<TQvImageObject *>(AddRect(*doc.Frame(0), okImage, 10, 10, 49, 29, RedRef));
    image->SetPictureFile(edited, true);
    Change(doc, 1);
    // The frame now shows another picture: none of its objects lies in the edit folder, but the
    // snapshot still names the edited file.
    image->SetPictureFile(Picture("own.png", picture), true);
    Change(doc, 2);
    ASSERT_TRUE(IsPictureFileHeld(edited));

    doc.CurrentWorkFrame()->ReleaseEditedImages();
    EXPECT_TRUE(QFile::exists(edited)) << "an undo must find the picture it brings back";
    EXPECT_FALSE(QFile::exists(loose));

    doc.ClearDocument(true, false);
    // The same call as before now removes held.png and the folder, because the snapshot that named
    // the file is gone. The frame is asked for again after the document was cleared.
    static_cast<TWorkFrame *>(doc.Frame(0))->ReleaseEditedImages();
    EXPECT_FALSE(QDir(work + "edit").exists()) << "once nothing holds it the folder goes";
}
