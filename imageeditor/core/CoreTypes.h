#pragma once
// Types shared by the whole image editor, its global lists, and the per-pixel routines
// through which every layer drawing goes.
//
// Rectangles are QRect, whose right and bottom edges are inclusive like the editor's:
// width = Right - Left + 1.
#include "platform/imaging/Bitmap32.h"
#include "platform/imaging/Color32.h"
#include "platform/imaging/LBitmap.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>
#include <array>
#include <utility>
#include <vector>

// The ordinal values of these enumerations are stored in action scripts: keep the order.
enum TSelType { stLasso, stPolygonalLasso, stPolygon, stMagicWand };
enum TFillType { ftFill, ftEraser };
enum TBrushType { btBrush, btPen, btEraser, btBitmap, btColorResampler, btRedEye };
enum TBrushForm { bfRound, bfRectVert, bfRectHorz, bfSquare };
enum TSwapType { stGRB, stGBR, stBRG, stBGR, stRRR, stGGG, stBBB };

// One entry of a picture list read from a ".shp" file.
struct TSelInfo {
    int X = 0;          // top-left of the entry's 26 x 26 thumbnail in the sheet picture
    int Y = 0;
    QString Caption;
    int Index = 0;      // position in its list
    QString FileName;   // full path of the entry's file
};
using TASelInfo = QVector<TSelInfo>;
using TAString = QVector<QString>;
using TArrayOfPoint = QVector<QPoint>;
using TArrayOfInteger = QVector<int>;

// BrushMap[s][d]: the alpha that results when a source of alpha s is laid over a
// destination of alpha d.
using TBrushMap = std::array<std::array<quint8, 256>, 256>;
extern TBrushMap BrushMap;
void BuildBrushMap(TBrushMap &Table);

// Per-pixel blends: F source, B destination (in/out), M master value (low byte counts).
using TBlendPixel = void (*)(TColor32 F, TColor32 &B, TColor32 M);
void BlendLayerPixel(TColor32 F, TColor32 &B, TColor32 M);
void BlendOverPixel(TColor32 F, TColor32 &B, TColor32 M);

// A view onto the rows of a 32-bit top-down bitmap owned elsewhere.
struct TPixelView32 {
    uchar *Bits = nullptr;
    int Width = 0;
    int Height = 0;
    qsizetype Stride = 0; // bytes per row

    TColor32 *Row(int Y) const { return reinterpret_cast<TColor32 *>(Bits + qsizetype(Y) * Stride); }
    bool IsNull() const { return Bits == nullptr || Width <= 0 || Height <= 0; }
};
TPixelView32 PixelView(TBitmap32 &Bitmap);

// Nearest-pixel stretch of SrcRect of Src onto DstRect of Dst, blending every pixel with
// Blend at master value Master. The first truncates its coordinates (bitmap to bitmap), the
// second rounds them (bitmap to the on-screen composite).
void StretchBlendView(const TPixelView32 &Dst, const QRect &DstRect, const TPixelView32 &Src,
                      TBlendPixel Blend, TColor32 Master, const QRect &SrcRect);
void StretchBlendViewRounded(const TPixelView32 &Dst, const QRect &DstRect, const TPixelView32 &Src,
                             TBlendPixel Blend, TColor32 Master, const QRect &SrcRect);
void StretchBlendToBitmap32(TBitmap32 &Dst, const QRect &DstRect, const TPixelView32 &Src,
                            TBlendPixel Blend, TColor32 Master, const QRect &SrcRect);

// Stretches SrcRect of a 32-bit source onto DstRect of a 32-bit target (truncating), and into
// the on-screen composite (rounding). Other depths draw nothing.
void StretchBlendLead(LBitmap &Dst, const QRect &DstRect, const LBitmap &Src, TBlendPixel Blend, TColor32 Master,
                      const QRect &SrcRect);
void StretchBlendToBitmap32(TBitmap32 &Dst, const QRect &DstRect, const LBitmap &Src, TBlendPixel Blend,
                            TColor32 Master, const QRect &SrcRect);
// Blends Count pixels of Src onto Dst with the layer blend (BlendLayerPixel) at master Master.
void BlendLayerRow(TColor32 *Dst, const TColor32 *Src, int Count, TColor32 Master);
// Per row, the first and last column of a span (first > last: nothing in that row).
using TRowSpans = std::vector<std::pair<int, int>>;
// Blends Src onto Dst with the layer blend at master value Master, pixel for pixel within the
// spans only: Spans[K] holds the columns of Src's row Top + K, and Src's pixel (X, Y) lands on
// Dst's (X - Offset.x(), Y - Offset.y()). The spans must lie inside both views. Where Keep is
// not null, row K of Keep takes from its column 0 Dst's pixels of span K as they were before the
// blend (an undo record filled in the same pass).
void BlendLayerSpans(const TPixelView32 &Dst, QPoint Offset, const TPixelView32 &Src, int Top, const TRowSpans &Spans,
                     TColor32 Master, const TPixelView32 *Keep = nullptr);
// A pixel view of a 32-bit bitmap; null for any other depth or an unallocated one.
TPixelView32 PixelView(LBitmap &Bitmap);
TPixelView32 PixelView(const LBitmap &Bitmap);

// The editor's program-wide lists, folders and names, filled by the main window's start-up and
// cleared when the library unloads (tests call Reset between cases).
struct TCoreGlobals {
    TASelInfo SelShapes;        // "sel.shp"
    TASelInfo GeomShapes;       // "geom.shp"
    TASelInfo UnderlayList;     // "Underlays.shp"
    TASelInfo GradientMapList;  // "GradientMaps.shp"
    TASelInfo TransformBoundList; // "TransformBound.shp"
    TAString FileFormats;       // openable extensions with their dot, as read
    QString PluginFolder;       // folders end with '/'
    QString TempFolder;
    QString LastSaveFileName;
    QString ApplicationTitle;   // caption of message boxes; empty in the library
    // Set while the pointer is over the document window; tools draw their pointer outlines
    // only then.
    bool PointerInside = false;
    void Reset() { *this = TCoreGlobals(); }
};
TCoreGlobals &CoreGlobals();

// Delimited fields, counted from 1; the last field runs to the end of S.
QString GetDelimitedField(const QString &S, QChar Delimiter, int N);
// As many fields as S holds delimiters, each trimmed.
void SplitFields(const QString &S, QChar Delimiter, TAString &Fields);
