/*
 * Turns rows of the filter table into dialog descriptions, builds Qt dialogs from them and
 * registers a factory under each described dialog class. A changed control normally goes through
 * ControlChanged to Send, which gathers up to three numbers with Values and runs the filter
 * through TFilterPreview. The derived dialogs change parts of that path for a picture list, a
 * border record and a scaled copy of the layer. FAttached keeps the path shut while controls are
 * filled and once the dialog is closing. The connector object behind the preview holds what dialog
 * and filter share: PreviewBitmap, PreviewRect and ExtraParams.
 */
#include "imageeditor/app/FilterDialogs.h"

#include "imageeditor/app/NvSpinEdit.h"
#include "imageeditor/core/ConnectorObject.h"
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/CoreTypes.h"
#include "imageeditor/core/FilterDialogService.h"
#include "imageeditor/core/filters/EffectFilters.h"
#include "imageeditor/core/filters/FilterRows.h"
#include "platform/imaging/BitmapRegion.h"
#include "platform/imaging/LBitmap.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

TFilterControl SpinControl(const char *Name, const char *Label, int Min, int Max, int Value)
{
    return TFilterControl{TFilterControl::Spin, QString::fromLatin1(Name), QString::fromLatin1(Label), Min, Max, Value, {}};
}

TFilterControl ComboControl(const char *Name, const char *Label, const QStringList &Items)
{
    return TFilterControl{TFilterControl::Combo, QString::fromLatin1(Name), QString::fromLatin1(Label), 0, 0, 0, Items};
}

// Drops a leading "T": "TFormWaves" gives "FormWaves". The result is the dialog's object name and
// also the form name handed to TranslateForm.
QString FormNameOf(const QString &ClassName)
{
    return ClassName.startsWith(u'T') ? ClassName.mid(1) : ClassName;
}

// The controls of a row's parameters in their order: number fields "NvSpinEdit1", "NvSpinEdit2"
// ..., the drop-down list "ComboBox", the radio group "RadioGroup" and the check box "CheckBox",
// unless the row names the control otherwise.
std::vector<TFilterControl> ControlsOf(const TFilterRow &Row)
{
    std::vector<TFilterControl> Controls;
    // Counts number fields even when the row names one itself, so after a first field with its own
    // name the second is still "NvSpinEdit2".
    int Spins = 0;
    for (const TFilterParamRow &P : Row.Params) {
        const QString Label = QString::fromLatin1(P.Label);
        const auto Name = [&P](const QString &Usual) { return *P.ControlName ? QString::fromLatin1(P.ControlName) : Usual; };
        switch (P.Control) {
        case fcSpin:
            ++Spins;
            Controls.push_back(TFilterControl{TFilterControl::Spin, Name(QStringLiteral("NvSpinEdit%1").arg(Spins)), Label,
                                              P.ShownMin, P.ShownMax, P.Shown, {}});
            break;
        case fcCombo:
            Controls.push_back(TFilterControl{TFilterControl::Combo, Name(QStringLiteral("ComboBox")), Label, 0, 0, 0, P.ItemList()});
            break;
        case fcRadio:
            Controls.push_back(TFilterControl{TFilterControl::Radio, Name(QStringLiteral("RadioGroup")), Label, 0, 0, 0, P.ItemList()});
            break;
        case fcCheck:
            Controls.push_back(TFilterControl{TFilterControl::Check, Name(QStringLiteral("CheckBox")), Label, 0, 0, 0, {}});
            break;
        // These parameters add no control, so a position in the result counts controls and not
        // parameters.
        case fcNone:
        case fcOther:
            break;
        }
    }
    return Controls;
}

// The border dialog's own layout: its controls fill the border record, not P1..P3.
TFilterDialogSpec BorderDialogSpec(const TFilterRow &Row)
{
    // TFilterBorderDialog::Send looks these controls up by name and uses them unchecked, so a name
    // changed here must be changed there too. The order of a list's entries matters as well, since
    // the chosen index is what goes into the record: "OPAQUE" is stored as style 1.
    return TFilterDialogSpec{
        QString::fromLatin1(Row.DialogClass),
        {SpinControl("NvSpinEditLeft", "Left", 0, 100, 0), SpinControl("NvSpinEditTop", "Top", 0, 100, 0),
         SpinControl("NvSpinEditRight", "Right", 0, 100, 0), SpinControl("NvSpinEditBottom", "Bottom", 0, 100, 0),
         ComboControl("ComboBoxStyle", "Style", {"TRANSPARENT", "OPAQUE", "GRADIENT"}),
         ComboControl("ComboBoxEffect", "Effect Style", {"CURVEDIN", "CURVEDOUT", "RAISED"}),
         SpinControl("NvSpinEditCurveIntensity", "Curve Intensity", -100, 100, 0),
         ComboControl("ComboBoxGradientStyle", "Gradient", {"INSIDEOUT", "CENTEROUT", "CORNEROUT"}),
         TFilterControl{TFilterControl::Check, "CheckBoxShowShadow", "Show Shadow", 0, 0, 0, {}},
         SpinControl("NvSpinEditShadowSize", "Shadow Size", 1, 30, 1),
         ComboControl("ComboBoxShadowDirection", "Shadow Options", {"LEFT", "RIGHT", "SURROUND", ""})},
        Row.Has(frRunAtShow), !Row.Has(frNotPlaced), Row.Has(frResetButton), fdBorder};
}

} // namespace

