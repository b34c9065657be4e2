#pragma once
// The program's own interface pictures, drawn in code: the button strips of the skin, the bar
// background, the logo strip of the main window, the about-box logo, the splash and the frames
// of the start-up clip. Every picture is the same on each run of the same build.
#include <QColor>
#include <QImage>
#include <QStringList>

// The look a strip is drawn for.
enum class TStripState { Normal, Hot, Disabled };

// Names of the glyphs of the big button bar and of the tool bars, in cell order.
QStringList BigBarGlyphs();
QStringList ToolBarGlyphs();

// A strip of square cells as the skin loader reads it: 24-bit, the cells side by side, the
// bottom-left pixel's colour marking what is left out (the key colour).
QImage ButtonStrip(const QStringList &glyphs, int side, TStripState state);
// The key colour of every strip.
QColor StripKeyColor();
// Background of the big button bar (tiled by the bar).
QImage BarBackground(int height);
// The main window's logo: three cells of 143 x 46 (normal, under the pointer, pressed) with
// alpha, so that only the drawn shape reacts to the mouse.
QImage LogoPanelStrip();
// The about box's picture (no wider than 350, so the product name stays below it).
QImage AboutLogo();
// The splash picture shown at start.
QImage SplashPicture();
// Frame number index of count of the start-up clip, 640 x 480.
QImage VideoFrame(int index, int count);
