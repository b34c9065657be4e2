/*
 * Turns the placed items of a document into printer output. PrintPasses calls Print once per side;
 * Print settles the paper and metrics, PrintPages asks the questions and brackets the job with
 * BeginDoc and EndDoc, and PrintFrame places one item at a time. Positions are kept in design
 * pixels and multiplied by ScaleX and ScaleY only when drawing, so metrics must be read before
 * anything is measured or placed. Pictures come back through the render context to PrintBitmap,
 * which cuts those without 32 bits per pixel into bands.
 */
#include "printing/PrintPrinter.h"

#include "document/RenderContext.h"
#include "document/form/DashedFrame.h"
#include "document/form/QvCustomForm.h"
#include "document/objects/QvImageObject.h"
#include "foundation/pictures/BitmapSmart.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/gdi/Dc.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Numbers.h"
#include "platform/ui/WaitCursor.h"
#include "printing/FormAskPrintBackSide.h"
#include "printing/QvVarMess.h"
#include "printing/TransparentPrintBitmapSmart.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace {

// Restores what a pass changes for one item, also when drawing it failed: the clip, the
// frame's scale, origin and offset, and the scale of the pass.
class TFrameRestore {
public:
    // Takes its copies on construction, so it must be created before ShrinkToPage or the
    // document's frame setters are called for the item.
    TFrameRestore(TDc &dc, TQvCustomForm &document, int index, TPrintMetrics &metrics)
        : FDc(dc), FDocument(document), FIndex(index), FZoom(document.Zoom), FOriginX(document.OriginX),
          FOriginY(document.OriginY), FOffsetX(document.OffsetX), FOffsetY(document.OffsetY), FMetrics(metrics),
          FScaleX(metrics.ScaleX), FScaleY(metrics.ScaleY)
    {
    }
    ~TFrameRestore()
    {
        FDc.SelectClipRgn(nullptr);
        FDocument.SetFrameScale(FDocument.PageWidth, FDocument.PageHeight, FIndex, float(FZoom));
        FDocument.SetFrameOrigin(FOriginX, FOriginY, FIndex);
        FDocument.SetFrameOffset(FOffsetX, FOffsetY, FIndex);
        FMetrics.ScaleX = FScaleX;
        FMetrics.ScaleY = FScaleY;
    }
    TFrameRestore(const TFrameRestore &) = delete;
    TFrameRestore &operator=(const TFrameRestore &) = delete;

private:
    TDc &FDc;
    TQvCustomForm &FDocument;
    int FIndex;
    double FZoom;
    int FOriginX, FOriginY, FOffsetX, FOffsetY;
    TPrintMetrics &FMetrics;
    double FScaleX, FScaleY;
};

} // namespace

// ------------------------------------------------------------------ the program's choices

bool TDialogPrintChoices::PrintDialog(TPrinterDevice &device)
{
    return device.ExecPrintDialog(FParent);
}

bool TDialogPrintChoices::OversizeCheckOn()
{
    const TIniFile ini(TessaroGlobals().Param.InterfaceFolder + QStringLiteral("FrameParam.ini"));
    // A missing entry reads as 0, which leaves the oversize check off.
    return ini.ReadInteger(QStringLiteral("main_info"), QStringLiteral("splitpaperbutton"), 0) == 1;
}

int TDialogPrintChoices::OversizeChoice()
{
    return ShowVariants(QStringLiteral("formvarmessprint"), FParent);
}

int TDialogPrintChoices::SecondSide(int &shift)
{
    return AskSecondSide(shift, FParent);
}

// ------------------------------------------------------------------ bands

