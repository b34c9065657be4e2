// The main window's commands on the open design: delete, copy and paste in both modes, the
// drawing order and sides of regions and placements, merging, properties, calendar, rotating
// and filling the sheet, the object list, selecting a record, the archive and the description.
#include "editor/FormFormEditor.h"

#include "document/archive/ArchiveSupport.h"
#include "document/archive/DesignArchive.h"
#include "document/archive/FormArchiveSource.h"
#include "document/database/PrintDataBase.h"
#include "document/form/WorkForm.h"
#include "document/frame/QvCustomFrame.h"
#include "editor/DataBaseList.h"
#include "editor/EditMouse.h"
#include "editor/FramePlacing.h"
#include "editor/FrameProp.h"
#include "editor/FramesList.h"
#include "editor/ProgramStart.h"
#include "editor/SheetLayoutHost.h"
#include "editor/ViewDataBase.h"
#include "editor/WorkDataBase.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/Paths.h"
#include "platform/ui/WaitCursor.h"
#include "widgets/FormHelp.h"

#include <QAction>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include <stdexcept>

namespace {

// Carries out the menu and button commands of the main window on the open document, fetching that
// document when the command runs and returning quietly if there is none. Many handlers first ask
// for the mode: while placing they work on the sheet layout and refill the frames list, otherwise
// they work on the current frame's regions. Region edits usually end with a repaint and a snapshot
// of the document. ConnectDocumentCommands ties the named actions to these handlers.
TTessaroGlobals &G() { return TessaroGlobals(); }

bool Placing() { return G().PlacingMode != 0; }

// The open document while it has items: deleting the last one leaves the document one empty
// item without a placement on the sheet.
TWorkForm *DocumentWithFrames()
{
    TWorkForm *doc = OpenDocument();
    const TQvCustomBitmapForm *sheet = GlobalSheetLayout();
    // Without a sheet layout the frame count alone decides. With one, a document holding 1 frame
    // but 0 placements gives nullptr, which is how callers recognise a design that has been
    // emptied.
    return doc && doc->FrameCount() > 0 && (!sheet || sheet->PlacementCount() > 0) ? doc : nullptr;
}

// A selected region other than a calendar exists in the current frame.
bool NonCalendarSelected(const TWorkForm &doc)
{
    // The answer comes back through the out-parameter. Without a current frame it stays false, so
    // callers treat that case like an empty selection.
    const TWorkFrame *frame = doc.CurrentWorkFrame();
    bool nonCalendar = false;
    if (frame)
        frame->AnySelected(nonCalendar);
    return nonCalendar;
}

} // namespace

void TFormFormEditor::SetEnabled(const char *name, bool enabled)
{
    // A name with no action behind it is passed over.
    if (QAction *action = Action(QLatin1String(name)))
        action->setEnabled(enabled);
}

// Closing step shared by the region commands. Handlers that change the drawing order refill the
// region list before calling it.
void TFormFormEditor::AfterRegionEdit()
{
    RepaintEditWindows();
    if (TWorkForm *doc = OpenDocument())
        TWorkForm::TakeSnapshot(*doc);
}

void TFormFormEditor::DeleteItemMenuClick()
{
    TWorkForm *doc = DocumentWithFrames();
    // Only region mode needs a selection here, and a selected calendar alone does not count.
    if (!doc || (!Placing() && !NonCalendarSelected(*doc)))
        return;
    if (Placing()) {
        if (FSheetLayout)
            FSheetLayout->DeleteSelectedPlacements();
    } else {
        EditMouse().DeleteSelectedRegions();
    }
    // The question is asked again because the deletion may have taken the last placement. In that
    // case both save entries go grey, while the pointer fetched earlier is still used below to
    // mark the document unsaved.
    const bool framesLeft = DocumentWithFrames() != nullptr;
    SetEnabled("SaveFormMI", framesLeft);
    SetEnabled("SaveAsArchiveMI", framesLeft);
    doc->Saved = false;
    if (Placing()) {
        RepaintEditWindows();
        if (FFramesList)
            FFramesList->FillFrameList();
    } else {
        TWorkForm::TakeSnapshot(*doc);
    }
}

