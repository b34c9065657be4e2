#pragma once
// TFormFormEditor: Tessaro's main window. This unit holds its creation with the program folders, skin, language and options,
// the long-lived editor objects, the first show and activation, and the close sequence.
#include "document/form/WorkFormLinks.h"
#include "editor/FormEditWin.h"
#include "editor/PluginCall.h"
#include "foundation/DesignUnits.h"

#include <QMainWindow>
#include <QColor>
#include <QPixmap>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QToolBar;
class QToolButton;
class QWidget;
class TAboutForm;
class TBitmapForm;
class TEditMouse;
class TFormFrameProp;
class TFormFramesList;
class TFormWorkDB;
class TPrintDB;
class TMainEditMouseHost;
class TMainToolWindowHost;
class TWorkFormWindows;
class TMainSheetHost;
class TDialogPrintChoices;
class TFormHelp;
class TGraphicButton;
class TPrintPrinter;
class TQtPrinterDevice;
class TImageEditorBridge;
class TQvManager;
class TWorkForm;

void RegisterFormFormEditorTexts();
int FormFormEditorTextBase();

// Display unit of the editor, and the option "unit" of main_info that stores it.
enum TDisplayUnit : std::uint8_t { duMillimeters = 0, duInches = 1, duPixels = 2 };
TDisplayUnit DisplayUnitFromOption(int unitOption);

// An image strip of the skin: square cells as high as the strip, left to right. Empty when
// the name does not end in ".bmp" or the file cannot be read.
std::vector<QPixmap> LoadImageStrip(const QString &path);

class TFormFormEditor : public QMainWindow, public IPluginCaller {
    Q_OBJECT
public:
    explicit TFormFormEditor(const QString &programFolder, QWidget *parent = nullptr);
    ~TFormFormEditor() override;

    // The event handlers of the window's life, in the order they run.
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormHide();
    bool FormCloseQuery();
    void FormDestroy();

    // The window counts as shown and activated: showing it then runs no start-up screens, loads
    // no image editor and opens no gallery (developers' tools that show it offscreen).
    void MarkStarted() { FShown = FActivated = true; }

    bool LoadSkin();
    void ReadOptions();
    // Throws std::runtime_error when the file cannot be read (the lists keep what was read).
    void LoadLanguage(const QString &path);
    void CreateLogoButton();
    // Asks to save a modified design: false when the user cancels, or answers Yes and the save
    // fails (the reason is shown, the design stays open and modified).
    bool AskSaveChanges();
    void CloseDocument();
    void ExitMIClick();
    void GalleryMIClick(bool askToSave = true);
    // The design manager's commands: New, Open, Open archive, Import frame, Form parameters.
    void NewFormMIClick();
    void OpenFormMIClick();
    void OpenArchiveMIClick();
    void ImportFrameMIClick();
    void FormParametersMIClick();
    // Save: the open design into its path below the partition's users folder; a save that
    // fails says why and leaves the design modified.
    void SaveFormMIClick();
    // Writes the open design to the design path of the current design record (its folder made
    // when missing); the saved flag goes on only when the file was written, else false with
    // the reason.
    bool SaveDesign(QString &error);
    // Save as template: the current item alone, with its previews, into the partition's users
    // folder of the templates, where the gallery lists it.
    void SaveAsTemplateMIClick();
    // The design manager (null before the window is set up).
    TQvManager *Manager() const { return FManager.get(); }
    // The help menu entry and button: the editor's help file, or its topic for the mode.
    void HelpTessaroMIClick();
    // Print and Print setup: the open design's sheet through the printer driver.
    void SendToPrintMIClick();
    void PrintSetupMIClick();
    // The Help menu's About: the about box with a dialog border, shown modally.
    void AboutMIClick();

    // The open document (nullptr when none).
    TWorkForm *Document() const;
    // The one printer driver, over the installed printer; null before the window is set up.
    TPrintPrinter *PrinterDriver() const { return FPrinter.get(); }
    // A design is open while the first edit window exists: the design manager makes it with
    // the open document, CloseDocument frees both.
    bool DesignOpen() const { return FEditWin1 != nullptr; }
    // The first edit window over the open document, made with the window's updates locked
    // when there is none (the design manager's EnsureWorkForm, and DocumentOpened).
    void CreateFirstEditWindow();
    // The program's sheet layout and the main window's side of it.
    TBitmapForm *SheetLayout() const { return FSheetLayout.get(); }
    TMainSheetHost *SheetHost() const { return FSheetHost.get(); }
    // The bridge to the image editor, made when the window is first shown.
    TImageEditorBridge *ImageEditor() const { return FImageEditor.get(); }
    // The edit-image command: the current picture object in the image editor.
    void EditImageMIClick();
    // The split-print command: the current item to the split-print plug-in.
    void SplitPaperMIClick();
    TPluginCall *PluginCaller() const { return FPluginCall.get(); }
    // IPluginCaller: the current item's first side for the split-print plug-in, and the end of
    // its run.
    void FillImageList(TPluginImageList &List) override;
    void PluginFinished(uint8_t Answer) override;

