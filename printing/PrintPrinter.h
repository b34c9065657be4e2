#pragma once
// TPrintPrinter: the printer driver. It chooses the paper from the design's size, reads the
// printer's metrics in design pixels (150 per inch), asks for the print dialog, lets the user
// split, shrink or cancel when an item is larger than the paper, and draws every placed item of
// the document onto one printer page, each with its own scale, offset and clip, an optional cut
// outline, and a manual second pass for the second side. Pictures reach the printer in bands of
// about one megapixel.
//
// Everything runs on the GUI thread; a page is produced without processing events.
#include "printing/PrinterDevice.h"

#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TBitmapSmart;
class TDc;
class TQvCustomForm;
struct TRenderContext;

// The metrics of a printer's last ReadPrinterMetrics (TPrintPrinter::Metrics). During a print
// pass ScaleX and ScaleY change per shrunk item.
struct TPrintMetrics {
    double ScaleX = 1.0, ScaleY = 1.0;        // printer pixels per design pixel
    int PhysicalWidth = 0, PhysicalHeight = 0; // the sheet in printer pixels
    int PaperWidth = 0, PaperHeight = 0;       // the sheet in design pixels
    int OffsetX = 0, OffsetY = 0;              // unprintable left and top margins, design pixels
    int PrintableWidth = 0, PrintableHeight = 0;
};

// One placed item as printing reads it from the sheet layout, in design pixels.
struct TPrintPlacement {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int Angle = 0;
    bool HasContour = false;   // printed without clip and without cut outline
    int PictureWidth = 0, PictureHeight = 0;   // the rendered first-side picture
};

// What a print pass reads of the open document and its sheet layout.
class TPrintSource {
public:
    virtual ~TPrintSource() = default;
    virtual TQvCustomForm &Document() = 0;
    // False when the sheet has no placement for that frame.
    virtual bool Placement(int frame, TPrintPlacement &placement) const = 0;
    // Draws the frame onto the printer's canvas at the scale and offset set in the document,
    // with the pass's render context (the side printed, the driver's picture output).
    virtual void RenderFrame(TDc &dc, TRenderContext &context, int frame, const TPrintPlacement &placement) = 0;
    // The design's partition id (design kind "24" places its second side one pixel further).
    virtual QString PartitionId() const = 0;
    // The mode the frames are drawn in (placing, the contour switch, the edit view); a print pass
    // sets the side, the picture output and no clip. By default placing mode, contours off.
    virtual TRenderContext View() const;
    // The printed document's name for the print queue; by default the program's open design's.
    virtual QString DocumentName() const;
};

// The questions of a print pass. The program asks them with its dialogs; tests and tools
// answer them themselves.
class TPrintChoices {
public:
    virtual ~TPrintChoices() = default;
    // The print dialog for the device; true to print.
    virtual bool PrintDialog(TPrinterDevice &device) = 0;
    // Whether items larger than the paper are offered to be split, shrunk or cancelled.
    virtual bool OversizeCheckOn() = 0;
    // 0 split with the split-print plug-in, 1 shrink, 2 cancel.
    virtual int OversizeChoice() = 0;
    // The second-side dialog: IDOK with the horizontal correction in design pixels.
    virtual int SecondSide(int &shift) = 0;
};

// The program's answers: the device's print dialog, the option "splitpaperbutton" of the
// editor options read at every call, the variants dialog and the second-side dialog.
class TDialogPrintChoices : public TPrintChoices {
public:
    explicit TDialogPrintChoices(QWidget *parent = nullptr) : FParent(parent) {}
    bool PrintDialog(TPrinterDevice &device) override;
    bool OversizeCheckOn() override;
    int OversizeChoice() override;
    int SecondSide(int &shift) override;

private:
    QWidget *FParent;
};

// Where the split-print request goes: the main window hands the print command its hand-off to
// the split-print plug-in; an empty one (no such plug-in) does nothing.
using TSplitPrintHandler = std::function<void(int frame)>;

class TPrintPrinter {
public:
    // Message numbers of the message list.
    static constexpr int NoPrinterMessage = 51;
    static constexpr int NoDeviceModeMessage = 86;
    static constexpr int PrintFailedMessage = 87;
    // Extra design pixels an item may have over the paper before it counts as oversize, and
    // the room a shrunk item keeps.
    static constexpr int OversizeTolerance = 7;
    static constexpr int ShrinkRoom = 10;
    static constexpr int BandPixels = 1000000;

