// The main window's view: the two modes, the zoom and the zoom boxes, the edit windows and
// their arrangement, unit, rulers, grid and mask, the drawing-tool buttons and the keys.
#include "editor/FormFormEditor.h"

#include "document/form/EditViewArithmetic.h"
#include "document/form/WorkForm.h"
#include "editor/EditMouse.h"
#include "editor/FramePlacing.h"
#include "editor/FrameProp.h"
#include "editor/SheetLayoutHost.h"
#include "foundation/state/IniApp.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Numbers.h"
#include "platform/ui/WaitCursor.h"
#include "printing/PrintPrinter.h"
#include "widgets/FormHelp.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

TTessaroGlobals &G() { return TessaroGlobals(); }

// The order of the names is the tool number: sbTypeShape passes a button's index to SetShapeTool,
// and InsertButtonClick relies on 2 being SBRectangle. Index 0 has to stay the arrow, because
// ResetToolButtons clears the shape buttons from index 1 on.
const char *const ToolButtonNames[] = {"ArrowButton", "SBLine",  "SBRectangle", "SBEllipse",
                                       "SBRoundRect", "SBCurve", "sbPolygon"};

// A control that takes typed text: keys that type characters stay with it.
bool TakesText(const QObject *object)
{
    // A combo box counts only while it is editable; a fixed list takes no typed characters, so the
    // window may use its keys.
    return qobject_cast<const QLineEdit *>(object) || qobject_cast<const QAbstractSpinBox *>(object)
        || qobject_cast<const QTextEdit *>(object) || qobject_cast<const QPlainTextEdit *>(object)
        || (qobject_cast<const QComboBox *>(object) && static_cast<const QComboBox *>(object)->isEditable());
}

bool IsPartitionNumberFrom23To26(const QString &t)
{
    // Text that is empty or not a whole number leaves ok false and so gives false: "24" passes,
    // while "7", "27" and "" do not.
    bool ok = false;
    const int n = t.toInt(&ok);
    return ok && n >= 23 && n <= 26;
}

QString ViewText(int row, const char *fallback)
{
    // The rows count from a base in the language table. A negative base means there is no such
    // table to read, and the English fallback is shown instead.
    return FormFormEditorTextBase() >= 0 ? LangGetString(FormFormEditorTextBase() + row) : QString::fromLatin1(fallback);
}

// Writes an option into main_info of the option file; a file that cannot be written keeps
// its old value.
void WriteMainInfoOption(const QString &key, const QString &value)
{
    const QString options = G().OptionFilePath;
    if (options.isEmpty())
        return;
    // The owner's write bit is added to the present permissions, so a read-only option file can
    // take the value and its other bits stay as they are.
    QFile::setPermissions(options, QFile::permissions(options) | QFileDevice::WriteOwner);
    // A failed write is swallowed because the callers have already set the option in memory: it
    // still holds for this session and is merely not remembered.
    try {
        TIniFile(options).WriteString(QStringLiteral("main_info"), key, value);
    } catch (...) {
    }
}

} // namespace

namespace {

// An edit window goes once the event it may be handling is over (a key or a click in it can
// close the design or drop the second side).
void DiscardEditWindow(TFormEditWin *&window)
{
    // The window is cut off from the document, the layout and its partner before it is hidden,
    // since deleteLater leaves it alive until control returns to the event loop. Clearing the
    // caller's pointer through the reference makes later tests of FEditWin1 or FEditWin2 see at
    // once that the window is gone.
    if (!window)
        return;
    window->SetDocument(nullptr, nullptr);
    window->SetPartner(nullptr);
    window->hide();
    window->deleteLater();
    window = nullptr;
}

} // namespace

void TFormFormEditor::CloseEditWindows()
{
    // The sheet host lets go of its views first, so that it holds no pointer to a window that is
    // about to be deleted.
    if (FSheetHost)
        FSheetHost->SetViews(nullptr, nullptr);
    DiscardEditWindow(FEditWin2);
    DiscardEditWindow(FEditWin1);
}

// ---- commands ------------------------------------------------------------------------------

