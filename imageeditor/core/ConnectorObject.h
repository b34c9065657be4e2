#pragma once
// The one editing context of the image editor. Every tool and command works through it and
// answers by setting a status code and change bits, which the document window then carries out
// in a fixed order and clears.
#include "imageeditor/core/CoreTypes.h"
#include "platform/imaging/Color32.h"

#include <QRect>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class LBitmap;
class TBitmap32;
class TDocumentHost;
class TDrawObject;
class TSelectionObject;

// The layer list of a document, index 0 at the bottom. The document window owns it.
using TLayerList = std::vector<std::unique_ptr<TDrawObject>>;

struct TViewRec {
    float ScaleX = 0;      // window pixels per image pixel
    float ScaleY = 0;
    float InvScaleX = 0;   // 1 / ScaleX, kept by UpdateViewInverse
    float InvScaleY = 0;
    QRect ImageRect;       // (0, 0, document width - 1, document height - 1)
    QRect ClientRect;      // client rectangle of the document window
    QRect ScreenRect;      // where the image lies in window coordinates
    int Width = 0;         // document size in pixels
    int Height = 0;
    int DocumentID = 0;    // identifies the document window owning the view
};

// Result codes of a step.
enum TStatusCode : int {
    scOk = 1,
    scLoadFailed = 2,
    scClipboardFailed = 3,
    scNeedRasterize = 5,
    scNoIntersect = 6,
    scWriteFileError = 8,
    scWriteReadOnly = 9,
    scCommandUndoFailed = 10,
    scToolUndoFailed = 11,
    scNoAffect = 12,
    scRegionTooBig = 13,
    scCantCreateImage = 14,
    // A region or undo file needed for undo or redo is missing or damaged; the step is not
    // undone and the document keeps its state.
    scUndoFileFailed = 15,
    // A filter the layer could not take (an argument the operation refused, too little
    // memory): the step is reported as failed and not kept.
    scFilterFailed = 16,
    // A picture file refused because the picture is larger than the editor takes.
    scPictureTooLarge = 17,
};

// Change bits of a step.
enum TChangeBit : quint64 {
    chNewDocument = 0x1,
    chPushTool = 0x2,
    chRepaint = 0x4,
    chLayerRect = 0x8,
    chResetStroke = 0x10,
    chSelectionOutline = 0x40,
    chScroll = 0x80,
    chZoomAtPoint = 0x100,
    chColorSwatches = 0x400,
    chCloseDocument = 0x800,
    chRecentre = 0x1000,
    chLayerList = 0x2000,
    chKeepComposite = 0x4000,
    chFreeComposite = 0x8000,
};

// The order in which the change application carries out the bits.
constexpr std::array<TChangeBit, 14> ChangeBitOrder = {
    chNewDocument, chColorSwatches, chPushTool,       chLayerRect, chResetStroke,
    chRepaint,     chSelectionOutline, chScroll,      chZoomAtPoint, chCloseDocument,
    chRecentre,    chLayerList,    chKeepComposite, chFreeComposite,
};

class TConnectorObject {
public:
    TConnectorObject() = default;
    TConnectorObject(const TConnectorObject &) = delete;
    TConnectorObject &operator=(const TConnectorObject &) = delete;

    quintptr DocWindow = 0;
    // The document windows the open commands add to (FileCommands.h): the editor's main window,
    // set by its wiring point, or the windowless editor; null adds none.
    TDocumentHost *Documents = nullptr;
    int LayerID = 0;
    bool LayerVisible = false;
    QRect LayerRect;
    int LayerKind = 0;        // 0 bitmap layer, 1 text layer
    int LayerOpacity = 0;     // percent 0..100
    int LayerWidth = 0;
    int LayerHeight = 0;
    LBitmap *LayerBitmap = nullptr;
    LBitmap *PreviewBitmap = nullptr;
    QRect PreviewRect;
    TBitmap32 *ViewBitmap = nullptr;
    LBitmap *StrokeBuffer = nullptr;
    QRect DocumentRect;
    bool StrokeBufferInUse = false;
    // Per row of the stroke buffer, the first and last column the painting tool dabbed since the
    // buffer was last cleared (first > last: none). With StrokeSpansCover set the buffer holds
    // nothing outside them, and clearing it clears these spans alone.
    TRowSpans StrokeSpans;
    bool StrokeSpansCover = false;
    TColor32 ForeColor = 0;
    TColor32 BackColor = 0;
    int Status = 0;
    QString FileName;
    qint16 Cursor = 0;
    QRect DirtyRect;
    TViewRec View;
    TViewRec NavigatorView;
    bool Modified = false;
    int ScrollY = 0;
    int ScrollX = 0;
    quint64 Changes = 0;
    TLayerList *Layers = nullptr;
    int LayerIndex = 0;
    int P1 = 0, P2 = 0, P3 = 0, P4 = 0, P5 = 0;
    void *ExtraParams = nullptr;
    float RotateCentreX = 0;
    float RotateCentreY = 0;
    QString StatusText;
    int DialogLeft = 0;
    int DialogTop = 0;
    int LayerComboIndex = 0;
    float FitScale = 0;
    TSelectionObject *Selection = nullptr;

    // The current layer, or null when LayerIndex does not name one.
    TDrawObject *CurrentLayer() const;
};

// The built-in texts of the status codes (before any settings file is read); empty for codes
// without a text.
QString DefaultStatusText(int Code);
// The text of a status code as the change application shows it, formatted with FileName.
QString StatusMessageText(int Code, const QString &FileName);
// Replaces the first "%s" of Text with Argument; no other part of Text is interpreted.
QString FormatWithFileName(const QString &Text, const QString &Argument);

// Carries out the change set of a finished step: when Status is 1 each set bit is handed to
// Perform in ChangeBitOrder, otherwise the bits are dropped. Afterwards Changes is 0 and Status
// is 1. Returns the status the step left.
int ApplyChangeSet(TConnectorObject &Context, const std::function<void(TChangeBit)> &Perform);

// Where a parameter dialog of the given size opens: at the context's dialog position, moved so
// that it lies on the screen. RememberDialogPos keeps where one was closed.
QPoint PlaceDialog(const TConnectorObject &Context, const QSize &DialogSize, const QRect &Screen);
void RememberDialogPos(TConnectorObject &Context, const QPoint &TopLeft);
// Where the frame of a shown dialog goes, its client area FrameOffset inside it: the context
// keeps the client area's place (a window manager's frame is not known yet while a dialog is
// being shown, so a kept frame place would open each dialog a title bar higher than the last),
// and the whole frame, of FrameSize, lies on the screen.
QPoint PlaceDialogFrame(const TConnectorObject &Context, const QSize &FrameSize, const QPoint &FrameOffset,
                        const QRect &Screen);
constexpr int DefaultDialogLeft = 542;
constexpr int DefaultDialogTop = 270;

// Hands the five dialog values to the running command through P1..P5, in that order.
void SetActionParams(TConnectorObject &Context, int P1, int P2, int P3, int P4, int P5);
