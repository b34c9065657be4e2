/*
 * Builds and runs the main window: constant tables give the menus, tool bars and captions, and the
 * handlers carry the commands out. The constructor first makes the controls, then connects them,
 * and lastly lets FormCreate apply the skin, the language and the options and make the long-lived
 * objects. Controls are looked up by object name, so the tables, the connections and the caption
 * code must agree on the names. The first show runs the startup screens and loads the image
 * editor; the first activation opens the gallery or the start screen. Commands that replace the
 * design ask about unsaved changes first, and closing the window goes through the same question.
 */
#include "editor/FormFormEditor.h"

#include "document/database/PrintDataBase.h"
#include "document/form/WorkForm.h"
#include "document/frame/QvCustomFrame.h"
#include "document/objects/QvObject.h"
#include "editor/AboutForm.h"
#include "editor/FramePlacing.h"
#include "editor/FrameProp.h"
#include "editor/FramesList.h"
#include "editor/LogoForm.h"
#include "editor/MainEditMouse.h"
#include "editor/MainToolWindows.h"
#include "editor/ProgramStart.h"
#include "editor/QvManager.h"
#include "editor/SheetLayoutHost.h"
#include "editor/StartupScreens.h"
#include "editor/ViewDataBase.h"
#include "editor/WorkDataBase.h"
#include "editor/WorkWithEditImage.h"
#include "exchange/InetCommands.h"
#include "foundation/pictures/Psd.h"
#include "foundation/state/IniApp.h"
#include "foundation/state/TessaroGlobal.h"
#include "foundation/state/TextLists.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Numbers.h"
#include "platform/rt/Paths.h"
#include "platform/ui/ShellOpen.h"
#include "platform/ui/WaitCursor.h"
#include "printing/PrintCommand.h"
#include "printing/PrintPrinter.h"
#include "printing/QtPrinterDevice.h"
#include "printing/SheetPrintSource.h"
#include "widgets/FormHelp.h"
#include "widgets/GraphicButton.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHash>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QScreen>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdint>
#include <stdexcept>

namespace {

// Index of this table's first row among the registered language texts; -1 means not registered
// yet, and Text() then takes the built-in captions.
int GFormFormEditorBase = -1;

// The position of a row is its number, used by the tables below and by the literal rows in
// ApplyTexts. A row put in the middle shifts the later numbers, so new rows belong at the end,
// with the count in the assertion raised.
const TLangTableRow FormFormEditorTexts[] = {
#include "editor/FormFormEditorTexts.inc"
};
// The 131 rows of the language file's table, and the Merge objects entry's caption after them.
static_assert(std::size(FormFormEditorTexts) == 132);

// Turns a table row into its current caption. With a base of 200, row 14 is read as text 214; with
// no base it is element 14 of the built-in table. The row is not checked, so callers test for -1
// before they come here.
QString Text(int row)
{
    return GFormFormEditorBase >= 0 ? LangGetString(GFormFormEditorBase + row)
                                    : QString::fromUtf8(FormFormEditorTexts[row].Default);
}

// A menu entry: its menu, name, caption row of the formformeditor table (-1 none),
// shortcut; a name starting with '-' is a separator.
struct TMenuEntry {
    // Names a popup, or an entry that becomes the holder of a sub-menu, as UnitofmeasureMI does
    // for the three units.
    const char *Menu;
    const char *Name;
    // With -1 the entry starts with an empty caption; QuickInfoMI and BackCardorCalendarMI get
    // theirs at the end of ApplyTexts.
    int Row;
    // Key sequence in Qt's portable text form; null leaves the entry without one.
    const char *Shortcut = nullptr;
};

// The menu bar's menus with the caption row of each.
struct TMenuBarEntry {
    // Given to the menu's own action, so that Action(Name) can show, hide or rename the whole menu
    // on the bar.
    const char *Name;
    // Given to the QMenu itself; the Menu field of the entries below refers to this name.
    const char *Popup;
    // Unlike the rows of the entries, this one is used without a test for -1, so a real row is
    // needed.
    int Row;
};

// The order here is the order on the menu bar, from left to right.
const TMenuBarEntry MenuBarEntries[] = {
    {"FileMI", "PopupMenuFile", 0},         {"EditMI", "PopupMenuEdit", 14},
    {"ViewMI", "PopupMenuView", 23},        {"OptionsMI", "PopupMenuOptions", 39},
    {"WindowMI", "PopupMenuWindow", 41},    {"DBEditorMI", "PopupMenuDB", 44},
    {"InternetMI", "PopupMenuInternet", 50}, {"HelpMI", "PopupMenuHelp", 56},
};

// Entries are appended in this order, so a row's place among those of its menu is its place on the
// screen. An entry that holds a sub-menu must stand before the rows that name it: UnitofmeasureMI
// comes before InMillimetersMI, otherwise the holder is not found and the row is dropped.
const TMenuEntry MenuEntries[] = {
    {"PopupMenuFile", "PlacingFrameMI", 1},
    {"PopupMenuFile", "EditFrameButton", 2},
    {"PopupMenuFile", "-LineMI", -1},
    {"PopupMenuFile", "GalleryMI", 3},
    {"PopupMenuFile", "NewFormMI", 4},
    {"PopupMenuFile", "OpenFormMI", 5},
    {"PopupMenuFile", "OpenArchiveMI", 6},
    {"PopupMenuFile", "SaveFormMI", 8},
    {"PopupMenuFile", "SaveAsTemplateMI", 9},
    {"PopupMenuFile", "SaveAsArchiveMI", 10},
    {"PopupMenuFile", "ImportFrameMI", 11},
    {"PopupMenuFile", "-PrintSeparMI", -1},
    {"PopupMenuFile", "SendToPrintMI", 12},
    {"PopupMenuFile", "PrintSetupMI", 94},
    {"PopupMenuFile", "SplitPaperMI", 124},
    {"PopupMenuFile", "FormParametersMI", 7},
    {"PopupMenuFile", "-N11", -1},
    {"PopupMenuFile", "ExitMI", 13},
    {"PopupMenuEdit", "UndoMI", 15, "Ctrl+Z"},
    {"PopupMenuEdit", "DeleteMI", 16},
    {"PopupMenuEdit", "CopyMI", 17, "Ctrl+C"},
    {"PopupMenuEdit", "PasteMI", 18, "Ctrl+V"},
    {"PopupMenuEdit", "MergeObjectsMI", 131, "Ctrl+M"},
    {"PopupMenuEdit", "-N4", -1},
    {"PopupMenuEdit", "InsertTextMI", 19},
    {"PopupMenuEdit", "InsertImageMI", 20},
    {"PopupMenuEdit", "ImageEdMI", 21},
    {"PopupMenuEdit", "BackCardorCalendarMI", -1},
    {"PopupMenuEdit", "FixContourMI", 22},
    {"PopupMenuView", "ZoomInMI", 24, "Ctrl++"},
    {"PopupMenuView", "ZoomOutMI", 25, "Ctrl+-"},
    {"PopupMenuView", "FitOnScreenMI", 26, "Ctrl+0"},
    {"PopupMenuView", "-N2", -1},
    {"PopupMenuView", "RulersMI", 29},
    {"PopupMenuView", "UnitofmeasureMI", 30},
    {"UnitofmeasureMI", "InMillimetersMI", 31},
    {"UnitofmeasureMI", "InpixelsMI", 32},
    {"UnitofmeasureMI", "InInchesMI", 33},
    {"PopupMenuView", "ShowGridMI", 34},
    {"PopupMenuView", "MaskMI", 36},
    {"PopupMenuView", "-N1", -1},
    {"PopupMenuView", "ShowFramePropertiesMI", 37},
    {"PopupMenuView", "ShowFramesListMI", 38},
    {"PopupMenuView", "QuickInfoMI", -1},
    {"PopupMenuWindow", "VerSplitMI", 42},
    {"PopupMenuWindow", "HorSplitMI", 43},
    {"PopupMenuDB", "SelectRecordMI", 45},
    {"PopupMenuDB", "-N9", -1},
    {"PopupMenuDB", "NewDBMI", 46},
    {"PopupMenuDB", "OpenDBMI", 47},
    {"PopupMenuDB", "ImportfromExceltableMI", 48},
    {"PopupMenuDB", "DBDirectoryMI", 49},
    {"PopupMenuInternet", "HomesiteMI", 51},
    {"PopupMenuInternet", "SiteDownloadMI", 119},
    {"PopupMenuInternet", "SiteFaqMI", 120},
    {"PopupMenuInternet", "-N3", -1},
    {"PopupMenuInternet", "SendEmailMI", 52},
    {"PopupMenuInternet", "DownLoadMI", 53},
    {"PopupMenuInternet", "UploadMI", 54},
    {"PopupMenuInternet", "PublishMI", 55},
    {"PopupMenuHelp", "MenuDescription", 57},
    {"PopupMenuHelp", "HelpTessaroMI", 58},
    {"PopupMenuHelp", "-MenuItem13", -1},
    {"PopupMenuHelp", "AboutMI", 59},
    {"MenuAttributes", "PopupProperties", 60},
    {"MenuAttributes", "PopupBringtoFront", 61},
    {"MenuAttributes", "PopupSendtoBack", 62},
    {"MenuAttributes", "Popuponotherside", 63},
    {"MenuAttributes", "EditImageMI", 21},
    {"MenuAttributes", "CalendarMI", 64},
    {"MenuAttributes", "-MenuItem19", -1},
    {"MenuAttributes", "DeleteObjectMI", 16, "Del"},
    {"MenuAttributes", "CopyObjectMI", 17, "Ctrl+C"},
    {"MenuAttributes", "PasteObjectMI", 18, "Ctrl+V"},
    {"MenuPlacing", "RotateMi", 65},
    {"MenuPlacing", "MakeCopyMI", 66},
    {"MenuPlacing", "toFrontMI", 61},
    {"MenuPlacing", "toBack", 62},
    {"MenuPlacing", "DeleteFrameMI", 16, "Del"},
    {"MenuPlacing", "CopyFrameMI", 17, "Ctrl+C"},
    {"MenuPlacing", "PasteFrameMI", 18, "Ctrl+V"},
    {"MenuPlacing", "EditFrameMI", 2},
};

// A tool-bar button: name, caption row, hint row (-1 none).
struct TButtonEntry {
    // In the edit and placing tables the first character can be a mark: '-' stands for a separator
    // and '=' for a control other than a tool button. The big bar's loop knows no such marks.
    const char *Name;
    int CaptionRow;
    int HintRow;
};

// The order also decides the pictures: ApplyStripToToolBar hands out the cells of the skin strip
// by position, leaving out BackCardButton, which has a fixed cell. Moving a row therefore changes
// the icons of the buttons after it.
const TButtonEntry BigButtons[] = {
    {"SBGallery", 101, -1},     {"sbNewDesign", 102, -1},   {"SBOpen", 103, -1},
    {"SBImportFrame", 104, -1}, {"SBSave", 105, -1},        {"SBFormParameter", 106, -1},
    {"ImageEditBut", 113, 84},  {"CalendarButton", 116, 88}, {"BackCardButton", 122, 123},
    {"sbPrint", 108, -1},       {"sbSplitPrint", -1, -1},   {"PrintableButton", 109, 96},
    {"SBDescription", 110, -1}, {"SBFramePreview", 114, -1}, {"sbHelp", 111, -1},
    {"SBExit", 112, -1},        {"sbMoregames", 126, 125},  {"sbTellFriends", 128, 127},
    {"sbSubscribe", 130, 129},
};

// Tool buttons take the strip cells in this order, with separators and the scale box not counted:
// ArrowButton has cell 0, UndoButton 10, SBZoomIN 13 and SBshowList 15. The numbers in
// PlacingCells depend on these positions.
const TButtonEntry EditButtons[] = {
    {"ArrowButton", -1, 71},       {"SBLine", -1, 68},          {"SBRectangle", -1, 67},
    {"SBEllipse", -1, 69},         {"SBRoundRect", -1, 72},     {"SBCurve", -1, 70},
    {"sbPolygon", -1, 100},        {"InsertTextButton", -1, 86}, {"InsertImageButton", -1, 87},
    {"PropertyButton", -1, 85},    {"-", -1, -1},               {"UndoButton", -1, 73},
    {"ResetOperButton", -1, 74},   {"ResetUndoButton", -1, 75}, {"=PanelScale1", -1, -1},
    {"SBZoomIN", -1, 76},          {"SBZoomOut", -1, 77},       {"SBshowList", -1, 78},
    {"-", -1, -1},
};

// The icons of these buttons come from PlacingCells by name, not by position, so rows can be
// reordered without touching the strip. A new button needs an entry there to get an icon.
const TButtonEntry PlacingButtons[] = {
    {"=PanelLeftIndent", -1, -1}, {"SBMakeCopy", -1, 95}, {"DBButton", -1, 89}, {"-", -1, -1},
    {"=CheckshowContour", -1, -1}, {"-", -1, -1},         {"=PanelScale2", -1, -1},
    {"SBZoomIN1", -1, 76},        {"SBZoomOut1", -1, 77}, {"SBFitOnScreen", -1, 91},
    {"SBshowList2", -1, 92},      {"-", -1, -1},
};

// Menu entries whose caption a big button takes as its hint.
const std::pair<const char *, const char *> DerivedHints[] = {
    {"SBGallery", "GalleryMI"},     {"sbNewDesign", "NewFormMI"}, {"SBOpen", "OpenFormMI"},
    {"SBImportFrame", "ImportFrameMI"}, {"SBSave", "SaveFormMI"}, {"SBFormParameter", "FormParametersMI"},
    {"sbPrint", "SendToPrintMI"},   {"SBDescription", "MenuDescription"},
};

// Reads a decimal colour of the skin file. For instance 255 gives pure red and 16711680 (0xFF0000)
// pure blue. The caller must look at ok, since the colour returned on failure is an invalid
// QColor.
QColor ColorFromSkin(const QString &value, bool &ok)
{
    // Colours are stored as the platform wrote them: red in the low byte.
    const int v = StrToIntDef(value.trimmed(), -1);
    // Text that is no number has become -1 above, so this one range test rejects it together with
    // negative values and values above 24 bits.
    ok = v >= 0 && v <= 0xFFFFFF;
    return ok ? ColorRefToQColor(TColorRef(v)) : QColor();
}

// Gives the #rrggbb form that style sheets take; an alpha value is dropped.
QString CssColor(const QColor &c) { return c.name(QColor::HexRgb); }

} // namespace

