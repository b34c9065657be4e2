/*
 * Holds a text layer: its font, shadow, outline and shape, and the rectangle it covers in the
 * image. Edits come from the properties dialog, from dragging curve points, from free transform or
 * from the keys of a script step, and end in a rebuilt shape that painting uses. Rect is where the
 * layer should be and Location is where its shape was last placed; a difference between them is a
 * move still to be applied, which drawing settles. A free transform starts with BeginTransform,
 * rebuilds the shape from the handle corners at every draw, and ends with ApplyTransform or
 * CancelTransform.
 */
#include "imageeditor/core/TextDrawObject.h"

#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/FilterDialogService.h"
#include "imageeditor/core/TextParamRecord.h"
#include "imageeditor/core/TextToBitmap.h"
#include "imageeditor/core/tools/ToolSupport.h"
#include "platform/gdi/Dc.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Numbers.h"

#include <QHash>
#include <QLineF>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

// Joins the rows of a step into Text, in the form that TextLines splits again.
const QString CrLf = QStringLiteral("\r\n");

// A type that is neither ellipse nor curve is written as a rectangle, which matches how ReadKeys
// treats names it does not know.
QString ShapeName(int Type)
{
    switch (Type) {
    case shapeEllipse: return QStringLiteral("shapeEllipse");
    case shapeCurve: return QStringLiteral("shapeCurve");
    default: return QStringLiteral("shapeRectangle");
    }
}

// The keys of a step: first line of each name wins, names compared without case.
class TKeyReader {
public:
    explicit TKeyReader(const QStringList &Lines)
    {
        for (const QString &Line : Lines) {
            // The split is at the first '=', so a value may contain more of them. The name is
            // trimmed but the value keeps its spaces, since it can be a line of text; a line
            // without '=' is a name with an empty value.
            const qsizetype Eq = Line.indexOf(u'=');
            const QString Name = (Eq < 0 ? Line : Line.left(Eq)).trimmed().toLower();
            if (!FValues.contains(Name))
                FValues.insert(Name, Eq < 0 ? QString() : Line.mid(Eq + 1));
        }
    }
    bool Has(const QString &Name) const { return FValues.contains(Name.toLower()); }
    QString Value(const QString &Name) const { return FValues.value(Name.toLower()); }
    bool Number(const QString &Name, qint64 &V) const { return TryStrToInt64(Value(Name), V); }

private:
    QHash<QString, QString> FValues;
};

bool PointFits(const QPoint &P)
{
    // Widened to 64 bits first, because the absolute value of the smallest int does not fit an
    // int.
    return std::abs(qint64(P.x())) <= MaxTextCoordinate && std::abs(qint64(P.y())) <= MaxTextCoordinate;
}

QPoint ClampedPoint(double X, double Y)
{
    // Clamped before rounding, so that a large scale factor cannot push the value out of the range
    // of an int.
    return QPoint(RoundInt(std::clamp<double>(X, -MaxTextCoordinate, MaxTextCoordinate)),
                  RoundInt(std::clamp<double>(Y, -MaxTextCoordinate, MaxTextCoordinate)));
}

QString BadValue(const QString &Value, const QString &Name)
{
    return QStringLiteral("'%1' is not a valid value for %2").arg(Value, Name);
}

} // namespace

TTextDrawObject::TTextDrawObject()
{
    Kind = 1;
}

TTextDrawObject::~TTextDrawObject() = default;

std::function<int(const TTextDrawObject &, const QString &)> &TTextDrawObject::WidthMeasurer()
{
    // Starts out empty and is returned by reference, so one assignment sets the measurer for all
    // text layers. Whoever calls it has to test it first.
    static std::function<int(const TTextDrawObject &, const QString &)> Measurer;
    return Measurer;
}

// Copies the layer's settings and shape, but not its transform state, its picked curve point or
// its visibility. With RebuildShape the outline is built anew from the copied corners; without it
// the copied shape is taken as it stands.
void TTextDrawObject::Assign(const TTextDrawObject &Source, bool RebuildShape)
{
    Location = Source.Location;
    TypeShape = Source.TypeShape;
    FontStyle = Source.FontStyle;
    TextSize = Source.TextSize;
    TextColor = Source.TextColor;
    FontName = Source.FontName;
    Text = Source.Text;
    Alignment = Source.Alignment;
    ShadowVisible = Source.ShadowVisible;
    ShadowDist = Source.ShadowDist;
    ShadowAngle = Source.ShadowAngle;
    ShadowColor = Source.ShadowColor;
    OutlineWidth = Source.OutlineWidth;
    OutlineColor = Source.OutlineColor;
    OutlineType = Source.OutlineType;
    Shape = Source.Shape;
    ScaleFontX = Source.ScaleFontX;
    ScaleFontY = Source.ScaleFontY;
    TypeTextOut = Source.TypeTextOut;
    ResizeRegion = Source.ResizeRegion;
    Angle = Source.Angle;
    Name = Source.Name;
    ID = Source.ID;
    Rect = Source.Rect;
    ScaleX = Source.ScaleX;
    ScaleY = Source.ScaleY;
    // The margin travels with the copy, so that a copy ends a transform as the original would.
    Margin = Source.Margin;
    IsNew = false;
    if (RebuildShape)
        Shape.BuildAt(TypeShape, Shape.Corners, TypeTextOut == ttoWithin, Shape.Angle);
}

