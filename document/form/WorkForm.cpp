/*
 * Manages the document being edited and ties it to the sheet layout and the editor's windows.
 * Frame i of the open document belongs to placement i of the sheet, and copying, saving, merging
 * and database records all look placements up by that index. Loading clears the document, lets the
 * base class read the file, passes each placement string to the sheet and then refreshes the
 * windows. The open document, the frame clipboard and the installed windows are single objects
 * shared by the whole program. A current frame of -1 means that none is chosen, so commands on the
 * current frame then do nothing.
 */
#include "document/form/WorkForm.h"

#include "document/database/PrintDataBase.h"
#include "document/form/QvCustomBitmapForm.h"
#include "document/objects/AttribFormState.h"
#include "foundation/DesignUnits.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Numbers.h"
#include "platform/rt/Paths.h"

#include <QFileInfo>

namespace {

TTessaroGlobals &G() { return TessaroGlobals(); }

const QString FirstFrameName = QStringLiteral("Frame1");

TWorkFormWindows *&InstalledWindows()
{
    // The pointer is not owned: whoever installs the windows must keep them alive until another
    // pointer or null is installed.
    static TWorkFormWindows *windows = nullptr;
    return windows;
}

TSheetLayoutWindow *&InstalledSheetWindow()
{
    static TSheetLayoutWindow *window = nullptr;
    return window;
}

std::unique_ptr<TWorkForm> &OpenDocumentSlot()
{
    static std::unique_ptr<TWorkForm> document;
    return document;
}

struct TFrameClipboard {
    std::vector<std::unique_ptr<TWorkFrame>> Frames;
    // -1 until frames have been copied, which tells a paste that there is no page width to compare
    // with.
    double PageWidthMm = -1;
};

TFrameClipboard &FrameClipboard()
{
    static TFrameClipboard clipboard;
    return clipboard;
}

TWorkFormWindows &Windows()
{
    // Stands in when no windows are installed, so the document code can call Windows() without
    // testing for null.
    static TWorkFormWindows none;
    TWorkFormWindows *installed = InstalledWindows();
    return installed ? *installed : none;
}


}   // namespace

// ---------------------------------------------------------------- links and globals

TWorkFormWindows *WorkFormWindows() { return InstalledWindows(); }
void WorkFormLinks::InstallWindows(TWorkFormWindows *windows) { InstalledWindows() = windows; }
TSheetLayoutWindow *SheetLayoutWindow() { return InstalledSheetWindow(); }
void WorkFormLinks::InstallSheetWindow(TSheetLayoutWindow *window) { InstalledSheetWindow() = window; }

TQvCustomBitmapForm *GlobalSheetLayout()
{
    TSheetLayoutWindow *window = InstalledSheetWindow();
    return window ? &window->Layout() : nullptr;
}

TWorkForm *OpenDocument() { return OpenDocumentSlot().get(); }

TWorkForm &ProvideOpenDocument()
{
    std::unique_ptr<TWorkForm> &slot = OpenDocumentSlot();
    // An existing document is emptied and used again, so pointers obtained from OpenDocument stay
    // valid; only CloseOpenDocument ends them.
    if (slot)
        slot->ClearDocument(true, false);
    else
        slot = std::make_unique<TWorkForm>();
    return *slot;
}

void CloseOpenDocument() { OpenDocumentSlot().reset(); }

int FrameClipboardCount() { return int(FrameClipboard().Frames.size()); }
double FrameClipboardPageWidthMm() { return FrameClipboard().PageWidthMm; }

void ClearFrameClipboard()
{
    FrameClipboard().Frames.clear();
    FrameClipboard().PageWidthMm = -1;
}

// ---------------------------------------------------------------- life

TWorkForm::TWorkForm(bool setDefaults)
    : TQvCustomForm(setDefaults, [] { return std::make_unique<TWorkFrame>(); })
{
    // The base constructor has already made frame 0 through the frame maker, so front() exists
    // here.
    Frames.front()->Caption = FirstFrameName;
    // The snapshots are documents too and must be made with the TEmpty constructor, which makes no
    // snapshots of its own. With the default constructor each one would create further snapshots
    // without end.
    for (auto &snapshot : FSnapshots)
        snapshot = std::make_unique<TWorkForm>(TEmpty{});
    ReadExtraPaperFormats();
}

