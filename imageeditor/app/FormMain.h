#pragma once
// TFormMain: the image editor's main window. It holds the menu bar, the command bar, the tool
// option place, the layer bar, the tool panel and the status bar with its progress display;
// owns the editing context and the document window; places the parameter dialogs; and ends an
// edit cycle of the plug-in interface by hiding itself, which reports to the host whether the
// picture changed.
//
// The action table, the tool panel and the settings texts fill the window through the small
// Build* and Create* functions below; without them the window has its fixed commands only.
#include "imageeditor/core/CommandRunner.h"
#include "imageeditor/core/ConnectorObject.h"
#include "imageeditor/core/FileCommands.h"
#include "platform/imaging/StatusCallback.h"
#include "plugin_api/CommonInfo.h"

#include <QByteArray>
#include <QCursor>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QString>

#include <memory>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class TEditorCommands;
class TFileOpenAction;
class TFormImage;
class TFormNavigator;
class TFormMain;
class TStatusProgressPanel;
class TEditorMenuStyle;
class TEditorServices;

// What the main window keeps of its open document. The document window stands behind it.
class TMainDocument {
public:
    virtual ~TMainDocument() = default;
    virtual QWidget *Widget() = 0;
    // Applies the open step's changes, takes the file name and makes the step history entry 0.
    virtual void Opened(std::unique_ptr<TFileOpenAction> Step, const QString &FileName) = 0;
    // Asks whether it may close (the save question); false keeps it open.
    virtual bool CloseQuery() = 0;
    virtual bool Modified() const = 0;
    virtual bool IsReady() const = 0;
};

// The fixed cursor numbers of the tools and the resource names they are loaded from.
struct TCursorEntry {
    int Number;
    const char *Resource;
};
extern const TCursorEntry EditorCursors[66];

class TFormMain : public QMainWindow, public TDocumentHost, public TCommandHost {
    Q_OBJECT
public:
    enum TMode { ProgramMode, PluginMode };
    explicit TFormMain(TMode Mode, QWidget *Parent = nullptr);
    ~TFormMain() override;

    TMode Mode() const { return FMode; }
    TConnectorObject &Context() { return *FContext; }

    // Keeps CallBack, opens FileName (the open dialog when empty) as the first history entry
    // and shows the window; true when a document window holds the picture.
    bool OpenForEditing(const QString &FileName, TPluginCallBack CallBack);
    TMainDocument *Document() const { return FDocument.get(); }
    // The document window, or nullptr when none is open.
    TFormImage *DocumentWindow() const;
    bool DocumentReady() const { return FDocumentReady; }
    void RefreshDocumentReady();

    // Runs a command by class name through the command runner: its undo data, its run, the
    // change set carried out by the document window and its history entry.
    Q_INVOKABLE bool RunNonMouseAction(const QString &ClassName);
    TCommandRunner &Runner() { return *FRunner; }
    // The action table, menus, tool panel, option bars and layer bar with their dispatch.
    TEditorCommands &Commands() { return *FCommands; }

    // The status bar.
    void UpdateStatusBar() override;
    void HideShapePicker() override;
    int Progress() const { return FProgress; }
    QStatusBar *StatusBarWidget() const;
    QWidget *ProgressPanel() const;
    int PanelWidth(int Index) const;
    QString PanelText(int Index) const;
    // The progress of long operations: stores the percentage (100 as 0), repaints the progress
    // panel at every tenth percent and answers 1 (go on).
    static int LeadStatusCallback(int Percent, void *UserData);

    // Parameter dialogs open where the last one was closed, kept on the screen.
    void PlaceDialog(QWidget *Form);
    void RememberDialogPos(QWidget *Form);

    // The tools' screen cursors by number; the default cursor for a number without one.
    void LoadCursors();
    QCursor CursorOf(int Number) const;
    bool HasCursor(int Number) const { return FCursors.contains(Number); }

    // A command of the window by its name; nullptr when there is none.
    QAction *Action(const QString &Name) const;
    QMenu *Menu(const QString &Name) const;
    TEditorMenuStyle *MenuStyle() const { return FMenuStyle.get(); }

