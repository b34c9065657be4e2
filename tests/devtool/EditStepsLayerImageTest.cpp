// tessaro-devtool edit-steps with the layer, image and colour commands: script steps of their
// classes with their keys, menu items run with their dialogs answered, and the checks of
// script values.
#include "tests/devtool/EditStepsRun.h"

#include <gtest/gtest.h>

namespace {
// Blue, with a red 10 x 10 block at the top left.
QString BlockPicture(const TTempFolder &Folder)
{
    QImage Picture(40, 30, QImage::Format_ARGB32);
    Picture.fill(0xFF0000FFu);
    for (int Y = 0; Y < 10; ++Y)
        for (int X = 0; X < 10; ++X)
            Picture.setPixel(X, Y, 0xFFFF0000u);
    const QString Path = Folder.File(QStringLiteral("in.png"));
    Picture.save(Path);
    return Path;
}
} // namespace

TEST(DevtoolEditStepsLayers, DuplicateTurnMergeRotateSizeAndColour)
{
    TTempFolder Folder;
    const TEditStepsRun R = RunEditSteps(Folder, BlockPicture(Folder),
                                         QStringLiteral("[copy]\nRun=ActionDuplicateLayer\n"
                                                        "[turn]\nActionType=1\nActionName=TLayerRotate180\n"
                                                        "[merge]\nRun=ActionMergeLayers\n"
                                                        "[rotate]\nRun=ActionImageRot90\n"
                                                        "[size]\nActionType=1\nActionName=TImageSizeAction\nSizeX=15\nSizeY=20\nResizeType=0\n"
                                                        "[invert]\nRun=ActionInvert\n"
                                                        "[contrast]\nRun=ActionContrast\nAnswer=ok\n"
                                                        "[asked]\nRun=ActionImageSize\nAnswer=cancel\n"));
    ASSERT_EQ(R.Run.Status, 0) << R.Run.Err.toStdString();
    EXPECT_EQ(R.Line(QStringLiteral("STEP merge")), QStringLiteral("STEP merge 1 3"));
    EXPECT_EQ(R.Line(QStringLiteral("STEP size")), QStringLiteral("STEP size 1 5"));
    EXPECT_EQ(R.Line(QStringLiteral("STEP contrast")), QStringLiteral("STEP contrast 1 7"));
    EXPECT_EQ(R.Line(QStringLiteral("STEP asked")), QStringLiteral("STEP asked 1 7"));   // cancelled: no step
    EXPECT_EQ(R.Line(QStringLiteral("SIZE")), QStringLiteral("SIZE 15 20"));
    const QString Layer = R.Line(QStringLiteral("0 "));
    EXPECT_TRUE(Layer.contains(QStringLiteral(" 0 0 0 14 19 1 100 "))) << Layer.toStdString();
    EXPECT_TRUE(R.Line(QStringLiteral("1 ")).isEmpty());   // merged into one layer
    // The duplicate turned half round covered the picture: its block is at the bottom right,
    // the image turn brings it to the bottom left, halved, then inverted to cyan on yellow.
    const QImage Out = R.Picture();
    ASSERT_EQ(Out.size(), QSize(15, 20));
    EXPECT_EQ(Out.pixel(2, 17), 0xFF00FFFFu);
    EXPECT_EQ(Out.pixel(10, 5), 0xFFFFFF00u);
}

TEST(DevtoolEditStepsLayers, ScriptValuesOutOfRangeGiveAStatusOrStopThePlaying)
{
    TTempFolder Folder;
    const QString In = BlockPicture(Folder);
    const TEditStepsRun Sized = RunEditSteps(Folder, In,
                                             QStringLiteral("[zero]\nActionType=1\nActionName=TImageSizeAction\nSizeX=0\nSizeY=10\n"
                                                            "[huge]\nActionType=1\nActionName=TImageSizeAction\nSizeX=1000000000\nSizeY=10\n"));
    ASSERT_EQ(Sized.Run.Status, 0) << Sized.Run.Err.toStdString();
    EXPECT_EQ(Sized.Line(QStringLiteral("STEP zero")), QStringLiteral("STEP zero 14 0"));
    EXPECT_EQ(Sized.Line(QStringLiteral("STEP huge")), QStringLiteral("STEP huge 14 0"));
    EXPECT_EQ(Sized.Line(QStringLiteral("SIZE")), QStringLiteral("SIZE 40 30"));
    const TEditStepsRun Swapped =
        RunEditSteps(Folder, In, QStringLiteral("[swap]\nActionType=1\nActionName=TChannelSwapAction\nSwapType=9\n"));
    EXPECT_EQ(Swapped.Run.Status, 1);
    EXPECT_TRUE(Swapped.Run.Err.contains("SwapType")) << Swapped.Run.Err.toStdString();
}