TWorkForm::TWorkForm(TEmpty) : TQvCustomForm(TEmpty{}, [] { return std::make_unique<TWorkFrame>(); }) {}

TWorkForm::~TWorkForm()
{
    for (auto &snapshot : FSnapshots)
        if (snapshot)
            ReleaseSnapshotPictures(*snapshot);
}

void TWorkForm::ReadExtraPaperFormats()
{
    const QString path = FindFileCaseInsensitive(IncludeTrailingSlash(G().Param.InterfaceFolder) +
                                                 QStringLiteral("Feparam.Int"));
    // Without an interface folder or the text file the three message formats stay as they are.
    if (path.isEmpty() || G().Param.InterfaceFolder.isEmpty() || !QFileInfo(path).isFile())
        return;
    const TIniFile texts(path);
    const QString section = QStringLiteral("workform");
    ExtraPaperNotFoundFormat = texts.ReadString(section, QStringLiteral("ExtraPaperNotFound"));
    ExtraPaperNoPlaceFormat = texts.ReadString(section, QStringLiteral("ExtraPaperNoPlace"));
    ExtraPaperRemoveItemsFormat = texts.ReadString(section, QStringLiteral("ExtraPaperRemoveItems"));
}

bool TWorkForm::IsOpenDocument() const { return OpenDocument() == this; }

// The cast relies on every frame being a TWorkFrame. The frame maker and AppendWorkFrame ensure
// that, and code that adds to Frames directly must keep to it.
TWorkFrame *TWorkForm::WorkFrame(int index) const { return static_cast<TWorkFrame *>(Frame(index)); }

void TWorkForm::AppendWorkFrame(std::unique_ptr<TWorkFrame> frame) { Frames.push_back(std::move(frame)); }

// ---------------------------------------------------------------- virtual operations

void TWorkForm::WriteFrameList(QIODevice &file) { WritePlacementList(file, GlobalSheetLayout()); }

bool TWorkForm::LoadFromFile(const QString &path, int loadMode)
{
    return LoadDocument(GlobalSheetLayout(), path, loadMode);
}

void TWorkForm::ApplyFramePlacement(TPlacementSheet *sheet, int index, const QString &text, int loadMode)
{
    TQvCustomFrame *frame = Frame(index);
    // Without a sheet there is nowhere to put a placement, so the base class handles the string.
    if (!frame || !sheet) {
        TQvCustomForm::ApplyFramePlacement(sheet, index, text, loadMode);
        return;
    }
    // The editor's zoom is taken over once per load, before the first placement is applied, or for
    // the one frame that is inserted.
    if (index == 0 || loadMode == lmInsertFrame)
        SetZoom(Windows().EditorZoom());
    // The index passed on is the sheet's current count, one past its last placement, so a frame
    // inserted into a filled sheet does not take an existing one's index.
    ApplyPlacement(*sheet, *frame, true, text, sheet->PlacementCount());
}

void TWorkForm::DrawFrame(TDc &dc, TRenderContext &context, bool skipObjects, int objectOption, int index)
{
    if (TQvCustomFrame *frame = Frame(index))
        frame->Draw(dc, context, skipObjects, GrabbedPoint, objectOption, 1);
}