// Until this has run, captions come from the built-in table. It belongs before the main window is
// made, because BuildMenus already asks for texts.
void RegisterFormFormEditorTexts()
{
    GFormFormEditorBase =
        LangRegister(FormFormEditorTexts, std::size(FormFormEditorTexts), QStringLiteral("formformeditor"));
}

// Gives -1 as long as RegisterFormFormEditorTexts has not run.
int FormFormEditorTextBase() { return GFormFormEditorBase; }

// Maps the number in the option file to a unit. Besides 1, an unknown number such as 0 or 7 also
// ends in millimetres, so a bad option still leaves a usable unit.
TDisplayUnit DisplayUnitFromOption(int unitOption)
{
    switch (unitOption) {
    case 2: return duPixels;
    case 3: return duInches;
    default: return duMillimeters;
    }
}

// Cuts a bitmap strip into square cells whose side is the strip's height. A strip of 130 by 24
// gives five cells, at x = 0, 24, 48, 72 and 96; the ten columns left over are ignored. An empty
// result means there is no usable strip, and callers test for just that.
std::vector<QPixmap> LoadImageStrip(const QString &path)
{
    std::vector<QPixmap> cells;
    // Tested before the disk is searched, so an empty or foreign setting ends here.
    if (!path.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive))
        return cells;
    // Skin files may differ in case from the names in the settings, which matters on file systems
    // that tell the cases apart.
    const QString found = FindFileCaseInsensitive(path);
    QImage strip;
    if (found.isEmpty() || !strip.load(found, "BMP") || strip.height() <= 0)
        return cells;
    // Brings palette and other pixel formats to plain 24-bit colour first, so the key colour and
    // the cells' pixels are compared in one form.
    strip = strip.convertToFormat(QImage::Format_RGB888);
    // The strip's own transparent colour is its bottom-left pixel.
    const QRgb key = strip.pixel(0, strip.height() - 1);
    // The strip was found to be higher than zero above; with a side of 0 the loop below would not
    // advance.
    const int side = strip.height();
    for (int x = 0; x + side <= strip.width(); x += side) {
        // The cell needs a format with alpha and 32 bits a pixel: the loop below addresses the
        // rows as QRgb and clears pixels to full transparency.
        QImage cell = strip.copy(x, 0, side, side).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < side; ++y) {
            auto *row = reinterpret_cast<QRgb *>(cell.scanLine(y));
            for (int i = 0; i < side; ++i) {
                // The alpha byte is masked off because opaque pixels carry 0xFF there. The match
                // is exact and covers the whole cell, so the key colour must not be used inside a
                // picture.
                if ((row[i] & 0xFFFFFF) == (key & 0xFFFFFF))
                    row[i] = 0;
            }
        }
        cells.push_back(QPixmap::fromImage(cell));
    }
    return cells;
}

// --- Creation -----------------------------------------------------------------------------

TFormFormEditor::TFormFormEditor(const QString &programFolder, QWidget *parent)
    : QMainWindow(parent), FProgramFolder(programFolder)
{
    // The order of the steps below matters: the connections look the actions up by name, so menus
    // and bars must exist first, and FormCreate comes last because it changes actions and controls
    // without testing whether they are there.
    setObjectName(QStringLiteral("FormFormEditor"));
    // Without a primary screen a size of 1000 by 720 is assumed. An available area of 800 by 600
    // gives a window of that size, while a larger screen leaves it at 1000 by 720.
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1000, 720);
    resize(std::min(1000, screen.width()), std::min(720, screen.height()));
    BuildMenus();
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(central);
    // The panels are made as children of the window and move under the central widget when the
    // column takes them. Lookups by name still reach them, since they search the whole tree.
    BuildButtonBar();
    BuildEditToolBar();
    BuildPlacingToolBar();
    column->addWidget(PanelToolBarButtons);
    column->addWidget(toolpanelEdit);
    column->addWidget(toolpanelPlacing);
    ClientArea = new QWidget(central);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    // The stretch of 1 gives this area the height that the bars and the status panel leave over.
    column->addWidget(ClientArea, 1);
    BuildStatusPanel();
    column->addWidget(StatusPanel);
    ConnectCommands();
    ConnectDocumentCommands();
    ConnectViewCommands();
    ConnectMenuRules();
    FormCreate();
}

TFormFormEditor::~TFormFormEditor()
{
    // FormDestroy does its work once, so it does no harm here if it already ran. At this point the
    // members and child controls still exist.
    FormDestroy();
    UpdateToolWindows(false);
    // The controls are destroyed after this window's own part: a focus leaving a zoom box then
    // still emits its signals, which must not reach this window's handlers any more.
    qApp->removeEventFilter(this);
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
}

