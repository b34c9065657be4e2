/*
 * Runs the file open and save actions on a test document, with the picture chooser, the document
 * window and the dialogs replaced by fakes. TInstalled puts those fakes in place for one test and
 * must exist before an action runs. An action takes its file name from its own field or asks a
 * fake for it, and then reports through the shared context: Changes, Status and Modified.
 * Doc.Apply between actions takes up the change flags, so that those of one action do not show in
 * the next. Pictures go through the real codecs, so results are checked in the files too.
 */
#include "ActionTestDocument.h"

#include "imageeditor/core/FileCommands.h"
#include "imageeditor/core/LayeredSave.h"
#include "platform/imaging/ImageCodecs.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/IniFile.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Answers with a fixed name and records what it was asked. On Cancel the caller's FileName is left
// untouched.
class TFakeChooser : public TOpenPictureChooser {
public:
    QString Answer; // empty: Cancel
    QString LastFilter;
    int Calls = 0;
    bool Execute(const QString &Filter, QString &FileName) override
    {
        // Counted before the answer is looked at, so a cancelled call counts too. A count of 0
        // then proves that the chooser was not opened.
        ++Calls;
        LastFilter = Filter;
        if (Answer.isEmpty())
            return false;
        FileName = Answer;
        return true;
    }
};

// Stands in for the document windows: builds the new document from the loaded bitmap.
class TFakeHost : public TDocumentHost {
public:
    // The host owns the document it built, and the next open replaces it. Pointers and references
    // into the earlier one end there.
    std::unique_ptr<TTestDocument> Document;
    quint64 ChangesSeen = 0;
    bool Shown = false;
    void OpenDocumentWindow(TConnectorObject &Context, const QString &, bool Show) override
    {
        // Change flags are copied during the call, because the context may have other values by
        // the time the action returns and the test looks.
        ChangesSeen = Context.Changes;
        Shown = Show;
        Document = std::make_unique<TTestDocument>(Context.LayerWidth, Context.LayerHeight);
        auto Background = std::make_unique<TBitmapObject>();
        // The loaded picture becomes the background, so its rectangle starts at 0,0 in the full
        // loaded size. It is set before the bitmap is taken over from the context.
        Context.LayerRect = QRect(0, 0, Context.LayerWidth, Context.LayerHeight);
        Background->AdoptConnectorBitmap(Context);
        Document->Layers.push_back(std::move(Background));
    }
};

// The order of the members matters. Each fake stands before the scope that refers to it, so it is
// built first and destroyed last. The context keeps a bare pointer to Host, so no action may open
// a document through it after this object is gone.
struct TInstalled {
    TFakeChooser Chooser;
    TFakeHost Host;
    TScriptedDialogService Dialogs;
    TDialogServiceScope Scope{Dialogs};
    TOpenPictureChooserScope ChooserScope{Chooser};
    explicit TInstalled(TConnectorObject &Context) { Context.Documents = &Host; }
    // The save filters are global. Resetting them here keeps the types loaded by one test from
    // reaching the next, even when an assertion ends the test early.
    ~TInstalled() { SaveFilters() = TSaveFilters(); }
};

// The format follows from the last part of the name: "layer.bmp" is saved as bmp. A failed save is
// reported with EXPECT because ASSERT returns without a value and cannot be used in a function
// that returns one.
QString WritePicture(TTestDocument &Doc, const QString &Name, int W, int H, TColor32 Color)
{
    LBitmap B;
    CreateBitmap32(B, W, H, Color);
    const QString File = Doc.Temp.File(Name);
    EXPECT_EQ(LSaveBitmap(File, B, LFormatOfExtension(Name.section(u'.', -1)), 32, 0), LSuccess);
    return File;
}

} // namespace

