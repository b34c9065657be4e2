/*
 * Keeps three groups of size fields in step around one pair of pixel numbers, FNW and FNH. Each
 * size handler turns its own field into pixels, rewrites the matching fields of the other groups
 * and, with the ratio box ticked, has HeightFromWidth or WidthFromHeight derive the other side.
 * The counter FSetting is shared by the edit handlers, which return while it is above zero because
 * the code itself is then writing fields. The first showEvent must come before any input, since it
 * reads the present size from the context and brings the counter down to zero. Accept hands the
 * pixel pair back through the context.
 */
#include "imageeditor/app/ImageSizeDialog.h"

#include "imageeditor/app/DialogPlacement.h"
#include "imageeditor/app/DialogTexts.h"
#include "imageeditor/app/FilterDialogs.h"
#include "imageeditor/app/NvSpinEdit.h"
#include "imageeditor/app/NvSpinEditSingle.h"
#include "imageeditor/core/ConnectorObject.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/FilterDialogService.h"
#include "imageeditor/core/ImageSize.h"
#include "platform/rt/Numbers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>



namespace {
constexpr double CmPerInch = 2.54;

// An edit with its label; the labels are named Label1, Label2 ... in the order of the form, so
// the settings file can translate them.
template <typename TEdit>
TEdit *AddEdit(QFormLayout *Form, QWidget *Parent, const char *Name, int LabelNumber, const char *Label, int Min, int Max)
{
    auto *Edit = new TEdit(Parent);
    Edit->setObjectName(QString::fromLatin1(Name));
    Edit->SetMinValue(Min);
    Edit->SetMaxValue(Max);
    // 26 pixels is only the lower bound; an edit that needs more height for its font gets it.
    Edit->setFixedHeight(std::max(26, Edit->MinHeight()));
    auto *Text = new QLabel(QString::fromLatin1(Label), Parent);
    Text->setObjectName(QStringLiteral("Label%1").arg(LabelNumber));
    Form->addRow(Text, Edit);
    return Edit;
}
} // namespace

