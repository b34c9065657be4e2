/*
 * Draws and drives a button that shows one cell of an image strip. Mouse events pick a cell index
 * in the button's own cell description, whose setters report a real change through OnChange; the
 * button then marks its composed picture stale and repaints if it is visible. A replaced strip
 * picture reaches the same handler through a process-wide list of live cell descriptions. Painting
 * composes on demand: strip cell, tint, caption, then a blend over a background that stays cached
 * until the button moves or is resized. The inside and held flags must stay in step with the mouse
 * grab taken on entry, so hiding and disabling reset them too.
 */
#include "widgets/GraphicButton.h"

#include "foundation/pictures/Psd.h"
#include "platform/rt/Paths.h"

#include <QFileInfo>
#include <QIODevice>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

// --- Picture ------------------------------------------------------------------------------

void TGraphicPicture::SetPicture(const QImage &picture)
{
    // One fixed format with plain, unmultiplied alpha lets HitTest and the tint read alpha and
    // colours directly. A null picture stays null, so HasPicture turns false and the button falls
    // back to its flat colour.
    FPicture = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_ARGB32);
    TGraphicNotificator::Instance().PictureChanged(this);
}

// --- Cell description ---------------------------------------------------------------------

TGraphicResource::TGraphicResource(QObject *parent) : QObject(parent) { TGraphicNotificator::Instance().Add(this); }

// The notificator holds raw pointers, so an entry left behind here would be called after its
// resource is gone.
TGraphicResource::~TGraphicResource() { TGraphicNotificator::Instance().Remove(this); }

void TGraphicResource::Changed()
{
    // Calling an empty std::function throws, and a resource without an owner has no handler.
    if (OnChange)
        OnChange();
}

template <typename T> void TGraphicResource::Store(T &field, T value)
{
    // Storing the same value is silent. The mouse handlers can therefore set an index again and
    // again without causing a repaint each time.
    if (field == value)
        return;
    field = value;
    Changed();
}

void TGraphicResource::SetRows(int value) { Store(FRows, value); }
void TGraphicResource::SetCols(int value) { Store(FCols, value); }
void TGraphicResource::SetIndex(int value) { Store(FIndex, value); }
void TGraphicResource::SetColor(std::uint32_t value) { Store(FColor, value); }
void TGraphicResource::SetLeft(int value) { Store(FLeft, value); }
void TGraphicResource::SetTop(int value) { Store(FTop, value); }
void TGraphicResource::SetWidth(int value) { Store(FWidth, value); }
void TGraphicResource::SetHeight(int value) { Store(FHeight, value); }

void TGraphicResource::SetImage(TGraphicPicture *value)
{
    if (FImage == value)
        return;
    // The field is a QPointer: if the picture is destroyed it turns null by itself, without a call
    // to OnChange.
    FImage = value;
    Changed();
}

void TGraphicResource::CopyFrom(const TGraphicResource &source)
{
    // The automatic indexes are plain fields and raise no notice. The setters below each report
    // their own change, so a visible button may repaint several times while the copy is half done.
    // OnChange is not copied and stays with its owner.
    AutoNormal = source.AutoNormal;
    AutoPressed = source.AutoPressed;
    AutoEnter = source.AutoEnter;
    AutoLeave = source.AutoLeave;
    SetRows(source.Rows());
    SetCols(source.Cols());
    SetLeft(source.Left());
    SetTop(source.Top());
    SetWidth(source.Width());
    SetHeight(source.Height());
    SetIndex(source.Index());
    SetColor(source.Color());
    SetImage(source.Image());
}

QRect TGraphicResource::CellRect(const QSize &buttonSize) const
{
    // A strip with no columns has only cell 0.
    const int cols = std::max(1, FCols);
    // Cells are counted row by row from the top left. With 2 columns, index 3 gives column 1 and
    // row 1, so a 32 by 32 button with no offset reads the rectangle at (32, 32). The row count
    // plays no part.
    const int column = FIndex % cols;
    const int row = FIndex / cols;
    const int w = FWidth != 0 ? FWidth : buttonSize.width();
    const int h = FHeight != 0 ? FHeight : buttonSize.height();
    return QRect(FLeft + column * w, FTop + row * h, w, h);
}

// --- Notificator --------------------------------------------------------------------------

TGraphicNotificator &TGraphicNotificator::Instance()
{
    // Built on the first call, so it is there before the first resource registers, whatever the
    // order in which static objects start.
    static TGraphicNotificator instance;
    return instance;
}

