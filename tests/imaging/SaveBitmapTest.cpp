/*
 * Saves small test pictures where the write cannot succeed, once under a file size limit and once
 * into a folder that does not exist, and expects a result other than LSuccess each time. Under the
 * limit, a file already at the path must keep its bytes.
 */
#include "ImagingTestPictures.h"

#include "platform/imaging/ImageCodecs.h"
#include "tests/common/TestSupport.h"
#include "tests/imaging/FileSizeLimit.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(SaveBitmap, FailedWriteKeepsTheOldFile)
{
    TTempFolder folder;
    const LBitmap picture = MakeTestBitmap(200, 150, 24);
    for (const int format : {int(LFormatBmp), int(LFormatPng), int(LFormatTif), int(LFormatPcx)}) {
        SCOPED_TRACE(format);
        const QString path = folder.File(QStringLiteral("keep%1.pic").arg(format));
        folder.Write(QStringLiteral("keep%1.pic").arg(format), "the good old file");
        int result = 0;
        {
            // The limit ends with this block, before the file is read back.
            TFileSizeLimit limit(200);
            result = LSaveBitmap(path, picture, format, 24, 6);
        }
        EXPECT_NE(result, LSuccess);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("the good old file"));
    }
}

TEST(SaveBitmap, UnwritableFolderIsAnError)
{
    const LBitmap picture = MakeTestBitmap(8, 8, 24);
    EXPECT_NE(LSaveBitmap(QStringLiteral("/nonexistent-folder/x.bmp"), picture, LFormatBmp, 24, 0), LSuccess);
}
