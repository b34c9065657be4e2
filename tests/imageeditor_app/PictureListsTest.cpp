// The picture lists shipped in the plug-in folder: the underlay textures and gradient maps the
// main window reads at start, and the frame masks the Transform Bound dialog reads; every entry
// names a picture its command can load.
#include "imageeditor/app/FormMain.h"

#include "imageeditor/core/CoreTypes.h"
#include "imageeditor/core/OwnFilters.h"
#include "platform/imaging/ImageCodecs.h"
#include "platform/imaging/LBitmap.h"

#include <QFileInfo>

#include <gtest/gtest.h>

TEST(PictureLists, EveryShippedListHasEntriesWhosePicturesLoad)
{
    TFormMain Form(TFormMain::PluginMode);
    ASSERT_EQ(CoreGlobals().PluginFolder, Form.PluginFolder());
    ReloadTransformBoundList();
    const struct {
        const char *Name;
        const TASelInfo &List;
    } Lists[] = {{"Underlays", CoreGlobals().UnderlayList},
                 {"GradientMaps", CoreGlobals().GradientMapList},
                 {"TransformBound", CoreGlobals().TransformBoundList}};
    for (const auto &L : Lists) {
        EXPECT_GE(L.List.size(), 3) << L.Name;
        for (const TSelInfo &Entry : L.List) {
            EXPECT_FALSE(Entry.Caption.isEmpty()) << L.Name;
            LBitmap Picture;
            ASSERT_EQ(LLoadBitmap(Entry.FileName, Picture, 24), LSuccess) << qPrintable(Entry.FileName);
            EXPECT_GT(Picture.Height, 0);
            // A gradient map's first row holds the whole map.
            if (L.Name == std::string("GradientMaps")) {
                EXPECT_GE(Picture.Width, 256) << qPrintable(Entry.FileName);
            }
            LFreeBitmap(Picture);
        }
    }
    // The Sepia command takes the first map whose file name contains "sepia".
    EXPECT_TRUE(std::any_of(CoreGlobals().GradientMapList.begin(), CoreGlobals().GradientMapList.end(),
                            [](const TSelInfo &E) { return QFileInfo(E.FileName).fileName().contains("sepia"); }));
    CoreGlobals().UnderlayList.clear();
    CoreGlobals().GradientMapList.clear();
    CoreGlobals().TransformBoundList.clear();
}
