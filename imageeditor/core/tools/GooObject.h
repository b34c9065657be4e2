#pragma once
// The goo: while the left button is dragged, the pixels under a round brush of the current
// layer are pushed along with the pointer like soft putty. A displacement per pixel sums the
// pushes of the stroke, and every pushed pixel is resampled from the layer as it was at the
// press, so passes accumulate smoothly. The displacement is kept only for the tiles of the layer
// the brush touched, so a stroke costs memory in proportion to where it went.
#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/CoreTypes.h"

#include <QPoint>
#include <memory>
#include <utility>
#include <vector>

constexpr qint16 crGoo = 134;
constexpr int MaxGooRadius = 255;

class TGooObject : public TMouseAction {
public:
    explicit TGooObject(TConnectorObject &Connector);
    ~TGooObject() override;
    QString ClassName() const override;
    const TActionProperties &Properties() const override;
    static const TActionProperties &ClassProperties();

    // Published. Radius 1..255 (a stored value outside is clamped); Power 1..100 percent.
    int Radius = 30;
    int Power = 100;
    void SetRadius(int Value);
    void SetPower(int Percent);
    double Strength() const { return FStrength; }

    // The stroke: the press point first, then one point per accepted move (image coordinates).
    TArrayOfPoint Points;

    void MouseDown(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void MouseMove(TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    bool Execute() override;
    void Draw2(TDc &Canvas) override;
    void Assign(TMouseAction &Source) override;
    void WriteToIni(TIniFile &IniFile, const QString &Section) override;
    void LoadFromStrings(const QStringList &Strings) override;
    QString GetCaption() const override;

    // Bytes the displacement of the stroke in progress holds (for measurements and tests).
    size_t FieldBytes() const;

private:
    struct TTile;
    void BuildMap();
    void StartField();
    void FreeField();
    bool CopyLayerToSource();
    void Step(const QPoint &P, const QPoint &Delta);
    TTile *Tile(int X, int Y);

    double FStrength = 1.0;
    std::vector<float> FMap;   // 2R x 2R distances from the centre, in radii
    std::vector<std::pair<int, int>> FSpans;   // per row of FMap, the columns inside the circle
    // The displacement of the stroke: one tile of TileSize x TileSize per touched part of the
    // layer, null elsewhere.
    std::vector<std::unique_ptr<TTile>> FTiles;
    int FTilesX = 0;
    int FTilesY = 0;
    QPoint FLast;
    bool FChanged = false;
    bool FStroking = false;
    QPoint FWindowPos;
};
