/*
 * Carries out the editor's operations on a frame: the properties dialog, copy and paste, stacking
 * order, sides, pictures and queries. Many of them work on the region at Shapes->CurrentShape or
 * on the regions whose Selected flag is set, so the selection must be right before the call. Shape
 * record, object and name of a region share one index, and whatever adds or removes regions has to
 * keep the three lists in step. Stacking is built from copy, delete and paste through the
 * program-wide region clipboard, while merging draws the selected objects into a bitmap that
 * replaces them as one image region.
 */
#include "document/frame/WorkFrame.h"

#include "document/database/PrintDataBase.h"
#include "document/frame/ObjectPropertiesDialog.h"
#include "document/objects/AttribFormState.h"
#include "document/objects/QvCalendarObject.h"
#include "document/objects/QvImageObject.h"
#include "document/objects/QvTextObject.h"
#include "foundation/DesignUnits.h"
#include "foundation/pictures/BitmapSmart.h"
#include "foundation/pictures/ImageRoutines.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/gdi/Dc.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Numbers.h"
#include "platform/rt/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

TTessaroGlobals &G() { return TessaroGlobals(); }

// The function-local static holds null until SetObjectPropertiesDialog stores a window; the
// pointer is borrowed and never deleted here.
TObjectPropertiesDialog *&InstalledDialog()
{
    static TObjectPropertiesDialog *dialog = nullptr;
    return dialog;
}

bool IsTextKind(uint8_t kind) { return kind == okText || kind == okText2; }

// List entries of the region-type group and the shape kinds they stand for.
constexpr uint8_t RegionTypeShapes[6] = {skRectangle, skEllipse, skRoundRect, skCurve, skPolygon, skLine};

// A shape kind missing from the table falls back to entry 0, the rectangle.
int RegionTypeEntryOf(uint8_t shapeKind)
{
    for (int entry = 0; entry < 6; ++entry)
        if (RegionTypeShapes[entry] == shapeKind)
            return entry;
    return 0;
}

}   // namespace

TObjectPropertiesDialog *ObjectPropertiesDialog() { return InstalledDialog(); }
void SetObjectPropertiesDialog(TObjectPropertiesDialog *dialog) { InstalledDialog() = dialog; }

TWorkFrame::TWorkFrame() = default;
TWorkFrame::~TWorkFrame() = default;

// ---------------------------------------------------------------- virtual operations

void TWorkFrame::AssignFrame(const TQvCustomFrame &source, bool noReload)
{
    Assign(source, noReload);
    Shapes->CopyViewState(*source.Shapes);
}

