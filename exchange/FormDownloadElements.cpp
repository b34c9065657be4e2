/*
 * A modal dialog in which the user opens publishers, marks templates, looks at previews and
 * downloads the marked templates into a folder. The Selected flag in each tree record holds the
 * choice; tree ticks, thumbnails and the selection list are redrawn from it after each change.
 * Transfers go through one manager whose wait keeps processing events, so handlers can run in the
 * middle of a download: controls are switched off before a transfer, and FCancel and FClosing are
 * tested after it. Progress travels from the manager into FView and from there through
 * MirrorProgress to the widgets. List rows and the preview pane point at records and nodes owned
 * by the tree, so they must not outlive them.
 */
#include "exchange/FormDownloadElements.h"

#include "exchange/TemplateCatalogue.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/Format.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Paths.h"
#include "platform/rt/SettingsStore.h"
#include "platform/rt/WorkFolder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

constexpr int ThumbSize = 100;
// The distance from the top of one thumbnail row to the next, so row 3 starts at pixel 303.
constexpr int ThumbStep = 101;          // rows of thumbnails, 100 pixels and a gap
constexpr int MarkSize = 16;
constexpr int TreePaneWidth = 300;      // the tree's first share of the dialog's 746 pixels
constexpr int RowHeight = 20;
// Picture and caption labels carry their child row under this name, and eventFilter recognises
// them by it.
constexpr char IndexProperty[] = "thumbnailIndex";
const QColor Navy(0, 0, 128);

QString Caption(int n, const char *fallback)
{
    const QString text = CaptionText(n);
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

// The two mark pictures: an empty box and a ticked one.
QImage MarkPicture(bool ticked)
{
    QImage image(MarkSize, MarkSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(QPen(Navy, 1));
    p.setBrush(Qt::white);
    // With a pen one pixel wide the outline covers pixels 1 to 14, which leaves a clear pixel on
    // each side of the 16.
    p.drawRect(1, 1, 13, 13);
    if (ticked) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 128, 0), 2));
        p.drawPolyline(QPolygon({QPoint(4, 8), QPoint(7, 11), QPoint(12, 4)}));
    }
    return image;
}

QString PaddedCaption(const QString &caption, const QFontMetrics &metrics, int room)
{
    // The caption gets 101 spaces, then loses them one by one until it fits. The loop ends at the
    // last character that is not a space, so a long caption is not shortened to fit. The 5 is the
    // left inset that paint gives the text.
    QString text = caption + QString(101, u' ');
    while (text.endsWith(u' ') && metrics.horizontalAdvance(text) + 5 > room)
        text.chop(1);
    return text;
}

// Rows of the selection list: caption on the left, size in thousands on the right.
class TSelectionRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool highlighted = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(option.rect, highlighted ? Navy : QColor(Qt::white));
        painter->setPen(highlighted ? QColor(Qt::white) : Navy);
        const QString row = index.data(Qt::DisplayRole).toString();
        // RebuildSelectionList writes the row text as caption=size, so "Door=52000" splits into
        // "Door" and 52000.
        const int eq = row.indexOf(u'=');
        const QString caption = row.left(eq);
        const qint64 size = row.mid(eq + 1).toLongLong();
        const QString sizeText = u' ' + QString::number(ShownThousands(size)) + QStringLiteral("K  ");
        const QFontMetrics metrics(option.font);
        const int sizeWidth = metrics.horizontalAdvance(sizeText);
        const int room = option.rect.width() - sizeWidth - 2;
        const QString text = PaddedCaption(caption, metrics, room);
        const QRect textRect = option.rect.adjusted(5, 0, 0, 0);
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text);
        painter->drawText(option.rect.adjusted(0, 0, -2, 0), Qt::AlignVCenter | Qt::AlignRight, sizeText);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The fixed height goes with the list's uniform item sizes: one row is measured and stands
        // for the others.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), RowHeight);
    }
};

bool IsCategoryKind(const TQvDownloadInfo *info)
{
    return info && (info->Kind == dkCategory || info->Kind == dkSubCategory);
}

QString TemplateNodeText(const TQvDownloadInfo &info) { return info.Caption + u'(' + info.Name + u')'; }

QString WorkFolderPath()
{
    // Without a configured work folder the private one serves; both results end in a slash, so a
    // file name can be appended directly.
    const QString folder = TessaroGlobals().Param.WorkFolder;
    return folder.isEmpty() ? IncludeTrailingSlash(PrivateWorkFolder()) : IncludeTrailingSlash(folder);
}

} // namespace

TFormDownloadElements::TFormDownloadElements(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormDownloadElements"));
    setModal(true);
    BuildControls();
    // Connected after BuildControls, because MirrorProgress writes to labels, bars and the timer
    // that must exist by then.
    FView.OnChange = [this] { MirrorProgress(); };
    // The manager keeps a reference to FView and calls back into this dialog, so neither may go
    // while a transfer runs.
    FManager = std::make_unique<TDownloadManager>(
        FView, [this](qint64 total, qint64 done, bool timerOn, bool &cancel) { DownloadProgress(total, done, timerOn, cancel); });
    ApplyTexts();
    FInet = std::make_unique<TInetSettings>(TInetSettings::DefaultFileName());
    FMarks[0] = MarkPicture(false);
    FMarks[1] = MarkPicture(true);
    // The tree and the thumbnails share the same two mark pictures, so a tick looks alike in both
    // places.
    Tree->SetImages(QIcon(QPixmap::fromImage(FMarks[0])), QIcon(QPixmap::fromImage(FMarks[1])));
    FLangExt = FInet->LangExt();
    FReportAddress = FInet->CGIServer();
    FManager->LoadPublishers(*Tree, *FInet, true);
    FView.ItemLabel.clear();
    MirrorProgress();
    SetNodeLabel(nullptr);
    ButtonStopDownload->hide();
    UpdateDownloadButton();
}

TFormDownloadElements::~TFormDownloadElements()
{
    // The transfer is ended before anything else goes. Clearing OnChange then keeps later writes
    // to FView away from the widgets.
    FManager->CloseHandles();
    FView.OnChange = nullptr;
    ClearPreviewPane();
}

