#pragma once
// The magic fill and the magic eraser: one click recolours (fill) or lowers the alpha of
// (eraser) the connected area of similar colour around the clicked pixel of the current layer,
// or, when a selection exists, the selected part of the layer. The seed is kept with the step
// ("SeedPoint"), so a replayed fill starts where it was clicked.
#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/CoreTypes.h"
#include "platform/imaging/BitmapRegion.h"

#include <QPoint>
#include <vector>

constexpr qint16 crMagicEraser = 135;
constexpr qint16 crMagicFill = 150;

class TMagicFillObject : public TMouseAction {
public:
    explicit TMagicFillObject(TConnectorObject &Connector);
    QString ClassName() const override;
    const TActionProperties &Properties() const override;
    static const TActionProperties &ClassProperties();

    // Published.
    int Tolerance = 32;          // the largest difference per channel
    quint8 OpacityByte = 255;
    TFillType FillType = ftEraser;
    TColor32 Color = 0;          // alpha 0: follows the foreground colour
    void SetOpacity(int Percent);
    int GetOpacity() const { return OpacityByte * 100 / 255; }

    QPoint SeedPoint;            // image coordinates of the click

    void MouseDown(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void MouseMove(TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    bool Execute() override;
    void Assign(TMouseAction &Source) override;
    void WriteToIni(TIniFile &IniFile, const QString &Section) override;
    void LoadFromStrings(const QStringList &Strings) override;
    QString GetCaption() const override;

private:
    TColor32 FillValue();
    void PaintPixel(TColor32 &P, TColor32 Value) const;
    bool FillSelection(TColor32 Value);
    bool FloodFill(TColor32 Value);
    void PaintRuns(LBitmap &Layer, const std::vector<LRun> &Runs, TColor32 Value) const;
    void SetCursor();
};