// Loading as the base reads the file, with the editor's part around it: the document is cleared
// first, and a good load refreshes the windows and places an inserted frame on the extra paper.
// A failed load leaves the empty document (one empty frame "Frame1", current, no placements) in
// the modes that clear, and the document as it was when inserting or counting.
bool TWorkForm::LoadDocument(TPlacementSheet *sheet, const QString &path, int loadMode)
{
    const bool clearing = loadMode != lmInsertFrame && loadMode != lmCountOnly;
    // Must be set before ClearDocument, which reads it to decide how much to reset.
    LoadMode = uint8_t(loadMode);
    if (clearing)
        ClearDocument(false, false);
    if (!TQvCustomForm::LoadDocument(sheet, path, loadMode)) {
        if (clearing) {
            // Frames read before the failure are dropped as well, so no half-loaded design
            // remains.
            ClearFrames();
            auto empty = std::make_unique<TWorkFrame>();
            empty->Caption = FirstFrameName;
            AppendWorkFrame(std::move(empty));
            CurrentFrame = 0;
            // Only opening a document empties the sheet; the other clearing modes leave its
            // placements alone.
            if (loadMode == lmOpen && sheet)
                sheet->ClearPlacements();
        }
        Version = -1.0;
        return false;
    }
    if (loadMode == lmCountOnly)
        return true;
    // Kept aside so that the document ends with the version of the file it was read from, whatever
    // the following steps do to the field.
    const double version = Version;
    if (loadMode == lmInsertFrame && !ExtraPaperName.trimmed().isEmpty())
        PlaceFramesOnExtraPaper(3);
    else if (loadMode == lmOpen && !ExtraPaperName.isEmpty() && !QFileInfo(GetExtraPaperPath()).isFile())
        ExtraPaperName.clear();
    // Temporary documents (previews) leave the editor's windows alone.
    if (loadMode != lmPageNames && loadMode != lmNamesOnly && IsOpenDocument())
        RefreshAfterLoad();
    Version = version;
    return true;
}

void TWorkForm::RefreshAfterLoad()
{
    Windows().RefillRegionList();
    Windows().SetControlEnabled(TDocumentControl::EditFrameButton, FrameCount() > 0 && G().PlacingMode);
    if (TQvCustomBitmapForm *sheet = GlobalSheetLayout()) {
        sheet->DeselectAll();
        // The current frame may be -1 or lie beyond the sheet's placements, and then nothing is
        // selected.
        if (CurrentFrame >= 0 && CurrentFrame < sheet->PlacementCount())
            sheet->PlacementAt(CurrentFrame).Selected = true;
    }
}

// ---------------------------------------------------------------- frames

void TWorkForm::ClearDocument(bool resetUndo, bool keepUpdateRect)
{
    // Frames are removed from the end down to the first, which is emptied and kept, so the
    // document has a frame to work with afterwards.
    while (FrameCount() > 1) {
        try {
            Frames.pop_back();
        } catch (...) {
            // Freeing one frame never stops the clearing.
        }
    }
    if (Frames.empty())
        AppendWorkFrame(std::make_unique<TWorkFrame>());
    Frames.front()->Clear();
    CurrentFrame = -1;
    // Reading page names or counting frames must not disturb the editor, so the update rectangle,
    // the history and the region list are kept.
    if (LoadMode == lmPageNames || LoadMode == lmCountOnly)
        return;
    // This takes precedence over resetUndo: when the update rectangle is kept, the history and the
    // region list are kept too.
    if (keepUpdateRect)
        return;
    G().UpdateRect.Clear();
    if (resetUndo) {
        Frames.front()->Caption = FirstFrameName;
        ResetHistory();
        Windows().ClearRegionList();
    }
}

void TWorkForm::DeleteCurrentFrame()
{
    // The last remaining frame is emptied instead of removed. The current frame is then -1, while
    // a real removal makes frame 0 current.
    if (FrameCount() < 2) {
        ClearDocument(true, false);
    } else if (CurrentFrame >= 0 && CurrentFrame < FrameCount()) {
        // Moves the frame to the end by exchanges, which keeps the others in order: deleting B
        // from A, B, C leaves A, C. Only the frame goes; the sheet's placement list is not touched
        // here.
        for (int i = CurrentFrame; i + 1 < FrameCount(); ++i)
            std::swap(Frames[size_t(i)], Frames[size_t(i) + 1]);
        Frames.pop_back();
        CurrentFrame = 0;
    }
    Windows().RefreshFrameList();
}

