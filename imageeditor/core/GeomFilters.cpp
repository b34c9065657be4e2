/*
 * Moves the pixels of a layer by formulas: each filter only works out positions for a stretch of a
 * row, and the base class does the rest. Execute either renders at once or opens the dialog, whose
 * preview calls Execute again for each pass. Render reads from a backup of the layer and writes
 * into the layer, so passes do not pile up. Before it starts the displacement it sets the area
 * size and centre, which most formulas read. The filters themselves are reached through the action
 * registry.
 */
#include "imageeditor/core/GeomFilters.h"

#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/FilterDialogService.h"
#include "imageeditor/core/LeadFilters.h"
#include "imageeditor/core/SelectionObject.h"
#include "platform/imaging/DisplaceFilter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

// Modified is remembered so that Cancel can put it back. Without an allocated bitmap WorkRect
// keeps its initial value.
TGeometricFilter::TGeometricFilter(TConnectorObject &AConnector) : TNonMouseAction(AConnector)
{
    SavedModified = AConnector.Modified;
    if (AConnector.LayerBitmap && AConnector.LayerBitmap->IsAllocated())
        WorkRect = QRect(0, 0, AConnector.LayerBitmap->Width, AConnector.LayerBitmap->Height);
}

QString TGeometricFilter::ClassName() const
{
    return QStringLiteral("TGeometricFilter");
}

const TActionProperties &TGeometricFilter::ClassProperties()
{
    return TNonMouseAction::ClassProperties();
}

const TActionProperties &TGeometricFilter::Properties() const
{
    return ClassProperties();
}

QString TGeometricFilter::GetCaption() const
{
    // A term that comes back equal to its key counts as missing, and the built-in caption is used.
    const QString Text = CoreTexts().Term(CaptionKey);
    return Text == CaptionKey ? CaptionDefault : Text;
}

void TGeometricFilter::ReadParams()
{
    ReadNamedParams(*this, ParamNames());
}

// Backup only borrows the context's stroke buffer, whose former content is lost here. If the copy
// fails Backup is not set, which Render reports as a failed filter.
void TGeometricFilter::MakeBackup()
{
    TConnectorObject &C = *Connector;
    if (!C.StrokeBuffer || !C.LayerBitmap)
        return;
    LFreeBitmap(*C.StrokeBuffer);
    if (LCopyBitmap(*C.StrokeBuffer, *C.LayerBitmap) == LSuccess)
        Backup = C.StrokeBuffer;
}

void TGeometricFilter::Render()
{
    TConnectorObject &C = *Connector;
    LBitmap *Layer = C.LayerBitmap;
    if (!Layer || !Layer->IsAllocated() || WorkRect.isEmpty())
        return;
    if (!ParametersUsable()) {
        C.Status = scFilterFailed;
        return;
    }
    // A script run takes a fresh copy of the layer as it is now. Dialog passes keep the copy
    // Execute made, so each starts from the unfiltered pixels.
    if (isActionRun)
        Backup = nullptr;
    if (!Backup)
        MakeBackup();
    if (!Backup || Backup->Width != Layer->Width || Backup->Height != Layer->Height) {
        C.Status = scFilterFailed;
        return;
    }
    LDisplacement D;
    D.Forward = Mapping == 0;
    D.Map = [this](int Y, int X0, int N, int *Px, int *Py) { SourcePoints(Y, X0, N, Px, Py); };
    TSelectionObject *Selection = C.Selection;
    if (Selection && !Selection->IsEmpty) {
        // LayerRect and the selection bounds share one coordinate system; R is the common part
        // moved into layer coordinates. Its centre is a whole number: columns 10 to 29 give (10 +
        // 29) / 2 = 19.
        const QRect I = C.LayerRect & Selection->Bounds;
        if (I.isEmpty())
            return;
        const QRect R = I.translated(-C.LayerRect.topLeft()) & QRect(0, 0, Layer->Width, Layer->Height);
        AreaWidth = R.width();
        AreaHeight = R.height();
        CenterX = float((R.left() + R.right()) / 2);
        CenterY = float((R.top() + R.bottom()) / 2);
        D.Area = R;
        D.Mask = &Selection->Mask;
        D.MaskOffset = C.LayerRect.topLeft();
    } else {
        // Pixels that the displacement leaves unwritten then show the opaque back colour. The
        // picture itself is still in Backup.
        if (ClearFirst) {
            const uint32_t Fill = C.BackColor | 0xFF000000u;
            for (int Y = 0; Y < Layer->Height; ++Y)
                std::fill_n(reinterpret_cast<uint32_t *>(Layer->Row(Y)), Layer->Width, Fill);
        }
        AreaWidth = Backup->Width;
        AreaHeight = Backup->Height;
        CenterX = float(AreaWidth / 2);
        CenterY = float(AreaHeight / 2);
        D.Area = WorkRect;
    }
    // An abort is no failure: the preview stops a run when newer values arrive, and a failed
    // status left behind would make Execute treat OK like Cancel.
    const int Code = LDisplaceBitmap(*Layer, *Backup, D);
    if (Code != LSuccess && Code != LErrorUserAbort)
        C.Status = scFilterFailed;
    ReportProgress(100);
    C.Modified = true;
    // Assigned, not added: flags set before a pass are lost, so callers add theirs afterwards.
    C.Changes = chRepaint;
}

