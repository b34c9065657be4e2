// The sheet layout of placing mode over a small host: a document of plain frames, a window
// that keeps its picture in a backing image, and the main window's commands recorded. The
// window is grabbed offscreen to check what the sheet draws.
#include "document/form/QvCustomForm.h"
#include "document/frame/QvCustomFrame.h"
#include "editor/FramePlacing.h"
#include "foundation/pictures/BitmapSmart.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/gdi/Dc.h"
#include "printing/FormMakeCopy.h"
#include "tests/editor/ProgramFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {

const TColorRef Blue = MakeColorRef(0, 0, 255);
const TColorRef Red = MakeColorRef(255, 0, 0);
const QRgb SheetGrey = 0xEEEEEE;

// An edit window of placing mode: the picture is a backing image, the mouse goes to the sheet.
class TTestSheetWindow : public QWidget, public TSheetWindow {
public:
    TTestSheetWindow() : Image(400, 300, QImage::Format_RGB32), Picture(Image.size(), QImage::Format_RGB32)
    {
        resize(Image.size());
        Image.fill(SheetGrey);
        Dc = std::make_unique<TDc>(&Image);
        PictureDc = std::make_unique<TDc>(&Picture);
    }
    // The sheet drawn into the off-screen picture, then copied onto the window.
    void Repaint(TBitmapForm &sheet, double zoom)
    {
        PictureDc->FillRect(QRect(QPoint(0, 0), Picture.size()), TBrush(MakeColorRef(0xEE, 0xEE, 0xEE)));
        sheet.DrawSheet(*PictureDc, true, zoom);
        PictureDc->Flush();
        Dc->BitBlt(0, 0, Picture.width(), Picture.height(), *PictureDc, 0, 0, ropSrcCopy);
        Dc->Flush();
        update();
    }
    QPoint PageOffset() const override { return Offset; }
    QSize ClientSize() const override { return size(); }
    TDc &Canvas() override { return *Dc; }
    void CanvasChanged() override { update(); }
    bool InPageArea(int x, int y) const override { return x >= Offset.x() && y >= Offset.y(); }
    void ShowPosition(int x, int y) override { Position = QPoint(x, y); }
    void SetSheetCursor(Qt::CursorShape shape) override { Cursor = shape; }

    TBitmapForm *Sheet = nullptr;
    QImage Image;
    QImage Picture;
    std::unique_ptr<TDc> Dc;
    std::unique_ptr<TDc> PictureDc;
    QPoint Offset{10, 10};
    QPoint Position{-5, -5};
    Qt::CursorShape Cursor = Qt::BlankCursor;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).drawImage(0, 0, Image); }
    void mousePressEvent(QMouseEvent *e) override { Sheet->PlacingMouseDown(*this, e->button(), e->pos().x(), e->pos().y()); }
    void mouseMoveEvent(QMouseEvent *e) override { Sheet->PlacingMouseMove(*this, e->pos().x(), e->pos().y()); }
    void mouseReleaseEvent(QMouseEvent *e) override { Sheet->PlacingMouseUp(*this, e->button(), e->pos().x(), e->pos().y()); }
};

class TTestHost : public TSheetLayoutHost {
public:
    TTestHost() : Doc(TQvCustomForm::TEmpty{})
    {
        Doc.PageWidthMm = 210;
        Doc.PageHeightMm = 297;
        Doc.PageWidth = 1240;
        Doc.PageHeight = 1754;
        Doc.Zoom = 1.0;
    }
    TQvCustomForm *Document() override { return &Doc; }
    TSheetWindow *MainView() override { return &Window; }
    TSheetWindow *SecondSideView() override { return nullptr; }
    double Zoom() const override { return ZoomValue; }
    int DisplayUnit() const override { return Unit; }
    void Redraw() override
    {
        ++Redraws;
        if (Sheet)
            Window.Repaint(*Sheet, ZoomValue);
    }
    void SetPlacingPopup(bool placingMenu) override { PlacingPopup = placingMenu; }
    void FrameListSelectCurrent() override {}
    void RefreshFrameList() override {}
    void UpdateFrameCommands(bool) override {}
    void EnableEditFrame(bool enabled) override { EditFrameEnabled = enabled; }
    void CopyCommand() override { Sheet->CopySelectedPlacements(); }
    void PasteCommand() override
    {
        for (size_t i = 0; i < Sheet->CopyBuffer.size(); ++i)
            Doc.Frames.push_back(Doc.NewFrame());
        Sheet->PastePlacements();
    }
    void DeleteCurrentFrame() override { Doc.Frames.erase(Doc.Frames.begin() + Doc.CurrentFrame); }
    void ExchangeFrames(int a, int b) override { std::swap(Doc.Frames[size_t(a)], Doc.Frames[size_t(b)]); }
    void MarkModified() override { Modified = true; }
    void ApplyExtraPaper() override { ++ExtraPaperApplied; }

