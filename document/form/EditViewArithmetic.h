#pragma once
// The arithmetic of the editor's view: the zoom steps and the zoom box, fitting the page or the
// frame into the edit window, the arrangement of one or two edit windows, the layout of an edit
// window (rulers, scroll bars, drawing area, margins around the frame, scroll ranges), the
// scroll offsets, and where the ruler ticks and grid lines stand in each display unit. Plain
// numbers in, plain numbers out: the windows only apply them.
//
// Scroll bar positions and ranges are millimetres of the design; everything else is screen
// pixels unless it says design pixels.
#include <QRect>
#include <QString>

#include <vector>

constexpr double MinEditZoom = 0.1;
constexpr double MaxEditZoom = 4.0;
constexpr int EditRulerSize = 25;

// Display units of the rulers, the grid and the pointer position.
enum TViewUnit : int { vuMillimeters = 0, vuInches = 1, vuPixels = 2 };

// ---- zoom ----
double ZoomedIn(double zoom);
double ZoomedOut(double zoom);
// The zoom that a text typed into a zoom box gives: digits and "%" only, 10 to 400 percent;
// anything else keeps the current zoom.
double ZoomFromBoxText(const QString &text, double current);
// What the zoom box shows after it applied a text (rounded), and after a zoom step (truncated).
QString ZoomBoxText(double zoom);
QString ZoomStepText(double zoom);

// The window room that fitting works in.
struct TFitRoom {
    int ClientWidth = 0, ClientHeight = 0;
    int VRulerWidth = 0, HRulerHeight = 0;
    int VBarWidth = 0, HBarHeight = 0;
};
// Placing mode: the zoom at which the whole page fits.
double FitPageZoom(double pageWidthMm, double pageHeightMm, const TFitRoom &room);
// Edit mode: the zoom in percent at which the frame (design pixels) fits; 0 when the frame has
// no size (nothing to fit).
int FitFramePercent(int frameWidth, int frameHeight, const TFitRoom &room);

// ---- arrangement of the edit windows inside the main window's client area ----
struct TEditWindowsArrangement {
    QRect First;
    QRect Second;   // empty when there is no second window
};
TEditWindowsArrangement ArrangeEditWindows(int clientWidth, int clientHeight, int top, bool twoWindows,
                                           bool horizontalSplit);

// ---- layout of one edit window ----
struct TEditViewInput {
    int ClientWidth = 0, ClientHeight = 0;
    int RulerSize = EditRulerSize;   // 0 while the rulers are hidden
    int VBarWidth = 16, HBarHeight = 16;
    bool Placing = false;
    double Zoom = 1.0;
    int FrameWidth = 0, FrameHeight = 0;   // design pixels of the frame (edit mode)
    int PageWidthZ = 0, PageHeightZ = 0;   // the page at the zoom, screen pixels
    bool TwoSided = false;
    int SideView = 0;
    bool SecondWindow = false;
    // The horizontal bar as it was: visible, maximum and position; the vertical position.
    bool HBarWasVisible = false;
    int OldHMax = 0, HPos = 0, VPos = 0;
};

struct TEditViewLayout {
    int DrawLeft = 0, DrawTop = 0, AreaWidth = 0, AreaHeight = 0;
    int LeftMargin = 0, TopMargin = 0;   // design pixels, edit mode
    int ContentWidth = 0, ContentHeight = 0;
    bool HBarVisible = false, VBarVisible = false;
    int HMax = 0, HPos = 0, HPage = 0;
    int VMax = 0, VPos = 0, VPage = 0;
    QRect VRuler, HRuler, HBar, VBar;
};
TEditViewLayout LayoutEditView(const TEditViewInput &in);

// The scroll offsets (0 or negative) of a scroll position.
int HorizontalScrollOffset(const TEditViewInput &in, const TEditViewLayout &layout, int position);
int VerticalScrollOffset(const TEditViewInput &in, const TEditViewLayout &layout, int position);
// The frame's rectangle on the screen (edit mode); right and bottom are the last pixels' edges.
QRect FrameScreenRect(const TEditViewLayout &layout, int scrollX, int scrollY, double zoom, int frameWidth,
                      int frameHeight, int pageWidthZ, bool secondSide);

// ---- rulers and grid ----
struct TRulerTick {
    int Position = 0;   // along the ruler
    int Length = 0;     // 5, 8 or 11 pixels
    QString Label;      // empty when the tick has none
};
// The ticks of a ruler of that length whose design origin stands at originPx.
std::vector<TRulerTick> RulerTicks(int unit, double zoom, int originPx, int length);
// The grid lines between from and to (inclusive) with the design origin at originPx.
std::vector<int> GridLines(int unit, double zoom, int originPx, int from, int to);
// The grid step of each unit at a zoom: millimetres, design pixels, inches.
int GridStepMm(double zoom);
int GridStepPx(double zoom);
double GridStepInches(double zoom);

// The pointer position display in a unit: the two texts.
std::pair<QString, QString> PointerPositionTexts(int unit, double zoom, int dx, int dy);
