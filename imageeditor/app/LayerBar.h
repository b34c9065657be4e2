#pragma once
// The layer bar under the tool-option bars: the current layer in a drop-down list (top layer
// first), its visibility, its opacity and the buttons that duplicate and delete it.
#include <QObject>
#include <functional>

class QAction;
class QImage;
class QCheckBox;
class QComboBox;
class QLabel;
class QToolBar;
class QWidget;
class TConnectorObject;
class TEditorSettings;
class TNvSpinEdit;

class TLayerBar : public QObject {
    Q_OBJECT
public:
    // The duplicate and delete buttons show the cells 0 and 1 of Pictures (16 x 16) and run
    // their actions.
    TLayerBar(QWidget *Panel, TConnectorObject &Context, QAction *Duplicate, QAction *Delete, const QImage &Pictures);

    // The layer names from the top layer down, the current one chosen; then RefreshLayerBar.
    void FillLayerCombo();
    // Visibility and opacity of the current layer (opacity disabled for a text layer).
    void RefreshLayerBar();
    void ApplyTexts(const TEditorSettings &Settings);

    QComboBox *Combo() const { return FCombo; }
    QCheckBox *Visible() const { return FVisible; }
    TNvSpinEdit *Opacity() const { return FOpacity; }

    // The window's part: whether the document is ready, the undoable change of the current
    // layer, and the rebuild of the view after a change that is no step.
    std::function<bool()> DocumentReady;
    std::function<void(int LayerIndex)> ChooseLayer;
    std::function<void()> LayerChanged;

private:
    void ComboChanged(int Item);
    void VisibleClicked(bool On);
    void OpacityChanged();
    int LayerCount() const;

    TConnectorObject &FContext;
    QLabel *FLabel = nullptr;
    QComboBox *FCombo = nullptr;
    QCheckBox *FVisible = nullptr;
    QLabel *FOpacityLabel = nullptr;
    TNvSpinEdit *FOpacity = nullptr;
    QToolBar *FButtons = nullptr;
    bool FFilling = false;
};
