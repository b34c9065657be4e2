#include "imageeditor/app/FilterOthersDialog.h"

#include "imageeditor/app/DialogTexts.h"

#include "imageeditor/app/NvSpinEdit.h"
#include "imageeditor/core/ConnectorObject.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/FilterDialogService.h"
#include "imageeditor/core/filters/MatrixFilters.h"
#include "platform/rt/DialogService.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// In which sizes a matrix edit takes part: 4 the 3 x 3 centre, 2 the 5 x 5 block, 1 the 7 x 7.
int EditTag(int Row, int Col)
{
    // The ring is the larger distance from the middle cell (3, 3). Row 1, column 4 lies 2 rows and
    // 1 column away, so its ring is 2 and its tag 3 (2 + 1): it belongs to the 5 x 5 and 7 x 7
    // sizes but not to the 3 x 3.
    const int Ring = std::max(std::abs(Row - 3), std::abs(Col - 3));
    return Ring <= 1 ? 7 : (Ring == 2 ? 3 : 1);
}

// One bit is enough to pick the cells of a size because the tags are nested: bit 2 is set in tags
// 7 and 3, which together mark the 25 cells of 5 x 5. An unknown size gives 0 and picks no cell.
int SizeMask(int Size) { return Size == 3 ? 4 : (Size == 5 ? 2 : (Size == 7 ? 1 : 0)); }

// The default stands in for what the validator lets through but toInt refuses: an empty field, a
// lone "-" or a number too large for an int.
int IntOr(const QLineEdit *Edit, int Default)
{
    bool Ok = false;
    const int V = Edit->text().trimmed().toInt(&Ok);
    return Ok ? V : Default;
}

// The field labels are named Label1, Label2 ... in the order of the form, so the settings file
// can translate them.
QLabel *NamedLabel(QWidget *Parent, int Number, const char *Text)
{
    auto *Label = new QLabel(QString::fromLatin1(Text), Parent);
    Label->setObjectName(QStringLiteral("Label%1").arg(Number));
    return Label;
}

} // namespace

