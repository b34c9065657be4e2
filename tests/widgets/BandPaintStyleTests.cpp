#include "widgets/BandPaintStyle.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QProxyStyle>
#include <QRadioButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct TGroupCase {
    int Height;
    const char *Title;
    bool Checkable;
    bool Enabled;
};

// A window holding one group box (with a control inside) as the case says, grabbed whole.
QImage GrabGroup(const TGroupCase &c, bool inBands)
{
    QWidget window;
    window.resize(240, c.Height + 20);
    auto *group = new QGroupBox(QString::fromUtf8(c.Title), &window);
    group->setGeometry(10, 10, 200, c.Height);
    group->setCheckable(c.Checkable);
    group->setEnabled(c.Enabled);
    auto *inside = new QRadioButton(QStringLiteral("Ascending"), group);
    inside->setGeometry(8, std::min(c.Height - 22, 40), 150, 20);
    if (inBands)
        PaintInBands(group);
    return window.grab().toImage();
}

}   // namespace

// Painted band by band, a group box has the application style's pixels: short and tall ones,
// with a title and without, checkable, disabled.
TEST(BandPaintStyle, AGroupBoxPaintedInBandsLooksAsTheStylePaintsIt)
{
    for (const TGroupCase &c : {TGroupCase{50, "Sorting", false, true}, TGroupCase{130, "", false, true},
                                TGroupCase{130, "Filtration", false, true}, TGroupCase{129, "Sorting", true, true},
                                TGroupCase{300, "Filtration", false, false}, TGroupCase{65, "Sorting", true, false}}) {
        SCOPED_TRACE(testing::Message() << c.Height << " " << c.Title << " " << c.Checkable << " " << c.Enabled);
        const QImage plain = GrabGroup(c, false);
        const QImage banded = GrabGroup(c, true);
        ASSERT_FALSE(plain.isNull());
        EXPECT_EQ(banded, plain);
    }
}

// The style stands over the application's style and is made once.
TEST(BandPaintStyle, IsOneStyleOverTheApplications)
{
    EXPECT_EQ(BandPaintStyle(), BandPaintStyle());
    const auto *proxy = qobject_cast<QProxyStyle *>(BandPaintStyle());
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->baseStyle()->name(), QApplication::style()->name());
}