// Called on two levels. The first interactive call prepares the selection, makes the backup and
// shows the dialog; the preview then calls in again with DialogShown set and only renders. Script
// runs and filters without a dialog render directly. True means the layer was changed and the step
// is to be kept.
bool TGeometricFilter::Execute()
{
    TConnectorObject &C = *Connector;
    if (C.LayerKind == 1) {
        C.Status = scNeedRasterize;
        return false;
    }
    const bool Selected = C.Selection && !C.Selection->IsEmpty;
    // Done once, ahead of the dialog; preview passes skip it through DialogShown.
    if (!isActionRun && !DialogShown && Selected) {
        if (!C.Selection->ClipLayerToSelection()) {
            C.Status = scNoIntersect;
            return false;
        }
        C.Selection->ClearLayerRegion();
    }
    if (isActionRun || !HasDialog || DialogShown) {
        Render();
        return C.Status == scOk;
    }
    if (!IsFilterDialogRegistered(DialogClassName))
        return false;
    // Must be set before the dialog opens, or the first preview pass would try to open another
    // one.
    DialogShown = true;
    MakeBackup();
    int Result = mrCancel, Runs = 0;
    {
        TFilterPreview Preview(C, *this);
        Result = ShowFilterDialog(DialogClassName, Preview, GetCaption());
        Runs = Preview.Runs();
    }
    // OK counts only when at least one full pass was completed and none left an error status.
    if (Result == mrOk && Runs > 0 && C.Status == scOk) {
        Backup = nullptr;
        C.Changes |= chResetStroke;
        C.Modified = true;
        return true;
    }
    // Cancel, or OK before any pass: the layer as it was, no history step.
    C.Modified = SavedModified;
    // The sizes are compared because the copy takes the whole backup in one piece.
    if (Backup && C.LayerBitmap && Backup->DataSize() == C.LayerBitmap->DataSize())
        std::memcpy(C.LayerBitmap->Bits(), Backup->Bits(), Backup->DataSize());
    Backup = nullptr;
    C.Changes |= chRepaint | chResetStroke;
    return false;
}

