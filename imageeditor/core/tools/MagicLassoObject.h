#pragma once
// One magic-wand selection: from a clicked pixel the connected area of similar colour of the
// current layer (every channel, alpha included, within the tolerance of the seed's) is found
// and combined with the selection. The selection makes one for each click of its wand
// (RunMagicWand); it is never an active tool.
#include "imageeditor/core/ActionObject.h"

#include <QPoint>

class TMagicLassoObject : public TMouseAction {
public:
    explicit TMagicLassoObject(TConnectorObject &Connector);
    QString ClassName() const override;

    // 0..255; other values leave the tolerance as it is.
    void SetTolerance(int Value);
    int Tolerance() const { return FTolerance; }
    // The selection's combine mode as the imaging layer's region mode: new sets, add unites,
    // subtract takes the area from the old region, intersect keeps what both hold.
    void SetCombineMode(int Mode);
    int RegionMode() const { return FRegionMode; }
    QPoint SeedPoint;

    // A region of this many pixels or more is refused with status 13, as the magic grid's.
    static constexpr qint64 MaxRegionArea = 900000000;

    void Run();
    void Undo() override {}
    void Redo() override {}

private:
    int FTolerance = 32;
    int FRegionMode = 0;
};

// The selection's wand hook: one TMagicLassoObject made, set up and run for the click.
void RunMagicWand(TConnectorObject &Context, int Tolerance, QPoint ImagePoint, int CombineMode);
