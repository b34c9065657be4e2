/*
 * Shows a modal picture browser and drives it from a TGalleryModel, which holds the level, the
 * styles and the pages while the form displays them and passes choices back. The constructor
 * builds the widgets and the model; the first show event sizes the model's page and refreshes it,
 * and the previews follow once the event loop runs. FillPages goes before ShowPreviews when the
 * level or content changes, because the page to show is read from the combo box. FEntries runs
 * parallel to the list rows, so a selected row leads back to its model entry. A choice either
 * refills the list or closes the dialog with a result code.
 */
#include "editor/FormGallery.h"

#include "document/form/GalleryPreview.h"
#include "editor/LargeViewForm.h"
#include "editor/ProgramStart.h"
#include "foundation/pictures/ImageRoutines.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/IniFile.h"
#include "widgets/FormHelp.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

TTessaroGlobals &G() { return TessaroGlobals(); }

// The fallback text serves twice: it is returned at once when the file does not exist, and it is
// handed to ReadString as the default for a missing entry.
QString PromptText()
{
    const QString language = G().Param.InterfaceFolder + QStringLiteral("FEparam.Int");
    const QString fallback = QStringLiteral("Right Click on template preview");
    if (!QFileInfo::exists(language))
        return fallback;
    return TIniFile(language).ReadString(QStringLiteral("formgallery"), QStringLiteral("LabelRightClickPrompt"), fallback);
}

} // namespace