void TGraphicNotificator::Add(TGraphicResource *resource) { FResources.push_back(resource); }

void TGraphicNotificator::Remove(TGraphicResource *resource)
{
    FResources.erase(std::remove(FResources.begin(), FResources.end(), resource), FResources.end());
}

void TGraphicNotificator::PictureChanged(const TGraphicPicture *picture)
{
    // A handler may create or free resources, so the list is walked over a copy.
    const std::vector<TGraphicResource *> resources = FResources;
    for (TGraphicResource *resource : resources) {
        // The pointer from the copy is only compared here, not followed, because an earlier
        // handler may have freed that resource. A resource created during the walk is not in the
        // copy and is not told.
        if (std::find(FResources.begin(), FResources.end(), resource) == FResources.end())
            continue;
        // The handler is called directly because no field of the resource has changed, only the
        // picture behind it.
        if (resource->Image() == picture && resource->OnChange)
            resource->OnChange();
    }
}

// --- Button -------------------------------------------------------------------------------

TGraphicButton::TGraphicButton(QWidget *parent) : QWidget(parent), FResource(std::make_unique<TGraphicResource>())
{
    resize(32, 32);
    // Without tracking, Qt reports moves only while a mouse button is held, and the hover cell
    // would not appear.
    setMouseTracking(true);
    // The composed picture covers the whole button.
    setAttribute(Qt::WA_OpaquePaintEvent);
    FRepeatTimer.setSingleShot(false);
    connect(&FRepeatTimer, &QTimer::timeout, this, &TGraphicButton::RepeatTick);
    // The lambda holds a bare pointer to the button, which is why the destructor clears it first.
    FResource->OnChange = [this] { ResourceChanged(); };
}

TGraphicButton::~TGraphicButton()
{
    FResource->OnChange = nullptr;
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
}

void TGraphicButton::ResourceChanged()
{
    FRenderNeeded = true;
    // repaint() draws before it returns, so a new cell is on screen before the code after the
    // setter goes on. A hidden button just keeps the flag and composes at its next paint.
    if (isVisible())
        repaint();
}

void TGraphicButton::SetCaption(const QString &caption)
{
    if (caption == FCaption)
        return;
    FCaption = caption;
    FRenderNeeded = true;
    update();
}

void TGraphicButton::SetTransparency(int value)
{
    // Clamping comes before the comparison, so asking for 150 when the value is already 100
    // changes nothing.
    value = std::clamp(value, 0, 100);
    if (value == FTransparency)
        return;
    FTransparency = value;
    FRenderNeeded = true;
    update();
}

// The threshold matters to hit testing alone, so nothing needs to be composed again.
void TGraphicButton::SetActiveAlpha(int value) { FActiveAlpha = std::clamp(value, 0, 255); }

void TGraphicButton::SetIndexUnlessNone(int index)
{
    if (index != -1)
        FResource->SetIndex(index);
}

void TGraphicButton::SetPressed(bool value)
{
    FPressed = value;
    // The conditional covers the whole "or": cursor within the rectangle, or pointer already known
    // to be inside, picks the enter cell, otherwise the normal one. The cursor is asked directly
    // because FInside changes only when events arrive. An index of -1 keeps the cell shown now.
    if (value)
        SetIndexUnlessNone(FResource->AutoPressed);
    else
        SetIndexUnlessNone(rect().contains(mapFromGlobal(QCursor::pos())) || FInside ? FResource->AutoEnter : FResource->AutoNormal);
    FRenderNeeded = true;
    update();
}

bool TGraphicButton::HitTest(const QPoint &point) const
{
    if (!rect().contains(point))
        return false;
    const TGraphicPicture *image = FResource->Image();
    if (!image || !image->HasPicture())
        return false;
    // The strip position uses the resource's own cell size, as the skins were laid out.
    const int cols = std::max(1, FResource->Cols());
    const int column = FResource->Index() % cols;
    const int row = FResource->Index() / cols;
    // Maps a button point into the strip. With a cell width of 32, 2 columns, index 1 and no
    // offsets, the point (5, 6) reads the strip at (37, 6).
    const QPoint at(column * FResource->Width() + FResource->Left() + point.x(),
                    row * FResource->Height() + FResource->Top() + point.y());
    const QImage &picture = image->Picture();
    if (!picture.rect().contains(at))
        return false;
    // At threshold 0 a fully transparent pixel counts as a hit as well; at 128 a pixel of alpha
    // 127 misses and one of 128 hits.
    return FActiveAlpha < 0 || qAlpha(picture.pixel(at)) >= FActiveAlpha;
}

