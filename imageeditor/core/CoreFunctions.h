#pragma once
// Free routines shared by the image editor's tools, commands and windows: coordinates and
// rectangles, pixels of 32-bit bitmaps, masks, regions and the layer list.
//
// Rectangles are QRect (inclusive right and bottom edges); bitmaps are 32-bit LBitmaps of
// TColor32 pixels unless stated; masks are 8-bit LBitmaps of the document's size.
#include "imageeditor/core/ConnectorObject.h"
#include "imageeditor/core/CoreTypes.h"
#include "platform/gdi/Region.h"
#include "platform/imaging/LBitmap.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <array>
#include <optional>

// Rectangles and coordinates.
inline int RectWidth(const QRect &R) { return R.right() - R.left() + 1; }
inline int RectHeight(const QRect &R) { return R.bottom() - R.top() + 1; }
inline QRect BitmapRect(int W, int H) { return QRect(QPoint(0, 0), QPoint(W - 1, H - 1)); }
inline QRect RectOf(int Left, int Top, int Right, int Bottom) { return QRect(QPoint(Left, Top), QPoint(Right, Bottom)); }
bool PointInRect(const QRect &R, const QPoint &P);
bool IsPointRect(const QRect &R);
bool UnionRect(QRect &R, const QRect &A, const QRect &B);
// R is not empty and lies within the bitmap; its right and bottom edge may equal the size.
bool IsRectInBitmap(const LBitmap &Bitmap, const QRect &R);
void UpdateViewInverse(TViewRec &View);
void ViewToImage(int X, int Y, const TViewRec &View, QPoint &P);
QPoint ViewPointToImage(const QPoint &P, TViewRec View);
void ImageToView(const QPoint &P, const TViewRec &View, QPoint &Q);
void ViewRectCorner(const QPoint &P, const TViewRec &View, QPoint &Q);
float GetFitScale(int BoxW, int BoxH, int W, int H);

// Makes Bitmap a 32-bit bitmap of W x H filled with Value; false when it cannot be made.
bool CreateBitmap32(LBitmap &Bitmap, int W, int H, TColor32 Value = clEmpty32);

// Bitmap pixels.
void FillBitmapValue(LBitmap &Bitmap, TColor32 Value);
// Fills each row's span (first and last column; first > last: none) from row 0, clipped to the
// bitmap.
void FillRowSpans(LBitmap &Bitmap, const TRowSpans &Spans, TColor32 Value);
void SetAlphaAll(LBitmap &Bitmap, int Alpha);
// Bounding rectangle of the pixels with alpha 3 or more; (width, height, -1, -1) when none.
void ContentBounds(const LBitmap &Bitmap, QRect &R);
// Cuts the bitmap down to its content; nothing when it already fits or has no content.
void TrimToContent(LBitmap &Bitmap);
void CopyBitmapRect(LBitmap &Dst, int DstX, int DstY, int SrcY, int SrcX, const LBitmap &Src, int H, int W);
int ReplaceAlphaKey(LBitmap &Bitmap, const QRect &R, int Key, TColor32 Value);
void OpaqueExceptKey(LBitmap &Bitmap, const QRect &R, int Key);
int ClipToMaskCount(LBitmap &Bitmap, const LBitmap &Mask, const QRect &R, TColor32 Key);
bool FillSelected(LBitmap &Bitmap, const QRect &R1, const QRect &LayerRect, TColor32 Value, const LBitmap &Mask,
                  const QRect &Bounds);
bool ApplyToSelected(LBitmap &Bitmap, const QRect &R1, const QRect &LayerRect, int Mode, TColor32 Value,
                     const LBitmap &Mask, const QRect &Bounds);
void SetAlphaFromLuminance(LBitmap &Dst, const LBitmap &Src);
bool ColorsWithinTolerance(TColor32 A, TColor32 B, int T);
TColor32 ScaleAlpha(TColor32 Color, bool Lighten, float Factor);
void ClearLeadBitmap(LBitmap &Bitmap);

// Copies, merges and layers.
// Blends the part B (document coordinates) of the stroke buffer onto the layer at master
// OpacityPercent * 255 div 100, growing the layer when B reaches outside it.
void MergeStrokeIntoLayer(LBitmap &LayerBitmap, const LBitmap &Stroke, QRect &LayerRect, const QRect &B,
                          int OpacityPercent);
