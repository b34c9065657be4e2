/*
 * Runs the printing code against in-memory printers, PDF files and plain images, and checks where
 * the output lands. TBlockSource records the zoom and offset set for the frames it draws, while
 * TSheetDesign goes through real frames on a sheet. The fixture joins a 600 dpi A4 image device,
 * scripted choices and a scripted dialog service to one TPrintPrinter; a test sets the source,
 * prints, then reads the pages, counters or dialog texts. Dialog answers are queued before the
 * call that asks. Design pixels are 150 to the inch, so one is four pixels on the fixture's
 * device.
 */
#include "printing/ImagePrinterDevice.h"
#include "printing/PrintCommand.h"
#include "printing/PrintPrinter.h"
#include "printing/QtPrinterDevice.h"
#include "printing/SheetPrintSource.h"
#include "printing/TransparentPrintBitmapSmart.h"

#include "document/form/QvCustomBitmapForm.h"
#include "document/form/QvCustomForm.h"
#include "document/frame/WorkFrame.h"
#include "document/objects/QvImageObject.h"
#include "foundation/pictures/BitmapSmart.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/gdi/Dc.h"
#include "platform/rt/DialogService.h"
#include "tests/common/TestSupport.h"

#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include <sys/stat.h>

namespace {

// Both carry a full alpha byte because QImage::pixel() returns 0xFF there for RGB32 images;
// without it the comparisons would fail.
constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Ink = 0xFF2040C0;

// A document that records what the driver sets per frame, over real frames.
class TRecordingForm : public TQvCustomForm {
public:
    explicit TRecordingForm(int frames) : TQvCustomForm(TEmpty{})
    {
        // The frames are real because the two overrides below pass their values on to the base
        // class, which gets the frame's index.
        for (int i = 0; i < frames; ++i)
            Frames.push_back(std::make_unique<TQvCustomFrame>());
        // A4 at 150 pixels per inch: 210 / 25.4 * 150 = 1240.2 and 297 / 25.4 * 150 = 1753.9,
        // rounded.
        PageWidthMm = 210;
        PageHeightMm = 297;
        PageWidth = 1240;
        PageHeight = 1754;
    }
    // Offsets are in printer pixels and Zoom is printer pixels per design pixel. The zero defaults
    // are what a frame shows if it was never set, since the map creates missing entries on access.
    struct TSet {
        int OffsetX = 0, OffsetY = 0;
        float Zoom = 0;
        int PageWidthPx = 0;
    };
    // Notes the values first and then lets the base class do its work, so the form behaves as it
    // would without the recording.
    void SetFrameScale(int pageWidthPx, int pageHeightPx, int index, float zoom) override
    {
        Current[index].Zoom = zoom;
        Current[index].PageWidthPx = pageWidthPx;
        TQvCustomForm::SetFrameScale(pageWidthPx, pageHeightPx, index, zoom);
    }
    void SetFrameOffset(int x, int y, int index) override
    {
        Current[index].OffsetX = x;
        Current[index].OffsetY = y;
        TQvCustomForm::SetFrameOffset(x, y, index);
    }
    // Later calls overwrite an entry, so after a print this holds the restored values, not those
    // used for drawing; the latter are in TBlockSource::Drawn.
    std::map<int, TSet> Current;   // the values now set
};

// A sheet of placements whose frames draw as solid blocks of their picture's size at the
// offset and scale the driver set; one frame can throw to show a failing drawing.
class TBlockSource : public TPrintSource {
public:
    // Starts with one placement per frame. A test that assigns a new list to Items keeps the same
    // length, so that frame and placement indexes go on matching.
    explicit TBlockSource(int frames) : Form(frames), Items(size_t(frames)) {}
    TQvCustomForm &Document() override { return Form; }
    bool Placement(int frame, TPrintPlacement &placement) const override
    {
        // An index outside the list gives false and leaves the placement as it was.
        if (frame < 0 || frame >= int(Items.size()))
            return false;
        placement = Items[size_t(frame)];
        return true;
    }
    void RenderFrame(TDc &dc, TRenderContext &, int frame, const TPrintPlacement &p) override
    {
        // Throws before anything is recorded or painted, so a failing frame does not appear in
        // Drawn.
        if (frame == ThrowAt)
            throw std::runtime_error("drawing failed");
        const TRecordingForm::TSet &set = Form.Current[frame];
        // Stores a copy of the set: the driver puts the frame's own scale and offset back later,
        // which changes the map entry that the reference points to.
        Drawn.push_back({frame, set});
        // Overdraw by 20 pixels on every side, so the clip shows.
        const int w = qRound(p.PictureWidth * set.Zoom), h = qRound(p.PictureHeight * set.Zoom);
        // The brush colour has blue in its high byte: 0xC04020 comes out as qRgb(0x20, 0x40, 0xC0)
        // on the page.
        dc.FillRect(QRect(set.OffsetX - 20, set.OffsetY - 20, w + 40, h + 40), TBrush(0xC04020));
    }
    QString PartitionId() const override { return Partition; }

    TRecordingForm Form;
    std::vector<TPrintPlacement> Items;
    std::vector<std::pair<int, TRecordingForm::TSet>> Drawn;
    int ThrowAt = -1;
    QString Partition;
};

// Answers the printer's questions from fields that a test fills in beforehand, and counts the
// questions so that a test can also prove one was not asked.
class TScriptedChoices : public TPrintChoices {
public:
    bool PrintDialog(TPrinterDevice &) override
    {
        ++Dialogs;
        return PrintAnswer;
    }
    bool OversizeCheckOn() override { return CheckOn; }
    int OversizeChoice() override
    {
        ++OversizeAsked;
        return Oversize;
    }
    // The shift is handed back even when the answer is IDCANCEL; it is up to the caller to look at
    // the answer first.
    int SecondSide(int &shift) override
    {
        ++SecondAsked;
        shift = Shift;
        return SecondAnswer;
    }
    bool PrintAnswer = true;
    bool CheckOn = false;
    // 0 asks to split the item, 1 to shrink it; the other values the tests try (2, -1 and 7) end
    // in a cancelled print.
    int Oversize = 1;
    // In design pixels: 6 moves the back by 6 * 4 = 24 printer pixels on the fixture's device.
    int Shift = 0;
    int SecondAnswer = IDOK;
    int Dialogs = 0, OversizeAsked = 0, SecondAsked = 0;
};

// Builds an unturned placement in design pixels whose picture is exactly as large as its cell.
// Tests that need the two to differ change Width or Height afterwards.
TPrintPlacement Item(int x, int y, int w, int h)
{
    TPrintPlacement p;
    p.Left = x;
    p.Top = y;
    p.Width = p.PictureWidth = w;
    p.Height = p.PictureHeight = h;
    return p;
}

// The margins of 100, 80, 60 and 120 printer pixels (left, top, right, bottom) all differ, so a
// mix-up of two sides shows up in the numbers. At four printer pixels per design pixel the left
// and top ones become 25 and 20.
struct PrintPrinterFixture : ::testing::Test {
    PrintPrinterFixture()
        : Scope(Service), Device(TImagePrinterDevice::A4(600, QMargins(100, 80, 60, 120))),
          Printer(&Device, &Choices)
    {
        ResetTessaroGlobals();
        // The empty first entry makes the list index equal the number in the text, so entry 86
        // reads "message 86".
        TessaroGlobals().MessageList = QStringList{QString()};
        for (int i = 1; i <= 90; ++i)
            TessaroGlobals().MessageList.append(QStringLiteral("message %1").arg(i));
        // Collects what the dialog service reports as unexpected instead of dealing with it on the
        // spot; tests that care check at their end that the list is empty.
        Service.SetUnexpectedHandler([this](const QString &text) { Unexpected.append(text); });
    }
    // The message list lives in process-wide globals, so it is cleared again for the tests that
    // follow.
    ~PrintPrinterFixture() override { ResetTessaroGlobals(); }

