/*
 * Carries a row's command from the first check to the finished step or the rollback. Execute
 * refuses text layers and selections that miss the layer, then either applies the work at once or
 * backs the layer up, shows the dialog and settles its result. While the dialog is shown, another
 * call of Execute goes straight to Apply. The backup is the connector's stroke buffer, borrowed
 * and not owned, so the pointer is dropped when the dialog's result is settled and on undo.
 */
#include "imageeditor/core/filters/RowCommand.h"

#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/FilterDialogService.h"
#include "imageeditor/core/SelectionObject.h"
#include "platform/imaging/BitmapRegion.h"
#include "platform/imaging/LBitmap.h"

#include <algorithm>
#include <cstring>

void ReadNamedParams(TActionObject &Action, const QStringList &Names)
{
    const TConnectorObject &C = *Action.Connector;
    const int P[3] = {C.P1, C.P2, C.P3};
    // A name without a setter is skipped but still uses up its place: the third name gets P3 in
    // any case. Names after the third are ignored.
    for (int I = 0; I < std::min<qsizetype>(3, Names.size()); ++I)
        if (const auto *Property = Action.Properties().Find(Names[I]); Property && Property->Set)
            Property->Set(Action, P[I]);
}

QString FilterRowCaption(const TFilterRow &Row)
{
    const QString Key = QString::fromLatin1(Row.CaptionKey), Default = QString::fromLatin1(Row.CaptionDefault);
    if (Key.isEmpty())
        return Default;
    const QString Text = CoreTexts().Term(Key);
    // A term equal to its own key counts as not found.
    return Text == Key && !Default.isEmpty() ? Default : Text;
}

TRowCommand::TRowCommand(TConnectorObject &AConnector, const TFilterRow &ARow)
    : TNonMouseAction(AConnector), TFilterParamValues(ARow)
{
    // Kept from the start, because a run during the dialog may set the flag and Cancel has to
    // bring the old value back.
    SavedModified = AConnector.Modified;
    DialogClassName = QString::fromLatin1(ARow.DialogClass);
    HasDialog = ARow.HasDialog();
    UsesPreviewBitmap = ARow.Has(frPreviewBitmap);
    if (ARow.ID)
        ID = ARow.ID;
}

TRowCommand::~TRowCommand()
{
    RemoveSelectionRegion();
}

QString TRowCommand::ClassName() const
{
    return QString::fromLatin1(Row().ClassName);
}

const TActionProperties &TRowCommand::Properties() const
{
    return FilterRowProperties(Row(), TNonMouseAction::ClassProperties());
}

QString TRowCommand::GetCaption() const
{
    return FilterRowCaption(Row());
}

void TRowCommand::ReadParams()
{
    ReadNamedParams(*this, Row().FedKeys());
}

bool TRowCommand::SelectionExists() const
{
    return Connector->Selection && !Connector->Selection->IsEmpty;
}

bool TRowCommand::SetSelectionRegion()
{
    if (!SelectionExists())
        return true;
    return Connector->Selection->ClipLayerToSelection();
}

void TRowCommand::RemoveSelectionRegion()
{
    // A family that reads the mask itself never has a region removed here.
    if (ConfinesByRegion && Connector->LayerBitmap && LBitmapHasRgn(*Connector->LayerBitmap))
        LFreeBitmapRgn(*Connector->LayerBitmap);
}

void TRowCommand::MakeBackup()
{
    TConnectorObject &C = *Connector;
    if (!C.StrokeBuffer || !C.LayerBitmap)
        return;
    // The old buffer goes first; Backup is set only when the copy succeeds, so after a failure
    // RestoreBackup does nothing.
    LFreeBitmap(*C.StrokeBuffer);
    if (LCopyBitmap(*C.StrokeBuffer, *C.LayerBitmap) == LSuccess)
        Backup = C.StrokeBuffer;
}

void TRowCommand::RestoreBackup()
{
    LBitmap *Layer = Connector->LayerBitmap;
    // The raw copy below needs equal size and row length, and memory on both sides.
    if (Layer && Backup && Layer->Width == Backup->Width && Layer->Height == Backup->Height
        && Layer->BytesPerLine == Backup->BytesPerLine && Layer->IsAllocated() && Backup->IsAllocated())
        std::memcpy(Layer->Bits(), Backup->Bits(), Backup->DataSize());
}

bool TRowCommand::Execute()
{
    TConnectorObject &C = *Connector;
    if (C.LayerKind == 1) {
        C.Status = scNeedRasterize;
        return false;
    }
    // A selection that misses the layer (or meets no layer bitmap) is refused before anything
    // runs.
    if (!isActionRun && !DialogShown && SelectionExists()) {
        // The region is set just to learn whether selection and layer meet, and is freed at once;
        // the dialog branch sets it again.
        const bool Meets = SetSelectionRegion();
        if (C.LayerBitmap && LBitmapHasRgn(*C.LayerBitmap))
            LFreeBitmapRgn(*C.LayerBitmap);
        if (!Meets) {
            C.Status = scNoIntersect;
            return false;
        }
    }
    if (isActionRun || !HasDialog || DialogShown) {
        Apply();
        return C.Status == scOk;
    }
    if (!IsFilterDialogRegistered(DialogClassName))
        return false;
    int Result = mrCancel;
    int Runs = 0;
    {
        // Set before the dialog opens, so that a preview calling Execute does not open a second
        // one.
        DialogShown = true;
        FDialogOpen = true;
        MakeBackup();
        if (ConfinesByRegion && SelectionExists())
            SetSelectionRegion();
        TFilterPreview Preview(C, *this);
        Result = ShowFilterDialog(DialogClassName, Preview, GetCaption());
        // Read here because Preview ends with this block, before the final run on the layer.
        Runs = Preview.Runs();
        FDialogOpen = false;
    }
    const bool Ok = Result == mrOk && C.Status == scOk;
    if (Ok && UsesPreviewBitmap) {
        // The dialog's reduced copy is gone: this run works on the layer.
        Apply();
        Runs = 1;
    }
    if (Ok && (Runs > 0 || !OkNeedsARun) && C.Status == scOk) {
        RemoveSelectionRegion();
        Backup = nullptr;
        C.Changes |= chResetStroke;
        C.Modified = true;
        return true;
    }
    // Cancel, a failed run, or OK before anything ran where that counts as no change: the
    // layer goes back as it was and no step enters the history.
    C.Modified = SavedModified;
    // Has to come before Backup is cleared, since it copies from it.
    RestoreBackup();
    RemoveSelectionRegion();
    Backup = nullptr;
    C.Changes |= chRepaint | chResetStroke;
    return false;
}

void TRowCommand::Undo()
{
    TNonMouseAction::Undo();
    Backup = nullptr;
}