void TFormFormEditor::ConnectViewCommands()
{
    // Connects a named action to a slot and passes over a name that has no action. The direct
    // Action(...)-> calls further down make no such test, so the tool, insert and arrow actions
    // must exist before this method runs.
    auto on = [this](const char *name, auto slot) {
        if (QAction *action = Action(QLatin1String(name)))
            connect(action, &QAction::triggered, this, slot);
    };
    for (const char *name : {"ZoomInMI", "SBZoomIN", "SBZoomIN1"})
        on(name, [this] { ZoomInMenuClick(); });
    for (const char *name : {"ZoomOutMI", "SBZoomOut", "SBZoomOut1"})
        on(name, [this] { ZoomOutMenuClick(); });
    for (const char *name : {"FitOnScreenMI", "SBFitOnScreen"})
        on(name, [this] { FitonScreenClick(); });
    for (const char *name : {"PlacingFrameMI"})
        on(name, [this] { PlacingFrameMIClick(); });
    on("EditFrameButton", [this] { EditFrameMIClick(); });
    connect(PlacingModeButton, &QPushButton::clicked, this, [this] { PlacingFrameMIClick(); });
    connect(EditModeButton, &QPushButton::clicked, this, [this] { EditFrameMIClick(); });
    on("RulersMI", [this] { RulersMIClick(); });
    on("ShowGridMI", [this] { ShowGridMIClick(); });
    on("MaskMI", [this] { MaskMIClick(); });
    on("InMillimetersMI", [this] { SetDisplayUnit(duMillimeters); });
    on("InpixelsMI", [this] { SetDisplayUnit(duPixels); });
    on("InInchesMI", [this] { SetDisplayUnit(duInches); });
    on("VerSplitMI", [this] { SplitMIClick(false); });
    on("HorSplitMI", [this] { SplitMIClick(true); });
    // Only a repaint is needed here: RepaintEditWindows goes through SyncViewSettings, which
    // copies the button's tick into FView.PrintableShown.
    on("PrintableButton", [this] { RepaintEditWindows(); });
    on("QuickInfoMI", [this] { QuickInfoMIClick(); });
    on("FixContourMI", [this] { FixContourMIClick(); });
    for (const char *name : {"UndoButton", "UndoMI"})
        on(name, [this] { UndoButtonClick(); });
    on("ResetOperButton", [this] { ResetOperButtonClick(); });
    on("ResetUndoButton", [this] { ResetUndoButtonClick(); });
    connect(CheckshowContour, &QCheckBox::clicked, this, [this] { CheckshowContourClick(); });
    // A click on a checkable action flips its tick before triggered arrives. sbTypeShape sets the
    // tick again, so clicking the tool already in use leaves it checked.
    for (const char *name : ToolButtonNames) {
        QAction *tool = Action(QLatin1String(name));
        tool->setCheckable(true);
        connect(tool, &QAction::triggered, this, [this, tool] { sbTypeShape(tool); });
    }
    for (const char *name : {"InsertTextButton", "InsertImageButton"})
        Action(QLatin1String(name))->setCheckable(true);
    on("InsertTextButton", [this] { InsertButtonClick(true); });
    on("InsertImageButton", [this] { InsertButtonClick(false); });
    on("InsertTextMI", [this] { InsertButtonClick(true); });
    on("InsertImageMI", [this] { InsertButtonClick(false); });
    Action(QStringLiteral("ArrowButton"))->setChecked(true);
    // Both tool bars take the same room, so that switching modes leaves the edit windows' room
    // as it was (fitting in one mode holds in the other).
    const int barHeight = std::max(toolpanelEdit->sizeHint().height(), toolpanelPlacing->sizeHint().height());
    toolpanelEdit->setFixedHeight(barHeight);
    toolpanelPlacing->setFixedHeight(barHeight);
    // The key preview of the window: every key of its controls passes the main window first.
    qApp->installEventFilter(this);
    for (QComboBox *box : {ScaleComboBox, ComboBoxPlacing}) {
        box->clear();
        for (const char *item : {"400%", "300%", "200%", "150%", "100%", "75%", "50%", "20%"})
            box->addItem(QLatin1String(item));
        box->setEditText(QStringLiteral("100%"));
        // A typed zoom such as "37%" is applied but not added to the list of fixed steps.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMinimumWidth(72);
        connect(box, &QComboBox::activated, this, [this, box] { ApplyZoomBoxText(box); });
        connect(box->lineEdit(), &QLineEdit::returnPressed, this, [this, box] { ApplyZoomBoxText(box); });
        // Return also raises editingFinished while the line still has the focus, and returnPressed
        // has handled that case. The focus test leaves only the case where the user goes
        // elsewhere, so the zoom is not applied twice.
        connect(box->lineEdit(), &QLineEdit::editingFinished, this, [this, box] {
            if (!box->lineEdit()->hasFocus())
                ApplyZoomBoxText(box);
        });
    }
}

// Each mode has its own zoom box with its own text; UpdateControls shows the same one that is
// picked here.
QComboBox *TFormFormEditor::ZoomBox() const { return G().PlacingMode ? ComboBoxPlacing : ScaleComboBox; }

// ---- document opened, modes ------------------------------------------------------------------

void TFormFormEditor::CreateFirstEditWindow()
{
    TWorkForm *doc = OpenDocument();
    // A window that exists already is kept, so calling this again for the next document creates no
    // second one.
    if (FEditWin1 || !doc)
        return;
    // The earlier update state is put back rather than simply switched on, so a caller that has
    // turned updates off keeps them off.
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    FEditWin1 = new TFormEditWin(FView, false, ClientArea);
    FEditWin1->setObjectName(QStringLiteral("EditWin1"));
    FEditWin1->SetDocument(doc, SheetLayout());
    FEditWin1->SetMouseHandler(&EditMouse());
    FEditWin1->show();
    setUpdatesEnabled(updates);
}

void TFormFormEditor::DocumentOpened()
{
    // Sets the view up for a newly opened document. The order matters: a valid current frame and
    // the paper size come first, then the edit window, then the controls and the zoom, and only
    // after these the snapshot and the Saved mark. The last step applies the zoom of the current
    // mode.
    TWorkForm *doc = OpenDocument();
    if (!doc)
        return;
    TTessaroGlobals &g = G();
    // TakeFrameSizeFromPlacement needs a valid index, so an unset frame becomes the first one. A
    // document without frames keeps its negative index, and no size is taken.
    if (doc->CurrentFrame < 0 && doc->FrameCount() > 0)
        doc->CurrentFrame = 0;
    // The document's page size counts only if both sides are positive; otherwise the editor's
    // present paper size stays and ApplyZoom writes it into the document.
    if (doc->PageWidthMm > 0 && doc->PageHeightMm > 0) {
        PaperWidth = doc->PageWidthMm;
        PaperHeight = doc->PageHeightMm;
    }
    TakeFrameSizeFromPlacement();
    CreateFirstEditWindow();
    PageWidthZ = RoundInt(PaperWidth * Zoom * PixelsPerMm);
    PageHeightZ = RoundInt(PaperHeight * Zoom * PixelsPerMm);
    doc->SetZoom(Zoom);
    UpdateControls(true);
    doc->GrabbedPoint = -1;
    // Without rescaling, no second side is shifted on opening. This call also makes the document's
    // page width equal to PaperWidth, so the rescaling call at the end finds no difference to
    // shift by.
    ApplyZoom(false);
    TWorkForm::TakeSnapshot(*doc);
    // This has to follow UpdateControls, which sets Saved to false whenever a document is open.
    doc->Saved = true;
    setWindowTitle(MessageText(1) + doc->TemplateName);
    Action(QStringLiteral("ArrowButton"))->setData(1);
    Action(QStringLiteral("ArrowButton"))->setChecked(true);
    for (const char *name : {"UndoButton", "ResetOperButton", "ResetUndoButton"})
        Action(QLatin1String(name))->setEnabled(false);
    for (const char *name : {"SaveFormMI", "SaveAsArchiveMI"})
        Action(QLatin1String(name))->setEnabled(true);
    if (TBitmapForm *sheet = SheetLayout())
        sheet->ReadMargins();
    // The entry is shown before ReadGalleryFlags, because that method may hide it again for the
    // design's partition; the other way round the flag would be lost.
    Action(QStringLiteral("DBEditorMI"))->setVisible(true);
    ReadGalleryFlags();
    if (g.PlacingMode)
        FitonScreenClick();
    else
        ApplyZoomBoxText(ScaleComboBox);
}

