#include "imageeditor/core/tools/GooObject.h"

#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/tools/BrushParentObject.h"
#include "imageeditor/core/tools/ToolSupport.h"
#include "platform/gdi/Dc.h"

#include <QHash>
#include <algorithm>
#include <cstring>
#include <cmath>

namespace {

constexpr int TileSize = 64;

} // namespace

// A pair of singles per pixel, as the design keeps the field.
struct TGooObject::TTile {
    float D[TileSize * TileSize][2] = {};
};

TGooObject::TGooObject(TConnectorObject &AConnector) : TMouseAction(AConnector)
{
    BuildMap();
}

TGooObject::~TGooObject() = default;

QString TGooObject::ClassName() const
{
    return QStringLiteral("TGooObject");
}

const TActionProperties &TGooObject::ClassProperties()
{
    static const TActionProperties Table = [] {
        TActionProperties T(&TMouseAction::ClassProperties());
        T.Add(ToolProperty<TGooObject>("Radius", pkInteger, PropIntMin, PropIntMax, [](auto &G) { return G.Radius; },
                                       [](auto &G, qint64 V) { G.SetRadius(int(V)); }))
            .Add(ToolProperty<TGooObject>("Power", pkInteger, PropIntMin, PropIntMax, [](auto &G) { return G.Power; },
                                          [](auto &G, qint64 V) { G.SetPower(int(V)); }));
        return T;
    }();
    return Table;
}

const TActionProperties &TGooObject::Properties() const
{
    return ClassProperties();
}

QString TGooObject::GetCaption() const
{
    return CoreTexts().Term(QStringLiteral("sGoo"));
}

void TGooObject::SetRadius(int Value)
{
    Radius = std::clamp(Value, 1, MaxGooRadius);
    BuildMap();
}

void TGooObject::SetPower(int Percent)
{
    Power = std::clamp(Percent, 1, 100);
    FStrength = Power * 0.99 / 100 + 0.01;
}

// A cell holds its distance from the centre (Radius, Radius) divided by Radius.
void TGooObject::BuildMap()
{
    const int N = 2 * Radius;
    FMap.assign(size_t(N) * size_t(N), 0.0f);
    for (int Y = 0; Y < N; ++Y)
        for (int X = 0; X < N; ++X)
            FMap[size_t(Y) * size_t(N) + size_t(X)] = float(std::hypot(double(X - Radius), double(Y - Radius)) / Radius);
}

size_t TGooObject::FieldBytes() const
{
    size_t Bytes = FTiles.size() * sizeof(FTiles[0]);
    for (const auto &T : FTiles)
        Bytes += T ? sizeof(TTile) : 0;
    return Bytes;
}

void TGooObject::StartField()
{
    const TConnectorObject &C = *Connector;
    const int W = C.LayerBitmap ? C.LayerBitmap->Width : 0, H = C.LayerBitmap ? C.LayerBitmap->Height : 0;
    FTilesX = (W + TileSize - 1) / TileSize;
    FTilesY = (H + TileSize - 1) / TileSize;
    FTiles.clear();
    FTiles.resize(size_t(FTilesX) * size_t(FTilesY));
}

void TGooObject::FreeField()
{
    FTiles.clear();
    FTiles.shrink_to_fit();
    FTilesX = FTilesY = 0;
}

float *TGooObject::Displacement(int X, int Y)
{
    std::unique_ptr<TTile> &Tile = FTiles[size_t(Y / TileSize) * size_t(FTilesX) + size_t(X / TileSize)];
    if (!Tile)
        Tile = std::make_unique<TTile>();
    return Tile->D[(Y % TileSize) * TileSize + (X % TileSize)];
}

// The source of the resampling: the stroke buffer becomes a copy of the current layer.
bool TGooObject::CopyLayerToSource()
{
    TConnectorObject &C = *Connector;
    if (!C.StrokeBuffer || !C.LayerBitmap || !C.LayerBitmap->IsAllocated() || C.LayerBitmap->BitsPerPixel != 32)
        return false;
    C.StrokeBufferInUse = false;
    if (!CreateBitmap32(*C.StrokeBuffer, C.LayerBitmap->Width, C.LayerBitmap->Height))
        return false;
    for (int Y = 0; Y < C.LayerBitmap->Height; ++Y)
        std::memcpy(C.StrokeBuffer->Row(Y), C.LayerBitmap->Row(Y), size_t(C.LayerBitmap->Width) * 4);
    return true;
}

