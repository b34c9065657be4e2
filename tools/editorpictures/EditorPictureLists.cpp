/*
 * Paints small textures, colour ramps and frame masks in code and writes them out as picture
 * lists. The painters in the unnamed namespace each return one finished image, and the three list
 * functions pair those images with a caption and a file name. WritePictureList then saves every
 * image, draws its thumbnail into a shared sheet and records its place in a text index. The order
 * of the entries matters, because it decides both the index number and the thumbnail's position.
 * Nothing is kept between calls, and the random grain starts from a fixed seed each time.
 */
#include "tools/editorpictures/EditorPictureLists.h"

#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <random>

namespace {

constexpr int TextureSize = 128;
constexpr int FrameSize = 256;

QImage Blank(int W, int H, const QColor &Fill)
{
    QImage Picture(W, H, QImage::Format_RGB888);
    Picture.fill(Fill);
    return Picture;
}

// Adds grain of the given strength to every pixel, the same on every build (fixed seed).
void Grain(QImage &Picture, int Strength, unsigned Seed)
{
    std::minstd_rand Random(Seed);
    std::uniform_int_distribution<int> Offset(-Strength, Strength);
    for (int Y = 0; Y < Picture.height(); ++Y) {
        uchar *Row = Picture.scanLine(Y);
        // X counts bytes, three to a pixel in RGB888. Going through scanLine for each row skips
        // the padding at the row ends.
        for (int X = 0; X < Picture.width() * 3; X += 3) {
            // One offset serves all three channels, so the grain changes brightness and hardly the
            // hue. Clamping stops wrap-around: 250 + 8 becomes 255, where a plain cast to uchar
            // would give 2.
            const int D = Offset(Random);
            for (int C = 0; C < 3; ++C)
                Row[X + C] = uchar(std::clamp(Row[X + C] + D, 0, 255));
        }
    }
}

QImage Canvas()
{
    QImage Picture = Blank(TextureSize, TextureSize, QColor(226, 218, 200));
    QPainter P(&Picture);
    for (int I = 0; I < TextureSize; I += 3) {
        P.setPen(QColor(206, 197, 178));
        P.drawLine(I, 0, I, TextureSize);
        P.setPen(QColor(214, 206, 188));
        P.drawLine(0, I + 1, TextureSize, I + 1);
    }
    // The painter is closed before Grain writes to the pixel rows directly.
    P.end();
    Grain(Picture, 8, 11);
    return Picture;
}

QImage Bricks()
{
    QImage Picture = Blank(TextureSize, TextureSize, QColor(200, 196, 188));   // the mortar
    QPainter P(&Picture);
    P.setPen(Qt::NoPen);
    const int W = 32, H = 16;
    // Odd rows start half a brick to the left: in row 1, X begins at -32 / 2 = -16 and the painter
    // clips the outside half. With 8 rows of 16 and 4 bricks of 32 to a row, the brick pattern
    // meets itself when the texture is tiled.
    for (int Row = 0; Row < TextureSize / H; ++Row)
        for (int X = (Row % 2) * -W / 2; X < TextureSize; X += W) {
            // The remainders vary the colour from brick to brick. They keep the sign of a negative
            // X: row 1 at -16 gives 160 - 9 = 151 red and 70 - 4 = 66 green, still a valid colour.
            P.setBrush(QColor(160 + (Row * 7 + X) % 30, 70 + (X / 4) % 20, 50));
            // Leaving one pixel free on each side makes joints two pixels wide between
            // neighbouring bricks.
            P.drawRect(X + 1, Row * H + 1, W - 2, H - 2);
        }
    P.end();
    Grain(Picture, 12, 23);
    return Picture;
}

QImage Paper()
{
    QImage Picture = Blank(TextureSize, TextureSize, QColor(240, 236, 226));
    Grain(Picture, 14, 37);
    return Picture;
}

QImage Wood()
{
    QImage Picture(TextureSize, TextureSize, QImage::Format_RGB888);
    for (int Y = 0; Y < TextureSize; ++Y)
        for (int X = 0; X < TextureSize; ++X) {
            // Rings around a point left of the picture, bent a little by the row.
            const double R = std::hypot(X + 160.0, (Y - 64.0) * 3.0) + 4 * std::sin(Y / 9.0);
            // Ring swings between 0 and 1, once in about 15.7 units of R (2.5 times 2 pi). That
            // keeps red within 150 to 200, green within 100 to 135 and blue within 55 to 75, so no
            // clamping is needed.
            const double Ring = 0.5 + 0.5 * std::sin(R / 2.5);
            Picture.setPixelColor(X, Y, QColor(int(150 + 50 * Ring), int(100 + 35 * Ring), int(55 + 20 * Ring)));
        }
    Grain(Picture, 6, 41);
    return Picture;
}

QImage Linen()
{
    QImage Picture = Blank(TextureSize, TextureSize, QColor(210, 214, 220));
    QPainter P(&Picture);
    for (int I = 0; I < TextureSize; I += 2) {
        // The thread colour is translucent, so pixels where two threads cross are tinted twice and
        // come out darker than the threads alone.
        P.setPen(QColor(190, 195, 205, 160));
        P.drawLine(I, 0, I, TextureSize);
        P.drawLine(0, I, TextureSize, I);
    }
    P.end();
    Grain(Picture, 10, 53);
    return Picture;
}

QImage Gradient(const QVector<QPair<double, QColor>> &Stops)
{
    QImage Picture(256, 8, QImage::Format_RGB888);
    QPainter P(&Picture);
    // The ramp ends at 255 and not at the width 256, so that the stop at 1 falls on the last
    // column.
    QLinearGradient G(0, 0, 255, 0);
    for (const auto &[At, Colour] : Stops)
        G.setColorAt(At, Colour);
    P.fillRect(Picture.rect(), G);
    return Picture;
}

// A frame: white inside the shape, black outside, with a soft edge of the given width.
QImage Frame(const QPainterPath &Shape, double Soft)
{
    QImage Picture = Blank(FrameSize, FrameSize, Qt::black);
    QPainter P(&Picture);
    P.setRenderHint(QPainter::Antialiasing);
    P.setPen(Qt::NoPen);
    const int Steps = 12;
    // The order must run from large and dark to small and light, or the big copies would hide the
    // small ones. For Soft 40, step 6 has inset 20, scale 216 / 256 = 0.84 and grey 127; step 12
    // has inset 40, scale 0.69 and white.
    for (int I = 0; I <= Steps; ++I) {
        // Nested copies, each smaller and lighter than the one under it: a soft edge.
        const double Inset = Soft * double(I) / Steps;
        const double Scale = (FrameSize - 2 * Inset) / FrameSize;
        P.save();
        // Moving the centre to the origin before scaling makes the copies shrink towards the
        // middle instead of the top left corner.
        P.translate(FrameSize / 2.0, FrameSize / 2.0);
        P.scale(Scale, Scale);
        P.translate(-FrameSize / 2.0, -FrameSize / 2.0);
        const int Grey = 255 * I / Steps;
        P.setBrush(QColor(Grey, Grey, Grey));
        P.drawPath(Shape);
        P.restore();
    }
    return Picture;
}

QPainterPath Ellipse(double Margin)
{
    QPainterPath Path;
    Path.addEllipse(QRectF(Margin, Margin, FrameSize - 2 * Margin, FrameSize - 2 * Margin));
    return Path;
}

QPainterPath RoundedBox(double Margin, double Radius)
{
    QPainterPath Path;
    Path.addRoundedRect(QRectF(Margin, Margin, FrameSize - 2 * Margin, FrameSize - 2 * Margin), Radius, Radius);
    return Path;
}

QPainterPath Heart()
{
    QPainterPath Path;
    const double S = FrameSize;
    // The outline starts at the bottom tip, climbs the left side to the notch at (0.5, 0.28) and
    // returns down the right with the control points mirrored about 0.5.
    Path.moveTo(S * 0.5, S * 0.9);
    Path.cubicTo(S * 0.05, S * 0.6, S * 0.0, S * 0.2, S * 0.3, S * 0.12);
    Path.cubicTo(S * 0.42, S * 0.1, S * 0.5, S * 0.2, S * 0.5, S * 0.28);
    Path.cubicTo(S * 0.5, S * 0.2, S * 0.58, S * 0.1, S * 0.7, S * 0.12);
    Path.cubicTo(S * 1.0, S * 0.2, S * 0.95, S * 0.6, S * 0.5, S * 0.9);
    return Path;
}

QPainterPath StarShape()
{
    QPainterPath Path;
    for (int I = 0; I < 10; ++I) {
        // Even corners are the points and odd ones the notches. The angle starts at -90 degrees,
        // which is straight up because y grows downwards.
        const double R = I % 2 ? FrameSize * 0.2 : FrameSize * 0.46;
        const double A = -M_PI / 2 + I * M_PI / 5;
        const QPointF Point(FrameSize / 2.0 + R * std::cos(A), FrameSize / 2.0 + R * std::sin(A));
        I == 0 ? Path.moveTo(Point) : Path.lineTo(Point);
    }
    Path.closeSubpath();
    return Path;
}

} // namespace

