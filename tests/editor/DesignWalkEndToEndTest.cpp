// End to end through the main window, offscreen: a two-sided design with every object kind is
// opened, edited with the mouse (a move, a resize, a new text region drawn with the insert-text
// tool), the last two edits undone with Ctrl+Z and the resize made again, saved by Exit's
// question, then read back with tessaro-devtool design-info and printed with print-pdf, whose
// pages match design-sheet's.
#include "document/form/QvCustomBitmapForm.h"
#include "document/form/WorkForm.h"
#include "document/frame/ObjectPropertiesDialog.h"
#include "document/objects/AttribFormState.h"
#include "document/objects/ObjectFactory.h"
#include "document/objects/QvImageObject.h"
#include "document/objects/QvTextObject.h"
#include "document/regions/BezierShapes.h"
#include "editor/AttribForm.h"
#include "editor/FormEditWin.h"
#include "editor/FormFormEditor.h"
#include "editor/FramePlacing.h"
#include "foundation/state/TessaroGlobal.h"
#include "tests/devtool/DevtoolRun.h"
#include "tests/editor/MainWindowFixture.h"
#include "tests/editor/ShownPropertiesDialog.h"

#include <QAction>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>

namespace {

// A design is built in code, saved and loaded back, and its regions are then looked up by name
// while QTest mouse events edit them through the main window. Most expected values derive from
// rectangles read before the first edit, so each step is checked against the state before it.
// After Exit has saved and freed the document, the checks move to the file on disk, read by the
// separate devtool program. Finally two pictures of each side, one from the printed PDF and one
// from design-sheet, are compared by nearest palette colour instead of exact pixels, so smoothing
// and small shifts don't fail the test.
constexpr QRgb Red = 0xFFD02020, Green = 0xFF20A040, Blue = 0xFF2020D0, White = 0xFFFFFFFF;

// Packs red into the lowest byte and blue into the third, the reverse of QRgb, and drops the
// alpha: Red, 0xFFD02020, becomes 0x2020D0.
TColorRef Ref(QRgb c) { return TColorRef(qRed(c)) | TColorRef(qGreen(c)) << 8 | TColorRef(qBlue(c)) << 16; }

// Picks the palette colour with the smallest squared distance, so a smoothed edge pixel still gets
// a definite colour. On a tie the earlier entry stays. (232, 144, 144), about midway between Red
// and White, lies 25664 from Red and 25171 from White, and so counts as White.
QRgb Classify(QRgb pixel)
{
    static const QRgb palette[] = {Red, Green, Blue, White, 0xFF000000};
    QRgb best = palette[0];
    int bestDistance = INT_MAX;
    for (const QRgb c : palette) {
        const int d = (qRed(pixel) - qRed(c)) * (qRed(pixel) - qRed(c)) + (qGreen(pixel) - qGreen(c)) * (qGreen(pixel) - qGreen(c)) +
                      (qBlue(pixel) - qBlue(c)) * (qBlue(pixel) - qBlue(c));
        if (d < bestDistance) {
            bestDistance = d;
            best = c;
        }
    }
    return best;
}

class DesignWalk : public TMainWindowFixture {
protected:
    QWindow *Top() const { return Window->windowHandle(); }
    // Mouse events go to the top-level window, as a user's would, so a child's coordinates must
    // first be mapped to it.
    QPoint OnTop(QWidget *child, QPoint p) const { return child->mapTo(Window.get(), p); }
    // Multiplying before dividing makes the fourth move land exactly on the end point, where the
    // button is then released.
    void Drag(QWidget *child, QPoint from, QPoint to)
    {
        QTest::mousePress(Top(), Qt::LeftButton, {}, OnTop(child, from));
        for (int k = 1; k <= 4; ++k)
            QTest::mouseMove(Top(), OnTop(child, from + (to - from) * k / 4));
        QTest::mouseRelease(Top(), Qt::LeftButton, {}, OnTop(child, to));
    }
    void Click(QWidget *child, QPoint p) { QTest::mouseClick(Top(), Qt::LeftButton, {}, OnTop(child, p)); }