    TQvCustomForm Doc;
    TTestSheetWindow Window;
    TBitmapForm *Sheet = nullptr;
    double ZoomValue = 0.25;
    int Unit = 0;
    int Redraws = 0;
    int ExtraPaperApplied = 0;
    bool PlacingPopup = false;
    bool EditFrameEnabled = true;
    bool Modified = false;
};

class FramePlacing : public TProgramFixture {
protected:
    void SetUp() override
    {
        TProgramFixture::SetUp();
        TessaroGlobals().Param.InterfaceFolder = Program.File(QStringLiteral("Interf/"));
        TessaroGlobals().OptionFilePath = Program.File(QStringLiteral("Interf/FrameParam.ini"));
        Sheet = std::make_unique<TBitmapForm>(Host);
        Host.Sheet = Sheet.get();
        Host.Window.Sheet = Sheet.get();
    }
    void TearDown() override
    {
        Host.Sheet = nullptr;
        Sheet.reset();
        TProgramFixture::TearDown();
    }

    // A frame and its placement with a plain picture.
    int Add(int left, int top, int width, int height, TColorRef colour, bool selected = false)
    {
        Host.Doc.Frames.push_back(Host.Doc.NewFrame());
        const int i = Sheet->AddPlacement();
        TBitmapPlacement &p = Sheet->PlacementAt(i);
        p.Left = left;
        p.Top = top;
        p.Width = width;
        p.Height = height;
        p.Selected = selected;
        p.FirstSide->Allocate(width, height, 24);
        p.FirstSide->Fill(colour);
        return i;
    }
    // A click at a window position, as the window passes it on.
    void Click(int x, int y, Qt::MouseButton button = Qt::LeftButton)
    {
        Sheet->PlacingMouseMove(Host.Window, x, y);
        Sheet->PlacingMouseDown(Host.Window, button, x, y);
        Sheet->PlacingMouseUp(Host.Window, button, x, y);
    }
    // Window position of a design point at the host's zoom.
    QPoint At(int x, int y) const { return QPoint(10 + int(x * Host.ZoomValue), 10 + int(y * Host.ZoomValue)); }
    std::vector<bool> Selection() const
    {
        std::vector<bool> s;
        for (const TBitmapPlacement &p : Sheet->Placements)
            s.push_back(p.Selected);
        return s;
    }

    TTestHost Host;
    std::unique_ptr<TBitmapForm> Sheet;
};

TEST_F(FramePlacing, MakeCopiesFillsA4WithTenCopies)
{
    Add(400, 400, 531, 295, Blue, true);
    EXPECT_EQ(Sheet->Margins.LeftPx, 30);   // no option file: 5 mm
    Sheet->MakeCopies(false);
    ASSERT_EQ(Sheet->PlacementCount(), 10);
    EXPECT_EQ(Host.Doc.FrameCount(), 10);
    const int columns[] = {30, 591};
    for (int j = 0; j < 10; ++j) {
        const TBitmapPlacement &p = Sheet->PlacementAt(j);
        EXPECT_EQ(QPoint(p.Left, p.Top), QPoint(columns[j % 2], 30 + (j / 2) * 325)) << j;
        EXPECT_EQ(QSize(p.Width, p.Height), QSize(531, 295));
        EXPECT_EQ(p.Angle, 0);
        EXPECT_EQ(LToImage(p.FirstSide->Bitmap).pixel(100, 100) & 0xFFFFFF, 0x0000FFu) << j;
    }
    EXPECT_EQ(Selection(), (std::vector<bool>{false, false, false, false, false, false, false, false, false, true}));
    EXPECT_TRUE(TessaroGlobals().UpdateRect.IsEmpty());
    EXPECT_GE(Host.Redraws, 1);
}

