#pragma once
// TWorkFrame: the frame of the open document and of its undo snapshots. It adds to the frame
// what editing and output need: the object-properties round trip of the current region, copying,
// pasting and reordering regions through the program-wide region clipboard, moving regions
// between the sides, merging selected objects into one picture, releasing pictures the image
// editor changed, the default frame size, and drawing the whole frame onto any device context
// with rotation and clipping (printing and previews).
//
// RenderToDC and MergeSelectedObjects draw with the render context they are given and change no
// program-wide drawing state; the frame's own view (rotation, zoom, offsets) is put back before
// they return, also after an error. GUI thread only.
#include "document/frame/QvCustomFrame.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <vector>

struct TGradientBlock;
class TBitmapSmart;

class TWorkFrame : public TQvCustomFrame {
public:
    TWorkFrame();
    ~TWorkFrame() override;

    // ---- virtual operations ----
    // Assign, then the geometry takes the source's view state (undo snapshots).
    virtual void AssignFrame(const TQvCustomFrame &source, bool noReload);
    // The object-properties dialog for the current region; true when OK was pressed.
    virtual bool EditObjectProperties(bool secondSide);
    // Pictures the image editor left in the work folder's "edit" folder move to the work folder.
    virtual void ReleaseEditedImages();
    // Draws the whole frame (the context's side) onto dc, turned by angle (0, 90, 180, 270)
    // within width x height; left and top are not used. A negative angle draws nothing. The
    // context's frame clip is as it was when it returns.
    virtual void RenderToDC(TDc &dc, TRenderContext &context, int angle, int left, int top, int width, int height);
    // The frame size of the current design's category from "FrameParam.ini" (55 x 82 mm
    // without one), in design pixels.
    virtual void ReadDefaultFrameSize(int &width, int &height);

    // ---- regions and the clipboard ----
    void CopySelectedRegions(bool withCalendars);
    void PasteRegions(bool keepTool, bool keepSides);
    void BringSelectedToFront();
    void SendSelectedToBack();
    // True when the frame's merge database has a field of that name (any case) of the type the
    // object kind takes: picture for kind 3, text otherwise.
    bool DatabaseHasField(const QString &fieldName, int kind);
    void RenameSelectedRegion(int kind);
    bool IsRegionNameUsed(const QString &name) const;
    bool ShapesMouseDown(int x, int y, bool noCreate);
    // The move of the selection by (dx, dy) design pixels, limited so that every selected region
    // stays whole inside the 16-bit coordinate range rather than being squeezed against its edge.
    QPoint ClampSelectionMove(int dx, int dy) const;
    // Moves the selected regions by dx, dy design pixels whatever the zoom, held as
    // ClampSelectionMove holds them, with where they were and where they are added to the
    // update area.
    void MoveSelectionInDesignPixels(int dx, int dy);

    // ---- sides ----
    void MakeAllFirstSide();
    void ToggleSelectedSide();
    void MoveSelectedToOtherSide(int placementWidth);
    void MirrorSelectedRegion();
    void DeleteContourRegions();

    // ---- pictures ----
    void MarkImagesForMerge(bool honourMarkers);
    void SetSelectedPicture(const QString &fileName);
    bool PrepareSelectedPictureFile(int32_t &colour, TGradientBlock &gradient, QString &fileName, bool force);
    // Sizes the picture to the default frame size (whole frame) or to the current region's
    // extent and fills it with the colour, or with the gradient from it.
    void PrepareObjectBitmap(QImage &bitmap, uint32_t colour, bool wholeFrame, const TGradientBlock &gradient);
    // Draws the selected objects (not contours, not calendars) into one picture region, with the
    // view's scale and mode; true when anything was merged.
    bool MergeSelectedObjects(int frameWidth, int frameHeight, bool wholeFrame,
                              const TRenderContext &view = TRenderContext());

    // ---- queries ----
    int GetSelectedIndex() const { return Shapes->CurrentShape; }
    int GetHotPoint() const { return Shapes->HotPoint; }
    bool IsRegionSelected(int index) const;
    bool GetObjectInfo(int index, int &kind, bool &fromDatabase) const;
    int GetSelectedObjectKind() const;
    bool SelectedIsCalendar() const;
    bool HasCalendar() const;
    int SelectedCount();
    bool AnySelected(bool &nonCalendarSelected) const;
    // The lower-left corner of the region's extent times the zoom: x in the low 16 bits, y in the
    // high 16 bits.
    int32_t GetRegionLowerLeft(int index) const;
    bool GetSelectedEditKind(int &kind) const;

    // ---- forwarders to the geometry ----
    THitResult HitTestCurrentShape(int x, int y, bool setHot);
    void DragPoint(int x, int y);
    void SelectInRect(int x1, int y1, int y2, int x2);
    void EndShapeEdit(bool resetTool, bool clearMarks);
    bool HitTestRegions(int x, int y, bool select);
    void AddSelectionToUpdateRect();

private:
    // The first side of the listed regions (second-side ones are brought over) drawn onto the
    // merged picture, whose top-left corner is (left, top) of the frame.
    void DrawMergedObjects(TBitmapSmart &merged, const TRenderContext &view, const std::vector<int> &list, double left,
                           double top, int frameWidth);
    void ApplyPropertiesDialog(TAttribFormState &dialog, bool secondSide, int kind, bool plain, bool regionTypeShown);
};
