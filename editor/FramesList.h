#pragma once
// TFormFramesList: the tool window of placing mode. It lists the items of the open document by
// number, shows the merge database of the selected item, shows and edits the lower-left corner
// of its placement on the sheet, runs the main window's item commands and chooses the side view
// of two-sided designs.
#include <QWidget>

class QLabel;
class QListWidget;
class QToolButton;
class TBitmapForm;
class TCornerEdit;
class TQvCustomForm;
class TToolWindowHost;

class TFormFramesList : public QWidget {
    Q_OBJECT
public:
    TFormFramesList(TToolWindowHost &host, QWidget *parent = nullptr);
    ~TFormFramesList() override;

    // The document and the sheet layout shown (the open document and the program's sheet
    // layout in the program).
    void SetDocument(TQvCustomForm *document, TBitmapForm *sheet);

    void FillFrameList();
    void ShowFramePosition();
    void UpdateButtons();
    void ShowSideButtons();
    void ShowDatabaseLabel(bool visible);
    void SideViewClicked(int view);
    void FrameClicked();
    void CornerEntered(bool horizontal);

    QLabel *LabelConnection = nullptr;
    QLabel *LabelDB = nullptr;
    QLabel *LabelFramesLIst = nullptr;
    QListWidget *ListBoxFrames = nullptr;
    QLabel *LabelConer = nullptr;
    QLabel *LabelXY = nullptr;
    TCornerEdit *EditX = nullptr;
    TCornerEdit *EditY = nullptr;
    QToolButton *SBDelete = nullptr;
    QToolButton *SBcopy = nullptr;
    QToolButton *SBPaste = nullptr;
    QToolButton *SBtoBack = nullptr;
    QToolButton *SBtoFront = nullptr;
    QToolButton *SBRotate = nullptr;
    QToolButton *SBMakeCopy = nullptr;
    QToolButton *SBFirstSec = nullptr;
    QToolButton *SBFirst = nullptr;
    QToolButton *SBSec = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    bool AnyPlacementSelected() const;
    void Run(int command);

    TToolWindowHost &FHost;
    TQvCustomForm *FDocument = nullptr;
    TBitmapForm *FSheet = nullptr;
};