    // Prints one A4 pass without cut outlines. The source is set anew on each call, and split
    // reports whether the user chose to have an oversize item split.
    bool PrintOnce(TBlockSource &source, bool &split)
    {
        Printer.SetSource(&source);
        return Printer.Print(210, 297, split, false);
    }
    QStringList Messages() const
    {
        QStringList texts;
        for (const auto &q : Service.Questions())
            texts.append(q.Text);
        return texts;
    }

    // The order of these members matters: Scope is built on Service, and Printer takes the
    // addresses of Device and Choices. Members are destroyed in reverse, so what is pointed to
    // outlives its user.
    TScriptedDialogService Service;
    TDialogServiceScope Scope;
    QStringList Unexpected;
    TImagePrinterDevice Device;
    TScriptedChoices Choices;
    TPrintPrinter Printer;
};

using PaperSelection = PrintPrinterFixture;
using PrinterMetrics = PrintPrinterFixture;
using OversizeRule = PrintPrinterFixture;
using PrintPass = PrintPrinterFixture;
using SecondSidePass = PrintPrinterFixture;
using PrintFailures = PrintPrinterFixture;

} // namespace

// ---------------------------------------------------------------- paper

TEST(PaperCodes, EveryPaperOfTheTableHasItsSizeInWholeMillimetres)
{
    // The short side comes first in each row. The figures are rounded: Letter is really 215.9 x
    // 279.4 mm and is looked up as 216 x 279.
    const struct {
        int Code, Short, Long;
    } table[] = {{pcLetter, 216, 279}, {pcLedger, 279, 432}, {pcLegal, 216, 356}, {pcExecutive, 184, 267},
                 {pcA3, 297, 420},     {pcA4, 210, 297},     {pcA5, 148, 210},    {pcB4, 250, 354},
                 {pcB5, 182, 257},     {pcEnvelopeDL, 110, 220}};
    for (const auto &row : table) {
        SCOPED_TRACE(row.Code);
        EXPECT_EQ(PaperCodeOfSize(row.Short, row.Long), row.Code);
        const QSizeF mm = PageSizeOfPaperCode(row.Code).size(QPageSize::Millimeter);
        EXPECT_LE(mm.width(), mm.height());   // upright, so orientation alone turns it
        // One millimetre of tolerance takes up the rounding between the true sheet size and the
        // whole millimetres of the table.
        EXPECT_NEAR(mm.width(), row.Short, 1.0);
        EXPECT_NEAR(mm.height(), row.Long, 1.0);
        EXPECT_EQ(PaperCodeOfPageSize(PageSizeOfPaperCode(row.Code)), row.Code);
    }
    // The lookup is strict about order and value: A4 with its long side first is not found, so a
    // caller sorts the sides before asking, and 200 x 300 does not fall to a near paper.
    EXPECT_EQ(PaperCodeOfSize(297, 210), pcNone);
    EXPECT_EQ(PaperCodeOfSize(200, 300), pcNone);
    EXPECT_FALSE(PageSizeOfPaperCode(3).isValid());
}

// SelectPaper looks up the paper by the sorted sides and takes the orientation from which side is
// longer, so 210 x 297 and 297 x 210 are both A4 and differ only in Landscape().
TEST_F(PaperSelection, TakesTheOrientationAndTheExactPairFromTheDesignSize)
{
    // Starts from another paper, so that finding A4 afterwards proves it was set.
    Device.SetPaper(pcLetter);
    ASSERT_TRUE(Printer.SelectPaper(210, 297));
    EXPECT_EQ(Device.Paper(), pcA4);
    EXPECT_FALSE(Device.Landscape());

    ASSERT_TRUE(Printer.SelectPaper(297, 210));
    EXPECT_EQ(Device.Paper(), pcA4);
    EXPECT_TRUE(Device.Landscape());
    // The metrics are already those of the turned sheet without a separate ReadPrinterMetrics()
    // call: 7016 / 4 = 1754 across and 4961 / 4 = 1240 down.
    EXPECT_EQ(Printer.Metrics().PaperWidth, 1754);
    EXPECT_EQ(Printer.Metrics().PaperHeight, 1240);

    Device.SetPaper(pcLetter);
    // An unknown size still counts as success. The device was left landscape by the step before,
    // so the last check shows that the orientation is applied even when no paper is found.
    ASSERT_TRUE(Printer.SelectPaper(200, 300));
    EXPECT_EQ(Device.Paper(), pcLetter);   // no such paper: the printer's stays
    EXPECT_FALSE(Device.Landscape());
}

TEST_F(PaperSelection, WithoutDeviceSettingsShowsTheMessageAndFails)
{
    // The same A4 printer, but reporting that it has no device settings to change.
    TImagePrinterDevice::TSetup setup = TImagePrinterDevice::A4(600);
    setup.HasDeviceMode = false;
    TImagePrinterDevice none(setup);
    Printer.SetDevice(&none);
    // The message is asked inside SelectPaper, so its answer has to be waiting before the call.
    Service.QueueAnswer(IDOK);
    EXPECT_FALSE(Printer.SelectPaper(210, 297));
    ASSERT_EQ(Messages(), QStringList{QStringLiteral("message 86")});
}

// ---------------------------------------------------------------- metrics

TEST_F(PrinterMetrics, ASixHundredDpiPrinterInDesignPixels)
{
    ASSERT_TRUE(Printer.ReadPrinterMetrics());
    const TPrintMetrics &g = Printer.Metrics();
    // 600 printer dots per inch over 150 design pixels per inch.
    EXPECT_DOUBLE_EQ(g.ScaleX, 4.0);
    EXPECT_DOUBLE_EQ(g.ScaleY, 4.0);
    // A4 in printer pixels: 210 / 25.4 * 600 = 4960.6 and 297 / 25.4 * 600 = 7015.7, rounded.
    EXPECT_EQ(g.PhysicalWidth, 4961);
    EXPECT_EQ(g.PhysicalHeight, 7016);
    EXPECT_EQ(g.PaperWidth, 1240);     // 4961 / 4 = 1240.25
    EXPECT_EQ(g.PaperHeight, 1754);
    // The margins divided by the scale: 100 / 4 and 80 / 4.
    EXPECT_EQ(g.OffsetX, 25);
    EXPECT_EQ(g.OffsetY, 20);
    EXPECT_EQ(g.PrintableWidth, 1200);   // (4961 - 160) / 4 = 1200.25
    EXPECT_EQ(g.PrintableHeight, 1704);  // (7016 - 200) / 4
    // Unlike the offsets above, the right margin stays in printer pixels, so it must not be
    // multiplied by the scale again.
    EXPECT_EQ(Printer.RightMargin, 60);
}

TEST_F(PrinterMetrics, AnItemAtTheLeftOffsetPrintsAtOffsetZero)
{
    TBlockSource source(1);
    // Placed exactly at the corner of the printable area. The device's origin is that corner, not
    // the paper's, so the offsets become (25 - 25) * 4 and (20 - 20) * 4.
    source.Items[0] = Item(25, 20, 100, 50);
    bool split = false;
    ASSERT_TRUE(PrintOnce(source, split));
    ASSERT_EQ(source.Drawn.size(), 1u);
    EXPECT_EQ(source.Drawn[0].second.OffsetX, 0);
    EXPECT_EQ(source.Drawn[0].second.OffsetY, 0);
    EXPECT_FLOAT_EQ(source.Drawn[0].second.Zoom, 4.0f);
    // The page width given to the frame is the whole sheet, not the printable part of it.
    EXPECT_EQ(source.Drawn[0].second.PageWidthPx, 4961);
}

