/*
 * Drives three printing dialogs with simulated keys and mouse clicks in shown windows and checks
 * their texts, geometry, results and signals. The tests run in a fixture whose scripted service
 * stands in for message boxes, so an answer is queued before the step that raises a message, and
 * the recorded question is checked afterwards. Tests that depend on the program-wide settings
 * reset them first and fill them before building the dialog. The last test replaces the language
 * texts and puts the built-in ones back.
 */
#include "printing/FormAskPrintBackSide.h"
#include "printing/FormMakeCopy.h"
#include "printing/QvVarMess.h"

#include "foundation/state/IniApp.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "tests/common/TestSupport.h"
#include "widgets/SpinEditSingle.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Sets the C locale so that numbers carry a decimal point on every machine, and restores the
// former one afterwards. Member order matters: Previous is read before the constructor body
// changes the default, and Scope, declared after Service, is destroyed before it.
struct TDialogFixture : ::testing::Test {
    TDialogFixture() : Previous(QLocale()), Scope(Service) { QLocale::setDefault(QLocale::c()); }
    ~TDialogFixture() override { QLocale::setDefault(Previous); }

    // Focus changes, on which the value checks depend, need an active window. A failed ASSERT in
    // here leaves only this helper; the calling test goes on.
    void ShowActive(QWidget &w)
    {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // Sends real key events, so the edit's key filter applies, which setText would bypass. With
    // everything selected, the first accepted key replaces the old text. The edit keeps the focus,
    // so no check on leaving happens yet.
    void TypeInto(QLineEdit *edit, const QString &text)
    {
        edit->setFocus(Qt::TabFocusReason);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    QLocale Previous;
    TScriptedDialogService Service;
    TDialogServiceScope Scope;
};

using FormAskPrintBackSide = TDialogFixture;
using QvFormVarMess = TDialogFixture;
using MakePrintCopyForm = TDialogFixture;

} // namespace

// A value beyond the limit is reported, set to the limit and left in the focused field; only the
// next Enter closes the dialog.
TEST_F(FormAskPrintBackSide, SixtyMillimetresCorrectedThenAccepted)
{
    TFormAskPrintBackSide dialog;
    ShowActive(dialog);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    TSpinEditSingle *spin = dialog.SpinEdit();
    // bottom() is the last row inside the label, so + 2 leaves one free row between label and
    // field.
    EXPECT_EQ(spin->pos(), QPoint(dialog.UnitGroup()->x(), dialog.ShiftLabel()->geometry().bottom() + 2));
    EXPECT_EQ(spin->maxLength(), 7);
    EXPECT_EQ(spin->MinValue, -50.0f);
    EXPECT_EQ(spin->Increment, 0.1f);

    QSignalSpy beeps(spin, &TSpinEditSingle::Beeped);
    Service.QueueAnswer(IDOK);
    TypeInto(spin, "60");
    QTest::keyClick(spin, Qt::Key_Return);
    EXPECT_EQ(beeps.count(), 0);  // Enter is the dialog's, not a refused character
    ASSERT_EQ(Service.Questions().size(), 1u);
    EXPECT_EQ(Service.Questions()[0].Text, "Maximum shift 50.00 Millimeters");
    EXPECT_EQ(Service.Questions()[0].Title, "");
    EXPECT_EQ(spin->text(), "50.00");
    EXPECT_EQ(accepted.count(), 0);  // a corrected value needs a second OK
    EXPECT_TRUE(spin->hasFocus());
    QTest::keyClick(spin, Qt::Key_Return);
    EXPECT_EQ(accepted.count(), 1);
    // 50 mm x 5.9055 pixels per mm = 295.28, rounded to 295.
    EXPECT_EQ(dialog.ShiftPixels(), 295);
}

TEST_F(FormAskPrintBackSide, InchesResetTheValueAndTheRange)
{
    TFormAskPrintBackSide dialog;
    ShowActive(dialog);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    TSpinEditSingle *spin = dialog.SpinEdit();
    // Within the 50 mm range, so leaving the field for the unit button raises no message; the
    // count of one question further down relies on that.
    TypeInto(spin, "12.5");
    QRadioButton *inches = dialog.UnitButton(TFormAskPrintBackSide::uInches);
    // Clicks near the left edge, on the button's round mark, since the area right of a short text
    // may not react.
    QTest::mouseClick(inches, Qt::LeftButton, {}, QPoint(8, inches->height() / 2));
    EXPECT_EQ(dialog.Unit(), TFormAskPrintBackSide::uInches);
    EXPECT_EQ(spin->text(), "0.00");
    EXPECT_EQ(spin->MinValue, -2.0f);
    EXPECT_EQ(spin->MaxValue, 2.0f);
    QTest::keyClick(spin, Qt::Key_Up);
    // One step is 0.01 in inches, against 0.1 in millimetres.
    EXPECT_EQ(spin->text(), "0.01");

    Service.QueueAnswer(IDOK);
    TypeInto(spin, "-3");
    // The click takes the focus from the field, which corrects -3 to -2.00. That click does not
    // accept the dialog; the second one does.
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);  // leaving the value checks it
    ASSERT_EQ(Service.Questions().size(), 1u);
    EXPECT_EQ(Service.Questions()[0].Text, "Minimum shift -2.00 Inches");
    EXPECT_EQ(accepted.count(), 0);
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 1);
    // Inches count 150 pixels each: -2 x 150 = -300.
    EXPECT_EQ(dialog.ShiftPixels(), -300);

    TypeInto(spin, "1.234");
    EXPECT_EQ(spin->text(), "1.234");
    // The field has not been left, so the pixels come from the text as typed, with its third
    // decimal: 1.234 x 150 = 185.1.
    EXPECT_EQ(dialog.ShiftPixels(), 185);  // round(1.234 x 150)
}

