/*
 * Builds the dialogs of the colour commands and registers a maker for each with the filter dialog
 * service. A maker creates its dialog when called, runs it modally and turns the outcome into mrOk
 * or mrCancel. While a dialog is open its values reach the command through the shared
 * TFilterPreview, whose context also holds the command's parameters. Resets put FAttached down
 * while they change several fields, so that the command runs once at the end.
 */
#include "imageeditor/app/ColorDialogs.h"

#include "imageeditor/app/DialogPlacement.h"
#include "imageeditor/app/DialogTexts.h"
#include "imageeditor/app/NvSpinEdit.h"
#include "imageeditor/core/Coloration.h"
#include "imageeditor/core/ConnectorObject.h"
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/CoreTypes.h"
#include "imageeditor/core/FilterDialogService.h"
#include "imageeditor/core/SelectionObject.h"
#include "platform/imaging/LBitmap.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>



namespace {

// The reset button of the forms: a picture only, with the hint "Reset".
QToolButton *MakeResetButton(QWidget *Parent)
{
    auto *Reset = new QToolButton(Parent);
    Reset->setObjectName(QStringLiteral("BitBtn3"));
    Reset->setToolTip(QStringLiteral("Reset"));
    Reset->setText(QStringLiteral("\u21BA"));
    return Reset;
}

// Sets the number fields to 0 but leaves the one named NvSpinEditScale as it is. Both callers put
// FAttached down first, because setting a value can set off the change handlers.
void ZeroSpins(QWidget *Dialog)
{
    for (auto *Edit : Dialog->findChildren<TNvSpinEdit *>())
        if (Edit->objectName() != QLatin1String("NvSpinEditScale"))
            Edit->SetValue(0);
}

} // namespace

const std::vector<TFilterDialogSpec> &ColorDialogSpecs()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Rows without a dialog are skipped.
    static const std::vector<TFilterDialogSpec> Specs = [] {
        std::vector<TFilterDialogSpec> S;
        for (const TFilterRow &Row : ColorationRows())
            if (Row.HasDialog())
                S.push_back(FilterDialogSpecOf(Row));
        return S;
    }();
    return Specs;
}

// ---------------------------------------------------------------------------------------------

TColorParamsDialog::TColorParamsDialog(const TFilterDialogSpec &Spec, TFilterPreview &Preview, const QString &Caption,
                                       const TFilterDialogHost &Host)
    : TFilterParamsDialog(Spec, Preview, Caption, Host)
{
    if (Spec.ClassName == QLatin1String("TFormColorBalance")) {
        // One grid holds the three rows: the colour a field moves away from, the field, and the
        // colour it moves toward, so the fields line up whatever the texts' widths.
        const char *Right[3] = {"Red", "Green", "Blue"};
        auto *Grid = new QGridLayout;
        int First = -1;
        for (int I = 0; I < 3; ++I) {
            TNvSpinEdit *Edit = this->Spin(QStringLiteral("NvSpinEdit%1").arg(I + 1));
            int At = -1;
            QFormLayout::ItemRole Role;
            // The row is looked up afresh in each pass because takeRow moves the later rows up:
            // fields standing in rows 0, 1 and 2 are each found at row 0.
            FForm->getWidgetPosition(Edit, &At, &Role);
            First = First < 0 ? At : First;
            // takeRow hands over the row's layout items without deleting the widgets, which
            // removeRow would do. The items then belong to this code.
            const QFormLayout::TakeRowResult Taken = FForm->takeRow(At);
            if (Taken.labelItem && Taken.labelItem->widget())
                Grid->addWidget(Taken.labelItem->widget(), I, 0);
            delete Taken.labelItem;   // the layout's items; the widgets move to the grid
            delete Taken.fieldItem;
            Grid->addWidget(Edit, I, 1);
            auto *Label = new QLabel(QString::fromLatin1(Right[I]), this);
            // The right-hand labels become Label4 to Label6. A control needs an object name to be
            // translated.
            Label->setObjectName(QStringLiteral("Label%1").arg(I + 4));
            Grid->addWidget(Label, I, 2);
        }
        // The grid goes where the first of the three fields stood, so the rest of the form keeps
        // its order.
        FForm->insertRow(First, Grid);
    }
    // These two forms get no reset button, so ResetButton() returns null for them.
    if (Spec.ClassName == QLatin1String("TFormGamma") || Spec.ClassName == QLatin1String("TFormChannelSwap"))
        return;
    auto *Reset = MakeResetButton(this);
    FForm->addRow(Reset);
    connect(Reset, &QToolButton::clicked, this, [this] {
        // With FAttached down the fields change as one step, and the single run with zeros follows
        // once it is up again.
        FAttached = false;
        ZeroSpins(this);
        FAttached = true;
        FPreview.Run(0, 0, 0);
    });
    FResetButton = Reset;
}

