/*
 * Collects the settings of a design in one dialog and writes the partition and category to the
 * shared design record on OK. The constructor builds the controls; the caller then sets the
 * document and flags and fills the lists, and the first show runs FormShow, which completes the
 * name, paper and sides. Partition choice drives the categories, the category drives the paper
 * templates and sides, and the size list drives the width and height fields. List positions carry
 * meaning throughout: the category and partition boxes run parallel to FCategoryFolders and
 * FPartitions, and FPaperTemplateCount separates templates from fixed sizes.
 */
#include "editor/QvNewForm.h"

#include "document/form/NewDesignRules.h"
#include "document/form/QvMakePaperForm.h"
#include "document/form/WorkForm.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Paths.h"
#include "widgets/FormHelp.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

TTessaroGlobals &G() { return TessaroGlobals(); }

QString OptionFile() { return G().OptionFilePath; }

// The validator starts at 0 rather than at the smallest allowed size, so that a number can be
// typed digit by digit; the lower limit is applied when editing finishes.
QLineEdit *PaperField(QWidget *parent, const char *name)
{
    auto *field = new QLineEdit(QStringLiteral("40"), parent);
    field->setObjectName(QLatin1String(name));
    field->setValidator(new QIntValidator(0, 999, field));
    field->setMaxLength(3);
    field->setMaximumWidth(60);
    return field;
}

} // namespace