void TFormFormEditor::BuildMenus()
{
    // Makes the popups first and the entries second, because the entry loop finds its target by
    // name. The captions set here are provisional: ApplyTexts writes them again once a language
    // file is open.
    ToolBarMenu = menuBar();
    ToolBarMenu->setObjectName(QStringLiteral("ToolBarMenu"));
    QFont font = ToolBarMenu->font();
    font.setBold(true);
    font.setPixelSize(13);
    ToolBarMenu->setFont(font);
    for (const TMenuBarEntry &entry : MenuBarEntries) {
        QMenu *popup = ToolBarMenu->addMenu(Text(entry.Row));
        popup->setObjectName(QLatin1String(entry.Popup));
        // The name goes to the action, not the popup; it is what hiding a menu such as EditMI
        // below refers to.
        popup->menuAction()->setObjectName(QLatin1String(entry.Name));
    }
    // These two hang on no bar. They are made before the entry loop, which would otherwise find no
    // menu for their rows and skip them.
    for (const char *name : {"MenuAttributes", "MenuPlacing"}) {
        auto *popup = new QMenu(this);
        popup->setObjectName(QLatin1String(name));
    }
    for (const TMenuEntry &entry : MenuEntries) {
        const QString menuName = QLatin1String(entry.Menu);
        // The popup is sought under its own name, then with "Menu" appended. InMillimetersMI finds
        // neither and has the sub-menu UnitofmeasureMIMenu made at the entry UnitofmeasureMI;
        // InpixelsMI then finds it at the second attempt.
        QMenu *popup = findChild<QMenu *>(menuName);
        if (!popup)
            popup = findChild<QMenu *>(menuName + QStringLiteral("Menu"));
        if (!popup) {
            // A sub-menu hangs at the entry of the same name.
            QAction *holder = Action(menuName);
            // A row whose menu is neither a popup nor an entry made so far is left out without a
            // message.
            if (!holder)
                continue;
            popup = new QMenu(this);
            popup->setObjectName(menuName + QStringLiteral("Menu"));
            holder->setMenu(popup);
        }
        // Separators are actions with names too, so they can be shown or hidden like entries.
        QAction *action = entry.Name[0] == '-' ? popup->addSeparator()
                                               : popup->addAction(entry.Row >= 0 ? Text(entry.Row) : QString());
        // The popup made the action as its own child; from here on the window owns it.
        action->setParent(this);
        // The mark is cut off: "-LineMI" is found as LineMI.
        action->setObjectName(QLatin1String(entry.Name[0] == '-' ? entry.Name + 1 : entry.Name));
        if (entry.Shortcut)
            action->setShortcut(QKeySequence(QLatin1String(entry.Shortcut)));
    }
    // Has to come before the marks set below and in ReadOptionValues, which are meant for
    // checkable entries.
    for (const char *name : {"InMillimetersMI", "InpixelsMI", "InInchesMI", "VerSplitMI", "HorSplitMI",
                             "FixContourMI", "QuickInfoMI", "ShowGridMI", "MaskMI"})
        Action(QLatin1String(name))->setCheckable(true);
    // No action group is made here, so setting one mark does not clear its neighbours; code that
    // changes the choice must set the marks of the whole set, as ReadOptionValues does for the
    // units.
    Action(QStringLiteral("VerSplitMI"))->setChecked(true);
    Action(QStringLiteral("InMillimetersMI"))->setChecked(true);
    // These names belong to the menus' own actions, so whole menus disappear from the bar.
    for (const char *name : {"EditMI", "ViewMI", "WindowMI", "DBEditorMI", "OptionsMI"})
        Action(QLatin1String(name))->setVisible(false);
    for (const char *name : {"PasteMI", "PasteObjectMI", "PasteFrameMI", "SaveFormMI", "SaveAsArchiveMI",
                             "FormParametersMI", "SendEmailMI", "UploadMI", "SelectRecordMI", "ImageEdMI"})
        Action(QLatin1String(name))->setEnabled(false);
    Action(QStringLiteral("Popuponotherside"))->setVisible(false);
    Action(QStringLiteral("CalendarMI"))->setVisible(false);
}

namespace {

// Gives the panel a layout, so a panel without one must be passed. The bar's stretch lets it fill
// the panel; CreateLogoButton later appends the logo to this same layout.
QToolBar *NewBar(QWidget *panel, const char *name)
{
    auto *bar = new QToolBar(panel);
    bar->setObjectName(QLatin1String(name));
    bar->setMovable(false);
    bar->setFloatable(false);
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar, 1);
    return bar;
}

// Action and button get the same name, and Action() and Button() tell them apart by type. The text
// stays empty until ApplyTexts.
QToolButton *AddButton(QToolBar *bar, QObject *owner, const char *name)
{
    QAction *action = bar->addAction(QString());
    action->setParent(owner);
    action->setObjectName(QLatin1String(name));
    auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action));
    if (button)
        button->setObjectName(QLatin1String(name));
    return button;
}

// Makes a fixed panel of 104 by 26 with a bold button in it, and hands the panel back through the
// reference. With an inset of 3 the button is 101 by 23 at (1, 1), which leaves two pixels at the
// right and bottom; an inset of 2 leaves one.
QPushButton *AddModeButton(QToolBar *bar, QWidget *&panel, const char *panelName, const char *buttonName,
                           int inset)
{
    panel = new QWidget(bar);
    panel->setObjectName(QLatin1String(panelName));
    panel->setFixedSize(104, 26);
    auto *button = new QPushButton(panel);
    button->setObjectName(QLatin1String(buttonName));
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    button->setGeometry(1, 1, panel->width() - inset, panel->height() - inset);
    bar->addWidget(panel);
    return button;
}

} // namespace

void TFormFormEditor::BuildButtonBar()
{
    PanelToolBarButtons = new QWidget(this);
    PanelToolBarButtons->setObjectName(QStringLiteral("PanelToolBarButtons"));
    // Only the starting height: LoadSkin replaces it when the skin names another one, and uses it
    // as the default.
    PanelToolBarButtons->setFixedHeight(47);
    ToolBarButtons = NewBar(PanelToolBarButtons, "ToolBarButtons");
    ToolBarButtons->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const TButtonEntry &entry : BigButtons) {
        QToolButton *button = AddButton(ToolBarButtons, this, entry.Name);
        if (button)
            button->setMinimumSize(66, 47);
    }
    Action(QStringLiteral("PrintableButton"))->setCheckable(true);
    Action(QStringLiteral("SBFramePreview"))->setVisible(false);
}

void TFormFormEditor::BuildEditToolBar()
{
    toolpanelEdit = new QWidget(this);
    toolpanelEdit->setObjectName(QStringLiteral("toolpanelEdit"));
    toolbarEdit = NewBar(toolpanelEdit, "toolbarEdit");
    for (const TButtonEntry &entry : EditButtons) {
        // The first character picks the kind of control; a separator gets no name here and cannot
        // be looked up later.
        if (entry.Name[0] == '-') {
            toolbarEdit->addSeparator();
        } else if (entry.Name[0] == '=') {
            // This branch does not look at the name, since the table has a single '=' row. A
            // second one would make another scale box and take over the member.
            ScaleComboBox = new QComboBox(toolbarEdit);
            ScaleComboBox->setObjectName(QStringLiteral("ScaleComboBox"));
            ScaleComboBox->setEditable(true);
            toolbarEdit->addWidget(ScaleComboBox);
        } else {
            AddButton(toolbarEdit, this, entry.Name);
        }
    }
    Action(QStringLiteral("ArrowButton"))->setData(1);  // the tag of the arrow tool
    PlacingModeButton = AddModeButton(toolbarEdit, PanelSendPlacing, "PanelSendPlacing", "PlacingModeButton", 3);
}

void TFormFormEditor::BuildPlacingToolBar()
{
    toolpanelPlacing = new QWidget(this);
    toolpanelPlacing->setObjectName(QStringLiteral("toolpanelPlacing"));
    ToolBarPlacing = NewBar(toolpanelPlacing, "ToolBarPlacing");
    for (const TButtonEntry &entry : PlacingButtons) {
        // Skips the mark. For a plain button this cuts off a real letter (SBMakeCopy becomes
        // BMakeCopy), which matches neither name tested below, so the last branch goes back to
        // entry.Name.
        const QLatin1String name(entry.Name + 1);
        if (entry.Name[0] == '-') {
            ToolBarPlacing->addSeparator();
        } else if (name == QLatin1String("CheckshowContour")) {
            // Starts checked. FormCreate copies the state into the global ShowContour, and the
            // print command reads the box itself.
            CheckshowContour = new QCheckBox(ToolBarPlacing);
            CheckshowContour->setObjectName(name);
            CheckshowContour->setChecked(true);
            ToolBarPlacing->addWidget(CheckshowContour);
        } else if (name == QLatin1String("PanelScale2")) {
            ComboBoxPlacing = new QComboBox(ToolBarPlacing);
            ComboBoxPlacing->setObjectName(QStringLiteral("ComboBoxPlacing"));
            ComboBoxPlacing->setEditable(true);
            ToolBarPlacing->addWidget(ComboBoxPlacing);
        } else if (entry.Name[0] == '=') {
            // For PanelLeftIndent this is a label without text.
            auto *panel = new QLabel(ToolBarPlacing);
            panel->setObjectName(name);
            ToolBarPlacing->addWidget(panel);
        } else {
            AddButton(ToolBarPlacing, this, entry.Name);
        }
    }
    EditModeButton = AddModeButton(ToolBarPlacing, PanelSendEdit, "PanelSendEdit", "EditModeButton", 2);
}

void TFormFormEditor::BuildStatusPanel()
{
    StatusPanel = new QWidget(this);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    auto *row = new QHBoxLayout(StatusPanel);
    row->setContentsMargins(4, 2, 4, 2);
    for (const char *name : {"Labelx", "Labely", "LabelShapeInfo"}) {
        auto *label = new QLabel(StatusPanel);
        label->setObjectName(QLatin1String(name));
        row->addWidget(label);
    }
    // Takes the free width, so the labels stay at the left.
    row->addStretch(1);
}