// Bilinear from the press copy. The fractions come from the unclamped position, the four
// pixels read always lie inside the copy, and each sample is kept to 0..255.
TColor32 TGooObject::Resample(int X, int Y, const float *D) const
{
    const LBitmap &Src = *Connector->StrokeBuffer;
    const double SX = X + double(D[0]), SY = Y + double(D[1]);
    const int W = Src.Width, H = Src.Height;
    auto Index = [](double S, int Size) {
        int I = int(std::clamp(std::trunc(S), -1e9, 1e9));
        if (I < 0)
            I = 0;
        if (I >= Size - 1)
            I = std::max(0, Size - 2);
        return I;
    };
    const int IX = Index(SX, W), IY = Index(SY, H);
    const int IX1 = std::min(IX + 1, W - 1), IY1 = std::min(IY + 1, H - 1);
    const double FX = SX - std::trunc(SX), FY = SY - std::trunc(SY);
    const auto *R0 = reinterpret_cast<const TColor32 *>(Src.Row(IY));
    const auto *R1 = reinterpret_cast<const TColor32 *>(Src.Row(IY1));
    const TColor32 P00 = R0[IX], P10 = R0[IX1], P01 = R1[IX], P11 = R1[IX1];
    TColor32 Out = 0;
    for (int Shift = 0; Shift < 32; Shift += 8) {
        auto Ch = [Shift](TColor32 P) { return double((P >> Shift) & 0xFF); };
        const double V = ((1 - FX) * Ch(P00) + FX * Ch(P10)) * (1 - FY) + ((1 - FX) * Ch(P01) + FX * Ch(P11)) * FY;
        Out |= TColor32(std::clamp(int(V), 0, 255)) << Shift;
    }
    return Out;
}

void TGooObject::Step(const QPoint &P, const QPoint &Delta)
{
    TConnectorObject &C = *Connector;
    const QRect Dab(QPoint(P.x() - Radius, P.y() - Radius), QPoint(P.x() + Radius - 1, P.y() + Radius - 1));
    const QRect InDoc = Dab & C.View.ImageRect;
    if (!InDoc.isValid() || !C.LayerBitmap || FTiles.empty())
        return;
    LBitmap &Layer = *C.LayerBitmap;
    const QPoint Origin = C.LayerRect.topLeft();
    const QRect R = InDoc.translated(-Origin) & QRect(0, 0, Layer.Width, Layer.Height);
    if (!R.isValid())
        return;
    const int DabLeft = Dab.left() - Origin.x(), DabTop = Dab.top() - Origin.y();
    const int N = 2 * Radius;
    const bool Selected = C.Selection && !C.Selection->IsEmpty;
    for (int Y = R.top(); Y <= R.bottom(); ++Y) {
        const float *Map = FMap.data() + size_t(Y - DabTop) * size_t(N);
        TColor32 *Row = reinterpret_cast<TColor32 *>(Layer.Row(Y));
        for (int X = R.left(); X <= R.right(); ++X) {
            const float Wt = Map[X - DabLeft];
            if (Wt > 1.0f)
                continue;
            float *D = Displacement(X, Y);
            D[0] -= float((1 - Wt) * Delta.x() * FStrength);
            D[1] -= float((1 - Wt) * Delta.y() * FStrength);
            if (Selected && !C.Selection->IsSelected(X + Origin.x(), Y + Origin.y()))
                continue;
            Row[X] = Resample(X, Y, D);
        }
    }
}

void TGooObject::MouseDown(TMouseButton Button, TShiftState, int ImageX, int ImageY, int, int)
{
    if (Button != mbLeft)
        return;
    TConnectorObject &C = *Connector;
    if (C.LayerKind == 1) {
        C.Status = scNeedRasterize;
        return;
    }
    if (IsLowMemory()) {
        C.Status = scToolUndoFailed;
        return;
    }
    const QPoint P(ImageX, ImageY);
    if (!PointInRect(C.LayerRect, P) || !CopyLayerToSource())
        return;
    FChanged = false;
    FLast = P;
    StartField();
    Points = {P};
    SaveUndoState();
    FStroking = true;
}

