#pragma once
// The text layer: a text that stays editable, laid out in a region (rectangle, ellipse or free
// curve, held in a tRasterShape) with a font, a colour, an optional shadow and an optional
// outline. It draws itself into the document view, is edited through the text parameters
// dialog, follows the free transform, the image size and the rotations, is written to and read
// from action-script steps as Name=Value keys, and becomes a bitmap layer (TextToBitmap)
// wherever pixels are needed. Its layout and drawing are in TextLayout.cpp.
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/RasterShape.h"

#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class TDc;
class TIniFile;
struct TFont;
struct TTextLayerServices;
struct TTextParamRecord;

// Font style bits.
constexpr int fsBold = 1;
constexpr int fsItalic = 2;
constexpr int fsUnderline = 4;
constexpr int fsStrikeOut = 8;

// Text placements along an outline.
constexpr int ttoOutside = 0;
constexpr int ttoWithin = 1;

// Bounds of what a stored step may hold: a larger font size or outline fails the step.
constexpr int MaxTextSize = 4096;
// Points of a stored layer (location, corners, control points) lie within +-2^24 pixels.
constexpr int MaxTextCoordinate = 1 << 24;
constexpr int MaxOutlineWidth = 255;

class TTextDrawObject : public TDrawObject {
public:
    TTextDrawObject();
    ~TTextDrawObject() override;

    QRect Location;                   // the layer rectangle as of the last layout
    QPoint DrawOffset;                // added to every drawing position (temporary copies)
    int TypeShape = shapeRectangle;
    bool IsNew = true;                // the region has not been built yet
    int FontStyle = 0;
    int TextSize = 14;                // points
    quint32 TextColor = 0;            // 0x00BBGGRR
    QString FontName = QStringLiteral("Times New Roman");
    QString Text;                     // lines separated by CR LF
    int Alignment = 0;                // -1 along the contour, 0 left, 1 centre, 2 right
    bool ShadowVisible = false;
    int ShadowDist = 1;
    int ShadowAngle = 0;              // 0 straight down, 90 to the right
    quint32 ShadowColor = 0x808080;
    int OutlineWidth = 0;
    quint32 OutlineColor = 0x00FF00;
    int OutlineType = 0;              // carried everywhere; the outline is always drawn solid
    tRasterShape Shape;
    double ScaleFontX = 1, ScaleFontY = 1;
    int TypeTextOut = ttoOutside;
    bool ResizeRegion = true;
    int ProportionW = 0, ProportionH = 0;
    int PickedPoint = -1;
    double TransformStartScaleX = 1, TransformStartScaleY = 1;
    // The region's corners as a transform began (pixel positions, upright) and the frame the
    // transform handles span: that box's pixels, whose outer edges TransformCorners move.
    TShapeCorners TransformStartCorners{};
    QRect TransformFrame;
    double TransformStartFontX = 1, TransformStartFontY = 1;
    int Margin = 0;                   // how far the layer rectangle reaches beyond the corners' box
    std::unique_ptr<TTextDrawObject> TransformBackup;

    // Every field but visibility and opacity; the new flag is cleared. With RebuildShape the
    // outline is rebuilt from the copied corners, type, placement and angle.
    void Assign(const TTextDrawObject &Source, bool RebuildShape);

    // The text parameters dialog for this layer at an image point; its modal result (1 OK).
    int EditProperties(int X, int Y);
    void FillParamRecord(TTextParamRecord &Record) const;
    // Takes a confirmed record and lays the layer out as the dialog's OK does.
    void TakeParamRecord(const TTextParamRecord &Record, int X, int Y);

    bool HitTest(TDc &Dc, const TViewRec &View, int X, int Y);
    void DrawOutline(TDc &Canvas, const TViewRec &View) const;
    int PickCurvePoint(int X, int Y, const TViewRec &View);
    int DragCurvePoint(int X, int Y, bool Moving, const TViewRec &View);
    void ReleaseCurvePoint() { PickedPoint = -1; }
    void CopyTransformBackup(TTextDrawObject &Target) const;
    void ScaleBy(double FactorY, double FactorX);
    void RotateBy(double Degrees);

