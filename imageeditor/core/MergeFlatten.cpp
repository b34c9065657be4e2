/*
 * Draws several layers onto one working canvas and puts the result in the layer list as a single
 * bitmap layer. The base class holds the whole sequence, and the three commands answer only which
 * layers take part, which indexes are recorded for undo and, for one of them, which layer receives
 * the result. PrepareUndo must run before Execute, because Execute deletes the layers whose pixels
 * and looks Undo later rebuilds. Layer IDs tie the two together: the merged layer takes the ID of
 * the layer it replaces, so Undo can find it and remove it.
 */
#include "imageeditor/core/MergeFlatten.h"

#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/LayerCommands.h"
#include "imageeditor/core/TextDrawObject.h"

#include <QVector>
#include <algorithm>

namespace {

// Porter-Duff "over" with the layer's opacity M (low byte): the merged pixels carry the
// opacities of the layers drawn into them, so the result shown at full opacity looks as the
// layers did.
void MergeOverPixel(TColor32 F, TColor32 &B, TColor32 M)
{
    // Both alphas scale to 0..255. With an opaque F, M = 128 and an opaque B, Fa is 128, Rest is
    // 255 * 127 / 255 = 127 and Oa is 255, so channels 200 over 100 give (25600 + 12700 + 127) /
    // 255 = 150.
    const int Fa = AlphaComponent(F) * int(M & 0xFF) / 255;
    // Leaving here also guarantees that Oa is above zero, which the division in Mix depends on.
    if (Fa == 0)
        return;
    // An empty pixel counts as fully transparent whatever its alpha byte holds, so its colour
    // cannot bleed into the result.
    const int Ba = IsEmptyPixel32(B) ? 0 : AlphaComponent(B);
    const int Rest = Ba * (255 - Fa) / 255;
    const int Oa = Fa + Rest;
    auto Mix = [&](int Fc, int Bc) { return (Fc * Fa + Bc * Rest + Oa / 2) / Oa; };
    B = TColor32(Oa) << 24 | TColor32(Mix(RedComponent(F), RedComponent(B))) << 16
        | TColor32(Mix(GreenComponent(F), GreenComponent(B))) << 8 | TColor32(Mix(BlueComponent(F), BlueComponent(B)));
}

// How a layer that the command removes or changes was shown, for its undo.
struct TLayerLook {
    int ID = 0;
    // The position before the command ran. Undo inserts by it, so the looks have to be kept in
    // ascending order.
    int Index = 0;
    int Kind = 0;
    bool Visible = true;
    int Opacity = 255;
    QString Name;
};

// A subclass has to keep its answers consistent: GetArrayIndex must list each layer that Execute
// will delete, the receiving layer included, because Undo restores nothing else.
class TLayerMergeBase : public TNonMouseAction {
    ACTION_CLASS_INHERITS(TLayerMergeBase, TNonMouseAction)
    using TNonMouseAction::TNonMouseAction;

    // Execute asks this twice per layer, once to draw and once to delete. Drawing also requires
    // the layer to be visible, while deletion relies on this answer alone.
    virtual bool isMergeLayer(int Index) const
    {
        (void)Index;
        return false;
    }
    virtual QVector<int> GetArrayIndex() const { return {}; }
    // The lowest visible bitmap layer; without one the lowest visible text layer, which a
    // bitmap layer of its name replaces; 0 when no layer is visible.
    virtual int GetFirstLayer() const
    {
        const TLayerList &L = *Connector->Layers;
        for (size_t I = 0; I < L.size(); ++I)
            if (L[I]->Visible && L[I]->Kind == 0)
                return int(I);
        for (size_t I = 0; I < L.size(); ++I)
            if (L[I]->Visible)
                return int(I);
        return 0;
    }

    // Pixel or text snapshots, matched to the entries of Looks by layer ID and not by position.
    TaUndoRec Records;
    std::vector<TLayerLook> Looks;
    int OldIndex = 0;

    void PrepareUndo() override
    {
        TConnectorObject &C = *Connector;
        OldIndex = C.LayerIndex;
        FreeUndoRecords(Records);
        Looks.clear();
        if (!C.Layers)
            return;
        const QVector<int> Indexes = GetArrayIndex();
        SnapshotLayers(C, Records, Indexes);
        // The range check drops indexes that name no layer, such as the -1 that Merge Down answers
        // when the bottom layer is selected.
        for (const int I : Indexes)
            if (I >= 0 && I < int(C.Layers->size())) {
                const TDrawObject &Layer = *(*C.Layers)[size_t(I)];
                Looks.push_back({Layer.ID, I, Layer.Kind, Layer.Visible, Layer.Opacity, Layer.Name});
            }
    }