// The frame shown in edit mode takes the size of its placement, unturned and without the
// contour pixel that showing the contours added.
void TFormFormEditor::TakeFrameSizeFromPlacement()
{
    TWorkForm *doc = OpenDocument();
    TBitmapForm *sheet = SheetLayout();
    if (!doc || !sheet || doc->CurrentFrame < 0 || doc->CurrentFrame >= sheet->PlacementCount())
        return;
    TTessaroGlobals &g = G();
    TBitmapPlacement &p = sheet->PlacementAt(doc->CurrentFrame);
    // At 90 or 270 degrees the placement's sides are swapped against the frame's. A placement of
    // 300 by 200 at 90 degrees gives a frame of 200 by 300; at 0 or 180 degrees the sides are
    // taken as they are.
    const bool turned = p.Angle % 180 != 0;
    g.Param.FrameWidth = turned ? p.Height : p.Width;
    g.Param.FrameHeight = turned ? p.Width : p.Height;
    if (g.Param.ShowContour && p.ContourShown) {
        // The placement keeps the item's own size from here (the next rendering adds the
        // contour pixel again), so that a save in edit mode writes that size.
        --g.Param.FrameWidth;
        --g.Param.FrameHeight;
        --p.Width;
        --p.Height;
        // Clearing the mark keeps a second call from taking the pixel off again. With the contour
        // shown, a placement of 300 by 200 becomes 299 by 199 once and then stays so.
        p.ContourShown = false;
    }
}

// Switches to placing mode: the current frame is rendered into its placement on the sheet, the
// page is fitted to the window, and the placement is selected. Without both a document and a sheet
// layout nothing changes.
void TFormFormEditor::PlacingFrameMIClick()
{
    TWorkForm *doc = OpenDocument();
    TBitmapForm *sheet = SheetLayout();
    if (!doc || !sheet)
        return;
    TTessaroGlobals &g = G();
    TWaitCursor wait;
    try {
        if (TWorkFrame *frame = doc->CurrentWorkFrame())
            frame->ReleaseEditedImages();
        g.PlacingMode = 1;
        // The index is tested against the sheet's placements, not the document's frames, because
        // it is a placement that is rendered here and selected below.
        if (doc->CurrentFrame >= 0 && doc->CurrentFrame < sheet->PlacementCount())
            sheet->RenderPlacement(doc->CurrentFrame, g.Param.FrameWidth, g.Param.FrameHeight, 1.0, *doc);
        Zoom -= 0.1;
        FitonScreenClick();
        if (doc->CurrentFrame >= 0 && doc->CurrentFrame < sheet->PlacementCount())
            sheet->PlacementAt(doc->CurrentFrame).Selected = true;
        UpdateControls(true);
        // The first placing of a lone item on a plain sheet moves it off the paper's edge.
        if (doc->ExtraPaperName.isEmpty() && g.Param.FirstPlacingPending && doc->FrameCount() == 1
            && g.DesignInfo.PartitionId != u"24" && sheet->PlacementCount() > 0 && sheet->PlacementAt(0).Left < 1) {
            sheet->PlacementAt(0).Left = 30;
            sheet->PlacementAt(0).Top = 30;
        } else if (!doc->ExtraPaperName.isEmpty() && g.Param.FirstPlacingPending
                   && !QFile::exists(doc->GetExtraPaperPath())) {
            sheet->MakeCopies(false);
        }
        // The mark is cleared whether or not one of the two branches ran, so later switches to
        // placing mode leave the item where the user put it.
        g.Param.FirstPlacingPending = 0;
        ResetToolButtons();
        RepaintEditWindows();
        ShowQuickTopic(QStringLiteral("printprev"));
    } catch (const std::exception &) {
        // An exception from the rendering or the steps after it puts edit mode back, and the
        // controls are set again to match it.
        g.PlacingMode = 0;
        UpdateControls(true);
    }
}

// Switches to edit mode for the current frame. A double click on a placement arrives here too,
// through the callback that SyncViewSettings installs.
void TFormFormEditor::EditFrameMIClick()
{
    TWorkForm *doc = OpenDocument();
    if (!doc || doc->CurrentFrame < 0 || doc->CurrentFrame >= doc->FrameCount())
        return;
    TTessaroGlobals &g = G();
    TWaitCursor wait;
    g.PlacingMode = 0;
    TakeFrameSizeFromPlacement();
    Zoom -= 0.1;
    // The edit box kept its own text while the other box was in use, so edit mode takes up the
    // zoom shown there and not the one fitted to the page.
    ApplyZoomBoxText(ScaleComboBox);
    ResetScrollPosition();
    UpdateControls(true);
    g.UpdateRect.Clear();
    RepaintEditWindows();
    ShowQuickTopic(QStringLiteral("editproject"));
}

// ---- zoom ----------------------------------------------------------------------------------

void TFormFormEditor::ZoomInMenuClick()
{
    if (!DesignOpen() && !OpenDocument())
        return;
    Zoom = ZoomedIn(Zoom);
    // Setting the text from code raises none of the signals connected to the box, so the zoom is
    // applied once, by the call below.
    ZoomBox()->setEditText(ZoomStepText(Zoom));
    ApplyZoom(true);
    ShowQuickTopic(QStringLiteral("zoom"));
}

void TFormFormEditor::ZoomOutMenuClick()
{
    if (!DesignOpen() && !OpenDocument())
        return;
    Zoom = ZoomedOut(Zoom);
    ZoomBox()->setEditText(ZoomStepText(Zoom));
    ApplyZoom(true);
    ShowQuickTopic(QStringLiteral("zoom"));
}

void TFormFormEditor::ScaleComboBoxExit() { ApplyZoomBoxText(ZoomBox()); }

void TFormFormEditor::ApplyZoomBoxText(QComboBox *box)
{
    // The text is read into Zoom and then written back in the box's standard form, so the box
    // shows the zoom in force rather than what was typed.
    Zoom = ZoomFromBoxText(box->currentText(), Zoom);
    {
        const QSignalBlocker blocker(box);
        box->setEditText(ZoomBoxText(Zoom));
    }
    ApplyZoom(true);
}

TFitRoom TFormFormEditor::FitRoom() const
{
    // Measures the space for fitting: the first edit window if there is one, otherwise the whole
    // client area. With two windows the room is therefore that of the first alone, not of both
    // together.
    TFitRoom room;
    const QWidget *w = FEditWin1 ? static_cast<const QWidget *>(FEditWin1) : ClientArea;
    room.ClientWidth = w->width();
    room.ClientHeight = w->height();
    room.VRulerWidth = room.HRulerHeight = RulersShown ? EditRulerSize : 0;
    if (FEditWin1) {
        // The bars are counted by their size hint, whether or not they are visible at the moment.
        room.VBarWidth = FEditWin1->VerScrollBar->sizeHint().width();
        room.HBarHeight = FEditWin1->GorScrollBar->sizeHint().height();
    }
    return room;
}

