/*
 * Runs the displacement filters, which move pixels by computing a second position for each one.
 * Render picks the area and its centre from the selection or the whole layer, then hands the
 * layer, its backup and a mapping callback to LDisplaceBitmap. The callback leads to the functions
 * further down, which fill in positions for a run of pixels on one line and read AreaWidth,
 * AreaHeight, CenterX and CenterY, so Render must set these first. The table at the end ties each
 * function to its parameters, dialog and flags.
 */
#include "imageeditor/core/filters/GeometricFilters.h"

#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/FilterDialogService.h"
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/filters/FilterCommand.h"
#include "platform/imaging/DisplaceFilter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

TGeometricFilter::TGeometricFilter(TConnectorObject &AConnector, const TFilterRow &ARow) : TRowCommand(AConnector, ARow)
{
    // Render confines the effect itself, through the area and mask it passes on.
    ConfinesByRegion = false;
    // 0 carries each pixel to its computed position, 1 fetches each pixel from there; Render turns
    // this into D.Forward.
    Mapping = ARow.Has(frForward) ? 0 : 1;
    ClearFirst = ARow.Has(frClearFirst);
    if (AConnector.LayerBitmap && AConnector.LayerBitmap->IsAllocated())
        WorkRect = QRect(0, 0, AConnector.LayerBitmap->Width, AConnector.LayerBitmap->Height);
}

const TActionProperties &TGeometricFilter::ClassProperties()
{
    return TNonMouseAction::ClassProperties();
}

void TGeometricFilter::Render()
{
    TConnectorObject &C = *Connector;
    LBitmap *Layer = C.LayerBitmap;
    if (!Layer || !Layer->IsAllocated() || WorkRect.isEmpty())
        return;
    // Checked before the backup and the clearing, so refused parameters leave the layer untouched.
    if (!ParametersUsable()) {
        C.Status = scFilterFailed;
        return;
    }
    // Every pass reads the layer as it was before the first one.
    if (isActionRun)
        Backup = nullptr;
    // Outside an action run an existing backup is kept, so running again with another Power starts
    // from the unfiltered pixels and effects do not add up.
    if (!Backup)
        MakeBackup();
    // The positions are in layer coordinates and are used on both bitmaps, so their sizes must
    // agree.
    if (!Backup || Backup->Width != Layer->Width || Backup->Height != Layer->Height) {
        C.Status = scFilterFailed;
        return;
    }
    LDisplacement D;
    D.Forward = Mapping == 0;
    D.Map = [this](int Y, int X0, int N, int *Px, int *Py) { SourcePoints(Y, X0, N, Px, Py); };
    TSelectionObject *Selection = C.Selection;
    if (Selection && !Selection->IsEmpty) {
        // Both rectangles are in the coordinates of LayerRect. When they do not meet, the run ends
        // with pixels and status unchanged.
        const QRect I = C.LayerRect & Selection->Bounds;
        if (I.isEmpty())
            return;
        // Moves the common part into layer coordinates. A 200 x 100 layer at (100, 50) and a
        // selection from (150, 80) reaching past its far corner give a 150 x 70 area at (50, 30).
        const QRect R = I.translated(-C.LayerRect.topLeft()) & QRect(0, 0, Layer->Width, Layer->Height);
        AreaWidth = R.width();
        AreaHeight = R.height();
        CenterX = float((R.left() + R.right()) / 2);
        CenterY = float((R.top() + R.bottom()) / 2);
        D.Area = R;
        D.Mask = &Selection->Mask;
        D.MaskOffset = C.LayerRect.topLeft();
    } else {
        // Only a run on the whole layer clears, and only after the backup holds the picture;
        // pixels the displacement leaves unwritten then show the background. The OR makes the fill
        // opaque, and the cast requires a layer of 32 bits per pixel.
        if (ClearFirst) {
            const uint32_t Fill = C.BackColor | 0xFF000000u;
            for (int Y = 0; Y < Layer->Height; ++Y)
                std::fill_n(reinterpret_cast<uint32_t *>(Layer->Row(Y)), Layer->Width, Fill);
        }
        AreaWidth = Backup->Width;
        AreaHeight = Backup->Height;
        // Here the centre is half the size, so a layer 200 wide has its centre at 100.
        CenterX = float(AreaWidth / 2);
        CenterY = float(AreaHeight / 2);
        D.Area = WorkRect;
    }
    const int Code = LDisplaceBitmap(*Layer, *Backup, D);
    // A stopped run is no failure, but the layer may already be cleared or partly written, so the
    // change is still reported below.
    if (Code != LSuccess && Code != LErrorUserAbort)
        C.Status = scFilterFailed;
    ReportProgress(100);
    C.Modified = true;
    C.Changes = chRepaint;
}

