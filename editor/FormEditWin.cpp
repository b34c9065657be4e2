/*
 * Draws a document's frame, or its sheet while placing, into a 24-bit picture, copies that into a
 * 32-bit one of the same size and paints the window from the copy. ShowScreen computes the layout
 * and has to run first, since the scroll handlers return until it has. After that a moved bar goes
 * through ApplyScroll, which gives document and rulers the new offset, and ScrollPictures, which
 * shifts both pictures and renders the strip left over. Two partnered windows share the global
 * update rectangle and side flag, so RenderInto sets them for its drawing and puts them back.
 * Mouse input goes to the sheet while placing, otherwise to FMouse.
 */
#include "editor/FormEditWin.h"

#include "document/form/QvCustomForm.h"
#include "document/regions/RegionGlobals.h"
#include "foundation/DesignUnits.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/gdi/Dc.h"
#include "platform/imaging/BitmapDc.h"
#include "platform/rt/Numbers.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstring>

namespace {

TTessaroGlobals &G() { return TessaroGlobals(); }

const TColorRef White = MakeColorRef(255, 255, 255);
const TColorRef GridGrey = MakeColorRef(128, 128, 128);
const TColorRef BorderGreen = MakeColorRef(0, 128, 0);
const QColor RulerSilver(0xC0, 0xC0, 0xC0);

TColorRef ColourRef(QRgb rgb) { return MakeColorRef(qRed(rgb), qGreen(rgb), qBlue(rgb)); }

// Moves the pixels of an image inside rect by (dx, dy); what moves out of rect is lost, what
// comes in keeps the old pixels until it is drawn again.
void ShiftPixels(uchar *bits, qsizetype bytesPerLine, int bytesPerPixel, const QRect &rect, int dx, int dy)
{
    // Size of the block that is still inside rect after the move: a width of 100 and dx of 30
    // leave 70 columns. Nothing is left to move once a shift reaches the full width or height.
    const int w = rect.width() - std::abs(dx), h = rect.height() - std::abs(dy);
    if (w <= 0 || h <= 0)
        return;
    // With dx = 30 the block is read from the left edge and written 30 further right; with dx =
    // -30 it is read 30 in and written at the left edge.
    const int srcX = rect.left() + std::max(0, -dx), dstX = rect.left() + std::max(0, dx);
    const size_t rowBytes = size_t(w) * size_t(bytesPerPixel);
    auto row = [&](int y, int x) { return bits + qsizetype(y) * bytesPerLine + qsizetype(x) * bytesPerPixel; };
    // Moving down copies the bottom row first, because the target rows are source rows that have
    // not been read yet.
    if (dy > 0) {
        for (int i = h - 1; i >= 0; --i)
            std::memmove(row(rect.top() + dy + i, dstX), row(rect.top() + i, srcX), rowBytes);
    } else {
        // Moving up, or sideways only, goes from the top. With dy = 0 source and target share a
        // row and overlap, which is why the rows are copied with memmove.
        for (int i = 0; i < h; ++i)
            std::memmove(row(rect.top() + i, dstX), row(rect.top() - dy + i, srcX), rowBytes);
    }
}

// Fills a rectangle of a 24-bit picture with one colour, row by row.
void Fill24(LBitmap &bitmap, const QRect &rect, QRgb colour)
{
    // The rectangle is cut to the bitmap first, so callers may pass one that reaches past its
    // edges.
    const QRect r = rect.intersected(QRect(0, 0, bitmap.Width, bitmap.Height));
    if (r.isEmpty())
        return;
    const uchar b = uchar(qBlue(colour)), g = uchar(qGreen(colour)), red = uchar(qRed(colour));
    uchar *first = bitmap.Bits() + qsizetype(r.top()) * bitmap.BytesPerLine + qsizetype(r.left()) * 3;
    // Only the first row is written pixel by pixel, in the B,G,R byte order of the picture; the
    // rows below are copies of it.
    for (int x = 0; x < r.width(); ++x) {
        first[3 * x] = b;
        first[3 * x + 1] = g;
        first[3 * x + 2] = red;
    }
    const size_t bytes = size_t(r.width()) * 3;
    for (int y = 1; y < r.height(); ++y)
        std::memcpy(first + qsizetype(y) * bitmap.BytesPerLine, first, bytes);
}

// Widens one row of B,G,R pixels into opaque 0xAARRGGBB ones. A byte at a time this copy was
// an eighth of a full repaint; with a byte shuffle (SSSE3, asked once at run time) four pixels
// take one load, one shuffle and one store.
void WidenRow24To32Plain(const uchar *in, QRgb *out, int count)
{
    // The alpha byte is set to 0xFF in each pixel; the bytes 1, 2, 3 become 0xFF030201.
    for (int x = 0; x < count; ++x, in += 3)
        out[x] = 0xFF000000u | (uint(in[2]) << 16) | (uint(in[1]) << 8) | in[0];
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The target attribute lets this one function use SSSE3 while the rest is built without it. It
// must be called only after the processor has been asked, as WidenRow24To32 does.
__attribute__((target("ssse3"))) void WidenRow24To32Shuffled(const uchar *in, QRgb *out, int count)
{
    // An index of -1 makes the shuffle write a zero byte, which leaves the fourth byte of each
    // pixel free for the alpha that is or-ed in afterwards.
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    int x = 0;
    // Each step reads 16 bytes for the 12 it uses: stop while the 4 beyond are still the row's.
    for (; x + 6 <= count; x += 4, in += 12) {
        const __m128i bgr = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), _mm_or_si128(_mm_shuffle_epi8(bgr, spread), opaque));
    }
    // The pixels left over go one at a time. For a row of 10 the loop runs at x = 0 and x = 4, and
    // the last 2 are done here.
    WidenRow24To32Plain(in, out + x, count - x);
}

