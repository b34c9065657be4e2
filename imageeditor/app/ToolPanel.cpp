/*
 * Builds the two colour swatches and the scrolling column of tool buttons, and keeps both in step
 * with the context and the actions they stand for. LayoutToolColumn does the arithmetic alone;
 * LayoutToolButtons applies it to the widgets and ends by refreshing the scroll buttons, so a
 * resize and a scroll step take the same path. Tool buttons follow their actions through signals
 * and trigger them on a click. The swatches hold no colour of their own: they read the context's
 * fields as they paint, so a change there only needs a repaint.
 */
#include "imageeditor/app/ToolPanel.h"

#include "imageeditor/core/ConnectorObject.h"
#include "platform/rt/DialogService.h"
#include "widgets/GraphicButton.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>

// The 32 pixels taken off are 16 at each end, room for the 13 pixel high scroll buttons. What is
// left over after whole buttons is shared among Fit + 1 gaps. With height 300 and 10 buttons from
// index 0, Usable is 268, Fit 5, Gap 43 / 6 = 7, and the tops run 23, 75, 127, 179, 231, then -1
// for the other five.
TToolLayout LayoutToolColumn(int PanelHeight, int ButtonCount, int FirstVisible)
{
    TToolLayout L;
    const int Usable = PanelHeight - 32;
    L.Fit = Usable > 0 ? Usable / TToolPanel::ButtonSize : 0;
    L.Gap = Usable > 0 ? (Usable % TToolPanel::ButtonSize) / (L.Fit + 1) : 0;
    int Top = L.Gap + 16;
    for (int I = 0; I < ButtonCount; ++I) {
        if (I >= FirstVisible && I < FirstVisible + L.Fit) {
            L.Tops.append(Top);
            Top += L.Gap + TToolPanel::ButtonSize;
        } else {
            L.Tops.append(-1);
        }
    }
    return L;
}

