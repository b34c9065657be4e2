// End to end, offscreen: a design opened as the open document is edited in an edit window with
// the mouse and the object-properties dialog, a move is undone, the design is saved, and the
// developer tool's design-info and design-render of the saved file show exactly what was made.
#include "document/form/WorkForm.h"
#include "document/frame/ObjectPropertiesDialog.h"
#include "document/objects/AttribFormState.h"
#include "document/objects/QvObject.h"
#include "document/regions/BezierShapes.h"
#include "editor/AttribForm.h"
#include "editor/EditMouse.h"
#include "editor/FormEditWin.h"
#include "foundation/DesignUnits.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/Numbers.h"
#include "tests/editor/ProgramFixture.h"
#include "tests/editor/ShownPropertiesDialog.h"
#include "widgets/SpinEditSingle.h"

#include <QButtonGroup>
#include <QDir>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

class TToolHost : public TEditMouseHost {
public:
    bool ArrowTool() const override { return Insert == 0; }
    int InsertTool() const override { return Insert; }
    int ShapeTool() const override { return Insert ? skRectangle : 0; }
    void ResetToolButtons() override { Insert = 0; }
    int Insert = 0;
};

void Press(QAbstractButton *b, QPoint at) { QTest::mouseClick(b, Qt::LeftButton, {}, at); }
void Click(QAbstractButton *b) { Press(b, b->rect().center()); }
void Tick(QAbstractButton *b) { Press(b, QPoint(6, b->height() / 2)); }

QByteArray RunDevtool(const QStringList &arguments, int &status)
{
    QProcess process;
    process.start(QStringLiteral(TESSARO_DEVTOOL), arguments);
    status = -1;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    status = process.exitCode();
    return process.readAllStandardOutput();
}

class EditingEndToEnd : public TProgramFixture {
protected:
    void TearDown() override
    {
        CloseOpenDocument();
        TProgramFixture::TearDown();
    }
};

