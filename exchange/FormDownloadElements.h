#pragma once
// The template download dialog of the internet menu: publishers, their partitions,
// categories and sub-categories, and the templates a publisher offers for a category, in one
// tree; previews of the template under the mouse and thumbnails of one category; the
// selection list with its sizes; and the batch download of the selected packages into a
// destination folder, followed once per opening by the report request.
//
// Every transfer runs through the dialog's TDownloadManager on its worker thread while the
// handler that asked for it waits with the event loop running, so that the Stop button, the
// busy timer, hovering and closing keep working.
#include "exchange/DownloadManager.h"

#include <QDialog>
#include <QPointer>

#include <map>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTimer;
class QTreeView;

class TFormDownloadElements : public QDialog {
public:
    explicit TFormDownloadElements(QWidget *owner = nullptr);
    ~TFormDownloadElements() override;

    // Controls, by the names the dialog's texts and tests use.
    QSplitter *Splitter = nullptr;   // tree | preview pane | selection list
    QTreeView *TreeView = nullptr;
    TDownloadTree *Tree = nullptr;
    QLabel *LabelTreeView = nullptr;
    QScrollArea *ScrollBoxPreview = nullptr;
    QLabel *LabelNodeName = nullptr;
    QListWidget *ListBoxSelected = nullptr;
    QLabel *LabelDownloadList = nullptr;
    QLabel *ImagePreview = nullptr;
    QLabel *ImageChecking = nullptr;
    QPushButton *ButtonStartDownLoad = nullptr;
    QPushButton *ButtonStopDownload = nullptr;
    QGroupBox *GroupBoxDstDir = nullptr;
    QLineEdit *EditDstDir = nullptr;
    QPushButton *CreateDstDirButton = nullptr;
    QPushButton *BrowseDstDirButton = nullptr;
    QLabel *LabelPrompt1 = nullptr;
    QLabel *LabelPrompt2 = nullptr;
    QLabel *LabelProcessTotal = nullptr;
    QLabel *LabelProcessCurrent = nullptr;
    QProgressBar *ProgressBarTotal = nullptr;
    QProgressBar *ProgressBarCurrent = nullptr;
    QTimer *Timer = nullptr;

    TDownloadManager &Manager() { return *FManager; }
    const TDownloadProgressView &ProgressView() const { return FView; }

    // --- The tree ---------------------------------------------------------------------
    // The expansion rules; false when the node must stay closed.
    bool NodeExpanding(TDownloadItem *node);
    void LoadCategories(TDownloadItem *node, const QString &iniFile, const QString &basePath, const QString &section);
    void LoadTemplateList(TDownloadItem *node);
    // A double click on a node: marks or unmarks it (and what is below it).
    void TreeViewDblClick(TDownloadItem *node);
    // A right double click (or Ctrl double click) on a node: fetches previews.
    void TreeViewRDblClick(TDownloadItem *node);
    void TreeViewMouseMove(const QPoint &position);
    void TreeViewMouseLeave();
    int SelectSubtree(TDownloadItem *node, bool value);

    // --- Previews and thumbnails ------------------------------------------------------
    bool FetchPreview(TQvDownloadInfo *info);
    void FetchHoveredPreview();
    void FetchThumbnailPreview(int index);
    void FetchCategoryPreviews(TDownloadItem *category);
    void ShowThumbnails(TDownloadItem *node);
    void RefreshThumbnails(TDownloadItem *category);
    void ClearPreviewPane();
    void SetNodeLabel(const QString *caption);
    void UpdateCheckMark(TDownloadItem *node);
    // The thumbnail controls of child i ("Imagef" i, "ImageS" i, "LabelS" i), made only
    // while their row is in view; nullptr otherwise.
    QLabel *ThumbnailPicture(int i) const;
    QLabel *ThumbnailMark(int i) const;
    QLabel *ThumbnailCaption(int i) const;
    void ImageInSBDblClick(int index, Qt::KeyboardModifiers pressModifiers);
    void SelectMouseUp(int index);
    TDownloadItem *PaneNode() const { return FPaneNode; }

    // --- The selection list -----------------------------------------------------------
    void RebuildSelectionList();
    void RemoveSelectedRows();
    void UpdateDownloadButton();
    // Sum of the selected templates' sizes, each taken to whole thousands.
    qint64 SelectionTotal() const;
    TQvDownloadInfo *RowTemplate(int row) const;

    // --- Transfer control -------------------------------------------------------------
    void PrepareTransfer();
    void EnableControls(bool on);
    void ButtonStopDownloadClick();
    void DownloadProgress(qint64 total, qint64 done, bool timerOn, bool &cancel);
    void UpdateProgress(qint64 total, qint64 done);
    bool CancelRequested() const { return FCancel; }

    // --- Destination, batch and report ------------------------------------------------
    bool CheckDestination();
    void CreateDstDirButtonClick();
    void BrowseDstDirButtonClick();
    void ButtonStartDownloadClick();
    // The batch; false when it stopped (Stop, lost connection).
    bool DownloadSelected();
    bool ReportSent() const { return FReportSent; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    struct TThumbnail {
        QLabel *Picture = nullptr;
        QLabel *Mark = nullptr;
        QLabel *Caption = nullptr;
    };

    void BuildControls();
    void ApplyTexts();
    void MirrorProgress();
    void TimerTimer();
    void ShowPreview(QLabel *label, const QImage &image);
    TQvDownloadInfo *ThumbnailTemplate(int index) const;
    void AddThumbnail(TDownloadItem *child, int i);
    void MakeVisibleThumbnails();
    void RefreshOrRebuildThumbnails(TDownloadItem *parent);
    void ToggleTemplate(TQvDownloadInfo *info);
    void AfterMarking();
    bool IsInView(int row) const;
    void ExpandAndLoad(TDownloadItem *node);
    void LoadTemplateListWithStop(TDownloadItem *node);
    void RemoveFetchedTemplate(TQvDownloadInfo *info);
    void WidenTreeForNames();
    QString Destination() const;

    TDownloadProgressView FView;
    std::unique_ptr<TDownloadManager> FManager;
    std::unique_ptr<TInetSettings> FInet;
    QString FLangExt;
    QString FReportAddress;
    QString FCurrentItemName;
    bool FCancel = false;
    qint64 FSelectionTotal = 0;   // of the rows in the selection list
    bool FSingleItem = false;
    bool FReportSent = false;
    bool FHandlersAttached = true;
    bool FControlsOn = true;
    bool FLargePreviewShows = false;
    bool FClosing = false;
    QPoint FMousePosition;
    TDownloadItem *FHoverNode = nullptr;
    TDownloadItem *FLargePreviewNode = nullptr;
    TDownloadItem *FPaneNode = nullptr;
    Qt::KeyboardModifiers FTreeModifiers;
    Qt::KeyboardModifiers FThumbModifiers;
    QImage FMarks[2];
    QWidget *FPaneContent = nullptr;
    std::map<int, TThumbnail> FThumbnails;
};