TEST_F(FramePlacing, MakeCopiesTurnsTheCopiesOfTheLeftoverStrip)
{
    Add(0, 0, 700, 300, Red, true);
    Sheet->MakeCopies(false);
    ASSERT_EQ(Sheet->PlacementCount(), 7);   // one column of five, two turned beside it
    for (int j : {5, 6}) {
        const TBitmapPlacement &p = Sheet->PlacementAt(j);
        EXPECT_EQ(p.Angle, 90);
        EXPECT_EQ(QSize(p.Width, p.Height), QSize(300, 700));
        EXPECT_EQ(QSize(p.FirstSide->GetWidth(), p.FirstSide->GetHeight()), QSize(300, 700));
        EXPECT_EQ(QPoint(p.Left, p.Top), QPoint(760, j == 5 ? 30 : 760));
    }
}

TEST_F(FramePlacing, MakeCopiesReadsTheDialogInInches)
{
    Add(0, 0, 531, 295, Blue, true);
    Add(600, 600, 100, 100, Red);
    Host.Unit = 1;
    QString shownLeft;
    bool warningShown = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TMakePrintCopyForm *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shownLeft = dialog->Edit(TMakePrintCopyForm::eLeft)->text();
        warningShown = dialog->WarningLabel()->isVisibleTo(dialog);
        dialog->Edit(TMakePrintCopyForm::eLeft)->setText(QStringLiteral("0.5"));
        dialog->Edit(TMakePrintCopyForm::eTop)->setText(QStringLiteral("nonsense"));
        dialog->accept();
    });
    Sheet->MakeCopies(true);
    EXPECT_EQ(shownLeft, QStringLiteral(" 0.197"));   // 5 mm as "%6.3f" inches
    EXPECT_TRUE(warningShown);                         // more than one placement
    EXPECT_EQ(Sheet->Margins.LeftPx, 75);
    EXPECT_FLOAT_EQ(Sheet->Margins.LeftMm, 12.7f);
    EXPECT_EQ(Sheet->Margins.TopPx, 30);               // unreadable: kept
    EXPECT_EQ(Host.Doc.FrameCount(), Sheet->PlacementCount());
    EXPECT_EQ(Sheet->PlacementAt(0).Left, 75);
}