    // File > Exit: hides the window in plug-in mode, closes it otherwise.
    void FileExit1();
    // Prints the flattened picture through the host's print plug-in.
    Q_INVOKABLE void ActionPrintImageExecute();
    void SendToPrintPlugin(const QString &Path);
    void ClosePrintPlugin();
    // The print plug-in is done: the windows come back and it is closed from the timer.
    static void PrintPluginDone(int32_t Changed);

    // One tick of the 100 ms timer with the pointer at GlobalPointer.
    void Timer1Tick(const QPoint &GlobalPointer);

    // Where the editor's files are.
    QString PluginFolder() const { return FPluginFolder; }
    QString TempFolder() const { return FTempFolder; }
    QString HelpFolder() const { return FHelpFolder; }

    // TDocumentHost
    void OpenDocumentWindow(TConnectorObject &Context, const QString &FileName, bool Show) override;

    // TCommandHost
    bool HasDocument() const override { return FDocument != nullptr; }
    bool DocumentHasLayers() const override;
    TSelectionObject *DocumentSelection() override;
    void SyncConnector() override;
    void ApplyChanges() override;
    void PushHistory(std::unique_ptr<TActionObject> &Action) override;
    void ClearHistory() override;
    void UpdateActionStates() override;
    void FinishCrop(bool Apply) override;
    void FinishFreeTransform(bool Apply) override;
    bool CloseDocumentForOpen() override;
    void OpenForEditing(const QString &FileName) override { OpenForEditing(FileName, FHostCallBack); }

protected:
    void showEvent(QShowEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;

private:
    // Creation in its fixed order; each part is a small step the later units fill.
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormHide();
    void FormDestroy();
    void ReadFolders();
    void CreateNavigator();
    void CreateActions();
    void BuildMainMenuBar();
    void BuildCommandBar();
    void BuildLayerBar();
    void BuildToolPanel();
    void BuildStatusBar();
    void SetFixedShortcuts();
    void ApplyMenuStyle();
    void HideToolWindows();
    void MinimizeToolWindows();
    void RestoreToolWindows();
    void Timer1Timer();
    void DocumentPointerLeft();
    void ApplicationEventsActivate();
    void TimerCallBackTimer();
    bool HandedFileRewritten() const;
    QAction *AddAction(const QString &Name, const QString &Caption, const QString &MenuName = QString());

    TMode FMode;
    std::unique_ptr<TConnectorObject> FContext;
    std::unique_ptr<TMainDocument> FDocument;
    std::unique_ptr<TCommandRunner> FRunner;
    std::unique_ptr<TEditorCommands> FCommands;
    TFormNavigator *FNavigator = nullptr;   // a child of the window, freed with it
    bool FDocumentReady = false;
    TPluginCallBack FHostCallBack = nullptr;
    // The file the host handed over in this edit cycle and the digest of its contents then: a
    // save into it counts as a change even when the document's flag was cleared on the way.
    QString FHandedFile;
    QByteArray FHandedDigest;
    bool FMinimized = false;
    bool FHiddenForPrint = false;
    int FProgress = 0;
    QString FModuleFileName;
    QString FPluginFolder;
    QString FTempFolder;
    QString FHelpFolder;
    QMap<int, QCursor> FCursors;
    QMap<QString, QMenu *> FMenus;
    std::unique_ptr<TEditorMenuStyle> FMenuStyle;
    TProgrammInfo FPrintPlugin;
    std::unique_ptr<TPluginImageList> FPrintList;
    std::unique_ptr<TEditorServices> FServices;

public:
    // The window's parts, named as the rest of the editor knows them.
    QToolBar *ToolBarMainMenu = nullptr;
    QWidget *PanelTools = nullptr;
    QToolBar *ToolBarUndo = nullptr;
    QWidget *Panel1 = nullptr;
    QWidget *PanelVisual = nullptr;
    QWidget *PanelColor = nullptr;
    QWidget *PanelVisualButtons = nullptr;
    QWidget *ClientArea = nullptr;
    QLabel *StatusPanel0 = nullptr;
    TStatusProgressPanel *StatusPanel1 = nullptr;
    QLabel *StatusPanel2 = nullptr;
    QTimer *Timer1 = nullptr;
    QTimer *TimerCallBack = nullptr;
    QPointer<QWidget> FormNavigator;   // the navigator as the window hides and shows it
    TFormNavigator *Navigator() const { return FNavigator; }
};
