/*
 * Builds the editor's main window around a single open document and ties the shared context, the
 * command table and the command runner to it. Under a host, OpenForEditing starts an edit cycle by
 * noting the file and its digest, and hiding the window ends the cycle: FormHide compares the
 * digest, drops the document and tells the host whether the file changed. Minimising and printing
 * hide things as well but must not end the cycle, so both are told apart from a real hide.
 * Callbacks without an object pointer find the window through GFormMain.
 */
#include "imageeditor/app/FormMain.h"
#include "imageeditor/app/ColorDialogs.h"
#include "imageeditor/app/FilterOthersDialog.h"
#include "imageeditor/app/ImageSizeDialog.h"
#include "imageeditor/core/filters/MatrixFilters.h"

#include "imageeditor/app/EditorCommands.h"
#include "imageeditor/app/EditorServices.h"
#include "imageeditor/app/EditorMenuStyle.h"
#include "imageeditor/app/FilterDialogs.h"
#include "imageeditor/app/FormNavigator.h"
#include "imageeditor/app/TextFormParam.h"
#include "imageeditor/app/ImageDocument.h"
#include "imageeditor/app/PluginState.h"
#include "imageeditor/app/ToolOptionBars.h"
#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/CoreTypes.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/FilterDialogService.h"
#include "imageeditor/core/LayeredSave.h"
#include "imageeditor/core/tools/CropObject.h"
#include "imageeditor/core/tools/FreeTransformObject.h"
#include "platform/imaging/LBitmap.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Paths.h"
#include "platform/rt/WorkFolder.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCryptographicHash>
#include <QMimeData>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QUrl>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

// Pairs the number a cursor is asked for with the name of its picture in the Cursors folder. The
// bound is written out, so a new entry also needs a larger bound here, and a bound larger than the
// list would leave entries without a name for LoadCursors.
const TCursorEntry EditorCursors[66] = {
    {99, "PEN"},            {101, "BRUSH"},         {102, "ERASER"},        {103, "PIPETTE"},
    {104, "MODIFY"},        {105, "EYE"},           {107, "EYELNS"},        {108, "HANDFLAT"},
    {109, "HANDGRAB"},      {110, "HANDPOINT"},     {111, "HANDFLATALL"},   {112, "HANDGRABALL"},
    {113, "ROTATE"},        {114, "LASSO"},         {115, "LASSOADD"},      {116, "LASSOSUB"},
    {117, "LASSOINT"},      {118, "POLYLASSO"},     {119, "POLYLASSOADD"},  {120, "POLYLASSOSUB"},
    {121, "POLYLASSOINT"},  {122, "POLYLASSOFIRST"}, {123, "SEL"},          {124, "SELADD"},
    {125, "SELSUB"},        {126, "SELINT"},        {127, "SELMOVE"},       {128, "MagicWand"},
    {129, "MagicWandADD"},  {130, "MagicWandSUB"},  {131, "MagicWandINT"},  {132, "ZOOMIN"},
    {133, "ZOOMOUT"},       {134, "GOO"},           {135, "MAGICERASER"},   {136, "MOVE"},
    {137, "MOVEDUP"},       {138, "MOVESCI"},       {139, "ADDTEXT"},       {140, "SELTEXT"},
    {142, "GRIDMASKALL"},   {143, "GRIDUNMASKALL"}, {144, "NOOPERATION"},   {145, "REDEYE"},
    {146, "CROP"},          {147, "NHAND"},         {148, "NHANDDRAG"},     {149, "NHANDPOINT"},
    {150, "MAGICFILL"},
    // The transformation handles' (free transform, crop).
    {313, "HANDLEMOVE"},    {294, "HANDLEPIVOT"},   {381, "RESIZENS"},      {382, "RESIZEWE"},
    {383, "RESIZENWSE"},    {384, "RESIZENESW"},    {385, "SKEWVERTICAL"},  {386, "SKEWHORIZONTAL"},
    {391, "ROTATERIGHT"},   {392, "ROTATEBELOWRIGHT"}, {393, "ROTATEBELOW"}, {394, "ROTATEBELOWLEFT"},
    {395, "ROTATELEFT"},    {396, "ROTATEABOVELEFT"}, {397, "ROTATEABOVE"}, {398, "ROTATEABOVERIGHT"},
    {333, "PIVOTMARK"},
};

// The progress panel of the status bar: the running action's caption centred, and the part of
// the panel that the progress has reached in black with the caption in white over it.
class TStatusProgressPanel : public QWidget {
public:
    TStatusProgressPanel(TFormMain *Owner, QWidget *Parent) : QWidget(Parent), FOwner(Owner) {}
    // A plain field: setting it repaints nothing, so UpdateStatusBar calls update() afterwards.
    QString Text;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter P(this);
        const QRect R = rect();
        P.fillRect(R, palette().color(QPalette::Button));
        P.setPen(Qt::black);
        P.drawText(R, Qt::AlignCenter, Text);
        // The reached part in pixels: a panel 120 wide at 40 percent gives 48. At 0 the black text
        // drawn above is all there is.
        const int Done = R.width() * FOwner->Progress() / 100;
        if (Done <= 0)
            return;
        const QRect Part(R.left(), R.top(), Done, R.height());
        P.fillRect(Part, Qt::black);
        // The caption is drawn a second time at the very same place, clipped to the reached part,
        // so a letter on the border is white on its left and black on its right.
        P.setClipRect(Part);
        P.setPen(Qt::white);
        P.drawText(R, Qt::AlignCenter, Text);
    }

private:
    TFormMain *FOwner;
};