TFilterDialogSpec FilterDialogSpecOf(const TFilterRow &Row)
{
    if (Row.DialogKind == fdBorder)
        return BorderDialogSpec(Row);
    return TFilterDialogSpec{QString::fromLatin1(Row.DialogClass), ControlsOf(Row), Row.Has(frRunAtShow), !Row.Has(frNotPlaced),
                             Row.Has(frResetButton), Row.DialogKind};
}

const std::vector<TFilterDialogSpec> &FilterDialogSpecs()
{
    // Built once, on the first call, and kept, so callers may hold the reference. Several rows can
    // share a dialog class; the first of them decides the controls, and the later ones are passed
    // over by way of Seen.
    static const std::vector<TFilterDialogSpec> Specs = [] {
        std::vector<TFilterDialogSpec> S;
        QSet<QString> Seen;
        for (const TFilterRow *Row : FilterRows()) {
            const QString Name = QString::fromLatin1(Row->DialogClass);
            if (Row->DialogKind == fdNone || Row->DialogKind == fdOwn || Seen.contains(Name))
                continue;
            Seen.insert(Name);
            S.push_back(FilterDialogSpecOf(*Row));
        }
        return S;
    }();
    return Specs;
}

// ---------------------------------------------------------------------------------------------

TFilterParamsDialog::TFilterParamsDialog(const TFilterDialogSpec &Spec, TFilterPreview &Preview, const QString &Caption,
                                         const TFilterDialogHost &Host)
    : QDialog(Host.Parent), FPreview(Preview), FHost(Host), FSpec(Spec)
{
    setObjectName(FormNameOf(Spec.ClassName));
    setWindowTitle(Caption);
    setModal(true);
    auto *Outer = new QVBoxLayout(this);
    FForm = new QFormLayout;
    Outer->addLayout(FForm);
    QVector<TComponentTexts> Texts;
    // When a drop-down list is the only control, its label is called "Label2" and not "Label1".
    // The name matters because the translation below finds the text and the widget by it.
    const bool SingleCombo = Spec.Controls.size() == 1 && Spec.Controls[0].Kind == TFilterControl::Combo;
    for (size_t I = 0; I < Spec.Controls.size(); ++I) {
        const TFilterControl &C = Spec.Controls[I];
        auto *Label = new QLabel(C.Label, this);
        Label->setObjectName(SingleCombo ? QStringLiteral("Label2") : QStringLiteral("Label%1").arg(I + 1));
        QWidget *Control = nullptr;
        switch (C.Kind) {
        case TFilterControl::Spin: {
            auto *Edit = new TNvSpinEdit(this);
            Edit->SetMinValue(C.Min);
            Edit->SetMaxValue(C.Max);
            Edit->setFixedHeight(std::max(26, Edit->MinHeight()));
            Edit->SetValue(C.Value);   // before the handler is attached
            connect(Edit, &TNvSpinEdit::Changed, this, &TFilterParamsDialog::ControlChanged);
            Control = Edit;
            break;
        }
        case TFilterControl::Combo: {
            auto *Box = new QComboBox(this);
            Box->addItems(C.Items);
            // No entry is chosen at first, and Values then reports failure, so nothing runs until
            // the list has a choice. Set before the connection is made, so this causes no call.
            Box->setCurrentIndex(-1);
            connect(Box, &QComboBox::currentIndexChanged, this, &TFilterParamsDialog::ControlChanged);
            Control = Box;
            Texts.append(TComponentTexts{ccComboBox, C.Name, QString(), QString(), C.Items});
            break;
        }
        case TFilterControl::Radio: {
            auto *Group = new QGroupBox(C.Label, this);
            auto *Column = new QVBoxLayout(Group);
            for (int K = 0; K < C.Items.size(); ++K) {
                auto *Button = new QRadioButton(C.Items[K], Group);
                Button->setObjectName(C.Name + QString::number(K));
                // The first button is on from the start, so unlike a drop-down list a radio group
                // has a value at once. The buttons are named after the group and their index, as
                // in "RadioGroup0", which is how Radio finds them.
                Button->setChecked(K == 0);
                Column->addWidget(Button);
                // One click toggles two buttons, the old one off and the new one on. Only the one
                // going on is passed along, which gives one run per change.
                connect(Button, &QRadioButton::toggled, this, [this](bool On) {
                    if (On)
                        ControlChanged();
                });
            }
            // The group box already shows the caption as its title. The emptied label also stays
            // out of Texts further down, which takes only labels with a text.
            Label->setText(QString());
            Control = Group;
            Texts.append(TComponentTexts{ccRadioGroup, C.Name, C.Label, QString(), C.Items});
            break;
        }
        case TFilterControl::Check: {
            auto *Box = new QCheckBox(C.Label, this);
            Label->setText(QString());
            connect(Box, &QCheckBox::toggled, this, &TFilterParamsDialog::ControlChanged);
            Control = Box;
            Texts.append(TComponentTexts{ccCheckBox, C.Name, C.Label, QString(), {}});
            break;
        }
        }
        Control->setObjectName(C.Name);
        // The order of this list is the order in which Values fills the filter's parameters, so a
        // control's place in the spec decides which parameter it sets.
        FControls.push_back(Control);
        FForm->addRow(Label, Control);
        if (!Label->text().isEmpty())
            Texts.append(TComponentTexts{ccLabel, Label->objectName(), Label->text(), QString(), {}});
    }
    auto *Buttons = new QDialogButtonBox(this);
    FOk = Buttons->addButton(QDialogButtonBox::Ok);
    FOk->setObjectName(QStringLiteral("BitBtn1"));
    FCancel = Buttons->addButton(QDialogButtonBox::Cancel);
    FCancel->setObjectName(QStringLiteral("BitBtn2"));
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    if (Spec.Reset) {
        auto *Reset = new QToolButton(this);
        Reset->setObjectName(QStringLiteral("BitBtn3"));
        Reset->setToolTip(QStringLiteral("Reset"));
        Reset->setText(QStringLiteral("\u21BA"));
        Buttons->addButton(Reset, QDialogButtonBox::ResetRole);
        connect(Reset, &QToolButton::clicked, this, [this] {
            // Setting the two fields would otherwise run the filter for each of them. With the
            // handlers shut off there is one run, the one made explicitly below. A spec with Reset
            // must have both number fields, as the pointers are used unchecked.
            FAttached = false;
            Spin(QStringLiteral("NvSpinEdit1"))->SetValue(1);
            Spin(QStringLiteral("NvSpinEdit2"))->SetValue(0);
            FAttached = true;
            FPreview.Run(0, 0);   // the command keeps its distance at 1 at least
        });
        FReset = Reset;
    }
    Texts.append(TComponentTexts{ccBitBtn, QStringLiteral("BitBtn1"), FOk->text(), QString(), {}});
    Texts.append(TComponentTexts{ccBitBtn, QStringLiteral("BitBtn2"), FCancel->text(), QString(), {}});
    Outer->addWidget(Buttons);
    // Without an Ini function, or when it gives null, the texts stay as built above.
    if (const TIniFile *Ini = FHost.Ini ? FHost.Ini() : nullptr) {
        TranslateForm(Ini, objectName(), Texts);
        // Each entry finds its widget by object name and type. A drop-down list takes the new
        // texts only if there are as many as it has entries, so an index keeps its meaning in any
        // language.
        for (const TComponentTexts &T : Texts) {
            if (auto *L = findChild<QLabel *>(T.Name); L && T.Class == ccLabel)
                L->setText(T.Caption);
            else if (auto *B = findChild<QComboBox *>(T.Name); B && T.Items.size() == B->count())
                for (int K = 0; K < B->count(); ++K)
                    B->setItemText(K, T.Items[K]);
            else if (auto *C = findChild<QCheckBox *>(T.Name))
                C->setText(T.Caption);
            else if (auto *G = findChild<QGroupBox *>(T.Name))
                G->setTitle(T.Caption);
        }
    }
    setWindowTitle(Caption);   // the command's caption replaces whatever the form says
    // From here on a change of a control runs the filter. Derived constructors that add their own
    // controls close this again until they are done.
    FAttached = true;
}