TEST_F(PrinterMetrics, PrintableAreaIsARedOutlineAtTheZoomedOffsets)
{
    ASSERT_TRUE(Printer.ReadPrinterMetrics());
    QImage screen(700, 1000, QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
        TDc dc(&screen);
        // A pen unlike the red outline in style, width and colour, to show that the caller's own
        // pen is selected again afterwards.
        dc.SelectPen(TPen(psDash, 3, 0x00FF00));
        Printer.DrawPrintableArea(dc, 5, 0.5f, 7, 10, 20);
        EXPECT_EQ(dc.Pen().Style, psDash);   // the pen is put back
        EXPECT_EQ(dc.Pen().Color, 0x00FF00u);
    }
    // left 5 + 10 + round(12.5) = 27, top 7 + 20 + 10 = 37, right 27 + round(599.5) = 627,
    // bottom 37 + round(851.5) = 889.
    const QRgb red = qRgb(255, 0, 0);
    // Halves go to the even neighbour here: 12.5 becomes 12, whereas 599.5 becomes 600 and 851.5
    // becomes 852. The spans are (1200 - 1) * 0.5 and (1704 - 1) * 0.5, as the last pixel belongs
    // to the outline.
    for (const QPoint p : {QPoint(27, 37), QPoint(627, 37), QPoint(627, 889), QPoint(27, 889), QPoint(300, 37),
                           QPoint(627, 500), QPoint(300, 889), QPoint(27, 500)})
        EXPECT_EQ(screen.pixel(p), red) << p.x() << "," << p.y();
    // One pixel outside each side, and one point in the middle: the outline is a single pixel wide
    // and is not filled.
    for (const QPoint p : {QPoint(26, 37), QPoint(27, 36), QPoint(628, 500), QPoint(300, 890), QPoint(300, 300)})
        EXPECT_EQ(screen.pixel(p), White) << p.x() << "," << p.y();

    TImagePrinterDevice::TSetup setup = TImagePrinterDevice::A4(600);
    setup.HasDeviceMode = false;
    TImagePrinterDevice none(setup);
    Printer.SetDevice(&none);
    QImage untouched(100, 100, QImage::Format_RGB32);
    untouched.fill(Qt::white);
    {
        TDc dc(&untouched);
        Printer.DrawPrintableArea(dc, 0, 1.0f, 0, 0, 0);
    }
    EXPECT_EQ(untouched.pixel(0, 0), White);
}

// ---------------------------------------------------------------- oversize

TEST_F(OversizeRule, EightPixelsOverThePaperIsOversizeSevenIsNot)
{
    // Read first, because the oversize rule compares the items with the paper size in these
    // metrics, 1240 x 1754 design pixels.
    ASSERT_TRUE(Printer.ReadPrinterMetrics());
    TBlockSource source(3);
    Printer.SetSource(&source);
    Choices.CheckOn = true;
    // One item seven pixels too wide, one seven too high and one that fits: the tolerance holds
    // for both directions.
    source.Items = {Item(0, 0, 1240 + 7, 100), Item(0, 0, 100, 1754 + 7), Item(0, 0, 100, 100)};
    EXPECT_EQ(Printer.FindOversizeFrame(), -1);
    source.Items[1].Height = 1754 + 8;
    EXPECT_EQ(Printer.FindOversizeFrame(), 1);
    // Frames 0 and 1 are both too large now, and the lower index is reported.
    source.Items[0].Width = 1240 + 8;
    EXPECT_EQ(Printer.FindOversizeFrame(), 0);
    // Two items are still too large, but with the option off no search result is given.
    Choices.CheckOn = false;   // splitpaperbutton off
    EXPECT_EQ(Printer.FindOversizeFrame(), -1);
}

TEST_F(OversizeRule, WithTheSplitOptionOffAnOversizeItemPrintsUnscaledAndClipped)
{
    TBlockSource source(1);
    // 1400 * 4 = 5600 printer pixels, wider than the whole sheet of 4961. CheckOn is left at
    // false, so no question may come up.
    source.Items[0] = Item(25, 20, 1400, 300);
    bool split = false;
    ASSERT_TRUE(PrintOnce(source, split));
    EXPECT_EQ(Choices.OversizeAsked, 0);
    ASSERT_EQ(source.Drawn.size(), 1u);
    EXPECT_FLOAT_EQ(source.Drawn[0].second.Zoom, 4.0f);
    const QImage &page = Device.Pages().at(0);
    EXPECT_NE(page.pixel(page.width() - 1, 10), White);   // runs off the page
}

TEST_F(OversizeRule, ShrinkScalesOnlyTheOversizeItemsAndKeepsTheirCorner)
{
    TBlockSource source(2);
    // Only the first item is too large: 1300 is more than 1240 + 7. The second must come through
    // untouched by the first one's shrinking.
    source.Items = {Item(100, 100, 1300, 600), Item(200, 900, 300, 200)};
    Choices.CheckOn = true;
    Choices.Oversize = 1;
    bool split = false;
    ASSERT_TRUE(PrintOnce(source, split));
    EXPECT_EQ(Choices.OversizeAsked, 1);
    ASSERT_EQ(source.Drawn.size(), 2u);
    // The printable size over the item's size plus 10, with the smaller ratio winning so that both
    // sides fit: 1200 / 1310 = 0.916 against 1704 / 610 = 2.79. The zoom becomes 4 * 0.916 =
    // 3.664.
    const double f = std::min(1200.0 / 1310.0, 1704.0 / 610.0);
    const double zoom = 4.0 * f;
    EXPECT_FLOAT_EQ(source.Drawn[0].second.Zoom, float(zoom));
    // Offset: (x - OffsetX) * zoom + (4 - zoom) * x = 4 x - OffsetX * zoom.
    EXPECT_EQ(source.Drawn[0].second.OffsetX, qRound((100 - 25) * zoom + (4.0 - zoom) * 100));
    // With the numbers put in, the horizontal offset is 400 - 25 * 3.664 = 308.4, so 308, and the
    // vertical one 400 - 20 * 3.664 = 326.7, so 327. Without shrinking they would be 300 and 320.
    EXPECT_EQ(source.Drawn[0].second.OffsetY, qRound((100 - 20) * zoom + (4.0 - zoom) * 100));
    EXPECT_FLOAT_EQ(source.Drawn[1].second.Zoom, 4.0f);
    // (200 - 25) * 4 = 700, the plain rule again: neither the zoom nor the correction of item 0
    // has carried over.
    EXPECT_EQ(source.Drawn[1].second.OffsetX, (200 - 25) * 4);
    EXPECT_DOUBLE_EQ(Printer.Metrics().ScaleX, 4.0);   // restored after the item
}

TEST_F(OversizeRule, SplitAndCancelPrintNothing)
{
    TBlockSource source(3);
    source.Items = {Item(0, 0, 100, 100), Item(0, 0, 100, 100), Item(0, 0, 1300, 100)};
    Choices.CheckOn = true;
    bool split = false;

    // Choosing to split makes Print return false with split set, and leaves the oversize frame
    // current so that the caller knows which item to split.
    Choices.Oversize = 0;
    EXPECT_FALSE(PrintOnce(source, split));
    EXPECT_TRUE(split);
    EXPECT_EQ(source.Form.CurrentFrame, 2);

    // split is still true from the step above, so these turns also show that Print clears it. The
    // value 7 stands for an answer that no button gives; it is treated like cancel.
    for (int answer : {2, -1, 7}) {   // cancel, and a dialog closed without a button
        Choices.Oversize = answer;
        EXPECT_FALSE(PrintOnce(source, split));
        EXPECT_FALSE(split);
    }
    // The question comes before the job starts, so neither a page nor a single drawn frame may be
    // left behind.
    EXPECT_TRUE(Device.Pages().isEmpty());
    EXPECT_TRUE(source.Drawn.empty());
}

// ---------------------------------------------------------------- one pass

