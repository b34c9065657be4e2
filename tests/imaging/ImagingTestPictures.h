#pragma once
// Test pictures that every depth can hold exactly, and pixel comparison.
#include "platform/imaging/BitmapDepth.h"
#include "platform/imaging/LBitmap.h"

#include <QImage>
#include <QString>
#include <cstdlib>

// A picture of distinct colours per depth: 1 bit black and white, 4 bits the 16 standard
// colours, 8 bits 256 palette colours, 16 bits 5-5-5 colours, 24 and 32 bits anything
// (32 bits with alpha 0 and 255 in stripes, or graded when gradedAlpha).
inline LBitmap MakeTestBitmap(int width, int height, int bits, bool gradedAlpha = false)
{
    LBitmap b;
    LCreateBitmap(b, width, height, bits);
    if (bits == 8)
        for (int i = 0; i < 256; ++i)
            b.Palette[i] = qRgb((i * 37) & 255, (i * 91) & 255, (255 - i));
    for (int y = 0; y < height; ++y) {
        uchar *row = b.Row(y);
        for (int x = 0; x < width; ++x) {
            const int v = (x * 7 + y * 13 + (x * y) % 5) & 255;
            switch (bits) {
            case 1:
                if (((x / 3) + (y / 2)) & 1)
                    row[x >> 3] |= uchar(0x80 >> (x & 7));
                break;
            case 4:
                row[x >> 1] |= uchar((x & 1) ? (v & 15) : (v & 15) << 4);
                break;
            case 8:
                row[x] = uchar(v);
                break;
            case 16: {
                const int c = (v >> 3) << 10 | (((x * 5) & 255) >> 3) << 5 | (((y * 9) & 255) >> 3);
                row[2 * x] = uchar(c);
                row[2 * x + 1] = uchar(c >> 8);
                break;
            }
            case 24:
                row[3 * x] = uchar(v);
                row[3 * x + 1] = uchar(x * 5);
                row[3 * x + 2] = uchar(y * 9);
                break;
            case 32:
                row[4 * x] = uchar(v);
                row[4 * x + 1] = uchar(x * 5);
                row[4 * x + 2] = uchar(y * 9);
                row[4 * x + 3] = gradedAlpha ? uchar(x * 11 + y) : (((x / 4) & 1) ? 255 : 0);
                break;
            }
        }
    }
    return b;
}

// Largest channel difference over all pixels; -1 when the sizes differ. Colours of pixels
// whose alpha is 0 in both are not compared when ignoreClearColour.
inline int MaxPixelDifference(const LBitmap &a, const LBitmap &b, bool compareAlpha, bool ignoreClearColour = false)
{
    if (a.Width != b.Width || a.Height != b.Height)
        return -1;
    int worst = 0;
    for (int y = 0; y < a.Height; ++y)
        for (int x = 0; x < a.Width; ++x) {
            const QRgb p = LPixelColor(a, x, y), q = LPixelColor(b, x, y);
            if (ignoreClearColour && qAlpha(p) == 0 && qAlpha(q) == 0)
                continue;
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            if (compareAlpha)
                worst = std::max(worst, std::abs(qAlpha(p) - qAlpha(q)));
        }
    return worst;
}

// A binary PPM (P6) of a 24-bit bitmap, as the independent encoders read it.
inline QByteArray ToPpm(const LBitmap &b)
{
    QByteArray out = QStringLiteral("P6\n%1 %2\n255\n").arg(b.Width).arg(b.Height).toLatin1();
    for (int y = 0; y < b.Height; ++y)
        for (int x = 0; x < b.Width; ++x) {
            const QRgb c = LPixelColor(b, x, y);
            out.append(char(qRed(c)));
            out.append(char(qGreen(c)));
            out.append(char(qBlue(c)));
        }
    return out;
}

// Reads a binary PPM or PGM (8-bit samples) into a 24-bit bitmap.
inline bool FromPnm(const QByteArray &data, LBitmap &b)
{
    int pos = 0;
    auto token = [&]() {
        while (pos < data.size() && (isspace(uchar(data[pos])) || data[pos] == '#')) {
            if (data[pos] == '#')
                while (pos < data.size() && data[pos] != '\n')
                    ++pos;
            else
                ++pos;
        }
        const int start = pos;
        while (pos < data.size() && !isspace(uchar(data[pos])))
            ++pos;
        return data.mid(start, pos - start);
    };
    const QByteArray magic = token();
    const int w = token().toInt(), h = token().toInt(), max = token().toInt();
    ++pos;
    const bool grey = magic == "P5";
    if ((magic != "P6" && !grey) || max != 255 || LCreateBitmap(b, w, h, 24) != LSuccess)
        return false;
    const int n = grey ? 1 : 3;
    if (data.size() - pos < qsizetype(w) * h * n)
        return false;
    const uchar *p = reinterpret_cast<const uchar *>(data.constData()) + pos;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += n) {
            uchar *q = b.Row(y) + 3 * x;
            q[0] = p[grey ? 0 : 2];
            q[1] = p[grey ? 0 : 1];
            q[2] = p[0];
        }
    return true;
}