void TFormFormEditor::FitonScreenClick()
{
    // The fitted zoom goes through the text of the placing box and is read back from it, so the
    // zoom applied is the one the box displays, with whatever rounding the text brings.
    Zoom = FitPageZoom(PaperWidth, PaperHeight, FitRoom());
    ComboBoxPlacing->setEditText(ZoomStepText(Zoom));
    ApplyZoomBoxText(ComboBoxPlacing);
}

void TFormFormEditor::FitFrameToWindow()
{
    const TTessaroGlobals &g = G();
    const int percent = FitFramePercent(g.Param.FrameWidth, g.Param.FrameHeight, FitRoom());
    // Zero means that no percentage could be found for the frame. Placing mode then fits the page
    // instead, and edit mode keeps its zoom.
    if (percent == 0) {
        if (g.PlacingMode)
            FitonScreenClick();
        return;
    }
    ScaleComboBox->setEditText(QString::number(percent) + u'%');
    ApplyZoomBoxText(ScaleComboBox);
    ResetScrollPosition();
}

void TFormFormEditor::RefreshView()
{
    // The controls come first because they lay out the bars, and the fitting measures the room
    // that is left. With a document open, UpdateControls also clears the undo history and the
    // Saved mark, so this is more than a repaint.
    UpdateControls(true);
    if (G().PlacingMode)
        FitonScreenClick();
    else
        FitFrameToWindow();
}

void TFormFormEditor::ResetScrollPosition()
{
    if (!FEditWin1)
        return;
    // SideView 2 shows the second side in the first window, and the view then starts halfway
    // along: with a horizontal maximum of 600 it scrolls to 300. In the other views, or with no
    // horizontal bar, it goes to the left edge. The vertical position is 0 either way.
    const bool half = G().SideView == 2 && FEditWin1->HorizontalBarVisible();
    FEditWin1->ScrollTo(half ? FEditWin1->HorizontalMaximum() / 2 : 0, 0);
}

// Copies the editor's settings into FView, the view state the edit windows were created with. It
// has to run after a setting changes and before the windows are shown or redrawn, or they would
// draw from the old values.
void TFormFormEditor::SyncViewSettings()
{
    PageWidthZ = RoundInt(PaperWidth * Zoom * PixelsPerMm);
    PageHeightZ = RoundInt(PaperHeight * Zoom * PixelsPerMm);
    FView.Zoom = Zoom;
    FView.PageWidthZ = PageWidthZ;
    FView.PageHeightZ = PageHeightZ;
    FView.Unit = int(DisplayUnit);
    FView.GridShown = GridShown;
    FView.RulersShown = RulersShown;
    FView.MaskShown = MaskShown;
    FView.HorizontalSplit = HorizontalSplit;
    QAction *printable = Action(QStringLiteral("PrintableButton"));
    FView.PrintableShown = printable && printable->isChecked();
    FView.PlacingColour = palette().color(QPalette::Window).rgb();
    // The callbacks are installed once, on the first call. ShowPosition and DrawPrintableArea
    // share one test, so they must be set together.
    if (!FView.PlacementDoubleClicked)
        FView.PlacementDoubleClicked = [this] { EditFrameMIClick(); };
    if (!FView.ShowPosition) {
        FView.ShowPosition = [this](const QString &x, const QString &y) {
            if (auto *lx = findChild<QLabel *>(QStringLiteral("Labelx")))
                lx->setText(x);
            if (auto *ly = findChild<QLabel *>(QStringLiteral("Labely")))
                ly->setText(y);
        };
        FView.DrawPrintableArea = [this](TDc &dc, int a, float zoom, int b, int c, int d) {
            // The printer object is looked up at drawing time; while there is none, no printable
            // area is drawn.
            if (FPrinter)
                FPrinter->DrawPrintableArea(dc, a, zoom, b, c, d);
        };
    }
}

// Brings windows, view state and document to the present Zoom and paper size. The windows are
// arranged first, since a second one may have to be created before it can be shown.
void TFormFormEditor::ApplyZoom(bool rescale)
{
    ArrangeEditWindows();
    SyncViewSettings();
    TWorkForm *doc = OpenDocument();
    if (!doc || !FEditWin1)
        return;
    // The second sides move by the change in page width: from 200 mm to 210 mm they shift by 10.
    // This has to happen before the new width is stored below; afterwards the difference is zero,
    // which also keeps a repeated call from shifting them again.
    if (rescale && doc->TwoSided && doc->PageWidthMm != PaperWidth && doc->PageWidthMm > 0)
        doc->ShiftSecondSides(PaperWidth - doc->PageWidthMm);
    doc->PageWidthMm = PaperWidth;
    doc->PageHeightMm = PaperHeight;
    doc->SetZoom(Zoom);
    FEditWin1->ShowScreen();
    if (FEditWin2) {
        FEditWin2->ShowScreen();
        // The second window follows the first vertically and keeps its own horizontal position.
        FEditWin2->ScrollTo(FEditWin2->HorizontalPosition(), FEditWin1->VerticalPosition());
    }
}

void TFormFormEditor::UndoButtonClick()
{
    TWorkForm *doc = OpenDocument();
    // Undoing single steps belongs to edit mode only; ResetOperButtonClick has no such test.
    if (!doc || G().PlacingMode)
        return;
    TWorkForm::UndoLastChange(*doc);
    AfterUndo();
}

void TFormFormEditor::ResetOperButtonClick()
{
    TWorkForm *doc = OpenDocument();
    if (!doc)
        return;
    TWorkForm::RevertAllOperations(*doc);
    if (TWorkFrame *frame = doc->CurrentWorkFrame())
        frame->ReleaseEditedImages();
    AfterUndo();
}

void TFormFormEditor::ResetUndoButtonClick()
{
    if (TWorkForm *doc = OpenDocument())
        TWorkForm::ClearUndoHistory(*doc);
}

