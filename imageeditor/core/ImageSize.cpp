/*
 * Resamples every bitmap layer of the document to a new size as one undoable command. Execute
 * takes the size from a dialog or from the values already recorded and hands it to Resize, which
 * builds all new bitmaps before it changes a layer. The old bitmaps then move into Records, and
 * Undo moves them back. Both directions end by bringing the stroke buffer, document rectangle,
 * selection mask and the connector's current-layer fields into line with the new size.
 */
#include "imageeditor/core/ImageSize.h"

#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/FilterDialogService.h"
#include "imageeditor/core/LayerCommands.h"
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/TextDrawObject.h"
#include "platform/imaging/Resample.h"
#include "platform/rt/Numbers.h"

#include <algorithm>

// Returns a reference to one shared function object, so assigning to the result replaces the probe
// for later callers.
std::function<bool(quint64)> &ImageMemoryProbe()
{
    static std::function<bool(quint64)> Probe = [](quint64 Bytes) {
        const quint64 Available = AvailableMemoryBytes();
        // The comparison comes first because the values are unsigned: subtracting more than is
        // available would wrap to a huge number and pass the low-memory test.
        return Available >= Bytes && !IsLowMemoryAt(Available - Bytes);
    };
    return Probe;
}

bool CanCreateImageOfSize(qint64 W, qint64 H)
{
    if (W < 1 || H < 1 || !LSizeAcceptable(W, H))
        return false;
    // An emptied probe means no memory limit. A 6000 x 5000 image asks the probe for 270,000,000
    // bytes.
    return !ImageMemoryProbe() || ImageMemoryProbe()(quint64(W) * quint64(H) * 9);
}

namespace {

// How each layer was before the resize: its rectangle, and its old pixels once the resize has
// replaced them (taken over, not copied, so the resize costs only the new layers).
struct TSizeUndo {
    int ID = 0;
    QRect Rect;
    std::unique_ptr<LBitmap> Bitmap;
    // Filled for text layers only, which are scaled as text and so have no old bitmap to give
    // back.
    std::unique_ptr<TDrawObject> TextClone;
};

class TImageSizeAction : public TNonMouseAction {
    ACTION_CLASS(TImageSizeAction, TNonMouseAction)
    using TNonMouseAction::TNonMouseAction;
    QString GetCaption() const override { return CoreTexts().Term(QStringLiteral("sImageSize")); }

    int SizeX = 0, SizeY = 0, Resolution = 72, ResizeType = 0;
    bool DialogShown = false;
    QString RegionFile;
    TViewRec OldView, OldNavigatorView;
    std::vector<TSizeUndo> Records;

    void ReadParams() override
    {
        const TConnectorObject &C = *Connector;
        SizeX = C.P1;
        SizeY = C.P2;
        Resolution = C.P3;
        // Values outside the range are pulled to its nearest end, so a recorded 7 runs as 2.
        ResizeType = std::clamp(C.P4, 0, 2);
    }
    void PrepareUndo() override
    {
        TConnectorObject &C = *Connector;
        // Resize clears the selection, so this file is what Undo reloads. The name is empty when
        // nothing was selected.
        RegionFile = SaveSelectionToTempFile(C);
        OldView = C.View;
        OldNavigatorView = C.NavigatorView;
        Records.clear();
        if (C.Layers)
            for (const auto &Layer : *C.Layers)
                Records.push_back({Layer->ID, Layer->Rect, nullptr,
                                   Layer->Kind == 1 && TextLayerServices().Clone ? TextLayerServices().Clone(*Layer) : nullptr});
    }
    void AssignParams(TNonMouseAction &Source) override
    {
        TNonMouseAction::AssignParams(Source);
        if (auto *From = dynamic_cast<TImageSizeAction *>(&Source)) {
            // The records own their bitmaps and clones, so they can only be moved; the source
            // action is left without undo data.
            Records = std::move(From->Records);
            From->Records.clear();
            OldView = From->OldView;
            OldNavigatorView = From->OldNavigatorView;
            RegionFile = From->RegionFile;
            DialogShown = From->DialogShown;
        }
    }

