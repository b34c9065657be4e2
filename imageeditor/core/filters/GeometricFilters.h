#pragma once
// The geometric displacement filters: every pixel of the layer (or of the selection) gets a
// second position from the row's function, and is carried there (forward mapping) or fetched
// from there (backward mapping), always reading the backup of the layer taken when the
// command first ran. The protocol (text layer, selection, dialog with live preview, Cancel,
// undo, scripts) is that of the other commands that are rows (RowCommand.h); the selection's
// mask confines the displacement.
#include "imageeditor/core/filters/RowCommand.h"
#include "platform/imaging/LBitmap.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <span>

class TGeometricFilter : public TRowCommand {
public:
    TGeometricFilter(TConnectorObject &Connector, const TFilterRow &Row);
    static const TActionProperties &ClassProperties();

    bool Execute() override;

    // The second positions of the pixels (x0, y) .. (x0 + count - 1, y), from the area's size
    // and centre of the pass. Runs on several threads at once: it reads the parameters only.
    void SourcePoints(int y, int x0, int count, int *px, int *py) const { Row().SourcePoints(*this, y, x0, count, px, py); }
    // False when the parameters would divide by zero; the run is then refused.
    bool ParametersUsable() const { return !Row().Has(frPowerNotMinus50) || Param(0) != -50; }

    int AreaWidth = 0;
    int AreaHeight = 0;
    float CenterX = 0;
    float CenterY = 0;
    int Mapping = 1;          // 0 forward, 1 backward
    bool ClearFirst = false;
    QRect WorkRect;           // the layer bitmap's rectangle when the command was made

protected:
    void Apply() override { Render(); }
    void Render();
};

std::span<const TFilterRow> GeometricFilterRows();