TEST_F(PrintPass, EachItemIsClippedToItsPictureAndGetsItsCutOutline)
{
    TBlockSource source(2);
    source.Items = {Item(25, 20, 100, 50), Item(300, 400, 60, 40)};
    // A placement with a contour is printed without the rectangular clip and gets no rectangular
    // cut outline.
    source.Items[1].HasContour = true;
    Printer.SetSource(&source);
    bool split = false;
    // The last argument asks for the cut outlines.
    ASSERT_TRUE(Printer.Print(210, 297, split, true));
    ASSERT_EQ(Device.Pages().size(), 1);
    ASSERT_EQ(Device.JobsEnded(), 1);
    const QImage &page = Device.Pages().at(0);
    const QRgb block = qRgb(0x20, 0x40, 0xC0);
    // Clip of item 0: left round(-1 * 4) = -4, right round((100 + 3) * 4) = 412 (exclusive).
    EXPECT_EQ(page.pixel(411, 100), block);
    // The block itself reaches to 400 + 20 = 420, so white at 412 can only come from the clip.
    // Downwards it is the same, with 220 against 212.
    EXPECT_EQ(page.pixel(412, 100), White);
    EXPECT_EQ(page.pixel(100, 211), block);   // bottom: round(53 * 4) = 212 exclusive
    EXPECT_EQ(page.pixel(100, 212), White);
    // Item 1 has a contour: no clip, its overdraw shows.
    EXPECT_EQ(page.pixel((300 - 25) * 4 - 15, (400 - 20) * 4 - 15), block);

    // Cut outline of item 1 is left out; of item 0 it runs at (0, 0)-(400, 200), moved out
    // by one pixel at the left and top; the frame's own drawing covers the first dashes
    // except at the right edge beyond the clip... the outline is drawn after the frame.
    const QRgb grey = qRgb(170, 170, 170);
    EXPECT_EQ(page.pixel(0, 200), grey);       // bottom side, first dash from the right
    EXPECT_EQ(page.pixel(400, 5), grey);       // right side
    // Between two dashes the block's overdraw shows instead of white, because the clip lets
    // drawing through up to x = 411.
    EXPECT_EQ(page.pixel(400, 30), block);     // gap on the right side, inside the clip
}

TEST_F(PrintPass, ACancelledPrintDialogPrintsNothing)
{
    TBlockSource source(1);
    source.Items[0] = Item(25, 20, 100, 50);
    Choices.PrintAnswer = false;
    // Starts as true to show that Print resets it even when the dialog is cancelled.
    bool split = true;
    EXPECT_FALSE(PrintOnce(source, split));
    EXPECT_FALSE(split);
    EXPECT_TRUE(Device.Pages().isEmpty());
}

// ---------------------------------------------------------------- second side

TEST_F(SecondSidePass, TheShiftMovesTheMirroredSideByRoundedPrinterPixels)
{
    TBlockSource source(1);
    source.Items[0] = Item(200, 300, 400, 250);
    Printer.SetSource(&source);
    // Makes the next Print call do the back of the sheet. The flag stays set, so the later calls
    // in this test print the back as well.
    Printer.SecondSide = true;
    bool split = false;
    Choices.Shift = 0;
    ASSERT_TRUE(Printer.Print(210, 297, split, false));
    EXPECT_EQ(Choices.Dialogs, 0);   // the second pass shows no print dialog
    EXPECT_EQ(Choices.SecondAsked, 1);
    const int unshifted = source.Drawn.back().second.OffsetX;
    // -800 - 60 = -860. The position counts negatively because the sheet is turned over, and the
    // right margin, already in printer pixels, takes the place of the left one.
    EXPECT_EQ(unshifted, -200 * 4 - 60);          // round(-x ScaleX) - RightMargin
    EXPECT_EQ(source.Drawn.back().second.OffsetY, (300 - 20) * 4);
    // Printing the back switches a global to the second side while it runs; left at that value,
    // other drawing would use the wrong side.
    EXPECT_EQ(TessaroGlobals().SecondSideShown, 0);   // the side is put back

    Choices.Shift = 6;   // +1 mm
    ASSERT_TRUE(Printer.Print(210, 297, split, false));
    // 6 design pixels * 4. The shift adds to the offset with its own sign, so a positive one moves
    // the print to the right.
    EXPECT_EQ(source.Drawn.back().second.OffsetX - unshifted, 24);

    source.Partition = QStringLiteral("24");
    ASSERT_TRUE(Printer.Print(210, 297, split, false));
    // This partition id moves the item one design pixel further: (1 - 200) * 4 + 24 - 60 = -832,
    // where the plain rule gives -836.
    EXPECT_EQ(source.Drawn.back().second.OffsetX, qRound((1 - 200) * 4.0 + 24) - 60);

    // The cut outline on the back: left round((P - x - w - OffsetX + 2) ScaleX + shift) = 2492,
    // right round((P - x - OffsetX + 2) ScaleX + shift) = 4092, top 1120, bottom 2120; drawn
    // from one pixel further left and up.
    source.Partition.clear();
    // With P = 1240 and the shift still 24, the left side is (1240 - 200 - 400 - 25 + 2) * 4 + 24
    // = 2492 and the right (1240 - 200 - 25 + 2) * 4 + 24 = 4092. The partition was cleared first
    // so that its extra pixel does not enter.
    ASSERT_TRUE(Printer.Print(210, 297, split, true));
    const QImage &back = Device.Pages().back();
    const QRgb grey = qRgb(170, 170, 170);
    EXPECT_EQ(back.pixel(2491, 1119), grey);
    EXPECT_EQ(back.pixel(4092, 1119), grey);
    EXPECT_EQ(back.pixel(4092, 2120), grey);
    EXPECT_EQ(back.pixel(2491, 2110), grey);   // the left side runs up from its bottom corner

    // Cancelling the shift question stops the pass before a page is started, so the count stays
    // the same.
    Choices.SecondAnswer = IDCANCEL;
    const int pages = Device.Pages().size();
    EXPECT_FALSE(Printer.Print(210, 297, split, false));
    EXPECT_EQ(Device.Pages().size(), pages);
}

// Front and back have to be the same size to match when the sheet is cut. The printer therefore
// keeps the first pass's choice, and the second must run on the same TPrintPrinter.
TEST_F(SecondSidePass, TheFirstPassShrinkHoldsOnTheSecond)
{
    TBlockSource source(1);
    source.Items[0] = Item(100, 100, 1300, 600);
    Choices.CheckOn = true;
    Choices.Oversize = 1;
    bool split = false;
    ASSERT_TRUE(PrintOnce(source, split));
    const float firstZoom = source.Drawn.back().second.Zoom;
    EXPECT_LT(firstZoom, 4.0f);
    // Nothing else changes between the passes: the oversize item, the open option and the source
    // are the same, so a second question would be counted.
    Printer.SecondSide = true;
    ASSERT_TRUE(Printer.Print(210, 297, split, false));
    EXPECT_EQ(Choices.OversizeAsked, 1);   // not asked again
    EXPECT_FLOAT_EQ(source.Drawn.back().second.Zoom, firstZoom);
}

// ---------------------------------------------------------------- failures

TEST_F(PrintFailures, APrinterFailingMidJobEndsTheJobWithTheMessage)
{
    TBlockSource source(1);
    source.Items[0] = Item(25, 20, 100, 50);
    bool split = false;
    // Turn 0 fails when the job starts, turn 1 when it ends. Both flags are set in each turn so
    // that the first failure does not carry over into the second.
    for (int failure = 0; failure < 2; ++failure) {
        SCOPED_TRACE(failure);
        Device.FailBegin = failure == 0;
        Device.FailEnd = failure == 1;
        // Drops the questions of the turn before; the check for exactly one question relies on it.
        Service.Clear();
        Service.QueueAnswer(IDOK);
        EXPECT_FALSE(PrintOnce(source, split));
        EXPECT_FALSE(Device.Printing());
        ASSERT_EQ(Service.Questions().size(), 1u);
        // The blank at the end of the prefix means that more text has to follow the message from
        // the list.
        EXPECT_TRUE(Service.Questions()[0].Text.startsWith(QStringLiteral("message 87 ")));
        EXPECT_FALSE(Printer.LastError().isEmpty());
    }
    EXPECT_TRUE(Unexpected.isEmpty());
}