TQvFormNewForm::TQvFormNewForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("QvFormNewForm"));
    setWindowTitle(CaptionText(44));
    auto *root = new QGridLayout(this);

    // Drops the last character of the caption. The minimum makes an empty caption chop 0
    // characters, since chopped must not be asked for more than the text holds.
    GroupPartition = new QGroupBox(CaptionText(212).chopped(std::min<qsizetype>(1, CaptionText(212).size())), this);
    GroupPartition->setObjectName(QStringLiteral("GroupPartition"));
    ComboBoxPartition = new QComboBox(GroupPartition);
    ComboBoxPartition->setObjectName(QStringLiteral("ComboBoxPartition"));
    LabelPartition = new QLabel(GroupPartition);
    LabelPartition->setObjectName(QStringLiteral("LabelPartition"));
    auto *partitionRow = new QVBoxLayout(GroupPartition);
    partitionRow->addWidget(ComboBoxPartition);
    partitionRow->addWidget(LabelPartition);

    GroupCategory = new QGroupBox(CaptionText(30), this);
    GroupCategory->setObjectName(QStringLiteral("GroupCategory"));
    ComboBoxCategory = new QComboBox(GroupCategory);
    ComboBoxCategory->setObjectName(QStringLiteral("ComboBoxCategory"));
    LabelCategory = new QLabel(GroupCategory);
    LabelCategory->setObjectName(QStringLiteral("LabelCategory"));
    LabelCategory->hide();
    auto *categoryRow = new QVBoxLayout(GroupCategory);
    categoryRow->addWidget(ComboBoxCategory);
    categoryRow->addWidget(LabelCategory);

    RadioGroupTypeSide = new QGroupBox(CaptionText(41), this);
    RadioGroupTypeSide->setObjectName(QStringLiteral("RadioGroupTypeSide"));
    SideOne = new QRadioButton(CaptionText(42), RadioGroupTypeSide);
    SideOne->setObjectName(QStringLiteral("SideOne"));
    SideTwo = new QRadioButton(CaptionText(43), RadioGroupTypeSide);
    SideTwo->setObjectName(QStringLiteral("SideTwo"));
    SideOne->setChecked(true);
    auto *sidesRow = new QVBoxLayout(RadioGroupTypeSide);
    sidesRow->addWidget(SideOne);
    sidesRow->addWidget(SideTwo);

    GroupBoxPaper = new QGroupBox(CaptionText(31), this);
    GroupBoxPaper->setObjectName(QStringLiteral("GroupBoxPaper"));
    ComboBoxSize = new QComboBox(GroupBoxPaper);
    ComboBoxSize->setObjectName(QStringLiteral("ComboBoxSize"));
    for (const TBuiltInPaper &paper : BuiltInPapers())
        ComboBoxSize->addItem(paper.Entry);
    ComboBoxSize->addItem(MessageText(62));
    // Counts the built-in sizes plus the user-defined entry, before templates are put in front.
    // With 10 built-in sizes it is 11, and the user-defined entry sits at FPaperTemplateCount +
    // 10.
    FBuiltInCount = ComboBoxSize->count();
    GroupBoxSize = new QGroupBox(CaptionText(32), GroupBoxPaper);
    GroupBoxSize->setObjectName(QStringLiteral("GroupBoxSize"));
    LabelW = new QLabel(CaptionText(34), GroupBoxSize);
    LabelH = new QLabel(CaptionText(33), GroupBoxSize);
    SpinEditW = PaperField(GroupBoxSize, "SpinEditW");
    SpinEditH = PaperField(GroupBoxSize, "SpinEditH");
    auto *sizeGrid = new QGridLayout(GroupBoxSize);
    sizeGrid->addWidget(LabelW, 0, 0);
    sizeGrid->addWidget(SpinEditW, 0, 1);
    sizeGrid->addWidget(LabelH, 1, 0);
    sizeGrid->addWidget(SpinEditH, 1, 1);
    RadioGroupOreint = new QGroupBox(CaptionText(35), GroupBoxPaper);
    RadioGroupOreint->setObjectName(QStringLiteral("RadioGroupOreint"));
    Portrait = new QRadioButton(CaptionText(36), RadioGroupOreint);
    Portrait->setObjectName(QStringLiteral("Portrait"));
    Landscape = new QRadioButton(CaptionText(37), RadioGroupOreint);
    Landscape->setObjectName(QStringLiteral("Landscape"));
    Portrait->setChecked(true);
    auto *orientRow = new QVBoxLayout(RadioGroupOreint);
    orientRow->addWidget(Portrait);
    orientRow->addWidget(Landscape);
    auto *paperGrid = new QGridLayout(GroupBoxPaper);
    paperGrid->addWidget(ComboBoxSize, 0, 0, 1, 2);
    paperGrid->addWidget(GroupBoxSize, 1, 0);
    paperGrid->addWidget(RadioGroupOreint, 1, 1);

    GroupName = new QGroupBox(this);
    GroupName->setObjectName(QStringLiteral("GroupName"));
    LabelName = new QLabel(CaptionText(38), GroupName);
    EditTemplateName = new QLineEdit(GroupName);
    EditTemplateName->setObjectName(QStringLiteral("EditTemplateName"));
    LabelPartNumber = new QLabel(CaptionText(39), GroupName);
    EditPartNum = new QLineEdit(GroupName);
    EditPartNum->setObjectName(QStringLiteral("EditPartNum"));
    RemarkLabel = new QLabel(CaptionText(40), GroupName);
    MemoRemark = new QPlainTextEdit(GroupName);
    MemoRemark->setObjectName(QStringLiteral("MemoRemark"));
    MemoRemark->setFixedHeight(60);
    ButtonBrowse = new QPushButton(CaptionText(61), GroupName);
    ButtonBrowse->setObjectName(QStringLiteral("ButtonBrowse"));
    ButtonBrowse->hide();
    auto *nameGrid = new QVBoxLayout(GroupName);
    for (QWidget *w : std::initializer_list<QWidget *>{LabelName, EditTemplateName, LabelPartNumber, EditPartNum,
                                                       RemarkLabel, MemoRemark, ButtonBrowse})
        nameGrid->addWidget(w);

    ButtonOK = new QPushButton(CaptionText(0), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonCancel = new QPushButton(CaptionText(1), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    // Keeps these two from becoming the default button by having the focus; eventFilter gives
    // Enter its meaning.
    for (QPushButton *b : {ButtonOK, ButtonCancel})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ButtonOK);
    buttons->addStretch(1);
    buttons->addWidget(ButtonCancel);

    root->addWidget(GroupPartition, 0, 0);
    root->addWidget(GroupCategory, 1, 0);
    root->addWidget(RadioGroupTypeSide, 2, 0);
    root->addWidget(GroupBoxPaper, 0, 1, 3, 1);
    root->addWidget(GroupName, 0, 2, 3, 1);
    root->addLayout(buttons, 3, 0, 1, 3);
    root->setRowStretch(4, 1);

    // activated comes from the user's choice and not from setCurrentIndex, so filling the lists in
    // code does not run these handlers. Code that wants their effect calls them itself.
    connect(ComboBoxPartition, &QComboBox::activated, this, [this] { ComboBoxPartitionClick(); });
    connect(ComboBoxCategory, &QComboBox::activated, this, [this] { ComboBoxCategoryClick(); });
    connect(ComboBoxSize, &QComboBox::activated, this, [this] { ComboBoxSizeClick(); });
    // clicked, unlike toggled, is not sent by setChecked, so SetOrientationOnly can move the
    // buttons without exchanging the fields.
    connect(Portrait, &QRadioButton::clicked, this, [this] { SetOrientation(0); });
    connect(Landscape, &QRadioButton::clicked, this, [this] { SetOrientation(1); });
    for (QLineEdit *field : {SpinEditW, SpinEditH})
        connect(field, &QLineEdit::editingFinished, this, [this, field] {
            // Only the lower limit is corrected here. SpinEditHExit then looks at both fields for
            // the upper one and shows a message.
            const int value = field->text().toInt();
            if (value < MinPaperField)
                field->setText(QString::number(ClampPaperField(value)));
            SpinEditHExit();
        });
    // Typed or pasted, the characters a file name cannot hold are swallowed.
    connect(EditTemplateName, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QString name = FilterDesignName(text);
        if (name != text) {
            // Moves the cursor back by the number of characters removed: with the cursor at 3 and
            // one character dropped it goes to 2. It is read before setText, which moves it to the
            // end, and kept from falling below 0.
            const int cursor = EditTemplateName->cursorPosition() - int(text.size() - name.size());
            EditTemplateName->setText(name);
            EditTemplateName->setCursorPosition(std::max(0, cursor));
        }
    });
    connect(ButtonBrowse, &QPushButton::clicked, this, [this] { ButtonBrowseClick(); });
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Without this file FDefaultName stays empty, and MakeDefaultDesignName gets an empty base
    // name.
    const QString language = G().Param.InterfaceFolder + QStringLiteral("FEparam.Int");
    if (QFileInfo::exists(language))
        FDefaultName = TIniFile(language).ReadString(QStringLiteral("qvformnewform"), QStringLiteral("m_sDefNewFileName"));
    // Installed on the application, the filter sees the events of every widget in the program,
    // which is why eventFilter first checks that the widget's window is this dialog.
    qApp->installEventFilter(this);
}