// ---------------------------------------------------------------------------------------------

namespace {
// The gradient list's rows: the row under the mouse lit (hot tracking) and a grid line under
// every row.
class TGridRowsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The order of painting matters: the hot fill goes under the row's icon and text, the grid
    // line over them. Selected rows get no hot fill, as they have their own highlight.
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        if ((Option.state & QStyle::State_MouseOver) && !(Option.state & QStyle::State_Selected))
            Painter->fillRect(Option.rect, TGradientMapDialog::HotColour(Option.palette));
        QStyledItemDelegate::paint(Painter, Option, Index);
        // The view uses one painter for its rows, so the changed pen must not reach the next row.
        Painter->save();
        Painter->setPen(TGradientMapDialog::GridColour(Option.palette));
        Painter->drawLine(Option.rect.bottomLeft(), Option.rect.bottomRight());
        Painter->restore();
    }
};
} // namespace

QColor TGradientMapDialog::HotColour(const QPalette &Palette)
{
    QColor Hot = Palette.color(QPalette::Highlight);
    // An alpha of 60 out of 255 lets about three quarters of the row's background show through.
    Hot.setAlpha(60);
    return Hot;
}

QColor TGradientMapDialog::GridColour(const QPalette &Palette) { return Palette.color(QPalette::Mid); }

TGradientMapDialog::TGradientMapDialog(const TFilterDialogSpec &Spec, TFilterPreview &Preview, const QString &Caption,
                                       const TFilterDialogHost &Host)
    : TPictureListDialog(Spec, Preview, Caption, Host, QStringLiteral("Gradient"))
{
    FList->setIconSize(QSize(26, 26));
    // The delegate lights a row by its State_MouseOver flag, which needs the list to follow the
    // mouse with no button pressed.
    FList->setMouseTracking(true);
    FList->viewport()->setAttribute(Qt::WA_Hover);
    // A view does not own its delegate; the list as parent deletes it.
    FList->setItemDelegate(new TGridRowsDelegate(FList));
    // The list and its pictures are read again from the plug-in's gradient folder.
    FillList(CoreGlobals().GradientMapList, CoreGlobals().PluginFolder + QStringLiteral("Gradients/GradientMaps.shp"));
}

// Gives the list row and the check box as 0 or 1. With no current row P[0] is -1 and the result is
// false, though P has been written.
bool TGradientMapDialog::Values(int (&P)[3]) const
{
    P[0] = FList->currentRow();
    P[1] = Check(QStringLiteral("CheckBox"))->isChecked() ? 1 : 0;
    P[2] = 0;
    return P[0] >= 0;
}

// ---------------------------------------------------------------------------------------------

THslDialog::THslDialog(const TFilterDialogSpec &Spec, TFilterPreview &Preview, const QString &Caption,
                       const TFilterDialogHost &Host)
    : TFilterPreviewDialog(Spec, Preview, Caption, Host)
{
    // The first preview runs with the form's values, not with the last dialog's.
    SetActionParams(Preview.Context(), 0, 0, 0, 0, 0);
    for (const char *Name : {"NvSpinEdit2", "NvSpinEdit3"}) {
        TNvSpinEdit *Edit = Spin(QString::fromLatin1(Name));
        // Drops the connections these fields already have to the dialog, so that a change goes to
        // ValueChanged and is not handled twice.
        disconnect(Edit, nullptr, this, nullptr);
        connect(Edit, &TNvSpinEdit::Changed, this, [this] {
            if (FAttached)
                ValueChanged();
        });
    }
    auto *Reset = MakeResetButton(this);
    FForm->addRow(Reset);
    connect(Reset, &QToolButton::clicked, this, [this] {
        // The handlers above test FAttached, so zeroing the fields does not start a preview for
        // each; the one call below does it for all.
        FAttached = false;
        ZeroSpins(this);
        FAttached = true;
        ValueChanged();
    });
    FResetButton = Reset;
}

void THslDialog::showEvent(QShowEvent *Event)
{
    // The base handler runs first so that the move below has the last word on the position.
    TFilterPreviewDialog::showEvent(Event);
    // Centred on the main window rather than where the last dialog was.
    if (QWidget *Main = parentWidget())
        move(CentredOnScreen(this, Main));
}