namespace {

TFormMain *GFormMain = nullptr;   // the one main window, reached by the status and print callbacks

QString IncludeSlash(const QString &Folder) { return IncludeTrailingSlash(Folder); }


// The SHA-256 of a file's contents, read in pieces; empty when it cannot be read.
QByteArray ContentDigest(const QString &FileName)
{
    QFile File(FileName);
    QCryptographicHash Hash(QCryptographicHash::Sha256);
    // An empty result means failure alone: a file of zero length still has a digest of 32 bytes.
    if (!File.open(QIODevice::ReadOnly) || !Hash.addData(&File))
        return QByteArray();
    return Hash.result();
}

// The underlay textures and gradient maps the filters and colour commands choose from; only
// the entry lists are kept, the dialogs read their thumbnails again.
void LoadPictureLists(const QString &PluginFolder)
{
    // These lists are global and outlive a window, so they are emptied before being read for this
    // one.
    CoreGlobals().UnderlayList.clear();
    CoreGlobals().GradientMapList.clear();
    LoadShpImageList(nullptr, CoreGlobals().UnderlayList, PluginFolder + QStringLiteral("Textures/Underlays.shp"));
    LoadShpImageList(nullptr, CoreGlobals().GradientMapList, PluginFolder + QStringLiteral("Gradients/GradientMaps.shp"));
}

} // namespace

TFormMain::TFormMain(TMode Mode, QWidget *Parent) : QMainWindow(Parent), FMode(Mode)
{
    FormCreate();
}

TFormMain::~TFormMain()
{
    // The filter dialogs were registered over this window.
    ClearFilterDialogs();
    // This dialog was registered with a pointer to this window in FormCreate, so its entry has to
    // go before the window does.
    UnregisterTextParamDialog(QStringLiteral("TFormTextParam"));
    FormDestroy();
}

// The order of the steps matters. ReadFolders sets the paths the lists are loaded from, the
// context must exist before the runner and the commands that refer to it, CreateActions must come
// before the bars that draw on the menus and FCommands, and ApplyMenuStyle needs the finished
// bars.
void TFormMain::FormCreate()
{
    GFormMain = this;
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Image Editor"));
    PluginState().TitleFromFile = false;
    FHostCallBack = nullptr;
    FMinimized = false;
    ReadFolders();
    LoadPictureLists(FPluginFolder);
    LoadMatrixFilters(FPluginFolder + QStringLiteral("Filters/"), UserMatrixFilters());
    FContext = std::make_unique<TConnectorObject>();
    FContext->DialogLeft = DefaultDialogLeft;
    FContext->DialogTop = DefaultDialogTop;
    FContext->ForeColor = 0x00FFFFFF;
    FContext->BackColor = 0x00000000;
    RegisterCoreActionClasses();
    // The settings are looked up when a dialog opens, not now: FCommands is made further down in
    // CreateActions, and until then the lambda gives null.
    const TFilterDialogHost DialogHost{this, [this] { return FCommands ? FCommands->Settings().Ini() : nullptr; },
                                       [this](QWidget *W) { PlaceDialog(W); }, [this](QWidget *W) { RememberDialogPos(W); }};
    RegisterFilterDialogs(DialogHost);
    RegisterColorDialogs(DialogHost);
    RegisterTextFormParam(this, DialogHost.Ini);
    RegisterImageSizeDialog(DialogHost);
    RegisterFilterOthersDialog(DialogHost, [this] { return FPluginFolder + QStringLiteral("Filters/filters.txt"); });
    FRunner = std::make_unique<TCommandRunner>(*FContext, *this);
    FRunner->CreateMouseTools();
    BuildBrushMap(BrushMap);
    CreateActions();
    BuildMainMenuBar();
    BuildCommandBar();
    BuildLayerBar();
    BuildToolPanel();
    BuildStatusBar();
    ApplyMenuStyle();
    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    ClientArea->setLayout(new QVBoxLayout);
    ClientArea->layout()->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(ClientArea);
    // An empty name means that ReadFolders was refused a work folder.
    if (!FTempFolder.isEmpty())
        EnsureTempFolder(FTempFolder);
    SetFixedShortcuts();
    LoadCursors();
    CreateNavigator();
    FServices = std::make_unique<TEditorServices>(*FContext, *this, this, &TFormMain::LeadStatusCallback, this,
                                                  [this] { ApplyChanges(); });
    setAcceptDrops(true);
    // Looks at the pointer ten times a second, since the tool outlines must go when it rests over
    // a bar (see Timer1Tick).
    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState State) {
        if (State == Qt::ApplicationActive)
            ApplicationEventsActivate();
    });
    Timer1->start();
    TimerCallBack = new QTimer(this);
    TimerCallBack->setInterval(100);
    // Fires once per start; PrintPluginDone starts it to close the print plug-in a moment later.
    TimerCallBack->setSingleShot(true);
    connect(TimerCallBack, &QTimer::timeout, this, [this] { TimerCallBackTimer(); });
    UpdateActionStates();
    setWindowState(Qt::WindowMaximized);
}

void TFormMain::CreateNavigator()
{
    // Deleted by hand in FormDestroy. The connection below names the navigator as its context
    // object, so Qt drops it at that moment and the lambda cannot run on a deleted window.
    FNavigator = new TFormNavigator(*this);
    FormNavigator = FNavigator;
    // Its buttons take the enabling of the zoom actions; without a document its picture is
    // the button face.
    connect(FCommands.get(), &TEditorCommands::StatesUpdated, FNavigator, [this] {
        FNavigator->SetZoomButtons(FCommands->IsActionEnabled(QStringLiteral("ActionZoomIn")),
                                   FCommands->IsActionEnabled(QStringLiteral("ActionZoomOut")));
        if (!DocumentWindow() && FNavigator->isVisible())
            FNavigator->ClearOverview();
    });
}

