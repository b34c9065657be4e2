/*
 * Keeps the regions of one frame as three lists that share an index: the geometry in Shapes, the
 * content in Objects and the names in RegionNames. Adding, deleting, copying and loading change
 * them together, and the shape generally comes first because an object is created for the index
 * its shape received. A section is written and read in one order: header, shapes block, then
 * object and name for each region. Regions may be bound to fields of a merge database; that work
 * goes through one shared working database, which is opened, used and cleared within a call.
 */
#include "document/frame/QvCustomFrame.h"

#include "document/database/PrintDataBase.h"
#include "document/frame/RegionNameSet.h"
#include "document/objects/AttribFormState.h"
#include "document/objects/ObjectFactory.h"
#include "document/objects/QvCalendarObject.h"
#include "document/objects/QvGraphObject.h"
#include "document/objects/QvImageObject.h"
#include "document/objects/QvTextObject.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/gdi/Dc.h"
#include "platform/rt/Numbers.h"
#include "platform/rt/Paths.h"

#include <QFileInfo>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>

namespace {

TTessaroGlobals &G() { return TessaroGlobals(); }

// Caption numbers of the region base names by object kind.
int BaseCaptionOfKind(int kind)
{
    // The two sides of a kind share a base name, so a first-side and a second-side region are told
    // apart by their number alone.
    switch (kind) {
    case okContour: return 67;
    case okLine:
    case okLine2: return 68;
    case okText:
    case okText2: return 233;
    case okImage:
    case okImage2: return 232;
    default: return 227;
    }
}

bool FileExists(const QString &path) { return QFileInfo(path).isFile(); }

bool IsTextKind(uint8_t kind) { return kind == okText || kind == okText2; }
// The calendar kinds are in neither list, so filling from a merge record and checking the bindings
// pass over them.
bool IsPictureKind(uint8_t kind) { return kind == okImage || kind == okImage2; }

bool NameListHolds(const QStringList &names, const QString &name)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const QString &n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
}

// Opens the working database of a frame's binding with all records or the first only; a file
// that is missing or damaged leaves it empty (no fields), so every binding counts as unmatched.
TPrintDB &OpenWorkingDatabase(const QString &databaseName, bool all)
{
    // The returned reference is to the shared database: the next call replaces its contents, so a
    // caller finishes with it and clears it before anything else opens one.
    TPrintDB &db = WorkingMergeDatabase();
    db.Clear();
    db.Name = databaseName + QStringLiteral(".pdb");
    try {
        db.Open(all);
    } catch (const EPrintDBError &) {
        db.Clear();
    }
    return db;
}

}   // namespace

// One database for all frames, created on the first call and kept until the program ends. Nothing
// ties its contents to a particular frame.
TPrintDB &WorkingMergeDatabase()
{
    static TPrintDB database;
    return database;
}

// Does not return null: a kind the factory does not know gets a plain object, so that each region
// still has an entry at its index.
std::unique_ptr<TQvObject> MakeObjectOfKind(uint8_t kind, TBezierShapes *shapes)
{
    std::unique_ptr<TQvObject> object = CreateObjectForKind(kind, shapes);
    if (!object)
        object = std::make_unique<TQvObject>(shapes);
    return object;
}

// ---------------------------------------------------------------- life

TQvCustomFrame::TQvCustomFrame() : Shapes(std::make_unique<TBezierShapes>()) {}

TQvCustomFrame::~TQvCustomFrame()
{
    // The objects were given a pointer to Shapes, so they are freed here while the geometry still
    // exists.
    Clear();
    CurrentMergeRecord.clear();
}

void TQvCustomFrame::Clear()
{
    // A large design's objects lie far apart in memory, out of the caches. They are freed in
    // the order they were read, each region's name beside its object as the reading made them,
    // so the walk through the freed memory goes one way; each object is asked for a few ahead
    // of its turn, so its destructor does not wait for it.
    constexpr size_t ahead = 8;
    // A list that was moved from has no promised contents, so the member is set to an empty one
    // explicitly.
    QStringList names = std::move(RegionNames);
    RegionNames = QStringList();
    // A list shared with another frame, as after Assign, would be copied in full by the first
    // write to it. In that case the names are not emptied one by one and the reference is simply
    // dropped at the end.
    const bool namesOwned = names.isDetached();
    for (size_t i = 0; i < Objects.size(); ++i) {
        // Only a hint to the processor: while object 0 is freed, object 8 is fetched. The bound
        // keeps the index inside the list for the last eight.
        if (i + ahead < Objects.size())
            __builtin_prefetch(Objects[i + ahead].get());
        Objects[i].reset();
        if (namesOwned && qsizetype(i) < names.size())
            names[qsizetype(i)] = QString();
    }
    Objects.clear();
    names.clear();
    // Comes after the objects, which point to it. The caption, the placement and the current merge
    // record are not touched by clearing.
    Shapes->Clear();
    HasDatabase = false;
    DatabaseName.clear();
}

