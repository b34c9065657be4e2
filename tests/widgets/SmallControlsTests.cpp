/*
 * Drives the small controls as a user would, with simulated keys, clicks and focus changes, and
 * checks their text, signals and painted pixels. Painting is tested by grabbing a widget into an
 * image and comparing exact colours, so the sample points and fonts are chosen to avoid smoothed
 * edges. Tests that depend on number format hold a TCLocale, and those that need real focus use
 * TSpinWindow. The folder test scripts its answers in advance and then reads back which questions
 * were asked.
 */
#include "widgets/ColorBtn.h"
#include "widgets/MenuItemOwnerDraw.h"
#include "widgets/MyTreeView.h"
#include "widgets/SelectCustomDir.h"
#include "widgets/SpinEditSingle.h"

#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"

#include <QApplication>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A point as separator, whatever the machine's locale is.
struct TCLocale {
    // The previous default is copied before it is replaced, and the destructor puts it back even
    // when an assertion leaves the test early, so later tests see the machine's own locale.
    TCLocale() : Previous(QLocale()) { QLocale::setDefault(QLocale::c()); }
    ~TCLocale() { QLocale::setDefault(Previous); }
    QLocale Previous;
};

// A shown spin edit beside a second control to move the focus to.
struct TSpinWindow {
    // Window must stay declared before the two edits, because their initialisers use its address
    // as parent. As parent it also deletes them, so they need no delete of their own.
    QWidget Window;
    TSpinEditSingle *Spin = new TSpinEditSingle(&Window);
    QLineEdit *Other = new QLineEdit(&Window);
    TSpinWindow()
    {
        Spin->setGeometry(10, 10, 80, Spin->MinHeight());
        Other->setGeometry(10, 50, 80, 24);
        Window.resize(120, 90);
        Window.show();
        // EXPECT and not ASSERT, since a fatal assertion contains a return statement that a
        // constructor cannot compile.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Window));
        Window.activateWindow();
        Spin->setFocus();
    }
    void Type(const QString &text)
    {
        // With the old text selected, the first accepted key replaces it; otherwise the keys would
        // be added to the old value.
        Spin->selectAll();
        QTest::keyClicks(Spin, text);
    }
    void Leave()
    {
        // Moving the focus to the second edit is what triggers the correction of the value; the
        // event loop then runs once so that pending events are handled before the test looks at
        // the text.
        Other->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
};

} // namespace

TEST(SpinEditSingle, ValueReadAndWritten)
{
    TCLocale locale;
    TSpinEditSingle spin;
    EXPECT_EQ(spin.text(), "0");
    spin.SetValue(2.5f);
    EXPECT_EQ(spin.text(), "2.50");
    spin.Decimals = 0;
    spin.SetValue(2.5f);
    EXPECT_EQ(spin.text(), "2");  // rounded to even
    spin.SetValue(1e6f);
    EXPECT_EQ(spin.Value(), 1e6f);  // limits 0 and 0: no limits
    spin.SetValue(-1e6f);
    EXPECT_EQ(spin.Value(), -1e6f);

    // Blank text reads as 0 held within the limits, so it gives 0 for -5..5 but 3 for 3..10. Text
    // that is no number reads as the minimum instead, which is why "abc" gives -5 and not 0.
    // Spaces around a number are ignored.
    struct TCase {
        float Min, Max;
        const char *Text;
        float Read;
    } cases[] = {
        {-5, 5, "", 0}, {3, 10, "", 3}, {3, 10, "  ", 3}, {-5, 5, "abc", -5}, {-5, 5, " 1.5 ", 1.5f},
    };
    for (const TCase &c : cases) {
        spin.MinValue = c.Min;
        spin.MaxValue = c.Max;
        spin.setText(c.Text);
        EXPECT_EQ(spin.Value(), c.Read) << c.Text;
    }
    spin.MinValue = -50;
    spin.MaxValue = 50;
    spin.Decimals = 1;
    // A value written from code is held to the limits at once, unlike typed text, which may stay
    // outside them until the focus leaves.
    spin.SetValue(80);
    EXPECT_EQ(spin.text(), "50.0");
    spin.SetValue(-80);
    EXPECT_EQ(spin.text(), "-50.0");

    // The spy is attached after the setup so that earlier writes are not counted. The second write
    // of 7 leaves the text as it is, so it adds one signal and not two.
    QSignalSpy changes(&spin, &TSpinEditSingle::Changed);
    spin.SetValue(7);
    EXPECT_EQ(changes.count(), 2);  // the text changed, and the value was written
    spin.SetValue(7);
    EXPECT_EQ(changes.count(), 3);
}