TEST(FileCmdOpen, OpensANewDocumentOrReportsTheFile)
{
    TTestDocument Doc;
    TInstalled I(Doc.C);
    I.Chooser.Answer = WritePicture(Doc, "p.png", 7, 5, 0xFF336699);
    TFileOpenAction Open(Doc.C);
    // Set to 1 so that the 0 checked after the run must come from Execute.
    Open.isOpenForm = 1;
    ASSERT_TRUE(Open.Execute());
    EXPECT_EQ(I.Chooser.LastFilter, OpenPictureFilter());
    EXPECT_TRUE(OpenPictureFilter().startsWith("All Graphics files (*.*)|*.bmp;"));
    // The flags are compared as a whole, so an extra flag fails as well as a missing one.
    EXPECT_EQ(I.Host.ChangesSeen, chLayerList | chNewDocument);
    EXPECT_TRUE(I.Host.Shown);
    EXPECT_EQ(Open.isOpenForm, 0);
    EXPECT_EQ(Open.FileName, I.Chooser.Answer);
    EXPECT_EQ(Doc.C.FileName, I.Chooser.Answer);
    ASSERT_TRUE(I.Host.Document);
    EXPECT_EQ(I.Host.Document->BitmapLayer(0)->LeadBitmap.Width, 7);
    EXPECT_EQ(TTestDocument::PixelAt(I.Host.Document->BitmapLayer(0)->LeadBitmap, 2, 2), 0xFF336699u);
    EXPECT_EQ(Open.ID, 1104);
    EXPECT_EQ(Open.GetCaption(), "File Open");

    // A redo (or a replayed step with a name) asks nothing.
    I.Chooser.Calls = 0;
    TFileOpenAction Again(Doc.C);
    Again.FileName = I.Chooser.Answer;
    EXPECT_TRUE(Again.Execute());
    EXPECT_EQ(I.Chooser.Calls, 0);

    TFileOpenAction Cancelled(Doc.C);
    I.Chooser.Answer.clear();
    EXPECT_FALSE(Cancelled.Execute());
    // The opens above ran without Doc.Apply, so this also shows that none of their flags are left
    // over after a cancelled one.
    EXPECT_EQ(Doc.C.Changes, 0u);

    // Starts like a PNG but holds no picture data, so the name passes and the loading fails.
    Doc.Temp.Write("broken.png", "\x89PNG not really");
    TFileOpenAction Broken(Doc.C);
    Broken.FileName = Doc.Temp.File("broken.png");
    // Set back first, so that the failure status checked below must come from this run.
    Doc.C.Status = scOk;
    EXPECT_FALSE(Broken.Execute());
    EXPECT_EQ(Doc.C.Status, scLoadFailed);
    // The message takes its file name from the context, so the context must hold the new name even
    // though the load failed.
    EXPECT_TRUE(StatusMessageText(Doc.C.Status, Doc.C.FileName).contains("broken.png"));
}

TEST(FileCmdOpen, LayerOpenAddsAboveTheCurrentLayerAndUndoes)
{
    TTestDocument Doc(20, 20);
    TInstalled I(Doc.C);
    Doc.AddLayer(clWhite32);
    Doc.AddLayer(clBlack32);
    // The lower of two layers is current. The new layer must go to index 1, directly above it, and
    // not to the top of the list at index 2.
    Doc.C.LayerIndex = 0;
    Doc.Sync();
    // Opening a layer must leave the document's name alone, whereas opening a file replaces it.
    // The name is checked again after the run.
    Doc.C.FileName = "/docs/picture.jpg";
    I.Chooser.Answer = WritePicture(Doc, "layer.bmp", 6, 4, 0xFF00AA00);
    auto Open = std::make_unique<TLayerOpenAction>(Doc.C);
    // The undo data is prepared before Execute changes the layer list. Undo below relies on this
    // order to get back to two layers with index 0 current.
    Open->PrepareUndo();
    ASSERT_TRUE(Open->Execute());
    ASSERT_EQ(Doc.Layers.size(), 3u);
    EXPECT_EQ(Doc.C.LayerIndex, 1);
    TDrawObject *Added = Doc.Layers[1].get();
    EXPECT_EQ(Added->Name, "Layer 2");
    EXPECT_EQ(Added->Rect, QRect(0, 0, 6, 4));
    // The undo record names the added layer by its ID.
    EXPECT_EQ(Open->UndoRec.LayerID, Added->ID);
    EXPECT_EQ(Doc.C.Changes, chLayerList | chRepaint);
    EXPECT_TRUE(Doc.C.Modified);
    EXPECT_EQ(Doc.C.FileName, "/docs/picture.jpg");
    // Kept as a number because Undo takes the layer out of the list, and Added must not be used
    // after that.
    const int Id = Added->ID;
    Doc.Apply();

    Open->Undo();
    EXPECT_EQ(Doc.Layers.size(), 2u);
    EXPECT_EQ(Doc.C.LayerIndex, 0);
    Doc.Apply();
    Open->Redo();
    ASSERT_EQ(Doc.Layers.size(), 3u);
    // Redo must bring the layer back under its old ID and not a new one, so that a lookup by that
    // ID still finds it.
    EXPECT_EQ(Doc.Layers[1]->ID, Id);
    EXPECT_EQ(Doc.C.LayerID, Id);
    EXPECT_EQ(FindLayerByID(&Doc.Layers, Id), 1);

    // A file that cannot be read: nothing added, the modified flag back as it was.
    Doc.C.Modified = false;
    TLayerOpenAction Broken(Doc.C);
    Broken.FileName = Doc.Temp.File("absent.png");
    EXPECT_FALSE(Broken.Execute());
    EXPECT_EQ(Doc.C.Status, scLoadFailed);
    EXPECT_FALSE(Doc.C.Modified);
    EXPECT_EQ(Doc.Layers.size(), 3u);
}

