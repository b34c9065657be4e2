#pragma once
// What the text parameters dialog shows and gives back, as a plain record: the text layer fills
// it, the dialog (which lives with the windows) edits it, and the layer takes it back on OK.
// The dialog registers by class name, as the filter dialogs do, so that a document without
// windows can answer it too.
#include <QString>
#include <functional>

struct TTextParamRecord {
    // The memo's font and text.
    QString FontName;
    int FontSize = 14;        // points
    int FontStyle = 0;        // bold 1, italic 2, underline 4, strikeout 8
    quint32 TextColor = 0;    // 0x00BBGGRR
    QString Text;             // lines separated by CR LF
    int RegionIndex = 0;      // 0 "Rectangle", 1 "Ellipse", 2 "Curve"
    int AlignmentIndex = 1;   // "Along contour", "Left margin", "Center", "Right margin"
    bool AlignmentVisible = false;
    bool ResizeVisible = false;
    bool ResizeChecked = true;
    int TextOutIndex = 0;     // "On the outside", "Within"
    bool ShadowShown = false;
    int ShadowDist = 1;
    int ShadowAngle = 0;
    quint32 ShadowColor = 0x808080;
    int OutlineWidth = 0;
    quint32 OutlineColor = 0x00FF00;
};

// The dialog shows itself modally over the record and answers its modal result (1 OK).
using TTextParamDialogFactory = std::function<int(TTextParamRecord &Record)>;
// A new registration of a name replaces the one before.
bool RegisterTextParamDialog(const QString &ClassName, TTextParamDialogFactory Factory);
bool IsTextParamDialogRegistered(const QString &ClassName);
// The dialog's modal result; -1 when no dialog of that name is registered.
int ShowTextParamDialog(const QString &ClassName, TTextParamRecord &Record);
void UnregisterTextParamDialog(const QString &ClassName);
// The registered dialog of that name; empty when none.
TTextParamDialogFactory TextParamDialog(const QString &ClassName);