void THslDialog::ValueChanged()
{
    // The preview is built before the command runs, and the repaint is asked for last so that it
    // shows the result.
    BuildPreview();
    RunAtScale();
    PaintBox()->update();
}

void THslDialog::RunAtScale()
{
    // The three values go to the command as entered; nothing here adjusts them to the size of the
    // preview.
    FPreview.Run(Spin(QStringLiteral("NvSpinEdit1"))->Value(), Spin(QStringLiteral("NvSpinEdit2"))->Value(),
                 Spin(QStringLiteral("NvSpinEdit3"))->Value());
}

// ---------------------------------------------------------------------------------------------

TBySampleDialog::TBySampleDialog(TFilterPreview &Preview, const QString &Caption, QWidget *Parent)
    : QDialog(Parent), FPreview(Preview)
{
    // TranslateDialog looks the texts up under this name and does nothing for a form without one.
    setObjectName(QStringLiteral("FormBySample"));
    setWindowTitle(Caption);
    setModal(true);
    auto *Outer = new QVBoxLayout(this);
    auto *Bar = new QToolBar(this);
    FModes = new QButtonGroup(this);
    FModes->setExclusive(true);
    const char *Names[5] = {"Hue", "Saturation", "Lightness", "Contrast", "Gamma"};
    for (int I = 0; I < 5; ++I) {
        auto *Button = new QToolButton(Bar);
        Button->setObjectName(QStringLiteral("ToolButton%1").arg(I + 1));
        Button->setText(QString::fromLatin1(Names[I]));
        Button->setToolTip(QString::fromLatin1(Names[I]));
        Button->setCheckable(true);
        Button->setChecked(I == 0);
        Bar->addWidget(Button);
        // The button's id is the mode itself, 0 to 4, so idClicked can call ChooseMode directly.
        // Button 0 starts checked to match FMode's initial 0.
        FModes->addButton(Button, I);
    }
    connect(FModes, &QButtonGroup::idClicked, this, &TBySampleDialog::ChooseMode);
    Outer->addWidget(Bar);
    auto *Group = new QGroupBox(this);
    Group->setObjectName(QStringLiteral("GroupBox2"));
    auto *GroupLayout = new QVBoxLayout(Group);
    FBox = new QWidget(Group);
    FBox->setObjectName(QStringLiteral("PaintBox"));
    FBox->setFixedSize(464, 391);
    // The box is a plain QWidget; its painting and mouse presses are handled in eventFilter.
    FBox->installEventFilter(this);
    GroupLayout->addWidget(FBox);
    Outer->addWidget(Group);
    auto *Buttons = new QDialogButtonBox(this);
    FOk = Buttons->addButton(QDialogButtonBox::Ok);
    FOk->setObjectName(QStringLiteral("BitBtn1"));
    Buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BitBtn2"));
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Outer->addWidget(Buttons);
    if (Parent)
        move(Parent->mapToGlobal(QPoint(82, 62)));

    // The current layer, or its selected part, reduced to one cell; nine copies of it.
    TConnectorObject &C = FPreview.Context();
    // The box of 464 by 391 gives steps of 154 by 130 and cells of 152 by 128, which leaves a gap
    // of 2 pixels between neighbours.
    const int CellW = FBox->width() / 3 - 2, CellH = FBox->height() / 3 - 2;
    const bool Selected = C.Selection && !C.Selection->IsEmpty;
    MakePreviewBitmap(C, CellW, CellH, Selected ? &C.Selection->Mask : nullptr, Selected ? C.Selection->Bounds : QRect(),
                      FPreviewOwner);
    for (int I = 0; I < 9; ++I) {
        // Cells run row by row: cell 5 is row 1, column 2, with its corner at (308, 130).
        const int Row = I / 3, Column = I % 3;
        const QPoint At(Column * (FBox->width() / 3), Row * (FBox->height() / 3));
        FCells[size_t(I)] = QRect(At, QSize(CellW, CellH));
        // The bitmaps exist even when there is no source picture, so painting can ask IsAllocated
        // without a null test.
        FSamples[size_t(I)] = std::make_unique<LBitmap>();
    }
    ComputeSamples();
}

TBySampleDialog::~TBySampleDialog()
{
    // The context lives on after the dialog, so it must not keep a pointer to the bitmap that
    // FPreviewOwner is about to delete. A pointer to another bitmap is left alone.
    TConnectorObject &C = FPreview.Context();
    if (C.PreviewBitmap == FPreviewOwner.get())
        C.PreviewBitmap = nullptr;
}

