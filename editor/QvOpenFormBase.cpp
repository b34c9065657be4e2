/*
 * Builds the dialog, lists the files of a folder, previews the current one and hands back the
 * choice. FillList, clicks, key releases and removal all lead to TreeViewTemplatesClick, which has
 * the subclass load a file only when its path differs from FLastPreviewed, then draw into
 * FPreview, which the preview box paints. Files are top-level nodes and frames their children, so
 * having a parent is what marks a frame. The listing and preview hooks are first called on the
 * first show, so mode and folder must be set by then.
 */
#include "editor/QvOpenFormBase.h"

#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "platform/ui/WaitCursor.h"
#include "widgets/FormHelp.h"

#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Both roles are kept on file nodes: the number of frames to list, and whether the frame nodes
// exist at present.
constexpr int FrameCountRole = Qt::UserRole;
constexpr int ExpandedRole = Qt::UserRole + 1;

// The preview box: paints the picture the dialog drew last.
class TPreviewBox : public QWidget {
public:
    TPreviewBox(QWidget *parent, const QImage &picture) : QWidget(parent), FPicture(picture) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The picture keeps the size the box had when it was drawn; after the box grows, the fill
        // blackens the rest.
        painter.fillRect(rect(), Qt::black);
        painter.drawImage(0, 0, FPicture);
    }

private:
    // A reference, because the dialog assigns a new image for each preview; a repaint then finds
    // it without being handed it.
    const QImage &FPicture;
};

} // namespace

TQvOpenFormBase::TQvOpenFormBase(QWidget *parent) : QDialog(parent)
{
    PaintBoxPreview = new TPreviewBox(this, FPreview);
    PaintBoxPreview->setObjectName(QStringLiteral("PaintBoxPreview"));
    PaintBoxPreview->setMinimumSize(360, 420);
    GroupBox = new QGroupBox(this);
    GroupBox->setObjectName(QStringLiteral("GroupBox"));
    LabelSide = new QLabel(GroupBox);
    LabelSide->setObjectName(QStringLiteral("LabelSide"));
    LabelSize = new QLabel(GroupBox);
    LabelSize->setObjectName(QStringLiteral("LabelSize"));
    LabelTemplatesList = new QLabel(GroupBox);
    TreeViewTemplates = new QTreeWidget(GroupBox);
    TreeViewTemplates->setObjectName(QStringLiteral("TreeViewTemplates"));
    TreeViewTemplates->setHeaderHidden(true);
    TreeViewTemplates->setRootIsDecorated(false);
    TreeViewTemplates->installEventFilter(this);
    LabelPartNum = new QLabel(GroupBox);
    EditPartNum = new QLineEdit(GroupBox);
    EditPartNum->setObjectName(QStringLiteral("EditPartNum"));
    EditPartNum->setReadOnly(true);
    RemarkLabel = new QLabel(GroupBox);
    MemoRemark = new QPlainTextEdit(GroupBox);
    MemoRemark->setObjectName(QStringLiteral("MemoRemark"));
    MemoRemark->setReadOnly(true);
    MemoRemark->setFixedHeight(60);
    GroupBoxSearch = new QGroupBox(GroupBox);
    LabelSearch = new QLabel(GroupBoxSearch);
    EditSearch = new QLineEdit(GroupBoxSearch);
    EditSearch->setObjectName(QStringLiteral("EditSearch"));
    EditSearch->installEventFilter(this);
    auto *searchRow = new QVBoxLayout(GroupBoxSearch);
    searchRow->addWidget(LabelSearch);
    searchRow->addWidget(EditSearch);
    auto *right = new QVBoxLayout(GroupBox);
    for (QWidget *w : std::initializer_list<QWidget *>{LabelSide, LabelSize, LabelTemplatesList, TreeViewTemplates,
                                                       LabelPartNum, EditPartNum, RemarkLabel, MemoRemark, GroupBoxSearch})
        right->addWidget(w);
    right->setStretchFactor(TreeViewTemplates, 1);
    ButtonOK = new QPushButton(this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonCancel = new QPushButton(this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonRemove = new QPushButton(this);
    ButtonRemove->setObjectName(QStringLiteral("ButtonRemove"));
    // Push buttons in a QDialog are auto-default, so Return could press one; here Return belongs
    // to the search field and the list.
    for (QPushButton *b : {ButtonOK, ButtonCancel, ButtonRemove})
        b->setAutoDefault(false);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    buttons->addStretch(1);
    buttons->addWidget(ButtonRemove);
    auto *layout = new QGridLayout(this);
    layout->addWidget(PaintBoxPreview, 0, 0, 2, 1);
    layout->addWidget(GroupBox, 0, 1, 2, 1);
    layout->addLayout(buttons, 0, 2);
    layout->setColumnStretch(0, 1);

    connect(TreeViewTemplates, &QTreeWidget::itemClicked, this, [this] { TreeViewTemplatesClick(true); });
    connect(TreeViewTemplates, &QTreeWidget::itemDoubleClicked, this, [this] { ButtonOKClick(); });
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonRemove, &QPushButton::clicked, this, [this] { ButtonRemoveClick(); });
    TessaroGlobals().UpdateRect.Clear();
}

TQvOpenFormBase::~TQvOpenFormBase() = default;

void TQvOpenFormBase::SetMode(bool import)
{
    FImport = import;
    TreeViewTemplates->setRootIsDecorated(import);
}

// The path is written after a cancel too, and then holds the choice of the last OK or an empty
// string, so callers must go by the result.
int TQvOpenFormBase::Execute(QString &path, bool import)
{
    SetMode(import);
    const int result = ShowFormModal(this);
    path = FChosenPath;
    return result;
}

void TQvOpenFormBase::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (FShown)
        return;
    // The list is filled on the first show only. By then the subclass is fully constructed, so its
    // ShowFirst, ListFolder and LoadPreview can be called.
    FShown = true;
    ShowFirst();
    FillList();
}