// Fills a dialog state from the current region, runs the installed window on it and applies the
// result. Returns false when the region has no object or the dialog is not accepted.
bool TWorkFrame::EditObjectProperties(bool secondSide)
{
    const int i = Shapes->CurrentShape;
    TQvObject *object = Object(i);
    if (!object)
        return false;
    const int kind = GetObjectKind(i);
    const bool plain = kind == okContour;
    const bool regionTypeShown = kind != okContour && kind != okLine && kind != okLine2;
    const bool fixed = G().ContoursFixed != 0;
    G().NewRegionKind = 0;

    TAttribFormState dialog(fixed);
    dialog.GroupRegionTypeVisible = regionTypeShown;
    FillDialogDatabaseFields(dialog);
    dialog.TypeIndex = fixed ? -1 : 0;
    // Kept because RenameForType renames the region while the dialog is still open, so a cancelled
    // dialog must put this name back.
    const QString nameBefore = GetRegionName(i);
    dialog.EditShapeName = nameBefore;
    dialog.NameUsed = [this](const QString &name) { return IsRegionNameUsed(name); };
    // Type codes 0 to 5 index the table, so constant and database variants share a kind: code 4
    // names the region as code 2 does, as okText. Any other code leaves the name alone.
    dialog.RenameForType = [this, i](int typeCode) {
        static const int kindOfType[] = {okContour, okLine, okText, okImage, okText, okImage};
        if (typeCode < 0 || typeCode > 5)
            return GetRegionName(i);
        MakeUniqueRegionName(kindOfType[typeCode], i);
        return GetRegionName(i);
    };
    const uint8_t shapeKind = Shapes->Shapes[size_t(i)].ShapeKind;
    dialog.GroupAlignMent.Visible = shapeKind == skRectangle;
    dialog.m_groupTextOut.Visible = shapeKind == skEllipse;

    bool side = secondSide;
    // A plain contour takes the side the caller passes, while a region with a real object goes by
    // the side stored in that object.
    if (!plain)
        side = object->SecondSide != 0;
    dialog.SetShapeKind(shapeKind);
    bool fromDatabase = false;
    object->ToPropertiesDialog(dialog, dialog.TypeOffset, fromDatabase);
    const bool typeListShown = (plain || kind == okLine || kind == okLine2) && !fixed;
    dialog.TypeListVisible = typeListShown;
    // A contour or line region is offered just the first two type entries.
    if (typeListShown && dialog.TypeEntries.size() > 2)
        dialog.TypeEntries.resize(2);
    if (regionTypeShown)
        dialog.ListRegionType = RegionTypeEntryOf(shapeKind);

    TObjectPropertiesDialog *window = ObjectPropertiesDialog();
    // With no window installed the edit counts as cancelled.
    const bool ok = window && window->Execute(dialog);
    if (!ok) {
        if (i < RegionNames.size())
            RegionNames[i] = nameBefore;
        return false;
    }
    ApplyPropertiesDialog(dialog, side, kind, plain, regionTypeShown);
    // The dialog's name is written last, so it replaces whatever name the region holds after the
    // object was rebuilt.
    if (i < RegionNames.size())
        RegionNames[i] = dialog.EditShapeName;
    return true;
}

// Changes the geometry first (mirroring, then shape kind) and swaps the object afterwards. The
// kind passed in is the one the region had before the dialog.
void TWorkFrame::ApplyPropertiesDialog(TAttribFormState &dialog, bool secondSide, int kind, bool plain,
                                       bool regionTypeShown)
{
    const int i = Shapes->CurrentShape;
    const int chosen = dialog.SelectedType();
    // With fixed contours, a region going back to a plain contour is not mirrored; one that gains
    // an object still is.
    const bool fixed = G().ContoursFixed != 0;
    // A region that gains or loses its object on the second side is mirrored within the frame.
    if (secondSide && ((plain && chosen != otContour && chosen >= 0) || (!plain && chosen == otContour && !fixed)))
        Shapes->MirrorShape(Shapes->FrameWidth, i);
    if (regionTypeShown && dialog.ListRegionType >= 0 && dialog.ListRegionType < 6) {
        const uint8_t wanted = RegionTypeShapes[dialog.ListRegionType];
        // The shape is converted only when the chosen entry differs from the present kind, so
        // accepting the dialog unchanged leaves the geometry alone.
        if (wanted != Shapes->Shapes[size_t(i)].ShapeKind)
            Shapes->ChangeShapeKind(i, wanted);
    }
    // A type outside these six, such as a negative one for no choice, keeps the present object.
    switch (chosen) {
    case otContour: MakePlainObject(kind != okContour); break;
    case otPerforatingLine: MakeGraphObject(dialog, secondSide, kind); break;
    case otConstantText: MakeTextObject(dialog, secondSide, kind, false); break;
    case otConstantImage: MakeImageObject(dialog, secondSide, kind, false); break;
    case otDatabaseText: MakeTextObject(dialog, secondSide, kind, true); break;
    case otDatabaseImage: MakeImageObject(dialog, secondSide, kind, true); break;
    default: break;
    }
}