void TFormDownloadElements::BuildControls()
{
    resize(746, 538);
    auto *grid = new QGridLayout(this);

    LabelTreeView = new QLabel(this);
    TreeView = new QTreeView(this);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    Tree = new TDownloadTree(TreeView);
    TreeView->setModel(Tree);
    TreeView->setHeaderHidden(true);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView->setExpandsOnDoubleClick(false);
    // Every row is one line of text beside a 16-pixel tick: the view need not measure each.
    TreeView->setUniformRowHeights(true);
    TreeView->setMouseTracking(true);
    TreeView->viewport()->installEventFilter(this);
    // The signal arrives after the view has opened the row. When NodeExpanding answers false, the
    // row is closed again, and the next attempt to open it starts a new connection.
    connect(TreeView, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        if (TDownloadItem *node = Tree->Node(index); node && !NodeExpanding(node))
            TreeView->collapse(index);
        WidenTreeForNames();
    });
    // The pane shows the children of one node, so closing that node empties it. FPaneNode is reset
    // too, or scrolling would fill the pane again.
    connect(TreeView, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        if (Tree->Node(index) == FPaneNode) {
            ClearPreviewPane();
            SetNodeLabel(nullptr);
            FPaneNode = nullptr;
        }
    });
    // A click on an open row just brings its thumbnails back, while a closed row is expanded and
    // reaches NodeExpanding through the expanded signal. FHandlersAttached is off during a
    // transfer, which makes clicks do nothing.
    connect(TreeView, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        TDownloadItem *node = Tree->Node(index);
        if (!FHandlersAttached || !node || !node->HasChildren())
            return;
        if (TreeView->isExpanded(index))
            NodeExpanding(node);
        else
            TreeView->expand(index);
    });

    LabelNodeName = new QLabel(this);
    ScrollBoxPreview = new QScrollArea(this);
    ScrollBoxPreview->setObjectName(QStringLiteral("ScrollBoxPreview"));
    ScrollBoxPreview->setFixedWidth(2 * ThumbSize + 30);
    // The content keeps the size ShowThumbnails gives it. The scroll bar thus covers all rows
    // although labels exist just for those near the view.
    ScrollBoxPreview->setWidgetResizable(false);
    FPaneContent = new QWidget;
    FPaneContent->setAutoFillBackground(true);
    QPalette white = FPaneContent->palette();
    white.setColor(QPalette::Window, Qt::white);
    FPaneContent->setPalette(white);
    // The two columns start at 1 and 103 and are 100 wide, so the right one ends inside these 205
    // pixels.
    FPaneContent->resize(2 * ThumbSize + 5, 0);
    ScrollBoxPreview->setWidget(FPaneContent);
    // Each scroll step deletes the labels that moved away and creates those coming near.
    connect(ScrollBoxPreview->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { MakeVisibleThumbnails(); });

    LabelDownloadList = new QLabel(this);
    ListBoxSelected = new QListWidget(this);
    ListBoxSelected->setObjectName(QStringLiteral("ListBoxSelected"));
    ListBoxSelected->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBoxSelected->setItemDelegate(new TSelectionRowDelegate(ListBoxSelected));
    ListBoxSelected->setUniformItemSizes(true);
    ListBoxSelected->installEventFilter(this);
    connect(ListBoxSelected, &QListWidget::itemDoubleClicked, this, [this] { RemoveSelectedRows(); });

    ImagePreview = new QLabel(this);
    ImagePreview->setObjectName(QStringLiteral("ImagePreview"));
    ImagePreview->setFixedSize(ThumbSize, ThumbSize);
    ImagePreview->setScaledContents(true);
    ImagePreview->installEventFilter(this);
    // As a child of the preview label the mark lies on top of the picture, in its upper right
    // corner at x = 84.
    ImageChecking = new QLabel(ImagePreview);
    ImageChecking->setObjectName(QStringLiteral("ImageChecking"));
    ImageChecking->setGeometry(ThumbSize - MarkSize, 0, MarkSize, MarkSize);
    ImageChecking->hide();

    ButtonStartDownLoad = new QPushButton(this);
    ButtonStopDownload = new QPushButton(this);
    connect(ButtonStartDownLoad, &QPushButton::clicked, this, [this] { ButtonStartDownloadClick(); });
    connect(ButtonStopDownload, &QPushButton::clicked, this, [this] { ButtonStopDownloadClick(); });

    GroupBoxDstDir = new QGroupBox(this);
    EditDstDir = new QLineEdit(GroupBoxDstDir);
    EditDstDir->setObjectName(QStringLiteral("EditDstDir"));
    CreateDstDirButton = new QPushButton(QStringLiteral("Create"), GroupBoxDstDir);
    BrowseDstDirButton = new QPushButton(QStringLiteral("Browse..."), GroupBoxDstDir);
    connect(CreateDstDirButton, &QPushButton::clicked, this, [this] { CreateDstDirButtonClick(); });
    connect(BrowseDstDirButton, &QPushButton::clicked, this, [this] { BrowseDstDirButtonClick(); });
    auto *dst = new QHBoxLayout(GroupBoxDstDir);
    dst->addWidget(EditDstDir, 1);
    dst->addWidget(CreateDstDirButton);
    dst->addWidget(BrowseDstDirButton);

    LabelPrompt1 = new QLabel(this);
    LabelPrompt2 = new QLabel(this);
    LabelProcessTotal = new QLabel(this);
    LabelProcessCurrent = new QLabel(this);
    ProgressBarTotal = new QProgressBar(this);
    ProgressBarCurrent = new QProgressBar(this);
    for (QProgressBar *bar : {ProgressBarTotal, ProgressBarCurrent}) {
        bar->setRange(0, 100);
        bar->setTextVisible(false);
    }
    Timer = new QTimer(this);
    Timer->setInterval(1000);
    connect(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });

    auto *previewColumn = new QVBoxLayout;
    previewColumn->addWidget(LabelNodeName);
    previewColumn->addWidget(ScrollBoxPreview, 1);
    auto *listColumn = new QVBoxLayout;
    listColumn->addWidget(LabelDownloadList);
    listColumn->addWidget(ListBoxSelected, 1);
    auto *previewRow = new QHBoxLayout;
    previewRow->addWidget(ImagePreview);
    auto *prompts = new QVBoxLayout;
    prompts->addWidget(LabelPrompt1);
    prompts->addWidget(LabelPrompt2);
    previewRow->addLayout(prompts, 1);
    listColumn->addLayout(previewRow);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonStartDownLoad);
    buttons->addWidget(ButtonStopDownload);

    auto *treeColumn = new QVBoxLayout;
    treeColumn->addWidget(LabelTreeView);
    treeColumn->addWidget(TreeView, 1);
    // The tree, the preview pane and the selection list share the top row through a splitter,
    // so the user can give the tree's names more room; the tree starts with the most of it.
    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setChildrenCollapsible(false);
    // The columns were built without a parent, so setLayout gives each one to its pane and moves
    // the widgets in it there as well.
    for (QLayout *column : std::initializer_list<QLayout *>{treeColumn, previewColumn, listColumn}) {
        auto *pane = new QWidget(Splitter);
        column->setContentsMargins(0, 0, 0, 0);
        pane->setLayout(column);
        Splitter->addWidget(pane);
    }
    Splitter->setStretchFactor(0, 3);
    Splitter->setStretchFactor(1, 0);
    Splitter->setStretchFactor(2, 2);
    // The three widths are 300, 230 and 216, which add up to the dialog's 746.
    Splitter->setSizes({TreePaneWidth, 2 * ThumbSize + 30, 746 - TreePaneWidth - (2 * ThumbSize + 30)});
    // The column is as wide as its longest name; the view scrolls sideways when it is wider.
    TreeView->header()->setStretchLastSection(false);
    TreeView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->addWidget(Splitter, 0, 0, 1, 3);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(2, 2);
    grid->addWidget(LabelProcessCurrent, 1, 0, 1, 2);
    grid->addWidget(ProgressBarCurrent, 2, 0, 1, 2);
    grid->addWidget(LabelProcessTotal, 3, 0, 1, 2);
    grid->addWidget(ProgressBarTotal, 4, 0, 1, 2);
    grid->addWidget(GroupBoxDstDir, 1, 2, 3, 1);
    grid->addLayout(buttons, 4, 2);
}

void TFormDownloadElements::ApplyTexts()
{
    setWindowTitle(Caption(179, "DownLoad"));
    LabelTreeView->setText(Caption(176, ""));
    LabelDownloadList->setText(Caption(178, ""));
    ButtonStartDownLoad->setText(Caption(179, "DownLoad"));
    ButtonStopDownload->setText(Caption(180, "Stop"));
    GroupBoxDstDir->setTitle(Caption(261, "To save templates in directory"));
    LabelPrompt1->setText(Caption(263, "DoubleClick  -  select/deselect template to Download"));
    LabelPrompt2->setText(Caption(264, "Ctrl + DoubleClick  -  download preview of template"));
}

void TFormDownloadElements::MirrorProgress()
{
    LabelProcessCurrent->setText(FView.ItemLabel);
    ProgressBarCurrent->setValue(FView.ItemBar);
    LabelProcessTotal->setText(FView.SizeLabel);
    ProgressBarTotal->setValue(FView.TotalBar);
    // The timer is started just when it is idle. Starting a running QTimer begins its interval
    // anew, and progress calls that come several times a second would keep it from reaching its
    // 1000 milliseconds.
    if (FView.TimerOn && !Timer->isActive())
        Timer->start();
    else if (!FView.TimerOn && Timer->isActive())
        Timer->stop();
}