QVector<TListPicture> UnderlayTextures()
{
    return {{QStringLiteral("Canvas"), QStringLiteral("canvas.bmp"), Canvas()},
            {QStringLiteral("Bricks"), QStringLiteral("bricks.bmp"), Bricks()},
            {QStringLiteral("Paper"), QStringLiteral("paper.bmp"), Paper()},
            {QStringLiteral("Wood"), QStringLiteral("wood.bmp"), Wood()},
            {QStringLiteral("Linen"), QStringLiteral("linen.bmp"), Linen()}};
}

QVector<TListPicture> GradientMaps()
{
    return {{QStringLiteral("Black to White"), QStringLiteral("blackwhite.bmp"), Gradient({{0, Qt::black}, {1, Qt::white}})},
            {QStringLiteral("Sepia"), QStringLiteral("sepia.bmp"),
             Gradient({{0, QColor(20, 10, 0)}, {0.5, QColor(150, 105, 60)}, {1, QColor(255, 245, 225)}})},
            {QStringLiteral("Blue to Yellow"), QStringLiteral("blueyellow.bmp"), Gradient({{0, QColor(0, 30, 140)}, {1, QColor(255, 230, 40)}})},
            {QStringLiteral("Sunset"), QStringLiteral("sunset.bmp"),
             Gradient({{0, QColor(40, 0, 70)}, {0.45, QColor(220, 50, 40)}, {0.8, QColor(255, 170, 40)}, {1, QColor(255, 250, 200)}})},
            {QStringLiteral("Copper"), QStringLiteral("copper.bmp"),
             Gradient({{0, QColor(30, 10, 0)}, {0.6, QColor(200, 110, 60)}, {1, QColor(255, 215, 180)}})},
            {QStringLiteral("Spectrum"), QStringLiteral("spectrum.bmp"),
             Gradient({{0, Qt::red}, {0.2, Qt::yellow}, {0.4, Qt::green}, {0.6, Qt::cyan}, {0.8, Qt::blue}, {1, Qt::magenta}})}};
}