TGalleryForm::TGalleryForm(QWidget *parent, QSize screen) : QDialog(parent)
{
    setObjectName(QStringLiteral("GalleryForm"));
    setWindowTitle(MessageText(60));
    LabelCategory = new QLabel(CaptionText(118), this);
    LabelCategory->setObjectName(QStringLiteral("LabelCategory"));
    // Starts from the label's own font, so the caption is 4 points larger than the inherited size.
    // FormShow later copies this font to the prompt.
    QFont bold = LabelCategory->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 4);
    LabelCategory->setFont(bold);
    LabelRightClickPrompt = new QLabel(PromptText(), this);
    LabelRightClickPrompt->setObjectName(QStringLiteral("LabelRightClickPrompt"));
    ListView = new QListWidget(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setViewMode(QListView::IconMode);
    ListView->setMovement(QListView::Static);
    ListView->setResizeMode(QListView::Adjust);
    ListView->setWrapping(true);
    ListView->setWordWrap(true);
    ListView->setSpacing(6);
    ListView->setUniformItemSizes(true);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without tracking, mouse moves arrive only while a button is held, and eventFilter could not
    // change the cursor on hover.
    ListView->setMouseTracking(true);
    // Mouse events go to the viewport and key events to the list itself, so the filter must sit on
    // both.
    ListView->viewport()->installEventFilter(this);
    ListView->installEventFilter(this);

    GroupCurrPage = new QGroupBox(CaptionText(117), this);
    GroupCurrPage->setObjectName(QStringLiteral("GroupCurrPage"));
    ComboPage = new QComboBox(GroupCurrPage);
    ComboPage->setObjectName(QStringLiteral("ComboPage"));
    SBLeft = new QToolButton(GroupCurrPage);
    SBLeft->setObjectName(QStringLiteral("SBLeft"));
    SBLeft->setArrowType(Qt::LeftArrow);
    SBLeft->setEnabled(false);
    SBRight = new QToolButton(GroupCurrPage);
    SBRight->setObjectName(QStringLiteral("SBRight"));
    SBRight->setArrowType(Qt::RightArrow);
    auto *pageRow = new QHBoxLayout(GroupCurrPage);
    pageRow->addWidget(SBLeft);
    pageRow->addWidget(ComboPage);
    pageRow->addWidget(SBRight);

    ButtonReturn = new QPushButton(CaptionText(215), this);
    ButtonReturn->setObjectName(QStringLiteral("ButtonReturn"));
    // A push button in a QDialog is auto-default unless told otherwise, and Enter could then press
    // it. Here Enter belongs to the list, where it chooses the selected entry.
    ButtonReturn->setAutoDefault(false);
    GroupBoxStyles = new QGroupBox(CaptionText(255), this);
    GroupBoxStyles->setObjectName(QStringLiteral("GroupBoxStyles"));
    ListBoxStyles = new QListWidget(GroupBoxStyles);
    ListBoxStyles->setObjectName(QStringLiteral("ListBoxStyles"));
    ListBoxStyles->setFlow(QListView::LeftToRight);
    ListBoxStyles->setMaximumHeight(40);
    auto *stylesRow = new QHBoxLayout(GroupBoxStyles);
    stylesRow->addWidget(ListBoxStyles);
    GroupBoxStyles->hide();
    ButtonRemoveUsersTemplate = new QPushButton(CaptionText(257), this);
    ButtonRemoveUsersTemplate->setObjectName(QStringLiteral("ButtonRemoveUsersTemplate"));
    ButtonRemoveUsersTemplate->setAutoDefault(false);
    ButtonRemoveUsersTemplate->hide();

    auto *top = new QHBoxLayout;
    top->addWidget(ButtonReturn);
    top->addWidget(LabelCategory, 1);
    top->addWidget(GroupBoxStyles, 2);
    top->addWidget(GroupCurrPage);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(LabelRightClickPrompt, 1);
    bottom->addWidget(ButtonRemoveUsersTemplate);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 20);
    layout->addLayout(top);
    layout->addWidget(ListView, 1);
    layout->addLayout(bottom);

    // Queued: the step clears the list whose click is being reported.
    connect(ListView, &QListWidget::itemClicked, this, [this] { ListViewDblClick(); }, Qt::QueuedConnection);
    // isHidden() is asked rather than isVisible(), because isVisible() is also false for a shown
    // button while the dialog itself is not on screen.
    connect(ListView, &QListWidget::itemSelectionChanged, this, [this] {
        ButtonRemoveUsersTemplate->setEnabled(!ButtonRemoveUsersTemplate->isHidden() && SelectedEntry());
    });
    // activated fires for a choice by the user, not for setCurrentIndex, so the arrow handlers
    // have to call ComboPageClick themselves.
    connect(ComboPage, &QComboBox::activated, this, [this] { ComboPageClick(); });
    connect(SBLeft, &QToolButton::clicked, this, [this] { SBLeftClick(); });
    connect(SBRight, &QToolButton::clicked, this, [this] { SBRightClick(); });
    connect(ButtonReturn, &QPushButton::clicked, this, [this] { ButtonReturnClick(); });
    connect(ButtonRemoveUsersTemplate, &QPushButton::clicked, this, [this] { ButtonRemoveUsersTemplateClick(); });
    // Writes a tick back to the model by row, which works because ShowLevelControls adds the items
    // in the order of Styles(). The signal also fires for changes made by code, so that rebuild
    // blocks it.
    connect(ListBoxStyles, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const int row = ListBoxStyles->row(item);
        auto &styles = FModel->Styles();
        if (row >= 0 && row < int(styles.size()))
            styles[size_t(row)].Checked = item->checkState() == Qt::Checked;
    });

    FPlaceholder = QImage(100, 100, QImage::Format_RGB32);
    FPlaceholder.fill(QColor(0xF0, 0xF0, 0xF0));
    {
        // The block ends the painter before the image is used elsewhere.
        QPainter p(&FPlaceholder);
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawRect(0, 0, 99, 99);
        p.drawLine(0, 0, 99, 99);
        p.drawLine(99, 0, 0, 99);
    }

    // isEmpty() is true as soon as one side is zero or less, so a size with only one usable side
    // also falls back to the primary screen.
    if (screen.isEmpty()) {
        const TScreenInfo info = PrimaryScreenInfo();
        screen = QSize(info.Width, info.Height);
    }
    resize(TGalleryModel::WindowSizeForScreen(screen));
    move(10, 37);
    const TTessaroGlobals &g = G();
    // The handlers connected above use FModel without a check, so it must be set before any signal
    // or show event can reach them.
    FModel = std::make_unique<TGalleryModel>(g.Param.ProgramFolder, g.OptionFilePath, g.DesignInfo);
    ButtonReturn->setProperty("tag", FModel->StartLevel());
}

TGalleryForm::~TGalleryForm() = default;

// Returns the code given to done(), or the dialog's own result when it is closed otherwise. The
// style rule has no selector, so it also reaches the children of the two group boxes, such as the
// page combo.
int TGalleryForm::ShowGallery(const QColor &colour, bool buttonFace)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colour);
    setPalette(palette);
    setAutoFillBackground(true);
    if (!buttonFace)
        for (QWidget *w : std::initializer_list<QWidget *>{LabelCategory, GroupCurrPage, GroupBoxStyles})
            w->setStyleSheet(QStringLiteral("color: #ffff00;"));
    return ShowFormModal(this);
}

