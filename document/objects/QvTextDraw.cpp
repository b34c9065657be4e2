// Drawing a text object: the rectangle, line and outline layouts, each piece of text with its
// shadow and outline.
#include "document/objects/QvTextObject.h"

#include "document/RenderContext.h"
#include "document/objects/AttribFormState.h"
#include "document/objects/TextLayout.h"
#include "document/regions/BezierShapes.h"
#include "platform/gdi/Dc.h"
#include "platform/rt/Numbers.h"

#include <QHash>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Text heights beyond this (a damaged record's size) would take the layout arithmetic past the
// range of pixel coordinates; no such text fits on any paper.
constexpr int MaxTextHeight = 1 << 20;

double Distance(QPoint a, QPoint b)
{
    return std::hypot(double(a.x() - b.x()), double(a.y() - b.y()));
}

}   // namespace

// One drawing of one text object: the measuring canvas and the fonts live as long as it.
class TQvTextPainter {
public:
    // The object's Shapes is dereferenced here, so it must not be null. Pass 0 draws in the
    // object's colour, any other pass starts with white.
    TQvTextPainter(TQvTextObject &object, TDc &dc, int region, int pass, double designScale)
        : O(object), S(*object.Shapes), Dc(dc), Region(region), Zoom(object.Shapes->Zoom),
          H(std::clamp(TextHeightPixels(object.Info.Size), -MaxTextHeight, MaxTextHeight)), DesignScale(designScale),
          MeasureImage(1, 1, QImage::Format_RGB32), Measure(&MeasureImage)
    {
        TextColour = pass == 0 ? O.Colour : TColorRef(0xFFFFFF);
    }

    void Run()
    {
        const TColorRef oldColour = Dc.SetTextColor(TextColour);
        const int oldAlign = Dc.SetTextAlign(taLeft | taTop);
        const TFont oldFont = Dc.Font();
        const TShapeRecord &r = S.Shapes[size_t(Region)];
        // Only a rectangle with alignment 0, 1 or 2 is set in wrapped lines. With any other
        // alignment its text follows the outline, as it does for other closed shapes.
        const bool inLines = r.ShapeKind == skRectangle && O.Info.Alignment >= 0 && O.Info.Alignment <= 2;
        if (inLines) {
            RectangleLayout();
        } else {
            QString text = O.Info.Text;
            // Line and outline layouts run the text as a single row, so line breaks are dropped
            // instead of being drawn as characters.
            text.remove(QChar('\r'));
            text.remove(QChar('\n'));
            if (r.ShapeKind == skLine)
                LineLayout(text);
            else
                OutlineLayout(text);
        }
        Dc.SelectFont(oldFont);
        Dc.SetTextAlign(oldAlign);
        Dc.SetTextColor(oldColour);
    }

private:
    // A font for drawing: the text's face and style, one text height at the zoom, turned by the
    // escapement.
    TFont DrawingFont(int escapement) const
    {
        TFont f;
        f.FaceName = O.Info.FontName;
        // A negative height asks GDI for the character height without the internal leading; a
        // positive one would mean the whole cell. Escapement below is in tenths of a degree.
        f.Height = -RoundInt(H * Zoom);
        f.Width = 0;
        f.Escapement = f.Orientation = escapement;
        f.Weight = (O.Info.Style & fsBold) ? 800 : 400;
        f.Italic = (O.Info.Style & fsItalic) != 0;
        f.Underline = (O.Info.Style & fsUnderline) != 0;
        f.StrikeOut = (O.Info.Style & fsStrikeOut) != 0;
        f.CharSet = 1;
        f.Quality = 2;
        return f;
    }

    // The measuring canvas's font: widths in design pixels at zoom 1 on a 96-dpi canvas.
    TFont MeasuringFont() const
    {
        TFont f = DrawingFont(0);
        // Points become pixels at 96 dpi: a point size of 12 gives 12 * 96 / 72 = 16. Line breaks
        // thus do not depend on the zoom of the drawing.
        f.Height = -MulDiv(MeasuringPointSize(O.Info.Size, DesignScale), 96, 72);
        f.Quality = 0;
        return f;
    }

    // Width of one character on the measuring canvas; each character is measured once a drawing.
    int DesignWidth(const QString &s)
    {
        const QChar key = s.isEmpty() ? QChar() : s[0];
        if (s.size() == 1)
            if (const auto it = Widths.constFind(key); it != Widths.constEnd())
                return *it;
        const TFont measuring = MeasuringFont();
        // DeviceWidth leaves the drawing font selected on the same canvas, so the measuring font
        // has to be checked before each new measurement.
        if (!(Measure.Font() == measuring))
            Measure.SelectFont(measuring);
        const int w = Measure.TextExtent(s).width();
        if (s.size() == 1)
            Widths.insert(key, w);
        return w;
    }

