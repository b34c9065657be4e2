/*
 * Works out where items lie on the sheet and on the screen. The hit test and the band selection
 * both take a placement's left edge from PlacementLeftOnSide, so they agree on the mirrored second
 * side. CopyGrid counts the columns and rows of upright copies, and RemainingStripPositions
 * continues from those counts, so it must get the same sizes, gaps, page and margins.
 * GrowUpdateRect alone changes program-wide state; the others work on their arguments, apart from
 * the ini files that ReadSheetMargins reads.
 */
#include "document/form/SheetArithmetic.h"

#include "foundation/DesignUnits.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Numbers.h"
#include "platform/rt/Paths.h"

#include <algorithm>
#include <utility>

void TSheetMargins::SwapAxes()
{
    // The gaps have no pixel fields to exchange, because HorGapPx and VerGapPx derive them at each
    // call.
    std::swap(LeftPx, TopPx);
    std::swap(LeftMm, TopMm);
    std::swap(LeftIn, TopIn);
    std::swap(HorGapMm, VerGapMm);
    std::swap(HorGapIn, VerGapIn);
}

int TSheetMargins::HorGapPx(bool inches) const { return inches ? InchesToDesignPixelsSingle(HorGapIn) : MmToDesignPixels(HorGapMm); }

int TSheetMargins::VerGapPx(bool inches) const { return inches ? InchesToDesignPixelsSingle(VerGapIn) : MmToDesignPixels(VerGapMm); }

TSheetMargins ReadSheetMargins(const QString &extraPaperName, const QString &interfaceFolder, const QString &optionFile)
{
    TSheetMargins m;
    const QString five = QStringLiteral("5");
    const QString extraPaperFile = FindFileCaseInsensitive(interfaceFolder + QStringLiteral("extrapaper.ini"));
    // The file is chosen once for all four values: a key missing from the extra paper's section
    // becomes 5 and is not looked up in the option file.
    if (!extraPaperName.trimmed().isEmpty() && !extraPaperFile.isEmpty()) {
        const TIniFile ini(extraPaperFile);
        m.LeftMm = TolerantStrToFloat(ini.ReadString(extraPaperName, QStringLiteral("left"), five));
        m.TopMm = TolerantStrToFloat(ini.ReadString(extraPaperName, QStringLiteral("top"), five));
        m.HorGapMm = TolerantStrToFloat(ini.ReadString(extraPaperName, QStringLiteral("imagehorindent"), five));
        m.VerGapMm = TolerantStrToFloat(ini.ReadString(extraPaperName, QStringLiteral("imageverindent"), five));
    } else {
        const QString found = FindFileCaseInsensitive(optionFile);
        const TIniFile ini(found.isEmpty() ? optionFile : found);
        const QString section = QStringLiteral("makecopy");
        m.LeftMm = TolerantStrToFloat(ini.ReadString(section, QStringLiteral("left"), five));
        m.TopMm = TolerantStrToFloat(ini.ReadString(section, QStringLiteral("top"), five));
        m.HorGapMm = m.VerGapMm = TolerantStrToFloat(ini.ReadString(section, QStringLiteral("imageindent"), five));
    }
    // Pixels and inches are both derived from the millimetres just read, so the three units agree
    // whichever file was used.
    m.LeftPx = MmToDesignPixels(m.LeftMm);
    m.TopPx = MmToDesignPixels(m.TopMm);
    m.HorGapIn = float(MmToInches(m.HorGapMm));
    m.VerGapIn = float(MmToInches(m.VerGapMm));
    m.LeftIn = float(MmToInches(m.LeftMm));
    m.TopIn = float(MmToInches(m.TopMm));
    return m;
}

QSize SheetPageSizePx(int pageWidthMm, int pageHeightMm) { return QSize(MmToDesignPixels(pageWidthMm), MmToDesignPixels(pageHeightMm)); }

int PlacementLeftOnSide(const TBitmapPlacement &p, bool secondSide, int pageWidthPx)
{
    // On a page 1000 wide, an item at 100 that is 200 wide shows at 1000 - 100 - 200 = 700 on the
    // second side.
    return secondSide ? pageWidthPx - p.Left - p.Width : p.Left;
}