void TFormFormEditor::ConnectCommands()
{
    // Connects a command by name and skips a name that is not there without a message. The slots
    // are lambdas so that the checked flag of triggered is dropped; connected directly, it would
    // arrive in GalleryMIClick as askToSave and suppress the question about unsaved changes.
    auto on = [this](const char *name, auto slot) {
        if (QAction *action = Action(QLatin1String(name)))
            connect(action, &QAction::triggered, this, slot);
    };
    on("ExitMI", [this] { ExitMIClick(); });
    on("SBExit", [this] { ExitMIClick(); });
    on("GalleryMI", [this] { GalleryMIClick(); });
    on("HelpTessaroMI", [this] { HelpTessaroMIClick(); });
    on("SendToPrintMI", [this] { SendToPrintMIClick(); });
    on("PrintSetupMI", [this] { PrintSetupMIClick(); });
    on("AboutMI", [this] { AboutMIClick(); });
    on("sbHelp", [this] { HelpTessaroMIClick(); });
    on("SBGallery", [this] { GalleryMIClick(); });
    // A menu entry and its button are separate actions; both lead to one handler, but enabling or
    // hiding one leaves the other as it is.
    for (const char *name : {"NewFormMI", "sbNewDesign"})
        on(name, [this] { NewFormMIClick(); });
    for (const char *name : {"OpenFormMI", "SBOpen"})
        on(name, [this] { OpenFormMIClick(); });
    on("OpenArchiveMI", [this] { OpenArchiveMIClick(); });
    for (const char *name : {"ImportFrameMI", "SBImportFrame"})
        on(name, [this] { ImportFrameMIClick(); });
    for (const char *name : {"FormParametersMI", "SBFormParameter"})
        on(name, [this] { FormParametersMIClick(); });
    for (const char *name : {"SaveFormMI", "SBSave"})
        on(name, [this] { SaveFormMIClick(); });
    on("SaveAsTemplateMI", [this] { SaveAsTemplateMIClick(); });
    for (const char *name : {"ImageEditBut", "EditImageMI", "ImageEdMI"})
        on(name, [this] { EditImageMIClick(); });
    for (const char *name : {"SplitPaperMI", "sbSplitPrint"})
        on(name, [this] { SplitPaperMIClick(); });
    // These commands need nothing from the window, so their lambdas capture nothing.
    on("HomesiteMI", [] { InetOpenHomeSite(); });
    on("SiteDownloadMI", [] { InetOpenSiteDownload(); });
    on("SiteFaqMI", [] { InetOpenSiteFaq(); });
    on("SendEmailMI", [] { InetSendEMail(); });
    on("DownLoadMI", [] { InetShowDownload(); });
    on("PublishMI", [] { InetShowPublisherMessages(); });
    on("sbMoregames", [] { InetOpenSiteLink(QStringLiteral("moregames.url")); });
    on("sbTellFriends", [] { InetOpenSiteLink(QStringLiteral("tellafriend.url")); });
    on("sbSubscribe", [] { InetOpenSiteLink(QStringLiteral("subscribe.url")); });
}

// Searches all levels below the window and gives null for an unknown name. Many callers use the
// result at once, so a name must stay in the tables as long as code asks for it.
QAction *TFormFormEditor::Action(const QString &name) const { return findChild<QAction *>(name); }

QMenu *TFormFormEditor::Menu(const QString &name) const { return findChild<QMenu *>(name); }

// Finds the button of the same name as its action, for changes that concern the widget and not the
// command.
QToolButton *TFormFormEditor::Button(const QString &name) const { return findChild<QToolButton *>(name); }

void TFormFormEditor::FormCreate()
{
    // Puts the window into its first state. When the program folders cannot be set up, the middle
    // block is skipped; the objects that ReadOptions makes then do not exist, which is why the
    // handlers test FManager, FPrinter and the like for null.
    TTessaroGlobals &g = TessaroGlobals();
    // In force until ReadOptionValues takes the value from the option file.
    g.Param.WorkWithGallery = 1;
    Action(QStringLiteral("QuickInfoMI"))->setVisible(false);
    Action(QStringLiteral("SBDescription"))->setVisible(Action(QStringLiteral("MenuDescription"))->isVisible());
    g.Param.FirstPlacingPending = 1;
    g.Param.RegistryKey = QStringLiteral("\\Software\\Zelvarine\\tessaro lumendrax\\");
    WindowWasHidden = false;
    ReallyExit = false;

    if (SetupProgramFolders(FProgramFolder)) {
        // The edit window's two cursors live in the resource folder, known from here on.
        LoadCustomCursors();
        // Skin, language and icon as one group: the first failure ends the group, what was
        // applied stays.
        try {
            // A missing skin folder only gives false, which is ignored here, so the language is
            // still loaded.
            LoadSkin();
            const QString language = g.Param.InterfaceFolder + QStringLiteral("FEparam.Int");
            // When the search finds nothing, the path as composed is passed on and LoadLanguage
            // has to reject it; its exception then skips the icon as well.
            const QString found = FindFileCaseInsensitive(language);
            LoadLanguage(found.isEmpty() ? language : found);
            const QString icon = FindFileCaseInsensitive(g.Param.InterfaceFolder + QStringLiteral("lumendrax.ico"));
            if (!icon.isEmpty())
                QApplication::setWindowIcon(QIcon(icon));
        } catch (const std::exception &) {
        }
        // Defaults that must stand before the options are read. At zoom 1 the screen scale equals
        // the design scale, and the paper starts as A4 upright, in millimetres.
        Zoom = 1.0;
        PixelsPerMm = DesignPixelsPerMm;
        MmPerPixel = MmPerDesignPixel;
        PaperWidth = 210;
        PaperHeight = 297;
        GridShown = false;
        RulersShown = true;
        ObjectInClipboard = false;
        // The grid step is 5 mm in pixels, so MmPerPixel must be set before. With 0.25 mm to a
        // pixel, for instance, it would be 5 / 0.25 = 20.
        GridStepPx = RoundInt(5 / MmPerPixel);
        GridStepInch = 0.25;
        g.Resolution = DesignResolution;
        // Comes after the language step, because the options copy captions that are already
        // translated.
        ReadOptions();
    }
    // Done outside the block above, so the global matches the check box even if the folders
    // failed.
    g.Param.ShowContour = CheckshowContour->isChecked() ? 1 : 0;
    FirstResize = true;
    Action(QStringLiteral("SBFramePreview"))->setVisible(false);
    // The same call as in CloseDocument: the controls take the state of a window with no design.
    UpdateControls(false);
    CreateLogoButton();
}