// The source must be another frame, since the first step empties this one. The frame's own Left,
// Top, Width, Height and Rotation are not taken over.
void TQvCustomFrame::Assign(const TQvCustomFrame &source, bool noReload)
{
    Clear();
    Shapes->Assign(*source.Shapes);
    for (int i = 0; i < source.GetRegionCount(); ++i) {
        // The top bit is masked off before the factory sees the kind: 0x85 is looked up as 5.
        const uint8_t kind = source.Shapes->Shapes[size_t(i)].ObjectKind & 0x7F;
        // The new object is tied to this frame's geometry, not the source's, so the source may be
        // destroyed afterwards.
        std::unique_ptr<TQvObject> object = MakeObjectOfKind(kind, Shapes.get());
        // A source region without an object leaves the new object with its defaults; the lists
        // here still end up equally long.
        if (size_t(i) < source.Objects.size())
            object->Assign(*source.Objects[size_t(i)], !noReload);
        Objects.push_back(std::move(object));
    }
    RegionNames = source.RegionNames;
    Caption = source.Caption;
    HasDatabase = source.HasDatabase;
    DatabaseName = source.DatabaseName;
}

// Removes the object alone; the caller has to remove the name and the shape of the same index. An
// index out of range is ignored.
void TQvCustomFrame::DeleteObject(int index)
{
    if (index >= 0 && size_t(index) < Objects.size())
        Objects.erase(Objects.begin() + index);
}

void TQvCustomFrame::DeleteSelectedRegions(bool withCalendars)
{
    // Runs backwards so that a removal does not shift the indexes still to come: with 1 and 3
    // selected, 3 goes first and 1 is still in its place.
    for (int i = GetRegionCount() - 1; i >= 0; --i) {
        if (!Shapes->Shapes[size_t(i)].Selected || (IsCalendarRegion(i) && !withCalendars))
            continue;
        DeleteObject(i);
        if (i < RegionNames.size())
            RegionNames.removeAt(i);
    }
    // The shapes go last because the loop reads the selection and the kind from them. The same
    // calendar flag is passed on, as both passes must drop the same regions.
    Shapes->DeleteSelected(withCalendars);
}

bool TQvCustomFrame::IsCalendarRegion(int index) const
{
    const uint8_t kind = GetObjectKind(index);
    return kind == okCalendar || kind == okCalendar2;
}

// An index without a name gives an empty string.
QString TQvCustomFrame::GetRegionName(int index) const { return RegionNames.value(index); }

uint8_t TQvCustomFrame::GetObjectKind(int index) const
{
    return index >= 0 && index < GetRegionCount() ? Shapes->Shapes[size_t(index)].ObjectKind : 0;
}

// Null for an index out of range, including the -1 of "no current shape"; the Make methods rely on
// this to do nothing then. The frame keeps ownership.
TQvObject *TQvCustomFrame::Object(int index) const
{
    return index >= 0 && size_t(index) < Objects.size() ? Objects[size_t(index)].get() : nullptr;
}

void TQvCustomFrame::SelectRegion(int index, bool selected, bool makeCurrent)
{
    if (index < 0 || index >= GetRegionCount())
        return;
    Shapes->Shapes[size_t(index)].Selected = selected ? 1 : 0;
    if (makeCurrent) {
        Shapes->CurrentShape = index;
        Shapes->CurrentTool = Shapes->Shapes[size_t(index)].ShapeKind;
    } else {
        // Selecting without making current also drops the earlier current shape, so methods that
        // work on CurrentShape have no target until one is set again.
        Shapes->CurrentShape = -1;
    }
}

bool TQvCustomFrame::SetShapeTool(int kind) { return Shapes->SetShapeTool(kind); }

