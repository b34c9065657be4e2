/*
 * Builds the layer controls into an existing panel and ties them to the context's current layer.
 * User input changes that layer directly or goes out through the ChooseLayer and LayerChanged
 * callbacks, but only once DocumentReady is set and returns true. FillLayerCombo and
 * RefreshLayerBar carry state the other way, from context to widgets, with the signals blocked so
 * that a refresh is not taken for input.
 */
#include "imageeditor/app/LayerBar.h"

#include "imageeditor/app/NvSpinEdit.h"
#include "imageeditor/core/ConnectorObject.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/EditorSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolBar>

TLayerBar::TLayerBar(QWidget *Panel, TConnectorObject &Context, QAction *Duplicate, QAction *Delete,
                     const QImage &Pictures)
    : QObject(Panel), FContext(Context)
{
    // The panel must already have a box layout; all the widgets are added to it at the end.
    auto *Layout = qobject_cast<QBoxLayout *>(Panel->layout());
    FLabel = new QLabel(QStringLiteral("Layers : "), Panel);
    FLabel->setObjectName(QStringLiteral("Label22"));
    FCombo = new QComboBox(Panel);
    FCombo->setObjectName(QStringLiteral("ComboBoxLayer"));
    FCombo->setMinimumWidth(160);
    FVisible = new QCheckBox(QStringLiteral("Visible"), Panel);
    FVisible->setObjectName(QStringLiteral("CheckBoxLayerVisible"));
    FVisible->setChecked(true);
    FOpacityLabel = new QLabel(QStringLiteral("Opacity: "), Panel);
    FOpacityLabel->setObjectName(QStringLiteral("Label21"));
    FOpacity = new TNvSpinEdit(Panel);
    FOpacity->setObjectName(QStringLiteral("NvSpinEditLayerOpacity"));
    FOpacity->setFont(QFont(QStringLiteral("Arial"), 9));
    FOpacity->SetMinValue(1);
    FOpacity->SetMaxValue(100);
    FOpacity->SetValue(100);
    FOpacity->setFixedWidth(64);
    FOpacityLabel->hide();
    FOpacity->hide();
    FButtons = new QToolBar(Panel);
    FButtons->setObjectName(QStringLiteral("ToolBarLayer"));
    FButtons->setIconSize(QSize(16, 16));
    const QAction *Targets[] = {Duplicate, Delete};
    for (int I = 0; I < 2; ++I) {
        QAction *Target = const_cast<QAction *>(Targets[I]);
        if (!Target)
            continue;
        // A button of its own: the picture of the layer bar, the command's hint and enabling.
        auto *Button = new QAction(FButtons);
        Button->setObjectName(Target->objectName() + QStringLiteral("Button"));
        // The pictures lie side by side, 16 pixels each: Duplicate at x = 0, Delete at x = 16. An
        // image narrower than both falls back to the command's text without its shortcut mark.
        if (Pictures.width() >= 32)
            Button->setIcon(QIcon(QPixmap::fromImage(Pictures.copy(I * 16, 0, 16, 16))));
        else
            Button->setText(QString(Target->text()).remove(QLatin1Char('&')));
        const auto Sync = [Button, Target] {
            Button->setEnabled(Target->isEnabled());
            Button->setVisible(Target->isVisible());
            Button->setToolTip(Target->toolTip());
        };
        Sync();
        // Runs Sync again whenever the command changes, so the button follows its enabling,
        // visibility and hint. Button as the context object ends the connection when it is
        // destroyed.
        connect(Target, &QAction::changed, Button, Sync);
        connect(Button, &QAction::triggered, Target, [Target] {
            if (Target->isEnabled())
                Target->trigger();
        });
        FButtons->addAction(Button);
    }
    for (QWidget *W : {static_cast<QWidget *>(FLabel), static_cast<QWidget *>(FCombo), static_cast<QWidget *>(FVisible),
                       static_cast<QWidget *>(FOpacityLabel), static_cast<QWidget *>(FOpacity),
                       static_cast<QWidget *>(FButtons)})
        Layout->addWidget(W);
    Layout->addStretch(1);
    connect(FCombo, &QComboBox::currentIndexChanged, this, &TLayerBar::ComboChanged);
    connect(FVisible, &QCheckBox::clicked, this, &TLayerBar::VisibleClicked);
    connect(FOpacity, &TNvSpinEditBase::Changed, this, &TLayerBar::OpacityChanged);
}

int TLayerBar::LayerCount() const
{
    return FContext.Layers ? int(FContext.Layers->size()) : 0;
}

void TLayerBar::FillLayerCombo()
{
    if (!FContext.Layers)
        return;
    {
        // Clearing and filling move the current item; unblocked, that would reach ComboChanged and
        // choose layers in mid-fill.
        const QSignalBlocker Block(FCombo);
        FCombo->clear();
        // The list runs backwards, last layer first, so item and layer index are mirrored: with
        // three layers, layer 0 is item 3 - 0 - 1 = 2. ComboChanged uses the same formula to get
        // back.
        for (int I = LayerCount() - 1; I >= 0; --I)
            FCombo->addItem((*FContext.Layers)[size_t(I)]->Name);
        if (FContext.CurrentLayer())
            FCombo->setCurrentIndex(LayerCount() - FContext.LayerIndex - 1);
    }
    RefreshLayerBar();
}

void TLayerBar::RefreshLayerBar()
{
    const TDrawObject *Layer = FContext.CurrentLayer();
    // Kind 1 layers show a fixed 100 in a disabled field. Without a layer the bar shows ticked and
    // 100.
    const bool IsText = Layer && Layer->Kind == 1;
    FOpacity->setEnabled(Layer && !IsText);
    {
        const QSignalBlocker Block(FVisible);
        FVisible->setChecked(Layer ? Layer->Visible : true);
    }
    const QSignalBlocker Block(FOpacity);
    FOpacity->SetValue(!Layer || IsText ? 100 : Layer->GetOpacity());
}

void TLayerBar::ComboChanged(int Item)
{
    // A negative item means the combo has no selection, so there is no layer to choose.
    if (Item < 0 || !(DocumentReady && DocumentReady()))
        return;
    if (ChooseLayer)
        ChooseLayer(LayerCount() - Item - 1);
    // Visibility and opacity must now show the newly chosen layer's values.
    RefreshLayerBar();
}

void TLayerBar::VisibleClicked(bool On)
{
    TDrawObject *Layer = FContext.CurrentLayer();
    if (!Layer || !(DocumentReady && DocumentReady()))
        return;
    Layer->SetVisible(On);
    // The layer already holds its new state when the owner is told.
    if (LayerChanged)
        LayerChanged();
}

void TLayerBar::OpacityChanged()
{
    TDrawObject *Layer = FContext.CurrentLayer();
    // Repeats the Kind test of RefreshLayerBar, so such a layer's opacity is not changed even if
    // the signal arrives.
    if (!Layer || Layer->Kind == 1 || !(DocumentReady && DocumentReady()))
        return;
    Layer->SetOpacity(FOpacity->CheckValue(FOpacity->Value()));
    if (LayerChanged)
        LayerChanged();
}

void TLayerBar::ApplyTexts(const TEditorSettings &S)
{
    // The object names set in the constructor take part in the lookup, so keep them when changing
    // the widgets.
    FLabel->setText(S.Term(FLabel->text(), FLabel->objectName()));
    FVisible->setText(S.Term(FVisible->text(), FVisible->objectName()));
}