// ---------------------------------------------------------------- frame clipboard

void TWorkForm::CopyFramesToClipboard()
{
    TFrameClipboard &clipboard = FrameClipboard();
    // The former contents go even when no placement is selected, so copying nothing empties the
    // clipboard.
    clipboard.Frames.clear();
    if (const TQvCustomBitmapForm *sheet = GlobalSheetLayout()) {
        // Selection is kept in the sheet and not in the frames, so only frames that have a
        // placement can be copied.
        for (int i = 0; i < FrameCount() && i < sheet->PlacementCount(); ++i) {
            if (!sheet->PlacementAt(i).Selected)
                continue;
            auto copy = std::make_unique<TWorkFrame>();
            copy->AssignFrame(*Frame(i), true);
            clipboard.Frames.push_back(std::move(copy));
        }
    }
    clipboard.PageWidthMm = PageWidthMm;
}

void TWorkForm::PasteFramesFromClipboard()
{
    const TFrameClipboard &clipboard = FrameClipboard();
    if (clipboard.Frames.empty())
        return;
    if (TSheetLayoutWindow *window = SheetLayoutWindow())
        window->PreparePaste();
    if (TWorkFrame *current = CurrentWorkFrame())
        current->EndShapeEdit(true, true);
    // Regions on the second side are mirrored about the page width, so they move by the difference
    // of the two widths. From a page of 210 mm to one of 297 mm that is 87 mm, about 514 design
    // pixels.
    const int shift = clipboard.PageWidthMm == -1 ? 0 : MmToDesignPixels(PageWidthMm - clipboard.PageWidthMm);
    for (const auto &source : clipboard.Frames) {
        auto frame = std::make_unique<TWorkFrame>();
        // The new frame gets this document's scale, origin and offset before it takes the content,
        // since the source may come from a document with another view.
        ApplyFrameScale(*frame, PageWidth, PageHeight, float(Zoom));
        ApplyFrameOrigin(*frame, OriginX, OriginY);
        ApplyFrameOffset(*frame, OffsetX, OffsetY);
        frame->AssignFrame(*source, false);
        frame->Caption = source->Caption;
        frame->EndShapeEdit(true, true);
        if (clipboard.PageWidthMm != -1)
            frame->ShiftSecondSideRegions(shift);
        AppendWorkFrame(std::move(frame));
    }
    // A single pasted frame becomes the current one; after several, none is current.
    CurrentFrame = clipboard.Frames.size() == 1 ? FrameCount() - 1 : -1;
}

bool TWorkForm::SaveCurrentFrameAs(TQvCustomBitmapForm *sheet, const QString &path, int saveMode, QString *error)
{
    const TWorkFrame *current = CurrentWorkFrame();
    if (!current) {
        if (error)
            *error = QStringLiteral("no item is chosen");
        return false;
    }
    // A temporary document made with TEmpty starts without frames, so the copied frame becomes its
    // only one.
    TWorkForm single{TEmpty{}};
    CopyDocumentInfo(single, *this);
    single.PageWidth = PageWidth;
    single.PageHeight = PageHeight;
    single.ExtraPaperName = ExtraPaperName;
    single.ShowContour = ShowContour;
    single.ContourPenColour = ContourPenColour;
    auto copy = std::make_unique<TWorkFrame>();
    copy->AssignFrame(*current, true);
    single.AppendWorkFrame(std::move(copy));
    single.CurrentFrame = 0;

    // The placement alone, at (42, 42): the real one is only read.
    TPlacementRecorder placement;
    // The standard frame size serves when the sheet has no placement for the frame.
    TSheetPlacement p{0, 0, G().Param.FrameWidth, G().Param.FrameHeight, 0, -1};
    if (sheet && CurrentFrame < sheet->PlacementCount())
        p = sheet->Placement(CurrentFrame);
    p.Left = 42;
    p.Top = 42;
    // One placement for one frame: the design file uses the same count for its placement list and
    // its frame sections.
    placement.Items.push_back(p);
    return single.SaveToFile(&placement, path, saveMode, error);
}