// The dialog ------------------------------------------------------------------------------------

void TTextDrawObject::FillParamRecord(TTextParamRecord &R) const
{
    R.FontName = FontName;
    R.FontSize = TextSize;
    R.FontStyle = FontStyle;
    R.TextColor = TextColor;
    R.Text = Text;
    // Alignment runs from -1 (text along the outline) to 2, the dialog's index from 0 to 3;
    // TakeParamRecord subtracts the one again.
    R.AlignmentIndex = Alignment + 1;
    R.AlignmentVisible = TypeShape == shapeRectangle;
    R.ResizeVisible = !IsNew;
    R.ResizeChecked = ResizeRegion;
    R.RegionIndex = TypeShape;
    R.ShadowShown = ShadowVisible;
    R.ShadowDist = ShadowDist;
    R.ShadowAngle = ShadowAngle;
    R.ShadowColor = ShadowColor;
    R.OutlineWidth = OutlineWidth;
    R.OutlineColor = OutlineColor;
    R.TextOutIndex = TypeTextOut;
}

// Values are brought into range before they are stored, and the region or font is fitted last,
// when all of them are in place. A new layer gets a region at X, Y; an existing one either adapts
// its region to the text or its font to the region.
void TTextDrawObject::TakeParamRecord(const TTextParamRecord &R, int X, int Y)
{
    // Keeps the three colour bytes and drops the top one.
    TextColor = R.TextColor & 0xFFFFFFu;
    TextSize = std::clamp(R.FontSize, 0, MaxTextSize);
    FontStyle = R.FontStyle & (fsBold | fsItalic | fsUnderline | fsStrikeOut);
    // A blank name leaves the current font in place.
    if (!R.FontName.trimmed().isEmpty())
        FontName = R.FontName;
    Text = R.Text;
    // Clamped first, then shifted: an index of 5 becomes 3 and so alignment 2.
    Alignment = std::clamp(R.AlignmentIndex, 0, 3) - 1;
    TypeShape = std::clamp(R.RegionIndex, 0, 2);
    ShadowVisible = R.ShadowShown;
    ShadowDist = R.ShadowDist;
    ShadowAngle = R.ShadowAngle;
    ShadowColor = R.ShadowColor & 0xFFFFFFu;
    OutlineWidth = std::clamp(R.OutlineWidth, 0, MaxOutlineWidth);
    OutlineColor = R.OutlineColor & 0xFFFFFFu;
    TypeTextOut = R.TextOutIndex == ttoWithin ? ttoWithin : ttoOutside;
    ResizeRegion = R.ResizeChecked;
    if (IsNew)
        BuildRegion(X, Y, false);
    else if (ResizeRegion)
        FitRegionToText();
    else
        FitFontToRegion();
    IsNew = false;
}

int TTextDrawObject::EditProperties(int X, int Y)
{
    TTextParamRecord Record;
    FillParamRecord(Record);
    const int Result = ShowTextParamDialog(QStringLiteral("TFormTextParam"), Record);
    // Nothing has been changed at this point, as the dialog worked on the record. Negative results
    // are reported as a plain cancel.
    if (Result != mrOk)
        return Result < 0 ? mrCancel : Result;
    TakeParamRecord(Record, X, Y);
    return mrOk;
}

// The text tool's services ----------------------------------------------------------------------

bool TTextDrawObject::HitTest(TDc &Dc, const TViewRec &View, int X, int Y)
{
    if (!Visible)
        return false;
    // The hit test paints the layer in black and reads the pixels back, so Dc is drawn over and
    // needs a light background to tell ink from paper. The layer's own colours are put back right
    // after painting.
    const quint32 OldText = TextColor, OldOutline = OutlineColor;
    TextColor = 0;
    OutlineColor = 0;
    Paint(Dc, View);
    TextColor = OldText;
    OutlineColor = OldOutline;
    // Drawing still queued has to reach the surface before pixels are read from it.
    Dc.Flush();
    // Glyphs are smoothed: a probe pixel darker than mid-grey counts as ink.
    auto Dark = [&](int PX, int PY) {
        const TColorRef C = Dc.GetPixel(PX, PY);
        // 0xFFFFFFFF is what GetPixel gives for a point outside the surface, which is no hit. The
        // limit is 384 for the sum of the channels: a grey of 127 sums to 381 and is ink, 128
        // reaches 384 and is not.
        return C != 0xFFFFFFFFu && ColorRefRed(C) + ColorRefGreen(C) + ColorRefBlue(C) < 3 * 128;
    };
    // The neighbours to the right and below are probed too, which makes thin strokes easier to
    // hit.
    return Dark(X, Y) || Dark(X + 1, Y) || Dark(X, Y + 1);
}

void TTextDrawObject::DrawOutline(TDc &Canvas, const TViewRec &View) const
{
    if (TypeShape != shapeEllipse && TypeShape != shapeCurve)
        return;
    QPolygon Points;
    Points.reserve(Shape.Outline.size());
    for (const QPoint &P : Shape.Outline)
        Points.append(TextViewPoint(P, View));
    const TPen Old = Canvas.SelectPen(TPen(psSolid, 1, 0x888888));
    Canvas.Polyline(Points);
    Canvas.SelectPen(Old);
    if (TypeShape == shapeCurve)
        Shape.DrawControlPoints(Canvas, View, PickedPoint);
}