void TGraphicButton::DropBackground()
{
    // A null image is the sign for Render to capture again. The capture belongs to one position
    // and size, so a move or a resize must come through here.
    FBackground = QImage();
    FRenderNeeded = true;
    update();
}

void TGraphicButton::CaptureBackground()
{
    // Without a parent this stays transparent but is not null, so it still counts as captured.
    FBackground = QImage(size(), QImage::Format_ARGB32);
    FBackground.fill(Qt::transparent);
    QWidget *parent = parentWidget();
    if (!parent)
        return;
    // The parent's own painting behind the button, then the siblings below it that overlap it.
    parent->render(&FBackground, QPoint(0, 0), QRegion(geometry() & parent->rect()), QWidget::DrawWindowBackground);
    // Qt keeps child widgets in stacking order, lowest first. Stopping at this button leaves out
    // what lies above it, and also keeps the button from rendering itself into its own background.
    for (QObject *child : parent->children()) {
        if (child == this)
            break;
        auto *sibling = qobject_cast<QWidget *>(child);
        if (!sibling || sibling->isWindow() || !sibling->isVisible() || !sibling->geometry().intersects(geometry()))
            continue;
        // The offset moves the sibling into the button's coordinates: a sibling at (10, 10) behind
        // a button at (30, 10) is drawn at (-20, 0).
        sibling->render(&FBackground, sibling->pos() - pos(), QRegion(sibling->rect()), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
}

void TGraphicButton::Render()
{
    const std::uint32_t color = FResource->Color();
    // The background is needed only when a tint or a transparency is set; otherwise the capture
    // and its rendering of other widgets are skipped.
    const bool blending = color != GraphicNoColor || FTransparency != 0;
    if (blending && FBackground.isNull())
        CaptureBackground();

    FComposed = blending ? FBackground.copy() : QImage(size(), QImage::Format_ARGB32);
    if (!blending)
        FComposed.fill(Qt::black);

    QImage cell(size(), QImage::Format_ARGB32);
    cell.fill(Qt::transparent);
    const TGraphicPicture *image = FResource->Image();
    const bool hasImage = image && image->HasPicture();
    if (hasImage) {
        QPainter p(&cell);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        // The strip cell is scaled to the button when the sizes differ: a 16 by 16 cell fills a 32
        // by 32 button at double size.
        p.drawImage(cell.rect(), image->Picture(), FResource->CellRect(size()));
        p.end();
        if (color != GraphicNoColor) {
            // With the colour 0x800000FF the threshold is 128 and the tint is pure red. A pixel of
            // alpha 127 keeps its own colour, while one of alpha 200 turns red and keeps alpha
            // 200, so the shape and its soft edges survive.
            const int threshold = int(color >> 24);
            const int r = int(color & 0xFF), g = int((color >> 8) & 0xFF), b = int((color >> 16) & 0xFF);
            for (int y = 0; y < cell.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(cell.scanLine(y));
                for (int x = 0; x < cell.width(); ++x) {
                    const int a = qAlpha(line[x]);
                    if (a >= threshold)
                        line[x] = qRgba(r, g, b, a);
                }
            }
        }
    } else {
        cell.fill(ButtonColor);
    }

    // The caption goes into the cell before the blend, so with a strip and a transparency of 100
    // it disappears together with the cell.
    if (!FCaption.isEmpty()) {
        QPainter p(&cell);
        p.setFont(font());
        p.setPen(palette().color(QPalette::ButtonText));
        p.setClipRect(cell.rect());
        const QFontMetrics metrics(font());
        // A caption wider than the button gets a negative start and is cut evenly on both sides:
        // 40 pixels of text on a width of 32 starts at -4.
        const int x = (width() - metrics.horizontalAdvance(FCaption)) / 2;
        const int y = (height() - metrics.height()) / 2;
        p.drawText(x, y + metrics.ascent(), FCaption);
    }

    // Without a strip the flat button colour is laid down opaque, even when a tint or a
    // transparency is set.
    if (!blending || !hasImage) {
        // Copied over as it stands: the cell's colours, opaque.
        QPainter p(&FComposed);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, cell.convertToFormat(QImage::Format_RGB32));
        return;
    }
    if (FTransparency >= 100)
        return;  // only the background
    for (int y = 0; y < FComposed.height(); ++y) {
        auto *out = reinterpret_cast<QRgb *>(FComposed.scanLine(y));
        const auto *in = reinterpret_cast<const QRgb *>(cell.constScanLine(y));
        for (int x = 0; x < FComposed.width(); ++x) {
            const int a = qAlpha(in[x]);
            if (a == 0)
                continue;
            const double k = a / 255.0;
            // With alpha 128, a background of 100 and a front of 200 the parts round to 50 and
            // 100, giving 150. The two weights add up to 1, so the sum stays within 255.
            const auto mix = [k](int back, int front) { return int(std::lround((1 - k) * back) + std::lround(k * front)); };
            out[x] = qRgba(mix(qRed(out[x]), qRed(in[x])), mix(qGreen(out[x]), qGreen(in[x])), mix(qBlue(out[x]), qBlue(in[x])), 255);
        }
    }
}

void TGraphicButton::paintEvent(QPaintEvent *)
{
    if (FRenderNeeded || FComposed.size() != size()) {
        Render();
        FRenderNeeded = false;
    }
    // The handler receives the cached picture itself. What it draws there stays until the next
    // Render, and a repaint without one calls it again on top of its earlier drawing.
    if (OnPaint)
        OnPaint(this, FComposed);
    QPainter p(this);
    p.drawImage(0, 0, FComposed);
}

void TGraphicButton::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && HitTest(at)) {
        FMouseDown = true;
        if (isEnabled() && !FPressed)
            SetIndexUnlessNone(FResource->AutoPressed);
        // The first repeat waits four intervals, so a short click does not repeat: at 50 ms the
        // first tick comes after 200 ms, and RepeatTick then shortens the timer to 50 ms.
        if (TimerMouseDown > 0) {
            FRepeatTag = 1;
            FRepeatTimer.start(4 * TimerMouseDown);
        }
    }
    emit MouseDown(event->button(), event->modifiers(), at);
}

