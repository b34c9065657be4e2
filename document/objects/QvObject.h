#pragma once
// TQvObject: the document object of a region, and the object of a plain contour (kind 0).
//
// Every region of a frame carries one object, created by the frame from the region's object
// kind (okContour ... okCalendar2 in document/regions/BezierShapes.h). The object keeps no geometry:
// it addresses its region by index in the frame's TBezierShapes, which it borrows. The frame
// reaches its objects only through the virtual operations below.
//
// Records: an object reads and writes its record at the current position of the design file
// (TObjectReader / TObjectWriter, document/records/ObjectRecord.h). A record carries no kind
// and no length; optional blocks start with the tags -1, -2, -3 in the place of the record's
// first 32-bit value. Read and write failures throw EObjectRecordError.
#include "document/records/ObjectRecord.h"
#include "document/regions/RegionGlobals.h"
#include "platform/gdi/GdiObjects.h"

#include <QString>

#include <cstdint>
#include <utility>

class QIODevice;
class TAttribFormState;
class TBezierShapes;
class TDc;
struct TRenderContext;

// Load modes and save modes of the design file.
enum : int { lmOpen = 0, lmInsertFrame = 1, lmPageNames = 2, lmCountOnly = 3, lmNamesOnly = 4 };
enum : int { smTemplateVariants = 0, smEditor = 1, smArchiveCopy = 2 };

// Kinds 4, 5, 6 and 8 belong to the second side.
bool IsSecondSideKind(uint8_t kind);
// True for the object kinds this program knows (0 to 8).
bool IsKnownObjectKind(uint8_t kind);

class TQvObject {
public:
    explicit TQvObject(TBezierShapes *shapes);
    virtual ~TQvObject();
    TQvObject(const TQvObject &) = delete;
    TQvObject &operator=(const TQvObject &) = delete;

    // ---- virtual operations ----
    virtual void SetObjectType(int kind, int regionIndex);
    // Draws the object of region regionIndex onto dc, the frame turned by rotation.
    virtual void Draw(TDc &dc, const TRenderContext &context, int regionIndex, int rotation, int pass);
    // designFilePath names the design file being read or written (pictures are kept beside it).
    virtual void LoadFromFile(QIODevice &file, const QString &designFilePath, int loadMode, int regionIndex);
    virtual void SaveToFile(QIODevice &file, const QString &designFilePath, int saveMode, int regionIndex);
    // The source is an object of the same class; a source of another class gives the base copy.
    virtual void Assign(const TQvObject &source, bool reloadPicture = false);
    virtual void ToPropertiesDialog(TAttribFormState &dialog, int typeOffset, bool &fromDatabase);
    virtual void FromPropertiesDialog(TAttribFormState &dialog, bool fromDatabase);
    virtual bool IsFromDatabase() const;
    virtual void GetSize(int &width, int &height);
    virtual void MarkOutlinePass(int regionIndex, bool before);
    virtual bool PanImage(TDc &dc, const TRenderContext &context, int dx, int dy);
    virtual void StoreLineWidth(int regionIndex);

    // ---- base operations ----
    uint8_t GetObjectKind(int index, bool clipboard) const;
    void SetDrawState(int rotation, bool rendering);
    // A gradient angle in degrees corrected for the frame rotation of the drawing.
    int RotateAngle(int angle) const;
    // Sets the colour (also in the region's shape record); an end colour of -1 switches the
    // gradient off and keeps the previous end colour.
    void SetFillColors(int regionIndex, int32_t colour, int32_t endColour);
    TColorRef GetColor() const { return Colour; }
    void GetRegionSize(int regionIndex, int &width, int &height) const;
    void GetRegionOrigin(int regionIndex, double &left, double &top) const;
    TBezierShapes *Geometry() const { return Shapes; }
    bool HasRegion(int regionIndex) const;
    // True when the region's kind is firstKind while the first side is drawn, or secondKind
    // while the second side is drawn.
    bool DrawsOnShownSide(const TRenderContext &context, int regionIndex, uint8_t firstKind, uint8_t secondKind) const;

    // ---- fields ----
    int16_t PairFirst = 0, PairSecond = 0;   // carried unchanged in the kind-0 record
    TBezierShapes *Shapes = nullptr;         // the frame's region geometry, borrowed
    TColorRef Colour = 0;
    uint8_t GradientOn = 0;
    int32_t GradientAngle = 0;
    TColorRef GradientEndColour = 0;
    int32_t Rotation = 0;
    uint8_t RenderingFlag = 0;
    uint8_t SecondSide = 0;

private:
    std::pair<TShapePoint, TShapePoint> RegionBox(int regionIndex) const;
};