int TTextDrawObject::PickCurvePoint(int X, int Y, const TViewRec &View)
{
    // The picked index is kept for DragCurvePoint and DrawOutline; -1 means no point, as for
    // shapes other than curves.
    PickedPoint = TypeShape == shapeCurve ? Shape.HitControlPoint(X, Y, View) : -1;
    return PickedPoint;
}

// Without Moving this just reports the control point under the cursor and leaves the picked one
// alone. With Moving it drags the point that PickCurvePoint chose earlier, and returns -1 if there
// is none.
int TTextDrawObject::DragCurvePoint(int X, int Y, bool Moving, const TViewRec &View)
{
    if (TypeShape != shapeCurve)
        return -1;
    if (!Moving)
        return Shape.HitControlPoint(X, Y, View);
    if (PickedPoint < 0)
        return -1;
    Shape.MoveControlPoint(X, Y, PickedPoint, View);
    Angle = 0;
    // The layer follows its reshaped curve, with the margin the text above it needs.
    Rect = PointsBox(Shape.Corners).adjusted(-Margin, -Margin, Margin, Margin);
    // Equal rectangles mean no pending move; otherwise the next draw would shift the curve a
    // second time.
    Location = Rect;
    return PickedPoint;
}

void TTextDrawObject::CopyTransformBackup(TTextDrawObject &Target) const
{
    // Outside a transform there is no backup, and Target stays as it is.
    if (TransformBackup)
        Target.Assign(*TransformBackup, false);
}

// Free transform, image size and rotations -------------------------------------------------------

void TTextDrawObject::BeginTransform()
{
    TransformMode = true;
    // The backup has to be taken before the shape is turned back to angle 0, or cancelling would
    // lose the rotation. The corners recorded below are those of the unrotated shape; the rebuild
    // applies Angle to them again.
    TransformBackup = std::make_unique<TTextDrawObject>();
    TransformBackup->Assign(*this, false);
    Shape.Rotate(0);
    TransformStartScaleX = Shape.ScaleX;
    TransformStartScaleY = Shape.ScaleY;
    TransformStartFontX = ScaleFontX;
    TransformStartFontY = ScaleFontY;
    ScaleX = float(Shape.ScaleX);
    ScaleY = float(Shape.ScaleY);
    // A curve is framed by its bounding box. The corners run clockwise from the top left in both
    // cases, which the interpolation in TransformedCorner depends on.
    if (TypeShape == shapeCurve) {
        const QRect B = Shape.Bounds();
        TransformStartCorners = {B.topLeft(), B.topRight(), B.bottomRight(), B.bottomLeft()};
    } else {
        TransformStartCorners = Shape.Corners;
    }
    // Normalized because the corners of a mirrored shape can run from right to left or from bottom
    // to top.
    const QRect Spanned = QRect(TransformStartCorners[0], TransformStartCorners[2]).normalized();
    // The handles frame the pixels of the box: its corners lie on their outer edges.
    TransformFrame = Spanned;
    // QRect's right and bottom are the last pixels inside, hence the added one: a box over pixels
    // 10 to 19 gets handles at 10 and 20.
    TransformCorners = {QPointF(Spanned.topLeft()), QPointF(Spanned.right() + 1, Spanned.top()),
                        QPointF(Spanned.right() + 1, Spanned.bottom() + 1), QPointF(Spanned.left(), Spanned.bottom() + 1)};
    // During the transform the rectangle has no margin. The backup gets the same bare rectangle,
    // because cancelling also ends in EndTransform, which adds the margin back.
    Rect = Location = Spanned;
    TransformBackup->Rect = TransformBackup->Location = Spanned;
}

QPoint TTextDrawObject::TransformedCorner(const QPoint &P) const
{
    // Where the frame's edges moved, the pixel positions inside it move in proportion, so a
    // frame left as it was gives the corners back unchanged.
    const QRect &F = TransformFrame;
    // U and V give the point's place in the frame as fractions, and the four handles are blended
    // by them. For a frame over pixels 10 to 19, x = 19 gives U = 0.9. Untouched handles at 10 and
    // 20 return 0.1 * 10 + 0.9 * 20 = 19; with the right handles dragged to 30 the result is 28.
    const double U = (P.x() - F.left()) / double(F.width()), V = (P.y() - F.top()) / double(F.height());
    const std::array<QPointF, 4> &Q = TransformCorners;
    const QPointF At = (1 - U) * (1 - V) * Q[0] + U * (1 - V) * Q[1] + U * V * Q[2] + (1 - U) * V * Q[3];
    return QPoint(RoundInt(At.x()), RoundInt(At.y()));
}

