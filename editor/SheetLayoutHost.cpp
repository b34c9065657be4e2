/*
 * Answers the sheet layout's requests by passing them to the open document, the sheet, the main
 * window or a callback. The document is not stored: each frame command asks OpenDocument() anew
 * and does nothing without one. The sheet, the views and the callbacks are set from outside and
 * may be absent.
 */
#include "editor/SheetLayoutHost.h"

#include "document/form/WorkForm.h"
#include "editor/FormFormEditor.h"

#include <QAction>

#include <utility>

namespace {

// The mode of the document's extra-paper placing that fills the paper with copies.
constexpr int FillWithCopies = 1;

} // namespace

TMainSheetHost::TMainSheetHost(TFormFormEditor &window) : FWindow(window) {}

// A second side is not kept without a main view: a null main clears both.
void TMainSheetHost::SetViews(TSheetWindow *main, TSheetWindow *secondSide)
{
    FMainView = main;
    FSecondView = main ? secondSide : nullptr;
}

TQvCustomForm *TMainSheetHost::Document() { return OpenDocument(); }

double TMainSheetHost::Zoom() const { return FWindow.Zoom; }

int TMainSheetHost::DisplayUnit() const { return FWindow.DisplayUnit; }

void TMainSheetHost::Redraw()
{
    if (OnRedraw)
        OnRedraw();
}

void TMainSheetHost::SetPlacingPopup(bool placingMenu) { FWindow.PlacingPopupMenu = placingMenu; }

// Uses the same callback as a refresh, so the listener cannot tell the two requests apart.
void TMainSheetHost::FrameListSelectCurrent() { RefreshFrameList(); }

void TMainSheetHost::RefreshFrameList()
{
    if (OnFrameListChanged)
        OnFrameListChanged();
}

void TMainSheetHost::UpdateFrameCommands(bool hasCurrentFrame)
{
    for (const char *name : {"EditFrameButton", "EditFrameMI"})
        if (QAction *action = FWindow.Action(QLatin1String(name)))
            action->setEnabled(hasCurrentFrame);
}

// Touches the button's action only; the menu item keeps the state UpdateFrameCommands gave it.
void TMainSheetHost::EnableEditFrame(bool enabled)
{
    if (QAction *action = FWindow.Action(QStringLiteral("EditFrameButton")))
        action->setEnabled(enabled);
}

void TMainSheetHost::CopyCommand()
{
    if (TWorkForm *doc = OpenDocument())
        doc->CopyFramesToClipboard();
    if (FSheet)
        FSheet->CopySelectedPlacements();
}

// Copying treats document and sheet separately, but pasting needs both, and at least one frame on
// the clipboard. The frames go in before their placements.
void TMainSheetHost::PasteCommand()
{
    TWorkForm *doc = OpenDocument();
    if (!doc || !FSheet || FrameClipboardCount() == 0)
        return;
    doc->PasteFramesFromClipboard();
    FSheet->PastePlacements();
}

void TMainSheetHost::DeleteCurrentFrame()
{
    if (TWorkForm *doc = OpenDocument())
        doc->DeleteCurrentFrame();
}

void TMainSheetHost::ExchangeFrames(int a, int b)
{
    TWorkForm *doc = OpenDocument();
    // An index out of range leaves the order alone: with 3 frames, exchanging 2 and 3 does
    // nothing.
    if (doc && a >= 0 && b >= 0 && a < doc->FrameCount() && b < doc->FrameCount())
        std::swap(doc->Frames[size_t(a)], doc->Frames[size_t(b)]);
}

void TMainSheetHost::MarkModified()
{
    if (TWorkForm *doc = OpenDocument())
        doc->Saved = false;
}

void TMainSheetHost::ApplyExtraPaper()
{
    if (TWorkForm *doc = OpenDocument())
        doc->PlaceFramesOnExtraPaper(FillWithCopies);
}