void TFormFormEditor::CopyItemMenuClick()
{
    TWorkForm *doc = DocumentWithFrames();
    if (!doc)
        return;
    if (Placing()) {
        if (FSheetHost)
            FSheetHost->CopyCommand();
        ObjectInClipboard = true;
        // Read after the copy command has run, so pasting is offered only when the buffer really
        // holds something.
        const bool copied = FSheetLayout && !FSheetLayout->CopyBuffer.empty();
        SetEnabled("PasteFrameMI", copied);
        if (FFramesList)
            FFramesList->SBPaste->setEnabled(copied);
        return;
    }
    // With only a calendar selected nothing is copied, and the paste entries keep their state.
    if (!NonCalendarSelected(*doc) || !doc->CurrentWorkFrame())
        return;
    doc->CurrentWorkFrame()->CopySelectedRegions(false);
    ObjectInClipboard = true;
    SetEnabled("PasteObjectMI", true);
    if (FFrameProp)
        FFrameProp->SBPaste->setEnabled(true);
}

void TFormFormEditor::PasteItemMenuClick()
{
    // Plain OpenDocument is used instead of DocumentWithFrames, so that a design whose last
    // placement was deleted can still be pasted into.
    TWorkForm *doc = OpenDocument();
    if (!doc)
        return;
    if (Placing()) {
        // A paper name made only of blanks counts as none. With a real name the frames are placed
        // on that paper and the copy buffer is not used.
        if (!doc->ExtraPaperName.trimmed().isEmpty()) {
            doc->PlaceFramesOnExtraPaper(2);
            RepaintEditWindows();
            return;
        }
        if (FSheetHost)
            FSheetHost->PasteCommand();
        RepaintEditWindows();
    } else {
        TWorkFrame *frame = doc->CurrentWorkFrame();
        if (!frame)
            return;
        // The selection's area is added both before and after the paste, so the redraw covers what
        // was selected earlier as well as what is selected now. Dropping either call could leave
        // stale pixels.
        frame->AddSelectionToUpdateRect();
        frame->PasteRegions(false, doc->TwoSided);
        frame->AddSelectionToUpdateRect();
        if (FFrameProp)
            FFrameProp->FillRegionList();
        RepaintEditWindows();
        if (MaskShown && FFrameProp)
            FFrameProp->update();
        TWorkForm::TakeSnapshot(*doc);
    }
    // Both modes arrive here. The save entries may have been switched off by DeleteItemMenuClick
    // when the sheet became empty, so they are switched on again.
    doc->Saved = false;
    SetEnabled("SaveFormMI", true);
    SetEnabled("SaveAsArchiveMI", true);
}

void TFormFormEditor::MergeObjectsMIClick()
{
    TWorkForm *doc = OpenDocument();
    // A false result from the merge leaves the windows as they are.
    if (doc && doc->MergeCurrentFrameObjects())
        RepaintEditWindows();
}

void TFormFormEditor::PopupPropertiesClick()
{
    // The topic is shown ahead of the checks, so it appears even when there is no region to edit.
    ShowQuickTopic(QStringLiteral("objectprop"));
    TWorkForm *doc = OpenDocument();
    if (!doc || Placing() || !doc->CurrentWorkFrame())
        return;
    // Repaint and snapshot follow only when the edit reports true.
    if (EditMouse().EditObjectProperties(G().PropertiesSide != 0, false))
        AfterRegionEdit();
}

void TFormFormEditor::PopupBringtoFrontClick()
{
    TWorkForm *doc = OpenDocument();
    TWorkFrame *frame = doc ? doc->CurrentWorkFrame() : nullptr;
    if (!frame || Placing())
        return;
    frame->BringSelectedToFront();
    if (FFrameProp)
        FFrameProp->FillRegionList();
    AfterRegionEdit();
}