int HitTestPlacements(const std::vector<TBitmapPlacement> &placements, int x, int y, bool secondSide, int pageWidthPx)
{
    for (int i = int(placements.size()) - 1; i >= 0; --i) {
        const TBitmapPlacement &p = placements[size_t(i)];
        const int x0 = PlacementLeftOnSide(p, secondSide, pageWidthPx);
        if (x0 < x && x < x0 + p.Width && p.Top < y && y < p.Top + p.Height)
            return i;
    }
    return -1;
}

int OnlySelectedPlacement(const std::vector<TBitmapPlacement> &placements)
{
    int only = -1;
    for (size_t i = 0; i < placements.size(); ++i) {
        if (!placements[i].Selected)
            continue;
        if (only >= 0)
            return -1;
        only = int(i);
    }
    return only;
}

int SelectPlacementsInBand(std::vector<TBitmapPlacement> &placements, const QRect &band, bool secondSide, int pageWidthPx)
{
    // A band dragged leftwards or upwards has its corners reversed, so they are sorted before the
    // overlap test.
    const int left = std::min(band.left(), band.right()), right = std::max(band.left(), band.right());
    const int top = std::min(band.top(), band.bottom()), bottom = std::max(band.top(), band.bottom());
    for (TBitmapPlacement &p : placements) {
        const int x0 = PlacementLeftOnSide(p, secondSide, pageWidthPx);
        // A band without any extent still selects a placement when it lies strictly inside it.
        p.Selected = x0 < right && left < x0 + p.Width && p.Top < bottom && top < p.Top + p.Height;
    }
    return OnlySelectedPlacement(placements);
}

QRect PlacementScreenRect(const TBitmapPlacement &p, double zoom, QPoint offset, bool secondSide, double pageWidthOverScale)
{
    int left, right;
    if (secondSide) {
        left = RoundInt(zoom * (pageWidthOverScale - p.Left - p.Width));
        right = RoundInt(zoom * (pageWidthOverScale - p.Left));
    } else {
        // Both edges are rounded, not the width, so items that touch on the sheet also touch on
        // the screen. At zoom 0.3 an item from 10 to 14 covers 3 to 4, and its neighbour at 14
        // starts at 4.
        left = RoundInt(zoom * p.Left);
        right = RoundInt(zoom * (p.Left + p.Width));
    }
    const int top = RoundInt(zoom * p.Top), bottom = RoundInt(zoom * (p.Top + p.Height));
    // Built from two corners, the rectangle gives them back from right() and bottom(), but its
    // width() is one more than right - left. Callers should subtract the corners, as ClipStretch
    // does.
    return QRect(QPoint(left + offset.x(), top + offset.y()), QPoint(right + offset.x(), bottom + offset.y()));
}

bool ClipStretch(QRect &screen, QRect &source, const QSize &client)
{
    int l = screen.left(), t = screen.top(), r = screen.right(), b = screen.bottom();
    if (r <= l || b <= t || r < 0 || b < 0 || l > client.width() || t > client.height())
        return false;
    int sl = source.left(), st = source.top(), sr = source.right(), sb = source.bottom();
    // Screen pixels per source pixel, taken before any cutting so that all four cuts use the uncut
    // proportions.
    const double kx = double(r - l) / (sr - sl), ky = double(b - t) / (sb - st);
    if (l < 0) {
        // For a screen range of -50 to 150 showing source 0 to 100 the factor is 2, so 25 source
        // pixels are dropped and the source starts at 25.
        sl += RoundInt(-l / kx);
        l = 0;
    }
    if (t < 0) {
        st += RoundInt(-t / ky);
        t = 0;
    }
    if (r > client.width()) {
        sr -= RoundInt((r - client.width()) / kx);
        r = client.width();
    }
    if (b > client.height()) {
        sb -= RoundInt((b - client.height()) / ky);
        b = client.height();
    }
    // Cutting and rounding can leave nothing, for example when the right edge was exactly 0. The
    // caller's rectangles are written only after this test, so a false result leaves them
    // unchanged.
    if (r <= l || b <= t || sr <= sl || sb <= st)
        return false;
    screen = QRect(QPoint(l, t), QPoint(r, b));
    source = QRect(QPoint(sl, st), QPoint(sr, sb));
    return true;
}

bool ItemFitsForCopies(int w, int h, int gh, int gv, QSize page)
{
    // An item is refused only when one of its sides is too long for both page directions; one that
    // would fit after a quarter turn passes.
    const int W = page.width(), H = page.height();
    if ((w + gh >= W && w + gv >= H) || (h + gv >= H && h + gv >= W))
        return false;
    // Steps that do not advance would never end the layout.
    return w > 0 && h > 0 && w + gh > 0 && h + gv > 0;
}