TBandPlan PlanBands(int sourceWidth, int sourceHeight, int destHeight)
{
    TBandPlan plan;
    // The empty plan has a Count of 0, so a loop over its bands does nothing.
    if (sourceWidth <= 0 || sourceHeight <= 0)
        return plan;
    // In 64 bits, because a product such as 50000 x 50000 does not fit in an int.
    const qint64 pixels = qint64(sourceWidth) * qint64(sourceHeight);
    // A 3000 x 2000 picture has 6,000,000 pixels and gets 7 bands: six of 286 rows and a last one
    // of 284. Printed 4000 rows high, the first six take 571 rows each and the last takes 574.
    qint64 n = pixels / TPrintPrinter::BandPixels + 1;
    // Never more bands than rows: a very wide picture gets bands of one row each.
    n = std::min<qint64>(n, sourceHeight);
    int rows = std::max(1, RoundInt(double(sourceHeight) / double(n)));
    // Rounded up, the first bands can take every row: then fewer bands of that height, so the
    // last one keeps at least one row.
    if ((n - 1) * rows >= sourceHeight)
        n = (sourceHeight + rows - 1) / rows;
    plan.Count = int(n);
    plan.SourceRows = rows;
    plan.DestHeight = std::max(0, destHeight);
    plan.DestRows = RoundInt(double(plan.DestHeight) / double(n));
    // Whole rows per band no longer work when they round to 0 or when the bands before the last
    // would use up the height; DestOffset then spreads the rows by rounding.
    plan.Proportional = plan.DestRows < 1 || (n - 1) * plan.DestRows >= plan.DestHeight;
    return plan;
}

bool FitSourceToPicture(const QSize &picture, QRect &source, QRect &destination)
{
    // A source given with swapped edges is put upright first, so that the widths used as divisors
    // below are positive.
    const QRect s = source.normalized();
    const QRect src = s.intersected(QRect(QPoint(0, 0), picture));
    if (src.isEmpty() || destination.isEmpty())
        return false;
    // The destination loses the share that the source loses. Source columns -10 to 89 onto 200
    // printer columns from 0 have a factor of 2: the ten missing columns move the left edge to 20,
    // and the right edge stays at 199. The + 1 and - 1 turn QRect's inclusive edge into an
    // exclusive one for scaling and back.
    if (src != s) {
        const double fx = double(destination.width()) / s.width(), fy = double(destination.height()) / s.height();
        const QRect &d = destination;
        destination = QRect(QPoint(d.left() + RoundInt((src.left() - s.left()) * fx),
                                   d.top() + RoundInt((src.top() - s.top()) * fy)),
                            QPoint(d.left() + RoundInt((src.right() + 1 - s.left()) * fx) - 1,
                                   d.top() + RoundInt((src.bottom() + 1 - s.top()) * fy) - 1));
    }
    source = src;
    // A thin remainder can round to no destination pixels at all, which also counts as nothing to
    // print.
    return !destination.isEmpty();
}

int TBandPlan::SourceCount(int k, int sourceHeight) const
{
    return k == Count - 1 ? sourceHeight - k * SourceRows : SourceRows;
}

int TBandPlan::DestOffset(int k) const
{
    // DestCount subtracts neighbouring offsets, so the offset after the last band must be the full
    // height; that gives the last band the rest and leaves no gap between bands.
    if (k >= Count)
        return DestHeight;
    if (Proportional)
        return RoundInt(double(k) * DestHeight / Count);
    return k * DestRows;
}

// ------------------------------------------------------------------ the driver

TRenderContext TPrintSource::View() const { return TRenderContext::PlacingView(); }

QString TPrintSource::DocumentName() const { return QFileInfo(TessaroGlobals().DesignInfo.DesignPath).completeBaseName(); }

TPrintPrinter::TPrintPrinter(TPrinterDevice *device, TPrintChoices *choices) : FDevice(device), FChoices(choices) {}

TPrintPrinter::~TPrintPrinter() = default;

bool TPrintPrinter::GetDeviceMode()
{
    if (FDevice && FDevice->HasDeviceMode())
        return true;
    ShowMessage(MessageText(NoDeviceModeMessage));
    return false;
}

