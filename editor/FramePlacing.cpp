/*
 * Keeps the frames placed on a print sheet: selects, drags, copies, pastes, deletes and draws
 * them. Mouse positions arrive in window pixels and DesignPoint turns them into design units;
 * PlacementScreenRect goes the other way. A press starts a drag or a rubber band, moves update it,
 * and the release selects, redraws and resets the state through EndDrag. Placement i belongs to
 * document frame i, so deleting and reordering must change both lists. Changes are gathered in the
 * global UpdateRect, which DrawSheet uses to skip untouched placements; an empty one means the
 * whole sheet.
 */
#include "editor/FramePlacing.h"

#include "document/form/DashedFrame.h"
#include "document/form/QvCustomForm.h"
#include "document/form/WorkFormLinks.h"
#include "foundation/DesignUnits.h"
#include "foundation/pictures/BitmapSmart.h"
#include "foundation/pictures/ImageRoutines.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/Format.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Numbers.h"
#include "platform/rt/Paths.h"
#include "platform/ui/WaitCursor.h"
#include "printing/FormMakeCopy.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace {

TTessaroGlobals &G() { return TessaroGlobals(); }

const TColorRef SelectionGreen = MakeColorRef(0, 128, 0);

// Uses the stored corners, so right() and bottom() are passed exactly as the QRect was given them
// and not as left plus width.
QRect CornersToWinRect(const QRect &r) { return WinRect(r.left(), r.top(), r.right(), r.bottom()); }

} // namespace

// The document pastes, copies and deletes frames through the sheet layout window; here that is
// the sheet layout itself.
class TBitmapForm::TDocumentLink : public TSheetLayoutWindow {
public:
    explicit TDocumentLink(TBitmapForm &sheet) : FSheet(sheet) {}
    TQvCustomBitmapForm &Layout() override { return FSheet; }
    // Pasting deselects the old placements, so their area has to be noted for repainting first.
    void PreparePaste() override { FSheet.UpdateRectFromSelection(); }
    void CopySelectedPlacements() override { FSheet.CopySelectedPlacements(); }
    void AppendClipboardPlacements() override { FSheet.PastePlacements(); }
    void DeleteSelectedFrames() override { FSheet.DeleteSelectedPlacements(); }

private:
    TBitmapForm &FSheet;
};

TBitmapForm::TBitmapForm(TSheetLayoutHost &host)
    : FHost(host), FLink(std::make_unique<TDocumentLink>(*this)),
      FLinkScope(std::make_unique<TSheetLayoutWindowScope>(*FLink))
{
    // Runs while there may be no document yet; ReadMargins allows for that.
    ReadMargins();
    Banding = false;
    // NoPosition means that no band is on the canvas, so DrawRubberBand has nothing to take away
    // at first.
    BandEndX = BandEndY = NoPosition;
    // A design opens with its placements' sizes and places; their pictures are drawn when the
    // sheet first shows them or the printer prints them.
    RenderWhenShown = true;
}

TBitmapForm::~TBitmapForm()
{
    // The scope was made from the link by reference, so it has to end while the link still exists.
    FLinkScope.reset();
    ClearCopyBuffer();
}

// Dereferences without a check. The mouse handlers and the extra-paper commands test
// FHost.Document() before they get here.
TQvCustomForm &TBitmapForm::Doc() const { return *FHost.Document(); }

bool TBitmapForm::SecondSideCurrent() const { return G().SecondSideShown != 0; }

// The second side has its own window only when the host supplies one; otherwise both sides use the
// main view, which must then exist.
TSheetWindow &TBitmapForm::WindowInUse() const
{
    TSheetWindow *second = FHost.SecondSideView();
    return SecondSideCurrent() && second ? *second : *FHost.MainView();
}

QPoint TBitmapForm::DesignPoint(int x, int y) const
{
    const QPoint offset = WindowInUse().PageOffset();
    const double zoom = FHost.Zoom();
    return QPoint(RoundInt((x - offset.x()) / zoom), RoundInt((y - offset.y()) / zoom));
}

