#pragma once
// The colour commands that recolour the current bitmap layer pixel by pixel: invert,
// desaturate, brightness and contrast, gamma, colour balance, channel mixer, channel swap,
// gradient map, sepia, hue/saturation/lightness and colour replacement. Each is a row
// (ColorationRows(), of the filters' kind: class name, menu action, caption, parameters,
// dialog) with a class of its own for its pixel work, and follows the protocol of the commands
// that are rows (filters/RowCommand.h); with a selection only the selected pixels change
// (every pixel whose mask byte is not 0). Colour By Sample and Auto Contrast stand beside the
// family.
#include "imageeditor/core/filters/RowCommand.h"
#include "platform/imaging/Color32.h"

#include <QString>
#include <span>

class TBaseColoration : public TRowCommand {
public:
    TBaseColoration(TConnectorObject &Connector, const TFilterRow &Row);
    static const TActionProperties &ClassProperties();

    // The member's operation on Count pixels of a row, in place; members without a row
    // operation leave a whole-layer pass without effect.
    virtual void ProcessRow(TColor32 *Row, int Count);
    // The member's operation on one pixel, used where a selection limits the work.
    virtual TColor32 PixelProc(TColor32 Pixel) const { return Pixel; }
    // The member's operation on a run of Count selected pixels: its row operation where it has
    // one, else its pixel operation on each.
    virtual void ProcessSelected(TColor32 *Row, int Count);
    // Builds the member's tables from its parameters before a pass.
    virtual void PrepareTables() {}
    virtual bool HasRowOperation() const { return true; }
    bool ReducesPreview() const override { return HasRowOperation(); }

protected:
    // Set when the member cannot run (a gradient picture that cannot be read): the status and
    // the file the message names.
    int FailStatus = 0;
    QString FailFile;

    void Apply() override;
};

// The rows of the colour commands, in the order of the image menu's dialogs.
std::span<const TFilterRow> ColorationRows();

// Colour By Sample: the value range of a mode (0 hue .. 4 gamma) and the value of sample cell
// Cell (0 .. 8), spread evenly over the range.
void BySampleRange(int Mode, int &Minimum, int &Maximum);
int BySampleValue(int Mode, int Cell);
// Applies a mode's change with Value to a bitmap (within the region set on it).
int ApplyBySampleMode(LBitmap &Bitmap, int Mode, int Value);

void RegisterColorationClasses();