// ---------------------------------------------------------------- document commands

QString TWorkForm::GetFrameDatabase(int index) const
{
    const TQvCustomFrame *frame = Frame(index);
    return frame ? frame->DatabaseName : QString();
}

void TWorkForm::SetFrameDatabase(bool hasDatabase, const QString &name)
{
    if (TQvCustomFrame *frame = CurrentWorkFrame()) {
        frame->DatabaseName = name;
        frame->HasDatabase = hasDatabase;
    }
}

void TWorkForm::UnbindDatabaseObjects()
{
    if (TQvCustomFrame *frame = CurrentWorkFrame())
        frame->UnbindDatabaseObjects();
}

QStringList TWorkForm::CollectDatabaseNames()
{
    QStringList names;
    for (const auto &frame : Frames)
        if (frame->HasDatabase && !names.contains(frame->DatabaseName, Qt::CaseInsensitive))
            names.append(frame->DatabaseName);
    Windows().SetDatabaseList(names);
    Windows().SetControlEnabled(TDocumentControl::DBButton, !names.isEmpty());
    Windows().SetControlEnabled(TDocumentControl::SelectRecordMI, !names.isEmpty());
    return names;
}

void TWorkForm::ApplyDatabaseRecord(TPrintDB &database)
{
    // While a single item is edited the record goes straight to the current frame, without
    // comparing database names.
    if (!G().PlacingMode) {
        if (TQvCustomFrame *frame = CurrentWorkFrame())
            frame->ApplyMergeRecord(database);
        return;
    }
    // Drops the last four characters, so "Clients.dbf" is compared as "Clients". The lower bound
    // of 0 matters because QString::left returns the whole string for a negative length.
    const QString name = database.Name.left(std::max<qsizetype>(0, database.Name.size() - 4));
    TQvCustomBitmapForm *sheet = GlobalSheetLayout();
    for (int i = 0; i < FrameCount(); ++i) {
        TQvCustomFrame &frame = *Frame(i);
        if (!frame.HasDatabase || frame.DatabaseName.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        frame.ApplyMergeRecord(database);
        if (sheet && i < sheet->PlacementCount()) {
            const TBitmapPlacement &p = sheet->PlacementAt(i);
            // A placement turned a quarter stores its extents as they lie on the sheet, while
            // rendering takes the unturned size. At 90 degrees a placement 300 wide and 200 high
            // is rendered 200 by 300.
            const bool turned = p.Angle == 90 || p.Angle == 270;
            sheet->RenderPlacement(i, turned ? p.Height : p.Width, turned ? p.Width : p.Height, 1.0, *this);
        }
    }
}

void TWorkForm::ScaleOldDesignPoints()
{
    for (const auto &frame : Frames)
        frame->ScaleOldDesignPoints();
}

void TWorkForm::RestoreFramePoints()
{
    for (const auto &frame : Frames)
        frame->RestoreDesignPoints();
}

void TWorkForm::MakeAllFirstSide()
{
    for (int i = 0; i < FrameCount(); ++i)
        WorkFrame(i)->MakeAllFirstSide();
}

void TWorkForm::ShiftSecondSides(double dmm)
{
    // Converted once, so all frames move by the same whole number of pixels.
    const int dx = MmToDesignPixels(dmm);
    for (const auto &frame : Frames)
        frame->ShiftSecondSideRegions(dx);
}

void TWorkForm::AddShapeRegion(int kind, float width, float height)
{
    TWorkFrame *frame = CurrentWorkFrame();
    if (kind == 0 || !frame)
        return;
    frame->AddShapeRegion(kind, width, height);
    // A new region is appended, so its name is that of the last index.
    Windows().InsertRegionName(frame->GetRegionName(frame->GetRegionCount() - 1), false);
    TakeSnapshot(*this);
    ClearUndoHistory(*this);
}

bool TWorkForm::AddRegionsFromSpecs(const QStringList &lines)
{
    TWorkFrame *frame = CurrentWorkFrame();
    if (!frame)
        return false;
    bool result = false;
    bool pictureLast = false;
    for (int n = 0; n < lines.size(); ++n) {
        const QString &line = lines[n];
        const qsizetype eq = line.indexOf(u'=');
        // Each line is a name, an equals sign and a shape; the first equals sign divides them, so
        // the shape text may contain more.
        const QString name = eq >= 0 ? line.left(eq) : line;
        TShapeSpec spec = ParseShapeSpec(eq >= 0 ? line.mid(eq + 1) : QString());
        // Lines that give no shape are skipped. If the last line is one of them the result stays
        // false, even when earlier lines made pictures.
        if (spec.Kind == 0)
            continue;
        spec.Left = float(MmToDesignPixels(spec.Left));
        spec.Top = float(MmToDesignPixels(spec.Top));
        spec.Width = float(MmToDesignPixels(spec.Width));
        spec.Height = float(MmToDesignPixels(spec.Height));
        frame->AddShapeFromSpec(spec);
        const int index = frame->GetRegionCount() - 1;
        const bool last = n == lines.size() - 1;
        pictureLast = false;
        const QString lower = name.toLower();
        // The name decides what the shape becomes: "image" in any case makes a picture, and
        // "calendar" beside it a calendar. A name with "calendar" alone stays a plain shape.
        if (lower.contains(QStringLiteral("image"))) {
            TAttribFormState dialog(G().ContoursFixed != 0);
            // The calls below take no index and work on the selected region, so the new one must
            // be selected first.
            frame->SelectRegion(index, true, true);
            const bool calendar = lower.contains(QStringLiteral("calendar"));
            const int kind = calendar ? okCalendar : okImage;
            frame->MakeImageObject(dialog, false, kind, false);
            frame->RenameSelectedRegion(kind);
            // On a two-sided design a back picture changes sides and is then mirrored to its place
            // there.
            if (lower.contains(QStringLiteral("back")) && TwoSided) {
                frame->ToggleSelectedSide();
                frame->MirrorSelectedRegion();
            }
            // Only a picture from the last line stays selected and makes the result true. Earlier
            // ones are deselected so that the next line changes its own region alone.
            if (last) {
                result = true;
                pictureLast = true;
            } else {
                frame->SelectRegion(index, false, false);
            }
        }
        // Comes after the renaming, so that the list receives the final name.
        Windows().InsertRegionName(frame->GetRegionName(index), last && pictureLast);
    }
    return result;
}

bool TWorkForm::MergeCurrentFrameObjects()
{
    TWorkFrame *frame = CurrentWorkFrame();
    if (!frame)
        return false;
    const bool open = IsOpenDocument();
    int width = 0, height = 0;
    const TQvCustomBitmapForm *sheet = GlobalSheetLayout();
    // The open document takes the item size from the sheet. Another document, or a frame without a
    // placement, takes it from the caption, read as a placement string.
    if (open && sheet && CurrentFrame < sheet->PlacementCount()) {
        width = sheet->PlacementAt(CurrentFrame).Width;
        height = sheet->PlacementAt(CurrentFrame).Height;
    } else {
        TParsedPlacement p;
        ParsePlacement(*frame, frame->Caption, p);
        width = p.Width;
        height = p.Height;
    }
    const bool merged = frame->MergeSelectedObjects(width, height, !open, ProgramRenderContext());
    // The windows, the update rectangle and the history belong to the open document, so merging in
    // a temporary one leaves them alone.
    if (open && merged) {
        Windows().RefillRegionList();
        G().UpdateRect.Clear();
        TakeSnapshot(*this);
    }
    return merged;
}

void TWorkForm::SelectMergeableImages(bool skipMarked)
{
    if (TWorkFrame *frame = CurrentWorkFrame())
        frame->MarkImagesForMerge(skipMarked);
}

bool TWorkForm::FrameHasCalendar(int index) const
{
    const TWorkFrame *frame = WorkFrame(index);
    // An index without a frame counts as having no calendar.
    return frame && frame->HasCalendar();
}
