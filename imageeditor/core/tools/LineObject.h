#pragma once
// The line and the pipette. The line draws a straight line of a given weight from the press
// point to the release point into the current layer, previewed as an outline while dragging,
// through the stamp path the shape tool uses (drawn into the stroke buffer, recoloured, clipped
// to the selection, merged). The pipette takes the colour the document window shows under the
// pointer into the foreground (left button) or background colour (right button).
#include "imageeditor/core/ActionObject.h"

#include <QPoint>
#include <QPolygon>

constexpr qint16 crCross = -3;
constexpr qint16 crPipette = 103;

class TLineObject : public TMouseAction {
public:
    explicit TLineObject(TConnectorObject &Connector);
    QString ClassName() const override;
    const TActionProperties &Properties() const override;
    static const TActionProperties &ClassProperties();

    // Published. Weight 1..1000 (clamped); Opacity in percent, kept as a byte.
    int Weight = 30;
    quint8 OpacityByte = 255;
    TColor32 Color = 0;   // alpha 0: follows the foreground colour
    void SetWeight(int Value);
    void SetOpacity(int Percent);
    int GetOpacity() const { return OpacityByte * 100 / 255; }

    QPoint StartPoint;    // image coordinates
    QPoint EndPoint;      // window coordinates while dragging, image coordinates from the release on

    void MouseDown(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void MouseMove(TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    bool Execute() override;
    void Draw2(TDc &Canvas) override;
    void Assign(TMouseAction &Source) override;
    void WriteToIni(TIniFile &IniFile, const QString &Section) override;
    void LoadFromStrings(const QStringList &Strings) override;
    QString GetCaption() const override;

private:
    QPoint FWindowStart;
    bool FDragging = false;
};

class TPipetteObject : public TMouseAction {
public:
    explicit TPipetteObject(TConnectorObject &Connector);
    QString ClassName() const override;
    const TActionProperties &Properties() const override;
    static const TActionProperties &ClassProperties();

    void MouseDown(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void MouseMove(TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void Undo() override {}
    void Redo() override {}

private:
    void Pick(bool Left, bool Right, int ImageX, int ImageY, int X, int Y);
};