// The list is released by the same call that FillPartitionsAndCategories uses before each reload.
TQvFormNewForm::~TQvFormNewForm() { FreePartitionList(FPartitions); }

// ---- choices ---------------------------------------------------------------------------------

int TQvFormNewForm::Orientation() const { return Landscape->isChecked() ? 1 : 0; }

void TQvFormNewForm::SetOrientation(int orientation)
{
    // FOrientation remembers the state before the click, because the radio button has already
    // changed when clicked arrives. Going from portrait to landscape turns 210 by 297 into 297 by
    // 210; clicking the chosen button again changes nothing.
    const int before = FOrientation;
    SetOrientationOnly(orientation);
    if (before != FOrientation) {
        const QString w = SpinEditW->text();
        SpinEditW->setText(SpinEditH->text());
        SpinEditH->setText(w);
    }
}

void TQvFormNewForm::SetOrientationOnly(int orientation)
{
    // Anything other than 1 counts as portrait.
    FOrientation = orientation == 1 ? 1 : 0;
    (FOrientation == 1 ? Landscape : Portrait)->setChecked(true);
}

bool TQvFormNewForm::TwoSided() const { return SideTwo->isChecked(); }
void TQvFormNewForm::SetTwoSided(bool twoSided) { (twoSided ? SideTwo : SideOne)->setChecked(true); }
// An empty field reads as 0, because toInt gives 0 for text that is no number.
int TQvFormNewForm::PaperWidth() const { return SpinEditW->text().toInt(); }
int TQvFormNewForm::PaperHeight() const { return SpinEditH->text().toInt(); }

void TQvFormNewForm::SetPaperFields(int width, int height)
{
    SpinEditW->setText(QString::number(width));
    SpinEditH->setText(QString::number(height));
}