// The edit folder goes once its pictures are out, but a file that an undo snapshot still names
// stays (with the folder) until the history lets it go: an undo must find the picture it brings
// back, whichever frame it belonged to.
static void DeleteEditFolderKeepingHeldFiles(const QString &edit)
{
    QDir folder(edit);
    if (!folder.exists())
        return;
    // Hidden and system files are listed too, so that a held one among them is noticed before the
    // folder is deleted.
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    const bool anyHeld = std::any_of(files.begin(), files.end(),
                                     [](const QFileInfo &file) { return IsPictureFileHeld(file.filePath()); });
    if (!anyHeld) {
        DeleteFolder(edit + QLatin1Char('/'));
        return;
    }
    // At least one file is held, so the folder has to stay and the others are removed singly.
    for (const QFileInfo &file : files) {
        if (!IsPictureFileHeld(file.filePath()))
            QFile::remove(file.filePath());
    }
}

// Brings the frame's pictures out of the edit folder into the work folder and points the objects
// at the new paths. The edit folder is cleaned up only if no picture had to stay in it.
void TWorkFrame::ReleaseEditedImages()
{
    const QString work = IncludeTrailingSlash(G().Param.WorkFolder);
    if (work.isEmpty())
        return;
    const QString edit = work + QStringLiteral("edit");
    bool allMoved = true;
    for (const auto &object : Objects) {
        auto *image = dynamic_cast<TQvImageObject *>(object.get());
        if (!image)
            continue;
        const QString file = image->GetPictureFile();
        // Objects without a picture, or with one whose path does not contain the edit folder, are
        // left as they are.
        if (file.isEmpty() || !ExtractFilePath(file).contains(edit))
            continue;
        const QString target = work + ExtractFileName(file);
        if (QFileInfo(file).isFile() && IsPictureFileHeld(file)) {
            // An undo snapshot still names the edited file: it stays, the frame takes a copy.
            if (!CopyPictureFile(file, target)) {
                allMoved = false;
                continue;
            }
            // The copy succeeded, yet the held original is still in the edit folder, so the folder
            // clean-up below must not run.
            allMoved = false;
        } else if (QFileInfo(file).isFile()) {
            // If both paths lead to the same file, removing the target would delete the picture
            // itself.
            if (QFileInfo(file).canonicalFilePath() != QFileInfo(target).canonicalFilePath()) {
                // QFile::rename does not overwrite, so an existing target has to go first.
                QFile::remove(target);
                // Where a rename is not possible, for instance across volumes, copying and then
                // removing the source does the same job.
                if (!QFile::rename(file, target) && !(QFile::copy(file, target) && QFile::remove(file))) {
                    // The picture stays where it is rather than go with the folder.
                    allMoved = false;
                    continue;
                }
            }
        }
        // Also reached when the file is no longer on disk. If two objects name one file, the first
        // moves it and the second just takes the new path.
        image->SetPictureFile(target, false);
    }
    if (allMoved)
        DeleteEditFolderKeepingHeldFiles(edit);
}


void TWorkFrame::ReadDefaultFrameSize(int &width, int &height)
{
    // Size in millimetres, used when the ini file is absent or either of its two values is blank.
    float w = 55, h = 82;
    const QString path = IncludeTrailingSlash(G().Param.InterfaceFolder) + QStringLiteral("FrameParam.ini");
    if (QFileInfo(path).isFile()) {
        const TIniFile ini(path);
        const QString section = G().DesignInfo.PartitionCaption + u'\\' + G().DesignInfo.CategoryFolder;
        const QString sw = ini.ReadString(section, QStringLiteral("w")), sh = ini.ReadString(section, QStringLiteral("h"));
        // Both values must be present; a lone width or height is ignored rather than paired with a
        // default.
        if (!sw.trimmed().isEmpty() && !sh.trimmed().isEmpty()) {
            w = TolerantStrToFloat(sw);
            h = TolerantStrToFloat(sh);
        }
    }
    width = MmToDesignPixels(w);
    height = MmToDesignPixels(h);
}

// ---------------------------------------------------------------- regions and the clipboard