TCopyGrid CopyGrid(int w, int h, int gh, int gv, QSize page, int leftPx, int topPx)
{
    TCopyGrid grid;
    if (w + gh <= 0 || h + gv <= 0)
        return grid;
    // g is the extent of c copies with the gaps between them, and the loop stops at the first c
    // that is too wide, hence c - 1. With w 300, gap 30, margin 30 and page 1200 the limit is
    // 1169: 300, 630 and 960 pass, 1290 does not, so there are 3 columns.
    int g = w, c = 1;
    while (g < page.width() - leftPx - 1) {
        g += w + gh;
        ++c;
    }
    grid.Columns = c - 1;
    g = h;
    int r = 1;
    while (g < page.height() - topPx - 1) {
        g += h + gv;
        ++r;
    }
    grid.Rows = r - 1;
    for (int row = 0; row < grid.Rows; ++row)
        for (int column = 0; column < grid.Columns; ++column)
            grid.Positions.emplace_back(leftPx + column * (w + gh), topPx + row * (h + gv));
    return grid;
}

std::vector<QPoint> RemainingStripPositions(const TCopyGrid &grid, int w, int h, int gh, int gv, QSize page,
                                            int leftPx, int topPx)
{
    std::vector<QPoint> positions;
    const int W = page.width(), H = page.height();
    // Each strip advances by its steps; steps that do not advance add nothing.
    if (w + gv > 0 && h + leftPx + gh > 0) {
        // The strip begins one gap after the last column. With 3 columns of 300, gap 30 and margin
        // 30 that is 1020, and a turned copy 100 across ends at 1120, inside a page of 1200.
        int x = leftPx + grid.Columns * (gh + w), y = topPx;
        while (h + x < W) {
            while (y + gv + w < H) {
                positions.emplace_back(x, y);
                y += gv + w;
            }
            x += h + leftPx + gh;
            y = topPx;
        }
    }
    if (gh + h > 0 && w + topPx + gv > 0) {
        int x = leftPx;
        // The bottom strips start below the last grid row and are filled across from the left
        // margin, one row of turned copies at a time.
        for (int y = topPx + grid.Rows * (gv + h); w + y < H; y += w + topPx + gv) {
            while (x + gh + h < W) {
                positions.emplace_back(x, y);
                x += gh + h;
            }
            x = leftPx;
        }
    }
    return positions;
}

void ReorderPlacementList(std::vector<TBitmapPlacement> &placements, bool value, const std::function<void(int, int)> &exchange)
{
    int end = int(placements.size()) - 1;
    // Items already moved lie beyond end, so the moved ones keep their order: A, b, C, d with b
    // and d matching becomes A, C, b, d. Each exchange shifts only items already looked at, so
    // stepping down from i misses none.
    for (int i = end; i >= 0; --i) {
        if (placements[size_t(i)].Selected != value)
            continue;
        for (int k = i; k < end; ++k) {
            std::swap(placements[size_t(k)], placements[size_t(k) + 1]);
            if (exchange)
                exchange(k, k + 1);
        }
        --end;
    }
}

bool ExtraPaperTurnsItem(int paperFormat, const QString &proportionRule, int orientation, int width, int height)
{
    const bool wide = height < width;
    const bool wideRule = proportionRule == u"wframe>hframe", tallRule = proportionRule == u"wframe<hframe";
    // A square item counts as tall. Any other rule text gives neither a match nor a contradiction,
    // so the item is not turned.
    const bool matches = (wideRule && wide) || (tallRule && !wide);
    const bool contradicts = (wideRule && !wide) || (tallRule && wide);
    return (paperFormat == orientation && contradicts) || (paperFormat != orientation && matches);
}

void GrowUpdateRect(int left, int top, int right, int bottom)
{
    TUpdateRect &u = TessaroGlobals().UpdateRect;
    // The corners of an empty rectangle mean nothing, and merging with them would stretch the
    // result towards them.
    if (u.IsEmpty()) {
        u.Left = left;
        u.Top = top;
        u.Right = right;
        u.Bottom = bottom;
        return;
    }
    u.Left = std::min(u.Left, left);
    u.Top = std::min(u.Top, top);
    u.Right = std::max(u.Right, right);
    u.Bottom = std::max(u.Bottom, bottom);
}