// Each tick moves the bar by one percent and it wraps after 100, so a full sweep takes a little
// over a minute and a half. The value goes into FView too, so the next MirrorProgress does not
// make the bar jump back.
void TFormDownloadElements::TimerTimer()
{
    // The server is slow to answer: the item bar keeps moving so the window looks alive.
    FView.ItemBar = FView.ItemBar >= 100 ? 0 : FView.ItemBar + 1;
    ProgressBarCurrent->setValue(FView.ItemBar);
}

// --- The tree -----------------------------------------------------------------------------

bool TFormDownloadElements::NodeExpanding(TDownloadItem *node)
{
    TQvDownloadInfo *info = node->Info();
    // During a transfer the row may open, but nothing is loaded, since the manager handles one
    // resource at a time. Nodes without a record are the failure notes of a publisher and have
    // nothing to load.
    if (FManager->IsBusy() || !info)
        return true;
    // Two or more rows mean the list is loaded, and just the pane is brought up to date. A node
    // with a single row takes the longer way below, where the loaders return at once because it
    // has a row.
    if (node->rowCount() >= 2 && info->Kind != dkPublisher) {
        if (IsCategoryKind(info))
            ShowThumbnails(node);
        return true;
    }
    // A connected publisher already has its partitions, so opening it again needs no transfer.
    if (info->Kind == dkPublisher && info->Status == u"-2")
        return true;
    EnableControls(false);
    ButtonStopDownload->show();
    bool allowed = true;
    if (info->Kind == dkPublisher) {
        // Also clears FCancel, which the end of the previous transfer left set and which would
        // stop this one at its first progress call.
        PrepareTransfer();
        // A child left by an earlier failure goes; the connection is tried again.
        for (int i = node->rowCount() - 1; i >= 0; --i)
            if (!node->ChildNode(i)->Info())
                node->removeRow(i);
        if (FManager->ConnectPublisher(*Tree, node)) {
            info->Status = QStringLiteral("-2");
        } else {
            info->Status = QStringLiteral("-1");
            // This note carries no record, and that is how the next attempt finds and removes it.
            // The false result makes the view close the publisher again.
            Tree->AddNode(node, Caption(262, "(not available)"), nullptr);
            allowed = false;
        }
        EnableControls(true);
        ButtonStopDownload->hide();
        UpdateDownloadButton();
        return allowed;
    }
    // Categories come from local files, so opening a partition needs no transfer; the partition's
    // caption names the section to read.
    if (info->Kind == dkPartition) {
        LoadCategories(node, TessaroGlobals().Param.InterfaceFolder + QStringLiteral("FrameParam.ini"), info->Path,
                       info->Caption);
    } else if (IsCategoryKind(info)) {
        LoadTemplateList(node);
    }
    EnableControls(true);
    ButtonStopDownload->hide();
    UpdateDownloadButton();
    // For a partition this empties the pane, because thumbnails are shown for categories and
    // subcategories alone.
    ShowThumbnails(node);
    return allowed;
}

// Adds one child per key=value line of a section. Lines of the section "category" become
// subcategories, those of other sections become categories, and each category is followed into its
// own Category.wiz. With basePath "a/" and key "b" the child's path is "a/b/" and its file is
// looked up under categoryDB/a/b/. A node that already has rows is left alone, so a second call
// adds no duplicates.
void TFormDownloadElements::LoadCategories(TDownloadItem *node, const QString &iniFile, const QString &basePath,
                                           const QString &section)
{
    if (node->rowCount() > 0)
        return;
    const QString file = FindFileCaseInsensitive(iniFile);
    if (file.isEmpty())
        return;
    QStringList lines;
    {
        const TIniFile ini(file);
        ini.ReadSectionValues(section, lines);
    }
    const auto wizardFile = [](const QString &path) {
        return FindFileCaseInsensitive(TessaroGlobals().Param.ProgramFolder + QStringLiteral("categoryDB/") + path +
                                       QStringLiteral("Category.wiz"));
    };
    const auto keyOf = [](const QString &line) { return line.left(line.indexOf(u'=')); };
    // A level with a single entry is not shown as a node. Its own wizard file is read instead, and
    // the subcategories found there hang directly under the current node.
    if (lines.size() == 1) {
        const QString key = keyOf(lines[0]);
        if (!AcceptRemoteName(key, section))
            return;
        const QString wizard = wizardFile(basePath + key + u'/');
        // A category stops here and stays without rows, so opening it later loads its template
        // list rather than another level of folders.
        if (!wizard.isEmpty() && node->Info()->Kind != dkCategory)
            LoadCategories(node, wizard, basePath + key + u'/', QStringLiteral("category"));
        return;
    }
    if (lines.size() < 2)
        return;
    const bool subCategories = section == u"category";
    for (const QString &line : lines) {
        const QString key = keyOf(line);
        // The key becomes a folder in both the remote path and the local lookup, so an entry whose
        // name is not accepted is left out.
        if (key.isEmpty() || !AcceptRemoteName(key, section))
            continue;
        const QString value = line.mid(line.indexOf(u'=') + 1);
        auto info = std::make_unique<TQvDownloadInfo>();
        info->Kind = subCategories ? dkSubCategory : dkCategory;
        info->Name = key;
        info->Path = basePath + key + u'/';
        // The caption ends at the first semicolon: "Doors;12" gives "Doors", and a value without
        // one is used whole.
        info->Caption = value.left(value.indexOf(u';') < 0 ? value.size() : value.indexOf(u';'));
        info->Address = node->Info()->Address;
        // Path, text and kind are copied first, because the record moves into the tree in the
        // AddNode call and info is empty afterwards.
        const QString path = info->Path;
        const QString text = info->Caption;
        const bool category = info->Kind == dkCategory;
        TDownloadItem *child = Tree->AddNode(node, text, std::move(info));
        // The mark lets the view offer the row for opening although its templates are not fetched
        // until then.
        child->SetMarkedHasChildren(true);
        // Just categories are followed further, which limits the recursion to subcategories below
        // them.
        if (category) {
            const QString wizard = wizardFile(path);
            if (!wizard.isEmpty())
                LoadCategories(child, wizard, path, QStringLiteral("category"));
        }
    }
}

void TFormDownloadElements::LoadTemplateList(TDownloadItem *node)
{
    // The end of each earlier transfer leaves FCancel set, and DownloadProgress would hand it to
    // this one as a request to stop.
    FCancel = false;
    if (node->rowCount() > 0 || FManager->IsBusy())
        return;
    TQvDownloadInfo *info = node->Info();
    // Goes in as the request path and is overwritten by Download, so it is not used again as a
    // path.
    QString path = TemplateListRequestPath(info->Path, FLangExt);
    // The list is stored in one work file per language extension, read from there and then
    // removed, so the next category starts without it.
    const QString target = WorkFolderPath() + QStringLiteral("fileslist") + FLangExt;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // While this text stands in ItemLabel, UpdateProgress returns at once, so progress calls do
    // not replace it with an item name.
    FView.ItemLabel = MessageText(101);
    FView.Changed();
    FManager->SetBaseAddress(info->Address);
    const bool ok = FManager->Download(path, target, THttpReplyKind::Text);
    QApplication::restoreOverrideCursor();
    bool added = false;
    // Both conditions count: a finished transfer without a file gives no entries and leads to the
    // placeholder below.
    if (ok && QFileInfo::exists(target)) {
        QFile file(target);
        if (file.open(QIODevice::ReadOnly)) {
            for (const TFilesListEntry &entry : ParseFilesList(file)) {
                auto child = std::make_unique<TQvDownloadInfo>();
                child->Kind = dkTemplate;
                // The list gives names without their ending. An entry "x1" in the folder "a/b/"
                // gets the name "x1.sha" and the path "a/b/x1.sha".
                child->Name = entry.Name + QStringLiteral(".sha");
                child->Path = info->Path + child->Name;
                child->Caption = entry.Caption;
                child->Size = entry.Size;
                child->PreviewSize = entry.PreviewSize;
                child->Address = info->Address;
                // Built before the record is moved, since the order in which call arguments are
                // evaluated is not fixed.
                const QString text = TemplateNodeText(*child);
                Tree->AddNode(node, text, std::move(child));
                added = true;
            }
        }
        file.close();
        QFile::remove(target);
    }
    // An empty or failed list leaves one placeholder. Unlike a publisher's failure note it has a
    // record, so a double click can explain it, and as a row it keeps the list from being
    // requested again.
    if (!added && node->rowCount() == 0) {
        auto placeholder = std::make_unique<TQvDownloadInfo>();
        placeholder->Kind = dkPlaceholder;
        placeholder->Caption = Caption(262, "(not available)");
        placeholder->Address = info->Address;
        const QString text = placeholder->Caption;
        Tree->AddNode(node, text, std::move(placeholder));
    }
    FView.ItemBar = 0;
    // Emptying the label lets UpdateProgress show item names again.
    FView.ItemLabel.clear();
    FView.Changed();
    // Opening a closed row comes back into NodeExpanding through the expanded signal. That call
    // loads nothing more, because the node now has at least one row.
    TreeView->expand(Tree->indexFromItem(node));
}

