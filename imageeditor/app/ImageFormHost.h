#pragma once
// What the document window needs of the editor's main window: the editing context, the tools,
// the refreshes after a step, the colour swatches, the navigator and the script recorder. The
// main window implements it; every operation but the context has a default, so the document
// window also works in a window of its own (tests, the batch run).
#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/ConnectorObject.h"

#include <QColor>
#include <QCursor>
#include <QRect>
#include <memory>
#include <vector>

class QMenu;
class TBitmap32;
class TFormImage;

class TImageFormHost {
public:
    virtual ~TImageFormHost() = default;

    virtual TConnectorObject &Connector() = 0;

    // The long-lived mouse tools in list order, each with its Active flag; and the current tool
    // (one of them, the document's selection, or none), whose steps enter the history.
    virtual std::vector<TMouseAction *> MouseTools() { return {}; }
    virtual TMouseAction *CurrentTool() { return nullptr; }

    // Copies the current document's state into the context; a main window refreshes its
    // status bar afterwards.
    virtual void SyncConnector();
    virtual void UpdateActionStates() {}
    virtual void FillLayerCombo() {}
    // Offers to clear the current document's history after an undo snapshot failed: OK clears
    // it and says so.
    virtual void AskClearHistory();
    // Keys the document window passes on after its tools, for the shortcuts.
    virtual void FormKeyDown(quint16 &Key, TShiftState Shift) { (void)Key, (void)Shift; }
    virtual void SetColorSwatches(const QColor &Fore, const QColor &Back) { (void)Fore, (void)Back; }

    virtual void SetCurrentDocument(TFormImage *Document) { FCurrentDocument = Document; }
    virtual TFormImage *CurrentDocument() const { return FCurrentDocument; }
    // The document window closed after its close query agreed (change bit 0x800 or close()).
    // It may be in the middle of carrying out a change set: free it later, not here.
    virtual void DocumentClosed(TFormImage *Document) { (void)Document; }

    // The screen cursor of a cursor number the tools put into the context (-11 the hourglass,
    // 0 the default); a main window answers with its loaded cursors.
    virtual QCursor CursorFor(int Number) const;

    // Before the save question of the close query: asks about a pending free transform or
    // crop and applies or drops it; false when the user cancelled.
    virtual bool ResolvePendingEdits() { return true; }

    // Script recording: while it runs, each tool step in the history is also recorded.
    virtual bool IsRecordingScript() const { return false; }
    virtual void AddRecordedStep(std::unique_ptr<TActionObject> Step) { (void)Step; }

    // The navigator's overview bitmap (null without a navigator), told the zoom, and told
    // where the picture and the visible part lie in the overview after each render.
    virtual TBitmap32 *NavigatorBitmap() { return nullptr; }
    virtual void NavigatorUpdateScale(float Scale) { (void)Scale; }
    virtual void NavigatorRendered(const QRect &PictureRect, const QRect &ViewFrame) { (void)PictureRect, (void)ViewFrame; }

    // The document window's context menu (none while the main window says so).
    virtual QMenu *DocumentPopupMenu() { return nullptr; }

private:
    TFormImage *FCurrentDocument = nullptr;
};

// Colours of the context (32 bits, alpha ignored) as window colours.
QColor WindowColorOf(TColor32 Color);