void WidenRow24To32(const uchar *in, QRgb *out, int count)
{
    // The static keeps the answer, so later rows cost one test instead of a new query.
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    shuffles ? WidenRow24To32Shuffled(in, out, count) : WidenRow24To32Plain(in, out, count);
}
#else
void WidenRow24To32(const uchar *in, QRgb *out, int count) { WidenRow24To32Plain(in, out, count); }
#endif

// Copies a rectangle of the 24-bit view into the 32-bit shown picture.
void Copy24To32(const LBitmap &from, QImage &to, const QRect &rect)
{
    // Cut to both pictures, since the loop below computes row addresses without checking them.
    const QRect r = rect.intersected(QRect(0, 0, from.Width, from.Height)).intersected(to.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        WidenRow24To32(from.Bits() + qsizetype(y) * from.BytesPerLine + qsizetype(r.left()) * 3,
                       reinterpret_cast<QRgb *>(to.scanLine(y)) + r.left(), r.width());
}

} // namespace

// ---- the ruler -----------------------------------------------------------------------------

TEditRuler::TEditRuler(Qt::Orientation orientation, QWidget *parent) : QWidget(parent), FOrientation(orientation)
{
    // Qt then does not erase the background before painting, so paintEvent has to cover the whole
    // ruler itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(orientation == Qt::Horizontal);
}

// Takes the marks off both rulers of the edit window once the pointer is on a ruler. With a parent
// of another type there is nothing to clear.
void TEditRuler::mouseMoveEvent(QMouseEvent *event)
{
    if (auto *window = dynamic_cast<TFormEditWin *>(parentWidget())) {
        window->PaintGorRuler->SetMark(-1);
        window->PaintVerRuler->SetMark(-1);
    }
    event->accept();   // the window under the ruler would set them again
}

// Repaints only on a change: ApplyScroll calls this for both rulers at each scroll step, though a
// horizontal step leaves the vertical one as it was.
void TEditRuler::SetScale(int originPx, double zoom, int unit)
{
    if (originPx == FOrigin && zoom == FZoom && unit == FUnit)
        return;
    FOrigin = originPx;
    FZoom = zoom;
    FUnit = unit;
    update();
}

// A negative position means no mark; paintEvent draws one from 0 upwards.
void TEditRuler::SetMark(int position)
{
    if (position == FMark)
        return;
    FMark = position;
    update();
}

void TEditRuler::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), RulerSilver);
    QFont font = p.font();
    font.setPointSize(6);
    p.setFont(font);
    p.setPen(Qt::black);
    const bool horizontal = FOrientation == Qt::Horizontal;
    const int length = horizontal ? width() : height();
    const int across = horizontal ? height() : width();
    const int labelBack = FUnit == vuInches ? 24 : 23;
    const int labelUp = FUnit == vuMillimeters ? 11 : 12;
    // Ticks grow inward from the bottom edge of the horizontal ruler and the right edge of the
    // vertical one. In a ruler 24 pixels across, a tick of length 5 covers 19 to 23.
    for (const TRulerTick &t : RulerTicks(FUnit, FZoom, FOrigin, length)) {
        if (horizontal)
            p.drawLine(t.Position, across - t.Length, t.Position, across - 1);
        else
            p.drawLine(across - t.Length, t.Position, across - 1, t.Position);
        if (t.Label.isEmpty())
            continue;
        // The horizontal box is moved by 14 when drawn, so the label of a tick at 100 starts at 88
        // + 14 = 102, just right of the tick.
        const QRect box = horizontal ? QRect(t.Position - 12, across - 23, 40, 12)
                                     : QRect(across - labelBack, t.Position - labelUp, labelBack, 12);
        p.drawText(horizontal ? box.translated(14, 0) : box, Qt::AlignLeft | Qt::AlignTop, t.Label);
    }
    // Drawn last and by inverting what is below, so the mark shows on the silver ground as well as
    // across black ticks and labels.
    if (FMark >= 0) {
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        if (horizontal)
            p.drawLine(FMark, 0, FMark, across - 1);
        else
            p.drawLine(0, FMark, across - 1, FMark);
    }
}

// ---- the edit window -----------------------------------------------------------------------