void TGeometricFilter::Undo()
{
    TNonMouseAction::Undo();
    // The stroke buffer may be reused after this, so the next Render has to take a new copy.
    Backup = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The members. Values kept between steps are 32-bit reals, as the formulas were made for.

namespace {

constexpr double Degrees = M_PI / 180.0;
// Positions far outside any layer (or not numbers) become one that every pass skips.
inline bool Representable(float V) { return std::isfinite(V) && std::abs(V) < 1.0e9f; }
// Rounds to the nearest whole number, halves to the even one by default: 2.5 gives 2, 3.5 gives 4.
// The limit checked first keeps the conversion inside the int range.
inline int Near(float V) { return Representable(V) ? int(std::nearbyint(V)) : INT32_MIN; }
// Cuts toward zero, so -0.6 becomes 0 and still counts as the first pixel.
inline int Trunc(float V) { return Representable(V) ? int(std::trunc(V)) : INT32_MIN; }

// (x, y) rotated about (cx, cy) by Alpha degrees, counter-clockwise on the screen.
inline void Rotate(float X, float Y, float Cx, float Cy, float Alpha, float &Rx, float &Ry)
{
    // The screen's y axis points down, hence the signs: at 90 degrees a point 10 to the right of
    // the centre lands 10 above it.
    const float C = float(std::cos(Alpha * Degrees)), S = float(std::sin(Alpha * Degrees));
    Rx = Cx + C * (X - Cx) + S * (Y - Cy);
    Ry = Cy - S * (X - Cx) + C * (Y - Cy);
}

// Defines a class's property table, built on first use and chained to the parent's, so inherited
// fields are found too. The fields are passed as statements parted by semicolons; a class with
// none of its own passes (void)P, which also keeps P from going unused.
#define GEOM_PROPERTIES(Class, ...)                                                                                    \
    const TActionProperties &Class::ClassProperties()                                                                  \
    {                                                                                                                  \
        static const TActionProperties T = [] {                                                                        \
            TActionProperties P(&TParent::ClassProperties());                                                          \
            __VA_ARGS__;                                                                                               \
            return P;                                                                                                  \
        }();                                                                                                           \
        return T;                                                                                                      \
    }

// Squeezes each row to the width an ellipse filling the area has at that height. It has no dialog
// and no parameters, so it renders on the first call.
class TGeomCircleFilter : public TGeometricFilter {
    FILTER_CLASS_BOILERPLATE(TGeomCircleFilter, TGeometricFilter)
    explicit TGeomCircleFilter(TConnectorObject &C) : TGeometricFilter(C)
    {
        HasDialog = false;
        Mapping = 0;
        ClearFirst = true;
        CaptionKey = QStringLiteral("sCircleFilter"), CaptionDefault = QStringLiteral("Circle Filter");
    }
    bool Execute() override
    {
        const bool Result = TGeometricFilter::Execute();
        // Added after the base call because Render overwrites Changes.
        Connector->Changes |= chResetStroke;
        return Result;
    }
    void SourcePoints(int y, int x0, int n, int *px, int *py) const override
    {
        const float W = float(AreaWidth), H = float(AreaHeight);
        const float Dy = float(y) - CenterY;
        // With a 200 x 100 area and row 20, Dy is -30, T is -60 and R is the root of 10000 - 3600
        // = 80, so column 0 gets position 20. The maximum with 0 keeps a rounding error in the
        // outermost rows from giving the root of a negative number.
        const float T = W * Dy / H;
        const float R = std::sqrt(std::max(0.0f, W * W / 4 - T * T));
        for (int I = 0; I < n; ++I) {
            const float Dx = float(x0 + I) - CenterX;
            px[I] = Near(R * Dx / (W / 2) + CenterX);
            py[I] = y;
        }
    }
};
GEOM_PROPERTIES(TGeomCircleFilter, (void)P)

class TSeaWavesFilter : public TGeometricFilter {
    FILTER_CLASS_BOILERPLATE(TSeaWavesFilter, TGeometricFilter)
    explicit TSeaWavesFilter(TConnectorObject &C) : TGeometricFilter(C)
    {
        ClearFirst = true;
        DialogClassName = QStringLiteral("TFormSeaWaves");
        CaptionKey = QStringLiteral("sSeaWavesFilter"), CaptionDefault = QStringLiteral("Sea Waves Filter");
    }
    int Amount = 0, Length = 0;
    QStringList ParamNames() const override { return {QStringLiteral("Amount"), QStringLiteral("Length")}; }
    // Shifts both coordinates by a sine of the distance from the centre, in rings stretched
    // sideways by the factor 0.6. Length widens the rings: at 0 one takes about 6.3 pixels of D,
    // at 50 twice that, and at 100 the sine is 0 and nothing moves. Amount 20 moves a point by up
    // to 5 columns and 2.9 rows.
    void SourcePoints(int y, int x0, int n, int *px, int *py) const override
    {
        const float Dy = float(y) - CenterY;
        for (int I = 0; I < n; ++I) {
            const int X = x0 + I;
            const float Dx = float(X) - CenterX;
            const float D = float(std::sqrt(0.6 * double(Dx) * Dx + double(Dy) * Dy));
            const float S = float(std::sin((1 - Length / 100.0) * D));
            px[I] = Trunc(float(X + Amount / 4.0 * S));
            py[I] = Trunc(float(y + Amount / 7.0 * S));
        }
    }
};
GEOM_PROPERTIES(TSeaWavesFilter, P.Field(QStringLiteral("Amount"), &TSeaWavesFilter::Amount);
                P.Field(QStringLiteral("Length"), &TSeaWavesFilter::Length))

class TWavesFilter : public TGeometricFilter {
    FILTER_CLASS_BOILERPLATE(TWavesFilter, TGeometricFilter)
    explicit TWavesFilter(TConnectorObject &C) : TGeometricFilter(C)
    {
        ClearFirst = true;
        DialogClassName = QStringLiteral("TFormWaves");
        CaptionKey = QStringLiteral("sWavesFilter"), CaptionDefault = QStringLiteral("Waves Filter");
    }
    int Horizontal = 0, Vertical = 0;
    QStringList ParamNames() const override { return {QStringLiteral("Horizontal"), QStringLiteral("Vertical")}; }
    void SourcePoints(int y, int x0, int n, int *px, int *py) const override
    {
        // One shift serves the whole row, as it depends on y alone. Horizontal 50 gives at most 5
        // columns, and the wave repeats about every 31 rows; the vertical one repeats about every
        // 44 columns. Both count from the layer's origin, so a selection does not move the
        // pattern.
        const double Row = std::sin(y / 5.0) * Horizontal / 10.0;
        for (int I = 0; I < n; ++I) {
            const int X = x0 + I;
            px[I] = Near(float(X + Row));
            py[I] = Near(float(y + std::sin(X / 7.0) * Vertical / 10.0));
        }
    }
};
GEOM_PROPERTIES(TWavesFilter, P.Field(QStringLiteral("Horizontal"), &TWavesFilter::Horizontal);
                P.Field(QStringLiteral("Vertical"), &TWavesFilter::Vertical))

class TRippleFilter : public TGeometricFilter {
    FILTER_CLASS_BOILERPLATE(TRippleFilter, TGeometricFilter)
    explicit TRippleFilter(TConnectorObject &C) : TGeometricFilter(C)
    {
        Mapping = 0;
        DialogClassName = QStringLiteral("TFormRipple");
        CaptionKey = QStringLiteral("sRippleFilter"), CaptionDefault = QStringLiteral("Ripple Filter");
    }
    int AmountX = 0, AmountY = 0;
    QStringList ParamNames() const override { return {QStringLiteral("AmountX"), QStringLiteral("AmountY")}; }
    void SourcePoints(int y, int x0, int n, int *px, int *py) const override
    {
        const float Ey = float(y - AreaHeight / 2.0);
        for (int I = 0; I < n; ++I) {
            const int X = x0 + I;
            const float Ex = float(X - AreaWidth / 2.0);
            // The distance is squared once more, so the sine swings ever faster away from the
            // middle. AmountY only changes that speed, and at 100 stops all movement; AmountX
            // scales both shifts. In a 200 x 100 area, column 100 and row 52 give Q = 16 and a
            // sine of -0.288; with AmountX 50 and AmountY 0 the position is (97, 50).
            const double Inner = 0.6 * double(Ex) * Ex + double(Ey) * Ey;
            const float Q = float(Inner * Inner);
            const float S = float(std::sin(Q * (1 - AmountY / 100.0)));
            px[I] = Near(float(X + S * AmountX / 5.0));
            py[I] = Near(float(y + S * AmountX / 8.0));
        }
    }
};
GEOM_PROPERTIES(TRippleFilter, P.Field(QStringLiteral("AmountX"), &TRippleFilter::AmountX);
                P.Field(QStringLiteral("AmountY"), &TRippleFilter::AmountY))

class TTwirlFilter : public TGeometricFilter {
    FILTER_CLASS_BOILERPLATE(TTwirlFilter, TGeometricFilter)
    explicit TTwirlFilter(TConnectorObject &C) : TGeometricFilter(C)
    {
        ClearFirst = true;
        DialogClassName = QStringLiteral("TFormTwirl");
        CaptionKey = QStringLiteral("sTwirlFilter"), CaptionDefault = QStringLiteral("Twirl Filter");
    }
    int Power = 0, TwirlDirection = 0;
    QStringList ParamNames() const override { return {QStringLiteral("Power"), QStringLiteral("TwirlDirection")}; }
    void SourcePoints(int y, int x0, int n, int *px, int *py) const override
    {
        // The angle grows with the distance from the centre, measured in parts of the area's size.
        // Power 10 turns the middle of the left edge (U = -0.5, V = 0) by 10 x 10 x 0.5 = 50
        // degrees; the centre stays put. Any TwirlDirection but 0 reverses the turn.
        const float Pw = float(TwirlDirection != 0 ? -Power : Power);
        const float V = (float(y) - CenterY) / float(AreaHeight);
        for (int I = 0; I < n; ++I) {
            const int X = x0 + I;
            const float U = (float(X) - CenterX) / float(AreaWidth);
            const float Alpha = Pw * 10 * std::sqrt(U * U + V * V);
            float Rx, Ry;
            Rotate(float(X), float(y), CenterX, CenterY, Alpha, Rx, Ry);
            px[I] = Trunc(Rx);
            py[I] = Trunc(Ry);
        }
    }
};
GEOM_PROPERTIES(TTwirlFilter, P.Field(QStringLiteral("Power"), &TTwirlFilter::Power);
                P.Field(QStringLiteral("TwirlDirection"), &TTwirlFilter::TwirlDirection))

class THaosFilter : public TGeometricFilter {
    FILTER_CLASS_BOILERPLATE(THaosFilter, TGeometricFilter)
    explicit THaosFilter(TConnectorObject &C) : TGeometricFilter(C)
    {
        ClearFirst = true;
        DialogClassName = QStringLiteral("TFormHaos");
        CaptionKey = QStringLiteral("sChaosFilter"), CaptionDefault = QStringLiteral("Chaos Filter");
    }
    int Power = 0;
    QStringList ParamNames() const override { return {QStringLiteral("Power")}; }
    void SourcePoints(int y, int x0, int n, int *px, int *py) const override
    {
        const float V = (float(y) - CenterY) / float(AreaHeight);
        // Multiplied in 64 bits, as width times Power could overflow an int.
        const float Scale = float(int64_t(AreaWidth) * Power);
        for (int I = 0; I < n; ++I) {
            const int X = x0 + I;
            const float U = (float(X) - CenterX) / float(AreaWidth);
            // In degrees, and 0 along the centre row and column. With a width of 200, Power 1 and
            // U = V = 0.5 it is sin(0.25) x 200, about 49. At Power 0 nothing turns, but the
            // scaling below still moves pixels.
            const float Alpha = float(std::sin(V * U)) * Scale;
            float Rx, Ry;
            Rotate(float(X), float(y), CenterX, CenterY, Alpha, Rx, Ry);
            // The scaling is about the layer's origin, not the centre.
            px[I] = Trunc((1 + U) * Rx);
            py[I] = Trunc((1 + V) * Ry);
        }
    }
};
GEOM_PROPERTIES(THaosFilter, P.Field(QStringLiteral("Power"), &THaosFilter::Power))

// The radial scale of fish eye and chaos 2: r / ((Power + 50) x min(W, H) / 100).
inline float RadialFactor(float R, int Power, int W, int H)
{
    // A point at distance R ends at R x R over this divisor. In a 200 x 100 area with Power 0 the
    // divisor is 50: distance 50 stays, 25 becomes 12.5, 100 becomes 200.
    return R / (float(Power + 50) * float(std::min(W, H)) / 100.0f);
}

class THaos2Filter : public THaosFilter {
    FILTER_CLASS_BOILERPLATE(THaos2Filter, THaosFilter)
    explicit THaos2Filter(TConnectorObject &C) : THaosFilter(C) { Mapping = 0; }
    // At -50 the divisor in RadialFactor is 0; Render then refuses with a failed status before
    // touching the layer.
    bool ParametersUsable() const override { return Power != -50; }
    void SourcePoints(int y, int x0, int n, int *px, int *py) const override
    {
        const float Dy = float(y) - CenterY;
        for (int I = 0; I < n; ++I) {
            const float Dx = float(x0 + I) - CenterX;
            const float R = std::sqrt(Dx * Dx + Dy * Dy);
            const float F = RadialFactor(R, Power, AreaWidth, AreaHeight);
            float Rx, Ry;
            // Scaled about the centre first, then turned by 10 x Power degrees for each pixel of
            // distance, against the sign used in the parent: Power 2 at distance 9 gives -180
            // degrees.
            Rotate(CenterX + F * Dx, CenterY + F * Dy, CenterX, CenterY, -10.0f * float(Power) * R, Rx, Ry);
            px[I] = Trunc(Rx);
            py[I] = Trunc(Ry);
        }
    }
};
// Power comes from the parent's table, as do the parameter name and the dialog.
GEOM_PROPERTIES(THaos2Filter, (void)P)

class TFishEyeFilter : public TGeometricFilter {
    FILTER_CLASS_BOILERPLATE(TFishEyeFilter, TGeometricFilter)
    explicit TFishEyeFilter(TConnectorObject &C) : TGeometricFilter(C)
    {
        ClearFirst = true;
        DialogClassName = QStringLiteral("TFormFishEye");
        CaptionKey = QStringLiteral("sFishEyeFilter"), CaptionDefault = QStringLiteral("Fish Eye Filter");
    }
    int Power = 0;
    QStringList ParamNames() const override { return {QStringLiteral("Power")}; }
    bool ParametersUsable() const override { return Power != -50; }
    // The same radial scaling as in THaos2Filter, without the turn. With Power 0 in a 200 x 100
    // area, the point (125, 50) has the factor 0.5 and gets column 112.
    void SourcePoints(int y, int x0, int n, int *px, int *py) const override
    {
        const float Dy = float(y) - CenterY;
        for (int I = 0; I < n; ++I) {
            const float Dx = float(x0 + I) - CenterX;
            const float F = RadialFactor(std::sqrt(Dx * Dx + Dy * Dy), Power, AreaWidth, AreaHeight);
            px[I] = Trunc(CenterX + F * Dx);
            py[I] = Trunc(CenterY + F * Dy);
        }
    }
};
GEOM_PROPERTIES(TFishEyeFilter, P.Field(QStringLiteral("Power"), &TFishEyeFilter::Power))

class TSkewFilter : public TGeometricFilter {
    FILTER_CLASS_BOILERPLATE(TSkewFilter, TGeometricFilter)
    explicit TSkewFilter(TConnectorObject &C) : TGeometricFilter(C)
    {
        ClearFirst = true;
        DialogClassName = QStringLiteral("TFormSkew");
        CaptionKey = QStringLiteral("sSkewFilter"), CaptionDefault = QStringLiteral("Skew Filter");
    }
    int Horizontal = 0, Vertical = 0;
    QStringList ParamNames() const override { return {QStringLiteral("Horizontal"), QStringLiteral("Vertical")}; }
    // Shifts each row in proportion to its height above or below the centre, and each column
    // likewise. Horizontal 50 moves a row 20 below the centre by 10 columns; the centre row keeps
    // its columns and the centre column its rows.
    void SourcePoints(int y, int x0, int n, int *px, int *py) const override
    {
        const float Dy = float(y) - CenterY;
        const float Fx = float(Horizontal) / 100.0f, Fy = float(Vertical) / 100.0f;
        for (int I = 0; I < n; ++I) {
            const int X = x0 + I;
            const float Dx = float(X) - CenterX;
            px[I] = Trunc(float(X) + Fx * Dy);
            py[I] = Trunc(Fy * Dx + float(y));
        }
    }
};
GEOM_PROPERTIES(TSkewFilter, P.Field(QStringLiteral("Horizontal"), &TSkewFilter::Horizontal);
                P.Field(QStringLiteral("Vertical"), &TSkewFilter::Vertical))

} // namespace

// The filter classes are private to this unit, so other code can create them only by the names
// registered here.
void RegisterGeometricFilterClasses()
{
    RegisterActionClass<TGeomCircleFilter>(QStringLiteral("TGeomCircleFilter"));
    RegisterActionClass<TSeaWavesFilter>(QStringLiteral("TSeaWavesFilter"));
    RegisterActionClass<TWavesFilter>(QStringLiteral("TWavesFilter"));
    RegisterActionClass<TRippleFilter>(QStringLiteral("TRippleFilter"));
    RegisterActionClass<TTwirlFilter>(QStringLiteral("TTwirlFilter"));
    RegisterActionClass<THaosFilter>(QStringLiteral("THaosFilter"));
    RegisterActionClass<THaos2Filter>(QStringLiteral("THaos2Filter"));
    RegisterActionClass<TFishEyeFilter>(QStringLiteral("TFishEyeFilter"));
    RegisterActionClass<TSkewFilter>(QStringLiteral("TSkewFilter"));
}