// The main view counts as the second side only for a two-sided document with SideView at 2. Any
// other sender is taken as the second side's window.
void TBitmapForm::SetCurrentSideFor(const TSheetWindow &sender)
{
    if (&sender == FHost.MainView())
        G().SecondSideShown = Doc().TwoSided && G().SideView == 2 ? 1 : 0;
    else
        G().SecondSideShown = 1;
}

// ---- mouse --------------------------------------------------------------------------------

void TBitmapForm::PlacingMouseMove(TSheetWindow &sender, int x, int y)
{
    if (!FHost.Document())
        return;
    // Comes first, because WindowInUse, and with it DesignPoint and the drawing, depends on the
    // current side.
    SetCurrentSideFor(sender);
    // A press on a placement sets both flags, so Dragging has to be tested before Banding.
    if (Dragging) {
        // Placements on an extra paper keep their cells.
        if (Doc().ExtraPaperName.trimmed().isEmpty())
            MovePlacements(x, y, FHost.Zoom());
    } else if (Banding) {
        DrawRubberBand(x, y, false);
    } else {
        const QPoint p = DesignPoint(x, y);
        // Banding is off in this branch, so the hit test only reports and leaves the selection
        // alone.
        sender.SetSheetCursor(HitTestPlacement(p.x(), p.y()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    if (sender.InPageArea(x, y))
        sender.ShowPosition(x, y);
    else
        sender.ShowPosition(-1, -1);
}

void TBitmapForm::PlacingMouseDown(TSheetWindow &, Qt::MouseButton button, int x, int y)
{
    if (!FHost.Document())
        return;
    // Set before the hit test, because HitTestPlacement changes the selection only while Banding
    // is on.
    Banding = true;
    // Called here for the old selection and again after a hit for the new one, so the bounds cover
    // both when the outlines change.
    AddSelectedToBounds();
    if (button != Qt::LeftButton) {
        Banding = false;
        FHost.SetPlacingPopup(Doc().FrameCount() >= 1);
        return;
    }
    const QPoint p = DesignPoint(x, y);
    if (HitTestPlacement(p.x(), p.y()) >= 0) {
        Dragging = true;
        AddSelectedToBounds();
        TDc &canvas = WindowInUse().Canvas();
        canvas.SelectPen(TPen(psDot, 1, 0));
        // In this mode drawing the same outline twice restores the pixels, which lets
        // MovePlacements take the old outline away without repainting the sheet.
        canvas.SetROP2(r2NotXorPen);
    } else {
        // The band's fixed corner stays in window pixels, since the band is drawn in them;
        // SelectInRect converts it later.
        LastX = x;
        LastY = y;
    }
}

void TBitmapForm::PlacingMouseUp(TSheetWindow &, Qt::MouseButton button, int x, int y)
{
    if (button == Qt::RightButton || !FHost.Document())
        return;
    Banding = false;
    // Must precede Redraw, which repaints by the update area set here.
    UpdateRectFromSelection();
    if (!Dragging) {
        // Takes the last band off the canvas before the selection outlines are drawn. A drag has
        // no band and keeps its selection.
        DrawRubberBand(x, y, true);
        SelectInRect(x, y);
    }
    FHost.Redraw();
    FHost.FrameListSelectCurrent();
    // Last, because SelectInRect still needs LastX and LastY and the band its end point.
    EndDrag();
}

// ---- hit test and selection ---------------------------------------------------------------

int TBitmapForm::HitTestPlacement(int x, int y)
{
    const int hit = HitTestPlacements(Placements, x, y, SecondSideCurrent(), Doc().PageWidth);
    if (!Banding)
        return hit;
    // A press on a placement that is already selected keeps the whole selection, so several can be
    // dragged together. A press elsewhere clears it first.
    if (hit < 0 || !Placements[size_t(hit)].Selected)
        DeselectAll();
    if (hit >= 0)
        Placements[size_t(hit)].Selected = true;
    Doc().CurrentFrame = OnlySelectedPlacement(Placements);
    return hit;
}

void TBitmapForm::SelectInRect(int x, int y)
{
    // There is no anchor when the button did not go down on an empty spot of the sheet.
    if (LastX == NoPosition || LastY == NoPosition)
        return;
    // The corners go on in drag order, so a band drawn up or to the left reaches
    // SelectPlacementsInBand with its end before its anchor.
    const QPoint anchor = DesignPoint(LastX, LastY), end = DesignPoint(x, y);
    Doc().CurrentFrame = SelectPlacementsInBand(Placements, QRect(anchor, end), SecondSideCurrent(), Doc().PageWidth);
    TSheetWindow &window = WindowInUse();
    TDc &canvas = window.Canvas();
    const TPen kept = canvas.SelectPen(TPen(psSolid, 2, SelectionGreen));
    DrawSelectionFrames(canvas, FHost.Zoom());
    canvas.SelectPen(kept);
    window.CanvasChanged();
    FHost.RefreshFrameList();
}

void TBitmapForm::DrawRubberBand(int x, int y, bool eraseOnly)
{
    TSheetWindow &window = WindowInUse();
    TDc &canvas = window.Canvas();
    // Sorts the corners so that the band may run in any direction: anchor (100, 80) and pointer
    // (40, 120) give 40, 80, 100, 120.
    auto focus = [&](int x2, int y2) {
        canvas.DrawFocusRect(std::min(LastX, x2), std::min(LastY, y2), std::max(LastX, x2), std::max(LastY, y2));
    };
    // The focus rectangle is drawn by inversion. BandEndX is not reset after an erase-only call;
    // EndDrag does that, and a second erase before it would bring the band back.
    if (BandEndX != NoPosition)
        focus(BandEndX, BandEndY);   // drawn again, which takes it away
    if (!eraseOnly) {
        focus(x, y);
        BandEndX = x;
        BandEndY = y;
    }
    window.CanvasChanged();
}

void TBitmapForm::MovePlacements(int x, int y, double zoom)
{
    TSheetWindow &window = WindowInUse();
    TDc &canvas = window.Canvas();
    DrawSelectionFrames(canvas, zoom);
    // Without an earlier pointer position there is no distance to move by; the first move of a
    // drag then just records where the pointer is.
    if (LastX > 0 && LastY > 0) {
        // A pointer step of 10 pixels at a zoom of 0.5 is 20 design units.
        int dx = RoundInt((x - LastX) / zoom);
        const int dy = RoundInt((y - LastY) / zoom);
        // Left is kept as seen on the first side. The second side is mirrored, so a move to the
        // right there makes Left smaller.
        if (SecondSideCurrent())
            dx = -dx;
        for (TBitmapPlacement &p : Placements) {
            if (p.Selected) {
                p.Left += dx;
                p.Top += dy;
            }
        }
    }
    DrawSelectionFrames(canvas, FHost.Zoom());
    LastX = x;
    LastY = y;
    window.CanvasChanged();
}

void TBitmapForm::EndDrag()
{
    Dragging = false;
    // WindowInUse may fall back on the main view, so that has to exist before the canvas is
    // touched.
    if (FHost.MainView()) {
        TDc &canvas = WindowInUse().Canvas();
        // Back to plain drawing with a solid pen; otherwise later outlines would still be inverted
        // and dotted.
        canvas.SetROP2(r2CopyPen);
        TPen pen = canvas.Pen();
        pen.Style = psSolid;
        canvas.SelectPen(pen);
    }
    LastX = LastY = NoPosition;
    BandEndX = BandEndY = NoPosition;
}

// ---- drawing ------------------------------------------------------------------------------

QRect TBitmapForm::PlacementScreenRect(int index, double zoom) const
{
    const TQvCustomForm &doc = Doc();
    // The :: is needed, because inside the class the plain name finds this method and not the free
    // function.
    return ::PlacementScreenRect(PlacementAt(index), zoom, WindowInUse().PageOffset(), SecondSideCurrent(),
                                 doc.PageWidth / double(G().DesignScale));
}

void TBitmapForm::DrawSheet(TDc &target, bool marks, double zoom)
{
    const TUpdateRect u = G().UpdateRect;
    const bool second = SecondSideCurrent();
    const int pageOverScale = RoundInt(Doc().PageWidth / double(G().DesignScale));
    for (int i = 0; i < PlacementCount(); ++i) {
        const TBitmapPlacement &p = PlacementAt(i);
        // Mirrors the placement for the second side: on a page 1000 wide, Left 100 and Width 200
        // give 1000 - 100 - 200 - 1 = 699.
        const int left = second ? pageOverScale - p.Left - p.Width - 1 : p.Left;
        // Placements that merely touch the update area are drawn too.
        if (u.IsEmpty()
            || (left <= u.Right && left + p.Width >= u.Left && p.Top <= u.Bottom && p.Top + p.Height >= u.Top))
            DrawPlacement(target, i, marks, zoom);
    }
    // Drawn after the pictures, so that no later placement covers a selection outline.
    const TPen kept = target.SelectPen(TPen(psSolid, 2, SelectionGreen));
    DrawSelectionFrames(target, zoom);
    target.SelectPen(kept);
    // The gathered bounds are used up once the sheet is drawn, and the next gesture starts without
    // them.
    SelLeft = SelTop = SelRight = SelBottom = NoBound;
}

void TBitmapForm::DrawPlacement(TDc &target, int index, bool marks, double zoom)
{
    // The picture may not exist yet, as the constructor puts rendering off until it is needed.
    // Rendering reads the frame of the same index, hence the range test.
    if (TQvCustomForm *document = FHost.Document(); document && index < document->FrameCount())
        EnsureRendered(index, *document);
    TBitmapPlacement &p = PlacementAt(index);
    TSheetWindow &window = WindowInUse();
    const bool mainWindow = &window == FHost.MainView();
    // With SideView at 2 the main window gets the second picture and the other window the first.
    // With other values the current side decides.
    const bool secondPicture = (SecondSideCurrent() && G().SideView != 2) || (mainWindow && G().SideView == 2);
    QRect screen = PlacementScreenRect(index, zoom);
    if (!p.HasContour && marks)
        DrawDashedFrame(target, screen, zoom);
    TBitmapSmart *picture = secondPicture ? p.SecondSide.get() : p.FirstSide.get();
    // The dashed mark above is already drawn, so a placement without a picture still shows its
    // place.
    if (!picture || picture->GetEmpty())
        return;
    // Built from two corners, so right() equals the picture's width: 200 for a picture 200 wide,
    // although width() would say 201. CornersToWinRect relies on this.
    QRect source(QPoint(0, 0), QPoint(picture->GetWidth(), picture->GetHeight()));
    if (!ClipStretch(screen, source, window.ClientSize()))
        return;
    const QRect to = CornersToWinRect(screen), from = CornersToWinRect(source);
    if (p.HasContour)
        DrawTransparentStretch(target, *picture, to, from);
    else
        picture->PaintRect(target, from, from, to, to, ropSrcCopy);
}

// Uses the pen and mode the caller has selected: solid green for a selection, dotted and inverted
// during a drag. The first corner is repeated to close the outline.
void TBitmapForm::DrawSelectionFrames(TDc &dc, double zoom)
{
    for (int i = 0; i < PlacementCount(); ++i) {
        if (!PlacementAt(i).Selected)
            continue;
        const QRect r = PlacementScreenRect(i, zoom);
        dc.Polyline(QPolygon{r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft(), r.topLeft()});
    }
}

// ---- update area --------------------------------------------------------------------------

void TBitmapForm::GrowBounds(int left, int top, int right, int bottom)
{
    // The first rectangle replaces the NoBound markers, which must not enter min and max. Later
    // ones widen it: 10, 10, 50, 50 and 40, 5, 90, 30 make 10, 5, 90, 50.
    if (SelLeft == NoBound && SelTop == NoBound && SelRight == NoBound && SelBottom == NoBound) {
        SelLeft = left;
        SelTop = top;
        SelRight = right;
        SelBottom = bottom;
        return;
    }
    SelLeft = std::min(SelLeft, left);
    SelTop = std::min(SelTop, top);
    SelRight = std::max(SelRight, right);
    SelBottom = std::max(SelBottom, bottom);
}

void TBitmapForm::AddSelectedToBounds()
{
    const bool small = FHost.Zoom() < 0.2;
    for (const TBitmapPlacement &p : Placements) {
        if (!p.Selected)
            continue;
        GrowBounds(p.Left, p.Top, p.Left + p.Width + 1, p.Top + p.Height + 1);
        if (small) {
            SelLeft -= 2;
            SelRight += 2;
            SelTop -= 2;
            SelBottom += 1;
        }
    }
}

// Design units added around a placement in the update area. At a zoom of 0.2 one window pixel
// covers 5 units, so a margin of 8 still reaches past one pixel.
int TBitmapForm::UpdateMargin() const { return Doc().Zoom <= 0.2 ? 8 : 6; }

// Joins the bounds gathered since the press with the present places, so that both the old and the
// new spot are repainted. With a margin of 6, a placement 50 wide dragged from Left 100 to 300
// gives an area from 94 to 356. With no bounds and no selection the area stays empty.
void TBitmapForm::UpdateRectFromSelection()
{
    G().UpdateRect.Clear();
    const int m = UpdateMargin();
    if (!(SelLeft == NoBound && SelTop == NoBound && SelRight == NoBound && SelBottom == NoBound))
        GrowUpdateRect(SelLeft - m, SelTop - m, SelRight + m, SelBottom + m);
    for (const TBitmapPlacement &p : Placements)
        if (p.Selected)
            GrowUpdateRect(p.Left - m, p.Top - m, p.Left + p.Width + m, p.Top + p.Height + m);
    FHost.MarkModified();
    FHost.RefreshFrameList();
}

// Adds to the update area without clearing it, so several placements can be gathered one after
// another.
void TBitmapForm::AddPlacementToUpdateRect(int index)
{
    const TBitmapPlacement &p = PlacementAt(index);
    const int m = UpdateMargin();
    GrowUpdateRect(p.Left - m, p.Top - m, p.Left + p.Width + m, p.Top + p.Height + m);
    FHost.MarkModified();
    FHost.RefreshFrameList();
}

// ---- commands -----------------------------------------------------------------------------

void TBitmapForm::ClearCopyBuffer()
{
    // The three lists are read with one common index in PastePlacements, so they are emptied
    // together.
    CopiedFirstSides.clear();
    CopiedSecondSides.clear();
    CopyBuffer.clear();
}

bool TBitmapForm::CopySelectedPlacements()
{
    ClearCopyBuffer();
    // EnsureRendered needs a document frame for each placement, so the loop stops at the shorter
    // list.
    const int frames = std::min(PlacementCount(), Doc().FrameCount());
    for (int i = 0; i < frames; ++i) {
        if (!PlacementAt(i).Selected)
            continue;
        // A placement that was never shown may have no picture yet, and an empty one would be
        // copied.
        EnsureRendered(i, Doc());
        const TBitmapPlacement &p = PlacementAt(i);
        CopyBuffer.push_back({p.Width, p.Height, p.Left, p.Top, p.Angle, p.HasContour});
        // An empty bitmap is stored for a missing side, which keeps both picture lists as long as
        // CopyBuffer.
        for (auto [from, to] : {std::pair{p.FirstSide.get(), &CopiedFirstSides}, std::pair{p.SecondSide.get(), &CopiedSecondSides}}) {
            auto copy = std::make_unique<TBitmapSmart>();
            if (from && !from->GetEmpty())
                copy->Assign(from);
            to->push_back(std::move(copy));
        }
    }
    return !CopyBuffer.empty();
}

void TBitmapForm::PastePlacements()
{
    // With an empty buffer nothing is pasted and the selection stays as it was.
    if (!CopyBuffer.empty())
        DeselectAll();
    for (size_t k = 0; k < CopyBuffer.size(); ++k) {
        const TCopiedPlacement &e = CopyBuffer[k];
        const int index = AddPlacement();
        TBitmapPlacement &p = PlacementAt(index);
        if (!CopiedFirstSides[k]->GetEmpty())
            p.FirstSide->Assign(CopiedFirstSides[k].get());
        if (!CopiedSecondSides[k]->GetEmpty())
            p.SecondSide->Assign(CopiedSecondSides[k].get());
        p.Width = e.Width;
        p.Height = e.Height;
        p.Angle = e.Angle;
        p.HasContour = e.HasContour;
        // Moved by 5 units so that the copy does not hide the original. The buffer keeps the old
        // place, so pasting again lands on the same spot.
        p.Left = e.Left + 5;
        p.Top = e.Top + 5;
        p.Selected = true;
        p.ContourShown = G().Param.ShowContour != 0;
        // Reads the placement's position and size, so it comes after they are set.
        AddPlacementToUpdateRect(index);
    }
    FHost.RefreshFrameList();
    FHost.UpdateFrameCommands(Doc().CurrentFrame >= 0);
}

void TBitmapForm::DeleteSelectedPlacements()
{
    // Taken before anything is erased, while the places to be repainted are still known.
    UpdateRectFromSelection();
    // The index stays put after an erase, because the next placement moves into it: with 1 and 2
    // of four selected, old 2 is found at 1 on the next pass.
    for (int i = 0; i < PlacementCount();) {
        if (!PlacementAt(i).Selected) {
            ++i;
            continue;
        }
        // DeleteCurrentFrame is told through CurrentFrame which frame goes, so that it matches the
        // placement erased.
        Doc().CurrentFrame = i;
        Placements.erase(Placements.begin() + i);
        FHost.DeleteCurrentFrame();
    }
    if (PlacementCount() == 0) {
        FHost.EnableEditFrame(false);
        return;
    }
    PlacementAt(0).Selected = true;
    AddPlacementToUpdateRect(0);
}

// Inverts the selection and deletes what is then selected; the kept placements end up deselected,
// and the first is selected again. If nothing was selected, the inversion marks them all and the
// sheet is emptied.
void TBitmapForm::KeepSelectedOnly()
{
    for (TBitmapPlacement &p : Placements)
        p.Selected = !p.Selected;
    DeleteSelectedPlacements();
    if (PlacementCount() > 0)
        PlacementAt(0).Selected = true;
}

void TBitmapForm::ReorderPlacements(bool value)
{
    // The callback makes the same exchanges in the document's frames, which keeps both lists in
    // step.
    ReorderPlacementList(Placements, value, [this](int a, int b) { FHost.ExchangeFrames(a, b); });
    const bool onlyOne = OnlySelectedPlacement(Placements) >= 0;
    // A single selected placement is now last or first in the list; later ones are drawn on top.
    // With several selected there is no current frame.
    Doc().CurrentFrame = onlyOne ? (value ? PlacementCount() - 1 : 0) : -1;
    UpdateRectFromSelection();
    FHost.Redraw();
}

void TBitmapForm::BringSelectedPlacementsToFront() { ReorderPlacements(true); }

void TBitmapForm::RotatePlacementAndRedraw(int index, int side, bool redraw)
{
    RotatePlacement(index, side);
    // On a two-sided document the turn of side 0 is not drawn at once; the turn of side 1 that
    // follows in TurnOnBothSides redraws both.
    if (redraw && (side == 1 || !Doc().TwoSided))
        FHost.Redraw();
}

void TBitmapForm::TurnOnBothSides(int index, bool redraw)
{
    RotatePlacementAndRedraw(index, 0, redraw);
    RotatePlacementAndRedraw(index, 1, redraw);
}

// ---- margins and copies -------------------------------------------------------------------

void TBitmapForm::ReadMargins()
{
    // Doc() cannot be used here, since the constructor calls this before a document is certain.
    const QString extraPaper = FHost.Document() ? FHost.Document()->ExtraPaperName : QString();
    Margins = ReadSheetMargins(extraPaper, G().Param.InterfaceFolder, G().OptionFilePath);
}

void TBitmapForm::PageSizePx(int &width, int &height) const
{
    const QSize page = SheetPageSizePx(Doc().PageWidthMm, Doc().PageHeightMm);
    width = page.width();
    height = page.height();
}

// Fills the sheet with copies of the kept placement. Paper of the usual kind takes its gaps and
// margins from the dialog; an extra paper leaves the layout to the host.
void TBitmapForm::MakeCopies(bool showDialog)
{
    // When CenterOnExtraPaper returns true it has already done the whole job.
    if (!FHost.Document() || CenterOnExtraPaper())
        return;
    if (Doc().ExtraPaperName.trimmed().isEmpty()) {
        TMakePrintCopyForm dialog;
        const bool inches = FHost.DisplayUnit() == TMakePrintCopyForm::InchUnit;
        dialog.Unit = FHost.DisplayUnit();
        dialog.MaxValue = inches ? 5 : 100;
        dialog.WarningLabel()->setText(QStringLiteral("Warning! Other images will be removed from the paper."));
        dialog.WarningLabel()->setVisible(PlacementCount() > 1);
        TSheetMargins &m = Margins;
        // Ties an edit field to its value in both units, so that filling and reading share one
        // list.
        struct TField {
            int Edit;
            float *Mm;
            float *In;
        };
        const TField fields[] = {{TMakePrintCopyForm::eHorizontal, &m.HorGapMm, &m.HorGapIn},
                                 {TMakePrintCopyForm::eVertical, &m.VerGapMm, &m.VerGapIn},
                                 {TMakePrintCopyForm::eLeft, &m.LeftMm, &m.LeftIn},
                                 {TMakePrintCopyForm::eTop, &m.TopMm, &m.TopIn}};
        for (const TField &f : fields)
            dialog.Edit(f.Edit)->setText(inches ? Format(QStringLiteral("%6.3f"), double(*f.In))
                                                : Format(QStringLiteral("%6.1f"), double(*f.Mm)));
        // Without the dialog its fields are still filled and read back, so both ways run through
        // the same code. The values take the rounding of the text with them: 12.34 mm comes back
        // as 12.3.
        if (showDialog && dialog.exec() != QDialog::Accepted)
            return;
        for (const TField &f : fields) {
            double value = 0;
            if (!TryStrToFloat(dialog.Edit(f.Edit)->text(), value))
                continue;   // a field that does not read keeps its value
            if (inches) {
                *f.In = float(value);
                *f.Mm = float(value * MmPerInch);
            } else {
                *f.Mm = float(value);
            }
        }
        // The layout works in design pixels, so the left and top margins are converted from the
        // unit that was just entered.
        if (inches) {
            m.LeftPx = InchesToDesignPixelsSingle(m.LeftIn);
            m.TopPx = InchesToDesignPixelsSingle(m.TopIn);
        } else {
            m.LeftPx = MmToDesignPixels(m.LeftMm);
            m.TopPx = MmToDesignPixels(m.TopMm);
        }
        // LayoutCopies takes placement 0 as its pattern, so the others have to go first.
        KeepSelectedOnly();
        LayoutCopies();
        // An empty update area makes DrawSheet draw the whole sheet.
        G().UpdateRect.Clear();
        FHost.Redraw();
        return;
    }
    if (showDialog && Doc().FrameCount() > 1 && MessageBox(CaptionText(116), QString(), MB_OKCANCEL) != IDOK)
        return;
    KeepSelectedOnly();
    FHost.ApplyExtraPaper();
    FHost.Redraw();
}

void TBitmapForm::LayoutCopies()
{
    if (PlacementCount() == 0)
        return;
    const bool inches = FHost.DisplayUnit() == TMakePrintCopyForm::InchUnit;
    const int gh = Margins.HorGapPx(inches), gv = Margins.VerGapPx(inches);
    int W = 0, H = 0;
    PageSizePx(W, H);
    const QSize page(W, H);
    const int w = PlacementAt(0).Width, h = PlacementAt(0).Height;
    if (!ItemFitsForCopies(w, h, gh, gv, page))
        return;
    // Fills the copy buffer once for the pastes below and in FillRemaining. It takes the selected
    // placement, which KeepSelectedOnly has left at index 0.
    FHost.CopyCommand();
    const TCopyGrid grid = CopyGrid(w, h, gh, gv, page, Margins.LeftPx, Margins.TopPx);
    for (size_t j = 0; j < grid.Positions.size(); ++j) {
        int index = 0;
        // The pattern itself takes the first position, so six positions need five pastes. A pasted
        // placement is the last in the list.
        if (j > 0) {
            FHost.PasteCommand();
            index = PlacementCount() - 1;
        }
        PlacementAt(index).Left = grid.Positions[j].x();
        PlacementAt(index).Top = grid.Positions[j].y();
    }
    FillRemaining(gv, gh, h, w, grid);
}

// Adds turned copies in the strips the grid leaves free. The arguments run gv, gh, h, w, the
// reverse of the order RemainingStripPositions expects.
void TBitmapForm::FillRemaining(int gv, int gh, int h, int w, const TCopyGrid &grid)
{
    int W = 0, H = 0;
    PageSizePx(W, H);
    for (const QPoint &at : RemainingStripPositions(grid, w, h, gh, gv, QSize(W, H), Margins.LeftPx, Margins.TopPx)) {
        FHost.PasteCommand();
        const int index = PlacementCount() - 1;
        // Turned before it is placed, so the position from the strip is what finally stands.
        TurnOnBothSides(index, false);
        PlacementAt(index).Left = at.x();
        PlacementAt(index).Top = at.y();
    }
}

bool TBitmapForm::FitOnExtraPaper(bool apply)
{
    if (!FHost.Document() || Doc().ExtraPaperName.trimmed().isEmpty() || PlacementCount() == 0)
        return false;
    const QString file = FindFileCaseInsensitive(G().Param.InterfaceFolder + QStringLiteral("extrapaper.ini"));
    if (file.isEmpty())
        return false;
    const TIniFile ini(file);
    const QString section = Doc().ExtraPaperName;
    const int paperFormat = ini.ReadInteger(section, QStringLiteral("paperformat"), -1);
    const QString rule = ini.ReadString(section, QStringLiteral("coefproporc"));
    const int orientation = Doc().Orientation;
    const TBitmapPlacement &p0 = PlacementAt(0);
    if (apply && ExtraPaperTurnsItem(paperFormat, rule, orientation, p0.Width, p0.Height))
        TurnOnBothSides(0, false);
    // A missing format reads as -1. The angle is fetched again, since the turn above may have
    // changed it.
    if (paperFormat == -1 || (paperFormat == orientation && PlacementAt(0).Angle == 0))
        return false;
    // Changes the stored margins even when apply is false, so a second call under the same
    // conditions swaps them again.
    if (paperFormat != orientation)
        Margins.SwapAxes();
    // With a blank rule the orientation alone decides: an unturned item is turned for orientation
    // 1, a turned one for orientation 0.
    if (apply && rule.trimmed().isEmpty()) {
        const int angle = PlacementAt(0).Angle;
        if ((angle == 0 && orientation == 1) || (angle != 0 && orientation == 0))
            TurnOnBothSides(0, false);
    }
    return true;
}

bool TBitmapForm::CenterOnExtraPaper()
{
    if (!FHost.Document() || Doc().ExtraPaperName.trimmed().isEmpty())
        return false;
    const QString file = FindFileCaseInsensitive(G().Param.InterfaceFolder + QStringLiteral("extrapaper.ini"));
    if (file.isEmpty())
        return false;
    TWaitCursor wait;
    if (TIniFile(file).ReadString(Doc().ExtraPaperName, QStringLiteral("sign")) != u"center")
        return false;
    KeepSelectedOnly();
    if (PlacementCount() > 0) {
        int W = 0, H = 0;
        PageSizePx(W, H);
        const TBitmapPlacement &p0 = PlacementAt(0);
        // Turns the item when it and the page lie in different directions: 300 x 500 on a page of
        // 2000 x 1000 is turned. A square page or item is left alone.
        if ((H < W && p0.Width < p0.Height) || (W < H && p0.Width > p0.Height))
            TurnOnBothSides(0, true);
        TBitmapPlacement &p = PlacementAt(0);
        // Worked out after the turn, with the size it left: 500 x 300 on 2000 x 1000 goes to 750,
        // 350.
        p.Left = (W - p.Width) / 2;
        p.Top = (H - p.Height) / 2;
        G().UpdateRect.Clear();
        FHost.Redraw();
    }
    // True even if no placement is left, which tells MakeCopies to do nothing more.
    return true;
}