TFormEditWin::TFormEditWin(TEditViewSettings &settings, bool secondSide, QWidget *parent)
    : QWidget(parent), FSettings(settings), FSecondSide(secondSide)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // Both bars start hidden; ShowScreen shows them when the layout calls for them.
    VerScrollBar = new QScrollBar(Qt::Vertical, this);
    VerScrollBar->setObjectName(QStringLiteral("VerScrollBar"));
    VerScrollBar->hide();
    GorScrollBar = new QScrollBar(Qt::Horizontal, this);
    GorScrollBar->setObjectName(QStringLiteral("GorScrollBar"));
    GorScrollBar->hide();
    PaintGorRuler = new TEditRuler(Qt::Horizontal, this);
    PaintGorRuler->setObjectName(QStringLiteral("PaintGorRuler"));
    PaintVerRuler = new TEditRuler(Qt::Vertical, this);
    PaintVerRuler->setObjectName(QStringLiteral("PaintVerRuler"));
    // The handlers ignore values that arrive before the first ShowScreen, as there is no layout to
    // scroll yet.
    connect(GorScrollBar, &QScrollBar::valueChanged, this, [this](int v) { GorScrollBarScroll(v); });
    connect(VerScrollBar, &QScrollBar::valueChanged, this, [this](int v) { VerScrollBarScroll(v); });
    // The update rectangle is global, so creating a window also drops one that was pending for
    // another window.
    G().UpdateRect.Clear();
    FRulerSize = settings.RulersShown ? EditRulerSize : 0;
}

TFormEditWin::~TFormEditWin() = default;

// Stores the two pointers and draws nothing; a call to ShowScreen or RenderView has to follow to
// show the new document. Either may be null, and the drawing code then leaves that part out.
void TFormEditWin::SetDocument(TQvCustomForm *document, TBitmapForm *sheet)
{
    FDocument = document;
    FSheet = sheet;
}

bool TFormEditWin::Placing() const { return G().PlacingMode != 0; }

// Collects what the layout depends on. The previous layout's bar state and positions are fed back
// in, so laying out again can keep the place the user scrolled to; before the first layout they
// are zero.
TEditViewInput TFormEditWin::ViewInput() const
{
    TEditViewInput in;
    in.ClientWidth = width();
    in.ClientHeight = height();
    in.RulerSize = FRulerSize;
    // The size hints are used because a hidden bar has not been given its geometry yet, while the
    // layout must know how much room it would take.
    in.VBarWidth = VerScrollBar->sizeHint().width();
    in.HBarHeight = GorScrollBar->sizeHint().height();
    in.Placing = Placing();
    in.Zoom = FSettings.Zoom;
    in.FrameWidth = G().Param.FrameWidth;
    in.FrameHeight = G().Param.FrameHeight;
    in.PageWidthZ = FSettings.PageWidthZ;
    in.PageHeightZ = FSettings.PageHeightZ;
    in.TwoSided = FDocument && FDocument->TwoSided;
    in.SideView = G().SideView;
    // A second-side window does not count as the second window in side view 2.
    in.SecondWindow = FSecondSide && G().SideView != 2;
    in.HBarWasVisible = FLaidOut && FLayout.HBarVisible;
    in.OldHMax = FLaidOut ? FLayout.HMax : 0;
    in.HPos = FLaidOut ? FLayout.HPos : 0;
    in.VPos = FLaidOut ? FLayout.VPos : 0;
    return in;
}

// Changes the ruler size and visibility without laying out again. The next ShowScreen takes both
// from FSettings.RulersShown, so a different value passed here lasts only until then.
void TFormEditWin::ShowRulers(bool on)
{
    FRulerSize = on ? EditRulerSize : 0;
    PaintGorRuler->setVisible(on);
    PaintVerRuler->setVisible(on);
}

// Lays out the window and renders it anew. It is to be called after a change of zoom, page size,
// side view or rulers, since the other methods work from the stored layout.
void TFormEditWin::ShowScreen()
{
    FRulerSize = FSettings.RulersShown ? EditRulerSize : 0;
    // Read before FLayout is replaced, because it carries the old scroll positions. The same input
    // serves for the scroll offsets further down.
    const TEditViewInput in = ViewInput();
    FLayout = LayoutEditView(in);
    FLaidOut = true;
    FLaidOutSize = size();
    {
        // Setting range and value would otherwise emit valueChanged and run the scroll handlers,
        // which would shift the pictures and move the partner in the middle of the layout.
        const QSignalBlocker hb(GorScrollBar), vb(VerScrollBar);
        GorScrollBar->setVisible(FLayout.HBarVisible);
        VerScrollBar->setVisible(FLayout.VBarVisible);
        if (FLayout.HBarVisible) {
            GorScrollBar->setGeometry(FLayout.HBar);
            GorScrollBar->setRange(0, FLayout.HMax);
            GorScrollBar->setPageStep(std::max(1, FLayout.HPage));
            GorScrollBar->setSingleStep(1);
        }
        GorScrollBar->setValue(FLayout.HPos);
        if (FLayout.VBarVisible) {
            VerScrollBar->setGeometry(FLayout.VBar);
            VerScrollBar->setRange(0, FLayout.VMax);
            VerScrollBar->setPageStep(std::max(1, FLayout.VPage));
            VerScrollBar->setSingleStep(1);
        }
        VerScrollBar->setValue(FLayout.VPos);
    }
    PaintGorRuler->setVisible(FRulerSize > 0);
    PaintVerRuler->setVisible(FRulerSize > 0);
    PaintGorRuler->setGeometry(FLayout.HRuler);
    PaintVerRuler->setGeometry(FLayout.VRuler);
    if (FDocument && !Placing())
        FDocument->SetOrigin(FLayout.DrawLeft, FLayout.DrawTop);
    // A bar position is not itself the drawing offset; these functions turn it into the pixels to
    // add to the drawing origin.
    FScrollX = HorizontalScrollOffset(in, FLayout, FLayout.HPos);
    FScrollY = VerticalScrollOffset(in, FLayout, FLayout.VPos);
    EnsurePictures();
    ApplyScroll(FScrollX, FScrollY);
    RenderView();
}

