#pragma once
// The layers of a document and its background. A bitmap layer owns a 32-bit bitmap whose
// alpha byte is the pixel's coverage; each layer draws itself into the on-screen composite
// and, for flattening, into a bitmap of the document's size.
#include "imageeditor/core/ConnectorObject.h"
#include "platform/imaging/Bitmap32.h"
#include "platform/imaging/LBitmap.h"

#include <QPointF>
#include <QRect>
#include <QString>
#include <array>
#include <memory>

class TDrawObject {
public:
    TDrawObject();
    virtual ~TDrawObject();
    TDrawObject(const TDrawObject &) = delete;
    TDrawObject &operator=(const TDrawObject &) = delete;

    int ID = 0;               // random 0 .. 2^31 - 2; the floating selection uses -3
    int Kind = 0;             // 0 bitmap layer, 1 text layer
    int ParentID = 0;
    QRect Rect;               // where the layer lies in image coordinates
    QRect TransformRect;      // where the transformed copy lies during a free transform
    bool Visible = true;
    int Opacity = 255;        // byte value 0..255
    QString Name = QStringLiteral("Layer");
    bool TransformMode = false;
    float BuiltAngle = 0, Angle = 0;
    float BuiltScaleX = 1, ScaleX = 1;
    float BuiltScaleY = 1, ScaleY = 1;
    std::array<QPointF, 4> TransformCorners{}; // top-left, top-right, bottom-right, bottom-left
    float SkewX = 1, SkewY = 1;
    float TransformCentreX = 0, TransformCentreY = 0;

    virtual void PrepareTransform() {}
    virtual void ApplyTransform() {}
    virtual void CancelTransform() {}
    virtual void DrawToView(TBitmap32 &Target, const TViewRec &View) { (void)Target, (void)View; }
    virtual void DrawToViewExact(TBitmap32 &Target, const TViewRec &View) { (void)Target, (void)View; }
    virtual void DrawRectToView(TBitmap32 &Target, const TViewRec &View, const QRect &R)
    {
        (void)Target, (void)View, (void)R;
    }
    virtual void DrawToLead(LBitmap &Target, bool PlainBlend) { (void)Target, (void)PlainBlend; }
    virtual void BeginTransform() { TransformMode = true; }
    virtual void EndTransform() { TransformMode = false; }

    // Opacity in percent: Opacity * 100 div 255, and Percent * 255 div 100 clamped to 0..255.
    int GetOpacity() const;
    void SetOpacity(int Percent);
    void SetVisible(bool Value) { Visible = Value; }

    // A fresh layer identifier.
    static int NewID();

protected:
    // Step 6 of applying a transform: angle 0 and every factor 1.0 again.
    void ResetTransformFactors();
};

class TBitmapObject : public TDrawObject {
public:
    TBitmapObject();
    ~TBitmapObject() override;

    LBitmap LeadBitmap;                          // the layer's pixels, 32 bits
    std::unique_ptr<LBitmap> TransformedBitmap;  // copy built for a pending free transform

    // Takes the context's layer rectangle, and its bitmap when it has pixels (the context's
    // bitmap is then empty); otherwise a 32-bit bitmap of LayerWidth x LayerHeight.
    void AdoptConnectorBitmap(TConnectorObject &Context);

    void PrepareTransform() override;
    void ApplyTransform() override;
    void CancelTransform() override;
    void DrawToView(TBitmap32 &Target, const TViewRec &View) override;
    void DrawToViewExact(TBitmap32 &Target, const TViewRec &View) override;
    void DrawRectToView(TBitmap32 &Target, const TViewRec &View, const QRect &R) override;
    void DrawToLead(LBitmap &Target, bool PlainBlend) override;
    void BeginTransform() override;

    // The copies shown while the frame is dragged, made at the scale of the view they are drawn
    // into (the document window's and the navigator's); the full-size copy is made at apply.
    struct TTransformPreview {
        std::array<QPointF, 4> Corners{};
        float ScaleX = 0, ScaleY = 0;
        QRect ScreenRect;
        QSize TargetSize;
        QRect Box;          // the target pixels it covers
        LBitmap Pixels;
        bool Built = false;
    };
    const std::array<TTransformPreview, 2> &TransformPreviews() const { return FPreviews; }

private:
    void DrawTransformed(TBitmap32 &Target, const TViewRec &View);
    void DrawTransformPreview(TBitmap32 &Target, const TViewRec &View);
    void FreeTransformPreviews();
    std::array<QPointF, 4> FBuiltCorners{}; // the frame the transformed copy was made for
    std::array<TTransformPreview, 2> FPreviews;
    size_t FNextPreview = 0;
    bool PlainPartInView(TBitmap32 &Target, const TViewRec &View, QRect &R);
};

class TBackGround : public TDrawObject {
public:
    TBackGround();
    TColor32 Color = 0xFF000000u;
    void SetColor(TColor32 Value) { Color = Value; }
    // A colour with alpha clears the whole target to it, opaque; otherwise R of the target
    // gets the 16-pixel checkerboard.
    void PaintTo(TBitmap32 &Target, const QRect &R);
};
