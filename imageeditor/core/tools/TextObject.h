#pragma once
// The text tool: a click on empty canvas opens the text parameters dialog and inserts a new
// text layer above the current layer; a click on a text layer edits that layer through the
// dialog; dragging a control point of the current text layer's curve reshapes it. Each step
// keeps what it changed: the text clone of its undo record (the layer before) and its redo copy
// (the layer after), both by the layer's identifier.
#include "imageeditor/core/ActionObject.h"

#include <memory>

class TTextDrawObject;

constexpr qint16 crAddText = 139;
constexpr qint16 crSelectText = 140;
constexpr qint16 crCurvePoint = -3;

class TTextObject : public TMouseAction {
public:
    explicit TTextObject(TConnectorObject &Connector);
    ~TTextObject() override;

    QString ClassName() const override;

    int Operation = 0;  // 0 new text, 1 change text

    void MouseDown(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void MouseMove(TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void Draw2(TDc &Canvas) override;
    void SaveUndoState() override;
    void Undo() override;
    void Redo() override;
    bool Execute() override;
    void Assign(TMouseAction &Source) override;
    void WriteToIni(TIniFile &IniFile, const QString &Section) override;
    void LoadFromStrings(const QStringList &Strings) override;
    QString GetCaption() const override;

    // The lowest text layer drawn under a window point, -1 when none.
    int TextLayerAt(int X, int Y) const;
    const TTextDrawObject *RedoCopy() const { return FRedoCopy.get(); }

private:
    TTextDrawObject *CurrentText() const;
    void NewText(int ImageX, int ImageY);
    void EditText(int Index, int ImageX, int ImageY);
    void KeepRedoCopyOf(const TTextDrawObject &Layer);

    bool FPressed = false;
    int FPointIndex = -1;
    std::unique_ptr<TTextDrawObject> FRedoCopy;
};

// Registers the text tool's class.
void RegisterTextLayerClasses();