void TQvOpenFormBase::FillList()
{
    // Without this, a file that keeps its path would not be read again after a refill.
    ForgetPreview();
    const QSignalBlocker block(TreeViewTemplates);
    TreeViewTemplates->clear();
    // EditSearchEnter depends on this case-insensitive name order.
    const QStringList files = QDir(ListFolder()).entryList({FileMask()}, QDir::Files | QDir::Hidden | QDir::System,
                                                           QDir::Name | QDir::IgnoreCase);
    for (const QString &file : files) {
        auto *node = new QTreeWidgetItem(TreeViewTemplates, {file});
        // A provisional count; the first preview of the file replaces it.
        node->setData(0, FrameCountRole, 1);
        node->setData(0, ExpandedRole, false);
        // Frame nodes are created only when the file is opened, so the expand mark has to be
        // forced while there are no children.
        if (FImport)
            node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    TreeViewTemplates->setFocus();
    if (TreeViewTemplates->topLevelItemCount() > 0)
        TreeViewTemplates->setCurrentItem(TreeViewTemplates->topLevelItem(0));
    // Passing false previews the first file without opening its frames; with an empty list the
    // same call clears the fields.
    TreeViewTemplatesClick(false);
}

// Maps a frame node to the file it belongs to; null when nothing is current.
QTreeWidgetItem *TQvOpenFormBase::SelectedFileNode() const
{
    QTreeWidgetItem *node = TreeViewTemplates->currentItem();
    return node && node->parent() ? node->parent() : node;
}

QString TQvOpenFormBase::SelectedPath() const
{
    QTreeWidgetItem *file = SelectedFileNode();
    // Plain concatenation, so ListFolder must end in a slash: "/a/" and "b.sha" give "/a/b.sha".
    return file ? ListFolder() + file->text(0) : QString();
}

// Previews the current node. With fromTree set, a file node in import mode also opens or closes
// its frame list.
void TQvOpenFormBase::TreeViewTemplatesClick(bool fromTree)
{
    QTreeWidgetItem *node = TreeViewTemplates->currentItem();
    ButtonRemove->setEnabled(node != nullptr);
    FPreview = QImage(PaintBoxPreview->size(), QImage::Format_RGB32);
    FPreview.fill(Qt::black);
    if (!node) {
        MemoRemark->clear();
        EditPartNum->clear();
        LabelSide->clear();
        LabelSize->clear();
        PaintBoxPreview->update();
        return;
    }
    TWaitCursor wait;
    const QString path = SelectedPath();
    QTreeWidgetItem *file = SelectedFileNode();
    // Moving between frames of one file only redraws; the file is loaded again when the path
    // changes or after ForgetPreview.
    if (path != FLastPreviewed) {
        const int frames = LoadPreview(path);
        // At least 1 is stored, so an unreadable file, which reports 0, still opens to a single
        // frame node "0".
        if (!node->parent())
            node->setData(0, FrameCountRole, std::max(frames, 1));
        FLastPreviewed = path;
    }
    // The child position is the frame number, so the third child draws frame 2; a file node passes
    // -1 for the whole page.
    DrawPreview(FPreview, node->parent() ? node->parent()->indexOfChild(node) : -1);
    EditPartNum->setText(PartNumber());
    PaintBoxPreview->update();
    // Comes last because ToggleFrameList reads the frame count stored above.
    if (fromTree && !node->parent() && FImport && file)
        ToggleFrameList(file);
}

void TQvOpenFormBase::ToggleFrameList(QTreeWidgetItem *file)
{
    const QSignalBlocker block(TreeViewTemplates);
    if (file->data(0, ExpandedRole).toBool()) {
        file->setExpanded(false);
        // takeChildren detaches the nodes and leaves them to the caller, who must delete them.
        qDeleteAll(file->takeChildren());
        file->setData(0, ExpandedRole, false);
        file->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        return;
    }
    const int frames = file->data(0, FrameCountRole).toInt();
    // A count of 3 adds the nodes "0", "1" and "2"; their order has to match the frame numbers,
    // since the index is what gets used.
    for (int i = 0; i < frames; ++i)
        new QTreeWidgetItem(file, {QString::number(i)});
    file->setData(0, ExpandedRole, true);
    file->setExpanded(true);
}

void TQvOpenFormBase::ButtonOKClick()
{
    QTreeWidgetItem *node = TreeViewTemplates->currentItem();
    if (!node) {
        MessageBox(MessageText(39), QString(), MB_OK);
        return;
    }
    FChosenPath = SelectedPath();
    // A file node chosen as a whole yields frame 0, the same value as its first frame.
    FChosenFrame = node->parent() ? node->parent()->indexOfChild(node) : 0;
    // Runs before accept, so what the subclass stores is in place when the modal call returns.
    AfterOK();
    accept();
}

// Works on the whole file even when one of its frames is current.
void TQvOpenFormBase::ButtonRemoveClick()
{
    QTreeWidgetItem *file = SelectedFileNode();
    if (!file)
        return;
    if (MessageBox(MessageText(70), QString(), MB_OKCANCEL) == IDOK) {
        // The path is taken from the current node, so this must precede the delete.
        RemoveFile(SelectedPath());
        delete file;
        ForgetPreview();
    }
    TreeViewTemplates->setFocus();
    TreeViewTemplatesClick(false);
}

void TQvOpenFormBase::EditSearchEnter()
{
    const QString text = EditSearch->text();
    if (TreeViewTemplates->topLevelItemCount() == 0) {
        MessageBox(MessageText(40) + text + MessageText(42), QString(), MB_OK);
        return;
    }
    if (text.isEmpty())
        return;
    // The first name at or after the text, in the list's case-insensitive order.
    for (int i = 0; i < TreeViewTemplates->topLevelItemCount(); ++i) {
        QTreeWidgetItem *node = TreeViewTemplates->topLevelItem(i);
        // With "a.sha" and "c.sha" listed, "b" selects "c.sha". If each name sorts before the
        // text, the selection stays as it was.
        if (node->text(0).compare(text, Qt::CaseInsensitive) >= 0) {
            TreeViewTemplates->setCurrentItem(node);
            break;
        }
    }
    // With the focus moved here, the release of the Return key that started the search reaches the
    // list, and eventFilter previews the node found.
    TreeViewTemplates->setFocus();
}

bool TQvOpenFormBase::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (watched == EditSearch && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            EditSearchEnter();
            return true;
        }
        // The press is swallowed here; the release below does the work.
        if (watched == TreeViewTemplates && (key == Qt::Key_Return || key == Qt::Key_Enter))
            return true;
    }
    // The keys that move in the list preview the node they reach once they are released.
    if (event->type() == QEvent::KeyRelease && watched == TreeViewTemplates) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up || key == Qt::Key_Down) {
            // Arrow keys pass true as well, so in import mode reaching a file node toggles its
            // frame list.
            TreeViewTemplatesClick(true);
            return true;
        }
    }
    // Only the list and the search field carry this filter, so F1 is handled here while one of
    // them has the focus.
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1) {
        if (HelpTopicsExist())
            ShowHelpTopic(QStringLiteral("opening_work"));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