// Makes both pictures one pixel larger than the window each way, and at least 1 by 1. When the
// size is unchanged they keep their contents; otherwise they come back white and must be rendered
// again.
void TFormEditWin::EnsurePictures()
{
    const QSize want(std::max(1, width() + 1), std::max(1, height() + 1));
    if (FShown.size() == want && FView.GetWidth() == want.width() && FView.GetHeight() == want.height())
        return;
    // The canvas draws on FShown, so it is released before that image is replaced and made again
    // once the new one exists.
    FCanvas.reset();
    FView.Allocate(want.width(), want.height(), 24);
    FView.Fill(White);
    FShown = QImage(want, QImage::Format_RGB32);
    FShown.fill(Qt::white);
    FCanvas = std::make_unique<TDc>(&FShown);
}

// AreaWidth and AreaHeight are distances to the last pixel, hence the + 1: a width of 500 from
// column 30 covers 30 to 530, which is 501 columns. InDrawingArea counts the same way.
QRect TFormEditWin::DrawingArea() const
{
    return QRect(FLayout.DrawLeft, FLayout.DrawTop, FLayout.AreaWidth + 1, FLayout.AreaHeight + 1);
}

// Takes over new offsets and passes them to document and rulers without drawing; the caller
// renders or scrolls the pictures afterwards.
void TFormEditWin::ApplyScroll(int scrollX, int scrollY)
{
    FScrollX = scrollX;
    FScrollY = scrollY;
    if (FDocument)
        FDocument->SetOffset(FScrollX, FScrollY);
    const int origin = FLayout.DrawLeft + FScrollX;
    // The rulers draw in their own coordinates, so their position in the window is taken off.
    // Drawing left 30, scroll -100 and ruler left 30 give an origin of -100.
    const int hOrigin = origin - FLayout.HRuler.left();
    const int vOrigin = FLayout.DrawTop + FScrollY - FLayout.VRuler.top();
    int secondShift = 0;
    // On the second side the frame sits at the right of the page, and the ruler's zero moves with
    // it: a zoomed page width of 800 and a frame of 300 at zoom 2 give a shift of 200. DrawGrid
    // shifts its lines equally.
    if (!Placing() && FSecondSide)
        secondShift = FSettings.PageWidthZ - RoundInt(G().Param.FrameWidth * FSettings.Zoom);
    PaintGorRuler->SetScale(hOrigin + secondShift, FSettings.Zoom, FSettings.Unit);
    PaintVerRuler->SetScale(vOrigin, FSettings.Zoom, FSettings.Unit);
}

void TFormEditWin::GorScrollBarScroll(int position)
{
    if (!FLaidOut)
        return;
    // Stored first, because ViewInput reads the position from the layout and the next ShowScreen
    // starts from it.
    FLayout.HPos = position;
    const int newX = HorizontalScrollOffset(ViewInput(), FLayout, position);
    const int dx = newX - FScrollX;
    ApplyScroll(newX, FScrollY);
    ScrollPictures(dx, 0);
    // The partner scrolls in mirror image: with a maximum of 100, position 30 here becomes 70
    // there. While its FFollowing is set, the partner's handler moves its own pictures but does
    // not send the value back.
    if (FPartner && !FFollowing && FPartner->FLaidOut && FPartner->FLayout.HBarVisible) {
        QScrollBar *other = FPartner->GorScrollBar;
        // The first-side window lowers a larger maximum of its partner to its own, so that the
        // mirrored position is counted over the same range.
        if (!FSecondSide && other->maximum() > GorScrollBar->maximum())
            other->setMaximum(GorScrollBar->maximum());
        FPartner->FFollowing = true;
        other->setValue(other->maximum() - position);
        FPartner->FFollowing = false;
    }
}