namespace {

QColor SwatchColor(TColor32 C)
{
    return QColor(int((C >> 16) & 0xFF), int((C >> 8) & 0xFF), int(C & 0xFF));
}

// A swatch: a frame filled with one colour of the context, read when it paints, so that it
// shows the colour the tools paint with however that colour was set.
class TSwatch : public QWidget {
public:
    // Source is kept as a reference, so the context must outlive the swatch and a temporary must
    // not be passed.
    TSwatch(QWidget *Parent, const char *Name, const TColor32 &Source) : QWidget(Parent), FSource(Source)
    {
        setObjectName(QLatin1String(Name));
        setFixedSize(24, 24);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter P(this);
        P.fillRect(rect(), SwatchColor(FSource));
        P.setPen(Qt::black);
        P.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    const TColor32 &FSource;
};

// The swap picture: two small overlapping squares with an arrow between them.
class TSwapPicture : public QWidget {
public:
    explicit TSwapPicture(QWidget *Parent) : QWidget(Parent)
    {
        setObjectName(QStringLiteral("Image1"));
        setFixedSize(14, 14);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter P(this);
        P.setPen(Qt::black);
        P.drawLine(2, 11, 11, 2);
        P.drawLine(11, 2, 7, 2);
        P.drawLine(11, 2, 11, 6);
        P.drawLine(2, 11, 6, 11);
        P.drawLine(2, 11, 2, 7);
    }
};

TColor32 ContextColor(const QColor &C)
{
    // A 32-bit colour of the context; the alpha byte stays 0.
    return TColor32((quint32(C.red()) << 16) | (quint32(C.green()) << 8) | quint32(C.blue()));
}

// Left and Top are the origin of the button's cells in the shared picture, not its place in the
// parent; the layout moves it later.
TGraphicButton *MakeButton(QWidget *Parent, TGraphicPicture *Picture, int Left, int Top, int W, int H, int Rows,
                           int Cols)
{
    auto *B = new TGraphicButton(Parent);
    B->resize(W, H);
    TGraphicResource *R = B->Resource();
    R->SetImage(Picture);
    R->SetRows(Rows);
    R->SetCols(Cols);
    R->SetLeft(Left);
    R->SetTop(Top);
    R->SetWidth(W);
    R->SetHeight(H);
    R->AutoNormal = 0;
    R->AutoLeave = 0;
    R->AutoEnter = 1;
    R->AutoPressed = 2;
    R->SetIndex(0);
    return B;
}

void ShowEnabling(TGraphicButton *Button, bool Enabled)
{
    // A disabled button shows the disabled cell of its strip: a tool's lies below the scroll
    // buttons' cells, a scroll button's beside its pressed cell.
    TGraphicResource *R = Button->Resource();
    // Only the cell width tells the kinds apart, 28 against 45, so these two sizes must stay
    // different.
    const bool Scroll = R->Width() == TToolPanel::ScrollWidth;
    Button->setEnabled(Enabled);
    if (Scroll)
        R->SetLeft(Enabled ? 0 : 3 * TToolPanel::ScrollWidth);
    else
        R->SetTop(Enabled ? 0 : TToolPanel::DisabledTop);
    // Index 2 is the pressed cell. A disabled button must use index 0, since the shifted origin
    // already points at its disabled cell.
    R->SetIndex(Enabled && Button->Pressed() ? 2 : 0);
}

} // namespace

TToolPanel::TToolPanel(QWidget *ColorPanel, QWidget *ButtonPanel, const QList<QAction *> &ToolActions,
                       QAction *ScrollUp, QAction *ScrollDown, const QImage &Buttons, TConnectorObject &Context,
                       const QString &ScrollHint)
    : QObject(ButtonPanel), FPanel(ButtonPanel), FContext(Context), FScrollUp(ScrollUp), FScrollDown(ScrollDown)
{
    FPicture = new TGraphicPicture(this);
    FPicture->SetPicture(Buttons);

    // Swatches: foreground over background, the swap picture beside them.
    ColorPanel->setMinimumSize(ButtonSize + 10, 44);
    // Back is created first because later siblings stack above earlier ones, and the two squares
    // overlap from (18, 16) to (30, 28).
    auto *Back = new TSwatch(ColorPanel, "ShapeBackGround", Context.BackColor);
    auto *Fore = new TSwatch(ColorPanel, "ShapeForeground", Context.ForeColor);
    Fore->move(6, 4);
    Back->move(18, 16);
    FFore = Fore;
    FBack = Back;
    FSwap = new TSwapPicture(ColorPanel);
    FSwap->move(44, 4);
    for (QWidget *W : {FFore, FBack, FSwap})
        W->installEventFilter(this);
    RefreshSwatches();

    // Rows of one column of three states per tool, at its image index.
    ButtonPanel->setMinimumWidth(ButtonSize + 10);
    for (QAction *A : ToolActions) {
        const int Image = A->property("ImageIndex").toInt();
        TGraphicButton *B = MakeButton(ButtonPanel, FPicture, Image * ButtonSize, 0, ButtonSize, ButtonSize, 3, 1);
        B->setObjectName(QStringLiteral("Button") + A->objectName());
        B->setToolTip(A->toolTip());
        ShowEnabling(B, A->isEnabled());
        // The button is the context of this connection, so it ends with the button and the
        // captured pointer is not used after that.
        connect(A, &QAction::changed, B, [B, A] {
            ShowEnabling(B, A->isEnabled());
            B->setToolTip(A->toolTip());
        });
        connect(B, &TGraphicButton::Click, A, [A] {
            if (A->isEnabled())
                A->trigger();
        });
        // These are plain pointers, and each layout reads the action's visibility, so the actions
        // must live as long as the panel.
        FStores.append({B, A});
    }

    FUp = MakeButton(ButtonPanel, FPicture, 0, 135, ScrollWidth, ScrollHeight, 1, 3);
    FDown = MakeButton(ButtonPanel, FPicture, 0, 147, ScrollWidth, ScrollHeight, 1, 3);
    FUp->setObjectName(QStringLiteral("ButtonScrollUp"));
    FDown->setObjectName(QStringLiteral("ButtonScrollDown"));
    for (TGraphicButton *B : {FUp, FDown})
        B->setToolTip(ScrollHint);
    connect(FUp, &TGraphicButton::Click, this, [this] { Scroll(0); });
    connect(FDown, &TGraphicButton::Click, this, [this] { Scroll(1); });
    ButtonPanel->installEventFilter(this);
    // OnScrollEnabling is still empty during this first layout, so whoever sets it hears only from
    // the next one.
    LayoutToolButtons();
}

void TToolPanel::LayoutToolButtons()
{
    const int W = FPanel->width();
    FUp->move((W - ScrollWidth) / 2, 0);
    FDown->move((W - ScrollWidth) / 2, std::max(0, FPanel->height() - ScrollHeight));
    const TToolLayout L = LayoutToolColumn(FPanel->height(), ButtonCount(), FFirstVisible);
    for (int I = 0; I < ButtonCount(); ++I) {
        TGraphicButton *B = FStores[I].Button;
        const bool Shown = L.Tops[I] >= 0 && FStores[I].Action->isVisible();
        if (Shown)
            B->move((W - ButtonSize) / 2, L.Tops[I]);
        B->setVisible(Shown);
    }
    UpdateScrollEnabling();
}

void TToolPanel::UpdateScrollEnabling()
{
    const int Fit = LayoutToolColumn(FPanel->height(), ButtonCount(), FFirstVisible).Fit;
    const bool UpOn = FFirstVisible > 0;
    // When all buttons fit, the right side is zero or negative and scrolling down is off: 3
    // buttons with Fit 5 compare 0 < -2.
    const bool DownOn = FFirstVisible < ButtonCount() - Fit;
    ShowEnabling(FUp, UpOn);
    ShowEnabling(FDown, DownOn);
    if (OnScrollEnabling)
        OnScrollEnabling(UpOn, DownOn);
}

void TToolPanel::Scroll(int Tag)
{
    const int Fit = LayoutToolColumn(FPanel->height(), ButtonCount(), FFirstVisible).Fit;
    // The last position is the one that fills the column: 10 buttons with Fit 5 stop at 5. The
    // outer max keeps 0 when Fit exceeds the count.
    if (Tag == 1)
        FFirstVisible = std::max(0, std::min(FFirstVisible + 1, ButtonCount() - Fit));
    else
        FFirstVisible = std::max(0, FFirstVisible - 1);
    FUp->update();
    FDown->update();
    LayoutToolButtons();
}

void TToolPanel::MarkToolButtons(const QAction *Action)
{
    for (const TStore &S : FStores) {
        S.Button->SetPressed(S.Action == Action);
        // The mark is set on a disabled button too, which shows index 0 for now; ShowEnabling
        // reads the mark when the action is enabled again.
        S.Button->Resource()->SetIndex(S.Action == Action && S.Button->isEnabled() ? 2 : 0);
    }
}

void TToolPanel::RefreshSwatches()
{
    FFore->update();
    FBack->update();
}

void TToolPanel::ChooseColor(bool Foreground)
{
    QColor Color = SwatchColor(Foreground ? FContext.ForeColor : FContext.BackColor);
    if (!DialogService().ChooseColor(Color))
        return;
    (Foreground ? FContext.ForeColor : FContext.BackColor) = ContextColor(Color);
    RefreshSwatches();
}

void TToolPanel::SwapColors()
{
    // The values trade places, not the fields, so the references in the swatches stay right.
    std::swap(FContext.ForeColor, FContext.BackColor);
    RefreshSwatches();
}

void TToolPanel::SetSwatchHints(const QString &Fore, const QString &Back, const QString &Swap)
{
    FFore->setToolTip(Fore);
    FBack->setToolTip(Back);
    FSwap->setToolTip(Swap);
}

bool TToolPanel::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FPanel && Event->type() == QEvent::Resize) {
        LayoutToolButtons();
    } else if (Event->type() == QEvent::MouseButtonPress &&
               static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton) {
        if (Watched == FFore)
            ChooseColor(true);
        else if (Watched == FBack)
            ChooseColor(false);
        else if (Watched == FSwap)
            SwapColors();
    }
    return QObject::eventFilter(Watched, Event);
}
