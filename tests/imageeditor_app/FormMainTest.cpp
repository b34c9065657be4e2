// The editor's main window: its fixed shortcuts, the status bar with the progress display, the
// placement of parameter dialogs, minimising with tool windows open, and the end of an edit
// cycle when the window of a plug-in is closed.
#include "imageeditor/app/FormMain.h"

#include "imageeditor/app/EditorMenuStyle.h"
#include "imageeditor/app/ImageForm.h"
#include "imageeditor/core/CoreTypes.h"

#include "platform/rt/DialogService.h"
#include "tests/common/TestSupport.h"
#include "tests/imageeditor_app/EditorTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <QScreen>
#include <QStatusBar>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

std::vector<int> CallBacks;
void RecordCallBack(int32_t Changed) { CallBacks.push_back(Changed & 0xFF); }

TEST(FormMain, FixedShortcutsAndStatusPanels)
{
    TFormMain Form(TFormMain::PluginMode);
    const struct {
        const char *Action;
        QKeySequence Keys;
    } Fixed[] = {
        {"ActionZoomIn", QKeySequence(Qt::CTRL | Qt::Key_Equal)},
        {"ActionZoomOut", QKeySequence(Qt::CTRL | Qt::Key_Minus)},
        {"ActionActualPixels", QKeySequence(Qt::ALT | Qt::CTRL | Qt::Key_0)},
        {"ActionFitOnScreen", QKeySequence(Qt::CTRL | Qt::Key_0)},
    };
    for (const auto &F : Fixed) {
        QAction *A = Form.Action(F.Action);
        ASSERT_NE(A, nullptr) << F.Action;
        EXPECT_EQ(A->shortcut(), F.Keys) << F.Action;
    }
    EXPECT_EQ(Form.PanelWidth(0), 100);
    EXPECT_EQ(Form.PanelWidth(1), 100);
    EXPECT_EQ(Form.PanelWidth(2), 70);
    Form.UpdateStatusBar();   // no document: no layer name, the narrowest first panel
    EXPECT_EQ(Form.PanelText(0), QString());
    EXPECT_EQ(Form.PanelWidth(0), 50);
    EXPECT_EQ(Form.PanelWidth(1), 100);
    Form.Context().StatusText = QStringLiteral("Ready");
    Form.UpdateStatusBar();
    EXPECT_EQ(Form.PanelText(2), QStringLiteral("Ready"));
}

TEST(FormMain, ProgressFillsItsShareOfThePanelInBlack)
{
    TFormMain Form(TFormMain::PluginMode);
    Form.resize(800, 600);
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    const auto BlackColumns = [&] {
        const QImage Shot = Form.ProgressPanel()->grab().toImage();
        int Black = 0;
        for (int X = 0; X < Shot.width(); ++X)
            Black += Shot.pixelColor(X, Shot.height() / 2) == QColor(Qt::black);
        return std::pair<int, int>(Black, Shot.width());
    };
    EXPECT_EQ(TFormMain::LeadStatusCallback(37, nullptr), 1);
    EXPECT_EQ(Form.Progress(), 37);
    const auto [Black, Width] = BlackColumns();
    EXPECT_EQ(Black, Width * 37 / 100);
    TFormMain::LeadStatusCallback(100, nullptr);
    EXPECT_EQ(Form.Progress(), 0);
    EXPECT_EQ(BlackColumns().first, 0);
    Form.hide();
}

TEST(FormMain, DialogsOpenWhereTheLastClosedKeptOnTheScreen)
{
    TFormMain Form(TFormMain::PluginMode);
    QWidget Dialog;
    Dialog.setWindowFlag(Qt::Dialog);
    Dialog.resize(300, 200);
    const QRect Screen(QPoint(0, 0), Dialog.screen()->geometry().size());
    EXPECT_EQ(Form.Context().DialogLeft, 542);
    EXPECT_EQ(Form.Context().DialogTop, 270);
    Form.Context().DialogLeft = 2000;
    Form.Context().DialogTop = -40;
    Form.PlaceDialog(&Dialog);
    EXPECT_EQ(Dialog.pos().x() + Dialog.frameGeometry().width(), Screen.width());
    EXPECT_EQ(Dialog.pos().y(), 0);
    Dialog.move(12, 34);
    Form.RememberDialogPos(&Dialog);
    EXPECT_EQ(Form.Context().DialogLeft, 12);
    EXPECT_EQ(Form.Context().DialogTop, 34);
}