QString TQvFormNewForm::ChosenExtraPaper() const
{
    const int index = ComboBoxSize->currentIndex();
    // Templates fill the first FPaperTemplateCount places, so a later index, or -1 for no
    // selection, gives an empty name.
    return index >= 0 && index < FPaperTemplateCount ? ComboBoxSize->itemText(index) : QString();
}

void TQvFormNewForm::SelectSizeEntry(int index)
{
    ComboBoxSize->setCurrentIndex(index);
    // Setting the index does not send activated, so the handler is called by hand to update the
    // fields.
    ComboBoxSizeClick();
}

int TQvFormNewForm::SizeEntryCount() const { return ComboBoxSize->count(); }

QString TQvFormNewForm::CategoryFolderAt(int index) const
{
    // No selection gives index -1 and so an empty folder, which callers treat as no category.
    return index >= 0 && index < FCategoryFolders.size() ? FCategoryFolders[index] : QString();
}

QString TQvFormNewForm::ChosenCategoryFolder() const { return CategoryFolderAt(ComboBoxCategory->currentIndex()); }

QString TQvFormNewForm::ChosenPartitionId() const
{
    const int index = ComboBoxPartition->currentIndex();
    return index >= 0 && index < int(FPartitions.size()) ? FPartitions[size_t(index)].Info->Folder : QString();
}

QString TQvFormNewForm::ChosenPartitionCaption() const
{
    const int index = ComboBoxPartition->currentIndex();
    return index >= 0 && index < int(FPartitions.size()) ? FPartitions[size_t(index)].Name : QString();
}

QString TQvFormNewForm::PartitionText() const
{
    // When the partition is fixed the box is hidden and the label holds its caption in capitals,
    // so comparisons with this text must ignore case. isHidden reports the box's own state, so it
    // also works before the dialog is shown.
    return ComboBoxPartition->isHidden() ? LabelPartition->text() : ComboBoxPartition->currentText();
}

// ---- filling ---------------------------------------------------------------------------------

void TQvFormNewForm::FillPartitionsAndCategories(bool forNewDesign)
{
    TDesignInfo &info = G().DesignInfo;
    FreePartitionList(FPartitions);
    ComboBoxPartition->clear();
    LoadPartitionList(FPartitions);
    for (const TPartitionEntry &entry : FPartitions)
        ComboBoxPartition->addItem(entry.Name);
    // A record without a partition takes the first one, so that the search below has a caption to
    // find.
    if (!FPartitions.empty() && info.PartitionCaption.isEmpty()) {
        info.PartitionCaption = FPartitions.front().Name;
        info.PartitionId = FPartitions.front().Info->Folder;
    }
    // A caption that is not in the list gives -1 and leaves no partition selected. The selection
    // must be made before FillCategories, which reads the box's current text.
    ComboBoxPartition->setCurrentIndex(ComboBoxPartition->findText(info.PartitionCaption, Qt::MatchExactly));
    FillCategories();
    // For an existing design the partition can no longer be chosen: the box gives way to a label,
    // from which GetPartitionAndCategory finds the entry again.
    if (!ComboBoxPartition->isHidden() && !forNewDesign) {
        ComboBoxPartition->hide();
        LabelPartition->setText(info.PartitionCaption.toUpper());
    }
    AdjustForPartition();
    if (ComboBoxCategory->count() > 0) {
        if (forNewDesign) {
            if (!ComboBoxCategory->isHidden())
                ComboBoxCategory->setCurrentIndex(0);
            else
                ComboBoxCategory->setCurrentIndex(ComboBoxCategory->findText(LabelCategory->text(), Qt::MatchExactly));
            const TIniFile options(OptionFile());
            // The frame starts as 210 by 297, A4 in millimetres. ProposeCategoryPaper weighs it
            // against the present fields and orientation, and falls back on the record's partition
            // when none is selected.
            double w = 210, h = 297;
            ReadCategoryPaperFrame(options, CategorySection(ComboBoxPartition->currentText(), ChosenCategoryFolder()), w, h);
            const TPaperChoice choice = ProposeCategoryPaper({PaperWidth(), PaperHeight(), Orientation()}, w, h,
                                                             ChosenPartitionId().isEmpty() ? info.PartitionId : ChosenPartitionId());
            SetPaperFields(choice.Width, choice.Height);
            // The proposed width and height already belong to this orientation; SetOrientation
            // would exchange them.
            SetOrientationOnly(choice.Orientation);
        } else if (FDocument) {
            // Looks for the document's category without regard to case; if folders repeat, the
            // last match wins. A document with no category takes the only one on offer, and
            // otherwise -1 leaves the box without a selection.
            int found = -1;
            for (int i = 0; i < FCategoryFolders.size(); ++i)
                if (FCategoryFolders[i].compare(FDocument->Category, Qt::CaseInsensitive) == 0)
                    found = i;
            if (found < 0 && FDocument->Category.isEmpty() && ComboBoxCategory->count() == 1)
                found = 0;
            ComboBoxCategory->setCurrentIndex(found);
        }
    }
    // Kept for the caller, because ButtonOKClick may overwrite the record's partition.
    FInitialPartitionId = info.PartitionId;
}