TFilterParamsDialog::~TFilterParamsDialog()
{
    // For this one class the end of the dialog also frees the preview bitmap that hangs on the
    // context. The pointer is cleared because the context does not belong to the dialog and can be
    // read afterwards. If a derived destructor has freed it already, deleting null does nothing.
    if (FSpec.ClassName == QLatin1String("TFormWaves")) {
        TConnectorObject &C = FPreview.Context();
        delete C.PreviewBitmap;
        C.PreviewBitmap = nullptr;
    }
}

// These four give null when the dialog has no control of that name and type. The name alone is not
// enough: Spin on the name of a drop-down list finds nothing.
TNvSpinEdit *TFilterParamsDialog::Spin(const QString &Name) const { return findChild<TNvSpinEdit *>(Name); }
QComboBox *TFilterParamsDialog::Combo(const QString &Name) const { return findChild<QComboBox *>(Name); }
QCheckBox *TFilterParamsDialog::Check(const QString &Name) const { return findChild<QCheckBox *>(Name); }
QRadioButton *TFilterParamsDialog::Radio(const QString &Name, int Index) const
{
    return findChild<QRadioButton *>(Name + QString::number(Index));
}

void TFilterParamsDialog::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // A dialog can get further show events, for instance after being hidden. Placing it and the
    // first run belong to the first one only.
    if (FShown)
        return;
    FShown = true;
    if (FSpec.Placed && FHost.Place)
        FHost.Place(this);
    if (FSpec.RunAtShow) {
        // The first entries chosen, then the filter runs once, as soon as the dialog is up.
        FAttached = false;
        for (QWidget *W : FControls)
            if (auto *Box = qobject_cast<QComboBox *>(W))
                Box->setCurrentIndex(0);
        FAttached = true;
        // Queued, so it comes after the show event has been dealt with. It goes to ControlChanged
        // and not to Send, so that a dialog closed in the meantime, with FAttached off, no longer
        // starts a run.
        QTimer::singleShot(0, this, &TFilterParamsDialog::ControlChanged);
    }
}

