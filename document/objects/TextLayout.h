#pragma once
// The arithmetic of the text layouts, apart from any drawing: text heights, the baseline of a
// piece of text between two points, the cut of a text at a line's length, the spacing of
// characters along an outline and the wrapping of lines inside a rectangle.
#include <QString>
#include <QStringList>

#include <functional>

// Height in design pixels at zoom 1 of a text of the given size in points.
int TextHeightPixels(int points);
// Point size of the measuring canvas (96 dpi) that gives widths in design pixels at zoom 1.
int MeasuringPointSize(int points, double designScale);

// Where a piece of text starts that stands on the baseline from (x1, y1) towards (x2, y2),
// one distance c to the baseline's upper side, and the escapement that turns it along.
struct TTextBaseline {
    int Escapement = 0;   // tenths of a degree
    int X = 0, Y = 0;     // top-left of the text cell
};
TTextBaseline MakeTextBaseline(double x1, double y1, double x2, double y2, double c);

// Index (0-180) of the rotated font in steps of 2 degrees that stands for an escapement.
int RotatedFontIndex(int escapement);

// Extra spacing between the characters along an outline, by the design scale.
double OutlineCharacterSpacing(double designScale);

// Width in whole pixels of one piece of text.
using TTextWidth = std::function<int(const QString &)>;

// The text up to and including the first character at which the sum of the character widths
// reaches the length (the whole text when the sum stays below it).
QString CutTextToLength(const QString &text, int length, const TTextWidth &width);

// The lines of a rectangle text: split at CR (LF dropped), each trimmed, the part after the last
// CR only when the text does not end with CR; then wrapped at blanks to the width.
QStringList SplitTextLines(const QString &text);
QStringList WrapTextLines(QStringList lines, int width, const TTextWidth &charWidth);