    int DeviceWidth(const QString &s, const TFont &drawing)
    {
        // This font includes the zoom, so the result is in device pixels and must not be mixed
        // with the design widths.
        Measure.SelectFont(drawing);
        return Measure.TextExtent(s).width();
    }

    // Shadow, outline and the piece itself at a device point.
    void DrawPiece(int x, int y, int escapement, const QString &piece)
    {
        const TQvTextShadow &shadow = O.Info.Shadow;
        if (shadow.On) {
            // Subtracting the text's own turn makes the shadow turn with it. For a shadow angle of
            // 90, escapement 0 gives -270 degrees and a shift to the right by d; escapement 900
            // gives -180 degrees and a shift upwards.
            const float f = float(shadow.Angle * M_PI / 180) - float((3600 - escapement) * M_PI / 1800);
            const double d = shadow.Distance * Zoom;
            Dc.SetTextColor(shadow.Colour);
            Dc.TextOut(x + RoundInt(std::sin(f) * d), y + RoundInt(std::cos(f) * d), piece);
            Dc.SetTextColor(O.Colour);
        }
        const TQvTextOutline &outline = O.Info.Outline;
        if (outline.Width > 0) {
            const TPen old = Dc.SelectPen(TPen(psSolid, RoundInt(outline.Width * Zoom), outline.Colour));
            // Between BeginPath and EndPath the text is recorded as glyph contours instead of
            // being painted, and StrokePath then draws them with the pen. The fill comes last, so
            // it covers the inner half of the stroke.
            Dc.BeginPath();
            Dc.TextOut(x, y, piece);
            Dc.EndPath();
            Dc.StrokePath();
            Dc.SelectPen(old);
        }
        Dc.TextOut(x, y, piece);
    }

    void DrawPieceAt(QPoint design, int escapement, const QString &piece)
    {
        const QPoint p = S.ToWindow(design.x(), design.y());
        DrawPiece(p.x(), p.y(), escapement, piece);
    }

    void LineLayout(const QString &text)
    {
        const TShapePoint a = S.StartPointOrMin(Region, false), b = S.EndPointOrMax(Region, false);
        const int length = RoundInt(std::hypot(double(b.x - a.x), double(b.y - a.y)));
        // Text longer than the line is cut, not wrapped; both the length and the widths are in
        // design units.
        const QString cut = CutTextToLength(text, length, [this](const QString &c) { return DesignWidth(c); });
        const TTextBaseline base = MakeTextBaseline(a.x, a.y, b.x, b.y, H);
        Dc.SelectFont(DrawingFont(base.Escapement));
        DrawPieceAt(QPoint(base.X, base.Y), base.Escapement, cut);
    }

    void OutlineLayout(const QString &text)
    {
        const TShapeRecord &r = S.Shapes[size_t(Region)];
        const auto [first, last] = S.ShapeRange(Region);
        if (r.ShapeKind == skCurve && last - first < 3)
            return;
        S.FlattenShape(Region, 1.0);
        // FlattenShape leaves its points in the geometry's shared Scratch. They are taken over and
        // Scratch is cleared, because a moved-from vector has no guaranteed content.
        std::vector<QPoint> points = std::move(S.Scratch);
        S.Scratch.clear();
        if (O.TextOutMode == 1)
            std::reverse(points.begin(), points.end());
        if (points.empty())
            return;
        const double spacing = OutlineCharacterSpacing(DesignScale);
        const TPen oldPen = Dc.Pen();
        Dc.SelectFont(DrawingFont(0));
        QPoint p = points.front();
        int lastEscapement = -1;
        size_t k = 0;
        for (const QChar ch : text) {
            if (k >= points.size())
                break;
            const QString piece(ch);
            double step = DesignWidth(piece) + spacing;
            // The reversed direction spaces its characters a fifth wider: a step of 10 becomes 12.
            if (O.TextOutMode == 1)
                step += step / 5;
            size_t q = k;
            // Looks for the first outline point farther from p than the step; k keeps its place
            // between characters. With points 1 apart on a straight stretch and a step of 10.5, q
            // lies 11 points after p.
            while (k < points.size()) {
                q = k++;
                if (Distance(p, points[q]) > step)
                    break;
            }
            // Reaching the last point ends the text, so characters that no longer fit on the
            // outline are left out.
            if (q + 1 == points.size())
                break;
            const TTextBaseline base = MakeTextBaseline(p.x(), p.y(), points[q].x(), points[q].y(), H);
            if (base.Escapement != lastEscapement) {
                // The font's angle comes in steps of 20 tenths, that is 2 degrees, while the
                // shadow and position use the exact escapement.
                Dc.SelectFont(DrawingFont(RotatedFontIndex(base.Escapement) * 20));
                lastEscapement = base.Escapement;
            }
            DrawPieceAt(QPoint(base.X, base.Y), base.Escapement, piece);
            p = points[q];
        }
        Dc.SelectPen(oldPen);
    }