// Starts from the corners and font scales saved by BeginTransform, not from the last result, so
// the shape can be rebuilt at every draw of a drag without rounding errors adding up in its
// corners.
void TTextDrawObject::RebuildFromTransformCorners()
{
    if (TypeShape == shapeCurve) {
        Shape.ScaleX = TransformStartScaleX * ScaleX;
        Shape.ScaleY = TransformStartScaleY * ScaleY;
    } else {
        Shape.ScaleX = ScaleX;
        Shape.ScaleY = ScaleY;
    }
    TShapeCorners C;
    for (size_t I = 0; I < 4; ++I)
        C[I] = TransformedCorner(TransformStartCorners[I]);
    Shape.BuildAt(TypeShape, C, TypeTextOut == ttoWithin, Angle);
    // Has to come before the scaling below, which replaces the font scales for lines set in a
    // rectangle.
    FitFontToRegion();
    // Lines in a rectangle stretch with the frame from the font scale they had: a frame moved
    // or left as it was keeps the glyphs as they were.
    const TShapeCorners &S = TransformStartCorners;
    const double Across = QLineF(S[0], S[1]).length(), Down = QLineF(S[0], S[3]).length();
    if (TypeShape == shapeRectangle && Alignment >= 0 && Alignment <= 2 && Across > 0 && Down > 0) {
        // A font scale of 1.2 in a box 100 wide becomes 1.8 when the top edge is stretched to 150.
        ScaleFontX = TransformStartFontX * QLineF(C[0], C[1]).length() / Across;
        ScaleFontY = TransformStartFontY * QLineF(C[0], C[3]).length() / Down;
    }
}

void TTextDrawObject::ApplyTransform()
{
    RebuildFromTransformCorners();
    // The bare bounds go in here and EndTransform widens them: with a margin of 5, bounds from 10
    // to 59 become 5 to 64.
    Rect = Shape.Bounds();
    EndTransform();
}

void TTextDrawObject::CancelTransform()
{
    if (TransformBackup) {
        const std::unique_ptr<TTextDrawObject> Backup = std::move(TransformBackup);
        // Brings back the settings and shape from before the transform and rebuilds the outline
        // from the old corners. The rectangle that comes with them is the bare one, ready for the
        // margin.
        Assign(*Backup, true);
    }
    Angle = Shape.Angle;
    EndTransform();
}

void TTextDrawObject::EndTransform()
{
    // The free transform ends a layer's transform once more after applying or cancelling it,
    // which already ended it here: the margin goes around the region once.
    if (!TransformMode)
        return;
    TransformMode = false;
    TransformBackup.reset();
    Rect.adjust(-Margin, -Margin, Margin, Margin);
    Location = Rect;
}

// Mind the order of the arguments: the vertical factor comes first. Corners, rectangle and text
// are scaled about the image's origin, so the layer moves as well as grows, as it must when the
// whole image is resized.
void TTextDrawObject::ScaleBy(double FactorY, double FactorX)
{
    TShapeCorners C = Shape.Corners;
    for (QPoint &P : C)
        P = ClampedPoint(P.x() * FactorX, P.y() * FactorY);
    if (TypeShape == shapeCurve) {
        Shape.ScaleY = ScaleY * FactorY;
        Shape.ScaleX = ScaleX * FactorX;
        Shape.BuildAt(TypeShape, C, TypeTextOut == ttoWithin, Shape.Angle);
    } else {
        Shape.ScaleX = ScaleX;
        Shape.ScaleY = ScaleY;
        Shape.BuildAt(TypeShape, C, TypeTextOut == ttoWithin, Shape.Angle);
        // Scaled from Location, the place that matches the shape's corners.
        Rect = QRect(ClampedPoint(Location.left() * FactorX, Location.top() * FactorY),
                     ClampedPoint(Location.right() * FactorX, Location.bottom() * FactorY));
    }
    // Text that runs along an outline is resized through its font size, by the smaller factor to
    // keep its proportions: size 20 with factors 2 and 1.5 becomes 30. Lines inside a rectangle
    // are fitted to the new region instead.
    const bool AlongOutline = TypeShape != shapeRectangle || Alignment == -1;
    if (AlongOutline)
        TextSize = RoundInt(TextSize * std::min(FactorX, FactorY));
    else
        FitFontToRegion();
    if (TypeShape == shapeCurve) {
        // The glyphs stand above the curve: the rectangle keeps one font height around it.
        const int H = FontHeight();
        Rect = Shape.Bounds().adjusted(-H, -H, H, H);
    }
    Location = Rect;
}

void TTextDrawObject::RotateBy(double Degrees)
{
    // Rotate takes an absolute angle, so the turn is added to the current one. Angle is then read
    // back from the shape to keep the two equal.
    Shape.Rotate(float(Shape.Angle + Degrees));
    Angle = Shape.Angle;
    Rect = Shape.Bounds();
    // Glyphs along an outline stand out from it, so the rectangle needs a font height of room on
    // all sides.
    if (TypeShape != shapeRectangle || Alignment == -1) {
        const int H = FontHeight();
        Rect.adjust(-H, -H, H, H);
    }
    Location = Rect;
}

// Drawing into the document ----------------------------------------------------------------------

TViewRec TTextDrawObject::UnitView()
{
    // At this scale one image pixel is one view pixel.
    TViewRec V;
    V.ScaleX = V.ScaleY = V.InvScaleX = V.InvScaleY = 1;
    return V;
}

void TTextDrawObject::RenderAtOrigin(TDc &Dc, int Pass) const
{
    // Works on a copy, so that the shift and the draw offset leave the layer itself untouched.
    TTextDrawObject Copy;
    Copy.Assign(*this, true);
    // A move the view has not drawn yet still travels with the copy.
    const QPoint Moved = Rect.topLeft() - Location.topLeft();
    // During a transform the shape is placed by the handles, not by the rectangle, so no move is
    // pending then.
    if (!TransformMode && !Moved.isNull())
        Copy.Shape.Offset(Moved.x(), Moved.y());
    // Brings the rectangle's top left corner to the surface's origin: for a Rect at (40, 25)
    // everything is drawn 40 to the left and 25 up.
    Copy.SetDrawOffset(-Rect.left(), -Rect.top());
    Copy.Paint(Dc, UnitView(), Pass);
}