// Runs the start-up work for the first showing only; a later show event stops at FShown. The flag
// is set before FormShow, so a nested show event cannot repeat the work.
void TGalleryForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (FShown)
        return;
    FShown = true;
    FormShow();
    // A zero timer lets the show event finish first, so the window is up while the previews are
    // loaded one after another.
    QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void TGalleryForm::FormShow()
{
    // The page size follows from the window's actual size and is set before the model refreshes
    // and its page count is read.
    FModel->SetPageSizeForWindow(width(), height());
    FModel->Refresh();
    LabelRightClickPrompt->setFont(LabelCategory->font());
    ShowLevelControls();
}

void TGalleryForm::FormActivate()
{
    FitListView();
    // This order matters: CurrentPage() takes its answer from the combo that FillPages has just
    // reset to the first page.
    FillPages();
    ShowPreviews();
    ShowQuickStartHelp();
}

void TGalleryForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // A size that arrives before the window is visible is skipped; FormActivate lays the list out
    // once it is shown.
    if (isVisible())
        FitListView();
}

void TGalleryForm::FitListView()
{
    // The list view's place comes from the layout: full width, 20 pixels above the bottom.
    ListView->doItemsLayout();
}

// Brings captions, visibility, cell size and the style list in line with the model's current
// level. It leaves the entries and the page combo alone.
void TGalleryForm::ShowLevelControls()
{
    TGalleryModel &m = *FModel;
    LabelCategory->setText(m.LevelCaption());
    LabelCategory->setVisible(m.CategoryLabelVisible());
    GroupCurrPage->setVisible(m.PagesVisible());
    LabelRightClickPrompt->setVisible(m.PromptVisible());
    ButtonReturn->setVisible(m.ReturnVisible());
    ButtonRemoveUsersTemplate->setVisible(m.RemoveVisible());
    const int cell = m.CellSize();
    ListView->setIconSize(QSize(cell, cell));
    // Leaves room for the picture and two lines of caption. With a cell of 100 and a font height
    // of 16 the grid is 116 wide and 100 + 32 + 8 = 140 high.
    ListView->setGridSize(QSize(cell + 16, cell + 2 * fontMetrics().height() + 8));
    // Setting the check states would otherwise fire itemChanged, whose handler writes into the
    // very styles being read here.
    const QSignalBlocker block(ListBoxStyles);
    ListBoxStyles->clear();
    for (const TGalleryStyle &style : m.Styles()) {
        auto *item = new QListWidgetItem(style.Caption, ListBoxStyles);
        // Without the selectable flag an item can be ticked but not highlighted.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(style.Checked ? Qt::Checked : Qt::Unchecked);
    }
    GroupBoxStyles->setVisible(m.StylesVisible());
}

// Rebuilds the page numbers and returns to the first page. With no pages the combo stays empty
// with index -1, which CurrentPage() turns into page 0.
void TGalleryForm::FillPages()
{
    const QSignalBlocker block(ComboPage);
    ComboPage->clear();
    for (int i = 1; i <= FModel->PageCount(); ++i)
        ComboPage->addItem(QString::number(i));
    ComboPage->setCurrentIndex(0);
    SBLeft->setEnabled(false);
    SBRight->setEnabled(FModel->PageCount() >= 2);
}

int TGalleryForm::CurrentPage() const { return std::max(0, ComboPage->currentIndex()); }

QImage TGalleryForm::PreviewCell(const TGalleryEntry &entry) const
{
    return GalleryPreviewCell(entry.PicturePath, FPlaceholder, FModel->CellSize(), ListView->palette().color(QPalette::Base),
                              FModel->Level() == 4);
}

void TGalleryForm::ShowPreviews()
{
    // Nothing that the user does reaches the gallery while a page fills: the list under the
    // previews cannot be cleared half way.
    FFilling = true;
    ListView->clear();
    // Items are added in the order of FEntries, so row k of the list is FEntries[k]; SelectedEntry
    // depends on that.
    FEntries = FModel->Entries(CurrentPage());
    // Icon and grid sizes must fit the new level before the items are added.
    ShowLevelControls();
    for (const TGalleryEntry &entry : FEntries) {
        auto *item = new QListWidgetItem(entry.Caption, ListView);
        const QImage cell = PreviewCell(entry);
        if (!cell.isNull())
            item->setIcon(QIcon(QPixmap::fromImage(cell)));
        item->setToolTip(entry.Caption);
        // The loop keeps the event loop from running, so each new item is painted at once;
        // otherwise nothing would appear until the whole page is loaded.
        if (isVisible())
            ListView->viewport()->repaint();
    }
    FFilling = false;
}