// The same for the stroke pixels within the rows' spans alone (Spans[K]: the columns of row
// B.top() + K that may hold paint), where the rest of B is known to be empty. Where the layer
// holds B, Keep (when not null) takes in row K from column 0 the layer's pixels of span K
// clipped to B as they were before the merge.
void MergeStrokeSpans(LBitmap &LayerBitmap, const LBitmap &Stroke, QRect &LayerRect, const QRect &B,
                      const TRowSpans &Spans, int OpacityPercent, LBitmap *Keep = nullptr);
bool CopySelectedPart(const LBitmap &LayerBitmap, const QRect &ImageRect, QRect &R, const LBitmap &Mask, LBitmap &Out,
                      const QRect &Bounds);
// The preview size for a W x H source in a BW x BH box.
QSize PreviewSize(int BW, int BH, int W, int H);
// A reduced copy of Source for a BW x BH preview box.
bool MakePreviewBitmap(const LBitmap &Source, int BW, int BH, LBitmap &Preview);
// The context's preview: the current layer, or with a selection (Mask not null) its selected
// part, reduced for the box; Preview owns it and the context's PreviewBitmap points to it.
bool MakePreviewBitmap(TConnectorObject &Context, int BW, int BH, const LBitmap *Mask, const QRect &SelectionBounds,
                       std::unique_ptr<LBitmap> &Preview);

struct TViewVisibilityRec {
    bool Visible = false;
    int ID = 0;
};
struct TArrangeRec {
    int Index = 0;
    int ID = 0;
};
using TAViewRec = QVector<TViewVisibilityRec>;
using TAArrangeRec = QVector<TArrangeRec>;
// Undo of a step that created a layer: frees the layer with the undo record's LayerID (nothing
// when there is none), makes the layer below it current and sets the change set to 4.
void DeleteCreatedLayer(TConnectorObject &Context, int LayerID);
// As DeleteCreatedLayer, but hands the layer over (null when there is none), so that redo can
// put that very layer back.
std::unique_ptr<TDrawObject> TakeCreatedLayer(TConnectorObject &Context, int LayerID);
void SaveVisibility(const TLayerList &Layers, TAViewRec &Recs);
void SaveOrder(const TLayerList &Layers, TAArrangeRec &Recs);
void MakeLayerName(const TConnectorObject &Context, int Index, bool IsCopy, QString &Name);
// Frees the items from the end of the list down to index N; N = 0 frees the list itself.
void FreeListFrom(std::unique_ptr<TLayerList> &List, int N);
bool IsValidListIndex(const TLayerList *List, int I);

// Regions.
// The region of the non-zero (Inverted: zero) pixels of an 8-bit bitmap, pixels outside it
// counting as zero; empty optional when there is no such pixel.
std::optional<TRegion> RegionFromBitmap(const LBitmap &Bitmap, bool Inverted);
using TMatrix3 = std::array<std::array<float, 3>, 3>;
void TransformRegion(const TRegion &Region, const TMatrix3 &Matrix, TRegion &Out);
// Region files hold the region's data behind a marker of their own kind, so that no other
// temporary file is ever read as a region. Writing goes through a temporary beside the
// target, so a failed write keeps the old file.
constexpr qint64 MaxRegionFileBytes = qint64(256) * 1024 * 1024;
QByteArray RegionFileContent(const TRegion &Region);
// The region of a file's content; empty optional when the content is not a marked region.
std::optional<TRegion> RegionFromFileContent(const QByteArray &Content);
bool WriteRegionFile(const TRegion &Region, const QString &FileName);
bool ReadRegionFile(TRegion &Region, const QString &FileName);
QList<QRgb> CreateGreyPalette();
void SetGreyPalette(LBitmap &Bitmap);
void FillBlack(LBitmap &Bitmap);

// Pictures.
class TEnhMetafile;
// Plays a metafile into a 32-bit bitmap, stretched to R. With a clip (bitmap pixels) only the
// pixels inside it are painted, each as the whole picture's play paints it.
void PlayMetafileToLead(LBitmap &Bitmap, const TEnhMetafile &Metafile, const QRect &R, const QRect *Clip = nullptr);
// Loads a picture as a 32-bit top-down bitmap; metafiles are played onto the transparent fill.
// A picture without any alpha of 3 or more becomes opaque. Returns 1 on success.
int LoadPictureFile(LBitmap &Bitmap, const QString &FileName);
// Loads into the context's LayerBitmap: Status 1 or 2, FileName, LayerWidth and LayerHeight.
int LoadImageFile(TConnectorObject &Context, const QString &FileName);
// Reads a picture from the clipboard into Picture (the context's LayerBitmap then points to it,
// centred in the document). False without a picture; Status 3 when one cannot be read.
bool PasteFromClipboard(TConnectorObject &Context, std::unique_ptr<LBitmap> &Picture);