// A dialog shown with its frame, placed as the editor's dialogs place themselves when they are
// shown, opens again with its client area where it was closed, however often it opens. Offscreen
// the frame is known at once; on an X display with a window manager it is not known yet while
// the dialog is shown, and each dialog opened a title bar higher than the last: run the test with
// QT_QPA_PLATFORM=xcb under xvfb-run and a window manager to see that case.
TEST(FormMain, AShownDialogOpensAgainWhereItWasClosed)
{
    TFormMain Form(TFormMain::PluginMode);
    Form.Context().DialogLeft = 300;
    Form.Context().DialogTop = 200;
    class TPlacedDialog : public QDialog {
    public:
        explicit TPlacedDialog(TFormMain &Main) : FMain(Main) {}
    protected:
        void showEvent(QShowEvent *Event) override
        {
            QDialog::showEvent(Event);
            FMain.PlaceDialog(this);
        }
    private:
        TFormMain &FMain;
    };
    QPoint Client;
    for (int Round = 0; Round < 3; ++Round) {
        TPlacedDialog Dialog(Form);
        Dialog.resize(200, 100);
        Dialog.show();
        QApplication::processEvents();
        if (Round == 0)
            Client = Dialog.geometry().topLeft();
        EXPECT_EQ(Dialog.geometry().topLeft(), Client) << Round;
        EXPECT_GE(Dialog.frameGeometry().top(), 0) << Round;
        Form.RememberDialogPos(&Dialog);
    }
}

TEST(FormMain, MinimisingHidesOpenToolWindowsAndRestoringShowsThemAgain)
{
    TFormMain Form(TFormMain::PluginMode);
    QWidget Navigator;
    Form.FormNavigator = &Navigator;
    Form.show();
    Navigator.show();
    Form.showMinimized();
    QApplication::processEvents();
    EXPECT_FALSE(Navigator.isVisible());
    Form.showNormal();
    Form.repaint();
    QApplication::processEvents();
    EXPECT_TRUE(Navigator.isVisible());
    // Closed before minimising: it stays closed.
    Navigator.hide();
    Form.showMinimized();
    QApplication::processEvents();
    Form.showNormal();
    Form.repaint();
    QApplication::processEvents();
    EXPECT_FALSE(Navigator.isVisible());
    Form.FormNavigator = nullptr;
    Form.hide();
}

TEST(FormMain, ClosingThePluginWindowWithoutDocumentHidesItAndReportsNoChange)
{
    TScriptedDialogService Dialogs;
    TDialogServiceScope Scope(Dialogs);
    TTempFolder Temp;
    ASSERT_TRUE(Temp.Write("broken.png", "\x89PNG\r\n\x1a\n but nothing more"));
    Dialogs.QueueAnswer(IDOK);   // the message that the file cannot be opened
    CallBacks.clear();
    TFormMain Form(TFormMain::PluginMode);
    EXPECT_FALSE(Form.OpenForEditing(Temp.File("broken.png"), &RecordCallBack));
    EXPECT_TRUE(Form.isVisible());
    EXPECT_EQ(Form.Document(), nullptr);
    ASSERT_EQ(Dialogs.Questions().size(), 1u);
    EXPECT_TRUE(Dialogs.Questions()[0].Text.contains("broken.png")) << Dialogs.Questions()[0].Text.toStdString();
    EXPECT_FALSE(Form.close());   // the window of a plug-in hides instead of closing
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(CallBacks, std::vector<int>{0});
}

} // namespace

namespace {

// One menu row drawn by the window's menu style into an image.
QImage DrawMenuRow(const TEditorMenuStyle &Style, QMenu &Menu, QAction &Action, bool Selected)
{
    QStyleOptionMenuItem Item;
    Item.initFrom(&Menu);
    Item.menuItemType = QStyleOptionMenuItem::Normal;
    Item.text = Action.text() + '\t' + Action.shortcut().toString(QKeySequence::NativeText);
    Item.state = QStyle::State_None;
    if (Action.isEnabled())
        Item.state |= QStyle::State_Enabled;
    if (Selected)
        Item.state |= QStyle::State_Selected;
    Item.checkType = Action.isCheckable() ? QStyleOptionMenuItem::NonExclusive : QStyleOptionMenuItem::NotCheckable;
    Item.checked = Action.isChecked();
    const QSize Size = Style.sizeFromContents(QStyle::CT_MenuItem, &Item, QSize(), &Menu);
    QImage Row(Size, QImage::Format_RGB32);
    Row.fill(Qt::magenta);
    Item.rect = Row.rect();
    QPainter P(&Row);
    Style.drawControl(QStyle::CE_MenuItem, &Item, &P, &Menu);
    return Row;
}

bool HasColour(const QImage &Row, QColor Colour)
{
    for (int Y = 0; Y < Row.height(); ++Y)
        for (int X = 0; X < Row.width(); ++X)
            if (Row.pixelColor(X, Y) == Colour)
                return true;
    return false;
}

TEST(FormMain, MenuRowsInTheirColours)
{
    TFormMain Form(TFormMain::PluginMode);
    const TEditorMenuStyle &Style = *Form.MenuStyle();
    QMenu *View = Form.Menu("View");
    QAction *ZoomIn = Form.Action("ActionZoomIn");
    ASSERT_TRUE(View && ZoomIn);
    ZoomIn->setEnabled(true);   // without a document (and a zoom tool) the refresh disables it
    const QFontMetrics Metrics(Style.ItemFont());
    const QImage Plain = DrawMenuRow(Style, *View, *ZoomIn, false);
    EXPECT_EQ(Plain.height(), Metrics.height() + 5);
    EXPECT_GE(Plain.width(), Style.ShortcutColumn(View) + Metrics.horizontalAdvance(ZoomIn->shortcut().toString(QKeySequence::NativeText)));
    EXPECT_EQ(Plain.pixelColor(1, 1), QColor(Qt::white));
    const QImage Selected = DrawMenuRow(Style, *View, *ZoomIn, true);
    EXPECT_EQ(Selected.pixelColor(1, 1), QColor(0, 0, 255));
    EXPECT_TRUE(HasColour(Selected, Qt::white));   // the caption
    ZoomIn->setEnabled(false);
    EXPECT_TRUE(HasColour(DrawMenuRow(Style, *View, *ZoomIn, false), QColor(208, 208, 208)));
    EXPECT_TRUE(HasColour(DrawMenuRow(Style, *View, *ZoomIn, true), QColor(128, 128, 128)));
    // The check mark is drawn in the text colour left of the caption.
    QAction *Navigator = Form.Action("ActionShowNavigator1");
    Navigator->setEnabled(true);   // disabled while there is no navigator window
    Navigator->setChecked(true);
    const QImage Checked = DrawMenuRow(Style, *Form.Menu("Window"), *Navigator, false);
    EXPECT_EQ(Checked.pixelColor(11, Metrics.height() - 2), QColor(1, 133, 197));
    EXPECT_EQ(MenuCaption("Save &As...\tCtrl+S"), "Save As...");
}

} // namespace

