// Text of a picture whose axes point up, turned by a world transform: it turns with the picture.
#include "foundation/pictures/QvMetafile.h"
#include "tests/common/MetafileTestSupport.h"

#include <gtest/gtest.h>

TEST(MetafileTurnedText, UprightTextTurnsWithThePicture)
{
    // "L" in a HIMETRIC picture of 200 x 100 pixels, drawn in the compatible mode: upright.
    const TEnhMetafile source = EmfPicture(
        200, 100,
        {TEmfRecord::Make(emrSetMapMode, TRecordParams{mmHiMetric}.Data()), EmfFont(1, -1058, QStringLiteral("Arial")),
         TEmfRecord::Make(emrSelectObject, TRecordParams{1}.Data()),
         TEmfRecord::Make(emrSetBkMode, TRecordParams{bmTransparent}.Data()),
         EmfText(1323, -794, QStringLiteral("LLL"), gmCompatible)});
    const QRect upright = InkBounds(RenderMetafile(source, 200, 100));
    ASSERT_GT(upright.width(), upright.height()) << "three letters side by side";
    for (int angle : {90, 180, 270}) {
        const std::unique_ptr<TQvMetafile> turned = RotateMetafileByTransform(source, 200, 100, angle);
        ASSERT_TRUE(turned);
        const bool quarter = angle != 180;
        const QRect ink = InkBounds(RenderMetafile(*turned, quarter ? 100 : 200, quarter ? 200 : 100));
        // The mapped box of the upright text, within a pixel or two of rounding.
        QRect expected;
        if (angle == 90)
            expected = QRect(QPoint(100 - 1 - upright.bottom(), upright.left()), QPoint(100 - 1 - upright.top(), upright.right()));
        else if (angle == 180)
            expected = QRect(QPoint(200 - 1 - upright.right(), 100 - 1 - upright.bottom()),
                             QPoint(200 - 1 - upright.left(), 100 - 1 - upright.top()));
        else
            expected = QRect(QPoint(upright.top(), 200 - 1 - upright.right()), QPoint(upright.bottom(), 200 - 1 - upright.left()));
        EXPECT_NEAR(ink.left(), expected.left(), 2) << angle;
        EXPECT_NEAR(ink.top(), expected.top(), 2) << angle;
        EXPECT_NEAR(ink.right(), expected.right(), 2) << angle;
        EXPECT_NEAR(ink.bottom(), expected.bottom(), 2) << angle;
    }
}