void TTextDrawObject::DrawToView(TBitmap32 &Target, const TViewRec &View)
{
    // A layer that is hidden or out of view returns before its move is applied. The move stays
    // pending, which is why RenderAtOrigin allows for it.
    if (!Visible || !Rect.intersects(View.ImageRect) || Target.Empty())
        return;
    if (TransformMode) {
        RebuildFromTransformCorners();
    } else {
        // Moving a layer takes no more than a change of Rect; the shape follows here. With
        // Location at (10, 20) and Rect at (30, 20) it shifts by 20 to the right, and the next
        // draw finds no difference.
        const QPoint Moved = Rect.topLeft() - Location.topLeft();
        if (!Moved.isNull())
            Shape.Offset(Moved.x(), Moved.y());
        Location = Rect;
    }
    // The image wraps Target's own memory without a copy, so painting goes straight into Target,
    // whose buffer has to stay in place until the drawing is done.
    QImage Surface(reinterpret_cast<uchar *>(Target.Bits()), Target.Width(), Target.Height(), Target.StrideBytes(),
                   QImage::Format_RGB32);
    TDc Dc(&Surface);
    Paint(Dc, View);
}

void TTextDrawObject::DrawToLead(LBitmap &Target, bool PlainBlend)
{
    std::unique_ptr<TBitmapObject> Pixels = TextToBitmap(*this);
    // Without a bitmap from TextToBitmap, Target is left unchanged.
    if (Pixels)
        Pixels->DrawToLead(Target, PlainBlend);
}

// Keys of a script step --------------------------------------------------------------------------

QString TTextDrawObject::GetPlainText() const
{
    QString S = Text;
    // Removing the CR first makes a CR LF pair one space: "a\r\nb" becomes "a b".
    S.remove(u'\r');
    S.replace(u'\n', u' ');
    return S;
}

QStringList TTextDrawObject::TextLines() const
{
    QString S = Text;
    // Lines are divided at the CR and the LF is dropped. An empty text still gives one empty line,
    // so the list has at least one entry.
    S.remove(u'\n');
    return S.split(u'\r');
}

// The one place that decides which keys are written: WriteKeys stores these lines, and
// ReadKeysIntoRecord takes its list of known names from them. A new key needs its counterpart in
// ReadKeys.
QStringList TTextDrawObject::KeyLines() const
{
    QStringList L;
    auto Add = [&L](const QString &Name, const QString &Value) { L.append(Name + u'=' + Value); };
    auto Num = [&Add](const QString &Name, qint64 Value) { Add(Name, QString::number(Value)); };
    Add(QStringLiteral("name"), Name);
    Num(QStringLiteral("id"), ID);
    Num(QStringLiteral("m_dopLocationSize"), Margin);
    // Scales are stored as whole hundredths: 1.25 is written as 125, and ReadKeys divides by 100.
    Num(QStringLiteral("scaleX"), Round(double(ScaleX) * 100));
    Num(QStringLiteral("scaleY"), Round(double(ScaleY) * 100));
    Num(QStringLiteral("m_typeTextOut"), TypeTextOut);
    Num(QStringLiteral("m_alignment"), Alignment);
    Num(QStringLiteral("m_scaleFontX"), Round(ScaleFontX * 100));
    Num(QStringLiteral("m_scaleFontY"), Round(ScaleFontY * 100));
    // Written only when on; ReadKeys takes a missing key as off. The font styles below work the
    // same way.
    if (ShadowVisible)
        Add(QStringLiteral("m_shadowParVisible"), QStringLiteral("true"));
    Num(QStringLiteral("m_shadowParDist"), ShadowDist);
    Num(QStringLiteral("m_shadowParAngle"), ShadowAngle);
    Num(QStringLiteral("m_shadowParColor"), ShadowColor);
    Num(QStringLiteral("m_outLineParWidthPen"), OutlineWidth);
    Num(QStringLiteral("m_outLineParColorPen"), OutlineColor);
    Num(QStringLiteral("m_outLineParTypePen"), OutlineType);
    Num(QStringLiteral("m_LocationTopLeft"), PackPoint(Location.topLeft()));
    Num(QStringLiteral("m_LocationBottomRight"), PackPoint(Location.bottomRight()));
    Add(QStringLiteral("m_typeShape"), ShapeName(TypeShape));
    const std::pair<int, const char *> Styles[] = {
        {fsBold, "fsBold"}, {fsItalic, "fsItalic"}, {fsUnderline, "fsUnderline"}, {fsStrikeOut, "fsStrikeOut"}};
    for (const auto &[Bit, Key] : Styles)
        if (FontStyle & Bit)
            Add(QLatin1String(Key), QStringLiteral("true"));
    Num(QStringLiteral("m_textSize"), TextSize);
    Num(QStringLiteral("m_textColor"), TextColor);
    Add(QStringLiteral("m_fontName"), FontName);
    // Every line that ends in a CR is written, empty ones too; the rest only when not empty.
    const QStringList Lines = TextLines();
    int Written = 0;
    for (int I = 0; I < Lines.size(); ++I)
        if (I + 1 < Lines.size() || !Lines[I].isEmpty())
            Add(QStringLiteral("s%1").arg(++Written), Lines[I]);
    // Counts the unwritten last line too, so a closing line break survives: "a\r\n" gives s1=a and
    // rows=2, and the missing s2 is read back as an empty row.
    Num(QStringLiteral("rows"), Lines.size());
    for (int I = 0; I < 4; ++I)
        Num(QStringLiteral("ArrInfo%1").arg(I), PackPoint(Shape.Corners[size_t(I)]));
    if (Shape.ControlPoints.size() >= 2) {
        // This is the index of the last point, not the count: four points are written as 3.
        Num(QStringLiteral("arrCurveN"), Shape.ControlPoints.size() - 1);
        for (int I = 0; I < Shape.ControlPoints.size(); ++I) {
            Num(QStringLiteral("arrCurveX%1").arg(I), Shape.ControlPoints[I].x());
            Num(QStringLiteral("arrCurveY%1").arg(I), Shape.ControlPoints[I].y());
        }
    }
    return L;
}