void TFormEditWin::VerScrollBarScroll(int position)
{
    if (!FLaidOut)
        return;
    FLayout.VPos = position;
    const int newY = VerticalScrollOffset(ViewInput(), FLayout, position);
    const int dy = newY - FScrollY;
    ApplyScroll(FScrollX, newY);
    ScrollPictures(0, dy);
    // Vertically both windows show the same height of the page, so the partner takes the same
    // position, not a mirrored one.
    if (FPartner && !FFollowing && FPartner->FLaidOut) {
        FPartner->FFollowing = true;
        FPartner->VerScrollBar->setValue(position);
        FPartner->FFollowing = false;
    }
}

// A small scroll moves what is shown and renders the strip that came into view; a large one
// renders everything.
void TFormEditWin::ScrollPictures(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    const QRect area = DrawingArea().intersected(QRect(QPoint(0, 0), FShown.size()));
    // From half the area on, a full rendering replaces the move, and likewise when there is no
    // picture to move yet.
    if (std::abs(dx) >= area.width() / 2 || std::abs(dy) >= area.height() / 2 || FView.GetEmpty()) {
        RenderView();
        return;
    }
    // Both pictures are moved. If FView stayed behind, the next RestoreView would copy pixels from
    // the old scroll position into the shown picture.
    ShiftPixels(FView.Bitmap.Bits(), FView.Bitmap.BytesPerLine, 3, area, dx, dy);
    // Drawing still pending on the canvas has to reach FShown before its bytes are moved directly.
    FCanvas->Flush();
    ShiftPixels(FShown.bits(), FShown.bytesPerLine(), 4, area, dx, dy);
    // Each handler scrolls in one direction, so one strip is enough. It lies on the side the
    // pixels moved away from: with a right edge of 499 and dx = -20 it starts at 480 and is 20
    // wide.
    QRect strip;
    if (dx > 0)
        strip = QRect(area.left(), area.top(), dx, area.height());
    else if (dx < 0)
        strip = QRect(area.right() + 1 + dx, area.top(), -dx, area.height());
    else if (dy > 0)
        strip = QRect(area.left(), area.top(), area.width(), dy);
    else
        strip = QRect(area.left(), area.bottom() + 1 + dy, area.width(), -dy);
    // Everything in the area (frame, border, grid, sheet) moves with the scroll position, so
    // the moved pixels stay right and only the strip that came into view is drawn.
    RenderInto(strip);
    // Moves the pixels already on the screen to match FShown, so that the whole area need not be
    // painted again.
    scroll(dx, dy, area);
}

// Renders a part, or with a null part the update rectangle if one is set, else everything. While
// placing, the update rectangle is not used and a null part means the whole picture.
void TFormEditWin::RenderView(const QRect &part)
{
    EnsurePictures();
    const QRect whole(QPoint(0, 0), FShown.size());
    QRect target = part.isNull() ? whole : part.intersected(whole);
    const TUpdateRect u = G().UpdateRect;
    if (part.isNull() && !u.IsEmpty() && !Placing()) {
        // The update rectangle, on this window's side.
        TUpdateRect r = u;
        // The second side is mirrored across the page, so left and right change places: with a
        // page width of 800, the range 100 to 250 becomes 550 to 700.
        if (FSecondSide && FDocument) {
            const int w = RoundInt(G().PageWidthOverScale * double(G().DesignScale));
            r.Left = w - u.Right;
            r.Right = w - u.Left;
        }
        const double z = FSettings.Zoom;
        // From design units to window pixels, with one pixel more for the far edge: 50 units at
        // zoom 2 give 101 pixels.
        target = QRect(FScrollX + RoundInt(r.Left * z) + FLayout.DrawLeft, FScrollY + RoundInt(r.Top * z) + FLayout.DrawTop,
                       RoundInt(z * (r.Right - r.Left)) + 1, RoundInt(z * (r.Bottom - r.Top)) + 1)
                     .intersected(whole);
    }
    // Returning here leaves the update rectangle as it is, since nothing was drawn for it.
    if (target.isEmpty())
        return;
    RenderInto(target);
    // Window 1 hands the update rectangle to window 2, which empties it.
    if (!(FPartner && !FSecondSide))
        G().UpdateRect.Clear();
    update(target);
}