TFilterOthersDialog::TFilterOthersDialog(TFilterPreview &Preview, const QString &Caption, const TFilterDialogHost &Host,
                                         const QString &FilterFile)
    : TFilterPreviewDialog(TFilterDialogSpec{QStringLiteral("TFormFilterOthers"), {}, false, false, false}, Preview,
                           Caption, Host),
      FFilterFile(FilterFile)
{
    FAttached = false;
    auto *Row = new QWidget(this);
    auto *Line = new QHBoxLayout(Row);
    Line->setContentsMargins(0, 0, 0, 0);
    FList = new QListWidget(Row);
    FList->setObjectName(QStringLiteral("ListBox"));
    Line->addWidget(FList);

    auto *Group = new QGroupBox(QStringLiteral("Filter Matrix "), Row);
    Group->setObjectName(QStringLiteral("GroupBox1"));
    auto *Column = new QVBoxLayout(Group);
    // Only digits and a leading "-" make up the numbers, typed or pasted. A text is judged whole,
    // so a "-" typed over the selected "0" starts the number.
    auto *Numbers = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*")), this);
    auto *Grid = new QGridLayout;
    for (int I = 0; I < 49; ++I) {
        auto *Edit = new QLineEdit(QStringLiteral("0"), Group);
        Edit->setObjectName(QStringLiteral("Edit%1").arg(I + 1));
        // Edit1, the corner, gets tag 1; Edit25 is the middle cell (I = 24, row 3, column 3) and
        // gets 7.
        Edit->setProperty("Tag", EditTag(I / 7, I % 7));
        Edit->setFixedWidth(40);
        Edit->setValidator(Numbers);
        Grid->addWidget(Edit, I / 7, I % 7);
        FEdits[size_t(I)] = Edit;
    }
    Column->addLayout(Grid);
    auto *Fields = new QFormLayout;
    FName = new QLineEdit(Group);
    FName->setObjectName(QStringLiteral("EditName"));
    Fields->addRow(NamedLabel(this, 1, "Name"), FName);
    FSize = new QComboBox(Group);
    FSize->setObjectName(QStringLiteral("ComboBox"));
    FSize->addItems({QStringLiteral("3 x 3"), QStringLiteral("5 x 5 "), QStringLiteral("7 x 7")});
    Fields->addRow(QString(), FSize);
    FD = new QLineEdit(Group);
    FD->setObjectName(QStringLiteral("EditD"));
    FD->setValidator(Numbers);
    Fields->addRow(NamedLabel(this, 2, "Delimeter"), FD);
    FBias = new QLineEdit(Group);
    FBias->setObjectName(QStringLiteral("EditBias"));
    FBias->setValidator(Numbers);
    Fields->addRow(NamedLabel(this, 3, "Offset"), FBias);
    Column->addLayout(Fields);
    auto *Buttons = new QHBoxLayout;
    auto Button = [&](QPushButton *&Into, const char *Name, const char *Text) {
        Into = new QPushButton(QString::fromLatin1(Text), Group);
        Into->setObjectName(QString::fromLatin1(Name));
        // Push buttons in a QDialog are auto-default, so Enter in a field could otherwise press
        // one of them.
        Into->setAutoDefault(false);
        Buttons->addWidget(Into);
    };
    Button(FNew, "ButtonNew", "New");
    Button(FSave, "ButtonSave", "Save");
    Button(FEdit, "ButtonEdit", "Edit");
    Button(FApply, "ButtonApply", "Apply");
    Column->addLayout(Buttons);
    Line->addWidget(Group);
    FForm->insertRow(0, Row);

    for (const TMatrixFilterRec &R : UserMatrixFilters())
        FList->addItem(R.Name);
    FList->setCurrentRow(-1);
    SetEditMode(false);
    // Catches a click on the row that is already current; moving to another row, also by keyboard,
    // arrives through currentRowChanged below.
    connect(FList, &QListWidget::itemClicked, this, &TFilterOthersDialog::ListClicked);
    connect(FList, &QListWidget::currentRowChanged, this, [this] {
        if (FAttached)
            ListClicked();
    });
    connect(FNew, &QPushButton::clicked, this, &TFilterOthersDialog::NewFilter);
    connect(FSave, &QPushButton::clicked, this, &TFilterOthersDialog::SaveChosen);
    connect(FApply, &QPushButton::clicked, this, &TFilterOthersDialog::ApplyChosen);
    // SetEditMode turns New and Apply off; for an existing filter they come back on, so changes
    // can be tried before they are saved.
    connect(FEdit, &QPushButton::clicked, this, [this] {
        SetEditMode(true);
        FNew->setEnabled(true);
        FApply->setEnabled(true);
    });
    // An enabled Save button is the sign of edit mode. Outside it the cells stay locked whatever
    // the size.
    connect(FSize, &QComboBox::currentIndexChanged, this, [this](int Item) {
        if (FSave->isEnabled())
            EnableSizeEdits(Item == 0 ? 4 : (Item == 1 ? 6 : 7));
    });
    // A typed name goes straight into the list row and the entry, without waiting for Apply or
    // Save.
    connect(FName, &QLineEdit::textChanged, this, [this](const QString &Text) {
        const int Row = FList->currentRow();
        auto &List = UserMatrixFilters();
        if (!FAttached || Row < 0 || Row >= int(List.size()))
            return;
        FList->item(Row)->setText(Text);
        List[size_t(Row)].Name = Text;
    });
    FAttached = true;
}

void TFilterOthersDialog::SetEditMode(bool On)
{
    FName->setEnabled(On);
    FSize->setEnabled(On);
    FD->setEnabled(On);
    FBias->setEnabled(On);
    const int Item = FSize->currentIndex();
    EnableSizeEdits(On ? (Item == 0 ? 4 : (Item == 1 ? 6 : (Item == 2 ? 7 : 0))) : 0);
    FSave->setEnabled(On);
    FNew->setEnabled(!On);
    FEdit->setEnabled(!On);
    FApply->setEnabled(!On);
}

void TFilterOthersDialog::EnableSizeEdits(int Mask)
{
    for (QLineEdit *Edit : FEdits)
        Edit->setEnabled((Edit->property("Tag").toInt() & Mask) != 0);
}

void TFilterOthersDialog::ShowFilter(int I)
{
    const auto &List = UserMatrixFilters();
    if (I < 0 || I >= int(List.size()))
        return;
    const TMatrixFilterRec &R = List[size_t(I)];
    const bool Was = FAttached;
    FAttached = false;
    FName->setText(R.Name);
    FSize->blockSignals(true);
    FSize->setCurrentIndex(R.Size == 3 ? 0 : (R.Size == 5 ? 1 : (R.Size == 7 ? 2 : -1)));
    FSize->blockSignals(false);
    for (QLineEdit *Edit : FEdits)
        Edit->setText(QStringLiteral("0"));
    // Matrix holds just the cells of the filter's own size, row by row, without gaps. For 3 x 3,
    // Matrix[0] goes to row 2, column 2 (Edit17) and Matrix[8] to row 4, column 4 (Edit33); the
    // cells outside keep the "0" set above.
    const int Mask = SizeMask(R.Size);
    size_t Slot = 0;
    for (QLineEdit *Edit : FEdits)
        if (Mask && (Edit->property("Tag").toInt() & Mask) && Slot < R.Matrix.size())
            Edit->setText(QString::number(R.Matrix[Slot++]));
    FD->setText(QString::number(R.D));
    FBias->setText(QString::number(R.Bias));
    FAttached = Was;
}