void TFormMain::ReadFolders()
{
    // The plug-in's folder; a window made without the plug-in (tests, the devtool) takes the
    // plug-in folder of the program folder its libraries lie in.
    FModuleFileName = PluginState().ModuleFolder;
    // The address of a function in this code tells which library holds it. A library in
    // /opt/app/lib/ leads to /opt/app/Plugins/PluginEditImage/. cleanPath drops a closing slash,
    // so one is added: the names of files and folders are simply appended to this path.
    if (FModuleFileName.isEmpty())
        FModuleFileName = QDir::cleanPath(ModuleFolderOf(reinterpret_cast<const void *>(&TFormMain::LeadStatusCallback)) +
                                          QStringLiteral("../Plugins/PluginEditImage")) + u'/';
    FPluginFolder = FModuleFileName;
    const QString Host = PluginState().GlobInfo.HostFolder();
    // Without a host the help folder stays empty instead of turning into the relative path
    // "help/".
    FHelpFolder = Host.isEmpty() ? QString() : IncludeSlash(Host) + QStringLiteral("help/");
    // Temporary files of the editor live in the user's private work folder, not below the
    // program folder, which other users share and may not be writable.
    try {
        FTempFolder = PrivateWorkFolder() + QStringLiteral("GravelinTemp/");
    } catch (const EWorkFolderError &) {
        FTempFolder.clear();   // a refused work folder: nothing temporary is written
    }
    CoreGlobals().PluginFolder = FPluginFolder;
    CoreGlobals().TempFolder = FTempFolder;
    const QString Icon = FPluginFolder + QStringLiteral("icon.ico");
    if (QFileInfo::exists(Icon))
        setWindowIcon(QIcon(Icon));
}

// The action becomes a direct child of the window and carries Name as its object name, which is
// how Action() finds it again. An unknown menu name is no error: the action then just has no menu.
QAction *TFormMain::AddAction(const QString &Name, const QString &Caption, const QString &MenuName)
{
    auto *A = new QAction(Caption, this);
    A->setObjectName(Name);
    if (QMenu *M = Menu(MenuName))
        M->addAction(A);
    return A;
}

// The settings file and every action of the action table with its menus.
void TFormMain::CreateActions()
{
    // These names are the keys of FMenus, and BuildMainMenuBar looks the menus up with the same
    // words, so the two lists must stay alike; a name missing here would give a button without a
    // menu.
    for (const char *Name : {"File", "Edit", "Image", "Layer", "Select", "Filter", "View", "Window", "Help"}) {
        auto *M = new QMenu(QString::fromLatin1(Name), this);
        FMenus.insert(QString::fromLatin1(Name), M);
    }
    FCommands = std::make_unique<TEditorCommands>(*this, *FContext);
    FCommands->LoadSettings(FPluginFolder);
    FCommands->CreateActions(FMenus);
    // Comes after LoadSettings because the translated title is read from those settings, with the
    // present title as the fallback.
    setWindowTitle(FCommands->Settings().Term(windowTitle(), QStringLiteral("Caption")));
}

// The bar of nine menu buttons at the top.
void TFormMain::BuildMainMenuBar()
{
    ToolBarMainMenu = new QToolBar(QStringLiteral("ToolBarMainMenu"), this);
    ToolBarMainMenu->setObjectName(QStringLiteral("ToolBarMainMenu"));
    ToolBarMainMenu->setMovable(false);
    QFont Font(QStringLiteral("Arial"));
    Font.setBold(true);
    ToolBarMainMenu->setFont(Font);
    ToolBarMainMenu->setStyleSheet(QStringLiteral("QToolBar { background: white; } QToolButton { color: rgb(1,133,197); }"));
    for (const char *Name : {"File", "Edit", "Image", "Layer", "Select", "Filter", "View", "Window", "Help"}) {
        auto *B = new QToolButton(ToolBarMainMenu);
        B->setObjectName(QString::fromLatin1(Name) + QStringLiteral("Button"));
        B->setText(QString::fromLatin1(Name));
        B->setMenu(Menu(QString::fromLatin1(Name)));
        B->setPopupMode(QToolButton::InstantPopup);
        B->setAutoRaise(true);
        // In a QToolBar a widget is shown and hidden through the action that addWidget returns,
        // not through the widget itself, so both are handed over.
        FCommands->BindMenuButton(B, ToolBarMainMenu->addWidget(B), QString::fromLatin1(Name));
    }
    addToolBar(Qt::TopToolBarArea, ToolBarMainMenu);
    addToolBarBreak();
    // Left empty here; BuildToolPanel has it filled with the option bars, so this method must run
    // before that one.
    PanelTools = new QWidget(this);
    PanelTools->setObjectName(QStringLiteral("PanelTools"));
    PanelTools->setLayout(new QHBoxLayout);
    PanelTools->layout()->setContentsMargins(0, 0, 0, 0);
    auto *ToolsBar = new QToolBar(QStringLiteral("PanelTools"), this);
    ToolsBar->setMovable(false);
    ToolsBar->addWidget(PanelTools);
    addToolBar(Qt::TopToolBarArea, ToolsBar);
    addToolBarBreak();
}