TEST_F(PrintFailures, AFrameThatFailsToDrawStillRestoresItAndEndsTheJob)
{
    TBlockSource source(2);
    source.Items = {Item(25, 20, 100, 50), Item(300, 300, 100, 50)};
    // Frame 0 is drawn normally and frame 1 throws, so the exception arrives in the middle of an
    // open job.
    source.ThrowAt = 1;
    // Values that printing would not set itself: frame 1 prints at zoom 4 and offset (300 - 25) *
    // 4 = 1100. Finding 0.5 and 7 afterwards proves that the form's own values were put back.
    source.Form.Zoom = 0.5;
    source.Form.OffsetX = 7;
    bool split = false;
    // The exception is passed on to the caller, but only after the clean-up checked below: the job
    // is aborted rather than ended, and the frame, the scale and the side are restored.
    EXPECT_THROW(PrintOnce(source, split), std::runtime_error);
    EXPECT_FALSE(Device.Printing());
    EXPECT_EQ(Device.JobsAborted(), 1);
    EXPECT_EQ(source.Form.Current[1].OffsetX, 7);
    EXPECT_FLOAT_EQ(source.Form.Current[1].Zoom, 0.5f);
    EXPECT_DOUBLE_EQ(Printer.Metrics().ScaleX, 4.0);
    EXPECT_EQ(TessaroGlobals().SecondSideShown, 0);
}

TEST_F(PrintFailures, NoDeviceSettingsPrintsNothing)
{
    TImagePrinterDevice::TSetup setup = TImagePrinterDevice::A4(600);
    setup.HasDeviceMode = false;
    TImagePrinterDevice none(setup);
    Printer.SetDevice(&none);
    TBlockSource source(1);
    Service.QueueAnswer(IDOK);
    bool split = false;
    EXPECT_FALSE(PrintOnce(source, split));
    // The message comes up exactly once, although it is now a whole print run and not just the
    // paper choice that fails.
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("message 86")});
    EXPECT_TRUE(none.Pages().isEmpty());
}

// ---------------------------------------------------------------- bands

TEST(PrintBands, BandsOfAboutAMegapixelNeverEmpty)
{
    // The counts follow from W * H / 1,000,000 + 1 as a first figure. For 550000 x 10 that is 5 +
    // 1 = 6 bands; 10 rows over 6 bands round up to 2 rows each, and 5 such bands already cover
    // the 10 rows, so the count drops to 5.
    const struct {
        int W, H, DestH;
        int Count, Rows;
    } cases[] = {
        {1000, 1000, 1000, 2, 500},   // exactly a megapixel: two bands
        {999, 1001, 1001, 1, 1001},   // 999,999 pixels: one band
        {550000, 10, 10, 5, 2},       // rows rounded up would leave the last band empty
        {2000000, 3, 3, 3, 1},        // wider than a megapixel per row: one row per band
        {1000, 3000, 2, 4, 750},      // fewer destination rows than bands
        {1, 1, 1, 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << " x " << c.H << " -> " << c.DestH);
        const TBandPlan plan = PlanBands(c.W, c.H, c.DestH);
        EXPECT_EQ(plan.Count, c.Count);
        EXPECT_EQ(plan.SourceRows, c.Rows);
        int rows = 0, destRows = 0;
        for (int k = 0; k < plan.Count; ++k) {
            EXPECT_GT(plan.SourceCount(k, c.H), 0);
            // A band has SourceRows rows, except that the last one takes whatever is left over,
            // which the second term works out.
            EXPECT_LE(plan.SourceCount(k, c.H), std::max(plan.SourceRows, c.H - (plan.Count - 1) * plan.SourceRows));
            // Zero is allowed for the destination: with 2 rows spread over 4 bands, at least two
            // bands get none. A source band, in contrast, is never empty.
            EXPECT_GE(plan.DestCount(k), 0);
            rows += plan.SourceCount(k, c.H);
            destRows += plan.DestCount(k);
        }
        // The bands must add up to the full height on both sides, so that no row is lost or
        // counted twice, whatever the rounding within them.
        EXPECT_EQ(rows, c.H);
        EXPECT_EQ(destRows, c.DestH);
    }
    // A picture without area gives no bands at all, so a loop over them does nothing.
    EXPECT_EQ(PlanBands(0, 10, 10).Count, 0);
}

namespace {

// A picture whose every pixel tells its position: red the column, green the row.
void FillPositions(TBitmapSmart &picture, int alpha = 255)
{
    // Bytes lie in the order blue, green, red and, at 32 bits, alpha. Positions are taken modulo
    // 251, a prime, so the pattern does not repeat in step with power-of-two sizes; column 251 has
    // the same red as column 0.
    for (int y = 0; y < picture.GetHeight(); ++y) {
        uchar *row = picture.Bitmap.Row(y);
        const int bytes = picture.BitsPerPixel() / 8;
        for (int x = 0; x < picture.GetWidth(); ++x) {
            uchar *p = row + x * bytes;
            p[0] = 0x40;
            p[1] = uchar(y % 251);
            p[2] = uchar(x % 251);
            if (bytes == 4)
                p[3] = uchar(alpha);
        }
    }
}

} // namespace

TEST(PrintBands, BandedPicturesLandWhereTheyBelong)
{
    // With and without an alpha byte; at 32 bits the filler's default alpha of 255 makes the
    // picture opaque.
    for (const int bits : {24, 32}) {
        SCOPED_TRACE(bits);
        TBitmapSmart picture;
        ASSERT_TRUE(picture.Allocate(1000, 1000, bits));
        FillPositions(picture);
        // Larger than the target rectangle, which leaves a white border where printing outside it
        // would show.
        QImage page(1100, 2100, QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            TDc dc(&page);
            // A million source pixels give two bands of 500 rows, and the height is doubled, so
            // the seam between the bands lies at page row 60 + 1000 = 1060.
            TPrintPrinter::PrintBitmap(dc, picture, QRect(50, 60, 1000, 2000), QRect(0, 0, 1000, 1000));
        }
        EXPECT_EQ(page.pixel(49, 60), White);
        EXPECT_EQ(page.pixel(50, 59), White);
        // (999, 499) and (3, 500) lie in the last row of the first band and the first row of the
        // second, where a misplaced band would show.
        for (const QPoint p : {QPoint(0, 0), QPoint(999, 499), QPoint(3, 500), QPoint(999, 999), QPoint(500, 250)}) {
            SCOPED_TRACE(testing::Message() << p.x() << "," << p.y());
            // Row y of the picture covers page rows 60 + 2y and the next.
            EXPECT_EQ(page.pixel(50 + p.x(), 60 + 2 * p.y()), qRgb(p.x() % 251, p.y() % 251, 0x40));
            EXPECT_EQ(page.pixel(50 + p.x(), 61 + 2 * p.y()), qRgb(p.x() % 251, p.y() % 251, 0x40));
        }
        // 60 + 2000 and 50 + 1000 are the first row and column past the target rectangle.
        EXPECT_EQ(page.pixel(50, 2060), White);
        EXPECT_EQ(page.pixel(1050, 60), White);
    }
}