    // ---- the view: modes, zoom, edit windows ----
    // After a design was created or loaded into the open document.
    void DocumentOpened();
    void PlacingFrameMIClick();
    void EditFrameMIClick();
    void ApplyZoom(bool rescale);
    void ZoomInMenuClick();
    void ZoomOutMenuClick();
    void FitonScreenClick();
    // Applies the text of the zoom box of the current mode.
    void ScaleComboBoxExit();
    void FitFrameToWindow();
    void RefreshView();
    void RelayoutEditWindows();
    void RepaintEditWindows();
    // After an undo or a reset of operations: the view follows the document's page and sides.
    void AfterUndo();
    // The history's three commands: one step back, back to the oldest state, forget the steps.
    void UndoButtonClick();
    void ResetOperButtonClick();
    void ResetUndoButtonClick();
    void ResetToolButtons();
    void EnableObjectButtons(bool enabled);
    // A drawing-tool button was pressed (its action).
    void sbTypeShape(QAction *button);
    void InsertButtonClick(bool text);
    void SetDisplayUnit(TDisplayUnit unit);
    void RulersMIClick();
    void ShowGridMIClick();
    void MaskMIClick();
    void SplitMIClick(bool horizontal);
    void QuickInfoMIClick();
    void FixContourMIClick();
    void CheckshowContourClick();
    // The gallery flags of the current partition ("main_gallery" of the option file).
    void ReadGalleryFlags();
    // The keys of the window and of its tool windows; true when the key was consumed.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers, bool keypad);
    bool FormKeyUp(int key);
    // The mouse editing of edit mode, shared by both edit windows.
    TEditMouse &EditMouse();
    // The frame properties window (edit mode) and the frame list window (placing mode): made
    // for an open design, the one of the mode shown with the main window, freed on close.
    void UpdateToolWindows(bool documentOpen);
    TFormFrameProp *FrameProperties() const { return FFrameProp; }
    TFormFramesList *FramesList() const { return FFramesList; }
    // The commands on the open design, each run by its menu entries, buttons and keys.
    void DeleteItemMenuClick();
    void CopyItemMenuClick();
    void PasteItemMenuClick();
    void MergeObjectsMIClick();
    void PopupPropertiesClick();
    void PopupBringtoFrontClick();
    void PopupSendtoBackClick();
    void PopuponothersideClick();
    void CalendarButtonClick();
    void ObjectListButtonClick();
    void ButtonRotateClick();
    void ButtonMakeCopyClick();
    void ButtontoFrontClick(bool toFront);
    // Select record: edit mode the current item's database, placing mode the design's databases
    // (the list window with more than one); a record chosen in the picker fills the regions.
    void DBButtonClick();
    void OpenViewDataBase(const QString &name);
    void SaveAsArchiveMIClick();
    // Description: the accompanying document the design's remark names, in the help window.
    void MenuDescriptionClick();
    // The pop-up rules of a menu, run each time it opens.
    void MenuPopupRules(QMenu *menu);
    // The menu of the edit windows for the mode, shown at a global position.
    void ShowContextMenu(const QPoint &globalPos);
    // The menu painter every menu of the window is drawn with.
    class TMenuItemOwnerDraw *MenuPainter() const { return FMenuPainter; }
    // The database work window, which carries out the Database menu's commands.
    TFormWorkDB *DatabaseWindow() const { return FWorkDB; }
    TFormEditWin *EditWindow1() const { return FEditWin1; }
    TFormEditWin *EditWindow2() const { return FEditWin2; }
    TEditViewSettings &ViewSettings() { return FView; }
    int CurrentTool = 0;
    bool HorizontalSplit = false;
    bool MaskShown = false;
    qint32 PageWidthZ = 0, PageHeightZ = 0;

    // Window state.
    double Zoom = 1.0;
    double PixelsPerMm = DesignPixelsPerMm;
    double MmPerPixel = MmPerDesignPixel;
    qint32 PaperWidth = 210;
    qint32 PaperHeight = 297;
    bool GridShown = false;
    bool RulersShown = true;
    bool ObjectInClipboard = false;
    TDisplayUnit DisplayUnit = duMillimeters;
    bool WindowWasHidden = false;
    bool FirstResize = false;
    bool ReallyExit = false;
    // The edit windows' popup menu in placing mode is the placing menu (else none).
    bool PlacingPopupMenu = false;
    bool FixContourOffered = false;
    bool MergeObjects = false;
    bool SplitPaperAllowed = false;
    bool StartWithStartScreen = false;
    bool ShowSerialNumber = false;
    // Set by the new-design dialog when the design got a new name: Save as template then asks
    // before it overwrites a template of that name.
    bool AskBeforeOverwriting = false;
    qint32 GridStepPx = 30;
    double GridStepInch = 0.25;
    QStringList DatabaseNames;
    // The menus' colours: the skin's, else white with black text.
    QColor MenuColour = Qt::white;
    QColor MenuFontColour = Qt::black;