bool TGeometricFilter::Execute()
{
    const bool Result = TRowCommand::Execute();
    // Added after the base call because Render assigns Changes outright and would wipe a flag set
    // earlier. The flag is added whatever the result.
    if (Row().Has(frResetStroke))
        Connector->Changes |= chResetStroke;
    return Result;
}

// ---------------------------------------------------------------------------------------------
// The members. Values kept between steps are 32-bit reals, as the formulas were made for.

namespace {

using namespace FilterParams;

constexpr double Degrees = M_PI / 180.0;
// Positions far outside any layer (or not numbers) become one that every pass skips.
inline bool Representable(float V) { return std::isfinite(V) && std::abs(V) < 1.0e9f; }
// Rounds to the nearest whole number, by default with halves going to the even one: 2.5 gives 2
// and 3.5 gives 4. The range test comes first because converting a real that does not fit into an
// int is undefined.
inline int Near(float V) { return Representable(V) ? int(std::nearbyint(V)) : INT32_MIN; }
// Cuts toward zero, so -0.7 and 0.7 both give 0.
inline int Trunc(float V) { return Representable(V) ? int(std::trunc(V)) : INT32_MIN; }

// (x, y) rotated about (cx, cy) by Alpha degrees, counter-clockwise on the screen.
inline void Rotate(float X, float Y, float Cx, float Cy, float Alpha, float &Rx, float &Ry)
{
    // Screen y grows downward, hence the minus sign in Ry: at 90 degrees a point 10 to the right
    // of the centre goes to 10 above it.
    const float C = float(std::cos(Alpha * Degrees)), S = float(std::sin(Alpha * Degrees));
    Rx = Cx + C * (X - Cx) + S * (Y - Cy);
    Ry = Cy - S * (X - Cx) + C * (Y - Cy);
}


// The rows' second positions. P(0) and P(1) are the row's first two parameters.

void CircleSourcePoints(const TGeometricFilter &F, int y, int x0, int n, int *px, int *py)
{
    const float W = float(F.AreaWidth), H = float(F.AreaHeight);
    const float Dy = float(y) - F.CenterY;
    // T is the line's distance from the centre, stretched as if the area were W high; R is then
    // half the width of the oval on that line. For a 200 x 100 area and Dy = 30, T is 60 and R is
    // 80, so a pixel 50 right of the centre is carried to 40 right of it. The max keeps the root
    // defined when rounding takes the difference below zero at the edge.
    const float T = W * Dy / H;
    const float R = std::sqrt(std::max(0.0f, W * W / 4 - T * T));
    for (int I = 0; I < n; ++I) {
        const float Dx = float(x0 + I) - F.CenterX;
        px[I] = Near(R * Dx / (W / 2) + F.CenterX);
        py[I] = y;
    }
}

void SeaWavesSourcePoints(const TGeometricFilter &F, int y, int x0, int n, int *px, int *py)
{
    const int Amount = F.Param(0), Length = F.Param(1);
    const float Dy = float(y) - F.CenterY;
    for (int I = 0; I < n; ++I) {
        const int X = x0 + I;
        const float Dx = float(X) - F.CenterX;
        const float D = float(std::sqrt(0.6 * double(Dx) * Dx + double(Dy) * Dy));
        // The rings are spaced by Length: at 0 the sine repeats about every 6.3 pixels straight up
        // or down, at 90 every 63. At 100 the factor is zero and nothing moves. Amount 40 shifts
        // by at most 10 pixels across and 5.7 down.
        const float S = float(std::sin((1 - Length / 100.0) * D));
        px[I] = Trunc(float(X + Amount / 4.0 * S));
        py[I] = Trunc(float(y + Amount / 7.0 * S));
    }
}

void WavesSourcePoints(const TGeometricFilter &F, int y, int x0, int n, int *px, int *py)
{
    const int Horizontal = F.Param(0), Vertical = F.Param(1);
    // The sideways shift depends on the line alone, so it is computed once per call. Horizontal 90
    // gives at most 9 pixels, repeating about every 31 lines; the vertical shift below repeats
    // about every 44 columns.
    const double Row = std::sin(y / 5.0) * Horizontal / 10.0;
    for (int I = 0; I < n; ++I) {
        const int X = x0 + I;
        px[I] = Near(float(X + Row));
        py[I] = Near(float(y + std::sin(X / 7.0) * Vertical / 10.0));
    }
}

void RippleSourcePoints(const TGeometricFilter &F, int y, int x0, int n, int *px, int *py)
{
    const int AmountX = F.Param(0), AmountY = F.Param(1);
    const float Ey = float(y - F.AreaHeight / 2.0);
    for (int I = 0; I < n; ++I) {
        const int X = x0 + I;
        const float Ex = float(X - F.AreaWidth / 2.0);
        const double Inner = 0.6 * double(Ex) * Ex + double(Ey) * Ey;
        // Squaring the squared distance makes the sine turn ever faster away from the middle.
        const float Q = float(Inner * Inner);
        // AmountY changes only the spacing of the rings, and at 100 it stops the effect. AmountX
        // alone sets the strength in both directions: 40 gives at most 8 pixels across and 5 down.
        const float S = float(std::sin(Q * (1 - AmountY / 100.0)));
        px[I] = Near(float(X + S * AmountX / 5.0));
        py[I] = Near(float(y + S * AmountX / 8.0));
    }
}

void TwirlSourcePoints(const TGeometricFilter &F, int y, int x0, int n, int *px, int *py)
{
    const int Power = F.Param(0), TwirlDirection = F.Param(1);
    // Any direction other than 0 counts as the second one and reverses the turn.
    const float Pw = float(TwirlDirection != 0 ? -Power : Power);
    const float V = (float(y) - F.CenterY) / float(F.AreaHeight);
    for (int I = 0; I < n; ++I) {
        const int X = x0 + I;
        const float U = (float(X) - F.CenterX) / float(F.AreaWidth);
        // U and V are fractions of the area, so the angle does not depend on its size in pixels.
        // Power 9 turns a point at the middle of the right edge (U = 0.5, V = 0) by 45 degrees,
        // and the centre stays where it is.
        const float Alpha = Pw * 10 * std::sqrt(U * U + V * V);
        float Rx, Ry;
        Rotate(float(X), float(y), F.CenterX, F.CenterY, Alpha, Rx, Ry);
        px[I] = Trunc(Rx);
        py[I] = Trunc(Ry);
    }
}

void ChaosSourcePoints(const TGeometricFilter &F, int y, int x0, int n, int *px, int *py)
{
    const int Power = F.Param(0);
    const float V = (float(y) - F.CenterY) / float(F.AreaHeight);
    // The product is taken in 64 bits because Power is stored unclamped and could overflow an int.
    const float Scale = float(int64_t(F.AreaWidth) * Power);
    for (int I = 0; I < n; ++I) {
        const int X = x0 + I;
        const float U = (float(X) - F.CenterX) / float(F.AreaWidth);
        // The angle is zero on both lines through the centre and grows toward the corners: with a
        // width of 200 and Power 10, U = V = 0.5 gives about 495 degrees.
        const float Alpha = float(std::sin(V * U)) * Scale;
        float Rx, Ry;
        Rotate(float(X), float(y), F.CenterX, F.CenterY, Alpha, Rx, Ry);
        // The scaling is about the layer's origin, not the centre.
        px[I] = Trunc((1 + U) * Rx);
        py[I] = Trunc((1 + V) * Ry);
    }
}

// The radial scale of fish eye and chaos 2: r / ((Power + 50) x min(W, H) / 100).
inline float RadialFactor(float R, int Power, int W, int H)
{
    // The factor grows with the distance, so the resulting distance goes with its square. For a
    // 200 x 100 area and Power 50 the divisor is 100: a point at distance 50 gets 0.5 and lands at
    // 25, one at 100 stays. Power -50 would make the divisor zero, which is why rows using this
    // carry frPowerNotMinus50.
    return R / (float(Power + 50) * float(std::min(W, H)) / 100.0f);
}

void Chaos2SourcePoints(const TGeometricFilter &F, int y, int x0, int n, int *px, int *py)
{
    const int Power = F.Param(0);
    const float Dy = float(y) - F.CenterY;
    for (int I = 0; I < n; ++I) {
        const float Dx = float(x0 + I) - F.CenterX;
        const float R = std::sqrt(Dx * Dx + Dy * Dy);
        const float Fr = RadialFactor(R, Power, F.AreaWidth, F.AreaHeight);
        float Rx, Ry;
        // The point is first scaled along its radius, then turned clockwise by 10 x Power degrees
        // per pixel of distance. With Power 1 a pixel at distance 9 turns by 90 degrees, so
        // neighbouring rings soon part.
        Rotate(F.CenterX + Fr * Dx, F.CenterY + Fr * Dy, F.CenterX, F.CenterY, -10.0f * float(Power) * R, Rx, Ry);
        px[I] = Trunc(Rx);
        py[I] = Trunc(Ry);
    }
}

void FishEyeSourcePoints(const TGeometricFilter &F, int y, int x0, int n, int *px, int *py)
{
    const int Power = F.Param(0);
    const float Dy = float(y) - F.CenterY;
    for (int I = 0; I < n; ++I) {
        const float Dx = float(x0 + I) - F.CenterX;
        const float Fr = RadialFactor(std::sqrt(Dx * Dx + Dy * Dy), Power, F.AreaWidth, F.AreaHeight);
        // These are positions to fetch from. A factor below 1 reads nearer the centre and so
        // enlarges the middle; beyond the distance where it reaches 1 the picture is compressed.
        px[I] = Trunc(F.CenterX + Fr * Dx);
        py[I] = Trunc(F.CenterY + Fr * Dy);
    }
}

void SkewSourcePoints(const TGeometricFilter &F, int y, int x0, int n, int *px, int *py)
{
    const float Dy = float(y) - F.CenterY;
    const float Fx = float(F.Param(0)) / 100.0f, Fy = float(F.Param(1)) / 100.0f;
    for (int I = 0; I < n; ++I) {
        const int X = x0 + I;
        const float Dx = float(X) - F.CenterX;
        px[I] = Trunc(float(X) + Fx * Dy);
        py[I] = Trunc(Fy * Dx + float(y));
    }
}

// The dialogs' ranges; the commands store what a script gives.
constexpr TFilterParamRow Amount(const char *Key, const char *Label, int Lo, int Hi, int First = 0)
{
    // Unclamped lifts only the stored limits and leaves the dialog's range. A script can therefore
    // set a Power of -50 although the dialogs start at 0 or 1, and the flag against that value is
    // still needed.
    return Spin(Key, Label, Lo, Hi, First).Unclamped();
}

// The order inside Params matters twice: the functions above read Param(0) and Param(1) by
// position, and the dialog's values are fed in the same order. Run stays null in these rows, and
// SourcePoints makes the registration choose TGeometricFilter. The two chaos filters share one
// dialog class and caption but differ in function and in the direction of the mapping.
const TFilterRow Rows[] = {
    {"TGeomCircleFilter", "ActionCircleFilter", "GeomFilters", "Oval", "", -1, "sCircleFilter", "Circle Filter", fdNone, "",
     {}, nullptr, CircleSourcePoints, frForward | frClearFirst | frResetStroke},
    {"TSeaWavesFilter", "ActionSeaWavesFilter", "GeomFilters", "Sea Waves", "", -1, "sSeaWavesFilter", "Sea Waves Filter",
     fdControls, "TFormSeaWaves", {Amount("Amount", "Amount", 0, 90), Amount("Length", "Length", 0, 90)}, nullptr,
     SeaWavesSourcePoints, frClearFirst},
    {"TWavesFilter", "ActionWavesFilter", "GeomFilters", "Waves", "", -1, "sWavesFilter", "Waves Filter",
     fdControls, "TFormWaves", {Amount("Horizontal", "Horizontal", 0, 90), Amount("Vertical", "Vertical", 0, 90)}, nullptr,
     WavesSourcePoints, frClearFirst},
    {"TRippleFilter", "ActionRipple", "GeomFilters", "Ripple", "", -1, "sRippleFilter", "Ripple Filter",
     fdControls, "TFormRipple", {Amount("AmountX", "Horizontal", 0, 90), Amount("AmountY", "Vertical", 0, 90)}, nullptr,
     RippleSourcePoints, frForward},
    {"TTwirlFilter", "ActionTwirl", "GeomFilters", "Twirl", "", -1, "sTwirlFilter", "Twirl Filter",
     fdControls, "TFormTwirl", {Amount("Power", "Power", 0, 90), Radio("TwirlDirection", "Direction", "Left|Right", 0, 1).Unclamped()},
     nullptr, TwirlSourcePoints, frClearFirst},
    {"THaosFilter", "ActionChaos", "GeomFilters", "Chaos", "", -1, "sChaosFilter", "Chaos Filter",
     fdControls, "TFormHaos", {Amount("Power", "Power", 1, 90, 1)}, nullptr, ChaosSourcePoints, frClearFirst},
    {"THaos2Filter", "ActionChaos2", "GeomFilters", "Chaos 2", "", -1, "sChaosFilter", "Chaos Filter",
     fdControls, "TFormHaos", {Amount("Power", "Power", 1, 90, 1)}, nullptr, Chaos2SourcePoints,
     frClearFirst | frForward | frPowerNotMinus50},
    {"TFishEyeFilter", "ActionFishEye", "GeomFilters", "Fish Eye", "", -1, "sFishEyeFilter", "Fish Eye Filter",
     fdControls, "TFormFishEye", {Amount("Power", "Power", 0, 200)}, nullptr, FishEyeSourcePoints,
     frClearFirst | frPowerNotMinus50},
    {"TSkewFilter", "ActionSkew", "GeomFilters", "Skew", "", -1, "sSkewFilter", "Skew Filter",
     fdControls, "TFormSkew", {Amount("Horizontal", "Horizontal", -100, 100), Amount("Vertical", "Vertical", -100, 100)},
     nullptr, SkewSourcePoints, frClearFirst},
};

} // namespace

std::span<const TFilterRow> GeometricFilterRows()
{
    // The array has static storage, so the addresses of its rows can be kept after the span is
    // gone.
    return Rows;
}
