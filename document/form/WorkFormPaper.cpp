// Frames placed into the cells of an extra paper: a paper template (".pap") whose cells each take
// one frame, with the cell's place, turn and contours.
#include "document/form/WorkForm.h"

#include "document/form/QvCustomBitmapForm.h"
#include "document/form/QvMakePaperForm.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/Format.h"
#include "platform/rt/Paths.h"

#include <QFileInfo>

namespace {

TTessaroGlobals &G() { return TessaroGlobals(); }

enum : int { epAfterNewDesign = 0, epFillWithCopies = 1, epPasteClipboard = 2, epInsertedFrame = 3 };

// The cells of a template as they are handed out: taken or free, searched from where the last
// search ended.
class TCellPool {
public:
    explicit TCellPool(int count) : FTaken(size_t(std::max(count, 0)), false) {}
    void Take(int cell)
    {
        if (cell >= 0 && size_t(cell) < FTaken.size())
            FTaken[size_t(cell)] = true;
    }
    // The next free cell, -1 when none is left.
    int Next()
    {
        for (; FNext < int(FTaken.size()); ++FNext)
            if (!FTaken[size_t(FNext)])
                return FNext;
        return -1;
    }

private:
    std::vector<bool> FTaken;
    int FNext = 0;
};

}   // namespace

QString TWorkForm::GetExtraPaperPath() const
{
    // The name comes from the design file: it may name a template of the category's folder only.
    if (!IsPlainFileName(ExtraPaperName + QStringLiteral(".pap")))
        return QString();
    return IncludeTrailingSlash(G().Param.ProgramFolder) + QStringLiteral("CategoryDB/") + G().DesignInfo.PartitionId +
           u'/' + G().DesignInfo.CategoryFolder + u'/' + ExtraPaperName + QStringLiteral(".pap");
}

bool TWorkForm::CheckExtraPaperRoom()
{
    const QString path = GetExtraPaperPath();
    if (ExtraPaperName.trimmed().isEmpty() || !QFileInfo(path).isFile())
        return true;
    TQvMakePaperForm paper;
    paper.LoadFromFile(path, lmOpen);
    if (FrameCount() < paper.CellCount())
        return true;
    ShowMessage(Format(ExtraPaperNoPlaceFormat, ExtraPaperName, 1));
    return false;
}

bool TWorkForm::PlaceFramesOnExtraPaper(int mode)
{
    const QString path = GetExtraPaperPath();
    const bool exists = QFileInfo(path).isFile();
    if (!exists && !ExtraPaperName.trimmed().isEmpty()) {
        ShowMessage(Format(ExtraPaperNotFoundFormat, ExtraPaperName));
        return false;
    }
    TQvCustomBitmapForm *sheet = GlobalSheetLayout();
    TSheetLayoutWindow *window = SheetLayoutWindow();
    if (!exists || FrameCount() == 0 || !sheet)
        return false;

    TQvMakePaperForm paper;
    if (!paper.LoadFromFile(path, lmOpen))
        return false;
    const int cells = paper.CellCount();
    TCellPool pool(cells);
    const int oldCount = FrameCount();
    const int start = mode == epPasteClipboard ? oldCount : mode == epInsertedFrame ? oldCount - 1 : 0;
    // Cells that frames before the first one to place already hold.
    auto takeHeldCells = [&] {
        for (int i = 0; i < start && i < sheet->PlacementCount(); ++i)
            pool.Take(sheet->PlacementAt(i).CellNumber);
    };

    if (mode == epInsertedFrame) {
        if (cells < FrameCount())
            return false;
        takeHeldCells();
    } else if (mode == epPasteClipboard) {
        if (FrameClipboardCount() == 0)
            return false;
        if (cells < FrameClipboardCount() + FrameCount()) {
            ShowMessage(Format(ExtraPaperNoPlaceFormat, ExtraPaperName, FrameClipboardCount()));
            return false;
        }
        takeHeldCells();
        PasteFramesFromClipboard();
        if (window)
            window->AppendClipboardPlacements();
    } else if (mode == epFillWithCopies) {
        if (!CurrentWorkFrame() || !window)
            return false;
        CopyFramesToClipboard();
        window->CopySelectedPlacements();
        for (int n = 0; n < cells - oldCount; ++n) {
            PasteFramesFromClipboard();
            window->AppendClipboardPlacements();
        }
    }

    if (cells < FrameCount()) {
        const int answer = MessageBox(Format(ExtraPaperRemoveItemsFormat, ExtraPaperName, cells), QString(), MB_OKCANCEL);
        if (answer != IDOK)
            return false;
        // Only the frames beyond the cells go, not whatever else was selected.
        for (int i = 0; i < sheet->PlacementCount(); ++i)
            sheet->PlacementAt(i).Selected = i >= cells;
        if (window) {
            window->DeleteSelectedFrames();
        } else {
            Frames.resize(size_t(cells));
            sheet->Placements.resize(size_t(std::min(cells, sheet->PlacementCount())));
            CurrentFrame = std::min(CurrentFrame, FrameCount() - 1);
        }
    }

    const int first = mode == epPasteClipboard || mode == epInsertedFrame ? start : 0;
    for (int i = std::max(first, 0); i < sheet->PlacementCount(); ++i)
        sheet->PlacementAt(i).CellNumber = -1;

    for (int j = 0; j < FrameCount() && j < sheet->PlacementCount(); ++j) {
        TBitmapPlacement &placement = sheet->PlacementAt(j);
        if (placement.CellNumber >= 0)
            continue;
        const int d = pool.Next();
        if (d < 0)
            break;
        TQvCustomFrame &frame = *Frame(j);
        paper.CopyContoursToFrame(frame, d, true);
        placement.CellNumber = d;
        pool.Take(d);
        if (Orientation != paper.Orientation) {
            // The paper lies the other way round: the cell turns a quarter on the page.
            const int oldLeft = frame.Left, oldTop = frame.Top, oldWidth = frame.Width;
            frame.Left = oldTop;
            frame.Top = PageHeight - oldLeft - oldWidth;
            std::swap(frame.Width, frame.Height);
            frame.Rotation = (frame.Rotation + 90) % 360;
        }
        placement.Angle = frame.Rotation;
        frame.Rotation = 0;
        const bool turned = placement.Angle == 90 || placement.Angle == 270;
        sheet->RenderPlacement(j, turned ? frame.Height : frame.Width, turned ? frame.Width : frame.Height, 1.0, *this);
        placement.Left = frame.Left;
        placement.Top = frame.Top;
    }
    if (G().PlacingMode)
        G().UpdateRect.Clear();
    return true;
}
