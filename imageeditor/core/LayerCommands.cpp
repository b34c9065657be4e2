/*
 * Implements the layer, clipboard, arrange and visibility commands as actions that work on one
 * shared connector, which holds the layer list, the current layer's index and cached fields, the
 * selection and the status. PrepareUndo must run before Execute, because it records the state that
 * Undo returns to. Execute edits the list and leaves flags in Changes that say what has to be
 * refreshed. Commands that create a layer remember its first identifier and give it back on redo,
 * so that other steps looking layers up by identifier still find it. Helpers at the top are shared
 * by the actions.
 */
#include "imageeditor/core/LayerCommands.h"

#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/TextDrawObject.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <algorithm>
#include <functional>

// True only when the selection object exists, is not marked empty and has a region. Code that runs
// after this check uses C.Selection without testing it for null.
bool HasSelection(const TConnectorObject &C)
{
    return C.Selection && !C.Selection->IsEmpty && C.Selection->Region;
}

// Writes the region together with its mask size to a new temporary file. An empty name means there
// was no selection or the write failed, and ReloadSelectionFrom takes an empty name as nothing to
// restore.
QString SaveSelectionToTempFile(TConnectorObject &C)
{
    if (!HasSelection(C))
        return QString();
    QString Name;
    MakeTempName(CoreGlobals().TempFolder, QStringLiteral(".tmp"), Name);
    if (WriteSelectionFile(C.Selection->Region, Name, C.Selection->MaskWidth, C.Selection->MaskHeight) != rfOk)
        return QString();
    return Name;
}

void ReloadSelectionFrom(TConnectorObject &C, const QString &FileName)
{
    if (!C.Selection || FileName.isEmpty() || !QFile::exists(FileName))
        return;
    // The caller's flags are kept across the load and put back with a repaint added, so whatever
    // the load leaves in Changes does not replace what an undo has already asked for.
    const quint64 Changes = C.Changes;
    C.Selection->LoadRegionFile(FileName);
    C.Changes = Changes | chRepaint;
}

// Takes ownership of the layer, makes it current and copies its details to the connector. The
// index is clamped: in a list of three, 9 appends at 3 and -1 inserts at 0. The returned pointer
// is borrowed, as the list owns the layer.
TDrawObject *InsertLayerAt(TConnectorObject &C, std::unique_ptr<TDrawObject> Layer, int Index)
{
    const int At = std::clamp(Index, 0, int(C.Layers->size()));
    // Taken before the move, after which Layer is null.
    TDrawObject *Added = Layer.get();
    C.Layers->insert(C.Layers->begin() + At, std::move(Layer));
    C.LayerIndex = At;
    C.LayerID = Added->ID;
    C.LayerKind = Added->Kind;
    C.LayerRect = Added->Rect;
    if (auto *Bitmap = dynamic_cast<TBitmapObject *>(Added)) {
        C.LayerBitmap = &Bitmap->LeadBitmap;
        C.LayerWidth = Bitmap->LeadBitmap.Width;
        C.LayerHeight = Bitmap->LeadBitmap.Height;
    }
    return Added;
}

std::unique_ptr<TBitmapObject> LayerOfConnectorBitmap(TConnectorObject &C, int &UndoLayerID)
{
    auto Layer = std::make_unique<TBitmapObject>();
    Layer->AdoptConnectorBitmap(C);
    MakeLayerName(C, C.LayerIndex, false, Layer->Name);
    // Only the first run records an identifier. If that run made layer 7 and a redo makes layer
    // 12, the value stays 7 and GiveCurrentLayerID then renames the new layer to 7.
    if (UndoLayerID == 0)
        UndoLayerID = Layer->ID;
    return Layer;
}

// Returns null when no renderer is installed, when rendering fails or when the result is not
// 32-bit. The caller can then give up without having changed the document.
std::unique_ptr<TBitmapObject> RenderTextLayer(const TDrawObject &TextLayer)
{
    const auto &Render = TextLayerServices().RenderToBitmap;
    auto Bitmap = std::make_unique<TBitmapObject>();
    if (!Render || !Render(TextLayer, Bitmap->LeadBitmap) || Bitmap->LeadBitmap.BitsPerPixel != 32)
        return nullptr;
    // The position comes from the text layer but the size from the rendered bitmap, so the
    // rectangle matches the pixels exactly.
    Bitmap->Rect = QRect(TextLayer.Rect.topLeft(), QSize(Bitmap->LeadBitmap.Width, Bitmap->LeadBitmap.Height));
    Bitmap->Opacity = TextLayer.Opacity;
    Bitmap->Visible = TextLayer.Visible;
    return Bitmap;
}