TFormImageSize::TFormImageSize(TConnectorObject &Context, const QString &Caption, QWidget *Parent)
    : QDialog(Parent), FContext(Context)
{
    setObjectName(QStringLiteral("FormImageSize"));
    setWindowTitle(Caption.isEmpty() ? QStringLiteral("Image Size") : Caption);
    setModal(true);
    auto *Outer = new QVBoxLayout(this);
    const char *Titles[3] = {"Pixel Size", "Percentage of original", "Actual / print size"};
    const char *Groups[3] = {"GroupBoxPixel", "GroupBoxPercent", "GroupBoxActual"};
    const char *Radios[3] = {"RadioButtonPixel", "RadioButtonPercent", "RadioButtonActual"};
    QFormLayout *Forms[3] = {};
    for (int Tag = 0; Tag < 3; ++Tag) {
        // The radio buttons are all children of the dialog, not of the group boxes, so Qt makes
        // them exclude one another.
        FRadios[Tag] = new QRadioButton(QString::fromLatin1(Titles[Tag]), this);
        FRadios[Tag]->setObjectName(QString::fromLatin1(Radios[Tag]));
        // clicked comes from the user only, so the setChecked calls in SwitchMode do not call it
        // again.
        connect(FRadios[Tag], &QRadioButton::clicked, this, [this, Tag] { SwitchMode(Tag); });
        Outer->addWidget(FRadios[Tag]);
        FGroups[Tag] = new QGroupBox(this);
        FGroups[Tag]->setObjectName(QString::fromLatin1(Groups[Tag]));
        Forms[Tag] = new QFormLayout(FGroups[Tag]);
        Outer->addWidget(FGroups[Tag]);
    }
    FPW = AddEdit<TNvSpinEdit>(Forms[0], FGroups[0], "NvSpinEditPW", 1, "Width : ", 1, ImageSizeMaxWidth);
    FPH = AddEdit<TNvSpinEdit>(Forms[0], FGroups[0], "NvSpinEditPH", 2, "Height : ", 1, ImageSizeMaxHeight);
    FPerW = AddEdit<TNvSpinEdit>(Forms[1], FGroups[1], "NvSpinEditPerW", 3, "Width : ", 1, 1000);
    FPerH = AddEdit<TNvSpinEdit>(Forms[1], FGroups[1], "NvSpinEditPerH", 4, "Height : ", 1, 1000);
    // The print sizes may go down to 0, which is why their handlers raise the resulting pixel
    // count to at least 1.
    FAW = AddEdit<TNvSpinEditSingle>(Forms[2], FGroups[2], "NvSpinEditAW", 5, "Width : ", 0, 2000);
    FAH = AddEdit<TNvSpinEditSingle>(Forms[2], FGroups[2], "NvSpinEditAH", 6, "Height : ", 0, 2000);
    FAT = new QComboBox(FGroups[2]);
    FAT->setObjectName(QStringLiteral("ComboBoxAT"));
    FAT->addItems({QStringLiteral("inches"), QStringLiteral("cm")});
    Forms[2]->addRow(QString(), FAT);
    FRes = AddEdit<TNvSpinEditSingle>(Forms[2], FGroups[2], "NvSpinEditRes", 7, "Resolution :", 72, 600);
    FResT = new QComboBox(FGroups[2]);
    FResT->setObjectName(QStringLiteral("ComboBoxResT"));
    FResT->addItems({QStringLiteral("pixels / inch"), QStringLiteral("pixels / cm")});
    Forms[2]->addRow(QString(), FResT);
    FRatio = new QCheckBox(QStringLiteral("Keep aspect ratio"), this);
    FRatio->setObjectName(QStringLiteral("CheckBoxRatio"));
    FRatio->setChecked(true);
    Outer->addWidget(FRatio);
    auto *TypeRow = new QFormLayout;
    FResizeType = new QComboBox(this);
    FResizeType->setObjectName(QStringLiteral("ComboBoxResizeType"));
    FResizeType->addItems({QStringLiteral("Normal"), QStringLiteral("Linear"), QStringLiteral("Bicubic")});
    auto *TypeLabel = new QLabel(QStringLiteral("Resize type"), this);
    TypeLabel->setObjectName(QStringLiteral("Label8"));
    TypeRow->addRow(TypeLabel, FResizeType);
    Outer->addLayout(TypeRow);
    auto *Buttons = new QDialogButtonBox(this);
    FOk = Buttons->addButton(QDialogButtonBox::Ok);
    FOk->setObjectName(QStringLiteral("BitBtn1"));
    FOk->setDefault(true);
    Buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BitBtn2"));
    // OK is wired to Accept and not straight to QDialog::accept, so a refused size can leave the
    // dialog open.
    connect(FOk, &QPushButton::clicked, this, &TFormImageSize::Accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Outer->addWidget(Buttons);

    connect(FPW, &TNvSpinEdit::Changed, this, &TFormImageSize::PixelWidthChanged);
    connect(FPH, &TNvSpinEdit::Changed, this, &TFormImageSize::PixelHeightChanged);
    connect(FPerW, &TNvSpinEdit::Changed, this, &TFormImageSize::PercentWidthChanged);
    connect(FPerH, &TNvSpinEdit::Changed, this, &TFormImageSize::PercentHeightChanged);
    connect(FAW, &TNvSpinEditSingle::Changed, this, &TFormImageSize::PrintWidthChanged);
    connect(FAH, &TNvSpinEditSingle::Changed, this, &TFormImageSize::PrintHeightChanged);
    connect(FRes, &TNvSpinEditSingle::Changed, this, &TFormImageSize::ResolutionChanged);
    connect(FAT, &QComboBox::currentIndexChanged, this, &TFormImageSize::PrintUnitChanged);
    connect(FResT, &QComboBox::currentIndexChanged, this, &TFormImageSize::ResolutionUnitChanged);
    FSetting = 1;   // nothing reacts until the dialog is shown
}

// A tag outside 0..2 is clamped: -1 gives the pixel button and 5 the print-size button.
QRadioButton *TFormImageSize::Mode(int Tag) const { return FRadios[std::clamp(Tag, 0, 2)]; }

void TFormImageSize::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // Only the first show loads the size and resets the fields; a later show of the same dialog
    // keeps what was entered.
    if (FShown)
        return;
    FShown = true;
    // The six size edits show their values at 12 points; the resolution keeps the form's font.
    for (TNvSpinEditBase *Edit : std::initializer_list<TNvSpinEditBase *>{FPW, FPH, FPerW, FPerH, FAW, FAH}) {
        QFont Font = Edit->font();
        Font.setPointSize(12);
        Edit->setFont(Font);
        // The height fixed in AddEdit was measured with the old font, so it has to be worked out
        // again after the font change.
        Edit->setFixedHeight(std::max(26, Edit->MinHeight()));
    }
    if (QWidget *Main = parentWidget())
        move(CentredOnScreen(this, Main));
    // FOW and FOH are divisors throughout the dialog, so a zero or negative size in the context is
    // raised to 1.
    FOW = std::max(1, FContext.P1);
    FOH = std::max(1, FContext.P2);
    FR = 72;
    FNW = FOW;
    FNH = FOH;
    FRatio1 = float(FOW) / float(FOH);
    // A document already beyond the limits keeps its own size as the limit, so OK alone
    // resizes nothing.
    const int MaxW = std::max(ImageSizeMaxWidth, FOW), MaxH = std::max(ImageSizeMaxHeight, FOH);
    FPW->SetMaxValue(MaxW);
    FPH->SetMaxValue(MaxH);
    FAT->setCurrentIndex(0);
    FResT->setCurrentIndex(0);
    FSetting = 0;
    SwitchMode(0);
    FPW->SetValue(FOW);
    FPH->SetValue(FOH);
    ++FSetting;
    // The percentage limit follows from the pixel limit and replaces the 1000 set at construction.
    // For a picture already wider than ImageSizeMaxWidth, MaxW equals FOW and the limit is exactly
    // 100.
    FPerW->SetMaxValue(MaxW * 100 / FOW);
    FPerH->SetMaxValue(MaxH * 100 / FOH);
    // These limits are in whole inches at 72 pixels per inch, matching the unit and resolution
    // just set; PrintUnitChanged works them out anew when either changes.
    FAW->SetMaxValue(RoundInt(MaxW / FR));
    FAH->SetMaxValue(RoundInt(MaxH / FR));
    FAW->SetValue(float(FOW / FR));
    FAH->SetValue(float(FOH / FR));
    FRes->SetValue(float(FR));
    FResizeType->setCurrentIndex(0);
    --FSetting;
    SwitchMode(0);
}

