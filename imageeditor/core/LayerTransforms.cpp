/*
 * Flips the current layer or the whole document, or turns it by 90, 180 or 270 degrees, as
 * commands that can be undone. The layer commands work on the connector's layer bitmap and
 * rectangle. The document commands walk the layer list, move the rectangles inside the document's
 * frame and then copy the current layer's rectangle back to the connector. Undo keeps no copy of
 * the pixels: a flip is its own inverse, and a turn runs again with the angle negated. Turns also
 * save the selection to a region file beforehand, and undo reloads it.
 */
#include "imageeditor/core/LayerTransforms.h"

#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/LayerCommands.h"
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/TextDrawObject.h"
#include "platform/imaging/BitmapTransforms.h"
#include "platform/rt/Numbers.h"

#include <cmath>
#include <cstdlib>

// Finds the new corner from the margins around the old rectangle; NewWidth and NewHeight are the
// document's size after the turn. A 30 by 40 layer at (10, 20) in a 100 by 80 document, turned by
// 90, becomes 40 by 30 in 80 by 100: Left = 80 - 20 - 40 = 20, Top = 10. Turning that by -90 gives
// Left = 10 and Top = 80 - 20 - 40 = 20, the starting corner, so undo is exact. Angles outside the
// two quarter-turn cases are placed as a half turn.
QRect PlaceRotatedLayer(const QRect &Old, int Angle, int NewW, int NewH, int NewWidth, int NewHeight)
{
    const int L = Old.left(), T = Old.top();
    int Left = 0, Top = 0;
    if (Angle == 90 || Angle == -270) {
        Left = NewWidth - T - NewW;
        Top = L;
    } else if (Angle == 270 || Angle == -90) {
        Left = T;
        Top = NewHeight - L - NewH;
    } else {
        Left = NewWidth - L - NewW;
        Top = NewHeight - T - NewH;
    }
    return QRect(Left, Top, NewW, NewH);
}