TEST_F(FramePlacing, ClicksSelectAsTheyAlwaysHave)
{
    Add(100, 100, 200, 100, Blue, true);
    Add(400, 100, 200, 100, Red, true);
    Add(100, 400, 200, 100, Blue);
    // On an edge: no hit, a click on the paper that clears the selection.
    Sheet->PlacingMouseMove(Host.Window, At(100, 150).x(), At(100, 150).y());
    EXPECT_EQ(Host.Window.Cursor, Qt::ArrowCursor);
    Sheet->PlacingMouseMove(Host.Window, At(120, 150).x(), At(120, 150).y());
    EXPECT_EQ(Host.Window.Cursor, Qt::PointingHandCursor);
    EXPECT_EQ(Host.Window.Position, At(120, 150));

    Click(At(200, 150).x(), At(200, 150).y());   // an already selected one keeps both
    EXPECT_EQ(Selection(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(Host.Doc.CurrentFrame, -1);
    Click(At(200, 450).x(), At(200, 450).y());   // an unselected one: only it
    EXPECT_EQ(Selection(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(Host.Doc.CurrentFrame, 2);
    Click(At(700, 700).x(), At(700, 700).y());   // the paper: none
    EXPECT_EQ(Selection(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(Host.Doc.CurrentFrame, -1);
    // The right button only chooses the menu.
    Click(At(200, 450).x(), At(200, 450).y(), Qt::RightButton);
    EXPECT_EQ(Selection(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(Host.PlacingPopup);
    EXPECT_FALSE(Sheet->Banding);
}

TEST_F(FramePlacing, ABandSelectsAndDraggingMovesUnlessOnAnExtraPaper)
{
    Add(100, 100, 200, 100, Blue);
    Add(400, 100, 200, 100, Red);
    Add(100, 400, 200, 100, Blue);
    // A band from the paper over the first two.
    TTestSheetWindow &w = Host.Window;
    Sheet->PlacingMouseMove(w, At(50, 50).x(), At(50, 50).y());
    Sheet->PlacingMouseDown(w, Qt::LeftButton, At(50, 50).x(), At(50, 50).y());
    Sheet->PlacingMouseMove(w, At(500, 200).x(), At(500, 200).y());
    EXPECT_EQ(Sheet->BandEndX, At(500, 200).x());
    Sheet->PlacingMouseUp(w, Qt::LeftButton, At(500, 200).x(), At(500, 200).y());
    EXPECT_EQ(Selection(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(Sheet->BandEndX, TBitmapForm::NoPosition);

    // Dragging both: the first move after the press marks the start; 20 window pixels more
    // move them by 80 design pixels at zoom 0.25.
    const QPoint from = At(200, 150);
    Sheet->PlacingMouseMove(w, from.x(), from.y());
    Sheet->PlacingMouseDown(w, Qt::LeftButton, from.x(), from.y());
    EXPECT_TRUE(Sheet->Dragging);
    Sheet->PlacingMouseMove(w, from.x() + 20, from.y());
    Sheet->PlacingMouseMove(w, from.x() + 40, from.y() + 10);
    Sheet->PlacingMouseUp(w, Qt::LeftButton, from.x() + 40, from.y() + 10);
    EXPECT_EQ(QPoint(Sheet->PlacementAt(0).Left, Sheet->PlacementAt(0).Top), QPoint(180, 140));
    EXPECT_EQ(QPoint(Sheet->PlacementAt(1).Left, Sheet->PlacementAt(1).Top), QPoint(480, 140));
    EXPECT_EQ(QPoint(Sheet->PlacementAt(2).Left, Sheet->PlacementAt(2).Top), QPoint(100, 400));
    EXPECT_FALSE(Sheet->Dragging);
    EXPECT_TRUE(Host.Modified);

    // With an extra paper the placements stay where they are; clicks still select.
    Host.Doc.ExtraPaperName = QStringLiteral("Labels");
    const QPoint on = At(150, 450);
    Sheet->PlacingMouseMove(w, on.x(), on.y());
    Sheet->PlacingMouseDown(w, Qt::LeftButton, on.x(), on.y());
    Sheet->PlacingMouseMove(w, on.x() + 30, on.y());
    Sheet->PlacingMouseMove(w, on.x() + 60, on.y());
    Sheet->PlacingMouseUp(w, Qt::LeftButton, on.x() + 60, on.y());
    EXPECT_EQ(QPoint(Sheet->PlacementAt(2).Left, Sheet->PlacementAt(2).Top), QPoint(100, 400));
    EXPECT_EQ(Selection(), (std::vector<bool>{false, false, true}));
}

TEST_F(FramePlacing, PastedPlacementsAppearFivePixelsOnAndSelected)
{
    Add(100, 100, 200, 100, Blue, true);
    Add(400, 100, 200, 100, Red, true);
    Add(100, 400, 200, 100, Blue);
    Sheet->PlacementAt(1).HasContour = true;
    ASSERT_TRUE(Sheet->CopySelectedPlacements());
    Host.PasteCommand();
    ASSERT_EQ(Sheet->PlacementCount(), 5);
    EXPECT_EQ(Host.Doc.FrameCount(), 5);
    EXPECT_EQ(Selection(), (std::vector<bool>{false, false, false, true, true}));
    EXPECT_EQ(QPoint(Sheet->PlacementAt(3).Left, Sheet->PlacementAt(3).Top), QPoint(105, 105));
    EXPECT_EQ(QPoint(Sheet->PlacementAt(4).Left, Sheet->PlacementAt(4).Top), QPoint(405, 105));
    EXPECT_TRUE(Sheet->PlacementAt(4).HasContour);
    EXPECT_EQ(LToImage(Sheet->PlacementAt(4).FirstSide->Bitmap).pixel(5, 5) & 0xFFFFFF, 0xFF0000u);
    // The copies own their pictures.
    EXPECT_NE(Sheet->PlacementAt(4).FirstSide->Bitmap.Bits(), Sheet->PlacementAt(1).FirstSide->Bitmap.Bits());
    EXPECT_FALSE(TessaroGlobals().UpdateRect.IsEmpty());
    // Nothing selected: nothing copied, and a paste adds nothing.
    Sheet->DeselectAll();
    EXPECT_FALSE(Sheet->CopySelectedPlacements());
    Host.PasteCommand();
    EXPECT_EQ(Sheet->PlacementCount(), 5);
}

TEST_F(FramePlacing, DeletingAndReorderingTakeTheFramesAlong)
{
    for (int i = 0; i < 4; ++i)
        Add(100 * i, 0, 50, 50, Blue, i == 0 || i == 2);
    std::vector<const TQvCustomFrame *> frames;
    for (const auto &f : Host.Doc.Frames)
        frames.push_back(f.get());

    Sheet->BringSelectedPlacementsToFront();
    EXPECT_EQ(Host.Doc.Frames[0].get(), frames[1]);
    EXPECT_EQ(Host.Doc.Frames[1].get(), frames[3]);
    EXPECT_EQ(Host.Doc.Frames[2].get(), frames[0]);
    EXPECT_EQ(Host.Doc.Frames[3].get(), frames[2]);
    EXPECT_EQ(Sheet->PlacementAt(2).Left, 0);
    EXPECT_EQ(Host.Doc.CurrentFrame, -1);   // two selected

    Sheet->DeselectAll();
    Sheet->PlacementAt(3).Selected = true;
    Sheet->ReorderPlacements(false);         // send to back: the one selected comes first
    EXPECT_EQ(Sheet->PlacementAt(0).Left, 200);
    EXPECT_EQ(Host.Doc.Frames[0].get(), frames[2]);
    EXPECT_EQ(Host.Doc.CurrentFrame, 0);

    Sheet->PlacementAt(1).Selected = true;   // placements 0 and 1
    Sheet->DeleteSelectedPlacements();
    ASSERT_EQ(Sheet->PlacementCount(), 2);
    ASSERT_EQ(Host.Doc.FrameCount(), 2);
    EXPECT_EQ(Host.Doc.Frames[0].get(), frames[3]);
    EXPECT_EQ(Host.Doc.Frames[1].get(), frames[0]);
    EXPECT_EQ(Selection(), (std::vector<bool>{true, false}));

    Sheet->KeepSelectedOnly();
    EXPECT_EQ(Sheet->PlacementCount(), 1);
    EXPECT_EQ(Host.Doc.Frames[0].get(), frames[3]);
    Sheet->DeleteSelectedPlacements();
    EXPECT_EQ(Sheet->PlacementCount(), 0);
    EXPECT_FALSE(Host.EditFrameEnabled);
}

TEST_F(FramePlacing, AnExtraPaperCentresOrIsAppliedAgain)
{
    Program.Write(QStringLiteral("Interf/extrapaper.ini"),
                  "[Centre]\nsign=center\n[Cells]\nsign=cells\npaperformat=1\ncoefproporc=wframe>hframe\n");
    Host.Doc.PageWidthMm = 297;   // landscape
    Host.Doc.PageHeightMm = 210;
    Host.Doc.ExtraPaperName = QStringLiteral("Centre");
    Add(10, 10, 200, 400, Blue, true);
    Add(500, 10, 100, 100, Red);
    ASSERT_TRUE(Sheet->CenterOnExtraPaper());
    ASSERT_EQ(Sheet->PlacementCount(), 1);
    const TBitmapPlacement &p = Sheet->PlacementAt(0);
    EXPECT_EQ(QSize(p.Width, p.Height), QSize(400, 200));   // turned to the page's orientation
    EXPECT_EQ(QPoint(p.Left, p.Top), QPoint((1754 - 400) / 2, (1240 - 200) / 2));

    // Another sign: Make copies applies the extra paper again, asking first with several items.
    Host.Doc.ExtraPaperName = QStringLiteral("Cells");
    EXPECT_FALSE(Sheet->CenterOnExtraPaper());
    Sheet->MakeCopies(true);
    EXPECT_EQ(Host.ExtraPaperApplied, 1);
    EXPECT_TRUE(Dialogs.Questions().empty());
    Add(900, 10, 100, 100, Red);
    Dialogs.QueueAnswer(IDCANCEL);
    Sheet->MakeCopies(true);
    ASSERT_EQ(Dialogs.Questions().size(), 1u);
    EXPECT_EQ(Dialogs.Questions()[0].Buttons, MB_OKCANCEL);
    EXPECT_EQ(Host.ExtraPaperApplied, 1);
    EXPECT_EQ(Sheet->PlacementCount(), 2);
    Dialogs.QueueAnswer(IDOK);
    Sheet->MakeCopies(true);
    EXPECT_EQ(Host.ExtraPaperApplied, 2);
    EXPECT_EQ(Sheet->PlacementCount(), 1);

    // Fitting: the other paper format and a wide item that matches the rule: turned, and the
    // margins change their axes.
    Host.Doc.Orientation = 0;
    Sheet->Margins.LeftPx = 11;
    Sheet->Margins.TopPx = 22;
    Sheet->PlacementAt(0).Width = 300;
    Sheet->PlacementAt(0).Height = 100;
    Sheet->PlacementAt(0).Angle = 0;
    Sheet->PlacementAt(0).FirstSide->Allocate(300, 100, 24);
    EXPECT_TRUE(Sheet->FitOnExtraPaper(true));
    EXPECT_EQ(Sheet->PlacementAt(0).Angle, 90);
    EXPECT_EQ(QSize(Sheet->PlacementAt(0).Width, Sheet->PlacementAt(0).Height), QSize(100, 300));
    EXPECT_EQ(QPoint(Sheet->Margins.LeftPx, Sheet->Margins.TopPx), QPoint(22, 11));
    // Without the file, nothing.
    QFile::remove(Program.File(QStringLiteral("Interf/extrapaper.ini")));
    EXPECT_FALSE(Sheet->FitOnExtraPaper(true));
    EXPECT_FALSE(Sheet->CenterOnExtraPaper());
}

// End to end: placements drawn by the sheet into the window, grabbed offscreen, and changed
// by mouse events the window receives.
TEST_F(FramePlacing, TheSheetDrawsItsPlacementsIntoTheWindow)
{
    Add(40, 40, 400, 200, Blue);             // no contour: a dashed frame around it
    Add(600, 40, 200, 200, Red, true);       // selected: a green frame
    Host.Window.show();
    Host.Redraw();
    QImage shown = Host.Window.grab().toImage();
    auto px = [&](int x, int y) { return shown.pixel(x, y) & 0xFFFFFF; };
    // Placement 0 covers window pixels 20..120 x 20..70 at zoom 0.25 and offset 10.
    EXPECT_EQ(px(60, 40), 0x0000FFu);
    EXPECT_EQ(px(19, 30), 0xAAAAAAu);        // the dashed frame, one pixel out
    EXPECT_EQ(px(19, 19), 0xAAAAAAu);
    EXPECT_EQ(px(170, 40), 0xFF0000u);
    EXPECT_EQ(px(160, 40), 0x008000u);       // the selection frame on its left edge
    EXPECT_EQ(px(300, 200), SheetGrey);

    // The window's own mouse: a press and release on the blue one selects it alone.
    QTest::mouseMove(&Host.Window, QPoint(60, 40));
    QTest::mousePress(&Host.Window, Qt::LeftButton, {}, QPoint(60, 40));
    QTest::mouseRelease(&Host.Window, Qt::LeftButton, {}, QPoint(60, 40));
    EXPECT_EQ(Selection(), (std::vector<bool>{true, false}));
    shown = Host.Window.grab().toImage();
    EXPECT_EQ(px(20, 40), 0x008000u);
    EXPECT_EQ(px(160, 40), 0xFF0000u);

    // The second side is shown mirrored about the page width.
    TessaroGlobals().SecondSideShown = 1;
    TBitmapPlacement &red = Sheet->PlacementAt(1);
    red.SecondSide->Allocate(200, 200, 24);
    red.SecondSide->Fill(MakeColorRef(0, 200, 0));
    Host.Doc.PageWidth = 1000;
    Sheet->DeselectAll();
    Host.Redraw();
    shown = Host.Window.grab().toImage();
    // Mirrored: 1000 - 600 - 200 = 200 .. 400 design pixels, window 60 .. 110.
    EXPECT_EQ(px(85, 40), 0x00C800u);
    TessaroGlobals().SecondSideShown = 0;
}

TEST_F(FramePlacing, OnlyPlacementsInTheUpdateRectangleAreDrawn)
{
    Add(40, 40, 400, 200, Blue);
    Add(600, 40, 200, 200, Red);
    TUpdateRect &u = TessaroGlobals().UpdateRect;
    u.Left = 500;
    u.Top = 0;
    u.Right = 900;
    u.Bottom = 300;
    Host.Redraw();
    EXPECT_EQ(Host.Window.Image.pixel(60, 40) & 0xFFFFFF, SheetGrey);
    EXPECT_EQ(Host.Window.Image.pixel(170, 40) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Sheet->SelLeft, TBitmapForm::NoBound);
}

} // namespace

#include "document/form/WorkForm.h"
#include "document/form/WorkFormLinks.h"
#include "editor/FormFormEditor.h"
#include "editor/SheetLayoutHost.h"

namespace {

// The main window's own sheet layout over the open document.
class MainWindowSheet : public TProgramFixture {
protected:
    void SetUp() override
    {
        TProgramFixture::SetUp();
        Program.Write(QStringLiteral("Interf/FEparam.Int"), "mess1: one;\n");
        Program.Write(QStringLiteral("Interf/dbparam.int"), "mess1: db;\n");
        Program.Write(QStringLiteral("Interf/FrameParam.ini"), "[main_info]\n[makecopy]\nleft=5\ntop=5\nimageindent=5\n");
    }
    void TearDown() override
    {
        CloseOpenDocument();
        ClearFrameClipboard();
        TProgramFixture::TearDown();
    }
};

TEST_F(MainWindowSheet, MakeCopiesGivesTheOpenDocumentAFrameForEveryCopy)
{
    auto window = std::make_unique<TFormFormEditor>(Program.Path());
    TBitmapForm *sheet = window->SheetLayout();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(GlobalSheetLayout(), sheet);

    TWorkForm &doc = ProvideOpenDocument();
    doc.PageWidthMm = 210;
    doc.PageHeightMm = 297;
    doc.PageWidth = 1240;
    doc.PageHeight = 1754;
    doc.Saved = true;
    ASSERT_EQ(doc.FrameCount(), 1);
    const int i = sheet->AddPlacement();
    TBitmapPlacement &p = sheet->PlacementAt(i);
    p.Width = 531;
    p.Height = 295;
    p.Selected = true;
    p.FirstSide->Allocate(531, 295, 24);
    p.FirstSide->Fill(Blue);
    doc.CurrentFrame = 0;

    sheet->MakeCopies(false);
    EXPECT_EQ(sheet->PlacementCount(), 10);
    EXPECT_EQ(doc.FrameCount(), 10);
    EXPECT_FALSE(doc.Saved);
    EXPECT_EQ(QPoint(sheet->PlacementAt(9).Left, sheet->PlacementAt(9).Top), QPoint(591, 1330));

    // Sending the last one to the back takes its frame along; deleting takes frames away.
    const TQvCustomFrame *last = doc.Frame(9);
    sheet->ReorderPlacements(false);
    EXPECT_EQ(doc.Frame(0), last);
    sheet->DeleteSelectedPlacements();
    EXPECT_EQ(sheet->PlacementCount(), 9);
    EXPECT_EQ(doc.FrameCount(), 9);

    window.reset();
    EXPECT_EQ(GlobalSheetLayout(), nullptr);
}

} // namespace