bool TPrintPrinter::ReadPrinterMetrics()
{
    if (!GetDeviceMode())
        return false;
    const TPrinterMetrics m = FDevice->Metrics();
    // Both resolutions become divisors below through the scales. A failed read leaves the previous
    // metrics in place.
    if (m.LogPixelsX <= 0 || m.LogPixelsY <= 0) {
        ShowMessage(MessageText(NoDeviceModeMessage));
        return false;
    }
    TPrintMetrics &g = FMetrics;
    g.PhysicalWidth = m.PhysicalWidth;
    g.PhysicalHeight = m.PhysicalHeight;
    // At 600 dpi and 150 design pixels per inch the scale is 4, so a sheet 4961 printer pixels
    // wide is 1240 design pixels wide. This also undoes any shrinking of the scales.
    g.ScaleX = m.LogPixelsX / double(DesignResolution);
    g.ScaleY = m.LogPixelsY / double(DesignResolution);
    g.PaperWidth = RoundInt(g.PhysicalWidth / g.ScaleX);
    g.PaperHeight = RoundInt(g.PhysicalHeight / g.ScaleY);
    g.OffsetX = RoundInt(m.PhysicalOffsetX / g.ScaleX);
    g.OffsetY = RoundInt(m.PhysicalOffsetY / g.ScaleY);
    g.PrintableWidth = RoundInt(m.PageWidth / g.ScaleX);
    g.PrintableHeight = RoundInt(m.PageHeight / g.ScaleY);
    // Kept in printer pixels, unlike the left and top margins, so users of it must not scale it
    // again.
    RightMargin = m.PhysicalWidth - m.PageWidth - m.PhysicalOffsetX;
    return true;
}

bool TPrintPrinter::SelectPaper(int widthMm, int heightMm)
{
    if (!GetDeviceMode())
        return false;
    // A square page counts as upright. The paper code is looked up with the short side first, and
    // the orientation is passed on separately.
    const bool landscape = heightMm < widthMm;
    const int shortMm = landscape ? heightMm : widthMm;
    const int longMm = landscape ? widthMm : heightMm;
    FDevice->SetLandscape(landscape);
    // A size without a paper code keeps the device's current paper; only the orientation follows
    // the design.
    if (const int code = PaperCodeOfSize(shortMm, longMm))
        FDevice->SetPaper(code);
    return ReadPrinterMetrics();
}

bool TPrintPrinter::Print(int pageWidthMm, int pageHeightMm, bool &split, bool cutOutlines)
{
    // The split request and the last error belong to one pass, so both are cleared before the
    // first way out.
    split = false;
    FSplit = false;
    FLastError.clear();
    CutOutlines = cutOutlines;
    if (AutoPaper ? !SelectPaper(pageWidthMm, pageHeightMm) : !ReadPrinterMetrics())
        return false;
    const bool printed = PrintPages();
    split = FSplit;
    return printed;
}

int TPrintPrinter::PrintPasses(bool cutOutlines, bool &split)
{
    split = false;
    if (!FSource)
        return 0;
    TQvCustomForm &document = FSource->Document();
    SecondSide = false;
    if (!Print(document.PageWidthMm, document.PageHeightMm, split, cutOutlines))
        return 0;
    // The second side must go on the paper the first one was printed on, which the user may have
    // changed in the print dialog. The switch stays off for later print commands as well.
    AutoPaper = false;
    if (!document.TwoSided && FSource->PartitionId() != QLatin1String("24"))
        return 1;
    SecondSide = true;
    // Only a first-side pass can ask for a split, so the answer of this one is dropped.
    bool unused = false;
    const bool second = Print(document.PageWidthMm, document.PageHeightMm, unused, cutOutlines);
    SecondSide = false;
    // A second side that fails or is cancelled does not undo the first: the answer is then 1.
    return second ? 2 : 1;
}

int TPrintPrinter::FindOversizeFrame()
{
    if (!FSource || !FChoices || !FChoices->OversizeCheckOn())
        return -1;
    const TPrintMetrics &g = FMetrics;
    const int frames = FSource->Document().FrameCount();
    for (int i = 0; i < frames; ++i) {
        TPrintPlacement p;
        // The paper here is the whole sheet and not its printable area. On a sheet 1240 wide, an
        // item of 1247 still passes and one of 1248 is oversize. Frames without a placement are
        // skipped.
        if (FSource->Placement(i, p) && (p.Width > g.PaperWidth + OversizeTolerance ||
                                         p.Height > g.PaperHeight + OversizeTolerance))
            return i;
    }
    return -1;
}