// OK and Cancel both end here. The handlers are shut off first, so nothing that changes during
// closing can start another run, and the place is remembered before the dialog is hidden.
void TFilterParamsDialog::done(int Result)
{
    FAttached = false;
    if (FSpec.Placed && FHost.Remember)
        FHost.Remember(this);
    QDialog::done(Result);
}

// Packs the first three controls in form order. A number field at 12, a list at its third entry
// and a ticked check box give {12, 2, 1}. Slots without a control are left as they were, so the
// caller must have set them. False means that a list has no choice yet; P may be partly filled
// then.
bool TFilterParamsDialog::Values(int (&P)[3]) const
{
    int K = 0;
    for (size_t I = 0; I < FControls.size() && K < 3; ++I) {
        QWidget *W = FControls[I];
        if (auto *Edit = qobject_cast<TNvSpinEdit *>(W))
            P[K++] = Edit->Value();
        else if (auto *Box = qobject_cast<QComboBox *>(W)) {
            if (Box->currentIndex() < 0)
                return false;
            P[K++] = Box->currentIndex();
        } else if (auto *Check = qobject_cast<QCheckBox *>(W))
            P[K++] = Check->isChecked() ? 1 : 0;
        else if (auto *Group = qobject_cast<QGroupBox *>(W)) {
            int Index = 0;
            const auto Buttons = Group->findChildren<QRadioButton *>();
            for (int B = 0; B < Buttons.size(); ++B)
                if (Buttons[B]->isChecked())
                    Index = B;
            P[K++] = Index;
        }
    }
    return true;
}

void TFilterParamsDialog::ControlChanged()
{
    if (FAttached)
        Send();
}

void TFilterParamsDialog::Send()
{
    // Starts at zero because Values writes only the slots it has controls for: a dialog with one
    // number field at 5 runs the filter with (5, 0, 0).
    int P[3] = {0, 0, 0};
    if (Values(P))
        FPreview.Run(P[0], P[1], P[2]);
}

// ---------------------------------------------------------------------------------------------
// List dialogs

TPictureListDialog::TPictureListDialog(const TFilterDialogSpec &Spec, TFilterPreview &Preview, const QString &Caption,
                                       const TFilterDialogHost &Host, const QString &Title)
    : TFilterParamsDialog(Spec, Preview, Caption, Host)
{
    // The base constructor has just opened the handlers. They stay shut until FillList has filled
    // the list and made its connections, so a derived constructor has to call FillList.
    FAttached = false;
    auto *Label = new QLabel(Title, this);
    Label->setObjectName(QStringLiteral("Label1"));
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("ListView"));
    // The list goes on top of the form but not into FControls, so the base Values does not count
    // it; a derived Values has to add the chosen row.
    FForm->insertRow(0, Label, FList);
}

void TPictureListDialog::FillList(TASelInfo &Pictures, const QString &ShpFile)
{
    Pictures.clear();
    QVector<QImage> Images;
    LoadShpImageList(&Images, Pictures, ShpFile);
    // The captions set the number of entries. Should the file yield fewer images than captions,
    // the remaining entries get an empty icon and can still be chosen.
    for (int I = 0; I < Pictures.size(); ++I)
        FList->addItem(
            new QListWidgetItem(QIcon(QPixmap::fromImage(I < Images.size() ? Images[I] : QImage())), Pictures[I].Caption));
    FList->setCurrentRow(-1);
    connect(FList, &QListWidget::currentRowChanged, this, &TPictureListDialog::ItemChanged);
    // The base constructor has tied the option controls to ControlChanged. That tie is cut before
    // they are given to RunAgain; with both in place one click would run the filter twice. The
    // radio buttons below are treated the same way.
    if (auto *Box = findChild<QCheckBox *>(QStringLiteral("CheckBox"))) {
        disconnect(Box, nullptr, this, nullptr);
        connect(Box, &QCheckBox::toggled, this, &TPictureListDialog::RunAgain);
    }
    for (auto *Button : findChildren<QRadioButton *>()) {
        disconnect(Button, nullptr, this, nullptr);
        connect(Button, &QRadioButton::toggled, this, [this](bool On) {
            if (On)
                RunAgain();
        });
    }
    FAttached = true;
}