TEST(FileCmdSave, SaveAndSaveAndClose)
{
    TTestDocument Doc(10, 8);
    TInstalled I(Doc.C);
    Doc.AddLayer(0xFF445566);
    Doc.C.FileName = Doc.Temp.File("original.png");
    Doc.C.Modified = true;
    const QString Target = Doc.Temp.File("saved.jpg");
    I.Dialogs.QueueSaveFile(Target);
    TFileSaveAction Save(Doc.C);
    // A save writes a file and leaves the layers alone, so it offers no undo.
    EXPECT_FALSE(Save.CanUndo);
    ASSERT_TRUE(Save.Execute());
    EXPECT_EQ(Doc.C.Changes, chResetStroke);
    // A plain save leaves the document marked as modified. Save-and-close below is the one that
    // clears the mark.
    EXPECT_TRUE(Doc.C.Modified);
    EXPECT_EQ(CoreGlobals().LastSaveFileName, Target);
    LBitmap Read;
    ASSERT_EQ(LLoadBitmap(Target, Read, 0), LSuccess);
    // The size is compared but no pixel, since JPEG does not keep colours exactly.
    EXPECT_EQ(Read.Width, 10);
    EXPECT_EQ(Save.GetCaption(), "File Save");
    Doc.Apply();

    // The next dialog proposes the name chosen last.
    const QString Closing = Doc.Temp.File("closing.png");
    I.Dialogs.QueueSaveFile(Closing);
    TFileSaveCloseAction SaveClose(Doc.C);
    ASSERT_TRUE(SaveClose.Execute());
    EXPECT_EQ(I.Dialogs.Questions().back().Kind, TScriptedDialogService::dkSaveFile);
    EXPECT_FALSE(Doc.C.Modified);
    // Closing is asked for through a flag in the context; the action does not close a window
    // itself.
    EXPECT_EQ(Doc.C.Changes, chResetStroke | chCloseDocument);
    Doc.Apply();

    // A failed save-and-close neither closes nor marks the document saved.
    Doc.C.Modified = true;
    Doc.Temp.Write("locked.png", "keep");
    // The name is given, so no dialog opens, and the file can no longer be written. The action has
    // to return false with the read-only status.
    QFile::setPermissions(Doc.Temp.File("locked.png"), QFileDevice::ReadOwner);
    TFileSaveCloseAction Locked(Doc.C);
    Locked.FileName = Doc.Temp.File("locked.png");
    EXPECT_FALSE(Locked.Execute());
    EXPECT_EQ(Doc.C.Status, scWriteReadOnly);
    // Set to true before the run, so it must still be true. If the failed save cleared it, the
    // changes could be lost without a question.
    EXPECT_TRUE(Doc.C.Modified);
    EXPECT_FALSE(Doc.C.Changes & chCloseDocument);

    // Cancel changes nothing.
    Doc.Apply();
    I.Dialogs.QueueCancel(TScriptedDialogService::dkSaveFile);
    TFileSaveAction Cancelled(Doc.C);
    EXPECT_FALSE(Cancelled.Execute());
    EXPECT_EQ(Doc.C.Changes, 0u);
}