int TPrintPrinter::AskOversizeChoice()
{
    const int answer = FChoices ? FChoices->OversizeChoice() : 2;
    // Any answer but split and shrink counts as cancel, as does having nobody to ask.
    return answer == 0 || answer == 1 ? answer : 2;
}

void TPrintPrinter::ShrinkToPage(int w, int h)
{
    TPrintMetrics &g = FMetrics;
    if (w <= g.PaperWidth + OversizeTolerance && h <= g.PaperHeight + OversizeTolerance)
        return;
    // The smaller ratio serves both axes, so the item keeps its proportions. An item 1490 wide on
    // a printable width of 1200 gets 1200 / 1500 = 0.8, which turns a scale of 4 into 3.2. The
    // factor multiplies the current scales, so a second call without a restore would shrink again.
    const double f = std::min(g.PrintableWidth / double(w + ShrinkRoom), g.PrintableHeight / double(h + ShrinkRoom));
    g.ScaleX *= f;
    g.ScaleY *= f;
}

void TPrintPrinter::ReportFailure(const QString &reason)
{
    FLastError = reason;
    MessageBox(MessageText(PrintFailedMessage) + QLatin1Char(' ') + reason, QString(), MB_OK, MB_ICONERROR);
}

bool TPrintPrinter::PrintPages()
{
    if (!FSource || !FChoices)
        return false;
    // Only the first side shows the print dialog and tests for oversize items; everything up to
    // BeginDoc can still end the pass without a job having been started.
    if (!SecondSide) {
        FShrink = false;
        if (!FChoices->PrintDialog(*FDevice))
            return false;
        // The dialog may have changed the printer or its paper: the oversize test measures
        // against the paper that will be printed on.
        if (!ReadPrinterMetrics())
            return false;
        const int i = FindOversizeFrame();
        if (i != -1) {
            switch (AskOversizeChoice()) {
            case 0:
                // The frame is left in the document because the split flag carries no number; the
                // print command reads it from there.
                FSource->Document().CurrentFrame = i;
                FSplit = true;
                return false;
            case 1:
                FShrink = true;
                break;
            default:
                return false;
            }
        }
    }
    // The second pass keeps the first pass's choice for oversize items, so both sides match.
    int shift = 0;
    if (SecondSide) {
        int correction = 0;
        if (FChoices->SecondSide(correction) != IDOK)
            return false;
        // The correction comes in design pixels, while the shift is added to positions already
        // scaled: 3 at a scale of 2 becomes 6.
        shift = RoundInt(correction * FMetrics.ScaleX);
    }
    if (!ReadPrinterMetrics())
        return false;
    TWaitCursor wait;
    if (!FDevice->BeginDoc(FSource->DocumentName())) {
        // The normal cursor must be back before the message box waits for the user.
        wait.Restore();
        ReportFailure(FDevice->ErrorText());
        return false;
    }
    try {
        PrintFrames(FDevice->Canvas(), shift);
    } catch (...) {
        // Without this the device would stay in its job after the exception has left, and would
        // still report that it is printing.
        FDevice->Abort();
        throw;
    }
    if (!FDevice->EndDoc()) {
        wait.Restore();
        ReportFailure(FDevice->ErrorText());
        return false;
    }
    return true;
}

void TPrintPrinter::PrintFrames(TDc &dc, int shift)
{
    // The frame clip starts out unset on the printer, whose clip the pass sets per item; a
    // frame with closed contours narrows it to their inside while it draws.
    TRenderContext context = FSource->View();
    context.SecondSide = SecondSide;
    context.FrameClip.reset();
    context.Background = nullptr;
    context.PrintBands = [](TDc &canvas, const QRect &destination, const QRect &source, TBitmapSmart &picture) {
        PrintBitmap(canvas, picture, destination, source);
    };
    const int frames = FSource->Document().FrameCount();
    for (int i = 0; i < frames; ++i)
        PrintFrame(dc, context, i, shift);
}

