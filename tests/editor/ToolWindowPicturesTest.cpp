// The speed buttons of the object and frame list windows, opened from the main window's list
// buttons in edit and placing mode: each shows its picture and its hint, never its control name.
#include "editor/FormFormEditor.h"
#include "editor/FrameProp.h"
#include "editor/FramesList.h"
#include "tests/editor/MainWindowFixture.h"

#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

class ToolWindowPictures : public TMainWindowFixture {
protected:
    void SetUp() override
    {
        TMainWindowFixture::SetUp();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    }
    void ClickOnMainWindow(const char *name)
    {
        auto *button = Window->findChild<QWidget *>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << name;
        const QPoint centre = button->mapTo(Window.get(), button->rect().center());
        QTest::mouseClick(Window->windowHandle(), Qt::LeftButton, {}, centre);
    }
    // Every shown speed button of the window: no text, a picture that is drawn, a hint unless it
    // is a side-view button (those have hints only from a long caption list).
    static void ExpectPictureButtons(QWidget *window, int atLeast)
    {
        int shown = 0;
        for (QToolButton *b : window->findChildren<QToolButton *>()) {
            if (!b->isVisible())
                continue;
            ++shown;
            const QString name = b->objectName();
            EXPECT_TRUE(b->text().isEmpty()) << name.toStdString() << " reads " << b->text().toStdString();
            EXPECT_FALSE(b->icon().isNull()) << name.toStdString();
            const bool sideView = name.contains(QLatin1String("Sec")) || name == QLatin1String("SBFirst");
            if (!sideView) {
                EXPECT_FALSE(b->toolTip().isEmpty()) << name.toStdString();
            }
            // What the user sees differs from the same button labelled with its name.
            QToolButton named;
            named.setText(name);
            named.setAutoRaise(b->autoRaise());
            named.setCheckable(b->isCheckable());
            named.setChecked(b->isChecked());
            named.setPalette(b->palette());
            named.resize(b->size());
            const QImage shownPicture = b->grab().toImage();
            EXPECT_NE(shownPicture, named.grab().toImage()) << name.toStdString();
            // And an enabled one holds the picture's dark ink, not just the button's face.
            bool ink = !b->isEnabled();
            for (int y = 0; y < shownPicture.height() && !ink; ++y)
                for (int x = 0; x < shownPicture.width() && !ink; ++x)
                    ink = qGray(shownPicture.pixel(x, y)) < 120;
            EXPECT_TRUE(ink) << name.toStdString();
        }
        EXPECT_GE(shown, atLeast);
    }
};

TEST_F(ToolWindowPictures, TheListWindowsButtonsShowPicturesInBothModes)
{
    OpenBlueBlockDesign(true);
    TFormFrameProp *properties = Window->FrameProperties();
    ASSERT_NE(properties, nullptr);
    properties->hide();
    ClickOnMainWindow("SBshowList");
    ASSERT_TRUE(properties->isVisible());
    ExpectPictureButtons(properties, 8);

    ClickOnMainWindow("PlacingModeButton");
    ClickOnMainWindow("SBshowList2");
    TFormFramesList *frames = Window->FramesList();
    ASSERT_NE(frames, nullptr);
    ASSERT_TRUE(frames->isVisible());
    ExpectPictureButtons(frames, 9);
}

}  // namespace