// Runs the filter for a newly chosen picture. Remembering the last row stops a second run for the
// same one, and without a chosen row nothing happens.
void TPictureListDialog::ItemChanged()
{
    const int Row = FList->currentRow();
    if (!FAttached || Row < 0 || Row == FLastItem)
        return;
    FLastItem = Row;
    Send();
}

// For a changed option while the picture stays the same. With row 3 chosen and FLastItem at 3,
// ItemChanged would drop the call; setting it to -1 lets it through once. If no picture is chosen
// yet, the option just waits for one.
void TPictureListDialog::RunAgain()
{
    FLastItem = -1;
    ItemChanged();
}

void TPictureListDialog::done(int Result)
{
    FAttached = false;
    // The list is cut off as well, so a change of its current row during closing does not reach
    // ItemChanged.
    disconnect(FList, nullptr, this, nullptr);
    TFilterParamsDialog::done(Result);
}

TFilterListDialog::TFilterListDialog(const TFilterDialogSpec &Spec, TFilterPreview &Preview, const QString &Caption,
                                     const TFilterDialogHost &Host, const QString &ShpFile, bool IsUnderlay)
    : TPictureListDialog(Spec, Preview, Caption, Host, IsUnderlay ? QStringLiteral("Textrure") : QStringLiteral("Gradient"))
{
    FList->setViewMode(QListView::IconMode);
    FList->setIconSize(QSize(26, 26));
    FList->setResizeMode(QListView::Adjust);
    // Loads into one of the two lists kept in CoreGlobals, replacing what was there. The row that
    // Values sends is an index into the list loaded here.
    FillList(IsUnderlay ? CoreGlobals().UnderlayList : CoreGlobals().TransformBoundList, ShpFile);
}

// The picture's row comes first and the first option control second: row 4 with the check box
// ticked gives {4, 1, 0}. The base result is ignored on purpose of the return value here, which
// depends only on a picture being chosen.
bool TFilterListDialog::Values(int (&P)[3]) const
{
    int Option[3] = {0, 0, 0};
    TFilterParamsDialog::Values(Option);
    P[0] = FList->currentRow();
    P[1] = Option[0];
    P[2] = 0;
    return P[0] >= 0;
}

// ---------------------------------------------------------------------------------------------
// Border dialog

TFilterBorderDialog::TFilterBorderDialog(const TFilterDialogSpec &Spec, TFilterPreview &Preview, const QString &Caption,
                                         const TFilterDialogHost &Host)
    : TFilterParamsDialog(Spec, Preview, Caption, Host), FRecord(std::make_unique<TBorderRec>())
{
}

// The context holds a plain pointer to FRecord, which is freed after this body, so the pointer has
// to go first.
TFilterBorderDialog::~TFilterBorderDialog()
{
    FPreview.Context().ExtraParams = nullptr;
}

void TFilterBorderDialog::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (FShown)
        return;
    FShown = true;
    TConnectorObject &C = FPreview.Context();
    // FAttached is already on here, so choosing the first entries below does reach Send. With
    // ExtraParams null Send returns at once. The record is handed over only after the loop, and
    // the first run then waits for the user's first change.
    C.ExtraParams = nullptr;
    for (QWidget *W : FControls)
        if (auto *Box = qobject_cast<QComboBox *>(W))
            Box->setCurrentIndex(0);
    C.ExtraParams = FRecord.get();
}

