/*
 * Keeps every cell's place in the frame itself: reading parses a list string into the frame's
 * left, top, width, height and rotation, and writing builds a string from the same five fields.
 * The sheet argument is therefore unused, and a template loads without one.
 */
#include "document/form/QvMakePaperForm.h"

#include "document/records/ObjectRecord.h"

TQvMakePaperFrame::TQvMakePaperFrame() { Rotation = 0; }

TQvMakePaperForm::TQvMakePaperForm(bool setDefaults)
    : TQvCustomForm(setDefaults, [] { return std::make_unique<TQvMakePaperFrame>(); })
{
    Frames.front()->Caption = QStringLiteral("1");
    FrameToInsert = 0;
}

void TQvMakePaperForm::WriteFrameList(QIODevice &file)
{
    TObjectWriter out(file);
    out.Int32(FrameCount());
    for (const auto &frame : Frames) {
        const TSheetPlacement cell{frame->Left, frame->Top, frame->Width, frame->Height, frame->Rotation, -1};
        out.CountedString(PlacementString(cell, false));
    }
}

void TQvMakePaperForm::ApplyFramePlacement(TPlacementSheet *, int index, const QString &text, int loadMode)
{
    ApplyCellPlacement(index, text, loadMode);
}

void TQvMakePaperForm::MigrateFrame(TQvCustomFrame &frame, double version) { frame.UpgradeShapes(version); }

void TQvMakePaperForm::ApplyCellPlacement(int index, const QString &text, int loadMode)
{
    TQvCustomFrame *frame = Frame(index);
    if (!frame)
        return;
    // The zoom is applied once per load, at the first cell or at the single cell that an insert
    // reads.
    if (index == 0 || loadMode == lmInsertFrame)
        SetZoom(Zoom);
    TParsedPlacement cell;
    ParsePlacement(*frame, text, cell);
    frame->Left = cell.Left;
    frame->Top = cell.Top;
    frame->Width = cell.Width;
    frame->Height = cell.Height;
    frame->Rotation = cell.Angle;
}

void TQvMakePaperForm::CopyContoursToFrame(TQvCustomFrame &target, int cellIndex, bool keepOwnNames) const
{
    // A cell index without a frame leaves the target as it is.
    if (const TQvCustomFrame *cell = Frame(cellIndex))
        target.CopyContoursFrom(*cell, keepOwnNames);
}