void TGraphicButton::RepeatTick()
{
    if (FRepeatTag != 1) {
        FRepeatTimer.stop();
        return;
    }
    FRepeatTimer.setInterval(TimerMouseDown);
    // A tick has no mouse event behind it, so receivers get a fixed position and no modifiers.
    emit MouseDown(Qt::LeftButton, Qt::NoModifier, QPoint(0, 0));
}

void TGraphicButton::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    emit MouseMove(event->modifiers(), at);
    if (at == FLastPos)
        return;
    FLastPos = at;
    const TGraphicPicture *image = FResource->Image();
    const bool inside = rect().contains(at);
    // On the visible shape the cell follows the held state. Off the shape but within the
    // rectangle, the normal cell returns only if the button is not held, so a held button keeps
    // its pressed cell.
    if (isEnabled() && image && image->HasPicture() && inside && !FPressed) {
        const bool hit = HitTest(at);
        if (hit) {
            const int index = FMouseDown ? FResource->AutoPressed : FResource->AutoEnter;
            if (index != -1 && index != FResource->Index())
                FResource->SetIndex(index);
        } else if (!FMouseDown && FResource->AutoNormal != -1 && FResource->AutoNormal != FResource->Index()) {
            FResource->SetIndex(FResource->AutoNormal);
        }
    }
    // A latched button keeps its pressed cell but still sees the pointer come and go, so it
    // gives up the grab it took on entering.
    if (isEnabled()) {
        if (inside && !FInside)
            PointerEntered();
        else if (!inside && FInside)
            PointerLeft();
    }
}

void TGraphicButton::PointerEntered()
{
    // Set before the signal and the grab, so that a move handled in the meantime is not taken for
    // a second entry. While the mouse button is held Qt already sends the moves here, and no grab
    // is taken.
    FInside = true;
    emit MouseEnter();
    // Moves outside the button keep arriving, so leaving is seen even on a fast move.
    if (isVisible() && !FMouseDown)
        grabMouse();
}

void TGraphicButton::PointerLeft()
{
    // Cleared first, because a leave event that arrives during the signal or the release would
    // otherwise run this a second time.
    FInside = false;
    if (isEnabled() && !FPressed && FResource->AutoLeave != -1) {
        FResource->SetIndex(FResource->AutoLeave);  // repaints at once
    }
    // No point inside the button equals this, so coming back at the same spot is not dismissed as
    // a repeated position.
    FLastPos = QPoint(-1, -1);
    emit MouseLeave();
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
}