TEST(PrintBands, TransparentPixelsLeaveThePageAsItWas)
{
    TBitmapSmart picture;
    ASSERT_TRUE(picture.Allocate(4, 1, 32));
    // alpha 0, alpha 2 (transparent), alpha 3 (opaque), and the key colour opaque.
    const uchar pixels[4][4] = {{10, 20, 30, 0}, {10, 20, 30, 2}, {10, 20, 30, 3}, {247, 247, 247, 255}};
    std::memcpy(picture.Bitmap.Row(0), pixels, sizeof pixels);
    QImage page(8, 2, QImage::Format_RGB32);
    page.fill(Ink);
    {
        TDc dc(&page);
        // Doubles the picture in both directions: source pixel n covers page columns 2n and 2n +
        // 1, and the single row covers both page rows.
        TPrintPrinter::PrintBitmap(dc, picture, QRect(0, 0, 8, 2), QRect(0, 0, 4, 1));
    }
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(page.pixel(0, y), Ink);
        EXPECT_EQ(page.pixel(1, y), Ink);
        EXPECT_EQ(page.pixel(3, y), Ink);
        // Alpha 3 is the lowest value that prints, and it prints in full colour without blending.
        // The bytes 10, 20, 30 are blue, green and red.
        EXPECT_EQ(page.pixel(4, y), qRgb(30, 20, 10));
        EXPECT_EQ(page.pixel(5, y), qRgb(30, 20, 10));
        // The key colour marks transparent pixels in a band, so a real pixel of that colour has to
        // be changed, here to white, or it would vanish.
        EXPECT_EQ(page.pixel(6, y), White);   // an opaque pixel of the key colour prints white
    }

    TBitmapSmart clear;
    ASSERT_TRUE(clear.Allocate(300, 200, 32));
    // Alpha 0 throughout, over varied colours: if the alpha were ignored anywhere, the pattern
    // would show on the page.
    FillPositions(clear, 0);
    QImage covered(300, 200, QImage::Format_RGB32);
    covered.fill(Ink);
    {
        TDc dc(&covered);
        TPrintPrinter::PrintBitmap(dc, clear, QRect(0, 0, 300, 200), QRect(0, 0, 300, 200));
    }
    QImage expected(300, 200, QImage::Format_RGB32);
    expected.fill(Ink);
    EXPECT_EQ(covered, expected);
}

TEST(PrintBands, FillBandStepsThroughTheSourceAndKeysTheTransparentPixels)
{
    TBitmapSmart picture;
    ASSERT_TRUE(picture.Allocate(4, 4, 32));
    FillPositions(picture);
    // The alpha byte of the pixel at column 2, row 2. The band takes that pixel for its lower
    // right corner.
    picture.Bitmap.Row(2)[2 * 4 + 3] = 1;
    TTransparentPrintBitmapSmart transparent(&picture, QRect(0, 0, 4, 4));
    QImage band(2, 2, QImage::Format_RGB32);
    band.fill(0);
    // Four source pixels go to two, so columns and rows 0 and 2 are taken as they are and those
    // between are skipped, not averaged.
    transparent.FillBand32(band, QRect(0, 0, 4, 4), band.rect());   // every second pixel
    EXPECT_EQ(band.pixel(0, 0), qRgb(0, 0, 0x40));
    EXPECT_EQ(band.pixel(1, 0), qRgb(2, 0, 0x40));
    EXPECT_EQ(band.pixel(0, 1), qRgb(0, 2, 0x40));
    EXPECT_EQ(band.pixel(1, 1), qRgb(247, 247, 247));   // alpha 1: the key colour
}

// ---------------------------------------------------------------- PDF

TEST(PdfPrinter, PagesOfEveryJobGoToOneFileWithoutMargins)
{
    TTempFolder folder;
    const QString path = folder.File(QStringLiteral("out.pdf"));
    // An older file under the same name, to see when it is replaced.
    ASSERT_TRUE(folder.Write(QStringLiteral("out.pdf"), "old"));
    {
        auto pdf = TQtPrinterDevice::PdfFile(path, 300);
        ASSERT_TRUE(pdf->HasDeviceMode());
        // Paper and orientation come before the metrics are read, since the page size in them
        // depends on both.
        pdf->SetPaper(pcA5);
        pdf->SetLandscape(true);
        const TPrinterMetrics m = pdf->Metrics();
        EXPECT_EQ(m.LogPixelsX, 300);
        EXPECT_EQ(m.PhysicalOffsetX, 0);
        EXPECT_EQ(m.PhysicalOffsetY, 0);
        EXPECT_EQ(m.PageWidth, m.PhysicalWidth);
        // 210 mm at 300 dpi is 2480.3 pixels, but a width of 595 whole points gives 595 / 72 * 300
        // = 2479.2; the tolerance covers the difference.
        EXPECT_NEAR(m.PhysicalWidth, 2480, 3);   // 210 mm across, from whole points
        EXPECT_NEAR(m.PhysicalHeight, 1748, 3);
        EXPECT_EQ(pdf->Paper(), pcA5);
        ASSERT_TRUE(pdf->BeginDoc(QStringLiteral("test")));
        pdf->Canvas().FillRect(QRect(0, 0, 100, 100), TBrush(0x0000FF));
        ASSERT_TRUE(pdf->EndDoc());
        // A second job on the same device adds a page to the pending document and does not begin a
        // new file.
        ASSERT_TRUE(pdf->BeginDoc(QStringLiteral("test")));
        pdf->Canvas().FillRect(QRect(100, 100, 100, 100), TBrush(0x00FF00));
        ASSERT_TRUE(pdf->EndDoc());
        EXPECT_EQ(folder.Read(QStringLiteral("out.pdf")), QByteArray("old"));   // not before Finish
        ASSERT_TRUE(pdf->Finish());
    }
    const QByteArray bytes = folder.Read(QStringLiteral("out.pdf"));
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    // Page objects are told from the "/Type /Pages" tree node by the character after the word, and
    // each of the three possible ones is counted.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 2)
        << "pages";
    // Whatever held the pages until Finish() must be gone from the folder as well.
    EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files), QStringList{QStringLiteral("out.pdf")});
}

TEST(PdfPrinter, AnUnfinishedOrUnwritableFileLeavesNothingInPlace)
{
    TTempFolder folder;
    const QString path = folder.File(QStringLiteral("keep.pdf"));
    ASSERT_TRUE(folder.Write(QStringLiteral("keep.pdf"), "good"));
    {
        auto pdf = TQtPrinterDevice::PdfFile(path, 150);
        ASSERT_TRUE(pdf->BeginDoc(QStringLiteral("test")));
        // After an abort Finish() has to refuse, so the file already there keeps its content and
        // no half-written one is left beside it.
        pdf->Abort();
        EXPECT_FALSE(pdf->Finish());
    }
    EXPECT_EQ(folder.Read(QStringLiteral("keep.pdf")), QByteArray("good"));
    EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.pdf")});

    // The folder in this path does not exist. That already shows when the job begins, not only at
    // Finish(), and the device has a text to explain it.
    auto nowhere = TQtPrinterDevice::PdfFile(folder.File(QStringLiteral("missing/out.pdf")), 150);
    EXPECT_FALSE(nowhere->BeginDoc(QStringLiteral("test")));
    EXPECT_FALSE(nowhere->ErrorText().isEmpty());
}

// The file put in place is the user's like any other: a new one takes the mode a new file of
// the user gets, one printed over keeps its own mode (the pages wait in a private file).
TEST(PdfPrinter, TheFileTakesTheModeOfANewFileOrOfTheOneItReplaces)
{
    TTempFolder folder;
    // With mask 022 a new file gets 0666 & ~022 = 0644, whatever the user running the tests has
    // set. The mask belongs to the whole process, so the guard puts it back even if an ASSERT
    // leaves the test early.
    const mode_t mask = ::umask(022);
    const auto restore = qScopeGuard([mask] { ::umask(mask); });
    // Prints a one-page file and returns its permission bits. It uses EXPECT throughout because a
    // gtest ASSERT returns without a value and cannot stand in a lambda that returns one.
    auto print = [&](const QString &name) {
        auto pdf = TQtPrinterDevice::PdfFile(folder.File(name), 72);
        EXPECT_TRUE(pdf->BeginDoc(QStringLiteral("test")));
        pdf->Canvas().FillRect(QRect(0, 0, 10, 10), TBrush(0x0000FF));
        EXPECT_TRUE(pdf->EndDoc());
        EXPECT_TRUE(pdf->Finish());
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(folder.File(name)).constData(), &st), 0);
        // Drops the file type bits that st_mode also holds.
        return st.st_mode & 07777;
    };
    EXPECT_EQ(print(QStringLiteral("new.pdf")), mode_t(0644));
    ASSERT_TRUE(folder.Write(QStringLiteral("kept.pdf"), "old"));
    // 0640 differs from the 0644 of a new file, so a kept mode can be told from a fresh one.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.File(QStringLiteral("kept.pdf"))).constData(), 0640), 0);
    EXPECT_EQ(print(QStringLiteral("kept.pdf")), mode_t(0640));
}

