#pragma once
// TQvMakePaperForm: a paper template (".pap"), the description of a special sheet such as a sheet
// of pre-cut labels: its page size and orientation, and one frame per cell of the sheet holding
// the cell's place (left, top, width, height, rotation, in design pixels) and its contour regions.
// The file is a design file; its frame list holds the cells' placement strings. Templates are
// read, never written, by the program: they lie in "CategoryDB/<partition>/<category>/".
//
// A cell whose list string is a plain name (no placement) is placed at the bounds of its own
// regions, which then start at (1, 1). A "cellNum" part in a cell string is accepted and ignored.
// Version-1.0 templates are not rescaled; only the shape upgrade of older versions applies.
#include "document/form/QvCustomForm.h"
#include "document/frame/QvCustomFrame.h"

class TQvMakePaperFrame : public TQvCustomFrame {
public:
    TQvMakePaperFrame();
};

class TQvMakePaperForm : public TQvCustomForm {
public:
    // One frame named "1", the cell to insert 0.
    explicit TQvMakePaperForm(bool setDefaults = true);

    void WriteFrameList(QIODevice &file) override;
    void ApplyFramePlacement(TPlacementSheet *sheet, int index, const QString &text, int loadMode) override;
    void MigrateFrame(TQvCustomFrame &frame, double version) override;

    // The cell's placement from its list string: left, top, width, height and rotation of frame
    // index (a cell number is ignored).
    void ApplyCellPlacement(int index, const QString &text, int loadMode);
    // The target frame takes the cell's placement and its contour regions (its own contours go).
    void CopyContoursToFrame(TQvCustomFrame &target, int cellIndex, bool keepOwnNames) const;

    int CellCount() const { return FrameCount(); }
};