void TFormFormEditor::PopupSendtoBackClick()
{
    TWorkForm *doc = OpenDocument();
    TWorkFrame *frame = doc ? doc->CurrentWorkFrame() : nullptr;
    if (!frame || Placing())
        return;
    // The wait cursor lasts until the method returns, so it also covers the list refill, the
    // repaint and the snapshot.
    TWaitCursor wait;
    frame->SendSelectedToBack();
    if (FFrameProp)
        FFrameProp->FillRegionList();
    AfterRegionEdit();
}

void TFormFormEditor::PopuponothersideClick()
{
    TWorkForm *doc = OpenDocument();
    TWorkFrame *frame = doc ? doc->CurrentWorkFrame() : nullptr;
    // The current frame's number is also used as the index of its placement, so it must be below
    // the count: frame 2 with 2 placements stops here.
    if (!frame || Placing() || !FSheetLayout || doc->CurrentFrame >= FSheetLayout->PlacementCount())
        return;
    // As with pasting, the area is added before and after the move, so the regions' old and new
    // positions are both redrawn.
    frame->AddSelectionToUpdateRect();
    frame->MoveSelectedToOtherSide(FSheetLayout->PlacementAt(doc->CurrentFrame).Width);
    frame->AddSelectionToUpdateRect();
    AfterRegionEdit();
}

void TFormFormEditor::CalendarButtonClick()
{
    TWorkForm *doc = OpenDocument();
    // A design without a current item has no calendar to ask for.
    TWorkFrame *frame = doc ? doc->CurrentWorkFrame() : nullptr;
    if (!frame)
        return;
    // An existing calendar is rebuilt at once. A failed rebuild shows a message and takes no
    // snapshot, but the windows are repainted either way.
    if (doc->FrameHasCalendar(doc->CurrentFrame)) {
        if (frame->RebuildCalendar())
            TWorkForm::TakeSnapshot(*doc);
        else
            ShowMessage(MessageText(92));
        RepaintEditWindows();
        return;
    }
    // Without a calendar, only a design of partition "24" opens the object properties; for others
    // the command does nothing.
    if (G().DesignInfo.PartitionId == u"24" && EditMouse().EditObjectProperties(G().PropertiesSide != 0, false))
        AfterRegionEdit();
}

void TFormFormEditor::ObjectListButtonClick()
{
    if (!OpenDocument())
        return;
    // The two windows have different types, so both are cast to QWidget to give the conditional
    // one result type.
    QWidget *list = Placing() ? static_cast<QWidget *>(FFramesList) : static_cast<QWidget *>(FFrameProp);
    if (list) {
        list->show();
        // Showing a window that is already visible does not bring it forward, hence the extra
        // raise.
        list->raise();
    }
}

void TFormFormEditor::ButtonRotateClick()
{
    TWorkForm *doc = OpenDocument();
    if (!doc || !FSheetLayout)
        return;
    for (int i = 0; i < FSheetLayout->PlacementCount(); ++i) {
        if (!FSheetLayout->PlacementAt(i).Selected)
            continue;
        FSheetLayout->RotatePlacementAndRedraw(i, 0, false);
        FSheetLayout->RotatePlacementAndRedraw(i, 1, false);
    }
    RepaintEditWindows();
    // A design with no placement left has nothing to turn, so its saved state is not touched.
    if (DocumentWithFrames()) {
        doc->Saved = false;
        if (FFramesList)
            FFramesList->FillFrameList();
    }
}

void TFormFormEditor::ButtonMakeCopyClick()
{
    ShowQuickTopic(QStringLiteral("makecopy"));
    TWorkForm *doc = OpenDocument();
    // The work sits inside a condition rather than behind an early return, so the topic shown
    // above is hidden again on every normal path.
    if (doc && DocumentWithFrames() && FSheetLayout) {
        FSheetLayout->MakeCopies(true);
        RepaintEditWindows();
        if (FFramesList)
            FFramesList->FillFrameList();
    }
    HideQuickTopic();
}