QVector<TListPicture> FrameMasks()
{
    return {{QStringLiteral("Oval"), QStringLiteral("oval.bmp"), Frame(Ellipse(8), 0)},
            {QStringLiteral("Soft Oval"), QStringLiteral("softoval.bmp"), Frame(Ellipse(8), 40)},
            {QStringLiteral("Rounded Box"), QStringLiteral("roundedbox.bmp"), Frame(RoundedBox(12, 36), 0)},
            {QStringLiteral("Soft Box"), QStringLiteral("softbox.bmp"), Frame(RoundedBox(4, 8), 36)},
            {QStringLiteral("Heart"), QStringLiteral("heart.bmp"), Frame(Heart(), 0)},
            {QStringLiteral("Star"), QStringLiteral("star.bmp"), Frame(StarShape(), 0)}};
}

// Folder is put directly in front of the file names, so it has to end with a slash. An empty list
// gives false, because a sheet of width 0 is a null image and cannot be saved.
bool WritePictureList(const QString &Folder, const QString &List, const QVector<TListPicture> &Entries)
{
    QImage Sheet(int(Entries.size()) * 26, 26, QImage::Format_RGB888);
    Sheet.fill(Qt::white);
    QPainter P(&Sheet);
    P.setRenderHint(QPainter::SmoothPixmapTransform);
    QByteArray Lines = "; " + List.toUtf8() + ".shp: one sheet of 26 x 26 thumbnails, one picture per entry\n[" +
                       List.toUtf8() + "]\nFileName=" + List.toUtf8() + ".bmp\n";
    for (int I = 0; I < Entries.size(); ++I) {
        const TListPicture &E = Entries[I];
        // The pictures come first and the index last, so a picture that fails to save leaves the
        // .shp file as it was.
        if (!E.Picture.convertToFormat(QImage::Format_RGB888).save(Folder + E.File, "BMP"))
            return false;
        // The 24 x 24 target leaves a white pixel around each thumbnail and ignores the
        // proportions: a 256 x 8 gradient becomes a square.
        P.drawImage(QRect(I * 26 + 1, 1, 24, 24), E.Picture);
        // Each line holds a number counted from 1, the thumbnail's x and y in the sheet, the
        // caption and the file. The third texture gives "3=52;0;Paper;paper.bmp;".
        Lines += QByteArray::number(I + 1) + '=' + QByteArray::number(I * 26) + ";0;" + E.Caption.toUtf8() + ';' +
                 E.File.toUtf8() + ";\n";
    }
    P.end();
    if (!Sheet.save(Folder + List + QStringLiteral(".bmp"), "BMP"))
        return false;
    QFile Out(Folder + List + QStringLiteral(".shp"));
    return Out.open(QIODevice::WriteOnly | QIODevice::Truncate) && Out.write(Lines) == Lines.size();
}