bool TFormFormEditor::LoadSkin()
{
    // Applies colours, strips and sizes from the skin's Application.cfg. False means there is no
    // skin folder; a folder without the file counts as success and leaves the plain look. Values
    // that are missing or unreadable are left out one by one, so a partial skin works.
    const TTessaroGlobals &g = TessaroGlobals();
    if (!QFileInfo(g.Param.SkinFolder).isDir())
        return false;
    const QString cfg = FindFileCaseInsensitive(g.Param.SkinFolder + QStringLiteral("Application.cfg"));
    if (cfg.isEmpty())
        return true;
    const TIniFile skin(cfg);
    const QString main = QStringLiteral("main");
    // Writes to out only when the value is valid, so a default given beforehand survives a missing
    // key.
    auto color = [&](const char *key, QColor &out) {
        bool ok = false;
        const QColor c = ColorFromSkin(skin.ReadString(main, QLatin1String(key)), ok);
        if (ok)
            out = c;
        return ok;
    };
    QColor form, menu, menuFont, tbar, tbarFont, cbarFont(Qt::white);
    const bool hasForm = color("Form_Color", form);
    const bool hasMenu = color("Menu_Color", menu);
    const bool hasMenuFont = color("Menu_FontColor", menuFont);
    if (hasMenu)
        MenuColour = menu;
    if (hasMenuFont)
        MenuFontColour = menuFont;
    const bool hasTbar = color("TBar_Color", tbar);
    const bool hasTbarFont = color("TBar_FontColor", tbarFont);

    // Each rule is added only if its value was read; what is left out stays with the platform
    // style.
    QString menuCss = QStringLiteral("QMenuBar#ToolBarMenu {");
    if (hasMenu)
        menuCss += QStringLiteral(" background: %1;").arg(CssColor(menu));
    if (hasMenuFont)
        menuCss += QStringLiteral(" color: %1;").arg(CssColor(menuFont));
    if (skin.ReadString(main, QStringLiteral("Menu_Boder"), QStringLiteral("0")) == u"1")
        menuCss += QStringLiteral(" border-bottom: 2px groove palette(mid);");
    menuCss += QStringLiteral(" }");
    ToolBarMenu->setStyleSheet(menuCss);

    if (hasForm) {
        for (QWidget *w : {static_cast<QWidget *>(this), ClientArea, PanelToolBarButtons, StatusPanel}) {
            // The palette is copied and given back, so the other colours stay. The automatic fill
            // is needed as well, since a child widget otherwise leaves its background to its
            // parent.
            QPalette palette = w->palette();
            palette.setColor(QPalette::Window, form);
            w->setPalette(palette);
            w->setAutoFillBackground(true);
        }
    }

    const QString background = skin.ReadString(main, QStringLiteral("CBar_BG"));
    // With an empty setting this would be the bare skin folder, so the condition below tests the
    // setting as well as the path found.
    const QString backgroundFile = FindFileCaseInsensitive(g.Param.SkinFolder + PathFromIni(background));
    // Only begun here. The button rules are added once the caption colour is known, and the sheet
    // is set in one go, because setting a style sheet replaces the one before.
    QString bigCss = QStringLiteral("QToolBar#ToolBarButtons { border: none;");
    if (hasForm)
        bigCss += QStringLiteral(" background: %1;").arg(CssColor(form));
    if (!background.isEmpty() && !backgroundFile.isEmpty() && background.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive))
        bigCss += QStringLiteral(" background-image: url(\"%1\");").arg(backgroundFile);
    bigCss += QStringLiteral(" }");

    QString tbarCss;
    // One sheet is put together for both bars and set on both panels; the object names in its
    // selectors decide which rule applies where.
    for (const char *bar : {"toolbarEdit", "ToolBarPlacing"}) {
        tbarCss += QStringLiteral("QToolBar#%1 {").arg(QLatin1String(bar));
        if (hasTbar)
            tbarCss += QStringLiteral(" background: %1;").arg(CssColor(tbar));
        tbarCss += QStringLiteral(" } ");
    }
    if (hasTbarFont)
        tbarCss += QStringLiteral("QToolBar#toolbarEdit QToolButton, QToolBar#ToolBarPlacing QToolButton, "
                                  "QCheckBox#CheckshowContour, QPushButton#PlacingModeButton, "
                                  "QPushButton#EditModeButton { color: %1; }").arg(CssColor(tbarFont));
    if (hasTbar)
        tbarCss += QStringLiteral(" QPushButton#PlacingModeButton, QPushButton#EditModeButton, "
                                  "QCheckBox#CheckshowContour { background: %1; }").arg(CssColor(tbar));
    toolpanelEdit->setStyleSheet(tbarCss);
    toolpanelPlacing->setStyleSheet(tbarCss);

    // Gives the three strip names in the order that ApplyStripToToolBar expects: normal, hot,
    // disabled. For the prefix CBar the keys are CBar_ImageEnable, CBar_ImageHot and
    // CBar_ImageDisable.
    auto strips = [&](const char *prefix) {
        const auto strip = [&](const char *state) {
            return skin.ReadString(main, QLatin1String(prefix) + QLatin1String(state));
        };
        return QStringList{strip("_ImageEnable"), strip("_ImageHot"), strip("_ImageDisable")};
    };
    ApplyStripToToolBar(ToolBarButtons, strips("CBar"));
    ApplyStripToToolBar(toolbarEdit, strips("TBar"));
    ApplyStripToToolBar(ToolBarPlacing, strips("TBar"));

    const bool showCaption = skin.ReadBool(main, QStringLiteral("CBar_ShowCaption"), true);
    ToolBarButtons->setToolButtonStyle(showCaption ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    // The result is not needed: without a valid value the captions keep the white that cbarFont
    // started with.
    color("CBar_FontColor", cbarFont);
    // The bar's own background stays under a button the mouse is on or presses, framed in the
    // caption's colour: the style's light hover panel left a light caption unreadable.
    bigCss += QStringLiteral(" QToolBar#ToolBarButtons QToolButton { color: %1; background: transparent;"
                             " border: 1px solid transparent; border-radius: 3px; }"
                             " QToolBar#ToolBarButtons QToolButton:hover, QToolBar#ToolBarButtons QToolButton:pressed"
                             " { border-color: %1; }")
                  .arg(CssColor(cbarFont));
    ToolBarButtons->setStyleSheet(bigCss);
    // The present height is the default, so a missing key changes nothing. Heights from 1 to 399
    // are accepted; 60 is taken, while 0 or 400 leaves the bar as it was.
    const int size = skin.ReadInteger(main, QStringLiteral("CBar_Size"), PanelToolBarButtons->height());
    if (size != PanelToolBarButtons->height() && size > 0 && size < 400)
        PanelToolBarButtons->setFixedHeight(size);
    return true;
}

void TFormFormEditor::ApplyStripToToolBar(QToolBar *bar, const QStringList &stripFiles)
{
    // Normal, hot and disabled strips; hot and disabled count only when the normal one loaded.
    const QString &folder = TessaroGlobals().Param.SkinFolder;
    // The lists stay parallel to the modes below: a hot or disabled strip that did not load is
    // kept as an empty list so that the positions do not shift. Only the first strip can trigger
    // the return, on the first pass.
    std::vector<std::vector<QPixmap>> strips;
    for (const QString &file : stripFiles) {
        strips.push_back(LoadImageStrip(folder + PathFromIni(file.trimmed())));
        if (strips.front().empty())
            return;
    }
    // The two tool bars share one strip: the edit bar's buttons take its cells in their order,
    // a placing button the cell of the edit button with its command or one of the cells after
    // the edit bar's.
    static const QHash<QString, std::size_t> PlacingCells = {
        {QStringLiteral("SBZoomIN1"), 13}, {QStringLiteral("SBZoomOut1"), 14}, {QStringLiteral("SBshowList2"), 15},
        {QStringLiteral("SBMakeCopy"), 16}, {QStringLiteral("DBButton"), 17},  {QStringLiteral("SBFitOnScreen"), 18}};
    // Index for index the modes of the strips above; Qt shows Active when the pointer is over the
    // button.
    const QIcon::Mode modes[] = {QIcon::Normal, QIcon::Active, QIcon::Disabled};
    std::size_t index = 0;
    for (QAction *action : bar->actions()) {
        // Separators and embedded controls, such as the scale box, take no cell and do not advance
        // the count.
        if (action->isSeparator() || !qobject_cast<QToolButton *>(bar->widgetForAction(action)))
            continue;
        // The count advances only in the last case. On the big bar CalendarButton gets cell 7,
        // BackCardButton the fixed cell 15, and sbPrint after it goes on with 8. A placing button
        // that is not in the table gets SIZE_MAX, which no strip reaches, and so no icon.
        const std::size_t image = action->objectName() == u"BackCardButton" ? 15
                                  : bar == ToolBarPlacing                   ? PlacingCells.value(action->objectName(), SIZE_MAX)
                                                                            : index++;
        QIcon icon;
        for (std::size_t s = 0; s < strips.size(); ++s) {
            // Strips may have fewer cells than there are buttons; that state then gets no picture
            // of its own.
            if (image < strips[s].size())
                icon.addPixmap(strips[s][image], modes[s]);
        }
        // An action without a cell keeps the icon it has.
        if (!icon.isNull())
            action->setIcon(icon);
    }
    // The cells are square, so the icon size equals the height of the normal strip.
    bar->setIconSize(strips.front().front().size());
}

void TFormFormEditor::ReadOptions()
{
    // Reads the option values and then makes the objects that live as long as the window. The
    // values have their own guard, so an error among them does not keep the objects below from
    // being made.
    RulersShown = true;
    try {
        ReadOptionValues();
    } catch (const std::exception &) {
        // The remaining options keep their defaults.
    }
    CreateDatabaseWindow();
    CreateWorkBitmap();
    CreateMergeDatabases();
    CreateSheetLayout();
    CreateRegionClipboard();
    DatabaseNames.clear();
    CreateRegionPens();
    TessaroGlobals().UpdateRect.Clear();
    // Repeats the tag set in BuildEditToolBar.
    Action(QStringLiteral("ArrowButton"))->setData(1);
    CreatePrinterDriver();
    CreateHelpWindow();
    CreateDesignManager();
    // Undone by the call with false in FormDestroy.
    RegisterPrivateFonts(true);
}

void TFormFormEditor::ReadOptionValues()
{
    // Copies the option file into globals, members and menu states. Two tests are in use: keys
    // compared with 1 treat a 2 as off, while showdownload and showqvmanager take a value other
    // than 0 as on. An exception leaves the later options at their defaults.
    TTessaroGlobals &g = TessaroGlobals();
    const TIniFile ini(g.OptionFilePath);
    const QString section = QStringLiteral("main_info");
    auto integer = [&](const char *key, int def) { return ini.ReadInteger(section, QLatin1String(key), def); };
    auto show = [this](const char *name, bool visible) { Action(QLatin1String(name))->setVisible(visible); };

    g.ContoursFixed = integer("BfixContour", 0) == 1 ? 1 : 0;
    Action(QStringLiteral("FixContourMI"))->setChecked(g.ContoursFixed != 0);
    // Decides whether the user may choose at all, and overrules the value read above if not. With
    // both keys missing, BfixContour gives 0 and the line below turns it into 1.
    FixContourOffered = integer("ShowFixContour", 0) == 1;
    if (!FixContourOffered)
        g.ContoursFixed = 1;  // without the entry, contours are always fixed
    show("FixContourMI", FixContourOffered);

    g.Param.QuickTopic = ini.ReadString(section, QStringLiteral("quicktopic"), QStringLiteral("0")) == u"1";
    Action(QStringLiteral("QuickInfoMI"))->setChecked(g.Param.QuickTopic != 0);
    show("InternetMI", integer("InternetMIVisible", 1) == 1);
    g.Param.WorkWithGallery = integer("workwithggallery", 1) == 1 ? 1 : 0;
    show("GalleryMI", g.Param.WorkWithGallery != 0);
    show("SBGallery", g.Param.WorkWithGallery != 0);
    // The numbers are only stored on the buttons' actions; nothing is shown or hidden here.
    Action(QStringLiteral("CalendarButton"))->setProperty("Tag", integer("showcalendar", 0));
    Action(QStringLiteral("BackCardButton"))->setProperty("Tag", integer("showplayingcard", 0));
    MergeObjects = integer("mergeobjects", 0) == 1;

    SplitPaperAllowed = integer("SplitPaperButton", 0) == 1;
    // Done among the options, so an error further up leaves FPluginCall null; SplitPaperMIClick
    // tests for that.
    CreatePluginCaller();
    QAction *split = Action(QStringLiteral("sbSplitPrint"));
    // This button has no rows in its table, so its text and hint come from the menu entry. That
    // entry must have been translated by then.
    split->setText(Action(QStringLiteral("SplitPaperMI"))->text());
    split->setToolTip(Action(QStringLiteral("SplitPaperMI"))->text());
    split->setVisible(false);

    // A missing key counts as 1, millimetres. The three marks are then all set from the result, so
    // exactly one of them is on.
    DisplayUnit = DisplayUnitFromOption(integer("unit", 1));
    Action(QStringLiteral("InMillimetersMI"))->setChecked(DisplayUnit == duMillimeters);
    Action(QStringLiteral("InpixelsMI"))->setChecked(DisplayUnit == duPixels);
    Action(QStringLiteral("InInchesMI"))->setChecked(DisplayUnit == duInches);

    // One option governs both entries.
    const bool showDownload = integer("showdownload", 0) != 0;
    show("DownLoadMI", showDownload);
    show("PublishMI", showDownload);
    StartWithStartScreen = integer("showqvmanager", 0) != 0;
    g.AutoMergeObjects = integer("automergeobjects", 0) == 1 ? 1 : 0;
    ShowSerialNumber = integer("showserialnumber", 0) == 1;
    show("SiteDownloadMI", integer("showsitedownload", 0) == 1);
    show("SiteFaqMI", integer("showsitefaq", 0) == 1);
}