TEST(SpinEditSingle, StepsByKeysAndButtonsWithinLimits)
{
    TCLocale locale;
    TSpinWindow w;
    w.Spin->MinValue = -2;
    w.Spin->MaxValue = 2;
    w.Spin->Increment = 0.75f;
    w.Spin->SetValue(1);
    QTest::keyClick(w.Spin, Qt::Key_Up);
    EXPECT_EQ(w.Spin->text(), "1.75");
    QTest::keyClick(w.Spin, Qt::Key_Up);
    EXPECT_EQ(w.Spin->text(), "2.00");  // held at the maximum
    // Stepping starts from the held value: 2.00 - 0.75 = 1.25, not 2.50 - 0.75.
    QTest::mouseClick(w.Spin->DownButton(), Qt::LeftButton);
    EXPECT_EQ(w.Spin->text(), "1.25");
    // Five steps down from 1.25 pass 0.50, -0.25, -1.00 and -1.75; the fifth would reach -2.50 and
    // is held at -2.00.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(w.Spin, Qt::Key_Down);
    EXPECT_EQ(w.Spin->text(), "-2.00");
    QTest::mouseClick(w.Spin->UpButton(), Qt::LeftButton);
    EXPECT_EQ(w.Spin->text(), "-1.25");

    QSignalSpy beeps(w.Spin, &TSpinEditSingle::Beeped);
    // A read-only edit refuses the step, keeps its text and beeps once.
    w.Spin->setReadOnly(true);
    QTest::keyClick(w.Spin, Qt::Key_Up);
    EXPECT_EQ(w.Spin->text(), "-1.25");
    EXPECT_EQ(beeps.count(), 1);

    // The spin button sits inside the frame at the right edge, 15 pixels wide.
    const QRect button = w.Spin->UpButton()->parentWidget()->geometry();
    EXPECT_EQ(button.width(), TSpinEditSingle::ButtonWidth);
    // QRect::right() is the last pixel inside, so width - 3 leaves two pixels for the frame.
    EXPECT_EQ(button.right(), w.Spin->width() - 3);
    EXPECT_GE(w.Spin->height(), w.Spin->MinHeight());
}

TEST(SpinEditSingle, TypedKeysFilteredAndValueCorrectedOnLeaving)
{
    TCLocale locale;
    TSpinWindow w;
    w.Spin->MinValue = -50;
    w.Spin->MaxValue = 50;
    QSignalSpy beeps(w.Spin, &TSpinEditSingle::Beeped);

    w.Type("1.2.3x");
    EXPECT_EQ(w.Spin->text(), "1.23");
    EXPECT_EQ(beeps.count(), 2);  // the second separator and the letter
    // Return is refused with a beep like any unwanted character, while Backspace below edits
    // without one.
    QTest::keyClick(w.Spin, Qt::Key_Return);
    EXPECT_EQ(beeps.count(), 3);
    QTest::keyClick(w.Spin, Qt::Key_Backspace);
    EXPECT_EQ(w.Spin->text(), "1.2");

    // With no decimals the separator itself is refused, so "-4.5" arrives as "-45" with one more
    // beep. The minus sign is accepted.
    w.Spin->Decimals = 0;
    w.Type("-4.5");
    EXPECT_EQ(w.Spin->text(), "-45");
    EXPECT_EQ(beeps.count(), 4);

    w.Spin->Decimals = 1;
    // 80 is over the maximum of 50 but must stay while the user types, since a number may pass
    // through values outside the limits. Leaving the field corrects it and writes it with one
    // decimal.
    w.Type("80");
    EXPECT_EQ(w.Spin->text(), "80");
    w.Leave();
    EXPECT_EQ(w.Spin->text(), "50.0");

    // Switching the editor off blocks typing and deleting but not stepping, so the Down key still
    // takes 50.0 to 49.0.
    w.Spin->EditorEnabled = false;
    w.Spin->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(w.Spin->selectedText(), "50.0");  // entered by the keyboard: all selected
    // End drops the selection and puts the cursor after the text, so the next two keys try plain
    // insertion and deletion.
    QTest::keyClick(w.Spin, Qt::Key_End);
    QTest::keyClicks(w.Spin, "5");
    QTest::keyClick(w.Spin, Qt::Key_Backspace);
    EXPECT_EQ(w.Spin->text(), "50.0");
    QTest::keyClick(w.Spin, Qt::Key_Down);
    EXPECT_EQ(w.Spin->text(), "49.0");
}

