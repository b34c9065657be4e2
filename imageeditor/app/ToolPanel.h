#pragma once
// The left edge of the main window: the two colour swatches with the swap picture, and a
// column of large tool buttons, one per visible tool action, with scroll buttons above and
// below when the panel is too short for all of them.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QAction;
class QImage;
class QLabel;
class QWidget;
class TGraphicButton;
class TGraphicPicture;
class TConnectorObject;

// Where the tool buttons stand in a panel of a given height.
struct TToolLayout {
    int Fit = 0;          // buttons that fit
    int Gap = 0;          // space between them
    QVector<int> Tops;    // per button: its top, or -1 when it is hidden
};
TToolLayout LayoutToolColumn(int PanelHeight, int ButtonCount, int FirstVisible);

class TToolPanel : public QObject {
    Q_OBJECT
public:
    static constexpr int ButtonSize = 45;
    static constexpr int ScrollWidth = 28;
    static constexpr int ScrollHeight = 13;
    static constexpr int DisabledTop = 160;   // the tools' disabled cells in the strip

    // Buttons for the tool actions in their panel order (invisible actions get none), with
    // their pictures from Buttons (tool cells at x = image index * 45, states below each
    // other; scroll cells at y 135 and 147).
    TToolPanel(QWidget *ColorPanel, QWidget *ButtonPanel, const QList<QAction *> &ToolActions,
               QAction *ScrollUp, QAction *ScrollDown, const QImage &Buttons, TConnectorObject &Context,
               const QString &ScrollHint);

    int ButtonCount() const { return int(FStores.size()); }
    TGraphicButton *Button(int Index) const { return FStores[Index].Button; }
    QAction *ButtonAction(int Index) const { return FStores[Index].Action; }
    int FirstVisible() const { return FFirstVisible; }
    TGraphicButton *ScrollButton(int Tag) const { return Tag == 0 ? FUp : FDown; }

    void LayoutToolButtons();
    // Tag 1 scrolls down, tag 0 up.
    void Scroll(int Tag);
    // The button of that action is shown pressed, all others released.
    void MarkToolButtons(const QAction *Action);

    // The swatches show the context's colours; a press chooses or swaps them.
    void RefreshSwatches();
    QWidget *Foreground() const { return FFore; }
    QWidget *Background() const { return FBack; }
    QWidget *SwapPicture() const { return FSwap; }
    void ChooseColor(bool Foreground);
    void SwapColors();
    void SetSwatchHints(const QString &Fore, const QString &Back, const QString &Swap);

    // Told the enabling of scrolling up and down after every layout (the scroll actions take it).
    std::function<void(bool Up, bool Down)> OnScrollEnabling;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    struct TStore {
        TGraphicButton *Button;
        QAction *Action;
    };
    void UpdateScrollEnabling();

    QWidget *FPanel;
    TConnectorObject &FContext;
    QVector<TStore> FStores;
    int FFirstVisible = 0;
    TGraphicButton *FUp = nullptr;
    TGraphicButton *FDown = nullptr;
    QAction *FScrollUp = nullptr;
    QAction *FScrollDown = nullptr;
    TGraphicPicture *FPicture = nullptr;
    QWidget *FFore = nullptr;
    QWidget *FBack = nullptr;
    QWidget *FSwap = nullptr;
};