void TFormDownloadElements::ExpandAndLoad(TDownloadItem *node)
{
    const QModelIndex index = Tree->indexFromItem(node);
    // The list is loaded before the row opens, so the expanded signal finds rows and starts no
    // second load.
    if (node->rowCount() == 0 && IsCategoryKind(node->Info()))
        LoadTemplateListWithStop(node);
    TreeView->expand(index);
}

void TFormDownloadElements::LoadTemplateListWithStop(TDownloadItem *node)
{
    // As every list load: the tree's handlers rest and Stop can end a silent server's wait.
    const bool wasOn = FControlsOn;
    EnableControls(false);
    ButtonStopDownload->show();
    LoadTemplateList(node);
    // If the controls were off on entry, a caller further up is still at work and turns them on
    // itself; doing it here would open the dialog to input too early.
    if (!wasOn)
        return;
    EnableControls(true);
    ButtonStopDownload->hide();
    UpdateDownloadButton();
}

void TFormDownloadElements::TreeViewDblClick(TDownloadItem *node)
{
    TQvDownloadInfo *info = node ? node->Info() : nullptr;
    if (!info)
        return;
    // Loading and opening rows can move the view, so the scroll position is kept and put back at
    // the end.
    const int top = TreeView->verticalScrollBar()->value();
    // A category not opened yet is opened first, so that marking it marks its templates.
    if (IsCategoryKind(info) && node->rowCount() == 0)
        ExpandAndLoad(node);
    // A placeholder stands for no template, so it stays unselected and the message names its
    // category instead.
    if (info->Kind == dkPlaceholder) {
        info->Selected = false;
        const TDownloadItem *parent = node->ParentNode();
        ShowMessage(Format(MessageText(100), parent && parent->Info() ? parent->Info()->Caption : QString()));
    } else {
        info->Selected = !info->Selected;
    }
    if (info->Kind == dkTemplate || info->Kind == dkPlaceholder) {
        node->SetImage(info->Selected ? 1 : 0);
        RefreshOrRebuildThumbnails(node->ParentNode());
    } else if (IsCategoryKind(info)) {
        // The flag was flipped above, but a category holding nothing except a placeholder has
        // nothing to select, so it is set back before SelectSubtree spreads it.
        if (node->rowCount() == 1 && node->ChildNode(0)->Info() && node->ChildNode(0)->Info()->Kind == dkPlaceholder) {
            info->Selected = false;
            ShowMessage(Format(MessageText(100), info->Caption));
        }
        // Passes on the value just set, so a category selected in part follows its own flag and
        // not the state of its children.
        SelectSubtree(node, info->Selected);
        RefreshOrRebuildThumbnails(node);
    }
    AfterMarking();
    TreeView->verticalScrollBar()->setValue(top);
}

void TFormDownloadElements::AfterMarking()
{
    // The list comes first, because the download button is shown or hidden by its row count.
    RebuildSelectionList();
    UpdateDownloadButton();
    FManager->UpdateSelectionImages(*Tree);
    if (FHoverNode)
        UpdateCheckMark(FHoverNode);
}

// Gives a node's whole subtree one value and returns 1 when everything below is selected,
// otherwise 0. Subcategories are handled by recursion and report their result upwards, so one
// unselected template clears the tick of each folder between it and the starting node.
int TFormDownloadElements::SelectSubtree(TDownloadItem *node, bool value)
{
    int result = 1;
    // The tick pictures of the rows change quietly and reach the view as one range, so that
    // ticking a category of many templates is one change for the view, not one per row.
    int first = node->rowCount(), last = -1;
    for (int i = 0; i < node->rowCount(); ++i) {
        TDownloadItem *child = node->ChildNode(i);
        TQvDownloadInfo *info = child->Info();
        if (IsCategoryKind(info)) {
            // Templates not yet listed cannot be marked, so their list is fetched first. Marking a
            // category can therefore start several transfers.
            if (child->rowCount() == 0)
                ExpandAndLoad(child);
            if (SelectSubtree(child, value) == 0)
                result = 0;
            continue;
        }
        // Placeholders stay unselected whatever the value, which also keeps the tick off a
        // category that has one.
        if (info)
            info->Selected = info->Kind == dkPlaceholder ? false : value;
        // Rows 2 and 5 changing give the range 2 to 5. With no change first stays at the row count
        // and last at -1, and ImagesChanged returns without a signal.
        if (child->SetImageQuietly(info && info->Selected ? 1 : 0)) {
            first = std::min(first, i);
            last = i;
        }
        if (!info || !info->Selected)
            result = 0;
    }
    Tree->ImagesChanged(node, first, last);
    // The tick shows whether everything below is selected, while the flag keeps the value asked
    // for. They can differ when a list was unavailable, and the next double click then turns the
    // flag the other way.
    node->SetImage(result);
    if (node->Info())
        node->Info()->Selected = value;
    return result;
}

void TFormDownloadElements::TreeViewRDblClick(TDownloadItem *node)
{
    TQvDownloadInfo *info = node ? node->Info() : nullptr;
    if (!info)
        return;
    const int top = TreeView->verticalScrollBar()->value();
    FManager->SetBaseAddress(info->Address);
    if (IsCategoryKind(info)) {
        if (node->rowCount() == 0)
            ExpandAndLoad(node);
        // The old labels go before the transfers start. ShowThumbnails builds them anew once the
        // previews are in the records.
        ClearPreviewPane();
        FetchCategoryPreviews(node);
        ShowThumbnails(node);
    } else if (info->Kind == dkTemplate) {
        // Remembered beyond this call, because a double click on the large picture toggles this
        // node's template.
        FLargePreviewNode = node;
        FetchHoveredPreview();
        RefreshOrRebuildThumbnails(node->ParentNode());
    }
    RebuildSelectionList();
    TreeView->verticalScrollBar()->setValue(top);
}

void TFormDownloadElements::TreeViewMouseMove(const QPoint &position)
{
    FMousePosition = position;
    TDownloadItem *node = Tree->Node(TreeView->indexAt(position));
    // Over empty space or a failure note the last preview stays as it is.
    if (!node || !node->Info())
        return;
    // The picture is replaced just when the pointer reaches another node, while the mark below is
    // refreshed on each move.
    if (node != FHoverNode) {
        ShowPreview(ImagePreview, node->Info()->Preview);
        FHoverNode = node;
        FLargePreviewShows = !node->Info()->Preview.isNull();
    }
    UpdateCheckMark(node);
}

void TFormDownloadElements::TreeViewMouseLeave()
{
    ShowPreview(ImagePreview, QImage());
    ImageChecking->hide();
    FLargePreviewShows = false;
    // Without a hovered node, later changes of the selection leave the large picture's mark
    // hidden.
    FHoverNode = nullptr;
}

