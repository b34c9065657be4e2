#pragma once
// What printing reads of a document and its sheet layout: the placement of every frame with the
// size of its rendered first-side picture and its has-contour flag, and the editor frame that
// draws itself onto the printer's canvas.
#include "printing/PrintPrinter.h"

class TQvCustomBitmapForm;

class TSheetPrintSource : public TPrintSource {
public:
    // Both borrowed. The design's path names the print job; empty, the program's open design.
    TSheetPrintSource(TQvCustomForm &document, TQvCustomBitmapForm &sheet, const QString &designPath = QString());

    TQvCustomForm &Document() override { return FDocument; }
    bool Placement(int frame, TPrintPlacement &placement) const override;
    void RenderFrame(TDc &dc, TRenderContext &context, int frame, const TPrintPlacement &placement) override;
    QString PartitionId() const override;
    // The sheet's drawing mode, or the program's when the sheet has none.
    TRenderContext View() const override;
    QString DocumentName() const override;

private:
    TQvCustomForm &FDocument;
    TQvCustomBitmapForm &FSheet;
    QString FDesignPath;
};