TEST(ColorBtn, FilledWithItsColourAndEmbossedWhenDisabled)
{
    TColorBtn button;
    QFont sharp = button.font();
    // Without smoothing the caption's pixels have exactly the palette colours, which the counts
    // below compare for equality.
    sharp.setStyleStrategy(QFont::NoAntialias);
    button.setFont(sharp);
    button.resize(80, 21);
    EXPECT_EQ(button.height(), 21);
    button.SetButtonColor(QColor(0, 160, 0));
    const QImage plain = button.grab().toImage();
    EXPECT_EQ(plain.pixelColor(40, 10), QColor(0, 160, 0));

    button.setText("Mode");
    button.setEnabled(false);
    const QImage disabled = button.grab().toImage();
    const QColor shadow = button.palette().color(QPalette::Dark);
    const QColor light = button.palette().color(QPalette::Light);
    int shadowPixels = 0, lightPixels = 0;
    // Three pixels are skipped on each side of the 80x21 button so that the border, which may use
    // the same colours, does not count as caption.
    for (int y = 3; y < 18; ++y)
        for (int x = 3; x < 77; ++x) {
            shadowPixels += disabled.pixelColor(x, y) == shadow;
            lightPixels += disabled.pixelColor(x, y) == light;
        }
    EXPECT_GT(shadowPixels, 10);
    EXPECT_GT(lightPixels, 10);

    TImageList images{QPixmap(16, 16)};
    images[0].fill(Qt::red);
    button.setEnabled(true);
    button.setText("M");
    button.EnableImageList = &images;
    button.ImageIndex = 0;
    const QImage withImage = button.grab().toImage();
    // A 16 pixel image placed at 2 covers 2 to 17, so x = 4 lies in it and x = 19 is button colour
    // again.
    EXPECT_EQ(withImage.pixelColor(4, 4), QColor(Qt::red));  // at (2, 2) before the caption
    EXPECT_EQ(withImage.pixelColor(19, 4), QColor(0, 160, 0));
}

TEST(MyControls, RightDoubleClicksAndOwnerDrawnRows)
{
    TMyTreeView tree;
    QStandardItemModel model;
    model.appendRow(new QStandardItem("node"));
    tree.setModel(&model);
    tree.resize(100, 100);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    QSignalSpy right(&tree, &TMyTreeView::RDblClick);
    // The test library's double click on a widget sends only the second press and leaves its
    // button marked as held; each ends with its release, as a user's does, so that the tests
    // after this one start with no button down.
    QTest::mouseDClick(tree.viewport(), Qt::RightButton, {}, QPoint(10, 5));
    QTest::mouseRelease(tree.viewport(), Qt::RightButton, {}, QPoint(10, 5));
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    // Both buttons were double-clicked, so a count of 1 shows that the left one does not raise the
    // signal.
    EXPECT_EQ(right.count(), 1);

    TMyListBox list;
    list.addItems({"one", "two"});
    list.resize(100, 60);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const QColor base = list.viewport()->palette().color(QPalette::Base);
    const QImage empty = list.viewport()->grab().toImage();
    for (int y = 0; y < empty.height(); ++y)
        for (int x = 0; x < empty.width(); ++x)
            ASSERT_EQ(empty.pixelColor(x, y), base) << x << "," << y;  // no handler: empty rows

    std::vector<int> drawn;
    // The handler paints the whole row rectangle, so any point of the row can be sampled
    // afterwards.
    list.OnCNDrawItem = [&](QWidget *control, QPainter &p, int index, const QRect &rect, QStyle::State) {
        EXPECT_EQ(control, &list);
        drawn.push_back(index);
        p.fillRect(rect, Qt::blue);
    };
    list.viewport()->update();
    const QImage owned = list.viewport()->grab().toImage();
    EXPECT_EQ(owned.pixelColor(5, list.visualItemRect(list.item(1)).center().y()), QColor(Qt::blue));
    // The list may paint a row more than once, so the test looks for index 1 among the calls and
    // does not compare the whole sequence.
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), 1), drawn.end());

    TMyLabel label("text");
    QSignalSpy labelRight(&label, &TMyLabel::RDblClick);
    QTest::mouseDClick(&label, Qt::RightButton);
    QTest::mouseRelease(&label, Qt::RightButton);
    EXPECT_EQ(labelRight.count(), 1);
}