void TFormDownloadElements::UpdateCheckMark(TDownloadItem *node)
{
    const TQvDownloadInfo *info = node ? node->Info() : nullptr;
    // A mark is drawn over a preview and not over an empty square, so the node needs a picture and
    // the large preview must be showing one.
    if (!FLargePreviewShows || !info || info->Preview.isNull()) {
        ImageChecking->clear();
        ImageChecking->hide();
        return;
    }
    ImageChecking->setPixmap(QPixmap::fromImage(FMarks[info->Selected ? 1 : 0]));
    ImageChecking->show();
}

void TFormDownloadElements::ShowPreview(QLabel *label, const QImage &image)
{
    if (image.isNull())
        label->clear();
    else
        label->setPixmap(QPixmap::fromImage(image));
}

// --- Previews and thumbnails --------------------------------------------------------------

bool TFormDownloadElements::FetchPreview(TQvDownloadInfo *info)
{
    if (!info || info->Kind != dkTemplate)
        return false;
    // A preview stays in its record once fetched, so asking again costs no transfer.
    if (!info->Preview.isNull())
        return true;
    QString path = PreviewRequestPath(info->Path);
    FManager->SetBaseAddress(info->Address);
    // With an empty target name the picture stays in memory, to be collected with TakeBody. A body
    // larger than MaxPreviewBytes fails the transfer.
    if (!FManager->Download(path, QString(), THttpReplyKind::Binary, MaxPreviewBytes)) {
        UpdateProgress(-1, -1);
        // Just a lost connection is reported. A cancelled fetch, or one the server did not answer
        // with a picture, returns false without a message.
        if (FManager->Status() == THttpOutcome::ConnectionLost)
            ShowMessage(MessageText(75));
        return false;
    }
    QImage preview;
    QString error;
    // TakeBody moves the bytes out, so the manager holds no copy while the picture is decoded.
    const bool ok = DecodePreview(FManager->TakeBody(), preview, error);
    UpdateProgress(-1, -1);
    if (!ok) {
        ShowMessage(error);
        return false;
    }
    info->Preview = preview;
    return true;
}

void TFormDownloadElements::FetchHoveredPreview()
{
    TQvDownloadInfo *info = FLargePreviewNode ? FLargePreviewNode->Info() : nullptr;
    if (!info)
        return;
    // With one item there is no batch to measure, so UpdateProgress lets the total bar follow the
    // item bar while this is set.
    FSingleItem = true;
    PrepareTransfer();
    FCurrentItemName = info->Caption;
    FManager->ShowSize(info->Size);
    if (FetchPreview(info)) {
        ShowPreview(ImagePreview, info->Preview);
        // The fetched node counts as the hovered one. Later changes of its selection then reach
        // the mark on the large picture through FHoverNode.
        FHoverNode = FLargePreviewNode;
        FLargePreviewShows = true;
    }
    UpdateCheckMark(FLargePreviewNode);
    FManager->ShowSize(0);
    UpdateProgress(-1, -1);
    // Pressing Stop and finishing normally share this routine, which restores the buttons and
    // controls. It also leaves FCancel set until the next transfer clears it.
    ButtonStopDownloadClick();
    FSingleItem = false;
}

void TFormDownloadElements::FetchThumbnailPreview(int index)
{
    FThumbModifiers = Qt::NoModifier;
    // The call was queued by eventFilter, and the pane may show another node by now, so the index
    // is looked up again and may give nothing.
    TQvDownloadInfo *info = ThumbnailTemplate(index);
    if (!info)
        return;
    PrepareTransfer();
    FManager->SetBaseAddress(info->Address);
    FCurrentItemName = info->Caption;
    FSingleItem = true;
    const bool ok = FetchPreview(info);
    FSingleItem = false;
    FCurrentItemName.clear();
    // The controls come back before the result is shown, and they do so after a failed fetch too.
    ButtonStopDownloadClick();
    if (ok) {
        RefreshThumbnails(FPaneNode);
        RebuildSelectionList();
    }
}

void TFormDownloadElements::FetchCategoryPreviews(TDownloadItem *category)
{
    FCancel = false;
    // FetchPreview does not prepare the dialog itself, so its callers do; here once for the whole
    // category.
    PrepareTransfer();
    // Both sums use the preview sizes from the remote list, so the total is known before the first
    // transfer.
    qint64 total = 0, done = 0;
    for (int i = 0; i < category->rowCount(); ++i)
        if (const TQvDownloadInfo *info = category->ChildNode(i)->Info())
            total += info->PreviewSize;
    FManager->ShowSize(total);
    FView.TotalBar = 0;
    FView.Changed();
    for (int i = 0; i < category->rowCount(); ++i) {
        TQvDownloadInfo *info = category->ChildNode(i)->Info();
        if (!info)
            continue;
        FCurrentItemName = info->Caption;
        if (info->Kind == dkTemplate)
            FetchPreview(info);
        // Counted for failed and already fetched previews as well, so the remaining size reaches
        // zero at the end of the list.
        done += info->PreviewSize;
        FManager->ShowSize(total - done);
        // Stop is pressed while FetchPreview waits and processes events. The flag is therefore
        // tested after each item, and previews fetched so far are kept.
        if (FCancel) {
            FManager->ShowSize(0);
            break;
        }
        // The added 1 avoids a division by zero when no sizes are known. With total 999 and done
        // 500 the bar shows 50, and at the end it stands at 99.
        FView.TotalBar = int(std::clamp<qint64>(done * 100 / (total + 1), 0, 100));
        FView.Changed();
    }
    FManager->ShowSize(0);
    UpdateProgress(-1, -1);
    ButtonStopDownloadClick();
}

void TFormDownloadElements::ClearPreviewPane()
{
    // The labels are deleted at once and not later, so this must not run inside an event that one
    // of them is still handling.
    for (auto &[i, thumb] : FThumbnails) {
        delete thumb.Picture;
        delete thumb.Mark;
        delete thumb.Caption;
    }
    FThumbnails.clear();
    if (FPaneContent)
        FPaneContent->resize(FPaneContent->width(), 0);
}

void TFormDownloadElements::SetNodeLabel(const QString *caption)
{
    const QString base = Caption(177, "");
    LabelNodeName->setText(caption ? base + QStringLiteral(": ") + *caption : base);
}

void TFormDownloadElements::ShowThumbnails(TDownloadItem *node)
{
    ClearPreviewPane();
    // Set for a partition too, although nothing is drawn for it; MakeVisibleThumbnails tests the
    // kind again.
    FPaneNode = node;
    const TQvDownloadInfo *info = node ? node->Info() : nullptr;
    if (!IsCategoryKind(info)) {
        SetNodeLabel(nullptr);
        return;
    }
    // Two thumbnails share a row and an odd one gets a row of its own: five templates need 3 rows,
    // or 303 pixels.
    const int rows = (node->rowCount() + 1) / 2;
    FPaneContent->resize(FPaneContent->width(), rows * ThumbStep);
    MakeVisibleThumbnails();
    if (node->rowCount() > 0)
        SetNodeLabel(&info->Caption);
    else
        SetNodeLabel(nullptr);
}

// Tells whether a thumbnail row touches the visible area widened by one row. At scroll position 0
// with a height of 300, rows 0 to 3 count, since row 3 starts at 303 and row 4 at 404, past the
// limit of 401. The height is taken as at least one row, so a pane not laid out yet still gets
// thumbnails.
bool TFormDownloadElements::IsInView(int row) const
{
    const int top = ScrollBoxPreview->verticalScrollBar()->value();
    const int height = std::max(ScrollBoxPreview->viewport()->height(), ThumbStep);
    // One row of margin on either side, so scrolling shows no gap.
    return (row + 1) * ThumbStep >= top - ThumbStep && row * ThumbStep <= top + height + ThumbStep;
}