namespace {

// Needs a layer list; LayerCount and CurrentIsValid below also accept a connector without one.
TLayerList &LayersOf(TConnectorObject &C) { return *C.Layers; }

int LayerCount(const TConnectorObject &C) { return C.Layers ? int(C.Layers->size()) : 0; }

bool CurrentIsValid(const TConnectorObject &C) { return C.Layers && C.LayerIndex >= 0 && C.LayerIndex < LayerCount(C); }

void PutOnClipboard(const LBitmap &Bitmap)
{
    // The deep copy gives the clipboard pixels of its own, since the bitmap may be freed or
    // emptied as soon as this returns.
    if (QClipboard *Clipboard = QGuiApplication::clipboard())
        Clipboard->setImage(LToImage(Bitmap).copy());
}

// The current layer's selected part as a new 32-bit bitmap trimmed to its content, with the
// rectangle it takes in the document; false (status 6) when the selection misses the layer or
// selects nothing but empty pixels there.
bool CopySelection(TConnectorObject &C, LBitmap &Part, QRect &PartRect)
{
    // Goes in as the layer's rectangle and comes back as the rectangle of the trimmed part.
    PartRect = C.LayerRect;
    if (!C.LayerBitmap || !CopySelectedPart(*C.LayerBitmap, C.DocumentRect, PartRect, C.Selection->Mask, Part,
                                            C.Selection->Bounds)) {
        C.Status = scNoIntersect;
        return false;
    }
    return true;
}

// A quick test on rectangles alone: a selection ending at x 49 misses a layer starting at x 100.
// Overlapping rectangles do not prove that any pixels are selected, which is left to
// CopySelection.
bool SelectionMissesLayer(const TConnectorObject &C)
{
    return (C.Selection->Bounds & C.LayerRect).isEmpty();
}

// Works on the connector's bitmap, so it has to run while the layer to be emptied is still the
// current one.
void ClearSelectedPixels(TConnectorObject &C)
{
    if (C.LayerBitmap)
        FillSelected(*C.LayerBitmap, C.Selection->Bounds, C.LayerRect, clEmpty32, C.Selection->Mask, C.Selection->Bounds);
}

// Takes out the layer with that identifier and makes the layer below it current.
std::unique_ptr<TDrawObject> RemoveCreatedLayer(TConnectorObject &C, int LayerID)
{
    // The result owns the layer. Callers that ignore it free the layer at once, while the paste
    // action keeps it for redo.
    std::unique_ptr<TDrawObject> Layer = TakeCreatedLayer(C, LayerID);
    // With layers left the index must name one of them, so a negative index becomes 0 here.
    if (C.LayerIndex < 0 && LayerCount(C) > 0)
        C.LayerIndex = 0;
    return Layer;
}

// Sets the layer's identifier and the connector's copy together so that they agree. Zero means
// none was recorded, and the layer keeps the one it was created with.
void GiveCurrentLayerID(TConnectorObject &C, int ID)
{
    if (ID == 0)
        return;
    if (TDrawObject *Layer = C.CurrentLayer()) {
        Layer->ID = ID;
        C.LayerID = ID;
    }
}

TActionProperties::TProperty TextProperty(const char *Name)
{
    return {QString::fromLatin1(Name), pkText, {}, {}};
}

// The captions of the commands: a term of section Termins with its built-in text.
QString Caption(const char *Key) { return CoreTexts().Term(QString::fromLatin1(Key)); }

// ---------------------------------------------------------------------------------------------

class TLayerChangeAction : public TNonMouseAction {
    // Makes another layer current. The target is read from the layer bar once, in PrepareUndo, so
    // a redo goes to the same index even if the bar has moved since.
    ACTION_CLASS_INHERITS(TLayerChangeAction, TNonMouseAction)
    using TNonMouseAction::TNonMouseAction;
    int OldIndex = 0;
    int NewIndex = 0;
    void PrepareUndo() override
    {
        OldIndex = Connector->LayerIndex;
        NewIndex = Connector->LayerComboIndex;
    }
    bool Execute() override
    {
        TConnectorObject &C = *Connector;
        const int Count = LayerCount(C);
        // An index out of range falls back to the bottom layer: with three layers, 5 becomes 0.
        // With no layers the index is -1.
        C.LayerIndex = NewIndex >= 0 && NewIndex < Count ? NewIndex : (Count > 0 ? 0 : -1);
        // The layer may be chosen elsewhere than in the layer bar (the Layer menu's list, a
        // played step): the bar then names it and shows its visibility.
        C.Changes = chLayerList;
        return true;
    }
    void Undo() override
    {
        // If the list is now shorter than the old index needs, the last layer is taken, or -1 when
        // the list is empty.
        Connector->LayerIndex = OldIndex < LayerCount(*Connector) ? OldIndex : LayerCount(*Connector) - 1;
        Connector->Changes = chLayerList;
    }
    void Redo() override { Execute(); }
};

class TLayerNewAction : public TNonMouseAction {
    ACTION_CLASS_INHERITS(TLayerNewAction, TNonMouseAction)
    explicit TLayerNewAction(TConnectorObject &C) : TNonMouseAction(C) { ID = 1101; }
    QString GetCaption() const override { return Caption("sNewLayer"); }
    // Left empty on purpose for the identifier: the inherited version would record the current
    // layer's, and Execute stores the new layer's only while that field is still zero.
    void PrepareUndo() override {}
    bool Execute() override
    {
        TConnectorObject &C = *Connector;
        if (!C.Layers)
            return false;
        auto Layer = std::make_unique<TBitmapObject>();
        const int W = RectWidth(C.DocumentRect), H = RectHeight(C.DocumentRect);
        if (!CreateBitmap32(Layer->LeadBitmap, W, H, clEmpty32)) {
            C.Status = scCantCreateImage;
            return false;
        }
        Layer->Rect = BitmapRect(W, H);
        MakeLayerName(C, C.LayerIndex, false, Layer->Name);
        // Keeps the identifier of the first run, which Redo below gives to the layer it creates
        // afresh.
        if (UndoRec.LayerID == 0)
            UndoRec.LayerID = Layer->ID;
        InsertLayerAt(C, std::move(Layer), C.LayerIndex + 1);
        C.Changes = chLayerList | chRepaint;
        return true;
    }
    void Undo() override
    {
        TConnectorObject &C = *Connector;
        // The new layer is the current one again once the steps after it are undone.
        DeleteLayerAt(C, C.LayerIndex);
        // The index steps down by one but not under 0, and is -1 once no layer is left.
        C.LayerIndex = LayerCount(C) == 0 ? -1 : std::max(0, C.LayerIndex - 1);
        C.Changes = chLayerList | chRepaint;
    }
    void Redo() override
    {
        if (Execute())
            GiveCurrentLayerID(*Connector, UndoRec.LayerID);
    }
};

class TLayerDeleteAction : public TNonMouseAction {
    ACTION_CLASS_INHERITS(TLayerDeleteAction, TNonMouseAction)
    explicit TLayerDeleteAction(TConnectorObject &C) : TNonMouseAction(C) { ID = 1103; }
    QString GetCaption() const override { return Caption("sDeleteLayer"); }
    // What undo puts back besides the pixels: the layer's place and how it was shown.
    int FormerIndex = -1;
    bool FormerVisible = true;
    int FormerOpacity = 255;
    QString FormerName;
    int FormerKind = 0;
    void PrepareUndo() override
    {
        TConnectorObject &C = *Connector;
        // Fills UndoRec with the pixels or text clone, the rectangle and the identifier that Undo
        // rebuilds the layer from.
        TNonMouseAction::PrepareUndo();
        if (const TDrawObject *Layer = C.CurrentLayer()) {
            FormerIndex = C.LayerIndex;
            FormerVisible = Layer->Visible;
            FormerOpacity = Layer->Opacity;
            FormerName = Layer->Name;
            FormerKind = Layer->Kind;
        }
    }
    bool Execute() override
    {
        TConnectorObject &C = *Connector;
        if (!CurrentIsValid(C))
            return false;
        DeleteLayerAt(C, C.LayerIndex);
        C.LayerIndex = LayerCount(C) == 0 ? -1 : std::max(0, C.LayerIndex - 1);
        C.Modified = true;
        C.Changes = chLayerList | chRepaint;
        return true;
    }
    void Undo() override
    {
        TConnectorObject &C = *Connector;
        std::unique_ptr<TDrawObject> Layer;
        // The sources are tried from the fullest to the barest: a text clone, then the saved
        // bitmap, then an empty text layer that has only the old rectangle.
        if (UndoRec.TextClone && TextLayerServices().Clone)
            Layer = TextLayerServices().Clone(*UndoRec.TextClone);
        else if (UndoRec.Bitmap) {
            auto Bitmap = std::make_unique<TBitmapObject>();
            // The pixels are copied, not moved, so the record can serve again when the deletion is
            // redone and undone once more.
            if (LCopyBitmap(Bitmap->LeadBitmap, *UndoRec.Bitmap) != LSuccess)
                return;
            Bitmap->Rect = UndoRec.Rect;
            Layer = std::move(Bitmap);
        } else if (FormerKind == 1) {
            Layer = std::make_unique<TTextDrawObject>();
            Layer->Rect = UndoRec.Rect;
        }
        if (!Layer)
            return;
        // The old identifier returns with the layer, because earlier steps in the history look for
        // it by that number.
        Layer->ID = UndoRec.LayerID;
        Layer->Name = FormerName;
        Layer->Visible = FormerVisible;
        Layer->Opacity = FormerOpacity;
        // The layer goes back to its recorded place; without one it goes above the current layer.
        InsertLayerAt(C, std::move(Layer), FormerIndex >= 0 ? FormerIndex : C.LayerIndex + 1);
        C.Changes = chLayerList | chRepaint;
    }
};

class TLayerPasteClipboardAction : public TNonMouseAction {
    ACTION_CLASS_INHERITS(TLayerPasteClipboardAction, TNonMouseAction)
    using TNonMouseAction::TNonMouseAction;
    QString GetCaption() const override { return Caption("sPasteLayer"); }
    QString OldSelection;
    // The pasted layer, taken out by undo, so that redo puts it back whatever the clipboard
    // holds by then.
    std::unique_ptr<TDrawObject> Undone;
    void PrepareUndo() override
    {
        // The inherited PrepareUndo is not called, so UndoRec.LayerID stays zero until Execute
        // stores the pasted layer's identifier there.
        if (HasSelection(*Connector))
            OldSelection = SaveSelectionToTempFile(*Connector);
    }
    bool Execute() override
    {
        TConnectorObject &C = *Connector;
        if (!C.Layers)
            return false;
        // Stays in scope until LayerOfConnectorBitmap has adopted the connector's bitmap.
        std::unique_ptr<LBitmap> Picture;
        // A failed paste may already have changed the connector's bitmap pointer, so the former
        // one is kept and put back.
        LBitmap *Previous = C.LayerBitmap;
        if (!PasteFromClipboard(C, Picture)) {
            C.LayerBitmap = Previous;
            return false;
        }
        InsertPasted(LayerOfConnectorBitmap(C, UndoRec.LayerID));
        return true;
    }
    // Puts the pasted layer above the current one; the selection goes.
    void InsertPasted(std::unique_ptr<TDrawObject> Layer)
    {
        TConnectorObject &C = *Connector;
        if (C.Selection)
            C.Selection->Clear();
        InsertLayerAt(C, std::move(Layer), C.LayerIndex + 1);
        C.Modified = true;
        C.Changes = chLayerList | chRepaint;
    }
    void Undo() override
    {
        TConnectorObject &C = *Connector;
        Undone = RemoveCreatedLayer(C, UndoRec.LayerID);
        ReloadSelectionFrom(C, OldSelection);
        // Added to the flags rather than assigned, because the removal and the reload before it
        // have their own flags in Changes.
        C.Changes |= chLayerList;
    }
    void Redo() override
    {
        TConnectorObject &C = *Connector;
        // The kept layer still has its identifier, so it needs no renaming. The move leaves Undone
        // null until the next undo fills it again. Without a kept layer the clipboard is read
        // anew.
        if (Undone && C.Layers)
            InsertPasted(std::move(Undone));
        else if (Execute())
            GiveCurrentLayerID(C, UndoRec.LayerID);
    }
};

// Changes no pixels, so CanUndo is switched off and TImageHistory::Push refuses the action,
// leaving it with the caller.
class TCopyToClipboardAction : public TNonMouseAction {
    ACTION_CLASS_INHERITS(TCopyToClipboardAction, TNonMouseAction)
    explicit TCopyToClipboardAction(TConnectorObject &C) : TNonMouseAction(C) { CanUndo = false; }
    QString GetCaption() const override { return Caption("sCopyToClip"); }
    void PrepareUndo() override {}
    bool Execute() override
    {
        TConnectorObject &C = *Connector;
        // A text layer has to be turned into pixels first; the status tells the caller why nothing
        // was copied.
        if (C.LayerKind == 1) {
            C.Status = scNeedRasterize;
            return false;
        }
        if (!C.LayerBitmap || !CurrentIsValid(C))
            return false;
        // Without a selection the whole layer is copied, including any part outside the document.
        if (!HasSelection(C))
            PutOnClipboard(*C.LayerBitmap);
        else {
            LBitmap Part;
            QRect PartRect;
            if (SelectionMissesLayer(C) || !CopySelection(C, Part, PartRect)) {
                C.Status = scNoIntersect;
                return false;
            }
            PutOnClipboard(Part);
        }
        C.Changes = chRepaint;
        return true;
    }
};

class TLayerDuplicateAction : public TNonMouseAction {
    ACTION_CLASS_INHERITS(TLayerDuplicateAction, TNonMouseAction)
    using TNonMouseAction::TNonMouseAction;
    QString GetCaption() const override { return Caption("sDuplicate"); }
    // As with a new layer, UndoRec.LayerID must still be zero when Execute runs, so the inherited
    // snapshot is left out.
    void PrepareUndo() override {}
    bool Execute() override
    {
        TConnectorObject &C = *Connector;
        const TDrawObject *Source = CurrentIsValid(C) ? C.CurrentLayer() : nullptr;
        if (!Source)
            return false;
        std::unique_ptr<TDrawObject> Copy;
        if (Source->Kind == 1) {
            if (!TextLayerServices().Clone)
                return false;
            Copy = TextLayerServices().Clone(*Source);
            if (!Copy)
                return false;
            // The copy needs an identifier of its own, or a lookup could find the source instead
            // and Undo could remove the wrong layer. The bitmap branch gets one from its newly
            // made object.
            Copy->ID = TDrawObject::NewID();
        } else {
            const auto *Bitmap = dynamic_cast<const TBitmapObject *>(Source);
            auto Layer = std::make_unique<TBitmapObject>();
            if (!Bitmap || LCopyBitmap(Layer->LeadBitmap, Bitmap->LeadBitmap) != LSuccess) {
                C.Status = scCantCreateImage;
                return false;
            }
            Layer->Rect = Source->Rect;
            Layer->Opacity = Source->Opacity;
            Layer->Visible = Source->Visible;
            Copy = std::move(Layer);
        }
        MakeLayerName(C, C.LayerIndex, true, Copy->Name);
        if (UndoRec.LayerID == 0)
            UndoRec.LayerID = Copy->ID;
        InsertLayerAt(C, std::move(Copy), C.LayerIndex + 1);
        C.Modified = true;
        C.Changes = chLayerList | chRepaint;
        return true;
    }
    void Undo() override
    {
        // The result is dropped, which frees the copy; Redo duplicates the source again.
        RemoveCreatedLayer(*Connector, UndoRec.LayerID);
        Connector->Changes |= chLayerList;
    }
    void Redo() override
    {
        if (Execute())
            GiveCurrentLayerID(*Connector, UndoRec.LayerID);
    }
};

// Has no undo code of its own: the inherited snapshot of the current layer brings the emptied
// pixels back. The selection stays in place, unlike in layer via cut.
class TLayerCutAction : public TNonMouseAction {
    ACTION_CLASS_INHERITS(TLayerCutAction, TNonMouseAction)
    using TNonMouseAction::TNonMouseAction;
    QString GetCaption() const override { return Caption("sCut"); }
    bool Execute() override
    {
        TConnectorObject &C = *Connector;
        if (!HasSelection(C) || !CurrentIsValid(C))
            return false;
        if (C.LayerKind == 1) {
            C.Status = scNeedRasterize;
            return false;
        }
        LBitmap Part;
        QRect PartRect;
        // Each refusal comes before the clipboard or the layer is touched, so a failed cut changes
        // neither.
        if (SelectionMissesLayer(C) || !CopySelection(C, Part, PartRect)) {
            C.Status = scNoIntersect;
            return false;
        }
        PutOnClipboard(Part);
        ClearSelectedPixels(C);
        C.Modified = true;
        C.Changes = chRepaint;
        return true;
    }
};

// Layer via cut and via copy: the selected part of the current layer becomes a new layer above
// it; the cut also empties those pixels of the current layer.
class TLayerViaCopyAction : public TNonMouseAction {
    ACTION_CLASS_INHERITS(TLayerViaCopyAction, TNonMouseAction)
    using TNonMouseAction::TNonMouseAction;
    QString GetCaption() const override { return Caption("sViaCopy"); }
    QString OldSelection;
    void PrepareUndo() override
    {
        if (HasSelection(*Connector))
            OldSelection = SaveSelectionToTempFile(*Connector);
    }
    // The identifier is passed by reference, and MakeLayerOfSelection stores the new layer's there
    // if it is still zero.
    bool Execute() override { return MakeLayerOfSelection(false, UndoRec.LayerID); }
    void Undo() override
    {
        RemoveCreatedLayer(*Connector, UndoRec.LayerID);
        ReloadSelectionFrom(*Connector, OldSelection);
        Connector->Changes |= chLayerList;
    }
    void Redo() override
    {
        if (Execute())
            GiveCurrentLayerID(*Connector, UndoRec.LayerID);
    }

protected:
    // Shared by the copy and the cut. NewID is the field in which the calling class remembers the
    // layer it made: UndoRec.LayerID for a copy, NewLayerID for a cut.
    bool MakeLayerOfSelection(bool Cut, int &NewID)
    {
        TConnectorObject &C = *Connector;
        if (!HasSelection(C) || !CurrentIsValid(C))
            return false;
        if (SelectionMissesLayer(C)) {
            C.Status = scNoIntersect;
            return false;
        }
        if (C.LayerKind == 1) {
            C.Status = scNeedRasterize;
            return false;
        }
        auto Layer = std::make_unique<TBitmapObject>();
        if (!CopySelection(C, Layer->LeadBitmap, Layer->Rect))
            return false;
        MakeLayerName(C, C.LayerIndex, false, Layer->Name);
        // The connector's opacity serves as the fallback; the current layer's own value replaces
        // it when there is a current layer.
        Layer->SetOpacity(C.LayerOpacity);
        if (const TDrawObject *Current = C.CurrentLayer())
            Layer->Opacity = Current->Opacity;
        Layer->Visible = true;
        // Must come before the insertion, which points the connector's bitmap at the new layer,
        // and before the selection is cleared, since its mask says which pixels to empty.
        if (Cut)
            ClearSelectedPixels(C);
        if (NewID == 0)
            NewID = Layer->ID;
        InsertLayerAt(C, std::move(Layer), C.LayerIndex + 1);
        C.Selection->Clear();
        C.Modified = true;
        C.Changes = chLayerList | chRepaint;
        return true;
    }
};

class TLayerViaCutAction : public TLayerViaCopyAction {
    ACTION_CLASS(TLayerViaCutAction, TLayerViaCopyAction)
    using TLayerViaCopyAction::TLayerViaCopyAction;
    QString GetCaption() const override { return Caption("sViaCut"); }
    // Kept apart from UndoRec.LayerID, which here names the source layer whose pixels the cut
    // emptied. Two layers are involved, and Undo needs both identifiers.
    int NewLayerID = 0;
    void PrepareUndo() override
    {
        // Both are needed: the first saves the source layer's pixels, the second only the
        // selection.
        TNonMouseAction::PrepareUndo();
        TLayerViaCopyAction::PrepareUndo();
    }
    bool Execute() override { return MakeLayerOfSelection(true, NewLayerID); }
    void Undo() override
    {
        // Calls past the parent class on purpose. The parent's Undo removes the layer named by
        // UndoRec.LayerID, which for a cut is the source layer. The pixels are restored first,
        // then the new layer is removed and the selection reloaded.
        TActionObject::Undo();
        RemoveCreatedLayer(*Connector, NewLayerID);
        ReloadSelectionFrom(*Connector, OldSelection);
        Connector->Changes |= chLayerList;
    }
    void Redo() override
    {
        if (Execute())
            GiveCurrentLayerID(*Connector, NewLayerID);
    }
    // A played step makes a layer of its own: the identifier of the recording run names none.
    void LoadFromStrings(const QStringList &Strings) override
    {
        TLayerViaCopyAction::LoadFromStrings(Strings);
        // Zero lets Execute record the identifier of the layer this run creates.
        NewLayerID = 0;
    }
};
const TActionProperties &TLayerViaCutAction::ClassProperties()
{
    static const TActionProperties T = [] {
        TActionProperties P(&TParent::ClassProperties());
        P.Field(QStringLiteral("NewLayerID"), &TLayerViaCutAction::NewLayerID);
        P.Add(TextProperty("OldSelection"));
        return P;
    }();
    return T;
}

// Replaces a text layer by a bitmap layer at the same index. Undo puts a clone of the text back,
// and other kinds of layer are refused.
class TLayerRasterizeAction : public TNonMouseAction {
    ACTION_CLASS(TLayerRasterizeAction, TNonMouseAction)
    using TNonMouseAction::TNonMouseAction;
    QString GetCaption() const override { return Caption("sRasterize"); }
    // Identifies the bitmap layer, while UndoRec.LayerID holds that of the text layer it replaced.
    int NewLayerID = 0;
    void PrepareUndo() override
    {
        TConnectorObject &C = *Connector;
        const TDrawObject *Layer = C.CurrentLayer();
        if (Layer && Layer->Kind == 1 && TextLayerServices().Clone) {
            UndoRec.TextClone = TextLayerServices().Clone(*Layer);
            UndoRec.LayerID = Layer->ID;
            UndoRec.LayerName = Layer->Name;
        }
    }
    bool Execute() override
    {
        TConnectorObject &C = *Connector;
        TDrawObject *Text = CurrentIsValid(C) ? C.CurrentLayer() : nullptr;
        if (!Text || Text->Kind != 1)
            return false;
        // Rendered before the text layer is deleted, so a failure leaves the document as it was.
        std::unique_ptr<TBitmapObject> Bitmap = RenderTextLayer(*Text);
        if (!Bitmap) {
            C.Status = scCantCreateImage;
            return false;
        }
        // RenderTextLayer carries over opacity and visibility but not the name, so the name has to
        // be copied here.
        Bitmap->Name = Text->Name;
        Bitmap->Visible = Text->Visible;
        if (NewLayerID == 0)
            NewLayerID = Bitmap->ID;
        // The index is noted before the deletion, so the bitmap takes the text's place whatever
        // the deletion does to the current index.
        const int At = C.LayerIndex;
        DeleteLayerAt(C, At);
        InsertLayerAt(C, std::move(Bitmap), At);
        C.Modified = true;
        C.Changes = chLayerList | chRepaint;
        return true;
    }
    void Undo() override
    {
        TConnectorObject &C = *Connector;
        if (!UndoRec.TextClone || !TextLayerServices().Clone || !CurrentIsValid(C))
            return;
        // A clone of the clone is inserted, so the record survives for another undo. It is made
        // before the bitmap layer is deleted, and a failed clone leaves that layer in place.
        std::unique_ptr<TDrawObject> Text = TextLayerServices().Clone(*UndoRec.TextClone);
        if (!Text)
            return;
        const int At = C.LayerIndex;
        DeleteLayerAt(C, At);
        InsertLayerAt(C, std::move(Text), At);
        C.Changes = chLayerList | chRepaint;
    }
    void Redo() override
    {
        if (Execute())
            GiveCurrentLayerID(*Connector, NewLayerID);
    }
    void LoadFromStrings(const QStringList &Strings) override
    {
        TNonMouseAction::LoadFromStrings(Strings);
        // As with layer via cut, a played step records the identifier of its own layer.
        NewLayerID = 0;
    }
};
const TActionProperties &TLayerRasterizeAction::ClassProperties()
{
    static const TActionProperties T = [] {
        TActionProperties P(&TParent::ClassProperties());
        P.Field(QStringLiteral("NewLayerID"), &TLayerRasterizeAction::NewLayerID);
        return P;
    }();
    return T;
}

// ---------------------------------------------------------------------------------------------
// Arrange

class TLayerArrangeBaseAction : public TNonMouseAction {
    // Holds all the work of moving a layer; the four commands made from it below supply only the
    // two indexes.
    ACTION_CLASS_INHERITS(TLayerArrangeBaseAction, TNonMouseAction)
    using TNonMouseAction::TNonMouseAction;
    TAArrangeRec Order;
    int OldIndex = 0;
    // The list indexes the current layer moves from and to.
    virtual void GetMoveIndexes(int &From, int &To) const
    {
        // By default a layer moves to where it is, which leaves the order unchanged.
        From = To = Connector->LayerIndex;
    }
    void PrepareUndo() override
    {
        SaveOrder(LayersOf(*Connector), Order);
        OldIndex = Connector->LayerIndex;
    }
    bool Execute() override
    {
        TConnectorObject &C = *Connector;
        if (!CurrentIsValid(C))
            return false;
        int From = 0, To = 0;
        GetMoveIndexes(From, To);
        // A move past either end is refused without a change. With four layers, bringing layer 3
        // forward gives 4, and sending layer 0 backward gives -1.
        if (To < 0 || To >= LayerCount(C) || From < 0 || From >= LayerCount(C))
            return false;
        MoveLayer(From, To);
        // The moved layer stays the current one.
        C.LayerIndex = To;
        C.Modified = true;
        C.Changes = chLayerList | chRepaint;
        return true;
    }
    void Undo() override
    {
        TConnectorObject &C = *Connector;
        // Places each recorded layer at its old index in turn. With A, B, C recorded at 0, 1, 2
        // and A brought to the front, the list is B, C, A; moving A to 0 restores the order, and
        // the moves of B and C then change nothing.
        for (const TArrangeRec &R : Order) {
            const int From = FindLayerByID(C.Layers, R.ID);
            if (From >= 0 && R.Index >= 0 && R.Index < LayerCount(C))
                MoveLayer(From, R.Index);
        }
        C.LayerIndex = OldIndex < LayerCount(C) ? OldIndex : LayerCount(C) - 1;
        C.Changes |= chLayerList | chRepaint;
    }

private:
    // The target index counts after the removal: in A, B, C, D, moving 1 to 3 leaves A, C, D and
    // then gives A, C, D, B. Both indexes must be in range, which the callers check.
    void MoveLayer(int From, int To)
    {
        TLayerList &L = LayersOf(*Connector);
        std::unique_ptr<TDrawObject> Moved = std::move(L[size_t(From)]);
        L.erase(L.begin() + From);
        L.insert(L.begin() + To, std::move(Moved));
    }
};

// Target is an expression pasted into the method, so it may use Current and Count. The cast to
// void avoids a warning where Count is not used.
#define ARRANGE_CLASS(Class, Target)                                                                                   \
    class Class : public TLayerArrangeBaseAction {                                                                     \
        ACTION_CLASS_INHERITS(Class, TLayerArrangeBaseAction)                                                       \
        using TLayerArrangeBaseAction::TLayerArrangeBaseAction;                                                        \
        void GetMoveIndexes(int &From, int &To) const override                                                         \
        {                                                                                                              \
            const int Current = Connector->LayerIndex, Count = LayerCount(*Connector);                                 \
            (void)Count;                                                                                               \
            From = Current;                                                                                            \
            To = Target;                                                                                               \
        }                                                                                                              \
    };                                                                                                                 \

// Index 0 is the back and the last index the front. With four layers and layer 1 current, the
// targets are 3, 2, 0 and 0.
ARRANGE_CLASS(TLayerBringToFrontAction, Count - 1)
ARRANGE_CLASS(TLayerBringForwardAction, Current + 1)
ARRANGE_CLASS(TLayerSendBackAction, 0)
ARRANGE_CLASS(TLayerSendBackwardAction, Current - 1)

// ---------------------------------------------------------------------------------------------
// View

class TLayerViewBaseAction : public TNonMouseAction {
    // Sets the visibility of every layer in one pass and remembers the former states. The commands
    // made from it below differ only in Rule.
    ACTION_CLASS_INHERITS(TLayerViewBaseAction, TNonMouseAction)
    using TNonMouseAction::TNonMouseAction;
    TAViewRec Shown;
    // Receives a layer's index and present visibility and returns the new one; this default keeps
    // it as it is.
    std::function<bool(int Index, bool Visible)> Rule = [](int, bool Visible) { return Visible; };
    void PrepareUndo() override { SaveVisibility(LayersOf(*Connector), Shown); }
    bool Execute() override
    {
        TConnectorObject &C = *Connector;
        if (!C.Layers)
            return false;
        for (int I = 0; I < LayerCount(C); ++I) {
            TDrawObject &Layer = *LayersOf(C)[size_t(I)];
            Layer.Visible = Rule(I, Layer.Visible);
        }
        C.Modified = true;
        C.Changes = chLayerList | chRepaint;
        return true;
    }
    void Undo() override
    {
        TConnectorObject &C = *Connector;
        // Layers are found by identifier, so a changed order does no harm, and a recorded layer
        // that is no longer in the list is skipped.
        for (const TViewVisibilityRec &R : Shown)
            if (const int I = FindLayerByID(C.Layers, R.ID); I >= 0)
                LayersOf(C)[size_t(I)]->Visible = R.Visible;
        C.Changes |= chLayerList | chRepaint;
    }
};

// Expression may use Context, Index and Visible. The lambda captures a pointer to the connector,
// so the current layer is read when the command runs, not when it is built, and the connector must
// outlive the action.
#define VIEW_CLASS(Class, Expression)                                                                                  \
    class Class : public TLayerViewBaseAction {                                                                        \
        ACTION_CLASS_INHERITS(Class, TLayerViewBaseAction)                                                          \
        explicit Class(TConnectorObject &C) : TLayerViewBaseAction(C)                                                  \
        {                                                                                                              \
            TConnectorObject *Context = &C;                                                                            \
            Rule = [Context](int Index, bool Visible) {                                                                \
                (void)Context, (void)Index, (void)Visible;                                                             \
                return Expression;                                                                                     \
            };                                                                                                         \
        }                                                                                                              \
    };                                                                                                                 \

// With three layers and layer 1 current, the first command gives hidden, shown, hidden.
VIEW_CLASS(TLayerViewCurrentAction, Index == Context->LayerIndex)
VIEW_CLASS(TLayerViewAllAction, true)
VIEW_CLASS(TLayerViewNoneAction, false)
VIEW_CLASS(TLayerViewInvertAction, !Visible)

} // namespace