void TQvCustomFrame::SetZoom(int widthPx, int heightPx, double zoom)
{
    Zoom = zoom;
    Shapes->Zoom = zoom;
    // The frame size is in design units and does not depend on the zoom: 600 pixels at a
    // DesignScale of 2 are stored as 300.
    Shapes->FrameWidth = RoundInt(widthPx / G().DesignScale);
    Shapes->FrameHeight = RoundInt(heightPx / G().DesignScale);
}

void TQvCustomFrame::SetScrollOrigin(int x, int y)
{
    Shapes->ScrollOriginX = x;
    Shapes->ScrollOriginY = y;
}

void TQvCustomFrame::SetDrawOffset(int x, int y)
{
    Shapes->DrawOffsetX = x;
    Shapes->DrawOffsetY = y;
}

void TQvCustomFrame::MoveSelectedRegions(int dx, int dy) { Shapes->MoveSelected(dx, dy); }

void TQvCustomFrame::ShiftSecondSideRegions(int dx)
{
    for (int i = 0; i < GetRegionCount(); ++i)
        if (IsSecondSideKind(GetObjectKind(i)))
            Shapes->ShiftShape(dx, 0, i);
}

void TQvCustomFrame::SetRotation(int angle, int width, int height)
{
    Rotation = angle;
    Shapes->FrameRotation = angle;
    // Any angle that is not a multiple of 180 counts as a quarter turn and swaps the sides. A 300
    // x 200 frame at 90 degrees gets its centre at 100, 150.
    const bool upright = angle % 180 == 0;
    Shapes->RotationCentreX = int16_t(RoundInt((upright ? width : height) / 2.0));
    Shapes->RotationCentreY = int16_t(RoundInt((upright ? height : width) / 2.0));
    Shapes->StartAngle = angle * M_PI / 180.0;
}

// The index must be valid; it is not checked here. Curves and polygons are measured by their own
// bounds, other shapes by two opposite corners.
QRect TQvCustomFrame::RegionBounds(int index) const
{
    const uint8_t kind = Shapes->Shapes[size_t(index)].ShapeKind;
    TShapePoint ll, ur;
    if (kind == skCurve || kind == skPolygon) {
        const auto bounds = Shapes->CurveBounds(index);
        ll = bounds.first;
        ur = bounds.second;
    } else {
        ll = Shapes->LowerLeft(index, true);
        ur = Shapes->UpperRight(index, true);
    }
    // The y axis points down, so the upper right corner supplies the top and the lower left one
    // the bottom. A QRect built from two points includes both of them.
    return QRect(QPoint(ll.x, ur.y), QPoint(ur.x, ll.y));
}

// Besides measuring, this moves the regions so that their common box starts at 1, 1. The values
// returned in left and top are those from before the move.
void TQvCustomFrame::GetFrameBounds(int &left, int &top, int &width, int &height)
{
    QRect box;
    for (int i = 0; i < GetRegionCount(); ++i) {
        const QRect r = RegionBounds(i);
        // The first region replaces the box instead of widening it, otherwise the empty starting
        // rectangle would pull the corner towards 0, 0.
        box = i == 0 ? r : QRect(QPoint(std::min(box.left(), r.left()), std::min(box.top(), r.top())),
                                 QPoint(std::max(box.right(), r.right()), std::max(box.bottom(), r.bottom())));
    }
    if (GetRegionCount() == 0)
        box = QRect(QPoint(1, 1), QPoint(1, 1));
    left = box.left();
    top = box.top();
    // Both edges belong to the box: from 11 to 110 is 100 wide, and the regions then move by -10.
    width = box.right() - box.left() + 1;
    height = box.bottom() - box.top() + 1;
    for (int i = 0; i < GetRegionCount(); ++i)
        Shapes->ShiftShape(1 - box.left(), 1 - box.top(), i);
}

void TQvCustomFrame::ScaleOldDesignPoints() { Shapes->PrepareForSave(); }
void TQvCustomFrame::RestoreDesignPoints() { Shapes->RestoreAfterSave(); }
void TQvCustomFrame::UpgradeShapes(double version)
{
    if (version < 1.4)
        Shapes->UpgradeShapes(version);
}

void TQvCustomFrame::AddShapeRegion(int kind, float width, float height)
{
    Shapes->AddShapeRegion(kind, width, height);
    // Must follow the new shape, because the object is set up for the last shape in the list.
    AddRegionObject();
}