    void RectangleLayout()
    {
        const int first = S.Shapes[size_t(Region)].FirstPoint;
        auto corner = [&](int k) {
            const TShapePoint c = S.Points[size_t(first + k)];
            return QPoint(c.x, c.y);
        };
        QPoint s = corner(9), t = corner(6), b = corner(12);
        const TTextBaseline base = MakeTextBaseline(s.x(), s.y(), t.x(), t.y(), H);
        const QPoint d = s - QPoint(base.X, base.Y);
        const int width = RoundInt(Distance(t, s));
        // The lines have to step from s towards b. If a step d would lead away from b, the
        // opposite edge becomes the start and the corners change roles.
        if (Distance(b, s) < Distance(b, s + d)) {
            s = corner(12);
            b = corner(9);
            t = corner(3);
        }
        const TFont drawing = DrawingFont(base.Escapement);
        Dc.SelectFont(drawing);
        const QStringList lines = WrapTextLines(SplitTextLines(O.Info.Text), width,
                                                [this](const QString &c) { return DesignWidth(c); });
        // Negative corners are moved to 0 for the pixel walk: a smallest x of -15 gives a shift of
        // 15. All three points move together, so their distances hold, and the shift is taken off
        // again when drawing.
        const QPoint shift(std::min(s.x(), t.x()) < 0 ? -std::min(s.x(), t.x()) : 0,
                           std::min(s.y(), t.y()) < 0 ? -std::min(s.y(), t.y()) : 0);
        s += shift;
        t += shift;
        b += shift;
        // The edge length in device pixels, to be comparable with DeviceWidth.
        const double full = width * Zoom;
        const int alignment = O.Info.Alignment;
        std::vector<QPoint> pixels;
        for (const QString &line : lines) {
            QPoint l = s;
            pixels.clear();
            AppendBresenhamLine(pixels, s, t);
            // The shift keeps every baseline pixel at or above 0, so the line start is always
            // walked along the baseline (a start below 0 would be padded with blanks instead).
            if (alignment != 0 && !line.isEmpty() &&
                !WalkToAlignment(l, pixels, t, DeviceWidth(line, drawing), full, alignment))
                break;
            // Stops when less than one text height remains. With 50 units to b, H = 20 and steps
            // of 20, lines are drawn at 50 and 30 but not at 10.
            if (Distance(s, b) < H)
                break;
            DrawPieceAt(l - shift, base.Escapement, line);
            s += d;
            t += d;
        }
    }

    // Moves the start of a right-aligned or centred line along the baseline's pixels; false
    // when it runs onto the last pixel or past it (no room left for this line or any after it).
    bool WalkToAlignment(QPoint &l, const std::vector<QPoint> &pixels, QPoint t, int lineWidth, double full,
                         int alignment)
    {
        // At zoom 1 with full = 200 and a line of 80, alignment 2 walks until 80 remain, about 120
        // along the edge; centring walks until half the slack, 60, lies behind. A line wider than
        // the edge does not move.
        const double halfSlack = (full - lineWidth) / 2;
        auto mustMove = [&] {
            if (alignment == 2)
                return lineWidth < Distance(l, t) * Zoom;
            return halfSlack > full - Distance(l, t) * Zoom;
        };
        size_t k = 0;
        while (mustMove()) {
            ++k;
            if (k + 1 >= pixels.size())
                return false;
            l = pixels[k];
        }
        return true;
    }

    TQvTextObject &O;
    TBezierShapes &S;
    TDc &Dc;
    int Region;
    double Zoom;
    int H;
    double DesignScale;
    TColorRef TextColour = 0;
    QImage MeasureImage;
    TDc Measure;
    // Valid for one painter only, as the text style and DesignScale behind the measuring font do
    // not change during a drawing.
    QHash<QChar, int> Widths;
};

void TQvTextObject::Draw(TDc &dc, const TRenderContext &context, int regionIndex, int rotation, int pass)
{
    SetDrawState(rotation, context.Rendering);
    // This test also establishes that Shapes exists and the index is in range, which the painter's
    // constructor and layouts take for granted.
    if (!DrawsOnShownSide(context, regionIndex, okText, okText2))
        return;
    TQvTextPainter(*this, dc, regionIndex, pass, context.Scale).Run();
}