namespace {

enum TFlipDirection { fdVertical, fdHorizontal };

// fdVertical swaps top and bottom, fdHorizontal swaps left and right. The bitmap is changed in
// place and keeps its size.
int Mirror(LBitmap &Bitmap, TFlipDirection Direction)
{
    return Direction == fdVertical ? LFlipBitmap(Bitmap) : LReverseBitmap(Bitmap);
}

// Kind 1 marks a text layer. A context without a layer list counts as having none.
bool AnyTextLayer(const TConnectorObject &C)
{
    if (C.Layers)
        for (const auto &Layer : *C.Layers)
            if (Layer->Kind == 1)
                return true;
    return false;
}

// ---------------------------------------------------------------------------------------------

class TLayerFlipBaseAction : public TNonMouseAction {
    ACTION_CLASS(TLayerFlipBaseAction, TNonMouseAction)
    using TNonMouseAction::TNonMouseAction;
    TFlipDirection Direction = fdVertical;
    QString OldSelection;
    // Nothing is saved, because mirroring a second time brings the same pixels back; Undo and Redo
    // therefore both run Execute on the connector's layer bitmap.
    void PrepareUndo() override {}
    bool Execute() override
    {
        TConnectorObject &C = *Connector;
        // A text layer is refused with a status that calls for rasterizing, before any pixel
        // changes. The missing bitmap below also fails, but sets no status.
        if (C.LayerKind == 1) {
            C.Status = scNeedRasterize;
            return false;
        }
        if (!C.LayerBitmap || !C.LayerBitmap->IsAllocated())
            return false;
        // A bitmap one pixel wide or high is mirrored too: it is a row or a column like any other.
        Mirror(*C.LayerBitmap, Direction);
        C.Modified = true;
        C.Changes = chLayerRect | chRepaint;
        return true;
    }
    void Undo() override { Execute(); }
    void Redo() override { Execute(); }
};
const TActionProperties &TLayerFlipBaseAction::ClassProperties()
{
    // Built once, on the first call, and started from the parent's list so that inherited
    // properties stay in it. Direction is not listed, since the subclass constructors set it.
    static const TActionProperties T = [] {
        TActionProperties P(&TParent::ClassProperties());
        P.Add({QStringLiteral("OldSelection"), pkText, {}, {}});
        return P;
    }();
    return T;
}

class TLayerFlipVertAction : public TLayerFlipBaseAction {
    ACTION_CLASS_INHERITS(TLayerFlipVertAction, TLayerFlipBaseAction)
    explicit TLayerFlipVertAction(TConnectorObject &C) : TLayerFlipBaseAction(C) { Direction = fdVertical; }
    QString GetCaption() const override { return CoreTexts().Term(QStringLiteral("sLayerFilpVert")); }
};

class TLayerFlipHorizAction : public TLayerFlipBaseAction {
    ACTION_CLASS_INHERITS(TLayerFlipHorizAction, TLayerFlipBaseAction)
    explicit TLayerFlipHorizAction(TConnectorObject &C) : TLayerFlipBaseAction(C) { Direction = fdHorizontal; }
    QString GetCaption() const override { return CoreTexts().Term(QStringLiteral("sLayerFlipHoriz")); }
};

// ---------------------------------------------------------------------------------------------

class TLayerRotateAction : public TNonMouseAction {
    ACTION_CLASS(TLayerRotateAction, TNonMouseAction)
    using TNonMouseAction::TNonMouseAction;
    // Degrees clockwise, set by the subclass constructors. The sign carries the direction:
    // positive for the command and its redo, negative for undo.
    int Angle = 0;
    QString OldSelection;
    void PrepareUndo() override
    {
        TNonMouseAction::PrepareUndo();
        OldSelection = SaveSelectionToTempFile(*Connector);
    }
    bool Execute() override
    {
        TConnectorObject &C = *Connector;
        // A text layer is turned as an object and stays text. RotateBy changes its Rect, so the
        // connector's LayerRect has to be copied afterwards.
        if (auto *Text = dynamic_cast<TTextDrawObject *>(C.CurrentLayer()); Text && C.LayerKind == 1) {
            // Text layers count angles anticlockwise.
            Text->RotateBy(-Angle);
            C.LayerRect = Text->Rect;
            C.Modified = true;
            C.Changes = chRepaint;
            return true;
        }
        if (!C.LayerBitmap || !C.LayerBitmap->IsAllocated())
            return false;
        const QRect Old = C.LayerRect;
        // The angle is passed in hundredths of a degree, so 90 becomes 9000, and the bitmap is
        // resized to hold the result. The rectangle is updated only after this succeeds, so a
        // failure leaves it as it was.
        if (LRotateBitmap(*C.LayerBitmap, Angle * 100, LRotateResize, 0x01000000u) != LSuccess) {
            C.Status = scCantCreateImage;
            return false;
        }
        // Repeated turns of one layer keep one centre, so they do not drift by rounding.
        const float Cx = float(Old.left() + Old.right()) / 2, Cy = float(Old.top() + Old.bottom()) / 2;
        // The centre is kept on the connector and replaced only when the layer's own centre is
        // more than 0.7 away on either axis. A 30 by 41 layer at (10, 20) has its centre at (24.5,
        // 40). After a quarter turn it is 41 by 30 at (4, 25), with its centre at (24, 39.5); that
        // is only 0.5 off, so the stored centre stays.
        if (std::fabs(Cx - C.RotateCentreX) > 0.7f || std::fabs(Cy - C.RotateCentreY) > 0.7f) {
            C.RotateCentreX = Cx;
            C.RotateCentreY = Cy;
        }
        const int W = C.LayerBitmap->Width, H = C.LayerBitmap->Height;
        // The added 0.1 moves exact halves off the tie. Turning the layer of the example above
        // once more gives 24.5 - 15 + 0.1 = 9.6, hence 10, and 40 - 20.5 + 0.1 = 19.6, hence 20:
        // the corner it started from.
        const int Left = RoundInt(double(C.RotateCentreX) - W / 2.0 + 0.1);
        const int Top = RoundInt(double(C.RotateCentreY) - H / 2.0 + 0.1);
        C.LayerRect = QRect(Left, Top, W, H);
        C.LayerWidth = W;
        C.LayerHeight = H;
        C.Modified = true;
        C.Changes = chLayerRect | chRepaint;
        return true;
    }
    void Undo() override
    {
        ReloadSelectionFrom(*Connector, OldSelection);
        // Taking the absolute value first makes the direction independent of how often undo and
        // redo have run; 90 becomes -90 here and 90 again in Redo.
        Angle = -std::abs(Angle);
        // Execute assigns Changes instead of adding to it, so the flags standing after the
        // selection was reloaded are kept aside and merged back in.
        const quint64 Before = Connector->Changes;
        Execute();
        Connector->Changes |= Before;
    }
    void Redo() override
    {
        Angle = std::abs(Angle);
        Execute();
    }
};
const TActionProperties &TLayerRotateAction::ClassProperties()
{
    static const TActionProperties T = [] {
        TActionProperties P(&TParent::ClassProperties());
        P.Field(QStringLiteral("Angle"), &TLayerRotateAction::Angle);
        P.Add({QStringLiteral("OldSelection"), pkText, {}, {}});
        return P;
    }();
    return T;
}

// Defines one concrete turn; Degrees has to be positive, because Undo and Redo set the sign
// themselves. The last line ends in a backslash, so the empty line after it belongs to the macro
// and must stay, or the first use below would be swallowed by the definition.
#define LAYER_ROTATE(Class, Degrees, Key)                                                                              \
    class Class : public TLayerRotateAction {                                                                          \
        ACTION_CLASS_INHERITS(Class, TLayerRotateAction)                                                            \
        explicit Class(TConnectorObject &C) : TLayerRotateAction(C) { Angle = Degrees; }                               \
        QString GetCaption() const override { return CoreTexts().Term(QStringLiteral(Key)); }                          \
    };                                                                                                                 \

LAYER_ROTATE(TLayerRotate90, 90, "sLayerRotate90")
LAYER_ROTATE(TLayerRotate180, 180, "sLayerRotate180")
LAYER_ROTATE(TLayerRotate270, 270, "sLayerRotate270")

// ---------------------------------------------------------------------------------------------

class TImageFlipBaseAction : public TNonMouseAction {
    ACTION_CLASS_INHERITS(TImageFlipBaseAction, TNonMouseAction)
    using TNonMouseAction::TNonMouseAction;
    TFlipDirection Direction = fdVertical;
    // Nothing to save here either: a second flip restores the pixels, the layer rectangles and the
    // selection mask alike.
    void PrepareUndo() override {}
    bool Execute() override
    {
        TConnectorObject &C = *Connector;
        if (!C.Layers)
            return false;
        // Text layers cannot be mirrored: a document holding one is refused as a whole (the
        // menu offers the flips only without text layers; a played script may still ask).
        if (AnyTextLayer(C)) {
            // Refused before the selection or a layer is touched, so the document is never left
            // half flipped.
            C.Status = scNeedRasterize;
            return false;
        }
        const int W = RectWidth(C.DocumentRect), H = RectHeight(C.DocumentRect);
        if (HasSelection(C) && C.Selection->Mask.IsAllocated()) {
            // The mask is mirrored first and the region is then rebuilt from it, so that both
            // describe the same area.
            Mirror(C.Selection->Mask, Direction);
            C.Selection->SetRegion(RegionFromBitmap(C.Selection->Mask, false));
        }
        for (auto &Layer : *C.Layers) {
            auto *Bitmap = dynamic_cast<TBitmapObject *>(Layer.get());
            if (!Bitmap)
                continue;
            const QRect R = Bitmap->Rect;
            // QRect's right and bottom are the last pixels inside, hence the - 1. With H = 80, a
            // layer covering rows 10 to 49 moves to rows 80 - 49 - 1 = 30 to 80 - 10 - 1 = 69 and
            // stays 40 rows high.
            if (Direction == fdVertical)
                Bitmap->Rect = RectOf(R.left(), H - R.bottom() - 1, R.right(), H - R.top() - 1);
            else
                Bitmap->Rect = RectOf(W - R.right() - 1, R.top(), W - R.left() - 1, R.bottom());
            if (Bitmap->LeadBitmap.IsAllocated())
                Mirror(Bitmap->LeadBitmap, Direction);
        }
        // The connector holds its own copy of the current layer's rectangle, which has to follow
        // the move made in the loop.
        if (const TDrawObject *Current = C.CurrentLayer())
            C.LayerRect = Current->Rect;
        C.Modified = true;
        C.Changes = chRepaint;
        return true;
    }
    void Undo() override { Execute(); }
    void Redo() override { Execute(); }
};

class TImageFlipVertAction : public TImageFlipBaseAction {
    ACTION_CLASS_INHERITS(TImageFlipVertAction, TImageFlipBaseAction)
    explicit TImageFlipVertAction(TConnectorObject &C) : TImageFlipBaseAction(C) { Direction = fdVertical; }
    QString GetCaption() const override { return CoreTexts().Term(QStringLiteral("sImageFlipVert")); }
};

class TImageFlipHorizAction : public TImageFlipBaseAction {
    ACTION_CLASS_INHERITS(TImageFlipHorizAction, TImageFlipBaseAction)
    explicit TImageFlipHorizAction(TConnectorObject &C) : TImageFlipBaseAction(C) { Direction = fdHorizontal; }
    QString GetCaption() const override { return CoreTexts().Term(QStringLiteral("sImageFlipHoriz")); }
};

// ---------------------------------------------------------------------------------------------

class TImageRotateAction : public TNonMouseAction {
    ACTION_CLASS_INHERITS(TImageRotateAction, TNonMouseAction)
    using TNonMouseAction::TNonMouseAction;
    int FAngle = 0;
    QString FRegionFile;
    // Has to run before Execute, which clears the selection.
    void PrepareUndo() override { FRegionFile = SaveSelectionToTempFile(*Connector); }
    // Carries over the region file only when the source is also a document turn; the angle is not
    // copied here, as the subclass constructor sets it.
    void AssignParams(TNonMouseAction &Source) override
    {
        TNonMouseAction::AssignParams(Source);
        if (auto *From = dynamic_cast<TImageRotateAction *>(&Source))
            FRegionFile = From->FRegionFile;
    }
    bool Execute() override
    {
        TConnectorObject &C = *Connector;
        if (!C.Layers)
            return false;
        // The old size is read before DocumentRect is replaced below. A quarter turn in either
        // direction swaps width and height, while a half turn keeps them.
        const int W = RectWidth(C.DocumentRect), H = RectHeight(C.DocumentRect);
        const bool Quarter = std::abs(FAngle) == 90 || std::abs(FAngle) == 270;
        const int NewWidth = Quarter ? H : W, NewHeight = Quarter ? W : H;
        C.View.Width = NewWidth;
        C.View.Height = NewHeight;
        C.View.ImageRect = BitmapRect(NewWidth, NewHeight);
        C.NavigatorView.ImageRect = C.View.ImageRect;
        if (C.StrokeBuffer && C.StrokeBuffer->IsAllocated())
            LRotateBitmap(*C.StrokeBuffer, FAngle * 100, LRotateResize, 0x01000000u);
        // The selection is dropped, not turned, and its mask takes the new document size.
        if (C.Selection) {
            C.Selection->Clear();
            C.Selection->ResizeMask(NewWidth, NewHeight);
        }
        C.DocumentRect = C.View.ImageRect;
        for (auto &Layer : *C.Layers) {
            if (auto *Text = dynamic_cast<TTextDrawObject *>(Layer.get())) {
                // Turned in place for its new size, then placed as a bitmap layer of that size.
                const QRect Old = Text->Rect;
                // RotateBy changes Rect, so the rectangle from before the turn was set aside: the
                // new place is worked out from the old corner and the turned size.
                Text->RotateBy(-FAngle);
                const QSize Turned = Text->Rect.size();
                Text->Rect = PlaceRotatedLayer(Old, FAngle, Turned.width(), Turned.height(), NewWidth, NewHeight);
                continue;
            }
            auto *Bitmap = dynamic_cast<TBitmapObject *>(Layer.get());
            if (!Bitmap || !Bitmap->LeadBitmap.IsAllocated())
                continue;
            if (LRotateBitmap(Bitmap->LeadBitmap, FAngle * 100, LRotateResize, 0x01000000u) != LSuccess)
                continue;
            // The size comes from the bitmap after its turn, while the corner still comes from the
            // layer's old rectangle.
            Bitmap->Rect = PlaceRotatedLayer(Bitmap->Rect, FAngle, Bitmap->LeadBitmap.Width, Bitmap->LeadBitmap.Height,
                                             NewWidth, NewHeight);
        }
        if (const TDrawObject *Current = C.CurrentLayer())
            C.LayerRect = Current->Rect;
        C.Modified = true;
        C.Changes = chRecentre;
        return true;
    }
    void Undo() override
    {
        FAngle = -std::abs(FAngle);
        Execute();
        // The reload has to follow Execute, which clears the selection and brings the mask back to
        // the earlier document size; done first, it would be wiped out again.
        ReloadSelectionFrom(*Connector, FRegionFile);
        Connector->Changes = chRecentre | chRepaint;
    }
    void Redo() override
    {
        FAngle = std::abs(FAngle);
        Execute();
    }
};

#define IMAGE_ROTATE(Class, Degrees, Key)                                                                              \
    class Class : public TImageRotateAction {                                                                          \
        ACTION_CLASS_INHERITS(Class, TImageRotateAction)                                                            \
        explicit Class(TConnectorObject &C) : TImageRotateAction(C) { FAngle = Degrees; }                              \
        QString GetCaption() const override { return CoreTexts().Term(QStringLiteral(Key)); }                          \
    };                                                                                                                 \

IMAGE_ROTATE(TImageRotate90, 90, "sRotateImage90")
IMAGE_ROTATE(TImageRotate180, 180, "sRotateImage180")
IMAGE_ROTATE(TImageRotate270, 270, "sRotateImage270")

} // namespace

// Registers the concrete commands under their class names; the base classes are left out because
// they fix no direction or angle. A new flip or turn needs its own line here.
void RegisterLayerTransformClasses()
{
    RegisterActionClass<TLayerFlipVertAction>(QStringLiteral("TLayerFlipVertAction"));
    RegisterActionClass<TLayerFlipHorizAction>(QStringLiteral("TLayerFlipHorizAction"));
    RegisterActionClass<TLayerRotate90>(QStringLiteral("TLayerRotate90"));
    RegisterActionClass<TLayerRotate180>(QStringLiteral("TLayerRotate180"));
    RegisterActionClass<TLayerRotate270>(QStringLiteral("TLayerRotate270"));
    RegisterActionClass<TImageFlipVertAction>(QStringLiteral("TImageFlipVertAction"));
    RegisterActionClass<TImageFlipHorizAction>(QStringLiteral("TImageFlipHorizAction"));
    RegisterActionClass<TImageRotate90>(QStringLiteral("TImageRotate90"));
    RegisterActionClass<TImageRotate180>(QStringLiteral("TImageRotate180"));
    RegisterActionClass<TImageRotate270>(QStringLiteral("TImageRotate270"));
}