// The command bar: captions under the pictures, in their fixed order.
void TFormMain::BuildCommandBar()
{
    ToolBarUndo = new QToolBar(QStringLiteral("ToolBarUndo"), this);
    ToolBarUndo->setObjectName(QStringLiteral("ToolBarUndo"));
    ToolBarUndo->setMovable(false);
    ToolBarUndo->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    FCommands->FillCommandBar(ToolBarUndo);
    addToolBar(Qt::TopToolBarArea, ToolBarUndo);
    addToolBarBreak();
}

// The layer bar; the tool panel's unit fills it.
void TFormMain::BuildLayerBar()
{
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setLayout(new QHBoxLayout);
    Panel1->layout()->setContentsMargins(0, 0, 0, 0);
    auto *Bar = new QToolBar(QStringLiteral("Panel1"), this);
    Bar->setMovable(false);
    Bar->addWidget(Panel1);
    addToolBar(Qt::TopToolBarArea, Bar);
    FCommands->BuildLayerBar(Panel1);
}

// The colour swatches and tool buttons on the left; the tool panel's unit fills them.
void TFormMain::BuildToolPanel()
{
    PanelVisual = new QWidget(this);
    PanelVisual->setObjectName(QStringLiteral("PanelVisual"));
    auto *Layout = new QVBoxLayout(PanelVisual);
    Layout->setContentsMargins(0, 0, 0, 0);
    PanelColor = new QWidget(PanelVisual);
    PanelColor->setObjectName(QStringLiteral("PanelColor"));
    PanelVisualButtons = new QWidget(PanelVisual);
    PanelVisualButtons->setObjectName(QStringLiteral("PanelVisualButtons"));
    Layout->addWidget(PanelColor);
    // The stretch of 1 gives the spare height to the buttons and keeps the colours at the top.
    Layout->addWidget(PanelVisualButtons, 1);
    auto *Bar = new QToolBar(QStringLiteral("PanelVisual"), this);
    Bar->setMovable(false);
    Bar->addWidget(PanelVisual);
    addToolBar(Qt::LeftToolBarArea, Bar);
    FCommands->BuildOptionBars(PanelTools);
    FCommands->BuildToolPanel(PanelColor, PanelVisualButtons);
}

void TFormMain::BuildStatusBar()
{
    QStatusBar *Bar = statusBar();
    Bar->setObjectName(QStringLiteral("StatusBar"));
    Bar->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel(Bar);
    StatusPanel1 = new TStatusProgressPanel(this, Bar);
    StatusPanel2 = new QLabel(Bar);
    // The widths of the first two panels are just a start: UpdateStatusBar fits them to their
    // texts. The third takes the rest of the bar.
    StatusPanel0->setFixedWidth(100);
    StatusPanel1->setFixedWidth(100);
    StatusPanel2->setMinimumWidth(70);
    Bar->addWidget(StatusPanel0);
    Bar->addWidget(StatusPanel1);
    Bar->addWidget(StatusPanel2, 1);
}

void TFormMain::ApplyMenuStyle()
{
    // setStyle does not take ownership. The style belongs to this window and has to outlive its
    // use by the menus, which FormDestroy sees to.
    FMenuStyle = std::make_unique<TEditorMenuStyle>(ToolBarMainMenu->font(), QColor(1, 133, 197));
    // The submenus too: each is a child of the menu that opens it.
    for (QMenu *M : FMenus) {
        M->setStyle(FMenuStyle.get());
        // findChildren searches all levels, so a submenu inside a submenu is found too, but a menu
        // made after this call is not.
        for (QMenu *Sub : M->findChildren<QMenu *>())
            Sub->setStyle(FMenuStyle.get());
    }
    ToolBarUndo->setStyle(FMenuStyle.get());
}

// The design and fixed shortcuts, those of the settings file over them, and which actions
// the user sees.
void TFormMain::SetFixedShortcuts()
{
    FCommands->ApplyShortCuts();
    FCommands->ApplyVisibility();
}

void TFormMain::LoadCursors()
{
    FCursors.clear();
    const QString Folder = FPluginFolder + QStringLiteral("Cursors/");
    for (const TCursorEntry &E : EditorCursors) {
        // The table mixes upper and lower case ("PEN", "MagicWand"), so the file is looked for
        // without regard to case, which matters on file systems that tell the two apart.
        const QString File = FindFileCaseInsensitive(Folder + QString::fromLatin1(E.Resource) + QStringLiteral(".png"));
        QImage Picture;
        if (File.isEmpty() || !Picture.load(File))
            continue;   // that number keeps the default cursor
        // The hot spot travels inside the PNG as two text entries. Where one is missing, toInt
        // gives 0 and the hot spot lies on the left or top edge.
        const int HotX = Picture.text(QStringLiteral("HotSpotX")).toInt();
        const int HotY = Picture.text(QStringLiteral("HotSpotY")).toInt();
        FCursors.insert(E.Number, QCursor(QPixmap::fromImage(Picture), HotX, HotY));
    }
}

QCursor TFormMain::CursorOf(int Number) const
{
    // This number is not in the table and stands for the system's wait cursor; a number without a
    // loaded picture gets the arrow.
    if (Number == -11)
        return QCursor(Qt::WaitCursor);
    return FCursors.value(Number, QCursor(Qt::ArrowCursor));
}

QAction *TFormMain::Action(const QString &Name) const
{
    // Searches the window's own actions and not those of its child widgets, where a name might
    // occur again. Empty names are turned away first because findChild takes a null name as
    // matching any action.
    return Name.isEmpty() ? nullptr : findChild<QAction *>(Name, Qt::FindDirectChildrenOnly);
}

QMenu *TFormMain::Menu(const QString &Name) const { return FMenus.value(Name, nullptr); }

// QMainWindow::statusBar() is not const, as it creates the bar on first use; hence the cast.
QStatusBar *TFormMain::StatusBarWidget() const { return const_cast<TFormMain *>(this)->statusBar(); }