void TFormDownloadElements::MakeVisibleThumbnails()
{
    if (!FPaneNode || !IsCategoryKind(FPaneNode->Info()))
        return;
    // Thumbnails far from the view go, the ones coming into view are made.
    for (auto it = FThumbnails.begin(); it != FThumbnails.end();) {
        // Children 6 and 7 are both in row 3, so the two leave and enter the view together.
        if (!IsInView(it->first / 2)) {
            delete it->second.Picture;
            delete it->second.Mark;
            delete it->second.Caption;
            // Erasing makes the iterator invalid, so the loop continues with the one that erase
            // returns.
            it = FThumbnails.erase(it);
        } else {
            ++it;
        }
    }
    const int top = ScrollBoxPreview->verticalScrollBar()->value();
    // Starts near the view rather than at child 0, which keeps scrolling a long list quick. At
    // position 505 the top row is 5, one row of margin makes it 4, and the first child is 8.
    const int first = std::max(0, top / ThumbStep - 1) * 2;
    for (int i = first; i < FPaneNode->rowCount(); ++i) {
        // Rows follow each other downwards, so the first one outside the range ends the search.
        if (!IsInView(i / 2))
            break;
        if (!FThumbnails.count(i))
            AddThumbnail(FPaneNode->ChildNode(i), i);
    }
}

void TFormDownloadElements::AddThumbnail(TDownloadItem *child, int i)
{
    const TQvDownloadInfo *info = child ? child->Info() : nullptr;
    // Other kinds, such as a placeholder, get no labels, and their place in the grid stays empty.
    if (!info || info->Kind != dkTemplate)
        return;
    TThumbnail thumb;
    // Even children go to the left column and odd ones to the right. Child 5 lands at x = 103 and
    // y = 202, in row 2.
    const int left = (i % 2 == 0) ? 1 : 103;
    const int top = ThumbStep * (i / 2);
    thumb.Picture = new QLabel(FPaneContent);
    thumb.Picture->setObjectName(QStringLiteral("Imagef%1").arg(i));
    thumb.Picture->setGeometry(left, top, ThumbSize, ThumbSize);
    thumb.Picture->setScaledContents(true);
    thumb.Picture->setAttribute(Qt::WA_TranslucentBackground);
    ShowPreview(thumb.Picture, info->Preview);
    thumb.Mark = new QLabel(FPaneContent);
    thumb.Mark->setObjectName(QStringLiteral("ImageS%1").arg(i));
    thumb.Mark->setGeometry(left + ThumbSize - MarkSize, top, MarkSize, MarkSize);
    thumb.Mark->setPixmap(QPixmap::fromImage(FMarks[info->Selected ? 1 : 0]));
    // The mark covers a corner of the picture, so mouse events pass through it to the label that
    // has the event filter.
    thumb.Mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A caption stands in for a preview not fetched yet. It lies over the picture and takes the
    // mouse there, which is why it gets the same index and event filter.
    if (info->Preview.isNull()) {
        thumb.Caption = new QLabel(info->Caption, FPaneContent);
        thumb.Caption->setObjectName(QStringLiteral("LabelS%1").arg(i));
        thumb.Caption->setGeometry(left, top + 50, ThumbSize, 20);
        thumb.Caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        QFont font = thumb.Caption->font();
        font.setPointSize(10);
        thumb.Caption->setFont(font);
        QPalette palette = thumb.Caption->palette();
        palette.setColor(QPalette::WindowText, Navy);
        thumb.Caption->setPalette(palette);
        thumb.Caption->setProperty(IndexProperty, i);
        thumb.Caption->installEventFilter(this);
        thumb.Caption->show();
    }
    thumb.Picture->setProperty(IndexProperty, i);
    thumb.Picture->installEventFilter(this);
    thumb.Picture->show();
    thumb.Mark->show();
    // Lifted above the picture and the caption, whichever was created later.
    thumb.Mark->raise();
    FThumbnails[i] = thumb;
}

void TFormDownloadElements::RefreshThumbnails(TDownloadItem *category)
{
    // Labels exist for the node in the pane alone, so a call for another node, or for none, has
    // nothing to refresh.
    if (!category || category != FPaneNode)
        return;
    // Only the thumbnails that exist (those in view) are looked at, not every row.
    for (auto &[k, thumb] : FThumbnails) {
        if (k >= category->rowCount())
            break;
        const TQvDownloadInfo *info = category->ChildNode(k)->Info();
        if (!info || info->Kind != dkTemplate)
            continue;
        thumb.Mark->setPixmap(QPixmap::fromImage(FMarks[info->Selected ? 1 : 0]));
        if (!info->Preview.isNull()) {
            ShowPreview(thumb.Picture, info->Preview);
            // The caption is hidden once a picture has arrived and is deleted later together with
            // its thumbnail.
            if (thumb.Caption) {
                thumb.Caption->setEnabled(false);
                thumb.Caption->hide();
            }
        }
    }
}

void TFormDownloadElements::RefreshOrRebuildThumbnails(TDownloadItem *parent)
{
    if (!parent)
        return;
    // When the pane already shows this node its labels are updated in place, which keeps the
    // scroll position. Otherwise the pane switches to the node.
    if (parent == FPaneNode)
        RefreshThumbnails(parent);
    else
        ShowThumbnails(parent);
}

QLabel *TFormDownloadElements::ThumbnailPicture(int i) const
{
    auto it = FThumbnails.find(i);
    return it == FThumbnails.end() ? nullptr : it->second.Picture;
}

QLabel *TFormDownloadElements::ThumbnailMark(int i) const
{
    auto it = FThumbnails.find(i);
    return it == FThumbnails.end() ? nullptr : it->second.Mark;
}

QLabel *TFormDownloadElements::ThumbnailCaption(int i) const
{
    auto it = FThumbnails.find(i);
    return it == FThumbnails.end() ? nullptr : it->second.Caption;
}

TQvDownloadInfo *TFormDownloadElements::ThumbnailTemplate(int index) const
{
    // The index can come from a queued double click, so it is tested against the rows the pane's
    // node has now.
    if (!FPaneNode || index < 0 || index >= FPaneNode->rowCount())
        return nullptr;
    TQvDownloadInfo *info = FPaneNode->ChildNode(index)->Info();
    return info && info->Kind == dkTemplate ? info : nullptr;
}

void TFormDownloadElements::ImageInSBDblClick(int index, Qt::KeyboardModifiers pressModifiers)
{
    // Uses the keys held at the mouse press: with Ctrl the preview is fetched, without it the
    // selection changes.
    if (pressModifiers & Qt::ControlModifier)
        FetchThumbnailPreview(index);
    else
        SelectMouseUp(index);
}

void TFormDownloadElements::ToggleTemplate(TQvDownloadInfo *info)
{
    info->Selected = !info->Selected;
    // Callers know just the record, so the tree node whose tick must change is looked up from it.
    if (TDownloadItem *node = FManager->FindNode(*Tree, info))
        node->SetImage(info->Selected ? 1 : 0);
    FManager->UpdateSelectionImages(*Tree);
    UpdateCheckMark(FHoverNode);
    RefreshThumbnails(FPaneNode);
    // Before the button update, which reads the number of rows.
    RebuildSelectionList();
    UpdateDownloadButton();
}

void TFormDownloadElements::SelectMouseUp(int index)
{
    if (TQvDownloadInfo *info = ThumbnailTemplate(index))
        ToggleTemplate(info);
}

// --- The selection list -------------------------------------------------------------------

