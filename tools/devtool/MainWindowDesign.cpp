/*
 * Brings the main window to a known state for developer commands: a design open, the wanted mode
 * active and one thing selected. OpenDesignInMode has to come first, because SelectByName works on
 * the open document and lets the global PlacingMode decide whether the name is a region or an
 * item. Failures are reported by throwing EMainWindowDesignError.
 */
#include "tools/devtool/MainWindowDesign.h"

#include "document/form/WorkForm.h"
#include "document/frame/WorkFrame.h"
#include "editor/FormFormEditor.h"
#include "editor/FramePlacing.h"
#include "editor/QvManager.h"
#include "foundation/state/TessaroGlobal.h"

#include <QFileInfo>

void OpenDesignInMode(TFormFormEditor &window, const QString &path, bool editMode)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        throw EMainWindowDesignError(path.toStdString() + ": no such design");
    if (!window.Manager() || !window.Manager()->OpenDesignPath(path, window.PaperWidth, window.PaperHeight))
        throw EMainWindowDesignError(path.toStdString() + ": the design could not be opened");
    if (editMode) {
        window.EditFrameMIClick();
        // The menu handler's outcome is read from the global mode: a value other than 0 afterwards
        // means that edit mode was not entered.
        if (TessaroGlobals().PlacingMode != 0)
            throw EMainWindowDesignError(path.toStdString() + ": the design has no item to edit");
    }
}

void SelectByName(TFormFormEditor &window, const QString &name)
{
    TWorkForm *doc = OpenDocument();
    if (!doc)
        throw EMainWindowDesignError("no design is open");
    if (TessaroGlobals().PlacingMode == 0) {
        TWorkFrame *frame = doc->CurrentWorkFrame();
        // A null frame ends the loop at once and leads to the throw below. The first region with
        // the name wins.
        for (int i = 0; frame && i < frame->GetRegionCount(); ++i) {
            if (frame->GetRegionName(i) == name) {
                frame->EndShapeEdit(false, true);
                frame->SelectRegion(i, true, true);
                window.RepaintEditWindows();
                return;
            }
        }
        throw EMainWindowDesignError(name.toStdString() + ": no region of that name");
    }
    TBitmapForm *sheet = window.SheetLayout();
    // Item i belongs to placement i, so both counts bound the loop: with 3 items and 2 placements
    // only 0 and 1 are compared.
    for (int i = 0; sheet && i < doc->FrameCount() && i < sheet->PlacementCount(); ++i) {
        if (doc->Frames[size_t(i)]->Caption == name) {
            sheet->DeselectAll();
            sheet->PlacementAt(i).Selected = true;
            doc->CurrentFrame = i;
            window.RepaintEditWindows();
            return;
        }
    }
    throw EMainWindowDesignError(name.toStdString() + ": no item of that name");
}
