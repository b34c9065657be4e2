#pragma once
// The magic grid: a grid of Cols x Rows cells laid over the document edits the selection cell
// by cell. A press in a cell selects, deselects or inverts the whole cell, or selects or
// deselects the pixels of the cell whose colour lies within Tolerance of the pressed pixel's;
// the keys held during the press choose which. The result replaces the document's selection,
// and every press is one history entry whose undo and redo reload the selection from region
// files. The cells are Width div Cols by Height div Rows pixels; the last column and row of
// cells take the remainder, so every pixel of the document lies in a cell.
#include "imageeditor/core/ActionObject.h"
#include "platform/imaging/Color32.h"
#include "platform/imaging/LBitmap.h"

#include <QPoint>
#include <QRect>
#include <array>

constexpr qint16 crMagicWand = 128;
constexpr qint16 crMagicWandAdd = 129;
constexpr qint16 crMagicWandSub = 130;
constexpr qint16 crGridMaskAll = 142;
constexpr qint16 crGridUnmaskAll = 143;

// The bits of TMagicGridObject::DoGridCommand.
enum TGridCommand : int {
    gcSelectCell = 0x1,
    gcDeselectCell = 0x2,
    gcInvertCell = 0x4,
    gcDeselectMatching = 0x8,
    gcAddMatching = 0x10,
    gcNewMatching = 0x20,   // shorthand: clear everything, then add the matching pixels
    gcClearAll = 0x40,
    gcRematch = 0x400,      // shorthand: deselect the cell, then add its matching pixels
};

class TMagicGridObject : public TMouseAction {
public:
    static constexpr int MaxCells = 40;
    static constexpr qint64 MaxRegionArea = 900000000;

    explicit TMagicGridObject(TConnectorObject &Connector);
    ~TMagicGridObject() override;
    QString ClassName() const override;

    TUndoRec RedoRec;             // only its TempFile: the selection after the press
    int Tolerance = 32;
    int Cols = 5;
    int Rows = 5;
    std::array<std::array<QPoint, MaxCells + 1>, MaxCells + 1> Nodes{}; // [row][column]
    QRect CellRect;               // the last pressed cell, right and bottom on the next node line
    LBitmap GridMask;             // 8-bit, the document's size: 255 selected, 0 not
    TColor32 SeedColor = 0;
    int DocWidth = 0;
    int DocHeight = 0;
    int MatchMode = 0;            // 0 a colour pass selects, 1 it deselects

    void SetCols(int N);
    void SetRows(int N);
    void SetTolerance(int N);
    // The current layer alone in the stroke buffer at its document place, and the selection
    // as the starting mask.
    void PrepareMask();
    void DoGridCommand(int Bits);
    void MaskToSelection();
    // The tolerance dragged with Shift: the last cell matched again, without a history entry.
    void MatchCellAgain();

    void SaveUndoState() override;
    void Undo() override;
    bool Execute() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void MouseMove(TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void Draw2(TDc &Canvas) override;
    void Assign(TMouseAction &Source) override;

private:
    void BuildNodes();
    bool FindCell(int ImageX, int ImageY);
    void SetCellPixels(int Mode);
    void ColourPass();
    bool WriteSelectionTo(QString &File);
};