QWidget *TFormMain::ProgressPanel() const { return StatusPanel1; }

int TFormMain::PanelWidth(int Index) const
{
    const QWidget *Panels[] = {StatusPanel0, StatusPanel1, StatusPanel2};
    if (Index < 0 || Index > 2)
        return 0;
    // setFixedWidth sets the minimum and the maximum alike, so the minimum is the true width of
    // the first two panels. The last one stretches and reports its lower limit of 70.
    return Index == 2 ? Panels[2]->minimumWidth() : Panels[Index]->minimumWidth();
}

QString TFormMain::PanelText(int Index) const
{
    switch (Index) {
    case 0: return StatusPanel0->text();
    case 1: return StatusPanel1->Text;
    case 2: return StatusPanel2->text();
    default: return {};
    }
}

void TFormMain::UpdateStatusBar()
{
    const TDrawObject *Layer = FDocument ? FContext->CurrentLayer() : nullptr;
    const QString LayerName = Layer ? Layer->Name : QString();
    const QFontMetrics Metrics(StatusPanel0->font());
    StatusPanel0->setText(LayerName);
    // Ten pixels of air around the name, but never under 50: a name 80 wide gives 90, and no layer
    // gives 50. The caption below is handled alike, with 100 as its floor.
    StatusPanel0->setFixedWidth(std::max(50, Metrics.horizontalAdvance(LayerName) + 10));
    StatusPanel1->Text = FRunner ? FRunner->RunningCaption() : QString();
    StatusPanel1->setFixedWidth(std::max(100, Metrics.horizontalAdvance(StatusPanel1->Text) + 10));
    StatusPanel1->update();
    StatusPanel2->setText(FContext->StatusText);
}

int TFormMain::LeadStatusCallback(int Percent, void *)
{
    TFormMain *Form = GFormMain;
    if (!Form)
        return 1;
    // A finished action counts as 0, so the panel empties instead of staying black. As 100 is a
    // multiple of ten, that last step is painted too.
    Form->FProgress = Percent == 100 ? 0 : Percent;
    // repaint() paints at once, while update() would wait for the event loop, which a long action
    // keeps from running. Painting at steps of ten limits what this costs.
    if (Percent % 10 == 0 && Form->StatusPanel1)
        Form->StatusPanel1->repaint();
    return 1;
}

void TFormMain::PlaceDialog(QWidget *Form)
{
    const QScreen *Screen = Form->screen() ? Form->screen() : QGuiApplication::primaryScreen();
    const QRect Area = Screen ? QRect(QPoint(0, 0), Screen->geometry().size()) : QRect();
    // move() places the frame, while RememberDialogPos stores the corner of the area inside it.
    // The offset between the two is passed along, for instance (4, 30) for a border of 4 and a
    // title bar that ends at 30.
    const QPoint FrameOffset = Form->geometry().topLeft() - Form->frameGeometry().topLeft();
    Form->move(PlaceDialogFrame(*FContext, Form->frameGeometry().size(), FrameOffset, Area));
}

// The leading :: is needed: this member hides the free function of the same name.
void TFormMain::RememberDialogPos(QWidget *Form) { ::RememberDialogPos(*FContext, Form->geometry().topLeft()); }

// Opening ---------------------------------------------------------------------------------------

void TFormMain::OpenDocumentWindow(TConnectorObject &, const QString &FileName, bool Show)
{
    // The old document is destroyed before the new one is built, so the two never share the
    // context and the client area.
    FDocument.reset();
    auto Document = std::make_unique<TImageDocument>(*this, ClientArea, FileName, Show);
    ClientArea->layout()->addWidget(Document->Widget());
    FDocument = std::move(Document);
}

bool TFormMain::OpenForEditing(const QString &FileName, TPluginCallBack CallBack)
{
    // Stored before anything can fail, so FormHide can report to the host even when no document
    // was opened.
    FHostCallBack = CallBack;
    // A file dropped later in the same cycle is the user's own: the host's file stays watched.
    if (FHandedFile.isEmpty() && !FileName.isEmpty()) {
        FHandedFile = FileName;
        // Taken before the editor touches the file: this is the state HandedFileRewritten compares
        // with at the end of the cycle.
        FHandedDigest = ContentDigest(FileName);
    }
    // One document at a time: an open one is closed first (asking to save), as for a dropped file.
    if (!CloseDocumentForOpen()) {
        // The user chose to keep the open document. The window comes up with it, and the new file
        // is not opened.
        show();
        return false;
    }
    auto Open = std::make_unique<TFileOpenAction>(*FContext);
    Open->FileName = FileName;
    const bool Executed = Open->Execute();
    // Execute alone does not tell success: the action also leaves a status in the context, and a
    // document must really have been made.
    const bool Opened = Executed && FContext->Status == scOk && FDocument;
    if (Opened) {
        // The finished action passes to the document, which owns it from here on.
        FDocument->Opened(std::move(Open), FileName);
    } else {
        FDocument.reset();
        // These two failures are explained to the user; any other failure leaves the window empty
        // without a message.
        if (FContext->Status == scLoadFailed || FContext->Status == scPictureTooLarge) {
            FContext->FileName = FileName;
            ShowStatusMessage(*FContext, FContext->Status);
        }
    }
    // The status is shared through the context, so it is cleared to keep a failed opening from
    // being read as the result of a later command.
    FContext->Status = scOk;
    show();
    UpdateActionStates();
    return Opened;
}