// Replaces the three-number path: the whole record is filled anew from the controls on each
// change, and the filter reads it through ExtraParams. A null pointer there means that the dialog
// has not finished its first show.
void TFilterBorderDialog::Send()
{
    TConnectorObject &C = FPreview.Context();
    if (!C.ExtraParams)
        return;
    auto Value = [this](const char *Name) { return Spin(QString::fromLatin1(Name))->Value(); };
    // A list without a choice has index -1, which counts as its first entry.
    auto Index = [this](const char *Name) { return std::max(0, Combo(QString::fromLatin1(Name))->currentIndex()); };
    TBorderRec &R = *FRecord;
    R.nLeftThickness = Value("NvSpinEditLeft");
    R.nTopThickness = Value("NvSpinEditTop");
    R.nRightThickness = Value("NvSpinEditRight");
    R.nBottomThickness = Value("NvSpinEditBottom");
    R.nLocation = 0;
    R.nStyle = Index("ComboBoxStyle");
    R.nEffectStyle = Index("ComboBoxEffect");
    R.nGradientStyle = Index("ComboBoxGradientStyle");
    // The low byte is red: 0x0000FFFF has red and green full, 0x00FF0000 has only blue.
    R.crGradientStart = 0x0000FFFFu;   // yellow and blue, as the form's two colour shapes
    R.crGradientEnd = 0x00FF0000u;
    // The field's -100 to 100 become -1000 to 1000 in the record; 25 is stored as 250.
    R.nCurveIntesity = Value("NvSpinEditCurveIntensity") * 10;
    R.bSoftCurve = 1;
    R.bShadow = Check(QStringLiteral("CheckBoxShowShadow"))->isChecked() ? 1 : 0;
    R.nShadowSize = Value("NvSpinEditShadowSize");
    R.nShadowDirection = Index("ComboBoxShadowDirection");
    R.bBumpyShadow = 0;
    FPreview.RunAgain();
}

// ---------------------------------------------------------------------------------------------
// Oil paint dialog with its reduced preview

TFilterPreviewDialog::TFilterPreviewDialog(const TFilterDialogSpec &Spec, TFilterPreview &Preview, const QString &Caption,
                                           const TFilterDialogHost &Host)
    : TFilterParamsDialog(Spec, Preview, Caption, Host)
{
    // Closed again while the preview box and the scale field are added. Neither goes into
    // FControls, so Values still sees only the controls of the spec.
    FAttached = false;
    FBox = new QWidget(this);
    FBox->setObjectName(QStringLiteral("PaintBox"));
    FBox->setFixedSize(300, 220);
    // The box is a plain QWidget; eventFilter below does its painting and its mouse handling.
    FBox->installEventFilter(this);
    FScale = new TNvSpinEdit(this);
    FScale->setObjectName(QStringLiteral("NvSpinEditScale"));
    FScale->SetMinValue(20);
    FScale->SetMaxValue(200);
    FScale->SetValue(100);
    FScale->SetSuffix(QStringLiteral("%"));
    FForm->insertRow(0, FBox);
    FForm->addRow(FScale);
    connect(FScale, &TNvSpinEdit::Changed, this, [this] {
        if (FAttached)
            ScaleChanged();
    });
    // The sample size builds the preview before it runs.
    if (TNvSpinEdit *Edit = Spin(QStringLiteral("NvSpinEdit1"))) {
        // The base connection would run the filter on the copy as the last run left it.
        // ValueChanged takes its place, so that the filter starts from a fresh copy of the layer.
        disconnect(Edit, nullptr, this, nullptr);
        connect(Edit, &TNvSpinEdit::Changed, this, [this] {
            if (FAttached)
                ValueChanged();
        });
    }
    FAttached = true;
}

TFilterPreviewDialog::~TFilterPreviewDialog()
{
    TConnectorObject &C = FPreview.Context();
    // BuildPreview allocates the copy and leaves it on the context, so the dialog has to free it.
    // Usually done has been here before and the pointer is null.
    delete C.PreviewBitmap;
    C.PreviewBitmap = nullptr;
}

void TFilterPreviewDialog::showEvent(QShowEvent *Event)
{
    TFilterParamsDialog::showEvent(Event);
    TConnectorObject &C = FPreview.Context();
    C.PreviewRect = QRect(0, 0, FBox->width(), FBox->height());
    // The preview runs the filter, which lets the window take events: not before the dialog
    // is on the screen at its size, or the window system's first, smaller geometry wins.
    QTimer::singleShot(0, this, &TFilterPreviewDialog::FitScale);
}

void TFilterPreviewDialog::done(int Result)
{
    // The command's run after OK filters the layer, not the copy. A preview still running (the
    // dialog was closed from its progress) writes into the copy until it ends; the destructor
    // frees it then, before the command runs.
    if (!FPreview.Running()) {
        TConnectorObject &C = FPreview.Context();
        delete C.PreviewBitmap;
        C.PreviewBitmap = nullptr;
    }
    TFilterParamsDialog::done(Result);
}

// Looks every 10 milliseconds whether the running preview has ended. BuildPreview starts this wait
// only when none is pending, so there is one chain of timers however many changes come in.
void TFilterPreviewDialog::RebuildWhenIdle()
{
    if (FPreview.Running()) {
        QTimer::singleShot(10, this, &TFilterPreviewDialog::RebuildWhenIdle);
        return;
    }
    // Cleared before ValueChanged, because the BuildPreview inside it may have to queue a new
    // wait. A dialog hidden in the meantime gets no new copy.
    FRebuildQueued = false;
    if (isVisible())
        ValueChanged();
}