void TWorkFrame::CopySelectedRegions(bool withCalendars)
{
    TRegionClipboard &clipboard = RegionGlobals().RegionClipboard;
    clipboard.Objects.clear();
    for (int i = 0; i < GetRegionCount(); ++i) {
        // The objects must be gathered in region order and by the same choice as the shapes copied
        // below, because pasting pairs the two lists by position.
        if (!Shapes->Shapes[size_t(i)].Selected || (IsCalendarRegion(i) && !withCalendars) || !Object(i))
            continue;
        // The copy borrows no geometry: the clipboard outlives this frame.
        std::shared_ptr<TQvObject> copy = MakeObjectOfKind(GetObjectKind(i), nullptr);
        copy->Assign(*Object(i), false);
        clipboard.Objects.push_back(std::move(copy));
    }
    Shapes->CopySelectedToClipboard(withCalendars);
}

void TWorkFrame::PasteRegions(bool keepTool, bool keepSides)
{
    // Appends the clipboard's objects with fresh names, then their shapes, and leaves the new
    // regions selected.
    const TRegionClipboard &clipboard = RegionGlobals().RegionClipboard;
    // The smaller of the two counts guarantees that each index k has both an object and a shape.
    const int n = std::min<int>(int(clipboard.Objects.size()), Shapes->ClipboardCount());
    if (n == 0)
        return;
    // The sizes before the paste are what the catch block cuts back to.
    const size_t objectsBefore = Objects.size();
    const qsizetype namesBefore = RegionNames.size();
    const int first = GetRegionCount();
    try {
        for (int k = 0; k < n; ++k) {
            const uint8_t kind = Shapes->ClipboardObjectKind(k);
            std::unique_ptr<TQvObject> object = MakeObjectOfKind(kind, Shapes.get());
            object->Assign(*clipboard.Objects[size_t(k)], true);
            if (auto *text = dynamic_cast<TQvTextObject *>(object.get())) {
                // A field the frame's database lacks is unbound. In a frame with no database
                // DatabaseHasField is false, so the pasted text loses its binding.
                if (!text->GetFieldName().isEmpty() && !DatabaseHasField(text->GetFieldName(), okText))
                    text->ClearDatabaseField();
            } else if (auto *image = dynamic_cast<TQvImageObject *>(object.get())) {
                if (!image->GetFieldName().isEmpty() && !DatabaseHasField(image->GetFieldName(), okImage))
                    image->ClearDatabaseField();
            }
            Objects.push_back(std::move(object));
            MakeUniqueRegionName(kind, int(Objects.size()));
        }
        // The shapes follow once all objects and names exist, so a failure in the loop above
        // happens before any shape is pasted.
        Shapes->PasteFromClipboard(keepTool, keepSides);
    } catch (...) {
        // The frame keeps one object and one name per region.
        Objects.resize(objectsBefore);
        while (RegionNames.size() > namesBefore)
            RegionNames.removeLast();
        throw;
    }
    for (int i = first; i < GetRegionCount(); ++i) {
        // A text object works out the outset of its region itself; for other regions it is reset
        // to 0.
        if (auto *text = dynamic_cast<TQvTextObject *>(Object(i)); text && IsTextKind(GetObjectKind(i)))
            text->UpdateOutset(i);
        else if (size_t(i) < Shapes->Outsets.size())
            Shapes->Outsets[size_t(i)] = 0;
        Shapes->Shapes[size_t(i)].Selected = 1;
    }
}

// Copies the selected regions, deletes them and pastes them back. Pasted regions land at the end
// of the list, and Draw goes through it upwards, so they are painted last.
void TWorkFrame::BringSelectedToFront()
{
    const int current = Shapes->CurrentShape;
    if (current < 0 || current >= GetRegionCount())
        return;
    // Saved because pasting gives the region a newly made name.
    const QString name = GetRegionName(current);
    // The user's copied regions survive: this works on a clipboard of its own.
    TRegionClipboard saved = std::move(RegionGlobals().RegionClipboard);
    RegionGlobals().RegionClipboard = TRegionClipboard();
    // The guard gives the user's clipboard back on every way out, including an exception from the
    // three steps below.
    const auto restore = qScopeGuard([&] { RegionGlobals().RegionClipboard = std::move(saved); });
    CopySelectedRegions(true);
    DeleteSelectedRegions(true);
    PasteRegions(true, true);
    const int last = GetRegionCount() - 1;
    if (last >= 0) {
        // The pasted region at the end becomes current and gets the old name back.
        SelectRegion(last, true, true);
        if (last < RegionNames.size())
            RegionNames[last] = name;
    }
}