bool TFormMain::HandedFileRewritten() const
{
    // A file that is gone or unreadable now holds no new picture for the host to take.
    if (FHandedFile.isEmpty())
        return false;
    const QByteArray Now = ContentDigest(FHandedFile);
    // Contents are compared, not times, so a save that writes the same bytes counts as unchanged.
    // If the file could not be read at the start, its digest is empty and any readable content
    // counts as rewritten.
    return !Now.isEmpty() && Now != FHandedDigest;
}

void TFormMain::RefreshDocumentReady() { FDocumentReady = FDocument && FDocument->IsReady(); }

void TFormMain::UpdateActionStates()
{
    RefreshDocumentReady();
    if (FCommands)
        FCommands->UpdateActionStates();
}

bool TFormMain::RunNonMouseAction(const QString &ClassName) { return FRunner->RunNonMouseAction(ClassName); }

TFormImage *TFormMain::DocumentWindow() const
{
    // Gives null both without a document and for one of another class, so callers must test the
    // result.
    auto *Document = dynamic_cast<TImageDocument *>(FDocument.get());
    return Document ? Document->Form() : nullptr;
}

bool TFormMain::DocumentHasLayers() const
{
    const TFormImage *Form = DocumentWindow();
    return Form && !Form->Layers.empty();
}

TSelectionObject *TFormMain::DocumentSelection()
{
    TFormImage *Form = DocumentWindow();
    return Form ? Form->Selection.get() : nullptr;
}

// Copies the document window's state into the shared context. FinishCrop and FinishFreeTransform
// call it first, so that the tool ends its work on the state of the present document.
void TFormMain::SyncConnector()
{
    if (TFormImage *Form = DocumentWindow())
        Form->CopyStateToConnector();
}

void TFormMain::FinishCrop(bool Apply)
{
    SyncConnector();
    FinishCropTool(Runner().Tool(QStringLiteral("TCropObject")), Apply);
}

void TFormMain::FinishFreeTransform(bool Apply)
{
    SyncConnector();
    FinishFreeTransformTool(Runner().Tool(QStringLiteral("TFreeTransformObject")), Apply);
}

void TFormMain::ApplyChanges()
{
    if (TFormImage *Form = DocumentWindow())
        Form->ApplyChanges();
    UpdateStatusBar();
}

// The action is passed as a reference to its owner: the document window may take it over, and
// without a window it stays with the caller.
void TFormMain::PushHistory(std::unique_ptr<TActionObject> &Action)
{
    if (TFormImage *Form = DocumentWindow())
        Form->PushHistory(Action);
}

void TFormMain::ClearHistory()
{
    if (TFormImage *Form = DocumentWindow())
        Form->ClearHistory();
}

void TFormMain::HideShapePicker()
{
    if (QWidget *Picker = PluginState().FormShowTumb.data())
        Picker->hide();
}

bool TFormMain::CloseDocumentForOpen()
{
    if (!FDocument)
        return true;
    if (!FDocument->CloseQuery())
        return false;
    // Nothing is touched until the user has agreed, so a refusal leaves the picker and the
    // document as they were.
    HideShapePicker();
    FDocument.reset();
    UpdateActionStates();
    return true;
}

void TFormMain::dragEnterEvent(QDragEnterEvent *Event)
{
    // Any URL is let in here; dropEvent sorts out the local files and leaves a drop without one
    // unaccepted.
    if (Event->mimeData()->hasUrls())
        Event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent *Event)
{
    QStringList Files;
    for (const QUrl &Url : Event->mimeData()->urls())
        if (Url.isLocalFile())
            Files << Url.toLocalFile();
    if (Files.isEmpty())
        return;
    Event->acceptProposedAction();
    FRunner->DropFiles(Files);
}

// Showing, closing and hiding ------------------------------------------------------------------

void TFormMain::showEvent(QShowEvent *Event)
{
    QMainWindow::showEvent(Event);
    // Spontaneous show events come from the window system, as when a minimised window returns.
    // FormShow is meant for a show made by the program, so those are passed over.
    if (!Event->spontaneous())
        FormShow();
}

void TFormMain::ApplicationEventsActivate()
{
    // The refresh also enables Paste when the document is ready and the clipboard holds a picture.
    UpdateActionStates();
}

void TFormMain::FormShow()
{
    ApplicationEventsActivate();
    if (TToolOptionBars *Bars = FCommands->OptionBars())
        Bars->ShowToolBar(0);
    if (FormNavigator)
        FormNavigator->show();
}

void TFormMain::closeEvent(QCloseEvent *Event)
{
    // In plug-in mode the answer is always false: the close event is ignored, and the window has
    // been hidden already if the user agreed.
    if (FormCloseQuery())
        Event->accept();
    else
        Event->ignore();
}

bool TFormMain::FormCloseQuery()
{
    const bool Agreed = !FDocument || FDocument->CloseQuery();
    if (FMode == PluginMode) {
        // The window of a plug-in never closes: the edit cycle ends when it hides.
        if (Agreed) {
            HideToolWindows();
            // hide() leads through hideEvent to FormHide, which drops the document and calls the
            // host; that is why the document is not reset here as it is below.
            hide();
        }
        return false;
    }
    if (Agreed)
        FDocument.reset();
    return Agreed;
}

void TFormMain::HideToolWindows()
{
    for (QWidget *W : {PluginState().FormShowTumb.data(), FormNavigator.data(), PluginState().FormActions.data()})
        if (W && W->isVisible())
            W->hide();
}

void TFormMain::FileExit1()
{
    // As closing the window: the document asks whether to save, and a plug-in's window then
    // hides instead of closing (FormCloseQuery).
    close();
}