// Registers each command under its class name as a string. The arrange and view base classes are
// left out, as they serve only as parents.
void RegisterLayerCommandClasses()
{
    RegisterActionClass<TLayerChangeAction>(QStringLiteral("TLayerChangeAction"));
    RegisterActionClass<TLayerNewAction>(QStringLiteral("TLayerNewAction"));
    RegisterActionClass<TLayerDeleteAction>(QStringLiteral("TLayerDeleteAction"));
    RegisterActionClass<TLayerPasteClipboardAction>(QStringLiteral("TLayerPasteClipboardAction"));
    RegisterActionClass<TCopyToClipboardAction>(QStringLiteral("TCopyToClipboardAction"));
    RegisterActionClass<TLayerDuplicateAction>(QStringLiteral("TLayerDuplicateAction"));
    RegisterActionClass<TLayerCutAction>(QStringLiteral("TLayerCutAction"));
    RegisterActionClass<TLayerViaCutAction>(QStringLiteral("TLayerViaCutAction"));
    RegisterActionClass<TLayerViaCopyAction>(QStringLiteral("TLayerViaCopyAction"));
    RegisterActionClass<TLayerRasterizeAction>(QStringLiteral("TLayerRasterizeAction"));
    RegisterActionClass<TLayerBringToFrontAction>(QStringLiteral("TLayerBringToFrontAction"));
    RegisterActionClass<TLayerBringForwardAction>(QStringLiteral("TLayerBringForwardAction"));
    RegisterActionClass<TLayerSendBackAction>(QStringLiteral("TLayerSendBackAction"));
    RegisterActionClass<TLayerSendBackwardAction>(QStringLiteral("TLayerSendBackwardAction"));
    RegisterActionClass<TLayerViewCurrentAction>(QStringLiteral("TLayerViewCurrentAction"));
    RegisterActionClass<TLayerViewAllAction>(QStringLiteral("TLayerViewAllAction"));
    RegisterActionClass<TLayerViewNoneAction>(QStringLiteral("TLayerViewNoneAction"));
    RegisterActionClass<TLayerViewInvertAction>(QStringLiteral("TLayerViewInvertAction"));
}