    static TQvObject *Add(TQvCustomFrame &frame, uint8_t shapeKind, uint8_t objectKind, QRect r, const QString &name)
    {
        return frame.AddRegionOfKind(TShapeSpec::FromRect(shapeKind, r), objectKind, name);
    }
    static void Fill(TQvCustomFrame &frame, uint8_t kind, QRect r, QRgb colour, const QString &name)
    {
        // The new region is the last one, hence Count - 1. Count is read after the region was
        // added, because the object expression of a call is evaluated before its arguments.
        Add(frame, skRectangle, kind, r, name)->SetFillColors(frame.Shapes->Count - 1, int32_t(Ref(colour)), -1);
    }

    // One two-sided item of every object kind at (90, 120) on an A4 sheet, saved and opened.
    void OpenEveryKindDesign()
    {
        TWorkForm &doc = ProvideOpenDocument();
        doc.PageWidthMm = 210;
        doc.PageHeightMm = 297;
        doc.TwoSided = true;
        doc.SetZoom(1.0);
        TQvCustomFrame &frame = *doc.Frames[0];
        TessaroGlobals().SecondSideShown = 0;
        Add(frame, skRectangle, okContour, QRect(1, 1, 530, 294), QStringLiteral("Outline"));
        Fill(frame, okImage, QRect(20, 20, 120, 60), Red, QStringLiteral("Red"));
        Fill(frame, okImage, QRect(200, 30, 100, 80), Green, QStringLiteral("Green"));
        static_cast<TQvTextObject *>(Add(frame, skRectangle, okText, QRect(20, 160, 220, 50), QStringLiteral("Words")))
            ->Info.Text = QStringLiteral("Tessaro");
        Add(frame, skLine, okLine, QRect(20, 250, 280, 1), QStringLiteral("Perforation"));
        Add(frame, skRectangle, okCalendar, QRect(330, 150, 180, 120), QStringLiteral("Calendar"));
        // The back, kept as the back of the sheet shows it (from the page's right edge).
        Fill(frame, okImage2, QRect(1240 - 531 + 60, 40, 120, 60), Blue, QStringLiteral("Back"));
        static_cast<TQvTextObject *>(Add(frame, skRectangle, okText2, QRect(1240 - 531 + 60, 160, 200, 50),
                                         QStringLiteral("BackWords")))->Info.Text = QStringLiteral("Back");
        TBitmapForm &sheet = *Window->SheetLayout();
        sheet.ClearPlacements();
        sheet.AddPlacement();
        sheet.SetPlacementPosition(0, 90, 120, 0);
        // The setting is off just for the render and on again before the save and the load, so the
        // design is opened with contours shown.
        TessaroGlobals().Param.ShowContour = 0;
        sheet.RenderPlacement(0, 531, 295, 1.0, doc);
        TessaroGlobals().Param.ShowContour = 1;
        Path = Home.File(QStringLiteral("walk.shp"));
        ASSERT_TRUE(doc.SaveToFile(&sheet, Path, 0));
        // The test edits what the file holds, not the document built above, so a loss in saving or
        // loading shows up as well. An assertion that fails here leaves this helper but not the
        // test that called it.
        ASSERT_TRUE(ProvideOpenDocument().LoadDocument(&sheet, Path, lmOpen));
        TessaroGlobals().DesignInfo.DesignPath = Path;
        Window->DocumentOpened();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    }
    // Searches by name on each call, so the answer follows edits and undo. The first match wins,
    // and an unknown name gives an empty rectangle, which then fails the caller's comparison. It
    // needs an open document.
    QRect Bounds(const QString &name) const
    {
        TWorkFrame &frame = *OpenDocument()->CurrentWorkFrame();
        for (int i = 0; i < frame.GetRegionCount(); ++i)
            if (frame.GetRegionName(i) == name)
                return frame.RegionBounds(i);
        return QRect();
    }
    // Reads the file through another process, so nothing still held in memory can hide a bad save.
    // The regions of the first item are returned.
    QJsonArray SavedRegions()
    {
        const TRun run = RunDevtool({QStringLiteral("design-info"), Path});
        EXPECT_EQ(run.Status, 0) << run.Err.constData();
        return QJsonDocument::fromJson(run.Out).object()["frames"].toArray()[0].toObject()["regions"].toArray();
    }
    // The file names go between the command and its remaining arguments: {design-sheet, 1} runs as
    // design-sheet, the design, the output picture, 1. If no picture can be read the result is
    // null with zero size, so the sampling loop finds nothing and its minimum count fails.
    QImage DevtoolPicture(const QStringList &arguments, const QString &name)
    {
        const QString out = Home.File(name);
        const TRun run = RunDevtool(QStringList{arguments.first(), Path, out} + arguments.mid(1), 120000);
        EXPECT_EQ(run.Status, 0) << run.Err.constData();
        return QImage(out).convertToFormat(QImage::Format_RGB32);
    }