    bool Execute() override
    {
        TConnectorObject &C = *Connector;
        if (!C.Layers)
            return false;
        if (isActionRun || DialogShown)
            return Resize();
        if (!IsFilterDialogRegistered(QStringLiteral("TFormImageSize")))
            return false;
        // Set before the dialog opens, so an Execute made from then on goes straight to Resize
        // instead of opening a second dialog.
        DialogShown = true;
        SetActionParams(C, RectWidth(C.DocumentRect), RectHeight(C.DocumentRect), 0, 0, 0);
        int Result = mrCancel;
        {
            // The inner scope ends the preview before the result is acted on, so its destructor
            // has run by the time Resize starts.
            TFilterPreview Dialog(C, *this);
            Result = ShowFilterDialog(QStringLiteral("TFormImageSize"), Dialog, GetCaption());
        }
        if (Result != mrOk) {
            C.Modified = SavedModified;
            return false;
        }
        ReadParams();
        return Resize();
    }

    void Undo() override
    {
        TConnectorObject &C = *Connector;
        C.View = OldView;
        C.NavigatorView = OldNavigatorView;
        for (TSizeUndo &R : Records) {
            const int I = FindLayerByID(C.Layers, R.ID);
            if (I < 0)
                break;
            TDrawObject &Layer = *(*C.Layers)[size_t(I)];
            Layer.Rect = R.Rect;
            if (auto *Bitmap = dynamic_cast<TBitmapObject *>(&Layer); Bitmap && R.Bitmap) {
                // The pixels move back, leaving the record empty; running Resize again fills it
                // anew.
                Bitmap->LeadBitmap = std::move(*R.Bitmap);
                R.Bitmap.reset();
            } else if (Layer.Kind == 1 && R.TextClone && TextLayerServices().AssignFrom) {
                TextLayerServices().AssignFrom(Layer, *R.TextClone);
                // The rectangle is set a second time so that the recorded one stands whatever
                // AssignFrom did to it.
                Layer.Rect = R.Rect;
            }
        }
        // The view was restored first because its width and height are the old document size, from
        // which everything below is rebuilt.
        const int W = C.View.Width, H = C.View.Height;
        RenewStrokeBuffer(W, H);
        C.DocumentRect = BitmapRect(W, H);
        if (C.Selection)
            C.Selection->ResizeMask(W, H);
        // Comes after ResizeMask, since the saved region belongs to a mask of the old size.
        ReloadSelectionFrom(C, RegionFile);
        SyncCurrentLayer();
        C.Changes = chRecentre | chRepaint;
    }

private:
    // The work bitmap at the document's new size. The old one's memory goes back to the system
    // first, so the command grows by no more than the new layers.
    void RenewStrokeBuffer(int W, int H)
    {
        TConnectorObject &C = *Connector;
        if (!C.StrokeBuffer)
            return;
        LReleaseBitmap(*C.StrokeBuffer);
        CreateBitmap32(*C.StrokeBuffer, W, H, clEmpty32);
    }

    // The connector keeps its own pointer to the current bitmap and copies of its size and
    // rectangle. They are renewed after each size change so that they agree with the layer.
    void SyncCurrentLayer()
    {
        TConnectorObject &C = *Connector;
        if (TDrawObject *Layer = C.CurrentLayer()) {
            C.LayerRect = Layer->Rect;
            if (auto *Bitmap = dynamic_cast<TBitmapObject *>(Layer)) {
                C.LayerBitmap = &Bitmap->LeadBitmap;
                C.LayerWidth = Bitmap->LeadBitmap.Width;
                C.LayerHeight = Bitmap->LeadBitmap.Height;
            }
        }
    }