// ---------------------------------------------------------------- through the real frames

namespace {

// A document of one editor frame with a solid block, placed on the sheet at (x, y).
struct TSheetDesign {
    // Planned, the placement's pictures wait until they are needed, as a design just opened in
    // the main window has them.
    TSheetDesign(bool twoSided, int x, int y, bool planned = false)
        : Document(true, [] { return std::unique_ptr<TQvCustomFrame>(std::make_unique<TWorkFrame>()); }),
          Source(Document, Sheet)
    {
        Document.PageWidthMm = 210;
        Document.PageHeightMm = 297;
        Document.TwoSided = twoSided;
        Document.SetZoom(1.0);
        TQvCustomFrame &frame = *Document.Frames[0];
        // Colours have blue in the high byte: 0x00FF00 is green, and the back's 0xFF0000 is blue.
        // The two sides can thus be told apart on the printed pages.
        AddBlock(frame, okImage, 30, 20, 120, 60, 0x00FF00);
        if (twoSided)   // the back of the 300-pixel item, counted from the page's right edge
            AddBlock(frame, okImage2, float(Document.PageWidth - 300 + 40), 20, 100, 60, 0xFF0000);
        Sheet.AddPlacement();
        Sheet.SetPlacementPosition(0, x, y, 0);
        // Set before the placement is planned, because PlanPlacement is where it is decided
        // whether the pictures are drawn now or stay pending.
        Sheet.RenderWhenShown = planned;
        Sheet.PlanPlacement(0, 300, 200, 1.0, Document);
    }
    static void AddBlock(TQvCustomFrame &frame, uint8_t kind, float left, float top, float width, float height,
                         TColorRef colour)
    {
        TShapeSpec spec;
        spec.Kind = skRectangle;
        spec.Left = left;
        spec.Top = top;
        spec.Width = width;
        spec.Height = height;
        // The number of shapes before the new one is added is the new one's index; it names the
        // block and tells SetFillColors which shape to fill. The -1 leaves out a second colour,
        // which would turn the fill into a gradient.
        const int index = frame.Shapes->Count;
        frame.AddRegionOfKind(spec, kind, QStringLiteral("block%1").arg(index))
            ->SetFillColors(index, int32_t(colour), -1);
    }

    // Source is built from references to Document and Sheet, so it stays below them.
    TQvCustomForm Document;
    TQvCustomBitmapForm Sheet;
    TSheetPrintSource Source;
};

// Returns the smallest rectangle around the pixels of exactly this colour, or an invalid one if
// there are none, which tests use to show that a colour is absent.
QRect Bounds(const QImage &image, QRgb colour)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        // Reads rows as 32-bit pixels, so the image has to be in such a format. The top byte of
        // RGB32 is not relied on; it is filled in before the comparison, and the colour passed in
        // must be opaque.
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] | 0xFF000000u) == colour)
                box = box.united(QRect(x, y, 1, 1));
    }
    return box;
}

} // namespace

TEST_F(PrintPass, RealFramesLandAtTheirSheetPositionLessTheUnprintableMargin)
{
    // Two-sided, so PrintPasses prints the front and then the back and returns 2.
    TSheetDesign design(true, 125, 220);
    Printer.SetSource(&design.Source);
    Choices.Shift = 6;   // +1 mm on the back
    bool split = false;
    ASSERT_EQ(Printer.PrintPasses(false, split), 2);
    EXPECT_FALSE(Printer.AutoPaper);
    ASSERT_EQ(Device.Pages().size(), 2);
    // First side: the block at (125 + 30, 220 + 20) design pixels, 4 printer pixels each, less
    // the margins of 100 and 80 printer pixels.
    const QRect front = Bounds(Device.Pages()[0], qRgb(0, 255, 0));
    // (155 - 25) * 4 = 520 across and (240 - 20) * 4 = 880 down. The tolerance of 4 is one design
    // pixel.
    EXPECT_NEAR(front.left(), (155 - 25) * 4, 4);
    EXPECT_NEAR(front.top(), (240 - 20) * 4, 4);
    EXPECT_NEAR(front.width(), 120 * 4, 8);
    EXPECT_FALSE(Bounds(Device.Pages()[0], qRgb(0, 0, 255)).isValid());
    // Second side: the item lies at 1240 - 125 - 300 = 815 on the back of the sheet, the block
    // 40 pixels into it, moved 24 printer pixels right by the correction; turned over, the
    // sheet's unprintable right margin is the one at the printer's left.
    const QRect back = Bounds(Device.Pages()[1], qRgb(0, 0, 255));
    ASSERT_TRUE(back.isValid());
    // 855 * 4 + 24 - 60 = 3384.
    EXPECT_NEAR(back.left(), (815 + 40) * 4 + 24 - Printer.RightMargin, 4);
    EXPECT_NEAR(back.top(), (240 - 20) * 4, 4);
    EXPECT_FALSE(Bounds(Device.Pages()[1], qRgb(0, 255, 0)).isValid());
}

// A cell turned by a quarter prints on the page what the sheet shows of it, pixel for pixel on a
// printer of the design's own resolution: the frame's gradient and block included.
TEST_F(PrintPass, ATurnedCellPrintsOnThePageWhatTheSheetShows)
{
    // At the design's own 150 dpi the scale is 1, so a page pixel can be compared directly with
    // the sheet pixel at the same place.
    TImagePrinterDevice device(TImagePrinterDevice::A4(150));
    TScriptedChoices choices;
    TPrintPrinter printer(&device, &choices);
    TSheetDesign design(false, 100, 100);
    TQvCustomFrame &frame = *design.Document.Frames[0];
    TSheetDesign::AddBlock(frame, okImage, 160, 90, 120, 80, 0x2080FF);
    auto *sloped = static_cast<TQvImageObject *>(frame.Objects.back().get());
    // Giving a second colour makes the new block, the last region of the frame, a gradient. A
    // turned gradient shows a wrong direction that a plain block would hide.
    sloped->SetFillColors(frame.GetRegionCount() - 1, 0x2080FF, 0xFF4000);
    sloped->GradientAngle = 30;
    design.Sheet.SetPlacementPosition(0, 100, 100, 90);
    // The placement was drawn when the design was built, before the second block and the turn, so
    // it has to be drawn again to show them.
    design.Sheet.RenderPlacement(0, 300, 200, 1.0, design.Document);
    const TBitmapPlacement &cell = design.Sheet.PlacementAt(0);
    // The quarter turn swaps the cell's sides: 300 x 200 becomes 200 x 300.
    ASSERT_EQ(QSize(cell.Width, cell.Height), QSize(200, 300));
    QImage shown = design.Sheet.SidePicture(0, 0).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if ((shown.pixel(x, y) & 0xFFFFFF) == 0xFFF7F7) // the contour colour, outside the frame
                shown.setPixel(x, y, White);

    printer.SetSource(&design.Source);
    bool split = false;
    ASSERT_EQ(printer.PrintPasses(false, split), 1);
    ASSERT_EQ(device.Pages().size(), 1);
    const QImage printed = device.Pages()[0].copy(cell.Left, cell.Top, cell.Width, cell.Height);
    int differing = 0;
    // Counts the differing pixels instead of checking them one by one, so a failure reports a
    // single number and not thousands of lines.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            differing += (printed.pixel(x, y) & 0xFFFFFF) != (shown.pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(differing, 0);
    // Keeps the comparison from passing on two blank pictures.
    EXPECT_TRUE(Bounds(printed, qRgb(0, 255, 0)).isValid());
}