// Draws one part into FView and copies it to the shown picture. It works from the current layout
// and offsets, so those must be set before the call.
void TFormEditWin::RenderInto(const QRect &part)
{
    if (part.isEmpty())
        return;
    TTessaroGlobals &g = G();
    // Both globals steer the drawing of the document and are changed below. RenderView still needs
    // the old update rectangle afterwards, to leave it for the partner window.
    const uint8_t keptSide = g.SecondSideShown;
    const TUpdateRect keptUpdate = g.UpdateRect;
    g.SecondSideShown = FSecondSide ? 1 : 0;
    const double z = FSettings.Zoom;
    if (part != QRect(QPoint(0, 0), FShown.size())) {
        // Only what touches the part is drawn.
        const int left = RoundInt((part.left() - FLayout.DrawLeft - FScrollX) / z) - 2;
        const int top = RoundInt((part.top() - FLayout.DrawTop - FScrollY) / z) - 2;
        TUpdateRect r;
        r.Left = left;
        r.Top = top;
        r.Right = left + RoundInt(part.width() / z) + 4;
        r.Bottom = top + RoundInt(part.height() / z) + 4;
        // Mirrored as in RenderView, because the document's objects are placed in unmirrored
        // coordinates.
        if (FSecondSide && FDocument) {
            const int w = RoundInt(g.PageWidthOverScale * double(g.DesignScale));
            const int l = r.Left;
            r.Left = w - r.Right;
            r.Right = w - l;
        }
        g.UpdateRect = r;
    } else {
        // An empty update rectangle stands for no limit, so the full picture is drawn.
        g.UpdateRect.Clear();
    }
    const bool placing = Placing();
    // While placing, the ground takes the placing colour and the drawing area is then made white;
    // in editing the whole part is white.
    Fill24(FView.Bitmap, part, placing ? FSettings.PlacingColour : 0xFFFFFF);
    if (placing && FSheet && FDocument)
        Fill24(FView.Bitmap, DrawingArea().intersected(part), 0xFFFFFF);
    {
        // The context lives in this block only, so it is flushed and gone before RestoreView reads
        // the bitmap's bytes.
        std::unique_ptr<LBitmapDc> lead = FView.CreateDC();
        TDc &dc = lead->Dc();
        // The clip's right and bottom lie one past the last pixel, while those of QRect are the
        // last pixel itself.
        dc.IntersectClipRect(part.left(), part.top(), part.right() + 1, part.bottom() + 1);
        TRenderContext context = ProgramRenderContext();
        context.Background = &FView;
        if (placing) {
            if (FSheet && FDocument)
                FSheet->DrawSheet(dc, true, z);
        } else if (FDocument) {
            context.FrameClip = TRegion::FromRect(part);
            FDocument->SetOffset(FScrollX, FScrollY);
            FDocument->DrawFrame(dc, context, Dragging, 0, FDocument->CurrentFrame);
            if (FSettings.MaskShown)
                FDocument->DrawFrameOutline(dc, context, FDocument->CurrentFrame);
        }
        // The order decides what covers what: the grid lies over the contents, the margins then
        // hide whatever of sheet and grid runs out of the drawing area, and the border or
        // printable area comes on top.
        if (FSettings.GridShown)
            DrawGrid(dc, part);
        if (placing) {
            FillMargins(dc);
            if (FSettings.PrintableShown && FSettings.DrawPrintableArea)
                FSettings.DrawPrintableArea(dc, FLayout.DrawLeft, float(z), FLayout.DrawTop, FScrollX, FScrollY);
        } else if (FDocument) {
            DrawFrameBorder(dc);
        }
        dc.Flush();
    }
    g.UpdateRect = keptUpdate;
    g.SecondSideShown = keptSide;
    RestoreView(part);
}

// Copies a part of the rendered view over the shown picture, or all of it for a null part.
// Whatever was drawn there through Canvas() disappears without the document being drawn again.
void TFormEditWin::RestoreView(const QRect &part)
{
    if (FView.GetEmpty() || FShown.isNull())
        return;
    const QRect whole(QPoint(0, 0), FShown.size());
    const QRect r = part.isNull() ? whole : part.intersected(whole);
    if (r.isEmpty())
        return;
    // Pending canvas drawing is finished first, or it could land on top of the restored pixels.
    FCanvas->Flush();
    Copy24To32(FView.Bitmap, FShown, r);
    update(r);
}

void TFormEditWin::DrawGrid(TDc &dc, const QRect &part)
{
    const QRect area = DrawingArea().intersected(part);
    if (area.isEmpty())
        return;
    const TPen kept = dc.SelectPen(TPen(psSolid, 1, FSettings.GridShown ? GridGrey : White));
    const double z = FSettings.Zoom;
    int originX = FLayout.DrawLeft + FScrollX;
    if (!Placing() && FSecondSide)
        originX += FSettings.PageWidthZ - RoundInt(G().Param.FrameWidth * z);
    const int originY = FLayout.DrawTop + FScrollY;
    // Whole lines, clipped to the part by the context, so that a part shows what a full
    // drawing shows there.
    const int bottom = FLayout.DrawTop + FLayout.AreaHeight, right = FLayout.DrawLeft + FLayout.AreaWidth;
    // The lines are counted from the scrolled page origin, not from the area's edge, so the grid
    // stays fixed to the page while scrolling.
    for (int x : GridLines(FSettings.Unit, z, originX, area.left(), area.right())) {
        dc.MoveTo(x, FLayout.DrawTop);
        dc.LineTo(x, bottom + 1);
    }
    for (int y : GridLines(FSettings.Unit, z, originY, area.top(), area.bottom())) {
        dc.MoveTo(FLayout.DrawLeft, y);
        dc.LineTo(right + 1, y);
    }
    dc.SelectPen(kept);
}