    // Device and choices are borrowed.
    TPrintPrinter(TPrinterDevice *device, TPrintChoices *choices);
    ~TPrintPrinter();

    bool CutOutlines = false;
    int RightMargin = 0;     // unprintable right margin, printer pixels
    bool SecondSide = false;
    bool AutoPaper = true;

    TPrinterDevice *Device() const { return FDevice; }
    void SetDevice(TPrinterDevice *device) { FDevice = device; }
    void SetChoices(TPrintChoices *choices) { FChoices = choices; }
    void SetSource(TPrintSource *source) { FSource = source; }
    TPrintSource *Source() const { return FSource; }
    const TPrintMetrics &Metrics() const { return FMetrics; }

    // One print pass; true when a page was printed. split is set when the user chose to
    // split an oversize item (the document's current frame is then that item).
    bool Print(int pageWidthMm, int pageHeightMm, bool &split, bool cutOutlines);
    // The passes of one print command over the source's document: the first side, then, when
    // it printed and the design is two-sided (or of kind "24"), the second side. Answers the
    // passes printed; split as Print leaves it after the first pass.
    int PrintPasses(bool cutOutlines, bool &split);
    bool SelectPaper(int widthMm, int heightMm);
    bool ReadPrinterMetrics();
    // False (after message 86) when the printer has no device settings.
    bool GetDeviceMode();
    // The printable area in red on a screen canvas: a, b the view's offsets, c, d the sheet's.
    void DrawPrintableArea(TDc &canvas, int a, float zoom, int b, int c, int d);
    // Prints the source part of the picture into the destination on the printer canvas.
    // Rectangles as QRect: both include their right and bottom edge.
    // They keep no state of the driver: a print pass's render context hands picture objects to
    // PrintBitmap while a frame is rendered.
    static void PrintBitmap(TDc &dc, TBitmapSmart &picture, const QRect &destination, const QRect &source);
    static void PrintBitmapBands(TDc &dc, TBitmapSmart &picture, const QRect &source, const QRect &destination);
    static void StretchBitmapToPrinter(TDc &dc, const QImage &bitmap, const QRect &source, const QRect &destination);

    int FindOversizeFrame();
    int AskOversizeChoice();
    // Multiplies ScaleX and ScaleY by the shrink factor when the item is oversize.
    void ShrinkToPage(int w, int h);
    bool ShrinkPass() const { return FShrink; }
    // The reason of the last failed pass that was not the user's choice; empty otherwise.
    QString LastError() const { return FLastError; }

private:
    bool PrintPages();
    void PrintFrames(TDc &dc, int shift);
    void PrintFrame(TDc &dc, TRenderContext &context, int index, int shift);
    void ReportFailure(const QString &reason);

    TPrinterDevice *FDevice;
    TPrintChoices *FChoices;
    TPrintSource *FSource = nullptr;
    TPrintMetrics FMetrics;
    bool FShrink = false;
    bool FSplit = false;
    QString FLastError;
};

// How a picture's rows are cut into bands for the printer.
struct TBandPlan {
    int Count = 0;        // number of bands
    int SourceRows = 0;   // source rows of every band but the last, which takes the rest
    int DestRows = 0;     // destination rows likewise
    int DestHeight = 0;
    // Fewer destination rows than the bands would need: band k then covers the destination
    // rows from round(k x height / count) on, and some bands cover none.
    bool Proportional = false;
    int SourceTop(int k) const { return k * SourceRows; }
    int SourceCount(int k, int sourceHeight) const;
    int DestTop(int k, int destTop) const { return destTop + DestOffset(k); }
    int DestCount(int k) const { return DestOffset(k + 1) - DestOffset(k); }
    int DestOffset(int k) const;
};
// The bands of a source of sw x sh pixels printed dh rows high: trunc(sw x sh / 1,000,000) + 1
// of them, never more than there are source or destination rows, so that no band is empty.
TBandPlan PlanBands(int sourceWidth, int sourceHeight, int destHeight);
// Cuts the source rectangle down to the picture and the destination in proportion; false when
// nothing of either is left.
bool FitSourceToPicture(const QSize &picture, QRect &source, QRect &destination);