void TFormMain::hideEvent(QHideEvent *Event)
{
    QMainWindow::hideEvent(Event);
    // Minimising can reach this as a spontaneous event and must not end the edit cycle, so only a
    // hide made by the program counts.
    if (!Event->spontaneous())
        FormHide();
}

void TFormMain::FormHide()
{
    // The window is only out of the way for the print plug-in, so the document, the handed file
    // and the loaded library must all stay.
    if (FHiddenForPrint)
        return;
    if (TToolOptionBars *Bars = FCommands->OptionBars())
        Bars->ShowToolBar(-1);
    // The host takes its picture from the handed file, so "changed" means that file changed:
    // not an edit left unsaved, nor a dropped file saved, and also after save-and-close or No
    // after a save, which clear the document's flag.
    const bool Changed = HandedFileRewritten();
    // An empty name is what lets the next OpenForEditing note a new file, so it is cleared after
    // the comparison and before the host is called.
    FHandedFile.clear();
    FHandedDigest.clear();
    FDocument.reset();
    // The host hears 1 for a rewritten file and 0 otherwise. The document is already gone by then,
    // so a host that opens the next file from the callback meets no old one.
    if (FHostCallBack)
        FHostCallBack(Changed ? 1 : 0);
    UnloadProgrammLibrary(FPrintPlugin);
}

void TFormMain::FormDestroy()
{
    // Goes first because it was made with a reference to this window and reads FCommands and the
    // document.
    delete FNavigator;
    FNavigator = nullptr;
    // Both timers are stopped before the parts their handlers use are taken away.
    Timer1->stop();
    TimerCallBack->stop();
    FDocument.reset();
    FServices.reset();
    // The plug-in is closed before its library is unloaded, since closing still calls into that
    // library.
    ClosePrintPlugin();
    UnloadProgrammLibrary(FPrintPlugin);
    EmptyTempFolder(FTempFolder);
    // The menus and bars are child widgets, which Qt deletes after the members of this class,
    // FMenuStyle among them, are gone. Taking the style off now keeps them from pointing at a
    // deleted one.
    for (QMenu *M : FMenus) {
        M->setStyle(nullptr);
        for (QMenu *Sub : M->findChildren<QMenu *>())
            Sub->setStyle(nullptr);
    }
    ToolBarUndo->setStyle(nullptr);
    // FormCreate sets the pointer without looking, so a window made later may have replaced this
    // one; its entry must survive.
    if (GFormMain == this)
        GFormMain = nullptr;
}

// Minimising and restoring ---------------------------------------------------------------------

void TFormMain::changeEvent(QEvent *Event)
{
    QMainWindow::changeEvent(Event);
    if (Event->type() != QEvent::WindowStateChange)
        return;
    if (isMinimized())
        MinimizeToolWindows();
}

void TFormMain::paintEvent(QPaintEvent *Event)
{
    QMainWindow::paintEvent(Event);
    // The first paint after the window is back brings the tool windows back as well. FMinimized
    // makes this happen once and not on each paint.
    if (FMinimized && !isMinimized())
        RestoreToolWindows();
}

void TFormMain::MinimizeToolWindows()
{
    const struct {
        QWidget *Window;
        const char *Action;
    } Windows[] = {{FormNavigator.data(), "ActionShowNavigator1"}, {PluginState().FormActions.data(), "ActionShowActions"}};
    for (const auto &W : Windows) {
        if (!W.Window || !W.Window->isVisible())
            continue;
        // The mark records which windows were visible at this moment. RestoreToolWindows shows
        // just the marked ones, so a window the user had closed earlier stays closed.
        W.Window->setProperty("TessaroMinimizedTag", 1);
        W.Window->hide();
        // The menu entry follows the window: unchecked while it is hidden, checked again on
        // restoring.
        if (QAction *A = Action(QString::fromLatin1(W.Action)))
            A->setChecked(false);
    }
    FMinimized = true;
}

void TFormMain::RestoreToolWindows()
{
    const struct {
        QWidget *Window;
        const char *Action;
    } Windows[] = {{FormNavigator.data(), "ActionShowNavigator1"}, {PluginState().FormActions.data(), "ActionShowActions"}};
    for (const auto &W : Windows) {
        if (!W.Window || W.Window->property("TessaroMinimizedTag").toInt() != 1)
            continue;
        W.Window->setProperty("TessaroMinimizedTag", 0);
        W.Window->show();
        if (QAction *A = Action(QString::fromLatin1(W.Action)))
            A->setChecked(true);
    }
    FMinimized = false;
}

void TFormMain::Timer1Timer() { Timer1Tick(QCursor::pos()); }

// The brush and goo tools draw their outline while the pointer is over the document; over the
// window's bars the outline is taken away. The document area itself does not count, so the
// outline stays while the pointer is over the picture.
void TFormMain::Timer1Tick(const QPoint &GlobalPointer)
{
    // Nothing to do without a document, or once the pointer is known to be outside it; the latter
    // also stops repeated leave events while the pointer rests on a bar.
    if (!DocumentWindow() || !CoreGlobals().PointerInside)
        return;
    const TMouseAction *Tool = FRunner->CurrentTool();
    const QString Kind = Tool ? Tool->ClassName() : QString();
    if (Kind != QLatin1String("TBrushParentObject") && Kind != QLatin1String("TGooObject"))
        return;
    for (QObject *Child : children()) {
        auto *Control = qobject_cast<QWidget *>(Child);
        // Child dialogs and floating windows are windows of their own and do not count as bars,
        // nor does anything hidden.
        if (!Control || Control == centralWidget() || Control->isWindow() || !Control->isVisible())
            continue;
        // rect() is in the widget's own coordinates, so the screen position is converted first.
        if (Control->rect().contains(Control->mapFromGlobal(GlobalPointer))) {
            DocumentPointerLeft();
            return;
        }
    }
}