    void AssignParams(TNonMouseAction &Source) override
    {
        TNonMouseAction::AssignParams(Source);
        if (auto *From = dynamic_cast<TLayerMergeBase *>(&Source)) {
            // The snapshots change owner instead of being copied, and clearing the source leaves
            // it with no records that both commands could release. The looks are small and are
            // simply copied.
            Records = std::move(From->Records);
            From->Records.clear();
            Looks = From->Looks;
            OldIndex = From->OldIndex;
        }
    }

    // Draws from the receiving layer upwards, so higher layers cover lower ones, then deletes the
    // sources, crops the canvas to its content and swaps the result in. It refuses to start
    // without layers or an allocated stroke buffer.
    bool Execute() override
    {
        TConnectorObject &C = *Connector;
        if (!C.Layers || C.Layers->empty() || !C.StrokeBuffer || !C.StrokeBuffer->IsAllocated())
            return false;
        TLayerList &L = *C.Layers;
        const int Target = GetFirstLayer();
        if (Target < 0 || Target >= int(L.size()))
            return false;
        // The stroke buffer serves as the canvas, so whatever it held is lost. It is emptied
        // before drawing and again once the result has been copied out.
        LBitmap &Work = *C.StrokeBuffer;
        C.StrokeBufferInUse = false;
        FillBitmapValue(Work, clEmpty32);
        for (int I = Target; I < int(L.size()); ++I) {
            TDrawObject &Layer = *L[size_t(I)];
            if (!Layer.Visible || !isMergeLayer(I))
                continue;
            // A layer that is not a bitmap is rendered to a temporary bitmap first; if rendering
            // gives nothing, the layer adds no pixels.
            if (auto *Bitmap = dynamic_cast<TBitmapObject *>(&Layer); Bitmap && Layer.Kind == 0)
                DrawMerged(Work, *Bitmap);
            else if (const auto Rendered = RenderTextLayer(Layer))
                DrawMerged(Work, *Rendered);
        }
        // Deleting from the top down keeps the lower indexes valid. With five layers, Target 1 and
        // every layer taking part, it removes 4, 3 and 2.
        for (int I = int(L.size()) - 1; I > Target; --I)
            if (isMergeLayer(I))
                DeleteLayerAt(C, I);

        QRect B;
        ContentBounds(Work, B);
        if (B.isEmpty())
            B = BitmapRect(Work.Width, Work.Height);   // nothing visible: a transparent canvas
        auto Result = std::make_unique<TBitmapObject>();
        if (!CreateBitmap32(Result->LeadBitmap, B.width(), B.height())) {
            C.Status = scCantCreateImage;
            return false;
        }
        CopyBitmapRect(Result->LeadBitmap, 0, 0, B.top(), B.left(), Work, B.height(), B.width());
        FillBitmapValue(Work, clEmpty32);
        const TDrawObject &Old = *L[size_t(Target)];
        // The opacity is not carried over, since the merged pixels already include it and would be
        // faded twice. These fields are read before DeleteLayerAt, after which Old no longer
        // refers to a layer.
        Result->ID = Old.ID;
        Result->Name = Old.Name;
        Result->Visible = Old.Visible;
        Result->Rect = B;
        DeleteLayerAt(C, Target);
        InsertLayerAt(C, std::move(Result), Target);
        C.LayerIndex = Target;
        C.LayerRect = B;
        C.Modified = true;
        C.Changes = chLayerList | chResetStroke | chRepaint;
        return true;
    }