void TFormFormEditor::ButtontoFrontClick(bool toFront)
{
    if (!OpenDocument() || !FSheetLayout)
        return;
    FSheetLayout->ReorderPlacements(toFront);
    if (FFramesList)
        FFramesList->FillFrameList();
}

// ---- select record ---------------------------------------------------------------------------

void TFormFormEditor::DBButtonClick()
{
    TWorkForm *doc = OpenDocument();
    if (!doc)
        return;
    if (!Placing()) {
        // The object-properties dialog's select-record action: the picker for the current
        // item's database (the dialog itself is not shown for it).
        const TQvCustomFrame *frame = doc->CurrentWorkFrame();
        // An item without a database, or with an empty database name, opens nothing.
        if (frame && frame->HasDatabase && !frame->DatabaseName.isEmpty())
            OpenViewDataBase(frame->DatabaseName);
        return;
    }
    // While placing, the names come from the whole design. FWorkDB is required because the list
    // dialog takes its texts from it.
    if (DatabaseNames.isEmpty() || !FWorkDB)
        return;
    // A single name needs no choice. With three, the list opens on the first row, and cancelling
    // it or choosing an empty name opens nothing.
    if (DatabaseNames.size() == 1) {
        OpenViewDataBase(DatabaseNames.front());
        return;
    }
    TFormDBList list(FWorkDB->Texts(), this);
    for (const QString &name : DatabaseNames)
        list.List()->addItem(name);
    list.List()->setCurrentRow(0);
    if (list.exec() == QDialog::Accepted && !list.ChosenName().isEmpty())
        OpenViewDataBase(list.ChosenName());
}

void TFormFormEditor::OpenViewDataBase(const QString &name)
{
    TWorkForm *doc = OpenDocument();
    if (!doc || !FPickerDb)
        return;
    // The name comes from the design file: only a database of the database folder is opened.
    if (!IsPlainFileName(name + QStringLiteral(".pdb"))) {
        MessageBox(QStringLiteral("The database name \"%1\" is not a plain file name.").arg(name), QString(), MB_OK | MB_ICONERROR);
        return;
    }
    // The callback keeps the raw document pointer, so the document must stay open for as long as
    // the picker can call it. Only a true result marks the design unsaved and refreshes the view.
    if (RunRecordPicker(*FPickerDb, name, Placing(), [doc](TPrintDB &db) { doc->ApplyDatabaseRecord(db); }, this)) {
        doc->Saved = false;
        RefreshView();
    }
    // The record may have changed any region of the item: the whole view is drawn again.
    G().UpdateRect.Clear();
    RepaintEditWindows();
}

// ---- archive, description --------------------------------------------------------------------

void TFormFormEditor::SaveAsArchiveMIClick()
{
    TFileDialogRequest request;
    request.Title = CaptionText(183);
    // The part before the bar is what the user reads, the part after it is the pattern.
    request.Filter = QStringLiteral("*.sha   ") + CaptionText(184) + QStringLiteral("|*.sha");
    QString name = DialogService().SaveFileName(request);
    TWorkForm *doc = OpenDocument();
    if (name.isEmpty() || !doc)
        return;
    // One ending is removed in any letter case, so "card.SHA" is passed on as "card". The 4 is the
    // length of ".sha".
    if (name.endsWith(QStringLiteral(".sha"), Qt::CaseInsensitive))
        name.chop(4);
    const QString designPath = G().DesignInfo.DesignPath;
    // A design that has no path yet gives an empty folder.
    const QString designFolder = designPath.isEmpty() ? QString() : IncludeTrailingSlash(QFileInfo(designPath).absolutePath());
    TFormArchiveSource source(*doc, FSheetLayout.get(), designFolder);
    try {
        // Declared inside the try block, so the normal cursor is back before the handler shows its
        // message.
        TWaitCursor wait;
        PackDesignArchive(source, name);
    } catch (const std::exception &error) {
        // The writer keeps an archive of that name whole; the user learns why nothing was written.
        MessageBox(MessageText(50) + u' ' + QString::fromUtf8(error.what()), QString(), MB_OK | MB_ICONERROR);
    }
}