void TGooObject::MouseMove(TShiftState Shift, int ImageX, int ImageY, int X, int Y)
{
    TConnectorObject &C = *Connector;
    C.Cursor = C.LayerKind == 1 ? crNoOperation : crGoo;
    FWindowPos = QPoint(X, Y);
    C.Changes = chSelectionOutline;
    if (!(Shift & ssLeft) || !FStroking)
        return;
    const QPoint P(ImageX, ImageY);
    if (P == FLast || !PointInRect(C.LayerRect, P))
        return;
    const QPoint Delta = P - FLast;
    FLast = P;
    Points.push_back(P);
    C.Modified = true;
    FChanged = true;
    Step(P, Delta);
    C.Changes = chRepaint;
}

void TGooObject::MouseUp(TMouseButton Button, TShiftState, int, int, int, int)
{
    if (Button != mbLeft || !FStroking)
        return;
    FStroking = false;
    FreeField();
    TConnectorObject &C = *Connector;
    C.Changes = chRepaint | chResetStroke | (FChanged ? quint64(chPushTool) : quint64(0));
    FChanged = false;
}

// A replay starts at the press point, so its first step is the stroke's first push too.
bool TGooObject::Execute()
{
    TConnectorObject &C = *Connector;
    if (CopyLayerToSource()) {
        StartField();
        if (!Points.empty()) {
            QPoint Last = Points.front();
            for (qsizetype I = 1; I < Points.size(); ++I) {
                Step(Points[I], Points[I] - Last);
                Last = Points[I];
            }
        }
        FreeField();
    }
    C.Modified = true;
    C.Changes = chRepaint | chResetStroke;
    return true;
}

void TGooObject::Draw2(TDc &Canvas)
{
    if (!CoreGlobals().PointerInside)
        return;
    const TViewRec &View = Connector->View;
    QPoint A, B;
    ImageToView(QPoint(0, 0), View, A);
    ImageToView(QPoint(2 * Radius - 1, 2 * Radius - 1), View, B);
    const int W = B.x() - A.x(), H = B.y() - A.y();
    const int Left = int(FWindowPos.x() - W / 2.0), Top = int(FWindowPos.y() - H / 2.0);
    const TRop2 OldRop = Canvas.SetROP2(r2Not);
    const TBrush OldBrush = Canvas.SelectBrush(TBrush());
    TBrush Clear;
    Clear.Style = bsNull;
    Canvas.SelectBrush(Clear);
    Canvas.Ellipse(Left, Top, Left + W, Top + H);
    Canvas.SelectBrush(OldBrush);
    Canvas.SetROP2(OldRop);
}

void TGooObject::Assign(TMouseAction &Source)
{
    auto &From = static_cast<TGooObject &>(Source);
    Points.append(From.Points);
    SetRadius(From.Radius);
    SetPower(From.Power);
    TakeUndoRecord(From);
}

void TGooObject::WriteToIni(TIniFile &IniFile, const QString &Section)
{
    TMouseAction::WriteToIni(IniFile, Section);
    IniFile.WriteInteger(Section, QStringLiteral("Length"), int(Points.size()));
    for (qsizetype I = 0; I < Points.size(); ++I)
        WritePackedPoint(IniFile, Section, QStringLiteral("Step%1").arg(I), Points[I]);
}

// A Length larger than the step's lines cannot be met: no more points are looked for than the
// step holds.
void TGooObject::LoadFromStrings(const QStringList &Strings)
{
    TMouseAction::LoadFromStrings(Strings);
    Points.clear();
    const QString LengthText = StepValue(Strings, QStringLiteral("Length"));
    if (LengthText.isEmpty())
        return;
    qint64 Length = 0;
    if (!TryStrToInt64(LengthText, Length) || Length < 0)
        throw EConvertError(QStringLiteral("Length is not a point count: \"%1\"").arg(LengthText));
    QHash<QString, QString> Values;
    for (const QString &Line : Strings) {
        const qsizetype Eq = Line.indexOf(u'=');
        if (Eq > 0)
            Values.insert(Line.left(Eq).trimmed().toLower(), Line.mid(Eq + 1).trimmed());
    }
    const qint64 Count = std::min<qint64>(Length, Strings.size());
    for (qint64 I = 0; I < Count; ++I) {
        const QString Text = Values.value(QStringLiteral("step%1").arg(I));
        if (Text.isEmpty())
            continue;
        qint64 V = 0;
        if (!TryStrToInt64(Text, V))
            throw EConvertError(QStringLiteral("Step%1 is not a point: \"%2\"").arg(I).arg(Text));
        Points.push_back(UnpackPoint(V));
    }
}