void TFilterPreviewDialog::FitScale()
{
    const LBitmap *Layer = FPreview.Context().LayerBitmap;
    if (!Layer || Layer->Width <= 0)
        return;
    // Five pixels are left free on each side of the box. The fit becomes the lowest scale, and the
    // start value is 100 or the fit, whichever is larger: a ratio of 0.5 gives a minimum of 50 and
    // a start at 100. A ratio of 3 first doubles the maximum from 200 to 400, then sets minimum
    // and value to 300.
    const float Ratio = GetFitScale(FBox->width() - 10, FBox->height() - 10, Layer->Width, Layer->Height);
    const float Percent = Ratio >= 16 ? 50 : Ratio * 100;
    if (FScale->MaxValue() < int(Percent))
        FScale->SetMaxValue(FScale->MaxValue() * 2);
    FScale->SetMinValue(int(Percent));
    FScale->SetValue(std::max(FScale->MinValue(), 100));
    // Called directly, so the first picture is built even if the scale was at this value already.
    ScaleChanged();
}

// The order matters: BuildPreview reads FScaleFactor and sets FDest, from which FPan is then
// worked out. FPan is the layer point in the middle of the box. With a box 300 wide, FDest
// starting at -100 and a factor of 2, it is (100 + 150) / 2 = 125, and BuildPreview gets back to
// -100 from that.
void TFilterPreviewDialog::ScaleChanged()
{
    FScaleFactor = float(FScale->Value()) / 100.0f;
    BuildPreview();
    RunAtScale();
    FBox->update();
    FPan = QPoint(int((std::abs(FDest.left()) + FBox->width() / 2) / FScaleFactor),
                  int((std::abs(FDest.top()) + FBox->height() / 2) / FScaleFactor));
}

// The first fit comes before any change of the dialog's own: the context's parameters are then
// still an earlier command's, so the dialog's shown value is handed over.
void TFilterPreviewDialog::RunAtScale()
{
    if (TNvSpinEdit *Value = Spin(QStringLiteral("NvSpinEdit1")))
        FPreview.Run(Value->Value());
    else
        FPreview.RunAgain();
}

// The copy is made anew before the run, so the filter's effect does not pile up from one change to
// the next.
void TFilterPreviewDialog::ValueChanged()
{
    BuildPreview();
    FPreview.Run(Spin(QStringLiteral("NvSpinEdit1"))->Value());
    FBox->update();
}

void TFilterPreviewDialog::BuildPreview()
{
    // A preview still running writes into the copy: it is built again, and the dialog's values
    // run on it, once that run has ended.
    if (FPreview.Running()) {
        if (!FRebuildQueued) {
            FRebuildQueued = true;
            QTimer::singleShot(10, this, &TFilterPreviewDialog::RebuildWhenIdle);
        }
        return;
    }
    TConnectorObject &C = FPreview.Context();
    const LBitmap *Layer = C.LayerBitmap;
    if (!Layer || !Layer->IsAllocated())
        return;
    if (!C.PreviewBitmap)
        C.PreviewBitmap = new LBitmap;
    LBitmap &P = *C.PreviewBitmap;
    LCreateBitmap(P, FBox->width(), FBox->height(), 32);
    // The whole copy is filled before the layer is blended in. Otherwise the previous picture
    // could remain around the layer or show through its half-transparent parts.
    const QRgb Face = palette().color(QPalette::Button).rgb() & 0x00FFFFFFu;   // alpha 0
    for (int Y = 0; Y < P.Height; ++Y)
        std::fill_n(reinterpret_cast<quint32 *>(P.Row(Y)), P.Width, Face);
    const float Sw = Layer->Width * FScaleFactor, Sh = Layer->Height * FScaleFactor;
    // Finds where the scaled layer starts along one axis of the box. At scale 1 in a box of 300, a
    // layer of 100 is centred and starts at 100. A layer of 600 with Pan 250 starts at 150 - 250 =
    // -100. With Pan 550 it would start at -400 and end at 199, so it is moved by 101 to -299 and
    // leaves no gap at the far edge.
    auto Place = [](int Box, float Scaled, int Unscaled, int Pan, float Scale) {
        int Start = Box > Scaled ? int((Box - Scaled) / 2) : std::min(0, Box / 2 - int(Pan * Scale));
        const int End = int(Start + Scaled - 1);
        if ((Box <= Scaled || Box < Unscaled) && End < Box)
            Start += Box - End;
        return Start;
    };
    const int Left = Place(P.Width, Sw, Layer->Width, FPan.x(), FScaleFactor);
    const int Top = Place(P.Height, Sh, Layer->Height, FPan.y(), FScaleFactor);
    // At least one pixel each way, so a very thin layer at a small scale still has an area to draw
    // into.
    FDest = QRect(Left, Top, std::max(1, int(Sw)), std::max(1, int(Sh)));
    StretchBlendLead(P, FDest, *Layer, BlendLayerPixel, 255, QRect(0, 0, Layer->Width, Layer->Height));
    // The selection the command set on the layer limits the preview's filter too.
    if (const auto Region = LGetBitmapRgnHandle(*Layer)) {
        // Points are scaled first and then moved. The factors come from FDest and not from
        // FScaleFactor, so the region fits the drawn picture after its size was cut to whole
        // pixels. With a layer 200 wide drawn 100 wide from x 50, the layer's x 40 lands at 70.
        QTransform Scale;
        Scale.translate(FDest.left(), FDest.top());
        Scale.scale(double(FDest.width()) / Layer->Width, double(FDest.height()) / Layer->Height);
        const TRegion Scaled(Scale.map(Region->ToQRegion()));
        LSetBitmapRgnHandle(P, &Scaled, LRgnSet);
    }
    C.PreviewRect = QRect(0, 0, P.Width, P.Height);
}