namespace {

TEST(FormMain, TheBrushOutlineGoesWhenThePointerIsOverTheBars)
{
    TEditorSession Session;
    QImage Picture(40, 30, QImage::Format_RGB32);
    Picture.fill(Qt::white);
    ASSERT_NO_FATAL_FAILURE(Session.Open(Picture));
    TFormMain &Form = Session.Main();
    const QPoint OverStatusBar = Form.StatusBarWidget()->mapToGlobal(Form.StatusBarWidget()->rect().center());
    const QPoint OverDocument = Form.ClientArea->mapToGlobal(Form.ClientArea->rect().center());
    struct TCase {
        const char *Tool;
        QPoint Pointer;
        bool OutlineStays;
    } Cases[] = {
        {"TBrushParentObject", OverDocument, true},
        {"TBrushParentObject", OverStatusBar, false},
        {"TSelectionObject", OverStatusBar, true},   // no outline to take away
    };
    for (const TCase &C : Cases) {
        ASSERT_TRUE(Form.Runner().SelectMouseTool(C.Tool)) << C.Tool;
        CoreGlobals().PointerInside = true;
        Form.Timer1Tick(C.Pointer);
        EXPECT_EQ(CoreGlobals().PointerInside, C.OutlineStays) << C.Tool;
    }
    Form.hide();
}

} // namespace

namespace {

TEST(FormMain, ADroppedPictureReplacesTheOpenDocument)
{
    TEditorSession Session;
    QImage Picture(20, 10, QImage::Format_RGB32);
    Picture.fill(Qt::yellow);
    ASSERT_NO_FATAL_FAILURE(Session.Open(Picture));
    TFormMain &Form = Session.Main();
    Picture.fill(Qt::cyan);
    ASSERT_TRUE(Picture.save(Session.Temp.File("second.png")));
    QMimeData Data;
    Data.setUrls({QUrl::fromLocalFile(Session.Temp.File("second.png"))});
    // A drag enters the window first; the drop then goes to the window the drag is over.
    QDragEnterEvent Enter(QPoint(10, 10), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Form, &Enter);
    EXPECT_TRUE(Enter.isAccepted());
    QDropEvent Drop(QPointF(10, 10), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Form, &Drop);
    ASSERT_NE(Form.DocumentWindow(), nullptr);
    EXPECT_EQ(Form.DocumentWindow()->FileName, Session.Temp.File("second.png"));
    EXPECT_TRUE(Session.Dialogs.Questions().empty());   // nothing was changed, nothing asked
    Form.hide();
}

} // namespace

namespace {

TEST(FormMain, ToolCursorsComeFromThePluginFoldersPictures)
{
    TFormMain Form(TFormMain::PluginMode);
    for (const TCursorEntry &E : EditorCursors) {
        const QImage Picture(Form.PluginFolder() + "Cursors/" + E.Resource + ".png");
        ASSERT_FALSE(Picture.isNull()) << E.Resource;
        ASSERT_TRUE(Form.HasCursor(E.Number)) << E.Resource;
        const QCursor Cursor = Form.CursorOf(E.Number);
        EXPECT_EQ(Cursor.hotSpot(), QPoint(Picture.text("HotSpotX").toInt(), Picture.text("HotSpotY").toInt())) << E.Resource;
    }
    for (int Unassigned : {100, 106, 141})
        EXPECT_FALSE(Form.HasCursor(Unassigned));
    EXPECT_EQ(Form.CursorOf(100).shape(), Qt::ArrowCursor);
}

} // namespace