void TTextDrawObject::WriteKeys(TIniFile &IniFile, const QString &Section) const
{
    for (const QString &Line : KeyLines()) {
        const qsizetype Eq = Line.indexOf(u'=');
        IniFile.WriteString(Section, Line.left(Eq), Line.mid(Eq + 1));
    }
}

bool TTextDrawObject::ReadKeys(const QStringList &Lines, QString *Error)
{
    // Reads in stages and returns false with the first bad value in Error. Fields taken before the
    // failure keep their new values, so a caller that needs the old state has to read into a
    // separate object.
    const TKeyReader K(Lines);
    QString Failure;
    // A present value that must be a number and is not one (or lies outside Min..Max) ends the
    // reading; an absent one keeps its default.
    auto Read = [&](const char *Key, qint64 Min, qint64 Max, auto &&Take) {
        // After one failure the remaining reads do nothing, which keeps the first message.
        if (!Failure.isEmpty())
            return;
        const QString Name = QLatin1String(Key);
        if (!K.Has(Name))
            return;
        qint64 V = 0;
        if (!K.Number(Name, V) || V < Min || V > Max) {
            Failure = BadValue(K.Value(Name), Name);
            return;
        }
        Take(V);
    };
    constexpr qint64 I32Min = std::numeric_limits<qint32>::min(), I32Max = std::numeric_limits<qint32>::max();
    constexpr qint64 U32Max = std::numeric_limits<quint32>::max();
    if (K.Has(QStringLiteral("name")))
        Name = K.Value(QStringLiteral("name"));
    Read("id", I32Min, I32Max, [&](qint64 V) { ID = int(V); });
    {
        qint64 V = 0;
        // Unlike the values around it, a missing, malformed or out-of-range margin does not end
        // the reading but counts as 0.
        Margin = K.Number(QStringLiteral("m_dopLocationSize"), V) && V >= 0 && V <= tRasterShape::MaxExtent ? int(V) : 0;
    }
    constexpr qint64 MaxScale = 100LL * tRasterShape::MaxExtent;
    Read("scaleX", -MaxScale, MaxScale, [&](qint64 V) { ScaleX = float(V / 100.0); });
    Read("scaleY", -MaxScale, MaxScale, [&](qint64 V) { ScaleY = float(V / 100.0); });
    Read("m_typeTextOut", I32Min, I32Max, [&](qint64 V) { TypeTextOut = V == ttoWithin ? ttoWithin : ttoOutside; });
    Read("m_alignment", I32Min, I32Max, [&](qint64 V) { Alignment = int(V); });
    Read("m_scaleFontX", -MaxScale, MaxScale, [&](qint64 V) { ScaleFontX = V / 100.0; });
    Read("m_scaleFontY", -MaxScale, MaxScale, [&](qint64 V) { ScaleFontY = V / 100.0; });
    // Set whether or not the key is there: anything but a lower-case "true" switches the shadow
    // off.
    if (Failure.isEmpty())
        ShadowVisible = K.Value(QStringLiteral("m_shadowParVisible")) == QLatin1String("true");
    Read("m_shadowParDist", -tRasterShape::MaxExtent, tRasterShape::MaxExtent, [&](qint64 V) { ShadowDist = int(V); });
    Read("m_shadowParAngle", I32Min, I32Max, [&](qint64 V) { ShadowAngle = int(V); });
    // The range takes colours written as signed or as unsigned 32-bit numbers; the mask brings
    // both to the same three bytes, so -1 becomes 0xFFFFFF.
    Read("m_shadowParColor", I32Min, U32Max, [&](qint64 V) { ShadowColor = quint32(V) & 0xFFFFFFu; });
    Read("m_outLineParWidthPen", 0, MaxOutlineWidth, [&](qint64 V) { OutlineWidth = int(V); });
    Read("m_outLineParColorPen", I32Min, U32Max, [&](qint64 V) { OutlineColor = quint32(V) & 0xFFFFFFu; });
    Read("m_outLineParTypePen", I32Min, I32Max, [&](qint64 V) { OutlineType = int(V); });
    if (!Failure.isEmpty()) {
        if (Error)
            *Error = Failure;
        return false;
    }
    {
        qint64 TL = 0, BR = 0;
        // Both corners are needed; otherwise the layer gets a rectangle of 2 by 2 pixels, as
        // QRect's corners are inclusive.
        if (K.Number(QStringLiteral("m_LocationTopLeft"), TL) && K.Number(QStringLiteral("m_LocationBottomRight"), BR))
            Location = QRect(UnpackPoint(TL), UnpackPoint(BR));
        else
            Location = QRect(QPoint(0, 0), QPoint(1, 1));
        Rect = Location;
        for (const char *Key : {"m_LocationTopLeft", "m_LocationBottomRight"})
            if (!PointFits(UnpackPoint(K.Value(QLatin1String(Key)).toLongLong())) && Failure.isEmpty())
                Failure = BadValue(K.Value(QLatin1String(Key)), QLatin1String(Key));
    }
    const QString ShapeKey = K.Value(QStringLiteral("m_typeShape"));
    TypeShape = ShapeKey == QLatin1String("shapeEllipse") ? shapeEllipse
                : ShapeKey == QLatin1String("shapeCurve") ? shapeCurve
                                                           : shapeRectangle;
    const std::pair<int, const char *> Styles[] = {
        {fsBold, "fsBold"}, {fsItalic, "fsItalic"}, {fsUnderline, "fsUnderline"}, {fsStrikeOut, "fsStrikeOut"}};
    // Rebuilt from nothing, so a style that the step does not name is off.
    FontStyle = 0;
    for (const auto &[Bit, Key] : Styles)
        if (K.Value(QLatin1String(Key)) == QLatin1String("true"))
            FontStyle |= Bit;
    Read("m_textSize", 0, MaxTextSize, [&](qint64 V) { TextSize = int(V); });
    Read("m_textColor", I32Min, U32Max, [&](qint64 V) { TextColor = quint32(V) & 0xFFFFFFu; });
    if (Failure.isEmpty() && !K.Value(QStringLiteral("m_fontName")).isEmpty())
        FontName = K.Value(QStringLiteral("m_fontName"));
    // Every text line is a line of the step, so a step cannot hold more rows than lines.
    Read("rows", 0, qint64(Lines.size()) + 1, [&](qint64 Rows) {
        QStringList Parts;
        Parts.reserve(int(Rows));
        // A row without its line becomes empty: rows=3 with just s1=a gives "a" followed by two
        // line breaks.
        for (qint64 I = 1; I <= Rows; ++I)
            Parts.append(K.Value(QStringLiteral("s%1").arg(I)));
        Text = Parts.join(CrLf);
    });
    if (!Failure.isEmpty()) {
        if (Error)
            *Error = Failure;
        return false;
    }
    TShapeCorners C;
    for (int I = 0; I < 4; ++I) {
        qint64 V = 0;
        // A corner that is missing or is not a number falls back to (1, 1) instead of failing.
        C[size_t(I)] = K.Number(QStringLiteral("ArrInfo%1").arg(I), V) ? UnpackPoint(V) : QPoint(1, 1);
        if (!PointFits(C[size_t(I)]) && Failure.isEmpty())
            Failure = BadValue(K.Value(QStringLiteral("ArrInfo%1").arg(I)), QStringLiteral("ArrInfo%1").arg(I));
    }
    if (!Failure.isEmpty()) {
        if (Error)
            *Error = Failure;
        return false;
    }
    // Serves steps without control points; a step that has them builds the shape again below, once
    // points and scales are set.
    Shape.Build(TypeShape, C, TypeTextOut == ttoWithin);
    // Each control point takes two lines of the step.
    Read("arrCurveN", 1, qint64(Lines.size()) / 2, [&](qint64 N) {
        tArrPointShape Points;
        Points.reserve(int(N + 1));
        // N is the last index, so N + 1 points are read: arrCurveN=3 asks for points 0 to 3, and a
        // missing one is an error.
        for (qint64 I = 0; I <= N && Failure.isEmpty(); ++I) {
            qint64 X = 0, Y = 0;
            const QString KX = QStringLiteral("arrCurveX%1").arg(I), KY = QStringLiteral("arrCurveY%1").arg(I);
            if (!K.Number(KX, X) || std::abs(X) > MaxTextCoordinate)
                Failure = BadValue(K.Value(KX), KX);
            else if (!K.Number(KY, Y) || std::abs(Y) > MaxTextCoordinate)
                Failure = BadValue(K.Value(KY), KY);
            else
                Points.append(QPoint(int(X), int(Y)));
        }
        // The points were gathered in a local list, so a bad one leaves the shape's control points
        // as they were.
        if (!Failure.isEmpty())
            return;
        Shape.ControlPoints = Points;
        Shape.ScaleX = ScaleX;
        Shape.ScaleY = ScaleY;
        Shape.Build(shapeCurve, C, TypeTextOut == ttoWithin);
    });
    if (!Failure.isEmpty()) {
        if (Error)
            *Error = Failure;
        return false;
    }
    return true;
}

