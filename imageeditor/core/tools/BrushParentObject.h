#pragma once
// The painting tool: one long-lived mouse tool that paints freehand strokes in four modes.
// The brush lays soft round dabs and the pen hard ones into the editing context's stroke
// buffer, which is merged into the current layer in one step when the button is released; the
// eraser lowers the alpha of the current layer under the dabs, and the red-eye remover greys
// saturated red pixels under the single dab where the user clicks, both straight into the
// layer. A stroke is a list of points in image coordinates, interpolated along the pointer's
// path so that fast movements leave no gaps; one dab is applied per point.
#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/CoreTypes.h"

#include <QPoint>
#include <QRect>
#include <array>
#include <utility>
#include <vector>

class TBitmap32;

// Cursor identifiers the tool puts into the context while the pointer moves.
constexpr qint16 crBrushTool = 101;
constexpr qint16 crPenTool = 99;
constexpr qint16 crEraserTool = 102;
constexpr qint16 crRedEyeTool = 145;
constexpr qint16 crNoOperation = 144;

// Sizes the tool accepts. A larger diameter than the tool-option bar offers is refused (its
// dab map would grow with the square of the size); a stroke holds at most MaxStrokePoints
// points, and one segment is cut into at most MaxSegmentPoints dabs.
constexpr int MaxBrushDiameter = 255;
constexpr int MaxStrokePoints = 4'000'000;
constexpr int MaxSegmentPoints = 200'000;

class TBrushParentObject : public TMouseAction {
public:
    explicit TBrushParentObject(TConnectorObject &Connector);

    QString ClassName() const override;
    const TActionProperties &Properties() const override;
    static const TActionProperties &ClassProperties();

    // Published parameters; set them through the setters, which keep the derived values.
    int Step = 10;
    TBrushType BrushType = btEraser;
    TBitmap32 *Bitmap = nullptr;   // stored only
    TColor32 Color = 0;            // alpha 254: follows the foreground colour
    int Angle = 0;                 // stored only
    int Diameter = 100;
    quint8 OpacityByte = 255;
    int Power = 100;               // hardness in percent
    TBrushForm BrushForm = bfRound;
    quint8 Density = 100;
    bool IgnoreRadius = false;

    void SetStep(int Value);
    void SetBrushType(TBrushType Value);
    void SetColor(TColor32 Value) { Color = Value; }
    void SetAngle(int Value) { Angle = Value; }
    // Ignored unless 1..MaxBrushDiameter.
    void SetDiameter(int Value);
    // Percent 0..100 (clamped); the percent reads back as entered.
    void SetOpacity(int Percent);
    int GetOpacity() const;
    void SetPower(int Percent);
    void SetBrushForm(TBrushForm Value);
    void SetDensity(int Percent);
    void SetIgnoreRadius(bool Value);

    virtual void Expert() {}
    // Called after the dab map has been rebuilt.
    virtual void DabRebuilt() {}
    // Paints the dab in progress onto the part C (target coordinates) of Target, which lies at
    // T in document coordinates.
    virtual void ApplyDab(const QRect &C, LBitmap &Target, const QRect &T);
    // Applies one dab for every point not painted yet.
    virtual void PaintPendingDabs();

    // Where a dab lies in the target (C of ApplyDab) and the map cell at its top left.
    struct TDabPlace {
        QRect Clip;
        int RowOffset = 0;
        int ColumnOffset = 0;
    };

    // Appends P to the stroke, with the interpolated points from the last point to it.
    void AddStrokePoint(const QPoint &P);
    const TArrayOfPoint &StrokePoints() const { return FPoints; }
    // The weight of a cell of the dab map: below 1 paints (0 at full strength).
    float DabWeight(int Row, int Column) const { return FMap[size_t(Row) * size_t(Diameter) + size_t(Column)]; }
    // The dab rectangle of a point (inclusive corners).
    QRect DabRect(const QPoint &P) const;
    // Number of dabs applied since the tool was made (for measurements and tests).
    qint64 DabsApplied() const { return FDabsApplied; }

    void MouseDown(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void MouseMove(TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y) override;
    bool Execute() override;
    // Undo keeps the stroke's own pixels before it restores the layer, and redo puts them back:
    // a replay of the points would not lay the same dabs (the live stroke paints the point where
    // each batch of moves ends once more at the start of the next batch, the history copy's
    // points are interpolated anew, its colour is frozen and its density pattern drawn anew).
    void Undo() override;
    void Redo() override;
    void Draw2(TDc &Canvas) override;
    void Assign(TMouseAction &Source) override;
    void WriteToIni(TIniFile &IniFile, const QString &Section) override;
    void LoadFromStrings(const QStringList &Strings) override;
    QString GetCaption() const override;

private:
    enum TPixelRoutine { prNone, prBrush, prPen, prEraser, prRedEye };
    enum TMapBuilder { mbNone, mbRound, mbSquare };

    void RebuildDab();
    void BuildRoundDab();
    void BuildSquareDab();
    void ApplyDabDensity();
    void RebuildStrengths();
    void RebuildFlatTerms();
    bool PaintsIntoBuffer() const;
    // Whether dabs into Target may be laid some at a time (ApplyDabs) instead of one by one.
    bool LaysDabsTogether(const LBitmap &Target) const;
    void ApplyDabs(const TDabPlace *Dabs, int Count, LBitmap &Target);
    // Snapshot: the undo record is taken here, of the pixels the merge changes (a stroke's
    // own merge; a replay keeps the record it has).
    bool MergeStrokeBuffer(bool Snapshot = false);
    void MarkSpans(const QRect &R);
    // Adds the stroke's spans to those the context keeps of the stroke buffer; false when they
    // cannot be (the buffer changed its height), and the buffer is then cleared whole.
    bool HandOverSpans();
    QRect StrokeContentBounds() const;
    void RefreshColor();

    TArrayOfPoint FPoints;
    TUndoRec FRedoRec;              // the stroke's pixels while it is undone
    int FFirstUnpainted = 0;
    std::vector<float> FMap;        // Diameter rows of Diameter weights
    std::vector<float> FStrength;   // k = s + (1 - s) * w per cell, or -1 where the cell does not paint
    std::vector<int> FRowFirst;     // per row: the first and last painting column (first > last: none)
    std::vector<int> FRowLast;
    std::vector<quint8> FRowDense;  // per row: every cell between first and last paints
    bool FStrengthValid = false;
    float FRadius = 50;
    float FSoftness = 0;            // s = 1 - Power / 100
    QRect FDab;                     // the dab in progress, document coordinates
    int FColumnOffset = 0;
    int FRowOffset = 0;
    QRect FDirty;                   // null: none
    std::vector<std::pair<int, int>> FSpans; // per stroke-buffer row: first and last column dabbed
    QPoint FWindowPos;
    bool FBufferPainted = false;
    bool FReplay = false;
    bool FStroking = false;         // a press was taken and not yet released
    TPixelRoutine FRoutine = prEraser;
    TMapBuilder FBuilder = mbNone;
    qint64 FDabsApplied = 0;
    std::array<quint8, 256> FBrushAlpha{}; // colour alpha over a pixel alpha, at the opacity
    int FBrushAlphaFor = -1;               // the colour alpha and opacity FBrushAlpha was made for
    int FFlatAlpha = -1;                  // FBrushAlpha's one value where all its entries are one, else -1
    std::vector<float> FFlatTerm;         // per cell (1 - k) * FFlatAlpha, made for FFlatTermAlpha
    int FFlatTermAlpha = -1;
};