// Sends the region to the back by bringing the others to the front one at a time, which keeps
// their order. With A, B, C and B current: A goes first, giving B, C, A; then C, giving B, A, C.
void TWorkFrame::SendSelectedToBack()
{
    const int current = Shapes->CurrentShape;
    const int n = GetRegionCount();
    if (current < 0 || current >= n)
        return;
    // BringSelectedToFront moves all selected regions, so nothing but the one chosen in each step
    // may be selected.
    for (TShapeRecord &r : Shapes->Shapes)
        r.Selected = 0;
    int at = current;
    for (int step = 0; step < n - 1; ++step) {
        // Picks the lowest region that is not the one being sent back: index 0, or 1 once that
        // region has reached 0.
        const int front = at == 0 ? 1 : 0;
        SelectRegion(front, true, true);
        BringSelectedToFront();
        // The region just moved sits at n - 1 and is still selected; left so, it would move again
        // in the next step.
        Shapes->Shapes[size_t(n - 1)].Selected = 0;
        // Taking out a region below the tracked one shifts that one down by one.
        if (front < at)
            --at;
    }
    SelectRegion(0, true, true);
}

bool TWorkFrame::DatabaseHasField(const QString &fieldName, int kind)
{
    if (!HasDatabase)
        return false;
    TPrintDB &db = WorkingMergeDatabase();
    // The working database is shared, so it is cleared before use here and again before returning.
    db.Clear();
    db.Name = DatabaseName + QStringLiteral(".pdb");
    try {
        db.Open(false);
    } catch (const EPrintDBError &) {
        // A database that cannot be opened ends up without fields, so the search below answers
        // false.
        db.Clear();
    }
    // Name and type must both match: a text field does not satisfy an image object of the same
    // name.
    const uint8_t type = kind == okImage ? ftPicture : ftText;
    const bool found = std::any_of(db.Fields.begin(), db.Fields.end(), [&](const TDBFields &f) {
        return f.FieldType == type && f.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0;
    });
    db.Clear();
    return found;
}

void TWorkFrame::RenameSelectedRegion(int kind) { MakeUniqueRegionName(kind, Shapes->CurrentShape); }