void TFormFormEditor::MenuDescriptionClick()
{
    TWorkForm *doc = OpenDocument();
    if (!doc)
        return;
    const QString found = DesignHelpFile(doc->Remark);
    if (found.isEmpty()) {
        MessageBox(MessageText(82) + u' ' + AccompanyingDocumentName(doc->Remark), QString(), MB_OK);
        return;
    }
    // The viewer gets its document folders before the file is shown. If there is no help window
    // yet, this step is skipped and the file is still requested.
    if (TFormHelp *help = FormHelp()) {
        const TTessaroGlobals &g = G();
        help->HTMLViewer->SetDocumentFolders({g.TemplateFolder, g.AltTemplateFolder, g.DesignFolder, g.Param.WorkFolder});
    }
    // On a screen 1920 wide the left edge is 1415, and a width of 500 leaves 5 pixels free at the
    // right.
    ShowHelpFile(found, QRect(PrimaryScreenInfo().Width - 505, 20, 500, 500));
}

// ---- wiring ----------------------------------------------------------------------------------

void TFormFormEditor::ConnectDocumentCommands()
{
    // Names without an action are skipped. Each call adds a further connection, so this wiring
    // must run once per window, or one click would run its command twice.
    auto on = [this](const char *name, auto slot) {
        if (QAction *action = Action(QLatin1String(name)))
            connect(action, &QAction::triggered, this, slot);
    };
    // The three entries share one handler, which works out the mode itself, so it does not matter
    // which menu the command came from.
    for (const char *name : {"DeleteMI", "DeleteObjectMI", "DeleteFrameMI"})
        on(name, [this] { DeleteItemMenuClick(); });
    for (const char *name : {"CopyMI", "CopyObjectMI", "CopyFrameMI"})
        on(name, [this] { CopyItemMenuClick(); });
    for (const char *name : {"PasteMI", "PasteObjectMI", "PasteFrameMI"})
        on(name, [this] { PasteItemMenuClick(); });
    on("MergeObjectsMI", [this] { MergeObjectsMIClick(); });
    for (const char *name : {"PopupProperties", "PropertyButton"})
        on(name, [this] { PopupPropertiesClick(); });
    on("PopupBringtoFront", [this] { PopupBringtoFrontClick(); });
    on("PopupSendtoBack", [this] { PopupSendtoBackClick(); });
    on("Popuponotherside", [this] { PopuponothersideClick(); });
    for (const char *name : {"CalendarButton", "BackCardButton", "CalendarMI", "BackCardorCalendarMI"})
        on(name, [this] { CalendarButtonClick(); });
    for (const char *name : {"ShowFramePropertiesMI", "ShowFramesListMI", "SBshowList", "SBshowList2"})
        on(name, [this] { ObjectListButtonClick(); });
    on("RotateMi", [this] { ButtonRotateClick(); });
    for (const char *name : {"MakeCopyMI", "SBMakeCopy"})
        on(name, [this] { ButtonMakeCopyClick(); });
    // Both directions use the same handler and differ only in the flag.
    on("toFrontMI", [this] { ButtontoFrontClick(true); });
    on("toBack", [this] { ButtontoFrontClick(false); });
    on("EditFrameMI", [this] { EditFrameMIClick(); });
    for (const char *name : {"DBButton", "SelectRecordMI"})
        on(name, [this] { DBButtonClick(); });
    on("SaveAsArchiveMI", [this] { SaveAsArchiveMIClick(); });
    for (const char *name : {"MenuDescription", "SBDescription"})
        on(name, [this] { MenuDescriptionClick(); });
}