void TFormDownloadElements::RebuildSelectionList()
{
    ListBoxSelected->clear();
    Tree->ForEachNode([this](TDownloadItem *node) {
        const TQvDownloadInfo *info = node->Info();
        if (info && info->Kind == dkTemplate && info->Selected) {
            // The delegate takes this text apart at the equals sign to draw caption and size.
            auto *row = new QListWidgetItem(info->Caption + u'=' + QString::number(info->Size));
            // The row keeps a plain pointer to the record its tree node owns. It is valid while
            // the node exists, so the list has to be rebuilt before selected nodes are removed.
            row->setData(Qt::UserRole, QVariant::fromValue(quintptr(info)));
            ListBoxSelected->addItem(row);
        }
        return true;
    });
    // Kept so that RemoveFetchedTemplate can subtract one template during a batch instead of
    // walking the tree again.
    FSelectionTotal = SelectionTotal();
    FManager->ShowSize(FSelectionTotal);
}

qint64 TFormDownloadElements::SelectionTotal() const
{
    qint64 total = 0;
    Tree->ForEachNode([&](TDownloadItem *node) {
        const TQvDownloadInfo *info = node->Info();
        // Each size is rounded before it is added, so taking off one template's rounded size later
        // leaves exactly the sum of the others.
        if (info && info->Kind == dkTemplate && info->Selected)
            total += RoundedThousands(info->Size) * 1000;
        return true;
    });
    return total;
}