void TQvCustomFrame::AddShapeFromSpec(const TShapeSpec &spec)
{
    Shapes->AddShapeFromSpec(spec);
    AddRegionObject();
}

// Adds a region of a known kind without consulting NewRegionKind, and appends the name as given,
// with no check that it is unique. The returned object belongs to the frame and is valid until
// that region is replaced or removed.
TQvObject *TQvCustomFrame::AddRegionOfKind(const TShapeSpec &spec, uint8_t objectKind, const QString &name)
{
    Shapes->AddShapeFromSpec(spec);
    std::unique_ptr<TQvObject> object = MakeObjectOfKind(objectKind, Shapes.get());
    object->SetObjectType(objectKind, Shapes->Count - 1);
    object->SecondSide = IsSecondSideKind(objectKind) ? 1 : 0;
    Objects.push_back(std::move(object));
    RegionNames.append(name);
    return Objects.back().get();
}

// Adds to what the list already holds. Pictures whose file is missing, or whose path is already
// listed in the same spelling, are skipped.
void TQvCustomFrame::CollectImageFiles(QStringList &list) const
{
    for (const auto &object : Objects) {
        const auto *image = dynamic_cast<const TQvImageObject *>(object.get());
        if (!image)
            continue;
        const QString file = image->GetPictureFile();
        if (!file.isEmpty() && !list.contains(file) && FileExists(file))
            list.append(file);
    }
}

// Rebuilds the first calendar found and stops there; false also means that the frame has none.
bool TQvCustomFrame::RebuildCalendar()
{
    for (const auto &object : Objects)
        if (auto *calendar = dynamic_cast<TQvCalendarObject *>(object.get()))
            return calendar->GenerateCalendar();
    return false;
}

// Takes over the template's place, size and rotation and swaps this frame's contours for the
// template's. Regions of other kinds stay and come before the new contours.
void TQvCustomFrame::CopyContoursFrom(const TQvCustomFrame &templ, bool keepOwnNames)
{
    Rotation = templ.Rotation;
    Width = templ.Width;
    Height = templ.Height;
    Left = templ.Left;
    Top = templ.Top;
    // Sets the flag of each region both ways, so the deletion below hits exactly the contours and
    // not what was selected before. The earlier selection is lost.
    for (int i = 0; i < GetRegionCount(); ++i)
        Shapes->Shapes[size_t(i)].Selected = GetObjectKind(i) == okContour ? 1 : 0;
    DeleteSelectedRegions(false);
    for (int i = 0; i < templ.GetRegionCount(); ++i) {
        if (templ.GetObjectKind(i) != okContour)
            continue;
        Objects.push_back(std::make_unique<TQvObject>(Shapes.get()));
        Shapes->AppendShapeFrom(*templ.Shapes, i);
        // The object is already in the list, so this index lies past its end and the name is
        // appended. That gives the next step an entry to overwrite.
        MakeUniqueRegionName(okContour, int(Objects.size()));
        if (!keepOwnNames)
            RegionNames.last() = templ.GetRegionName(i);
    }
}

// ---------------------------------------------------------------- objects and names

void TQvCustomFrame::AddRegionObject()
{
    // A plain object goes in first, since the Make methods replace an existing entry and do
    // nothing without one.
    Objects.push_back(std::make_unique<TQvObject>(Shapes.get()));
    const int kind = G().NewRegionKind;
    if (kind != 0) {
        TAttribFormState dialog(G().ContoursFixed != 0);
        // Kinds 4 to 6 are the second-side forms of 1 to 3: line, text and image.
        const bool secondSide = kind >= 4 && kind <= 6;
        if (secondSide)
            Shapes->MirrorShape(Shapes->FrameWidth, Shapes->Count - 1);
        // The Make methods find their region through CurrentShape, so it has to point at the new
        // shape before they run.
        Shapes->CurrentShape = Shapes->Count - 1;
        if (kind == 1 || kind == 4)
            MakeGraphObject(dialog, secondSide, 0);
        else if (kind == 2 || kind == 5)
            MakeTextObject(dialog, secondSide, 0, false);
        else if (kind == 3 || kind == 6)
            MakeImageObject(dialog, secondSide, 0, false);
    }
    MakeUniqueRegionName(kind, int(Objects.size()));
}