void TFormMain::DocumentPointerLeft()
{
    if (TFormImage *Form = DocumentWindow()) {
        QEvent Leave(QEvent::Leave);
        // The viewport gets an ordinary leave event, so the outline goes the same way as when the
        // pointer really leaves. sendEvent returns after the event is handled, so an event on the
        // stack will do.
        QCoreApplication::sendEvent(Form->viewport(), &Leave);
    }
}

void TFormMain::leaveEvent(QEvent *Event)
{
    QMainWindow::leaveEvent(Event);
    if (DocumentWindow() && CoreGlobals().PointerInside)
        DocumentPointerLeft();
}

// Printing through the host's print plug-in ---------------------------------------------------

void TFormMain::ActionPrintImageExecute()
{
    const QString Host = IncludeSlash(PluginState().GlobInfo.HostFolder());
    // The name is looked up without regard to case. When nothing is found, the plain path is used,
    // and reading from it falls back to the default given below.
    QString IniName = FindFileCaseInsensitive(Host + QStringLiteral("interf/ProgrammMeneger.ini"));
    const TIniFile Ini(IniName.isEmpty() ? Host + QStringLiteral("interf/ProgrammMeneger.ini") : IniName);
    const QString Value = Ini.ReadString(QStringLiteral("programms"), QStringLiteral("Print"),
                                         QStringLiteral("Plugins\\Calvessa\\Calvessa.dll"));
    SendToPrintPlugin(Host + PathFromIni(Value.trimmed()));
}

void TFormMain::SendToPrintPlugin(const QString &Path)
{
    UnloadProgrammLibrary(FPrintPlugin);
    // The picture is handed over as a file in the temporary folder; without that folder nothing
    // can be printed.
    if (FTempFolder.isEmpty())
        return;
    const QString Picture = FTempFolder + QStringLiteral("BitmapToPrint.bmp");
    FPrintList = std::make_unique<TPluginImageList>();
    const TGlobInfoBuffer Info(ExtractFilePath(Path), PluginState().GlobInfo.HostFolder(), reinterpret_cast<uintptr_t>(this));
    TWaitCursor Wait;
    QString Library = Path;
    // The settings name a library ending in .dll while the file on disk ends in .so: "Print.dll"
    // is looked for as "Print.so". This name serves the existence test; loading gets the path as
    // it was given.
    if (Library.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
        Library = Library.left(Library.size() - 4) + QStringLiteral(".so");
    // The test for the library comes first, so no picture is written when there is nothing to
    // print with. Any result but 1 from SaveComposite counts as failure.
    if (!QFileInfo::exists(Library) || SaveComposite(Picture, *FContext) != 1) {
        FPrintList.reset();
        return;
    }
    const uintptr_t AppHandle = PluginState().AppHandle ? PluginState().AppHandle : ApplicationHandle();
    if (LoadProgrammLibrary(FPrintPlugin, Path, PluginState().GlobInfo.HostFolder(), Info.Record(), AppHandle) == -1) {
        // The picture has been written by now and no plug-in will use it, so it is removed here.
        QFile::remove(Picture);
        FPrintList.reset();
        return;
    }
    // The list is a member rather than a local because the plug-in goes on working after this
    // method returns; ClosePrintPlugin releases it.
    FPrintList->Add(Picture);
    if (FPrintPlugin.SendImageInfo(FPrintList->List())) {
        FPrintPlugin.ShowPlugin(&TFormMain::PrintPluginDone);
        // Hidden while the print plug-in works; this hide does not end the edit cycle.
        FHiddenForPrint = true;
        // The flag above has to be set first: hideEvent runs inside this call, and FormHide would
        // otherwise end the edit cycle.
        setVisible(false);
        if (FormNavigator)
            FormNavigator->setVisible(false);
    } else {
        // The plug-in refused the picture: closing also deletes the file and the list, and only
        // then is the library unloaded.
        ClosePrintPlugin();
        UnloadProgrammLibrary(FPrintPlugin);
    }
}

void TFormMain::PrintPluginDone(int32_t)
{
    TFormMain *Form = GFormMain;
    if (!Form)
        return;
    Form->setVisible(true);
    Form->FHiddenForPrint = false;
    if (Form->FormNavigator)
        Form->FormNavigator->setVisible(true);
    // This code is called from within the plug-in, so closing it right here would pull it down
    // under its own call. The timer puts that off until the callback has returned.
    Form->TimerCallBack->start();
}

void TFormMain::TimerCallBackTimer()
{
    TimerCallBack->stop();
    ClosePrintPlugin();
}

void TFormMain::ClosePrintPlugin()
{
    try {
        // Called from the timer, after a refusal and from FormDestroy, so it must cope with a
        // plug-in that is not loaded or has no close function.
        if (FPrintPlugin.Handle.IsLoaded() && FPrintPlugin.ClosePlugin)
            FPrintPlugin.ClosePlugin();
        if (FPrintList) {
            // Entry 0 is the picture SendToPrintPlugin added. It is deleted after the plug-in has
            // closed, and the library itself stays loaded until the next print, the next hide or
            // the end of the window.
            const QString Picture = FPrintList->FileName(0);
            if (!Picture.isEmpty() && QFileInfo::exists(Picture))
                QFile::remove(Picture);
            FPrintList.reset();
        }
    } catch (...) {
        // The print plug-in's clean-up never ends the editor.
    }
}