// Applies the keys of a step to a dialog record. Unknown names are refused first, then a scratch
// layer filled from the record reads the keys, so that absent ones keep the record's values. The
// record is written after the reading has succeeded, and a failure leaves it unchanged.
bool TTextDrawObject::ReadKeysIntoRecord(const QStringList &Lines, TTextParamRecord &R, QString *Error)
{
    static const QRegularExpression Numbered(QStringLiteral("^(s|arrinfo|arrcurvex|arrcurvey)[0-9]+$"));
    const QStringList Known = [] {
        QStringList Names;
        TTextDrawObject Plain;
        // The shadow and all styles are switched on so that KeyLines lists their optional keys as
        // well. The curve count is added by hand, as it is written only for shapes with two or
        // more control points.
        Plain.ShadowVisible = true;
        Plain.FontStyle = fsBold | fsItalic | fsUnderline | fsStrikeOut;
        for (const QString &Line : Plain.KeyLines())
            Names << Line.section(u'=', 0, 0).toLower();
        Names << QStringLiteral("arrcurven");
        return Names;
    }();
    for (const QString &Line : Lines) {
        const QString Name = Line.section(u'=', 0, 0).trimmed().toLower();
        if (!Known.contains(Name) && !Numbered.match(Name).hasMatch()) {
            if (Error)
                *Error = QStringLiteral("unknown name \"%1\"").arg(Line.section(u'=', 0, 0).trimmed());
            return false;
        }
    }
    TTextDrawObject T;
    T.FontName = R.FontName;
    T.TextSize = R.FontSize;
    T.TextColor = R.TextColor;
    T.Text = R.Text;
    T.Alignment = R.AlignmentIndex - 1;
    T.ShadowDist = R.ShadowDist;
    T.ShadowAngle = R.ShadowAngle;
    T.ShadowColor = R.ShadowColor;
    T.OutlineWidth = R.OutlineWidth;
    T.OutlineColor = R.OutlineColor;
    T.TypeTextOut = R.TextOutIndex;
    if (!T.ReadKeys(Lines, Error))
        return false;
    const TKeyReader K(Lines);
    // ReadKeys clears the styles a step does not name, so they are taken over only if at least one
    // is named. That one then decides for all four: fsBold=true on an italic record gives bold
    // without italic.
    const bool Styled = K.Has(QStringLiteral("fsBold")) || K.Has(QStringLiteral("fsItalic")) ||
                        K.Has(QStringLiteral("fsUnderline")) || K.Has(QStringLiteral("fsStrikeOut"));
    R.FontName = T.FontName;
    R.FontSize = T.TextSize;
    R.FontStyle = Styled ? T.FontStyle : R.FontStyle;
    R.TextColor = T.TextColor;
    R.Text = T.Text;
    // ReadKeys accepts any 32-bit alignment, while the dialog's index has four values.
    R.AlignmentIndex = std::clamp(T.Alignment + 1, 0, 3);
    // A missing shape key reads as a rectangle and a missing shadow key as off, so both are copied
    // only when the step names them.
    if (K.Has(QStringLiteral("m_typeShape")))
        R.RegionIndex = T.TypeShape;
    if (K.Has(QStringLiteral("m_shadowParVisible")))
        R.ShadowShown = T.ShadowVisible;
    R.ShadowDist = T.ShadowDist;
    R.ShadowAngle = T.ShadowAngle;
    R.ShadowColor = T.ShadowColor;
    R.OutlineWidth = T.OutlineWidth;
    R.OutlineColor = T.OutlineColor;
    R.TextOutIndex = T.TypeTextOut;
    return true;
}

