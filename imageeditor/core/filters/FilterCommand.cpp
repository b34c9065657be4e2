#include "imageeditor/core/filters/FilterCommand.h"

#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/FilterDialogService.h"
#include "imageeditor/core/SelectionObject.h"
#include "platform/imaging/BitmapRegion.h"
#include "platform/imaging/FilterFrame.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// The protocol

TBaseLeadFilters::TBaseLeadFilters(TConnectorObject &AConnector, const TFilterRow &ARow)
    : TNonMouseAction(AConnector), TFilterParamValues(ARow)
{
    SavedModified = AConnector.Modified;
    DialogClassName = QString::fromLatin1(ARow.DialogClass);
    HasDialog = ARow.HasDialog();
    UsesPreviewBitmap = ARow.Has(frPreviewBitmap);
    if (ARow.ID)
        ID = ARow.ID;
}

TBaseLeadFilters::~TBaseLeadFilters()
{
    RemoveSelectionRegion();
}

QString TBaseLeadFilters::ClassName() const
{
    return QString::fromLatin1(Row().ClassName);
}

const TActionProperties &TBaseLeadFilters::ClassProperties()
{
    return TNonMouseAction::ClassProperties();
}

const TActionProperties &TBaseLeadFilters::Properties() const
{
    return FilterRowProperties(Row(), ClassProperties());
}

QString FilterRowCaption(const TFilterRow &Row)
{
    const QString Key = QString::fromLatin1(Row.CaptionKey), Default = QString::fromLatin1(Row.CaptionDefault);
    if (Key.isEmpty())
        return Default;
    const QString Text = CoreTexts().Term(Key);
    return Text == Key && !Default.isEmpty() ? Default : Text;
}

QString TBaseLeadFilters::GetCaption() const
{
    return FilterRowCaption(Row());
}

void ReadNamedParams(TActionObject &Action, const QStringList &Names)
{
    const TConnectorObject &C = *Action.Connector;
    const int P[3] = {C.P1, C.P2, C.P3};
    for (int I = 0; I < std::min<qsizetype>(3, Names.size()); ++I)
        if (const auto *Property = Action.Properties().Find(Names[I]); Property && Property->Set)
            Property->Set(Action, P[I]);
}

void TBaseLeadFilters::ReadParams()
{
    ReadNamedParams(*this, Row().FedKeys());
}

int TBaseLeadFilters::RunFilter()
{
    return Row().Run ? Row().Run(*this) : LSuccess;
}

bool TBaseLeadFilters::SelectionExists() const
{
    return Connector->Selection && !Connector->Selection->IsEmpty;
}

bool TBaseLeadFilters::SetSelectionRegion()
{
    if (!SelectionExists())
        return true;
    return Connector->Selection->ClipLayerToSelection();
}

void TBaseLeadFilters::RemoveSelectionRegion()
{
    if (Connector->LayerBitmap && LBitmapHasRgn(*Connector->LayerBitmap))
        LFreeBitmapRgn(*Connector->LayerBitmap);
}

void TBaseLeadFilters::MakeBackup()
{
    TConnectorObject &C = *Connector;
    if (isActionRun || !C.StrokeBuffer || !C.LayerBitmap)
        return;
    LFreeBitmap(*C.StrokeBuffer);
    if (LCopyBitmap(*C.StrokeBuffer, *C.LayerBitmap) == LSuccess)
        Backup = C.StrokeBuffer;
}

namespace {
// Puts the backup's pixels into the layer without touching the region set on the layer.
void RestoreFromBackup(LBitmap &Layer, const LBitmap &Backup)
{
    if (Layer.Width == Backup.Width && Layer.Height == Backup.Height && Layer.BytesPerLine == Backup.BytesPerLine
        && Layer.IsAllocated() && Backup.IsAllocated())
        std::memcpy(Layer.Bits(), Backup.Bits(), Backup.DataSize());
}
} // namespace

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
        RestoreFromBackup(*C.LayerBitmap, *Backup);
    return Code;
}

void TBaseLeadFilters::ApplyFilter()
{
    TConnectorObject &C = *Connector;
    if (!C.LayerBitmap)
        return;
    if (!isActionRun && Backup)
        RestoreFromBackup(*C.LayerBitmap, *Backup);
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
    if (!DialogOpen)
        RemoveSelectionRegion();
    C.Changes = chRepaint;
    C.Modified = true;
}

bool TBaseLeadFilters::Execute()
{
    TConnectorObject &C = *Connector;
    if (C.LayerKind == 1) {
        C.Status = scNeedRasterize;
        return false;
    }
    if (!isActionRun && !DialogShown && SelectionExists()) {
        if (!SetSelectionRegion()) {
            C.Status = scNoIntersect;
            return false;
        }
        RemoveSelectionRegion();
    }
    if (isActionRun || !HasDialog || DialogShown) {
        ApplyFilter();
        return C.Status == scOk;
    }
    if (!IsFilterDialogRegistered(DialogClassName))
        return false;
    int Result = mrCancel;
    int Runs = 0;
    {
        DialogShown = true;
        DialogOpen = true;
        MakeBackup();
        if (SelectionExists())
            SetSelectionRegion();
        TFilterPreview Preview(C, *this);
        Result = ShowFilterDialog(DialogClassName, Preview, GetCaption());
        Runs = Preview.Runs();
        DialogOpen = false;
    }
    const bool Ok = Result == mrOk && C.Status == scOk;
    if (Ok && UsesPreviewBitmap) {
        // The dialog's reduced copy is gone: this run filters the layer.
        ApplyFilter();
        Runs = 1;
    }
    if (Ok && Runs > 0 && C.Status == scOk) {
        RemoveSelectionRegion();
        Backup = nullptr;
        C.Changes |= chResetStroke;
        C.Modified = true;
        return true;
    }
    // Cancel, a failed run, or OK before anything was filtered: the layer goes back as it was
    // and no step enters the history.
    C.Modified = SavedModified;
    if (Backup && C.LayerBitmap)
        RestoreFromBackup(*C.LayerBitmap, *Backup);
    RemoveSelectionRegion();
    Backup = nullptr;
    C.Changes |= chRepaint | chResetStroke;
    return false;
}

void TBaseLeadFilters::Undo()
{
    TNonMouseAction::Undo();
    Backup = nullptr;
}
