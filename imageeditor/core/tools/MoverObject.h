#pragma once
// The mover: drags the current layer across the canvas; the layer keeps its pixels and only its
// rectangle moves. A selection travels with the layer. The arrow keys nudge the layer, one pixel
// or ten with Ctrl; each nudge is a step of its own in the history and marks the document
// modified, like a drag.
#include "imageeditor/core/ActionObject.h"

#include <QPoint>
#include <QRect>

class TMoverObject : public TMouseAction {
public:
    explicit TMoverObject(TConnectorObject &Connector);
    QString ClassName() const override;
    const TActionProperties &Properties() const override;
    static const TActionProperties &ClassProperties();

    // Published.
    bool FlagMoveSelection = false;   // the undo data is a full snapshot of the layer
    bool CutBack = false;             // stored only

    QRect NewPosition;                // the layer rectangle after the move
    QString RegionFile;               // the selection at the press; empty without one

    void MouseDown(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void MouseMove(TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void KeyDown(quint16 &Key, TShiftState Shift) override;
    bool Execute() override;
    void SaveUndoState() override;
    void Undo() override;
    void Assign(TMouseAction &Source) override;
    void WriteToIni(TIniFile &IniFile, const QString &Section) override;
    void LoadFromStrings(const QStringList &Strings) override;
    QString GetCaption() const override;

private:
    void MoveBy(int Dx, int Dy, bool Preview);

    QPoint FPress;
    QPoint FLast;
    QRect FOldPosition;
    bool FDragging = false;
};
