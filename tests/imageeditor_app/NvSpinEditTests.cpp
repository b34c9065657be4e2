// The number fields with slider bar of the editor's windows.
#include "imageeditor/app/NvSpinEdit.h"
#include "imageeditor/app/NvSpinEditSingle.h"

#include <QApplication>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Tests the number fields on their own, without a dialog around them. A value passes through the
// limits into the text and the slider bar, and reading goes back from the text to a number. Keys,
// step buttons, slider drags and loss of focus are fed in as events or direct calls, and signal
// spies count the resulting changes and beeps. The helper sets the limits and a fixed size, which
// gives the slider bar a width to work with.
std::unique_ptr<TNvSpinEdit> Field(int Min, int Max)
{
    auto E = std::make_unique<TNvSpinEdit>();
    E->SetMinValue(Min);
    E->SetMaxValue(Max);
    E->resize(120, 30);
    return E;
}

} // namespace

TEST(NvSpinEdit, LimitsAndReading)
{
    auto E = Field(1, 1000);
    const struct {
        int In, Out;
    } Cases[] = {{0, 1}, {1, 1}, {500, 500}, {1000, 1000}, {5000, 1000}, {-7, 1}};
    for (const auto &C : Cases) {
        E->SetValue(C.In);
        EXPECT_EQ(E->Value(), C.Out) << C.In;
        EXPECT_EQ(E->text(), QString::number(C.Out));
        EXPECT_EQ(E->Bar()->Position(), C.Out);
    }
    // No range: anything goes.
    auto Free = Field(0, 0);
    // Limits of 0 and 0 switch the clamping off, for writing and for CheckValue alike.
    Free->SetValue(-123456);
    EXPECT_EQ(Free->text(), "-123456");
    EXPECT_EQ(Free->CheckValue(99999), 99999);

    // The suffix is left out when reading, in any case; unreadable text gives the minimum.
    E->SetSuffix("%");
    // setText puts the characters in as they are, so this exercises the reading alone; SetValue
    // further down shows the suffix being added.
    E->setText("12%");
    EXPECT_EQ(E->Value(), 12);
    E->SetSuffix("px");
    E->setText("40PX");
    EXPECT_EQ(E->Value(), 40);
    E->setText("abc");
    EXPECT_EQ(E->Value(), 1);
    E->SetValue(30);
    EXPECT_EQ(E->text(), "30px");
}

TEST(NvSpinEdit, ChangeEventsStepsAndLeaving)
{
    auto E = Field(1, 1000);
    E->SetValue(10);
    // The spy is attached after the first write, so that write is not counted. The counts are
    // running totals: 1, then 1 + 2 = 3.
    QSignalSpy Changes(E.get(), &TNvSpinEditBase::Changed);
    E->SetValue(10); // same text: the write alone
    EXPECT_EQ(Changes.count(), 1);
    E->SetValue(11); // new text: the text change and the write
    EXPECT_EQ(Changes.count(), 3);

    E->Increment = 5;
    E->StepUp();
    EXPECT_EQ(E->Value(), 16);
    QTest::keyClick(E.get(), Qt::Key_Down);
    EXPECT_EQ(E->Value(), 11);

    QSignalSpy Beeps(E.get(), &TNvSpinEditBase::Beeped);
    // A read-only field answers each of the three ways of stepping with a beep and keeps its
    // value.
    E->setReadOnly(true);
    E->StepUp();
    QTest::keyClick(E.get(), Qt::Key_Up);
    E->UpButton()->click();
    EXPECT_EQ(E->Value(), 11);
    EXPECT_EQ(Beeps.count(), 3);
    E->setReadOnly(false);

    // Letters are refused with a beep, digits and signs taken.
    E->clear();
    QTest::keyClicks(E.get(), "4x2");
    EXPECT_EQ(E->text(), "42");
    EXPECT_EQ(Beeps.count(), 4);
    // With the editor disabled, the digit and the backspace are both refused, which takes the
    // total from 4 beeps to 6.
    E->EditorEnabled = false;
    QTest::keyClick(E.get(), Qt::Key_5);
    QTest::keyClick(E.get(), Qt::Key_Backspace);
    EXPECT_EQ(E->text(), "42");
    EXPECT_EQ(Beeps.count(), 6);
    E->EditorEnabled = true;

    // Leaving with a value out of range writes the clamped value and signals it.
    E->setText("5000");
    // Cleared after setText, so that only signals sent on leaving the field are counted.
    Changes.clear();
    // The event is sent straight to the field, so the test does not depend on the window really
    // having the focus.
    QFocusEvent Out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(E.get(), &Out);
    EXPECT_EQ(E->text(), "1000");
    EXPECT_GE(Changes.count(), 1);
}