TEST_F(FormAskPrintBackSide, BlankMeansNoShiftAndEscapeCancels)
{
    TFormAskPrintBackSide dialog;
    ShowActive(dialog);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    // Typing a blank over the selected text and then deleting leaves the field empty, whether or
    // not the blank itself is taken.
    TypeInto(dialog.SpinEdit(), " ");
    QTest::keyClick(dialog.SpinEdit(), Qt::Key_Backspace);
    QTest::keyClick(dialog.SpinEdit(), Qt::Key_Return);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(dialog.SpinEdit()->text(), "0.00");
    EXPECT_EQ(dialog.ShiftPixels(), 0);
    EXPECT_TRUE(Service.Questions().empty());

    // Accepting hid the dialog, so it has to be shown again. Escape goes to a unit button to show
    // that it cancels from there too.
    ShowActive(dialog);
    QTest::keyClick(dialog.UnitButton(0), Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1);
}

TEST_F(QvFormVarMess, PrintLayoutFromTheInterfaceFile)
{
    TTempFolder folder;
    ResetTessaroGlobals();
    // Set before the dialog is built, because its constructor takes the texts from the file in
    // this folder.
    TessaroGlobals().Param.InterfaceFolder = folder.Path();
    folder.Write("FEparam.Int", "[FormVarMessPrint]\nlabelmess0=An item is larger than the paper.\n"
                                "labelmess1=What now?\nbuttonvar0=Split\nbuttonvar1=Shrink the items\n"
                                "buttonvar2=Cancel\n");
    TQvFormVarMess dialog("FormVarMessPrint");
    ShowActive(dialog);
    // Before any click the answer is already 2, the index of the Cancel button in this layout.
    EXPECT_EQ(dialog.Answer(), 2);
    ASSERT_EQ(dialog.Labels().size(), 2);
    ASSERT_EQ(dialog.Buttons().size(), 3);
    QLabel *first = dialog.Labels()[0];
    QLabel *second = dialog.Labels()[1];
    EXPECT_EQ(first->pos(), QPoint(10, 10));
    // Ten free rows lie between the labels: bottom() is the last row of the first one, so the
    // second starts at bottom() + 11.
    EXPECT_EQ(second->pos(), QPoint(10, first->geometry().bottom() + 11));
    const QFontMetrics fm(dialog.font());
    // The longest button text sets one common width for all the buttons.
    const int buttonWidth = fm.horizontalAdvance("Shrink the items") + 20;
    const int clientWidth = std::max({first->width(), second->width(), buttonWidth}) + 40;
    EXPECT_EQ(dialog.width(), clientWidth);
    int top = second->geometry().bottom() + 11;
    for (QPushButton *b : dialog.Buttons()) {
        EXPECT_EQ(b->geometry(), QRect((clientWidth - buttonWidth) / 2, top, buttonWidth, 25)) << b->text().toStdString();
        // 25 for the button's height plus a gap of 10.
        top += 35;
    }
    EXPECT_EQ(dialog.height(), dialog.Buttons()[2]->geometry().bottom() + 11);

    // What the window shows: the question above the buttons, nothing in the margins.
    const QImage shown = dialog.grab().toImage();
    // A point in the margin serves as the background colour that the checks below compare with.
    const QColor background = shown.pixelColor(2, 2);
    // Tells whether a pixel in the rectangle differs from the background. Widget coordinates are
    // used directly as image coordinates, which holds at a device pixel ratio of 1.
    const auto inked = [&](const QRect &r) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (shown.pixelColor(x, y) != background)
                    return true;
        return false;
    };
    EXPECT_TRUE(inked(first->geometry()));
    for (QPushButton *b : dialog.Buttons())
        EXPECT_TRUE(inked(b->geometry()));
    EXPECT_FALSE(inked(QRect(0, 0, dialog.width(), 8)));
    EXPECT_FALSE(inked(QRect(0, dialog.height() - 8, dialog.width(), 8)));
    // The strip left of the buttons, from the first button downwards. The second rectangle reaches
    // below the window; the intersection cuts it off there.
    EXPECT_FALSE(inked(QRect(0, 0, (clientWidth - buttonWidth) / 2 - 1, dialog.height()).intersected(
        QRect(0, dialog.Buttons()[0]->y(), dialog.width(), dialog.height()))));

    // The second button has index 1, and that index becomes the answer.
    QTest::mouseClick(dialog.Buttons()[1], Qt::LeftButton);
    EXPECT_EQ(dialog.Answer(), 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(QvFormVarMess, ClosedEmptyOrUnknown)
{
    TTempFolder folder;
    ResetTessaroGlobals();
    TessaroGlobals().Param.InterfaceFolder = folder.Path();
    // File name and section are written in a different case than in the test above and are still
    // found.
    folder.Write("Feparam.Int", "[formvarmessprint]\nlabelmess0=\nlabelmess1=Second\n");
    TQvFormVarMess dialog("formvarmessprint");
    ShowActive(dialog);
    EXPECT_EQ(dialog.Labels()[0]->text(), "");
    EXPECT_EQ(dialog.Labels()[1]->pos(), QPoint(10, 10));  // an empty line does not advance
    EXPECT_EQ(dialog.Buttons()[0]->text(), " ");           // missing keys: a single blank
    dialog.close();
    // Closing without a click leaves the preset answer. An unknown layout name, below, gives no
    // buttons and -1 instead.
    EXPECT_EQ(dialog.Answer(), 2);

    TQvFormVarMess other("somethingelse");
    EXPECT_TRUE(other.Buttons().isEmpty());
    EXPECT_EQ(other.Answer(), -1);
}

TEST_F(MakePrintCopyForm, KeyFilterRangeAndEnter)
{
    ResetTessaroGlobals();
    // Long enough for the entries 43 and 44, which form the range message around the lower limit.
    QStringList messages(50, QString());
    messages[43] = "The value must be between";
    messages[44] = "and";
    TessaroGlobals().MessageList = messages;
    TMakePrintCopyForm dialog;
    // Unit and limit are set before the dialog is shown; with unit 2 the labels then read "(mm)".
    dialog.Unit = 2;
    dialog.MaxValue = 100;
    for (int i = 0; i < TMakePrintCopyForm::EditCount; ++i)
        dialog.Edit(i)->setText("  10.0");
    ShowActive(dialog);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    EXPECT_EQ(dialog.Label(TMakePrintCopyForm::eLeft)->text(), "Left margin (mm)");
    EXPECT_EQ(dialog.Label(TMakePrintCopyForm::eVertical)->text(), "Vertical gap (mm)");

    QLineEdit *left = dialog.Edit(TMakePrintCopyForm::eLeft);
    TypeInto(left, "12.3.4x-");
    // The second point, the x and the minus are refused one by one, and the digits around them
    // stay: 12.34.
    EXPECT_EQ(left->text(), "12.34");
    TypeInto(left, "1234567890");
    // Typing stops at eight characters, but Backspace still works in a full field.
    EXPECT_EQ(left->text(), "12345678");
    QTest::keyClick(left, Qt::Key_Backspace);
    EXPECT_EQ(left->text(), "1234567");

    Service.QueueAnswer(IDOK);
    TypeInto(left, "120");
    // Tab tries to leave the field. As 120 is above 100, the value is replaced by the limit and
    // the focus comes back. The longer numbers typed before were never checked, as the field was
    // not left.
    QTest::keyClick(left, Qt::Key_Tab);
    ASSERT_EQ(Service.Questions().size(), 1u);
    EXPECT_EQ(Service.Questions()[0].Text, "The value must be between 0 and  100");
    EXPECT_EQ(left->text(), "100");
    EXPECT_TRUE(left->hasFocus());

    // The next edit is left with its blanks removed; Enter closes once the value is accepted.
    QLineEdit *top = dialog.Edit(TMakePrintCopyForm::eTop);
    // The left edit now holds 100, which is the limit itself and allowed, so leaving it raises no
    // further message.
    top->setFocus(Qt::TabFocusReason);
    QTest::keyClick(top, Qt::Key_Return);
    EXPECT_EQ(top->text(), "10.0");
    EXPECT_EQ(accepted.count(), 1);

    ShowActive(dialog);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QTest::keyClick(dialog.Edit(TMakePrintCopyForm::eHorizontal), Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1);
}

TEST_F(MakePrintCopyForm, InchesAndWrongTextGiveZero)
{
    ResetTessaroGlobals();
    TMakePrintCopyForm dialog;
    dialog.Unit = TMakePrintCopyForm::InchUnit;
    dialog.MaxValue = 5;
    ShowActive(dialog);
    EXPECT_EQ(dialog.Label(TMakePrintCopyForm::eTop)->text(), "Top margin (inches)");
    QLineEdit *edit = dialog.Edit(TMakePrintCopyForm::eHorizontal);
    edit->setText(".");
    // Called directly instead of through a focus change; ValueAccepted() then tells how this check
    // ended.
    dialog.CheckEdit(edit);
    EXPECT_TRUE(dialog.ValueAccepted());  // not a number counts as 0
    edit->setText("5.5");
    Service.QueueAnswer(IDOK);
    dialog.CheckEdit(edit);
    EXPECT_FALSE(dialog.ValueAccepted());
    // 5.5 exceeds the limit of 5, which is written back without decimals.
    EXPECT_EQ(edit->text(), "5");
}

TEST_F(FormAskPrintBackSide, ModalAskAndHelpTopic)
{
    TTempFolder folder;
    ResetTessaroGlobals();
    TessaroGlobals().Param.ProgramFolder = folder.Path();
    TessaroGlobals().Param.HelpFolder = folder.Path() + "help/";
    // The blanks around the topic's file name must be removed, or the expected path would not
    // match.
    folder.Write("Help/topics.ini", "[HELP TOPICS]\nBackSidePrint= backside.htm \n");
    folder.Write("help/backside.htm", "<html></html>");
    QStringList opened;
    // Held by pointer so that the replacement can be ended before the modal part below. It writes
    // into the list declared above it, which therefore outlives it.
    auto opener = std::make_unique<THelpFileOpenerScope>([&](const QString &path) { opened << path; });
    TFormAskPrintBackSide dialog;
    dialog.HelpClick();
    EXPECT_EQ(opened, QStringList{folder.Path() + "help/backside.htm"});
    // The topic is gone from the rewritten file, and the next click must notice, so the topics may
    // not be kept from the first click.
    folder.Write("Help/topics.ini", "[HELP TOPICS]\nOther=x.htm\n");
    dialog.HelpClick();
    EXPECT_EQ(opened.size(), 1);  // no topic: nothing opens
    opener.reset();

    for (const bool confirm : {true, false}) {
        // Queued before the call, because AskSecondSide blocks until the dialog closes; the timer
        // fires inside the dialog's own event loop and ends it.
        QTimer::singleShot(0, [confirm] {
            QWidget *modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            auto *spin = modal->findChild<TSpinEditSingle *>();
            spin->SetValue(-10);
            QTest::keyClick(spin, confirm ? Qt::Key_Return : Qt::Key_Escape);
        });
        // A start value that neither outcome yields, so the test sees that cancelling writes 0 and
        // does not merely leave the variable alone.
        int shift = 7;
        EXPECT_EQ(AskSecondSide(shift), confirm ? IDOK : IDCANCEL);
        EXPECT_EQ(shift, confirm ? -59 : 0);  // round(-10 x 5.9055)
    }
}

TEST_F(FormAskPrintBackSide, LongTextsAreShownWhole)
{
    TTempFolder folder;
    folder.Write(QStringLiteral("lang.int"),
                 "[uFormAskPrintBackSide]\n"
                 "LabelAsk=When the first side of the paper is printed, turn the paper over, put it back into the "
                 "printer and press OK.\n"
                 "LabelPrompt=If the second side does not line up with the first side, you can move it sideways. A "
                 "negative value moves it to the left, a positive value to the right.\n");
    // The order counts: old texts are dropped, the built-in ones registered, and then the file
    // replaces those it names.
    LangFree();
    RegisterFormAskPrintBackSideTexts();
    LangOpenFile(folder.File(QStringLiteral("lang.int")));
    {
        // Lives in its own block so that the dialog is gone before the texts are reset.
        TFormAskPrintBackSide dialog;
        ShowActive(dialog);
        // Only the dialog's own labels, in the order they were created; the check on labels[1]
        // below relies on the prompt being second.
        const QList<QLabel *> labels = dialog.findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_GE(labels.size(), 3);
        // Starts as a null rectangle, which intersects nothing, so the first label passes.
        QRect previous;
        for (QLabel *label : labels) {
            // A wrapped text needs the height that goes with its actual width; a single line is
            // measured by its size hint, and its width is then checked as well.
            const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
            EXPECT_LE(needed, label->height()) << label->text().toStdString();
            if (!label->wordWrap()) {
                EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
            }
            EXPECT_TRUE(dialog.rect().contains(label->geometry()));
            EXPECT_FALSE(label->geometry().intersects(previous)) << label->text().toStdString();
            previous = label->geometry();
        }
        EXPECT_GT(dialog.UnitGroup()->y(), labels[1]->geometry().bottom()) << "the prompt above the units";
        EXPECT_TRUE(dialog.rect().contains(dialog.SpinEdit()->geometry()));
    }
    // The texts go back to the built-in ones for the tests that follow.
    LangFree();
    RegisterFormAskPrintBackSideTexts();
}