// Services ---------------------------------------------------------------------------------------

bool TextLayerFitsImaging(const QRect &R)
{
    // Computed in 64 bits, because the width of a rectangle that spans most of the int range
    // overflows an int. The sides are checked before their product.
    const qint64 W = qint64(R.right()) - R.left() + 1, H = qint64(R.bottom()) - R.top() + 1;
    return W >= 1 && H >= 1 && W <= LMaxDimension && H <= LMaxDimension && W * H <= LMaxPixels;
}

// Lets code that holds a plain TDrawObject copy or render a text layer without knowing its class.
// Objects of another class are turned down: Clone returns null, AssignFrom does nothing and
// RenderToBitmap returns false.
TTextLayerServices TextDrawObjectServices()
{
    TTextLayerServices S;
    S.Clone = [](const TDrawObject &From) -> std::unique_ptr<TDrawObject> {
        const auto *Text = dynamic_cast<const TTextDrawObject *>(&From);
        if (!Text)
            return nullptr;
        auto Copy = std::make_unique<TTextDrawObject>();
        // The copied shape is already complete, so no rebuild is needed here.
        Copy->Assign(*Text, false);
        return Copy;
    };
    S.AssignFrom = [](TDrawObject &To, const TDrawObject &From) {
        auto *Target = dynamic_cast<TTextDrawObject *>(&To);
        const auto *Source = dynamic_cast<const TTextDrawObject *>(&From);
        if (Target && Source)
            Target->Assign(*Source, true);
    };
    S.RenderToBitmap = [](const TDrawObject &Layer, LBitmap &Out) {
        const auto *Text = dynamic_cast<const TTextDrawObject *>(&Layer);
        if (!Text)
            return false;
        std::unique_ptr<TBitmapObject> Pixels = TextToBitmap(*Text);
        if (!Pixels)
            return false;
        // The pixels are moved out of the temporary object, and Out is left alone when there are
        // none.
        Out = std::move(Pixels->LeadBitmap);
        return true;
    };
    return S;
}