void TFormFormEditor::LoadLanguage(const QString &path)
{
    TTessaroGlobals &g = TessaroGlobals();
    // An unreadable file ends the caller's step (skin, language, icon) with the lists as far
    // as they were read.
    if (!ReadTextLists(path, g.MessageList, g.CaptionList))
        throw std::runtime_error("the language file cannot be read");
    // Must precede ApplyTexts, which copies the strings into the controls; they do not follow a
    // language file opened later.
    LangOpenFile(path);
    ApplyTexts();
}

void TFormFormEditor::ApplyTexts()
{
    // Writes the captions and hints of the current language into the controls. It goes from plain
    // texts to derived ones: hints copied from other captions come before the padding, so they do
    // not take over its spaces. Rows of -1 and separators are passed over.
    for (const TMenuBarEntry &entry : MenuBarEntries)
        Action(QLatin1String(entry.Name))->setText(Text(entry.Row));
    for (const TMenuEntry &entry : MenuEntries) {
        if (entry.Name[0] != '-' && entry.Row >= 0)
            Action(QLatin1String(entry.Name))->setText(Text(entry.Row));
    }
    for (const TButtonEntry &entry : BigButtons) {
        QAction *action = Action(QLatin1String(entry.Name));
        if (entry.CaptionRow >= 0)
            action->setText(Text(entry.CaptionRow));
        if (entry.HintRow >= 0)
            action->setToolTip(Text(entry.HintRow));
    }
    for (const TButtonEntry &entry : EditButtons) {
        if (entry.HintRow >= 0)
            Action(QLatin1String(entry.Name))->setToolTip(Text(entry.HintRow));
    }
    for (const TButtonEntry &entry : PlacingButtons) {
        if (entry.HintRow >= 0)
            Action(QLatin1String(entry.Name))->setToolTip(Text(entry.HintRow));
    }
    CheckshowContour->setText(Text(99));
    Action(QStringLiteral("SplitPaperMI"))->setToolTip(Text(98));
    PlacingModeButton->setToolTip(Text(114));
    EditModeButton->setToolTip(Text(115));
    // The mode buttons repeat the menu captions, which were set in the loop above.
    PlacingModeButton->setText(Action(QStringLiteral("PlacingFrameMI"))->text());
    EditModeButton->setText(Action(QStringLiteral("EditFrameButton"))->text());
    // These buttons have -1 as their hint row, so nothing set before is overwritten.
    for (const auto &[button, entry] : DerivedHints)
        Action(QLatin1String(button))->setToolTip(Action(QLatin1String(entry))->text());
    // Here the hint is the button's own caption, taken before short captions are padded below.
    for (const char *name : {"sbHelp", "SBExit"})
        Action(QLatin1String(name))->setToolTip(Action(QLatin1String(name))->text());
    // Widens very short captions: "Exit" has four characters and becomes ten with three spaces on
    // either side, while one of five stays as it is.
    for (QAction *action : ToolBarButtons->actions()) {
        if (!action->isSeparator() && action->text().size() < 5)
            action->setText(QStringLiteral("   ") + action->text() + QStringLiteral("   "));
    }
    TTessaroGlobals &g = TessaroGlobals();
    g.CalendarRegionName = Action(QStringLiteral("CalendarButton"))->text();
    QApplication::setApplicationDisplayName(CaptionText(130));
    Action(QStringLiteral("QuickInfoMI"))->setText(CaptionText(222));
    SetUpOwnerDrawnMenus();
    // The entry has no row of its own and borrows the hint of the calendar button, which was set
    // above.
    Action(QStringLiteral("BackCardorCalendarMI"))->setText(Action(QStringLiteral("CalendarButton"))->toolTip());
    const QFontMetrics metrics(ToolBarButtons->font());
    // The caption of ImageEditBut is the measure for three of the buttons; one that is narrower
    // gets two spaces on either side, once, without being brought to the same width. The width is
    // taken in the bar's own font.
    const int editImageWidth = metrics.horizontalAdvance(Action(QStringLiteral("ImageEditBut"))->text());
    for (const char *name : {"sbNewDesign", "SBGallery", "SBOpen"}) {
        QAction *action = Action(QLatin1String(name));
        if (metrics.horizontalAdvance(action->text()) < editImageWidth)
            action->setText(QStringLiteral("  ") + action->text() + QStringLiteral("  "));
    }
}

void TFormFormEditor::CreateLogoButton()
{
    // The logo is a skin picture (PSD), a strip of three cells: normal, under the pointer,
    // pressed. Without the file, or with a damaged one, there is no logo button.
    const QString logo = FindFileCaseInsensitive(TessaroGlobals().Param.InterfaceFolder + QStringLiteral("logotipPanel.psd"));
    if (logo.isEmpty())
        return;
    QImage picture;
    try {
        LoadSkinPicture(picture, logo);
    } catch (const std::exception &) {
        return;
    }
    if (picture.isNull())
        return;
    // The window is the parent of the picture, so it stays alive for the button that uses it.
    auto *strip = new TGraphicPicture(this);
    strip->SetPicture(picture);
    LogoButton = new TGraphicButton(PanelToolBarButtons);
    LogoButton->setObjectName(QStringLiteral("LogoButton"));
    // The button is exactly one cell large; three columns of 143 pixels make a strip 429 wide.
    LogoButton->setFixedSize(143, 46);
    TGraphicResource *cells = LogoButton->Resource();
    cells->SetImage(strip);
    cells->SetWidth(143);
    cells->SetHeight(46);
    cells->SetCols(3);
    // The numbers are cells of the strip: 1 when the pointer enters, 0 when it leaves and for the
    // normal state, 2 while pressed.
    cells->AutoEnter = 1;
    cells->AutoLeave = 0;
    cells->AutoNormal = 0;
    cells->AutoPressed = 2;
    LogoButton->SetTransparency(1);
    // Added after the tool bar, so it stands at the right end. FormActivate takes its width off
    // the bar.
    PanelToolBarButtons->layout()->addWidget(LogoButton);
    connect(LogoButton, &TGraphicButton::Click, this, [] { InetOpenSiteLink(QStringLiteral("website.url")); });
}

// --- The long-lived objects ---------------------------------------------------------------
// Each is created here, in this order, once its part of the program exists.

void TFormFormEditor::CreatePluginCaller()
{
    // Needs the program folder, so SetupProgramFolders must have succeeded before.
    FPluginCall = std::make_unique<TPluginCall>(this, TessaroGlobals().Param.ProgramFolder, this);
}

void TFormFormEditor::SplitPaperMIClick()
{
    // Hands the current item to the paper splitting plug-in. It is reached from the menu, from the
    // button and from the print command, so it checks for a document and a current item itself.
    const TTessaroGlobals &g = TessaroGlobals();
    const TWorkForm *doc = OpenDocument();
    if (!doc || !doc->CurrentWorkFrame()) {
        ShowMessage(g.MessageList.value(103));
        return;
    }
    if (FPluginCall)
        FPluginCall->Run(g.Param.PluginFolder + QStringLiteral("OSTRELLE/Ostrelle.dll"), false);
    for (QWidget *tool : {static_cast<QWidget *>(FFramesList), static_cast<QWidget *>(FFrameProp)})
        if (tool)
            tool->hide();
}

void TFormFormEditor::FillImageList(TPluginImageList &List)
{
    // The edit windows take no input while the plug-in has the item.
    for (TFormEditWin *window : {FEditWin1, FEditWin2})
        if (window)
            window->setEnabled(false);
    // Lets pending events through, so the windows react to being disabled before the rendering
    // starts. PluginFinished enables them again.
    QApplication::processEvents();
    TWorkForm *doc = OpenDocument();
    // The current frame number also serves as the number of its placement, so it is tested against
    // the sheet and not only for being negative.
    TQvCustomBitmapForm *sheet = FSheetLayout.get();
    if (!doc || !sheet || doc->CurrentFrame < 0 || doc->CurrentFrame >= sheet->PlacementCount())
        return;
    const TTessaroGlobals &g = TessaroGlobals();
    // In edit mode the placement is rendered first, at the item's own size and a scale of 1. In
    // placing mode this is skipped and EnsureRendered below has to do.
    if (g.PlacingMode == 0)
        sheet->RenderPlacement(doc->CurrentFrame, g.Param.FrameWidth, g.Param.FrameHeight, 1.0, *doc);
    sheet->EnsureRendered(doc->CurrentFrame, *doc);
    // Passes a plain pointer; the placement keeps the picture, so it must not be rendered anew or
    // removed while the plug-in works with it.
    List.Add(QString(), sheet->PlacementAt(doc->CurrentFrame).FirstSide.get());
}

