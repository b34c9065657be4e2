#pragma once
// The geometric shape tool: stamps a filled shape onto the current layer. The shape is an
// enhanced metafile of the geometric shape list; every pixel it paints takes the fill colour at
// the fill opacity. The user drags a rectangle (or places a shape of a fixed size); an outline
// of the shape follows the pointer; at the release the shape is drawn into the stroke buffer,
// clipped to the selection and merged into the current layer.
#include "imageeditor/core/ActionObject.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Region.h"

#include <QPoint>
#include <QRect>
#include <optional>

class TGeometricalParentObject : public TMouseAction {
public:
    explicit TGeometricalParentObject(TConnectorObject &Connector);
    QString ClassName() const override;
    const TActionProperties &Properties() const override;
    static const TActionProperties &ClassProperties();

    // Published.
    TColor32 FillColor = 0;   // alpha 0: follows the foreground colour
    int Index = 0;            // entry of the geometric shape list
    quint8 FillByte = 255;    // the fill opacity
    void SetIndex(int Value);
    void SetFillOpacity(int Percent);
    int GetFillOpacity() const { return FillByte * 100 / 255; }

    // The option bar's settings, not stored.
    bool FixedSize = false;
    int FixedWidth = 100;
    int FixedHeight = 100;
    bool FromCentre = false;
    void SetFixedSize(bool Fixed) { FixedSize = Fixed; }
    void SetFixedWidth(int Value);
    void SetFixedHeight(int Value);

    TEnhMetafile Shape;
    std::optional<TRegion> NativeRegion;  // the shape's painted pixels at its own size
    QRect NativeBounds;
    std::optional<TRegion> OutlineRegion; // the native region on the live rectangle
    QRect Target;                         // the stamp's rectangle, image coordinates

    // The rectangle of a drag from P0 to P1; Live: window points and the fixed size through the view.
    QRect TargetRect(const QPoint &P0, const QPoint &P1, bool Live) const;

    void MouseDown(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void MouseMove(TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    bool Execute() override;
    void Draw2(TDc &Canvas) override;
    void Assign(TMouseAction &Source) override;
    void WriteToIni(TIniFile &IniFile, const QString &Section) override;
    void LoadFromStrings(const QStringList &Strings) override;
    QString GetCaption() const override;
    bool Dragging() const { return FDragging; }

private:
    void BuildNativeRegion();
    void BuildOutline();

    QPoint FWindowPress;
    QPoint FImagePress;
    QPoint FCurrent;
    QRect FLive;
    bool FDragging = false;
};