    // The keys of a script step, in their order, as Name=Value lines; WriteKeys writes them
    // into one section.
    QStringList KeyLines() const;
    void WriteKeys(TIniFile &IniFile, const QString &Section) const;
    // Fills this (fresh) layer from Name=Value lines. False, with the script loader's message
    // in Error, when a value that must be a number is not one or lies outside what a layer can
    // take; what was read before stays.
    bool ReadKeys(const QStringList &Lines, QString *Error = nullptr);

    // Puts the keys of a step into a dialog record, as a user would fill the dialog: what the
    // keys name changes, the rest stays. False, with the reason in Error, for a key a text layer
    // does not have or a value ReadKeys refuses.
    static bool ReadKeysIntoRecord(const QStringList &Lines, TTextParamRecord &Record, QString *Error = nullptr);

    void SetDrawOffset(int DX, int DY) { DrawOffset = QPoint(DX, DY); }
    QString GetPlainText() const;
    // The text cut at CR, LF dropped.
    QStringList TextLines() const;
    // The layer painted with scale 1 so that its top-left lands on pixel (0, 0).
    void RenderAtOrigin(TDc &Dc, int Pass = 0) const;

    // Layout and drawing (TextLayout.cpp).
    enum TPaintPass { ppAll = 0, ppShadow = 1, ppTextAndOutline = 2 };
    void Paint(TDc &Dc, const TViewRec &View, int Pass = ppAll) const;
    void BuildRegion(int X, int Y, bool Centred);
    void FitRegionToText();
    void FitFontToRegion();
    // Font height in pixels: size x 96 / 72, rounded.
    int FontHeight() const;
    int TextWidth(const QString &S) const;
    int AverageCharWidth() const;
    QSize SingleLineEstimate() const;
    QSize MultiLineEstimate() const;
    // The rest length of a curve outline for the plain text (negative when it does not fit).
    double CurveRestLength() const;
    double CurveRestLength(const QVector<int> &Widths) const;
    static double CurveRestLength(const tArrPointShape &Outline, const QVector<int> &Widths);
    // The width of each letter of the plain text.
    QVector<int> LetterWidths() const;

    // A scale of 1 at the layer's position, for drawing into its own pixels.
    static TViewRec UnitView();

    void ApplyTransform() override;
    void CancelTransform() override;
    void DrawToView(TBitmap32 &Target, const TViewRec &View) override;
    void DrawToViewExact(TBitmap32 &Target, const TViewRec &View) override { DrawToView(Target, View); }
    void DrawToLead(LBitmap &Target, bool PlainBlend) override;
    void BeginTransform() override;
    void EndTransform() override;

    // Tests replace how texts are measured (the width of a text in pixels); empty: the font.
    static std::function<int(const TTextDrawObject &, const QString &)> &WidthMeasurer();

    // A new curve region's fit: its start arch grown K times over a text C wide at (X, Y), and
    // one step of its control points, grown or shrunk.
    static std::array<QPointF, 4> NewCurveStartArch(double X, double Y, double C, bool Centred, int K);
    static void StepNewCurve(std::array<QPoint, 4> &Q, bool Centred, bool Grow, int &Growths, int &Shrinks);

private:
    void LayWithMargin(int M);
    void RebuildFromTransformCorners();
    QPoint TransformedCorner(const QPoint &P) const;
    void FitNewCurve(int X, int Y, bool Centred);
    TFont LayerFont(double ViewScaleX, double ViewScaleY, int Escapement) const;
};

// The text layer's clone, copy and rendering, as the core takes them (TTextLayerServices).
TTextLayerServices TextDrawObjectServices();
// A layer rectangle a bitmap of the imaging layer can hold.
bool TextLayerFitsImaging(const QRect &R);