// FMode decides whose edits count: each size handler returns unless its own group is the chosen
// one. The pixel pair is left alone, so switching groups loses no input.
void TFormImageSize::SwitchMode(int Tag)
{
    FMode = Tag;
    for (int I = 0; I < 3; ++I) {
        FGroups[I]->setEnabled(I == Tag);
        FRadios[I]->setChecked(I == Tag);
    }
}

// Converts with the present resolution into the unit chosen in FAT: 144 pixels at FR = 72 are 2
// inches, or 5.08 when cm is selected.
float TFormImageSize::PrintSize(int Pixels) const
{
    const double Inches = Pixels / FR;
    return float(FAT->currentIndex() == 1 ? Inches * CmPerInch : Inches);
}

// Takes FNW as settled and rewrites only the height fields, in all three groups. The raised
// counter keeps the height handlers quiet; otherwise they would call WidthFromHeight and change
// the width the user has just entered.
void TFormImageSize::HeightFromWidth()
{
    FNH = std::max(1, RoundInt(FNW / (double(FRatio1) + 0.01)));
    ++FSetting;
    FPH->SetValue(FNH);
    FPerH->SetValue(FNH * 100 / FOH);
    FAH->SetValue(PrintSize(FNH));
    --FSetting;
}

void TFormImageSize::WidthFromHeight()
{
    FNW = std::max(1, RoundInt(FNH * double(FRatio1)));
    ++FSetting;
    FPW->SetValue(FNW);
    FPerW->SetValue(FNW * 100 / FOW);
    FAW->SetValue(PrintSize(FNW));
    --FSetting;
}

void TFormImageSize::PixelWidthChanged()
{
    if (FSetting || FMode != 0)
        return;
    FNW = FPW->Value();
    ++FSetting;
    // Integer division cuts the percentage down: 250 of 800 pixels shows 31, not 31.25. That
    // affects the display only, as FNW keeps the exact pixel count.
    FPerW->SetValue(FNW * 100 / FOW);
    FAW->SetValue(PrintSize(FNW));
    --FSetting;
    if (FRatio->isChecked())
        HeightFromWidth();
}

void TFormImageSize::PixelHeightChanged()
{
    // Same guards as for the width: no reaction while code sets fields, and none when another
    // group is in charge.
    if (FSetting || FMode != 0)
        return;
    FNH = FPH->Value();
    ++FSetting;
    FPerH->SetValue(FNH * 100 / FOH);
    FAH->SetValue(PrintSize(FNH));
    --FSetting;
    if (FRatio->isChecked())
        WidthFromHeight();
}

void TFormImageSize::PercentWidthChanged()
{
    if (FSetting || FMode != 1)
        return;
    // The product is formed before the division to keep whole pixels: 33 percent of 1000 is 330.
    // One percent of 50 would come to 0, so the result is held at 1 or more.
    FNW = std::max(1, FPerW->Value() * FOW / 100);
    ++FSetting;
    FPW->SetValue(FNW);
    FAW->SetValue(PrintSize(FNW));
    --FSetting;
    if (FRatio->isChecked())
        HeightFromWidth();
}