TEST(NvSpinEdit, SliderSetsTheValueAfterTheDelayAndOnRelease)
{
    auto E = Field(0, 200);
    E->SetValue(0);
    TNvSliderBar *Bar = E->Bar();
    ASSERT_GT(Bar->width(), 0);
    const int W = Bar->width();
    EXPECT_EQ(Bar->PositionAt(0), 0);
    // The bar works in whole percent, and the integer division must run in this order. With a
    // width of 115, 57 * 100 / 115 gives 49, and 49 * 2 is 98 rather than 100, hence the tolerance
    // of 2 below.
    EXPECT_EQ(Bar->PositionAt(W / 2), (W / 2) * 100 / W * 2);
    EXPECT_EQ(Bar->PositionAt(W), 200);
    EXPECT_EQ(Bar->PositionAt(-50), 0);   // dragged past the ends, the bar stays in range
    EXPECT_EQ(Bar->PositionAt(3 * W), 200);

    // Dragging moves the bar at once and the value after the delay.
    QMouseEvent Press(QEvent::MouseButtonPress, QPointF(0, 2), QPointF(), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(Bar, &Press);
    // A move event names no button of its own; the held left button is in the button state, which
    // is what makes it a drag.
    QMouseEvent Move(QEvent::MouseMove, QPointF(W / 2, 2), QPointF(), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(Bar, &Move);
    const int Middle = Bar->PositionAt(W / 2);
    EXPECT_NEAR(Middle, 100, 2);
    EXPECT_EQ(Bar->Position(), Middle);
    // No event loop has run since the move, so the delay cannot have ended yet; the wait below
    // lets the timer fire.
    EXPECT_EQ(E->Value(), 0);
    EXPECT_TRUE(E->SliderTimerActive());
    QTRY_COMPARE_WITH_TIMEOUT(E->Value(), Middle, 2000);
    EXPECT_FALSE(E->SliderTimerActive());

    // Releasing sets it at once.
    QMouseEvent Release(QEvent::MouseButtonRelease, QPointF(W / 4, 2), QPointF(), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(Bar, &Release);
    // Read without running the event loop, so the release itself must have set the value and left
    // no timer pending.
    EXPECT_EQ(E->Value(), Bar->PositionAt(W / 4));
    EXPECT_FALSE(E->SliderTimerActive());

    // Other buttons do nothing.
    QMouseEvent Right(QEvent::MouseButtonRelease, QPointF(W, 2), QPointF(), Qt::RightButton, Qt::NoButton, {});
    QApplication::sendEvent(Bar, &Right);
    EXPECT_EQ(E->Value(), Bar->PositionAt(W / 4));
}

TEST(NvSpinEdit, HeightIsRaisedToWhatTheFontNeeds)
{
    auto E = Field(0, 10);
    E->setFont(QFont("Arial", 8));
    const int Small = E->MinHeight();
    E->setFont(QFont("Arial", 20));
    EXPECT_GT(E->MinHeight(), Small);
    // The height asked for is far too small on purpose; the field must not go below its minimum.
    E->resize(100, 5);
    EXPECT_GE(E->height(), E->MinHeight());
}

TEST(NvSpinEditSingle, TwoDecimalsInTheLocaleNotation)
{
    const QLocale Saved;
    // The default locale is global, so it is put back after the inner block, once the field made
    // under the German one is gone.
    QLocale::setDefault(QLocale(QLocale::German));
    {
        TNvSpinEditSingle E;
        E.SetMinValue(0);
        E.SetMaxValue(1000);
        E.SetValue(72);
        EXPECT_EQ(E.text(), "72,00");
        EXPECT_FLOAT_EQ(E.Value(), 72.0f);
        // 1.005 has no exact float, so both 1,00 and 1,01 are accepted.
        E.SetValue(1.005f);
        EXPECT_EQ(E.text().size(), 4);
        EXPECT_TRUE(E.text().startsWith("1,0"));
        E.SetValue(2.6f);
        EXPECT_EQ(E.Bar()->Position(), 3); // the nearest integer
        E.SetValue(5000);
        EXPECT_EQ(E.text(), "1000,00");
        E.setText("x");
        EXPECT_FLOAT_EQ(E.Value(), 0.0f);
        E.Increment = 2;
        E.SetValue(1.5f);
        E.StepUp();
        EXPECT_EQ(E.text(), "3,50");
    }
    QLocale::setDefault(Saved);
    // Six significant digits are kept and two decimals follow: 123456.78 becomes 123457 and 00.
    // Removing the decimal point makes the check hold in whatever locale was restored.
    EXPECT_EQ(TNvSpinEditSingle::FormatValue(123456.78f).remove(QLocale().decimalPoint()), "12345700");
}