void TGalleryForm::Refresh()
{
    FModel->Refresh();
    FillPages();
    ShowPreviews();
    // Set directly rather than left to itemSelectionChanged, so the button matches the refilled
    // list in any case.
    ButtonRemoveUsersTemplate->setEnabled(!ButtonRemoveUsersTemplate->isHidden() && SelectedEntry());
}

// Returns a pointer into FEntries, valid until ShowPreviews replaces the entries, or null. A
// current row need not be selected, hence the test of isSelected().
const TGalleryEntry *TGalleryForm::SelectedEntry() const
{
    const int row = ListView->currentRow();
    if (row < 0 || row >= int(FEntries.size()) || !ListView->item(row)->isSelected())
        return nullptr;
    return &FEntries[size_t(row)];
}

void TGalleryForm::ListViewDblClick()
{
    if (FFilling)
        return;
    const TGalleryEntry *selected = SelectedEntry();
    if (!selected)
        return;
    // A copy, because ShowPreviews replaces FEntries and the pointer would then dangle.
    const TGalleryEntry entry = *selected;
    switch (FModel->Choose(entry)) {
    case TGalleryAnswer::Refresh:
        FillPages();
        ShowPreviews();
        break;
    case TGalleryAnswer::Template:
        // done() ends the modal loop, and ShowGallery returns this value. The style and
        // missing-template answers only show a message and leave the gallery open.
        done(TGalleryModel::ResultTemplate);
        break;
    case TGalleryAnswer::BlankDesign:
        done(TGalleryModel::ResultBlankDesign);
        break;
    case TGalleryAnswer::NeedStyle:
        ShowMessage(MessageText(91));
        break;
    case TGalleryAnswer::MissingTemplate:
        MessageBox(MessageText(53), QString(), MB_OK);
        break;
    case TGalleryAnswer::Nothing:
        break;
    }
}

void TGalleryForm::ShowLargePreview()
{
    const TGalleryEntry *selected = SelectedEntry();
    if (!selected)
        return;
    const QString path = FModel->LargePreviewPath(*selected);
    if (path.isEmpty())
        return;
    TLargeViewForm view(this);
    if (view.LoadPicture(path))
        view.exec();
}

// Expects the combo to stand on the wanted page already. With three pages and index 2 the left
// arrow is on and the right one off, since 2 < 2 fails.
void TGalleryForm::ComboPageClick()
{
    ShowPreviews();
    SBLeft->setEnabled(ComboPage->currentIndex() > 0);
    SBRight->setEnabled(ComboPage->currentIndex() < ComboPage->count() - 1);
}

void TGalleryForm::SBLeftClick()
{
    if (ComboPage->currentIndex() > 0) {
        ComboPage->setCurrentIndex(ComboPage->currentIndex() - 1);
        ComboPageClick();
    }
}

void TGalleryForm::SBRightClick()
{
    if (ComboPage->currentIndex() < ComboPage->count() - 1) {
        ComboPage->setCurrentIndex(ComboPage->currentIndex() + 1);
        ComboPageClick();
    }
}

void TGalleryForm::ButtonReturnClick()
{
    FModel->Return();
    FillPages();
    ShowPreviews();
}

void TGalleryForm::ButtonRemoveUsersTemplateClick()
{
    if (const TGalleryEntry *selected = SelectedEntry()) {
        // The reference points into FEntries, which stays unchanged until ShowPreviews below.
        FModel->RemoveUsersTemplate(*selected);
        FillPages();
        ShowPreviews();
    }
}

bool TGalleryForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ListView->viewport()) {
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
            if (QListWidgetItem *item = ListView->itemAt(static_cast<QMouseEvent *>(event)->position().toPoint())) {
                // The press is swallowed below, so the list does not select the item itself;
                // ShowLargePreview needs it selected.
                ListView->setCurrentItem(item);
                ShowLargePreview();
            }
            return true;
        }
        if (event->type() == QEvent::MouseMove) {
            const bool overItem = ListView->itemAt(static_cast<QMouseEvent *>(event)->position().toPoint()) != nullptr;
            ListView->viewport()->setCursor(overItem ? Qt::PointingHandCursor : Qt::ArrowCursor);
        }
    } else if (watched == ListView && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ListViewDblClick();
            return true;
        }
        if (key == Qt::Key_Space) {
            ShowLargePreview();
            return true;
        }
    }
    // F1 is taken on release from either watched widget, and it is consumed even when there are no
    // help topics.
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1) {
        if (HelpTopicsExist())
            ShowHelpTopic(QStringLiteral("bytemplate"));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