void TPrintPrinter::PrintFrame(TDc &dc, TRenderContext &context, int index, int shift)
{
    TPrintPlacement p;
    if (!FSource->Placement(index, p))
        return;
    TQvCustomForm &document = FSource->Document();
    TPrintMetrics &g = FMetrics;
    // The scales before shrinking are kept to work out how far a shrunk item has to move.
    const double keptX = g.ScaleX, keptY = g.ScaleY;
    TFrameRestore restore(dc, document, index, g);

    if (FShrink)
        ShrinkToPage(p.Width, p.Height);
    const double sx = g.ScaleX, sy = g.ScaleY;
    document.SetFrameScale(g.PhysicalWidth, g.PhysicalHeight, index, float(sx));
    document.SetFrameOrigin(0, 0, index);
    // A shrunk item keeps its top-left corner.
    const double dx = (keptX - sx) * p.Left;
    const double dy = (keptY - sy) * p.Top;
    const int x = p.Left, y = p.Top, W = p.PictureWidth, H = p.PictureHeight;
    const int P = document.PageWidth;

    // The canvas begins at the printable area, so the unprintable margin comes off each position.
    // The clip leaves one design pixel before the picture and three after it.
    const int offsetY = RoundInt((y - g.OffsetY) * sy + dy);
    const int clipTop = RoundInt((y - g.OffsetY - 1) * sy + dy);
    const int clipBottom = RoundInt((y + H - g.OffsetY + 3) * sy + dy);
    int offsetX, clipLeft, clipRight;
    if (!SecondSide) {
        offsetX = RoundInt((x - g.OffsetX) * sx + dx);
        clipLeft = RoundInt((x - g.OffsetX - 1) * sx + dx);
        clipRight = RoundInt((x + W - g.OffsetX + 3) * sx + dx);
    } else {
        // The back of the sheet is mirrored from left to right: on a page 1200 wide, a picture
        // from 100 to 400 lies from 800 to 1100. RightMargin and shift are in printer pixels
        // already and therefore stand outside the multiplication by the scale.
        const bool kind24 = FSource->PartitionId() == QLatin1String("24");
        offsetX = RoundInt(((kind24 ? 1 - x : -x)) * sx + dx + shift) - RightMargin;
        clipLeft = RoundInt((P - (x + W) - g.OffsetX - 1) * sx - dx + shift);
        clipRight = RoundInt((P - x + 3) * sx - RightMargin - dx + shift);
    }
    document.SetFrameOffset(offsetX, offsetY, index);
    if (!p.HasContour) {
        const TRegion clip = TRegion::FromRect(clipLeft, clipTop, clipRight, clipBottom);
        dc.SelectClipRgn(&clip);
    }
    FSource->RenderFrame(dc, context, index, p);
    // The outline below follows the placement's size, which may differ from the picture's, so the
    // picture's clip must not cut it.
    dc.SelectClipRgn(nullptr);

    if (CutOutlines && !p.HasContour) {
        int left, right;
        if (!SecondSide) {
            left = RoundInt((x - g.OffsetX) * sx + dx);
            right = RoundInt((x + p.Width - g.OffsetX) * sx + dx);
        } else {
            // Mirrored like the clip, but with the placement's width in place of the picture's.
            left = RoundInt((P - x - p.Width - g.OffsetX + 2) * sx - dx + shift);
            right = RoundInt((P - x - g.OffsetX + 2) * sx - dx + shift);
        }
        const int top = RoundInt((y - g.OffsetY) * sy + dy);
        const int bottom = RoundInt((y + p.Height - g.OffsetY) * sy + dy);
        DrawDashedFrame(dc, QRect(QPoint(left, top), QPoint(right, bottom)), 1.0);
    }
}

// ------------------------------------------------------------------ pictures

void TPrintPrinter::PrintBitmap(TDc &dc, TBitmapSmart &picture, const QRect &destination, const QRect &source)
{
    // A 32-bit picture goes whole to the transparent printing class. Mind the argument order in
    // the other case: PrintBitmapBands takes the source before the destination, the reverse of
    // this method.
    if (picture.BitsPerPixel() == 32) {
        TTransparentPrintBitmapSmart transparent(&picture, source);
        transparent.Draw(dc, destination);
        return;
    }
    PrintBitmapBands(dc, picture, source, destination);
}

