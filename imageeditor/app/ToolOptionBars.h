#pragma once
// The ten tool-option bars of the main window; one at a time sits above the document and
// sets the parameters of the current tool. A control passes its value to the tool only when
// the user changes it, so each tool keeps its own initial parameters until then.
#include <QImage>
#include <QObject>
#include <QString>
#include <QVector>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QToolButton;
class QWidget;
class TCommandRunner;
class TEditorSettings;
class TNvSpinEdit;
class TSelectionObject;
struct TToolChoice;

class TToolOptionBars : public QObject {
    Q_OBJECT
public:
    enum TBar {
        tbBase, tbBrush, tbLine, tbSelection, tbGeom, tbGoo, tbSelectionLasso, tbMagicGrid, tbMagicFill,
        tbMagicLasso, tbCount
    };
    // Makes the bars on Owner (hidden); Selection gives the open document's selection or null.
    TToolOptionBars(QWidget *Owner, QWidget *PanelTools, TCommandRunner &Runner,
                    std::function<TSelectionObject *()> Selection);

    QWidget *Bar(int Index) const { return FBars.value(Index); }
    int Shown() const { return FShown; }
    // -1 puts every bar back on the window without showing it; another index shows that bar in
    // the tool place and hides the others.
    void ShowToolBar(int Index);
    // The bar of a tool choice, with the brush controls it names.
    void ShowForChoice(const TToolChoice &Choice);
    // Texts of the controls from the settings file (component names of section Termins).
    void ApplyTexts(const TEditorSettings &Settings);

    // The selection shapes ("Selections/sel.shp") and the geometric shapes
    // ("GeomObjects/geom.shp") of the plug-in folder; the shape buttons show the first entry.
    void LoadShapeLists(const QString &PluginFolder);
    const QVector<QImage> &SelectionShapeImages() const { return FSelImages; }
    const QVector<QImage> &GeometricShapeImages() const { return FGeomImages; }

    // The magic grid's bar follows the document size (at most 40 rows and columns).
    void LimitGrid(int DocWidth, int DocHeight);

    // Called after the grid's rows or columns changed (the window applies change set 64).
    std::function<void()> OnGridChanged;
    // Called while the grid's tolerance is dragged on its bar with Shift held: the last cell
    // is matched again.
    std::function<void()> OnGridToleranceDragged;
    // Opens the shape picker for a shape button (selection shapes: mode 0, geometric: mode 1);
    // without a picker the shape buttons are disabled.
    std::function<void(QToolButton *Button, int Mode)> OnShapeButton;
    void SetShapePickerAvailable(bool Available);

    // The controls by component name (spin edits, labels, check boxes, combo boxes, buttons).
    QWidget *Control(const QString &Name) const;
    TNvSpinEdit *Spin(const QString &Name) const;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QWidget *MakeBar(const char *Name);
    TNvSpinEdit *AddSpin(QWidget *Bar, const char *Label, const char *LabelText, const char *Name, int Min, int Max,
                         int Value);
    QLabel *AddLabel(QWidget *Bar, const char *Name, const char *Text);
    void AddCombineButtons(QWidget *Bar, const QString &Suffix);
    QComboBox *AddStyleBox(QWidget *Bar, const char *Label, const char *Name, const char *Width, const char *Height,
                           const char *WidthLabel, const char *HeightLabel);
    // The core's field table carries every field's value to its tool.
    void ConnectToolFields();
    void ApplyField(const QString &Control, int Value);
    void ConnectGridRefresh();
    void BuildBrushBar();
    void BuildLineBar();
    void BuildSelectionBar();
    void BuildGeomBar();
    void BuildGooBar();
    void BuildLassoBar();
    void BuildGridBar();
    void BuildFillBar();
    void BuildMagicLassoBar();

    QWidget *FOwner;
    QWidget *FPanelTools;
    TCommandRunner &FRunner;
    std::function<TSelectionObject *()> FSelection;
    QVector<QWidget *> FBars;
    int FShown = -1;
    QVector<QToolButton *> FShapeButtons;
    int FGridMouse = 0;
    QVector<QImage> FSelImages;
    QVector<QImage> FGeomImages;   // buttons and keys of the last drag over the grid bar
};
