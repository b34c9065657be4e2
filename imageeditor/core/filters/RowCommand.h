#pragma once
// The protocol of the commands that are rows (FilterRows.h): the filters and the colour
// commands. A text layer is refused (status 5), a selection that misses the layer is refused
// (status 6), the command's parameter dialog opens by class name and previews every change on
// the layer from a backup taken when it opened, Cancel puts the layer and the modified flag
// back, and OK keeps the last preview as the step. The class name, caption, published
// parameters and the order in which the dialog feeds them are the row's. A family says how the
// work is done (Apply) and how a selection confines it: through a region set on the layer
// bitmap while the dialog is open (the filters), or by the family's own test of the selection
// mask (the colour commands).
#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/filters/FilterRows.h"

#include <QString>
#include <QStringList>

class LBitmap;

// Sets the published parameters Names, in that order, from the connector's P1, P2, P3 through
// their accessors, so dialogs and scripts are clamped alike.
void ReadNamedParams(TActionObject &Action, const QStringList &Names);
// The caption of a row: its term, or its built-in text where the settings file has none.
QString FilterRowCaption(const TFilterRow &Row);

class TRowCommand : public TNonMouseAction, public TFilterParamValues {
public:
    TRowCommand(TConnectorObject &Connector, const TFilterRow &Row);
    ~TRowCommand() override;
    QString ClassName() const override;
    const TActionProperties &Properties() const override;
    QString GetCaption() const override;
    // Feeds the row's dialog parameters from P1, P2, P3 through their accessors.
    void ReadParams() override;
    bool Execute() override;
    void Undo() override;

    // Whether a slow preview may first run on a reduced copy of the backup (FilterDialogService).
    virtual bool ReducesPreview() const { return !UsesPreviewBitmap; }

    bool DialogShown = false;
    bool HasDialog = true;
    bool UsesPreviewBitmap = false;   // the dialog previews on a reduced copy of its own
    QString DialogClassName;
    LBitmap *Backup = nullptr;

protected:
    // The work on the layer, from the backup while the dialog is open; sets the status, the
    // changes and the modified flag.
    virtual void Apply() = 0;

    bool SelectionExists() const;
    // The selection's region on the layer bitmap; false (and no region) when its area there
    // is empty. True without a selection.
    bool SetSelectionRegion();
    void RemoveSelectionRegion();
    bool DialogOpen() const { return FDialogOpen; }
    // Copies the layer into the stroke buffer, which becomes the backup.
    void MakeBackup();
    // Puts the backup's pixels into the layer (same shape only) without touching the region
    // set on the layer.
    void RestoreBackup();

    // True: a selection confines the work through the region on the layer bitmap, set while
    // the dialog is open. False: the family reads the selection's mask itself.
    bool ConfinesByRegion = true;
    // True: OK before any preview ran leaves the layer as it was and no step enters the
    // history. False: OK always makes the step.
    bool OkNeedsARun = true;

private:
    bool FDialogOpen = false;
};
