#include "imageeditor/core/filters/FilterCommand.h"

#include "platform/imaging/BitmapRegion.h"
#include "platform/imaging/FilterFrame.h"

TBaseLeadFilters::TBaseLeadFilters(TConnectorObject &AConnector, const TFilterRow &ARow) : TRowCommand(AConnector, ARow) {}

const TActionProperties &TBaseLeadFilters::ClassProperties()
{
    return TNonMouseAction::ClassProperties();
}

int TBaseLeadFilters::RunFilter()
{
    return Row().Run ? Row().Run(*this) : LSuccess;
}

// A run on the layer that started from the backup goes back to the backup when it is stopped,
// so the filter itself need not copy its area for that.
int TBaseLeadFilters::RunFilterFromBackup()
{
    TConnectorObject &C = *Connector;
    if (isActionRun || !Backup || FilterTarget != C.LayerBitmap)
        return RunFilter();
    const LCallerRestoresAfterStop CallerRestores;
    const int Code = RunFilter();
    if (Code == LErrorUserAbort)
        RestoreBackup();
    return Code;
}

void TBaseLeadFilters::ApplyFilter()
{
    TConnectorObject &C = *Connector;
    if (!C.LayerBitmap)
        return;
    if (!isActionRun && Backup)
        RestoreBackup();
    if (!SetSelectionRegion()) {
        C.Status = scNoIntersect;
        return;
    }
    FilterTarget = UsesPreviewBitmap && C.PreviewBitmap ? C.PreviewBitmap : C.LayerBitmap;
    const int Code = RunFilterFromBackup();
    // A run stopped for a newer preview is no failure: the next run starts from the backup.
    if (Code != LSuccess && Code != LErrorUserAbort)
        C.Status = scFilterFailed;
    // Outside an open dialog the region ends with the run, so it cannot confine a later
    // operation on this layer once the selection has changed.
    if (!DialogOpen())
        RemoveSelectionRegion();
    C.Changes = chRepaint;
    C.Modified = true;
}