void TQvFormNewForm::FillCategories()
{
    ComboBoxCategory->clear();
    FCategoryFolders.clear();
    const TIniFile options(OptionFile());
    for (const TCategoryEntry &entry : ReadCategories(options, ComboBoxPartition->currentText())) {
        // Folder and caption are added together, so that the box's index also finds the folder.
        FCategoryFolders.append(entry.Folder);
        ComboBoxCategory->addItem(entry.Caption);
    }
    // A single category leaves nothing to choose, so the group is hidden, but its entry stays in
    // the box and its folder can still be read.
    GroupCategory->setVisible(ComboBoxCategory->count() >= 2 && !CategoryStaysHidden);
}

void TQvFormNewForm::GetPartitionAndCategory(int &partitionIndex, QString &categoryFolder)
{
    // With a fixed partition the box is selected again from the label's text. If no entry matches,
    // the present selection stays.
    if (ComboBoxPartition->isHidden()) {
        for (int i = 0; i < ComboBoxPartition->count(); ++i)
            if (ComboBoxPartition->itemText(i).compare(LabelPartition->text(), Qt::CaseInsensitive) == 0) {
                ComboBoxPartition->setCurrentIndex(i);
                break;
            }
        if (ComboBoxCategory->isHidden()) {
            FillCategories();
            ComboBoxCategory->setCurrentIndex(ComboBoxCategory->findText(LabelCategory->text(), Qt::MatchExactly));
        }
    }
    partitionIndex = ComboBoxPartition->currentIndex();
    // With no category selected, the one in the design record is kept.
    categoryFolder = ComboBoxCategory->currentIndex() >= 0 ? ChosenCategoryFolder() : G().DesignInfo.CategoryFolder;
}

void TQvFormNewForm::AdjustForPartition()
{
    int index = -1;
    QString folder;
    // Called for its effect on the partition box, which ChosenPartitionId reads next; the two
    // results are not needed here.
    GetPartitionAndCategory(index, folder);
    const QString id = ChosenPartitionId();
    if (!PartitionHasAccompanyingDocument(id)) {
        MemoRemark->setReadOnly(false);
        ButtonBrowse->hide();
        MemoRemark->setFixedHeight(60);
        RemarkLabel->setText(CaptionText(40));
    } else {
        // For these partitions the remark holds the path of a file. It is read-only to typing, and
        // ButtonBrowseClick fills it.
        ButtonBrowse->setVisible(!BrowseNotShown);
        ButtonBrowse->setText(CaptionText(61));
        MemoRemark->setReadOnly(true);
        MemoRemark->setFixedHeight(30);
        RemarkLabel->setText(CaptionText(216));
    }
    if (PartitionIsOneSided(id)) {
        RadioGroupTypeSide->hide();
        // The choice is reset as well as hidden, or TwoSided would still report an earlier
        // two-sided setting.
        SetTwoSided(false);
    } else {
        RadioGroupTypeSide->show();
    }
}

