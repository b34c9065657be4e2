#pragma once
// The arithmetic of the sheet layout in placing mode: where a placement lies on the sheet and
// on the screen, which placement a point hits, which ones a band selects, how copies of one
// item fill the paper and the leftover strips, how placements are reordered, and the margins
// and gaps read from the option files. Design pixels throughout (150 per inch); screen
// positions are the edit window's pixels.
#include "document/form/QvCustomBitmapForm.h"
#include "foundation/DesignUnits.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

// Margins of the sheet and gaps between copies.
struct TSheetMargins {
    float HorGapMm = 5, VerGapMm = 5, LeftMm = 5, TopMm = 5;
    float HorGapIn = MmToInchesSingle(5), VerGapIn = MmToInchesSingle(5), LeftIn = MmToInchesSingle(5), TopIn = MmToInchesSingle(5);
    int32_t LeftPx = 30, TopPx = 30;

    // Horizontal and vertical values exchanged (the paper turned a quarter).
    void SwapAxes();
    // The gaps in design pixels, from inches or from millimetres.
    int HorGapPx(bool inches) const;
    int VerGapPx(bool inches) const;
};

// The margins and gaps: from "extrapaper.ini" of the interface folder, section named by the
// extra paper, when there is an extra paper and the file exists; else from the option file's
// section "makecopy". Missing values are 5 mm; unreadable ones follow TolerantStrToFloat.
TSheetMargins ReadSheetMargins(const QString &extraPaperName, const QString &interfaceFolder, const QString &optionFile);

// The page in design pixels (MmToDesignPixels of each side).
QSize SheetPageSizePx(int pageWidthMm, int pageHeightMm);

// Left edge of a placement as the shown side sees it: mirrored about the page width on the
// second side.
int PlacementLeftOnSide(const TBitmapPlacement &p, bool secondSide, int pageWidthPx);

// The topmost placement (highest index) that holds the design point strictly inside; -1 none.
int HitTestPlacements(const std::vector<TBitmapPlacement> &placements, int x, int y, bool secondSide, int pageWidthPx);

// Selects the placements whose rectangle overlaps the band strictly, deselects the others.
// Returns the index of the only selected placement, -1 when none or several are selected.
int SelectPlacementsInBand(std::vector<TBitmapPlacement> &placements, const QRect &band, bool secondSide, int pageWidthPx);

// The index of the only selected placement, -1 when none or several.
int OnlySelectedPlacement(const std::vector<TBitmapPlacement> &placements);

// A placement on the screen, corners (left, top) and (right, bottom): zoom times design pixels
// plus the window's offset; mirrored about pageWidthOverScale on the second side.
QRect PlacementScreenRect(const TBitmapPlacement &p, double zoom, QPoint offset, bool secondSide, double pageWidthOverScale);

// The part of a stretched picture that shows inside the client area: the screen rectangle
// (corners) cut to the client and the source rectangle (corners) cut in proportion. False when
// nothing shows.
bool ClipStretch(QRect &screen, QRect &source, const QSize &client);

// How copies of an item w x h fill a page W x H with the given margins and gaps.
struct TCopyGrid {
    int Columns = 0;
    int Rows = 0;
    // The position of every copy, row by row from the top margin, column by column from the left.
    std::vector<QPoint> Positions;
};
// False when the item does not fit (the layout leaves the sheet alone).
bool ItemFitsForCopies(int w, int h, int gh, int gv, QSize page);
TCopyGrid CopyGrid(int w, int h, int gh, int gv, QSize page, int leftPx, int topPx);
// Where copies turned a quarter (h wide, w tall) go in the strips the grid leaves at the right
// and at the bottom, in the order they are added.
std::vector<QPoint> RemainingStripPositions(const TCopyGrid &grid, int w, int h, int gh, int gv, QSize page,
                                            int leftPx, int topPx);

// Moves every placement whose selected flag equals value to the end of the list, by exchanges
// with its successor, from the last placement down; exchange(k, k + 1) is told of each so that
// the document's frames follow.
void ReorderPlacementList(std::vector<TBitmapPlacement> &placements, bool value,
                          const std::function<void(int, int)> &exchange);

// Whether an item is turned to fit an extra paper: it is when the paper format equals the
// document's orientation and the item contradicts the proportion rule ("wframe>hframe" or
// "wframe<hframe"), or when the format differs and the item matches the rule.
bool ExtraPaperTurnsItem(int paperFormat, const QString &proportionRule, int orientation, int width, int height);

// Grows the update rectangle by a rectangle of design pixels (corners); an empty one takes it.
void GrowUpdateRect(int left, int top, int right, int bottom);
