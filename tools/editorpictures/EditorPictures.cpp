/*
 * Draws the editor's button strips, layer icons, cursors and shape lists with QPainter. Small
 * glyph functions, held in tables and drawn in a 32 x 32 box, are scaled into place by DrawIn, and
 * the tool glyphs serve both the tool buttons and the cursors. Position in those tables is
 * meaningful: it is the column in a strip, and the cursor table refers to tool glyphs by index.
 * The strips and cursors are returned as images with transparent ground, while WriteShapeList
 * saves its files itself. CursorNames supplies the names that CursorPicture understands.
 */
#include "tools/editorpictures/EditorPictures.h"

#include "platform/gdi/Dc.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/MetafileRecorder.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <functional>

namespace {

const QColor Ink(40, 52, 70);
const QColor Accent(1, 133, 197);

// Drawing in a 32 x 32 box.
using TGlyph = std::function<void(QPainter &)>;

// Outer and inner corners alternate, beginning with an outer one straight above C, so Points = 5
// gives ten corners 36 degrees apart.
QPolygonF Star(QPointF C, double Outer, double Inner, int Points)
{
    QPolygonF P;
    for (int I = 0; I < Points * 2; ++I) {
        const double R = I % 2 ? Inner : Outer;
        const double A = -M_PI / 2 + I * M_PI / Points;
        P << QPointF(C.x() + R * std::cos(A), C.y() + R * std::sin(A));
    }
    return P;
}

// This also clears the brush. A glyph that wants a filled shape therefore has to set its brush
// after calling Pen, not before.
void Pen(QPainter &P, const QColor &C, double W)
{
    P.setPen(QPen(C, W, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    P.setBrush(Qt::NoBrush);
}

// Both forms share the loose rope end drawn last; only the loop differs.
void Lasso(QPainter &P, bool Polygonal)
{
    Pen(P, Ink, 2);
    if (Polygonal)
        P.drawPolygon(QPolygonF({QPointF(6, 20), QPointF(10, 6), QPointF(26, 8), QPointF(24, 22), QPointF(14, 24)}));
    else
        P.drawEllipse(QRectF(5, 6, 22, 14));
    P.drawLine(QPointF(10, 20), QPointF(8, 28));
}

// The tool pictures by image index.
const TGlyph ToolGlyphs[20] = {
    [](QPainter &P) { Pen(P, Ink, 2.5); P.drawEllipse(QRectF(6, 6, 14, 14)); P.drawLine(QPointF(18, 18), QPointF(27, 27)); },   // zoom
    [](QPainter &P) { Pen(P, Ink, 2); P.drawLine(QPointF(26, 4), QPointF(14, 18)); P.setBrush(Accent); P.setPen(Qt::NoPen);
                      P.drawEllipse(QRectF(6, 16, 11, 11)); },                                                                     // brush
    [](QPainter &P) { P.setPen(QPen(Ink, 1.5)); P.setBrush(QColor(240, 160, 170));
                      P.drawPolygon(QPolygonF({QPointF(6, 20), QPointF(18, 8), QPointF(27, 17), QPointF(15, 29)})); },           // eraser
    [](QPainter &P) { P.setPen(Ink); QFont F(QStringLiteral("Serif"), 20, QFont::Bold); P.setFont(F);
                      // The letter is drawn with whatever font the system finds for Serif, so this
                      // picture can differ between machines.
                      P.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("T")); },                                // text
    [](QPainter &P) { Lasso(P, false); },                                                                                       // lasso
    [](QPainter &P) { Pen(P, Ink, 2); P.drawLine(QPointF(16, 4), QPointF(16, 28)); P.drawLine(QPointF(4, 16), QPointF(28, 16));
                      for (QPointF T : {QPointF(16, 4), QPointF(16, 28), QPointF(4, 16), QPointF(28, 16)})
                          P.drawEllipse(T, 1.5, 1.5); },                                                                        // mover
    [](QPainter &P) { P.setPen(QPen(Ink, 1.5)); P.setBrush(QColor(250, 220, 190)); P.drawRoundedRect(QRectF(8, 12, 16, 16), 5, 5);
                      for (int I = 0; I < 4; ++I) P.drawRoundedRect(QRectF(8 + I * 4, 5, 3.5, 10), 1.5, 1.5); },                // hand
    [](QPainter &P) { Pen(P, Ink, 2); P.drawLine(QPointF(6, 26), QPointF(20, 12)); P.setBrush(Ink);
                      P.drawEllipse(QRectF(19, 5, 8, 8)); },                                                                   // pipette
    [](QPainter &P) { P.setPen(QPen(Ink, 1.5)); P.setBrush(QColor(240, 160, 170));
                      P.drawPolygon(QPolygonF({QPointF(6, 22), QPointF(16, 12), QPointF(24, 20), QPointF(14, 30)}));
                      P.setBrush(QColor(250, 210, 60)); P.drawPolygon(Star(QPointF(23, 8), 6, 2.5, 4)); },                      // magic eraser
    [](QPainter &P) { Pen(P, Ink, 2); P.drawLine(QPointF(26, 4), QPointF(8, 24)); P.drawLine(QPointF(8, 24), QPointF(5, 28)); }, // pen
    [](QPainter &P) { Lasso(P, true); },                                                                                        // polygonal lasso
    [](QPainter &P) { Pen(P, Ink, 3); P.drawLine(QPointF(5, 27), QPointF(27, 5)); },                                            // line
    [](QPainter &P) { P.setPen(QPen(Ink, 1.5)); P.setBrush(Accent); P.drawPolygon(Star(QPointF(16, 17), 13, 5.5, 5)); },        // shape
    [](QPainter &P) { Pen(P, Ink, 2.5); P.drawLine(QPointF(6, 27), QPointF(20, 13)); P.setPen(QPen(Ink, 1));
                      P.setBrush(QColor(250, 210, 60)); P.drawPolygon(Star(QPointF(23, 9), 7, 3, 4)); },                        // magic lasso
    [](QPainter &P) { Pen(P, Accent, 2.5); QPainterPath S; S.moveTo(16, 16);
                      // Angle and radius grow together into a spiral. The last step, 39, reaches
                      // 15.6 radians (about two and a half turns) at radius 12.5, which stays
                      // inside the box around the centre (16, 16).
                      for (int I = 1; I < 40; ++I) { const double A = I * 0.4, R = I * 0.32; S.lineTo(16 + R * std::cos(A), 16 + R * std::sin(A)); }
                      P.drawPath(S); },                                                                                         // goo
    [](QPainter &P) { P.setPen(QPen(Ink, 1.5, Qt::DashLine)); P.setBrush(Qt::NoBrush); P.drawRect(QRectF(6, 8, 20, 16)); },     // selection
    [](QPainter &P) { Pen(P, Ink, 1.5); for (int I = 0; I < 4; ++I) { P.drawLine(QPointF(6 + I * 6.7, 6), QPointF(6 + I * 6.7, 26));
                      P.drawLine(QPointF(6, 6 + I * 6.7), QPointF(26, 6 + I * 6.7)); } P.fillRect(QRectF(12.7, 12.7, 6.7, 6.7), Accent); }, // grid
    [](QPainter &P) { P.setPen(QPen(Ink, 1.5)); P.setBrush(QColor(200, 200, 210));
                      P.drawPolygon(QPolygonF({QPointF(6, 14), QPointF(16, 6), QPointF(26, 16), QPointF(16, 26)}));
                      P.setBrush(Accent); P.setPen(Qt::NoPen); P.drawEllipse(QRectF(22, 20, 6, 8)); },                          // magic fill
    [](QPainter &P) { P.setPen(QPen(Ink, 1.5)); P.setBrush(Qt::white); P.drawEllipse(QRectF(4, 9, 24, 14));
                      P.setBrush(QColor(210, 30, 40)); P.drawEllipse(QRectF(11, 10, 11, 11)); P.setBrush(Ink); P.drawEllipse(QRectF(14, 13, 5, 5)); }, // red eye
    [](QPainter &P) { Pen(P, Ink, 2.5); P.drawPolyline(QPolygonF({QPointF(9, 3), QPointF(9, 23), QPointF(29, 23)}));
                      P.drawPolyline(QPolygonF({QPointF(3, 9), QPointF(23, 9), QPointF(23, 29)})); },                           // crop
};

// Glyphs change pen, brush and font freely, so the painter's state is saved around them; without
// that, the settings and the scaling would leak into the next cell. Pen widths scale with the box:
// in a 15 x 15 box a line of width 2 comes out at about 0.94.
void DrawIn(QPainter &P, const QRectF &Box, const TGlyph &Glyph)
{
    P.save();
    P.translate(Box.topLeft());
    P.scale(Box.width() / 32.0, Box.height() / 32.0);
    Glyph(P);
    P.restore();
}

void Arrow(QPainter &P, bool Up, const QRectF &R)
{
    // The triangle keeps 3 pixels clear at top and bottom and is 10 wide, so a 12-pixel-high cell
    // holds one 6 high. Pen and brush stay changed afterwards, and the caller sets its own before
    // the next cell.
    const double Cx = R.center().x(), T = R.top() + 3, B = R.bottom() - 3;
    QPolygonF Tri = Up ? QPolygonF({QPointF(Cx, T), QPointF(Cx - 5, B), QPointF(Cx + 5, B)})
                       : QPolygonF({QPointF(Cx, B), QPointF(Cx - 5, T), QPointF(Cx + 5, T)});
    P.setPen(Qt::NoPen);
    P.setBrush(Ink);
    P.drawPolygon(Tri);
}

// The command pictures by image index.
const TGlyph CommandGlyphs[CommandCount] = {
    [](QPainter &P) { Pen(P, Accent, 3); P.drawArc(QRectF(6, 8, 20, 18), 30 * 16, 200 * 16);
                      // QPainter counts arc angles in sixteenths of a degree, anticlockwise from
                      // three o'clock. This arc runs from 30 to 230 degrees.
                      P.drawLine(QPointF(6, 14), QPointF(4, 8)); P.drawLine(QPointF(6, 14), QPointF(12, 13)); },   // undo
    [](QPainter &P) { Pen(P, Accent, 3); P.drawArc(QRectF(6, 8, 20, 18), -50 * 16, 200 * 16);
                      // The mirror image of undo: 30 to 230 degrees reflected left to right is -50
                      // to 150, and each x becomes 32 - x.
                      P.drawLine(QPointF(26, 14), QPointF(28, 8)); P.drawLine(QPointF(26, 14), QPointF(20, 13)); }, // redo
    [](QPainter &P) { Pen(P, Ink, 2); P.drawEllipse(QRectF(5, 20, 8, 8)); P.drawEllipse(QRectF(19, 20, 8, 8));
                      P.drawLine(QPointF(11, 21), QPointF(22, 4)); P.drawLine(QPointF(21, 21), QPointF(10, 4)); },   // cut
    [](QPainter &P) { P.setPen(QPen(Ink, 1.5)); P.setBrush(Qt::white); P.drawRect(QRectF(5, 5, 15, 18)); P.drawRect(QRectF(12, 10, 15, 18)); }, // copy
    [](QPainter &P) { P.setPen(QPen(Ink, 1.5)); P.setBrush(QColor(200, 160, 110)); P.drawRect(QRectF(6, 6, 20, 22));
                      P.setBrush(Qt::white); P.drawRect(QRectF(11, 12, 13, 14)); },                                 // paste
    [](QPainter &P) { for (int I = 0; I < 6; ++I) { P.setPen(Qt::NoPen); P.setBrush(QColor::fromHsv(I * 60, 220, 230));
                      // Each of the six wedges spans 60 degrees and takes its hue from its own
                      // starting angle.
                      P.drawPie(QRectF(4, 4, 24, 24), I * 60 * 16, 60 * 16); } },                                   // hue
    [](QPainter &P) { P.setPen(QPen(Ink, 1.5)); P.setBrush(Qt::white); P.drawEllipse(QRectF(5, 5, 22, 22)); P.setBrush(Ink);
                      // Starting at the top and sweeping 180 degrees anticlockwise fills the left
                      // half.
                      P.drawPie(QRectF(5, 5, 22, 22), 90 * 16, 180 * 16); },                                        // contrast
    [](QPainter &P) { P.setPen(Qt::NoPen); P.setBrush(QColor(220, 40, 40, 200)); P.drawEllipse(QRectF(4, 4, 16, 16));
                      // The discs are partly transparent, so their overlaps show mixed colours.
                      P.setBrush(QColor(40, 180, 60, 200)); P.drawEllipse(QRectF(12, 4, 16, 16));
                      P.setBrush(QColor(40, 80, 220, 200)); P.drawEllipse(QRectF(8, 12, 16, 16)); },                // colour balance (and open)
    [](QPainter &P) { Pen(P, Ink, 2); P.drawLine(QPointF(4, 28), QPointF(28, 28)); P.drawLine(QPointF(4, 28), QPointF(4, 4));
                      Pen(P, Accent, 2.5); QPainterPath C; C.moveTo(4, 28); C.cubicTo(8, 10, 16, 6, 28, 5); P.drawPath(C); }, // gamma (and save)
    [](QPainter &P) { for (int I = 0; I < 4; ++I) P.fillRect(QRectF(4 + I * 6, 6, 6, 20), QColor(60 + I * 55, 60 + I * 55, 60 + I * 55)); }, // desaturate
    [](QPainter &P) { P.fillRect(QRectF(4, 6, 12, 20), Ink); P.fillRect(QRectF(16, 6, 12, 20), QColor(230, 230, 230));
                      P.setPen(QPen(Ink, 1)); P.setBrush(Qt::NoBrush); P.drawRect(QRectF(4, 6, 24, 20)); },         // invert
    [](QPainter &P) { Pen(P, Ink, 2); P.drawRect(QRectF(6, 6, 20, 20)); },                                          // spare
    [](QPainter &P) { P.setPen(QPen(Ink, 1.5)); P.setBrush(QColor(220, 220, 225)); P.drawRect(QRectF(4, 12, 24, 11));
                      P.setBrush(Qt::white); P.drawRect(QRectF(9, 4, 14, 8)); P.drawRect(QRectF(9, 20, 14, 8)); },   // print
    [](QPainter &P) { P.setPen(QPen(Ink, 1.5)); P.setBrush(QColor(220, 220, 225)); P.drawRect(QRectF(4, 12, 24, 11));
                      P.setBrush(Qt::white); P.drawRect(QRectF(9, 4, 14, 8)); P.drawRect(QRectF(9, 20, 14, 8));
                      P.setBrush(Accent); P.setPen(Qt::NoPen); P.drawEllipse(QRectF(22, 14, 4, 4)); },              // print, command bar
    [](QPainter &P) { P.setPen(QPen(Ink, 1.5)); P.setBrush(QColor(230, 230, 230)); P.drawRect(QRectF(6, 4, 14, 24));
                      Pen(P, QColor(200, 40, 40), 2.5); P.drawLine(QPointF(14, 16), QPointF(28, 16));
                      P.drawLine(QPointF(28, 16), QPointF(23, 11)); P.drawLine(QPointF(28, 16), QPointF(23, 21)); }, // exit
};

// Cursors: the kind of glyph drawn beside the pointer, and where its hot spot lies.
struct TCursorKind {
    // Compared with case, so "MagicWand" has to be asked for exactly as written here.
    const char *Name;
    int Glyph;      // tool glyph by image index; -1 none
    char Mark;      // '+', '-', 'x' (intersect) or 0
    bool Cross;     // a cross hair with the hot spot at its centre (else an arrow, hot spot at its tip)
};
// The first entry doubles as the fallback for unknown names in CursorPicture. The glyph numbers
// index ToolGlyphs, so moving a tool picture there changes the cursors here as well.
const TCursorKind Cursors[] = {
    {"PEN", 9, 0, true},           {"BRUSH", 1, 0, true},          {"ERASER", 2, 0, true},
    {"PIPETTE", 7, 0, false},      {"MODIFY", 5, 0, false},        {"EYE", 18, 0, true},
    {"EYELNS", 0, 0, true},        {"HANDFLAT", 6, 0, false},      {"HANDGRAB", 6, 0, false},
    {"HANDPOINT", 6, 0, false},    {"HANDFLATALL", 6, '+', false}, {"HANDGRABALL", 6, '+', false},
    {"ROTATE", 14, 0, false},      {"LASSO", 4, 0, false},         {"LASSOADD", 4, '+', false},
    {"LASSOSUB", 4, '-', false},   {"LASSOINT", 4, 'x', false},    {"POLYLASSO", 10, 0, false},
    {"POLYLASSOADD", 10, '+', false}, {"POLYLASSOSUB", 10, '-', false}, {"POLYLASSOINT", 10, 'x', false},
    {"POLYLASSOFIRST", 10, 0, false}, {"SEL", 15, 0, true},        {"SELADD", 15, '+', true},
    {"SELSUB", 15, '-', true},     {"SELINT", 15, 'x', true},      {"SELMOVE", 5, 0, false},
    {"MagicWand", 13, 0, false},   {"MagicWandADD", 13, '+', false}, {"MagicWandSUB", 13, '-', false},
    {"MagicWandINT", 13, 'x', false}, {"ZOOMIN", 0, '+', false},   {"ZOOMOUT", 0, '-', false},
    {"GOO", 14, 0, true},          {"MAGICERASER", 8, 0, false},   {"MOVE", 5, 0, false},
    {"MOVEDUP", 5, '+', false},    {"MOVESCI", 5, 'x', false},     {"ADDTEXT", 3, '+', false},
    {"SELTEXT", 3, 0, false},      {"GRIDMASKALL", 16, '+', true}, {"GRIDUNMASKALL", 16, '-', true},
    {"NOOPERATION", -1, 'x', true}, {"REDEYE", 18, 0, true},       {"CROP", 19, 0, true},
    {"NHAND", 6, 0, false},        {"NHANDDRAG", 6, 0, false},     {"NHANDPOINT", 6, 0, false},
    {"MAGICFILL", 17, 0, false},
};

// The transformation handles' cursors: arrows drawn around the hot spot at the centre.
enum THandleShape { hsMove, hsPivot, hsResize, hsSkew, hsRotate, hsPivotMark };
struct THandleCursor {
    const char *Name;
    THandleShape Shape;
    // Used by the resize, skew and rotate shapes; move and the two pivot shapes look the same for
    // any value. Because y grows downwards, 90 points down.
    double Angle;   // degrees, clockwise on screen from pointing right
};
const THandleCursor HandleCursors[] = {
    {"HANDLEMOVE", hsMove, 0},     {"HANDLEPIVOT", hsPivot, 0},    {"RESIZENS", hsResize, 90},
    {"RESIZEWE", hsResize, 0},     {"RESIZENWSE", hsResize, 45},   {"RESIZENESW", hsResize, 135},
    {"SKEWVERTICAL", hsSkew, 90},  {"SKEWHORIZONTAL", hsSkew, 0},
    // Rotation, by where the pointer lies around the pivot: right, below right, below, ... above
    // right; the arrow runs along the circle there.
    {"ROTATERIGHT", hsRotate, 0},  {"ROTATEBELOWRIGHT", hsRotate, 45}, {"ROTATEBELOW", hsRotate, 90},
    {"ROTATEBELOWLEFT", hsRotate, 135}, {"ROTATELEFT", hsRotate, 180}, {"ROTATEABOVELEFT", hsRotate, 225},
    {"ROTATEABOVE", hsRotate, 270}, {"ROTATEABOVERIGHT", hsRotate, 315}, {"PIVOTMARK", hsPivotMark, 0},
};

// An arrow head at Tip pointing along Angle (radians).
QPolygonF ArrowHead(QPointF Tip, double Angle, double Size)
{
    // The head is Size long and 1.2 times Size wide at its base. With angle 0 and size 4 the base
    // corners lie at (-4, 2.4) and (-4, -2.4) from the tip.
    const QPointF Back(std::cos(Angle) * Size, std::sin(Angle) * Size);
    const QPointF Side(-std::sin(Angle) * Size * 0.6, std::cos(Angle) * Size * 0.6);
    return QPolygonF({Tip, Tip - Back + Side, Tip - Back - Side});
}

// The path and heads of one handle cursor around the centre C, drawn once wide in white and
// once thin in black so they show on every picture.
void DrawHandleCursor(QPainter &P, const THandleCursor &K, QPointF C)
{
    const double A = qDegreesToRadians(K.Angle);
    // D points along the cursor's direction, and N is D turned a quarter clockwise on screen: for
    // angle 0, D is right and N is down.
    const QPointF D(std::cos(A), std::sin(A)), N(-D.y(), D.x());
    // White has to come first. The black line, 1.5 wide on a white one of 3.5, then leaves a white
    // rim of one pixel on each side.
    for (const auto &[Colour, Width] : {std::pair{QColor(Qt::white), 3.5}, std::pair{QColor(Qt::black), 1.5}}) {
        Pen(P, Colour, Width);
        // Pen has just cleared the brush, and the arrow heads need to be filled.
        P.setBrush(Colour);
        switch (K.Shape) {
        case hsMove:
            for (int Q = 0; Q < 4; ++Q) {
                const double B = Q * M_PI / 2;
                const QPointF Tip = C + QPointF(std::cos(B), std::sin(B)) * 10;
                P.drawLine(C, Tip);
                P.drawPolygon(ArrowHead(Tip, B, 4));
            }
            break;
        case hsPivot:
        case hsPivotMark:
            // Ring and cross stay open; with the brush left on, the white pass would fill the ring
            // and hide the picture behind it.
            P.setBrush(Qt::NoBrush);
            P.drawEllipse(C, 5, 5);
            P.drawLine(C - QPointF(8, 0), C + QPointF(8, 0));
            P.drawLine(C - QPointF(0, 8), C + QPointF(0, 8));
            break;
        case hsResize:
            // The shaft stops 2 short of the tips, inside the heads, which reach from 11 back to
            // 6.5. The sharp points are thus drawn by the heads and not by the round line ends.
            P.drawLine(C - D * 9, C + D * 9);
            P.drawPolygon(ArrowHead(C + D * 11, A, 4.5));
            P.drawPolygon(ArrowHead(C - D * 11, A + M_PI, 4.5));
            break;
        case hsSkew:
            // Two opposite half arrows side by side: one edge slides against the other.
            P.drawLine(C + N * 3 - D * 9, C + N * 3 + D * 7);
            // For angle 0 this arrow lies 3 below the centre and points right. The other is the
            // same arrow turned half round about C, so it lies 3 above and points left.
            P.drawPolygon(ArrowHead(C + N * 3 + D * 10, A, 4));
            P.drawLine(C - N * 3 + D * 9, C - N * 3 - D * 7);
            P.drawPolygon(ArrowHead(C - N * 3 - D * 10, A + M_PI, 4));
            break;
        case hsRotate: {
            // An arc of the circle around the pivot, bulging away from it, with heads at both ends.
            const double Radius = 11, Span = 110;
            // The circle's centre lies one radius behind C, so the middle of the arc passes
            // through the hot spot. With angle 0 and C at (16, 16) it is (5, 16).
            const QPointF Centre = C - D * Radius;
            P.setBrush(Qt::NoBrush);
            // The table's angles run clockwise but drawArc counts anticlockwise, hence the minus
            // sign. Angle 90 starts at -(90 + 55) = -145 degrees and sweeps 110 to -35, centred on
            // straight down.
            P.drawArc(QRectF(Centre - QPointF(Radius, Radius), QSizeF(2 * Radius, 2 * Radius)),
                      int(-(K.Angle + Span / 2) * 16), int(Span * 16));
            P.setBrush(Colour);
            for (const double Sign : {1.0, -1.0}) {
                // Here the angle is clockwise again, matching the cosine and sine below; the two
                // ends lie 55 degrees to either side of the direction.
                const double E = A + Sign * qDegreesToRadians(Span / 2);
                const QPointF End = Centre + QPointF(std::cos(E), std::sin(E)) * Radius;
                // The head points along the tangent, away from the arc, and is pushed 2.5 further
                // that way so that it extends the line instead of covering its end.
                P.drawPolygon(ArrowHead(End + QPointF(-std::sin(E), std::cos(E)) * Sign * 2.5, E + Sign * M_PI / 2, 4));
            }
            break;
        }
        }
    }
}

// The result points into the static table and stays valid. Null means the name is not a handle
// cursor, and CursorPicture goes on to the other table.
const THandleCursor *FindHandleCursor(const QString &Name)
{
    for (const THandleCursor &K : HandleCursors)
        if (Name == QLatin1String(K.Name))
            return &K;
    return nullptr;
}

void DrawMark(QPainter &P, char Mark, QPointF C)
{
    Pen(P, Qt::black, 2);
    // A plus is the minus stroke with an upright added by the next test.
    if (Mark == '+' || Mark == '-')
        P.drawLine(C - QPointF(3, 0), C + QPointF(3, 0));
    if (Mark == '+')
        P.drawLine(C - QPointF(0, 3), C + QPointF(0, 3));
    if (Mark == 'x') {
        P.drawLine(C - QPointF(3, 3), C + QPointF(3, 3));
        P.drawLine(C - QPointF(3, -3), C + QPointF(3, -3));
    }
}

// The shapes of the lists, as polygons in a 100 x 100 box.
struct TShape {
    const char *Caption;
    const char *File;
    // Called afresh for each list written. The points are whole numbers, ready for the metafile's
    // polygon call.
    std::function<QPolygon()> Outline;
};
// Radius 48 around (50, 50) keeps the corners between 2 and 98. Turn is in radians, and 0 puts the
// first corner at the right.
QPolygon Regular(int Sides, double Turn)
{
    QPolygon P;
    for (int I = 0; I < Sides; ++I) {
        const double A = Turn + I * 2 * M_PI / Sides;
        P << QPoint(qRound(50 + 48 * std::cos(A)), qRound(50 + 48 * std::sin(A)));
    }
    return P;
}
// The order here fixes the numbering and thumbnail positions in each list WriteShapeList makes.
// Every outline is a single polygon, so the ellipse is approximated by 64 sides.
const TShape Shapes[] = {
    {"Rectangle", "rectangle.emf", [] { return QPolygon(QRect(2, 2, 96, 96)); }},
    {"Ellipse", "ellipse.emf", [] { return Regular(64, 0); }},
    {"Triangle", "triangle.emf", [] { return QPolygon({QPoint(50, 2), QPoint(98, 98), QPoint(2, 98)}); }},
    {"Diamond", "diamond.emf", [] { return QPolygon({QPoint(50, 2), QPoint(98, 50), QPoint(50, 98), QPoint(2, 50)}); }},
    {"Hexagon", "hexagon.emf", [] { return Regular(6, 0); }},
    {"Star", "star.emf", [] { return Star(QPointF(50, 52), 48, 20, 5).toPolygon(); }},
    {"Arrow", "arrow.emf", [] {
         return QPolygon({QPoint(2, 35), QPoint(60, 35), QPoint(60, 10), QPoint(98, 50), QPoint(60, 90), QPoint(60, 65),
                          QPoint(2, 65)});
     }},
    {"Heart", "heart.emf", [] {
         QPolygon P;
         for (int I = 0; I < 72; ++I) {
             const double T = I * 2 * M_PI / 72;
             // X runs from -16 to 16, so the factor 2.9 spreads the heart from about 4 to 96.
             const double X = 16 * std::pow(std::sin(T), 3);
             const double Y = 13 * std::cos(T) - 5 * std::cos(2 * T) - 2 * std::cos(3 * T) - std::cos(4 * T);
             // Y is subtracted because the curve's y grows upwards. At T = 0 it is 5, which puts
             // the notch at 31.5; at half way it is -17, which puts the bottom tip at 95.
             P << QPoint(qRound(50 + X * 2.9), qRound(46 - Y * 2.9));
         }
         return P;
     }},
};

} // namespace

// The sheet is 900 x 205. Each tool has a column of 45 pixels with its three states at y 0, 45 and
// 90, the scroll buttons fill y 135 to 159, and the disabled tools start at y 160. Those offsets
// are written out again further down, so a change to the cell size has to be carried through all
// of them.
QImage ToolButtonPicture()
{
    constexpr int Cell = 45;
    QImage Picture(20 * Cell, 160 + Cell, QImage::Format_ARGB32);
    Picture.fill(Qt::transparent);
    QPainter P(&Picture);
    P.setRenderHint(QPainter::Antialiasing);
    const QColor Backs[3] = {QColor(246, 248, 251), QColor(222, 238, 250), QColor(180, 210, 235)};
    for (int Tool = 0; Tool < 20; ++Tool)
        for (int State = 0; State < 3; ++State) {
            const QRectF Box(Tool * Cell + 1, State * Cell + 1, Cell - 2, Cell - 2);
            P.setPen(QPen(State == 0 ? QColor(200, 205, 215) : Accent, 1));
            P.setBrush(Backs[State]);
            P.drawRoundedRect(Box, 6, 6);
            // The glyph gets the 31 x 31 area inside the button's margin. In the pressed state it
            // moves one pixel right and down, so the button seems to give way.
            DrawIn(P, Box.adjusted(6, 6, -6, -6).translated(State == 2 ? 1 : 0, State == 2 ? 1 : 0), ToolGlyphs[Tool]);
        }
    // Scroll buttons: three 28 x 13 cells (normal, hover, pressed) for up and for down.
    for (int Down = 0; Down < 2; ++Down)
        for (int State = 0; State < 3; ++State) {
            // The up row starts at y 135 and the down row at 147, ending just above the disabled
            // tools at 160.
            const QRectF R(State * 28, 135 + Down * 12, 28, 12);
            P.setPen(QPen(State == 0 ? QColor(200, 205, 215) : Accent, 1));
            P.setBrush(Backs[State]);
            // The half-pixel inset puts the one-pixel outline on pixel centres, which keeps it
            // sharp under antialiasing.
            P.drawRoundedRect(R.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
            Arrow(P, Down == 0, R);
        }
    // The helper below opens its own painter on the same picture, and an image takes only one
    // active painter at a time.
    P.end();
    // The disabled cells: each tool's normal cell at y 160 and each scroll button's at x 84,
    // in light grey (opaque where the normal cell is: the button lays its cell over black).
    const auto Disabled = [&Picture](const QRect &From, QPoint To) {
        // A separate copy, so the normal cell stays unchanged while its pixels are greyed.
        QImage Cell = Picture.copy(From);
        for (int Y = 0; Y < Cell.height(); ++Y) {
            // The cast fits because ARGB32 stores each pixel as one QRgb, with colours not
            // multiplied by alpha.
            auto *Row = reinterpret_cast<QRgb *>(Cell.scanLine(Y));
            for (int X = 0; X < Cell.width(); ++X) {
                // Squeezes brightness into 180 to 248: black becomes 180 and white 248, so the
                // glyph remains faintly visible.
                const int Grey = 180 + qGray(Row[X]) * 68 / 255;
                Row[X] = qRgba(Grey, Grey, Grey, qAlpha(Row[X]));
            }
        }
        QPainter D(&Picture);
        // Source mode copies colour and alpha as they are instead of blending them with what is
        // there.
        D.setCompositionMode(QPainter::CompositionMode_Source);
        D.drawImage(To, Cell);
    };
    for (int Tool = 0; Tool < 20; ++Tool)
        Disabled(QRect(Tool * Cell, 0, Cell, Cell), QPoint(Tool * Cell, 160));
    // The source is the normal state at x 0, and the target is the fourth cell of the same row.
    for (int Down = 0; Down < 2; ++Down)
        Disabled(QRect(0, 135 + Down * 12, 28, 12), QPoint(3 * 28, 135 + Down * 12));
    return Picture;
}

// State 1 gives the hot strip and 2 the disabled one; any other value gives the normal pictures.
// The variants are computed from the finished normal strip, so the shapes match exactly.
QImage CommandPicture(int State)
{
    QImage Picture(CommandCount * CommandCell, CommandCell, QImage::Format_ARGB32);
    Picture.fill(Qt::transparent);
    QPainter P(&Picture);
    P.setRenderHint(QPainter::Antialiasing);
    // The table is declared with CommandCount entries. Raising the count without adding a glyph
    // leaves an empty function there, and calling it throws std::bad_function_call.
    for (int I = 0; I < CommandCount; ++I)
        DrawIn(P, QRectF(I * CommandCell, 0, CommandCell, CommandCell), CommandGlyphs[I]);
    P.end();
    if (State == 1) {
        // Hot: the pictures a little brighter.
        for (int Y = 0; Y < Picture.height(); ++Y)
            for (int X = 0; X < Picture.width(); ++X) {
                const QColor C = Picture.pixelColor(X, Y);
                // The brightness is multiplied by 1.25, so pure black stays black and the dark ink
                // changes only slightly. Alpha is kept.
                Picture.setPixelColor(X, Y, C.lighter(125));
            }
    } else if (State == 2) {
        // Disabled: light grey of the same shape.
        for (int Y = 0; Y < Picture.height(); ++Y)
            for (int X = 0; X < Picture.width(); ++X) {
                const QColor C = Picture.pixelColor(X, Y);
                // Greys end up between 170 and 233 (170 + 255 / 4). Keeping the alpha preserves
                // the soft edges and the transparent ground.
                const int Grey = 170 + qGray(C.rgb()) / 4;
                Picture.setPixelColor(X, Y, QColor(Grey, Grey, Grey, C.alpha()));
            }
    }
    return Picture;
}

// Two 16 x 16 cells side by side, with coordinates given for the whole strip: the cross from x 20
// to 29 sits in the second cell.
QImage LayerPicture()
{
    QImage Picture(32, 16, QImage::Format_ARGB32);
    Picture.fill(Qt::transparent);
    QPainter P(&Picture);
    P.setRenderHint(QPainter::Antialiasing);
    // Duplicate: two sheets, one over the other.
    P.setPen(QPen(Ink, 1));
    P.setBrush(Qt::white);
    P.drawRect(QRectF(1.5, 1.5, 9, 9));
    // The front sheet is filled, so it hides the corner of the one behind.
    P.setBrush(QColor(222, 238, 250));
    P.drawRect(QRectF(5.5, 5.5, 9, 9));
    // Delete: a cross.
    P.setPen(QPen(QColor(200, 40, 40), 2.5, Qt::SolidLine, Qt::RoundCap));
    P.drawLine(QPointF(20, 3), QPointF(29, 12));
    P.drawLine(QPointF(29, 3), QPointF(20, 12));
    return Picture;
}

// Lists the ordinary cursors first and the handle cursors after them, each name exactly as
// CursorPicture compares it.
QStringList CursorNames()
{
    QStringList Names;
    for (const TCursorKind &K : Cursors)
        Names << QLatin1String(K.Name);
    for (const THandleCursor &K : HandleCursors)
        Names << QLatin1String(K.Name);
    return Names;
}

// The hot spot travels with the image as the text entries HotSpotX and HotSpotY. Handle cursors
// are looked up first, so a name present in both tables would get the handle's picture.
QImage CursorPicture(const QString &Name)
{
    QImage Picture(32, 32, QImage::Format_ARGB32);
    Picture.fill(Qt::transparent);
    if (const THandleCursor *Handle = FindHandleCursor(Name)) {
        // The pivot mark is an icon the frame draws 8 pixels up and left of the pivot.
        const QPointF C = Handle->Shape == hsPivotMark ? QPointF(8, 8) : QPointF(16, 16);
        {
            // The inner block ends the painter before the text entries are set on the picture.
            QPainter P(&Picture);
            P.setRenderHint(QPainter::Antialiasing);
            DrawHandleCursor(P, *Handle, C);
        }
        Picture.setText(QStringLiteral("HotSpotX"), QString::number(int(C.x())));
        Picture.setText(QStringLiteral("HotSpotY"), QString::number(int(C.y())));
        return Picture;
    }
    // An unknown name raises no error and yields the first cursor. The loop runs to the end, so of
    // two equal names the later one would win.
    const TCursorKind *Kind = &Cursors[0];
    for (const TCursorKind &K : Cursors)
        if (Name == QLatin1String(K.Name))
            Kind = &K;
    QPainter P(&Picture);
    P.setRenderHint(QPainter::Antialiasing);
    QPoint Hot(0, 0);
    if (Kind->Cross) {
        // A cross hair, white under black so it shows on every picture.
        Hot = QPoint(10, 10);
        // The wide white stroke under the thin black one leaves a one-pixel light rim on both
        // sides.
        for (const auto &[C, W] : {std::pair{QColor(Qt::white), 3.0}, std::pair{QColor(Qt::black), 1.0}}) {
            P.setPen(QPen(C, W));
            P.drawLine(QPointF(10, 2), QPointF(10, 18));
            P.drawLine(QPointF(2, 10), QPointF(18, 10));
        }
    } else {
        // The arrow's corner is at (1, 1) and not at the picture's edge, which leaves room for its
        // white outline; the hot spot stays at (0, 0).
        const QPolygonF Tip({QPointF(1, 1), QPointF(1, 15), QPointF(5, 11), QPointF(8, 17), QPointF(10, 16),
                             QPointF(7, 10), QPointF(12, 10)});
        P.setPen(QPen(Qt::white, 1));
        P.setBrush(Qt::black);
        P.drawPolygon(Tip);
    }
    if (Kind->Glyph >= 0) {
        // A nearly opaque white plate behind the glyph keeps it readable over dark pictures. The
        // glyph's 15 x 15 box sits one pixel inside it.
        P.setBrush(QColor(255, 255, 255, 200));
        P.setPen(Qt::NoPen);
        P.drawRoundedRect(QRectF(14, 14, 17, 17), 3, 3);
        DrawIn(P, QRectF(15, 15, 15, 15), ToolGlyphs[Kind->Glyph]);
    }
    // Beside a glyph the mark goes to the lower left, clear of the plate that begins at x 14.
    // Without a glyph it sits on the centre of the cross hair.
    if (Kind->Mark)
        DrawMark(P, Kind->Mark, Kind->Glyph >= 0 ? QPointF(8, 25) : QPointF(10, 10));
    P.end();
    Picture.setText(QStringLiteral("HotSpotX"), QString::number(Hot.x()));
    Picture.setText(QStringLiteral("HotSpotY"), QString::number(Hot.y()));
    return Picture;
}

// Both kinds of list use the same metafile names, so each needs its own folder; otherwise the
// second would overwrite the first one's shapes. Folder must end with a slash. A false result can
// leave files already written behind.
bool WriteShapeList(const QString &Folder, const QString &List, bool Geometric)
{
    const int Count = int(std::size(Shapes));
    QImage Sheet(Count * 26, 26, QImage::Format_RGB888);
    Sheet.fill(Qt::white);
    QPainter P(&Sheet);
    P.setRenderHint(QPainter::Antialiasing);
    QByteArray Lines = "; " + List.toUtf8() + ".shp: one sheet of 26 x 26 thumbnails, one metafile per shape\n[" +
                       List.toUtf8() + "]\nFileName=" + List.toUtf8() + ".bmp\n";
    for (int I = 0; I < Count; ++I) {
        const TShape &S = Shapes[I];
        // One outline feeds both the metafile and the thumbnail, so the two cannot drift apart.
        const QPolygon Outline = S.Outline();
        // The metafile: only the area it paints counts. The geometric tool takes what is darker
        // than white, the selection what is not black, so each list is filled for its reader.
        TEmfWriter Writer(100, 100);
        TDc &Dc = Writer.Dc();
        const TColorRef Fill = Geometric ? 0x000000 : 0xFFFFFF;
        // The pen has the brush's colour, so the polygon's edge counts as painted area too.
        Dc.SelectPen(TPen(psSolid, 0, Fill));
        Dc.SelectBrush(TBrush(Fill));
        Dc.Polygon(Outline);
        // The metafile is finished only after all drawing on its device context is done.
        if (!Writer.Finish().SaveToFile(Folder + QLatin1String(S.File)))
            return false;
        // The thumbnail.
        P.save();
        // The 100-unit box shrinks to 22 pixels and starts 2 pixels into its cell. Shape 1
        // therefore covers x 28.4 to 49.6 of its cell from 26 to 52.
        P.translate(I * 26 + 2, 2);
        P.scale(22 / 100.0, 22 / 100.0);
        P.setPen(Qt::NoPen);
        // The thumbnail has its own colours, because the selection list's white fill would vanish
        // on the white sheet.
        P.setBrush(Geometric ? Accent : QColor(90, 90, 100));
        P.drawPolygon(Outline);
        P.restore();
        // Numbers count from 1 while positions count from 0: the ellipse gives
        // "2=26;0;Ellipse;ellipse.emf;".
        Lines += QByteArray::number(I + 1) + '=' + QByteArray::number(I * 26) + ";0;" + S.Caption + ';' + S.File + ";\n";
    }
    P.end();
    if (!Sheet.save(Folder + List + QStringLiteral(".bmp"), "BMP"))
        return false;
    QFile Out(Folder + List + QStringLiteral(".shp"));
    // The index is written last, after every file it names has been saved, and a short write
    // counts as failure.
    return Out.open(QIODevice::WriteOnly | QIODevice::Truncate) && Out.write(Lines) == Lines.size();
}