QImage TFilterPreviewDialog::PreviewImage() const
{
    const LBitmap *P = FPreview.Context().PreviewBitmap;
    // Gives an empty image when there is no copy, which the paint code takes as nothing to draw.
    // RGB32 has no transparency, so the picture is drawn opaque.
    return P && P->IsAllocated() ? LToImage(*P).convertToFormat(QImage::Format_RGB32) : QImage();
}

bool TFilterPreviewDialog::eventFilter(QObject *Watched, QEvent *Event)
{
    // Only the box's own events are handled here; returning true keeps them from the widget
    // itself.
    if (Watched != FBox)
        return TFilterParamsDialog::eventFilter(Watched, Event);
    switch (Event->type()) {
    case QEvent::Paint: {
        QPainter Painter(FBox);
        const QImage Image = PreviewImage();
        if (!Image.isNull())
            Painter.drawImage(QPoint((FBox->width() - Image.width()) / 2, (FBox->height() - Image.height()) / 2), Image);
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto *Mouse = static_cast<QMouseEvent *>(Event);
        if (Mouse->button() != Qt::LeftButton)
            break;
        FPress = FLast = Mouse->position().toPoint();
        FDragging = true;
        FMoved = false;
        BuildPreview();   // the layer as it is, unfiltered, while the button is held
        FBox->update();
        return true;
    }
    case QEvent::MouseMove: {
        auto *Mouse = static_cast<QMouseEvent *>(Event);
        if (!FDragging)
            break;
        const QPoint Now = Mouse->position().toPoint();
        // FPan is in layer pixels and runs against the mouse: moving from x 100 to 110 takes 10
        // off, which shifts the picture to the right.
        FPan += FLast - Now;
        // Stays set even when the mouse comes back to where it was pressed.
        FMoved |= Now != FPress;
        FLast = Now;
        BuildPreview();
        FBox->update();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!FDragging)
            break;
        FDragging = false;
        // Puts the filter back on after the unfiltered view of the drag. It also brings FDest up
        // to date, from which FPan is then reset, so that a drag past the edge is forgotten. At
        // scale 1, with a layer larger than the 300 box, a pan of -80 becomes 150, and the next
        // drag takes effect at once.
        ValueChanged();
        if (FMoved)
            FPan = QPoint(int((std::abs(FDest.left()) + FBox->width() / 2) / FScaleFactor),
                          int((std::abs(FDest.top()) + FBox->height() / 2) / FScaleFactor));
        return true;
    }
    default:
        break;
    }
    return TFilterParamsDialog::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------------------------------------

void RegisterFilterDialogs(const TFilterDialogHost &Host)
{
    for (const TFilterDialogSpec &Spec : FilterDialogSpecs()) {
        // Spec and Host are captured by value, as the factory is called long after this function
        // has returned. The dialog lives only for that call, so its destructor has cleaned up the
        // context before the caller gets the result.
        RegisterFilterDialog(Spec.ClassName, [Spec, Host](TFilterPreview &Preview, const QString &Caption) {
            std::unique_ptr<TFilterParamsDialog> Dialog;
            const bool Underlay = Spec.ClassName == QLatin1String("TFormUnderlay");
            if (Spec.Kind == fdPictureList)
                Dialog = std::make_unique<TFilterListDialog>(
                    Spec, Preview, Caption, Host,
                    Underlay ? CoreGlobals().PluginFolder + QStringLiteral("Textures/Underlays.shp") : TransformBoundListFile(), Underlay);
            else if (Spec.Kind == fdBorder)
                Dialog = std::make_unique<TFilterBorderDialog>(Spec, Preview, Caption, Host);
            else if (Spec.Kind == fdPreview)
                Dialog = std::make_unique<TFilterPreviewDialog>(Spec, Preview, Caption, Host);
            else
                Dialog = std::make_unique<TFilterParamsDialog>(Spec, Preview, Caption, Host);
            // Blocks until the dialog is closed. Any end other than OK, such as closing the
            // window, counts as cancel.
            return Dialog->exec() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
        });
    }
}