void TFormFormEditor::PluginFinished(uint8_t)
{
    // Undoes the disabling in FillImageList. A window may be null, because there can be one, two
    // or none.
    for (TFormEditWin *window : {FEditWin1, FEditWin2})
        if (window)
            window->setEnabled(true);
}
void TFormFormEditor::CreateDatabaseWindow()
{
    // A second call must not go further, or each menu command would be connected twice.
    if (FWorkDB)
        return;
    FWorkDB = new TFormWorkDB(WorkingMergeDatabase(), this);
    // Here the receiver is the database window, so these connections end with it and not with the
    // main window.
    auto on = [this](const char *name, void (TFormWorkDB::*command)()) {
        if (QAction *action = Action(QLatin1String(name)))
            connect(action, &QAction::triggered, FWorkDB, command);
    };
    on("NewDBMI", &TFormWorkDB::NewDataBaseClick);
    on("OpenDBMI", &TFormWorkDB::OpenDataBaseClick);
    on("ImportfromExceltableMI", &TFormWorkDB::ImportClick);
    on("DBDirectoryMI", &TFormWorkDB::DirectoryClick);
    // The frame properties window offers the databases of the folder as they are now.
    connect(FWorkDB, &TFormWorkDB::DatabasesChanged, this, [this] {
        // The properties window can be missing when the databases change; there is nothing to
        // refresh then.
        if (!FFrameProp)
            return;
        FFrameProp->FillDatabaseCombo();
        // After the list has been filled again, the database of the current frame is selected
        // anew. The index is tested on both sides, since there may be no current frame.
        const TWorkForm *doc = OpenDocument();
        if (doc && doc->CurrentFrame >= 0 && doc->CurrentFrame < doc->FrameCount() && doc->Frames[doc->CurrentFrame]->HasDatabase)
            FFrameProp->SelectDatabase(doc->Frames[doc->CurrentFrame]->DatabaseName);
    });
}
void TFormFormEditor::CreateWorkBitmap() { TessaroGlobals().WorkBitmap = std::make_unique<QImage>(); }
void TFormFormEditor::CreateMergeDatabases()
{
    // The working database is the frames' own (WorkingMergeDatabase); the second one serves the
    // record picker.
    if (!FPickerDb)
        FPickerDb = std::make_unique<TPrintDB>();
}

void TFormFormEditor::CreateSheetLayout()
{
    // One sheet layout for the whole run, published for the rest of the program.
    if (FSheetLayout)
        return;
    // Host and layout need each other: the layout takes a reference to the host, so the host is
    // made first and told of the layout afterwards. FormDestroy releases them the other way round.
    FSheetHost = std::make_unique<TMainSheetHost>(*this);
    FSheetLayout = std::make_unique<TBitmapForm>(*FSheetHost);
    FSheetHost->SetSheet(FSheetLayout.get());
    FSheetHost->OnRedraw = [this] { RepaintEditWindows(); };
    FSheetHost->OnFrameListChanged = [this] {
        if (FFramesList)
            FFramesList->FillFrameList();
    };
}
void TFormFormEditor::CreateRegionClipboard() { /* the two lists of the region clipboard */ }
void TFormFormEditor::CreateRegionPens() { /* four pens of the region drawing */ }
void TFormFormEditor::CreatePrinterDriver()
{
    // Over the default installed printer; the print command itself notices when there is none.
    FPrinterDevice = TQtPrinterDevice::InstalledPrinter();
    FPrintChoices = std::make_unique<TDialogPrintChoices>(this);
    // The printer gets plain pointers to the device and the choices, so both members must outlive
    // it and must not be replaced on their own.
    FPrinter = std::make_unique<TPrintPrinter>(FPrinterDevice.get(), FPrintChoices.get());
}
void TFormFormEditor::SendToPrintMIClick()
{
    TWorkForm *document = OpenDocument();
    TQvCustomBitmapForm *sheet = GlobalSheetLayout();
    if (!FPrinter || !document || !sheet)
        return;
    // Lives on this function's stack, so the printer must let go of it on each way out: after an
    // exception in the catch block, which passes the error on, and at the end otherwise.
    TSheetPrintSource source(*document, *sheet);
    FPrinter->SetSource(&source);
    try {
        // The last argument lets the print command lead over to paper splitting; its number is not
        // used here.
        RunPrintCommand(*FPrinter, TQtPrinterDevice::PrinterInstalled(), CheckshowContour && CheckshowContour->isChecked(),
                        [this](int) { SplitPaperMIClick(); });
    } catch (...) {
        FPrinter->SetSource(nullptr);
        throw;
    }
    FPrinter->SetSource(nullptr);
}

void TFormFormEditor::PrintSetupMIClick()
{
    // Works without an open design.
    if (FPrinter)
        RunPrintSetupCommand(*FPrinter, TQtPrinterDevice::PrinterInstalled(), this);
}

// The caption is taken without the mark of the access key, "&Help" becoming "Help". It is read
// once, so the language must be loaded before.
void TFormFormEditor::CreateHelpWindow()
{
    // The program-wide help window, hidden until a page is shown; it carries the caption of
    // the help menu entry and lives as long as this window.
    if (!FHelpWindow)
        FHelpWindow = new TFormHelp(this, Action(QStringLiteral("HelpTessaroMI"))->text().remove(QLatin1Char('&')));
}

void TFormFormEditor::HelpTessaroMIClick()
{
    // Tries the sources of help in turn: the compiled help file, the page formEditor.htm when
    // there are no topics, the page named in topics.ini, and at last a built-in topic.
    const TTessaroGlobals &g = TessaroGlobals();
    const QString folder = g.Param.HelpFolder;
    // Places the window 5 pixels from the right edge: on a screen 1920 wide it starts at 1415 and
    // ends at 1915.
    const QRect rightEdge(PrimaryScreenInfo().Width - 505, 20, 500, 500);
    const QString chm = FindFileCaseInsensitive(folder + QStringLiteral("formEditor.chm"));
    if (!chm.isEmpty()) {
        // If the viewer cannot show the compiled file, the page beside it goes to the system's own
        // program. Either way the search ends here, even when that page is missing too.
        if (FormHelp() && FormHelp()->HTMLViewer->UrlForFile(chm).isValid()) {
            ShowHelpFile(chm, rightEdge);
        } else {
            const QString htm = FindFileCaseInsensitive(folder + QStringLiteral("formEditor.htm"));
            if (!htm.isEmpty())
                ShellOpen(htm);
        }
        return;
    }
    // With no design open the key of the print preview is looked up, the same as in placing mode.
    const bool placing = g.PlacingMode != 0 || !DesignOpen();
    if (!HelpTopicsExist()) {
        ShowHelpFile(folder + QStringLiteral("formEditor.htm"), rightEdge);
        return;
    }
    const QString topics = FindFileCaseInsensitive(folder + QStringLiteral("topics.ini"));
    // The entry may carry more fields after a semicolon; of "page.htm;Title" only "page.htm" is
    // used. NotFound stands for a missing key.
    const QString value = TIniFile(topics)
                              .ReadString(QStringLiteral("HELP TOPICS"), placing ? QStringLiteral("Printpreview") : QStringLiteral("QvHelp"),
                                          QStringLiteral("NotFound"))
                              .section(QLatin1Char(';'), 0, 0)
                              .trimmed();
    if (value != u"NotFound") {
        ShowHelpFile(folder + PathFromIni(value), rightEdge);
        return;
    }
    // The test for an open design must come first, because placing is also true without one and
    // would lead to the preview topic.
    ShowHelpTopic(!DesignOpen() ? QStringLiteral("contents") : placing ? QStringLiteral("printpreview") : QStringLiteral("edit_mode"));
}
void TFormFormEditor::CreateDesignManager() { FManager = std::make_unique<TQvManager>(*this, true); }
void TFormFormEditor::RunStartupScreens()
{
    // The splash stays up while the image editor loads; FormShow frees it afterwards.
    FSplashBox = std::make_unique<TAboutForm>(true);
    ShowStartupScreens(this, *FSplashBox);
}

void TFormFormEditor::AboutMIClick()
{
    // The same form serves as the splash, made with true in RunStartupScreens; here it is modal
    // and ends with this function.
    TAboutForm about(false, this);
    about.exec();
}
void TFormFormEditor::EditImageMIClick()
{
    if (FHelpWindow)
        FHelpWindow->hide();
    if (FImageEditor)
        FImageEditor->EditCurrentImage();
}

void TFormFormEditor::LoadImageEditorPlugin()
{
    FImageEditor = std::make_unique<TImageEditorBridge>();
    // Both callbacks are set before the plug-in is loaded. Showing the window again does not
    // repeat the startup, as FormShow works only once.
    FImageEditor->HideHost = [this] { hide(); };
    FImageEditor->ShowHost = [this] { show(); };
    const TTessaroGlobals &g = TessaroGlobals();
    FImageEditor->LoadImageEditorPlugin(g.Param.ProgramFolder, g.Param.InterfaceFolder, reinterpret_cast<uintptr_t>(this));
}

// --- Show, activation, close --------------------------------------------------------------

void TFormFormEditor::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    FormShow();
}