// Paints the four bands around the drawing area. With drawing left 30 and area width 500, the
// right band starts at 531, the first column outside. The + 1 on width and height covers the extra
// pixel of the pictures.
void TFormEditWin::FillMargins(TDc &dc)
{
    const TBrush brush(ColourRef(FSettings.PlacingColour));
    const int right = FLayout.DrawLeft + FLayout.AreaWidth + 1, bottom = FLayout.DrawTop + FLayout.AreaHeight + 1;
    dc.FillRect(QRect(0, FLayout.DrawTop, FLayout.DrawLeft, height() + 1 - FLayout.DrawTop), brush);
    dc.FillRect(QRect(right, FLayout.DrawTop, width() + 1 - right, height() + 1 - FLayout.DrawTop), brush);
    dc.FillRect(QRect(0, bottom, width() + 1, height() + 1 - bottom), brush);
    dc.FillRect(QRect(0, 0, width() + 1, FLayout.DrawTop), brush);
}

QRect TFormEditWin::GetFrameRect() const
{
    return FrameScreenRect(FLayout, FScrollX, FScrollY, FSettings.Zoom, G().Param.FrameWidth, G().Param.FrameHeight,
                           FSettings.PageWidthZ, FSecondSide);
}

void TFormEditWin::DrawFrameBorder(TDc &dc)
{
    const QRect r = GetFrameRect();
    const TPen kept = dc.SelectPen(TPen(psSolid, 1, BorderGreen));
    const TRop2 keptMix = dc.SetROP2(r2CopyPen);
    dc.MoveTo(r.left(), r.top());
    dc.LineTo(r.right(), r.top());
    dc.LineTo(r.right(), r.bottom());
    dc.LineTo(r.left(), r.bottom());
    dc.LineTo(r.left(), r.top());
    // The resize handle, 7 by 7 pixels centred on the frame's bottom right corner: for a corner at
    // 400 it covers 397 to 403.
    dc.FillRect(QRect(r.right() - 3, r.bottom() - 3, 7, 7), TBrush(MakeColorRef(0, 0, 0)));
    dc.SetROP2(keptMix);
    dc.SelectPen(kept);
}

// Strict comparisons make the sensitive square one pixel smaller on each side than the drawn
// handle: 398 to 402 for a corner at 400.
bool TFormEditWin::HitResizeHandle(int x, int y) const
{
    const QRect r = GetFrameRect();
    return r.right() - 3 < x && x < r.right() + 3 && r.bottom() - 3 < y && y < r.bottom() + 3;
}

// Gives the frame size, in design units, that would bring the handle to x, y. Both sizes are
// written even when the result is false, so the caller must check it before using them.
bool TFormEditWin::FrameSizeForHandle(int x, int y, int &width, int &height) const
{
    const double z = FSettings.Zoom;
    // On the second side the width is measured back from the page's right edge: a page of 800,
    // drawing left 30, no scroll and x = 230 give 600 pixels, or 300 at zoom 2.
    width = FSecondSide ? RoundInt((FSettings.PageWidthZ + FLayout.DrawLeft + FScrollX - x) / z)
                        : RoundInt((x - FLayout.DrawLeft - FScrollX) / z);
    height = RoundInt((y - FLayout.DrawTop - FScrollY) / z);
    // The larger page dimension limits both width and height, so a frame on a page of 210 by 297
    // may be up to just under 297 either way.
    const int limit = std::max(RoundInt(FSettings.PageWidthZ / z), RoundInt(FSettings.PageHeightZ / z));
    const double tenMm = 10 * DesignPixelsPerMm;
    return width > tenMm && height > tenMm && width < limit && height < limit;
}

bool TFormEditWin::InDrawingArea(int x, int y) const
{
    return FLayout.DrawLeft <= x && x <= FLayout.DrawLeft + FLayout.AreaWidth && FLayout.DrawTop <= y
        && y <= FLayout.DrawTop + FLayout.AreaHeight;
}

QPoint TFormEditWin::DesignToWindow(QPointF design) const
{
    const double z = FSettings.Zoom;
    return QPoint(RoundInt(design.x() * z) + FLayout.DrawLeft + FScrollX, RoundInt(design.y() * z) + FLayout.DrawTop + FScrollY);
}

// Reverses DesignToWindow but does not round: at zoom 2, one pixel from the page origin is 0.5.
// The zoom must not be zero.
QPointF TFormEditWin::WindowToDesign(QPoint window) const
{
    const double z = FSettings.Zoom;
    return QPointF((window.x() - FLayout.DrawLeft - FScrollX) / z, (window.y() - FLayout.DrawTop - FScrollY) / z);
}

void TFormEditWin::ShowPointerPosition(int x, int y)
{
    if (!FSettings.ShowPosition)
        return;
    const auto [tx, ty] = PointerPositionTexts(FSettings.Unit, FSettings.Zoom, x - FLayout.DrawLeft - FScrollX,
                                               y - FLayout.DrawTop - FScrollY);
    FSettings.ShowPosition(tx, ty);
}

// A pointer left of or above the drawing area gives a negative mark, which the ruler does not
// draw: x = 20 with drawing left 30 gives -10.
void TFormEditWin::ShowCursorOnRulers(int x, int y)
{
    PaintGorRuler->SetMark(x - FLayout.DrawLeft);
    PaintVerRuler->SetMark(y - FLayout.DrawTop);
}