bool TWorkFrame::IsRegionNameUsed(const QString &name) const
{
    // The current region is left out, so keeping its own name does not count as a clash. Case is
    // ignored.
    for (int k = 0; k < RegionNames.size(); ++k)
        if (k != Shapes->CurrentShape && RegionNames[k].compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TWorkFrame::ShapesMouseDown(int x, int y, bool noCreate)
{
    const bool result = Shapes->MouseDown(x, y, noCreate);
    // The click may have created a region; it gets its object at once so that the object list does
    // not fall behind the shapes.
    if (size_t(Shapes->Count) > Objects.size())
        AddRegionObject();
    return result;
}

// ---------------------------------------------------------------- sides

void TWorkFrame::MakeAllFirstSide() { Shapes->MakeAllFirstSide(); }

void TWorkFrame::ToggleSelectedSide()
{
    const int i = Shapes->CurrentShape;
    if (i >= 0 && i < GetRegionCount())
        Shapes->ToggleSide(i);
}

// Flips the side of the current region and shifts it between the two sides' horizontal positions.
void TWorkFrame::MoveSelectedToOtherSide(int placementWidth)
{
    const int i = Shapes->CurrentShape;
    if (i < 0 || i >= GetRegionCount())
        return;
    ToggleSelectedSide();
    // Read after the toggle, so this is the side the region has now moved to.
    const bool second = IsSecondSideKind(GetObjectKind(i));
    if (TQvObject *object = Object(i))
        object->SecondSide = second ? 1 : 0;
    // With a frame width of 400 and a placement width of 300, the region moves 100 right onto the
    // second side and 100 left on the way back.
    const int shift = Shapes->FrameWidth - placementWidth;
    Shapes->ShiftShape(second ? shift : -shift, 0, i);
}

void TWorkFrame::MirrorSelectedRegion()
{
    const int i = Shapes->CurrentShape;
    if (i >= 0 && i < GetRegionCount())
        Shapes->MirrorShape(Shapes->FrameWidth, i);
}

void TWorkFrame::DeleteContourRegions()
{
    Shapes->SelectAllContours();
    // Passing false keeps calendar regions out of the deletion.
    DeleteSelectedRegions(false);
}

// ---------------------------------------------------------------- pictures

void TWorkFrame::MarkImagesForMerge(bool honourMarkers)
{
    static const QString marker = QStringLiteral("not_merge");
    for (int i = 0; i < GetRegionCount(); ++i) {
        // Regions that hold no image object keep their selection as it was.
        if (!dynamic_cast<TQvImageObject *>(Object(i)))
            continue;
        // Just the kind okImage is selected; an image object of any other kind is deselected.
        Shapes->Shapes[size_t(i)].Selected = GetObjectKind(i) == okImage ? 1 : 0;
        if (honourMarkers && i < RegionNames.size() && RegionNames[i].contains(marker)) {
            Shapes->Shapes[size_t(i)].Selected = 0;
            // The marker is used up here, so a second call would select this region.
            RegionNames[i].remove(marker);
        }
    }
}

void TWorkFrame::SetSelectedPicture(const QString &fileName)
{
    if (auto *image = dynamic_cast<TQvImageObject *>(Object(Shapes->CurrentShape)))
        image->SetPictureFile(fileName, true);
}

bool TWorkFrame::PrepareSelectedPictureFile(int32_t &colour, TGradientBlock &gradient, QString &fileName, bool force)
{
    auto *image = dynamic_cast<TQvImageObject *>(Object(Shapes->CurrentShape));
    // When the current region holds no image, the output arguments stay untouched.
    if (!image)
        return false;
    image->PrepareEditCopy(colour, gradient, fileName, force);
    return true;
}

// Makes a bitmap of the default frame size or of the current object's size, filled with the colour
// and, if switched on, the gradient.
void TWorkFrame::PrepareObjectBitmap(QImage &bitmap, uint32_t colour, bool wholeFrame, const TGradientBlock &gradient)
{
    int w = 0, h = 0;
    if (wholeFrame)
        ReadDefaultFrameSize(w, h);
    else if (TQvObject *object = Object(Shapes->CurrentShape))
        object->GetSize(w, h);
    // Without a current object both sizes are still 0, and a QImage of zero size would be null, so
    // each is at least 1.
    bitmap = QImage(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    // The colour holds red in its lowest byte: 0x0000FF fills with pure red.
    bitmap.fill(QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)));
    if (gradient.On) {
        TDc dc(&bitmap);
        GradientFill(dc, bitmap.rect(), colour, gradient.EndColour, gradient.Angle, 255);
    }
}

// Draws the selected objects into one bitmap and replaces their regions with a single image region
// showing it. Returns false, with the frame unchanged, when there is nothing to merge or no bitmap
// can be allocated.
bool TWorkFrame::MergeSelectedObjects(int frameWidth, int frameHeight, bool wholeFrame, const TRenderContext &view)
{
    std::vector<int> list;
    double left = 0, top = 0;
    int width = 0, height = 0;
    for (int i = 0; i < GetRegionCount(); ++i) {
        const uint8_t kind = GetObjectKind(i);
        if (!Shapes->Shapes[size_t(i)].Selected || kind == okContour || IsCalendarRegion(i) || !Object(i))
            continue;
        list.push_back(i);
        int w = 0, h = 0;
        Object(i)->GetRegionSize(i, w, h);
        // The region with the largest area sets the extent of the result: 100 by 50 (5000) beats
        // 60 by 80 (4800), and the first wins a tie. The 64-bit product cannot overflow.
        if (qint64(w) * h > qint64(width) * height) {
            width = w;
            height = h;
            Object(i)->GetRegionOrigin(i, left, top);
            // A second-side origin is brought back by the same shift that MoveSelectedToOtherSide
            // applies.
            if (IsSecondSideKind(kind))
                left -= Shapes->FrameWidth - frameWidth;
        }
    }
    // The whole frame is taken with a small margin: a frame width of 200 gives 203 pixels starting
    // at -1.
    if (wholeFrame) {
        left = -1;
        top = -1;
        width = frameWidth + 3;
        height = frameHeight + 3;
    }
    if (list.empty() || width <= 0 || height <= 0)
        return false;

    TBitmapSmart merged;
    if (!merged.Allocate(width, height, 24))
        return false;
    merged.Fill(0xFFFFFF);
    // The drawing leaves the program's shown side as it found it, whatever the new region's
    // construction below does to it.
    const uint8_t side = G().SecondSideShown;
    const auto restoreSide = qScopeGuard([&] { G().SecondSideShown = side; });
    DrawMergedObjects(merged, view, list, left, top, frameWidth);

    // The objects must be drawn before this, as deleting their regions takes them away.
    DeleteSelectedRegions(false);
    G().NewRegionKind = 0;
    // The new region's extent is the target's: a spec of width w ends at left + w - 1.
    TShapeSpec spec;
    spec.Kind = skRectangle;
    spec.Left = float(RoundInt(left));
    spec.Top = float(RoundInt(top));
    spec.Width = float(width + 1);
    spec.Height = float(height + 1);
    AddShapeFromSpec(spec);
    const int region = GetRegionCount() - 1;
    // The new region has to be current first, because RenameSelectedRegion works on the current
    // shape.
    SelectRegion(region, true, true);
    TAttribFormState dialog(G().ContoursFixed != 0);
    MakeImageObject(dialog, false, 0, false);
    RenameSelectedRegion(okImage);
    Shapes->Shapes[size_t(region)].Selected = 1;

    auto *image = dynamic_cast<TQvImageObject *>(Object(region));
    if (!image)
        return true;
    int32_t colour = 0;
    TGradientBlock gradient;
    QString file;
    image->PrepareEditCopy(colour, gradient, file, true);
    // The path is read back from the object, so the bitmap is saved over the very file the object
    // refers to and then set again.
    file = image->GetPictureFile();
    if (merged.SaveFile(file, 24, 12))
        image->SetPictureFile(file, true);
    return true;
}

// ---------------------------------------------------------------- queries

bool TWorkFrame::IsRegionSelected(int index) const
{
    return index >= 0 && index < GetRegionCount() && Shapes->Shapes[size_t(index)].Selected != 0;
}

// Shortens a move so that the selected regions keep their bounds within signed 16-bit coordinates.
QPoint TWorkFrame::ClampSelectionMove(int dx, int dy) const
{
    constexpr int Lowest = std::numeric_limits<int16_t>::min();
    constexpr int Highest = std::numeric_limits<int16_t>::max();
    for (int i = 0; i < GetRegionCount(); ++i) {
        if (!IsRegionSelected(i))
            continue;
        const QRect b = RegionBounds(i);
        // With a right edge at 32700, a dx of 100 becomes 67. For regions already in range the
        // limits include 0, so a later region can only shorten the move. std::clamp needs low not
        // above high, which holds while right - left is at most 65535.
        dx = std::clamp(dx, Lowest - b.left(), Highest - b.right());
        dy = std::clamp(dy, Lowest - b.top(), Highest - b.bottom());
    }
    return QPoint(dx, dy);
}

void TWorkFrame::MoveSelectionInDesignPixels(int dx, int dy)
{
    const QPoint move = ClampSelectionMove(dx, dy);
    // The update rectangle is extended twice, for the old place and for the new one, so that both
    // get redrawn.
    AddSelectionToUpdateRect();
    const double zoom = Shapes->Zoom;
    // At zoom 1 the distances count as design pixels; the view's zoom is put back straight after
    // the move.
    Shapes->Zoom = 1.0;
    MoveSelectedRegions(move.x(), move.y());
    Shapes->Zoom = zoom;
    AddSelectionToUpdateRect();
}

// Sets kind and fromDatabase only when it returns true.
bool TWorkFrame::GetObjectInfo(int index, int &kind, bool &fromDatabase) const
{
    const TQvObject *object = Object(index);
    if (!object)
        return false;
    kind = GetObjectKind(index);
    fromDatabase = object->IsFromDatabase();
    return true;
}

int TWorkFrame::GetSelectedObjectKind() const { return GetObjectKind(Shapes->CurrentShape); }

bool TWorkFrame::SelectedIsCalendar() const
{
    const int i = Shapes->CurrentShape;
    return i >= 0 && i < GetRegionCount() && IsCalendarRegion(i);
}

bool TWorkFrame::HasCalendar() const
{
    // Goes by the class of the object, not by the object kind stored with the shape.
    return std::any_of(Objects.begin(), Objects.end(),
                       [](const auto &object) { return dynamic_cast<const TQvCalendarObject *>(object.get()) != nullptr; });
}

int TWorkFrame::SelectedCount() { return Shapes->SelectedCount(); }

bool TWorkFrame::AnySelected(bool &nonCalendarSelected) const
{
    nonCalendarSelected = false;
    bool any = false;
    for (int i = 0; i < GetRegionCount(); ++i) {
        if (!Shapes->Shapes[size_t(i)].Selected)
            continue;
        any = true;
        if (!IsCalendarRegion(i)) {
            nonCalendarSelected = true;
            // Both answers are settled by the first selected region that is no calendar.
            break;
        }
    }
    return any;
}

int32_t TWorkFrame::GetRegionLowerLeft(int index) const
{
    if (index < 0 || index >= GetRegionCount())
        return 0;
    const QRect r = RegionBounds(index);
    const int x = RoundInt(r.left() * Zoom), y = RoundInt(r.bottom() * Zoom);
    // Packs x into the low and y into the high 16 bits: left 10 and bottom 30 at zoom 2 give 20 +
    // 60 * 65536 = 3932180. Negative values keep their low 16 bits, so the reader must take each
    // half as signed.
    return int32_t((uint32_t(uint16_t(x))) | (uint32_t(uint16_t(y)) << 16));
}

bool TWorkFrame::GetSelectedEditKind(int &kind) const
{
    const int i = Shapes->CurrentShape;
    if (!Object(i))
        return false;
    kind = GetObjectKind(i);
    if (const auto *image = dynamic_cast<const TQvImageObject *>(Object(i))) {
        // Lower-cased first, so ".WMF" matches as well; a metafile picture reports 1 in place of
        // its object kind.
        const QString ext = ExtractFileExt(image->GetPictureFile()).toLower();
        if (ext == QStringLiteral(".wmf") || ext == QStringLiteral(".emf"))
            kind = 1;
    }
    return true;
}

// ---------------------------------------------------------------- forwarders

THitResult TWorkFrame::HitTestCurrentShape(int x, int y, bool setHot) { return Shapes->HitTestCurrentShape(x, y, setHot); }
void TWorkFrame::DragPoint(int x, int y) { Shapes->DragPoint(x, y); }
// Mind the parameter order: y2 comes before x2 here, and the call passes them on in that same
// order.
void TWorkFrame::SelectInRect(int x1, int y1, int y2, int x2) { Shapes->SelectInRect(x1, y1, y2, x2); }
void TWorkFrame::EndShapeEdit(bool resetTool, bool clearMarks) { Shapes->EndEdit(resetTool, clearMarks); }
bool TWorkFrame::HitTestRegions(int x, int y, bool select) { return Shapes->HitTestRegions(x, y, select); }
void TWorkFrame::AddSelectionToUpdateRect() { Shapes->ExtendUpdateRect(); }