void TFormFormEditor::FormShow()
{
    if (FShown)
        return;  // later shows, after the image editor hid the window, do nothing
    // Set before the startup screens, so a show event that arrives while they run returns at once.
    FShown = true;
    if (TessaroGlobals().SetupFailed) {
        // Closing is put off to the event loop, since the window is still inside its show event.
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    RunStartupScreens();
    {
        TWaitCursor wait;
        LoadImageEditorPlugin();
    }
    delete LogoForm();
    FSplashBox.reset();
}

bool TFormFormEditor::event(QEvent *event)
{
    // The base class handles the event first, so the window is already active when the gallery or
    // the start screen opens.
    const bool result = QMainWindow::event(event);
    if (event->type() == QEvent::WindowActivate && !FActivated)
        FormActivate();
    return result;
}

void TFormFormEditor::FormActivate()
{
    if (FActivated)
        return;
    // Set before a dialog opens: when the activation comes back from it, the gallery would
    // otherwise start again.
    FActivated = true;
    // Leaves room for the logo beside the bar: a window 1000 wide and a logo of 143 give 857. The
    // width cannot become negative.
    if (LogoButton)
        ToolBarButtons->setFixedWidth(std::max(0, width() - LogoButton->width()));
    if (TessaroGlobals().SetupFailed)
        return;
    if (!StartWithStartScreen) {
        // No design is open yet, so there is no need for the question.
        GalleryMIClick(false);
        return;
    }
    // The start screen's wizard entry is off: its first button opens the gallery. Exit (or
    // closing it) answers -1, which ends the program.
    const int startScreenResult = FManager ? FManager->ShowStartScreen(PaperWidth, PaperHeight, false) : -1;
    if (startScreenResult == -1) {
        ReallyExit = true;
        close();
    }
}

void TFormFormEditor::GalleryMIClick(bool askToSave)
{
    // The question comes before the closing: Cancel, or a failed save, leaves the design open and
    // the gallery shut.
    if (askToSave && !AskSaveChanges())
        return;
    CloseDocument();
    if (FManager)
        FManager->RunGallery();
}

void TFormFormEditor::NewFormMIClick()
{
    if (!AskSaveChanges())
        return;
    CloseDocument();
    if (FManager)
        FManager->NewDesign();
}

void TFormFormEditor::OpenFormMIClick()
{
    // The same order as in the gallery command: ask, close, then open.
    if (!AskSaveChanges())
        return;
    CloseDocument();
    // With false the file becomes the design; ImportFrameMIClick passes true to bring it into the
    // open one.
    if (FManager)
        FManager->OpenDesign(PaperWidth, PaperHeight, false);
}

void TFormFormEditor::OpenArchiveMIClick()
{
    // Unlike OpenFormMIClick, this does not close the current design before it hands over to the
    // manager.
    if (!AskSaveChanges())
        return;
    if (FManager)
        FManager->OpenFormArchive(PaperWidth, PaperHeight);
}

void TFormFormEditor::ImportFrameMIClick()
{
    // Importing adds to the open design, so it needs one, and neither asks about changes nor
    // closes anything.
    if (FManager && OpenDocument())
        FManager->OpenDesign(PaperWidth, PaperHeight, true);
}

TWorkForm *TFormFormEditor::Document() const { return OpenDocument(); }

// Writes the open design to its known path. False comes with the reason in error; with no design
// open there is nothing to do and the result is true.
bool TFormFormEditor::SaveDesign(QString &error)
{
    TWorkForm *doc = Document();
    if (!doc)
        return true;
    const QString path = TessaroGlobals().DesignInfo.DesignPath;
    if (path.isEmpty()) {
        error = QStringLiteral("the design has no file name yet");
        return false;
    }
    // A new design's users folder may not exist yet.
    const QString folder = QFileInfo(path).absolutePath();
    // Also succeeds when the folder is already there.
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("the folder %1 cannot be made").arg(folder);
        return false;
    }
    // Stays on until the function is left, so it covers the whole writing.
    TWaitCursor wait;
    if (!doc->SaveToFile(SheetLayout(), path, smEditor, &error))
        return false;
    // Reached only after a successful write. AskSaveChanges relies on this flag, so setting it
    // earlier would lose changes without a question.
    doc->Saved = true;
    return true;
}

void TFormFormEditor::SaveFormMIClick()
{
    if (!Document())
        return;
    QString error;
    // The text puts the reason from SaveDesign after the general message.
    if (!SaveDesign(error))
        MessageBox(MessageText(50) + u' ' + error, QString(), MB_OK | MB_ICONERROR);
}

void TFormFormEditor::SaveAsTemplateMIClick()
{
    // Saves the current item as a user template together with its previews. The open design keeps
    // its own path and its Saved flag.
    TWorkForm *doc = Document();
    if (!doc || doc->FrameCount() == 0 || !doc->CurrentWorkFrame()) {
        MessageBox(MessageText(73), QString(), MB_OK);
        return;
    }
    const TTessaroGlobals &g = TessaroGlobals();
    // The template goes into the partition's users folder: with the template folder "T/",
    // partition "12" and the name "card" the file is T/12/users/card.shp.
    const QString folder = g.TemplateFolder + g.DesignInfo.PartitionId + QStringLiteral("/users/");
    const QString file = folder + doc->TemplateName + QStringLiteral(".shp");
    // The question comes only for an existing file and only if the option asks for it; an answer
    // other than OK leaves the file untouched.
    if (QFileInfo::exists(file) && AskBeforeOverwriting && MessageBox(MessageText(67), QString(), MB_OKCANCEL) != IDOK)
        return;
    QString error;
    bool saved = false;
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("the folder %1 cannot be made").arg(folder);
    } else {
        TWaitCursor wait;
        saved = doc->SaveCurrentFrameAs(SheetLayout(), file, smEditor, &error);
        // The previews are tried only after the template was written, and their result replaces
        // saved. If they fail, an error is shown although the .shp file is already on the disk.
        if (saved && !(saved = doc->SavePreviews(*SheetLayout(), doc->CurrentFrame, folder)))
            error = QStringLiteral("its preview pictures could not be written");
        // The previews rendered the item into its placement with the contour pixel; the edit
        // view goes on from the item's own size.
        if (!TessaroGlobals().PlacingMode)
            TakeFrameSizeFromPlacement();
    }
    if (!saved)
        MessageBox(MessageText(50) + u' ' + error, QString(), MB_OK | MB_ICONERROR);
}

void TFormFormEditor::FormParametersMIClick()
{
    if (FManager && OpenDocument())
        FManager->EditFormProperties(true);
}

void TFormFormEditor::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    // Spontaneous events come from the window system, for instance when the window is minimised;
    // only hiding by the program itself goes on to FormHide.
    if (!event->spontaneous())
        FormHide();
}

void TFormFormEditor::FormHide()
{
    // The frame properties, frame list and quick-topic windows hide with the main window.
    if (FHelpWindow)
        FHelpWindow->hide();
    WindowWasHidden = true;
}

void TFormFormEditor::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window open; that is the outcome when only the design was
    // closed.
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

bool TFormFormEditor::FormCloseQuery()
{
    // With a design open and ReallyExit false, the design is closed and the answer is false, so
    // the window stays. The next attempt finds no design and lets the window go.
    if (!DesignOpen())
        return true;
    if (!AskSaveChanges())
        return false;
    CloseDocument();
    // Closing by the frame only closes the design; Exit ends the program.
    return ReallyExit;
}

// True means that the caller may go on and drop the design: nothing was open, nothing was changed,
// the changes were saved, or the user answered No. A design without frames counts as nothing to
// save.
bool TFormFormEditor::AskSaveChanges()
{
    const TWorkForm *document = Document();
    if (!document || document->FrameCount() < 1 || document->Saved)
        return true;
    const int answer = MessageBox(MessageText(49), QString(), MB_YESNOCANCEL);
    if (answer == IDCANCEL)
        return false;
    if (answer == IDYES) {
        QString error;
        // A failed save acts like Cancel, so the design with its changes stays open.
        if (!SaveDesign(error)) {
            MessageBox(MessageText(50) + u' ' + error, QString(), MB_OK | MB_ICONERROR);
            return false;
        }
    }
    return true;
}

void TFormFormEditor::CloseDocument()
{
    // The edit windows keep a plain pointer to the document, so they are closed before it. Without
    // an open design only the help window and the title are dealt with, which makes a repeated
    // call harmless.
    if (DesignOpen()) {
        UpdateControls(false);
        CloseEditWindows();
        CloseOpenDocument();
    }
    if (FHelpWindow)
        FHelpWindow->hide();
    setWindowTitle(QString());
}

void TFormFormEditor::ExitMIClick()
{
    // Must be set before close(), as FormCloseQuery returns it once the design is closed.
    ReallyExit = true;
    close();
}

void TFormFormEditor::FormDestroy()
{
    // Releases what the window made for the program, once, however often it is called.
    if (FDestroyed)
        return;
    FDestroyed = true;
    TTessaroGlobals &g = TessaroGlobals();
    g.MessageList.clear();
    g.CaptionList.clear();
    // The layout holds a reference to its host, so it goes first.
    FSheetLayout.reset();
    FSheetHost.reset();
    g.WorkBitmap.reset();
    DatabaseNames.clear();
    // Each step below is guarded: an error skips the ones after it, up to the last.
    try {
        RegisterPrivateFonts(false);
        // Needs the manager, which is therefore released afterwards. When the setup failed, the
        // temporary folders are left alone.
        if (FManager && !g.SetupFailed)
            FManager->ClearTempFolders(true);
        FManager.reset();
    } catch (const std::exception &) {
    }
    InetOpenSiteLink(QStringLiteral("play.url"));
    // Stands outside the guarded block, so an error among the steps above does not keep the image
    // editor's library loaded.
    if (FImageEditor)
        FImageEditor->UnloadProgrammLibrary();
}