    bool Resize()
    {
        TConnectorObject &C = *Connector;
        const int W = RectWidth(C.DocumentRect), H = RectHeight(C.DocumentRect);
        // Sizes are checked as the dialog checks them, so a script asks for no allocation the
        // dialog would refuse.
        if (SizeX < 1 || SizeY < 1 || SizeX > std::max(ImageSizeMaxWidth, W) || SizeY > std::max(ImageSizeMaxHeight, H)
            || !CanCreateImageOfSize(SizeX, SizeY)) {
            C.Status = scCantCreateImage;
            return false;
        }
        // There must be one record per layer to receive the old pixels. If the counts differ the
        // snapshot is taken here, while the layers still have their old size.
        if (Records.size() != C.Layers->size())
            PrepareUndo();
        const float Fx = float(SizeX) / float(W), Fy = float(SizeY) / float(H);
        // The new layers first: a failure leaves every layer as it was. They are resampled at
        // once, so the row pool's threads start once for the whole document.
        std::vector<LBitmap> Sized(C.Layers->size());
        // The jobs hold pointers into Sized, which got its full length above and never grows, so
        // they stay valid.
        std::vector<LResampleJob> Jobs;
        for (size_t I = 0; I < C.Layers->size(); ++I) {
            auto *Bitmap = dynamic_cast<TBitmapObject *>((*C.Layers)[I].get());
            // A skipped layer leaves its slot in Sized unallocated, and the second loop tells by
            // that to leave the layer alone.
            if (!Bitmap || !Bitmap->LeadBitmap.IsAllocated())
                continue;
            // Layers scale by the document's factor. From 800 to 200 pixels the factor is 0.25, so
            // a layer 120 wide becomes 30, and one a single pixel wide is held at 1.
            const int NW = std::max(1, RoundInt(double(Fx) * Bitmap->LeadBitmap.Width));
            const int NH = std::max(1, RoundInt(double(Fy) * Bitmap->LeadBitmap.Height));
            if (LCreateBitmap(Sized[I], NW, NH, 32, false) != LSuccess) {
                C.Status = scCantCreateImage;
                return false;
            }
            Jobs.push_back({&Bitmap->LeadBitmap, &Sized[I]});
        }
        if (LResampleBitmapsInto(Jobs, ResizeType) != LSuccess) {
            C.Status = scCantCreateImage;
            return false;
        }
        for (size_t I = 0; I < C.Layers->size(); ++I) {
            TDrawObject &Layer = *(*C.Layers)[I];
            if (auto *Text = dynamic_cast<TTextDrawObject *>(&Layer)) {
                // The vertical factor is passed first.
                Text->ScaleBy(Fy, Fx);
                continue;
            }
            const QRect Old = Layer.Rect;
            auto *Bitmap = dynamic_cast<TBitmapObject *>(&Layer);
            if (!Bitmap || !Sized[I].IsAllocated())
                continue;
            // The old bitmap has to reach its record before the assignment after this loop
            // replaces it.
            for (TSizeUndo &R : Records)
                if (R.ID == Layer.ID)
                    R.Bitmap = std::make_unique<LBitmap>(std::move(Bitmap->LeadBitmap));
            Bitmap->LeadBitmap = std::move(Sized[I]);
            // Only the corner is scaled; the size comes from the new bitmap, so rectangle and
            // pixels cannot differ by a rounding step. At factor 0.25 a left edge of 40 moves to
            // 10.
            const int Left = RoundInt(double(Fx) * Old.left()), Top = RoundInt(double(Fy) * Old.top());
            Layer.Rect = QRect(Left, Top, Bitmap->LeadBitmap.Width, Bitmap->LeadBitmap.Height);
        }
        C.View.Width = SizeX;
        C.View.Height = SizeY;
        C.View.ImageRect = BitmapRect(SizeX, SizeY);
        TViewRec &N = C.NavigatorView;
        N.ImageRect = C.View.ImageRect;
        // A navigator without a client area keeps its scale, as there is nothing to fit the image
        // into.
        if (N.ClientRect.width() > 0 && N.ClientRect.height() > 0) {
            N.ScaleX = N.ScaleY = GetFitScale(N.ClientRect.width(), N.ClientRect.height(), SizeX, SizeY);
            UpdateViewInverse(N);
            N.Width = RoundInt(SizeX * double(N.ScaleX));
            N.Height = RoundInt(SizeY * double(N.ScaleY));
        }
        RenewStrokeBuffer(SizeX, SizeY);
        C.DocumentRect = C.View.ImageRect;
        if (C.Selection) {
            C.Selection->Clear();
            C.Selection->ResizeMask(SizeX, SizeY);
        }
        SyncCurrentLayer();
        C.Modified = true;
        C.Changes = chRecentre | chResetStroke | chRepaint;
        return true;
    }
};
const TActionProperties &TImageSizeAction::ClassProperties()
{
    static const TActionProperties T = [] {
        // Builds on the parent's table once, at the first call. Only the four parameters are
        // listed, not the undo data.
        TActionProperties P(&TParent::ClassProperties());
        P.Field(QStringLiteral("SizeX"), &TImageSizeAction::SizeX);
        P.Field(QStringLiteral("SizeY"), &TImageSizeAction::SizeY);
        P.Field(QStringLiteral("Resolution"), &TImageSizeAction::Resolution);
        P.Field(QStringLiteral("ResizeType"), &TImageSizeAction::ResizeType);
        return P;
    }();
    return T;
}

} // namespace

void RegisterImageSizeClasses()
{
    RegisterActionClass<TImageSizeAction>(QStringLiteral("TImageSizeAction"));
}
