// edit-picture: a program folder without a loadable editor ends at once with exit code 1 and a
// one-line reason; nothing is printed on standard output.
#include "tests/common/TestSupport.h"
#include "tests/devtool/DevtoolRun.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(EditPictureCommand, AnEditorThatCannotLoadEndsWithAReason)
{
    TTempFolder Program;
    ASSERT_TRUE(Program.Write("picture.bmp", "BM"));
    QDir().mkpath(Program.File("Plugins/PluginEditImage"));
    ASSERT_TRUE(Program.Write("Plugins/PluginEditImage/GravelinDLL.so", "not a library"));
    const TRun Broken = RunDevtool({"edit-picture", Program.Path(), Program.File("picture.bmp")});
    EXPECT_EQ(Broken.Status, 1);
    EXPECT_TRUE(Broken.Out.isEmpty());
    EXPECT_TRUE(Broken.Err.contains("Unable to load  " + Program.File("Plugins/PluginEditImage/GravelinDLL.dll").toUtf8()))
        << Broken.Err.constData();
    QFile::remove(Program.File("Plugins/PluginEditImage/GravelinDLL.so"));
    const TRun Missing = RunDevtool({"edit-picture", Program.Path(), Program.File("picture.bmp")});
    EXPECT_EQ(Missing.Status, 1);
    EXPECT_TRUE(Missing.Err.contains("cannot be loaded")) << Missing.Err.constData();
    EXPECT_EQ(RunDevtool({"edit-picture", Program.Path()}).Status, 1);
}

} // namespace