QString TQvFormNewForm::PaperTemplateFolder() const
{
    // An empty result means there is no folder to look in. Partition and category become parts of
    // the path, so both must pass IsPlainFileName; for id P and category C the path ends in
    // CategoryDB/P/C/.
    if (ComboBoxCategory->currentIndex() < 0)
        return QString();
    const QString id = ChosenPartitionId();
    const QString category = ChosenCategoryFolder();
    if (!IsPlainFileName(id) || !IsPlainFileName(category))
        return QString();
    return G().Param.ProgramFolder + QStringLiteral("CategoryDB/") + id + u'/' + category + u'/';
}

// Works in two ways. Mode -1 loads the selected template and returns true when its size and
// orientation went into the fields. Another mode rebuilds the template part of the size list and
// returns true only when the document's own template was found and selected.
bool TQvFormNewForm::UpdatePaperTemplates(int mode)
{
    const QString folder = PaperTemplateFolder();
    if (folder.isEmpty())
        return false;
    if (mode != -1) {
        // Remembers a fixed size by its place after the templates, since their number may change.
        // With 3 templates and entry 5 selected, keep is 2; if 4 templates are then listed, entry
        // 6 is selected. A selected template gives -1 and is not restored.
        const int keep = ComboBoxSize->currentIndex() >= FPaperTemplateCount ? ComboBoxSize->currentIndex() - FPaperTemplateCount : -1;
        // Removing entry 0 each time is enough, because the next template moves up into its place.
        for (int i = 0; i < FPaperTemplateCount; ++i)
            ComboBoxSize->removeItem(0);
        const QStringList names = ListPaperTemplates(folder);
        ComboBoxSize->insertItems(0, names);
        // Must change together with the entries, because the code that tells templates from fixed
        // sizes relies on this count.
        FPaperTemplateCount = int(names.size());
        if (keep >= 0)
            ComboBoxSize->setCurrentIndex(keep + FPaperTemplateCount);
        if (FDocument && !FDocument->ExtraPaperName.isEmpty())
            for (int i = 0; i < FPaperTemplateCount; ++i)
                if (names[i].compare(FDocument->ExtraPaperName, Qt::CaseInsensitive) == 0) {
                    ComboBoxSize->setCurrentIndex(i);
                    return true;
                }
        return false;
    }
    const QString name = ChosenExtraPaper();
    if (name.isEmpty())
        return false;
    const QString path = folder + name + QStringLiteral(".pap");
    if (!QFileInfo(path).isFile())
        return false;
    // The file is read into a temporary form, and the fields are touched only if it loads and both
    // sides are above zero.
    TQvMakePaperForm paper;
    if (!paper.LoadFromFile(path, lmOpen) || paper.PageWidthMm <= 0 || paper.PageHeightMm <= 0)
        return false;
    SetOrientationOnly(paper.Orientation == 1 ? 1 : 0);
    SetPaperFields(paper.PageWidthMm, paper.PageHeightMm);
    return true;
}

void TQvFormNewForm::MatchPaperSize()
{
    // Puts the sides in portrait order before the comparison, so 297 by 210 in landscape is looked
    // up as 210 by 297.
    const bool portrait = Orientation() == 0;
    const int a = portrait ? PaperWidth() : PaperHeight();
    const int b = portrait ? PaperHeight() : PaperWidth();
    // The template list is refreshed first, because the index below is counted from its end. If no
    // built-in size fits, the last entry is chosen: with 3 templates and FBuiltInCount 11 that is
    // 3 + 10 = 13.
    if (!UpdatePaperTemplates(0)) {
        const int builtIn = MatchBuiltInPaper(a, b);
        ComboBoxSize->setCurrentIndex(FPaperTemplateCount + (builtIn >= 0 ? builtIn : FBuiltInCount - 1));
    }
    // The last entry is the user-defined size, and only there may width and height be typed.
    const bool userDefined = ComboBoxSize->currentIndex() == ComboBoxSize->count() - 1;
    for (QWidget *w : std::initializer_list<QWidget *>{LabelW, LabelH, SpinEditW, SpinEditH})
        w->setEnabled(userDefined);
    const int cd = ComboBoxSize->findText(QStringLiteral("CD Labels 5x9"), Qt::MatchExactly);
    // The CD label partition takes this entry whatever size was matched before, and the click
    // handler then fills the fields from it.
    if (cd >= 0 && PartitionText().toUpper() == u"CD LABEL") {
        ComboBoxSize->setCurrentIndex(cd);
        ComboBoxSizeClick();
    }
    // A paper template brings its own orientation, so the choice is locked while one is selected.
    RadioGroupOreint->setEnabled(ChosenExtraPaper().isEmpty());
}

