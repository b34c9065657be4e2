#pragma once
// The selection of a document: the part of the image that commands and tools are confined to.
// It lives in three forms at once: a region in image coordinates (the master copy), an 8-bit
// mask of the document's size (255 inside, 0 outside) that tools read pixel by pixel, and the
// mask's own region, from which the outline is drawn. Every change is undoable through region
// files in the editor's temporary folder.
#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/CoreTypes.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Region.h"
#include "platform/imaging/LBitmap.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

// Combine modes of a new outline.
enum TSelCombineMode : int {
    cmNew = 0,
    cmAdd = 1,
    cmSubtract = 2,
    cmMove = 3,       // while the outline is being dragged
    cmIntersect = 4,
    cmDeselect = 5,   // a click that did not drag
};

// Region files. Each starts with a marker that says which of the two forms follows, so a file
// is never read in the wrong form: the region's rectangles, or (for large selections) a 1-bit
// bitmap of the mask. Plain region data without a marker, as older writers made them, are
// still read when they are well-formed.
constexpr int MaxRegionDataInFile = 29999;
enum TRegionFileResult { rfOk, rfMissing, rfDamaged, rfWriteFailed };
// Writes the region (null: no region); regions whose data exceed MaxRegionDataInFile bytes are
// stored as a mask of MaskWidth x MaskHeight pixels when that size is known.
// The bytes of such a file; empty when the mask form cannot be made.
QByteArray SelectionFileContent(const std::optional<TRegion> &Region, int MaskWidth, int MaskHeight);
TRegionFileResult WriteSelectionFile(const std::optional<TRegion> &Region, const QString &FileName, int MaskWidth,
                                     int MaskHeight);
TRegionFileResult ReadSelectionFile(const QString &FileName, std::optional<TRegion> &Region);
// The same from the file's bytes (rfOk or rfDamaged).
TRegionFileResult SelectionFromFileContent(const QByteArray &Bytes, std::optional<TRegion> &Region);

// The magic wand's worker is RunMagicWand of the wand's unit; a test puts a stand-in in its place
// for the life of a TMagicWandScope.
using TMagicWandRunner = std::function<void(TConnectorObject &, int Tolerance, QPoint ImagePoint, int CombineMode)>;
class TMagicWandScope {
public:
    explicit TMagicWandScope(TMagicWandRunner Runner);
    ~TMagicWandScope();
    TMagicWandScope(const TMagicWandScope &) = delete;
    TMagicWandScope &operator=(const TMagicWandScope &) = delete;

private:
    TMagicWandRunner FPrevious;
};

// The region of the pixels a metafile paints at its own size: it is played onto Background and
// the pixels Painted accepts make the region. Bounds takes the metafile's rectangle (empty,
// with no region, for an empty or oversized metafile).
std::optional<TRegion> ShapeRegionOfMetafile(const TEnhMetafile &Shape, TColor32 Background,
                                             const std::function<bool(QRgb)> &Painted, QRect &Bounds);

class TSelectionObject : public TMouseAction {
public:
    explicit TSelectionObject(TConnectorObject &Connector);
    ~TSelectionObject() override;

    QString ClassName() const override;
    const TActionProperties &Properties() const override;
    static const TActionProperties &ClassProperties();

    // Published.
    TSelType SelType = stPolygon;
    int Index = 0;

    int Tolerance = 32;
    TEnhMetafile Shape;
    bool IsEmpty = true;
    std::optional<TRegion> Region;      // image coordinates; null when empty
    std::optional<TRegion> NewRegion;   // the outline just drawn (window coordinates during a shape drag)
    std::optional<TRegion> ShapeRegion; // painted area of Shape, in the shape bitmap's coordinates
    QRect ShapeBitmapRect;
    bool Selecting = false;
    TArrayOfPoint PolyPoints;
    TArrayOfPoint ScreenPoints;
    int CombineMode = cmNew;
    QString BeforeFile;
    QString AfterFile;
    QPoint StartImage, StartWindow, Current;
    bool FromCentre = false;
    bool FixedSize = false;
    bool NormalSize = true;
    int FixedWidth = 100;
    int FixedHeight = 100;
    QRect ShapeRect;
    QRect Bounds;                       // inclusive; empty when nothing is selected
    bool Drawing = false;
    LBitmap Mask;                       // 8-bit, the document's size
    int MaskWidth = 0;
    int MaskHeight = 0;
    std::optional<TRegion> MaskRegion;  // the region set on the mask
    TBrush Brush;

    // Option setters of the selection option bar.
    void SetSelType(TSelType Value) { SelType = Value; }
    void SetIndex(int Value);
    void SetCombineMode(int Value);
    void SetTolerance(int Value);
    void SetFixedWidth(int Value);
    void SetFixedHeight(int Value);
    void SetFixedSize();
    void SetNormalSize();

    // Mouse handling (the document window calls these directly).
    void SelMouseDown(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y);
    void SelMouseMove(TShiftState Shift, int ImageX, int ImageY, int X, int Y);
    void SelMouseUp(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y);
    void DrawOutline(TDc &Canvas);

    void ResizeMask(int Width, int Height);
    void Clear();
    void SetRegion(const std::optional<TRegion> &Value);
    void MoveOutline(int Dx, int Dy, bool Preview);
    void Invert();
    void SelectAll();
    void Deselect();

    // Write the region file of the selection before and after a change; false (status 11) when
    // it cannot be written. A change whose file cannot be written is not made.
    bool SaveRegionBefore();
    bool SaveRegionAfter();
    // Puts the selection of a region file back into the context's selection: an empty name
    // clears it; a missing or damaged file leaves it as it is and sets status 15. False then.
    bool LoadRegionFile(const QString &FileName);

    // Confines work on the current layer to the selection by attaching the selection, in the
    // layer's own coordinates, to the layer bitmap; false when it does not meet the layer
    // (callers then set status 6).
    bool ClipLayerToSelection();
    void ClearLayerRegion();

    // Protocol.
    void SaveUndoState() override { SaveRegionBefore(); }
    void Undo() override;
    void Redo() override;
    void KeyDown(quint16 &Key, TShiftState Shift) override;
    void Assign(TMouseAction &Source) override;

    // Is the pixel (image coordinates) selected?
    bool IsSelected(int X, int Y) const;

private:
    bool IsIdle() const { return !Drawing; }
    QRect MakeShapeRect(const QPoint &Start, const QPoint &Cur, bool InWindow) const;
    std::optional<TRegion> FitShape(QRect &Rect) const;
    void BuildShapeRegion();
    void FinishOutline();
    int FixedVertexCount() const;
    void FillMaskInside();
    void ClearMaskPixels();
    void RecomputeBounds();
    bool SaveRegionTo(QString &File);
    struct TSelectionState {
        std::optional<TRegion> Region;
        bool IsEmpty = true;
    };
    TSelectionState State() const;
    void RefuseChange(const TSelectionState &Old);
    TSelectionState AtPress;   // the selection when the current press began
    void ChooseCursor(const QPoint &ImagePoint);
    QRect DocumentBounds() const { return QRect(0, 0, MaskWidth, MaskHeight); }
    TSelectionObject &Live();
};