    // Controls, named as the rest of the program knows them.
    QMenuBar *ToolBarMenu = nullptr;
    QWidget *PanelToolBarButtons = nullptr;
    QToolBar *ToolBarButtons = nullptr;
    QWidget *toolpanelEdit = nullptr;
    QToolBar *toolbarEdit = nullptr;
    QWidget *toolpanelPlacing = nullptr;
    QToolBar *ToolBarPlacing = nullptr;
    QWidget *PanelSendPlacing = nullptr;
    QWidget *PanelSendEdit = nullptr;
    QPushButton *PlacingModeButton = nullptr;
    QPushButton *EditModeButton = nullptr;
    QCheckBox *CheckshowContour = nullptr;
    QComboBox *ScaleComboBox = nullptr;
    QComboBox *ComboBoxPlacing = nullptr;
    QWidget *StatusPanel = nullptr;
    QWidget *ClientArea = nullptr;
    TGraphicButton *LogoButton = nullptr;

    // A menu entry, a menu-bar menu or a button by its name; nullptr when there is none.
    QAction *Action(const QString &name) const;
    QMenu *Menu(const QString &name) const;
    QToolButton *Button(const QString &name) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void BuildMenus();
    void BuildButtonBar();
    void BuildEditToolBar();
    void BuildPlacingToolBar();
    void BuildStatusPanel();
    void ConnectCommands();
    void ConnectDocumentCommands();
    void ConnectMenuRules();
    void SetUpOwnerDrawnMenus();
    void SetEnabled(const char *name, bool enabled);
    void AfterRegionEdit();
    // The keys that stand on more than one entry (Ctrl+C, Ctrl+V, Del): the mode's command.
    bool SharedKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // A disabled button of the big bar drawn by the window; false when the default drawing stays.
    bool DrawDisabledBigButton(QToolButton *button);
    void UpdateControls(bool documentOpen);
    void ConnectViewCommands();
    void CloseEditWindows();
    void ArrangeEditWindows();
    void ResetScrollPosition();
    void TakeFrameSizeFromPlacement();
    void SyncViewSettings();
    TFitRoom FitRoom() const;
    QComboBox *ZoomBox() const;
    void ApplyZoomBoxText(QComboBox *box);
    void ApplyTexts();
    void ApplyStripToToolBar(QToolBar *bar, const QStringList &stripFiles);
    void ReadOptionValues();

    // The long-lived objects, created in this order; each gets its work with its own part
    // of the program.
    void CreatePluginCaller();
    void CreateDatabaseWindow();
    void CreateWorkBitmap();
    void CreateMergeDatabases();
    void CreateSheetLayout();
    void CreateRegionClipboard();
    void CreateRegionPens();
    void CreatePrinterDriver();
    void CreateHelpWindow();
    void CreateDesignManager();
    void RunStartupScreens();
    void LoadImageEditorPlugin();

    QString FProgramFolder;
    bool FShown = false;
    bool FActivated = false;
    bool FDestroyed = false;
    std::unique_ptr<TQtPrinterDevice> FPrinterDevice;
    std::unique_ptr<TDialogPrintChoices> FPrintChoices;
    std::unique_ptr<TPrintPrinter> FPrinter;
    TFormHelp *FHelpWindow = nullptr;
    std::unique_ptr<TAboutForm> FSplashBox;
    std::unique_ptr<TMainSheetHost> FSheetHost;
    std::unique_ptr<TBitmapForm> FSheetLayout;
    std::unique_ptr<TImageEditorBridge> FImageEditor;
    std::unique_ptr<TQvManager> FManager;
    std::unique_ptr<TPluginCall> FPluginCall;
    std::unique_ptr<TMainEditMouseHost> FEditMouseHost;
    std::unique_ptr<TEditMouse> FEditMouse;
    std::unique_ptr<TMainToolWindowHost> FToolHost;
    std::unique_ptr<TWorkFormWindows> FToolLinks;
    std::unique_ptr<TWorkFormWindowsScope> FToolLinksScope;   // the document's windows while a document is open
    TFormFrameProp *FFrameProp = nullptr;
    TFormFramesList *FFramesList = nullptr;
    TFormWorkDB *FWorkDB = nullptr;
    std::unique_ptr<TPrintDB> FPickerDb;
    TEditViewSettings FView;
    TFormEditWin *FEditWin1 = nullptr;
    TFormEditWin *FEditWin2 = nullptr;
    class TMenuItemOwnerDraw *FMenuPainter = nullptr;
};