void TFilterOthersDialog::StoreFields(int I)
{
    auto &List = UserMatrixFilters();
    if (I < 0 || I >= int(List.size()))
        return;
    TMatrixFilterRec &R = List[size_t(I)];
    R.Name = FName->text();
    const int Item = FSize->currentIndex();
    R.Size = Item == 0 ? 3 : (Item == 1 ? 5 : (Item == 2 ? 7 : 0));
    // The reverse of ShowFilter: the cells of the size are packed from slot 0 and the rest stay 0.
    // The 7 x 7 size fills 49 slots without a bounds check, so MatrixFilterSlots must not be
    // smaller.
    R.Matrix.assign(MatrixFilterSlots, 0);
    const int Mask = SizeMask(R.Size);
    size_t Slot = 0;
    for (QLineEdit *Edit : FEdits)
        if (Mask && (Edit->property("Tag").toInt() & Mask))
            R.Matrix[Slot++] = IntOr(Edit, 1);
    R.D = IntOr(FD, 1);
    R.Bias = IntOr(FBias, 0);
}

void TFilterOthersDialog::RunChosen()
{
    const int Row = FList->currentRow();
    if (Row < 0)
        return;
    // The copy is built afresh before each run; otherwise a filter would work on the result of the
    // one before.
    BuildPreview();
    FPreview.Run(Row);
    PaintBox()->update();
}

void TFilterOthersDialog::ListClicked()
{
    const int Row = FList->currentRow();
    if (Row < 0)
        return;
    SetEditMode(false);
    ShowFilter(Row);
    RunChosen();
}

// Until a filter is chosen the context's parameters are an earlier command's: the copy shows the
// layer as it is.
void TFilterOthersDialog::RunAtScale()
{
    if (FList->currentRow() >= 0)
        TFilterPreviewDialog::RunAtScale();
}

void TFilterOthersDialog::ValueChanged()
{
    ListClicked();
}

void TFilterOthersDialog::NewFilter()
{
    for (QLineEdit *Edit : FEdits)
        Edit->setText(QStringLiteral("0"));
    const QString Text = CoreTexts().Term(QStringLiteral("sNew"));
    // Both FAttached and the blocked signals are needed: if selecting the new row reached
    // ListClicked, it would leave edit mode and run the still empty entry.
    FAttached = false;
    FName->setText(Text);
    FSize->blockSignals(true);
    FSize->setCurrentIndex(0);
    FSize->blockSignals(false);
    SetEditMode(true);
    TMatrixFilterRec Empty;
    Empty.D = 0;
    Empty.Size = 0;
    Empty.Matrix.assign(MatrixFilterSlots, 0);
    // The entry is added before the row, so the new row's number is valid in both lists.
    UserMatrixFilters().push_back(std::move(Empty));
    FList->blockSignals(true);
    FList->addItem(Text);
    FList->setCurrentRow(FList->count() - 1);
    FList->blockSignals(false);
    FAttached = true;
}

void TFilterOthersDialog::SaveChosen()
{
    const int Row = FList->currentRow();
    if (Row < 0)
        return;
    StoreFields(Row);
    QString Error;
    // When writing fails, the message is shown but the entry keeps its new values in memory, and
    // edit mode ends all the same.
    if (!SaveMatrixFilters(FFilterFile, UserMatrixFilters(), &Error))
        DialogService().MessageBox(QStringLiteral("Could not save the filters: %1").arg(Error),
                                   CoreGlobals().ApplicationTitle, MB_OK, MB_ICONERROR);
    SetEditMode(false);
}

void TFilterOthersDialog::ApplyChosen()
{
    const int Row = FList->currentRow();
    if (Row < 0)
        return;
    // The entry itself changes here, so a later Save of any filter writes these values too.
    StoreFields(Row);
    RunChosen();
}

void RegisterFilterOthersDialog(const TFilterDialogHost &Host, std::function<QString()> FilterFile)
{
    // The lambda holds its own copies of Host and FilterFile because it runs long after this call.
    // The file name is asked for each time the dialog opens.
    RegisterFilterDialog(QStringLiteral("TFormFilterOthers"), [Host, FilterFile](TFilterPreview &Preview, const QString &Caption) {
        TFilterOthersDialog Dialog(Preview, Caption, Host, FilterFile ? FilterFile() : QString());
        TranslateDialog(Dialog, Host.Ini ? Host.Ini() : nullptr);
        return Dialog.exec() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
    });
}
