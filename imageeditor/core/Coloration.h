#pragma once
// The colour commands that recolour the current bitmap layer pixel by pixel: invert,
// desaturate, brightness and contrast, gamma, colour balance, channel mixer, channel swap,
// gradient map, sepia, hue/saturation/lightness and colour replacement. TBaseColoration owns
// the protocol every member follows: a text layer is refused (status 5), a selection that
// misses the layer is refused (status 6), the member's dialog opens by class name and previews
// every change on the layer from a backup taken when it opened, Cancel puts the layer and the
// modified flag back, and with a selection only the selected pixels change (every pixel whose
// mask byte is not 0). Colour By Sample and Auto Contrast stand beside the family.
#include "imageeditor/core/ActionObject.h"
#include "platform/imaging/Color32.h"

#include <QString>

class TBaseColoration : public TNonMouseAction {
public:
    explicit TBaseColoration(TConnectorObject &Connector);
    QString ClassName() const override;
    const TActionProperties &Properties() const override;
    static const TActionProperties &ClassProperties();

    bool Execute() override;
    void Undo() override;
    void ReadParams() override;
    QString GetCaption() const override;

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
    // The published parameters P1, P2, P3 feed, in that order.
    virtual QStringList ParamNames() const { return {}; }
    virtual bool HasRowOperation() const { return true; }

    bool DialogShown = false;
    bool HasDialog = false;
    QString DialogClassName;
    LBitmap *Backup = nullptr;

protected:
    QString CaptionKey;
    QString CaptionDefault;
    // Set when the member cannot run (a gradient picture that cannot be read): the status and
    // the file the message names.
    int FailStatus = 0;
    QString FailFile;

    void ApplyColoration();

private:
    void MakeBackup();
};

// Colour By Sample: the value range of a mode (0 hue .. 4 gamma) and the value of sample cell
// Cell (0 .. 8), spread evenly over the range.
void BySampleRange(int Mode, int &Minimum, int &Maximum);
int BySampleValue(int Mode, int Cell);
// Applies a mode's change with Value to a bitmap (within the region set on it).
int ApplyBySampleMode(LBitmap &Bitmap, int Mode, int Value);

void RegisterColorationClasses();