TEST(FileCmdSave, LayerSaveWritesTheSelectedPartOnly)
{
    TTestDocument Doc(30, 20);
    TInstalled I(Doc.C);
    // Half transparent, so that the alpha value 0x80 can be checked in the saved file.
    TBitmapObject *Layer = Doc.AddLayer(0x80FF0000);
    // The right and bottom edges are not part of the region: 15 - 5 = 10 columns and 10 - 4 = 6
    // rows are saved.
    Doc.Selection->SetRegion(TRegion::FromRect(5, 4, 15, 10));
    const QString File = Doc.Temp.File("part.png");
    TLayerSaveAction Save(Doc.C);
    Save.FileName = File;
    ASSERT_TRUE(Save.Execute());
    LBitmap Read;
    ASSERT_EQ(LLoadBitmap(File, Read, 0), LSuccess);
    EXPECT_EQ(Read.Width, 10);
    EXPECT_EQ(Read.Height, 6);
    EXPECT_EQ(Read.BitsPerPixel, 32); // the alpha is kept
    EXPECT_EQ(TTestDocument::PixelAt(Read, 0, 0), 0x80FF0000u);
    // The layer list is as before.
    ASSERT_EQ(Doc.Layers.size(), 1u);
    EXPECT_EQ(Doc.C.LayerIndex, 0);
    // The context must point to the layer's own bitmap after the save and not to a cut-out made
    // for the file.
    EXPECT_EQ(Doc.C.LayerBitmap, &Layer->LeadBitmap);
    EXPECT_EQ(Doc.C.LayerID, Layer->ID);

    // Without a selection the whole layer; a JPEG has no alpha.
    Doc.Selection->Clear();
    TLayerSaveAction Jpeg(Doc.C);
    Jpeg.FileName = Doc.Temp.File("whole.jpg");
    ASSERT_TRUE(Jpeg.Execute());
    ASSERT_EQ(LLoadBitmap(Jpeg.FileName, Read, 0), LSuccess);
    EXPECT_EQ(Read.Width, 30);
    // The layer is half transparent, but the file read back must not claim 32 bits.
    EXPECT_NE(Read.BitsPerPixel, 32);
}

TEST(FileCmdSave, SaveDialogFileTypes)
{
    TTestDocument Doc;
    const QString Settings = Doc.Temp.File("gravelin.ini");
    Doc.Temp.Write("gravelin.ini",
                   "[FilterFormats]\nf0=jpg;jpeg;\nf1=\nf2=png;\nf3=bmp;\n[FilterNames]\nn0=JPEG\nn1=None\nn2=PNG\nn3=Bitmap\n");
    TIniFile Ini(Settings);
    TSaveFilters Filters;
    Filters.Load(Ini);
    // Formats and names are paired by position, and "jpg;jpeg;" becomes "*.jpg;*.jpeg". The second
    // pair has no extensions, so it is dropped together with its name None.
    EXPECT_EQ(Filters.DialogFilter(), "JPEG|*.jpg;*.jpeg|PNG|*.png|Bitmap|*.bmp|");
    // Indexes count the types the dialog shows: the entry without extensions is not one.
    EXPECT_EQ(Filters.FilterIndexOf("/a/b.JPEG"), 1);
    EXPECT_EQ(Filters.FilterIndexOf("b.png"), 2);
    EXPECT_EQ(Filters.FilterIndexOf("b.tif"), 4);
    EXPECT_EQ(Filters.FilterIndexOf("noext"), 4);
    QString Name = "/a/picture.png";
    // The name takes the first extension of the type, so type 1 gives jpg and not jpeg. True means
    // that the index was valid and the name was set.
    EXPECT_TRUE(Filters.ApplyFilterIndex(1, Name)); // the first type changes it too
    EXPECT_EQ(Name, "/a/picture.jpg");
    EXPECT_TRUE(Filters.ApplyFilterIndex(3, Name));
    EXPECT_EQ(Name, "/a/picture.bmp");
    // Indexes 0 and 4 lie outside the three types and are refused. Index 4 is also what an unknown
    // extension gives, so such a name would not be renamed.
    EXPECT_FALSE(Filters.ApplyFilterIndex(0, Name));
    EXPECT_FALSE(Filters.ApplyFilterIndex(4, Name));
}