// Compares without regard to case. The region's own index is left out so that it may keep its
// name; an index past the end compares with the whole list.
bool TQvCustomFrame::NameTakenByOther(const QString &name, int index) const
{
    for (int k = 0; k < RegionNames.size(); ++k)
        if (k != index && RegionNames[k].compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TQvCustomFrame::MakeUniqueRegionName(int kind, int index)
{
    const QString base = CaptionText(BaseCaptionOfKind(kind));
    const bool calendar = kind == okCalendar || kind == okCalendar2;
    // Numbers from 0 upwards until one is free: with 0 and 1 taken the region gets 2. A calendar
    // tries its fixed name first and goes on with the base name and 1.
    QString candidate = calendar ? G().CalendarRegionName : base + u'0';
    for (int counter = 1; NameTakenByOther(candidate, index); ++counter)
        candidate = base + QString::number(counter);
    // Renames in place when the region already has both object and name; otherwise the name
    // belongs to a region just being added and is appended.
    if (index < int(Objects.size()) && index < RegionNames.size())
        RegionNames[index] = candidate;
    else
        RegionNames.append(candidate);
}

// The index must exist. The old object is destroyed here, so pointers obtained earlier for this
// region are no longer valid.
void TQvCustomFrame::ReplaceObject(int index, std::unique_ptr<TQvObject> object, int kind)
{
    object->SetObjectType(kind, index);
    Objects[size_t(index)] = std::move(object);
}

void TQvCustomFrame::MakePlainObject(bool change)
{
    const int i = Shapes->CurrentShape;
    if (change && Object(i))
        ReplaceObject(i, std::make_unique<TQvObject>(Shapes.get()), okContour);
}

void TQvCustomFrame::MakeGraphObject(TAttribFormState &dialog, bool secondSide, int currentKind)
{
    const int i = Shapes->CurrentShape;
    if (!Object(i))
        return;
    // A region that is already a line keeps its object and just takes the new values; any other is
    // given a new object first, and its old content goes.
    if (currentKind != okLine && currentKind != okLine2)
        ReplaceObject(i, std::make_unique<TQvGraphObject>(Shapes.get()), secondSide ? okLine2 : okLine);
    Objects[size_t(i)]->FromPropertiesDialog(dialog, false);
}

void TQvCustomFrame::MakeTextObject(TAttribFormState &dialog, bool secondSide, int currentKind, bool fromDatabase)
{
    const int i = Shapes->CurrentShape;
    if (!Object(i))
        return;
    if (currentKind != okText && currentKind != okText2)
        ReplaceObject(i, std::make_unique<TQvTextObject>(Shapes.get()), secondSide ? okText2 : okText);
    Objects[size_t(i)]->FromPropertiesDialog(dialog, fromDatabase);
}

void TQvCustomFrame::MakeImageObject(TAttribFormState &dialog, bool secondSide, int wantedKind, bool fromDatabase)
{
    const int i = Shapes->CurrentShape;
    if (!Object(i))
        return;
    // Decided by the object's class, not by a kind passed in. An object that is already an image
    // stays, and wantedKind matters only when a new one has to be made.
    if (!dynamic_cast<TQvImageObject *>(Objects[size_t(i)].get())) {
        if (wantedKind == okCalendar || wantedKind == okCalendar2)
            ReplaceObject(i, std::make_unique<TQvCalendarObject>(Shapes.get()), secondSide ? okCalendar2 : okCalendar);
        else
            ReplaceObject(i, std::make_unique<TQvImageObject>(Shapes.get()), secondSide ? okImage2 : okImage);
    }
    Objects[size_t(i)]->FromPropertiesDialog(dialog, fromDatabase);
}

// ---------------------------------------------------------------- merge database

void TQvCustomFrame::FillDialogValues(TAttribFormState &dialog, const TPrintDB &database, int record) const
{
    std::vector<TDialogDatabaseField> fields;
    // Without a valid record the fields are still listed, with empty values, so the dialog can
    // offer them.
    const bool hasRecords = database.RecordCount() > 0 && record >= 0 && record < database.RecordCount();
    for (int f = 0; f < database.FieldCount(); ++f) {
        TDialogDatabaseField field;
        field.Name = database.Fields[f].FieldName;
        field.Type = database.Fields[f].FieldType;
        field.Value = hasRecords ? database.Records[record].value(f) : QString();
        fields.push_back(field);
    }
    dialog.SetDatabaseFields(DatabaseName, fields, hasRecords);
}

void TQvCustomFrame::FillDialogDatabaseFields(TAttribFormState &dialog)
{
    // Done before the check, so that a frame without a database leaves the dialog without the
    // database types.
    dialog.RemoveDatabaseTypes();
    if (!HasDatabase)
        return;
    TPrintDB &db = OpenWorkingDatabase(DatabaseName, true);
    int record = FindMatchingRecord(db);
    if (record == -1) {
        // With no matching record the first one is written into the frame, so filling the dialog
        // can change the frame's texts and pictures. PlacingMode is raised just for that step and
        // then gets its former value back.
        if (db.RecordCount() > 0) {
            db.CurrentRecord = 0;
            const uint8_t placing = G().PlacingMode;
            G().PlacingMode = 1;
            ApplyMergeRecord(db);
            G().PlacingMode = placing;
        }
        // Also reached with an empty database; FillDialogValues then finds no valid record and
        // leaves the values empty.
        record = 0;
    }
    if (Object(Shapes->CurrentShape))
        dialog.SetShapeKind(Shapes->Shapes[size_t(Shapes->CurrentShape)].ShapeKind);
    FillDialogValues(dialog, db, record);
    db.Clear();
}

void TQvCustomFrame::ApplyMergeRecord(TPrintDB &database, TAttribFormState *dialog)
{
    const int record = database.CurrentRecord;
    if (database.RecordCount() > 0 && record >= 0 && record < database.RecordCount()) {
        const Tfieldcols &values = database.Records[record];
        // Matches both type and name, the name without regard to case. The found flag separates a
        // missing field from one whose value is empty.
        auto valueOf = [&](const QString &fieldName, uint8_t type, bool &found) {
            for (int f = 0; f < database.FieldCount(); ++f)
                if (database.Fields[f].FieldType == type && CompareUpper(database.Fields[f].FieldName, fieldName) == 0) {
                    found = true;
                    return values.value(f);
                }
            found = false;
            return QString();
        };
        for (int i = 0; i < GetRegionCount(); ++i) {
            const uint8_t kind = GetObjectKind(i);
            bool found = false;
            if (IsTextKind(kind)) {
                auto *text = dynamic_cast<TQvTextObject *>(Object(i));
                if (!text || !text->IsFromDatabase())
                    continue;
                // A missing field leaves the text alone, while an empty value does empty it.
                const QString value = valueOf(text->GetFieldName(), ftText, found);
                if (found)
                    text->SetText(value);
            } else if (IsPictureKind(kind)) {
                auto *image = dynamic_cast<TQvImageObject *>(Object(i));
                if (!image || !image->IsFromDatabase())
                    continue;
                const QString value = valueOf(image->GetFieldName(), ftPicture, found);
                if (!found)
                    continue;
                const QString source = TPrintDB::ImagePathOf(value);
                // The region shows a copy in the work folder, not the source file. If the source
                // is missing or cannot be copied, the picture is cleared so that the previous
                // record's picture does not remain.
                const QString copy = IncludeTrailingSlash(G().Param.WorkFolder) + ExtractFileName(source);
                if (!source.isEmpty() && FileExists(source) && CopyPictureFile(source, copy))
                    image->SetPictureFile(copy, true);
                else
                    image->SetPictureFile(QString(), false);
            }
        }
        // Keeps the whole record, including fields that no region is bound to.
        CurrentMergeRecord.clear();
        for (int f = 0; f < database.FieldCount(); ++f)
            CurrentMergeRecord.push_back({database.Fields[f].FieldName, values.value(f)});
    }
    if (!G().PlacingMode && dialog)
        FillDialogValues(*dialog, database, database.CurrentRecord);
}

int TQvCustomFrame::FindMatchingRecord(const TPrintDB &database) const
{
    // The two lists run in parallel: entry n of values is looked for in column n.
    QList<int32_t> columns;
    QStringList values;
    for (int i = 0; i < GetRegionCount(); ++i) {
        const TQvObject *object = Object(i);
        if (!object || !object->IsFromDatabase())
            continue;
        if (const auto *text = dynamic_cast<const TQvTextObject *>(object)) {
            columns.append(database.FieldIndex(text->GetFieldName()));
            values.append(text->GetText());
        } else if (const auto *image = dynamic_cast<const TQvImageObject *>(object)) {
            if (dynamic_cast<const TQvCalendarObject *>(object))
                continue;
            columns.append(database.FieldIndex(image->GetFieldName()));
            // Only the file name is compared, because a merged picture points at its copy in the
            // work folder and the folders would differ.
            values.append(ExtractFileName(image->GetPictureFile()));
        }
    }
    // A frame without bound regions, or with one field the database lacks, matches nothing, rather
    // than matching on the remaining fields.
    if (columns.isEmpty() || columns.contains(-1))
        return -1;
    return database.FindRecord(columns, values);
}

// Drops the bindings of the objects only; HasDatabase and DatabaseName remain set.
void TQvCustomFrame::UnbindDatabaseObjects()
{
    for (const auto &object : Objects) {
        if (auto *text = dynamic_cast<TQvTextObject *>(object.get()))
            text->ClearDatabaseField();
        else if (auto *image = dynamic_cast<TQvImageObject *>(object.get()))
            image->ClearDatabaseField();
    }
}

void TQvCustomFrame::ValidateDatabaseBindings()
{
    if (!HasDatabase)
        return;
    // The check needs the field list alone, so the first record is enough. A database that cannot
    // be read has no fields, and the bound texts and pictures lose their binding.
    const TPrintDB &db = OpenWorkingDatabase(DatabaseName, false);
    auto hasField = [&](const QString &name, uint8_t type) {
        return std::any_of(db.Fields.begin(), db.Fields.end(), [&](const TDBFields &f) {
            return f.FieldType == type && CompareUpper(f.FieldName, name) == 0;
        });
    };
    for (int i = 0; i < GetRegionCount(); ++i) {
        const uint8_t kind = GetObjectKind(i);
        if (IsTextKind(kind)) {
            if (auto *text = dynamic_cast<TQvTextObject *>(Object(i)); text && text->IsFromDatabase())
                if (!hasField(text->GetFieldName(), ftText) || text->GetText().isEmpty())
                    text->ClearDatabaseField();
        } else if (IsPictureKind(kind)) {
            if (auto *image = dynamic_cast<TQvImageObject *>(Object(i)); image && image->IsFromDatabase())
                if (!hasField(image->GetFieldName(), ftPicture) || image->GetPictureFile().isEmpty())
                    image->ClearDatabaseField();
        }
    }
    // Empties the database that db refers to, so it must stay after the last use of db.
    WorkingMergeDatabase().Clear();
}

// ---------------------------------------------------------------- file

void TQvCustomFrame::WriteSectionHeader(QIODevice &file)
{
    // Bit 0 tells the reader whether a database name follows; the other bits are kept as they were
    // read. Flags of 6 become 7 once a database is set.
    SectionFlags = uint8_t((SectionFlags & ~1u) | (HasDatabase ? 1u : 0u));
    TObjectWriter out(file);
    out.Byte(SectionFlags);
    if (HasDatabase)
        out.CountedString(DatabaseName);
}

void TQvCustomFrame::ReadSectionHeader(QIODevice &file)
{
    TObjectReader in(file);
    SectionFlags = in.Byte();
    HasDatabase = (SectionFlags & 1) != 0;
    // Without the bit the name is not touched; loading clears the frame beforehand, so it is empty
    // then.
    if (HasDatabase)
        DatabaseName = in.CountedString();
}

void TQvCustomFrame::SaveFrameSection(QIODevice &file, const QString &path, int saveMode)
{
    WriteSectionHeader(file);
    Shapes->SaveShapes(file);
    TObjectWriter out(file);
    for (int i = 0; i < GetRegionCount(); ++i) {
        TQvObject *object = Object(i);
        // Thrown in the middle of writing: the header, the shapes and the earlier regions are
        // already in the file by then.
        if (!object)
            throw EObjectRecordError("a region without its object");
        object->SaveToFile(file, path, saveMode, i);
        // Written even when empty, since the reader expects a name after each object.
        out.CountedString(GetRegionName(i));
    }
}

// The shapes block holds its two counts first; the records and points they announce must fit
// in what the file still holds before the geometry allocates for them.
void TQvCustomFrame::CheckShapesBlockFits(QIODevice &file) const
{
    // A sequential device cannot tell how much is still to come, so there the counts go unchecked.
    if (file.isSequential())
        return;
    // Peeking leaves the position alone, so LoadShapes reads the counts again itself and they
    // still count as available bytes.
    const QByteArray head = file.peek(8);
    if (head.size() < 8)
        throw EShapesBlockError("damaged shapes block: the file ends in its counts");
    const qint64 shapes = qFromLittleEndian<int32_t>(head.constData());
    const qint64 points = qFromLittleEndian<int32_t>(head.constData() + 4);
    // Eight bytes of counts, 16 for each shape and 4 for each point: 10 shapes with 40 points need
    // 328 bytes. The 64-bit arithmetic keeps huge counts from wrapping round to a small sum.
    if (shapes < 0 || points < 0 || 8 + 16 * shapes + 4 * points > file.bytesAvailable())
        throw EShapesBlockError("damaged shapes block: its counts are larger than the file");
}

void TQvCustomFrame::LoadFrameSection(QIODevice &file, const QString &path, int loadMode)
{
    Clear();
    try {
        ReadSectionHeader(file);
        CheckShapesBlockFits(file);
        Shapes->LoadShapes(file);
        TObjectReader in(file);
        const QString lowerPath = path.toLower();
        // The template folder is compared only when it is set, because an empty string is
        // contained in any path.
        const bool fromTemplate = lowerPath.contains(G().AltTemplateFolder.toLower()) ||
                                  (!G().TemplateFolder.isEmpty() && lowerPath.contains(G().TemplateFolder.toLower()));
        // A quick filter in front of the linear search: the names are compared one by one only
        // when the filter cannot rule the name out, which keeps large designs from comparing each
        // name with all earlier ones.
        TRegionNameSet names;
        names.Reserve(GetRegionCount());
        Objects.reserve(size_t(GetRegionCount()));
        RegionNames.reserve(GetRegionCount());
        for (int i = 0; i < GetRegionCount(); ++i) {
            LoadRegionObject(file, path, loadMode, i);
            QString name = in.CountedString();
            if (names.MayHold(name) && NameListHolds(RegionNames, name))
                for (int counter = i + 1; NameListHolds(RegionNames, name); ++counter)
                    name = name.left(name.size() - 1) + QString::number(counter);
            RegionNames.append(name);
            // Names from an inserted template are replaced by fresh numbered ones. The object and
            // the name are already in their lists, so the renaming happens in place.
            if (loadMode == lmInsertFrame && fromTemplate)
                MakeUniqueRegionName(GetObjectKind(i), i);
            // Takes the name from the list, as the step above may have changed it.
            names.Add(RegionNames[i]);
        }
    } catch (...) {
        // A partly read frame is emptied before the error goes on. The insert scale is reset on
        // this way out too, so that it does not affect the next load.
        Clear();
        G().InsertScale = 1.0f;
        throw;
    }
    G().InsertScale = 1.0f;
    // Needs the objects and names complete, as it goes through all regions and drops bindings the
    // database no longer supports.
    ValidateDatabaseBindings();
}

void TQvCustomFrame::LoadRegionObject(QIODevice &file, const QString &path, int loadMode, int index)
{
    const uint8_t kind = GetObjectKind(index);
    // The kind comes from the shapes block, which has to be loaded before the first object record
    // is read.
    std::unique_ptr<TQvObject> object = MakeObjectOfKind(kind, Shapes.get());
    object->LoadFromFile(file, path, loadMode, index);
    object->StoreLineWidth(index);
    // Regions are loaded in index order, so appending puts the object at its shape's index.
    Objects.push_back(std::move(object));
    if (kind == okLine2 || kind == okText2 || kind == okImage2) {
        Objects.back()->SecondSide = 1;
        if (loadMode == lmInsertFrame && G().InsertedPageWidth != G().PageWidthOverScale) {
            // The page width comes from the file; a shift beyond the 16-bit points moves them
            // to the edge of their range, as any larger one would.
            const double difference = double(G().PageWidthOverScale) - double(G().InsertedPageWidth);
            // Moves a second-side region by the difference of the page widths: 500 here against
            // 400 in the file, at an insert scale of 1.5, shifts it by 150.
            const int shift = RoundInt(std::clamp(difference * double(G().InsertScale), -65536.0, 65536.0));
            Shapes->ShiftShape(shift, 0, index);
        }
    }
    // Only text regions keep the outset that was read; the list may be shorter than the regions,
    // hence the bound.
    if (!IsTextKind(kind) && size_t(index) < Shapes->Outsets.size())
        Shapes->Outsets[size_t(index)] = 0;
}
