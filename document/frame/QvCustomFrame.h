#pragma once
// TQvCustomFrame: one printed item with both of its sides. It owns the region geometry
// (TBezierShapes), one document object per region (same index) and one name per region, and may
// be bound to a merge database whose current record fills the bound text and picture regions.
// It reads and writes its own section of the design file:
//
//   byte     section flags: bit 0 = a merge database is bound; bits 1-7 kept as read
//   counted  database name (int32 length, bytes), only when bit 0 is set
//   ...      the shapes block of the geometry (R regions)
//   R times  the object record of region i (its class by the object kind of shape record i),
//            then the counted region name
//
// The editor's frame, the paper template's frame and the template wizard's frame derive from it.
#include "document/objects/QvObject.h"
#include "document/regions/BezierShapes.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;
class TAttribFormState;
class TDc;
class TPrintDB;
class TQvCalendarObject;
class TQvImageObject;
class TQvTextObject;

// One (field name, value) pair of the merge record last applied.
struct TQvDBCurrentRecord {
    QString FieldName;
    QString Value;
};

// The program's working merge database: opened, read and cleared again by each routine that
// needs a database's fields (one at a time, on the GUI thread).
TPrintDB &WorkingMergeDatabase();

// The object class of an object kind; a kind this program does not know gets a plain object.
std::unique_ptr<TQvObject> MakeObjectOfKind(uint8_t kind, TBezierShapes *shapes);

class TQvCustomFrame {
public:
    TQvCustomFrame();
    virtual ~TQvCustomFrame();
    TQvCustomFrame(const TQvCustomFrame &) = delete;
    TQvCustomFrame &operator=(const TQvCustomFrame &) = delete;

    // ---- virtual operations ----
    // Draws the frame's objects (the whole frame, or what touches the context's update
    // rectangle) and its region outlines.
    virtual void Draw(TDc &dc, TRenderContext &context, bool skipObjects, int editState, int objectOption,
                      int outlineOption);
    // Throws (EObjectRecordError, EShapesBlockError) when the section cannot be written.
    virtual void SaveFrameSection(QIODevice &file, const QString &path, int saveMode);
    // Throws on a damaged section; the frame is then cleared, never left half read.
    virtual void LoadFrameSection(QIODevice &file, const QString &path, int loadMode);
    virtual void CollectImageFiles(QStringList &list) const;
    virtual void DrawObject(TDc &dc, const TRenderContext &context, int index, int objectOption);
    virtual void LoadRegionObject(QIODevice &file, const QString &path, int loadMode, int index);

    // ---- life and bulk operations ----
    void Clear();
    void Assign(const TQvCustomFrame &source, bool noReload);
    void DeleteObject(int index);
    void DeleteSelectedRegions(bool withCalendars);
    bool IsCalendarRegion(int index) const;
    int GetRegionCount() const { return Shapes->Count; }
    QString GetRegionName(int index) const;
    uint8_t GetObjectKind(int index) const;
    TQvObject *Object(int index) const;
    void SelectRegion(int index, bool selected, bool makeCurrent);
    bool SetShapeTool(int kind);
    void SetZoom(int widthPx, int heightPx, double zoom);
    void SetScrollOrigin(int x, int y);
    void SetDrawOffset(int x, int y);
    void MoveSelectedRegions(int dx, int dy);
    void ShiftSecondSideRegions(int dx);
    void SetRotation(int angle, int width, int height);
    // The bounding box of all regions; the regions are then moved so that it starts at (1, 1).
    void GetFrameBounds(int &left, int &top, int &width, int &height);
    void ScaleOldDesignPoints();
    void RestoreDesignPoints();
    void UpgradeShapes(double version);
    void AddShapeRegion(int kind, float width, float height);
    void AddShapeFromSpec(const TShapeSpec &spec);
    // A region of the spec's shape holding a new object of the kind (on the back side for a
    // back-side kind), under the name; the object, which the frame owns.
    TQvObject *AddRegionOfKind(const TShapeSpec &spec, uint8_t objectKind, const QString &name);
    bool RebuildCalendar();
    int PanSelectedImage(TDc &target, const TRenderContext &context, int dx, int dy);
    void CopyContoursFrom(const TQvCustomFrame &templ, bool keepOwnNames);

    // ---- objects and names ----
    void AddRegionObject();
    void MakeUniqueRegionName(int kind, int index);
    void MakePlainObject(bool change);
    void MakeGraphObject(TAttribFormState &dialog, bool secondSide, int currentKind);
    void MakeTextObject(TAttribFormState &dialog, bool secondSide, int currentKind, bool fromDatabase);
    void MakeImageObject(TAttribFormState &dialog, bool secondSide, int wantedKind, bool fromDatabase);

    // ---- merge database ----
    void FillDialogDatabaseFields(TAttribFormState &dialog);
    void ApplyMergeRecord(TPrintDB &database, TAttribFormState *dialog = nullptr);
    int FindMatchingRecord(const TPrintDB &database) const;
    void UnbindDatabaseObjects();
    void ValidateDatabaseBindings();

    // ---- drawing ----
    void DrawOutlines(TDc &dc, const TRenderContext &context, int mode, bool marksOnly, bool withObjects, bool dragging);
    // Colour -1 narrows the context's frame clip to the inside of the closed contours.
    bool DrawContour(TDc &dc, TRenderContext &context, int32_t colour);

    // ---- section head ----
    void WriteSectionHeader(QIODevice &file);
    void ReadSectionHeader(QIODevice &file);

    // Inclusive extent of region i (left, top, right, bottom) as the bounds routines give it.
    QRect RegionBounds(int index) const;

    // ---- fields ----
    QString Caption;
    QString DatabaseName;
    bool HasDatabase = false;
    int32_t Rotation = 0;
    int32_t Width = 0, Height = 0, Left = 0, Top = 0;
    std::unique_ptr<TBezierShapes> Shapes;
    std::vector<std::unique_ptr<TQvObject>> Objects;
    QStringList RegionNames;
    double Zoom = 1.0;
    std::vector<TQvDBCurrentRecord> CurrentMergeRecord;
    uint8_t SectionFlags = 0;

private:
    void ReplaceObject(int index, std::unique_ptr<TQvObject> object, int kind);
    bool NameTakenByOther(const QString &name, int index) const;
    void CheckShapesBlockFits(QIODevice &file) const;
    void FillDialogValues(TAttribFormState &dialog, const TPrintDB &database, int record) const;
};
