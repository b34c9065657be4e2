#pragma once
// A small document for the action, selection, save and file-command tests: layers, the stroke
// buffer, the selection and the editing context synchronised to the current layer the way the
// main window does it before every step.
#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/ConnectorObject.h"
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreTypes.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/SelectionObject.h"
#include "tests/common/TestSupport.h"

#include <memory>

class TTestDocument {
public:
    explicit TTestDocument(int Width = 40, int Height = 30) : W(Width), H(Height)
    {
        CoreGlobals().TempFolder = Temp.Path();
        CreateBitmap32(StrokeBuffer, W, H, clEmpty32);
        Selection = std::make_unique<TSelectionObject>(C);
        Selection->ResizeMask(W, H);
        C.Selection = Selection.get();
        C.Layers = &Layers;
        C.LayerIndex = -1;
        C.Status = scOk;
        Sync();
    }
    ~TTestDocument()
    {
        Selection.reset();
        CoreGlobals().Reset();
    }

    // A bitmap layer filled with Color, placed at (Left, Top), put on top and made current.
    TBitmapObject *AddLayer(TColor32 Color, int Left = 0, int Top = 0, int LW = -1, int LH = -1)
    {
        auto Layer = std::make_unique<TBitmapObject>();
        CreateBitmap32(Layer->LeadBitmap, LW < 0 ? W : LW, LH < 0 ? H : LH, Color);
        Layer->Rect = QRect(Left, Top, Layer->LeadBitmap.Width, Layer->LeadBitmap.Height);
        TBitmapObject *Added = Layer.get();
        Layers.push_back(std::move(Layer));
        C.LayerIndex = int(Layers.size()) - 1;
        Sync();
        return Added;
    }

    TBitmapObject *BitmapLayer(int Index) const { return dynamic_cast<TBitmapObject *>(Layers[size_t(Index)].get()); }

    // What SyncConnector copies into the context.
    void Sync()
    {
        C.Layers = &Layers;
        C.Selection = Selection.get();
        C.StrokeBuffer = &StrokeBuffer;
        C.DocumentRect = QRect(0, 0, W, H);
        C.View.ScaleX = C.View.ScaleY = 1;
        UpdateViewInverse(C.View);
        C.View.ImageRect = QRect(0, 0, W, H);
        C.View.ClientRect = QRect(0, 0, W + 100, H + 100);
        C.View.ScreenRect = QRect(0, 0, W, H);
        C.View.Width = W;
        C.View.Height = H;
        if (TDrawObject *Layer = C.CurrentLayer()) {
            C.LayerID = Layer->ID;
            C.LayerKind = Layer->Kind;
            C.LayerRect = Layer->Rect;
            C.LayerVisible = Layer->Visible;
            C.LayerOpacity = Layer->GetOpacity();
            if (auto *Bitmap = dynamic_cast<TBitmapObject *>(Layer)) {
                C.LayerBitmap = &Bitmap->LeadBitmap;
                C.LayerWidth = Bitmap->LeadBitmap.Width;
                C.LayerHeight = Bitmap->LeadBitmap.Height;
            }
        }
    }

    // The change application: status back to 1, change set cleared, context synchronised.
    int Apply()
    {
        const int Result = ApplyChangeSet(C, nullptr);
        Sync();
        return Result;
    }

    static TColor32 PixelAt(const LBitmap &B, int X, int Y) { return reinterpret_cast<const TColor32 *>(B.Row(Y))[X]; }
    static void SetPixelAt(LBitmap &B, int X, int Y, TColor32 V) { reinterpret_cast<TColor32 *>(B.Row(Y))[X] = V; }

    int SelectedCount() const
    {
        int N = 0;
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X)
                N += Selection->IsSelected(X, Y) ? 1 : 0;
        return N;
    }

    TTempFolder Temp;
    int W, H;
    TConnectorObject C;
    TLayerList Layers;
    LBitmap StrokeBuffer;
    std::unique_ptr<TSelectionObject> Selection;
};