    // Every layer the command removed or changed comes back at its place, with its pixels or
    // text, name, visibility and opacity.
    void Undo() override
    {
        TConnectorObject &C = *Connector;
        TLayerList &L = *C.Layers;
        // All recorded layers go first, the merged one among them because it bears a recorded ID.
        // Only then do the stored indexes fit: with layers a, b, c, d and b and d merged, the list
        // shrinks to a, c, then b returns at 1 and d at 3.
        for (const TLayerLook &Look : Looks)
            if (const int I = FindLayerByID(C.Layers, Look.ID); I >= 0)
                DeleteLayerAt(C, I);
        for (size_t K = 0; K < Looks.size(); ++K) {
            const TLayerLook &Look = Looks[K];
            const TUndoRec *Rec = nullptr;
            for (const TUndoRec &R : Records)
                if (R.LayerID == Look.ID)
                    Rec = &R;
            // A text clone is preferred, then a bitmap snapshot, then a blank text layer if only
            // the kind is known. Snapshots are cloned or copied, not handed over, so the records
            // stay intact after the undo.
            std::unique_ptr<TDrawObject> Layer;
            if (Rec && Rec->TextClone && TextLayerServices().Clone)
                Layer = TextLayerServices().Clone(*Rec->TextClone);
            else if (Rec && Rec->Bitmap) {
                auto Bitmap = std::make_unique<TBitmapObject>();
                LCopyBitmap(Bitmap->LeadBitmap, *Rec->Bitmap);
                Bitmap->Rect = Rec->Rect;
                Layer = std::move(Bitmap);
            } else if (Look.Kind == 1)
                Layer = std::make_unique<TTextDrawObject>();
            else
                continue;
            Layer->ID = Look.ID;
            Layer->Name = Look.Name;
            Layer->Visible = Look.Visible;
            Layer->Opacity = Look.Opacity;
            const int At = std::clamp(Look.Index, 0, int(L.size()));
            L.insert(L.begin() + At, std::move(Layer));
        }
        C.LayerIndex = OldIndex >= 0 && OldIndex < int(L.size()) ? OldIndex : 0;
        C.Changes = chLayerList | chRepaint;
    }

private:
    // Fits the layer's whole bitmap into its rectangle on the canvas, passing the opacity on for
    // MergeOverPixel to apply.
    static void DrawMerged(LBitmap &Work, const TBitmapObject &Layer)
    {
        StretchBlendLead(Work, Layer.Rect, Layer.LeadBitmap, MergeOverPixel, TColor32(Layer.Opacity),
                         BitmapRect(Layer.LeadBitmap.Width, Layer.LeadBitmap.Height));
    }
};

// Merges the selected layer into the one directly below it, which receives the result even if
// other layers lie lower.
class TLayerMergeDown : public TLayerMergeBase {
    ACTION_CLASS_INHERITS(TLayerMergeDown, TLayerMergeBase)
    using TLayerMergeBase::TLayerMergeBase;
    QString GetCaption() const override { return CoreTexts().Term(QStringLiteral("sMergeDown")); }
    bool isMergeLayer(int Index) const override
    {
        return Index == Connector->LayerIndex || Index == Connector->LayerIndex - 1;
    }
    QVector<int> GetArrayIndex() const override { return {Connector->LayerIndex - 1, Connector->LayerIndex}; }
    int GetFirstLayer() const override { return Connector->LayerIndex - 1; }
    bool Execute() override
    {
        TConnectorObject &C = *Connector;
        // The upper bound matters as well as the lower: with three layers and LayerIndex 3 the
        // target would be 2, which the base check accepts although no selected layer exists.
        if (!C.Layers || C.LayerIndex < 1 || C.LayerIndex >= int(C.Layers->size()))
            return false;
        return TLayerMergeBase::Execute();
    }
};

// Hidden layers take no part and keep their place in the list.
class TLayerMergeVisible : public TLayerMergeBase {
    ACTION_CLASS_INHERITS(TLayerMergeVisible, TLayerMergeBase)
    using TLayerMergeBase::TLayerMergeBase;
    QString GetCaption() const override { return CoreTexts().Term(QStringLiteral("sMergeVisible")); }
    bool isMergeLayer(int Index) const override { return (*Connector->Layers)[size_t(Index)]->Visible; }
    // Walks the list upwards, which gives the ascending order that Undo needs to reinsert the
    // layers.
    QVector<int> GetArrayIndex() const override
    {
        QVector<int> Indexes;
        const TLayerList &L = *Connector->Layers;
        for (size_t I = 0; I < L.size(); ++I)
            if (L[I]->Visible)
                Indexes.append(int(I));
        return Indexes;
    }
};

// Hidden layers above the receiving one are deleted without being drawn, so all indexes are
// recorded for undo, not just the visible ones.
class TFlattenImage : public TLayerMergeBase {
    ACTION_CLASS_INHERITS(TFlattenImage, TLayerMergeBase)
    using TLayerMergeBase::TLayerMergeBase;
    QString GetCaption() const override { return CoreTexts().Term(QStringLiteral("sFlatten")); }
    bool isMergeLayer(int) const override { return true; }
    QVector<int> GetArrayIndex() const override
    {
        QVector<int> Indexes;
        for (int I = 0; I < int(Connector->Layers->size()); ++I)
            Indexes.append(I);
        return Indexes;
    }
};

} // namespace

void RegisterMergeFlattenClasses()
{
    RegisterActionClass<TLayerMergeDown>(QStringLiteral("TLayerMergeDown"));
    RegisterActionClass<TLayerMergeVisible>(QStringLiteral("TLayerMergeVisible"));
    RegisterActionClass<TFlattenImage>(QStringLiteral("TFlattenImage"));
}