// An undone step can change the page size or the number of sides, so the view is matched to the
// document again here.
void TFormFormEditor::AfterUndo()
{
    TWorkForm *doc = OpenDocument();
    if (!doc || !FEditWin1)
        return;
    // The comparison must come before PaperWidth and PaperHeight take the document's values, as
    // afterwards it would find no change.
    const bool pageChanged = doc->PageWidthMm != PaperWidth || doc->PageHeightMm != PaperHeight;
    // A second window should exist just when the document has two sides and SideView is 0. If undo
    // made the document one-sided while FEditWin2 is still there, the two tests differ and the
    // windows are arranged anew.
    const bool windowsMatch = (doc->TwoSided && G().SideView == 0) == (FEditWin2 != nullptr);
    // Here the document's size goes into the editor, the reverse of ApplyZoom, which writes the
    // editor's paper size into the document.
    if (doc->PageWidthMm > 0 && doc->PageHeightMm > 0) {
        PaperWidth = doc->PageWidthMm;
        PaperHeight = doc->PageHeightMm;
    }
    if (!windowsMatch)
        ArrangeEditWindows();
    SyncViewSettings();
    doc->SetZoom(Zoom);
    // If neither the page nor the windows changed, ShowScreen is not called below, so the document
    // is given its drawing origin directly from the first window's layout.
    doc->SetOrigin(FEditWin1->Layout().DrawLeft, FEditWin1->Layout().DrawTop);
    if (pageChanged || !windowsMatch) {
        FEditWin1->ShowScreen();
        if (FEditWin2)
            FEditWin2->ShowScreen();
    }
    RepaintEditWindows();
}

// ---- the edit windows ------------------------------------------------------------------------

void TFormFormEditor::ArrangeEditWindows()
{
    TWorkForm *doc = OpenDocument();
    if (!doc || !FEditWin1)
        return;
    setUpdatesEnabled(false);
    TTessaroGlobals &g = G();
    // Two windows appear only for a two-sided document with SideView 0. With SideView 2 the first
    // window alone shows the second side. Any other value, or a one-sided document, leaves one
    // window with the first side.
    const bool two = doc->TwoSided && g.SideView == 0;
    FEditWin1->SetSecondSide(false);
    if (!two) {
        DiscardEditWindow(FEditWin2);
        FEditWin1->SetSecondSide(g.SideView == 2 && doc->TwoSided);
    } else if (!FEditWin2) {
        FEditWin2 = new TFormEditWin(FView, true, ClientArea);
        FEditWin2->setObjectName(QStringLiteral("EditWin2"));
        FEditWin2->SetDocument(doc, SheetLayout());
        FEditWin2->SetMouseHandler(&EditMouse());
        FEditWin2->show();
    }
    // The pointer is null when there is one window, which also frees the first window from a
    // partner that was just discarded.
    FEditWin1->SetPartner(FEditWin2);
    if (FEditWin2)
        FEditWin2->SetPartner(FEditWin1);
    // The leading colons are needed: inside this method the plain name means the method itself,
    // which hides the free function that computes the two rectangles.
    const TEditWindowsArrangement a =
        ::ArrangeEditWindows(ClientArea->width(), ClientArea->height(), 0, two, HorizontalSplit);
    FEditWin1->setGeometry(a.First);
    if (FEditWin2)
        FEditWin2->setGeometry(a.Second);
    // The host is told each time, as a window may have been created or discarded above, and a
    // discarded one must not stay with it.
    if (FSheetHost)
        FSheetHost->SetViews(FEditWin1, FEditWin2);
    Action(QStringLiteral("WindowMI"))->setVisible(DesignOpen() && FEditWin2);
    Action(QStringLiteral("VerSplitMI"))->setVisible(doc->TwoSided);
    Action(QStringLiteral("HorSplitMI"))->setVisible(doc->TwoSided);
    setUpdatesEnabled(true);
}

// Fits the windows to a changed room at the present zoom. Unlike ApplyZoom, it leaves the
// document's zoom and page size alone.
void TFormFormEditor::RelayoutEditWindows()
{
    ArrangeEditWindows();
    SyncViewSettings();
    if (FEditWin1)
        FEditWin1->ShowScreen();
    if (FEditWin2)
        FEditWin2->ShowScreen();
}

void TFormFormEditor::RepaintEditWindows()
{
    SyncViewSettings();
    if (FEditWin1)
        FEditWin1->RedrawBoth();
}

void TFormFormEditor::SplitMIClick(bool horizontal)
{
    // The two ticks are kept opposite by hand, and HorizontalSplit is read back from the vertical
    // one: choosing the horizontal split unticks VerSplitMI and so gives true.
    Action(QStringLiteral("HorSplitMI"))->setChecked(horizontal);
    Action(QStringLiteral("VerSplitMI"))->setChecked(!horizontal);
    HorizontalSplit = !Action(QStringLiteral("VerSplitMI"))->isChecked();
    RelayoutEditWindows();
}

void TFormFormEditor::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The window is also resized while no design is open, and then there is nothing to lay out.
    if (FEditWin1)
        RelayoutEditWindows();
}

// ---- unit, rulers, grid, mask ----------------------------------------------------------------

void TFormFormEditor::SetDisplayUnit(TDisplayUnit unit)
{
    Action(QStringLiteral("InMillimetersMI"))->setChecked(unit == duMillimeters);
    Action(QStringLiteral("InpixelsMI"))->setChecked(unit == duPixels);
    Action(QStringLiteral("InInchesMI"))->setChecked(unit == duInches);
    DisplayUnit = unit;
    // The grid step goes with the unit: 5 mm or a quarter of an inch, turned into design pixels.
    // Choosing pixels keeps the step of the unit used before.
    if (unit == duMillimeters)
        GridStepPx = MmToDesignPixels(5);
    else if (unit == duInches)
        GridStepPx = InchesToDesignPixels(0.25);
    // The option file has its own numbering: 1 for millimeters, 2 for pixels, 3 for inches. It is
    // spelled out here so that the stored value does not depend on the order of the enumeration,
    // unlike FView.Unit, which takes the enumeration's number.
    const int stored = unit == duMillimeters ? 1 : unit == duPixels ? 2 : 3;
    WriteMainInfoOption(QStringLiteral("unit"), QString::number(stored));
    RepaintEditWindows();
    RelayoutEditWindows();
}

void TFormFormEditor::RulersMIClick()
{
    RulersShown = !RulersShown;
    // The entry names what the next click will do, so it reads "Hide Rulers" while the rulers are
    // shown.
    Action(QStringLiteral("RulersMI"))->setText(RulersShown ? ViewText(29, "Hide Rulers") : ViewText(28, "Show Rulers"));
    if (FEditWin1)
        FEditWin1->ShowRulers(RulersShown);
    if (FEditWin2)
        FEditWin2->ShowRulers(RulersShown);
    // The rulers take room from the drawing area, so a repaint alone would not do.
    RelayoutEditWindows();
}