TEST_F(EditingEndToEnd, DrawTextAndPictureMoveUndoSaveAndReadBack)
{
    const QString design = Home.Path() + "Card.shp";
    TessaroGlobals().Param.WorkFolder = Home.Path() + "work/";
    QDir().mkpath(Home.Path() + "work");
    {
        TWorkForm blank;
        blank.PageWidthMm = 210;
        blank.PageHeightMm = 297;
        ASSERT_TRUE(blank.SaveToFile(nullptr, design, smEditor));
    }
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString png = Home.Path() + "red.png";
    ASSERT_TRUE(red.save(png));

    TWorkForm &doc = ProvideOpenDocument();
    ASSERT_TRUE(doc.LoadFromFile(design, lmOpen));
    doc.CurrentFrame = 0;
    TessaroGlobals().Param.FrameWidth = 600;
    TessaroGlobals().Param.FrameHeight = 400;
    TessaroGlobals().Param.EditView = 1;
    TEditViewSettings settings;
    settings.PageWidthZ = RoundInt(210 * DesignPixelsPerMm);
    settings.PageHeightZ = RoundInt(297 * DesignPixelsPerMm);
    doc.SetZoom(1.0);
    TToolHost host;
    TEditMouse mouse(host);
    TShownPropertiesDialog dialog;
    TObjectPropertiesDialogScope scope(dialog);
    TFormEditWin window(settings, false, nullptr);
    window.SetDocument(&doc, nullptr);
    window.SetMouseHandler(&mouse);
    window.resize(900, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.ShowScreen();
    TWorkForm::ClearUndoHistory(doc);
    auto at = [&](int x, int y) { return window.DesignToWindow(QPointF(x, y)); };
    auto drag = [&](QPoint from, QPoint to) {
        QTest::mousePress(&window, Qt::LeftButton, {}, from);
        for (int k = 1; k <= 4; ++k)
            QTest::mouseMove(&window, from + (to - from) * k / 4);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, to);
    };
    TWorkFrame &frame = *doc.CurrentWorkFrame();

    // A rectangle with the insert-text tool, made a text with a shadow in the dialog.
    host.Insert = 1;
    frame.SetShapeTool(skRectangle);
    dialog.Script = [](TAttribForm &form) {
        ASSERT_TRUE(form.PageTextControl->isVisible());
        form.MemoText->setFocus();
        QTest::keyClicks(form.MemoText, "Hello");
        form.PageTextControl->setCurrentIndex(1);
        Tick(form.CheckShadow);
        for (int i = 0; i < 3; ++i)
            form.EditDistShadow->UpClick();
        Click(form.ButtonOk);
    };
    drag(at(40, 40), at(300, 140));
    ASSERT_EQ(frame.GetRegionCount(), 1);

    // A picture region with the PNG.
    host.Insert = 2;
    frame.SetShapeTool(skRectangle);
    dialog.Picture = png;
    dialog.Script = [](TAttribForm &form) {
        Click(form.ButtonTakeImage);
        Tick(form.StretchButtons->button(2));
        Click(form.ButtonOk);
    };
    drag(at(350, 200), at(450, 300));
    ASSERT_EQ(frame.GetRegionCount(), 2);
    const QRect picture = frame.RegionBounds(1);

    // Moved by mouse, then the move undone.
    // On its left edge, away from the edge's middle handle.
    const QPoint edge = at(picture.left(), picture.top() + 20);
    QTest::mouseClick(&window, Qt::LeftButton, {}, edge);
    drag(edge, edge + QPoint(80, 50));
    ASSERT_EQ(doc.CurrentWorkFrame()->RegionBounds(1), picture.translated(80, 50));
    TWorkForm::UndoLastChange(doc);
    ASSERT_EQ(doc.CurrentWorkFrame()->RegionBounds(1), picture);

    const QString saved = Home.Path() + "Saved.shp";
    ASSERT_TRUE(doc.SaveToFile(nullptr, saved, smEditor));

    int status = 0;
    const QByteArray infoText = RunDevtool({"design-info", saved}, status);
    const QJsonObject info = QJsonDocument::fromJson(infoText).object();
    ASSERT_EQ(status, 0);
    const QJsonArray regions = info["frames"].toArray()[0].toObject()["regions"].toArray();
    ASSERT_EQ(regions.size(), 2);
    EXPECT_EQ(regions[0].toObject()["objectKind"], int(okText));
    EXPECT_EQ(regions[0].toObject()["kind"], int(skRectangle));
    EXPECT_EQ(regions[1].toObject()["objectKind"], int(okImage));
    const QJsonArray b = regions[1].toObject()["bounds"].toArray();
    ASSERT_EQ(b.size(), 4);
    // The saved item starts at its first region's corner.
    const QRect text = doc.CurrentWorkFrame()->RegionBounds(0);
    const QRect expected = picture.translated(1 - text.left(), 1 - text.top());
    EXPECT_EQ(QRect(QPoint(b[0].toInt(), b[1].toInt()), QPoint(b[2].toInt(), b[3].toInt())), expected) << "before the move";
    const QJsonArray t = regions[0].toObject()["bounds"].toArray();

    const QString out = Home.Path() + "render.png";
    RunDevtool({"design-render", saved, out}, status);
    ASSERT_EQ(status, 0);
    const QImage render(out);
    ASSERT_FALSE(render.isNull());
    // The picture fills its region where it was before the move; the text is drawn in its own.
    const QPoint middle(b[0].toInt() + (b[2].toInt() - b[0].toInt()) / 2, b[1].toInt() + (b[3].toInt() - b[1].toInt()) / 2);
    ASSERT_TRUE(render.rect().contains(middle));
    EXPECT_EQ(render.pixel(middle) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(render.pixel(middle - QPoint(60, 0)) & 0xFFFFFF, 0xFFFFFFu) << "nothing beside it";
    int dark = 0, shadow = 0;
    for (int y = t[1].toInt(); y < t[3].toInt(); ++y)
        for (int x = t[0].toInt(); x < t[2].toInt(); ++x) {
            const QRgb c = render.pixel(x, y) & 0xFFFFFF;
            dark += qGray(c) < 60;
            shadow += c == 0x808080;
        }
    EXPECT_GT(dark, 20) << "the text";
    EXPECT_GT(shadow, 5) << "its shadow in grey";
}

} // namespace
