// tessaro-devtool convert IN OUT [BPP [QUALITY]], run as a developer runs it.
#include "platform/imaging/ImageCodecs.h"
#include "tests/common/TestSupport.h"
#include "tests/devtool/DevtoolRun.h"
#include "tests/imaging/ImagingTestPictures.h"

#include <gtest/gtest.h>

TEST(DevtoolConvert, DepthAndQualityAreEachOptional)
{
    TTempFolder folder;
    const QString in = folder.File(QStringLiteral("in.bmp"));
    ASSERT_EQ(LSaveBitmap(in, MakeTestBitmap(20, 10, 24), LFormatBmp, 24, 0), LSuccess);
    // Without a depth the PNG keeps the 24 bits of the source. A depth or quality that is not a
    // number gives status 1, as does one argument too many.
    const struct {
        QStringList Tail;   // after IN
        int Status;
        int Bits;           // of the written file; 0 when nothing is written
    } cases[] = {
        {{QStringLiteral("out.png")}, 0, 24},
        {{QStringLiteral("out.tga"), QStringLiteral("16")}, 0, 16},
        {{QStringLiteral("out.bmp"), QStringLiteral("8")}, 0, 8},
        {{QStringLiteral("out.jpg"), QStringLiteral("8"), QStringLiteral("40")}, 0, 8},
        {{QStringLiteral("out.bmp"), QStringLiteral("eight")}, 1, 0},
        {{QStringLiteral("out.jpg"), QStringLiteral("24"), QStringLiteral("best")}, 1, 0},
        {{QStringLiteral("out.bmp"), QStringLiteral("8"), QStringLiteral("0"), QStringLiteral("extra")}, 1, 0},
    };
    for (const auto &c : cases) {
        // Puts the case's arguments into each failure message of this turn.
        SCOPED_TRACE(c.Tail.join(QLatin1Char(' ')).toStdString());
        const QString out = folder.File(c.Tail[0]);
        // Several cases share out.bmp and out.jpg; a file left by an earlier case would make a
        // refused one seem to have written something.
        QFile::remove(out);
        QStringList arguments = {QStringLiteral("convert"), in};
        // Only the output name becomes a full path. The rest is passed on as it is, and for the
        // first case there is none.
        arguments << out << c.Tail.mid(1);
        EXPECT_EQ(RunDevtool(arguments).Status, c.Status);
        LBitmap written;
        if (c.Bits == 0) {
            EXPECT_FALSE(QFile::exists(out));
            continue;
        }
        ASSERT_EQ(LLoadBitmap(out, written, 0), LSuccess);
        EXPECT_EQ(written.BitsPerPixel, c.Bits);
        EXPECT_EQ(written.Width, 20);
    }
}