    // Set by OpenEveryKindDesign, which must run before SavedRegions or DevtoolPicture.
    QString Path;
};

TEST_F(DesignWalk, EditedByMouseUndoneSavedReopenedAndPrinted)
{
    // Looked for first, so a machine without the tool skips before any design is built.
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed; scripts/deps.sh installs it";
    OpenEveryKindDesign();
    TFormEditWin *edit = Window->EditWindow1();
    ASSERT_TRUE(edit && Window->EditWindow2());
    // Copies from before the edits. Every later position of these two blocks is worked out from
    // them, so they must be read before the first drag.
    const QRect red = Bounds(QStringLiteral("Red")), green = Bounds(QStringLiteral("Green"));
    const int regions = OpenDocument()->CurrentWorkFrame()->GetRegionCount();
    auto at = [&](int x, int y) { return edit->DesignToWindow(QPointF(x, y)); };

    // 1. The red block moved by its left edge.
    Drag(edit, at(red.left(), red.center().y()), at(red.left() + 60, red.center().y() + 40));
    ASSERT_EQ(Bounds(QStringLiteral("Red")), red.translated(60, 40));
    // 2. The green block made larger by its lower right corner, once selected.
    auto resizeGreen = [&] {
        // The corner can be dragged once the region is selected, so a click on its left edge comes
        // first. Both points come from the original rectangle, so the second use works only after
        // undo has put the block back.
        Click(edit, at(green.left(), green.center().y()));
        Drag(edit, at(green.right(), green.bottom()), at(green.right() + 40, green.bottom() + 30));
    };
    resizeGreen();
    const QRect grown = Bounds(QStringLiteral("Green"));
    ASSERT_EQ(grown.topLeft(), green.topLeft());
    ASSERT_GT(grown.width(), green.width() + 30);
    // 3. A new text region drawn with the insert-text tool, its text typed in the dialog.
    TShownPropertiesDialog dialog;
    // Declared after the dialog it refers to, so it is destroyed first.
    TObjectPropertiesDialogScope scope(dialog);
    // Must be set before the drag below, whose release brings up the dialog.
    dialog.Script = [](TAttribForm &form) {
        form.MemoText->setFocus();
        QTest::keyClicks(form.MemoText, "New");
        QTest::mouseClick(form.ButtonOk, Qt::LeftButton, {}, form.ButtonOk->rect().center());
    };
    QToolButton *insertText = Window->Button(QStringLiteral("InsertTextButton"));
    ASSERT_TRUE(insertText && insertText->isVisible());
    QTest::mouseClick(Top(), Qt::LeftButton, {}, OnTop(insertText, insertText->rect().center()));
    Drag(edit, at(330, 20), at(460, 90));
    ASSERT_EQ(OpenDocument()->CurrentWorkFrame()->GetRegionCount(), regions + 1);

    // Undone twice: the new region and the resize go; the resize is made again.
    QTest::keyClick(Top(), Qt::Key_Z, Qt::ControlModifier);
    // Undo runs backwards: the first takes away the text region, the second the resize. The older
    // move of the red block must survive both.
    QTest::keyClick(Top(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(OpenDocument()->CurrentWorkFrame()->GetRegionCount(), regions);
    ASSERT_EQ(Bounds(QStringLiteral("Green")), green);
    ASSERT_EQ(Bounds(QStringLiteral("Red")), red.translated(60, 40));
    resizeGreen();
    // The same drag from the same start must give exactly the same size as before the undo.
    ASSERT_EQ(Bounds(QStringLiteral("Green")), grown);

    // Saved by Exit's question, the window closes the design and frees its document.
    const QSize words = Bounds(QStringLiteral("Words")).size();
    // Queued beforehand, because the question is asked and answered inside trigger(). Exactly one
    // question is expected below, since a failed save would bring up a second message.
    Dialogs.QueueAnswer(IDYES);
    Window->Action(QStringLiteral("ExitMI"))->trigger();
    ASSERT_FALSE(Window->DesignOpen());
    ASSERT_EQ(OpenDocument(), nullptr);
    ASSERT_EQ(Dialogs.Questions().size(), 1u);

    // Reopened: exactly the two kept edits; the item starts at its first region's corner.
    const QJsonArray saved = SavedRegions();
    ASSERT_EQ(saved.size(), regions);
    std::map<QString, QRect> bounds;
    for (const QJsonValue &r : saved) {
        const QJsonArray b = r.toObject()["bounds"].toArray();
        // The four numbers are two corner points that both belong to the rectangle, so [20, 20,
        // 139, 79] is 120 by 60.
        bounds[r.toObject()["name"].toString()] = QRect(QPoint(b[0].toInt(), b[1].toInt()), QPoint(b[2].toInt(), b[3].toInt()));
    }
    const QPoint shift = bounds["Outline"].topLeft() - QPoint(1, 1);
    EXPECT_EQ(bounds["Red"].translated(shift), red.translated(60, 40)) << "moved";
    EXPECT_EQ(bounds["Green"].size(), grown.size()) << "resized";
    EXPECT_EQ(bounds["Words"].size(), words);
    EXPECT_EQ(bounds.count("New"), 0u);

    // Printed: every page matches the sheet within two pixels at the objects' sample points.
    const QString pdf = Home.File(QStringLiteral("walk.pdf"));
    const TRun print = RunDevtool({QStringLiteral("print-pdf"), Path, pdf, QStringLiteral("150")}, 120000);
    ASSERT_EQ(print.Status, 0) << print.Err.constData();
    // The loop below compares the same x and y in both pictures, so this resolution must give
    // pages at the scale of design-sheet's picture.
    const TRun raster = RunProgram(pdftoppm, {"-r", "150", "-png", pdf, Home.File(QStringLiteral("page"))}, 120000);
    ASSERT_EQ(raster.Status, 0) << raster.Err.constData();
    const QStringList pages = QDir(Home.Path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    ASSERT_EQ(pages.size(), 2);
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        const QImage page = QImage(Home.File(pages[side])).convertToFormat(QImage::Format_RGB32);
        const QImage sheet = DevtoolPicture({QStringLiteral("design-sheet"), QString::number(side)},
                                            QStringLiteral("sheet%1.png").arg(side));
        int coloured = 0, missed = 0;
        for (int y = 0; y < sheet.height(); y += 7)
            for (int x = 0; x < sheet.width(); x += 7) {
                const QRgb want = Classify(sheet.pixel(x, y));
                // Paper, and whatever is nearest to black, is left out, so the comparison rests on
                // the coloured areas.
                if (want == White || want == 0xFF000000)
                    continue;
                ++coloured;
                bool found = false;
                // Accepts the colour anywhere in the 5 by 5 pixels around the sample and stops at
                // the first match. The contains test keeps pixel() inside the page at its borders.
                for (int dy = -2; dy <= 2 && !found; ++dy)
                    for (int dx = -2; dx <= 2 && !found; ++dx)
                        found = page.rect().contains(x + dx, y + dy) && Classify(page.pixel(x + dx, y + dy)) == want;
                missed += found ? 0 : 1;
            }
        // Guards against passing with nothing compared. At one sheet pixel per design pixel, a 120
        // by 60 block alone gives at least 17 times 8, or 136, samples.
        EXPECT_GT(coloured, 100);
        EXPECT_EQ(missed, 0) << "of " << coloured;
    }
}

} // namespace