void TQvFormNewForm::ComboBoxSizeClick()
{
    const int index = ComboBoxSize->currentIndex();
    const bool userDefined = index == ComboBoxSize->count() - 1;
    for (QWidget *w : std::initializer_list<QWidget *>{LabelW, LabelH, SpinEditW, SpinEditH})
        w->setEnabled(userDefined);
    if (userDefined) {
        // A user-defined size starts from 210 by 297, whatever the fields held before.
        SetPaperFields(210, 297);
    } else if (!UpdatePaperTemplates(-1)) {
        // Turns the list index into a built-in one: entry 5 after 3 templates is size 2. A
        // template that failed to load gives a negative number, and the fields keep their values.
        const int builtIn = index - FPaperTemplateCount;
        if (builtIn >= 0 && builtIn < int(BuiltInPapers().size())) {
            const TBuiltInPaper &paper = BuiltInPapers()[size_t(builtIn)];
            // Built-in sizes are stored for portrait, so landscape exchanges the two sides.
            if (Orientation() == 1)
                SetPaperFields(paper.Height, paper.Width);
            else
                SetPaperFields(paper.Width, paper.Height);
        }
    }
    RadioGroupOreint->setEnabled(ChosenExtraPaper().isEmpty());
}

void TQvFormNewForm::SpinEditHExit()
{
    // Checks both fields, whichever was left, and only shows the limit; the numbers are not
    // changed.
    if (PaperHeight() > MaxPaperField || PaperWidth() > MaxPaperField)
        MessageBox(MessageText(36) + QStringLiteral("   ") + QString::number(MaxPaperField), QString(), MB_OK);
}

void TQvFormNewForm::ReadCategorySides()
{
    const TIniFile options(OptionFile());
    // The section in the options file is found from the partition's caption and the category's
    // folder, so both boxes must be selected before this.
    SetTwoSided(ReadCategoryTwoSided(options, CategorySection(ComboBoxPartition->currentText(), ChosenCategoryFolder())));
}

void TQvFormNewForm::ComboBoxCategoryClick()
{
    // With SetCategoryDefaults(false) the first call changes nothing except the flag, so sides and
    // paper set by the caller survive FormShow. From the second call on, a chosen category brings
    // its own defaults.
    if (!ComboBoxCategory->isHidden() && FCategoryDefaults) {
        ReadCategorySides();
        MatchPaperSize();
    }
    FCategoryDefaults = true;
}

void TQvFormNewForm::ComboBoxPartitionClick()
{
    // The order matters: the categories belong to the new partition, and MatchPaperSize lists the
    // templates of the category selected here.
    FillCategories();
    if (ComboBoxCategory->count() > 0)
        ComboBoxCategory->setCurrentIndex(0);
    AdjustForPartition();
    MatchPaperSize();
}

void TQvFormNewForm::MakeDefaultName()
{
    EditTemplateName->setText(MakeDefaultDesignName(G().DesignFolder, ChosenPartitionId(), FDefaultName));
}

void TQvFormNewForm::ButtonBrowseClick()
{
    TFileDialogRequest request;
    request.Filter = QStringLiteral("(*.txt;*.rtf;*.chm;*.hlp;*.htm)|*.txt;*.rtf;*.chm;*.hlp;*.htm");
    const QString path = DialogService().OpenFileName(request);
    // A cancelled file dialog returns an empty path and leaves the remark as it was.
    if (!path.isEmpty())
        MemoRemark->setPlainText(path);
}

