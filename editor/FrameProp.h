#pragma once
// TFormFrameProp: the tool window of edit mode for the current item of the open document. It
// lists the item's regions by name (the region drawn last at the top), selects regions from the
// list, shows and edits the lower-left corner of a single selected region in the display unit,
// binds the item to a merge database, runs the main window's object commands and chooses the
// side view of two-sided designs. The open document's region-list operations (fill, sync,
// refresh, select from the list, shape information, corner fields) are its methods.
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QListWidget;
class QToolButton;
class TCornerEdit;
class TToolWindowHost;
class TWorkForm;
class TWorkFrame;

class TFormFrameProp : public QWidget {
    Q_OBJECT
public:
    TFormFrameProp(TToolWindowHost &host, QWidget *parent = nullptr);
    ~TFormFrameProp() override;

    // The document shown; the open document when none is set.
    void SetDocument(TWorkForm *document) { FDocument = document; }
    TWorkForm *Document() const;

    void FillDatabaseCombo();
    void SelectDatabase(const QString &name);
    void ShowDatabaseCombo(bool visible);
    void UpdateButtons();
    void ShowSideButtons();
    void SideViewClicked(int view);

    // ---- the open document's region list ----
    void FillRegionList();
    void SyncRegionListSelection(int last, bool snapshotIfChanged);
    void RefreshRegionList();
    void SelectRegionFromList(int index, bool select, bool makeCurrent);
    void ShowShapeInfo();
    void UpdateCornerFields(bool keepCloseText);
    // The list entry of a region and back: the region drawn last is entry 0.
    int EntryOfRegion(int region) const;
    int RegionOfEntry(int entry) const;

    // ---- user actions ----
    void ListClicked();
    void ListKeyReleased();
    void ListDoubleClicked();
    void DatabaseChosen();
    void CornerEntered(bool horizontal);

    float CornerX = 0, CornerY = 0;

    QLabel *LabelConnection = nullptr;
    QComboBox *ComboBoxDB = nullptr;
    QLabel *LabelLIst = nullptr;
    QListWidget *ListBoxShapes = nullptr;
    QLabel *LabelConer = nullptr;
    QLabel *LabelXY = nullptr;
    TCornerEdit *EditX = nullptr;
    TCornerEdit *EditY = nullptr;
    QToolButton *SBDelete = nullptr;
    QToolButton *SBcopy = nullptr;
    QToolButton *SBPaste = nullptr;
    QToolButton *toBackButton = nullptr;
    QToolButton *toFrontButton = nullptr;
    QToolButton *sbFirstSec = nullptr;
    QToolButton *SBFirst = nullptr;
    QToolButton *sbSec = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TWorkFrame *Frame() const;
    void RepaintEntries();
    void AddSelectionToUpdateRect();
    void MoveSelectionBy(int dx, int dy);
    bool Placing() const;

    TToolWindowHost &FHost;
    TWorkForm *FDocument = nullptr;
    int FLastDatabaseIndex = 0;
};
