/*
 * Joins a document and its sheet for printing: the geometry comes from the sheet's placements, the
 * drawing from the document's frames. One index picks both the placement and the frame. Both
 * objects are held by reference, so they must outlive this one.
 */
#include "printing/SheetPrintSource.h"

#include "document/form/QvCustomBitmapForm.h"
#include "document/form/QvCustomForm.h"
#include "document/frame/WorkFrame.h"
#include "foundation/pictures/BitmapSmart.h"
#include "foundation/state/TessaroGlobal.h"

#include <QFileInfo>

TSheetPrintSource::TSheetPrintSource(TQvCustomForm &document, TQvCustomBitmapForm &sheet, const QString &designPath)
    : FDocument(document), FSheet(sheet), FDesignPath(designPath)
{
}

bool TSheetPrintSource::Placement(int frame, TPrintPlacement &placement) const
{
    if (frame < 0 || frame >= FSheet.PlacementCount())
        return false;
    // A placement not shown yet is drawn now: its picture's size and contour flag are read.
    if (frame < FDocument.FrameCount())
        FSheet.EnsureRendered(frame, FDocument);
    const TBitmapPlacement &p = FSheet.PlacementAt(frame);
    placement.Left = p.Left;
    placement.Top = p.Top;
    placement.Width = p.Width;
    placement.Height = p.Height;
    placement.Angle = p.Angle;
    placement.HasContour = p.HasContour;
    // Without a first-side picture the size is reported as 0 x 0, and the call still succeeds.
    placement.PictureWidth = p.FirstSide ? p.FirstSide->GetWidth() : 0;
    placement.PictureHeight = p.FirstSide ? p.FirstSide->GetHeight() : 0;
    return true;
}

void TSheetPrintSource::RenderFrame(TDc &dc, TRenderContext &context, int frame, const TPrintPlacement &p)
{
    // A null frame or one of another type fails the cast and draws nothing.
    if (auto *work = dynamic_cast<TWorkFrame *>(FDocument.Frame(frame)))
        work->RenderToDC(dc, context, p.Angle, p.Left, p.Top, p.Width, p.Height);
}

TRenderContext TSheetPrintSource::View() const { return FSheet.View ? *FSheet.View : ProgramRenderContext(); }

QString TSheetPrintSource::DocumentName() const
{
    // Only the last suffix is dropped: a path ending in plan.v2.dat names the job plan.v2.
    return FDesignPath.isEmpty() ? TPrintSource::DocumentName() : QFileInfo(FDesignPath).completeBaseName();
}

QString TSheetPrintSource::PartitionId() const
{
    return TessaroGlobals().DesignInfo.PartitionId;
}