TQvDownloadInfo *TFormDownloadElements::RowTemplate(int row) const
{
    const QListWidgetItem *item = ListBoxSelected->item(row);
    return item ? reinterpret_cast<TQvDownloadInfo *>(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

void TFormDownloadElements::RemoveSelectedRows()
{
    for (int row = 0; row < ListBoxSelected->count(); ++row) {
        if (!ListBoxSelected->item(row)->isSelected())
            continue;
        // Just the records change inside the loop. The rows stay until RebuildSelectionList, so
        // the row numbers remain valid.
        if (TQvDownloadInfo *info = RowTemplate(row)) {
            info->Selected = false;
            if (TDownloadItem *node = FManager->FindNode(*Tree, info))
                node->SetImage(0);
        }
    }
    RebuildSelectionList();
    UpdateCheckMark(FHoverNode);
    RefreshThumbnails(FPaneNode);
    FManager->UpdateSelectionImages(*Tree);
    UpdateDownloadButton();
}

void TFormDownloadElements::WidenTreeForNames()
{
    // The tree takes the width its shown names need from the selection list, which keeps a
    // width of its own; the user can move the splitter either way.
    constexpr int ListKeeps = 160;
    QList<int> sizes = Splitter->sizes();
    if (sizes.size() != 3)
        return;
    // QTreeView makes sizeHintForColumn protected while its base class has it public, hence the
    // cast. Frame and scroll bar are added because they take width from the names.
    const int needed = static_cast<const QAbstractItemView *>(TreeView)->sizeHintForColumn(0) + 2 * TreeView->frameWidth() +
                       TreeView->verticalScrollBar()->sizeHint().width();
    // The tree grows by what it lacks, but takes no more than leaves the list 160 pixels. From
    // 300, 230 and 216 with 400 needed, it gets 56 of the missing 100. A result of zero or less
    // changes nothing, so the tree is not narrowed here.
    const int grow = std::min(needed - sizes[0], sizes[2] - ListKeeps);
    if (grow <= 0)
        return;
    sizes[0] += grow;
    sizes[2] -= grow;
    Splitter->setSizes(sizes);
}

void TFormDownloadElements::RemoveFetchedTemplate(TQvDownloadInfo *info)
{
    // The fetched template leaves the selection: its own row (rows of templates that failed
    // earlier in the batch stay where they are, so the search from the top is short) and its
    // tick. The folders' ticks follow once the batch ends; nothing here walks the tree.
    info->Selected = false;
    if (TDownloadItem *node = FManager->FindNode(*Tree, info))
        node->SetImage(0);
    for (int row = 0; row < ListBoxSelected->count(); ++row)
        if (RowTemplate(row) == info) {
            // takeItem hands the row to the caller, who must delete it. The loop ends here, since
            // a template has one row and those below have moved up.
            delete ListBoxSelected->takeItem(row);
            // Uses the same rounding as SelectionTotal; with the exact size the remainder would
            // drift away from the sum of the rows left.
            FSelectionTotal -= RoundedThousands(info->Size) * 1000;
            break;
        }
    FManager->ShowSize(FSelectionTotal);
    UpdateCheckMark(FHoverNode);
    RefreshThumbnails(FPaneNode);
    UpdateDownloadButton();
}

void TFormDownloadElements::UpdateDownloadButton() { ButtonStartDownLoad->setVisible(ListBoxSelected->count() > 0); }

// --- Transfer control ---------------------------------------------------------------------

void TFormDownloadElements::PrepareTransfer()
{
    // Done by callers before a transfer starts; ButtonStopDownloadClick is the counterpart that
    // undoes it.
    UpdateProgress(-1, -1);
    ButtonStartDownLoad->hide();
    ButtonStopDownload->show();
    EnableControls(false);
    FCancel = false;
}

void TFormDownloadElements::EnableControls(bool on)
{
    // The state is a plain switch and not a counter: one call with true ends any number of calls
    // with false. Nested work has to look at FControlsOn first, as LoadTemplateListWithStop does.
    if (FControlsOn == on)
        return;
    FControlsOn = on;
    ScrollBoxPreview->setEnabled(on);
    ListBoxSelected->setEnabled(on);
    // The tree view itself stays enabled, so it can be scrolled during a transfer; this flag makes
    // its click handlers do nothing.
    FHandlersAttached = on;
}

void TFormDownloadElements::ButtonStopDownloadClick()
{
    ButtonStopDownload->hide();
    UpdateDownloadButton();
    // When the user presses Stop this runs inside the wait of a Download call, which then returns
    // as failed to the method that started it.
    FManager->Cancel();
    UpdateProgress(-1, -1);
    EnableControls(true);
    // Stays set after the transfer, so a loop over several items stops too. The next transfer must
    // clear it before it begins.
    FCancel = true;
}

void TFormDownloadElements::DownloadProgress(qint64 total, qint64 done, bool timerOn, bool &cancel)
{
    UpdateProgress(total, done);
    // This is how Stop reaches a running transfer: the manager reads the answer after each
    // progress call.
    cancel = FCancel;
    FView.TimerOn = timerOn;
    FView.Changed();
}

void TFormDownloadElements::UpdateProgress(qint64 total, qint64 done)
{
    // During the wait for a list its own text stays in place. The test for an empty label matters
    // when the message text is itself empty, as two empty strings would compare equal and block
    // all progress.
    if (!FView.ItemLabel.isEmpty() && FView.ItemLabel == MessageText(101))
        return;
    FManager->ShowProgress(FCurrentItemName, total, done);
    // In a batch the loops work out the total bar from bytes, so it copies the item bar for single
    // items alone.
    if (FSingleItem) {
        FView.TotalBar = FView.ItemBar;
        FView.Changed();
    }
}

// --- Destination, batch and report -------------------------------------------------------

QString TFormDownloadElements::Destination() const
{
    const QString text = EditDstDir->text();
    // A relative entry counts from the current directory: "out" typed while in "/home" gives
    // "/home/out/".
    return IncludeTrailingSlash(text.startsWith(u'/') ? text : QDir::currentPath() + u'/' + text);
}

bool TFormDownloadElements::CheckDestination()
{
    if (EditDstDir->text().trimmed().isEmpty()) {
        ShowMessage(MessageText(94));
        // The focus returns to the field that needs correcting, here and after a failed folder
        // check.
        EditDstDir->setFocus();
        return false;
    }
    const bool ok = EnsureFolderExists(EditDstDir->text(), MessageText(95) + u'\n' + MessageText(96), MessageText(97));
    if (!ok)
        EditDstDir->setFocus();
    return ok;
}

void TFormDownloadElements::CreateDstDirButtonClick()
{
    if (!EditDstDir->text().trimmed().isEmpty())
        EnsureFolderExists(EditDstDir->text(), MessageText(95) + u'\n' + MessageText(96), MessageText(97));
}

void TFormDownloadElements::BrowseDstDirButtonClick()
{
    const QString folder = DialogService().ChooseFolder(QStringLiteral("Select Directory"), EditDstDir->text());
    if (!folder.isEmpty())
        EditDstDir->setText(folder);
}

void TFormDownloadElements::ButtonStartDownloadClick()
{
    // Nothing has been switched off yet, so a rejected folder leaves the dialog as it was.
    if (!CheckDestination())
        return;
    ButtonStartDownLoad->hide();
    ButtonStopDownload->show();
    UpdateProgress(-1, -1);
    EnableControls(false);
    FCancel = false;
    DownloadSelected();
    UpdateProgress(-1, -1);
    EnableControls(true);
    // Rebuilt after a batch that ended early as well; what is still selected remains in the list
    // for another try.
    RebuildSelectionList();
    // RemoveFetchedTemplate clears just the template's own tick, so the folders catch up here in
    // one pass.
    FManager->UpdateSelectionImages(*Tree);
    Tree->ForEachNode([](TDownloadItem *node) {
        TQvDownloadInfo *info = node->Info();
        // Fetched templates have lost their selection by now, so this counts a batch for those
        // that failed or were not reached.
        if (info && info->Kind == dkTemplate && info->Selected)
            ++info->FailedBatches;
        return true;
    });
    TreeView->viewport()->update();
    ButtonStopDownloadClick();
}

bool TFormDownloadElements::DownloadSelected()
{
    qint64 done = 0;
    // Taken before the loop, because each fetched template leaves the selection and would make the
    // total shrink.
    const qint64 total = SelectionTotal();
    const QString folder = Destination();
    // The loop runs over a list collected beforehand, so clearing selections on the way does not
    // disturb it.
    for (TQvDownloadInfo *info : FManager->CollectSelected(*Tree)) {
        if (info->Kind != dkTemplate)
            continue;
        FManager->SetBaseAddress(info->Address);
        FCurrentItemName = info->Caption + u'(' + info->Name + u')';
        QDir().mkpath(folder);
        // The name was checked when the list was read; the package still lands in the folder
        // itself or nowhere.
        const QString target = folder + info->Name;
        // Both sides are cleaned because the folder ends in a slash and absolutePath does not.
        // With folder "/t/" the name "x.sha" gives "/t" on both sides, while "a/x.sha" would give
        // "/t/a" and is passed over.
        if (!IsPlainRemoteName(info->Name) || QDir::cleanPath(QFileInfo(target).absolutePath()) != QDir::cleanPath(folder))
            continue;
        if (FCancel || FClosing)
            return false;
        QString path = PackageRequestPath(info->Path);
        // A template that fails for another reason than a lost connection stays selected, and the
        // batch goes on with the next one.
        if (FManager->Download(path, target, THttpReplyKind::Binary))
            RemoveFetchedTemplate(info);
        // A lost connection ends the batch, as each further template could wait for the full stall
        // timeout again.
        if (FManager->Status() == THttpOutcome::ConnectionLost) {
            ShowMessage(MessageText(75));
            return false;
        }
        // Stop and closing take effect while Download waits, so both flags are tested again before
        // the progress is updated.
        if (FCancel || FClosing)
            return false;
        done += info->Size;
        // The total is made of rounded sizes and done of exact ones, so their ratio can pass 100
        // and is limited.
        FView.TotalBar = int(std::clamp<qint64>(done * 100 / (total + 1), 0, 100));
        FView.Changed();
    }
    // The report goes out once per dialog, after the first batch that runs to its end. A stopped
    // or disconnected batch returns earlier.
    if (!FReportSent) {
        const QString base = FManager->BaseAddress();
        // No slash is appended, since this address ends in its query text and the report path
        // continues it. The previous base address is put back afterwards.
        FManager->SetBaseAddress(FReportAddress, false);
        const QString key = TessaroGlobals().Param.RegistryKey.isEmpty()
                                ? QStringLiteral("\\Software\\Zelvarine\\tessaro lumendrax\\")
                                : TessaroGlobals().Param.RegistryKey;
        QString path = ReportRequestPath(SettingsStore().ReadString(key, QStringLiteral("UserId")),
                                         SettingsStore().ReadString(key, QStringLiteral("UserName")),
                                         QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
        FManager->Download(path, QString(), THttpReplyKind::Text);
        FManager->SetBaseAddress(base);
        // Set whatever the transfer gave, so a report that failed is not repeated and does not
        // hold up the next batch.
        FReportSent = true;
    }
    ShowMessage(MessageText(98) + u'\n' + EditDstDir->text() + u'\n' + MessageText(99));
    return true;
}

// --- Events -------------------------------------------------------------------------------

bool TFormDownloadElements::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TreeView->viewport()) {
        switch (event->type()) {
        case QEvent::MouseMove:
            TreeViewMouseMove(static_cast<QMouseEvent *>(event)->position().toPoint());
            break;
        case QEvent::Leave:
            TreeViewMouseLeave();
            break;
        case QEvent::MouseButtonPress:
            // The keys held at the press are kept, because the double-click event that follows
            // decides by them.
            FTreeModifiers = static_cast<QMouseEvent *>(event)->modifiers();
            break;
        case QEvent::MouseButtonDblClick: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            TDownloadItem *node = Tree->Node(TreeView->indexAt(mouse->position().toPoint()));
            // Returning true swallows the double click, so the view does not act on it during a
            // transfer either.
            if (!FHandlersAttached || !node)
                return true;
            // The right button and Ctrl with the left button mean the same: fetch previews instead
            // of changing the selection.
            const bool right = mouse->button() == Qt::RightButton || (FTreeModifiers & Qt::ControlModifier);
            if (right)
                TreeViewRDblClick(node);
            else
                TreeViewDblClick(node);
            return true;
        }
        default:
            break;
        }
        return false;
    }
    if (watched == ListBoxSelected && event->type() == QEvent::KeyRelease) {
        // A disabled list may still be the watched object, so its state is tested to keep rows in
        // place during a transfer.
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete && ListBoxSelected->isEnabled())
            RemoveSelectedRows();
        return false;
    }
    if (watched == ImagePreview && event->type() == QEvent::MouseButtonDblClick) {
        // Works on the template whose preview was last requested from the tree, which need not be
        // the one the pointer passed over last.
        if (FLargePreviewNode && FLargePreviewNode->Info() && FLargePreviewNode->Info()->Kind == dkTemplate)
            ToggleTemplate(FLargePreviewNode->Info());
        return true;
    }
    // Just thumbnail pictures and captions carry this property; for other objects it is invalid
    // and the event goes to the base class.
    const QVariant index = watched->property(IndexProperty);
    if (index.isValid()) {
        if (event->type() == QEvent::MouseButtonPress) {
            FThumbModifiers = static_cast<QMouseEvent *>(event)->modifiers();
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const int i = index.toInt();
            // Copied now, since a further press may change the member before the queued call runs.
            // That call has the dialog as its context, so Qt drops it if the dialog is destroyed
            // first.
            const Qt::KeyboardModifiers modifiers = FThumbModifiers;
            // The handlers may rebuild the pane and so delete the control that got the event.
            QTimer::singleShot(0, this, [this, i, modifiers, right = mouse->button() == Qt::RightButton] {
                if (right)
                    FetchThumbnailPreview(i);
                else
                    ImageInSBDblClick(i, modifiers);
            });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormDownloadElements::closeEvent(QCloseEvent *event)
{
    // Closing ends a running transfer as failed and stops a batch.
    FClosing = true;
    // Both flags are set before the transfer is ended, so the batch loop finds them as soon as its
    // Download call returns and starts no further item.
    FCancel = true;
    FManager->CloseHandles();
    QDialog::closeEvent(event);
}

// Escape reaches a QDialog here without a close event, so the same steps are needed. Closing the
// window can run both handlers, and repeating the steps changes nothing.
void TFormDownloadElements::reject()
{
    FClosing = true;
    FCancel = true;
    FManager->CloseHandles();
    QDialog::reject();
}