void TFormImageSize::PercentHeightChanged()
{
    if (FSetting || FMode != 1)
        return;
    // The percentage refers to the original height FOH, not to the last entered one, so repeated
    // edits do not compound.
    FNH = std::max(1, FPerH->Value() * FOH / 100);
    ++FSetting;
    FPH->SetValue(FNH);
    FAH->SetValue(PrintSize(FNH));
    --FSetting;
    if (FRatio->isChecked())
        WidthFromHeight();
}

void TFormImageSize::PrintWidthChanged()
{
    if (FSetting || FMode != 2)
        return;
    // The entry is first brought to inches, as FR counts pixels per inch: 5.08 cm / 2.54 = 2
    // inches, times 72 gives 144 pixels. The edited field itself is not rewritten, so the typed
    // number stays as it is.
    const double Inches = FAT->currentIndex() == 1 ? FAW->Value() / CmPerInch : FAW->Value();
    FNW = std::max(1, RoundInt(Inches * FR));
    ++FSetting;
    FPW->SetValue(FNW);
    FPerW->SetValue(FNW * 100 / FOW);
    --FSetting;
    if (FRatio->isChecked())
        HeightFromWidth();
}

void TFormImageSize::PrintHeightChanged()
{
    if (FSetting || FMode != 2)
        return;
    const double Inches = FAT->currentIndex() == 1 ? FAH->Value() / CmPerInch : FAH->Value();
    // Rounded to the nearest pixel, and at least 1 even for an entry of 0.
    FNH = std::max(1, RoundInt(Inches * FR));
    ++FSetting;
    FPH->SetValue(FNH);
    FPerH->SetValue(FNH * 100 / FOH);
    --FSetting;
    if (FRatio->isChecked())
        WidthFromHeight();
}

void TFormImageSize::ResolutionChanged()
{
    if (FSetting || FMode != 2)
        return;
    // FR is held in pixels per inch whatever unit is shown: 100 pixels / cm is stored as 254. The
    // pixel size stays as it is; only the print sizes are recalculated from it.
    FR = FResT->currentIndex() == 1 ? FRes->Value() * CmPerInch : FRes->Value();
    PrintUnitChanged();
}

// Also serves ResolutionChanged, so it does not test the counter or the mode. It writes print
// fields only, from the pixel pair.
void TFormImageSize::PrintUnitChanged()
{
    if (FR <= 0)
        return;
    const int MaxW = std::max(ImageSizeMaxWidth, FOW), MaxH = std::max(ImageSizeMaxHeight, FOH);
    // Per is the number of pixels in one chosen print unit. With FR = 254 and cm it is 100, so 800
    // pixels show as 8 cm.
    const double Per = FAT->currentIndex() == 1 ? FR / CmPerInch : FR;
    ++FSetting;
    FAW->SetMaxValue(RoundInt(MaxW / Per));
    FAH->SetMaxValue(RoundInt(MaxH / Per));
    FAW->SetValue(float(FNW / Per));
    FAH->SetValue(float(FNH / Per));
    --FSetting;
}

// Shows the same resolution in the other unit without touching FR. The range 72..600 becomes
// 28..236 per cm, cut to whole numbers; the counter stops ResolutionChanged from storing a value
// read back from the field.
void TFormImageSize::ResolutionUnitChanged()
{
    ++FSetting;
    if (FResT->currentIndex() == 1) {
        FRes->SetMinValue(int(72 / CmPerInch));
        FRes->SetMaxValue(int(600 / CmPerInch));
        FRes->SetValue(float(FR / CmPerInch));
    } else {
        FRes->SetMinValue(72);
        FRes->SetMaxValue(600);
        FRes->SetValue(float(FR));
    }
    --FSetting;
}

void TFormImageSize::Accept()
{
    if (!CanCreateImageOfSize(FNW, FNH)) {
        ShowStatusMessage(FContext, scCantCreateImage);
        return;
    }
    // The resolution goes out rounded and in pixels per inch, whichever unit is selected, and the
    // resize type as its list index 0..2. This must precede accept(), which ends the exec call the
    // command is waiting on.
    SetActionParams(FContext, FNW, FNH, RoundInt(FR), FResizeType->currentIndex(), 0);
    accept();
}

void RegisterImageSizeDialog(const TFilterDialogHost &Host)
{
    // Host is captured by copy because the registered function runs long after this call has
    // returned. Each run builds a fresh dialog on the stack.
    RegisterFilterDialog(QStringLiteral("TFormImageSize"), [Host](TFilterPreview &Preview, const QString &Caption) {
        TFormImageSize Dialog(Preview.Context(), Caption, Host.Parent);
        TranslateDialog(Dialog, Host.Ini ? Host.Ini() : nullptr);
        const int Result = Dialog.exec() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
        // Remember gets the dialog while it still exists, after Cancel as well as after OK.
        if (Host.Remember)
            Host.Remember(&Dialog);
        return Result;
    });
}
