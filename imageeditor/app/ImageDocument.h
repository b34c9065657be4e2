#pragma once
// The main window's open document: the document window over the main window's editing
// context, its cursors and its enabling.
#include "imageeditor/app/FormMain.h"
#include "imageeditor/app/ImageForm.h"
#include "imageeditor/app/ImageFormHost.h"

class TImageDocument : public TMainDocument, public TImageFormHost {
public:
    // Makes the document window in Parent from the picture the file-open command has just
    // read into the owner's context; the window builds the document at once.
    TImageDocument(TFormMain &Owner, QWidget *Parent, const QString &FileName, bool Show);
    ~TImageDocument() override;

    TFormImage *Form() const { return FForm; }

    // The main window's side.
    QWidget *Widget() override;
    void Opened(std::unique_ptr<TFileOpenAction> Step, const QString &FileName) override;
    bool CloseQuery() override;
    bool Modified() const override;
    bool IsReady() const override;

    // The document window's side.
    TConnectorObject &Connector() override;
    QCursor CursorFor(int Number) const override;
    // The document's state into the context, then the status bar.
    void SyncConnector() override;
    void UpdateActionStates() override;
    void SetColorSwatches(const QColor &Fore, const QColor &Back) override;
    // The main window's tools, its layer bar and its context menu.
    std::vector<TMouseAction *> MouseTools() override;
    TMouseAction *CurrentTool() override;
    void FillLayerCombo() override;
    QMenu *DocumentPopupMenu() override;
    // The runner's clear-history question and its questions about a pending free transform
    // or crop, asked before the save question of the close query.
    void AskClearHistory() override;
    bool ResolvePendingEdits() override;
    bool IsRecordingScript() const override;
    void AddRecordedStep(std::unique_ptr<TActionObject> Step) override;
    // The main window's navigator: its overview, its percentage and its frame.
    TBitmap32 *NavigatorBitmap() override;
    void NavigatorUpdateScale(float Scale) override;
    void NavigatorRendered(const QRect &PictureRect, const QRect &ViewFrame) override;

private:
    TFormMain &FOwner;
    TFormImage *FForm = nullptr;
};
