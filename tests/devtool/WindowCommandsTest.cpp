// tessaro-devtool main-window-shot, run as a developer runs it: a design of one item with a blue
// block, grabbed in edit mode (the item with its border and the rulers) and in placing mode (the
// sheet with its placement).
#include "tests/document/DesignTestSupport.h"
#include "tests/devtool/DevtoolRun.h"

#include "document/form/QvCustomBitmapForm.h"

#include <QDirIterator>
#include <QFile>

namespace {

// The program folder's interface and help files, copied so that the window may write its options.
void CopyProgramFolder(const QString &from, const QString &to)
{
    for (const char *sub : {"Interf", "help"}) {
        QDirIterator it(from + QLatin1String(sub), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString target = to + file.mid(from.size());
            QDir().mkpath(QFileInfo(target).path());
            QFile::copy(file, target);
        }
    }
}

int CountPixels(const QImage &image, const QRect &area, const std::function<bool(QRgb)> &match)
{
    int n = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            n += match(image.pixel(x, y)) ? 1 : 0;
    return n;
}

QRect Bounds(const QImage &image, const std::function<bool(QRgb)> &match)
{
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (match(image.pixel(x, y)))
                r = r.united(QRect(x, y, 1, 1));
    return r;
}

bool Blue(QRgb c) { return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60; }
bool Silver(QRgb c) { return (c & 0xFFFFFF) == 0xC0C0C0; }
bool BorderGreen(QRgb c) { return (c & 0xFFFFFF) == 0x008000; }

class DevtoolWindow : public TDesignTest {
protected:
    QString MakeDesign()
    {
        TQvCustomForm doc(true, [] { return std::make_unique<TQvCustomFrame>(); });
        doc.PageWidthMm = 210;
        doc.PageHeightMm = 297;
        doc.SetZoom(1.0);
        TQvCustomFrame &frame = *doc.Frames[0];
        AddBlueBlock(frame);
        TQvCustomBitmapForm sheet;
        sheet.AddPlacement();
        sheet.SetPlacementPosition(0, 300, 400, 0);
        sheet.RenderPlacement(0, 300, 200, 1.0, doc);
        const QString path = Folder.Path() + "designs/card.shp";
        EXPECT_TRUE(doc.SaveToFile(&sheet, path, 0));
        return path;
    }
};

TEST_F(DevtoolWindow, EditAndPlacingModeShowTheItemTheRulersAndTheSheet)
{
    const QString program = Folder.Path() + "program/";
    CopyProgramFolder(QStringLiteral(TESSARO_PROGRAM_FOLDER), program);
    const QString design = MakeDesign();
    const QString editPng = Folder.Path() + "edit.png", placingPng = Folder.Path() + "placing.png";
    const TRun editRun = RunDevtool({"main-window-shot", program, design, editPng});
    ASSERT_EQ(editRun.Status, 0) << editRun.Err.constData();
    const TRun placingRun = RunDevtool({"main-window-shot", program, design, placingPng, "placing"});
    ASSERT_EQ(placingRun.Status, 0) << placingRun.Err.constData();

    const QImage edit(editPng);
    ASSERT_FALSE(edit.isNull());
    // At 100 % the block is 200 x 100 pixels inside the green 300 x 200 frame border.
    const QRect block = Bounds(edit, Blue);
    EXPECT_EQ(block.size(), QSize(200, 100));
    const QRect border = Bounds(edit, BorderGreen);
    EXPECT_EQ(border.topLeft() + QPoint(20, 20), block.topLeft());
    EXPECT_NEAR(border.width(), 301, 1);
    // The horizontal ruler runs above the frame, the vertical one left of it, with black ticks.
    const QRect above(border.left(), 0, 200, border.top()), left(0, border.top(), border.left(), 150);
    EXPECT_GT(CountPixels(edit, above, Silver), 2000);
    EXPECT_GT(CountPixels(edit, left, Silver), 1500);
    auto black = [](QRgb c) { return qGray(c) < 40; };
    EXPECT_GT(CountPixels(edit, above, black), 100);
    EXPECT_GT(CountPixels(edit, left, black), 100);

    const QImage placing(placingPng);
    ASSERT_FALSE(placing.isNull());
    // Fitted on the screen, the sheet is smaller than 100 %: the block keeps its proportion.
    const QRect placed = Bounds(placing, Blue);
    ASSERT_FALSE(placed.isEmpty());
    EXPECT_LT(placed.width(), 200);
    EXPECT_NEAR(double(placed.width()) / placed.height(), 2.0, 0.1);
    // The white sheet lies around the placement.
    EXPECT_EQ(placing.pixel(placed.left() - 3, placed.top() - 3) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Bounds(placing, BorderGreen).isEmpty(), false);   // the selection frame
}

TEST_F(DevtoolWindow, BadArgumentsAreRefused)
{
    const QString out = Folder.Path() + "x.png";
    EXPECT_EQ(RunDevtool({"main-window-shot", Folder.Path(), Folder.Path() + "none.shp", out}).Status, 1);
    EXPECT_EQ(RunDevtool({"main-window-shot", Folder.Path() + "nofolder", Folder.Path(), out}).Status, 1);
    QFile bad(Folder.Path() + "bad.shp");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a design");
    bad.close();
    const QString program = Folder.Path() + "program/";
    CopyProgramFolder(QStringLiteral(TESSARO_PROGRAM_FOLDER), program);
    EXPECT_EQ(RunDevtool({"main-window-shot", program, bad.fileName(), out, "edit"}).Status, 1);
    EXPECT_EQ(RunDevtool({"main-window-shot", program, bad.fileName(), out, "sideways"}).Status, 1);
    EXPECT_FALSE(QFile::exists(out));
}

} // namespace