QPoint TFormEditWin::PageOffset() const { return QPoint(FLayout.DrawLeft + FScrollX, FLayout.DrawTop + FScrollY); }

// A negative coordinate stands for no position and empties the shown texts.
void TFormEditWin::ShowPosition(int x, int y)
{
    if (x < 0 || y < 0) {
        if (FSettings.ShowPosition)
            FSettings.ShowPosition(QString(), QString());
        return;
    }
    ShowPointerPosition(x, y);
}

// For drawing directly on the shown picture, past FView, so the next rendering or RestoreView of
// that place removes it. Call CanvasChanged afterwards to bring it to the screen. The reference
// ends with the next size change, when EnsurePictures makes a new canvas.
TDc &TFormEditWin::Canvas()
{
    EnsurePictures();
    return *FCanvas;
}

void TFormEditWin::CanvasChanged()
{
    if (FCanvas)
        FCanvas->Flush();
    update();
}

// Called on the first-side window, this lets both draw just the update rectangle: the first leaves
// it standing and the partner clears it after its own drawing.
void TFormEditWin::RedrawBoth()
{
    RenderView();
    if (FPartner)
        FPartner->RenderView();
}

// Works through the bars, so their handlers scroll the pictures and take the partner along. The
// bar limits the value to its range, and a direction without a bar stays where it is.
void TFormEditWin::ScrollTo(int horizontal, int vertical)
{
    if (FLayout.HBarVisible)
        GorScrollBar->setValue(horizontal);
    if (FLayout.VBarVisible)
        VerScrollBar->setValue(vertical);
}

int TFormEditWin::HorizontalPosition() const { return GorScrollBar->value(); }
int TFormEditWin::VerticalPosition() const { return VerScrollBar->value(); }
int TFormEditWin::HorizontalMaximum() const { return GorScrollBar->maximum(); }
bool TFormEditWin::HorizontalBarVisible() const { return FLayout.HBarVisible; }
bool TFormEditWin::VerticalBarVisible() const { return FLayout.VBarVisible; }

// Copies just the exposed part from the finished picture. Before the first rendering there is
// none, and the plain window background is filled in.
void TFormEditWin::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    if (FShown.isNull()) {
        p.fillRect(event->rect(), palette().window());
        return;
    }
    if (FCanvas)
        FCanvas->Flush();
    p.drawImage(event->rect(), FShown, event->rect());
}

void TFormEditWin::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A hidden window gets the resize it was given late, when it is first shown or grabbed.
    if (FLaidOut && FLaidOutSize != size())
        ShowScreen();
}

void TFormEditWin::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    if (Placing()) {
        if (FSheet)
            FSheet->PlacingMouseDown(*this, event->button(), p.x(), p.y());
    } else if (FMouse) {
        FMouse->MouseDown(*this, event->button(), event->modifiers(), p.x(), p.y());
    }
}

// While placing, the sheet gets the move alone; the position texts and ruler marks are not updated
// from here.
void TFormEditWin::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    if (Placing()) {
        if (FSheet)
            FSheet->PlacingMouseMove(*this, p.x(), p.y());
        return;
    }
    ShowPointerPosition(p.x(), p.y());
    ShowCursorOnRulers(p.x(), p.y());
    if (FMouse)
        FMouse->MouseMove(*this, event->buttons(), event->modifiers(), p.x(), p.y());
}

void TFormEditWin::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    if (Placing()) {
        if (FSheet)
            FSheet->PlacingMouseUp(*this, event->button(), p.x(), p.y());
    } else if (FMouse) {
        FMouse->MouseUp(*this, event->button(), event->modifiers(), p.x(), p.y());
    }
}

void TFormEditWin::contextMenuEvent(QContextMenuEvent *event)
{
    // The press before it prepared the menu's entries for what lies under the pointer.
    if (FSettings.ContextMenu)
        FSettings.ContextMenu(event->globalPos());
    event->accept();
}

// In editing the double click goes to FMouse. While placing it picks the frame under the pointer
// and reports it; the zoom is checked first because the position is divided by it.
void TFormEditWin::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    if (!Placing()) {
        if (FMouse)
            FMouse->DoubleClick(*this, p.x(), p.y());
        return;
    }
    if (!FSheet || !FDocument || FSettings.Zoom <= 0)
        return;
    const QPoint o = PageOffset();
    const int hit = FSheet->HitTestPlacement(RoundInt((p.x() - o.x()) / FSettings.Zoom), RoundInt((p.y() - o.y()) / FSettings.Zoom));
    // Hits outside the frame numbers are ignored. The current frame is set before the callback
    // runs, so the callback finds the clicked frame already selected.
    if (hit >= 0 && hit < FDocument->FrameCount() && FSettings.PlacementDoubleClicked) {
        FDocument->CurrentFrame = hit;
        FSettings.PlacementDoubleClicked();
    }
}