void TQvFormNewForm::ButtonOKClick()
{
    int index = -1;
    QString category;
    GetPartitionAndCategory(index, category);
    const QString name = FilterDesignName(EditTemplateName->text()).trimmed();
    // Writes the filtered and trimmed name back, so that whoever reads the field after OK gets the
    // name that was checked.
    if (name != EditTemplateName->text())
        EditTemplateName->setText(name);
    // Compared without regard to case, so changing only capitals does not count as a new name.
    const bool newOrChanged = !FDocument || FDocument->TemplateName.toUpper() != name.toUpper();
    if (name.isEmpty()) {
        MessageBox(MessageText(38), QString(), MB_OK);
        EditTemplateName->setFocus();
        return;
    }
    TDesignInfo &info = G().DesignInfo;
    const QString id = ChosenPartitionId();
    // Asks only when the check is on, the name is new and the .shp file already exists under the
    // partition's users folder. Cancel returns to the dialog.
    if (FOverwriteCheck && newOrChanged
        && QFileInfo::exists(G().DesignFolder + id + QStringLiteral("/users/") + name + QStringLiteral(".shp"))
        && MessageBox(MessageText(37), QString(), MB_OKCANCEL) != IDOK)
        return;
    // The record is written only after the checks have passed, so a refused name leaves it
    // unchanged. With no partition selected, its partition stays as it was.
    info.CategoryFolder = category;
    if (index >= 0) {
        info.PartitionCaption = ChosenPartitionCaption();
        info.PartitionId = id;
    }
    FSaveAsTemplateAsks = FOverwriteCheck && newOrChanged;
    accept();
}

// ---- show and keys -------------------------------------------------------------------------

void TQvFormNewForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The setup runs on the first show only, so the document, the flags and the lists must be in
    // place by then, and showing the dialog again keeps the user's choices.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TQvFormNewForm::FormShow()
{
    // -1 stands for no paper template file; otherwise this is its modification time in seconds,
    // kept for the caller.
    FInitialPaperAge = -1;
    if (FDocument && !FDocument->ExtraPaperName.isEmpty()) {
        const QFileInfo paper(FDocument->GetExtraPaperPath());
        if (paper.isFile())
            FInitialPaperAge = paper.lastModified().toSecsSinceEpoch();
    }
    // Must come before ComboBoxCategoryClick, which turns FCategoryDefaults on. A name that the
    // caller has already entered is kept.
    if (FCategoryDefaults && EditTemplateName->text().trimmed().isEmpty())
        MakeDefaultName();
    MatchPaperSize();
    const bool serial = TIniFile(OptionFile()).ReadInteger(QStringLiteral("main_info"), QStringLiteral("showserialnumber"), 0) == 1;
    LabelPartNumber->setVisible(serial);
    EditPartNum->setVisible(serial);
    if (FPartitions.size() < 2)
        GroupPartition->hide();
    // Runs as if the category had been clicked: it either reads the category's sides and matches
    // the paper again, or uses up the flag that protects the caller's values.
    ComboBoxCategoryClick();
    if (PartitionOffersNoSides(G().DesignInfo.PartitionId))
        RadioGroupTypeSide->hide();
    // Comes last, so that the window shrinks to what is left after the groups above are hidden.
    adjustSize();
}

void TQvFormNewForm::LayoutFixedPartition(bool showPartitionLabel)
{
    GroupCategory->hide();
    // Hiding the group is not enough, because FillCategories sets its visibility again at each
    // refill; the flag keeps it hidden.
    CategoryStaysHidden = true;
    if (showPartitionLabel) {
        GroupPartition->show();
        ComboBoxPartition->hide();
        LabelPartition->show();
    } else {
        GroupPartition->hide();
    }
}

bool TQvFormNewForm::eventFilter(QObject *watched, QEvent *event)
{
    // The key preview: Escape and Enter are the dialog's wherever the focus is.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == this) {
        // Returning true for a handled key keeps it from the focused widget, so Enter in the
        // remark confirms the dialog instead of starting a new line.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The field being left takes its limit first, as leaving it would.
            if (QLineEdit *field = qobject_cast<QLineEdit *>(watched); field == SpinEditW || field == SpinEditH)
                emit field->editingFinished();
            ButtonOKClick();
            return true;
        }
    }
    if (event->type() == QEvent::KeyRelease && watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == this
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1) {
        // F1 acts on release, and is consumed even when there are no help topics.
        if (HelpTopicsExist())
            ShowHelpTopic(QStringLiteral("newdesign"));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