// The file type chosen in the save dialog decides what is written: a name typed without
// extension takes the type's, and picking a type renames the proposed name.
TEST(FileCmdSave, ChosenFileTypeDecidesTheFormat)
{
    TTestDocument Doc(6, 5);
    TInstalled I(Doc.C);
    Doc.AddLayer(0xFF336699);
    Doc.Temp.Write("gravelin.ini", "[FilterFormats]\nf0=bmp;\nf1=png;\nf2=jpg;jpeg;\n"
                                   "[FilterNames]\nn0=Bitmap\nn1=PNG\nn2=JPEG\n");
    const TIniFile Ini(Doc.Temp.File("gravelin.ini"));
    // The filters are global, so a copy is kept and put back at the end. If an assertion ends the
    // test early, TInstalled resets them instead.
    const TSaveFilters Saved = SaveFilters();
    SaveFilters().Load(Ini);
    Doc.C.FileName = Doc.Temp.File("photo.bmp");
    // The name saved last is global too, and it would otherwise carry over from an earlier test
    // into the proposed name.
    CoreGlobals().LastSaveFileName.clear();

    // FilterIndex counts from 1 in the order loaded above: bmp, png, jpg. Signature holds the
    // first bytes of the file, so the content is checked and not just the name.
    struct TCase {
        int FilterIndex;
        const char *Typed;
        const char *Written;
        const char *Signature;
    } Cases[] = {
        {2, "photo", "photo.png", "\x89PNG"},
        {3, "snap", "snap.jpg", "\xFF\xD8\xFF"},
        {1, "plain", "plain.bmp", "BM"},
        {2, "kept.bmp", "kept.bmp", "BM"},   // an extension typed wins over the type
    };
    for (const TCase &Case : Cases) {
        I.Dialogs.QueueSaveFile(Doc.Temp.File(Case.Typed), Case.FilterIndex);
        TFileSaveAction Save(Doc.C);
        ASSERT_TRUE(Save.Execute()) << Case.Typed;
        EXPECT_EQ(Save.FileName, Doc.Temp.File(Case.Written));
        QFile Written(Doc.Temp.File(Case.Written));
        ASSERT_TRUE(Written.open(QIODevice::ReadOnly)) << Case.Written;
        // Four bytes are enough for the longest signature here, that of PNG. The shorter ones are
        // compared as a prefix.
        EXPECT_TRUE(Written.read(4).startsWith(Case.Signature)) << Case.Written;
        // Where an extension was added, no second file may be left under the bare name. For
        // "kept.bmp" both names are the same and the file must exist, so the check is skipped.
        if (QString(Case.Typed) != Case.Written) {
            EXPECT_FALSE(QFile::exists(Doc.Temp.File(Case.Typed)));
        }
        Doc.Apply();
    }

    // The dialog was asked with the proposed name's type, and renames on a type change.
    TFileDialogRequest Seen;
    // Records the request and then lets the scripted service answer it. The copy is made first
    // because the request is passed by reference and the answer may change it.
    struct TRecorder : TScriptedDialogService {
        TFileDialogRequest *Into = nullptr;
        QString SaveFileName(TFileDialogRequest &R) override
        {
            *Into = R;
            return TScriptedDialogService::SaveFileName(R);
        }
    } Recorder;
    Recorder.Into = &Seen;
    // Puts the recorder in front of the service installed by TInstalled. Declared later, it ends
    // first, so the scopes are undone in reverse order.
    TDialogServiceScope Scope(Recorder);
    Recorder.QueueCancel(TScriptedDialogService::dkSaveFile);
    CoreGlobals().LastSaveFileName = Doc.Temp.File("card.png");
    TFileSaveAction Cancelled(Doc.C);
    EXPECT_FALSE(Cancelled.Execute());
    EXPECT_EQ(Seen.FileName, "card.png");
    // The extension of "card.png" selects PNG, the second type loaded.
    EXPECT_EQ(Seen.FilterIndex, 2);
    // Stops the test if no callback was given, since the next lines call it.
    ASSERT_TRUE(Seen.TypeChanged);
    // The extension is replaced if there is one and added if there is none. Index 9 is beyond the
    // three types and gives an empty text, meaning no new name.
    EXPECT_EQ(Seen.TypeChanged(3, "card.png"), "card.jpg");
    EXPECT_EQ(Seen.TypeChanged(1, "card"), "card.bmp");
    EXPECT_EQ(Seen.TypeChanged(9, "card.png"), "");
    SaveFilters() = Saved;
    CoreGlobals().LastSaveFileName.clear();
}