// A PDF file draws the turned cell through the painter's transform, as vectors: raster at the
// design's resolution, its block and its gradient lie where the sheet shows them.
TEST_F(PrintPass, ATurnedCellPrintsIntoAPdfFileWhereTheSheetShowsIt)
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed; scripts/deps.sh installs it";
    TTempFolder folder;
    const QString path = folder.File(QStringLiteral("turned.pdf"));
    auto pdf = TQtPrinterDevice::PdfFile(path, 150);
    TScriptedChoices choices;
    TPrintPrinter printer(pdf.get(), &choices);
    TSheetDesign design(false, 100, 100);
    TQvCustomFrame &frame = *design.Document.Frames[0];
    TSheetDesign::AddBlock(frame, okImage, 160, 90, 120, 80, 0x2080FF);
    static_cast<TQvImageObject *>(frame.Objects.back().get())->SetFillColors(frame.GetRegionCount() - 1, 0x2080FF, 0xFF4000);
    design.Sheet.SetPlacementPosition(0, 100, 100, 90);
    design.Sheet.RenderPlacement(0, 300, 200, 1.0, design.Document);
    const TBitmapPlacement &cell = design.Sheet.PlacementAt(0);
    const QImage shown = design.Sheet.SidePicture(0, 0).convertToFormat(QImage::Format_RGB32);
    printer.SetSource(&design.Source);
    bool split = false;
    ASSERT_EQ(printer.PrintPasses(false, split), 1);
    // The file is in place only after Finish(), so the rasteriser runs after it.
    ASSERT_TRUE(pdf->Finish());
    QProcess raster;
    // 150 dpi brings the page back to one pixel per design pixel. Anti-aliasing is off because
    // Bounds looks for one exact colour, and softened edges would be missed.
    raster.start(pdftoppm, {"-r", "150", "-png", "-singlefile", "-aa", "no", "-aaVector", "no", path,
                            folder.File(QStringLiteral("page"))});
    ASSERT_TRUE(raster.waitForFinished(120000));
    ASSERT_EQ(raster.exitCode(), 0);
    const QImage page = QImage(folder.File(QStringLiteral("page.png"))).convertToFormat(QImage::Format_RGB32);
    const QImage printed = page.copy(cell.Left, cell.Top, cell.Width, cell.Height);
    const QRect block = Bounds(printed, qRgb(0, 255, 0)), sheetBlock = Bounds(shown, qRgb(0, 255, 0));
    ASSERT_TRUE(sheetBlock.isValid());
    EXPECT_LE((block.topLeft() - sheetBlock.topLeft()).manhattanLength(), 1);
    EXPECT_LE((block.bottomRight() - sheetBlock.bottomRight()).manhattanLength(), 1);
    // The gradient runs the way the sheet shows it: its corners have the sheet's colours.
    QRect gradient;
    // The gradient has no single colour to search for, so its area is what remains after white,
    // the green block and the contour colour are left out.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (const QRgb c = shown.pixel(x, y) & 0xFFFFFF; c != 0xFFFFFF && c != 0x00FF00 && c != 0xFFF7F7)
                gradient = gradient.united(QRect(x, y, 1, 1));
    ASSERT_TRUE(gradient.isValid());
    // Four pixels in from the edges, so that a shift of a pixel at the border does not spoil the
    // colour comparison.
    const QRect inset = gradient.adjusted(4, 4, -4, -4);
    for (const QPoint &corner : {inset.topLeft(), inset.topRight(), inset.bottomLeft(), inset.bottomRight()}) {
        SCOPED_TRACE(testing::Message() << corner.x() << "," << corner.y());
        const QRgb a = printed.pixel(corner), b = shown.pixel(corner);
        // The three channel differences are added up. A gradient running the other way would
        // differ far more than 24 between its corners, while small rounding differences pass.
        EXPECT_LE(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)), 24);
    }
}

TEST_F(PrintPass, APlacementNotDrawnYetIsDrawnWhenPrintedAsAShownOneIs)
{
    TSheetDesign shown(true, 125, 220);
    Printer.SetSource(&shown.Source);
    bool split = false;
    ASSERT_EQ(Printer.PrintPasses(false, split), 2);
    // The device keeps adding to its pages, so the second run's are found at indexes 2 and 3.
    const QList<QImage> expected = Device.Pages();
    ASSERT_EQ(expected.size(), 2);

    TSheetDesign planned(true, 125, 220, true);
    ASSERT_TRUE(planned.Sheet.PlacementAt(0).IsPending());
    Printer.SetSource(&planned.Source);
    // The first run switched this off, so it is set again to send the second run through the same
    // steps.
    Printer.AutoPaper = true;
    ASSERT_EQ(Printer.PrintPasses(false, split), 2);
    // Printing itself drew the waiting pictures, and the comparison below holds them to the same
    // pixels as those drawn at once.
    EXPECT_FALSE(planned.Sheet.PlacementAt(0).IsPending());
    ASSERT_EQ(Device.Pages().size(), 4);
    EXPECT_EQ(Device.Pages()[2], expected[0]);
    EXPECT_EQ(Device.Pages()[3], expected[1]);
}

TEST_F(PrintPass, WithoutAPrinterTheMessageShowsAndAPdfFileStillPrints)
{
    TTempFolder folder;
    TSheetDesign design(false, 100, 100);
    Printer.SetSource(&design.Source);
    const QString pdf = folder.File(QStringLiteral("card.pdf"));
    // Two answers for one command: first the message that there is no printer, then the name of
    // the file to print to.
    Service.QueueAnswer(IDOK);
    Service.QueueSaveFile(pdf);
    EXPECT_EQ(RunPrintCommand(Printer, false, false, {}), 1);
    ASSERT_GE(Service.Questions().size(), 2u);
    EXPECT_EQ(Service.Questions()[0].Text, QStringLiteral("message 51"));
    EXPECT_TRUE(folder.Read(QStringLiteral("card.pdf")).startsWith("%PDF-"));
    // The PDF device is used for this one command only; afterwards the printer points to the
    // fixture's device again, which has received no page.
    EXPECT_EQ(Printer.Device(), &Device);   // the printer's own device again
    EXPECT_TRUE(Device.Pages().isEmpty());

    Service.QueueAnswer(IDOK);
    // Cancelling the file dialog ends the command with 0 passes.
    Service.QueueCancel(TScriptedDialogService::dkSaveFile);
    EXPECT_EQ(RunPrintCommand(Printer, false, false, {}), 0);
    EXPECT_TRUE(Unexpected.isEmpty());
}

TEST_F(PrintPass, ChoosingToSplitHandsTheItemToTheSplitPlugIn)
{
    TSheetDesign design(false, 0, 0);
    // Widened directly, past the limit of 1240 + 7, because the design's own item of 300 x 200
    // would fit.
    design.Sheet.PlacementAt(0).Width = 1300;   // wider than the paper
    Printer.SetSource(&design.Source);
    Choices.CheckOn = true;
    Choices.Oversize = 0;
    // Starts at -1, so that the 0 found below can only be the frame number passed to the callback.
    int handed = -1;
    EXPECT_EQ(RunPrintCommand(Printer, true, false, [&](int frame) { handed = frame; }), 0);
    EXPECT_EQ(handed, 0);
    EXPECT_TRUE(Device.Pages().isEmpty());
    // No split plug-in: nothing is handed on.
    EXPECT_EQ(RunPrintCommand(Printer, true, false, {}), 0);
    EXPECT_TRUE(Device.Pages().isEmpty());
}