void TPrintPrinter::StretchBitmapToPrinter(TDc &dc, const QImage &bitmap, const QRect &source, const QRect &destination)
{
    dc.StretchDIBits(destination.left(), destination.top(), destination.width(), destination.height(), source.left(),
                     source.top(), source.width(), source.height(), bitmap, ropSrcCopy);
}

void TPrintPrinter::PrintBitmapBands(TDc &dc, TBitmapSmart &picture, const QRect &source, const QRect &destination)
{
    QRect src = source, dst = destination;
    // From here on the source lies inside the picture, which the direct access to its rows below
    // depends on.
    if (!FitSourceToPicture(QSize(picture.GetWidth(), picture.GetHeight()), src, dst))
        return;
    const TBandPlan plan = PlanBands(src.width(), src.height(), dst.height());
    // The band is a view of the picture's own rows where the layout allows it (nothing is
    // copied), else the rows painted into a 24-bit work picture.
    const QImage whole = picture.Bitmap.WrapImage();
    for (int k = 0; k < plan.Count; ++k) {
        const int rows = plan.SourceCount(k, src.height());
        const int destRows = plan.DestCount(k);
        // In a proportional plan some bands cover no printer row; their source rows are left out.
        if (rows <= 0 || destRows <= 0)
            continue;
        const int top = src.top() + plan.SourceTop(k);
        const QRect target(dst.left(), plan.DestTop(k, dst.top()), dst.width(), destRows);
        if (!whole.isNull()) {
            // The band starts at row top in the memory of whole, so whole must outlive it, and its
            // row length in bytes has to be passed on for the rows to line up. Its source
            // rectangle therefore starts at row 0 but keeps src.left().
            QImage band(whole.constScanLine(top), whole.width(), rows, whole.bytesPerLine(), whole.format());
            // An image made over raw memory has no colour table, and an indexed one would lose its
            // colours without this.
            if (whole.colorCount() > 0)
                band.setColorTable(whole.colorTable());
            StretchBitmapToPrinter(dc, band, QRect(src.left(), 0, src.width(), rows), target);
            continue;
        }
        TBitmapSmart work;
        if (!work.Allocate(src.width(), rows, 24))
            return;
        {
            auto workDc = work.CreateDC();
            // The work picture holds just the wanted columns and rows, so its own coordinates
            // start at 0 both ways.
            const QRect from(src.left(), top, src.width(), rows), to(0, 0, src.width(), rows);
            picture.PaintRect(workDc->Dc(), from, from, to, to, ropSrcCopy);
            work.DeleteDC(workDc);
        }
        StretchBitmapToPrinter(dc, work.Bitmap.WrapImage(), QRect(0, 0, src.width(), rows), target);
    }
}

// ------------------------------------------------------------------ screen

void TPrintPrinter::DrawPrintableArea(TDc &canvas, int a, float zoom, int b, int c, int d)
{
    // Returns without the message GetDeviceMode would show, as this only draws on the screen.
    if (!FDevice || !FDevice->HasDeviceMode())
        return;
    const TPrintMetrics &g = FMetrics;
    const int left = a + c + RoundInt(g.OffsetX * double(zoom));
    const int top = b + d + RoundInt(g.OffsetY * double(zoom));
    const int right = left + RoundInt(double(zoom) * (g.PrintableWidth - 1));
    const int bottom = top + RoundInt(double(zoom) * (g.PrintableHeight - 1));
    const TPen kept = canvas.SelectPen(TPen(psSolid, 1, MakeColorRef(255, 0, 0)));
    const TRop2 keptMix = canvas.SetROP2(r2CopyPen);
    canvas.MoveTo(left, top);
    canvas.LineTo(right, top);
    canvas.LineTo(right, bottom);
    canvas.LineTo(left, bottom);
    canvas.LineTo(left, top);
    // The canvas belongs to the caller, so its mix mode and pen are put back.
    canvas.SetROP2(keptMix);
    canvas.SelectPen(kept);
}