TEST(FileCmdScript, RecordedOpenStepHoldsNoFileName)
{
    // The step is built again from its class name, so the classes must be registered before
    // LoadScriptStep runs.
    RegisterCoreActionClasses();
    TTestDocument Doc;
    TFileOpenAction Open(Doc.C);
    // Filled in on purpose: an empty name could be left out of the step for that reason alone.
    Open.FileName = "/pictures/a.png";
    const QString File = Doc.Temp.File("s.act");
    TIniFile Ini(File);
    Open.WriteToIni(Ini, "step0");
    QStringList Keys;
    Ini.ReadSection("step0", Keys);
    // The whole key list is compared, so a newly recorded field fails here as well. With no name
    // stored, a loaded step starts empty and asks the chooser again.
    EXPECT_EQ(Keys, QStringList({"ActionType", "ActionName", "CanAction", "CanUndo", "ID", "isActionRun", "isOpenForm",
                                 "State", "Tag"}));
    std::unique_ptr<TActionObject> Loaded;
    ASSERT_EQ(LoadScriptStep(Ini, "step0", Doc.C, Loaded), ssrOk);
    EXPECT_EQ(Loaded->ClassName(), "TFileOpenAction");
    EXPECT_TRUE(static_cast<TFileOpenAction &>(*Loaded).FileName.isEmpty());
    for (const char *Name : {"TLayerOpenAction", "TFileSaveAction", "TFileSaveCloseAction", "TLayerSaveAction",
                             "TSelectionObject"})
        EXPECT_TRUE(ActionClasses().IsRegistered(Name)) << Name;
}

TEST(FileCmdRoundTrip, SavedDocumentsOpenAgainWithTheirPixels)
{
    TTestDocument Doc(12, 9);
    TInstalled I(Doc.C);
    Doc.AddLayer(0xFF102030);
    // The patch covers columns 3 to 6 and rows 2 to 5. Of the two positions checked below, 4,3
    // lies inside it and 0,0 outside, so the opened picture must show both layers merged.
    Doc.AddLayer(0xFFC0A080, 3, 2, 4, 4);
    // Pixels are compared exactly, so a format that changes colours, such as JPEG, cannot be added
    // to this list.
    for (const char *Name : {"round.png", "round.bmp", "round.tga", "round.psd"}) {
        const QString File = Doc.Temp.File(Name);
        TFileSaveAction Save(Doc.C);
        Save.FileName = File;
        ASSERT_TRUE(Save.Execute()) << Name;
        Doc.Apply();
        TFileOpenAction Open(Doc.C);
        Open.FileName = File;
        // Tries the codec alone first, so that a format it cannot read is reported as such and not
        // as a failed open. The loop then goes on with the next format. The bitmap is temporary
        // and is freed at the end of this condition.
        if (LLoadBitmap(File, *std::make_unique<LBitmap>(), 0) != LSuccess) {
            ADD_FAILURE() << Name << " cannot be read back by the codecs";
            continue;
        }
        ASSERT_TRUE(Open.Execute()) << Name;
        const LBitmap &Opened = I.Host.Document->BitmapLayer(0)->LeadBitmap;
        ASSERT_EQ(Opened.Width, 12) << Name;
        EXPECT_EQ(TTestDocument::PixelAt(Opened, 0, 0), 0xFF102030u) << Name;
        EXPECT_EQ(TTestDocument::PixelAt(Opened, 4, 3), 0xFFC0A080u) << Name;
        Doc.Apply();
        // The open worked on the same context: the host set its LayerRect and took over its
        // bitmap. The context is therefore synced with Doc again before the next save uses it.
        Doc.Sync();
    }
}