TEST(MenuItemOwnerDraw, RowsInvertedWhenSelectedAndSeparatorsGrey)
{
    QFont font = QApplication::font();
    font.setPointSize(8);
    TMenuItemOwnerDraw painter(QColor(255, 255, 230), font, QColor(0, 0, 90));
    QMenu menu;
    // Applied while the menu is still empty; the rows added afterwards must be drawn in the new
    // style too.
    painter.Apply(&menu);
    QAction *first = menu.addAction("&Open\tCtrl+O");
    menu.addSeparator();
    QAction *checked = menu.addAction("Grid");
    checked->setCheckable(true);
    checked->setChecked(true);
    QAction *disabled = menu.addAction("Print");
    disabled->setEnabled(false);
    menu.popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    menu.setActiveAction(first);
    const QImage image = menu.grab().toImage();
    const QRect openRow = menu.actionGeometry(first);
    // Sampled close to the bottom right corner, clear of the caption and shortcut, so the pixel
    // shows the row's background. A selected row swaps the colours: the text colour (0, 0, 90)
    // becomes its background.
    EXPECT_EQ(image.pixelColor(openRow.right() - 2, openRow.bottom() - 1), QColor(0, 0, 90));
    const QRect gridRow = menu.actionGeometry(checked);
    EXPECT_EQ(image.pixelColor(gridRow.right() - 2, gridRow.bottom() - 1), QColor(255, 255, 230));
    int markPixels = 0;  // the check mark, left of the caption
    // The unselected row has a light background, so dark pixels in its first 18 columns can come
    // from the mark.
    for (int x = gridRow.left(); x < gridRow.left() + 18; ++x)
        for (int y = gridRow.top(); y < gridRow.bottom(); ++y)
            markPixels += image.pixelColor(x, y) == QColor(0, 0, 90);
    EXPECT_GT(markPixels, 10);
    const QRect separator = menu.actionGeometry(menu.actions()[1]);
    EXPECT_EQ(image.pixelColor(separator.center().x(), separator.top() + separator.height() / 2),
              QColor(192, 192, 192));
    const QRect printRow = menu.actionGeometry(disabled);
    // One pixel of the exact grey is enough, because smoothing may blend most of the caption's
    // pixels with the background.
    bool disabledText = false;
    for (int x = printRow.left(); x < printRow.right(); ++x)
        for (int y = printRow.top(); y < printRow.bottom(); ++y)
            disabledText |= image.pixelColor(x, y) == QColor(176, 176, 176);
    EXPECT_TRUE(disabledText);
    menu.close();
}

TEST(SelectCustomDir, AsksTheFolderDialogWithTheCaption)
{
    // The caption comes from global state, so it is reset first; the first question then shows the
    // built-in text.
    ResetTessaroGlobals();
    TScriptedDialogService service;
    TDialogServiceScope scope(service);
    service.QueueFolder("/data/designs/");
    EXPECT_EQ(SelectCustomDirectory("/home/"), "/data/designs/");
    ASSERT_EQ(service.Questions().size(), 1u);
    EXPECT_EQ(service.Questions()[0].Text, "Select Directory");
    // The list is made 70 entries long so that index 63, where the caption is looked up, exists.
    // With that entry filled, it replaces the built-in text.
    TessaroGlobals().CaptionList = QStringList(70, QString());
    TessaroGlobals().CaptionList[63] = "Choose";
    // A cancelled dialog gives an empty string, not the starting folder that was passed in.
    service.QueueCancel(TScriptedDialogService::dkFolder);
    EXPECT_EQ(SelectCustomDirectory("/home/"), "");
    EXPECT_EQ(service.Questions()[1].Text, "Choose");
}