void TFormFormEditor::ShowGridMIClick()
{
    GridShown = !GridShown;
    Action(QStringLiteral("ShowGridMI"))->setText(GridShown ? ViewText(35, "Hide Grid") : ViewText(34, "Show Grid"));
    Action(QStringLiteral("ShowGridMI"))->setChecked(GridShown);
    RepaintEditWindows();
}

void TFormFormEditor::MaskMIClick()
{
    // The tick is the source of the setting here, whereas the grid flips its own member and then
    // sets the tick.
    MaskShown = Action(QStringLiteral("MaskMI"))->isChecked();
    RepaintEditWindows();
}

void TFormFormEditor::QuickInfoMIClick()
{
    // The checkable entry has toggled its tick already.
    QAction *entry = Action(QStringLiteral("QuickInfoMI"));
    G().Param.QuickTopic = entry->isChecked() ? 1 : 0;
    WriteMainInfoOption(QStringLiteral("quicktopic"), entry->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void TFormFormEditor::FixContourMIClick()
{
    QAction *entry = Action(QStringLiteral("FixContourMI"));
    TTessaroGlobals &g = G();
    g.ContoursFixed = entry->isChecked() ? 1 : 0;
    WriteMainInfoOption(QStringLiteral("BfixContour"), entry->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // An unfinished shape edit is ended before the region list is refilled and the windows are
    // repainted.
    if (TWorkForm *doc = OpenDocument(); doc && doc->CurrentWorkFrame())
        doc->CurrentWorkFrame()->EndShapeEdit(true, true);
    if (TWorkFormWindows *windows = WorkFormWindows())
        windows->RefillRegionList();
    EnableObjectButtons(false);
    RepaintEditWindows();
}

void TFormFormEditor::CheckshowContourClick()
{
    TTessaroGlobals &g = G();
    TWorkForm *doc = OpenDocument();
    TBitmapForm *sheet = SheetLayout();
    // The setting is stored even with no document open; only the rendering below needs a document
    // and a sheet.
    g.Param.ShowContour = CheckshowContour->isChecked() ? 1 : 0;
    if (!doc || !sheet)
        return;
    TWaitCursor wait;
    doc->ShowContour = g.Param.ShowContour != 0;
    // The loop stops at the shorter of the two lists, because each index must be valid as a
    // placement and as a frame.
    for (int i = 0; i < sheet->PlacementCount() && i < doc->FrameCount(); ++i) {
        const TBitmapPlacement &p = sheet->PlacementAt(i);
        const bool turned = p.Angle % 180 != 0;
        // RenderPlacement is given the unturned size, so a placement of 300 by 200 at 90 degrees
        // is passed as 200 by 300, the same swap as in TakeFrameSizeFromPlacement.
        sheet->RenderPlacement(i, turned ? p.Height : p.Width, turned ? p.Width : p.Height, 1.0, *doc);
    }
    RepaintEditWindows();
}

void TFormFormEditor::ReadGalleryFlags()
{
    TTessaroGlobals &g = G();
    const QString options = g.OptionFilePath;
    if (options.isEmpty() || g.DesignInfo.PartitionId.isEmpty())
        return;
    // The partition's entry is a list split at semicolons, of which the fourth and fifth fields
    // count here. In "a;b;c;FixContour;fixdb" both flags are set; case and surrounding spaces do
    // not matter. A shorter list sets neither.
    const QStringList fields = TIniFile(options)
                                   .ReadString(QStringLiteral("main_gallery"), g.DesignInfo.PartitionId)
                                   .split(u';');
    QAction *fix = Action(QStringLiteral("FixContourMI"));
    if (fields.size() > 3 && fields[3].trimmed().compare(u"fixcontour", Qt::CaseInsensitive) == 0) {
        fix->setEnabled(false);
        // Setting the tick from code does not raise triggered, so FixContourMIClick does not run
        // and the user's own choice in the option file stays. That is why ContoursFixed is set by
        // hand.
        fix->setChecked(true);
        g.ContoursFixed = 1;
    }
    if (fields.size() > 4 && fields[4].trimmed().compare(u"fixdb", Qt::CaseInsensitive) == 0)
        Action(QStringLiteral("DBEditorMI"))->setVisible(false);
}

// ---- drawing tools ---------------------------------------------------------------------------

void TFormFormEditor::EnableObjectButtons(bool enabled)
{
    for (const char *name : {"PropertyButton", "ImageEditBut"})
        Action(QLatin1String(name))->setEnabled(enabled);
}

void TFormFormEditor::ResetToolButtons()
{
    TTessaroGlobals &g = G();
    // While a tool is locked the arrow is left unchecked and its data untouched. No button is
    // checked then, and the caller has to check the right one.
    Action(QStringLiteral("ArrowButton"))->setChecked(!g.ToolLocked);
    if (!g.ToolLocked)
        Action(QStringLiteral("ArrowButton"))->setData(1);
    for (size_t i = 1; i < std::size(ToolButtonNames); ++i)
        Action(QLatin1String(ToolButtonNames[i]))->setChecked(false);
    Action(QStringLiteral("InsertTextButton"))->setChecked(false);
    Action(QStringLiteral("InsertImageButton"))->setChecked(false);
}

void TFormFormEditor::sbTypeShape(QAction *button)
{
    TTessaroGlobals &g = G();
    EnableObjectButtons(false);
    // The lock is noted before the arrow releases it. The test further down needs it, so that
    // leaving a locked tool sets the shape tool again even if the number has not changed.
    const bool wasLocked = g.ToolLocked != 0;
    QAction *arrow = Action(QStringLiteral("ArrowButton"));
    if (button == arrow)
        g.ToolLocked = 0;
    ResetToolButtons();
    // The tool number is the button's index in ToolButtonNames: SBEllipse gives 3. A button not in
    // the list would count as the arrow, 0.
    int tool = 0;
    for (size_t i = 0; i < std::size(ToolButtonNames); ++i)
        if (button == Action(QLatin1String(ToolButtonNames[i])))
            tool = int(i);
    button->setChecked(true);
    arrow->setChecked(button == arrow);
    if (auto *info = findChild<QLabel *>(QStringLiteral("LabelShapeInfo")))
        info->clear();
    TWorkForm *doc = OpenDocument();
    // Choosing the current tool again does not reach the frame, so nothing is set anew there.
    if (tool != CurrentTool || wasLocked) {
        CurrentTool = tool;
        if (doc && doc->CurrentWorkFrame())
            doc->CurrentWorkFrame()->SetShapeTool(tool);
    }
    if (doc && doc->RedrawPending) {
        RepaintEditWindows();
        doc->RedrawPending = false;
    }
    // The arrow's data repeats its tick as 1 or 0, and is written last, when the ticks are final.
    arrow->setData(arrow->isChecked() ? 1 : 0);
    ShowQuickTopic(button == arrow ? QStringLiteral("movetool") : QStringLiteral("shapebut"));
}

// Text and image regions are drawn with the rectangle tool: the tool number is 2 for both, and
// NewRegionKind (1 for text, 2 for an image) tells them apart. SBRectangle is therefore checked
// together with the insert button.
void TFormFormEditor::InsertButtonClick(bool text)
{
    QAction *arrow = Action(QStringLiteral("ArrowButton"));
    arrow->setChecked(false);
    arrow->setData(0);
    for (const char *name : {"SBEllipse", "SBRoundRect", "SBCurve", "SBLine", "sbPolygon"})
        Action(QLatin1String(name))->setChecked(false);
    Action(QStringLiteral("SBRectangle"))->setChecked(true);
    Action(QStringLiteral("InsertTextButton"))->setChecked(text);
    Action(QStringLiteral("InsertImageButton"))->setChecked(!text);
    ShowQuickTopic(text ? QStringLiteral("textbut") : QStringLiteral("imagebut"));
    CurrentTool = 2;
    G().NewRegionKind = text ? 1 : 2;
    if (TWorkForm *doc = OpenDocument(); doc && doc->CurrentWorkFrame())
        doc->CurrentWorkFrame()->SetShapeTool(2);
    EnableObjectButtons(false);
    RepaintEditWindows();
}

// ---- keys ------------------------------------------------------------------------------------

bool TFormFormEditor::FormKeyDown(int key, Qt::KeyboardModifiers modifiers, bool keypad)
{
    // Returns true when the key is used up and false when it should go on to the control. The
    // keypad mark is taken out first, so that Ctrl with a keypad key still counts as Ctrl alone.
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
    const bool ctrlOnly = mods == Qt::ControlModifier;
    const bool placing = G().PlacingMode != 0;
    const bool open = OpenDocument() != nullptr;
    // F4 and F2 run their command and are still passed on.
    if (key == Qt::Key_F4) {
        ExitMIClick();
        return false;
    }
    if (key == Qt::Key_F2) {
        if (open)
            MenuDescriptionClick();
        return false;
    }
    // The keypad keys zoom with or without Ctrl, and are used up even when no document is open.
    if (keypad && (key == Qt::Key_Plus || key == Qt::Key_Minus)) {
        if (open)
            key == Qt::Key_Plus ? ZoomInMenuClick() : ZoomOutMenuClick();
        return true;
    }
    if (!ctrlOnly)
        return false;
    switch (key) {
    // Ctrl+0 fits the page in placing mode only, but it is used up in edit mode as well.
    case Qt::Key_0:
        if (placing && open)
            FitonScreenClick();
        return true;
    case Qt::Key_Z:
        // Undo goes through the button's action, so the key is refused whenever the button is
        // disabled.
        if (!placing && open && Action(QStringLiteral("UndoButton"))->isEnabled())
            Action(QStringLiteral("UndoButton"))->trigger();
        return true;
    // The equals key counts as plus, because on many keyboards plus is its shifted character and
    // Ctrl with Shift is not accepted here.
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        if (open)
            ZoomInMenuClick();
        return true;
    case Qt::Key_Minus:
        if (open)
            ZoomOutMenuClick();
        return true;
    default:
        return false;
    }
}

bool TFormFormEditor::FormKeyUp(int key)
{
    // Help opens when F1 is released. eventFilter drops the releases that auto-repeat makes, so
    // holding the key down does not open it again and again.
    if (key != Qt::Key_F1)
        return false;
    HelpTessaroMIClick();
    return true;
}

// Installed on the application, this sees the events of every object, so the kind of event is
// tested first and anything but painting and keys is handed on quickly. Key presses then pass the
// zoom boxes, the text controls, the arrow keys and the shared keys, in that order, before
// FormKeyDown gets them.
bool TFormFormEditor::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // A button of the big tool bar is left to paint itself unless DrawDisabledBigButton reports
    // that it has drawn it.
    if (type == QEvent::Paint && ToolBarButtons && watched->parent() == static_cast<QObject *>(ToolBarButtons)) {
        if (auto *button = qobject_cast<QToolButton *>(watched); button && DrawDisabledBigButton(button))
            return true;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return QMainWindow::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    // Keys typed in another window, such as a dialog, are not the main window's business and go
    // their normal way.
    if (!widget || widget->window() != this)
        return QMainWindow::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool keypad = key->modifiers() & Qt::KeypadModifier;
    // The zoom boxes take neither "+" nor "-" as text, nor F4.
    for (QComboBox *box : {ScaleComboBox, ComboBoxPlacing}) {
        if (box && (watched == box || watched == box->lineEdit()) && type == QEvent::KeyPress
            && (key->text() == u"+" || key->text() == u"-" || key->key() == Qt::Key_F4) && !keypad)
            return true;
    }
    // Keypad plus and minus type text into a text control; elsewhere they zoom.
    if (keypad && TakesText(watched) && (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Minus)
        && key->modifiers() == Qt::KeypadModifier)
        return QMainWindow::eventFilter(watched, event);
    if (type == QEvent::ShortcutOverride) {
        // Claim the keys the preview handles, so that no shortcut takes them first.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const int k = key->key();
        const bool ours = (mods == Qt::ControlModifier
                           && (k == Qt::Key_0 || k == Qt::Key_Z || k == Qt::Key_Equal || k == Qt::Key_Plus || k == Qt::Key_Minus))
            || (keypad && (k == Qt::Key_Plus || k == Qt::Key_Minus)) || k == Qt::Key_F4;
        // As on the menus, these keys run their command also from the zoom boxes.
        const bool shared = OpenDocument()
            && ((k == Qt::Key_Delete && mods == Qt::NoModifier)
                || (mods == Qt::ControlModifier && (k == Qt::Key_C || k == Qt::Key_V)));
        // Accepting the override makes Qt deliver the key as an ordinary key press, which then
        // comes through this filter again and is handled below. The event itself is not used up
        // here.
        if (ours || shared)
            event->accept();
        return false;
    }
    if (key->isAutoRepeat() && type == QEvent::KeyRelease)
        return false;
    // The arrow keys move the selected regions in edit mode, unless a text control takes them.
    if (type == QEvent::KeyPress && !TakesText(watched) && EditMouse().ArrowKey(key->key(), key->modifiers()))
        return true;
    // The shared keys are tried without a TakesText test, so a text control with the focus does
    // not keep them back by itself.
    if (type == QEvent::KeyPress && SharedKeyDown(key->key(), key->modifiers()))
        return true;
    if (type == QEvent::KeyPress)
        return FormKeyDown(key->key(), key->modifiers(), keypad);
    return FormKeyUp(key->key());
}

// ---- visibility ------------------------------------------------------------------------------

void TFormFormEditor::UpdateControls(bool documentOpen)
{
    TTessaroGlobals &g = G();
    const bool placing = g.PlacingMode != 0;
    const bool d = documentOpen;
    const QString t = g.DesignInfo.PartitionId;
    auto show = [this](const char *name, bool visible) { Action(QLatin1String(name))->setVisible(visible); };
    auto shown = [this](const char *name) { return Action(QLatin1String(name))->isVisible(); };
    show("MergeObjectsMI", MergeObjects && !placing);
    show("MenuDescription", t == u"26" && d);
    // A button that doubles a menu entry copies the state of that entry, so the entry has to be
    // set first.
    show("SBDescription", shown("MenuDescription"));
    const bool imageEdit = d && !placing;
    show("ImageEditBut", imageEdit);
    show("CalendarButton", imageEdit && t == u"7");
    show("BackCardButton", imageEdit && t == u"24");
    // The comparison is by text, not by number: "7" sorts after "24", and the length test lets it
    // in. So "7" and "23" show the copy button, "24" and "26" do not.
    show("SBMakeCopy", t < QStringLiteral("24") || t.size() < 2);
    Action(QStringLiteral("BackCardorCalendarMI"))
        ->setText(Action(imageEdit && t == u"7" ? QStringLiteral("CalendarButton") : QStringLiteral("BackCardButton"))->toolTip());
    show("sbPrint", d && placing);
    show("PrintableButton", d && placing);
    show("SBImportFrame", d && placing);
    show("SBSave", d);
    show("SBFormParameter", d);
    ScaleComboBox->blockSignals(true);
    ComboBoxPlacing->blockSignals(true);
    toolpanelPlacing->setVisible(d && placing);
    toolpanelEdit->setVisible(d && !placing);
    show("OptionsMI", false);
    if (!d)
        show("DBEditorMI", false);   // shown when a design opens, unless its partition fixes it
    StatusPanel->setVisible(d);
    for (const char *name : {"SaveFormMI", "SaveAsArchiveMI", "FormParametersMI"})
        Action(QLatin1String(name))->setEnabled(d);
    show("SaveAsTemplateMI", d && !placing);
    show("ViewMI", d);
    show("EditMI", d);
    show("LineMI", d);
    show("WindowMI", d && FEditWin2);
    Action(QStringLiteral("SendEmailMI"))->setEnabled(d && !placing);
    Action(QStringLiteral("UploadMI"))->setEnabled(d && !placing);
    show("PlacingFrameMI", d && !placing);
    show("EditFrameButton", d && placing);
    show("SendToPrintMI", d && placing);
    show("PrintSeparMI", d && placing);
    show("SplitPaperMI", d && SplitPaperAllowed && g.Param.SplitPaper);
    show("sbSplitPrint", shown("SplitPaperMI"));
    // The printable area is switched off at each change of mode. Setting the tick from code does
    // not raise triggered, so no repaint starts here.
    Action(QStringLiteral("PrintableButton"))->setChecked(false);
    if (d && placing) {
        // Partitions 23 to 26 have no frame import. The tool bar button follows the menu entry and
        // so replaces the value it was given above.
        show("ImportFrameMI", !IsPartitionNumberFrom23To26(t));
        show("SBImportFrame", shown("ImportFrameMI"));
    } else {
        show("ImportFrameMI", false);
    }
    ScaleComboBox->blockSignals(false);
    ComboBoxPlacing->blockSignals(false);
    UpdateToolWindows(d);
    // The room of the edit windows follows the bars and the status panel at once: the zoom
    // fitting that comes next measures it.
    if (centralWidget() && centralWidget()->layout())
        centralWidget()->layout()->activate();
    if (!d)
        return;
    show("ImageEdMI", !placing);
    show("FitOnScreenMI", placing);
    ComboBoxPlacing->setVisible(placing);
    ScaleComboBox->setVisible(!placing);
    if (auto *info = findChild<QLabel *>(QStringLiteral("LabelShapeInfo")))
        info->setVisible(!placing);
    g.Param.EditView = placing ? 0 : 1;
    PlacingPopupMenu = placing;
    TWorkForm *doc = OpenDocument();
    if (doc) {
        setWindowTitle(MessageText(1) + doc->TemplateName);
        // Any update with a document open marks it as unsaved; DocumentOpened sets the mark back
        // after its own call.
        doc->Saved = false;
    }
    show("MaskMI", !placing && t != u"25");
    MaskShown = Action(QStringLiteral("MaskMI"))->isChecked();
    // Entering placing mode gathers the database names from the document; entering edit mode takes
    // a new snapshot of it instead. The undo history is cleared in both cases.
    if (placing) {
        if (doc)
            DatabaseNames = doc->CollectDatabaseNames();
        FView.PlacingColour = palette().color(QPalette::Window).rgb();
    } else if (doc) {
        TWorkForm::TakeSnapshot(*doc);
    }
    if (doc)
        TWorkForm::ClearUndoHistory(*doc);
    EnableObjectButtons(false);
    // Another tool may still be active from before, so the arrow is chosen through sbTypeShape,
    // which also releases a locked tool and tells the frame.
    if (!Action(QStringLiteral("ArrowButton"))->isChecked())
        sbTypeShape(Action(QStringLiteral("ArrowButton")));
    // Back in edit mode a region can still be current: its buttons follow it, as the context
    // menu does.
    if (!placing && doc && FFrameProp)
        FFrameProp->ShowShapeInfo();
}