void TGraphicButton::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (FInside && isEnabled())
        PointerLeft();
}

void TGraphicButton::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // Remembered because the flag is cleared below, before the click is decided.
    const bool wasDown = FMouseDown;
    if (event->button() == Qt::LeftButton) {
        FMouseDown = false;
        if (isEnabled() && !FPressed && rect().contains(at)) {
            if (FResource->AutoEnter != -1 && HitTest(at))
                FResource->SetIndex(FResource->AutoEnter);
            else
                SetIndexUnlessNone(FResource->AutoNormal);
        }
        FRepeatTag = 0;
        FRepeatTimer.stop();
    }
    emit MouseUp(event->button(), event->modifiers(), at);
    // A click needs both the press and the release on the shape. The test reads the cell now
    // shown, which the code above may just have changed.
    if (event->button() == Qt::LeftButton && wasDown && HitTest(at))
        emit Click();
}

void TGraphicButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && HitTest(at)) {
        // Qt sends the second press of a double click as this event. Marking the button held lets
        // the release that follows emit Click again, but neither MouseDown nor the repeat timer is
        // started.
        FMouseDown = true;
        emit DblClick();
    }
}

void TGraphicButton::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    DropBackground();
}

void TGraphicButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    DropBackground();
}

void TGraphicButton::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A hidden button gets no release or leave event, so the held state, the repeat and the grab
    // end here, without MouseUp or MouseLeave being emitted.
    FRepeatTag = 0;
    FRepeatTimer.stop();
    FMouseDown = false;
    FInside = false;
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
}

// A disabled widget is sent no mouse events, so a button disabled while it holds the grab it took
// on entering (a scroll button that reaches its end under the pointer) would never see the
// pointer leave and keep every click of the window from then on.
void TGraphicButton::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled() && QWidget::mouseGrabber() == this) {
        // With the flag cleared, the next move after the button is enabled again counts as a fresh
        // entry and takes the grab anew.
        FInside = false;
        FLastPos = QPoint(-1, -1);
        releaseMouse();
    }
}

void TGraphicButton::CopyFrom(const TGraphicButton &source)
{
    setGeometry(source.geometry());
    FCaption = source.FCaption;
    ButtonColor = source.ButtonColor;
    setCursor(source.cursor());
    setEnabled(source.isEnabled());
    setFont(source.font());
    setToolTip(source.toolTip());
    Link = source.Link;
    // Set directly, because SetPressed would choose a cell from the cursor position; the index
    // comes with the resource copied next.
    FPressed = source.FPressed;
    FResource->CopyFrom(*source.FResource);
    setProperty("Tag", source.property("Tag"));
    TimerMouseDown = source.TimerMouseDown;
    FTransparency = source.FTransparency;
    setVisible(source.isVisible());
    OnPaint = source.OnPaint;
    FRenderNeeded = true;
    update();
}

// --- Skin pictures ------------------------------------------------------------------------

void LoadSkinPicture(QImage &bitmap, const QString &fileName, std::unique_ptr<QIODevice> stream)
{
    QString name = FindFileCaseInsensitive(fileName);
    if (name.isEmpty()) {
        // The first extension that finds a file wins, so a ".psd" is preferred to the other two.
        for (const char *ext : {".psd", ".fcc", ".fll"}) {
            name = FindFileCaseInsensitive(ChangeFileExt(fileName, QLatin1String(ext)));
            if (!name.isEmpty())
                break;
        }
    }
    if (name.isEmpty()) {
        ReadPsdToBitmap(bitmap, fileName);  // fails with the file system's error
        return;
    }
    // The choice goes by the file that was found, not the one asked for: a request for "up.bmp"
    // met by "up.fcc" needs the stream.
    const QString ext = ExtractFileExt(name).toLower();
    if (ext == u".fll")
        return;
    if (ext == u".fcc") {
        if (!stream)
            return;
        // A stream that is already open is read from its current position to the end.
        if (!stream->isOpen() && !stream->open(QIODevice::ReadOnly))
            throw EFileStreamError(QStringLiteral("Cannot read the picture data of \"%1\".").arg(name));
        ReadPsdDataToBitmap(bitmap, stream->readAll());
        return;
    }
    ReadPsdToBitmap(bitmap, name);
}