QAbstractButton *TBySampleDialog::ModeButton(int Mode) const { return FModes->button(Mode); }

void TBySampleDialog::ComputeSamples()
{
    const LBitmap *Source = FPreviewOwner.get();
    for (int I = 0; I < 9; ++I) {
        // The values are filled in even without a source picture, because SendChoice below needs
        // the chosen one.
        FValues[size_t(I)] = BySampleValue(FMode, I);
        if (!Source)
            continue;
        // Every sample starts from a new copy of the source, so changes of an earlier mode do not
        // add up.
        LCopyBitmap(*FSamples[size_t(I)], *Source);
        ApplyBySampleMode(*FSamples[size_t(I)], FMode, FValues[size_t(I)]);
        // The last index is 8, so dividing by 8 gives 0 for the first cell, 50 for the middle one
        // and 100 for the last.
        ReportProgress((I * 100) >> 3);
    }
    // The chosen cell stays the same when the mode changes, but its value does not, so the choice
    // is sent again.
    SendChoice();
    ReportProgress(100);
    FBox->update();
}

void TBySampleDialog::ChooseMode(int Mode)
{
    FMode = Mode;
    ComputeSamples();
}

// The choice reaches the command's parameters only; its layer changes after OK.
void TBySampleDialog::SendChoice()
{
    // The parameters must be in the context before the command is told to read them.
    SetActionParams(FPreview.Context(), FMode, FValues[size_t(FChosen)], 0, 0, 0);
    FPreview.Command().ReadParams();
}

bool TBySampleDialog::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched != FBox)
        return QDialog::eventFilter(Watched, Event);
    // Returning true keeps the event from the box's own handler. A painter on the box is allowed
    // here because the filter runs within its paint event.
    if (Event->type() == QEvent::Paint) {
        QPainter Painter(FBox);
        Painter.fillRect(FBox->rect(), palette().color(QPalette::Button));
        for (int I = 0; I < 9; ++I) {
            const QRect Cell = FCells[size_t(I)];
            if (FSamples[size_t(I)]->IsAllocated()) {
                const QImage Image = LToImage(*FSamples[size_t(I)]).convertToFormat(QImage::Format_RGB32);
                Painter.drawImage(Cell.center() - QPoint(Image.width() / 2, Image.height() / 2), Image);
            }
            if (I == FChosen) {
                Painter.setPen(Qt::red);
                // A one-pixel pen draws one pixel beyond the rectangle's width and height, hence
                // the extra -1. The two nested frames make a border 2 pixels thick inside the
                // cell.
                Painter.drawRect(Cell.adjusted(0, 0, -1, -1));
                Painter.drawRect(Cell.adjusted(1, 1, -2, -2));
            }
        }
        return true;
    }
    if (Event->type() == QEvent::MouseButtonPress) {
        const QPoint P = static_cast<QMouseEvent *>(Event)->position().toPoint();
        // A press in the gap between cells matches none and leaves the choice as it was.
        for (int I = 0; I < 9; ++I)
            if (FCells[size_t(I)].contains(P))
                FChosen = I;
        SendChoice();
        FBox->update();
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------------------------------------

void RegisterColorDialogs(const TFilterDialogHost &Host)
{
    for (const TFilterDialogSpec &Spec : ColorDialogSpecs()) {
        // Spec and Host are captured by value because the maker is called after this function has
        // returned.
        RegisterFilterDialog(Spec.ClassName, [Spec, Host](TFilterPreview &Preview, const QString &Caption) {
            std::unique_ptr<QDialog> Dialog;
            if (Spec.ClassName == QLatin1String("TFormGradientMap"))
                Dialog = std::make_unique<TGradientMapDialog>(Spec, Preview, Caption, Host);
            else if (Spec.ClassName == QLatin1String("TFormHSL"))
                Dialog = std::make_unique<THslDialog>(TFilterDialogSpec{Spec.ClassName, Spec.Controls, false, false, false},
                                                      Preview, Caption, Host);
            else
                Dialog = std::make_unique<TColorParamsDialog>(Spec, Preview, Caption, Host);
            return Dialog->exec() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
        });
    }
    RegisterFilterDialog(QStringLiteral("TFormBySample"), [Host](TFilterPreview &Preview, const QString &Caption) {
        TBySampleDialog Dialog(Preview, Caption, Host.Parent);
        // Translation comes after construction, when the controls exist. The settings are fetched
        // at each opening; without an Ini function the texts stay as built.
        TranslateDialog(Dialog, Host.Ini ? Host.Ini() : nullptr);
        return Dialog.exec() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
    });
}
